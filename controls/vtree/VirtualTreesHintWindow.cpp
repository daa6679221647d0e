// The tree's hint window: measuring through the tree, a buffer drawn by the
// tree, and the fade or slide that shows it, step by step on the tree's
// animation timer.
#include "controls/vtree/VirtualTreesHintWindow.h"

#include <algorithm>

#include "platform/canvas/Graphics.h"
#include "platform/gui/Forms.h"
#include "platform/gui/HintSettings.h"

namespace {

// One flag serves the whole program: a constructor clears it, a destructor sets it, and so does a
// tree that goes in the middle of an animation. An animation step that finds it true stops.
bool gHintWindowGone = true;

THintWindow* NewTreeHintWindow(TComponent* AOwner) {
    return new TVirtualTreeHintWindow(AOwner);
}

// Constant alpha of a fade step of 255.
int FadeAlpha(int Step) {
    // Maps steps 0 to 255 onto 0 to 256: step 128 gives 128, 254 gives 254, and 255 reaches the
    // full 256. The clamp holds a step outside that range at the nearer end.
    return std::clamp(Step * 256 / 255, 0, 256);
}

} // namespace

const THintWindowClass VirtualTreeHintWindowClass{"TVirtualTreeHintWindow", &NewTreeHintWindow};

bool HintWindowGone() {
    return gHintWindowGone;
}

void NoteTreeGoneWhileAnimating() {
    gHintWindowGone = true;
}

const THintWindowClass* TBaseVirtualTree::GetHintWindowClass() {
    return &VirtualTreeHintWindowClass;
}

TVirtualTreeHintWindow::TVirtualTreeHintWindow(TComponent* AOwner) : THintWindow(AOwner) {
    gHintWindowGone = false;
}

// The alive flag falls first, so a step that still runs returns before it touches a member.
// SetTree(nullptr) then withdraws the free notification, which would otherwise reach a destroyed
// window.
TVirtualTreeHintWindow::~TVirtualTreeHintWindow() {
    *FAlive = false;
    if (FAnimating && FTree) FTree->StopAnimation();
    SetTree(nullptr);
    gHintWindowGone = true;
}

// Keeps the free notification in step with FTree: the old tree's is withdrawn before the new one
// is asked for, and setting the same tree again changes nothing.
void TVirtualTreeHintWindow::SetTree(TBaseVirtualTree* Tree) {
    if (Tree == FTree) return;
    if (FTree) FTree->RemoveFreeNotification(this);
    FTree = Tree;
    if (FTree) FTree->FreeNotification(this);
}

void TVirtualTreeHintWindow::Notification(TComponent* AComponent, TOperation Operation) {
    THintWindow::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove || AComponent != FTree) return;
    // The tree goes: an animation of it ends here, and so does its hint.
    if (FAnimating) gHintWindowGone = true;
    FAnimating = false;
    FTree = nullptr;
    // The record holds pointers to the tree and its node, so it is emptied along with FTree.
    FHintData = TVTHintData{};
    ReleaseHandle();
}

TRect TVirtualTreeHintWindow::CalcHintRect(int MaxWidth, const AnsiString& Hint, void* Data) {
    (void)Hint;
    auto* data = static_cast<TVTHintData*>(Data);
    if (!data || !data->Tree) return TRect{};
    TBaseVirtualTree* tree = data->Tree;
    // The tree measures into its record, which Data is.
    const TRect r = tree->CalcHintRect(MaxWidth);
    // Copied only after the measuring, which fills in the text, reading direction and line break
    // style that PaintHint needs later.
    FHintData = *data;
    SetTree(tree);
    return r;
}

void TVirtualTreeHintWindow::ActivateHint(const TRect& Rect, const AnsiString& Hint) {
    if (Rect.IsEmpty()) {
        Application->CancelHint();
        return;
    }
    if (!FTree) {
        THintWindow::ActivateHint(Rect, Hint);
        return;
    }
    // A newer hint ends an older animation.
    FTree->StopAnimation();
    THintWindow::ActivateHint(Rect, Hint);
    // Read after the base class has placed the window; all three bitmaps must match this size, not
    // Rect's.
    const TRect shown = BoundsRect();
    FBackground = std::make_unique<TBitmap>();
    FBuffer = std::make_unique<TBitmap>(shown.Width(), shown.Height());
    FShown = std::make_unique<TBitmap>(shown.Width(), shown.Height());
    FTree->Update();
    CaptureScreen(shown, FBackground.get());
    FAnimationType = FTree->DoGetAnimationType();
    // Step size 0 draws the hint and shows it whole, which is what remains if no animation runs.
    PaintStep(0, 0);
    if (FAnimationType == hatNone) return;
    TBaseVirtualTree* tree = FTree;
    std::shared_ptr<bool> alive = FAlive;
    // The step keeps its own share of the alive flag, since it may outlive the window.
    auto step = [this, tree, alive](int Step, int StepSize) {
        if (!*alive) return false;
        if (StepSize <= 0) FAnimating = false;
        // The gone flag is tested first: once a tree's removal has set it, the captured tree
        // pointer is not read.
        const bool goOn =
            !gHintWindowGone && Showing() && !tree->TreeStates().Contains(tsCancelHintAnimation);
        if (goOn || StepSize <= 0) PaintStep(Step, StepSize);
        return goOn;
    };
    FAnimating = true;
    // A fade takes 255 steps in twice the duration; a slide takes one step per pixel row, so 20
    // steps for a hint 20 high.
    if (FAnimationType == hatFade)
        tree->Animate(255, 2 * tree->AnimationDuration(), step);
    else
        tree->Animate(uint32_t(shown.Height()), tree->AnimationDuration(), step);
    // Refused (no duration, say): the hint shows as it is.
    if (!tree->TreeStates().Contains(tsInAnimation)) FAnimating = false;
}

void TVirtualTreeHintWindow::PaintStep(int Step, int StepSize) {
    if (!FBuffer || !FShown || !FTree) return;
    const int width = FBuffer->Width(), height = FBuffer->Height();
    if (Step == 0) FTree->PaintHint(FBuffer->Canvas(), FHintData, width, height);
    const TRect all{0, 0, width, height};
    const bool background = FBackground && FBackground->Width() == width && FBackground->Height() == height;
    if (StepSize < 1 || !background) {
        // The last step shows the whole hint, also after a fade that ended short.
        FShown->Canvas()->DrawBitmapPart(all, FBuffer.get(), all);
    } else if (FAnimationType == hatFade) {
        // Each step starts from the captured background again; blending over the previous step
        // would add up.
        FShown->Canvas()->DrawBitmapPart(all, FBackground.get(), all);
        BlendBitmaps(FBuffer.get(), FShown.get(), all, TPoint{0, 0}, bmConstantAlpha, FadeAlpha(Step), 0);
    } else {
        // The hint's lowest rows enter at the top: with height 20 and step 5, its rows 15 to 20
        // fill rows 0 to 5.
        const int rows = std::clamp(Step, 0, height);
        FShown->Canvas()->DrawBitmapPart(all, FBackground.get(), all);
        if (rows > 0)
            FShown->Canvas()->DrawBitmapPart(TRect{0, 0, width, rows}, FBuffer.get(),
                                             TRect{0, height - rows, width, height});
    }
    Invalidate();
}

bool TVirtualTreeHintWindow::IsHintMsg(const TMessage& Msg) {
    if (Msg.Msg >= WM_KEYFIRST && Msg.Msg <= WM_KEYLAST) return false;
    return THintWindow::IsHintMsg(Msg);
}

void TVirtualTreeHintWindow::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_ERASEBKGND:
        // Reported as erased, because Paint covers the area itself and erasing first would
        // flicker.
        Message.Result = 1;
        return;
    case CM_TEXTCHANGED:
        return;
    case CM_SHOWINGCHANGED:
        THintWindow::Dispatch(Message);
        if (!Showing()) {
            // Hidden: its animation ends, and it forgets the hint.
            if (FAnimating && FTree) FTree->StopAnimation();
            FAnimating = false;
            FHintData = TVTHintData{};
            SetTree(nullptr);
            // Hidden is not gone: the window still exists, so this also undoes a mark left by a
            // tree's removal.
            gHintWindowGone = false;
        }
        return;
    default:
        THintWindow::Dispatch(Message);
    }
}

void TVirtualTreeHintWindow::Paint() {
    // The bitmaps stay after the tree is let go, so FTree must be tested too.
    if (FShown && FTree) {
        Canvas()->Draw(0, 0, FShown.get());
        return;
    }
    THintWindow::Paint();
}

void TVirtualTreeHintWindow::GetHintFont(TFont* Font) {
    GetScreenHintFont(Font);
}

// Answers a concrete type, with slide for whatever is neither none nor fade, so DoGetAnimationType
// need not resolve the result again.
THintAnimationType TVirtualTreeHintWindow::DesktopAnimation() {
    switch (DesktopTooltipAnimation()) {
    case TDesktopTooltipAnimation::None:
        return hatNone;
    case TDesktopTooltipAnimation::Fade:
        return hatFade;
    case TDesktopTooltipAnimation::Slide:
        break;
    }
    return hatSlide;
}
