// Trees dragging nodes through the controls' own drag (DragType dtVCL),
// played with the mouse and keys on shown windows: onto another tree and
// onto the tree itself above, on or below a node, cancelled, refused, by a
// manual or an automatic tree, and a click that never became a drag.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "controls/vtree/VirtualStringTree.h"
#include "controls/vtree/VirtualTreesCheck.h"
#include "platform/gui/Forms.h"
#include "support/QtWaits.h"

namespace {

// The trees are not told this height. The row points below are computed from it, so it has to
// match the height of their nodes.
constexpr int VCLRowHeight = 18;
// The sunken edge of the trees' default single border.
constexpr int VCLBorder = 2;

// Handling one event can post others, so several rounds run before a test looks at the result.
void PumpTreeDrag() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A string tree of four nodes whose texts are their keys.
class TVCLDragTree : public TVirtualStringTree {
public:
    // FirstKey gives each tree its own range of keys: 0 to 3 for a first key of 0, 10 to 13 for
    // 10. A logged key therefore tells the tree as well as the row.
    TVCLDragTree(TForm* Form, std::string AName, int Left, int FirstKey) : TVirtualStringTree(Form) {
        FName = std::move(AName);
        SetParent(Form);
        SetBounds(Left, 0, 150, 200);
        // Each node's data holds one int, the key. The size is set before the nodes are made, so
        // that they have room for it.
        SetNodeDataSize(sizeof(int));
        DragType = dtVCL;
        OnGetText = [this](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex, TVSTTextType,
                           WideString& Text) { Text = AnsiToWide(std::to_string(Key(Node))); };
        SetRootNodeCount(4);
        int key = FirstKey;
        for (PVirtualNode n = GetFirstNoInit(); n; n = GetNextNoInit(n))
            Key(n) = key++;
    }
    // Returns a reference into the node's data, so the same method reads a key and assigns it.
    int& Key(PVirtualNode Node) { return *GetNodeData<int>(Node); }
    // Counts root nodes from 0 in the order they are shown. Index must name an existing node, as
    // the walk does not check for the end.
    PVirtualNode Row(int Index) {
        PVirtualNode n = GetFirstNoInit();
        while (Index-- > 0)
            n = GetNextNoInit(n);
        return n;
    }
    // Window points: right of a row's text at height Y, or on its label.
    static QPoint Beside(int Row, int Y = VCLRowHeight / 2) {
        // Beside(2, 3) gives x = 2 + 120 = 122 and y = 2 + 2 * 18 + 3 = 41, three pixels into row
        // 2. A Y near 0 or near the row height picks the upper or the lower edge of the row.
        return QPoint(VCLBorder + 120, VCLBorder + Row * VCLRowHeight + Y);
    }
    QPoint OnLabel(int Index) {
        // The last argument asks for the rectangle of the text alone. It is in client coordinates,
        // so the border is added below to get a point in the window.
        const TRect r = GetDisplayRect(Row(Index), NoColumn, true);
        return QPoint(VCLBorder + (r.Left + r.Right) / 2, VCLBorder + (r.Top + r.Bottom) / 2);
    }
    QWidget* W() const { return Widget(); }
    const std::string& Name() const { return FName; }
    static std::string NameOf(TObject* Object) {
        auto* tree = dynamic_cast<TVCLDragTree*>(Object);
        // The cast gives null for a null object as well as for one of another class, so a second
        // test tells "nil" from "?".
        return tree ? tree->FName : Object ? "?" : "nil";
    }

private:
    std::string FName;
};

const char* ModeName(TDropMode Mode) {
    // Indexed by the value of the mode, so the order here has to be that of TDropMode.
    const char* names[] = {"nowhere", "above", "on", "below"};
    return names[int(Mode)];
}

// Two trees side by side that log what a drag tells them.
struct TVCLDragFixture {
    // Declared before the trees because both are constructed with it. The fixture itself does not
    // delete them.
    TForm Form{nullptr};
    TVCLDragTree* Left = new TVCLDragTree(&Form, "left", 0, 0);
    TVCLDragTree* Right = new TVCLDragTree(&Form, "right", 160, 10);
    std::vector<std::string> Log;
    bool RightAccepts = true;

    TVCLDragFixture() {
        Form.SetBounds(40, 40, 320, 220);
        Form.Show();
        // The mouse events need windows that are really on the screen, so the fixture waits for
        // the form before it goes on.
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        PumpTreeDrag();
        for (TVCLDragTree* tree : {Left, Right}) {
            tree->OnDragOver = [this, tree](TBaseVirtualTree*, TObject* Source, TShiftState, TDragState State,
                                            TPoint, TDropMode Mode, uint32_t&, bool& Accept) {
                // Indexed by the value of TDragState, in which leave comes before move.
                const char* states[] = {"enter", "leave", "move"};
                Log.push_back(tree->Name() + " " + states[int(State)] + " " + ModeName(Mode) + " from " +
                              TVCLDragTree::NameOf(Source));
                // The left tree accepts every drag. The right tree reads the flag at each call, so
                // a test can still change it after the fixture is built.
                Accept = tree == Left || RightAccepts;
            };
            tree->OnDragDrop = [this, tree](TBaseVirtualTree*, TObject* Source, IDataObject* Data,
                                            const TFormatArray&, TShiftState, TPoint, uint32_t&,
                                            TDropMode Mode) {
                // The node is asked for during the drop, since the tests expect the tree to have
                // forgotten it once the drag is over.
                PVirtualNode target = tree->DropTargetNode();
                // A line reads like "right drop on 12 from left". The suffix for a data object
                // appears in no expected line, so a drop that brought one would fail the test.
                Log.push_back(tree->Name() + " drop " + ModeName(Mode) + " " +
                              (target ? std::to_string(tree->Key(target)) : "-") + " from " +
                              TVCLDragTree::NameOf(Source) + (Data ? " with data" : ""));
            };
        }
        // The drag object is left unset, so the drag runs without one from the owner.
        Left->OnStartDrag = [this](TObject*, std::unique_ptr<TDragObject>&) { Log.push_back("left start"); };
        // A drag that ends without a target passes null here, which is logged as "left end nil".
        Left->OnEndDrag = [this](TObject*, TObject* Target, int, int) {
            Log.push_back("left end " + TVCLDragTree::NameOf(Target));
        };
    }
    // Runs before the members are destroyed, so the mouse capture is given up while the trees
    // still exist and does not reach into the next case.
    ~TVCLDragFixture() { ReleaseCapture(); }
    // P is in the window coordinates of Tree, not of the form, so the same point means the same
    // row in both trees.
    void Move(TVCLDragTree* Tree, QPoint P) {
        QTest::mouseMove(Tree->W(), P);
        PumpTreeDrag();
    }
    // The drop's own lines, without the moves on the way.
    std::vector<std::string> Outcome() const {
        // The spaces around each searched word match the log format "tree state mode from source".
        // Start, drop and end lines hold none of them and are kept in order.
        std::vector<std::string> kept;
        for (const std::string& line : Log)
            if (line.find(" move ") == std::string::npos && line.find(" enter ") == std::string::npos &&
                line.find(" leave ") == std::string::npos)
                kept.push_back(line);
        return kept;
    }
};

enum class TVCLDrop { OnRightLabel, AboveOwnRow, BelowOwnRow, OnOwnLabel, Escape, RefusedByRight };
// ManualAllowed installs an OnDragAllowed handler that says yes, ManualUnasked leaves the handler
// out, and Automatic switches the drag mode instead.
enum class TVCLStart { ManualAllowed, ManualUnasked, Automatic };

struct TVCLDragCase {
    const char* Name;
    TVCLStart Start;
    TVCLDrop Drop;
    std::vector<std::string> Expected;
};

} // namespace

TEST(VirtualTreeControlDrag, ANodeDraggedLandsWhereTheMouseLeftItWithItsDropMode) {
    // Every drop aims at row 2, so the expected key is 12 on the right tree, whose keys start at
    // 10, and 2 on the left one.
    const std::vector<TVCLDragCase> cases = {
        {"onto another tree's node",
         TVCLStart::ManualAllowed,
         TVCLDrop::OnRightLabel,
         {"left start", "right drop on 12 from left", "left end right"}},
        {"onto itself above a node",
         TVCLStart::ManualAllowed,
         TVCLDrop::AboveOwnRow,
         {"left start", "left drop above 2 from left", "left end left"}},
        {"onto itself below a node",
         TVCLStart::Automatic,
         TVCLDrop::BelowOwnRow,
         {"left start", "left drop below 2 from left", "left end left"}},
        {"onto itself on a node's text",
         TVCLStart::Automatic,
         TVCLDrop::OnOwnLabel,
         {"left start", "left drop on 2 from left", "left end left"}},
        {"Escape cancels", TVCLStart::ManualAllowed, TVCLDrop::Escape, {"left start", "left end nil"}},
        {"a refusing tree takes nothing",
         TVCLStart::ManualAllowed,
         TVCLDrop::RefusedByRight,
         {"left start", "left end nil"}},
        {"a manual tree whose owner allows nothing does not drag",
         TVCLStart::ManualUnasked,
         TVCLDrop::OnRightLabel,
         {}},
    };
    for (const TVCLDragCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new form and new trees for each case, so no selection, state or log line carries over.
        TVCLDragFixture f;
        if (c.Start == TVCLStart::Automatic) f.Left->SetDragMode(TDragMode::dmAutomatic);
        if (c.Start == TVCLStart::ManualAllowed)
            f.Left->OnDragAllowed = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex, bool& Allowed) {
                Allowed = true;
            };
        f.RightAccepts = c.Drop != TVCLDrop::RefusedByRight;
        // The press lands on the text of row 0, the node that is dragged in every case.
        QTest::mousePress(f.Left->W(), Qt::LeftButton, Qt::NoModifier, f.Left->OnLabel(0));
        PumpTreeDrag();
        // Moving down by the full threshold turns the press into a drag before the mouse heads for
        // its target.
        f.Move(f.Left, f.Left->OnLabel(0) + QPoint(0, Mouse.DragThreshold()));
        // Escape is pressed over the right tree, so a drop that went through by mistake would show
        // up as a "right drop" line.
        TVCLDragTree* over = c.Drop == TVCLDrop::OnRightLabel || c.Drop == TVCLDrop::RefusedByRight ||
                                     c.Drop == TVCLDrop::Escape
                                 ? f.Right
                                 : f.Left;
        // Three pixels from the top of row 2 asks for "above", 18 - 3 = 15 pixels down for
        // "below". The other cases aim at the text.
        const QPoint at = c.Drop == TVCLDrop::AboveOwnRow   ? TVCLDragTree::Beside(2, 3)
                          : c.Drop == TVCLDrop::BelowOwnRow ? TVCLDragTree::Beside(2, VCLRowHeight - 3)
                                                            : over->OnLabel(2);
        // Arriving one pixel higher first makes the next move a real change of position inside the
        // target tree, not just its entry.
        f.Move(over, at - QPoint(0, 1));
        f.Move(over, at);
        if (c.Start != TVCLStart::ManualUnasked) {
            EXPECT_TRUE(f.Left->Dragging());
            EXPECT_FALSE(f.Left->TreeStates().Contains(tsVCLDragPending)) << "the drag has found its target";
            // Over a tree the drag is in that tree's state.
            EXPECT_TRUE(over->TreeStates().Contains(tsVCLDragging));
        }
        // The key goes to the window of the tree that started the drag, although the mouse is over
        // the other one.
        if (c.Drop == TVCLDrop::Escape) QTest::keyClick(f.Left->W(), Qt::Key_Escape);
        // The button is released after Escape too. The expected lines show that this late release
        // drops nothing.
        QTest::mouseRelease(over->W(), Qt::LeftButton, Qt::NoModifier, at);
        PumpTreeDrag();
        EXPECT_EQ(f.Outcome(), c.Expected);
        const TVirtualTreeStates left = f.Left->TreeStates();
        // None of the states of a drag or a held button may outlast it, whether it was dropped,
        // cancelled, refused or never begun.
        for (TVirtualTreeState s : {tsVCLDragging, tsVCLDragPending, tsLeftButtonDown, tsUserDragObject})
            EXPECT_FALSE(left.Contains(s)) << "state " << int(s);
        EXPECT_FALSE(f.Left->Dragging());
        EXPECT_EQ(f.Left->DropTargetNode(), nullptr);
        EXPECT_EQ(f.Right->DropTargetNode(), nullptr);
        EXPECT_EQ(CheckTreeInvariants(*f.Left), "");
    }
}

// The target hears the drag come, move and go, with the drop mode under the
// mouse each time.
TEST(VirtualTreeControlDrag, TheTargetHearsEnterMoveAndLeaveBeforeTheDrop) {
    TVCLDragFixture f;
    f.Left->SetDragMode(TDragMode::dmAutomatic);
    QTest::mousePress(f.Left->W(), Qt::LeftButton, Qt::NoModifier, f.Left->OnLabel(0));
    f.Move(f.Left, f.Left->OnLabel(0) + QPoint(0, Mouse.DragThreshold()));
    // Drops the start and what the left tree heard so far. The list checked below begins with the
    // mouse leaving the left tree.
    f.Log.clear();
    f.Move(f.Right, TVCLDragTree::Beside(1, 3));
    f.Move(f.Right, TVCLDragTree::Beside(1, VCLRowHeight - 3));
    QTest::mouseRelease(f.Right->W(), Qt::LeftButton, Qt::NoModifier,
                        TVCLDragTree::Beside(1, VCLRowHeight - 3));
    PumpTreeDrag();
    // The points at 3 and 15 pixels in row 1 give "above" and then "below". The leave comes before
    // the drop and still carries the last mode, and key 11 is 10 + 1.
    EXPECT_EQ(f.Log, (std::vector<std::string>{"left leave nowhere from left", "right enter above from left",
                                               "right move below from left", "right leave below from left",
                                               "right drop below 11 from left", "left end right"}));
}

// A press that never moved far enough ends as a click: the release the drag
// took is played to the tree, so the selection it held back is made.
TEST(VirtualTreeControlDrag, APressWithoutADragEndsAsAClick) {
    TVCLDragFixture f;
    f.Left->SetDragMode(TDragMode::dmAutomatic);
    // Two nodes can be selected together only with this option, and the test needs two to see the
    // click reduce them to one.
    f.Left->TreeOptions()->SetSelectionOptions({toMultiSelect});
    f.Left->SetFocus();
    f.Left->SetSelected(f.Left->Row(0), true);
    f.Left->SetSelected(f.Left->Row(1), true);
    PumpTreeDrag();
    // Pressed on a node that is already selected, where clearing the selection at once would lose
    // the nodes a drag is meant to take.
    QTest::mousePress(f.Left->W(), Qt::LeftButton, Qt::NoModifier, f.Left->OnLabel(1));
    PumpTreeDrag();
    EXPECT_EQ(f.Left->SelectedCount(), 2) << "the press keeps the selection for a drag";
    QTest::mouseRelease(f.Left->W(), Qt::LeftButton, Qt::NoModifier, f.Left->OnLabel(1));
    PumpTreeDrag();
    // In automatic mode the press alone starts the drag, so the owner hears a start and an end
    // without a target although the mouse never moved.
    EXPECT_EQ(f.Log, (std::vector<std::string>{"left start", "left end nil"}));
    EXPECT_EQ(f.Left->SelectedCount(), 1);
    EXPECT_TRUE(f.Left->Selected(f.Left->Row(1)));
    // The clearing put off at the press has been carried out, and neither it nor the held button
    // may stay pending for the next click.
    EXPECT_FALSE(f.Left->TreeStates().Contains(tsClearPending));
    EXPECT_FALSE(f.Left->TreeStates().Contains(tsLeftButtonDown));
}
