#include "secrets/CredentialSecretStore.h"

// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace corvanta {

namespace {

// One credential holds at most this much; longer values go into parts.
constexpr std::size_t kPartSize = CRED_MAX_CREDENTIAL_BLOB_SIZE;
// Far above any cookie text a server takes in a request, low enough that a runaway value does
// not fill the user's Credential Manager with thousands of entries.
constexpr std::size_t kLongestValue = 64 * 1024;
// The comment of a credential whose value is in parts: "parts <generation> <count>"; of one
// that holds its value, "value". Never left out: under Wine a credential written without one
// keeps the comment of the credential it replaces.
constexpr std::wstring_view kPartsComment = L"parts ";
constexpr std::wstring_view kValueComment = L"value";

// A write replaces parts that a read of the same key may be joining: calls of the process take
// turns.
std::mutex credentialMutex;

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

struct CredentialFree {
    void operator()(CREDENTIALW* credential) const { CredFree(credential); }
};
using Credential = std::unique_ptr<CREDENTIALW, CredentialFree>;

// Null when there is none.
Credential ReadCredential(const std::wstring& target) {
    CREDENTIALW* found = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &found)) return nullptr;
    return Credential(found);
}

std::string_view BlobOf(const CREDENTIALW& credential) {
    if (credential.CredentialBlob == nullptr) return {};
    return {reinterpret_cast<const char*>(credential.CredentialBlob), credential.CredentialBlobSize};
}

bool WriteCredential(const std::wstring& target, std::string_view blob, const std::wstring& comment) {
    std::wstring userName = L"Corvanta";
    std::wstring targetName = target;
    std::wstring commentText = comment;
    std::string bytes(blob);
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = targetName.data();
    credential.Comment = commentText.data();
    credential.CredentialBlobSize = static_cast<DWORD>(bytes.size());
    credential.CredentialBlob = reinterpret_cast<BYTE*>(bytes.data());
    // This machine only: a roaming profile would carry the login to other machines.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    credential.UserName = userName.data();
    const bool written = CredWriteW(&credential, 0) != FALSE;
    SecureZeroMemory(bytes.data(), bytes.size());
    return written;
}

bool DeleteCredential(const std::wstring& target) {
    return CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) != FALSE || GetLastError() == ERROR_NOT_FOUND;
}

struct Parts {
    std::wstring generation;
    unsigned long count = 0;
};

std::optional<Parts> PartsOf(const CREDENTIALW& credential) {
    if (credential.Comment == nullptr) return std::nullopt;
    std::wstring_view comment = credential.Comment;
    if (!comment.starts_with(kPartsComment)) return std::nullopt;
    comment.remove_prefix(kPartsComment.size());
    const std::size_t space = comment.find(L' ');
    if (space == 0 || space == std::wstring_view::npos) return std::nullopt;
    Parts parts{std::wstring(comment.substr(0, space))};
    for (const wchar_t digit : comment.substr(space + 1)) {
        if (digit < L'0' || digit > L'9' || parts.count > kLongestValue) return std::nullopt;
        parts.count = parts.count * 10 + static_cast<unsigned long>(digit - L'0');
    }
    if (parts.count == 0) return std::nullopt;
    return parts;
}

std::wstring PartTarget(const std::wstring& target, const std::wstring& generation, unsigned long index) {
    return target + L"#" + generation + L"." + std::to_wstring(index);
}

// Each long write names its parts afresh, so the parts of the value it replaces stay whole
// until the credential naming the new ones is written.
std::wstring NewGeneration() {
    static std::random_device device;
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring generation;
    for (int i = 0; i < 4; ++i) {
        unsigned int bits = device();
        for (int j = 0; j < 4; ++j, bits >>= 4) generation += kDigits[bits & 0xF];
    }
    return generation;
}

// Deletes the parts of `target` other than those of `keep` (none when empty): those of the
// values it replaced and of writes cut short.
void DeletePartsExcept(const std::wstring& target, const std::wstring& keep) {
    const std::wstring stem = target + L"#";
    const std::wstring kept = keep.empty() ? std::wstring() : stem + keep + L".";
    const std::wstring filter = stem + L"*";
    DWORD count = 0;
    CREDENTIALW** list = nullptr;
    if (!CredEnumerateW(filter.c_str(), 0, &count, &list)) return;
    std::vector<std::wstring> stale;
    for (DWORD i = 0; i < count; ++i) {
        const std::wstring_view name = list[i]->TargetName;
        if (list[i]->Type != CRED_TYPE_GENERIC || !name.starts_with(stem)) continue;
        if (!kept.empty() && name.starts_with(kept)) continue;
        stale.emplace_back(name);
    }
    CredFree(list);
    for (const std::wstring& name : stale) DeleteCredential(name);
}

}  // namespace

CredentialSecretStore::CredentialSecretStore(std::string prefix) : prefix_(std::move(prefix)) {}

std::optional<std::string> CredentialSecretStore::Read(std::string_view key) {
    const std::lock_guard lock(credentialMutex);
    const std::wstring target = Wide(prefix_) + Wide(key);
    const Credential credential = ReadCredential(target);
    if (!credential) return std::nullopt;
    const std::optional<Parts> parts = PartsOf(*credential);
    if (!parts) return std::string(BlobOf(*credential));
    std::string value;
    for (unsigned long index = 1; index <= parts->count; ++index) {
        const Credential part = ReadCredential(PartTarget(target, parts->generation, index));
        // A part deleted by hand: no value rather than a piece of one.
        if (!part) return std::nullopt;
        value += BlobOf(*part);
    }
    return value;
}

bool CredentialSecretStore::Write(std::string_view key, std::string_view value) {
    if (value.size() > kLongestValue) return false;
    const std::lock_guard lock(credentialMutex);
    const std::wstring target = Wide(prefix_) + Wide(key);
    if (value.size() <= kPartSize) {
        if (!WriteCredential(target, value, std::wstring(kValueComment))) return false;
        DeletePartsExcept(target, {});
        return true;
    }
    const std::wstring generation = NewGeneration();
    unsigned long count = 0;
    bool written = true;
    for (std::size_t offset = 0; written && offset < value.size(); offset += kPartSize) {
        written = WriteCredential(PartTarget(target, generation, ++count), value.substr(offset, kPartSize),
                                  std::wstring(kValueComment));
    }
    written = written &&
              WriteCredential(target, {}, std::wstring(kPartsComment) + generation + L" " + std::to_wstring(count));
    if (!written) {
        // The previous value stays as it was; only this write's parts go.
        for (unsigned long index = 1; index <= count; ++index) DeleteCredential(PartTarget(target, generation, index));
        return false;
    }
    DeletePartsExcept(target, generation);
    return true;
}

bool CredentialSecretStore::Remove(std::string_view key) {
    const std::lock_guard lock(credentialMutex);
    const std::wstring target = Wide(prefix_) + Wide(key);
    if (!DeleteCredential(target)) return false;
    DeletePartsExcept(target, {});
    return true;
}

}  // namespace corvanta
