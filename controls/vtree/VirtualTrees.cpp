// The tree's construction and destruction, its properties and option sets,
// and the raising of its errors.
#include "controls/vtree/VirtualTrees.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "controls/vtree/VirtualTreesHintWindow.h"
#include "controls/vtree/VirtualTreesStore_p.h"
#include "controls/vtree/VirtualTreesWorker.h"
#include "controls/vtree/VirtualTrees_p.h"
#include "platform/rtl/ScopeGuard.h"

using VTPrivate::MaxNodeHeight;
using VTPrivate::NoView;

namespace {

// The three default sets seed a new options object in its constructor. They count for the tree's
// first options object alone: one that SetOptionsObject puts in its place takes over the current
// values instead.
constexpr TVTPaintOptions DefaultPaintOptions{toShowButtons,   toShowDropmark, toShowRoot,
                                              toShowTreeLines, toThemeAware,   toUseBlendedImages};
constexpr TVTAutoOptions DefaultAutoOptions{toAutoDropExpand, toAutoScrollOnExpand, toAutoTristateTracking,
                                            toAutoDeleteMovedNodes};
constexpr TVTMiscOptions DefaultMiscOptions{toAcceptOLEDrop, toFullRepaintOnResize, toInitOnSave,
                                            toToggleOnDblClick, toWheelPanning};

} // namespace

// Code travels in the exception's HelpContext, so a handler can tell errors apart by number
// without comparing message text.
void RaiseTreeError(const AnsiString& Message, int Code) {
    EVirtualTreeError e(Message);
    e.HelpContext = Code;
    throw e;
}

// ---- Options -----------------------------------------------------------------------------

TCustomVirtualTreeOptions::TCustomVirtualTreeOptions(TBaseVirtualTree* AOwner)
    : FOwner(AOwner), FPaintOptions(DefaultPaintOptions), FAutoOptions(DefaultAutoOptions),
      FMiscOptions(DefaultMiscOptions) {}

void TCustomVirtualTreeOptions::SetPaintOptions(TVTPaintOptions Value) {
    if (Value == FPaintOptions) return;
    TVTPaintOptions old = FPaintOptions;
    FPaintOptions = Value;
    // The value is already stored at this point, so an options object without an owner, a loading
    // tree or one without a window keeps the setting and skips just the redraw.
    if (!FOwner || FOwner->IsLoading() || !FOwner->HandleAllocated()) return;
    // A change of toThemeAware takes the way of a desktop theme change; any other paint option
    // needs no more than a repaint.
    if (old.Contains(toThemeAware) != Value.Contains(toThemeAware))
        FOwner->WMThemeChanged();
    else
        FOwner->InvalidateView();
}

void TCustomVirtualTreeOptions::SetAnimationOptions(TVTAnimationOptions Value) {
    FAnimationOptions = Value;
}

void TCustomVirtualTreeOptions::SetAutoOptions(TVTAutoOptions Value) {
    if (Value == FAutoOptions) return;
    TVTAutoOptions old = FAutoOptions;
    FAutoOptions = Value;
    // Of the auto options toAutoSpanColumns alone asks for a repaint here; a change of the others
    // is stored and leaves the window as it is.
    if (FOwner && old.Contains(toAutoSpanColumns) != Value.Contains(toAutoSpanColumns) &&
        !FOwner->IsLoading() && FOwner->HandleAllocated())
        FOwner->InvalidateView();
}

void TCustomVirtualTreeOptions::SetSelectionOptions(TVTSelectionOptions Value) {
    if (Value == FSelectionOptions) return;
    TVTSelectionOptions old = FSelectionOptions;
    FSelectionOptions = Value;
    if (!FOwner) return;
    // Switching toMultiSelect either way drops the selection. The two constraints do so only when
    // they are turned on, since the nodes selected until then may lie on different levels or under
    // different parents; turning a constraint off leaves a selection that still fits.
    if (old.Contains(toMultiSelect) != Value.Contains(toMultiSelect) ||
        (!old.Contains(toLevelSelectConstraint) && Value.Contains(toLevelSelectConstraint)) ||
        (!old.Contains(toSiblingSelectConstraint) && Value.Contains(toSiblingSelectConstraint)))
        FOwner->ClearSelection();
    // Without toExtendedFocus the focus belongs to the main column. With the main column 0 and the
    // focus in column 2, turning the option off moves the focus to column 0 and repaints.
    if (old.Contains(toExtendedFocus) && !Value.Contains(toExtendedFocus) && FOwner->FFocusedColumn > 0 &&
        FOwner->HandleAllocated()) {
        FOwner->FFocusedColumn = FOwner->GetMainColumn();
        FOwner->InvalidateView();
    }
    // Covers what the branch above passes over, such as a tree without a window, so that after a
    // change the focused column is the main column whenever toExtendedFocus is off.
    if (!Value.Contains(toExtendedFocus)) FOwner->FFocusedColumn = FOwner->GetMainColumn();
}

void TCustomVirtualTreeOptions::SetMiscOptions(TVTMiscOptions Value) {
    if (Value == FMiscOptions) return;
    TVTMiscOptions old = FMiscOptions;
    FMiscOptions = Value;
    if (!FOwner || FOwner->IsLoading() || !FOwner->HandleAllocated()) return;
    if (old.Contains(toCheckSupport) != Value.Contains(toCheckSupport)) FOwner->InvalidateView();
    // In the form designer the options are stored and check boxes repainted, but the window is
    // neither made again nor told to accept drops.
    if (FOwner->ComponentState() & csDesigning) return;
    if (old.Contains(toFullRepaintOnResize) != Value.Contains(toFullRepaintOnResize))
        FOwner->View()->RecreateWindow();
    if (old.Contains(toAcceptOLEDrop) != Value.Contains(toAcceptOLEDrop))
        FOwner->View()->AcceptOLEDropChanged(Value.Contains(toAcceptOLEDrop));
}

// Copies through the setters rather than field by field, so the tree that owns Dest reacts to each
// set that differs: it repaints, may lose its selection or may get a new window.
void TCustomVirtualTreeOptions::AssignTo(TPersistent* Dest) {
    if (auto* d = dynamic_cast<TCustomVirtualTreeOptions*>(Dest)) {
        d->SetPaintOptions(FPaintOptions);
        d->SetAnimationOptions(FAnimationOptions);
        d->SetAutoOptions(FAutoOptions);
        d->SetSelectionOptions(FSelectionOptions);
        d->SetMiscOptions(FMiscOptions);
        return;
    }
    TPersistent::AssignTo(Dest);
}

// ---- Construction ------------------------------------------------------------------------

TBaseVirtualTree::TBaseVirtualTree(TComponent* AOwner)
    : TCustomControl(AOwner), FView(&NoView), FNodeStore(std::make_unique<VTPrivate::TNodeStore>()) {
    // FView points at the do-nothing view until here, so calls made during construction have an
    // object to go to. FWindowView owns the window's view; FView merely borrows it.
    FWindowView = CreateTreeWindowView(this);
    FView = FWindowView.get();
    SetControlStyle(ControlStyle() | csOpaque);
    SetTabStop(true);
    FSingletonNodeArray.resize(1);
    CreateParts();
    // Virtual calls in a constructor reach this class's own versions, so the parts made here are
    // of the base classes whatever a descendant overrides. That is why a descendant has to call
    // ApplyClassFactories again.
    ApplyClassFactories();
    InitImageChangeLinks();
    InitRootNode(0);
    if (TreeWorkerEnabled()) {
        AttachWorkerThread();
        // Remembered so that the destructor detaches exactly when the tree was attached, without
        // asking TreeWorkerEnabled again.
        FWorkerAttached = true;
    }
}

TBaseVirtualTree::~TBaseVirtualTree() {
    // First, so the worker reads nothing that the steps below change.
    if (FWorkerAttached) {
        DetachWorkerThread(this);
        FWorkerAttached = false;
        DropWaitingMessages(this);
    }
    Destroying();
    if (FStates.Contains(tsInAnimation)) NoteTreeGoneWhileAnimating();
    ShutDownDataTransfer();
    {
        // The read-only option is lifted for good here, not put back as WithoutReadOnly does, so
        // that it cannot keep the nodes from being cleared below.
        TVTMiscOptions misc = FOptions->MiscOptions();
        misc.Exclude(toReadOnly);
        FOptions->FMiscOptions = misc;
    }
    InterruptValidation();
    StopWheelPanning();
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
        // By now a descendant's part is already destroyed: Clear and the virtual calls it makes
        // run in the versions of this class, and a descendant's override is not reached.
        Clear();
    } catch (...) {
        // A handler failed while the tree dies; what is left is freed without events.
    }
    // What a failed Clear left goes with its blocks, without events.
    FNodeStore->ReleaseAll();
    // The root is not one of the store's blocks: it is released by itself, with free.
    std::free(FRoot);
    FRoot = nullptr;
}

TVTHeaderClass TBaseVirtualTree::GetHeaderClass() const {
    return TVTHeaderClass::Of<TVTHeader>();
}

TVirtualTreeColumnClass TBaseVirtualTree::GetColumnClass() const {
    return TVirtualTreeColumnClass::Of<TVirtualTreeColumn>();
}

TTreeOptionsClass TBaseVirtualTree::GetOptionsClass() const {
    return TTreeOptionsClass::Of<TCustomVirtualTreeOptions>();
}

// Makes the header and the options again only when there are none or their class does not match
// the one asked for, so a repeated call keeps matching objects. A replaced object is destroyed,
// and pointers got earlier from Header() or TreeOptions() then dangle.
void TBaseVirtualTree::ApplyClassFactories() {
    const TVTHeaderClass header = GetHeaderClass();
    if (!FHeader || !header.IsClassOf(*FHeader)) {
        std::unique_ptr<TVTHeader> made = header.Create(this);
        // The settings move over while the old header still exists; the assignment below destroys
        // it.
        if (FHeader) made->Assign(FHeader.get());
        FHeader = std::move(made);
    }
    FHeader->ApplyColumnsClass();
    const TTreeOptionsClass options = GetOptionsClass();
    if (!FOptions || !options.IsClassOf(*FOptions)) SetOptionsObject(options.Create(this));
}

void TBaseVirtualTree::ChangeScale(int M, int D) {
    // While a form loads, the scaling applies only if tsNeedScale is set, which
    // SetDefaultNodeHeight does once it has changed the height.
    if (M != D && FOptions->AutoOptions().Contains(toAutoChangeScale) &&
        (!IsLoading() || FStates.Contains(tsNeedScale))) {
        // A height of 20 scaled by 144/96 becomes 30. A result of 0 or less is passed as 0, which
        // SetDefaultNodeHeight replaces with StandardNodeHeight.
        SetDefaultNodeHeight(uint32_t(std::max(0, MulDiv(int(FDefaultNodeHeight), M, D))));
        FHeader->ChangeScale(M, D);
    }
    TCustomControl::ChangeScale(M, D);
}

// The first object is taken as it is. A later one gets the five sets written straight into its
// fields, past the setters, so the exchange itself causes no repaint, no cleared selection and no
// new window.
void TBaseVirtualTree::SetOptionsObject(std::unique_ptr<TCustomVirtualTreeOptions> Options) {
    if (!FOptions) {
        FOptions = std::move(Options);
        return;
    }
    Options->FPaintOptions = FOptions->FPaintOptions;
    Options->FAnimationOptions = FOptions->FAnimationOptions;
    Options->FAutoOptions = FOptions->FAutoOptions;
    Options->FSelectionOptions = FOptions->FSelectionOptions;
    Options->FMiscOptions = FOptions->FMiscOptions;
    FOptions = std::move(Options);
}

// Nil goes back to the tree's own window view, so FView is not null and its callers need no check.
// A view passed in is borrowed: its owner must keep it alive until another is set.
void TBaseVirtualTree::SetView(IVTView* View) {
    FView = View ? View : FWindowView.get();
}

// The whole set of misc options is put back, not toReadOnly alone, so any misc option that Step
// changes returns to its earlier value. The guard restores it also when Step throws.
void TBaseVirtualTree::WithoutReadOnly(const std::function<void()>& Step) {
    const TVTMiscOptions misc = FOptions->FMiscOptions;
    FOptions->FMiscOptions.Exclude(toReadOnly);
    TScopeGuard restore([&] { FOptions->FMiscOptions = misc; });
    Step();
}

// ---- Properties --------------------------------------------------------------------------

void TBaseVirtualTree::SetNodeDataSize(int Value) {
    // Anything below UnsettledNodeDataSize counts as that value, which is also what a new tree
    // starts with.
    Value = std::max(Value, UnsettledNodeDataSize);
    if (Value == FNodeDataSize) return;
    FNodeDataSize = Value;
    if (IsLoading() || (ComponentState() & csDesigning)) return;
    // Read before Clear empties the root. Only the number of top-level nodes survives a change of
    // size; their data and the levels below them are gone.
    uint32_t count = FRoot->ChildCount;
    // The old blocks have the old size, so they go even on a read-only tree.
    WithoutReadOnly([&] {
        // The top level comes back also when a free handler fails.
        TScopeGuard rebuild([&] { SetRootNodeCount(count); });
        Clear();
    });
}

void TBaseVirtualTree::SetBackgroundOffsetX(int Value) {
    if (Value == FBackgroundOffsetX) return;
    FBackgroundOffsetX = Value;
    InvalidateView();
}

void TBaseVirtualTree::SetBackgroundOffsetY(int Value) {
    if (Value == FBackgroundOffsetY) return;
    FBackgroundOffsetY = Value;
    InvalidateView();
}

void TBaseVirtualTree::SetBottomSpace(uint32_t Value) {
    if (Value == FBottomSpace) return;
    FBottomSpace = Value;
    UpdateVerticalScrollBar(true);
}

void TBaseVirtualTree::SetAnimationDuration(uint32_t Value) {
    FAnimationDuration = Value;
    // The duration and the option move together: 0 excludes toAnimatedToggle and any other value
    // includes it, even if the option had been set differently before.
    TVTAnimationOptions a = FOptions->AnimationOptions();
    if (Value != 0)
        a.Include(toAnimatedToggle);
    else
        a.Exclude(toAnimatedToggle);
    FOptions->SetAnimationOptions(a);
}

void TBaseVirtualTree::SetDefaultNodeHeight(uint32_t Value) {
    if (Value == 0) Value = StandardNodeHeight;
    Value = std::min(Value, MaxNodeHeight);
    if (Value == FDefaultNodeHeight) return;
    DoStateChange({tsNeedScale});
    // Signed, because the height may shrink: from 30 to 18 the delta is -12, which would wrap
    // around in unsigned arithmetic. Only the root's own height and the total move by it; nodes
    // that exist keep the height they have.
    int64_t delta = int64_t(Value) - int64_t(FDefaultNodeHeight);
    FRoot->TotalHeight = uint64_t(int64_t(FRoot->TotalHeight) + delta);
    FRoot->NodeHeight = uint16_t(int64_t(FRoot->NodeHeight) + delta);
    FDefaultNodeHeight = Value;
    InvalidateCache();
    // Inside an update block, while loading or without a window just the numbers change. Otherwise
    // the positions are rebuilt first, since the scroll bars and the scroll to the focused node
    // are worked out from them.
    if (FUpdateCount == 0 && HandleAllocated() && !IsLoading()) {
        ValidateCache();
        UpdateScrollBars(true);
        if (FFocusedNode)
            ScrollIntoView(FFocusedNode, FOptions->SelectionOptions().Contains(toCenterScrollIntoView), true);
        FView->Invalidate();
    }
}

void TBaseVirtualTree::SetIndent(uint32_t Value) {
    if (Value == FIndent) return;
    FIndent = Value;
    if (!IsLoading() && FUpdateCount == 0 && HandleAllocated()) {
        UpdateScrollBars(true);
        FView->Invalidate();
    }
}

void TBaseVirtualTree::SetMargin(int Value) {
    if (Value == FMargin) return;
    FMargin = Value;
    if (!IsLoading()) InvalidateView();
}

void TBaseVirtualTree::SetTextMargin(int Value) {
    if (Value == FTextMargin) return;
    FTextMargin = Value;
    if (!IsLoading()) InvalidateView();
}

void TBaseVirtualTree::SetNodeAlignment(TVTNodeAlignment Value) {
    if (Value == FNodeAlignment) return;
    FNodeAlignment = Value;
    if (!(ComponentState() & csReading)) InvalidateView();
}

void TBaseVirtualTree::SetSelectionCurveRadius(uint32_t Value) {
    if (Value == FSelectionCurveRadius) return;
    FSelectionCurveRadius = Value;
    if (!IsLoading()) InvalidateView();
}

void TBaseVirtualTree::SetTreeOptions(TCustomVirtualTreeOptions* Value) {
    // The tree keeps its own options object and copies the values of Value into it through
    // AssignTo and the setters; Value is not adopted.
    FOptions->Assign(Value);
}

void TBaseVirtualTree::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TBaseVirtualTree*>(Source);
    if (!source || ReadOnly()) {
        TComponent::Assign(Source);
        return;
    }
    // Settings only: nodes and their data stay with their tree.
    SetAlign(source->Align());
    SetAnchors(source->Anchors());
    AutoScrollDelay = source->AutoScrollDelay;
    AutoScrollInterval = source->AutoScrollInterval;
    SetBackground(source->Background());
    SetBevelEdges(source->BevelEdges());
    SetBevelInner(source->BevelInner());
    SetBevelKind(source->BevelKind());
    SetBevelOuter(source->BevelOuter());
    SetBevelWidth(source->BevelWidth());
    SetBiDiMode(source->BiDiMode());
    SetBorderStyle(source->BorderStyle());
    SetBorderWidth(source->BorderWidth());
    ChangeDelay = source->ChangeDelay;
    SetCheckImageKind(source->CheckImageKind());
    SetColor(source->Color());
    SetColors(source->Colors());
    Constraints()->Assign(source->Constraints());
    SetCtl3D(source->Ctl3D());
    SetDefaultNodeHeight(source->DefaultNodeHeight());
    DefaultPasteMode = source->DefaultPasteMode;
    DragImageKind = source->DragImageKind;
    SetDragKind(source->DragKind());
    SetDragCursor(source->DragCursor());
    SetDragMode(source->DragMode());
    SetEnabled(source->Enabled());
    Font()->Assign(source->Font());
    FHeader->Assign(source->Header());
    HintAnimation = source->HintAnimation;
    HintMode = source->HintMode;
    HotCursor = source->HotCursor;
    SetImages(source->Images());
    SetIndent(source->Indent());
    SetMargin(source->Margin());
    SetNodeAlignment(source->NodeAlignment());
    // Although no nodes are copied, this tree's own are affected: a different data size clears
    // them, and SetRootNodeCount further down brings the top level to the source's count.
    SetNodeDataSize(source->NodeDataSize());
    SetTreeOptions(source->TreeOptions());
    // The parent flags follow their values because SetBiDiMode and SetCtl3D clear them. With a
    // source that follows its parent's direction, the flag is false after SetBiDiMode and true
    // again after this line.
    SetParentBiDiMode(source->ParentBiDiMode());
    SetParentColor(source->ParentColor());
    SetParentCtl3D(source->ParentCtl3D());
    SetParentFont(source->ParentFont());
    SetParentShowHint(source->ParentShowHint());
    SetPopupMenu(source->PopupMenu());
    SetRootNodeCount(source->GetRootNodeCount());
    SetScrollBarOptions(source->ScrollBarOptions());
    SetShowHint(source->ShowHint());
    SetStateImages(source->StateImages());
    // A tab order is a place among siblings: none without a parent.
    if (Parent()) SetTabOrder(source->TabOrder());
    SetTabStop(source->TabStop());
    SetVisible(source->Visible());
    SetSelectionCurveRadius(source->SelectionCurveRadius());
    SelectionBlendFactor = source->SelectionBlendFactor;
}

void TBaseVirtualTree::SetRootNodeCount(uint32_t Value) {
    if (IsLoading()) {
        // While loading, the count is only parked in the root, with no nodes behind it; the state
        // tells Loaded to make them.
        FRoot->ChildCount = Value;
        DoStateChange({tsNeedRootCountUpdate});
        return;
    }
    if (Value == FRoot->ChildCount) return;
    BeginUpdate();
    // Closes the update block also when SetChildCount throws, for instance from a handler;
    // otherwise the update count would stay raised.
    TScopeGuard end([&] { EndUpdate(); });
    InterruptValidation();
    SetChildCount(FRoot, Value);
}

void TBaseVirtualTree::Loaded() {
    ResolveNamedReferences();
    if (FStates.Contains(tsNeedRootCountUpdate) && FRoot->ChildCount != 0) {
        DoStateChange({}, {tsNeedRootCountUpdate});
        WithoutReadOnly([&] {
            uint32_t count = FRoot->ChildCount;
            // Back to 0, the number of nodes that really exist. With a parked count of 5,
            // SetChildCount then goes from 0 to 5 instead of finding 5 already there.
            FRoot->ChildCount = 0;
            BeginUpdate();
            TScopeGuard end([&] { EndUpdate(); });
            SetChildCount(FRoot, count);
        });
    }
    // The columns' loaded positions become the position map.
    FHeader->ClampMainColumn();
    TVirtualTreeColumns* columns = FHeader->Columns();
    // A sort column a form file names beyond its columns sorts nothing.
    if (FHeader->FSortColumn >= columns->Count()) FHeader->FSortColumn = NoColumn;
    // The loaded positions come first, so that a reordering for the reading direction starts from
    // them; fitting the auto-size column waits until the header's frame has been worked out.
    columns->ApplyLoadedPositions();
    if (FOptions->AutoOptions().Contains(toAutoBidiColumnOrdering))
        columns->ResetOrder(UseRightToLeftAlignment());
    FHeader->RecomputeHeaderFrame();
    if (FHeader->Options().Contains(hoAutoResize)) columns->FitAutoSizeColumn(true);
}

// ---- Properties of columns, colours and images ------------------------------------------

void TBaseVirtualTree::SetAlignment(TAlignment Value) {
    if (Value == FAlignment) return;
    FAlignment = Value;
    if (!IsLoading()) InvalidateView();
}

void TBaseVirtualTree::SetBiDiMode(TBiDiMode Value) {
    // Cleared even when the value stays the same: setting a direction is enough to stop following
    // the parent.
    FParentBiDiMode = false;
    if (Value == FBiDiMode) return;
    FBiDiMode = Value;
    TVirtualTreeColumns* columns = FHeader->Columns();
    for (int i = 0; i < columns->Count(); ++i)
        columns->GetItem(i)->SyncBiDiModeFromTree();
    CMBiDiModeChanged();
}

void TBaseVirtualTree::CMBiDiModeChanged() {
    // The bar shows the offset as seen from the new side.
    if (!IsLoading()) UpdateHorizontalScrollBar(false);
    if (FOptions->AutoOptions().Contains(toAutoBidiColumnOrdering))
        FHeader->Columns()->ResetOrder(UseRightToLeftAlignment());
    FHeader->RepaintHeader();
    InvalidateView();
}

void TBaseVirtualTree::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    FView->RecreateWindow();
}

// Every part of the frame changes the client area, as a new window would.
void TBaseVirtualTree::SetBorderWidth(int Value) {
    Value = std::max(Value, 0);
    if (Value == FBorderWidth) return;
    FBorderWidth = Value;
    FView->RecreateWindow();
}

void TBaseVirtualTree::SetCtl3D(bool Value) {
    FParentCtl3D = false;
    if (Value == FCtl3D) return;
    FCtl3D = Value;
    // Only bsSingle looks different with and without Ctl3D, so with another border style the
    // window can stay.
    if (FBorderStyle == TBorderStyle::bsSingle) FView->RecreateWindow();
}

void TBaseVirtualTree::SetParentBiDiMode(bool Value) {
    // Only the flag changes here; the direction in use stays until the parent's next change.
    FParentBiDiMode = Value;
}

void TBaseVirtualTree::SetParentCtl3D(bool Value) {
    if (!Value) {
        FParentCtl3D = false;
        return;
    }
    // SetCtl3D clears FParentCtl3D, so the flag has to be set after it.
    SetCtl3D(true);
    FParentCtl3D = true;
}

void TBaseVirtualTree::SetBevelKind(TBevelKind Value) {
    if (Value == FBevelKind) return;
    FBevelKind = Value;
    FView->RecreateWindow();
}

void TBaseVirtualTree::SetBevelEdges(TBevelEdges Value) {
    // Bits other than the four edges are dropped before the comparison, so a value that differs
    // only in them does not cause a new window.
    Value &= beLeft | beTop | beRight | beBottom;
    if (Value == FBevelEdges) return;
    FBevelEdges = Value;
    FView->RecreateWindow();
}

void TBaseVirtualTree::SetBevelInner(TBevelCut Value) {
    if (Value == FBevelInner) return;
    FBevelInner = Value;
    FView->RecreateWindow();
}

void TBaseVirtualTree::SetBevelOuter(TBevelCut Value) {
    if (Value == FBevelOuter) return;
    FBevelOuter = Value;
    FView->RecreateWindow();
}

void TBaseVirtualTree::SetBevelWidth(int Value) {
    Value = std::max(Value, 1);
    if (Value == FBevelWidth) return;
    FBevelWidth = Value;
    FView->RecreateWindow();
}

void TBaseVirtualTree::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    TVirtualTreeColumns* columns = FHeader->Columns();
    for (int i = 0; i < columns->Count(); ++i)
        columns->GetItem(i)->SyncColorFromTree();
    InvalidateView();
}

void TBaseVirtualTree::SetImages(TCustomImageList* Value) {
    if (Value == FImages) return;
    TCustomImageList* old = FImages;
    FImages = Value;
    // FImages must already hold the new list here: the old one is let go only once no slot refers
    // to it, and the same list may also serve as StateImages or in the header. The tree borrows
    // its lists and does not free them.
    FollowImageList(FImageChangeLink, old, Value);
    if (!IsLoading()) InvalidateView();
}

void TBaseVirtualTree::SetStateImages(TCustomImageList* Value) {
    if (Value == FStateImages) return;
    TCustomImageList* old = FStateImages;
    FStateImages = Value;
    FollowImageList(FStateChangeLink, old, Value);
    if (HandleAllocated() && !IsLoading()) InvalidateView();
}
