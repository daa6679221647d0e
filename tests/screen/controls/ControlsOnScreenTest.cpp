// Standard controls on a real X server, through real input: a click on a
// button right after a combo box's list closed, the hint of an icon-only
// tool button, and Tab in the group entry's grid.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "ScreenDriver.h"
#include "app/TeamBlank_Frm.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Hints.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/StdCtrls.h"

namespace {

// A window like the results window's bar: the list of tests, buttons of
// actions with hints, and a tool bar of one button with its image alone.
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

int RunBarWindow() {
    TBarWindow window;
    gBar = &window;
    Application->SetMainForm(&window.Form);
    window.Form.Show();
    Application->Run();
    gBar = nullptr;
    return 0;
}

QComboBox* ComboWidget(TComboBox* Combo) {
    return static_cast<QComboBox*>(Combo->Widget());
}

void MouseTo(QPoint At, bool Click) {
    std::string command = "xdotool mousemove --sync " + std::to_string(At.x()) + " " + std::to_string(At.y());
    if (Click) command += " click 1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Waits for Condition on the GUI thread; a failure does not end the road.
bool Within(TScreenDriver& D, double Seconds, const std::function<bool()>& Condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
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
        MouseTo(item, true);
    } else {
        D.Key(how);
    }
    D.WaitFor("the list closed up", [] { return QApplication::activePopupWidget() == nullptr; });
    const int before = Runs;
    D.Click(Button);
    EXPECT_TRUE(Within(D, 5, [&] { return Runs == before + 1; }))
        << "the first click on the button after the list closed by " << How;
}

// One program runs per test program: every check of the window is one road.
TEST(ControlsOnScreen, ClicksAfterAClosedListAndHintsOfToolButtons) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(RunBarWindow, [](TScreenDriver& D) {
        D.WaitForWindow<TForm>("the window");
        TBarWindow& w = *gBar;
        // The window system may give the focus before the program hears of
        // it; the activation arriving later would take a shown hint away.
        D.WaitFor("the window active in the program",
                  [&] { return w.Form.Active() && Application->Active(); });
        // The mouse comes from the far end of the window to rest on the tool
        // button with its image alone; its hint shows below it.
        QPoint far, at;
        D.OnGui([&] {
            far = w.Form.Widget()->mapToGlobal(QPoint(w.Form.ClientWidth() - 20, w.Form.ClientHeight() - 20));
            at = w.ToolButton->Widget()->mapToGlobal(QPoint(8, 8));
        });
        MouseTo(far, false);
        MouseTo(far - QPoint(5, 5), false);
        MouseTo(at, false);
        QPoint hintAt;
        std::string seen;
        const auto hintShown = [&] {
            THintWindow* hint = Application->HintWindow();
            seen = !hint ? "no hint window" : !hint->Showing() ? "a hidden hint window" : hint->Caption();
            if (seen != "Adds a testee") return false;
            hintAt = hint->Widget()->geometry().topLeft();
            return true;
        };
        const auto where = [&] {
            const QPoint p = QCursor::pos();
            return std::string(w.Form.Active() ? "the window active" : "the window inactive") +
                   ", the mouse at " + std::to_string(p.x()) + "," + std::to_string(p.y());
        };
        EXPECT_TRUE(Within(D, 5, hintShown))
            << "the icon-only tool button's hint; seen " << seen << ", " << D.OnGui<std::string>(where)
            << " for " << at.x() << "," << at.y();
        EXPECT_LE(std::abs(hintAt.x() - at.x()), 4) << "the hint's left at the mouse";
        EXPECT_GT(hintAt.y(), at.y());
        EXPECT_LT(hintAt.y(), at.y() + 40) << "the hint just below the mouse";
        for (const char* how : {"Escape", "Down Return", "mouse"})
            CloseListThenClick(D, w, how, how[0] == 'D' ? w.EditButton : w.DeleteButton,
                               how[0] == 'D' ? w.Edits : w.Deletes);
        // The group entry: a label and scores typed with Tab between them
        // stay in the grid's cells.
        TTeamBlnk_Form* entry = nullptr;
        D.OnGui([&] {
            entry = new TTeamBlnk_Form(&w.Form);
            entry->FillForm();
            entry->Show();
        });
        D.WaitForWindow<TTeamBlnk_Form>("the group entry");
        D.Type("Ivanov");
        D.Key("Tab");
        D.Type("12");
        D.Key("Tab");
        D.Type("13");
        D.Key("shift+Tab");
        D.Type("4");
        EXPECT_TRUE(Within(D, 5, [&] {
            TStringGrid* grid = entry->Blank_StringGrid;
            return grid->Cells(1, 1) == "Ivanov" && grid->Cells(2, 1) == "12" && grid->Cells(3, 1) == "13";
        })) << "typed with Tab into the cells";
        D.OnGui([&] {
            TStringGrid* grid = entry->Blank_StringGrid;
            EXPECT_EQ(grid->Cells(2, 1), "12") << "Shift+Tab went back to a full cell";
            EXPECT_EQ(grid->Col(), 2);
            EXPECT_EQ(entry->Job_Edit->Text(), "") << "nothing went to the place of work";
            entry->Hide();
        });
        D.Key("alt+F4");
    });
    EXPECT_EQ(result, 0);
}

} // namespace
