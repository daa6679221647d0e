// The painting benchmarks' shared set-up of the tree and of the tree view.
#include "bench/vtree/PaintTestees.h"

#include <QHeaderView>
#include <QTreeView>
#include <string>

// Gives a tree and a Qt tree view matching content and geometry, so that painting either one draws
// the same grid of cells. The tree asks a handler for its text, while the view reads it from
// TMinimalModel through data(). Rows are not made here: the caller sets the tree's row count
// itself and calls SetRows() on the model.
void SetUpPaintTree(TVirtualStringTree& Tree, TBenchView& View) {
    Tree.SetView(&View);
    for (int i = 0; i < Columns; ++i)
        Tree.Header()->Columns()->Add()->SetWidth(ViewWidth / Columns);
    Tree.TreeOptions()->SetPaintOptions(Tree.TreeOptions()->PaintOptions() - TVTPaintOptions{toShowRoot});
    Tree.OnGetText = [](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex Column, TVSTTextType,
                        WideString& Text) {
        // Index is the place among the siblings: row 12, column 2 gives "Cell 12,2". One digit is
        // enough while Columns is at most 10.
        Text = u"Cell " + AnsiToWide(std::to_string(Node->Index)) + u"," + char16_t(u'0' + Column);
    };
}

void TMinimalModel::SetRows(int Value) {
    beginResetModel();
    Rows = Value;
    endResetModel();
}

QModelIndex TMinimalModel::index(int Row, int Column, const QModelIndex& Parent) const {
    return Parent.isValid() ? QModelIndex() : createIndex(Row, Column);
}

QModelIndex TMinimalModel::parent(const QModelIndex&) const {
    return {};
}

int TMinimalModel::rowCount(const QModelIndex& Parent) const {
    // Only the invisible root has rows; without this test every row would claim children.
    return Parent.isValid() ? 0 : Rows;
}

int TMinimalModel::columnCount(const QModelIndex&) const {
    return Columns;
}

QVariant TMinimalModel::data(const QModelIndex& Index, int Role) const {
    if (Role != Qt::DisplayRole) return {};
    return QStringLiteral("Cell %1,%2").arg(Index.row()).arg(Index.column());
}

void SetUpPaintView(QTreeView& View, QAbstractItemModel& Model) {
    View.setModel(&Model);
    View.setUniformRowHeights(true);
    View.setRootIsDecorated(false);
    View.header()->hide();
    View.setFrameShape(QFrame::NoFrame);
    View.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    View.resize(ViewWidth, ViewHeight);
    // Needs the model set above, since the header has no sections before that. Each column gets
    // 600 / 3 = 200 pixels.
    for (int i = 0; i < Columns; ++i)
        View.setColumnWidth(i, ViewWidth / Columns);
    // Must come before show(): the view then counts as visible and is laid out, but no window
    // appears.
    View.setAttribute(Qt::WA_DontShowOnScreen);
    View.show();
}
