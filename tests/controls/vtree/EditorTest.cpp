// In-place editing through an edit link: starting and refusing an edit,
// ending and cancelling it once, the editor's bounds over its cell, and an
// edit whose node is deleted, and the tree itself ending or cancelling an
// edit before it moves away from the cell.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TreeHarness.h"

namespace {

// Records what the tree asks of it; its answers are set by the test.
class TRecordingLink : public IVTEditLink {
public:
    // Each callback that matters to the course of an edit adds its name here, so a test can
    // compare the whole sequence at once. GetBounds and ProcessMessage add nothing, so calls to
    // them cannot upset such a comparison.
    std::vector<std::string> Calls;
    bool Prepare = true, Begin = true, End = true;
    // Set by the first end or cancel that succeeds and never reset. From then on EndEdit and
    // CancelEdit both return false, so one link serves a single edit.
    bool Stopped = false;
    TRect Bounds;
    PVirtualNode Node = nullptr;

    bool BeginEdit() override {
        Calls.push_back("begin");
        return Begin;
    }
    // Cancelling takes no notice of End: a link told to refuse ending can still be cancelled, and
    // the table of moves away from the cell relies on that. The call is recorded before the check,
    // so a refused second attempt shows in Calls as well.
    bool CancelEdit() override {
        Calls.push_back("cancel");
        if (Stopped) return false;
        Stopped = true;
        return true;
    }
    // With End false the link refuses without setting Stopped, so the edit stays open and a later
    // end or cancel can still succeed.
    bool EndEdit() override {
        Calls.push_back("end");
        if (Stopped || !End) return false;
        Stopped = true;
        return true;
    }
    // The node is kept even when the answer is a refusal. It tells a test which node the tree
    // chose when the test itself named none, as with F2.
    bool PrepareEdit(TBaseVirtualTree*, PVirtualNode ANode, TColumnIndex) override {
        Calls.push_back("prepare");
        Node = ANode;
        return Prepare;
    }
    TRect GetBounds() override { return Bounds; }
    void ProcessMessage(TMessage&) override {}
    void SetBounds(TRect R) override {
        Calls.push_back("bounds");
        Bounds = R;
    }
};

// View stands before Tree because the tree is built on it: members are constructed in this order
// and destroyed in reverse, so the view outlives the tree.
struct TEditFixture {
    TTestView View;
    TTestTree Tree{View};
    std::shared_ptr<TRecordingLink> Link = std::make_shared<TRecordingLink>();
    std::vector<std::string> Events;
    // A node a test remembers before acting.
    PVirtualNode Marked = nullptr;

    TEditFixture() {
        View.Width = 300;
        Tree.WMSize();
        // MiscOptions is copied, changed and written back. Changing the local copy alone would
        // leave the tree as it was.
        TVTMiscOptions misc = Tree.TreeOptions()->MiscOptions();
        misc.Include(toEditable);
        Tree.TreeOptions()->SetMiscOptions(misc);
        Tree.SetRootNodeCount(3);
        Tree.TextOf = [](PVirtualNode, TColumnIndex) { return WideString(u"text"); };
        // The handler reads Link when an edit starts, not when it is installed. A test may
        // therefore put another link into the fixture after construction and the tree will receive
        // that one.
        Tree.OnCreateEditor = [this](TBaseVirtualTree*, PVirtualNode, TColumnIndex,
                                     std::shared_ptr<IVTEditLink>& EditLink) { EditLink = Link; };
        // The path of the node becomes part of the entry, so ending an edit on the second
        // top-level node gives "edited 1" and an edit stored for the wrong node would be noticed.
        Tree.OnEdited = [this](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex) {
            Events.push_back("edited " + PathOf(Tree, Node));
        };
        Tree.OnEditCancelled = [this](TBaseVirtualTree*, TColumnIndex) { Events.push_back("cancelled"); };
    }
};

} // namespace

TEST(VirtualTreeEditor, AnEditRunsFromPreparationToItsEnd) {
    TEditFixture f;
    // EditNode is given node 1 while nothing has focused it, so the focus check below shows that
    // starting an edit moves the focus too. The recorded calls show that the editor is placed
    // before it is asked to begin.
    ASSERT_TRUE(f.Tree.EditNode(At(f.Tree, {1}), NoColumn));
    EXPECT_TRUE(f.Tree.IsEditing());
    EXPECT_EQ(At(f.Tree, {1}), f.Tree.FocusedNode());
    EXPECT_EQ((std::vector<std::string>{"prepare", "bounds", "begin"}), f.Link->Calls);
    // The editor lies over the node's text in its row.
    EXPECT_EQ(f.Tree.GetDisplayRect(At(f.Tree, {1}), NoColumn, true, true), f.Link->Bounds);
    EXPECT_TRUE(f.Tree.EndEditNode());
    EXPECT_FALSE(f.Tree.IsEditing());
    EXPECT_EQ(nullptr, f.Tree.EditLink());
    EXPECT_EQ((std::vector<std::string>{"edited 1"}), f.Events);
    // Ending again asks nothing of the link.
    EXPECT_TRUE(f.Tree.EndEditNode());
    // The four calls are prepare, bounds, begin and the end from the first EndEditNode. With no
    // edit running EndEditNode simply returns true, so a fifth entry would mean that a link
    // already finished was asked again.
    EXPECT_EQ(4u, f.Link->Calls.size());
}

TEST(VirtualTreeEditor, AnEditThatIsRefusedNeverStarts) {
    struct TCase {
        const char* Name;
        std::function<void(TEditFixture&)> Setup;
        int Code; // the error raised, 0 for none
    };
    // Each case breaks one condition of a fixture that is otherwise ready to edit, so the refusal
    // can only come from that condition. The last case is the one that raises an error; the others
    // make EditNode return false.
    const std::vector<TCase> cases = {
        {"not editable",
         [](TEditFixture& f) {
             TVTMiscOptions misc = f.Tree.TreeOptions()->MiscOptions();
             misc.Exclude(toEditable);
             f.Tree.TreeOptions()->SetMiscOptions(misc);
         },
         0},
        {"read-only",
         [](TEditFixture& f) {
             // toEditable stays set from the fixture, so this case shows that toReadOnly overrules
             // it.
             TVTMiscOptions misc = f.Tree.TreeOptions()->MiscOptions();
             misc.Include(toReadOnly);
             f.Tree.TreeOptions()->SetMiscOptions(misc);
         },
         0},
        {"refused by OnEditing",
         [](TEditFixture& f) {
             f.Tree.OnEditing = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex, bool& Allowed) {
                 Allowed = false;
             };
         },
         0},
        {"the link refuses the cell", [](TEditFixture& f) { f.Link->Prepare = false; }, 0},
        {"the link refuses to show", [](TEditFixture& f) { f.Link->Begin = false; }, 0},
        {"no link from OnCreateEditor",
         [](TEditFixture& f) {
             // The handler is installed but leaves the link reference untouched, so the tree has
             // no editor to work with and raises ecEditLinkIsNil.
             f.Tree.OnCreateEditor = [](TBaseVirtualTree*, PVirtualNode, TColumnIndex,
                                        std::shared_ptr<IVTEditLink>&) {};
         },
         ecEditLinkIsNil},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditFixture f;
        c.Setup(f);
        // It keeps 0 when EditNode returns normally. When EditNode throws, the expectation around
        // it is skipped and the error's HelpContext lands here, so one comparison covers both
        // kinds of case. The checks after the catch then also prove that a throw leaves no
        // half-started edit.
        int code = 0;
        try {
            EXPECT_FALSE(f.Tree.EditNode(At(f.Tree, {0}), NoColumn));
        } catch (const EVirtualTreeError& e) {
            code = e.HelpContext;
        }
        EXPECT_EQ(c.Code, code);
        EXPECT_FALSE(f.Tree.IsEditing());
        EXPECT_EQ(nullptr, f.Tree.EditLink());
    }
}

// A descendant decides through DoEditing, as OnEditing does for an owner.
TEST(VirtualTreeEditor, ADescendantMayRefuseEditingThroughDoEditing) {
    struct TRefusingTree : TTestTree {
        using TTestTree::TTestTree;
        void DoEditing(PVirtualNode Node, TColumnIndex Column, bool& Allowed) override {
            // The inherited method runs first so that the owner's OnEditing is still asked. The
            // override then only narrows the answer: joining with the old value means it can never
            // allow what the owner has refused.
            TTestTree::DoEditing(Node, Column, Allowed);
            Allowed = Allowed && Node->Index != 1;
        }
    };
    TTestView view;
    TRefusingTree tree(view);
    tree.TreeOptions()->SetMiscOptions(tree.TreeOptions()->MiscOptions() + TVTMiscOptions{toEditable});
    tree.SetRootNodeCount(2);
    std::vector<PVirtualNode> asked;
    tree.OnEditing = [&](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex, bool&) {
        asked.push_back(Node);
    };
    // The owner's handler leaves Allowed alone, so node 0 passes and node 1 fails solely through
    // the override. Both nodes must still appear in asked.
    EXPECT_TRUE(tree.CanEdit(At(tree, {0}), NoColumn));
    EXPECT_FALSE(tree.CanEdit(At(tree, {1}), NoColumn));
    EXPECT_EQ(2u, asked.size()) << "the owner is still asked";
}

TEST(VirtualTreeEditor, CancellingEndsTheEditOnceWithoutStoringIt) {
    TEditFixture f;
    f.Tree.EditNode(At(f.Tree, {0}), NoColumn);
    EXPECT_TRUE(f.Tree.CancelEditNode());
    EXPECT_FALSE(f.Tree.IsEditing());
    EXPECT_EQ((std::vector<std::string>{"cancelled"}), f.Events);
    // After the cancel there is nothing left to end, so this succeeds without adding an "edited"
    // entry. Otherwise discarded text would be stored after all.
    EXPECT_TRUE(f.Tree.EndEditNode());
    EXPECT_EQ((std::vector<std::string>{"cancelled"}), f.Events);

    // A link that will not end keeps the edit running.
    TEditFixture g;
    // EndEdit now returns false, and the tree must pass that on: EndEditNode fails, the edit stays
    // open and neither handler fires.
    g.Link->End = false;
    g.Tree.EditNode(At(g.Tree, {0}), NoColumn);
    EXPECT_FALSE(g.Tree.EndEditNode());
    EXPECT_TRUE(g.Tree.IsEditing());
    EXPECT_TRUE(g.Events.empty());
}

TEST(VirtualTreeEditor, DeletingTheEditedNodeCancelsTheEdit) {
    // Deleting the one node and clearing the whole tree must have the same outcome, a single
    // cancel. Ending the edit instead would store text into a node about to be freed.
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clear" : "delete");
        TEditFixture f;
        f.Tree.EditNode(At(f.Tree, {1}), NoColumn);
        if (clear)
            f.Tree.Clear();
        else
            f.Tree.DeleteNode(At(f.Tree, {1}));
        EXPECT_FALSE(f.Tree.IsEditing());
        EXPECT_EQ(nullptr, f.Tree.EditLink());
        EXPECT_EQ(nullptr, f.Tree.EditingNode());
        EXPECT_EQ((std::vector<std::string>{"cancelled"}), f.Events);
        // Nothing is left to apply to another node.
        EXPECT_TRUE(f.Tree.EndEditNode());
        EXPECT_EQ((std::vector<std::string>{"cancelled"}), f.Events);
        EXPECT_EQ("", CheckInvariants(f.Tree));
    }
}

TEST(VirtualTreeEditor, F2EditsTheFocusedCell) {
    TEditFixture f;
    f.Tree.SetFocusedNode(At(f.Tree, {2}));
    // F2 with Shift held must not start an edit; only the plain key does. The focused node is the
    // third one, so the link's node below proves that the key took the focus rather than the first
    // row.
    f.Tree.WMKeyDown(VK_F2, ssShift);
    EXPECT_FALSE(f.Tree.IsEditing());
    f.Tree.WMKeyDown(VK_F2, 0);
    EXPECT_TRUE(f.Tree.IsEditing());
    EXPECT_EQ(At(f.Tree, {2}), f.Link->Node);
}

TEST(VirtualTreeEditor, WithGridExtensionsTheEditorTakesTheRestOfTheColumn) {
    for (TAlignment alignment : {taLeftJustify, taRightJustify}) {
        SCOPED_TRACE(alignment == taLeftJustify ? "left" : "right");
        TEditFixture f;
        AddColumns(f.Tree, 2, 120);
        f.Tree.Header()->Columns()->GetItem(1)->SetAlignment(alignment);
        TVTMiscOptions misc = f.Tree.TreeOptions()->MiscOptions();
        misc.Include(toGridExtensions);
        f.Tree.TreeOptions()->SetMiscOptions(misc);
        f.Tree.EditNode(At(f.Tree, {0}), 1);
        // The two rectangles differ only in the text-only argument: false gives the cell, true the
        // text inside it. Left-aligned text keeps its left edge and the editor grows to the cell's
        // right edge; right-aligned text mirrors that.
        const TRect cell = f.Tree.GetDisplayRect(At(f.Tree, {0}), 1, false, true);
        const TRect text = f.Tree.GetDisplayRect(At(f.Tree, {0}), 1, true, true);
        if (alignment == taLeftJustify) {
            EXPECT_EQ(text.Left, f.Link->Bounds.Left);
            EXPECT_EQ(cell.Right, f.Link->Bounds.Right);
        } else {
            EXPECT_EQ(cell.Left, f.Link->Bounds.Left);
            EXPECT_EQ(text.Right, f.Link->Bounds.Right);
        }
    }
}

TEST(VirtualTreeEditor, ATreeDestroyedWhileEditingTellsItsOwnerNothing) {
    std::vector<std::string> events;
    // The link and the event list live outside the inner block so that they can be examined after
    // the tree has gone.
    auto link = std::make_shared<TRecordingLink>();
    {
        TEditFixture f;
        f.Link = link;
        f.Tree.OnEditCancelled = [&](TBaseVirtualTree*, TColumnIndex) { events.push_back("cancelled"); };
        ASSERT_TRUE(f.Tree.EditNode(At(f.Tree, {0}), NoColumn));
    }
    EXPECT_TRUE(events.empty());
    // Only the local variable still holds the link. A higher count would mean that the dying tree
    // or its fixture had not let go of it.
    EXPECT_EQ(1, link.use_count());
}

namespace {

// A press of the left button over the middle of Node's text.
TMessage EditPressOver(TTestTree& Tree, PVirtualNode Node) {
    // The rectangle is taken in the focused column, so set that column before calling. The middle
    // is the mean of the edges: a text from 20 to 60 is pressed at x = 40. MAKELPARAM packs x into
    // the low word and y into the high one.
    const TRect r = Tree.GetDisplayRect(Node, Tree.FocusedColumn(), true, true);
    TMessage m;
    m.LParam = MAKELPARAM((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    return m;
}

} // namespace

// Whatever moves away from the edited cell ends or cancels the edit before
// it acts; an edit that refuses to end stops the action.
TEST(VirtualTreeEditor, TheTreeEndsOrCancelsARunningEditBeforeMovingAway) {
    struct TCase {
        const char* Name;
        std::function<void(TEditFixture&)> Do;
        // What the fixture should record when the action goes through. The first entry also tells
        // the loop below whether the action ends the edit or cancels it.
        std::vector<std::string> Events;
        // Whether the action took place.
        std::function<bool(TEditFixture&)> Done;
    };
    const auto focusedOn = [](int Row) {
        return [Row](TEditFixture& f) { return f.Tree.FocusedNode() == At(f.Tree, {Row}); };
    };
    const std::vector<TCase> cases = {
        {"focus moves",
         [](TEditFixture& f) { f.Tree.SetFocusedNode(At(f.Tree, {2})); },
         {"edited 1"},
         focusedOn(2)},
        {"click",
         [](TEditFixture& f) {
             TMessage m = EditPressOver(f.Tree, At(f.Tree, {2}));
             f.Tree.WMButtonDown(m, TMouseButton::mbLeft);
             f.Tree.WMButtonUp(m, TMouseButton::mbLeft);
         },
         {"edited 1"},
         focusedOn(2)},
        {"double click",
         [](TEditFixture& f) {
             // The handler writes to the same list as the edit events, so the expected order
             // proves that the edit had ended before the double click was reported.
             f.Tree.OnColumnDblClick = [&f](TBaseVirtualTree*, TColumnIndex, TShiftState) {
                 f.Events.push_back("double click");
             };
             TMessage m = EditPressOver(f.Tree, At(f.Tree, {1}));
             f.Tree.Header()->Columns()->ClickIndex = 0;
             f.Tree.WMButtonDblClk(m, TMouseButton::mbLeft);
         },
         {"edited 1", "double click"},
         [](TEditFixture& f) { return !f.Events.empty() && f.Events.back() == "double click"; }},
        {"sort",
         [](TEditFixture& f) {
             // Subtracting A's index from B's reverses the rows in ascending order, so row 2 comes
             // to the front. The first node is remembered by pointer beforehand, because Index
             // changes with the move and could not show it.
             f.Tree.OnCompareNodes = [](TBaseVirtualTree*, PVirtualNode A, PVirtualNode B, TColumnIndex,
                                        int& Result) { Result = int(B->Index) - int(A->Index); };
             f.Marked = f.Tree.GetFirstNoInit();
             f.Tree.Sort(nullptr, 0, sdAscending);
         },
         {"edited 1"},
         [](TEditFixture& f) { return f.Tree.GetFirstNoInit() != f.Marked; }},
        {"column changes",
         [](TEditFixture& f) { f.Tree.SetFocusedColumn(1); },
         {"cancelled"},
         [](TEditFixture& f) { return f.Tree.FocusedColumn() == 1; }},
        {"column moved",
         [](TEditFixture& f) { f.Tree.Header()->Columns()->GetItem(1)->SetPosition(0); },
         {"cancelled"},
         [](TEditFixture& f) { return f.Tree.Header()->Columns()->GetItem(1)->Position() == 0; }},
        {"main column changed",
         [](TEditFixture& f) { f.Tree.Header()->SetMainColumn(1); },
         {"cancelled"},
         [](TEditFixture& f) {
             // Exactly one name change is expected. The list is cleared after the edit has
             // started, so only events caused by the action itself are counted.
             const auto& events = f.View.AccessibleEvents;
             return f.Tree.Header()->MainColumn() == 1 &&
                    std::count(events.begin(), events.end(), VTAccessibleEvent::NameChange) == 1;
         }},
    };
    for (const TCase& c : cases) {
        for (bool refuse : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (refuse ? ", the editor refuses to end" : ""));
            TEditFixture f;
            AddColumns(f.Tree, 2, 100);
            f.Tree.SetFocusedColumn(0);
            ASSERT_TRUE(f.Tree.EditNode(At(f.Tree, {1}), 0));
            f.View.AccessibleEvents.clear();
            // End is switched only once the edit is running. It has no influence on CancelEdit, so
            // the cancelling cases must go through whether refuse is set or not: "column changes"
            // takes the else branch both times, while "sort" with refuse set must leave the order
            // alone.
            f.Link->End = !refuse;
            c.Do(f);
            const bool cancels = c.Events.front() == "cancelled";
            if (refuse && !cancels) {
                // The edit stays open over its row, and nothing moved under it.
                EXPECT_TRUE(f.Tree.IsEditing());
                EXPECT_FALSE(c.Done(f));
                EXPECT_TRUE(f.Events.empty());
                EXPECT_EQ(At(f.Tree, {1}), f.Tree.FocusedNode());
            } else {
                EXPECT_FALSE(f.Tree.IsEditing());
                EXPECT_EQ(nullptr, f.Tree.EditingNode());
                EXPECT_TRUE(c.Done(f));
                EXPECT_EQ(c.Events, f.Events);
            }
            EXPECT_EQ("", CheckInvariants(f.Tree));
        }
    }
}
