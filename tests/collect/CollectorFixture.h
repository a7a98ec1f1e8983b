#pragma once
// The collectors against a live simulator: one simulator for the whole test program (its
// certificate and data are made once), a fresh in-memory window and request log per test.
// Under Wine the simulator is corvanta-test-simulator's on Linux, reached over its control channel.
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
#include "tests/remote/TestSimulator.h"

namespace corvanta::testing {

class CollectorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        simulator_ = test::StartTestSimulator(&error).release();
        ASSERT_NE(simulator_, nullptr) << error;
    }
    static void TearDownTestSuite() {
        delete simulator_;
        simulator_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(simulator_, nullptr) << "no simulator";
        Server().ClearFaults();
        Server().ClearRequests();
        config_ = CollectorConfigFrom(simulator_->Deployment());
        config_.shelfPagePauseMs = 0;
        config_.analysisPauseMs = 0;
        config_.retryPauseMs = 1;
        DeclareMainWindow(window_, config_.shortLinkHost);
    }

    // The simulator's data and its server's faults and log, under the names of an in-process one.
    static test::TestSimulator& Sim() { return *simulator_; }
    static test::TestSimulator& Server() { return *simulator_; }
    static const std::string& PoolToken() { return simulator_->Creds().poolToken; }
    static test::TestSimulator& Simulator() { return *simulator_; }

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
    static inline test::TestSimulator* simulator_ = nullptr;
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
        case sim::FaultKind::Redirect:
            return "Redirect";
        case sim::FaultKind::ResetAfterCommit:
            return "ResetAfterCommit";
        case sim::FaultKind::StallAfterCommit:
            return "StallAfterCommit";
        case sim::FaultKind::ServerErrorAfterCommit:
            return "ServerErrorAfterCommit";
    }
    return "?";
}

}  // namespace corvanta::testing
