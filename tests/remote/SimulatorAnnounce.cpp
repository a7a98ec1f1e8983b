/*
 * Turns the simulator's state into text and back for two programs that share no memory. The
 * announcement is a list of "name value" lines ending in a PEM block, read once at start; faults,
 * logged requests and flash sales are JSON, exchanged while tests run. Each writer has a parser
 * here that must change together with it, since both ends rely on the same names and positions.
 * The catalog fingerprint stands apart: both programs compute it, and only the result is compared.
 */
#include "tests/remote/SimulatorAnnounce.h"

#include <charconv>

#include "json/JsonDocument.h"
#include "sim/platform/JsonText.h"
#include "tests/net/AnnounceFile.h"

namespace corvanta::test {
namespace {

// The credential lines, by name.
struct CredentialLine {
    std::string_view name;
    std::string sim::Credentials::*field;
};
// Both the writer and the parser walk this table, so a new credential needs only a line here. Its
// name must differ from the fixed names such as "port" or "link", which the parser tests first.
constexpr CredentialLine kCredentialLines[] = {
    {"mini_program_cookie", &sim::Credentials::miniProgramCookie},
    {"ns_sig3", &sim::Credentials::shelfSignature},
    {"share_token", &sim::Credentials::shareToken},
    {"pool_token", &sim::Credentials::poolToken},
    {"merchant_user", &sim::Credentials::merchantUser},
    {"merchant_password", &sim::Credentials::merchantPassword},
};

// The whole text must be one number in range: "", "12x", "+5" and " 5" are refused. A refusal may
// still have changed value, as "12x" stores 12 before the end check fails, so callers must drop
// it.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// "name value" split at the first space.
std::pair<std::string_view, std::string_view> SplitLine(std::string_view line) {
    const std::size_t space = line.find(' ');
    // A line without a space is all name, as "ca" is. A credential with an empty value still has
    // its space, and gives the same empty value.
    if (space == std::string_view::npos) return {line, {}};
    return {line.substr(0, space), line.substr(space + 1)};
}

// The views point into the caller's text and are valid only as long as it is. Runs of spaces count
// as one: "a  b" splits into "a" and " b", then "" and "b", and the empty word is skipped. An
// empty field therefore vanishes, and the callers' exact word counts catch it.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const auto [word, rest] = SplitLine(text);
        if (!word.empty()) words.push_back(word);
        text = rest;
    }
    return words;
}

// The 64-bit FNV-1a step: xor a byte in, then multiply, wrapping modulo 2^64. The cast to unsigned
// char matters, because a negative char would be sign-extended and give another hash where char is
// signed.
void Hash(std::uint64_t& hash, std::string_view bytes) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    hash = (hash ^ 0xff) * 1099511628211ull;  // a separator, so that "ab","c" differs from "a","bc"
}

// Hashing the decimal text keeps the result independent of byte order and integer width, which may
// differ between the two programs.
void Hash(std::uint64_t& hash, long long number) { Hash(hash, std::to_string(number)); }

// Needs a non-empty out with its object already opened. A last character of '{' means that no
// member has been written yet; a finished member ends in a quote, digit or bracket, so a comma is
// due.
void AppendMember(std::string& out, std::string_view name, std::string_view text) {
    if (out.back() != '{') out += ',';
    sim::AppendJsonString(out, name);
    out += ':';
    sim::AppendJsonString(out, text);
}

// Written as a bare JSON number, which the parser reads back as a double. Values that may pass
// 2^53 must go through the text overload instead.
void AppendMember(std::string& out, std::string_view name, long long number) {
    if (out.back() != '{') out += ',';
    sim::AppendJsonString(out, name);
    out += ':' + std::to_string(number);
}

}  // namespace

std::string SimulatorAnnounceText(const AnnouncedSimulator& announced) {
    std::string text = "port " + std::to_string(announced.port) + "\nseed " + std::to_string(announced.seed) +
                       "\nshops " + std::to_string(announced.shopCount) + "\nfingerprint " +
                       announced.catalogFingerprint + "\nhosts";
    // Simulator.cpp, where HostNames::All lives, is not built where this is read (under Wine).
    const sim::HostNames& hosts = announced.hosts;
    for (const std::string* host :
         {&hosts.miniProgram, &hosts.app, &hosts.merchant, &hosts.login, &hosts.shortLink, &hosts.miniProgramFrame}) {
        // The parser fills HostNames by position, so this order must match the order in which that
        // struct declares its members.
        text += " " + *host;
    }
    text += "\ncontrol_host " + announced.controlHost + "\ncontrol_key " + announced.controlKey + "\n";
    for (const CredentialLine& line : kCredentialLines) {
        text += std::string(line.name) + " " + announced.creds.*line.field + "\n";
    }
    for (const sim::ShortLinkInfo& link : announced.shortLinks) {
        text += "link " + link.code + " " + link.userId + (link.idIsLastKey ? " 1\n" : " 0\n");
    }
    // The certificate spans several lines, so it follows a "ca" line of its own instead of sharing
    // one with its name.
    return text + "ca\n" + PemBlock(announced.caPem);
}

// Lines may come in another order than they were written. Results are stored as they are read, so
// a false return leaves announced partly filled, and links are appended to those already there:
// pass a fresh object.
bool ParseSimulatorAnnounce(std::string_view text, AnnouncedSimulator& announced) {
    while (!text.empty()) {
        const std::string_view line = NextLine(text);
        const auto [name, value] = SplitLine(line);
        bool known = true;
        if (name == "port") {
            known = ParsePort(value, announced.port);
        } else if (name == "seed") {
            known = ParseNumber(value, announced.seed);
        } else if (name == "shops") {
            known = ParseNumber(value, announced.shopCount);
        } else if (name == "fingerprint") {
            announced.catalogFingerprint = value;
        } else if (name == "hosts") {
            const std::vector<std::string_view> hosts = Words(value);
            if (hosts.size() != 6) return false;
            announced.hosts = {std::string(hosts[0]), std::string(hosts[1]), std::string(hosts[2]),
                               std::string(hosts[3]), std::string(hosts[4]), std::string(hosts[5])};
        } else if (name == "control_host") {
            announced.controlHost = value;
        } else if (name == "control_key") {
            announced.controlKey = value;
        } else if (name == "link") {
            const std::vector<std::string_view> words = Words(value);
            if (words.size() != 3) return false;
            // Only "1" means true; another third word counts as false and is not refused.
            announced.shortLinks.push_back({std::string(words[0]), std::string(words[1]), words[2] == "1"});
        } else if (name == "ca") {
            // The block starts on the line after "ca", which NextLine has already taken off text.
            announced.caPem = ReadPem(text);
        } else if (!line.empty()) {
            // What remains must be a credential, or the announcement is refused. Since the line
            // was split at its first space only, a cookie such as "a=1; b=2" keeps its inner
            // space.
            known = false;
            for (const CredentialLine& credential : kCredentialLines) {
                if (name == credential.name) {
                    announced.creds.*credential.field = value;
                    known = true;
                }
            }
        }
        if (!known) return false;
    }
    // Catches lines that never came, which the loop cannot notice. A seed of 0 passes here;
    // RemoteSimulator's fingerprint comparison is what tells a wrong seed.
    return announced.port != 0 && announced.shopCount > 0 && !announced.catalogFingerprint.empty() &&
           !announced.controlHost.empty() && !announced.controlKey.empty() && !announced.caPem.empty() &&
           !announced.creds.miniProgramCookie.empty();
}

std::string CatalogFingerprint(const sim::Catalog& catalog) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const sim::Shop& shop : catalog.Shops()) {
        Hash(hash, shop.userId);
        Hash(hash, shop.shopName);
        Hash(hash, shop.shopTypeName);
        Hash(hash, shop.productCount);
        Hash(hash, shop.totalSold);
        // At most three products of a shop are sampled, which keeps the cost low for large
        // catalogs. A shop with two stops at index 2, and the separators and counts keep its hash
        // input distinct.
        for (int index = 0; index < 3; ++index) {
            const std::optional<sim::Product> product = catalog.ProductOf(shop, index);
            if (!product) break;
            Hash(hash, product->itemId);
            Hash(hash, product->title);
            Hash(hash, product->priceCents);
            Hash(hash, product->sold);
            Hash(hash, product->createTime);
            Hash(hash, static_cast<long long>(product->skus.size()));
        }
    }
    // The guard is needed because front() on an empty list is undefined.
    if (!catalog.Shops().empty()) Hash(hash, catalog.ShelfPage(catalog.Shops().front().userId, 1));
    Hash(hash, catalog.PoolPage({}));
    // A 64-bit value has at most 16 hex digits. to_chars writes no terminator and no leading
    // zeros, so the string is built from the range and may be shorter: 255 gives "ff".
    char digits[17];
    const auto end = std::to_chars(digits, digits + 16, hash, 16).ptr;
    return std::string(digits, end);
}

std::string HexText(std::string_view bytes) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Without the cast, a byte above 127 could be a negative char, and the shift would then
        // index before the table.
        const auto byte = static_cast<unsigned char>(c);
        text += kHex[byte >> 4];
        text += kHex[byte & 15];
    }
    return text;
}

// "2f" gives 2 * 16 + 15 = 47. Upper-case digits are refused, as HexText never writes them. An odd
// length leaves bytes untouched, while a bad digit leaves the part decoded so far.
bool ParseHexText(std::string_view text, std::string& bytes) {
    const auto digit = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; };
    if (text.size() % 2 != 0) return false;
    bytes.clear();
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

std::string FaultRuleJson(const sim::FaultRule& rule) {
    std::string json = "{";
    // The kind travels as its enumerator's number, so both programs must be built with the same
    // FaultKind order.
    AppendMember(json, "kind", static_cast<long long>(rule.kind));
    AppendMember(json, "host", rule.host);
    AppendMember(json, "pathPrefix", rule.pathPrefix);
    AppendMember(json, "times", rule.times);
    AppendMember(json, "delayMs", rule.delayMs);
    AppendMember(json, "status", rule.status);
    AppendMember(json, "body", rule.body);
    return json + "}";
}

bool ParseFaultRule(std::string_view json, sim::FaultRule& rule) {
    JsonDocument document;
    if (!document.Parse(json) || document.TypeOf("kind") != JsonDocument::kTypeNumber) return false;
    const double kind = document.GetNumber("kind");
    // ServerErrorAfterCommit serves as the highest kind, so an enumerator added after it must
    // replace it here. The range is tested before the cast because converting a double outside
    // int's range is undefined; the last test refuses fractions, as 2.5 becomes 2.
    if (kind < 0 || kind > static_cast<double>(sim::FaultKind::ServerErrorAfterCommit) ||
        kind != static_cast<int>(kind)) {
        return false;
    }
    rule.kind = static_cast<sim::FaultKind>(static_cast<int>(kind));
    rule.host = document.GetText("host");
    rule.pathPrefix = document.GetText("pathPrefix");
    rule.times = static_cast<int>(document.GetNumber("times"));
    rule.delayMs = static_cast<int>(document.GetNumber("delayMs"));
    rule.status = static_cast<int>(document.GetNumber("status"));
    rule.body = document.GetText("body");
    return true;
}

std::string RequestsJson(const std::vector<sim::SimRequest>& requests) {
    std::string json = "[";
    for (const sim::SimRequest& request : requests) {
        if (json.size() > 1) json += ',';
        json += '{';
        AppendMember(json, "method", request.method);
        AppendMember(json, "host", request.host);
        AppendMember(json, "target", request.target);
        AppendMember(json, "path", request.path);
        AppendMember(json, "query", request.query);
        AppendMember(json, "bodyHex", HexText(request.body));
        // Headers go as an array of name and value pairs, not as an object, so repeated names and
        // their order survive.
        json += R"(,"headers":[)";
        for (std::size_t i = 0; i < request.headers.size(); ++i) {
            if (i != 0) json += ',';
            json += '[';
            sim::AppendJsonString(json, request.headers[i].name);
            json += ',';
            sim::AppendJsonString(json, request.headers[i].value);
            json += ']';
        }
        json += "]}";
    }
    return json + "]";
}

bool ParseRequests(std::string_view json, std::vector<sim::SimRequest>& requests) {
    JsonDocument document;
    if (!document.Parse(json) || document.TypeOf() != JsonDocument::kTypeArray) return false;
    const std::int32_t count = document.Count();
    // Old entries are dropped only once the text has proved to be an array. A bad body further on
    // returns false with the entries before it already stored.
    requests.clear();
    requests.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        const JsonDocument entry = document.GetElementObject(i);
        sim::SimRequest request;
        request.method = entry.GetText("method");
        request.host = entry.GetText("host");
        request.target = entry.GetText("target");
        request.path = entry.GetText("path");
        request.query = entry.GetText("query");
        if (!ParseHexText(entry.GetText("bodyHex"), request.body)) return false;
        const std::int32_t headers = entry.Count("headers");
        for (std::int32_t h = 0; h < headers; ++h) {
            // Builds a path into the nested arrays: for the first header, "headers[0][0]" is the
            // name and "headers[0][1]" the value.
            const std::string at = "headers[" + std::to_string(h) + "]";
            request.headers.push_back({entry.GetText(at + "[0]"), entry.GetText(at + "[1]")});
        }
        requests.push_back(std::move(request));
    }
    return true;
}

// Numbers travel as text: ids pass 2^53, where a JSON number read as double loses digits.
std::string FlashSalesJson(const std::vector<sim::FlashSaleInfo>& sales) {
    std::string json = "[";
    for (const sim::FlashSaleInfo& sale : sales) {
        if (json.size() > 1) json += ',';
        json += '{';
        // As text, 9007199254740993 (2^53 + 1) arrives whole; read as a double it would become
        // 9007199254740992.
        AppendMember(json, "mrId", std::to_string(sale.mrId));
        AppendMember(json, "itemId", std::to_string(sale.itemId));
        AppendMember(json, "itemTitle", sale.itemTitle);
        AppendMember(json, "status", std::to_string(sale.status));
        AppendMember(json, "stock", std::to_string(sale.stock));
        json += R"(,"skuPrices":[)";
        for (std::size_t i = 0; i < sale.skuPrices.size(); ++i) {
            if (i != 0) json += ',';
            json += '[';
            sim::AppendJsonString(json, std::to_string(sale.skuPrices[i].first));
            json += ',';
            sim::AppendJsonString(json, std::to_string(sale.skuPrices[i].second));
            json += ']';
        }
        json += "]}";
    }
    return json + "]";
}

bool ParseFlashSales(std::string_view json, std::vector<sim::FlashSaleInfo>& sales) {
    JsonDocument document;
    if (!document.Parse(json) || document.TypeOf() != JsonDocument::kTypeArray) return false;
    const std::int32_t count = document.Count();
    sales.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const JsonDocument entry = document.GetElementObject(i);
        sim::FlashSaleInfo sale;
        sale.itemTitle = entry.GetText("itemTitle");
        // ParseNumber refuses empty text and values too large for the field, so a damaged entry
        // fails the parse instead of passing as zero. Sales read before it stay in the list.
        if (!ParseNumber(entry.GetText("mrId"), sale.mrId) || !ParseNumber(entry.GetText("itemId"), sale.itemId) ||
            !ParseNumber(entry.GetText("status"), sale.status) || !ParseNumber(entry.GetText("stock"), sale.stock)) {
            return false;
        }
        const std::int32_t skus = entry.Count("skuPrices");
        for (std::int32_t k = 0; k < skus; ++k) {
            const std::string at = "skuPrices[" + std::to_string(k) + "]";
            std::pair<long long, long long> price;
            // The pair is read in the order FlashSalesJson wrote it, first then second; swapping
            // one side alone would still parse but exchange the values.
            if (!ParseNumber(entry.GetText(at + "[0]"), price.first) ||
                !ParseNumber(entry.GetText(at + "[1]"), price.second)) {
                return false;
            }
            sale.skuPrices.push_back(price);
        }
        sales.push_back(std::move(sale));
    }
    return true;
}

}  // namespace corvanta::test
