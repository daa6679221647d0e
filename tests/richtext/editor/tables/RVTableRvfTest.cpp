// The table in the native format: tables of every kind written in both
// forms and read back property by property and cell by cell; parts and
// selections of a grid; damaged records that leave the document as it was.
#include <gtest/gtest.h>

#include <functional>

#include "TableDump.h"
#include "TableTestData.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/formats/rvf/RVRvfFuncs.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "support/HeldBytes.h"
#include "support/TestSupport.h"

namespace {

// Writes the whole document in the chosen form and returns a copy of the bytes, since the stream
// ends with the call. The options stay set on the document afterwards. The two forms differ in the
// binary bit alone, so a difference between them comes from nothing else.
std::string Save(TCustomRVData& Data, bool Binary) {
    Data.SetRVFOptions(Binary ? TRVFOptions(RVDefaultRVFOptions | rvfoSaveBinary)
                              : TRVFOptions(RVDefaultRVFOptions & ~rvfoSaveBinary));
    TRVMemoryStream stream;
    EXPECT_TRUE(Data.SaveRvf(stream, false, nullptr, clNone));
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

// Index is the item position where the content goes in. Whole is true where a complete document is
// read into an empty one and false where the records are inserted among items already there. The
// result is false when the bytes are refused; the colour the reader hands back is dropped.
bool Read(TCustomRVData& Data, std::string_view Bytes, int Index = 0, bool Whole = true) {
    TColor color = clNone;
    return RVReadRvf(Bytes, Data, Index, Whole, nullptr, color);
}

// Every table of a document and of its cells passes the checker.
void ExpectSoundTables(const TCustomRVData& Data) {
    // Cells are documents themselves, so the function calls itself on each one and reaches nested
    // tables at whatever depth they lie.
    for (int i = 0; i < Data.ItemCount(); ++i)
        if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&Data.LiveItem(i))) {
            EXPECT_EQ(CheckTableInvariants(*table), "");
            // GetCell gives null at a position that a merged cell covers, so only real cells are
            // entered.
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (const TRVTableCellData* cell = table->GetCell(r, c)) ExpectSoundTables(*cell);
        }
}

// The table class is registered in the constructor so that a fixture used just for reading knows
// the table record too. Tests build many fixtures in one run, so registering has to bear
// repetition.
struct TRvfTableFixture : TTableFixture {
    TRvfTableFixture() { RegisterTableItemClass(); }
};

// Puts Depth tables of one cell inside each other into Cell, with the text "deep" in the
// innermost; a Depth of 1 gives one table holding the text. Each table is built with the cell that
// will own it as its parent and is filled before it is moved in. The cell is cleared first, so the
// nested table is its item 0, which a later test relies on to walk down.
void Nest(TRVTableCellData& Cell, int Depth) {
    Cell.Clear();
    auto inner = std::make_unique<TRVTableItemInfo>(1, 1, &Cell);
    if (Depth > 1)
        Nest(*inner->GetCell(0, 0), Depth - 1);
    else
        inner->GetCell(0, 0)->AddTextItem("deep", 0, 0);
    Cell.AddItem("", std::move(inner));
}

// Build fills the fixture's document; the round-trip test runs it anew for each form, so a builder
// must not depend on an earlier run.
struct TRoundTripCase {
    const char* Name;
    std::function<void(TTableFixture&)> Build;
};

const TRoundTripCase RoundTripCases[] = {
    {"new table", [](TTableFixture& F) { F.AddTable(1, 1); }},
    {"spans",
     [](TTableFixture& F) {
         TRVTableItemInfo& t = F.AddTable(4, 4);
         SetCellText(t, 0, 0, "a");
         SetCellText(t, 0, 2, "b");
         SetCellText(t, 3, 3, "z");
         // MergeCells takes the top row, the left column, then the number of columns and the
         // number of rows. The four merges tile the 4 x 4 grid without overlap and leave position
         // (1, 2) as the one unmerged cell.
         ASSERT_TRUE(t.MergeCells(0, 0, 2, 2));
         ASSERT_TRUE(t.MergeCells(0, 2, 2, 1));
         ASSERT_TRUE(t.MergeCells(1, 3, 1, 3));
         ASSERT_TRUE(t.MergeCells(2, 0, 3, 2));
     }},
    {"borders and spacing",
     [](TTableFixture& F) {
         TRVTableItemInfo& t = F.AddTable(2, 2);
         t.BorderWidth = 3;
         t.BorderStyle = rvtbColor;
         t.BorderColor = clRed;
         t.BorderLightColor = clNone;
         t.VisibleBorders.SetValues(false, true, true, false);
         t.CellBorderWidth = 2;
         t.CellBorderStyle = rvtbRaisedColor;
         t.CellHPadding = t.CellVPadding = 3;
         t.CellHSpacing = 0;
         t.CellVSpacing = -1;
         t.HRuleWidth = 1;
         t.VRuleColor = clBlue;
         t.HOutermostRule = true;
         t.GetCell(0, 1)->VisibleBorders.SetValues(true, false, false, true);
         t.GetCell(1, 0)->BorderColor = clGreen;
         t.GetCell(1, 0)->BorderLightColor = clWhite;
     }},
    {"one padding of 1, the other 3",
     [](TTableFixture& F) {
         TRVTableItemInfo& t = F.AddTable(1, 2);
         // The horizontal padding stays at its default of 1, so just the vertical one needs a
         // record; reading must not spread the 3 to both.
         t.CellVPadding = 3;
         t.CellHPadding = 1;
     }},
    {"cells of their own padding, a side or all four",
     [](TTableFixture& F) {
         TRVTableItemInfo& t = F.AddTable(2, 2);
         t.CellHPadding = t.CellVPadding = 4;
         t.GetCell(0, 1)->Padding = {19, 0, 0, 0};
         t.GetCell(1, 0)->Padding = {0, 7, 2, 30};
         // Column 1 is merged over both rows, so the cell with its own padding on one side is a
         // merged one as well.
         ASSERT_TRUE(t.MergeCells(0, 1, 1, 2));
     }},
    {"backgrounds and hints",
     [](TTableFixture& F) {
         TRVTableItemInfo& t = F.AddTable(2, 1);
         t.Color = clNone;
         t.BackgroundStyle = rvbsTiled;
         t.BackgroundFileName = "back.png";
         t.GetCell(0, 0)->Color = TColor(0x00123456);
         t.GetCell(0, 0)->BackgroundStyle = rvbsStretched;
         t.GetCell(0, 0)->BackgroundImageFileName = "cell.bmp";
         t.GetCell(1, 0)->Hint = "a hint";
         t.GetCell(1, 0)->BestWidth = -50;
         t.GetCell(1, 0)->BestHeight = 40;
     }},
    {"background pictures",
     [](TTableFixture& F) {
         TRVTableItemInfo& t = F.AddTable(2, 2);
         t.BackgroundStyle = rvbsTiled;
         // The bitmaps are locals of this builder and are gone before the document is saved, so
         // the table and the cells cannot rely on the pointers they are given.
         TRVBitmapImage table(3, 2);
         table.Fill(clLime);
         table.SetPixel(1, 1, clRed);
         t.SetBackgroundImage(&table);
         TRVBitmapImage cell(5, 4);
         cell.Fill(clBlue);
         t.GetCell(0, 1)->BackgroundStyle = rvbsCentered;
         t.GetCell(0, 1)->SetBackgroundImage(&cell);
         SetCellText(t, 0, 1, "over a picture");
         // This cell has a picture but no background style of its own, so the picture has to be
         // written even when the style is left at its default.
         t.GetCell(1, 0)->SetBackgroundImage(&cell);
     }},
    {"rows, options and separators",
     [](TTableFixture& F) {
         TRVTableItemInfo& t = F.AddTable(3, 2);
         t.HeadingRowCount = 1;
         t.Options = rvtoEditing | rvtoHideGridLines | rvtoIgnoreContentHeight;
         t.PrintOptions = rvtoWhiteBackground;
         t.TextRowSeparator = ";";
         t.TextColSeparator = "\t";
         t.BestWidth = 300;
         t.Rows[1]->VAlign = rvcBottom;
         t.Rows[2]->PageBreakBefore = true;
         t.GetCell(2, 1)->VAlign = rvcMiddle;
     }},
    {"Unicode cells and an empty text of another style",
     [](TTableFixture& F) {
         TRVTableItemInfo& t = F.AddTable(1, 3);
         TRVTableCellData& a = *t.GetCell(0, 0);
         a.Clear();
         a.AddWideTextTag(u"Привет, 世界", 1, 0, int32_t(0));
         TRVTableCellData& b = *t.GetCell(0, 1);
         b.Clear();
         // The text has a paragraph separator character inside it, which has to come back as part
         // of the cell's content.
         b.AddWideTextTag(u"line\u2029end", 1, 0, int32_t(0));
         TRVTableCellData& c = *t.GetCell(0, 2);
         c.Clear();
         // An empty text counts as content when its style is not the default one; left out on
         // saving, the copy would come back with style 0.
         c.AddTextItem("", 1, 0);
     }},
    {"nested table",
     [](TTableFixture& F) {
         TRVTableItemInfo& t = F.AddTable(2, 2);
         SetCellText(t, 0, 0, "outer");
         Nest(*t.GetCell(1, 1), 3);
         ASSERT_TRUE(t.MergeCells(0, 0, 2, 1));
     }},
    // Merged cells cover far more positions than their records have bytes.
    {"one merged block of 65 x 65",
     [](TTableFixture& F) {
         // One cell record stands for 65 * 65 = 4225 positions, so the reader cannot judge a grid
         // just by comparing its positions with the bytes present.
         TRVTableItemInfo& t = F.AddTable(65, 65);
         SetCellText(t, 0, 0, "all");
         ASSERT_TRUE(t.MergeCells(0, 0, 65, 65));
     }},
    {"10 rows of 500 columns, each row merged",
     [](TTableFixture& F) {
         TRVTableItemInfo& t = F.AddTable(10, 500);
         for (int r = 0; r < 10; ++r)
             ASSERT_TRUE(t.MergeCells(r, 0, 500, 1));
     }},
    {"500 rows of 10 columns, each column merged",
     [](TTableFixture& F) {
         TRVTableItemInfo& t = F.AddTable(500, 10);
         for (int c = 0; c < 10; ++c)
             ASSERT_TRUE(t.MergeCells(0, c, 1, 500));
         SetCellText(t, 0, 9, "last");
     }},
    {"a merged block nested in a merged cell",
     [](TTableFixture& F) {
         TRVTableItemInfo& t = F.AddTable(3, 3);
         ASSERT_TRUE(t.MergeCells(0, 0, 3, 2));
         TRVTableCellData& cell = *t.GetCell(0, 0);
         cell.Clear();
         // The constructor takes rows before columns, while MergeCells takes columns before rows:
         // 40 rows of 60 columns are merged whole by 60, 40.
         auto inner = std::make_unique<TRVTableItemInfo>(40, 60, &cell);
         ASSERT_TRUE(inner->MergeCells(0, 0, 60, 40));
         cell.AddItem("", std::move(inner));
     }},
    {"two tables between text",
     [](TTableFixture& F) {
         F.Host.AddTextItem("before", 0, 0);
         SetCellText(F.AddTable(1, 1), 0, 0, "one");
         F.Host.AddTextItem("between", 0, 0);
         // Both rows of the second table are headings, the case where no body row is left.
         F.AddTable(2, 3).HeadingRowCount = 2;
     }},
};

} // namespace

TEST(RVTableRvf, TablesReadBackAsTheyWereWritten) {
    for (const TRoundTripCase& c : RoundTripCases)
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (binary ? " (binary)" : " (text)"));
            TRvfTableFixture source;
            c.Build(source);
            std::string bytes = Save(source.Host, binary);
            // A second fixture, so that the copy can take nothing from the source but the bytes.
            TRvfTableFixture copy;
            ASSERT_TRUE(Read(copy.Host, bytes));
            // The dumps show a lost property or cell; saving the copy again and comparing the
            // bytes catches what a dump might not print.
            EXPECT_EQ(DumpDoc(copy.Host, 0), DumpDoc(source.Host, 0));
            ExpectSoundTables(copy.Host);
            // And once more from the copy: nothing drifts.
            EXPECT_EQ(Save(copy.Host, binary), bytes);
        }
}

TEST(RVTableRvf, ANewTableIsOneRecordOfThreeLines) {
    TRvfTableFixture f;
    f.AddTable(1, 1);
    std::string text = Save(f.Host, false);
    // The header line is followed by an empty line, a line with 1 and the data line, the three
    // lines of the test's name.
    std::size_t header = text.find("-60 3 0 0 0 0 \r\n\r\n1\r\n");
    ASSERT_NE(header, std::string::npos) << text;
    // The data line: the stream in upper-case hexadecimal, then the end.
    std::string data = text.substr(text.find("\r\n1\r\n", header) + 5);
    // Without two characters the subtraction below would wrap round to a huge unsigned offset.
    ASSERT_GE(data.size(), 2u);
    EXPECT_EQ(data.substr(data.size() - 2), "\r\n");
    data.resize(data.size() - 2);
    // With the final line break cut off, a search for other characters also proves that the data
    // is one line and that nothing follows the record.
    EXPECT_EQ(data.find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

// The rows of one printed page part after the heading rows, and a
// selection: a merged cell that begins outside the rows written is written
// at the first of them, cut to them.
TEST(RVTableRvf, PartsOfTheGrid) {
    // Info is used when Select is false; the four selection numbers, an anchor and its distance to
    // the other corner, are used when it is true. Grid is the expected GridText: rows on lines, a
    // span as rows x columns after a slash, and a dash where a merged cell covers the position.
    struct TCase {
        const char* Name;
        TRVTableStreamSaveInfo Info;
        bool Select;
        int SelRow, SelCol, SelRows, SelCols;
        const char* Grid;
    };
    // Info gives the first row, the first column, the row and column counts with -1 for the rest,
    // and whether heading rows go first. {2, 0, 2, -1, true} therefore writes row 0 and then rows
    // 2 and 3. The merged "m" begins at row 1, so it is cut to row 2 and loses its span.
    const TCase cases[] = {
        {"page rows after the heading", {2, 0, 2, -1, true}, false, 0, 0, 0, 0, "h0 h1\nm c2\nd0 d1"},
        {"rows without the heading", {3, 0, -1, -1, false}, false, 0, 0, 0, 0, "d0 d1"},
        {"bottom-right cell selected", {}, true, 3, 1, 0, 0, "d1"},
        {"selection inside a merged cell widens", {}, true, 2, 0, 0, 1, "m/2x1 b2\n- c2"},
        {"no selection saves the whole", {}, true, -1, -1, 0, 0, "h0 h1\nm/2x1 b2\n- c2\nd0 d1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRvfTableFixture f;
        TRVTableItemInfo& t = f.AddTable(4, 2);
        t.HeadingRowCount = 1;
        const char* texts[4][2] = {{"h0", "h1"}, {"m", "b2"}, {"", "c2"}, {"d0", "d1"}};
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 2; ++col)
                SetCellText(t, r, col, texts[r][col]);
        // "m" covers rows 1 and 2 of column 0, so both a part and a selection starting at row 2
        // cut through it.
        ASSERT_TRUE(t.MergeCells(1, 0, 1, 2));
        t.Rows[3]->VAlign = rvcMiddle;
        f.Host.SetRVFOptions(RVDefaultRVFOptions | rvfoSaveBinary);
        TRVMemoryStream stream;
        // The version record: the header's fields follow it.
        WriteRvfLine(stream, "-8 1 3");
        if (c.Select) {
            t.SelAnchorRow = c.SelRow;
            t.SelAnchorCol = c.SelCol;
            t.SelRowDelta = c.SelRows;
            t.SelColDelta = c.SelCols;
            // The selection fields are set directly, without laying out the table. An anchor of -1
            // leaves the flag down, which is how the last case asks for the whole table.
            if (c.SelRow >= 0) t.TableState |= rvtsSelExists;
            t.SaveRVFSelection(stream, &f.Host, 0, 0, "");
        } else {
            t.SaveRVFPart(stream, &f.Host, 0, "", false, c.Info);
        }
        TRvfTableFixture copy;
        std::string bytes(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
        ASSERT_TRUE(Read(copy.Host, bytes));
        ASSERT_EQ(copy.Host.ItemCount(), 1);
        auto& read = dynamic_cast<TRVTableItemInfo&>(copy.Host.LiveItem(0));
        EXPECT_EQ(GridText(read), c.Grid);
        EXPECT_EQ(CheckTableInvariants(read), "");
        // The last row's own alignment goes with it.
        if (std::string(c.Grid).find("d1") != std::string::npos) {
            // The row is found from the end because its index changes with the part: source row 3
            // becomes row 2 after the heading, row 0 when written alone or selected alone, and
            // stays row 3 in the whole table.
            EXPECT_EQ(read.Rows[read.RowCount() - 1]->VAlign, rvcMiddle);
        }
    }
}

// A selection widened to a merged cell it cuts writes the cells it took in
// besides the selected ones empty.
TEST(RVTableRvf, CellsOutsideASavedSelectionGoWithoutContent) {
    TRvfTableFixture f;
    TRVTableItemInfo& t = f.AddTable(3, 2);
    const char* texts[3][2] = {{"a", "b"}, {"m", "d"}, {"e", "g"}};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 2; ++col)
            SetCellText(t, r, col, texts[r][col]);
    // Row 1 becomes one cell over both columns, holding the contents of its two cells, which
    // GridText shows as "m|d".
    ASSERT_TRUE(t.MergeCells(1, 0, 2, 1));
    // Column 0 of the three rows; the merged cell of row 1 reaches column 1.
    t.SelAnchorRow = 0;
    t.SelAnchorCol = 0;
    // The deltas count from the anchor: 2 further rows and no further column select column 0 of
    // rows 0 to 2. The merged cell widens what is written to column 1.
    t.SelRowDelta = 2;
    t.SelColDelta = 0;
    t.TableState |= rvtsSelExists;
    TRVMemoryStream stream;
    WriteRvfLine(stream, "-8 1 3");
    t.SaveRVFSelection(stream, &f.Host, 0, 0, "");
    TRvfTableFixture copy;
    ASSERT_TRUE(Read(
        copy.Host, std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()))));
    ASSERT_EQ(copy.Host.ItemCount(), 1);
    auto& read = dynamic_cast<TRVTableItemInfo&>(copy.Host.LiveItem(0));
    // The dots are the cells that held "b" and "g": they keep their places in the grid but lose
    // their text, because they were not selected.
    EXPECT_EQ(GridText(read), "a .\nm|d/1x2 -\ne .");
    EXPECT_EQ(CheckTableInvariants(read), "");
}

// Copying a selection of cells writes those cells, not the whole table.
TEST(RVTableRvf, ADocumentsSelectionOfCellsIsSavedAsThoseCells) {
    TRvfTableFixture f;
    f.Host.AddTextItem("above", 0, 0);
    TRVTableItemInfo& t = f.AddTable(3, 3);
    // The letters run along the rows, so row 1, column 1 holds 'a' + 4, an "e", and the last cell
    // an "i".
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            SetCellText(t, r, c, std::string(1, char('a' + r * 3 + c)));
    f.Host.Format();
    // Anchor (1, 1) with one more row and one more column selects the 2 x 2 block at the bottom
    // right, here through the table's own method rather than by setting its fields.
    t.SelectCells(1, 1, 1, 1);
    ASSERT_EQ(f.Host.PartialSelectedItem, &t);
    TRVMemoryStream stream;
    // The second argument asks for the selection alone; the text "above" must therefore be missing
    // from the copy, which ends up with one item.
    ASSERT_TRUE(f.Host.SaveRvf(stream, true, nullptr, clNone));
    TRvfTableFixture copy;
    std::string bytes(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    ASSERT_TRUE(Read(copy.Host, bytes));
    ASSERT_EQ(copy.Host.ItemCount(), 1);
    auto& read = dynamic_cast<TRVTableItemInfo&>(copy.Host.LiveItem(0));
    EXPECT_EQ(GridText(read), "e f\nh i");
    EXPECT_EQ(CheckTableInvariants(read), "");
}

namespace {

// The component stream of the first table record of a saved document.
struct TRecord {
    // Before runs up to the start of the data and After begins behind it. The length that precedes
    // the data in the binary form is in neither part, since Join works it out again.
    std::string Before, Stream, After;
    bool Binary;
};

// Cuts a saved document at its first table record. The data begins after the line that holds just
// 1, hence the 5 characters skipped. The document must contain a table and be in the form that
// Binary names.
TRecord SplitRecord(const std::string& Doc, bool Binary) {
    std::size_t at = Doc.find("-60 ");
    at = Doc.find("\r\n1\r\n", at) + 5;
    TRecord r;
    r.Binary = Binary;
    r.Before = Doc.substr(0, at);
    if (Binary) {
        // The length is stored low byte first: 52 00 00 00 in hexadecimal gives 82. The bytes are
        // made unsigned so that values above 127 do not extend their sign, and the last is widened
        // before its shift to stay out of the sign bit of an int.
        uint32_t length = uint8_t(Doc[at]) | uint8_t(Doc[at + 1]) << 8 | uint8_t(Doc[at + 2]) << 16 |
                          uint32_t(uint8_t(Doc[at + 3])) << 24;
        r.Stream = Doc.substr(at + 4, length);
        r.After = Doc.substr(at + 4 + length);
    } else {
        std::size_t end = Doc.find("\r\n", at);
        AnsiString bytes;
        // In the text form Stream holds the decoded bytes, so the same damage can be done to both
        // forms.
        EXPECT_TRUE(HexToString(Doc.substr(at, end - at), bytes));
        r.Stream = bytes;
        r.After = Doc.substr(end);
    }
    return r;
}

// Writes the length or the hexadecimal afresh from the current stream. A test that shortens or
// lengthens the stream thus reaches the code that reads the stream, instead of being stopped by a
// length that no longer fits.
std::string Join(const TRecord& R) {
    if (!R.Binary) return R.Before + StringToHex(R.Stream) + R.After;
    std::string length(4, '\0');
    for (int i = 0; i < 4; ++i)
        length[std::size_t(i)] = char(R.Stream.size() >> (8 * i));
    return R.Before + length + R.Stream + R.After;
}

// The grid property: the row count, the column count, the list of cells.
constexpr std::size_t GridRows = 3, GridCols = 5, FirstColSpan = 8, FirstRowSpan = 10;
// Returns where the grid property starts, at the length byte of its name. The offsets above count
// from there: name length, "C", type and row count, type and column count, list start, type and
// column span, type and row span. The literal is split because "\x01C" would be taken as one
// hexadecimal escape.
std::size_t GridAt(const std::string& Stream) {
    std::size_t at = Stream.find(std::string("\x01"
                                             "C\x02",
                                             3));
    EXPECT_NE(at, std::string::npos);
    return at;
}
// Works while the number at Offset is stored in one byte, as in the small tables damaged here; a
// larger count has another type and moves what follows.
void SetGridByte(std::string& Stream, std::size_t Offset, int Value) {
    Stream[GridAt(Stream) + Offset] = char(Value);
}

// Changes the first occurrence. A missing text is a fatal failure, but that leaves just this
// function, so the callers test for it after the damage is done.
void Replace(std::string& S, const std::string& From, const std::string& To) {
    std::size_t at = S.find(From);
    ASSERT_NE(at, std::string::npos) << From;
    S.replace(at, From.size(), To);
}

// The length is given because the last byte is zero, and a string made from a plain literal would
// stop before it. The 9 letters are followed by a list start, the values 1 and 2 with their type
// bytes, and the list end: 15 bytes.
const std::string RowVAlignList("RowVAlign\x01\x02\x01\x02\x02\x00", 15);

} // namespace

TEST(RVTableRvf, ADamagedRecordLeavesTheDocumentAsItWas) {
    struct TCase {
        const char* Name;
        std::function<void(TRecord&)> Damage;
    };
    // The edits fit the 2 x 3 table built below, whose first record is the unmerged cell at (0,
    // 0). A column span of 4 leaves the grid, while a span of 3 stays inside it but runs into the
    // cell that covers column 2 downwards.
    const TCase cases[] = {
        {"not a component stream", [](TRecord& R) { R.Stream[0] = 'X'; }},
        {"stream cut short", [](TRecord& R) { R.Stream.resize(R.Stream.size() - 3); }},
        {"more rows than cells", [](TRecord& R) { SetGridByte(R.Stream, GridRows, 3); }},
        {"fewer rows than cells", [](TRecord& R) { SetGridByte(R.Stream, GridRows, 1); }},
        {"no rows with cells after", [](TRecord& R) { SetGridByte(R.Stream, GridRows, 0); }},
        {"span out of the grid", [](TRecord& R) { SetGridByte(R.Stream, FirstColSpan, 4); }},
        {"span over a merged cell", [](TRecord& R) { SetGridByte(R.Stream, FirstColSpan, 3); }},
        {"zero span", [](TRecord& R) { SetGridByte(R.Stream, FirstRowSpan, 0); }},
        {"a span of another type", [](TRecord& R) { SetGridByte(R.Stream, FirstRowSpan - 1, 8); }},
        {"a grid too large",
         [](TRecord& R) {
             // Starts one byte before the column count so that its type byte is replaced too. The
             // new value is a four-byte integer, A0 86 01 00, which is 100,000 columns.
             std::size_t at = GridAt(R.Stream) + GridCols - 1;
             R.Stream.replace(at, 2, std::string("\x04\xA0\x86\x01\x00", 5));
         }},
        {"a row count whose product with the columns overflows",
         [](TRecord& R) {
             // The row count as a 64-bit integer (type 15) of 2^62.
             std::size_t at = GridAt(R.Stream) + GridRows - 1;
             // With 3 columns the product is 3 * 2^62, beyond a signed 64-bit integer, so a limit
             // checked only after multiplying could be passed by a wrapped number.
             R.Stream.replace(at, 2, std::string("\x0F\0\0\0\0\0\0\0\x40", 9));
         }},
        {"a cell record of another class", [](TRecord& R) { Replace(R.Stream, "\x02TD", "\x02TE"); }},
        {"an unknown property", [](TRecord& R) { Replace(R.Stream, "BorderWidth", "BorderWidtX"); }},
        {"an unknown enumeration element", [](TRecord& R) { Replace(R.Stream, "rvtbColor", "rvtbColoX"); }},
        {"a row value out of range",
         [](TRecord& R) {
             // The second row's value becomes 9; the list keeps its length, so only the range of
             // the value can give it away.
             Replace(R.Stream, RowVAlignList, std::string("RowVAlign\x01\x02\x01\x02\x09\x00", 15));
         }},
        {"a row list of another length",
         [](TRecord& R) { Replace(R.Stream, RowVAlignList, std::string("RowVAlign\x01\x02\x01\x00", 13)); }},
        {"a damaged cell document", [](TRecord& R) { Replace(R.Stream, "cell", "ce\r\n"); }},
        {"a cell block whose length disagrees",
         [](TRecord& R) {
             std::size_t at = R.Stream.find("C.Data\x0A");
             ASSERT_NE(at, std::string::npos);
             // The offset skips the six letters of the name, the type byte and the four bytes of
             // the block's length, and lands on the first byte of the block itself. The outer
             // length stays right and the inner one is off by one.
             --R.Stream[at + 11];
         }},
        {"a background picture's frame too long",
         [](TRecord& R) {
             // The length before the class name goes from 7 to 112 while the name itself stays as
             // it was, so the frame claims more than it should.
             Replace(R.Stream, std::string("\x07\0\0\0TBitmap", 11), std::string("\x70\0\0\0TBitmap", 11));
         }},
        {"a background picture without its bytes",
         [](TRecord& R) {
             Replace(R.Stream, std::string("\x07\0\0\0TBitmap", 11), std::string("\x03\0\0\0TBi", 7));
         }},
        {"bad hexadecimal", [](TRecord& R) { R.After = "G" + R.After; }},
        {"header without the stream line", [](TRecord& R) { Replace(R.Before, "-60 3", "-60 2"); }},
    };
    for (bool binary : {false, true}) {
        TRvfTableFixture source;
        // One cell reaches down at the right, one across at the bottom left.
        TRVTableItemInfo& t = source.AddTable(2, 3);
        // These properties are set so that their names and values are in the stream, where the
        // cases search for them; a default value would not be written.
        t.BorderWidth = 1;
        t.BorderStyle = rvtbColor;
        t.Rows[0]->VAlign = rvcMiddle;
        t.Rows[1]->VAlign = rvcBottom;
        SetCellText(t, 0, 0, "cell");
        TRVBitmapImage picture(2, 2);
        t.GetCell(0, 1)->SetBackgroundImage(&picture);
        // The first merge takes column 2 down both rows, the second takes columns 0 and 1 of the
        // bottom row.
        ASSERT_TRUE(t.MergeCells(0, 2, 1, 2));
        ASSERT_TRUE(t.MergeCells(1, 0, 2, 1));
        std::string doc = Save(source.Host, binary);
        {
            TRvfTableFixture check;
            // The record taken apart and joined again without damage must read, otherwise each
            // refusal below could come from SplitRecord or Join.
            ASSERT_TRUE(Read(check.Host, Join(SplitRecord(doc, binary))));
        }
        for (const TCase& c : cases) {
            // In the binary form the byte put behind the stream is not part of any hexadecimal, so
            // this case has no meaning there.
            if (binary && std::string(c.Name) == "bad hexadecimal") continue;
            SCOPED_TRACE(std::string(c.Name) + (binary ? " (binary)" : " (text)"));
            TRecord record = SplitRecord(doc, binary);
            c.Damage(record);
            // A failed search in Replace has only left that function; going on would read an
            // undamaged record and report a misleading failure.
            if (::testing::Test::HasFatalFailure()) return;
            TRvfTableFixture target;
            // Two items stand in the target and the record is inserted between them, so anything
            // left behind by a refused reading shows in the dump.
            target.Host.AddTextItem("before", 0, 0);
            target.Host.AddTextItem("after", 0, 0);
            EXPECT_FALSE(Read(target.Host, Join(record), 1, false));
            EXPECT_EQ(DumpDoc(target.Host, 0), "0/0 [before]\n0/0 [after]\n");
        }
    }
}

// Tables nested as deep as a document may nest read back whole; one level
// more is refused, also where the stream goes into a cell, whose documents
// lie a level deeper.
TEST(RVTableRvf, TablesNestedBeyondTheDepthTheProgramTakesAreRefused) {
    // The source holds one table more than Inner, the outer one. RVMaxNestingDepth - 1 therefore
    // gives exactly the limit in a document, while in a cell, already one level down, the same
    // bytes exceed it by one.
    struct TCase {
        const char* Name;
        // Tables inside the outer one, and where the copy is read.
        int Inner;
        bool IntoCell;
        bool Read;
    } cases[] = {
        {"as deep as a document nests", RVMaxNestingDepth - 1, false, true},
        {"a level deeper", RVMaxNestingDepth, false, false},
        {"a level less, into a cell", RVMaxNestingDepth - 2, true, true},
        {"as deep as a document nests, into a cell", RVMaxNestingDepth - 1, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRvfTableFixture source;
        Nest(*source.AddTable(1, 1).GetCell(0, 0), c.Inner);
        std::string bytes = Save(source.Host, true);
        TRvfTableFixture copy;
        // The copy has a table of its own in each case, even when the reading goes into the
        // document, so both targets have content that must survive.
        TRVTableCellData& cell = *copy.AddTable(1, 1).GetCell(0, 0);
        cell.Clear();
        cell.AddTextItem("kept", 0, 0);
        TCustomRVData& target = c.IntoCell ? static_cast<TCustomRVData&>(cell) : copy.Host;
        const std::string before = DumpDoc(target, 0);
        const bool read = Read(target, bytes, 0, false);
        EXPECT_EQ(read, c.Read);
        if (read) {
            // The reading inserts at index 0, so the new table comes first and the old content
            // follows it unchanged.
            EXPECT_EQ(DumpDoc(target, 0), DumpDoc(source.Host, 0) + (c.IntoCell ? "0/0 [kept]\n" : before));
            // Checked from the whole document even when the target was a cell, because the cell's
            // own depth counts as well.
            EXPECT_EQ(RVCheckNestingDepth(copy.Host), "");
        } else {
            EXPECT_EQ(DumpDoc(target, 0), before);
        }
    }
}

// The text form hexes a table's record once, its cells inside in the
// binary form: nested tables and a note's table in the deepest cell take it
// a little more than twice the binary form, where hexing at every level
// doubled it a level, and read back whole from both.
TEST(RVTableRvf, NestedTablesTakeTheTextFormTwiceTheBinaryNotTwiceALevel) {
    TRvfTableFixture source;
    TRVTableCellData& outer = *source.AddTable(1, 1).GetCell(0, 0);
    Nest(outer, 15);
    TCustomRVData* deepest = &outer;
    // Follows item 0 of each cell down until it is no longer a table, which ends in the cell with
    // the text "deep".
    while (auto* table = dynamic_cast<TRVTableItemInfo*>(deepest->GetItem(0)))
        deepest = table->GetCell(0, 0);
    auto note = std::make_unique<TRVFootnoteItemInfo>(deepest, 0, 1, false);
    // The table's parent is the note's document, which exists once the note is made; it is filled
    // and moved into the note before the note goes into the cell.
    auto inNote = std::make_unique<TRVTableItemInfo>(1, 1, note->Document.get());
    inNote->GetCell(0, 0)->Clear();
    inNote->GetCell(0, 0)->AddTextItem("in the note", 0, 0);
    note->Document->AddItem("", std::move(inNote));
    deepest->AddItem("", std::move(note));
    const std::string binary = Save(source.Host, true), text = Save(source.Host, false);
    // Two hexadecimal characters a byte give a little over twice the size, so 3 leaves some room.
    // Doubling at each of the sixteen nested tables would go far past it.
    EXPECT_LT(text.size(), 3 * binary.size());
    for (const std::string* bytes : {&binary, &text}) {
        TRvfTableFixture copy;
        ASSERT_TRUE(Read(copy.Host, *bytes));
        EXPECT_EQ(DumpDoc(copy.Host, 0), DumpDoc(source.Host, 0));
    }
}

TEST(RVTableRvf, ABackgroundPictureThatCannotBeShownIsLeftOut) {
    struct TCase {
        const char* Name;
        // Each replacement is as long as what it replaces, so the lengths around it remain right
        // and the picture itself is the one thing wrong.
        std::string From, To;
    };
    const std::string bitmap("\x07\0\0\0TBitmap", 11);
    const TCase cases[] = {
        {"a picture class this program does not know", bitmap, std::string("\x07\0\0\0TMetaXX", 11)},
        {"bytes that are no bitmap", std::string("BM"), std::string("XX")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRvfTableFixture source;
        TRVTableItemInfo& t = source.AddTable(1, 1);
        SetCellText(t, 0, 0, "kept");
        TRVBitmapImage picture(2, 2);
        t.GetCell(0, 0)->SetBackgroundImage(&picture);
        TRecord record = SplitRecord(Save(source.Host, true), true);
        Replace(record.Stream, c.From, c.To);
        TRvfTableFixture copy;
        // Unlike a broken frame, a picture whose frame is sound costs the document nothing but
        // that picture: the reading succeeds and the cell keeps its text.
        ASSERT_TRUE(Read(copy.Host, Join(record)));
        auto& read = dynamic_cast<TRVTableItemInfo&>(*copy.Host.GetItem(0));
        EXPECT_EQ(read.GetCell(0, 0)->GetBackgroundImage(), nullptr);
        EXPECT_EQ(CellText(*read.GetCell(0, 0)), "kept");
    }
}

namespace {
// Makes one byte of each number, so expected streams can be listed with zeros in them, which a
// plain string literal would not carry.
std::string Bytes(std::initializer_list<int> Values) {
    std::string s;
    for (int v : Values)
        s += char(v);
    return s;
}
// Puts a one-byte length before the text, the form the stream uses for names; it therefore suits
// texts of up to 255 bytes.
std::string Short(const std::string& S) {
    return char(S.size()) + S;
}
} // namespace

// A new 1 x 1 table: two separators, a grid of one cell with no document
// of its own, and nothing else; read and written again byte for byte.
TEST(RVTableRvf, ANewTableIsTheStreamOfEightyTwoBytes) {
    // A string value: type 6, a length of 2, then carriage return and line feed.
    const std::string separator = Bytes({6, 2, 13, 10});
    const std::string expected = "TPF0" + Short("TRVTableSW") + Bytes({0}) + Short("T.TextRowSeparator") +
                                 separator + Short("T.TextColSeparator") + separator + Short("C") +
                                 Bytes({2, 1, 2, 1, 1, 2, 1, 2, 1}) + Short("TD") + Bytes({0, 0, 0, 0, 0, 0});
    // The parts add up as 4 for the signature, 11 and 1 for the class and its empty name, 23 for
    // each separator, 2 and 9 for the grid's name and numbers, 3 for the cell's class and 6
    // closing zeros.
    ASSERT_EQ(expected.size(), 82u);
    TRvfTableFixture f;
    f.AddTable(1, 1);
    const std::string text = Save(f.Host, false);
    TRecord record = SplitRecord(text, false);
    EXPECT_EQ(record.Stream, expected);
    EXPECT_NE(record.Before.find("-60 3 0 0 0 0 \r\n\r\n1\r\n"), std::string::npos) << record.Before;
    EXPECT_EQ(record.After, "\r\n");

    // The stream as the reader meets it in a document of another build.
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        TRecord given = SplitRecord(Save(f.Host, binary), binary);
        // The fixed bytes are put in place of the written ones, so the reader is tested against
        // the format itself and not just against what the writer makes now.
        given.Stream = expected;
        const std::string doc = Join(given);
        TRvfTableFixture copy;
        ASSERT_TRUE(Read(copy.Host, doc));
        EXPECT_EQ(DumpDoc(copy.Host, 0), DumpDoc(f.Host, 0));
        // Saving again must give the same document, which holds just if reading adds no property
        // that the writer would then record.
        EXPECT_EQ(Save(copy.Host, binary), doc);
    }
}

// What a table's properties and grid come to in the stream.
TEST(RVTableRvf, PropertiesAndGridsTakeTheirShortestRecords) {
    // A cell record begins with its class and an empty name; what follows in the expected streams
    // is the end of its properties and of the records around it.
    const std::string cell = Short("TD") + Bytes({0});
    struct TCase {
        const char* Name;
        std::function<void(TRVTableItemInfo&)> Build;
        // Present lists byte sequences that the stream must contain, Absent those it must not,
        // such as the name of a property left at its default.
        std::vector<std::string> Present, Absent;
    };
    const TCase cases[] = {
        {"top row merged",
         [](TRVTableItemInfo& T) { ASSERT_TRUE(T.MergeCells(0, 0, 2, 1)); },
         {Short("C") + Bytes({2, 2, 2, 2, 1, 2, 2, 2, 1}) + cell + Bytes({0, 0, 2, 1, 2, 1}) + cell +
          Bytes({0, 0, 2, 1, 2, 1}) + cell + Bytes({0, 0, 0})},
         {}},
        {"selection of the bottom-right cell beside a merged one",
         [](TRVTableItemInfo& T) {
             // Column 0 is merged over both rows, but the selected cell at (1, 1) does not touch
             // it, so the saved grid is a plain 1 x 1 with spans of 1.
             ASSERT_TRUE(T.MergeCells(0, 0, 1, 2));
             T.SelAnchorRow = T.SelAnchorCol = 1;
             T.TableState |= rvtsSelExists;
         },
         {Short("C") + Bytes({2, 1, 2, 1, 1, 2, 1, 2, 1}) + cell + Bytes({0, 0, 0})},
         {}},
        {"an empty text of another style is content",
         [](TRVTableItemInfo& T) {
             T.GetCell(0, 0)->Clear();
             T.GetCell(0, 0)->AddTextItem("", 1, 0);
         },
         {"C.Data" + Bytes({10})},
         {}},
        {"equal paddings of 3",
         [](TRVTableItemInfo& T) { T.CellHPadding = T.CellVPadding = 3; },
         {Short("T.CellPadding") + Bytes({2, 3})},
         {"CellHPadding", "CellVPadding"}},
        {"padding 1 and 3",
         [](TRVTableItemInfo& T) {
             // A horizontal padding of 1 is the default and gets no record. The two values differ,
             // so the shared CellPadding record cannot stand for them either.
             T.CellHPadding = 1;
             T.CellVPadding = 3;
         },
         {Short("T.CellVPadding") + Bytes({2, 3})},
         {"CellHPadding", "T.CellPadding"}},
        {"named and unnamed colours, hidden sides, sets, rows",
         [](TRVTableItemInfo& T) {
             T.Color = clNone;
             // A colour without a name is written as a four-byte integer, low byte first:
             // 0x00123456 becomes 56 34 12 00. clNone has a name and is written as that name.
             T.BorderColor = TColor(0x00123456);
             T.VisibleBorders.Left = T.VisibleBorders.Right = false;
             T.Options = rvtoEditing | rvtoHideGridLines;
             T.Rows[1]->VAlign = rvcBottom;
             T.Rows[0]->PageBreakBefore = true;
             // 300 does not fit one byte, so it takes type 3 and two bytes, 2C 01, which is
             // 0x012C. The small numbers elsewhere take type 2 and a single byte.
             T.BorderWidth = 300;
         },
         {Short("T.Color") + Bytes({7}) + Short("clNone"),
          Short("T.BorderColor") + Bytes({4, 0x56, 0x34, 0x12, 0}),
          Short("T.VisibleBorders.Left") + Bytes({8}) + Short("T.VisibleBorders.Right") + Bytes({8}),
          Short("T.Options") + Bytes({11}) + Short("rvtoEditing") + Short("rvtoHideGridLines") + Bytes({0}),
          Short("T.BorderWidth") + Bytes({3, 0x2C, 0x01}),
          Short("RowVAlign") + Bytes({1, 2, 0, 2, 2, 0}) + Short("RowPageBreakBefore") + Bytes({1, 9, 8, 0})},
         {"VisibleBorders.Top", "VisibleBorders.Bottom"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRvfTableFixture f;
        TRVTableItemInfo& t = f.AddTable(2, 2);
        c.Build(t);
        // The builders use ASSERT inside a lambda, which ends just the lambda; this check ends the
        // test.
        if (::testing::Test::HasFatalFailure()) return;
        TRVMemoryStream stream;
        f.Host.SetRVFOptions(RVDefaultRVFOptions | rvfoSaveBinary);
        WriteRvfLine(stream, "-8 1 3");
        // A case chooses the way it is saved by raising the selection flag in its builder. Both
        // ways write the table's record alone, hence the version line written first.
        if (t.TableState & rvtsSelExists)
            t.SaveRVFSelection(stream, &f.Host, 0, 0, "");
        else
            t.SaveRVF(stream, &f.Host, 0, 0, "", false);
        std::string doc(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
        const std::string bytes = SplitRecord(doc, true).Stream;
        for (const std::string& p : c.Present)
            EXPECT_NE(bytes.find(p), std::string::npos) << p;
        for (const std::string& a : c.Absent)
            EXPECT_EQ(bytes.find(a), std::string::npos) << a;
        TRvfTableFixture copy;
        ASSERT_TRUE(Read(copy.Host, doc));
        ExpectSoundTables(copy.Host);
    }
}

// Documents that an earlier build saved, whose tables are streams of the
// earlier form, read as they were and are saved in the current form.
TEST(RVTableRvf, TablesSavedByEarlierBuildsAreReadStill) {
    const std::string folder = SourceDir() + "/tests/richtext/editor/tables/earlier/";
    const std::string dump = ReadFileBytes(folder + "table.dump");
    // A missing dump must stop the test with a plain failure here rather than show up as two
    // documents that differ.
    ASSERT_FALSE(dump.empty());
    for (const char* name : {"table_text.rvf", "table_binary.rvf"}) {
        SCOPED_TRACE(name);
        const std::string doc = ReadFileBytes(folder + name);
        ASSERT_FALSE(doc.empty());
        TRvfTableFixture copy;
        ASSERT_TRUE(Read(copy.Host, doc));
        // Both forms are compared with one dump, so they must also agree with each other.
        EXPECT_EQ(DumpDoc(copy.Host, 0), dump);
        ExpectSoundTables(copy.Host);
        const bool binary = std::string(name) == "table_binary.rvf";
        TRecord record = SplitRecord(Save(copy.Host, binary), binary);
        // The earlier streams are read, but what is saved from the copy starts with the signature
        // of the current form.
        EXPECT_EQ(record.Stream.substr(0, 4), "TPF0");
        // And cut anywhere in its stream, it is refused.
        TRecord earlier = SplitRecord(doc, binary);
        // Cuts at 0, 7, 14 and so on, stopping short of the full length. Join adjusts the length
        // each time, so the reader meets a stream that ends early inside a record that is
        // otherwise whole.
        for (std::size_t size = 0; size < earlier.Stream.size(); size += 7) {
            TRecord cut = earlier;
            cut.Stream.resize(size);
            TRvfTableFixture target;
            EXPECT_FALSE(Read(target.Host, Join(cut))) << "cut at " << size;
        }
    }
}

// The stream of a table whose grid of Rows x Cols positions is covered by
// one empty cell: what a table merged whole writes, whatever its size.
std::string Int32(int64_t V) {
    // Type 4 and four bytes, low byte first, so 1000 gives 4, E8 03 00 00. Small numbers take the
    // same five bytes, which keeps the size of the records below independent of the grid they
    // claim.
    std::string out = Bytes({4});
    for (int i = 0; i < 4; ++i)
        out += char(V >> (8 * i));
    return out;
}
// Before and After: property records written before and after the grid.
std::string MergedWholeStream(int64_t Rows, int64_t Cols, const std::string& Before = {},
                              const std::string& After = {}) {
    // Without extra properties this is 48 bytes whatever the numbers, since the one cell's spans
    // equal the grid's columns and rows.
    return "TPF0" + Short("TRVTableSW") + Bytes({0}) + Before + Short("C") + Int32(Rows) + Int32(Cols) +
           Bytes({1}) + Int32(Cols) + Int32(Rows) + Short("TD") + Bytes({0, 0, 0, 0}) + After + Bytes({0, 0});
}

// The record of a table's string property Name holding Length bytes.
std::string LongStringProperty(const std::string& Name, std::size_t Length) {
    // Type 12 has a four-byte length, needed because the separators tested go up to 4096 bytes,
    // beyond what a one-byte length can tell.
    std::string record = Short("T." + Name) + Bytes({12});
    for (int i = 0; i < 4; ++i)
        record += char(Length >> (8 * i));
    return record + std::string(Length, ';');
}

// A document of Count table records, each the stream given, in binary form.
std::string TableRecords(int Count, const std::string& Stream) {
    // A real saved table supplies the lines around the stream, so that the header and the closing
    // part are what the writer makes.
    TRvfTableFixture sample;
    sample.AddTable(1, 1);
    TRecord record = SplitRecord(Save(sample.Host, true), true);
    record.Stream = Stream;
    const std::size_t at = record.Before.find("-60 ");
    const std::string one = Join(record);
    std::string doc = record.Before.substr(0, at);
    // The part from the header line to the end of the stream, with its length, is what gets
    // repeated; the text before the first record and after the last appears once.
    const std::string body = one.substr(at, one.size() - at - record.After.size());
    for (int i = 0; i < Count; ++i)
        doc += body;
    return doc + record.After;
}

// A table record costs a small multiple of its bytes, whatever it claims: a
// list where a property's value belongs, or a grid of far more positions
// than its cells' records fill, is refused before it is built.
TEST(RVTableRvf, ATableRecordCostsASmallMultipleOfItsBytes) {
    // Ten bytes for a cell with spans of 1, so a list filled to N bytes holds N / 10 cells.
    const std::string cell = Bytes({2, 1, 2, 1}) + Short("TD") + Bytes({0, 0, 0});
    // A grid of Rows x Cols whose list holds the cell records given.
    auto grid = [&](int64_t Rows, int64_t Cols, const std::string& Cells) {
        return Short("C") + Int32(Rows) + Int32(Cols) + Bytes({1}) + Cells + Bytes({0});
    };
    struct TCase {
        const char* Name;
        // The argument is the wanted size in bytes, roughly what the damaged property or list will
        // take up in the stream.
        std::function<std::string(std::size_t)> Grid;
    } cases[] = {
        {"a list for the border width",
         [](std::size_t N) {
             // N one-byte values stand in a list where a single number belongs. The grid after
             // them is sound, so the list is the only reason to refuse the record.
             return Short("T.BorderWidth") + Bytes({1}) + std::string(N, '\x08') + Bytes({0}) + Short("C") +
                    Bytes({2, 1, 2, 1, 1, 2, 1, 2, 1}) + Short("TD") + Bytes({0, 0, 0, 0});
         }},
        {"a grid of two rows a byte",
         [&cell](std::size_t N) {
             // Claims 2 * N rows of one column, while the list below holds N / 10 cells: for
             // 16,384 bytes that is 32,768 rows against 1,638 cells.
             std::string grid = Short("C") + Bytes({4});
             for (int i = 0; i < 4; ++i)
                 grid += char((N * 2) >> (8 * i));
             grid += Bytes({2, 1, 1});
             for (std::size_t i = 0; i < N / cell.size(); ++i)
                 grid += cell;
             return grid + Bytes({0});
         }},
        {"a grid of a row a byte whose list ends early",
         [&](std::size_t N) {
             std::string cells;
             for (std::size_t i = 0; i < N / cell.size(); ++i)
                 cells += cell;
             // Here the claim is one row for each byte, still about ten times what the cells fill
             // before the list ends.
             return grid(int64_t(N), 1, cells);
         }},
    };
    TRvfTableFixture sample;
    sample.AddTable(1, 1);
    const TRecord record = SplitRecord(Save(sample.Host, true), true);
    for (const TCase& c : cases)
        for (std::size_t size : {std::size_t(1) << 14, std::size_t(1) << 16, std::size_t(1) << 18}) {
            TRecord damaged = record;
            damaged.Stream = "TPF0" + Short("TRVTableSW") + Bytes({0}) + c.Grid(size) + Bytes({0, 0});
            const std::string doc = Join(damaged);
            TRvfTableFixture f;
            // Made after the document and the fixture, so that what is measured is the reading.
            TPeakHeld peak;
            EXPECT_FALSE(Read(f.Host, doc)) << c.Name;
            // Four times the document plus 1 MB for fixed costs; for a document of 256 KB that
            // allows about 2 MB.
            EXPECT_LT(peak.Bytes(), 4 * int64_t(doc.size()) + (int64_t(1) << 20))
                << c.Name << ", " << doc.size() << " bytes";
        }
}

// The stream of a table of Rows x Cols whose every column is one empty cell
// merged from the first row to the last.
std::string MergedColumnsStream(int64_t Rows, int64_t Cols) {
    std::string stream =
        "TPF0" + Short("TRVTableSW") + Bytes({0}) + Short("C") + Int32(Rows) + Int32(Cols) + Bytes({1});
    // Each column costs 16 bytes whatever the number of rows, so 1000 columns of 1000 rows claim a
    // million positions with 16,000 bytes of cells.
    for (int64_t c = 0; c < Cols; ++c)
        stream += Int32(1) + Int32(Rows) + Short("TD") + Bytes({0, 0, 0});
    return stream + Bytes({0, 0, 0});
}

// What merged cells cover comes with no bytes: every record of a reading
// takes it from one allowance, which holds the largest grid however its
// cells are merged, but not a short file's merged records repeated until
// they ask gigabytes, nor a short record of a cell merged down a million
// rows, each of which would be a row to show and to save, nor a short
// record whose separators the text writer would repeat at every position
// of a large grid, wherever the record puts them. A reading that overdraws
// it is refused having held less than it.
TEST(RVTableRvf, MergedRecordsShareOneAllowanceOfTheReading) {
    // Repeated at the million positions of a 1000 x 1000 grid, 4096 bytes come to about 4 GB, and
    // to twice that in UTF-16. The 64 bytes of the accepted case come to 64 MB.
    const std::string colSeparator = LongStringProperty("TextColSeparator", 4096);
    struct TCase {
        const char* Name;
        // The count matters because the allowance is shared: five records of 205 x 205 claim
        // 210,125 positions and are read, a thousand claim about 42 million and are refused,
        // though each is small alone.
        int Count;
        int64_t Rows, Cols;
        bool Columns;
        bool Reads;
        // Properties can stand on either side of the grid, so the cost of a separator has to be
        // counted whether it is met before the size is known or after.
        std::string Before = {}, After = {};
    } cases[] = {
        {"a thousand records of 205 x 205 (65 KB)", 1000, 205, 205, false, false},
        {"five records of 205 x 205", 5, 205, 205, false, true},
        {"a record of 1000 x 1000", 1, 1000, 1000, false, true},
        {"two records of 1000 x 1000", 2, 1000, 1000, false, true},
        {"twenty records of 1000 x 1000", 20, 1000, 1000, false, false},
        {"a record of 1000 x 1000 merged down every column", 1, 1000, 1000, true, true},
        {"a record of a cell merged down a million rows (75 bytes)", 1, 1000000, 1, false, false},
        {"a record of a cell merged down 100,000 rows", 1, 100000, 1, false, true},
        {"a record of 1000 x 1000 merged whole with a column separator of 4 KB (8 GB as text)", 1, 1000, 1000,
         false, false, colSeparator},
        {"the same, the separator after the grid", 1, 1000, 1000, false, false, {}, colSeparator},
        {"a record of 1000 x 1000 merged whole with a column separator of 64 bytes", 1, 1000, 1000, false,
         true, LongStringProperty("TextColSeparator", 64)},
        {"a record of a cell merged down 100,000 rows with a row separator of 4 KB", 1, 100000, 1, false,
         false, LongStringProperty("TextRowSeparator", 4096)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string doc =
            TableRecords(c.Count, c.Columns ? MergedColumnsStream(c.Rows, c.Cols)
                                            : MergedWholeStream(c.Rows, c.Cols, c.Before, c.After));
        TRvfTableFixture f;
        {
            // The block ends the measurement before the tables are checked, so the checks add
            // nothing to it.
            TPeakHeld peak;
            EXPECT_EQ(Read(f.Host, doc), c.Reads);
            EXPECT_LT(peak.Bytes(), RVFUnpaidAllowance);
        }
        if (!c.Reads) {
            // A refusal leaves nothing behind, not even the first records, which would have fitted
            // the allowance by themselves.
            EXPECT_EQ(f.Host.ItemCount(), 0);
            continue;
        }
        ASSERT_EQ(f.Host.ItemCount(), c.Count);
        for (int i = 0; i < c.Count; ++i) {
            auto& table = dynamic_cast<TRVTableItemInfo&>(*f.Host.GetItem(i));
            ASSERT_EQ(table.RowCount(), c.Rows);
            ASSERT_EQ(table.ColCount(), c.Cols);
            EXPECT_EQ(table.GetCell(0, 0)->RowSpan, c.Rows);
            EXPECT_EQ(table.GetCell(0, 0)->ColSpan, c.Columns ? 1 : c.Cols);
        }
        ExpectSoundTables(f.Host);
    }
}

// A table the editor merges whole, as large as a user makes one, is written
// and read back as it was, in both forms.
TEST(RVTableRvf, ATableMergedWholeByTheEditorReadsBack) {
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "text");
        TRvfTableFixture source;
        // Undo is on so that the merge runs as it does in a document being edited.
        source.Host.Undo = true;
        TRVTableItemInfo& table = source.AddTable(250, 250);
        SetCellText(table, 0, 0, "first");
        // The text in the far corner has to move into the merged cell, which then shows both
        // texts, "first|last"; a copy that kept only the top left cell would fail.
        SetCellText(table, 249, 249, "last");
        ASSERT_TRUE(table.MergeCells(0, 0, 250, 250));
        const std::string bytes = Save(source.Host, binary);
        TRvfTableFixture copy;
        ASSERT_TRUE(Read(copy.Host, bytes));
        ASSERT_EQ(copy.Host.ItemCount(), 1);
        auto& read = dynamic_cast<TRVTableItemInfo&>(*copy.Host.GetItem(0));
        ASSERT_EQ(read.RowCount(), 250);
        ASSERT_EQ(read.ColCount(), 250);
        EXPECT_EQ(read.GetCell(0, 0)->RowSpan, 250);
        EXPECT_EQ(read.GetCell(0, 0)->ColSpan, 250);
        EXPECT_EQ(CellText(*read.GetCell(0, 0)), "first|last");
        ExpectSoundTables(copy.Host);
        EXPECT_EQ(Save(copy.Host, binary), bytes);
    }
}

// What a reading admits bounds what showing and saving it cost: for tables
// the editor merges, in the plain look and with every border drawn and
// coloured, with the default separators and long ones, the memory the
// document holds once read and laid out, and the RTF and the plain text
// (8-bit and UTF-16) it saves, stay within what the reading took of its
// allowance (and what little the few cells' own records pay for).
TEST(RVTableRvf, WhatAReadingAdmitsBoundsWhatShowingAndSavingItCost) {
    // Heavy gives the table and its first row costly borders, colours and sizes. Separators is a
    // length in bytes for both separators, with 0 keeping the default ones.
    struct TCase {
        const char* Name;
        int Rows, Cols;
        bool Heavy;
        std::function<void(TRVTableItemInfo&)> Merge;
        // Both separators this long, when not 0.
        std::size_t Separators = 0;
    };
    auto none = [](TRVTableItemInfo&) {};
    // Columns go before rows in MergeCells, so ColCount stands first although the constructor
    // takes the rows first.
    auto whole = [](TRVTableItemInfo& T) { ASSERT_TRUE(T.MergeCells(0, 0, T.ColCount(), T.RowCount())); };
    auto columns = [](TRVTableItemInfo& T) {
        for (int c = 0; c < T.ColCount(); ++c)
            ASSERT_TRUE(T.MergeCells(0, c, 1, T.RowCount()));
    };
    auto rows = [](TRVTableItemInfo& T) {
        for (int r = 0; r < T.RowCount(); ++r)
            ASSERT_TRUE(T.MergeCells(r, 0, T.ColCount(), 1));
    };
    const TCase cases[] = {
        {"a cell merged down 20,000 rows", 20000, 1, false, whole},
        {"the same, every border drawn and coloured", 20000, 1, true, whole},
        {"200 x 200 merged whole", 200, 200, true, whole},
        {"200 x 200, every column merged down", 200, 200, false, columns},
        {"the same, every border drawn and coloured", 200, 200, true, columns},
        {"200 x 200, every row merged across", 200, 200, true, rows},
        {"100 x 100 merged whole, separators of 1 KB", 100, 100, false, whole, 1024},
        {"a cell merged down 5,000 rows, separators of 4 KB", 5000, 1, false, whole, 4096},
        {"50 x 50, separators of 4 KB", 50, 50, false, none, 4096},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRvfTableFixture source;
        TRVTableItemInfo& t = source.AddTable(c.Rows, c.Cols);
        if (c.Heavy) {
            // Sizes of six digits and colours without names make what is written for each row and
            // cell long, so the bound is tested close to its costly side.
            t.BorderWidth = t.CellBorderWidth = 100000;
            t.BorderStyle = rvtbRaisedColor;
            t.CellBorderStyle = rvtbLoweredColor;
            t.BorderColor = TColor(0x123456);
            t.BorderLightColor = TColor(0x654321);
            t.CellBorderColor = TColor(0x111111);
            t.CellBorderLightColor = TColor(0x222222);
            t.CellHPadding = t.CellVPadding = t.CellHSpacing = t.CellVSpacing = 100000;
            t.BestWidth = -50;
            t.HeadingRowCount = c.Rows;
            t.PrintOptions = 0;
            // Done before the merge, while each position of the first row still has a cell;
            // afterwards GetCell would give null for the covered ones. The colours change with the
            // column, so the columns do not share them.
            for (int col = 0; col < c.Cols; ++col) {
                TRVTableCellData& cell = *t.GetCell(0, col);
                cell.Color = TColor(0x010203 + col);
                cell.BorderColor = TColor(0x030201 + col);
                cell.BorderLightColor = TColor(0x050403 + col);
                cell.VAlign = rvcMiddle;
                cell.BestWidth = cell.BestHeight = 100000;
            }
        }
        if (c.Separators) t.TextColSeparator = t.TextRowSeparator = AnsiString(c.Separators, ';');
        // Merging comes last because it needs the cells already dressed: the one at the top left
        // of each block is the one that stays.
        c.Merge(t);
        if (::testing::Test::HasFatalFailure()) return;
        const std::string bytes = Save(source.Host, true);
        TRvfTableFixture copy;
        int64_t taken = 0, held = 0;
        {
            TPeakHeld peak;
            // Reads without touching the document yet. The reader is kept so that it can be asked
            // what it took of the allowance before its content is committed.
            std::unique_ptr<TRVFReader> reader = RVReadRvfHeld(bytes, copy.Host, 0, true);
            ASSERT_TRUE(reader);
            taken = reader->UnpaidTaken();
            int index = 0;
            TColor color = clNone;
            reader->Commit(index, nullptr, color);
            // Freed before the layout, so that the reader's own memory is not added to what the
            // document needs while it is formatted.
            reader.reset();
            // Inside the measured block, because the memory of the layout is part of what the
            // allowance has to cover.
            copy.Host.Format();
            held = peak.Bytes();
        }
        TRVMemoryStream rtf;
        ASSERT_TRUE(copy.Host.SaveRtf(rtf, "", false, 0, clWindow, nullptr, true));
        // The cells' records pay for their documents and for what the few
        // cells write of their own.
        const int64_t paid = 64 * int64_t(bytes.size()) + (int64_t(1) << 20);
        // Shows that the layout took place; a document left unformatted would hold little memory
        // and meet the bound for the wrong reason.
        EXPECT_GT(copy.Host.AreaHeight, 0);
        EXPECT_LT(held, taken + paid) << bytes.size() << " bytes, " << taken << " taken";
        EXPECT_LT(rtf.Size(), taken + paid) << bytes.size() << " bytes, " << taken << " taken";
        // Both encodings are held to the same bound, although UTF-16 takes two bytes for each
        // separator character that the 8-bit text writes in one.
        for (bool unicode : {false, true}) {
            TRVMemoryStream text;
            ASSERT_TRUE(copy.Host.SaveTextStream("", text, 80, false, false, unicode, false));
            // An empty result would pass the upper bound, so some text has to be there first.
            EXPECT_GT(text.Size(), 0);
            EXPECT_LT(text.Size(), taken + paid)
                << (unicode ? "UTF-16, " : "8-bit, ") << bytes.size() << " bytes, " << taken << " taken";
        }
    }
}
