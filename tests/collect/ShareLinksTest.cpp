/*
 * Follows a short link from a pasted share message to a user ID in the link list and back to the
 * clipboard. Within a test the order is fixed: clipboard text first, then PasteShareLinks to fill
 * the rows, then the worker, which writes an ID or a failure text into the same cell. The last
 * test needs neither window nor server and gives header text and single lines straight to the
 * parsers.
 */
#include "collect/ShareLinks.h"

#include "CollectorFixture.h"
#include "collect/ShareLinkControls.h"

namespace corvanta::testing {
namespace {

using share_links::LinkList;

class ShareLinksTest : public CollectorTest {
protected:
    // Puts words and spaces on both sides of the URL, so the paste has to cut the link out of a
    // sentence.
    std::string ShareText(const std::string& code) {
        return "看看这个主页 https://" + config_.shortLinkHost + "/" + code + " 复制此消息，打开快手";
    }
};

TEST_F(ShareLinksTest, PasteNormalisesLinksAndResolveFindsEveryId) {
    const auto& links = Sim().ShortLinks();
    ASSERT_GE(links.size(), 4u);
    // The ID key last in the redirect target must work as well as in the middle.
    const auto last = std::find_if(links.begin(), links.end(), [](const auto& l) { return l.idIsLastKey; });
    const auto middle = std::find_if(links.begin(), links.end(), [](const auto& l) { return !l.idIsLastKey; });
    ASSERT_NE(last, links.end());
    ASSERT_NE(middle, links.end());
    // Five lines go in and three rows come out: the blank line and the one without a link are
    // dropped, while a code the server does not know still gets its row.
    window_.SetClipboardText(ShareText(middle->code) + "\r\n\r\nno link here\r\nhttps://" + config_.shortLinkHost +
                             "/" + last->code + "\r\n" + ShareText("unknowncode"));
    PasteShareLinks(*window_.PortFor(), config_);
    auto rows = window_.Rows(LinkList::kName);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "https://" + config_.shortLinkHost + "/" + middle->code, ""}));
    EXPECT_EQ(rows[1][LinkList::kLink], "https://" + config_.shortLinkHost + "/" + last->code);

    RunWorker(ShareLinkResolve);
    rows = window_.Rows(LinkList::kName);
    EXPECT_EQ(rows[0][LinkList::kId], middle->userId);
    EXPECT_EQ(rows[1][LinkList::kId], last->userId);
    EXPECT_EQ(rows[2][LinkList::kId], "未取得ID: HTTP 404");
    // Redirects are not followed: one request per link.
    EXPECT_EQ(Server().Requests().size(), 3u);
}

TEST_F(ShareLinksTest, FaultsLeaveAReasonAndARepeatFillsTheId) {
    const auto& link = Sim().ShortLinks().front();
    window_.SetClipboardText(ShareText(link.code));
    PasteShareLinks(*window_.PortFor(), config_);
    // The faults share one row. From the second fault on it already holds an ID, so a failed run
    // must replace that ID with its reason, and the clean run must replace the reason again.
    for (const sim::FaultKind kind : FailingFaults()) {
        SCOPED_TRACE(FaultName(kind));
        Server().AddFault({.kind = kind, .host = config_.shortLinkHost});
        RunWorker(ShareLinkResolve);
        const std::string cell = window_.Cell(LinkList::kName, 0, LinkList::kId);
        EXPECT_TRUE(IsShareIdFailure(cell)) << cell;
        // A 200 answer does not redirect; the loop's own redirect names no ID.
        if (kind == sim::FaultKind::EmptyBody || kind == sim::FaultKind::HtmlInsteadOfJson) {
            EXPECT_EQ(cell, "未取得ID: 链接没有跳转");
        } else if (kind == sim::FaultKind::RedirectLoop) {
            EXPECT_EQ(cell, "未取得ID: 跳转地址中没有用户ID");
        } else if (kind == sim::FaultKind::ConnectionReset) {
            EXPECT_EQ(cell, "未取得ID: 连接被服务器重置");
        }
        Server().ClearFaults();
        RunWorker(ShareLinkResolve);
        EXPECT_EQ(window_.Cell(LinkList::kName, 0, LinkList::kId), link.userId);
    }
    for (sim::FaultRule rule : SlowFaults()) {
        SCOPED_TRACE(FaultName(rule.kind));
        // Without this the ID from the run before would pass the check even if the slow answer
        // brought nothing.
        window_.PortFor()->SetCell(LinkList::kName, 0, LinkList::kId, "");
        rule.host = config_.shortLinkHost;
        Server().AddFault(rule);
        RunWorker(ShareLinkResolve);
        EXPECT_EQ(window_.Cell(LinkList::kName, 0, LinkList::kId), link.userId);
        Server().ClearFaults();
    }
}

TEST_F(ShareLinksTest, NothingChangesAfterAStop) {
    std::string texts;
    for (int i = 0; i < 40; ++i) texts += ShareText(Sim().ShortLinks()[static_cast<std::size_t>(i) % 4].code) + "\r\n";
    window_.SetClipboardText(texts);
    PasteShareLinks(*window_.PortFor(), config_);
    Server().AddFault({.kind = sim::FaultKind::Delay, .host = config_.shortLinkHost, .delayMs = 20});
    // The condition turns true once row 1 has its ID; 40 messages at 20 ms an answer leave work
    // undone at that point.
    const auto outcome = StopMidway(ShareLinkResolve, LinkList::kName, LinkList::kName,
                                    [&] { return !window_.Cell(LinkList::kName, 1, LinkList::kId).empty(); });
    EXPECT_EQ(outcome.afterEnd, outcome.atStop);
    // An empty last row proves the run was cut short. A finished run would pass the comparison
    // above too.
    EXPECT_EQ(outcome.atStop.back()[LinkList::kId], "");
}

TEST_F(ShareLinksTest, CopyJoinsIdsAndSkipsOnlyLeadingEmptyOnes) {
    for (const char* id : {"", "123", "", "456", "未取得ID: 链接没有跳转", "789"})
        window_.AppendRow(LinkList::kName, {"", "x", id});
    CopyAllIds(*window_.PortFor());
    // The empty row and the failure row after 123 each leave an empty line, so no failure text is
    // copied.
    EXPECT_EQ(window_.ClipboardText(), "123\r\n\r\n456\r\n\r\n789");
    EXPECT_EQ(window_.Notices(), std::vector<std::string>{"复制完成"});
}

TEST(ShareObjectIdTest, TakesTheExactKeyOfTheRedirectTarget) {
    // The value ends at an ampersand, a hash sign or the end of its header line, so the cookie's
    // y=2 stays out of 42. Another header or a longer key name gives nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Location: https://h/profile?a=1&shareObjectId=42&b=2\r\n", "42"},
        {"Location: https://h/profile?a=1&shareObjectId=42\r\nSet-Cookie: x=1&y=2\r\n", "42"},
        {"location: https://h/p?shareObjectId=7#frag\r\n", "7"},
        {"Location: https://h/p?originShareObjectId=9&x=1\r\n", ""},
        {"X-Other: shareObjectId=5&\r\n", ""},
        {"", ""},
    };
    for (const auto& [headers, id] : cases) EXPECT_EQ(ShareObjectIdFromHeaders(headers), id) << headers;
    EXPECT_EQ(ShortLinkInLine("see https://v.h/AbC12 now", "v.h"), "https://v.h/AbC12");
    EXPECT_EQ(ShortLinkInLine("https://v.h/one https://v.h/two", "v.h"), "https://v.h/one");
    EXPECT_EQ(ShortLinkInLine("nothing", "v.h"), "");
}

}  // namespace
}  // namespace corvanta::testing
