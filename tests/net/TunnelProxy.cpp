#include "tests/net/TunnelProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace corvanta::testing {
namespace {

constexpr int kPollMs = 50;

sockaddr_in Loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool Readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, kPollMs) > 0;
}

bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

}  // namespace

TunnelProxy::~TunnelProxy() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

bool TunnelProxy::Start() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return false;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
    return true;
}

std::vector<std::string> TunnelProxy::Heads() const {
    std::lock_guard lock(mutex_);
    return heads_;
}

void TunnelProxy::ClearHeads() {
    std::lock_guard lock(mutex_);
    heads_.clear();
}

void TunnelProxy::Run() {
    while (!stopping_) {
        if (!Readable(listener_)) continue;
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) continue;
        Serve(client);
        ::close(client);
    }
}

void TunnelProxy::Serve(int client) {
    std::string head;
    char buffer[16384];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (stopping_ || std::chrono::steady_clock::now() > deadline || head.size() > 65536) return;
        if (!Readable(client)) continue;
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) return;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    {
        std::lock_guard lock(mutex_);
        heads_.push_back(head.substr(0, head.find("\r\n\r\n") + 2));
    }
    const std::size_t lineEnd = head.find("\r\n");
    const std::size_t space = head.rfind(' ', lineEnd);
    const std::size_t colon = head.rfind(':', space);
    if (head.rfind("CONNECT ", 0) != 0 || colon == std::string::npos) {
        const std::string refusal = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
        SendAll(client, refusal.data(), refusal.size());
        return;
    }
    const int port = std::atoi(head.substr(colon + 1, space - colon - 1).c_str());
    const int upstream = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target = Loopback(static_cast<std::uint16_t>(port));
    if (upstream < 0 || ::connect(upstream, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        if (upstream >= 0) ::close(upstream);
        return;
    }
    const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    if (SendAll(client, established.data(), established.size())) {
        pollfd ends[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
        while (!stopping_) {
            if (::poll(ends, 2, kPollMs) <= 0) continue;
            bool open = true;
            for (int i = 0; i < 2 && open; ++i) {
                if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t got = ::recv(ends[i].fd, buffer, sizeof buffer, 0);
                open = got > 0 && SendAll(ends[1 - i].fd, buffer, static_cast<std::size_t>(got));
            }
            if (!open) break;
        }
    }
    ::close(upstream);
}

}  // namespace corvanta::testing
