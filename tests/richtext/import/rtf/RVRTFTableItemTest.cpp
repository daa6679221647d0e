// Tables read from RTF as table items: the grid's rows, columns, merged
// cells, nesting and look carried over, the registered builder taken by
// every read, what is read writes and reads again alike, merged cells
// that fill whole rows, as the engine's writer and LibreOffice (when
// installed) write them, and rows sized one by one: laid out where their
// boundaries put them, saved and read back (through LibreOffice too) as
// they were read, and made of their cells only.
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "RVRTFTestSupport.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/tables/RVTableCheck.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/RVLayoutTestData.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "richtext/import/RVRTFTableItemBuilder.h"
#include "richtext/import/rtf/RVRTFTableAssembler.h"
#include "support/OfficeConvert.h"
#include "support/TestSupport.h"

namespace {

std::string ItemTableText(const TRVTableItemInfo& Table);

// A cell as text: as the reader's summary, with tables spelled out.
std::string ItemCellText(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        if (i > 0) out += item.GetContinuesParagraph() ? "+" : item.GetLineBreakBefore() ? "/" : "|";
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&item))
            out += "{" + ItemTableText(*table) + "}";
        else if (item.StyleNo >= 0)
            out += ItemUtf8(Data, i);
        else if (dynamic_cast<const TRVMarkerItemInfo*>(&item))
            out += "[marker]";
        else
            out += "[item " + std::to_string(item.StyleNo) + "]";
    }
    return out;
}

// Rows in brackets, cells by commas: the text, spans above 1 ("r2",
// "c3") and the best width after ":".
std::string ItemTableText(const TRVTableItemInfo& Table) {
    std::string out;
    for (int r = 0; r < Table.RowCount(); ++r) {
        out += "[";
        bool first = true;
        for (int c = 0; c < Table.ColCount(); ++c) {
            const TRVTableCellData* cell = Table.GetCell(r, c);
            if (!cell) continue;
            if (!first) out += ",";
            first = false;
            out += ItemCellText(*cell);
            if (cell->RowSpan > 1) out += " r" + std::to_string(cell->RowSpan);
            if (cell->ColSpan > 1) out += " c" + std::to_string(cell->ColSpan);
            out += ":" + std::to_string(cell->BestWidth);
        }
        out += "]";
    }
    return out;
}

// Every table of Data (and of its cells) sound by the table's checker.
void ExpectSoundTables(const TCustomRVData& Data) {
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i))) {
            EXPECT_EQ(CheckTableInvariants(*table), "");
            EXPECT_EQ(table->Rows.HostData, &Data) << "the table knows the document that holds it";
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) ExpectSoundTables(*cell);
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(Data.GetItem(i))) {
            ExpectSoundTables(*note->Document);
        }
}

TRVRTFReadResult ReadItemTables(const std::string& Body, const std::string& Head = "") {
    TRVRTFTableItemBuilder builder;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &builder;
    TRVRTFReadResult read = ReadChecked("{\\rtf1{\\fonttbl{\\f0 Arial;}}" + Head + Body + "}", options);
    EXPECT_EQ(read.Code, rtf_ec_OK);
    ExpectSoundTables(*read.Document);
    return read;
}

std::string ItemRow(const std::string& Defs, const std::string& Cells) {
    return "\\trowd" + Defs + Cells + "\\row";
}

const std::string ItemThree = "\\trleft0\\cellx1000\\cellx2000\\cellx3000";

struct TItemCase {
    const char* Name;
    std::string Body;
    std::string Document;
};

class RVRTFTableItemCaseTest : public ::testing::TestWithParam<TItemCase> {};

TEST_P(RVRTFTableItemCaseTest, BuildsTheTable) {
    TRVRTFReadResult read = ReadItemTables(GetParam().Body);
    EXPECT_EQ(ItemCellText(*read.Document), GetParam().Document);
}

const TItemCase ItemCases[] = {
    {"SimpleGrid",
     "x\\par" + ItemRow(ItemThree, "\\pard\\intbl a\\cell b\\cell c\\cell") +
         ItemRow(ItemThree, "\\pard\\intbl d\\par e\\cell f\\cell g\\cell") + "\\pard y",
     "x|{[a:68,b:67,c:68][d|e:68,f:67,g:68]}|y"},
    {"MergedAcross",
     ItemRow("\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000", "\\pard\\intbl a\\cell b\\cell c\\cell"),
     "{[a|b:134,c:68]}"},
    {"MergedDown",
     ItemRow("\\clvmgf\\cellx1000\\cellx2000", "\\pard\\intbl a\\cell b\\cell") +
         ItemRow("\\clvmrg\\cellx1000\\cellx2000", "\\pard\\intbl \\cell d\\cell"),
     "{[a r2:68,b:67][d:67]}"},
    {"EmptyCells", ItemRow(ItemThree, "\\pard\\intbl \\cell\\cell c\\cell"), "{[:68,:67,c:68]}"},
    {"RowWiderThanTheOthers",
     ItemRow("\\cellx1000\\cellx2000", "\\pard\\intbl a\\cell b\\cell") +
         ItemRow(ItemThree, "\\pard\\intbl d\\cell e\\cell f\\cell"),
     "{[a:68,b:67,:68][d:68,e:67,f:68]}"},
    {"NestedTable",
     "\\trowd\\cellx3000\\pard\\intbl a\\par\\itap2 "
     "x\\nestcell y\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
     "\\itap1\\cell\\row",
     "{[a|{[x:68,y:67]}:201]}"},
    {"TwoTables",
     ItemRow("\\lastrow\\cellx1000", "\\pard\\intbl a\\cell") +
         ItemRow("\\cellx1000", "\\pard\\intbl b\\cell"),
     "{[a:68]}|{[b:68]}"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RVRTFTableItemCaseTest, ::testing::ValuesIn(ItemCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

const TRVTableItemInfo* FirstTable(const TCustomRVData& Data) {
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i))) return table;
    return nullptr;
}

// A table's shape: rows in brackets, cells by commas, each its text and
// its spans above 1 ("r2", "c3").
std::string TableShape(const TRVTableItemInfo& Table) {
    std::string out;
    for (int r = 0; r < Table.RowCount(); ++r) {
        out += "[";
        bool first = true;
        for (int c = 0; c < Table.ColCount(); ++c)
            if (const TRVTableCellData* cell = Table.GetCell(r, c)) {
                out += (first ? "" : ",") + ItemCellText(*cell);
                first = false;
                if (cell->RowSpan > 1) out += " r" + std::to_string(cell->RowSpan);
                if (cell->ColSpan > 1) out += " c" + std::to_string(cell->ColSpan);
            }
        out += "]";
    }
    return out;
}

TEST(RVRTFTableItemTest, TheLookComesOver) {
    // Alignment and paddings as every row gives them.
    const std::string rowLook = "\\trqc\\trgaph108\\trpaddl60\\trpaddfl3\\trpaddr60\\trpaddfr3\\trpaddt30"
                                "\\trpaddft3\\trpaddb30\\trpaddfb3";
    TRVRTFReadResult read = ReadItemTables(
        ItemRow(
            rowLook +
                "\\trhdr\\trbrdrt\\brdrs\\brdrw15\\brdrcf1\\trbrdrb\\brdrs\\brdrw15\\brdrcf1"
                "\\clcbpat1\\clvertalb\\clbrdrt\\brdrs\\brdrw30\\brdrcf2\\clbrdrl\\brdrs\\brdrw30\\brdrcf2"
                "\\cellx3000\\clvertalc\\cellx4000",
            "\\pard\\intbl a\\cell b\\cell") +
            ItemRow(rowLook + "\\cellx3000\\cellx4000", "\\pard\\intbl c\\cell d\\cell"),
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}");
    const TRVTableItemInfo* table = FirstTable(*read.Document);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->HeadingRowCount, 1);
    EXPECT_EQ(table->CellHPadding, 4);
    EXPECT_EQ(table->CellVPadding, 2);
    EXPECT_EQ(table->CellBorderWidth, 2);
    EXPECT_EQ(table->CellHSpacing, -1) << "no spacing in twips: the borders overlap";
    EXPECT_EQ(table->BorderStyle, rvtbColor) << "both row border colours alike";
    EXPECT_EQ(table->BorderColor, TColor(0x0000FF));
    EXPECT_TRUE(table->VisibleBorders.Top);
    EXPECT_FALSE(table->VisibleBorders.Left);
    EXPECT_EQ(read.Document->Style->ParaStyles()[table->ParaNo]->Alignment, rvaCenter);
    const TRVTableCellData& a = *table->GetCell(0, 0);
    EXPECT_EQ(a.Color, TColor(0x0000FF));
    EXPECT_EQ(a.BorderColor, TColor(0xFF0000)) << "the left side's colour";
    EXPECT_EQ(a.VAlign, rvcBottom);
    EXPECT_TRUE(a.VisibleBorders.IsEqualToValues(true, true, false, false));
    EXPECT_EQ(table->GetCell(0, 1)->VAlign, rvcMiddle);
    EXPECT_EQ(table->GetCell(1, 0)->Color, clNone);
}

TEST(RVRTFTableItemTest, ListMarkersInCellsStayNumbered) {
    const std::string lists =
        "{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}}}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    TRVRTFReadResult read =
        ReadItemTables("\\pard\\ls1 one\\par" + ItemRow("\\cellx1000", "\\pard\\intbl\\ls1 two\\cell") +
                           "\\pard\\ls1 three\\par",
                       lists);
    EXPECT_EQ(ItemCellText(*read.Document), "[marker]+one|{[[marker]+two:68]}|[marker]+three");
}

TEST(RVRTFTableItemTest, NumberingInsideNestedTablesStaysSound) {
    // Sequences in a table nested in a cell: the document checker (run by
    // the read) finds every list in order.
    const std::string inputs[] = {
        "\\pard\\intbl\\par\\itap2\\field{\\fldinst SEQ}\\row",
        "\\pard\\intbl a\\par\\itap2 {\\field{\\fldinst SEQ x}}\\nestcell\\nestrow\\itap1\\cell\\row",
    };
    for (const std::string& body : inputs) {
        SCOPED_TRACE(body);
        TRVRTFTableItemBuilder builder;
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.TableBuilder = &builder;
        TRVRTFReadResult read = ReadChecked("{\\rtf1{\\fonttbl{\\f0 Arial;}}" + body + "}", options);
        ExpectSoundTables(*read.Document);
        ASSERT_NE(FirstTable(*read.Document), nullptr);
    }
}

TEST(RVRTFTableItemTest, ABulletedTableInANoteInACellKeepsSoundLists) {
    // The note lies in a cell; the bulleted table in it numbers its marker
    // with the note, not with the text around the note.
    const std::string rtf(
        "{\\fonttbl{\\f\\intbl{\\footnote\\pard\\intbl\\par{p\\pn\\pnlvlblt}\0\\row.}}\\row}", 71);
    TRVRTFTableItemBuilder builder;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &builder;
    TRVRTFReadResult read = ReadChecked(rtf, options);
    ExpectSoundTables(*read.Document);
}

// A document with its numbers: a marker as "#" and its counter, a sequence
// as "$" and its counter, a note as "^" and its body in parentheses, a
// table as its cells (by ",") in braces.
std::string NumberedText(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const TCustomRVItemInfo& item = *Data.GetItem(i);
        if (i > 0) out += item.GetContinuesParagraph() ? "+" : item.GetLineBreakBefore() ? "/" : "|";
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&item)) {
            out += "{";
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c))
                        out += (r + c > 0 ? "," : "") + NumberedText(*cell);
            out += "}";
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(&item)) {
            out += "^(" + NumberedText(*note->Document) + ")";
        } else if (auto* seq = dynamic_cast<const TRVSeqItemInfo*>(&item)) {
            out += "$" + std::to_string(seq->Counter);
        } else if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&item)) {
            out += "#" + std::to_string(marker->Counter);
        } else if (item.StyleNo >= 0) {
            out += ItemUtf8(Data, i);
        } else {
            out += "[item " + std::to_string(item.StyleNo) + "]";
        }
    }
    return out;
}

struct TNoteTableCase {
    const char* Name;
    std::string Body;
    std::string Numbered;
};

class RVRTFNoteTableTest : public ::testing::TestWithParam<TNoteTableCase> {};

TEST_P(RVRTFNoteTableTest, NumbersTheCellsWithTheNote) {
    // A note's body keeps lists of its own: its tables' cells, nested ones
    // too, count in them, and the text around the note counts apart.
    const std::string lists =
        "{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}}}}{\\*\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    TRVRTFReadResult read = ReadItemTables(GetParam().Body, lists);
    EXPECT_EQ(NumberedText(*read.Document), GetParam().Numbered);
}

const std::string NoteNest = "\\trowd\\cellx3000\\pard\\intbl\\ls1 a\\par\\itap2\\ls1 b\\nestcell "
                             "{\\field{\\*\\fldinst SEQ x}}\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000"
                             "\\cellx2000\\nestrow}\\itap1\\cell\\row";

const TNoteTableCase NoteTableCases[] = {
    {"AListAtTheStartOfANote", "\\pard t{\\footnote\\pard\\ls1 x\\par\\pard\\ls1 y}\\par", "t+^(#1+x|#2+y)"},
    {"TableInAFootnote",
     "\\pard\\ls1 one\\par\\pard t{\\footnote\\pard\\ls1 x\\par" +
         ItemRow("\\cellx1000\\cellx2000", "\\pard\\intbl\\ls1 y\\cell{\\field{\\*\\fldinst SEQ x}}\\cell") +
         "\\pard\\ls1 z{\\field{\\*\\fldinst SEQ x}}}\\par\\pard\\ls1 two\\par",
     "#1+one|t+^(#1+x|{#2+y,#3+$1}|#4+z+$2)|#2+two"},
    {"NestedTableInAFootnote",
     "\\pard\\ls1 one\\par\\pard t{\\footnote\\pard\\ls1 x\\par" + NoteNest +
         "\\pard\\ls1 z}\\par\\pard\\ls1 two\\par",
     "#1+one|t+^(#1+x|{#2+a|{#3+b,#4+$1}|#5+}|#6+z)|#2+two"},
    {"NestedTableInAnEndnote",
     "\\pard\\ls1 one\\par\\pard t{\\footnote\\ftnalt\\pard\\ls1 x\\par" + NoteNest +
         "}\\par\\pard\\ls1 two\\par",
     "#1+one|t+^(#1+x|{#2+a|{#3+b,#4+$1}|#5+})|#2+two"},
    {"SequencesBeforeAndInANestedTable",
     "{\\footnote\\field{\\fldinst{SEQ figure}}\\itap2\\field\\fldinst SEQ figure}", "^($1)"},
    {"ANoteInACell",
     "\\pard\\ls1 one\\par" +
         ItemRow("\\cellx1000", "\\pard\\intbl\\ls1 a{\\footnote\\pard\\ls1 x\\par" +
                                    ItemRow("\\cellx500", "\\pard\\intbl\\ls1 y\\cell") + "}\\cell") +
         "\\pard\\ls1 two\\par",
     "#1+one|{#2+a+^(#1+x|{#2+y})}|#3+two"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RVRTFNoteTableTest, ::testing::ValuesIn(NoteTableCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A table left open at the end whose second row merges down into the
// first and so holds no cell of its own: the table is made of the first
// row, and the sequences before and after it count on.
TEST(RVRTFTableItemTest, ATableLeftOpenWithARowMergedUpLeavesTheCountsSound) {
    TRVRTFTableItemBuilder builder;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &builder;
    TRVRTFReadResult read = ReadChecked(
        "{\\rtf1{\\field{\\*\\fldinst SEQ figure}}\\par\\intbl\\clvmrg\\cellx1000{\\trowd\\cell\\row}"
        "\\row{\\field{\\*\\fldinst SEQ figure}}}",
        options);
    EXPECT_EQ(read.Code, rtf_ec_OK);
    EXPECT_EQ(NumberedText(*read.Document), "$1|{}|$2");
    const TRVTableItemInfo* table = FirstTable(*read.Document);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(TableShape(*table), "[]");
}

TEST(RVRTFTableItemTest, EveryReadTakesTheRegisteredBuilder) {
    const std::string rtf =
        "{\\rtf1{\\fonttbl{\\f0 Arial;}}" + ItemRow(ItemThree, "\\pard\\intbl a\\cell b\\cell c\\cell") + "}";
    EXPECT_EQ(ItemCellText(*ReadChecked(rtf).Document), "a+[item -12]+b+[item -12]+c")
        << "without a registered builder a row is one paragraph";
    RegisterRTFTableItemBuilder();
    TScopeGuard unregister([] { RegisterRTFTableBuilder(nullptr); });
    TRVRTFReadResult read = ReadChecked(rtf);
    ExpectSoundTables(*read.Document);
    EXPECT_EQ(ItemCellText(*read.Document), "{[a:68,b:67,c:68]}");
}

// Data written as RTF by the engine's writer.
std::string WrittenRtf(TCustomRVData& Data) {
    TRVMemoryStream stream;
    EXPECT_TRUE(Data.SaveRtf(stream, "", false, 0, clWindow, nullptr, true));
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

// A whole RTF file read with table items, checked.
TRVRTFReadResult ReadFileWithItemTables(const std::string& Rtf) {
    TRVRTFTableItemBuilder builder;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &builder;
    TRVRTFReadResult read = ReadChecked(Rtf, options);
    ExpectSoundTables(*read.Document);
    return read;
}

// Reads Rtf, writes it and reads that again: the same tables.
void ExpectReadsAgainAlike(const std::string& Rtf) {
    TRVRTFReadResult read = ReadItemTables(Rtf);
    ASSERT_TRUE(FirstTable(*read.Document));
    TRVRTFReadResult again = ReadFileWithItemTables(WrittenRtf(*read.Document));
    const TRVTableItemInfo* first = FirstTable(*read.Document);
    const TRVTableItemInfo* second = FirstTable(*again.Document);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(ItemTableText(*second), ItemTableText(*first));
    EXPECT_EQ(second->CellHPadding, first->CellHPadding);
    EXPECT_EQ(second->CellBorderStyle, first->CellBorderStyle);
}

TEST(RVRTFTableItemTest, WhatIsReadWritesAndReadsAgainAlike) {
    struct TCase {
        const char* Name;
        std::string Rtf;
    } cases[] = {
        {"merged cells",
         ItemRow("\\clvmgf\\cellx1000\\clmgf\\cellx2000\\clmrg\\cellx3000",
                 "\\pard\\intbl a\\cell b\\cell c\\cell") +
             ItemRow("\\clvmrg\\cellx1000\\cellx2000\\cellx3000", "\\pard\\intbl \\cell d\\cell e\\cell")},
        {"tables nested three deep",
         "\\trowd\\cellx6000\\pard\\intbl a\\par\\itap2 b\\par\\itap3 c\\nestcell d\\nestcell"
         "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}\\itap2\\nestcell e\\nestcell"
         "{\\*\\nesttableprops\\trowd\\cellx3000\\cellx4000\\nestrow}\\itap1\\cell\\row"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectReadsAgainAlike(c.Rtf);
    }
}

// Tables whose merged cells fill whole rows: a row that such cells cover
// holds no cell of its own, and goes when the table is read; the cells
// over it are one row shorter.
struct TMergedRowsCase {
    const char* Name;
    int Rows, Cols;
    // Top row, left column, columns, rows.
    std::vector<std::array<int, 4>> Merges;
    const char* Shape;
};

const TMergedRowsCase MergedRowsCases[] = {
    {"OneColumnMergedWhole", 2, 1, {{0, 0, 1, 2}}, "[a|b]"},
    {"TwoOfThreeRowsOfOneColumn", 3, 1, {{0, 0, 1, 2}}, "[a|b][c]"},
    {"TwoRowsOfOneOfTwoColumns", 3, 2, {{0, 0, 1, 2}}, "[a|c r2,b][d][e,f]"},
    {"TheFirstTwoRows", 3, 2, {{0, 0, 2, 2}}, "[a|b|c|d c2][e,f]"},
    {"TheFirstTwoRowsOfThreeColumns", 3, 3, {{0, 0, 3, 2}}, "[a|b|c|d|e|f c3][g,h,i]"},
    {"TheLastTwoRowsOfThreeColumns", 3, 3, {{1, 0, 3, 2}}, "[a,b,c][d|e|f|g|h|i c3]"},
    {"ARowUnderTwoCells", 3, 2, {{0, 0, 1, 2}, {0, 1, 1, 2}}, "[a|c,b|d][e,f]"},
    // No row has two cells: the columns are not told apart.
    {"TwoBlocks", 4, 2, {{0, 0, 2, 2}, {2, 0, 2, 2}}, "[a|b|c|d][e|f|g|h]"},
};

void PrintTo(const TMergedRowsCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// Adds the case's table, its cells lettered row by row, and merges it.
void AddMergedRowsTable(TCustomRVData& Data, const TMergedRowsCase& Case) {
    auto owned = std::make_unique<TRVTableItemInfo>(Case.Rows, Case.Cols, &Data);
    TRVTableItemInfo& table = *owned;
    Data.AddItem("", std::move(owned));
    for (int r = 0; r < Case.Rows; ++r)
        for (int c = 0; c < Case.Cols; ++c) {
            TRVTableCellData& cell = *table.GetCell(r, c);
            cell.Clear();
            cell.AddTextItem(AnsiString(1, char('a' + r * Case.Cols + c)), 0, 0);
        }
    for (const auto& m : Case.Merges)
        EXPECT_TRUE(table.MergeCells(m[0], m[1], m[2], m[3]));
}

// The tables of Data, in order, each as its shape and the text of the
// paragraph after it.
std::vector<std::string> ShapesWithTextAfter(const TCustomRVData& Data) {
    std::vector<std::string> out;
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i)))
            out.push_back(TableShape(*table) + " " +
                          (i + 1 < Data.ItemCount() && Data.GetItemStyle(i + 1) >= 0 ? ItemUtf8(Data, i + 1)
                                                                                     : "(nothing)"));
    return out;
}

class RVRTFMergedRowsTest : public ::testing::TestWithParam<TMergedRowsCase> {};

TEST_P(RVRTFMergedRowsTest, ReadsBackWithoutTheCoveredRows) {
    TRVRTFDocument written;
    written.AddTextItem("before", 0, 0);
    AddMergedRowsTable(written, GetParam());
    written.AddTextItem("after", 0, 0);
    TRVRTFReadResult read = ReadFileWithItemTables(WrittenRtf(written));
    EXPECT_EQ(read.Code, rtf_ec_OK);
    ASSERT_EQ(read.Document->ItemCount(), 3);
    EXPECT_EQ(ItemUtf8(*read.Document, 0), "before");
    EXPECT_EQ(ShapesWithTextAfter(*read.Document),
              std::vector<std::string>{GetParam().Shape + std::string(" after")});
}

INSTANTIATE_TEST_SUITE_P(Cases, RVRTFMergedRowsTest, ::testing::ValuesIn(MergedRowsCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// LibreOffice writes such tables as rows of fewer cells, merged down: one
// file of every case, each table followed by its case's name.
TEST(RVRTFMergedRowsLibreOfficeTest, ReadsWhatLibreOfficeMakesOfThem) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TRVRTFDocument written;
    written.AddTextItem("before", 0, 0);
    std::vector<std::string> expected;
    for (const TMergedRowsCase& c : MergedRowsCases) {
        AddMergedRowsTable(written, c);
        written.AddTextItem(c.Name, 0, 0);
        expected.push_back(c.Shape + std::string(" ") + c.Name);
    }
    TTempFolder folder;
    std::ofstream(folder.Path() + "merged.rtf", std::ios::binary) << WrittenRtf(written);
    std::filesystem::create_directory(folder.Path() + "office");
    if (!ConvertByOffice(folder.Path(), "merged.rtf", "rtf", "", folder.Path() + "office")) return;
    TRVRTFReadResult read = ReadFileWithItemTables(ReadFileBytes(folder.Path() + "office/merged.rtf"));
    EXPECT_EQ(read.Code, rtf_ec_OK);
    ASSERT_GT(read.Document->ItemCount(), 0);
    EXPECT_EQ(ItemUtf8(*read.Document, 0), "before");
    EXPECT_EQ(ShapesWithTextAfter(*read.Document), expected);
}

// Appends tables Levels deep, one cell each: the cell of level L holds "tL"
// and the next table, the innermost cell "deep".
void AddNestedTables(TCustomRVData& Data, int Levels) {
    TCustomRVData* into = &Data;
    for (int level = 1; level <= Levels; ++level) {
        auto table = std::make_unique<TRVTableItemInfo>(1, 1, into);
        TRVTableCellData* cell = table->GetCell(0, 0);
        into->AddItem("", std::move(table));
        cell->Clear();
        cell->AddTextItem("t" + IntToStr(level), 0, 0);
        into = cell;
    }
    into->AddTextItem("deep", 0, 0);
}

// The cell of the innermost table of Data, or Data without tables, emptied.
TCustomRVData& DeepestCell(TCustomRVData& Data) {
    TCustomRVData* cell = &Data;
    for (bool found = true; found;) {
        found = false;
        for (int i = 0; i < cell->ItemCount() && !found; ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(cell->GetItem(i))) {
                cell = table->GetCell(0, 0);
                found = true;
            }
    }
    cell->Clear();
    return *cell;
}

// The text ItemCellText gives for tables nested Levels deep, Kept of them
// tables and the deeper ones's texts in the deepest cell kept, after
// Break ("|" a paragraph, "/" a line) each.
std::string NestedText(int Levels, int Kept, const char* Break) {
    std::string inner = "deep";
    for (int level = Levels; level > Kept; --level)
        inner = "t" + std::to_string(level) + Break + inner;
    for (int level = Kept; level >= 1; --level)
        inner = "{[t" + std::to_string(level) + "|" + inner + ":0]}";
    return inner;
}

// Tables nest in a read document as deep as a document may, from the
// file's top or from the cell the RTF goes into. The text of deeper levels
// goes into the deepest cell kept, in its order: a file's levels past the
// deepest that any document takes as its paragraphs, a table that would
// nest too deep where the RTF goes as the lines of its rows, instead of
// rows and cells folded into the deepest table.
TEST(RVRTFTableItemTest, TablesNestedDeeperThanADocumentNestsBecomeTheTextOfTheDeepestCell) {
    struct TCase {
        const char* Name;
        int Levels;
        // How deep the cell the RTF goes into lies (0: a document of its own).
        int Into;
        const char* Break;
    } cases[] = {
        {"as deep as a document nests", RVMaxNestingDepth, 0, ""},
        {"a level deeper", RVMaxNestingDepth + 1, 0, "|"},
        {"forty levels", 40, 0, "|"},
        {"three levels into a cell a level above the deepest", 3, RVMaxNestingDepth - 1, "/"},
        {"two levels into the deepest cell", 2, RVMaxNestingDepth, "/"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFDocument written;
        AddNestedTables(written, c.Levels);
        const std::string rtf = WrittenRtf(written);
        TRVRTFDocument target;
        AddNestedTables(target, c.Into);
        TCustomRVData* cell = &DeepestCell(target);
        ASSERT_EQ(RVNestingDepth(*cell), c.Into);
        TRVRTFTableItemBuilder builder;
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.TableBuilder = &builder;
        auto stream = StreamOf(rtf);
        int index = 0;
        EXPECT_EQ(options.ReadRTFFromStream(*stream, cell, index), rtf_ec_OK);
        EXPECT_EQ(CheckRTFDocumentInvariants(target), "");
        ExpectSoundTables(target);
        const int kept = std::min(c.Levels, RVMaxNestingDepth - c.Into);
        // The writer ends the document with an empty paragraph.
        EXPECT_EQ(ItemCellText(*cell), NestedText(c.Levels, kept, c.Break) + "|");
    }
}

// A note whose body would lie deeper than a document nests is read as its
// text where it stands; tables in a note's body nest from the body's depth.
TEST(RVRTFTableItemTest, ANoteThatCannotNestIsReadAsTextAndTablesInANoteNestFromItsBody) {
    const std::string withTable =
        "a{\\footnote\\pard x\\par" + ItemRow("\\cellx500", "\\pard\\intbl y\\cell") + "}b\\par";
    struct TCase {
        const char* Name;
        int Into;
        std::string Body;
        std::string Read;
        // The note's body; none when the note is read as text.
        std::string Note;
    } cases[] = {
        {"a note into the deepest cell", RVMaxNestingDepth, "a{\\footnote\\pard x\\par y}b\\par", "a+x|y+b",
         ""},
        {"a note holding a table into the deepest cell", RVMaxNestingDepth, withTable, "a+x|y+b", ""},
        {"a note into a cell above the deepest", RVMaxNestingDepth - 1, "a{\\footnote\\pard x}b\\par",
         "a+[item -203]+b", "x"},
        {"a note holding a table into a cell above the deepest", RVMaxNestingDepth - 1, withTable,
         "a+[item -203]+b", "x|y"},
        {"a note holding a table into a cell two above the deepest", RVMaxNestingDepth - 2, withTable,
         "a+[item -203]+b", "x|{[y:34]}"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFDocument target;
        AddNestedTables(target, c.Into);
        TCustomRVData& cell = DeepestCell(target);
        TRVRTFTableItemBuilder builder;
        TRVRTFReaderProperties options;
        SetRtfDocumentReadOptions(options);
        options.TableBuilder = &builder;
        auto stream = StreamOf("{\\rtf1{\\fonttbl{\\f0 Arial;}}" + c.Body + "}");
        int index = 0;
        EXPECT_EQ(options.ReadRTFFromStream(*stream, &cell, index), rtf_ec_OK);
        EXPECT_EQ(CheckRTFDocumentInvariants(target), "");
        ExpectSoundTables(target);
        EXPECT_EQ(ItemCellText(cell), c.Read);
        std::string note;
        for (int i = 0; i < cell.ItemCount(); ++i)
            if (auto* item = dynamic_cast<const TCustomRVNoteItemInfo*>(cell.GetItem(i)))
                note = ItemCellText(*item->Document);
        EXPECT_EQ(note, c.Note);
    }
}

// The bodies of the notes in Data and its tables, each in brackets.
std::string NoteBodies(const TCustomRVData& Data) {
    std::string out;
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i))) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) out += NoteBodies(*cell);
        } else if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(Data.GetItem(i))) {
            out += "[" + ItemCellText(*note->Document) + "]";
        }
    return out;
}

// A note in a cell, nested or not, is written with its paragraphs outside
// the tables around it and a table of its own one level deep, as a note
// reads them: other word processors took its paragraphs for the cell's and
// lost their words. It reads back alike.
TEST(RVRTFTableItemTest, ANoteInACellIsWrittenOutsideTheTablesAroundIt) {
    const std::string note = "{\\footnote\\pard n\\par}";
    const std::string noteWithTable =
        "{\\footnote\\pard n\\par" + ItemRow("\\cellx500", "\\pard\\intbl y\\cell") + "}";
    struct TCase {
        const char* Name;
        std::string Body;
        // The deepest table level its body is written at.
        int Levels;
    } cases[] = {
        {"a note in a cell", ItemRow("\\cellx3000", "\\pard\\intbl a" + note + "b\\cell"), 0},
        {"a note holding a table in a cell",
         ItemRow("\\cellx3000", "\\pard\\intbl a" + noteWithTable + "b\\cell"), 1},
        {"a note in a nested cell",
         "\\trowd\\cellx6000\\pard\\intbl x\\par\\itap2 a" + note +
             "b\\nestcell{\\*\\nesttableprops\\trowd\\cellx3000\\nestrow}\\itap1\\cell\\row",
         0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRVRTFReadResult read = ReadItemTables(c.Body);
        const std::string written = WrittenRtf(*read.Document);
        const std::size_t start = written.find("{\\footnote");
        ASSERT_NE(start, std::string::npos);
        std::size_t end = start;
        for (int depth = 0; end < written.size(); ++end)
            if (written[end] == '{') {
                ++depth;
            } else if (written[end] == '}' && --depth == 0) {
                break;
            }
        const std::string body = written.substr(start, end - start);
        int deepest = 0;
        for (std::size_t at = body.find("\\itap"); at != std::string::npos; at = body.find("\\itap", at + 1))
            deepest = std::max(deepest, std::atoi(body.c_str() + at + 5));
        EXPECT_EQ(deepest, c.Levels) << body;
        EXPECT_EQ(body.find("\\intbl") != std::string::npos, c.Levels > 0) << body;
        TRVRTFReadResult again = ReadFileWithItemTables(written);
        ASSERT_TRUE(FirstTable(*again.Document));
        EXPECT_EQ(ItemTableText(*FirstTable(*again.Document)), ItemTableText(*FirstTable(*read.Document)));
        EXPECT_EQ(NoteBodies(*again.Document), NoteBodies(*read.Document));
        EXPECT_NE(NoteBodies(*read.Document), "");
    }
}

// ---------------------------------------------------------------- rows sized one by one

// What RTF read into a document laid out 600 pixels wide on the
// fixed-metrics canvas.
struct TLaidOut {
    std::unique_ptr<TRVStyle> Style = MakeLayoutStyle();
    TFixedMetricsCanvas Canvas;
    TTestFormattedData Document{Style.get(), &Canvas};
};

std::unique_ptr<TLaidOut> ReadLaidOut(const std::string& Rtf) {
    auto out = std::make_unique<TLaidOut>();
    out->Document.Width = 600;
    TRVRTFTableItemBuilder builder;
    TRVRTFReaderProperties options;
    SetRtfDocumentReadOptions(options);
    options.TableBuilder = &builder;
    auto stream = StreamOf(Rtf);
    EXPECT_EQ(options.LoadRTFFromStream(*stream, &out->Document), rtf_ec_OK);
    EXPECT_EQ(CheckRTFDocumentInvariants(out->Document), "");
    ExpectSoundTables(out->Document);
    out->Document.Format();
    return out;
}

std::vector<const TRVTableItemInfo*> Tables(const TCustomRVData& Data) {
    std::vector<const TRVTableItemInfo*> out;
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(Data.GetItem(i))) out.push_back(table);
    return out;
}

// A table of rows of three bordered cells 2000 twips wide; Shift moves the
// boundaries of the second row.
std::string ThreeRows(int Shift) {
    std::string rtf;
    for (int r = 0; r < 3; ++r) {
        rtf += "\\trowd\\trgaph108\\trleft0";
        for (int c = 1; c <= 3; ++c)
            rtf += "\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx" +
                   std::to_string(2000 * c + (r == 1 ? Shift : 0));
        rtf += "\\pard\\intbl a\\cell b\\cell c\\cell\\row\n";
    }
    return rtf;
}

const std::string ItemHead = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";

// Every cell as wide as its boundaries make it, whether the rows' boundaries
// are one (a few twips apart) or split the columns: a narrow column between
// boundaries takes no width from the cells over it.
TEST(RVRTFSizedRowsTest, EveryCellStandsWhereItsBoundariesPutIt) {
    struct TCase {
        int Shift, Cols;
    } cases[] = {{5, 3}, {-9, 3}, {100, 6}, {500, 6}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Shift);
        auto laidOut = ReadLaidOut(ItemHead + ThreeRows(c.Shift) + "\\pard after\\par}");
        const std::vector<const TRVTableItemInfo*> tables = Tables(laidOut->Document);
        ASSERT_EQ(tables.size(), 1u);
        const TRVTableItemInfo& table = *tables[0];
        EXPECT_EQ(table.ColCount(), c.Cols);
        for (int r = 0; r < table.RowCount(); ++r)
            for (int col = 0; col < table.ColCount(); ++col)
                if (const TRVTableCellData* cell = table.GetCell(r, col); cell && cell->BestWidth > 0) {
                    EXPECT_NEAR(cell->CellWidth, cell->BestWidth + 2 * table.CellHPadding, 1)
                        << "cell (" << r << ", " << col << ")";
                }
        if (c.Cols != 3) continue;
        for (int r = 1; r < table.RowCount(); ++r)
            for (int col = 0; col < 3; ++col) {
                const TRVTableCellData& cell = *table.GetCell(r, col);
                const TRVTableCellData& above = *table.GetCell(r - 1, col);
                EXPECT_NEAR(cell.CellLeft, above.CellLeft, 1) << "cell (" << r << ", " << col << ")";
                EXPECT_NEAR(cell.CellWidth, above.CellWidth, 1) << "cell (" << r << ", " << col << ")";
            }
    }
}

// Tables read, laid out and saved as RTF read back alike, by this program
// and through LibreOffice: rows a few twips apart as aligned rows, a cell
// merged down a few twips off as one cell, and columns split by rows whose
// boundaries truly part (a column of a pixel too) as split.
const std::string SizedRowsTables[] = {
    ThreeRows(5),
    "\\trowd\\clvmgf\\cellx3000\\cellx6000\\pard\\intbl a\\cell b\\cell\\row"
    "\\trowd\\clvmrg\\cellx3005\\cellx6000\\pard\\intbl \\cell d\\cell\\row",
    ThreeRows(500),
    ThreeRows(20),
};

std::string SizedRowsDocument() {
    std::string rtf = ItemHead;
    for (const std::string& table : SizedRowsTables)
        rtf += table + "\\pard between\\par\n";
    return rtf + "}";
}

// The saved document read and laid out: its tables' shapes, and whether
// each cell's best width lies within a pixel of the first read's.
void ExpectTheSameTables(const TCustomRVData& First, const std::string& Saved) {
    auto again = ReadLaidOut(Saved);
    const std::vector<const TRVTableItemInfo*> a = Tables(First), b = Tables(again->Document);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(TableShape(*b[i]), TableShape(*a[i]));
        if (b[i]->RowCount() != a[i]->RowCount() || b[i]->ColCount() != a[i]->ColCount()) continue;
        for (int r = 0; r < a[i]->RowCount(); ++r)
            for (int c = 0; c < a[i]->ColCount(); ++c)
                if (const TRVTableCellData* cell = a[i]->GetCell(r, c); cell && cell->BestWidth > 0) {
                    EXPECT_NEAR(b[i]->GetCell(r, c)->BestWidth, cell->BestWidth, 1)
                        << "cell (" << r << ", " << c << ")";
                }
    }
}

TEST(RVRTFSizedRowsTest, WhatIsSavedReadsBackAsItWasRead) {
    auto first = ReadLaidOut(SizedRowsDocument());
    ASSERT_EQ(Tables(first->Document).size(), std::size(SizedRowsTables));
    EXPECT_EQ(TableShape(*Tables(first->Document)[1]), "[a r2,b][d]");
    ExpectTheSameTables(first->Document, WrittenRtf(first->Document));
}

TEST(RVRTFSizedRowsLibreOfficeTest, WhatIsSavedReadsBackThroughLibreOfficeAsItWasRead) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    auto first = ReadLaidOut(SizedRowsDocument());
    TTempFolder folder;
    std::ofstream(folder.Path() + "sized.rtf", std::ios::binary) << WrittenRtf(first->Document);
    std::filesystem::create_directory(folder.Path() + "office");
    if (!ConvertByOffice(folder.Path(), "sized.rtf", "rtf", "", folder.Path() + "office")) return;
    auto again = ReadLaidOut(ReadFileBytes(folder.Path() + "office/sized.rtf"));
    const std::vector<const TRVTableItemInfo*> a = Tables(first->Document), b = Tables(again->Document);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(TableShape(*b[i]), TableShape(*a[i])) << i;
}

// Rows that split their columns one by one, down and up and merged: the
// table item holds a cell for each cell read, and is sound to its checker
// (run by the read) and to every writer: RTF and the native format read
// back the same shape, HTML and text hold every cell's text.
TEST(RVRTFSizedRowsTest, RowsSplittingColumnsOneByOneMakeASoundTable) {
    std::string rtf = ItemHead;
    const int rows = 40;
    std::vector<std::string> words;
    for (int r = 0; r < rows; ++r) {
        // Up a ladder and down again between its steps, every fifth row
        // merged down.
        const int edge = 2000 + 40 * (r < rows / 2 ? r : rows - r) + (r >= rows / 2 ? 20 : 0);
        rtf += "\\trowd\\trgaph108" + std::string(r % 5 == 1 ? "\\clvmrg" : "\\clvmgf") +
               "\\cellx1000\\cellx" + std::to_string(edge) + "\\pard\\intbl ";
        const std::string word = "w" + std::to_string(r);
        rtf += (r % 5 == 1 ? "" : word) + "\\cell x" + std::to_string(r) + "\\cell\\row\n";
        if (r % 5 != 1) words.push_back(word);
        words.push_back("x" + std::to_string(r));
    }
    auto laidOut = ReadLaidOut(rtf + "}");
    const std::vector<const TRVTableItemInfo*> tables = Tables(laidOut->Document);
    ASSERT_EQ(tables.size(), 1u);
    const TRVTableItemInfo& table = *tables[0];
    EXPECT_GT(table.ColCount(), rows);
    int cells = 0;
    for (int r = 0; r < table.RowCount(); ++r)
        for (int c = 0; c < table.ColCount(); ++c)
            if (table.GetCell(r, c)) ++cells;
    EXPECT_LT(cells, 4 * rows) << "no cell for each position";

    ExpectTheSameTables(laidOut->Document, WrittenRtf(laidOut->Document));

    RegisterTableItemClass();
    TRVMemoryStream rvf;
    ASSERT_TRUE(laidOut->Document.SaveRvf(rvf, false, nullptr, clNone));
    TTestFormattedData read(laidOut->Style.get(), &laidOut->Canvas);
    TColor color = clNone;
    int index = 0;
    ASSERT_TRUE(
        RVReadRvf(std::string_view(reinterpret_cast<const char*>(rvf.Memory()), std::size_t(rvf.Size())),
                  read, index, true, nullptr, color));
    ExpectSoundTables(read);
    ASSERT_EQ(Tables(read).size(), 1u);
    EXPECT_EQ(TableShape(*Tables(read)[0]), TableShape(table));

    TRVMemoryStream html, text;
    int images = 0;
    ASSERT_TRUE(
        laidOut->Document.SaveHtml(html, "", "", "", 0, clWindow, images, 0, 0, 0, 0, nullptr, nullptr));
    ASSERT_TRUE(laidOut->Document.SaveTextStream("", text, 80, false, true, false, false));
    const std::string htmlText(reinterpret_cast<const char*>(html.Memory()), std::size_t(html.Size()));
    const std::string plainText(reinterpret_cast<const char*>(text.Memory()), std::size_t(text.Size()));
    for (const std::string& word : words) {
        EXPECT_NE(htmlText.find(">" + word + "<"), std::string::npos) << word;
        EXPECT_NE(plainText.find(word + "\r\n"), std::string::npos) << word;
    }
}

// ---------------------------------------------------------------- a column narrower than a pixel

// A row as RTF gives it: its start and each cell's right edge, in twips.
struct TEdgeRow {
    int Left;
    std::vector<int> Edges;
};

// RowWords follow each row's start, CellWords precede each cell's edge.
std::string EdgeRowsRtf(const std::vector<TEdgeRow>& Rows, const std::string& RowWords = "",
                        const std::string& CellWords = "") {
    std::string rtf;
    for (const TEdgeRow& row : Rows) {
        rtf += "\\trowd\\trgaph108\\trleft" + std::to_string(row.Left) + RowWords;
        std::string cells;
        for (int edge : row.Edges) {
            rtf += CellWords + "\\cellx" + std::to_string(edge);
            cells += "\\cell ";
        }
        rtf += "\\pard\\intbl " + cells + "\\row\n";
    }
    return rtf;
}

// The same rows as a table nested in the one cell, 6000 twips wide, of a
// table of one row.
std::string NestedEdgeRowsRtf(const std::vector<TEdgeRow>& Rows) {
    std::string rtf = "\\trowd\\trgaph108\\trleft0\\cellx6000\\pard\\intbl\\itap1 ";
    for (const TEdgeRow& row : Rows) {
        rtf += "\\itap2 ";
        std::string defs = "\\trowd\\trgaph108\\trleft" + std::to_string(row.Left);
        for (int edge : row.Edges) {
            defs += "\\cellx" + std::to_string(edge);
            rtf += "\\nestcell ";
        }
        rtf += "{\\*\\nesttableprops" + defs + "\\nestrow}\n";
    }
    return rtf + "\\itap1 \\cell\\row\n";
}

struct TEdgeRowsCase {
    std::string Name;
    std::vector<TEdgeRow> Rows;
    // The rows as the table shows them, where an edge a pixel or less off
    // the rows above stands in line with them; empty: as given.
    std::vector<TEdgeRow> Shown = {};
    // The table as RTF, where its rows give more than their edges; empty:
    // the rows alone.
    std::string Rtf = {};
    const std::vector<TEdgeRow>& ShownRows() const { return Shown.empty() ? Rows : Shown; }
    std::string Body() const { return Rtf.empty() ? EdgeRowsRtf(Rows) : Rtf; }
};

// Two rows of a table 4000 twips wide, one with an empty column W twips
// wide beside a boundary of the other, on the table's left, in its middle
// and on its right, in both orders; and a column that narrow in every row.
std::vector<TEdgeRowsCase> NarrowColumnCases() {
    std::vector<TEdgeRowsCase> cases;
    for (int w : {2, 10, 12, 14, 15, 16}) {
        const std::string width = std::to_string(w);
        const struct {
            const char* Where;
            TEdgeRow Plain, Narrow;
        } shapes[] = {
            {"left", {w, {2000, 4000}}, {0, {w, 2000, 4000}}},
            {"middle", {0, {2000 + w, 4000}}, {0, {2000, 2000 + w, 4000}}},
            {"right", {0, {2000, 4000}}, {0, {2000, 4000 - w, 4000}}},
        };
        for (const auto& shape : shapes) {
            cases.push_back({std::string(shape.Where) + " " + width, {shape.Plain, shape.Narrow}});
            cases.push_back(
                {std::string(shape.Where) + " " + width + ", its row first", {shape.Narrow, shape.Plain}});
        }
    }
    for (int w : {2, 10})
        cases.push_back({"in every row " + std::to_string(w),
                         {{0, {2000, 2000 + w, 4000}}, {0, {2000, 2000 + w, 4000}}}});
    return cases;
}

// Rows of a table 4000 twips wide, one of which starts W twips right of the
// other's start (indented), left of it (a negative start) or ends W short,
// the first row or the second; and a middle row of three both indented and
// short. Rows a pixel apart or less stand in line with the row above.
std::vector<TEdgeRowsCase> RowsApartCases() {
    const TEdgeRow plain{0, {2000, 4000}};
    std::vector<TEdgeRowsCase> cases{{"rows alike", {plain, plain}}};
    for (int w : {14, 15, 300}) {
        const std::string width = std::to_string(w);
        const struct {
            const char* How;
            TEdgeRow Apart;
        } shapes[] = {
            {"indented", {w, {2000, 4000}}},
            {"starting left", {-w, {2000, 4000}}},
            {"ending short", {0, {2000, 4000 - w}}},
        };
        for (const auto& shape : shapes) {
            const bool inLine = w <= RVRTFBoundaryTolerance;
            cases.push_back({std::string(shape.How) + " " + width + ", the second row",
                             {plain, shape.Apart},
                             inLine ? std::vector<TEdgeRow>{plain, plain} : std::vector<TEdgeRow>{}});
            cases.push_back(
                {std::string(shape.How) + " " + width + ", the first row",
                 {shape.Apart, plain},
                 inLine ? std::vector<TEdgeRow>{shape.Apart, shape.Apart} : std::vector<TEdgeRow>{}});
        }
    }
    cases.push_back({"the middle row indented and short", {plain, {300, {2000, 3700}}, plain}});
    return cases;
}

// The boxes of a row's cells that the file gives boundaries, in pixels: not
// the empty cells made to fill the grid beside a row that starts or ends
// apart, which have the table's vertical alignment, not one of their own.
std::vector<int> OwnCellWidths(const TRVTableItemInfo& Table, int Row) {
    std::vector<int> widths;
    for (int c = 0; c < Table.ColCount(); ++c)
        if (const TRVTableCellData* cell = Table.GetCell(Row, c); cell && cell->VAlign != rvcVDefault)
            widths.push_back(cell->CellWidth);
    return widths;
}

// The boxes of all the cells of a row, in pixels.
std::vector<int> CellWidths(const TRVTableItemInfo& Table, int Row) {
    std::vector<int> widths;
    for (int c = 0; c < Table.ColCount(); ++c)
        if (const TRVTableCellData* cell = Table.GetCell(Row, c)) widths.push_back(cell->CellWidth);
    return widths;
}

// The width in pixels from the leftmost row start to the rightmost edge.
double RowsWidth(const std::vector<TEdgeRow>& Rows) {
    int left = INT_MAX, right = INT_MIN;
    for (const TEdgeRow& row : Rows) {
        left = std::min(left, row.Left);
        right = std::max(right, row.Edges.empty() ? row.Left : row.Edges.back());
    }
    return (right - left) / 15.0;
}

// Each row's cells, Rows as the table's rows, each box within a pixel of
// its boundaries and the pixel it shares with the next cell; the table as
// wide as its boundaries, and that pixel at its end. A cell narrower than
// a pixel is a pixel wide, and so adds one to the table and to the cells
// of other rows over it. Slack: pixels more either way.
void ExpectTheBoundariesWidths(const TRVTableItemInfo& Table, const std::vector<TEdgeRow>& Rows,
                               int Slack = 0) {
    ASSERT_EQ(Table.RowCount(), int(Rows.size()));
    std::set<std::pair<int, int>> narrow;
    for (const TEdgeRow& row : Rows)
        for (std::size_t i = 0; i < row.Edges.size(); ++i)
            if (const int from = i == 0 ? row.Left : row.Edges[i - 1]; row.Edges[i] - from < 15)
                narrow.insert({from, row.Edges[i]});
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        const std::vector<int> widths = OwnCellWidths(Table, int(r));
        ASSERT_EQ(widths.size(), Rows[r].Edges.size()) << "row " << r << ": a cell of its own each";
        int from = Rows[r].Left;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const int to = Rows[r].Edges[i];
            const auto inside = std::count_if(narrow.begin(), narrow.end(), [&](const auto& N) {
                return N.first >= from && N.second <= to && N != std::pair{from, to};
            });
            EXPECT_NEAR(widths[i], (to - from) / 15.0 + 1, 1 + double(inside + Slack))
                << "row " << r << ", cell " << i;
            from = to;
        }
    }
    const double pixels = RowsWidth(Rows);
    EXPECT_LE(Table.GetWidth(nullptr), std::lround(pixels) + 1 + int(narrow.size()) + Slack);
    EXPECT_GE(Table.GetWidth(nullptr), pixels - 1 - Slack);
}

// The table of the case read and laid out is as wide as its boundaries
// make it, and so is it read back from what the program saves, every cell
// as wide as first.
void ExpectTheWidthsReadAndSaved(const TEdgeRowsCase& Case) {
    auto first = ReadLaidOut(ItemHead + Case.Body() + "\\pard after\\par}");
    ASSERT_EQ(Tables(first->Document).size(), 1u);
    const TRVTableItemInfo& table = *Tables(first->Document)[0];
    ExpectTheBoundariesWidths(table, Case.ShownRows());

    auto again = ReadLaidOut(WrittenRtf(first->Document));
    ASSERT_EQ(Tables(again->Document).size(), 1u);
    const TRVTableItemInfo& read = *Tables(again->Document)[0];
    EXPECT_NEAR(read.GetWidth(nullptr), table.GetWidth(nullptr), 1) << "saved";
    ASSERT_EQ(read.RowCount(), table.RowCount());
    for (int r = 0; r < table.RowCount(); ++r) {
        const std::vector<int> widths = CellWidths(table, r), readWidths = CellWidths(read, r);
        ASSERT_EQ(readWidths.size(), widths.size()) << "saved, row " << r;
        for (std::size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(readWidths[i], widths[i], 1) << "saved, row " << r << ", cell " << i;
    }
}

// A narrow column beside a boundary of another row keeps the cells of its
// row, whose edges stay apart, and takes no more than its boundaries give:
// the table is as wide as they make it, not as wide as the page, laid out
// and read back from what the program saves.
TEST(RVRTFSizedRowsTest, ANarrowColumnKeepsItsCellsAndTheTablesWidth) {
    for (const TEdgeRowsCase& c : NarrowColumnCases()) {
        SCOPED_TRACE(c.Name);
        ExpectTheWidthsReadAndSaved(c);
    }
}

// Rows that start or end apart leave empty cells made to fill the grid
// beside them, which are as wide as their columns: the table is as wide as
// its boundaries make it, not as wide as the page, laid out, read back
// from what the program saves, and nested in a cell.
TEST(RVRTFSizedRowsTest, RowsStartingOrEndingApartKeepTheTablesWidth) {
    for (const TEdgeRowsCase& c : RowsApartCases()) {
        SCOPED_TRACE(c.Name);
        ExpectTheWidthsReadAndSaved(c);

        auto nested = ReadLaidOut(ItemHead + NestedEdgeRowsRtf(c.Rows) + "\\pard after\\par}");
        ASSERT_EQ(Tables(nested->Document).size(), 1u);
        const TRVTableItemInfo& outer = *Tables(nested->Document)[0];
        ASSERT_EQ(Tables(*outer.GetCell(0, 0)).size(), 1u);
        SCOPED_TRACE("nested");
        ExpectTheBoundariesWidths(*Tables(*outer.GetCell(0, 0))[0], c.ShownRows());
    }
}

// The rows of the tables LibreOffice wrote, as it read them.
std::vector<TEdgeRow> OfficeEdgeRows(const std::string& Rtf) {
    static const std::regex word(R"(\\(trowd|trleft|cellx)(-?\d*))");
    std::vector<TEdgeRow> rows;
    for (auto it = std::sregex_iterator(Rtf.begin(), Rtf.end(), word); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        if (name == "trowd")
            rows.push_back({0, {}});
        else if (!rows.empty() && !(*it)[2].str().empty())
            (name == "trleft" ? rows.back().Left : rows.back().Edges.emplace_back()) = std::stoi((*it)[2]);
    }
    return rows;
}

// A row indented under another makes the table as wide as the indent and
// the widths the file gives, whatever sets them: the boundaries under the
// rows' automatic fit or with cells of automatic width, and with cells of
// their own width in twips or in per cent, or a table in per cent, which
// follow the boundaries as LibreOffice takes them, not the window.
TEST(RVRTFSizedRowsTest, AnIndentedRowKeepsTheWidthsTheFileGives) {
    const struct {
        const char* Name;
        std::string RowWords, CellWords;
        // The table's width; 0: the window's.
        int Twips;
        bool PerCentCells;
    } cases[] = {
        {"boundaries alone", "", "", 4000, false},
        {"automatic fit", "\\trautofit1", "", 4000, false},
        {"cells of automatic width", "", "\\clftsWidth1\\clwWidth0", 4000, false},
        {"cells of their own width", "", "\\clftsWidth3\\clwWidth1800", 4000, false},
        {"cells in per cent", "", "\\clftsWidth2\\clwWidth2500", 4000, false},
        {"the table in per cent", "\\trftsWidth2\\trwWidth5000", "", 4000, false},
    };
    const std::vector<TEdgeRow> rows{{0, {2000, 4000}}, {300, {2000, 4000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto laidOut = ReadLaidOut(ItemHead + EdgeRowsRtf(rows, c.RowWords, c.CellWords) + "}");
        ASSERT_EQ(Tables(laidOut->Document).size(), 1u);
        const TRVTableItemInfo& table = *Tables(laidOut->Document)[0];
        if (c.Twips > 0) {
            EXPECT_LE(table.GetWidth(nullptr), std::lround(c.Twips / 15.0) + 1);
            EXPECT_GE(table.GetWidth(nullptr), c.Twips / 15.0 - table.ColCount());
        } else {
            EXPECT_EQ(table.GetWidth(nullptr), laidOut->Document.Width);
        }
        for (int r = 0; r < table.RowCount(); ++r)
            for (int col = 0; col < table.ColCount(); ++col)
                if (const TRVTableCellData* cell = table.GetCell(r, col);
                    cell && cell->VAlign != rvcVDefault) {
                    EXPECT_EQ(cell->BestWidth < 0, c.PerCentCells) << "cell (" << r << ", " << col << ")";
                }
    }
}

// The tables of the cases read by the program and, through LibreOffice,
// the rows LibreOffice writes of each: from the cases' file (Read) and from
// the program's save of its reading (Saved).
struct TOfficeReading {
    std::unique_ptr<TLaidOut> LaidOut;
    std::vector<const TRVTableItemInfo*> Tables;
    std::vector<std::vector<TEdgeRow>> Read, Saved;
    // The RTF LibreOffice writes of the cases' file.
    std::string ReadRtf;
};

// How much narrower LibreOffice may read the program's save than the
// program shows the table: the save keeps the file's boundaries, in whole
// pixels, and the program shows a table up to a pixel wider than them (the
// last cell's border), which LibreOffice's own units round further.
constexpr double SavedWidthTolerance = 1.5;

// False when LibreOffice made nothing (a failure is added then).
bool ReadThroughOffice(const std::vector<TEdgeRowsCase>& Cases, TOfficeReading& Out) {
    std::string rtf = ItemHead;
    for (const TEdgeRowsCase& c : Cases)
        rtf += c.Body() + "\\pard between\\par\n";
    rtf += "}";
    Out.LaidOut = ReadLaidOut(rtf);
    Out.Tables = Tables(Out.LaidOut->Document);
    EXPECT_EQ(Out.Tables.size(), Cases.size());
    if (Out.Tables.size() != Cases.size()) return false;
    TTempFolder folder;
    std::ofstream(folder.Path() + "read.rtf", std::ios::binary) << rtf;
    std::ofstream(folder.Path() + "saved.rtf", std::ios::binary) << WrittenRtf(Out.LaidOut->Document);
    std::filesystem::create_directory(folder.Path() + "office");
    for (const std::string name : {"read", "saved"}) {
        if (!ConvertByOffice(folder.Path(), name + ".rtf", "rtf", "", folder.Path() + "office")) return false;
        const std::string written = ReadFileBytes(folder.Path() + "office/" + name + ".rtf");
        if (name == "read") Out.ReadRtf = written;
        const std::vector<TEdgeRow> office = OfficeEdgeRows(written);
        std::vector<std::vector<TEdgeRow>>& tables = name == "read" ? Out.Read : Out.Saved;
        auto next = office.begin();
        for (const TEdgeRowsCase& c : Cases) {
            const std::size_t count = std::min(c.Rows.size(), std::size_t(office.end() - next));
            tables.emplace_back(next, next + std::ptrdiff_t(count));
            next += std::ptrdiff_t(count);
        }
        EXPECT_EQ(next, office.end()) << name << ": as many rows as the tables";
    }
    return true;
}

// Each table with a narrow column is as LibreOffice reads it: every row
// with its cells as wide as there, and the table as wide, within a pixel
// more, as LibreOffice moves a row that starts up to 16 twips left of the
// last one to that one's start; and LibreOffice reads the table as wide
// from what the program saves.
TEST(RVRTFSizedRowsLibreOfficeTest, ANarrowColumnReadsAsLibreOfficeReadsIt) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    const std::vector<TEdgeRowsCase> cases = NarrowColumnCases();
    TOfficeReading office;
    if (!ReadThroughOffice(cases, office)) return;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        ASSERT_EQ(office.Read[i].size(), cases[i].Rows.size()) << "two rows a table";
        ExpectTheBoundariesWidths(*office.Tables[i], office.Read[i], 1);
        EXPECT_NEAR(RowsWidth(office.Saved[i]), office.Tables[i]->GetWidth(nullptr), SavedWidthTolerance)
            << "saved";
    }
}

// LibreOffice puts every row of a table at the last row's start and
// stretches it to the table's rightmost edge, so only the table's width
// compares: it is as wide as LibreOffice reads it, within a pixel a column,
// where no row starts left of the last one (LibreOffice's table is then
// narrower by that much; the program keeps each row at its start); and
// LibreOffice reads the program's save of it as wide as the program shows
// it.
TEST(RVRTFSizedRowsLibreOfficeTest, RowsStartingOrEndingApartReadAsWideAsLibreOfficeReadsThem) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    const std::vector<TEdgeRowsCase> cases = RowsApartCases();
    TOfficeReading office;
    if (!ReadThroughOffice(cases, office)) return;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        const std::vector<TEdgeRow>& rows = cases[i].Rows;
        const TRVTableItemInfo& table = *office.Tables[i];
        ASSERT_EQ(office.Read[i].size(), rows.size()) << "a row each";
        const bool lastStartsLeftmost = std::all_of(rows.begin(), rows.end(), [&](const TEdgeRow& Row) {
            return Row.Left >= rows.back().Left - RVRTFBoundaryTolerance;
        });
        // Rows a pixel apart or less stand in line, which may cost the
        // table that pixel.
        if (lastStartsLeftmost) {
            EXPECT_NEAR(RowsWidth(office.Read[i]), table.GetWidth(nullptr),
                        table.ColCount() + (cases[i].Shown.empty() ? 0 : 1))
                << "read";
        }
        EXPECT_NEAR(RowsWidth(office.Saved[i]), table.GetWidth(nullptr), SavedWidthTolerance) << "saved";
    }
}

// ---------------------------------------------------------------- cells stating their width, and more
// cells than boundaries

// A row of Count cells Width twips wide from Left.
TEdgeRow EvenRow(int Count, int Width, int Left = 0) {
    TEdgeRow row{Left, {}};
    for (int i = 1; i <= Count; ++i)
        row.Edges.push_back(Left + i * Width);
    return row;
}

// Tables whose cells state their width in twips, as word processors write
// every cell, agreeing with the boundaries or not; a word processor's row
// whose first cell states its width and the others are of automatic
// width, alone or above a plain row; and rows with more cells than
// boundaries, the last empty (as LibreOffice writes rows of nested tables)
// or holding a word, the row alone or the second.
std::vector<TEdgeRowsCase> StatedWidthCases() {
    const std::string twips = "\\clftsWidth3\\clwWidth";
    const TEdgeRow wordProcessor{-108, {1392, 2892, 4392}};
    const std::string wordProcessorRow =
        "\\trowd\\trgaph108\\trleft-108\\trftsWidth1\\trautofit1\\clftsWidth3\\clwWidth1500\\cellx1392"
        "\\clftsWidth1\\cellx2892\\clftsWidth1\\cellx4392\\pard\\intbl one\\cell two\\cell "
        "three\\cell\\row\n";
    const TEdgeRow two{0, {3000, 6000}}, three{0, {2000, 4000, 6000}};
    const std::string twoRow = "\\trowd\\trgaph108\\trleft0\\cellx3000\\cellx6000\\pard\\intbl ";
    std::vector<TEdgeRowsCase> cases;
    for (const auto& [count, width, stated] :
         {std::tuple{8, 1000, 1000}, std::tuple{12, 1000, 1000}, std::tuple{20, 502, 502},
          std::tuple{8, 1000, 2000}, std::tuple{8, 1000, 500}}) {
        const std::vector<TEdgeRow> rows{EvenRow(count, width)};
        cases.push_back({std::to_string(count) + " cells of " + std::to_string(width) + " twips stating " +
                             std::to_string(stated),
                         rows,
                         {},
                         EdgeRowsRtf(rows, "", twips + std::to_string(stated))});
    }
    cases.push_back({"a word processor's row", {wordProcessor}, {}, wordProcessorRow});
    cases.push_back({"a word processor's row above a plain one",
                     {wordProcessor, wordProcessor},
                     {},
                     wordProcessorRow + EdgeRowsRtf({wordProcessor})});
    cases.push_back(
        {"three cells on two boundaries", {two}, {}, twoRow + "a\\cell b\\cell past\\cell\\row\n"});
    cases.push_back(
        {"an empty cell past two boundaries", {two}, {}, twoRow + "a\\cell b\\cell\\cell\\row\n"});
    cases.push_back({"three cells on two boundaries in the second row",
                     {three, two},
                     {},
                     EdgeRowsRtf({three}) + twoRow + "a\\cell b\\cell further\\cell\\row\n"});
    return cases;
}

// Each table is as wide as its boundaries, its cells too, laid out and
// read back from what the program saves, and a cell past the boundaries
// keeps its word in the row's last cell. The cells' stated widths, each
// converted on its own, made 8 cells of 1000 twips 537 pixels wide where
// the boundaries give 533; the word processor's row took the window, and
// a cell past the boundaries a column of its own.
TEST(RVRTFSizedRowsTest, CellsStatingTheirWidthAndCellsPastTheBoundariesKeepTheTablesWidth) {
    for (const TEdgeRowsCase& c : StatedWidthCases()) {
        SCOPED_TRACE(c.Name);
        ExpectTheWidthsReadAndSaved(c);
    }
    auto laidOut =
        ReadLaidOut(ItemHead + "\\trowd\\cellx3000\\cellx6000\\pard\\intbl a\\cell b\\cell c\\cell\\row}");
    ASSERT_EQ(Tables(laidOut->Document).size(), 1u);
    EXPECT_EQ(ItemTableText(*Tables(laidOut->Document)[0]), "[a:201,b|c:201]");
    // A numbered item past the boundaries keeps its number there, and the
    // items after it theirs.
    laidOut =
        ReadLaidOut(ItemHead + "{\\*\\listtable{\\list\\listtemplateid1{"
                               "\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
                               "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
                               "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
                               "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\ls1 a\\cell\\pard\\intbl "
                               "b\\cell\\pard\\intbl\\ls1 c\\cell\\row"
                               "\\pard\\ls1 d\\par}");
    ASSERT_EQ(Tables(laidOut->Document).size(), 1u);
    const TRVTableItemInfo& numbered = *Tables(laidOut->Document)[0];
    ASSERT_EQ(numbered.ColCount(), 2);
    std::string numbers;
    auto addNumbers = [&](const TCustomRVData& Data) {
        for (int i = 0; i < Data.ItemCount(); ++i)
            if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(Data.GetItem(i)))
                numbers += marker->DisplayString + ItemUtf8(Data, i + 1) + " ";
    };
    addNumbers(*numbered.GetCell(0, 0));
    addNumbers(*numbered.GetCell(0, 1));
    addNumbers(laidOut->Document);
    EXPECT_EQ(numbers, "1.a 2.c 3.d ");
}

// LibreOffice reads each table as the program does: every row with its
// cells as wide, and the table as wide, within a pixel more; and it
// reads the program's save of it as wide. It drops the words of a cell
// past the boundaries, which the program keeps.
TEST(RVRTFSizedRowsLibreOfficeTest,
     CellsStatingTheirWidthAndCellsPastTheBoundariesReadAsLibreOfficeReadsThem) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    const std::vector<TEdgeRowsCase> cases = StatedWidthCases();
    TOfficeReading office;
    if (!ReadThroughOffice(cases, office)) return;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        ASSERT_EQ(office.Read[i].size(), cases[i].Rows.size()) << "a row each";
        ExpectTheBoundariesWidths(*office.Tables[i], office.Read[i], 1);
        EXPECT_NEAR(RowsWidth(office.Saved[i]), office.Tables[i]->GetWidth(nullptr), SavedWidthTolerance)
            << "saved";
    }
    for (const char* word : {"past", "further"}) {
        EXPECT_EQ(office.ReadRtf.find(word), std::string::npos) << word;
        EXPECT_NE(ItemCellText(office.LaidOut->Document).find(word), std::string::npos) << word;
    }
}

// Tables with tables nested in their cells, one and two deep, as
// LibreOffice writes them from a page: their rows with a nested table
// carry an empty cell more than their boundaries, which made a column of
// its own.
const char* const NestedTablesHtml = R"(<html><body>
<table border="1" width="400"><tr><td>A<table border="1"><tr><td>n1</td><td>n2</td></tr>
<tr><td>n3</td><td>n4</td></tr></table></td><td>B</td></tr><tr><td>C</td><td>D</td></tr></table>
<p>between</p>
<table border="1" width="500"><tr><td>E</td><td>F<table border="1"><tr><td>m1<table border="1"><tr>
<td>d1</td><td>d2</td></tr></table></td><td>m2</td></tr></table></td><td>G</td></tr></table>
<p>after</p></body></html>
)";

// LibreOffice's RTF of its nested tables reads with the columns and the
// width LibreOffice reads it with, and the words of every cell.
TEST(RVRTFSizedRowsLibreOfficeTest, LibreOfficesNestedTablesReadAsWideAsLibreOfficeReadsThem) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    TTempFolder folder;
    std::ofstream(folder.Path() + "nested.html") << NestedTablesHtml;
    if (!ConvertByOffice(folder.Path(), "nested.html", "rtf", "--infilter='HTML (StarWriter)'")) return;
    if (!ConvertByOffice(folder.Path(), "nested.rtf", "fodt")) return;
    const std::vector<double> office = OfficeTableWidths(ReadFileBytes(folder.Path() + "nested.fodt"));
    auto laidOut = ReadLaidOut(ReadFileBytes(folder.Path() + "nested.rtf"));
    const std::vector<const TRVTableItemInfo*> tables = Tables(laidOut->Document);
    ASSERT_EQ(tables.size(), 2u);
    ASSERT_EQ(office.size(), 2u);
    const int columns[] = {2, 3};
    for (std::size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tables[i]->ColCount(), columns[i]);
        EXPECT_NEAR(tables[i]->GetWidth(nullptr), office[i], 2);
    }
    EXPECT_EQ(ItemTableText(*tables[0]).substr(0, 2), "[A");
    const std::string text = ItemTableText(*tables[0]) + ItemTableText(*tables[1]);
    for (const char* word :
         {"A", "n1", "n2", "n3", "n4", "B", "C", "D", "E", "F", "m1", "d1", "d2", "m2", "G"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
}

// ---------------------------------------------------------------- a cell merged across another row's
// boundary

struct TMergedAcrossCase {
    std::string Name;
    std::string Rows;
};

// Two rows of a table 4500 twips wide: one whose cell "m", merged across
// from 0 to 3000, has its parts meet at 1500 where the other row has no
// boundary, and the other, split at X and ending its second cell at Y, so
// that the merged cell holds a boundary of it; X near the parts' meeting
// and Y near the merged cell's end, one step inside and outside the
// 14 twips that make boundaries one, on either side; in both orders.
std::vector<TMergedAcrossCase> MergedAcrossCases() {
    const std::string merged = "\\trowd\\trgaph108\\trleft0\\clmgf\\cellx1500\\clmrg\\cellx3000\\cellx4500"
                               "\\pard\\intbl m\\cell\\cell\\cell\\row\n";
    auto split = [](int X, int Y) {
        return "\\trowd\\trgaph108\\trleft0\\cellx" + std::to_string(X) + "\\cellx" + std::to_string(Y) +
               "\\cellx4500\\pard\\intbl \\cell\\cell\\cell\\row\n";
    };
    std::vector<std::pair<int, int>> splits;
    for (int x : {1300, 1485, 1486, 1500, 1514, 1515, 1700})
        splits.push_back({x, 3000});
    for (int y : {2985, 2986, 3014, 3015})
        splits.push_back({1300, y});
    std::vector<TMergedAcrossCase> cases;
    for (const auto& [x, y] : splits) {
        const std::string name = "split at " + std::to_string(x) + " and " + std::to_string(y);
        cases.push_back({name + ", the merged row first", merged + split(x, y)});
        cases.push_back({name + ", the merged row second", split(x, y) + merged});
    }
    return cases;
}

// The box of the cell whose text is Text.
int CellWidthOf(const TRVTableItemInfo& Table, const std::string& Text) {
    for (int r = 0; r < Table.RowCount(); ++r)
        for (int c = 0; c < Table.ColCount(); ++c)
            if (const TRVTableCellData* cell = Table.GetCell(r, c); cell && ItemCellText(*cell) == Text)
                return cell->CellWidth;
    return -1;
}

// The merged cell is as wide as its parts, 3000 twips, and the pixel it
// shares with the next cell, and its table as its boundaries make it, not
// as wide as the page, laid out and read back from what the program saves.
TEST(RVRTFSizedRowsTest, ACellMergedAcrossAnotherRowsBoundaryIsAsWideAsItsParts) {
    for (const TMergedAcrossCase& c : MergedAcrossCases()) {
        SCOPED_TRACE(c.Name);
        auto first = ReadLaidOut(ItemHead + c.Rows + "\\pard after\\par}");
        ASSERT_EQ(Tables(first->Document).size(), 1u);
        const TRVTableItemInfo& table = *Tables(first->Document)[0];
        EXPECT_NEAR(CellWidthOf(table, "m"), 201, 1);
        EXPECT_LE(table.GetWidth(nullptr), 300 + 1);
        EXPECT_GE(table.GetWidth(nullptr), 300 - table.ColCount());
        auto again = ReadLaidOut(WrittenRtf(first->Document));
        ASSERT_EQ(Tables(again->Document).size(), 1u);
        EXPECT_NEAR(Tables(again->Document)[0]->GetWidth(nullptr), table.GetWidth(nullptr), 1) << "saved";
        EXPECT_NEAR(CellWidthOf(*Tables(again->Document)[0], "m"), CellWidthOf(table, "m"), 1) << "saved";
    }
}

// LibreOffice reads each table as wide as the program shows it, within a
// pixel a column, and the program's save of it as wide.
TEST(RVRTFSizedRowsLibreOfficeTest, ACellMergedAcrossAnotherRowsBoundaryReadsAsWideAsLibreOfficeReadsIt) {
    if (!HasProgram("soffice"))
        GTEST_SKIP()
            << "soffice is missing: apt-get install libreoffice-writer-nogui (or libreoffice-writer)";
    const std::vector<TMergedAcrossCase> cases = MergedAcrossCases();
    std::string rtf = ItemHead;
    for (const TMergedAcrossCase& c : cases)
        rtf += c.Rows + "\\pard between\\par\n";
    rtf += "}";
    auto laidOut = ReadLaidOut(rtf);
    const std::vector<const TRVTableItemInfo*> tables = Tables(laidOut->Document);
    ASSERT_EQ(tables.size(), cases.size());
    TTempFolder folder;
    std::ofstream(folder.Path() + "read.rtf", std::ios::binary) << rtf;
    std::ofstream(folder.Path() + "saved.rtf", std::ios::binary) << WrittenRtf(laidOut->Document);
    std::filesystem::create_directory(folder.Path() + "office");
    for (const std::string name : {"read", "saved"}) {
        SCOPED_TRACE(name);
        if (!ConvertByOffice(folder.Path(), name + ".rtf", "rtf", "", folder.Path() + "office")) return;
        const std::vector<TEdgeRow> office =
            OfficeEdgeRows(ReadFileBytes(folder.Path() + "office/" + name + ".rtf"));
        ASSERT_EQ(office.size(), 2 * cases.size()) << "two rows a table";
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].Name);
            const std::vector<TEdgeRow> rows(office.begin() + std::ptrdiff_t(2 * i),
                                             office.begin() + std::ptrdiff_t(2 * i + 2));
            EXPECT_NEAR(RowsWidth(rows), tables[i]->GetWidth(nullptr), tables[i]->ColCount());
        }
    }
}

} // namespace
