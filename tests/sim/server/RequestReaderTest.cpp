/*
 * Runs RequestReader on byte strings in memory, without a socket, and checks the filled SimRequest
 * and the returned ReadStatus. FeedFrom takes the place of the connection: it hands over more
 * bytes on each call and returns false at the end of the stream. A reader keeps bytes beyond the
 * current request for its next call, which the pipelining test depends on. The last test skips the
 * reader and fills a SimRequest by hand to check the decoding alone.
 */
#include "sim/server/RequestReader.h"

#include <gtest/gtest.h>

namespace corvanta::sim {
namespace {

// Feeds `wire` a few bytes per call, so requests split across reads are exercised too.
FillFunction FeedFrom(std::string wire, std::size_t piece = 3) {
    // The lambda is not mutable, so it can advance only through a pointer. Sharing it also lets
    // copies of the function continue from the same place.
    auto position = std::make_shared<std::size_t>(0);
    return [wire = std::move(wire), piece, position](std::string& buffer) {
        // Must come before append, which throws when the start lies past the end: a 10-byte wire
        // read in threes leaves the position at 12.
        if (*position >= wire.size()) return false;
        buffer.append(wire, *position, piece);
        *position += piece;
        return true;
    };
}

TEST(RequestReader, KeepsHeadersInWireOrderAndSplitsTheTarget) {
    RequestReader reader(
        FeedFrom("POST /a/b?x=1&y=%20+ HTTP/1.1\r\nhost: Shop.Example:8443\r\n"
                 "x-lower: 1\r\nX-Upper:  two \r\nCookie: a=1\r\nContent-Length: 3\r\n\r\nabc"));
    SimRequest request;
    const ReadResult result = reader.Next(request, nullptr);
    ASSERT_EQ(result.status, ReadStatus::Ok);
    EXPECT_TRUE(result.keepAlive);
    EXPECT_EQ(request.method, "POST");
    // The host is lower-cased and loses its port, whereas header names below keep their case and
    // are matched without regard to it.
    EXPECT_EQ(request.host, "shop.example");
    EXPECT_EQ(request.path, "/a/b");
    EXPECT_EQ(request.query, "x=1&y=%20+");
    // The raw query is kept as sent and decoded only on lookup. Percent escapes are resolved but a
    // plus stays a plus, so %20+ gives a space and then +.
    EXPECT_EQ(request.QueryParam("y"), " +");
    EXPECT_EQ(request.body, "abc");
    ASSERT_EQ(request.headers.size(), 5u);
    EXPECT_EQ(request.headers[1].name, "x-lower");
    EXPECT_EQ(request.headers[2].name, "X-Upper");
    EXPECT_EQ(request.headers[2].value, "two");
    EXPECT_EQ(request.HeaderValue("X-LOWER"), "1");
}

TEST(RequestReader, ReadsPipelinedChunkedAndHttp10Requests) {
    RequestReader reader(
        FeedFrom("POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "3;ext=1\r\nabc\r\n2\r\nde\r\n0\r\nTrailer: x\r\n\r\n"
                 "GET /second HTTP/1.0\r\n\r\n"));
    SimRequest request;
    ASSERT_EQ(reader.Next(request, nullptr).status, ReadStatus::Ok);
    // Chunks of 3 and 2 bytes are joined, and the extension is dropped. The trailer has to be
    // consumed too, or the next request would begin with its text.
    EXPECT_EQ(request.body, "abcde");
    const ReadResult second = reader.Next(request, nullptr);
    ASSERT_EQ(second.status, ReadStatus::Ok);
    EXPECT_EQ(request.path, "/second");
    // HTTP/1.0 without a Connection header means the connection closes after the answer.
    EXPECT_FALSE(second.keepAlive);
    // A stream that ends between two requests is reported as Closed, not Malformed.
    EXPECT_EQ(reader.Next(request, nullptr).status, ReadStatus::Closed);
}

TEST(RequestReader, AnswersExpectContinueBeforeTheBody) {
    // A piece of 1000 delivers the whole wire in one call, so head and body arrive together.
    RequestReader reader(FeedFrom("PUT /u HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\nok", 1000));
    SimRequest request;
    int continues = 0;
    ASSERT_EQ(reader.Next(request, [&] { ++continues; }).status, ReadStatus::Ok);
    EXPECT_EQ(continues, 0);  // the body had already arrived with the head

    RequestReader waiting(FeedFrom("PUT /u HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n", 1000));
    // The stream ends after the head, so no body ever comes. The callback must still have run
    // once, before the reader asked for more bytes.
    waiting.Next(request, [&] { ++continues; });
    EXPECT_EQ(continues, 1);
}

TEST(RequestReader, RefusesBadOrOversizedRequests) {
    struct Case {
        const char* name;
        std::string wire;
        ReadStatus expected;
    };
    // Allows 256 bytes of head and 10 of body; the cases exceed these with a 300-character header
    // value and a length of 11.
    const RequestLimits limits{256, 10};
    // The NUL byte is added as a separate string because a literal would be cut off there. Two
    // chunks of 8 make 16, over the limit of 10, and are refused at the second size line. A number
    // too large to hold is Malformed as a Content-Length but BodyTooLarge as a chunk size.
    const Case cases[] = {
        {"no version", "GET /\r\n\r\n", ReadStatus::Malformed},
        {"unknown version", "GET / HTTP/2.0\r\n\r\n", ReadStatus::Malformed},
        {"header without colon", "GET / HTTP/1.1\r\nnocolon\r\n\r\n", ReadStatus::Malformed},
        {"space before colon", "GET / HTTP/1.1\r\nName : v\r\n\r\n", ReadStatus::Malformed},
        {"control byte", "GET / HTTP/1.1\r\nA: b" + std::string(1, '\0') + "c\r\n\r\n", ReadStatus::Malformed},
        {"two Host headers", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", ReadStatus::Malformed},
        {"length and chunked", "POST / HTTP/1.1\r\nContent-Length: 1\r\nTransfer-Encoding: chunked\r\n\r\n",
         ReadStatus::Malformed},
        {"conflicting lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         ReadStatus::Malformed},
        {"signed length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", ReadStatus::Malformed},
        {"unknown coding", "POST / HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", ReadStatus::Malformed},
        {"bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", ReadStatus::Malformed},
        {"head too large", "GET / HTTP/1.1\r\nX: " + std::string(300, 'a') + "\r\n\r\n", ReadStatus::HeadTooLarge},
        {"body too large", "POST / HTTP/1.1\r\nContent-Length: 11\r\n\r\n", ReadStatus::BodyTooLarge},
        {"huge length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", ReadStatus::Malformed},
        {"chunks too large", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n12345678\r\n8\r\n",
         ReadStatus::BodyTooLarge},
        {"huge chunk", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffffff\r\n",
         ReadStatus::BodyTooLarge},
        {"cut off body", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", ReadStatus::Closed},
    };
    for (const Case& c : cases) {
        // A new reader for each case keeps leftover bytes of a refused request out of the next
        // one.
        RequestReader reader(FeedFrom(c.wire), limits);
        SimRequest request;
        EXPECT_EQ(reader.Next(request, nullptr).status, c.expected) << c.name;
    }
}

TEST(SimRequest, DecodesParametersAndCookies) {
    SimRequest request;
    request.query = "kw=%E6%89%8B+%E6%9C%BA&empty=&flag";
    request.body = "id=42&name=a%26b";
    request.headers = {{"Cookie", "a=1; token=x%3Dy"}, {"cookie", "b=2"}};
    EXPECT_EQ(request.QueryParam("kw"), "手+机");
    EXPECT_EQ(request.QueryParam("empty"), "");
    // An absent parameter and an empty one look the same to the caller.
    EXPECT_EQ(request.QueryParam("missing"), "");
    // Fields are split before decoding, so the escaped & stays inside the value.
    EXPECT_EQ(request.FormParam("name"), "a&b");
    EXPECT_EQ(request.Cookie("token"), "x%3Dy");  // cookie values are opaque
    // The search covers every Cookie header, whatever the case of its name.
    EXPECT_EQ(request.Cookie("b"), "2");
}

}  // namespace
}  // namespace corvanta::sim
