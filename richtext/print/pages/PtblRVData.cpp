// The printable data classes: what they answer the engine, their page
// records and queries, and the page geometry of the main text.
#include "richtext/print/pages/PtblRVData.h"

#include <algorithm>

#include "platform/rtl/ScopeGuard.h"
#include "richtext/print/pages/PrintableRV.h"

// A millimetre is 5/127 of an inch, so the product stays in integers, and MulDiv rounds to the
// nearest pixel. For example, 20 mm at 600 pixels per inch is 20 * 3000 / 127 = 472.4, which gives
// 472.
int MillimetresToPixels(int Millimetres, int PixelsPerInch) {
    return MulDiv(Millimetres, PixelsPerInch * 5, 127);
}

// ---------------------------------------------------------------- footnote and page lists

int TRVFootnoteRefList::IndexOfFootnote(const TRVFootnoteItemInfo* Footnote) const {
    for (int i = Count() - 1; i >= 0; --i)
        if (Items[std::size_t(i)]->Footnote == Footnote) return i;
    return -1;
}

// Index must be a valid entry, because the erase behind Delete does not check it. The list is
// freed with delete, so it must come from new and must not be held by a page's FootnoteList at the
// same time. The footnote data it pointed to live on.
bool RemoveFromFootnoteList(TRVFootnoteRefList*& Footnotes, int Index) {
    Footnotes->Delete(Index);
    if (Footnotes->Count() > 0) return false;
    delete Footnotes;
    Footnotes = nullptr;
    return true;
}

void TRVFootnoteRefList::SortByNumbers() {
    // A stable sort keeps footnotes with equal counters in the order they were added. Each entry
    // must have its Footnote set, since the comparison reads through it.
    std::stable_sort(Items.begin(), Items.end(), [](TRVFootnotePtblRVData* A, TRVFootnotePtblRVData* B) {
        return A->Footnote->Counter < B->Footnote->Counter;
    });
}

void TRVPageInfo::Assign(const TRVPageInfo& Source) {
    TopY = Source.TopY;
    FirstDrawItem = Source.FirstDrawItem;
    FirstPart = Source.FirstPart;
    ContinuedTopY = Source.ContinuedTopY;
    ContentHeight = Source.ContentHeight;
    // The list is copied but its entries are not: both pages then point to the same footnote data.
    // The copy is made before the old list is freed, so assigning a page to itself works too.
    FootnoteList.reset(Source.FootnoteList ? new TRVFootnoteRefList(*Source.FootnoteList) : nullptr);
}

TRVPageInfo& TRVPageCollection::Page(int PageNo) const {
    // Page numbers start at 1, while the message gives the index counted from 0: asking for page 0
    // reports -1.
    if (PageNo < 1 || PageNo > Count())
        throw EZoroZudoError(Format("List index out of bounds (%d)", {PageNo - 1}));
    return *FPages[std::size_t(PageNo - 1)];
}

TRVPageInfo& TRVPageCollection::Add() {
    // Each page is allocated on its own, so a reference returned earlier stays valid when the
    // vector grows. It ends only when its page is dropped by Truncate or Clear.
    FPages.push_back(std::make_unique<TRVPageInfo>());
    return *FPages.back();
}

void TRVPageCollection::Truncate(int ACount) {
    // The test keeps resize from growing the vector, which would append null pages. A negative
    // count empties the collection.
    if (ACount < Count()) FPages.resize(std::size_t(std::max(ACount, 0)));
}

// ---------------------------------------------------------------- printable data

TCustomPrintableRVData::TCustomPrintableRVData(TCustomPrintableRV* ARV) : RV(ARV) {}

TCustomPrintableRVData::~TCustomPrintableRVData() {
    // The borrowed items are not touched on the way out.
    DrawItems.Clear();
    UseItemsOf(nullptr);
    // In a destructor the call cannot reach an override in a derived class. The main data's Clear
    // is therefore not run from here; its MarkerList has already gone with its own members.
    Clear();
}

TRVStyle* TCustomPrintableRVData::GetRVStyle() const {
    return RV->Style;
}

// The flags are kept in the control, so the main text, footnotes and endnotes of one control read
// the same word, and SetFlags through one of them changes it for the others.
uint16_t TCustomPrintableRVData::GetFlags() const {
    return RV->Flags;
}

void TCustomPrintableRVData::SetFlags(uint16_t Value) {
    RV->Flags = Value;
}

TRVOptions TCustomPrintableRVData::GetOptions() const {
    return RV->Options;
}

int TCustomPrintableRVData::GetLeftMargin() const {
    return RV->LeftMargin;
}

int TCustomPrintableRVData::GetRightMargin() const {
    return RV->RightMargin;
}

int TCustomPrintableRVData::GetMaxTextWidth() const {
    TRVScreenDeviceResolution r = MainData()->Resolution;
    // The width is in device pixels and is brought to screen pixels before the control's margins
    // are taken off. With a 600 ppi device and a 96 ppi screen, 4800 becomes 768, and margins of 5
    // on both sides leave 758. Margins wider than the area give 0.
    return std::max(ScaleXToScreen(GetWidth(), r) - RV->LeftMargin - RV->RightMargin, 0);
}

int TCustomPrintableRVData::GetWidth() const {
    return RV->ClientWidth;
}

int TCustomPrintableRVData::GetHeight() const {
    return RV->ClientHeight;
}

TColor TCustomPrintableRVData::GetColor() const {
    // clNone in the control means that it sets no colour of its own, so the style's colour is
    // used.
    if (RV->Color != clNone) return RV->Color;
    return RV->Style ? RV->Style->Color : clNone;
}

TCanvas* TCustomPrintableRVData::GetCanvas() const {
    return MainData()->PrinterCanvas;
}

void TCustomPrintableRVData::GetDeviceScaling(TCanvas&, TRVScreenDeviceResolution& Resolution) const {
    // The canvas passed in is not asked: the resolution stored by PrepareGeometry applies, so that
    // all parts of a printout are measured on one scale.
    Resolution = MainData()->Resolution;
}

AnsiString TCustomPrintableRVData::GetNoteText() const {
    // Without this a note body's references would take an empty number
    // while they are measured for the printer.
    TCustomRVData* source = GetSourceData();
    // The main data answer themselves as their source, so without the comparison with this the
    // call would recurse without end.
    return source && source != this ? source->GetNoteText() : TCustomRVFormattedData::GetNoteText();
}

TCustomMainPtblRVData* TCustomPrintableRVData::MainData() const {
    return &RV->RVData();
}

// Data without pages show all their drawing items on whatever page is asked for. With no drawing
// items Last is -1, below First, so the range is empty.
void TCustomPrintableRVData::GetPageDrawItems(int, int& First, int& FirstPart, int& Last) const {
    First = 0;
    FirstPart = -1;
    Last = DrawItems.Count() - 1;
}

// ---------------------------------------------------------------- multi-page data

void TCustomMultiPagePtblRVData::GetPageDrawItems(int PageNo, int& First, int& FirstPart, int& Last) const {
    if (!Pages || Pages->Count() == 0) {
        TCustomPrintableRVData::GetPageDrawItems(PageNo, First, FirstPart, Last);
        return;
    }
    const TRVPageInfo& page = Pages->Page(PageNo);
    First = page.FirstDrawItem;
    // The stored part counts from 1 with 0 for none; the answer counts from 0 with -1 for none. A
    // stored 3 becomes 2.
    FirstPart = page.FirstPart - 1;
    if (PageNo == Pages->Count()) {
        Last = DrawItems.Count() - 1;
    } else {
        const TRVPageInfo& next = Pages->Page(PageNo + 1);
        // If the next page begins at drawing item 12 with FirstPart 0 or 1, nothing of item 12 is
        // on this page and Last is 11. With FirstPart 3, earlier parts of item 12 stand here, so
        // Last becomes 12.
        Last = next.FirstDrawItem - 1;
        // The split item also ends on this page.
        if (next.FirstPart > 1) ++Last;
    }
}

int TCustomMultiPagePtblRVData::GetPageTop(int PageNo) const {
    return Pages && Pages->Count() ? Pages->Page(PageNo).TopY : 0;
}

int TCustomMultiPagePtblRVData::GetPageTop2(int PageNo) const {
    return Pages && Pages->Count() ? Pages->Page(PageNo).ContinuedTopY : 0;
}

// Data without a page collection count as a single page. An existing but empty collection, as
// ResetFormatting leaves it, has no page 1.
bool TCustomMultiPagePtblRVData::HasPage(int PageNo) const {
    if (Pages) return PageNo <= Pages->Count();
    return PageNo < 2;
}

void TCustomMultiPagePtblRVData::ResetFormatting() {
    // Pages point at drawing items: they go with them.
    if (Pages) Pages->Clear();
    TCustomPrintableRVData::ResetFormatting();
}

TRVFootnotePtblRVData*
TCustomMultiPagePtblRVData::GetFootnoteRVData(const TRVFootnoteItemInfo* Footnote) const {
    return RV->GetFootnoteRVData(Footnote);
}

int TCustomMultiPagePtblRVData::GetNoteSeparatorHeight() const {
    return RV->NoteSeparatorHeight;
}

// ---------------------------------------------------------------- main data

TCustomMainPtblRVData::TCustomMainPtblRVData(TCustomPrintableRV* ARV) : TCustomMultiPagePtblRVData(ARV) {
    // The main data have a collection from the start, which is why their page methods use Pages
    // without testing it.
    Pages = std::make_unique<TRVPageCollection>();
}

TColor TCustomMainPtblRVData::GetColor() const {
    return TransparentBackground ? clNone : TCustomMultiPagePtblRVData::GetColor();
}

int TCustomMainPtblRVData::GetPageTop(int PageNo) const {
    // The page top is raised by both top margins, so a text position less this value is a position
    // on the canvas. With TopY 7000 and margins of 400 and 100 the answer is 6500, and the first
    // line at 7000 lands at 500.
    return Pages->Page(PageNo).TopY - TopMarginPx - SourceTopMarginPx;
}

int TCustomMainPtblRVData::GetPageTop2(int PageNo) const {
    return Pages->Page(PageNo).ContinuedTopY - TopMarginPx - SourceTopMarginPx;
}

void TCustomMainPtblRVData::CheckPageNo(int PageNo) const {
    if (PageNo < 1 || PageNo > Pages->Count())
        throw EZoroZudoError("Invalid page number is specified for printing");
}

bool TCustomMultiPagePtblRVData::SavePageRVF(TStream& Stream, int PageNo, TRVLayoutInfo* Layout,
                                             TColor Color) {
    // Data that were never paginated have a page count of 0, so they leave here for any page
    // number with nothing written.
    if (PageNo < 1 || PageNo > PageCount()) return false;
    PageToSave = PageNo;
    FSavingPage = true;
    // The flag is cleared even if writing throws; otherwise later saves would still get the range
    // of this page from GetSaveRange.
    TScopeGuard done([&] { FSavingPage = false; });
    return SaveRvfEx(Stream, rvfssPage, Layout, Color);
}

void TCustomMultiPagePtblRVData::GetSaveRange(bool SelectionOnly, int& StartItemNo, int& StartOffs,
                                              int& EndItemNo, int& EndOffs, bool& PartialItem) const {
    if (!FSavingPage) {
        TCustomPrintableRVData::GetSaveRange(SelectionOnly, StartItemNo, StartOffs, EndItemNo, EndOffs,
                                             PartialItem);
        return;
    }
    int first, part, last;
    GetPageDrawItems(PageToSave, first, part, last);
    // A text item wrapped over several lines has several drawing items. Mapping the start of the
    // first and the end of the last back to document items gives offsets inside the text when the
    // page begins or ends in the middle of it.
    DrawItemToItem(first, DrawItemStartOffset(first), StartItemNo, StartOffs);
    DrawItemToItem(last, DrawItemEndOffset(last), EndItemNo, EndOffs);
    PartialItem = false;
}

TCustomMainPtblRVData::~TCustomMainPtblRVData() = default;

bool TCustomMainPtblRVData::GetContinuedListLevel(int& ListNo, int& Level) const {
    if (!(StateBits & rvdsContinuesPrevPara))
        return TCustomMultiPagePtblRVData::GetContinuedListLevel(ListNo, Level);
    ListNo = ContinuedListNo;
    Level = ContinuedListLevel;
    // A negative ContinuedListNo means that no list is continued. ListNo and Level are overwritten
    // in that case too.
    return ListNo >= 0;
}

TRVMarkerList* TCustomMainPtblRVData::GetPrevMarkerList() const {
    // The list stays owned by these data, and the pointer handed out is valid until Clear.
    if (!MarkerList) MarkerList = std::make_unique<TRVMarkerList>();
    return MarkerList.get();
}

void TCustomMainPtblRVData::Clear() {
    TCustomMultiPagePtblRVData::Clear();
    MarkerList.reset();
}

TRVBackground* TCustomMainPtblRVData::GetPrintBackground() const {
    return RV->Background.get();
}

TCustomRVData* TCustomMainPtblRVData::GetSourceData() const {
    return const_cast<TCustomMainPtblRVData*>(this);
}

void TCustomMainPtblRVData::SetEndY(int Value) {
    RV->TextEndY = Value;
}

void TCustomMainPtblRVData::DoFormatting(int PageCompleted, TRVPrintingStep Step) {
    if (RV->OnFormatting) RV->OnFormatting(PageCompleted, Step);
}

// PrinterCanvas must be set before this call. The device's own resolution, when there is a device,
// replaces the one read from the canvas, and the source margins are scaled last because they
// depend on it.
void TCustomMainPtblRVData::PrepareGeometry() {
    FillScreenDeviceResolution(Resolution, *PrinterCanvas);
    if (RV->Device) {
        Resolution.DevicePpiX = RV->Device->PixelsPerInchX();
        Resolution.DevicePpiY = RV->Device->PixelsPerInchY();
    }
    SourceTopMarginPx = ScaleYToDevice(SourceTopMargin, Resolution);
    SourceBottomMarginPx = ScaleYToDevice(SourceBottomMargin, Resolution);
}

bool TCustomMainPtblRVData::StartFormatting() {
    DoFormatting(0, rvpsStarting);
    PrinterCanvas = CreatePrinterCanvas();
    HasPrinterCanvas = PrinterCanvas != nullptr;
    // Without a canvas the previous layout and its pages are dropped, so no stale pages remain. On
    // success the canvas is kept for pagination until EndFormatting.
    if (!PrinterCanvas) {
        ResetFormatting();
        return false;
    }
    PrepareGeometry();
    // Formatting comes after PrepareGeometry, which sets the resolution and the client width the
    // lines are laid out to.
    FormatDocument(/*Preserve=*/false, /*Force=*/true, /*NoScroll=*/true, /*Depth=*/0, PrinterCanvas,
                   /*OnlyTail=*/false, /*ItemFlagB=*/true, /*ItemFlagA=*/false);
    return true;
}

void TCustomMainPtblRVData::EndFormatting() {
    // The finishing event is sent even when there is no canvas to give back.
    if (PrinterCanvas) FreePrinterCanvas(PrinterCanvas);
    PrinterCanvas = nullptr;
    DoFormatting(PageCount(), rvpsFinished);
}

// ---------------------------------------------------------------- the printer's page

TCanvas* TPrintableRVData::CreatePrinterCanvas() {
    return RV->Device ? RV->Device->Canvas() : nullptr;
}

// The canvas belongs to the printer device and was only borrowed, so there is nothing to free.
void TPrintableRVData::FreePrinterCanvas(TCanvas*) {}

int TPrintableRVData::GetPageWidth() const {
    return RV->Device ? RV->Device->PageWidth() : 0;
}

int TPrintableRVData::GetPageHeight() const {
    return RV->Device ? RV->Device->PageHeight() : 0;
}

int TPrintableRVData::GetPageLeft(int PageNo) const {
    auto* rv = static_cast<TPrintableRV*>(RV);
    // With mirrored margins, even pages begin at the right margin's distance from the left edge of
    // the paper.
    return rv->MirrorMargins && PageNo % 2 == 0 ? MirroredLeftMarginPx : LeftMarginPx;
}

void TPrintableRVData::PrepareGeometry() {
    TCustomMainPtblRVData::PrepareGeometry();
    auto* rv = static_cast<TPrintableRV*>(RV);
    // The device is used without a test: StartFormatting gets here only with a canvas, and
    // CreatePrinterCanvas gives one only when there is a device.
    TRVPrinterDevice& device = *RV->Device;
    PrinterCanvas->SetPixelsPerInch(Resolution.DevicePpiY);
    int ppiX = device.PixelsPerInchX(), ppiY = device.PixelsPerInchY();
    PhysicalOffsetX = device.PhysicalOffsetX();
    PhysicalOffsetY = device.PhysicalOffsetY();
    // What remains of the paper's width after the printable width and the left offset is the strip
    // at the right that cannot be printed: 4960 - 4760 - 100 = 100.
    UnprintableRight = device.PhysicalWidth() - GetPageWidth() - PhysicalOffsetX;
    UnprintableBottom = device.PhysicalHeight() - GetPageHeight() - PhysicalOffsetY;
    // Margins are set from the paper's edge, but the canvas begins at the printable area, so the
    // offset comes off. At 600 ppi with an offset of 100, a 20 mm margin gives 372 and a 3 mm
    // margin gives 71 - 100 = -29.
    LeftMarginPx = MillimetresToPixels(rv->LeftMarginMM, ppiX) - PhysicalOffsetX;
    TopMarginPx = MillimetresToPixels(rv->TopMarginMM, ppiY) - PhysicalOffsetY;
    RightMarginPx = MillimetresToPixels(rv->RightMarginMM, ppiX) - UnprintableRight;
    BottomMarginPx = MillimetresToPixels(rv->BottomMarginMM, ppiY) - UnprintableBottom;
    // This is the right margin measured from the left edge of the paper, so the left offset is
    // subtracted and not UnprintableRight.
    MirroredLeftMarginPx = MillimetresToPixels(rv->RightMarginMM, ppiX) - PhysicalOffsetX;
    if (RV->FixMarginsMode == rvfmmAutoCorrect) {
        // The print area keeps its size and moves to the printable edge.
        if (LeftMarginPx < 0) {
            // With a left margin of -29 and a right one of 300, the left becomes 0 and the right
            // 271, so the width between them is unchanged.
            RightMarginPx += LeftMarginPx;
            LeftMarginPx = 0;
        }
        if (TopMarginPx < 0) {
            BottomMarginPx += TopMarginPx;
            TopMarginPx = 0;
        }
        // Here the area does shrink: a margin still below 0 would put its edge beyond the
        // printable one.
        RightMarginPx = std::max(RightMarginPx, 0);
        BottomMarginPx = std::max(BottomMarginPx, 0);
        MirroredLeftMarginPx = std::max(MirroredLeftMarginPx, 0);
    }
    RV->ClientWidth = GetPageWidth() - LeftMarginPx - RightMarginPx;
    RV->ClientHeight = GetPageHeight() - TopMarginPx - BottomMarginPx;
    // A paper smaller than its margins would leave nothing to print on.
    if (RV->ClientWidth <= 0)
        throw EZoroZudoError("The left and right margins leave no room to print on the paper");
    // ClientHeight still includes the source document's own top and bottom margins, so they are
    // taken off to find the height left for text.
    if (RV->ClientHeight - SourceTopMarginPx - SourceBottomMarginPx <= 0)
        throw EZoroZudoError("The top and bottom margins leave no room to print on the paper");
}

TRect TPrintableRVData::PrintAreaRect(int PageNo) const {
    return Bounds(GetPageLeft(PageNo), GetTopOffset(), GetWidth(), GetHeight());
}

TRect TPrintableRVData::PageRect() const {
    // Client size plus margins gives back the device's printable page, with its corner at the
    // canvas origin.
    return TRect{0, 0, GetWidth() + LeftMarginPx + RightMarginPx, GetHeight() + TopMarginPx + BottomMarginPx};
}

// ---------------------------------------------------------------- rectangles, footnotes, endnotes

TRectPtblRVData::TRectPtblRVData(TCustomPrintableRV* ARV, TCustomPrintableRVData* AParentData,
                                 TCustomRVData* ASourceData)
    : TCustomMultiPagePtblRVData(ARV), SourceData(ASourceData), ParentData(AParentData) {
    // The items are borrowed, so the source document must outlive these data and ASourceData must
    // not be null.
    ShareItemsFrom(*ASourceData);
}

TCanvas* TRectPtblRVData::GetCanvas() const {
    return MainData()->PrinterCanvas;
}

int TRectPtblRVData::GetPageTop(int PageNo) const {
    // The rectangle's place on the page is subtracted, matching GetTopOffset. Unpaged data with
    // Top 3000 and DY 20 answer -3020, so their line at 0 lands at 3020.
    return (Pages && Pages->Count() ? TCustomMultiPagePtblRVData::GetPageTop(PageNo) : 0) - Top - DY;
}

int TRectPtblRVData::GetPageTop2(int PageNo) const {
    return (Pages && Pages->Count() ? TCustomMultiPagePtblRVData::GetPageTop2(PageNo) : 0) - Top - DY;
}

TRVColorMode TRectPtblRVData::GetColorMode() const {
    return MainData()->GetColorMode();
}

TRVEndnotePtblRVData::TRVEndnotePtblRVData(TCustomPrintableRV* ARV, TRVEndnoteItemInfo* AEndnote)
    : TCustomMultiPagePtblRVData(ARV), Endnote(AEndnote) {
    Pages = std::make_unique<TRVPageCollection>();
    NoBackground = true;
    // The note's text stays in the endnote's Document, which must exist by now and outlive this
    // copy.
    ShareItemsFrom(*AEndnote->Document);
}

TCustomRVData* TRVEndnotePtblRVData::GetParentData() const {
    return MainData();
}

void TRVEndnotePtblRVData::GetDeviceScaling(TCanvas&, TRVScreenDeviceResolution& Resolution) const {
    Resolution = MainData()->Resolution;
}

TCanvas* TRVEndnotePtblRVData::GetCanvas() const {
    return MainData()->PrinterCanvas;
}

int TRVEndnotePtblRVData::GetPageTop(int PageNo) const {
    const TCustomMainPtblRVData& main = *MainData();
    // PageNo counts the note's own pages. Its first page starts at FirstPageStartY and the later
    // ones at NextPagesStartY, both below the top margins. With TopY 0, margins of 400 and 100 and
    // a first start of 2000, the answer is -2500, so the note begins at 2500 on the canvas.
    return Pages->Page(PageNo).TopY - main.TopMarginPx - main.SourceTopMarginPx -
           (PageNo == 1 ? FirstPageStartY : NextPagesStartY);
}

int TRVEndnotePtblRVData::GetPageTop2(int PageNo) const {
    const TCustomMainPtblRVData& main = *MainData();
    return Pages->Page(PageNo).ContinuedTopY - main.TopMarginPx - main.SourceTopMarginPx -
           (PageNo == 1 ? FirstPageStartY : NextPagesStartY);
}

int TRVEndnotePtblRVData::GetPageLeft(int PageNo) const {
    return MainData()->GetPageLeft(PageNo);
}

int TRVEndnotePtblRVData::GetTopOffset() const {
    return MainData()->GetTopOffset();
}
