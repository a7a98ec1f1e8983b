#pragma once
// The store features against a live simulator, on the collectors' fixture (one simulator per
// suite, a fresh in-memory window and request log per test): a fresh merchant login per test
// and no flash sales left over from the test before. Under Wine the console's state is
// corvanta-test-simulator's, reached over its control channel.
#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "store/StoreConfig.h"
#include "store/StoreControls.h"
#include "store/StoreSession.h"
#include "tests/collect/CollectorFixture.h"

namespace corvanta::testing {

inline constexpr const char* kFilterPath = "/rest/pc/product/reuse/item/filter";
inline constexpr const char* kDetailPath = "/rest/pc/product/reuse/duplication/get";
inline constexpr const char* kCreatePath = "/rest/app/tts/marketing/seckill/create";
inline constexpr const char* kManagePath = "/rest/app/tts/marketing/seckill/manage";
inline constexpr const char* kCancelPath = "/rest/app/tts/marketing/seckill/cancel";

class StoreTest : public CollectorTest {
protected:
    using StoreWorker = void (*)(WindowPort&, const StoreConfig&, const StoreSession&);

    void SetUp() override {
        CollectorTest::SetUp();
        if (HasFatalFailure()) return;
        store_ = StoreConfigFrom(Simulator().Deployment());
        store_.retryPauseMs = 1;
        Sim().ClearFlashSales();
        session_.Replace(Sim().MerchantLogin());
        window_.SetText(store::kDiscountBox, "95");
        window_.SetText(store::kCreationPauseBox, "0");
        window_.SetText(store::kCancellationPauseBox, "0");
    }

    void Run(StoreWorker worker) {
        RunWorker([&](WindowPort& port, const CollectorConfig&) { worker(port, store_, session_); });
    }
    StopOutcome StopStore(StoreWorker worker, std::string_view list, const std::function<bool()>& started) {
        return StopMidway([&](WindowPort& port, const CollectorConfig&) { worker(port, store_, session_); },
                          std::string(list), std::string(list), started);
    }

    // Requests to `path` once those sent before a stop have arrived: a busy server may read a
    // request a little after the client gave up on it.
    static std::size_t SettledRequestCount(const std::string& path) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return RequestsTo(path).size();
    }

    // A product row of "超级列表框3" with only its ID, as creation reads it.
    void AddProductRow(const std::string& itemId, const std::string& status = {}) {
        std::vector<std::string> cells(store::kProductColumnCount);
        cells[store::kProductId] = itemId;
        cells[store::kProductStatus] = status;
        window_.AppendRow(store::kProductList, std::move(cells));
    }
    void AddSaleRow(const std::string& mrId) {
        std::vector<std::string> cells(store::kSaleColumnCount);
        cells[store::kSaleId] = mrId;
        window_.AppendRow(store::kFlashSaleList, std::move(cells), false);
    }
    std::string ProductStatus(int row) { return window_.Cell(store::kProductList, row, store::kProductStatus); }
    std::string SaleStatus(int row) { return window_.Cell(store::kFlashSaleList, row, store::kSaleStatus); }

    // The header names of a request in wire order.
    static std::vector<std::string> HeaderNames(const sim::SimRequest& request) {
        std::vector<std::string> names;
        for (const sim::Header& header : request.headers) names.push_back(header.name);
        return names;
    }

    StoreConfig store_;
    StoreSession session_;
};

// For tests that answer a console path with a handler of their own: only a simulator in this
// process can run one, so under Wine they are skipped.
template <typename Base>
class WithOwnRoutes : public Base {
protected:
    void SetUp() override {
        if (Base::Simulator().InProcess() == nullptr) {
            GTEST_SKIP() << "routes with handlers of their own need the simulator in this process";
        }
        Base::SetUp();
    }
};

}  // namespace corvanta::testing
