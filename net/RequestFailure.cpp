/*
 * Turns the outcome of a libcurl transfer into a RequestFailure and answers from it what to show,
 * whether to retry and whether the server can have seen the request. ClassifyTransportFailure only
 * computes a value; it reaches LastRequestFailureText once SetLastRequestFailure has stored it.
 * That stored failure, the redirected host and the fresh-connection flag are thread-local, so they
 * must be read on the thread that set them.
 */
#include "net/RequestFailure.h"

#include <curl/curl.h>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <openssl/x509_vfy.h>
#endif

#include <array>
#include <cerrno>
#include <optional>

namespace corvanta {
namespace {

// One row per failure. The text views point at string literals, so rows can be handed out by
// reference without owning anything.
struct FailureEntry {
    RequestFailure failure;
    std::string_view text;
    bool retry;
};

// The row for Other must stay last, because EntryFor falls back to the last row. The array's size
// follows from the rows, so a new failure needs just a new row above it.
constexpr std::array kFailures = {
    FailureEntry{RequestFailure::None, "", false},
    FailureEntry{RequestFailure::Stopped, "已停止", false},
    FailureEntry{RequestFailure::BadUrl, "链接格式无效", false},
    FailureEntry{RequestFailure::NameNotFound, "找不到服务器(域名无法解析)", false},
    FailureEntry{RequestFailure::Refused, "服务器拒绝连接", false},
    FailureEntry{RequestFailure::CannotConnect, "无法连接服务器", false},
    FailureEntry{RequestFailure::Reset, "连接被服务器重置", true},
    FailureEntry{RequestFailure::Incomplete, "响应不完整", true},
    FailureEntry{RequestFailure::TimedOut, "请求超时", true},
    FailureEntry{RequestFailure::CertificateUnknownIssuer, "证书验证失败: 颁发机构不受信任", false},
    FailureEntry{RequestFailure::CertificateWrongName, "证书验证失败: 证书与域名不符", false},
    FailureEntry{RequestFailure::CertificateExpired, "证书验证失败: 证书已过期或尚未生效", false},
    FailureEntry{RequestFailure::CertificateInvalid, "证书验证失败", false},
    FailureEntry{RequestFailure::SecureConnectionFailed, "安全连接失败", false},
    FailureEntry{RequestFailure::TooManyRedirects, "重定向次数过多", false},
    FailureEntry{RequestFailure::RedirectedAway, "请求被重定向到其他地址", false},
    FailureEntry{RequestFailure::TooLarge, "响应过大", false},
    FailureEntry{RequestFailure::Other, "网络错误", false},
};

// A linear search over the table. It does not fail for a value without a row: the caller gets the
// Other row, whose failure field then differs from the one asked for.
const FailureEntry& EntryFor(RequestFailure failure) {
    for (const FailureEntry& entry : kFailures) {
        if (entry.failure == failure) return entry;
    }
    return kFailures.back();
}

// libcurl reports the socket layer's own codes: Winsock's on Windows.
#ifdef _WIN32
constexpr long kConnectionRefused = 10061;  // WSAECONNREFUSED
constexpr long kConnectionReset = 10054;    // WSAECONNRESET
#else
constexpr long kConnectionRefused = ECONNREFUSED;
constexpr long kConnectionReset = ECONNRESET;
#endif

thread_local RequestFailure lastFailure = RequestFailure::None;
// Kept apart from the failure and not cleared with it; LastRequestFailureText reads it only for
// RedirectedAway, so a leftover host does not show under other failures.
thread_local std::string redirectedHost;

#ifdef _WIN32
constexpr long kRefused = WSAECONNREFUSED;
constexpr long kReset = WSAECONNRESET;

// Schannel's reason, as libcurl words it: the trust error of the chain libcurl built itself
// when it was given roots ("CERT_TRUST_IS_PARTIAL_CHAIN", "failed to match connection
// hostname"), or the status of the handshake when the system checked ("SEC_E_UNTRUSTED_ROOT").
// Nothing when the text names no certificate fault.
std::optional<RequestFailure> SchannelCertificateFailure(std::string_view errorText) {
    // A case-sensitive substring test, so a word matches with any prefix around it.
    const auto says = [&](std::string_view word) { return errorText.find(word) != std::string_view::npos; };
    // The specific words must be tested before the general prefixes below:
    // "CERT_TRUST_IS_PARTIAL_CHAIN" also contains "CERT_TRUST_" and would otherwise end as
    // CertificateInvalid.
    if (says("UNTRUSTED_ROOT") || says("PARTIAL_CHAIN") || says("CERT_E_CHAINING") || says("IS_NOT_SIGNATURE_VALID")) {
        return RequestFailure::CertificateUnknownIssuer;
    }
    if (says("NOT_TIME_VALID") || says("SEC_E_CERT_EXPIRED") || says("CERT_E_EXPIRED")) {
        return RequestFailure::CertificateExpired;
    }
    if (says("WRONG_PRINCIPAL") || says("CERT_E_CN_NO_MATCH") || says("match connection hostname")) {
        return RequestFailure::CertificateWrongName;
    }
    if (says("CERT_TRUST_") || says("SEC_E_CERT_") || says("CERT_E_")) return RequestFailure::CertificateInvalid;
    // Kept distinct from CertificateInvalid so that the handshake case can go on to test for a
    // reset, while the verification case substitutes CertificateInvalid itself.
    return std::nullopt;
}
#else
constexpr long kRefused = ECONNREFUSED;
constexpr long kReset = ECONNRESET;

// Called only after libcurl reported a failed peer verification, which is why even X509_V_OK maps
// to a failure here.
RequestFailure CertificateFailure(long verifyResult) {
    switch (verifyResult) {
        case X509_V_OK:
        case X509_V_ERR_UNSPECIFIED:
            // libcurl checks the host name before it records OpenSSL's result, so a refused
            // name leaves the result at its start value (1) or at "accepted".
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return RequestFailure::CertificateWrongName;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            return RequestFailure::CertificateUnknownIssuer;
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return RequestFailure::CertificateExpired;
        default:
            return RequestFailure::CertificateInvalid;
    }
}
#endif

}  // namespace

std::string RequestFailureText(RequestFailure failure) {
    const FailureEntry& entry = EntryFor(failure);
    if (entry.failure != failure) return "网络错误";
    return std::string(entry.text);
}

// True for Reset, Incomplete and TimedOut; a value without a row takes the answer of Other, which
// is false.
bool IsWorthRetrying(RequestFailure failure) { return EntryFor(failure).retry; }

// The default is false on purpose: a time-out or a reset can come after the server has acted on
// the request, so a failure not listed here counts as possibly delivered. A reset during the
// handshake is also Reset and gets the same cautious answer.
bool NeverReachedServer(RequestFailure failure) {
    switch (failure) {
        case RequestFailure::BadUrl:
        case RequestFailure::NameNotFound:
        case RequestFailure::Refused:
        case RequestFailure::CannotConnect:
        case RequestFailure::CertificateUnknownIssuer:
        case RequestFailure::CertificateWrongName:
        case RequestFailure::CertificateExpired:
        case RequestFailure::CertificateInvalid:
        case RequestFailure::SecureConnectionFailed:
            return true;
        default:
            return false;
    }
}

// The result code picks the case; the other arguments only refine it where one code covers several
// reasons. For example, CURLE_COULDNT_CONNECT with osErrno equal to ECONNREFUSED gives Refused,
// and with any other errno CannotConnect.
RequestFailure ClassifyTransportFailure(int curlCode, long osErrno, long verifyResult, std::string_view errorText) {
    switch (static_cast<CURLcode>(curlCode)) {
        case CURLE_OK:
            return RequestFailure::None;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return RequestFailure::BadUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return RequestFailure::NameNotFound;
        case CURLE_COULDNT_CONNECT:
            return osErrno == kRefused ? RequestFailure::Refused : RequestFailure::CannotConnect;
        case CURLE_OPERATION_TIMEDOUT:
            return RequestFailure::TimedOut;
        case CURLE_SEND_ERROR:
            return RequestFailure::Reset;
        case CURLE_RECV_ERROR:
#ifdef _WIN32
            // Schannel reports a server that closed without TLS's closing message (mid-body, say)
            // as a failed receive with no socket error; a reset carries WSAECONNRESET.
            if (osErrno == 0) return RequestFailure::Incomplete;
#endif
            return RequestFailure::Reset;
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return RequestFailure::Incomplete;
        case CURLE_PEER_FAILED_VERIFICATION:
#ifdef _WIN32
            static_cast<void>(verifyResult);
            return SchannelCertificateFailure(errorText).value_or(RequestFailure::CertificateInvalid);
#else
            // Each platform reads just one of the two certificate details; the cast keeps the
            // compiler quiet about the other.
            static_cast<void>(errorText);
            return CertificateFailure(verifyResult);
#endif
        case CURLE_SSL_CONNECT_ERROR:
#ifdef _WIN32
            // When the system checks the certificate, libcurl reports its refusal as a failed
            // handshake.
            if (const auto certificate = SchannelCertificateFailure(errorText)) return *certificate;
#endif
            // A reset during the handshake is still a reset.
            return osErrno == kReset ? RequestFailure::Reset : RequestFailure::SecureConnectionFailed;
        case CURLE_TOO_MANY_REDIRECTS:
            return RequestFailure::TooManyRedirects;
        case CURLE_FILESIZE_EXCEEDED:
            return RequestFailure::TooLarge;
        case CURLE_ABORTED_BY_CALLBACK:
            return RequestFailure::Stopped;
        default:
            return RequestFailure::Other;
    }
}

thread_local bool freshConnections = false;

// Saving the earlier value lets scopes nest: the outer one saves false, the inner one saves true,
// and when the inner one ends the flag goes back to true, so the outer scope still holds. A scope
// must end on the thread that began it, since the flag is thread-local.
ScopedFreshConnections::ScopedFreshConnections() : previous_(freshConnections) { freshConnections = true; }
ScopedFreshConnections::~ScopedFreshConnections() { freshConnections = previous_; }
bool FreshConnectionsRequired() { return freshConnections; }

RequestFailure LastRequestFailure() { return lastFailure; }
void SetLastRequestFailure(RequestFailure failure) { lastFailure = failure; }

std::string LastRequestFailureText() {
    // None has an empty text, so it is swapped for Other to give the caller something to show.
    const RequestFailure failure = lastFailure == RequestFailure::None ? RequestFailure::Other : lastFailure;
    std::string text = RequestFailureText(failure);
    // The host is added only if one was recorded; otherwise the plain reason stands without a
    // dangling colon.
    if (failure == RequestFailure::RedirectedAway && !redirectedHost.empty()) text += ": " + redirectedHost;
    return text;
}

// Takes the host by value, so it can be cleaned in place and then moved into the thread's slot.
void SetRedirectedHost(std::string host) {
    // Control characters of a hostile Location never reach a status cell.
    for (char& c : host) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative there,
        // compare below 0x20 and turn into question marks.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    if (host.size() > 253) host.resize(253);
    redirectedHost = std::move(host);
}

}  // namespace corvanta
