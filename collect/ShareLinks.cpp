#include "collect/ShareLinks.h"

#include "collect/ShareLinkControls.h"
#include "net/HeaderBlock.h"
#include "net/PageFetch.h"
#include "net/PastedLines.h"
#include "net/TextBetween.h"
#include "net/WebRequest.h"
#include "platform/StopToken.h"

namespace corvanta {

namespace {

using share_links::LinkList;
constexpr std::string_view kLinks = LinkList::kName;

}  // namespace

std::string ShortLinkInLine(std::string_view line, std::string_view shortLinkHost) {
    if (shortLinkHost.empty()) return {};
    // The blank appended ends a link that is the last word of the line.
    const std::string code = TextBetween(std::string(line) + " ", std::string(shortLinkHost) + "/", " ");
    if (code.empty()) return {};
    return "https://" + std::string(shortLinkHost) + "/" + code;
}

void PasteShareLinks(WindowPort& window, const CollectorConfig& config) {
    window.ClearRows(kLinks);
    for (const std::string& line : PastedLines(window.ClipboardText())) {
        std::string link = ShortLinkInLine(line, config.shortLinkHost);
        if (!link.empty()) window.AppendRow(kLinks, {std::string(), std::move(link), std::string()});
    }
}

namespace {

// The redirect target in a response header block, or empty.
std::string_view LocationOf(std::string_view responseHeaders) {
    std::size_t start = 0;
    while (start <= responseHeaders.size()) {
        std::size_t end = responseHeaders.find('\n', start);
        if (end == std::string_view::npos) end = responseHeaders.size();
        std::string_view line = responseHeaders.substr(start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (FindNoCase(line, "location:") == 0) return TrimBlanks(line.substr(9));
        start = end + 1;
    }
    return {};
}

}  // namespace

std::string ShareObjectIdFromHeaders(std::string_view responseHeaders) {
    // Only the redirect target counts, and only the exact key: another key such as
    // "originShareObjectId" or a value elsewhere in the headers must not be taken.
    const std::string_view location = LocationOf(responseHeaders);
    const std::size_t query = location.find('?');
    if (query == std::string_view::npos) return {};
    std::string_view rest = location.substr(query + 1);
    if (const std::size_t fragment = rest.find('#'); fragment != std::string_view::npos)
        rest = rest.substr(0, fragment);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == "shareObjectId")
            return std::string(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return {};
}

std::string ShareLinkIdCell(const FetchResult& fetched, std::string_view responseHeaders) {
    const auto noId = [](std::string_view why) { return std::string(share_links::kNoIdPrefix) + std::string(why); };
    if (!fetched.Ok()) return noId(fetched.failure);
    if (LocationOf(responseHeaders).empty()) return noId(share_links::kNoRedirect);
    std::string id = ShareObjectIdFromHeaders(responseHeaders);
    if (id.empty()) return noId(share_links::kNoIdInTarget);
    return id;
}

bool IsShareIdFailure(std::string_view idCell) { return idCell.starts_with(share_links::kNoIdPrefix); }

void ShareLinkResolve(WindowPort& window, const CollectorConfig& config) {
    const StopToken stop = CurrentStopToken();
    const int rows = window.RowCount(kLinks);
    for (int row = 0; row < rows && !stop.StopRequested(); ++row) {
        const std::string link = window.Cell(kLinks, row, LinkList::kLink);
        std::string headers;
        const FetchResult fetched = FetchWithRetries(
            [&](int& status) {
                std::string noCookie;
                headers.clear();
                return WebGet(link, /*decodeUtf8=*/false, &noCookie, /*receivedCookies=*/nullptr, /*headerBlock=*/{},
                              &headers, &status, /*noRedirect=*/true);
            },
            config.retryPauseMs);
        if (stop.StopRequested()) break;
        window.SetCell(kLinks, row, LinkList::kId, ShareLinkIdCell(fetched, headers));
    }
}

void CopyAllIds(WindowPort& window) {
    std::string ids;
    const int rows = window.RowCount(kLinks);
    for (int row = 0; row < rows; ++row) {
        std::string id = window.Cell(kLinks, row, LinkList::kId);
        // A reason in place of the ID copies as no ID: it must not reach the whole-shop list.
        if (IsShareIdFailure(id)) id.clear();
        // Leading empty IDs leave no trace; a later empty one leaves an empty line.
        if (ids.empty()) {
            ids = id;
        } else {
            ids += "\r\n" + id;
        }
    }
    window.SetClipboardText(std::move(ids));
    window.Notify(share_links::kCopied);
}

}  // namespace corvanta
