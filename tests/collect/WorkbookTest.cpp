/*
 * Writes small workbooks with WriteWorkbook and reads them back as JSON, to compare sheets, cells,
 * links and ranges with what went in. The two predicates for numbers and links are tried first on
 * plain strings, since the cell checks after them rest on the same distinctions. The file tests
 * share one column layout and a temporary folder. The last of them turns to writes that must fail
 * and looks at what they leave on disk.
 */
#include "collect/Workbook.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/AtomicFile.h"
#include "tests/platform/TempFolder.h"
#include "tests/tools/WorkbookReader.h"

namespace corvanta {
namespace {

// Plain decimal notation of up to 15 digits counts as a number: 123456789012345 passes, the same
// with a 6 after it does not, as a double keeps any 15 decimal digits but not any 16. Leading
// zeros, as in 007, would be lost in a number cell.
TEST(Workbook, CleanNumbersAndWebLinks) {
    const struct {
        const char* text;
        bool number;
    } numbers[] = {
        {"0", true},
        {"12", true},
        {"-3", true},
        {"19.90", true},
        {"0.5", true},
        {"", false},
        {"-", false},
        {"007", false},
        {"1.", false},
        {".5", false},
        {"+3", false},
        {"1e3", false},
        {"1,000", false},
        {" 12", false},
        {"12 ", false},
        {"1万+", false},
        {"20%", false},
        {"1234567890123456", false},
        {"123456789012345", true},
        {"=1+2", false},
    };
    for (const auto& c : numbers) EXPECT_EQ(IsCleanNumber(c.text), c.number) << c.text;

    const struct {
        const char* text;
        bool link;
    } links[] = {
        {"https://www.kuaishou.com/item/1", true},
        {"HTTP://x.cn/a?b=1", true},
        {"https://", false},
        {"ftp://x.cn", false},
        {"see https://x.cn", false},
        {"https://x.cn/a b", false},
        {"", false},
    };
    // Capitals in the scheme are fine, but the scheme must start the text, a host must follow it,
    // and a space inside rules the link out.
    for (const auto& c : links) EXPECT_EQ(IsWebLink(c.text), c.link) << c.text;
}

class WorkbookFile : public TempFolderTest {
protected:
    // The last flag is set for the first and the last column, where the tests expect clean numbers
    // to become number cells.
    const std::vector<ListColumn> columns_ = {
        {"序号", 50, false, true}, {"标题", 400}, {"链接", 120}, {"价格", 60, true, true}};
};

TEST_F(WorkbookFile, CellsKeepTheirTypesTextsAndLinks) {
    const std::string longLink = "https://x.cn/" + std::string(250, 'a');
    // The texts that look like formulas must come back as the same text, not as something to
    // calculate.
    const std::vector<std::vector<std::string>> rows = {
        {"1", "=1+2", "https://www.kuaishou.com/item/1", "19.90"},
        {"2", "=HYPERLINK(\"http://evil\",\"x\")", longLink, "面议"},
        {"3", "口红,\"正品\"", "不是链接", "007"},
        {"4", "", "", ""},
        {"5"},  // a row that ends early
    };
    const auto path = folder_ / "out.xlsx";
    std::string error;
    ASSERT_TRUE(WriteWorkbook(path, columns_, rows, &error)) << error;
    READ_WORKBOOK_OR_RETURN(book, path);

    ASSERT_EQ(book["sheets"].size(), 1u);
    const auto& sheet = book["sheets"][0];
    EXPECT_EQ(sheet["freeze"], "A2");
    // The header and five data rows, across all four columns, although the last row has a single
    // cell.
    EXPECT_EQ(sheet["filter"], "A1:D6");
    EXPECT_EQ(sheet["widths"].size(), 4u);
    EXPECT_GT(sheet["widths"]["B"].get<double>(), sheet["widths"]["A"].get<double>());
    const auto& cells = sheet["rows"];
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cells[0][c]["type"], "text");
    EXPECT_EQ(cells[0][1]["value"], "标题");

    // Row 0 is the header, so data row n is found at index n. JSON numbers compare by value, so
    // the integer 1 also matches a cell read as 1.0. A nullptr becomes JSON null: no link, or no
    // value.
    const struct {
        int row, column;
        const char* type;
        nlohmann::json value;
        nlohmann::json link;
    } expected[] = {
        {1, 0, "number", 1, nullptr},
        {1, 1, "text", "=1+2", nullptr},
        {1, 2, "text", "https://www.kuaishou.com/item/1", "https://www.kuaishou.com/item/1"},
        {1, 3, "number", 19.9, nullptr},
        {2, 1, "text", "=HYPERLINK(\"http://evil\",\"x\")", nullptr},
        {2, 2, "text", longLink, nullptr},  // too long for a link
        {2, 3, "text", "面议", nullptr},
        {3, 1, "text", "口红,\"正品\"", nullptr},
        {3, 2, "text", "不是链接", nullptr},
        {3, 3, "text", "007", nullptr},
        {4, 0, "number", 4, nullptr},
        {4, 1, "empty", nullptr, nullptr},  // empty cells stay empty
        {5, 0, "number", 5, nullptr},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(::testing::Message() << "row " << e.row << " column " << e.column);
        const auto& cell = cells[e.row][e.column];
        EXPECT_EQ(cell["type"], e.type);
        EXPECT_EQ(cell["value"], e.value);
        EXPECT_EQ(cell["link"], e.link);
    }
}

// The limit of 3 includes the header, which leaves two data rows a sheet: t1 and t2, t3 and t4,
// then t5 alone, so three sheets.
TEST_F(WorkbookFile, RowsBeyondASheetContinueOnTheNextUnderTheSameHeader) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= 5; ++r) rows.push_back({std::to_string(r), "t" + std::to_string(r)});
    const auto path = folder_ / "many.xlsx";
    std::string error;
    ASSERT_TRUE(WriteWorkbook(path, columns_, rows, &error, /*maxSheetRows=*/3)) << error;
    READ_WORKBOOK_OR_RETURN(book, path);

    const auto& sheets = book["sheets"];
    ASSERT_EQ(sheets.size(), 3u);
    std::vector<std::string> titles;
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        EXPECT_EQ(sheets[s]["name"], "数据" + std::to_string(s + 1));
        EXPECT_EQ(sheets[s]["freeze"], "A2");
        EXPECT_EQ(sheets[s]["rows"][0][0]["value"], "序号");
        // Starts at 1 to skip the repeated header; the collected titles then show a row lost,
        // doubled or out of order at a sheet break.
        for (std::size_t r = 1; r < sheets[s]["rows"].size(); ++r) titles.push_back(sheets[s]["rows"][r][1]["value"]);
    }
    EXPECT_EQ(sheets[2]["filter"], "A1:D2");
    EXPECT_EQ(titles, (std::vector<std::string>{"t1", "t2", "t3", "t4", "t5"}));
}

TEST_F(WorkbookFile, FailuresLeaveTheTargetAsItWas) {
    const auto fifo = folder_ / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto kept = folder_ / "kept.xlsx";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the failing write below.
    std::ofstream(kept) << "old";
    std::string error;
    EXPECT_FALSE(WriteWorkbook(folder_ / "missing" / "out.xlsx", columns_, {}, &error));
    EXPECT_FALSE(error.empty());
    error.clear();
    // A workbook is assembled at the end, so a FIFO (open here with a reader, or the open would
    // wait for one) is refused before anything is written.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // With O_NONBLOCK the read end opens at once, though no writer exists yet.
    ASSERT_GE(reader, 0);
    AtomicFile file;
    EXPECT_TRUE(file.Open(fifo, &error)) << error;
    {
        // Opening the FIFO succeeded, so the refusal has to come from the workbook writer.
        EXPECT_FALSE(WriteWorkbook(file, columns_, {}, &error));
        EXPECT_NE(error.find("regular file"), std::string::npos) << error;
    }
    error.clear();
    EXPECT_FALSE(WriteWorkbook(kept, {}, {{"x"}}, &error));
    std::ifstream in(kept);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "old");
    // Counted while the AtomicFile is still in scope, so a temporary file could not have been
    // tidied away by its destructor.
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++left;
    EXPECT_EQ(left, 2u);  // the FIFO and kept.xlsx: no temporary file
    close(reader);
}

}  // namespace
}  // namespace corvanta
