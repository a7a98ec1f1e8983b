#pragma once
// A write to the seller's shop (a flash-sale creation or cancellation) that happens at most once.
// The request is sent again only when it certainly never reached the console. When its outcome
// is unknown, the console is asked what happened before anything else is sent: a write it shows
// done is a success, one it shows not done is sent again (with the same growing pause), and when
// it cannot be asked either the outcome stays unknown.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/ConsoleAnswer.h"
#include "store/StoreConfig.h"
#include "store/StoreWriteLog.h"

namespace corvanta {

class StoreSession;

// Status texts of shop writes.
inline constexpr std::string_view kCheckedNote = "（已核对）";

// One running flash sale as the management list names it.
struct RunningSale {
    std::string mrId;
    std::string itemId;
};

// Every running sale, page by page. Nothing, with *problem, when a page cannot be read or is an
// error answer; *loginExpired tells whether that answer said the login is no longer valid.
std::optional<std::vector<RunningSale>> ReadRunningSales(const StoreConfig& config, const StoreSession& session,
                                                         std::string* problem, bool* loginExpired = nullptr);

// What the console shows about a write whose answer was lost.
struct WriteCheck {
    enum class Kind { Done, NotDone, CannotAsk } kind = Kind::CannotAsk;
    std::string id;             // Done: the sale that shows it
    std::string problem;        // CannotAsk: why
    bool loginExpired = false;  // CannotAsk because the console no longer accepts the login
};

struct ShopWriteResult {
    enum class Kind {
        Answered,  // `answer` holds the console's answer, or a failure known to have changed nothing
        Checked,   // the console showed the write done: `checkedId`
        Unknown,   // nobody knows: `why`
    } kind = Kind::Answered;
    ConsoleAnswer answer;
    std::string checkedId;
    std::string why;
};

// Sends the write; `check` is asked only when an outcome is unknown. After a stop nothing new is
// sent and nothing is asked: an unknown outcome then stays unknown.
ShopWriteResult SendShopWrite(const std::function<std::string(int& status)>& send,
                              const std::function<WriteCheck()>& check, int retryPauseMs);

// The check of a creation: a running sale of `itemId` that is not one of `earlierSales`
// (comma-separated mrIds).
WriteCheck CheckCreated(const StoreConfig& config, const StoreSession& session, const std::string& itemId,
                        const std::string& earlierSales);
// The check of a cancellation: the sale no longer runs.
WriteCheck CheckCancelled(const StoreConfig& config, const StoreSession& session, const std::string& mrId);

// Where a run stopped because the console no longer accepted the login: once the seller has
// logged in again, the next run over the same rows goes on from that row.
class LoginResumePoint {
public:
    void Set(int row, int rows, std::string id);
    // The row to start at: the kept one when the list still has `rows` rows and that row still
    // holds the same ID, else 0. Forgets the point either way.
    int Take(int rows, const std::function<std::string(int row)>& idOf);

private:
    std::mutex mutex_;
    int row_ = -1;
    int rows_ = 0;
    std::string id_;
};

// The notice of a run stopped by an expired login (the window offers "登录店铺" with it).
std::string LoginExpiredNotice(int row);

// The summary a store task ends with: "创建完成：成功 115，失败 5".
std::string WriteSummary(std::string_view what, int succeeded, int failed);

}  // namespace corvanta
