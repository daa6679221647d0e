// The table item: a grid of cells, each a document of its own, with merged
// cells, its layout, painting, grid operations, property setters that
// record undo in an editing document, and its RTF and text writers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/tables/RVTableCellEditor.h"
#include "richtext/editor/tables/RVTableUndo.h"
#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/items/RVItem.h"
#include "richtext/engine/layout/RVDataList.h"
#include "richtext/engine/style/RVBorders.h"

class TRVTableItemInfo;
class TRVTableRow;
class TRVTableRows;

// ---- enumerations, stored by ordinal
enum TRVTableOption : uint16_t {
    rvtoEditing = 1 << 0,
    rvtoRowSizing = 1 << 1,
    rvtoColSizing = 1 << 2,
    rvtoRowSelect = 1 << 3,
    rvtoColSelect = 1 << 4,
    rvtoNoCellSelect = 1 << 5,
    rvtoRTFSaveCellPixelBestWidth = 1 << 6,
    rvtoRTFAllowAutofit = 1 << 7,
    rvtoHideGridLines = 1 << 8,
    rvtoOverlappingCorners = 1 << 9,
    rvtoCellBelowBorders = 1 << 10,
    rvtoIgnoreContentWidth = 1 << 11,
    rvtoIgnoreContentHeight = 1 << 12,
};
using TRVTableOptions = uint16_t;
enum TRVTablePrintOption : uint8_t {
    rvtoHalftoneBorders = 1 << 0,
    rvtoRowsSplit = 1 << 1,
    rvtoWhiteBackground = 1 << 2,
};
using TRVTablePrintOptions = uint8_t;
enum TRVTableBorderStyle : uint8_t { rvtbRaised, rvtbLowered, rvtbColor, rvtbRaisedColor, rvtbLoweredColor };
enum TRVCellVAlign : uint8_t { rvcTop, rvcMiddle, rvcBottom, rvcVDefault };
// The sides of a cell's padding, as TRVTableCellData::Padding orders them.
enum TRVCellSide : uint8_t { rvcsLeft, rvcsTop, rvcsRight, rvcsBottom };

// Limits on grids from outside data and on operations that grow a grid.
inline constexpr int RVTableMaxCols = 1000;
inline constexpr int64_t RVTableMaxCells = 1000000;
inline constexpr const char* errRVTableTooLarge = "The table would be too large";
// The least distance, in twips, between neighbouring cell boundaries the
// RTF writer writes: boundaries of different rows closer than this are
// one to the RTF reader.
inline constexpr int RVTableRtfColumnGap = 15;

// The in-place editor cannot close now (it is selecting over cells).
class ERVTableInplaceError : public EZoroZudoError {
public:
    using EZoroZudoError::EZoroZudoError;
};
inline constexpr const char* errRVCannotDestroyInplace = "Cannot destroy cell inplace editor at this time";

// ---- events
using TRVCellEditingEvent =
    std::function<void(TRVTableItemInfo* Sender, int Row, int Col, bool Automatic, bool& AllowEdit)>;
using TRVCellEndEditEvent = std::function<void(TRVTableItemInfo* Sender, int Row, int Col, bool Clearing)>;
using TRVTableDrawBorderEvent = std::function<void(
    TRVTableItemInfo* Sender, TCanvas& Canvas, int Left, int Top, int Right, int Bottom, int Width,
    TColor LightColor, TColor Color, TColor BackgroundColor, TRVTableBorderStyle Style, bool Printing,
    const TRVBooleanRect& VisibleBorders, int Row, int Col, bool& DoDefault)>;

// One cell: a document laid out by its table.
class TRVTableCellData : public TRVItemFormattedData {
public:
    explicit TRVTableCellData(TRVTableRow* ARow);
    ~TRVTableCellData() override;

    // ---- published properties
    TColor Color = clNone;
    TColor BorderColor = clNone;
    TColor BorderLightColor = clNone;
    int32_t BestWidth = 0;
    int32_t BestHeight = 0;
    TRVBooleanRect VisibleBorders{true};
    TRVCellVAlign VAlign = rvcVDefault;
    TRVItemBackgroundStyle BackgroundStyle = rvbsColor;
    AnsiString BackgroundImageFileName;
    AnsiString Hint;
    // The cell's own padding, left, top, right and bottom; -1 takes the
    // table's padding of that side.
    std::array<int32_t, 4> Padding{-1, -1, -1, -1};

    // ---- grid and layout (RVTable.cpp)
    int32_t RowSpan = 1;
    int32_t ColSpan = 1;
    int32_t CellLeft = 0, CellTop = 0, CellWidth = 0, CellHeight = 0;
    // The record that holds the cell while it is detached from its table.
    TRVUndoInfo* UndoOwner = nullptr;

    TRVTableRow* OwnerRow() const { return FRow; }
    // Nil while detached or without a row.
    TRVTableItemInfo* GetTable() const;
    bool IsTransparent() const { return Color == clNone; }
    // Whether the cell holds something (IgnoreStyles: an empty text in
    // styles other than 0 counts as content).
    bool HasContent(bool IgnoreStyles) const;
    void AssignProperties(const TRVTableCellData& Source, bool CopySizes, int RowDivisor, int ColDivisor);
    void AssignLayout(const TRVTableCellData& Source);
    TRVCellVAlign GetRealVAlign() const;
    // The content's offset from the box's top by the vertical alignment.
    int GetVShift() const;
    // The padding of a side (TRVCellSide): the cell's own, else its table's;
    // 0 without a table. PaddingScaledOf: in the table's device units.
    int PaddingOf(int Side) const;
    int ScaledPaddingOf(int Side) const;
    bool HasOwnPadding() const { return Padding != std::array<int32_t, 4>{-1, -1, -1, -1}; }
    void SetVisibleBorders(const TRVBooleanRect& Value) {
        VisibleBorders.CopySides(Value, true, true, true, true);
    }
    // Gives the cell one empty text item in the given styles, dropping the rest.
    void ResetContent(int StyleNo, int ParaNo);
    // The text style of the first untagged text item (0 without one) and
    // the paragraph style of the first item.
    void GetFirstStyles(int& StyleNo, int& ParaNo) const;

    // ---- the document's answers relative to its table (RVTable.cpp)
    // The document holding the items now: the editor's while the cell is
    // edited in place, else the cell.
    TCustomRVData* GetRVData() const override;
    int GetWidth() const override;
    int GetHeight() const override;
    int GetAreaWidth() const override { return GetWidth(); }
    TColor GetColor() const override;
    TRVOptions GetOptions() const override;
    bool AllowsPageBreaks() const override { return false; }
    void GetOrigin(int& X, int& Y) const override;
    int GetHOffs() const override;
    int GetVOffs() const override;
    void GetParentInfo(int& ItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) const override;
    TObject* GetInplaceEditor() const override;
    // To the host; while detached, to the undo record's document, where a
    // freed control is one destroyed in the undo list, at no item index.
    void DoControlAction(TCustomRVData* RVData, TRVControlAction Action, int ItemNo,
                         TComponent* Control) override;
    // An item of the cell took the focus: its table tells the host.
    void FocusItem(int ItemNo, TCustomRVFormattedData* Holder = nullptr, int HolderItemNo = -1) override;
    // What happens to the cell's items is told to the host; while the cell
    // is detached, to its undo record's document.
    void DoItemAction(TRVItemAction Action, TCustomRVItemInfo* Item, AnsiString& Text,
                      TCustomRVData* RVData) override;
    // The cell's hyperlinks are the host's: its handlers, and numbers after
    // the host's links before the table and those of the cells before this
    // one.
    bool IsAssigned(TRVDataEvent Event) const override;
    void DoJump(int Id) override;
    void DoRVMouseMove(int Id) override;
    // A cell repaints on its host's control, at its table's place there.
    void InvalidateRect(const TRect& R) override;
    void SubDocumentChanged() override;
    // The host's answer, the cell's Hint standing for an item without one.
    void DoItemHint(TCustomRVData* RVData, int ItemNo, const AnsiString& Default, AnsiString& Hint) override;

    // Attaches the cell to a row, or detaches it into an undo record (nil row).
    void Attach(TRVTableRow* Row, TRVUndoInfo* Owner);

    // ---- the background picture: a copy is kept; nil or an empty picture
    // leaves the cell without one. In a table of an editing document set it
    // through the table's SetCellBackgroundImage, which records undo.
    TRVGraphic* GetBackgroundImage() const;
    void SetBackgroundImage(const TRVGraphic* Value);
    // Takes Image over and gives back the picture held before, uncopied.
    std::unique_ptr<TRVGraphic> ExchangeBackgroundImage(std::unique_ptr<TRVGraphic> Image);
    // The picture placed by BackgroundStyle; nil without a picture.
    TRVBackground* GetCellBackground() const;
    // What lies under an item of the cell (Rect in the cell's box): the
    // paragraph's, the selection's or the cell's colour, or a bitmap with
    // the cell's and the table's pictures and what the host shows there.
    void GetItemBackground(int ItemNo, TRect& Rect, bool& UseBitmap, std::unique_ptr<TBitmap>& Bitmap,
                           TColor& Color, bool FromItem) override;

private:
    TRVTableRow* FRow;
    std::unique_ptr<TRVBackground> FBackground;
};

// Where a cell lies in its table, as a sub-document location.
class TRVTableStoreSubRVData : public TRVStoreSubRVData {
public:
    TRVTableStoreSubRVData(int ARow, int ACol) : Row(ARow), Col(ACol) {}
    int Row, Col;
    std::unique_ptr<TRVStoreSubRVData> Duplicate() const override {
        return std::make_unique<TRVTableStoreSubRVData>(Row, Col);
    }
    int Compare(const TRVStoreSubRVData& Other) const override;
};

// One row: the cells in column order, nil where a merged cell covers the
// position. The cells report the row's flags and its table's host.
class TRVTableRow : public TRVDataList {
public:
    explicit TRVTableRow(TRVTableRows* AOwner) : Owner(AOwner) {}
    ~TRVTableRow() override;

    TRVCellVAlign VAlign = rvcTop;
    bool PageBreakBefore = false;
    TRVTableRows* Owner;

    TCustomRVData* GetParentData() const override;
    int Count() const { return int(FCells.size()); }
    TRVTableCellData* GetCell(int Col) const { return FCells[std::size_t(Col)].get(); }
    TRVTableCellData* operator[](int Col) const { return GetCell(Col); }
    // Each change below tells the row list which positions it changed, so
    // that its map of main cells follows (see TRVTableRows).
    // Swaps the entry at Col with Cell; the row becomes the owner of what it takes.
    void SwapCell(int Col, std::unique_ptr<TRVTableCellData>& Cell);
    TRVTableCellData* AddCell();
    TRVTableCellData* InsertCell(int Col);
    void InsertEmptySlot(int Col);
    // Adds Count covered positions at the end of the row.
    void AddEmptySlots(int Count);
    void InsertCellObject(int Col, std::unique_ptr<TRVTableCellData> Cell);
    // Takes the entry out of the row (nil for a covered position).
    std::unique_ptr<TRVTableCellData> RemoveEntry(int Col);
    // Room for Cols entries, so that a row read whole takes no more.
    void Reserve(int Cols);

private:
    friend class TRVTableRows;
    // Positions from Col on, to the row's end when Shifted, changed; a cell
    // that left or took one of them reaches Depth rows down and Width
    // columns right.
    void Changed(int Col, bool Shifted, int Depth, int Width);
    std::vector<std::unique_ptr<TRVTableCellData>> FCells;
    // Per position, the map's word for where its main cell lies.
    std::vector<uint32_t> FCover;
    // The row's index in its list; -1 while it is in none.
    int FIndex = -1;
};

// The grid: rows in order, and a map that keeps, for each position, the
// offset of the cell covering it, so that finding a position's main cell
// takes constant time. Every change of the grid tells the list which
// positions it touched (the rows' changes do it themselves; spans change
// through SetCellSpans or are told with SpansChanged); the touched
// rectangle is mapped again at the next lookup, once the grid is whole.
class TRVTableRows {
public:
    TRVTableRows(TRVTableItemInfo* ATable, TCustomRVData* AHostData) : HostData(AHostData), Table(ATable) {}
    ~TRVTableRows();

    TCustomRVData* HostData;
    TRVTableItemInfo* Table;

    int Count() const { return int(FRows.size()); }
    TRVTableRow* operator[](int Index) const { return FRows[std::size_t(Index)].get(); }
    bool IsEmpty() const { return FRows.empty() || FRows[0]->Count() == 0; }
    int ColCount() const { return FRows.empty() ? 0 : FRows[0]->Count(); }
    // The cell that covers (Row, Col), with its own row and column.
    TRVTableCellData* GetMainCell(int Row, int Col, int& MainRow, int& MainCol) const;
    void Reset(int Rows, int Cols);
    TRVTableRow* AddRow(int Cols);
    TRVTableRow* InsertRow(int Index, int Cols);
    // Rows go in and out together, the rows after them moved once.
    void InsertRowObjects(int Index, std::vector<std::unique_ptr<TRVTableRow>> Rows);
    std::vector<std::unique_ptr<TRVTableRow>> RemoveRows(int Index, int Count);
    void Clear();
    // The spans of the cell at (Row, Col), and the map told of them.
    void SetCellSpans(int Row, int Col, int RowSpan, int ColSpan);
    // The spans of the cell at (Row, Col) were OldRowSpan x OldColSpan
    // before they were written directly.
    void SpansChanged(int Row, int Col, int OldRowSpan, int OldColSpan);

    // ---- the map of main cells (RVTableCover.cpp)
    // Between BeginUpdate and EndUpdate the grid may be broken for a moment
    // (a merge has emptied positions its cell does not cover yet): lookups
    // of positions touched meanwhile walk the grid. MapNow maps what was
    // touched, for a grid whole again.
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate(bool MapNow);
    bool Updating() const { return FUpdating > 0; }
    // Maps the positions touched since they were last mapped; the grid must
    // be whole (the checker finds a map made of a broken one).
    void UpdateMap() const;
    bool MapIsCurrent() const { return FTop >= FBottom; }
    // Whether (Row, Col) is mapped (not touched since), and where the map
    // puts its main cell: false where it knows none.
    bool IsMapped(int Row, int Col) const;
    bool MappedMainCell(int Row, int Col, int& MainRow, int& MainCol) const;
    // The first column of [Left, Right) in Row, mapped, whose main cell the
    // map does not put at (MainRow, MainCol); -1 when there is none.
    int FirstMapMismatch(int Row, int Left, int Right, int MainRow, int MainCol) const;

private:
    friend class TRVTableRow;
    // Adds the rectangle of rows [Top, Bottom) and columns [Left, Right)
    // to the touched one; bounds past the grid are cut when it is mapped.
    void Touch(int64_t Top, int64_t Left, int64_t Bottom, int64_t Right) const;
    // The touched rows follow rows inserted (Delta 1) or removed (-1) at Index.
    void ShiftTouched(int Index, int Delta) const;
    void Renumber(int From);
    // The main cell found by walking the grid back from the position.
    TRVTableCellData* WalkToMainCell(int Row, int Col, int& MainRow, int& MainCol) const;
    // The main cell of a mapped position (or the cell it holds), checked
    // against the grid; nil where the map knows none.
    TRVTableCellData* MappedCell(int Row, int Col, int& MainRow, int& MainCol) const;
    std::vector<std::unique_ptr<TRVTableRow>> FRows;
    // The touched rectangle: rows [FTop, FBottom), columns [FLeft, FRight);
    // nothing when FTop >= FBottom.
    mutable int FTop = 0, FBottom = 0, FLeft = 0, FRight = 0;
    int FUpdating = 0;
};

// One layout of the table.
class TRVTableItemFormattingInfo {
public:
    std::vector<int32_t> ColWidthList;
    std::vector<int32_t> RowHeightList;
    std::vector<int32_t> ColLeftList;
    std::vector<int32_t> RowTopList;
    int32_t TotalWidth = 0;
    int32_t TotalHeight = 0;
    // A printed layout's printable cell copies, row by row (nil for a
    // covered position), owned by its drawing item; empty on screen.
    std::vector<TCustomRVFormattedData*> PrintCells;
    void Clear() {
        ColWidthList.clear();
        RowHeightList.clear();
        ColLeftList.clear();
        RowTopList.clear();
    }
};

class TRVTablePrintPart;
class TRVTablePrintInfo;

// What a table record holds: the rectangle of rows StartRow .. and columns
// StartCol .., after the first heading rows when WithHeadingRows. Counts
// below 0 reach the end of the grid.
struct TRVTableStreamSaveInfo {
    int StartRow = 0, StartCol = 0;
    int RowCount = -1, ColCount = -1;
    bool WithHeadingRows = false;
    // Cells of the rectangle outside the table's cell selection are
    // written without their content.
    bool SelectedOnly = false;
    // Page by page: the printed part whose rows are written, and the
    // printing copy of the table whose cells write their pages' content.
    const TRVTablePrintPart* PagePart = nullptr;
    const TRVTablePrintInfo* PagePrinted = nullptr;
};

// Registers the published properties of tables and cells (so that they
// are read and written by name) and the classes of the table's stream.
void RegisterTableClassInfo();

// TableState bits.
enum TRVTableStateBit : uint16_t {
    rvtsInserted = 1 << 0,
    rvtsEditMode = 1 << 1,
    rvtsFormatInplace = 1 << 2, // the layout is invalid
    rvtsInplacePaddingChanged = 1 << 3,
    rvtsResizingCol = 1 << 4,
    rvtsResizeShift = 1 << 5,
    rvtsJustCreated = 1 << 6,
    rvtsResizingInplace = 1 << 7,
    rvtsSelExists = 1 << 8,
};

// How a table paints: with the screen layout here; printing adds its own.
struct TRVTablePaintParams {
    int X = 0, Y = 0;
    TRect Clip;
    TRVColorMode ColorMode = rvcmColor;
    bool Printing = false;
    bool Selected = false;
    // The host or its cell editor has the focus: the active selection colour.
    bool Focused = false;
};

// The program-wide grid pens: editable tables show dotted grid lines where
// borders are hidden or 0 wide; read-only ones show none.
extern TPenStyle RVTableGridStyle;
extern TPenStyle RVTableGridStyle2;
extern TColor RVTableGridColor;

class TRVTableItemInfo : public TRVFullLineItemInfo, public TRVCellsCommands {
public:
    // A 1 x 1 table.
    explicit TRVTableItemInfo(TCustomRVData* RVData);
    TRVTableItemInfo(int Rows, int Cols, TCustomRVData* RVData);
    ~TRVTableItemInfo() override;
    TRVItemClass ClassType() const override { return TRVItemClass::Of<TRVTableItemInfo>(); }

    // ---- published properties; in an editing document write them through
    // their setters, which record undo
    TRVTableOptions Options = rvtoEditing | rvtoRowSizing | rvtoColSizing | rvtoRowSelect | rvtoColSelect;
    TRVTablePrintOptions PrintOptions = rvtoHalftoneBorders | rvtoRowsSplit;
    int32_t BestWidth = 0;
    TColor Color = clWindow;
    TRVItemBackgroundStyle BackgroundStyle = rvbsColor;
    int32_t HeadingRowCount = 0;
    AnsiString TextRowSeparator = "\r\n";
    AnsiString TextColSeparator = "\r\n";
    int32_t BorderWidth = 0;
    TColor BorderColor = clWindowText;
    TColor BorderLightColor = clBtnHighlight;
    TRVTableBorderStyle BorderStyle = rvtbRaised;
    int32_t BorderVSpacing = 2;
    int32_t BorderHSpacing = 2;
    TRVBooleanRect VisibleBorders{true};
    int32_t CellBorderWidth = 0;
    TColor CellBorderColor = clWindowText;
    TColor CellBorderLightColor = clBtnHighlight;
    int32_t CellHPadding = 1;
    int32_t CellVPadding = 1;
    TRVTableBorderStyle CellBorderStyle = rvtbLowered;
    int32_t VRuleWidth = 0;
    TColor VRuleColor = clWindowText;
    int32_t HRuleWidth = 0;
    TColor HRuleColor = clWindowText;
    int32_t CellVSpacing = 2;
    int32_t CellHSpacing = 2;
    bool VOutermostRule = false;
    bool HOutermostRule = false;
    TRVCellEditingEvent OnCellEditing;
    TRVCellEndEditEvent OnCellEndEdit;
    TRVTableDrawBorderEvent OnDrawBorder;
    // Extra string property 3: the background picture's file name.
    AnsiString BackgroundFileName;
    // The background picture, as the cell's; SetBackgroundImage records
    // undo in an editing document.
    TRVGraphic* GetBackgroundImage() const;
    void SetBackgroundImage(const TRVGraphic* Value);
    std::unique_ptr<TRVGraphic> ExchangeBackgroundImage(std::unique_ptr<TRVGraphic> Image);
    TRVBackground* GetTableBackground() const;
    void SetCellBackgroundImage(const TRVGraphic* Value, int Row, int Col);
    // The cell whose page is being printed, with its box relative to the
    // table in screen pixels (RVTablePrint.cpp); Cell is nil otherwise.
    struct TPrintingCell {
        TRVTableCellData* Cell = nullptr;
        TRect Box{0, 0, 0, 0};
    } PrintingCell;
    // Paints the table's (Flag 1) and the printed cell's (other flags but 0)
    // colour and picture into a bitmap of Rect in screen pixels; ItemRect is
    // the table's place there.
    void DrawBackgroundForPrinting(TCanvas& Canvas, const TRect& Rect, int Flag, TRVColorMode ColorMode,
                                   const TRect& ItemRect) override;
    // The table's colour or picture as it lies under Cell, on a canvas
    // whose origin is the corner of Rect.
    void DrawTableBackgroundUnderCell(TCanvas& Canvas, const TRVTableCellData& Cell, const TRect& Rect) const;

    // ---- state
    TRVTableRows Rows;
    TRVTableItemFormattingInfo FormatInfo;
    // The width FormatInfo was last laid out at (-1 before the first).
    int32_t FormatWidth = -1;
    const TRVScreenDeviceResolution* DeviceScale = nullptr;
    uint16_t TableState = 0;
    mutable int32_t ItemNoCache = -1;
    int32_t ClientLeft = 0, ClientTop = 0;
    int32_t SelAnchorRow = -1, SelAnchorCol = -1, SelRowDelta = 0, SelColDelta = 0;
    int32_t FocusRow = -1, FocusCol = -1, EditRow = -1, EditCol = -1;
    int32_t BusyCount = 0;

    // ---- access (RVTable.cpp)
    int RowCount() const { return Rows.Count(); }
    int ColCount() const { return Rows.ColCount(); }
    TRVTableCellData* GetCell(int Row, int Col) const { return Rows[Row]->GetCell(Col); }
    void FindCell(const TRVTableCellData* Cell, int& Row, int& Col) const;
    int GetItemNo() const;
    bool IsInEditor() const;
    TRVTableUndoHost* UndoHost() const;
    int GetUndoItemNo() const;
    int ScaleX(int Value) const;
    int ScaleY(int Value) const;
    void Changed() { TableState |= rvtsFormatInplace; }
    void ResetLayout() { FormatInfo.Clear(); }
    int GetCellPadding() const;
    // The colour under a cell, and whether nothing is painted under it.
    TColor GetEffectiveCellColor(const TRVTableCellData& Cell) const;
    TColor GetEffectiveTableColor(bool UseDocumentColor) const;
    bool IsCellFullyTransparent(const TRVTableCellData& Cell) const;

    // ---- the item protocol: RVTable.cpp, with the layout's parts in
    // RVTableLayout.cpp, painting's RVTablePaint.cpp, sub-documents
    // RVTableCells.cpp, text RVTableText.cpp, RTF RVTableRtf.cpp, HTML
    // RVTableHtml.cpp and printing RVTablePrint.cpp
    bool GetBoolValue(TRVItemBoolQuery Query) const override;
    bool GetBoolValueEx(TRVItemBoolQueryEx Query, TRVStyle* RVStyle) const override;
    int GetMinWidth(const TRVScreenDeviceResolution* Resolution, TCanvas* Canvas,
                    TCustomRVData* RVData) const override;
    void AdjustToDocWidth(int DocWidth, TRVDrawLineInfo& DrawItem, bool ItemFlagB, bool ItemFlagA,
                          TCanvas& Canvas, TCustomRVData* RVData, const TRVScreenDeviceResolution* Resolution,
                          bool Printing, int& Descent, int& HShift) override;
    int GetWidth(TRVStyle*) const override { return FormatInfo.TotalWidth; }
    int GetHeight(TRVStyle*) const override { return FormatInfo.TotalHeight; }
    // Left, Right and Top in the order the document's painter passes them.
    void PaintFullWidth(int Left, int Right, int Top, TCanvas& Canvas, TRVItemDrawStates State,
                        TRVStyle& Style, const TRect& ClipRect) override;
    // A copy takes the grid, every cell with its properties and items (an
    // open cell's as typed), and the table's look; not its handlers.
    void AssignProperties(const TCustomRVItemInfo& Source) override;
    void Inserting(TCustomRVData* RVData, AnsiString& Text, bool Safe) override;
    void Inserted(TCustomRVData* RVData, int ItemNo) override;
    // The host places its controls: the table stands at X, Y of the
    // control, and every cell places the controls it holds.
    void PlaceAt(int X, int Y, bool Move) override;
    void MovingToUndoList(int ItemNo, TCustomRVData* RVData, TRVUndoInfo* ContainerUndoItem) override;
    void MovingFromUndoList(int ItemNo, TCustomRVData* RVData) override;
    void MarkUsedStyles(TRVStyleUsageInfo& Usage) const override;
    void RenumberStyles(const TRVStyleUsageInfo& Usage) override;
    TCustomRVData* GetSubDocument(std::unique_ptr<TRVStoreSubRVData>& Position,
                                  TRVSubDocumentCode Code) override;
    bool SetExtraStrProperty(int Code, const AnsiString& Value) override;
    bool GetExtraStrProperty(int Code, AnsiString& Value) const override;
    AnsiString AsText(int LineWidth, TCustomRVData* RVData, const AnsiString& Text, const AnsiString& Path,
                      bool TextOnly, bool Unicode) const override;
    void FillRTFTables(TRVRTFTables& Tables, TCustomRVData* RVData) const override;
    // The table element; cells are written by the writer that called.
    void SaveToHTML(TStream& Stream, TCustomRVData* RVData, int ItemNo, const AnsiString& Text,
                    const AnsiString& Path, const AnsiString& ImagesPrefix, int& ImageSaveNo,
                    TColor BackColor, TRVHtmlSaveOptions Options, bool UseCSS, TRVList& Bullets) override;
    void SaveRTF(TStream& Stream, const AnsiString& Path, TCustomRVData* RVData, int ItemNo,
                 const AnsiString& Text, int Level, TRVRTFTables& Tables) override;
    // Printing: a drawing item with a layout of its own at the device.
    std::unique_ptr<TRVDrawLineInfo>
    CreatePrintingDrawItem(TCustomRVData* RVData, const TRVScreenDeviceResolution& Resolution) override;
    void Print(TCanvas& Canvas, int X, int Y, TCustomRVData* RVData, TObject* Control, TRVColorMode ColorMode,
               int PartIndex, TRVDrawLineInfo* DrawItem, const TRVScreenDeviceResolution& Resolution,
               bool Preview) override;

    // ---- layout (RVTableLayout.cpp)
    void BuildLayout(int Width, TRVTableItemFormattingInfo& Layout, bool Force, TCanvas& Canvas);
    // The content widths the layout gives the cells at Width, row by row
    // (-1 at a covered position), laid out apart: the screen's layout and
    // the cells' formatting stay as they are.
    std::vector<int> CellWidthsAt(int Width, TCanvas& Canvas);
    // The same from a layout already built.
    std::vector<int> CellWidthsIn(const TRVTableItemFormattingInfo& Layout) const;
    int ColAt(int X) const;
    int RowAt(int Y) const;
    static int FindInSortedList(int Value, const std::vector<int32_t>& List);

    // ---- painting (RVTablePaint.cpp)
    void PaintTable(TCanvas& Canvas, const TRVTablePaintParams& Params, TRVStyle& Style);
    void PrintWhole(TCanvas& Canvas, int X, int Y, TCustomRVData* RVData, TRVColorMode ColorMode);
    void DrawBorder(TCanvas& Canvas, int Left, int Top, int Right, int Bottom, int Width, TColor Color,
                    TColor LightColor, TColor BackgroundColor, TRVTableBorderStyle Style, int Row, int Col,
                    const TRVBooleanRect& Visible, const TRect& Clip, TRVColorMode ColorMode, bool Printing,
                    bool Editable, bool DrawGrid);
    bool IsEditable() const;

    // ---- grid operations (RVTableGrid.cpp; the checker runs after each in
    // checking builds).
    // Each closes the in-place editor first; Select selects what was
    // inserted; a deletion opens the editor again in an editable table, on
    // the cell that was edited or else at the first cell after the block.
    void InsertRows(int Index, int Count, int CopyIndex, bool Select = false);
    void InsertCols(int Index, int Count, int CopyIndex, bool Select = false);
    void DeleteRows(int Index, int Count, bool DecreaseHeights);
    void DeleteCols(int Index, int Count, bool DecreaseWidths);
    void DeleteEmptyRows();
    // False when the rectangle cuts a merged cell (the host beeps).
    bool MergeCells(int TopRow, int LeftCol, int ColSpan, int RowSpan);
    // Splits the cell at (Row, Col) back into one-row, one-column cells.
    void UnmergeCell(int Row, int Col);
    bool CanMerge(int TopRow, int LeftCol, int ColSpan, int RowSpan) const;
    int GetMergedBestWidth(int TopRow, int LeftCol, int ColSpan, int RowSpan) const;
    // Clears the listed cells (their content becomes one empty text item).
    void ClearCells(const std::vector<int>& RowList, const std::vector<int>& ColList);

    // ---- cutting merged cells and filling empty ones (RVTableGrid.cpp;
    // each one recorded change; bad positions raise errRVTableIndex)
    // Cuts the cell at (Row, Col) before SplitRow, one of its rows but the
    // first: the rows from there on become a new empty cell with its look
    // and its share of BestHeight, which the first keeps only without
    // DecreaseHeight.
    void SplitCellHorz(int Row, int Col, int SplitRow, bool DecreaseHeight);
    void SplitCellVert(int Row, int Col, int SplitCol, bool DecreaseWidth);
    // The cell at (Row, Col) spans Span columns, taking the place of the
    // cells to its right; false (nothing changed) when one of them holds
    // content or spans, since it would be lost.
    bool SpreadOverEmptyCells(int Row, int Col, int Span);
    // An empty cell's one text item takes the styles; false (nothing
    // changed) when the cell holds content.
    bool ChangeEmptyCellStyles(int Row, int Col, int StyleNo, int ParaNo);

    // ---- property setters (RVTableProps.cpp; recorded by property name in an
    // editing document)
    void SetBestWidth(int Value) { SetIntProperty("BestWidth", Value); }
    void SetBorderWidth(int Value) { SetIntProperty("BorderWidth", Value); }
    void SetBorderHSpacing(int Value) { SetIntProperty("BorderHSpacing", Value); }
    void SetBorderVSpacing(int Value) { SetIntProperty("BorderVSpacing", Value); }
    void SetCellBorderWidth(int Value) { SetIntProperty("CellBorderWidth", Value); }
    void SetCellHSpacing(int Value) { SetIntProperty("CellHSpacing", Value); }
    void SetCellVSpacing(int Value) { SetIntProperty("CellVSpacing", Value); }
    void SetCellHPadding(int Value) { SetIntProperty("CellHPadding", Value); }
    void SetCellVPadding(int Value) { SetIntProperty("CellVPadding", Value); }
    void SetCellPadding(int Value);
    void SetColor(TColor Value) { SetIntProperty("Color", int(Value)); }
    void SetBorderColor(TColor Value) { SetIntProperty("BorderColor", int(Value)); }
    void SetBorderLightColor(TColor Value) { SetIntProperty("BorderLightColor", int(Value)); }
    void SetBorderStyle(TRVTableBorderStyle Value) { SetIntProperty("BorderStyle", Value); }
    void SetCellBorderColor(TColor Value) { SetIntProperty("CellBorderColor", int(Value)); }
    void SetCellBorderLightColor(TColor Value) { SetIntProperty("CellBorderLightColor", int(Value)); }
    void SetCellBorderStyle(TRVTableBorderStyle Value) { SetIntProperty("CellBorderStyle", Value); }
    void SetHeadingRowCount(int Value) { SetIntProperty("HeadingRowCount", Value); }
    void SetHRuleWidth(int Value) { SetIntProperty("HRuleWidth", Value); }
    void SetHRuleColor(TColor Value) { SetIntProperty("HRuleColor", int(Value)); }
    void SetVRuleWidth(int Value) { SetIntProperty("VRuleWidth", Value); }
    void SetVRuleColor(TColor Value) { SetIntProperty("VRuleColor", int(Value)); }
    void SetHOutermostRule(bool Value) { SetIntProperty("HOutermostRule", Value); }
    void SetVOutermostRule(bool Value) { SetIntProperty("VOutermostRule", Value); }
    void SetBackgroundStyle(TRVItemBackgroundStyle Value) { SetIntProperty("BackgroundStyle", Value); }
    // The shared path: records Name's old value in an editing document.
    void SetIntProperty(const char* Name, int Value);
    // Reads and writes a property by name; false for an unknown name.
    bool GetIntPropertyByName(const char* Name, int& Value) const;
    bool SetIntPropertyByName(const char* Name, int Value);
    // Cell properties at (Row, Col).
    void SetCellIntProperty(const char* Name, int Row, int Col, int Value);
    void SetCellStrProperty(const char* Name, int Row, int Col, const AnsiString& Value);
    void SetCellBestWidth(int Value, int Row, int Col) { SetCellIntProperty("BestWidth", Row, Col, Value); }
    void SetCellBestHeight(int Value, int Row, int Col) { SetCellIntProperty("BestHeight", Row, Col, Value); }
    void SetCellColor(TColor Value, int Row, int Col) { SetCellIntProperty("Color", Row, Col, int(Value)); }
    void SetCellVAlign(TRVCellVAlign Value, int Row, int Col) {
        SetCellIntProperty("VAlign", Row, Col, Value);
    }
    void SetCellHint(const AnsiString& Value, int Row, int Col) {
        SetCellStrProperty("Hint", Row, Col, Value);
    }
    void SetCellBackgroundImageFileName(const AnsiString& Value, int Row, int Col) {
        SetCellStrProperty("BackgroundImageFileName", Row, Col, Value);
    }
    void SetCellVisibleBorders(bool Left, bool Top, bool Right, bool Bottom, int Row, int Col);
    void AssignCellProperties(int Row, int Col, const TRVTableCellData& Source, bool CopySizes,
                              int RowDivisor, int ColDivisor);
    // Around an undone or redone property change.
    void BeforeUndoChangeProperty() override { TableState &= uint16_t(~rvtsInserted); }
    void AfterUndoChangeProperty() override {
        TableState |= rvtsInserted;
        Changed();
    }

    // ---- writers (RVTableRtf.cpp)
    TColor GetCellRTFColor(const TRVTableCellData& Cell) const;
    void WriteRTFBorder(TStream& Stream, TRVTableBorderStyle Style, int Width, TColor Color,
                        TColor LightColor, const TRVBooleanRect* Visible, const char* Prefix,
                        const TRVRTFTables& Tables) const;
    std::vector<int64_t> RTFColumnBoundaries(TCustomRVData* RVData, int Level, const TRVRTFTables& Tables,
                                             double& Scale, std::optional<std::vector<int>>& CellGains);
    void WriteRTFCellDefinition(TStream& Stream, const TRVTableCellData& Main, bool Own, int Row, int Col,
                                int64_t Boundary, TCustomRVData* RVData, const TRVRTFTables& Tables);

    // ---- native format (RVTableRvf.cpp): the record with the grid as a
    // component stream
    int GetRVFExtraPropertyCount() const override;
    void SaveRVFExtraProperties(TStream& Stream) const override;
    void SaveRVF(TStream& Stream, TCustomRVData* RVData, int ItemNo, int ParaNo, const AnsiString& Name,
                 bool ForceContinue) override;
    // The selected rectangle of cells (widened to whole merged cells); the
    // whole table without a multi-cell selection.
    void SaveRVFSelection(TStream& Stream, TCustomRVData* RVData, int ItemNo, int ParaNo,
                          const AnsiString& Name) override;
    // The rows and columns Info names, as a record of a table of that size.
    void SaveRVFPart(TStream& Stream, TCustomRVData* RVData, int ParaNo, const AnsiString& Name,
                     bool ForceContinue, const TRVTableStreamSaveInfo& Info);
    // The last line replaces the grid and the properties; a record that
    // does not make a sound table fails the reading.
    bool ReadRVFLine(const AnsiString& Line, TRVFReader& Reader, int SaveType, int LineNo, int LineCount,
                     AnsiString& Name, bool& NextLineBinary) override;

    // ---- undo recording, for the grid operations and setters (RVTableGrid.cpp)
    // The record of the running operation, nil when nothing is recorded.
    TRVTableUndoRecord* CurrentUndo() const { return FCurrentUndo.get(); }
    // The record that keeps what the running steps take out of the grid:
    // the one recorded or the one undone or redone; nil when it is freed.
    TRVTableUndoRecord* KeepingUndo() const { return FCurrentUndo ? FCurrentUndo.get() : FReplayedUndo; }
    // Performs Step and keeps it in the running record (or drops it).
    void DoStep(std::unique_ptr<TRVTableUndoStep> Step);

    // ---- the mouse (RVTableMouse.cpp), the multi-cell selection
    // (RVTableSelection.cpp) and border dragging (RVTableResize.cpp)
    // The cell found by the last hit test, tried first by CellAt.
    int32_t HitRow = -1, HitCol = -1;
    // The table's place in its host document, refreshed when a drag or a
    // selection starts.
    int32_t DocLeft = 0, DocTop = 0;
    // A left press in a cell started a selection that mouse moves extend.
    bool MouseSelecting = false;
    // The hyperlink of a cell under a point of the table: the cell's
    // position and the link's number in the cell's document.
    bool CellJumpAt(int X, int Y, int& Row, int& Col, int& JumpId);
    // The number of the cell's first hyperlink among the host's, before
    // the host's first jump number.
    int CellJumpBase(const TRVTableCellData& Cell) const;
    // The cells' links take the host's numbers here, in document order.
    void CollectJumps(int& JumpNo) const override;
    // The link pressed in a viewer (row, column, number; -1 none), and the
    // cell showing its link hovered.
    int32_t DownJumpRow = -1, DownJumpCol = -1, DownJumpId = -1;
    int32_t HoverJumpRow = -1, HoverJumpCol = -1;
    // The border drag: the left (top) of the column (row) before the
    // border, the border's index, the mouse x (y) at the press and the
    // border's offset from it.
    int32_t ResizeLinePos = 0, ResizeIndex = -1, ResizeStart = 0, ResizeGrab = 0;
    // Fired after a dragged border changed the table: Kind 1 a column, 0 a row.
    std::function<void(TRVTableItemInfo* Sender, int Kind, int Index)> OnItemResize;

    bool MouseMove(TRVShiftState Shift, int X, int Y, int ItemNo, TCustomRVData* RVData) override;
    bool MouseDown(TRVMouseButton Button, TRVShiftState Shift, int X, int Y, int ItemNo,
                   TCustomRVData* RVData) override;
    bool MouseUp(TRVMouseButton Button, TRVShiftState Shift, int X, int Y, int ItemNo,
                 TCustomRVData* RVData) override;
    bool HasPartialSelection() const override { return TableState & rvtsSelExists; }
    void DeselectPartial() override { DeselectCells(); }
    void ClearSoftPageBreaks() override;
    // The top of row Index in the screen layout; below the last row, the
    // table's height.
    int GetSoftPageBreakOffset(int Index) const override;
    // The index of the item of the outermost document that holds the table.
    int GetRootItemNo() const;
    // The main cell whose box (inset by a pixel) holds a point of the
    // table; CellAt tries the last hit first.
    bool CellAt(int X, int Y, int& Row, int& Col);
    bool FindCellAt(int X, int Y, int& Row, int& Col) const;
    // The border near a coordinate: 0 the left (top) edge, ColCount
    // (RowCount) the right (bottom) edge, k between k - 1 and k; -1 none.
    int ColumnBorderAt(int X, int& LinePos, int& BorderPos) const;
    int RowBorderAt(int Y, int& LinePos, int& BorderPos) const;
    // Paints the dragged border's line over the host (its overlay).
    void ResizeLineCallback(TCanvas& Canvas, const TPoint& Origin, int X, int Y) const;
    // A dragged border as new best sizes of the cells, one undo step.
    void ResizeColumn(int Col, int Width, bool Shift);
    void ResizeRow(int Row, int Height);
    bool StartCellSelection(int Row, int Col);
    void SelectCells(int AnchorRow, int AnchorCol, int ColDelta, int RowDelta);
    void SelectRows(int FirstRow, int Count) { SelectCells(FirstRow, 0, ColCount() - 1, Count - 1); }
    void SelectCols(int FirstCol, int Count) { SelectCells(0, FirstCol, Count - 1, RowCount() - 1); }
    void DeselectCells();
    bool IsCellSelected(int Row, int Col) const;
    bool GetSelectionBounds(bool IncludeEditedCell, int& TopRow, int& LeftCol, int& NRows, int& NCols);
    bool GetNormalizedSelectionBounds(bool IncludeEditedCell, int& TopRow, int& LeftCol, int& NRows,
                                      int& NCols);
    void MarkSelectedCells();
    bool IsInHostSelection() const;
    // The cell at a point of the table, or nil.
    TCustomRVData* GetSubDocumentAt(int X, int Y) override;
    // Opening a clicked cell in the in-place editor; false when none opened
    // and the click selects.
    // X, Y: the press, relative to the table.
    bool OpenCellEditorOnClick(int Row, int Col, TRVMouseButton Button, TRVShiftState Shift, int X, int Y);

    // ---- cells as sub-documents and the commands on cells (RVTableCells.cpp)
    // A remembered focus or edited cell outside the grid is forgotten; an
    // edited cell that a merge covered becomes the cell covering it.
    void ValidateFocusCell();
    void ValidateEditCell();
    // The table lies in an editing document whose control allows a change now.
    bool CanChange() const;
    // An invisible editor for operations on cells, given by the editing
    // document; nil in any other document.
    std::unique_ptr<TRVTableCellEditor> CreateTemporalEditor() const;
    // Runs a cell operation (TRVCellOperation) with Argument over every
    // selected cell (every cell unless SelectedOnly) that OnCellEditing
    // lets change, as one undo step.
    void ApplyToCells(int Operation, int Argument, bool SelectedOnly);
    void ApplyStyleConversionToSubDocuments(int UserData, bool SelectedOnly, int Mode) override {
        ApplyToCells(Mode, UserData, SelectedOnly);
    }
    // Whether the selected cells may lose their contents, and clearing them
    // (false when none was cleared).
    bool CanDeletePartiallySelected() override;
    bool DeletePartiallySelected() override;
    // The host's live spelling starts again at the table.
    void RecheckLiveSpelling();

    // ---- keyboard focus and the active cell (RVTableFocus.cpp)
    // Tab inside the table: the next (previous) focusable item of the
    // cells, from the cell that holds the focus; false past the last one.
    bool MoveFocus(bool Forward, TCustomRVFormattedData*& Data, int& ItemNo) override;
    void ClearFocus() override;
    // Control, held by an item of a cell, took the focus: that cell's item
    // becomes the focused one.
    bool AdjustFocus(TObject* Control, TCustomRVFormattedData*& Data, int& ItemNo) override;
    // Called by the cell at (Row, Col) whose item took the focus; Holder
    // and HolderItemNo go on to the host.
    void FocusCellItem(int Row, int Col, TCustomRVFormattedData* Holder, int HolderItemNo);
    // The cell at Position becomes the host's active sub-document (opened
    // in the editor in an editing document), keeping its selection.
    void ActivateSubDocument(const TRVStoreSubRVData& Position) override;
    void DeactivateSubDocument() override;
    // The host forgets the active cell (the multi-cell selection replaces it).
    void ReleaseActiveCell();
    bool ActiveCellHasSelection();
    // ClientLeft and ClientTop := the table's place in the host's client area.
    void CacheClientCoords() override;
    // The caret comes onto the table from the keyboard: the cell at that
    // side opens in the editor.
    bool EnterItem(int From, int Coord) override;
    // Around a border drag: the editor closes keeping its selection and
    // opens again afterwards.
    void SuspendInplaceEditor();
    void ResumeInplaceEditor();
    struct TSavedEditPos {
        bool Valid = false;
        int32_t Row = -1, Col = -1;
        int32_t StartItemNo = 0, StartOffs = 0, EndItemNo = 0, EndOffs = 0;
    } SavedEditPos;

    // ---- in-place cell editing (RVTableInplace.cpp)
    // Directions of GetCellTo beyond the caret's: the next and the previous cell.
    static constexpr int rvdNextCell = 6;
    static constexpr int rvdPrevCell = 7;
    // Opens the cell at (Row, Col) for editing; EditCellEx with
    // Unconditional opens it also without rvtoEditing or OnCellEditing's consent.
    void EditCell(int Row, int Col) { EditCellEx(Row, Col, false); }
    void EditCellEx(int Row, int Col, bool Unconditional);
    // The cell next to (Row, Col) in a direction (0 left, 1 up, 2 right,
    // 3 down, rvdNextCell, rvdPrevCell); the next cell after the last one
    // appends a row when AllowAppend and the host lets it change. False
    // (with a beep unless Quiet) when there is none.
    bool GetCellTo(int Row, int Col, int Direction, int& NewRow, int& NewCol, bool Quiet, bool AllowAppend);
    // The editor over the edited cell, nil when none is open.
    TRVTableInplaceEditor* InplaceEditor = nullptr;
    // The table paragraph's and the edited document's minimal widths when
    // last measured, to tell whether typing needs the whole host formatted.
    int32_t EditorParaWidth = 0, EditorMinWidth = 0;
    // Opens the editor over a cell (ItemNo -1: looked up); Force skips
    // OnCellEditing.
    void CreateInplaceEditor(int ItemNo, int Row, int Col, bool ActivateJumps, bool CaretToStart,
                             bool CaretToEnd, bool RememberClickTime, bool Force);
    // RestoreFocus: a normal close (the cell formatted again, the focus back
    // to the host); otherwise a quiet one.
    void DestroyInplaceEditor(bool RestoreFocus);
    // The edited cell's position, (-1, -1) and nil without an editor.
    TRVTableInplaceEditor* GetEditedCell(int& Row, int& Col) const;
    void PlaceInplaceEditor(int Left, int Top, int Width, int Height);
    // Called by a closing editor: the items return to the cell.
    void InplaceEditorClosed(bool DestroyedByTable);
    // The editor's document changed: the cell grows or shrinks with it.
    void InplaceEditorChanged(bool ClearRedo);
    // OnCellEditing's answer, true without a handler.
    bool DoCellEditing(int Row, int Col, bool Automatic);
    // A move out of the edited cell in a direction of GetCellTo (4 and 5:
    // the host's start and end); the editor is closed or another opened.
    void MoveFromEditedCell(int Direction);
    // The editor's document while Cell is edited, else nil.
    const TCustomRVFormattedData* EditedDocument(const TRVTableCellData& Cell) const;
    // Around an undone or redone change of the grid with the editor open:
    // the edited cell takes its items back meanwhile, and afterwards the
    // editor follows it to its new place, or goes with it when the cell left
    // the grid. Park answers the cell, nil without an editor.
    TRVTableCellData* ParkInplaceEditor();
    void UnparkInplaceEditor(TRVTableCellData* Cell);
    // An open editor takes the table's paddings as its margins (formatting
    // again at its next placement when PaddingChanged) and its cell's colour.
    void RefreshInplaceEditor(bool PaddingChanged);
    // The height of Cell's text without paddings, from its editor's document
    // while the cell is edited (the cell itself holds nothing then).
    int CellTextHeight(const TRVTableCellData& Cell) const;

private:
    friend class TRVTablePrintInfo;
    friend class TRVTableUndoRecord;
    std::unique_ptr<TRVBackground> FBackground;

    // ---- what the operations share: set-up and limits (RVTable.cpp), the
    // layout's steps (RVTableLayout.cpp), the painting's (RVTablePaint.cpp),
    // recording (RVTable_p.h, RVTableGrid.cpp; FoldInplaceUndo
    // RVTableProps.cpp)
    void InitDefaults(int Rows, int Cols, TCustomRVData* RVData);
    // Runs an operation as one recorded change of class Name.
    template <class F> void RecordOperation(const char* ClassName, F Operation);
    // RecordOperation for an operation that moves cells or their items:
    // the numbering of the document around the table is held meanwhile.
    template <class F> void RecordGridOperation(const char* ClassName, F Operation);
    void FormatCells(TRVTableItemFormattingInfo& Layout, TCanvas& Canvas);
    class TLayoutBuild;
    void PlaceColumns(TRVTableItemFormattingInfo& Layout, TCanvas& Canvas);
    void PlaceRows(TRVTableItemFormattingInfo& Layout);
    // The least width of a cell's column: its content's, with what the
    // cell's own padding adds to the table's.
    int CellMinWidth(const TRVTableCellData& Cell, TCanvas* Canvas) const;
    int CellContentMinWidth(const TRVTableCellData& Cell, TCanvas* Canvas) const;
    int CellContentHeight(const TRVTableCellData& Cell) const;
    // The content height in device pixels of the cell at (Row, Col) in a
    // layout: printed layouts measure the printable copy.
    int64_t CellLayoutHeight(const TRVTableItemFormattingInfo& Layout, int Row, int Col) const;
    bool AllColumnsFixed() const;
    // Whether the table lies in a cell of a table whose width is fixed (by
    // its own width or by every column's): its own widths then give way to
    // the room the cell has, as far as its content allows, rather than
    // widen that table's columns.
    bool GivesWayToItsCell() const;
    // Whether the table's width is fixed, as its last layout or minimal
    // width found it: the tables in its cells ask it while it measures and
    // formats them, where finding it again would cost a pass over the grid
    // for each of them. A measuring that holds no table nobody asks: it is
    // found on the first question (-1 until then).
    mutable int8_t FWidthFixed = 0;
    bool WidthFixed() const;
    // The minimal width with the table's own widths (OwnWidths) or with
    // its content's alone.
    int MinWidth(const TRVScreenDeviceResolution* Resolution, TCanvas* Canvas, bool OwnWidths) const;
    void PaintCell(TCanvas& Canvas, int Row, int Col, int X, int Y, const TRVTablePaintParams& Params,
                   TRVStyle& Style, bool Editable, TColor SelColor);
    void PaintCellContent(TCanvas& Canvas, TRVTableCellData& Cell, int X, int Y, TRVStyle& Style,
                          TRVColorMode ColorMode);
    // Picture (nil or without a visible picture: Color alone) over Color in
    // Rect, placed as in Area (the table's or the cell's box).
    void DrawBackground(TCanvas& Canvas, const TRVBackground* Picture, const TRect& Rect, const TRect& Area,
                        TColor Color, bool Printing) const;
    // A colour of the table or a cell as printed: white under
    // rvtoWhiteBackground, else by the colour mode; clNone stays clNone.
    TColor PrintedColor(TColor Color, TRVColorMode ColorMode) const;
    void CheckSize(int64_t Rows, int64_t Cols) const;
    std::unique_ptr<TRVTableUndoRecord> FCurrentUndo;
    TRVTableUndoRecord* FReplayedUndo = nullptr;
    int FOperationDepth = 0;
    bool FEditorParked = false;
    int32_t FParkedSel[4] = {0, 0, 0, 0};
    // Closes the editor before a grid operation at the outermost level;
    // answers whether this is that level.
    bool BeginGridOperation();
    void EndGridOperation();
    // Folds the open editor's steps into the host's lists before a change
    // of the table's own properties.
    void FoldInplaceUndo();
};

// Tab in the last cell of an editable table appends a row.
extern bool RVTableAppendRowOnTab;

// Sounds a refused operation (a merge that cuts a merged cell); set by the
// program, nil in models and tests that do not count beeps.
extern std::function<void()> RVBeepHook;
