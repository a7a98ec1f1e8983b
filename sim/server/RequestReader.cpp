/*
 * Turns a byte stream into HTTP/1.x requests, one per call to Next, within limits on head and body
 * size. ReadLine and ReadExactly consume buffer_ by advancing offset_, and Fill asks the callback
 * for more bytes when they run short. Bytes past the current request stay buffered for the next
 * call, so pipelined requests work. After a status other than Ok the position may be inside a
 * request, so the caller must not go on reading from the same stream.
 */
#include "sim/server/RequestReader.h"

#include <charconv>

#include "sim/server/TextTools.h"

namespace corvanta::sim {
namespace {

bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!IsTokenChar(c)) return false;
    }
    return true;
}

bool HasControlBytes(std::string_view text) {
    for (char c : text) {
        // Without the cast, bytes from 0x80 up, as in UTF-8 text, could be negative and count as
        // control bytes. ReadLine splits only at CR LF, so this check is what catches a lone CR or
        // LF within a line.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f) return true;
    }
    return false;
}

ReadResult Fail(ReadStatus status, std::string error) {
    ReadResult result;
    result.status = status;
    result.error = std::move(error);
    return result;
}

// "example.com:443" -> "example.com"; "[::1]:443" -> "[::1]".
std::string HostWithoutPort(std::string_view host) {
    // An IPv6 literal has colons of its own, so it is cut after the bracket instead of at the
    // first colon.
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        return ToLower(host.substr(0, close == std::string_view::npos ? host.size() : close + 1));
    }
    return ToLower(host.substr(0, host.find(':')));
}

}  // namespace

RequestReader::RequestReader(FillFunction fill, RequestLimits limits) : fill_(std::move(fill)), limits_(limits) {}

// False means the callback failed or added nothing, which ends the callers' loops instead of
// letting them spin. The buffer is shifted to the front, so positions taken before a call are no
// longer valid after it.
bool RequestReader::Fill() {
    // Drop consumed bytes before growing, so a long keep-alive session stays small.
    if (offset_ > 0) {
        buffer_.erase(0, offset_);
        offset_ = 0;
    }
    const std::size_t before = buffer_.size();
    return fill_(buffer_) && buffer_.size() > before;
}

// Returns one line without its CR LF. On false nothing has been consumed, and tooLong tells an
// overlong line from a stream that ended.
bool RequestReader::ReadLine(std::string& line, std::size_t maxBytes, bool& tooLong) {
    tooLong = false;
    std::size_t searchFrom = offset_;
    for (;;) {
        const std::size_t end = buffer_.find("\r\n", searchFrom);
        if (end != std::string::npos) {
            if (end - offset_ > maxBytes) {
                tooLong = true;
                return false;
            }
            line.assign(buffer_, offset_, end - offset_);
            offset_ = end + 2;
            return true;
        }
        // With maxBytes 10, 11 unread bytes may be a full line and its CR, so reading continues;
        // 12 without a CR LF can no longer fit.
        if (buffer_.size() - offset_ > maxBytes + 1) {  // + 1: a CR whose LF is still to come
            tooLong = true;
            return false;
        }
        // Kept as a count because Fill moves the bytes: after 5 scanned bytes the search resumes
        // at offset_ + 4.
        const std::size_t scanned = buffer_.size() - offset_;
        if (!Fill()) return false;
        // A CR may have ended the previous read; look again from just before it.
        searchFrom = offset_ + (scanned > 0 ? scanned - 1 : 0);
    }
}

// Appends to out, which lets ReadChunkedBody gather its chunks in one string. If the stream ends
// early, out is left unchanged.
bool RequestReader::ReadExactly(std::size_t count, std::string& out) {
    while (buffer_.size() - offset_ < count) {
        if (!Fill()) return false;
    }
    out.append(buffer_, offset_, count);
    offset_ += count;
    return true;
}

ReadResult RequestReader::Next(SimRequest& request, const std::function<void()>& sendContinue) {
    request = SimRequest{};
    std::size_t headBudget = limits_.maxHeadBytes;
    std::string line;
    bool tooLong = false;

    // Clients may send a stray empty line after a body; skip a few.
    int emptyLines = 0;
    // Up to three empty lines are skipped. A fourth leaves the loop and is refused below, as it
    // holds no space.
    do {
        if (!ReadLine(line, headBudget, tooLong)) {
            if (tooLong) return Fail(ReadStatus::HeadTooLarge, "request line too long");
            return Fail(ReadStatus::Closed, {});
        }
    } while (line.empty() && ++emptyLines < 4);
    // The request line and headers share one budget, and 2 counts the CR LF. A line of exactly
    // headBudget bytes is accepted but costs two more, so min keeps the unsigned value from
    // wrapping.
    headBudget -= std::min(headBudget, line.size() + 2);

    // The first and last spaces bound the target. "GET /a b HTTP/1.1" yields the target "/a b",
    // which the later search for a space refuses.
    const std::size_t firstSpace = line.find(' ');
    const std::size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string::npos || firstSpace == lastSpace || HasControlBytes(line)) {
        return Fail(ReadStatus::Malformed, "malformed request line");
    }
    request.method = line.substr(0, firstSpace);
    request.target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string version = line.substr(lastSpace + 1);
    if (!IsToken(request.method) || request.target.empty() || request.target.find(' ') != std::string::npos ||
        (version != "HTTP/1.1" && version != "HTTP/1.0")) {
        return Fail(ReadStatus::Malformed, "malformed request line");
    }
    const std::size_t question = request.target.find('?');
    request.path = request.target.substr(0, question);
    if (question != std::string::npos) request.query = request.target.substr(question + 1);

    for (;;) {
        if (!ReadLine(line, headBudget, tooLong)) {
            if (tooLong) return Fail(ReadStatus::HeadTooLarge, "request headers too large");
            return Fail(ReadStatus::Closed, {});
        }
        headBudget -= std::min(headBudget, line.size() + 2);
        if (line.empty()) break;
        const std::size_t colon = line.find(':');
        // The name must be a token right up to the colon, so "Host : a" is refused, and so is a
        // folded line that starts with a blank.
        if (colon == std::string::npos || !IsToken(std::string_view(line).substr(0, colon)) || HasControlBytes(line)) {
            return Fail(ReadStatus::Malformed, "malformed header line");
        }
        request.headers.push_back(
            Header{line.substr(0, colon), std::string(TrimBlanks(std::string_view(line).substr(colon + 1)))});
    }

    ReadResult result;
    result.status = ReadStatus::Ok;
    const std::string connection = ToLower(request.HeaderValue("Connection"));
    const bool closeAsked = connection.find("close") != std::string::npos;
    // HTTP/1.1 connections persist unless "close" is sent, HTTP/1.0 ones only on "keep-alive";
    // "close" wins when both appear.
    result.keepAlive =
        version == "HTTP/1.1" ? !closeAsked : connection.find("keep-alive") != std::string::npos && !closeAsked;

    const std::vector<std::string> hosts = request.HeaderValues("Host");
    if (hosts.size() > 1) return Fail(ReadStatus::Malformed, "more than one Host header");
    if (!hosts.empty()) request.host = HostWithoutPort(hosts.front());

    const std::vector<std::string> lengths = request.HeaderValues("Content-Length");
    const std::vector<std::string> codings = request.HeaderValues("Transfer-Encoding");
    // A request that could be framed two ways is refused rather than guessed at.
    if (!codings.empty() && !lengths.empty()) {
        return Fail(ReadStatus::Malformed, "both Content-Length and Transfer-Encoding");
    }
    const bool chunked = !codings.empty();
    if (chunked) {
        // Chunked must be the final coding, since it marks where the body ends. "gzip, chunked"
        // passes, and the body stays gzip data. Without a comma, npos + 1 wraps to 0 and the whole
        // value is taken.
        const std::string_view last =
            TrimBlanks(std::string_view(codings.back()).substr(codings.back().rfind(',') + 1));
        if (!EqualsIgnoreCase(last, "chunked")) return Fail(ReadStatus::Malformed, "unsupported transfer coding");
    }
    std::size_t length = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const std::string& text = lengths[i];
        std::size_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The number must fill the whole value, so "12a", "+5" and "5, 5" fail. Repeated headers
        // are accepted only if they agree.
        if (text.empty() || ec != std::errc() || end != text.data() + text.size() || (i > 0 && value != length)) {
            return Fail(ReadStatus::Malformed, "bad Content-Length");
        }
        length = value;
    }
    if (length > limits_.maxBodyBytes) return Fail(ReadStatus::BodyTooLarge, "request body too large");

    const bool expectsBody = chunked || length > 0;
    // Bytes already buffered show that the client did not wait, so no interim answer is needed.
    // This follows the length check so that a declared body over the limit is refused before the
    // client is told to send it.
    if (expectsBody && EqualsIgnoreCase(request.HeaderValue("Expect"), "100-continue") && sendContinue &&
        buffer_.size() == offset_) {
        sendContinue();
    }
    if (chunked) {
        ReadResult body = ReadChunkedBody(request.body);
        if (body.status != ReadStatus::Ok) return body;
    } else if (length > 0 && !ReadExactly(length, request.body)) {
        return Fail(ReadStatus::Closed, {});
    }
    return result;
}

ReadResult RequestReader::ReadChunkedBody(std::string& body) {
    constexpr std::size_t kMaxChunkLine = 1024;
    std::string line;
    bool tooLong = false;
    for (;;) {
        if (!ReadLine(line, kMaxChunkLine, tooLong)) {
            return tooLong ? Fail(ReadStatus::Malformed, "chunk size line too long") : Fail(ReadStatus::Closed, {});
        }
        // Anything from ';' on is a chunk extension and is ignored: "1a;x=y" gives 1a, which is 26
        // bytes.
        const std::string_view sizeText = TrimBlanks(std::string_view(line).substr(0, line.find(';')));
        std::size_t size = 0;
        const auto [end, ec] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size, 16);
        if (sizeText.empty() || end != sizeText.data() + sizeText.size()) {
            return Fail(ReadStatus::Malformed, "bad chunk size");
        }
        // A size that overflows still consumes all its digits, so it passes the check above and is
        // reported here as too large. Comparing with the room left avoids a sum that could wrap:
        // with a limit of 100 and 90 bytes read, 10 fits and 11 does not.
        if (ec != std::errc() || size > limits_.maxBodyBytes - body.size()) {
            return Fail(ReadStatus::BodyTooLarge, "request body too large");
        }
        if (size == 0) break;
        if (!ReadExactly(size, body)) return Fail(ReadStatus::Closed, {});
        // A limit of 0 accepts nothing but an immediate CR LF, so data running past the announced
        // size is refused.
        if (!ReadLine(line, 0, tooLong)) {
            return tooLong ? Fail(ReadStatus::Malformed, "chunk not followed by CR LF") : Fail(ReadStatus::Closed, {});
        }
    }
    // Trailer fields are read and dropped.
    std::size_t trailerBudget = limits_.maxHeadBytes;
    // The closing empty line must be consumed even when there are no trailers, or it would be left
    // in front of the next request.
    do {
        if (!ReadLine(line, trailerBudget, tooLong)) {
            return tooLong ? Fail(ReadStatus::HeadTooLarge, "trailer too large") : Fail(ReadStatus::Closed, {});
        }
        trailerBudget -= std::min(trailerBudget, line.size() + 2);
    } while (!line.empty());
    ReadResult result;
    result.status = ReadStatus::Ok;
    return result;
}

}  // namespace corvanta::sim
