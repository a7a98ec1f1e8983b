#pragma once
// Why a request got no answer, in words a seller understands, and whether asking again can help.
// Every text a failed transfer shows comes from this one table.
#include <string>
#include <string_view>

namespace corvanta {

enum class RequestFailure {
    None,
    Stopped,        // the worker was stopped
    BadUrl,         // not an http(s) URL
    NameNotFound,   // the host name does not resolve
    Refused,        // nothing listens on the port
    CannotConnect,  // no route, or the connection failed otherwise
    Reset,          // the peer dropped the connection mid-way
    Incomplete,     // the answer ended early or never came
    TimedOut,       // connect, stall or overall deadline
    CertificateUnknownIssuer,
    CertificateWrongName,
    CertificateExpired,  // expired or not yet valid
    CertificateInvalid,  // any other verification failure
    SecureConnectionFailed,
    TooManyRedirects,
    RedirectedAway,  // a request with credentials was sent to another host or to plain http
    TooLarge,        // the body passed the response size limit
    Other,
};

// The short reason shown after a status prefix ("采集失败: " + reason).
std::string RequestFailureText(RequestFailure failure);

// Time-outs, resets and cut-short answers may go through on a second try; a certificate, a
// redirect loop, a bad URL or a name that does not resolve will fail the same way again.
bool IsWorthRetrying(RequestFailure failure);

// True when the request certainly never reached the server: the name did not resolve, the
// connection was refused or could not be made, or the secure connection was never set up. Only
// then may a request that changes something on the server be sent again without asking it first.
bool NeverReachedServer(RequestFailure failure);

// From what libcurl reports: its result code, the socket's error (CURLINFO_OS_ERRNO), OpenSSL's
// verification result (CURLINFO_SSL_VERIFYRESULT) and its error text, which alone tells why
// Schannel (Windows) refused a certificate.
RequestFailure ClassifyTransportFailure(int curlCode, long osErrno, long verifyResult, std::string_view errorText = {});

// While one is alive, the calling thread's requests go out on a connection of their own: libcurl
// sends a request again by itself when a reused connection closes before any answer, which a
// write to the seller's shop must never be.
class ScopedFreshConnections {
public:
    ScopedFreshConnections();
    ~ScopedFreshConnections();
    ScopedFreshConnections(const ScopedFreshConnections&) = delete;
    ScopedFreshConnections& operator=(const ScopedFreshConnections&) = delete;

private:
    bool previous_;
};
bool FreshConnectionsRequired();

// The failure of the calling thread's last `WebRequest` (None when it got an answer).
RequestFailure LastRequestFailure();
void SetLastRequestFailure(RequestFailure failure);
// The reason for the calling thread's last failure, with the host a refused redirect pointed
// to ("请求被重定向到其他地址: evil.test"); "网络错误" when the last request had an answer.
std::string LastRequestFailureText();
void SetRedirectedHost(std::string host);

}  // namespace corvanta
