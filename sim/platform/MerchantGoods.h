#pragma once
// The merchant account's shop and its products as the console shows them: computed from the
// generated goods alone, so a test program holding the same goods knows them without asking.
#include <optional>

#include "sim/platform/Catalog.h"

namespace corvanta::sim {

Shop MerchantOwnShop(const Catalog& catalog);
// A product of `shop` as the console shows it (at most three SKUs, a few products with oddities
// the store features must cope with); nothing past the shop's products.
std::optional<Product> MerchantOwnProduct(const Catalog& catalog, const Shop& shop, int index);

}  // namespace corvanta::sim
