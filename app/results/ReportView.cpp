// The report view of this program: the HTML importer builds the report in
// a read-only editor of the rich-text family, the engine writes it as RTF,
// and the print component keeps its pages for the print actions.
#include "app/results/ReportView.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "app/DialogParts.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/import/html/rvhtmlimport.h"
#include "richtext/print/control/RVPrint.h"

namespace {

// Which file, what happened and what to do, with the system's own words.
AnsiString SaveErrorText(const AnsiString& FileName, const TRVSaveError& Error) {
    const AnsiString file = "«"_cp + FileName + "»"_cp;
    AnsiString folder = ExtractFilePath(FileName);
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // What to do, after the file that was there, where there was one: a
    // new file's failed save leaves nothing.
    auto kept = [&Error](AnsiString Advice) {
        if (Error.Replacing) return "Прежний файл не изменён; "_cp + Advice;
        Advice[0] = AnsiUpperChar(Advice[0]);
        return Advice;
    };
    AnsiString text;
    switch (Error.Failure) {
    case TRVSaveFailure::sfReadOnlyFile:
        text = "Файл "_cp + file + " защищён от записи и не был заменён.\n"_cp +
               "Выберите другое имя или снимите с файла защиту."_cp;
        break;
    case TRVSaveFailure::sfNoFolder:
        text = "Не удалось сохранить файл "_cp + file + ": папка «"_cp + folder + "» не найдена.\n"_cp +
               "Выберите существующую папку."_cp;
        break;
    case TRVSaveFailure::sfNoPermission:
        text = "Не удалось сохранить файл "_cp + file + ": нет прав на запись в папку «"_cp + folder +
               "».\nВыберите другую папку."_cp;
        break;
    case TRVSaveFailure::sfNoSpace:
        text = "Не удалось сохранить файл "_cp + file + ": на диске не хватает места.\n"_cp +
               kept("освободите место или выберите другой диск."_cp);
        break;
    case TRVSaveFailure::sfReadOnlyDisk:
        text = "Не удалось сохранить файл "_cp + file + ": диск доступен только для чтения.\n"_cp +
               "Выберите папку на другом диске."_cp;
        break;
    case TRVSaveFailure::sfTooLarge:
        text = "Не удалось сохранить файл "_cp + file + ": файл больше, чем позволено записать.\n"_cp +
               kept("выберите другую папку или диск."_cp);
        break;
    case TRVSaveFailure::sfNameTooLong:
        text = "Не удалось сохранить файл "_cp + file + ": имя файла слишком длинное.\n"_cp +
               "Выберите более короткое имя."_cp;
        break;
    case TRVSaveFailure::sfPathTooLong:
        text = "Не удалось сохранить файл "_cp + file + ": путь к файлу слишком длинный.\n"_cp +
               "Выберите папку с более коротким путём."_cp;
        break;
    case TRVSaveFailure::sfDocument:
        text = "Не удалось записать отчёт в формате RTF в файл "_cp + file + "."_cp;
        break;
    default:
        text = "Не удалось сохранить файл "_cp + file + "."_cp;
        break;
    }
    if (!Error.SystemText.empty()) text += "\n\nСообщение системы: "_cp + Error.SystemText;
    return text;
}

// The printed page's margins, millimetres.
constexpr int kPrintMargin = 20;

// Posted by the first paint that leaves a waiting picture out of view.
constexpr unsigned CM_FINISHPICTURES = CM_BASE + 0x400;
// Posted when a paint or input drew the waiting pictures.
constexpr unsigned CM_PICTURESDRAWN = CM_BASE + 0x401;

constexpr TRVOptions kReportOptions = rvoScrollToEnd | rvoShowPageBreaks | rvoAutoCopyText | rvoAutoCopyRVF |
                                      rvoAutoCopyImage | rvoAutoCopyRTF | rvoFormatInvalidate |
                                      rvoDblClickSelectsWord | rvoRClickDeselects | rvoFastFormatting;

class TEditorReportView : public TZoroZudoEdit, public TReportView {
public:
    explicit TEditorReportView(TComponent* AOwner)
        : TZoroZudoEdit(AOwner), FImporter(std::make_unique<TRvHtmlImporter>(nullptr)),
          FPrint(std::make_unique<TRVPrint>(nullptr)) {
        // Owned as a component, the style sheet outlives the editor's own
        // clean-up, which still sees it.
        SetStyle(new TRVStyle(this));
        // Typing into the read-only report is refused quietly.
        Style()->UseSound = false;
        SetReadOnly(true);
        AcceptDragDropFormats = 0;
        SetOptions(kReportOptions);
        // Pictures go compressed: a chart as a bitmap is two megabytes of
        // hexadecimal in every copy of the report.
        Settings().RTFOptions = RVDefaultRTFOptions | rvrtfSaveBitmapDefault | rvrtfPNGInsteadOfBitmap;
        Settings().RVFOptions = rvfoSavePicturesBody | rvfoSaveControlsBody | rvfoSaveBinary;
        SetTabStop(true);
        // A copy cut short would be pasted elsewhere as if it were whole.
        OnCopyFailed = TellCopyNotMade;
        FImporter->Document = RVData();
        // The importer has no control: the view's own picture handler is
        // asked where a control's would be, after the importer's.
        FImporter->OnImageRequired2 = [this](TObject*, const AnsiString& Src, int Width, int Height,
                                             std::unique_ptr<TRVGraphic>& Picture) {
            AnsiString path = Trim(Src);
            if (path.find(':') == AnsiString::npos && (path.empty() || path[0] != '/'))
                path = FImporter->BasePath + path;
            if (auto handed = FHandedPictures.find(path); handed != FHandedPictures.end()) {
                Picture = handed->second->Clone();
                return;
            }
            if (auto later = FLaterPictures.find(path); later != FLaterPictures.end()) {
                // White until drawn; the item keeps this very picture.
                auto blank = std::make_unique<TRVBitmapImage>(later->second.Width, later->second.Height);
                FWaiting.push_back({later->second.Draw, blank.get()});
                Picture = std::move(blank);
                return;
            }
            if (OnImportPicture) OnImportPicture(this, path, Width, Height, Picture);
        };
        FPrint->SetPreviewCorrection(true);
        FPrint->SetClipMargins(true);
        // Setting the margins checks them against the printer's paper, which
        // asks the print system: not before the window shows, when they are
        // the print component's own already.
        if (FPrint->LeftMarginMM() != kPrintMargin || FPrint->RightMarginMM() != kPrintMargin ||
            FPrint->TopMarginMM() != kPrintMargin || FPrint->BottomMarginMM() != kPrintMargin)
            FPrint->SetMarginsMM(kPrintMargin, kPrintMargin, kPrintMargin, kPrintMargin);
    }
    ~TEditorReportView() override {
        FWaiting.clear();
        // The pages share the document's items: they go before the items.
        FPrint.reset();
        ClearDocument();
    }

    TWinControl* Control() override { return this; }
    TCustomZoroZudoEdit& Editor() override { return *this; }
    TRVPrint& Printout() override { return *FPrint; }

    void ShowHtml(const AnsiString& Html) override {
        // The pictures handed for this report serve it alone.
        TScopeGuard forget([this] {
            FHandedPictures.clear();
            FLaterPictures.clear();
        });
        Clear();
        // A report brings its own page picture or none.
        SetBackgroundBitmap(nullptr);
        SetBackgroundStyle(bsNoBitmap);
        try {
            FImporter->ImportHtml(Html);
        } catch (...) {
            // A failed import leaves an empty report, never half of one.
            Clear();
            throw;
        }
        ApplyPage(FImporter->Page);
        SeparateCellsByTabs(*RVData());
        FormatDocument();
    }
    void HandPicture(const AnsiString& FileName, std::unique_ptr<TRVGraphic> Picture) override {
        FHandedPictures[FileName] = std::move(Picture);
    }
    void HandPictureLater(const AnsiString& FileName, int Width, int Height,
                          std::function<std::unique_ptr<TBitmap>()> Draw) override {
        FLaterPictures[FileName] = {
            Width, Height, std::make_shared<std::function<std::unique_ptr<TBitmap>()>>(std::move(Draw))};
    }
    void FinishPictures() override {
        if (FWaiting.empty()) return;
        // Each drawing once, however many places show it.
        std::vector<TWaitingPicture> waiting = std::move(FWaiting);
        FWaiting.clear();
        std::map<const void*, std::unique_ptr<TBitmap>> drawn;
        for (TWaitingPicture& w : waiting) {
            std::unique_ptr<TBitmap>& bitmap = drawn[w.Draw.get()];
            if (!bitmap) bitmap = (*w.Draw)();
            if (bitmap) w.Target->AssignFromCanvasBitmap(*bitmap);
        }
        if (!FPainting) Invalidate();
        if (!OnPicturesDrawn) return;
        // No box inside a paint, nor before the input is handled.
        if (FPainting || FInInput)
            ::PostMessage(this, CM_PICTURESDRAWN, 0, 0);
        else
            OnPicturesDrawn();
    }
    void Clear() override {
        FWaiting.clear();
        FPrint->Clear();
        ClearDocument();
        FormatDocument();
    }
    // An editor keeps one empty line in an empty document.
    bool Empty() const override {
        const int count = GetItemCount();
        return count == 0 || (count == 1 && GetItemStyle(0) >= 0 && RVData()->GetItemText(0).empty());
    }
    AnsiString Text() override {
        TRVMemoryStream stream;
        SaveTextStream("", stream, 80, false, true);
        return AnsiString(reinterpret_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    }
    bool SaveRtf(const AnsiString& FileName, AnsiString& Error) override {
        FinishPictures();
        // Another word processor lays the report out on the page it prints
        // on, not on the screen's width. The save never waits for the print
        // system (a silent print server keeps a question five seconds): it
        // takes the paper the print system told last.
        TPrinter* printer = Printer();
        TRVPageMM page;
        if (const TSize paper = printer ? printer->PaperAtHand() : TSize{}; paper.cx > 0 && paper.cy > 0) {
            page.PaperWidth = paper.cx / 100.0;
            page.PaperHeight = paper.cy / 100.0;
            page.Landscape = printer->Orientation() == TPrinterOrientation::poLandscape;
        }
        page.LeftMargin = FPrint->LeftMarginMM();
        page.RightMargin = FPrint->RightMarginMM();
        page.TopMargin = FPrint->TopMarginMM();
        page.BottomMargin = FPrint->BottomMarginMM();
        SetDocPage(page);
        Settings().RTFOptions |= rvrtfSaveDocParameters;
        TRVSaveError error;
        if (SaveRtfFile(FileName, false, error)) return true;
        Error = SaveErrorText(FileName, error);
        return false;
    }

protected:
    void Paint() override {
        if (!FWaiting.empty()) {
            if (WaitingPictureInView()) {
                TScopeGuard painted([this] { FPainting = false; });
                FPainting = true;
                FinishPictures();
            } else if (!FFinishPosted) {
                FFinishPosted = true;
                ::PostMessage(this, CM_FINISHPICTURES, 0, 0);
            }
        }
        TZoroZudoEdit::Paint();
    }
    void WndProc(TMessage& Message) override {
        if (Message.Msg == CM_FINISHPICTURES) {
            FFinishPosted = false;
            FinishPictures();
            return;
        }
        if (Message.Msg == CM_PICTURESDRAWN) {
            if (OnPicturesDrawn) OnPicturesDrawn();
            return;
        }
        // What the user does may copy or show the pictures.
        const bool input = (Message.Msg >= WM_KEYFIRST && Message.Msg <= WM_KEYLAST) ||
                           (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST) ||
                           Message.Msg == WM_CONTEXTMENU || Message.Msg == WM_COPY;
        if (input && !FWaiting.empty()) {
            TScopeGuard handled([this] { FInInput = false; });
            FInInput = true;
            FinishPictures();
        }
        TZoroZudoEdit::WndProc(Message);
    }

private:
    // Shared by the places of one picture, so it is drawn once.
    using TDraw = std::shared_ptr<std::function<std::unique_ptr<TBitmap>()>>;
    struct TLaterPicture {
        int Width = 0, Height = 0;
        TDraw Draw;
    };
    struct TWaitingPicture {
        TDraw Draw;
        TRVBitmapImage* Target;
    };

    // Whether a waiting picture lies in the client area; one inside a
    // table counts as shown.
    bool WaitingPictureInView() {
        std::size_t found = 0;
        TZoroZudoRVData* data = RVData();
        for (int i = 0; i < data->ItemCount() && found < FWaiting.size(); ++i) {
            auto* item = dynamic_cast<TRVGraphicItemInfo*>(data->GetItem(i));
            if (!item) continue;
            if (std::none_of(FWaiting.begin(), FWaiting.end(),
                             [&](const TWaitingPicture& w) { return w.Target == item->GetGraphic(); }))
                continue;
            ++found;
            int left = 0, top = 0;
            if (!data->GetItemClientCoords(i, left, top)) return true;
            if (top < ClientHeight() && top + item->GetHeight(Style()) > 0) return true;
        }
        return found < FWaiting.size();
    }

    // What the HTML says of the page: colour, picture, margins.
    void ApplyPage(const TRVHtmlPageSettings& Page) {
        if (Page.Color != clNone) SetDocColor(Page.Color);
        if (Page.BackgroundBitmap && !Page.BackgroundBitmap->Empty()) {
            SetBackgroundBitmap(Page.BackgroundBitmap.get());
            SetBackgroundStyle(Page.BackgroundStyle);
        }
        if (Page.MarginsSet) {
            SetLeftMargin(Page.LeftMargin);
            SetTopMargin(Page.TopMargin);
            SetRightMargin(Page.RightMargin);
            SetBottomMargin(Page.BottomMargin);
        }
    }

    // The report's text, copied or saved, has a row of a table on a line,
    // its cells apart by tabs: pasted elsewhere it reads as the table.
    static void SeparateCellsByTabs(TCustomRVData& Data) {
        for (int i = 0; i < Data.ItemCount(); ++i) {
            auto* table = dynamic_cast<TRVTableItemInfo*>(Data.GetItem(i));
            if (!table) continue;
            table->TextColSeparator = "\t";
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        SeparateCellsByTabs(*cell->GetRVData());
        }
    }
    std::unique_ptr<TRvHtmlImporter> FImporter;
    std::unique_ptr<TRVPrint> FPrint;
    std::map<AnsiString, std::unique_ptr<TRVGraphic>> FHandedPictures;
    std::map<AnsiString, TLaterPicture> FLaterPictures;
    // Pictures of the shown report not drawn yet; their items own them.
    std::vector<TWaitingPicture> FWaiting;
    bool FFinishPosted = false;
    bool FPainting = false;
    bool FInInput = false;
};

} // namespace

TReportView* CreateReportView(TComponent* Owner) {
    return new TEditorReportView(Owner);
}
