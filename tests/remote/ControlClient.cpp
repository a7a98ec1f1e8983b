/*
 * Sends control calls over one libcurl handle that is kept between calls, with every option set
 * here and none taken from the process's network settings. Call does the transfer and reports
 * plain success or failure; MustCall turns a failure into a test failure, and the named calls are
 * built on it. ReachControlChannel makes a client and hands it out only once a first call has been
 * answered.
 */
#include "tests/remote/ControlClient.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/remote/ControlChannel.h"
#include "tests/remote/SimulatorAnnounce.h"

namespace corvanta::test {
namespace {

struct SlistFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistFree>;

// On failure curl_slist_append returns null and leaves the old list intact, still owned by `list`.
// On success it usually returns the same head, so the pointer is released first: reset alone would
// free the list it is meant to keep.
bool Append(Slist& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return false;
    list.release();
    list.reset(grown);
    return true;
}

// libcurl may deliver the body in several pieces, hence the append. Returning less than the full
// size would make it abort the transfer.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* answer) {
    static_cast<std::string*>(answer)->append(data, size * count);
    return size * count;
}

}  // namespace

ControlClient::ControlClient(std::string host, std::uint16_t port, std::string caPem, std::string key)
    : host_(std::move(host)), port_(port), caPem_(std::move(caPem)), key_(std::move(key)) {}

ControlClient::~ControlClient() {
    if (curl_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

bool ControlClient::Call(std::string_view path, std::string_view body, std::string& answer) const {
    // An easy handle must not be used by two threads at once, so calls on one client run one after
    // another.
    std::lock_guard lock(mutex_);
    answer.clear();
    if (curl_ == nullptr) curl_ = curl_easy_init();
    CURL* curl = static_cast<CURL*>(curl_);
    if (curl == nullptr) return false;
    // A reset keeps the open connection and drops the last call's options, whose lists are gone.
    curl_easy_reset(curl);

    const std::string port = std::to_string(port_);
    Slist resolve, headers;
    // The resolve entry has the form host:port:address, so the control host leads to loopback
    // without DNS. "Expect:" with no value stops libcurl from sending that header and waiting for
    // a 100 Continue before larger bodies.
    if (!Append(resolve, host_ + ":" + port + ":127.0.0.1") ||
        !Append(headers, std::string(kControlKeyHeader) + ": " + key_) || !Append(headers, "Expect:")) {
        return false;
    }
    const std::string url = "https://" + host_ + ":" + port + std::string(path);
    curl_blob ca{const_cast<char*>(caPem_.data()), caPem_.size(), CURL_BLOB_COPY};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve.get());
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca);
    // "" keeps libcurl from taking a proxy from the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // A string_view need not end in a NUL, so the size is given explicitly. libcurl does not copy
    // the body, which must stay valid until the transfer below is over.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    long status = 0;
    // A refusal with 403 or 400 is a completed transfer but still returns false, with the server's
    // error text left in `answer`.
    return curl_easy_perform(curl) == CURLE_OK &&
           curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
}

// Records a test failure without throwing and returns an empty string, so callers never take an
// error body for an answer.
std::string ControlClient::MustCall(std::string_view path, std::string_view body) const {
    std::string answer;
    if (!Call(path, body, answer)) {
        ADD_FAILURE() << "the control call " << path << " to " << host_ << " failed";
        answer.clear();
    }
    return answer;
}

void ControlClient::AddFault(const sim::FaultRule& rule) const { MustCall(control::kAddFault, FaultRuleJson(rule)); }
void ControlClient::ClearFaults() const { MustCall(control::kClearFaults); }
void ControlClient::ClearRequests() const { MustCall(control::kClearRequests); }

std::vector<sim::SimRequest> ControlClient::Requests() const {
    std::vector<sim::SimRequest> requests;
    if (!ParseRequests(MustCall(control::kRequests), requests)) ADD_FAILURE() << "the request log is not JSON";
    return requests;
}

std::unique_ptr<ControlClient> ReachControlChannel(const char* helper, std::string host, std::uint16_t port,
                                                   std::string caPem, std::string key, std::string* error) {
    auto client = std::make_unique<ControlClient>(std::move(host), port, std::move(caPem), std::move(key));
    std::string answer;
    // Clearing the faults doubles as a probe: it succeeds only if the address, the certificate and
    // the key all work.
    if (!client->Call(control::kClearFaults, {}, answer)) {
        if (error) *error = std::string("the control channel of ") + helper + " does not answer";
        return nullptr;
    }
    return client;
}

}  // namespace corvanta::test
