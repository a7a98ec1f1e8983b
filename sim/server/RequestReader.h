#pragma once
// Reads HTTP/1.1 requests off a byte stream: request line, headers in wire order, and a body
// framed by Content-Length or chunked transfer coding. Bytes past one request stay buffered
// for the next, so pipelined and keep-alive requests work.
#include <cstddef>
#include <functional>
#include <string>

#include "sim/server/SimServer.h"

namespace corvanta::sim {

// Appends whatever bytes are available to `buffer` (at least one); false once the peer has
// closed, the connection went idle too long or the server is stopping.
using FillFunction = std::function<bool(std::string& buffer)>;

struct RequestLimits {
    std::size_t maxHeadBytes = 64 * 1024;
    std::size_t maxBodyBytes = 16 * 1024 * 1024;
};

enum class ReadStatus { Ok, Closed, Malformed, HeadTooLarge, BodyTooLarge };

struct ReadResult {
    ReadStatus status = ReadStatus::Closed;
    bool keepAlive = false;  // the client lets the connection stay open after the answer
    std::string error;       // what was wrong, for Malformed and the size limits
};

class RequestReader {
public:
    explicit RequestReader(FillFunction fill, RequestLimits limits = {});

    // Reads the next whole request into `request`. `sendContinue` runs between head and body
    // when the client waits for "100 Continue" before sending its body.
    ReadResult Next(SimRequest& request, const std::function<void()>& sendContinue);

private:
    bool Fill();
    // The next CR LF terminated line (without it); false when the stream ends first or the
    // line would exceed `maxBytes`.
    bool ReadLine(std::string& line, std::size_t maxBytes, bool& tooLong);
    bool ReadExactly(std::size_t count, std::string& out);
    ReadResult ReadChunkedBody(std::string& body);

    FillFunction fill_;
    RequestLimits limits_;
    std::string buffer_;
    std::size_t offset_ = 0;  // start of the unread bytes in buffer_
};

}  // namespace corvanta::sim
