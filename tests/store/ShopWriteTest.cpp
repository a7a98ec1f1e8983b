// Shop writes happen at most once: lost answers are checked with the console before anything is
// sent again, a stop never cuts a write on the wire, and only the console's success form counts.
#include <map>
#include <mutex>

#include "StoreFixture.h"
#include "net/NetworkSettings.h"
#include "store/FlashSaleCancellation.h"
#include "store/FlashSaleCreation.h"
#include "store/FlashSaleListing.h"
#include "store/ShopWrite.h"

namespace corvanta::testing {
namespace {

using namespace store;

// The journal as a run sees it, kept in memory.
class RecordingLog final : public StoreWriteLog {
public:
    bool Intent(int row, const std::vector<std::string>& cells, std::string_view earlierSales) override {
        const std::lock_guard lock(mutex_);
        intents[row] = {cells, std::string(earlierSales)};
        return acceptIntents;
    }
    void Outcome(int row, const std::vector<std::string>& cells) override {
        const std::lock_guard lock(mutex_);
        outcomes[row] = cells;
    }
    std::map<int, std::pair<std::vector<std::string>, std::string>> intents;
    std::map<int, std::vector<std::string>> outcomes;
    bool acceptIntents = true;

private:
    std::mutex mutex_;
};

// Requests end after a short deadline here (none given: the usual one), so that an answer held
// back counts as lost.
class ShortDeadline {
public:
    explicit ShortDeadline(int ms) : saved_(CurrentNetworkSettings()) {
        NetworkSettings settings = saved_;
        if (ms > 0) settings.requestDeadlineMs = ms;
        SetNetworkSettings(settings);
    }
    ShortDeadline(const ShortDeadline&) = delete;
    ShortDeadline& operator=(const ShortDeadline&) = delete;
    ~ShortDeadline() { SetNetworkSettings(saved_); }

private:
    NetworkSettings saved_;
};

class ShopWriteTest : public StoreTest {
protected:
    static int StockedProduct() {
        for (int i = 0;; ++i) {
            if (i != 2 && Sim().MerchantProduct(i)->stock >= 2) return i;
        }
    }
    static std::vector<sim::FlashSaleInfo> RunningSalesOf(long long itemId) {
        std::vector<sim::FlashSaleInfo> running;
        for (const sim::FlashSaleInfo& sale : Sim().FlashSales()) {
            if (sale.itemId == itemId && sale.status == 1) running.push_back(sale);
        }
        return running;
    }
};

struct WriteFault {
    const char* name;
    sim::FaultRule rule;
    std::size_t sends;  // write requests the console gets
    bool checked;       // the outcome comes from asking the console
};

// A stalled answer needs a deadline short of the stall; every other fault keeps the usual one
// (0), so that a slow machine (sanitizers, other work) never turns it into a time-out.
int DeadlineMsFor(const WriteFault& fault) {
    return fault.rule.kind == sim::FaultKind::StallAfterCommit ? fault.rule.delayMs / 3 : 0;
}

// Faults on the one write request of a run: after the console did the write (the answer is lost
// and the console is asked), and before it (the console shows nothing, so it is sent again).
const std::vector<WriteFault>& WriteFaults() {
    static const std::vector<WriteFault> faults = {
        {"reset after the write", {.kind = sim::FaultKind::ResetAfterCommit, .times = 1}, 1, true},
        {"stall after the write", {.kind = sim::FaultKind::StallAfterCommit, .times = 1, .delayMs = 9000}, 1, true},
        {"502 after the write", {.kind = sim::FaultKind::ServerErrorAfterCommit, .times = 1, .status = 502}, 1, true},
        {"answer cut short after the write", {.kind = sim::FaultKind::TruncatedBody, .times = 1}, 1, true},
        {"reset before the write", {.kind = sim::FaultKind::ConnectionReset, .times = 1}, 2, false},
        {"503 before the write", {.kind = sim::FaultKind::ServerError, .times = 1, .status = 503}, 2, false},
        {"429", {.kind = sim::FaultKind::TooManyRequests, .times = 1}, 2, false},
    };
    return faults;
}

TEST_F(ShopWriteTest, ALostCreationAnswerIsCheckedAndExactlyOneSaleExists) {
    const sim::Product p = *Sim().MerchantProduct(StockedProduct());
    for (const WriteFault& fault : WriteFaults()) {
        SCOPED_TRACE(fault.name);
        const ShortDeadline deadline(DeadlineMsFor(fault));
        Sim().ClearFlashSales();
        Server().ClearRequests();
        window_.PortFor()->ClearRows(kProductList);
        AddProductRow(std::to_string(p.itemId));
        sim::FaultRule rule = fault.rule;
        rule.pathPrefix = kCreatePath;
        Server().AddFault(rule);
        RecordingLog log;
        RunWorker([&](WindowPort& port, const CollectorConfig&) { FlashSaleCreation(port, store_, session_, &log); });
        const auto running = RunningSalesOf(p.itemId);
        ASSERT_EQ(running.size(), 1u);
        EXPECT_EQ(SettledRequestCount(kCreatePath), fault.sends);
        if (fault.checked) {
            EXPECT_EQ(ProductStatus(0), std::string(kCreated) + std::to_string(running[0].mrId) + "（已核对）");
        } else {
            EXPECT_EQ(ProductStatus(0).rfind(kCreated, 0), 0u) << ProductStatus(0);
        }
        EXPECT_EQ(log.intents.at(0).first[kProductStatus], kOutcomeUnknown);
        EXPECT_EQ(log.outcomes.at(0)[kProductStatus], ProductStatus(0));
        EXPECT_EQ(window_.StatusText(), "创建完成：成功 1，失败 0");
    }
}

TEST_F(ShopWriteTest, ALostCancellationAnswerIsCheckedAndTheSaleEndsOnce) {
    for (const WriteFault& fault : WriteFaults()) {
        SCOPED_TRACE(fault.name);
        const ShortDeadline deadline(DeadlineMsFor(fault));
        Sim().ClearFlashSales();
        Sim().AddRunningFlashSales(1);
        Run(FlashSaleListing);
        Server().ClearRequests();
        sim::FaultRule rule = fault.rule;
        rule.pathPrefix = kCancelPath;
        Server().AddFault(rule);
        Run(FlashSaleCancellation);
        EXPECT_EQ(Sim().FlashSales().at(0).status, 3);
        EXPECT_EQ(SettledRequestCount(kCancelPath), fault.sends);
        EXPECT_EQ(SaleStatus(0), fault.checked ? "执行完成（已核对）" : std::string(kCancelled));
        EXPECT_EQ(window_.StatusText(), "取消完成：成功 1，失败 0");
    }
}

TEST_F(ShopWriteTest, WhenTheConsoleCannotBeAskedTheOutcomeStaysUnknown) {
    const sim::Product p = *Sim().MerchantProduct(StockedProduct());
    AddProductRow(std::to_string(p.itemId));
    // The listing the run starts with answers; the one asked after the lost answer does not.
    Server().AddFault({.kind = sim::FaultKind::ResetAfterCommit, .pathPrefix = kCreatePath, .times = 1});
    Server().AddFault({.kind = sim::FaultKind::Delay, .pathPrefix = kManagePath, .times = 1});
    Server().AddFault({.kind = sim::FaultKind::HtmlInsteadOfJson, .pathPrefix = kManagePath});
    Run(FlashSaleCreation);
    EXPECT_EQ(ProductStatus(0).rfind("结果未知: ", 0), 0u) << ProductStatus(0);
    EXPECT_NE(ProductStatus(0).find("秒杀列表无法读取: 响应不是JSON"), std::string::npos) << ProductStatus(0);
    EXPECT_EQ(RequestsTo(kCreatePath).size(), 1u);
    EXPECT_EQ(RunningSalesOf(p.itemId).size(), 1u);
    EXPECT_EQ(window_.StatusText(), "创建完成：成功 0，失败 1");
}

TEST_F(ShopWriteTest, AStopWaitsForTheWriteOnTheWireAndRecordsItsOutcome) {
    for (int i = 0; i < 3; ++i) AddProductRow(std::to_string(Sim().MerchantProduct(i)->itemId));
    const long long first = Sim().MerchantProduct(0)->itemId;
    Server().AddFault({.kind = sim::FaultKind::Delay, .pathPrefix = kCreatePath, .times = 1, .delayMs = 400});
    RecordingLog log;
    const auto outcome =
        StopMidway([&](WindowPort& port, const CollectorConfig&) { FlashSaleCreation(port, store_, session_, &log); },
                   kProductList, kProductList, [&] { return !RequestsTo(kCreatePath).empty(); });
    EXPECT_EQ(outcome.afterEnd, outcome.atStop);
    EXPECT_EQ(SettledRequestCount(kCreatePath), 1u);
    ASSERT_EQ(RunningSalesOf(first).size(), 1u);
    // The answer arrived after the stop: the journal has it, nothing else was sent.
    ASSERT_EQ(log.outcomes.count(0), 1u);
    EXPECT_EQ(log.outcomes.at(0)[kProductStatus].rfind(kCreated, 0), 0u) << log.outcomes.at(0)[kProductStatus];
    EXPECT_EQ(log.intents.size(), 1u);
}

TEST_F(ShopWriteTest, OnlyTheConsolesSuccessFormCountsAsCancelled) {
    Sim().AddRunningFlashSales(1);
    Run(FlashSaleListing);
    struct Case {
        const char* answer;
        const char* status;
    };
    for (const Case& c :
         {Case{"{}", "取消失败: 响应中没有成功结果"}, Case{"[]", "取消失败: 响应中没有成功结果"},
          Case{"1", "取消失败: 响应中没有成功结果"}, Case{R"({"error_msg":""})", "取消失败: 响应中没有成功结果"},
          Case{R"({"result":2})", "取消失败: result 2"},
          Case{R"({"result":1,"error_msg":"活动已结束"})", "取消失败: 活动已结束"},
          Case{R"({"result":1})", "执行完成"}}) {
        SCOPED_TRACE(c.answer);
        Server().ClearFaults();
        Server().AddFault({.kind = sim::FaultKind::FixedAnswer, .pathPrefix = kCancelPath, .body = c.answer});
        Run(FlashSaleCancellation);
        EXPECT_EQ(SaleStatus(0), c.status);
    }
}

TEST_F(ShopWriteTest, AnExpiredLoginStopsAtItsRowAndTheNextRunGoesOnFromThere) {
    const int rows = 5;
    for (int i = 0; i < rows; ++i) AddProductRow(std::to_string(Sim().MerchantProduct(i)->itemId));
    // The run-start listing, then two requests a row: the session ends at the third row's detail.
    Sim().ExpireMerchantSessionsAfter(1 + 2 * 2);
    window_.SetText(kCreateButton, "停止");
    Run(FlashSaleCreation);
    ASSERT_EQ(window_.Notices().size(), 1u);
    EXPECT_EQ(window_.Notices()[0], LoginExpiredNotice(2));
    EXPECT_EQ(ProductStatus(2), "");
    EXPECT_EQ(RequestsTo(kCreatePath).size(), 2u);
    EXPECT_EQ(window_.Caption(kCreateButton), kCreateCaption);
    session_.Replace(Sim().MerchantLogin());
    Server().ClearRequests();
    Run(FlashSaleCreation);
    const auto created = RequestsTo(kCreatePath);
    ASSERT_EQ(created.size(), 3u);
    EXPECT_NE(created[0].body.find(std::to_string(Sim().MerchantProduct(2)->itemId)), std::string::npos);
    EXPECT_EQ(window_.Notices().size(), 1u);
    // Once through, a run starts at the first row again.
    Server().ClearRequests();
    Run(FlashSaleCreation);
    EXPECT_EQ(RequestsTo(kCreatePath).size(), static_cast<std::size_t>(rows));
}

TEST_F(ShopWriteTest, AJournalThatRefusesTheIntentSendsNothing) {
    AddProductRow(std::to_string(Sim().MerchantProduct(StockedProduct())->itemId));
    RecordingLog log;
    log.acceptIntents = false;
    RunWorker([&](WindowPort& port, const CollectorConfig&) { FlashSaleCreation(port, store_, session_, &log); });
    EXPECT_TRUE(RequestsTo(kCreatePath).empty());
    EXPECT_TRUE(log.outcomes.empty());
}

// A console of the test's own that names other products or sales in its answers.
class ShopWriteOwnConsoleTest : public WithOwnRoutes<ShopWriteTest> {};

TEST_F(ShopWriteOwnConsoleTest, ASaleOfAnotherProductOrOneThatRanBeforeIsNoProof) {
    const sim::Product p = *Sim().MerchantProduct(StockedProduct());
    const sim::Product other = *Sim().MerchantProduct(p.itemId == Sim().MerchantProduct(0)->itemId ? 3 : 0);
    // The listing shows a sale of another product only; the creation's answer is lost before the
    // console took it.
    Server().Route(store_.merchantHost, "POST", kManagePath, [&](const sim::SimRequest&) {
        return sim::SimResponse::Json(R"({"result":1,"data":[{"mrId":77,"productInfo":{"relItemId":)" +
                                      std::to_string(other.itemId) + R"(,"itemTitle":"x"}}]})");
    });
    Server().AddFault({.kind = sim::FaultKind::ConnectionReset, .pathPrefix = kCreatePath});
    AddProductRow(std::to_string(p.itemId));
    Run(FlashSaleCreation);
    EXPECT_EQ(ProductStatus(0), "创建失败: 连接被服务器重置");
    EXPECT_EQ(RequestsTo(kCreatePath).size(), 3u);

    // A sale of this product that ran before the run is not this run's creation either.
    Server().Route(store_.merchantHost, "POST", kManagePath, [&](const sim::SimRequest&) {
        return sim::SimResponse::Json(R"({"result":1,"data":[{"mrId":88,"productInfo":{"relItemId":)" +
                                      std::to_string(p.itemId) + R"(,"itemTitle":"x"}}]})");
    });
    Server().ClearRequests();
    RecordingLog log;
    RunWorker([&](WindowPort& port, const CollectorConfig&) { FlashSaleCreation(port, store_, session_, &log); });
    EXPECT_EQ(ProductStatus(0), "创建失败: 连接被服务器重置");
    EXPECT_EQ(log.intents.at(0).second, "88");
}

TEST_F(ShopWriteOwnConsoleTest, ADetailNamingAnotherProductIsNotSent) {
    const sim::Product p = *Sim().MerchantProduct(StockedProduct());
    Server().Route(store_.appHost, "GET", kDetailPath, [&](const sim::SimRequest&) {
        return sim::SimResponse::Json(
            R"({"result":1,"data":{"itemId":1234,"title":"t","skuList":[{"skuId":1,"skuSalePrice":5000,"skuStock":4}]}})");
    });
    AddProductRow(std::to_string(p.itemId));
    Run(FlashSaleCreation);
    EXPECT_EQ(ProductStatus(0), "读取商品详情失败: 响应中的商品ID（1234）与本行不符");
    EXPECT_TRUE(RequestsTo(kCreatePath).empty());
}

}  // namespace
}  // namespace corvanta::testing
