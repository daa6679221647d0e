// What the painting benchmarks set up on both sides: the tree over a view of
// a fixed size with three text columns, and a tree view over a minimal item
// model with the same rows and columns.
#pragma once

#include <QAbstractItemModel>

#include "controls/vtree/VirtualStringTree.h"

class QTreeView;

inline constexpr int ViewWidth = 600, ViewHeight = 400, Columns = 3;

// A view that is always there, focused and of the viewport's size.
class TBenchView : public IVTView {
public:
    bool HandleAllocated() const override { return true; }
    int ClientWidth() const override { return ViewWidth; }
    int ClientHeight() const override { return ViewHeight; }
    bool Focused() const override { return true; }
};

// Tree on View with the columns, no root lines, and "Cell <row>,<column>".
void SetUpPaintTree(TVirtualStringTree& Tree, TBenchView& View);

// Rows of "Cell <row>,<column>" in three columns.
class TMinimalModel : public QAbstractItemModel {
public:
    int Rows = 0;
    void SetRows(int Value);
    QModelIndex index(int Row, int Column, const QModelIndex& Parent) const override;
    QModelIndex parent(const QModelIndex&) const override;
    int rowCount(const QModelIndex& Parent) const override;
    int columnCount(const QModelIndex&) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
};

// View over Model as the tree is set up: uniform rows, no header, frame,
// scroll bars or root lines, the columns, shown off screen.
void SetUpPaintView(QTreeView& View, QAbstractItemModel& Model);
