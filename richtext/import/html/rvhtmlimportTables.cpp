// Tables of the HTML importer: a table item grows row by row and cell by
// cell as its tags come, with spans merged, and joins the document that
// holds it at its closing tag (or at the end of the text).
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/document/RVNesting.h"
#include "richtext/import/html/rvhtmlimport_p.h"

// A table under construction with the row and column of its last cell.
class THtmlTable {
public:
    std::unique_ptr<TRVTableItemInfo> Item;
    int Row = -1;
    int Col = -1;
};

TContainerDataType::TContainerDataType() = default;
TContainerDataType::~TContainerDataType() = default;

namespace {

TRVCellVAlign VAlignOf(const std::vector<AnsiString>& Attrs, TRVCellVAlign Default) {
    AnsiString v = HtmlLower(HtmlAttribute(Attrs, "valign"));
    return v == "top" ? rvcTop : v == "middle" ? rvcMiddle : v == "bottom" ? rvcBottom : Default;
}

// "N%" as minus N (per cent), else pixels.
int BestWidthOf(const std::vector<AnsiString>& Attrs, const char* Name) {
    AnsiString v = Trim(HtmlAttribute(Attrs, Name));
    if (v.empty()) return 0;
    if (v.back() == '%') return -std::clamp(HtmlNumber(v.substr(0, v.size() - 1), 100), 0, 100);
    return std::clamp(HtmlNumber(v, 0), 0, RVMaxPictureSide);
}

// The picture of a table or cell: its background attribute, else the
// url(...) of background-image in its style, unquoted and in its own case.
AnsiString BackgroundSource(const std::vector<AnsiString>& Attrs) {
    if (HasHtmlAttribute(Attrs, "background")) return HtmlAttribute(Attrs, "background");
    const AnsiString style = HtmlAttribute(Attrs, "style");
    const AnsiString lower = HtmlLower(style);
    std::size_t at = lower.find("background-image");
    if (at == AnsiString::npos) return AnsiString();
    at += 16;
    while (at < lower.size() && (lower[at] == ' ' || lower[at] == ':'))
        ++at;
    if (lower.compare(at, 4, "url(") != 0) return AnsiString();
    std::size_t close = style.find(')', at + 4);
    if (close == AnsiString::npos) return AnsiString();
    AnsiString url = Trim(style.substr(at + 4, close - at - 4));
    if (url.size() >= 2 && (url[0] == '"' || url[0] == '\'') && url.back() == url[0])
        url = url.substr(1, url.size() - 2);
    return url;
}

int SmallNumber(const std::vector<AnsiString>& Attrs, const char* Name, int Default) {
    return std::clamp(HtmlNumber(HtmlAttribute(Attrs, Name), Default), 0, 100);
}

// Cells emptied for their content and left without any get their one
// empty text item back.
void FillEmptyCells(TRVTableItemInfo& Table) {
    for (int r = 0; r < Table.RowCount(); ++r)
        for (int c = 0; c < Table.Rows[r]->Count(); ++c)
            if (TRVTableCellData* cell = Table.GetCell(r, c); cell && cell->ItemCount() == 0)
                cell->ResetContent(0, 0);
}

// The markers and sequences of Data and the documents inside it leave the
// lists they joined.
void UnlistNumbering(TCustomRVData& Data) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        TCustomRVItemInfo& item = Data.LiveItem(i);
        Data.RemoveMarkerFromList(&item, false);
        Data.RemoveSeqFromList(&item, false);
        std::unique_ptr<TRVStoreSubRVData> position;
        for (TCustomRVData* sub = item.GetSubDocument(position, rvsdFirst); sub;
             sub = item.GetSubDocument(position, rvsdNext))
            UnlistNumbering(*sub->GetRVData());
    }
}

} // namespace

bool THtmlImportRun::InCell() const {
    return CurData && FContainers.back()->Kind == ckCell;
}

void THtmlImportRun::LeaveCell() {
    if (!InCell()) return;
    CurTable = Top().OwnTable;
    CurData = nullptr;
}

// The caption of a table being read goes, as a paragraph, into the
// document that will hold the table, before it.
void THtmlImportRun::CaptionTag(bool Opening) {
    Flush();
    if (Opening && !CurData && !InCaption && FContainers.back()->Kind == ckTable && Top().Data) {
        // Cells filled so far numbered in the lists of the document the
        // caption goes into, though their table is not in it yet: they leave
        // those lists, and join them in order when the table is added.
        if (THtmlTable* table = Top().OwnTable)
            for (int r = 0; r < table->Item->RowCount(); ++r)
                for (int c = 0; c < table->Item->Rows[r]->Count(); ++c)
                    if (TRVTableCellData* cell = table->Item->GetCell(r, c)) UnlistNumbering(*cell);
        InCaption = true;
        CurData = Top().Data;
    } else if (!Opening && InCaption) {
        InCaption = false;
        CurData = nullptr;
    }
    ParaMark = -1;
}

// An unclosed caption ends where the table goes on.
void THtmlImportRun::LeaveCaption() {
    if (InCaption) CaptionTag(false);
    Flush();
}

void THtmlImportRun::TableOpenTag() {
    LeaveCaption();
    if (!CurData) return;
    // A table whose cells would nest deeper than a document may is not
    // made: its rows and cells go on in the table around it.
    if (int(FContainers.size()) + 3 > HtmlMaxContainers || RVNestingDepth(*CurData) + 1 > RVMaxNestingDepth) {
        Warn("tables nested too deep");
        return;
    }
    const std::vector<AnsiString>& attrs = Parser.Attributes;
    auto table = std::make_unique<THtmlTable>();
    table->Item = std::make_unique<TRVTableItemInfo>(0, 0, CurData);
    TRVTableItemInfo& t = *table->Item;
    AnsiString style = HtmlLower(HtmlAttribute(attrs, "style"));
    SetTableBorders(t, style);
    t.BestWidth = BestWidthOf(attrs, "width");
    t.ParaNo = ParaForAlignment(HtmlAlignment(attrs, Top().Alignments.back()));
    THtmlTable* current = table.get();
    Top().Table = std::move(table);
    CurTable = current;
    PushContainer(ckTable, 0);
    Top().OwnTable = current;
    Top().VAlign = VAlignOf(attrs, TRVCellVAlign(Top().VAlign));
    TColor color = clNone;
    if (HasHtmlAttribute(attrs, "bgcolor"))
        color = HtmlColor(HtmlAttribute(attrs, "bgcolor"));
    else if (AnsiString back = CssValue(style, "background-color"); !back.empty())
        color = HtmlColor(back);
    Top().Color = color;
    t.Color = color;
    if (AnsiString source = BackgroundSource(attrs); !source.empty())
        if (auto picture = LoadPicture(source, 0, 0, false)) {
            t.BackgroundStyle = rvbsTiled;
            t.ExchangeBackgroundImage(std::move(picture));
            t.BackgroundFileName = ResolvePath(source);
        }
    CurData = nullptr;
}

// Borders, spacings and paddings from the table tag's attributes and its
// lower-cased style.
void THtmlImportRun::SetTableBorders(TRVTableItemInfo& T, const AnsiString& Style) {
    const std::vector<AnsiString>& attrs = Parser.Attributes;
    T.BorderWidth = SmallNumber(attrs, "border", 0);
    if (T.BorderWidth > 0) T.CellBorderWidth = 1;
    int spacing = SmallNumber(attrs, "cellspacing", 2);
    T.BorderVSpacing = T.BorderHSpacing = T.CellVSpacing = T.CellHSpacing = spacing;
    T.BorderStyle = rvtbRaisedColor;
    T.CellBorderStyle = rvtbLoweredColor;
    T.CellHPadding = T.CellVPadding = SmallNumber(attrs, "cellpadding", 1);
    if (HasHtmlAttribute(attrs, "bordercolor")) {
        T.BorderColor = HtmlColor(HtmlAttribute(attrs, "bordercolor"));
        T.BorderStyle = T.CellBorderStyle = rvtbColor;
    } else if (AnsiString color = CssValue(Style, "border-color"); !color.empty()) {
        T.BorderColor = HtmlColor(color);
        T.BorderStyle = T.CellBorderStyle = rvtbColor;
    } else {
        T.BorderColor = clBtnShadow;
    }
    T.CellBorderColor = T.BorderColor;
    // Without a colour of the file's, the light sides take the buttons' face
    // where their highlight is the table's own colour and would not show.
    if (HasHtmlAttribute(attrs, "bordercolorlight"))
        T.BorderLightColor = HtmlColor(HtmlAttribute(attrs, "bordercolorlight"));
    else
        T.BorderLightColor = ColorToRGB(T.Color) == ColorToRGB(clBtnHighlight) ? clBtnFace : clBtnHighlight;
    T.CellBorderLightColor = T.BorderLightColor;
}

void THtmlImportRun::RowTag() {
    LeaveCaption();
    LeaveCell();
    PopContainers(ckRow);
    if (CurData || !CurTable) return;
    const std::vector<AnsiString>& attrs = Parser.Attributes;
    THtmlTable& t = *CurTable;
    TRVTableRows& rows = t.Item->Rows;
    if (t.Row + 1 >= rows.Count() &&
        int64_t(rows.Count() + 1) * std::max(1, rows.ColCount()) > HtmlMaxTableCells) {
        Warn("table too large");
        return;
    }
    ++t.Row;
    if (t.Row >= rows.Count()) rows.AddRow(rows.ColCount());
    t.Col = -1;
    PushContainer(ckRow, HtmlAlignment(attrs, 0));
    Top().OwnTable = &t;
    Top().VAlign = VAlignOf(attrs, TRVCellVAlign(Top().VAlign));
    if (HasHtmlAttribute(attrs, "bgcolor")) Top().Color = HtmlColor(HtmlAttribute(attrs, "bgcolor"));
}

// A header cell's text is bold.
void THtmlImportRun::CellTag(bool Header) {
    LeaveCaption();
    LeaveCell();
    PopContainers(ckCell);
    Parser.LastWasSpace = true;
    Pending.clear();
    if (CurData) {
        Warn("a cell outside a table");
        return;
    }
    if (!CurTable) return;
    THtmlTable& t = *CurTable;
    if (!TakeNextFreeCell(t)) return;
    MergeSpannedCells(t);
    OpenCell(t, Header);
}

// The next cell of the row that no span covers, a column added when the
// row has none; false when the table may grow no more.
bool THtmlImportRun::TakeNextFreeCell(THtmlTable& T) {
    TRVTableRows& rows = T.Item->Rows;
    if (T.Row == -1) {
        PushContainer(ckRow, 0);
        Top().OwnTable = &T;
        T.Row = 0;
    }
    if (rows.Count() <= T.Row) rows.AddRow(rows.ColCount());
    do {
        ++T.Col;
        if (T.Col >= rows[T.Row]->Count()) {
            if (int64_t(rows.Count()) * (rows.ColCount() + 1) > HtmlMaxTableCells ||
                rows.ColCount() >= RVTableMaxCols) {
                Warn("table too large");
                return false;
            }
            for (int r = 0; r < rows.Count(); ++r)
                rows[r]->AddCell();
        }
    } while (!T.Item->GetCell(T.Row, T.Col));
    return true;
}

// A cell's spans grow the table to hold them; a span too large for the
// table's limits is dropped with a warning.
void THtmlImportRun::MergeSpannedCells(THtmlTable& T) {
    const std::vector<AnsiString>& attrs = Parser.Attributes;
    TRVTableRows& rows = T.Item->Rows;
    int colSpan = std::clamp(HtmlNumber(HtmlAttribute(attrs, "colspan"), 1), 1, HtmlMaxSpan);
    int rowSpan = std::clamp(HtmlNumber(HtmlAttribute(attrs, "rowspan"), 1), 1, HtmlMaxSpan);
    if (colSpan == 1 && rowSpan == 1) return;
    int64_t wantRows = std::max(rows.Count(), T.Row + rowSpan);
    int64_t wantCols = std::max(rows.ColCount(), T.Col + colSpan);
    if (wantRows * wantCols > HtmlMaxTableCells || wantCols > RVTableMaxCols) {
        Warn("table too large");
        return;
    }
    while (rows.Count() < wantRows)
        rows.AddRow(rows.ColCount());
    for (int extra = int(wantCols) - rows.ColCount(); extra > 0; --extra)
        for (int r = 0; r < rows.Count(); ++r)
            rows[r]->AddCell();
    T.Item->MergeCells(T.Row, T.Col, colSpan, rowSpan);
}

// The text that follows goes into the cell, which takes its looks from the
// tag and from the row and table around it.
void THtmlImportRun::OpenCell(THtmlTable& T, bool Header) {
    const std::vector<AnsiString>& attrs = Parser.Attributes;
    TRVTableCellData* cell = T.Item->GetCell(T.Row, T.Col);
    cell->Clear();
    int align = HtmlAlignment(attrs, Top().Alignments.back());
    TRVCellVAlign valign = VAlignOf(attrs, TRVCellVAlign(Top().VAlign));
    CurData = cell;
    PushContainer(ckCell, align);
    Top().OwnTable = &T;
    Top().VAlign = valign;
    if (Header) {
        Font.Style |= fsBold;
        SelectStyle(1);
    }
    cell->VAlign = valign;
    if (HasHtmlAttribute(attrs, "bordercolor"))
        cell->BorderColor = HtmlColor(HtmlAttribute(attrs, "bordercolor"));
    if (HasHtmlAttribute(attrs, "bgcolor")) Top().Color = HtmlColor(HtmlAttribute(attrs, "bgcolor"));
    cell->Color = Top().Color;
    cell->BestWidth = BestWidthOf(attrs, "width");
    cell->BestHeight = std::clamp(HtmlNumber(HtmlAttribute(attrs, "height"), 0), 0, RVMaxPictureSide);
    if (AnsiString source = BackgroundSource(attrs); !source.empty())
        if (auto picture = LoadPicture(source, 0, 0, false)) {
            cell->BackgroundStyle = rvbsTiled;
            cell->ExchangeBackgroundImage(std::move(picture));
            cell->BackgroundImageFileName = ResolvePath(source);
        }
}

void THtmlImportRun::CellEndTag(bool Header) {
    LeaveCaption();
    if (!InCell()) return;
    LeaveCell();
    PopContainers(ckCell);
    Parser.LastWasSpace = true;
    if (Header) RestoreStyle(false);
}

void THtmlImportRun::RowEndTag() {
    LeaveCaption();
    LeaveCell();
    PopContainers(ckRow);
}

void THtmlImportRun::TableEndTag() {
    LeaveCaption();
    CloseTable();
}

void THtmlImportRun::CloseTable() {
    PopContainers(ckTable);
    CurData = Top().Data;
    if (std::unique_ptr<THtmlTable> table = std::move(Top().Table); table && CurData) {
        // A table without a cell shows nothing.
        if (table->Item->RowCount() > 0 && table->Item->ColCount() > 0) {
            FillEmptyCells(*table->Item);
            CurData->AddItem("", std::move(table->Item));
        }
    }
    CurTable = nullptr;
    ParaMark = -1;
}

void THtmlImportRun::CloseOpenTables() {
    // The innermost open table closes; one open further out is dropped.
    CloseTable();
}
