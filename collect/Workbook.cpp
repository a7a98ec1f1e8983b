/*
 * Writes a table as a workbook through libxlsxwriter, spreading the rows over as many sheets as
 * the row limit demands. The path overload opens an AtomicFile and passes it to the other
 * overload, which lets the library fill the temporary file and commits it only after the workbook
 * has closed without error. SheetWriter takes the cells one by one and stores each as a number, a
 * link or text. The library runs in constant-memory mode, so rows must be written from the top
 * down; a finished row cannot be revisited.
 */
#include "collect/Workbook.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>

#include "platform/NarrowPath.h"
#include "platform/Utf8Path.h"

namespace corvanta {

namespace {

// Excel keeps 15 significant digits; a longer number would be rounded.
constexpr std::size_t kMaxDigits = 15;
// Excel's limit for a cell's text, in characters.
constexpr std::size_t kMaxCellChars = 32767;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The first kMaxCellChars characters: a longer text would make the library refuse the cell.
std::string_view FittingText(std::string_view text) {
    // Characters never outnumber bytes, so a text this short needs no counting.
    if (text.size() <= kMaxCellChars) return text;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes belong to a character already counted. The cut therefore falls
        // on a lead byte and splits no character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars++ == kMaxCellChars) return text.substr(0, i);
    }
    return text;
}

std::string Reason(const char* what, lxw_error code) { return std::string(what) + ": " + lxw_strerror(code); }

// One writer serves the sheets in turn: Start must succeed before Row is called, and it resets the
// per-sheet state. The workbook is not owned and the columns are held by reference, so both must
// outlive the writer.
class SheetWriter {
public:
    SheetWriter(lxw_workbook* book, const std::vector<ListColumn>& columns, lxw_format* header)
        : book_(book), columns_(columns), header_(header) {}

    // A new sheet with the header row; `rows` is how many rows follow on it.
    bool Start(const std::string& name, std::size_t rows, std::string* error) {
        sheet_ = workbook_add_worksheet(book_, name.c_str());
        if (sheet_ == nullptr) {
            *error = "cannot add the sheet " + name;
            return false;
        }
        links_ = 0;
        row_ = 0;
        // Needs at least one column, or the subtraction would wrap; WriteWorkbook turns an empty
        // list away beforehand.
        const auto lastColumn = static_cast<lxw_col_t>(columns_.size() - 1);
        for (lxw_col_t c = 0; c <= lastColumn; ++c) {
            worksheet_set_column_pixels(sheet_, c, c, static_cast<std::uint32_t>(std::max(columns_[c].width, 0)),
                                        nullptr);
        }
        worksheet_freeze_panes(sheet_, 1, 0);
        // The header is row 0, so the last data row has the index `rows`.
        worksheet_autofilter(sheet_, 0, 0, static_cast<lxw_row_t>(rows), lastColumn);
        for (lxw_col_t c = 0; c <= lastColumn; ++c) {
            if (!Text(c, columns_[c].title, header_, error)) return false;
        }
        ++row_;
        return true;
    }

    bool Row(const std::vector<std::string>& cells, std::string* error) {
        // Cells beyond the columns are dropped, and a short row leaves its remaining columns
        // blank.
        const std::size_t count = std::min(cells.size(), columns_.size());
        for (std::size_t c = 0; c < count; ++c) {
            if (!Cell(static_cast<lxw_col_t>(c), cells[c], error)) return false;
        }
        ++row_;
        return true;
    }

private:
    bool Cell(lxw_col_t column, const std::string& text, std::string* error) {
        if (text.empty()) return true;
        if (columns_[column].numeric && IsCleanNumber(text)) {
            double number = 0;
            // The result needs no check because IsCleanNumber has already limited the text to
            // plain decimal digits.
            std::from_chars(text.data(), text.data() + text.size(), number);
            const lxw_error code = worksheet_write_number(sheet_, row_, column, number, nullptr);
            if (code != LXW_NO_ERROR) *error = Reason("cannot write a number", code);
            return code == LXW_NO_ERROR;
        }
        if (links_ < kMaxSheetLinks && text.size() <= kMaxLinkLength && IsWebLink(text)) {
            // The cell shows the text as it was; the library may escape the address itself. When
            // the escaped address is too long, the cell stays text.
            if (worksheet_write_url_opt(sheet_, row_, column, text.c_str(), nullptr, text.c_str(), nullptr) ==
                LXW_NO_ERROR) {
                // Only links the library accepted use up the sheet's allowance; past the limit,
                // addresses are written as text.
                ++links_;
                return true;
            }
        }
        return Text(column, text, nullptr, error);
    }

    bool Text(lxw_col_t column, std::string_view text, lxw_format* format, std::string* error) {
        // The copy also supplies the terminating NUL that a string_view does not promise.
        const std::string fitting(FittingText(text));
        const lxw_error code = worksheet_write_string(sheet_, row_, column, fitting.c_str(), format);
        if (code != LXW_NO_ERROR) *error = Reason("cannot write a cell", code);
        return code == LXW_NO_ERROR;
    }

    lxw_workbook* book_;
    const std::vector<ListColumn>& columns_;
    lxw_format* header_;
    lxw_worksheet* sheet_ = nullptr;
    lxw_row_t row_ = 0;
    std::size_t links_ = 0;
};

bool WriteSheets(lxw_workbook* book, const std::vector<ListColumn>& columns,
                 const std::vector<std::vector<std::string>>& rows, std::size_t maxSheetRows, std::string* error) {
    lxw_format* header = workbook_add_format(book);
    format_set_bold(header);
    SheetWriter writer(book, columns, header);
    // The limit includes the header row. The lower bound of 2 leaves room for one data row and
    // keeps the divisor below from being zero.
    const std::size_t perSheet = std::clamp<std::size_t>(maxSheetRows, 2, kMaxSheetRows) - 1;
    // Rounds up: with a limit of 4, seven rows go 3, 3 and 1 to three sheets. An empty table still
    // gets one sheet with its header.
    const std::size_t sheets = std::max<std::size_t>(1, (rows.size() + perSheet - 1) / perSheet);
    for (std::size_t s = 0; s < sheets; ++s) {
        const std::size_t first = s * perSheet;
        const std::size_t last = std::min(rows.size(), first + perSheet);
        const std::string name = sheets == 1 ? std::string("数据") : "数据" + std::to_string(s + 1);
        if (!writer.Start(name, last - first, error)) return false;
        for (std::size_t r = first; r < last; ++r) {
            if (!writer.Row(rows[r], error)) return false;
        }
    }
    return true;
}

}  // namespace

// Accepts "-12.5" and "0.5" but leaves "007", "5.", ".5", "+3" and "1e5" as text; a number cell
// would lose the leading zeros of an ID such as "007".
bool IsCleanNumber(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    const auto allDigits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || !allDigits(whole) || !allDigits(fraction)) return false;
    if (point != std::string_view::npos && fraction.empty()) return false;
    if (whole.size() > 1 && whole.front() == '0') return false;
    // The sign and the point do not count as digits.
    return whole.size() + fraction.size() <= kMaxDigits;
}

bool IsWebLink(std::string_view text) {
    std::string_view rest;
    if (StartsWithNoCase(text, "https://")) {
        rest = text.substr(8);
    } else if (StartsWithNoCase(text, "http://")) {
        rest = text.substr(7);
    } else {
        return false;
    }
    // The cast matters where char is signed: bytes of non-ASCII characters would otherwise be
    // negative and count as control characters.
    return !rest.empty() && std::none_of(text.begin(), text.end(),
                                         [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

bool WriteWorkbook(AtomicFile& file, const std::vector<ListColumn>& columns,
                   const std::vector<std::vector<std::string>>& rows, std::string* error, std::size_t maxSheetRows) {
    if (!file.IsOpen() || file.Direct() || file.TemporaryPath().empty()) {
        *error = "a workbook can only be written to a regular file";
        return false;
    }
    if (columns.empty()) {
        *error = "a workbook needs at least one column";
        return false;
    }
    // The library opens the file by name when it closes the workbook; it is the temporary file
    // that `file` holds open, so the rename that follows puts the finished workbook in place.
    // Its scratch files go beside it: the C library's own place for them (the root of the drive
    // on Windows) may not be writable.
    const std::optional<std::string> temporary = NarrowPathForCLibrary(file.TemporaryPath());
    const std::filesystem::path folder = file.TemporaryPath().parent_path();
    // A bare file name has no parent folder, so the current directory stands in.
    std::optional<std::string> scratch = NarrowPathForCLibrary(folder.empty() ? std::filesystem::path(".") : folder);
    if (!temporary || !scratch) {
        *error = "cannot write " + Utf8FromPath(file.Target()) + ": the workbook library cannot open a file by this name";
        return false;
    }
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratch->data();
    lxw_workbook* book = workbook_new_opt(temporary->c_str(), &options);
    if (book == nullptr) {
        *error = "cannot start a workbook";
        return false;
    }
    const bool written = WriteSheets(book, columns, rows, maxSheetRows, error);
    // Closing also frees the workbook, so it happens after a failed write too; the write's own
    // error is then the one reported.
    const lxw_error closed = workbook_close(book);
    if (!written) return false;
    if (closed != LXW_NO_ERROR) {
        *error = Reason(("cannot write " + Utf8FromPath(file.Target())).c_str(), closed);
        return false;
    }
    return file.Commit(error);
}

bool WriteWorkbook(const std::filesystem::path& path, const std::vector<ListColumn>& columns,
                   const std::vector<std::vector<std::string>>& rows, std::string* error, std::size_t maxSheetRows) {
    std::string ignored;
    // The other overload writes through `error` unchecked, so a null pointer is replaced here.
    if (error == nullptr) error = &ignored;
    AtomicFile file;
    if (!file.Open(path, error)) return false;
    if (WriteWorkbook(file, columns, rows, error, maxSheetRows)) return true;
    // The other overload leaves the file undiscarded on failure, so its caller has to do this.
    file.Discard();
    return false;
}

}  // namespace corvanta
