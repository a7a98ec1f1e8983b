#pragma once
// What a store run tells its journal about each shop write: the row before its request is sent
// (its status reads kOutcomeUnknown until the outcome is in), and the row with its outcome after.
// A run killed between the two leaves the row unknown, and the run that goes on asks the console
// about it before anything is sent again.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

// The status of a row whose write may have reached the console but whose outcome nobody knows.
inline constexpr std::string_view kOutcomeUnknown = "结果未知";

class StoreWriteLog {
public:
    virtual ~StoreWriteLog() = default;
    // Before the row's write request. `earlierSales` names the sales (mrId, comma-separated) the
    // console already ran for the row's product, for a creation (empty for a cancellation).
    // False when the intent could not be recorded: the row is not sent and the run ends.
    virtual bool Intent(int row, const std::vector<std::string>& cells, std::string_view earlierSales) = 0;
    // After it (also after a stop): the row with its status.
    virtual void Outcome(int row, const std::vector<std::string>& cells) = 0;
    // A run that goes on with an interrupted one: rows already done are skipped, rows left
    // unknown are checked with the console first.
    virtual bool Resumed() const { return false; }
    // For a row the interrupted run left unknown: the earlier sales its intent named.
    virtual std::optional<std::string> EarlierSales(int /*row*/) const { return std::nullopt; }
};

}  // namespace corvanta
