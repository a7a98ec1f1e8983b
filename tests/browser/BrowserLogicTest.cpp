// The browser's rules that need no engine: the tab table, the strip's geometry, the cookie
// texts, the deployment's name mapping and the certificate check.
#include <gtest/gtest.h>
#include <openssl/x509.h>
#include <unistd.h>

#include "browser/BrowserSettings.h"
#include "browser/CertificateTrust.h"
#include "browser/CookieText.h"
#include "browser/TabTable.h"
#include "browser/TestCookieText.h"
#include "platform/AtomicFile.h"
#include "sim/server/Certificates.h"

using namespace corvanta;

namespace {

// `count` tabs whose controllers are 101, 102, ... and `current` selected.
void Fill(TabTable& table, int count, int current) {
    for (int i = 1; i <= count; ++i) table.Open(static_cast<KitHandle>(100 + i));
    // Open selects the tab it adds (the hundred-slot test expects Current() to be 100 after
    // filling), so the wanted tab has to be selected after the loop.
    if (current) table.Select(current);
}

}  // namespace

TEST(TabTable, ClosingPicksTheNextCurrentTab) {
    struct Case {
        const char* what;
        int count, current, closed;
        int nextCurrent;           // slot after closing
        KitHandle nextController;  // its controller
    };
    // Slots count from 1, and 0 stands for no tab. Take the fifth row: controllers 101, 102, 103
    // with slot 3 current. Closing slot 1 shifts 102 and 103 down to slots 1 and 2, so the current
    // slot becomes 2 while its controller stays 103.
    const Case cases[] = {
        {"current rightmost: its left neighbour", 3, 3, 3, 2, 102},
        {"current in the middle: its right neighbour", 3, 2, 2, 2, 103},
        {"current leftmost: its right neighbour", 3, 1, 1, 1, 102},
        {"the only tab: none", 1, 1, 1, 0, 0},
        {"another tab left of the current: the current follows its tab", 3, 3, 1, 2, 103},
        {"another tab right of the current: unchanged", 3, 1, 2, 1, 101},
    };
    for (const Case& c : cases) {
        TabTable table;
        Fill(table, c.count, c.current);
        // Close reports the slot that is current afterwards, so its result has to agree with
        // Current() on the next line.
        EXPECT_EQ(table.Close(c.closed), c.nextCurrent) << c.what;
        EXPECT_EQ(table.Current(), c.nextCurrent) << c.what;
        EXPECT_EQ(table.CurrentController(), c.nextController) << c.what;
        EXPECT_EQ(table.Count(), c.count - 1) << c.what;
    }
}

TEST(TabTable, SlotsFillFromTheLeftAndStopAtAHundred) {
    TabTable table;
    // Controller i lands in slot i, which the SlotOf check below relies on. ASSERT stops the test
    // at the first wrong slot, since the later numbers would mean nothing.
    for (int i = 1; i <= TabTable::kSlots; ++i) ASSERT_EQ(table.Open(static_cast<KitHandle>(i)), i);
    EXPECT_EQ(table.Open(999), 0);  // no room: the page gets no tab
    EXPECT_EQ(table.Count(), 100);
    EXPECT_EQ(table.Current(), 100);
    EXPECT_EQ(table.Tab(7).title, "NewTab");
    EXPECT_EQ(table.Close(50), 100 - 1);  // closing left of the current moves it down a slot
    // Controller 51 sat in slot 51 and moved down by one when slot 50 closed.
    EXPECT_EQ(table.SlotOf(51), 50);
    EXPECT_EQ(table.Open(1000), 100);  // the freed slot is the one after the last tab
    // The table is full again with 100 tabs, so 0 here means the slot was refused, not that the
    // last tab went. Valid slots run from 1 to 100.
    EXPECT_EQ(table.Close(0), 0);
    EXPECT_EQ(table.Close(101), 0);
    EXPECT_FALSE(table.Select(0));
    EXPECT_EQ(table.SlotOf(0), 0);
}

TEST(TabStrip, WidthPositionsAndLayers) {
    struct Case {
        int strip, tabs, width;
    };
    // The rows fit (strip - 24) / tabs, rounded down and held between 97 and 300. For 1785 and 6
    // tabs, 1761 / 6 = 293.5 gives 293; for 1000 and 50 tabs, 976 / 50 = 19 is raised to 97; for
    // 2000 and one tab, 1976 is lowered to 300.
    const Case widths[] = {{324, 1, 300},  {2000, 1, 300}, {323, 1, 299}, {224, 2, 100},
                           {1000, 50, 97}, {24, 1, 97},    {1785, 6, 293}};
    for (const Case& c : widths) EXPECT_EQ(TabWidth(c.strip, c.tabs), c.width) << c.strip << "/" << c.tabs;
    // Without tabs the width is 0, below the usual minimum of 97.
    EXPECT_EQ(TabWidth(500, 0), 0);

    std::vector<BrowserTab> tabs(4);
    const std::vector<TabPlacement> places = LayOutTabs(tabs, 2, 1000);
    ASSERT_EQ(places.size(), 4u);
    const int w = TabWidth(1000, 4);
    // Neighbours overlap by 16 pixels after a left margin of 12. Here w is 976 / 4 = 244, so the
    // tabs start at 12, 240, 468 and 696.
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(places[k - 1].x, 12 + (k - 1) * (w - 16));
    EXPECT_EQ(places[1].layer, 9999);  // the current tab on top
    // Layers fall from left to right as tab count minus slot: 4 - 1 = 3, 4 - 3 = 1, 4 - 4 = 0.
    // Slot 2 would have 2 but is current and gets 9999 instead.
    EXPECT_EQ(places[0].layer, 3);     // each lies over its right neighbour
    EXPECT_EQ(places[2].layer, 1);
    EXPECT_EQ(places[3].layer, 0);
    // Many tabs keep 97 pixels and run past the strip's right edge.
    const auto crowded = LayOutTabs(std::vector<BrowserTab>(40), 1, 800);
    // With 97-pixel tabs at a step of 81, the fortieth starts at 12 + 39 * 81 = 3171 and ends at
    // 3268.
    EXPECT_GT(crowded.back().x + crowded.back().width, 800);
}

TEST(TabStrip, TitlesAreCutOnACharacterBoundary) {
    struct Case {
        const char* title;
        int room;
        const char* shown;
    };
    // The rows count 10 for an ASCII letter and 12 for a Chinese character, so six letters just
    // fill 60 and a seventh is dropped. The titles are UTF-8 with three bytes per Chinese
    // character, so a cut by bytes could split one.
    const Case cases[] = {
        {"abcdef", 60, "abcdef"},
        {"abcdefg", 60, "abcdef"},
        {"商品管理页面", 36, "商品管"},  // 12 each
        {"商品管理页面", 35, "商品"},
        {"a商品", 21, "a"},  // 10 + 12 > 21: never half a character
        {"", 100, ""},
        {"NewTab", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CutTitle(c.title, c.room), c.shown) << c.title << " in " << c.room;
}

TEST(CookieText, CaptureEndsEveryCookieWithASemicolonAndBlank) {
    EXPECT_EQ(CapturedCookieText({}), "");
    // Only name and value enter the text; domain and path are left out. An equals sign inside a
    // value is kept as it is.
    EXPECT_EQ(CapturedCookieText({{"a", "1", ".x", "/"}, {"b", "x=2", ".x", "/"}}), "a=1; b=x=2; ");
}

TEST(CookieText, PlantedTextIsTakenApart) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Blanks around the name and the value are trimmed, and the first equals sign ends the name,
    // so "b=x=2" yields the value "x=2".
    EXPECT_EQ(CookiesToPlant("a = 1; b=x=2"), (Pairs{{"a", "1"}, {"b", "x=2"}}));
    // This is the form CapturedCookieText produces; the blank piece after the last semicolon must
    // not become a cookie.
    EXPECT_EQ(CookiesToPlant("a=1; b=2; "), (Pairs{{"a", "1"}, {"b", "2"}}));
    // The value follows the last "name=" of the piece.
    EXPECT_EQ(CookiesToPlant("k=a&k=b"), (Pairs{{"k", "b"}}));
    // Pieces without an equals sign, with an empty name or with nothing in them are skipped, and
    // the rest of the text is still read.
    EXPECT_EQ(CookiesToPlant("noequals;=lonely;;"), Pairs{});
    EXPECT_EQ(CookiesToPlant(""), Pairs{});
}

TEST(CookieText, TheTestCookieTextHas23PairsIn928Characters) {
    EXPECT_EQ(kTestCookieText.size(), 928u);
    const auto pairs = CookiesToPlant(std::string(kTestCookieText));
    ASSERT_EQ(pairs.size(), 23u);
    int escaped = 0, withEquals = 0, withAmpersand = 0;
    for (const auto& [name, value] : pairs) {
        // Each comparison adds 0 or 1, so these totals count pairs, however often the character
        // occurs in one value.
        escaped += value.find('%') != std::string::npos;
        withEquals += value.find('=') != std::string::npos;
        withAmpersand += value.find('&') != std::string::npos;
    }
    EXPECT_GE(escaped, 3);
    EXPECT_GE(withEquals, 2);
    EXPECT_GE(withAmpersand, 2);
}

TEST(BrowserSettings, ResolveEntriesBecomeMappingRules) {
    // A target without a port gets 443, as in the second entry. Square brackets keep the colons of
    // an IPv6 address from being taken for separators.
    EXPECT_EQ(HostResolverRules({"a.test:443:127.0.0.1:8443", "b.test:443:127.0.0.1", "[::1]:443:[::1]:9"}),
              "MAP a.test:443 127.0.0.1:8443, MAP b.test:443 127.0.0.1:443, MAP [::1]:443 [::1]:9");
    // Anything that could end the switch or start another is dropped.
    EXPECT_EQ(HostResolverRules({"a.test:443:1.2.3.4\" --no-sandbox", "nohost", "x:y:z", ""}), "");
    // An empty setting derives the domain from the page's host with a leading dot; a configured
    // domain wins over the host. An address without a host, such as about:blank, gives an empty
    // domain.
    EXPECT_EQ(CookieDomainFor("", "https://shop.example.test/"), ".shop.example.test");
    EXPECT_EQ(CookieDomainFor(".example.test", "https://shop.example.test/"), ".example.test");
    EXPECT_EQ(CookieDomainFor("", "about:blank"), "");
}

TEST(CertificateTrust, OnlyAChainToATrustedRootNamingTheHost) {
    std::string error;
    auto ours = sim::IssueCertificates({"login.sim.test"}, false, &error);
    // Same host name but a separate issue with its own CA, so the "another CA" row can fail only
    // because of the signer.
    auto theirs = sim::IssueCertificates({"login.sim.test"}, false, &error);
    auto expired = sim::IssueCertificates({"login.sim.test"}, true, &error);
    ASSERT_TRUE(ours && theirs && expired) << error;
    auto der = [](X509* cert) {
        unsigned char* bytes = nullptr;
        // Given a null pointer, i2d_X509 allocates the buffer itself and the caller owns it, so
        // the bytes are copied into the string before OPENSSL_free.
        const int length = i2d_X509(cert, &bytes);
        std::string out(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(length));
        OPENSSL_free(bytes);
        return out;
    };
    const std::string ourLeaf = der(ours->leaf.get());
    // A bundle of several roots: each of them counts, not only the first.
    const std::string bundle = theirs->caPem + "\n" + ours->caPem;
    struct Case {
        const char* what;
        std::vector<std::string> chain;
        std::string bundle;
        const char* host;
        bool trusted;
    };
    // Each refused row breaks one condition and keeps the others good. "expired" is checked
    // against its own CA, so only the dates are wrong; "another name" uses the bundle that holds
    // our CA, so only the host differs. An empty host is refused and does not switch the name
    // check off.
    const Case cases[] = {
        {"our CA alone", {ourLeaf}, ours->caPem, "login.sim.test", true},
        {"our CA second in the bundle", {ourLeaf}, bundle, "login.sim.test", true},
        {"another name", {ourLeaf}, bundle, "other.sim.test", false},
        {"another CA", {der(theirs->leaf.get())}, ours->caPem, "login.sim.test", false},
        {"expired", {der(expired->leaf.get())}, expired->caPem, "login.sim.test", false},
        {"no bundle: the system's roots alone", {ourLeaf}, "", "login.sim.test", false},
        {"a bundle without certificates", {ourLeaf}, "no PEM here", "login.sim.test", false},
        {"no chain", {}, bundle, "login.sim.test", false},
        {"not a certificate", {"not a certificate"}, bundle, "login.sim.test", false},
        {"no host", {ourLeaf}, bundle, "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChainLeadsToTrustedRoot(c.chain, c.bundle, c.host), c.trusted) << c.what;
    }
}

// The browser trusts the bundle the request routine trusts, in every mode, read from its file or
// given as PEM text.
TEST(BrowserSettings, TheDeploymentsCaBundleIsTrustedInEveryMode) {
    std::string error;
    auto first = sim::IssueCertificates({"a.test"}, false, &error);
    auto second = sim::IssueCertificates({"b.test"}, false, &error);
    ASSERT_TRUE(first && second) << error;
    const std::string pem = first->caPem + second->caPem;
    // The process id in the name keeps test runs going on at the same time from overwriting each
    // other's bundle.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("corvanta-bundle-" + std::to_string(::getpid()) + ".pem");
    ASSERT_TRUE(WriteFileAtomically(file, pem));
    DeploymentSettings deployment;
    for (const bool demo : {false, true}) {
        deployment.caBundle = file.string();
        EXPECT_EQ(BrowserSettingsFor(deployment, demo).trustedRootPem, pem) << demo;
        deployment.caBundle = pem;
        EXPECT_EQ(BrowserSettingsFor(deployment, demo).trustedRootPem, pem) << demo;
        // An unreadable path must give an empty bundle; the path itself must not be passed on as
        // if it were PEM text.
        deployment.caBundle = (file.parent_path() / "missing.pem").string();
        EXPECT_EQ(BrowserSettingsFor(deployment, demo).trustedRootPem, "") << demo;
    }
    // The loop uses EXPECT, which lets the test go on after a failure, so the file is still
    // removed then.
    std::filesystem::remove(file);
}

TEST(AddressToOpen, AnAddressWithoutSchemeOpensOverHttps) {
    const struct {
        const char* typed;
        const char* opened;
    } cases[] = {
        {"example.com", "https://example.com"},
        {"  s.kwaixiaodian.com/zone/home \t", "https://s.kwaixiaodian.com/zone/home"},
        {"localhost:8443/a", "https://localhost:8443/a"},
        {"127.0.0.1:80", "https://127.0.0.1:80"},
        {"http://example.com", "http://example.com"},
        {"https://example.com:8443/a?b=c", "https://example.com:8443/a?b=c"},
        {"HTTPS://Example.com", "HTTPS://Example.com"},
        {"about:blank", "about:blank"},
        {"data:text/html,<b>x</b>", "data:text/html,<b>x</b>"},
        {"file:///tmp/a.html", "file:///tmp/a.html"},
        {"商品.cn/a:b", "https://商品.cn/a:b"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AddressToOpen(c.typed), c.opened) << c.typed;
}
