#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/platform/TempFolder.h"

namespace corvanta {
namespace {

using AtomicFileTest = TempFolderTest;

#ifndef _WIN32
int ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}
#endif

std::size_t EntriesIn(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST_F(AtomicFileTest, ReplacesContentAndLeavesNoTemporaryFile) {
    const auto path = folder_ / "a.txt";
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    ASSERT_TRUE(WriteFileAtomically(path, std::string("second\0x", 8)));
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, std::string("second\0x", 8));
    EXPECT_EQ(EntriesIn(folder_), 1u);
}

TEST_F(AtomicFileTest, Modes) {
    const auto secret = folder_ / "secret.ini";
    ASSERT_TRUE(WriteFileAtomically(secret, "token", nullptr, /*ownerOnly=*/true));
    EXPECT_TRUE(test::IsOwnerOnly(secret));
#ifndef _WIN32

    // An existing file keeps its mode; ownerOnly narrows it.
    const auto shared = folder_ / "shared.ini";
    ASSERT_TRUE(WriteFileAtomically(shared, "x"));
    ASSERT_EQ(chmod(shared.c_str(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(shared, "y"));
    EXPECT_EQ(ModeOf(shared), 0640);
    ASSERT_TRUE(WriteFileAtomically(shared, "z", nullptr, true));
    EXPECT_EQ(ModeOf(shared), 0600);
#else
    // An existing file open to others is narrowed by an owner-only write.
    const auto shared = folder_ / "shared.ini";
    ASSERT_TRUE(WriteFileAtomically(shared, "x"));
    ASSERT_TRUE(test::OpenToOthers(shared));
    ASSERT_TRUE(WriteFileAtomically(shared, "z", nullptr, true));
    EXPECT_TRUE(test::IsOwnerOnly(shared));
#endif
}

TEST_F(AtomicFileTest, FailureReportsAndTouchesNothing) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(folder_ / "missing" / "a.txt", "x", &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;

    // The target is a folder: the rename fails and the temporary file goes away.
    const auto target = folder_ / "taken";
    std::filesystem::create_directory(target);
    error.clear();
    EXPECT_FALSE(WriteFileAtomically(target, "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(EntriesIn(folder_), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(target));
}

[[maybe_unused]] std::string Read(const std::filesystem::path& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    return bytes;
}

// Whatever the path names, the bytes land where a reader of that path finds them, and nothing
// that is not a regular file is replaced by one.
TEST_F(AtomicFileTest, OutputPathKinds) {
    namespace fs = std::filesystem;
#ifdef _WIN32
    // The device stays a device and no file named NUL appears; links need a privilege there and
    // there are no FIFOs, so the rest is POSIX only.
    std::string nulError;
    ASSERT_TRUE(WriteFileAtomically(L"NUL", "rows", &nulError)) << nulError;
    EXPECT_EQ(EntriesIn(folder_), 0u);
    GTEST_SKIP() << "symbolic links and FIFOs are checked on POSIX";
#else
    fs::create_directory(folder_ / "real");
    std::ofstream(folder_ / "real" / "target.csv") << "old";
    fs::create_symlink("real/target.csv", folder_ / "link.csv");
    fs::create_symlink(folder_ / "link.csv", folder_ / "link-to-link.csv");
    fs::create_symlink("real/absent.csv", folder_ / "dangling.csv");
    ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);

    std::string error;
    // A device stays a device (as root, replacing /dev/null would leave a regular file there).
    ASSERT_TRUE(WriteFileAtomically("/dev/null", "rows", &error)) << error;
    struct stat device {};
    ASSERT_EQ(stat("/dev/null", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));

    // A symbolic link stays a link; the file it names gets the bytes, also through a chain of
    // links and when the named file does not exist yet.
    ASSERT_TRUE(WriteFileAtomically(folder_ / "link.csv", "new", &error)) << error;
    ASSERT_TRUE(WriteFileAtomically(folder_ / "link-to-link.csv", "newer", &error)) << error;
    ASSERT_TRUE(WriteFileAtomically(folder_ / "dangling.csv", "made", &error)) << error;
    for (const char* link : {"link.csv", "link-to-link.csv", "dangling.csv"})
        EXPECT_TRUE(fs::is_symlink(folder_ / link));
    EXPECT_EQ(Read(folder_ / "real" / "target.csv"), "newer");
    EXPECT_EQ(Read(folder_ / "real" / "absent.csv"), "made");

    // A FIFO is written in place, for the reader at its other end.
    std::string received;
    std::thread reader([&] {
        std::ifstream in(folder_ / "fifo", std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    EXPECT_TRUE(WriteFileAtomically(folder_ / "fifo", "through", &error)) << error;
    reader.join();
    EXPECT_EQ(received, "through");
    EXPECT_FALSE(fs::is_regular_file(folder_ / "fifo"));

    // Nothing else was left next to the targets.
    EXPECT_EQ(EntriesIn(folder_), 5u);
    EXPECT_EQ(EntriesIn(folder_ / "real"), 2u);

    // A link loop is an error, not a hang.
    fs::create_symlink("loop-b", folder_ / "loop-a");
    fs::create_symlink("loop-a", folder_ / "loop-b");
    EXPECT_FALSE(WriteFileAtomically(folder_ / "loop-a", "x", &error));
#endif
}

// A writer killed halfway leaves its temporary file; the next write to the same target removes
// it, but not the file of a writer that still runs, nor anything of another target.
TEST_F(AtomicFileTest, StaleTemporariesAreRemovedByTheNextWrite) {
#ifdef _WIN32
    GTEST_SKIP() << "needs a process that has ended (fork); the clean-up is shared, only the process check differs";
#else
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const auto stale = folder_ / (".out.csv.tmp-" + std::to_string(gone) + "-a1B2c3");
    const auto running = folder_ / (".out.csv.tmp-" + std::to_string(getppid()) + "-a1B2c3");
    const auto other = folder_ / (".other.csv.tmp-" + std::to_string(gone) + "-a1B2c3");
    for (const auto& file : {stale, running, other}) std::ofstream(file) << "half";

    AtomicFile file;
    std::string error;
    ASSERT_TRUE(file.Open(folder_ / "out.csv", &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(other));
    // Its own temporary file is found the same way.
    EXPECT_EQ(file.TemporaryPath().filename().string().rfind(".out.csv.tmp-" + std::to_string(getpid()) + "-", 0), 0u);
    ASSERT_TRUE(file.Write("rows", &error));
    ASSERT_TRUE(file.Commit(&error)) << error;
    EXPECT_EQ(Read(folder_ / "out.csv"), "rows");
#endif
}

TEST_F(AtomicFileTest, ReadsOnlyRegularFilesUpToTheLimit) {
    std::ofstream(folder_ / "small.txt") << "12345";
    std::string bytes, error;
    EXPECT_TRUE(ReadWholeFile(folder_ / "small.txt", bytes, &error, 5));
    EXPECT_EQ(bytes, "12345");
    struct Case {
        std::filesystem::path path;
        std::string because;
    };
#ifdef _WIN32
    const std::vector<Case> cases{{folder_ / "small.txt", "larger than"},
                                  {L"NUL", "not a regular file"},
                                  {folder_, "cannot read"},
                                  {folder_ / "absent", "cannot read"}};
#else
    ASSERT_EQ(mkfifo((folder_ / "fifo").c_str(), 0600), 0);
    const std::vector<Case> cases{{folder_ / "small.txt", "larger than"},
                                  {"/dev/zero", "not a regular file"},
                                  {folder_ / "fifo", "not a regular file"},
                                  {folder_, "not a regular file"},
                                  {folder_ / "absent", "No such file"}};
#endif
    for (const Case& c : cases) {
        bytes = "kept";
        error.clear();
        EXPECT_FALSE(ReadWholeFile(c.path, bytes, &error, 4)) << c.path;
        EXPECT_NE(error.find(c.because), std::string::npos) << error;
        EXPECT_EQ(bytes, "kept");
    }
}

TEST_F(AtomicFileTest, KeepOwnerOnlyNeverFollowsALink) {
    const auto secret = folder_ / "secrets.ini";
    const auto shared = folder_ / "shared.txt";
    std::ofstream(secret) << "s";
    std::ofstream(shared) << "x";
    ASSERT_TRUE(test::OpenToOthers(secret));
    ASSERT_TRUE(test::OpenToOthers(shared));

    std::string warning;
    EXPECT_TRUE(KeepOwnerOnly(secret, &warning));
    EXPECT_NE(warning.find("readable by its owner only"), std::string::npos) << warning;
    EXPECT_TRUE(test::IsOwnerOnly(secret));

#ifndef _WIN32
    std::filesystem::create_symlink(shared, folder_ / "link.ini");
    warning.clear();
    EXPECT_TRUE(KeepOwnerOnly(folder_ / "link.ini", &warning));
    EXPECT_NE(warning.find("symbolic link"), std::string::npos) << warning;
    EXPECT_EQ(ModeOf(shared), 0644);
#endif

    warning.clear();
    EXPECT_TRUE(KeepOwnerOnly(secret, &warning));
    EXPECT_TRUE(warning.empty()) << warning;
    EXPECT_FALSE(KeepOwnerOnly(folder_ / "absent", &warning));
}

#ifndef _WIN32
// A profile a web engine wrote under a wide umask: every folder and file beneath is narrowed,
// nothing is widened, a link is neither followed nor changed, and one note names the folder.
TEST_F(AtomicFileTest, MakeOwnerOnlyTreeNarrowsEverythingBeneath) {
    const auto tree = folder_ / "profile";
    const auto outside = folder_ / "outside.txt";
    std::filesystem::create_directories(tree / "Default" / "Cache");
    std::ofstream(outside) << "x";
    struct Entry {
        std::filesystem::path path;
        int before, after;
    };
    const Entry entries[] = {
        {tree, 0755, 0700},
        {tree / "Default", 0750, 0700},
        {tree / "Default" / "Cache", 0777, 0700},
        {tree / "Visited Links", 0644, 0600},
        {tree / "Default" / "Cookies", 0660, 0600},
        {tree / "Default" / "Cache" / "data_0", 0755, 0700},
        {tree / "Default" / "read-only", 0444, 0400},
        {tree / "Default" / "private", 0600, 0600},
        {outside, 0644, 0644},
    };
    for (const Entry& entry : entries) {
        if (!std::filesystem::exists(entry.path)) std::ofstream(entry.path) << "x";
    }
    std::filesystem::create_symlink(outside, tree / "Default" / "link");
    for (const Entry& entry : entries) ASSERT_EQ(chmod(entry.path.c_str(), static_cast<mode_t>(entry.before)), 0);

    std::string note;
    ASSERT_TRUE(MakeOwnerOnlyTree(tree, nullptr, &note));
    EXPECT_NE(note.find(tree.string()), std::string::npos) << note;
    for (const Entry& entry : entries) EXPECT_EQ(ModeOf(entry.path), entry.after) << entry.path;

    note.clear();
    ASSERT_TRUE(MakeOwnerOnlyTree(tree, nullptr, &note));
    EXPECT_EQ(note, "");
    // A missing folder is made with its parents, each for its owner only.
    ASSERT_TRUE(MakeOwnerOnlyTree(folder_ / "new" / "browser", nullptr, &note));
    EXPECT_EQ(ModeOf(folder_ / "new"), 0700);
    EXPECT_EQ(ModeOf(folder_ / "new" / "browser"), 0700);
    EXPECT_EQ(note, "");
}

// After KeepNewFilesOwnerOnly whatever the process creates is its owner's, while a file written
// for the user keeps the mode the user's umask gives it. In a child process: the umask is the
// whole process's.
TEST_F(AtomicFileTest, NewFilesAreOwnerOnlyButTheUsersFilesKeepTheUsersUmask) {
    const auto folder = folder_;
    EXPECT_EXIT(
        {
            umask(022);
            KeepNewFilesOwnerOnly();
            KeepNewFilesOwnerOnly();  // a second call keeps the user's umask
            const auto engineFolder = folder / "engine";
            const auto engineFile = folder / "Visited Links";
            const bool made = mkdir(engineFolder.c_str(), 0777) == 0;
            const int fd = open(engineFile.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
            const bool written = WriteFileAtomically(folder / "export.csv", "a,b\r\n");
            const bool ownerOnly = made && fd >= 0 && ModeOf(engineFolder) == 0700 && ModeOf(engineFile) == 0600;
            const bool users = written && ModeOf(folder / "export.csv") == 0644 && UserFileMode() == 0644;
            std::exit(ownerOnly && users ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace corvanta
