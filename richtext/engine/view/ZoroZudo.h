// The rich-text viewer control: a scroller that owns one document data
// object and the document's settings and events, refers to a style sheet
// that several controls may share, formats, paints, scrolls, selects with
// the mouse, copies, and saves what the engine writes. TZoroZudo adds
// nothing; the editor derives from TCustomZoroZudo.
#pragma once

#include <memory>

#include "richtext/engine/formats/rvf/RVRvfFuncs.h"
#include "richtext/engine/view/RVScroll.h"
#include "richtext/engine/view/RVSmartPopup.h"
#include "richtext/engine/viewdata/ZoroZudoRVData.h"

class TRVBackground;
class TRVDocParameters;
// The placement of a background picture (defined with the background).
enum TBackgroundStyle : uint8_t;
class TRVViewerHost;
class TTimer;

// The window timer that formats the rest of a long text in slices, the
// wait before the first slice and the characters of one.
constexpr unsigned RVFormatSliceTimer = 5;
constexpr unsigned RVFirstSliceDelay = 20;
constexpr int RVFormatSliceChars = 150000;

// Why a file save failed.
enum class TRVSaveFailure : uint8_t {
    sfNone,
    sfDocument,     // the document could not be written in the format
    sfNoFolder,     // the folder is not there
    sfReadOnlyFile, // the file exists and may not be written: it is kept
    sfNoPermission, // the folder may not be written
    sfNoSpace,      // the disk is full
    sfReadOnlyDisk, // the disk takes no writes at all
    sfTooLarge,     // the file would pass the size the user may write
    sfNameTooLong,  // the name is longer than the folder takes
    sfPathTooLong,  // the whole path is past the system's limit, the name not
    sfOther,
};
struct TRVSaveError {
    TRVSaveFailure Failure = TRVSaveFailure::sfNone;
    // The system's error number and its own text (CP1251), when the system
    // refused.
    int Code = 0;
    AnsiString SystemText;
    // The save had begun over a file that stood under the name, which the
    // failure keeps; false when it would have made a new file or failed
    // before it began.
    bool Replacing = false;
};

// The page the writers record with the document, in millimetres: the paper
// standing upright, its orientation, and the margins.
struct TRVPageMM {
    double PaperWidth = 210;
    double PaperHeight = 297;
    bool Landscape = false;
    double LeftMargin = 20;
    double RightMargin = 20;
    double TopMargin = 20;
    double BottomMargin = 20;
};

// Replays the events an in-place editor posted to its main control.
constexpr unsigned WM_RVPOSTEDEVENT = 0x0400 + 15;
// Drags the selection out of the control (posted by a press inside it).
constexpr unsigned WM_RVSTARTOLEDRAG = 0x0400 + 16;

// Posted event records of an in-place editor, replayed by its main control.
enum TRVMessageKind : uint8_t {
    rvmkDblClick = 0,
    rvmkJump = 1,
    rvmkMouseUp = 2,
    rvmkMouseDown = 3,
    rvmkClick = 4,
    rvmkDragDrop = 7,
    rvmkEndDrag = 8,
};
struct TRVMessageData {
    TRVMessageKind Kind = rvmkClick;
    AnsiString ClickedWord;
    int32_t Style = 0;
    int32_t Id = 0;
    int32_t X = 0, Y = 0, ItemNo = -1;
    TShiftState Shift = 0;
    TMouseButton Button = TMouseButton::mbLeft;
    // The drag's source (a drop) or target (its end).
    TObject* SourceOrTarget = nullptr;
};

// The context menu is asked for at MousePos (client); a handler that shows
// its own sets Handled.
using TRVContextPopupEvent = std::function<void(TObject* Sender, const TPoint& MousePos, bool& Handled)>;

using TRVPaintEvent = std::function<void(TObject* Sender, TCanvas* Canvas, bool Prepaint)>;

class TCustomZoroZudo : public TRVScroller, public TRVControlEvents {
public:
    explicit TCustomZoroZudo(TComponent* AOwner);
    ~TCustomZoroZudo() override;
    void Dispatch(TMessage& Message) override;

    TZoroZudoRVData* RVData() const { return FRVData.get(); }
    TRVControlSettings& Settings() { return FSettings; }
    const TRVControlSettings& Settings() const { return FSettings; }

    // ---- properties
    TRVStyle* Style() const { return FSettings.Style; }
    virtual void SetStyle(TRVStyle* Value);
    TRVOptions Options() const { return FSettings.Options; }
    void SetOptions(TRVOptions Value) { FSettings.Options = Value; }
    TRVRTFOptions RTFOptions() const { return FSettings.RTFOptions; }
    void SetRTFOptions(TRVRTFOptions Value) { FSettings.RTFOptions = Value; }
    TRVFOptions RVFOptions() const { return FSettings.RVFOptions; }
    int LeftMargin() const { return FSettings.LeftMargin; }
    void SetLeftMargin(int Value) { FSettings.LeftMargin = Value; }
    int RightMargin() const { return FSettings.RightMargin; }
    void SetRightMargin(int Value) { FSettings.RightMargin = Value; }
    int TopMargin() const { return FSettings.TopMargin; }
    void SetTopMargin(int Value) { FSettings.TopMargin = Value; }
    int BottomMargin() const { return FSettings.BottomMargin; }
    void SetBottomMargin(int Value) { FSettings.BottomMargin = Value; }
    int MinTextWidth() const { return FSettings.MinTextWidth; }
    int MaxTextWidth() const { return FSettings.MaxTextWidth; }
    bool WordWrap() const { return FSettings.WordWrap; }
    void SetWordWrap(bool Value) { FSettings.WordWrap = Value; }
    TTextLayout VAlign() const { return FSettings.VAlign; }
    void SetVAlign(TTextLayout Value) { FSettings.VAlign = Value; }
    const AnsiString& Delimiters() const { return FSettings.Delimiters; }
    TRVTabNavigationType TabNavigation() const { return FRVData->TabNavigation; }
    void SetTabNavigation(TRVTabNavigationType Value) { FRVData->TabNavigation = Value; }
    TRVAnimationMode AnimationMode() const { return FSettings.AnimationMode; }
    // Disabling frees every animator.
    void SetAnimationMode(TRVAnimationMode Value);
    void StartAnimation() { FRVData->StartAnimation(); }
    void StopAnimation() { FRVData->StopAnimation(); }
    void FreeAnimators() { FRVData->FreeAnimators(); }
    uint16_t Flags() const { return FSettings.Flags; }
    TColor DocColor() const { return FSettings.Color; }
    void SetDocColor(TColor Value);
    // The background picture under the document and how it is placed.
    TRVBackground& Background() const { return *FBackground; }
    const TRVGraphic* BackgroundBitmap() const;
    // Takes a copy; nil empties the picture.
    void SetBackgroundBitmap(const TRVGraphic* Value);
    TBackgroundStyle BackgroundStyle() const;
    void SetBackgroundStyle(TBackgroundStyle Value);
    // Repaints after the picture or its style changed.
    void BackgroundChanged();
    bool AllowSelection() const { return FSettings.Options & rvoAllowSelection; }
    // The colour painted: the control's, the style sheet's for clNone, the
    // window's without a style sheet.
    TColor GetEffectiveColor() const;
    int FirstJumpNo() const { return FRVData->FirstJumpNo; }
    TCPEventKind CPEventKind() const { return FSettings.CPEventKind; }
    void SetCPEventKind(TCPEventKind Value) { FSettings.CPEventKind = Value; }
    bool ScrollTimerActive() const { return FScrollTimerActive; }
    int AutoScrollVDelta() const { return FAutoScrollVDelta; }
    int AutoScrollHDelta() const { return FAutoScrollHDelta; }
    TRVPaintEvent OnPaint;
    TRVContextPopupEvent OnContextPopup;

    // ---- the document
    void ClearDocument();
    void FormatDocument();
    // Formats again keeping the first visible line and the selection.
    void ReformatKeepingPosition();
    int GetItemCount() const { return FRVData->ItemCount(); }
    TCustomRVItemInfo* GetItem(int ItemNo) const { return FRVData->GetItem(ItemNo); }
    int GetItemStyle(int ItemNo) const { return FRVData->GetItemStyle(ItemNo); }
    bool StartsParagraph(int ItemNo) const { return FRVData->IsFromNewLine(ItemNo); }
    int ItemStartOffset(int ItemNo) const { return FRVData->ItemStartOffset(ItemNo); }
    int ItemEndOffset(int ItemNo) const { return FRVData->ItemEndOffset(ItemNo); }
    // False when the item has no such property.
    bool GetItemExtraIntProperty(int ItemNo, int Prop, int& Value) const {
        return FRVData->GetItemExtraIntProperty(ItemNo, Prop, Value);
    }
    bool GetItemExtraStrProperty(int ItemNo, int Prop, AnsiString& Value) const {
        return FRVData->GetItemExtraStrProperty(ItemNo, Prop, Value);
    }
    int GetDocumentHeight() const { return FRVData->DocumentHeight; }
    // Forgets the page breaks a print preview computed; repaints when there
    // were any.
    void ClearSoftPageBreaks();
    // The selection in item positions; false without one.
    bool SelectionExists() const;
    void Deselect();
    void SelectAll();
    void SetSelectionBounds(int StartItemNo, int StartOffs, int EndItemNo, int EndOffs);
    void GetSelectionBounds(int& StartItemNo, int& StartOffs, int& EndItemNo, int& EndOffs) const;
    // The picture of the one non-text item the selection covers (in the
    // cell being edited, when there is one); nil otherwise.
    const TRVGraphic* GetSelectedImage() const;
    // The page setup the document carries, made on first read; setting nil
    // frees it, anything else is copied into it.
    TRVDocParameters* DocParameters() { return GetDocParameters(); }
    void SetDocParameters(const TRVDocParameters* Value) { FRVData->SetDocParameters(Value); }
    virtual TRVDocParameters* GetDocParameters() { return FRVData->GetDocParameters(true); }
    bool HasDocParameters() const { return FRVData->GetDocParameters(false) != nullptr; }
    // Tells the listener of the document's repaints (RepaintRectHook) of
    // the control's own.
    void Invalidate() override;
    void Update() override;
    // Tab comes back to the viewer before each of its embedded controls
    // and after the last one, so that it moves the focus between its items.
    void GetTabOrderList(std::vector<TWinControl*>& List) const override;

    // ---- the native format. Loading clears the document, takes the
    // layout the file stores (ApplyLayout) and its colour; it does not
    // format. Saving stores the control's layout and colour with the
    // document; false when the stream or file cannot be written.
    bool LoadRvf(TStream& Stream);
    bool SaveRvf(TStream& Stream, bool SelectionOnly);
    bool SaveRvfFile(const AnsiString& FileName, bool SelectionOnly);
    std::unique_ptr<TRVLayoutInfo> CreateLayoutInfo() const;
    virtual void ApplyLayout(const TRVLayoutInfo& Layout);
    TRVBiDiMode BiDiMode() const { return FSettings.BiDiMode; }
    // A change deselects and formats again (not while a stored layout is
    // applied); right to left puts the vertical scroll bar on the left.
    void SetBiDiMode(TRVBiDiMode Value);

    // ---- pictures written beside an HTML file: the file names' prefix,
    // bit 0 lets a writable file of the same name be replaced, the colour
    // under transparent pixels (clNone: white), the number of the last file
    // written.
    AnsiString HtmlImagePrefix;
    uint8_t HtmlImageOptions = 0;
    TColor HtmlImageBackColor = 0;
    int HtmlImageCounter = 0;
    // Writes Graphic beside the file of Path and answers its location.
    virtual AnsiString SaveImageForHtml(TRVSaveFormat SaveFormat, const AnsiString& Path,
                                        const TRVGraphic& Graphic);
    // Takes another control's handlers of the document's events (an
    // in-place editor takes its main control's).
    void CopyEventHandlers(const TCustomZoroZudo& Source);

    // ---- saving: false when the file cannot be written. A file is written
    // beside its target and renamed over it once whole and flushed, so a
    // failed save keeps the old file and leaves no part of the new one; a
    // target the user may not write is not replaced.
    bool SaveRtf(TStream& Stream, bool SelectionOnly);
    bool SaveRtfFile(const AnsiString& FileName, bool SelectionOnly);
    // The same, telling why it failed.
    bool SaveRtfFile(const AnsiString& FileName, bool SelectionOnly, TRVSaveError& Error);
    // The page the RTF writer records (with rvrtfSaveDocParameters).
    void SetDocPage(const TRVPageMM& Page);
    bool SaveTextStream(const AnsiString& Path, TStream& Stream, int LineWidth, bool SelectionOnly,
                        bool TextOnly);
    bool SaveTextStreamW(const AnsiString& Path, TStream& Stream, int LineWidth, bool SelectionOnly,
                         bool TextOnly);
    bool SaveTextFile(const AnsiString& FileName, int LineWidth);
    bool SaveTextFileW(const AnsiString& FileName, int LineWidth);

    // ---- input
    void StartScrollTimer(bool Slow);
    void StopScrollTimer();
    void GenerateMouseMove();
    // The selection to the clipboard in the formats the rvoAutoCopy options
    // name; OnCopy fires. True when a format went there or OnCopy is set.
    // A copy that cannot be written whole leaves the clipboard as it was
    // and fires OnCopyFailed.
    bool CopySelection();
    // Drags the selection to another control or program (a copy); a press
    // let go at once is a click that drops the selection.
    void StartOleDrag();
    static bool IsCopyShortcut(TShiftState Shift, uint16_t Key);
    static bool IsCutShortcut(TShiftState Shift, uint16_t Key);
    static bool IsPasteShortcut(TShiftState Shift, uint16_t Key);

    // ---- the document as characters (line breaks are CR, one each)
    // The selection's start and end characters (0 and 0 without one).
    void GetSelectionPositions(int& Start, int& End) const;
    void SetSelectionPositions(int Start, int End);
    // Characters Start up to End (-1: the end) of the document.
    AnsiString GetTextRange(int Start, int End) const;
    // The same into a caller's buffer of BufferSize bytes, cut to fit with
    // its terminating zero; answers the length copied (0 for no buffer).
    int GetTextRange(int Start, int End, char* Buffer, int BufferSize) const;

    // ---- live spelling: OnSpellingCheck answers on a worker thread, the
    // marks are set on this one (window timer 4)
    // False unless the control has a handler and a style sheet.
    bool StartLiveSpelling();
    void StopLiveSpelling();
    void ClearLiveSpellingResults();
    void LiveSpellingRecheckFrom(TCustomRVData& Data, int ItemNo);
    void LiveSpellingDataRemoved(TCustomRVData& Data);
    void LiveSpellingTextInserted(TCustomRVData& Data, int ItemNo, int Pos, char16_t Ch);
    void LiveSpellingTextDeleted(TCustomRVData& Data, int ItemNo, int Pos, int Count);
    void LiveSpellingRestartDelayed();
    void LiveSpellingCheckModifiedWord(TCustomRVData& Data, int ItemNo);

    // An in-place editor's event, replayed when the message loop runs next;
    // dropped with the control.
    void PostEvent(const TRVMessageData& Event);

    // ---- the smart popup (ZoroZudoSmartPopup.cpp). The properties are made
    // on first use; setting takes a copy of another's, nil frees them (and
    // the button). The button belongs to the root document: a cell editor
    // shows and hides its main control's.
    TRVSmartPopupProperties* SmartPopupProperties();
    void SetSmartPopupProperties(TRVSmartPopupProperties* Value);
    std::function<void(TCustomZoroZudo* Sender, TCustomControl* Button)> OnSmartPopupClick;
    // Shows the button at the item PlaceSmartPopup binds it to.
    void ShowSmartPopup();
    void HideSmartPopup();
    // The root document's button while shown, else nil.
    TRVSmartPopupButton* SmartPopupButton();

protected:
    virtual void ResetFormatting();
    virtual std::unique_ptr<TZoroZudoRVData> CreateData();
    // A descendant's constructor makes its own data class here: the base
    // constructor made the viewer's.
    void RecreateData() { FRVData = CreateData(); }
    IRVControlHost& ControlHost() const;
    virtual void AfterScrolled(bool Refresh);
    virtual void DoContextPopup(const TPoint& MousePos, bool& Handled);
    // Where the context menu of the keyboard or the mouse goes (client).
    virtual void AdjustPopupMenuPos(TPoint& /*Point*/) {}
    // The root control's smart-popup shortcut clicks its button.
    void SmartPopupShortcut(uint16_t Key, TShiftState Shift);
    // Binds the button to the item at the caret and places it: the editor's.
    virtual void PlaceSmartPopup() {}
    // Puts the button at the corner of its item, inside the document's area
    // and scrolling with it; frees it when the item has no drawing item.
    void PlaceSmartPopupButton();
    // Data was formatted: a button at one of its items follows it.
    void ControlsPlaced(TCustomRVData& Data);
    // A drop that an in-place editor passed on fires OnDragDrop, as a drop
    // on this control does.
    virtual void DragDrop(TObject* Source, int X, int Y);
    void Paint() override;
    void DoVScrolled() override;
    void DoHScrolled() override;
    void ResetScrollPositions() override;
    void UpdateScrollBarsForClient() override;
    void SetVSmallStep(int Value) override;
    void KeyDown(uint16_t& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DblClick() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Window timers: 1 auto-scroll, 2 animation (3 an editor's caret, 4 live
    // spelling), 5 formatting the rest of a long text.
    virtual void WMTimer(unsigned Id);
    void ReplayEvent(const TRVMessageData& Event);
    // The item and offset of character Pos, and back.
    void PositionToItem(int Pos, int& ItemNo, int& Offs) const;
    int ItemToPosition(int ItemNo, int Offs) const;

private:
    // The control of the document's outer root: this one, or the main
    // control of a cell editor.
    TCustomZoroZudo* RootControl();
    void ContextMenuMessage(TMessage& Message);
    void FormatWith(bool Preserve, bool Force, bool ItemFlagA, bool ItemFlagB);
    void Resized();

    TRVControlSettings FSettings;
    std::unique_ptr<TRVBackground> FBackground;
    std::unique_ptr<TRVViewerHost> FHost;
    std::unique_ptr<TZoroZudoRVData> FRVData;
    bool FScrollTimerActive = false;
    int FAutoScrollVDelta = 0;
    int FAutoScrollHDelta = 0;
    // Posted events die with the control: the queue is the control's own.
    std::vector<TRVMessageData> FPostedEvents;
    bool FPostPending = false;
    bool FApplyingLayout = false;
    std::unique_ptr<TRVSmartPopupProperties> FSmartPopupProperties;
    friend class TRVViewerHost;
};

class TZoroZudo : public TCustomZoroZudo {
public:
    using TCustomZoroZudo::TCustomZoroZudo;
};
