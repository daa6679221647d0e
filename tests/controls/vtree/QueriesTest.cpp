// Iteration, position queries and the position cache, selection, node
// data and options.
#include <gtest/gtest.h>

#include <random>

#include "TreeHarness.h"
#include "platform/canvas/Graphics.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"

namespace {

// A random tree: random child counts, heights, expansion and invisible nodes.
void BuildRandomTree(TTestTree& Tree, std::mt19937& Random, uint32_t TopCount) {
    // Works level by level on lists taken before a level is altered, so the invisible siblings
    // inserted along the way are not visited themselves. Children are added at depths 0 and 1,
    // which gives at most three levels.
    Tree.SetRootNodeCount(TopCount);
    // The engine's sequence is fixed by the standard, but the distributions are left to the
    // library. A seed therefore repeats a tree with one library and may give another shape
    // elsewhere, so the tests must not rely on particular nodes.
    std::uniform_int_distribution<int> percent(0, 99), height(1, 60), children(1, 6);
    std::vector<PVirtualNode> level;
    for (PVirtualNode n = Tree.GetFirstNoInit(); n; n = n->NextSibling)
        level.push_back(n);
    for (int depth = 0; depth < 3; ++depth) {
        std::vector<PVirtualNode> next;
        for (PVirtualNode n : level) {
            if (percent(Random) < 20) Tree.SetNodeHeight(n, uint32_t(height(Random)));
            if (percent(Random) < 5) Tree.AddInvisible(n, amInsertAfter);
            if (depth < 2 && percent(Random) < 30) {
                Tree.SetChildCount(n, uint32_t(children(Random)));
                // About three in ten parents stay collapsed, so the tree also holds nodes that
                // exist without being rows.
                if (percent(Random) < 70) Tree.ToggleNode(n);
                for (PVirtualNode c = n->FirstChild; c; c = c->NextSibling)
                    next.push_back(c);
            }
        }
        level = std::move(next);
    }
}

// The node at Y found by adding the heights of every visible row from the top.
PVirtualNode ReferenceNodeAt(TTestTree& Tree, int64_t Y, int64_t& Top) {
    // Rows are half-open ranges: with two rows of 18, Y 17 belongs to the first and Y 18 to the
    // second, whose top is 18. A negative Y gives the first row. From the bottom edge on the
    // result is nil and Top keeps its old value.
    int64_t top = 0;
    for (PVirtualNode n = Tree.GetFirstVisibleNoInit(); n; n = Tree.GetNextVisibleNoInit(n)) {
        if (Y < top + n->NodeHeight) {
            Top = top;
            return n;
        }
        top += n->NodeHeight;
    }
    return nullptr;
}

// Each position is answered three ways: with the cache, by the tree's own walk without it, and by
// the plain sum in ReferenceNodeAt. All three must name the same node and the same top.
TEST(VirtualTreePositions, SameAnswersWithAndWithoutTheCache) {
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        TTestTree tree;
        BuildRandomTree(tree, random, 3000);
        ASSERT_EQ("", CheckInvariants(tree));
        // Below the threshold no cache would be used, and the comparison would set the walk
        // against itself.
        ASSERT_GT(tree.VisibleCount(), CacheThreshold);
        // The root's TotalHeight includes the root's own NodeHeight, which takes no room on
        // screen, so it is taken off to get the height of the rows.
        int64_t total = int64_t(tree.RootNode()->TotalHeight) - tree.RootNode()->NodeHeight;
        std::uniform_int_distribution<int64_t> position(-20, total + 40);
        std::vector<int64_t> ys(600);
        for (int64_t& y : ys)
            y = position(random);
        // The random positions may miss the exact edge, so the last pixel of the last row and the
        // first pixel below it are added by hand.
        ys.push_back(total - 1);
        ys.push_back(total);

        struct TAnswer {
            PVirtualNode Node;
            int Top;
        };
        // Throws away whatever the previous round left before asking. EnsurePositionCache must
        // then report the cache as usable exactly when it is enabled, so neither round can quietly
        // run in the other's mode.
        auto answers = [&](bool UseCache) {
            tree.CacheEnabled = UseCache;
            tree.InvalidateCache();
            EXPECT_EQ(UseCache, tree.EnsurePositionCache(true));
            std::vector<TAnswer> result;
            for (int64_t y : ys) {
                int top = -1;
                PVirtualNode node = tree.GetNodeAt(0, int(y), false, top);
                // The top means something for a found node alone. It is set to -1 otherwise, so
                // that a miss holds a fixed value.
                result.push_back({node, node ? top : -1});
            }
            // Checked after the queries as well: reading positions must neither drop the cache nor
            // switch it on.
            EXPECT_EQ(UseCache, tree.TreeStates().Contains(tsUseCache));
            return result;
        };
        std::vector<TAnswer> cached = answers(true), walked = answers(false);
        for (size_t i = 0; i < ys.size(); ++i) {
            int64_t refTop = -1;
            // GetNodeAt treats positions above the first row as position 0, and the reference is
            // asked accordingly.
            PVirtualNode expected = ReferenceNodeAt(tree, std::max<int64_t>(ys[i], 0), refTop);
            ASSERT_EQ(expected, cached[i].Node) << "y " << ys[i];
            ASSERT_EQ(expected, walked[i].Node) << "y " << ys[i];
            if (expected) {
                EXPECT_EQ(refTop, cached[i].Top);
                EXPECT_EQ(refTop, walked[i].Top);
            }
        }
    }
}

// CacheBuilds tells the two ways of answering apart: near rows are found by walking and leave it
// alone, a far one raises it. Rows are 18 high, so the last pixel of the 10000 rows is 179999.
TEST(VirtualTreePositions, TheCacheIsBuiltByTheFirstQueryThatWouldWalkFar) {
    TTestTree tree;
    tree.SetRootNodeCount(10000);
    const int bottom = 10000 * 18 - 1;
    // Queries within one entry's reach of the top walk.
    EXPECT_EQ(At(tree, {100}), tree.GetNodeAt(0, 18 * 100));
    // Row 1999 is the last one before the second cache entry at row 2000, so walking to it is
    // still accepted.
    EXPECT_EQ(18 * 1999, tree.GetNodeTop(At(tree, {1999})));
    EXPECT_EQ(0, tree.CacheBuilds);
    EXPECT_EQ(At(tree, {9999}), tree.GetNodeAt(0, bottom));
    EXPECT_EQ(1, tree.CacheBuilds);
    EXPECT_TRUE(tree.TreeStates().Contains(tsUseCache));
    // Position 4991 lies 5 pixels into row 277, since 18 * 277 is 4986. The existing cache covers
    // it, so the build count stays at 1.
    EXPECT_EQ(At(tree, {277}), tree.GetNodeAt(0, 18 * 277 + 5));
    EXPECT_EQ(1, tree.CacheBuilds);
    // A change throws it away; a short query after it does not rebuild, a
    // far node's position does.
    tree.ToggleNode(At(tree, {5}));
    // Row 7 grows from 18 to 40, which moves everything below it down by 22. Row 8 now starts at
    // 18 * 7 + 40 = 166, and row 9999 at 179982 + 22 = 180004. Stale cache entries would give the
    // old tops.
    tree.SetNodeHeight(At(tree, {7}), 40);
    EXPECT_FALSE(tree.TreeStates().Contains(tsUseCache));
    EXPECT_EQ(At(tree, {8}), tree.GetNodeAt(0, 18 * 7 + 40));
    EXPECT_EQ(1, tree.CacheBuilds);
    EXPECT_EQ(18 * 9999 + 22, tree.GetNodeTop(At(tree, {9999})));
    EXPECT_EQ(2, tree.CacheBuilds);
    EXPECT_EQ("", CheckInvariants(tree));
}

// Position and node queries share one cache, which is extended when a query reaches past its last
// entry and otherwise left alone. The steps run on the same tree, so their order matters.
TEST(VirtualTreePositions, TheCacheGrowsAsFarAsTheQueriesReach) {
    TTestTree tree;
    tree.SetRootNodeCount(10000);
    // Builds and Entries are the totals expected after the step, not what the step adds.
    struct TStep {
        bool ByNode;
        int Row;
        int Builds;
        size_t Entries;
    };
    // Rows 0, 2000, 4000 ... are entries; a build stops at the first entry past the row.
    for (TStep s : {TStep{false, 5000, 1, 4}, TStep{false, 1000, 1, 4}, TStep{true, 5999, 1, 4},
                    TStep{true, 7000, 2, 5}, TStep{false, 7999, 2, 5}, TStep{false, 9999, 3, 5},
                    TStep{true, 9999, 3, 5}}) {
        SCOPED_TRACE(std::to_string(s.Row) + (s.ByNode ? " by node" : " by position"));
        PVirtualNode row = At(tree, {s.Row});
        if (s.ByNode) {
            EXPECT_EQ(18 * s.Row, tree.GetNodeTop(row));
        } else {
            int top = -1;
            // Asks for the last pixel of the row, where an answer that is off by one would name
            // the next row.
            EXPECT_EQ(row, tree.GetNodeAt(0, 18 * s.Row + 17, false, top));
            EXPECT_EQ(18 * s.Row, top);
        }
        EXPECT_EQ(s.Builds, tree.CacheBuilds);
        EXPECT_EQ(s.Entries, tree.FPositionCache.size());
        EXPECT_TRUE(tree.TreeStates().Contains(tsUseCache));
        EXPECT_EQ("", CheckInvariants(tree));
    }
}

// Rows with scattered keys, every third of its own height, and with
// Children every 97th with three children: enough rows for the cache, and a
// sort that moves them all.
void BuildKeyedTree(TTestTree& Tree, uint32_t Count, bool Children) {
    // The data size and the events have to be in place before the root count is set and the nodes
    // are initialised, since initialising a node writes its key into its data area.
    Tree.SetNodeDataSize(int(sizeof(TNodeRecord)));
    Tree.OnInitNode = [Children](TBaseVirtualTree* t, PVirtualNode p, PVirtualNode n,
                                 TVirtualNodeInitStates& s) {
        // 10007 is prime, so rows below index 10007 all get different keys and the sorted order
        // has no ties: index 1 gets 7919, index 2 gets 15838 - 10007 = 5831. Children start at
        // 20000, which keeps their keys apart from those of top-level rows.
        t->GetNodeData<TNodeRecord>(n)->Key = int(n->Index * 7919u % 10007u) + (p ? 20000 : 0);
        if (Children && !p && n->Index % 97 == 0) s.Include(ivsHasChildren);
    };
    Tree.OnInitChildren = [](TBaseVirtualTree*, PVirtualNode, uint32_t& c) { c = 3; };
    Tree.OnCompareNodes = [](TBaseVirtualTree* t, PVirtualNode a, PVirtualNode b, TColumnIndex, int& r) {
        // Keys stay below 30007, so the subtraction cannot overflow.
        r = t->GetNodeData<TNodeRecord>(a)->Key - t->GetNodeData<TNodeRecord>(b)->Key;
    };
    Tree.SetRootNodeCount(Count);
    // Walks with the initialising calls, because a key can be read only once its node has been
    // initialised. A key divisible by 3 gives a height from 10 to 29: key 0 gives 10, key 39 gives
    // 10 + 19 = 29.
    for (PVirtualNode n = Tree.GetFirst(); n; n = Tree.GetNext(n))
        if (Tree.GetNodeData<TNodeRecord>(n)->Key % 3 == 0)
            Tree.SetNodeHeight(n, 10 + uint32_t(Tree.GetNodeData<TNodeRecord>(n)->Key % 20));
}

// After a sort, a structure change or an expansion, the first query far down
// gets the cache at once (laid out by the sort, or built by one walk), every
// later query uses it, and every answer agrees with adding up the rows.
TEST(VirtualTreePositions, TheCacheAfterSortsStructureChangesAndExpansions) {
    // Change runs on a tree whose cache is already in use. LaidOut says whether it leaves a
    // prepared cache behind, which holds for the flat sorts, unless a later change in the same
    // case discards it.
    struct TCase {
        const char* Name;
        bool Children;
        std::function<void(TTestTree&)> Change;
        // A sort of a flat list lays the cache out as it relinks the rows.
        bool LaidOut;
    };
    // Returns the sort as a function object holding its direction, so that cases differing in
    // nothing else can share it.
    auto sorted = [](TSortDirection Direction) {
        return [Direction](TTestTree& t) { t.SortTree(0, Direction, true); };
    };
    const TCase cases[] = {
        {"sorted ascending", false, sorted(sdAscending), true},
        {"sorted descending", false, sorted(sdDescending), true},
        {"sorted in an update block", false,
         [](TTestTree& t) {
             t.BeginUpdate();
             t.SortTree(0, sdAscending, true);
             t.EndUpdate();
         },
         true},
        {"sorted with collapsed children", true, sorted(sdDescending), false},
        {"sorted with a node expanded", true,
         [](TTestTree& t) {
             // Row 97 is one of those with children, since its index is a multiple of 97. It must
             // be expanded before the sort, while its index still leads to it.
             t.ToggleNode(At(t, {97}));
             t.SortTree(0, sdAscending, true);
         },
         false},
        {"sorted, then a row added", false,
         [](TTestTree& t) {
             t.SortTree(0, sdDescending, true);
             // Adding the row comes after the sort on purpose: the layout the sort prepared lacks
             // that row and must not survive.
             t.SetRootNodeCount(t.RootNode()->ChildCount + 1);
         },
         false},
        {"sorted, then a row's height changed", false,
         [](TTestTree& t) {
             t.SortTree(0, sdAscending, true);
             t.SetNodeHeight(At(t, {1500}), 77);
         },
         false},
        {"a row deleted", true, [](TTestTree& t) { t.DeleteNode(At(t, {2500})); }, false},
        {"children added and shown", false,
         [](TTestTree& t) {
             // One expansion brings in 2500 rows at once, so the rows from one cache entry to the
             // next can lie on two levels of the tree.
             t.SetChildCount(At(t, {3001}), 2500);
             t.ToggleNode(At(t, {3001}));
         },
         false},
        {"a node expanded", true, [](TTestTree& t) { t.ToggleNode(At(t, {194})); }, false},
        {"a row moved to the top", false,
         [](TTestTree& t) { t.MoveTo(At(t, {4000}), At(t, {0}), amInsertBefore, false); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestTree tree;
        BuildKeyedTree(tree, 5000, c.Children);
        // A query for the last row fills the cache before the change, so that there are old
        // entries which could wrongly be kept.
        ASSERT_EQ(At(tree, {4999}), tree.GetNodeAt(0, int(tree.RangeY()) - 1));
        ASSERT_TRUE(tree.TreeStates().Contains(tsUseCache));
        c.Change(tree);
        EXPECT_EQ(c.LaidOut, tree.CacheLaidOut());
        // A layout prepared by the sort is not in use yet. The flag comes back with the first
        // query that needs the cache, so it must be off here in every case.
        EXPECT_FALSE(tree.TreeStates().Contains(tsUseCache));
        ASSERT_EQ("", CheckInvariants(tree));

        // The rows as a walk from the top finds them.
        std::vector<std::pair<PVirtualNode, int64_t>> rows;
        int64_t bottom = 0;
        for (PVirtualNode n = tree.GetFirstVisibleNoInit(); n; n = tree.GetNextVisibleNoInit(n)) {
            rows.push_back({n, bottom});
            bottom += n->NodeHeight;
        }
        ASSERT_GT(rows.size(), CacheThreshold);
        // Read after the change, since the filling query above has already raised the count. What
        // follows is measured from here.
        const int builds = tree.CacheBuilds;
        int top = -1;
        // The first query goes to the very last pixel, so that the cache has to cover all rows at
        // once. It counts as one build even when the sort had laid the cache out beforehand.
        EXPECT_EQ(rows.back().first, tree.GetNodeAt(0, int(bottom - 1), false, top));
        EXPECT_EQ(rows.back().second, top);
        EXPECT_TRUE(tree.TreeStates().Contains(tsUseCache));
        EXPECT_EQ(builds + 1, tree.CacheBuilds);
        // Every 37th row is enough to probe positions before, between and after the cache entries
        // without asking for thousands of rows.
        for (size_t i = 0; i < rows.size(); i += 37) {
            const auto& [node, rowTop] = rows[i];
            // The row's last pixel must lead to the node and its top, and GetNodeTop must lead
            // from the node back to that top. The two lookups check each other.
            ASSERT_EQ(node, tree.GetNodeAt(0, int(rowTop + node->NodeHeight - 1), false, top)) << i;
            ASSERT_EQ(rowTop, top) << i;
            ASSERT_EQ(rowTop, tree.GetNodeTop(node)) << i;
        }
        EXPECT_EQ(nullptr, tree.GetNodeAt(0, int(bottom)));
        // Still one build after all the samples: none of them fell back to building again.
        EXPECT_EQ(builds + 1, tree.CacheBuilds);
        EXPECT_EQ("", CheckInvariants(tree));
    }
}

TEST(VirtualTreePositions, MeasuredHeightsWithTheCache) {
    std::mt19937 random(7);
    TTestTree tree;
    // Added to the default options rather than set alone, so that the other defaults stay in
    // force.
    tree.TreeOptions()->SetMiscOptions(tree.TreeOptions()->MiscOptions() +
                                       TVTMiscOptions{toVariableNodeHeight});
    tree.OnMeasureItem = [](TBaseVirtualTree*, TCanvas*, PVirtualNode n, int& h) {
        h = 5 + int(n->Index % 17);
    };
    BuildRandomTree(tree, random, 2500);
    // Runs the query with the first handler still attached, before any counting.
    EXPECT_EQ(tree.GetFirstVisibleNoInit(), tree.GetNodeAt(0, 0));
    int measured = 0;
    // Gives the same heights as the first handler, from 5 to 21, and also counts. Rows measured
    // before and after the swap therefore agree.
    tree.OnMeasureItem = [&](TBaseVirtualTree*, TCanvas*, PVirtualNode n, int& h) {
        ++measured;
        h = 5 + int(n->Index % 17);
    };
    // Asks for the height of every visible row once. Some may have been measured already, so the
    // count is recorded instead of being compared with the number of rows.
    for (PVirtualNode n = tree.GetFirstVisibleNoInit(); n; n = tree.GetNextVisibleNoInit(n))
        tree.GetNodeHeight(n);
    int afterWalk = measured;
    // Neither dropping nor rebuilding the cache may cost a row its measured height, so the count
    // must hold through both rounds.
    for (bool useCache : {true, false}) {
        tree.CacheEnabled = useCache;
        tree.InvalidateCache();
        tree.EnsurePositionCache(true);
        // Includes both sides of small boundaries and positions far down. Should one lie past the
        // last row, the reference gives nil and the tree must too.
        for (int64_t y : {0, 1, 999, 20000, 30000, 40000, 50000}) {
            int64_t refTop;
            PVirtualNode expected = ReferenceNodeAt(tree, y, refTop);
            EXPECT_EQ(expected, tree.GetNodeAt(0, int(y))) << y;
        }
    }
    EXPECT_EQ(afterWalk, measured); // each row is measured once
    EXPECT_EQ("", CheckInvariants(tree));
}

// A cache takes more than 2000 visible rows. With 2001 there are entries for rows 0 and 2000, with
// 4001 one more for row 4000.
TEST(VirtualTreePositions, CacheThreshold) {
    struct TCase {
        uint32_t Count;
        bool UsesCache;
        size_t Entries;
    };
    for (TCase c : {TCase{2000, false, 0}, TCase{2001, true, 2}, TCase{4001, true, 3}}) {
        SCOPED_TRACE(c.Count);
        TTestTree tree;
        tree.SetRootNodeCount(c.Count);
        // Asked twice, so that the second query meets whatever the first one set up and must not
        // add entries.
        for (int i = 0; i < 2; ++i)
            tree.GetNodeAt(0, 18 * int(c.Count) - 1);
        EXPECT_EQ(c.UsesCache, tree.TreeStates().Contains(tsUseCache));
        EXPECT_EQ(c.Entries, tree.FPositionCache.size());
        if (c.Entries) {
            EXPECT_EQ(At(tree, {2000}), tree.FPositionCache[1].Node);
            EXPECT_EQ(2000u * 18, tree.FPositionCache[1].AbsoluteTop);
            uint64_t top;
            // The lookup gives the last entry at or before the node: row 2000 is its own entry
            // with top 36000, while row 1999 goes back to row 0.
            EXPECT_EQ(At(tree, {2000}), tree.CacheEntryForNode(At(tree, {2000}), top));
            EXPECT_EQ(2000u * 18, top);
            EXPECT_EQ(At(tree, {0}), tree.CacheEntryForNode(At(tree, {1999}), top));
        }
    }
}

// Three rows of 18 fill the pixels 0 to 53. Above them the first row answers, at 53 the third with
// top 36, and at 54 there is none.
TEST(VirtualTreePositions, EdgesOfTheNodeArea) {
    TTestTree tree;
    tree.SetRootNodeCount(3);
    int top = -1;
    EXPECT_EQ(At(tree, {0}), tree.GetNodeAt(0, -5, false, top));
    EXPECT_EQ(0, top);
    EXPECT_EQ(At(tree, {2}), tree.GetNodeAt(0, 53, false, top));
    EXPECT_EQ(36, top);
    EXPECT_EQ(nullptr, tree.GetNodeAt(0, 54));
    EXPECT_EQ(At(tree, {0}), tree.GetTopNode());
}

// ---- Iteration ------------------------------------------------------------------

TEST(VirtualTreeIteration, InitialisingAndNoInitWalks) {
    // Two top-level nodes with three children each make 8 nodes. They come into being as the
    // initialising walk reaches them, which is what sets GetNext apart from GetNextNoInit.
    TTestTree tree;
    tree.OnInitNode = [](TBaseVirtualTree* t, PVirtualNode, PVirtualNode n, TVirtualNodeInitStates& s) {
        if (t->GetNodeLevel(n) == 0) s.Include(ivsHasChildren);
    };
    tree.OnInitChildren = [](TBaseVirtualTree*, PVirtualNode, uint32_t& c) { c = 3; };
    EXPECT_EQ(nullptr, tree.GetFirst());
    tree.SetRootNodeCount(2);
    PVirtualNode first = tree.GetFirst();
    // Node 0 has no children yet, so the walk that initialises nothing goes straight on to its
    // sibling.
    EXPECT_EQ(At(tree, {1}), tree.GetNextNoInit(first));
    // GetNext creates the children that At looks for.
    PVirtualNode next = tree.GetNext(first);
    EXPECT_EQ(At(tree, {0, 0}), next);
    std::vector<std::string> order;
    for (PVirtualNode n = tree.GetFirst(); n; n = tree.GetNext(n))
        order.push_back(PathOf(tree, n));
    EXPECT_EQ((std::vector<std::string>{"0", "0.0", "0.1", "0.2", "1", "1.0", "1.1", "1.2"}), order);
    EXPECT_EQ(At(tree, {1, 2}), tree.GetLast());
    EXPECT_EQ(At(tree, {0, 2}), tree.GetPrevious(At(tree, {1})));
    EXPECT_EQ(nullptr, tree.GetNext(At(tree, {1, 2})));
    EXPECT_EQ(8u, tree.GetTotalCount());
    // A parent comes before its children in tree order, so comparing 0 with 0.1 gives -1 and the
    // swapped call gives 1.
    EXPECT_EQ(-1, tree.CompareNodePositions(At(tree, {0}), At(tree, {0, 1})));
    EXPECT_EQ(1, tree.CompareNodePositions(At(tree, {0, 1}), At(tree, {0})));
    EXPECT_EQ(2u, tree.GetNodeLevel(At(tree, {1, 2})) + 1);
    EXPECT_TRUE(tree.HasAsParent(At(tree, {1, 2}), tree.RootNode()));
    // A node does not count as its own parent, though the hidden root counts as a parent of the
    // nodes under it.
    EXPECT_FALSE(tree.HasAsParent(At(tree, {1}), At(tree, {1})));
    // Nil stands for the root.
    EXPECT_EQ(-1, tree.CompareNodePositions(nullptr, At(tree, {0})));
    EXPECT_EQ(1, tree.CompareNodePositions(At(tree, {1, 2}), nullptr));
    EXPECT_EQ(0, tree.CompareNodePositions(nullptr, tree.RootNode()));
    EXPECT_EQ(tree.RootNode(), tree.GetVisibleParent(nullptr));
}

TEST(VirtualTreeIteration, PositionsAndFirstSelected) {
    TTestTree tree;
    // Counts initialised nodes, to show that comparing positions and looking for a selection leave
    // the nodes uninitialised.
    int inits = 0;
    tree.OnInitNode = [&](TBaseVirtualTree*, PVirtualNode, PVirtualNode, TVirtualNodeInitStates&) {
        ++inits;
    };
    tree.SetRootNodeCount(6);
    // For siblings the result is the distance in rows, 1 - 4 = -3, and not just a sign. Callers
    // should therefore test the sign instead of comparing with -1 or 1.
    EXPECT_EQ(-3, tree.CompareNodePositions(At(tree, {1}), At(tree, {4})));
    EXPECT_EQ(3, tree.CompareNodePositions(At(tree, {4}), At(tree, {1})));
    EXPECT_EQ(nullptr, tree.GetFirstSelected());
    EXPECT_EQ(0, inits);
    // The mark on a node is not enough. The search for cut or copied nodes finds it once the tree
    // itself is in a pending state, which is set below.
    At(tree, {3})->States.Include(vsCutCopyMarked);
    EXPECT_EQ(nullptr, tree.GetFirstCutCopy());
    tree.DoStateChange({tsCopyPending});
    EXPECT_EQ(At(tree, {3}), tree.GetFirstCutCopy());
    EXPECT_EQ(TNodeArray{At(tree, {3})}, tree.GetSortedCutCopySet(true));
}

// The two visible walks are checked against each other, against the tree's visible count, and
// against a walk over all nodes filtered by IsFullyVisible.
TEST(VirtualTreeIteration, VisibleOrderForwardIsBackwardReversed) {
    std::mt19937 random(11);
    TTestTree tree;
    BuildRandomTree(tree, random, 300);
    std::vector<PVirtualNode> forward, backward;
    for (PVirtualNode n = tree.GetFirstVisible(); n; n = tree.GetNextVisible(n))
        forward.push_back(n);
    for (PVirtualNode n = tree.GetLastVisible(); n; n = tree.GetPreviousVisible(n))
        backward.push_back(n);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(size_t(tree.VisibleCount()), forward.size());
    std::vector<PVirtualNode> all;
    for (PVirtualNode n = tree.GetFirstNoInit(); n; n = tree.GetNextNoInit(n))
        if (tree.IsFullyVisible(n)) all.push_back(n);
    EXPECT_EQ(all, forward);
    // From a hidden node the walks continue with the rows around it.
    for (PVirtualNode n = tree.GetFirstNoInit(); n; n = tree.GetNextNoInit(n)) {
        if (tree.IsFullyVisible(n)) continue;
        PVirtualNode next = tree.GetNextVisibleNoInit(n);
        // The list is in tree order, so the first row that compares greater than the hidden node
        // is the one the walk must reach. The search from the end below finds the last row before
        // it in the same way.
        auto after = std::find_if(all.begin(), all.end(),
                                  [&](PVirtualNode v) { return tree.CompareNodePositions(v, n) > 0; });
        EXPECT_EQ(after == all.end() ? nullptr : *after, next) << PathOf(tree, n);
        PVirtualNode previous = tree.GetPreviousVisibleNoInit(n);
        auto before = std::find_if(all.rbegin(), all.rend(),
                                   [&](PVirtualNode v) { return tree.CompareNodePositions(v, n) < 0; });
        EXPECT_EQ(before == all.rend() ? nullptr : *before, previous) << PathOf(tree, n);
    }
}

// ---- Selection -----------------------------------------------------------------

TEST(VirtualTreeSelection, SingleSelectionReplacesAndReports) {
    TEventLog log; // outlives the tree, whose end still fires events
    TTestTree tree;
    tree.SetRootNodeCount(4);
    // Attached after the nodes exist, so the log starts with the selection changes.
    log.Attach(tree);
    tree.SetSelected(At(tree, {1}), true);
    tree.SetSelected(At(tree, {2}), true);
    // Replacing a selection reports twice: nil when the old one is cleared, then the new node.
    EXPECT_EQ((std::vector<std::string>{"change 1", "change nil", "change 2"}), log.Lines);
    EXPECT_EQ(1, tree.SelectedCount());
    // A disabled node refuses selection without a trace: the log keeps its three lines and node 2
    // stays selected.
    At(tree, {3})->States.Include(vsDisabled);
    tree.SetSelected(At(tree, {3}), true);
    EXPECT_EQ(3u, log.Lines.size());
    EXPECT_EQ(1, tree.SelectedCount());
    EXPECT_EQ("", CheckInvariants(tree));
}

TEST(VirtualTreeSelection, ConstraintsAndSortedSelection) {
    TTestTree tree;
    tree.TreeOptions()->SetSelectionOptions({toMultiSelect, toLevelSelectConstraint});
    tree.SetRootNodeCount(3);
    tree.SetChildCount(At(tree, {0}), 3);
    tree.SetSelected(At(tree, {2}), true);
    // The selection already holds a node of level 0, and the level constraint refuses 0.1 on level
    // 1. After ClearSelection the same node is accepted, because the first node selected sets the
    // level.
    tree.SetSelected(At(tree, {0, 1}), true);
    EXPECT_EQ(1, tree.SelectedCount());
    tree.ClearSelection();
    tree.SetSelected(At(tree, {0, 1}), true);
    EXPECT_EQ(1, tree.SelectedCount());
    tree.TreeOptions()->SetSelectionOptions({toMultiSelect});
    EXPECT_EQ(1, tree.SelectedCount()); // dropping a constraint keeps the selection
    tree.ClearSelection();
    // Selected out of order on purpose, so that GetSortedSelection has to restore the tree order
    // itself.
    for (PVirtualNode n : {At(tree, {2}), At(tree, {0, 2}), At(tree, {0}), At(tree, {0, 0})})
        tree.SetSelected(n, true);
    EXPECT_EQ((TNodeArray{At(tree, {0}), At(tree, {0, 0}), At(tree, {0, 2}), At(tree, {2})}),
              tree.GetSortedSelection(false));
    // With true, nodes below another selected node are left out: 0.0 and 0.2 are covered by node
    // 0.
    EXPECT_EQ((TNodeArray{At(tree, {0}), At(tree, {2})}), tree.GetSortedSelection(true));
    EXPECT_EQ("", CheckInvariants(tree));
    // Without toMultiSelect a selection of four nodes cannot stand, so it is cleared altogether
    // instead of being cut down to one.
    tree.TreeOptions()->SetSelectionOptions({});
    EXPECT_EQ(0, tree.SelectedCount());
}

TEST(VirtualTreeSelection, MarksInsideBlocksAndForcedInserts) {
    TTestTree tree;
    tree.TreeOptions()->SetSelectionOptions({toMultiSelect});
    tree.SetRootNodeCount(8);
    TNodeArray items;
    // Node 1 is listed twice, and nodes 5, 1, 3 are out of order, so the insert has to sort and to
    // drop the repeat.
    for (int i : {5, 1, 3, 1})
        items.push_back(At(tree, {i}));
    tree.AddNodesToSelection(items, 4, true);
    EXPECT_EQ(3, tree.SelectedCount()); // the repeated node went in once
    tree.BeginUpdate();
    // Inside an update block the removal must show at once: node 3 may not be found any more
    // although the block is still open, and node 6 must be found right after it goes in.
    tree.InternalRemoveFromSelection(At(tree, {3}));
    int index;
    EXPECT_FALSE(tree.FindNodeInSelection(At(tree, {3}), index, -1, -1));
    tree.SetSelected(At(tree, {6}), true);
    EXPECT_TRUE(tree.FindNodeInSelection(At(tree, {6}), index, -1, -1));
    tree.EndUpdate();
    // Nodes 1, 5 and 6 are left: three before the block, one removed and one added.
    EXPECT_EQ(3, tree.SelectedCount());
    EXPECT_EQ("", CheckInvariants(tree));
    TNodeArray none;
    // -1 means that nothing had to be packed, which is also the answer for an empty array.
    EXPECT_EQ(-1, PackNodeArray(none, 0));
}

// ---- Node data, properties and options --------------------------------------------

TEST(VirtualTreeBasics, DataAreas) {
    TTestTree tree;
    tree.SetRootNodeCount(2);
    EXPECT_EQ(0, tree.NodeDataSize()); // settled through the event, which nobody answered
    EXPECT_EQ(nullptr, tree.GetNodeData(At(tree, {0})));
    TTestTree empty;
    // Negative sizes are all brought to -1, the value for a size that is not settled yet.
    empty.SetNodeDataSize(-5);
    EXPECT_EQ(-1, empty.NodeDataSize());
    // Nodes that already exist get their data area too, as the next check shows. The root has none
    // for the user, and for it and for nil the answer is nil.
    tree.SetNodeDataSize(16);
    EXPECT_NE(nullptr, tree.GetNodeData(At(tree, {0})));
    EXPECT_EQ(nullptr, tree.GetNodeData(tree.RootNode()));
    EXPECT_EQ(nullptr, tree.GetNodeData(nullptr));
    EXPECT_EQ(&tree, OwnerTreeOfNode(At(tree, {1})));
    EXPECT_EQ(nullptr, OwnerTreeOfNode(nullptr));

    TTestTree fresh;
    int r = int(sizeof(TVirtualNode));
    // Each area is rounded up to a multiple of 4: 5 bytes take 8, so the second area starts at r +
    // 8, and its 2 bytes take 4, which makes 12 in total. The first one starts right behind the
    // node record.
    EXPECT_EQ(r, fresh.AllocateInternalDataArea(5));
    EXPECT_EQ(r + 8, fresh.AllocateInternalDataArea(2));
    EXPECT_EQ(12, fresh.TotalInternalDataSize());
}

// A new data size changes the layout of every node, so the nodes have to be made again. That must
// work although the tree is read-only, keep their number, and leave toReadOnly set afterwards.
TEST(VirtualTreeBasics, ReadOnlyTreeRebuildsItsNodesForANewLayout) {
    TTestTree tree;
    tree.SetRootNodeCount(3);
    tree.TreeOptions()->SetMiscOptions({toReadOnly});
    tree.SetNodeDataSize(16);
    EXPECT_EQ(3u, tree.GetRootNodeCount());
    EXPECT_NE(nullptr, tree.GetNodeData(At(tree, {2})));
    tree.AllocateInternalDataArea(4);
    EXPECT_EQ(3u, tree.GetRootNodeCount());
    EXPECT_EQ(TVTMiscOptions{toReadOnly}, tree.TreeOptions()->MiscOptions());
    EXPECT_EQ("", CheckInvariants(tree));
}

TEST(VirtualTreeBasics, DefaultsAndSetters) {
    TTestTree tree;
    TCustomVirtualTreeOptions* o = tree.TreeOptions();
    // Comparing raw bits fixes which options are on and also their places in the enumerations, so
    // reordering an enumeration makes these checks fail.
    EXPECT_EQ(0x1B60u, o->PaintOptions().ToBits());
    EXPECT_EQ(0x149u, o->AutoOptions().ToBits());
    EXPECT_EQ(0x1A9u, o->MiscOptions().ToBits());
    EXPECT_TRUE(o->SelectionOptions().Empty());
    EXPECT_TRUE(o->AnimationOptions().Empty());
    EXPECT_EQ(0xE1u, tree.RootNode()->States.ToBits());
    EXPECT_EQ(18u, tree.DefaultNodeHeight());
    EXPECT_EQ(-1, tree.NodeDataSize());
    // A height of 0 is refused and the old 18 stays.
    tree.SetDefaultNodeHeight(0);
    EXPECT_EQ(18u, tree.DefaultNodeHeight());
    // The duration and the toAnimatedToggle option move together: a positive duration turns the
    // option on, 0 turns it off.
    tree.SetAnimationDuration(300);
    EXPECT_TRUE(o->AnimationOptions().Contains(toAnimatedToggle));
    tree.SetAnimationDuration(0);
    EXPECT_FALSE(o->AnimationOptions().Contains(toAnimatedToggle));

    TTestTree other;
    other.TreeOptions()->SetMiscOptions({toReadOnly});
    other.TreeOptions()->SetPaintOptions({toHotTrack});
    // The options are copied into the tree's own object, so the pointer o taken at the start stays
    // valid and shows the new values.
    tree.SetTreeOptions(other.TreeOptions());
    EXPECT_EQ(TVTPaintOptions{toHotTrack}, o->PaintOptions());
    EXPECT_EQ(TVTMiscOptions{toReadOnly}, o->MiscOptions());
    TPersistent unrelated;
    // A plain TPersistent does not know how to take tree options, and the assignment reports that
    // as a conversion error.
    EXPECT_THROW(unrelated.Assign(o), EConvertError);
}

} // namespace

namespace {

TEST(VirtualTreeBasics, CopyingSettingsFromAnotherTree) {
    TTestTree source;
    source.SetNodeDataSize(int(sizeof(TNodeRecord)));
    source.SetRootNodeCount(3);
    source.SetIndent(30);
    source.ChangeDelay = 70;

    TTestTree empty;
    // The copy takes the number of root nodes and the settings, not the nodes themselves: its
    // three nodes are new and not initialised.
    empty.Assign(&source);
    EXPECT_EQ(3u, empty.GetRootNodeCount());
    EXPECT_FALSE(At(empty, {0})->States.Contains(vsInitDone));
    EXPECT_EQ(30u, empty.Indent());
    EXPECT_EQ(70u, empty.ChangeDelay);

    TTestTree larger;
    larger.SetNodeDataSize(int(sizeof(TNodeRecord)));
    larger.SetRootNodeCount(5);
    // Marks a node that survives the cut from 5 to 3. Its key must still be 42 afterwards, which
    // shows that the node is kept and its data is not overwritten from the source.
    larger.GetNodeData<TNodeRecord>(At(larger, {2}))->Key = 42;
    larger.Assign(&source);
    EXPECT_EQ(3u, larger.GetRootNodeCount());
    EXPECT_EQ(42, larger.GetNodeData<TNodeRecord>(At(larger, {2}))->Key);
    EXPECT_EQ("", CheckInvariants(larger));

    TTestTree readOnly;
    readOnly.TreeOptions()->SetMiscOptions({toReadOnly});
    EXPECT_THROW(readOnly.Assign(&source), EConvertError);
}

// Each setting the copy takes, set on its own to a value other than the
// default, arrives in the copy.
TEST(VirtualTreeBasics, CopyingTakesEverySetting) {
    // The menu and the picture are declared outside the loop, so they outlive the trees that refer
    // to them.
    TPopupMenu menu(nullptr);
    TBitmap picture(4, 4);
    // Set changes one setting on the source, and Taken looks for that value in the copy. A new
    // setting that Assign should carry needs an entry of its own here, or nothing checks it.
    struct TCase {
        const char* Name;
        std::function<void(TTestTree&)> Set;
        std::function<bool(TTestTree& Copy)> Taken;
    };
    const std::vector<TCase> cases = {
        {"Align", [](TTestTree& t) { t.SetAlign(TAlign::alClient); },
         [](TTestTree& c) { return c.Align() == TAlign::alClient; }},
        {"Anchors", [](TTestTree& t) { t.SetAnchors({akRight}); },
         [](TTestTree& c) { return c.Anchors() == TAnchors{akRight}; }},
        {"AutoScrollDelay", [](TTestTree& t) { t.AutoScrollDelay = 77; },
         [](TTestTree& c) { return c.AutoScrollDelay == 77; }},
        {"AutoScrollInterval", [](TTestTree& t) { t.AutoScrollInterval = 9; },
         [](TTestTree& c) { return c.AutoScrollInterval == 9; }},
        {"Background", [&](TTestTree& t) { t.SetBackground(&picture); },
         [](TTestTree& c) { return c.Background() && c.Background()->Width() == 4; }},
        {"BiDiMode", [](TTestTree& t) { t.SetBiDiMode(bdRightToLeft); },
         [](TTestTree& c) { return c.BiDiMode() == bdRightToLeft; }},
        {"BorderStyle", [](TTestTree& t) { t.SetBorderStyle(TBorderStyle::bsNone); },
         [](TTestTree& c) { return c.BorderStyle() == TBorderStyle::bsNone; }},
        {"BorderWidth", [](TTestTree& t) { t.SetBorderWidth(3); },
         [](TTestTree& c) { return c.BorderWidth() == 3; }},
        {"ChangeDelay", [](TTestTree& t) { t.ChangeDelay = 70; },
         [](TTestTree& c) { return c.ChangeDelay == 70; }},
        {"CheckImageKind", [](TTestTree& t) { t.SetCheckImageKind(ckDarkCheck); },
         [](TTestTree& c) { return c.CheckImageKind() == ckDarkCheck; }},
        {"Color", [](TTestTree& t) { t.SetColor(clYellow); },
         [](TTestTree& c) { return c.Color() == clYellow; }},
        {"Colors", [](TTestTree& t) { t.Colors()->SetColor(4, clRed); },
         [](TTestTree& c) { return c.Colors()->GridLineColor() == clRed; }},
        {"Constraints", [](TTestTree& t) { t.Constraints()->SetMaxWidth(150); },
         [](TTestTree& c) { return c.Constraints()->MaxWidth() == 150; }},
        {"DefaultNodeHeight", [](TTestTree& t) { t.SetDefaultNodeHeight(25); },
         [](TTestTree& c) { return c.DefaultNodeHeight() == 25; }},
        {"DefaultPasteMode", [](TTestTree& t) { t.DefaultPasteMode = amInsertBefore; },
         [](TTestTree& c) { return c.DefaultPasteMode == amInsertBefore; }},
        {"DragImageKind", [](TTestTree& t) { t.DragImageKind = diNoImage; },
         [](TTestTree& c) { return c.DragImageKind == diNoImage; }},
        {"DragCursor", [](TTestTree& t) { t.SetDragCursor(crMultiDrag); },
         [](TTestTree& c) { return c.DragCursor() == crMultiDrag; }},
        {"DragKind", [](TTestTree& t) { t.SetDragKind(TDragKind::dkDock); },
         [](TTestTree& c) { return c.DragKind() == TDragKind::dkDock; }},
        {"DragMode", [](TTestTree& t) { t.SetDragMode(TDragMode::dmAutomatic); },
         [](TTestTree& c) { return c.DragMode() == TDragMode::dmAutomatic; }},
        {"Enabled", [](TTestTree& t) { t.SetEnabled(false); }, [](TTestTree& c) { return !c.Enabled(); }},
        {"Font", [](TTestTree& t) { t.Font()->SetName("Courier New"); },
         [](TTestTree& c) { return c.Font()->Name() == "Courier New"; }},
        {"Header", [](TTestTree& t) { t.Header()->SetHeight(40); },
         [](TTestTree& c) { return c.Header()->Height() == 40; }},
        {"HintAnimation", [](TTestTree& t) { t.HintAnimation = hatSlide; },
         [](TTestTree& c) { return c.HintAnimation == hatSlide; }},
        {"HintMode", [](TTestTree& t) { t.HintMode = hmTooltip; },
         [](TTestTree& c) { return c.HintMode == hmTooltip; }},
        {"HotCursor", [](TTestTree& t) { t.HotCursor = crHandPoint; },
         [](TTestTree& c) { return c.HotCursor == crHandPoint; }},
        {"Images", [](TTestTree& t) { t.SetImages(FakeImages()); },
         [](TTestTree& c) { return c.Images() == FakeImages(); }},
        {"Indent", [](TTestTree& t) { t.SetIndent(30); }, [](TTestTree& c) { return c.Indent() == 30; }},
        {"Margin", [](TTestTree& t) { t.SetMargin(7); }, [](TTestTree& c) { return c.Margin() == 7; }},
        {"NodeAlignment", [](TTestTree& t) { t.SetNodeAlignment(naFromTop); },
         [](TTestTree& c) { return c.NodeAlignment() == naFromTop; }},
        {"NodeDataSize", [](TTestTree& t) { t.SetNodeDataSize(12); },
         [](TTestTree& c) { return c.NodeDataSize() == 12; }},
        {"TreeOptions", [](TTestTree& t) { t.TreeOptions()->SetPaintOptions({toHotTrack}); },
         [](TTestTree& c) { return c.TreeOptions()->PaintOptions() == TVTPaintOptions{toHotTrack}; }},
        {"ParentColor", [](TTestTree& t) { t.SetParentColor(false); },
         [](TTestTree& c) { return !c.ParentColor(); }},
        {"ParentFont", [](TTestTree& t) { t.SetParentFont(false); },
         [](TTestTree& c) { return !c.ParentFont(); }},
        {"PopupMenu", [&](TTestTree& t) { t.SetPopupMenu(&menu); },
         [&](TTestTree& c) { return c.PopupMenu() == &menu; }},
        {"RootNodeCount", [](TTestTree& t) { t.SetRootNodeCount(4); },
         [](TTestTree& c) { return c.GetRootNodeCount() == 4; }},
        {"ScrollBarOptions", [](TTestTree& t) { t.ScrollBarOptions()->SetScrollBars(ssVertical); },
         [](TTestTree& c) { return c.ScrollBarOptions()->ScrollBars() == ssVertical; }},
        {"ShowHint", [](TTestTree& t) { t.SetShowHint(true); }, [](TTestTree& c) { return c.ShowHint(); }},
        {"StateImages", [](TTestTree& t) { t.SetStateImages(FakeImages()); },
         [](TTestTree& c) { return c.StateImages() == FakeImages(); }},
        {"TabStop", [](TTestTree& t) { t.SetTabStop(false); }, [](TTestTree& c) { return !c.TabStop(); }},
        {"Visible", [](TTestTree& t) { t.SetVisible(false); }, [](TTestTree& c) { return !c.Visible(); }},
        {"SelectionCurveRadius", [](TTestTree& t) { t.SetSelectionCurveRadius(5); },
         [](TTestTree& c) { return c.SelectionCurveRadius() == 5; }},
        {"SelectionBlendFactor", [](TTestTree& t) { t.SelectionBlendFactor = 40; },
         [](TTestTree& c) { return c.SelectionBlendFactor == 40; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh pair for each case, so that no setting carries over from the one before.
        TTestTree source, copy;
        // Taken must fail on an untouched tree. Otherwise the case would pass even if Assign left
        // the setting out.
        ASSERT_FALSE(c.Taken(copy)) << "the case sets a value other than the default";
        c.Set(source);
        copy.Assign(&source);
        EXPECT_TRUE(c.Taken(copy));
    }
}

// A source that takes its direction, look and hints from its parent gives
// the copy the same: the copy then follows its own parent too.
TEST(VirtualTreeBasics, CopyingKeepsWhatTheSourceTakesFromItsParent) {
    TForm form(nullptr);
    TTestTree source, copy;
    source.SetParent(&form);
    copy.SetParent(&form);
    // Setting a value directly ends the inheritance from the parent, so these three calls leave
    // the copy differing from the source both in the values and in the Parent flags.
    copy.SetBiDiMode(bdRightToLeft);
    copy.SetCtl3D(false);
    copy.SetShowHint(true);
    ASSERT_FALSE(copy.ParentBiDiMode() || copy.ParentCtl3D() || copy.ParentShowHint());
    ASSERT_FALSE(source.ShowHint()) << "the form shows no hints";
    copy.Assign(&source);
    EXPECT_TRUE(copy.ParentBiDiMode());
    EXPECT_TRUE(copy.ParentCtl3D());
    EXPECT_TRUE(copy.ParentShowHint());
    EXPECT_EQ(copy.BiDiMode(), bdLeftToRight);
    EXPECT_TRUE(copy.Ctl3D());
    EXPECT_FALSE(copy.ShowHint());
    // Changing the form afterwards proves that the link is live: a copy that had merely taken the
    // value false would stay without hints.
    form.SetShowHint(true);
    EXPECT_TRUE(source.ShowHint());
    EXPECT_TRUE(copy.ShowHint()) << "the copy follows the form as the source does";
}

} // namespace

namespace {

// Lengths and bounds beyond the arrays, and nil entries, never reach past
// the arrays or through a nil node.
TEST(VirtualTreeSelection, LengthsBeyondTheArraysAndNilEntries) {
    // Four entries are offered with a length of 40. The nil is skipped, node 2 sets the anchor and
    // the level, 0.1 is refused as a child of another parent, and node 1 joins: two nodes
    // selected.
    TTestTree tree;
    tree.TreeOptions()->SetSelectionOptions(
        {toMultiSelect, toSiblingSelectConstraint, toLevelSelectConstraint});
    tree.SetRootNodeCount(4);
    tree.SetChildCount(At(tree, {0}), 2);
    TNodeArray items{nullptr, At(tree, {2}), At(tree, {0, 1}), At(tree, {1})};
    tree.AddNodesToSelection(items, 40, false);
    EXPECT_EQ(2, tree.SelectedCount());
    EXPECT_EQ(At(tree, {2}), tree.FRangeAnchor);
    EXPECT_TRUE(At(tree, {1})->States.Contains(vsSelected));
    EXPECT_FALSE(At(tree, {0, 1})->States.Contains(vsSelected));
    int index = -1;
    // The upper bound of 100 is cut to the two selected nodes. Node 3 is not among them, and the
    // search for it must end without reading further.
    EXPECT_TRUE(tree.FindNodeInSelection(At(tree, {1}), index, -1, 100));
    EXPECT_FALSE(tree.FindNodeInSelection(At(tree, {3}), index, 0, 7));
    TNodeArray two{At(tree, {0}), At(tree, {1})};
    // The length of 9 is cut to the array's 2 entries, and both remain.
    EXPECT_EQ(2, PackNodeArray(two, 9));
    EXPECT_EQ("", CheckInvariants(tree));
}

} // namespace

namespace {

// An image list freed before the tree leaves no slot pointing at it, also
// when it filled several slots and one of them took another list.
TEST(VirtualTreeBasics, AFreedImageListLeavesNoSlotBehind) {
    TTestTree tree;
    // Declared after the tree and so destroyed before it. The tree must let go of this list too
    // when the test ends.
    TImageList other(nullptr);
    auto* shared = new TImageList(nullptr);
    tree.SetImages(shared);
    tree.SetStateImages(shared);
    tree.SetCustomCheckImages(shared);
    tree.Header()->SetImages(shared);
    // Gives one of the four slots to another list. The tree must keep listening to the shared one
    // for the other three, or they would be left pointing at it once it is deleted.
    tree.SetImages(&other);
    delete shared;
    EXPECT_EQ(&other, tree.Images());
    EXPECT_EQ(nullptr, tree.StateImages());
    EXPECT_EQ(nullptr, tree.CustomCheckImages());
    EXPECT_EQ(nullptr, tree.Header()->Images());

    // A list that changes repaints the tree, or the header for its own list;
    // a list let go of is no longer heard.
    TTestView view;
    TTestTree shown(view);
    TImageList images(nullptr), headerImages(nullptr);
    TBitmap picture(16, 16);
    shown.SetImages(&images);
    shown.Header()->SetImages(&headerImages);
    // Done before the counters are read, so that a repaint caused by showing the header is not
    // taken for the reaction to the list.
    shown.Header()->SetOptions(shown.Header()->Options() + TVTHeaderOptions{hoVisible});
    int invalidations = view.Invalidations, headerRepaints = view.HeaderRepaints;
    images.Add(&picture);
    EXPECT_GT(view.Invalidations, invalidations);
    headerImages.Add(&picture);
    EXPECT_GT(view.HeaderRepaints, headerRepaints);
    shown.SetImages(nullptr);
    // Read again after the list is removed, because removing it may itself repaint. From here on,
    // adding a picture must leave the count unchanged.
    invalidations = view.Invalidations;
    images.Add(&picture);
    EXPECT_EQ(invalidations, view.Invalidations);

    // A popup menu freed first is forgotten as well.
    auto* menu = new TPopupMenu(nullptr);
    tree.SetPopupMenu(menu);
    delete menu;
    EXPECT_EQ(nullptr, tree.PopupMenu());
}

} // namespace
