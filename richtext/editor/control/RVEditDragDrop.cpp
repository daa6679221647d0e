// Dragging the editor's selection and dropping data into the editor: the
// drop target registered for its window, the formats it accepts and the
// order it tries them in, the effect it answers, the drop caret and the
// auto-scroll, and the dropped data inserted as one undo group and left
// selected.
#include <algorithm>
#include <cstdlib>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/DropFiles.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/engine/items/RVGraphic.h"
#include "richtext/engine/items/RVItem.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVClasses.h"
#include "richtext/engine/view/RVClipFormats.h"

namespace {

// How far from the top or the bottom edge a drag scrolls the view.
constexpr int DropScrollMargin = 20;

// How far the mouse moves with the button down before a press inside the
// selection drags it.
constexpr int DragStartDistance = 5;

// The drop target of an editor's window: it asks the editor's hooks.
class TRVDropTarget : public IDropTarget {
public:
    explicit TRVDropTarget(TCustomZoroZudoEdit* Editor) : FEditor(Editor) {}

    // Effect comes in as what the source allows and goes out as the answer. The editor first
    // proposes an effect from the formats and keys, the event may replace it, and only then is the
    // drop caret opened. FAccept carries the outcome to DragOver, DragLeave and Drop.
    HRESULT DragEnter(const std::shared_ptr<IDataObject>& Data, unsigned KeyState, const TPoint& Pt,
                      uint32_t& Effect) override {
        TPoint p = FEditor->ScreenToClient(Pt);
        FAllowed = Effect;
        FAccept = false;
        Effect = Data && Acceptable(*Data) ? ChooseEffect(KeyState, FAllowed) : DROPEFFECT_NONE;
        // Called even when no offered format suits the editor, so a handler can accept data that
        // only it understands by setting an effect.
        if (Data) FEditor->OleDragEnter(*Data, KeyState, Effect, FAllowed, p.X, p.Y);
        if (Effect != DROPEFFECT_NONE) {
            // Asked last, since a yes opens the drop caret and starts the scroll timer, and
            // DragLeave closes them only when FAccept is set.
            FAccept = FEditor->OleCanDropAt(p.X, p.Y);
            if (!FAccept) Effect = DROPEFFECT_NONE;
        }
        return S_OK;
    }
    // A place that takes no drop answers no effect but leaves FAccept as it is, so the drag is
    // accepted again as soon as it moves over a place that does. The effect is chosen afresh each
    // time, which lets Ctrl turn a move into a copy halfway.
    HRESULT DragOver(unsigned KeyState, const TPoint& Pt, uint32_t& Effect) override {
        TPoint p = FEditor->ScreenToClient(Pt);
        FAllowed = Effect;
        if (FAccept && FEditor->OleCanDragOverAt(p.X, p.Y)) {
            Effect = ChooseEffect(KeyState, FAllowed);
            FEditor->OleDragOver(KeyState, Effect, FAllowed, p.X, p.Y);
        } else {
            Effect = DROPEFFECT_NONE;
        }
        return S_OK;
    }
    HRESULT DragLeave() override {
        // The flag tells the editor whether this drag had opened a drop caret that now has to be
        // closed.
        FEditor->OleDragLeave(FAccept);
        FAccept = false;
        return S_OK;
    }
    HRESULT Drop(const std::shared_ptr<IDataObject>& Data, unsigned KeyState, const TPoint& Pt,
                 uint32_t& Effect) override {
        TPoint p = FEditor->ScreenToClient(Pt);
        // Saved before Effect is overwritten; from the next line on, an early return reports that
        // nothing was dropped.
        uint32_t allowed = Effect;
        Effect = DROPEFFECT_NONE;
        if (!FAccept || !Data) return S_OK;
        FAccept = false;
        try {
            Effect = FEditor->OleDrop(*Data, IsMove(KeyState, allowed), allowed, p.X, p.Y, KeyState);
        } catch (const std::exception&) {
            // Nothing crosses the drag seam; the drop did nothing.
            Effect = DROPEFFECT_NONE;
        }
        // A copy the source did not allow is reported as a link, the same fallback that
        // ChooseEffect shows during the drag: when only a link is allowed, both answer
        // DROPEFFECT_LINK.
        if (Effect == DROPEFFECT_COPY && !(allowed & DROPEFFECT_COPY)) Effect = DROPEFFECT_LINK;
        return S_OK;
    }

private:
    bool Acceptable(IDataObject& Data) const {
        for (const FORMATETC& f : OfferedFormats(Data))
            if (FEditor->OleCanAcceptFormat(f.cfFormat)) return true;
        return false;
    }
    // A move only within the control that started the drag, without Ctrl.
    bool IsMove(unsigned KeyState, uint32_t Allowed) const {
        return !(KeyState & MK_CONTROL) && (Allowed & DROPEFFECT_MOVE) && FEditor->IsDragging();
    }
    // Move wins over copy, and link is what remains when copy is not allowed. A drag of the
    // editor's own selection that allows copy and move answers move, or copy while Ctrl is held.
    uint32_t ChooseEffect(unsigned KeyState, uint32_t Allowed) const {
        if (IsMove(KeyState, Allowed)) return DROPEFFECT_MOVE;
        return (Allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_LINK;
    }

    // Not owned. The editor holds this target through FDropTarget, so an owning pointer back would
    // keep the two alive together.
    TCustomZoroZudoEdit* FEditor;
    // What the source allowed in the latest DragEnter or DragOver; Drop works from the value it is
    // given itself.
    uint32_t FAllowed = DROPEFFECT_NONE;
    // Set from an accepted DragEnter until DragLeave or Drop. While it is set, the editor's drop
    // caret and scroll timer are in use.
    bool FAccept = false;
};

// Escape cancels, the released button drops.
class TRVDropSource : public IDropSource {
public:
    HRESULT QueryContinueDrag(bool EscapePressed, unsigned KeyState) override {
        // Tested before the button, so Escape cancels even when the button is found released in
        // the same call.
        if (EscapePressed) return DRAGDROP_S_CANCEL;
        return (KeyState & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT GiveFeedback(uint32_t) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// Copies the whole stream whatever its position is, so callers need not rewind it after writing.
TBytes StreamBytes(TRVMemoryStream& Stream) {
    return TBytes(Stream.Memory(), Stream.Memory() + Stream.Size());
}

// The lower-case extension of a file name, with its dot.
AnsiString LowerExtension(const AnsiString& FileName) {
    std::size_t dot = FileName.find_last_of('.'), slash = FileName.find_last_of('/');
    // A dot before the last slash belongs to a folder: a.b/readme has its dot at 1 and its slash
    // at 3 and gives no extension, while Notes.TXT gives .txt.
    if (dot == AnsiString::npos || (slash != AnsiString::npos && dot < slash)) return {};
    AnsiString ext = FileName.substr(dot);
    // Only the letters A to Z are lowered, which is enough for the extensions InsertDroppedFile
    // compares and does not depend on the locale.
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext;
}

// Only Shift, Ctrl and Alt are carried over; the mouse button bits of KeyState are dropped.
TShiftState ShiftOfKeys(unsigned KeyState) {
    TShiftState shift = 0;
    if (KeyState & MK_SHIFT) shift |= ssShift;
    if (KeyState & MK_CONTROL) shift |= ssCtrl;
    if (KeyState & MK_ALT) shift |= ssAlt;
    return shift;
}

// The effect an event answered, as the drag seam knows it.
uint32_t EventEffect(TRVOleDropEffect Effect) {
    // A handler can leave a value above rvdeLink, which counts as no effect.
    return Effect <= rvdeLink ? ConvertDropEffect(Effect) : DROPEFFECT_NONE;
}

} // namespace

// None, copy and move have the same numbers on both sides and pass with a cast. Link alone differs
// and is mapped by hand.
uint32_t ConvertDropEffect(TRVOleDropEffect Effect) {
    return Effect == rvdeLink ? DROPEFFECT_LINK : uint32_t(Effect);
}

// The enum value is used as a bit position here, so the set is not the same number as the mask it
// is made from: a mask bit must be translated and cannot be copied over.
TRVOleDropEffects OleEffectsToSet(uint32_t Effects) {
    TRVOleDropEffects set = 0;
    if (Effects & DROPEFFECT_COPY) set |= 1 << rvdeCopy;
    if (Effects & DROPEFFECT_MOVE) set |= 1 << rvdeMove;
    if (Effects & DROPEFFECT_LINK) set |= 1 << rvdeLink;
    return set;
}

// ---------------------------------------------------------------- the window

void TCustomZoroZudoEdit::WidgetCreated() {
    TCustomZoroZudo::WidgetCreated();
    // The target is made once and kept, while the registration below is repeated each time the
    // window is created.
    if (!FDropTarget) FDropTarget = std::make_shared<TRVDropTarget>(this);
    RegisterDragDrop(this, FDropTarget);
}

// ---------------------------------------------------------------- the drag source

bool TCustomZoroZudoEdit::PressStartsDrag(int X, int Y) {
    // Tells whether a press at this point of the window takes hold of the selection instead of
    // starting a new one. MouseDown then holds the press back until the mouse moves or is
    // released.
    TRVEditRVData& data = *EditData();
    // Without mouse selection a press never picks up the selection either.
    if ((Options() & rvoDisallowDrag) || !(Options() & rvoAllowSelection)) return false;
    // The qualified name calls the version of TCustomRVFormattedData itself, even if a derived
    // class overrides it.
    if (!data.TCustomRVFormattedData::SelectionExists(true, false)) return false;
    int handle;
    // A press on a resize handle is left to the ordinary mouse handling.
    if (data.GetResizeHandleAt(X, Y, handle)) return false;
    int d, offs;
    // The mouse position is relative to the window and the drawn items to the document, so the
    // scroll offsets are added: a press at Y 10 in a view scrolled down by 300 looks up 310.
    data.FindDrawItemAtPos(X + data.GetHOffs(), Y + data.GetVOffs(), true, offs, d);
    // Requires an item under the point, a point not left of the left margin, and that the exact
    // place found is selected.
    return d >= 0 && X + data.GetHOffs() >= data.GetLeftMargin() &&
           data.IsDrawPositionSelected(d, offs, true);
}

// A press on the selection is not passed to the base class, so the selection survives it.
// FPendingDrag then waits for MouseMove to start the drag or for FinishPendingDrag to play the
// press as a click. Presses with Shift and double clicks take the ordinary way at once.
void TCustomZoroZudoEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    CloseCellEditor();
    FPendingDrag = false;
    if (Button == TMouseButton::mbLeft && !(Shift & (ssShift | ssDouble)) && PressStartsDrag(X, Y)) {
        // The drag waits for the mouse to move: a click without a move is a
        // click, also where no drop is taken (a read-only editor).
        FPendingDrag = true;
        FPendingDragFrom = TPoint{X, Y};
        // The base class does not see this press, so the focus has to be asked for here.
        EditData()->SetControlFocus();
        return;
    }
    TCustomZoroZudo::MouseDown(Button, Shift, X, Y);
}

// While a press is pending, a move without the left button forgets it, a short move is swallowed,
// and a longer one starts the drag. From (100, 100), a move to (104, 96) still waits, since both
// distances are 4; (105, 100) reaches 5 and drags.
void TCustomZoroZudoEdit::MouseMove(TShiftState Shift, int X, int Y) {
    if (FPendingDrag) {
        if (!(Shift & ssLeft)) {
            FPendingDrag = false;
        } else {
            if (std::abs(X - FPendingDragFrom.X) < DragStartDistance &&
                std::abs(Y - FPendingDragFrom.Y) < DragStartDistance)
                return;
            // Cleared first, because DragSelection runs the whole drag before it returns.
            FPendingDrag = false;
            DragSelection();
            return;
        }
    }
    TCustomZoroZudo::MouseMove(Shift, X, Y);
}

// Settles a press that never became a drag, and answers true when it did so. The release no longer
// counts the left button as down, so ssLeft is added for the replayed press, which uses the
// remembered point; the release uses the current one.
bool TCustomZoroZudoEdit::FinishPendingDrag(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (!FPendingDrag || Button != TMouseButton::mbLeft) return false;
    FPendingDrag = false;
    // The press is played now as a press outside the selection: the
    // selection goes and the caret lands where the mouse was pressed.
    TCustomZoroZudo::MouseDown(Button, Shift | ssLeft, FPendingDragFrom.X, FPendingDragFrom.Y);
    TCustomZoroZudo::MouseUp(Button, Shift, X, Y);
    return true;
}

// Runs a drag from start to end: it renders the selection into blocks, waits in DoDragDrop, then
// deletes the source if another target took it as a move. The answer is the effect of a completed
// drop. Nothing selected, or a drag already under way, answers none.
uint32_t TCustomZoroZudoEdit::DragSelection() {
    TRVEditRVData& data = *EditData();
    if (IsDragging() || !data.TCustomRVFormattedData::SelectionExists(true, false)) return DROPEFFECT_NONE;
    RegisterClipboardFormats();
    // Rendered now: a move deletes the selection before the drop reads it.
    auto blocks = std::make_shared<TBlockDataObject>();
    // Given to OnRenderDrag when there is a handler, so that the handler decides how the rendering
    // is run. It fills blocks through references to local variables, so it has to be called before
    // the handler returns and must not be stored.
    auto render = [&] {
        TRVMemoryStream rvf;
        // The native data carries its length in front, which ReadSizedBlock checks on the
        // receiving side. The format is not offered at all if saving fails.
        if (data.SaveRvfSelection(rvf, GetEffectiveColor(), nullptr))
            blocks->SetBlock(ClipboardFormatRVF, MakeSizedBlock(rvf.Memory(), std::size_t(rvf.Size())));
        TRVMemoryStream rtf;
        data.SaveRtf(rtf, "", true, 0, GetEffectiveColor(), nullptr, true);
        blocks->SetBlock(ClipboardFormatRTF, StreamBytes(rtf));
        TRVMemoryStream wide;
        data.SaveTextStream("", wide, 80, true, true, true, false);
        TBytes wideBlock = StreamBytes(wide);
        // Text on the clipboard ends with a zero character: two bytes for Unicode text, one for
        // the plain text further down.
        wideBlock.insert(wideBlock.end(), {0, 0});
        blocks->SetBlock(CF_UNICODETEXT, std::move(wideBlock));
        TRVMemoryStream ansi;
        data.SaveTextStream("", ansi, 80, true, true, false, false);
        TBytes ansiBlock = StreamBytes(ansi);
        ansiBlock.push_back(0);
        blocks->SetBlock(CF_TEXT, std::move(ansiBlock));
        // A selected picture travels as a picture too.
        if (const auto* bitmap = dynamic_cast<const TRVBitmapImage*>(data.GetSelectedImage())) {
            TRVMemoryStream file;
            bitmap->SaveToStream(file);
            // The clipboard's bitmap is the file without its 14-byte header.
            if (file.Size() > 14)
                blocks->SetBlock(CF_BITMAP, TBytes(file.Memory() + 14, file.Memory() + file.Size()));
        } else if (const auto* metafile = dynamic_cast<const TRVMetafileImage*>(data.GetSelectedImage())) {
            // A metafile's block is its file, under the format of its kind.
            TRVMemoryStream file;
            metafile->SaveToStream(file);
            blocks->SetBlock(metafile->Enhanced() ? CF_ENHMETAFILE : CF_METAFILEPICT,
                             TBytes(file.Memory(), file.Memory() + file.Size()));
        }
    };
    if (OnRenderDrag)
        OnRenderDrag(render);
    else
        render();

    uint32_t allowed = DROPEFFECT_COPY;
    // A move is offered only if the source could be deleted afterwards; a read-only editor or a
    // protected selection can only be copied.
    if (!GetReadOnly() && data.CanDeleteSelection()) allowed |= DROPEFFECT_MOVE;
    FDragData = blocks;
    // Says who deletes the source of a move. OleDrop clears it when the drop lands in this same
    // editor and it takes over the deletion. If it is still set after the drag, the text went
    // elsewhere and is deleted below.
    FDragMoveDeletes = true;
    uint32_t effect = DROPEFFECT_NONE;
    HRESULT result;
    {
        // FDragData is held only while DoDragDrop runs, and it is let go also when that call
        // throws.
        TScopeGuard done([this] { FDragData.reset(); });
        result = DoDragDrop(blocks, std::make_shared<TRVDropSource>(), allowed, effect);
    }
    if (result == DRAGDROP_S_DROP && effect == DROPEFFECT_MOVE && FDragMoveDeletes) {
        // Moved to another control or program: the text leaves this one.
        DeleteSelection();
        Invalidate();
    }
    FDragMoveDeletes = false;
    // A cancelled drag answers none, whatever effect was last shown.
    return result == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

// ---------------------------------------------------------------- the drop target's hooks

bool TCustomZoroZudoEdit::OleCanAcceptFormat(TClipFormat Format) const {
    // The comparisons below read the registered format numbers, so registration comes first.
    RegisterClipboardFormats();
    // Each known format is allowed by a bit of this set, CF_BITMAP and CF_DIB sharing one. A
    // format that is not listed is refused.
    TRVDragDropFormats accepts = AcceptDragDropFormats;
    if (Format == CF_TEXT) return accepts & rvddText;
    if (Format == CF_BITMAP || Format == CF_DIB) return accepts & rvddBitmap;
    if (Format == CF_UNICODETEXT) return accepts & rvddUnicodeText;
    if (Format == CF_ENHMETAFILE) return accepts & rvddMetafile;
    if (Format == CF_HDROP) return accepts & rvddFiles;
    if (Format == ClipboardFormatRTF) return accepts & rvddRTF;
    if (Format == ClipboardFormatRVF) return accepts & rvddRVF;
    if (Format == ClipboardFormatURL) return accepts & rvddURL;
    return false;
}

// Opens the drop caret and the scroll timer, which OleDragLeave or OleDrop must close again.
// False, for a missing style or a read-only editor, comes before either is opened.
bool TCustomZoroZudoEdit::OleCanDropAt(int X, int Y) {
    if (!Style() || GetReadOnly()) return false;
    TRVEditRVData& data = *EditData();
    data.BeginDragDropCaret();
    StartScrollTimer(true);
    // Called to place the caret and set the scroll direction. Its answer is left unused, since a
    // drag may enter over a place that takes no drop and move on to one that does.
    OleCanDragOverAt(X, Y);
    // The drop caret stands for the caret, an open cell's too.
    GetActiveEditor()->SafeUpdateCaret(/*ScrollToCaret=*/false);
    return true;
}

bool TCustomZoroZudoEdit::OleCanDragOverAt(int X, int Y) {
    // Set before any refusal, so the view scrolls also while the mouse is over a place that takes
    // no drop. With a height of 400, Y up to 19 scrolls up, 20 to 380 does not scroll, and 381 on
    // scrolls down.
    FDropScroll = Y < DropScrollMargin ? -1 : Y > ClientHeight() - DropScrollMargin ? 1 : 0;
    TRVEditRVData& data = *EditData();
    auto* info = data.GetDragDropCaretInfo();
    // Without a drop caret there is no drag to place, and the answer is no.
    if (!info) return false;
    data.SetDragDropCaretAtPoint(X, Y);
    return info->ItemNo >= 0 && info->RVData && info->RVData->CanInsertAt(info->ItemNo, info->ItemOffs);
}

// The drag events name the root editor as sender, so the point is given in its coordinates too. An
// in-place editor's point gets there by way of the screen.
TPoint TCustomZoroZudoEdit::RootPoint(int X, int Y) {
    TCustomZoroZudoEdit* root = GetRootEditor();
    if (root == this) return TPoint{X, Y};
    return root->ScreenToClient(ClientToScreen(TPoint{X, Y}));
}

// Without a handler the proposed Effect stays. With one, the proposal is passed in as the event's
// own type and the handler's answer replaces it, also when that answer is none.
void TCustomZoroZudoEdit::OleDragEnter(IDataObject& Data, unsigned KeyState, uint32_t& Effect,
                                       uint32_t Allowed, int X, int Y) {
    if (!OnOleDragEnter) return;
    TPoint p = RootPoint(X, Y);
    TRVOleDropEffect effect = Effect & DROPEFFECT_MOVE   ? rvdeMove
                              : Effect & DROPEFFECT_COPY ? rvdeCopy
                              : Effect & DROPEFFECT_LINK ? rvdeLink
                                                         : rvdeNone;
    OnOleDragEnter(GetRootEditor(), &Data, ShiftOfKeys(KeyState), p.X, p.Y, OleEffectsToSet(Allowed), effect);
    Effect = EventEffect(effect);
}

// Works as OleDragEnter does, but DragOver calls it only over a place that takes a drop, so the
// handler is not asked anywhere else.
void TCustomZoroZudoEdit::OleDragOver(unsigned KeyState, uint32_t& Effect, uint32_t Allowed, int X, int Y) {
    if (!OnOleDragOver) return;
    TPoint p = RootPoint(X, Y);
    TRVOleDropEffect effect = Effect & DROPEFFECT_MOVE   ? rvdeMove
                              : Effect & DROPEFFECT_COPY ? rvdeCopy
                              : Effect & DROPEFFECT_LINK ? rvdeLink
                                                         : rvdeNone;
    OnOleDragOver(GetRootEditor(), ShiftOfKeys(KeyState), p.X, p.Y, OleEffectsToSet(Allowed), effect);
    Effect = EventEffect(effect);
}

// The timer and the drop caret exist only for an accepted drag, so they are closed only then. The
// event is raised in both cases, because OnOleDragEnter is raised for refused data as well.
void TCustomZoroZudoEdit::OleDragLeave(bool Accepted) {
    if (Accepted) {
        StopScrollTimer();
        FDropScroll = 0;
        TRVEditRVData& data = *EditData();
        data.EndDragDropCaret();
        if (!data.GetDragDropCaretInfo()) GetActiveEditor()->SafeUpdateCaret(/*ScrollToCaret=*/false);
    }
    if (OnOleDragLeave) OnOleDragLeave(GetRootEditor());
}

// Walks from the root down to the innermost in-place editor, since each is a window that has to
// repaint itself.
void TCustomZoroZudoEdit::RefreshAll() {
    for (TCustomZoroZudoEdit* editor = GetRootEditor(); editor; editor = editor->GetInplaceEditor()) {
        editor->Invalidate();
        editor->Update();
    }
}

// Moves the view by one scroll step in the direction OleCanDragOverAt chose. False means that no
// scrolling is wanted or that the drop caret is gone.
bool TCustomZoroZudoEdit::DropScrollTick() {
    if (!FDropScroll || !EditData()->GetDragDropCaretInfo()) return false;
    int before = VScrollPosition();
    ScrollTo(before + FDropScroll);
    return true;
}

// Picks the one format used when the editor's own selection is dropped back into it, richest
// first. The picture formats count only when the selected image is of that kind. With 0,
// InsertDroppedData goes through its formats in turn.
TClipFormat TCustomZoroZudoEdit::ChooseDragFormat() const {
    if (AcceptDragDropFormats & rvddRVF) return ClipboardFormatRVF;
    if (AcceptDragDropFormats & rvddRTF) return ClipboardFormatRTF;
    if ((AcceptDragDropFormats & rvddBitmap) &&
        dynamic_cast<const TRVBitmapImage*>(EditData()->GetSelectedImage()))
        return CF_BITMAP;
    if (auto* metafile = dynamic_cast<const TRVMetafileImage*>(EditData()->GetSelectedImage());
        (AcceptDragDropFormats & rvddMetafile) && metafile && metafile->Enhanced())
        return CF_ENHMETAFILE;
    if (AcceptDragDropFormats & rvddUnicodeText) return CF_UNICODETEXT;
    if (AcceptDragDropFormats & rvddText) return CF_TEXT;
    return 0;
}

// Refuses unusable places first, then inserts at the drop caret, and for a move deletes the source
// last. The value returned is the effect reported to the drag's source, so it must say move only
// if the source is really gone. The guard below restores the editor's state on each way out.
uint32_t TCustomZoroZudoEdit::OleDrop(IDataObject& Data, bool Move, uint32_t Allowed, int X, int Y,
                                      unsigned KeyState) {
    StopScrollTimer();
    FDropScroll = 0;
    TRVEditRVData& data = *EditData();
    auto* info = data.GetDragDropCaretInfo();
    bool released = false;
    // Runs before the insertion and again from the guard; the flag makes the second call do
    // nothing.
    auto release = [&] {
        if (!released) data.EndDragDropCaret();
        released = true;
    };
    TScopeGuard finally([&] {
        release();
        // A move always arrives here with its undo group open, because EndDropInsertion leaves it
        // so; a plain copy has normally closed its group by then.
        FDropMoving = false;
        if (FDropGroupOpen) {
            // A move whose copy never went in: its source is still there,
            // and a group left empty is no undo step.
            data.SetUndoGroupMode(false);
            FDropGroupOpen = false;
            const TRVUndoInfos* group = data.UndoList->Last();
            // Looked at before DropEmptyGroup, which may remove the group that the pointer refers
            // to.
            const bool changed = group && !group->Items.empty();
            data.UndoList->DropEmptyGroup();
            if (changed) {
                Change();
                Invalidate();
            }
        }
        // EndDropInsertion turns drawing on again for a copy, but not for a move, nor when the
        // remembered item no longer exists. Those cases are finished here.
        if (FDropRedrawOff) {
            FDropRedrawOff = false;
            GetRootEditor()->SetRedraw(true);
            RefreshAll();
        }
        GetActiveEditor()->SafeUpdateCaret(/*ScrollToCaret=*/false);
    });
    if (!info || info->ItemNo < 0 || !info->RVData) return DROPEFFECT_NONE;
    data.HideDragDropCaret();
    TCustomRVFormattedData& holder = *info->RVData;
    // Copied out, because the drop caret is ended before the insertion and info is not read after
    // that.
    int itemNo = info->ItemNo, offs = info->ItemOffs;
    auto ontoSelection = [&] {
        // Dropped onto the dragged selection: only the caret moves.
        data.Deselect(false);
        data.SetCaretAt(itemNo, offs);
        Invalidate();
        return DROPEFFECT_NONE;
    };
    if (&holder == &data && data.TCustomRVFormattedData::SelectionExists(true, false) &&
        data.IsPositionSelected(itemNo, offs, Move))
        return ontoSelection();
    // Asked again at the drop itself, since FAccept says only that the drag was accepted, not that
    // this place takes data.
    if (!holder.CanInsertAt(itemNo, offs)) return DROPEFFECT_NONE;
    if (&holder != &data) {
        // A closed cell is no document edited here (an open one takes its
        // drops itself): refused before a move takes anything away.
        data.BeepRefusal();
        return DROPEFFECT_NONE;
    }
    TClipFormat format = 0;
    // A move keeps its source until the copy is in, so that a drop that
    // inserts nothing loses nothing. The source is found again by its
    // characters, which the insertion shifts only when it lies after it.
    bool moving = false;
    int sourceStart = 0, sourceEnd = 0, target = 0, lengthBefore = 0;
    // The position of the end of the last item, or 0 for a document without items. Differences
    // between two calls measure what was inserted or deleted.
    auto length = [&] {
        const int last = data.ItemCount() - 1;
        return last < 0 ? 0 : ItemToPosition(last, data.ItemEndOffset(last));
    };
    if (IsDragging()) {
        // Only a drag of the editor's own selection fixes the format. For data from outside it
        // stays 0, and InsertDroppedData tries what is offered.
        format = ChooseDragFormat();
        if (Move) {
            if (!CanChange()) return DROPEFFECT_NONE;
            int startNo, startOffs, endNo, endOffs;
            data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
            sourceStart = ItemToPosition(startNo, startOffs);
            sourceEnd = ItemToPosition(endNo, endOffs);
            target = ItemToPosition(itemNo, offs);
            // A bound of the source that is another item's end or start.
            if (target >= sourceStart && target <= sourceEnd) return ontoSelection();
            lengthBefore = length();
            // Drawing stays off until the guard runs, so the state in which the text stands in
            // both places is not shown.
            GetRootEditor()->SetRedraw(false);
            FDropRedrawOff = true;
            data.BeginUndoGroup(rvutInsert, true);
            data.SetUndoGroupMode(true);
            FDropGroupOpen = true;
            FDropMoving = moving = true;
        }
    }
    // The old selection goes first, so that the insertion starts from a bare caret at the drop
    // place.
    data.Deselect(false);
    data.SetCaretAt(itemNo, offs);
    release();
    uint32_t effect = Move ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    if (!InsertDroppedData(Data, format, Move, KeyState, X, Y, Allowed, effect)) return DROPEFFECT_NONE;
    if (!moving) return effect;
    const int grown = length() - lengthBefore;
    // Reported as inserted, but nothing came: the source stays.
    if (grown <= 0) return DROPEFFECT_NONE;
    // From here the source is this drop's to delete, not the drag's.
    FDragMoveDeletes = false;
    // EndDropInsertion left the dropped content selected. Its bounds are saved as character
    // positions now, because the selection is needed next for deleting the source.
    int startNo, startOffs, endNo, endOffs;
    data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    const bool dropSelected = startNo >= 0 && endNo >= 0;
    int droppedStart = dropSelected ? ItemToPosition(startNo, startOffs) : 0;
    int droppedEnd = dropSelected ? ItemToPosition(endNo, endOffs) : 0;
    // Text inserted before the source pushes it along. With the source at 10 to 15 and five
    // characters dropped at 4, the source is now at 15 to 20; dropped at 30, it stays at 10 to 15.
    if (target <= sourceStart) {
        sourceStart += grown;
        sourceEnd += grown;
    }
    PositionToItem(sourceStart, startNo, startOffs);
    PositionToItem(sourceEnd, endNo, endOffs);
    // A source not found again stays: the drop was a copy.
    if (startNo < 0 || endNo < 0) return DROPEFFECT_COPY;
    data.SetSelectionBounds(startNo, startOffs, endNo, endOffs);
    // The loss is measured and not taken from the source's bounds, so that the shift below matches
    // what the deletion really removed.
    const int lengthBeforeDeletion = length();
    // If the deletion is refused the source is still there, and the drop is reported as a copy.
    if (!data.DeleteSelection()) effect = DROPEFFECT_COPY;
    if (!dropSelected) return effect;
    // Only dropped text that lies after the source moves when the source goes. With the source at
    // 10 to 15 and the dropped text at 30 to 35, deleting five characters brings it to 25 to 30.
    if (droppedStart >= sourceEnd) {
        const int shrunk = lengthBeforeDeletion - length();
        droppedStart -= shrunk;
        droppedEnd -= shrunk;
    }
    // What was dropped is selected, as after any drop.
    PositionToItem(droppedStart, startNo, startOffs);
    PositionToItem(droppedEnd, endNo, endOffs);
    if (startNo >= 0 && endNo >= 0) data.SetSelectionBounds(startNo, startOffs, endNo, endOffs);
    return effect;
}

// ---------------------------------------------------------------- inserting what was dropped

void TCustomZoroZudoEdit::BeginDropInsertion() {
    // Opens the undo group and stops drawing, unless OleDrop has done both for a move, and
    // remembers the place for EndDropInsertion. One drop can come here twice: once around the
    // OnOleDrop handler and once for the default insertion after it.
    TRVEditRVData& data = *EditData();
    if (!FDropGroupOpen) {
        data.BeginUndoGroup(rvutInsert, true);
        data.SetUndoGroupMode(true);
        FDropGroupOpen = true;
        GetRootEditor()->SetRedraw(false);
        FDropRedrawOff = true;
    }
    FDropInserting = true;
    // The caret before the insertion marks where the dropped content will begin.
    FDropItemNo = data.GetCaretItemNo();
    FDropItemOffs = data.GetCaretItemOffset();
    FDropAtItemStart = FDropItemNo >= 0 && FDropItemOffs <= data.ItemStartOffset(FDropItemNo);
}

// Selects from the remembered place to the caret, so it relies on the insertion leaving the caret
// behind what it put in. A call without a matching BeginDropInsertion does nothing.
void TCustomZoroZudoEdit::EndDropInsertion() {
    TRVEditRVData& data = *EditData();
    if (!FDropInserting) return;
    FDropInserting = false;
    // A move's group stays open until its source is gone too.
    bool group = FDropGroupOpen && !FDropMoving;
    if (group) {
        data.SetUndoGroupMode(false);
        FDropGroupOpen = false;
        Change();
    }
    int itemNo = FDropItemNo, offs = FDropItemOffs;
    // If the remembered item no longer exists nothing is selected, and OleDrop's guard turns
    // drawing on again.
    if (itemNo < 0 || itemNo >= data.ItemCount()) return;
    // What was inserted before an item starts at that item's start now.
    if (FDropAtItemStart) offs = data.ItemStartOffset(itemNo);
    int endNo = data.GetCaretItemNo(), endOffs = data.GetCaretItemOffset();
    data.SetSelectionBounds(itemNo, offs, endNo, endOffs);
    // For a copy the view is repainted here. For a move drawing stays off until the source has
    // been deleted.
    if (group && FDropRedrawOff) {
        FDropRedrawOff = false;
        GetRootEditor()->SetRedraw(true);
        RefreshAll();
    }
}

// Lets the OnOleDrop handler act first, then inserts either the one Format given or the first
// offered format that goes in. True means that the drop was carried out; Effect then holds what to
// report.
bool TCustomZoroZudoEdit::InsertDroppedData(IDataObject& Data, TClipFormat Format, bool Move,
                                            unsigned KeyState, int X, int Y, uint32_t Allowed,
                                            uint32_t& Effect) {
    if (OnOleDrop) {
        bool doDefault = true;
        TRVOleDropEffect effect = Move ? rvdeMove : rvdeCopy;
        // What the handler inserts is grouped and selected just as the editor's own insertion is.
        BeginDropInsertion();
        {
            TScopeGuard end([this] { EndDropInsertion(); });
            TPoint p = RootPoint(X, Y);
            OnOleDrop(GetRootEditor(), &Data, ShiftOfKeys(KeyState), p.X, p.Y, OleEffectsToSet(Allowed),
                      effect, doDefault);
        }
        Effect = EventEffect(effect);
        // A handler that clears doDefault has dealt with the drop itself, and the effect it leaves
        // tells whether anything was dropped.
        if (!doDefault) return Effect != DROPEFFECT_NONE;
        // The default insertion goes ahead here, so an effect of none from the handler is set back
        // to the usual one.
        if (Effect == DROPEFFECT_NONE) Effect = Move ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    }
    // A given format is the only one tried; there is no fallback to the others.
    if (Format) return InsertDroppedFormat(Data, Format);
    bool unicodeFirst = Style()->TextStyles().GetItem(GetActualCurTextStyleNo())->Unicode;
    for (TClipFormat format : {ClipboardFormatRVF, ClipboardFormatRTF})
        if (InsertDroppedFormat(Data, format)) return true;
    // Tried before plain text, because a dragged link usually carries its address as text too and
    // would otherwise go in as that.
    if (InsertDroppedURL(Data)) return true;
    std::vector<TClipFormat> order;
    // As in Paste, the current text style decides which text format comes first, but here the
    // other one is still tried when the first does not go in.
    if (unicodeFirst)
        order.insert(order.end(), {CF_UNICODETEXT, CF_TEXT});
    else
        order.insert(order.end(), {CF_TEXT, CF_UNICODETEXT});
    order.insert(order.end(), {CF_DIB, CF_BITMAP, CF_ENHMETAFILE});
    for (TClipFormat format : order)
        if (InsertDroppedFormat(Data, format)) return true;
    return OleCanAcceptFormat(CF_HDROP) && InsertDroppedFiles(Data);
}

// The block is fetched, checked and decoded before BeginDropInsertion, so a refused one opens no
// undo group and leaves the caller free to try the next format.
bool TCustomZoroZudoEdit::InsertDroppedFormat(IDataObject& Data, TClipFormat Format) {
    if (!OleCanAcceptFormat(Format)) return false;
    std::optional<TBytes> block = GetDataBytes(Data, Format);
    if (!block) return false;
    TRVEditRVData& data = *EditData();
    if (Format == ClipboardFormatRVF) {
        // A block shorter than its length says is refused whole.
        std::optional<TBytes> rvf = ReadSizedBlock(*block);
        if (!rvf) {
            data.BeepRefusal();
            return false;
        }
        // From here on block holds only the native data, without the length in front.
        block = std::move(rvf);
    }
    std::unique_ptr<TRVGraphic> picture;
    const bool bitmap = Format == CF_DIB || Format == CF_BITMAP, metafile = Format == CF_ENHMETAFILE;
    if (bitmap || metafile) {
        try {
            if (bitmap) {
                picture = RVReadDib(block->data(), block->size());
            } else {
                auto read = std::make_unique<TRVMetafileImage>();
                read->LoadFromBytes(block->data(), block->size());
                picture = std::move(read);
            }
        } catch (const EInvalidGraphic&) {
            return false;
        }
        // A picture that was read but is empty counts as unreadable, and the next format gets its
        // turn.
        if (picture->Empty()) return false;
    }
    BeginDropInsertion();
    // Runs after the return expressions below, so EndDropInsertion finds the caret where the
    // insertion left it.
    TScopeGuard end([this] { EndDropInsertion(); });
    TRVMemoryStream stream;
    if (!block->empty()) stream.WriteBuffer(block->data(), int64_t(block->size()));
    stream.SetPosition(0);
    if (Format == ClipboardFormatRVF) return InsertRVFFromStream(stream);
    if (Format == ClipboardFormatRTF) return InsertRTFFromStream(stream);
    if (Format == CF_TEXT) return InsertText(TextFromBlock(*block));
    if (Format == CF_UNICODETEXT) {
        WideString text = UnicodeTextFromBlock(*block);
        // The size is counted in bytes, two for each unit: three units make a string of 6.
        return InsertTextW(AnsiString(reinterpret_cast<const char*>(text.data()), text.size() * 2));
    }
    if (bitmap || metafile) return InsertPicture("", std::move(picture), vaBaseline);
    return false;
}

// The OnDropFiles handler sees the names first. If it clears doDefault, its action alone decides
// the answer and no insertion is begun here; otherwise the files are inserted one after another as
// one drop.
bool TCustomZoroZudoEdit::InsertDroppedFiles(IDataObject& Data) {
    std::optional<TBytes> block = GetDataBytes(Data, CF_HDROP);
    if (!block) return false;
    std::vector<AnsiString> names = FileNamesFromDropBlock(*block);
    if (names.empty()) return false;
    bool doDefault = true;
    TRVDropFileAction action = rvdfNone;
    if (OnDropFiles) OnDropFiles(GetRootEditor(), names, action, doDefault);
    if (!doDefault) return action != rvdfNone;
    BeginDropInsertion();
    TScopeGuard end([this] { EndDropInsertion(); });
    // Gathered with |=, which evaluates the call for each name, so a file that goes in or fails
    // does not stop the rest.
    bool any = false;
    for (const AnsiString& name : names)
        any |= InsertDroppedFile(name);
    return any;
}

// Without an OnReadHyperlink handler the address goes in as plain text. With one, the handler
// settles the style, the tag and the text shown, starting from the title found here.
bool TCustomZoroZudoEdit::InsertDroppedURL(IDataObject& Data) {
    if (!OleCanAcceptFormat(ClipboardFormatURL)) return false;
    std::optional<TBytes> block = GetDataBytes(Data, ClipboardFormatURL);
    if (!block) return false;
    AnsiString url = TextFromBlock(*block);
    if (url.empty()) return false;
    AnsiString title = url;
    // A shortcut's descriptor names it: the first name, without ".url".
    if (std::optional<TBytes> group = GetDataBytes(Data, RegisterClipboardFormat("FileGroupDescriptor"));
        group && group->size() > 76) {
        // The name field begins at byte 76 and takes at most 260 bytes, cut to what the block
        // holds: a block of 100 bytes gives 24 to read.
        std::size_t end = std::min<std::size_t>(group->size(), 76 + 260);
        AnsiString name(reinterpret_cast<const char*>(group->data()) + 76, end - 76);
        name = name.substr(0, name.find('\0'));
        // Five characters are the least that leave something after the last four are cut: a.url
        // gives a, while a bare .url leaves the address as the title.
        if (name.size() >= 5) title = name.substr(0, name.size() - 4);
    }
    BeginDropInsertion();
    TScopeGuard end([this] { EndDropInsertion(); });
    if (!OnReadHyperlink) return InsertText(url);
    int styleNo = CurTextStyleNo();
    TRVTag tag = 0;
    AnsiString itemName = title;
    OnReadHyperlink(this, url, AnsiString(), rvlfURL, styleNo, tag, itemName);
    // Set before the insertion, so that the text takes the style the handler chose.
    SetCurTextStyleNo(styleNo);
    return InsertStringTag(itemName, tag);
}

// Tries the file as a picture first and looks at the extension only when that gives none. Errors
// end in false, so that InsertDroppedFiles goes on with the next name.
bool TCustomZoroZudoEdit::InsertDroppedFile(const AnsiString& FileName) {
    try {
        if (std::unique_ptr<TRVGraphic> picture = RVLoadGraphicFile(FileName))
            return InsertPicture("", std::move(picture), vaBaseline);
        // Not a picture: the extension decides.
        AnsiString ext = LowerExtension(FileName);
        // The extension comes in lower case with its dot, so REPORT.RTF matches here. The comma
        // makes the answer true once the call has returned without an exception.
        if (ext == ".rtf") return InsertRTFFromFile(FileName), true;
        if (ext == ".rvf") return InsertRVFFromFile(FileName), true;
        if (ext == ".txt") return InsertTextFromFile(FileName), true;
    } catch (const std::exception&) {
        // A file that cannot be read is skipped.
    }
    return false;
}
