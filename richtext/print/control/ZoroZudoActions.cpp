// The control panel and the base actions: which panel, language and editor
// an action works with, and when it is enabled.
#include "richtext/print/control/ZoroZudoActions.h"

#include "platform/gui/Printers.h"
#include "richtext/editor/control/RVTableInplaceEdit.h"
#include "richtext/editor/tables/RVTable.h"

// ---------------------------------------------------------------- TRVAControlPanel

TRVAControlPanel::TRVAControlPanel(TComponent* AOwner)
    : TComponent(AOwner), FLanguage(&RVALanguages().Current()) {}

TRVAControlPanel::~TRVAControlPanel() {
    // Setting each reference to null withdraws the panel's free notification, so a component that
    // outlives the panel won't notify a destroyed object.
    SetDefaultControl(nullptr);
    SetColorDialog(nullptr);
    SetRVPrint(nullptr);
}

template <class T> void TRVAControlPanel::SetReference(T*& Field, T* Value) {
    // Setting the same value again leaves the registration as it is. Otherwise the old component
    // is released before the new one is registered, so the panel is registered only with what it
    // refers to.
    if (Field == Value) return;
    if (Field) Field->RemoveFreeNotification(this);
    Field = Value;
    if (Field) Field->FreeNotification(this);
}

void TRVAControlPanel::SetDefaultControl(TCustomZoroZudoEdit* Value) {
    SetReference(FDefaultControl, Value);
}

void TRVAControlPanel::SetColorDialog(TColorDialog* Value) {
    SetReference(FColorDialog, Value);
}

void TRVAControlPanel::SetRVPrint(TRVPrint* Value) {
    SetReference(FRVPrint, Value);
}

void TRVAControlPanel::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    // The component is already going, so the fields are just cleared, without SetReference and its
    // call back into it.
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FDefaultControl) FDefaultControl = nullptr;
    if (AComponent == FColorDialog) FColorDialog = nullptr;
    if (AComponent == FRVPrint) FRVPrint = nullptr;
}

void TRVAControlPanel::SetTableGridStyle(TPenStyle Value) {
    // The field always takes the value, the shared style only while the grid is on. After psClear,
    // a later psDot is stored here but the tables stay without a grid until Loaded copies it.
    FTableGridStyle = Value;
    // A grid switched off stays off until a panel is loaded.
    if (RVTableGridStyle != TPenStyle::psClear) RVTableGridStyle = Value;
}

void TRVAControlPanel::Loaded() {
    TComponent::Loaded();
    RVTableGridStyle = FTableGridStyle;
}

void TRVAControlPanel::SetLanguage(const TRVALanguageName& Value) {
    // Get raises for an unknown name before the assignment takes place, so the panel keeps its old
    // language and the captions stay as they were.
    FLanguage = RVALanguages().Get(Value);
    // The window's actions speak the panel's language from now on.
    if (Owner()) RVALocalizeActions(Owner());
}

TRVADialogSettings TRVAControlPanel::DialogSettings() const {
    TRVADialogSettings settings;
    settings.Language = FLanguage;
    settings.DialogFontName = DialogFontName;
    settings.UseXPThemes = UseXPThemes;
    return settings;
}

bool TRVAControlPanel::CustomFileOperation(TrvAction* Sender, TCustomZoroZudoEdit* Edit,
                                           const AnsiString& FileName, TRVAFileOperation Operation,
                                           TrvFileSaveFilter& Format, int& CustomFilterIndex) {
    if (!OnCustomFileOperation) return false;
    // The handler works on copies, so whatever it changes before failing or raising doesn't reach
    // the caller. Changes made in operations other than opening are dropped even on success.
    TrvFileSaveFilter format = Format;
    int index = CustomFilterIndex;
    bool success = false;
    try {
        OnCustomFileOperation(Sender, Edit, FileName, Operation, format, index, success);
    } catch (const std::exception&) {
        return false;
    }
    if (success && Operation == rvafoOpen) {
        Format = format;
        CustomFilterIndex = index;
    }
    return success;
}

TRVAControlPanel& RVADefaultControlPanel() {
    // Made at the first call and kept until the program ends. All callers share this one object,
    // so a change to it reaches every action that falls back on it.
    static TRVAControlPanel panel(nullptr);
    return panel;
}

// ---------------------------------------------------------------- TrvCustomAction

TrvCustomAction::TrvCustomAction(TComponent* AOwner) : TAction(AOwner) {}

TrvCustomAction::~TrvCustomAction() {
    SetControlPanel(nullptr);
}

TRVAControlPanel& TrvCustomAction::ControlPanel() const {
    // The search runs at each call and nothing is remembered, so a panel added to the owner later
    // is found without further setting.
    if (FControlPanel) return *FControlPanel;
    if (auto* panel = FindComponentOfClass<TRVAControlPanel>(Owner())) return *panel;
    return RVADefaultControlPanel();
}

void TrvCustomAction::SetControlPanel(TRVAControlPanel* Value) {
    SetReference(FControlPanel, Value);
}

void TrvCustomAction::Localize() {
    if (MessageIndex == 0) return;
    const TRVALanguageInfo& language = ControlPanel().LanguageInfo();
    SetCaption(language.Text(MessageIndex));
    // Texts come in pairs: an index of 24 takes text 24 as the caption and text 25 as the hint.
    SetHint(language.Text(TRVAMessageID(MessageIndex + 1)));
}

void TrvCustomAction::Notification(TComponent* AComponent, TOperation Operation) {
    TAction::Notification(AComponent, Operation);
    // Once cleared, ControlPanel goes back to searching the owner and then to the default panel.
    if (Operation == TOperation::opRemove && AComponent == FControlPanel) FControlPanel = nullptr;
}

void RVALocalizeActions(TComponent* Form) {
    // Form must not be null. Only components it owns directly are visited, and each action asks
    // its own ControlPanel, so one set to another panel takes that panel's language.
    for (int i = 0; i < Form->ComponentCount(); ++i)
        if (auto* action = dynamic_cast<TrvCustomAction*>(Form->Components(i))) action->Localize();
}

bool RVAHasPrinter() {
    TPrinter* printer = Printer();
    return printer && printer->CanPrint();
}

// ---------------------------------------------------------------- TrvAction

TObject* TrvAction::ResolveTarget(TObject* Target) const {
    // The offered target comes last: an action with a fixed editor, or a panel with a default one,
    // works on that editor even while another has the focus.
    if (FControl) return FControl;
    if (TCustomZoroZudoEdit* editor = ControlPanel().DefaultControl()) return editor;
    return Target;
}

bool TrvAction::HandlesTarget(TObject* Target) {
    // The resolved object is tested, not the offered one, so a button or edit box as target is
    // accepted when a fixed or default editor exists.
    return dynamic_cast<TCustomZoroZudoEdit*>(ResolveTarget(Target)) != nullptr;
}

void TrvAction::UpdateTarget(TObject*) {
    // Both switches must allow it; whether there is an editor to work on plays no part here.
    SetEnabled(ControlPanel().ActionsEnabled && !Disabled);
}

TCustomZoroZudoEdit* TrvAction::GetControl(TObject* Target) const {
    // An open table cell acts for the document that holds the table: print,
    // preview and save take the whole document, not the one cell.
    auto* editor = dynamic_cast<TCustomZoroZudoEdit*>(ResolveTarget(Target));
    // The loop climbs through nested tables: a cell of a table that itself lies in a cell takes
    // two rounds to reach the document. With no editor the cast gives null, the loop ends at once
    // and null is returned.
    while (auto* cell = dynamic_cast<TRVTableInplaceEdit*>(editor))
        editor = &cell->HostEditor;
    return editor;
}

void TrvAction::Notification(TComponent* AComponent, TOperation Operation) {
    TrvCustomAction::Notification(AComponent, Operation);
    // With the fixed editor gone, ResolveTarget falls back to the panel's default editor or the
    // offered target.
    if (Operation == TOperation::opRemove && AComponent == FControl) FControl = nullptr;
}
