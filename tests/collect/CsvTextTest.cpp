/*
 * Pins down the text of exported tables: how one cell is quoted and kept from running as a
 * formula, how cells join into lines, and how the export file gets its proposed name. The checks
 * build on one another: a cell's form comes first, then whole tables, and the GB18030 builder is
 * held to the encoded output of the plain text builder, so the two cannot drift apart.
 */
#include "collect/CsvText.h"

#include <gtest/gtest.h>

#include "platform/TextCodec.h"

namespace corvanta {
namespace {

// The apostrophe goes on before the quoting, so it lands inside the quotes, as in "'\r=1+2".
// Numbers with a sign are left alone: -12.5 and -1e3 stay, while "-." is no number and becomes '-.
TEST(CsvText, FieldsKeepEveryCharacterAndNeverRunAsFormulas) {
    const struct {
        const char* cell;
        const char* written;
    } cases[] = {
        {"plain 标题", "plain 标题"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"line\nbreak", "\"line\nbreak\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+86 138", "'+86 138"},
        {"-cmd", "'-cmd"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"-12.5", "-12.5"},
        {"+3", "+3"},
        {"-1e3", "-1e3"},
        {"-", "'-"},
        {"-.", "'-."},
        {"12=3", "12=3"},
        {"😀 emoji", "😀 emoji"},
        {"\t=1+2", "'\t=1+2"},
        {"\r=1+2", "\"'\r=1+2\""},
        {"a\tb", "a\tb"},
    };
    for (const auto& c : cases) EXPECT_EQ(CsvField(c.cell), c.written) << c.cell;
}

// Line breaks stand between lines, so the last row has none, yet a table without rows keeps the
// one after its titles.
TEST(CsvText, TitleLineThenRowsWithCrLfBetweenLines) {
    EXPECT_EQ(BuildCsvText({"序号", "标题"}, {}), "序号,标题\r\n");
    EXPECT_EQ(BuildCsvText({"序号", "价格 ▽"}, {{"1", "9.9"}, {"2", "a,b"}}), "序号,价格 ▽\r\n1,9.9\r\n2,\"a,b\"");
}

// The export's bytes are the text encoded whole, whatever the cells hold (invalid UTF-8, four-byte
// codes, characters that a line break or quote splits from their neighbours).
TEST(CsvText, Gb18030FormIsTheTextEncoded) {
    const std::vector<std::vector<std::string>> tables[] = {
        {},
        {{"1", "夏季新款,连衣裙", "say \"hi\""}, {"2", "😀 é ¥", "\xFF\xE4\xB8"}, {"3"}, {}},
        std::vector<std::vector<std::string>>(3000, {"", "=危险", "two\r\nlines", std::string(300, 'a') + "标题"}),
    };
    for (const auto& rows : tables) {
        const std::vector<std::string> titles = {"序号", "标题", "价格 ▽"};
        EXPECT_EQ(BuildCsvGb18030(titles, rows), Utf8ToGb18030(BuildCsvText(titles, rows))) << rows.size();
    }
}

// Zeros are dropped from the end only: 14:00:09 keeps its 0分, while 14:00:00 stops at 14时.
TEST(CsvText, ProposedNameDropsTrailingZeroParts) {
    const struct {
        int hour, minute, second;
        const char* name;
    } cases[] = {
        {14, 5, 9, "表格文件_2024年3月7日14时5分9秒"},
        {14, 0, 9, "表格文件_2024年3月7日14时0分9秒"},
        {14, 5, 0, "表格文件_2024年3月7日14时5分"},
        {14, 0, 0, "表格文件_2024年3月7日14时"},
        {0, 0, 0, "表格文件_2024年3月7日"},
        {0, 0, 1, "表格文件_2024年3月7日0时0分1秒"},
    };
    for (const auto& c : cases) {
        std::tm t{};
        // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 mean March 2024.
        t.tm_year = 124;
        t.tm_mon = 2;
        t.tm_mday = 7;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        t.tm_sec = c.second;
        EXPECT_EQ(ProposedCsvName(t), c.name);
    }
}

}  // namespace
}  // namespace corvanta
