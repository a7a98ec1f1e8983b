#include "secrets/SecretStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <fstream>
#include <functional>
#include <memory>

#include "secrets/FileSecretStore.h"
#include "secrets/KeyringSecretStore.h"
#include "secrets/MemorySecretStore.h"

using namespace corvanta;

namespace {

struct StoreCase {
    const char* name;
    std::function<std::unique_ptr<SecretStore>(const std::filesystem::path& file)> make;
};

class SecretStoreKinds : public testing::TestWithParam<StoreCase> {};

// Whatever answers (memory, the file, a keyring or its file when none does), values go in and
// come back, an empty value is a value, and a removed one is gone.
TEST_P(SecretStoreKinds, ValuesRoundTrip) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("secrets.json").toStdString();
    const std::string key = "test-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    auto store = GetParam().make(file);
    EXPECT_FALSE(store->Read(key));
    EXPECT_TRUE(store->Remove(key));
    ASSERT_TRUE(store->Write(key, "a=1; b=\"2\"\n令牌"));
    EXPECT_EQ(store->Read(key).value_or(""), "a=1; b=\"2\"\n令牌");
    ASSERT_TRUE(store->Write(key, ""));
    EXPECT_EQ(store->Read(key).value_or("missing"), "");
    EXPECT_TRUE(store->Remove(key));
    EXPECT_FALSE(store->Read(key));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SecretStoreKinds,
    testing::Values(StoreCase{"Memory", [](const auto&) { return std::make_unique<MemorySecretStore>(); }},
                    StoreCase{"File", [](const auto& file) { return std::make_unique<FileSecretStore>(file); }},
                    StoreCase{"Keyring",
                              [](const auto& file) {
                                  return std::make_unique<KeyringSecretStore>(file, std::chrono::milliseconds(2000));
                              }}),
    [](const testing::TestParamInfo<StoreCase>& kind) { return std::string(kind.param.name); });

TEST(FileSecretStore, TheFileIsTheOwnersAloneAndSurvivesDamage) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("sub/secrets.json").toStdString();
    FileSecretStore store(file);
    ASSERT_TRUE(store.Write(SecretStore::kToken, "t"));
    ASSERT_TRUE(store.Write(SecretStore::kCookie, "c"));
    EXPECT_EQ(store.Read(SecretStore::kToken).value_or(""), "t");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0600u);

    std::ofstream(file, std::ios::binary | std::ios::trunc) << "{not json";
    EXPECT_FALSE(store.Read(SecretStore::kToken));
    ASSERT_TRUE(store.Write(SecretStore::kToken, "again"));
    EXPECT_EQ(store.Read(SecretStore::kToken).value_or(""), "again");
}

// A value written while no keyring answered stays readable from the file, whatever the keyring
// says now, and a removal takes the file's copy out too.
TEST(KeyringSecretStore, ReadsAndRemovesWhatTheFallbackFileHolds) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("secrets.json").toStdString();
    const std::string key = "test-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    ASSERT_TRUE(FileSecretStore(file).Write(key, "from the file"));
    KeyringSecretStore store(file, std::chrono::milliseconds(2000));
    EXPECT_EQ(store.Read(key).value_or(""), "from the file");
    EXPECT_TRUE(store.Remove(key));
    EXPECT_FALSE(FileSecretStore(file).Read(key));
    EXPECT_FALSE(store.Read(key));
}

// The window saves from a thread of its own while the UI thread reads: both may ask the same
// store, in turns, and every value arrives.
TEST(KeyringSecretStore, AnyThreadMayAsk) {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("secrets.json").toStdString();
    const std::string key = "test-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    KeyringSecretStore store(file, std::chrono::milliseconds(2000));
    for (const char* value : {"one", "two", "three"}) {
        EXPECT_NE(store.Read(key).value_or(""), value);
        std::unique_ptr<QThread> writer(QThread::create([&] { EXPECT_TRUE(store.Write(key, value)); }));
        writer->start();
        ASSERT_TRUE(writer->wait(10000));
        QCoreApplication::processEvents();
        EXPECT_EQ(store.Read(key).value_or(""), value);
    }
    EXPECT_TRUE(store.Remove(key));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
