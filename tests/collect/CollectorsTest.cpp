#include "collect/Collectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "collect/ListColumns.h"
#include "collect/MainWindowControls.h"
#include "collect/SelectionPoolRun.h"
#include "collect/ShopCollector.h"

namespace corvanta {
namespace {

bool HasControl(std::string_view name, std::initializer_list<ControlKind> kinds) {
    return std::any_of(main_window::kControls.begin(), main_window::kControls.end(), [&](const ControlName& control) {
        return control.name == name && std::find(kinds.begin(), kinds.end(), control.kind) != kinds.end();
    });
}

// A name in the table that the window does not hold would go unnoticed: a setting recorded
// empty and never put back, a start button that is never disabled during a restore.
TEST(CollectorsTest, EveryCollectorNamesControlsTheWindowHolds) {
    ASSERT_EQ(Collectors().size(), 4u);
    for (const Collector& collector : Collectors()) {
        SCOPED_TRACE(std::string(collector.name));
        EXPECT_EQ(FindCollector(collector.name), &collector);
        EXPECT_TRUE(HasControl(collector.taskList, {ControlKind::List}));
        EXPECT_TRUE(HasControl(collector.resultList, {ControlKind::List}));
        EXPECT_TRUE(HasControl(collector.startButton, {ControlKind::Button}));
        const auto columns = static_cast<int>(ColumnTitles(collector.taskList).size());
        EXPECT_LT(collector.keyColumn, columns);
        EXPECT_LT(collector.statusColumn, columns);
        EXPECT_GT(collector.keyColumn, 0);  // column 0 is the row number
        EXPECT_NE(collector.keyColumn, collector.statusColumn);
        for (const CollectorSetting& setting : collector.settings) {
            SCOPED_TRACE(std::string(setting.key));
            if (setting.box.empty()) continue;
            if (setting.flag) {
                EXPECT_TRUE(HasControl(setting.box, {ControlKind::CheckBox}));
            } else {
                EXPECT_TRUE(HasControl(setting.box, {ControlKind::EditBox, ControlKind::ComboBox}));
            }
            if (!setting.highBox.empty()) {
                EXPECT_TRUE(HasControl(setting.highBox, {ControlKind::EditBox}));
            }
        }
    }
    EXPECT_EQ(FindCollector("flash-create"), nullptr);
}

// The final statuses end a journal transaction and advance the command line's progress bar; a
// status a task passes through on its way must not.
TEST(CollectorsTest, FinalStatusesAreTheOnesThatEndATask) {
    const struct {
        std::string_view collector;
        std::string status;
        bool final;
    } cases[] = {
        {"shop", "采集完成", true},
        {"shop", "采集失败: 超时", true},
        {"shop", "用户ID无效", true},
        {"shop", "采集中", false},
        {"shop", PagesDoneStatus(3), false},
        {"shop", "", false},
        {"pool", "采集完成", true},
        {"pool", "采集完成，2个商品数获取失败", true},
        {"pool", "采集失败: 未设置token", true},
        {"pool", "当前正在采集页数>2", false},
        {"pool", PagesDoneStatus(3, 60), false},
        {"pool", "", false},
        {"share", "3xabc", true},
        {"share", "未取得ID: 超时", true},
        {"share", "", false},
        {"analyse", "正常", true},
        {"analyse", "分析失败: 超时", true},
        {"analyse", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FindCollector(c.collector)->isFinal(c.status), c.final) << c.collector << ": " << c.status;
    }
}

}  // namespace
}  // namespace corvanta
