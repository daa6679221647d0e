// The HTML writer with font tags: paragraphs as div elements with align
// and dir attributes, text formatting as font, b, i, u, s, sub and sup
// tags relative to text style 0, list elements, no style sheet.
#include "richtext/engine/formats/html/RVHtmlWriter.h"

#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/formats/html/RVHtmlSave_p.h"

namespace RVHtml {

void TPlainWriter::WriteHead(const AnsiString& Title, int LeftMargin, int TopMargin, int RightMargin,
                             int BottomMargin, const TRVBackground* Background) {
    AnsiString charset = CharsetName(S);
    // An XML declaration has to come before everything else in the document, so it is written
    // ahead of the html tag.
    if (S.Options & rvhsXHTML) WriteXmlDeclaration(S, charset);
    S.WriteLine("<html><head>" + TitleLine(S, Title));
    WriteCharsetMeta(S, charset);
    S.WriteExtra(rv_thms_Head, false);
    S.WriteLine("</head>");
    // The body tag stays open from here to the margins, so the extra attribute text lands inside
    // it. The extra body text follows after the tag is closed.
    S.Write("<body");
    if (S.Color != clNone) S.Write(" bgcolor=" + ColorToHtml(S.Color, true));
    AnsiString location = BackgroundLocation(S, Background);
    if (!location.empty()) {
        S.Write(" background=\"" + location + "\"");
        // Background is read here without a null check, so BackgroundLocation must return an empty
        // text when there is none. Styles other than bsTiledAndScrolled are written as a fixed
        // background.
        if (Background->Style != bsTiledAndScrolled)
            S.Write(" bgproperties=" + HtmlQuoteAttribute("fixed", S.Options));
    }
    S.WriteExtra(rv_thms_BodyAttribute, true);
    S.WriteLine(" leftmargin=" + HtmlIntAttribute(LeftMargin, S.Options) +
                " topmargin=" + HtmlIntAttribute(TopMargin, S.Options) +
                " rightmargin=" + HtmlIntAttribute(RightMargin, S.Options) +
                " bottommargin=" + HtmlIntAttribute(BottomMargin, S.Options) + ">");
    S.WriteExtra(rv_thms_Body, false);
}

AnsiString TPlainWriter::ParagraphOpenTag(int ItemNo) {
    TParaInfo& para = *S.Style.ParaStyles().GetItem(S.Data.GetItemPara(ItemNo));
    AnsiString tag = AnsiString("<") + ParaTag();
    // Left alignment and other values add no attribute and leave the choice to the reader's
    // default. The same holds for a direction that is not set.
    switch (para.Alignment) {
    case rvaRight:
        tag += " align=" + HtmlQuoteAttribute("right", S.Options);
        break;
    case rvaCenter:
        tag += " align=" + HtmlQuoteAttribute("center", S.Options);
        break;
    case rvaJustify:
        tag += " align=" + HtmlQuoteAttribute("justify", S.Options);
        break;
    default:
        break;
    }
    if (para.BiDiMode == rvbdLeftToRight)
        tag += " dir=" + HtmlQuoteAttribute("LTR", S.Options);
    else if (para.BiDiMode == rvbdRightToLeft)
        tag += " dir=" + HtmlQuoteAttribute("RTL", S.Options);
    return tag + PageBreakStyle(ItemNo) + ">";
}

// Ends the list item or the paragraph, whichever is open; WriteBody does not have both open at
// once. OpenMarker is left set on purpose of the caller, which still needs it to close or continue
// the list elements around the item. ItemNo is the item that comes after the closed paragraph.
void TPlainWriter::CloseParagraph(int ItemNo, TRVMarkerItemInfo*& OpenMarker, bool& ParaOpen) {
    if (OpenMarker) {
        S.WriteLine("</li>");
        S.WriteParagraphCode(ItemNo, false);
    }
    if (ParaOpen) {
        S.WriteLine(AnsiString("</") + ParaTag() + ">");
        S.WriteParagraphCode(ItemNo, false);
        ParaOpen = false;
    }
}

void TPlainWriter::WriteBody() {
    TFontInfo& style0 = *S.Style.TextStyles().GetItem(0);
    // These tags stay open around the whole body, which is why text in style 0 gets no tags of its
    // own further down.
    if (!(S.Options & rvhsOmitStyle0)) S.WriteLine(FontOpenTags(S, style0, style0, false));
    TRVMarkerItemInfo* openMarker = nullptr;
    bool paraOpen = false;
    int count = S.Data.ItemCount();
    for (int i = 0; i < count; ++i) {
        TCustomRVItemInfo& item = S.Data.LiveItem(i);
        // The first item opens a paragraph whatever its own flag says, so the text has an element
        // around it from the start.
        bool paraStart = i == 0 || item.StartsParagraph();
        if (!paraStart && item.GetLineBreakBefore()) {
            S.WriteLine("<br" + HtmlTagCloser(S.Options) + ">");
        } else if (paraStart) {
            CloseParagraph(i, openMarker, paraOpen);
            if (item.StyleNo == rvsListMarker) {
                auto& marker = static_cast<TRVMarkerItemInfo&>(item);
                TRVListLevel* level = marker.GetLevelInfo(&S.Style);
                // A marker written as text, or one whose level the style does not define, begins
                // an ordinary paragraph. Lists still open are closed first so that the paragraph
                // does not fall inside them.
                if ((S.Options & rvhsMarkersAsText) || !level) {
                    if (openMarker) CloseMarkerLists(S.Stream, *openMarker, S.Style);
                    openMarker = nullptr;
                    S.WriteParagraphCode(i, true);
                    S.Write(ParagraphOpenTag(i));
                    paraOpen = true;
                } else {
                    // The previous marker decides which list elements are closed or opened, so
                    // openMarker may be replaced only after this call.
                    WriteMarkerListTagsFrom(S.Stream, marker, openMarker, S.Style, false);
                    S.WriteParagraphCode(i, true);
                    openMarker = &marker;
                    // The number is written out, so that a list interrupted by other paragraphs
                    // carries on with the right value.
                    if (level->HasNumbering())
                        S.Write("<li value=" + HtmlIntAttribute(marker.Counter, S.Options) +
                                PageBreakStyle(i) + ">");
                    else
                        S.Write("<li" + PageBreakStyle(i) + ">");
                }
            } else {
                // A break ends the lists too: left open, their item would
                // be closed twice.
                if (openMarker) CloseMarkerLists(S.Stream, *openMarker, S.Style);
                openMarker = nullptr;
                // A break stands between paragraphs without an element of its own, so paraOpen
                // stays false.
                if (item.StyleNo != rvsBreak) {
                    S.WriteParagraphCode(i, true);
                    S.Write(ParagraphOpenTag(i));
                    paraOpen = true;
                }
            }
        }
        WriteCheckpoint(S, S.Data.GetItemCheckpoint(i), true, CheckpointPrefix);
        AnsiString link = IsHyperlink(S, item) ? HyperlinkTag(S, i, AnsiString()) : AnsiString();
        if (!link.empty()) S.Write(link);
        // A hyperlink gets no separate hint, and so no span inside its link.
        AnsiString hint = IsHyperlink(S, item) ? AnsiString() : ItemHint(S, i);
        int styleNo = ItemTextStyle(S, item);
        // A negative number means the item has no text style to apply, so it is written without
        // font tags.
        if (styleNo < 0) {
            WriteNonTextItem(S, i, S.Color);
            if (item.StyleNo == rvsBreak) S.WriteLine("");
        } else {
            TFontInfo& style = *S.Style.TextStyles().GetItem(styleNo);
            // Items in a style that is not saved are left out together with their hint and font
            // tags. Items that carry a text style without being plain text, tested by StyleNo
            // below, get the same font tags as text.
            if (IsTextStyleSavedToHtml(style)) {
                if (!hint.empty()) S.Write("<span " + hint + ">");
                if (styleNo != 0) S.Write(FontOpenTags(S, style, style0, true));
                if (item.StyleNo >= 0)
                    S.Write(ItemTextHtml(S, i));
                else
                    WriteNonTextItem(S, i, S.Color);
                // Tags are closed in the reverse order of opening: font tags, then the hint's
                // span, then the link.
                if (styleNo != 0) S.Write(FontCloseTags(style, style0, true));
                if (!hint.empty()) S.Write("</span>");
            }
        }
        if (!link.empty()) S.Write("</a>");
    }
    // No following item is left to trigger the closing, so it happens here, the list item before
    // the lists around it. The item count serves as the number of the item after the last.
    if (openMarker) {
        S.WriteLine("</li>");
        S.WriteParagraphCode(count, false);
        CloseMarkerLists(S.Stream, *openMarker, S.Style);
    }
    if (paraOpen) {
        S.WriteLine(AnsiString("</") + ParaTag() + ">");
        S.WriteParagraphCode(count, false);
    }
    // Needs the same condition as the opening at the top, and comes after the last paragraph so
    // that the elements nest.
    if (!(S.Options & rvhsOmitStyle0)) S.WriteLine(FontCloseTags(style0, style0, false));
    WriteCheckpoint(S, EndCheckpoint(S.Data), false, CheckpointPrefix);
}

} // namespace RVHtml
