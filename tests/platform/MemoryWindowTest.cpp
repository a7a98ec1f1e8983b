/*
 * Exercises MemoryWindow, a window held in memory, from its two sides. The test plays the user and
 * the screen through the window itself: it declares controls, sets their state, queues answers and
 * reads results. A worker sees the same controls through a WindowPort, which may be bound to a
 * stop token. Stopping that token's source through the window shuts out further writes from the
 * port while its reads go on. Changes can also be watched by an observer, and a list's rows can be
 * streamed to a callback.
 */
#include "platform/MemoryWindow.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <thread>

namespace corvanta {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// The controls these tests use, named as in the main window.
void DeclareControls(MemoryWindow& window) {
    // Controls have to be declared with their kind before use, because a lookup fails for an
    // unknown name as well as for a known name of another kind.
    window.Declare(std::array{
        ControlName{"编辑框_token", ControlKind::EditBox},
        ControlName{"组合框_快手商品采集排序", ControlKind::ComboBox},
        ControlName{"组合框1", ControlKind::ComboBox},
        ControlName{"选择框_分析店铺商品数量", ControlKind::CheckBox},
        ControlName{"选择框1", ControlKind::CheckBox},
        ControlName{"按钮3", ControlKind::Button},
        ControlName{"按钮5", ControlKind::Button},
        ControlName{"进度条1", ControlKind::ProgressBar},
        ControlName{"list", ControlKind::List},
    });
}

TEST(MemoryWindowTest, RowsAndCells) {
    MemoryWindow window;
    window.AddList("list_task", {"序号", "用户ID", "商品数"});
    // The first cell is the row number. It is filled in by default, whatever the caller put there:
    // "" becomes "1" and the "x" below becomes "2". Only numbered=false keeps the caller's own
    // text, here "n/a".
    window.AppendRow("list_task", {"", "111"});
    auto port = window.PortFor();
    port->AppendRow("list_task", {"x", "222"});
    port->AppendRow("list_task", {"n/a", "333"}, /*numbered=*/false);
    port->SetCell("list_task", 1, 3, "采集中");  // beyond the row's cells: the row grows
    port->SetCell("list_task", 9, 1, "ignored");
    port->SetCell("list_task", -1, 1, "ignored");
    // A column this far out must be ignored; growing the row to reach it would take about a
    // billion cells.
    port->SetCell("list_task", 0, 1 << 30, "ignored");
    EXPECT_EQ(window.Rows("list_task"), (Rows{{"1", "111"}, {"2", "222", "", "采集中"}, {"n/a", "333"}}));
    EXPECT_EQ(port->RowCount("list_task"), 3);
    EXPECT_EQ(port->Cell("list_task", 1, 3), "采集中");
    // Reading past the end of a row gives an empty text and does not grow it.
    EXPECT_EQ(port->Cell("list_task", 1, 9), "");
    // Row 1 now has four cells, but the column titles stay the three given to AddList.
    EXPECT_EQ(window.ColumnTitles("list_task").size(), 3u);
    // A batch is numbered on from the rows already there, in order.
    port->AppendRows("list_task", {{"", "444"}, {"", "555"}});
    EXPECT_EQ(port->Cell("list_task", 3, 0), "4");
    EXPECT_EQ(port->Cell("list_task", 4, 0), "5");
    EXPECT_EQ(port->Cell("list_task", 4, 1), "555");
    port->ClearRows("list_task");
    EXPECT_EQ(window.RowCount("list_task"), 0);
}

TEST(MemoryWindowTest, ControlsSeenFromAPort) {
    MemoryWindow window;
    DeclareControls(window);
    window.SetText("编辑框_token", "tok");
    window.SetCurrentIndex("组合框_快手商品采集排序", 2);
    window.SetChecked("选择框_分析店铺商品数量", true);
    window.SetClipboardText("a\r\nb");
    auto port = window.PortFor();
    EXPECT_EQ(port->Text("编辑框_token"), "tok");
    EXPECT_EQ(port->CurrentIndex("组合框_快手商品采集排序"), 2);
    // A combo box with nothing chosen reads as -1, so 0 can mean its first entry.
    EXPECT_EQ(port->CurrentIndex("组合框1"), -1);
    EXPECT_TRUE(port->IsChecked("选择框_分析店铺商品数量"));
    EXPECT_FALSE(port->IsChecked("选择框1"));
    EXPECT_EQ(port->ClipboardText(), "a\r\nb");
    const std::string_view names[] = {"编辑框_token", "按钮3", "编辑框_token"};
    // Filled beforehand so that a slot ReadTexts failed to write would show up as "stale".
    std::string texts[] = {"stale", "stale", "stale"};
    // Names and texts are matched by position. A name may occur twice, and a button without a
    // caption gives an empty text.
    port->ReadTexts(names, texts);
    EXPECT_EQ(texts[0], "tok");
    EXPECT_EQ(texts[1], "");
    EXPECT_EQ(texts[2], "tok");

    port->SetCaption("按钮3", "停止");
    port->SetEnabled("按钮5", false);
    port->SetProgressMaximum("进度条1", 40);
    port->SetProgress("进度条1", 7);
    port->SetClipboardText("ids");
    port->Notify("导出成功");
    EXPECT_EQ(window.Caption("按钮3"), "停止");
    EXPECT_FALSE(window.IsEnabled("按钮5"));
    EXPECT_TRUE(window.IsEnabled("按钮3"));
    EXPECT_EQ(window.ProgressMaximum("进度条1"), 40);
    EXPECT_EQ(window.Progress("进度条1"), 7);
    EXPECT_EQ(window.ClipboardText(), "ids");
    EXPECT_EQ(window.Notices(), std::vector<std::string>{"导出成功"});
}

TEST(MemoryWindowTest, QueuedAnswersThenTheDefault) {
    MemoryWindow window;
    auto port = window.PortFor();
    // Answers are used up in the order queued, one for each question; the default applies once the
    // queue is empty.
    window.QueueAnswer(true);
    window.QueueAnswer(false);
    EXPECT_TRUE(port->AskYesNo("是否清空当前内容?"));
    EXPECT_FALSE(port->AskYesNo("q2"));
    EXPECT_FALSE(port->AskYesNo("q3"));  // nothing queued: "no"
    window.SetDefaultAnswer(true);
    EXPECT_TRUE(port->AskYesNo("q4"));
    EXPECT_EQ(window.Questions(), (std::vector<std::string>{"是否清空当前内容?", "q2", "q3", "q4"}));
}

// After Stop returns, nothing the stopped worker still does may change the window, even though its
// thread has not ended. The worker keeps writing for 2000 more rounds after it sees the stop, so a
// late write would make the rows differ from the snapshot.
TEST(MemoryWindowTest, NoWriteLandsAfterStopReturns) {
    MemoryWindow window;
    DeclareControls(window);
    StopSource stop;
    StopSource other;
    auto port = window.PortFor(stop.Token());
    auto otherPort = window.PortFor(other.Token());
    // Atomic because the test polls it while the worker counts up.
    std::atomic<int> written{0};
    std::thread worker([&] {
        // Goes on writing well past the stop, like a worker in the middle of a row.
        for (int i = 0, afterStop = 0; afterStop < 2000; ++i) {
            port->AppendRow("list", {"", std::to_string(i)});
            port->SetCell("list", 0, 1, std::to_string(i));
            written.fetch_add(1);
            if (stop.StopRequested()) ++afterStop;
        }
    });
    while (written.load() < 50) std::this_thread::yield();
    window.Stop(stop);
    // Taken before join on purpose: the worker may still be running, and its writes must already
    // be shut out.
    const Rows atStop = window.Rows("list");
    worker.join();
    EXPECT_EQ(window.Rows("list"), atStop);

    // Every kind of write is dropped; reads still work; another worker is unaffected.
    window.QueueAnswer(true);
    // A stopped port answers "no" without asking. The question is not recorded and the queued
    // "yes" is not used up, which is why the other port still gets it below.
    EXPECT_FALSE(port->AskYesNo("dropped"));
    port->SetCaption("按钮3", "停止");
    port->SetProgress("进度条1", 3);
    port->ClearRows("list");
    port->AppendRows("list", {{"", "dropped"}});
    EXPECT_EQ(port->RowCount("list"), static_cast<int>(atStop.size()));
    EXPECT_TRUE(window.Questions().empty());
    EXPECT_EQ(window.Caption("按钮3"), "");
    EXPECT_EQ(window.Progress("进度条1"), 0);
    EXPECT_TRUE(otherPort->AskYesNo("still asked"));  // gets the queued answer
    otherPort->SetCaption("按钮3", "开始采集");
    EXPECT_EQ(window.Caption("按钮3"), "开始采集");
}

TEST(MemoryWindowTest, ObserverSeesChangesInOrder) {
    MemoryWindow window;
    window.AddList("list_task", {});
    std::vector<std::string> seen;
    window.SetObserver([&](const MemoryWindow::Change& change) {
        if (change.kind == MemoryWindow::Change::Kind::RowAppended) {
            // The observer is given the row as stored, with its number filled in. Row indexes
            // start at 0 and numbers at 1, hence "row 0: 1,111".
            seen.push_back(change.control + " row " + std::to_string(change.row) + ": " + change.cells.at(0) + "," +
                           change.cells.at(1));
        } else if (change.kind == MemoryWindow::Change::Kind::CellSet) {
            seen.push_back(change.control + " cell " + std::to_string(change.row) + "," +
                           std::to_string(change.column) + ": " + change.text);
        }
    });
    auto port = window.PortFor();
    port->AppendRow("list_task", {"", "111"});
    port->SetCell("list_task", 0, 3, "采集完成");
    EXPECT_EQ(seen, (std::vector<std::string>{"list_task row 0: 1,111", "list_task cell 0,3: 采集完成"}));
}

// A worker can hold its port longer than the window exists, so the port itself has to keep the
// contents alive: both reading and writing must work after the window is destroyed.
TEST(MemoryWindowTest, PortMayOutliveTheWindow) {
    std::unique_ptr<WindowPort> port;
    {
        MemoryWindow window;
        DeclareControls(window);
        window.SetText("编辑框_token", "b");
        port = window.PortFor();
    }
    EXPECT_EQ(port->Text("编辑框_token"), "b");
    port->AppendRow("list", {"x"});
    EXPECT_EQ(port->RowCount("list"), 1);
}

// A name the window does not hold, or holds as another kind, is a misspelling in the caller.
TEST(MemoryWindowDeathTest, UnknownOrMiskindedNamesAbortADebugBuildAndReadEmptyInRelease) {
    MemoryWindow window;
    DeclareControls(window);
    window.AddList("list_task", {"序号"});
    auto port = window.PortFor();
    // Each case pairs a wrong use with part of the message expected for it. EXPECT_DEATH searches
    // the dying process's error output for that text as a regular expression.
    const struct {
        const char* what;
        std::function<void()> use;
        const char* message;
    } cases[] = {
        {"text", [&] { port->Text("no_such_box"); }, "no control with a text named \"no_such_box\""},
        {"texts",
         [&] {
             std::string t[1];
             port->ReadTexts(std::array<std::string_view, 1>{"no_such_box"}, t);
         },
         "named \"no_such_box\""},
        {"cell", [&] { port->Cell("no_such_list", 0, 0); }, "no list named \"no_such_list\""},
        {"append", [&] { port->AppendRow("no_such_list", {"x"}); }, "no list named"},
        {"rows", [&] { window.Rows("no_such_list"); }, "no list named"},
        {"set up", [&] { window.SetText("no_such_box", "x"); }, "no_such_box"},
        {"index of an edit box", [&] { port->CurrentIndex("编辑框_token"); }, "no combo box named"},
        {"caption of a list", [&] { port->SetCaption("list_task", "x"); }, "no button named"},
        {"progress of a button", [&] { port->SetProgress("按钮3", 1); }, "no progress bar named"},
        {"rows of a button", [&] { port->RowCount("按钮3"); }, "no list named"},
    };
#ifdef NDEBUG
    // With NDEBUG the calls only have to return without ending the process; the checks after the
    // loop pin down the neutral values they read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.use();
    }
    EXPECT_EQ(port->Text("no_such_box"), "");
    EXPECT_EQ(port->Cell("no_such_list", 0, 0), "");
    EXPECT_EQ(port->CurrentIndex("编辑框_token"), -1);
#else
    // This style runs the test program anew for each death check instead of carrying on in a bare
    // fork, which matters if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(c.use(), c.message);
    }
#endif
    // Declared names of the right kind stay quiet.
    EXPECT_EQ(port->Text("按钮3"), "");
    EXPECT_EQ(port->RowCount("list_task"), 0);
}

// A streamed list hands its rows on and keeps none; to a worker it still counts and numbers
// them as before.
TEST(MemoryWindowTest, StreamedRowsAreHandedOnAndNotKept) {
    MemoryWindow window;
    window.AddList("list", {"序号", "标题"});
    auto port = window.PortFor();
    port->AppendRow("list", {"", "kept"});
    Rows streamed;
    // From here rows go to the callback instead of the list. The row appended earlier stays, and
    // it still counts for numbering, so "a" becomes 2 and "b" becomes 3.
    window.StreamRows("list", [&](const std::vector<std::string>& cells) { streamed.push_back(cells); });
    port->AppendRows("list", {{"", "a"}, {"", "b"}});
    port->AppendRow("list", {"7", "c"}, /*numbered=*/false);
    EXPECT_EQ(streamed, (Rows{{"2", "a"}, {"3", "b"}, {"7", "c"}}));
    // One kept row plus three streamed ones; the unnumbered row counts too.
    EXPECT_EQ(port->RowCount("list"), 4);
    EXPECT_EQ(window.Rows("list"), (Rows{{"1", "kept"}}));
    // Index 2 is "b", counting the kept row as 0 and "a" as 1.
    port->SetCell("list", 2, 1, "dropped");  // already handed on
    EXPECT_EQ(port->Cell("list", 2, 1), "");

    // A null callback ends the streaming. Four rows have been counted, so the next is numbered 5,
    // yet it is stored at index 1, right behind the only row kept.
    window.StreamRows("list", nullptr);
    port->AppendRow("list", {"", "d"});
    EXPECT_EQ(window.Cell("list", 1, 0), "5");
    EXPECT_EQ(streamed.size(), 3u);
}

}  // namespace
}  // namespace corvanta
