// The read-only report editor on a real X server, under the locale of the
// run: a report page in a window, a click on its hyperlink followed, typed
// keys changing nothing.
#include <gtest/gtest.h>

#include "ScreenDriver.h"
#include "platform/gui/Forms.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"

namespace {

// Builds a window holding a read-only rich-text report on the program's side and drives it with
// real mouse and key events from a script. The script waits until the editor pointer is published
// and the report has height, works out where the link is drawn, clicks it and waits for the jump
// counter. It then types keys and checks that the document is unmodified. The two globals are the
// link between the window's code and the script.
TZoroZudoEdit* gEditor = nullptr;
// Counts followed links from zero and is not reset, so the test's wait for exactly 1 holds for one
// run per process.
int gJumps = 0;

void FillReport(TZoroZudoEdit& Editor) {
    TRVEditRVData& data = *Editor.EditData();
    data.AddWideTextTag(u"Результаты теста", 1, 0, 0);
    const std::u16string ru = u"Испытуемый ставит достижения и признание выше условий труда; оплата и "
                              u"руководство значат для него меньше, чем сама работа. ";
    data.AddWideTextTag(u"Профиль мотивации: ", 0, 0, 0);
    // Paragraph -1 continues the previous paragraph, so the link is item 2, on the same line as
    // its lead-in text.
    data.AddWideTextTag(u"подробнее", 2, -1, 0);
    for (int i = 0; i < 20; ++i)
        data.AddWideTextTag(ru + ru, 0, 0, 0);
}

int RunEditorWindow() {
    // Declared before the form, so it is destroyed after the form and the editor that uses it.
    TRVStyle style(nullptr);
    style.TextStyles().Clear();
    style.TextStyles().Add()->Unicode = true;
    TFontInfo* heading = style.TextStyles().Add();
    heading->Assign(style.TextStyles().GetItem(0));
    heading->Size = 14;
    heading->Style = fsBold;
    TFontInfo* link = style.TextStyles().Add();
    link->Assign(style.TextStyles().GetItem(0));
    link->Jump = true;
    link->Color = clBlue;
    link->Style = fsUnderline;
    TForm form(nullptr);
    form.SetCaption("Editor");
    form.SetBounds(60, 60, 600, 400);
    auto* editor = new TZoroZudoEdit(&form);
    editor->SetParent(&form);
    editor->SetAlign(TAlign::alClient);
    editor->SetStyle(&style);
    editor->SetOptions(editor->Options() & ~rvoAllowSelection);
    editor->OnJump = [](TObject*, int) { ++gJumps; };
    FillReport(*editor);
    editor->FormatDocument();
    editor->SetReadOnly(true);
    gEditor = editor;
    Application->SetMainForm(&form);
    form.Show();
    Application->Run();
    // Cleared while the form still lives, since the form's destructor deletes the editor it owns.
    gEditor = nullptr;
    return 0;
}

TEST(EditorOnScreen, AReadOnlyReportFollowsItsLinkAndStaysAsItIs) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(RunEditorWindow, [](TScreenDriver& D) {
        D.WaitForWindow<TForm>("the editor's window");
        D.WaitFor("the report", [] { return gEditor && gEditor->GetDocumentHeight() > 300; });
        TZoroZudoEdit* editor = gEditor;
        const QPoint link = D.OnGui<QPoint>([&] {
            TRVEditRVData& data = *editor->EditData();
            int d = 0;
            // Finds the link's first drawing item; subtracting the scroll offsets turns its
            // document position into client pixels. With Left 100, Width 60 and no scroll, x is
            // 130.
            data.GetItemFirstDrawItem(2, d);
            const TRVDrawLineInfo& info = *data.DrawItems[d];
            return QPoint(info.Left + info.Width / 2 - data.GetHOffs(),
                          info.Top + info.Height / 2 - data.GetVOffs());
        });
        D.Click(editor, link.x(), link.y());
        D.WaitFor("the hyperlink to be followed", [] { return gJumps == 1; });
        D.Picture("report");
        D.Key("x");
        D.Key("BackSpace");
        D.Key("Delete");
        D.OnGui<int>([&] {
            EXPECT_FALSE(editor->Modified);
            // Heading, lead-in, link and 20 body paragraphs: 1 + 1 + 1 + 20 = 23.
            EXPECT_EQ(editor->EditData()->ItemCount(), 23);
            EXPECT_EQ(CheckEditInvariants(*editor->EditData()), "");
            return 0;
        });
        D.CloseWindow("the editor's window");
    });
    EXPECT_EQ(result, 0);
}

} // namespace
