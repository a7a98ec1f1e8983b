/*
 * Sorts a list by one column: the column's texts are copied out as keys, an order of row numbers
 * is worked out from them, and ListModel::Reorder moves the texts. SortListView picks the
 * comparison by kind. SortOnHeaderClick keeps its direction in the column title's arrow, and uses
 * SortListView for columns it does not collate.
 */
#include "app/ListSort.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <string_view>
#include <vector>

#include "app/ListModel.h"
#include "collect/SortOrder.h"

namespace corvanta {

namespace {
constexpr std::string_view kDown = "▽";
constexpr std::string_view kUp = "△";

// Key i belongs to row i, so an order computed over the keys can go to Reorder unchanged.
std::vector<std::string> ColumnKeys(const ListModel& list, int column) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(list.RowCount()));
    for (const auto& row : list.Rows()) keys.push_back(row[static_cast<size_t>(column)]);
    return keys;
}

std::vector<int> CollatedOrder(const std::vector<std::string>& keys, bool ascending) {
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    // Runs of digits compare by value, so "9" comes before "10".
    collator.setNumericMode(true);
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(keys.size());
    // Each text is turned into a sort key once, so the many comparisons of a sort need not collate
    // it again.
    for (const auto& key : keys) sortKeys.push_back(collator.sortKey(QString::fromStdString(key)));
    return SortOrder(
        static_cast<int>(keys.size()),
        [&](int a, int b) { return sortKeys[static_cast<size_t>(a)].compare(sortKeys[static_cast<size_t>(b)]); },
        ascending);
}

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` cannot
    // loop forever.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Works on its own copy of the title and removes arrows and trailing spaces, so "标题 ▽" still
// counts as "标题".
bool IsTextColumn(std::string title) {
    ReplaceAll(title, kDown, "");
    ReplaceAll(title, kUp, "");
    while (!title.empty() && title.back() == ' ') title.pop_back();
    return title == "标题" || title == "链接" || title == "主图" || title == "关键词";
}
}  // namespace

std::string SortListView(ListModel& list, int column, bool ascending, bool caseSensitive, int kind) {
    if (column < 0 || column >= list.ColumnCount()) return "错误的列索引";
    if (kind != 3 && kind != 6 && kind != 8 && kind != 10) return "排序类型不对";
    const std::vector<std::string> keys = ColumnKeys(list, column);
    if (kind == 8) {
        list.Reorder(DateSortOrder(keys, ascending));
    } else if (kind == 10) {
        list.Reorder(TextSortOrder(keys, ascending, caseSensitive));
    } else {
        list.Reorder(NumberSortOrder(keys, ascending));
    }
    return "排序完成";
}

void SortOnHeaderClick(ListModel& list, int column) {
    if (list.RowCount() == 0 || column < 0 || column >= list.ColumnCount()) return;
    std::string title = list.Columns()[static_cast<size_t>(column)].title;
    bool ascending = false;
    // The arrow shows the order now in place and is swapped for the new one: "价格" becomes "价格 ▽"
    // (descending), then "价格 △" (ascending), then "价格 ▽" again.
    if (Contains(title, kUp)) {
        ReplaceAll(title, kUp, kDown);
    } else if (Contains(title, kDown)) {
        ascending = true;
        ReplaceAll(title, kDown, kUp);
    } else {
        title += " ";
        title += kDown;
    }
    if (IsTextColumn(title)) {
        list.Reorder(CollatedOrder(ColumnKeys(list, column), ascending));
    } else {
        // Column and kind are known to be valid here, so the returned message carries nothing and
        // is dropped.
        SortListView(list, column, ascending, false, 3);
    }
    list.SetTitle(column, std::move(title));
}

}  // namespace corvanta
