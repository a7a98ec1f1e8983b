#pragma once
// The collectors against a live simulator: one simulator for the whole test program (its
// certificate and data are made once), a fresh in-memory window and request log per test.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collect/CollectorConfig.h"
#include "collect/ListColumns.h"
#include "platform/MemoryWindow.h"
#include "platform/StopToken.h"
#include "sim/demo/DemoPlatform.h"

namespace corvanta::testing {

class CollectorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        platform_ = new DemoPlatform();
        std::string error;
        ASSERT_TRUE(platform_->Start(&error)) << error;
    }
    static void TearDownTestSuite() {
        delete platform_;
        platform_ = nullptr;
    }

    void SetUp() override {
        Server().ClearFaults();
        Server().ClearRequests();
        config_ = platform_->Config();
        config_.shelfPagePauseMs = 0;
        config_.analysisPauseMs = 0;
        config_.retryPauseMs = 1;
        DeclareMainWindow(window_, config_.shortLinkHost);
    }

    static sim::Simulator& Sim() { return platform_->Simulator(); }
    static sim::SimServer& Server() { return platform_->Simulator().Server(); }
    static const std::string& PoolToken() { return platform_->PoolToken(); }

    // Runs a worker to its end on a thread of its own, as the window does.
    void RunWorker(const std::function<void(WindowPort&, const CollectorConfig&)>& worker) {
        StopSource source;
        auto port = window_.PortFor(source.Token());
        std::thread thread([&] {
            const ScopedStopToken scoped(source.Token());
            worker(*port, config_);
        });
        thread.join();
    }

    // Starts a worker, waits until `started` holds, stops it the way a stop click does, and
    // returns the lists as they were at the stop together with the lists after the worker ended.
    struct StopOutcome {
        std::vector<std::vector<std::string>> atStop, afterEnd;
        std::vector<std::vector<std::string>> tasksAtStop, tasksAfterEnd;
    };
    StopOutcome StopMidway(const std::function<void(WindowPort&, const CollectorConfig&)>& worker,
                           std::string_view results, std::string_view tasks, const std::function<bool()>& started) {
        StopSource source;
        auto port = window_.PortFor(source.Token());
        std::thread thread([&] {
            const ScopedStopToken scoped(source.Token());
            worker(*port, config_);
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!started() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        window_.Stop(source);
        StopOutcome outcome{window_.Rows(results), {}, window_.Rows(tasks), {}};
        thread.join();
        outcome.afterEnd = window_.Rows(results);
        outcome.tasksAfterEnd = window_.Rows(tasks);
        return outcome;
    }

    static std::vector<sim::SimRequest> RequestsTo(const std::string& path) {
        std::vector<sim::SimRequest> matching;
        for (sim::SimRequest& request : Server().Requests()) {
            if (request.path == path) matching.push_back(std::move(request));
        }
        return matching;
    }

    CollectorConfig config_;
    MemoryWindow window_;

private:
    static inline DemoPlatform* platform_ = nullptr;
};

// The fault kinds that make a request fail for good (tried three times), and the ones that only
// slow it down.
inline const std::vector<sim::FaultKind>& FailingFaults() {
    static const std::vector<sim::FaultKind> kinds = {
        sim::FaultKind::ServerError,   sim::FaultKind::TooManyRequests, sim::FaultKind::ConnectionReset,
        sim::FaultKind::TruncatedBody, sim::FaultKind::EmptyBody,       sim::FaultKind::HtmlInsteadOfJson,
        sim::FaultKind::RedirectLoop};
    return kinds;
}

// Faults that only slow an answer down; the request must still succeed.
inline const std::vector<sim::FaultRule>& SlowFaults() {
    static const std::vector<sim::FaultRule> rules = {
        {.kind = sim::FaultKind::Delay, .delayMs = 200},
        {.kind = sim::FaultKind::SlowTrickle, .delayMs = 1},
    };
    return rules;
}

inline std::string FaultName(sim::FaultKind kind) {
    switch (kind) {
        case sim::FaultKind::Delay:
            return "Delay";
        case sim::FaultKind::SlowTrickle:
            return "SlowTrickle";
        case sim::FaultKind::ServerError:
            return "ServerError";
        case sim::FaultKind::TooManyRequests:
            return "TooManyRequests";
        case sim::FaultKind::ConnectionReset:
            return "ConnectionReset";
        case sim::FaultKind::TruncatedBody:
            return "TruncatedBody";
        case sim::FaultKind::EmptyBody:
            return "EmptyBody";
        case sim::FaultKind::HtmlInsteadOfJson:
            return "HtmlInsteadOfJson";
        case sim::FaultKind::RedirectLoop:
            return "RedirectLoop";
        case sim::FaultKind::EndlessBody:
            return "EndlessBody";
        case sim::FaultKind::OversizedBody:
            return "OversizedBody";
        case sim::FaultKind::FixedAnswer:
            return "FixedAnswer";
    }
    return "?";
}

}  // namespace corvanta::testing
