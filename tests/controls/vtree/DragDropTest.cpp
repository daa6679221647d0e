// Drag and drop of nodes played through the scripted drag between real
// (offscreen) windows: within a tree and between two, moves with automatic
// deletion, refused drops, the proposed effects, the drop modes and the
// picture of the dragged nodes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "TreeHarness.h"
#include "controls/vtree/VirtualStringTree.h"
#include "controls/vtree/VirtualTreesClipboard.h"
#include "controls/vtree/VirtualTreesDragDrop.h"
#include "controls/vtree/VirtualTreesDragImage.h"
#include "platform/canvas/Graphics.h"
#include "platform/gui/Forms.h"
#include "platform/testing/ScriptedDrag.h"
#include "support/QtWaits.h"

namespace {

// The points and the picture rows below are computed from this height, so it has to match that of
// the trees' nodes.
constexpr int RowHeight = 18;
// The sunken edge of the trees' default single border.
constexpr int DragBorder = 2;

// Several rounds, because handling one event can post another that the test also depends on.
void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A string tree whose nodes carry a key, shown as their text and saved as
// their user chunk.
class TDragTree : public TVirtualStringTree {
public:
    TDragTree(TForm* Form, int Left, int FirstKey) : TVirtualStringTree(Form) {
        SetParent(Form);
        SetBounds(Left, 0, 150, 200);
        // Room for one int per node, the key. It is set before the nodes are made further down.
        SetNodeDataSize(sizeof(int));
        TreeOptions()->SetSelectionOptions({toMultiSelect});
        // Adds the trees' own format to those this tree deals in, so that whole nodes can travel
        // between two trees with their user chunk.
        ClipboardFormats()->Add(CFSTR_VIRTUALTREE);
        OnGetText = [this](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex, TVSTTextType,
                           WideString& Text) { Text = AnsiToWide(std::to_string(Key(Node))); };
        // Writes the key as the node's user chunk. Without it a copied node would reach the other
        // tree with no key of its own to show.
        OnSaveNode = [this](TBaseVirtualTree*, PVirtualNode Node, TStream& Stream) {
            Stream.WriteBuffer(&Key(Node), sizeof(int));
        };
        // Has to read exactly the bytes that OnSaveNode wrote, in the same order, so the two
        // handlers must change together.
        OnLoadNode = [this](TBaseVirtualTree*, PVirtualNode Node, TStream& Stream) {
            Stream.ReadBuffer(&Key(Node), sizeof(int));
        };
        SetRootNodeCount(4);
        int key = FirstKey;
        for (PVirtualNode n = GetFirstNoInit(); n; n = GetNextNoInit(n))
            Key(n) = key++;
    }
    using TBaseVirtualTree::DoDragging;
    int& Key(PVirtualNode Node) { return *GetNodeData<int>(Node); }
    // The keys of the nodes in order, such as "0 1 2 3" for a new left tree. The tests compare
    // this text to see both what moved and where it went.
    std::string Keys() {
        std::string text;
        for (PVirtualNode n = GetFirstNoInit(); n; n = GetNextNoInit(n))
            text += (text.empty() ? "" : " ") + std::to_string(Key(n));
        return text;
    }
    // Index counts from 0 and must name an existing node. The walk follows the current order, so
    // after a move the same index can give another node.
    PVirtualNode Row(int Index) {
        PVirtualNode n = GetFirstNoInit();
        while (Index-- > 0)
            n = GetNextNoInit(n);
        return n;
    }
    // The left part of a row, right of any text, in the tree's client area.
    static TPoint Point(int Row, int Y = RowHeight / 2) { return TPoint{120, Row * RowHeight + Y}; }
    // The same point in the tree's window, inside its sunken edge.
    static TPoint At(int Row, int Y = RowHeight / 2) {
        // At(2) is y = 2 + 2 * 18 + 9 = 47 and x = 2 + 120 = 122. The scripted moves take these
        // window points, while DoDragging is given the client point.
        const TPoint p = Point(Row, Y);
        return TPoint{DragBorder + p.X, DragBorder + p.Y};
    }
};

// A test first queues the steps of the mouse in Drag and then calls DoDragging, which plays them
// and returns when the drag is over. Drag then holds the calls the windows got, with their
// effects.
struct TDragFixture {
    TForm Form{nullptr};
    TDragTree* Left;
    TDragTree* Right;
    TScriptedDrag Drag;
    std::vector<TDropMode> Modes;

    // Prepare sets up the left tree before its window is made.
    explicit TDragFixture(const std::function<void(TDragTree*)>& Prepare = nullptr) {
        Form.SetBounds(40, 40, 320, 220);
        Left = new TDragTree(&Form, 0, 0);
        Right = new TDragTree(&Form, 160, 10);
        // Runs before the handlers below are installed, so an OnDragOver or OnDragDrop set by
        // Prepare would be replaced.
        if (Prepare) Prepare(Left);
        Form.Show();
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Pump();
        for (TDragTree* tree : {Left, Right}) {
            tree->OnDragOver = [this](TBaseVirtualTree*, TObject*, TShiftState, TDragState State, TPoint,
                                      TDropMode Mode, uint32_t&, bool& Accept) {
                // A leave has no mode worth keeping. Modes therefore holds one entry for the enter
                // and one for each move.
                if (State != dsDragLeave) Modes.push_back(Mode);
                Accept = true;
            };
            // Inserts after the node dropped on; a move between trees of
            // this process takes the nodes over instead of copying them.
            tree->OnDragDrop = [this, tree](TBaseVirtualTree*, TObject* Source, IDataObject* Data,
                                            const TFormatArray&, TShiftState, TPoint, uint32_t& Effect,
                                            TDropMode) {
                // Null when the source is not a tree, in which case the drop falls back to copying
                // from the data object.
                auto* source = dynamic_cast<TBaseVirtualTree*>(Source);
                // The nodes are taken over only if the test allows it, the effect is a move and
                // the source tree is known. Otherwise they are read from Data as copies.
                tree->InsertOLEData(source, Data, tree->DropTargetNode(), amInsertAfter,
                                    OptimizedMoves && Effect == DROPEFFECT_MOVE && source);
            };
        }
    }
    // Set to false to make a move insert copies, which leaves it to the source tree to delete its
    // originals.
    bool OptimizedMoves = true;
};

} // namespace

TEST(VirtualTreeDragDrop, AMoveWithinATreeMovesTheNodesAndDeletesNothing) {
    TDragFixture f;
    // Switched on to show that it does no harm here: the moved nodes stay in the same tree and
    // must not be deleted as leftovers of the move.
    f.Left->TreeOptions()->SetAutoOptions(f.Left->TreeOptions()->AutoOptions() +
                                          TVTAutoOptions{toAutoDeleteMovedNodes});
    f.Left->SetSelected(f.Left->Row(0), true);
    // Two moves before the release, so the tree goes through an enter and an over before the drop
    // on row 2.
    f.Drag.MoveTo(f.Left, TDragTree::At(1))
        .MoveTo(f.Left, TDragTree::At(2))
        .ReleaseAt(f.Left, TDragTree::At(2));
    f.Left->DoDragging(TDragTree::Point(0));
    ASSERT_EQ(1, f.Drag.Drags);
    ASSERT_FALSE(f.Drag.Calls.empty());
    EXPECT_EQ("drop", f.Drag.Calls.back().Name);
    EXPECT_EQ(DROPEFFECT_MOVE, f.Drag.Calls.back().Effect);
    // Key 0 is inserted after row 2, which held key 2, so "0 1 2 3" becomes "1 2 0 3" with all
    // four nodes still there.
    EXPECT_EQ("1 2 0 3", f.Left->Keys());
    EXPECT_FALSE(f.Left->TreeStates().Contains(tsOLEDragging));
    // The tree keeps its list of dragged nodes and its drop target for the time of the drag, and
    // both must be given up afterwards.
    EXPECT_TRUE(f.Left->DragSelection().empty());
    EXPECT_EQ(nullptr, f.Left->DropTargetNode());
}

TEST(VirtualTreeDragDrop, AMoveToAnotherTreeRemovesTheNodesFromTheSourceOnce) {
    // In the first round the target takes the nodes out of the source, in the second the source
    // deletes them after the copy. Both must end with the same keys, so nothing is removed twice
    // or left behind.
    for (bool optimized : {true, false}) {
        SCOPED_TRACE(optimized ? "the target takes the nodes over" : "the target copies them");
        TDragFixture f;
        f.OptimizedMoves = optimized;
        f.Left->TreeOptions()->SetAutoOptions(f.Left->TreeOptions()->AutoOptions() +
                                              TVTAutoOptions{toAutoDeleteMovedNodes});
        f.Left->SetSelected(f.Left->Row(1), true);
        f.Left->SetSelected(f.Left->Row(3), true);
        // Shift proposes a move from another tree.
        f.Drag.MoveTo(f.Right, TDragTree::At(0), MK_LBUTTON | MK_SHIFT)
            .ReleaseAt(f.Right, TDragTree::At(0), MK_SHIFT);
        f.Left->DoDragging(TDragTree::Point(1));
        EXPECT_EQ(DROPEFFECT_MOVE, f.Drag.Calls.back().Effect);
        // Keys 1 and 3 come in after the 10 they were dropped on and keep their order, although
        // both are inserted after the same node.
        EXPECT_EQ("10 1 3 11 12 13", f.Right->Keys());
        EXPECT_EQ("0 2", f.Left->Keys());
        EXPECT_EQ("", CheckTreeInvariants(*f.Left));
        EXPECT_EQ("", CheckTreeInvariants(*f.Right));
    }
}

TEST(VirtualTreeDragDrop, ACopyToAnotherTreeKeepsTheSource) {
    TDragFixture f;
    // Automatic deletion is on, yet the source must keep its node, because the effect of this drop
    // is a copy and not a move.
    f.Left->TreeOptions()->SetAutoOptions(f.Left->TreeOptions()->AutoOptions() +
                                          TVTAutoOptions{toAutoDeleteMovedNodes});
    f.Left->SetSelected(f.Left->Row(2), true);
    // No keys are held, and a drag from another tree then proposes a copy. Row 3 is the last one,
    // so key 2 lands at the end.
    f.Drag.MoveTo(f.Right, TDragTree::At(3)).ReleaseAt(f.Right, TDragTree::At(3));
    f.Left->DoDragging(TDragTree::Point(2));
    EXPECT_EQ(DROPEFFECT_COPY, f.Drag.Calls.back().Effect);
    EXPECT_EQ("10 11 12 13 2", f.Right->Keys());
    EXPECT_EQ("0 1 2 3", f.Left->Keys());
}

TEST(VirtualTreeDragDrop, WithoutAnOnDragOverHandlerNothingIsDropped) {
    TDragFixture f;
    // The fixture's handler is what accepts a drag. With none, the release over the right tree
    // reaches it as a leave instead of a drop.
    f.Right->OnDragOver = nullptr;
    f.Left->SetSelected(f.Left->Row(0), true);
    f.Drag.MoveTo(f.Right, TDragTree::At(0)).ReleaseAt(f.Right, TDragTree::At(0));
    f.Left->DoDragging(TDragTree::Point(0));
    EXPECT_EQ("leave", f.Drag.Calls.back().Name);
    EXPECT_EQ("10 11 12 13", f.Right->Keys());
    EXPECT_EQ("0 1 2 3", f.Left->Keys());
}

TEST(VirtualTreeDragDrop, EscapeCancelsTheDrag) {
    TDragFixture f;
    f.Left->SetSelected(f.Left->Row(0), true);
    // The mouse is over the right tree when Escape is pressed, so that tree has been entered and
    // must be told that the drag left.
    f.Drag.MoveTo(f.Right, TDragTree::At(0)).PressEscape();
    f.Left->DoDragging(TDragTree::Point(0));
    EXPECT_EQ("leave", f.Drag.Calls.back().Name);
    EXPECT_EQ("10 11 12 13", f.Right->Keys());
    EXPECT_FALSE(f.Left->TreeStates().Contains(tsOLEDragging));
}

// A drag tells its owner when it starts and when it ends, dropped or not;
// an object the owner hands it is freed at once.
TEST(VirtualTreeDragDrop, TheOwnerHearsTheDragStartAndEnd) {
    // Reports its own destruction through the flag, which lets the test see when the tree lets go
    // of it.
    struct TOwnersObject : TDragObject {
        bool* Freed;
        explicit TOwnersObject(bool* F) : Freed(F) {}
        ~TOwnersObject() override { *Freed = true; }
    };
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "escape" : "dropped");
        TDragFixture f;
        std::vector<std::string> heard;
        bool freed = false;
        // The object is passed through a unique_ptr reference, so the tree becomes its owner and
        // the handler keeps no hold on it.
        f.Left->OnStartDrag = [&](TObject*, std::unique_ptr<TDragObject>& DragObject) {
            heard.push_back("start");
            DragObject = std::make_unique<TOwnersObject>(&freed);
        };
        // The target reported is the source tree itself, even when the nodes were dropped on the
        // other tree. That is why both rounds expect "end" and not "end elsewhere".
        f.Left->OnEndDrag = [&](TObject* Sender, TObject* Target, int, int) {
            EXPECT_TRUE(freed) << "freed before the drag runs";
            heard.push_back(Target == Sender ? "end" : "end elsewhere");
        };
        f.Left->SetSelected(f.Left->Row(0), true);
        f.Drag.MoveTo(f.Right, TDragTree::At(0));
        if (cancelled)
            f.Drag.PressEscape();
        else
            f.Drag.ReleaseAt(f.Right, TDragTree::At(0));
        f.Left->DoDragging(TDragTree::Point(0));
        EXPECT_EQ((std::vector<std::string>{"start", "end"}), heard);
        // The owner's object is already gone, so the state that stood for it must be cleared as
        // well.
        EXPECT_FALSE(f.Left->TreeStates().Contains(tsUserDragObject));
        EXPECT_FALSE(f.Left->TreeStates().Contains(tsOLEDragging));
    }
}

// An owner's drag manager: asked for once, it is the source of the drag
// and the target the other tree's window takes drops through, and hears
// the drag leave before the end is reported.
TEST(VirtualTreeDragDrop, AnOwnersDragManagerServesTheTree) {
    // Behaves as the trees' usual manager but writes down what it is asked. Log must be set before
    // the manager is used, as QueryContinueDrag reads it without a check.
    struct TCountingManager : TVTDragManager {
        using TVTDragManager::TVTDragManager;
        std::vector<std::string>* Log = nullptr;
        HRESULT QueryContinueDrag(bool EscapePressed, unsigned KeyState) override {
            // Queries in a row are logged once, so the expected list does not depend on how many
            // steps the script plays.
            if (Log->empty() || Log->back() != "query") Log->push_back("query");
            return TVTDragManager::QueryContinueDrag(EscapePressed, KeyState);
        }
        void NotifyHelperLeave() override { Log->push_back("helper leave"); }
    };
    // The log and the counter are declared before the fixture because its handlers refer to them.
    // They are destroyed after it.
    std::vector<std::string> log;
    int asked = 0;
    // Passed as Prepare, so the handler is in place before the form is shown and the tree's window
    // can use the owner's manager.
    TDragFixture f([&](TDragTree* Tree) {
        Tree->OnCreateDragManager = [&](TBaseVirtualTree* Sender, std::shared_ptr<IVTDragManager>& Manager) {
            ++asked;
            auto own = std::make_shared<TCountingManager>(Sender);
            own->Log = &log;
            Manager = own;
        };
    });
    f.Left->OnEndDrag = [&](TObject*, TObject*, int, int) { log.push_back("end"); };
    // Asking twice must give the same manager. The count below covers these calls, the window and
    // the drag together.
    std::shared_ptr<IVTDragManager> manager = f.Left->DragManager();
    EXPECT_NE(dynamic_cast<TCountingManager*>(manager.get()), nullptr);
    EXPECT_EQ(f.Left->DragManager(), manager) << "kept";
    f.Left->SetSelected(f.Left->Row(0), true);
    f.Drag.MoveTo(f.Right, TDragTree::At(0)).ReleaseAt(f.Right, TDragTree::At(0));
    f.Left->DoDragging(TDragTree::Point(0));
    EXPECT_EQ(asked, 1);
    // The helper leaves before the owner hears the end, so the owner's handler runs when the
    // manager is finished with the drag.
    EXPECT_EQ((std::vector<std::string>{"query", "helper leave", "end"}), log);
    EXPECT_EQ("10 0 11 12 13", f.Right->Keys()) << "dropped on the other tree";
}

TEST(VirtualTreeDragDrop, TheDropModeFollowsTheRowHalfWithTheDropMark) {
    for (bool dropMark : {false, true}) {
        SCOPED_TRACE(dropMark ? "drop mark" : "no drop mark");
        TDragFixture f;
        // The options come as a copy. The change takes effect when they are set again below.
        TVTPaintOptions paint = f.Right->TreeOptions()->PaintOptions();
        if (dropMark)
            paint.Include(toShowDropmark);
        else
            paint.Exclude(toShowDropmark);
        f.Right->TreeOptions()->SetPaintOptions(paint);
        f.Left->SetSelected(f.Left->Row(0), true);
        // In the right window the points are y = 2 + 18 + 2 = 22 and 2 + 18 + 16 = 36, both in row
        // 1. Row 9 is y = 2 + 162 + 9 = 173, well below the four rows that end at 74.
        f.Drag.MoveTo(f.Right, TDragTree::At(1, 2))
            .MoveTo(f.Right, TDragTree::At(1, 16))
            .MoveTo(f.Right, TDragTree::At(9))
            .PressEscape();
        f.Modes.clear();
        f.Left->DoDragging(TDragTree::Point(0));
        // The enter, then each move.
        ASSERT_EQ(3u, f.Modes.size());
        // The point is right of the text and in the lower half of row 1. With the drop mark that
        // means below the node, without it the whole row counts as the node.
        EXPECT_EQ(dropMark ? dmBelow : dmOnNode, f.Modes[1]);
        // There is no node under the last point, so no place relative to one can be named.
        EXPECT_EQ(dmNowhere, f.Modes[2]);
    }
}

// Asks for the effect directly, without playing a drag, so the trees here need no form or window.
TEST(VirtualTreeDragDrop, TheProposedEffectFollowsTheSourceAndTheKeys) {
    TTestTree tree, other;
    // The effects are bits. A case allows the union of those the source offers and expects a
    // single one back.
    constexpr uint32_t all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    constexpr uint32_t copyMove = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    struct TCase {
        const char* Name;
        TBaseVirtualTree* Source;
        TShiftState Shift;
        uint32_t Allowed;
        uint32_t Effect;
    };
    // Ctrl asks for a copy, Shift for a move, and Alt or Ctrl with Shift for a link. If links are
    // not allowed, Ctrl with Shift falls back to a move and Alt to a copy. Without keys the same
    // tree moves and other sources copy.
    const std::vector<TCase> cases = {
        {"same tree", &tree, 0, all, DROPEFFECT_MOVE},
        {"other tree", &other, 0, all, DROPEFFECT_COPY},
        {"another program", nullptr, 0, all, DROPEFFECT_COPY},
        {"same tree, copy not allowed", &other, 0, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
        {"ctrl", &tree, ssCtrl, all, DROPEFFECT_COPY},
        {"shift", &other, ssShift, all, DROPEFFECT_MOVE},
        {"ctrl and shift", &tree, ssCtrl | ssShift, all, DROPEFFECT_LINK},
        {"ctrl and shift, no link", &tree, ssCtrl | ssShift, copyMove, DROPEFFECT_MOVE},
        {"alt", &other, ssAlt, all, DROPEFFECT_LINK},
        {"alt, no link", &other, ssAlt, copyMove, DROPEFFECT_COPY},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Effect, tree.ProposeDropEffect(c.Source, c.Shift, c.Allowed, TPoint{0, 0}));
    }
}

TEST(VirtualTreeDragDrop, RestingOnACollapsedParentExpandsIt) {
    TDragFixture f;
    // Gives row 1 two children and leaves it collapsed, so there is something for the drag to
    // expand.
    f.Right->SetChildCount(f.Right->Row(1), 2);
    f.Right->AutoExpandDelay = 5;
    f.Right->TreeOptions()->SetAutoOptions(f.Right->TreeOptions()->AutoOptions() +
                                           TVTAutoOptions{toAutoDropExpand});
    int moves = 0;
    // Keeps a copy of the fixture's handler, which the new one calls first. The drag is thus still
    // accepted and its mode recorded.
    auto accept = f.Right->OnDragOver;
    f.Right->OnDragOver = [&](TBaseVirtualTree* Sender, TObject* Source, TShiftState Shift, TDragState State,
                              TPoint Pt, TDropMode Mode, uint32_t& Effect, bool& Accept) {
        // The first MoveTo is the enter, so the second move counted here is the third step of the
        // script. Calling the timer by hand spares the test a wait and makes the moment certain.
        accept(Sender, Source, Shift, State, Pt, Mode, Effect, Accept);
        // The expand timer falls due while the mouse rests on row 1.
        if (State == dsDragMove && ++moves == 2) f.Right->WMTimer(ExpandTimer);
    };
    f.Left->SetSelected(f.Left->Row(0), true);
    f.Drag.MoveTo(f.Right, TDragTree::At(1))
        .MoveTo(f.Right, TDragTree::At(1))
        .MoveTo(f.Right, TDragTree::At(1))
        .PressEscape();
    f.Left->DoDragging(TDragTree::Point(0));
    // Escape has cancelled the drag by now, and the node it opened on the way stays open.
    EXPECT_TRUE(f.Right->Row(1)->States.Contains(vsExpanded));
}

TEST(VirtualTreeDragDrop, NearTheTopEdgeTheViewScrollsUpAStepPerMove) {
    TDragFixture f;
    // Forty rows of 18 pixels are 720 high, far more than the tree's 200, so there is room to
    // scroll.
    f.Right->SetRootNodeCount(40);
    f.Right->TreeOptions()->SetAutoOptions(f.Right->TreeOptions()->AutoOptions() +
                                           TVTAutoOptions{toAutoScroll});
    // The offset is negative when the view is scrolled down. At -100 there are 100 pixels above
    // the top edge to scroll back to.
    f.Right->SetOffsetY(-100);
    const int64_t step = f.Right->ScrollBarOptions()->VerticalIncrement;
    f.Left->SetSelected(f.Left->Row(0), true);
    // The first step enters at the top edge, the second moves there and scrolls, and the third
    // moves to the middle, where nothing scrolls.
    f.Drag.MoveTo(f.Right, TPoint{120, 1})
        .MoveTo(f.Right, TPoint{120, 1})
        .MoveTo(f.Right, TPoint{120, 100})
        .PressEscape();
    f.Left->DoDragging(TDragTree::Point(0));
    // One step and no more, so the enter at the edge does not scroll by itself.
    EXPECT_EQ(-100 + step, f.Right->OffsetY());
    ASSERT_GE(f.Drag.Calls.size(), 3u);
    EXPECT_EQ("over", f.Drag.Calls[1].Name);
    // While the view scrolls, the scroll bit is added to the proposed effect. The next call, away
    // from the edge, has the plain copy again.
    EXPECT_EQ(DROPEFFECT_COPY | DROPEFFECT_SCROLL, f.Drag.Calls[1].Effect);
    EXPECT_EQ(DROPEFFECT_COPY, f.Drag.Calls[2].Effect);

    // At the top nothing scrolls.
    f.Right->SetOffsetY(0);
    // The same two steps at the edge as before, played in a second drag with the same fixture.
    // With the offset at 0 there is nothing above, so it must stay.
    f.Drag.MoveTo(f.Right, TPoint{120, 1}).MoveTo(f.Right, TPoint{120, 1}).PressEscape();
    f.Left->DoDragging(TDragTree::Point(0));
    EXPECT_EQ(0, f.Right->OffsetY());
}

TEST(VirtualTreeDragDrop, TheDragDrawsThePictureOfTheSelectedNodesAroundTheMouse) {
    TDragFixture f;
    f.Left->SetSelected(f.Left->Row(1), true);
    // Just a release without a move before it, since the picture is made when the drag starts and
    // does not depend on the way.
    f.Drag.ReleaseAt(f.Left, TDragTree::At(3));
    // Half the drag width to the left of the mouse lies outside the tree.
    const TPoint hot{30, RowHeight + 9};
    // The press point is x = 30, y = 18 + 9 = 27, in the middle of row 1, which is the selected
    // one.
    f.Left->DoDragging(hot);
    ASSERT_EQ(1u, f.Drag.Pictures.size());
    const TDragPicture& picture = f.Drag.Pictures[0];
    EXPECT_EQ(hot, picture.HotSpot) << "the picture starts at the tree's left and top";
    // The picture would reach half its width to either side of the mouse. On the left there are
    // just 30 pixels up to the tree's edge, so it is cut there, and the right half is whole. The
    // height is cut at the top in the same way.
    EXPECT_EQ(30 + f.Left->DragWidth / 2, picture.Image->Width());
    EXPECT_EQ(hot.Y + f.Left->DragHeight / 2, picture.Image->Height());
    // Only the selected row shows; the tree's background is transparent.
    auto shows = [&](int Row) {
        for (int y = Row * RowHeight; y < (Row + 1) * RowHeight; ++y)
            for (int x = 0; x < picture.Image->Width(); ++x)
                if (picture.Image->ScanLine(y)[x] >> 24) return true;
        return false;
    };
    EXPECT_FALSE(shows(0));
    EXPECT_TRUE(shows(1));
    EXPECT_FALSE(shows(2));
    EXPECT_TRUE(f.Left->DragImage()->States().Empty()) << "finished with the drag";

    // Without an image the second drag hands over no picture, and the count below stays at the one
    // from the first drag.
    f.Left->DragImageKind = diNoImage;
    f.Drag.ReleaseAt(f.Left, TDragTree::At(3));
    f.Left->DoDragging(hot);
    EXPECT_EQ(1u, f.Drag.Pictures.size());
}

TEST(VirtualTreeDragDrop, WhenTheDragDrawsNoPictureTheTreesShowTheirSourcesOwn) {
    TDragFixture f;
    // The scripted drag now declines the picture, so the trees have to show and move it on their
    // own.
    f.Drag.TakesPictures = false;
    f.Left->SetSelected(f.Left->Row(0), true);
    // Each of the four moves gives one recorded position: enter and move on the left tree, then
    // enter and move on the right one.
    f.Drag.MoveTo(f.Left, TDragTree::At(1))
        .MoveTo(f.Left, TDragTree::At(2))
        .MoveTo(f.Right, TDragTree::At(2))
        .MoveTo(f.Right, TDragTree::At(3))
        .PressEscape();
    bool shownOverRight = false;
    // Replaces the fixture's handler, so it has to accept the drag itself. It looks at the picture
    // during the drag because it is hidden again once DoDragging returns.
    f.Right->OnDragOver = [&](TBaseVirtualTree*, TObject*, TShiftState, TDragState State, TPoint, TDropMode,
                              uint32_t&, bool& Accept) {
        if (State == dsDragMove) shownOverRight = f.Drag.PictureShown;
        Accept = true;
    };
    f.Left->DoDragging(TDragTree::Point(0));
    ASSERT_EQ(4u, f.Drag.PicturePositions.size());
    const std::vector<TPoint>& at = f.Drag.PicturePositions;
    // Shown where the nodes were when the mouse enters, then moved with it.
    EXPECT_EQ(f.Left->ClientToScreen(
                  TPoint{DragBorder + TDragTree::Point(0).X - f.Left->DragWidth / 2, DragBorder}),
              at[0]);
    // The drag began on row 0 and the mouse is now on row 2, so the picture has moved 2 * 18 = 36
    // pixels down.
    EXPECT_EQ((TPoint{at[0].X, at[0].Y + 2 * RowHeight}), at[1]);
    // Entering the right tree puts the picture back where it last was. It follows the mouse across
    // with the next move.
    EXPECT_EQ(at[1], at[2]) << "shown again over the other tree";
    // The right tree lies 160 pixels further right.
    EXPECT_EQ((TPoint{at[0].X + 160, at[0].Y + 3 * RowHeight}), at[3]);
    EXPECT_TRUE(shownOverRight);
    EXPECT_FALSE(f.Drag.PictureShown) << "hidden when the drag ends";
}

// An owner that begins the drag after a press: at once, or once the mouse
// has moved the threshold it gives, or the desktop's distance for none.
TEST(VirtualTreeDragDrop, BeginDragStartsAtOnceOrBeyondTheThreshold) {
    // In every case the node pressed is row 0 and the script drops it on row 2. The cases differ
    // in when the drag begins.
    struct TCase {
        const char* Name;
        bool Immediate;
        int Threshold;       // given to BeginDrag
        int DesktopDistance; // the toolkit's start-drag distance
        int Starts;          // the move in pixels that starts the drag; 0 at once
    };
    // A threshold of -1 stands for the desktop's distance, so the third case starts after 12
    // pixels. The second gives 7 of its own and must ignore the desktop's 10.
    const TCase cases[] = {
        {"at once", true, -1, 10, 0},
        {"beyond a threshold of its own", false, 7, 10, 7},
        {"beyond the desktop's distance", false, -1, 12, 12},
        {"a threshold of 0 with the first move", false, 0, 10, 1},
    };
    // The distance belongs to the whole application, so it is saved here and set back at the end
    // for the tests that follow.
    const int desktop = QApplication::startDragDistance();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QApplication::setStartDragDistance(c.DesktopDistance);
        // The press falls right of the text, at x = 122, and selects the node there because the
        // full row counts. The option replaces the multiple selection of the constructor.
        TDragFixture f([](TDragTree* Tree) { Tree->TreeOptions()->SetSelectionOptions({toFullRowSelect}); });
        QWidget* w = f.Left->Widget();
        const QPoint press(TDragTree::At(0).X, TDragTree::At(0).Y);
        // The script is ready before BeginDrag, because an immediate start plays the whole drag
        // within that call.
        f.Drag.MoveTo(f.Left, TDragTree::At(2)).ReleaseAt(f.Left, TDragTree::At(2));
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, press);
        Pump();
        ASSERT_TRUE(f.Left->Selected(f.Left->Row(0)));
        f.Left->BeginDrag(c.Immediate, c.Threshold);
        if (c.Starts > 0) {
            // The drag is waiting for the mouse to move, and Dragging already answers yes although
            // nothing has been played.
            EXPECT_TRUE(f.Left->TreeStates().Contains(tsOLEDragPending));
            EXPECT_TRUE(f.Left->Dragging());
            // With a start at 1 pixel there is no smaller move to try, so this check is left out.
            if (c.Starts > 1) {
                // One pixel short of the threshold, for instance 6 of 7, must not start the drag.
                QTest::mouseMove(w, press + QPoint(c.Starts - 1, 0));
                Pump();
                EXPECT_EQ(0, f.Drag.Drags) << "within the threshold";
            }
            // Measured from the press again and straight down, so the distance is exactly the
            // threshold and the other direction is tried too.
            QTest::mouseMove(w, press + QPoint(0, c.Starts));
            Pump();
        }
        EXPECT_EQ(1, f.Drag.Drags);
        EXPECT_EQ("1 2 0 3", f.Left->Keys()) << "the pressed node moved below row 2";
        // The drag has already dropped the node. This release ends the real press, so the tree is
        // not left with the button held or a drag pending.
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, press);
        Pump();
        EXPECT_FALSE(f.Left->TreeStates().Contains(tsOLEDragPending));
        EXPECT_FALSE(f.Left->TreeStates().Contains(tsOLEDragging));
        EXPECT_FALSE(f.Left->Dragging());
        EXPECT_EQ("", CheckTreeInvariants(*f.Left));
    }
    QApplication::setStartDragDistance(desktop);
}
