// The instruction window: its controls, the instruction file read by the
// rich-text family into a read-only editor, and the button that closes it.
#include "app/Instr_Frm.h"

#include <algorithm>
#include <memory>

#include "platform/gui/ComCtrls.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Streams.h"
#include "platform/win/Module.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/import/rtf/RVRTFImport.h"

namespace {
constexpr int kClientWidth = 556;
constexpr int kClientHeight = 514;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 169;
constexpr int kButtonHeight = 27;
// An instruction is a few pages with a few pictures; a file beyond this is
// not one, and would keep the window from opening for long.
constexpr int64_t kMaxInstructionSize = int64_t(10) << 20;

// That Count shapes are not drawn, in words a testee reads too.
AnsiString UnshownShapesNotice(int Count) {
    const int tens = Count % 100, ones = Count % 10;
    const bool one = ones == 1 && tens != 11;
    const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
    const AnsiString shapes = one ? "фигуру"_cp : few ? "фигуры"_cp : "фигур"_cp;
    return Format("Инструкция показана не полностью: окно не может нарисовать в ней %d %s. "_cp,
                  {Count, shapes}) +
           (one ? "Вставьте её в документ как рисунок."_cp : "Вставьте их в документ как рисунки."_cp);
}
} // namespace

TInstr_Form::TInstr_Form(TComponent* AOwner) : TForm(AOwner) {
    SetName("Instr_Form");
    SetCaption("Инструкция"_cp);
    SetBorderStyle(TFormBorderStyle::bsSizeable);
    SetBorderIcons(biSystemMenu | biMaximize);
    SetPosition(TPosition::poScreenCenter);
    SetClientWidth(kClientWidth);
    SetClientHeight(kClientHeight);
    // Sizes here leave the frame out: the smallest window is the one laid out.
    Constraints()->SetMinWidth(kClientWidth);
    Constraints()->SetMinHeight(kClientHeight);

    Instr_RVStyle = new TRVStyle(this);
    Instr_RVStyle->SetName("Instr_RVStyle");
    Instr_RVStyle->TextStyles().GetItem(0)->Unicode = true;
    Instr_RichEdit = new TZoroZudoEdit(this);
    Instr_RichEdit->SetName("Instr_RichEdit");
    Instr_RichEdit->SetParent(this);
    Instr_RichEdit->SetBounds(kMargin, kMargin, kClientWidth - 2 * kMargin,
                              kClientHeight - 3 * kMargin - kButtonHeight);
    Instr_RichEdit->SetAnchors(akLeft | akTop | akRight | akBottom);
    Instr_RichEdit->SetStyle(Instr_RVStyle);
    Instr_RichEdit->SetVScrollVisible(true);
    Instr_RichEdit->SetHScrollVisible(false);
    Instr_RichEdit->AcceptDragDropFormats = 0;
    // A copy carries bitmaps compressed, as the report's does: in
    // hexadecimal a page-sized one is megabytes.
    Instr_RichEdit->Settings().RTFOptions =
        RVDefaultRTFOptions | rvrtfSaveBitmapDefault | rvrtfPNGInsteadOfBitmap;
    // Text wraps to the box, which has no horizontal bar; what is wider
    // than the box is fitted to it, again whenever the box's width changes.
    Instr_RichEdit->SetOptions(Instr_RichEdit->Options() | rvoClientTextWidth);
    Instr_RichEdit->SetWindowProc([this, proc = Instr_RichEdit->WindowProc()](TMessage& Message) {
        proc(Message);
        if (Message.Msg != WM_SIZE || FFitting || !FitWideItems()) return;
        FFitting = true;
        TScopeGuard done([this] { FFitting = false; });
        Instr_RichEdit->ReformatKeepingPosition();
    });
    // Enter and Escape are the button's, also while the text has the focus.
    Instr_RichEdit->EditorOptions |= rvoDoNotWantReturns;

    // The button keeps its place in the middle as the window's width changes.
    BeginTesting_But = new TButton(this);
    BeginTesting_But->SetName("BeginTesting_But");
    BeginTesting_But->SetParent(this);
    BeginTesting_But->SetBounds((kClientWidth - kButtonWidth) / 2, kClientHeight - kMargin - kButtonHeight,
                                kButtonWidth, kButtonHeight);
    BeginTesting_But->SetAnchors(akBottom);
    BeginTesting_But->SetDefault(true);
    BeginTesting_But->Cancel = true;
    BeginTesting_But->OnClick = [this](TObject* Sender) { BeginTesting_ButClick(Sender); };
    SetActiveControl(BeginTesting_But);

    Instr_AppStorage = new TJvAppRegistryStorage(this);
    Instr_AppStorage->SetName("Instr_AppStorage");
    Instr_AppStorage->SetRoot("SOFTWARE\\Tarvik\\Luvora");
    Instr_FormStorage = new TJvFormStorage(this);
    Instr_FormStorage->SetName("Instr_FormStorage");
    Instr_FormStorage->SetAppStorage(Instr_AppStorage);
    Instr_FormStorage->SetAppStoragePath("Instr_Form\\");
    Instr_FormStorage->Loaded();

    FormCreate(this);
}

TInstr_Form::~TInstr_Form() {
    // The box outlives what fits it, freed with the form's components.
    Instr_RichEdit->SetWindowProc(nullptr);
}

AnsiString InstructionFileName() {
    return GetModuleFolder() + "Instr.rtf";
}

void TInstr_Form::FormCreate(TObject*) {
    const AnsiString file = InstructionFileName();
    const AnsiString& shown = file;
    AnsiString notice;
    std::string bytes;
    // Without the file the test can still start, but the psychologist sees
    // why the box holds no instruction before the testee begins.
    if (!FileExists(file) && !DirectoryExists(file)) {
        notice = Format("Инструкция не показана: файл %s не найден."_cp, {shown});
    } else {
        try {
            bytes = ReadRegularFile(file, kMaxInstructionSize);
        } catch (const EFileTooLarge&) {
            notice = Format("Инструкция не показана: файл %s больше %d МБ."_cp,
                            {shown, int(kMaxInstructionSize >> 20)});
        } catch (const EReadError&) {
            notice = Format("Инструкция не показана: файл %s не удалось прочитать."_cp, {shown});
        }
    }
    if (notice.empty()) {
        int unshownShapes = 0;
        switch (ReadInstruction(bytes, unshownShapes)) {
        case rtf_ec_OK:
            // Some word processors write a drawing's shapes with no picture
            // of them; those the reader cannot draw are told, with a way out.
            // The testee reads it too: no path, and the count in its form.
            if (unshownShapes > 0) notice = UnshownShapesNotice(unshownShapes);
            break;
        case rtf_ec_StackOverflow:
            notice = Format("Инструкция показана не полностью: в файле %s слишком много вложенных групп, "
                            "и текст после них не прочитан."_cp,
                            {shown});
            break;
        case rtf_ec_UnmatchedBrace:
        case rtf_ec_EndOfFile:
            notice = Format("Инструкция показана не полностью: файл %s оборван, и конца текста в нём нет."_cp,
                            {shown});
            break;
        case rtf_ec_StackUnderflow:
            notice = Format("Инструкция показана не полностью: текст в файле %s закрыт раньше конца файла, "
                            "и то, что после, не прочитано."_cp,
                            {shown});
            break;
        case rtf_ec_InvalidPicture:
            notice = Format("Инструкция показана не полностью: рисунок в файле %s не удалось прочитать, "
                            "и то, что после него, не показано."_cp,
                            {shown});
            break;
        default:
            notice = Format("Инструкция показана не полностью: файл %s прочитан с ошибкой, "
                            "и то, что после неё, не показано."_cp,
                            {shown});
            break;
        }
        if (!notice.empty()) {
            // The notice goes first: the file is read again after it.
            Instr_RichEdit->ClearDocument();
            AddNotice(notice);
            ReadInstruction(bytes, unshownShapes);
        }
    } else {
        AddNotice(notice);
    }
    KeepWideItems();
    FitWideItems();
    Instr_RichEdit->FormatDocument();
    Instr_RichEdit->SetReadOnly(true);
}

void TInstr_Form::KeepWideItems() {
    FWideItems.clear();
    TCustomRVData& data = *Instr_RichEdit->RVData();
    for (int i = 0; i < data.ItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(item))
            FWideItems.push_back({i, item, picture->ImageWidth, picture->ImageHeight, 0});
        // A table in per cents follows the box by itself.
        else if (auto* table = dynamic_cast<TRVTableItemInfo*>(item); table && table->BestWidth >= 0)
            FWideItems.push_back({i, item, 0, 0, table->BestWidth});
    }
}

bool TInstr_Form::FitWideItems() {
    TCustomRVData& data = *Instr_RichEdit->RVData();
    const int box =
        Instr_RichEdit->RVData()->GetWidth() - Instr_RichEdit->LeftMargin() - Instr_RichEdit->RightMargin();
    bool changed = false;
    for (const TWideItem& kept : FWideItems) {
        if (kept.ItemNo >= data.ItemCount() || data.GetItem(kept.ItemNo) != kept.Item) continue;
        const TParaInfo* para = Instr_RVStyle->ParaStyles().GetItem(data.GetItemPara(kept.ItemNo));
        const int room = box - para->LeftIndent - para->RightIndent - std::max(para->FirstIndent, 0);
        if (room <= 0) continue;
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(kept.Item)) {
            const int oldWidth = picture->ImageWidth, oldHeight = picture->ImageHeight;
            picture->ImageWidth = kept.ImageWidth;
            picture->ImageHeight = kept.ImageHeight;
            const int width = picture->GetImageWidth(Instr_RVStyle);
            const int height = picture->GetImageHeight(Instr_RVStyle);
            const int fits = room - (picture->GetWidth(Instr_RVStyle) - width);
            if (width > fits && fits > 0) {
                picture->ImageWidth = fits;
                picture->ImageHeight = std::max(1, int(int64_t(height) * fits / width));
            }
            changed |= picture->ImageWidth != oldWidth || picture->ImageHeight != oldHeight;
        } else if (auto* table = dynamic_cast<TRVTableItemInfo*>(kept.Item)) {
            const int oldWidth = table->BestWidth;
            table->BestWidth = kept.BestWidth;
            if (table->GetMinWidth(nullptr, Instr_RichEdit->Canvas(), &data) > room) table->BestWidth = room;
            changed |= table->BestWidth != oldWidth;
        }
    }
    return changed;
}

int TInstr_Form::ReadInstruction(const std::string& Bytes, int& UnshownShapes) {
    TRVRTFReaderProperties reader;
    SetRtfDocumentReadOptions(reader);
    // The box's width is the window's, not the page's of the file.
    reader.ReadDocParameters = false;
    reader.BasePath = ExtractFilePath(InstructionFileName());
    TRVMemoryStream stream;
    stream.Write(Bytes.data(), int64_t(Bytes.size()));
    stream.Seek(0, soBeginning);
    UnshownShapes = 0;
    try {
        const TRVRTFErrorCode code = reader.LoadRTFFromStream(stream, Instr_RichEdit->RVData());
        UnshownShapes = reader.UnshownShapes;
        return code;
    } catch (const Exception&) {
        return rtf_ec_Exception;
    }
}

void TInstr_Form::AddNotice(const AnsiString& Notice) {
    TFontInfo* bold = Instr_RVStyle->TextStyles().Add();
    bold->Assign(Instr_RVStyle->TextStyles().GetItem(0));
    bold->Style = fsBold;
    bold->Unicode = true;
    const int styleNo = Instr_RVStyle->TextStyles().Count() - 1;
    Instr_RichEdit->RVData()->AddWideTextTag(AnsiToWide(Notice), styleNo, 0, 0);
}

void TInstr_Form::BeginTesting_ButClick(TObject*) {
    SetModalResult(mrOk);
}

int ShowInstruction(const AnsiString& ButtonCaption) {
    auto form = std::make_unique<TInstr_Form>(nullptr);
    form->BeginTesting_But->SetCaption(ButtonCaption);
    return form->ShowModal();
}
