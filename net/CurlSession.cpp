#include "net/CurlSession.h"

#include <memory>

#include "platform/ThreadObject.h"

namespace corvanta {
namespace {

bool GlobalInit() {
    // Thread-safe in this libcurl, but done once all the same: it is not cheap.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}

// How long one poll may sleep; a stop wakes it early, so this only bounds idle loops.
constexpr int kPollMs = 1000;

struct ThreadSession {
    std::unique_ptr<CurlSession> session;
};

}  // namespace

CurlSession* CurlSession::ForThisThread(std::uint64_t generation) {
    std::unique_ptr<CurlSession>& session = ThisThreads<ThreadSession>().session;
    if (!GlobalInit()) return nullptr;
    if (!session) session.reset(new CurlSession());
    if (session->multi_ && session->generation_ != generation) session->Close();
    if (!session->multi_ && !session->Open()) return nullptr;
    session->generation_ = generation;
    return session.get();
}

bool CurlSession::Open() {
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
    if (!multi_ || !easy_) {
        Close();
        return false;
    }
    fresh_ = true;
    return true;
}

void CurlSession::Close() {
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    easy_ = nullptr;
    multi_ = nullptr;
}

CurlSession::~CurlSession() { Close(); }

CURL* CurlSession::Easy() {
    curl_easy_reset(easy_);
    return easy_;
}

CURLcode CurlSession::Perform(const StopToken& stop) {
    if (stop.StopRequested()) return CURLE_ABORTED_BY_CALLBACK;
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    {
        CURLM* multi = multi_;
        // Runs on the stopping thread; curl_multi_wakeup is the one call meant for that.
        const StopCallback wake(stop, [multi] { curl_multi_wakeup(multi); });
        for (;;) {
            int running = 0;
            const CURLMcode performed = curl_multi_perform(multi_, &running);
            // The first perform has set the transfer up, address overrides included.
            fresh_ = false;
            if (performed != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            bool done = false;
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
                    result = message->data.result;
                    done = true;
                }
            }
            if (done) break;
            if (running == 0) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (stop.StopRequested()) break;
            if (curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
                result = CURLE_FAILED_INIT;
                break;
            }
            if (stop.StopRequested()) break;
        }
    }
    // An unfinished transfer leaves its connection closed rather than pooled.
    curl_multi_remove_handle(multi_, easy_);
    return result;
}

}  // namespace corvanta
