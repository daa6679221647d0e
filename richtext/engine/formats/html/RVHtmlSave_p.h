// What the two HTML writers share through one save: the state of the call,
// the head's pieces, anchors, hyperlinks and the HTML of an item's text.
#pragma once

#include "richtext/engine/formats/html/RVHtmlWriter.h"
#include "richtext/engine/formats/html/RVHtmlWriter_p.h"
#include "richtext/engine/style/RVStyle.h"

// Keeps the state of one save in a THtmlSave that both writers and the free helpers take by
// reference, so they all write to one stream and advance the same image and checkpoint numbers. An
// entry point fills it for a single document, puts a writer on top and calls WriteHead, WriteBody
// and WriteEnd in that order, leaving out the parts not asked for. The writers keep references, so
// the state and the caller's variables must outlive them.
class TRVBackground;

namespace RVHtml {

inline constexpr const char* CheckpointPrefix = "ZoroZudoCheckpoint";

// What both writers keep through one call.
struct THtmlSave {
    // The entry points fill the members from here to CSS by position in a braced list, so a new or
    // moved member must be matched in both lists.
    TCustomRVData& Data;
    TRVStyle& Style;
    TStream& Stream;
    AnsiString Path;
    AnsiString ImagesPrefix;
    TRVHtmlSaveOptions Options;
    TColor Color;
    // Refers to the caller's counter, so numbering runs on through note bodies and into whatever
    // the caller saves next.
    int& ImageSaveNo;
    TRVList& Bullets;
    bool CSS;
    int CheckpointNo = 0;

    void Write(std::string_view S) { WriteText(Stream, S); }
    void WriteLine(std::string_view S) { WriteTextLine(Stream, S); }
    bool UTF8() const { return Options & rvhsUTF8; }
    unsigned ProgramCodePage() const { return unsigned(Data.GetDefCodePage()); }

    // An empty answer from the hook writes nothing at all, not even the leading space.
    void WriteExtra(TRVHTMLSaveArea Area, bool LeadingSpace) {
        AnsiString code;
        Data.DoSaveHTMLExtra(Area, CSS, code);
        if (code.empty()) return;
        if (LeadingSpace) Write(" ");
        Write(code);
    }
    // The hook may be passed up to the outermost document, so Data goes along to say which
    // document ItemNo counts in.
    void WriteParagraphCode(int ItemNo, bool Opening) {
        AnsiString code;
        Data.DoParagraphHtmlCode(&Data, ItemNo, CSS, Opening, code);
        Write(code);
    }
};

AnsiString CharsetName(THtmlSave& S);
void WriteXmlDeclaration(THtmlSave& S, const AnsiString& Charset);
void WriteCharsetMeta(THtmlSave& S, const AnsiString& Charset);
AnsiString TitleLine(THtmlSave& S, const AnsiString& Title);
AnsiString BackgroundLocation(THtmlSave& S, const TRVBackground* Background);
void WriteCheckpoint(THtmlSave& S, TRVCPInfo* Checkpoint, bool BlankLineFirst, const AnsiString& Prefix);
TRVCPInfo* EndCheckpoint(TCustomRVData& Data);
AnsiString HyperlinkTag(THtmlSave& S, int ItemNo, const AnsiString& ClassAttribute);
bool IsHyperlink(THtmlSave& S, const TCustomRVItemInfo& Item);
AnsiString ItemHint(THtmlSave& S, int ItemNo);
bool IsTextStyleSavedToHtml(const TFontInfo& Style);
int ItemTextStyle(THtmlSave& S, const TCustomRVItemInfo& Item);
AnsiString ItemTextHtml(THtmlSave& S, int ItemNo);
void WriteNonTextItem(THtmlSave& S, int ItemNo, TColor BackColor);
AnsiString FontOpenTags(THtmlSave& S, const TFontInfo& T, const TFontInfo& B, bool Relative);
AnsiString FontCloseTags(const TFontInfo& T, const TFontInfo& B, bool Relative);

// The writer with font tags.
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
    // The result starts with a space so it can follow a tag name directly, and is empty unless
    // rvhsNonTextCSS allows CSS in this writer.
    AnsiString PageBreakStyle(int ItemNo) const {
        return (S.Options & rvhsNonTextCSS) && S.Data.PageBreakBefore(ItemNo)
                   ? AnsiString(" style=\"page-break-before: always;\"")
                   : AnsiString();
    }
    AnsiString ParagraphOpenTag(int ItemNo);
    void CloseParagraph(int ItemNo, TRVMarkerItemInfo*& OpenMarker, bool& ParaOpen);
};

// The writer with CSS.
class TCssWriter {
public:
    // An empty prefix falls back to CheckpointPrefix; given that one, WriteCheckpoint names an
    // unnamed checkpoint at CheckpointNo 0 ZoroZudoCheckpoint0.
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
    // Bound to the caller's variable, which SaveHtmlCss sets to the page colour before the writer
    // exists; a change made here reaches the caller.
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

} // namespace RVHtml
