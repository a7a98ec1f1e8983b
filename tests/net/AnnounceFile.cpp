/*
 * Hands text over through a file. One side writes it, waits for SIGINT or SIGTERM and then removes
 * it; the other finds the path in an environment variable and reads it. NextLine and ReadPem
 * shorten the view they are given, so they must be called in the order of the text.
 * BlockStopSignals has to run before AnnounceAndServe and before other threads start, because
 * sigwait needs the signals blocked and new threads inherit the mask.
 */
#include "tests/net/AnnounceFile.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#ifndef _WIN32
#include <csignal>
#endif

#include "platform/AtomicFile.h"
#include "platform/Utf8Path.h"

namespace corvanta::test {

// The line points into the caller's buffer and must not outlive it. A blank line and the end of
// the text both return empty, so loops test the remaining text instead.
std::string_view NextLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// Five digits at most keep the value under 100000, so it cannot overflow before the range check.
// The port is written only on success.
bool ParsePort(std::string_view text, std::uint16_t& port) {
    unsigned long value = 0;
    if (text.empty() || text.size() > 5) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// Without an end line the result is empty, yet the whole text has been consumed.
std::string ReadPem(std::string_view& text) {
    constexpr std::string_view kEndCertificate = "-----END CERTIFICATE-----";
    std::string pem;
    while (!text.empty()) {
        const std::string_view line = NextLine(text);
        pem.append(line).push_back('\n');
        if (line == kEndCertificate) return pem;
    }
    return {};
}

std::string PemBlock(std::string pem) {
    if (!pem.empty() && pem.back() != '\n') pem += '\n';
    return pem;
}

bool ReadAnnounceFile(const char* variable, std::string& text, std::string* error) {
    const char* file = std::getenv(variable);
    if (file == nullptr || *file == '\0') {
        if (error) *error = std::string(variable) + " names no file";
        return false;
    }
    std::string path = file;
#ifdef _WIN32
    // A path such as /tmp/a becomes Z:/tmp/a; one that already starts with a drive is left alone.
    if (path.starts_with('/')) path.insert(0, "Z:");
#endif
    std::string why;
    if (!ReadWholeFile(PathFromUtf8(path), text, &why)) {
        if (error) *error = "cannot read " + path + ": " + why;
        return false;
    }
    return true;
}

#ifndef _WIN32
namespace {
sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}
}  // namespace

void BlockStopSignals() {
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

int AnnounceAndServe(const char* program, const char* path, std::string_view text, bool ownerOnly) {
    std::string error;
    if (!WriteFileAtomically(path, text, &error, ownerOnly)) {
        std::cerr << program << ": cannot write " << path << ": " << error << "\n";
        return 1;
    }
    const sigset_t signals = StopSignals();
    int signal = 0;
    sigwait(&signals, &signal);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return 0;
}
#endif

}  // namespace corvanta::test
