// The tree's drag manager: the drop target registered for its window and
// the drag source of the drags it starts.
#pragma once

#include <memory>

#include "controls/vtree/VirtualTrees.h"
#include "platform/gui/DragDrop.h"

// What the tree asks of its drag manager beside being the drop target and
// the drag source; an owner may give the tree its own (OnCreateDragManager).
class IVTDragManager : public IDropTarget, public IDropSource {
public:
    // The drop-target helper, when there is one, hears that the drag left.
    virtual void NotifyHelperLeave() = 0;
    // The data of the drag over the tree, or a new data object of the tree.
    virtual std::shared_ptr<IDataObject> DragDataObject() = 0;
    // The tree of this process the drag over the owner comes from.
    virtual TBaseVirtualTree* SourceTree() const = 0;
    virtual bool HasTargetHelper() const = 0;
    virtual bool IsOverTree() const = 0;
};

class TVTDragManager : public IVTDragManager {
public:
    explicit TVTDragManager(TBaseVirtualTree* AOwner) : FOwner(AOwner) {}

    HRESULT DragEnter(const std::shared_ptr<IDataObject>& Data, unsigned KeyState, const TPoint& Pt,
                      uint32_t& Effect) override;
    HRESULT DragOver(unsigned KeyState, const TPoint& Pt, uint32_t& Effect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(const std::shared_ptr<IDataObject>& Data, unsigned KeyState, const TPoint& Pt,
                 uint32_t& Effect) override;

    HRESULT QueryContinueDrag(bool EscapePressed, unsigned KeyState) override;
    HRESULT GiveFeedback(uint32_t Effect) override;

    // There is no drop-target helper here: the tree draws its own picture.
    void NotifyHelperLeave() override {}
    std::shared_ptr<IDataObject> DragDataObject() override;
    // Only while the source tree lives.
    TBaseVirtualTree* SourceTree() const override;
    bool HasTargetHelper() const override { return false; }
    bool IsOverTree() const override { return FIsOverTree; }
    // The owner is going: the manager answers nothing from now on.
    void Detach() { FOwner = nullptr; }

private:
    TBaseVirtualTree* FOwner;
    // The source by token, so that a source tree freed during the drag is never used.
    uint32_t FSourceToken = 0;
    bool FIsOverTree = false;
    std::shared_ptr<IDataObject> FReceivedDataObject;
};
