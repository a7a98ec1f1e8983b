/*
 * Runs ShopCollector against a simulated shelf endpoint and checks the two lists it writes. Task
 * rows supply the user IDs and receive status and counters, kept products go to the result list,
 * and text boxes hold the page limit and the price and sales ranges. The status is also the state
 * between runs: a finished row is skipped, a failed one is tried again, and one that names its
 * finished pages goes on from the next page. Tests therefore set rows, boxes and faults before the
 * worker starts, and read rows and recorded requests after it. The helpers for sales texts, ranges
 * and page status are also tested alone.
 */
#include "collect/ShopCollector.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "CollectorFixture.h"
#include "collect/SalesRange.h"
#include "collect/WholeShopControls.h"
#include "journal/Journal.h"
#include "journal/JournalFeed.h"
#include "journal/JournalWriter.h"

namespace corvanta::testing {
namespace {

namespace tab = whole_shop;
using whole_shop::ResultList;
using whole_shop::TaskList;

// Picks the shelf requests out of the server's record and limits the fixed answers to that path.
constexpr const char* kShelfPath = "/rest/app/gmp/main/ks/program/shelf/list";

class ShopCollectorTest : public CollectorTest {
protected:
    // Wide ranges and one page are the starting point, so a test changes only the box it is about.
    // The lower price has to be 0 because some prices sent as text read as 0.
    void SetUp() override {
        CollectorTest::SetUp();
        window_.SetText(tab::kPriceLow, "0");
        window_.SetText(tab::kPriceHigh, "999999");
        window_.SetText(tab::kSalesLow, "0");
        window_.SetText(tab::kSalesHigh, "999999");
        window_.SetText(tab::kPages, "1");
    }
    // The row gets all kCount cells so that columns can be filled by index. An empty status leaves
    // the shop to be collected.
    void AddShop(const std::string& userId, const std::string& status = {}) {
        std::vector<std::string> cells(TaskList::kCount);
        cells[TaskList::kUserId] = userId;
        cells[TaskList::kStatus] = status;
        window_.AppendRow(TaskList::kName, std::move(cells));
    }
    // Both bounds are inclusive and the first match is taken, so equal bounds give the same shop.
    // Tests choose the bounds for the number of pages at 50 products a page: 51 to 140 products
    // make two or three pages.
    const sim::Shop& ShopWithProducts(int low, int high) {
        const auto& shops = Sim().Goods().Shops();
        const auto found = std::find_if(shops.begin(), shops.end(), [&](const sim::Shop& shop) {
            return shop.productCount >= low && shop.productCount <= high;
        });
        EXPECT_NE(found, shops.end());
        return *found;
    }
    std::string Status(int row) { return window_.Cell(TaskList::kName, row, TaskList::kStatus); }
};

TEST_F(ShopCollectorTest, CollectsFirstPageOfEachShopWithCountsAndWireForm) {
    // With 60 or more products the first page is full, so the seen counter stops at 50 while the
    // shop count shows the whole shop.
    const sim::Shop& first = ShopWithProducts(60, 400);
    const sim::Shop& second = Sim().Goods().Shops().back();
    AddShop(first.userId);
    AddShop(second.userId);
    RunWorker(ShopCollector);

    const auto tasks = window_.Rows(TaskList::kName);
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0][TaskList::kShopCount], std::to_string(first.productCount));
    EXPECT_EQ(tasks[0][TaskList::kStatus], "采集完成");
    EXPECT_EQ(tasks[0][TaskList::kSeen], "50");
    EXPECT_EQ(tasks[1][TaskList::kStatus], "采集完成");
    const auto results = window_.Rows(ResultList::kName);
    ASSERT_FALSE(results.empty());
    // Both shops append to one result list, so its length must be the sum of their kept counters.
    ASSERT_EQ(results.size(),
              static_cast<std::size_t>(std::stoi(tasks[0][TaskList::kKept]) + std::stoi(tasks[1][TaskList::kKept])));
    EXPECT_EQ(results[0][ResultList::kNumber], "1");
    EXPECT_EQ(results[0][ResultList::kUserId], first.userId);
    // A backward search from position 0 can only match at the start, which makes this a prefix
    // check. The item ID that follows differs by product.
    EXPECT_EQ(results[0][ResultList::kLink].rfind(
                  "https://" + config_.appHost + "/page/kwaishop-goods-detail-h5-vue/detail?id=", 0),
              0u);
    // Progress counts task rows, not pages or products.
    EXPECT_EQ(window_.Progress(tab::kProgress), 2);
    EXPECT_EQ(window_.ProgressMaximum(tab::kProgress), 2);

    const auto requests = RequestsTo(kShelfPath);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    // The query is compared as one text, so the order of the parameters is checked as well.
    EXPECT_EQ(requests[0].query, "__NS_sig3=" + config_.shelfSignature + "&userId=" + first.userId + "&page=1");
    // The label in front of the configured cookie text never reaches the wire.
    EXPECT_EQ(requests[0].HeaderValue("Cookie"), config_.miniProgramCookie.substr(std::string("Cookie: ").size()));
}

TEST_F(ShopCollectorTest, PageLimitZeroReadsUntilAnEmptyPageAndNegativeReadsNothing) {
    const sim::Shop& shop = ShopWithProducts(51, 140);
    AddShop(shop.userId);
    window_.SetText(tab::kPages, "0");
    RunWorker(ShopCollector);
    // Rounds up: 51 products give (51 + 49) / 50 = 2 pages. Without a limit only an empty page
    // ends the shop, which costs one more request than there are pages.
    const int pages = (shop.productCount + 49) / 50;
    EXPECT_EQ(RequestsTo(kShelfPath).size(), static_cast<std::size_t>(pages + 1));
    EXPECT_EQ(window_.Cell(TaskList::kName, 0, TaskList::kSeen), std::to_string(shop.productCount));

    // The finished row would be skipped and the earlier requests counted again, so both are
    // cleared before the second half.
    window_.PortFor()->ClearRows(TaskList::kName);
    Server().ClearRequests();
    AddShop(shop.userId);
    window_.SetText(tab::kPages, "-1");
    RunWorker(ShopCollector);
    EXPECT_TRUE(RequestsTo(kShelfPath).empty());
    EXPECT_EQ(Status(0), "采集完成");
    // The shop count comes from an answer, so it stays empty when no page is asked for.
    EXPECT_EQ(window_.Cell(TaskList::kName, 0, TaskList::kShopCount), "");
}

TEST_F(ShopCollectorTest, SkipsFinishedRowsAndKeepsOldResultsOnNo) {
    window_.AppendRow(ResultList::kName, {"", "old"});
    AddShop(Sim().Goods().Shops()[0].userId, "采集完成");
    window_.QueueAnswer(false);
    RunWorker(ShopCollector);
    EXPECT_EQ(window_.Questions(), std::vector<std::string>{"是否清空当前内容?"});
    EXPECT_TRUE(RequestsTo(kShelfPath).empty());
    EXPECT_EQ(window_.RowCount(ResultList::kName), 1);
    // A skipped row still moves the progress on, so the bar reaches its end.
    EXPECT_EQ(window_.Progress(tab::kProgress), 1);
}

TEST_F(ShopCollectorTest, RangesFilterEveryProduct) {
    // At least 50 products fill the single page, so kept and rejected must add up to 50.
    AddShop(ShopWithProducts(50, 400).userId);
    window_.SetText(tab::kPriceLow, "0");
    window_.SetText(tab::kPriceHigh, "0");  // only products whose price reads as 0 (prices sent as text)
    RunWorker(ShopCollector);
    const auto task = window_.Rows(TaskList::kName)[0];
    EXPECT_EQ(std::stoi(task[TaskList::kRejected]) + std::stoi(task[TaskList::kKept]), 50);
    // A price text that opens with a quotation mark does not begin with a number and reads as 0,
    // which is how it passes a range of 0 to 0.
    for (const auto& row : window_.Rows(ResultList::kName))
        EXPECT_EQ(row[ResultList::kPrice].front(), '"') << row[ResultList::kPrice];
}

// A port that lowers the top price to nothing once `products` products have read their ranges,
// as a user editing the box in the middle of a page would.
class EditingPort final : public WindowPort {
public:
    // Keeps references to both objects and owns neither, so they must outlive this port.
    EditingPort(WindowPort& inner, MemoryWindow& window, int products)
        : inner_(inner), window_(window), left_(products) {}
    // Depends on the collector reading its ranges with one call for each product. With 10
    // products, the first ten calls find 10 down to 1 and pass straight through. The eleventh
    // finds 0, writes the new limit and only then reads, so the eleventh product is already judged
    // by it. After that the counter is negative and the edit does not repeat.
    void ReadTexts(std::span<const std::string_view> controls, std::span<std::string> texts) override {
        if (left_-- == 0) window_.SetText(tab::kPriceHigh, "-1");
        inner_.ReadTexts(controls, texts);
    }
    // The other calls go through unchanged, so the edit is the only difference from an ordinary
    // run.
    std::string Text(std::string_view c) override { return inner_.Text(c); }
    int CurrentIndex(std::string_view c) override { return inner_.CurrentIndex(c); }
    bool IsChecked(std::string_view c) override { return inner_.IsChecked(c); }
    int RowCount(std::string_view l) override { return inner_.RowCount(l); }
    std::string Cell(std::string_view l, int r, int c) override { return inner_.Cell(l, r, c); }
    void AppendRow(std::string_view l, std::vector<std::string> cells, bool numbered) override {
        inner_.AppendRow(l, std::move(cells), numbered);
    }
    void SetCell(std::string_view l, int r, int c, std::string t) override { inner_.SetCell(l, r, c, std::move(t)); }
    void ClearRows(std::string_view l) override { inner_.ClearRows(l); }
    void SetCaption(std::string_view b, std::string t) override { inner_.SetCaption(b, std::move(t)); }
    void SetEnabled(std::string_view c, bool e) override { inner_.SetEnabled(c, e); }
    void SetProgressMaximum(std::string_view b, int m) override { inner_.SetProgressMaximum(b, m); }
    void SetProgress(std::string_view b, int p) override { inner_.SetProgress(b, p); }
    bool AskYesNo(std::string_view q) override { return inner_.AskYesNo(q); }
    void Notify(std::string_view m) override { inner_.Notify(m); }
    std::string ClipboardText() override { return inner_.ClipboardText(); }
    void SetClipboardText(std::string t) override { inner_.SetClipboardText(std::move(t)); }

private:
    WindowPort& inner_;
    MemoryWindow& window_;
    int left_;
};

TEST_F(ShopCollectorTest, ARangeEditAppliesFromTheNextProduct) {
    AddShop(ShopWithProducts(50, 400).userId);
    RunWorker([&](WindowPort& port, const CollectorConfig& config) {
        // Wraps the port that the worker was given, so ShopCollector sees the edit through its
        // usual interface. The wrapper lives until the collector returns.
        EditingPort editing(port, window_, 10);
        ShopCollector(editing, config);
    });
    const auto task = window_.Rows(TaskList::kName)[0];
    EXPECT_EQ(task[TaskList::kKept], "10");      // kept before the edit
    EXPECT_EQ(task[TaskList::kRejected], "40");  // rejected after it
    EXPECT_EQ(window_.RowCount(ResultList::kName), 10);
}

TEST_F(ShopCollectorTest, FailedPagesMarkTheRowFailedAndTheNextRunFinishesIt) {
    for (const sim::FaultKind kind : FailingFaults()) {
        SCOPED_TRACE(FaultName(kind));
        // A finished row would be skipped, and results from the fault before would spoil the
        // expected count of 0.
        window_.PortFor()->ClearRows(TaskList::kName);
        window_.PortFor()->ClearRows(ResultList::kName);
        AddShop(Sim().Goods().Shops()[2].userId);
        Server().AddFault({.kind = kind, .host = config_.miniProgramHost, .status = 503});
        RunWorker(ShopCollector);
        EXPECT_EQ(Status(0).rfind("采集失败", 0), 0u) << Status(0);
        EXPECT_EQ(window_.RowCount(ResultList::kName), 0);

        Server().ClearFaults();
        // The failed row is taken up again as it stands; nothing resets its status between the
        // runs.
        RunWorker(ShopCollector);
        EXPECT_EQ(Status(0), "采集完成");
        EXPECT_GT(window_.RowCount(ResultList::kName), 0);
    }
}

TEST_F(ShopCollectorTest, TransientFailuresAndSlowAnswersStillSucceed) {
    const auto& shops = Sim().Goods().Shops();
    // A short shelf keeps the trickled answer short.
    const sim::Shop& small = *std::min_element(
        shops.begin(), shops.end(), [](const auto& a, const auto& b) { return a.productCount < b.productCount; });
    // These rules fail once or twice and then let requests through, so a single run has to ask
    // again and still finish the shop.
    std::vector<sim::FaultRule> rules = {
        {.kind = sim::FaultKind::ServerError, .times = 2, .status = 502},
        {.kind = sim::FaultKind::TooManyRequests, .times = 1},
        {.kind = sim::FaultKind::ConnectionReset, .times = 1},
    };
    rules.insert(rules.end(), SlowFaults().begin(), SlowFaults().end());
    for (const sim::FaultRule& rule : rules) {
        SCOPED_TRACE(FaultName(rule.kind));
        window_.PortFor()->ClearRows(TaskList::kName);
        AddShop(small.userId);
        sim::FaultRule scoped = rule;
        scoped.host = config_.miniProgramHost;
        Server().AddFault(scoped);
        RunWorker(ShopCollector);
        EXPECT_EQ(Status(0), "采集完成");
        Server().ClearFaults();
    }
}

TEST_F(ShopCollectorTest, WrongSessionIsAFailureNotADoneShop) {
    AddShop(Sim().Goods().Shops()[0].userId);
    config_.shelfSignature = std::string(56, '0');
    RunWorker(ShopCollector);
    // The colon belongs to the expected prefix, but the reason after it is left open.
    EXPECT_EQ(Status(0).rfind("采集失败: ", 0), 0u);
}

TEST_F(ShopCollectorTest, NothingChangesAfterAStop) {
    // At least 300 products make six or more pages, and the 50 ms pause spreads them out, so the
    // stop arrives while the first shop is still being read.
    const sim::Shop& shop = ShopWithProducts(300, 999);
    AddShop(shop.userId);
    AddShop(Sim().Goods().Shops()[1].userId);
    window_.SetText(tab::kPages, "0");
    config_.shelfPagePauseMs = 50;
    const auto outcome = StopMidway(ShopCollector, ResultList::kName, TaskList::kName,
                                    [&] { return window_.RowCount(ResultList::kName) > 0; });
    // Two empty lists would also be equal, so the comparison below needs at least one row.
    EXPECT_FALSE(outcome.atStop.empty());
    EXPECT_EQ(outcome.afterEnd, outcome.atStop);
    EXPECT_EQ(outcome.tasksAfterEnd, outcome.tasksAtStop);
    // The stopped shop is marked neither finished nor failed, but as still in progress.
    EXPECT_TRUE(outcome.tasksAfterEnd[0][TaskList::kStatus].starts_with("采集中"));
}

TEST_F(ShopCollectorTest, UserIdsAreEncodedAndInvalidOnesSendNothing) {
    const std::string real = Sim().Goods().Shops()[2].userId;
    // Sent as it stands, the ampersand would end the user ID and the rest would ask for page 3.
    AddShop(real + "&page=3");
    // Covers empty text, blanks at either end or inside, a control character, the ideographic and
    // no-break spaces, and bytes that are not UTF-8. One literal is split because a hex escape
    // takes in all hex digits after it, so 123 would become part of the escape.
    for (const char* invalid : {"", " ", "123 456", "123\t456", "123\x01",
                                "\xE3\x80\x80"
                                "123",
                                "123\xC2\xA0", "\xFF\xFE"}) {
        AddShop(invalid);
    }
    RunWorker(ShopCollector);
    const auto requests = RequestsTo(kShelfPath);
    ASSERT_EQ(requests.size(), 1u);
    // The whole text is the user ID, and page 1 is page 1.
    EXPECT_EQ(requests[0].QueryParam("userId"), real + "&page=3");
    EXPECT_EQ(requests[0].QueryParam("page"), "1");
    // QueryParam gives the decoded value; the raw query shows that the ampersand went out as %26
    // and the equals sign as %3D.
    EXPECT_NE(requests[0].query.find("userId=" + real + "%26page%3D3&page=1"), std::string::npos) << requests[0].query;
    for (int row = 1; row < window_.RowCount(TaskList::kName); ++row) EXPECT_EQ(Status(row), "用户ID无效") << row;
}

TEST_F(ShopCollectorTest, MissingCredentialsAreSaidOnceBeforeAnyRequest) {
    AddShop(Sim().Goods().Shops()[0].userId);
    AddShop(Sim().Goods().Shops()[1].userId);
    // A stated credentials problem is repeated in the status. Without one, an empty cookie gives
    // the general message.
    const struct {
        std::string problem, cookie, status;
    } cases[] = {
        {"缺少secrets.ini", "", "采集失败: 缺少secrets.ini"},
        {"", "", "采集失败: 未设置小程序凭据"},
    };
    for (const auto& c : cases) {
        config_.credentialsProblem = c.problem;
        config_.miniProgramCookie = c.cookie;
        // The second case runs over rows that failed in the first, so their old reason must be
        // replaced.
        RunWorker(ShopCollector);
        EXPECT_EQ(Status(0), c.status);
        EXPECT_EQ(Status(1), c.status);
    }
    EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(ShopCollectorTest, PricesAndCountsSentAsStringsReadAsNumbers) {
    AddShop(Sim().Goods().Shops()[0].userId);
    window_.SetText(tab::kPriceLow, "70");
    window_.SetText(tab::kPriceHigh, "80");
    // The item count comes as text, and IDs and prices come both as text and as numbers. In the
    // range 70 to 80, 79.90 and 75.5 are kept and 85 is rejected.
    Server().AddFault({.kind = sim::FaultKind::FixedAnswer,
                       .pathPrefix = kShelfPath,
                       .times = 1,
                       .body = R"({"result":1,"itemSize":"3","products":[)"
                               R"({"productTitle":"a","itemId":"101","productPrice":"79.90","volumeDesc":"已售5"},)"
                               R"({"productTitle":"b","itemId":102,"productPrice":"85","volumeDesc":"已售5"},)"
                               R"({"productTitle":"c","itemId":103,"productPrice":75.5,"volumeDesc":"已售5"}]})"});
    RunWorker(ShopCollector);
    const auto rows = window_.Rows(ResultList::kName);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][ResultList::kPrice], "79.90");
    // The expected ending is seven characters long. An ID sent as text must reach the link without
    // quotation marks.
    EXPECT_EQ(rows[0][ResultList::kLink].substr(rows[0][ResultList::kLink].size() - 7), "?id=101");
    EXPECT_EQ(rows[1][ResultList::kPrice], "75.5");
    EXPECT_EQ(window_.Cell(TaskList::kName, 0, TaskList::kShopCount), "3");
    EXPECT_EQ(window_.Cell(TaskList::kName, 0, TaskList::kRejected), "1");
}

// Hostile pages fail with their reason and add no row: a list of anything but objects, and a
// nesting deeper than the reader takes.
TEST_F(ShopCollectorTest, AHostilePageFailsAndAddsNoRows) {
    // A null status marks the one answer that must not fail: empty objects still make a valid
    // list. In the second case a good product stands before the bad entry and still adds no row,
    // so the whole list has to be checked before anything is appended.
    const std::pair<std::string, const char*> cases[] = {
        {R"({"result":1,"products":[{},{},{}]})", nullptr},
        {R"({"result":1,"products":[{"productTitle":"a"},1]})", "采集失败: 响应中的商品列表格式不对"},
        {R"({"result":1,"products":{"a":{}}})", "采集失败: 响应中的商品列表格式不对"},
        {R"({"result":1,"products":"x"})", "采集失败: 响应中的商品列表格式不对"},
        {R"({"result":1,"products":[[],[]]})", "采集失败: 响应中的商品列表格式不对"},
        {std::string(100000, '['), "采集失败: 响应不是JSON: 嵌套过深"},
    };
    for (const auto& [answer, status] : cases) {
        // One answer is 100000 characters long, so only its start goes into the trace.
        SCOPED_TRACE(answer.substr(0, 60));
        // Each case collects one new shop row; the earlier rows are done and stay as they are.
        const int row = window_.RowCount(TaskList::kName);
        const std::size_t results = window_.Rows(ResultList::kName).size();
        AddShop(Sim().Goods().Shops()[0].userId);
        Server().ClearFaults();
        Server().AddFault({.kind = sim::FaultKind::FixedAnswer, .pathPrefix = kShelfPath, .body = answer});
        RunWorker(ShopCollector);
        if (status) {
            EXPECT_EQ(Status(row), status);
            EXPECT_EQ(window_.Rows(ResultList::kName).size(), results);
        } else {
            EXPECT_EQ(Status(row).find("采集失败"), std::string::npos) << Status(row);
        }
    }
    Server().ClearFaults();
}

TEST(SalesRangeTest, SalesTextsAndInclusiveRanges) {
    // The units w, W and 万 multiply by 10000. What is left after the decimal point is cut, not
    // rounded: 1.23456w is 12345.6 and gives 12345, and 0.00005w is 0.5 and gives 0. A plus sign
    // after the unit is kept, blanks and leading zeros go, and text without digits gives 0. The
    // longest case has 24 digits, more than a 64-bit integer holds, so the result is a digit text.
    const struct {
        std::string_view text;
        std::string_view number;
    } kSales[] = {
        {"已售356", "356"},
        {"已售 356", "356"},
        {"已售5w", "50000"},
        {"已售1.2w", "12000"},
        {"已售1.25w", "12500"},
        {"已售0.5w", "5000"},
        {"已售10w+", "100000+"},
        {"已售10W+", "100000+"},
        {"已售1.2万", "12000"},
        {"已售3万+", "30000+"},
        {"已售0.00005w", "0"},
        {"已售1.23456w", "12345"},
        {"已售007", "7"},
        {"\u3000已售 2 w ", "20000"},
        {"已售12345678901234567890w", "123456789012345678900000"},
        {"356", "356"},
        {"", "0"},
        {"已售", "0"},
        {"已售w", "0"},
        {"已售.w", "0"},
        {"暂无", "0"},
    };
    for (const auto& c : kSales) EXPECT_EQ(SalesTextToNumber(c.text), c.number) << c.text;

    // The sales range reads the mended figures: 10w+ is compared as 100000.
    EXPECT_TRUE(InRange(SalesTextToNumber("已售10w+"), "100000", "100000"));
    // 5w becomes 50000, one above the upper bound.
    EXPECT_FALSE(InRange(SalesTextToNumber("已售5w"), "0", "49999"));
    EXPECT_TRUE(InRange(SalesTextToNumber("已售1.25w"), "12500", "12500"));

    // The upper bound has a small tolerance: 0.00000005 above 20 still counts as 20, but 0.001
    // above does not.
    EXPECT_TRUE(InRange("20.00000005", "10", "20"));
    EXPECT_FALSE(InRange("20.001", "10", "20"));
    EXPECT_TRUE(InRange("10", "10", "20"));
    EXPECT_FALSE(InRange("9.99", "10", "20"));
    EXPECT_TRUE(InRange("\"19.90\"", "0", "0"));  // a price sent as text reads as 0
    // Only the leading number is compared, so the plus sign does not push the value past 10000.
    EXPECT_TRUE(InRange("10000+", "0", "10000"));
}

// A run cut short between pages, its journal fed as the command line feeds it and left without
// the last flush, as a kill leaves it: what was committed is whole pages (the counters count the
// rows), and the run that goes on from it asks nothing and collects the next pages only, so every
// product of the shop is there exactly once.
TEST_F(ShopCollectorTest, AShopCutShortGoesOnFromItsNextPage) {
    // At least 260 products make six or more pages, so pages remain after a stop at three.
    const sim::Shop& shop = ShopWithProducts(260, 999);
    AddShop(shop.userId);
    window_.SetText(tab::kPages, "0");
    config_.shelfPagePauseMs = 20;
    // The process ID keeps runs at the same time apart. A file left under the same name is removed
    // first, so the journal starts empty.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("corvanta-shop-resume-" + std::to_string(::getpid()) + ".sqlite");
    std::filesystem::remove(path);
    std::string error;
    std::unique_ptr<Journal> journal = Journal::Open(path, &error);
    ASSERT_TRUE(journal) << error;
    const long long session = journal->BeginSession("shop", "", TaskList::kName, ResultList::kName, &error);
    ASSERT_NE(session, 0) << error;
    {
        JournalWriter writer(*journal, session);
        JournalFeed feed(writer, {std::string(TaskList::kName), std::string(ResultList::kName), TaskList::kStatus,
                                  [](std::string_view status) { return status == tab::kDone; }});
        // The task row was added before the observer is set, so it has to be fed by hand or the
        // journal would have no task for the results.
        feed.RowAppended(TaskList::kName, 0, window_.Rows(TaskList::kName)[0]);
        window_.SetObserver([&](const MemoryWindow::Change& change) { feed.Observe(change); });
        StopMidway(ShopCollector, ResultList::kName, TaskList::kName, [&] { return PagesDone(Status(0)) >= 3; });
        // The observer refers to the feed, which ends with this block, so it must be taken out
        // first.
        window_.SetObserver({});
    }

    std::vector<std::string> task;
    std::vector<std::vector<std::string>> results;
    journal->ReadRows(session, TaskList::kName, [&](const JournalRow& row) {
        task = row.cells;
        return true;
    });
    journal->ReadRows(session, ResultList::kName, [&](const JournalRow& row) {
        EXPECT_EQ(row.task, 0);
        results.push_back(row.cells);
        return true;
    });
    // Closes the database before its file is removed.
    journal.reset();
    std::filesystem::remove(path);
    // The page number comes from the journal, not the window, which can be ahead of the last
    // commit.
    const long long pages = PagesDone(task[TaskList::kStatus]);
    ASSERT_GE(pages, 3) << task[TaskList::kStatus];
    EXPECT_TRUE(ShopTaskKeepsRows(task));
    // With wide ranges nothing is rejected, so seen, kept and the stored rows must agree: three
    // committed pages mean 150 of each.
    EXPECT_EQ(task[TaskList::kSeen], std::to_string(50 * pages));
    EXPECT_EQ(task[TaskList::kKept], std::to_string(results.size()));
    EXPECT_EQ(results.size(), static_cast<std::size_t>(50 * pages));

    // The lists as a restore puts them back, then the run goes on.
    {
        auto port = window_.PortFor();
        port->ClearRows(TaskList::kName);
        port->ClearRows(ResultList::kName);
    }
    // The stored cells already hold their row numbers, so numbering is turned off.
    window_.AppendRow(TaskList::kName, task, false);
    for (auto& row : results) window_.AppendRow(ResultList::kName, row, false);
    Server().ClearRequests();
    RunWorker(ShopCollector);
    // The results in the list are the first part of this run's own output, so it must not offer to
    // clear them.
    EXPECT_TRUE(window_.Questions().empty());
    std::vector<long long> asked;
    for (const sim::SimRequest& request : RequestsTo(kShelfPath))
        asked.push_back(std::stoll(request.QueryParam("page")));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), pages + 1);
    EXPECT_EQ(Status(0), "采集完成");
    const auto all = window_.Rows(ResultList::kName);
    std::set<std::string> links;
    for (const auto& row : all) links.insert(row[ResultList::kLink]);
    // As many rows as products, with as many different links as rows, rules out both gaps and
    // repeats.
    EXPECT_EQ(all.size(), static_cast<std::size_t>(shop.productCount));
    EXPECT_EQ(links.size(), all.size());
    EXPECT_EQ(window_.Cell(TaskList::kName, 0, TaskList::kKept), std::to_string(shop.productCount));
    EXPECT_EQ(window_.Cell(TaskList::kName, 0, TaskList::kSeen), std::to_string(shop.productCount));
}

TEST(ShopPagesDoneTest, OnlyTheCollectorsOwnProgressCounts) {
    EXPECT_EQ(PagesDone(PagesDoneStatus(3)), 3);
    EXPECT_EQ(PagesDone(PagesDoneStatus(120)), 120);
    // The text must match in full. A missing or non-numeric count, a missing ending, a failure
    // text in front, a minus sign and a number beyond 32 bits all give 0.
    for (const char* other : {"", "采集中", "采集完成", "采集中，已采集页", "采集中，已采集x页", "采集中，已采集3",
                              "采集失败: 采集中，已采集3页", "采集中，已采集-3页", "采集中，已采集9999999999页"}) {
        EXPECT_EQ(PagesDone(other), 0) << other;
    }
    // The status is read from the fourth cell, so a row of two cells is too short and gives false.
    EXPECT_TRUE(ShopTaskKeepsRows({"1", "2", "", "采集完成"}));
    EXPECT_TRUE(ShopTaskKeepsRows({"1", "2", "", PagesDoneStatus(1)}));
    EXPECT_FALSE(ShopTaskKeepsRows({"1", "2", "", "采集中"}));
    EXPECT_FALSE(ShopTaskKeepsRows({"1", "2", "", "采集失败: 超时"}));
    EXPECT_FALSE(ShopTaskKeepsRows({"1", "2"}));
}

}  // namespace
}  // namespace corvanta::testing
