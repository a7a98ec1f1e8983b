#pragma once
// The four collectors as the window, the command line and the results journal know them: one
// table, so that a collector's lists, its rule for a finished task, its rule for the work a
// later run keeps and the names of its settings are written once.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

// One setting of a run under the command line's option name: a box, a range of two boxes
// ("low:high"), a check box that shows as its bare name when checked, or a setting with no box
// on the tab (the pauses: the window takes them from the settings file), which only a
// command-line run records.
struct CollectorSetting {
    std::string_view key;
    std::string_view box = {};
    std::string_view highBox = {};
    bool flag = false;
};

struct Collector {
    std::string_view name;     // the command line's: "shop", "pool", "share", "analyse"
    std::string_view caption;  // the window's, shown in the history
    std::string_view taskList;
    std::string_view resultList;  // may equal taskList
    int keyColumn;                // of the task list: the input the row was pasted from
    int statusColumn;             // of the task list: the cell whose final text ends a task
    std::string_view startButton;
    // Whether a status text ends a task ("采集完成", "采集失败: ...").
    bool (*isFinal)(std::string_view status);
    // Whether the collector keeps this task row's work when it runs again: it skips the task,
    // or goes on from where it stopped (null: it does every task again). A run that goes on with
    // a session keeps only those tasks' result rows; the others are collected anew.
    bool (*skipped)(const std::vector<std::string>& task);
    // The settings that shape a run (never a token or a file that holds one), in the order they
    // are recorded with the session; the window puts them back in their boxes on a restore, so
    // that the run goes on as it was started.
    std::span<const CollectorSetting> settings;
};

const std::vector<Collector>& Collectors();
// Null for a name no collector has (a store command's session, a journal of a later version).
const Collector* FindCollector(std::string_view name);

}  // namespace corvanta
