// The two HTML writers of a document: with font tags and with CSS, each in
// three parts (head, body, end) that may be written apart; paragraphs,
// lists, text runs and hyperlinks here, other items write themselves, and
// the notes follow the body.
#include "richtext/engine/formats/html/RVHtmlWriter.h"

#include <memory>

#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/formats/RVSaveFile.h"
#include "richtext/engine/formats/html/RVHtmlWriter_p.h"
#include "richtext/engine/style/RVStyle.h"

bool RVHtmlPlainParagraphsAsP = false;
bool RVHtmlCssParagraphsAsDiv = false;

namespace {

constexpr const char* CheckpointPrefix = "ZoroZudoCheckpoint";
constexpr TColor NoteSeparatorColor = 0xC0C0C0;

// What both writers keep through one call.
struct THtmlSave {
    TCustomRVData& Data;
    TRVStyle& Style;
    TStream& Stream;
    AnsiString Path;
    AnsiString ImagesPrefix;
    TRVHtmlSaveOptions Options;
    TColor Color;
    int& ImageSaveNo;
    TRVList& Bullets;
    bool CSS;
    int CheckpointNo = 0;

    void Write(std::string_view S) { WriteText(Stream, S); }
    void WriteLine(std::string_view S) { WriteTextLine(Stream, S); }
    bool UTF8() const { return Options & rvhsUTF8; }
    unsigned ProgramCodePage() const { return unsigned(Data.GetDefCodePage()); }

    void WriteExtra(TRVHTMLSaveArea Area, bool LeadingSpace) {
        AnsiString code;
        Data.DoSaveHTMLExtra(Area, CSS, code);
        if (code.empty()) return;
        if (LeadingSpace) Write(" ");
        Write(code);
    }
    void WriteParagraphCode(int ItemNo, bool Opening) {
        AnsiString code;
        Data.DoParagraphHtmlCode(&Data, ItemNo, CSS, Opening, code);
        Write(code);
    }
};

// The default charset stands for the document's code page (the program's
// when it has none): without a name readers would guess another one.
AnsiString CharsetName(THtmlSave& S) {
    if (S.UTF8()) return "UTF-8";
    if (S.Style.TextStyles().Count() == 0) return AnsiString();
    constexpr int DefaultCharset = 1;
    int charset = S.Style.TextStyles().GetItem(0)->Charset;
    if (charset != DefaultCharset) return CharsetToHtmlName(charset);
    unsigned codePage = S.ProgramCodePage() == 0 ? 1251u : S.ProgramCodePage();
    return codePage >= 1250 && codePage <= 1258 ? "Windows-" + IntToStr(int(codePage)) : AnsiString();
}

void WriteXmlDeclaration(THtmlSave& S, const AnsiString& Charset) {
    S.Write("<?xml version=\"1.0\"");
    if (!Charset.empty()) S.Write(" encoding=\"" + Charset + "\"");
    S.WriteLine("?>");
}

void WriteCharsetMeta(THtmlSave& S, const AnsiString& Charset) {
    if (Charset.empty()) return;
    S.WriteLine("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + Charset + "\"" +
                HtmlTagCloser(S.Options) + ">");
}

AnsiString TitleLine(THtmlSave& S, const AnsiString& Title) {
    return "<title>" + HtmlProgramText(HtmlElementText(Title), S.Options, S.ProgramCodePage()) + "</title>";
}

// Where the background picture went; empty without one.
AnsiString BackgroundLocation(THtmlSave& S, const TRVBackground* Background) {
    if (!Background || Background->Style == bsNoBitmap || !Background->Image || Background->Image->Empty())
        return AnsiString();
    AnsiString location;
    bool doDefault = true;
    S.Data.DoHTMLSaveImage(&S.Data, -1, S.Path, S.Color, location, doDefault);
    if (doDefault) {
        location = S.Data.SaveImage(rvsfHTML, S.Path, S.ImagesPrefix, S.ImageSaveNo,
                                    S.Options & rvhsOverwriteImages, S.Color, *Background->Image);
        location = FileNameToHtmlPath(location, S.Options, S.ProgramCodePage());
    }
    return HtmlAttributeText(location);
}

void WriteCheckpoint(THtmlSave& S, TRVCPInfo* Checkpoint, bool BlankLineFirst, const AnsiString& Prefix) {
    if (!Checkpoint) return;
    if (BlankLineFirst) S.WriteLine("");
    if ((S.Options & rvhsCheckpointNames) && !Checkpoint->Name.empty()) {
        S.WriteLine("<a name=\"" +
                    HtmlProgramText(HtmlAttributeText(Checkpoint->Name), S.Options, S.ProgramCodePage()) +
                    "\"></a>");
    } else {
        // XHTML readers refuse a bare value, so XHTML quotes it.
        S.WriteLine(
            "<a name=" + HtmlQuoteAttribute(HtmlAttributeText(Prefix) + IntToStr(S.CheckpointNo), S.Options) +
            "></a>");
    }
    ++S.CheckpointNo;
}

// The anchor after the last item.
TRVCPInfo* EndCheckpoint(TCustomRVData& Data) {
    return Data.PendingCheckpoint.get();
}

// "<a ...>" of a hyperlink item, or empty when the application gave it no
// target and no extras (then no "</a>" either).
AnsiString HyperlinkTag(THtmlSave& S, int ItemNo, const AnsiString& ClassAttribute) {
    TCustomRVItemInfo& item = S.Data.LiveItem(ItemNo);
    AnsiString target, extras;
    S.Data.DoWriteHyperlink(item.JumpID + S.Data.FirstJumpNo, &S.Data, ItemNo, rvsfHTML, target, extras);
    if (target.empty() && extras.empty()) return AnsiString();
    unsigned codePage = S.ProgramCodePage();
    if (!extras.empty()) extras = " " + HtmlProgramText(extras, S.Options, codePage);
    AnsiString cls = ClassAttribute.empty() ? AnsiString() : " " + ClassAttribute;
    if (target.empty()) return "<a" + cls + extras + ">";
    return "<a" + cls + " href=\"" + HtmlProgramText(HtmlAttributeText(target), S.Options, codePage) + "\"" +
           extras + ">";
}

bool IsHyperlink(THtmlSave& S, const TCustomRVItemInfo& Item) {
    return Item.GetBoolValueEx(iqxHyperlink, &S.Style);
}

// The title attribute of an item's hint; empty without one.
AnsiString ItemHint(THtmlSave& S, int ItemNo) {
    AnsiString hint;
    if (!S.Data.GetItemExtraStrProperty(ItemNo, rvespHint, hint) || hint.empty()) return AnsiString();
    return HtmlProgramText(HintAttribute(1, hint), S.Options, S.ProgramCodePage());
}

bool IsTextStyleSavedToHtml(const TFontInfo& Style) {
    return !(Style.Options & rvteoRTFCode) || (Style.Options & rvteoHTMLCode);
}

// The text style an item is written in: a text item's own, another item's
// associated one, -1 for none.
int ItemTextStyle(THtmlSave& S, const TCustomRVItemInfo& Item) {
    if (Item.StyleNo >= 0) return S.Data.GetActualStyle(Item);
    int associated = Item.GetAssociatedTextStyleNo();
    return associated < 0 ? -1 : S.Data.ResolveStyleNo(associated, Item.ParaNo);
}

// The HTML of a text item's characters.
AnsiString ItemTextHtml(THtmlSave& S, int ItemNo) {
    TCustomRVItemInfo& item = S.Data.LiveItem(ItemNo);
    AnsiString text = S.Data.GetItemText(ItemNo);
    AnsiString replaced;
    if (S.Data.DoSaveItemToFile(S.Path, &S.Data, ItemNo, rvsfHTML, S.UTF8(), replaced)) {
        if (S.UTF8()) return AnsiString(WideToUtf8(RawUnicodeToWide(replaced)));
        return replaced;
    }
    if (text.empty() && !item.GetContinuesParagraph() &&
        (ItemNo + 1 == S.Data.ItemCount() || S.Data.IsParaStart(ItemNo + 1)))
        return "<br" + HtmlTagCloser(S.Options) + ">";
    int styleNo = S.Data.GetActualStyle(item);
    TFontInfo& style = *S.Style.TextStyles().GetItem(styleNo);
    bool htmlCode = style.Options & rvteoHTMLCode;
    if (S.CSS && !htmlCode && SameText(style.FontName, "Symbol"))
        return item.IsUnicode() ? SymbolTextToHtmlW(text) : SymbolTextToHtml(text);
    if (item.IsUnicode())
        return S.UTF8() ? AnsiString(HtmlEscapeUnicodeUtf8(text, htmlCode))
                        : HtmlEscapeUnicode(text, htmlCode);
    AnsiString html = HtmlEscapeAnsi(text, htmlCode);
    if (S.UTF8()) html = AnsiToUtf8(unsigned(S.Data.GetStyleCodePage(styleNo)), html);
    return html;
}

// A non-text item: the application's replacement or the item's own HTML.
void WriteNonTextItem(THtmlSave& S, int ItemNo, TColor BackColor) {
    AnsiString replaced;
    if (S.Data.DoSaveItemToFile(S.Path, &S.Data, ItemNo, rvsfHTML, S.UTF8(), replaced)) {
        S.Write(S.UTF8() ? AnsiString(WideToUtf8(RawUnicodeToWide(replaced))) : replaced);
        return;
    }
    S.Data.LiveItem(ItemNo).SaveToHTML(S.Stream, &S.Data, ItemNo, S.Data.GetItemText(ItemNo), S.Path,
                                       S.ImagesPrefix, S.ImageSaveNo, BackColor, S.Options, S.CSS, S.Bullets);
}

// Font tags whose face comes from the document: the names are escaped
// first, in copies, so a name cannot end the attribute.
AnsiString FontOpenTags(THtmlSave& S, const TFontInfo& T, const TFontInfo& B, bool Relative) {
    TFontInfo t(nullptr), b(nullptr);
    t.Assign(const_cast<TFontInfo*>(&T));
    b.Assign(const_cast<TFontInfo*>(&B));
    t.FontName = HtmlAttributeText(T.FontName);
    b.FontName = HtmlAttributeText(B.FontName);
    AnsiString tags = HtmlFontOpenTags(t, b, Relative, S.Options);
    return S.UTF8() ? AnsiString(AnsiToUtf8(0, tags)) : tags;
}

AnsiString FontCloseTags(const TFontInfo& T, const TFontInfo& B, bool Relative) {
    return HtmlFontCloseTags(T, B, Relative);
}

// Footnotes, then endnotes, each kind after a separator line; a note's
// body is written by the same writer.
template <class TWriteBody> void WriteNotes(THtmlSave& S, TWriteBody WriteBody) {
    auto writeKind = [&](TCustomRVNoteItemInfo* First, auto Next) {
        if (!First) return;
        AnsiString color = (S.CSS || (S.Options & rvhsNonTextCSS))
                               ? "style= \"color : " + ColorToHtml(NoteSeparatorColor) + "\""
                               : "color=" + ColorToHtml(NoteSeparatorColor, true);
        S.WriteLine("<hr " + HtmlBoolAttribute("noshade", S.Options) + " " + color +
                    " width=\"30%\" align=\"left\" size=\"2\" " + HtmlTagCloser(S.Options) + ">");
        for (TCustomRVNoteItemInfo* note = First; note; note = Next(note)) {
            S.Write("<a name=\"" + HtmlAttributeText(note->GetHtmlAnchorName()) + "\"></a>");
            if (note->Document) WriteBody(*note->Document);
        }
    };
    writeKind(FindFirstFootnoteInData(&S.Data), [&](TCustomRVNoteItemInfo* Note) -> TCustomRVNoteItemInfo* {
        return FindNextFootnote(&S.Data, static_cast<TRVFootnoteItemInfo*>(Note));
    });
    writeKind(FindFirstEndnoteInData(&S.Data), [&](TCustomRVNoteItemInfo* Note) -> TCustomRVNoteItemInfo* {
        return FindNextEndnote(&S.Data, static_cast<TRVEndnoteItemInfo*>(Note));
    });
}

// Notes are written after the body of the document that numbers them,
// never inside a note's own body.
bool WritesNotes(TCustomRVData& Data) {
    return !dynamic_cast<TRVNoteData*>(&Data) && Data.GetOuterRootData() == &Data;
}

TRVHtmlSaveOptions NoteBodyOptions(TRVHtmlSaveOptions Options) {
    return TRVHtmlSaveOptions((Options | rvhsBodyOnly) & ~(rvhsHeadOnly | rvhsEndOnly));
}

// ================================================================ font tags

class TPlainWriter {
public:
    explicit TPlainWriter(THtmlSave& AS) : S(AS) {}

    void WriteHead(const AnsiString& Title, int LeftMargin, int TopMargin, int RightMargin, int BottomMargin,
                   const TRVBackground* Background);
    void WriteBody();
    void WriteEnd() {
        S.WriteExtra(rv_thms_End, false);
        S.WriteLine("</body></html>");
    }

private:
    THtmlSave& S;
    const char* ParaTag() const { return RVHtmlPlainParagraphsAsP ? "p" : "div"; }
    AnsiString PageBreakStyle(int ItemNo) const {
        return (S.Options & rvhsNonTextCSS) && S.Data.PageBreakBefore(ItemNo)
                   ? AnsiString(" style=\"page-break-before: always;\"")
                   : AnsiString();
    }
    AnsiString ParagraphOpenTag(int ItemNo);
    void CloseParagraph(int ItemNo, TRVMarkerItemInfo*& OpenMarker, bool& ParaOpen);
};

void TPlainWriter::WriteHead(const AnsiString& Title, int LeftMargin, int TopMargin, int RightMargin,
                             int BottomMargin, const TRVBackground* Background) {
    AnsiString charset = CharsetName(S);
    if (S.Options & rvhsXHTML) WriteXmlDeclaration(S, charset);
    S.WriteLine("<html><head>" + TitleLine(S, Title));
    WriteCharsetMeta(S, charset);
    S.WriteExtra(rv_thms_Head, false);
    S.WriteLine("</head>");
    S.Write("<body");
    if (S.Color != clNone) S.Write(" bgcolor=" + ColorToHtml(S.Color, true));
    AnsiString location = BackgroundLocation(S, Background);
    if (!location.empty()) {
        S.Write(" background=\"" + location + "\"");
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
    if (!(S.Options & rvhsOmitStyle0)) S.WriteLine(FontOpenTags(S, style0, style0, false));
    TRVMarkerItemInfo* openMarker = nullptr;
    bool paraOpen = false;
    int count = S.Data.ItemCount();
    for (int i = 0; i < count; ++i) {
        TCustomRVItemInfo& item = S.Data.LiveItem(i);
        bool paraStart = i == 0 || item.StartsParagraph();
        if (!paraStart && item.GetLineBreakBefore()) {
            S.WriteLine("<br" + HtmlTagCloser(S.Options) + ">");
        } else if (paraStart) {
            CloseParagraph(i, openMarker, paraOpen);
            if (item.StyleNo == rvsListMarker) {
                auto& marker = static_cast<TRVMarkerItemInfo&>(item);
                TRVListLevel* level = marker.GetLevelInfo(&S.Style);
                if ((S.Options & rvhsMarkersAsText) || !level) {
                    if (openMarker) CloseMarkerLists(S.Stream, *openMarker, S.Style);
                    openMarker = nullptr;
                    S.WriteParagraphCode(i, true);
                    S.Write(ParagraphOpenTag(i));
                    paraOpen = true;
                } else {
                    WriteMarkerListTagsFrom(S.Stream, marker, openMarker, S.Style, false);
                    S.WriteParagraphCode(i, true);
                    openMarker = &marker;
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
        AnsiString hint = IsHyperlink(S, item) ? AnsiString() : ItemHint(S, i);
        int styleNo = ItemTextStyle(S, item);
        if (styleNo < 0) {
            WriteNonTextItem(S, i, S.Color);
            if (item.StyleNo == rvsBreak) S.WriteLine("");
        } else {
            TFontInfo& style = *S.Style.TextStyles().GetItem(styleNo);
            if (IsTextStyleSavedToHtml(style)) {
                if (!hint.empty()) S.Write("<span " + hint + ">");
                if (styleNo != 0) S.Write(FontOpenTags(S, style, style0, true));
                if (item.StyleNo >= 0)
                    S.Write(ItemTextHtml(S, i));
                else
                    WriteNonTextItem(S, i, S.Color);
                if (styleNo != 0) S.Write(FontCloseTags(style, style0, true));
                if (!hint.empty()) S.Write("</span>");
            }
        }
        if (!link.empty()) S.Write("</a>");
    }
    if (openMarker) {
        S.WriteLine("</li>");
        S.WriteParagraphCode(count, false);
        CloseMarkerLists(S.Stream, *openMarker, S.Style);
    }
    if (paraOpen) {
        S.WriteLine(AnsiString("</") + ParaTag() + ">");
        S.WriteParagraphCode(count, false);
    }
    if (!(S.Options & rvhsOmitStyle0)) S.WriteLine(FontCloseTags(style0, style0, false));
    WriteCheckpoint(S, EndCheckpoint(S.Data), false, CheckpointPrefix);
}

// ================================================================ CSS

class TCssWriter {
public:
    TCssWriter(THtmlSave& AS, const AnsiString& ACPPrefix, TColor& ACurrentFileColor)
        : S(AS), CPPrefix(ACPPrefix.empty() ? AnsiString(CheckpointPrefix) : ACPPrefix),
          CurrentFileColor(ACurrentFileColor) {}

    void WriteHead(const AnsiString& Title, const AnsiString& ExtraStyles, const AnsiString& ExternalCSS,
                   int LeftMargin, int TopMargin, int RightMargin, int BottomMargin,
                   const TRVBackground* Background);
    void WriteBody();
    void WriteEnd() {
        S.WriteLine("");
        S.WriteExtra(rv_thms_End, false);
        S.WriteLine("</body></html>");
    }

private:
    THtmlSave& S;
    AnsiString CPPrefix;
    TColor& CurrentFileColor;

    bool Inline() const { return S.Options & rvhsInlineCSS; }
    const char* ParaTag() const { return RVHtmlCssParagraphsAsDiv ? "div" : "p"; }
    AnsiString TextClass(int StyleNo);
    AnsiString PageBreakCss(int ItemNo, bool Wrapped) const;
    AnsiString ParagraphCss(int ParaNo, bool SkipLeftIndents);
    AnsiString ParagraphAttributes(int ItemNo);
    bool Style0IsDefault();
    void CloseParagraph(int ItemNo, int& OpenPara, bool& DivOpen, AnsiString& AlignDiv,
                        TRVMarkerItemInfo*& OpenMarker);
};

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
    S.WriteLine(xhtml ? "" : "<!--");
    S.WriteLine("body {");
    S.WriteLine("  margin: " + IntToStr(TopMargin) + "px " + IntToStr(RightMargin) + "px " +
                IntToStr(BottomMargin) + "px " + IntToStr(LeftMargin) + "px;");
    if (S.Color != clNone) S.WriteLine("  background-color: " + ColorToHtml(S.Color) + ";");
    AnsiString location = BackgroundLocation(S, Background);
    if (!location.empty()) {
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
    if (ExternalCSS.empty() && !Inline()) {
        TRVStyleSheetCssOptions flags = 0;
        if (S.Options & rvhsStyle0Class) flags |= rvscoNoElementSelectors;
        if (S.UTF8()) flags |= rvscoUTF8;
        if (S.Options & rvhsOmitStyle0) flags |= rvscoSkipTextStyle0;
        TRVMemoryStream css;
        S.Style.WriteStyleSheetCss(css, flags);
        S.Write(HtmlStyleElementText(
            AnsiString(reinterpret_cast<const char*>(css.Memory()), std::size_t(css.Size()))));
    }
    if (!ExtraStyles.empty())
        S.WriteLine(HtmlStyleElementText(HtmlProgramText(ExtraStyles, S.Options, S.ProgramCodePage())));
    if (!xhtml) S.Write("-->");
    S.WriteLine("</style>");
    if (!ExternalCSS.empty() && !Inline())
        S.WriteLine("<link type=\"text/css\" href=\"" +
                    HtmlProgramText(HtmlAttributeText(ExternalCSS), S.Options, S.ProgramCodePage()) +
                    "\" rel=\"stylesheet\"" + HtmlTagCloser(S.Options) + ">");
    S.WriteExtra(rv_thms_Head, false);
    S.WriteLine("</head>");
    S.Write("<body");
    S.WriteExtra(rv_thms_BodyAttribute, true);
    S.WriteLine(">");
    S.WriteExtra(rv_thms_Body, false);
}

// Declarations written on one line, their leading blank dropped.
template <class TWrite> AnsiString InlineCss(TWrite WriteCss) {
    TRVMemoryStream stream;
    WriteCss(stream);
    AnsiString css(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    if (!css.empty() && css[0] == ' ') css.erase(0, 1);
    return css;
}

AnsiString TCssWriter::TextClass(int StyleNo) {
    if (!Inline()) return "class=" + HtmlQuoteAttribute("rvts" + IntToStr(StyleNo), S.Options);
    TFontInfo& style = *S.Style.TextStyles().GetItem(StyleNo);
    AnsiString css = InlineCss([&](TStream& Stream) { style.WriteCss(Stream, nullptr, S.UTF8(), false); });
    return "style=\"" + HtmlAttributeText(css) + "\"";
}

AnsiString TCssWriter::PageBreakCss(int ItemNo, bool Wrapped) const {
    if (!S.Data.PageBreakBefore(ItemNo)) return AnsiString();
    AnsiString css = "page-break-before: always;";
    return Wrapped ? "style=\"" + css + "\"" : css;
}

AnsiString TCssWriter::ParagraphCss(int ParaNo, bool SkipLeftIndents) {
    TParaInfo& para = *S.Style.ParaStyles().GetItem(ParaNo);
    return InlineCss([&](TStream& Stream) { para.WriteCss(Stream, nullptr, SkipLeftIndents, false, false); });
}

AnsiString TCssWriter::ParagraphAttributes(int ItemNo) {
    int paraNo = S.Data.GetItemPara(ItemNo);
    if (Inline()) {
        AnsiString css = ParagraphCss(paraNo, false);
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

bool TCssWriter::Style0IsDefault() {
    if (S.Style.TextStyles().Count() == 0 || (S.Options & rvhsStyle0Class)) return false;
    TFontInfo& style0 = *S.Style.TextStyles().GetItem(0);
    return !style0.Jump && style0.BackColor == clNone;
}

void TCssWriter::CloseParagraph(int ItemNo, int& OpenPara, bool& DivOpen, AnsiString& AlignDiv,
                                TRVMarkerItemInfo*& OpenMarker) {
    if (OpenMarker) {
        S.WriteLine("</li>");
        S.WriteParagraphCode(ItemNo, false);
    } else if (OpenPara != -1) {
        if (DivOpen) {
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
            if (!open || !paraStart) S.WriteLine("");
            if (!paraStart) {
                S.Write("<br" + HtmlTagCloser(S.Options) + ">");
            } else {
                CloseParagraph(i, openPara, divOpen, alignDiv, openMarker);
                openPara = -1;
                TParaInfo& para = *S.Style.ParaStyles().GetItem(item.ParaNo);
                CurrentFileColor = para.Background().Color != clNone ? para.Background().Color : S.Color;
                auto* marker =
                    item.StyleNo == rvsListMarker ? static_cast<TRVMarkerItemInfo*>(&item) : nullptr;
                TRVListLevel* level = marker ? marker->GetLevelInfo(&S.Style) : nullptr;
                if (marker && level && (S.Options & rvhsMarkersAsText)) {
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
                    WriteMarkerListTagsFrom(S.Stream, *marker, openMarker, S.Style, true);
                    S.WriteParagraphCode(i, true);
                    openMarker = marker;
                    S.Write(level->HasNumbering()
                                ? "<li value=" + HtmlIntAttribute(marker->Counter, S.Options)
                                : AnsiString("<li"));
                    AnsiString attributes = ParagraphAttributes(i);
                    if (!attributes.empty()) S.Write(" " + attributes);
                    S.Write(MarkerListItemCss(*marker, S.Data, i, S.Bullets, S.Options, CurrentFileColor,
                                              S.Path, S.ImagesPrefix, S.ImageSaveNo));
                    S.Write(">");
                } else if (marker) {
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
                    if (item.GetBoolValue(iqHtmlBlock)) {
                        S.Write("<div" + attributes + ">");
                        alignDiv.clear();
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
        WriteCheckpoint(S, S.Data.GetItemCheckpoint(i), false, CPPrefix);
        int styleNo = ItemTextStyle(S, item);
        if (styleNo < 0) {
            AnsiString link = IsHyperlink(S, item) ? HyperlinkTag(S, i, AnsiString()) : AnsiString();
            S.Write(link);
            WriteNonTextItem(S, i, CurrentFileColor);
            if (!link.empty()) S.Write("</a>");
            continue;
        }
        TFontInfo& style = *S.Style.TextStyles().GetItem(styleNo);
        if (!IsTextStyleSavedToHtml(style)) continue;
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
            hint = ItemHint(S, i);
            if (!hint.empty()) S.Write("<span " + hint + ">");
        }
        if (item.StyleNo >= 0)
            S.Write(ItemTextHtml(S, i));
        else
            WriteNonTextItem(S, i, CurrentFileColor);
        if (!hint.empty()) S.Write("</span>");
        if (!link.empty()) {
            S.Write("</a>");
        } else if (openSpan != -1) {
            bool keep = i + 1 < count && !S.Data.IsFromNewLine(i + 1) &&
                        ItemTextStyle(S, S.Data.LiveItem(i + 1)) == styleNo && !style.Jump &&
                        !IsHyperlink(S, S.Data.LiveItem(i + 1));
            if (!keep) {
                S.Write("</span>");
                openSpan = -1;
            }
        }
    }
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

// The parts asked for by the options, inside one guard; Bullets is made
// for the call when the caller has none.
template <class TParts> bool RunSave(TCustomRVData& Data, TRVList* Bullets, TParts Parts) {
    if (!Data.GetRVStyle()) return false;
    try {
        std::unique_ptr<TRVList> own;
        if (!Bullets) {
            own = std::make_unique<TRVList>();
            Bullets = own.get();
        }
        Parts(*Bullets);
        return true;
    } catch (...) {
        return false;
    }
}

bool WantsHead(TRVHtmlSaveOptions O) {
    return !(O & (rvhsBodyOnly | rvhsEndOnly));
}
bool WantsBody(TRVHtmlSaveOptions O) {
    return !(O & (rvhsHeadOnly | rvhsEndOnly));
}
bool WantsEnd(TRVHtmlSaveOptions O) {
    return !(O & (rvhsHeadOnly | rvhsBodyOnly));
}

} // namespace

bool TCustomRVData::SaveHtml(TStream& Stream, const AnsiString& Path, const AnsiString& Title,
                             const AnsiString& ImagesPrefix, TRVHtmlSaveOptions Options, TColor Color,
                             int& ImageSaveNo, int LeftMargin, int TopMargin, int RightMargin,
                             int BottomMargin, const TRVBackground* Background, TRVList* Bullets) {
    return RunSave(*this, Bullets, [&](TRVList& bullets) {
        THtmlSave s{*this,   *GetRVStyle(), Stream,      Path,    ImagesPrefix,
                    Options, Color,         ImageSaveNo, bullets, false};
        TPlainWriter writer(s);
        if (WantsHead(Options))
            writer.WriteHead(Title, LeftMargin, TopMargin, RightMargin, BottomMargin, Background);
        if (WantsBody(Options)) {
            writer.WriteBody();
            if (WritesNotes(*this))
                WriteNotes(s, [&](TCustomRVData& Note) {
                    int no = ImageSaveNo;
                    bool done = Note.SaveHtml(Stream, Path, "", ImagesPrefix, NoteBodyOptions(Options), Color,
                                              no, 0, 0, 0, 0, nullptr, &bullets);
                    ImageSaveNo = no;
                    if (!done) throw EWriteError("Cannot write a note");
                });
        }
        if (WantsEnd(Options)) writer.WriteEnd();
    });
}

bool TCustomRVData::SaveHtmlCss(TStream& Stream, const AnsiString& Path, const AnsiString& Title,
                                const AnsiString& ImagesPrefix, const AnsiString& ExtraStyles,
                                const AnsiString& ExternalCSS, const AnsiString& CPPrefix,
                                TRVHtmlSaveOptions Options, TColor Color, TColor& CurrentFileColor,
                                int& ImageSaveNo, int LeftMargin, int TopMargin, int RightMargin,
                                int BottomMargin, const TRVBackground* Background, TRVList* Bullets) {
    if (!GetRVStyle()) return false;
    CurrentFileColor = Color;
    return RunSave(*this, Bullets, [&](TRVList& bullets) {
        THtmlSave s{*this,   *GetRVStyle(), Stream,      Path,    ImagesPrefix,
                    Options, Color,         ImageSaveNo, bullets, true};
        TCssWriter writer(s, CPPrefix, CurrentFileColor);
        if (WantsHead(Options))
            writer.WriteHead(Title, ExtraStyles, ExternalCSS, LeftMargin, TopMargin, RightMargin,
                             BottomMargin, Background);
        if (WantsBody(Options)) {
            writer.WriteBody();
            if (WritesNotes(*this))
                WriteNotes(s, [&](TCustomRVData& Note) {
                    TColor color = Color;
                    if (!Note.SaveHtmlCss(Stream, Path, "", ImagesPrefix, "", "", "",
                                          NoteBodyOptions(Options), Color, color, ImageSaveNo, 0, 0, 0, 0,
                                          nullptr, &bullets))
                        throw EWriteError("Cannot write a note");
                });
        }
        if (WantsEnd(Options)) writer.WriteEnd();
    });
}

bool TCustomRVData::SaveHtmlFile(const AnsiString& FileName, const AnsiString& Title,
                                 const AnsiString& ImagesPrefix, TRVHtmlSaveOptions Options, TColor Color,
                                 int& ImageSaveNo, const TRVBackground* Background) {
    try {
        TRVSaveFileStream file(FileName);
        if (!SaveHtml(file, ExtractFilePath(FileName), Title, ImagesPrefix, Options, Color, ImageSaveNo, 0, 0,
                      0, 0, Background, nullptr))
            return false;
        file.Commit();
        return true;
    } catch (...) {
        return false;
    }
}

bool TCustomRVData::SaveHtmlCssFile(const AnsiString& FileName, const AnsiString& Title,
                                    const AnsiString& ImagesPrefix, const AnsiString& ExtraStyles,
                                    const AnsiString& ExternalCSS, TRVHtmlSaveOptions Options, TColor Color,
                                    int& ImageSaveNo, const TRVBackground* Background) {
    try {
        TRVSaveFileStream file(FileName);
        TColor current = Color;
        if (!SaveHtmlCss(file, ExtractFilePath(FileName), Title, ImagesPrefix, ExtraStyles, ExternalCSS, "",
                         Options, Color, current, ImageSaveNo, 0, 0, 0, 0, Background, nullptr))
            return false;
        file.Commit();
        return true;
    } catch (...) {
        return false;
    }
}

void TCustomRVData::DoSaveHTMLExtra(TRVHTMLSaveArea Area, bool CSSVersion, AnsiString& HTMLCode) {
    TCustomRVData* root = GetOuterRootData();
    if (root != this) root->DoSaveHTMLExtra(Area, CSSVersion, HTMLCode);
}

void TCustomRVData::DoParagraphHtmlCode(TCustomRVData* RVData, int ItemNo, bool CSSVersion, bool Opening,
                                        AnsiString& HTMLCode) {
    TCustomRVData* root = GetOuterRootData();
    if (root != this) root->DoParagraphHtmlCode(RVData, ItemNo, CSSVersion, Opening, HTMLCode);
}

void TCustomRVData::DoHTMLSaveImage(TCustomRVData* RVData, int ItemNo, const AnsiString& Path,
                                    TColor BackgroundColor, AnsiString& Location, bool& DoDefault) {
    TCustomRVData* root = GetOuterRootData();
    if (root != this) root->DoHTMLSaveImage(RVData, ItemNo, Path, BackgroundColor, Location, DoDefault);
}
