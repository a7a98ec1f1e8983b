/*
 * Turns one request into an answer in two steps, deciding first and sending second. PlanResponse
 * takes the router's answer or lets an armed fault replace, delay or distort it, and records the
 * outcome in a ResponsePlan without touching the connection. ExecuteResponsePlan then waits if
 * asked to, and writes to the TlsConnection in the chosen delivery mode. Its result tells the
 * caller whether the connection can carry another request, so a mode that breaks the framing has
 * to return false.
 */
#include "sim/server/ResponsePlan.h"

#include <algorithm>
#include <chrono>

#include "sim/server/Router.h"
#include "sim/server/TextTools.h"
#include "sim/server/TlsConnection.h"

namespace corvanta::sim {
namespace {

// Body bytes per write in trickle mode: a 20 byte body goes out as 8, 8 and 4 bytes with two
// pauses between them.
constexpr std::size_t kTricklePiece = 8;
constexpr int kDefaultTrickleDelayMs = 20;

const char* ReasonPhrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 413:
            return "Content Too Large";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            // A code outside the table still gets a phrase: 418 is sent as "418 Status".
            return "Status";
    }
}

// HTTP gives these answers no body whatever the handler returned. Stray bytes after the head would
// be read by a keep-alive client as the start of the next response.
bool BodyForbidden(const SimRequest& request, int status) {
    return request.method == "HEAD" || status == 204 || status == 304 || (status >= 100 && status < 200);
}

SimResponse GatewayErrorPage(int status) {
    const std::string title = std::to_string(status) + " " + ReasonPhrase(status);
    return SimResponse::Html("<!DOCTYPE html><html><head><title>" + title + "</title></head><body><h1>" + title +
                                 "</h1><hr><p>gateway</p></body></html>",
                             status);
}

}  // namespace

// Whether a case calls Dispatch decides whether the handler's side effects happen: ServerError or
// ConnectionReset, for example, leave the handler unrun. Fields that a case does not set keep
// their defaults, so delivery stays Whole and there is no delay.
ResponsePlan PlanResponse(const SimRequest& request, const std::optional<FaultRule>& fault, const Router& router) {
    ResponsePlan plan;
    if (!fault) {
        plan.response = router.Dispatch(request);
        return plan;
    }
    switch (fault->kind) {
        case FaultKind::Delay:
            plan.delayMs = fault->delayMs;
            plan.response = router.Dispatch(request);
            break;
        case FaultKind::SlowTrickle:
            plan.delivery = Delivery::Trickle;
            plan.trickleDelayMs = fault->delayMs > 0 ? fault->delayMs : kDefaultTrickleDelayMs;
            plan.response = router.Dispatch(request);
            break;
        case FaultKind::ServerError:
            plan.response = GatewayErrorPage(fault->status >= 500 && fault->status <= 599 ? fault->status : 500);
            break;
        case FaultKind::TooManyRequests:
            plan.response = SimResponse::Json(R"({"result":429,"error_msg":"too many requests"})", 429);
            plan.response.AddHeader("Retry-After", "1");
            break;
        case FaultKind::ConnectionReset:
            plan.delivery = Delivery::Reset;
            break;
        case FaultKind::TruncatedBody:
            plan.delivery = Delivery::Truncated;
            plan.response = router.Dispatch(request);
            break;
        case FaultKind::EmptyBody:
            plan.response = SimResponse::Json({}, 200);
            break;
        case FaultKind::HtmlInsteadOfJson:
            plan.response = SimResponse::Html(
                "<!DOCTYPE html><html><head><title>Error</title></head><body><p>Service busy, please try again "
                "later.</p></body></html>");
            break;
        case FaultKind::RedirectLoop:
            // Host is taken as sent, with any port, and target still carries the query, so the
            // client is led back to the same URL.
            plan.response = SimResponse::Redirect("https://" + request.HeaderValue("Host") + request.target);
            break;
        case FaultKind::EndlessBody:
        case FaultKind::OversizedBody:
            plan.delivery = Delivery::Endless;
            plan.announceLength = fault->kind == FaultKind::OversizedBody;
            plan.response = SimResponse::Json({}, 200);
            break;
        case FaultKind::FixedAnswer:
            plan.response = SimResponse::Json(fault->body, 200);
            break;
        case FaultKind::Redirect:
            plan.response = SimResponse::Redirect(fault->body);
            if (fault->status >= 300 && fault->status <= 399) plan.response.status = fault->status;
            break;
        case FaultKind::ResetAfterCommit:
            router.Dispatch(request);
            plan.delivery = Delivery::Reset;
            break;
        case FaultKind::StallAfterCommit:
            router.Dispatch(request);
            plan.delayMs = fault->delayMs;
            plan.delivery = Delivery::Reset;
            break;
        case FaultKind::ServerErrorAfterCommit:
            router.Dispatch(request);
            // The fallback is 502 here and 500 for ServerError. FaultRule's default status of 500
            // is itself in range and passes through, so 502 comes up when the rule sets something
            // outside 500 to 599.
            plan.response = GatewayErrorPage(fault->status >= 500 && fault->status <= 599 ? fault->status : 502);
            break;
    }
    return plan;
}

std::string SerializeHead(const SimResponse& response, std::size_t contentLength, bool close) {
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
    for (const Header& header : response.headers) {
        // Dropping these avoids two framings in one head: a handler's "Transfer-Encoding: chunked"
        // next to Content-Length would leave the client unsure where the body ends.
        if (EqualsIgnoreCase(header.name, "Content-Length") || EqualsIgnoreCase(header.name, "Transfer-Encoding") ||
            EqualsIgnoreCase(header.name, "Connection")) {
            continue;
        }
        head += header.name + ": " + header.value + "\r\n";
    }
    head += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    if (close) head += "Connection: close\r\n";
    head += "\r\n";
    return head;
}

// The length comes from the full body even when headOnly drops it, so a HEAD answer announces the
// size that GET would return.
std::string SerializeResponse(const SimResponse& response, bool headOnly, bool keepAlive) {
    std::string wire = SerializeHead(response, response.body.size(), !keepAlive);
    if (!headOnly) wire += response.body;
    return wire;
}

bool ExecuteResponsePlan(const ResponsePlan& plan, const SimRequest& request, bool keepAlive,
                         TlsConnection& connection) {
    // The wait comes before the delivery is chosen, so StallAfterCommit sits silent first and
    // resets afterwards.
    if (plan.delayMs > 0 && !connection.Pause(std::chrono::milliseconds(plan.delayMs))) return false;
    const SimResponse& response = plan.response;
    const bool noBody = BodyForbidden(request, response.status);
    switch (plan.delivery) {
        case Delivery::Reset:
            connection.Reset();
            return false;
        case Delivery::Whole:
            return connection.Write(SerializeResponse(response, noBody, keepAlive));
        case Delivery::Trickle: {
            if (!connection.Write(SerializeHead(response, response.body.size(), !keepAlive))) return false;
            if (noBody) return true;
            const std::string_view body = response.body;
            for (std::size_t at = 0; at < body.size(); at += kTricklePiece) {
                // No pause comes before the first piece, so the waits lie strictly between pieces.
                if (at > 0 && !connection.Pause(std::chrono::milliseconds(plan.trickleDelayMs))) return false;
                if (!connection.Write(body.substr(at, kTricklePiece))) return false;
            }
            return true;
        }
        case Delivery::Endless: {
            // The head is built by hand because SerializeHead always writes a Content-Length,
            // which the unannounced case must not have. There, "Connection: close" tells the
            // client that the body lasts until the connection ends.
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json;charset=UTF-8\r\n";
            head += plan.announceLength ? "Content-Length: 1099511627776\r\n" : "Connection: close\r\n";
            head += "\r\n";
            if (!connection.Write(head)) return false;
            // The loop has no limit of its own and writes 64 KiB at a time until Write fails.
            // Spaces are legal JSON whitespace, so a client that parses as it reads meets no early
            // syntax error.
            const std::string chunk(64 * 1024, ' ');
            while (connection.Write(chunk)) {
            }
            connection.Close();
            return false;
        }
        case Delivery::Truncated: {
            // Promise the whole body (at least one byte more than is sent), send half, then close.
            const std::string_view body = response.body;
            // A 101 byte body sends 50 bytes and promises 101. An empty body sends nothing and
            // promises 1, because the promise has to exceed what is sent for the answer to count
            // as cut short.
            const std::string_view sent = noBody ? std::string_view() : body.substr(0, body.size() / 2);
            const std::size_t promised = std::max(body.size(), sent.size() + 1);
            if (connection.Write(SerializeHead(response, promised, false))) connection.Write(sent);
            connection.Close();
            return false;
        }
    }
    return false;
}

}  // namespace corvanta::sim
