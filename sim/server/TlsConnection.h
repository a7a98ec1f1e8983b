#pragma once
// One accepted TLS connection on a non-blocking socket. Every wait polls the socket together
// with the server's wake descriptor, so a stopping server ends all waits at once, and an idle
// peer is dropped after the idle timeout.
#include <chrono>
#include <string>
#include <string_view>

#include <openssl/ssl.h>

namespace corvanta::sim {

class TlsConnection {
public:
    // Takes ownership of `fd`.
    TlsConnection(int fd, SSL_CTX* context, int wakeFd, std::chrono::milliseconds idleTimeout);
    ~TlsConnection();
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    bool Handshake();
    // Appends the bytes that are available (waiting for at least one); false on close, idle
    // timeout, error or server stop.
    bool Fill(std::string& buffer);
    bool Write(std::string_view data);
    // Sleeps unless the server stops first (then false).
    bool Pause(std::chrono::milliseconds duration);
    // Sends close_notify and closes.
    void Close();
    // Closes with an RST instead of a FIN (SO_LINGER 0) and without close_notify.
    void Reset();

private:
    // Waits until the socket is ready for what SSL_get_error asked for.
    bool WaitFor(int sslError);

    int fd_;
    SSL* ssl_ = nullptr;
    int wakeFd_;
    std::chrono::milliseconds idleTimeout_;
};

}  // namespace corvanta::sim
