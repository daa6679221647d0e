// The tree's invariant checker names what is damaged, and checking builds
// stop at a tree found damaged after an operation.
#include <gtest/gtest.h>

#include <functional>

#include "TreeHarness.h"
#include "platform/rtl/FaultList.h"

namespace {

// Three root nodes, the second expanded over two children.
void MakeSmallTree(TTestTree& Tree) {
    Tree.SetRootNodeCount(3);
    Tree.SetChildCount(At(Tree, {1}), 2);
    Tree.ToggleNode(At(Tree, {1}));
}

} // namespace

TEST(VirtualTreeChecker, NamesTheDamageAndKeepsTheFirstFaults) {
    struct Case {
        const char* Name;
        // Damages the tree and returns the step that repairs it.
        std::function<std::function<void()>(TTestTree&)> Damage;
        std::string Faults;
    };
    const Case cases[] = {
        {"a child count",
         [](TTestTree& t) {
             PVirtualNode n = At(t, {1});
             ++n->ChildCount;
             return std::function<void()>([n] { --n->ChildCount; });
         },
         "1: ChildCount"},
        {"a height",
         [](TTestTree& t) {
             PVirtualNode n = At(t, {1, 0});
             n->TotalHeight += 5;
             return std::function<void()>([n] { n->TotalHeight -= 5; });
         },
         // The parent sums its children's stored heights, so it is off too.
         "1.0: TotalHeight; 1: TotalHeight"},
        {"ten indexes, of which eight are told",
         [](TTestTree& t) {
             t.SetRootNodeCount(10);
             for (PVirtualNode n = t.RootNode()->FirstChild; n; n = n->NextSibling)
                 n->Index += 100;
             return std::function<void()>([&t] {
                 for (PVirtualNode n = t.RootNode()->FirstChild; n; n = n->NextSibling)
                     n->Index -= 100;
             });
         },
         "0: Index; 1: Index; 2: Index; 3: Index; 4: Index; 5: Index; 6: Index; 7: Index"},
    };
    for (const Case& c : cases) {
        TTestTree tree;
        MakeSmallTree(tree);
        ASSERT_EQ("", CheckInvariants(tree)) << c.Name;
        std::function<void()> repair = c.Damage(tree);
        EXPECT_EQ(c.Faults, CheckInvariants(tree)) << c.Name;
        repair();
        EXPECT_EQ("", CheckInvariants(tree)) << c.Name;
    }
}

TEST(VirtualTreeCheckerDeathTest, ACheckingBuildStopsAtATreeFoundDamagedAfterASort) {
    if (!CheckingBuild) GTEST_SKIP() << "a build that does not check the tree";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TTestTree tree;
            MakeSmallTree(tree);
            At(tree, {1, 0})->TotalHeight += 5;
            tree.SortTree(NoColumn, sdAscending, false);
        },
        "virtual tree broken: .*1[.]0: TotalHeight");
}
