// Round trips against the simulator on one kept-alive connection, and with a fresh TLS
// connection per request. Keep-alive must stay far below the ~40 ms a delayed ACK would add.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>

#include "sim/server/SimServer.h"

namespace {

using corvanta::sim::SimRequest;
using corvanta::sim::SimResponse;
using corvanta::sim::SimServer;

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// Each call sets up its own server and handle before the timed loop, so starting them is not
// measured. The library may call this several times while it settles the iteration count.
void RoundTrips(benchmark::State& state, bool reuse) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    SimServer server(corvanta::sim::ServerOptions{.certificateNames = {"shop.test"}});
    server.Route("*", "GET", "/item", [](const SimRequest&) { return SimResponse::Json(R"({"result":1})"); });
    if (!server.Start()) {
        // Nothing from libcurl has been allocated yet, so returning here leaks no handle or list.
        state.SkipWithError("server did not start");
        return;
    }
    CURL* easy = curl_easy_init();
    curl_slist* resolve = curl_slist_append(nullptr, server.ResolveOverride("shop.test").c_str());
    const std::string url = "https://shop.test:" + std::to_string(server.Port()) + "/item";
    const std::string ca = server.CaFile().string();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    // With 1, libcurl closes the connection after each transfer, and the next iteration must
    // connect and do the TLS handshake again.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, reuse ? 0L : 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    for (auto _ : state) {
        if (curl_easy_perform(easy) != CURLE_OK) {
            state.SkipWithError("request failed");
            // SkipWithError does not leave the loop by itself; break does, and still reaches the
            // cleanup below.
            break;
        }
        // Keeps the request log from growing with the iterations. It runs inside the timed loop,
        // so both benchmarks carry its cost.
        server.ClearRequests();
    }
    curl_easy_cleanup(easy);
    // The handle refers to this list, so it goes second.
    curl_slist_free_all(resolve);
}

void BM_KeepAliveRequest(benchmark::State& state) { RoundTrips(state, true); }
void BM_NewConnectionRequest(benchmark::State& state) { RoundTrips(state, false); }
BENCHMARK(BM_KeepAliveRequest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewConnectionRequest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
