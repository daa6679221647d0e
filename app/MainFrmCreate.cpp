// Building the main window: its pictures, actions, menus, tool bars, pages,
// grids and status bar, as they were laid out at design time.
#include <vector>

#include "app/MainFrm.h"
#include "app/MainFrm_p.h"

namespace {

// Builds the main window's components in code, each owned by the window, and ties their events to
// its handler methods. The constructor sets the order: the picture list, the actions that use it,
// the menus and tool bars that show the actions, the status bar, the pages with their grids, and
// last the stored window placement. The steps share the window's pointer fields, which hold
// nothing usable until the step that fills them has run. The grids come out without columns or
// rows; CreateMainForm asks for those afterwards. The destructor takes the grids down before
// anything else.
constexpr int kImageSize = 16;
constexpr int kFormWidth = 820;
constexpr int kFormHeight = 560;
constexpr int kMinWidth = 750;
constexpr int kMinHeight = 380;
constexpr int kToolBarHeight = 26;
constexpr int kStripHeight = 22;
constexpr int kStripLabelLeft = 8;
constexpr int kStripLabelTop = 4;
constexpr int kHeaderHeight = 25;
// Positions in Main_ImageList, the same list the ImageIndex values of the actions point into, so
// reordering the pictures touches both.
constexpr int kUsersTabImage = 24;
constexpr int kGroupsTabImage = 11;
// One entry makes one panel of the status bar. The first, 350 wide, must stay: UpdateTitle writes
// the database name into panel 0.
constexpr int kStatusPanelWidths[] = {350, 220, 250};
// Colour slots of the grids.
constexpr int kUnfocusedSelectionColor = 6;
constexpr int kUnfocusedSelectionBorderColor = 10;

// One row of the table CreateActions turns into actions: what the action shows, the key that
// starts it, the window field that keeps it and the method it runs.
struct TActionSpec {
    // A pointer to member, not to an object: it names which TAction* field of the window receives
    // the new action, so one loop can fill them all.
    TAction* TMain_Form::*Field;
    const char* Name;
    AnsiString Caption;
    AnsiString Hint;
    TShortCut ShortCut;
    int ImageIndex;
    // The window's method for the action, also a pointer to member; it is called on the window the
    // action was made for.
    void (TMain_Form::*Execute)(TObject*);
};

// "Tarvik" in straight double quotation marks.
AnsiString QuotedMaker() {
    return "\"Tarvik\"";
}

} // namespace

// Leaves a complete but empty window. Nothing here needs a database or TarvikApplication;
// CreateMainForm sets those and fills the grids once the constructor has returned.
TMain_Form::TMain_Form(TComponent* AOwner) : TForm(AOwner) {
    SetName("Main_Form");
    SetCaption(MainCaption());
    SetPosition(TPosition::poScreenCenter);
    SetBounds(0, 0, kFormWidth, kFormHeight);
    Constraints()->SetMinWidth(kMinWidth);
    Constraints()->SetMinHeight(kMinHeight);
    // Closing passes CloseQuery first and then comes here, where FormClose stores the grids'
    // layouts and ends the batch of settings that CloseQuery began.
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };

    Main_ImageList = new TImageList(this);
    Main_ImageList->SetName("Main_ImageList");
    Main_ImageList->SetSize(kImageSize, kImageSize);
    // The picture size is set before the data is added. The highest position used is 24, the
    // testee tab's, so the data has to hold at least 25 pictures.
    Main_ImageList->AddImageData(MainImagesPng, MainImagesPng_SIZE);

    // The order of these three is fixed: the actions take Main_ImageList, and the menus and tool
    // bars copy the action pointers as they are at that moment, so an action made later would not
    // reach them.
    CreateActions();
    CreateMenus();
    CreateToolBars();

    Main_StatusBar = new TStatusBar(this);
    Main_StatusBar->SetName("Main_StatusBar");
    Main_StatusBar->SetParent(this);
    Main_StatusBar->SetAlign(TAlign::alBottom);
    // Adds the panels from left to right, so the position in the width table is the panel's index.
    for (int width : kStatusPanelWidths)
        Main_StatusBar->Panels()->Add()->SetWidth(width);

    // The pages fill what the tool bars and the status bar leave of the window, as the page
    // control is aligned to the client area.
    CreatePages();

    // The window's place, size and state, kept in the settings store.
    Main_AppStorage = new TJvAppRegistryStorage(this);
    Main_AppStorage->SetName("Main_AppStorage");
    Main_AppStorage->SetRoot("Software\\Tarvik\\Luvora");
    // The storage says where settings are kept, the form storage what is kept: the window's
    // placement, in its own Main_Form path so that it stays apart from other settings under the
    // same root.
    Main_FormStorage = new TJvFormStorage(this);
    Main_FormStorage->SetName("Main_FormStorage");
    Main_FormStorage->SetAppStorage(Main_AppStorage);
    Main_FormStorage->SetAppStoragePath("Main_Form\\");
    // A form read from a resource gets this call from the loader once its properties are set. Here
    // the components are made by hand, so the call is too, and it has to follow the storage and
    // path it relies on.
    Main_FormStorage->Loaded();
}

// Only the grids need deleting by hand; the other components belong to the window and go with it
// in the base class. By then FUsers and FTeams are already destroyed, so a grid left until that
// point would call handlers that reach dead state.
TMain_Form::~TMain_Form() {
    // The grids free their records through this window's handlers: they go
    // while the window is whole.
    delete Users_Grid;
    // A component deleted early takes itself off its owner's list, so the base class does not free
    // the grids a second time.
    delete Teams_Grid;
    // No event is tied to FormDestroy, so it is called directly. It drops the column objects of
    // both grids, and coming after the deletes it leaves them in place for handlers that run while
    // the nodes are freed.
    FormDestroy(this);
}

// Makes the actions from a table and stores each in its field. Whether an action is enabled is not
// decided here but in UpdatePageActions, by the page in view and the rows of its grid.
void TMain_Form::CreateActions() {
    Main_ActionList = new TActionList(this);
    Main_ActionList->SetName("Main_ActionList");
    Main_ActionList->SetImages(Main_ImageList);
    // Some keys appear twice: Ctrl+Ins, Del and Ctrl+R each belong to a testee action and a group
    // action. That works because UpdatePageActions and UpdateTesteeResultActions keep the pair
    // from being enabled together; a new shared key needs the same care. Ins belongs to
    // NewUser_SmallAction alone, which stays enabled on both pages.
    const TActionSpec specs[] = {
        {&TMain_Form::NewDB_SmallAction, "NewDB_SmallAction", "&Создать..."_cp,
         "Создать новую базу данных"_cp, ShortCut('N', ssCtrl), 0, &TMain_Form::NewDBExecute},
        {&TMain_Form::OpenDB_SmallAction, "OpenDB_SmallAction", "&Открыть..."_cp, "Открыть базу данных"_cp,
         ShortCut('O', ssCtrl), 1, &TMain_Form::OpenDBExecute},
        {&TMain_Form::Exit_SmallAction, "Exit_SmallAction", "&Выход"_cp, "Выход"_cp, scNone, -1,
         &TMain_Form::Exit_ActionExecute},
        {&TMain_Form::NewUser_SmallAction, "NewUser_SmallAction", "&Добавить..."_cp, "Добавить"_cp,
         ShortCut(VK_INSERT, 0), 2, &TMain_Form::AddTestExecute},
        {&TMain_Form::EditUser_SmallAction, "EditUser_SmallAction", "&Изменить..."_cp, "Изменить"_cp,
         ShortCut(VK_INSERT, ssCtrl), 3, &TMain_Form::EditTestExecute},
        {&TMain_Form::DelUser_SmallAction, "DelUser_SmallAction", "&Удалить..."_cp, "Удалить"_cp,
         ShortCut(VK_DELETE, 0), 4, &TMain_Form::DelTestExecute},
        {&TMain_Form::FindUser_SmallAction, "FindUser_SmallAction", "&Найти..."_cp, "Найти"_cp,
         ShortCut('F', ssCtrl), 5, &TMain_Form::SeekTestExecute},
        {&TMain_Form::StartTest_SmallAction, "StartTest_SmallAction", "Новое тестирование..."_cp,
         "Начать тестирование"_cp, ShortCut('T', ssCtrl), 7, &TMain_Form::StartTest_SmallActionExecute},
        {&TMain_Form::Blank_Action, "Blank_Action", "Ввод с бланка..."_cp,
         "Ввод данных тестирования с бланка"_cp, scNone, 16, &TMain_Form::Blank_ActionExecute},
        {&TMain_Form::ResultTest_SmallAction, "ResultTest_SmallAction", "Результаты..."_cp,
         "Результаты тестирования"_cp, ShortCut('R', ssCtrl), 9, &TMain_Form::ResultTestExecute},
        {&TMain_Form::Dynamics_Action, "Dynamics_Action", "Динамика..."_cp, "", scNone, 23,
         &TMain_Form::Dynamics_ActionExecute},
        {&TMain_Form::TeamBlank_Action, "TeamBlank_Action", "Создать..."_cp, "", scNone, 20,
         &TMain_Form::TeamBlank_ActionExecute},
        {&TMain_Form::TeamEditBl_Action, "TeamEditBl_Action", "Изменить..."_cp,
         "Изменить групповую обработку"_cp, ShortCut(VK_INSERT, ssCtrl), 22,
         &TMain_Form::TeamEditBl_ActionExecute},
        {&TMain_Form::TeamDelTest_Action, "TeamDelTest_Action", "Удалить..."_cp,
         "Удалить результаты групповой обработки"_cp, ShortCut(VK_DELETE, 0), 21,
         &TMain_Form::TeamDelTest_ActionExecute},
        {&TMain_Form::TeamRes_Action, "TeamRes_Action", "Результаты..."_cp,
         "Отобразить результаты группового тестирования"_cp, ShortCut('R', ssCtrl), 9,
         &TMain_Form::TeamRes_ActionExecute},
        {&TMain_Form::Options_SmallAction, "Options_SmallAction", "&Настройка..."_cp,
         "Настройка программы"_cp, scNone, 10, &TMain_Form::OptionExecute},
        {&TMain_Form::Help_SmallAction, "Help_SmallAction", "&Содержание"_cp, "Помощь по программе"_cp,
         ShortCut(VK_F1, 0), 12, &TMain_Form::HelpExecute},
        {&TMain_Form::Internet_SmallAction, "Internet_SmallAction", QuotedMaker() + " в &Интернете"_cp,
         "Открыть сайт "_cp + QuotedMaker(), scNone, 13, &TMain_Form::InternetHelpExecute},
        {&TMain_Form::About_SmallAction, "About_SmallAction", "О программе..."_cp, "О программе..."_cp,
         scNone, -1, &TMain_Form::AboutExecute},
    };
    for (const TActionSpec& spec : specs) {
        auto* action = new TAction(this);
        action->SetName(spec.Name);
        action->SetActionList(Main_ActionList);
        action->SetCaption(spec.Caption);
        action->SetHint(spec.Hint);
        action->SetShortCut(spec.ShortCut);
        // The position in Main_ImageList; -1, as for leaving the program and the About window,
        // means no picture.
        action->SetImageIndex(spec.ImageIndex);
        // The method pointer is copied into the handler. The table is local and gone when
        // CreateActions returns, so a handler that referred to spec would read freed memory at the
        // first click.
        action->OnExecute = [this, execute = spec.Execute](TObject* Sender) { (this->*execute)(Sender); };
        // Fills the field the row names: for the first row this is the same as NewDB_SmallAction =
        // action.
        this->*spec.Field = action;
    }
}

// Builds the main menu and the grids' context menu from the actions. The items carry no captions
// or handlers of their own, so a change to an action shows in each place that uses it.
void TMain_Form::CreateMenus() {
    Main_MainMenu = new TMainMenu(this);
    Main_MainMenu->SetName("Main_MainMenu");
    Main_MainMenu->SetImages(Main_ImageList);
    // nullptr is a separator.
    auto menu = [this](const char* Name, const AnsiString& Caption, std::vector<TAction*> Items) {
        auto* top = new TMenuItem(this);
        top->SetName(Name);
        top->SetCaption(Caption);
        // Top menus appear in the order of the calls below, as each is added at the end.
        Main_MainMenu->Items()->Add(top);
        for (TAction* action : Items) {
            auto* item = new TMenuItem(this);
            if (action)
                item->SetAction(action);
            else
                item->SetCaption("-");
            top->Add(item);
        }
        return top;
    };
    DB_MenuItem = menu("DB_MenuItem", "База данных"_cp,
                       {NewDB_SmallAction, OpenDB_SmallAction, nullptr, Exit_SmallAction});
    // This menu and the testing menu are hidden as a whole while the group page is in view.
    Users_MenuItem =
        menu("Users_MenuItem", "Тестируемые"_cp,
             {NewUser_SmallAction, EditUser_SmallAction, DelUser_SmallAction, nullptr, FindUser_SmallAction});
    Testing_MenuItem = menu(
        "Testing_MenuItem", "Тестирование"_cp,
        {StartTest_SmallAction, Blank_Action, nullptr, ResultTest_SmallAction, nullptr, Dynamics_Action});
    // The first item must stay TeamBlank_Action. On the testee page UpdatePageActions hides the
    // items from index 1 on, here 1 to 4 with the separator at 3, and leaves index 0 so that a
    // group entry can be made from selected testees.
    Teams_MenuItem = menu("Teams_MenuItem", "Групповая обработка"_cp,
                          {TeamBlank_Action, TeamEditBl_Action, TeamDelTest_Action, nullptr, TeamRes_Action});
    Service_MenuItem = menu("Service_MenuItem", "Сервис"_cp, {Options_SmallAction});
    Help_MenuItem = menu("Help_MenuItem", "Помощь"_cp,
                         {Help_SmallAction, Internet_SmallAction, nullptr, About_SmallAction});
    SetMenu(Main_MainMenu);

    // Both grids get this menu through OnGetPopupMenu in NewGrid. Its items are testee actions, so
    // on the group page changing and deleting are disabled while adding stays on.
    Users_PopupMenu = new TPopupMenu(this);
    Users_PopupMenu->SetName("Users_PopupMenu");
    Users_PopupMenu->SetImages(Main_ImageList);
    // The cast is needed because the loop deduces one element type from the braces, and a bare
    // nullptr has a type of its own. The menus above pass a typed vector and do without it.
    for (TAction* action :
         {NewUser_SmallAction, EditUser_SmallAction, static_cast<TAction*>(nullptr), DelUser_SmallAction}) {
        auto* item = new TMenuItem(this);
        if (action)
            item->SetAction(action);
        else
            item->SetCaption("-");
        Users_PopupMenu->Items()->Add(item);
    }
}

// Makes one bar at the top of the window with the buttons in the order given. Each pair holds the
// action, null for a separator, and whether the caption is shown beside the image.
TToolBar* TMain_Form::NewToolBar(const char* Name, const std::vector<std::pair<TAction*, bool>>& Buttons) {
    auto* bar = new TToolBar(this);
    bar->SetName(Name);
    bar->SetParent(this);
    bar->SetAlign(TAlign::alTop);
    bar->SetHeight(kToolBarHeight);
    bar->SetImages(Main_ImageList);
    // Captions are switched on for the bar as a whole, and each button then sets its own below.
    bar->SetShowCaptions(true);
    bar->SetList(true);
    // A button with its image alone says what it does when the mouse rests
    // on it.
    bar->SetShowHint(true);
    // A button without an action is a separator; false: the image alone.
    for (const auto& [action, caption] : Buttons) {
        auto* button = new TToolButton(this);
        button->SetParent(bar);
        if (action) {
            button->SetAction(action);
            button->SetShowCaption(caption);
        } else {
            // The caption flag is not read for a separator, so its value in the tables is of no
            // account.
            button->SetStyle(TToolButtonStyle::tbsSeparator);
        }
    }
    return bar;
}

// Makes both bars, though one at a time is seen: UpdatePageActions shows the testee bar exactly
// when the group bar is hidden. Actions on both bars, such as opening a database, are the same
// objects and so share their state.
void TMain_Form::CreateToolBars() {
    TAction* const separator = nullptr;
    Teams_ToolBar = NewToolBar("Teams_ToolBar", {{NewDB_SmallAction, false},
                                                 {OpenDB_SmallAction, true},
                                                 {separator, true},
                                                 {TeamBlank_Action, true},
                                                 {TeamEditBl_Action, false},
                                                 {TeamDelTest_Action, true},
                                                 {separator, true},
                                                 {FindUser_SmallAction, true},
                                                 {separator, true},
                                                 {TeamRes_Action, true},
                                                 {separator, true},
                                                 {Help_SmallAction, false}});
    Users_ToolBar = NewToolBar("Users_ToolBar", {{NewDB_SmallAction, false},
                                                 {OpenDB_SmallAction, true},
                                                 {separator, true},
                                                 {NewUser_SmallAction, true},
                                                 {EditUser_SmallAction, false},
                                                 {DelUser_SmallAction, true},
                                                 {separator, true},
                                                 {FindUser_SmallAction, true},
                                                 {separator, true},
                                                 {StartTest_SmallAction, true},
                                                 {Blank_Action, false},
                                                 {ResultTest_SmallAction, true},
                                                 {separator, true},
                                                 {Help_SmallAction, false}});
    // The group bar lies above the testee bar.
    Users_ToolBar->SetTop(kToolBarHeight);
}

// Makes the two pages, puts a grid on each and links the grids to the state the window keeps for
// them.
void TMain_Form::CreatePages() {
    Main_PageControl = new TAdvPageControl(this);
    Main_PageControl->SetName("Main_PageControl");
    Main_PageControl->SetParent(this);
    Main_PageControl->SetAlign(TAlign::alClient);
    Main_PageControl->SetTabPosition(TTabPosition::tpBottom);
    Main_PageControl->SetHotTrack(true);
    TFont activeFont;
    activeFont.SetName("Tahoma");
    activeFont.SetStyle(fsBold);
    Main_PageControl->SetActiveFont(&activeFont);
    Main_PageControl->SetImages(Main_ImageList);
    Main_PageControl->SetTabBackGroundColor(clBtnFace);
    Main_PageControl->SetTabOverlap(0);
    Main_PageControl->SetMultiLine(true);
    // Leads to UpdatePageActions, which reads both grids, so a page should be switched only once
    // this method has finished. CreateMainForm does so first through ShowFirstPage.
    Main_PageControl->OnChange = [this](TObject* Sender) { Main_PageControlChange(Sender); };

    // Makes one page with its gradient strip and title. Strip and Label are references to the
    // window's fields and are filled here, while the sheet itself is returned.
    auto page = [this](const char* Name, const AnsiString& Caption, int Image, const char* LabelName,
                       const AnsiString& Title, TControl*& Strip, TLabel*& Label) {
        auto* sheet = new TAdvTabSheet(this);
        sheet->SetName(Name);
        sheet->SetPageControl(Main_PageControl);
        sheet->SetCaption(Caption);
        sheet->SetImageIndex(Image);
        Strip = NewCaptionStrip(this, sheet, kStripHeight);
        Label = new TLabel(this);
        Label->SetName(LabelName);
        Label->SetParent(sheet);
        // Lets the gradient of the strip show behind the title, which sits at 8, 4 within the
        // strip's height of 22.
        Label->SetTransparent(true);
        Label->Font()->SetStyle(fsBold);
        Label->SetBounds(kStripLabelLeft, kStripLabelTop, 0, 0);
        Label->SetCaption(Title);
        return sheet;
    };
    // The testee page has to be made first: ShowFirstPage opens index 0, and TesteePageActive
    // compares the page in view with Users_TabSheet.
    Users_TabSheet = page("Users_TabSheet", "Индивидуальное тестирование "_cp, kUsersTabImage, "Users_Label",
                          "Тестируемые"_cp, Users_Strip, Users_Label);
    Groups_TabSheet = page("Groups_TabSheet", "Групповая обработка"_cp, kGroupsTabImage, "Groups_Label",
                           "Группы"_cp, Groups_Strip, Groups_Label);

    Users_Grid = NewGrid("Users_Grid", Users_TabSheet);
    // Mouse presses and selection changes have a handler for each grid, so they are tied here and
    // not in NewGrid with the shared ones.
    Users_Grid->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        Users_GridMouseDown(Sender, Button, Shift, X, Y);
    };
    Users_Grid->OnChange = [this](TBaseVirtualTree* Sender, PVirtualNode Node) {
        Users_GridChange(Sender, Node);
    };
    Teams_Grid = NewGrid("Teams_Grid", Groups_TabSheet);
    Teams_Grid->OnMouseDown = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        Teams_GridMouseDown(Sender, Button, Shift, X, Y);
    };
    Teams_Grid->OnChange = [this](TBaseVirtualTree* Sender, PVirtualNode Node) {
        Teams_GridChange(Sender, Node);
    };

    // One header menu serves both grids; its handler is told by Sender which grid the column
    // belongs to.
    VTHeaderPopupMenu1 = new TVTHeaderPopupMenu(this);
    VTHeaderPopupMenu1->SetName("VTHeaderPopupMenu1");
    VTHeaderPopupMenu1->OnAddHeaderPopupItem = [this](TBaseVirtualTree* Sender, TColumnIndex Column,
                                                      TAddPopupItemType& Cmd) {
        VTHeaderPopupMenu1AddHeaderPopupItem(Sender, Column, Cmd);
    };
    Users_Grid->Header()->SetPopupMenu(VTHeaderPopupMenu1);
    Teams_Grid->Header()->SetPopupMenu(VTHeaderPopupMenu1);
    // Until here the Grid pointers of both states are null. Their Columns remain empty until after
    // the constructor.
    FUsers.Grid = Users_Grid;
    FTeams.Grid = Teams_Grid;
}

// Makes a grid that fills the rest of its page. The handlers named after Users_Grid serve the
// group grid as well, so they must go by Sender and not assume testees.
TVirtualStringTree* TMain_Form::NewGrid(const char* Name, TWinControl* Sheet) {
    auto* grid = new TVirtualStringTree(this);
    grid->SetName(Name);
    grid->SetParent(Sheet);
    grid->SetAlign(TAlign::alClient);
    TVTHeader* header = grid->Header();
    header->SetHeight(kHeaderHeight);
    header->SetStyle(hsXPStyle);
    header->SetOptions({hoColumnResize, hoDblClickResize, hoDrag, hoHotTrack, hoShowSortGlyphs, hoVisible});
    TStringTreeOptions* options = grid->TreeOptions();
    // Selecting several rows is what lets the delete actions take more than one and lets a group
    // entry be made from testees. The right click selects too, so the context menu acts on the row
    // under the mouse.
    options->SetSelectionOptions({toMultiSelect, toFullRowSelect, toRightClickSelect, toExtendedFocus});
    options->SetPaintOptions({toShowHorzGridLines, toShowVertGridLines, toHideFocusRect, toThemeAware});
    // The rows form a flat list, so no room is kept for tree levels.
    grid->SetIndent(0);
    grid->DrawSelectionMode = smBlendedRectangle;
    // These two colours keep the selected rows visible while the focus is elsewhere, for instance
    // in a menu or another window.
    grid->Colors()->SetColor(kUnfocusedSelectionColor, clGrayText);
    grid->Colors()->SetColor(kUnfocusedSelectionBorderColor, clHighlight);
    grid->HintMode = hmTooltip;
    grid->SetShowHint(true);
    // Each node has room for one TRecord in memory the grid manages by size alone. The grid runs
    // no destructor on it, so what a record holds has to be released in OnFreeNode. The size must
    // be set before the first node is added.
    grid->SetNodeDataSize(int(sizeof(TRecord)));

    grid->OnInitNode = [this](TBaseVirtualTree* Sender, PVirtualNode ParentNode, PVirtualNode Node,
                              TVirtualNodeInitStates& InitialStates) {
        Users_GridInitNode(Sender, ParentNode, Node, InitialStates);
    };
    // The grid stores no text of its own; it asks for a cell's text whenever it needs it.
    grid->OnGetText = [this](TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column,
                             TVSTTextType TextType, WideString& CellText) {
        Users_GridGetText(Sender, Node, Column, TextType, CellText);
    };
    // Sorting calls this for pairs of rows; the sign of Result gives their order, and 0 means
    // equal.
    grid->OnCompareNodes = [this](TBaseVirtualTree* Sender, PVirtualNode Node1, PVirtualNode Node2,
                                  TColumnIndex Column, int& Result) {
        Users_GridCompareNodes(Sender, Node1, Node2, Column, Result);
    };
    grid->OnHeaderClick = [this](TVTHeader* Sender, TColumnIndex Column, TMouseButton Button,
                                 TShiftState Shift, int X,
                                 int Y) { Users_GridHeaderClick(Sender, Column, Button, Shift, X, Y); };
    grid->OnBeforeCellPaint = [this](TBaseVirtualTree* Sender, TCanvas* TargetCanvas, PVirtualNode Node,
                                     TColumnIndex Column, TRect CellRect) {
        Users_GridBeforeCellPaint(Sender, TargetCanvas, Node, Column, CellRect);
    };
    grid->OnAfterCellPaint = [this](TBaseVirtualTree* Sender, TCanvas* TargetCanvas, PVirtualNode Node,
                                    TColumnIndex Column, TRect CellRect) {
        TestedUsers_GridAfterCellPaint(Sender, TargetCanvas, Node, Column, CellRect);
    };
    // Called for each node that goes, both when the rows are cleared and when the destructor
    // deletes the grid.
    grid->OnFreeNode = [this](TBaseVirtualTree* Sender, PVirtualNode Node) {
        Users_GridFreeNode(Sender, Node);
    };
    // The context menu of both grids, shown once the right click has chosen
    // its row.
    grid->OnGetPopupMenu = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex, TPoint, bool&,
                                  TPopupMenu*& PopupMenu) { PopupMenu = Users_PopupMenu; };
    return grid;
}
