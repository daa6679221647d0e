// The custom caret of the editing data: the control's timer 3 redraws it,
// every paint draws it over the document, and it goes before anything
// else is drawn where it stood.
#include "richtext/editor/edit/RVERVData.h"

namespace {
constexpr unsigned CustomCaretTimer = 3;
}

void TRVEditRVData::StartCustomCaretTimer() {
    if (CustomCaretShown || !Editor || Editor->GetCustomCaretInterval() <= 0 || !Host().HasWindow()) return;
    Host().SetTimer(CustomCaretTimer, unsigned(Editor->GetCustomCaretInterval()));
    CustomCaretShown = true;
}

void TRVEditRVData::StopCustomCaretTimer() {
    if (!CustomCaretShown) return;
    CustomCaretShown = false;
    if (Host().HasWindow()) Host().KillTimer(CustomCaretTimer);
}

void TRVEditRVData::HideCustomCaret() {
    if (!CustomCaretDrawn) return;
    CustomCaretDrawn = false;
    Host().InvalidateRect(CustomCaretRect);
}

bool TRVEditRVData::CustomCaretAllowed() const {
    return Editor && Editor->HasCustomCaret() && Editor->IsFocused() && !PartialSelectedItem &&
           !GetActiveSubDocument() && !Resizer && !GetDragDropCaretInfo();
}

void TRVEditRVData::DrawCustomCaret() {
    HideCustomCaret();
    if (!CustomCaretAllowed()) return;
    TRect rect = CaretRect;
    try {
        Editor->MeasureCustomCaret(rect);
    } catch (const std::exception&) {
        // The application's handler failed: no caret this time.
        return;
    }
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    CustomCaretRect = rect;
    CustomCaretDrawn = true;
    Host().InvalidateRect(rect);
}

void TRVEditRVData::PaintBuffered(TCanvas& Canvas, const TRect& Clip) {
    TZoroZudoRVData::PaintBuffered(Canvas, Clip);
    if (!CustomCaretDrawn || !CustomCaretShown || !CustomCaretAllowed()) return;
    TRect shown;
    if (!IntersectRect(shown, CustomCaretRect, Clip)) return;
    Canvas.SaveState();
    try {
        Canvas.IntersectClipRect(Clip);
        Editor->DrawCustomCaret(Canvas, CustomCaretRect);
    } catch (const std::exception&) {
        // The caret is simply not drawn.
    }
    Canvas.RestoreState();
}
