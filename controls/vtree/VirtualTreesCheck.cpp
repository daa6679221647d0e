// The invariant checker of the tree, for tests, benchmarks and checking builds.
#include "controls/vtree/VirtualTreesCheck.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "controls/vtree/VirtualTreesStore_p.h"
#include "controls/vtree/VirtualTrees_p.h"
#include "platform/rtl/FaultList.h"

using VTPrivate::Addr;
using VTPrivate::IsMarked;

namespace {

// Enough to see a fault and what it dragged along; the rest is noise.
constexpr int MaxFaultsReported = 8;

// What a subtree adds up to. Walk fills one for each node it visits, and the results are held
// against the TotalCount and TotalHeight stored in the nodes.
struct TTotals {
    uint64_t Count = 0;
    uint64_t Height = 0;
};

} // namespace

// A friend of the tree: it reads the selection, the range anchor and the cache.
class TVirtualTreeChecker {
public:
    TVirtualTreeChecker(const TBaseVirtualTree& Tree, bool Dense) : FTree(Tree), FDense(Dense) {}

    // Walk has to come first: it gathers FNodes, FVisible and FSelected, which the later checks
    // compare with. The counters are added to and not reset, so one checker object serves one Run.
    AnsiString Run() {
        PVirtualNode root = FTree.RootNode();
        // The root has no siblings, so both links must lead back to itself. For the other nodes a
        // missing sibling is null, as Walk expects.
        if (root->NextSibling != root || root->PrevSibling != root) Fault("root sibling links");
        if (OwnerTreeOfNode(root) != &FTree) Fault("root does not lead to its tree");
        if (!root->States.Contains(vsExpanded) || !root->States.Contains(vsVisible))
            Fault("root lost expanded or visible");
        TTotals totals = Walk(root, true);
        if (root->TotalCount != totals.Count) Fault("root TotalCount");
        if (root->TotalHeight != totals.Height) Fault("root TotalHeight");
        if (FTree.VisibleCount() != FVisible)
            Fault("VisibleCount " + std::to_string(FTree.VisibleCount()) + " != " + std::to_string(FVisible));
        CheckSelection();
        CheckColumns();
        CheckScrolling();
        CheckChecks();
        // Every slot in use is a node of the tree, and no block is kept empty.
        const VTPrivate::TNodeStore& store = *FTree.FNodeStore;
        // The walk's total includes the root, which the store does not count: a tree of 5 nodes
        // below the root gives totals.Count 6 and must find 5 in the store.
        if (store.NodeCount() != totals.Count - 1)
            Fault("the store holds " + std::to_string(store.NodeCount()) + " nodes, the tree " +
                  std::to_string(totals.Count - 1));
        if (store.HasEmptyBlock()) Fault("the store keeps an empty block");
        if (FTree.TreeStates().Contains(tsUseCache) || FTree.CacheLaidOut()) CheckPositionCache();
        // Null is fine here. The root is not: Walk puts just the nodes below it into FNodes, so a
        // remembered root counts as a fault.
        for (PVirtualNode ref :
             {FTree.FocusedNode(), FTree.FRangeAnchor, FTree.FCheckNode, FTree.FLastSearchNode})
            if (ref && !FNodes.count(ref)) Fault("a remembered node is not in the tree");
        if (FTree.UpdateCount() == 0 && FTree.TreeStates().Contains(tsUpdating))
            Fault("tsUpdating outside blocks");
        return FFaults.Text();
    }

private:
    void Fault(const std::string& Text) { FFaults.Add(Text); }

    // Recomputes the totals of Node from its children and returns them; the caller compares them
    // with the stored ones, Run doing so for the root. FullyVisible says that Node is visible and
    // that its ancestors are visible and expanded. The recursion goes as deep as the tree.
    TTotals Walk(PVirtualNode Node, bool FullyVisible) {
        TTotals sum;
        uint32_t count = 0;
        PVirtualNode previous = nullptr;
        bool anyVisible = false;
        // Starts below zero so that a first child with Index 0 passes the ascending test; signed
        // 64 bits hold both the -1 and the indexes.
        int64_t lastIndex = -1;
        for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling) {
            FNodes.insert(child);
            // A lambda, so that the path is built just for a fault. NodePath counts siblings
            // backwards, which would be costly for every child of a long list.
            auto at = [&] { return NodePath(FTree, child); };
            if (!FTree.FNodeStore->Holds(child)) Fault(at() + ": not a slot in use");
            if (child->Parent != Node) Fault(at() + ": Parent");
            if (child->PrevSibling != previous) Fault(at() + ": PrevSibling");
            // Dense indexes must run 0, 1, 2 without gaps. Otherwise they need only ascend
            // strictly: 0, 2, 5 passes, while 0, 2, 2 is a fault at the third child.
            if (FDense ? child->Index != count : int64_t(child->Index) <= lastIndex) Fault(at() + ": Index");
            lastIndex = child->Index;
            for (TVirtualNodeState s : {vsBeingDeleted, vsClearingChildren, vsInToggle})
                if (child->States.Contains(s)) Fault(at() + ": transient state left");
            if (child->States.Contains(vsSelected)) ++FSelected;
            if (child->States.Contains(vsCheckChanging) && FTree.FCheckPropagationCount == 0)
                Fault(at() + ": vsCheckChanging outside a check change");
            bool visible = child->States.Contains(vsVisible);
            anyVisible = anyVisible || visible;
            // The child's own vsExpanded plays no part: a collapsed child is still a row, and its
            // state matters one level further down.
            bool childFully = FullyVisible && Node->States.Contains(vsExpanded) && visible;
            if (childFully) ++FVisible;
            if (FTree.IsFullyVisible(child) != childFully) Fault(at() + ": IsFullyVisible");
            TTotals inner = Walk(child, childFully);
            if (child->TotalCount != inner.Count) Fault(at() + ": TotalCount");
            if (child->TotalHeight != inner.Height) Fault(at() + ": TotalHeight");
            // Adds the child's stored totals, not the recomputed ones. A wrong total is thus
            // reported where it disagrees with the children's values, and ancestors that merely
            // summed it up correctly are not reported too.
            sum.Count += child->TotalCount;
            // A hidden child still counts as a node but takes up no height.
            if (visible) sum.Height += child->TotalHeight;
            previous = child;
            ++count;
        }
        auto at = [&] { return Node == FTree.RootNode() ? std::string("root") : NodePath(FTree, Node); };
        // With no children previous is still null, so LastChild must be null as well.
        if (Node->LastChild != previous) Fault(at() + ": LastChild");
        if (Node->ChildCount != count) Fault(at() + ": ChildCount");
        // Checked in one direction: a node may carry vsHasChildren while it has no child nodes.
        if (count > 0 && !Node->States.Contains(vsHasChildren))
            Fault(at() + ": children without vsHasChildren");
        if (Node != FTree.RootNode()) {
            if (Node->States.Contains(vsExpanded) && count == 0) Fault(at() + ": expanded without children");
            // The state must be the opposite of anyVisible, so equality is the fault. Inside an
            // update block it may lag behind.
            if (count > 0 && FTree.UpdateCount() == 0 &&
                Node->States.Contains(vsNoVisibleChild) == anyVisible)
                Fault(at() + ": vsNoVisibleChild");
        }
        TTotals result;
        result.Count = 1 + sum.Count;
        // The node's own height counts even if it is hidden; its parent decides whether to add it.
        // A node 18 high with two visible leaves of 18 gives Count 3, and Height 54 when expanded
        // or 18 when collapsed.
        result.Height = Node->NodeHeight + (Node->States.Contains(vsExpanded) ? sum.Height : 0);
        return result;
    }

    void CheckSelection() {
        const TNodeArray& sel = FTree.FSelection;
        if (FTree.FSelectionCount != int(sel.size())) Fault("selection count differs from the array");
        bool settled = FTree.UpdateCount() == 0;
        size_t live = 0;
        for (size_t i = 0; i < sel.size(); ++i) {
            // Marked entries are set aside before anything reads through the pointer; they may
            // stand in the array until the update block ends.
            if (IsMarked(sel[i])) {
                if (settled) Fault("removal mark outside an update block");
                continue;
            }
            ++live;
            // The order is by address and strict, so a node entered twice is caught here too.
            if (i > 0 && Addr(sel[i - 1]) >= Addr(sel[i])) Fault("selection not sorted");
            // Membership is looked up before the node is read, so a pointer to a node that is gone
            // is reported and not followed.
            if (!FNodes.count(sel[i]))
                Fault("selection holds a node not in the tree");
            else if (!sel[i]->States.Contains(vsSelected))
                Fault("selection holds an unselected node");
        }
        // The entries were shown to be distinct, in the tree and selected. Equal counts then mean
        // that no selected node is missing from the array.
        if (live != FSelected) Fault("selected nodes and selection array differ");
    }

    // Positions are a permutation that every column knows its place in, left
    // edges add up the visible widths, and every remembered column exists.
    void CheckColumns() {
        const TVirtualTreeColumns& columns = *FTree.FHeader->FColumns;
        const TVTHeader& header = *FTree.FHeader;
        const int count = columns.Count();
        // While positions wait to be fixed or the tree is loading, the arrays need not agree yet,
        // so the whole check is left out.
        if (columns.FNeedPositionsFix || FTree.IsLoading()) return;
        const auto& positions = columns.FPositionToIndex;
        if (positions.size() != size_t(count)) {
            Fault("position array has " + std::to_string(positions.size()) + " entries for " +
                  std::to_string(count) + " columns");
            return;
        }
        std::vector<bool> seen(size_t(count), false);
        int left = 0;
        for (size_t p = 0; p < positions.size(); ++p) {
            TColumnIndex index = positions[p];
            // With as many entries as columns, none out of range and none repeated, each column
            // occurs once: for three columns 2, 0, 1 passes and 2, 0, 2 fails at the last entry.
            // The check stops there, as the left edges would mean nothing.
            if (index < 0 || index >= count || seen[size_t(index)]) {
                Fault("position array is not a permutation");
                return;
            }
            seen[size_t(index)] = true;
            const TVirtualTreeColumn* column = columns.GetItem(index);
            std::string at = "column " + std::to_string(index);
            if (column->FPosition != p)
                Fault(at + ": Position " + std::to_string(column->FPosition) + " at place " +
                      std::to_string(p));
            // Left edges follow the order of positions, and a hidden column has one but adds no
            // width: widths 100, 50 (hidden) and 80 give 0, 100 and 100.
            if (!columns.InUpdate() && column->FLeft != left) Fault(at + ": left edge");
            if (column->FOptions.Contains(coVisible)) left += column->FWidth;
            if (column->FMinWidth > column->FMaxWidth || column->FWidth < column->FMinWidth ||
                column->FWidth > column->FMaxWidth)
                Fault(at + ": width outside its limits");
        }
        // NoColumn is allowed for these and for the sort column, but not for the main column as
        // soon as there are columns.
        for (TColumnIndex c : {columns.HoverIndex, columns.DownIndex, columns.TrackIndex, columns.ClickIndex,
                               columns.DragIndex, columns.DropTarget})
            if (c < NoColumn || c >= count) Fault("a mouse column is not a column");
        if (header.FSortColumn < NoColumn || header.FSortColumn >= count) Fault("sort column out of range");
        if (count > 0 && (header.FMainColumn < 0 || header.FMainColumn >= count))
            Fault("main column out of range");
    }

    // With a window and no update block the offsets lie within the ranges.
    void CheckScrolling() {
        if (!FTree.HandleAllocated() || FTree.UpdateCount() > 0 || FTree.TreeStates().Contains(tsSizing))
            return;
        // Offsets are zero or negative. A client height of 300 over a range of 1000 allows -700 to
        // 0; over a range of 200 the minimum is 0, so the offset must be 0.
        const int64_t minY = std::min<int64_t>(0, int64_t(FTree.FView->ClientHeight()) - FTree.RangeY());
        const int64_t minX = std::min<int64_t>(0, int64_t(FTree.FView->ClientWidth()) - FTree.RangeX());
        if (FTree.OffsetY() > 0 || FTree.OffsetY() < minY)
            Fault("OffsetY " + std::to_string(FTree.OffsetY()) + " outside [" + std::to_string(minY) +
                  ", 0]");
        if (FTree.OffsetX() > 0 || FTree.OffsetX() < minX)
            Fault("OffsetX " + std::to_string(FTree.OffsetX()) + " outside [" + std::to_string(minX) +
                  ", 0]");
    }

    void CheckChecks() {
        // Both sides must agree: neither the state without a count nor a count without the state.
        if ((FTree.FCheckPropagationCount > 0) != FTree.TreeStates().Contains(tsCheckPropagation))
            Fault("tsCheckPropagation and the propagation count differ");
        if (FTree.TreeStates().Contains(tsKeyCheckPending) && !FTree.FCheckNode)
            Fault("a key check is pending without its node");
    }

    // A cache in use, or laid out by a sort, names every CacheThreshold-th
    // row and its top, as a walk finds them, as far as it reaches.
    void CheckPositionCache() {
        const TCache& cache = FTree.FPositionCache;
        size_t entry = 0;
        uint64_t row = 0, top = 0;
        // Stops once the entries are used up, so a cache that covers just the first rows passes
        // unless it claims to be complete.
        for (PVirtualNode n = FTree.GetFirstVisibleNoInit(); n && entry < cache.size();
             n = FTree.GetNextVisibleNoInit(n), ++row) {
            if (row % CacheThreshold == 0) {
                if (cache[entry].Node != n || cache[entry].AbsoluteTop != top)
                    Fault("cache entry " + std::to_string(entry) + " is stale");
                ++entry;
            }
            // The row's own height, not TotalHeight: visible children come along as rows of their
            // own.
            top += n->NodeHeight;
        }
        // The rows ran out before the entries did.
        if (entry != cache.size()) Fault("cache holds entries beyond the rows");
        if (FTree.FCacheComplete && cache.size() != FTree.GetCacheEntryCount())
            Fault("a complete cache holds " + std::to_string(cache.size()) + " entries for " +
                  std::to_string(FTree.VisibleCount()) + " rows");
    }

    const TBaseVirtualTree& FTree;
    bool FDense;
    uint32_t FVisible = 0;
    size_t FSelected = 0;
    // The nodes met by Walk, without the root.
    std::unordered_set<PVirtualNode> FNodes;
    TFaultList FFaults{MaxFaultsReported};
};

AnsiString CheckTreeInvariants(const TBaseVirtualTree& Tree, bool DenseIndexes) {
    return TVirtualTreeChecker(Tree, DenseIndexes).Run();
}

// Names a node by its places among its siblings, from the top level down and counted from 0: the
// third child of the second top-level node is "1.2". The root and null give an empty text. Places
// are counted along PrevSibling and not taken from Index, so a wrong Index does not falsify the
// path.
AnsiString NodePath(const TBaseVirtualTree& Tree, PVirtualNode Node) {
    AnsiString result;
    for (; Node && Node != Tree.RootNode(); Node = Node->Parent) {
        int position = 0;
        for (PVirtualNode run = Node->PrevSibling; run; run = run->PrevSibling)
            ++position;
        result = std::to_string(position) + (result.empty() ? "" : ".") + result;
    }
    return result;
}
