// A docking tree's rubber band held at its lower edge with the real mouse
// scrolls the tree by itself; a press of the other button on a node ends
// that scroll, as the release the docking drag takes would have.
#include <gtest/gtest.h>

#include <QPoint>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <string>

#include "ScreenDriver.h"
#include "controls/vtree/VirtualStringTree.h"

namespace {

// A docking tree that selects with either button, of more nodes than its
// automatic scroll passes during the test.
struct TDockingTreeWindow {
    TForm Form{nullptr};
    TVirtualStringTree* Tree = new TVirtualStringTree(&Form);

    TDockingTreeWindow() {
        Form.SetCaption("Docking tree");
        Form.SetBounds(80, 80, 260, 220);
        Tree->SetParent(&Form);
        Tree->SetBounds(10, 10, 220, 160);
        Tree->SetDragKind(TDragKind::dkDock);
        Tree->TreeOptions()->SetAutoOptions(Tree->TreeOptions()->AutoOptions() +
                                            TVTAutoOptions{toAutoScroll});
        Tree->TreeOptions()->SetSelectionOptions({toMultiSelect, toRightClickSelect});
        Tree->OnGetText = [](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex, TVSTTextType,
                             WideString& Text) { Text = AnsiToWide("Node " + std::to_string(Node->Index)); };
        Tree->SetRootNodeCount(100000);
    }
    // A point of the tree's client area on the screen.
    QPoint OnScreen(int X, int Y) const {
        const TPoint origin = Tree->ClientAreaOrigin();
        return Tree->Widget()->mapToGlobal(QPoint(origin.X + X, origin.Y + Y));
    }
};

std::atomic<TDockingTreeWindow*> gDockingTree{nullptr};

TEST(TreeScrollOnScreen, APressOnADockingTreeEndsTheScrollOfItsRubberBand) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(MainWindowProgram(gDockingTree), [](TScreenDriver& D) {
        TDockingTreeWindow& w = D.WaitForMainWindow(gDockingTree);
        QPoint start, away, edge;
        D.OnGui([&] {
            // Right of the second node's text, where a press starts a band.
            const TRect second =
                w.Tree->GetDisplayRect(w.Tree->GetNextNoInit(w.Tree->GetFirstNoInit()), NoColumn, true);
            const int height = w.Tree->ClientHeight();
            start = w.OnScreen(second.Right + 30, (second.Top + second.Bottom) / 2);
            // Beyond the desktop's drag distance, then on the text of the
            // last row in view, inside the edge that scrolls.
            away = w.OnScreen(second.Right + 30, height / 2);
            edge = w.OnScreen(second.Left + 3, height - 4);
        });
        D.MouseTo(start);
        D.MouseDown(1);
        D.WaitFor("the press began a band", [&] { return w.Tree->TreeStates().Contains(tsDrawSelPending); });
        D.MouseTo(away);
        D.MouseTo(edge);
        D.WaitFor("the band at the edge scrolls the tree", [&] {
            const TVirtualTreeStates states = w.Tree->TreeStates();
            return states.Contains(tsDrawSelecting) &&
                   (states.Contains(tsScrollPending) || states.Contains(tsScrolling));
        });
        D.MouseDown(3);
        // Seen as the press is handled: a scroll left running would end by
        // itself only at the last row.
        bool scrollLeft = true;
        D.WaitFor("the press of the other button reached the tree", [&] {
            const TVirtualTreeStates states = w.Tree->TreeStates();
            scrollLeft = states.Contains(tsScrollPending) || states.Contains(tsScrolling);
            return states.Contains(tsRightButtonDown);
        });
        EXPECT_FALSE(scrollLeft) << "the press ended the scroll";
        D.MouseUp(3);
        D.MouseUp(1);
        D.WaitFor("both buttons up", [&] {
            const TVirtualTreeStates states = w.Tree->TreeStates();
            return !states.Contains(tsLeftButtonDown) && !states.Contains(tsRightButtonDown);
        });
        D.Picture("after the press");
        D.Key("alt+F4");
    });
    EXPECT_EQ(result, 0);
}

} // namespace
