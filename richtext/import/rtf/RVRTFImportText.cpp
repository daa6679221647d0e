// Building documents from RTF: the import options, one read with its
// handlers installed, and what text, tabs, pictures, sequences, notes,
// bookmarks, page breaks, headers, footers and page parameters become;
// placing items into the root and into sub-documents.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "richtext/engine/document/RVDocParams.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/items/RVMarker.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/text/RVCodePages.h"
#include "richtext/engine/text/RVUni.h"
#include "richtext/import/rtf/RVRTFFields.h"
#include "richtext/import/rtf/RVRTFImport_p.h"

namespace {

// The code page of a font's charset; in RTF charset 77 is Mac Roman, not
// the system's Mac code page.
unsigned RtfCharsetCodePage(int Charset) {
    return Charset == 77 ? 10000 : CharsetToCodePage(Charset);
}

// 8-bit text as two bytes a character; text of the program's code page, the
// usual case, goes straight from its bytes without a UTF-16 string between.
AnsiString ToRawUnicode(unsigned CodePage, std::string_view Text) {
    // Resolved pages are compared, so a page number that merely stands for the program's page also
    // takes the quick path. The table below is built from code page 1251, so that path is right
    // only while RVProgramCodePage is that page.
    if (RVResolveCodePage(CodePage) != RVProgramCodePage) return AnsiToRawUnicode(CodePage, AnsiString(Text));
    // Both bytes of each character at once, low byte first.
    static const std::array<std::array<char, 2>, 256> units = [] {
        std::array<std::array<char, 2>, 256> table{};
        for (unsigned b = 0; b < 256; ++b) {
            const char16_t unit = Cp1251ToUnicode(static_cast<unsigned char>(b));
            // Byte 0xC0 is U+0410 in code page 1251, so its entry holds 0x10 and then 0x04.
            table[b] = {char(unit & 0xFF), char(unit >> 8)};
        }
        return table;
    }();
    // The size is exactly two bytes per input character, which is what keeps the unchecked copying
    // below inside the buffer.
    AnsiString raw(Text.size() * 2, '\0');
    char* out = raw.data();
    for (char c : Text) {
        // The cast matters where char is signed: without it a byte from 0x80 up would give an
        // index far outside the table.
        std::memcpy(out, units[static_cast<unsigned char>(c)].data(), 2);
        out += 2;
    }
    return raw;
}

std::unique_ptr<TRVGraphic> InvalidPicture() {
    return MakeInvalidPicture(20);
}

// The base placing of one item read: what a document without an editor
// does.
bool DefaultInsertLoadedItem(TCustomRVData& Data, int& Index, AnsiString& Text,
                             std::unique_ptr<TCustomRVItemInfo>& Item, bool, bool& FullReformat, bool& Left) {
    FullReformat = false;
    Left = true;
    Item->Inserting(&Data, Text, false);
    // The plain pointer is taken before the move, because Item is empty once the list owns the
    // object and Inserted still has to be called on it.
    TCustomRVItemInfo* item = Item.get();
    Data.ItemList->InsertObject(Index, std::move(Text), std::move(Item));
    item->Inserted(&Data, Index);
    // A negative StyleNo means the item is not text, and only such items can be sequences or
    // markers.
    if (item->StyleNo < 0) {
        Data.AddSeqInList(Index);
        Data.AddMarkerInList(Index);
    }
    return true;
}

// Linked also where the items are inserted for a caller to place later: a
// checkpoint out of the chain breaks the document for anything done to it
// before then. One the caller linked itself stays as it is.
void LinkCheckpoint(TCustomRVData& Data, int ItemNo) {
    TCustomRVItemInfo& item = Data.LiveItem(ItemNo);
    if (!item.Checkpoint) return;
    const TRVCPInfo* cp = item.Checkpoint.get();
    // A checkpoint counts as linked when it heads the chain or when its predecessor points back to
    // it. Linking it twice would also count it twice.
    if (Data.CheckpointHead == cp || (cp->Prev && cp->Prev->Next == cp)) return;
    item.Checkpoint->Item = &item;
    ++Data.CheckpointCount;
    Data.InsertCheckpointInOrder(item.Checkpoint.get(), ItemNo);
}

} // namespace

// ---------------------------------------------------------------- the options

TRVRTFReaderProperties::TRVRTFReaderProperties() = default;

TRVRTFReaderProperties::~TRVRTFReaderProperties() = default;

void TRVRTFReaderProperties::SetTextStyleNo(int Value) {
    // The check comes before the assignment, so a refused value leaves the old style number in
    // force.
    if (Value < 0) throw Exception("Value must not be negative");
    FTextStyleNo = Value;
}

void TRVRTFReaderProperties::SetParaStyleNo(int Value) {
    if (Value < 0) throw Exception("Value must not be negative");
    FParaStyleNo = Value;
}

// Options are copied one by one, and an option not listed here keeps the value the target already
// had. A source of another class goes to the base class.
void TRVRTFReaderProperties::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TRVRTFReaderProperties*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    UnicodeMode = source->UnicodeMode;
    TextStyleMode = source->TextStyleMode;
    ParaStyleMode = source->ParaStyleMode;
    IgnorePictures = source->IgnorePictures;
    IgnoreNotes = source->IgnoreNotes;
    IgnoreSequences = source->IgnoreSequences;
    IgnoreTables = source->IgnoreTables;
    SkipHiddenText = source->SkipHiddenText;
    FParaStyleNo = source->FParaStyleNo;
    FTextStyleNo = source->FTextStyleNo;
    UseHypertextStyles = source->UseHypertextStyles;
    LineBreaksAsParagraphs = source->LineBreaksAsParagraphs;
    ExtractMetafileBitmaps = source->ExtractMetafileBitmaps;
    ConvertHighlight = source->ConvertHighlight;
}

void TRVRTFReaderProperties::TranslateKeyword(TRVRTFReader*, const AnsiString&, int, bool, AnsiString&,
                                              bool&) {}

// Inserts at Index, which comes back as the position of the first item placed in the root.
TRVRTFErrorCode TRVRTFReaderProperties::ReadRTFFromStream(TStream& Stream, TCustomRVData* RVData,
                                                          int& Index) {
    return Read(Stream, RVData, Index, true);
}

// Appends at the end of the document. The position of the first item is not reported, and the read
// counts as a load, which lets runs of text be joined and page parameters be taken over.
TRVRTFErrorCode TRVRTFReaderProperties::LoadRTFFromStream(TStream& Stream, TCustomRVData* RVData) {
    int index = RVData->ItemCount();
    return Read(Stream, RVData, index, false);
}

TRVRTFErrorCode TRVRTFReaderProperties::Read(TStream& Stream, TCustomRVData* RVData, int& Index,
                                             bool InsertMode) {
    // Both results are cleared for each read because PlaceInRoot only adds to them: it raises the
    // count and ORs the flag.
    InsertedItemCount = 0;
    FullReformat = false;
    TRVRTFImportRun run(*this, RVData, Index, InsertMode);
    UnshownShapes = 0;
    ErrorCode = run.Run(Stream);
    Index = run.FirstItemPlaced;
    return ErrorCode;
}

// ---------------------------------------------------------------- one read

TRVRTFImportRun::TRVRTFImportRun(TRVRTFReaderProperties& AProps, TCustomRVData* ARoot, int AIndex,
                                 bool AInsertMode)
    : Props(AProps), Root(ARoot), FCurrent(ARoot), FIndex(AIndex), FInsertMode(AInsertMode) {}

TRVRTFImportRun::~TRVRTFImportRun() = default;

// Installs the handlers the options ask for, parses the stream, closes whatever was left open, and
// only then lets markers and notes be numbered. The items themselves are made in the handlers,
// which end in Place.
TRVRTFErrorCode TRVRTFImportRun::Run(TStream& Stream) {
    // A twip is 1/1440 inch, so at 96 pixels per inch the factor is 1/15 and 720 twips come to 48
    // pixels.
    FTwipsToPixels = GetScreenPixelsPerInchY() / 1440.0;
    FStyle = Root->GetRVStyle();
    // The root may itself lie inside other documents. Note adds this depth to its own stack when
    // it checks the nesting limit.
    FBaseDepth = RVNestingDepth(*Root);
    Reader = std::make_unique<TRVRTFReader>(nullptr);
    TRVRTFReader& r = *Reader;
    r.PixelsPerInch = GetScreenPixelsPerInchY();
    static const TRVRTFHighlightConvert highlights[] = {rtf_hl_Ignore, rtf_hl_FixedColors, rtf_hl_ColorTable};
    // The remainder keeps the index within the three entries: 2 picks the colour table, and 4
    // wraps round to the fixed colours.
    r.ConvertHighlight = highlights[Props.ConvertHighlight % 3];
    r.BasePath = Props.BasePath;
    r.ExtractMetafileBitmaps = Props.ExtractMetafileBitmaps;
    r.AllowIncludedPictureFiles = Props.AllowIncludedPictureFiles;
    // The handlers capture this object. The reader that holds them is a member and is dropped
    // before Run returns normally.
    r.OnUpdateMarker = [this](TObject*) { UpdateMarker(); };
    r.OnFrameBoxEnd = [this](TRVRTFReader*, const TRVRTFBorderSide& Bottom) { FrameBoxEnd(Bottom); };
    // A kind of content is ignored by leaving its handler out, so the handlers themselves do not
    // test the option again.
    if (!Props.IgnoreSequences)
        r.OnNewSeq = [this](TRVRTFReader*, TRVRTFPosition P, const AnsiString& N, TRVRTFSeqType T, bool R,
                            int S) { NewSeq(P, N, T, R, S); };
    if (!Props.IgnoreNotes)
        r.OnNote = [this](TRVRTFReader*, TRVRTFNoteEventType What, TRVRTFPosition P) { Note(What, P); };
    r.OnNewText = [this](TRVRTFReader*, const AnsiString& Text, TRVRTFPosition P) { NewText(Text, P); };
    if (Props.UnicodeMode != rvruNoUnicode)
        r.OnNewUnicodeText = [this](TRVRTFReader*, const WideString& Text, TRVRTFPosition P) {
            NewUnicodeText(Text, P);
        };
    if (!Props.IgnorePictures) {
        r.OnNewPicture = [this](TRVRTFReader*, TRVRTFPicture* Pic, std::unique_ptr<TRVGraphic>& G,
                                TRVRTFPosition P, const AnsiString& F,
                                bool& Inserted) { NewPicture(Pic, G, P, F, Inserted); };
        r.OnImportPicture = [this](TRVRTFReader*, const AnsiString& L, std::unique_ptr<TRVGraphic>& G,
                                   bool& Invalid) { ImportPicture(L, G, Invalid); };
    }
    if (Props.OnProgress)
        r.OnProgress = [this](TRVRTFReader*, TRVRTFProgressStage S, uint8_t P) { Props.OnProgress(S, P); };
    // The options' own translation does nothing; only a descendant's is worth
    // a call per control word, which also keeps the reader's fast paths.
    if (typeid(Props) != typeid(TRVRTFReaderProperties))
        r.OnTranslateKeyword = [this](TRVRTFReader* Sender, const AnsiString& K, int P, bool F, AnsiString& T,
                                      bool& D) { Props.TranslateKeyword(Sender, K, P, F, T, D); };
    r.DefCodePage = uint32_t(Root->GetDefCodePage());
    r.OnRequiredPageBreak = [this](TObject*) { RequiredPageBreak(); };
    // NewText uses the same condition to turn a lone tab into a tab item. The two have to stay in
    // step, or tabs would arrive in a form NewText does not expect.
    r.TabsAsItems = FStyle && FStyle->SpacesInTab == 0;
    r.OnEndParsing = [this](TObject*) { EndParsing(); };
    if (!Props.IgnoreTables)
        r.OnTable = [this](TRVRTFReader*, TRVRTFTableEventKind K, bool& Processed) { Table(K, Processed); };
    if (Props.Header || Props.Footer) {
        // Both are emptied before parsing, so a file without a header or footer leaves them empty
        // and not with what an earlier read put there.
        if (Props.Header) Props.Header->Clear();
        if (Props.Footer) Props.Footer->Clear();
        r.OnHeaderFooter = [this](TRVRTFReader*, TRVRTFHeaderFooterType T, bool Starting, bool& Supported) {
            HeaderFooter(T, Starting, Supported);
        };
    }
    if (!Props.IgnoreBookmarks)
        r.OnBookmarkStart = [this](TRVRTFReader*, const AnsiString& Name) { BookmarkStart(Name); };

    // Report-like files give an item per 30 bytes or so: room made once, the
    // guess erring large, spares the list growing step by step; what stays
    // unused goes back at the end.
    constexpr int64_t BytesPerItemGuess = 24;
    if (Root->ItemList && FIndex >= 0 && FIndex <= Root->ItemCount()) {
        // With 240,000 bytes left the guess is 10,000 items. The clamp turns a negative remainder
        // into 0 and caps the room at 16,777,216 items.
        const int64_t left = Stream.Size() - Stream.Position();
        Root->ItemList->ReserveAt(FIndex, int(std::clamp<int64_t>(left / BytesPerItemGuess, 0, 1 << 24)));
    }
    // Markers and notes are counted once, at the end, not as each comes.
    Root->HoldNumbering();
    // This covers leaving by an exception. The normal path dismisses the guard and releases by
    // hand, so the hold is undone once either way.
    TScopeGuard countOnce([this] { Root->ReleaseNumbering(); });
    TRVRTFErrorCode result = r.ParseRtfStream(Stream);
    // What a failed read left open is kept: tables become what they hold so
    // far, and notes are left.
    try {
        // Works from the innermost entry outwards. TableEnd has to take its own entry off the
        // stack for this loop to finish, while a note's entry is popped here after returning to
        // the document around the note.
        while (!FSubStack.empty()) {
            if (FSubStack.back()->Table) {
                TableEnd(true);
            } else {
                FCurrent = FSubStack.back()->Document;
                FSubStack.pop_back();
            }
        }
        CompleteMarker();
        CompleteFrameLists();
    } catch (...) {
        // An error the parser reported is kept. A failure while closing sets the code only when
        // the parsing itself went well.
        if (result == rtf_ec_OK) result = rtf_ec_Exception;
    }
    // A table that could not be ended is dropped now, before the count
    // below: its cells' numbered items leave the lists as it goes. The
    // innermost goes first, as its cells ask the cell that holds them.
    while (!FSubStack.empty())
        FSubStack.pop_back();
    countOnce.Dismiss();
    Root->ReleaseNumbering();
    if (Root->ItemList) Root->ItemList->ReleaseUnusedRoom();
    // Has to be read before the next line destroys the reader.
    Props.UnshownShapes = Reader->UnshownShapes();
    Reader.reset();
    return result;
}

void TRVRTFImportRun::DoAbort() {
    // The flag is set before the throw, so it stands whoever catches the exception.
    FAborted = true;
    throw ERVRTFAbort();
}

// ---------------------------------------------------------------- text

bool TRVRTFImportRun::Hypertext() const {
    // A quick look for the word anywhere in the field's instruction, used only for choosing a text
    // style. CurrentHyperlink does the real parsing and can still find no link.
    const AnsiString& instruction = Reader->State().FieldInstruction();
    return !instruction.empty() && instruction.find("HYPERLINK") != AnsiString::npos;
}

bool TRVRTFImportRun::CurrentHyperlink(TRVRTFHyperlink& Link) {
    const AnsiString& instruction = Reader->State().FieldInstruction();
    if (instruction.empty() || !ParseRtfHyperlink(instruction, Link)) return false;
    // The base path is put in front with no separator added: "docs/" and "a.rtf" give
    // "docs/a.rtf", so the path has to bring its own ending slash.
    if (Props.BasePathLinks && !IsAbsoluteLinkTarget(Link.Target)) Link.Target = Props.BasePath + Link.Target;
    return true;
}

void TRVRTFImportRun::ApplyHyperlink(TRVRTFHyperlink& Link, AnsiString& Text, TRVTag& Tag, int& StyleNo) {
    // What the root of a document with a control does first.
    if (StyleNo == rvsBullet) StyleNo = rvsHotspot;
    if (StyleNo == rvsPicture) StyleNo = rvsHotPicture;
    // The handler may change target, text, tag and style. The callers check the style afterwards:
    // AddText accepts only an existing text style, and NewPicture only one that yields a graphic
    // item.
    if (Props.OnReadHyperlink) Props.OnReadHyperlink(FCurrent, Link.Target, AnsiString(), Text, Tag, StyleNo);
}

// An item that starts a paragraph gets a style made from the paragraph properties just read; one
// that goes on takes the style of the item before it, so a paragraph does not mix styles.
int TRVRTFImportRun::ParaStyleAt(TRVRTFPosition Position) {
    if (Position == rtf_ts_NewPara || StartsNoteBody()) return ParaStyleFor();
    // In the root the item before is the one ahead of FIndex, since older items may follow the
    // place of insertion. Sub-documents are filled at their end. With nothing before it, an item
    // gets style 0.
    if (FCurrent == Root)
        return FIndex > 0 && FIndex <= Root->ItemCount() ? Root->LiveItem(FIndex - 1).ParaNo : 0;
    return FCurrent->ItemCount() > 0 ? FCurrent->LiveItem(FCurrent->ItemCount() - 1).ParaNo : 0;
}

bool TRVRTFImportRun::SkipsHidden(TRVRTFPosition Position) {
    // The hidden text itself is dropped, but a paragraph or line it would have begun must not be
    // lost with it. The break is therefore kept for the next text that shows.
    if (!Props.SkipHiddenText || !Reader->State().Char().Hidden) return false;
    if (Position != rtf_ts_ContinuePara) {
        // Going through AfterHidden first merges a break still waiting from earlier hidden text.
        // If hidden text began a new paragraph and the shown text after it continues, the shown
        // text receives that new paragraph.
        FHiddenBreak = AfterHidden(Position);
        FHiddenBreakIn = FCurrent;
    }
    return true;
}

// Position, or the paragraph or line hidden text began before it. When a
// mark ended that text, a mark that shows leaves its paragraph or line
// empty; a hidden one leaves nothing.
TRVRTFPosition TRVRTFImportRun::AfterHidden(TRVRTFPosition Position) {
    // A break noted in one document means nothing in another, for instance after a note's body has
    // been entered, and counts there as no break.
    const TRVRTFPosition began = FHiddenBreakIn == FCurrent ? FHiddenBreak : rtf_ts_ContinuePara;
    // Cleared on every path, so one stretch of hidden text affects only one later item.
    FHiddenBreak = rtf_ts_ContinuePara;
    FHiddenBreakIn = nullptr;
    if (began == rtf_ts_ContinuePara) return Position;
    if (Position == rtf_ts_ContinuePara) return began;
    if (!Reader->MarkHidden()) {
        // The break that ended the hidden text shows, so the paragraph or line it closes must
        // exist: an empty text item stands for it, and the coming item keeps its own break.
        AddText(AnsiString(), false, began);
        return Position;
    }
    // With both breaks hidden only one remains, and a new paragraph outranks a new line whichever
    // of the two came first.
    return began == rtf_ts_NewPara ? began : Position;
}

void TRVRTFImportRun::NewText(const AnsiString& Text, TRVRTFPosition Position) {
    // Converted before the hidden-text test, so that a break remembered from hidden text is
    // already a paragraph break.
    if (Props.LineBreaksAsParagraphs && Position == rtf_ts_NewLine) Position = rtf_ts_NewPara;
    if (SkipsHidden(Position)) return;
    Position = AfterHidden(Position);
    // Only a text that is exactly one tab becomes a tab item. A tab within longer text is left to
    // AddText, which has ReplaceTabs deal with it.
    if (FStyle && FStyle->SpacesInTab == 0 && Text.size() == 1 && Text[0] == '\t') {
        auto tab = std::make_unique<TRVTabItemInfo>(FCurrent);
        tab->TextStyleNo = TextStyleFor(Props.UnicodeMode == rvruOnlyUnicode, Hypertext(), 0);
        // The style is looked up with the position AfterHidden gave back, which may now begin a
        // paragraph although the reader said it goes on.
        tab->ParaNo = ParaStyleAt(Position);
        Place(std::move(tab), AnsiString(), Position);
        return;
    }
    AddText(Text, false, Position);
}

void TRVRTFImportRun::NewUnicodeText(const WideString& Text, TRVRTFPosition Position) {
    if (Props.LineBreaksAsParagraphs && Position == rtf_ts_NewLine) Position = rtf_ts_NewPara;
    if (SkipsHidden(Position)) return;
    Position = AfterHidden(Position);
    // The text always stays Unicode: no code page is known to hold it whole.
    AddText(WideToRawUnicode(Text), true, Position);
}

// Whether the item holds two-byte or 8-bit text is decided by the text style chosen, not by how
// the text was read. The text is converted to the style's form, tabs are replaced, a hyperlink is
// applied, and the item goes to Place.
void TRVRTFImportRun::AddText(const AnsiString& Read, bool Unicode, TRVRTFPosition Position) {
    bool wantUnicode = Unicode || Props.UnicodeMode == rvruOnlyUnicode;
    int styleNo = TextStyleFor(wantUnicode, Hypertext(), 0);
    // A style number beyond the collection, or no style object at all, counts as 8-bit.
    bool styleUnicode =
        FStyle && styleNo < FStyle->TextStyles().Count() && FStyle->TextStyles()[styleNo]->Unicode;
    const TRVRTFFont* font = Reader->CurrentFont();
    // 8-bit text is in the code page of its font; a font of the default
    // charset takes the document's \ansicpg.
    unsigned fontCodePage = !font                ? 0
                            : font->Charset == 1 ? Reader->CodePage()
                                                 : RtfCharsetCodePage(font->Charset);
    // Without a current font there is no charset to go by, so the document's own code page is
    // used.
    if (!font) fontCodePage = Reader->CodePage();
    // The item's text is made once, converted or copied from what was read.
    AnsiString text;
    // The four cases are: Unicode read into an 8-bit style, 8-bit into a Unicode style, 8-bit into
    // 8-bit, and Unicode into Unicode. Only the last is always a plain copy.
    if (Unicode && !styleUnicode) {
        text = RawUnicodeToAnsi(unsigned(FCurrent->GetStyleCodePage(styleNo)), Read);
    } else if (!Unicode && styleUnicode) {
        text = ToRawUnicode(fontCodePage, Read);
    } else if (!Unicode) {
        unsigned styleCodePage = unsigned(FCurrent->GetStyleCodePage(styleNo));
        // Text from a font in page 1251 for a style in page 1252 goes through UTF-16. When both
        // resolve to the same page, the bytes are copied as they are.
        if (RVResolveCodePage(fontCodePage) != RVResolveCodePage(styleCodePage))
            text = RVWideToCodePage(styleCodePage, RVCodePageToWide(fontCodePage, Read));
        else
            text = Read;
    } else {
        text = Read;
    }
    // Done after the conversion, because ReplaceTabs is told the style's form and must get text
    // that is already in it.
    if (text.find('\t') != AnsiString::npos) text = FCurrent->ReplaceTabs(text, styleNo, styleUnicode);
    std::unique_ptr<TCustomRVItemInfo> item = RVTextItemClass.Create(FCurrent);
    // The flag has to agree with the bytes stored. It is also compared before texts are joined, so
    // two-byte and 8-bit text do not end up in one item.
    if (styleUnicode) item->ItemOptions |= ioUnicodeText;
    TRVRTFHyperlink link;
    if (CurrentHyperlink(link)) {
        int linkStyle = styleNo;
        ApplyHyperlink(link, text, item->Tag, linkStyle);
        // A style from the hyperlink handler is taken only if it is an existing text style.
        // Otherwise the style chosen above stays.
        if (linkStyle >= 0 && FStyle && linkStyle < FStyle->TextStyles().Count()) styleNo = linkStyle;
        item->Hint = link.ScreenTip;
    }
    item->StyleNo = styleNo;
    item->ParaNo = ParaStyleAt(Position);
    Place(std::move(item), std::move(text), Position);
}

// ---------------------------------------------------------------- pictures

void TRVRTFImportRun::ImportPicture(const AnsiString& Location, std::unique_ptr<TRVGraphic>& Graphic,
                                    bool& Invalid) {
    // A handler set in the options replaces the document's own altogether: whatever it returns is
    // final, and Invalid is left as it came.
    if (Props.OnImportPicture) {
        Graphic = Props.OnImportPicture(Location);
        return;
    }
    // The control's handler, reached through the document being filled
    // (a cell passes the question on to its root).
    Graphic = FCurrent->DoImportPicture(Location, 0, 0, Invalid);
}

void TRVRTFImportRun::NewPicture(TRVRTFPicture* RTFPicture, std::unique_ptr<TRVGraphic>& Graphic,
                                 TRVRTFPosition Position, const AnsiString& FileName, bool& Inserted) {
    if (Props.LineBreaksAsParagraphs && Position == rtf_ts_NewLine) Position = rtf_ts_NewPara;
    TRVRTFHyperlink link;
    // The link is parsed once and used three times: for the handler, for the style and tag of the
    // item, and for its hint.
    bool hyper = CurrentHyperlink(link);
    std::unique_ptr<TCustomRVItemInfo> item;
    // An item supplied by the handler skips the sizing and the link's style below, but still gets
    // its paragraph, hint, file name and placing from this method.
    if (Props.OnNewPictureItem) Props.OnNewPictureItem(FCurrent, Graphic, Position, RTFPicture, hyper, item);
    if (!item) {
        if (!Graphic) {
            // The alternative of a picture that cannot be shown is read next.
            if (RTFPicture && RTFPicture->FromShpPict) {
                // Returns before AfterHidden is called, so a break waiting from hidden text is
                // still there for the alternative picture.
                Inserted = false;
                return;
            }
            Graphic = InvalidPicture();
        }
        // Zero means that no size of its own is set. A scale other than 100 decides first: a width
        // of 200 at 50 percent gives 100. At 100 percent a goal width of 300 for a graphic 200
        // wide gives 300, while a goal of 200 leaves 0.
        int shownWidth = 0, shownHeight = 0;
        if (RTFPicture) {
            // The goal size is the base for scaling, and the graphic's own size stands in when the
            // goal is below one pixel.
            int w = RTFPicture->PixelWidth >= 1 ? RTFPicture->PixelWidth : Graphic->Width();
            int h = RTFPicture->PixelHeight >= 1 ? RTFPicture->PixelHeight : Graphic->Height();
            if (RTFPicture->ScaleX != 100)
                shownWidth = int(std::lround(w * double(RTFPicture->ScaleX) / 100));
            if (RTFPicture->ScaleY != 100)
                shownHeight = int(std::lround(h * double(RTFPicture->ScaleY) / 100));
            // A goal size other than the picture's own is how large it is shown.
            if (!shownWidth && RTFPicture->PixelWidth >= 1 && RTFPicture->PixelWidth != Graphic->Width())
                shownWidth = RTFPicture->PixelWidth;
            if (!shownHeight && RTFPicture->PixelHeight >= 1 && RTFPicture->PixelHeight != Graphic->Height())
                shownHeight = RTFPicture->PixelHeight;
        }
        std::unique_ptr<TRVGraphicItemInfo> picture;
        TRVTag tag;
        if (hyper) {
            AnsiString text;
            int styleNo = rvsPicture;
            ApplyHyperlink(link, text, tag, styleNo);
            std::unique_ptr<TCustomRVItemInfo> made = CreateItemForStyleNo(styleNo, FCurrent);
            // The handler may have changed the style to one that makes another kind of item. The
            // graphic is moved only after the cast succeeds, so it is still at hand for the plain
            // picture made below.
            if (auto* graphicItem = dynamic_cast<TRVGraphicItemInfo*>(made.get())) {
                made.release();
                picture.reset(graphicItem);
                picture->Image = std::move(Graphic);
            }
        }
        if (!picture)
            picture = std::make_unique<TRVGraphicItemInfo>(FCurrent, std::move(Graphic), vaBaseline);
        // Set on either kind of picture, so the tag from the hyperlink survives even when the
        // style did not give a graphic item.
        picture->Tag = tag;
        // A negative scale would give a negative size, which is turned into 0, the value for no
        // set size.
        picture->ImageWidth = std::max(shownWidth, 0);
        picture->ImageHeight = std::max(shownHeight, 0);
        item = std::move(picture);
    }
    // Asked only once an item is certain to be placed, because the call uses up the waiting break.
    Position = AfterHidden(Position);
    item->ParaNo = ParaStyleAt(Position);
    if (hyper) item->Hint = link.ScreenTip;
    if (Props.StoreImagesFileNames && !FileName.empty()) item->SetExtraStrProperty(rvespFileName, FileName);
    Place(std::move(item), AnsiString(), Position);
    Inserted = true;
}

// ---------------------------------------------------------------- sequences and notes

void TRVRTFImportRun::NewSeq(TRVRTFPosition Position, const AnsiString& SeqName, TRVRTFSeqType NumberingType,
                             bool Reset, int StartFrom) {
    // The comparison with the two reserved names ignores case, and a field using one gets an
    // underscore in front, so "@footnote@" becomes "_@footnote@".
    AnsiString name = SeqName;
    // The names of the notes' own sequences are not for fields.
    if (SameText(name, "@footnote@") || SameText(name, "@endnote@")) name.insert(name.begin(), '_');
    int styleNo = TextStyleFor(false, false, 0);
    auto item = std::make_unique<TRVSeqItemInfo>(FCurrent, name, TRVSeqType(NumberingType), styleNo,
                                                 StartFrom, Reset);
    Position = AfterHidden(Position);
    item->ParaNo = ParaStyleAt(Position);
    Place(std::move(item), AnsiString(), Position);
}

// Places a reference that has no note text yet. Placing it records its index in FLastNoteRef,
// which is how Note finds the item to replace once the note's body begins.
void TRVRTFImportRun::PlaceNoteReference(TRVRTFPosition Position) {
    int styleNo = TextStyleFor(false, false, rvprDoNotAutoSwitch);
    auto item = std::make_unique<TRVNoteReferenceItemInfo>(FCurrent, styleNo);
    Position = AfterHidden(Position);
    item->ParaNo = ParaStyleAt(Position);
    Place(std::move(item), AnsiString(), Position);
}

// True only while the note's own document is current and still empty. A table opened inside the
// note makes the stack deeper than FOpenNoteDepth, so its cells do not count as the start of the
// body.
bool TRVRTFImportRun::StartsNoteBody() const {
    return FOpenNoteData && !FMovingOut && int(FSubStack.size()) == FOpenNoteDepth &&
           FCurrent->ItemCount() == 0;
}

// A note's character places a reference, its start replaces that reference by a footnote and
// directs what follows into the footnote's document, and its end returns to the document around
// it. A note turns out to be an endnote only after it has begun, so the footnote is then exchanged
// for an endnote.
void TRVRTFImportRun::Note(TRVRTFNoteEventType What, TRVRTFPosition Position) {
    switch (What) {
    case rtf_ne_Character:
        PlaceNoteReference(Position);
        break;
    case rtf_ne_Start: {
        // A body that would lie deeper than a document may nest: the note's
        // text is read where it stands.
        if (FBaseDepth + int(FSubStack.size()) + 1 > RVMaxNestingDepth) {
            // Remembers how deep the stack was, so that the end of the note closes only the tables
            // its text opened and not those around it.
            FTextNoteDepth = int(FSubStack.size());
            break;
        }
        // A body can come with no reference before it in this document. One is placed then, so
        // that there is an item to replace.
        if (FLastNoteRef < 0 || FLastNoteRefData != FCurrent) PlaceNoteReference(Position);
        // Placing may still have left no reference here, as when the insertion handler did not
        // keep the item. The body is then read into the current document.
        if (FLastNoteRef < 0 || FLastNoteRefData != FCurrent) break;
        TCustomRVData& data = *FCurrent;
        auto* ref = dynamic_cast<TRVNoteReferenceItemInfo*>(data.GetItem(FLastNoteRef));
        if (!ref) break;
        auto note = std::make_unique<TRVFootnoteItemInfo>(&data, ref->TextStyleNo, 1, false);
        note->ParaNo = ref->ParaNo;
        note->ItemOptions = ref->ItemOptions;
        note->Tag = ref->Tag;
        note->Hint = ref->Hint;
        // The checkpoint moves to the new item and has to point to it, since the reference it
        // belonged to is about to leave the list.
        note->Checkpoint = std::move(ref->Checkpoint);
        if (note->Checkpoint) note->Checkpoint->Item = note.get();
        TCustomRVNoteItemInfo* placed = note.get();
        AnsiString text = data.GetItemText(FLastNoteRef);
        // All that is needed from the reference has been taken over by now, and ref is not used
        // again. The footnote goes in at the same index, so the items after it keep their
        // positions.
        data.ItemList->ReleaseObject(FLastNoteRef);
        data.ItemList->Delete(FLastNoteRef);
        data.ItemList->InsertObject(FLastNoteRef, text, std::move(note));
        placed->Inserted(&data, FLastNoteRef);
        data.AddSeqInList(FLastNoteRef);
        auto entry = std::make_unique<TRVRTFSubDataInfo>();
        // The entry keeps the document and the table cell position to come back to when the note
        // ends.
        entry->Document = FCurrent;
        entry->Row = FRow;
        entry->Col = FCol;
        FSubStack.push_back(std::move(entry));
        FOpenNoteData = &data;
        FOpenNote = FLastNoteRef;
        // Taken after the push, so the stack has this size exactly while the note's own document
        // is filled: 1 for a note in the root, 2 once a table opens inside it.
        FOpenNoteDepth = int(FSubStack.size());
        FRow = FCol = -1;
        FCurrent = placed->Document.get();
        // The reference has become the note, so a later note must not find it.
        FLastNoteRef = -1;
        break;
    }
    case rtf_ne_EndNote: {
        // Only while the note's own document is being filled.
        if (!FOpenNoteData || int(FSubStack.size()) != FOpenNoteDepth) break;
        TCustomRVData& data = *FOpenNoteData;
        auto* foot = dynamic_cast<TRVFootnoteItemInfo*>(data.GetItem(FOpenNote));
        if (!foot) break;
        auto note = std::make_unique<TRVEndnoteItemInfo>(&data, foot->TextStyleNo, 1, false);
        note->ParaNo = foot->ParaNo;
        note->ItemOptions = foot->ItemOptions;
        note->Tag = foot->Tag;
        note->Hint = foot->Hint;
        note->Checkpoint = std::move(foot->Checkpoint);
        if (note->Checkpoint) note->Checkpoint->Item = note.get();
        TCustomRVNoteItemInfo* placed = note.get();
        AnsiString text = data.GetItemText(FOpenNote);
        // Has to happen while the footnote still exists, so that the list of sequences is not left
        // with an item that the Delete below removes.
        data.RemoveSeqFromList(foot, false);
        // What was read into the footnote goes with it.
        if (FLastMarkerData == foot->Document.get()) FLastMarker = -1;
        // The remembered marker and reference lie in the footnote's document. They are compared
        // with it before the deletion takes that document away.
        if (FLastNoteRefData == foot->Document.get()) FLastNoteRef = -1;
        data.ItemList->Delete(FOpenNote);
        data.ItemList->InsertObject(FOpenNote, text, std::move(note));
        placed->Inserted(&data, FOpenNote);
        data.AddSeqInList(FOpenNote);
        // The old document went with the footnote, so reading goes on in the endnote's. The stack
        // entry needs no change, as it names the document around the note.
        FCurrent = placed->Document.get();
        break;
    }
    case rtf_ne_End:
        // A reference met before the end of a note is not the start of the next one.
        FLastNoteRef = -1;
        if (FTextNoteDepth >= 0) {
            // Tables its text left open end with it.
            while (int(FSubStack.size()) > FTextNoteDepth && FSubStack.back()->Table)
                TableEnd(true);
            // The text was read in place, without an entry on the stack, so there is no document
            // to return to.
            FTextNoteDepth = -1;
            break;
        }
        // Tables the note left open end with it.
        while (!FSubStack.empty() && int(FSubStack.size()) > FOpenNoteDepth && FSubStack.back()->Table)
            TableEnd(true);
        // With no entry left, or a stack of another depth than the note's, the top entry is not
        // this note's and must not be popped.
        if (FSubStack.empty() || (FOpenNoteDepth > 0 && int(FSubStack.size()) != FOpenNoteDepth)) break;
        FCurrent = FSubStack.back()->Document;
        FRow = FSubStack.back()->Row;
        FCol = FSubStack.back()->Col;
        FSubStack.pop_back();
        // Clearing these makes StartsNoteBody false again and makes a late endnote event do
        // nothing.
        FOpenNoteData = nullptr;
        FOpenNote = -1;
        FOpenNoteDepth = 0;
        break;
    }
    // The current document may have changed in any of the cases, and style lookups have to use the
    // styles of the one being filled now.
    FStyle = FCurrent->GetRVStyle();
}

// ---------------------------------------------------------------- bookmarks, breaks, headers

void TRVRTFImportRun::BookmarkStart(const AnsiString& Name) {
    // The name waits for the next item placed, which receives it in TakePendingCheckpoint. A
    // second bookmark before that item replaces the first.
    FPendingCheckpoint = Name;
    FHasPendingCheckpoint = true;
}

void TRVRTFImportRun::RequiredPageBreak() {
    // The break is remembered by its document, so an item placed in another one, such as a note's
    // text, does not use it up.
    FPageBreakData = FCurrent;
}

void TRVRTFImportRun::HeaderFooter(TRVRTFHeaderFooterType HFType, bool Starting, bool& Supported) {
    // Stays false unless there is a document to receive this kind of text, which includes every
    // call for an end.
    Supported = false;
    if (!Starting) {
        // Both headers and footers end by going back to the root.
        FCurrent = Root;
    } else if (HFType == rtf_hf_Header && Props.Header) {
        FCurrent = Props.Header;
        // Emptied at each start, so that of several headers in one file the last one read is what
        // remains.
        FCurrent->Clear();
        Supported = true;
        // Turns twips into whole millimetres, as 127/7200 equals 25.4/1440: 720 twips are 12.7 mm
        // and are stored as 13.
        Props.HeaderY = int(std::lround(Reader->HeaderY() * 127.0 / 7200));
    } else if (HFType == rtf_hf_Footer && Props.Footer) {
        FCurrent = Props.Footer;
        FCurrent->Clear();
        Supported = true;
        Props.FooterY = int(std::lround(Reader->FooterY() * 127.0 / 7200));
    }
    FStyle = FCurrent->GetRVStyle();
}

void TRVRTFImportRun::EndParsing() {
    // Text inserted into an existing document must not change that document's page, so only a load
    // takes the parameters over.
    if (FInsertMode || !Props.ReadDocParameters) return;
    // The parameters belong to the outermost document, even when the text was loaded into one
    // nested in it.
    TRVDocParameters& params = *Root->GetOuterRootData()->GetDocParameters(true);
    const TRVRTFDocProperties& doc = Reader->State().Doc();
    params.PageWidth = params.FromTwips(doc.PaperWidth);
    params.PageHeight = params.FromTwips(doc.PaperHeight);
    params.LeftMargin = params.FromTwips(doc.LeftMargin);
    params.RightMargin = params.FromTwips(doc.RightMargin);
    params.TopMargin = params.FromTwips(doc.TopMargin);
    params.BottomMargin = params.FromTwips(doc.BottomMargin);
    params.ZoomPercent = doc.ViewScale;
    static const TRVZoomMode modes[] = {rvzmCustom, rvzmFullPage, rvzmPageWidth};
    // A zoom kind above 2 has no entry in the table and leaves the mode as it was.
    if (doc.ViewZoomKind <= 2) params.ZoomMode = modes[doc.ViewZoomKind];
    params.MirrorMargins = doc.MirrorMargins;
    params.Orientation = doc.Landscape ? poLandscape : poPortrait;
    // A distance of 0 or less leaves the document's existing value, and the same goes for the
    // footer.
    if (Reader->HeaderY() > 0) params.HeaderY = params.FromTwips(Reader->HeaderY());
    if (Reader->FooterY() > 0) params.FooterY = params.FromTwips(Reader->FooterY());
}

// ---------------------------------------------------------------- placing

void TRVRTFImportRun::TakePendingCheckpoint(TCustomRVItemInfo& Item) {
    if (!FHasPendingCheckpoint) return;
    // The waiting bookmark is used up even when the item already has a checkpoint, which is then
    // kept.
    FHasPendingCheckpoint = false;
    if (Item.Checkpoint) return;
    Item.Checkpoint = std::make_unique<TRVCPInfo>();
    Item.Checkpoint->Name = FPendingCheckpoint;
    // The item is not in a list yet, so this is the index it is about to get: FIndex in the root,
    // the end in any other document.
    Item.Checkpoint->ItemNo = FCurrent == Root ? FIndex : FCurrent->ItemCount();
}

// The way every item goes: its break flags are set, a waiting bookmark and page break are applied,
// and it is then joined to the text before it or handed to the sub-document or the root.
void TRVRTFImportRun::Place(std::unique_ptr<TCustomRVItemInfo> Item, AnsiString Text,
                            TRVRTFPosition Position) {
    // The reader goes on with the paragraph around the note, but the note's
    // body begins a paragraph of its own, with its marker.
    if (StartsNoteBody()) Position = rtf_ts_NewPara;
    // A frame's list items are numbered apart from the document's, as
    // LibreOffice numbers the text of its frames.
    if (Item->StyleNo == rvsListMarker && !FMovingOut && Reader->InFrameText())
        NumberInFrame(static_cast<TRVMarkerItemInfo&>(*Item));
    switch (Position) {
    case rtf_ts_ContinuePara:
        Item->SetContinuesParagraph(true);
        break;
    case rtf_ts_NewLine:
        Item->SetLineBreakBefore(true);
        // Some items do not keep the line break flag. Reading it back shows this, and such an item
        // begins a paragraph.
        if (!Item->GetLineBreakBefore()) Item->SetContinuesParagraph(false);
        break;
    case rtf_ts_NewPara:
        Item->SetContinuesParagraph(false);
        Item->SetLineBreakBefore(false);
        // A paragraph a text frame parted keeps its number before the frame.
        if (Item->StyleNo != rvsListMarker && Item->StyleNo != rvsTable && !FMovingOut &&
            !Reader->ParagraphGoesOn() && PlaceMarker()) {
            // PlaceMarker has put a list marker in front, so the marker begins the paragraph, and
            // this item goes on in it with the marker's paragraph style.
            Item->SetContinuesParagraph(true);
            Item->ParaNo = ParaStyleAt(rtf_ts_ContinuePara);
        }
        break;
    }
    // Comes before the attempt to join, because an item with a checkpoint has to stay an item of
    // its own.
    TakePendingCheckpoint(*Item);
    if (FPageBreakData == FCurrent) {
        // A table cell cannot begin a page; there the break only begins a
        // paragraph.
        if (TRVRTFSubDataInfo* table = TopTable(); table && FCurrent == &table->Table->CurrentCell()) {
            Item->SetContinuesParagraph(false);
            Item->SetLineBreakBefore(false);
        } else {
            Item->SetPageBreakBefore(true);
        }
        FPageBreakData = nullptr;
    }
    // Joining is for loads only. In an insertion the items stay as they were read, and the text
    // already in the document is not extended.
    if (!FInsertMode && AppendToPreviousText(*Item, Text)) return;
    if (FCurrent != Root) {
        PlaceInSubDocument(std::move(Item), std::move(Text));
        return;
    }
    PlaceInRoot(Item, Text);
}

// Returns true when the text was added to the last item and no new item is needed. Everything that
// distinguishes two items has to match: style, Unicode form, hint, tag and paragraph style.
bool TRVRTFImportRun::AppendToPreviousText(const TCustomRVItemInfo& Item, const AnsiString& Text) {
    // Longer runs start an item of their own, so that appending stays cheap.
    constexpr std::size_t MaxJoinedText = 65536;
    TCustomRVData& data = *FCurrent;
    int last = data.ItemCount() - 1;
    if (Item.StyleNo < 0 || !Item.GetContinuesParagraph() || Item.Checkpoint || last < 0) return false;
    // In the root the item before belongs to this read only after the first one was placed, and
    // there must be nothing behind the place of insertion, as the text is added to the document's
    // last item.
    if (&data == Root && (FFirstItem || FIndex != data.ItemCount())) return false;
    const TCustomRVItemInfo& prev = data.LiveItem(last);
    const AnsiString& prevText = data.GetItemText(last);
    // The length is tested before joining, so a text just below the limit still takes one more
    // run, however long.
    if (prev.StyleNo != Item.StyleNo || prev.IsUnicode() != Item.IsUnicode() || prev.Hint != Item.Hint ||
        !TagsAreEqual(prev.Tag, Item.Tag) || prev.ParaNo != Item.ParaNo || prevText.size() >= MaxJoinedText)
        return false;
    // A style that protects its text from change or from joining keeps each run separate.
    if (FStyle && Item.StyleNo < FStyle->TextStyles().Count() &&
        (FStyle->TextStyles()[Item.StyleNo]->Protection & (rvprModifyProtect | rvprConcateProtect)))
        return false;
    // The raw bytes can simply be put one after the other, since both texts were found to have the
    // same style and the same Unicode form.
    data.ItemList->AppendString(last, Text);
    // New content in the cell being filled means that the row is not complete, even if it was
    // marked so before.
    if (TRVRTFSubDataInfo* table = TopTable(); table && &data == &table->Table->CurrentCell())
        table->RowComplete = false;
    return true;
}

// Sub-documents, that is cells, notes, headers and footers, are filled only at their end, so no
// index is kept for them.
void TRVRTFImportRun::PlaceInSubDocument(std::unique_ptr<TCustomRVItemInfo> Item, AnsiString Text) {
    TCustomRVData& data = *FCurrent;
    const bool special = Item->StyleNo < 0;
    int count = data.ItemCount();
    bool inLine = Item->ItemOptions & (ioContinuesParagraph | ioLineBreakBefore);
    // The first item of a document, and one after an item that takes a full line, has no line to
    // continue and must begin a paragraph.
    if (inLine && (count == 0 || data.LiveItem(count - 1).GetBoolValue(iqFullLine))) {
        Item->SetContinuesParagraph(false);
        Item->SetLineBreakBefore(false);
    }
    if (Item->GetBoolValue(iqFullLine)) {
        Item->SetContinuesParagraph(false);
        Item->SetLineBreakBefore(false);
    }
    // An item that does not start a paragraph keeps its paragraph's style.
    if (!Item->StartsParagraph() && count > 0) Item->ParaNo = data.LiveItem(count - 1).ParaNo;
    Item->Inserting(&data, Text, false);
    bool isMarker = Item->StyleNo == rvsListMarker;
    bool isNoteRef = special && dynamic_cast<TRVNoteReferenceItemInfo*>(Item.get()) != nullptr;
    TCustomRVItemInfo* item = Item.get();
    data.ItemList->AddObject(std::move(Text), std::move(Item));
    int index = data.ItemCount() - 1;
    LinkCheckpoint(data, index);
    item->Inserted(&data, index);
    // MeetBoxAbove comes first because it may give the item another paragraph style, and
    // NoteBoxParagraph records the style it finds.
    MeetBoxAbove(data, index);
    NoteBoxParagraph(data, index);
    // Text items are neither sequences nor markers.
    if (special) {
        data.AddSeqInList(index);
        data.AddMarkerInList(index);
    }
    if (isNoteRef) {
        FLastNoteRef = index;
        FLastNoteRefData = &data;
    }
    if (isMarker) {
        FLastMarker = index;
        FLastMarkerData = &data;
    }
    if (TRVRTFSubDataInfo* table = TopTable(); table && &data == &table->Table->CurrentCell())
        table->RowComplete = false;
}

// Returns false when the insertion handler did not leave the item in the document. The first item
// takes a path of its own, since there a handler can decide how the text joins what is already
// present.
bool TRVRTFImportRun::PlaceInRoot(std::unique_ptr<TCustomRVItemInfo>& Item, AnsiString& Text) {
    const bool special = Item->StyleNo < 0;
    bool isMarker = Item->StyleNo == rvsListMarker;
    bool isNoteRef = special && dynamic_cast<TRVNoteReferenceItemInfo*>(Item.get()) != nullptr;
    // Reads Item, so it has to be called before the item is moved into the list.
    auto cannotContinue = [&] {
        return FIndex <= 0 || FIndex > Root->ItemCount() ||
               Root->LiveItem(FIndex - 1).GetBoolValue(iqFullLine) || Item->GetBoolValue(iqFullLine);
    };
    if (FFirstItem) {
        // In an insertion the flags are left as they are for the handler, which decides how the
        // first item meets the existing text.
        if (!FInsertMode && cannotContinue()) {
            Item->SetContinuesParagraph(false);
            Item->SetLineBreakBefore(false);
        }
        int index = FIndex;
        bool fullReformat = false, left = false;
        bool ok = Props.OnInsertLoadedItem
                      ? Props.OnInsertLoadedItem(*Root, index, Text, Item, FInsertMode, fullReformat, left)
                      : DefaultInsertLoadedItem(*Root, index, Text, Item, FInsertMode, fullReformat, left);
        // The request is only ever added to, so an item that needs no reformatting does not cancel
        // an earlier one that did.
        Props.FullReformat = Props.FullReformat || fullReformat;
        // A refusal ends the whole read by an exception and does not just skip this item.
        if (!ok) DoAbort();
        // FFirstItem stays set here, so the next item is again offered to the handler as the
        // first.
        if (!left || index < 0 || index >= Root->ItemCount()) return false;
        LinkCheckpoint(*Root, index);
        MeetBoxAbove(*Root, index);
        NoteBoxParagraph(*Root, index);
        // The index is the one left after the insertion, which can differ from the one asked for,
        // and the following items go right behind it.
        FirstItemPlaced = index;
        FIndex = index + 1;
        FFirstItem = false;
        if (isMarker) {
            FLastMarker = index;
            FLastMarkerData = Root;
        }
        FLastNoteRef = isNoteRef ? index : -1;
        FLastNoteRefData = Root;
        return true;
    }
    if (cannotContinue()) {
        Item->SetContinuesParagraph(false);
        Item->SetLineBreakBefore(false);
    }
    if (!Item->StartsParagraph() && FIndex > 0) Item->ParaNo = Root->LiveItem(FIndex - 1).ParaNo;
    Item->Inserting(Root, Text, false);
    TCustomRVItemInfo* item = Item.get();
    Root->ItemList->InsertObject(FIndex, std::move(Text), std::move(Item));
    LinkCheckpoint(*Root, FIndex);
    item->Inserted(Root, FIndex);
    MeetBoxAbove(*Root, FIndex);
    NoteBoxParagraph(*Root, FIndex);
    if (special) {
        Root->AddSeqInList(FIndex);
        Root->AddMarkerInList(FIndex);
    }
    if (isMarker) {
        FLastMarker = FIndex;
        FLastMarkerData = Root;
    }
    // In the root any other item clears the remembered reference, so a note attaches only to a
    // reference placed directly before it.
    FLastNoteRef = isNoteRef ? FIndex : -1;
    FLastNoteRefData = Root;
    ++FIndex;
    ++Props.InsertedItemCount;
    return true;
}

// ---------------------------------------------------------------- frames' lists

void TRVRTFImportRun::NumberInFrame(TRVMarkerItemInfo& Marker) {
    // A list number outside the collection cannot be copied, so the marker keeps it.
    if (!FStyle || Marker.ListNo < 0 || Marker.ListNo >= FStyle->ListStyles().Count()) return;
    // Each list gets one copy, shared by all frames. With four list styles, the first marker of
    // list 2 makes copy number 4, and later frame markers of list 2 use 4 again. The -1 only holds
    // the place until the copy's index is known.
    auto [frameList, added] = FFrameLists.try_emplace(Marker.ListNo, -1);
    if (added) {
        TRVListInfos& styles = FStyle->ListStyles();
        TRVListInfo& copy = *styles.Add();
        copy.Assign(styles[Marker.ListNo]);
        copy.Standard = false;
        frameList->second = styles.Count() - 1;
    }
    Marker.ListNo = frameList->second;
}

// The levels are copied once more at the end, so that the copies have them as they stand after the
// whole file was read and not as they were at the first marker in a frame.
void TRVRTFImportRun::CompleteFrameLists() {
    if (!FStyle) return;
    TRVListInfos& styles = FStyle->ListStyles();
    for (const auto& [list, frameList] : FFrameLists)
        styles[frameList]->Levels().Assign(&styles[list]->Levels());
}

// ---------------------------------------------------------------- boxes one under another

namespace {

// Other word processors draw paragraphs one under another with equal
// borders and box edges as one box.
bool BoxedAlike(const TRVRTFParaProperties& Upper, const TRVRTFParaProperties& Lower) {
    // Both paragraphs need a border, as it is compared by value. A box's left edge is the leftmost
    // of the indents: a left indent of 720 with a first line of -360 gives 360, the same as a left
    // indent of 360 with a first line of 200.
    return *Upper.Border == *Lower.Border &&
           Upper.LeftIndent + std::min(Upper.FirstIndent, 0) ==
               Lower.LeftIndent + std::min(Lower.FirstIndent, 0) &&
           Upper.RightIndent == Lower.RightIndent;
}

} // namespace

// Compares each bordered paragraph with the one remembered just before it, and where the two make
// one box gives both of them styles that show it.
void TRVRTFImportRun::MeetBoxAbove(TCustomRVData& Data, int Index) {
    TCustomRVItemInfo& item = Data.LiveItem(Index);
    if (!item.StartsParagraph()) return;
    std::optional<TBoxedParagraph> above = std::move(FLastBoxed);
    // Moving from an optional does not empty it. With the reset, each early return below also ends
    // the run of boxes, so a paragraph without a border parts those around it.
    FLastBoxed.reset();
    const TRVRTFParaProperties& read = Reader->State().Para();
    if (FMovingOut || !FStyle || FStyle->ParaStyles().Count() == 0 ||
        Props.ParaStyleMode != rvrsAddIfNeeded || item.GetBoolValue(iqFullLine) || !read.HasBorders() ||
        read.FrameLine)
        return;
    TBoxedParagraph box{&Data, Index, item.ParaNo, Reader->ParagraphGoesOn() ? GoingOn(read) : read};
    // Only a paragraph whose style its properties chose.
    if (ParaStyleFor(box.Para) != item.ParaNo) return;
    // The paragraph just above, in this document, nothing between them.
    bool next = above && above->Document == &Data && above->Index < Index &&
                Data.LiveItem(above->Index).ParaNo == above->ParaNo && BoxedAlike(above->Para, box.Para);
    // Items between the two are fine while they belong to the upper paragraph. One that starts a
    // paragraph of its own parts the boxes.
    for (int i = next ? above->Index + 1 : Index; i < Index && next; ++i)
        next = !Data.LiveItem(i).StartsParagraph();
    if (next) {
        // A line between the two where both ask for one; a box of its own
        // where only the upper one does.
        if (!above->Para.BorderBetween) {
            box.Above = TRVRTFBoxMeeting::Joined;
            // The upper paragraph keeps how it meets the one above it and is now also joined
            // below. In a run of three, the middle one is therefore restyled twice, once for each
            // neighbour.
            const int upper = ParaStyleFor(above->Para, above->Above, true);
            // Only items that still have the remembered style are changed.
            for (int i = above->Index; i < Index; ++i)
                if (TCustomRVItemInfo& own = Data.LiveItem(i); own.ParaNo == above->ParaNo)
                    own.ParaNo = upper;
        } else if (box.Para.BorderBetween) {
            box.Above = TRVRTFBoxMeeting::Between;
        }
        if (box.Above != TRVRTFBoxMeeting::Apart)
            item.ParaNo = box.ParaNo = ParaStyleFor(box.Para, box.Above);
    }
    // Stored with the way it meets the upper box, which is needed again if the next paragraph
    // joins this one.
    FLastBoxed = std::move(box);
}

// ---------------------------------------------------------------- text frames' boxes

void TRVRTFImportRun::NoteBoxParagraph(TCustomRVData& Data, int Index) {
    const TRVRTFParaProperties& para = Reader->State().Para();
    // Only a style chosen by the properties can take the bottom side; rows
    // of a table that become paragraphs are no frame's.
    if (!para.FrameLine || FMovingOut || !FStyle || FStyle->ParaStyles().Count() == 0 ||
        Props.ParaStyleMode == rvrsUseSpecified)
        return;
    const TCustomRVItemInfo& item = Data.LiveItem(Index);
    // Each paragraph start replaces the record, so when the frame ends it names the frame's last
    // paragraph, the one to get the bottom side.
    if (item.StartsParagraph())
        FBoxParagraph =
            TBoxParagraph{&Data, Index, item.ParaNo, Reader->ParagraphGoesOn() ? GoingOn(para) : para};
}

// The bottom side is known only when the frame ends, after its last paragraph was placed, so that
// paragraph is restyled afterwards.
void TRVRTFImportRun::FrameBoxEnd(const TRVRTFBorderSide& Bottom) {
    if (!FBoxParagraph) return;
    TBoxParagraph box = std::move(*FBoxParagraph);
    FBoxParagraph.reset();
    TCustomRVData& data = *box.Document;
    // In the root the items from FIndex on were there before the read and must not be touched.
    const int end = &data == Root ? FIndex : data.ItemCount();
    // The paragraph as it was placed, with the style its properties give.
    if (box.Index >= end || !data.GetItem(box.Index) || data.LiveItem(box.Index).ParaNo != box.ParaNo ||
        ParaStyleFor(box.Para) != box.ParaNo || !box.Para.Border)
        return;
    box.Para.Border->Sides[rtf_side_Bottom] = Bottom;
    const int closed = ParaStyleFor(box.Para);
    for (int i = box.Index; i < end; ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        if (!item) continue;
        // The next paragraph's start ends the box, and the first item is exempt because it starts
        // the paragraph itself.
        if (i > box.Index && item->StartsParagraph()) break;
        if (item->ParaNo == box.ParaNo) item->ParaNo = closed;
    }
}

// ---------------------------------------------------------------- what table builders get

void TRVRTFImportRun::PlaceItem(std::unique_ptr<TCustomRVItemInfo> Item, const AnsiString& Text,
                                TRVRTFPosition Position) {
    bool moving = FMovingOut;
    // While this is set, Place does not begin a note's body, number a frame's list or put a marker
    // in front, and the box methods do nothing: the item was read before and already went through
    // all that.
    FMovingOut = true;
    // The former value comes back, not simply false, so calls within calls work, and an exception
    // restores it too.
    TScopeGuard restore([&] { FMovingOut = moving; });
    // The checkpoint is taken off and only its name is left waiting, so Place makes a new one with
    // the index and links of the new position.
    std::unique_ptr<TRVCPInfo> checkpoint = std::move(Item->Checkpoint);
    if (checkpoint) {
        FPendingCheckpoint = checkpoint->Name;
        FHasPendingCheckpoint = true;
    }
    // An item that begins a paragraph keeps the style it brought. One that continues takes that of
    // the text before it.
    if (Position != rtf_ts_NewPara) Item->ParaNo = ParaStyleAt(rtf_ts_ContinuePara);
    Place(std::move(Item), Text, Position);
}

// Places a tab in the form the styles ask for: a tab item where SpacesInTab is 0, otherwise text
// with whatever ReplaceTabs makes of the tab.
void TRVRTFImportRun::PlaceTab(int TextStyleNo, int ParaNo, TRVRTFPosition Position) {
    bool moving = FMovingOut;
    FMovingOut = true;
    TScopeGuard restore([&] { FMovingOut = moving; });
    std::unique_ptr<TCustomRVItemInfo> item;
    AnsiString text;
    if (FStyle && FStyle->SpacesInTab == 0) {
        auto tab = std::make_unique<TRVTabItemInfo>(FCurrent);
        tab->TextStyleNo = TextStyleNo;
        item = std::move(tab);
    } else {
        bool unicode = FStyle && TextStyleNo < FStyle->TextStyles().Count() &&
                       FStyle->TextStyles()[TextStyleNo]->Unicode;
        // The tab has to be in the style's own form, two bytes for a Unicode style and one
        // otherwise, to match the flag set on the item below.
        text =
            FCurrent->ReplaceTabs(unicode ? WideToRawUnicode(u"\t") : AnsiString("\t"), TextStyleNo, unicode);
        item = RVTextItemClass.Create(FCurrent);
        item->StyleNo = TextStyleNo;
        if (unicode) item->ItemOptions |= ioUnicodeText;
    }
    item->ParaNo = Position == rtf_ts_NewPara ? ParaNo : ParaStyleAt(rtf_ts_ContinuePara);
    Place(std::move(item), text, Position);
}
