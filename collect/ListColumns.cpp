#include "collect/ListColumns.h"

namespace corvanta {

namespace {
// Until the deployment names its short-link host the title shows a neutral placeholder;
// the window is given the configured host at start-up.
constexpr std::string_view kPlaceholderShortLinkHost = "v.example";

constexpr bool R = true;
}  // namespace

const std::vector<std::string>& ListNames() {
    static const std::vector<std::string> names = {
        "list_商品采集", "list_task_快手商品采集", "超级列表框1", "list_task", "超级列表框2",
        "超级列表框3",   "list_商品信息",          "超级列表框4"};
    return names;
}

std::string ShareLinkColumnTitle(std::string_view shortLinkHost) {
    if (shortLinkHost.empty()) shortLinkHost = kPlaceholderShortLinkHost;
    return "链接 (格式 https://" + std::string(shortLinkHost) + "/XXXXXX 支持整段复制)";
}

std::vector<ListColumn> ColumnsOf(std::string_view list, std::string_view shortLinkHost) {
    if (list == "list_task") {
        return {{"序号", 50},        {"用户ID", 100},     {"商品数", 50, R},  {"执行状态", 80},
                {"采集数量", 80, R}, {"过滤数量", 80, R}, {"符合数量", 60, R}};
    }
    if (list == "超级列表框1") {
        return {{"序号", 50}, {"标题", 400}, {"链接", 120}, {"销量", 60}, {"价格", 60}, {"用户ID", 100}, {"图片", 50}};
    }
    if (list == "list_商品采集") {
        return {{"序号", 50},     {"标题", 300},     {"链接", 50}, {"价格", 50},
                {"30天销量", 80}, {"佣金", 50},      {"可赚", 50}, {"同行上架次数", 100},
                {"店铺id", 50},   {"商品数", 60, R}, {"主图", 50}, {"关键词", 80}};
    }
    if (list == "list_task_快手商品采集") {
        return {{"序号", 50}, {"关键词", 100}, {"执行状态", 120}, {"采集数量", 80, R}};
    }
    if (list == "超级列表框2") {
        return {{"序号", 50}, {ShareLinkColumnTitle(shortLinkHost), 600}, {"ID", 120}};
    }
    if (list == "超级列表框3") {
        return {{"序号", 50},    {"ID", 80},      {"标题", 300},     {"销量", 60, R},
                {"30日", 60, R}, {"价格", 60, R}, {"创建时间", 120}, {"状态", 200}};
    }
    if (list == "超级列表框4") {
        return {{"序号", 50}, {"活动ID", 120}, {"商品id", 120}, {"标题", 400}, {"状态", 200}};
    }
    if (list == "list_商品信息") {
        return {{"序号", 50},     {"ID", 100},      {"标题", 100},       {"已售", 60, R},       {"评价", 60, R},
                {"价格", 60, R},  {"发货时间", 60}, {"店铺销量", 60, R}, {"店铺商品数", 80, R}, {"店铺名", 80},
                {"店铺类型", 60}, {"店铺id", 80},   {"状态", 60}};
    }
    return {};
}

std::vector<std::string> ColumnTitles(std::string_view list, std::string_view shortLinkHost) {
    std::vector<std::string> titles;
    for (ListColumn& column : ColumnsOf(list, shortLinkHost)) titles.push_back(std::move(column.title));
    return titles;
}

}  // namespace corvanta
