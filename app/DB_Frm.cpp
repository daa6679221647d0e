// The database chooser: its window, its list of databases, its actions and
// its entry function.
#include "app/DB_Frm.h"

#include <cstddef>

#include "app/DBEdit_Frm.h"
#include "app/DialogParts.h"
#include "app/Password_Frm.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/win/MessageBox.h"

// The chooser's pictures, 16 x 16 each, in one strip.
extern const unsigned char DBImagesPng[];
extern const std::size_t DBImagesPng_SIZE;

namespace {
// An index into DB_ImageList, shared by the mark column's header and the rows' marks; the actions
// take 0, 1 and 2 from the same strip.
constexpr int kProtectedImage = 4;
constexpr int kMarkColumnWidth = 25;
constexpr int kNameColumnWidth = 350;
constexpr int kNameColumnMinWidth = 330;
constexpr int kToolBarHeight = 26;
// Posted to the chooser once its list has painted.
constexpr unsigned kPaintedMessage = 0xB400;
} // namespace

// The order of the steps matters: the image list exists before CreateActions hands it on, the
// actions before the toolbar buttons that show them, and the popup menu before CreateGrid attaches
// it.
TDB_Form::TDB_Form(TComponent* AOwner) : TForm(AOwner) {
    SetUpDialog(this, "DB_Form", "Выбор базы данных"_cp, 441, 290);
    DB_ImageList = new TImageList(this);
    DB_ImageList->SetName("DB_ImageList");
    DB_ImageList->SetSize(16, 16);
    DB_ImageList->AddImageData(DBImagesPng, DBImagesPng_SIZE);
    CreateActions();

    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetName("GroupBox1");
    GroupBox1->SetParent(this);
    GroupBox1->SetBounds(8, 4, 425, 240);
    GroupBox1->SetCaption("Доступные базы данных"_cp);

    DB_ToolBar = new TToolBar(this);
    DB_ToolBar->SetName("DB_ToolBar");
    DB_ToolBar->SetParent(GroupBox1);
    DB_ToolBar->SetAlign(TAlign::alTop);
    DB_ToolBar->SetHeight(kToolBarHeight);
    DB_ToolBar->SetImages(DB_ImageList);
    DB_ToolBar->SetShowCaptions(true);
    DB_ToolBar->SetList(true);
    // nullptr is a separator; false shows the image alone.
    const std::pair<TAction*, bool> buttons[] = {
        {NewDB_Action, true}, {EditDB_Action, false}, {nullptr, true}, {DelDB_Action, true}};
    for (const auto& [action, caption] : buttons) {
        auto* button = new TToolButton(this);
        button->SetParent(DB_ToolBar);
        if (action) {
            button->SetAction(action);
            button->SetShowCaption(caption);
        } else {
            button->SetStyle(TToolButtonStyle::tbsSeparator);
        }
    }
    CreateGrid();

    OK_But = NewButton(this, this, "OK_But", "&Открыть"_cp, 272, 256, true, false);
    OK_But->OnClick = [this](TObject* Sender) { OK_ButClick(Sender); };
    Cancel_But = NewButton(this, this, "Cancel_But", "&Отмена"_cp, 358, 256, false, true);
    Cancel_But->OnClick = [this](TObject* Sender) { Cancel_ButClick(Sender); };
    SetActiveControl(Databases_Grid);
}

TDB_Form::~TDB_Form() {
    // The grid frees its records through this window's handler: it goes
    // while the window is whole.
    delete Databases_Grid;
}

// One action stands behind both a toolbar button and a menu item, so caption, hint, shortcut and
// picture are set once, and RefreshList greys both by disabling the action.
void TDB_Form::CreateActions() {
    DB_ActionList = new TActionList(this);
    DB_ActionList->SetName("DB_ActionList");
    DB_ActionList->SetImages(DB_ImageList);
    // Run is a pointer to one of this class's click methods; the lambda keeps it with this and
    // calls it when the action executes.
    auto action = [this](const char* Name, const AnsiString& Caption, const AnsiString& Hint, TShortCut Key,
                         int Image, void (TDB_Form::*Run)(TObject*)) {
        auto* a = new TAction(this);
        a->SetName(Name);
        a->SetActionList(DB_ActionList);
        a->SetCaption(Caption);
        a->SetHint(Hint);
        a->SetShortCut(Key);
        a->SetImageIndex(Image);
        a->OnExecute = [this, Run](TObject* Sender) { (this->*Run)(Sender); };
        return a;
    };
    NewDB_Action = action("NewDB_Action", "Создать..."_cp, "Создать базу данных"_cp, ShortCut(VK_INSERT, 0),
                          0, &TDB_Form::AddDBClick);
    EditDB_Action = action("EditDB_Action", "Свойства..."_cp, "Свойства выбранной базы данных"_cp,
                           ShortCut(VK_INSERT, ssCtrl), 1, &TDB_Form::EditDBClick);
    DelDB_Action = action("DelDB_Action", "Удалить..."_cp, "Удалить выбранную базу данных"_cp,
                          ShortCut(VK_DELETE, 0), 2, &TDB_Form::DelDBClick);

    DB_PopupMenu = new TPopupMenu(this);
    DB_PopupMenu->SetName("DB_PopupMenu");
    DB_PopupMenu->SetImages(DB_ImageList);
    // The cast gives the null entry the type of the others; with a bare nullptr the braced list
    // would have no single element type to deduce.
    for (TAction* a : {NewDB_Action, EditDB_Action, static_cast<TAction*>(nullptr), DelDB_Action}) {
        auto* item = new TMenuItem(this);
        if (a)
            item->SetAction(a);
        else
            item->SetCaption("-");
        // Marks the item as the menu's default; a double click in the grid does not follow it but
        // goes to OK_ButClick.
        item->SetDefault(a == EditDB_Action);
        DB_PopupMenu->Items()->Add(item);
    }
}

void TDB_Form::CreateGrid() {
    Databases_Grid = new TVirtualStringTree(this);
    Databases_Grid->SetName("Databases_Grid");
    Databases_Grid->SetParent(GroupBox1);
    Databases_Grid->SetAlign(TAlign::alClient);
    Databases_Grid->SetStateImages(DB_ImageList);
    Databases_Grid->SetPopupMenu(DB_PopupMenu);
    Databases_Grid->HintMode = hmHint;
    Databases_Grid->SetShowHint(true);
    TVTHeader* header = Databases_Grid->Header();
    header->SetImages(DB_ImageList);
    header->SetOptions({hoColumnResize, hoShowImages, hoVisible});
    // Column 0 holds the mark and column 1 the name. The text, image and hint handlers test these
    // numbers, so the two Add calls must keep their order. Equal minimum and maximum widths fix
    // this column at 25 pixels.
    TVirtualTreeColumn* mark = header->Columns()->Add();
    mark->SetMinWidth(kMarkColumnWidth);
    mark->SetMaxWidth(kMarkColumnWidth);
    mark->SetWidth(kMarkColumnWidth);
    mark->SetAlignment(taCenter);
    mark->SetImageIndex(kProtectedImage);
    TVirtualTreeColumn* name = header->Columns()->Add();
    name->SetText(AnsiToWide("База данных"_cp));
    // The name column starts at its maximum of 350 and can be narrowed by 20 pixels at most.
    name->SetMinWidth(kNameColumnMinWidth);
    name->SetMaxWidth(kNameColumnWidth);
    name->SetWidth(kNameColumnWidth);
    TStringTreeOptions* options = Databases_Grid->TreeOptions();
    options->SetSelectionOptions({toFullRowSelect, toRightClickSelect});
    options->SetPaintOptions({toShowHorzGridLines, toShowVertGridLines, toThemeAware});
    Databases_Grid->SetIndent(0);
    // Reserves room for one TDBRec in each node. The tree sees raw bytes: Databases_GridInitNode
    // constructs the record there and Databases_GridFreeNode destroys it, so these three places
    // must agree on the type.
    Databases_Grid->SetNodeDataSize(int(sizeof(TDBRec)));

    Databases_Grid->OnInitNode = [this](TBaseVirtualTree* Sender, PVirtualNode ParentNode, PVirtualNode Node,
                                        TVirtualNodeInitStates& InitialStates) {
        Databases_GridInitNode(Sender, ParentNode, Node, InitialStates);
    };
    Databases_Grid->OnGetText = [this](TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column,
                                       TVSTTextType TextType, WideString& CellText) {
        Databases_GridGetText(Sender, Node, Column, TextType, CellText);
    };
    Databases_Grid->OnGetImageIndex = [this](TBaseVirtualTree* Sender, PVirtualNode Node, TVTImageKind Kind,
                                             TColumnIndex Column, bool& Ghosted, int& ImageIndex) {
        Databases_GridGetImageIndex(Sender, Node, Kind, Column, Ghosted, ImageIndex);
    };
    Databases_Grid->OnGetHint = [this](TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column,
                                       TVTTooltipLineBreakStyle& LineBreakStyle, WideString& HintText) {
        Databases_GridGetHint(Sender, Node, Column, LineBreakStyle, HintText);
    };
    Databases_Grid->OnFreeNode = [this](TBaseVirtualTree* Sender, PVirtualNode Node) {
        Databases_GridFreeNode(Sender, Node);
    };
    Databases_Grid->OnDblClick = [this](TObject* Sender) { Databases_GridDblClick(Sender); };
}

// Rebuilds the grid from the dataset's cursor: the root count is set to the number of rows, and
// each node's initialisation takes the current row and steps to the next. List must be set before
// the call. The selection is not kept; it goes to LocateDbId's row, or to the first row when that
// one is not found.
void TDB_Form::RefreshList(int32_t LocateDbId, bool Reread) {
    if (Reread)
        List->Refresh(LocateDbId);
    else
        List->Dataset->FetchAll();
    Databases_Grid->BeginUpdate();
    // Runs on an exception too, so the grid is not left in its update state. FLocated is dropped
    // because the node it points to is freed by the next Clear.
    TScopeGuard done([this] {
        FLocated = nullptr;
        Databases_Grid->EndUpdate();
    });
    // Frees the old nodes and, through Databases_GridFreeNode, their records before the new rows
    // are counted.
    Databases_Grid->Clear();
    Databases_Grid->SetNodeDataSize(int(sizeof(TDBRec)));
    // The wanted id, the empty FLocated and the cursor on the first row must all be in place
    // before nodes are initialised, as Databases_GridInitNode uses all three.
    FLocateId = LocateDbId;
    FLocated = nullptr;
    List->Dataset->First();
    Databases_Grid->SetRootNodeCount(uint32_t(List->Dataset->RecordCount()));
    // Initialises every node in the list's order; nothing compares, so the
    // order stays.
    Databases_Grid->SortTree(0, sdAscending, true);
    // With rows of ids 3, 7 and 9, a LocateDbId of 7 focuses the second node, while -1 matches
    // none and falls back to the node of 3. An empty list gives no node and nothing is selected.
    PVirtualNode node = FLocated ? FLocated : Databases_Grid->GetFirst();
    if (node) {
        Databases_Grid->SetFocusedNode(node);
        Databases_Grid->SetSelected(node, true);
    }
    // With no rows there is nothing to open, edit or delete; creating a database stays possible.
    const bool any = !List->Dataset->IsEmpty();
    EditDB_Action->SetEnabled(any);
    DelDB_Action->SetEnabled(any);
    OK_But->SetEnabled(any);
}

// Depends on nodes being initialised from first to last: rows 3, 7 and 9 go to the first, second
// and third node because each call ends with Next. A call out of turn would put a row on the wrong
// node.
void TDB_Form::Databases_GridInitNode(TBaseVirtualTree* Sender, PVirtualNode, PVirtualNode Node,
                                      TVirtualNodeInitStates&) {
    TIBQuery* rows = List->Dataset;
    // The node's data is raw memory, so the record is constructed in place before its string is
    // assigned. This comes before the Eof test so that a node without a row still holds a valid
    // record, with id 0 and an empty name, for the other handlers and the destructor.
    auto* rec = new (Sender->GetNodeData(Node)) TDBRec;
    if (rows->Eof()) return;
    rec->DB_ID = rows->FieldByName("DB_ID").AsInteger();
    rec->DB_NAME = rows->FieldByName("DB_NAME").AsString();
    // The list remembers just whether there is a password; the password itself is read by
    // ReadSelectedDatabase when it is needed.
    rec->IsProtected = !rows->FieldByName("DB_PASSWORD").AsString().empty();
    if (rec->DB_ID == FLocateId) FLocated = Node;
    rows->Next();
}

// The mark column gets an empty text, as does a node with no record.
void TDB_Form::Databases_GridGetText(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column,
                                     TVSTTextType, WideString& CellText) {
    const TDBRec* rec = Sender->GetNodeData<TDBRec>(Node);
    CellText = rec && Column == 1 ? AnsiToWide(rec->DB_NAME) : WideString();
}

// Column 0 carries the mark, and a negative index, the tree's value for no column, is treated
// alike. For other cells ImageIndex is left as the tree passed it.
void TDB_Form::Databases_GridGetImageIndex(TBaseVirtualTree* Sender, PVirtualNode Node, TVTImageKind,
                                           TColumnIndex Column, bool&, int& ImageIndex) {
    const TDBRec* rec = Sender->GetNodeData<TDBRec>(Node);
    if (rec && Column <= 0 && rec->IsProtected) ImageIndex = kProtectedImage;
}

void TDB_Form::Databases_GridGetHint(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column,
                                     TVTTooltipLineBreakStyle&, WideString& HintText) {
    const TDBRec* rec = Sender->GetNodeData<TDBRec>(Node);
    if (rec && Column <= 0 && rec->IsProtected) HintText = AnsiToWide("База данных защищена паролем"_cp);
}

// Destroys the record in place to release its string; the memory under it belongs to the tree and
// must not be deleted here.
void TDB_Form::Databases_GridFreeNode(TBaseVirtualTree* Sender, PVirtualNode Node) {
    if (auto* rec = Sender->GetNodeData<TDBRec>(Node)) rec->~TDBRec();
}

// A double click bypasses OK_But, which is disabled for an empty list, so the emptiness is tested
// here again.
void TDB_Form::Databases_GridDblClick(TObject* Sender) {
    if (Databases_Grid->GetRootNodeCount() > 0) OK_ButClick(Sender);
}

// Uses the row just for its DB_ID and reads the record through List, so the name and password come
// from there and not from the grid's copy.
bool TDB_Form::ReadSelectedDatabase(TDatabase& Selected) {
    PVirtualNode node = Databases_Grid->GetFirstSelected();
    const TDBRec* rec = node ? Databases_Grid->GetNodeData<TDBRec>(node) : nullptr;
    return rec && List->ReadDatabase(rec->DB_ID, Selected);
}

// InputPassword works on a copy, so the caller's password stays as it was read.
bool TDB_Form::CheckDatabasePassword(const AnsiString& Password) {
    if (Password.empty()) return true;
    AnsiString typed = Password;
    return InputPassword("Ввод пароля"_cp, typed, false);
}

bool TDB_Form::ReadSelectedWithPassword(TDatabase& Selected) {
    return ReadSelectedDatabase(Selected) && CheckDatabasePassword(Selected.DB_PASSWORD);
}

// The record read here serves the password check and is then dropped; ChooseDatabase reads it
// again after the window closes, without asking a second time.
void TDB_Form::OK_ButClick(TObject*) {
    TDatabase selected;
    if (ReadSelectedWithPassword(selected)) SetModalResult(mrOk);
}

void TDB_Form::Cancel_ButClick(TObject*) {
    SetModalResult(mrCancel);
}

void TDB_Form::AddDBClick(TObject*) {
    TDatabase added;
    // An id of -1 from AddDatabase means the add failed and keeps the card open. On success the
    // new id travels back through the card into added, so that RefreshList can focus the new row.
    const bool stored = EditDatabaseCard(added, [this](TDatabase& Typed) {
        Typed.DB_ID = List->AddDatabase(Typed);
        return Typed.DB_ID != -1;
    });
    if (stored) RefreshList(added.DB_ID);
}

// The password is asked for before the card opens, because the card is filled with the stored name
// and password.
void TDB_Form::EditDBClick(TObject*) {
    TDatabase edited;
    if (!ReadSelectedWithPassword(edited)) return;
    const bool stored =
        EditDatabaseCard(edited, [this](TDatabase& Typed) { return List->UpdateDatabase(Typed) != -1; });
    if (!stored) return;
    // An edit of the database open in the main window is kept aside, so that ChooseDatabase can
    // hand it back even if the user then cancels the chooser.
    if (edited.DB_ID == Database.DB_ID) {
        Database = edited;
        OpenDatabaseEdited = true;
    }
    RefreshList(edited.DB_ID);
}

// Asks for confirmation first, then for the password, and only then refuses the open database.
// MB_DEFBUTTON2 makes "No" the default answer, so a hasty Enter deletes nothing.
void TDB_Form::DelDBClick(TObject*) {
    if (MessageBox("При удалении удалятся все тестируемые, а также их результаты в удаляемой базе данных. "
                   "Вы действительно желаете удалить базу данных. "_cp,
                   "Подтверждение удаления базы данных"_cp,
                   MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    TDatabase selected;
    if (!ReadSelectedWithPassword(selected)) return;
    if (selected.DB_ID == Database.DB_ID) {
        MessageBox("Невозможно удалить открытую базу данных!"_cp, "Ошибка!"_cp, MB_OK | MB_ICONWARNING);
        return;
    }
    // After a deletion no particular row is wanted: -1 makes RefreshList focus the first one left.
    if (List->DeleteDatabase(selected.DB_ID) != -1) RefreshList(-1);
}

// Replaces any work still waiting. The grid's window procedure is wrapped; its first WM_PAINT
// posts kPaintedMessage to this window, whose WndProc then calls RunPendingWork. If the grid has
// painted already, nothing is posted and the work waits for a direct call to RunPendingWork.
void TDB_Form::RunAfterFirstPaint(std::function<void()> Work) {
    FAfterFirstPaint = std::move(Work);
    if (!FAfterFirstPaint || FPainted) return;
    // The list paints last of the window's parts, in the same pass.
    TWndMethod list = Databases_Grid->WindowProc();
    Databases_Grid->SetWindowProc([this, list](TMessage& Message) {
        if (list)
            list(Message);
        else
            Databases_Grid->WndProc(Message);
        // FPainted lets the message be posted once, however often the grid paints later.
        if (Message.Msg == WM_PAINT && !FPainted) {
            FPainted = true;
            // The work waits until the pass has been put on the screen.
            PostMessage(this, kPaintedMessage, 0, 0);
        }
    });
}

// Safe to call repeatedly, from WndProc and again after ShowModal: the second call finds nothing
// to do.
void TDB_Form::RunPendingWork() {
    if (!FAfterFirstPaint) return;
    std::function<void()> work = std::move(FAfterFirstPaint);
    // Emptied before the work runs, so that a call made from within it does not start it twice.
    // The explicit null is needed because a moved-from std::function is not guaranteed to be
    // empty.
    FAfterFirstPaint = nullptr;
    work();
}

void TDB_Form::WndProc(TMessage& Message) {
    if (Message.Msg == kPaintedMessage) {
        RunPendingWork();
        return;
    }
    TForm::WndProc(Message);
}

// HandleNeeded creates the window without showing it. List is still null here, so the list must
// not be refreshed until ChooseDatabase has set it.
std::unique_ptr<TDB_Form> NewDatabaseChooser() {
    auto chooser = std::make_unique<TDB_Form>(nullptr);
    chooser->HandleNeeded();
    return chooser;
}

bool ChooseDatabase(TDatabase& Database) {
    return ChooseDatabase(Database, std::make_unique<TDB_Form>(nullptr));
}

// Takes over the chooser for one use. Locals are destroyed in reverse order: the guard clears List
// first, then the list goes, then the chooser, so the window does not keep a pointer to a dead
// list.
bool ChooseDatabase(TDatabase& Database, std::unique_ptr<TDB_Form> Chooser, std::function<void()> WhenShown) {
    auto chooser = std::move(Chooser);
    chooser->Database = Database;
    TListDatabases list;
    chooser->List = &list;
    TScopeGuard forget([&] { chooser->List = nullptr; });
    // A list opened just now is not read again: each read starts a
    // transaction, which the engine writes to the disk at once.
    chooser->RefreshList(Database.DB_ID, !list.OpenedHere());
    chooser->RunAfterFirstPaint(std::move(WhenShown));
    const bool chosen = chooser->ShowModal() == mrOk;
    chooser->RunPendingWork();
    // The closed window still holds its grid and selection, and List is still set, so the chosen
    // record can be read now. If that read fails, the result is the same as for a cancelled
    // choice.
    if (chosen && chooser->ReadSelectedDatabase(Database)) return true;
    // The open database keeps the name and password it was given here.
    if (chooser->OpenDatabaseEdited) Database = chooser->Database;
    return false;
}
