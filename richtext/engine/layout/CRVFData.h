// The formatted document: the document data laid out into drawing lines
// for a width on a canvas, with the whole-document formatting run, line
// building and finishing, partial re-formatting after edits, minimum
// widths, hyperlink areas and the lookups between items and drawing items.
// Its geometry (margins, widths, scrolling, canvas) comes from descendants:
// the viewer's data, item-formatted data of table cells, printing data.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "richtext/engine/document/CRVData.h"
#include "richtext/engine/items/RVPictures.h"
#include "richtext/engine/lines/DLines.h"
#include "richtext/engine/style/RVStyle.h"

class TRVFontInfoCache;
class TRVBackground; // a document's background (document/)
class TRVGraphic;
struct TRVLineFormatState; // one formatting run (layout/CRVFData_p.h)

// The data's flags word (GetFlags), bit by bit.
enum TRVDataFlag : uint16_t {
    rvflUseJumps = 0x0001,             // collect and number hyperlink areas
    rvflTrim = 0x0002,                 // spaces at wrap points go to neither line
    rvflNoControls = 0x0004,           // embedded controls are not placed
    rvflUseExternalLeading = 0x0008,   // text ascent includes the external leading
    rvflMouseXYAlwaysCorrect = 0x0010, // mouse positions are not clamped
    rvflShareContents = 0x0020,        // items make their drawing items (printing)
    rvflPrinting = 0x0040,             // formatting for a printer
    rvflEdited = 0x0080,               // the document is being edited
    rvflRoot = 0x0100,                 // the control's own top-level data
    rvflCanUseCustomPPI = 0x0400,      // text styles may use a resolution of their own
};

// State bits of formatted data (StateBits), after those of the base.
enum TRVFormattedDataState : uint32_t {
    rvstMouseSelecting = 0x1,
    rvstLineSelection = 0x2,
    rvstDrawHover = 0x4,
    rvstFormatting = 0x8,
    rvstFormattingPart = 0x10, // a partial re-format runs (on the outer root)
    rvstJustSelectedWord = 0x20,
    rvstUpdatingPalette = 0x40,
    rvstCompletelySelected = 0x80,
    rvstNoControlsPlacing = 0x200,
    rvstReleasingSubDocument = 0x400,
    rvstKeepActiveSubDocument = 0x1000, // a deselect leaves the open cell open
    rvstDeselecting = 0x2000,
};

class TCustomRVFormattedData;

// Mouse buttons and shift states as the viewer hands them on (the same
// values as the toolkit layer's).
enum TRVMouseButton : int { rvmbLeft, rvmbRight, rvmbMiddle };
using TRVShiftState = unsigned;
namespace rvshift {
inline constexpr TRVShiftState Shift = 1, Alt = 2, Ctrl = 4, Left = 8, Right = 16, Middle = 32, Double = 64;
}
inline constexpr TCursor crRVDefault = 0;
inline constexpr TCursor crRVArrow = -2;

// The events of the viewer that the mouse handling asks "is it assigned?".
enum TRVDataEvent : int { rveJump, rveRVMouseDown, rveRVMouseUp, rveRVDblClick, rveRVRightClick };

// Where the clipboard copy goes: the viewer hands the toolkit's clipboard,
// tests one in memory. Blocks of a registered format are raw bytes.
class IRVClipboardTarget {
public:
    virtual ~IRVClipboardTarget() = default;
    virtual void Clear() = 0;
    virtual void SetText(const AnsiString& Text) = 0;
    virtual void SetUnicodeText(const WideString& Text) = 0;
    virtual void SetFormat(const AnsiString& FormatName, const AnsiString& Bytes) = 0;
    // A picture of the document (a copy is the target's own).
    virtual void SetPicture(const class TRVGraphic& Picture) = 0;
};

// The state of a selection by words or paragraphs while the button is down.
class TRVSelectingInfo : public TObject {
public:
    int StartOffs = 0, EndOffs = 0;
    int StartWordFrom = 0, StartWordTo = 0;
    int EndWordFrom = -1, EndWordTo = -1;
    int StartDrawItem = -1, EndDrawItem = -1;
    // 0 inside the anchor's word, 1 it was left, 2 back in it, 3 paragraphs.
    uint8_t StartWordState = 0;
    // 0 the end snaps to word edges, 2 not while in the same word, 3 paragraphs.
    uint8_t EndWordState = 0;

    void InitState(uint8_t State);
    bool InStartWord(int DrawItem, int Offs) const;
    bool BeforeStartWord(int DrawItem, int Offs) const;
    bool AfterStartWord(int DrawItem, int Offs) const;
    bool SameEndWord(int DrawItem, int From, int To) const;
    bool MovedBack(int DrawItem, int Offs) const;
};

// One hyperlink area of a formatted document.
class TRVJumpInfo : public TObject {
public:
    TCustomRVFormattedData* Data = nullptr;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // The hyperlink's number in its document; the control reports
    // FirstJumpNo + JumpNo.
    int32_t JumpNo = 0;
    int32_t DrawItemNo = 0;
    TCursor Cursor = 0;
};

class TCustomRVFormattedData : public TCustomRVData {
public:
    TCustomRVFormattedData();
    ~TCustomRVFormattedData() override;

    // ---- the layout (CRVFData.cpp)
    TRVDrawLines DrawItems;
    // Hyperlink areas in drawing-item order.
    std::vector<std::unique_ptr<TRVJumpInfo>> Jumps;
    int32_t JumpCount = 0;
    // The number the first hyperlink from ItemNo on takes: one past the
    // last numbered link before it and the links of the items between.
    int JumpsBefore(int ItemNo) const;
    // The last item that has drawing items; -1: none.
    int32_t LastFormattedItem = -1;
    // The width lines were laid out for, and the width of wrapping lines;
    // -1 before the first format (also to force the next one to re-wrap).
    int32_t DocumentWidth = -1;
    int32_t TextWidth = -1;
    // Margins included.
    int32_t DocumentHeight = 0;
    // Set while formatting resizes the scrollable area: the format request
    // that the resize causes is ignored.
    bool InAreaSizeUpdate = false;
    // Computed by printing; nil when none were.
    std::unique_ptr<TRVSoftPageBreakList> SoftPageBreaks;
    // The breaks painted over this document: a cell's editor shows its cell's.
    virtual const TRVSoftPageBreakList* GetSoftPageBreaks() const { return SoftPageBreaks.get(); }
    // Frees them and those the items keep; false when there were none or
    // the items belong to another document now.
    bool ClearSoftPageBreaks();
    // The checkpoint the visibility event named last (nil: none, or nil
    // was reported).
    TRVCPInfo* LastVisibleCheckpoint = nullptr;

    // ---- what editing, painting and the mouse keep here (their issues)
    TCustomRVItemInfo* CapturedItem = nullptr;
    TCustomRVItemInfo* ActiveItem = nullptr;
    TCustomRVItemInfo* PartialSelectedItem = nullptr;
    int32_t FocusedItemNo = -1;
    int32_t HoverJumpNo = -1;
    int32_t HoverDrawItem = -1;
    int32_t DownJumpNo = -1;
    int32_t DownDrawItem = 0;
    TCustomRVFormattedData* HoverJumpData = nullptr;
    // The selection as drawing items and offsets in them; -1: none.
    int32_t SelStartDrawItem = -1;
    int32_t SelEndDrawItem = -1;
    int32_t SelStartDrawOffs = 0;
    int32_t SelEndDrawOffs = 0;

    // ---- geometry that descendants answer (device pixels unless noted;
    // CRVFData.cpp)
    virtual void GetDeviceScaling(TCanvas& Canvas, TRVScreenDeviceResolution& Resolution) const;
    // The list and level the first paragraph continues (rvdsContinuesPrevPara).
    virtual bool GetContinuedListLevel(int& ListNo, int& Level) const;
    virtual int GetVAlignShift() const { return 0; }
    virtual void GetOrigin(int& X, int& Y) const;
    virtual int GetAreaWidth() const = 0;
    virtual int GetAreaHeight() const = 0;
    // Margins are screen pixels; left and right are scaled to the device.
    virtual int GetLeftMargin() const = 0;
    virtual int GetRightMargin() const = 0;
    virtual int GetTopMargin() const = 0;
    virtual int GetBottomMargin() const = 0;
    virtual int GetMinTextWidth() const = 0;
    virtual int GetMaxTextWidth() const = 0;
    // The width and height available to the document (a control's client size).
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Formatting tells the document's size (margins included).
    virtual void SetDocumentAreaSize(int Width, int Height, bool UpdateH) = 0;
    virtual void AdjustVScrollUnits() = 0;
    virtual int GetHOffs() const { return 0; }
    virtual int GetVOffs() const { return 0; }
    virtual void VScrollTo(int Y, bool Redraw) = 0;
    virtual void HScrollTo(int X) = 0;
    virtual int GetVSmallStep() const = 0;
    virtual TRVBackground* GetBackground() const = 0;
    // The canvas to format and measure on: the root's.
    virtual TCanvas* GetCanvas() const;
    // The owning control's area in client coordinates needs painting.
    virtual void InvalidateRect(const TRect&) {}
    // Told before a drawing item is repainted: a sub-document brings the
    // place it lies at up to date first.
    virtual void SubDocumentChanged() {}
    // The owning control paints what is invalid now.
    virtual void UpdateView() {}
    // Scrolls so that a rectangle of the document becomes visible.
    virtual void ShowRectangle(int /*Left*/, int /*Top*/, int /*Width*/, int /*Height*/) {}
    // The items a view shows now; all of them here.
    virtual int GetFirstVisibleItem() const { return 0; }
    virtual int GetLastVisibleItem() const { return ItemCount() - 1; }

    // ---- formatting (CRVFData.cpp)
    // Preserve: keep the selection and the first visible line, and skip the
    // work when the widths did not change (unless Force). OnlyTail: only the
    // items after LastFormattedItem. Canvas nil: GetCanvas. Depth 0 from
    // outside; 1 for the one repeat after the scroll bars changed the
    // client size. ItemFlagA and ItemFlagB go to items that format
    // documents of their own.
    virtual void FormatDocument(bool Preserve, bool Force, bool NoScroll, int Depth, TCanvas* Canvas,
                                bool OnlyTail, bool ItemFlagB, bool ItemFlagA);
    // The three shapes callers use. Format: the whole document, the
    // selection and the view position not kept.
    void Format(TCanvas* Canvas = nullptr) {
        FormatDocument(false, true, false, 0, Canvas, false, true, false);
    }
    // Again, keeping the selection and the line at the top of the view.
    void ReformatKeepingPosition(TCanvas* Canvas = nullptr) {
        FormatDocument(true, true, false, 0, Canvas, false, true, true);
    }
    // After an edit: the selection kept, the view not scrolled.
    void FormatOnOwnCanvas(bool ItemFlagB);
    // Forgets the layout; the items stay.
    virtual void ResetFormatting();
    void BeginFormatting() { StateBits |= rvstFormatting; }
    void EndFormatting() { StateBits &= ~TRVDataStates(rvstFormatting); }
    bool IsPaletteUpdating() const { return StateBits & rvstUpdatingPalette; }
    // After a formatting run: the items formatted (Partial: by a partial
    // re-format).
    virtual void Formatted(int /*FirstItemNo*/, int /*LastItemNo*/, bool /*Partial*/) {}
    virtual void AfterFormatting() {}
    // The font cache of a run: the outer root hands out the one of its own
    // run when one is running.
    virtual void CreateFontInfoCache(TCanvas& Canvas);
    virtual void DestroyFontInfoCache(TRVFontInfoCache*& Cache);
    virtual TRVFontInfoCache* GetFontInfoCache(TCanvas& Canvas, TCustomRVFormattedData* Owner);

    // ---- lazy formatting: a long plain-text document shows its first
    // screens, or the screen shown after a change of width,
    // at once; its other paragraphs keep estimated drawing items (the lines
    // of the width before, or one line of an estimated height per item)
    // that show every character once, so everything that maps positions
    // to drawing items works, and that painting, idle slices or a caller
    // needing true positions format for real (CRVFDataLazy.cpp).
    // Whether this document may be formatted so (the viewer's answer).
    virtual bool CanFormatLazily() const { return false; }
    bool IsFormattingComplete() const { return FEstimated.empty(); }
    // Formats the estimated paragraphs up to item UpToItem (all by default).
    void CompleteFormatting(int UpToItem = INT32_MAX);
    // Formats estimated paragraphs from the top for about Chars characters;
    // answers whether some remain.
    bool FormatSlice(int Chars);
    // Formats the estimated paragraphs in the view (GetVOffs, GetHeight).
    void FormatEstimatedInView();

    // ---- partial re-formatting and minimum widths (CRVFDataPartial.cpp)
    // Widens a drawing-item range by one paragraph on each side.
    void GetParaBoundsOfDrawItems(int First, int Last, int& NewLast, int& NewFirst) const;
    // Re-formats the paragraphs of drawing items First..Last after an edit
    // that inserted ItemDelta items (negative: deleted) among them.
    void FormatParasOfDrawItems(int First, int Last, bool UpdateView, int ItemDelta);
    // Rebuilds drawing items First..Last (whole lines) for the items they
    // show plus ItemDelta, moving everything below.
    void FormatDrawItemRange(int First, int Last, bool UpdateView, bool ItemFlagA, int ItemDelta);
    // Minimum widths in pixels of the canvas (the data's when nil); scaled
    // to the device when a resolution record is given.
    int CalculateMinParaWidth(int ItemNo) const;
    int MeasureParaMinWidth(int ItemNo) const { return CalculateMinParaWidth(ItemNo); }
    int CalculateMinParasWidth(int First, int Last) const;
    int CalculateMinRangeWidth(int First, int Last) const;
    int CalculateMinDocumentWidth(int From, const TRVScreenDeviceResolution* Resolution,
                                  TCanvas* Canvas) const;

    // ---- after formatting (CRVFData.cpp; ChangeDrawItemWidth CRVFDataFinish.cpp)
    // Gives one drawing item a new width and moves the rest of its line as
    // the paragraph's alignment wants (a resized picture or control).
    void ChangeDrawItemWidth(int DrawItemNo, int NewWidth);
    void PlaceControls();
    void AdjustJumpsCoords();
    void ClearJumps();

    // ---- between items and drawing items (CRVFData.cpp)
    int DrawItemStartOffset(int DrawItemNo) const;
    int DrawItemEndOffset(int DrawItemNo) const;
    int GetDrawItemStyle(int DrawItemNo) const { return GetItemStyle(DrawItems[DrawItemNo]->ItemNo); }
    bool IsDrawItemParaStart(int DrawItemNo) const;
    // The first drawing item of an item; false when it has none.
    bool GetItemFirstDrawItem(int ItemNo, int& DrawItemNo) const;
    bool GetItemCoords(int ItemNo, int& Left, int& Top) const;
    void GetLineDrawItemRange(int DrawItemNo, int& First, int& Last) const;
    // An item position (item, offset) as drawing item and offset in it, and
    // back; item -1 for an invalid one. Where a wrap cuts a text item, the
    // offset the two pieces share is the end of the first.
    void ItemToDrawItem(int ItemNo, int ItemOffset, int& DrawItemNo, int& DrawItemOffset) const;
    // The same, but that shared offset is the start of the second piece:
    // the start of a line, where a word, a match or a page begins.
    void ItemToLaterDrawItem(int ItemNo, int ItemOffset, int& DrawItemNo, int& DrawItemOffset) const;
    void DrawItemToItem(int DrawItemNo, int DrawItemOffset, int& ItemNo, int& ItemOffset) const;
    // The first drawing item of the line at or below Y (document pixels);
    // -1 in an empty document.
    int FindDrawItemByY(int Y) const;
    // The selection as item positions, and stored from item positions.
    void GetSelectionItemBounds(int& StartNo, int& EndNo, int& StartOffs, int& EndOffs, bool Normalize) const;
    void StoreSelectionBounds(int StartNo, int StartOffs, int EndNo, int EndOffs);

    // ---- base behaviour the layout changes (CRVFData.cpp)
    void Clear() override;
    void DeleteItems(int Index, int Count) override;
    void FreeItemObject(std::unique_ptr<TCustomRVItemInfo> Item, bool Clearing) override;
    // A cell edited in place has its items in its editor's document, which
    // also keeps current styles of its own: they are marked as used and
    // renumbered with this document's.
    void MarkUsedStyles(TRVStyleUsageInfo& Usage) override;
    void AfterStylesDeleted(TRVStyleUsageInfo& Usage) override;

    // ---- painting (paint/CRVFDataPaint.cpp)
    // Draws the part of the document in Rect (client coordinates) on a
    // canvas whose origin is Rect's top-left corner.
    void PaintDocument(TCanvas& Canvas, const TRect& Rect, bool PrintMode, bool PaintFlag, bool OnlyWhole,
                       bool TightStart);
    virtual void DrawBackground(TCanvas& Canvas, const TRect& Rect);
    virtual void GetItemBackground(int ItemNo, TRect& Rect, bool& UseBitmap, std::unique_ptr<TBitmap>& Bitmap,
                                   TColor& Color, bool FromItem);
    virtual void DrawAfterPaint(TCanvas&, int /*OffsX*/, int /*LastDrawItem*/, int /*FirstDrawItem*/,
                                int /*OffsY*/) {}
    virtual void AfterBackgroundPainted() {}
    virtual void BeforePaintDocument() {}
    virtual void AfterPaintDocument() {}
    // The first drawing item painting looks at for a rectangle whose top
    // is Y (document pixels): two lines above, or with Tight the first
    // line at or below.
    int FirstDrawItemToPaint(int Y, bool Tight) const;
    // The whole control, now, pending paints, one client rectangle.
    virtual void InvalidateControl() { InvalidateRect(Rect(0, 0, GetWidth(), GetHeight())); }
    virtual void RefreshControl() {
        InvalidateControl();
        UpdateView();
    }
    virtual void UpdateControl() { UpdateView(); }
    void InvalidateRectOnControl(const TRect& R) { InvalidateRect(R); }
    // Hears every repaint of a control through its document (Kind 0, with
    // the client rectangle) and the control's own Invalidate (0) and Update
    // (1), without a rectangle; read on the outer root, so a cell editor's
    // repaints reach its main control's listener.
    using TRVRepaintEvent = std::function<void(TObject* Sender, int Kind, const TRect* Rect)>;
    TRVRepaintEvent RepaintRectHook;
    // The outer root's listener told, when there is one.
    void CallRepaintRectHook(TObject* Sender, int Kind, const TRect* Rect) const;
    void InvalidateDrawItem(int DrawItemNo, int Margin);
    void InvalidateJump(int JumpNo);
    void InvalidateHoveredJump();
    // The viewer's control and whether it (or an editor in it) has the focus.
    virtual TObject* GetControl() const { return nullptr; }
    virtual bool IsControlFocused() const { return false; }
    TObject* GetParentControl() const override {
        TCustomRVData* root = GetRootData();
        return root != this ? root->GetParentControl() : GetControl();
    }

    // ---- selection and hit testing (paint/CRVFDataSelection.cpp)
    std::unique_ptr<TRVSelectingInfo> SelectingInfo;
    void FindDrawItemAtPos(int X, int Y, bool Strict, int& Offs, int& DrawItemNo);
    int GetDrawItemAtPoint(int X, int Y) const;
    bool FindItemAtPos(int X, int Y, bool Strict, int& Offs, int& ItemNo);
    int GetItemLastDrawItem(int ItemNo) const;
    bool IsDrawItemItemStart(int DrawItemNo) const;
    bool IsDrawItemLastOfItem(int DrawItemNo) const;
    bool IsDrawItemFromNewLine(int DrawItemNo) const;
    bool IsDrawItemParaEnd(int DrawItemNo) const;
    bool IsDrawItemLineStart(int DrawItemNo) const;
    bool IsDrawItemWrapEnd(int DrawItemNo) const;
    bool IsSpaceSkippedAfter(int DrawItemNo) const;
    void GetSelectionDrawBounds(int& StartNo, int& EndNo, bool Normalize, int& EndOffs, int& StartOffs) const;
    void GetSelectionStartDrawItem(int& DrawItemNo, int& Offs);
    void SetSelectionBounds(int StartItem, int StartOffs, int EndItem, int EndOffs);
    void SelectAll();
    // Length characters of item ItemNo from Offs, the anchor at their far
    // end when Backward; the selection's start is scrolled into view.
    virtual void SelectItemPart(int ItemNo, int Offs, bool Backward, int Length);
    // Where a search starts: the document's start or end (DocumentEdge),
    // else the selection's moving end, else the first or last visible
    // item's start or end.
    virtual void GetStartPosition(bool FromStart, bool DocumentEdge, int& Offs, int& ItemNo);
    virtual void Deselect(TCustomRVItemInfo* Except, bool RaiseEvent);
    // A deselect for steps that go on in the open cell, which stays open.
    void DeselectKeepingSubDocument(TCustomRVItemInfo* Except, bool RaiseEvent);
    // Drops the inner selection of the item holding one, unless it is Except,
    // and releases the active sub-document unless its item is Except.
    virtual void DeselectPartialItems(TCustomRVItemInfo* Except);
    // Makes Item the one holding an inner selection (a table's cells),
    // dropping this document's own selection.
    virtual void SetPartialSelectedItem(TCustomRVItemInfo* Item);
    bool SelectionExists(bool DropEmpty, bool AskPartial);
    bool IsDrawPositionSelected(int DrawItemNo, int Offs, bool Inclusive) const;
    bool IsPositionSelected(int ItemNo, int Offs, bool Inclusive) const;
    bool IsSelectionForward() const;
    bool SelectionHasParaBreak() const;
    void ClampSelectionOffsets();
    bool ExpandSelectionToParas(bool OnlyIfCrossing);
    void ExpandSelectionToLines(bool FromAnchor);
    // Word bounds around a position inside a text drawing item (offsets).
    bool IsInsideWord(int DrawItemNo, int Offs) const;
    void GetWordBounds(int DrawItemNo, int Offs, int& From, int& To) const;
    bool SelectToPoint(int X, int Y);
    bool SelectLinesToPoint(int X, int Y);
    // The selection as plain text (UTF-16 bytes when Unicode).
    AnsiString GetSelText(bool Unicode);
    // The picture when exactly one non-text item is selected.
    const class TRVGraphic* GetSelectedImage();
    void GetSaveRange(bool SelectionOnly, int& StartItemNo, int& StartOffs, int& EndItemNo, int& EndOffs,
                      bool& PartialItem) const override;
    virtual void SelectionChanged(bool) { ResetAnimations(); }
    virtual void DoSelect() {}

    // ---- picture animations (CRVFData.cpp), kept by the outer root's
    // control data
    virtual bool AllowAnimation() const;
    // Takes Animator into the root's list; nil afterwards when the list is
    // full (the picture stays still).
    virtual void InsertAnimator(TRVAnimatorPtr& Animator);
    virtual void ResetAnimations();

    // ---- mouse and hyperlinks (paint/CRVFDataMouse.cpp) and focus
    // (paint/CRVFDataFocus.cpp); client coordinates
    void MouseDown(TRVMouseButton Button, TRVShiftState Shift, int X, int Y);
    void MouseMove(TRVShiftState Shift, int X, int Y);
    void MouseUp(TRVMouseButton Button, TRVShiftState Shift, int X, int Y);
    // X, Y: where the pointer is now (the layer asks the screen).
    void DblClick(int X, int Y);
    // The word under a client point, and the style of its item.
    bool GetWordAt(int X, int Y, AnsiString& Word, int& StyleNo, int& ItemNo, int& Offs);
    void UpdateHoverDrawItem(int X, int Y);
    // Item ItemNo of this document takes the keyboard focus. Holder and
    // HolderItemNo name the document and item that hold it at the top
    // (nil: this one and ItemNo); cells pass them on to their table's host.
    virtual void FocusItem(int ItemNo, TCustomRVFormattedData* Holder = nullptr, int HolderItemNo = -1);
    // The next (previous) item after From (-1: from the document's edge)
    // that takes the focus itself or has a focusable part inside (tables);
    // Data and ItemNo receive where the focus lies. -1 and nil: none.
    int FindNextFocusableItem(int From, bool Forward, TCustomRVFormattedData*& Data, int& ItemNo);
    // The focused item drops its focus and none is focused.
    void ClearFocusedItem();
    // The item's place in client coordinates of the document's control.
    bool GetItemClientCoords(int ItemNo, int& Left, int& Top) const;
    // The sub-document receiving the caret and the keyboard, and its item;
    // only a control's document keeps one.
    virtual void SetActiveSubDocument(TCustomRVData* /*SubDocument*/, TCustomRVItemInfo* /*Item*/) {}
    virtual void ReleaseActiveSubDocument(TCustomRVData* /*SubDocument*/) {}
    // The control of this document is being destroyed.
    virtual bool IsControlDestroying() const { return false; }
    virtual bool IsAssigned(TRVDataEvent) const { return false; }
    virtual void DoJump(int /*Id*/) {}
    virtual void DoRVMouseMove(int /*Id*/) {}
    // The hint of RVData's item ItemNo (-1: none; Default when it has no
    // hint), asked of the document around this one up to the control's.
    virtual void DoItemHint(TCustomRVData* RVData, int ItemNo, const AnsiString& Default, AnsiString& Hint);
    // Shows Text as the hint of the control (the outermost document's).
    virtual void SetItemHint(const AnsiString& Text);
    virtual void DoRVMouseDown(TRVMouseButton, TRVShiftState, int /*ItemNo*/, int /*X*/, int /*Y*/) {}
    virtual void DoRVMouseUp(TRVMouseButton, TRVShiftState, int /*ItemNo*/, int /*X*/, int /*Y*/) {}
    virtual void DoRVDblClick(const AnsiString& /*Word*/, int /*StyleNo*/) {}
    virtual void DoRVRightClick(const AnsiString&, int /*StyleNo*/, int /*X*/, int /*Y*/) {}
    virtual void SetCursor(TCursor) {}
    virtual TCursor GetNormalCursor() const { return crRVDefault; }
    virtual void SetControlFocus() {}
    virtual bool CanStartDrag() const { return !(GetOptions() & rvoDisallowDrag); }
    // Asks the control to start dragging the selection after this event.
    virtual void PostStartDrag() {}
    virtual bool AllowsItemFocus() const { return true; }
    // The control that edits this document in place (a table cell's
    // editor), nil without one.
    virtual TObject* GetInplaceEditor() const { return nullptr; }

    // ---- the overlay: one figure over the document while a mouse drag
    // runs (a table's resize line), painted after the document at the last
    // position given; Origin maps client coordinates to the canvas
    // (paint/CRVFDataMouse.cpp)
    using TRVOverlayCallback = std::function<void(TCanvas& Canvas, const TPoint& Origin, int X, int Y)>;
    void RegisterOverlay(TRVOverlayCallback Callback, int X, int Y);
    void UnregisterOverlay();
    bool IsOverlayRegistered() const { return bool(FOverlay); }
    void DrawOverlayAt(int X, int Y);

    // ---- clipboard and protection (paint/CRVFDataCopy.cpp)
    // The clipboard of the viewer (a sub-document's is its root's); nil
    // copies nothing.
    virtual IRVClipboardTarget* GetClipboard() const;
    // The control's copy event, fired before the formats go to the
    // clipboard so that the handler may add its own; a sub-document's is its
    // root's.
    virtual void DoCopy();
    virtual bool HasCopyHandler() const;
    // Writes the selection in the native format, false when that writer is
    // not there (the clipboard then gets the other formats only).
    virtual bool SaveRvfSelection(TStream&, TColor, TRVBackground*) { return false; }
    // True when copying is on (a copy option or handler), with or without a
    // selection; false when it is off, or when a format could not be
    // written whole: Failed tells that, and the clipboard is left as it was.
    bool CopyToClipboard(TColor Color, TRVBackground* Background);
    bool CopyToClipboard(TColor Color, TRVBackground* Background, bool& Failed);
    void CopyTextToClipboard();
    void CopyUnicodeTextToClipboard();
    void CopyImageToClipboard();
    // False, with nothing put on the clipboard, when the writer failed.
    bool CopyRtfToClipboard(TColor Color);
    bool CopyRvfToClipboard(TColor Color, TRVBackground* Background);
    bool IsParaOptionSet(int ParaNo, int Option) const;
    bool IsItemParaReadOnly(int ItemNo) const;
    bool IsItemProtected(int ItemNo, int Option) const;
    bool AreItemsStuck(int ItemNo) const;
    bool CanInsertAt(int ItemNo, int Offs) const;
    // Lines keep inside the text area whatever their paragraphs' indents:
    // on a screen whose text is as wide as the window (the root's
    // rvoClientTextWidth), nothing past the window's edges can be seen or
    // scrolled to, so negative indents count as none (CRVFDataLines.cpp).
    bool KeepsLinesInside() const;

protected:
    // ---- line building (CRVFDataLines.cpp) and finishing (CRVFDataFinish.cpp),
    // one formatting run; the run's own bookkeeping in CRVFData.cpp
    void FormatItems(TRVLineFormatState& State, int FirstItemNo, int LastItemNo);
    void FormatItemPart(TRVLineFormatState& State, int ItemNo, int Offset, int Length);
    void FormatTextPart(TRVLineFormatState& State, int ItemNo, int Offset, int Length);
    void FormatJustifiedText(TRVLineFormatState& State, int ItemNo);
    void FormatFullLineItem(TRVLineFormatState& State, int ItemNo);
    void PlaceRectItem(TRVLineFormatState& State, int ItemNo);
    void StartNewLine(TRVLineFormatState& State, int ItemNo, bool Wrapped);
    void GetLineIndents(TRVLineFormatState& State, int ItemNo, bool FirstLine, int& ParaLeft, int& Right,
                        int& LineLeft) const;
    void RaiseLine(TRVLineFormatState& State, int NewAscent);
    void FinishPendingTab(TRVLineFormatState& State);
    // Closes the line that ends at drawing item Count - 1; answers the
    // height to add below it.
    int FinishLine(TRVLineFormatState& State, bool IsParaEnd, int Count);
    int AlignLineItems(TRVLineFormatState& State, int First, int Last);
    void ReorderBiDiLine(TRVLineFormatState& State, int First, int Last);
    // The text style of a text item selected on the run's canvas.
    void SelectTextStyle(TRVLineFormatState& State, int ItemNo);
    // Paragraph spacing before item ItemNo's line when it begins a paragraph.
    int SpacingBefore(const TRVLineFormatState& State, int ItemNo) const;
    void AddJump(TRVLineFormatState& State, int DrawItemNo, int JumpNo, TCursor Cursor);
    // Records the item's first drawing item, unless the items are shared.
    void SetItemDrawItemNo(int ItemNo, int DrawItemNo);
    bool ParaWraps(int ParaNo) const;
    void ScaleMargins(TRVLineFormatState& State) const;

    // The character at 1-based Offs of a text item, as UTF-16.
    char16_t CharAt(int ItemNo, int Offs) const;
    int MeasurePiece(TRVLineFormatState& State, const TRVDrawLineInfo& Piece);
    int HyphenWidthOf(TRVLineFormatState& State, int ItemNo);

    // ---- painting's helpers (paint/CRVFDataPaint.cpp)
    void DrawLineEndMark(TCanvas& Canvas, int DrawItemNo, int LastStyle, int DX, int DY);

private:
    struct TItemRange {
        int First, Last;
    };
    // Paragraph-aligned item ranges whose drawing items are estimates.
    std::vector<TItemRange> FEstimated;
    // Lets a partial run through while the whole-document run is on.
    bool FFormattingEstimated = false;
    // ---- the clipboard's blocks (paint/CRVFDataCopy.cpp): the selection as
    // RTF, and behind its 32-bit length in the native format; false when
    // the writer failed (or, for the native format, is not there).
    bool RtfBlock(TColor Color, AnsiString& Block);
    bool RvfBlock(TColor Color, TRVBackground* Background, AnsiString& Block);
    // The view's place the last run asked for, and the place it got.
    int FWantedVOffs = -1;
    int FShownVOffs = -1;
    // What the last whole run found that does not depend on the width: a
    // run for a new width alone takes it from there instead of walking
    // every paragraph again, which cost a long text's resize more than
    // painting it. An edit (a partial run, a changed item list) or another
    // canvas or resolution makes it unknown.
    struct TWidthFreeFacts {
        bool Known = false;
        uint64_t ItemsVersion = 0;
        const TCanvas* Canvas = nullptr;
        TRVScreenDeviceResolution Resolution;
        int MinDocumentWidth = 0;
        // -1 not yet looked at, else whether every item is plain text.
        int PlainText = -1;
        bool Holds(uint64_t Version, const TCanvas* OnCanvas, const TRVScreenDeviceResolution& At) const {
            return Known && ItemsVersion == Version && Canvas == OnCanvas &&
                   Resolution.ScreenPpiX == At.ScreenPpiX && Resolution.ScreenPpiY == At.ScreenPpiY &&
                   Resolution.DevicePpiX == At.DevicePpiX && Resolution.DevicePpiY == At.DevicePpiY;
        }
    };
    TWidthFreeFacts FWidthFree;
    // ---- lazy formatting's steps (CRVFDataLazy.cpp), the whole run
    // (FormatRun, CRVFData.cpp) and minimum widths (CRVFDataPartial.cpp)
    // PlainText, when given, keeps whether every item is plain text
    // (-1: not yet looked at).
    bool LazyFormattingFits(int* PlainText = nullptr) const;
    // Formats the first screens for real from item 0 and gives the rest
    // estimated drawing items; answers the height below the last line.
    int FormatFirstScreens(TRVLineFormatState& State);
    // Keeps the present lines (made at OldTextWidth) as estimates and
    // formats the screen shown from item AnchorItemNo's paragraph.
    void RewrapAround(int AnchorItemNo, int OldTextWidth);
    // Formats items First..Last (whole estimated paragraphs) for real,
    // keeping the selection and what the view shows.
    void FormatEstimatedItems(int First, int Last);
    void UnmarkEstimated(int First, int Last);
    int ParaEndItem(int ItemNo) const;
    void FormatRun(bool Preserve, bool Force, bool NoScroll, int Depth, TCanvas* Canvas, bool OnlyTail,
                   bool ItemFlagB, bool ItemFlagA);
    int MinLineWidth(int ItemNo, int& FirstParaItem, TCanvas& Canvas,
                     const TRVScreenDeviceResolution* Resolution) const;
    void MinLineIndents(int ItemNo, const TRVScreenDeviceResolution* Resolution, int& Indent) const;
    void ShiftDrawItemsBelow(int From, int DeltaY, int ItemDelta, int CountDelta);
    // ---- long operations' steps: the partial run (CRVFDataPartial.cpp),
    // the whole run (CRVFData.cpp), a text item broken over lines and a
    // rectangle item placed on its line (CRVFDataLines.cpp)
    class TPartialRun;
    class TWholeRun;
    class TTextBreaking;
    class TRectPlacement;
    TRVFontInfoCache* FFontInfoCache = nullptr;
    std::unique_ptr<TRVFontInfoCache> FOwnFontInfoCache;
    TRVOverlayCallback FOverlay;
    TPoint FOverlayAt;
    // ---- one painting's steps (paint/CRVFDataPaint.cpp)
    class TPaintRun;
};

// Global switches of line building: break words anywhere instead of at wrap
// points, and fit text by the canvas's extent call.
extern bool RVWrapAnywhere;
extern bool RVFitByExtentEx;
