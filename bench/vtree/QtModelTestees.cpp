// The item models the tree is measured beside: a minimal model over vectors
// (sorting by comparing on demand, or by keys computed once), a sort proxy
// over it, and the standard item model.
#include <QAbstractItemModel>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QString>

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ModelTestees.h"

namespace {

// Builds two-level models of text rows, then sorts, walks and verifies them behind ITestee.
// MakeModelTestee() picks the testee by name, and for the vector-based ones also the row type,
// which decides whether a row stores its text or makes it anew from its number. Create() fills the
// model and Sort() orders each sibling list by text. Walk() and Verify() go through the plain
// QAbstractItemModel interface, so the same two functions serve every testee here. Numbers go to
// the top rows first and then to the children, parent by parent, so equal shapes get equal texts
// in each model.
QString QtText(uint32_t Id) {
    char buffer[16];
    size_t length = RowText(Id, buffer);
    return QString::fromLatin1(buffer, qsizetype(length));
}

// What a row keeps: its text as the model's own string, as an 8-bit string,
// or only the number its text is made from (as the model's own string or as
// an 8-bit string).
struct TQtRow {
    QString Text;
    explicit TQtRow(uint32_t Id) : Text(QtText(Id)) {}
    // QString is implicitly shared, so this copies a reference and not the characters.
    QString ToText() const { return Text; }
    const QString& Key() const { return Text; }
    using TSortKey = QStringView;
    // A view into Text, valid only while the row stays unchanged and in place. SortedOrder() keeps
    // to this: it drops its keys before Permute() moves the rows.
    TSortKey SortKey() const { return Text; }
};
struct TAnsiRow {
    std::string Text;
    explicit TAnsiRow(uint32_t Id) {
        char buffer[16];
        // The order in which the two arguments are evaluated does not matter: buffer is only an
        // address, and its characters are read once RowText() has filled it.
        Text.assign(buffer, RowText(Id, buffer));
    }
    QString ToText() const { return QString::fromLatin1(Text.data(), qsizetype(Text.size())); }
    const std::string& Key() const { return Text; }
    using TSortKey = std::string_view;
    // A short string may lie inside the std::string object itself, so moving the row can
    // invalidate this view even though the text moves along.
    TSortKey SortKey() const { return Text; }
};
struct TAnsiIdRow {
    uint32_t Id;
    explicit TAnsiIdRow(uint32_t AId) : Id(AId) {}
    std::string Text() const {
        char buffer[16];
        return std::string(buffer, RowText(Id, buffer));
    }
    QString ToText() const {
        char buffer[16];
        return QString::fromLatin1(buffer, qsizetype(RowText(Id, buffer)));
    }
    // Returned by value because there is no stored string to refer to. Each call formats the
    // number again, so a sort without keys pays for two new strings at every comparison.
    std::string Key() const { return Text(); }
    using TSortKey = std::string;
    TSortKey SortKey() const { return Text(); }
};
struct TIdRow {
    uint32_t Id;
    explicit TIdRow(uint32_t AId) : Id(AId) {}
    QString ToText() const { return QtText(Id); }
    QString Key() const { return QtText(Id); }
    using TSortKey = QString;
    // Owns its text, unlike the view TQtRow gives, as the string made here would be gone before a
    // view of it could be compared.
    TSortKey SortKey() const { return QtText(Id); }
};

// A minimal two-level model over vectors. An index of a top row carries 0,
// an index of a child carries its parent's row + 1.
template <class TRow> class TVectorModel : public QAbstractItemModel {
public:
    explicit TVectorModel(bool KeyedSort) : FKeyedSort(KeyedSort) {}

    // With 2 parents of 3 children the top rows get 0 and 1, the first parent's children 2 to 4
    // and the second's 5 to 7. Rows from an earlier fill are dropped, and the numbers start at 0
    // again.
    void Fill(const TShape& Shape) {
        beginResetModel();
        uint32_t id = 0;
        FTop.clear();
        FChildren.clear();
        FTop.reserve(Shape.Parents);
        for (uint32_t p = 0; p < Shape.Parents; ++p)
            FTop.emplace_back(id++);
        // Without children FChildren stays empty instead of holding empty lists; rowCount() and
        // sort() test for that.
        if (Shape.Children > 0) {
            FChildren.resize(Shape.Parents);
            for (auto& children : FChildren) {
                children.reserve(Shape.Children);
                for (uint32_t c = 0; c < Shape.Children; ++c)
                    children.emplace_back(id++);
            }
        }
        endResetModel();
    }

    void Empty() {
        beginResetModel();
        FTop.clear();
        FChildren.clear();
        endResetModel();
    }

    QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override {
        // A child has no rows of its own, so a child as Parent fails the row test too and no third
        // level can be reached.
        if (Column != 0 || Row < 0 || Row >= rowCount(Parent)) return {};
        // The third child of top row 4 is row 2 with the id 5; parent() turns 5 back into row 4.
        // The + 1 keeps the children of row 0 apart from the top rows, whose id is 0.
        return createIndex(Row, Column, Parent.isValid() ? quintptr(Parent.row()) + 1 : 0);
    }
    QModelIndex parent(const QModelIndex& Child) const override {
        if (!Child.isValid() || Child.internalId() == 0) return {};
        return createIndex(int(Child.internalId() - 1), 0, quintptr(0));
    }
    int rowCount(const QModelIndex& Parent = {}) const override {
        if (!Parent.isValid()) return int(FTop.size());
        // The id test must come first: a child's row number would otherwise be taken for a top
        // row's and return that row's children.
        if (Parent.internalId() != 0 || FChildren.empty()) return 0;
        return int(FChildren[size_t(Parent.row())].size());
    }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override {
        if (!Index.isValid() || Role != Qt::DisplayRole) return {};
        return RowAt(Index).ToText();
    }

    void sort(int Column, Qt::SortOrder = Qt::AscendingOrder) override {
        if (Column != 0) return;
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // No view keeps persistent indexes here; a view would have them remapped.
        std::vector<uint32_t> order = SortedOrder(FTop);
        // The order is computed in full before anything moves, as it refers to rows by their old
        // positions.
        Permute(FTop, order);
        if (!FChildren.empty()) {
            // Child lists are found by their parent's row, so they must move in the same order as
            // the parents. Sorting within each list comes after and is independent of this.
            Permute(FChildren, order);
            for (auto& children : FChildren)
                Permute(children, SortedOrder(children));
        }
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    const TRow& RowAt(const QModelIndex& Index) const {
        if (Index.internalId() == 0) return FTop[size_t(Index.row())];
        return FChildren[Index.internalId() - 1][size_t(Index.row())];
    }

private:
    // Returns old positions in their new order: texts "b", "c", "a" give {2, 0, 1}. Rows itself is
    // not touched, and equal texts keep their order, since both branches sort stably.
    std::vector<uint32_t> SortedOrder(const std::vector<TRow>& Rows) const {
        std::vector<uint32_t> order(Rows.size());
        std::iota(order.begin(), order.end(), 0u);
        // Tested at run time, so both branches are compiled for every TRow: even a row type used
        // only without keys must have TSortKey and SortKey().
        if (FKeyedSort) {
            // Each row's key once, then the keys alone are compared.
            std::vector<std::pair<typename TRow::TSortKey, uint32_t>> keyed;
            keyed.reserve(Rows.size());
            for (uint32_t i = 0; i < Rows.size(); ++i)
                keyed.emplace_back(Rows[i].SortKey(), i);
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (size_t i = 0; i < keyed.size(); ++i)
                order[i] = keyed[i].second;
        } else {
            std::stable_sort(order.begin(), order.end(),
                             [&](uint32_t a, uint32_t b) { return Rows[a].Key() < Rows[b].Key(); });
        }
        return order;
    }

    template <class T> static void Permute(std::vector<T>& Items, const std::vector<uint32_t>& Order) {
        std::vector<T> sorted;
        sorted.reserve(Items.size());
        // Order must name each position exactly once, because an item is moved from when it is
        // taken. Order {2, 0, 1} turns a, b, c into c, a, b.
        for (uint32_t i : Order)
            sorted.push_back(std::move(Items[i]));
        Items = std::move(sorted);
    }

    bool FKeyedSort;
    std::vector<TRow> FTop;
    std::vector<std::vector<TRow>> FChildren;
};

// Walks every row of Model through index() and data().
uint64_t WalkModel(const QAbstractItemModel& Model) {
    uint64_t sum = 0;
    int top = Model.rowCount();
    for (int r = 0; r < top; ++r) {
        QModelIndex parent = Model.index(r, 0);
        // The sum is the total text length plus one for each child. Using the result of every read
        // keeps the reads from being dropped as unused work.
        sum += uint64_t(Model.data(parent).toString().size());
        int children = Model.rowCount(parent);
        for (int c = 0; c < children; ++c)
            sum += uint64_t(Model.data(Model.index(c, 0, parent)).toString().size()) + 1;
    }
    return sum;
}

// Returns an empty string when all is well, else the first fault found. Neighbours with equal
// texts pass, but a descending pair does not, so the rows have to be in ascending order. Child
// lists are looked at only if the shape has children.
std::string VerifyModel(const QAbstractItemModel& Model, const TShape& Shape) {
    if (uint32_t(Model.rowCount()) != Shape.Parents) return "top row count";
    auto ordered = [&](const QModelIndex& Parent, uint32_t Expected) -> std::string {
        int rows = Model.rowCount(Parent);
        if (uint32_t(rows) != Expected) return "child row count";
        QString previous;
        for (int r = 0; r < rows; ++r) {
            QString text = Model.data(Model.index(r, 0, Parent)).toString();
            if (r > 0 && text < previous) return "rows out of order";
            previous = text;
        }
        return "";
    };
    std::string fault = ordered({}, Shape.Parents);
    for (uint32_t p = 0; fault.empty() && Shape.Children > 0 && p < Shape.Parents; ++p)
        fault = ordered(Model.index(int(p), 0), Shape.Children);
    return fault;
}

template <class TRow> class TVectorTestee : public ITestee {
public:
    explicit TVectorTestee(bool Keyed) : FModel(Keyed) {}
    void Create(const TShape& Shape) override { FModel.Fill(Shape); }
    uint64_t Walk() override { return WalkModel(FModel); }
    void Sort() override { FModel.sort(0); }
    void Clear() override { FModel.Empty(); }
    std::string Verify(const TShape& Shape) override { return VerifyModel(FModel, Shape); }

private:
    TVectorModel<TRow> FModel;
};

template <class TRow> class TProxyTestee : public ITestee {
public:
    TProxyTestee() : FSource(false) { FProxy.setSourceModel(&FSource); }
    void Create(const TShape& Shape) override { FSource.Fill(Shape); }
    uint64_t Walk() override { return WalkModel(FProxy); }
    void Sort() override {
        FProxy.sort(0);
        // The proxy orders a sibling list when it first maps it; every list
        // is mapped here, so the sort is complete when this returns.
        int top = FProxy.rowCount();
        for (int r = 0; r < top; ++r)
            FProxy.rowCount(FProxy.index(r, 0));
    }
    void Clear() override {
        FSource.Empty();
        // Back to the source's order, so that the next fill is not sorted as it comes.
        FProxy.sort(-1);
    }
    std::string Verify(const TShape& Shape) override { return VerifyModel(FProxy, Shape); }

private:
    // Declared before the proxy, so that it is built first and destroyed last and the proxy never
    // outlives its source.
    TVectorModel<TRow> FSource;
    QSortFilterProxyModel FProxy;
};

class TStandardTestee : public ITestee {
public:
    // Appends to what the model holds, unlike TVectorModel::Fill(), so rows from an earlier call
    // must be removed with Clear() first.
    void Create(const TShape& Shape) override {
        uint32_t id = 0;
        QList<QStandardItem*> top;
        top.reserve(Shape.Parents);
        for (uint32_t p = 0; p < Shape.Parents; ++p)
            top.append(new QStandardItem(QtText(id++)));
        for (QStandardItem* parent : top) {
            if (Shape.Children == 0) break;
            QList<QStandardItem*> children;
            children.reserve(Shape.Children);
            for (uint32_t c = 0; c < Shape.Children; ++c)
                children.append(new QStandardItem(QtText(id++)));
            // The parent takes ownership of the children. It is not in the model yet, so no
            // insertion is signalled for them.
            parent->appendRows(children);
        }
        // Whole subtrees enter the model in one insertion, and the model owns the items from here
        // on; clear() deletes them.
        FModel.invisibleRootItem()->appendRows(top);
    }
    uint64_t Walk() override { return WalkModel(FModel); }
    void Sort() override { FModel.sort(0); }
    void Clear() override { FModel.clear(); }
    std::string Verify(const TShape& Shape) override { return VerifyModel(FModel, Shape); }

private:
    QStandardItemModel FModel;
};

} // namespace

// Returns null for an unknown name, and for "standard" with rows that do not store their text, so
// the caller has to test the result.
std::unique_ptr<ITestee> MakeModelTestee(const std::string& Name, TTextKind Kind) {
    bool stored = Kind == TTextKind::Stored;
    if (Name == "custom")
        return stored ? std::unique_ptr<ITestee>(std::make_unique<TVectorTestee<TQtRow>>(false))
                      : std::make_unique<TVectorTestee<TIdRow>>(false);
    if (Name == "keyed")
        return stored ? std::unique_ptr<ITestee>(std::make_unique<TVectorTestee<TQtRow>>(true))
                      : std::make_unique<TVectorTestee<TIdRow>>(true);
    if (Name == "proxy")
        return stored ? std::unique_ptr<ITestee>(std::make_unique<TProxyTestee<TQtRow>>())
                      : std::make_unique<TProxyTestee<TIdRow>>();
    if (Name == "standard" && stored) return std::make_unique<TStandardTestee>();
    if (Name == "custom8")
        return stored ? std::unique_ptr<ITestee>(std::make_unique<TVectorTestee<TAnsiRow>>(false))
                      : std::make_unique<TVectorTestee<TAnsiIdRow>>(false);
    return nullptr;
}
