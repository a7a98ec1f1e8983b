#pragma once
// The shop's own products, page by page from the console's product filter, into "超级列表框3":
// the rows flash-sale creation works on.
#include "platform/WindowPort.h"
#include "store/StoreConfig.h"
#include "store/StoreSession.h"

namespace corvanta {

// The worker of "读取商品". Empties the list, then asks for pages of 50 from offset 0 until a
// page comes back empty. A page that fails, or that the console answers with an error (an
// expired login, for instance), ends the listing with a message after the rows already added.
void StoreProductListing(WindowPort& window, const StoreConfig& config, const StoreSession& session);

// A price in fen as the list shows it in yuan: 1990 -> "19.9", 2000 -> "20", 1 -> "0.01".
std::string YuanText(std::string_view fen);

}  // namespace corvanta
