// Keys and focus: navigation and command keys, the space-bar check, the
// incremental search with its timeout, focus messages and the tree's timers
// beyond the change timers.
#include "controls/vtree/VirtualTrees.h"

#include <climits>

#include "controls/vtree/VirtualTrees_p.h"
#include "platform/rtl/ScopeGuard.h"

using VTPrivate::CheckNormalForm;
using VTPrivate::CheckPressedForm;

namespace {

// Turns key, character, focus and timer messages into changes of focus, selection, check state and
// scroll position. WMKeyDown sends a key either to TKeyNavigation, which moves the focus and then
// adjusts the selection, or to HandleCommandKey. A true result from the latter sets
// tsIncrementalSearchPending, and that flag lets the following WMChar feed the incremental search.
// A space-bar check spans two messages: key down shows the pressed form and key up applies the new
// state. Work left pending between messages is held in FStates, FCheckNode and FSearchBuffer, so
// each way of ending it must clear the flag and the field together.
constexpr TShiftState Modifiers = ssShift | ssAlt | ssCtrl;

// Decides which handler gets the key. The list must match the cases of TKeyNavigation::Run, which
// ignores a key it does not know but still runs the selection step.
bool IsNavigationKey(uint16_t Key) {
    switch (Key) {
    case VK_BACK:
    case VK_TAB:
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

} // namespace

// ---- Key down ----------------------------------------------------------------------------

unsigned TBaseVirtualTree::WMGetDlgCode() const {
    // Without WantTabs the Tab key stays with the dialog, which uses it to move between controls,
    // and WMKeyDown does not see it there.
    return DLGC_WANTARROWS | DLGC_WANTCHARS | (WantTabs ? DLGC_WANTTAB : 0);
}

// Gives up a space-bar check that was begun but not applied: the node goes from the pressed form
// back to the normal form of the same state.
void TBaseVirtualTree::DropKeyCheck() {
    DoStateChange({}, {tsKeyCheckPending});
    if (!FCheckNode) return;
    FCheckNode->CheckState = uint8_t(CheckNormalForm(TCheckState(FCheckNode->CheckState)));
    RepaintNode(FCheckNode);
    FCheckNode = nullptr;
}

void TBaseVirtualTree::WMKeyDown(uint16_t CharCode, TShiftState Shift) {
    // A resize or a column drag in the header takes Escape first.
    if (CharCode == VK_ESCAPE && !FHeader->States().Empty() && FHeader->HandleCancel()) return;
    // A refusal by DoKeyAction ends the key here, before it can touch a pending check, the focus
    // or the search.
    if (!DoKeyAction(CharCode, Shift)) return;
    // Any other key pressed while the space bar is down cancels the check. Space itself is spared
    // because a held key repeats its key-down message.
    if (FStates.Contains(tsKeyCheckPending) && CharCode != VK_SPACE) DropKeyCheck();
    if (IsNavigationKey(CharCode)) {
        HandleNavigationKey(CharCode, Shift);
        return;
    }
    // The character belonging to this key arrives in a later message; the flag tells WMChar that
    // it is meant for the search.
    if (HandleCommandKey(CharCode, Shift)) DoStateChange({tsIncrementalSearchPending});
}

// One navigation key, its steps in the order they run: what the key and
// the modifiers ask for, the focus moved by the key's own step, then the
// selection brought after the focus.
class TBaseVirtualTree::TKeyNavigation {
public:
    TKeyNavigation(TBaseVirtualTree& Tree, uint16_t Key, TShiftState Shift)
        : T(Tree), Key(Key), Shift(Shift), Selection(Tree.FOptions->SelectionOptions()),
          Multi(Selection.Contains(toMultiSelect)), Ctrl(Shift & ssCtrl), Modifier(Shift & Modifiers),
          ShiftSelect((Shift & ssShift) && Multi && !Tree.FStates.Contains(tsEditing)),
          ActAsGrid(Tree.FOptions->MiscOptions().Contains(toGridExtensions)),
          Columns(Tree.FHeader->Columns()) {
        // These keys can pass many rows at once, so with Shift the whole stretch is toggled in
        // FollowFocus. StepOut may set the flag later as well.
        RangeToggle = ShiftSelect && (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END || Key == VK_HOME);
        // The count is taken before the key acts, since a selection of several rows may be cleared
        // and then more than the focused row has to be redrawn.
        Repaint = RangeToggle || T.FSelectionCount > 1;
        // The selection survives when a modifier is held in a multi-select tree, except for Back
        // and Tab, and in a grid only if Shift is among the modifiers. So Shift+Down keeps it,
        // while Ctrl+Down in a grid does not.
        ClearNeeded =
            !(Modifier && (!ActAsGrid || (Shift & ssShift)) && Multi && Key != VK_BACK && Key != VK_TAB);
        LastFocused = T.FFocusedNode;
        // With a modifier but no focus the first visible row stands in, so that a range has a
        // start. Without a modifier it stays null.
        if (!LastFocused && Modifier) LastFocused = T.GetFirstVisible();
        // A range needs a fixed end: the first selected node, else the first node of the tree. In
        // an empty tree the anchor remains null.
        if (!T.FRangeAnchor) {
            T.FRangeAnchor = T.GetFirstSelected();
            if (!T.FRangeAnchor) T.FRangeAnchor = T.GetFirst();
        }
    }

    void Run() {
        switch (Key) {
        case VK_BACK:
            Back();
            break;
        case VK_TAB:
            if (Selection.Contains(toExtendedFocus) && T.FHeader->HasColumns()) Tab();
            break;
        case VK_PRIOR:
        case VK_NEXT:
            Page(Key == VK_PRIOR);
            break;
        case VK_HOME:
        case VK_END:
            HomeOrEnd();
            break;
        case VK_LEFT:
        case VK_RIGHT:
            LeftOrRight(Key == VK_LEFT);
            break;
        case VK_UP:
        case VK_DOWN:
            UpOrDown(Key == VK_UP);
            break;
        default:
            break;
        }
        // Runs after each key, also when the key merely scrolled; the comparison with LastFocused
        // tells it whether the focus has moved.
        FollowFocus();
    }

private:
    // Ends a search, else goes to the parent.
    void Back() {
        // While a search is on, the key is left to its character message: WMChar passes the
        // backspace to HandleIncrementalSearch, which shortens the search text. Otherwise a
        // top-level node, whose parent is FRoot, has nowhere to go.
        if (T.FStates.Contains(tsIncrementalSearching))
            T.DoStateChange({tsIncrementalSearchPending});
        else if (T.FFocusedNode && T.FFocusedNode->Parent != T.FRoot)
            T.SetFocusedNode(T.FFocusedNode->Parent);
    }

    // The next (Shift: previous) column that may take the focus, on to the
    // following rows.
    void Tab() {
        const bool backward = Shift & ssShift;
        PVirtualNode node = T.FFocusedNode ? T.FFocusedNode : T.GetFirstVisible();
        TColumnIndex column = T.FFocusedColumn;
        if (!node) return;
        // Without a valid focused column the walk begins at the outermost column itself; otherwise
        // it begins one column beyond the current one.
        if (!Columns->IsValidIndex(column))
            column = backward ? Columns->LastVisibleColumn() : Columns->FirstVisibleColumn();
        else
            column = backward ? Columns->PreviousVisibleColumn(column) : Columns->NextVisibleColumn(column);
        while (node) {
            while (column >= 0) {
                // A refused column is skipped and the next one asked. If focus is on the last
                // column of row 5, the inner loop is empty and the walk goes on at the first
                // column of row 6. When the rows run out the focus stays where it was.
                if (T.DoFocusChanging(T.FFocusedNode, node, T.FFocusedColumn, column)) {
                    T.SetFocusedNodeAndColumn(node, column);
                    // A null node also serves as the sign that the focus was placed and ends the
                    // outer loop.
                    node = nullptr;
                    break;
                }
                column =
                    backward ? Columns->PreviousVisibleColumn(column) : Columns->NextVisibleColumn(column);
            }
            if (!node) break;
            node = backward ? T.GetPreviousVisible(node) : T.GetNextVisible(node);
            column = backward ? Columns->LastVisibleColumn() : Columns->FirstVisibleColumn();
        }
    }

    // Ctrl scrolls a page; else the focus moves by the rows a page holds.
    void Page(bool Up) {
        const int64_t clientHeight = T.FView->ClientHeight();
        if (Ctrl) {
            // The offset falls as the view moves down, so paging up adds the height.
            T.SetOffsetY(T.FOffsetY + (Up ? clientHeight : -clientHeight));
            return;
        }
        if (!T.FFocusedNode) {
            T.SetFocusedNode(Up ? T.GetFirstVisible() : T.GetLastVisible());
            return;
        }
        PVirtualNode node = T.FFocusedNode;
        int64_t passed = 0;
        while (true) {
            PVirtualNode next = Up ? T.GetPreviousVisible(node) : T.GetNextVisible(node);
            // Stops while the row left behind is still within a page. With rows of 20 and a view
            // of 100 the focus moves four rows: after 80 pixels the next 20 would fill the view.
            if (!next || passed + T.GetNodeHeight(node) >= clientHeight) break;
            passed += T.GetNodeHeight(node);
            node = next;
        }
        T.SetFocusedNode(node);
    }

    // The first or last row (Ctrl outside a grid: scrolled to only), and
    // in a grid the first or last column that may take the focus.
    void HomeOrEnd() {
        const bool first = (Key == VK_HOME) != T.UseRightToLeftReading();
        PVirtualNode node = first ? T.GetFirstVisible() : T.GetLastVisible();
        if (!node) return;
        if (Ctrl && !ActAsGrid) {
            T.ScrollIntoView(node, Selection.Contains(toCenterScrollIntoView),
                             !T.FOptions->AutoOptions().Contains(toDisableAutoscrollOnFocus));
            T.SetOffsetX(Key == VK_HOME && !T.UseRightToLeftReading() ? 0 : INT_MIN);
            return;
        }
        TColumnIndex column = NoColumn;
        bool allowed = false;
        if (T.FHeader->HasColumns()) {
            // Looks from the chosen end inwards for a column that DoFocusChanging accepts. If all
            // refuse, nothing below is done.
            for (column = first ? Columns->FirstVisibleColumn() : Columns->LastVisibleColumn(); column >= 0;
                 column = first ? Columns->NextVisibleColumn(column) : Columns->PreviousVisibleColumn(column))
                if (T.DoFocusChanging(T.FFocusedNode, node, T.FFocusedColumn, column)) {
                    allowed = true;
                    break;
                }
        } else {
            allowed = T.DoFocusChanging(T.FFocusedNode, node, T.FFocusedColumn, NoColumn);
        }
        if (!allowed) return;
        if (!ActAsGrid) {
            T.SetFocusedNode(node);
            return;
        }
        const TColumnIndex old = T.FFocusedColumn;
        // With full-row selection the focused column is left alone.
        if (!Selection.Contains(toFullRowSelect)) T.FFocusedColumn = column;
        if (Ctrl)
            T.SetFocusedNode(node);
        else if (T.FFocusedColumn != old)
            T.DoFocusChange(T.FFocusedNode, T.FFocusedColumn);
    }

    // Ctrl scrolls by an indent; a grid moves by columns; else the node
    // collapses or expands, or the focus goes to the parent or first child.
    void LeftOrRight(bool Left) {
        if (Ctrl) {
            const int step = T.UseRightToLeftReading() ? -1 : 1;
            // With an indent of 18 and left-to-right reading, Ctrl+Left takes an offset of -54 to
            // -36; right-to-left reading turns the sign.
            T.SetOffsetX(T.FOffsetX + (Left ? step : -step) * int(T.FIndent));
            return;
        }
        if (Selection.Contains(toExtendedFocus) && ActAsGrid) {
            TColumnIndex column = Left ? Columns->PreviousVisibleColumn(T.FFocusedColumn)
                                       : Columns->NextVisibleColumn(T.FFocusedColumn);
            // At the outermost column the search gives a negative index and the focus stays.
            if (column >= 0) T.SetFocusedColumn(column);
            return;
        }
        if (!T.FFocusedNode) {
            T.SetFocusedNode(T.GetFirstVisible());
            return;
        }
        if (Left)
            StepOut();
        else
            StepIn();
    }

    // An expanded node is collapsed first and keeps the focus, so reaching the parent takes a
    // second key press. With a modifier held the focus goes to the parent at once.
    void StepOut() {
        PVirtualNode focused = T.FFocusedNode;
        if (focused->States.Contains(vsExpanded) && focused->States.Contains(vsHasChildren) && !Modifier) {
            T.ToggleNode(focused);
            return;
        }
        if (focused->Parent == T.FRoot) return;
        PVirtualNode parent = focused->Parent;
        if (ShiftSelect) {
            // With earlier siblings between the node and its parent a whole range is passed, and
            // FollowFocus toggles it. With none, the step passes a single row, which leaves the
            // selection if the parent still lies after the anchor, because the range is shrinking.
            if (focused->PrevSibling)
                RangeToggle = true;
            else if (T.CompareNodePositions(parent, T.FRangeAnchor) > 0)
                T.RemoveFromSelection(focused);
        }
        T.SetFocusedNode(parent);
    }

    // A collapsed node is expanded first and keeps the focus; the next press enters it. A node
    // without a visible child keeps the focus too.
    void StepIn() {
        PVirtualNode focused = T.FFocusedNode;
        const bool expanded = focused->States.Contains(vsExpanded);
        if (!expanded && focused->States.Contains(vsHasChildren) && !Modifier) {
            T.ToggleNode(focused);
            return;
        }
        if (!expanded) return;
        PVirtualNode child = T.GetFirstVisibleChild(focused);
        if (!child) return;
        // A child before the anchor means the range shrinks from above, so the row being left
        // drops out of it.
        if (ShiftSelect && T.CompareNodePositions(child, T.FRangeAnchor) < 0) T.RemoveFromSelection(focused);
        T.SetFocusedNode(child);
    }

    // Ctrl scrolls a row; else the focus moves to the row before or after.
    void UpOrDown(bool Up) {
        if (Ctrl) {
            // Scrolls by the default height, whatever the heights of the rows on screen.
            const int64_t height = T.FDefaultNodeHeight;
            T.SetOffsetY(T.FOffsetY + (Up ? height : -height));
            return;
        }
        PVirtualNode node =
            T.FFocusedNode ? (Up ? T.GetPreviousVisible(T.FFocusedNode) : T.GetNextVisible(T.FFocusedNode))
                           : (Up ? T.GetLastVisible() : T.GetFirstVisible());
        if (!node) {
            T.RepaintNode(T.FFocusedNode);
            return;
        }
        if (ShiftSelect && T.FFocusedNode && LastFocused) {
            int side = T.CompareNodePositions(LastFocused, T.FRangeAnchor);
            // Moving towards the anchor shrinks the range. With the anchor at row 3 and the focus
            // at row 6, Shift+Up takes row 6 out and focuses row 5, which is still selected.
            // Moving away removes nothing, and FollowFocus adds the new row.
            if (Up ? side > 0 : side < 0) T.RemoveFromSelection(T.FFocusedNode);
        }
        // A focus without a column is placed in the main column before the node changes.
        if (T.FFocusedColumn == NoColumn) T.FFocusedColumn = T.GetMainColumn();
        T.SetFocusedNode(node);
    }

    // The selection follows the focus: cleared unless a modifier extends
    // it, the range toggled, the focused node added.
    void FollowFocus() {
        bool addSelection = false;
        // If the focus did not move and one node is selected, the selection is left as it is, as
        // when Down is pressed on the last row.
        if (ClearNeeded && !(T.FFocusedNode == LastFocused && T.FSelectionCount == 1)) {
            T.ClearSelection();
            addSelection = true;
        }
        // Without a modifier the focused node becomes the start of the next range, and its level
        // is recorded with it.
        if (!Modifier) {
            T.FRangeAnchor = T.FFocusedNode;
            T.FLastSelectionLevel = T.FFocusedNode ? int(T.GetNodeLevel(T.FFocusedNode)) : NoSelectionLevel;
        }
        if (RangeToggle) T.ToggleSelection(LastFocused, T.FFocusedNode);
        // Comes after the clearing and the toggling, so that neither can take the focused node out
        // again. The first condition covers a focus that stayed while its selection was cleared.
        if (T.FFocusedNode && (addSelection || T.FFocusedNode != LastFocused))
            T.AddToSelection(T.FFocusedNode);
        if (Repaint) T.InvalidateView();
    }

    TBaseVirtualTree& T;
    const uint16_t Key;
    const TShiftState Shift;
    const TVTSelectionOptions Selection;
    // Members are initialised in the order of declaration, and Multi has to stand before
    // ShiftSelect, which reads it. Selection must precede Multi for the same reason.
    const bool Multi, Ctrl, Modifier, ShiftSelect, ActAsGrid;
    TVirtualTreeColumns* const Columns;
    // Shift with a key that jumps selects the range it passes.
    bool RangeToggle = false;
    bool Repaint = false;
    bool ClearNeeded = false;
    PVirtualNode LastFocused = nullptr;
};

void TBaseVirtualTree::HandleNavigationKey(uint16_t Key, TShiftState Shift) {
    TKeyNavigation(*this, Key, Shift).Run();
}

// Returns true if the key should go on to the incremental search, false if it was used up or has
// no use there.
bool TBaseVirtualTree::HandleCommandKey(uint16_t Key, TShiftState Shift) {
    // Characters of the main keyboard act as the keypad's.
    switch (FView->CharOfKey(Key)) {
    case u'*':
        Key = VTKey::Multiply;
        break;
    case u'+':
        Key = VTKey::Add;
        break;
    case u'-':
        Key = VTKey::Subtract;
        break;
    case u'/':
        Key = VTKey::Divide;
        break;
    default:
        break;
    }
    const bool ctrl = Shift & ssCtrl, shift = Shift & ssShift;
    const bool searching = FStates.Contains(tsIncrementalSearching);
    switch (Key) {
    case VTKey::F2:
        if (Shift == 0 && FFocusedNode && CanEdit(FFocusedNode, FFocusedColumn)) {
            // DoEdit takes no arguments and is also started by the edit timer, so the column has
            // to be set beforehand.
            FEditColumn = FFocusedColumn;
            DoEdit();
        }
        return false;
    case VK_ESCAPE:
        if (IsMouseSelecting()) {
            // Escape ends a selection being drawn with the mouse, whether it is under way or still
            // waiting to begin.
            DoStateChange({}, {tsDrawSelPending, tsDrawSelecting});
            InvalidateView();
        }
        return false;
    case VK_SPACE: {
        PVirtualNode node = FFocusedNode;
        // With nothing to check, the space is an ordinary character for the search.
        if (!FOptions->MiscOptions().Contains(toCheckSupport) || !node || node->CheckType == ctNone)
            return true;
        // A held space bar repeats its key-down message; the pending flag keeps a repeat from
        // choosing a target a second time.
        if (FStates.Contains(tsKeyCheckPending) || FStates.Contains(tsMouseCheckPending) ||
            node->States.Contains(vsDisabled))
            return false;
        TCheckState target = NextCheckState(TCheckType(node->CheckType), TCheckState(node->CheckState));
        if (DoChecking(node, target)) {
            DoStateChange({tsKeyCheckPending});
            FCheckNode = node;
            // The target is stored apart because CheckState holds the pressed form until the key
            // is released. WMKeyUp applies the target, or DropKeyCheck abandons it.
            FPendingCheckState = target;
            node->CheckState = uint8_t(CheckPressedForm(TCheckState(node->CheckState)));
            RepaintNode(node);
        }
        return false;
    }
    case VTKey::Apps: {
        if (!FFocusedNode) return false;
        TRect r = GetDisplayRect(FFocusedNode, FFocusedColumn, false);
        int width = DoGetNodeWidth(FFocusedNode, FFocusedColumn, nullptr);
        // Limits the text to its column so that the menu opens within the cell. With a left edge
        // of 100, a text of 200 and a column of 80 the point lies at 140.
        width = std::min(width, FHeader->Columns()->IsValidIndex(FFocusedColumn)
                                    ? FHeader->Columns()->GetItem(FFocusedColumn)->Width()
                                    : FView->ClientWidth());
        TPoint p{r.Left + width / 2, (r.Top + r.Bottom) / 2};
        // A menu of the owner's; an assigned one shows through the context-menu
        // request that follows the key.
        DoStateChange({}, {tsPopupMenuShown});
        DoPopupMenu(FFocusedNode, FFocusedColumn, p);
        return false;
    }
    case VTKey::Multiply:
        // During a search the sign is part of the text sought, not a command. The same holds for
        // plus, minus and divide.
        if (searching) return true;
        if (FFocusedNode) FullExpand(FFocusedNode);
        return false;
    case VTKey::Add:
        if (searching) return true;
        // The combination of both modifiers must be tested first, or Ctrl alone would catch it.
        if (ctrl && shift)
            FullExpand();
        else if (ctrl)
            FHeader->FitAllColumns(true);
        else if (FFocusedNode && !FFocusedNode->States.Contains(vsExpanded))
            ToggleNode(FFocusedNode);
        return false;
    case VTKey::Subtract:
        if (searching) return true;
        if (ctrl && shift)
            FullCollapse();
        else if (ctrl)
            FHeader->RestoreAllWidths();
        else if (FFocusedNode && FFocusedNode->States.Contains(vsExpanded))
            ToggleNode(FFocusedNode);
        return false;
    case VTKey::Divide:
        if (searching) return true;
        if (FFocusedNode) FullCollapse(FFocusedNode);
        return false;
    case VK_F1: {
        if (!OnGetHelpContext) return false;
        int context = 0;
        // Asks for the node, then for its ancestors, and stops at the first context that is not 0.
        // The control's own context is the fallback.
        for (PVirtualNode run = FFocusedNode; run && run != FRoot && context == 0; run = run->Parent)
            OnGetHelpContext(this, run, 0, context);
        if (context == 0) context = FView->ControlHelpContext();
        if (context != 0) FView->ShowHelp(context);
        return false;
    }
    default:
        if ((Shift & (ssCtrl | ssAlt)) == ssCtrl && Key == 'A') {
            SelectAll(true);
            return false;
        }
        // Shift is allowed, as it is needed for capitals; Ctrl and Alt are not. Key codes below 32
        // do not start a search.
        return !(Shift & (ssCtrl | ssAlt)) && Key >= 32;
    }
}

void TBaseVirtualTree::WMKeyUp(uint16_t CharCode, TShiftState) {
    if (CharCode != VK_SPACE || !FStates.Contains(tsKeyCheckPending)) return;
    DoStateChange({}, {tsKeyCheckPending});
    PVirtualNode node = FCheckNode;
    // Flag and field are cleared before DoCheckClick, so that code reached from there finds no
    // check pending.
    FCheckNode = nullptr;
    if (!node) return;
    // If the focus has moved since the key went down, the check is not applied and the node goes
    // back to its normal form.
    if (node == FFocusedNode)
        DoCheckClick(node, FPendingCheckState);
    else
        node->CheckState = uint8_t(CheckNormalForm(TCheckState(node->CheckState)));
    RepaintNode(node);
}

void TBaseVirtualTree::WMChar(uint16_t CharCode) {
    if (!FStates.Contains(tsIncrementalSearchPending)) return;
    // The flag is dropped on leaving, also by an exception, so a character gets in only if a key
    // down has asked for it.
    TScopeGuard leave([&] { DoStateChange({}, {tsIncrementalSearchPending}); });
    HandleIncrementalSearch(CharCode);
}

// ---- Incremental search ------------------------------------------------------------------

void TBaseVirtualTree::SetIncrementalSearch(TVTIncrementalSearch Value) {
    if (Value == FIncrementalSearch) return;
    FIncrementalSearch = Value;
    // Switching the search off also discards the text typed so far and the last node found.
    if (Value == isNone) {
        FView->KillTimer(SearchTimer);
        ResetSearch();
    }
}

void TBaseVirtualTree::ResetSearch() {
    FSearchBuffer.clear();
    FLastSearchNode = nullptr;
}

// One step in the chosen direction through the nodes that the search mode admits. Past the end, or
// from a null Node, it wraps to the first or last of them. Null comes back when no such node
// exists or the mode has no walk.
PVirtualNode TBaseVirtualTree::SearchStep(PVirtualNode Node, bool Forward) {
    PVirtualNode next = nullptr;
    switch (FIncrementalSearch) {
    case isAll:
        next = Node ? (Forward ? GetNext(Node) : GetPrevious(Node)) : nullptr;
        if (!next) next = Forward ? GetFirst() : GetLast();
        break;
    case isInitializedOnly:
        next = Node ? (Forward ? GetNextNoInit(Node) : GetPreviousNoInit(Node)) : nullptr;
        if (!next) next = Forward ? GetFirstNoInit() : GetLastNoInit();
        break;
    case isVisibleOnly:
        next = Node ? (Forward ? GetNextVisible(Node) : GetPreviousVisible(Node)) : nullptr;
        if (!next) next = Forward ? GetFirstVisible() : GetLastVisible();
        break;
    default:
        break;
    }
    return next;
}

void TBaseVirtualTree::HandleIncrementalSearch(uint16_t CharCode) {
    FView->KillTimer(SearchTimer);
    if (FIncrementalSearch == isNone) return;
    // The timer is stopped while the search runs and started anew on each exit below, so the
    // timeout counts from the end of the last character's search.
    TScopeGuard restartTimer([&] { FView->SetTimer(SearchTimer, IncrementalSearchTimeout); });
    if (CharCode == 0) return;
    DoStateChange({tsIncrementalSearching});
    // Codes below 256 are read as Windows-1251 characters; larger ones are taken as UTF-16 units.
    const char16_t newChar = CharCode < 256 ? Cp1251ToUnicode((unsigned char)CharCode) : char16_t(CharCode);
    const bool isBack = CharCode == VK_BACK;
    // The first character cannot be deleted: with one character or none left, backspace changes
    // nothing but the timer.
    if (isBack && FSearchBuffer.size() <= 1) return;

    PVirtualNode start = nullptr;
    if (IncrementalSearchStart == ssFocusedNode)
        start = FFocusedNode;
    else if (IncrementalSearchStart == ssLastHit)
        start = FLastSearchNode;
    // A start that the walk of this mode does not visit is dropped, since the walk could not come
    // round to it and end there.
    if (start && FIncrementalSearch == isInitializedOnly && !start->States.Contains(vsInitDone))
        start = nullptr;
    if (start && FIncrementalSearch == isVisibleOnly && !IsFullyVisible(start)) start = nullptr;

    bool forward = IncrementalSearchDirection == sdForward;
    if (isBack) forward = !forward;
    // Typing the same letter again means the next match for that letter. With "a" in the buffer a
    // second "a" moves on, unless the start node matches "aa", in which case the text is extended.
    // A result of 0 from DoIncrementalSearch is a match.
    bool singleLetter = FSearchBuffer.size() == 1 && !isBack && FSearchBuffer[0] == newChar;
    if (singleLetter && start) singleLetter = DoIncrementalSearch(start, FSearchBuffer + newChar) != 0;

    WideString text;
    if (singleLetter) {
        text = FSearchBuffer;
    } else if (isBack) {
        FSearchBuffer.pop_back();
        text = FSearchBuffer;
    } else {
        text = FSearchBuffer + newChar;
    }

    PVirtualNode run = start;
    // Longer text is first tried on the start node, so typing "b" after "a" can stay on the same
    // node. A first letter, a repeated letter and a backspace begin at the neighbour.
    if (FSearchBuffer.empty() || !start || singleLetter || isBack) run = SearchStep(start, forward);
    // A walk that began at no node ends where it first looked, so it always ends.
    const PVirtualNode stop = start ? start : run;
    PVirtualNode found = nullptr;
    // A handler that reshapes the tree cannot make the walk endless either.
    for (uint64_t steps = 0; run && steps <= FRoot->TotalCount; ++steps) {
        if (DoIncrementalSearch(run, text) == 0) {
            found = run;
            break;
        }
        run = SearchStep(run, forward);
        // The walk has come full circle; run is left on the start node for the test after the
        // loop.
        if (run == stop) break;
    }
    if (found) {
        ClearSelection();
        // Longer text is kept only after a match: with "ab" in the buffer and no node for "abx",
        // the buffer stays "ab" and the next character is tried after it.
        FSearchBuffer = text;
        FLastSearchNode = found;
        SetFocusedNode(found);
        SetSelected(found, true);
    } else if (!run || DoIncrementalSearch(run, text) != 0) {
        FView->Beep();
    }
}

// ---- Focus and timers --------------------------------------------------------------------

void TBaseVirtualTree::WMSetFocus() {
    // With nothing selected and this option on, gaining the focus causes no repaint.
    if (FSelectionCount == 0 && FOptions->PaintOptions().Contains(toGhostedIfUnfocused)) return;
    InvalidateView();
}

void TBaseVirtualTree::WMKillFocus() {
    // Left on, panning would swallow the next click.
    StopWheelPanning();
    FHeader->HandleCancel();
    // The timers and the pending states are dropped together; a state left without its timer would
    // wait for a tick that does not come.
    for (unsigned timer : {ExpandTimer, EditTimer, HeaderTimer, ScrollTimer, SearchTimer})
        FView->KillTimer(timer);
    ResetSearch();
    DoStateChange({}, {tsEditPending, tsIncrementalSearching, tsLeftButtonDown, tsMiddleButtonDown,
                       tsOLEDragPending, tsRightButtonDown, tsScrolling, tsScrollPending, tsVCLDragPending});
    // With no selection only the focused row is redrawn; otherwise the selected rows may lie
    // anywhere in the view.
    if (FSelectionCount == 0 && FOptions->PaintOptions().Contains(toGhostedIfUnfocused))
        InvalidateNode(FFocusedNode);
    else
        InvalidateView();
}

void TBaseVirtualTree::OtherTimer(unsigned TimerID) {
    switch (TimerID) {
    case ExpandTimer:
        DoDragExpand();
        break;
    case EditTimer:
        DoEdit();
        break;
    case HeaderTimer:
        FHeader->HandleTimer();
        break;
    case ScrollTimer:
        // The first tick ends the waiting time: the timer is set again with the scroll interval
        // and the state goes from pending to scrolling. The same tick already scrolls once.
        if (FStates.Contains(tsScrollPending)) {
            FView->CancelHint();
            FView->KillTimer(ScrollTimer);
            FView->SetTimer(ScrollTimer, AutoScrollInterval);
            DoStateChange({tsScrolling}, {tsScrollPending});
        }
        DoTimerScroll();
        break;
    case SearchTimer:
        // After the timeout the next character begins a new text, and plus, minus, multiply and
        // divide act as commands again.
        DoStateChange({}, {tsIncrementalSearching});
        FView->KillTimer(SearchTimer);
        ResetSearch();
        break;
    case AnimationTimer:
        AnimationTimerFired();
        break;
    default:
        break;
    }
}
