// The printable control: borrowing a source, formatting its pages, drawing
// a page with the endnotes that follow the text, the soft page breaks and
// the checker of a printout.
#include "richtext/print/pages/PrintableRV.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/document/RVBack.h"
#include "richtext/engine/formats/rvf/RVRvfFuncs.h"

#include <algorithm>

// Carries a printout from borrowed items to drawn pages. AssignSource shares a source's items and
// copies its margins and looks; FormatPages measures the footnotes, paginates the text, moves the
// footnotes clear of it and appends the endnotes; DrawPage then draws from that result. Both
// FormatPages and DrawPage compare the stored token and version with the source before they use
// borrowed items. The functions at the end read a paginated result: two hand page beginnings back
// to a view, and the checker throws when pages, footnotes and endnotes disagree.
TCustomPrintableRV::TCustomPrintableRV() : Background(std::make_unique<TRVBackground>(true)) {}

TCustomPrintableRV::~TCustomPrintableRV() {
    FreeNotes();
}

void TCustomPrintableRV::FreeNotes() {
    // The pages' footnote lists only point at these; callers drop the pages.
    Endnotes.reset();
    Footnotes.reset();
}

// Once NotesSource is set its answer counts even when it is null; FSource is not a fallback then.
TCustomRVData* TCustomPrintableRV::SourceData() const {
    return NotesSource ? NotesSource() : FSource;
}

void TCustomPrintableRV::AssignSource(TCustomRVFormattedData& Source, TRVStyle* AStyle) {
    // Has to come first: Clear resets FSource and the token and detaches the items, so a later
    // call would undo the assignments below.
    Clear();
    TCustomMainPtblRVData& data = RVData();
    data.ShareItemsFrom(Source);
    FSource = &Source;
    // The token is held weakly and the version by value, so SourceIntact can tell a freed source
    // (expired token) from a changed one (different number).
    FSourceToken = Source.ItemList->ChangeToken();
    FSourceVersion = Source.ItemList->Version();
    LeftMargin = Source.GetLeftMargin();
    RightMargin = Source.GetRightMargin();
    data.SourceTopMargin = Source.GetTopMargin();
    data.SourceBottomMargin = Source.GetBottomMargin();
    Style = AStyle ? AStyle : Source.GetRVStyle();
    Options = Source.GetOptions();
    Color = Source.GetColor();
    const TRVBackground* background = Source.GetBackground();
    Background->AssignImage(background ? background->GetImage() : nullptr);
    // Image is non-null from here on, even for a source without a background; the bsNoBitmap style
    // marks that case instead.
    if (!Background->Image) Background->Image = std::make_unique<TRVBitmapImage>();
    Background->Style = background ? background->Style : bsNoBitmap;
    BiDiMode = Source.GetBiDiMode();
}

// Call it after AssignSource, which writes the same margins and BiDiMode from the source and would
// overwrite these.
void TCustomPrintableRV::ApplyLayout(const TRVLayoutInfo& Layout) {
    TCustomMainPtblRVData& data = RVData();
    LeftMargin = Layout.LeftMargin;
    RightMargin = Layout.RightMargin;
    data.SourceTopMargin = Layout.TopMargin;
    data.SourceBottomMargin = Layout.BottomMargin;
    BiDiMode = Layout.BiDiMode;
    data.ApplyLayoutContinuation(Layout);
}

// Also false when nothing was assigned, since the token is empty then; callers therefore test
// FSource first.
bool TCustomPrintableRV::SourceIntact() const {
    std::shared_ptr<const uint64_t> version = FSourceToken.lock();
    return version && *version == FSourceVersion;
}

void TCustomPrintableRV::Clear() {
    FreeNotes();
    TCustomMainPtblRVData& data = RVData();
    // The source may be gone: its items are not asked.
    data.DrawItems.Clear();
    data.UseItemsOf(nullptr);
    data.Clear();
    data.Pages->Clear();
    FSource = nullptr;
    FSourceToken.reset();
}

int TCustomPrintableRV::FormatPages() {
    TCustomMainPtblRVData& data = RVData();
    // Formatting again takes the source as it is now; a freed one is let go.
    if (FSource && !SourceIntact()) {
        // A source that is alive but changed has its new version adopted and is formatted again.
        // With an expired token everything is dropped, and formatting goes on without a source.
        if (std::shared_ptr<const uint64_t> version = FSourceToken.lock())
            FSourceVersion = *version;
        else
            Clear();
    }
    // Pages go before the notes because their footnote lists hold plain pointers into Footnotes.
    data.Pages->Clear();
    FreeNotes();
    TextEndY = 0;
    if (!data.StartFormatting()) {
        data.EndFormatting();
        return 0;
    }
    int pages = 0;
    {
        // The guard ends formatting when a step throws too, and the block closes before the
        // checker runs.
        TScopeGuard end([&] { data.EndFormatting(); });
        // The order matters: pagination needs measured footnotes, moving them needs each page's
        // ContentHeight, and the endnotes need the final footnote positions on the last page.
        PrepareFootnotes();
        pages = data.Paginate();
        MoveFootnotesBelowText();
        pages += FormatEndnotes();
    }
    RVCheckPrintout(*this);
    return pages;
}

int TCustomPrintableRV::GetPagesCount() const {
    int n = RVData().PageCount();
    // The first endnote entry shares the last text page, hence the minus one: 3 text pages and 2
    // endnote entries make 4 pages.
    if (Endnotes && !Endnotes->Pages.empty()) n += int(Endnotes->Pages.size()) - 1;
    return n;
}

void TCustomPrintableRV::DrawPage(int PageNo, TCanvas& Canvas, bool Preview, bool Correction) {
    // A changed source may have freed the items the pages show.
    if (FSource && !SourceIntact()) {
        Clear();
        throw EZoroZudoError("The printed document has changed since its pages were made");
    }
    TCustomMainPtblRVData& data = RVData();
    data.DrawPage(PageNo, Canvas, Preview, Correction);
    int mainPages = data.PageCount();
    // Page numbers count from 1 and endnote entries from 0. With 3 text pages, page 3 gets entry 0
    // below its text and page 4 gets entry 1.
    if (Endnotes && PageNo >= mainPages && PageNo - mainPages < int(Endnotes->Pages.size()))
        DrawEndnotePage(PageNo, PageNo - mainPages, Preview, Correction, Canvas);
}

// Y is the top of the notes, and the line runs half a separator height above it. With a height of
// 20, Y 500 and a print width of 900, the short form goes from x + 10 to x + 280 at 490.
void TCustomPrintableRV::DrawNoteSeparator(int PageNo, int Y, bool FullWidth, TCanvas& Canvas) {
    const TCustomMainPtblRVData& data = RVData();
    int x = data.GetPageLeft(PageNo) + ScaleXToDevice(LeftMargin, data.Resolution);
    Canvas.Pen()->SetWidth(NoteLineWidth);
    Canvas.Pen()->SetStyle(TPenStyle::psSolid);
    Canvas.Pen()->SetColor(RGB(128, 128, 128));
    int d = NoteSeparatorHeight / 2;
    int l = ClientWidth - ScaleXToDevice(LeftMargin + RightMargin, data.Resolution);
    if (!FullWidth) l /= 3;
    Canvas.MoveTo(x + d, Y - d);
    Canvas.LineTo(x + l - NoteSeparatorHeight, Y - d);
}

void TCustomPrintableRV::DrawEndnotePage(int, int Index, bool Preview, bool Correction, TCanvas& Canvas) {
    const TRVEndnotePage& e = Endnotes->Pages[std::size_t(Index)];
    // A negative index is the placeholder FormatEndnotes leaves when no endnote fits under the
    // last text page.
    if (e.EndnoteIndex < 0) return;
    const TCustomMainPtblRVData& main = RVData();
    TRVEndnotePtblRVData* r = Endnotes->Items[std::size_t(e.EndnoteIndex)].get();
    // The short line marks endnotes that begin under the text; a continued note, or one that
    // starts a new page, gets the full width.
    if (Index == 0 || e.PageNo > 1 || r->StartsOnNewPage) {
        int y = main.TopMarginPx + main.SourceTopMarginPx +
                (e.PageNo > 1 ? r->NextPagesStartY : r->FirstPageStartY);
        DrawNoteSeparator(main.PageCount() + Index, y, e.PageNo > 1 || r->StartsOnNewPage, Canvas);
    }
    r->DrawPage(e.PageNo, Canvas, Preview, Correction);
    // A note that goes on to another page fills the rest of this one, so nothing follows it here.
    if (e.PageNo < r->PageCount()) return;
    // Pages names only the first note of a page; the others are found here. If notes 0 and 1 are
    // short and note 2 runs over, entry 0 draws all three and entry 1 is page 2 of note 2.
    for (std::size_t i = std::size_t(e.EndnoteIndex) + 1; i < Endnotes->Items.size(); ++i) {
        TRVEndnotePtblRVData* next = Endnotes->Items[i].get();
        if (next->StartsOnNewPage) break;
        next->DrawPage(1, Canvas, Preview, Correction);
        if (next->PageCount() > 1) break;
    }
}

TPrintableRV::TPrintableRV() : FRVData(std::make_unique<TPrintableRVData>(this)) {}

TPrintableRV::~TPrintableRV() {
    // Clear needs RVData(), which is pure virtual in the base, and FRVData is gone by the time the
    // base destructor runs.
    Clear();
}

// ---------------------------------------------------------------- soft page breaks

std::vector<TRVPageStartPlace> GetSoftPageBreaks(const TCustomMainPtblRVData& Data) {
    std::vector<TRVPageStartPlace> out;
    for (int p = 2; p <= Data.PageCount(); ++p) {
        const TRVPageInfo& page = Data.Pages->Page(p);
        // FirstPart counts from 1, and 0 means the page does not begin at a part: 3 selects
        // PartsList[2]. A number out of range leaves part null.
        auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(Data.DrawItems[page.FirstDrawItem]);
        TRVMultiDrawItemPart* part =
            multi && page.FirstPart >= 1 && page.FirstPart <= multi->PartsList.Count()
                ? multi->PartsList[page.FirstPart - 1]
                : nullptr;
        // A page beginning inside cut cells is recorded by the item itself.
        if (part && part->CutsContent()) continue;
        TRVPageStartPlace info;
        Data.DrawItemToItem(page.FirstDrawItem, Data.DrawItemStartOffset(page.FirstDrawItem), info.ItemNo,
                            info.Offset);
        info.ExtraData = page.FirstPart == 0 || !part ? -1 : part->GetPageBreakExtra();
        out.push_back(info);
    }
    return out;
}

// Handles just the pages GetSoftPageBreaks skips. Items are matched by number alone, so View must
// number its items as Data does.
void RecordItemSoftPageBreaks(const TCustomMainPtblRVData& Data, TCustomRVData& View) {
    for (int p = 2; p <= Data.PageCount(); ++p) {
        const TRVPageInfo& page = Data.Pages->Page(p);
        auto* multi = dynamic_cast<TRVMultiDrawItemInfo*>(Data.DrawItems[page.FirstDrawItem]);
        if (!multi || page.FirstPart < 1 || page.FirstPart > multi->PartsList.Count()) continue;
        TRVMultiDrawItemPart* part = multi->PartsList[page.FirstPart - 1];
        if (part && part->CutsContent() && multi->ItemNo < View.ItemCount())
            part->RecordSoftPageBreaks(multi, View.GetItem(multi->ItemNo));
    }
}

// ---------------------------------------------------------------- the checker

void RVCheckPrintout(const TCustomPrintableRV& RV) {
    const TCustomMainPtblRVData& data = RV.RVData();
    auto fail = [](const AnsiString& What) { throw EZoroZudoError("Printout: " + What); };
    int count = data.DrawItems.Count();
    if (count == 0 && data.PageCount() != 0) fail("pages without drawing items");
    // Starting at -1 lets page 1 begin at drawing item 0.
    int prev = -1, prevPart = 0;
    for (int p = 1; p <= data.PageCount(); ++p) {
        const TRVPageInfo& page = data.Pages->Page(p);
        if (page.FirstDrawItem < 0 || page.FirstDrawItem >= count)
            fail("page " + IntToStr(p) + " begins outside the drawing items");
        // A page begins after the one before, or at a later part of its split item.
        bool later = page.FirstDrawItem > prev || (page.FirstDrawItem == prev && page.FirstPart > prevPart);
        // Item 4 part 1 followed by item 4 part 2 advances; the same pair twice, or an earlier
        // item, fails.
        if (!later) fail("page " + IntToStr(p) + " does not advance");
        if (page.FirstPart < 0) fail("page " + IntToStr(p) + " has a negative part");
        if (page.FootnoteList)
            for (TRVFootnotePtblRVData* f : page.FootnoteList->Items)
                if (!f || f != RV.GetFootnoteRVData(f->Footnote))
                    fail("page " + IntToStr(p) + " lists a footnote the printout does not hold");
        prev = page.FirstDrawItem;
        prevPart = page.FirstPart;
    }
    // Placeholder entries with index -1 pass. The range test comes first, so Items is not indexed
    // past its end.
    if (RV.Endnotes)
        for (const TRVEndnotePage& e : RV.Endnotes->Pages)
            if (e.EndnoteIndex >= int(RV.Endnotes->Items.size()) ||
                (e.EndnoteIndex >= 0 &&
                 e.PageNo > RV.Endnotes->Items[std::size_t(e.EndnoteIndex)]->PageCount()))
                fail("an endnote page shows a page that does not exist");
}
