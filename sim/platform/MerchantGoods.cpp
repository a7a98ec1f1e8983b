#include "sim/platform/MerchantGoods.h"

#include <algorithm>

namespace corvanta::sim {
namespace {

// The merchant's shop holds exactly 120 products, so the product filter answers 50, 50, 20
// and then an empty page.
constexpr int kOwnShopProducts = 120;
constexpr int kMaxSkus = 3;
// Products with something the store features must cope with.
constexpr int kQuotedTitle = 1;  // a double quote in the title
constexpr int kCheapSku = 2;     // one SKU sells for less than 1 yuan
constexpr int kEmojiTitle = 3;   // an emoji in the title

}  // namespace

Shop MerchantOwnShop(const Catalog& catalog) {
    // The first listed shop with enough products; the console lists the first 120 of them.
    const auto& shops = catalog.Shops();
    const auto own =
        std::find_if(shops.begin(), shops.end(), [](const Shop& s) { return s.productCount >= kOwnShopProducts; });
    Shop shop;
    if (own != shops.end()) {
        shop = *own;
        shop.productCount = kOwnShopProducts;
    } else if (!shops.empty()) {
        shop = shops.front();
    }
    return shop;
}

std::optional<Product> MerchantOwnProduct(const Catalog& catalog, const Shop& shop, int index) {
    if (index < 0 || index >= shop.productCount) return std::nullopt;
    std::optional<Product> p = catalog.ProductOf(shop, index);
    if (!p) return p;
    if (p->skus.size() > static_cast<std::size_t>(kMaxSkus)) p->skus.resize(kMaxSkus);
    if (index == kQuotedTitle && p->title.find('"') == std::string::npos) p->title += "\"加大码\"";
    if (index == kEmojiTitle) p->title += "😍";
    if (index == kCheapSku) {
        if (p->skus.size() < 2) {
            Sku second = p->skus.front();
            second.skuId += 1;
            second.variant = "加大";
            second.priceCents += 500;
            p->skus.push_back(std::move(second));
        }
        p->skus.front().priceCents = 50;
        for (Sku& sku : p->skus) sku.stock = std::max(sku.stock, 5);
    }
    p->stock = 0;
    for (const Sku& sku : p->skus) p->stock += sku.stock;
    return p;
}

}  // namespace corvanta::sim
