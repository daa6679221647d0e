// The instruction window: its controls, the instruction file read by the
// rich-text family into a read-only editor, and the button that closes it.
#include "app/Instr_Frm.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/DialogParts.h"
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

// Calls Step with every item of Data and of its tables' cells, at every depth.
void EachItemWithin(TCustomRVData& Data, const std::function<void(TCustomRVItemInfo&)>& Step) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        TCustomRVItemInfo* item = Data.GetItem(i);
        Step(*item);
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c)) EachItemWithin(*cell, Step);
    }
}

// That Count pictures are framed, past the memory the box's pictures have;
// after another notice it goes on from it rather than open again.
AnsiString UnshownPicturesNotice(int Count, bool After) {
    const int tens = Count % 100, ones = Count % 10;
    const bool one = ones == 1 && tens != 11;
    const bool few = ones >= 2 && ones <= 4 && (tens < 12 || tens > 14);
    const AnsiString pictures = one ? "рисунок"_cp : few ? "рисунка"_cp : "рисунков"_cp;
    return Format((After ? "Окно"_cp : "Инструкция показана не полностью: окно"_cp) +
                      " не может показать в ней %d %s: "_cp,
                  {Count, pictures}) +
           (one ? "ему не хватило памяти, которую окно отводит рисункам, и вместо него показана рамка. "
                  "Уменьшите его в документе."_cp
                : "им не хватило памяти, которую окно отводит рисункам, и вместо них показаны рамки. "
                  "Уменьшите их в документе."_cp);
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
    // What cannot be fitted to the box (a table whose words need more than
    // the box's width) is scrolled to; the bar shows only then.
    Instr_RichEdit->SetHScrollVisible(true);
    Instr_RichEdit->AcceptDragDropFormats = 0;
    // A copy carries bitmaps compressed, as the report's does: in
    // hexadecimal a page-sized one is megabytes.
    Instr_RichEdit->Settings().RTFOptions =
        RVDefaultRTFOptions | rvrtfSaveBitmapDefault | rvrtfPNGInsteadOfBitmap;
    // Text wraps to the box; what is wider than the box is fitted to it,
    // again whenever the box's width changes.
    Instr_RichEdit->SetOptions(Instr_RichEdit->Options() | rvoClientTextWidth);
    Instr_RichEdit->SetWindowProc([this, proc = Instr_RichEdit->WindowProc()](TMessage& Message) {
        if (Message.Msg == WM_COPY) {
            CopyAtOwnSizes([&] { proc(Message); });
            return;
        }
        if (Message.Msg != WM_SIZE) {
            proc(Message);
            return;
        }
        // A bar that comes or goes while the box is laid out for its new size
        // sizes it again inside: the outer size fits the items once the
        // layout is done, as a layout cannot start within another.
        ++FSizing;
        {
            TScopeGuard sized([this] { --FSizing; });
            proc(Message);
        }
        if (FSizing > 0 || FFitting) {
            FSizedAgain = true;
            return;
        }
        FFitting = true;
        TScopeGuard done([this] { FFitting = false; });
        // A refit that brings or takes a vertical bar changes the width again.
        for (int round = 0; round < 3; ++round) {
            FSizedAgain = false;
            if (!FitWideItems()) break;
            Instr_RichEdit->ReformatKeepingPosition();
            if (!FSizedAgain) break;
        }
    });
    // A drag out of the box carries what a copy does.
    Instr_RichEdit->OnRenderDrag = [this](const std::function<void()>& Render) { CopyAtOwnSizes(Render); };
    // Enter and Escape are the button's, also while the text has the focus.
    Instr_RichEdit->EditorOptions |= rvoDoNotWantReturns;
    // A copy cut short would be pasted elsewhere as if it were whole. The
    // box shown over the window paints it at the sizes it was laid out at.
    Instr_RichEdit->OnCopyFailed = [this](TObject* Sender) {
        GiveFittedSizesBack();
        TellCopyNotMade(Sender);
    };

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
        // Pictures past the memory the document may give them are framed.
        if (const int pictures = Instr_RichEdit->RVData()->PictureStore().Unshown(); pictures > 0)
            notice += notice.empty() ? UnshownPicturesNotice(pictures, false)
                                     : " "_cp + UnshownPicturesNotice(pictures, true);
        if (!notice.empty()) {
            // The notice goes first, moved before what was read: reading
            // the file again would decode its pictures again.
            AddNotice(notice);
            TRVItemList& items = *Instr_RichEdit->RVData()->ItemList;
            std::vector<TRVItemList::TMovedEntry> moved = items.TakeRange(items.Count() - 1, 1);
            items.InsertRange(0, moved);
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
    FOwnSizes.clear();
    EachItemWithin(*Instr_RichEdit->RVData(), [this](TCustomRVItemInfo& Item) {
        if (dynamic_cast<TRVGraphicItemInfo*>(&Item) || dynamic_cast<TRVTableItemInfo*>(&Item))
            FOwnSizes[&Item] = SizeOf(Item);
    });
}

TInstr_Form::TOwnSize TInstr_Form::SizeOf(const TCustomRVItemInfo& Item) {
    if (auto* picture = dynamic_cast<const TRVGraphicItemInfo*>(&Item))
        return {picture->ImageWidth, picture->ImageHeight, 0};
    if (auto* table = dynamic_cast<const TRVTableItemInfo*>(&Item)) return {0, 0, table->BestWidth};
    return {};
}

bool TInstr_Form::FitWideItems() {
    // A text alone, however long, is not walked at each resize.
    if (FOwnSizes.empty()) return false;
    auto& data = *Instr_RichEdit->RVData();
    std::vector<std::pair<TCustomRVItemInfo*, TOwnSize>> before;
    EachItemWithin(data, [&](TCustomRVItemInfo& Item) {
        if (FOwnSizes.count(&Item)) before.emplace_back(&Item, SizeOf(Item));
    });
    GiveOwnSizes(data, false);
    FitItemsIn(data, data.GetWidth() - Instr_RichEdit->LeftMargin() - Instr_RichEdit->RightMargin());
    bool changed = false;
    for (const auto& [item, size] : before)
        changed |= SizeOf(*item) != size;
    // A table lays itself out again at a width it had only when told, and
    // the document's width is measured again: a layout under way when a
    // bar came or went goes on with the sizes fitted now.
    if (changed) {
        EachItemWithin(data, [](TCustomRVItemInfo& Item) {
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(&Item)) table->Changed();
        });
        data.ItemList->Changed();
    }
    return changed;
}

void TInstr_Form::CopyAtOwnSizes(const std::function<void()>& Copy) {
    FFittedSizes.clear();
    EachItemWithin(*Instr_RichEdit->RVData(), [this](TCustomRVItemInfo& Item) {
        if (FOwnSizes.count(&Item)) FFittedSizes.emplace_back(&Item, SizeOf(Item));
    });
    GiveOwnSizes(*Instr_RichEdit->RVData(), false);
    const TScopeGuard back([this] { GiveFittedSizesBack(); });
    Copy();
}

void TInstr_Form::GiveFittedSizesBack() {
    for (const auto& [item, size] : FFittedSizes) {
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(item)) {
            picture->ImageWidth = size.ImageWidth;
            picture->ImageHeight = size.ImageHeight;
        } else if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
            table->BestWidth = size.BestWidth;
        }
    }
    FFittedSizes.clear();
}

void TInstr_Form::GiveOwnSizes(TCustomRVData& Data, bool Small) {
    EachItemWithin(Data, [&](TCustomRVItemInfo& Item) {
        const auto kept = FOwnSizes.find(&Item);
        if (kept == FOwnSizes.end()) return;
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(&Item)) {
            picture->ImageWidth = Small ? 1 : kept->second.ImageWidth;
            picture->ImageHeight = Small ? 1 : kept->second.ImageHeight;
        } else if (auto* table = dynamic_cast<TRVTableItemInfo*>(&Item)) {
            // A table in per cents takes its share of the room by itself.
            table->BestWidth = Small && kept->second.BestWidth >= 0 ? 1 : kept->second.BestWidth;
        }
    });
}

void TInstr_Form::FitItemsIn(TCustomRVData& Data, int Width) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        TCustomRVItemInfo* item = Data.GetItem(i);
        if (!FOwnSizes.count(item)) continue;
        // The box keeps its lines inside it whatever their indents: negative
        // ones count as none, as in its layout.
        const TParaInfo& para = *Instr_RVStyle->ParaStyles().GetItem(Data.GetItemPara(i));
        const int left = std::max(para.LeftIndent, 0), right = std::max(para.RightIndent, 0);
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(item)) {
            const int room = Width - right - std::max(left, para.LeftIndent + para.FirstIndent);
            const int width = picture->GetImageWidth(Instr_RVStyle);
            const int height = picture->GetImageHeight(Instr_RVStyle);
            const int fits = room - (picture->GetWidth(Instr_RVStyle) - width);
            if (width > fits && fits > 0) {
                picture->ImageWidth = fits;
                picture->ImageHeight = std::max(1, int(int64_t(height) * fits / width));
            }
        } else if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
            FitTable(*table, Width - left - right);
        }
    }
}

void TInstr_Form::FitTable(TRVTableItemInfo& Table, int Room) {
    TCanvas& canvas = *Instr_RichEdit->Canvas();
    // A table that fits with its own sizes has room for all it holds.
    if (Room <= 0 || Table.GetMinWidth(nullptr, &canvas, nullptr) <= Room) return;
    if (Table.BestWidth >= 0) Table.BestWidth = Room;
    // Each cell gets the room the table's layout gives it at that width
    // while the pictures and tables inside take none of their own; they
    // are then fitted to it, and the table's layout gives it back.
    std::vector<TRVTableCellData*> cells;
    bool holdsWideItems = false;
    for (int r = 0; r < Table.RowCount(); ++r)
        for (int c = 0; c < Table.ColCount(); ++c) {
            cells.push_back(Table.GetCell(r, c));
            if (cells.back())
                EachItemWithin(*cells.back(), [&](TCustomRVItemInfo& Item) {
                    holdsWideItems |= FOwnSizes.count(&Item) > 0;
                });
        }
    // Text alone wraps to whatever room its cell gets.
    if (!holdsWideItems) return;
    for (TRVTableCellData* cell : cells)
        if (cell) GiveOwnSizes(*cell, true);
    const std::vector<int> widths = Table.CellWidthsAt(Room, canvas);
    for (std::size_t k = 0; k < cells.size(); ++k)
        if (TRVTableCellData* cell = cells[k]) {
            GiveOwnSizes(*cell, false);
            FitItemsIn(*cell, widths[k] - cell->GetLeftMargin() - cell->GetRightMargin());
        }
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
