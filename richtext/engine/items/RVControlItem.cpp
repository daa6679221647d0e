// Control items: their size, queries, properties, place on screen, marks
// and printed picture.
#include "richtext/engine/items/RVControlItem.h"

#include <algorithm>

#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/style/RVStyle.h"

// Ties a live control to its place in a document. The item takes its size from the control's
// current bounds, positions it through PlaceAt, stretches it in AdjustToDocWidth when its width is
// a percentage, and paints only frames around it. Calls to the toolkit go through the shared
// RVControls; while that or Control is null, the size is just the Spacing and placing does
// nothing. Printing works from a picture of the control, and MinHeightOnPage decides whether that
// picture may be spread over several parts.
TRVControlAccess* RVControls = nullptr;

TRVControlItemInfo::TRVControlItemInfo(TCustomRVData* RVData) : TRVRectItemInfo(RVData) {
    StyleNo = rvsComponent;
}

TRVControlItemInfo::~TRVControlItemInfo() = default;

int TRVControlItemInfo::GetImageWidth(TRVStyle*) const {
    return RVControls && Control ? RVControls->Bounds(Control.get()).Width() : 0;
}

int TRVControlItemInfo::GetImageHeight(TRVStyle*) const {
    return RVControls && Control ? RVControls->Bounds(Control.get()).Height() : 0;
}

// A percentage width reports a fixed 20 instead of the current width, because AdjustToDocWidth
// sets that width from the document; using it would keep the document from becoming narrower
// again.
int TRVControlItemInfo::GetMinWidth(const TRVScreenDeviceResolution* Resolution, TCanvas*,
                                    TCustomRVData*) const {
    int w = PercentWidth != 0 ? 20 : GetWidth(nullptr);
    return Resolution ? ScaleXToDevice(w, *Resolution) : w;
}

bool TRVControlItemInfo::GetBoolValue(TRVItemBoolQuery Query) const {
    switch (Query) {
    case iqValid:
        return Control != nullptr;
    case iqOwnsControlsDirectly:
    case iqHandlesOutside:
        return true;
    case iqResizable:
        // A percentage width rules out resizing by hand, since the next layout would overwrite the
        // result.
        return Resizable && PercentWidth == 0;
    default:
        return TRVRectItemInfo::GetBoolValue(Query);
    }
}

bool TRVControlItemInfo::GetBoolValueEx(TRVItemBoolQueryEx Query, TRVStyle* RVStyle) const {
    switch (Query) {
    case iqxCurrentItemFrame:
        return true;
    case iqxFocusable:
        return RVControls && Control && RVControls->Focusable(Control.get());
    case iqxFocusRectangle:
        return false;
    case iqxDeviceSized:
        return PercentWidth >= 1 && PercentWidth <= 100;
    default:
        return TRVRectItemInfo::GetBoolValueEx(Query, RVStyle);
    }
}

// Copies settings only. Control has a single owner, so the receiving item keeps whatever control
// it has.
void TRVControlItemInfo::AssignProperties(const TCustomRVItemInfo& Source) {
    if (auto* c = dynamic_cast<const TRVControlItemInfo*>(&Source)) {
        PercentWidth = c->PercentWidth;
        Resizable = c->Resizable;
        Visible = c->Visible;
    }
    TRVRectItemInfo::AssignProperties(Source);
}

// Changes the control but not the item's Visible field, which PlaceAt applies again later.
void TRVControlItemInfo::SetControlVisible(bool Value) {
    if (RVControls && Control) RVControls->SetVisible(Control.get(), Value);
}

bool TRVControlItemInfo::SetExtraIntProperty(int Code, int Value) {
    switch (Code) {
    case rvepMinHeightOnPage:
        // Negative values become 0, which the printing methods take as a picture that is not
        // split.
        MinHeightOnPage = std::max(Value, 0);
        return true;
    case rvepResizable:
        Resizable = Value != 0;
        return true;
    case rvepVisible:
        // Without a parent only the flag is stored, and PlaceAt passes it on when the control is
        // placed.
        Visible = Value != 0;
        // A control already shown in a document follows at once.
        if (RVControls && Control && RVControls->HasParent(Control.get())) SetControlVisible(Visible);
        return true;
    default:
        return TRVRectItemInfo::SetExtraIntProperty(Code, Value);
    }
}

bool TRVControlItemInfo::GetExtraIntProperty(int Code, int& Value) const {
    switch (Code) {
    case rvepMinHeightOnPage:
        Value = MinHeightOnPage;
        return true;
    case rvepResizable:
        Value = Resizable;
        return true;
    case rvepVisible:
        Value = Visible;
        return true;
    default:
        return TRVRectItemInfo::GetExtraIntProperty(Code, Value);
    }
}

void TRVControlItemInfo::ReceiveFocus() {
    if (RVControls && Control && RVControls->Focusable(Control.get())) RVControls->SetFocus(Control.get());
}

// Left is set directly, while the vertical place goes into Tag: Y 100 with Spacing 2 gives Tag
// 102. Top is handed back unchanged, because MoveToTag derives it from the tag.
void TRVControlItemInfo::PlaceAt(int X, int Y, bool Move) {
    if (!RVControls || !Control) return;
    TRect r = RVControls->Bounds(Control.get());
    RVControls->SetBounds(Control.get(), X + Spacing, r.Top, r.Width(), r.Height());
    Control->Tag = Y + Spacing;
    // Must follow the new Tag, or the control would move to its previous place.
    if (Move) RVControls->MoveToTag(Control.get());
    // Comes last, so a control being shown appears at its new position.
    SetControlVisible(Visible);
}

void TRVControlItemInfo::AdjustToDocWidth(int DocWidth, TRVDrawLineInfo& DrawItem, bool ItemFlagB, bool,
                                          TCanvas&, TCustomRVData*,
                                          const TRVScreenDeviceResolution* Resolution, bool, int& Descent,
                                          int& HShift) {
    HShift = 0;
    auto scaleY = [&](int V) { return Resolution ? ScaleYToDevice(V, *Resolution) : V; };
    if (PercentWidth >= 1 && PercentWidth <= 100) {
        // The percentage covers the whole item, Spacing included: 50 percent of 600 is 300, and
        // with Spacing 5 the control gets 290.
        int width = DocWidth * PercentWidth / 100;
        // ItemFlagB leaves the live control's bounds alone, while the line's measurements are
        // still computed.
        if (!ItemFlagB && RVControls && Control) {
            TRect r = RVControls->Bounds(Control.get());
            // The limit at 0 keeps a narrow document from giving the control a negative width.
            RVControls->SetBounds(Control.get(), r.Left, r.Top, std::max(width - 2 * Spacing, 0), r.Height());
        }
        DrawItem.Width = width;
        // The height comes from the control and is scaled, while the width stays in the units of
        // DocWidth.
        DrawItem.Height = scaleY(GetImageHeight(nullptr) + 2 * Spacing);
        Descent = scaleY(Spacing);
    } else {
        Descent = Spacing;
    }
}

void TRVControlItemInfo::Paint(int X, int Y, TCanvas& Canvas, TRVItemDrawStates State, TRVStyle& RVStyle,
                               TRVDrawLineInfo*) {
    // The control paints itself; the item draws only its marks.
    if (!Visible) return;
    int right = X + GetWidth(&RVStyle), bottom = Y + GetHeight(&RVStyle);
    // Out widens the rectangle on all sides. The current item's frame uses 1 and the selection 0,
    // so one surrounds the other when both are drawn.
    auto frame = [&](TColor Color, int Out) {
        if (Color == clNone) return;
        Canvas.Pen()->SetColor(Color);
        Canvas.Pen()->SetStyle(TPenStyle::psSolid);
        Canvas.Pen()->SetWidth(1);
        Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        Canvas.Rectangle(X - Out, Y - Out, right + Out, bottom + Out);
    };
    if (State & rvidsCurrent) frame(RVStyle.CurrentItemColor, 1);
    if (State & rvidsSelected)
        frame(State & rvidsControlFocused ? RVStyle.SelColor : RVStyle.InactiveSelColor, 0);
}

// Asks the printing control first and the toolkit second. False means there is no picture and the
// bitmap was left untouched.
bool TRVControlItemInfo::PrintToBitmap(TBitmap& Bitmap, bool, TRVColorMode, int PartIndex,
                                       TRVDrawLineInfo* DrawItem, TObject* APrintingControl) {
    if (!Visible || !Control) return false;
    std::unique_ptr<TBitmap> picture;
    auto* printing = dynamic_cast<IRVControlPrinting*>(APrintingControl);
    // A true answer is final even with a null picture: the toolkit is then not asked and nothing
    // prints. A null or unrelated APrintingControl goes straight to the toolkit.
    if (!printing || !printing->PrintComponent(Control.get(), picture))
        if (RVControls) picture = RVControls->Picture(Control.get());
    if (!picture) return false;
    if (MinHeightOnPage > 0) {
        // Stays 0 when DrawItem holds no parts or PartIndex is out of range, which prints from the
        // top of the picture.
        int top = 0;
        if (auto* info = dynamic_cast<TRVMultiImagePrintInfo*>(DrawItem))
            if (PartIndex >= 0 && PartIndex < info->PartsList.Count())
                top = info->Part(PartIndex)->ContentTop;
        // Moves the picture up so that this part's first row lands at the top of the bitmap: with
        // ContentTop 300 it is drawn at -300 and the bitmap's edges cut off the rest.
        Bitmap.Canvas()->Draw(0, -top, picture.get());
    } else {
        // The bitmap only grows, never shrinks, so the offsets below cannot be negative. A picture
        // 60 wide in a bitmap 100 wide is centred at x 20.
        Bitmap.SetSize(std::max(Bitmap.Width(), picture->Width()),
                       std::max(Bitmap.Height(), picture->Height()));
        Bitmap.Canvas()->Draw((Bitmap.Width() - picture->Width()) / 2,
                              (Bitmap.Height() - picture->Height()) / 2, picture.get());
    }
    return true;
}

std::unique_ptr<TRVDrawLineInfo>
TRVControlItemInfo::CreatePrintingDrawItem(TCustomRVData* RVData,
                                           const TRVScreenDeviceResolution& Resolution) {
    // A picture that is not split needs no list of parts. Otherwise the item must be a
    // TRVMultiImagePrintInfo, the type PrintToBitmap looks for to find each part's ContentTop.
    if (MinHeightOnPage == 0) return TRVRectItemInfo::CreatePrintingDrawItem(RVData, Resolution);
    auto info = std::make_unique<TRVMultiImagePrintInfo>(*this);
    info->Width = ScaleXToDevice(GetWidth(nullptr), Resolution);
    info->Height = ScaleYToDevice(GetHeight(nullptr), Resolution);
    return info;
}
