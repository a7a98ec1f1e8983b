/*
 * Send runs one Call as one request on a curl handle of its own and returns the status, raw header
 * text and body in a Reply. Append is the sink for both header and body callbacks, so the two
 * strings fill while the transfer runs. Nothing carries over between calls: each opens its own
 * connection and has no stored cookies.
 */
#pragma once
// A small libcurl client for talking to the simulator in tests: its resolve overrides and CA,
// explicit headers, no redirects followed.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim/platform/Simulator.h"

namespace corvanta::sim {

using nlohmann::json;

struct Reply {
    long status = 0;
    std::string headers;
    std::string body;
    // The false turns parse exceptions off: a body that is not JSON gives a discarded value
    // instead of a throw.
    json Json() const { return json::parse(body, nullptr, false); }
};

struct Call {
    std::string method = "GET";
    std::string url;
    std::string body;
    std::string cookie;                // sent as the Cookie header when not empty
    std::vector<std::string> headers;  // "Name: value"
};

// curl treats any return value other than the offered byte count as a write error and ends the
// transfer.
inline std::size_t Append(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

inline Reply Send(const Simulator& sim, const Call& call) {
    Reply reply;
    CURL* curl = curl_easy_init();
    curl_slist* resolve = nullptr;
    for (const std::string& line : sim.ResolveOverrides()) resolve = curl_slist_append(resolve, line.c_str());
    curl_slist* headers = nullptr;
    for (const std::string& line : call.headers) headers = curl_slist_append(headers, line.c_str());
    if (!call.cookie.empty()) headers = curl_slist_append(headers, ("Cookie: " + call.cookie).c_str());
    const std::string ca = sim.CaFile().string();
    curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
    curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    // Only POST is acted on; any other method text goes out as GET. curl keeps just a pointer to
    // the POST data, so call.body has to live until the transfer ends.
    if (call.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body.size()));
    }
    const CURLcode code = curl_easy_perform(curl);
    // A failed transfer fails the test without leaving the function, so the handle and both lists
    // are still freed.
    EXPECT_EQ(code, CURLE_OK) << curl_easy_strerror(code) << " " << call.url;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    curl_slist_free_all(resolve);
    curl_slist_free_all(headers);
    return reply;
}

}  // namespace corvanta::sim
