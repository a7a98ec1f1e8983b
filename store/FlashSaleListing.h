#pragma once
// The shop's running flash sales, twenty per request from the console's management list, into
// "超级列表框4", numbered from 0.
#include "platform/WindowPort.h"
#include "store/StoreConfig.h"
#include "store/StoreSession.h"

namespace corvanta {

// The worker of "读取秒杀商品". Empties the list and asks from offset 0 until a page holds fewer
// than 20 sales. A page that fails, or that the console answers with an error, ends the listing
// with a message after the rows already added.
void FlashSaleListing(WindowPort& window, const StoreConfig& config, const StoreSession& session);

}  // namespace corvanta
