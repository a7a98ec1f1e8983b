/*
 * Picks one command from the program's arguments, prepares the process for it and returns its exit
 * status. Global options are read up to the first word that is not one; that word names the
 * command and the rest is handed on. The simulator and history commands leave before any platform
 * is set up, while the others receive an Environment filled from the demo or from the deployment
 * settings. Asking a command for help skips that step, so it works without configuration.
 */
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CollectorCommands.h"
#include "cli/CommandLine.h"
#include "cli/HistoryCommand.h"
#include "cli/SimCommand.h"
#include "cli/StopSignals.h"
#include "cli/StoreCommands.h"
#include "net/DeploymentSettings.h"
#include "net/NetworkSettings.h"
#include "platform/AtomicFile.h"
#include "platform/Console.h"
#include "platform/StandardPaths.h"
#include "platform/Utf8Path.h"

#ifdef CORVANTA_KEYRING
#include <QCoreApplication>
#endif

namespace {

using corvanta::cli::Environment;

// All commands are gathered into one list before formatting, so the column width comes from the
// longest name among them.
std::string GeneralUsage() {
    std::vector<corvanta::cli::CommandSummary> commands = corvanta::cli::CollectorCommandsSummary();
    for (auto& store : corvanta::cli::StoreCommandsSummary()) commands.push_back(std::move(store));
    commands.push_back({"history", "list, export or delete the runs kept in the results journal"});
    commands.push_back({"sim", "run the platform simulator until interrupted"});
    return "usage: corvanta [--demo] [--settings FILE] COMMAND [options]\n\n"
           "Commands:\n" +
           corvanta::cli::DescribeCommands(commands) +
           "\n"
           "  --demo            run against the built-in simulator (no network needed)\n"
           "  --settings FILE   the deployment settings (default: $CORVANTA_DEPLOYMENT or\n"
           "                    ~/.config/corvanta/deployment.ini)\n"
           "Every command takes --help.\n";
}

// Points the process at the configured platform; false with a message when it is not usable.
bool LoadDeployment(const std::string& settingsFile, Environment& environment) {
    const std::filesystem::path file =
        settingsFile.empty() ? corvanta::DeploymentSettingsPath() : corvanta::PathFromUtf8(settingsFile);
    std::vector<std::string> warnings;
    const corvanta::DeploymentSettings deployment = corvanta::LoadDeploymentSettings(file, &warnings);
    // Warnings are printed but do not stop the run; only the two checks below do.
    for (const std::string& warning : warnings) std::cerr << "corvanta: " << warning << "\n";
    if (!deployment.IsConfigured()) {
        std::cerr << "corvanta: the platform's hosts are not set in " << corvanta::Utf8FromPath(file)
                  << "; set them there, or try the simulator with --demo\n";
        return false;
    }
    std::string error;
    // The environment is filled only after the network settings are accepted, so a false return
    // leaves it untouched.
    if (!corvanta::SetNetworkSettings(deployment.Network(), &error)) {
        std::cerr << "corvanta: " << error << "\n";
        return false;
    }
    environment.config = corvanta::CollectorConfigFrom(deployment);
    environment.store = corvanta::StoreConfigFrom(deployment);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before anything here that could start a thread, because on POSIX a new thread inherits
    // its creator's signal mask.
    corvanta::cli::BlockStopSignals();
#ifdef CORVANTA_KEYRING
    // The saved token may sit in the system keyring, which is asked through Qt.
    QCoreApplication application(argc, argv);
#endif
    corvanta::PrepareStandardStreams();
    {
        // The data folder holds the journal, saved tokens and rescued rows: owner-only, and one
        // found open to others is narrowed (never widened) before anything is written to it.
        std::error_code code;
        const std::filesystem::path data = corvanta::UserDataDir();
        std::string note;
        // The error-code form of exists does not throw, and a folder that is not there yet is not
        // created here.
        if (std::filesystem::exists(data, code)) corvanta::MakeOwnerOnlyFolder(data, nullptr, &note);
        if (!note.empty()) std::cerr << "corvanta: " << note << "\n";
    }
    std::vector<std::string> words = corvanta::ProgramArguments(argc, argv);
    bool demo = false;
    std::string settingsFile;
    // Ends as the index of the command: for "--demo shop --input a.txt" it is 1, leaving two words
    // for the command.
    std::size_t at = 0;
    for (; at < words.size(); ++at) {
        // A "--settings" with nothing after it matches no branch, ends the loop and is then
        // reported as an unknown command.
        if (words[at] == "--demo") {
            demo = true;
        } else if (words[at] == "--settings" && at + 1 < words.size()) {
            settingsFile = words[++at];
        } else if (words[at] == "--help" || words[at] == "-h") {
            std::cout << GeneralUsage();
            return 0;
        } else {
            break;
        }
    }
    // No command at all is a usage error, so the text goes to standard error with status 2, unlike
    // the requested help above.
    if (at == words.size()) {
        std::cerr << GeneralUsage();
        return 2;
    }
    const std::string command = words[at];
    std::vector<std::string> rest(words.begin() + static_cast<std::ptrdiff_t>(at) + 1, words.end());
    // "--demo" may also follow the command.
    for (auto it = rest.begin(); it != rest.end();) {
        if (*it == "--demo") {
            demo = true;
            // erase returns the element after the removed one, so the iterator must not advance as
            // well; two adjacent "--demo" words both go.
            it = rest.erase(it);
        } else {
            ++it;
        }
    }
    if (command == "sim") {
        // The simulator ends on SIGINT and SIGTERM alone; a hang-up ends it as it ends any program.
        corvanta::cli::UnblockHangUp();
        return corvanta::cli::RunSimCommand(rest);
    }
    // The journal needs no platform: no deployment is read.
    if (command == "history") return corvanta::cli::RunHistoryCommand(rest, demo);
    const bool store = command == "store";
    // Checked before any set-up, so a mistyped name is reported as such and not as a configuration
    // problem.
    if (!store && !corvanta::cli::IsCollectorCommand(command)) {
        std::cerr << "corvanta: unknown command " << command << "\n\n" << GeneralUsage();
        return 2;
    }

    Environment environment;
    // Declared outside the branch so that what StartDemo returns is held while the command runs;
    // coming after environment, it is released first.
    std::shared_ptr<void> demoPlatform;
    // Matches "--help" anywhere after the command, but not "-h", which counts only before it.
    const bool wantsHelp = std::find(rest.begin(), rest.end(), "--help") != rest.end();
    // Demo mode takes precedence: a "--settings" file given alongside it is not read.
    if (demo && !wantsHelp) {
        std::string error;
        demoPlatform = corvanta::cli::StartDemo(environment, store, &error);
        if (!demoPlatform) {
            std::cerr << "corvanta: " << error << "\n";
            return 1;
        }
    } else if (!wantsHelp && !LoadDeployment(settingsFile, environment)) {
        // LoadDeployment has already printed the reason.
        return 1;
    }
    // For "store flash-create", rest still begins with "flash-create", so the store runner picks
    // its own subcommand and needs no name passed.
    if (store) return corvanta::cli::RunStoreCommand(rest, environment);
    return corvanta::cli::RunCollectorCommand(command, rest, environment);
}
