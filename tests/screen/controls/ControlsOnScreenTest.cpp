// Standard controls on a real X server, through real input: a click on a
// button right after a combo box's list closed, the hints of icon-only tool
// buttons, also when the mouse goes straight from one to the next, scores
// typed over old ones in the group entry's grid, and a dialog of a fixed
// size that tells the window manager it neither grows nor shrinks.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ScreenDriver.h"
#include "app/DialogParts.h"
#include "app/TeamBlank_Frm.h"
#include "platform/canvas/QtCanvasSupport.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Hints.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/StdCtrls.h"
#include "support/TestSupport.h"

namespace {

// A window like the results window's bar: the list of tests, buttons of
// actions with hints, and a tool bar of two buttons with their images alone
// and a separator between them.
struct TBarWindow {
    TForm Form{nullptr};
    TComboBox* List = new TComboBox(&Form);
    TActionList* Actions = new TActionList(&Form);
    TAction* Edit = new TAction(&Form);
    TAction* Delete = new TAction(&Form);
    TAction* Tool = new TAction(&Form);
    TButton* EditButton = new TButton(&Form);
    TButton* DeleteButton = new TButton(&Form);
    TImageList* Images = new TImageList(&Form);
    TToolBar* Bar = new TToolBar(&Form);
    TToolButton* ToolButton = new TToolButton(&Form);
    TAction* Tool2 = new TAction(&Form);
    TToolButton* Separator = new TToolButton(&Form);
    TToolButton* ToolButton2 = new TToolButton(&Form);
    std::atomic<int> Edits{0}, Deletes{0};

    TBarWindow() {
        Form.SetCaption("Controls");
        Form.SetBounds(80, 80, 520, 200);
        Bar->SetParent(&Form);
        Bar->SetImages(Images);
        Bar->SetShowHint(true);
        Images->SetWidth(16);
        Images->SetHeight(16);
        TBitmap image(16, 16);
        image.Canvas()->Brush()->SetColor(clBlue);
        image.Canvas()->FillRect({0, 0, 16, 16});
        Images->Add(&image);
        Tool->SetActionList(Actions);
        Tool->SetCaption("Tool");
        Tool->SetHint("Adds a testee");
        Tool->SetImageIndex(0);
        Tool->OnExecute = [](TObject*) {};
        ToolButton->SetParent(Bar);
        ToolButton->SetAction(Tool);
        ToolButton->SetShowCaption(false);
        Separator->SetStyle(TToolButtonStyle::tbsSeparator);
        Separator->SetParent(Bar);
        Tool2->SetActionList(Actions);
        Tool2->SetCaption("Tool 2");
        Tool2->SetHint("Finds a testee");
        Tool2->SetImageIndex(0);
        Tool2->OnExecute = [](TObject*) {};
        ToolButton2->SetParent(Bar);
        ToolButton2->SetAction(Tool2);
        ToolButton2->SetShowCaption(false);

        List->SetParent(&Form);
        List->SetStyle(TComboBoxStyle::csDropDownList);
        List->SetBounds(10, 50, 190, 24);
        for (const char* s : {"12.12.2026", "13.12.2026", "14.12.2026"})
            List->Items()->Add(s);
        List->SetItemIndex(0);
        int left = 220;
        for (auto [action, button, caption, count] : {std::tuple{Edit, EditButton, "Edit...", &Edits},
                                                      std::tuple{Delete, DeleteButton, "Delete", &Deletes}}) {
            action->SetActionList(Actions);
            action->SetCaption(caption);
            action->SetHint(AnsiString(caption) + " the test");
            action->OnExecute = [count](TObject*) { ++*count; };
            button->SetParent(&Form);
            button->SetBounds(left, 50, 90, 24);
            button->SetAction(action);
            button->SetShowHint(true);
            left += 100;
        }
    }
};

std::atomic<TBarWindow*> gBar{nullptr};

QComboBox* ComboWidget(TComboBox* Combo) {
    return static_cast<QComboBox*>(Combo->Widget());
}

// Waits for Condition on the GUI thread (a busy machine may take a while
// over a hint's timer); a failure does not end the road.
bool Within(TScreenDriver& D, double Seconds, const std::function<bool()>& Condition) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds * TScreenDriver::Patience());
    for (;;) {
        if (D.OnGui<bool>(Condition)) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The list drops down with a click and closes as Close says; then one
// click on Button runs its action.
void CloseListThenClick(TScreenDriver& D, TBarWindow& W, const char* How, TButton* Button,
                        std::atomic<int>& Runs) {
    SCOPED_TRACE(How);
    D.Click(W.List);
    D.WaitFor("the list dropped down", [] { return QApplication::activePopupWidget() != nullptr; });
    const std::string how = How;
    if (how == "mouse") {
        QPoint item;
        D.OnGui([&] {
            QAbstractItemView* view = ComboWidget(W.List)->view();
            item = view->viewport()->mapToGlobal(view->visualRect(view->model()->index(2, 0)).center());
        });
        D.MouseTo(item);
        D.MouseDown(1);
        D.MouseUp(1);
    } else {
        D.Key(how);
    }
    D.WaitFor("the list closed up", [] { return QApplication::activePopupWidget() == nullptr; });
    const int before = Runs;
    D.Click(Button);
    EXPECT_TRUE(Within(D, 20, [&] { return Runs == before + 1; }))
        << "the first click on the button after the list closed by " << How;
}

// The group entry: a cell entered by any way has its text selected, so
// that a corrected score replaces the old one instead of joining it, and a
// long label shows its beginning.
void EnterScoresOverOldOnes(TScreenDriver& D, TBarWindow& W) {
    TTeamBlnk_Form* entry = nullptr;
    D.OnGui([&] {
        entry = new TTeamBlnk_Form(&W.Form);
        entry->FillForm();
        entry->Show();
    });
    D.WaitForWindow<TTeamBlnk_Form>("the group entry");
    TStringGrid* grid = entry->Blank_StringGrid;
    const AnsiString longName = "Ivanova Mariya Petrovna-Sidorova";
    // Typed as a user types it: the label, then the scores with Tab.
    D.Type(QString::fromStdString(longName));
    D.Key("Tab");
    D.Type("14");
    D.Key("Tab");
    D.Type("20");
    D.Key("Down");
    D.Type("3");
    D.OnGui([&] {
        EXPECT_EQ(grid->Cells(1, 1), longName);
        EXPECT_EQ(grid->Cells(2, 1), "14");
        EXPECT_EQ(grid->Cells(3, 1), "20");
        EXPECT_EQ(grid->Cells(3, 2), "3");
        EXPECT_EQ(entry->Job_Edit->Text(), "") << "nothing went to the place of work";
    });
    auto clickCell = [&](int Col, int Row) {
        const TRect r = D.OnGui<TRect>([&] { return grid->CellRect(Col, Row); });
        D.Click(grid, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    struct TCase {
        const char* How;
        int FromCol, FromRow;
        const char* Keys; // empty: the cell itself is clicked
        int Col, Row;
        const char* Typed;
    };
    const TCase cases[] = {
        {"Tab", 2, 1, "Tab", 3, 1, "9"},        {"Shift+Tab", 3, 1, "shift+Tab", 2, 1, "7"},
        {"Return", 2, 1, "Return", 3, 1, "31"}, {"Down", 3, 1, "Down", 3, 2, "1"},
        {"Up", 3, 2, "Up", 3, 1, "12"},         {"a click", 2, 1, "", 3, 2, "2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.How);
        clickCell(c.FromCol, c.FromRow);
        if (*c.Keys)
            D.Key(c.Keys);
        else
            clickCell(c.Col, c.Row);
        const AnsiString before = D.OnGui<AnsiString>([&] { return grid->Cells(c.Col, c.Row); });
        ASSERT_FALSE(before.empty()) << "the cell entered holds a score";
        D.OnGui([&] {
            EXPECT_EQ(grid->Col(), c.Col);
            EXPECT_EQ(grid->Row(), c.Row);
        });
        D.Type(c.Typed);
        D.OnGui([&] { EXPECT_EQ(grid->Cells(c.Col, c.Row), c.Typed) << "typed over " << before; });
    }
    // The long label entered with a click: its editor shows its start.
    clickCell(1, 1);
    D.OnGui([&] {
        auto* edit = qobject_cast<QLineEdit*>(grid->InplaceEditor()->Widget());
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->cursorPosition(), 0) << "the caret at the label's start";
        EXPECT_LT(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), 8)
            << "the label's first letter in view";
        EXPECT_EQ(edit->selectedText(), QtString(longName));
        entry->Hide();
    });
}

// What xprop says of Properties of Window.
std::string WindowProperties(unsigned long Window, const std::string& Properties) {
    return ShellOutput("xprop -id " + std::to_string(Window) + " " + Properties);
}

// A dialog of a fixed size (the questionnaire's kind) gives the window
// manager equal smallest and largest sizes and asks for no minimise or
// maximise, so no maximise is offered that would do nothing; also once it
// has been moved, which lets its limits go for a moment.
void FixedDialogOffersNoMaximise(TScreenDriver& D, TBarWindow& W) {
    TForm* dialog = nullptr;
    D.OnGui([&] {
        dialog = new TForm(&W.Form);
        SetUpDialog(dialog, "Fixed_Form", "Fixed", 300, 120, false);
        dialog->Show();
    });
    const unsigned long id = D.OnGui<unsigned long>([&] { return TScreenDriver::WindowId(dialog); });
    for (const char* when : {"shown", "moved"}) {
        SCOPED_TRACE(when);
        if (*when == 'm')
            D.OnGui([&] { dialog->SetBounds(dialog->Left() + 30, dialog->Top() + 20, 300, 150); });
        const auto [width, height] = D.OnGui<std::pair<int, int>>([&] {
            return std::pair{dialog->Widget()->width(), dialog->Widget()->height()};
        });
        std::string hints, actions;
        // The window manager lists its actions once it has the window in
        // hand, and again once it has heard the limits (they go loose for
        // a moment while the window moves).
        const std::string size = std::to_string(width) + " by " + std::to_string(height);
        EXPECT_TRUE(Within(D, 20,
                           [&] {
                               hints = WindowProperties(id, "WM_NORMAL_HINTS _MOTIF_WM_HINTS");
                               actions = WindowProperties(id, "_NET_WM_ALLOWED_ACTIONS");
                               return actions.find("_NET_WM_ACTION_MOVE") != std::string::npos &&
                                      hints.find("minimum size: " + size) != std::string::npos &&
                                      hints.find("maximum size: " + size) != std::string::npos &&
                                      actions.find("MAXIMIZE") == std::string::npos &&
                                      actions.find("_NET_WM_ACTION_RESIZE") == std::string::npos;
                           }))
            << "the smallest and largest sizes " << size << " and no maximise or resize offered; " << hints
            << actions;
        std::smatch m;
        ASSERT_TRUE(
            std::regex_search(hints, m, std::regex(R"(= (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+))")))
            << hints;
        // Motif's bits: functions 1 all, 8 minimise, 16 maximise;
        // decorations 1 all, 32 minimise, 64 maximise.
        const unsigned long flags = std::stoul(m[1], nullptr, 16), functions = std::stoul(m[2], nullptr, 16),
                            decorations = std::stoul(m[3], nullptr, 16);
        EXPECT_TRUE((flags & 1) && !(functions & (1 | 8 | 16))) << hints;
        EXPECT_TRUE((flags & 2) && !(decorations & (1 | 32 | 64))) << hints;
    }
    D.OnGui([&] { delete dialog; });
}

// One program runs per test program: every check of the window is one road.
TEST(ControlsOnScreen, ClicksAfterAClosedListAndHintsOfToolButtons) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(MainWindowProgram(gBar), [](TScreenDriver& D) {
        TBarWindow& w = D.WaitForMainWindow(gBar);
        // The mouse comes from the far end of the window to rest on the tool
        // button with its image alone; its hint shows below it.
        QPoint far, at;
        D.OnGui([&] {
            far = w.Form.Widget()->mapToGlobal(QPoint(w.Form.ClientWidth() - 20, w.Form.ClientHeight() - 20));
            at = w.ToolButton->Widget()->mapToGlobal(QPoint(8, 8));
        });
        D.MouseTo(far);
        D.MouseTo(far - QPoint(5, 5));
        D.MouseTo(at);
        QPoint hintAt;
        std::string seen;
        std::string wanted = "Adds a testee";
        const auto hintShown = [&] {
            THintWindow* hint = Application->HintWindow();
            seen = !hint ? "no hint window" : !hint->Showing() ? "a hidden hint window" : hint->Caption();
            if (seen != wanted) return false;
            hintAt = hint->Widget()->geometry().topLeft();
            return true;
        };
        const auto where = [&] {
            const QPoint p = QCursor::pos();
            return std::string(w.Form.Active() ? "the window active" : "the window inactive") +
                   ", the mouse at " + std::to_string(p.x()) + "," + std::to_string(p.y());
        };
        EXPECT_TRUE(Within(D, 20, hintShown))
            << "the icon-only tool button's hint; seen " << seen << ", " << D.OnGui<std::string>(where)
            << " for " << at.x() << "," << at.y();
        EXPECT_LE(std::abs(hintAt.x() - at.x()), 4) << "the hint's left at the mouse";
        EXPECT_GT(hintAt.y(), at.y());
        EXPECT_LT(hintAt.y(), at.y() + 40) << "the hint just below the mouse";
        // Straight on to the next button, also over the separator between
        // them as a hand moves: the next button's own hint follows, and
        // back on the first its hint comes again.
        const auto onButton = [&](TToolButton* Button) {
            return D.OnGui<QPoint>([&] { return Button->Widget()->mapToGlobal(QPoint(8, 8)); });
        };
        const QPoint separator = D.OnGui<QPoint>([&] {
            QWidget* s = w.Separator->Widget();
            return s->mapToGlobal(QPoint(s->width() / 2, 8));
        });
        struct TMove {
            const char* How;
            std::vector<QPoint> Path;
            const char* Hint;
        };
        const TMove moves[] = {
            {"straight on", {onButton(w.ToolButton2)}, "Finds a testee"},
            {"back", {at}, "Adds a testee"},
            {"over the separator", {separator, onButton(w.ToolButton2)}, "Finds a testee"},
            {"back over the separator", {separator, at}, "Adds a testee"},
        };
        for (const TMove& move : moves) {
            for (const QPoint& p : move.Path)
                D.MouseTo(p);
            wanted = move.Hint;
            EXPECT_TRUE(Within(D, 20, hintShown)) << move.How << ": the hint of the button reached; seen "
                                                  << seen << ", " << D.OnGui<std::string>(where);
        }
        for (const char* how : {"Escape", "Down Return", "mouse"})
            CloseListThenClick(D, w, how, how[0] == 'D' ? w.EditButton : w.DeleteButton,
                               how[0] == 'D' ? w.Edits : w.Deletes);
        EnterScoresOverOldOnes(D, w);
        FixedDialogOffersNoMaximise(D, w);
        D.Key("alt+F4");
    });
    EXPECT_EQ(result, 0);
}

} // namespace
