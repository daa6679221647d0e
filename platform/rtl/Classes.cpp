// The object model: components with owners, names and free notification,
// and the watch that follows one.
#include "platform/rtl/Classes.h"

#include <algorithm>
#include <typeinfo>

// Keeps components in two kinds of links: an owner's list, which decides who deletes whom, and
// free notification lists, which record pairs that must hear of each other's end. Both are kept up
// from both sides, so a destructor can undo its links without leaving a dangling pointer in the
// other object. Destruction marks the whole owned tree, notifies the watchers, deletes the owned
// components and then leaves the owner. Assignment is separate: the source is asked to copy itself
// into the target.
void TPersistent::Assign(TPersistent* Source) {
    if (Source)
        Source->AssignTo(this);
    else
        AssignTo(nullptr);
}

// Reached when no override handled the pair of classes, or when Assign was given null, so an
// unsupported assignment raises instead of passing silently.
void TPersistent::AssignTo(TPersistent* Dest) {
    (void)Dest;
    throw EConvertError("Cannot assign to this object");
}

TComponent::TComponent(TComponent* AOwner) {
    // Runs before any derived constructor, so the owner's opInsert handlers must not yet use the
    // new component as its final class.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    // Tell everyone watching us, then free what we own, newest first.
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        auto& theirs = other->FFreeNotifies;
        // The link is cut on the other side too before it is told, or its own destructor would
        // later notify this dead object.
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        // Derived destructors have already run, so receivers should compare the pointer, not use
        // it as its former class.
        other->Notification(this, TOperation::opRemove);
    }
    // The list is read afresh each round because a child's destructor may delete siblings, which
    // then take themselves out of it.
    while (!FComponents.empty()) {
        TComponent* child = FComponents.back();
        FComponents.pop_back();
        // With no owner the child does not call back into RemoveComponent, as it is already off
        // the list.
        child->FOwner = nullptr;
        delete child;
    }
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const AnsiString& NewName) {
    if (NewName == FName) return;
    if (!NewName.empty() && FOwner) {
        // The lookup ignores case, so the component may find itself when only the case changes, as
        // from "edit1" to "Edit1"; that is allowed.
        if (TComponent* other = FOwner->FindComponent(NewName); other && other != this)
            throw EComponentError("A component named " + NewName + " already exists");
    }
    FName = NewName;
}

TComponent* TComponent::FindComponent(const AnsiString& AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (SameText(c->FName, AName)) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner == this) return;
    // A component has one owner at a time: the old one is told of the removal before the new one
    // takes it.
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    Notification(AComponent, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (it == FComponents.end()) return;
    // Sent while the component is still listed and owned, so handlers can still see where it
    // belonged.
    Notification(AComponent, TOperation::opRemove);
    FComponents.erase(std::find(FComponents.begin(), FComponents.end(), AComponent));
    AComponent->FOwner = nullptr;
}

// Links both components with one call from either side; repeated calls add nothing.
void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    auto& theirs = AComponent->FFreeNotifies;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) theirs.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    FFreeNotifies.erase(std::remove(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent),
                        FFreeNotifies.end());
    auto& theirs = AComponent->FFreeNotifies;
    theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
}

void TComponent::Destroying() {
    // The flag also stops repeats: owned components marked here return at once when their own
    // destructors call this.
    if (FComponentState & csDestroying) return;
    FComponentState |= csDestroying;
    for (TComponent* c : FComponents)
        c->Destroying();
}

void TComponent::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    (void)Proc;
    (void)Root;
}

void TComponent::SetChildOrder(TComponent* Child, int Order) {
    (void)Child;
    (void)Order;
}

// Only removals travel down the owned tree. Overrides should call this version, or the components
// below them hear nothing.
void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent) {
        // Forward to owned components, as the run-time does.
        for (TComponent* c : FComponents)
            if (c != AComponent) c->Notification(AComponent, Operation);
    }
}

void TComponent::SetComponentState(unsigned Flag, bool On) {
    if (On)
        FComponentState |= Flag;
    else
        FComponentState &= ~Flag;
}

// The watch has no owner, so whoever creates it must also free it.
TComponentWatch::TComponentWatch(TComponent* Target) : TComponent(nullptr), FTarget(Target) {
    if (FTarget) FTarget->FreeNotification(this);
}

TComponentWatch::~TComponentWatch() {
    // Unlinking first keeps the base destructor from sending the target an opRemove about this
    // watch.
    if (FTarget) FTarget->RemoveFreeNotification(this);
}

void TComponentWatch::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FTarget) FTarget = nullptr;
}
