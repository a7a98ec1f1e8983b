// The simulator as a program ("corvanta-sim", or "corvanta sim"): runs until SIGINT or SIGTERM.
// Prints where it listens and how to reach it; the client credentials go to
// <state dir>/credentials.ini (mode 0600), never to the terminal.
#include "sim/tool/SimulatorProgram.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/AtomicFile.h"
#include "sim/platform/Simulator.h"

namespace {

using corvanta::sim::HostRole;

std::string Usage(std::string_view program) {
    return "usage: " + std::string(program) +
           " [--port N] [--state-dir DIR] [--seed N]\n"
           "  --port N        listen on 127.0.0.1:N (default: any free port)\n"
           "  --state-dir DIR certificates and credentials.ini (default: ./corvanta-sim-state)\n"
           "  --seed N        seed of the generated data and credentials (default: 20261213)\n";
}

// Reads plain decimal digits, without sign or blanks, into a number of at most `max`, which must
// be 9 or more for the subtraction below. On failure `value` may hold the digits read so far.
bool ParseNumber(std::string_view text, unsigned long long max, unsigned long long& value) {
    // 20 digits are enough for the largest 64-bit value; longer texts are refused even if they
    // only add leading zeros.
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const unsigned long long digit = static_cast<unsigned long long>(c - '0');
        // Tests before multiplying, so nothing can overflow. With max 65535 and value 6553, a
        // digit 5 passes since (65535 - 5) / 10 = 6553, but a digit 6 gives 6552 and is refused.
        if (value > (max - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// Fills `options` from name and value pairs; a repeated option overwrites the earlier one. False
// with an empty `error` means that help was asked for, which the caller treats as success; false
// with a text is a usage error. Options before the failing one have already been stored.
bool ParseArguments(const std::vector<std::string>& args, corvanta::sim::SimulatorOptions& options,
                    std::string& error) {
    options.stateDir = "corvanta-sim-state";
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view name = args[i];
        if (name == "--help" || name == "-h") {
            error.clear();
            return false;
        }
        if (i + 1 >= args.size()) {
            error = "missing value after " + std::string(name);
            return false;
        }
        // Steps over the value, so it is never read as an option name: "--state-dir --help" names
        // a folder.
        const std::string_view value = args[++i];
        unsigned long long number = 0;
        if (name == "--port") {
            if (!ParseNumber(value, 65535, number)) {
                error = "--port takes a number from 0 to 65535";
                return false;
            }
            options.port = static_cast<std::uint16_t>(number);
        } else if (name == "--seed") {
            if (!ParseNumber(value, ~0ULL, number)) {
                error = "--seed takes a whole number";
                return false;
            }
            options.seed = number;
        } else if (name == "--state-dir") {
            if (value.empty()) {
                error = "--state-dir takes a folder";
                return false;
            }
            options.stateDir = std::string(value);
        } else {
            error = "unknown option " + std::string(name);
            return false;
        }
    }
    return true;
}

// Builds the INI text a client needs to reach the simulator: credentials, one host entry per role,
// the CA file and the resolve lines. RunSimulatorProgram calls it after Start has succeeded. Lines
// end in CRLF.
std::string CredentialsIni(const corvanta::sim::Simulator& sim) {
    const auto& creds = sim.Creds();
    std::string ini = "[credentials]\r\n";
    ini += "miniProgramCookie=" + creds.miniProgramCookie + "\r\n";
    ini += "nsSig3=" + creds.shelfSignature + "\r\n";
    ini += "shareToken=" + creds.shareToken + "\r\n";
    ini += "poolToken=" + creds.poolToken + "\r\n";
    ini += "merchantUser=" + creds.merchantUser + "\r\n";
    ini += "merchantPassword=" + creds.merchantPassword + "\r\n";
    ini += "[hosts]\r\n";
    const std::pair<const char*, HostRole> roles[] = {
        {"miniProgram", HostRole::MiniProgram}, {"app", HostRole::App},
        {"merchant", HostRole::Merchant},       {"login", HostRole::Login},
        {"shortLink", HostRole::ShortLink},     {"miniProgramFrame", HostRole::MiniProgramFrame}};
    for (const auto& [key, role] : roles) ini += std::string(key) + "=" + sim.HostAndPort(role) + "\r\n";
    ini += "[network]\r\ncaFile=" + sim.CaFile().string() + "\r\n";
    int n = 0;
    // Numbering starts at resolve1, because n is raised before use; a reader can count up until a
    // key is missing.
    for (const std::string& line : sim.ResolveOverrides()) ini += "resolve" + std::to_string(++n) + "=" + line + "\r\n";
    return ini;
}

}  // namespace

namespace corvanta::sim {

// Goes through setup in a fixed order: arguments, signal mask, state folder, server, credentials
// file, then the wait. Exit status 0 stands for help or a normal stop, 2 for wrong arguments and 1
// for a failed startup step.
int RunSimulatorProgram(const std::vector<std::string>& args, std::string_view program) {
    SimulatorOptions options;
    std::string error;
    if (!ParseArguments(args, options, error)) {
        // Help was asked for, so the usage goes to standard output; with an error it goes to
        // standard error.
        if (error.empty()) {
            std::cout << Usage(program);
            return 0;
        }
        std::cerr << program << ": " << error << "\n" << Usage(program);
        return 2;
    }

    // Block the stop signals before any server thread exists, so they all inherit the mask
    // and only sigwait below ever sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::error_code ec;
    // An existing folder is no error, so later runs can use the same one. The error_code form
    // reports failure without throwing.
    std::filesystem::create_directories(options.stateDir, ec);
    if (ec) {
        std::cerr << program << ": cannot create " << options.stateDir << ": " << ec.message() << "\n";
        return 1;
    }
    Simulator sim(options);
    if (!sim.Start(&error)) {
        std::cerr << program << ": " << error << "\n";
        return 1;
    }
    const std::filesystem::path credentials = options.stateDir / "credentials.ini";
    // Written before the port is printed, so whoever waits for the output finds the file complete.
    if (!corvanta::WriteFileAtomically(credentials, CredentialsIni(sim), &error, true)) {
        std::cerr << program << ": cannot write " << credentials << ": " << error << "\n";
        return 1;
    }

    // One keyword and value per line. The credentials path is made absolute so that it also works
    // from another folder.
    std::cout << "port " << sim.Port() << "\n"
              << "ca " << sim.CaFile().string() << "\n"
              << "credentials " << std::filesystem::absolute(credentials).string() << "\n";
    for (const std::string& line : sim.ResolveOverrides()) std::cout << "resolve " << line << "\n";
    // endl flushes here, so a reader on a pipe gets these lines before the program blocks in
    // sigwait.
    std::cout << "running; stop with Ctrl+C" << std::endl;

    int signal = 0;
    // A signal that arrived during startup has stayed pending because of the mask, and ends this
    // wait at once.
    sigwait(&stopSignals, &signal);
    // Runs as ordinary code on the main thread, not in a signal handler, so it may lock and wait.
    sim.Stop();
    std::cout << "stopped" << std::endl;
    return 0;
}

}  // namespace corvanta::sim
