// Pages for the embedded browser: the demo shop's home page, and pages that exercise the
// browser's page events (a new window, a page that closes itself, a web message, a download,
// a page titled as asked). They live on the app host, under /browser/.
#include <string>

#include "sim/platform/PlatformContext.h"

namespace corvanta::sim {

namespace {

// Only letters, digits and CJK pass into a page built from a query: nothing a page could run.
std::string PlainText(const std::string& text) {
    std::string plain;
    for (unsigned char c : text) {
        if (c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' ' ||
            c == '-' || c == '_') {
            plain += static_cast<char>(c);
        }
    }
    return plain;
}

SimResponse Page(const std::string& title, const std::string& body) {
    return SimResponse::Html("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
                             "</title></head><body>" + body + "</body></html>");
}

}  // namespace

void RouteBrowserTestPages(SimServer& server, const PlatformContext& context) {
    const std::string& app = context.hosts.app;
    server.Route(app, "GET", "/", [](const SimRequest&) {
        return Page("快手小店",
                    "<h1 style=\"color:#fe3666\">快手小店</h1><p>演示商城首页</p>"
                    "<p><a href=\"/browser/titled?title=新窗口\" target=\"_blank\">在新窗口打开</a></p>");
    });
    server.Route(app, "GET", "/browser/titled", [](const SimRequest& request) {
        const std::string title = PlainText(request.QueryParam("title"));
        return Page(title, "<h1>" + title + "</h1>");
    });
    // Opens `count` windows (1 when not given, at most 200) as soon as it loads.
    server.Route(app, "GET", "/browser/opens-window", [](const SimRequest& request) {
        long long count = 1;
        if (!ParseWhole(request.QueryParam("count"), count) || count < 1) count = 1;
        if (count > 200) count = 200;
        return Page("打开新窗口", "<p>opening</p><script>for (var i = 1; i <= " + std::to_string(count) +
                                      "; ++i) window.open('/browser/titled?title=child' + i, '_blank');</script>");
    });
    server.Route(app, "GET", "/browser/closes-itself", [](const SimRequest&) {
        return Page("自动关闭", "<p>closing</p><script>setTimeout(function () { window.close(); }, 200);</script>");
    });
    server.Route(app, "GET", "/browser/posts-message", [](const SimRequest&) {
        return Page("网页消息",
                    "<p>posting</p><script>window.addEventListener('load', function () {"
                    " window.chrome.webview.postMessage({kind: 'hello', text: '你好', n: 2}); });</script>");
    });
    // Posts "painted" once the first frame is on the screen (two animation frames after load).
    server.Route(app, "GET", "/browser/painted", [](const SimRequest&) {
        return Page("首屏",
                    "<h1 style=\"color:#fe3666\">快手小店</h1><script>requestAnimationFrame(function () {"
                    " requestAnimationFrame(function () { window.chrome.webview.postMessage('painted'); });"
                    " });</script>");
    });
    server.Route(app, "GET", "/browser/download", [](const SimRequest&) {
        return Page("下载",
                    "<a id=\"file\" href=\"/browser/report.csv\">report.csv</a>"
                    "<script>window.addEventListener('load', function () {"
                    " document.getElementById('file').click(); });</script>");
    });
    server.Route(app, "GET", "/browser/report.csv", [](const SimRequest&) {
        SimResponse response;
        response.body = "商品,价格\r\n连衣裙,59.9\r\n";
        response.AddHeader("Content-Type", "text/csv; charset=utf-8");
        response.AddHeader("Content-Disposition", "attachment; filename=\"report.csv\"");
        return response;
    });
}

}  // namespace corvanta::sim
