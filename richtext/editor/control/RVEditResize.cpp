// The editor's side of resizing a picture or a table's border with the mouse: the event that
// tells the application about the new size.
#include "richtext/editor/control/RVEdit.h"

void TCustomZoroZudoEdit::ItemResized(TCustomRVData* RVData, int ItemNo, int Val1, int Val2) {
    TCustomZoroZudoEdit* root = GetRootEditor();
    if (root->OnItemResize) root->OnItemResize(root, RVData, ItemNo, Val1, Val2);
}
