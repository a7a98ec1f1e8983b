#include "app/ListModel.h"

#include <QString>

namespace corvanta {

ListModel::ListModel(std::vector<ListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {}

int ListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int ListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount(); }

QVariant ListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= RowCount() || index.column() >= ColumnCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        return QString::fromStdString(rows_[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())]);
    }
    if (role == Qt::TextAlignmentRole && columns_[static_cast<size_t>(index.column())].rightAligned) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    }
    return {};
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount()) return {};
    if (role == Qt::DisplayRole) {
        return QString::fromStdString(columns_[static_cast<size_t>(section)].title);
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
    if (rows.empty()) return;
    const int first = RowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    rows_.reserve(rows_.size() + rows.size());
    for (auto& row : rows) {
        row.resize(columns_.size());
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

void ListModel::Reorder(const std::vector<int>& order) {
    if (order.empty()) return;
    std::vector<std::vector<std::string>> moved;
    moved.reserve(order.size());
    for (int source : order) moved.push_back(std::move(rows_[static_cast<size_t>(source)]));
    for (size_t p = 0; p < moved.size(); ++p) rows_[p] = std::move(moved[p]);
    emit dataChanged(index(0, 0), index(static_cast<int>(order.size()) - 1, ColumnCount() - 1), {Qt::DisplayRole});
}

}  // namespace corvanta
