/*
 * Checks that the column tables, the column enumerators and the control registry agree with one
 * another and with the in-memory window. Code elsewhere addresses cells by enumerator and controls
 * by name, so nothing but these checks ties a number to its caption or a name to its kind. The
 * last test joins both halves: it declares the main window from the tables and then queries it by
 * the same names.
 */
#include "collect/ListColumns.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "collect/MainWindowControls.h"
#include "platform/MemoryWindow.h"

namespace corvanta {
namespace {

// The columns the code reads and writes by enumerator must sit under the caption the user sees
// there: an enumerator out of order would put a status under "采集数量".
TEST(ListColumnsTest, EnumeratorsNameTheirCaptions) {
    // The column is held as a plain int so that enumerators of different lists fit one table. A
    // column added to a list in the middle shifts those after it, and its neighbours' cases fail
    // here.
    const struct {
        std::string_view list;
        int column;
        std::string_view caption;
    } cases[] = {
        {whole_shop::TaskList::kName, whole_shop::TaskList::kUserId, "用户ID"},
        {whole_shop::TaskList::kName, whole_shop::TaskList::kShopCount, "商品数"},
        {whole_shop::TaskList::kName, whole_shop::TaskList::kStatus, "执行状态"},
        {whole_shop::TaskList::kName, whole_shop::TaskList::kSeen, "采集数量"},
        {whole_shop::TaskList::kName, whole_shop::TaskList::kRejected, "过滤数量"},
        {whole_shop::TaskList::kName, whole_shop::TaskList::kKept, "符合数量"},
        {whole_shop::ResultList::kName, whole_shop::ResultList::kSales, "销量"},
        {whole_shop::ResultList::kName, whole_shop::ResultList::kUserId, "用户ID"},
        {whole_shop::ResultList::kName, whole_shop::ResultList::kImage, "图片"},
        {selection_pool::TaskList::kName, selection_pool::TaskList::kKeyword, "关键词"},
        {selection_pool::TaskList::kName, selection_pool::TaskList::kStatus, "执行状态"},
        {selection_pool::TaskList::kName, selection_pool::TaskList::kTotal, "采集数量"},
        {selection_pool::ResultList::kName, selection_pool::ResultList::kSales30Days, "30天销量"},
        {selection_pool::ResultList::kName, selection_pool::ResultList::kPromoters, "同行上架次数"},
        {selection_pool::ResultList::kName, selection_pool::ResultList::kShopProductCount, "商品数"},
        {selection_pool::ResultList::kName, selection_pool::ResultList::kKeyword, "关键词"},
        {share_links::LinkList::kName, share_links::LinkList::kId, "ID"},
        {product_analysis::ProductList::kName, product_analysis::ProductList::kLink, "ID"},
        {product_analysis::ProductList::kName, product_analysis::ProductList::kTitle, "标题"},
        {product_analysis::ProductList::kName, product_analysis::ProductList::kShopProducts, "店铺商品数"},
        {product_analysis::ProductList::kName, product_analysis::ProductList::kShopId, "店铺id"},
        {product_analysis::ProductList::kName, product_analysis::ProductList::kStatus, "状态"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.list) + " " + std::to_string(c.column));
        const std::vector<std::string> titles = ColumnTitles(c.list);
        // Guards the index on the next line. The cast also turns a negative column into a huge
        // number, which fails here instead of reading outside the vector.
        ASSERT_LT(static_cast<std::size_t>(c.column), titles.size());
        EXPECT_EQ(titles[static_cast<std::size_t>(c.column)], c.caption);
        // Column 0 holds the row number in these lists, so data columns start at 1.
        EXPECT_EQ(titles.front(), "序号");
    }
}

TEST(ListColumnsTest, EveryListHasItsColumnsAndTheLinkCaptionNamesTheHost) {
    ASSERT_EQ(ListNames().size(), 8u);
    for (const std::string& list : ListNames()) EXPECT_FALSE(ColumnsOf(list).empty()) << list;
    // An unknown list gives no columns rather than an error. That is why the loop above insists on
    // non-empty columns: a name missing from the table would otherwise pass unnoticed.
    EXPECT_TRUE(ColumnsOf("list_没有").empty());

    const std::vector<ListColumn> task = ColumnsOf(whole_shop::TaskList::kName);
    // A count column is right-aligned and the status text is not; indexing by enumerator works
    // because ColumnsOf returns the columns in display order.
    EXPECT_EQ(task[whole_shop::TaskList::kSeen].width, 80);
    EXPECT_TRUE(task[whole_shop::TaskList::kSeen].rightAligned);
    EXPECT_FALSE(task[whole_shop::TaskList::kStatus].rightAligned);

    using share_links::LinkList;
    // The host argument goes into the link caption; when it is left out, the caption falls back to
    // v.example. The width belongs to the column and is read without any host.
    EXPECT_EQ(ColumnTitles(LinkList::kName, "s.example.net")[LinkList::kLink],
              "链接 (格式 https://s.example.net/XXXXXX 支持整段复制)");
    EXPECT_EQ(ColumnTitles(LinkList::kName)[LinkList::kLink], "链接 (格式 https://v.example/XXXXXX 支持整段复制)");
    EXPECT_EQ(ColumnsOf(LinkList::kName)[LinkList::kLink].width, 600);
}

TEST(ListColumnsTest, TheRegistryNamesEachControlOnce) {
    std::vector<std::string_view> names;
    for (const ControlName& control : main_window::kControls) names.push_back(control.name);
    // adjacent_find compares neighbours only, so the names must be sorted first for a repeated
    // name to be found.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// The in-memory main window takes every declared name with its kind, and the lists' titles.
TEST(ListColumnsTest, DeclaredMainWindowKnowsEveryControlAndList) {
    MemoryWindow window;
    // The host given here must match the one passed to ColumnTitles below, or the link list's
    // caption would differ.
    DeclareMainWindow(window, "s.example.net");
    for (const std::string& list : ListNames()) {
        EXPECT_EQ(window.ColumnTitles(list), ColumnTitles(list, "s.example.net")) << list;
        EXPECT_EQ(window.RowCount(list), 0);
    }
    for (const ControlName& control : main_window::kControls) {
        // Each kind is asked through the getter that fits it, and the expected values are the
        // untouched state: -1 for a combo box with nothing selected, unchecked, progress 0,
        // enabled. A kind without its own case falls to the default and must answer Text with an
        // empty string.
        switch (control.kind) {
            case ControlKind::ComboBox:
                EXPECT_EQ(window.CurrentIndex(control.name), -1);
                break;
            case ControlKind::CheckBox:
                EXPECT_FALSE(window.IsChecked(control.name));
                break;
            case ControlKind::ProgressBar:
                EXPECT_EQ(window.Progress(control.name), 0);
                break;
            case ControlKind::List:
            case ControlKind::Tab:
                EXPECT_TRUE(window.IsEnabled(control.name));
                break;
            default:
                EXPECT_EQ(window.Text(control.name), "");
        }
    }
}

}  // namespace
}  // namespace corvanta
