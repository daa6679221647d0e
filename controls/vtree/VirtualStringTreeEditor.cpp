// The string tree's default editor: the edit link over its edit control (one
// line, or several for a multi-line node), its bounds over the cell, its
// keys and the loss of focus.
#include "controls/vtree/VirtualStringTreeEditor.h"

#include <algorithm>

#include "platform/canvas/Graphics.h"
#include "platform/rtl/ScopeGuard.h"

namespace {

// Least editor width in pixels, so that an empty or very short text still leaves room to type.
constexpr int MinEditorWidth = 30;

// A null node counts as not single-line, so for it Enter does not end the edit and the control
// does not resize itself.
bool SingleLine(PVirtualNode Node) {
    return Node && !Node->States.Contains(vsMultiline);
}

} // namespace

// ---- The edit control --------------------------------------------------------------------

TVTEdit::TVTEdit(TStringEditLink* Link) : TCustomMemo(nullptr), FLink(Link) {
    SetVisible(false);
    AutoSelect = true;
    SetMultiLine(false);
}

void TVTEdit::SetMultiLine(bool MultiLine) {
    FOneLine = !MultiLine;
    SetWordWrap(MultiLine);
    SetScrollBars(MultiLine ? TScrollStyle::ssVertical : TScrollStyle::ssNone);
}

TVTEdit::~TVTEdit() {
    // The text is not stored from here: the tree may be going too.
    if (FLink) FLink->FEdit = nullptr;
    FLink = nullptr;
    // This may destroy the link. Its destructor then finds FEdit already null and does not release
    // this control a second time.
    FRefLink.reset();
}

// The caller can be inside one of this control's own handlers, for instance when Enter ends the
// edit and the link dies with it, so the control is hidden now and freed later.
void TVTEdit::Release() {
    Hide();
    FreeAfterEvent(this);
}

void TVTEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    // The link, and through it this control, lives until the key is handled.
    std::shared_ptr<TStringEditLink> link = FRefLink;
    TCustomVirtualStringTree* tree = FLink ? FLink->FTree : nullptr;
    if (!tree || FLink->FStopping) {
        TCustomMemo::KeyDown(Key, Shift);
        return;
    }
    switch (Key) {
    case VK_RETURN:
        if (SingleLine(FLink->FNode) || (Shift & ssCtrl)) {
            // FNode is read before EndEditNode, since ending the edit may detach the link; after
            // that only the local tree pointer is used.
            tree->InvalidateNode(FLink->FNode);
            tree->EndEditNode();
            if (tree->CanFocus()) tree->SetFocus();
            Key = 0;
            return;
        }
        break;
    case VK_ESCAPE:
        tree->CancelEditNode();
        if (tree->CanFocus()) tree->SetFocus();
        Key = 0;
        return;
    case VK_UP:
        // One line has no row above or below, so Up and Down move the caret sideways through the
        // base handler.
        if (SingleLine(FLink->FNode)) Key = VK_LEFT;
        break;
    case VK_DOWN:
        if (SingleLine(FLink->FNode)) Key = VK_RIGHT;
        break;
    default:
        break;
    }
    TCustomMemo::KeyDown(Key, Shift);
}

void TVTEdit::KeyPress(char& Key) {
    if (Key == '\t' || Key == '\x1b') {
        Key = 0;
        return;
    }
    TCustomMemo::KeyPress(Key);
}

void TVTEdit::DoExit() {
    TCustomMemo::DoExit();
    std::shared_ptr<TStringEditLink> link = FRefLink;
    // EndEdit and CancelEdit set FStopping before they hide the control, so the focus loss this
    // causes does not end the edit a second time.
    if (!FLink || FLink->FStopping || !FLink->FTree || FLink->FTree->IsDestroying()) return;
    TCustomVirtualStringTree* tree = FLink->FTree;
    if (tree->StringTreeOptions()->StringOptions().Contains(toAutoAcceptEditChange))
        tree->EndEditNode();
    else
        tree->CancelEditNode();
}

void TVTEdit::Change() {
    TCustomMemo::Change();
    if (FLink && FLink->FTree && !FLink->FStopping &&
        !FLink->FTree->TreeOptions()->MiscOptions().Contains(toGridExtensions) && SingleLine(FLink->FNode))
        AutoAdjustSize();
}

void TVTEdit::AutoAdjustSize() {
    if (!FLink || !FLink->FTree || !SingleLine(FLink->FNode)) return;
    TCustomVirtualStringTree* tree = FLink->FTree;
    TCanvas* canvas = tree->Canvas();
    canvas->Font()->Assign(Font());
    // Measured in the editor's own font with the tree's margin on both sides: a text of 80 pixels
    // and a margin of 4 give 88.
    const int width = canvas->TextWidth(AnsiToWide(Text())) + 2 * tree->TextMargin();
    // A shrinking editor uncovers part of the cell, which must be repainted.
    if (width < Width()) tree->InvalidateNode(FLink->FNode);
    TRect r = FLink->GetBounds();
    if (FLink->FAlignment == taRightJustify)
        r.Left = r.Right - width;
    else
        r.Right = r.Left + width;
    FLink->SetBounds(r);
}

// ---- The link ----------------------------------------------------------------------------

TStringEditLink::TStringEditLink() : FEdit(new TVTEdit(this)) {}

TStringEditLink::~TStringEditLink() {
    if (!FEdit) return;
    // The control outlives the link until the current event is over and must not reach back into
    // it.
    FEdit->FLink = nullptr;
    FEdit->Release();
}

TPoint TStringEditLink::ClientOffset() const {
    return FTree ? FTree->ClientAreaOrigin() : TPoint{0, 0};
}

bool TStringEditLink::Modified() const {
    // Both sides are 8-bit texts, so characters lost when PrepareEdit converted the cell do not
    // count as an edit.
    return FEdit && FEdit->Text() != FOriginalText;
}

void TStringEditLink::ReleaseFromEdit() {
    if (!FEdit) return;
    FEdit->Hide();
    // Last: this may let the link go.
    std::shared_ptr<TStringEditLink> ref = std::move(FEdit->FRefLink);
}

bool TStringEditLink::PrepareEdit(TBaseVirtualTree* Tree, PVirtualNode Node, TColumnIndex Column) {
    auto* tree = dynamic_cast<TCustomVirtualStringTree*>(Tree);
    if (!tree || !FEdit) return false;
    FTree = tree;
    FNode = Node;
    FColumn = Column;
    WideString text;
    FTree->GetCellTextInfo(Node, Column, FEdit->Font(), FTextBounds, text);
    FEdit->Font()->SetColor(clWindowText);
    FEdit->SetMultiLine(!SingleLine(Node));
    FEdit->SetParent(FTree);
    FOriginalText = WideToAnsi(text);
    FEdit->SetText(FOriginalText);
    const bool columnKnown = FTree->Header()->Columns()->IsValidIndex(Column);
    // An invalid column index falls back to the tree's own direction and alignment.
    TBiDiMode bidi =
        columnKnown ? FTree->Header()->Columns()->GetItem(Column)->BiDiMode() : FTree->BiDiMode();
    FAlignment = columnKnown ? FTree->Header()->Columns()->GetItem(Column)->Alignment() : FTree->Alignment();
    if (bidi != bdLeftToRight && FAlignment != taCenter)
        FAlignment = FAlignment == taLeftJustify ? taRightJustify : taLeftJustify;
    // From here on the control keeps the link alive, until ReleaseFromEdit or the control's
    // destructor drops the reference.
    FEdit->FRefLink = shared_from_this();
    return true;
}

bool TStringEditLink::BeginEdit() {
    if (FStopping || !FEdit) return false;
    FEdit->Show();
    FEdit->SelectAll();
    if (FEdit->CanFocus()) FEdit->SetFocus();
    return true;
}

bool TStringEditLink::EndEdit() {
    if (FStopping) return false;
    std::shared_ptr<TStringEditLink> self = shared_from_this();
    // Set before SetCellText, so that a focus change while the text is stored cannot end the edit
    // again. It stays set once the text is accepted.
    FStopping = true;
    // A refused text leaves the edit running.
    TScopeGuard stillEditing([this] { FStopping = false; });
    if (Modified()) FTree->SetCellText(FNode, FColumn, AnsiToWide(FEdit->Text()));
    stillEditing.Dismiss();
    ReleaseFromEdit();
    return true;
}

bool TStringEditLink::CancelEdit() {
    if (FStopping) return false;
    std::shared_ptr<TStringEditLink> self = shared_from_this();
    FStopping = true;
    if (FEdit) FEdit->Hide();
    // Should the tree call CancelEdit again from here, FStopping makes the inner call return
    // false.
    if (FTree) FTree->CancelEditNode();
    ReleaseFromEdit();
    return true;
}

TRect TStringEditLink::GetBounds() {
    if (!FEdit) return TRect{};
    TRect r = FEdit->BoundsRect();
    const TPoint offset = ClientOffset();
    return TRect{r.Left - offset.X, r.Top - offset.Y, r.Right - offset.X, r.Bottom - offset.Y};
}

void TStringEditLink::ProcessMessage(TMessage& Message) {
    if (FEdit) FEdit->WndProc(Message);
}

void TStringEditLink::SetBounds(TRect R) {
    if (FStopping || !FEdit || !FTree) return;
    R.Left = std::max(R.Left, 0);
    if (R.Width() < MinEditorWidth) {
        if (FAlignment == taRightJustify)
            R.Left = R.Right - MinEditorWidth;
        else
            R.Right = R.Left + MinEditorWidth;
    }
    // Clipping comes last and wins over the minimum: a left-aligned cell from 90 to 100 is widened
    // to 120, then cut to 110 in a client area 110 wide.
    R.Right = std::min(R.Right, FTree->ClientRect().Width());
    const TPoint offset = ClientOffset();
    FEdit->SetBoundsRect(TRect{R.Left + offset.X, R.Top + offset.Y, R.Right + offset.X, R.Bottom + offset.Y});
}

// ---- The string tree's editor ------------------------------------------------------------

std::shared_ptr<IVTEditLink> TCustomVirtualStringTree::DoCreateEditor(PVirtualNode Node,
                                                                      TColumnIndex Column) {
    // A link supplied by the base class wins. The default one must be owned by a shared_ptr,
    // because PrepareEdit and EndEdit call shared_from_this.
    std::shared_ptr<IVTEditLink> link = TBaseVirtualTree::DoCreateEditor(Node, Column);
    return link ? link : std::make_shared<TStringEditLink>();
}
