/*
 * Runs the server side of a TLS connection on OpenSSL and makes calls on a non-blocking socket
 * behave like blocking ones. Handshake, Fill and Write share one pattern: try the OpenSSL call,
 * let WaitFor poll for what SSL_get_error names, then try again. Handshake comes first, and Close
 * or Reset ends the connection before the destructor frees the rest. The wake descriptor is polled
 * here but neither read nor closed, so it stays signalled for other users.
 */
#include "sim/server/TlsConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>

#include <openssl/err.h>

namespace corvanta::sim {
namespace {

// poll takes an int and waits forever on a negative value, so the duration is held between 0 and
// INT_MAX.
int PollMillis(std::chrono::milliseconds duration) {
    return duration.count() > INT_MAX ? INT_MAX : static_cast<int>(std::max<long long>(0, duration.count()));
}

}  // namespace

TlsConnection::TlsConnection(int fd, SSL_CTX* context, int wakeFd, std::chrono::milliseconds idleTimeout)
    : fd_(fd), ssl_(SSL_new(context)), wakeFd_(wakeFd), idleTimeout_(idleTimeout) {
    // If this fails, ssl_ stays null and Handshake, Fill and Write return false; the socket is
    // still owned and closed later.
    if (ssl_ != nullptr && SSL_set_fd(ssl_, fd_) != 1) {
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (ssl_ != nullptr) {
        SSL_set_mode(ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_set_accept_state(ssl_);
    }
}

TlsConnection::~TlsConnection() {
    if (ssl_ != nullptr) SSL_free(ssl_);
    // SSL_set_fd does not hand over ownership, so SSL_free leaves the socket open.
    if (fd_ >= 0) ::close(fd_);
    // Errors of this connection must not show up on the next one this thread serves.
    ERR_clear_error();
}

bool TlsConnection::WaitFor(int sslError) {
    pollfd fds[2] = {{fd_, 0, 0}, {wakeFd_, POLLIN, 0}};
    if (sslError == SSL_ERROR_WANT_READ) {
        fds[0].events = POLLIN;
    } else if (sslError == SSL_ERROR_WANT_WRITE) {
        fds[0].events = POLLOUT;
    } else {
        return false;
    }
    for (;;) {
        const int ready = ::poll(fds, 2, PollMillis(idleTimeout_));
        if (ready < 0 && errno == EINTR) continue;
        // A ready of 0 is the idle timeout. The wake descriptor wins even when the socket is ready
        // too.
        if (ready <= 0 || fds[1].revents != 0) return false;
        // A hang-up or error counts as ready, so the repeated OpenSSL call gets to report it.
        return (fds[0].revents & (POLLIN | POLLOUT | POLLHUP | POLLERR)) != 0;
    }
}

bool TlsConnection::Handshake() {
    if (ssl_ == nullptr) return false;
    for (;;) {
        // SSL_get_error also looks at the thread's error queue, where an old entry would make a
        // plain wait look like a failure.
        ERR_clear_error();
        const int result = SSL_do_handshake(ssl_);
        if (result == 1) return true;
        if (!WaitFor(SSL_get_error(ssl_, result))) return false;
    }
}

bool TlsConnection::Fill(std::string& buffer) {
    if (ssl_ == nullptr) return false;
    char chunk[16 * 1024];
    for (;;) {
        ERR_clear_error();
        const int count = SSL_read(ssl_, chunk, sizeof chunk);
        if (count > 0) {
            buffer.append(chunk, static_cast<std::size_t>(count));
            return true;
        }
        if (!WaitFor(SSL_get_error(ssl_, count))) return false;
    }
}

bool TlsConnection::Write(std::string_view data) {
    if (ssl_ == nullptr) return false;
    while (!data.empty()) {
        ERR_clear_error();
        const int piece = data.size() > INT_MAX ? INT_MAX : static_cast<int>(data.size());
        const int count = SSL_write(ssl_, data.data(), piece);
        if (count > 0) {
            // Data moves on only past accepted bytes, so after a wait SSL_write is repeated with
            // the same bytes, as OpenSSL requires.
            data.remove_prefix(static_cast<std::size_t>(count));
            continue;
        }
        if (!WaitFor(SSL_get_error(ssl_, count))) return false;
    }
    return true;
}

bool TlsConnection::Pause(std::chrono::milliseconds duration) {
    pollfd wake{wakeFd_, POLLIN, 0};
    // A fixed deadline keeps interrupted polls from lengthening the pause. The socket is not
    // watched, so a peer that leaves does not end it.
    const auto until = std::chrono::steady_clock::now() + duration;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        const int ready = ::poll(&wake, 1, PollMillis(left));
        if (ready > 0) return false;
        if (ready < 0 && errno != EINTR) return false;
    }
}

void TlsConnection::Close() {
    // SSL_shutdown is an error before the handshake has finished, so such a connection just closes
    // its socket.
    if (ssl_ != nullptr && SSL_is_init_finished(ssl_)) {
        // One-way shutdown: the peer's answer is not waited for.
        ERR_clear_error();
        SSL_shutdown(ssl_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
        // Keeps the destructor from closing this number again after the system has given it to
        // another file.
        fd_ = -1;
    }
}

void TlsConnection::Reset() {
    if (fd_ >= 0) {
        const linger abort{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace corvanta::sim
