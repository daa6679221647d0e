// A node dragged from one tree onto a node of another with the real mouse,
// through the controls' own drag: every step waits for the program to have
// seen the input before the next.
#include <gtest/gtest.h>

#include <QPoint>
#include <QWidget>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScreenDriver.h"
#include "controls/vtree/VirtualStringTree.h"

namespace {

// Two trees of four nodes whose texts are their keys; drops are logged.
struct TTreeDragWindow {
    // Declared before the trees, because members are initialised in this order and both trees are
    // made with the address of Form.
    TForm Form{nullptr};
    TVirtualStringTree* Left = new TVirtualStringTree(&Form);
    TVirtualStringTree* Right = new TVirtualStringTree(&Form);
    std::vector<std::string> Log;

    TTreeDragWindow() {
        Form.SetCaption("Trees");
        Form.SetBounds(80, 80, 340, 220);
        // The loop gives Left the keys 0 to 3 at x 10 and Right the keys 10 to 13 at x 170, so a
        // key alone tells the tree: 12 is row 2 of Right, counted from 0.
        int first = 0, left = 10;
        for (TVirtualStringTree* tree : {Left, Right}) {
            tree->SetParent(&Form);
            tree->SetBounds(left, 10, 150, 200);
            tree->SetNodeDataSize(sizeof(int));
            tree->DragType = dtVCL;
            tree->SetDragMode(TDragMode::dmAutomatic);
            tree->OnGetText = [tree](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex, TVSTTextType,
                                     WideString& Text) {
                Text = AnsiToWide(std::to_string(*tree->GetNodeData<int>(Node)));
            };
            tree->SetRootNodeCount(4);
            int key = first;
            for (PVirtualNode n = tree->GetFirstNoInit(); n; n = tree->GetNextNoInit(n))
                *tree->GetNodeData<int>(n) = key++;
            tree->OnDragOver = [](TBaseVirtualTree*, TObject*, TShiftState, TDragState, TPoint, TDropMode,
                                  uint32_t&, bool& Accept) { Accept = true; };
            // Captures this, so the window must stay where it was made for as long as its trees
            // can call back. A drop on Right's third node logs "right drop on 12 from left".
            tree->OnDragDrop = [this, tree](TBaseVirtualTree*, TObject* Source, IDataObject*,
                                            const TFormatArray&, TShiftState, TPoint, uint32_t&,
                                            TDropMode Mode) {
                PVirtualNode target = tree->DropTargetNode();
                Log.push_back(std::string(tree == Right ? "right" : "left") + " drop " +
                              (Mode == dmOnNode ? "on " : "off ") +
                              (target ? std::to_string(*tree->GetNodeData<int>(target)) : "-") +
                              (Source == Left ? " from left" : " from elsewhere"));
            };
            first += 10;
            left += 160;
        }
        // Only Left reports an end, as the drag starts there. Each of its entries begins with
        // "end", which the test waits for.
        Left->OnEndDrag = [this](TObject*, TObject* Target, int, int) {
            Log.push_back(Target == Right ? "end right" : Target ? "end elsewhere" : "end nil");
        };
    }
    // The middle of the text of a top-level row, on the screen.
    QPoint OnLabel(TVirtualStringTree* Tree, int Row) {
        // Row counts from 0 and must exist: the walk does not check for running past the last
        // node.
        PVirtualNode node = Tree->GetFirstNoInit();
        while (Row-- > 0)
            node = Tree->GetNextNoInit(node);
        // The rectangle is relative to the client area, so the area's origin is added before the
        // widget maps the point to the screen.
        const TRect r = Tree->GetDisplayRect(node, NoColumn, true);
        const TPoint origin = Tree->ClientAreaOrigin();
        return Tree->Widget()->mapToGlobal(
            QPoint(origin.X + (r.Left + r.Right) / 2, origin.Y + (r.Top + r.Bottom) / 2));
    }
};

std::atomic<TTreeDragWindow*> gTrees{nullptr};

TEST(TreeDragOnScreen, ANodeDraggedWithTheMouseDropsOnTheOtherTreesNode) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server: run it through tools/on_screen.sh";
    TScreenDriver driver;
    const int result = driver.Run(MainWindowProgram(gTrees), [](TScreenDriver& D) {
        TTreeDragWindow& w = D.WaitForMainWindow(gTrees);
        QPoint from, to;
        int distance = 0;
        D.OnGui([&] {
            from = w.OnLabel(w.Left, 0);
            to = w.OnLabel(w.Right, 2);
            // Beyond the desktop's drag distance, which the drag waits for.
            distance = Mouse.DragThreshold() + 2;
        });
        D.MouseTo(from);
        D.WaitFor("the program saw the mouse at the first node", [&] {
            const TPoint p = Mouse.CursorPos();
            return p.X == from.x() && p.Y == from.y();
        });
        D.MouseDown(1);
        // No code of the test starts the drag: dmAutomatic does so from the press.
        D.WaitFor("the press began the drag", [&] { return w.Left->Dragging(); });
        D.MouseTo(from + QPoint(0, distance));
        // The pointer has only moved down a little, so the first target is Left itself; the state
        // is looked for on Right once the pointer is there.
        D.WaitFor("the drag found its first target",
                  [&] { return w.Left->TreeStates().Contains(tsVCLDragging); });
        // Stopping two pixels short leaves one more real move to make after the pointer has
        // entered Right.
        D.MouseTo(to - QPoint(0, 2));
        D.MouseTo(to);
        // The button is held until Right's target is key 12, since a release before that could
        // drop elsewhere. The null test must precede the read of the key.
        D.WaitFor("the drag over the other tree's node", [&] {
            return w.Right->TreeStates().Contains(tsVCLDragging) && w.Right->DropTargetNode() != nullptr &&
                   *w.Right->GetNodeData<int>(w.Right->DropTargetNode()) == 12;
        });
        D.MouseUp(1);
        // Any kind of end will do here, so a wrong target shows in the comparison of the log
        // below.
        D.WaitFor("the drag ended", [&] { return !w.Log.empty() && w.Log.back().rfind("end", 0) == 0; });
        D.OnGui([&] {
            // Comparing the whole log also catches a second drop, or an end that came before the
            // drop.
            EXPECT_EQ(w.Log, (std::vector<std::string>{"right drop on 12 from left", "end right"}));
            EXPECT_FALSE(w.Left->Dragging());
            EXPECT_FALSE(w.Right->TreeStates().Contains(tsVCLDragging));
        });
        D.Key("alt+F4");
    });
    EXPECT_EQ(result, 0);
}

} // namespace
