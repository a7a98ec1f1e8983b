/*
 * Turns clipboard lines into numbered task rows in an in-memory window. User IDs go after the rows
 * already there unless the user agrees to clear them, while keywords replace the list without
 * asking. An answer must be queued before the paste, because the question comes up during the
 * call.
 */
#include "collect/TaskListPaste.h"

#include <gtest/gtest.h>

#include "collect/ListColumns.h"
#include "collect/SelectionPoolControls.h"
#include "collect/WholeShopControls.h"
#include "platform/MemoryWindow.h"

namespace corvanta {
namespace {

using Rows = std::vector<std::vector<std::string>>;
constexpr std::string_view kUserIds = whole_shop::TaskList::kName;
constexpr std::string_view kKeywords = selection_pool::TaskList::kName;

class TaskListPasteTest : public ::testing::Test {
protected:
    void SetUp() override { DeclareMainWindow(window); }
    MemoryWindow window;
    // Declared after the window because its initialiser uses it; members are destroyed in reverse,
    // so the port also goes first.
    std::unique_ptr<WindowPort> port = window.PortFor();
};

TEST_F(TaskListPasteTest, UserIdsFollowExistingRowsWhenTheUserKeepsThem) {
    window.AppendRow(kUserIds, {"", "old"});
    // Both kinds of line end split the text and the blank line is dropped, but spaces around 222
    // stay.
    window.SetClipboardText("111\r\n\r\n 222 \n");
    window.QueueAnswer(false);
    PasteUserIds(*port);
    EXPECT_EQ(window.Questions(), std::vector<std::string>{"是否清空当前内容?"});
    EXPECT_EQ(window.Rows(kUserIds), (Rows{{"1", "old"}, {"2", "111"}, {"3", " 222 "}}));
}

TEST_F(TaskListPasteTest, UserIdsReplaceTheListOnYesAndAnEmptyListIsNotAsked) {
    window.SetClipboardText("7");
    PasteUserIds(*port);
    EXPECT_TRUE(window.Questions().empty());
    window.QueueAnswer(true);
    window.SetClipboardText("8\r\n9");
    PasteUserIds(*port);
    EXPECT_EQ(window.Rows(kUserIds), (Rows{{"1", "8"}, {"2", "9"}}));
}

TEST_F(TaskListPasteTest, KeywordsAlwaysReplaceTheListAndAnEmptyClipboardOnlyClears) {
    window.AppendRow(kKeywords, {"", "旧"});
    window.SetClipboardText("连衣裙\r\n手机壳");
    PasteKeywords(*port);
    EXPECT_EQ(window.Rows(kKeywords), (Rows{{"1", "连衣裙"}, {"2", "手机壳"}}));
    window.SetClipboardText("");
    PasteKeywords(*port);
    EXPECT_EQ(window.RowCount(kKeywords), 0);
    EXPECT_TRUE(window.Questions().empty());
}

}  // namespace
}  // namespace corvanta
