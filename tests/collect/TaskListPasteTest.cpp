#include "collect/TaskListPaste.h"

#include <gtest/gtest.h>

#include "platform/MemoryWindow.h"

namespace corvanta {
namespace {

using Rows = std::vector<std::vector<std::string>>;

class TaskListPasteTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.AddList("list_task", {"序号", "用户ID", "商品数"});
        window.AddList("list_task_快手商品采集", {"序号", "关键词", "执行状态", "采集数量"});
    }
    MemoryWindow window;
    std::unique_ptr<WindowPort> port = window.PortFor();
};

TEST_F(TaskListPasteTest, UserIdsFollowExistingRowsWhenTheUserKeepsThem) {
    window.AppendRow("list_task", {"", "old"});
    window.SetClipboardText("111\r\n\r\n 222 \n");
    window.QueueAnswer(false);
    PasteUserIds(*port);
    EXPECT_EQ(window.Questions(), std::vector<std::string>{"是否清空当前内容?"});
    EXPECT_EQ(window.Rows("list_task"), (Rows{{"1", "old"}, {"2", "111"}, {"3", " 222 "}}));
}

TEST_F(TaskListPasteTest, UserIdsReplaceTheListOnYesAndAnEmptyListIsNotAsked) {
    window.SetClipboardText("7");
    PasteUserIds(*port);
    EXPECT_TRUE(window.Questions().empty());
    window.QueueAnswer(true);
    window.SetClipboardText("8\r\n9");
    PasteUserIds(*port);
    EXPECT_EQ(window.Rows("list_task"), (Rows{{"1", "8"}, {"2", "9"}}));
}

TEST_F(TaskListPasteTest, KeywordsAlwaysReplaceTheListAndAnEmptyClipboardOnlyClears) {
    window.AppendRow("list_task_快手商品采集", {"", "旧"});
    window.SetClipboardText("连衣裙\r\n手机壳");
    PasteKeywords(*port);
    EXPECT_EQ(window.Rows("list_task_快手商品采集"), (Rows{{"1", "连衣裙"}, {"2", "手机壳"}}));
    window.SetClipboardText("");
    PasteKeywords(*port);
    EXPECT_EQ(window.RowCount("list_task_快手商品采集"), 0);
    EXPECT_TRUE(window.Questions().empty());
}

}  // namespace
}  // namespace corvanta
