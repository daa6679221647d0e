// The program's handler of the clipboard commands of ordinary edit boxes
// and editable combo boxes.
#include "platform/gui/Clipbrd.h"
#include "platform/gui/StdCtrls.h"
#include "richtext/print/control/ZoroZudoActions.h"

namespace {
// Runs copy, cut, paste and undo on an edit control by sending it the matching window message,
// after checking that it takes typed text. The command's value is the index here, so the order
// must follow TRVAEditCommand.
constexpr unsigned CommandMessages[] = {WM_COPY, WM_CUT, WM_PASTE, WM_UNDO};

bool ClipboardHasText() {
    try {
        return Clipboard()->HasFormat(CF_TEXT);
    } catch (const EClipboardException&) {
        return false; // a clipboard that cannot be opened has nothing to paste
    }
}
} // namespace

bool TRVAEditClipboardHandler::Handles(TControl* Control) const {
    if (dynamic_cast<TCustomEdit*>(Control)) return true;
    auto* combo = dynamic_cast<TCustomComboBox*>(Control);
    // A drop-down list has no edit field, so the clipboard commands are refused for it.
    return combo && combo->Style() != TComboBoxStyle::csDropDownList;
}

bool TRVAEditClipboardHandler::CanExecute(TControl* Control, TRVAEditCommand Command) const {
    if (!Handles(Control)) return false;
    switch (Command) {
    case rvaecCopy:
    case rvaecCut: {
        const LRESULT selection = Control->Perform(EM_GETSEL, 0, 0);
        // The low word is the selection's start and the next its end: characters 2 to 5 give
        // 0x00050002, and 5 differs from 2. Equal words mean a bare caret.
        return (selection & LowWordMask) != ((selection >> 16) & LowWordMask);
    }
    case rvaecPaste:
        return ClipboardHasText();
    case rvaecUndo:
        return Control->Perform(EM_CANUNDO, 0, 0) != 0;
    }
    return false;
}

bool TRVAEditClipboardHandler::Execute(TControl* Control, TRVAEditCommand Command) {
    if (!Handles(Control)) return false;
    Control->Perform(CommandMessages[Command], 0, 0);
    return true;
}

TRVAEditClipboardHandler& RVAEditClipboardHandler() {
    static TRVAEditClipboardHandler handler;
    return handler;
}
