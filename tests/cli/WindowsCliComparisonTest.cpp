// corvanta.exe, the Windows build run under Wine, against the simulator of this Linux process:
// whole shops, the selection pool, share links and product analysis give the output files the
// Linux corvanta writes, byte for byte (GB18030 CSV included).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "net/DeploymentSettings.h"
#include "sim/demo/DemoPlatform.h"
#include "sim/platform/Simulator.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;

// Opens in binary so that bytes and line ends come back unchanged, which a byte-for-byte
// comparison needs. A file that can't be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The path as Wine shows the Linux root: drive Z.
std::string WinePath(const fs::path& path) { return "Z:" + path.string(); }

class WindowsCliComparisonTest : public ::testing::Test {
protected:
    // Both programs get the same settings but for the form of the certificate path. The simulator
    // has to start first, since the settings and the token are taken from it.
    static void SetUpTestSuite() {
        sim_ = new sim::Simulator();
        std::string error;
        ASSERT_TRUE(sim_->Start(&error)) << error;
        dir_ = new fs::path(fs::temp_directory_path() / ("corvanta-wine-cli-test-" + std::to_string(::getpid())));
        fs::create_directories(*dir_ / "linux");
        fs::create_directories(*dir_ / "windows");
        DeploymentSettings deployment = SimulatedDeployment(*sim_);
        deployment.shelfPagePauseMs = 0;
        deployment.analysisPauseMs = 0;
        ASSERT_TRUE(SaveDeploymentSettings(deployment, *dir_ / "linux" / "deployment.ini", &error)) << error;
        // Changed only after the Linux settings are saved, because the same object is then written
        // again for the Windows build.
        deployment.caBundle = WinePath(deployment.caBundle);
        ASSERT_TRUE(SaveDeploymentSettings(deployment, *dir_ / "windows" / "deployment.ini", &error)) << error;
        std::ofstream(*dir_ / "token.txt") << sim_->Creds().poolToken << "\n";
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
        delete sim_;
    }

    // Runs one of the two programs on `input` with `arguments`, whose paths are named by
    // `{NAME}`, written as each program sees them; returns the exit status, the error output in
    // *err.
    static int Run(bool windows, std::string arguments, const std::string& input, const fs::path& output,
                   std::string* err) {
        // Single quotes make each path one shell word. For Windows, /tmp/a/in.txt becomes
        // 'Z:/tmp/a/in.txt'.
        const auto path = [&](const fs::path& p) { return "'" + (windows ? WinePath(p) : p.string()) + "'"; };
        // The test itself opens these files by their Linux paths; only the text put into the
        // command line differs between the programs.
        for (const auto& [name, file] : {std::pair{"{TOKEN}", *dir_ / "token.txt"},
                                         std::pair{"{INPUT}", *dir_ / "in.txt"}, std::pair{"{OUTPUT}", output}}) {
            // Searches again from the start after each replacement, which ends because the
            // inserted path doesn't contain the placeholder.
            for (std::size_t at = arguments.find(name); at != std::string::npos; at = arguments.find(name)) {
                arguments.replace(at, std::string_view(name).size(), path(file));
            }
        }
        // The temporary stream is closed at the end of this statement, so the whole input is on
        // disk before the program starts. Each run overwrites it.
        std::ofstream(*dir_ / "in.txt", std::ios::binary) << input;
        const fs::path settings = *dir_ / (windows ? "windows" : "linux") / "deployment.ini";
        // WINEDEBUG=-all silences Wine's own debug messages, which would otherwise mix with the
        // program's error output.
        const std::string program =
            windows ? "WINEDEBUG=-all '" + std::string(CORVANTA_WINE) + "' '" + CORVANTA_WIN64_CLI + "'"
                    : "'" + std::string(CORVANTA_CLI) + "'";
        // The shell opens err.txt, not the program, so its path stays in Linux form even for the
        // Windows run.
        const std::string command = program + " --settings " + path(settings) + " " + arguments + " </dev/null 2>'" +
                                    (*dir_ / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        *err = ReadFile(*dir_ / "err.txt");
        // std::system returns a wait status, not an exit code: exit code 3 arrives as 768 on Linux
        // and is unpacked to 3 here. Anything but a normal exit gives -1, which also fails a
        // comparison with 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Shared by the whole suite, as the static Run needs them; created in SetUpTestSuite and
    // deleted in TearDownTestSuite.
    static inline sim::Simulator* sim_ = nullptr;
    static inline fs::path* dir_ = nullptr;
};

TEST_F(WindowsCliComparisonTest, EveryCollectorWritesTheSameRows) {
    const auto& shops = sim_->Goods().Shops();
    const auto product = sim_->Goods().ProductOf(shops[0], 0);
    ASSERT_TRUE(product);
    const auto& link = sim_->ShortLinks().front();
    struct Case {
        const char* what;
        std::string arguments;
        std::string input;
    };
    // The placeholders let one argument string serve both programs.
    const Case cases[] = {
        {"whole shops", "shop --pages 0 --quiet --input {INPUT} --output {OUTPUT}",
         shops[0].userId + "\n" + shops[1].userId + "\n"},
        {"selection pool", "pool --pages 2 --quiet --token-file {TOKEN} --input {INPUT} --output {OUTPUT}",
         "口红\nT恤\n"},
        {"share links", "share --quiet --input {INPUT} --output {OUTPUT}",
         "看看 https://" + sim_->Hosts().shortLink + "/" + link.code + " 吧\n"},
        {"product analysis", "analyse --quiet --format jsonl --input {INPUT} --output {OUTPUT}",
         "https://x/detail?id=" + std::to_string(product->itemId) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string err;
        // Both runs read the same input and must exit with 0 before their files are compared.
        ASSERT_EQ(Run(/*windows=*/false, c.arguments, c.input, *dir_ / "linux.out", &err), 0) << err;
        ASSERT_EQ(Run(/*windows=*/true, c.arguments, c.input, *dir_ / "windows.out", &err), 0) << err;
        const std::string rows = ReadFile(*dir_ / "linux.out");
        // Without this, two empty or absent output files would compare equal and the case would
        // pass.
        EXPECT_GT(std::count(rows.begin(), rows.end(), '\n'), 0);
        EXPECT_EQ(ReadFile(*dir_ / "windows.out"), rows);
    }
}

}  // namespace
}  // namespace corvanta
