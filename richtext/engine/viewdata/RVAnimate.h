// Picture animations: an animator per animated picture, the list of them
// a viewer's document keeps, the tick that advances them at the pace of
// the one due next, and the factory that makes bitmap-strip animators.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "platform/canvas/Graphics.h"
#include "richtext/engine/items/RVPictures.h"

class TCustomRVData;
class TCustomRVFormattedData;
class TRVAnimatorList;

// The viewer's window timer that drives the animators.
inline constexpr unsigned RVAnimationTimer = 2;
// A document animates at most this many pictures; the rest stay still.
inline constexpr int RVMaxAnimators = 100000;

class TRVAnimator {
public:
    TRVAnimator(TCustomRVFormattedData* ARVData, TRVGraphicItemInfo* AItem) { Update(ARVData, AItem); }
    TRVAnimator(const TRVAnimator&) = delete;
    TRVAnimator& operator=(const TRVAnimator&) = delete;
    // Leaves its list, and its picture when the list frees it.
    virtual ~TRVAnimator();

    TRVAnimatorList* List = nullptr;
    int32_t FrameIndex = 0;
    TRVGraphicItemInfo* Item = nullptr;
    // Milliseconds until the next frame.
    int32_t Interval = 0;
    TCustomRVFormattedData* RVData = nullptr;

    // RVData is kept when nil.
    void Update(TCustomRVFormattedData* ARVData, TRVGraphicItemInfo* AItem);
    virtual int GetFrameCount() const = 0;
    // Drops what the animator keeps of the picture's background.
    virtual void ResetBackground() {}
    virtual void Reset() = 0;
    virtual void ChangeFrame() = 0;
    virtual void Draw(int X, int Y, TCanvas& Canvas, bool OnControl) = 0;
    virtual void GetFrameSize(TSize& Size) const;
    virtual void DrawFirstFrame(TCanvas& Canvas) = 0;
    virtual bool DrawsFrames() const { return false; }
};

// A bitmap holding its frames as a grid of cells of the picture's shown
// size, read left to right, top to bottom.
class TRVBitmapAnimator : public TRVAnimator {
public:
    using TRVAnimator::TRVAnimator;
    int GetFrameCount() const override;
    void Reset() override;
    void ChangeFrame() override;
    void Draw(int X, int Y, TCanvas& Canvas, bool OnControl) override;
    void DrawFirstFrame(TCanvas& Canvas) override;
    bool DrawsFrames() const override { return true; }
};

// The animators of one document. It does not own them: their pictures do.
class TRVAnimatorList {
public:
    TRVAnimatorList() = default;
    TRVAnimatorList(const TRVAnimatorList&) = delete;
    TRVAnimatorList& operator=(const TRVAnimatorList&) = delete;
    ~TRVAnimatorList() { Clear(); }

    // The window timer runs for this list.
    bool Active = false;
    // The interval the timer was last set to.
    int32_t ArmedInterval = INT_MAX;
    // The shortest time any animator waits for its next frame.
    int32_t MinInterval = INT_MAX;

    int Count() const { return int(FItems.size()); }
    TRVAnimator* operator[](int Index) const { return FItems[size_t(Index)]; }
    // Resets Animator and takes it; a full list frees it and sets it nil.
    void Add(TRVAnimatorPtr& Animator);
    void Remove(TRVAnimator* Animator);
    // Forgets every animator without freeing it.
    void Clear();
    // Frees every animator; their pictures stop.
    void FreeAll();
    void ResetAll();
    // One tick of the timer: every animator waits MinInterval less, those
    // due change frame and are shown again when in view.
    void Step();

private:
    std::vector<TRVAnimator*> FItems;
};

// Makes, keeps or frees the animator of Item shown in RVData: only a
// bitmap with a frame interval and more than one frame animates.
void MakeBitmapAnimator(TCustomRVItemInfo* Item, TCustomRVFormattedData* RVData, TRVAnimatorPtr& Animator);
// The factory pictures call; MakeBitmapAnimator unless replaced.
using TRVAnimatorFactory = void (*)(TCustomRVItemInfo* Item, TCustomRVFormattedData* RVData,
                                    TRVAnimatorPtr& Animator);
extern TRVAnimatorFactory RVAnimatorFactory;
