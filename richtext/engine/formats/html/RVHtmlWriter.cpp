// The two HTML writers' entry points, each writing the parts (head, body,
// end) its options ask for and the notes after the body; the pieces both
// writers share; the HTML hooks of a document.
#include "richtext/engine/formats/html/RVHtmlWriter.h"

#include <memory>

#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/formats/RVSaveFile.h"
#include "richtext/engine/formats/html/RVHtmlSave_p.h"
#include "richtext/engine/style/RVStyle.h"

// Saves a document as HTML with font tags or with CSS: each stream entry point builds a THtmlSave,
// puts the matching writer on it and lets RunSave turn a missing style or an exception into false.
// After the body of an outermost document come its notes, whose bodies go back through the same
// entry point as body-only saves sharing the image counter and the bullet list. The file versions
// wrap the stream versions and commit only on success. The Do hooks pass each question up to the
// outermost document.
bool RVHtmlPlainParagraphsAsP = false;
bool RVHtmlCssParagraphsAsDiv = false;

namespace RVHtml {

// The default charset stands for the document's code page (the program's
// when it has none): without a name readers would guess another one.
AnsiString CharsetName(THtmlSave& S) {
    if (S.UTF8()) return "UTF-8";
    // The charset is read from text style 0, so without styles there is no name; WriteCharsetMeta
    // then writes nothing and the XML declaration leaves out its encoding.
    if (S.Style.TextStyles().Count() == 0) return AnsiString();
    constexpr int DefaultCharset = 1;
    int charset = S.Style.TextStyles().GetItem(0)->Charset;
    if (charset != DefaultCharset) return CharsetToHtmlName(charset);
    // Code page 0 counts as 1251 and gives Windows-1251, and 1252 gives Windows-1252. A page
    // outside 1250 to 1258, such as 932, gives no name.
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
    // The hook can clear doDefault to supply its own location, and then no image file is written
    // here. While doDefault stays true, a location it filled in is overwritten below. Item number
    // -1 tells it that the picture belongs to no item.
    bool doDefault = true;
    S.Data.DoHTMLSaveImage(&S.Data, -1, S.Path, S.Color, location, doDefault);
    if (doDefault) {
        location = S.Data.SaveImage(rvsfHTML, S.Path, S.ImagesPrefix, S.ImageSaveNo,
                                    S.Options & rvhsOverwriteImages, S.Color, *Background->Image);
        // Only a file name made by SaveImage is turned into an HTML path; a location from the hook
        // gets just the attribute escaping below.
        location = FileNameToHtmlPath(location, S.Options, S.ProgramCodePage());
    }
    return HtmlAttributeText(location);
}

void WriteCheckpoint(THtmlSave& S, TRVCPInfo* Checkpoint, bool BlankLineFirst, const AnsiString& Prefix) {
    if (!Checkpoint) return;
    if (BlankLineFirst) S.WriteLine("");
    // The checkpoint's own name needs both the option and a name that is not empty; otherwise
    // Prefix and the running number make one.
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
    // Named checkpoints count too: if the first is written by name, an unnamed second one still
    // gets number 1. A null checkpoint returned earlier and uses up no number.
    ++S.CheckpointNo;
}

// The anchor after the last item.
TRVCPInfo* EndCheckpoint(TCustomRVData& Data) {
    // The document keeps ownership; the result may be null, which WriteCheckpoint accepts.
    return Data.PendingCheckpoint.get();
}

// "<a ...>" of a hyperlink item, or empty when the application gave it no
// target and no extras (then no "</a>" either).
AnsiString HyperlinkTag(THtmlSave& S, int ItemNo, const AnsiString& ClassAttribute) {
    TCustomRVItemInfo& item = S.Data.LiveItem(ItemNo);
    AnsiString target, extras;
    // JumpID counts within this document, and FirstJumpNo shifts it into the numbering the hook
    // expects: 2 with a first number of 10 is passed as 12.
    S.Data.DoWriteHyperlink(item.JumpID + S.Data.FirstJumpNo, &S.Data, ItemNo, rvsfHTML, target, extras);
    if (target.empty() && extras.empty()) return AnsiString();
    unsigned codePage = S.ProgramCodePage();
    // Extras are attribute text, so they are converted to the output encoding but not escaped;
    // escaping would spoil their quotes. The target below is a plain value and gets both.
    if (!extras.empty()) extras = " " + HtmlProgramText(extras, S.Options, codePage);
    AnsiString cls = ClassAttribute.empty() ? AnsiString() : " " + ClassAttribute;
    // Extras without a target still make an anchor, only without href, so the caller has a tag to
    // close.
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
    // A style marked as RTF code is left out of HTML unless it is marked as HTML code as well.
    return !(Style.Options & rvteoRTFCode) || (Style.Options & rvteoHTMLCode);
}

// The text style an item is written in: a text item's own, another item's
// associated one, -1 for none.
int ItemTextStyle(THtmlSave& S, const TCustomRVItemInfo& Item) {
    // Text items have a style number of 0 or more. Other items have negative ones, and their
    // associated style still has to be resolved against the item's paragraph.
    if (Item.StyleNo >= 0) return S.Data.GetActualStyle(Item);
    int associated = Item.GetAssociatedTextStyleNo();
    return associated < 0 ? -1 : S.Data.ResolveStyleNo(associated, Item.ParaNo);
}

// The HTML of a text item's characters.
AnsiString ItemTextHtml(THtmlSave& S, int ItemNo) {
    TCustomRVItemInfo& item = S.Data.LiveItem(ItemNo);
    AnsiString text = S.Data.GetItemText(ItemNo);
    AnsiString replaced;
    // The hook comes first, so a replacement bypasses escaping and the empty line rule below. In a
    // UTF-8 save it arrives as raw Unicode characters and is converted here; otherwise it is taken
    // byte for byte.
    if (S.Data.DoSaveItemToFile(S.Path, &S.Data, ItemNo, rvsfHTML, S.UTF8(), replaced)) {
        if (S.UTF8()) return AnsiString(WideToUtf8(RawUnicodeToWide(replaced)));
        return replaced;
    }
    // An empty text that is the whole paragraph becomes a line break, since browsers give an empty
    // block no height. It is the whole paragraph when it starts one and the next item starts
    // another or does not exist.
    if (text.empty() && !item.GetContinuesParagraph() &&
        (ItemNo + 1 == S.Data.ItemCount() || S.Data.IsParaStart(ItemNo + 1)))
        return "<br" + HtmlTagCloser(S.Options) + ">";
    int styleNo = S.Data.GetActualStyle(item);
    TFontInfo& style = *S.Style.TextStyles().GetItem(styleNo);
    bool htmlCode = style.Options & rvteoHTMLCode;
    // Symbol text goes through its own conversion, as its codes stand for other characters than in
    // ordinary fonts. HTML code is excluded so that its markup reaches the output; the font name
    // is compared without regard to case.
    if (S.CSS && !htmlCode && SameText(style.FontName, "Symbol"))
        return item.IsUnicode() ? SymbolTextToHtmlW(text) : SymbolTextToHtml(text);
    if (item.IsUnicode())
        return S.UTF8() ? AnsiString(HtmlEscapeUnicodeUtf8(text, htmlCode))
                        : HtmlEscapeUnicode(text, htmlCode);
    AnsiString html = HtmlEscapeAnsi(text, htmlCode);
    // ANSI text is in the code page of its own style, which can differ from the program's, so that
    // page is used for the conversion. Unicode text has already returned above.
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
    // The item writes straight to the stream and may advance ImageSaveNo or add to Bullets, so
    // pictures of later items build on what it leaves.
    S.Data.LiveItem(ItemNo).SaveToHTML(S.Stream, &S.Data, ItemNo, S.Data.GetItemText(ItemNo), S.Path,
                                       S.ImagesPrefix, S.ImageSaveNo, BackColor, S.Options, S.CSS, S.Bullets);
}

// Font tags whose face comes from the document: the names are escaped
// first, in copies, so a name cannot end the attribute.
AnsiString FontOpenTags(THtmlSave& S, const TFontInfo& T, const TFontInfo& B, bool Relative) {
    TFontInfo t(nullptr), b(nullptr);
    // Assign takes a pointer that is not const, hence the casts; the document's own styles are
    // only read, and the escaped names go into the copies.
    t.Assign(const_cast<TFontInfo*>(&T));
    b.Assign(const_cast<TFontInfo*>(&B));
    t.FontName = HtmlAttributeText(T.FontName);
    b.FontName = HtmlAttributeText(B.FontName);
    AnsiString tags = HtmlFontOpenTags(t, b, Relative, S.Options);
    return S.UTF8() ? AnsiString(AnsiToUtf8(0, tags)) : tags;
}

// Takes the same T, B and Relative as the FontOpenTags call it closes, so that the closing tags
// match the opened ones.
AnsiString FontCloseTags(const TFontInfo& T, const TFontInfo& B, bool Relative) {
    return HtmlFontCloseTags(T, B, Relative);
}

} // namespace RVHtml

namespace {

using namespace RVHtml;

constexpr TColor NoteSeparatorColor = 0xC0C0C0;

// Footnotes, then endnotes, each kind after a separator line; a note's
// body is written by the same writer.
template <class TWriteBody> void WriteNotes(THtmlSave& S, TWriteBody WriteBody) {
    // Runs once for each kind. First decides whether the separator appears, so a document without
    // notes of that kind gets no stray line.
    auto writeKind = [&](TCustomRVNoteItemInfo* First, auto Next) {
        if (!First) return;
        // The colour is written as a style where CSS is allowed, in the CSS writer or under
        // rvhsNonTextCSS, and as a plain attribute elsewhere.
        AnsiString color = (S.CSS || (S.Options & rvhsNonTextCSS))
                               ? "style= \"color : " + ColorToHtml(NoteSeparatorColor) + "\""
                               : "color=" + ColorToHtml(NoteSeparatorColor, true);
        S.WriteLine("<hr " + HtmlBoolAttribute("noshade", S.Options) + " " + color +
                    " width=\"30%\" align=\"left\" size=\"2\" " + HtmlTagCloser(S.Options) + ">");
        for (TCustomRVNoteItemInfo* note = First; note; note = Next(note)) {
            // The anchor is written even for a note without a document, so links to its name still
            // have a target.
            S.Write("<a name=\"" + HtmlAttributeText(note->GetHtmlAnchorName()) + "\"></a>");
            if (note->Document) WriteBody(*note->Document);
        }
    };
    // This chain holds only footnotes, which is what makes the static cast valid; the endnote
    // chain below relies on the same rule.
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
    // Both tests matter: a note's body is saved through the same entry points and must not start
    // the lists again, and a document nested in another leaves its notes to the outermost one.
    return !dynamic_cast<TRVNoteData*>(&Data) && Data.GetOuterRootData() == &Data;
}

TRVHtmlSaveOptions NoteBodyOptions(TRVHtmlSaveOptions Options) {
    // Clearing the other two flags is as important as setting rvhsBodyOnly, because WantsBody
    // refuses when either is present. Everything else, such as rvhsUTF8, passes through to the
    // note unchanged.
    return TRVHtmlSaveOptions((Options | rvhsBodyOnly) & ~(rvhsHeadOnly | rvhsEndOnly));
}

// The parts asked for by the options, inside one guard; Bullets is made
// for the call when the caller has none.
template <class TParts> bool RunSave(TCustomRVData& Data, TRVList* Bullets, TParts Parts) {
    // Callers see failure only as false. Whatever reached the stream before an exception stays
    // there, so a caller writing to a stream must discard it.
    if (!Data.GetRVStyle()) return false;
    try {
        std::unique_ptr<TRVList> own;
        // A list made here lives until Parts returns, long enough for notes to share it; a
        // caller's list is used as it is and stays the caller's.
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

// Each part is refused by the flags of the other two. With no flag all three parts are written,
// and with rvhsHeadOnly only the head. Two flags together, say rvhsHeadOnly and rvhsBodyOnly, rule
// out every part, and the save succeeds with nothing written.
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
                    // Title, margins and background can be blank because a body-only save never
                    // calls WriteHead. Passing bullets on lets a note reuse small pictures already
                    // written. The nested call reports failure as false, so it is thrown again to
                    // make the outer save fail too.
                    if (!Note.SaveHtml(Stream, Path, "", ImagesPrefix, NoteBodyOptions(Options), Color,
                                       ImageSaveNo, 0, 0, 0, 0, nullptr, &bullets))
                        throw EWriteError("Cannot write a note");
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
    // RunSave makes the same test, but here it comes before the assignment, so a document without
    // a style leaves CurrentFileColor untouched.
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
                    // Each note gets its own copy, since the nested call assigns to this parameter
                    // and would otherwise change the outer writer's current colour.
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
        // Images go to the folder of the target file, and their names in ImageSaveNo's sequence
        // continue from the caller's value.
        if (!SaveHtml(file, ExtractFilePath(FileName), Title, ImagesPrefix, Options, Color, ImageSaveNo, 0, 0,
                      0, 0, Background, nullptr))
            return false;
        // Reached only after a complete save; a false result or an exception leaves the block
        // without committing.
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
        // SaveHtmlCss needs a variable to refer to; its final value is of no use once the file is
        // done.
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
    // The test ends the climb: the outermost document is its own root and leaves HTMLCode as it
    // came, so WriteExtra finds it empty and writes nothing.
    if (root != this) root->DoSaveHTMLExtra(Area, CSSVersion, HTMLCode);
}

void TCustomRVData::DoParagraphHtmlCode(TCustomRVData* RVData, int ItemNo, bool CSSVersion, bool Opening,
                                        AnsiString& HTMLCode) {
    TCustomRVData* root = GetOuterRootData();
    // RVData is handed on unchanged instead of being replaced by this document, because ItemNo is
    // an index into it.
    if (root != this) root->DoParagraphHtmlCode(RVData, ItemNo, CSSVersion, Opening, HTMLCode);
}

void TCustomRVData::DoHTMLSaveImage(TCustomRVData* RVData, int ItemNo, const AnsiString& Path,
                                    TColor BackgroundColor, AnsiString& Location, bool& DoDefault) {
    TCustomRVData* root = GetOuterRootData();
    // At the outermost document DoDefault keeps the caller's value, so BackgroundLocation, which
    // starts with true, goes on to save the picture itself.
    if (root != this) root->DoHTMLSaveImage(RVData, ItemNo, Path, BackgroundColor, Location, DoDefault);
}
