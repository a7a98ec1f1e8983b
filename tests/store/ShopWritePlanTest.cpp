// What a shop write says before it starts and the rows it then acts on, in a window in memory.
#include <gtest/gtest.h>

#include "collect/ListColumns.h"
#include "platform/MemoryWindow.h"
#include "store/ShopWritePlan.h"
#include "store/StoreControls.h"

namespace corvanta::testing {
namespace {

using namespace store;

// Cells hold yuan and are priced in cents: 46.89 is 4689, times 0.95 is 4454.55, rounded down to
// 44.54. 0.5 would end at -50 cents, so the text says the SKU stays out. A cell that is no plain
// price, such as one with three decimals or a bare point at the end, gives no example at all.
TEST(FlashSalePriceExampleTest, PricedAsTheCreationPricesASku) {
    struct Case {
        const char* cell;
        int percent;
        const char* example;
    };
    for (const Case& c : {
             Case{"46.89", 95, "售价 ¥46.89 → 秒杀价 ¥44.54"},
             Case{"20", 95, "售价 ¥20.00 → 秒杀价 ¥19.00"},  // at least 1 yuan off
             Case{"19.9", 8, "售价 ¥19.90 → 秒杀价 ¥1.59"},
             Case{" 100 ", 57, "售价 ¥100.00 → 秒杀价 ¥57.00"},
             Case{"0.5", 95, "售价 ¥0.50 → 秒杀价不大于0，不参加秒杀"},
             Case{"", 95, ""},
             Case{"abc", 95, ""},
             Case{"1.999", 95, ""},
             Case{"-3", 95, ""},
             Case{"3.", 95, ""},
         }) {
        EXPECT_EQ(FlashSalePriceExample(c.cell, c.percent), c.example) << c.cell << " at " << c.percent;
    }
}

class ShopWritePlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The controls have to be declared before their texts are set.
        DeclareMainWindow(window_);
        window_.SetText(kDiscountBox, "95");
        window_.SetText(kCreationPauseBox, "250");
        window_.SetText(kCancellationPauseBox, "1000");
    }
    void AddProducts(const std::vector<std::string>& prices) {
        // The price is the sixth cell, the one the example in the question is worked out from.
        for (const std::string& price : prices)
            window_.AppendRow(kProductList, {"", "1", "t", "0", "0", price, "", ""});
    }
    MemoryWindow window_;
    // Built from window_, so it has to be declared after it; members are created in that order and
    // destroyed in reverse.
    std::unique_ptr<WindowPort> port_ = window_.PortFor();
};

TEST_F(ShopWritePlanTest, TheSelectionOrElseEveryRow) {
    AddProducts({"1", "2", "3", "4"});
    // Starts as true so that the check below proves the call writes false.
    bool selected = true;
    EXPECT_EQ(RowsToActOn(*port_, kProductList, &selected), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(selected);
    // The result is sorted and free of duplicates. A selection with only rows beyond the list
    // counts as none, so every row is taken.
    window_.SelectRows(kProductList, {3, 1, 1, 9});  // a row beyond the list is not there to act on
    EXPECT_EQ(RowsToActOn(*port_, kProductList, &selected), (std::vector<int>{1, 3}));
    EXPECT_TRUE(selected);
    window_.SelectRows(kProductList, {9});
    EXPECT_EQ(RowsToActOn(*port_, kProductList, &selected), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(selected);
}

TEST_F(ShopWritePlanTest, TheQuestionsSayWhatWillBeSent) {
    AddProducts({"46.89", "20"});
    window_.SelectRows(kProductList, {0});
    // One queued answer serves one question; with none queued the answer is no.
    window_.QueueAnswer(true);
    EXPECT_TRUE(ConfirmCreation(*port_));
    EXPECT_EQ(window_.Questions().back(),
              "将为选中的 1 个商品（只处理选中的行）创建秒杀活动。\n秒杀折扣：95%，例如第一行 售价 ¥46.89 → 秒杀价 "
              "¥44.54\n每个商品之后暂停 250 毫秒。\n是否开始？");

    window_.SelectRows(kProductList, {});
    // 4689 x 0.08 is 375.12, shown as 3.75. A discount under 50 percent adds a warning line to the
    // question.
    window_.SetText(kDiscountBox, "8");
    EXPECT_FALSE(ConfirmCreation(*port_));  // answered no
    EXPECT_EQ(window_.Questions().back(),
              "将为全部 2 个商品创建秒杀活动。\n秒杀折扣：8%，例如第一行 售价 ¥46.89 → 秒杀价 ¥3.75\n"
              "折扣低于5折，请确认\n每个商品之后暂停 250 毫秒。\n是否开始？");

    window_.AppendRow(kFlashSaleList, {"0", "136", "1", "t", ""}, false);
    window_.QueueAnswer(true);
    EXPECT_TRUE(ConfirmCancellation(*port_));
    EXPECT_EQ(window_.Questions().back(), "将取消全部 1 个秒杀活动。\n每个活动之后暂停 1000 毫秒。\n是否开始？");
}

TEST_F(ShopWritePlanTest, NothingToActOnOrAnUnusableDiscountAsksNothing) {
    // False here does not mean the user declined: no question was asked, and a notice gives the
    // reason.
    EXPECT_FALSE(ConfirmCreation(*port_));
    EXPECT_FALSE(ConfirmCancellation(*port_));
    AddProducts({"46.89"});
    window_.SetText(kDiscountBox, "95%");
    EXPECT_FALSE(ConfirmCreation(*port_));
    EXPECT_TRUE(window_.Questions().empty());
    // Compares the full list, so each refused call must leave exactly one notice, in the order of
    // the calls.
    EXPECT_EQ(window_.Notices(),
              (std::vector<std::string>{std::string(kNoProductsMessage), std::string(kNoSalesMessage),
                                        "秒杀折扣必须是1到99之间的整数（例如95表示售价的95%），当前为“95%”"}));
}

}  // namespace
}  // namespace corvanta::testing
