// Writes the fixed corpus of the native-format reader's fuzz target: the
// report (without its chart's body) and a document of every item kind in both forms, with and without
// style blocks, tables (merged, nested, with their own properties) in both
// forms, tables nested as deep as a document nests and a level deeper, a
// table whose long separators its text repeats, bullets and hotspots in
// both forms, and hand-made streams of each record kind.
#include <cstdio>
#include <fstream>
#include <string>

#include "RVReportDocument.h"
#include "richtext/editor/tables/NestedTables.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableRegister.h"
#include "richtext/engine/document/RVDocParams.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/engine/document/RVNote.h"
#include "richtext/engine/formats/rvf/RVRvfFuncs.h"
#include "richtext/engine/items/RVBulletItems.h"
#include "richtext/engine/items/RVGraphic.h"

namespace {

class TCorpusData : public TTestRVData {
public:
    using TTestRVData::TTestRVData;
};

void Write(const std::string& Folder, const std::string& Name, const std::string& Bytes) {
    std::ofstream(Folder + "/" + Name, std::ios::binary) << Bytes;
}

std::string Save(TCustomRVData& Data, TRVFOptions Options) {
    Data.SetRVFOptions(Options);
    TRVMemoryStream stream;
    TRVLayoutInfo layout;
    layout.LeftMargin = 5;
    Data.SaveRvf(stream, false, &layout, clNone);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

void AddKinds(TCustomRVData& Data) {
    Data.AddTextItem("text", 0, 0);
    Data.AddWideTextTag(u"юникод", 0, -1, 0);
    Data.AddBreakEx(2, brkDotted, clBlue, 0);
    auto tab = std::make_unique<TRVTabItemInfo>(&Data);
    tab->ParaNo = 0;
    Data.AddItem("", std::move(tab));
    Data.AddCheckpoint("cp", true, 3);
    auto picture =
        std::make_unique<TRVGraphicItemInfo>(&Data, std::make_unique<TRVBitmapImage>(3, 2), vaMiddle);
    picture->ParaNo = -1;
    picture->Alt = "alt";
    Data.AddItem("pic", std::move(picture));
    Data.ApplyListMarker(-1, 0, 0, 1, false, 0);
    Data.AddTextItem("listed", 1, -1);
    auto label = std::make_unique<TRVLabelItemInfo>(&Data, 1, "label");
    label->ParaNo = -1;
    Data.AddItem("lbl", std::move(label));
    auto seq = std::make_unique<TRVSeqItemInfo>(&Data, "s", rvseqLowerAlpha, 0, 1, false);
    seq->ParaNo = -1;
    Data.AddItem("seq", std::move(seq));
    auto note = std::make_unique<TRVFootnoteItemInfo>(&Data, 0, 1, false);
    note->ParaNo = -1;
    note->Document->AddItem("", std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), 0));
    note->Document->AddTextItem("body", 0, -1);
    Data.AddItem("fn", std::move(note));
    Data.AddCheckpoint("end", false, 0);
}

void CellText(TRVTableItemInfo& Table, int Row, int Col, const AnsiString& Text) {
    TRVTableCellData& cell = *Table.GetCell(Row, Col);
    cell.Clear();
    cell.AddTextItem(Text, 0, 0);
}

// Merged cells, rows and cells with their own values, and a table in a cell.
void AddTables(TCustomRVData& Data) {
    Data.AddTextItem("before", 0, 0);
    auto table = std::make_unique<TRVTableItemInfo>(3, 3, &Data);
    TRVTableItemInfo& t = *table;
    Data.AddItem("", std::move(table));
    CellText(t, 0, 0, "merged");
    CellText(t, 0, 2, "right");
    t.MergeCells(0, 0, 2, 2);
    t.MergeCells(1, 2, 1, 2);
    t.BorderWidth = 1;
    t.VisibleBorders.SetValues(true, false, true, true);
    t.CellHPadding = 3;
    t.HeadingRowCount = 1;
    t.BackgroundFileName = "back.png";
    t.Rows[1]->VAlign = rvcMiddle;
    t.Rows[2]->PageBreakBefore = true;
    TRVTableCellData& last = *t.GetCell(2, 1);
    last.Color = clYellow;
    last.Hint = "hint";
    last.VisibleBorders.SetValues(false, true, true, true);
    last.Clear();
    auto inner = std::make_unique<TRVTableItemInfo>(1, 2, &last);
    CellText(*inner, 0, 1, "inner");
    last.AddItem("", std::move(inner));
    Data.AddTextItem("after", 0, 0);
}

// Merged cells that cover far more positions than their records have
// bytes: one block, whole rows and whole columns, and a block in a cell.
void AddMergedTables(TCustomRVData& Data) {
    auto add = [&](int Rows, int Cols) -> TRVTableItemInfo& {
        auto table = std::make_unique<TRVTableItemInfo>(Rows, Cols, &Data);
        TRVTableItemInfo& t = *table;
        Data.AddItem("", std::move(table));
        return t;
    };
    TRVTableItemInfo& block = add(65, 65);
    CellText(block, 0, 0, "block");
    block.MergeCells(0, 0, 65, 65);
    TRVTableItemInfo& rows = add(10, 500);
    for (int r = 0; r < 10; ++r)
        rows.MergeCells(r, 0, 500, 1);
    TRVTableItemInfo& cols = add(40, 8);
    for (int c = 0; c < 8; ++c)
        cols.MergeCells(0, c, 1, 40);
    TRVTableItemInfo& outer = add(2, 2);
    outer.MergeCells(0, 0, 2, 1);
    TRVTableCellData& cell = *outer.GetCell(0, 0);
    cell.Clear();
    auto inner = std::make_unique<TRVTableItemInfo>(20, 30, &cell);
    inner->MergeCells(0, 0, 30, 20);
    cell.AddItem("", std::move(inner));
}

// A block merged whole of the largest side a record read once allowed:
// wider blocks that mutations make are read now, and written in time that
// grows with their positions.
void AddWideMergedBlock(TCustomRVData& Data) {
    auto table = std::make_unique<TRVTableItemInfo>(205, 205, &Data);
    TRVTableItemInfo& t = *table;
    Data.AddItem("", std::move(table));
    CellText(t, 204, 204, "corner");
    t.MergeCells(0, 0, 205, 205);
}

// A block merged whole whose separators the text writer repeats at every
// position, many times the record's bytes.
void AddLongSeparators(TCustomRVData& Data) {
    auto table = std::make_unique<TRVTableItemInfo>(200, 200, &Data);
    TRVTableItemInfo& t = *table;
    Data.AddItem("", std::move(table));
    t.TextColSeparator = AnsiString(64, '|');
    t.TextRowSeparator = AnsiString(64, '-');
    t.MergeCells(0, 0, 200, 200);
}

// A table and its cells with background pictures.
void AddTableBackgrounds(TCustomRVData& Data) {
    auto table = std::make_unique<TRVTableItemInfo>(2, 2, &Data);
    TRVTableItemInfo& t = *table;
    Data.AddItem("", std::move(table));
    TRVBitmapImage lime(3, 2), blue(2, 2);
    lime.Fill(clLime);
    blue.Fill(clBlue);
    t.BackgroundStyle = rvbsTiled;
    t.SetBackgroundImage(&lime);
    CellText(t, 0, 1, "over a picture");
    t.GetCell(0, 1)->BackgroundStyle = rvbsCentered;
    t.GetCell(0, 1)->SetBackgroundImage(&blue);
    t.GetCell(1, 0)->SetBackgroundImage(&blue);
}

// Bullets and hotspots of image lists tagged 1 and 2 (the fuzz target
// knows tags 0 to 3, four images each).
void AddImageListItems(TCustomRVData& Data, TComponent& Icons, TComponent& Flags) {
    Data.AddTextItem("images", 0, 0);
    auto bullet = std::make_unique<TRVBulletItemInfo>(&Data);
    bullet->ImageList = &Icons;
    bullet->ImageIndex = 3;
    bullet->Alt = "alt";
    bullet->NoHtmlSize = true;
    bullet->ParaNo = -1;
    Data.AddItem("bullet", std::move(bullet));
    auto hotspot = std::make_unique<TRVHotspotItemInfo>(&Data);
    hotspot->ImageList = &Flags;
    hotspot->ImageIndex = 1;
    hotspot->HotImageIndex = 2;
    hotspot->Spacing = 3;
    hotspot->ParaNo = 0;
    Data.AddItem("hotspot", std::move(hotspot));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_rvf_corpus <corpus folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    auto style = MakeReportStyle();
    TCorpusData report(style.get());
    report.Flags = 0x100;
    BuildReport(report);
    report.GetDocParameters(true)->TopMargin = 2;
    TCorpusData kinds(style.get());
    kinds.Flags = 0x100;
    AddKinds(kinds);
    const TRVFOptions blocks =
        rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveLayout | rvfoSaveDocProperties;
    RegisterTableItemClass();
    TCorpusData tables(style.get());
    tables.Flags = 0x100;
    AddTables(tables);
    TCorpusData backgrounds(style.get());
    backgrounds.Flags = 0x100;
    AddTableBackgrounds(backgrounds);
    TCorpusData merged(style.get());
    merged.Flags = 0x100;
    AddMergedTables(merged);
    TCorpusData wide(style.get());
    wide.Flags = 0x100;
    AddWideMergedBlock(wide);
    TCorpusData separators(style.get());
    separators.Flags = 0x100;
    AddLongSeparators(separators);
    // As deep as a document nests, and a level deeper, which is refused.
    TCorpusData deepest(style.get()), tooDeep(style.get());
    deepest.Flags = tooDeep.Flags = 0x100;
    AddNestedTables(deepest, RVMaxNestingDepth, "deep");
    AddNestedTables(tooDeep, RVMaxNestingDepth + 1, "deep");
    TComponent icons(nullptr), flags(nullptr);
    icons.Tag = 1;
    flags.Tag = 2;
    TCorpusData images(style.get());
    images.Flags = 0x100;
    AddImageListItems(images, icons, flags);
    for (bool binary : {false, true}) {
        TRVFOptions form = binary ? rvfoSaveBinary : 0;
        Write(folder, "image-lists" + std::string(binary ? "-binary.rvf" : "-text.rvf"), Save(images, form));
        std::string suffix = binary ? "-binary.rvf" : "-text.rvf";
        Write(folder, "report" + suffix, Save(report, form | blocks));
        Write(folder, "kinds" + suffix, Save(kinds, rvfoSavePicturesBody | form));
        Write(folder, "kinds-styles" + suffix,
              Save(kinds, rvfoSavePicturesBody | form | blocks | rvfoUseStyleNames));
        Write(folder, "tables" + suffix, Save(tables, form));
        Write(folder, "table-backgrounds" + suffix, Save(backgrounds, form));
        Write(folder, "merged-tables" + suffix, Save(merged, form));
        Write(folder, "merged-block-205" + suffix, Save(wide, form));
    }
    // Binary only: the text form doubles its size a level.
    Write(folder, "tables-nested-deepest-binary.rvf", Save(deepest, rvfoSaveBinary));
    Write(folder, "tables-nested-too-deep-binary.rvf", Save(tooDeep, rvfoSaveBinary));
    Write(folder, "table-separators-binary.rvf", Save(separators, rvfoSaveBinary));
    Write(folder, "no-version.rvf", "0 3 0 0 0\r\na\r\nb\r\nc\r\n");
    Write(folder, "background.rvf", "-8 1 3\r\n-7 0 -1 0 0 0 0 255\r\n0 1 0 0 0 0\r\nx\r\n");
    Write(folder, "picture-by-name.rvf", "-8 1 3\r\n-3 1 0 0 1 0 0\r\nname\r\n");
    Write(folder, "break-short.rvf", "-8 1 3\r\n-1 0 0 0 0 0 1 2\r\n");
    Write(folder, "unknown-kind.rvf", "-8 1 3\r\n-77 2 0 0 2 0\r\nx\r\n\x02\0\0\0ab0 1 0 0 0 0\r\ny\r\n");
    Write(folder, "properties.rvf",
          "-8 1 3\r\n-9 2 0 0 0 0 5\r\na\x01\x02"
          "b\r\nc\r\n-9 1 0 0 0 0 7\r\nLeftMargin=1\r\n"
          "0 1 0 0 0 0\r\nz\r\n");
    Write(folder, "hotspot-two-numbers.rvf", "-8 1 3\r\n-4 1 0 0 0 0 1 2\r\nhot\r\n");
    Write(folder, "bullet-index-too-large.rvf", "-8 1 3\r\n-6 1 0 0 0 0 1 4\r\nbig\r\n");
    Write(folder, "string-tags.rvf", "-8 1 3\r\n0 1 0 0 0 \"a \"\"b\"\"\"\r\nt\r\n");
    Write(folder, "marker-own-indents.rvf",
          "-8 1 3\r\n-11 1 0 0 0 0 0 0 1 0\r\nownindents=1\r\n0 1 -1 1 0 0\r\nitem\r\n");
    return 0;
}
