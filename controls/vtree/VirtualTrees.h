// The virtual tree: the control over a node structure with a fixed-size
// data area per node, whose content the owner supplies through events. It
// paints, takes input and scrolls through IVTView: its window's view
// (VirtualTreesWindow.cpp) once it has one, a view that does nothing before,
// so the whole tree also works without a window. The class is declared here
// once; its members are defined in VirtualTrees*.cpp and
// VTAccessibilityFactory.cpp, one source per concern, and the class's
// sections follow those sources.
#pragma once

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Collections.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/SysUtils.h"

#include "controls/vtree/VirtualTreesTypes.h"

// ---- The view the model talks to ---------------------------------------------

// What the model asks of the window that shows it. The tree works without a
// window: the default implementation does nothing and reports no window.
class IVTView {
public:
    virtual ~IVTView() = default;
    virtual bool HandleAllocated() const { return false; }
    virtual void Invalidate() {}
    virtual void InvalidateNode(PVirtualNode) {}
    virtual void InvalidateToBottom(PVirtualNode) {}
    virtual void RepaintNode(PVirtualNode) {}
    virtual void SetRedraw(bool) {}
    virtual void CancelHint() {}
    virtual void UpdateEditBounds() {}
    virtual void SetTimer(unsigned /*TimerID*/, unsigned /*Milliseconds*/) {}
    virtual void KillTimer(unsigned /*TimerID*/) {}
    // The timers' clock, in milliseconds.
    virtual int64_t TickCount() const { return 0; }
    // Animations slide pieces of a picture of the window taken before a
    // change: ShowSlides puts them over the window's own painting until
    // DropPicture. Scrolling the window drops the picture; a scroll bar that
    // comes or goes only clips it.
    virtual void TakePicture() {}
    virtual void ShowSlides(std::vector<TVTSlide> /*Slides*/) {}
    virtual void DropPicture() {}
    virtual void RecreateWindow() {}
    virtual void AcceptOLEDropChanged(bool /*Accept*/) {}
    virtual void NotifyAccessibleStateChange() {}
    virtual void NotifyAccessibleFocus() {}
    virtual int ClientHeight() const { return 0; }

    // Geometry, metrics and input state of the window.
    virtual int ClientWidth() const { return 0; }
    // The width of a vertical and the height of a horizontal scroll bar.
    virtual int ScrollBarSize() const { return 0; }
    // Pixels the mouse moves with a button held before a drag starts.
    virtual int DragThreshold() const { return 4; }
    virtual int WheelScrollLines() const { return 3; }
    // The mouse cursor in client coordinates.
    virtual TPoint CursorPos() const { return TPoint{-1, -1}; }
    virtual TShiftState KeyboardShiftState() const { return 0; }
    // The character a key gives with the current keyboard layout (Ctrl
    // released); 0 when none.
    virtual char16_t CharOfKey(uint16_t /*Key*/) const { return 0; }
    // Text and images measured as the window will draw them.
    virtual int TextWidth(const WideString& /*Text*/) const { return 0; }
    virtual int ImageListWidth(TCustomImageList* /*Images*/) const { return 0; }

    // Scroll bars, scrolling and repaints of parts of the window.
    virtual void SetScrollInfo(int /*Bar*/, int64_t /*Max*/, int64_t /*Position*/, int64_t /*Page*/,
                               bool /*DisableNoScroll*/, bool /*Redraw*/) {}
    virtual void ShowScrollBar(int /*Bar*/, bool /*Show*/) {}
    // Moves the client area's content; ClipRect nil means all of it.
    virtual void ScrollClientArea(int /*DeltaX*/, int64_t /*DeltaY*/, const TRect* /*ClipRect*/) {}
    virtual void InvalidateRect(const TRect& /*R*/) {}
    // Redraws part of the header, in client coordinates (the header lies
    // above 0); nil redraws all of it.
    virtual void RepaintHeader(const TRect* /*R*/) {}
    virtual void RedrawFrame() {}
    virtual void UpdateWindow() {}
    virtual void SetCursor(TCursor) {}
    // The panning window: Picture (a picture's name) centred on Position
    // (client coordinates), over the screen until hidden.
    virtual void ShowPanningWindow(TPoint /*Position*/, const AnsiString& /*Picture*/) {}
    virtual void HidePanningWindow() {}
    // The cursor of the name while panning; empty: the control's own again.
    virtual void SetPanningCursor(const AnsiString& /*Name*/) {}
    virtual void SetCapture() {}
    virtual void ReleaseCapture() {}
    // The picture of a header button that follows a column drag.
    virtual void ShowHeaderDragImage(TColumnIndex /*Column*/, TPoint /*HotSpot*/, bool /*Horizontally*/) {}
    virtual void MoveHeaderDragImage(TPoint /*P*/, bool /*Force*/) {}
    virtual void HideHeaderDragImage() {}
    virtual void Popup(TPopupMenu* /*Menu*/, TPoint /*ClientP*/) {}
    virtual void Beep() {}
    // The help context of the control and then of its parents; 0 when none.
    virtual int ControlHelpContext() const { return 0; }
    virtual void ShowHelp(int /*Context*/) {}
    // The window's focus.
    virtual bool Focused() const { return false; }
    virtual bool CanFocus() const { return false; }
    virtual void SetFocus() {}
    // An accessibility event for the tree's client object (the platform's
    // event numbers).
    virtual void NotifyAccessibleEvent(unsigned /*Event*/) {}
    // The program is the active one (hints show only then).
    virtual bool ApplicationActive() const { return true; }
    virtual bool MouseCaptured() const { return false; }
    // The screen point of a client point.
    virtual TPoint ClientToScreen(TPoint P) const { return P; }
};

// The editor of a cell, which the tree asks for when an edit starts: bound to
// the cell, shown, moved with it, then ended or cancelled once.
class IVTEditLink {
public:
    virtual ~IVTEditLink() = default;
    // Shows the editor and focuses it; false refuses.
    virtual bool BeginEdit() = 0;
    // False when the edit has already stopped.
    virtual bool CancelEdit() = 0;
    virtual bool EndEdit() = 0;
    // Binds to the cell and loads its value; false refuses editing.
    virtual bool PrepareEdit(TBaseVirtualTree* Tree, PVirtualNode Node, TColumnIndex Column) = 0;
    virtual TRect GetBounds() = 0;
    virtual void ProcessMessage(TMessage& Message) = 0;
    virtual void SetBounds(TRect R) = 0;
};

// The longest prefix of Text, cut between whole characters, that fits into
// Width with an ellipsis after it, followed by "..."; EllipsisWidth 0 means
// the width of "..." on Canvas.
WideString ShortenText(TCanvas* Canvas, const WideString& Text, int Width, int EllipsisWidth);
// Draws (or with DT_CALCRECT measures into R) wide text with the DrawText
// flags DT_LEFT/RIGHT/CENTER, DT_VCENTER, DT_SINGLELINE, DT_WORDBREAK,
// DT_NOCLIP and DT_CALCRECT; answers the text's height.
int DrawWideText(TCanvas* Canvas, const WideString& Text, bool AdjustRight, unsigned Format, TRect& R);
// DrawText flags the canvas does not name.
constexpr unsigned DT_EDITCONTROL = 0x2000;
constexpr unsigned DT_RTLREADING = 0x20000;

// Blending of 32-bit bitmaps: constant alpha, per-pixel alpha, master alpha,
// master alpha and colour.
enum TBlendMode : uint8_t { bmConstantAlpha, bmPerPixelAlpha, bmMasterAlpha, bmConstantAlphaAndColor };
// Modes 0-2 blend Source's R onto Destination at Target; mode 3 blends Bias
// (an RGB colour) into Destination's R. Either bitmap may be a canvas
// target only through its bitmap.
void BlendBitmaps(TBitmap* Source, TBitmap* Destination, const TRect& R, TPoint Target, TBlendMode Mode,
                  int ConstantAlpha, int Bias);
// Every processor blends through the same byte arithmetic here.
bool ProcessorHasMMX();

// The process-wide images of the trees: made once, borrowed by every tree.
TCustomImageList* UtilityImages();
TCustomImageList* SharedCheckImages(TCheckImageKind Kind);
// Draws the check images again in the current system colours.
void RefreshSharedImages();

struct TVTPaintRun;

// ---- Option classes ----------------------------------------------------------

class TCustomVirtualTreeOptions : public TPersistent {
public:
    explicit TCustomVirtualTreeOptions(TBaseVirtualTree* AOwner);

    TBaseVirtualTree* Owner() const { return FOwner; }
    TVTPaintOptions PaintOptions() const { return FPaintOptions; }
    TVTAnimationOptions AnimationOptions() const { return FAnimationOptions; }
    TVTAutoOptions AutoOptions() const { return FAutoOptions; }
    TVTSelectionOptions SelectionOptions() const { return FSelectionOptions; }
    TVTMiscOptions MiscOptions() const { return FMiscOptions; }
    void SetPaintOptions(TVTPaintOptions Value);
    void SetAnimationOptions(TVTAnimationOptions Value);
    void SetAutoOptions(TVTAutoOptions Value);
    void SetSelectionOptions(TVTSelectionOptions Value);
    void SetMiscOptions(TVTMiscOptions Value);

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    friend class TBaseVirtualTree;
    TBaseVirtualTree* FOwner;
    TVTPaintOptions FPaintOptions;
    TVTAnimationOptions FAnimationOptions;
    TVTAutoOptions FAutoOptions;
    TVTSelectionOptions FSelectionOptions;
    TVTMiscOptions FMiscOptions;
};

// Drops the entries of TheArray[0, Count) that carry the removal mark (lowest
// address bit), keeping the order. Returns the number kept, -1 for Count 0.
int PackNodeArray(TNodeArray& TheArray, int Count);

// The tree that holds Node; nil for nil.
TBaseVirtualTree* OwnerTreeOfNode(PVirtualNode Node);

// ---- The tree ----------------------------------------------------------------

class TBaseVirtualTree : public TCustomControl {
    // The class by the sources that define its members, one section each and
    // in this order; a section holds its source's public, protected and
    // private members under their own access specifiers:
    //
    //   VirtualTrees.cpp             the tree as a whole: making and copying it, its
    //                                settings and looks, class factories, scaling, loading
    //   VirtualTreesStructure.cpp    nodes: making, linking, initialising, expanding,
    //                                deleting; their counts, heights and data areas
    //   VirtualTreesIteration.cpp    walking the nodes, and queries about them
    //   VirtualTreesUpdate.cpp       update blocks, change notification, repaints, the
    //                                position cache, sorting, the timers
    //   VirtualTreesSelection.cpp    selection, focus and the rubber band
    //   VirtualTreesEvents.cpp       the event dispatchers and the tree's states
    //   VirtualTreesColors.cpp       the parts the tree owns: header, colours, scroll-bar
    //                                options, clipboard formats
    //   VirtualTreesHeader.cpp       what the header asks of the tree: columns, sorting
    //   VirtualTreesScroll.cpp       scrolling, scroll bars, auto-scroll, wheel panning
    //   VirtualTreesHitTest.cpp      geometry and hit testing
    //   VirtualTreesPaint.cpp        painting the nodes, and the paint events
    //   VirtualTreesPaintHeader.cpp  painting the header
    //   VirtualTreesDecorations.cpp  lines, buttons, images, backgrounds; the references
    //                                to image lists and menus
    //   VirtualTreesAnimation.cpp    animations
    //   VirtualTreesInput.cpp        keys, focus and incremental search
    //   VirtualTreesMouse.cpp        mouse input and hot tracking
    //   VirtualTreesChecks.cpp       check boxes and radio buttons
    //   VirtualTreesHints.cpp        hints and tooltips
    //   VirtualTreesHintWindow.cpp   the hint window's class
    //   VirtualTreesWindow.cpp       the window: messages, frame, border and themes
    //   VTAccessibilityFactory.cpp   the accessible objects
    //   VirtualTreesResources.cpp    the shared check images
    //   VirtualTreesWorker.cpp       the background worker
    //   VirtualTreesStream.cpp       the tree stream
    //   VirtualTreesClipboard.cpp    the clipboard and data objects
    //   VirtualTreesDragDrop.cpp     drag and drop through the desktop
    //   VirtualTreesControlDrag.cpp  drag and drop through the controls
    //   VirtualTreesEditor.cpp       in-place editing
    //
    // A field sits with the source that keeps it: the one with its property's
    // setter, or the one concern that works on it; the states, the options and
    // the view, which every source works on, sit with the tree as a whole.

    // ---- The tree as a whole (VirtualTrees.cpp) -----------------------------------------------------------

    friend class TCustomVirtualTreeOptions;
    friend class TVirtualTreeChecker;

public:
    explicit TBaseVirtualTree(TComponent* AOwner);
    ~TBaseVirtualTree() override;

    // Copies the settings of another tree (not its nodes); anything else, or a
    // read-only target, raises EConvertError.
    void Assign(TPersistent* Source) override;

    // The window that shows the tree; nil detaches it.
    void SetView(IVTView* View);
    IVTView* View() const { return FView; }

    // The end of loading from a form file.
    void Loaded() override;
    // The reading direction changed: the horizontal position is taken again
    // for the new side and, with toAutoBidiColumnOrdering, the column order.
    void CMBiDiModeChanged();

    // Properties.
    uint32_t AnimationDuration() const { return FAnimationDuration; }
    void SetAnimationDuration(uint32_t Value);
    // Where the background picture starts, from the tree's top left.
    int BackgroundOffsetX() const { return FBackgroundOffsetX; }
    void SetBackgroundOffsetX(int Value);
    int BackgroundOffsetY() const { return FBackgroundOffsetY; }
    void SetBackgroundOffsetY(int Value);
    // Room below the last node that the vertical scroll bar reaches.
    uint32_t BottomSpace() const { return FBottomSpace; }
    void SetBottomSpace(uint32_t Value);
    uint32_t DefaultNodeHeight() const { return FDefaultNodeHeight; }
    void SetDefaultNodeHeight(uint32_t Value);
    uint32_t Indent() const { return FIndent; }
    void SetIndent(uint32_t Value);
    int Margin() const { return FMargin; }
    void SetMargin(int Value);
    int TextMargin() const { return FTextMargin; }
    void SetTextMargin(int Value);
    TVTNodeAlignment NodeAlignment() const { return FNodeAlignment; }
    void SetNodeAlignment(TVTNodeAlignment Value);
    int NodeDataSize() const { return FNodeDataSize; }
    void SetNodeDataSize(int Value);
    uint32_t GetRootNodeCount() const { return FRoot->ChildCount; }
    void SetRootNodeCount(uint32_t Value);
    uint32_t SelectionCurveRadius() const { return FSelectionCurveRadius; }
    void SetSelectionCurveRadius(uint32_t Value);
    TCustomVirtualTreeOptions* TreeOptions() const { return FOptions.get(); }
    void SetTreeOptions(TCustomVirtualTreeOptions* Value);

    // The control's looks.
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TBiDiMode BiDiMode() const { return FBiDiMode; }
    void SetBiDiMode(TBiDiMode Value);
    bool UseRightToLeftAlignment() const { return FBiDiMode == bdRightToLeft; }
    bool UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    // The width of the ring between the frame and the client area.
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int Value);
    // With bsSingle, a sunken client edge; without, a one-pixel line.
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool Value);
    // Whether the reading direction and the 3-D look are the parent's; a
    // value of the tree's own clears its flag. The direction follows the
    // parent window's from its next change on; no window of this layer is
    // flat, so a parent gives the 3-D look.
    bool ParentBiDiMode() const { return FParentBiDiMode; }
    void SetParentBiDiMode(bool Value);
    bool ParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value);
    TBevelKind BevelKind() const { return FBevelKind; }
    void SetBevelKind(TBevelKind Value);
    TBevelEdges BevelEdges() const { return FBevelEdges; }
    void SetBevelEdges(TBevelEdges Value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* StateImages() const { return FStateImages; }
    void SetStateImages(TCustomImageList* Value);

    // Run-time state.
    TVirtualTreeStates TreeStates() const { return FStates; }

protected:
    // The class factories: the classes of the header, its columns and the
    // options the tree makes. A descendant that answers other classes calls
    // ApplyClassFactories at the end of its constructor, which makes the
    // parts again of the classes answered there (the options keep their
    // values); the base constructor calls it for the base classes.
    virtual TVTHeaderClass GetHeaderClass() const;
    virtual TVirtualTreeColumnClass GetColumnClass() const;
    virtual TTreeOptionsClass GetOptionsClass() const;
    void ApplyClassFactories();
    // A descendant's option class takes over the options, keeping their values.
    void SetOptionsObject(std::unique_ptr<TCustomVirtualTreeOptions> Options);
    // Scaling by M/D: with toAutoChangeScale the default node height and
    // the header's font follow, then the control's own size and font.
    void ChangeScale(int M, int D) override;

    virtual void UpdateDesigner() {}
    bool IsLoading() const { return ComponentState() & csLoading; }
    bool HandleAllocated() const { return FView->HandleAllocated(); }
    bool ReadOnly() const { return FOptions->MiscOptions().Contains(toReadOnly); }

    TVirtualTreeStates FStates;
    TAlignment FAlignment = taLeftJustify;
    TBiDiMode FBiDiMode = bdLeftToRight;
    TColor FColor = clWindow;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    int FBorderWidth = 0;
    bool FCtl3D = true;
    bool FParentBiDiMode = true;
    bool FParentCtl3D = true;
    TBevelKind FBevelKind = TBevelKind::bkNone;
    TBevelEdges FBevelEdges = beLeft | beTop | beRight | beBottom;
    TBevelCut FBevelInner = TBevelCut::bvRaised;
    TBevelCut FBevelOuter = TBevelCut::bvLowered;
    int FBevelWidth = 1;
    TCustomImageList* FImages = nullptr;
    TCustomImageList* FStateImages = nullptr;
    int FBackgroundOffsetX = 0;
    int FBackgroundOffsetY = 0;
    uint32_t FBottomSpace = 0;

private:
    // Runs Step with the read-only option lifted; the option comes back after.
    void WithoutReadOnly(const std::function<void()>& Step);

    IVTView* FView;
    std::unique_ptr<TCustomVirtualTreeOptions> FOptions;
    int FNodeDataSize = UnsettledNodeDataSize;
    uint32_t FDefaultNodeHeight = StandardNodeHeight;
    uint32_t FAnimationDuration = 200;
    uint32_t FIndent = 18;
    int FMargin = 4;
    int FTextMargin = 4;
    TVTNodeAlignment FNodeAlignment = naProportional;
    uint32_t FSelectionCurveRadius = 0;

    // ---- Nodes (VirtualTreesStructure.cpp) ----------------------------------------------------------------

public:
    PVirtualNode RootNode() const { return FRoot; }
    uint32_t VisibleCount() const { return FVisibleCount; }
    int TotalInternalDataSize() const { return FTotalInternalDataSize; }
    // Node data: NodeDataSize zero-filled bytes owned by the owner; nil for nil,
    // the hidden root or a size of 0. An owner that keeps C++ objects there
    // constructs them in OnInitNode and destroys them in OnFreeNode. The area
    // is aligned for any type whose size is NodeDataSize.
    // Inline: an owner's comparison reads it twice for every pair it sorts.
    void* GetNodeData(PVirtualNode Node) const {
        if (FNodeDataSize <= 0 || !Node || Node == FRoot) return nullptr;
        return reinterpret_cast<char*>(Node) + UserDataOffset();
    }
    template <class T> T* GetNodeData(PVirtualNode Node) const { return static_cast<T*>(GetNodeData(Node)); }

    virtual void Clear();
    void DeleteChildren(PVirtualNode Node, bool ResetHasChildren = false);
    void DeleteNode(PVirtualNode Node, bool Reindex = true);
    virtual void DeleteSelectedNodes();
    void MoveTo(PVirtualNode Source, PVirtualNode Target, TVTNodeAttachMode Mode, bool ChildrenOnly);
    void SetChildCount(PVirtualNode Node, uint32_t NewCount);
    uint32_t GetTotalCount();

    // Initialisation, expanding and heights.
    virtual void ReinitChildren(PVirtualNode Node, bool Recursive);
    virtual void ReinitNode(PVirtualNode Node, bool Recursive);
    virtual void ResetNode(PVirtualNode Node);
    void ValidateChildren(PVirtualNode Node, bool Recursive);
    void ValidateNode(PVirtualNode Node, bool Recursive);
    void ToggleNode(PVirtualNode Node);
    virtual void FullExpand(PVirtualNode Node = nullptr);
    virtual void FullCollapse(PVirtualNode Node = nullptr);
    uint32_t GetNodeHeight(PVirtualNode Node);
    void SetNodeHeight(PVirtualNode Node, uint32_t Value);

protected:
    // Node record and data areas. A node lives in a slot of the tree's own
    // blocks; Clear frees every slot, linked or not.
    PVirtualNode AllocateNode();
    // Up to Count new, unlinked nodes lying Stride bytes apart (at least
    // one); Taken tells how many.
    PVirtualNode AllocateNodes(size_t Count, size_t& Taken, size_t& Stride);
    // Up to Count new nodes (at least one) linked after Parent's last child,
    // indexed from FirstIndex; Taken tells how many. Counts are the caller's.
    PVirtualNode AppendChildRun(PVirtualNode Parent, size_t Count, uint32_t FirstIndex, size_t& Taken);
    size_t NodeStride();
    TVirtualNode NewNodeImage() const;
    virtual int AllocateInternalDataArea(int Size);
    void InitRootNode(int OldSize);
    size_t UserDataOffset() const {
        // The owner's area starts aligned for any type it may keep there.
        constexpr size_t a = alignof(std::max_align_t);
        return (sizeof(TVirtualNode) + size_t(FTotalInternalDataSize) + a - 1) / a * a;
    }

    // Counts.
    void AdjustTotalCount(PVirtualNode Node, int64_t Value, bool Relative = false);
    void AdjustTotalHeight(PVirtualNode Node, int64_t Value, bool Relative = false);
    void FixupTotalCount(PVirtualNode Node);
    void FixupTotalHeight(PVirtualNode Node);

    // Linking.
    virtual void InternalConnectNode(PVirtualNode Node, PVirtualNode Destination, TVTNodeAttachMode Mode,
                                     TBaseVirtualTree* Target);
    virtual PVirtualNode InternalDisconnectNode(PVirtualNode Node, bool KeepFocus, bool Reindex = true);

    // Initialisation.
    virtual void InitNode(PVirtualNode Node);
    // InitNode for a node that has not had it; nil passes.
    void EnsureInitialized(PVirtualNode Node);
    virtual void InitChildren(PVirtualNode Node);
    void MeasureItemHeight(TCanvas* Canvas, PVirtualNode Node);
    virtual void DetermineHiddenChildrenFlag(PVirtualNode Node);
    virtual void DetermineHiddenChildrenFlagAllNodes();

    // Forgets every remembered reference to Node before it is freed.
    virtual void ForgetNode(PVirtualNode Node);

    PVirtualNode FRoot = nullptr;
    uint32_t FVisibleCount = 0;

private:
    void DeleteAllNodes();
    // Forgets Node, lets the owner free its data and gives its slot back.
    void FreeNode(PVirtualNode Node);
    // Frees every node below Node; the links and counts are the caller's.
    void FreeChildren(PVirtualNode Node);
    // Every member that remembers a node, which ForgetNode and Clear clear; a
    // new one belongs here.
    static const std::vector<PVirtualNode TBaseVirtualTree::*>& RememberedNodes();

    std::unique_ptr<VTPrivate::TNodeStore> FNodeStore;
    int FTotalInternalDataSize = 0;

    // ---- Walking the nodes (VirtualTreesIteration.cpp) ----------------------------------------------------

public:
    PVirtualNode GetFirst();
    PVirtualNode GetFirstNoInit() const;
    PVirtualNode GetFirstInitialized() const;
    PVirtualNode GetNextInitialized(PVirtualNode Node) const;
    PVirtualNode GetFirstSelected();
    PVirtualNode GetNextSelected(PVirtualNode Node);
    PVirtualNode GetFirstCutCopy();
    PVirtualNode GetNextCutCopy(PVirtualNode Node);
    PVirtualNode GetFirstVisible();
    PVirtualNode GetFirstVisibleNoInit() const;
    PVirtualNode GetFirstChild(PVirtualNode Node);
    PVirtualNode GetLastChild(PVirtualNode Node);
    PVirtualNode GetLastChildNoInit(PVirtualNode Node) const;
    PVirtualNode GetFirstVisibleChild(PVirtualNode Node);
    PVirtualNode GetLastVisibleChild(PVirtualNode Node);
    PVirtualNode GetLastVisibleChildNoInit(PVirtualNode Node) const;
    PVirtualNode GetLast(PVirtualNode Node = nullptr);
    PVirtualNode GetLastNoInit(PVirtualNode Node = nullptr) const;
    PVirtualNode GetLastVisible(PVirtualNode Node = nullptr);
    PVirtualNode GetLastVisibleNoInit(PVirtualNode Node = nullptr) const;
    PVirtualNode GetNext(PVirtualNode Node);
    PVirtualNode GetNextNoInit(PVirtualNode Node) const;
    PVirtualNode GetPrevious(PVirtualNode Node);
    PVirtualNode GetPreviousNoInit(PVirtualNode Node) const;
    PVirtualNode GetNextSibling(PVirtualNode Node);
    PVirtualNode GetPreviousSibling(PVirtualNode Node);
    PVirtualNode GetNextVisibleSibling(PVirtualNode Node);
    PVirtualNode GetNextVisibleSiblingNoInit(PVirtualNode Node) const;
    PVirtualNode GetPreviousVisibleSibling(PVirtualNode Node);
    PVirtualNode GetPreviousVisibleSiblingNoInit(PVirtualNode Node) const;
    PVirtualNode GetNextVisible(PVirtualNode Node);
    PVirtualNode GetNextVisibleNoInit(PVirtualNode Node) const;
    PVirtualNode GetPreviousVisible(PVirtualNode Node);
    PVirtualNode GetPreviousVisibleNoInit(PVirtualNode Node) const;
    PVirtualNode GetVisibleParent(PVirtualNode Node) const;

    // Queries.
    uint32_t GetNodeLevel(PVirtualNode Node) const;
    bool HasAsParent(PVirtualNode Node, PVirtualNode PotentialParent) const;
    int CompareNodePositions(PVirtualNode Node1, PVirtualNode Node2) const;
    bool IsMouseSelecting() const;
    bool IsNodeVisible(PVirtualNode Node);
    PVirtualNode GetTopNode();
    PVirtualNode GetNodeAt(int X, int Y);
    PVirtualNode GetNodeAt(int X, int Y, bool Relative, int& NodeTop);
    TNodeArray GetSortedSelection(bool Resolve);
    TNodeArray GetSortedCutCopySet(bool Resolve);

protected:
    virtual uint32_t CountVisibleChildren(PVirtualNode Node) const;
    virtual int CountLevelDifference(PVirtualNode Node1, PVirtualNode Node2) const;
    bool IsFullyVisible(PVirtualNode Node) const;
    bool HasVisiblePath(PVirtualNode Node) const;

private:
    PVirtualNode NextAfterSubtree(PVirtualNode Node) const;
    PVirtualNode HiddenSubtreeTop(PVirtualNode Node) const;
    PVirtualNode NodeAtAbsolute(int64_t Y, int64_t& NodeTop);

    // ---- Updates, repaints, the position cache and sorting (VirtualTreesUpdate.cpp) -----------------------

public:
    uint32_t ChangeDelay = 0;

    // Update blocks.
    void BeginUpdate();
    void EndUpdate();
    uint32_t UpdateCount() const { return FUpdateCount; }

    // Sorting.
    virtual void Sort(PVirtualNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit = true);
    void SortTree(TColumnIndex Column, TSortDirection Direction, bool DoInit = true);

    // Repaint.
    virtual void InvalidateNode(PVirtualNode Node);
    void InvalidateToBottom(PVirtualNode Node);
    void RepaintNode(PVirtualNode Node);

    // Position cache.
    void InvalidateCache();
    virtual void ValidateCache();

    // The widget forwards its timers here.
    void WMTimer(unsigned TimerID);

protected:
    // Change notification.
    virtual void AdviseChangeEvent(bool StructureChange, PVirtualNode Node, TChangeReason Reason);
    virtual void Change(PVirtualNode Node);
    virtual void StructureChange(PVirtualNode Node, TChangeReason Reason);
    // Lowers a bare update counter raised without BeginUpdate.
    void EndBareUpdate();

    // Position cache.
    virtual bool DoValidateCache();
    void InterruptValidation();
    uint32_t GetCacheEntryCount() const;
    PVirtualNode CacheEntryForPosition(uint64_t Position, uint64_t& Top) const;
    PVirtualNode CacheEntryForNode(PVirtualNode Node, uint64_t& Top) const;
    // True when the cache may be used: it is valid, or a sort laid it out
    // since the last change. With Force every entry is built when it is not.
    bool EnsurePositionCache(bool Force = false);
    // True when the cache may be used for the row at Position, or for Node
    // when one is given: it is valid and its entries reach past it. With
    // Extend, entries are built up to it when they do not, as a query that
    // would walk further than from one entry to the next does.
    bool CacheReaches(uint64_t Position, PVirtualNode Node, bool Extend);
    bool CanBuildPositionCache() const;
    // Builds entries from the last valid one on, up to the first past Until
    // or past UntilNode (to the end for neither); true when the cache may be used.
    bool BuildPositionCache(uint64_t Until, PVirtualNode UntilNode);
    // True when the cache a sort laid out still describes the rows.
    bool CacheLaidOut() const { return FLaidOutGeneration == FCacheGeneration; }
    // The worker polls this between nodes; FStates is the GUI thread's.
    bool ValidationStopped() const { return FStopValidation.load(std::memory_order_relaxed); }
    // Before a node changes: a worker reading this tree (VirtualTreesWorker.cpp) lets go first.
    void StopWorkerHere();
    void WMTreeStateChange(TMessage& Message);

    uint32_t FUpdateCount = 0;
    PVirtualNode FLastChangedNode = nullptr;
    PVirtualNode FLastStructureChangeNode = nullptr;
    TChangeReason FLastStructureChangeReason = crIgnore;
    TCache FPositionCache;

private:
    void SortSubtree(PVirtualNode Node, TColumnIndex Column, TSortDirection Direction, bool DoInit);
    void InvalidateView();

    uint64_t FCacheGeneration = 0;
    // The generation at which a sort of the top level filled the position
    // cache while relinking; another generation means it has not.
    uint64_t FLaidOutGeneration = UINT64_MAX;
    // The cache is built as far as queries reach: the valid entries a build
    // keeps (it goes on from the last of them), whether the entries reach the
    // last row, and the row (a position or a node) past which a build stops.
    size_t FStartIndex = 0;
    bool FCacheComplete = false;
    uint64_t FValidateUntil = UINT64_MAX;
    PVirtualNode FValidateUntilNode = nullptr;
    std::atomic<bool> FStopValidation{false};
    bool FWorkerAttached = false;
    bool FQueuedMeasuring = false;
    // The node whose children the last Sort ordered and found without
    // children of their own, so that SortTree need not walk them again.
    PVirtualNode FChildlessSorted = nullptr;

    // ---- Selection and focus (VirtualTreesSelection.cpp) --------------------------------------------------

public:
    PVirtualNode FocusedNode() const { return FFocusedNode; }
    void SetFocusedNode(PVirtualNode Value);
    TColumnIndex FocusedColumn() const { return FFocusedColumn; }
    void SetFocusedColumn(TColumnIndex Value);
    int SelectedCount() const { return FSelectionCount; }
    bool Selected(PVirtualNode Node) const { return Node && Node->States.Contains(vsSelected); }
    void SetSelected(PVirtualNode Node, bool Value);
    void ClearSelection();
    void SelectAll(bool VisibleOnly);

protected:
    virtual void AddToSelection(PVirtualNode Node);
    virtual void AddNodesToSelection(TNodeArray& NewItems, int NewLength, bool ForceInsert);
    virtual bool FindNodeInSelection(PVirtualNode Node, int& Index, int LowBound, int HighBound) const;
    bool InternalAddToSelection(PVirtualNode Node, bool ForceInsert);
    bool InternalAddToSelection(TNodeArray& NewItems, int NewLength, bool ForceInsert);
    virtual void InternalClearSelection();
    virtual void InternalRemoveFromSelection(PVirtualNode Node);
    virtual void RemoveFromSelection(PVirtualNode Node);
    virtual void ResetRangeAnchor();
    void PackSelection();
    virtual void AddToTempCache(PVirtualNode Node);
    virtual void ClearTempCache();
    virtual void SelectNodes(PVirtualNode StartNode, PVirtualNode EndNode, bool AddOnly);
    virtual void ToggleSelection(PVirtualNode StartNode, PVirtualNode EndNode);
    virtual void UnselectNodes(PVirtualNode StartNode, PVirtualNode EndNode);
    // The selection a mouse press with Shift makes on NewNode; DragPending:
    // a drag may start, so a Ctrl toggle waits for the button release.
    void HandleClickSelection(PVirtualNode NewNode, TShiftState Shift, bool DragPending);

    // Focus.
    virtual void DoFocusNode(PVirtualNode Node, bool Ask);
    virtual void SetFocusedNodeAndColumn(PVirtualNode Node, TColumnIndex Column);

    // The rubber band.
    // Arms the rubber band at a client point.
    void StartDrawSelection(int X, int Y, TShiftState Shift);
    virtual bool CalculateSelectionRect(int X, int Y);
    // Brings the selection in line with the rubber band; true when it changed.
    bool HandleDrawSelection(int X, int Y);

    // FLastSelectionLevel while no level constrains the selection.
    static constexpr int NoSelectionLevel = -1;

    PVirtualNode FFocusedNode = nullptr;
    TColumnIndex FFocusedColumn = NoColumn;
    PVirtualNode FRangeAnchor = nullptr;
    int FLastSelectionLevel = NoSelectionLevel;
    TNodeArray FSelection;
    int FSelectionCount = 0;
    TNodeArray FTempNodeCache;
    int FTempNodeCount = 0;
    TNodeArray FSingletonNodeArray;
    TVTRect64 FNewSelRect;
    TVTRect64 FLastSelRect;
    TShiftState FDrawSelShiftState = 0;

private:
    int AddToSelectionCounted(TNodeArray& NewItems, int NewLength, bool ForceInsert);
    PVirtualNode NormalizedStart(PVirtualNode Node);

    // ---- Event dispatchers and states (VirtualTreesEvents.cpp) --------------------------------------------

public:
    TVTChangeEvent OnChange;
    TVTChangeEvent OnCollapsed;
    TVTChangingEvent OnCollapsing;
    TVTCompareEvent OnCompareNodes;
    TVTDragAllowedEvent OnDragAllowed;
    TVTChangeEvent OnExpanded;
    TVTChangingEvent OnExpanding;
    TVTFocusChangeEvent OnFocusChanged;
    TVTFocusChangingEvent OnFocusChanging;
    TVTFreeNodeEvent OnFreeNode;
    TVTGetCellIsEmptyEvent OnGetCellIsEmpty;
    TVTGetNodeDataSizeEvent OnGetNodeDataSize;
    TVTHotNodeChangeEvent OnHotChange;
    TVTIncrementalSearchEvent OnIncrementalSearch;
    TVTInitChildrenEvent OnInitChildren;
    TVTInitNodeEvent OnInitNode;
    TVTMeasureItemEvent OnMeasureItem;
    TVTNodeCopiedEvent OnNodeCopied;
    TVTNodeCopyingEvent OnNodeCopying;
    TVTNodeMovedEvent OnNodeMoved;
    TVTNodeMovingEvent OnNodeMoving;
    TVTChangeEvent OnResetNode;
    TVTScrollEvent OnScroll;
    TVTStateChangeEvent OnStateChange;
    TVTStructureChangeEvent OnStructureChange;
    TVTUpdatingEvent OnUpdating;
    TVTChangeEvent OnChecked;
    TVTCheckChangingEvent OnChecking;
    TVTColumnClickEvent OnColumnClick;
    TVTColumnClickEvent OnColumnDblClick;
    TVTHeaderNotifyEvent OnColumnResize;
    TVTGetHeaderCursorEvent OnGetHeaderCursor;
    TVTGetImageEvent OnGetImageIndex;
    TVTGetImageExEvent OnGetImageIndexEx;
    TVTPopupEvent OnGetPopupMenu;
    TVTHeaderClickEvent OnHeaderClick;
    TVTHeaderClickEvent OnHeaderDblClick;
    TVTHeaderDraggedEvent OnHeaderDragged;
    TVTHeaderDraggedOutEvent OnHeaderDraggedOut;
    TVTHeaderDraggingEvent OnHeaderDragging;
    TVTHeaderMouseEvent OnHeaderMouseDown;
    TVTHeaderMouseMoveEvent OnHeaderMouseMove;
    TVTHeaderMouseEvent OnHeaderMouseUp;
    TVTKeyActionEvent OnKeyAction;
    TVTScrollbarShowEvent OnShowScrollbar;

protected:
    virtual void DoChange(PVirtualNode Node);
    virtual void DoCollapsed(PVirtualNode Node);
    virtual bool DoCollapsing(PVirtualNode Node);
    virtual int DoCompare(PVirtualNode Node1, PVirtualNode Node2, TColumnIndex Column);
    virtual bool DoDragAllowed(PVirtualNode Node, TColumnIndex Column);
    virtual void DoExpanded(PVirtualNode Node);
    virtual bool DoExpanding(PVirtualNode Node);
    virtual void DoFocusChange(PVirtualNode Node, TColumnIndex Column);
    virtual bool DoFocusChanging(PVirtualNode OldNode, PVirtualNode NewNode, TColumnIndex OldColumn,
                                 TColumnIndex NewColumn);
    virtual void DoFreeNode(PVirtualNode Node);
    // True when freed nodes must reach DoFreeNode: OnFreeNode is assigned. A
    // descendant that overrides DoFreeNode answers true as well; otherwise
    // nodes are dropped with their blocks, unvisited.
    virtual bool HandlesFreeNode() const { return bool(OnFreeNode); }
    virtual void DoGetNodeDataSize(int& Size);
    virtual int DoGetNodeWidth(PVirtualNode Node, TColumnIndex Column, TCanvas* Canvas);
    virtual void DoHotChange(PVirtualNode Old, PVirtualNode New);
    virtual int DoIncrementalSearch(PVirtualNode Node, const WideString& Text);
    virtual void DoInitChildren(PVirtualNode Node, uint32_t& ChildCount);
    virtual void DoInitNode(PVirtualNode Parent, PVirtualNode Node, TVirtualNodeInitStates& InitStates);
    virtual void DoMeasureItem(TCanvas* Canvas, PVirtualNode Node, int& NodeHeight);
    virtual void DoNodeCopied(PVirtualNode Node);
    virtual bool DoNodeCopying(PVirtualNode Node, PVirtualNode NewParent);
    virtual void DoNodeMoved(PVirtualNode Node);
    virtual bool DoNodeMoving(PVirtualNode Node, PVirtualNode NewParent);
    virtual void DoReset(PVirtualNode Node);
    virtual void DoScroll(int DeltaX, int64_t DeltaY);
    virtual void DoStateChange(TVirtualTreeStates Enter, TVirtualTreeStates Leave = {});
    virtual void DoStructureChange(PVirtualNode Node, TChangeReason Reason);
    virtual void DoUpdating(TVTUpdateState State);
    virtual bool ColumnIsEmpty(PVirtualNode Node, TColumnIndex Column);
    virtual void DoCheckClick(PVirtualNode Node, TCheckState NewCheckState);
    virtual void DoChecked(PVirtualNode Node);
    virtual bool DoChecking(PVirtualNode Node, TCheckState& NewCheckState);
    virtual void DoColumnClick(TColumnIndex Column, TShiftState Shift);
    virtual void DoColumnDblClick(TColumnIndex Column, TShiftState Shift);
    virtual void DoColumnResize(TColumnIndex Column);
    virtual void DoGetHeaderCursor(TCursor& Cursor);
    virtual TCustomImageList* DoGetImageIndex(PVirtualNode Node, TVTImageKind Kind, TColumnIndex Column,
                                              bool& Ghosted, int& Index);
    virtual TPopupMenu* DoGetPopupMenu(PVirtualNode Node, TColumnIndex Column, TPoint P);
    virtual void DoHeaderClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoHeaderDblClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoHeaderDragged(TColumnIndex Column, TColumnPosition OldPosition);
    virtual void DoHeaderDraggedOut(TColumnIndex Column, TPoint DropPosition);
    virtual bool DoHeaderDragging(TColumnIndex Column);
    virtual void DoHeaderMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void DoHeaderMouseMove(TShiftState Shift, int X, int Y);
    virtual void DoHeaderMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual bool DoKeyAction(uint16_t& CharCode, TShiftState& Shift);
    virtual void DoShowScrollbar(int Bar, bool Show);

private:
    void SetStatesDirect(TVirtualTreeStates Enter, TVirtualTreeStates Leave);

    // ---- The parts the tree owns (VirtualTreesColors.cpp) -------------------------------------------------

    friend class TVTColors;
    friend class TScrollBarOptions;

public:
    TVTHeader* Header() const { return FHeader.get(); }
    TVTColors* Colors() const { return FColors.get(); }
    void SetColors(TVTColors* Value);
    TScrollBarOptions* ScrollBarOptions() const { return FScrollBarOptions.get(); }
    void SetScrollBarOptions(TScrollBarOptions* Value);
    TClipboardFormats* ClipboardFormats() const { return FClipboardFormats.get(); }
    void SetClipboardFormats(TClipboardFormats* Value);

protected:
    std::unique_ptr<TVTHeader> FHeader;
    std::unique_ptr<TVTColors> FColors;
    std::unique_ptr<TScrollBarOptions> FScrollBarOptions;
    std::unique_ptr<TClipboardFormats> FClipboardFormats;

private:
    void CreateParts();

    // ---- Header and columns (VirtualTreesHeader.cpp) ------------------------------------------------------

    friend class TVTHeader;
    friend class TVirtualTreeColumn;
    friend class TVirtualTreeColumns;

protected:
    virtual TColumnIndex GetMainColumn() const;
    virtual void MainColumnChanged();
    // The header's sort settings, used with toAutoSort.
    virtual TColumnIndex GetSortColumn() const;
    virtual TSortDirection GetSortDirection() const;
    // The right-to-left shift of the columns.
    virtual int ComputeRTLOffset(bool ExcludeScrollBar = false) const;
    // The header rectangle in client coordinates (it lies above 0).
    TRect HeaderRectInClient() const;

    // ---- Scrolling (VirtualTreesScroll.cpp) ---------------------------------------------------------------

public:
    uint32_t AutoScrollDelay = 1000;
    uint32_t AutoScrollInterval = 1;

    // Offsets are 0 or negative.
    int OffsetX() const { return FOffsetX; }
    int64_t OffsetY() const { return FOffsetY; }
    void SetOffsetX(int Value);
    void SetOffsetY(int64_t Value);
    // The left edge of the window in canvas coordinates.
    int EffectiveOffsetX() const;
    int RangeX() const;
    int64_t RangeY() const;
    bool ScrollIntoView(PVirtualNode Node, bool Center, bool Horizontally = false);
    void SetTopNode(PVirtualNode Node);
    // The top of Node's row in canvas coordinates; -1 when the row is not shown.
    int64_t GetNodeTop(PVirtualNode Node);
    virtual void UpdateScrollBars(bool DoRepaint);
    void UpdateVerticalScrollBar(bool DoRepaint);
    void UpdateHorizontalScrollBar(bool DoRepaint);

    // The scroll bars' and the window's messages the widget forwards.
    void WMVScroll(int Code, int64_t TrackPos);
    void WMHScroll(int Code, int TrackPos);
    // A wheel turn that the platform's handling left alone.
    void WMMouseWheel(int WheelDelta, TShiftState Shift);
    void WMSize();

protected:
    virtual bool DoSetOffsetXY(int X, int64_t Y, TScrollUpdateOptions Options = DefaultScrollUpdateFlags,
                               const TRect* ClipRect = nullptr);
    virtual int GetMaxRightExtend();
    virtual bool CanAutoScroll() const;
    virtual TScrollDirections DetermineScrollDirections(int X, int Y);
    virtual void DoAutoScroll(int X, int Y);
    virtual void DoTimerScroll();
    // Wheel panning from Position (client coordinates) with the mouse held by
    // the tree, until a click, the wheel or focus loss stops it.
    virtual void StartWheelPanning(TPoint Position);
    virtual void StopWheelPanning();
    // The panning cursor for the mouse at X, Y: the directions the content
    // moves in from the anchor.
    virtual void AdjustPanningCursor(int X, int Y);

    int FOffsetX = 0;
    int64_t FOffsetY = 0;
    // The widest line without columns, found at the last scroll-bar update.
    int FMaxRightExtend = 0;
    TScrollDirections FScrollDirections;
    // The panning cursor's name while wheel panning runs.
    AnsiString FPanningCursor;
    bool FScrollBarShown[2] = {false, false};

private:
    void StopAutoScroll();

    // ---- Geometry and hit testing (VirtualTreesHitTest.cpp) -----------------------------------------------

public:
    // In client coordinates.
    TRect GetDisplayRect(PVirtualNode Node, TColumnIndex Column, bool TextOnly, bool Unclipped = false);
    int GetMaxColumnWidth(TColumnIndex Column);
    virtual void GetHitTestInfoAt(int X, int Y, bool Relative, THitInfo& HitInfo);

protected:
    virtual void DetermineHitPositionLTR(THitInfo& HitInfo, int X, int Right, TAlignment Alignment);
    virtual void DetermineHitPositionRTL(THitInfo& HitInfo, int X, int Right, TAlignment Alignment);
    // The width an image of Kind takes in the cell (its width + 2), 0 without one.
    int ImageSpace(PVirtualNode Node, TVTImageKind Kind, TColumnIndex Column);
    // The check box's width + 2 when Node shows one in Column.
    int CheckSpace(PVirtualNode Node, TColumnIndex Column);

    // ---- Painting (VirtualTreesPaint.cpp) -----------------------------------------------------------------

public:
    // Paints the part Window (tree coordinates) of the tree to TargetCanvas
    // at Target.
    void PaintTree(TCanvas* TargetCanvas, const TRect& Window, TPoint Target,
                   TVTInternalPaintOptions PaintOptions);
    void InvalidateColumn(TColumnIndex Column);

    TVTAdvancedHeaderPaintEvent OnAdvancedHeaderDraw;
    TVTCellPaintEvent OnAfterCellPaint;
    TVTAfterItemEraseEvent OnAfterItemErase;
    TVTAfterItemPaintEvent OnAfterItemPaint;
    TVTPaintEvent OnAfterPaint;
    TVTCellPaintEvent OnBeforeCellPaint;
    TVTBeforeItemEraseEvent OnBeforeItemErase;
    TVTBeforeItemPaintEvent OnBeforeItemPaint;
    TVTPaintEvent OnBeforePaint;
    TVTGetCursorEvent OnGetCursor;
    TVTGetLineStyleEvent OnGetLineStyle;
    TVTHeaderPaintEvent OnHeaderDraw;
    TVTHeaderPaintQueryElementsEvent OnHeaderDrawQueryElements;
    TVTBackgroundPaintEvent OnPaintBackground;

protected:
    void Paint() override;
    virtual void DoPaintNode(TVTPaintInfo& PaintInfo);
    virtual void AdjustPaintCellRect(TVTPaintInfo& PaintInfo, TColumnIndex& NextNonEmpty);
    // While a descendant paints text, a font change on Canvas reaches FontChanged.
    virtual void RedirectFontChangeEvent(TCanvas* Canvas);
    virtual void RestoreFontChangeEvent(TCanvas* Canvas);
    virtual void FontChanged(TObject* Sender);
    void PaintLine(TVTPaintInfo& PaintInfo, const TRect& Window, int LineWidth, const TLineImage& LineImage,
                   int IndentSize, int ButtonX, const struct TVTPaintRun& Run);
    void EraseLine(TVTPaintInfo& PaintInfo, const TRect& R, int TargetTop, const struct TVTPaintRun& Run);
    void PaintBelowNodes(TCanvas* TargetCanvas, const TRect& Window, TPoint Target, int NodeBottom,
                         TColumnIndex FirstColumn, const struct TVTPaintRun& Run);

    // The paint events' dispatchers.
    virtual void DoAdvancedHeaderDraw(THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements);
    virtual void DoAfterCellPaint(TCanvas* Canvas, PVirtualNode Node, TColumnIndex Column, const TRect& R);
    virtual void DoAfterItemErase(TCanvas* Canvas, PVirtualNode Node, const TRect& R);
    virtual void DoAfterItemPaint(TCanvas* Canvas, PVirtualNode Node, const TRect& R);
    virtual void DoAfterPaint(TCanvas* Canvas);
    virtual void DoBeforeCellPaint(TCanvas* Canvas, PVirtualNode Node, TColumnIndex Column, const TRect& R);
    virtual void DoBeforeItemErase(TCanvas* Canvas, PVirtualNode Node, const TRect& R, TColor& Color,
                                   TItemEraseAction& EraseAction);
    virtual bool DoBeforeItemPaint(TCanvas* Canvas, PVirtualNode Node, const TRect& R);
    virtual void DoBeforePaint(TCanvas* Canvas);
    virtual void DoGetCursor(TCursor& Cursor);
    virtual void DoGetLineStyle(std::vector<uint16_t>& Bits);
    virtual void DoHeaderDraw(TCanvas* Canvas, TVirtualTreeColumn* Column, const TRect& R, bool Hover,
                              bool Pressed, TVTDropMarkMode DropMark);
    virtual void DoHeaderDrawQueryElements(THeaderPaintInfo& PaintInfo, THeaderPaintElements& Elements);
    virtual bool DoPaintBackground(TCanvas* Canvas, const TRect& R);

    // The bitmap PaintTree draws into at the moment, for blending.
    TBitmap* FLineBitmap = nullptr;
    bool FFontChanged = false;
    TNotifyEvent FOldFontChange;

    // ---- Painting the header (VirtualTreesPaintHeader.cpp) ------------------------------------------------

public:
    // Paints the header's part R (header coordinates, y from 0 to its height)
    // onto Canvas, columns shifted by HorizontalOffset.
    void DrawHeader(TCanvas* Canvas, const TRect& R, int HorizontalOffset);

protected:
    void ComputeCaptionLayout(TVirtualTreeColumn* Column, TCanvas* Canvas, const TRect& Client, bool UseImage,
                              bool UseSortGlyph, TPoint& ImagePos, TPoint& SortGlyphPos, TRect& TextBounds);
    void DrawXPStyleButton(TCanvas* Canvas, const TRect& R, bool DrawSplitter, bool Pressed, bool Hot);
    void DrawCaptionText(TCanvas* Canvas, const WideString& Caption, const TRect& Bounds, bool Enabled,
                         bool Hot, unsigned Format);

    // ---- Cell decorations and references (VirtualTreesDecorations.cpp) ------------------------------------

public:
    uint8_t SelectionBlendFactor = 128;
    TVTDrawSelectionMode DrawSelectionMode = smDottedRectangle;

    TVTLineMode LineMode() const { return FLineMode; }
    void SetLineMode(TVTLineMode Value);
    TVTLineStyle LineStyle() const { return FLineStyle; }
    void SetLineStyle(TVTLineStyle Value);
    TVTButtonStyle ButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TVTButtonStyle Value);
    TVTButtonFillMode ButtonFillMode() const { return FButtonFillMode; }
    void SetButtonFillMode(TVTButtonFillMode Value);
    // The picture behind the nodes with toShowBackground; empty when none.
    TBitmap* Background() const { return FBackground.get(); }
    void SetBackground(TBitmap* Value);

    // The component in a slot the tree or its header refers to; nil for none.
    TComponent* Referenced(TVTReference Slot) const;
    // A form file's reference by name: while loading, the component is
    // looked for when loading ends, among the tree's own components, its
    // owner's and those of the controls it lies in (and their owners'); one
    // of another kind, or none, leaves the slot empty. Otherwise at once.
    void ReferToNamed(TVTReference Slot, const AnsiString& Name);

protected:
    virtual void PrepareButtonBitmaps(bool NeedButtons, bool NeedLines);
    virtual void DrawDottedHLine(const TVTPaintInfo& PaintInfo, int Left, int Right, int Top);
    virtual void DrawDottedVLine(const TVTPaintInfo& PaintInfo, int Top, int Bottom, int Left);
    // Fills LineImage for Node; answers the number of its selected ancestors.
    int ComputeLineImage(PVirtualNode Node, TLineImage& LineImage);
    virtual void PaintTreeLines(const TVTPaintInfo& PaintInfo, int VAlignment, int IndentSize,
                                const TLineImage& LineImage);
    void DrawLineSegment(const TVTPaintInfo& PaintInfo, int X, int Top, int Height, int VAlignment,
                         TVTLineType LineType, bool Reverse);
    void ComputeVerticalAlignments(bool ShowImages, bool ShowStateImages, PVirtualNode Node, int& VAlignment,
                                   int& ButtonTop);
    virtual void PaintNodeButton(TCanvas* Canvas, PVirtualNode Node, const TRect& R, int ButtonX, int ButtonY,
                                 TBiDiMode BidiMode);
    virtual void GetImageIndex(TVTPaintInfo& PaintInfo, TVTImageKind Kind, TVTImageInfoIndex Slot,
                               TCustomImageList* DefaultImages);
    virtual bool HasImage(PVirtualNode Node, TVTImageKind Kind, TColumnIndex Column);
    void PlaceImage(TVTPaintInfo& PaintInfo, TVTImageInfoIndex Slot, int VAlignment);
    void IndentCoordinates(TVTPaintInfo& PaintInfo, int Levels);
    virtual void PaintImage(TVTPaintInfo& PaintInfo, TVTImageInfoIndex Slot, bool DoOverlay);
    virtual void PaintCheckImage(const TVTPaintInfo& PaintInfo);
    void PrepareCellBackground(TVTPaintInfo& PaintInfo, int WindowOrgX, int MaxWidth);
    virtual void PaintSelectionRectangle(TCanvas* Canvas, int WindowOrgX, const TRect& TargetRect,
                                         TRect SelectionRect);
    virtual void DoPaintDropMark(TCanvas* Canvas, PVirtualNode Node, const TRect& R);
    void DrawStaticBackground(TBitmap* Picture, TCanvas* Canvas, TPoint Offset, const TRect& R);
    void DrawTiledBackground(TBitmap* Picture, TCanvas* Canvas, TPoint Offset, const TRect& R);

    // A component the tree or its header refers to (image lists, the
    // header's menu) that is freed is let go.
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void ResolveNamedReferences();

    TVTLineMode FLineMode = lmNormal;
    TVTLineStyle FLineStyle = lsDotted;
    TVTButtonStyle FButtonStyle = bsRectangle;
    TVTButtonFillMode FButtonFillMode = fmTreeColor;
    std::unique_ptr<TBitmap> FBackground;
    std::unique_ptr<TBitmap> FPlusBM;
    std::unique_ptr<TBitmap> FMinusBM;
    std::vector<uint16_t> FLinePattern;
    // The line pattern coloured for the last pair of colours asked for.
    std::unique_ptr<TBitmap> FDottedBrush;
    TColor FDottedForeground = clNone;
    TColor FDottedBackground = clNone;
    // References a form file names, found when loading ends.
    std::vector<std::pair<TVTReference, AnsiString>> FNamedReferences;

private:
    // Follows the end and the changes of New in the slot of Link, and stops
    // following the end of Old once no slot holds it.
    void FollowImageList(TChangeLink& Link, TCustomImageList* Old, TCustomImageList* New);
    // Asks to hear of New's end, and stops hearing of Old's once no slot
    // of the tree or its header holds it.
    void FollowComponent(TComponent* Old, TComponent* New);
    bool RefersTo(const TComponent* Component) const;
    void InitImageChangeLinks();

    TChangeLink FImageChangeLink, FStateChangeLink, FCustomCheckChangeLink, FHeaderImageChangeLink;

    // ---- Animations (VirtualTreesAnimation.cpp) -----------------------------------------------------------

public:
    // Animations run on the animation timer: Callback(Step, StepSize) is
    // called spread over Duration milliseconds, then once more with (0, 0);
    // an answer of false ends the steps. Nothing happens while one runs or
    // for a Duration of 0.
    using TVTAnimationCallback = std::function<bool(int Step, int StepSize)>;
    virtual void Animate(uint32_t Steps, uint32_t Duration, TVTAnimationCallback Callback);
    // Ends a running animation at once, with its last call.
    void StopAnimation();

private:
    void RunAnimationStep();
    void AnimationTimerFired();
    void EndAnimation();
    // The tree's colour with each visible column's own over R (client coordinates).
    void FillColumnBackgrounds(TCanvas* Canvas, const TRect& R);
    void AnimateToggle(PVirtualNode Node, bool Expanding);
    void AnimateColumnResize(TColumnIndex Column, int NewWidth);

    struct TAnimationRun {
        TVTAnimationCallback Callback;
        int Steps = 0;
        int StepSize = 0;
        int RemainingSteps = 0;
        int Step = 0;
        int64_t RemainingTime = 0;
        int64_t StartTime = 0;
        // Tells a callback's caller that the run it called ended or was replaced.
        uint64_t Generation = 0;
    };
    TAnimationRun FAnimation;

    // ---- Keys and focus (VirtualTreesInput.cpp) -----------------------------------------------------------

public:
    bool WantTabs = false;
    uint32_t IncrementalSearchTimeout = 1000;
    TVTSearchDirection IncrementalSearchDirection = sdForward;
    TVTSearchStart IncrementalSearchStart = ssFocusedNode;
    TVTIncrementalSearch IncrementalSearch() const { return FIncrementalSearch; }
    void SetIncrementalSearch(TVTIncrementalSearch Value);
    const WideString& SearchBuffer() const { return FSearchBuffer; }

    // Keys and focus the widget forwards.
    void WMKeyDown(uint16_t CharCode, TShiftState Shift);
    void WMKeyUp(uint16_t CharCode, TShiftState Shift);
    void WMChar(uint16_t CharCode);
    unsigned WMGetDlgCode() const;
    void WMSetFocus();
    void WMKillFocus();

    TVTHelpContextEvent OnGetHelpContext;

protected:
    virtual void HandleIncrementalSearch(uint16_t CharCode);

    PVirtualNode FLastSearchNode = nullptr;
    TVTIncrementalSearch FIncrementalSearch = isNone;
    WideString FSearchBuffer;

private:
    bool HandleCommandKey(uint16_t CharCode, TShiftState Shift);
    void HandleNavigationKey(uint16_t CharCode, TShiftState Shift);
    // The steps of one navigation key.
    class TKeyNavigation;
    void DropKeyCheck();
    PVirtualNode SearchStep(PVirtualNode Node, bool Forward);
    void ResetSearch();
    void OtherTimer(unsigned TimerID);

    // ---- The mouse (VirtualTreesMouse.cpp) ----------------------------------------------------------------

public:
    uint32_t EditDelay = 1000;
    int HotCursor = 0;
    PVirtualNode HotNode() const { return FCurrentHotNode; }
    bool Dragging() const;
    // Starts a drag of the selection from the last click: at once, or once
    // the mouse has moved Threshold pixels (negative: the desktop's distance).
    void BeginDrag(bool Immediate, int Threshold = -1);

    TVTContextPopupEvent OnContextPopup;

protected:
    // Points in client coordinates.
    virtual void HandleHotTrack(int X, int Y);
    virtual void HandleMouseDblClick(TMessage& Message, const THitInfo& HitInfo);
    virtual void HandleMouseDown(TMessage& Message, const THitInfo& HitInfo);
    virtual void HandleMouseUp(TMessage& Message, const THitInfo& HitInfo);
    virtual bool HasPopupMenu(PVirtualNode Node, TColumnIndex Column, TPoint P);
    virtual void DoPopupMenu(PVirtualNode Node, TColumnIndex Column, TPoint P);
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void WMButtonDown(TMessage& Message, TMouseButton Button);
    void WMButtonUp(TMessage& Message, TMouseButton Button);
    void WMButtonDblClk(TMessage& Message, TMouseButton Button);
    void WMContextMenu(TMessage& Message);
    void WMCancelMode();
    void CMMouseLeave();
    // Answers whether the message set the cursor.
    bool WMSetCursor(TPoint P);

    PVirtualNode FCurrentHotNode = nullptr;
    // The last click in client coordinates, also the anchor of wheel panning.
    TPoint FLastClickPos;
    int FDragThreshold = 4;

    // ---- Check boxes (VirtualTreesChecks.cpp) -------------------------------------------------------------

public:
    TCheckType CheckType(PVirtualNode Node) const { return Node ? TCheckType(Node->CheckType) : ctNone; }
    void SetCheckType(PVirtualNode Node, TCheckType Value);
    TCheckState CheckState(PVirtualNode Node) const {
        return Node ? TCheckState(Node->CheckState) : csUncheckedNormal;
    }
    void SetCheckState(PVirtualNode Node, TCheckState Value);
    TCustomImageList* CustomCheckImages() const { return FCustomCheckImages; }
    void SetCustomCheckImages(TCustomImageList* Value);
    TCheckImageKind CheckImageKind() const { return FCheckImageKind; }
    void SetCheckImageKind(TCheckImageKind Value);
    // The check images in use.
    TCustomImageList* CheckImages() const { return FCheckImages; }

protected:
    virtual bool CheckParentCheckState(PVirtualNode Node, TCheckState NewCheckState);
    virtual TCheckState NextCheckState(TCheckType CheckType, TCheckState CheckState);
    virtual int GetCheckImage(PVirtualNode Node);

    PVirtualNode FCheckNode = nullptr;
    TCustomImageList* FCustomCheckImages = nullptr;
    TCustomImageList* FCheckImages = nullptr;
    TCheckImageKind FCheckImageKind = ckLightCheck;
    TCheckState FPendingCheckState = csUncheckedNormal;
    int FCheckPropagationCount = 0;

private:
    bool CheckStateChange(PVirtualNode Node, TCheckState NewCheckState);

    // ---- Hints (VirtualTreesHints.cpp) --------------------------------------------------------------------

public:
    TVTHintMode HintMode = hmDefault;
    THintAnimationType HintAnimation = hatSystemDefault;
    // The hint data of the last hint query.
    const TVTHintData& HintData() const { return FHintData; }
    // The string tree's text of a cell as the hint shows it, its font and
    // its rectangle (client coordinates).
    virtual void GetCellTextInfo(PVirtualNode Node, TColumnIndex Column, TFont* Font, TRect& R,
                                 WideString& Text);

protected:
    void CMHintShow(TMessage& Message);
    // Tooltips, and the first header hint, show without the pause.
    void CMHintShowPause(TMessage& Message);
    virtual WideString DoGetNodeHint(PVirtualNode Node, TColumnIndex Column,
                                     TVTTooltipLineBreakStyle& LineBreakStyle);
    virtual WideString DoGetNodeTooltip(PVirtualNode Node, TColumnIndex Column,
                                        TVTTooltipLineBreakStyle& LineBreakStyle);
    virtual THintAnimationType DoGetAnimationType();
    // The hint window's size for the current hint data; empty for none.
    TRect CalcHintRect(int MaxWidth);
    // Draws the hint of Data into Canvas (Width x Height).
    void PaintHint(TCanvas* Canvas, const TVTHintData& Data, int Width, int Height);

    TVTHintData FHintData;
    TRect FLastHintRect;

    // ---- The hint window (VirtualTreesHintWindow.cpp) -----------------------------------------------------

    friend class TVirtualTreeHintWindow;

protected:
    // The window class hints of this tree show in (VirtualTreesHintWindow.h).
    virtual const THintWindowClass* GetHintWindowClass();

    // ---- The window (VirtualTreesWindow.cpp) --------------------------------------------------------------

    friend class TVTWindowView;

public:
    // The window: messages, the client area below the header.
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    TRect ClientRect() const override;
    // The frame: the window's border, the bevel and the BorderWidth ring.
    TRect NonClientFrame() const override;
    // Where the client area starts in the window: inside the frame, below
    // the header.
    TPoint ClientAreaOrigin() const;
    // The window border's sizes, as negative numbers: (-2, -2) for the
    // sunken edge of bsSingle with Ctl3D, (-1, -1) for the line without it.
    virtual TSize GetBorderDimensions() const;
    // The bevel and the BorderWidth ring inside the window border, in
    // window coordinates.
    virtual void PaintBorder(TCanvas* DC);
    // The new window shows the tree's bars and takes drops if asked to.
    void WidgetCreated() override;
    // The desktop's theme or toThemeAware changed: the tree draws through
    // the theme while both are on.
    void WMThemeChanged();

    // The name screen readers give the tree.
    const AnsiString& AccessibleName() const { return FAccessibleName; }
    void SetAccessibleName(const AnsiString& Value);

protected:
    // Tree-view queries.
    void HandleTreeViewQuery(TMessage& Message);

    AnsiString FAccessibleName;
    // The window of the tree when it has one.
    std::unique_ptr<IVTView> FWindowView;

private:
    void PaintWindowBorder(TCanvas* DC);
    // The window's messages, one handler each (VirtualTreesWindow.cpp).
    class TWindowMessages;
    // One painting of the header (VirtualTreesPaintHeader.cpp).
    class THeaderPaint;
    // The desktop draws themes and the tree is asked to use them.
    bool UseThemes() const;

    // ---- Accessible objects (VTAccessibilityFactory.cpp) --------------------------------------------------

    friend class TVTAccessibilityFactory;

protected:
    // The window asks for the tree's accessible object.
    void WMGetObject(TMessage& Message);

    std::shared_ptr<class IAccessible> FAccessible;
    std::shared_ptr<class IAccessible> FAccessibleItem;

    // ---- Shared images (VirtualTreesResources.cpp) --------------------------------------------------------

protected:
    // The shared check images of a kind; they come with the process-wide
    // resources, so the base tree has none.
    virtual TCustomImageList* GetCheckImageListFor(TCheckImageKind Kind);

    // ---- The background worker (VirtualTreesWorker.cpp) ---------------------------------------------------

    friend class TWorkerThread;
    friend void DetachWorkerThread(TBaseVirtualTree* Tree);

    // ---- Tree stream (VirtualTreesStream.cpp) -------------------------------------------------------------

public:
    // Writes the header and Node's subtree, or every top-level node for nil.
    virtual void SaveToStream(TStream& Stream, PVirtualNode Node = nullptr);
    // Reads the whole stream first and replaces the nodes only when all of it
    // is sound, so a rejected stream leaves the tree as it was. Nothing
    // happens with toReadOnly.
    virtual void LoadFromStream(TStream& Stream);
    virtual void LoadFromFile(const AnsiString& FileName);

    TVTSaveNodeEvent OnLoadNode;
    TVTSaveNodeEvent OnSaveNode;

protected:
    virtual void WriteNode(TStream& Stream, PVirtualNode Node);
    virtual void WriteChunks(TStream& Stream, PVirtualNode Node);
    virtual void PatchChunkSize(TStream& Stream, int64_t StartPos, int64_t EndPos);
    // Every chunk of a record but its base chunk comes here, with Stream
    // over the chunk's body alone; false for a chunk the tree does not read.
    virtual bool ReadChunk(TStream& Stream, int Version, PVirtualNode Node, int ChunkType, int ChunkSize);
    virtual void DoSaveUserData(PVirtualNode Node, TStream& Stream);
    virtual void DoLoadUserData(PVirtualNode Node, TStream& Stream);
    // Fills Node, fresh and linked, from the record Record of Image with its
    // subtree, and settles the counts of the tree around it; the selection
    // the record carries is taken over. Returns the record after the subtree.
    virtual size_t InternalAddFromStream(const TVTStreamImage& Image, size_t Record, PVirtualNode Node);
    // Moves past the node record at the stream's position.
    void SkipStreamNode(TStream& Stream);

private:
    // What a load builds apart before it replaces the tree's nodes.
    struct TNodeSet;
    void SwapNodeSet(TNodeSet& Other);
    void ReplaceFromImage(const TVTStreamImage& Image);
    void DiscardNodeSet(TNodeSet& Staged, const TNodeArray& Completed);
    size_t BuildFromImage(const TVTStreamImage& Image, size_t Record, PVirtualNode Node,
                          TNodeArray* Completed);
    size_t AddFromImage(const TVTStreamImage& Image, size_t Record, PVirtualNode Node, TNodeArray* Completed,
                        bool TakeSelection);
    void TakeOverLoadedSelection(PVirtualNode Node);
    void MoveToTree(PVirtualNode Source, PVirtualNode Target, TVTNodeAttachMode Mode, bool ChildrenOnly,
                    TBaseVirtualTree* TargetTree);

    // ---- Clipboard (VirtualTreesClipboard.cpp) ------------------------------------------------------------

public:
    TVTNodeAttachMode DefaultPasteMode = amAddChildLast;

    virtual void CopyToClipboard();
    virtual void CutToClipboard();
    // False, and nothing done, with toReadOnly; raises EVirtualTreeError 2007
    // when the clipboard cannot be opened.
    virtual bool PasteFromClipboard();
    void CancelClipboardMarks();
    void CompleteCut();
    // Inserts the nodes DataObject carries at Target by Mode; Optimized moves
    // the nodes of Source (a tree of this process) instead of copying them.
    bool InsertOLEData(TBaseVirtualTree* Source, IDataObject* DataObject, PVirtualNode Target,
                       TVTNodeAttachMode Mode, bool Optimized);
    // The tree of this process that DataObject comes from; nil for a tree
    // that is gone, another process or other data.
    virtual TBaseVirtualTree* GetTreeFromDataObject(IDataObject* DataObject);
    virtual void GetNativeClipboardFormats(TFormatEtcArray& Formats);
    virtual HRESULT RenderOLEData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, bool ForClipboard);
    bool ExecuteAction(TBasicAction* Action) override;
    bool UpdateAction(TBasicAction* Action) override;
    // What a data object's reference record names this tree by: a number
    // looked up among the trees alive, never an address.
    uint32_t TransferToken();
    // Whether a data object of the tree's latest copy or cut is still alive.
    bool HoldsClipboardData() const;

    TVTCreateDataObjectEvent OnCreateDataObject;
    TVTGetUserClipboardFormatsEvent OnGetUserClipboardFormats;
    TVTRenderOLEDataEvent OnRenderOLEData;

protected:
    virtual void MarkCutCopyNodes();
    virtual std::shared_ptr<IDataObject> DoCreateDataObject();
    virtual void DoGetUserClipboardFormats(TFormatEtcArray& Formats);
    virtual HRESULT DoRenderOLEData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, bool ForClipboard);
    // Gives up the clipboard when it holds this tree's data object.
    void ReleaseClipboardContent();
    // Cuts the tree off from data transfer before it goes: its token, its
    // clipboard content.
    void ShutDownDataTransfer();

private:
    void DropFromDragSelection(PVirtualNode Node);

    uint32_t FTransferToken = 0;
    std::weak_ptr<IDataObject> FClipboardData;

    // ---- Drag and drop through the desktop (VirtualTreesDragDrop.cpp) -------------------------------------

    friend class TVTDragManager;

public:
    uint32_t AutoExpandDelay = 1000;
    int DragHeight = 350;
    int DragWidth = 200;
    TDragOperations DragOperations{doCopy, doMove};
    // dtOLE drags through the data transfer of the desktop, dtVCL through
    // the controls' own drag (VirtualTreesControlDrag.cpp).
    TVTDragType DragType = dtOLE;
    TVTDragImageKind DragImageKind = diComplete;

    // The tree's drop target and drag source, made on first use: the
    // owner's (OnCreateDragManager) or the tree's own TVTDragManager.
    std::shared_ptr<IVTDragManager> DragManager();
    // The nodes of an OLE drag started here, while it runs.
    const TNodeArray& DragSelection() const { return FDragSelection; }
    // The picture of the nodes that follows a drag started here
    // (VirtualTreesDragImage.h), made on first use.
    TVTDragImage* DragImage();
    // Starts an OLE drag of the selection at client point P.
    virtual void DoDragging(TPoint P);
    virtual uint32_t ProposeDropEffect(TObject* Source, TShiftState Shift, uint32_t AllowedEffects, TPoint P);
    PVirtualNode DropTargetNode() const { return FDropTargetNode; }
    TDropMode LastDropMode() const { return FLastDropMode; }

    TVTCreateDragManagerEvent OnCreateDragManager;
    TVTDragOverEvent OnDragOver;
    TVTDragDropEvent OnDragDrop;

protected:
    virtual std::shared_ptr<IVTDragManager> DoCreateDragManager();
    // The target side; points in screen coordinates.
    virtual HRESULT DragEnter(unsigned KeyState, TPoint Pt, uint32_t& Effect);
    virtual HRESULT DragOver(TObject* Source, unsigned KeyState, TDragState State, TPoint Pt,
                             uint32_t& Effect);
    virtual void DragLeave();
    virtual HRESULT DragDrop(const std::shared_ptr<IDataObject>& DataObject, unsigned KeyState, TPoint Pt,
                             uint32_t& Effect);
    virtual bool DoDragOver(TObject* Source, TShiftState Shift, TDragState State, TPoint Pt, TDropMode Mode,
                            uint32_t& Effect);
    virtual void DoDragDrop(TObject* Source, const std::shared_ptr<IDataObject>& DataObject,
                            const TFormatArray& Formats, TShiftState Shift, TPoint Pt, uint32_t& Effect,
                            TDropMode Mode);
    // Expands the drop target the mouse rests on.
    virtual void DoDragExpand();
    // Registers the window as a drop target, or revokes it.
    void UpdateDropRegistration(bool Accept);
    virtual bool CanShowDragImage() const;
    // Prepares the drag image of the selected nodes around HotSpot (client
    // coordinates) for the drag of DataObject.
    void PrepareTreeDragPicture(TPoint HotSpot, const std::shared_ptr<IDataObject>& DataObject);
    // The drag hooks: OnStartDrag, and OnEndDrag or a cancel (DragCanceled)
    // followed by DragFinished.
    void DoStartDrag(std::unique_ptr<TDragObject>& DragObject) override;
    void DoEndDrag(TObject* Target, int X, int Y) override;

    PVirtualNode FDropTargetNode = nullptr;
    PVirtualNode FLastDropTarget = nullptr;
    TDropMode FLastDropMode = dmNowhere;

private:
    TShiftState DragShiftState(unsigned KeyState) const;
    TPoint ScreenToTreeClient(TPoint Screen) const;

    // The nodes of an OLE drag started here; a node moved or freed meanwhile
    // leaves it, so that deleting them after a move never meets one twice.
    TNodeArray FDragSelection;
    std::shared_ptr<IVTDragManager> FDragManager;
    std::shared_ptr<TVTDragImage> FDragImage;
    bool FDropRegistered = false;

    // ---- Drag and drop through the controls (VirtualTreesControlDrag.cpp) ---------------------------------

protected:
    void DragCanceled() override;
    // Ends the mouse state any drag leaves: the pressed button's release
    // the drag took is played to the tree.
    virtual void DragFinished();
    // CM_DRAG: the tree as the target of a drag of the controls.
    void CMDrag(TMessage& Message);

    // The drop target and effect a drag of the controls last saw.
    PVirtualNode FVCLDropTarget = nullptr;
    uint32_t FVCLDragEffect = 0;

    // ---- In-place editing (VirtualTreesEditor.cpp) --------------------------------------------------------
    // Last, so that the edit link, which may call back into the tree while
    // it goes, goes before every other member.

public:
    bool CanEdit(PVirtualNode Node, TColumnIndex Column);
    // Focuses Node and edits its cell in Column; whether an edit runs.
    bool EditNode(PVirtualNode Node, TColumnIndex Column);
    bool EndEditNode();
    bool CancelEditNode();
    bool IsEditing() const { return FStates.Contains(tsEditing); }
    IVTEditLink* EditLink() const { return FEditLink.get(); }
    // The node and column of the running edit; nil when none.
    PVirtualNode EditingNode() const { return FEditNode; }
    TColumnIndex EditColumn() const { return FEditColumn; }

    TVTCreateEditorEvent OnCreateEditor;
    TVTEditChangingEvent OnEditing;
    TVTEditChangeEvent OnEdited;
    TVTEditCancelEvent OnEditCancelled;

protected:
    virtual std::shared_ptr<IVTEditLink> DoCreateEditor(PVirtualNode Node, TColumnIndex Column);
    virtual void DoEdit();
    virtual bool DoEndEdit();
    virtual void DoEditing(PVirtualNode Node, TColumnIndex Column, bool& Allowed);
    virtual bool DoCancelEdit();
    // Places the editor over the cell it edits.
    virtual void UpdateEditBounds();

    PVirtualNode FEditNode = nullptr;

private:
    // Cancels the running edit, whose node goes: it is never applied to a freed node.
    void AbandonEdit();

    std::shared_ptr<IVTEditLink> FEditLink;
    TColumnIndex FEditColumn = NoColumn;
};

// The property objects the tree owns, declared in their own units.
#include "controls/vtree/VirtualTreesColors.h"
#include "controls/vtree/VirtualTreesColumns.h"
#include "controls/vtree/VirtualTreesHeader.h"
