#pragma once
// The controls of the "分享主页链接转换ID" tab: the list of links and IDs, its buttons, and the
// texts the conversion shows.
#include <array>
#include <string>
#include <string_view>

#include "platform/ControlNames.h"

namespace corvanta::share_links {

// One row per short link; the ID column is filled by the conversion.
struct LinkList {
    static constexpr std::string_view kName = "超级列表框2";
    enum Column : int { kNumber, kLink, kId, kCount };
    // The link column's caption names the deployment's short-link host: LinkColumnCaption().
    static constexpr std::array<ColumnSpec, kCount> kColumns = {{
        {.caption = "序号", .width = 50, .numeric = true},
        {"", 600},
        {"ID", 120},
    }};
};

// Until the deployment names its short-link host the caption shows a neutral placeholder; the
// window is given the configured host at start-up.
inline constexpr std::string_view kPlaceholderShortLinkHost = "v.example";

inline std::string LinkColumnCaption(std::string_view shortLinkHost) {
    if (shortLinkHost.empty()) shortLinkHost = kPlaceholderShortLinkHost;
    return "链接 (格式 https://" + std::string(shortLinkHost) + "/XXXXXX 支持整段复制)";
}

inline constexpr std::string_view kPasteLinks = "按钮1";
inline constexpr std::string_view kConvert = "按钮6";
inline constexpr std::string_view kCopyIds = "按钮7";

inline constexpr std::string_view kCopied = "复制完成";  // the notice after "复制全部ID"

// An ID cell without an ID holds this prefix and the reason.
inline constexpr std::string_view kNoIdPrefix = "未取得ID: ";
inline constexpr std::string_view kNoRedirect = "链接没有跳转";
inline constexpr std::string_view kNoIdInTarget = "跳转地址中没有用户ID";

inline constexpr std::array kControls = {
    ControlName{LinkList::kName, ControlKind::List},
    ControlName{kPasteLinks, ControlKind::Button},
    ControlName{kConvert, ControlKind::Button},
    ControlName{kCopyIds, ControlKind::Button},
};

}  // namespace corvanta::share_links
