#pragma once
// Every request the store features send, built in one place: the URL, the body, the console's
// fixed header block for the endpoint (with the CSRF line where the console wants one), the
// session snapshot as the Cookie header, and the request routine's flags.
//
// Each call takes its own snapshot of the session, so a login made meanwhile applies from the
// next request. `status` receives the HTTP status (0 when no response was read); the result is
// the response body as UTF-8 text.
#include <string>
#include <string_view>
#include <vector>

#include "store/StoreConfig.h"

namespace corvanta {

class StoreSession;

inline constexpr int kProductPageSize = 50;
inline constexpr int kFlashSalePageSize = 20;

// The product filter body for a page offset (0, 50, 100, ...): the search fields travel as a
// JSON text inside the member "productSearchParam".
std::string ProductFilterBody(long long offset);
// The management body for an offset (0, 20, 40, ...).
std::string FlashSaleManageBody(long long offset);

// One SKU of a creation request: its ID as the detail answer wrote it and its flash-sale price.
struct FlashSaleSku {
    std::string skuId;
    long long price = 0;
};
// The creation body for one product. `title` is written as JSON string content, so the body
// stays valid JSON whatever the title holds.
std::string FlashSaleCreateBody(std::string_view itemId, std::string_view title, long long stock,
                                const std::vector<FlashSaleSku>& skus);

std::string ProductFilterRequest(const StoreConfig& config, const StoreSession& session, long long offset, int& status);
std::string ProductDetailRequest(const StoreConfig& config, const StoreSession& session, std::string_view itemId,
                                 int& status);
std::string FlashSaleCreateRequest(const StoreConfig& config, const StoreSession& session, std::string_view body,
                                   int& status);
std::string FlashSaleManageRequest(const StoreConfig& config, const StoreSession& session, long long offset,
                                   int& status);
std::string FlashSaleCancelRequest(const StoreConfig& config, const StoreSession& session, std::string_view mrId,
                                   int& status);
// The CSRF refresh: `cookie` is sent and receives the merged cookie text.
void CsrfRefreshRequest(const StoreConfig& config, std::string& cookie);

}  // namespace corvanta
