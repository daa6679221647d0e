// The string tree's own editor in a real (offscreen) window: its bounds over
// narrow and wide cells, Enter and Escape, the loss of focus, an edit whose
// node is deleted, and a text the tree refuses.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "controls/vtree/VirtualStringTreeEditor.h"
#include "platform/gui/Forms.h"
#include "support/QtWaits.h"

namespace {

// One pass may post further events, such as a resize or focus change, so several passes run. The
// fixed count of five also guarantees a return when events keep coming.
void Pump() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Holds a shown form and a tree of three root nodes whose texts live in Texts. The tree's handlers
// capture this, so a fixture must stay where it was built: a copy's handlers would still write to
// the first one.
struct TEditorFixture {
    TForm Form{nullptr};
    TVirtualStringTree* Tree;
    std::map<std::pair<PVirtualNode, TColumnIndex>, WideString> Texts;
    std::vector<std::string> NewTexts;

    // With no Widths the header gets no columns, and such tests address the cell as NoColumn.
    explicit TEditorFixture(std::vector<int> Widths = {}) {
        Form.SetBounds(40, 40, 320, 220);
        Tree = new TVirtualStringTree(&Form);
        Tree->SetParent(&Form);
        Tree->SetAlign(TAlign::alClient);
        for (int width : Widths)
            Tree->Header()->Columns()->Add()->SetWidth(width);
        // The options are read into a local set, so the change takes effect only once it is handed
        // back to the setter.
        TVTMiscOptions misc = Tree->TreeOptions()->MiscOptions();
        misc.Include(toEditable);
        Tree->TreeOptions()->SetMiscOptions(misc);
        Tree->SetRootNodeCount(3);
        // Uses find rather than operator[], so that reading a cell adds no entry; a cell without
        // one reads "abc".
        Tree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex Column, TVSTTextType,
                                 WideString& Text) {
            auto it = Texts.find({Node, Column});
            Text = it == Texts.end() ? WideString(u"abc") : it->second;
        };
        // Storing into Texts makes a later read return the new text, while NewTexts logs each call
        // in order, so tests can tell "not stored" from "stored again".
        Tree->OnNewText = [this](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex Column,
                                 const WideString& Text) {
            Texts[{Node, Column}] = Text;
            NewTexts.push_back(WideToAnsi(Text));
        };
        Form.Show();
        // EXPECT, because an ASSERT returns from the function and so does not compile in a
        // constructor.
        EXPECT_TRUE(WaitForExposed(Form.Widget()));
        Pump();
    }
    TStringEditLink* Link() { return dynamic_cast<TStringEditLink*>(Tree->EditLink()); }
    // Null when the tree has no link of this type, so tests check IsEditing or EditNode before
    // using the result.
    TVTEdit* Edit() { return Link() ? Link()->Edit() : nullptr; }
    // Walks from the first node, so Node(2) takes two steps. Index must be below the node count,
    // since the loop does not check for the end.
    PVirtualNode Node(int Index) {
        PVirtualNode n = Tree->GetFirstNoInit();
        while (Index-- > 0)
            n = Tree->GetNextNoInit(n);
        return n;
    }
    // The key goes straight to the editor's widget. A failed ASSERT leaves only this helper, not
    // the calling test.
    void Key(int QtKey, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
        ASSERT_TRUE(Edit() && Edit()->Widget());
        QTest::keyClick(Edit()->Widget(), Qt::Key(QtKey), Keys);
        Pump();
    }
};

} // namespace

TEST(StringTreeEditor, TheEditorIsAtLeastThirtyPixelsWideAndStaysInTheClientArea) {
    struct TCase {
        const char* Name;
        std::vector<int> Widths;
        TColumnIndex Column;
        TAlignment Alignment;
    };
    // The first two edit a 12 pixel column, below the minimum of 30. In the last, column 2 starts
    // at 100 + 100 = 200 and is 600 wide, far past the edge of a 320 pixel form.
    const std::vector<TCase> cases = {
        {"narrow, left-justified", {100, 12, 100}, 1, taLeftJustify},
        {"narrow, right-justified", {100, 12, 100}, 1, taRightJustify},
        {"past the right edge", {100, 100, 600}, 2, taLeftJustify},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f(c.Widths);
        // Text and alignment are set before the edit starts, so the first bounds already reflect
        // them. The 200 characters are there to overflow the client area.
        f.Texts[{f.Node(0), c.Column}] = WideString(c.Column == 2 ? 200 : 1, u'x');
        f.Tree->Header()->Columns()->GetItem(c.Column)->SetAlignment(c.Alignment);
        ASSERT_TRUE(f.Tree->EditNode(f.Node(0), c.Column));
        const TRect r = f.Link()->GetBounds();
        const TRect text = f.Tree->GetDisplayRect(f.Node(0), c.Column, true, true);
        EXPECT_LE(r.Right, f.Tree->ClientRect().Width());
        if (c.Column == 2) {
            EXPECT_EQ(f.Tree->ClientRect().Width(), r.Right);
        } else {
            EXPECT_EQ(30, r.Width());
            // The widened editor keeps the edge the text is aligned to: right-justified text keeps
            // its right edge and the editor grows to the left.
            if (c.Alignment == taRightJustify)
                EXPECT_EQ(text.Right, r.Right);
            else
                EXPECT_EQ(std::max(text.Left, 0), r.Left);
        }
        f.Tree->CancelEditNode();
    }
}

TEST(StringTreeEditor, TheEditorFollowsItsCell) {
    struct TCase {
        const char* Name;
        std::vector<int> Widths;
        int Node;
        TColumnIndex Column;
        bool GridExtensions;
        std::function<void(TEditorFixture&)> Change;
        TRect Moved; // by how much each edge moves
    };
    // The shifts follow from the changes: 150 - 100 = 50 for the column, and 22 for a node going
    // from 18 to 40 pixels. Widening the form by 60 moves the right edge alone.
    const std::vector<TCase> cases = {
        {"a wider column before it",
         {100, 100},
         0,
         1,
         false,
         [](TEditorFixture& f) { f.Tree->Header()->Columns()->GetItem(0)->SetWidth(150); },
         TRect{50, 0, 50, 0}},
        {"a taller node above it",
         {},
         1,
         NoColumn,
         false,
         [](TEditorFixture& f) { f.Tree->SetNodeHeight(f.Node(0), 40); },
         TRect{0, 22, 0, 22}},
        {"a wider control",
         {},
         0,
         NoColumn,
         true,
         [](TEditorFixture& f) {
             f.Form.SetWidth(f.Form.Width() + 60);
             Pump();
         },
         TRect{0, 0, 60, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TEditorFixture f(c.Widths);
        if (c.GridExtensions) {
            TVTMiscOptions misc = f.Tree->TreeOptions()->MiscOptions();
            // Adds to the current options, as replacing them would lose the toEditable set by the
            // fixture.
            f.Tree->TreeOptions()->SetMiscOptions(misc + TVTMiscOptions{toGridExtensions});
        }
        ASSERT_TRUE(f.Tree->EditNode(f.Node(c.Node), c.Column));
        // Settles pending layout first, so that it isn't counted as part of the move.
        Pump();
        const TRect before = f.Edit()->BoundsRect();
        c.Change(f);
        // The change must not end the edit; without one, Edit() below could be null.
        ASSERT_TRUE(f.Tree->IsEditing());
        const TRect after = f.Edit()->BoundsRect();
        EXPECT_EQ(before.Left + c.Moved.Left, after.Left);
        EXPECT_EQ(before.Top + c.Moved.Top, after.Top);
        EXPECT_EQ(before.Right + c.Moved.Right, after.Right);
        EXPECT_EQ(before.Bottom + c.Moved.Bottom, after.Bottom);
        f.Tree->CancelEditNode();
    }
}

TEST(StringTreeEditor, EnterStoresAModifiedTextAndEscapeDropsIt) {
    TEditorFixture f;
    ASSERT_TRUE(f.Tree->EditNode(f.Node(1), NoColumn));
    f.Key(Qt::Key_Return);
    EXPECT_FALSE(f.Tree->IsEditing());
    // NewTexts is never cleared, so each later check covers the earlier rounds too.
    EXPECT_TRUE(f.NewTexts.empty()) << "an unchanged text is not stored";

    ASSERT_TRUE(f.Tree->EditNode(f.Node(1), NoColumn));
    f.Edit()->SetText("changed");
    f.Key(Qt::Key_Escape);
    EXPECT_FALSE(f.Tree->IsEditing());
    EXPECT_TRUE(f.NewTexts.empty());

    ASSERT_TRUE(f.Tree->EditNode(f.Node(1), NoColumn));
    f.Edit()->SetText("changed");
    f.Key(Qt::Key_Return);
    EXPECT_FALSE(f.Tree->IsEditing());
    EXPECT_EQ((std::vector<std::string>{"changed"}), f.NewTexts);
    // Reads back through OnGetText, which finds the entry that OnNewText stored.
    EXPECT_EQ(u"changed", f.Tree->GetCellText(f.Node(1), NoColumn));
}

TEST(StringTreeEditor, AMultiLineNodeIsEditedInLinesThatCtrlEnterEnds) {
    TEditorFixture f;
    // Set before EditNode, since the kind of edit widget is settled when the edit starts.
    f.Node(1)->States.Include(vsMultiline);
    f.Texts[{f.Node(1), NoColumn}] = u"one\r\ntwo";
    ASSERT_TRUE(f.Tree->EditNode(f.Node(1), NoColumn));
    auto* memo = qobject_cast<QPlainTextEdit*>(f.Edit()->Widget());
    ASSERT_NE(nullptr, memo) << "an edit of several lines";
    EXPECT_EQ(Qt::ScrollBarAlwaysOn, memo->verticalScrollBarPolicy());
    EXPECT_EQ(QPlainTextEdit::WidgetWidth, memo->lineWrapMode());
    EXPECT_EQ("one\r\ntwo", f.Edit()->Text());

    // Down moves to the next line; Enter adds one.
    f.Edit()->SetSelStart(0);
    f.Key(Qt::Key_Down);
    // Positions count the line break as two characters: 3 for "one" plus 2 for "\r\n" gives 5.
    EXPECT_EQ(5, f.Edit()->SelStart()) << "the start of the second line";
    f.Key(Qt::Key_End);
    f.Key(Qt::Key_Return);
    f.Key(Qt::Key_X);
    EXPECT_TRUE(f.Tree->IsEditing());
    EXPECT_EQ("one\r\ntwo\r\nx", f.Edit()->Text());
    f.Key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(f.Tree->IsEditing());
    EXPECT_EQ((std::vector<std::string>{"one\r\ntwo\r\nx"}), f.NewTexts);

    // Escape drops the lines typed.
    ASSERT_TRUE(f.Tree->EditNode(f.Node(1), NoColumn));
    // The added line modifies the text, so a second entry would appear in NewTexts if Escape
    // stored it.
    f.Key(Qt::Key_Return);
    f.Key(Qt::Key_Escape);
    EXPECT_FALSE(f.Tree->IsEditing());
    EXPECT_EQ(1u, f.NewTexts.size());
}

TEST(StringTreeEditor, AOneLineNodeIsEditedInOneLineWhereDownMovesRight) {
    TEditorFixture f;
    ASSERT_TRUE(f.Tree->EditNode(f.Node(0), NoColumn));
    ASSERT_NE(nullptr, qobject_cast<QLineEdit*>(f.Edit()->Widget()));
    f.Edit()->SetSelStart(0);
    // With no line below, Down steps the caret from 0 to 1 and Up brings it back, without ending
    // the edit.
    f.Key(Qt::Key_Down);
    EXPECT_EQ(1, f.Edit()->SelStart());
    f.Key(Qt::Key_Up);
    EXPECT_EQ(0, f.Edit()->SelStart());
    EXPECT_TRUE(f.Tree->IsEditing());
}

TEST(StringTreeEditor, LosingTheFocusKeepsOrDropsTheTextByTheOption) {
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepting" : "not accepting");
        TEditorFixture f;
        TVTStringOptions options = f.Tree->StringTreeOptions()->StringOptions();
        if (accept)
            options.Include(toAutoAcceptEditChange);
        else
            options.Exclude(toAutoAcceptEditChange);
        f.Tree->StringTreeOptions()->SetStringOptions(options);
        ASSERT_TRUE(f.Tree->EditNode(f.Node(0), NoColumn));
        // Lets the editor settle with the focus before the tree takes it away.
        Pump();
        f.Edit()->SetText("typed");
        f.Tree->SetFocus();
        Pump();
        EXPECT_FALSE(f.Tree->IsEditing());
        EXPECT_EQ(accept ? std::vector<std::string>{"typed"} : std::vector<std::string>{}, f.NewTexts);
    }
}

TEST(StringTreeEditor, DeletingTheEditedNodeStoresNothing) {
    TEditorFixture f;
    ASSERT_TRUE(f.Tree->EditNode(f.Node(1), NoColumn));
    f.Edit()->SetText("typed");
    // The text is already modified here, so an edit that ended by storing would show up in
    // NewTexts.
    f.Tree->DeleteNode(f.Node(1));
    Pump();
    EXPECT_FALSE(f.Tree->IsEditing());
    EXPECT_TRUE(f.NewTexts.empty());
    EXPECT_EQ(2u, f.Tree->GetRootNodeCount());
}

TEST(StringTreeEditor, ATextTheTreeRefusesLeavesTheEditRunning) {
    TEditorFixture f;
    bool refuse = true;
    // Replaces the fixture's handler, so Texts stays unchanged and only NewTexts shows what was
    // accepted.
    f.Tree->OnNewText = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex, const WideString& Text) {
        if (refuse) throw Exception("refused");
        f.NewTexts.push_back(WideToAnsi(Text));
    };
    ASSERT_TRUE(f.Tree->EditNode(f.Node(0), NoColumn));
    f.Edit()->SetText("typed");
    // The handler's exception passes through EndEditNode to the caller, and the edit stays open.
    EXPECT_THROW(f.Tree->EndEditNode(), Exception);
    EXPECT_TRUE(f.Tree->IsEditing());
    // The text is not set again, so the second attempt storing "typed" shows that the refusal kept
    // it.
    refuse = false;
    EXPECT_TRUE(f.Tree->EndEditNode());
    EXPECT_FALSE(f.Tree->IsEditing());
    EXPECT_EQ((std::vector<std::string>{"typed"}), f.NewTexts);
}
