// The node structure: node blocks, linking and unlinking, adding, deleting
// and moving nodes with their counts, initialisation on demand, expanding and
// collapsing, and node heights.
#include "controls/vtree/VirtualTrees.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

#include "controls/vtree/VirtualTreesStore_p.h"
#include "controls/vtree/VirtualTrees_p.h"
#include "platform/rtl/ScopeGuard.h"

using VTPrivate::MaxNodeHeight;

namespace {

// Where a new node's button and tree lines sit: half way down the row.
constexpr uint8_t DefaultNodeAlign = 50;
// The internal data area grows in steps of this many bytes.
constexpr int InternalDataGranule = 4;
// Runs of at least this many new nodes are written past the cache.
constexpr size_t StreamedRunNodes = 1024;

// Writes a node record and zero-fills the rest of its slot. A long run is
// written past the cache: each of its slots is written whole, once, so its
// memory is never read in first, and a million new nodes do not push out of
// the cache what the program works on. Streamed stores need a fence before
// another thread reads the nodes.
void WriteSlot(char* Slot, const TVirtualNode& Image, size_t Stride, bool Streamed) {
    // The streaming branch moves the record as whole 8-byte words, so a record size that is not a
    // multiple of 8 would lose its last bytes.
    static_assert(sizeof(TVirtualNode) % 8 == 0);
#if (defined(__x86_64__) || defined(_M_X64)) && !defined(__SANITIZE_ADDRESS__)
    if (Streamed) {
        uint64_t words[sizeof(TVirtualNode) / 8];
        // The record goes through a local word array because reading it directly as integers would
        // break the aliasing rules.
        std::memcpy(words, &Image, sizeof words);
        auto* out = reinterpret_cast<long long*>(Slot);
        for (uint64_t w : words)
            _mm_stream_si64(out++, static_cast<long long>(w));
        // NodeStride rounds a slot to a multiple of 8 on this platform, so this loop ends exactly
        // at the slot's end and never writes into the next one.
        for (size_t at = sizeof(TVirtualNode); at < Stride; at += 8)
            _mm_stream_si64(out++, 0);
        return;
    }
#else
    (void)Streamed;
#endif
    std::memcpy(Slot, &Image, sizeof(TVirtualNode));
    std::memset(Slot + sizeof(TVirtualNode), 0, Stride - sizeof(TVirtualNode));
}

// Streamed stores are weakly ordered; the fence makes them visible before any store that follows
// it. Builds that do not stream have nothing to order, and the body is empty there.
void FenceStreamedSlots() {
#if (defined(__x86_64__) || defined(_M_X64)) && !defined(__SANITIZE_ADDRESS__)
    _mm_sfence();
#endif
}

} // namespace

// ---- Node blocks -------------------------------------------------------------------------

PVirtualNode TBaseVirtualTree::AllocateNode() {
    // A run of one: the node comes back with its defaults but unlinked, and the run length and
    // stride are of no use to the caller.
    size_t taken, stride;
    return AllocateNodes(1, taken, stride);
}

// Works out the distance between two slots of a run: the record, the tree's internal area, the
// owner's data and the padding. The owner is asked for its data size only while FNodeDataSize
// holds the unsettled marker, and a negative answer is stored as 0. All nodes of one store depend
// on this figure, so a change to anything it adds up needs the nodes rebuilt, as
// AllocateInternalDataArea does.
size_t TBaseVirtualTree::NodeStride() {
    if (FNodeDataSize == UnsettledNodeDataSize) {
        int size = 0;
        DoGetNodeDataSize(size);
        FNodeDataSize = std::max(size, 0);
    }
    // In the designer the owner's area is left out whatever size is stored.
    size_t data = (ComponentState() & csDesigning) ? 0 : size_t(std::max(FNodeDataSize, 0));
    // Without an owner's area nothing after the tree's own needs more than a
    // pointer's alignment: a slot of a string tree is 72 bytes, not 80.
    constexpr size_t pointer = alignof(PVirtualNode);
    // Adding one less than the alignment and clearing the low bits rounds up: with 8-byte
    // pointers, 68 bytes become 75 and then 72, while 72 becomes 79 and stays 72.
    if (data == 0)
        return (sizeof(TVirtualNode) + size_t(FTotalInternalDataSize) + pointer - 1) & ~(pointer - 1);
    // Slots lie end to end. A type whose alignment exceeds 8 has a size that is
    // a multiple of 16, and such a size keeps every slot 16-aligned; any
    // other size needs only 8, and no slot pays for more.
    constexpr size_t wide = alignof(std::max_align_t), narrow = alignof(PVirtualNode);
    static_assert((wide & (wide - 1)) == 0 && (narrow & (narrow - 1)) == 0);
    // With a widest alignment of 16, 32 bytes of data give a grain of 16, while 24 or 20 bytes
    // give 8.
    size_t grain = data % wide == 0 ? wide : narrow;
    return (UserDataOffset() + data + grain - 1) & ~(grain - 1);
}

TVirtualNode TBaseVirtualTree::NewNodeImage() const {
    // A node starts zero-filled but for these.
    TVirtualNode image{};
    // A node counts itself in both totals, so a leaf has a TotalCount of 1 and a TotalHeight equal
    // to its own height. The sums made elsewhere, and the "- 1" where the root's count is
    // reported, rest on this.
    image.TotalCount = 1;
    image.TotalHeight = FDefaultNodeHeight;
    image.NodeHeight = uint16_t(FDefaultNodeHeight);
    image.States = {vsVisible};
    image.Align = DefaultNodeAlign;
    return image;
}

// The store may hand out fewer slots than Count in one run. Taken says how many were written,
// Stride how far apart they lie, and a caller that needs more has to ask again. The nodes are not
// linked to a parent or to each other.
PVirtualNode TBaseVirtualTree::AllocateNodes(size_t Count, size_t& Taken, size_t& Stride) {
    Stride = NodeStride();
    PVirtualNode first = FNodeStore->AllocateRun(Stride, Count, Taken);
    const TVirtualNode image = NewNodeImage();
    char* slot = reinterpret_cast<char*>(first);
    for (size_t k = 0; k < Taken; ++k, slot += Stride)
        WriteSlot(slot, image, Stride, false);
    return first;
}

// Creates up to Count nodes at the end of Parent's child list, numbered from FirstIndex. Only the
// links and indexes are set: Parent's ChildCount, totals and flags and the tree's visible count
// are left to the caller, which must settle them for the Taken nodes, even if a later run fails.
PVirtualNode TBaseVirtualTree::AppendChildRun(PVirtualNode Parent, size_t Count, uint32_t FirstIndex,
                                              size_t& Taken) {
    const size_t stride = NodeStride();
    bool fresh = false;
    char* const first = reinterpret_cast<char*>(FNodeStore->AllocateRun(stride, Count, Taken, &fresh));
    // Memory just mapped in was zero-filled by the system and is in the
    // cache; kept memory is not, and is written past it.
    const bool streamed = !fresh && Taken >= StreamedRunNodes;
    // Each node is written once, whole and linked to its neighbours in the run.
    TVirtualNode image = NewNodeImage();
    // The first node of the run points back to the present last child, which is null for a parent
    // without children.
    image.Parent = Parent;
    image.PrevSibling = Parent->LastChild;
    char* slot = first;
    for (size_t k = 0; k < Taken; ++k, slot += stride) {
        // With FirstIndex 5 and three slots taken, the nodes get indexes 5, 6 and 7. The next
        // node's address is known before it is written because slots lie one stride apart; the
        // last node gets null.
        image.Index = FirstIndex + uint32_t(k);
        image.NextSibling = k + 1 < Taken ? reinterpret_cast<PVirtualNode>(slot + stride) : nullptr;
        WriteSlot(slot, image, stride, streamed);
        image.PrevSibling = reinterpret_cast<PVirtualNode>(slot);
    }
    // The fence comes before the run is hung into the parent, so the nodes' contents are out
    // before the pointers that lead to them.
    if (streamed) FenceStreamedSlots();
    if (Parent->LastChild)
        Parent->LastChild->NextSibling = reinterpret_cast<PVirtualNode>(first);
    else
        Parent->FirstChild = reinterpret_cast<PVirtualNode>(first);
    // After the loop the image's PrevSibling holds the address of the last slot written, which is
    // the new last child. This must follow the step above, which still needs the old one.
    Parent->LastChild = image.PrevSibling;
    return reinterpret_cast<PVirtualNode>(first);
}

// Ends a node's life without touching its neighbours or its parent's counts: the caller has
// unlinked it or is dropping the whole list. References to it are cleared first, so the owner's
// handler already runs with a tree that no longer remembers the node. Nodes that were never
// initialised and are not marked as holding data are released without a call to the handler.
void TBaseVirtualTree::FreeNode(PVirtualNode Node) {
    ForgetNode(Node);
    // The slot goes back also when the handler fails.
    TScopeGuard release([&] { FNodeStore->Release(Node); });
    if (HandlesFreeNode() && (Node->States.Contains(vsInitDone) || Node->States.Contains(vsDataNeedsFree)))
        DoFreeNode(Node);
}

// Frees everything below Node in one pass, without unlinking node by node. Node must have at least
// one child. Its own links, counts and heights still describe the old children on return, and
// DeleteChildren resets them. A failing handler does not stop the pass; the error is raised at the
// end.
void TBaseVirtualTree::FreeChildren(PVirtualNode Node) {
    TFirstError errors;
    // What unlinking each node would do, done once for the whole subtree.
    auto inside = [&](PVirtualNode n) { return n && n != FRoot && (Node == FRoot || HasAsParent(n, Node)); };
    if (inside(FFocusedNode)) {
        // The edit goes with its node: cancelled, never accepted.
        if (inside(FEditNode)) AbandonEdit();
        DoFocusNode(nullptr, false);
        errors.Run([&] { DoFocusChange(FFocusedNode, FFocusedColumn); });
    }
    if (inside(FRangeAnchor)) ResetRangeAnchor();
    if (FStates.Contains(tsHint)) {
        FView->CancelHint();
        DoStateChange({}, {tsHint});
    }
    // Each child that has children of its own reports their deletion too.
    if (Node->TotalCount - 1 > Node->ChildCount) StructureChange(nullptr, crChildDeleted);

    // The two branches differ in order: for the whole tree the slots are walked as they lie in
    // storage, so a handler cannot count on seeing children before parents; for a subtree it can.
    if (Node == FRoot) {
        // Every node goes: nothing the tree remembers survives, and the slots
        // leave with their blocks, which the tree keeps for its next nodes.
        // The owner's handler sees each initialised node in storage order,
        // which touches memory once.
        for (auto member : RememberedNodes())
            if (PVirtualNode remembered = this->*member) ForgetNode(remembered);
        // The selection is dropped as a whole, which spares a removal for each selected node.
        FDragSelection.clear();
        FSelection.clear();
        FSelectionCount = 0;
        // The nodes are moved out of the tree's store before the first handler runs. The local
        // store keeps their memory valid until all handlers are done, and then goes back as
        // reserve.
        VTPrivate::TNodeStore doomed = FNodeStore->TakeAll();
        if (HandlesFreeNode())
            doomed.ForEachNode([&](PVirtualNode n) {
                if (n->States.Contains(vsInitDone) || n->States.Contains(vsDataNeedsFree)) {
                    // Marked before the handler is called, so that ToggleNode, for one, refuses to
                    // work on the node while it is going away.
                    n->States.Include(vsBeingDeleted);
                    errors.Run([&] { DoFreeNode(n); });
                }
            });
        errors.Run([&] { FNodeStore->KeepAsReserve(std::move(doomed)); });
    } else {
        // Children before their parent, from the last child backwards.
        auto deepestLast = [](PVirtualNode n) {
            while (n->LastChild)
                n = n->LastChild;
            return n;
        };
        // For children A, with A1 and A2 below it, and B, the order is B, A2, A1, A. From a first
        // child the walk climbs to its parent, whose children are gone by then, and it ends on
        // reaching Node itself.
        PVirtualNode run = deepestLast(Node->LastChild);
        while (run != Node) {
            // The successor has to be found first, because FreeNode gives the slot back and the
            // links in it can no longer be read.
            PVirtualNode next = run->PrevSibling ? deepestLast(run->PrevSibling) : run->Parent;
            // Its children are gone: the handler finds none, as after deleting them one by one.
            run->FirstChild = run->LastChild = nullptr;
            run->ChildCount = 0;
            run->States.Include(vsBeingDeleted);
            errors.Run([&] { FreeNode(run); });
            run = next;
        }
    }
    errors.RaiseIfAny();
}

// Creates the root or makes it larger for a grown internal data area. OldSize matters only for an
// existing root: the bytes from there on are zeroed, and what lies before them is kept. The root's
// totals are set to those of an empty tree, so AllocateInternalDataArea deletes the nodes before
// it calls this.
void TBaseVirtualTree::InitRootNode(int OldSize) {
    size_t size = sizeof(TVirtualNode) + size_t(FTotalInternalDataSize);
    if (!FRoot) {
        void* block = std::calloc(1, size);
        if (!block) throw std::bad_alloc();
        FRoot = new (block) TVirtualNode{};
    } else {
        // On failure the old block stays valid and FRoot still points to it, because the field is
        // assigned only after the test.
        void* block = std::realloc(FRoot, size);
        if (!block) throw std::bad_alloc();
        if (size > size_t(OldSize))
            std::memset(static_cast<char*>(block) + OldSize, 0, size - size_t(OldSize));
        // The block may have moved, so any children have to be pointed at the root's new address.
        FRoot = static_cast<PVirtualNode>(block);
        for (PVirtualNode child = FRoot->FirstChild; child; child = child->NextSibling)
            child->Parent = FRoot;
    }
    // The root is its own sibling on both sides and its Parent is the tree object, not a node.
    // Walks along siblings or up the parents must therefore test for FRoot before they follow
    // these links, as the total adjusters do.
    FRoot->PrevSibling = FRoot;
    FRoot->NextSibling = FRoot;
    FRoot->Parent = reinterpret_cast<PVirtualNode>(this);
    FRoot->States = {vsInitDone, vsExpanded, vsHasChildren, vsVisible};
    FRoot->TotalHeight = FDefaultNodeHeight;
    FRoot->TotalCount = 1;
    FRoot->NodeHeight = uint16_t(FDefaultNodeHeight);
    FRoot->Align = DefaultNodeAlign;
}

// Reserves Size bytes in every node and returns their offset from the start of the node, which is
// the node size before the growth. Only the number of top-level nodes survives a rebuild: the new
// ones are uninitialised, and deeper levels come back when they are asked for again.
int TBaseVirtualTree::AllocateInternalDataArea(int Size) {
    // Existing nodes would be too small for the new layout: rebuild them.
    uint32_t count = FRoot->ChildCount;
    // The root counts itself, so anything above 1 means there are nodes.
    bool rebuild = FRoot->TotalCount > 1;
    if (rebuild) DeleteAllNodes();
    int result = int(sizeof(TVirtualNode)) + FTotalInternalDataSize;
    // Rounds up to the granule: 6 bytes take (6 + 3) / 4 * 4 = 8, and a size of 0 or less takes
    // nothing.
    FTotalInternalDataSize +=
        (std::max(Size, 0) + InternalDataGranule - 1) / InternalDataGranule * InternalDataGranule;
    InitRootNode(result);
    if (rebuild) WithoutReadOnly([&] { SetRootNodeCount(count); });
    return result;
}

// Clear does nothing on a read-only tree unless it is being destroyed, so the option is suspended
// around it.
void TBaseVirtualTree::DeleteAllNodes() {
    WithoutReadOnly([this] { Clear(); });
}

// ---- Counts ------------------------------------------------------------------------------

void TBaseVirtualTree::AdjustTotalCount(PVirtualNode Node, int64_t Value, bool Relative) {
    // An absolute value becomes a difference, because the ancestors need the same change and not
    // the same value: setting 1 on a node that counts 5 takes 4 from it and from each node above
    // it.
    if (!Relative) Value -= Node->TotalCount;
    if (Value == 0) return;
    // The root is included, and the loop stops there because the root's Parent is not a node.
    for (PVirtualNode run = Node;; run = run->Parent) {
        run->TotalCount = uint32_t(int64_t(run->TotalCount) + Value);
        if (run == FRoot) break;
    }
}

// Changes Node's total height and carries the change up as long as it shows. A hidden node, or one
// under a collapsed parent, does not contribute to the height above it. If a visible child of an
// expanded parent grows from 18 to 30, the parent's total of 36 becomes 48; under a collapsed
// parent only the child's total changes.
void TBaseVirtualTree::AdjustTotalHeight(PVirtualNode Node, int64_t Value, bool Relative) {
    if (!Relative) Value -= Node->TotalHeight;
    if (Value == 0) return;
    PVirtualNode run = Node;
    while (true) {
        run->TotalHeight = uint64_t(int64_t(run->TotalHeight) + Value);
        if (!run->States.Contains(vsVisible) || run == FRoot) break;
        PVirtualNode parent = run->Parent;
        if (!parent || !parent->States.Contains(vsExpanded)) break;
        run = parent;
    }
}

// Adds the subtree counts bottom up. Each node must come in with its own count of 1 only; a second
// run would add the children again.
void TBaseVirtualTree::FixupTotalCount(PVirtualNode Node) {
    for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling) {
        FixupTotalCount(child);
        Node->TotalCount += child->TotalCount;
    }
}

// Like the count, this expects each TotalHeight to hold just the node's own height on entry. The
// totals of children are worked out even where a collapsed parent leaves them out of its own,
// because a later expansion adds them up.
void TBaseVirtualTree::FixupTotalHeight(PVirtualNode Node) {
    for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling) {
        FixupTotalHeight(child);
        if (Node->States.Contains(vsExpanded) && child->States.Contains(vsVisible))
            Node->TotalHeight += child->TotalHeight;
    }
}

// ---- Structure ---------------------------------------------------------------------------

void TBaseVirtualTree::SetChildCount(PVirtualNode Node, uint32_t NewCount) {
    // A null Node stands for the root. Growing appends uninitialised nodes in runs, shrinking
    // deletes from the end, and 0 hands over to DeleteChildren, which keeps the children flag.
    if (ReadOnly()) return;
    if (!Node) Node = FRoot;
    if (NewCount == 0) {
        DeleteChildren(Node, false);
        return;
    }
    if (NewCount == Node->ChildCount) return;
    InterruptValidation();
    if (NewCount > Node->ChildCount) {
        // Numbering continues after the last child, so existing children keep their indexes.
        uint32_t index = 0;
        if (Node->LastChild)
            index = Node->LastChild->Index + 1;
        else
            Node->States.Include(vsHasChildren);
        // New nodes are visible, so the parent has a visible child again. Dropping
        // vsHeightMeasured lets MeasureItemHeight ask for the parent's height once more.
        Node->States.Exclude(vsNoVisibleChild).Exclude(vsHeightMeasured);
        uint32_t added = 0;
        int64_t heights = 0;
        {
            // Counts are settled for what was linked, also when an allocation fails. The
            // cache goes before sorting, so a failing comparison leaves no stale positions.
            TScopeGuard settle([&] {
                if (Node->States.Contains(vsExpanded)) {
                    AdjustTotalHeight(Node, heights, true);
                    if (IsFullyVisible(Node)) FVisibleCount += added;
                }
                AdjustTotalCount(Node, added, true);
                Node->ChildCount += added;
                InvalidateCache();
            });
            // Taken once, because ChildCount does not change until the guard runs. Going from 3
            // children to 10 gives 7 missing; if the first run yields 4, the second asks for 3 and
            // starts at index 7.
            const uint32_t missing = NewCount - Node->ChildCount;
            while (added < missing) {
                size_t taken;
                AppendChildRun(Node, missing - added, index, taken);
                index += uint32_t(taken);
                added += uint32_t(taken);
                // Each new node is a visible leaf and adds exactly the height stored in its
                // record, hence the same cut to 16 bits as in NewNodeImage.
                heights += int64_t(taken) * uint16_t(FDefaultNodeHeight);
            }
        }
        if (FUpdateCount == 0 && FOptions->AutoOptions().Contains(toAutoSort) && GetSortColumn() >= NoColumn)
            Sort(Node, GetSortColumn(), GetSortDirection(), true);
    } else {
        // Going from 10 to 7 children deletes the last one three times. No sibling follows it, so
        // nothing is renumbered.
        for (uint32_t surplus = Node->ChildCount - NewCount; surplus > 0 && Node->LastChild; --surplus)
            DeleteNode(Node->LastChild, true);
    }
    if (FUpdateCount == 0) {
        ValidateCache();
        UpdateScrollBars(true);
        InvalidateView();
    }
    StructureChange(Node == FRoot ? nullptr : Node, crChildAdded);
}

// Initialises the whole tree first, since nodes not yet initialised may turn out to have children.
// That can run the owner's handlers for every node, so this is no cheap getter on a big tree. The
// raised update count keeps the nodes created on the way from refreshing the view one by one, and
// the root is taken off the result.
uint32_t TBaseVirtualTree::GetTotalCount() {
    ++FUpdateCount;
    {
        TScopeGuard end([&] { EndBareUpdate(); });
        ValidateNode(FRoot, true);
    }
    return FRoot->TotalCount - 1;
}

// Hangs an unlinked Node, with its whole subtree, in at the place given by Mode and brings the
// parent's counts, heights and flags up to date. The node's own totals must already be right, as
// they are added to the ancestors. Target is the tree that owns Destination, and null means this
// one; its root and visible count are the ones used.
void TBaseVirtualTree::InternalConnectNode(PVirtualNode Node, PVirtualNode Destination,
                                           TVTNodeAttachMode Mode, TBaseVirtualTree* Target) {
    StopWorkerHere();
    if (!Target) Target = this;
    switch (Mode) {
    case amNoWhere:
        break;
    case amInsertBefore: {
        Node->Parent = Destination->Parent;
        Node->PrevSibling = Destination->PrevSibling;
        Node->NextSibling = Destination;
        Destination->PrevSibling = Node;
        if (Node->PrevSibling)
            Node->PrevSibling->NextSibling = Node;
        else
            Node->Parent->FirstChild = Node;
        // Node takes Destination's index, and Destination and all after it move up by one:
        // inserted before B in A0, B1, C2, the node gets 1, B 2 and C 3.
        Node->Index = Destination->Index;
        for (PVirtualNode run = Destination; run; run = run->NextSibling)
            ++run->Index;
        break;
    }
    case amInsertAfter: {
        Node->Parent = Destination->Parent;
        Node->NextSibling = Destination->NextSibling;
        Node->PrevSibling = Destination;
        Destination->NextSibling = Node;
        if (Node->NextSibling)
            Node->NextSibling->PrevSibling = Node;
        else
            Node->Parent->LastChild = Node;
        // The loop starts at Node itself, so the index copied from Destination is raised to the
        // one after it: behind B1, the node goes to 2 and the old 2 to 3.
        Node->Index = Destination->Index;
        for (PVirtualNode run = Node; run; run = run->NextSibling)
            ++run->Index;
        break;
    }
    case amAddChildFirst: {
        Node->Parent = Destination;
        Node->PrevSibling = nullptr;
        Node->NextSibling = Destination->FirstChild;
        if (Destination->FirstChild)
            Destination->FirstChild->PrevSibling = Node;
        else
            Destination->LastChild = Node;
        Destination->FirstChild = Node;
        // Every child has moved by one place, so the list is numbered afresh from 0.
        uint32_t index = 0;
        for (PVirtualNode run = Node; run; run = run->NextSibling)
            run->Index = index++;
        break;
    }
    case amAddChildLast: {
        Node->Parent = Destination;
        Node->NextSibling = nullptr;
        Node->PrevSibling = Destination->LastChild;
        Node->Index = Destination->LastChild ? Destination->LastChild->Index + 1 : 0;
        if (Destination->LastChild)
            Destination->LastChild->NextSibling = Node;
        else
            Destination->FirstChild = Node;
        Destination->LastChild = Node;
        break;
    }
    }
    // Short-lived states do not survive a new place in the tree; they are cleared even when the
    // mode links nothing.
    Node->States.Exclude(vsCheckChanging)
        .Exclude(vsCutCopyMarked)
        .Exclude(vsBeingDeleted)
        .Exclude(vsClearingChildren);
    if (Mode == amNoWhere) return;
    PVirtualNode parent = Node->Parent;
    // From here on the parent is settled. The order matters for the visibility test below, which
    // has to see the node in its new place.
    ++parent->ChildCount;
    parent->States.Include(vsHasChildren);
    Target->AdjustTotalCount(parent, Node->TotalCount, true);
    if (parent->States.Contains(vsExpanded) && Node->States.Contains(vsVisible))
        Target->AdjustTotalHeight(parent, Node->TotalHeight, true);
    // The node adds its own row and the visible rows below it: with two visible children showing,
    // the count grows by 3.
    if (Target->IsFullyVisible(Node)) Target->FVisibleCount += Target->CountVisibleChildren(Node) + 1;
    // A visible node disproves the flag. A hidden one sets it only as the sole child; with other
    // children present, the flag they already led to still holds.
    if (parent != Target->FRoot) {
        if (Node->States.Contains(vsVisible))
            parent->States.Exclude(vsNoVisibleChild);
        else if (parent->ChildCount == 1)
            parent->States.Include(vsNoVisibleChild);
    }
}

// Takes Node with its subtree out of its parent's list and returns the next sibling, else the
// previous one, else null. KeepFocus is for moves, where the node lives on. Without Reindex the
// later siblings keep their old numbers, so the caller must renumber them or remove them as well.
// Node->Parent is left as it was.
PVirtualNode TBaseVirtualTree::InternalDisconnectNode(PVirtualNode Node, bool KeepFocus, bool Reindex) {
    StopWorkerHere();
    // A failing focus handler must not leave the node half linked: the
    // unlink completes and the error is raised after it.
    TFirstError errors;
    if (Node == FFocusedNode && !KeepFocus) {
        if (FEditNode && (FEditNode == Node || HasAsParent(FEditNode, Node))) AbandonEdit();
        DoFocusNode(nullptr, false);
        errors.Run([&] { DoFocusChange(FFocusedNode, FFocusedColumn); });
    }
    // The guard acts on both ways out, including the early return below.
    TScopeGuard raise([&] { errors.RaiseIfAny(); });
    if (Node == FRangeAnchor) ResetRangeAnchor();
    PVirtualNode parent = Node->Parent;
    bool updateHidden = parent != FRoot && !parent->States.Contains(vsClearingChildren);
    PVirtualNode result = Node->NextSibling ? Node->NextSibling : Node->PrevSibling;
    // A node already marked as being deleted stays linked and the counts stay untouched; only the
    // focus and the range anchor have been dealt with.
    if (Node->States.Contains(vsBeingDeleted)) return result;

    Node->States.Exclude(vsCheckChanging);
    // Taken before the parent may lose its expanded state below.
    bool wasFullyVisible = IsFullyVisible(Node);
    --parent->ChildCount;
    // Has to be read before the block below, which collapses a parent that loses its last child;
    // otherwise the child's height would stay in the totals above.
    bool adjustHeight = parent->States.Contains(vsExpanded) && Node->States.Contains(vsVisible);
    if (parent->ChildCount == 0) {
        parent->States.Exclude(vsHasChildren).Exclude(vsNoVisibleChild);
        if (parent != FRoot) parent->States.Exclude(vsExpanded);
    }
    // The whole subtree leaves, so the ancestors lose the node's total and not just 1.
    AdjustTotalCount(parent, -int64_t(Node->TotalCount), true);
    if (adjustHeight) AdjustTotalHeight(parent, -int64_t(Node->TotalHeight), true);
    if (wasFullyVisible) FVisibleCount -= CountVisibleChildren(Node) + 1;

    if (Node->PrevSibling)
        Node->PrevSibling->NextSibling = Node->NextSibling;
    else
        parent->FirstChild = Node->NextSibling;
    if (Node->NextSibling) {
        Node->NextSibling->PrevSibling = Node->PrevSibling;
        if (Reindex) {
            // The first follower takes the removed node's index: after 1 is taken from 0, 1, 2, 3,
            // the old 2 and 3 become 1 and 2.
            uint32_t index = Node->Index;
            for (PVirtualNode run = Node->NextSibling; run; run = run->NextSibling)
                run->Index = index++;
        }
    } else {
        parent->LastChild = Node->PrevSibling;
    }
    Node->PrevSibling = nullptr;
    Node->NextSibling = nullptr;

    // Decided on the list as it is now, without the node.
    if (updateHidden) {
        // During an update the work is only noted in the tree's states; otherwise the parent's
        // children are looked through at once.
        if (FUpdateCount > 0)
            SetStatesDirect({tsUpdateHiddenChildrenNeeded}, {});
        else
            DetermineHiddenChildrenFlag(parent);
    }
    return result;
}

// Removes everything below Node, with null standing for the root. A read-only tree or a node
// without children is left alone and nothing is reported. With ResetHasChildren false the node
// keeps vsHasChildren, and as it then has the flag but no children, the next expansion or
// validation calls InitChildren again.
void TBaseVirtualTree::DeleteChildren(PVirtualNode Node, bool ResetHasChildren) {
    PVirtualNode reported = Node;
    if (!Node) Node = FRoot;
    if (!Node->FirstChild || ReadOnly()) return;
    TFirstError errors;
    int oldX = FOffsetX;
    int64_t oldY = FOffsetY;
    // Keeps handlers and nested calls from refreshing the view half way; the refresh below runs
    // after the guard has taken this back.
    ++FUpdateCount;
    {
        TScopeGuard end([&] { EndBareUpdate(); });
        InterruptValidation();
        // The rows about to vanish are counted now, while the children exist and Node still has
        // its expanded flag. Rows under a collapsed or hidden node were never in the visible
        // count.
        bool parentVisible = Node == FRoot || (IsFullyVisible(Node) && Node->States.Contains(vsExpanded));
        uint32_t visibleRows = !parentVisible  ? 0
                               : Node == FRoot ? FVisibleCount
                                               : CountVisibleChildren(Node);
        // Tells DeleteNode and InternalDisconnectNode that this parent is being emptied, so they
        // leave its reports and its hidden-children flag alone.
        Node->States.Include(vsClearingChildren);
        // Every child goes even when a handler fails; the first error is raised afterwards.
        errors.Run([&] { FreeChildren(Node); });
        FVisibleCount -= visibleRows;
        Node->States.Exclude(vsClearingChildren);
        if (ResetHasChildren) Node->States.Exclude(vsHasChildren);
        if (Node != FRoot) Node->States.Exclude(vsExpanded);
        Node->ChildCount = 0;
        if (Node == FRoot || Node->States.Contains(vsBeingDeleted)) {
            Node->TotalCount = 1;
            Node->TotalHeight = Node->NodeHeight;
        } else {
            // Absolute values here: a node 18 high with a total of 90 falls back to 18, and the 72
            // also leaves those ancestors that show it.
            AdjustTotalHeight(Node, Node->NodeHeight, false);
            AdjustTotalCount(Node, 1, false);
        }
        Node->FirstChild = nullptr;
        Node->LastChild = nullptr;
    }
    InvalidateCache();
    if (FUpdateCount == 0) {
        ValidateCache();
        UpdateScrollBars(true);
        // Updating the scroll bars may have moved the offsets. Then the whole view is out of date,
        // otherwise only the part from Node downwards.
        if (oldX != FOffsetX || oldY != FOffsetY)
            InvalidateView();
        else
            InvalidateToBottom(Node);
    }
    errors.RaiseIfAny();
    // The hidden root is reported as nil, as everywhere else.
    StructureChange(reported == FRoot ? nullptr : reported, crChildDeleted);
}

// Deletes one node with its subtree. The root, null and a read-only tree are ignored. The order is
// fixed: deselect, delete the children, unlink, free. While the parent is being emptied, the
// report, flag and cache work are left to the DeleteChildren call in progress.
void TBaseVirtualTree::DeleteNode(PVirtualNode Node, bool Reindex) {
    StopWorkerHere();
    if (!Node || Node == FRoot || ReadOnly()) return;
    PVirtualNode parent = Node->Parent;
    bool parentClearing = parent->States.Contains(vsClearingChildren);
    if (!parentClearing) StructureChange(parent == FRoot ? nullptr : parent, crChildDeleted);
    int oldX = FOffsetX;
    int64_t oldY = FOffsetY;
    if (!Node->States.Contains(vsSelected)) {
        InvalidateToBottom(parent);
    } else if (FUpdateCount > 0) {
        InternalRemoveFromSelection(Node);
    } else {
        // The flag is restored only if it was not set before, so a caller that already works in
        // this mode keeps it.
        bool wasSynch = FStates.Contains(tsSynchMode);
        SetStatesDirect({tsSynchMode}, {});
        TScopeGuard restore([&] {
            if (!wasSynch) SetStatesDirect({}, {tsSynchMode});
        });
        RemoveFromSelection(Node);
        InvalidateToBottom(parent);
    }
    if (FStates.Contains(tsHint)) {
        FView->CancelHint();
        DoStateChange({}, {tsHint});
    }
    TFirstError errors;
    // Each step runs under its own catch, so a failing handler in one does not leave the node
    // linked or its slot taken.
    errors.Run([&] { DeleteChildren(Node, false); });
    errors.Run([&] { InternalDisconnectNode(Node, false, Reindex); });
    // The node is gone even when its handler fails; the cache must not keep it.
    errors.Run([&] { FreeNode(Node); });
    if (!parentClearing) {
        DetermineHiddenChildrenFlag(parent);
        InvalidateCache();
        if (FUpdateCount == 0) {
            ValidateCache();
            UpdateScrollBars(true);
            if (oldX != FOffsetX || oldY != FOffsetY) InvalidateView();
        }
    }
    errors.RaiseIfAny();
}

void TBaseVirtualTree::DeleteSelectedNodes() {
    if (FSelectionCount == 0 || ReadOnly()) return;
    BeginUpdate();
    TScopeGuard end([&] { EndUpdate(); });
    TNodeArray nodes = GetSortedSelection(true);
    // Works from the back and renumbers only on the last deletion in a stretch of nodes with the
    // same parent. If siblings 2, 3 and 4 are next to each other in the list, 4 and 3 go without
    // renumbering and 2 closes the gap for all later ones at once.
    for (size_t i = nodes.size(); i-- > 1;)
        DeleteNode(nodes[i], nodes[i]->Parent != nodes[i - 1]->Parent);
    if (!nodes.empty()) DeleteNode(nodes[0], true);
}

void TBaseVirtualTree::Clear() {
    // The destructor must be able to empty a read-only tree too.
    if (ReadOnly() && !IsDestroying()) return;
    {
        BeginUpdate();
        TScopeGuard end([&] { EndUpdate(); });
        InterruptValidation();
        if (FStates.Contains(tsCutPending) || FStates.Contains(tsCopyPending)) {
            ReleaseClipboardContent();
            DoStateChange({}, {tsCutPending, tsCopyPending});
        }
        ClearSelection();
        AbandonEdit();
        // Cleared in advance, so no remembered pointer is left for the deletion that follows to
        // deal with.
        for (auto member : RememberedNodes())
            this->*member = nullptr;
        DeleteChildren(FRoot, true);
        FVisibleCount = 0;
        FOffsetX = 0;
        FOffsetY = 0;
    }
    // Checked after the update has ended, when the tree has settled.
    if (!IsDestroying()) VTPrivate::AssertSound(*this);
}

void TBaseVirtualTree::MoveTo(PVirtualNode Source, PVirtualNode Target, TVTNodeAttachMode Mode,
                              bool ChildrenOnly) {
    // Moving a node next to or into itself changes nothing. The one useful case with the same node
    // twice is moving its children out to become its siblings.
    bool doMove = Target != Source || ((Mode == amInsertBefore || Mode == amInsertAfter) && ChildrenOnly);
    if (!doMove || Mode == amNoWhere || !Source || Source == FRoot || ReadOnly()) return;
    TBaseVirtualTree* targetTree;
    if (!Target) {
        targetTree = this;
        Target = FRoot;
        Mode = amAddChildFirst;
    } else {
        targetTree = OwnerTreeOfNode(Target);
    }
    if (targetTree != this) {
        MoveToTree(Source, Target, Mode, ChildrenOnly, targetTree);
        return;
    }
    // The root has no siblings, so before it means first at the top level, and after it means
    // last.
    if (Target == FRoot) {
        if (Mode == amInsertBefore)
            Mode = amAddChildFirst;
        else if (Mode == amInsertAfter)
            Mode = amAddChildLast;
    }
    // The target's own children must exist before another node is added: InitChildren is called on
    // demand only while ChildCount is 0, and the moved node would end that.
    if (!Target->States.Contains(vsInitDone))
        InitNode(Target);
    else if (Target->States.Contains(vsHasChildren) && Target->ChildCount == 0)
        InitChildren(Target);

    doMove = DoNodeMoving(Source, Target == FRoot ? nullptr : Target);
    if (doMove) {
        // Moving a node into its own subtree would cut that subtree off from the root. This is
        // tested before anything is unlinked, so the error leaves the structure as it was.
        if (Target != Source && HasAsParent(Target, Source)) RaiseTreeError(SWrongMoveError, ecWrongMove);
        // Positions are stale once anything moved, also when a moved handler fails.
        TScopeGuard dropCache([&] { InvalidateCache(); });
        if (!ChildrenOnly) {
            InternalDisconnectNode(Source, true, true);
            InternalConnectNode(Source, Target, Mode, this);
            // Moved, it is no longer what a drag would delete afterwards.
            DropFromDragSelection(Source);
            DoNodeMoved(Source);
        } else {
            // Taking the children from the end keeps their order for the modes that
            // place each one at the same spot.
            bool fromEnd = Mode == amAddChildFirst || Mode == amInsertAfter;
            // Inserting a, b, c after S from the end gives S c, then S b c, then S a b c.
            // Inserting before S or adding as last child needs the forward order for the same
            // result.
            PVirtualNode run = fromEnd ? Source->LastChild : Source->FirstChild;
            while (run) {
                // Read now, because unlinking clears the sibling links and linking sets them to
                // the new neighbours.
                PVirtualNode next = fromEnd ? run->PrevSibling : run->NextSibling;
                // No renumbering, as each child leaves this list in turn and gets its index where
                // it is linked in.
                InternalDisconnectNode(run, true, false);
                InternalConnectNode(run, Target, Mode, this);
                DropFromDragSelection(run);
                DoNodeMoved(run);
                run = next;
            }
        }
    }
    InvalidateCache();
    if (FUpdateCount == 0 && doMove) {
        ValidateCache();
        UpdateScrollBars(true);
        InvalidateView();
    }
    StructureChange(ChildrenOnly ? nullptr : Source, crNodeMoved);
}

// The one list of fields that may point at a node. FreeChildren, Clear and ForgetNode go through
// it, so a new field of this kind has to be added here, or it would keep pointing at a freed slot.
const std::vector<PVirtualNode TBaseVirtualTree::*>& TBaseVirtualTree::RememberedNodes() {
    using T = TBaseVirtualTree;
    static const std::vector<PVirtualNode T::*> members{&T::FFocusedNode,     &T::FRangeAnchor,
                                                        &T::FCurrentHotNode,  &T::FDropTargetNode,
                                                        &T::FLastDropTarget,  &T::FCheckNode,
                                                        &T::FLastSearchNode,  &T::FEditNode,
                                                        &T::FLastChangedNode, &T::FLastStructureChangeNode};
    return members;
}

// Removes every trace of Node from the tree's own state, without touching the structure. The check
// and edit tests come before the loop, because the loop sets those two fields to null and the
// tests would no longer match.
void TBaseVirtualTree::ForgetNode(PVirtualNode Node) {
    // A check held down on the node ends with it.
    if (Node == FCheckNode) DoStateChange({}, {tsKeyCheckPending, tsMouseCheckPending});
    if (Node == FEditNode) AbandonEdit();
    for (auto member : RememberedNodes())
        if (this->*member == Node) this->*member = nullptr;
    DropFromDragSelection(Node);
    if (Node->States.Contains(vsSelected)) {
        InternalRemoveFromSelection(Node);
        if (FUpdateCount == 0) PackSelection();
    }
}

// ---- Initialisation, expanding and heights -----------------------------------------------

void TBaseVirtualTree::InitNode(PVirtualNode Node) {
    StopWorkerHere();
    // Set before the handler is called, so that a handler which asks for the same node through
    // EnsureInitialized does not start the initialisation again.
    Node->States.Include(vsInitDone);
    TVirtualNodeInitStates initStates;
    DoInitNode(Node->Parent == FRoot ? nullptr : Node->Parent, Node, initStates);
    if (initStates.Contains(ivsDisabled)) Node->States.Include(vsDisabled);
    if (initStates.Contains(ivsHasChildren)) Node->States.Include(vsHasChildren);
    if (initStates.Contains(ivsSelected)) InternalAddToSelection(Node, false);
    if (initStates.Contains(ivsMultiline)) Node->States.Include(vsMultiline);
    // If the handler wants the node expanded and it is not, it is toggled, which also creates its
    // children. If it is already expanded and the handler does not ask for that, it stays expanded
    // and its children are only asked for again.
    if (Node->States.Contains(vsExpanded) != initStates.Contains(ivsExpanded)) {
        if (initStates.Contains(ivsExpanded))
            ToggleNode(Node);
        else if (Node->States.Contains(vsHasChildren))
            InitChildren(Node);
    }
}

void TBaseVirtualTree::EnsureInitialized(PVirtualNode Node) {
    if (Node && !Node->States.Contains(vsInitDone)) InitNode(Node);
}

// The handler gets the present child count and may change it. An unchanged count leaves the
// children as they are, since SetChildCount then returns at once. The root and nodes without
// vsHasChildren are skipped.
void TBaseVirtualTree::InitChildren(PVirtualNode Node) {
    if (!Node || Node == FRoot || !Node->States.Contains(vsHasChildren)) return;
    uint32_t count = Node->ChildCount;
    DoInitChildren(Node, count);
    if (count != 0) {
        SetChildCount(Node, count);
    } else {
        DeleteChildren(Node, false);
        // A read-only tree keeps its children, and with them the flag.
        if (!Node->FirstChild) Node->States.Exclude(vsHasChildren);
    }
}

// Runs the initialisation again although vsInitDone is set, and has the height measured anew. A
// null Node with Recursive covers the whole tree, as ReinitChildren takes null for the root.
void TBaseVirtualTree::ReinitNode(PVirtualNode Node, bool Recursive) {
    if (Node && Node != FRoot) {
        Node->States.Exclude(vsCheckChanging)
            .Exclude(vsCutCopyMarked)
            .Exclude(vsBeingDeleted)
            .Exclude(vsHeightMeasured);
        InitNode(Node);
    }
    if (Recursive) ReinitChildren(Node, true);
}

void TBaseVirtualTree::ReinitChildren(PVirtualNode Node, bool Recursive) {
    if (!Node) Node = FRoot;
    // Comes before the loop, so children added by this call are covered too. The loop reads
    // NextSibling after a child's handlers have run, so they must not delete that child.
    InitChildren(Node);
    for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling)
        ReinitNode(child, Recursive);
}

void TBaseVirtualTree::ResetNode(PVirtualNode Node) {
    if (!Node || Node == FRoot) {
        Clear();
        return;
    }
    // Comes first, while the children still exist.
    DoReset(Node);
    DeleteChildren(Node, false);
    // Back to the state before initialisation: the next use of the node asks the owner about it
    // again, including whether it has children.
    Node->States.Exclude(vsInitDone)
        .Exclude(vsCheckChanging)
        .Exclude(vsCutCopyMarked)
        .Exclude(vsBeingDeleted)
        .Exclude(vsExpanded)
        .Exclude(vsHasChildren)
        .Exclude(vsHeightMeasured);
    InvalidateNode(Node);
}

// Initialises Node and, with Recursive, everything below it, creating children where a node
// announces them but has none yet. The recursion goes one call deeper for each level of nodes with
// children.
void TBaseVirtualTree::ValidateNode(PVirtualNode Node, bool Recursive) {
    if (!Node) Node = FRoot;
    EnsureInitialized(Node);
    if (!Recursive) return;
    if (Node->States.Contains(vsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
    // A leaf needs no call of its own: most rows of a big list are leaves.
    for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling) {
        EnsureInitialized(child);
        if (child->FirstChild || child->States.Contains(vsHasChildren)) ValidateNode(child, true);
    }
}

void TBaseVirtualTree::ValidateChildren(PVirtualNode Node, bool Recursive) {
    if (!Node) Node = FRoot;
    if (Node->States.Contains(vsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
    for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling)
        ValidateNode(child, Recursive);
}

void TBaseVirtualTree::ToggleNode(PVirtualNode Node) {
    StopWorkerHere();
    if (!Node || Node == FRoot) return;
    // The owner's handlers run during a toggle and may ask for another one on the same node; that
    // call returns here.
    if (Node->States.Contains(vsInToggle) || Node->States.Contains(vsBeingDeleted)) return;
    Node->States.Include(vsInToggle);
    TScopeGuard leave([&] { Node->States.Exclude(vsInToggle); });

    bool watchTop = FUpdateCount == 0 && HandleAllocated();
    PVirtualNode lastTop = watchTop ? GetTopNode() : nullptr;
    bool changed = false, cacheDropped = false;
    // Positions are stale once the node changed, also when a handler fails.
    TScopeGuard dropCache([&] {
        if (changed && !cacheDropped) InvalidateCache();
    });
    if (Node->States.Contains(vsExpanded)) {
        if (!DoCollapsing(Node)) return;
        changed = true;
        if (FUpdateCount == 0 && HandleAllocated() &&
            FOptions->AnimationOptions().Contains(toAnimatedToggle) && !FStates.Contains(tsCollapsing)) {
            FView->CancelHint();
            AnimateToggle(Node, false);
        }
        // The rows are counted while vsExpanded is still set. A node 18 high with three visible
        // leaves of 18 takes 3 off the visible count, and its total falls from 72 to 18.
        if (IsFullyVisible(Node)) FVisibleCount -= CountVisibleChildren(Node);
        AdjustTotalHeight(Node, Node->NodeHeight, false);
        Node->States.Exclude(vsExpanded);
        DoCollapsed(Node);
        // The flag without children makes the next expansion create them again through
        // InitChildren.
        if (FOptions->AutoOptions().Contains(toAutoFreeOnCollapse) && Node->FirstChild) {
            DeleteChildren(Node, false);
            Node->States.Include(vsHasChildren);
        }
    } else {
        if (!DoExpanding(Node)) return;
        changed = true;
        EnsureInitialized(Node);
        if (Node->States.Contains(vsHasChildren) && Node->ChildCount == 0) InitChildren(Node);
        // Tested again because handlers have run since the first test, and children may not have
        // come about. Without any, the node stays collapsed.
        if (Node->FirstChild && !Node->States.Contains(vsExpanded)) {
            // Summed anew, because height changes below a collapsed node stop at the child. Hidden
            // children are left out: of three children 20 high, one of them hidden, 40 is added.
            int64_t heightDelta = 0;
            for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling)
                if (child->States.Contains(vsVisible)) heightDelta += child->TotalHeight;
            if (FUpdateCount == 0 && HandleAllocated() && !FStates.Contains(tsExpanding) &&
                !FStates.Contains(tsPainting) && FOptions->AnimationOptions().Contains(toAnimatedToggle) &&
                GetNextVisibleNoInit(Node)) {
                FView->CancelHint();
                AnimateToggle(Node, true);
            }
            // Set before the rows are counted, in mirror image to collapsing.
            Node->States.Include(vsExpanded);
            AdjustTotalHeight(Node, heightDelta, true);
            if (IsFullyVisible(Node)) FVisibleCount += CountVisibleChildren(Node);
            DoExpanded(Node);
        }
    }
    if (!changed) return;
    InvalidateCache();
    cacheDropped = true;
    if (FUpdateCount > 0) return;
    ValidateCache();
    if (Node->FirstChild) {
        UpdateScrollBars(true);
        if (HandleAllocated()) {
            if (Node->States.Contains(vsExpanded) && FOptions->AutoOptions().Contains(toAutoScrollOnExpand)) {
                // A subtree taller than the window cannot be shown whole, so its top is brought
                // up; a smaller one is shown by scrolling to its last child.
                if (int64_t(Node->TotalHeight) > FView->ClientHeight())
                    SetTopNode(Node);
                else
                    ScrollIntoView(Node->LastChild,
                                   FOptions->SelectionOptions().Contains(toCenterScrollIntoView), false);
            }
            // If the top node is still the same, nothing has scrolled and only the part from Node
            // down needs painting.
            if (lastTop == GetTopNode())
                InvalidateToBottom(Node);
            else
                FView->Invalidate();
        }
    } else {
        InvalidateNode(Node);
    }
}

void TBaseVirtualTree::FullExpand(PVirtualNode Node) {
    if (FRoot->TotalCount <= 1) return;
    PVirtualNode stop;
    if (!Node || Node == FRoot) {
        Node = FRoot->FirstChild;
        stop = nullptr;
    } else {
        // Found before anything is expanded. It lies outside the subtree, so children created on
        // the way do not change it.
        stop = NextAfterSubtree(Node);
    }
    BeginUpdate();
    TScopeGuard end([&] { EndUpdate(); });
    // While this state is set, ToggleNode does not animate the expansions.
    DoStateChange({tsExpanding});
    TScopeGuard leave([&] { DoStateChange({}, {tsExpanding}); });
    EnsureInitialized(Node);
    while (Node && Node != stop) {
        // Expanding comes before stepping on, so the walk then enters the children that were just
        // created. A node whose expansion the owner refuses does not stop it.
        if (!Node->States.Contains(vsExpanded)) ToggleNode(Node);
        Node = GetNext(Node);
    }
}

void TBaseVirtualTree::FullCollapse(PVirtualNode Node) {
    if (FRoot->TotalCount <= 1) return;
    if (!Node) Node = FRoot;
    BeginUpdate();
    TScopeGuard end([&] { EndUpdate(); });
    DoStateChange({tsCollapsing});
    TScopeGuard leave([&] { DoStateChange({}, {tsCollapsing}); });
    auto collapsible = [](PVirtualNode n) {
        return n->States.Contains(vsExpanded) && n->States.Contains(vsHasChildren);
    };
    // Walks backwards, so deeper nodes collapse before their parents. The steps initialise
    // nothing, as a collapse needs no new nodes.
    PVirtualNode run = GetLastVisibleNoInit(Node);
    while (run && run != Node) {
        if (collapsible(run)) ToggleNode(run);
        run = GetPreviousNoInit(run);
    }
    if (Node != FRoot && collapsible(Node)) ToggleNode(Node);
}

// Returns 0 for null and the root. With variable heights the first call for a node initialises and
// measures it, so this getter can run handlers and change the totals.
uint32_t TBaseVirtualTree::GetNodeHeight(PVirtualNode Node) {
    if (!Node || Node == FRoot) return 0;
    if (FOptions->MiscOptions().Contains(toVariableNodeHeight)) {
        EnsureInitialized(Node);
        MeasureItemHeight(nullptr, Node);
    }
    return Node->NodeHeight;
}

void TBaseVirtualTree::MeasureItemHeight(TCanvas* Canvas, PVirtualNode Node) {
    if (Node->States.Contains(vsHeightMeasured)) return;
    // Set before the handler is asked, so a handler that calls GetNodeHeight for this node gets
    // the present height and does not recurse.
    Node->States.Include(vsHeightMeasured);
    int height = Node->NodeHeight;
    DoMeasureItem(Canvas, Node, height);
    // A negative answer counts as 0, and SetNodeHeight caps the upper end. On a read-only tree the
    // node keeps its old height.
    if (height != Node->NodeHeight) SetNodeHeight(Node, uint32_t(std::max(height, 0)));
}

void TBaseVirtualTree::SetNodeHeight(PVirtualNode Node, uint32_t Value) {
    StopWorkerHere();
    if (!Node || Node == FRoot || ReadOnly()) return;
    Value = std::min(Value, MaxNodeHeight);
    if (Value == Node->NodeHeight) return;
    // Signed, since a node can shrink: from 30 to 18 the totals change by -12.
    int64_t difference = int64_t(Value) - int64_t(Node->NodeHeight);
    Node->NodeHeight = uint16_t(Value);
    AdjustTotalHeight(Node, difference, true);
    FView->UpdateEditBounds();
    // The totals are already right here. During validation the cache must not be dropped from
    // under the running pass, and a node that is not showing moves no row.
    if (FStates.Contains(tsValidating) || !IsFullyVisible(Node)) return;
    InvalidateCache();
    if (FUpdateCount == 0) {
        ValidateCache();
        InvalidateToBottom(Node);
        UpdateScrollBars(true);
    }
}

// Works out vsNoVisibleChild from the list as it stands; the search ends at the first visible
// child. A node that announces children but has none yet does not get the flag, while one without
// any does.
void TBaseVirtualTree::DetermineHiddenChildrenFlag(PVirtualNode Node) {
    if (Node->FirstChild) {
        bool anyVisible = false;
        for (PVirtualNode child = Node->FirstChild; child && !anyVisible; child = child->NextSibling)
            anyVisible = child->States.Contains(vsVisible);
        if (anyVisible)
            Node->States.Exclude(vsNoVisibleChild);
        else
            Node->States.Include(vsNoVisibleChild);
    } else if (Node->States.Contains(vsHasChildren)) {
        Node->States.Exclude(vsNoVisibleChild);
    } else {
        Node->States.Include(vsNoVisibleChild);
    }
}

// Visits existing nodes only and initialises none. Each visit may look through a whole child list,
// so this is meant for one run after many changes.
void TBaseVirtualTree::DetermineHiddenChildrenFlagAllNodes() {
    for (PVirtualNode run = GetFirstNoInit(); run; run = GetNextNoInit(run))
        DetermineHiddenChildrenFlag(run);
}
