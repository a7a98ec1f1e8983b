/*
 * Runs the HTTPS listener and its threads. Start prepares the state directory, certificates, TLS
 * context and sockets, then starts the accept thread, which gives each connection it keeps a
 * thread running Serve. Serve loops over requests: read, log, plan the answer, send it. Stop
 * writes to a pipe that the accept loop polls and whose read end the connections also get. It then
 * joins the accept thread, which has itself joined the connection threads, so descriptors and
 * context are released after their last use.
 */
#include "sim/server/SimServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include <openssl/ssl.h>

#include "sim/server/Certificates.h"
#include "sim/server/FaultTable.h"
#include "sim/server/RequestReader.h"
#include "sim/server/ResponsePlan.h"
#include "sim/server/Router.h"
#include "sim/server/TlsConnection.h"

namespace corvanta::sim {
namespace {

struct SslContextFree {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
using SslContextPtr = std::unique_ptr<SSL_CTX, SslContextFree>;

// A peer that closes while we write must not raise SIGPIPE in the test process; blocked on
// the server's threads, the write just fails with EPIPE.
void BlockSigpipeOnThisThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void SetError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

// Writes the file beside itself first, so a reader never sees half of it.
bool WriteFileWhole(const std::filesystem::path& path, const std::string& content) {
    // The temporary name sits in the target's directory, so the rename stays within one file
    // system and replaces the old file in one step. The process id keeps two processes that share
    // the directory off each other's temporary file.
    std::filesystem::path temporary = path;
    temporary += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) std::filesystem::remove(temporary, ec);
    return !ec;
}

// OpenSSL takes its own references to the leaf and its key, so the context outlives the
// certificates that Start drops on return. The key check makes a mismatched pair fail here and not
// in the first handshake.
SslContextPtr MakeServerContext(const IssuedCertificates& certificates, std::string* error) {
    SslContextPtr context(SSL_CTX_new(TLS_server_method()));
    if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate(context.get(), certificates.leaf.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context.get(), certificates.leafKey.get()) != 1 ||
        SSL_CTX_check_private_key(context.get()) != 1) {
        SetError(error, "TLS context set-up failed");
        return nullptr;
    }
    SSL_CTX_set_options(context.get(), SSL_OP_NO_RENEGOTIATION);
    return context;
}

}  // namespace

struct SimServer::Impl {
    // The thread holds a reference to its entry, which std::list keeps valid while others are
    // added and erased; a vector could move it. The thread sets done after Serve has returned, so
    // joining a finished entry barely waits.
    struct Connection {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    ServerOptions options;
    std::filesystem::path stateDir;
    bool ownsStateDir = false;

    Router router;
    FaultTable faults;

    mutable std::mutex logMutex;
    std::deque<SimRequest> log;

    // Everything below is touched by Start and Stop only (and read by the threads they run).
    std::mutex lifecycleMutex;
    SslContextPtr context;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    std::atomic<std::uint16_t> port{0};
    std::thread acceptThread;
    std::list<Connection> connections;  // only the accept thread changes it while running

    bool PrepareStateDir(std::string* error);
    bool OpenListener(std::string* error);
    void AcceptLoop();
    void ReapFinished(bool all);
    void Serve(int fd);
    void Record(const SimRequest& request);
    void CloseDescriptors();
};

bool SimServer::Impl::PrepareStateDir(std::string* error) {
    std::error_code ec;
    if (!stateDir.empty()) {
        std::filesystem::create_directories(stateDir, ec);
        if (ec) SetError(error, "cannot create state directory " + stateDir.string() + ": " + ec.message());
        return !ec;
    }
    // mkdtemp replaces the six X in place, so pattern holds the real name afterwards, and it opens
    // the directory to its owner alone.
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "corvanta-sim-XXXXXX").string();
    if (ec || ::mkdtemp(pattern.data()) == nullptr) {
        SetError(error, "cannot create a temporary state directory");
        return false;
    }
    stateDir = pattern;
    ownsStateDir = true;
    return true;
}

bool SimServer::Impl::OpenListener(std::string* error) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options.port);
    if (::inet_pton(AF_INET, options.bindAddress.c_str(), &address.sin_addr) != 1 ||
        (ntohl(address.sin_addr.s_addr) >> 24) != 127) {
        SetError(error, "bind address must be an IPv4 loopback address: " + options.bindAddress);
        return false;
    }
    // Non-blocking, so accept4 returns at once if the client has gone since poll; a blocking call
    // would leave the loop deaf to the wake pipe. When a later step fails the socket stays open,
    // and Start closes it.
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int on = 1;
    if (listenFd < 0 || ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 128) != 0) {
        SetError(error, std::string("cannot listen on ") + options.bindAddress + ":" + std::to_string(options.port) +
                            ": " + std::strerror(errno));
        return false;
    }
    socklen_t length = sizeof address;
    if (::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        SetError(error, "cannot read the listening port");
        return false;
    }
    port = ntohs(address.sin_port);
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        SetError(error, "cannot create the wake pipe");
        return false;
    }
    return true;
}

void SimServer::Impl::ReapFinished(bool all) {
    for (auto it = connections.begin(); it != connections.end();) {
        if (all || it->done) {
            if (it->thread.joinable()) it->thread.join();
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
}

void SimServer::Impl::AcceptLoop() {
    BlockSigpipeOnThisThread();
    for (;;) {
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || fds[1].revents != 0) break;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Finished entries go first, as they would otherwise count against the limit. A limit of 0
        // or less is taken as 1; at 64, a 65th live connection is closed without a handshake.
        ReapFinished(false);
        if (connections.size() >= static_cast<std::size_t>(std::max(1, options.maxConnections))) {
            ::close(fd);
            continue;
        }
        // Without TCP_NODELAY the kernel may hold back small writes and merge them, which would
        // blur the pieces of a trickled body.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        Connection& connection = connections.emplace_back();
        try {
            connection.thread = std::thread([this, fd, &connection] {
                BlockSigpipeOnThisThread();
                Serve(fd);
                connection.done = true;
            });
        } catch (const std::system_error&) {
            ::close(fd);
            // An entry without a thread would never become done and would take up a slot until the
            // loop ends.
            connections.pop_back();
        }
    }
    ReapFinished(true);
}

void SimServer::Impl::Record(const SimRequest& request) {
    std::lock_guard lock(logMutex);
    log.push_back(request);
    // One entry goes in and at most one goes out, which keeps the log within the limit: at 3, a
    // fourth request drops the first.
    if (options.requestLogLimit > 0 && log.size() > options.requestLogLimit) log.pop_front();
}

void SimServer::Impl::Serve(int fd) {
    TlsConnection connection(fd, context.get(), wakePipe[0], std::chrono::milliseconds(options.idleTimeoutMs));
    if (!connection.Handshake()) return;
    RequestReader reader([&connection](std::string& buffer) { return connection.Fill(buffer); });
    for (;;) {
        SimRequest request;
        const ReadResult read =
            reader.Next(request, [&connection] { connection.Write("HTTP/1.1 100 Continue\r\n\r\n"); });
        if (read.status == ReadStatus::Closed) break;
        if (read.status != ReadStatus::Ok) {
            // HeadTooLarge shares 400 with Malformed. After a refusal there is no telling where
            // the next request would begin, so the connection is closed.
            const int status = read.status == ReadStatus::BodyTooLarge ? 413 : 400;
            const SimResponse refusal = SimResponse::Json(
                R"({"result":)" + std::to_string(status) + R"(,"error_msg":")" + read.error + R"("})", status);
            connection.Write(SerializeResponse(refusal, false, false));
            connection.Close();
            return;
        }
        // request.host is kept in lower case, so privateHost has to be as well to match. The empty
        // check keeps a request without a host from counting as private when no private host is
        // set.
        const bool isPrivate = !options.privateHost.empty() && request.host == options.privateHost;
        // Logged before the answer is planned and sent, so a request whose answer a fault drops
        // still shows up, and a client that has its answer can rely on finding the request in the
        // log.
        if (!isPrivate) Record(request);
        const ResponsePlan plan = PlanResponse(request, isPrivate ? std::nullopt : faults.Take(request), router);
        if (!ExecuteResponsePlan(plan, request, read.keepAlive, connection)) return;
        if (!read.keepAlive) break;
    }
    connection.Close();
}

void SimServer::Impl::CloseDescriptors() {
    // Start also calls this after a partial set-up, when some of these are still -1. Setting them
    // back to -1 keeps a second call from closing a number the process has since reused.
    for (int* fd : {&listenFd, &wakePipe[0], &wakePipe[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

SimServer::SimServer(ServerOptions options) : impl_(std::make_unique<Impl>()) {
    // OpenSSL frees its global state in an exit handler registered when it is first set up.
    // Set up before any server exists, that handler runs after a server kept in a static is
    // stopped; otherwise it runs first, under connection threads still freeing their sessions.
    OPENSSL_init_ssl(0, nullptr);
    impl_->stateDir = options.stateDir;
    impl_->options = std::move(options);
    // Made now so CaFile() names the right place before Start; Start retries on failure.
    if (impl_->stateDir.empty()) impl_->PrepareStateDir(nullptr);
}

SimServer::~SimServer() {
    Stop();
    if (impl_->ownsStateDir) {
        std::error_code ignored;
        std::filesystem::remove_all(impl_->stateDir, ignored);
    }
}

void SimServer::Route(std::string host, std::string method, std::string path, Handler handler) {
    impl_->router.Add(std::move(host), std::move(method), std::move(path), std::move(handler));
}

bool SimServer::Start(std::string* error) {
    std::lock_guard lock(impl_->lifecycleMutex);
    if (impl_->acceptThread.joinable()) {
        SetError(error, "server already running");
        return false;
    }
    if (!impl_->ownsStateDir && !impl_->PrepareStateDir(error)) return false;
    std::optional<IssuedCertificates> certificates =
        IssueCertificates(impl_->options.certificateNames, impl_->options.expiredCertificate, error);
    if (!certificates) return false;
    if (!WriteFileWhole(impl_->stateDir / "ca.pem", certificates->caPem)) {
        SetError(error, "cannot write " + (impl_->stateDir / "ca.pem").string());
        return false;
    }
    impl_->context = MakeServerContext(*certificates, error);
    if (!impl_->context) return false;
    if (!impl_->OpenListener(error)) {
        impl_->CloseDescriptors();
        return false;
    }
    try {
        // The thread comes last because it reads the context and descriptors without taking a
        // lock, so they must be in place before it runs.
        impl_->acceptThread = std::thread([this] { impl_->AcceptLoop(); });
    } catch (const std::system_error& e) {
        SetError(error, std::string("cannot start the server thread: ") + e.what());
        impl_->CloseDescriptors();
        return false;
    }
    return true;
}

void SimServer::Stop() {
    std::lock_guard lock(impl_->lifecycleMutex);
    // Makes a second Stop, or one without a Start, do nothing. Stop must not be called from a
    // handler: the join below would wait for the very thread the handler runs on.
    if (!impl_->acceptThread.joinable()) return;
    // The byte is never read: every poll that includes the pipe sees it until the pipe closes.
    const char wake = 1;
    [[maybe_unused]] const ssize_t written = ::write(impl_->wakePipe[1], &wake, 1);
    impl_->acceptThread.join();
    impl_->CloseDescriptors();
    impl_->context.reset();
}

// 0 until a Start has bound the listener; the last value stays after Stop. With options.port at 0,
// a restart may get a different port.
std::uint16_t SimServer::Port() const { return impl_->port; }

std::filesystem::path SimServer::CaFile() const { return impl_->stateDir / "ca.pem"; }

std::string SimServer::ResolveOverride(std::string_view host) const {
    return std::string(host) + ":" + std::to_string(Port()) + ":" + impl_->options.bindAddress;
}

std::vector<SimRequest> SimServer::Requests() const {
    std::lock_guard lock(impl_->logMutex);
    return {impl_->log.begin(), impl_->log.end()};
}

void SimServer::ClearRequests() {
    std::lock_guard lock(impl_->logMutex);
    impl_->log.clear();
}

void SimServer::AddFault(FaultRule rule) { impl_->faults.Add(std::move(rule)); }

void SimServer::ClearFaults() { impl_->faults.Clear(); }

}  // namespace corvanta::sim
