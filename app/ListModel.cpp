/*
 * Keeps a list's rows as plain strings and serves them to Qt views. AppendRows makes each row
 * exactly as long as columns_, which is why the other methods check an index against the column
 * count and never against the row's own length. Changes are wrapped in Qt's begin/end or changed
 * notices, so attached views follow them.
 */
#include "app/ListModel.h"

#include <QString>
#include <algorithm>

namespace corvanta {

ListModel::ListModel(std::vector<ListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

// A valid parent asks for the children of a cell. There are none, and answering with the row count
// would make a tree view nest the list inside itself.
int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int ListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount(); }

QString OneLine(const std::string& text) {
    // Most texts have no break and skip the three passes below. Searching bytes is correct in
    // UTF-8, where CR and LF never occur inside a longer character.
    if (text.find_first_of("\r\n") == std::string::npos) return QString::fromStdString(text);
    QString shown = QString::fromStdString(text);
    // The pair goes first: "a\r\nb" becomes one mark, whereas replacing CR and LF singly would
    // leave two.
    shown.replace(QStringLiteral("\r\n"), kLineBreakMark);
    shown.replace(QLatin1Char('\r'), kLineBreakMark);
    shown.replace(QLatin1Char('\n'), kLineBreakMark);
    return shown;
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
    // isValid() already rules out negative numbers, so just the upper bounds are left to test.
    if (!index.isValid() || index.row() >= RowCount() || index.column() >= ColumnCount()) return {};
    const std::string& cell = rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
    // Every row of a list has the height of one line (uniform heights keep long lists fast), so
    // a line break would cut a title: it shows as a mark. The tool tip shows the real lines.
    if (role == Qt::DisplayRole) return OneLine(cell);
    if (role == Qt::ToolTipRole) return QString::fromStdString(cell);
    if (role == Qt::TextAlignmentRole && columns_[static_cast<size_t>(index.column())].rightAligned) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount()) return {};
    const ListColumn& column = columns_[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole) return QString::fromStdString(column.title);
    // A caption stands over its column's texts, so it is aligned like them.
    if (role == Qt::TextAlignmentRole) {
        return static_cast<int>((column.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

std::string ListModel::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return {};
    return rows_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

std::vector<std::string> ListModel::Titles() const {
    std::vector<std::string> titles;
    titles.reserve(columns_.size());
    for (const auto& column : columns_) titles.push_back(column.title);
    return titles;
}

void ListModel::AppendRows(std::vector<std::vector<std::string>> rows, bool numbered) {
    // An empty batch would announce a last row before the first, which beginInsertRows does not
    // allow.
    if (rows.empty()) return;
    const int first = RowCount();
    // The last row is inclusive: 3 rows added to 10 are announced as 10 to 12.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    // Room for exactly these rows would move every row already there on each batch; growth by
    // a factor keeps a flood of small batches linear.
    if (rows_.capacity() < rows_.size() + rows.size())
        rows_.reserve(std::max(rows_.size() + rows.size(), 2 * rows_.capacity()));
    for (auto& row : rows) {
        row.resize(columns_.size());
        // rows_ has not taken this row yet, so size() + 1 is its 1-based number: the first row
        // added to 10 gets "11", replacing what cell 0 held.
        if (numbered && !row.empty()) row[0] = std::to_string(rows_.size() + 1);
        rows_.push_back(std::move(row));
    }
    endInsertRows();
}

void ListModel::SetCell(int row, int column, std::string text) {
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return;
    rows_[static_cast<size_t>(row)][static_cast<size_t>(column)] = std::move(text);
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

void ListModel::ClearRows() {
    // A reset makes views drop their selection and scroll position, so an already empty list is
    // left alone.
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void ListModel::SetTitle(int column, std::string title) {
    if (column < 0 || column >= ColumnCount()) return;
    columns_[static_cast<size_t>(column)].title = std::move(title);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// `order` must hold each number from 0 to order.size() - 1 once, which is not checked here. A
// repeated number would fetch a text that was already moved away. For rows A, B, C the order {2,
// 0, 1} gives C, A, B.
void ListModel::Reorder(const std::vector<int>& order) {
    if (order.empty()) return;
    std::vector<std::vector<std::string>> moved;
    moved.reserve(order.size());
    // The texts are gathered aside first, since writing straight into rows_ would overwrite
    // sources still to be read.
    for (int source : order) moved.push_back(std::move(rows_[static_cast<size_t>(source)]));
    for (size_t p = 0; p < moved.size(); ++p) rows_[p] = std::move(moved[p]);
    emit dataChanged(index(0, 0), index(static_cast<int>(order.size()) - 1, ColumnCount() - 1), {Qt::DisplayRole});
}

}  // namespace corvanta
