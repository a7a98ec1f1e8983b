#pragma once
// The one request routine of the program: every HTTP exchange goes through `WebRequest`;
// `WebGet` and `WebPost` are the two thin forms the features call.
//
// Texts are UTF-8. An out or in/out parameter is a pointer; nullptr means "not given".
// A request never throws and never shows anything: a failure gives an empty body, status 0
// and empty response headers, and callers decide by testing the text for emptiness.
//
// What goes on the wire, in this order after the request line:
//   Host (from the URL, unless the header block names its own Host line),
//   the header block's lines in their order (after completion and re-casing),
//   Cookie (when a non-empty cookie text is given),
//   Content-Length (for a request with a body, unless the block names one: then the block's
//   line keeps its place and carries the body's real length).
// libcurl adds no header of its own beyond Host and Content-Length (no Accept, no
// Content-Type, no "Expect: 100-continue"); proxy credentials go to the proxy only.
//
// Response headers are returned as the header lines of the final response (after redirects,
// without the status line), each followed by CR LF, as the server sent them.
//
// Redirects (at most 10, http and https only) are followed unless noRedirect is set; a request
// with a body is repeated with its method and body. A request that carries credentials (a
// cookie text, a header line other than the plain standard ones, server credentials) follows a
// redirect only to its own host and port over https; any other redirect fails it
// (RequestFailure::RedirectedAway) before anything is sent there. Without a proxy argument the deployment's
// proxy (NetworkSettings) is used with its own credentials. Certificates and host names are
// always verified.
//
// Limits (NetworkSettings): a body larger than the response size limit ends the request, and so
// does the overall deadline; the per-call timeout bounds connecting and any stretch in which no
// byte moves, for every method alike. `LastRequestFailure()` (net/RequestFailure.h) tells the
// calling thread why its last request got no answer.
//
// The request is cancelled by a stop of the calling thread's current stop token
// (platform/StopToken.h); it then returns within a fraction of a second as a failed request.
// Connections are kept alive per thread; nothing else carries over from one call to the next.
#include <string>
#include <string_view>

namespace corvanta {

// method: 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT; other values
// are GET. timeout: seconds for connecting and for a stalled exchange each; 0 means 15 s and
// −1 leaves libcurl's own limits (the deadline and the size limit still apply). credentialTarget: 1 the proxy, 0 the
// server. With mergeCookies and a cookie variable, the cookies the response sets are merged into it
// (`MergeCookies`) and the merged text is also what `receivedCookies` receives.
// A "Cookie:" label in the cookie text is removed from the caller's variable before sending.
// Returns the body bytes.
std::string WebRequest(std::string_view url, int method = 0, std::string_view body = {}, std::string* cookie = nullptr,
                       std::string* receivedCookies = nullptr, std::string_view headerBlock = {},
                       std::string* responseHeaders = nullptr, int* status = nullptr, bool noRedirect = false,
                       std::string_view byteBody = {}, std::string_view proxy = {}, int timeout = 0,
                       std::string_view proxyUser = {}, std::string_view proxyPassword = {}, int credentialTarget = 1,
                       bool mergeCookies = true, bool completeHeaders = true, bool headerCase = true);

// GET. A left-out argument is false, 0 or empty: no merging, completion or re-casing unless
// asked for. The result is the body up to its first zero byte as UTF-8 text: taken as it is
// with decodeUtf8, else read as GB18030/GBK and converted.
std::string WebGet(std::string_view url, bool decodeUtf8 = false, std::string* cookie = nullptr,
                   std::string* receivedCookies = nullptr, std::string_view headerBlock = {},
                   std::string* responseHeaders = nullptr, int* status = nullptr, bool noRedirect = false,
                   int timeout = 0, bool mergeCookies = false, bool completeHeaders = false, bool headerCase = false);

// POST with a fixed 15 s time-out. Note the order: the header block comes before the received
// cookies here and after them in `WebGet`. A non-empty byteBody is sent instead of body.
std::string WebPost(std::string_view url, std::string_view body = {}, bool decodeUtf8 = false,
                    std::string* cookie = nullptr, std::string_view headerBlock = {},
                    std::string* receivedCookies = nullptr, std::string* responseHeaders = nullptr,
                    int* status = nullptr, bool noRedirect = false, std::string_view byteBody = {},
                    bool mergeCookies = false, bool completeHeaders = false, bool headerCase = false);

}  // namespace corvanta
