// RTF that the engine's own writer makes from random documents reads back
// as the same document: the checker finds nothing, and item by item the
// text, formatting, paragraphs, lists, pictures, notes, sequences,
// bookmarks and hyperlinks are what they were.
#include <random>

#include "RVRTFTestSupport.h"
#include "richtext/engine/items/RVLabelItem.h"

namespace {

// Builds a document that depends on the seed alone, so a failing seed can be run again. All
// choices draw from one generator in sequence: adding, removing or moving a Pick call changes
// everything chosen after it, and with it the documents of all seeds.
class TRandomDocument {
public:
    explicit TRandomDocument(uint32_t Seed) : FRandom(Seed) {}

    // Styles come first because the paragraphs refer to them by index: text styles 0 to 5,
    // paragraph styles 0 to 3 and list style 0. Changing one of these counts means changing the
    // matching Pick ranges in AddText and AddParagraph.
    void Build(TRVRTFDocument& Data) {
        TRVStyle& style = *Data.Style;
        style.TextStyles().Clear();
        static const char* const fonts[] = {"Arial", "Times New Roman", "Courier New"};
        // Styles 0 to 3 are ordinary, 4 holds Unicode text and 5 is the hyperlink style. AddText
        // picks among 0 to 4 only, so style 5 is used just for links.
        for (int i = 0; i < 6; ++i) {
            TFontInfo& t = *style.TextStyles().Add();
            t.FontName = fonts[Pick(3)];
            t.Size = 8 + Pick(10);
            // Any combination of the four lowest style flags, from 0 for none to 15 for all of
            // them.
            t.Style = TFontStyles(Pick(16));
            if (Pick(3) == 0) t.Color = RGB(Pick(256), Pick(256), Pick(256));
            if (Pick(5) == 0) t.BackColor = RGB(Pick(256), Pick(256), Pick(256));
            // Adding 1 skips the value 0, which the styles not chosen here are left to cover.
            if (Pick(6) == 0) t.SubSuperScriptType = TRVSubSuperScriptType(1 + Pick(2));
            if (Pick(6) == 0) t.StyleEx = rvfsAllCaps;
            if (Pick(6) == 0) t.CharScale = 50 + 10 * Pick(10);
            if (i == 4) t.Unicode = true;
            if (i == 5) {
                t.Jump = true;
                // Added with |= so that the flags picked above survive.
                t.Style |= fsUnderline;
            }
        }
        style.ParaStyles().Clear();
        for (int i = 0; i < 4; ++i) {
            TParaInfo& p = *style.ParaStyles().Add();
            p.Alignment = TRVAlignment(Pick(4));
            p.LeftIndent = Pick(3) * 12;
            p.RightIndent = Pick(2) * 6;
            p.FirstIndent = Pick(3) * 8;
            p.SpaceBefore = Pick(3) * 4;
            p.SpaceAfter = Pick(3) * 4;
            if (Pick(3) == 0) p.LineSpacing = 150;
            if (Pick(3) == 0) p.Options = rvpaoKeepWithNext;
            if (Pick(4) == 0) p.Background().Color = RGB(200, 220, Pick(256));
            if (Pick(4) == 0) {
                TRVTabInfo& tab = *p.Tabs().Add();
                // Positions run from 100 to 199. A paragraph style gets one tab at most, so no two
                // tabs can share a position or stand out of order.
                tab.SetPosition(100 + Pick(100));
                tab.Align = TRVTabAlign(Pick(3));
            }
        }
        // The one list level that AddParagraph's markers use. Its format and its indents 36 and 12
        // come back in the marker's Look in Runs.
        TRVListLevel& decimal = *style.ListStyles().Add()->Levels().Add();
        decimal.ListType = rvlstDecimal;
        decimal.FormatString = "%s.";
        decimal.LeftIndent = 36;
        decimal.MarkerIndent = 12;
        decimal.FirstIndent = 0;

        int paragraphs = 1 + Pick(12);
        for (int p = 0; p < paragraphs; ++p)
            AddParagraph(Data, p);
    }

private:
    // Gives 0 to N-1; N must be above zero, as it is the divisor. The plain remainder gives the
    // same documents with every standard library, which std::uniform_int_distribution would not
    // promise.
    int Pick(int N) { return int(FRandom() % uint32_t(N)); }

    // The braces and the backslash are RTF's own control characters, so these words come back
    // whole only if the writer escapes them. The Pick range has to equal the number of words.
    AnsiString Word() {
        static const char* const words[] = {"Отчёт",    "мотивация",   "Luvora", "шкала",   "тест",
                                            "{braces}", "back\\slash", "ёлка",   "Ивановъ", "end."};
        return Utf8ToAnsi(words[Pick(10)]);
    }

    // A new paragraph passes its ParaNo; -1 makes the item continue the paragraph before it. If
    // the previous item has the picked style, the next one is taken: 2 becomes 3, and 4 wraps
    // round to 0.
    void AddText(TRVRTFDocument& Data, int ParaNo, bool NewParagraph) {
        int styleNo = Pick(5);
        // Neighbours of one style would be read as one run.
        if (!NewParagraph && Data.ItemCount() > 0 && Data.GetItemStyle(Data.ItemCount() - 1) == styleNo)
            styleNo = (styleNo + 1) % 5;
        AnsiString text = Word();
        if (Pick(2)) text += " " + Word();
        // Style 4 is the Unicode style and takes wide text. The Greek letters do not exist in code
        // page 1251, so they survive only if they are written as Unicode.
        if (styleNo == 4)
            Data.AddWideTextTag(u"αβγ " + RVCodePageToWide(1251, text), styleNo, NewParagraph ? ParaNo : -1,
                                0);
        else
            Data.AddTextItemTag(text, styleNo, NewParagraph ? ParaNo : -1, 0);
    }

    // Of ten kinds, 0 is a list item, 1 a picture, 2 an empty paragraph and the other seven are
    // text. Up to four further items then follow in the same paragraph.
    void AddParagraph(TRVRTFDocument& Data, int Index) {
        int paraNo = Pick(4);
        int kind = Pick(10);
        // Taken before anything is added, so that the page break below can be set on the
        // paragraph's first item.
        int first = Data.ItemCount();
        if (kind == 0) {
            // The marker starts the paragraph, which is why the word after it is added with -1.
            Data.ApplyListMarker(-1, 0, 0, 1, false, paraNo);
            Data.AddTextItemTag(Word(), 0, -1, 0);
        } else if (kind == 1) {
            auto picture = std::make_unique<TRVGraphicItemInfo>(
                &Data, std::make_unique<TRVBitmapImage>(2 + 2 * Pick(5), 1 + Pick(6)), vaBaseline);
            // Half of the pictures are shown at twice their pixel width, so that the shown size
            // and the image's own size have to be kept apart.
            if (Pick(2)) picture->ImageWidth = picture->Image->Width() * 2;
            picture->ParaNo = paraNo;
            Data.AddItem("", std::move(picture));
        } else if (kind == 2) {
            Data.AddTextItemTag("", 0, paraNo, 0);
        } else {
            // The paragraph's index in the name keeps the bookmark names of one document distinct.
            if (Pick(5) == 0) Data.AddCheckpoint("mark" + IntToStr(Index), false, 0);
            AddText(Data, paraNo, true);
        }
        // The first paragraph is left out, so no document starts with a page break.
        if (Index > 0 && Pick(6) == 0) Data.LiveItem(first).SetPageBreakBefore(true);
        // An empty paragraph gets nothing more, or it would no longer be empty.
        int more = kind == 2 ? 0 : Pick(5);
        for (int i = 0; i < more; ++i) {
            // The values 5 and 6 both go to the default branch, so two in seven of the further
            // items are plain text.
            switch (Pick(7)) {
            case 0: {
                auto tab = std::make_unique<TRVTabItemInfo>(&Data);
                tab->TextStyleNo = 0;
                tab->ParaNo = -1;
                Data.AddItem("", std::move(tab));
                break;
            }
            case 1: {
                AnsiString target = "http://example.ru/" + IntToStr(Pick(100));
                // The link's target travels in the item's tag, where the other text items have 0.
                // Runs tells links from plain text by that.
                Data.AddTextItemTag("link", 5, -1, target);
                break;
            }
            case 2: {
                auto seq = std::make_unique<TRVSeqItemInfo>(&Data, "Table", TRVSeqType(Pick(5)), 0, 0, false);
                seq->ParaNo = -1;
                Data.AddItem("", std::move(seq));
                break;
            }
            case 3: {
                // The note owns a document of its own, filled before the note is moved into Data,
                // since the pointer is empty afterwards. The reference mark opens the note's
                // paragraph and the word continues it.
                auto note = std::make_unique<TRVFootnoteItemInfo>(&Data, 0, 1, false);
                note->ParaNo = -1;
                auto ref = std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), 0);
                ref->ParaNo = 0;
                note->Document->AddItem("", std::move(ref));
                note->Document->AddTextItemTag(" " + Word(), 1, -1, 0);
                Data.AddItem("", std::move(note));
                break;
            }
            case 4: {
                // A line break inside the paragraph.
                std::unique_ptr<TCustomRVItemInfo> item = RVTextItemClass.Create(&Data);
                // Only styles 0 to 3 fit here: Word gives narrow text, while style 4 wants wide
                // text and style 5 is for links.
                item->StyleNo = Pick(4);
                item->ParaNo = -1;
                item->SetLineBreakBefore(true);
                Data.AddItem(Word(), std::move(item));
                break;
            }
            default:
                AddText(Data, paraNo, false);
                break;
            }
        }
    }

    std::mt19937 FRandom;
};

// Adjacent text items of one look, as the reader gives them back.
struct TRun {
    std::string Kind;
    WideString Text;
    // PageBreak is compared separately from Para, because it belongs to the item and not to the
    // paragraph's style.
    bool ParaStart = false, LineBreak = false, PageBreak = false;
    // Para is filled only for a run that starts a paragraph. Extra collects what has no field of
    // its own: bookmark, link target, marker text, a note's contents or a sequence's values.
    std::string Look, Para, Extra;
};

// Only properties listed here are compared, so a new one must be added to be tested. The font name
// ignores case. The Unicode flag is left out, which lets text match whether it is stored narrow or
// wide, as Runs turns both into wide text.
std::string TextLook(const TFontInfo& T) {
    return AnsiLowerCase(T.FontName) + "/" + std::to_string(T.Size) + "/" + std::to_string(T.Style) + "/" +
           std::to_string(T.Color) + "/" + std::to_string(T.BackColor) + "/" +
           std::to_string(T.SubSuperScriptType) + "/" + std::to_string(T.StyleEx) + "/" +
           std::to_string(T.CharScale) + "/" + std::to_string(T.Jump) + "/" + std::to_string(T.Charset);
}

// A list paragraph is written with its list level's indents, which it is
// laid out with: its own do not count.
std::string ParaLook(const TParaInfo& P, bool List) {
    // The slashes stay where a list's indents are dropped, so the remaining values keep their
    // places: alignment 0, right indent 6 and space before 4 begin as "0//6//4/".
    std::string look = std::to_string(P.Alignment) + "/" + (List ? "" : std::to_string(P.LeftIndent)) + "/" +
                       std::to_string(P.RightIndent) + "/" + (List ? "" : std::to_string(P.FirstIndent)) +
                       "/" + std::to_string(P.SpaceBefore) + "/" + std::to_string(P.SpaceAfter) + "/" +
                       std::to_string(P.LineSpacing) + "/" + std::to_string(P.Options) + "/" +
                       std::to_string(P.Background().Color);
    for (int i = 0; i < P.Tabs().Count(); ++i)
        look += "/tab" + std::to_string(P.Tabs()[i]->Position()) + "," + std::to_string(P.Tabs()[i]->Align);
    return look;
}

// Declared ahead because Runs and NoteText call each other: a note's text is made from the runs of
// its own document.
std::vector<TRun> Runs(const TCustomRVData& Data);

// Flattens a note into one string that fits in Extra, such as "ref:[];" followed by the text run
// with its look in brackets. Paragraph looks and breaks inside the note are not part of it.
std::string NoteText(const TCustomRVData& Data) {
    std::string out;
    for (const TRun& r : Runs(Data))
        out += r.Kind + ":" + WideToUtf8(r.Text) + "[" + r.Look + "];";
    return out;
}

// Turns a document into a list that can be compared with another one. Looks are spelled out as
// values and not as style numbers, so the two documents may number their styles differently.
std::vector<TRun> Runs(const TCustomRVData& Data) {
    TRVStyle& style = *Data.GetRVStyle();
    std::vector<TRun> runs;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        TRun run;
        run.ParaStart = item.StartsParagraph();
        run.LineBreak = item.GetLineBreakBefore();
        run.PageBreak = item.GetPageBreakBefore();
        if (run.ParaStart)
            run.Para = ParaLook(*style.ParaStyles()[item.ParaNo], item.StyleNo == rvsListMarker);
        if (item.Checkpoint) run.Extra += "#" + item.Checkpoint->Name;
        // Text items have their text style's index here, zero or above; tabs, markers and other
        // items fall through to the branches below.
        if (item.StyleNo >= 0) {
            run.Kind = "text";
            run.Text = RVCodePageToWide(0, "");
            // Narrow text is decoded by the code page of its own style, so equal bytes in
            // different charsets do not pass as equal text.
            run.Text = item.IsUnicode()
                           ? RawUnicodeToWide(Data.GetItemText(i))
                           : RVCodePageToWide(unsigned(Data.GetStyleCodePage(Data.GetItemStyle(i))),
                                              Data.GetItemText(i));
            run.Look = TextLook(*style.TextStyles()[Data.GetItemStyle(i)]);
            // get_if gives null when the tag holds something other than a string, and then the run
            // has no link part.
            if (const auto* tag = std::get_if<AnsiString>(&item.Tag)) run.Extra += "->" + *tag;
            // A continuing run of the same look and link joins the last one.
            if (!runs.empty() && !run.ParaStart && !run.LineBreak && runs.back().Kind == "text" &&
                runs.back().Look == run.Look && run.Extra.empty() &&
                runs.back().Extra.find("->") == std::string::npos) {
                // Two different styles can happen to look alike, and their neighbouring items then
                // form one run here. An item with a bookmark or a link starts a run of its own, so
                // neither mark gets lost in a merge.
                runs.back().Text += run.Text;
                continue;
            }
        } else if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&item)) {
            run.Kind = "marker";
            run.Extra += AnsiToUtf8(marker->DisplayString);
            const TRVListLevel* level = marker->GetLevelInfo(&style);
            // Without a level the look stays empty, and the marker is compared by its displayed
            // text alone.
            if (level)
                run.Look = std::to_string(level->ListType) + "/" + level->FormatString + "/" +
                           std::to_string(level->LeftIndent) + "/" + std::to_string(level->MarkerIndent);
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(&item)) {
            run.Kind = "note";
            run.Extra += NoteText(*note->Document);
        } else if (dynamic_cast<const TRVNoteReferenceItemInfo*>(&item)) {
            run.Kind = "ref";
        } else if (auto* seq = dynamic_cast<const TRVSeqItemInfo*>(&item)) {
            run.Kind = "seq";
            run.Extra += seq->SeqName + "/" + std::to_string(seq->GetNumberType()) + "/" + seq->Text;
        } else if (auto* picture = dynamic_cast<const TRVGraphicItemInfo*>(&item)) {
            run.Kind = "picture";
            run.Look = std::to_string(picture->Image->Width()) + "x" +
                       std::to_string(picture->Image->Height()) + " shown " +
                       std::to_string(picture->ImageWidth) + "x" + std::to_string(picture->ImageHeight);
        } else if (item.StyleNo == rvsTab) {
            run.Kind = "tab";
        } else {
            // Items of other kinds still get a run named by their number, so an unexpected one
            // shows up as a difference instead of vanishing.
            run.Kind = "item" + std::to_string(item.StyleNo);
        }
        runs.push_back(run);
    }
    return runs;
}

TEST(RVRTFRoundTripTest, TheWritersRtfReadsBackAsTheSameDocument) {
    // The fixed seeds 1 to 150 make every run of the test use the same documents.
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TRVRTFDocument source;
        TRandomDocument(seed).Build(source);
        // Checked before writing, so that a broken generated document is not mistaken for an error
        // of the writer or the reader.
        ASSERT_EQ(CheckRTFDocumentInvariants(source), "");
        TRVMemoryStream stream;
        ASSERT_TRUE(source.SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
        // The length is given because the stream's memory is not a terminated string.
        std::string rtf(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
        TRVRTFReadResult read = ReadChecked(rtf);
        ASSERT_EQ(read.Code, rtf_ec_OK);
        std::vector<TRun> expected = Runs(source), actual = Runs(*read.Document);
        // Has to be an ASSERT: the loop below uses one index for both lists.
        ASSERT_EQ(actual.size(), expected.size()) << Summary(source) << "\n" << Summary(*read.Document);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(i) + " of " + Summary(source));
            EXPECT_EQ(actual[i].Kind, expected[i].Kind);
            EXPECT_EQ(WideToUtf8(actual[i].Text), WideToUtf8(expected[i].Text));
            EXPECT_EQ(actual[i].ParaStart, expected[i].ParaStart);
            EXPECT_EQ(actual[i].LineBreak, expected[i].LineBreak);
            EXPECT_EQ(actual[i].PageBreak, expected[i].PageBreak);
            EXPECT_EQ(actual[i].Look, expected[i].Look);
            EXPECT_EQ(actual[i].Para, expected[i].Para);
            EXPECT_EQ(actual[i].Extra, expected[i].Extra);
        }
        // The EXPECT checks above do not end the test, so this stops after the first seed that
        // fails and keeps its messages readable.
        if (HasFailure()) break;
    }
}

// A border's side without a line keeps its space to the border (5 pixels
// here, as a text frame's box keeps the paragraphs' spacing), written as
// the border's padding in whole points; the paragraph's own space goes
// less the padding and the line, as other word processors and the reader
// add them, and reads back as it was.
TEST(RVRTFRoundTripTest, ASideWithoutALineWritesTheSpaceItReachesOverAsItsPadding) {
    // Before, After and the two Read values are in pixels, while Spaces holds the keywords
    // expected in the RTF, whose values are twips.
    struct TCase {
        const char* What;
        bool Lines; // at the top and bottom
        int Before, After;
        const char* Spaces;
        int ReadBefore, ReadAfter;
    };
    // The first and last rows differ only in the lines: a line one pixel wide takes 15 twips more
    // off the written space, so \sb15 becomes \sb0, and both still read back as 5 pixels.
    const TCase cases[] = {
        {"as much space as the padding", false, 5, 5, "\\sb15\\sa15", 5, 5},
        {"a pixel more before, a pixel less after", false, 6, 4, "\\sb10\\sa0", 6, 4},
        {"a pixel less before, a pixel more after", false, 4, 6, "\\sb0\\sa10", 4, 6},
        {"lines at the top and bottom", true, 5, 5, "\\sb0\\sa0", 5, 5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TRVRTFDocument source;
        TParaInfo& para = *source.Style->ParaStyles()[0];
        para.SpaceBefore = c.Before;
        para.SpaceAfter = c.After;
        TRVBorder& border = para.Border();
        border.Style = rvbSingle;
        border.Color = clRed;
        border.Width = 1;
        // Only the top and bottom change; the left and right sides stay visible, as the check
        // after reading expects.
        border.VisibleBorders().Top = border.VisibleBorders().Bottom = c.Lines;
        border.BorderOffsets().SetAll(5);
        source.AddTextItemTag("words", 0, 0, 0);
        TRVMemoryStream stream;
        ASSERT_TRUE(source.SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
        const std::string rtf(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
        const std::size_t words = rtf.find("words");
        // Searching backwards from the text finds the \pard of its own paragraph, so spacing
        // written earlier in the RTF cannot satisfy the check.
        const std::size_t pard = rtf.rfind("\\pard", words);
        ASSERT_NE(pard, std::string::npos) << rtf;
        EXPECT_NE(rtf.substr(pard, words - pard).find(c.Spaces), std::string::npos) << rtf.substr(pard);
        TRVRTFReadResult read = ReadChecked(rtf);
        ASSERT_EQ(read.Code, rtf_ec_OK);
        // The document must hold just this one item, which makes item 0 below the right one to ask
        // for its paragraph style.
        ASSERT_EQ(Summary(*read.Document), "words");
        const TParaInfo& back = ParaStyleOf(*read.Document, 0);
        EXPECT_EQ(back.SpaceBefore, c.ReadBefore);
        EXPECT_EQ(back.SpaceAfter, c.ReadAfter);
        EXPECT_TRUE(back.Border().VisibleBorders().IsEqualToValues(true, c.Lines, true, c.Lines));
        // The offsets must return as 5 in every row, also where the space around the paragraph is
        // smaller or larger than that.
        EXPECT_EQ(back.Border().BorderOffsets().Top, 5);
        EXPECT_EQ(back.Border().BorderOffsets().Bottom, 5);
    }
}

} // namespace
