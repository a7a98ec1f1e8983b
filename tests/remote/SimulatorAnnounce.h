#pragma once
// What corvanta-test-simulator (a Linux program) tells test programs run under Wine: where the
// simulator listens, its CA, the credentials the fixtures hand the collectors, the control
// channel's host and key, and a fingerprint of the generated goods, so that a test program
// computing expected values from the same seed can tell that it holds the same data. Also the
// JSON forms of faults, the request log and the flash sales that travel over the control channel.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/platform/Catalog.h"
#include "sim/platform/Simulator.h"
#include "sim/server/SimServer.h"

namespace corvanta::test {

// The header carrying the control key on every control request.
inline constexpr const char* kControlKeyHeader = "X-Corvanta-Control-Key";

struct AnnouncedSimulator {
    std::uint16_t port = 0;
    std::uint64_t seed = 0;
    int shopCount = 0;
    std::string catalogFingerprint;
    sim::HostNames hosts;
    std::string controlHost;
    std::string controlKey;  // secret: never printed
    sim::Credentials creds;  // secret: never printed
    std::vector<sim::ShortLinkInfo> shortLinks;
    std::string caPem;
};

std::string SimulatorAnnounceText(const AnnouncedSimulator& announced);
// False when the text misses a part the fixtures need.
bool ParseSimulatorAnnounce(std::string_view text, AnnouncedSimulator& announced);

// Hex digits of a hash over the shops, their first products and the first shelf and pool pages.
std::string CatalogFingerprint(const sim::Catalog& catalog);

// Bytes as two lower-case hex digits each, and back (false for anything else).
std::string HexText(std::string_view bytes);
bool ParseHexText(std::string_view text, std::string& bytes);

std::string FaultRuleJson(const sim::FaultRule& rule);
bool ParseFaultRule(std::string_view json, sim::FaultRule& rule);
// The bodies travel as hex digits: JSON text holds UTF-8 only, and a body may be any bytes.
std::string RequestsJson(const std::vector<sim::SimRequest>& requests);
bool ParseRequests(std::string_view json, std::vector<sim::SimRequest>& requests);
std::string FlashSalesJson(const std::vector<sim::FlashSaleInfo>& sales);
bool ParseFlashSales(std::string_view json, std::vector<sim::FlashSaleInfo>& sales);

}  // namespace corvanta::test
