// The HTML writer with CSS: HTML 4.01 or XHTML 1.1 with a style sheet of
// the document's styles (or the same CSS inline), paragraphs as p
// elements, runs of one style sharing a span, list elements.
#include "richtext/engine/formats/html/RVHtmlWriter.h"

#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/formats/html/RVHtmlSave_p.h"

namespace RVHtml {

// Writes everything from the document type to the opened body tag, which WriteBody's output then
// follows. The body rule goes into the page's own style element in each mode, even with inline CSS
// or an external sheet; the rules of the document's styles go there just when neither is used.
void TCssWriter::WriteHead(const AnsiString& Title, const AnsiString& ExtraStyles,
                           const AnsiString& ExternalCSS, int LeftMargin, int TopMargin, int RightMargin,
                           int BottomMargin, const TRVBackground* Background) {
    AnsiString charset = CharsetName(S);
    bool xhtml = S.Options & rvhsXHTML;
    if (xhtml) {
        WriteXmlDeclaration(S, charset);
        S.WriteLine("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                    "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">");
        S.WriteLine("<html xmlns=\"http://www.w3.org/1999/xhtml\">");
    } else {
        S.WriteLine("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
        S.Write("<html>");
    }
    S.WriteLine("<head>" + TitleLine(S, Title));
    WriteCharsetMeta(S, charset);
    S.WriteLine("<meta http-equiv=\"Content-Style-Type\" content=\"text/css\"" + HtmlTagCloser(S.Options) +
                ">");
    S.Write("<style type=\"text/css\">");
    // In HTML the rules sit inside a comment, so that browsers without style support don't show
    // them as text. XHTML gets no such comment, because an XML parser may discard it together with
    // the rules. The closing mark below must be written under the same condition.
    S.WriteLine(xhtml ? "" : "<!--");
    S.WriteLine("body {");
    // CSS takes the margins as top, right, bottom, left, while the parameters begin with the left
    // one: left 1, top 2, right 3, bottom 4 gives "2px 3px 4px 1px".
    S.WriteLine("  margin: " + IntToStr(TopMargin) + "px " + IntToStr(RightMargin) + "px " +
                IntToStr(BottomMargin) + "px " + IntToStr(LeftMargin) + "px;");
    if (S.Color != clNone) S.WriteLine("  background-color: " + ColorToHtml(S.Color) + ";");
    AnsiString location = BackgroundLocation(S, Background);
    // The switch reads Background->Style, so it must stay behind this test: an empty location
    // means there is no picture to place.
    if (!location.empty()) {
        // These are the values for a single picture fixed behind the text; the cases below change
        // what differs. A stretched picture is written as a centred one, unscaled. A null position
        // writes no position line, as for the two tiled styles.
        const char* repeat = "no-repeat";
        const char* attachment = "fixed";
        const char* position = nullptr;
        switch (Background->Style) {
        case bsStretched:
        case bsCentered:
            position = "center center";
            break;
        case bsTiled:
            repeat = "repeat";
            break;
        case bsTiledAndScrolled:
            repeat = "repeat";
            attachment = "scroll";
            break;
        case bsTopLeft:
            position = "top left";
            break;
        case bsTopRight:
            position = "top right";
            break;
        case bsBottomLeft:
            position = "bottom left";
            break;
        case bsBottomRight:
            position = "bottom right";
            break;
        default:
            break;
        }
        S.WriteLine("  background-image: url(\"" + HtmlStyleElementText(location) + "\");");
        S.WriteLine(AnsiString("  background-repeat: ") + repeat + ";");
        S.WriteLine(AnsiString("  background-attachment: ") + attachment + ";");
        if (position) S.WriteLine(AnsiString("  background-position: ") + position + ";");
    }
    S.WriteLine("}");
    // Inline mode puts the same declarations into style attributes, and an external sheet is
    // linked further down, so in both cases embedding the styles here would duplicate them.
    if (ExternalCSS.empty() && !Inline()) {
        TRVStyleSheetCssOptions flags = 0;
        // Has to agree with ParagraphAttributes and Style0IsDefault: under this option paragraphs
        // of style 0 carry the class rvps0 and text of style 0 gets its span, so both are reached
        // through classes.
        if (S.Options & rvhsStyle0Class) flags |= rvscoNoElementSelectors;
        if (S.UTF8()) flags |= rvscoUTF8;
        if (S.Options & rvhsOmitStyle0) flags |= rvscoSkipTextStyle0;
        // The sheet is collected in memory first because its text has to pass through
        // HtmlStyleElementText before it may stand inside the style element.
        TRVMemoryStream css;
        S.Style.WriteStyleSheetCss(css, flags);
        S.Write(HtmlStyleElementText(
            AnsiString(reinterpret_cast<const char*>(css.Memory()), std::size_t(css.Size()))));
    }
    // Placed after the document's own rules, so that of two rules with equal weight the caller's
    // extra one wins.
    if (!ExtraStyles.empty())
        S.WriteLine(HtmlStyleElementText(HtmlProgramText(ExtraStyles, S.Options, S.ProgramCodePage())));
    if (!xhtml) S.Write("-->");
    S.WriteLine("</style>");
    // The link follows the style element, so rules of the external sheet override the body rule
    // and the extra styles where their weight is equal.
    if (!ExternalCSS.empty() && !Inline())
        S.WriteLine("<link type=\"text/css\" href=\"" +
                    HtmlProgramText(HtmlAttributeText(ExternalCSS), S.Options, S.ProgramCodePage()) +
                    "\" rel=\"stylesheet\"" + HtmlTagCloser(S.Options) + ">");
    S.WriteExtra(rv_thms_Head, false);
    S.WriteLine("</head>");
    S.Write("<body");
    // Written between the tag's name and its closing bracket: this text becomes attributes of the
    // body element, while the rv_thms_Body text below becomes its first content.
    S.WriteExtra(rv_thms_BodyAttribute, true);
    S.WriteLine(">");
    S.WriteExtra(rv_thms_Body, false);
}

// Declarations written on one line, their leading blank dropped.
template <class TWrite> AnsiString InlineCss(TWrite WriteCss) {
    TRVMemoryStream stream;
    WriteCss(stream);
    AnsiString css(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    // One blank is removed, so the declarations can directly follow the opening quote of a style
    // attribute. The test for empty text guards the access to the first character.
    if (!css.empty() && css[0] == ' ') css.erase(0, 1);
    return css;
}

// Returns a whole attribute ready to be put into a span or a link tag: for style 3 the class
// rvts3, or in inline mode a style attribute with that style's declarations.
AnsiString TCssWriter::TextClass(int StyleNo) {
    if (!Inline()) return "class=" + HtmlQuoteAttribute("rvts" + IntToStr(StyleNo), S.Options);
    TFontInfo& style = *S.Style.TextStyles().GetItem(StyleNo);
    AnsiString css = InlineCss([&](TStream& Stream) { style.WriteCss(Stream, nullptr, S.UTF8(), false); });
    return "style=\"" + HtmlAttributeText(css) + "\"";
}

// Wrapped gives a complete style attribute; otherwise the bare declaration is returned, for
// joining with others in one attribute. Without a page break before the item both forms are empty.
AnsiString TCssWriter::PageBreakCss(int ItemNo, bool Wrapped) const {
    if (!S.Data.PageBreakBefore(ItemNo)) return AnsiString();
    AnsiString css = "page-break-before: always;";
    return Wrapped ? "style=\"" + css + "\"" : css;
}

// SkipLeftIndents is for markers written as text, where the list level's own indent takes the
// place of the paragraph's.
AnsiString TCssWriter::ParagraphCss(int ParaNo, bool SkipLeftIndents) {
    TParaInfo& para = *S.Style.ParaStyles().GetItem(ParaNo);
    return InlineCss([&](TStream& Stream) { para.WriteCss(Stream, nullptr, SkipLeftIndents, false, false); });
}

// Returns attributes without a leading blank, and possibly nothing, so callers add the blank
// themselves. Paragraph style 2 with a page break gives the class rvps2 and a style attribute with
// the break; style 0 without a break gives an empty string, unless rvhsStyle0Class is set.
AnsiString TCssWriter::ParagraphAttributes(int ItemNo) {
    int paraNo = S.Data.GetItemPara(ItemNo);
    if (Inline()) {
        AnsiString css = ParagraphCss(paraNo, false);
        // An element may have just one style attribute, so the page break joins the paragraph's
        // declarations here.
        AppendWithSpace(css, PageBreakCss(ItemNo, false));
        return "style=\"" + HtmlAttributeText(css) + "\"";
    }
    AnsiString pageBreak = PageBreakCss(ItemNo, true);
    if (paraNo > 0 || (S.Options & rvhsStyle0Class)) {
        AnsiString attributes = "class=" + HtmlQuoteAttribute("rvps" + IntToStr(paraNo), S.Options);
        if (!pageBreak.empty()) attributes += " " + pageBreak;
        return attributes;
    }
    return pageBreak;
}

// Tells whether text of style 0 may stand without a span. A hyperlink style or one with a
// background colour still needs it. The count is tested first because style 0 need not exist.
bool TCssWriter::Style0IsDefault() {
    if (S.Style.TextStyles().Count() == 0 || (S.Options & rvhsStyle0Class)) return false;
    TFontInfo& style0 = *S.Style.TextStyles().GetItem(0);
    return !style0.Jump && style0.BackColor == clNone;
}

// Closes the list item or the paragraph, whichever is open, and does nothing when neither is.
// OpenMarker is left set, because its lists are still open and the next paragraph decides whether
// they go on; OpenPara is reset by the caller.
void TCssWriter::CloseParagraph(int ItemNo, int& OpenPara, bool& DivOpen, AnsiString& AlignDiv,
                                TRVMarkerItemInfo*& OpenMarker) {
    if (OpenMarker) {
        S.WriteLine("</li>");
        S.WriteParagraphCode(ItemNo, false);
    } else if (OpenPara != -1) {
        if (DivOpen) {
            // An aligned block has two nested div elements, so the inner one is closed first;
            // AlignDiv being filled is the record that it was opened.
            if (!AlignDiv.empty()) S.Write("</div>");
            S.WriteLine("</div>");
            AlignDiv.clear();
        } else {
            S.WriteLine(AnsiString("</") + ParaTag() + ">");
        }
        DivOpen = false;
        S.WriteParagraphCode(ItemNo, false);
    }
}

// Walks the items once, remembering what is open. Inside a list item openMarker is set and
// openPara is -1; in other paragraphs openPara holds the style number and openMarker is null.
// Closing code relies on this to choose between the li end tag and the paragraph's.
void TCssWriter::WriteBody() {
    int openPara = -1, openSpan = -1;
    bool divOpen = false;
    AnsiString alignDiv;
    TRVMarkerItemInfo* openMarker = nullptr;
    bool style0IsDefault = Style0IsDefault();
    int count = S.Data.ItemCount();
    auto closeLists = [&] {
        if (openMarker) CloseMarkerLists(S.Stream, *openMarker, S.Style);
        openMarker = nullptr;
    };
    for (int i = 0; i < count; ++i) {
        TCustomRVItemInfo& item = S.Data.LiveItem(i);
        bool paraStart = i == 0 || item.StartsParagraph();
        if (paraStart || item.GetLineBreakBefore()) {
            bool open = openPara != -1 || openMarker;
            // Closing a paragraph already ends the output line. A new line is therefore started
            // here just for a line break within a paragraph, or when nothing is open, as at the
            // start or after a break item.
            if (!open || !paraStart) S.WriteLine("");
            if (!paraStart) {
                S.Write("<br" + HtmlTagCloser(S.Options) + ">");
            } else {
                CloseParagraph(i, openPara, divOpen, alignDiv, openMarker);
                openPara = -1;
                TParaInfo& para = *S.Style.ParaStyles().GetItem(item.ParaNo);
                // The colour passed on to the writers of pictures and other non-text items: the
                // paragraph's own background if it has one, otherwise the page's.
                CurrentFileColor = para.Background().Color != clNone ? para.Background().Color : S.Color;
                auto* marker =
                    item.StyleNo == rvsListMarker ? static_cast<TRVMarkerItemInfo*>(&item) : nullptr;
                TRVListLevel* level = marker ? marker->GetLevelInfo(&S.Style) : nullptr;
                if (marker && level && (S.Options & rvhsMarkersAsText)) {
                    // A marker written as text starts an ordinary paragraph. Earlier lists must
                    // end before it, and openMarker stays null so that the paragraph is closed
                    // with its own tag.
                    closeLists();
                    S.WriteParagraphCode(i, true);
                    AnsiString indent = level->GetIndentCSS();
                    if ((item.ParaNo == 0 && !(S.Options & rvhsStyle0Class)) || Inline())
                        S.Write(AnsiString("<") + ParaTag() + " style=\"" +
                                HtmlAttributeText(ParagraphCss(item.ParaNo, true)) + " " + indent + "\">");
                    else
                        S.Write(AnsiString("<") + ParaTag() + " " + ParagraphAttributes(i) + " style=\"" +
                                indent + "\">");
                    openPara = item.ParaNo;
                } else if (marker && level) {
                    // Needs the previous marker to work out which lists to close, continue or
                    // open, so openMarker may be replaced only afterwards.
                    WriteMarkerListTagsFrom(S.Stream, *marker, openMarker, S.Style, true);
                    S.WriteParagraphCode(i, true);
                    openMarker = marker;
                    // The number is written explicitly, so a list interrupted by other paragraphs
                    // goes on correctly: a marker with Counter 4 shows 4 even as the first item of
                    // a newly opened list.
                    S.Write(level->HasNumbering()
                                ? "<li value=" + HtmlIntAttribute(marker->Counter, S.Options)
                                : AnsiString("<li"));
                    AnsiString attributes = ParagraphAttributes(i);
                    if (!attributes.empty()) S.Write(" " + attributes);
                    S.Write(MarkerListItemCss(*marker, S.Data, i, S.Bullets, S.Options, CurrentFileColor,
                                              S.Path, S.ImagesPrefix, S.ImageSaveNo));
                    S.Write(">");
                } else if (marker) {
                    // The marker has no list level, so the paragraph is written as a plain one
                    // outside any list.
                    closeLists();
                    S.WriteParagraphCode(i, true);
                    AnsiString attributes = ParagraphAttributes(i);
                    S.Write(AnsiString("<") + ParaTag() + (attributes.empty() ? "" : " ") + attributes + ">");
                    openPara = item.ParaNo;
                } else if (item.StyleNo == rvsBreak) {
                    // A break ends the lists too: left open, their item
                    // would be closed twice.
                    closeLists();
                } else {
                    closeLists();
                    S.WriteParagraphCode(i, true);
                    AnsiString attributes = ParagraphAttributes(i);
                    if (!attributes.empty()) attributes = " " + attributes;
                    // Block content such as a table may not stand inside a p element, so a div
                    // carries the paragraph's attributes. divOpen makes the closing code match it.
                    if (item.GetBoolValue(iqHtmlBlock)) {
                        S.Write("<div" + attributes + ">");
                        alignDiv.clear();
                        // XHTML 1.1 has no align attribute, so the inner aligning div is left to
                        // HTML.
                        if (!(S.Options & rvhsXHTML)) {
                            if (para.Alignment == rvaRight)
                                alignDiv = "<div align=right>";
                            else if (para.Alignment == rvaCenter)
                                alignDiv = "<div align=center>";
                        }
                        S.Write(alignDiv);
                        divOpen = true;
                    } else {
                        S.Write(AnsiString("<") + ParaTag() + attributes + ">");
                    }
                    openPara = item.ParaNo;
                }
            }
        }
        // Comes after the paragraph's opening tag and before the item, so the anchor lies inside
        // the paragraph and a jump lands in front of the item.
        WriteCheckpoint(S, S.Data.GetItemCheckpoint(i), false, CPPrefix);
        int styleNo = ItemTextStyle(S, item);
        // Items without a text style take no part in spans. None is open here, since the
        // look-ahead at the end of the loop closes a span before an item of another style.
        if (styleNo < 0) {
            AnsiString link = IsHyperlink(S, item) ? HyperlinkTag(S, i, AnsiString()) : AnsiString();
            S.Write(link);
            WriteNonTextItem(S, i, CurrentFileColor);
            if (!link.empty()) S.Write("</a>");
            continue;
        }
        TFontInfo& style = *S.Style.TextStyles().GetItem(styleNo);
        if (!IsTextStyleSavedToHtml(style)) continue;
        // The link tag carries the style's class or CSS itself, so linked text needs no span of
        // its own.
        AnsiString link = IsHyperlink(S, item) ? HyperlinkTag(S, i, TextClass(styleNo)) : AnsiString();
        AnsiString hint;
        if (!link.empty()) {
            // A link cannot sit inside a span of another style.
            if (openSpan != -1) S.Write("</span>");
            openSpan = -1;
            S.Write(link);
        } else {
            if (styleNo != openSpan) {
                if (openSpan != -1) S.Write("</span>");
                if (styleNo == 0 && style0IsDefault && !Inline()) {
                    openSpan = -1;
                } else {
                    S.Write("<span " + TextClass(styleNo) + ">");
                    openSpan = styleNo;
                }
            }
            // The hint belongs to this item alone while the style span may be shared with the next
            // ones, so it gets an inner span that is closed right after the item.
            hint = ItemHint(S, i);
            if (!hint.empty()) S.Write("<span " + hint + ">");
        }
        // An item can have a text style without being text: its own StyleNo is negative, yet
        // ItemTextStyle gave a style. It is written by the non-text writer within the same span.
        if (item.StyleNo >= 0)
            S.Write(ItemTextHtml(S, i));
        else
            WriteNonTextItem(S, i, CurrentFileColor);
        if (!hint.empty()) S.Write("</span>");
        if (!link.empty()) {
            S.Write("</a>");
        } else if (openSpan != -1) {
            // Keeps the span for a following item of the same style on the same line. With styles
            // 2, 2, 5 the first item opens a span, the second shares it and closes it, and the
            // third opens its own. A new line or a link ends it, so tags stay properly nested.
            bool keep = i + 1 < count && !S.Data.IsFromNewLine(i + 1) &&
                        ItemTextStyle(S, S.Data.LiveItem(i + 1)) == styleNo && !style.Jump &&
                        !IsHyperlink(S, S.Data.LiveItem(i + 1));
            if (!keep) {
                S.Write("</span>");
                openSpan = -1;
            }
        }
    }
    // Ends the last paragraph as CloseParagraph would, with the item count as the item number, and
    // also closes the lists, which no later paragraph will do.
    if (openMarker) {
        S.WriteLine("</li>");
        S.WriteParagraphCode(count, false);
        CloseMarkerLists(S.Stream, *openMarker, S.Style);
    } else if (openPara != -1) {
        if (divOpen) {
            if (!alignDiv.empty()) S.Write("</div>");
            S.WriteLine("</div>");
        } else {
            S.WriteLine(AnsiString("</") + ParaTag() + ">");
        }
        S.WriteParagraphCode(count, false);
    }
    WriteCheckpoint(S, EndCheckpoint(S.Data), false, CPPrefix);
}

} // namespace RVHtml
