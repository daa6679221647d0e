// The mouse on a formatted document: selecting by characters, words,
// paragraphs and lines, hyperlink hover and clicks, the word under the
// pointer, double clicks and the item under the mouse.
#include <algorithm>

#include "richtext/engine/items/RVItem.h"
#include "richtext/engine/layout/CRVFData.h"
#include "richtext/engine/style/RVStyle.h"

namespace {

// The hyperlink area under a document point: edges included or only the
// left and top ones.
TRVJumpInfo* JumpAt(TCustomRVFormattedData& Data, int X, int Y, bool Edges, int JumpNo = -1) {
    // The first matching area in list order wins. JumpNo -1 accepts every area. With Left 10 and
    // Width 20, X 30 is a hit when Edges is set and a miss otherwise.
    for (auto& jump : Data.Jumps) {
        if (JumpNo >= 0 && jump->JumpNo != JumpNo) continue;
        int right = jump->Left + jump->Width, bottom = jump->Top + jump->Height;
        bool in = Edges ? X >= jump->Left && X <= right && Y >= jump->Top && Y <= bottom
                        : X >= jump->Left && X < right && Y >= jump->Top && Y < bottom;
        if (in) return jump.get();
    }
    return nullptr;
}

// The item that takes a mouse event: the captured one, else the one under
// the pointer (HoverDrawItem); X and Y become relative to the item.
TCustomRVItemInfo* MouseItem(TCustomRVFormattedData& Data, int DocX, int DocY, int& ItemNo, int& X, int& Y) {
    // Relies on HoverDrawItem being current, so the mouse handlers call UpdateHoverDrawItem first.
    // A captured item replaces it with the item's first drawing item, which makes X and Y relative
    // to that piece even when the pointer is outside it. After a nil result ItemNo, X and Y must
    // not be used.
    int d = Data.HoverDrawItem;
    if (Data.CapturedItem) {
        ItemNo = Data.GetItemNo(Data.CapturedItem);
        if (ItemNo < 0 || !Data.GetItemFirstDrawItem(ItemNo, d)) return nullptr;
    } else if (d < 0) {
        return nullptr;
    }
    const TRVDrawLineInfo& di = *Data.DrawItems[d];
    ItemNo = di.ItemNo;
    X = DocX - di.Left;
    Y = DocY - di.Top;
    return Data.GetItem(ItemNo);
}

} // namespace

// One overlay exists at a time: registering another replaces the callback. While one is set,
// MouseMove does nothing but move it.
void TCustomRVFormattedData::RegisterOverlay(TRVOverlayCallback Callback, int X, int Y) {
    FOverlay = std::move(Callback);
    FOverlayAt = TPoint{X, Y};
    InvalidateControl();
}

void TCustomRVFormattedData::UnregisterOverlay() {
    if (!FOverlay) return;
    FOverlay = nullptr;
    InvalidateControl();
}

void TCustomRVFormattedData::DrawOverlayAt(int X, int Y) {
    // An unchanged position is skipped, which spares a repaint for each repeated mouse message.
    if (!FOverlay || FOverlayAt == TPoint{X, Y}) return;
    FOverlayAt = TPoint{X, Y};
    // Painted over the document, not drawn by XOR: the old place repaints.
    InvalidateControl();
}

// Drawing items lie in document coordinates, so the scroll offsets are added to the client point.
void TCustomRVFormattedData::UpdateHoverDrawItem(int X, int Y) {
    HoverDrawItem = GetDrawItemAtPoint(X + GetHOffs(), Y + GetVOffs());
}

// Word comes back in the code page of the item's text style, and Offs is its 1-based start within
// the whole item. The result is false when no item is hit or the point is not on a word.
bool TCustomRVFormattedData::GetWordAt(int X, int Y, AnsiString& Word, int& StyleNo, int& ItemNo, int& Offs) {
    Word.clear();
    StyleNo = 0;
    int d, o;
    FindDrawItemAtPos(X + GetHOffs(), Y + GetVOffs(), true, o, d);
    if (d < 0) {
        ItemNo = -1;
        return false;
    }
    ItemNo = DrawItems[d]->ItemNo;
    StyleNo = GetItemStyle(ItemNo);
    // A non-text item counts as one word: its item text, at offset 0.
    if (StyleNo < 0) {
        Offs = 0;
        Word = GetItemText(ItemNo);
        return true;
    }
    int from, to;
    GetWordBounds(d, o, from, to);
    const TRVDrawLineInfo& di = *DrawItems[d];
    // Word bounds are relative to the line's piece. A piece with Offs 11 and bounds 3 to 7 gives
    // Offs 13, and four characters are cut from index 12 of the item.
    Offs = di.Offs + from - 1;
    // The text is widened before cutting because the offsets count characters, while the stored
    // string may use several bytes for one.
    WideString raw = RVItemTextToWide(GetItemText(ItemNo), GetItemOptions(ItemNo),
                                      GetRVStyle()->GetStyleCodePage(StyleNo));
    WideString word = raw.substr(std::size_t(Offs - 1), std::size_t(to - from));
    Word = RawUnicodeToAnsi(GetRVStyle()->GetStyleCodePage(StyleNo), WideToRawUnicode(word));
    return !word.empty();
}

// The press passes through stages in a fixed order: focus, the mouse event, the item under the
// pointer, the hyperlink, then selection. An item that handles it ends the method, so later stages
// do not see it.
void TCustomRVFormattedData::MouseDown(TRVMouseButton Button, TRVShiftState Shift, int X, int Y) {
    TRVStyle* style = GetRVStyle();
    if (!style) return;
    int docX = X + GetHOffs(), docY = Y + GetVOffs();
    UpdateHoverDrawItem(X, Y);
    DownDrawItem = HoverDrawItem;
    int itemNo = HoverDrawItem >= 0 ? DrawItems[HoverDrawItem]->ItemNo : -1;
    // A press on the partially selected item or on the one with the active sub-document leaves
    // both the partial selection and the focus as they are.
    if (itemNo < 0 ||
        (GetItem(itemNo) != PartialSelectedItem && GetItem(itemNo) != GetActiveSubDocumentItem())) {
        if (itemNo >= 0) DeselectPartialItems(nullptr);
        // The second press of a double click does not take the focus again.
        if (!(Shift & rvshift::Double)) SetControlFocus();
    }
    // While a cell editor is open the press is the editor's.
    auto* active = dynamic_cast<TCustomRVFormattedData*>(GetActiveSubDocument());
    const bool cellEditorOpen = active && active->GetInplaceEditor();
    if (!cellEditorOpen && IsAssigned(rveRVMouseDown)) DoRVMouseDown(Button, Shift, itemNo, X, Y);
    {
        int ix, iy, target;
        if (TCustomRVItemInfo* item = MouseItem(*this, docX, docY, target, ix, iy))
            if (item->MouseDown(Button, Shift, ix, iy, target, this)) return;
    }
    if (Button == rvmbLeft) {
        // The area is remembered here and compared in MouseUp, so a hyperlink fires when press and
        // release hit the same one. Edges are included in both tests.
        TRVJumpInfo* jump = cellEditorOpen ? nullptr : JumpAt(*this, docX, docY, true);
        DownJumpNo = jump ? jump->JumpNo : -1;
    }
    // With an item holding the mouse, the document's selection collapses to the start of the item
    // under the pointer and no selecting by dragging starts.
    if (CapturedItem) {
        if (HoverDrawItem >= 0) {
            SelStartDrawItem = SelEndDrawItem = HoverDrawItem;
            SelStartDrawOffs = SelEndDrawOffs = DrawItemStartOffset(HoverDrawItem);
        }
        SelectionChanged(true);
        return;
    }
    // The flag is set by DblClick and cleared by MouseUp; without this test a press arriving
    // between them would replace the word just selected.
    if (Button != rvmbLeft || (StateBits & rvstJustSelectedWord)) return;
    TRVOptions options = GetOptions();
    // In this mode the press raises the double-click event itself, and DblClick then stays silent
    // unless it has a word to select.
    if ((options & rvoSingleClick) && IsAssigned(rveRVDblClick)) {
        AnsiString word;
        int styleNo, wordItem, offs;
        GetWordAt(X, Y, word, styleNo, wordItem, offs);
        DoRVDblClick(word, styleNo);
    }
    if ((options & rvoAllowSelection) && (Shift & rvshift::Left)) {
        StateBits &= ~TRVDataStates(rvstLineSelection);
        DeselectPartialItems(nullptr);
        int d, o;
        GetSelectionStartDrawItem(d, o);
        // Read before the selection ends are changed below; it decides whether Shift has an anchor
        // to extend from.
        bool hadSelection = SelStartDrawItem >= 0;
        int pd, po;
        FindDrawItemAtPos(docX, docY, false, po, pd);
        // A press on the selection may start a drag. It returns before the selection ends are
        // touched, as moving them would lose the text to be dragged. Shift or a press in the left
        // margin selects instead.
        if (pd >= 0 && IsDrawPositionSelected(pd, po, true)) {
            int sd, so;
            FindDrawItemAtPos(docX, docY, true, so, sd);
            if (sd >= 0 && IsDrawPositionSelected(sd, so, true) && !(Shift & rvshift::Shift) &&
                docX >= GetLeftMargin() && CanStartDrag()) {
                PostStartDrag();
                return;
            }
        }
        if (pd >= 0) {
            SelEndDrawItem = pd;
            SelEndDrawOffs = po;
            // The end goes to the pressed point in either case. With Shift and an earlier
            // selection the start stays and the range grows or shrinks; otherwise both ends meet
            // and the selection is empty until the mouse moves.
            if (!(Shift & rvshift::Shift) || !hadSelection) {
                SelStartDrawItem = pd;
                SelStartDrawOffs = po;
            }
        }
        if (pd < 0) {
            StateBits &= ~TRVDataStates(rvstMouseSelecting);
        } else {
            StateBits |= rvstMouseSelecting;
            SelectingInfo.reset();
            // A press in the left margin selects whole lines, provided the style sheet has a
            // cursor for it, the text is not right to left and Shift is up.
            if (style->LineSelectCursor != -1 && GetBiDiMode() != rvbdRightToLeft && docX < GetLeftMargin() &&
                !(Shift & rvshift::Shift)) {
                StateBits |= rvstLineSelection;
                ExpandSelectionToLines(true);
            } else if (style->SelectionMode == rvsmWord || style->SelectionMode == rvsmParagraph) {
                // Word and paragraph modes need the place where the drag began, since the
                // selection ends themselves move when they are widened to whole units.
                SelectingInfo = std::make_unique<TRVSelectingInfo>();
                SelectingInfo->StartDrawItem = SelStartDrawItem;
                SelectingInfo->StartOffs = SelStartDrawOffs;
                if (style->SelectionMode == rvsmParagraph) {
                    SelectingInfo->InitState(3);
                    if (Shift & rvshift::Shift) SelectToPoint(X, Y);
                } else if (IsInsideWord(SelStartDrawItem, SelStartDrawOffs)) {
                    GetWordBounds(SelStartDrawItem, SelStartDrawOffs, SelectingInfo->StartWordFrom,
                                  SelectingInfo->StartWordTo);
                    SelectingInfo->InitState(0);
                } else {
                    // Outside a word the starting word is an empty range at the pressed offset.
                    SelectingInfo->StartWordFrom = SelectingInfo->StartWordTo = SelStartDrawOffs;
                    SelectingInfo->InitState(2);
                }
            }
        }
        SelectionChanged(true);
        InvalidateControl();
    }
}

void TCustomRVFormattedData::DoItemHint(TCustomRVData* RVData, int ItemNo, const AnsiString& Default,
                                        AnsiString& Hint) {
    // The request climbs to the outermost document with the original RVData and ItemNo, so the
    // hint is still read from the item's own document.
    if (auto* parent = dynamic_cast<TCustomRVFormattedData*>(GetOuterParentData())) {
        parent->DoItemHint(RVData, ItemNo, Default, Hint);
        return;
    }
    // ItemNo -1 or one past the end is allowed and gives Default, as does an item with an empty
    // hint.
    Hint =
        ItemNo >= 0 && RVData && ItemNo < RVData->ItemCount() ? RVData->LiveItem(ItemNo).Hint : AnsiString();
    if (Hint.empty()) Hint = Default;
}

void TCustomRVFormattedData::SetItemHint(const AnsiString& Text) {
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetOuterRootData());
    // The test against this stops a root document from calling itself forever.
    if (root && root != this) root->SetItemHint(Text);
}

void TCustomRVFormattedData::MouseMove(TRVShiftState Shift, int X, int Y) {
    TRVStyle* style = GetRVStyle();
    if (!style) return;
    // The button can be released where this document gets no MouseUp. A move without the left
    // button therefore ends the selecting, or the selection would go on following the pointer.
    if ((StateBits & rvstMouseSelecting) && !(Shift & rvshift::Left)) {
        StateBits &= ~TRVDataStates(rvstMouseSelecting);
        SelectingInfo.reset();
    }
    if (FOverlay) {
        DrawOverlayAt(X, Y);
        return;
    }
    int docX = X + GetHOffs(), docY = Y + GetVOffs();
    // During a selecting drag the items passed over get no moves, so they cannot interrupt it; a
    // captured item still does.
    if (CapturedItem || !(StateBits & rvstMouseSelecting)) {
        UpdateHoverDrawItem(X, Y);
        int ix, iy, target;
        if (TCustomRVItemInfo* item = MouseItem(*this, docX, docY, target, ix, iy)) {
            if (item->MouseMove(Shift, ix, iy, target, this)) return;
            // An item that leaves the mouse to its document shows its hint.
            if (GetOptions() & rvoShowItemHints) {
                AnsiString hint;
                if (auto* root = dynamic_cast<TCustomRVFormattedData*>(GetOuterRootData()))
                    root->DoItemHint(this, target, AnsiString(), hint);
                SetItemHint(hint);
            }
        }
    }
    if (!CapturedItem && (StateBits & rvstMouseSelecting)) {
        int x = X, y = Y;
        // Points outside the control are pulled to its edge: at width 300, X 350 becomes 299. The
        // inner max keeps the upper bound from falling below 0 at zero width, which std::clamp
        // requires.
        if (!(GetFlags() & rvflMouseXYAlwaysCorrect)) {
            x = std::clamp(x, 0, std::max(GetWidth() - 1, 0));
            y = std::clamp(y, 0, std::max(GetHeight() - 1, 0));
        }
        // Both branches repaint after a real change of the selection, not on every move.
        if (StateBits & rvstLineSelection) {
            if (SelectLinesToPoint(x, y)) {
                ExpandSelectionToLines(false);
                SelectionChanged(false);
                RefreshControl();
            }
        } else if (SelectToPoint(x, y)) {
            SelectionChanged(true);
            RefreshControl();
        }
    }
    // The conditions mirror those of line selection in MouseDown, so the cursor shows where a
    // press would select lines.
    if (style->LineSelectCursor != -1 && !(StateBits & rvstMouseSelecting) &&
        GetBiDiMode() != rvbdRightToLeft && (GetOptions() & rvoAllowSelection) && docX < GetLeftMargin()) {
        SetCursor(style->LineSelectCursor);
        return;
    }
    if ((GetFlags() & rvflUseJumps) && !CapturedItem) {
        // Right and bottom edges are left out, so where two areas touch, the shared edge belongs
        // to one of them.
        if (TRVJumpInfo* jump = JumpAt(*this, docX, docY, false)) {
            // An area may belong to another document; the hover number and state are kept there,
            // while HoverJumpData here records which one it was.
            TCustomRVFormattedData* data = jump->Data ? jump->Data : this;
            SetCursor(jump->Cursor);
            // The event is raised on entering a different area, not on each move within one. The
            // old area is invalidated first, because its document and number are overwritten
            // below.
            if (!HoverJumpData || HoverJumpData != data || data->HoverJumpNo != jump->JumpNo) {
                if (HoverJumpData && (HoverJumpData != data || HoverJumpData->HoverJumpNo != jump->JumpNo))
                    InvalidateHoveredJump();
                // Events carry a number counted across documents: FirstJumpNo 5 and JumpNo 2
                // report 7.
                DoRVMouseMove(data->FirstJumpNo + jump->JumpNo);
            }
            data->HoverJumpNo = jump->JumpNo;
            HoverJumpData = data;
            // The flag marks that hover drawing is already on, so further moves over the same area
            // cause no repaint.
            if (!(data->StateBits & rvstDrawHover)) {
                int itemNo = data->DrawItems[jump->DrawItemNo]->ItemNo;
                int styleNo = data->GetItemStyle(itemNo);
                bool sensitive = styleNo >= 0
                                     ? style->GetHoverSensitive(styleNo)
                                     : data->GetItem(itemNo)->GetBoolValueEx(iqxHoverSensitive, style);
                if (sensitive) {
                    data->StateBits |= rvstDrawHover;
                    data->InvalidateJump(jump->JumpNo);
                }
            }
            return;
        }
        // The pointer has left the hyperlinks: the last one is redrawn and -1 is reported, once
        // per leaving.
        if (HoverJumpData) {
            InvalidateHoveredJump();
            DoRVMouseMove(-1);
        }
    }
    UpdateHoverDrawItem(X, Y);
    if (HoverDrawItem < 0) {
        // Off the items the document's own hint shows (a cell's), if any.
        if (GetOptions() & rvoShowItemHints) {
            AnsiString hint;
            DoItemHint(this, -1, AnsiString(), hint);
            SetItemHint(hint);
        }
        SetCursor(GetNormalCursor());
        return;
    }
    int sd, so;
    FindDrawItemAtPos(docX, docY, true, so, sd);
    // The arrow promises that a press here would start a drag, so the test resembles the one in
    // MouseDown.
    if (!(Shift & rvshift::Shift) && sd >= 0 && IsDrawPositionSelected(sd, so, true) && CanStartDrag())
        SetCursor(crRVArrow);
    else
        SetCursor(GetNormalCursor());
}

void TCustomRVFormattedData::MouseUp(TRVMouseButton Button, TRVShiftState Shift, int X, int Y) {
    int docX = X + GetHOffs(), docY = Y + GetVOffs();
    // Items get the release unless a selecting drag is under way, which must be finished below
    // wherever the pointer is.
    if (CapturedItem || !(StateBits & rvstMouseSelecting)) {
        UpdateHoverDrawItem(X, Y);
        int ix, iy, target;
        if (TCustomRVItemInfo* item = MouseItem(*this, docX, docY, target, ix, iy))
            if (item->MouseUp(Button, Shift, ix, iy, target, this)) return;
    }
    // Taken before this release changes the selection. After a drag that selected something it is
    // true, and then neither the item focus nor the hyperlink below is triggered; after a plain
    // click it is false.
    bool existed = SelectionExists(true, true);
    if (!CapturedItem) {
        StateBits &= ~TRVDataStates(rvstJustSelectedWord);
        if ((StateBits & rvstMouseSelecting) && Button == rvmbLeft) {
            int x = X, y = Y;
            if (!(GetFlags() & rvflMouseXYAlwaysCorrect)) {
                x = std::clamp(x, 0, std::max(GetWidth() - 1, 0));
                y = std::clamp(y, 0, std::max(GetHeight() - 1, 0));
            }
            // The final point is applied first: this choice reads rvstLineSelection, which is
            // cleared together with SelectingInfo just after.
            if (StateBits & rvstLineSelection)
                SelectLinesToPoint(x, y);
            else
                SelectToPoint(x, y);
            StateBits &= ~TRVDataStates(rvstMouseSelecting | rvstLineSelection);
            SelectingInfo.reset();
            UpdateHoverDrawItem(X, Y);
            SelectionChanged(true);
            InvalidateControl();
            DoSelect();
        }
        // A right click outside the selection collapses it to the clicked point; one inside keeps
        // it, so a command chosen next can still act on it.
        if ((GetOptions() & rvoRClickDeselects) && Button == rvmbRight) {
            int pd, po;
            FindDrawItemAtPos(docX, docY, false, po, pd);
            if (pd >= 0 && !IsDrawPositionSelected(pd, po, true)) {
                SelStartDrawItem = SelEndDrawItem = pd;
                SelStartDrawOffs = SelEndDrawOffs = po;
                SelectionChanged(true);
                RefreshControl();
                DoSelect();
            }
        }
    }
    UpdateHoverDrawItem(X, Y);
    if (CapturedItem) return;
    int itemNo = HoverDrawItem >= 0 ? DrawItems[HoverDrawItem]->ItemNo : -1;
    // Focus goes to a focusable item on a plain click, and not when a selection was present.
    if (!existed && (Button == rvmbLeft || Button == rvmbRight) && itemNo >= 0 &&
        GetItem(itemNo)->GetBoolValueEx(iqxFocusable, GetRVStyle()) && AllowsItemFocus())
        FocusItem(itemNo);
    if (IsAssigned(rveRVMouseUp)) DoRVMouseUp(Button, Shift, itemNo, X, Y);
    if (Button == rvmbRight && IsAssigned(rveRVRightClick)) {
        AnsiString word;
        int styleNo, wordItem, offs;
        GetWordAt(X, Y, word, styleNo, wordItem, offs);
        DoRVRightClick(word, styleNo, X, Y);
    }
    // The release must fall in an area with the number remembered at the press, so moving off a
    // hyperlink before releasing cancels it.
    if (Button == rvmbLeft && DownJumpNo != -1 && IsAssigned(rveJump) && !existed)
        if (TRVJumpInfo* jump = JumpAt(*this, docX, docY, true, DownJumpNo))
            DoJump(FirstJumpNo + jump->JumpNo);
    DownJumpNo = -1;
    DownDrawItem = -1;
}

// Selects the word under the pointer, raises the event, or does both, depending on the options.
// The selection comes first, so a handler already finds the word selected.
void TCustomRVFormattedData::DblClick(int X, int Y) {
    TRVOptions options = GetOptions();
    bool selectsWord = options & rvoDblClickSelectsWord;
    // With rvoSingleClick the press has already raised the event, so nothing is left to do unless
    // the word is to be selected.
    if (((options & rvoSingleClick) || !IsAssigned(rveRVDblClick)) && !selectsWord) return;
    AnsiString word;
    int styleNo, itemNo, offs;
    bool found = GetWordAt(X, Y, word, styleNo, itemNo, offs);
    if (selectsWord && (options & rvoAllowSelection)) {
        if (itemNo >= 0) {
            // Offsets 0 to 1 enclose a whole non-text item; text is selected from the word's
            // start.
            int from = styleNo < 0 ? 0 : offs, to = styleNo < 0 ? 1 : offs + int(word.size());
            // With no word at the point the range is empty and merely places the caret.
            if (styleNo >= 0 && !found) to = from;
            StoreSelectionBounds(itemNo, from, itemNo, to);
            // Makes MouseDown leave the new selection alone until the button is released. Clearing
            // the selecting state also keeps small moves from changing it.
            StateBits |= rvstJustSelectedWord;
            StateBits &= ~TRVDataStates(rvstMouseSelecting);
            SelectingInfo.reset();
            InvalidateControl();
            DoSelect();
        }
        if (IsAssigned(rveRVDblClick)) DoRVDblClick(word, styleNo);
        return;
    }
    if (IsAssigned(rveRVDblClick)) DoRVDblClick(word, styleNo);
}
