// The table's record in the native format: its lines, and its properties,
// grid and cell documents as one component stream read back through the
// run-time library's checked reader.
#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/canvas/Graphics.h"
#include "platform/rtl/ComponentStreams.h"
#include "richtext/editor/tables/RVTablePrint.h"
#include "richtext/editor/tables/RVTable_p.h"
#include "richtext/engine/formats/rvf/RVRvfFuncs.h"
#include "richtext/engine/formats/rvf/RVRvfReader.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/text/RVClasses.h"

namespace {

// ---------------------------------------------------------------- published properties

TSetValue MaskToSet(unsigned Mask) {
    TSetValue v{};
    v[0] = uint8_t(Mask);
    v[1] = uint8_t(Mask >> 8);
    return v;
}
unsigned SetToMask(const TPropValue& V) {
    const TSetValue& s = std::get<TSetValue>(V);
    return unsigned(s[0]) | unsigned(s[1]) << 8;
}

const TTypeInfo* BorderStyleType() {
    static const TTypeInfo* t = MakeEnumTypeInfo(
        "TRVTableBorderStyle",
        {"rvtbRaised", "rvtbLowered", "rvtbColor", "rvtbRaisedColor", "rvtbLoweredColor"}, "RVTable");
    return t;
}
const TTypeInfo* BackgroundStyleType() {
    static const TTypeInfo* t = MakeEnumTypeInfo(
        "TRVItemBackgroundStyle", {"rvbsColor", "rvbsStretched", "rvbsTiled", "rvbsCentered"}, "RVTable");
    return t;
}
const TTypeInfo* VAlignType() {
    static const TTypeInfo* t =
        MakeEnumTypeInfo("TRVCellVAlign", {"rvcTop", "rvcMiddle", "rvcBottom", "rvcVDefault"}, "RVTable");
    return t;
}

// Only the sides that are not drawn are written.
const TTypeInfo* BooleanRectType() {
    static const TClassInfo* info =
        TClassInfoBuilder<TRVBooleanRect>("TRVBooleanRect", TPersistentClassInfo(), "RVStyle")
            .Property("Left", TypeInfoBoolean(), &TRVBooleanRect::Left, 1)
            .Property("Right", TypeInfoBoolean(), &TRVBooleanRect::Right, 1)
            .Property("Top", TypeInfoBoolean(), &TRVBooleanRect::Top, 1)
            .Property("Bottom", TypeInfoBoolean(), &TRVBooleanRect::Bottom, 1)
            .Register();
    return info->TypeInfo();
}

// A background picture as its class name and its own bytes, each after a
// 4-byte length; empty for none.
AnsiString PictureToBytes(const TRVGraphic* Picture) {
    if (!Picture || Picture->Empty()) return AnsiString();
    TRVMemoryStream stream;
    Picture->SaveToStream(stream);
    AnsiString name = Picture->GraphicClassName(), out;
    auto length = [&](std::size_t N) {
        for (int i = 0; i < 4; ++i)
            out += char(uint8_t(N >> (8 * i)));
    };
    length(name.size());
    out += name;
    length(std::size_t(stream.Size()));
    out.append(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    return out;
}

// The picture written by PictureToBytes: damage in its frame fails the
// table; a class this program does not know, or bytes that are no picture
// of it, leave the table without its picture.
std::unique_ptr<TRVGraphic> PictureFromBytes(std::string_view Bytes) {
    if (Bytes.empty()) return nullptr;
    auto length = [&](std::size_t& N) {
        if (Bytes.size() < 4) throw EReadError("A damaged background picture");
        N = 0;
        for (int i = 0; i < 4; ++i)
            N |= std::size_t(uint8_t(Bytes[std::size_t(i)])) << (8 * i);
        Bytes.remove_prefix(4);
        if (N > Bytes.size()) throw EReadError("A damaged background picture");
    };
    std::size_t n;
    length(n);
    AnsiString name(Bytes.substr(0, n));
    Bytes.remove_prefix(n);
    length(n);
    if (n != Bytes.size()) throw EReadError("A damaged background picture");
    std::unique_ptr<TRVGraphic> picture = RVCreateGraphic(name);
    if (!picture) return nullptr;
    try {
        picture->LoadFromBytes(reinterpret_cast<const uint8_t*>(Bytes.data()), n);
    } catch (const EInvalidGraphic&) {
        return nullptr;
    }
    return picture->Empty() ? nullptr : std::move(picture);
}

using TTable = TRVTableItemInfo;

// An integer property of the table through its setter by name, which keeps
// sizes in their range.
TClassInfoBuilder<TTable>& TableInt(TClassInfoBuilder<TTable>& B, const char* Name, const TTypeInfo* Type,
                                    int32_t Default) {
    return B.Property(
        Name, Type,
        [Name, Type](TTable& T) {
            int v = 0;
            T.GetIntPropertyByName(Name, v);
            return Type == TypeInfoColor() ? TPropValue(int64_t(uint32_t(v))) : TPropValue(int64_t(v));
        },
        [Name](TTable& T, const TPropValue& V) { T.SetIntPropertyByName(Name, int(std::get<int64_t>(V))); },
        Default);
}

const TTypeInfo* TableType() {
    static const TClassInfo* info = [] {
        static const TTypeInfo* options = MakeSetTypeInfo(
            "TRVTableOptions",
            MakeEnumTypeInfo("TRVTableOption",
                             {"rvtoEditing", "rvtoRowSizing", "rvtoColSizing", "rvtoRowSelect",
                              "rvtoColSelect", "rvtoNoCellSelect", "rvtoRTFSaveCellPixelBestWidth",
                              "rvtoRTFAllowAutofit", "rvtoHideGridLines", "rvtoOverlappingCorners",
                              "rvtoCellBelowBorders", "rvtoIgnoreContentWidth", "rvtoIgnoreContentHeight"},
                             "RVTable"));
        static const TTypeInfo* printOptions = MakeSetTypeInfo(
            "TRVTablePrintOptions",
            MakeEnumTypeInfo("TRVTablePrintOption",
                             {"rvtoHalftoneBorders", "rvtoRowsSplit", "rvtoWhiteBackground"}, "RVTable"));
        const TTypeInfo* integer = TypeInfoInteger();
        const TTypeInfo* color = TypeInfoColor();
        const TTypeInfo* boolean = TypeInfoBoolean();
        TClassInfoBuilder<TTable> b("TRVTableItemInfo", TPersistentClassInfo(), "RVTable");
        b.Property(
            "Options", options, [](TTable& T) { return TPropValue(MaskToSet(T.Options)); },
            [](TTable& T, const TPropValue& V) { T.Options = TRVTableOptions(SetToMask(V)); },
            rvtoEditing | rvtoRowSizing | rvtoColSizing | rvtoRowSelect | rvtoColSelect);
        b.Property(
            "PrintOptions", printOptions, [](TTable& T) { return TPropValue(MaskToSet(T.PrintOptions)); },
            [](TTable& T, const TPropValue& V) { T.PrintOptions = TRVTablePrintOptions(SetToMask(V)); },
            rvtoHalftoneBorders | rvtoRowsSplit);
        TableInt(b, "BestWidth", integer, 0);
        TableInt(b, "Color", color, int32_t(clWindow));
        TableInt(b, "BackgroundStyle", BackgroundStyleType(), rvbsColor);
        TableInt(b, "HeadingRowCount", integer, 0);
        b.Property("TextRowSeparator", TypeInfoAnsiString(), &TTable::TextRowSeparator);
        b.Property("TextColSeparator", TypeInfoAnsiString(), &TTable::TextColSeparator);
        TableInt(b, "BorderWidth", integer, 0);
        TableInt(b, "BorderColor", color, int32_t(clWindowText));
        TableInt(b, "BorderLightColor", color, int32_t(clBtnHighlight));
        TableInt(b, "BorderStyle", BorderStyleType(), rvtbRaised);
        TableInt(b, "BorderVSpacing", integer, 2);
        TableInt(b, "BorderHSpacing", integer, 2);
        b.Property(
            "VisibleBorders", BooleanRectType(),
            [](TTable& T) { return TPropValue(static_cast<TObject*>(&T.VisibleBorders)); }, nullptr);
        TableInt(b, "CellBorderWidth", integer, 0);
        TableInt(b, "CellBorderColor", color, int32_t(clWindowText));
        TableInt(b, "CellBorderLightColor", color, int32_t(clBtnHighlight));
        // One padding when both are equal, else the one that is not 1.
        TableInt(b, "CellHPadding", integer, NoDefault).StoredIf([](TTable& T) {
            return T.CellHPadding != T.CellVPadding && T.CellHPadding != 1;
        });
        TableInt(b, "CellVPadding", integer, NoDefault).StoredIf([](TTable& T) {
            return T.CellHPadding != T.CellVPadding && T.CellVPadding != 1;
        });
        b.Property(
             "CellPadding", integer, [](TTable& T) { return TPropValue(int64_t(T.CellHPadding)); },
             [](TTable& T, const TPropValue& V) { T.SetCellPadding(int(std::get<int64_t>(V))); })
            .StoredIf([](TTable& T) { return T.CellHPadding == T.CellVPadding && T.CellHPadding != 1; });
        TableInt(b, "CellBorderStyle", BorderStyleType(), rvtbLowered);
        TableInt(b, "VRuleWidth", integer, 0);
        TableInt(b, "VRuleColor", color, int32_t(clWindowText));
        TableInt(b, "HRuleWidth", integer, 0);
        TableInt(b, "HRuleColor", color, int32_t(clWindowText));
        TableInt(b, "CellVSpacing", integer, 2);
        TableInt(b, "CellHSpacing", integer, 2);
        TableInt(b, "VOutermostRule", boolean, 0);
        TableInt(b, "HOutermostRule", boolean, 0);
        // Read by name from streams of both forms; written as bytes after
        // the published properties (DefineTableProperties).
        b.Property(
             "BackgroundImg", TypeInfoAnsiString(),
             [](TTable& T) { return TPropValue(PictureToBytes(T.GetBackgroundImage())); },
             [](TTable& T, const TPropValue& V) {
                 T.ExchangeBackgroundImage(PictureFromBytes(std::get<AnsiString>(V)));
             })
            .StoredIf([](TTable&) { return false; });
        return b.Register();
    }();
    return info->TypeInfo();
}

using TCell = TRVTableCellData;

const TTypeInfo* CellType() {
    static const TClassInfo* info = [] {
        auto colorProp = [](TClassInfoBuilder<TCell>& B, const char* Name, TColor TCell::*Field) {
            B.Property(
                Name, TypeInfoColor(), [Field](TCell& C) { return TPropValue(int64_t(C.*Field)); },
                [Field](TCell& C, const TPropValue& V) { C.*Field = TColor(std::get<int64_t>(V)); },
                int32_t(clNone));
        };
        TClassInfoBuilder<TCell> b("TRVTableCellData", TPersistentClassInfo(), "RVTable");
        colorProp(b, "Color", &TCell::Color);
        colorProp(b, "BorderColor", &TCell::BorderColor);
        colorProp(b, "BorderLightColor", &TCell::BorderLightColor);
        b.Property(
            "BestWidth", TypeInfoInteger(), [](TCell& C) { return TPropValue(int64_t(C.BestWidth)); },
            [](TCell& C, const TPropValue& V) {
                C.BestWidth = std::max<int32_t>(int32_t(std::get<int64_t>(V)), -100);
            },
            0);
        b.Property(
            "BestHeight", TypeInfoInteger(), [](TCell& C) { return TPropValue(int64_t(C.BestHeight)); },
            [](TCell& C, const TPropValue& V) {
                C.BestHeight = std::max<int32_t>(int32_t(std::get<int64_t>(V)), 0);
            },
            0);
        b.Property(
            "VisibleBorders", BooleanRectType(),
            [](TCell& C) { return TPropValue(static_cast<TObject*>(&C.VisibleBorders)); }, nullptr);
        b.Property("VAlign", VAlignType(), &TCell::VAlign, rvcVDefault);
        b.Property("BackgroundStyle", BackgroundStyleType(), &TCell::BackgroundStyle, rvbsColor);
        b.Property("BackgroundImageFileName", TypeInfoAnsiString(), &TCell::BackgroundImageFileName);
        b.Property("Hint", TypeInfoAnsiString(), &TCell::Hint);
        // A cell's own padding, stored only where it has one: a document
        // without such cells reads as before in every build.
        const char* const sides[] = {"PaddingLeft", "PaddingTop", "PaddingRight", "PaddingBottom"};
        for (int side = 0; side < 4; ++side)
            b.Property(
                sides[side], TypeInfoInteger(),
                [side](TCell& C) { return TPropValue(int64_t(C.Padding[std::size_t(side)])); },
                [side](TCell& C, const TPropValue& V) {
                    C.Padding[std::size_t(side)] =
                        int32_t(std::clamp<int64_t>(std::get<int64_t>(V), -1, RVMaxPictureSide));
                },
                -1);
        return b.Register();
    }();
    return info->TypeInfo();
}

// ---------------------------------------------------------------- the stream's context

// The table being written or read, and the cell whose record is written or
// read now. A cell's own properties find it here; a nested table's stream
// stacks its own on top.
struct TStreamContext {
    explicit TStreamContext(TTable& ATable) : Table(ATable), Outer(Current) { Current = this; }
    ~TStreamContext() { Current = Outer; }
    TStreamContext(const TStreamContext&) = delete;
    TStreamContext& operator=(const TStreamContext&) = delete;

    TTable& Table;
    // Writing.
    const TRVTableStreamSaveInfo* Info = nullptr;
    TCell* Cell = nullptr;
    bool NoContent = false;
    // Page by page: the page of the cell's printing copy whose content is
    // written (0: none, the cell ended on an earlier page), and that copy.
    int CellPageNo = 1;
    TCellPtblRVData* CellPageData = nullptr;
    // Reading.
    TRVFReader* Reader = nullptr;

    static inline thread_local TStreamContext* Current = nullptr;
    TStreamContext* Outer;
};

TStreamContext* ContextOf(const TCell* Cell) {
    TStreamContext* c = TStreamContext::Current;
    return c && c->Cell == Cell ? c : nullptr;
}

[[noreturn]] void WrongEnd() {
    throw EReadError("Wrong end of cells list");
}

// ---------------------------------------------------------------- the cell's blocks

// The cell's document after a 4-byte length: the whole, or page by page
// the content of its page with the layout block that tells where the page
// cut its paragraphs. Always in the binary form: the table's record is
// hexed whole in the text form, and hexed again at every level, nested
// tables would double a level.
std::string CellDataBlock(TCell& Cell, TStreamContext& Context) {
    TRVMemoryStream stream;
    TCustomRVData& data = *Cell.GetRVData();
    const TRVFOptions options = data.GetRVFOptions();
    data.SetRVFOptions(TRVFOptions(options | rvfoSaveBinary));
    TScopeGuard restoreForm([&] { data.SetRVFOptions(options); });
    int64_t start = BeginRvfBinaryLine(stream);
    if (TCellPtblRVData* page = Context.CellPageData; page && page->PageCount() > 0) {
        int pageNo = Context.CellPageNo;
        if (pageNo >= 1 && pageNo <= page->PageCount()) {
            TRVLayoutInfo layout;
            int first, part, last, startNo, startOffs, endNo, endOffs;
            page->GetPageDrawItems(pageNo, first, part, last);
            page->DrawItemToItem(first, page->DrawItemStartOffset(first), startNo, startOffs);
            page->DrawItemToItem(last, page->DrawItemEndOffset(last), endNo, endOffs);
            layout.StartsInsidePara =
                startOffs > page->ItemStartOffset(startNo) || !page->IsParaStart(startNo);
            layout.EndsInsidePara = endOffs < page->ItemEndOffset(endNo) ||
                                    (endNo + 1 < page->ItemCount() && !page->IsParaStart(endNo + 1));
            TRVFOptions options = page->GetRVFOptions();
            page->SetRVFOptions(TRVFOptions(options | rvfoSaveLayout | rvfoSaveBinary));
            TScopeGuard restore([&] { page->SetRVFOptions(options); });
            if (!page->SavePageRVF(stream, pageNo, &layout, clNone))
                throw EWriteError("A table cell could not be written");
        }
    } else if (!Cell.GetRVData()->SaveRvfEx(stream, rvfssDocument, nullptr, clNone)) {
        throw EWriteError("A table cell could not be written");
    }
    EndRvfBinaryLine(stream, start);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
}

void ReadCellDocument(TCell& Cell, TRVFReader& Reader, std::string_view Rvf) {
    Cell.Clear();
    // A printed page's cell tells whether its text goes on from the page before.
    TRVLayoutInfo layout;
    if (!Reader.ReadSubDocument(Rvf, Cell, &layout)) throw EReadError("A damaged table cell");
    if (layout.WasRead) Cell.ApplyLayoutContinuation(layout);
    if (Cell.ItemCount() == 0) Cell.AddTextItem("", 0, 0);
}

void ReadCellDataBlock(TCell& Cell, TRVFReader& Reader, std::string_view Block) {
    if (Block.size() < 4) throw EReadError("A damaged table cell");
    std::size_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= std::size_t(uint8_t(Block[std::size_t(i)])) << (8 * i);
    if (length != Block.size() - 4) throw EReadError("A damaged table cell");
    ReadCellDocument(Cell, Reader, Block.substr(4));
}

void DefineCellProperties(TObject* Instance, TFiler& Filer) {
    auto* cell = static_cast<TCell*>(Instance);
    TStreamContext* context = ContextOf(cell);
    bool content = context && !context->NoContent;
    Filer.DefineBinaryProperty(
        "Data",
        [cell](std::string_view Bytes) {
            TStreamContext* c = ContextOf(cell);
            if (!c || !c->Reader) throw EReadError("A table cell outside a table");
            ReadCellDataBlock(*cell, *c->Reader, Bytes);
        },
        [cell, context](std::string& Bytes) { Bytes = CellDataBlock(*cell, *context); },
        content && cell->HasContent(true));
    const TRVGraphic* picture = cell->GetBackgroundImage();
    Filer.DefineBinaryProperty(
        "BackgroundImg",
        [cell](std::string_view Bytes) { cell->ExchangeBackgroundImage(PictureFromBytes(Bytes)); },
        [picture](std::string& Bytes) { Bytes = PictureToBytes(picture); },
        content && picture && !picture->Empty());
}

void DefineTableProperties(TObject* Instance, TFiler& Filer) {
    auto* table = static_cast<TTable*>(Instance);
    const TRVGraphic* picture = table->GetBackgroundImage();
    Filer.DefineBinaryProperty(
        "BackgroundImg",
        [table](std::string_view Bytes) { table->ExchangeBackgroundImage(PictureFromBytes(Bytes)); },
        [picture](std::string& Bytes) { Bytes = PictureToBytes(picture); }, picture && !picture->Empty());
}

// ---------------------------------------------------------------- the wrappers

// One cell's record: its properties and blocks under "C".
class TD : public TComponent {
public:
    explicit TD(TComponent* AOwner) : TComponent(AOwner) {}
    TCell* Cell = nullptr;
};

// The table's record: its properties under "T", then the grid with a
// record per written cell, then the rows' own values.
class TRVTableSW : public TComponent {
public:
    explicit TRVTableSW(TComponent* AOwner) : TComponent(AOwner), Cell(new TD(this)) {}
    TTable* Table = nullptr;
    TD* Cell;

    // ---- writing
    void Prepare(const TRVTableStreamSaveInfo& Info);
    void WriteGrid(TWriter& Writer);
    bool HasRowValues(bool VAlign) const;
    void WriteRowValues(TWriter& Writer, bool VAlign) const;

    // ---- reading
    void ReadGrid(TReader& Reader);
    void ReadRowValues(TReader& Reader, bool VAlign);

    // A cell the grid's list places, with its spans.
    struct TPlacedCell {
        int Row, Col, ColSpan, RowSpan;
    };

private:
    // Checks the list of cells without making any, and what the grid costs.
    static std::vector<TPlacedCell> WalkGrid(TReader& Reader, int Rows, int Cols);
    // Writing: the written rows, table row numbers; the heading ones first.
    std::vector<int> FRows;
    int FHeading = 0, FStartCol = 0, FColCount = 0;
    bool FSelectedOnly = false;
    const TRVTablePrintPart* FPagePart = nullptr;
    const TRVTablePrintInfo* FPagePrinted = nullptr;
};

void TRVTableSW::Prepare(const TRVTableStreamSaveInfo& Info) {
    TTable& t = *Table;
    FSelectedOnly = Info.SelectedOnly;
    FPagePart = Info.PagePart;
    FPagePrinted = Info.PagePrinted;
    int rows = t.RowCount(), cols = t.ColCount();
    int startRow = std::clamp(Info.StartRow, 0, rows);
    int rowCount = Info.RowCount < 0 ? rows - startRow : std::min(Info.RowCount, rows - startRow);
    FStartCol = std::clamp(Info.StartCol, 0, cols);
    FColCount = Info.ColCount < 0 ? cols - FStartCol : std::min(Info.ColCount, cols - FStartCol);
    FHeading = Info.WithHeadingRows ? std::clamp(t.HeadingRowCount, 0, startRow) : 0;
    FRows.clear();
    for (int r = 0; r < FHeading; ++r)
        FRows.push_back(r);
    for (int r = startRow; r < startRow + rowCount; ++r)
        FRows.push_back(r);
    if (FColCount <= 0) FRows.clear();
}

void TRVTableSW::WriteGrid(TWriter& Writer) {
    Writer.WriteInteger(int64_t(FRows.size()));
    if (FRows.empty()) return;
    Writer.WriteInteger(FColCount);
    Writer.WriteListBegin();
    TStreamContext& context = *TStreamContext::Current;
    for (std::size_t i = 0; i < FRows.size(); ++i) {
        int r = FRows[i];
        // A section is the heading rows, then the body; a cell that begins
        // before a section's first row or column is written there, cut.
        bool heading = int(i) < FHeading;
        int sectionFirst = heading ? FRows.front() : FRows[std::size_t(FHeading)];
        int sectionEnd = heading ? FHeading : FRows.back() + 1;
        for (int c = FStartCol; c < FStartCol + FColCount; ++c) {
            // A covered position writes its cell only at the first row or
            // column of its section.
            if (!Table->GetCell(r, c) && r != sectionFirst && c != FStartCol) continue;
            int mr, mc;
            TCell* cell = Table->Rows.GetMainCell(r, c, mr, mc);
            if (!cell) continue;
            if (!(mr == r || (r == sectionFirst && mr < r)) || !(mc == c || (c == FStartCol && mc < c)))
                continue;
            Writer.WriteInteger(std::min(FStartCol + FColCount - c, cell->ColSpan + mc - c));
            Writer.WriteInteger(std::min(sectionEnd - r, cell->RowSpan + mr - r));
            context.Cell = cell;
            context.NoContent = FSelectedOnly && !Table->IsCellSelected(mr, mc);
            context.CellPageNo = 1;
            context.CellPageData = nullptr;
            if (FPagePrinted && !heading) {
                context.CellPageData = FPagePrinted->CellData(mr, mc);
                if (r == sectionFirst && FPagePart && std::size_t(mc) < FPagePart->ContinuedPages.size())
                    context.CellPageNo = FPagePart->ContinuedPages[std::size_t(mc)];
            }
            Cell->Cell = cell;
            Writer.WriteEmbedded(Cell);
            context.Cell = nullptr;
        }
    }
    Writer.WriteListEnd();
}

bool TRVTableSW::HasRowValues(bool VAlign) const {
    for (int r : FRows) {
        const TRVTableRow& row = *Table->Rows[r];
        if (VAlign ? row.VAlign != rvcTop : row.PageBreakBefore) return true;
    }
    return false;
}

void TRVTableSW::WriteRowValues(TWriter& Writer, bool VAlign) const {
    Writer.WriteListBegin();
    for (int r : FRows) {
        const TRVTableRow& row = *Table->Rows[r];
        if (VAlign)
            Writer.WriteInteger(row.VAlign);
        else
            Writer.WriteBoolean(row.PageBreakBefore);
    }
    Writer.WriteListEnd();
}

// What a grid read from a record costs beyond its cells. A cell comes only
// with its record, which pays for it; what merged cells cover comes with no
// bytes at all, yet costs when the table is read, shown, printed and saved:
// - a covered position, a slot in its row, a word in the map of main cells
//   and an entry in a printed copy's list of cells;
// - a row where no cell starts, a row object with its place in the grid and
//   its two arrays, its lines of the layout, and, saved as RTF, a row of
//   its own;
// - each row of a merged cell below its first, saved as RTF, a cell of its
//   own merged with the one above.
// The RTF is charged at the most the writer writes for it, whatever the
// look (every border drawn and coloured, sizes of many digits). Each is
// taken out of the allowance of the whole reading, so that what a reading
// admits bounds what showing and saving it cost, in memory and in output,
// and a reading's time is bounded with them.
constexpr int64_t CoveredPositionCost = 2 * int64_t(sizeof(void*)) + int64_t(sizeof(uint32_t));
constexpr int64_t RowRtfCost = 640;
constexpr int64_t CoveredRowCost =
    int64_t(sizeof(TRVTableRow)) + 8 * int64_t(sizeof(void*)) + 4 * int64_t(sizeof(int32_t)) + RowRtfCost;
constexpr int64_t CoveredCellRowCost = 256;
// The plain-text writer writes a separator after every position, covered
// ones too: the column separator after all but a row's last, the row
// separator after that. Its bytes come with the record once, however many
// positions repeat them, so each time is charged at the most it takes, in
// UTF-16 (a byte of a code page gives at most one unit).
int64_t SeparatorsCost(const TTable& T) {
    const int64_t rows = T.RowCount(), cols = T.ColCount();
    if (rows <= 0 || cols <= 0) return 0;
    return 2 * rows * ((cols - 1) * int64_t(T.TextColSeparator.size()) + int64_t(T.TextRowSeparator.size()));
}
// Both separators by default are a line end, two characters.
constexpr int64_t DefaultSeparatorCost = 2 * 2;
static_assert(RVTableMaxCols * int64_t(RVTableMaxCols) *
                          (CoveredPositionCost + CoveredCellRowCost + DefaultSeparatorCost) +
                      RVTableMaxCols * CoveredRowCost <=
                  RVFUnpaidAllowance,
              "a reading admits the largest square grid, however its cells are merged");

// What merged cells cover in a grid.
struct TCoveredParts {
    int64_t Positions = 0;
    // Rows where no cell starts, and rows of merged cells below their first.
    int64_t Rows = 0, CellRows = 0;
};

void TakeGridCost(TRVFReader& Reader, const TCoveredParts& Covered) {
    if (!Reader.TakeUnpaidCost(Covered.Positions * CoveredPositionCost + Covered.Rows * CoveredRowCost +
                               Covered.CellRows * CoveredCellRowCost))
        throw EReadError(errRVTableTooLarge);
}

std::vector<TRVTableSW::TPlacedCell> TRVTableSW::WalkGrid(TReader& Reader, int Rows, int Cols) {
    std::vector<TPlacedCell> cells;
    // Per column, the first row that no cell read so far covers: cells come
    // in reading order, so a cell covering a later row of a column covers
    // this row too, and one row of the map tells what is free.
    std::vector<int> freeFrom(std::size_t(Cols), 0);
    TCoveredParts covered;
    for (int r = 0; r < Rows; ++r) {
        const std::size_t before = cells.size();
        for (int c = 0; c < Cols; ++c) {
            if (freeFrom[std::size_t(c)] > r) continue;
            if (Reader.EndOfList()) WrongEnd();
            int64_t colSpan = Reader.ReadInteger(), rowSpan = Reader.ReadInteger();
            if (colSpan < 1 || rowSpan < 1 || colSpan > Cols - c || rowSpan > Rows - r)
                throw EReadError("A cell reaches out of its table");
            for (int k = c; k < c + int(colSpan); ++k) {
                if (freeFrom[std::size_t(k)] > r) throw EReadError("A cell overlaps another");
                freeFrom[std::size_t(k)] = r + int(rowSpan);
            }
            cells.push_back({r, c, int(colSpan), int(rowSpan)});
            covered.CellRows += rowSpan - 1;
            Reader.SkipEmbedded();
        }
        if (cells.size() == before) ++covered.Rows;
    }
    if (!Reader.EndOfList()) WrongEnd();
    covered.Positions = int64_t(Rows) * Cols - int64_t(cells.size());
    TakeGridCost(*TStreamContext::Current->Reader, covered);
    return cells;
}

void TRVTableSW::ReadGrid(TReader& Reader) {
    TStreamContext& context = *TStreamContext::Current;
    Table->ResetLayout();
    int64_t rows = Reader.ReadInteger();
    if (rows == 0) {
        Table->Rows.Reset(0, 0);
        return;
    }
    int64_t cols = Reader.ReadInteger();
    if (rows < 0 || cols < 1) throw EReadError("Invalid table size");
    // Each side is bounded before their product, which could overflow.
    if (cols > RVTableMaxCols || rows > RVTableMaxCells || rows * cols > RVTableMaxCells)
        throw EReadError(errRVTableTooLarge);
    Reader.ReadListBegin();
    // The list is walked first, making nothing: a grid is built only once
    // its cells are all there and its merged cells cost what it can pay.
    const TReader::TMark list = Reader.Mark();
    const std::vector<TPlacedCell> cells = WalkGrid(Reader, int(rows), int(cols));
    Reader.Rewind(list);
    Table->Rows.Reset(0, 0);
    auto next = cells.begin();
    for (int r = 0; r < int(rows); ++r) {
        TRVTableRow* row = Table->Rows.AddRow(0);
        row->Reserve(int(cols));
        for (; next != cells.end() && next->Row == r; ++next) {
            row->AddEmptySlots(next->Col - row->Count());
            row->AddCell();
            Table->Rows.SetCellSpans(r, next->Col, next->RowSpan, next->ColSpan);
        }
        row->AddEmptySlots(int(cols) - row->Count());
    }
    Table->Rows.UpdateMap();
    for (const TPlacedCell& placed : cells) {
        if (Reader.ReadInteger() != placed.ColSpan || Reader.ReadInteger() != placed.RowSpan)
            throw EReadError("A cell's spans changed between readings");
        context.Cell = Cell->Cell = Table->GetCell(placed.Row, placed.Col);
        Reader.ReadEmbedded(Cell);
        context.Cell = nullptr;
    }
    if (!Reader.EndOfList()) WrongEnd();
    Reader.ReadListEnd();
}

void TRVTableSW::ReadRowValues(TReader& Reader, bool VAlign) {
    Reader.ReadListBegin();
    for (int r = 0; r < Table->RowCount(); ++r) {
        if (Reader.EndOfList()) throw EReadError("A row list of another length");
        TRVTableRow& row = *Table->Rows[r];
        if (!VAlign) {
            row.PageBreakBefore = Reader.ReadBoolean();
            continue;
        }
        int64_t v = Reader.ReadInteger();
        if (v < rvcTop || v > rvcVDefault) throw EReadError("Invalid row value");
        row.VAlign = TRVCellVAlign(v);
    }
    if (!Reader.EndOfList()) throw EReadError("A row list of another length");
    Reader.ReadListEnd();
}

void DefineWrapperProperties(TObject* Instance, TFiler& Filer) {
    auto* w = static_cast<TRVTableSW*>(Instance);
    Filer.DefineStreamProperty(
        "C", [w](TReader& Reader) { w->ReadGrid(Reader); }, [w](TWriter& Writer) { w->WriteGrid(Writer); },
        true);
    Filer.DefineStreamProperty(
        "RowVAlign", [w](TReader& Reader) { w->ReadRowValues(Reader, true); },
        [w](TWriter& Writer) { w->WriteRowValues(Writer, true); }, w->Table && w->HasRowValues(true));
    Filer.DefineStreamProperty(
        "RowPageBreakBefore", [w](TReader& Reader) { w->ReadRowValues(Reader, false); },
        [w](TWriter& Writer) { w->WriteRowValues(Writer, false); }, w->Table && w->HasRowValues(false));
}

// ---------------------------------------------------------------- streams of earlier builds

// What a table record of an earlier build is read into: the wrapper finds
// it as its reader's parent, so that a stream met anywhere else reads
// nothing.
class TRVTableLoadContext : public TComponent {
public:
    TRVTableLoadContext(TTable& ATable, TRVFReader& AReader, std::size_t ABytes)
        : TComponent(nullptr), Table(ATable), Reader(AReader), Bytes(ABytes) {}
    TTable& Table;
    TRVFReader& Reader;
    std::size_t Bytes;
};

class TRVTableSWEarlier;

// An earlier build's cell: its spans, its properties and its document as
// plain RVF.
class TDEarlier : public TComponent {
public:
    explicit TDEarlier(TComponent* AOwner) : TComponent(AOwner) {}
    int32_t ColSpan = 1, RowSpan = 1;
    TCell* Cell = nullptr;
    TRVTableSWEarlier* Owner = nullptr;
    void ReadState(TReader& Reader) override;
    // The cell the spans make at the next free position.
    TCell* Place();
};

// An earlier build's table: its properties, the size of the grid, the rows'
// own values as digits, and one cell child per cell.
class TRVTableSWEarlier : public TComponent {
public:
    explicit TRVTableSWEarlier(TComponent* AOwner) : TComponent(AOwner) {}
    TTable* Table = nullptr;
    TRVFReader* RvfReader = nullptr;
    int32_t RowCount = 0, ColCount = 0;
    AnsiString RowVAlign, RowPageBreakBefore;
    void ReadState(TReader& Reader) override;
    TCell* PlaceNext(int ColSpan, int RowSpan);

private:
    void BuildGrid();
    void FinishGrid();
    bool FBuilt = false;
    int FNext = 0;
    std::size_t FBytes = 0;
};

void TRVTableSWEarlier::ReadState(TReader& Reader) {
    auto* context = dynamic_cast<TRVTableLoadContext*>(Reader.Parent());
    if (!context) throw EReadError("A table stream outside a table");
    Table = &context->Table;
    RvfReader = &context->Reader;
    FBytes = context->Bytes;
    Table->ResetLayout();
    Reader.ReadData(this);
    FinishGrid();
}

void TRVTableSWEarlier::BuildGrid() {
    if (FBuilt) return;
    FBuilt = true;
    if (RowCount < 0 || ColCount < 0 || (RowCount > 0 && ColCount == 0))
        throw EReadError("Invalid table size");
    int64_t positions = int64_t(RowCount) * ColCount;
    if (ColCount > RVTableMaxCols || positions > RVTableMaxCells ||
        positions > std::max<int64_t>(4096, int64_t(FBytes)))
        throw EReadError(errRVTableTooLarge);
    Table->Rows.Reset(RowCount, ColCount);
}

TCell* TRVTableSWEarlier::PlaceNext(int ColSpan, int RowSpan) {
    BuildGrid();
    int64_t positions = int64_t(RowCount) * ColCount;
    while (FNext < positions && !Table->GetCell(FNext / ColCount, FNext % ColCount))
        ++FNext;
    if (FNext >= positions) WrongEnd();
    int r = FNext / ColCount, c = FNext % ColCount;
    ++FNext;
    if (ColSpan < 1 || RowSpan < 1 || ColSpan > ColCount - c || RowSpan > RowCount - r)
        throw EReadError("A cell reaches out of its table");
    if ((ColSpan > 1 || RowSpan > 1) && !Table->CanMerge(r, c, ColSpan, RowSpan))
        throw EReadError("A cell overlaps another");
    if (ColSpan > 1 || RowSpan > 1) Table->MergeCells(r, c, ColSpan, RowSpan);
    return Table->GetCell(r, c);
}

void TRVTableSWEarlier::FinishGrid() {
    BuildGrid();
    int64_t positions = int64_t(RowCount) * ColCount;
    while (FNext < positions && !Table->GetCell(FNext / ColCount, FNext % ColCount))
        ++FNext;
    if (FNext < positions) WrongEnd();
    TCoveredParts covered;
    covered.Positions = positions;
    for (int r = 0; r < RowCount; ++r) {
        bool starts = false;
        for (int c = 0; c < ColCount; ++c)
            if (const TCell* cell = Table->GetCell(r, c)) {
                starts = true;
                --covered.Positions;
                covered.CellRows += cell->RowSpan - 1;
            }
        covered.Rows += starts ? 0 : 1;
    }
    TakeGridCost(*RvfReader, covered);
    auto rowValues = [&](const AnsiString& Values, char Last, auto Apply) {
        if (Values.empty()) return;
        if (int(Values.size()) != RowCount) throw EReadError("A row list of another length");
        for (int r = 0; r < RowCount; ++r) {
            char v = Values[std::size_t(r)];
            if (v < '0' || v > Last) throw EReadError("Invalid row value");
            Apply(*Table->Rows[r], v - '0');
        }
    };
    rowValues(RowVAlign, '3', [](TRVTableRow& Row, int V) { Row.VAlign = TRVCellVAlign(V); });
    rowValues(RowPageBreakBefore, '1', [](TRVTableRow& Row, int V) { Row.PageBreakBefore = V != 0; });
}

void TDEarlier::ReadState(TReader& Reader) {
    Owner = dynamic_cast<TRVTableSWEarlier*>(Reader.Parent());
    if (!Owner || !Owner->RvfReader) throw EReadError("A table cell outside a table");
    Reader.ReadData(this);
    Place();
}

TCell* TDEarlier::Place() {
    if (!Cell) {
        if (!Owner) throw EReadError("A table cell outside a table");
        Cell = Owner->PlaceNext(ColSpan, RowSpan);
    }
    return Cell;
}

void RegisterWrappers() {
    static const bool done = [] {
        RegisterDefineProperties(TableType()->ClassType, DefineTableProperties);
        RegisterDefineProperties(CellType()->ClassType, DefineCellProperties);
        const TClassInfo* wrapper =
            TClassInfoBuilder<TRVTableSW>("TRVTableSW", TComponentClassInfo(), "RVTable")
                .Property(
                    "T", TableType(),
                    [](TRVTableSW& W) { return TPropValue(static_cast<TObject*>(W.Table)); }, nullptr)
                .Register();
        RegisterDefineProperties(wrapper, DefineWrapperProperties);
        TClassInfoBuilder<TD>("TD", TComponentClassInfo(), "RVTable")
            .Property(
                "C", CellType(), [](TD& D) { return TPropValue(static_cast<TObject*>(D.Cell)); }, nullptr)
            .Register();
        // Registered last, so that the class registry makes these by the
        // names: only streams of earlier builds are made by name.
        TClassInfoBuilder<TRVTableSWEarlier>("TRVTableSW", TComponentClassInfo(), "RVTable")
            .Property(
                "T", TableType(),
                [](TRVTableSWEarlier& W) { return TPropValue(static_cast<TObject*>(W.Table)); }, nullptr)
            .Property("RowCount", TypeInfoInteger(), &TRVTableSWEarlier::RowCount, 0)
            .Property("ColCount", TypeInfoInteger(), &TRVTableSWEarlier::ColCount, 0)
            .Property("RowVAlign", TypeInfoAnsiString(), &TRVTableSWEarlier::RowVAlign)
            .Property("RowPageBreakBefore", TypeInfoAnsiString(), &TRVTableSWEarlier::RowPageBreakBefore)
            .Register();
        auto spanSetter = [](int32_t TDEarlier::*Span) {
            return [Span](TDEarlier& D, const TPropValue& V) {
                if (D.Cell) throw EReadError("A cell's span follows its properties");
                D.*Span = int32_t(std::get<int64_t>(V));
            };
        };
        TClassInfoBuilder<TDEarlier>("TD", TComponentClassInfo(), "RVTable")
            .Property(
                "ColSpan", TypeInfoInteger(), [](TDEarlier& D) { return TPropValue(int64_t(D.ColSpan)); },
                spanSetter(&TDEarlier::ColSpan), 1)
            .Property(
                "RowSpan", TypeInfoInteger(), [](TDEarlier& D) { return TPropValue(int64_t(D.RowSpan)); },
                spanSetter(&TDEarlier::RowSpan), 1)
            .Property(
                "C", CellType(), [](TDEarlier& D) { return TPropValue(static_cast<TObject*>(D.Place())); },
                nullptr)
            .Property(
                "Data", TypeInfoAnsiString(), [](TDEarlier&) { return TPropValue(AnsiString()); },
                [](TDEarlier& D, const TPropValue& V) {
                    ReadCellDocument(*D.Place(), *D.Owner->RvfReader, std::get<AnsiString>(V));
                })
            .Property(
                "BackgroundImg", TypeInfoAnsiString(), [](TDEarlier&) { return TPropValue(AnsiString()); },
                [](TDEarlier& D, const TPropValue& V) {
                    D.Place()->ExchangeBackgroundImage(PictureFromBytes(std::get<AnsiString>(V)));
                })
            .Register();
        return true;
    }();
    (void)done;
}

// Normalized selection bounds, widened until no merged cell crosses them.
bool SelectionRect(const TTable& T, int& Top, int& Left, int& Bottom, int& Right) {
    if (T.SelAnchorRow < 0 || T.SelAnchorCol < 0 || !(T.TableState & rvtsSelExists)) return false;
    int r1 = T.SelAnchorRow, c1 = T.SelAnchorCol;
    int r2 = r1 + T.SelRowDelta, c2 = c1 + T.SelColDelta;
    Top = std::clamp(std::min(r1, r2), 0, T.RowCount() - 1);
    Bottom = std::clamp(std::max(r1, r2), 0, T.RowCount() - 1);
    Left = std::clamp(std::min(c1, c2), 0, T.ColCount() - 1);
    Right = std::clamp(std::max(c1, c2), 0, T.ColCount() - 1);
    for (bool grown = true; grown;) {
        grown = false;
        for (int r = Top; r <= Bottom; ++r)
            for (int c = Left; c <= Right; ++c) {
                int mr, mc;
                const TCell* cell = T.Rows.GetMainCell(r, c, mr, mc);
                if (!cell) continue;
                int top = std::min(Top, mr), left = std::min(Left, mc);
                int bottom = std::max(Bottom, mr + cell->RowSpan - 1),
                    right = std::max(Right, mc + cell->ColSpan - 1);
                if (top != Top || left != Left || bottom != Bottom || right != Right) {
                    Top = top, Left = left, Bottom = bottom, Right = right;
                    grown = true;
                }
            }
    }
    return true;
}

} // namespace

void RegisterTableClassInfo() {
    RegisterWrappers();
}

// ---------------------------------------------------------------- the record

int TRVTableItemInfo::GetRVFExtraPropertyCount() const {
    return TRVFullLineItemInfo::GetRVFExtraPropertyCount() + (BackgroundFileName.empty() ? 0 : 1);
}

void TRVTableItemInfo::SaveRVFExtraProperties(TStream& Stream) const {
    TRVFullLineItemInfo::SaveRVFExtraProperties(Stream);
    if (!BackgroundFileName.empty())
        WriteRvfLine(Stream, ExtraItemStrPropertyKey(rvespFileName) + "=" + BackgroundFileName);
}

void TRVTableItemInfo::SaveRVF(TStream& Stream, TCustomRVData* RVData, int ItemNo, int ParaNo,
                               const AnsiString& Name, bool ForceContinue) {
    TRVTableStreamSaveInfo info;
    // A printed page being saved holds only its part of a table cut over pages.
    if (auto* page = dynamic_cast<TCustomMultiPagePtblRVData*>(RVData); page && page->SavingPage()) {
        int first, firstPart, last;
        page->GetPageDrawItems(page->PageToSave, first, firstPart, last);
        for (int d = std::max(first, 0); d <= last && d < page->DrawItems.Count(); ++d) {
            auto* printed = dynamic_cast<TRVTablePrintInfo*>(page->DrawItems[d]);
            if (!printed || printed->ItemNo != ItemNo || &printed->Table != this) continue;
            int part = d == first && firstPart >= 0 ? firstPart : 0;
            if (part < printed->PartsList.Count() && printed->Part(part)->RowNumbers.size() >= 2) {
                const TRVTablePrintPart& p = *printed->Part(part);
                info.WithHeadingRows = true;
                info.PagePart = &p;
                info.PagePrinted = printed;
                info.StartRow = p.FirstRow();
                info.RowCount = int(p.RowNumbers.size()) - 1;
            }
            break;
        }
    }
    SaveRVFPart(Stream, RVData, ParaNo, Name, ForceContinue, info);
}

void TRVTableItemInfo::SaveRVFSelection(TStream& Stream, TCustomRVData* RVData, int, int ParaNo,
                                        const AnsiString& Name) {
    TRVTableStreamSaveInfo info;
    int top, left, bottom, right;
    if (SelectionRect(*this, top, left, bottom, right)) {
        info.SelectedOnly = true;
        info.StartRow = top;
        info.StartCol = left;
        info.RowCount = bottom - top + 1;
        info.ColCount = right - left + 1;
    }
    SaveRVFPart(Stream, RVData, ParaNo, Name, false, info);
}

void TRVTableItemInfo::SaveRVFPart(TStream& Stream, TCustomRVData* RVData, int ParaNo, const AnsiString& Name,
                                   bool ForceContinue, const TRVTableStreamSaveInfo& Info) {
    RegisterWrappers();
    bool binary = RVData->GetRVFOptions() & rvfoSaveBinary;
    // The stream first: a failure leaves no half record behind.
    std::string bytes;
    {
        ++BusyCount;
        TScopeGuard idle([&] { --BusyCount; });
        TStreamContext context(*this);
        context.Info = &Info;
        TRVTableSW wrapper(nullptr);
        wrapper.Table = this;
        wrapper.Prepare(Info);
        bytes = WriteComponent(&wrapper);
    }
    WriteRVFHeader(Stream, RVData, ParaNo, ForceContinue, GetRVFExtraPropertyCount() + 3, binary ? 2 : 0);
    WriteRvfLine(Stream, Name);
    SaveRVFExtraProperties(Stream);
    WriteRvfLine(Stream, "1");
    if (binary)
        WriteRvfBinaryLine(Stream, bytes);
    else
        WriteRvfLine(Stream, StringToHex(bytes));
}

bool TRVTableItemInfo::ReadRVFLine(const AnsiString& Line, TRVFReader& Reader, int SaveType, int LineNo,
                                   int LineCount, AnsiString& Name, bool& NextLineBinary) {
    if (LineCount < 3) return false;
    if (LineNo == 0) {
        Name = Line;
        return true;
    }
    if (LineNo == LineCount - 2) {
        if (SaveType == 2) NextLineBinary = true;
        return true;
    }
    if (LineNo < LineCount - 1) {
        ReadRVFExtraProperty(Line);
        return true;
    }
    AnsiString decoded;
    std::string_view bytes = Line;
    if (SaveType != 2) {
        if (!HexToString(Line, decoded)) return false;
        bytes = decoded;
    }
    RegisterWrappers();
    try {
        ++BusyCount;
        TScopeGuard idle([&] { --BusyCount; });
        switch (ComponentStreamForm(bytes)) {
        case TComponentStreamForm::Current: {
            TStreamContext context(*this);
            context.Reader = &Reader;
            TRVTableSW wrapper(nullptr);
            wrapper.Table = this;
            ReadComponentInto(bytes, &wrapper);
            break;
        }
        case TComponentStreamForm::Earlier: {
            // No other kind of component is made from a document.
            constexpr std::string_view root("\x0A\0\0\0TRVTableSW", 14);
            if (bytes.substr(4, root.size()) != root) return false;
            TRVTableLoadContext context(*this, Reader, bytes.size());
            ReadComponent(bytes, &context);
            break;
        }
        case TComponentStreamForm::None:
            return false;
        }
    } catch (const Exception&) {
        return false;
    }
    // Charged once the record is read whole: a stream may set the
    // separators anywhere, or more than once.
    if (!Reader.TakeUnpaidCost(SeparatorsCost(*this))) return false;
    // Its cells' items came in with the reading, which told them.
    TableState &= uint16_t(~rvtsJustCreated);
    // The cells' style numbers are the reading's, which it checked against
    // the styles it puts in the style sheet when it ends.
    return CheckTableInvariants(*this, TRVStyleNumbersCheck::LeftToReading).empty();
}
