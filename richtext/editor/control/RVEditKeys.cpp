// The editor's keyboard: editing and caret keys, the undo, redo, cut and
// paste shortcuts, Ctrl+A, typed characters with those outside the code page, the
// input method and input language, and what the control asks of its dialog.
#include "platform/gui/Forms.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/editor/control/RVEdit.h"
#include "richtext/editor/tables/RVTableCellEditor.h"
#include "richtext/engine/style/RVStyle.h"
#include "richtext/engine/text/RVUni.h"

namespace {

// KeyDown asks this twice: to decide what happens to the selection before the move, and to send
// the key to MoveCaretByKey. A key added here needs a case there too, or it would be swallowed
// without moving the caret.
bool IsMovementKey(uint16_t Key) {
    switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        return true;
    default:
        return false;
    }
}

// Keys that type nothing, so a selection stays.
bool IsNonTypingKey(uint16_t Key) {
    switch (Key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_PAUSE:
    case VK_CAPITAL:
    case VK_ESCAPE:
    case VK_SNAPSHOT:
    case VK_LWIN:
    case VK_LWIN + 1:
    case VK_APPS:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case 229:
        return true;
    default:
        return (Key >= VK_F1 && Key < VK_F1 + 24) || (Key >= 160 && Key <= 183) || Key >= 246;
    }
}

} // namespace

// Shift is ruled out first because the same combinations with Shift mean redo. Ctrl+Z requires Alt
// to be up, since AltGr arrives as Ctrl and Alt together and may be typing a character.
bool TCustomZoroZudoEdit::IsUndoShortcut(TShiftState Shift, uint16_t Key) {
    if (Shift & ssShift) return false;
    return ((Shift & ssCtrl) && !(Shift & ssAlt) && Key == 'Z') || ((Shift & ssAlt) && Key == VK_BACK);
}

bool TCustomZoroZudoEdit::IsRedoShortcut(TShiftState Shift, uint16_t Key) {
    // Ctrl+Y too: the program's users know it from elsewhere.
    if ((Shift & ssCtrl) && !(Shift & (ssAlt | ssShift)) && Key == 'Y') return true;
    // What remains are the undo combinations with Shift added, so no key press can count as both
    // undo and redo.
    if (!(Shift & ssShift)) return false;
    return ((Shift & ssCtrl) && !(Shift & ssAlt) && Key == 'Z') || ((Shift & ssAlt) && Key == VK_BACK);
}

// This may leave the style as it was: without a style sheet, or when DefUnicodeStyle is outside
// the list. A caller that needs Unicode must look at the current style again afterwards, as
// WM_UNICHAR does.
void TCustomZoroZudoEdit::SwitchToUnicodeStyle() {
    TRVStyle* style = Style();
    if (!style) return;
    if (style->TextStyles().GetItem(GetActualCurTextStyleNo())->Unicode) return;
    if (style->DefUnicodeStyle >= 0 && style->DefUnicodeStyle < style->TextStyles().Count())
        SetCurTextStyleNo(style->DefUnicodeStyle);
}

// Style() is used unchecked here, so the caller makes sure there is one. A Unicode style is left
// alone, as its text does not depend on a charset.
void TCustomZoroZudoEdit::SwitchToInputCharset(uint8_t Charset) {
    TRVStyle* style = Style();
    const int current = GetActualCurTextStyleNo();
    TFontInfos& styles = style->TextStyles();
    if (styles.GetItem(current)->Unicode) return;
    int found = styles.FindStyleWithCharset(current, Charset);
    // No style differs from the current one by charset alone, so a copy is appended and its index
    // is the last one: with three styles before, the new one is number 3.
    if (found < 0) {
        TFontInfo* added = styles.Add();
        added->Assign(styles.GetItem(current));
        // Set after Assign, so that the copied values cannot overwrite the new charset and the
        // cleared flag.
        added->Charset = Charset;
        added->Standard = false;
        found = styles.Count() - 1;
    }
    SetCurTextStyleNo(found);
}

// The composition window takes the font of the current text style, so any style switch has to come
// before this call. The style must exist.
void TCustomZoroZudoEdit::PlaceCompositionWindow() {
    TRVEditRVData& data = *EditData();
    TFont font;
    Style()->TextStyles().GetItem(GetActualCurTextStyleNo())->AssignTo(&font);
    SetCompositionWindow(this, data.GetImeCaretPos(), data.CaretRect.Height(), &font);
}

void TCustomZoroZudoEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
    // Releasing Ctrl ends the live links that KeyDown switched on. The generated mouse move lets
    // the pointer be judged again although the mouse itself stood still.
    if (Key == VK_CONTROL) {
        EditData()->DeactivateJumps();
        GenerateMouseMove();
    }
    TCustomZoroZudo::KeyUp(Key, Shift);
}

// Only the caret moves here. KeyDown prepares the selection before the call and extends it
// afterwards, which is why Home, End and the page keys work with Shift without being told of it.
void TCustomZoroZudoEdit::MoveCaretByKey(uint16_t Key, TShiftState Shift) {
    TRVEditRVData& data = *EditData();
    // The word the caret leaves is checked once the caret has gone.
    data.CheckLiveSpellingWord();
    bool shift = Shift & ssShift, ctrl = Shift & ssCtrl;
    bool rtl = Settings().BiDiMode == rvbdRightToLeft;
    bool blocked = false;
    TRVGetOutDirection out = rvdLeft;
    switch (Key) {
    case VK_LEFT:
    case VK_RIGHT: {
        // In a right-to-left document the arrows swap: VK_LEFT gives true != true, which is false,
        // so the caret goes by MoveCaretRight and a blocked move reports rvdRight.
        bool left = (Key == VK_LEFT) != rtl;
        blocked = left ? data.MoveCaretLeft(shift, ctrl) : data.MoveCaretRight(shift, ctrl);
        out = left ? rvdLeft : rvdRight;
        break;
    }
    case VK_UP:
        blocked = data.MoveCaretUp(shift, ctrl);
        out = rvdUp;
        break;
    case VK_DOWN:
        blocked = data.MoveCaretDown(shift, ctrl);
        out = rvdDown;
        break;
    case VK_HOME:
        blocked = data.MoveCaretHome(ctrl);
        out = rvdTop;
        break;
    case VK_END:
        blocked = data.MoveCaretEnd(ctrl);
        out = rvdBottom;
        break;
    case VK_PRIOR:
        // The page keys leave blocked false, so they do not raise OnCaretGetOut.
        data.MoveCaretPageUp();
        break;
    case VK_NEXT:
        data.MoveCaretPageDown();
        break;
    }
    // A blocked move means the caret had nowhere to go in that direction. A cell's editor answers
    // the event by posting a move to the neighbouring cell.
    if (blocked && OnCaretGetOut) OnCaretGetOut(this, out);
}

// The order of the tests matters, since many of them end the handling. Key set to 0 means the key
// is used up; a key left as it is goes on to become a character for KeyPress, so ordinary typing
// passes through here with only its selection removed.
void TCustomZoroZudoEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    TRVEditRVData& data = *EditData();
    // A custom caret follows the key at once, not at the next tick.
    TScopeGuard caret([&data] {
        if (data.CustomCaretShown) data.DrawCustomCaret();
    });
    // Escape ends a picture's resize drag, keeping its size.
    if (Key == VK_ESCAPE && data.CancelResize()) {
        Key = 0;
        return;
    }
    if (!Style() || data.HasNoDrawItems()) {
        TCustomZoroZudo::KeyDown(Key, Shift);
        return;
    }
    // A refused Enter does nothing here; the key is left to become its
    // character, which KeyPress refuses with a beep.
    if (Key == VK_RETURN && (EditorOptions & rvoDoNotWantReturns)) return;
    // The inherited handler comes before the editor's own keys, and a key it sets to 0 is not
    // acted on again.
    TCustomZoroZudo::KeyDown(Key, Shift);
    if (!Key) return;
    if (IsUndoShortcut(Shift, Key) || IsRedoShortcut(Shift, Key)) {
        if (IsUndoShortcut(Shift, Key))
            Undo();
        else
            Redo();
        Invalidate();
        Key = 0;
        return;
    }
    const bool ctrl = Shift & ssCtrl, alt = Shift & ssAlt, shift = Shift & ssShift;
    if (ctrl && !alt && !shift && Key == 'A') {
        // The whole document, from an open cell too: the root closes its
        // cells first (once this handler is over), so that a copy holds
        // them.
        PostMessage(GetRootEditor(), WM_RVDELAYEDSELECTALL, 0, 0);
        Key = 0;
        return;
    }
    if (ctrl && (Key == VK_UP || Key == VK_DOWN)) {
        // An open cell scrolls the document it stands in.
        TCustomZoroZudoEdit* root = GetRootEditor();
        // One scroll position up or down with the caret left where it is. Returning here also
        // means that MoveCaretByKey gets Up and Down without Ctrl.
        root->ScrollTo(root->VScrollPosition() + (Key == VK_UP ? -1 : 1));
        Key = 0;
        return;
    }
    // Whether the selection goes: replaced, dropped or kept.
    bool repaint = false;
    if (Key == VK_BACK || Key == VK_DELETE) {
        // With no partially selected item the cast gets a null pointer and gives null, so the test
        // below covers that case as well.
        auto* cells = dynamic_cast<TRVCellsCommands*>(data.PartialSelectedItem);
        if (cells && data.PartialSelectedItem->HasPartialSelection() && !IsCutShortcut(Shift, Key)) {
            // Selected cells lose their contents, as one undo step.
            if (!cells->CanDeletePartiallySelected()) {
                data.BeepRefusal();
            } else if (CanChange() && cells->DeletePartiallySelected()) {
                Change();
            }
            Invalidate();
            Key = 0;
            return;
        }
        // The selection goes instead of a character. Without the return, PressBackspace or
        // PressDelete would take one more character next to it.
        if (data.SelectionExists()) {
            if (IsCutShortcut(Shift, Key))
                Perform(WM_CUT, 0, 0);
            else
                DeleteSelection();
            Invalidate();
            Key = 0;
            return;
        }
    } else if (ctrl && (EditorOptions & rvoCtrlJumps) && !(data.GetFlags() & rvflUseJumps) &&
               !GetReadOnly()) {
        // Links become live while Ctrl is held, until KeyUp ends it. The condition leaves out
        // documents whose links are already in use.
        data.ActivateJumps(false);
        GenerateMouseMove();
    }
    if (IsMovementKey(Key)) {
        // With Shift the selection is made ready at the caret's old place and extended at the end
        // of this method, once the caret has moved. Without Shift an arrow just drops it.
        if (shift)
            data.CollapseSelectionToCaret();
        else if (data.SelectionExists())
            data.Deselect(false);
        repaint = true;
    } else if (Key != VK_BACK && Key != VK_DELETE && !IsNonTypingKey(Key) && Key != VK_CONTROL) {
        // The copy shortcut is only swallowed at this point, and the selection stays.
        if (IsCopyShortcut(Shift, Key)) {
            Key = 0;
            return;
        }
        if (IsCutShortcut(Shift, Key) || IsPasteShortcut(Shift, Key)) {
            // Sent as messages, so the keys take the same path through WndProc as a cut or paste
            // asked for from outside.
            Perform(IsCutShortcut(Shift, Key) ? WM_CUT : WM_PASTE, 0, 0);
            Invalidate();
            Key = 0;
            return;
        }
        // A typing key removes the selection already on key down, before its character arrives;
        // Enter passes here too, so PressEnter then finds no selection. Insert and combinations
        // with Ctrl or Alt keep it. If the deletion is refused, the key is dropped.
        if (!alt && !ctrl && Key != VK_INSERT && !data.PartialSelectedItem && data.SelectionExists()) {
            if (!DeleteSelection()) {
                Key = 0;
                return;
            }
            repaint = true;
        }
    }
    switch (Key) {
    case VK_BACK:
    case VK_DELETE:
        // A refusal, nothing to delete or a caret that only moved is no
        // change of the document.
        if (CanChange() &&
            (Key == VK_BACK ? data.PressBackspace(ctrl, false, false) : data.PressDelete(ctrl, false)))
            Change();
        Invalidate();
        Key = 0;
        return;
    case VK_TAB:
        // Posted rather than called: this handler ends first, and KeyPress then receives the tab
        // as a typed character.
        if (ctrl) PostMessage(this, WM_CHAR, '\t', 0);
        break;
    case VK_RETURN:
        // A refused Shift+Enter is swallowed without a sound, unlike a refused plain Enter, which
        // left this method earlier.
        if (!(shift && (EditorOptions & rvoDoNotWantShiftReturns)) && CanChange() &&
            data.PressEnter(shift, false)) {
            Change();
            // The re-format invalidated the lines it changed: only those
            // are painted, not the whole window again.
            Update();
        }
        Key = 0;
        return;
    default:
        // Keys not handled above keep their value, so that their character still comes. The window
        // is repainted only if a selection was removed.
        if (!IsMovementKey(Key)) {
            if (repaint) Invalidate();
            return;
        }
        MoveCaretByKey(Key, Shift);
        Key = 0;
        break;
    }
    if (shift) data.ExtendSelectionToCaret();
    if (repaint) Invalidate();
}

// Raw must already be in the encoding of the current text style, and Key is the one-byte character
// passed along with it. The selection is tested again because a character can arrive without a key
// down that removed it. If it cannot be deleted, nothing is typed.
void TCustomZoroZudoEdit::TypeRaw(const AnsiString& Raw, char Key) {
    TRVEditRVData& data = *EditData();
    if (data.SelectionExists() && !DeleteSelection()) return;
    data.TypeText(Raw, Key);
    Invalidate();
}

void TCustomZoroZudoEdit::KeyPress(char& Key) {
    // Compared as unsigned: where char is signed, 0xE9 would be -23 and fail the test for 32 and
    // above, losing accented letters.
    auto ch = static_cast<unsigned char>(Key);
    if (!Style()) {
        TCustomZoroZudo::KeyPress(Key);
        return;
    }
    TRVEditRVData& data = *EditData();
    if (Key == '\r' && (EditorOptions & rvoDoNotWantReturns)) {
        Key = 0;
        data.BeepRefusal();
        return;
    }
    // Control characters other than tab, and 127, which Ctrl+Backspace produces, type nothing and
    // go to the inherited handler alone.
    if (!((ch >= 32 && ch != 127) || Key == '\t')) {
        TCustomZoroZudo::KeyPress(Key);
        return;
    }
    // The state is set only while CanChange runs, and is cleared before the answer is looked at,
    // so that a refusal does not leave it behind.
    data.EditStates |= rvesBackspaceAsksChange;
    bool allowed = CanChange();
    data.EditStates &= ~TRVEditStates(rvesBackspaceAsksChange);
    if (!allowed) {
        Key = 0;
        return;
    }
    TCustomZoroZudo::KeyPress(Key);
    if (!Key) return;
    // Partly selected content, such as a block of cells, has no single place for a character, so
    // typing is refused.
    if (data.PartialSelectedItem) {
        data.BeepRefusal();
        Key = 0;
        return;
    }
    if (Key == '\t') {
        if (data.SelectionExists() && !DeleteSelection()) return;
        // With SpacesInTab at 4 the key inserts four spaces; at zero or below it inserts a real
        // tab.
        int spaces = Style()->SpacesInTab;
        if (spaces <= 0)
            InsertTab();
        else
            InsertText(AnsiString(size_t(spaces), ' '), false);
        Key = 0;
        return;
    }
    AnsiString raw(1, Key);
    // A Unicode style keeps its text as two-byte units, so the single keyboard byte is converted
    // before it is stored.
    if (Style()->TextStyles().GetItem(data.GetResolvedCurTextStyle())->Unicode)
        raw = KeyboardAnsiToRawUnicode(raw);
    TypeRaw(raw, Key);
    Key = 0;
}

// The low byte goes first, as raw Unicode text is stored: U+0416 becomes 0x16, 0x04. The current
// style must be a Unicode one. The '?' stands in where a one-byte character is expected.
void TCustomZoroZudoEdit::TypeUnicodeChar(char16_t Ch) {
    AnsiString raw;
    raw += char(Ch & 0xFF);
    raw += char(Ch >> 8);
    TypeRaw(raw, '?');
}

// A case that returns has dealt with the message completely; one that breaks hands it to the
// inherited handler below. Cell editors pass their undo and redo messages on to their host, so
// these cases also answer for an open cell.
void TCustomZoroZudoEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CUT:
        CutSelection();
        return;
    case WM_PASTE:
        Paste();
        return;
    case WM_CLEAR:
        DeleteSelection();
        return;
    case WM_UNDO:
    case EM_UNDO:
        // Read before the undo, since afterwards CanUndo would speak of the next step.
        Message.Result = CanUndo();
        Undo();
        return;
    case EM_REDO:
        Message.Result = CanRedo();
        if (Message.Result) Redo();
        return;
    case EM_CANUNDO:
        Message.Result = CanUndo();
        return;
    case EM_CANREDO:
        Message.Result = CanRedo();
        return;
    case EM_CANPASTE:
        Message.Result = CanPasteFormat(TClipFormat(Message.WParam));
        return;
    case WM_RVDELAYEDSELECTALL:
        CloseCellEditor();
        SelectAll();
        // Closing the cell editor may have left the focus elsewhere, so the document takes it back
        // for the keys that follow.
        if (CanFocus() && !Focused()) SetFocus();
        return;
    case WM_RVDELAYEDUNDO:
    case WM_RVDELAYEDREDO:
        // An open cell is closed first, so that its contents are back in the table before the step
        // is applied.
        CloseCellEditor();
        if (Message.Msg == WM_RVDELAYEDUNDO)
            Undo();
        else
            Redo();
        return;
    case WM_SYSCHAR:
        // Alt+Backspace is the undo shortcut: no beep of the system for it.
        if (Message.WParam == VK_BACK && GetUndoLimit() != 0) {
            Message.Result = 0;
            return;
        }
        break;
    case WM_UNICHAR: {
        if (!Style() || GetReadOnly()) break;
        SwitchToUnicodeStyle();
        // No Unicode style could be chosen, so the character is left to the inherited handler.
        if (!Style()->TextStyles().GetItem(GetActualCurTextStyleNo())->Unicode) break;
        // This value is a question, not a character: the sender asks whether the window takes
        // Unicode characters, and 1 says yes. The style has been switched by then.
        if (Message.WParam == UNICODE_NOCHAR) {
            Message.Result = 1;
            return;
        }
        Message.Result = 0;
        TRVEditRVData& data = *EditData();
        if (data.PartialSelectedItem) {
            data.BeepRefusal();
            return;
        }
        data.EditStates |= rvesBackspaceAsksChange;
        bool allowed = CanChange();
        data.EditStates &= ~TRVEditStates(rvesBackspaceAsksChange);
        if (!allowed) return;
        auto code = char32_t(Message.WParam);
        // Codes above 0x10FFFF are outside Unicode and are dropped silently.
        if (code <= 0xFFFF) {
            TypeUnicodeChar(char16_t(code));
        } else if (code <= 0x10FFFF) {
            // Beyond the first plane a character is a surrogate pair.
            code -= 0x10000;
            // For U+1F600 the rest is 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten
            // bits, 0x200, give 0xDE00. Both halves are inserted in one call, so they stay
            // together.
            std::u16string pair{char16_t(0xD800 + (code >> 10)), char16_t(0xDC00 + (code & 0x3FF))};
            InsertTextW(WideToRawUnicode(pair));
        }
        return;
    }
    case WM_INPUTLANGCHANGE:
        if (Style() && EditData()->ItemCount() > 0 && (EditorOptions & rvoAutoSwitchLang)) {
            // The message carries the character set of the new input language in WParam.
            SwitchToInputCharset(uint8_t(Message.WParam));
            Message.Result = 1;
            return;
        }
        break;
    case WM_IME_STARTCOMPOSITION:
        if (!Style()) break;
        // The inherited handling runs first, so the result set below is the one that stands. The
        // style is switched before the window is placed, because the window takes its font from
        // it.
        TCustomZoroZudo::WndProc(Message);
        Message.Result = 1;
        SwitchToUnicodeStyle();
        PlaceCompositionWindow();
        return;
    case WM_IME_COMPOSITION: {
        const auto* composition = reinterpret_cast<const TImeComposition*>(Message.LParam);
        // Without committed text, or when a change is refused, the message takes its inherited
        // course.
        if (!Style() || !composition || composition->Result.empty() || !CanChange()) break;
        // Cut at the first zero unit, as the committed string ends there.
        std::u16string text = composition->Result.substr(0, composition->Result.find(u'\0'));
        if (!text.empty()) InsertTextW(WideToRawUnicode(text));
        // Still composing: the window follows the caret.
        if (!composition->Composition.empty()) PlaceCompositionWindow();
        Message.Result = CompositionTaken;
        return;
    }
    default:
        break;
    }
    TCustomZoroZudo::WndProc(Message);
    // The flags are added to what the inherited handler answered. A read-only editor claims none
    // of them, leaving arrows, Enter and Tab to the dialog.
    if (Message.Msg == WM_GETDLGCODE && !GetReadOnly()) {
        Message.Result |= DLGC_WANTARROWS | DLGC_WANTCHARS;
        // Without this flag Enter would press the dialog's default button; an editor that refuses
        // Enter leaves it to that button.
        if (!(EditorOptions & rvoDoNotWantReturns)) Message.Result |= DLGC_WANTALLKEYS;
        if (EditorOptions & rvoWantTabs) Message.Result |= DLGC_WANTTAB;
    }
}

// Moves the menu below the line of the misspelled word at the caret, so that it does not cover the
// word. Only Y changes, and with no such word the point stays as it came.
void TCustomZoroZudoEdit::AdjustPopupMenuPos(TPoint& Point) {
    TRVEditRVData& data = *EditData();
    int itemNo = data.GetCaretItemNo(), offs = data.GetCaretItemOffset();
    if (itemNo < 0) return;
    // Beside a picture the word after it counts.
    if (data.GetItemStyle(itemNo) < 0 && itemNo + 1 < data.ItemCount() && !data.IsFromNewLine(itemNo + 1) &&
        data.GetItemStyle(itemNo + 1) >= 0) {
        ++itemNo;
        offs = data.ItemStartOffset(itemNo);
    }
    int start = 0, length = 0;
    if (data.GetItemStyle(itemNo) < 0 || !data.GetItem(itemNo)->FindMisspellingAt(offs, start, length))
        return;
    // The caret's own line: where a wrap cuts the word, its offset stands
    // on two lines.
    int drawItem = -1, drawOffs = 0;
    // The caret's draw item can be used only if it belongs to the chosen item; after the step to
    // the word beside a picture it may not, and the offset is looked up instead.
    const TRVCharPos* caret = data.CurrentCharPos();
    if (caret && data.DrawItems[caret->DrawItem]->ItemNo == itemNo)
        drawItem = caret->DrawItem;
    else
        data.ItemToDrawItem(itemNo, offs, drawItem, drawOffs);
    if (drawItem < 0) return;
    const TRVDrawLineInfo& d = *data.DrawItems[drawItem];
    // From document to window coordinates: a line at 300 with height 20, in a document scrolled by
    // 250, puts the menu at 70.
    Point.Y = d.Top + d.Height - data.GetVOffs();
}
