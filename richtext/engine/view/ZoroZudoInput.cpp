// The viewer's input: mouse selection with auto-scrolling past the edges,
// keys and shortcuts, the two window timers, posted events of in-place
// editors, copying, and the document seen as a sequence of characters.
#include <algorithm>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ScrollBars.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/view/RVClipFormats.h"
#include "richtext/engine/view/ZoroZudo.h"
#include "richtext/engine/view/ZoroZudo_p.h"

// ---------------------------------------------------------------- messages

void TCustomZoroZudo::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SIZE:
        Resized();
        TRVScroller::Dispatch(Message);
        return;
    case WM_ERASEBKGND:
        // The buffered paint covers the whole client area.
        Message.Result = 1;
        return;
    case WM_GETDLGCODE:
        Message.Result = DLGC_WANTARROWS;
        if (FRVData->TabNavigation != rvtnNone) {
            Message.Result |= DLGC_WANTTAB;
            if (FRVData->FocusedItemNo >= 0) Message.Result |= DLGC_WANTALLKEYS;
        }
        return;
    case WM_SETFOCUS:
        TRVScroller::Dispatch(Message);
        if (IsDestroying()) return;
        if (FRVData->TabNavigation != rvtnNone) {
            if (!Message.WParam) FRVData->SkipNextTabNavigation = true;
            // The control that lost the focus may be one a document item holds.
            FRVData->FocusNextItem(GetShiftState() & ssShift, Message.WParam ? rvfsOtherControl : rvfsNowhere,
                                   reinterpret_cast<TWinControl*>(Message.WParam));
        }
        if (FSettings.Style) Invalidate();
        return;
    case WM_KILLFOCUS:
        TRVScroller::Dispatch(Message);
        if (FSettings.Style) Invalidate();
        return;
    case WM_COPY:
        // The selection is the cell editor's while one is open.
        if (TWinControl* editor = GetInplaceEditor())
            PostMessage(editor, WM_COPY, 0, 0);
        else
            CopySelection();
        return;
    case CM_COLORCHANGED:
        if (FRVData->AnimatorList()) FRVData->ResetAnimations();
        TRVScroller::Dispatch(Message);
        return;
    case CM_MOUSELEAVE:
        TRVScroller::Dispatch(Message);
        // A hyperlink lit by the mouse goes dark with the mouse gone.
        if (FRVData->HoverJumpData) {
            FRVData->InvalidateHoveredJump();
            FRVData->DoRVMouseMove(-1);
        }
        return;
    case WM_CONTEXTMENU:
        ContextMenuMessage(Message);
        return;
    case WM_RVSTARTOLEDRAG:
        StartOleDrag();
        return;
    case WM_RVPOSTEDEVENT: {
        FPostPending = false;
        std::vector<TRVMessageData> events;
        events.swap(FPostedEvents);
        for (const TRVMessageData& event : events)
            ReplayEvent(event);
        return;
    }
    default:
        TRVScroller::Dispatch(Message);
    }
}

void TCustomZoroZudo::DoVScrolled() {
    TRVScroller::DoVScrolled();
    GenerateMouseMove();
    FRVData->CheckCheckpointsVisibility();
    AfterScrolled(false);
}

void TCustomZoroZudo::DoHScrolled() {
    TRVScroller::DoHScrolled();
    GenerateMouseMove();
    AfterScrolled(false);
}

void TCustomZoroZudo::AfterScrolled(bool Refresh) {
    if (Refresh) FRVData->RefreshControl();
    // A background that stays put shows through the cell editor too.
    if (RedrawOnScroll)
        if (auto* editor = dynamic_cast<TCustomZoroZudo*>(GetInplaceEditor())) editor->AfterScrolled(true);
}

// ---------------------------------------------------------------- keys

bool TCustomZoroZudo::IsCopyShortcut(TShiftState Shift, uint16_t Key) {
    return (Shift & ssCtrl) && !(Shift & ssAlt) && (Key == 'C' || Key == VK_INSERT);
}

bool TCustomZoroZudo::IsCutShortcut(TShiftState Shift, uint16_t Key) {
    return ((Shift & ssCtrl) && !(Shift & ssAlt) && Key == 'X') || ((Shift & ssShift) && Key == VK_DELETE);
}

bool TCustomZoroZudo::IsPasteShortcut(TShiftState Shift, uint16_t Key) {
    return ((Shift & ssCtrl) && !(Shift & ssAlt) && Key == 'V') || ((Shift & ssShift) && Key == VK_INSERT);
}

void TCustomZoroZudo::KeyDown(uint16_t& Key, TShiftState Shift) {
    TRVScroller::KeyDown(Key, Shift);
    if (IsCopyShortcut(Shift, Key)) Perform(WM_COPY, 0, 0);
    const TRVTabNavigationType tab = FRVData->TabNavigation;
    if (tab != rvtnNone && Key == VK_TAB && !(Shift & ssAlt)) {
        if ((Shift & ssCtrl) ? tab == rvtnCtrlTab : tab == rvtnTab) {
            FRVData->SkipNextTabNavigation = false;
            FRVData->FocusNextItem(Shift & ssShift, rvfsSelf);
        } else if (tab == rvtnCtrlTab) {
            // Where Ctrl+Tab walks the items, a plain Tab never stays here:
            // the focus goes on in the form's tab order, and the item focus
            // goes, as when Tab walks past the last item, so that the focus
            // coming back starts at the first item (or the last).
            if (FHost->FocusNextControl(Shift & ssShift)) FRVData->ForgetItemFocus();
            Key = 0;
        }
    }
    if (Key == VK_RETURN) FRVData->ExecuteFocusedItem();
    SmartPopupShortcut(Key, Shift);
}

// ---------------------------------------------------------------- the mouse

void TCustomZoroZudo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A drag keeps drawing items while it selects: none may change under it.
    FRVData->CompleteFormatting();
    if (!GetInplaceEditor()) FRVData->SkipNextTabNavigation = true;
    FRVData->MouseDown(Button, Shift, X, Y);
    TRVScroller::MouseDown(Button, Shift, X, Y);
    if (Button == TMouseButton::mbLeft) StartScrollTimer(false);
}

namespace {

int AutoScrollDelta(int P, int Size) {
    if (P < -20) return -10;
    if (P < 0) return -1;
    if (P > Size + 20) return 10;
    if (P > Size) return 1;
    return 0;
}

} // namespace

void TCustomZoroZudo::MouseMove(TShiftState Shift, int X, int Y) {
    FAutoScrollVDelta = AutoScrollDelta(Y, ClientHeight());
    FAutoScrollHDelta = AutoScrollDelta(X, ClientWidth());
    TRVScroller::MouseMove(Shift, X, Y);
    FRVData->MouseMove(Shift, X, Y);
}

void TCustomZoroZudo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TRVScroller::MouseUp(Button, Shift, X, Y);
    if (Button == TMouseButton::mbLeft) StopScrollTimer();
    FRVData->MouseUp(Button, Shift, X, Y);
    if (Button != TMouseButton::mbRight || !FSettings.Style || (ComponentState() & csDesigning)) return;
    // The document's own context menu: the root control (the main one of
    // a cell editor) may show its own first.
    TPoint at{X, Y};
    AdjustPopupMenuPos(at);
    const TPoint screen = ClientToScreen(at);
    TCustomZoroZudo* root = RootControl();
    bool handled = false;
    root->DoContextPopup(root->ScreenToClient(screen), handled);
    if (!handled) PopupContextMenu(this, screen);
}

TCustomZoroZudo* TCustomZoroZudo::RootControl() {
    // A cell editor's document stands for its cell, whose outer root is the
    // main control's document.
    TCustomRVData* outer = FRVData->GetSourceRVData()->GetOuterRootData();
    auto* root = dynamic_cast<TCustomZoroZudo*>(outer ? outer->GetParentControl() : nullptr);
    return root ? root : this;
}

void TCustomZoroZudo::DoContextPopup(const TPoint& MousePos, bool& Handled) {
    if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

void TCustomZoroZudo::ContextMenuMessage(TMessage& Message) {
    if (ComponentState() & csDesigning) {
        TRVScroller::Dispatch(Message);
        return;
    }
    const TPoint at{LoWordSigned(Message.LParam), HiWordSigned(Message.LParam)};
    if (at.X == -1 && at.Y == -1) {
        // From the keyboard: the root control's menu.
        TCustomZoroZudo* root = RootControl();
        if (root == this) {
            // The editor moves the point below a misspelled word at its caret.
            TPoint point{0, 0};
            AdjustPopupMenuPos(point);
            Message.Result = PopupContextMenu(this, ClientToScreen(point)) ? 1 : 0;
        } else
            Message.Result = root->Perform(WM_CONTEXTMENU, 0, Message.LParam);
        return;
    }
    // Over the document the release showed the menu already; an embedded
    // control with a menu of its own shows that one.
    TControl* child = ControlAtPos(ScreenToClient(at));
    if (child && child->PopupMenu() != PopupMenu()) TRVScroller::Dispatch(Message);
}

void TCustomZoroZudo::DblClick() {
    TRVScroller::DblClick();
    // The double press arrives before its own MouseDown, and no move or
    // release need come between the two presses: the word is the one under
    // the cursor where the layer saw this press.
    TPoint at = ScreenToClient(Mouse.CursorPos());
    FRVData->TCustomRVFormattedData::DblClick(at.X, at.Y);
}

// ---------------------------------------------------------------- timers

void TCustomZoroZudo::StartScrollTimer(bool Slow) {
    if (FScrollTimerActive) return;
    FHost->SetTimer(1, Slow ? 300 : 100);
    FScrollTimerActive = HandleAllocated();
}

void TCustomZoroZudo::StopScrollTimer() {
    if (!FScrollTimerActive) return;
    FHost->KillTimer(1);
    FScrollTimerActive = false;
}

void TCustomZoroZudo::WMTimer(unsigned Id) {
    if (Id == RVAnimationTimer) {
        FRVData->AnimationTimer();
        return;
    }
    if (Id == RVLiveSpellingTimer) {
        FRVData->LiveSpelling().Timer();
        return;
    }
    if (Id == RVFormatSliceTimer) {
        const int voffs = VScrollPosition();
        if (FRVData->FormatSlice(RVFormatSliceChars))
            FHost->SetTimer(RVFormatSliceTimer, 1);
        else
            FHost->KillTimer(RVFormatSliceTimer);
        // The view keeps its lines but its place moved with the lines above.
        if (VScrollPosition() != voffs) Invalidate();
        return;
    }
    if (Id != 1) return;
    if (FAutoScrollVDelta) ScrollTo(VScrollPosition() + FAutoScrollVDelta);
    if (FAutoScrollHDelta) HScrollTo(HScrollPosition() + FAutoScrollHDelta);
    if (FAutoScrollVDelta || FAutoScrollHDelta) GenerateMouseMove();
}

void TCustomZoroZudo::GenerateMouseMove() {
    if (!HandleAllocated()) return;
    const TPoint p = ScreenToClient(Mouse.CursorPos());
    if (p.X < 0 || p.Y < 0 || p.X >= ClientWidth() || p.Y >= ClientHeight()) return;
    // The buttons held come with the layer's shift state.
    MouseMove(GetShiftState(), p.X, p.Y);
}

// ---------------------------------------------------------------- posted events

void TCustomZoroZudo::PostEvent(const TRVMessageData& Event) {
    // The records are the control's own: they go with it, and the message
    // that replays them is dropped when the control goes first.
    FPostedEvents.push_back(Event);
    if (FPostPending) return;
    FPostPending = true;
    PostMessage(this, WM_RVPOSTEDEVENT, 0, 0);
}

void TCustomZoroZudo::ReplayEvent(const TRVMessageData& Event) {
    switch (Event.Kind) {
    case rvmkDblClick:
        FRVData->DoRVDblClick(Event.ClickedWord, Event.Style);
        break;
    case rvmkJump:
        FRVData->DoJump(Event.Id);
        break;
    case rvmkMouseUp:
        FRVData->DoRVMouseUp(Event.Button, Event.Shift, Event.ItemNo, Event.X, Event.Y);
        break;
    case rvmkMouseDown:
        FRVData->DoRVMouseDown(Event.Button, Event.Shift, Event.ItemNo, Event.X, Event.Y);
        break;
    case rvmkClick:
        Click();
        break;
    case rvmkDragDrop:
        DragDrop(Event.SourceOrTarget, Event.X, Event.Y);
        break;
    case rvmkEndDrag:
        DoEndDrag(Event.SourceOrTarget, Event.X, Event.Y);
        break;
    }
}

void TCustomZoroZudo::DragDrop(TObject* Source, int X, int Y) {
    if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

// ---------------------------------------------------------------- copying

void TRVViewerClipboard::Clear() {
    Clipboard()->Clear();
}

void TRVViewerClipboard::SetText(const AnsiString& Text) {
    Clipboard()->SetAsText(Text);
}

void TRVViewerClipboard::SetUnicodeText(const WideString& Text) {
    Clipboard()->SetBlock(CF_UNICODETEXT, UnicodeTextBlock(Text));
}

void TRVViewerClipboard::SetFormat(const AnsiString& FormatName, const AnsiString& Bytes) {
    Clipboard()->SetBlock(RegisterClipboardFormat(FormatName), TBytes(Bytes.begin(), Bytes.end()));
}

void TRVViewerClipboard::SetPicture(const TRVGraphic& Picture) {
    // Every picture goes as a bitmap, the one picture format all readers take.
    std::unique_ptr<TRVBitmapImage> bitmap = Picture.ToBitmap();
    if (!bitmap) return;
    TRVMemoryStream dib;
    bitmap->SaveDibToStream(dib);
    Clipboard()->SetBlock(CF_DIB, TBytes(dib.Memory(), dib.Memory() + dib.Size()));
}

bool TCustomZoroZudo::CopySelection() {
    RegisterClipboardFormats();
    TClipboard* clipboard = Clipboard();
    bool copied = false, failed = false;
    {
        clipboard->Open();
        TScopeGuard close([clipboard] { clipboard->Close(); });
        // An option whose format the selection lacks (a picture) copies
        // nothing: only what reached the clipboard, or the application's
        // own copy, counts.
        copied = FRVData->CopyToClipboard(GetEffectiveColor(), FRVData->GetBackground(), failed) &&
                 (bool(OnCopy) || !clipboard->Formats().empty());
    }
    // Told with the clipboard closed: the handler may show a window.
    if (failed && OnCopyFailed) OnCopyFailed(this);
    return copied;
}

// ---------------------------------------------------------------- the drag source

namespace {

// Escape cancels, the released button drops; Held tells whether the
// button was still down when the drag began.
class TRVViewerDropSource : public IDropSource {
public:
    explicit TRVViewerDropSource(bool& AHeld) : FHeld(AHeld) {}
    HRESULT QueryContinueDrag(bool EscapePressed, unsigned KeyState) override {
        if (EscapePressed) return DRAGDROP_S_CANCEL;
        if (!(KeyState & MK_LBUTTON)) return DRAGDROP_S_DROP;
        FHeld = true;
        return S_OK;
    }
    HRESULT GiveFeedback(uint32_t) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    bool& FHeld;
};

TBytes BytesOf(TRVMemoryStream& Stream) {
    return TBytes(Stream.Memory(), Stream.Memory() + Stream.Size());
}

} // namespace

void TCustomZoroZudo::StartOleDrag() {
    uint32_t okEffects = 0;
    if (!FRVData->SelectionExists(true, false) || !FRVData->InitDragSource(okEffects)) return;
    TScopeGuard done([this] { FRVData->DoneDragSource(); });
    RegisterClipboardFormats();
    // The selection's formats, rendered now.
    auto blocks = std::make_shared<TBlockDataObject>();
    TRVMemoryStream rvf;
    if (FRVData->SaveRvfSelection(rvf, GetEffectiveColor(), nullptr))
        blocks->SetBlock(ClipboardFormatRVF, MakeSizedBlock(rvf.Memory(), std::size_t(rvf.Size())));
    // RTF that could not be written whole is not offered.
    TRVMemoryStream rtf;
    if (FRVData->SaveRtf(rtf, "", true, 0, GetEffectiveColor(), nullptr, true))
        blocks->SetBlock(ClipboardFormatRTF, BytesOf(rtf));
    TRVMemoryStream wide;
    FRVData->SaveTextStream("", wide, 80, true, true, true, false);
    TBytes wideBlock = BytesOf(wide);
    wideBlock.insert(wideBlock.end(), {0, 0});
    blocks->SetBlock(CF_UNICODETEXT, std::move(wideBlock));
    bool held = false;
    uint32_t effect = DROPEFFECT_NONE;
    DoDragDrop(blocks, std::make_shared<TRVViewerDropSource>(held), okEffects, effect);
    if (effect != DROPEFFECT_NONE || held) return;
    // The button went up at once: a click where it was let go.
    const TPoint at = ScreenToClient(Mouse.CursorPos());
    int offs, itemNo;
    if (FRVData->FindItemAtPos(at.X + FRVData->GetHOffs(), at.Y + FRVData->GetVOffs(), false, offs, itemNo))
        FRVData->SetSelectionBounds(itemNo, offs, itemNo, offs);
    Invalidate();
}

// ---------------------------------------------------------------- the document as characters

namespace {

// The sub-documents of an item (a table's cells), in order.
std::vector<TCustomRVData*> SubDocumentsOf(const TCustomRVData& Data, int ItemNo) {
    std::vector<TCustomRVData*> subs;
    TCustomRVItemInfo* item = Data.GetItem(ItemNo);
    if (!item) return subs;
    std::unique_ptr<TRVStoreSubRVData> position;
    for (TCustomRVData* sub = item->GetSubDocument(position, rvsdFirst); sub;
         sub = item->GetSubDocument(position, rvsdNext))
        subs.push_back(sub);
    return subs;
}

int BreakBefore(const TCustomRVData& Data, int ItemNo) {
    return ItemNo > 0 && Data.IsFromNewLine(ItemNo) ? 1 : 0;
}

int DocumentChars(const TCustomRVData& Data);

// The characters an item adds after its line break: its text, a tab, one
// character for another item, or for an item with sub-documents a line
// break before each of them, their characters and a line break after.
int ItemBodyChars(const TCustomRVData& Data, int ItemNo) {
    if (Data.LiveItem(ItemNo).StyleNo >= 0) return Data.ItemLength(ItemNo);
    std::vector<TCustomRVData*> subs = SubDocumentsOf(Data, ItemNo);
    if (subs.empty()) return 1;
    int chars = 1;
    for (TCustomRVData* sub : subs)
        chars += 1 + DocumentChars(*sub);
    return chars;
}

int DocumentChars(const TCustomRVData& Data) {
    int chars = 0;
    for (int i = 0; i < Data.ItemCount(); ++i)
        chars += BreakBefore(Data, i) + ItemBodyChars(Data, i);
    return chars;
}

// Adds to Pos the characters before position (ItemNo, Offs) of Target
// within Data; false (all of Data counted) when Target is not in it.
bool CountTo(const TCustomRVData& Data, const TCustomRVData* Target, int ItemNo, int Offs, int& Pos) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        const int brk = BreakBefore(Data, i);
        if (&Data == Target && i == ItemNo) {
            if (Data.LiveItem(i).StyleNo >= 0)
                Pos += brk + Offs - 1;
            else
                Pos += Offs > 0 ? brk + ItemBodyChars(Data, i) : brk;
            return true;
        }
        Pos += brk;
        std::vector<TCustomRVData*> subs = SubDocumentsOf(Data, i);
        if (Data.LiveItem(i).StyleNo >= 0 || subs.empty()) {
            Pos += ItemBodyChars(Data, i);
            continue;
        }
        for (TCustomRVData* sub : subs) {
            ++Pos;
            if (CountTo(*sub, Target, ItemNo, Offs, Pos)) return true;
        }
        ++Pos;
    }
    return false;
}

// The document, item and offset of character position Pos within Data.
void FindPosition(TCustomRVData& Data, int Pos, TCustomRVData*& Found, int& ItemNo, int& Offs) {
    Found = nullptr;
    ItemNo = -1;
    Offs = 0;
    const int n = Data.ItemCount();
    for (int i = 0; i < n; ++i) {
        const int brk = BreakBefore(Data, i);
        const bool last = i == n - 1;
        const int body = ItemBodyChars(Data, i);
        if (Data.LiveItem(i).StyleNo >= 0) {
            if (Pos <= brk + body || last) {
                Found = &Data;
                ItemNo = i;
                Offs = std::clamp(Pos - brk + 1, Data.ItemStartOffset(i), Data.ItemEndOffset(i));
                return;
            }
        } else if (std::vector<TCustomRVData*> subs = SubDocumentsOf(Data, i); !subs.empty()) {
            if (Pos <= brk) {
                Found = &Data;
                ItemNo = i;
                return;
            }
            int inside = Pos - brk;
            for (TCustomRVData* sub : subs) {
                const int chars = DocumentChars(*sub);
                if (inside >= 1 && inside <= 1 + chars && sub->ItemCount() > 0) {
                    FindPosition(*sub, inside - 1, Found, ItemNo, Offs);
                    return;
                }
                inside -= 1 + chars;
            }
            if (inside <= 1 || last) {
                Found = &Data;
                ItemNo = i;
                Offs = 1;
                return;
            }
        } else if (Pos <= brk + body || last) {
            Found = &Data;
            ItemNo = i;
            Offs = Pos - brk > 0 ? 1 : 0;
            return;
        }
        Pos -= brk + body;
    }
}

void AppendText(const TCustomRVData& Data, AnsiString& Text) {
    for (int i = 0; i < Data.ItemCount(); ++i) {
        if (BreakBefore(Data, i)) Text += '\r';
        const TCustomRVItemInfo& item = Data.LiveItem(i);
        if (item.StyleNo >= 0) {
            Text += Data.GetItemTextAnsi(i);
            continue;
        }
        if (item.StyleNo == rvsTab) {
            Text += '\t';
            continue;
        }
        std::vector<TCustomRVData*> subs = SubDocumentsOf(Data, i);
        if (subs.empty()) {
            Text += ' ';
            continue;
        }
        for (TCustomRVData* sub : subs) {
            Text += '\r';
            AppendText(*sub, Text);
        }
        Text += '\r';
    }
}

} // namespace

int TCustomZoroZudo::ItemToPosition(int ItemNo, int Offs) const {
    int pos = 0;
    CountTo(*FRVData, FRVData.get(), ItemNo, Offs, pos);
    return pos;
}

void TCustomZoroZudo::PositionToItem(int Pos, int& ItemNo, int& Offs) const {
    TCustomRVData* found = nullptr;
    FindPosition(*FRVData, Pos, found, ItemNo, Offs);
    if (found != FRVData.get()) {
        ItemNo = -1;
        Offs = 0;
    }
}

void TCustomZoroZudo::GetSelectionPositions(int& Start, int& End) const {
    Start = End = 0;
    // The selection lives in the innermost document edited in place.
    TCustomRVFormattedData* data = FRVData.get();
    while (auto* sub = dynamic_cast<TCustomRVFormattedData*>(data->GetActiveSubDocument()))
        data = sub;
    if (!data->SelectionExists(false, false)) return;
    int startNo, endNo, startOffs, endOffs;
    data->GetSelectionItemBounds(startNo, endNo, startOffs, endOffs, true);
    CountTo(*FRVData, data, startNo, startOffs, Start);
    CountTo(*FRVData, data, endNo, endOffs, End);
    if (Start > End) std::swap(Start, End);
}

void TCustomZoroZudo::SetSelectionPositions(int Start, int End) {
    TCustomRVData *startData = nullptr, *endData = nullptr;
    int startNo, startOffs, endNo, endOffs;
    FindPosition(*FRVData, Start, startData, startNo, startOffs);
    FindPosition(*FRVData, End, endData, endNo, endOffs);
    // Positions in two documents select nothing.
    if (!startData || startData != endData) return;
    if (startData == FRVData.get()) {
        SetSelectionBounds(startNo, startOffs, endNo, endOffs);
        return;
    }
    if (auto* sub = dynamic_cast<TCustomRVFormattedData*>(startData)) {
        sub->SetSelectionBounds(startNo, startOffs, endNo, endOffs);
        sub->InvalidateControl();
    }
    Invalidate();
}

AnsiString TCustomZoroZudo::GetTextRange(int Start, int End) const {
    AnsiString all;
    AppendText(*FRVData, all);
    if (Start < 0) Start = 0;
    if (End < 0 || End > int(all.size())) End = int(all.size());
    if (Start >= End) return {};
    return all.substr(size_t(Start), size_t(End - Start));
}

int TCustomZoroZudo::GetTextRange(int Start, int End, char* Buffer, int BufferSize) const {
    if (!Buffer || BufferSize <= 0) return 0;
    AnsiString text = GetTextRange(Start, End);
    const int n = std::min(int(text.size()), BufferSize - 1);
    std::copy_n(text.data(), n, Buffer);
    Buffer[n] = 0;
    return n;
}
