#include "journal/StoreJournal.h"

#include <gtest/gtest.h>

#include "tests/platform/TempFolder.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;
using Rows = StoreRunJournal::Rows;

class StoreJournalTest : public TempFolderTest {
protected:
    fs::path Path() const { return folder_ / "journal.sqlite"; }
    std::unique_ptr<Journal> OpenJournal() {
        std::string error;
        auto journal = Journal::Open(Path(), &error);
        EXPECT_TRUE(journal) << error;
        return journal;
    }
};

// A run cut off at every point between intent and outcome reads back as the rows it had, the
// row on the wire unknown with the sales its product already ran, and resumes once.
TEST_F(StoreJournalTest, AnInterruptedRunReadsBackWithItsUnknownRowAndResumesOnce) {
    const Rows rows = {{"1", "11", ""}, {"2", "22", ""}, {"3", "33", "成功old"}};
    {
        auto journal = OpenJournal();
        std::string error;
        auto run = StoreRunJournal::Begin(*journal, "flash-create", "list", rows, "discount=90", &error);
        ASSERT_TRUE(run) << error;
        EXPECT_FALSE(run->Resumed());
        ASSERT_TRUE(run->Intent(0, {"1", "11", "结果未知"}, ""));
        run->Outcome(0, {"1", "11", "成功R1"});
        ASSERT_TRUE(run->Intent(1, {"2", "22", "结果未知"}, "501,502"));
        // Killed here: the outcome of row 0 went to disk with row 1's intent; row 1 never ended.
    }
    auto journal = OpenJournal();
    ASSERT_TRUE(StoreRunJournal::Unfinished(*journal, "flash-create"));
    EXPECT_FALSE(StoreRunJournal::Unfinished(*journal, "flash-cancel"));
    Rows back;
    JournalSession session;
    std::string error;
    auto resumed = StoreRunJournal::Resume(*journal, "flash-create", back, &session, &error);
    ASSERT_TRUE(resumed) << error;
    EXPECT_TRUE(resumed->Resumed());
    EXPECT_EQ(session.settings, "discount=90");
    EXPECT_EQ(back, (Rows{{"1", "11", "成功R1"}, {"2", "22", "结果未知"}, {"3", "33", "成功old"}}));
    EXPECT_EQ(resumed->EarlierSales(1), "501,502");
    EXPECT_FALSE(resumed->EarlierSales(2).has_value());
    resumed->Outcome(1, {"2", "22", "成功502（已核对）"});
    ASSERT_TRUE(resumed->End(true, &error)) << error;
    resumed.reset();
    EXPECT_FALSE(StoreRunJournal::Unfinished(*journal, "flash-create"));
    EXPECT_FALSE(StoreRunJournal::Resume(*journal, "flash-create", back, nullptr, &error));
    EXPECT_NE(error.find("no unfinished run"), std::string::npos) << error;
    const auto sessions = journal->Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].feature, "flash-create");
    EXPECT_EQ(sessions[0].tasks, 3);
    // A run without settings (a cancellation) is journaled too.
    ASSERT_TRUE(StoreRunJournal::Begin(*journal, "flash-cancel", "sales", rows, {}, &error)) << error;
}

}  // namespace
}  // namespace corvanta
