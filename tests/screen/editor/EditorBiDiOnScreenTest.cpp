// A right-to-left editor on a real X server: its scroll bar on the left, a
// click on a Hebrew letter and Shift with an arrow, sent through the window
// system, put the caret and the selection where the letter is drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "ScreenDriver.h"
#include "platform/canvas/TextPlacement.h"
#include "platform/gui/Forms.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/edit/RVERVDataCheck.h"
#include "richtext/engine/RVGlyphFinder.h"

namespace {

TZoroZudoEdit* gBiDiEditor = nullptr;
TRVStyle* gBiDiStyle = nullptr;

// אבלגד in a right-to-left editor long enough to scroll.
const std::u16string HebrewLine = u"\u05D0\u05D1\u05DC\u05D2\u05D3";
constexpr int Lamed = 2;

int RunBiDiEditorWindow() {
    TRVStyle style(nullptr);
    style.TextStyles().Clear();
    TFontInfo& text = *style.TextStyles().Add();
    text.FontName = "Arial";
    text.Size = 20;
    text.Unicode = true;
    style.ParaStyles().Clear();
    style.ParaStyles().Add()->BiDiMode = rvbdRightToLeft;
    style.SelColor = clRed;
    style.SelTextColor = clWhite;
    TForm form(nullptr);
    form.SetCaption("Right to left");
    form.SetBounds(60, 60, 500, 300);
    auto* editor = new TZoroZudoEdit(&form);
    editor->SetParent(&form);
    editor->SetAlign(TAlign::alClient);
    editor->SetStyle(&style);
    editor->SetBiDiMode(rvbdRightToLeft);
    editor->ClearDocument();
    for (int i = 0; i < 30; ++i)
        editor->EditData()->AddWideTextTag(HebrewLine, 0, 0, 0);
    editor->FormatDocument();
    gBiDiEditor = editor;
    gBiDiStyle = &style;
    Application->SetMainForm(&form);
    form.Show();
    Application->Run();
    gBiDiEditor = nullptr;
    gBiDiStyle = nullptr;
    return 0;
}

TEST(EditorOnScreen, ARightToLeftEditorPutsTheCaretAndSelectionOnTheDrawnLetter) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(RunBiDiEditorWindow, [](TScreenDriver& D) {
        D.WaitForWindow<TForm>("the right-to-left editor's window");
        D.WaitFor("the lines", [] { return gBiDiEditor && gBiDiEditor->GetDocumentHeight() > 300; });
        TZoroZudoEdit* editor = gBiDiEditor;
        // Where the lamed of the first line is drawn in the window, and its
        // width; the vertical bar stands on the left.
        struct TFound {
            int X, Width, Middle, Top, Offset;
        };
        const TFound found = D.OnGui<TFound>([&] {
            TRVEditRVData& data = *editor->EditData();
            EXPECT_GT(editor->ClientOffset().X, 0) << "the bar on the left";
            const QImage shown = editor->Widget()->grab().toImage();
            TBitmap measure(1, 1);
            gBiDiStyle->ApplyStyle(*measure.Canvas(), 0, rvbdRightToLeft, false, nullptr, false);
            TTextPlacement placement;
            measure.Canvas()->CharacterPlacement(HebrewLine, placement);
            const TRVDrawLineInfo& d = *data.DrawItems[0];
            const int top = d.Top - data.GetVOffs();
            const int x = FindDrawnGlyph(
                [&](int X, int Y) {
                    if (X < 0 || Y < 0 || X >= shown.width() || Y >= shown.height()) return clWhite;
                    const QColor c = shown.pixelColor(X, Y);
                    return RGB(c.red(), c.green(), c.blue());
                },
                shown.width(), top, *measure.Canvas()->Font(), HebrewLine[Lamed]);
            return TFound{x, placement.Advances[Lamed], top + d.Height / 2, top, editor->ClientOffset().X};
        });
        // A click near the lamed's left edge: the caret after it.
        D.Click(editor, found.X + 2, found.Middle);
        D.WaitFor("the caret after the lamed", [&] {
            TRVEditRVData& data = *editor->EditData();
            return data.GetCaretItemNo() == 0 && data.GetCaretItemOffset() == Lamed + 2;
        });
        // Back before it, then Shift+Left (the text's forward in a
        // right-to-left editor) selects it: the red lies over its cell.
        D.Key("Right");
        D.Key("shift+Left");
        D.WaitFor("the lamed selected", [&] {
            int s0, o0, s1, o1;
            editor->EditData()->GetSelectionBounds(s0, o0, s1, o1, true);
            return s0 == 0 && s1 == 0 && o0 == Lamed + 1 && o1 == Lamed + 2;
        });
        D.WaitFor("the selection painted over the lamed", [&] {
            const QImage shown = editor->Widget()->grab().toImage();
            int left = -1, right = -1;
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixelColor(x, found.Top + 1) == QColor(Qt::red)) {
                    if (left < 0) left = x;
                    right = x;
                }
            return left == found.X && right == found.X + found.Width - 1;
        });
        D.Picture("right to left");
        D.OnGui<int>([&] {
            EXPECT_EQ(CheckEditInvariants(*editor->EditData()), "");
            return 0;
        });
        D.CloseWindow("the right-to-left editor's window");
    });
    EXPECT_EQ(result, 0);
}

} // namespace
