#pragma once
// The rows of one report-style list view. Cells are UTF-8 texts; the model takes rows in
// batches so that many rows arriving at once cost one insertion notice, not one per row.
#include <QAbstractTableModel>
#include <QString>
#include <string>
#include <vector>

#include "collect/ListColumns.h"

namespace corvanta {

// What a list cell shows in place of a line break; the cell's text keeps the break.
inline const QString kLineBreakMark = QStringLiteral("⏎");
// `text` on one line: each CR LF, CR or LF becomes kLineBreakMark.
QString OneLine(const std::string& text);

class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ListModel(std::vector<ListColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int RowCount() const { return static_cast<int>(rows_.size()); }
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    // Empty text outside the list.
    std::string Cell(int row, int column) const;
    const std::vector<ListColumn>& Columns() const { return columns_; }
    std::vector<std::string> Titles() const;
    const std::vector<std::vector<std::string>>& Rows() const { return rows_; }

    // With `numbered`, cell 0 of each row becomes its 1-based row index as text.
    void AppendRows(std::vector<std::vector<std::string>> rows, bool numbered);
    // Cells outside the list are ignored.
    void SetCell(int row, int column, std::string text);
    void ClearRows();
    void SetTitle(int column, std::string title);
    // Rewrites the texts of the first order.size() rows: row p takes the texts of row order[p].
    // The rows stay where they are, so the view keeps its selection and scroll position.
    void Reorder(const std::vector<int>& order);

private:
    std::vector<ListColumn> columns_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace corvanta
