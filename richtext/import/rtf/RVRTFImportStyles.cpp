// Text and paragraph styles for imported RTF: the style given, the closest
// existing style by a weighted score, or an equal style added when there
// is none; RTF borders converted to paragraph borders.
#include <cmath>
#include <cstring>
#include <string_view>

#include "richtext/engine/formats/rtf/RVRtfBoxes.h"
#include "richtext/import/rtf/RVRTFImport_p.h"

// What the reader's character state asks of a text style.
struct TRVRTFTextStyleWish {
    AnsiString FontName;
    // Lowered once here, so that a scan over the style sheet compares names without regard to case
    // and lowers just the style's side.
    AnsiString FontNameLower;
    uint8_t Charset = 1;
    int Size = 12;
    TColor Color = RVRTFAutoColor;
    TColor BackColor = clNone;
    TColor UnderlineColor = clNone;
    TFontStyles Style = 0;
    bool AllCaps = false;
    int CharScale = 100;
    int CharSpacing = 0; // pixels
    TRVSubSuperScriptType SubSuperScript = rvsssNormal;
    int VShift = 0; // per cent of the size
    // Only its sign is used, to tell a raised text from a lowered one. VShift can round to 0 for a
    // small shift at a large size, while this keeps the direction.
    int Offset = 0; // half-points
    TRVUnderlineType UnderlineType = rvutNormal;
    bool Unicode = false;
    bool Hypertext = false;
    TRVProtectOptions Protection = 0;
};

struct TRVRTFBorderWish {
    TRVBorderStyle Style = rvbNone;
    int Width = 0;
    int InternalWidth = 0;
};

// What the reader's paragraph state asks of a paragraph style.
struct TRVRTFParaStyleWish {
    TRVAlignment Alignment = rvaLeft;
    int LeftIndent = 0, RightIndent = 0, FirstIndent = 0, SpaceBefore = 0, SpaceAfter = 0;
    bool LineSpacingMulti = true;
    // Goes into the cache key; the choice of a style works from LineSpacingPercent instead.
    int LineSpacing = 240; // twips, as \sl gave it
    int LineSpacingPercent = 100;
    TColor Background = clNone;
    bool KeepTogether = false, KeepWithNext = false;
    bool HasBorders = false;
    TRVRTFParaBorder Border;
    // Indexed by the rtf_side_ constants, as the sides of Border are.
    std::array<int, 4> Offsets{}; // pixels
    // A box of the paragraph's own (not a text frame's line): its text's
    // indents and spaces, pixels, the border's room added to those read.
    bool OwnBox = false;
    // Filled in when OwnBox is set, and read by AddedParaStyle in place of the plain indents and
    // spaces above.
    int BoxLeft = 0, BoxRight = 0, BoxBefore = 0, BoxAfter = 0;
    struct TTab {
        int Position;
        TRVTabAlign Align;
        AnsiString Leader;
    };
    std::vector<TTab> Tabs;
};

namespace {

int Sign(int Value) {
    return (Value > 0) - (Value < 0);
}

TRVTabAlign TabAlign(uint8_t Align) {
    // Value 3 becomes a right tab as 1 does, and a value without a case of its own becomes a left
    // tab.
    return Align == 1 || Align == 3 ? rvtaRight : Align == 2 ? rvtaCenter : rvtaLeft;
}

AnsiString TabLeader(uint8_t Leader) {
    switch (Leader) {
    case 1:
        return ".";
    case 2:
        return "\xB7";
    case 3:
        return "-";
    case 4:
        return "_";
    case 5:
        return "=";
    default:
        return AnsiString();
    }
}

// An RTF border type and width (twips) as a paragraph border; R: the side
// is the right or the bottom one.
TRVRTFBorderWish ConvertBorder(int Type, int Width, double F, bool R) {
    // The full and the half width in whole pixels, each rounded from the twips by itself. With F
    // at 1/15, a width of 30 gives w = 2 and h = 1.
    int w = int(std::lround(Width * F));
    int h = int(std::lround(Width * F / 2));
    TRVRTFBorderWish b;
    // Chooses which line of an uneven pair is the thick one. With true, the right and bottom sides
    // get rvbThickInside and the left and top get rvbThickOutside; with false it is the other way
    // round, so the two kinds of RTF border mirror each other.
    auto thick = [&](bool InsideWhenR) { return (R == InsideWhenR) ? rvbThickInside : rvbThickOutside; };
    switch (Type) {
    case 0:
        return b;
    case 2:
        // Twice the width is rounded as one product, not as 2 * w: a width of 20 at 1/15 gives 3
        // pixels, where w is 1.
        return {rvbSingle, int(std::lround(2 * Width * F)), 0};
    case 7:
        return {rvbSingle, 1, 0};
    case 4:
    case 22:
    case 11:
        // The three types share one line width and gap and differ in the number of lines. With w =
        // 2 the lines are 2 pixels wide with a gap of 3.
        return {Type == 11 ? rvbTriple : rvbDouble, w, 2 * w - 1};
    case 12:
        // The gap is one and a half line widths, the half rounded up: h = 3 gives 3 + 2 = 5.
        return {thick(true), h, h + (h + 1) / 2};
    case 13: {
        // Three eighths of the width, and one pixel more so that a narrow border does not vanish.
        // A width of 40 at 1/15 gives 1 + 1 = 2, with a gap of 3.
        int k = int(std::lround(Width * F * 3 / 8)) + 1;
        return {thick(false), k, k + (k + 1) / 2};
    }
    case 15:
        return {thick(true), h, 2 * h + (h + 1) / 2};
    case 16:
        return {thick(false), h, 2 * h + (h + 1) / 2};
    case 18:
        // The line is one pixel at any width; the width read goes into the gap instead.
        return {thick(true), 1, w + 1};
    case 19:
        return {thick(false), 1, w + 1};
    case 14: {
        int t = int(std::lround(Width * F / 3));
        return {rvbTriple, t, 2 * t - 1};
    }
    case 17:
        return {rvbTriple, h, 3 * h - 1};
    case 20:
        return {rvbTriple, 1, w};
    default:
        // Types above 27 draw nothing, while the remaining ones without a case become a plain
        // single line of the width read.
        if (Type > 27) return {rvbNone, 0, 0};
        return {rvbSingle, w, 0};
    }
}

// The room the lines take across, gaps included. A thick and thin pair counts as three widths, the
// thick line being two of them; a triple border of width 2 and gap 3 takes 3 * 2 + 2 * 3 = 12.
int BorderThickness(const TRVRTFBorderWish& B) {
    switch (B.Style) {
    case rvbSingle:
        return B.Width;
    case rvbDouble:
        return 2 * B.Width + B.InternalWidth;
    case rvbTriple:
        return 3 * B.Width + 2 * B.InternalWidth;
    case rvbThickInside:
    case rvbThickOutside:
        return 3 * B.Width + B.InternalWidth;
    default:
        return 0;
    }
}

// The visible flag of a side of a paragraph border.
bool SideVisible(const TRVBorder& Border, int Side) {
    const TRVBooleanRect& v = Border.VisibleBorders();
    return Side == rtf_side_Left    ? v.Left
           : Side == rtf_side_Top   ? v.Top
           : Side == rtf_side_Right ? v.Right
                                    : v.Bottom;
}

int RectSide(const TRVRect& Rect, int Side) {
    return Side == rtf_side_Left    ? Rect.Left
           : Side == rtf_side_Top   ? Rect.Top
           : Side == rtf_side_Right ? Rect.Right
                                    : Rect.Bottom;
}

} // namespace

int TRVRTFImportRun::ToPixels(double Twips) const {
    // Halves round away from zero, so a negative indent comes out as the mirror of the positive
    // one.
    return int(std::lround(Twips * FTwipsToPixels));
}

bool TRVRTFImportRun::AllowStyle(int StyleNo, bool TextStyle) const {
    // A style is allowed unless a handler is set and clears the flag.
    bool allow = true;
    if (Props.OnAllowUseStyle) Props.OnAllowUseStyle(StyleNo, TextStyle, allow);
    return allow;
}

// ---------------------------------------------------------------- text styles

namespace {

// The character state a text style is chosen by, as plain bytes.
struct TTextKey {
    int32_t FontIndex, Size, CharScale, CharSpacing, VShift;
    TColor Color, BackColor, UnderlineColor;
    TFontStyles Style;
    uint16_t Protection;
    // The mode is part of the key because the same character state can lead to another style when
    // an equal one may be added than when the closest is taken.
    uint8_t StyleEx, SubSuperScript, UnderlineType, Unicode, Hypertext, Mode;
};

template <class T> void AppendBytes(std::string& Key, const T& Value) {
    // Takes the value's memory as it is, so T has to be a plain type whose bytes are all set. Such
    // keys have a meaning within the running program alone.
    Key.append(reinterpret_cast<const char*>(&Value), sizeof Value);
}

// Whether Key is the key these parts make, compared without building it:
// runs of text mostly take one of the few styles used just before.
bool IsTextKey(std::string_view Key, const TTextKey& K, const AnsiString& Override, const TRVRTFFont* Font) {
    // The lengths are compared first, which keeps the indexing below in bounds. The layout has to
    // follow the one TextStyleFor builds: with no override and the font "Arial" it is the bytes of
    // K, one zero, five letters and one byte of charset.
    const std::size_t size = sizeof K + Override.size() + 1 + (Font ? Font->Name.size() + 1 : 0);
    if (Key.size() != size || std::memcmp(Key.data(), &K, sizeof K) != 0) return false;
    Key.remove_prefix(sizeof K);
    if (Key.substr(0, Override.size()) != Override || Key[Override.size()] != '\0') return false;
    Key.remove_prefix(Override.size() + 1);
    // With the total length already checked, what follows the name is exactly the one charset
    // byte.
    return !Font || (Key.substr(0, Font->Name.size()) == Font->Name && Key.back() == char(Font->Charset));
}

} // namespace

int TRVRTFImportRun::TextStyleFor(bool Unicode, bool Hypertext, TRVProtectOptions Protection) {
    // Style 0 is the answer wherever there is nothing to choose from.
    if (!FStyle || FStyle->TextStyles().Count() == 0) return 0;
    // The given style is used whatever the character state says, or style 0 when its number is
    // past the end of the sheet.
    if (Props.TextStyleMode == rvrsUseSpecified)
        return Props.TextStyleNo() < FStyle->TextStyles().Count() ? Props.TextStyleNo() : 0;
    const TRVRTFCharProperties& ch = Reader->State().Char();
    // May be null, when the RTF has no font for the current index; the key and the wish both allow
    // for that.
    const TRVRTFFont* font = Reader->CurrentFont();
    TTextKey k;
    // Clears the padding between the fields too. The key is compared and stored as raw bytes, so
    // stray padding would make equal states look different.
    std::memset(&k, 0, sizeof k);
    k.FontIndex = ch.FontIndex;
    k.Size = ch.Size;
    k.CharScale = ch.CharScale;
    k.CharSpacing = ch.CharSpacing;
    k.VShift = ch.VShift;
    k.Color = ch.Color;
    k.BackColor = ch.BackColor;
    k.UnderlineColor = ch.UnderlineColor;
    k.Style = ch.Style;
    k.Protection = Protection;
    k.StyleEx = ch.StyleEx;
    k.SubSuperScript = ch.SubSuperScript;
    k.UnderlineType = ch.UnderlineType;
    k.Unicode = Unicode;
    k.Hypertext = Hypertext;
    k.Mode = Props.TextStyleMode;
    // The short ring of recent styles is tried before a key string is built. Slots with a negative
    // number hold no style and are passed over.
    for (const auto& [key, styleNo] : FRecentTextStyles)
        if (styleNo >= 0 && IsTextKey(key, k, ch.FontNameOverride, font)) return styleNo;
    // The names, not the index: a later font table may change them.
    FKey.clear();
    AppendBytes(FKey, k);
    FKey += ch.FontNameOverride;
    // The zero marks where the override ends, so that its letters cannot run into those of the
    // font's name and make two different pairs look alike.
    FKey += '\0';
    if (font) {
        FKey += font->Name;
        FKey += char(font->Charset);
    }
    // FKey must stay as built here until the end of the method, since both the cache and
    // RememberTextStyle store it with the style number.
    if (int cached = FTextStyleCache.Find(FKey); cached >= 0) return RememberTextStyle(cached);

    TRVRTFTextStyleWish wish;
    // RTF without a font table (generators, clipboard fragments) is shown
    // in the font of the document's first style.
    wish.FontName = !ch.FontNameOverride.empty() ? ch.FontNameOverride
                    : font                       ? font->Name
                                                 : FStyle->TextStyles()[0]->FontName;
    wish.FontNameLower = AnsiLowerCase(wish.FontName);
    wish.Charset = font ? font->Charset : 1;
    // These two fonts use the symbol charset, 2, which replaces the charset of the font the
    // override stands in for.
    if (ch.FontNameOverride == "Symbol" || ch.FontNameOverride == "Wingdings") wish.Charset = 2;
    // At least 1, because the size is also the divisor for the shift below.
    wish.Size = ch.Size > 0 ? ch.Size : 1;
    wish.Color = ch.Color;
    wish.BackColor = ch.BackColor;
    wish.UnderlineColor = ch.UnderlineColor;
    wish.Style = ch.Style;
    wish.AllCaps = ch.StyleEx & rvfsAllCaps;
    wish.CharScale = ch.CharScale;
    wish.CharSpacing = ToPixels(ch.CharSpacing);
    wish.SubSuperScript = ch.SubSuperScript;
    wish.Offset = ch.VShift;
    // Half-points to per cent of the size: a shift of 6 at size 12 is 3 points, and 6 * 50 / 12
    // gives 25.
    wish.VShift = int(std::lround(ch.VShift * 50.0 / wish.Size));
    wish.UnderlineType = ch.UnderlineType;
    wish.Unicode = Unicode;
    wish.Hypertext = Hypertext;
    wish.Protection = Protection;
    // The mode with a specified style has returned above, so what is left is to add an equal style
    // or take the closest.
    int styleNo = Props.TextStyleMode == rvrsAddIfNeeded ? AddedTextStyle(wish) : ClosestTextStyle(wish);
    FTextStyleCache.Add(FKey, styleNo);
    return RememberTextStyle(styleNo);
}

int TRVRTFImportRun::RememberTextStyle(int StyleNo) {
    // Fills the slots in turn and writes over the one filled longest ago. It reads FKey, so the
    // caller must have built the key for this very style.
    FRecentTextStyles[FNextRecentTextStyle] = {FKey, StyleNo};
    FNextRecentTextStyle = (FNextRecentTextStyle + 1) % FRecentTextStyles.size();
    return StyleNo;
}

int TRVRTFImportRun::ClosestTextStyle(const TRVRTFTextStyleWish& Wish) {
    TFontInfos& styles = FStyle->TextStyles();
    // Style 0 is returned when no style passes the filters or none scores above zero.
    int best = 0, bestScore = 0;
    for (int i = 0; i < styles.Count(); ++i) {
        const TFontInfo& s = *styles[i];
        // These filters come before the score: a style of the other Unicode kind, or one that is
        // not a link for link text, is out however well it fits. Ordinary text may take a link
        // style where UseHypertextStyles allows it.
        if (s.Unicode != Wish.Unicode) continue;
        if (Wish.Hypertext ? !s.Jump : (s.Jump && !Props.UseHypertextStyles)) continue;
        if (!AllowStyle(i, true)) continue;
        int score = 0;
        if (AnsiLowerCase(s.FontName) == Wish.FontNameLower) score += 10000;
        // Charset 1 is the default charset and fits any other in part, so it earns a quarter of
        // the points for an equal one.
        if (s.Charset == Wish.Charset)
            score += 50000;
        else if (s.Charset == 1 || Wish.Charset == 1)
            score += 12500;
        score += NumberSimilarity(Wish.Size, s.Size, 10000);
        score += ColorSimilarity(s.Color, Wish.Color, 3333, 3000);
        score += ColorSimilarity(s.BackColor, Wish.BackColor, 10000, 50000);
        score += ColorSimilarity(s.UnderlineColor, Wish.UnderlineColor, 10000, 50000);
        if (bool(s.StyleEx & rvfsAllCaps) == Wish.AllCaps) score += 50000;
        // Each bit is scored by itself, so a style that is bold but not italic still gains three
        // of the four shares against bold italic text.
        for (TFontStyles bit : {fsBold, fsItalic, fsUnderline, fsStrikeOut})
            if (bool(s.Style & bit) == bool(Wish.Style & bit)) score += 50000;
        // Takes back half of what the underline bit earned above when both are underlined but with
        // different kinds of line.
        if ((s.Style & fsUnderline) && (Wish.Style & fsUnderline) && s.UnderlineType != Wish.UnderlineType)
            score -= 25000;
        // Keeps plain text with plain styles. Text that is bold and a style that is italic still
        // earn this, both having some effect.
        if ((s.Style == 0) == (Wish.Style == 0)) score += 50000;
        // Worth 300 at an equal scale and 150 at 50 points apart; beyond 100 points apart it takes
        // points away.
        score += int(std::lround((1 - std::abs(s.CharScale - Wish.CharScale) / 100.0) * 300));
        score += NumberSimilarity(Wish.CharSpacing, s.CharSpacing, 10000);
        if (s.SubSuperScriptType == Wish.SubSuperScript) score += 50000;
        // A shift in the other direction, or a shift on one side alone, costs points instead of
        // earning fewer.
        if (Sign(s.VShift) == Sign(Wish.Offset))
            score += NumberSimilarity(s.VShift, Wish.VShift, 50000);
        else
            score -= 50000;
        // Done before the protection points are added, so that those count in full for a style
        // with extended effects as well.
        if (s.StyleEx != 0) score /= 4;
        if (s.Protection == Wish.Protection) score += 100000;
        // The comparison is strict, so the first of several equally good styles wins.
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

int TRVRTFImportRun::AddedTextStyle(const TRVRTFTextStyleWish& Wish) {
    TFontInfos& styles = FStyle->TextStyles();
    for (int i = 0; i < styles.Count(); ++i) {
        const TFontInfo& s = *styles[i];
        // The same rule for link styles as in ClosestTextStyle. An equal style of the wrong kind
        // is passed over and a new one is added.
        if (Wish.Hypertext ? !s.Jump : (s.Jump && !Props.UseHypertextStyles)) continue;
        // The fields compared here are those set on the added style below. A field set there but
        // not compared here would let unlike texts share a style, and one compared but not set
        // could add a new style for each request.
        if (AnsiLowerCase(s.FontName) == Wish.FontNameLower && s.Size == Wish.Size && s.Color == Wish.Color &&
            s.BackColor == Wish.BackColor && s.Style == Wish.Style && s.Charset == Wish.Charset &&
            s.CharScale == Wish.CharScale && s.CharSpacing == Wish.CharSpacing &&
            bool(s.StyleEx & rvfsAllCaps) == Wish.AllCaps && !(s.StyleEx & ~rvfsAllCaps) &&
            s.SubSuperScriptType == Wish.SubSuperScript && s.VShift == Wish.VShift &&
            s.Protection == Wish.Protection && s.UnderlineType == Wish.UnderlineType &&
            s.UnderlineColor == Wish.UnderlineColor && s.Unicode == Wish.Unicode)
            return i;
    }
    TFontInfo& s = *styles.Add();
    s.Standard = false;
    s.Jump = Wish.Hypertext;
    s.Unicode = Wish.Unicode;
    s.Style = Wish.Style;
    s.Size = Wish.Size;
    s.Color = Wish.Color;
    s.BackColor = Wish.BackColor;
    s.FontName = Wish.FontName;
    s.Charset = Wish.Charset;
    s.CharScale = Wish.CharScale;
    s.CharSpacing = Wish.CharSpacing;
    s.SubSuperScriptType = Wish.SubSuperScript;
    s.VShift = Wish.VShift;
    s.StyleEx = Wish.AllCaps ? rvfsAllCaps : 0;
    s.UnderlineType = Wish.UnderlineType;
    s.UnderlineColor = Wish.UnderlineColor;
    s.Protection = Wish.Protection;
    return styles.Count() - 1;
}

int TRVRTFImportRun::EmptyCellTextStyle() const {
    // An empty cell has no text to choose a style by, so it takes the specified style or style 0,
    // with the same check of the number as in TextStyleFor.
    if (Props.TextStyleMode != rvrsUseSpecified || !FStyle) return 0;
    return Props.TextStyleNo() < FStyle->TextStyles().Count() ? Props.TextStyleNo() : 0;
}

// ---------------------------------------------------------------- paragraph styles

int TRVRTFImportRun::ParaStyleFor() {
    // A style not chosen by the properties needs none read.
    static const TRVRTFParaProperties none;
    const bool chosen = FStyle && FStyle->ParaStyles().Count() > 0 && Props.ParaStyleMode != rvrsUseSpecified;
    // The overload returns before it reads its argument in exactly these cases, so the empty
    // properties do no more than fill the place.
    if (!chosen) return ParaStyleFor(none);
    if (!Reader->ParagraphGoesOn()) return ParaStyleFor(Reader->FinalisedPara());
    return ParaStyleFor(GoingOn(Reader->FinalisedPara()));
}

TRVRTFParaProperties TRVRTFImportRun::GoingOn(const TRVRTFParaProperties& Para) {
    // The words after a text frame that parted a paragraph stand under the
    // words of its first line, not where its first line starts.
    TRVRTFParaProperties going = Para;
    // Set on a copy, so the reader's own paragraph keeps its first line indent for later use.
    going.FirstIndent = 0;
    return going;
}

int TRVRTFImportRun::ParaStyleFor(const TRVRTFParaProperties& p, TRVRTFBoxMeeting Above, bool JoinedBelow) {
    // The two early returns must come before any use of p, since ParaStyleFor without arguments
    // passes empty properties for these cases.
    if (!FStyle || FStyle->ParaStyles().Count() == 0) return 0;
    if (Props.ParaStyleMode == rvrsUseSpecified)
        return Props.ParaStyleNo() < FStyle->ParaStyles().Count() ? Props.ParaStyleNo() : 0;
    TRVRTFParaStyleWish wish;
    wish.Alignment = p.Alignment;
    wish.LeftIndent = ToPixels(p.LeftIndent);
    wish.RightIndent = ToPixels(p.RightIndent);
    wish.FirstIndent = ToPixels(p.FirstIndent);
    wish.SpaceBefore = ToPixels(p.SpaceBefore);
    wish.SpaceAfter = ToPixels(p.SpaceAfter);
    wish.LineSpacingMulti = p.LineSpacingMulti;
    wish.LineSpacing = p.LineSpacing;
    // 240 twips are single spacing, and less than single is raised to 100. A value of 360 gives
    // 150, 276 gives 115, and 200 gives 83 and so 100; the sign does not matter.
    wish.LineSpacingPercent = std::max(100, std::abs(p.LineSpacing) * 100 / 240);
    wish.Background = p.Background;
    wish.KeepTogether = p.KeepTogether;
    wish.KeepWithNext = p.KeepWithNext;
    wish.HasBorders = p.HasBorders();
    if (wish.HasBorders) {
        wish.Border = *p.Border;
        for (int side = 0; side < 4; ++side)
            wish.Offsets[std::size_t(side)] = ToPixels(p.Border->Sides[std::size_t(side)].Space);
        // Other word processors put the indents and spaces outside the box,
        // its padding and line within them: the text stands past all three.
        // A box that runs on from the paragraph above or on below has no
        // padding nor line between them, and a line between (\brdrbtw) has
        // the padding below it.
        if (!p.FrameLine) {
            // For such a box the rounded offsets above are replaced by ones rounded down: 100
            // twips at 1/15 are 6.67 pixels, kept as 6 and not 7. The tiny amount added keeps a
            // product that should be whole from dropping a pixel through floating-point error.
            wish.OwnBox = true;
            // Whole pixels of the padding, never past the whole points
            // others keep of it, so that the text keeps the room that a
            // save of the box takes from its spaces.
            for (int side = 0; side < 4; ++side)
                wish.Offsets[std::size_t(side)] =
                    int(std::floor(p.Border->Sides[std::size_t(side)].Space * FTwipsToPixels + 1e-6));
            // Gives twips, so that the sums below are turned into pixels once.
            auto room = [&](int Side) {
                const TRVRTFBorderSide& side = p.Border->Sides[std::size_t(Side)];
                return RtfBorderRoomTwips(side.Type, side.Width, side.Space);
            };
            const TRVRTFBorderSide& top = p.Border->Sides[rtf_side_Top];
            const int above = Above == TRVRTFBoxMeeting::Joined    ? 0
                              : Above == TRVRTFBoxMeeting::Between ? RtfBorderPaddingTwips(top.Space)
                                                                   : room(rtf_side_Top);
            // Rounding the sum and not its parts keeps the text in place: an indent of 20 and a
            // room of 20 at 1/15 give 2.67 and so 3 pixels, where each by itself would round to 1
            // and make 2.
            wish.BoxLeft = ToPixels(double(p.LeftIndent) + room(rtf_side_Left));
            wish.BoxRight = ToPixels(double(p.RightIndent) + room(rtf_side_Right));
            wish.BoxBefore = ToPixels(double(p.SpaceBefore) + above);
            // Where the box runs on into the next paragraph, the space after is all that is left
            // below the text.
            wish.BoxAfter = ToPixels(double(p.SpaceAfter) + (JoinedBelow ? 0 : room(rtf_side_Bottom)));
        }
    } else if (p.Border && !p.FrameLine) {
        // A box of no line keeps its padding in other word processors.
        auto padding = [&](int Side) {
            // The padding alone, as there is no line whose width would have to be added.
            return RtfBorderPaddingTwips(p.Border->Sides[std::size_t(Side)].Space);
        };
        // The plain indents and spaces are changed here, not the Box fields, because without
        // borders OwnBox stays false and AddedParaStyle reads the plain ones.
        wish.LeftIndent = ToPixels(double(p.LeftIndent) + padding(rtf_side_Left));
        wish.RightIndent = ToPixels(double(p.RightIndent) + padding(rtf_side_Right));
        wish.SpaceBefore = ToPixels(double(p.SpaceBefore) + padding(rtf_side_Top));
        wish.SpaceAfter = ToPixels(double(p.SpaceAfter) + padding(rtf_side_Bottom));
    }
    for (const TRVRTFTab& tab : p.Tabs)
        wish.Tabs.push_back({ToPixels(tab.Position), TabAlign(tab.Align), TabLeader(tab.Leader)});
    // The key is made of the wish, in pixels for the indents and spaces, so paragraphs whose twips
    // round to the same pixels share an entry. FKey also serves TextStyleFor, so this method must
    // not be called between building a text key and storing it.
    FKey.clear();
    for (int v : {int(wish.Alignment), wish.LeftIndent, wish.RightIndent, wish.FirstIndent, wish.SpaceBefore,
                  wish.SpaceAfter, int(wish.LineSpacingMulti), wish.LineSpacing, int(wish.KeepTogether),
                  int(wish.KeepWithNext), int(Props.ParaStyleMode), int(wish.HasBorders), int(wish.OwnBox),
                  wish.BoxLeft, wish.BoxRight, wish.BoxBefore, wish.BoxAfter})
        AppendBytes(FKey, v);
    AppendBytes(FKey, wish.Background);
    // The sides go in as they were read. Offsets needs no entry of its own, as it follows from the
    // spaces here and from OwnBox, which is already in the key.
    if (wish.HasBorders)
        for (const TRVRTFBorderSide& side : wish.Border.Sides)
            for (int v : {int(side.Type), side.Width, int(side.Color), side.Space})
                AppendBytes(FKey, v);
    for (const auto& tab : wish.Tabs) {
        AppendBytes(FKey, tab.Position);
        AppendBytes(FKey, tab.Align);
        // Leaders differ in length, so a zero ends each one and the next tab's bytes cannot be
        // taken for part of it.
        FKey += tab.Leader;
        FKey += '\0';
    }
    if (int cached = FParaStyleCache.Find(FKey); cached >= 0) return cached;
    int styleNo = Props.ParaStyleMode == rvrsAddIfNeeded ? AddedParaStyle(wish) : ClosestParaStyle(wish);
    FParaStyleCache.Add(FKey, styleNo);
    return styleNo;
}

int TRVRTFImportRun::ClosestParaStyle(const TRVRTFParaStyleWish& Wish) {
    TParaInfos& styles = FStyle->ParaStyles();
    // As for text styles, style 0 stands when no allowed style scores above zero, and the first of
    // equal scores wins.
    int best = 0, bestScore = 0;
    for (int i = 0; i < styles.Count(); ++i) {
        if (!AllowStyle(i, false)) continue;
        const TParaInfo& s = *styles[i];
        const TRVBorder& border = s.Border();
        // The wished indents and spaces are raised by the candidate's border width before they are
        // compared, so a bordered style is measured with room for its line.
        int bw = border.GetTotalWidth();
        int score = 0;
        if (s.Alignment == Wish.Alignment) score += 50000;
        // Any paragraph option at all costs twice what an equal alignment earns; the points for
        // matching keep options below are small beside it.
        if (s.Options != 0) score -= 100000;
        score += NumberSimilarity(Wish.LeftIndent + bw, s.LeftIndent, 1000);
        score += NumberSimilarity(Wish.RightIndent + bw, s.RightIndent, 1000);
        score += NumberSimilarity(Wish.FirstIndent, s.FirstIndent, 1000);
        score += NumberSimilarity(Wish.SpaceBefore + bw, s.SpaceBefore, 1000);
        score += NumberSimilarity(Wish.SpaceAfter + bw, s.SpaceAfter, 1000);
        score += ColorSimilarity(s.Background().Color, Wish.Background, 10000, 50000);
        if (bool(s.Options & rvpaoKeepLinesTogether) == Wish.KeepTogether) score += 500;
        if (bool(s.Options & rvpaoKeepWithNext) == Wish.KeepWithNext) score += 500;
        if (Wish.LineSpacingMulti) {
            // A style that adds space between lines fits single spacing when it adds at most one
            // pixel, and loses points when it adds more. The wished percentage is never below 100,
            // so the test for 100 or less means exactly single.
            if (s.LineSpacingType == rvlsSpaceBetween) {
                if (s.LineSpacing > 1)
                    score -= 20000;
                else if (Wish.LineSpacingPercent <= 100)
                    score += 5000;
            } else {
                // The style's percentage is raised to 100 as the wished one was, so that both are
                // on the same scale.
                score += NumberSimilarity(Wish.LineSpacingPercent, std::max(s.LineSpacing, 100), 5000);
            }
        }
        if (Wish.HasBorders) {
            for (int side = 0; side < 4; ++side) {
                int offset = Wish.Offsets[std::size_t(side)];
                // Both rectangles are scored, the border's and the background's, because an added
                // style gets the same offsets in each.
                score += NumberSimilarity(offset, RectSide(border.BorderOffsets(), side), 1000);
                score += NumberSimilarity(offset, RectSide(s.Background().BorderOffsets(), side), 1000);
            }
            for (int side = 0; side < 4; ++side) {
                const TRVRTFBorderSide& rtf = Wish.Border.Sides[std::size_t(side)];
                // An absent side is passed as type 0, which converts to no border whatever width
                // it carries.
                TRVRTFBorderWish conv =
                    ConvertBorder(Wish.Border.Present(side) ? rtf.Type : 0, rtf.Width, FTwipsToPixels,
                                  side == rtf_side_Right || side == rtf_side_Bottom);
                // A style has one border for all sides, so a side counts when that border has a
                // kind and the side is visible.
                bool styleHas = border.Style != rvbNone && SideVisible(border, side);
                if (conv.Style == rvbNone) {
                    if (!styleHas) score += 20000;
                } else if (styleHas) {
                    // A line on both sides earns points for its width, gap and colour; a different
                    // kind of line costs just 1000 of the 6000, so having some line there matters
                    // more than which.
                    score += NumberSimilarity(conv.Width, border.Width, 1000) +
                             NumberSimilarity(conv.InternalWidth, border.InternalWidth, 1000) +
                             ColorSimilarity(border.Color, rtf.Color, 3333, 3000) +
                             (conv.Style == border.Style ? 6000 : 5000);
                }
            }
        } else if (border.Style == rvbNone) {
            // Neither has a border: a single award, not one for each side.
            score += 20000;
        }
        if (FStyle->SpacesInTab <= 0) {
            const TRVTabInfos& tabs = s.Tabs();
            // Tabs are compared in pairs by their order, as far as the shorter list goes.
            int n = std::min(tabs.Count(), int(Wish.Tabs.size()));
            for (int t = 0; t < n; ++t) {
                const TRVTabInfo& tab = *tabs[t];
                score += NumberSimilarity(Wish.Tabs[std::size_t(t)].Position, tab.Position(), 200);
                if (tab.Align == Wish.Tabs[std::size_t(t)].Align) score += 100;
                if (tab.Leader == Wish.Tabs[std::size_t(t)].Leader) score += 50;
            }
            // Each tab without a partner costs 400, so three wished tabs against a style with one
            // take away 800.
            score -= 400 * (std::max(tabs.Count(), int(Wish.Tabs.size())) - n);
        }
        if (score > bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

int TRVRTFImportRun::AddedParaStyle(const TRVRTFParaStyleWish& Wish) {
    TParaInfos& styles = FStyle->ParaStyles();
    // The border summed up in its main side.
    TRVRTFBorderWish conv;
    TColor borderColor = clNone;
    int left = Wish.LeftIndent, right = Wish.RightIndent, before = Wish.SpaceBefore, after = Wish.SpaceAfter;
    // The Box values already hold the border's room, so they replace the plain ones outright and
    // the widening for frame lines below is left out.
    if (Wish.OwnBox) {
        left = Wish.BoxLeft;
        right = Wish.BoxRight;
        before = Wish.BoxBefore;
        after = Wish.BoxAfter;
    }
    if (Wish.HasBorders) {
        // A paragraph style has a single border, so the first side present, in the order top,
        // left, bottom, right, gives its kind, width and colour. The other sides keep their
        // visibility and offsets.
        int main = Wish.Border.Present(rtf_side_Top)      ? rtf_side_Top
                   : Wish.Border.Present(rtf_side_Left)   ? rtf_side_Left
                   : Wish.Border.Present(rtf_side_Bottom) ? rtf_side_Bottom
                                                          : rtf_side_Right;
        const TRVRTFBorderSide& side = Wish.Border.Sides[std::size_t(main)];
        borderColor = side.Color;
        conv = ConvertBorder(side.Type, side.Width, FTwipsToPixels,
                             main == rtf_side_Right || main == rtf_side_Bottom);
        // A text frame's line: room for the space of each side, and for its
        // line where it has one, within the paragraph's own.
        if (!Wish.OwnBox) {
            const int t = BorderThickness(conv);
            auto room = [&](int Side) {
                return Wish.Offsets[std::size_t(Side)] + (Wish.Border.Present(Side) ? t - 1 : 0);
            };
            left = std::max(left, room(rtf_side_Left));
            before = std::max(before, room(rtf_side_Top));
            right = std::max(right, room(rtf_side_Right));
            after = std::max(after, room(rtf_side_Bottom));
        }
    }
    // When the style sheet counts tabs in spaces, tab stops are neither compared nor added.
    bool ignoreTabs = FStyle->SpacesInTab > 0;
    auto offsetsEqual = [&](const TRVRect& R) {
        return R.Left == Wish.Offsets[rtf_side_Left] && R.Top == Wish.Offsets[rtf_side_Top] &&
               R.Right == Wish.Offsets[rtf_side_Right] && R.Bottom == Wish.Offsets[rtf_side_Bottom];
    };
    for (int i = 0; i < styles.Count(); ++i) {
        const TParaInfo& s = *styles[i];
        // Compared with the widened values, since those are what an added style stores; the wish's
        // own would miss a style added earlier for the same box.
        if (s.Alignment != Wish.Alignment || s.LeftIndent != left || s.RightIndent != right ||
            s.FirstIndent != Wish.FirstIndent || s.SpaceBefore != before || s.SpaceAfter != after ||
            s.Background().Color != Wish.Background)
            continue;
        // A style with an option that the wish cannot express is no equal, even if all else
        // agrees.
        if (s.Options & ~(rvpaoKeepLinesTogether | rvpaoKeepWithNext)) continue;
        if (bool(s.Options & rvpaoKeepLinesTogether) != Wish.KeepTogether ||
            bool(s.Options & rvpaoKeepWithNext) != Wish.KeepWithNext)
            continue;
        bool spacing;
        if (!Wish.LineSpacingMulti)
            spacing = true;
        else if (s.LineSpacingType == rvlsSpaceBetween)
            spacing = s.LineSpacing < 2 && Wish.LineSpacingPercent <= 100;
        else
            spacing = Wish.LineSpacingPercent == s.LineSpacing;
        if (!spacing) continue;
        if (!ignoreTabs) {
            const TRVTabInfos& tabs = s.Tabs();
            // Equal counts are needed before the loop, which indexes the wished tabs by the
            // style's count.
            if (tabs.Count() != int(Wish.Tabs.size())) continue;
            bool same = true;
            for (int t = 0; t < tabs.Count() && same; ++t)
                same = tabs[t]->Position() == Wish.Tabs[std::size_t(t)].Position &&
                       tabs[t]->Align == Wish.Tabs[std::size_t(t)].Align &&
                       tabs[t]->Leader == Wish.Tabs[std::size_t(t)].Leader;
            if (!same) continue;
        }
        const TRVBorder& border = s.Border();
        if (!Wish.HasBorders) {
            if (border.Style != rvbNone) continue;
        } else {
            // The gap has no meaning for a single line, so a style is not turned down for whatever
            // gap it holds.
            if (border.Style != conv.Style || border.Width != conv.Width ||
                (conv.Style != rvbSingle && border.InternalWidth != conv.InternalWidth) ||
                border.Color != borderColor)
                continue;
            bool sides = true;
            for (int side = 0; side < 4; ++side)
                sides = sides && SideVisible(border, side) == Wish.Border.Present(side);
            // Both rectangles have to agree, as both are filled in for an added style.
            if (!sides || !offsetsEqual(border.BorderOffsets()) ||
                !offsetsEqual(s.Background().BorderOffsets()))
                continue;
        }
        return i;
    }
    // Stores the values compared above, so that the next equal wish finds this style instead of
    // adding another.
    TParaInfo& s = *styles.Add();
    s.Standard = false;
    s.Alignment = Wish.Alignment;
    s.FirstIndent = Wish.FirstIndent;
    s.LeftIndent = left;
    s.RightIndent = right;
    s.SpaceBefore = before;
    s.SpaceAfter = after;
    // \sl0 (automatic) and exact spacing are single spacing, not none.
    if (Wish.LineSpacingMulti) s.LineSpacing = Wish.LineSpacingPercent;
    s.Background().Color = Wish.Background;
    s.Options = TRVParaOptions((Wish.KeepTogether ? rvpaoKeepLinesTogether : 0) |
                               (Wish.KeepWithNext ? rvpaoKeepWithNext : 0));
    if (!ignoreTabs)
        for (const auto& tab : Wish.Tabs) {
            TRVTabInfo& t = *s.Tabs().Add();
            t.SetPosition(tab.Position);
            t.Align = tab.Align;
            t.Leader = tab.Leader;
        }
    if (Wish.HasBorders) {
        TRVBorder& border = s.Border();
        border.Style = conv.Style;
        border.Width = conv.Width;
        border.InternalWidth = conv.InternalWidth;
        border.Color = borderColor;
        border.VisibleBorders().SetValues(
            Wish.Border.Present(rtf_side_Left), Wish.Border.Present(rtf_side_Top),
            Wish.Border.Present(rtf_side_Right), Wish.Border.Present(rtf_side_Bottom));
        // The background gets the same offsets as the border, so that its colour fills the box up
        // to the line.
        for (TRVRect* rect : {&border.BorderOffsets(), &s.Background().BorderOffsets()}) {
            rect->Left = Wish.Offsets[rtf_side_Left];
            rect->Top = Wish.Offsets[rtf_side_Top];
            rect->Right = Wish.Offsets[rtf_side_Right];
            rect->Bottom = Wish.Offsets[rtf_side_Bottom];
        }
    }
    return styles.Count() - 1;
}

int TRVRTFImportRun::DefaultParaStyle(TRVAlignment Alignment) {
    // The left-aligned answer is kept after the first call; other alignments are worked out anew
    // each time.
    if (Alignment == rvaLeft && FLeftParaStyle >= 0) return FLeftParaStyle;
    int result = 0;
    if (Props.ParaStyleMode == rvrsUseSpecified) {
        result = Props.ParaStyleNo();
    } else if (Props.ParaStyleMode == rvrsAddIfNeeded && FStyle && FStyle->ParaStyles().Count() > 0) {
        TParaInfos& styles = FStyle->ParaStyles();
        const TParaInfo& first = *styles[0];
        // The first style serves as it is when it has no indents and the right alignment.
        // Otherwise a variant of it is looked for, and added if there is none.
        if (first.LeftIndent != 0 || first.RightIndent != 0 || first.FirstIndent != 0 ||
            first.Alignment != Alignment) {
            // The pattern lives in a collection of its own, so the search through the document's
            // styles cannot find the pattern itself, and no style is left behind when a match
            // exists.
            TParaInfos scratch(nullptr);
            TParaInfo& wanted = *scratch.Add();
            wanted.Assign(styles[0]);
            wanted.LeftIndent = wanted.RightIndent = wanted.FirstIndent = 0;
            wanted.Alignment = Alignment;
            result = styles.FindMatchingStyle(0, wanted, AllParaStyleProperties);
            if (result < 0) {
                TParaInfo& added = *styles.Add();
                // Copies the pattern while the scratch collection that owns it still exists.
                added.Assign(&wanted);
                added.Standard = false;
                result = styles.Count() - 1;
            }
        }
    }
    // Covers a specified number past the end of the sheet, and comes before the result is kept so
    // that the kept number is within range too.
    if (FStyle && result >= FStyle->ParaStyles().Count()) result = 0;
    if (Alignment == rvaLeft) FLeftParaStyle = result;
    return result;
}
