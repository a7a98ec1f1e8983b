#pragma once
// The simulated platform's goods: shops, their shelves and the distribution selection pool.
// Everything here is a pure function of the seed, so two runs (or a test and the server it
// talks to) see the same products. No server, no I/O: benchmarks link this alone.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvanta::sim {

inline constexpr std::uint64_t kDefaultSeed = 20261213;
inline constexpr int kDefaultShopCount = 500;
inline constexpr int kShelfPageSize = 50;
inline constexpr int kPoolPageSize = 20;
// A shop never lists more than this many products (item ids reserve three digits for them).
inline constexpr int kMaxShopProducts = 999;

struct Shop {
    std::string userId;
    std::string shopName;
    std::string shopTypeName;  // "个人店", "旗舰店", "专营店", "企业店"
    int productCount = 0;
    long long totalSold = 0;
    int ordinal = -1;  // position in Catalog::Shops(), -1 for a shop outside that list
};

struct Sku {
    long long skuId = 0;
    std::string variant;  // the SKU's colour, size or pack
    long long priceCents = 0;
    int stock = 0;
};

struct Product {
    long long itemId = 0;
    std::string userId;  // the shop owner
    int index = 0;       // position on the shop's shelf, from 0
    std::string title;   // may hold emoji, commas, double quotes and line breaks
    long long priceCents = 0;
    bool priceAsText = false;  // the shelf sends this product's price as a JSON string
    long long sold = 0;
    std::string soldText;  // "已售356", "已售1.2w", "已售10w+"
    long long soldThirtyDays = 0;
    int commissionRate = 0;  // percent
    long long profitCents = 0;
    int promoterNum = 0;
    long long commentCount = 0;
    std::string imageUrl;
    int stock = 0;             // the sum of the SKU stocks
    long long createTime = 0;  // listing time, milliseconds since 1970 UTC
    std::vector<Sku> skus;     // at least one
};

struct PoolQuery {
    std::string keyword;  // decoded
    int orderType = 0;    // 0 overall, 6 by 30-day sales, 4 by commission; others read as 0
    long long cursor = 0;
    // Whole yuan and whole percent, as the app sends them; 0 leaves that side open.
    long long priceStart = 0, priceEnd = 0, rateStart = 0, rateEnd = 0;
};

class Catalog {
public:
    explicit Catalog(std::uint64_t seed = kDefaultSeed, int shopCount = kDefaultShopCount);

    std::uint64_t Seed() const { return seed_; }
    // The shops the selection pool draws from and that tests can name.
    const std::vector<Shop>& Shops() const { return shops_; }
    // Every decimal user id (1 to 19 digits, not 0) owns a shop, generated from the id, so
    // callers may name shops freely; anything else names no user.
    std::optional<Shop> FindShop(std::string_view userId) const;
    std::optional<Product> ProductOf(const Shop& shop, int index) const;
    // Only items of shops in Shops() can be looked up by id.
    std::optional<Product> FindProduct(long long itemId) const;

    // One shelf page as the mini-program API answers it: 50 products a page from page 1,
    // an empty "products" past the last page, "itemSize" the shop's product count.
    std::string ShelfPage(std::string_view userId, int page) const;
    // One selection-pool page of 20 items with "pcursor" (the next cursor as text, "no_more"
    // at the end) and "itemList".
    std::string PoolPage(const PoolQuery& query) const;

private:
    Shop MakeShop(std::string_view userId, int ordinal) const;
    long long ItemIdOf(const Shop& shop, int index) const;

    std::uint64_t seed_;
    std::vector<Shop> shops_;
    std::unordered_map<std::string, int> shopByUser_;
    std::uint64_t idOffset_ = 0;
};

// The catalog of the default seed and shop count.
const Catalog& DefaultCatalog();

std::string ShelfPageJson(std::string_view userId, int page);
std::string PoolPageJson(std::string_view keyword, int orderType, long long cursor);

}  // namespace corvanta::sim
