// The editor window of the editing screen tests and the reader of its text.
#include "EditorWindow.h"

#include <atomic>

#include "ScreenDriver.h"
#include "platform/gui/Forms.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/engine/text/RVUni.h"

namespace {
// Set on the GUI thread, read by the script's thread.
std::atomic<TZoroZudoEdit*> gEditor{nullptr};
} // namespace

// Runs the message loop and returns only when it ends. The style is declared before the form, so
// it outlives the form and the editor the form owns.
int RunEditorWindow(const std::u16string& FirstText, const std::function<void(TZoroZudoEdit&)>& Fill) {
    TRVStyle style(nullptr);
    // Clearing the list first gives the added Unicode style index 0, the one FirstText uses.
    style.TextStyles().Clear();
    TFontInfo* text = style.TextStyles().Add();
    text->Unicode = true;
    text->Size = 14;
    TForm form(nullptr);
    form.SetCaption("Editor");
    form.SetBounds(60, 60, 600, 300);
    auto* editor = new TZoroZudoEdit(&form);
    editor->SetParent(&form);
    editor->SetAlign(TAlign::alClient);
    editor->SetStyle(&style);
    editor->EditData()->AddWideTextTag(FirstText, 0, 0, 0);
    // Fill may be empty. It runs before FormatDocument so that what it adds is laid out too.
    if (Fill) Fill(*editor);
    editor->FormatDocument();
    gEditor = editor;
    Application->SetMainForm(&form);
    form.Show();
    editor->SetFocus();
    Application->Run();
    // Cleared while the form still exists, so the script's thread does not pick up a pointer to a
    // destroyed editor.
    gEditor = nullptr;
    return 0;
}

// The pointer is published before the form is shown, so having it is not enough: input would go
// astray until the editor has focus.
TZoroZudoEdit& WaitForEditor(TScreenDriver& D) {
    D.WaitForWindow<TForm>("the editor's window");
    D.WaitFor("the editor", [] { return gEditor != nullptr; });
    TZoroZudoEdit* editor = gEditor;
    D.WaitFor("the editor focused in the active program",
              [&] { return editor->Focused() && Application->Active(); });
    return *editor;
}

// Null before the editor is published and after the loop ends.
TZoroZudoEdit* ShownEditor() {
    return gEditor;
}

QString DocumentText(TZoroZudoEdit& Editor) {
    TRVEditRVData& data = *Editor.EditData();
    QString text;
    for (int i = 0; i < data.ItemCount(); ++i) {
        // The break is added before items with a negative style are skipped, so a paragraph that
        // starts with one still gets its own line.
        if (i > 0 && data.IsParaStart(i)) text += '\n';
        if (data.LiveItem(i).StyleNo < 0) continue;
        WideString wide = RawUnicodeToWide(data.GetItemText(i));
        text += QString::fromUtf16(wide.data(), qsizetype(wide.size()));
    }
    return text;
}
