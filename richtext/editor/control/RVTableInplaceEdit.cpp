// The cell editor: made by the host editor for a table, it takes the host's
// options and style, moves between cells through a message posted to
// itself, passes a drag over cells on to the host, and is freed only after
// its own handler has returned.
#include "richtext/editor/control/RVTableInplaceEdit.h"

#include "platform/gui/ExtCtrls.h"
#include "platform/rtl/ScopeGuard.h"
#include "richtext/engine/layout/CRVFData.h"

TRVTableInplaceEditor* TCustomZoroZudoEdit::CreateTableInplaceEditor(TRVTableItemInfo& Table, int ItemNo) {
    // Owned by nobody: the table frees it through Close.
    auto* editor = new TRVTableInplaceEdit(*this, Table, ItemNo);
    return editor;
}

TRVTableInplaceEdit::TRVTableInplaceEdit(TCustomZoroZudoEdit& Host, TRVTableItemInfo& ATable, int ItemNo)
    : TCustomZoroZudoEdit(nullptr), HostEditor(Host), HostData(*Host.EditData()), Table(&ATable),
      TableItemNo(ItemNo) {
    RecreateData();
    InplaceData().Editor = this;
    SetBorderStyle(TBorderStyle::bsNone);
    SetVisible(false);
    SetVScrollVisible(false);
    SetHScrollVisible(false);
    // Its document is neither an editor's root nor an editing document of
    // its own: the host's is.
    SetStyle(Host.Style());
    SetOptions(Host.Options());
    Settings().RTFOptions = Host.Settings().RTFOptions;
    Settings().RVFOptions = Host.Settings().RVFOptions;
    Settings().Cursor = Host.Settings().Cursor;
    Settings().Delimiters = Host.Settings().Delimiters;
    // A cell's paragraphs read in the host's direction, open or closed, and
    // RVF pasted into it treats its styles as the host asks.
    Settings().BiDiMode = Host.BiDiMode();
    SetScrollBarOnLeft(Host.BiDiMode() == rvbdRightToLeft);
    Settings().RVFTextStylesReadMode = Host.Settings().RVFTextStylesReadMode;
    Settings().RVFParaStylesReadMode = Host.Settings().RVFParaStylesReadMode;
    CopyEventHandlers(Host);
    ForwardToHost();
    EditorOptions = Host.EditorOptions | rvoWantTabs;
    CustomCaretInterval = Host.CustomCaretInterval;
    SetUndoLimit(Host.GetUndoLimit() != 0 ? -1 : 0);
    EditData()->RedoList->Limit = GetUndoLimit();
    OnCaretGetOut = [this](TObject*, TRVGetOutDirection Direction) {
        PostMessage(this, WM_RVMOVETOCELL, WPARAM(Direction), 0);
    };
    SetParent(&Host);
}

TRVTableInplaceEdit::~TRVTableInplaceEdit() {
    // Freed with its parent before the table closed it: the items go back.
    if (Table && !FClosed) {
        FClosed = true;
        DestroyedByTable = true;
        TRVTableItemInfo* table = Table;
        Table = nullptr;
        if (table->InplaceEditor == this) table->InplaceEditorClosed(true);
    }
    // What the base editor's teardown asks of its document must not reach
    // this part of it, which is gone by then.
    if (EditData()) InplaceData().Editor = nullptr;
}

std::unique_ptr<TZoroZudoRVData> TRVTableInplaceEdit::CreateData() {
    return std::make_unique<TRVTableInplaceRVData>(ControlHost(), EditorLink());
}

void TRVTableInplaceEdit::SetCell(int ARow, int ACol, TRVTableCellData& ACell, int Left, int Top, int Right,
                                  int Bottom) {
    Row = ARow;
    Col = ACol;
    Cell = &ACell;
    SetLeftMargin(Left);
    SetRightMargin(Right);
    SetTopMargin(Top);
    SetBottomMargin(Bottom);
    TColor color = Table->GetEffectiveCellColor(ACell);
    SetDocColor(color == clNone ? Table->GetEffectiveTableColor(true) : color);
}

bool TRVTableInplaceEdit::UseHostBackground() const {
    if (!Table || !Cell || !Table->IsCellFullyTransparent(*Cell)) return false;
    const TRVBackground* picture = Table->GetTableBackground();
    return !picture || !picture->HasVisibleImage();
}

bool TRVTableInplaceEdit::DrawBackground(TCanvas& Canvas, const TRect& Rect) {
    // The selected look keeps the plain fill.
    if (!Table || !Cell || FSelectedLook) return false;
    const TRVBackground* own = Cell->GetCellBackground();
    if (own && !own->HasVisibleImage()) own = nullptr;
    if (Cell->Color != clNone) {
        if (!own) return false;
        DrawCellPicture(Canvas, *own, Rect, DocColor());
        return true;
    }
    if (UseHostBackground()) {
        TRect there = Rect;
        OffsetRect(there, Left(), Top());
        HostData.DrawBackground(Canvas, there);
    } else {
        Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas.Brush()->SetColor(DocColor());
        Canvas.FillRect(TRect{0, 0, Rect.Width(), Rect.Height()});
        Table->DrawTableBackgroundUnderCell(Canvas, *Cell, Rect);
    }
    // A see-through cell's own picture lies over what shows through it.
    if (own) DrawCellPicture(Canvas, *own, Rect, clNone);
    return true;
}

void TRVTableInplaceEdit::DrawCellPicture(TCanvas& Canvas, const TRVBackground& Picture, const TRect& Rect,
                                          TColor Color) const {
    // The picture fills the whole cell box as when the cell is closed; the
    // editor starts the cell's content shift below the box's top.
    const TRVTableInplaceRVData& data = InplaceData();
    const int vshift = Cell->GetVShift();
    Picture.Draw(Canvas, Rect, false, false, Color, Width(), Height() + vshift, -vshift - data.GetVOffs(),
                 -data.GetHOffs(), 0, 0);
}

void TRVTableInplaceEdit::PlaceEditor(int Left, int Top, int Width, int Height) {
    VScrollAllowed = Height >= 10000;
    // The host's scrolling moves its children to the tops they keep in Tag.
    this->Tag = Top;
    SetBounds(Left, Top, Width, Height);
    TRVEditRVData& data = *EditData();
    if (Table && (Table->TableState & rvtsInplacePaddingChanged)) data.Format();
    if (data.DocumentHeight > Height) VScrollAllowed = true;
    SetVScrollVisible(false);
}

void TRVTableInplaceEdit::ShowEditor(bool ActivateJumps, bool CaretToStart, bool CaretToEnd,
                                     bool RememberClickTime) {
    // The opening click went to the host: the layer cannot pair it with
    // the next press, which comes here.
    ClickTime = RememberClickTime ? GetTickCount() : -1;
    TRVEditRVData& data = *EditData();
    if (data.ItemCount() == 0) data.PrepareEmptyDocument();
    data.Format();
    InplaceData().AreaResized = false;
    if (data.DocumentHeight > Height()) VScrollAllowed = true;
    if (ActivateJumps) data.ActivateJumps(true);
    SetVisible(true);
    HostEditor.SetActiveSubDocument(Cell, Table);
    if (CaretToEnd && data.ItemCount() > 0) {
        int last = data.ItemCount() - 1;
        data.SetCaretAt(last, data.ItemEndOffset(last));
    }
    if (CaretToStart && data.ItemCount() > 0) data.SetCaretAt(0, data.ItemStartOffset(0));
    if (CaretToStart || CaretToEnd) {
        data.SetCurTextStyle(data.CurrentTextStyle);
        data.SetCurParaStyle(data.CurrentParaStyle);
    }
    if (CanFocus()) SetFocus();
    SafeUpdateCaret(/*ScrollToCaret=*/false);
    data.StartCustomCaretTimer();
}

bool TRVTableInplaceEdit::ReadAreaResized() {
    bool resized = InplaceData().AreaResized;
    InplaceData().AreaResized = false;
    return resized;
}

bool TRVTableInplaceEdit::CanChange(bool) {
    return HostEditor.CanChange(true);
}

void TRVTableInplaceEdit::DoChange(bool ClearRedo) {
    TCustomZoroZudoEdit::DoChange(ClearRedo);
    if (Table && !FClosed) Table->InplaceEditorChanged(ClearRedo);
}

void TRVTableInplaceEdit::Undo() {
    // The host's undo may close this editor: it lives until the call returns.
    ++FHandlerDepth;
    TScopeGuard depth([&] {
        if (--FHandlerDepth == 0 && FFreeing) FreeAfterEvent(this);
    });
    if (CanUndo() || GetReadOnly())
        TCustomZoroZudoEdit::Undo();
    else
        HostEditor.Undo();
}

void TRVTableInplaceEdit::Redo() {
    ++FHandlerDepth;
    TScopeGuard depth([&] {
        if (--FHandlerDepth == 0 && FFreeing) FreeAfterEvent(this);
    });
    if (CanRedo() || GetReadOnly())
        TCustomZoroZudoEdit::Redo();
    else
        HostEditor.Redo();
}

// ---------------------------------------------------------------- undo folded into the host

void TRVTableInplaceEdit::MergeUndoLists(bool) {
    if (!Table) return;
    TRVEditRVData& own = *EditData();
    int caretItem = 0, caretOffs = 0;
    if (own.DrawItems.Count() > 0 && own.CaretDrawItem >= 0) {
        caretItem = own.GetCaretItemNo();
        caretOffs = own.GetCaretItemOffset();
    }
    // The host goes on recording where it did.
    uint8_t recording = HostData.UndoRecording;
    TScopeGuard restore([&] { HostData.UndoRecording = recording; });
    for (bool redo : {false, true}) {
        TRVUndoList& list = redo ? static_cast<TRVUndoList&>(*own.RedoList) : *own.UndoList;
        TRVUndoList& hostList = redo ? static_cast<TRVUndoList&>(*HostData.RedoList) : *HostData.UndoList;
        if (list.Count() == 0) {
            hostList.DropEmptyGroup();
            continue;
        }
        int itemNo = Table->GetUndoItemNo();
        if (redo)
            HostData.BeginRedoGroup(rvutModifyItem, AnsiString());
        else
            HostData.BeginUndoGroup(rvutModifyItem);
        if (itemNo < 0 || HostData.GetActiveUndoList() != &hostList) {
            list.Clear();
            continue;
        }
        auto record = std::make_unique<TRVUndoCellModify>();
        record->ItemNo = itemNo;
        record->Row = Row;
        record->Col = Col;
        record->CaretItemNo = caretItem;
        record->CaretOffs = caretOffs;
        record->IsRedo = redo;
        int limit = list.Limit;
        if (redo) {
            record->Inner = std::move(own.RedoList);
            own.RedoList = std::make_unique<TRVRedoList>(&own);
            own.RedoList->Limit = limit;
        } else {
            record->Inner = std::move(own.UndoList);
            own.UndoList = std::make_unique<TRVUndoList>(&own);
            own.UndoList->Limit = limit;
        }
        // The steps outlive this editor and may outlive the host too, when
        // the host is a cell's editor that closes before them: what they
        // free is told to the outermost document.
        record->Inner->RVData = &HostData.OutermostEditData();
        hostList.AddInfo(std::move(record));
    }
}

void TRVUndoCellModify::UndoEdit(TRVEditRVData& Data) {
    CheckItemNo(Data);
    auto* table = dynamic_cast<TRVTableItemInfo*>(Data.GetItem(ItemNo));
    if (!table) throw ERVUndoMismatch(errRVInternal);
    // The step is spent here; the other list gets the cell's own step when
    // the cell is left again.
    TScopeGuard dropEmpty([&] {
        if (TRVUndoList* other = Data.GetActiveUndoList()) other->DropEmptyGroup();
    });
    if (!Inner || Inner->Count() == 0) return;
    int row, col;
    if (!table->GetEditedCell(row, col) || row != Row || col != Col)
        table->CreateInplaceEditor(ItemNo, Row, Col, false, false, false, false, true);
    auto* editor = dynamic_cast<TRVTableInplaceEdit*>(table->InplaceEditor);
    if (!editor) return;
    TRVEditRVData& own = *editor->EditData();
    Inner->MoveGroupsTo(IsRedo ? static_cast<TRVUndoList&>(*own.RedoList) : *own.UndoList);
    if (CaretItemNo >= 0 && CaretItemNo < own.ItemCount() && own.DrawItems.Count() > 0 &&
        CaretOffs >= own.ItemStartOffset(CaretItemNo) && CaretOffs <= own.ItemEndOffset(CaretItemNo))
        own.SetCaretAt(CaretItemNo, CaretOffs);
    PostMessage(editor, IsRedo ? WM_RVREDOAFTERREADONLY : WM_RVUNDOAFTERREADONLY, 0, 0);
}

// ---------------------------------------------------------------- keys, mouse and messages

void TRVTableInplaceEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    ++FHandlerDepth;
    TScopeGuard depth([&] {
        if (--FHandlerDepth == 0 && FFreeing) FreeAfterEvent(this);
    });
    // The base editor posts Ctrl+Tab's character, which then comes in.
    FTypeTab = Key == VK_TAB && (Shift & ssCtrl);
    if (Key == VK_TAB && !(Shift & ssCtrl)) {
        // Posted: the key's handling ends before the editor goes away.
        PostMessage(this, WM_RVMOVETOCELL,
                    (Shift & ssShift) ? TRVTableItemInfo::rvdPrevCell : TRVTableItemInfo::rvdNextCell, 0);
        Key = 0;
        return;
    }
    if ((Key == VK_PRIOR || Key == VK_NEXT) && !(Shift & (ssShift | ssCtrl | ssAlt))) {
        // A cell is no page: the keys page the document the table stands
        // in, as they do outside the table.
        PostMessage(this, WM_RVPAGEHOST, Key, 0);
        Key = 0;
        return;
    }
    TCustomZoroZudoEdit::KeyDown(Key, Shift);
}

void TRVTableInplaceEdit::KeyPress(char& Key) {
    ++FHandlerDepth;
    TScopeGuard depth([&] {
        if (--FHandlerDepth == 0 && FFreeing) FreeAfterEvent(this);
    });
    // Tab moves between cells; Ctrl+Tab types a tab.
    if (Key == '\t' && !FTypeTab && !(GetShiftState() & ssCtrl)) {
        Key = 0;
        return;
    }
    if (Key == '\t') FTypeTab = false;
    TCustomZoroZudoEdit::KeyPress(Key);
}

namespace {

unsigned ShiftToKeys(TShiftState Shift) {
    unsigned keys = 0;
    if (Shift & ssLeft) keys |= MK_LBUTTON;
    if (Shift & ssRight) keys |= MK_RBUTTON;
    if (Shift & ssMiddle) keys |= MK_MBUTTON;
    if (Shift & ssShift) keys |= MK_SHIFT;
    if (Shift & ssCtrl) keys |= MK_CONTROL;
    return keys;
}

} // namespace

void TRVTableInplaceEdit::TakePress(int Button, unsigned Shift, int X, int Y, bool Opened, bool HostTold) {
    if (FClosed || !Table) return;
    const TRVEditRVData& data = *EditData();
    const int textStyle = data.CurrentTextStyle, paraStyle = data.CurrentParaStyle;
    // A real press: the host holds the mouse until the release, which with
    // the moves between must come to the editor, as if pressed here.
    if (GetCaptureControl() == &HostEditor) SetCaptureControl(this);
    const bool dbl = Shift & ssDouble;
    unsigned msg = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
    if (Button == int(TMouseButton::mbRight))
        msg = dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN;
    else if (Button == int(TMouseButton::mbMiddle))
        msg = dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN;
    // The opening press is no second click of a double click.
    const int64_t clickTime = ClickTime;
    ClickTime = -1;
    FPressTold = HostTold;
    TScopeGuard told([&] { FPressTold = false; });
    Perform(msg, ShiftToKeys(Shift), MAKELPARAM(X, Y));
    if (FClosed || !Table) return;
    ClickTime = clickTime;
    if (!Opened || !Style() || Destroying()) return;
    // The application learns the styles of the cell it has entered; a
    // change the press made was told already.
    if (data.CurrentParaStyle == paraStyle && OnCurParaStyleChanged) OnCurParaStyleChanged(GetRootEditor());
    if (FClosed || !Table) return;
    if (data.CurrentTextStyle == textStyle && OnCurTextStyleChanged) OnCurTextStyleChanged(GetRootEditor());
}

void TRVTableInplaceEdit::SetSelectedLook(bool Selected) {
    if (Selected == FSelectedLook) return;
    FSelectedLook = Selected;
    if (Selected) {
        FSavedColor = DocColor();
        SetDocColor(Style() ? Style()->SelColor : clHighlight);
    } else {
        SetDocColor(FSavedColor);
    }
    SafeUpdateCaret(/*ScrollToCaret=*/false);
}

void TRVTableInplaceEdit::PassToHost(unsigned Msg, TShiftState Shift, int X, int Y) {
    if (!HostEditor.HandleAllocated()) return;
    HostEditor.Perform(Msg, ShiftToKeys(Shift), MAKELPARAM(X + Left(), Y + Top()));
}

void TRVTableInplaceEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    ++FHandlerDepth;
    TScopeGuard depth([&] {
        if (--FHandlerDepth == 0 && FFreeing) FreeAfterEvent(this);
    });
    TCustomZoroZudoEdit::MouseDown(Button, Shift, X, Y);
    // The table follows the drag over its cells until the release, and the
    // host scrolls when it goes past the host's edges.
    if (Button == TMouseButton::mbLeft && Table && !FClosed && Table->StartCellSelection(Row, Col)) {
        CellSelectingFlag = true;
        HostEditor.StartScrollTimer(false);
    }
}

void TRVTableInplaceEdit::MouseMove(TShiftState Shift, int X, int Y) {
    ++FHandlerDepth;
    TScopeGuard depth([&] {
        if (--FHandlerDepth == 0 && FFreeing) FreeAfterEvent(this);
    });
    const bool selecting = EditData()->StateBits & rvstMouseSelecting;
    // A release that went elsewhere.
    if (selecting && !(Shift & ssLeft)) MouseUp(TMouseButton::mbLeft, Shift, X, Y);
    if (FClosed) return;
    // The table extends a selection over its cells from the host's moves;
    // the host's handler has heard of the move then.
    FMovePassed = selecting && (Shift & ssLeft) && Table;
    TScopeGuard passed([&] { FMovePassed = false; });
    if (FMovePassed) PassToHost(WM_MOUSEMOVE, Shift, X, Y);
    if (FClosed) return;
    TCustomZoroZudoEdit::MouseMove(Shift, X, Y);
}

void TRVTableInplaceEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    ++FHandlerDepth;
    TScopeGuard depth([&] {
        if (--FHandlerDepth == 0 && FFreeing) FreeAfterEvent(this);
    });
    if (Button != TMouseButton::mbMiddle && MouseCapture()) ReleaseCapture();
    TCustomZoroZudoEdit::MouseUp(Button, Shift, X, Y);
    if (Button != TMouseButton::mbLeft) return;
    if (CellSelectingFlag) HostEditor.StopScrollTimer();
    CellSelectingFlag = false;
    if (FClosed || !Table) return;
    if (Table->MouseSelecting) {
        // The host ends the table's selection; its own release event is
        // not the user's.
        auto handler = std::move(HostEditor.OnRVMouseUp);
        HostEditor.OnRVMouseUp = nullptr;
        TScopeGuard restore([&] { HostEditor.OnRVMouseUp = std::move(handler); });
        PassToHost(WM_LBUTTONUP, Shift, X, Y);
    }
    if (FClosed) return;
    // Several cells are selected: the editor gives its cell back.
    if (FSelectedLook)
        PostMessage(this, WM_RVRELEASECELL, 0, 0);
    else
        SetSelectedLook(false);
}

void TRVTableInplaceEdit::WndProc(TMessage& Message) {
    ++FHandlerDepth;
    TScopeGuard depth([&] {
        if (--FHandlerDepth == 0 && FFreeing) FreeAfterEvent(this);
    });
    switch (Message.Msg) {
    case WM_RVMOVETOCELL:
        // The move closes this editor; the table goes on without it.
        if (TRVTableItemInfo* table = FClosed ? nullptr : Table)
            table->MoveFromEditedCell(int(Message.WParam));
        return;
    case WM_RVUNDOAFTERREADONLY:
    case WM_RVREDOAFTERREADONLY:
        if (FClosed) return;
        if (Message.Msg == WM_RVUNDOAFTERREADONLY)
            Undo();
        else
            Redo();
        return;
    case WM_RVRELEASECELL:
        if (TRVTableItemInfo* table = FClosed ? nullptr : Table) table->DestroyInplaceEditor(true);
        return;
    case WM_RVPAGEHOST:
        if (TRVTableItemInfo* table = FClosed ? nullptr : Table) {
            // The host pages from the table: down from after it, up from
            // before it.
            TCustomZoroZudoEdit& host = HostEditor;
            TRVEditRVData& hostData = HostData;
            const int itemNo = table->GetItemNo(), offset = Message.WParam == VK_NEXT ? 1 : 0;
            table->DestroyInplaceEditor(true);
            hostData.SetSelectionBounds(itemNo, offset, itemNo, offset);
            if (host.CanFocus()) host.SetFocus();
            host.Perform(WM_KEYDOWN, Message.WParam, 0);
        }
        return;
    case WM_UNDO:
    case EM_UNDO:
    case EM_REDO:
    case EM_CANUNDO:
    case EM_CANREDO:
        // The history is the host's: its answer counts this editor's steps.
        Message.Result = HostEditor.Perform(Message.Msg, Message.WParam, Message.LParam);
        return;
    case WM_LBUTTONDOWN:
        // The click that opened the editor and this one make a double click.
        if (ClickTime >= 0 && GetTickCount() - ClickTime <= int64_t(GetDoubleClickTime()))
            Message.Msg = WM_LBUTTONDBLCLK;
        ClickTime = -1;
        break;
    default:
        break;
    }
    TCustomZoroZudoEdit::WndProc(Message);
}

// ---------------------------------------------------------------- events of the root editor

TCustomZoroZudoEdit& TRVTableInplaceEdit::RootEditor() const {
    TCustomZoroZudoEdit* editor = &HostEditor;
    while (auto* inner = dynamic_cast<TRVTableInplaceEdit*>(editor))
        editor = &inner->HostEditor;
    return *editor;
}

void TRVTableInplaceEdit::PostToRoot(const TRVMessageData& Event) const {
    // The root keeps the record by value until it replays it: nothing
    // here outlives this editor nor is freed by the root.
    RootEditor().PostEvent(Event);
}

TPoint TRVTableInplaceEdit::PointIn(const TControl& Control, int X, int Y) const {
    return Control.ScreenToClient(ClientToScreen({X, Y}));
}

void TRVTableInplaceEdit::ForwardToHost() {
    OnRVMouseDown = [this](TObject*, TMouseButton Button, TShiftState Shift, int, int X, int Y) {
        // The host told the press that opened the editor already.
        if (!FPressTold) PostItemMouse(rvmkMouseDown, Button, Shift, X, Y);
    };
    OnRVMouseUp = [this](TObject*, TMouseButton Button, TShiftState Shift, int, int X, int Y) {
        PostItemMouse(rvmkMouseUp, Button, Shift, X, Y);
    };
    TControl::OnMouseMove = [this](TObject*, TShiftState Shift, int X, int Y) {
        if (FMovePassed || !HostEditor.OnMouseMove) return;
        const TPoint at = PointIn(HostEditor, X, Y);
        HostEditor.OnMouseMove(&HostEditor, Shift, at.X, at.Y);
    };
    TControl::OnDragOver = [this](TObject*, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
        // The cell takes what its host would take.
        Accept = bool(HostEditor.OnDragOver);
        if (!Accept) return;
        const TPoint at = PointIn(HostEditor, X, Y);
        HostEditor.OnDragOver(&HostEditor, Source, at.X, at.Y, State, Accept);
    };
    // Posted: the drop's handler may close this editor.
    TControl::OnDragDrop = [this](TObject*, TObject* Source, int X, int Y) {
        TCustomZoroZudoEdit& root = RootEditor();
        const TPoint at = PointIn(root, X, Y);
        TRVMessageData event;
        event.Kind = rvmkDragDrop;
        event.X = at.X;
        event.Y = at.Y;
        event.SourceOrTarget = Source;
        root.PostEvent(event);
    };
}

void TRVTableInplaceEdit::PostItemMouse(TRVMessageKind Kind, TMouseButton Button, TShiftState Shift, int X,
                                        int Y) {
    if (FClosed || !Table) return;
    // The host fires its own event: a nested host passes it on outwards.
    const TPoint at = PointIn(HostEditor, X, Y);
    TRVMessageData event;
    event.Kind = Kind;
    event.Button = Button;
    event.Shift = Shift;
    event.ItemNo = Table->GetRootItemNo();
    event.X = at.X;
    event.Y = at.Y;
    HostEditor.PostEvent(event);
}

void TRVTableInplaceEdit::DoEndDrag(TObject* Target, int X, int Y) {
    TCustomZoroZudoEdit& root = RootEditor();
    // The point is the target's.
    auto* target = dynamic_cast<TControl*>(Target);
    const TPoint at = target ? root.ScreenToClient(target->ClientToScreen({X, Y})) : TPoint{X, Y};
    TRVMessageData event;
    event.Kind = rvmkEndDrag;
    event.X = at.X;
    event.Y = at.Y;
    event.SourceOrTarget = Target;
    root.PostEvent(event);
}

void TRVTableInplaceEdit::Click() {
    TRVMessageData event;
    event.Kind = rvmkClick;
    PostToRoot(event);
}

TCustomRVData* TRVTableInplaceRVData::GetSourceRVData() const {
    if (Editor && Editor->Cell) return Editor->Cell;
    return TRVEditRVData::GetSourceRVData();
}

const TCustomRVData* TRVTableInplaceRVData::EditedCell() const {
    return Editor && Editor->Table && Editor->Cell ? Editor->Cell : nullptr;
}

TCustomRVData* TRVTableInplaceRVData::GetOuterParentData() const {
    const TCustomRVData* cell = EditedCell();
    return cell ? cell->GetOuterParentData() : TRVEditRVData::GetOuterParentData();
}

TCustomRVData* TRVTableInplaceRVData::GetOuterRootData() const {
    const TCustomRVData* cell = EditedCell();
    return cell ? cell->GetOuterRootData() : TRVEditRVData::GetOuterRootData();
}

void TRVTableInplaceRVData::GetParentInfo(int& ItemNo, std::unique_ptr<TRVStoreSubRVData>& Location) const {
    if (const TCustomRVData* cell = EditedCell())
        cell->GetParentInfo(ItemNo, Location);
    else
        TRVEditRVData::GetParentInfo(ItemNo, Location);
}

const TRVSoftPageBreakList* TRVTableInplaceRVData::GetSoftPageBreaks() const {
    if (Editor && Editor->Table && Editor->Cell) return Editor->Cell->SoftPageBreaks.get();
    return TRVEditRVData::GetSoftPageBreaks();
}

void TRVTableInplaceRVData::ShowRectangle(int Left, int Top, int Width, int Height) {
    if (!Editor || Editor->VScrollAllowed) {
        TRVEditRVData::ShowRectangle(Left, Top, Width, Height);
        return;
    }
    TRVEditRVData& host = *Editor->HostEditor.EditData();
    host.ShowRectangle(Left - GetHOffs() + Editor->Left() + host.GetHOffs(),
                       Top - GetVOffs() + Editor->Top() + host.GetVOffs(), Width, Height);
}

void TRVTableInplaceRVData::DrawBackground(TCanvas& Canvas, const TRect& Rect) {
    if (!Editor || !Editor->DrawBackground(Canvas, Rect)) TRVEditRVData::DrawBackground(Canvas, Rect);
}

int TRVTableInplaceRVData::CellFirstJumpNo() const {
    if (!Editor || !Editor->Table || !Editor->Cell) return FirstJumpNo;
    const TCustomRVData& host = Editor->HostData;
    // A nested editor's host is its outer cell's editor.
    auto* outer = dynamic_cast<const TRVTableInplaceRVData*>(&host);
    return (outer ? outer->CellFirstJumpNo() : host.FirstJumpNo) + Editor->Table->CellJumpBase(*Editor->Cell);
}

void TRVTableInplaceRVData::DoItemHint(TCustomRVData* RVData, int ItemNo, const AnsiString& Default,
                                       AnsiString& Hint) {
    // The edited cell answers, its own Hint included.
    if (Editor && Editor->Cell && Editor->Table) {
        Editor->Cell->DoItemHint(RVData, ItemNo, Default, Hint);
        return;
    }
    TRVEditRVData::DoItemHint(RVData, ItemNo, Default, Hint);
}

void TRVTableInplaceRVData::DoRVMouseMove(int Id) {
    TRVEditRVData::DoRVMouseMove(Id < 0 ? Id : Id - FirstJumpNo + CellFirstJumpNo());
}

void TRVTableInplaceRVData::DoJump(int Id) {
    if (!Editor) return;
    TRVMessageData event;
    event.Kind = rvmkJump;
    event.Id = Id - FirstJumpNo + CellFirstJumpNo();
    Editor->PostToRoot(event);
}

void TRVTableInplaceRVData::DoRVDblClick(const AnsiString& ClickedWord, int StyleNo) {
    if (!Editor) return;
    TRVMessageData event;
    event.Kind = rvmkDblClick;
    event.ClickedWord = ClickedWord;
    event.Style = StyleNo;
    Editor->PostToRoot(event);
}

// ---------------------------------------------------------------- closing

void TRVTableInplaceEdit::Close(bool Quiet) {
    if (FClosed) return;
    FClosed = true;
    if (Quiet) DestroyedByTable = true;
    bool hadFocus = Focused();
    TRVTableItemInfo* table = Table;
    // Hidden before its items go back: it never shows the cell empty.
    SetVisible(false);
    HostEditor.ReleaseActiveSubDocument(Cell);
    if (table) table->InplaceEditorClosed(DestroyedByTable);
    Table = nullptr;
    if (!DestroyedByTable && hadFocus && HostEditor.CanFocus()) HostEditor.SetFocus();
    // Out of the host's window at once: a hidden child left there until it
    // is freed keeps the host from repainting the area it covered.
    if (HostHasWindow()) {
        SetParent(nullptr);
        HostEditor.Invalidate();
    }
    FreeSelf();
}

void TRVTableInplaceEdit::Detach() {
    FClosed = true;
    Table = nullptr;
    Cell = nullptr;
    // Hiding a focused window moves the focus to a sibling, which may be
    // going with a host that is itself being destroyed.
    if (HostHasWindow()) SetVisible(false);
    FreeSelf();
}

void TRVTableInplaceEdit::FreeSelf() {
    if (FFreeing) return;
    FFreeing = true;
    // Inside its own handler the editor lives on until the handler returns.
    if (FHandlerDepth > 0) return;
    delete this;
}

void TCustomZoroZudoEdit::CloseCellEditor() {
    for (int i = ControlCount() - 1; i >= 0; --i)
        if (auto* editor = dynamic_cast<TRVTableInplaceEdit*>(Controls(i)))
            if (TRVTableItemInfo* table = editor->Table; table && table->InplaceEditor == editor)
                table->DestroyInplaceEditor(true);
}
