// The action framework and the control panel: when each action is enabled,
// which editor it works on, the panel of each window kept apart from the
// others', the language of the captions, and the references forgotten when
// their components go.
#include <gtest/gtest.h>

#include "ActionTesting.h"
#include "DialogTesting.h"
#include "richtext/editor/control/RVTableInplaceEdit.h"
#include "richtext/editor/tables/RVTable.h"
#include "richtext/editor/tables/RVTableRegister.h"

namespace {

// Remembers the editor of every run.
class TRecordingAction : public TrvAction {
public:
    using TrvAction::TrvAction;
    // Records what GetControl makes of the target instead of the target itself, so the tests see
    // the editor the action really works on after its own and the panel's references have had
    // their say.
    void ExecuteTarget(TObject* Target) override { Runs.push_back(GetControl(Target)); }
    std::vector<TCustomZoroZudoEdit*> Runs;
};

enum class TKind { Save, SaveAs, Print, PageSetup };

// Adds an action of the given kind to the window, so a table of cases can name actions by value.
// The four enumerators all return inside the switch; the nullptr after it is reached only by a
// value outside the enumeration.
TrvCustomAction* MakeAction(TActionWindow& W, TKind Kind) {
    switch (Kind) {
    case TKind::Save:
        return W.Add<TrvActionSave>();
    case TKind::SaveAs:
        return W.Add<TrvActionSaveAs>();
    case TKind::Print:
        return W.Add<TrvActionPrint>();
    case TKind::PageSetup:
        return W.Add<TrvActionPageSetup>();
    }
    return nullptr;
}

class ActionFramework : public ActionTest {};

// Each row gives the settings and the expected answer. Turning the panel's actions off or
// disabling the action itself wins over everything else. Saving asks for neither items nor a
// printer; printing needs both but no print component on the panel; page setup needs the panel's
// print component and a printer.
TEST_F(ActionFramework, EachActionIsEnabledAsItsSettingsSay) {
    struct TCase {
        const char* Name;
        TKind Kind;
        bool ActionsEnabled;
        bool Disabled;
        bool Items;
        bool APrinter;
        bool PanelPrint;
        bool Enabled;
    };
    const TCase cases[] = {
        {"save", TKind::Save, true, false, true, true, false, true},
        {"save, empty document", TKind::Save, true, false, false, false, false, true},
        {"save, actions off", TKind::Save, false, false, true, true, true, false},
        {"save, disabled", TKind::Save, true, true, true, true, true, false},
        {"save as", TKind::SaveAs, true, false, true, true, false, true},
        {"save as, actions off", TKind::SaveAs, false, false, true, true, false, false},
        {"print", TKind::Print, true, false, true, true, false, true},
        {"print, empty document", TKind::Print, true, false, false, true, false, false},
        {"print, no printer", TKind::Print, true, false, true, false, false, false},
        {"print, actions off", TKind::Print, false, false, true, true, false, false},
        {"print, disabled", TKind::Print, true, true, true, true, false, false},
        {"page setup", TKind::PageSetup, true, false, true, true, true, true},
        {"page setup, no print component", TKind::PageSetup, true, false, true, true, false, false},
        {"page setup, no printer", TKind::PageSetup, true, false, true, false, true, false},
        {"page setup, actions off", TKind::PageSetup, false, false, true, true, true, false},
        {"page setup, disabled", TKind::PageSetup, true, true, true, true, true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh window for every row, so no panel setting leaks from one case into the next.
        // Three items or none stand for a filled and an empty document.
        TActionWindow w(c.Items ? 3 : 0);
        // Set in every round, because the printer belongs to the fixture and would keep the names
        // of the row before.
        Printer.Names = c.APrinter ? std::vector<AnsiString>{"Recording printer"} : std::vector<AnsiString>{};
        // The component exists on the form in every row; only some rows tell the panel about it.
        // "page setup, no print component" therefore shows that the panel's reference counts, not
        // the mere presence of a TRVPrint.
        auto* print = new TRVPrint(&w.Form);
        if (c.PanelPrint) w.Panel->SetRVPrint(print);
        w.Panel->ActionsEnabled = c.ActionsEnabled;
        TrvCustomAction* action = MakeAction(w, c.Kind);
        action->Disabled = c.Disabled;
        // Starts from the opposite of the expected state, so a row passes only if UpdateTarget
        // really sets the value. Without this an update that did nothing could pass by luck.
        action->SetEnabled(!c.Enabled);
        ASSERT_TRUE(action->HandlesTarget(w.Editor));
        action->UpdateTarget(w.Editor);
        EXPECT_EQ(action->Enabled(), c.Enabled);
    }
}

// The choice is tested from the weakest source to the strongest: first the target alone, then the
// panel's default control, then the action's own control. Each later setting overrides the ones
// before while they stay in place.
TEST_F(ActionFramework, TheEditorIsTheActionsOwnThenThePanelsThenTheTarget) {
    TActionWindow w;
    auto* other = new TZoroZudoEdit(&w.Form);
    auto* button = new TButton(&w.Form);
    auto* action = w.Add<TRecordingAction>();

    EXPECT_TRUE(action->HandlesTarget(w.Editor));
    // With no editor named by the action or the panel, the target must be an editor itself, so a
    // button is turned down. Once either of them names one, the same button is accepted.
    EXPECT_FALSE(action->HandlesTarget(button));
    EXPECT_EQ(action->GetControl(w.Editor), w.Editor);

    w.Panel->SetDefaultControl(other);
    EXPECT_TRUE(action->HandlesTarget(button));
    EXPECT_EQ(action->GetControl(w.Editor), other);

    action->SetControl(w.Editor);
    EXPECT_TRUE(action->HandlesTarget(button));
    EXPECT_EQ(action->GetControl(other), w.Editor);

    // The references go with their components.
    delete other;
    // The panel must drop its pointer here, since the next steps ask it again for an editor; a
    // kept pointer would lead to a deleted object.
    EXPECT_EQ(w.Panel->DefaultControl(), nullptr);
    // After this neither the action nor the panel names an editor, so the button is refused as it
    // was at the start.
    delete w.Editor;
    EXPECT_EQ(action->Control(), nullptr);
    EXPECT_FALSE(action->HandlesTarget(button));
}

// Follows Execute through its search for a target with the focus on a plain edit, first with no
// editor set on the action and then with one.
TEST_F(ActionFramework, AnActionWithItsOwnEditorRunsOnItWhateverHasTheFocus) {
    TActionWindow w;
    auto* edit = new TEdit(&w.Form);
    edit->SetParent(&w.Form);
    edit->SetAlign(TAlign::alTop);
    auto* action = w.Add<TRecordingAction>();
    ShowWindow(w.Form);
    // The form has to be active with the edit focused, or the run would not prove that a focused
    // control of another kind is passed over. The assertion on the active form guards this.
    edit->SetFocus();
    Pump();
    ASSERT_EQ(Screen->ActiveForm(), &w.Form);

    // Offered to the focused edit, which it does not handle, then to the
    // form's controls: the editor.
    EXPECT_TRUE(action->Execute());
    auto* other = new TZoroZudoEdit(&w.Form);
    // The action's own editor needs neither the focus nor a parent: the new one is never shown,
    // yet the second run is recorded for it.
    action->SetControl(other);
    EXPECT_TRUE(action->Execute());
    ASSERT_EQ(action->Runs.size(), 2u);
    EXPECT_EQ(action->Runs[0], w.Editor);
    EXPECT_EQ(action->Runs[1], other);

    // With the panel's actions off, Execute answers false and adds no third run, and the action
    // also ends up disabled.
    w.Panel->ActionsEnabled = false;
    EXPECT_FALSE(action->Execute());
    EXPECT_EQ(action->Runs.size(), 2u);
    EXPECT_FALSE(action->Enabled());
}

// A cell being edited is an editor of its own inside the table, so an action aimed at it has to be
// led back to the editor that holds the table.
TEST_F(ActionFramework, AnOpenTableCellActsForTheEditorOfItsTable) {
    TActionWindow w;
    RegisterTableItemClass();
    auto owned = std::make_unique<TRVTableItemInfo>(2, 2, w.Editor->EditData());
    // Taken before the item is moved into the document; the object stays at the same address, only
    // its owner changes.
    TRVTableItemInfo& table = *owned;
    w.Editor->EditData()->AddItem("", std::move(owned));
    auto* action = w.Add<TRecordingAction>();
    ShowWindow(w.Form);
    w.Editor->FormatDocument();
    // Opening the cell creates the inplace editor that the next line reads. The window is shown
    // and the document formatted first, and the assertion stops the test if no editor of the
    // expected type came out.
    table.ActivateSubDocument(TRVTableStoreSubRVData(1, 0));
    auto* cell = dynamic_cast<TRVTableInplaceEdit*>(table.InplaceEditor);
    ASSERT_TRUE(cell);
    cell->SetFocus();
    Pump();

    EXPECT_EQ(action->GetControl(cell), w.Editor);
    // Offered to the focused cell first, it runs on the table's editor.
    EXPECT_TRUE(action->Execute());
    ASSERT_EQ(action->Runs.size(), 1u);
    EXPECT_EQ(action->Runs[0], w.Editor);
    // Without a target, and with no editor set on the action or the panel, there is nothing to
    // fall back on.
    EXPECT_EQ(action->GetControl(nullptr), nullptr);
}

// Only the first window's panel is changed; the second window and the program's defaults are then
// read to see that nothing spilled over.
TEST_F(ActionFramework, EachWindowKeepsItsOwnPanel) {
    TActionWindow report, dynamics;
    auto* reportSave = report.Add<TrvActionSave>();
    auto* dynamicsSave = dynamics.Add<TrvActionSave>();
    auto* print = new TRVPrint(&report.Form);
    report.Panel->SetRVPrint(print);
    report.Panel->SetLanguage("Russian");
    report.Panel->ActionsEnabled = false;

    EXPECT_EQ(&reportSave->ControlPanel(), report.Panel);
    EXPECT_EQ(reportSave->Caption(), "Со&хранить"_cp);
    EXPECT_EQ(dynamicsSave->Caption(), "&Save");
    EXPECT_EQ(dynamics.Panel->Language(), "English (US)");
    // The current language of the program is separate from a panel's: choosing Russian for one
    // window leaves it in English.
    EXPECT_EQ(CurrentLanguageName(), "English (US)");
    EXPECT_EQ(dynamics.Panel->RVPrint(), nullptr);
    dynamicsSave->UpdateTarget(dynamics.Editor);
    // The other panel has its actions turned off, which must not reach this action.
    EXPECT_TRUE(dynamicsSave->Enabled());

    // Freeing one window's panel clears nothing of the other's.
    dynamics.Panel->SetRVPrint(new TRVPrint(&dynamics.Form));
    delete report.Panel;
    EXPECT_NE(dynamics.Panel->RVPrint(), nullptr);
    // An action that outlives its window's panel falls back to the program's default panel, so
    // ControlPanel() still returns a usable reference.
    EXPECT_EQ(&reportSave->ControlPanel(), &RVADefaultControlPanel());

    // A window without a panel has the program's start values.
    TRVAControlPanel& defaults = RVADefaultControlPanel();
    EXPECT_EQ(defaults.RVPrint(), nullptr);
    EXPECT_TRUE(defaults.ActionsEnabled);
    EXPECT_EQ(defaults.Language(), "English (US)");
}

// Both components are owned by the form and deleted before it, so the panel has to notice their
// end by itself; otherwise its getters would return dangling pointers.
TEST_F(ActionFramework, APanelsPrintComponentIsForgottenWhenItGoes) {
    TActionWindow w;
    auto* print = new TRVPrint(&w.Form);
    w.Panel->SetRVPrint(print);
    delete print;
    EXPECT_EQ(w.Panel->RVPrint(), nullptr);
    auto* dialog = new TColorDialog(&w.Form);
    w.Panel->SetColorDialog(dialog);
    delete dialog;
    EXPECT_EQ(w.Panel->ColorDialog(), nullptr);
}

// Hints hold two texts parted by a bar, the short one first and the long one after it. Captions
// keep the ampersand of their access key, whose place differs by language.
TEST_F(ActionFramework, TheCaptionsAndHintsSpeakThePanelsLanguage) {
    TActionWindow w;
    w.Panel->SetLanguage("Russian");
    struct TCase {
        TKind Kind;
        AnsiString Caption, Hint;
    };
    const TCase cases[] = {
        {TKind::Save, "Со&хранить"_cp, "Сохранить|Сохранение документа"_cp},
        {TKind::SaveAs, "Сохранить &как..."_cp,
         "Сохранить как...|Сохранение документа под другим именем, в другом месте или формате"_cp},
        {TKind::Print, "&Печать..."_cp, "Печать|Задание параметров печати и печать документа"_cp},
        {TKind::PageSetup, "П&араметры страницы..."_cp,
         "Параметры страницы|Установка полей, размера и источника подачи бумаги, колонтитулов"_cp},
    };
    for (const TCase& c : cases) {
        TrvCustomAction* action = MakeAction(w, c.Kind);
        EXPECT_EQ(action->Caption(), c.Caption);
        EXPECT_EQ(action->Hint(), c.Hint);
    }
    // Actions made before the panel's language was chosen follow it.
    TActionWindow later;
    // Created while the panel still speaks English, and read before and after the change, so a
    // caption fixed at creation would fail here.
    auto* save = later.Add<TrvActionSave>();
    EXPECT_EQ(save->Caption(), "&Save");
    EXPECT_EQ(save->Hint(), "Save|Saves the document to disk");
    later.Panel->SetLanguage("Russian");
    EXPECT_EQ(save->Caption(), "Со&хранить"_cp);
}

// Language names must match exactly: a trailing space or a small first letter is enough to be
// refused. The refusal leaves the language and its charset as they were.
TEST_F(ActionFramework, AnUnknownLanguageIsRefusedAndTheOldOneStays) {
    TActionWindow w;
    w.Panel->SetLanguage("Russian");
    try {
        w.Panel->SetLanguage("Russian ");
        // Reached only if the call above returned. FAIL() returns from the test function, so the
        // later checks do not run on a wrongly accepted name.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Invalid language: Russian ");
    }
    EXPECT_EQ(w.Panel->Language(), "Russian");
    EXPECT_THROW(w.Panel->SetLanguage("russian"), Exception);
    EXPECT_EQ(w.Panel->LanguageInfo().Charset, RUSSIAN_CHARSET);
}

TEST_F(ActionFramework, TheDialogsOfAWindowGetItsLanguageAndFont) {
    TActionWindow w;
    w.Panel->SetLanguage("Russian");
    w.Panel->DialogFontName = "Liberation Sans";
    w.Panel->UseXPThemes = false;
    // The settings are read after the panel's fields are changed, and must carry those values
    // rather than the defaults.
    TRVADialogSettings settings = w.Panel->DialogSettings();
    EXPECT_EQ(settings.Language, RVALanguages().Get("Russian"));
    EXPECT_EQ(settings.DialogFontName, "Liberation Sans");
    EXPECT_FALSE(settings.UseXPThemes);
}

TEST_F(ActionFramework, TheTableGridStyleStaysOffUntilAPanelIsLoaded) {
    // The grid style is a global that outlives the test, so its value is kept and put back in the
    // last line for the tests that follow.
    TPenStyle old = RVTableGridStyle;
    TActionWindow w;
    RVTableGridStyle = TPenStyle::psClear;
    // Before Loaded() the panel only remembers the style: the global stays psClear. Loaded() hands
    // psDash over, and from then on a change such as psDot takes effect at once.
    w.Panel->SetTableGridStyle(TPenStyle::psDash);
    EXPECT_EQ(RVTableGridStyle, TPenStyle::psClear);
    w.Panel->Loaded();
    EXPECT_EQ(RVTableGridStyle, TPenStyle::psDash);
    w.Panel->SetTableGridStyle(TPenStyle::psDot);
    EXPECT_EQ(RVTableGridStyle, TPenStyle::psDot);
    RVTableGridStyle = old;
}

TEST_F(ActionFramework, ACustomFileOperationFailsWithoutAHandlerOrWhenItRaises) {
    TActionWindow w;
    auto* action = w.Add<TRecordingAction>();
    // Format and index are passed by reference through all four calls, so their values at the end
    // of one call are the start of the next.
    TrvFileSaveFilter format = ffeCustom;
    int index = 2;
    EXPECT_FALSE(w.Panel->CustomFileOperation(action, w.Editor, "a.xyz", rvafoSave, format, index));

    w.Panel->OnCustomFileOperation = [](TrvAction*, TCustomZoroZudoEdit*, const AnsiString&,
                                        TRVAFileOperation, TrvFileSaveFilter&, int&,
                                        bool&) { throw Exception("disk gone"); };
    // The handler's exception does not leave CustomFileOperation; it is turned into the same false
    // that a missing handler gives.
    EXPECT_FALSE(w.Panel->CustomFileOperation(action, w.Editor, "a.xyz", rvafoSave, format, index));

    w.Panel->OnCustomFileOperation = [](TrvAction*, TCustomZoroZudoEdit*, const AnsiString&,
                                        TRVAFileOperation, TrvFileSaveFilter& Format, int& Index,
                                        bool& Success) {
        // The handler changes its format and index for saving and opening alike. After the save
        // the caller still has ffeCustom and 2, after the open it has ffeRTF and 7.
        Format = ffeRTF;
        Index = 7;
        Success = true;
    };
    // Only opening hands the format back.
    EXPECT_TRUE(w.Panel->CustomFileOperation(action, w.Editor, "a.xyz", rvafoSave, format, index));
    EXPECT_EQ(format, ffeCustom);
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(w.Panel->CustomFileOperation(action, w.Editor, "a.xyz", rvafoOpen, format, index));
    EXPECT_EQ(format, ffeRTF);
    EXPECT_EQ(index, 7);
}

} // namespace
