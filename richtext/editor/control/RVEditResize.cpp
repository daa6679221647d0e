// The editor's side of resizing a picture with the mouse: the event that
// tells the application about the new size.
#include "richtext/editor/control/RVEdit.h"

void TCustomZoroZudoEdit::ItemResized(TCustomRVData* RVData, int ItemNo) {
    TCustomZoroZudoEdit* root = GetRootEditor();
    if (root->OnItemResize) root->OnItemResize(root, RVData, ItemNo, -1, -1);
}
