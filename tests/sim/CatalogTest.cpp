/*
 * Checks a generated goods catalog through the JSON pages it serves: a shop's shelf, read by page
 * number, and the product pool, searched by keyword and read by cursor. The tests build a catalog
 * from a seed and a shop count, parse the page text, and follow item and shop ids back through the
 * lookups, so pages and lookups must agree on the same product. The seeds matter: another seed
 * gives other goods, and a test that looks for rare data may then no longer find it.
 */
#include "sim/platform/Catalog.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace corvanta::sim {
namespace {

using nlohmann::json;

TEST(Catalog, SameSeedSamePagesOtherSeedOtherGoods) {
    const Catalog a(7, 20), b(7, 20), c(8, 20);
    ASSERT_EQ(a.Shops().size(), 20u);
    const std::string& user = a.Shops()[3].userId;
    // The user id comes from the first catalog but is asked of the second as well, so equal pages
    // also mean that both gave the shop the same id.
    EXPECT_EQ(a.ShelfPage(user, 2), b.ShelfPage(user, 2));
    EXPECT_EQ(a.PoolPage({"袜子", 6, 20}), b.PoolPage({"袜子", 6, 20}));
    EXPECT_NE(a.Shops()[3].userId, c.Shops()[3].userId);
    EXPECT_NE(a.ShelfPage(user, 1), c.ShelfPage(user, 1));
}

TEST(Catalog, ShelfPagesCoverTheShopExactlyAndEndEmpty) {
    const Catalog catalog(11, 8);
    for (const Shop& shop : catalog.Shops()) {
        // Rounds up, so a single product beyond a full page adds a page. The loop below asks for
        // one page more than this, to see what follows the end.
        const int pages = (shop.productCount + kShelfPageSize - 1) / kShelfPageSize;
        int seen = 0;
        for (int page = 1; page <= pages + 1; ++page) {
            const json doc = json::parse(catalog.ShelfPage(shop.userId, page));
            // The total is the shop's whole count on each page, even on the empty one past the
            // end.
            ASSERT_EQ(doc["itemSize"], shop.productCount);
            const auto& products = doc["products"];
            if (page > pages) {
                EXPECT_TRUE(products.empty());
                continue;
            }
            // The last page holds the rest: seen still counts the products of the earlier pages
            // here, because it grows in the loop below.
            EXPECT_EQ(products.size(),
                      page < pages ? std::size_t{kShelfPageSize} : std::size_t(shop.productCount - seen));
            for (const auto& product : products) {
                // Every shelf item id leads back to the same product.
                const auto found = catalog.FindProduct(product["itemId"].get<long long>());
                // Has to be an ASSERT, as the optional is dereferenced in the next lines.
                ASSERT_TRUE(found.has_value());
                EXPECT_EQ(found->userId, shop.userId);
                // Since seen runs on across pages, this pins the shelf order to the product index,
                // with no gap or repeat at a page border.
                EXPECT_EQ(found->index, seen);
                EXPECT_EQ(product["productTitle"], found->title);
                // The price comes in two JSON types, so a reader of the shelf has to accept both.
                EXPECT_TRUE(product["productPrice"].is_number() || product["productPrice"].is_string());
                ++seen;
            }
        }
        EXPECT_EQ(seen, shop.productCount);
    }
}

TEST(Catalog, TitlesCarryTheAwkwardCharactersAndSalesTheirShortForms) {
    // Each flag records that some product showed the case. They are gathered over the whole
    // catalog and checked once at the end, so one product with each case is enough.
    bool quote = false, comma = false, newline = false, tenThousands = false, over100k = false, priceText = false;
    const Catalog catalog(5, 10);
    for (const Shop& shop : catalog.Shops()) {
        for (int i = 0; i < shop.productCount; ++i) {
            const Product p = *catalog.ProductOf(shop, i);
            quote |= p.title.find('"') != std::string::npos;
            comma |= p.title.find(',') != std::string::npos;
            newline |= p.title.find('\n') != std::string::npos;
            // Matches a text such as 1.2w. One ending in w+ does not count here, since its last
            // character is the plus sign. The search for the dot comes first, which keeps back()
            // from being called on an empty text.
            tenThousands |= p.soldText.find('.') != std::string::npos && p.soldText.back() == 'w';
            over100k |= p.soldText.ends_with("w+");
            priceText |= p.priceAsText;
        }
    }
    EXPECT_TRUE(quote && comma && newline && tenThousands && over100k && priceText);
}

TEST(Catalog, UserIdsThatNameNoUserGiveAnEmptyShelf) {
    const Catalog catalog(1, 5);
    // The last id has twenty digits and is above 9223372036854775807, the largest signed 64-bit
    // number, so it must be turned down and not wrap into some other user.
    for (const char* id : {"", "0", "00", "12a", "-5", "12345678901234567890"}) {
        const json doc = json::parse(catalog.ShelfPage(id, 1));
        EXPECT_EQ(doc["itemSize"], 0) << id;
        EXPECT_TRUE(doc["products"].empty()) << id;
    }
    EXPECT_FALSE(catalog.FindProduct(1).has_value());
    EXPECT_FALSE(catalog.FindProduct(-21'000'000'000'000LL).has_value());
    // A shop outside the listed ones still has a shelf, but its ids are not looked up.
    const json doc = json::parse(catalog.ShelfPage("98765", 1));
    ASSERT_FALSE(doc["products"].empty());
    EXPECT_FALSE(catalog.FindProduct(doc["products"][0]["itemId"].get<long long>()).has_value());
}

TEST(Catalog, PoolPagesFollowCursorSortAndFilters) {
    const Catalog catalog(3, 40);
    struct Case {
        int orderType;
        const char* key;
    };
    // Pairs an order type with the field it sorts by, largest first.
    for (const Case& c : {Case{6, "soldCountThirtyDays"}, Case{4, "commissionRate"}}) {
        // The -1 means that no item has been seen yet. It is not reset between pages, so the order
        // is also checked from the last item of one page to the first of the next.
        long long cursor = 0, previous = -1;
        int pages = 0;
        std::size_t items = 0;
        while (true) {
            // After the cursor come the lowest and highest price, then the lowest and highest
            // commission rate, as the checks below read them.
            const json doc = json::parse(catalog.PoolPage({"保温杯", c.orderType, cursor, 10, 50, 5, 30}));
            for (const auto& item : doc["itemList"]) {
                const long long value = item[c.key].get<long long>();
                if (previous >= 0) {
                    EXPECT_LE(value, previous) << c.key;
                }
                previous = value;
                EXPECT_GE(item["reservePrice"].get<double>(), 10.0);
                EXPECT_LE(item["reservePrice"].get<double>(), 50.0);
                EXPECT_GE(item["commissionRate"].get<int>(), 5);
                EXPECT_LE(item["commissionRate"].get<int>(), 30);
                const std::string url = item["itemImgUrl"];
                // Shop ids cut from image URLs must be shops that exist.
                for (const std::string marker : {"product/item-", "product/ITEM_IMAGE-"}) {
                    if (const auto at = url.find(marker); at != std::string::npos) {
                        const auto start = at + marker.size();
                        // Takes the text between the marker and the next hyphen: product/item-42-7
                        // would give 42.
                        EXPECT_TRUE(catalog.FindShop(url.substr(start, url.find('-', start) - start))->ordinal >= 0);
                    }
                }
            }
            items += doc["itemList"].size();
            // Stops the test if the cursor fails to reach the end, which would otherwise loop
            // forever.
            ASSERT_LT(++pages, 50);
            const std::string next = doc["pcursor"];
            // Leaves before the size check, because the last page may be short while a page with a
            // successor must be full.
            if (next == "no_more") break;
            EXPECT_EQ(doc["itemList"].size(), std::size_t{kPoolPageSize});
            cursor = std::stoll(next);
        }
        // Without this, a search that found nothing would pass, as the checks in the loop would
        // not run.
        EXPECT_GT(items, 0u);
    }
    // A cursor far past the end is answered like the end of the list, not as an error.
    const json past = json::parse(catalog.PoolPage({"保温杯", 0, 100000}));
    EXPECT_TRUE(past["itemList"].empty());
    EXPECT_EQ(past["pcursor"], "no_more");
}

// Every item of every page of a search, in page order.
std::vector<json> AllPoolItems(const Catalog& catalog, const std::string& keyword) {
    std::vector<json> items;
    for (long long cursor = 0;;) {
        const json doc = json::parse(catalog.PoolPage({keyword, 0, cursor}));
        for (const auto& item : doc["itemList"]) items.push_back(item);
        const std::string next = doc["pcursor"];
        // Returns after the items were added, since the page that says no_more can still carry
        // some.
        if (next == "no_more") return items;
        cursor = std::stoll(next);
    }
}

TEST(Catalog, PoolSearchesFindTheGoodsTheirWordNames) {
    const Catalog catalog;
    // Besides exact words, the list has a longer phrase and another word for lipstick, which must
    // both find lipstick, and words that name no goods.
    const struct {
        const char* keyword;
        const char* inEveryTitle;  // empty: a mix
    } kSearches[] = {
        {"口红", "口红"},     {"哑光口红", "口红"}, {"唇膏", "口红"},   {"猫粮", "猫粮"}, {"螺蛳粉", "螺蛳粉"},
        {"保温杯", "保温杯"}, {"积木", "积木"},     {"火星土特产", ""}, {"口", ""},       {"", ""},
    };
    std::map<std::string, std::set<long long>> idsByKeyword;
    for (const auto& search : kSearches) {
        SCOPED_TRACE(search.keyword);
        const std::vector<json> items = AllPoolItems(catalog, search.keyword);
        ASSERT_GE(items.size(), 40u);
        std::set<std::string> names;
        for (const auto& item : items) {
            const std::string title = item["itemTitle"];
            if (*search.inEveryTitle != '\0') {
                EXPECT_NE(title.find(search.inEveryTitle), std::string::npos) << title;
            }
            // The item is the shelf's product: its link shows the same goods.
            const auto product = catalog.FindProduct(item["relItemId"].get<long long>());
            ASSERT_TRUE(product.has_value());
            EXPECT_EQ(product->title, title);
            // Collects the kinds of goods seen in the titles, so that a mix can be told from a
            // search that fell back to a single kind.
            for (const char* goods : {"口红", "猫粮", "螺蛳粉", "保温杯", "积木", "袜", "耳机", "面膜"})
                if (title.find(goods) != std::string::npos) names.insert(goods);
            idsByKeyword[search.keyword].insert(product->itemId);
        }
        if (*search.inEveryTitle == '\0') {
            EXPECT_GE(names.size(), 4u);  // unknown words find a mix
        }
    }
    // Each word has products of its own.
    for (const auto& [a, b] : {std::pair{"口红", "猫粮"}, std::pair{"猫粮", "保温杯"}}) {
        // Both words must be among kSearches: for a word that was not searched, operator[] would
        // make an empty set and the check would pass without comparing anything.
        for (const long long id : idsByKeyword[a]) EXPECT_EQ(idsByKeyword[b].count(id), 0u) << a << " " << b;
    }
    // A catalog of small shops still answers, with what it has.
    EXPECT_NO_THROW(json::parse(Catalog(9, 3).PoolPage({"口红", 0, 0})));
}

TEST(Catalog, DefaultCatalogBacksTheFreeFunctions) {
    const std::string& user = DefaultCatalog().Shops().front().userId;
    // A catalog built afresh with the default arguments must give the same text as the shared one,
    // so the two have to keep the same defaults.
    EXPECT_EQ(ShelfPageJson(user, 1), Catalog().ShelfPage(user, 1));
    EXPECT_EQ(PoolPageJson("口红", 4, 0), Catalog().PoolPage({"口红", 4, 0}));
}

}  // namespace
}  // namespace corvanta::sim
