#include "tests/net/RequestTestServer.h"

#include "tests/net/AnnounceFile.h"

namespace corvanta::test {

NetworkSettings RequestTestServer::Trusting() const {
    NetworkSettings settings;
    for (const char* host : {kRequestHost, kOtherRequestHost}) {
        settings.resolveOverrides.push_back(std::string(host) + ":" + std::to_string(Port()) + ":127.0.0.1");
    }
    settings.caBundle = CaPem();
    return settings;
}

std::string RequestServerAnnounceText(const AnnouncedRequestServer& announced) {
    return "port " + std::to_string(announced.port) + "\nproxy_port " + std::to_string(announced.proxyPort) +
           "\nclosed_port " + std::to_string(announced.closedPort) + "\ncontrol_host " + announced.controlHost +
           "\ncontrol_key " + announced.controlKey + "\nca\n" + PemBlock(announced.caPem);
}

bool ParseRequestServerAnnounce(std::string_view text, AnnouncedRequestServer& announced) {
    while (!text.empty()) {
        const std::string_view line = NextLine(text);
        const std::size_t space = line.find(' ');
        const std::string_view name = line.substr(0, space);
        const std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        bool known = true;
        if (name == "port") {
            known = ParsePort(value, announced.port);
        } else if (name == "proxy_port") {
            known = ParsePort(value, announced.proxyPort);
        } else if (name == "closed_port") {
            known = ParsePort(value, announced.closedPort);
        } else if (name == "control_host") {
            announced.controlHost = value;
        } else if (name == "control_key") {
            announced.controlKey = value;
        } else if (line == "ca") {
            announced.caPem = ReadPem(text);
        } else {
            known = line.empty();
        }
        if (!known) return false;
    }
    return announced.port != 0 && announced.proxyPort != 0 && announced.closedPort != 0 &&
           !announced.controlHost.empty() && !announced.controlKey.empty() && !announced.caPem.empty();
}

std::string ProxyHeadsText(const std::vector<std::string>& heads) {
    std::string text;
    for (const std::string& head : heads) text += head + "\r\n";
    return text;
}

std::vector<std::string> ParseProxyHeads(std::string_view text) {
    std::vector<std::string> heads;
    for (std::size_t end = text.find("\r\n\r\n"); end != std::string_view::npos; end = text.find("\r\n\r\n")) {
        heads.emplace_back(text.substr(0, end + 2));
        text.remove_prefix(end + 4);
    }
    return heads;
}

}  // namespace corvanta::test
