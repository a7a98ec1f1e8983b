/*
 * Gathers the column layouts from the features' controls headers into one table and serves list
 * names, columns and titles from it. ColumnTitles and DeclareMainWindow both draw on ColumnsOf, so
 * the in-memory window carries the same titles that other callers get. ListNames is built once and
 * shared, whereas ColumnsOf makes fresh copies on every call.
 */
#include "collect/ListColumns.h"

#include <array>
#include <span>

#include "collect/MainWindowControls.h"
#include "platform/MemoryWindow.h"

namespace corvanta {

namespace {

// Owns nothing: both members are views of constants in the controls headers. The span lets lists
// with different numbers of columns stand in one array.
struct ListSpec {
    std::string_view name;
    std::span<const ColumnSpec> columns;
};

// In tab order.
constexpr std::array<ListSpec, 8> kLists = {{
    {selection_pool::ResultList::kName, selection_pool::ResultList::kColumns},
    {selection_pool::TaskList::kName, selection_pool::TaskList::kColumns},
    {whole_shop::ResultList::kName, whole_shop::ResultList::kColumns},
    {whole_shop::TaskList::kName, whole_shop::TaskList::kColumns},
    {share_links::LinkList::kName, share_links::LinkList::kColumns},
    {store::kProductList, store::kProductColumns},
    {product_analysis::ProductList::kName, product_analysis::ProductList::kColumns},
    {store::kFlashSaleList, store::kFlashSaleColumns},
}};

}  // namespace

const std::vector<std::string>& ListNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const ListSpec& list : kLists) all.emplace_back(list.name);
        return all;
    }();
    return names;
}

std::vector<ListColumn> ColumnsOf(std::string_view list, std::string_view shortLinkHost) {
    std::vector<ListColumn> columns;
    for (const ListSpec& layout : kLists) {
        if (layout.name != list) continue;
        for (const ColumnSpec& column : layout.columns) {
            columns.push_back({std::string(column.caption), column.width, column.rightAligned, column.numeric});
        }
    }
    // This caption depends on the deployment, so it replaces the constant one. The index is in
    // range because a list of this name is in kLists and its columns were added above.
    if (list == share_links::LinkList::kName) {
        columns[share_links::LinkList::kLink].title = share_links::LinkColumnCaption(shortLinkHost);
    }
    return columns;
}

std::vector<std::string> ColumnTitles(std::string_view list, std::string_view shortLinkHost) {
    std::vector<std::string> titles;
    // The returned vector is a temporary that lives until the loop ends, so its titles can be
    // moved out.
    for (ListColumn& column : ColumnsOf(list, shortLinkHost)) titles.push_back(std::move(column.title));
    return titles;
}

void DeclareMainWindow(MemoryWindow& window, std::string_view shortLinkHost) {
    window.Declare(main_window::kControls);
    for (const ListSpec& list : kLists) window.AddList(list.name, ColumnTitles(list.name, shortLinkHost));
}

}  // namespace corvanta
