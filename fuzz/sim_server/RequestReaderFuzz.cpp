// Request parsing must never crash, hang or read past its limits, whatever a peer sends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/server/RequestReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks how many bytes each read delivers, so splits land anywhere.
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 64;
    const std::string wire(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t position = 0;
    corvanta::sim::RequestReader reader(
        [&](std::string& buffer) {
            if (position >= wire.size()) return false;
            buffer.append(wire, position, piece);
            position += piece;
            return true;
        },
        corvanta::sim::RequestLimits{4096, 4096});
    corvanta::sim::SimRequest request;
    for (int i = 0; i < 64; ++i) {
        const auto result = reader.Next(request, [] {});
        if (result.status != corvanta::sim::ReadStatus::Ok) break;
        request.QueryParam("a");
        request.FormParam("b");
        request.Cookie("c");
    }
    return 0;
}
