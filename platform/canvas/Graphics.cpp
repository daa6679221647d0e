// Colours, rectangle helpers, and the font, brush and pen that a canvas
// reads, with the published properties of colours and fonts.
#include "platform/canvas/Graphics.h"

#include <algorithm>
#include <atomic>

#include "platform/rtl/TypInfo.h"

namespace {
// System colours are clSystemColor plus an index below this.
constexpr unsigned SystemColorCount = 31;
// The top byte tells the kinds of colour apart: 0 for plain RGB, FF for a system colour, anything
// else for a special such as clNone.
constexpr TColor SpecialColorMask = 0xFF000000;
constexpr TColor SystemColorIndexMask = 0xFF;

// The system colours as RRGGBB, the standard desktop ones at first. Painting
// on other threads reads them while the GUI thread may change one.
std::atomic<uint32_t> gSystemColors[SystemColorCount] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};
} // namespace

// clHighlight is index 13, whose entry 0x3399FF comes back as 0x00FF9933: the table keeps red in
// the high byte, TColor in the low one. RGB masks each part, so the shifted values need no mask
// here.
TColor ColorToRGB(TColor Color) {
    if ((Color & SpecialColorMask) == clSystemColor) {
        unsigned index = Color & SystemColorIndexMask;
        // The low byte can hold up to 255 but the table ends at 30; anything beyond resolves to
        // black instead of reading past it.
        if (index >= SystemColorCount) return clBlack;
        // Each entry is one atomic word, so a painting thread sees the old colour or the new one,
        // never a mix. Relaxed order is enough because no other data depends on it; a reader may
        // still see one entry changed and another not yet.
        uint32_t rgb = gSystemColors[index].load(std::memory_order_relaxed);
        return RGB(int(rgb >> 16), int(rgb >> 8), int(rgb));
    }
    if (Color & SpecialColorMask) return clBlack; // clNone, clDefault and other specials
    return Color;
}

// Color is resolved before it is stored, so giving a system colour copies its present value and
// does not follow it later. clNone and clDefault store black.
void SetSysColor(int Index, TColor Color) {
    if (Index < 0 || unsigned(Index) >= SystemColorCount) return;
    const TColor rgb = ColorToRGB(Color);
    gSystemColors[Index].store(uint32_t(GetRValue(rgb)) << 16 | uint32_t(GetGValue(rgb)) << 8 |
                                   uint32_t(GetBValue(rgb)),
                               std::memory_order_relaxed);
}

bool PtInRect(const TRect& R, const TPoint& P) {
    return R.Contains(P);
}

// Rectangles that merely touch, such as 0 to 10 and 10 to 20, do not intersect; Dest is then all
// zeros, not an inverted box. The result is built before it is assigned, so Dest may be A or B
// itself.
bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B) {
    Dest = TRect{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
                 std::min(A.Bottom, B.Bottom)};
    if (Dest.IsEmpty()) {
        Dest = TRect{};
        return false;
    }
    return true;
}

// The width grows by twice DX. Negative values shrink, with nothing to stop the edges crossing: a
// rectangle 4 wide with DX -3 ends with Left 2 past Right, which IsEmpty reports as empty.
void InflateRect(TRect& R, int DX, int DY) {
    R.Left -= DX;
    R.Right += DX;
    R.Top -= DY;
    R.Bottom += DY;
}

void OffsetRect(TRect& R, int DX, int DY) {
    R.Left += DX;
    R.Right += DX;
    R.Top += DY;
    R.Bottom += DY;
}

// The handler runs at once, inside the setter. Setters store the value first, so the handler reads
// the new one, and they return early when nothing differs.
void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// TFont

TFont::TFont() = default;

// Fields are set directly, not through the setters, so the holder is told once for the whole font,
// even when nothing differed. The resolution is not copied: this font keeps its own, and a height
// of -11 at 96 becomes -69 at 600.
void TFont::Assign(TPersistent* Source) {
    if (auto* f = dynamic_cast<TFont*>(Source)) {
        FName = f->FName;
        // Scaled straight from the other resolution: through whole points
        // an 8-point font would come out 3 % small at 600 dpi.
        FHeight = f->FPixelsPerInch == FPixelsPerInch ? f->FHeight
                                                      : MulDiv(f->FHeight, FPixelsPerInch, f->FPixelsPerInch);
        FStyle = f->FStyle;
        FColor = f->FColor;
        FOrientation = f->FOrientation;
        FWidth = f->FPixelsPerInch == FPixelsPerInch ? f->FWidth
                                                     : MulDiv(f->FWidth, FPixelsPerInch, f->FPixelsPerInch);
        Changed();
        return;
    }
    // A source that is no font is left to the base class.
    TGraphicsObject::Assign(Source);
}

// An empty name is ignored, so the font keeps the one it has.
void TFont::SetName(const AnsiString& Value) {
    if (Value.empty() || Value == FName) return;
    FName = Value;
    Changed();
}

int TFont::Size() const {
    return -MulDiv(FHeight, PointsPerInch, FPixelsPerInch);
}

// The inverse of Size: 8 points at 96 pixels an inch are 10.67 pixels, stored as -11. The rounding
// means Height holds the exact value, not Size.
void TFont::SetSize(int Value) {
    SetHeight(-MulDiv(Value, FPixelsPerInch, PointsPerInch));
}

// Height stays and nobody is notified, so Size reads differently afterwards: -11 is 8 points at 96
// and 4 at 192. Values of 0 or less are refused, since Size divides by the resolution.
void TFont::SetPixelsPerInch(int Value) {
    if (Value > 0) FPixelsPerInch = Value;
}

void TFont::SetHeight(int Value) {
    if (Value == FHeight) return;
    FHeight = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TFont::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TFont::SetWidth(int Value) {
    // A negative width becomes 0, the face as designed, before the comparison, so setting one on
    // such a font notifies nobody.
    Value = std::max(Value, 0);
    if (Value == FWidth) return;
    FWidth = Value;
    Changed();
}

void TFont::SetOrientation(int Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    Changed();
}

int TFont::PixelSize() const {
    // A positive height is the whole cell; its character height is about
    // four fifths of it.
    constexpr int CharacterPart = 4, CellParts = 5;
    if (FHeight < 0) return -FHeight;
    // DefaultHeight is negative, so this gives 11 pixels, whatever the resolution.
    if (FHeight == 0) return -DefaultHeight;
    // Whole division: a cell of 20 gives 16, while a cell of 1 would give 0 and is raised to 1.
    return std::max(1, FHeight * CharacterPart / CellParts);
}

// TBrush

TBrush::TBrush() = default;
// Defined here because TBitmap is merely declared where the brush class stands, and unique_ptr
// needs the whole type to delete it.
TBrush::~TBrush() = default;

void TBrush::Assign(TPersistent* Source) {
    if (auto* b = dynamic_cast<TBrush*>(Source)) {
        FColor = b->FColor;
        FStyle = b->FStyle;
        // SetBitmap notifies by itself when it replaces the pattern, so OnChange can run twice for
        // one Assign. Colour and style are set before it, so the first call already sees them.
        SetBitmap(b->Bitmap());
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

// Giving a clear brush a colour makes it solid, even when the colour is the one it had. To end
// with a clear brush, set the style after the colour.
void TBrush::SetColor(TColor Value) {
    if (Value == FColor && FStyle != TBrushStyle::bsClear) return;
    FColor = Value;
    if (FStyle == TBrushStyle::bsClear) FStyle = TBrushStyle::bsSolid;
    Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

// The brush owns a bitmap of its own and the caller keeps Value. Null or an empty bitmap removes
// the pattern. Passing the brush's own bitmap does nothing, which also keeps Assign from a brush
// to itself harmless.
void TBrush::SetBitmap(TBitmap* Value) {
    if (Value == FBitmap.get()) return;
    if (Value && !Value->Empty()) {
        // The copy is filled before it takes the old pattern's place, so an exception in Assign
        // leaves the brush as it was.
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(Value);
        FBitmap = std::move(copy);
    } else {
        FBitmap.reset();
    }
    Changed();
}

// TPen

void TPen::Assign(TPersistent* Source) {
    if (auto* p = dynamic_cast<TPen*>(Source)) {
        FColor = p->FColor;
        FWidth = p->FWidth;
        FStyle = p->FStyle;
        Changed();
        return;
    }
    TGraphicsObject::Assign(Source);
}

void TPen::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TPen::SetWidth(int Value) {
    // Raised before the comparison, so a width of 0 on a pen of width 1 changes nothing and
    // notifies nobody.
    if (Value < 1) Value = 1;
    if (Value == FWidth) return;
    FWidth = Value;
    Changed();
}

void TPen::SetStyle(TPenStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

// Built on the first call and shared from then on; the initialisation of a local static is safe
// across threads.
const TTypeInfo* TypeInfoColor() {
    static const TTypeInfo* t = [] {
        TTypeInfo* c = NewTypeInfo(tkInteger, "TColor");
        c->OrdType = otULong;
        c->MinValue = 0;
        // With an unsigned 32-bit type, -1 stands for 0xFFFFFFFF, so that system colours, whose
        // top byte is FF, are in range. The names below are registered as signed values for the
        // same bits: clBtnFace is -16777201.
        c->MaxValue = -1;
        c->UnitName = "Graphics";
        // Component streams write a colour that has a name by its name.
        RegisterIntegerConsts(c, {{int32_t(clBlack), "clBlack"},
                                  {int32_t(clMaroon), "clMaroon"},
                                  {int32_t(clGreen), "clGreen"},
                                  {int32_t(clOlive), "clOlive"},
                                  {int32_t(clNavy), "clNavy"},
                                  {int32_t(clPurple), "clPurple"},
                                  {int32_t(clTeal), "clTeal"},
                                  {int32_t(clGray), "clGray"},
                                  {int32_t(clSilver), "clSilver"},
                                  {int32_t(clRed), "clRed"},
                                  {int32_t(clLime), "clLime"},
                                  {int32_t(clYellow), "clYellow"},
                                  {int32_t(clBlue), "clBlue"},
                                  {int32_t(clFuchsia), "clFuchsia"},
                                  {int32_t(clAqua), "clAqua"},
                                  {int32_t(clWhite), "clWhite"},
                                  {int32_t(clMoneyGreen), "clMoneyGreen"},
                                  {int32_t(clSkyBlue), "clSkyBlue"},
                                  {int32_t(clCream), "clCream"},
                                  {int32_t(clMedGray), "clMedGray"},
                                  {int32_t(clActiveBorder), "clActiveBorder"},
                                  {int32_t(clActiveCaption), "clActiveCaption"},
                                  {int32_t(clAppWorkSpace), "clAppWorkSpace"},
                                  {int32_t(clBackground), "clBackground"},
                                  {int32_t(clBtnFace), "clBtnFace"},
                                  {int32_t(clBtnHighlight), "clBtnHighlight"},
                                  {int32_t(clBtnShadow), "clBtnShadow"},
                                  {int32_t(clBtnText), "clBtnText"},
                                  {int32_t(clCaptionText), "clCaptionText"},
                                  {int32_t(clDefault), "clDefault"},
                                  {int32_t(clGradientActiveCaption), "clGradientActiveCaption"},
                                  {int32_t(clGradientInactiveCaption), "clGradientInactiveCaption"},
                                  {int32_t(clGrayText), "clGrayText"},
                                  {int32_t(clHighlight), "clHighlight"},
                                  {int32_t(clHighlightText), "clHighlightText"},
                                  {int32_t(clHotLight), "clHotLight"},
                                  {int32_t(clInactiveBorder), "clInactiveBorder"},
                                  {int32_t(clInactiveCaption), "clInactiveCaption"},
                                  {int32_t(clInactiveCaptionText), "clInactiveCaptionText"},
                                  {int32_t(clInfoBk), "clInfoBk"},
                                  {int32_t(clInfoText), "clInfoText"},
                                  {int32_t(clMenu), "clMenu"},
                                  {int32_t(clMenuBar), "clMenuBar"},
                                  {int32_t(clMenuHighlight), "clMenuHighlight"},
                                  {int32_t(clMenuText), "clMenuText"},
                                  {int32_t(clNone), "clNone"},
                                  {int32_t(clScrollBar), "clScrollBar"},
                                  {int32_t(cl3DDkShadow), "cl3DDkShadow"},
                                  {int32_t(cl3DLight), "cl3DLight"},
                                  {int32_t(clWindow), "clWindow"},
                                  {int32_t(clWindowFrame), "clWindowFrame"},
                                  {int32_t(clWindowText), "clWindowText"}});
        return c;
    }();
    return t;
}

const TClassInfo* TFont::ClassInfo() {
    // The names must stand in the order of the flag bits: fsBold is 1 and comes first, fsStrikeOut
    // is 8 and comes fourth. It is made before the class information, which takes it for the Style
    // property.
    static const TTypeInfo* styles = MakeSetTypeInfo(
        "TFontStyles",
        MakeEnumTypeInfo("TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, "Graphics"));
    static const TClassInfo* info =
        TClassInfoBuilder<TFont>("TFont", TPersistentClassInfo(), "Graphics")
            .Property("Color", TypeInfoColor(), &TFont::Color, &TFont::SetColor)
            .Property("Height", TypeInfoInteger(), &TFont::Height, &TFont::SetHeight)
            .Property("Name", TypeInfoAnsiString(), &TFont::Name, &TFont::SetName)
            .Property(
                "Style", styles,
                [](TFont& F) -> TPropValue {
                    // The four flags fit the set's first byte, bold with underline being 5, and
                    // the other bytes stay zero. Writing reads that byte back and goes through
                    // SetStyle, so loading a font notifies its holder like any other change.
                    TSetValue bits{};
                    bits[0] = uint8_t(F.Style());
                    return bits;
                },
                [](TFont& F, const TPropValue& V) { F.SetStyle(std::get<TSetValue>(V)[0]); })
            .Register();
    return info;
}
