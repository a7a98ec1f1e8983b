/*
 * Generates the shops and products of a simulated marketplace on demand and writes them as JSON
 * for shelf pages and a selection pool. The constructor draws the listed shops once. Products are
 * not stored: ProductOf rebuilds one from the seed, the shop's user id and the shelf index, so it
 * comes out the same on a shelf page, in the pool and by id. Item ids are computed from shop
 * ordinal and index, which lets FindProduct run the computation backwards. ShelfPage walks
 * consecutive indices of one shop, while PoolPage draws shops and indices from a key made of the
 * keyword.
 */
#include "sim/platform/Catalog.h"

#include <algorithm>
#include <array>

#include "sim/platform/JsonText.h"
#include "sim/platform/SimRandom.h"

namespace corvanta::sim {
namespace {

// Item ids look like the platform's 14-digit ids. The low nine digits are an invertible
// scramble of (shop ordinal, shelf index), so an id finds its product without a table.
constexpr long long kListedIdBase = 21'000'000'000'000LL;
constexpr long long kUnlistedIdBase = 23'000'000'000'000LL;
constexpr long long kIdModulus = 1'000'000'000LL;
constexpr long long kIdFactor = 387'420'489LL;  // 3^18, coprime to 10^9

// Extended Euclid, keeping t * a equal to r modulo m, so when r ends as the gcd 1, t is the
// inverse. For a = 3 and m = 10, t runs through 0, 1 and -3, and adding m gives 7; 3 * 7 = 21
// leaves 1.
constexpr long long ModInverse(long long a, long long m) {
    long long t = 0, newT = 1, r = m, newR = a;
    while (newR != 0) {
        const long long q = r / newR;
        const long long nextT = t - q * newT;
        t = newT;
        newT = nextT;
        const long long nextR = r - q * newR;
        r = newR;
        newR = nextR;
    }
    return t < 0 ? t + m : t;
}
constexpr long long kIdFactorInverse = ModInverse(kIdFactor, kIdModulus);
static_assert(kIdFactor * kIdFactorInverse % kIdModulus == 1);

template <std::size_t N>
std::string_view Pick(Draw& draw, const std::array<std::string_view, N>& words) {
    return words[draw.Below(N)];
}

constexpr std::array<std::string_view, 12> kShopWords = {"小鹿",     "阿强", "辣妹子",   "山里人家", "云朵", "老王",
                                                         "潮流前线", "甜心", "东北大米", "江南布衣", "乐活", "好物"};
// MakeShop uses one drawn index for this table and kShopSuffixes, so both must keep the same
// length and order: index 0 pairs "个人店" with "的小店", index 3 pairs "企业店" with "官方店".
constexpr std::array<std::string_view, 4> kShopTypes = {"个人店", "旗舰店", "专营店", "企业店"};
constexpr std::array<std::string_view, 4> kShopSuffixes = {"的小店", "旗舰店", "专营店", "官方店"};

constexpr std::array<std::string_view, 10> kTitlePrefixes = {
    "", "【官方正品】", "【限时秒杀】", "新款", "爆款", "🔥热卖 ", "✨", "网红同款", "【买一送一】", "2024秋冬新款"};
// What the shelves sell, by kind. A selection-pool search for one of a kind's words finds
// that kind's goods, as the platform's search would; other words find a mix.
struct GoodsKind {
    std::array<std::string_view, 3> words;  // search words; unused places are empty
    // Unlike words, all three places must be filled: ProductOf draws among them without a check,
    // and an empty one would leave a title without its goods.
    std::array<std::string_view, 3> names;  // the goods as titles name them
};
constexpr std::array<GoodsKind, 19> kGoodsKinds = {{
    {{"口红", "唇膏", "唇釉"}, {"哑光口红", "丝绒雾面口红", "滋润保湿口红"}},
    {{"面膜"}, {"补水面膜", "玻尿酸面膜", "清洁泥膜面膜"}},
    {{"袜子", "袜"}, {"加厚保暖袜子", "纯棉船袜", "中筒运动袜子"}},
    {{"T恤", "短袖"}, {"纯棉T恤", "宽松短袖T恤", "印花T恤"}},
    {{"连衣裙", "裙子"}, {"碎花连衣裙", "法式收腰连衣裙", "针织连衣裙"}},
    {{"羽绒服"}, {"羽绒服", "轻薄羽绒服", "长款加厚羽绒服"}},
    {{"运动鞋", "鞋"}, {"运动鞋", "透气跑步运动鞋", "老爹鞋"}},
    {{"耳机", "蓝牙"}, {"蓝牙耳机", "降噪耳机", "有线耳机"}},
    {{"充电宝"}, {"充电宝", "20000毫安充电宝", "磁吸充电宝"}},
    {{"手机壳"}, {"手机壳", "防摔手机壳", "透明手机壳"}},
    {{"保温杯", "水杯"}, {"保温杯", "316不锈钢保温杯", "儿童保温杯"}},
    {{"锅", "炒锅"}, {"不粘锅炒锅", "铁炒锅", "电煮锅"}},
    {{"零食", "牛肉干"}, {"零食大礼包", "牛肉干", "坚果零食"}},
    {{"螺蛳粉"}, {"螺蛳粉", "柳州螺蛳粉", "加臭螺蛳粉"}},
    {{"猫粮"}, {"猫粮", "全价猫粮", "幼猫猫粮"}},
    {{"牙刷"}, {"电动牙刷", "软毛牙刷", "儿童牙刷"}},
    {{"积木", "玩具"}, {"儿童积木", "拼装积木", "磁力积木"}},
    {{"四件套", "床品"}, {"四件套床品", "纯棉四件套", "冰丝凉席"}},
    {{"洗衣凝珠", "洗衣液"}, {"洗衣凝珠", "洗衣液", "香氛洗衣凝珠"}},
}};
constexpr std::uint64_t kKindCount = kGoodsKinds.size();

// The kind a search word names: a word of the kind within the query ("哑光口红" finds
// lipsticks), or the query within a word ("口" does not: one character of a word is too little).
std::optional<std::size_t> KindOfQuery(std::string_view query) {
    if (query.empty()) return std::nullopt;
    // Words are tried for all kinds before names, and the first kind in table order wins. "运动"
    // holds no search word, so the second pass decides: "中筒运动袜子" comes before the sports shoes,
    // and the query finds socks.
    for (std::size_t kind = 0; kind < kGoodsKinds.size(); ++kind) {
        for (const std::string_view word : kGoodsKinds[kind].words) {
            // An empty view is found at position 0 of any string, so an unused place would match
            // every query.
            if (word.empty()) continue;
            if (query.find(word) != std::string_view::npos) return kind;
        }
    }
    for (std::size_t kind = 0; kind < kGoodsKinds.size(); ++kind) {
        for (const std::string_view name : kGoodsKinds[kind].names) {
            // Sizes count bytes, and these Chinese characters take three each in UTF-8.
            if (query.size() > 3 && name.find(query) != std::string_view::npos) return kind;
        }
    }
    return std::nullopt;
}

// Shelves cycle through the kinds from a place of their own, so a kind's goods on a shelf are
// every kKindCount-th index and a search finds them without reading the shelf.
std::uint64_t KindShift(std::string_view userId) { return Mix(HashText(userId), 0x6b1d) % kKindCount; }

// With a shift of 10, index 12 holds kind (12 + 10) % 19 = 3, as do 31 and 50. PoolPage solves the
// same formula for the index, so the two must change together.
std::size_t KindAt(std::string_view userId, int index) {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(index) + KindShift(userId)) % kKindCount);
}

constexpr std::array<std::string_view, 14> kTitleTails = {
    "5双装",       "，男女同款", "\"加大码\"", "家用",       "学生党必备",  "包邮😍",     "🎁送运费险",
    "XL,XXL,XXXL", "〔500g〕",   "现货速发",   "“爆款”回馈", "买2件更优惠", "正品保障👍", ",3色可选"};
constexpr std::array<std::string_view, 6> kVariants = {"默认", "黑色", "白色", "S码", "M码", "L码"};

std::string HexDigits(Draw& draw, int count) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(static_cast<std::size_t>(count));
    std::uint64_t bits = 0;
    for (int i = 0; i < count; ++i) {
        if (i % 16 == 0) bits = draw.Next();
        out += kHex[bits & 0xf];
        bits >>= 4;
    }
    return out;
}

bool IsUserId(std::string_view id) {
    if (id.empty() || id.size() > 19) return false;
    if (!std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    return id.find_first_not_of('0') != std::string_view::npos;
}

// Maps 0 to kIdModulus - 1 onto itself one to one; raw must lie in that range. Ordinal 2 and index
// 5 make raw 2005; with an offset of 0 the product 776,778,080,445 leaves 778,080,445.
long long Scramble(long long raw, std::uint64_t offset) {
    return (raw * kIdFactor + static_cast<long long>(offset)) % kIdModulus;
}

long long Unscramble(long long low, std::uint64_t offset) {
    // The difference can be negative and % keeps the sign of its left side, so the modulus is
    // added and the remainder taken again.
    const long long shifted = ((low - static_cast<long long>(offset)) % kIdModulus + kIdModulus) % kIdModulus;
    // Split the product so it cannot overflow: shifted < 1e9, inverse < 1e9.
    const long long hi = shifted / 1'000'000, lo = shifted % 1'000'000;
    return ((hi * kIdFactorInverse % kIdModulus) * 1'000'000 + lo * kIdFactorInverse) % kIdModulus;
}

void AppendEmptyShelf(std::string& out) { out += R"({"result":1,"itemSize":0,"hasMore":false,"products":[]})"; }

}  // namespace

Catalog::Catalog(std::uint64_t seed, int shopCount) : seed_(seed), idOffset_(Mix(seed, 0x1d) % kIdModulus) {
    // At most 999,999 shops keep ordinal * 1000 + index below kIdModulus, which Scramble needs to
    // be reversible. A negative count gives an empty list.
    shopCount = std::clamp(shopCount, 0, 999'999);
    Draw draw(Mix(seed, 0x5b095));
    shops_.reserve(static_cast<std::size_t>(shopCount));
    while (static_cast<int>(shops_.size()) < shopCount) {
        // Ten-digit ids like the platform's newer accounts, with some older short ones.
        const std::uint64_t id =
            draw.OneIn(5) ? 10'000'000 + draw.Below(890'000'000) : 1'000'000'000 + draw.Below(3'400'000'000ULL);
        std::string userId = std::to_string(id);
        // A repeated id is drawn again and not counted, so the list still reaches shopCount.
        if (shopByUser_.count(userId) != 0) continue;
        const int ordinal = static_cast<int>(shops_.size());
        shopByUser_.emplace(userId, ordinal);
        shops_.push_back(MakeShop(userId, ordinal));
    }
}

// Depends on the seed and the user id; ordinal is stored but not mixed in, so a shop looks the
// same whether listed or built for a caller. Adding or moving a draw changes the values drawn
// after it.
Shop Catalog::MakeShop(std::string_view userId, int ordinal) const {
    Draw draw(Mix(seed_, HashText(userId) ^ 0x5409));
    Shop shop;
    shop.userId = std::string(userId);
    shop.ordinal = ordinal;
    // About one shop in twelve has 1 to 49 products, the rest 120 to 899. PoolPage needs the count
    // to be at least 1, and item ids need an index of at most three digits.
    shop.productCount = draw.OneIn(12) ? 1 + static_cast<int>(draw.Below(49)) : 120 + static_cast<int>(draw.Below(780));
    const auto kind = draw.Below(kShopTypes.size());
    shop.shopName = std::string(Pick(draw, kShopWords)) + std::string(kShopSuffixes[kind]);
    shop.shopTypeName = std::string(kShopTypes[kind]);
    shop.totalSold = shop.productCount * static_cast<long long>(50 + draw.Below(4000));
    return shop;
}

std::optional<Shop> Catalog::FindShop(std::string_view userId) const {
    if (!IsUserId(userId)) return std::nullopt;
    if (auto it = shopByUser_.find(std::string(userId)); it != shopByUser_.end())
        return shops_[static_cast<std::size_t>(it->second)];
    return MakeShop(userId, -1);
}

long long Catalog::ItemIdOf(const Shop& shop, int index) const {
    if (shop.ordinal >= 0)
        return kListedIdBase + Scramble(static_cast<long long>(shop.ordinal) * 1000 + index, idOffset_);
    // With no ordinal to use, the shop gets one of a million buckets from its hash. A bucket
    // cannot be turned back into a user id, so these items have their own id range, which
    // FindProduct rejects.
    const long long bucket = static_cast<long long>(HashText(shop.userId) % 1'000'000);
    return kUnlistedIdBase + Scramble(bucket * 1000 + index, idOffset_);
}

std::optional<Product> Catalog::ProductOf(const Shop& shop, int index) const {
    if (index < 0 || index >= shop.productCount) return std::nullopt;
    Draw draw(Mix(Mix(seed_, HashText(shop.userId)), static_cast<std::uint64_t>(index) + 1));
    Product p;
    p.itemId = ItemIdOf(shop, index);
    p.userId = shop.userId;
    p.index = index;

    // The kind is computed and not drawn, because PoolPage must know which indices hold a kind
    // without generating products.
    const std::size_t goods = KindAt(shop.userId, index);
    const std::string_view name = kGoodsKinds[goods].names[draw.Below(kGoodsKinds[goods].names.size())];
    p.title = std::string(Pick(draw, kTitlePrefixes)) + std::string(name) + std::string(Pick(draw, kTitleTails));
    if (draw.OneIn(3)) p.title += std::string(Pick(draw, kTitleTails));
    if (draw.OneIn(10)) p.title += "\n" + std::string(Pick(draw, kTitleTails));

    // Prices cluster on the usual x9.9 / x9 endings; a few goods cost hundreds.
    const long long yuan =
        draw.OneIn(8) ? 100 + static_cast<long long>(draw.Below(900)) : 5 + static_cast<long long>(draw.Below(120));
    // Cents added to whole yuan: 30 yuan becomes 29.90, 29.99, 30.00, 29.89 or 30.90.
    static constexpr std::array<long long, 5> kEndings = {-10, -1, 0, -11, 90};
    p.priceCents = std::max(90LL, yuan * 100 + kEndings[draw.Below(kEndings.size())]);
    p.priceAsText = draw.OneIn(15);

    // Sales spread over six orders of magnitude, as on a real marketplace.
    const int magnitude = static_cast<int>(draw.Below(6));
    // low becomes 10 to the power of magnitude and the draw adds at most 9 * low - 1, so the
    // number of digits is picked first. Magnitude 3 gives 1000 to 9999.
    long long low = 1;
    for (int i = 0; i < magnitude; ++i) low *= 10;
    p.sold = draw.OneIn(20) ? 0 : low + static_cast<long long>(draw.Below(static_cast<std::uint64_t>(low * 9)));
    p.soldText = "已售" + ShortCountText(p.sold, "w");
    p.soldThirtyDays = p.sold * static_cast<long long>(draw.Below(60)) / 100;

    p.commissionRate = 1 + static_cast<int>(draw.Below(45));
    // Rounded down to a whole cent: 2990 at 7 percent is 209.3 and becomes 209.
    p.profitCents = p.priceCents * p.commissionRate / 100;
    p.promoterNum = static_cast<int>(draw.Below(5000));
    p.commentCount = p.sold / (2 + static_cast<long long>(draw.Below(20)));
    p.stock = draw.OneIn(25) ? 0 : static_cast<int>(draw.Below(5000));

    static constexpr std::string_view kImageHost = "https://img.sim.corvanta.test";
    const std::string hash = HexDigits(draw, 16);
    switch (draw.Below(20)) {
        case 0:
        case 1:
        case 2:
            p.imageUrl = std::string(kImageHost) + "/bs2/image-kwaishop-product/" + hash + ".webp";
            break;
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            p.imageUrl = std::string(kImageHost) + "/kwaishop/product/ITEM_IMAGE-" + shop.userId + "-" + hash + ".jpg";
            break;
        default:
            p.imageUrl = std::string(kImageHost) + "/ufile/adsocial/product/item-" + shop.userId + "-" + hash + ".jpg";
    }

    // Listed some time in 2023 or 2024.
    p.createTime = 1'672'531'200'000LL + static_cast<long long>(draw.Below(600ULL * 86'400'000ULL));
    const int skuCount = 1 + static_cast<int>(draw.Below(4));
    for (int i = 0; i < skuCount; ++i) {
        Sku sku;
        // Two digits are appended to the item id: item 21000778080445 has SKUs 2100077808044501,
        // 2100077808044502 and so on.
        sku.skuId = p.itemId * 100 + i + 1;
        sku.variant = std::string(kVariants[(goods + static_cast<std::size_t>(i)) % kVariants.size()]);
        // Adds 0, 5 or 10 yuan, so the product's priceCents is a lower bound and need not be the
        // price of one of its SKUs.
        sku.priceCents = p.priceCents + static_cast<long long>(draw.Below(3)) * 500;
        // The first SKUs take the remainder, one piece each, which keeps the sum equal to p.stock:
        // 10 over 3 gives 4, 3 and 3.
        sku.stock = p.stock / skuCount + (i < p.stock % skuCount ? 1 : 0);
        p.skus.push_back(std::move(sku));
    }
    return p;
}

std::optional<Product> Catalog::FindProduct(long long itemId) const {
    if (itemId < kListedIdBase || itemId >= kListedIdBase + kIdModulus) return std::nullopt;
    const long long raw = Unscramble(itemId - kListedIdBase, idOffset_);
    const long long ordinal = raw / 1000;
    // A number in range may decode to an ordinal without a shop or, in ProductOf, to an index past
    // the shelf; both give nullopt. With offset 0, 21000778080445 decodes to 2005, so shop 2 and
    // index 5.
    if (ordinal >= static_cast<long long>(shops_.size())) return std::nullopt;
    return ProductOf(shops_[static_cast<std::size_t>(ordinal)], static_cast<int>(raw % 1000));
}

std::string Catalog::ShelfPage(std::string_view userId, int page) const {
    std::string out;
    const auto shop = FindShop(userId);
    if (!shop) {
        AppendEmptyShelf(out);
        return out;
    }
    // Computed in long long so that a large page number does not overflow. With 130 products, page
    // 3 runs from 100 to 130 and reports no more; on page 4 first is past end and nothing is
    // listed.
    const long long first = (static_cast<long long>(page) - 1) * kShelfPageSize;
    const long long end = std::min<long long>(first + kShelfPageSize, shop->productCount);
    out.reserve(static_cast<std::size_t>(kShelfPageSize) * 320);
    out += R"({"result":1,"itemSize":)";
    out += std::to_string(shop->productCount);
    out += R"(,"hasMore":)";
    out += end < shop->productCount ? "true" : "false";
    out += R"(,"products":[)";
    for (long long i = std::max(0LL, first); i < end; ++i) {
        const auto p = ProductOf(*shop, static_cast<int>(i));
        if (i != first) out += ',';
        out += R"({"itemId":)";
        out += std::to_string(p->itemId);
        out += R"(,"productTitle":)";
        AppendJsonString(out, p->title);
        out += R"(,"productPrice":)";
        if (p->priceAsText) {
            // Adding 100 keeps a leading zero: 2905 cents leave 5, then 105, whose last two digits
            // make "29.05". This form keeps two decimals, while CentsText drops trailing zeros.
            const std::string cents = std::to_string(p->priceCents % 100 + 100);
            out += '"' + std::to_string(p->priceCents / 100) + '.' + cents.substr(1) + '"';
        } else {
            out += CentsText(p->priceCents);
        }
        out += R"(,"imageUrl":)";
        AppendJsonString(out, p->imageUrl);
        out += R"(,"volumeDesc":)";
        AppendJsonString(out, p->soldText);
        out += R"(,"stock":)";
        out += std::to_string(p->stock);
        out += '}';
    }
    out += "]}";
    return out;
}

std::string Catalog::PoolPage(const PoolQuery& query) const {
    std::vector<Product> items;
    if (!shops_.empty()) {
        // Filters, order and cursor stay out of the key, so each page of a search rebuilds the
        // same candidates and the cursor is a plain offset into the filtered, sorted list.
        const std::uint64_t key = Mix(seed_, HashText(query.keyword) ^ 0x9001);
        Draw draw(key);
        const int total = 40 + static_cast<int>(draw.Below(360));
        const std::optional<std::size_t> kind = KindOfQuery(query.keyword);
        items.reserve(static_cast<std::size_t>(total));
        // A small shop may sell nothing of the kind; another shop is drawn then, a bounded
        // number of times, so a catalog of small shops only ends with fewer items.
        for (int j = 0, draws = 0; j < total && draws < total * 8; ++draws) {
            const Shop& shop = shops_[draw.Below(shops_.size())];
            int index = static_cast<int>(draw.Below(static_cast<std::uint64_t>(shop.productCount)));
            if (kind) {
                // The shelf's goods of that kind sit at first, first + kKindCount, ...
                const auto first = static_cast<int>((*kind + kKindCount - KindShift(shop.userId)) % kKindCount);
                if (first >= shop.productCount) continue;
                // Moves the drawn index to the wanted kind: with first at 12, index 45 becomes 38
                // + 12 = 50. On a shelf of 48 that is past the end, so first is used.
                index = first + static_cast<int>(kKindCount) * (index / static_cast<int>(kKindCount));
                if (index >= shop.productCount) index = first;
            }
            // Counted before the filters, so total limits the candidates and not the matches;
            // narrow filters give a shorter list, not more drawing.
            ++j;
            auto p = ProductOf(shop, index);
            // Both ends are inclusive: a start of 30 yuan drops 2999 cents and keeps 3000.
            if (query.priceStart > 0 && p->priceCents < query.priceStart * 100) continue;
            if (query.priceEnd > 0 && p->priceCents > query.priceEnd * 100) continue;
            if (query.rateStart > 0 && p->commissionRate < query.rateStart) continue;
            if (query.rateEnd > 0 && p->commissionRate > query.rateEnd) continue;
            items.push_back(std::move(*p));
        }
    }
    // Stable sorting leaves ties in drawn order, so the list is the same on each rebuild and the
    // cursor keeps its meaning between pages.
    if (query.orderType == 6) {
        std::stable_sort(items.begin(), items.end(),
                         [](const Product& a, const Product& b) { return a.soldThirtyDays > b.soldThirtyDays; });
    } else if (query.orderType == 4) {
        std::stable_sort(items.begin(), items.end(),
                         [](const Product& a, const Product& b) { return a.commissionRate > b.commissionRate; });
    }

    const long long size = static_cast<long long>(items.size());
    // A negative cursor reads as the start; one past the end gives an empty page.
    const long long first = std::clamp(query.cursor, 0LL, size);
    const long long end = std::min(first + kPoolPageSize, size);
    std::string out;
    out.reserve(static_cast<std::size_t>(end - first) * 400 + 64);
    out += R"({"result":1,"pcursor":)";
    // With 50 items, cursor 20 answers "40" and cursor 40 answers "no_more".
    out += end < size ? '"' + std::to_string(end) + '"' : std::string(R"("no_more")");
    out += R"(,"itemList":[)";
    for (long long i = first; i < end; ++i) {
        const Product& p = items[static_cast<std::size_t>(i)];
        if (i != first) out += ',';
        out += R"({"relItemId":)";
        out += std::to_string(p.itemId);
        out += R"(,"itemTitle":)";
        AppendJsonString(out, p.title);
        out += R"(,"itemImgUrl":)";
        AppendJsonString(out, p.imageUrl);
        out += R"(,"reservePrice":)";
        out += CentsText(p.priceCents);
        out += R"(,"commissionRate":)";
        out += std::to_string(p.commissionRate);
        out += R"(,"profitAmount":)";
        out += CentsText(p.profitCents);
        out += R"(,"promoterNum":)";
        out += std::to_string(p.promoterNum);
        out += R"(,"soldCountThirtyDays":)";
        out += std::to_string(p.soldThirtyDays);
        out += '}';
    }
    out += "]}";
    return out;
}

const Catalog& DefaultCatalog() {
    // Built on the first call; the language makes concurrent first calls wait for that one
    // construction.
    static const Catalog catalog;
    return catalog;
}

std::string ShelfPageJson(std::string_view userId, int page) { return DefaultCatalog().ShelfPage(userId, page); }

std::string PoolPageJson(std::string_view keyword, int orderType, long long cursor) {
    // The price and rate limits stay at 0, which leaves them open.
    PoolQuery query;
    query.keyword = std::string(keyword);
    query.orderType = orderType;
    query.cursor = cursor;
    return DefaultCatalog().PoolPage(query);
}

}  // namespace corvanta::sim
