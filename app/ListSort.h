#pragma once
// Sorting a list view by one column.
#include <string>

namespace corvanta {

class ListModel;

// Kinds: 3 or 6 number, 8 date and time, 10 text. Returns "排序完成", "错误的列索引" or
// "排序类型不对". Only the cell texts move; rows keep their places.
std::string SortListView(ListModel& list, int column, bool ascending = true, bool caseSensitive = false, int kind = 10);

// A click on a column title: the first click sorts descending and appends " ▽"; later clicks
// swap between "▽" (descending) and "△" (ascending). Columns of text (titles, links, image
// addresses, keywords) sort in Chinese collation, all others as numbers. An empty list stays
// as it is, title included.
void SortOnHeaderClick(ListModel& list, int column);

}  // namespace corvanta
