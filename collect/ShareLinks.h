#pragma once
// Share-link conversion: pasted share texts become short links, and each short link's redirect
// target gives the profile's user ID.
#include <string>
#include <string_view>

#include "collect/CollectorConfig.h"
#include "net/PageFetch.h"
#include "platform/WindowPort.h"

namespace corvanta {

// "粘贴分享链接" (UI thread): replaces the rows of "超级列表框2" by one normalised short link per
// pasted line that holds one.
void PasteShareLinks(WindowPort& window, const CollectorConfig& config);

// The short link in one pasted line ("https://" + host + "/" + code), or empty.
std::string ShortLinkInLine(std::string_view line, std::string_view shortLinkHost);

// "链接转换ID" (worker): resolves every row's link without following the redirect. A row
// without an ID gets "未取得ID: " and the reason in its ID cell.
void ShareLinkResolve(WindowPort& window, const CollectorConfig& config);

// The value of the query key "shareObjectId" in the Location of a response header block.
std::string ShareObjectIdFromHeaders(std::string_view responseHeaders);

// The ID cell for one answer to a short link: the ID, or "未取得ID: " followed by why there is
// none (the request failed and how, the link did not redirect, the target names no ID).
std::string ShareLinkIdCell(const FetchResult& fetched, std::string_view responseHeaders);
// True for an ID cell that holds such a reason.
bool IsShareIdFailure(std::string_view idCell);

// "复制全部ID" (UI thread); a cell holding a reason copies like an empty one: the IDs joined by CR LF go to the
// clipboard, then "复制完成".
void CopyAllIds(WindowPort& window);

}  // namespace corvanta
