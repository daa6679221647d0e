// Picture animations: animators, their list and its tick, the bitmap
// factory, and the picture item's members that make and hand on animators.
#include "richtext/engine/viewdata/RVAnimate.h"

#include <algorithm>

#include "richtext/engine/layout/CRVFData.h"

// Runs picture animations by counting down an interval for each animator and repainting the
// pictures whose frame changed. A picture owns its animator, while the list holds plain pointers,
// so the destructor unlinks both sides whichever of them frees it. UpdateAnimator calls the
// factory held in this variable, which makes, refreshes or drops the animator; a tick then goes
// through Step to ChangeFrame and InvalidateRect, and the frame is drawn at the next paint.
TRVAnimatorFactory RVAnimatorFactory = MakeBitmapAnimator;

// ---------------------------------------------------------------- the picture's side

void TRVAnimatorDeleter::operator()(TRVAnimator* Animator) const {
    // The picture frees it: nothing of the picture is to be cleared.
    Animator->Item = nullptr;
    // With Item null, the destructor skips releasing the picture's pointer and only leaves its
    // list.
    delete Animator;
}

void RVDrawAnimatorFrame(TRVAnimator& Animator, int X, int Y, TCanvas& Canvas) {
    Animator.Draw(X, Y, Canvas, false);
}

// Call it again whenever the image, the interval or the document changes. A document that is not
// formatted or does not allow animation frees the animator.
void TRVGraphicItemInfo::UpdateAnimator(TCustomRVData* RVData) {
    auto* formatted = dynamic_cast<TCustomRVFormattedData*>(RVData);
    if (formatted && formatted->AllowAnimation())
        RVAnimatorFactory(this, formatted, Animator);
    else
        Animator.reset();
}

// Moves a running animator between pictures, and only into one that has none; the source is left
// without.
void TRVGraphicItemInfo::TakeAnimatorFrom(TCustomRVItemInfo& Source) {
    auto* source = dynamic_cast<TRVGraphicItemInfo*>(&Source);
    if (Animator || !source || source == this || !source->Animator) return;
    Animator = std::move(source->Animator);
    // Must come before the update, since the animator still points at the source picture. The
    // update may then drop it if this picture does not animate.
    Animator->Item = this;
    UpdateAnimator(Animator->RVData);
}

// ---------------------------------------------------------------- animator

TRVAnimator::~TRVAnimator() {
    // Leaves the list first, so that no later tick meets a freed pointer.
    if (List) List->Remove(this);
    // Freed by its list: the picture must not use or free it again.
    if (Item && Item->Animator.get() == this) (void)Item->Animator.release();
}

void TRVAnimator::Update(TCustomRVFormattedData* ARVData, TRVGraphicItemInfo* AItem) {
    // A null document keeps the present one, whereas the item is replaced even by null.
    if (ARVData) RVData = ARVData;
    Item = AItem;
}

void TRVAnimator::GetFrameSize(TSize& Size) const {
    Size.cx = Item ? Item->GetImageWidth(nullptr) : 0;
    Size.cy = Item ? Item->GetImageHeight(nullptr) : 0;
}

// ---------------------------------------------------------------- bitmap strip

int TRVBitmapAnimator::GetFrameCount() const {
    if (!Item || !Item->Image) return 0;
    const int w = Item->GetImageWidth(nullptr), h = Item->GetImageHeight(nullptr);
    if (w <= 0 || h <= 0) return 0;
    // Frames lie in a grid, and partial ones at the edges are not counted: a 100 by 64 image with
    // 32 by 32 frames gives 3 * 2 = 6.
    return (Item->Image->Width() / w) * (Item->Image->Height() / h);
}

void TRVBitmapAnimator::Reset() {
    Interval = Item ? Item->AnimationInterval * 10 : 0;
    FrameIndex = 0;
}

void TRVBitmapAnimator::ChangeFrame() {
    // The full interval starts afresh, so any overrun is not carried into the next frame.
    Interval = Item ? Item->AnimationInterval * 10 : 0;
    if (++FrameIndex >= GetFrameCount()) FrameIndex = 0;
}

void TRVBitmapAnimator::Draw(int X, int Y, TCanvas& Canvas, bool) {
    if (!Item) return;
    const TRVGraphic* source = Item->ImageCopy ? Item->ImageCopy.get() : Item->Image.get();
    const int w = Item->GetImageWidth(nullptr), h = Item->GetImageHeight(nullptr);
    if (!source || w <= 0 || h <= 0) return;
    const int columns = source->Width() / w;
    // An image narrower than one frame would otherwise cause a division by zero below.
    if (columns <= 0) return;
    // Frames run row by row: with 3 columns, frame 4 is column 1, row 1.
    const int col = FrameIndex % columns, row = FrameIndex / columns;
    source->DrawPart(Canvas, Bounds(X, Y, w, h), Bounds(col * w, row * h, w, h));
}

// Borrows FrameIndex for the drawing and restores it even on an exception, so the running
// animation keeps its place.
void TRVBitmapAnimator::DrawFirstFrame(TCanvas& Canvas) {
    const int kept = FrameIndex;
    FrameIndex = 0;
    try {
        Draw(0, 0, Canvas, false);
    } catch (...) {
        FrameIndex = kept;
        throw;
    }
    FrameIndex = kept;
}

// ---------------------------------------------------------------- list

void TRVAnimatorList::Add(TRVAnimatorPtr& Animator) {
    if (!Animator) return;
    // At the limit the animator is freed and the caller's pointer becomes empty, so callers must
    // check it afterwards.
    if (Count() >= RVMaxAnimators) {
        Animator.reset();
        return;
    }
    // Reset sets Interval, which the minimum on the next line needs.
    Animator->Reset();
    MinInterval = std::min(MinInterval, Animator->Interval);
    FItems.push_back(Animator.get());
    Animator->List = this;
}

void TRVAnimatorList::Remove(TRVAnimator* Animator) {
    auto it = std::find(FItems.begin(), FItems.end(), Animator);
    if (it == FItems.end()) return;
    FItems.erase(it);
    Animator->List = nullptr;
    if (FItems.empty()) Active = false;
}

// Only detaches the animators; their pictures still own them.
void TRVAnimatorList::Clear() {
    for (TRVAnimator* animator : FItems)
        animator->List = nullptr;
    FItems.clear();
    Active = false;
}

void TRVAnimatorList::FreeAll() {
    std::vector<TRVAnimator*> items;
    // Emptying the list first and clearing each List keeps the destructors from calling Remove
    // during the loop. Each destructor also makes its picture let go of the pointer, so nothing is
    // freed twice.
    items.swap(FItems);
    for (TRVAnimator* animator : items) {
        animator->List = nullptr;
        delete animator;
    }
    Active = false;
}

void TRVAnimatorList::ResetAll() {
    for (TRVAnimator* animator : FItems)
        animator->ResetBackground();
}

namespace {

// Where the picture's drawing item stands on its control, or false when
// the picture is not laid out (its drawing item is gone or another's).
bool AnimatorPlace(const TRVAnimator& Animator, TCustomRVFormattedData*& Root, int& X, int& Y) {
    TCustomRVFormattedData* data = Animator.RVData;
    if (!data || !Animator.Item) return false;
    // The stored number can be out of date after a new layout, hence the range checks and the
    // comparison with the item actually found there.
    const int d = Animator.Item->DrawItemNo;
    if (d < 0 || d >= data->DrawItems.Count()) return false;
    const TRVDrawLineInfo& item = *data->DrawItems[d];
    if (item.ItemNo < 0 || item.ItemNo >= data->ItemCount() || data->GetItem(item.ItemNo) != Animator.Item)
        return false;
    Root = dynamic_cast<TCustomRVFormattedData*>(data->GetRootData());
    if (!Root) return false;
    int ox = 0, oy = 0;
    data->GetOrigin(ox, oy);
    X = ox + item.Left - Root->GetHOffs();
    // The root's scroll position in pixels, whatever its vertical alignment.
    Y = oy + item.Top - (Root->GetVOffs() + Root->GetVAlignShift());
    return true;
}

} // namespace

// Takes it that MinInterval has passed since the last tick. With intervals 50 and 80 the first
// step takes off 50: the first animator changes frame and restarts at 50, the second has 30 left,
// and MinInterval becomes 30.
void TRVAnimatorList::Step() {
    const int32_t elapsed = MinInterval;
    // Starting value for the minimum gathered in the loop; with an empty list it stays, so the
    // next Add sets it.
    MinInterval = INT_MAX;
    for (TRVAnimator* animator : FItems) {
        animator->Interval -= elapsed;
        if (animator->Interval < 1) {
            animator->ChangeFrame();
            TCustomRVFormattedData* root = nullptr;
            int x = 0, y = 0;
            const int height = animator->Item->GetHeight(nullptr);
            // Tests vertical overlap with the view only. A picture out of view still advances its
            // frame, but is not repainted.
            if (AnimatorPlace(*animator, root, x, y) && y < root->GetHeight() && y + height > 0) {
                // A window is painted through its paint messages only: the
                // frame's place is repainted, which draws the new frame.
                const int s = animator->Item->GetVertSpacing(), hs = animator->Item->GetHorzSpacing();
                // The image lies inside the item's spacing, so the spacing is added to the corner
                // and the size is that of the image alone.
                root->InvalidateRect(Bounds(x + hs, y + s, animator->Item->GetImageWidth(nullptr),
                                            animator->Item->GetImageHeight(nullptr)));
            } else {
                animator->ResetBackground();
            }
        }
        MinInterval = std::min(MinInterval, animator->Interval);
    }
}

// ---------------------------------------------------------------- factory

void MakeBitmapAnimator(TCustomRVItemInfo* Item, TCustomRVFormattedData* RVData, TRVAnimatorPtr& Animator) {
    auto* picture = dynamic_cast<TRVGraphicItemInfo*>(Item);
    bool animates = picture && picture->AnimationInterval > 0 &&
                    dynamic_cast<const TRVBitmapImage*>(picture->Image.get()) != nullptr;
    // A temporary animator does the counting. It is not the one the picture holds, so its
    // destructor leaves the picture's pointer alone.
    if (animates) animates = TRVBitmapAnimator(nullptr, picture).GetFrameCount() > 1;
    if (!animates) {
        Animator.reset();
        return;
    }
    // An animator of another kind cannot play a bitmap strip, so it is freed and replaced.
    if (Animator && !dynamic_cast<TRVBitmapAnimator*>(Animator.get())) Animator.reset();
    if (!Animator) {
        Animator = TRVAnimatorPtr(new TRVBitmapAnimator(RVData, picture));
        // Only a new animator is inserted; an existing one is updated in place, which avoids
        // listing it twice.
        RVData->InsertAnimator(Animator);
    } else {
        Animator->Update(RVData, picture);
        // Back to frame 0, as the old index may lie beyond the frames of a changed image.
        Animator->Reset();
    }
}
