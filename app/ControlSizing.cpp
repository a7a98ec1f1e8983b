#include "app/ControlSizing.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <vector>

#include "app/ListModel.h"

namespace corvanta {

int CaptionWidth(const QAbstractButton& button) {
    const QStyle* style = button.style();
    const int margins = 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
                        2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    return button.fontMetrics().horizontalAdvance(button.text()) + margins;
}

void FitButtonsToCaptions(QWidget& root) {
    for (QPushButton* button : root.findChildren<QPushButton*>()) {
        const int need = CaptionWidth(*button);
        if (button->maximumWidth() < need) button->setMaximumWidth(need);
        if (button->minimumWidth() < need) button->setMinimumWidth(need);
    }
}

namespace {
void FitSections(QHeaderView& header, int first, int last) {
    for (int section = first; section <= last; ++section) {
        const int need = header.sectionSizeHint(section);
        if (header.sectionSize(section) < need) header.resizeSection(section, need);
    }
}
}  // namespace

void KeepCaptionsVisible(QHeaderView& header) {
    if (header.model() == nullptr) return;
    FitSections(header, 0, header.count() - 1);
    QObject::connect(header.model(), &QAbstractItemModel::headerDataChanged, &header,
                     [&header](Qt::Orientation orientation, int first, int last) {
                         if (orientation == header.orientation()) FitSections(header, first, last);
                     });
}

namespace {

// How long one turn of the event loop may look at rows: rows arrive in floods, and a turn that
// looked at all of them would freeze the window. A time rather than a number of rows, so that a
// slow or busy machine looks at fewer rows per turn.
constexpr qint64 kTurnBudgetNs = 2'000'000;
// Rows looked at between looks at the clock.
constexpr int kRowsPerLook = 256;
// A change to more rows than this at once moves texts that are already there (a sort).
constexpr int kMovedRows = 64;

// How wide a text is likely drawn, in half ideographs: an ASCII byte counts 1, the first byte
// of any other character 2. Only the likeliest widest cell of a column is measured in the font.
int RoughWidth(const std::string& text) {
    int width = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            ++width;
        } else if (byte >= 0xC0) {
            width += 2;
        }
    }
    return width;
}

class CellWidthKeeper : public QObject {
public:
    CellWidthKeeper(QTreeView& view, const ListModel& model) : QObject(&view), view_(view), model_(model) {
        turn_.setSingleShot(true);
        turn_.setInterval(0);
        connect(&turn_, &QTimer::timeout, this, &CellWidthKeeper::Look);
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { Note(first, last + 1); });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    if (bottomRight.row() - topLeft.row() < kMovedRows) Note(topLeft.row(), bottomRight.row() + 1);
                });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { next_ = end_ = 0; });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [this] { next_ = end_ = 0; });
        Note(0, model.RowCount());
    }

private:
    void Note(int first, int end) {
        if (end <= first) return;
        if (next_ == end_) {
            next_ = first;
            end_ = end;
        } else {
            next_ = std::min(next_, first);
            end_ = std::max(end_, end);
        }
        if (!turn_.isActive()) turn_.start();
    }

    // Looks at the next rows, widens the columns their widest cells need, and comes back in
    // the next turn while rows remain.
    void Look() {
        QHeaderView& header = *view_.header();
        const int columns = std::min(model_.ColumnCount(), header.count());
        QElapsedTimer clock;
        clock.start();
        const int last = std::min(end_, model_.RowCount());
        std::vector<int> widest(static_cast<size_t>(columns), -1);
        std::vector<int> widestRow(static_cast<size_t>(columns), -1);
        std::vector<bool> open(static_cast<size_t>(columns));
        bool any = false;
        for (int c = 0; c < columns; ++c) {
            open[static_cast<size_t>(c)] = header.sectionSize(c) < kWidestCellColumn && !header.isSectionHidden(c);
            any = any || open[static_cast<size_t>(c)];
        }
        const auto& rows = model_.Rows();
        int end = any ? next_ : last;
        while (end < last) {
            const int stop = std::min(last, end + kRowsPerLook);
            for (int r = end; r < stop; ++r) {
                const std::vector<std::string>& cells = rows[static_cast<size_t>(r)];
                for (int c = 0; c < columns && c < static_cast<int>(cells.size()); ++c) {
                    if (!open[static_cast<size_t>(c)]) continue;
                    const int rough = RoughWidth(cells[static_cast<size_t>(c)]);
                    if (rough > widest[static_cast<size_t>(c)]) {
                        widest[static_cast<size_t>(c)] = rough;
                        widestRow[static_cast<size_t>(c)] = r;
                    }
                }
            }
            end = stop;
            if (clock.nsecsElapsed() >= kTurnBudgetNs) break;
        }
        // The text's side margins as the view draws a cell.
        const int margins = 2 * (view_.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view_) + 1) + 4;
        for (int c = 0; c < columns; ++c) {
            const int row = widestRow[static_cast<size_t>(c)];
            if (row < 0) continue;
            const QString text = model_.data(model_.index(row, c), Qt::DisplayRole).toString();
            const int need = std::min(view_.fontMetrics().horizontalAdvance(text) + margins, kWidestCellColumn);
            if (header.sectionSize(c) < need) header.resizeSection(c, need);
        }
        next_ = end;
        if (next_ >= std::min(end_, model_.RowCount())) {
            next_ = end_ = 0;
        } else {
            turn_.start();
        }
    }

    QTreeView& view_;
    const ListModel& model_;
    QTimer turn_;
    int next_ = 0;  // the rows [next_, end_) wait to be looked at
    int end_ = 0;
};

}  // namespace

void KeepCellsVisible(QTreeView& view, const ListModel& model) { new CellWidthKeeper(view, model); }

}  // namespace corvanta
