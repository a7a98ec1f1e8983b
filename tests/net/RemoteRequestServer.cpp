/*
 * Offers the request test server to programs whose server runs in another process. Start reads and
 * parses the announcement file and then opens the control channel. From then on ports and the CA
 * certificate are answered from the announcement, while faults, recorded requests and proxy heads
 * go over the channel. Those calls use control_ unchecked, so they need a successful Start.
 */
#include "tests/net/AnnounceFile.h"
#include "tests/net/RequestTestServer.h"
#include "tests/remote/ControlChannel.h"
#include "tests/remote/ControlClient.h"

namespace corvanta::test {
namespace {

class RemoteRequestServer final : public RequestTestServer {
public:
    bool Start(std::string* error) {
        std::string text;
        if (!ReadAnnounceFile("CORVANTA_TEST_REQUEST_SERVER", text, error)) return false;
        if (!ParseRequestServerAnnounce(text, announced_)) {
            if (error) *error = "the file of corvanta-test-request-server announces no server";
            return false;
        }
        // Control calls go to the same port as the test requests and are told apart by their host
        // name.
        control_ = ReachControlChannel("corvanta-test-request-server", announced_.controlHost, announced_.port,
                                       announced_.caPem, announced_.controlKey, error);
        return control_ != nullptr;
    }

    std::uint16_t Port() const override { return announced_.port; }
    std::uint16_t ProxyPort() const override { return announced_.proxyPort; }
    std::uint16_t ClosedPort() const override { return announced_.closedPort; }
    const std::string& CaPem() const override { return announced_.caPem; }

    void AddFault(sim::FaultRule rule) override { control_->AddFault(rule); }
    void ClearFaults() override { control_->ClearFaults(); }
    std::vector<sim::SimRequest> Requests() const override { return control_->Requests(); }
    void ClearRequests() override { control_->ClearRequests(); }
    std::vector<std::string> ProxyHeads() const override {
        // The heads arrive as one text, which is split back into a list here.
        return ParseProxyHeads(control_->MustCall(control::kProxyHeads));
    }
    void ClearProxyHeads() override { control_->MustCall(control::kClearProxyHeads); }

private:
    AnnouncedRequestServer announced_;
    std::unique_ptr<ControlClient> control_;
};

}  // namespace

// A server whose Start failed is never handed out, so callers do not meet a null control_.
std::unique_ptr<RequestTestServer> StartRequestTestServer(std::string* error) {
    auto server = std::make_unique<RemoteRequestServer>();
    if (!server->Start(error)) return nullptr;
    return server;
}

}  // namespace corvanta::test
