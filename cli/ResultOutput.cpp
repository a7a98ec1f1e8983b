#include "cli/ResultOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>

#include "collect/CsvText.h"
#include "collect/MainWindowControls.h"
#include "collect/Workbook.h"
#include "json/JsonTextWriter.h"
#include "platform/LocalTime.h"
#include "platform/StandardPaths.h"
#include "platform/TextCodec.h"
#include "platform/Utf8Path.h"

namespace corvanta::cli {

namespace {

namespace fs = std::filesystem;

// One key per column: a list that gains a column does not build until its table has the key.
template <std::size_t Columns, typename... Key>
std::vector<std::string_view> Keys(Key... keys) {
    static_assert(sizeof...(Key) == Columns, "one JSON key per column");
    return {std::string_view(keys)...};
}

// One table per list, in column order. The keys are part of the command line's interface:
// scripts read them, so a caption may change but a key stays.
const std::map<std::string_view, std::vector<std::string_view>>& KeyTables() {
    static const std::map<std::string_view, std::vector<std::string_view>> tables = [] {
        std::map<std::string_view, std::vector<std::string_view>> all;
        all[whole_shop::ResultList::kName] =
            Keys<whole_shop::ResultList::kCount>("no", "title", "link", "sales", "price", "user_id", "image");
        all[whole_shop::TaskList::kName] =
            Keys<whole_shop::TaskList::kCount>("no", "user_id", "shop_products", "status", "seen", "rejected", "kept");
        all[selection_pool::ResultList::kName] = Keys<selection_pool::ResultList::kCount>(
            "no", "title", "link", "price", "sales_30d", "commission_rate", "profit", "promoters", "shop_id",
            "shop_products", "image", "keyword");
        all[selection_pool::TaskList::kName] =
            Keys<selection_pool::TaskList::kCount>("no", "keyword", "status", "collected");
        all[share_links::LinkList::kName] = Keys<share_links::LinkList::kCount>("no", "link", "user_id");
        all[product_analysis::ProductList::kName] = Keys<product_analysis::ProductList::kCount>(
            "no", "item_id", "title", "sold", "reviews", "price", "delivery", "shop_sales", "shop_products",
            "shop_name", "shop_type", "shop_id", "status");
        all[store::kProductList] = Keys<store::kProductColumnCount>("no", "item_id", "title", "sales", "sales_30d",
                                                                    "price", "created", "status");
        all[store::kFlashSaleList] = Keys<store::kSaleColumnCount>("no", "sale_id", "item_id", "title", "status");
        return all;
    }();
    return tables;
}

bool WriteAll(int fd, std::string_view bytes, std::string* error) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            *error = std::string("cannot write to standard output: ") + std::strerror(errno);
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// "20261213-231500-12345-shops.csv": sorts by time, never collides with another run.
fs::path RescuePath(const OutputOptions& options) {
    const std::string stamp = FormatLocalTime(std::time(nullptr), "%Y%m%d-%H%M%S");
    std::string name =
        options.path == "-" ? std::string("stdout") : Utf8FromPath(PathFromUtf8(options.path).filename());
    if (options.path == "-" || name.empty()) {
        name += options.format == OutputFormat::Csv        ? ".csv"
                : options.format == OutputFormat::Workbook ? ".xlsx"
                                                           : ".jsonl";
    }
    return UserDataDir() / "rescued" / PathFromUtf8(stamp + "-" + std::to_string(getpid()) + "-" + name);
}

constexpr std::size_t kCopyBytes = 1 << 16;

}  // namespace

const std::vector<std::string_view>& JsonKeysOf(std::string_view list) {
    static const std::vector<std::string_view> none;
    const auto found = KeyTables().find(list);
    return found == KeyTables().end() ? none : found->second;
}

ResultWriter::ResultWriter(OutputOptions options, std::string_view list, std::vector<std::string> titles)
    : options_(std::move(options)), keys_(JsonKeysOf(list)), titles_(std::move(titles)) {
    // A list without a table (or a table out of step with its columns) keeps its captions.
    if (keys_.size() != titles_.size()) keys_.assign(titles_.begin(), titles_.end());
    toStdout_ = options_.path == "-";
    if (options_.format == OutputFormat::Workbook) {
        // Widths and numeric columns come from the list's controls header; the titles are the
        // ones given (the share-link list names its short-link host).
        columns_ = ColumnsOf(list);
        columns_.resize(titles_.size());
        for (std::size_t c = 0; c < titles_.size(); ++c) columns_[c].title = titles_[c];
    }
}

std::string ResultWriter::Line(const std::vector<std::string>& cells) const {
    std::string line;
    if (options_.format == OutputFormat::JsonLines) {
        line += '{';
        for (std::size_t column = 0; column < keys_.size(); ++column) {
            if (column > 0) line += ',';
            AppendJsonString(line, keys_[column]);
            line += ':';
            AppendJsonString(line, column < cells.size() ? cells[column] : std::string());
        }
        line += "}\n";
        return line;
    }
    // The export puts no line break after the last row: each row starts with the one before it.
    // Rows hold only the cells written so far; the export has every column.
    line = "\r\n";
    for (std::size_t column = 0; column < titles_.size(); ++column) {
        if (column > 0) line += ',';
        if (column < cells.size()) line += CsvField(cells[column]);
    }
    return options_.utf8 ? line : Utf8ToGb18030(line);
}

bool ResultWriter::Open(std::string* error) {
    if (options_.format == OutputFormat::Workbook) {
        if (toStdout_) {
            *error = "a workbook cannot be written to standard output";
            return false;
        }
        if (!file_.Open(PathFromUtf8(options_.path), error)) return false;
        if (file_.Direct()) {
            file_.Discard();
            *error = "a workbook needs a regular file, not a device or FIFO: " + options_.path;
            return false;
        }
        return true;
    }
    if (!toStdout_ && !file_.Open(PathFromUtf8(options_.path), error)) return false;
    if (options_.format == OutputFormat::Csv) {
        header_ = BuildCsvText(titles_, {});
        header_.resize(header_.size() - 2);  // its CR LF comes with the first row, or at the end
        if (!options_.utf8) header_ = Utf8ToGb18030(header_);
    }
    Put(header_);
    return true;
}

void ResultWriter::Add(const std::vector<std::string>& cells) {
    ++rows_;
    if (options_.format == OutputFormat::Workbook) {
        kept_.push_back(cells);
        return;
    }
    Put(Line(cells));
}

void ResultWriter::Put(std::string_view bytes) {
    if (failed_) {
        pending_ += bytes;
        return;
    }
    // Each row goes out at once: the file shows the run's progress, and a row costs one write,
    // nothing next to the requests that fetched it.
    buffer_ += bytes;
    Flush();
}

void ResultWriter::Flush() {
    if (failed_ || buffer_.empty()) return;
    const std::uint64_t before = file_.Written();
    const bool written = toStdout_ ? WriteAll(STDOUT_FILENO, buffer_, &failure_) : file_.Write(buffer_, &failure_);
    if (!written) {
        failed_ = true;
        // The rescue of a temporary file copies what reached it, so only the rest is pending; a
        // direct output's rescue starts afresh.
        const bool direct = toStdout_ || file_.Direct();
        pending_ = direct ? std::move(buffer_) : buffer_.substr(static_cast<std::size_t>(file_.Written() - before));
    }
    buffer_.clear();
}

bool ResultWriter::Finish(std::string* error) {
    if (options_.format == OutputFormat::Workbook) return FinishWorkbook(error);
    if (options_.format == OutputFormat::Csv && (rows_ == 0 || toStdout_)) Put("\r\n");
    Flush();
    if (!failed_ && toStdout_) return true;
    if (!failed_ && file_.Commit(&failure_)) return true;
    return Rescue(error);
}

bool ResultWriter::FinishWorkbook(std::string* error) {
    if (WriteWorkbook(file_, columns_, kept_, &failure_)) return true;
    file_.Discard();
    // The rows are all still here: the rescue is a whole workbook of them.
    const fs::path rescue = RescuePath(options_);
    std::string why;
    MakeOwnerOnlyFolder(rescue.parent_path(), nullptr);
    AtomicFile saved;
    *error = failure_;
    if (saved.Open(rescue, &why, /*ownerOnly=*/true) && WriteWorkbook(saved, columns_, kept_, &why)) {
        *error += "; the rows were saved in " + Utf8FromPath(rescue);
    } else {
        saved.Discard();
        *error += "; saving the rows in " + Utf8FromPath(rescue) + " failed too (" + why + ")";
    }
    return false;
}

bool ResultWriter::Rescue(std::string* error) {
    const fs::path rescue = RescuePath(options_);
    std::string why;
    MakeOwnerOnlyFolder(rescue.parent_path(), nullptr);
    AtomicFile saved;
    bool ok = saved.Open(rescue, &why, /*ownerOnly=*/true);
    // A direct output holds what was written; the rescue starts again from the title line, so
    // it is a whole list of the rows that did not get out.
    if (ok && (toStdout_ || file_.Direct())) {
        ok = saved.Write(header_, &why);
    } else if (ok) {
        // Through the descriptor still held, not the name: the output's folder may be gone. (On
        // Windows a failed commit has closed it, and the name is all there is.)
        std::ifstream byName;
        if (!file_.IsOpen()) byName.open(file_.TemporaryPath(), std::ios::binary);
        std::string chunk(kCopyBytes, '\0');
        for (std::uint64_t offset = 0; ok && offset < file_.Written();) {
            std::size_t got = 0;
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(file_.Written() - offset, chunk.size()));
            if (file_.IsOpen()) {
                ok = file_.ReadBack(offset, chunk.data(), want, &got, &why);
            } else {
                byName.read(chunk.data(), static_cast<std::streamsize>(want));
                got = static_cast<std::size_t>(byName.gcount());
            }
            if (ok && got == 0) {
                ok = false;
                why = "cannot read back " + Utf8FromPath(file_.TemporaryPath());
            }
            if (ok) ok = saved.Write(std::string_view(chunk.data(), got), &why);
            offset += got;
        }
    }
    ok = ok && saved.Write(pending_, &why) && saved.Commit(&why);
    *error = failure_;
    if (ok) {
        *error += "; the rows were saved in " + Utf8FromPath(rescue);
        file_.Discard();
    } else if (!file_.TemporaryPath().empty()) {
        *error += "; saving them in " + Utf8FromPath(rescue) + " failed too (" + why + "); what was written is in " +
                  Utf8FromPath(file_.TemporaryPath());
        file_.Release();
    } else {
        *error += "; saving the rows in " + Utf8FromPath(rescue) + " failed too (" + why + ")";
    }
    return false;
}

}  // namespace corvanta::cli
