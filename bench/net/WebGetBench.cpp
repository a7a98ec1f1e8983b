// Requests per second over loopback HTTPS with keep-alive: WebGet against a bare libcurl loop
// on one reused easy handle and against the curl program fetching the same URLs in one run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bench/common/MedianRates.h"
#include "net/NetworkSettings.h"
#include "net/WebRequest.h"
#include "sim/server/SimServer.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the child
// gets this process's environment.
extern char** environ;

namespace {

// The name has to appear in the server's certificate and in each client's resolve override; main
// and the benchmarks all take it from here.
constexpr const char* kHost = "bench.test";
// One curl process fetches this many URLs, which spreads its start-up cost over them and lets it
// reuse its connection.
constexpr int kCliUrls = 50;

// Points to a local of main, which sets it after the server has started and before the benchmarks
// run.
corvanta::sim::SimServer* server = nullptr;
std::string url;
// Called after the timed loop, so emptying the server's request log costs no measured time. The
// count becomes the requests per second.
void Record(benchmark::State& state, std::int64_t requests) {
    state.SetItemsProcessed(requests);
    server->ClearRequests();
}

void BM_WebGet(benchmark::State& state) {
    std::int64_t failures = 0;
    for (auto _ : state) {
        int status = 0;
        // No host override or certificate is passed here: WebGet relies on the settings main
        // installed through SetNetworkSettings.
        benchmark::DoNotOptimize(corvanta::WebGet(url, /*decodeUtf8=*/true, /*cookie=*/nullptr,
                                                  /*receivedCookies=*/nullptr, /*headerBlock=*/{},
                                                  /*responseHeaders=*/nullptr, &status));
        if (status != 200) ++failures;
    }
    Record(state, state.iterations());
    if (failures) state.SkipWithError("a request failed");
}

// Returning the full size tells libcurl that the data was taken; a smaller number would abort the
// transfer. Without a callback the body would go to standard output.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_BareLibcurl(benchmark::State& state) {
    // The handle lives outside the loop because the open connection is kept with it; a new handle
    // per request would connect again.
    CURL* curl = curl_easy_init();
    // libcurl keeps the pointer to this list and does not copy it, so it is freed only after the
    // handle's cleanup.
    curl_slist* resolve = curl_slist_append(nullptr, server->ResolveOverride(kHost).c_str());
    const std::string ca = server->CaFile().string();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    // curl_easy_setopt is variadic and reads a long here, hence the cast from the enum value.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Discard);
    std::int64_t failures = 0;
    for (auto _ : state) {
        if (curl_easy_perform(curl) != CURLE_OK) ++failures;
    }
    Record(state, state.iterations());
    curl_easy_cleanup(curl);
    curl_slist_free_all(resolve);
    if (failures) state.SkipWithError("a request failed");
}

void BM_CurlCommandLine(benchmark::State& state) {
    std::vector<std::string> args = {"curl",      "-s",
                                     "--fail",    "--http1.1",
                                     "--cacert",  server->CaFile().string(),
                                     "--resolve", server->ResolveOverride(kHost)};
    for (int i = 0; i < kCliUrls; ++i) args.push_back(url);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here on until the last
    // child has started.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends only the child's standard output to /dev/null; this process keeps its own for the
    // results.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::int64_t failures = 0;
    for (auto _ : state) {
        pid_t child = 0;
        int status = 0;
        // The order matters: waiting makes sense only after a successful spawn, and the exit code
        // can be read only once WIFEXITED holds. With --fail, an HTTP error also ends in a nonzero
        // code.
        if (posix_spawnp(&child, "curl", &actions, nullptr, argv.data(), environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ++failures;
        }
    }
    // An iteration is one process with 50 requests, so 10 iterations count as 500.
    Record(state, state.iterations() * kCliUrls);
    posix_spawn_file_actions_destroy(&actions);
    if (failures) state.SkipWithError("the curl program failed");
}

// Wall time is used because CPU time would miss the waiting on the server and the work of the curl
// child process.
BENCHMARK(BM_WebGet)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_BareLibcurl)->UseRealTime()->MinTime(0.3);
BENCHMARK(BM_CurlCommandLine)->UseRealTime()->MinTime(0.3);

}  // namespace

int main(int argc, char** argv) {
    corvanta::sim::ServerOptions options;
    options.certificateNames = {kHost};
    corvanta::sim::SimServer simServer(options);
    simServer.Route(kHost, "GET", "/item", [](const corvanta::sim::SimRequest&) {
        return corvanta::sim::SimResponse::Json(R"({"result":1,"data":{"items":[1,2,3]}})");
    });
    std::string error;
    if (!simServer.Start(&error)) {
        std::fprintf(stderr, "cannot start the server: %s\n", error.c_str());
        return 1;
    }
    server = &simServer;
    // The port is known only once the server runs, so the URL is built after Start.
    url = std::string("https://") + kHost + ":" + std::to_string(simServer.Port()) + "/item";
    corvanta::NetworkSettings settings;
    settings.resolveOverrides = {simServer.ResolveOverride(kHost)};
    settings.caBundle = simServer.CaFile().string();
    // Must precede the first WebGet, which otherwise would have neither the override for the test
    // name nor the server's certificate.
    if (!corvanta::SetNetworkSettings(settings, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    corvanta::bench::MedianRateReporter reporter;
    corvanta::bench::RunInterleaved(argc, argv, 7, reporter);
    reporter.PrintRatio("webget_vs_bare_libcurl", "BM_WebGet", "BM_BareLibcurl");
    reporter.PrintRatio("webget_vs_curl_cli", "BM_WebGet", "BM_CurlCommandLine");
    return 0;
}
