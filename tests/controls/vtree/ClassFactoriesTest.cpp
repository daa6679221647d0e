// The parts a tree makes of the classes its factories answer, the setters
// that react at once, and scaling by a ratio through the layer.
#include <functional>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "TreeHarness.h"
#include "controls/vtree/VirtualStringTree.h"
#include "platform/gui/Forms.h"
#include "support/QtWaits.h"

namespace {

// Adds nothing to its base but a type of its own, which typeid can tell apart. The inherited
// constructors let the class reference create it like the base class.
class TOwnColumn : public TVirtualTreeColumn {
public:
    using TVirtualTreeColumn::TVirtualTreeColumn;
};
class TOwnColumns : public TVirtualTreeColumns {
public:
    using TVirtualTreeColumns::TVirtualTreeColumns;
};
class TOwnHeader : public TVTHeader {
public:
    // The columns class is applied in this constructor's body because virtual calls made while
    // TVTHeader is being constructed don't reach the override below.
    explicit TOwnHeader(TBaseVirtualTree* Tree) : TVTHeader(Tree) { ApplyColumnsClass(); }
    TVirtualTreeColumnsClass ColumnsClass() const override {
        return TVirtualTreeColumnsClass::Of<TOwnColumns>();
    }
    bool CanWriteColumns() const override { return false; }
};
class TOwnOptions : public TCustomVirtualTreeOptions {
public:
    using TCustomVirtualTreeOptions::TCustomVirtualTreeOptions;
};

// A string tree whose header, columns and options are of its own classes.
class TOwnPartsTree : public TVirtualStringTree {
public:
    // As with the header, the factories are applied once the base constructor is done, since only
    // then do virtual calls reach the overrides of this class.
    explicit TOwnPartsTree(TComponent* Owner) : TVirtualStringTree(Owner) { ApplyClassFactories(); }

protected:
    TVTHeaderClass GetHeaderClass() const override { return TVTHeaderClass::Of<TOwnHeader>(); }
    TVirtualTreeColumnClass GetColumnClass() const override {
        return TVirtualTreeColumnClass::Of<TOwnColumn>();
    }
    TTreeOptionsClass GetOptionsClass() const override { return TTreeOptionsClass::Of<TOwnOptions>(); }
};

// Runs several rounds, so that events posted while handling one round are dealt with in a later
// one.
void PumpParts() {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

} // namespace

TEST(VirtualTreeClassFactories, EachPartIsOfTheClassItsFactoryAnswers) {
    // The expected types are held as references because std::type_info can't be copied.
    struct TCase {
        const char* Name;
        std::function<TBaseVirtualTree*(TComponent*)> Make;
        const std::type_info &Header, &Columns, &Column, &Options;
    };
    const TCase cases[] = {
        {"the base tree", [](TComponent*) -> TBaseVirtualTree* { return new TTestTree(); }, typeid(TVTHeader),
         typeid(TVirtualTreeColumns), typeid(TVirtualTreeColumn), typeid(TCustomVirtualTreeOptions)},
        {"the string tree", [](TComponent* O) -> TBaseVirtualTree* { return new TVirtualStringTree(O); },
         typeid(TVTHeader), typeid(TVirtualTreeColumns), typeid(TVirtualTreeColumn),
         typeid(TStringTreeOptions)},
        {"a tree of its own parts", [](TComponent* O) -> TBaseVirtualTree* { return new TOwnPartsTree(O); },
         typeid(TOwnHeader), typeid(TOwnColumns), typeid(TOwnColumn), typeid(TOwnOptions)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TComponent owner(nullptr);
        TBaseVirtualTree* tree = c.Make(&owner);
        // The base tree is made without an owner, so the pointer has to delete it. The other trees
        // belong to owner, which deletes them, and for those the pointer stays empty.
        std::unique_ptr<TBaseVirtualTree> own(tree->Owner() ? nullptr : tree);
        // Dereferencing gives typeid the object's dynamic type; on the pointer itself it would
        // give the declared type for every case.
        EXPECT_EQ(c.Header, typeid(*tree->Header()));
        EXPECT_EQ(c.Columns, typeid(*tree->Header()->Columns()));
        // A column is added here so that there is one to look at. It must be of the class the
        // tree's column factory answers.
        EXPECT_EQ(c.Column, typeid(*tree->Header()->Columns()->Add()));
        EXPECT_EQ(c.Options, typeid(*tree->TreeOptions()));
        // Parts made anew must still point back to the tree they belong to.
        EXPECT_EQ(tree, tree->Header()->Treeview());
        EXPECT_EQ(tree, tree->TreeOptions()->Owner());
        // The options made again keep the defaults they had.
        EXPECT_TRUE(tree->TreeOptions()->PaintOptions().Contains(toShowRoot));
        EXPECT_TRUE(tree->TreeOptions()->MiscOptions().Contains(toAcceptOLEDrop));
        EXPECT_EQ("", CheckTreeInvariants(*tree));
    }
}

// Setters that change what is shown react at once, and only to a new value.
TEST(VirtualTreeClassFactories, SettersRepaintOrRescrollOnlyOnANewValue) {
    // Repaints is a lower bound. A 0 means the setter is judged by the scroll range instead, as
    // the comparison with 0 invalidations can't fail.
    struct TCase {
        const char* Name;
        std::function<void(TTestTree&, int)> Set;
        int Repaints; // invalidations a new value makes
    };
    const TCase cases[] = {
        {"BackgroundOffsetX", [](TTestTree& T, int V) { T.SetBackgroundOffsetX(V); }, 1},
        {"BackgroundOffsetY", [](TTestTree& T, int V) { T.SetBackgroundOffsetY(V); }, 1},
        {"BottomSpace", [](TTestTree& T, int V) { T.SetBottomSpace(uint32_t(V)); }, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestView view;
        TTestTree tree(view);
        tree.SetRootNodeCount(10);
        const int64_t range = tree.RangeY();
        // Cleared after the setup, so that only what the setters cause is counted.
        view.Invalidations = 0;
        // All three properties start at 0, so setting 0 is no change and must not repaint.
        c.Set(tree, 0);
        EXPECT_EQ(0, view.Invalidations) << "the same value";
        c.Set(tree, 30);
        EXPECT_GE(view.Invalidations, c.Repaints);
        if (c.Repaints == 0) {
            // The room below the last node counts in full towards the range: 30 more pixels make
            // it 30 longer.
            EXPECT_EQ(range + 30, tree.RangeY());
        }
    }
}

// Through the layer: the scroll bar reaches the room below the last node at
// once, and a screen reader hears the tree's name.
TEST(VirtualTreeClassFactories, TheWindowShowsBottomSpaceAndTellsTheAccessibleName) {
    TForm form(nullptr);
    form.SetBounds(40, 40, 200, 120);
    auto* tree = new TVirtualStringTree(&form);
    tree->SetParent(&form);
    tree->SetAlign(TAlign::alClient);
    tree->SetAccessibleName("Тестируемые"_cp);
    tree->SetRootNodeCount(30);
    form.Show();
    // The scroll bar's maximum depends on the real window size, so the test waits for the window
    // to be shown before reading it.
    ASSERT_TRUE(WaitForExposed(form.Widget()));
    PumpParts();
    QScrollBar* bar = nullptr;
    // The widget can hold more than one scroll bar, so the vertical one that is visible is picked.
    // If none is, bar stays null and the assertion below ends the test.
    for (QScrollBar* b : tree->Widget()->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Vertical && b->isVisible()) bar = b;
    ASSERT_NE(nullptr, bar);
    const int maximum = bar->maximum();
    tree->SetBottomSpace(40);
    // Read with no event processing in between, so the setter itself has to update the bar.
    EXPECT_EQ(maximum + 40, bar->maximum());
    tree->SetBottomSpace(0);
    EXPECT_EQ(maximum, bar->maximum());

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(tree->Widget());
    ASSERT_NE(nullptr, reader);
    EXPECT_EQ(QString::fromUtf8("Тестируемые"), reader->text(QAccessible::Name));
    // The same interface is asked again after the change, so it has to give the current name and
    // not one stored when it was created.
    tree->SetAccessibleName("Группы"_cp);
    EXPECT_EQ(QString::fromUtf8("Группы"), reader->text(QAccessible::Name));
}

// A form scaled by a ratio passes it on: with toAutoChangeScale the tree's
// rows and header font follow, without it only its size does.
TEST(VirtualTreeClassFactories, AScaledFormScalesItsTreeAsItsOptionsSay) {
    struct TCase {
        const char* Name;
        bool AutoChangeScale;
        int M, D;
        uint32_t NodeHeight;
        int HeaderFontHeight; // from -11 (8 points)
        int Width;            // from 150
    };
    // Row height and width follow the plain ratio: by 3/2, 18 becomes 27 and 150 becomes 225. The
    // font heights match a scaled point size: at 96 dots per inch 8 points are 10.67 pixels,
    // rounded to 11, but 16 points are 21.33, so doubling gives -21 and not -22. Without the
    // option the width alone changes, and a ratio of 4/4 changes nothing.
    const TCase cases[] = {
        {"doubled", true, 2, 1, 36, -21, 300}, {"by 3/2", true, 3, 2, 27, -16, 225},
        {"halved", true, 1, 2, 9, -5, 75},     {"without the option", false, 2, 1, 18, -11, 300},
        {"by 1/1", true, 4, 4, 18, -11, 150},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm form(nullptr);
        form.SetBounds(40, 40, 320, 220);
        auto* tree = new TVirtualStringTree(&form);
        tree->SetParent(&form);
        tree->SetBounds(10, 10, 150, 100);
        // This is a local copy, so the option takes effect with SetAutoOptions. The case without
        // it relies on toAutoChangeScale not being among the defaults.
        TVTAutoOptions autoOptions = tree->TreeOptions()->AutoOptions();
        if (c.AutoChangeScale) autoOptions.Include(toAutoChangeScale);
        tree->TreeOptions()->SetAutoOptions(autoOptions);
        tree->SetRootNodeCount(3);
        form.Show();
        PumpParts();
        form.ScaleBy(c.M, c.D);
        // Lets the window take its new size before the widget's width is read.
        PumpParts();
        EXPECT_EQ(c.NodeHeight, tree->DefaultNodeHeight());
        EXPECT_EQ(c.HeaderFontHeight, tree->Header()->Font().Height);
        EXPECT_EQ(c.Width, tree->Width());
        EXPECT_EQ(c.Width, tree->Widget()->width()) << "the window follows";
        EXPECT_EQ("", CheckTreeInvariants(*tree));
    }
}
