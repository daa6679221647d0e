// The editor's caret in right-to-left and mixed lines, against the pixels of
// its window: the caret set before a letter, a click on a letter, Shift
// with an arrow and the drop caret all stand where the letter is drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include "platform/canvas/TextPlacement.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/engine/RVGlyphFinder.h"
#include "support/QtWaits.h"

namespace {

void PumpBiDi() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

struct TEditLine {
    const char* Name;
    std::u16string Text;
    bool RightToLeft;
    // A character inside a run of one direction.
    int Letter;
};

const TEditLine EditLines[] = {
    // אבלגד: the lamed.
    {"Hebrew", u"\u05D0\u05D1\u05DC\u05D2\u05D3", true, 2},
    // بيت 12 سلم: the lam, joined to its neighbours.
    {"Arabic with digits", u"\u0628\u064A\u062A 12 \u0633\u0644\u0645", true, 8},
    // abc שלום def: the vav.
    {"a mixed line", u"abc \u05E9\u05DC\u05D5\u05DD def", true, 6},
    // ab אלג cd in a left-to-right line: the lamed.
    {"Hebrew in a left-to-right line", u"ab \u05D0\u05DC\u05D2 cd", false, 4},
};

// An editor of one line in Arial 20 points, the selection red under white.
struct TBiDiEditor {
    std::unique_ptr<TRVStyle> Style = std::make_unique<TRVStyle>(nullptr);
    TForm Form{nullptr};
    TZoroZudoEdit* Editor;
    const TEditLine& Line;

    explicit TBiDiEditor(const TEditLine& ALine) : Line(ALine) {
        Style->TextStyles().Clear();
        TFontInfo& text = *Style->TextStyles().Add();
        text.FontName = "Arial";
        text.Size = 20;
        text.Unicode = true;
        Style->ParaStyles().Clear();
        Style->ParaStyles().Add();
        Style->ParaStyles().Add()->BiDiMode = rvbdRightToLeft;
        Style->SelColor = clRed;
        Style->SelTextColor = clWhite;
        Form.SetBounds(40, 40, 500, 120);
        Editor = new TZoroZudoEdit(&Form);
        Editor->SetParent(&Form);
        Editor->SetAlign(TAlign::alClient);
        Editor->SetStyle(Style.get());
        Editor->ClearDocument();
        Data().AddWideTextTag(Line.Text, 0, Line.RightToLeft ? 1 : 0, 0);
        Editor->FormatDocument();
        if (Line.RightToLeft) Editor->SetBiDiMode(rvbdRightToLeft);
        auto* other = new TEdit(&Form);
        other->SetParent(&Form);
        other->SetAlign(TAlign::alBottom);
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Editor->FormatDocument();
        other->SetFocus();
        PumpBiDi();
    }
    TRVEditRVData& Data() const { return *Editor->EditData(); }
    QImage Shown() {
        PumpBiDi();
        return Editor->Widget()->grab().toImage();
    }
    // Where character K is drawn in the window, and its width.
    int GlyphAt(const QImage& Image, int K) {
        std::u16string shaped;
        ShapeText(Line.Text, shaped);
        TBitmap font(1, 1);
        Style->ApplyStyle(*font.Canvas(), 0, rvbdUnspecified, false, nullptr, false);
        const int top = Data().DrawItems[0]->Top - Data().GetVOffs() + TextTopInWindow(Image);
        return FindDrawnGlyph(
            [&](int X, int Y) {
                if (X < 0 || Y < 0 || X >= Image.width() || Y >= Image.height()) return clWhite;
                const QColor c = Image.pixelColor(X, Y);
                return RGB(c.red(), c.green(), c.blue());
            },
            Image.width(), top, *font.Canvas()->Font(), shaped[std::size_t(K)]);
    }
    int Advance(int K) {
        TBitmap font(1, 1);
        Style->ApplyStyle(*font.Canvas(), 0, Line.RightToLeft ? rvbdRightToLeft : rvbdUnspecified, false,
                          nullptr, false);
        TTextPlacement placement;
        font.Canvas()->CharacterPlacement(Line.Text, placement);
        return placement.Advances[std::size_t(K)];
    }
    // The window's rows start with the client area's.
    static int TextTopInWindow(const QImage&) { return 0; }
    // The columns where two pictures of the window differ.
    static std::pair<int, int> Changed(const QImage& A, const QImage& B, int Top, int Bottom) {
        int left = INT_MAX, right = -1;
        for (int y = Top; y < Bottom; ++y)
            for (int x = 0; x < A.width(); ++x)
                if (A.pixel(x, y) != B.pixel(x, y)) left = std::min(left, x), right = std::max(right, x);
        return {left, right};
    }
    // The columns of the selection's red on a row.
    static std::pair<int, int> Red(const QImage& Image, int Y) {
        int left = INT_MAX, right = -1;
        for (int x = 0; x < Image.width(); ++x)
            if (Image.pixelColor(x, Y) == QColor(Qt::red))
                left = std::min(left, x), right = std::max(right, x);
        return {left, right};
    }
};

TEST(EditorBiDi, TheCaretClicksSelectionsAndTheDropCaretStandAtTheDrawnLetters) {
    for (const TEditLine& line : EditLines) {
        SCOPED_TRACE(line.Name);
        TBiDiEditor f(line);
        const int k = line.Letter;
        const QImage bare = f.Shown();
        const int x = f.GlyphAt(bare, k), width = f.Advance(k);
        const TRVDrawLineInfo& d = *f.Data().DrawItems[0];
        const int top = d.Top - f.Data().GetVOffs(), bottom = top + d.Height;
        const int middle = (top + bottom) / 2;
        TRVEditRVData& data = f.Data();

        // Every letter here reads right to left: the caret before it stands
        // on its right edge, the one after it on its left edge.
        f.Editor->SetFocus();
        data.SetCaretAt(0, k + 1);
        EXPECT_NEAR(TBiDiEditor::Changed(bare, f.Shown(), top, bottom).first, x + width, 2) << "before";
        data.SetCaretAt(0, k + 2);
        EXPECT_NEAR(TBiDiEditor::Changed(bare, f.Shown(), top, bottom).first, x, 2) << "after";

        // A click near its left edge puts the caret there: after it.
        data.SetCaretAt(0, 1);
        QTest::mouseClick(f.Editor->Widget(), Qt::LeftButton, Qt::NoModifier, QPoint(x + 2, middle));
        PumpBiDi();
        EXPECT_EQ(data.GetCaretItemOffset(), k + 2);
        EXPECT_NEAR(TBiDiEditor::Changed(bare, f.Shown(), top, bottom).first, x, 2) << "clicked";

        // Shift with the arrow that moves on in the text selects it (Left in
        // a right-to-left editor): the red lies over its cell.
        data.SetCaretAt(0, k + 1);
        QTest::keyClick(f.Editor->Widget(), line.RightToLeft ? Qt::Key_Left : Qt::Key_Right,
                        Qt::ShiftModifier);
        int s0, o0, s1, o1;
        data.GetSelectionBounds(s0, o0, s1, o1, true);
        EXPECT_EQ(std::vector<int>({o0, o1}), std::vector<int>({k + 1, k + 2}));
        const auto red = TBiDiEditor::Red(f.Shown(), top + 1);
        EXPECT_EQ(red.first, x);
        EXPECT_EQ(red.second, x + width - 1);

        // The drop caret over its left half stands on its left edge.
        data.SetCaretAt(0, 1);
        f.Editor->SetFocus();
        const QImage still = f.Shown();
        const QPoint global = f.Editor->Widget()->mapToGlobal(QPoint(x + 2, middle));
        const TPoint client = f.Editor->ScreenToClient({global.x(), global.y()});
        data.BeginDragDropCaret();
        data.SetDragDropCaretAtPoint(client.X, client.Y);
        ASSERT_NE(data.GetDragDropCaretInfo(), nullptr);
        EXPECT_EQ(data.GetDragDropCaretInfo()->ItemOffs, k + 2);
        const QImage dropping = f.Shown();
        data.EndDragDropCaret();
        EXPECT_NEAR(TBiDiEditor::Changed(still, dropping, top, bottom).first, x, 2) << "the drop caret";
    }
}

} // namespace
