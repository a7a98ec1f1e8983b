// The Windows Credential Manager store, against the real Credential Manager (Wine has one).
// Every test works on keys of its own and removes them.
#include "secrets/CredentialSecretStore.h"

// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace corvanta {
namespace {

std::string UniqueKey() {
    static std::random_device device;
    return "test-" + std::to_string(device()) + "-" + std::to_string(device());
}

// The credentials whose target names start with `stem`.
std::vector<std::wstring> CredentialsUnder(const std::wstring& stem) {
    DWORD count = 0;
    CREDENTIALW** list = nullptr;
    std::vector<std::wstring> names;
    if (!CredEnumerateW((stem + L"*").c_str(), 0, &count, &list)) return names;
    for (DWORD i = 0; i < count; ++i) {
        if (std::wstring_view(list[i]->TargetName).starts_with(stem)) names.emplace_back(list[i]->TargetName);
    }
    CredFree(list);
    return names;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(CredentialSecretStore, ValuesOfAnyLengthRoundTripAndLeaveNoParts) {
    CredentialSecretStore store;
    const std::string key = UniqueKey();
    const std::wstring target = L"Corvanta/" + Wide(key);
    std::string cookie;
    for (int i = 0; cookie.size() < 20000; ++i)
        cookie += "c" + std::to_string(i) + "=值" + std::to_string(i * 7) + "; ";
    const std::string values[] = {
        "a=1; b=\"2\"\n令牌",
        "",
        std::string(CRED_MAX_CREDENTIAL_BLOB_SIZE, 'x'),
        std::string(CRED_MAX_CREDENTIAL_BLOB_SIZE + 1, 'y'),
        cookie,
        "short again",
    };
    EXPECT_FALSE(store.Read(key));
    EXPECT_TRUE(store.Remove(key));
    for (const std::string& value : values) {
        ASSERT_TRUE(store.Write(key, value)) << value.size();
        EXPECT_EQ(store.Read(key).value_or("missing"), value) << value.size();
        // The value is found under its name by any program that looks, and no part of an earlier
        // value is left behind.
        CREDENTIALW* found = nullptr;
        ASSERT_TRUE(CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &found));
        EXPECT_EQ(found->Persist, static_cast<DWORD>(CRED_PERSIST_LOCAL_MACHINE));
        CredFree(found);
        const std::size_t parts = (value.size() + CRED_MAX_CREDENTIAL_BLOB_SIZE - 1) / CRED_MAX_CREDENTIAL_BLOB_SIZE;
        EXPECT_EQ(CredentialsUnder(target + L"#").size(), value.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE ? parts : 0u)
            << value.size();
    }
    EXPECT_TRUE(store.Remove(key));
    EXPECT_FALSE(store.Read(key));
    EXPECT_TRUE(CredentialsUnder(target).empty());
}

TEST(CredentialSecretStore, ShortValueIsTheCredentialsSecret) {
    CredentialSecretStore store;
    const std::string key = UniqueKey();
    ASSERT_TRUE(store.Write(key, "令牌"));
    CREDENTIALW* found = nullptr;
    ASSERT_TRUE(CredReadW((L"Corvanta/" + Wide(key)).c_str(), CRED_TYPE_GENERIC, 0, &found));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(found->CredentialBlob), found->CredentialBlobSize), "令牌");
    CredFree(found);
    EXPECT_TRUE(store.Remove(key));
}

// Parts left by a write that was cut short are not read, and the next write clears them; a
// value too long to keep is refused and the previous one stays.
TEST(CredentialSecretStore, CutShortAndRefusedWritesKeepThePreviousValue) {
    CredentialSecretStore store("CorvantaTest/");
    const std::string key = UniqueKey();
    const std::wstring target = L"CorvantaTest/" + Wide(key);
    const std::string longValue(3 * CRED_MAX_CREDENTIAL_BLOB_SIZE + 5, 'v');
    ASSERT_TRUE(store.Write(key, longValue));
    // What a write stopped after its first part leaves.
    std::wstring stray = target + L"#0123456789abcdef.1";
    std::string bytes = "stray";
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = stray.data();
    credential.CredentialBlobSize = static_cast<DWORD>(bytes.size());
    credential.CredentialBlob = reinterpret_cast<BYTE*>(bytes.data());
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    ASSERT_TRUE(CredWriteW(&credential, 0));
    EXPECT_EQ(store.Read(key).value_or(""), longValue);

    EXPECT_FALSE(store.Write(key, std::string(64 * 1024 + 1, 'z')));
    EXPECT_EQ(store.Read(key).value_or(""), longValue);

    ASSERT_TRUE(store.Write(key, longValue + "!"));
    EXPECT_EQ(store.Read(key).value_or(""), longValue + "!");
    EXPECT_EQ(CredentialsUnder(stray).size(), 0u);
    EXPECT_EQ(CredentialsUnder(target + L"#").size(), 4u);
    EXPECT_TRUE(store.Remove(key));
    EXPECT_TRUE(CredentialsUnder(target).empty());
}

// The window saves from a thread of its own while another reads: every value read is whole.
TEST(CredentialSecretStore, AnyThreadMayAsk) {
    CredentialSecretStore store("CorvantaTest/");
    const std::string key = UniqueKey();
    const std::string values[] = {std::string(2000, 'a'), std::string(700, 'b'), "c"};
    ASSERT_TRUE(store.Write(key, values[0]));
    std::thread writer([&] {
        for (int round = 0; round < 20; ++round) EXPECT_TRUE(store.Write(key, values[round % 3]));
    });
    for (int round = 0; round < 20; ++round) {
        const std::string read = store.Read(key).value_or("missing");
        EXPECT_TRUE(read == values[0] || read == values[1] || read == values[2]) << read.size();
    }
    writer.join();
    EXPECT_TRUE(store.Remove(key));
}

}  // namespace
}  // namespace corvanta
