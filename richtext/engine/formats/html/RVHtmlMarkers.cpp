// List markers in HTML: the list elements between one marker and the
// next, the style of a marker's list item, and a marker written as text.
#include "richtext/engine/formats/html/RVHtmlWriter_p.h"
#include "richtext/engine/items/RVBulletItems.h"
#include "richtext/engine/style/RVStyle.h"

namespace {

// Closes Marker's levels from From down to To + 1, then opens To's levels
// from From + 1.
void WriteListTags(TStream& Stream, const TRVMarkerItemInfo& Marker, TRVStyle& RVStyle, int From, int To,
                   bool UseCSS) {
    // Level -1 stands for no open list. From 2 to 0 closes levels 2 and 1, innermost first; from
    // -1 to 1 opens 0 and then 1. Levels the style does not define are skipped in both directions.
    for (int level = From; level > To; --level)
        if (TRVListLevel* info = Marker.GetLevelInfoAt(&RVStyle, level)) info->HTMLCloseTag(Stream);
    for (int level = From + 1; level <= To; ++level)
        if (TRVListLevel* info = Marker.GetLevelInfoAt(&RVStyle, level)) info->HTMLOpenTag(Stream, UseCSS);
    // Equal levels write nothing at all, not even a line end.
    if (From != To) WriteTextLine(Stream, "");
}

// Code points of the Wingdings bullets; other bytes show a plain bullet.
int WingdingsCodePoint(uint8_t B) {
    struct TRange {
        uint8_t First, Last;
        int CodePoint; // negative: the byte minus this
    };
    static const TRange ranges[] = {
        {40, 40, 9742},   {69, 69, 9756},   {70, 70, 9758},   {74, 74, 9786},   {82, 82, 9788},
        {92, 92, 2384},   {107, 107, 38},   {108, 108, 9679}, {109, 109, 9675}, {161, 163, 9675},
        {166, 166, 9675}, {110, 110, 9632}, {111, 114, 9633}, {120, 122, 9633}, {127, 127, 9633},
        {168, 168, 9633}, {253, 255, 9633}, {115, 116, 9830}, {119, 119, 9830}, {128, 138, -80},
        {139, 149, -91},  {158, 158, 183},  {160, 160, 9642}, {167, 167, 9642}, {164, 165, 9678},
        {183, 194, 9678}, {169, 182, 9733}, {117, 118, 9670}, {249, 250, 9643},
    };
    // The ranges do not overlap, so their order does not matter. A negative entry is added to the
    // byte, which numbers the range consecutively: byte 130 with -80 gives 50.
    for (const TRange& r : ranges)
        if (B >= r.First && B <= r.Last) return r.CodePoint < 0 ? B + r.CodePoint : r.CodePoint;
    for (int b : {213, 215, 219, 223, 231, 239})
        if (B == b) return 9668;
    for (int b : {214, 216, 220, 224, 232, 240})
        if (B == b) return 9658;
    for (int b : {217, 221, 225, 233, 241})
        if (B == b) return 9650;
    for (int b : {218, 222, 226, 234, 242})
        if (B == b) return 9660;
    return 8226;
}

// Where a picture or image-list level's image went; empty without one.
AnsiString LevelImageLocation(TRVMarkerItemInfo& Marker, TRVListLevel& Level, TCustomRVData& RVData,
                              int ItemNo, TRVList& Bullets, TRVHtmlSaveOptions Options, TColor BackColor,
                              const AnsiString& Path, const AnsiString& ImagesPrefix, int& ImageSaveNo) {
    // Whichever way the image is obtained, the result is ready for an attribute: the handler's
    // location is escaped here, and SaveBulletImageForHtml returns an escaped one. Callers insert
    // it unchanged.
    AnsiString location;
    bool doDefault = true;
    RVData.DoHTMLSaveImage(&RVData, ItemNo, Path, BackColor, location, doDefault);
    if (!doDefault) return HtmlAttributeText(location);
    if (Level.ListType == rvlstPicture)
        return Level.HasPicture()
                   ? SaveBulletImageForHtml(RVData, nullptr, 0, &Level.Picture(), Bullets, Options, BackColor,
                                            Path, ImagesPrefix, ImageSaveNo)
                   : AnsiString();
    // A counter level picks its image by number, with counter 1 showing ImageIndex itself: index 4
    // with counter 3 gives image 6. If that lies outside the list, SaveBulletImageForHtml returns
    // an empty location and no image is shown.
    int index = Level.ImageIndex;
    if (Level.ListType == rvlstImageListCounter) index += Marker.Counter - 1;
    return SaveBulletImageForHtml(RVData, Level.ImageList, index, nullptr, Bullets, Options, BackColor, Path,
                                  ImagesPrefix, ImageSaveNo);
}

} // namespace

void WriteMarkerListTagsFrom(TStream& Stream, TRVMarkerItemInfo& Marker, TRVMarkerItemInfo* Previous,
                             TRVStyle& RVStyle, bool UseCSS) {
    // Within one list only the difference in levels is written: going from level 0 to level 2
    // opens two elements, and staying on a level writes none.
    if (Previous && Previous->ListNo == Marker.ListNo) {
        WriteListTags(Stream, Marker, RVStyle, Previous->Level, Marker.Level, UseCSS);
        return;
    }
    // A different list shares no levels with the previous one, so that one is closed completely,
    // using its own marker for the level data, before the new one is opened from level 0. Previous
    // must still be open at this point, or its elements would be closed twice.
    if (Previous) WriteListTags(Stream, *Previous, RVStyle, Previous->Level, -1, UseCSS);
    WriteListTags(Stream, Marker, RVStyle, -1, Marker.Level, UseCSS);
}

void CloseMarkerLists(TStream& Stream, TRVMarkerItemInfo& Marker, TRVStyle& RVStyle) {
    // Nothing is opened on the way down to -1, so the CSS argument has no effect here.
    WriteListTags(Stream, Marker, RVStyle, Marker.Level, -1, false);
}

AnsiString MarkerListItemCss(TRVMarkerItemInfo& Marker, TCustomRVData& RVData, int ItemNo, TRVList& Bullets,
                             TRVHtmlSaveOptions Options, TColor BackColor, const AnsiString& Path,
                             const AnsiString& ImagesPrefix, int& ImageSaveNo) {
    // The style is used without a check, so callers need a document that has one.
    TRVStyle& style = *RVData.GetRVStyle();
    TRVListLevel* level = Marker.GetLevelInfo(&style);
    if (!level) return AnsiString();
    AnsiString css;
    auto add = [&](const AnsiString& Part) { AppendWithSeparator(css, Part, "; "); };
    if (level->ListType == rvlstPicture || level->ListType == rvlstImageList ||
        level->ListType == rvlstImageListCounter) {
        AnsiString location = LevelImageLocation(Marker, *level, RVData, ItemNo, Bullets, Options, BackColor,
                                                 Path, ImagesPrefix, ImageSaveNo);
        // The address stands in single quotes because the whole style attribute is wrapped in
        // double quotes.
        if (!location.empty()) add("list-style-image: url('" + location + "')");
    }
    TParaInfo& para = *style.ParaStyles().GetItem(Marker.ParaNo);
    // A list item takes its left position from the list, so a left indent of the paragraph style
    // is reset. Without such an indent there is nothing to reset.
    if (para.LeftIndent != 0) add("margin-left: 0");
    // A marker left of the text uses the level's first-line indent. Otherwise the first line
    // starts where the marker stands, measured from the left indent: marker at 36 and left indent
    // 24 give 12px.
    int indent = level->MarkerIndent < level->LeftIndent ? level->FirstIndent
                                                         : level->MarkerIndent - level->LeftIndent;
    // Written only where it differs from the paragraph style, which keeps the tag short. The
    // comparison is with the style's own first indent, so a value of 0 is written when the style
    // has another.
    if (indent != para.FirstIndent) add("text-indent: " + IntToStr(indent) + "px");
    return css.empty() ? AnsiString() : " style=\"" + css + "\"";
}

void TRVMarkerItemInfo::SaveToHTML(TStream& Stream, TCustomRVData* RVData, int ItemNo, const AnsiString&,
                                   const AnsiString& Path, const AnsiString& ImagesPrefix, int& ImageSaveNo,
                                   TColor BackColor, TRVHtmlSaveOptions Options, bool UseCSS,
                                   TRVList& Bullets) {
    // Without the option the marker is shown by its list item, and writing it here too would show
    // it twice.
    if (!(Options & rvhsMarkersAsText) || !RVData || !RVData->GetRVStyle()) return;
    TRVStyle& style = *RVData->GetRVStyle();
    TRVListLevel* level = GetLevelInfo(&style);
    if (!level) return;
    // The width is the distance from the marker to the start of the first line's text: left indent
    // 24, first indent 30 and marker at 24 give 30. It is used only if the marker is not left of
    // the left indent.
    bool wide = level->MarkerIndent >= level->LeftIndent;
    int width = level->LeftIndent + level->FirstIndent - level->MarkerIndent;
    unsigned codePage = unsigned(RVData->GetDefCodePage());
    switch (level->ListType) {
    case rvlstPicture:
    case rvlstImageList:
    case rvlstImageListCounter: {
        AnsiString location = LevelImageLocation(*this, *level, *RVData, ItemNo, Bullets, Options, BackColor,
                                                 Path, ImagesPrefix, ImageSaveNo);
        if (location.empty()) return;
        bool picture = level->ListType == rvlstPicture;
        int w = picture ? (level->HasPicture() ? level->Picture().Width() : 0) : 0;
        int h = picture ? (level->HasPicture() ? level->Picture().Height() : 0) : 0;
        if (!picture && level->ImageList && RVImageLists) {
            TSize size = RVImageLists->ImageSize(level->ImageList);
            w = size.cx;
            h = size.cy;
        }
        // A handler may supply a location although the level holds no picture. The size is then
        // unknown, so the size option is dropped to avoid writing zero width and height.
        TRVHtmlSaveOptions sizeOptions =
            picture && !level->HasPicture() ? TRVHtmlSaveOptions(Options & ~rvhsImageSizes) : Options;
        bool span = !picture && UseCSS && wide;
        if (span) WriteText(Stream, "<span style=\"width:" + IntToStr(width) + "px\">");
        WriteText(Stream, "<img" + BuildBulletSizeHtml(w, h, NoHtmlSize, sizeOptions) + "src=\"" + location +
                              "\"" + HtmlTagCloser(Options) + ">");
        if (span) WriteText(Stream, "</span>");
        WriteTextLine(Stream, "");
        return;
    }
    default:
        break;
    }
    TRVMarkerFont& font = level->Font();
    TFontInfo& style0 = *style.TextStyles().GetItem(0);
    // The face comes from the document: escaped in a copy.
    TRVMarkerFont safe;
    // The escaped face name is meant for the font tags only. The CSS branch starts from the
    // original font and escapes its complete style text, so using the copy there would escape the
    // name twice.
    safe.Assign(&font);
    safe.SetName(HtmlAttributeText(font.Name()));
    if (UseCSS) {
        AnsiString css = MarkerFontCss(font, true);
        if (wide) css += " width: " + IntToStr(width) + "px;";
        WriteText(Stream, "<span style=\"" + HtmlProgramText(HtmlAttributeText(css), Options, 0) + "\">");
    } else {
        WriteText(Stream, HtmlProgramText(MarkerFontOpenTags(safe, style0, true, Options), Options, 0));
    }
    AnsiString text;
    if (level->ListType == rvlstUnicodeBullet) {
        // The Unicode text has its own escaping and skips the conversion from the document's code
        // page, which applies to byte strings.
        text = HtmlEscapeUnicode(WideToRawUnicode(level->FormatStringW), false);
    } else if (SameText(font.Name(), "Wingdings")) {
        // Wingdings bytes mean ordinary letters in other fonts, so character references stand in
        // for them and work without that font. The cast keeps bytes above 127 from turning
        // negative where char is signed.
        for (char c : DisplayString)
            text += "&#" + IntToStr(WingdingsCodePoint(uint8_t(c))) + ";";
    } else if (SameText(font.Name(), "Symbol")) {
        text = SymbolTextToHtml(DisplayString);
    } else {
        // The pattern comes from the document: escaped like any text.
        text = HtmlProgramText(HtmlEscapeAnsi(DisplayString, false), Options, codePage);
    }
    WriteText(Stream, text);
    // The closing tags are worked out from the same copy and the same base style as the opening
    // ones, so that both sides name the same elements.
    WriteTextLine(Stream, UseCSS ? AnsiString("</span>")
                                 : HtmlProgramText(MarkerFontCloseTags(safe, style0, true), Options, 0));
}
