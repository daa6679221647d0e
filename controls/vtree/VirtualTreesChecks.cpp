// Check boxes, three-state boxes, radio buttons and push buttons: the next
// state of a click, the change with its propagation down to the children and
// up to the parents, and the image that shows a state.
#include "controls/vtree/VirtualTrees.h"

#include "controls/vtree/VirtualTrees_p.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

// The box types are the two that exchange state with parents and children; radio and push buttons
// are passed over wherever states spread or are counted.
bool IsBox(uint8_t Type) {
    return Type == ctCheckBox || Type == ctTriStateCheckBox;
}

// Maps a pressed state to the resting state under it; the default branch hands a resting state
// back unchanged, so applying it twice does no harm.
TCheckState NormalForm(TCheckState State) {
    switch (State) {
    case csUncheckedPressed:
        return csUncheckedNormal;
    case csCheckedPressed:
        return csCheckedNormal;
    case csMixedPressed:
        return csMixedNormal;
    default:
        return State;
    }
}

TCheckState PressedForm(TCheckState State) {
    switch (State) {
    case csUncheckedNormal:
        return csUncheckedPressed;
    case csCheckedNormal:
        return csCheckedPressed;
    case csMixedNormal:
        return csMixedPressed;
    default:
        return State;
    }
}

} // namespace

namespace VTPrivate {

// Gives the file-local helper external linkage, so that code outside this file can use the same
// mapping.
TCheckState CheckNormalForm(TCheckState State) {
    return NormalForm(State);
}

TCheckState CheckPressedForm(TCheckState State) {
    return PressedForm(State);
}

} // namespace VTPrivate

// Changes the type alone: CheckState keeps its value and nothing spreads to parents or children.
void TBaseVirtualTree::SetCheckType(PVirtualNode Node, TCheckType Value) {
    if (!Node || Node == FRoot || Node->CheckType == Value) return;
    Node->CheckType = uint8_t(Value);
    InvalidateNode(Node);
}

// DoChecking may veto the change; only after its consent does DoCheckClick carry it out. A
// disabled node keeps its state, which is why CheckStateChange counts the children again after
// setting them.
void TBaseVirtualTree::SetCheckState(PVirtualNode Node, TCheckState Value) {
    if (!Node || Node == FRoot || Node->CheckState == Value || Node->States.Contains(vsDisabled)) return;
    if (DoChecking(Node, Value)) DoCheckClick(Node, Value);
}

// Anything but csCheckedNormal turns a box on, so a mixed box goes to checked first and to
// unchecked on the next click. A radio button can't be clicked off, and a push button comes back
// to rest.
TCheckState TBaseVirtualTree::NextCheckState(TCheckType CheckType, TCheckState CheckState) {
    switch (CheckType) {
    case ctCheckBox:
    case ctTriStateCheckBox:
        return CheckState == csCheckedNormal ? csUncheckedNormal : csCheckedNormal;
    case ctRadioButton:
        return csCheckedNormal;
    case ctButton:
        return csUncheckedNormal;
    default:
        return CheckState;
    }
}

bool TBaseVirtualTree::CheckStateChange(PVirtualNode Node, TCheckState NewCheckState) {
    // vsCheckChanging marks a node whose change is under way. Refusing a second entry stops a
    // change from running in circles between a parent and its children.
    if (!Node || Node == FRoot || Node->States.Contains(vsCheckChanging)) return false;
    Node->States.Include(vsCheckChanging);
    // Changes nest, so the counter lets only the outermost one set tsCheckPropagation and only its
    // end clear it. The guard undoes both marks on each way out, exceptions included.
    if (FCheckPropagationCount++ == 0) DoStateChange({tsCheckPropagation});
    TScopeGuard done([&] {
        Node->States.Exclude(vsCheckChanging);
        if (--FCheckPropagationCount == 0) DoStateChange({}, {tsCheckPropagation});
    });
    EnsureInitialized(Node);
    const bool tracking = FOptions->AutoOptions().Contains(toAutoTristateTracking);
    if (tracking && Node->CheckType == ctTriStateCheckBox && Node->ChildCount > 0 &&
        (NewCheckState == csCheckedNormal || NewCheckState == csUncheckedNormal)) {
        for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling)
            if (IsBox(child->CheckType)) SetCheckState(child, NewCheckState);
        // Children can keep their old state, so the result is counted instead of assumed. Checking
        // a node with three boxes, one of them disabled and unchecked, gives checked 2 and
        // unchecked 1, hence mixed. With no checked or mixed child the requested state stands.
        int checked = 0, unchecked = 0;
        bool mixed = false;
        for (PVirtualNode child = Node->FirstChild; child; child = child->NextSibling) {
            if (!IsBox(child->CheckType)) continue;
            switch (NormalForm(TCheckState(child->CheckState))) {
            case csCheckedNormal:
                ++checked;
                break;
            case csMixedNormal:
                mixed = true;
                break;
            default:
                ++unchecked;
                break;
            }
        }
        if (mixed)
            NewCheckState = csMixedNormal;
        else if (checked > 0)
            NewCheckState = unchecked > 0 ? csMixedNormal : csCheckedNormal;
    }
    // The loop switches off Node as well, so its new state has to be stored after it.
    if (Node->CheckType == ctRadioButton && NewCheckState == csCheckedNormal) {
        // The others of the group go off silently.
        for (PVirtualNode sibling = Node->Parent->FirstChild; sibling; sibling = sibling->NextSibling)
            if (sibling->CheckType == ctRadioButton) sibling->CheckState = csUncheckedNormal;
        InvalidateView();
    }
    Node->CheckState = uint8_t(NewCheckState);
    PVirtualNode parent = Node->Parent;
    if (parent != FRoot) {
        EnsureInitialized(parent);
        // A parent that refuses keeps its state; this node's change stands and is reported.
        if (tracking && !parent->States.Contains(vsDisabled) && !parent->States.Contains(vsCheckChanging) &&
            IsBox(Node->CheckType) && parent->States.Contains(vsVisible) &&
            parent->CheckType == ctTriStateCheckBox)
            CheckParentCheckState(Node, NewCheckState);
    }
    InvalidateNode(Node);
    return true;
}

// Works out the parent's state from its boxes, taking NewCheckState for Node itself. With two of
// three checked, 2 < 3 gives mixed; three of three give checked; a single mixed box gives 0 < 1,
// also mixed. Returns false if the parent refuses.
bool TBaseVirtualTree::CheckParentCheckState(PVirtualNode Node, TCheckState NewCheckState) {
    PVirtualNode parent = Node->Parent;
    int count = 0, checked = 0;
    bool mixed = false;
    for (PVirtualNode child = parent->FirstChild; child; child = child->NextSibling) {
        if (!IsBox(child->CheckType)) continue;
        ++count;
        TCheckState state = child == Node ? NewCheckState : TCheckState(child->CheckState);
        if (state == csCheckedNormal || state == csCheckedPressed) ++checked;
        if (state == csMixedNormal) mixed = true;
    }
    TCheckState state =
        checked > 0 || mixed ? (checked < count ? csMixedNormal : csCheckedNormal) : csUncheckedNormal;
    // The parent's own change carries the news further up, once.
    if (!DoChecking(parent, state)) return false;
    DoCheckClick(parent, state);
    return true;
}

// Each look takes four images in a row: normal, hot, pressed, disabled. A pressed unchecked check
// box is 9 + 2 = 11, a disabled checked radio button 5 + 3 = 8. Disabled wins over pressed, and
// pressed over hot. Returns -1 where there is no image to draw.
int TBaseVirtualTree::GetCheckImage(PVirtualNode Node) {
    if (!Node || Node->CheckType == ctNone) return -1;
    const TCheckState state = TCheckState(Node->CheckState);
    const TCheckState normal = NormalForm(state);
    int base;
    if (normal == csMixedNormal)
        base = 17;
    else if (Node->CheckType == ctRadioButton)
        base = normal == csCheckedNormal ? 5 : 1;
    else if (Node->CheckType == ctButton)
        base = 21;
    else
        base = normal == csCheckedNormal ? 13 : 9;
    if (Node->States.Contains(vsDisabled)) return base + 3;
    if (state != normal) return base + 2;
    return Node == FCurrentHotNode ? base + 1 : base;
}

void TBaseVirtualTree::SetCheckImageKind(TCheckImageKind Value) {
    if (Value == FCheckImageKind) return;
    FCheckImageKind = Value;
    FCheckImages = Value == ckCustom ? FCustomCheckImages : GetCheckImageListFor(Value);
    // A kind without a list of its own falls back to the custom list, which may itself be null.
    if (!FCheckImages) FCheckImages = FCustomCheckImages;
    if (HandleAllocated() && FUpdateCount == 0 && !IsLoading()) FView->Invalidate();
}

void TBaseVirtualTree::SetCustomCheckImages(TCustomImageList* Value) {
    if (Value == FCustomCheckImages) return;
    // FCheckImages can be the very pointer being replaced, so it is cleared before the old list is
    // let go.
    if (FCheckImages == FCustomCheckImages) FCheckImages = nullptr;
    TCustomImageList* old = FCustomCheckImages;
    FCustomCheckImages = Value;
    FollowImageList(FCustomCheckChangeLink, old, Value);
    if (FCheckImageKind == ckCustom) FCheckImages = Value;
    if (!IsLoading()) InvalidateView();
}
