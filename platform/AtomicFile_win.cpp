/*
 * Does the work of the POSIX form with Windows handles and access lists. Open creates a temporary
 * file beside the target, or opens a device in place; Write fills it, and Commit flushes it,
 * closes the handle and moves the file over the target. Because the handle is closed before the
 * move, a failed move leaves only the name in temporary_, through which Discard can still delete
 * the file. In place of mode bits, OwnerOnlyDescriptor builds an access list for the current user,
 * which Open, KeepOwnerOnly and CreateOwnerOnly apply.
 */
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <random>

#include "platform/AtomicFile.h"
#include "platform/AtomicFileParts.h"
#include "platform/Utf8Path.h"
#include "platform/WindowsError.h"

namespace corvanta {

namespace fs = std::filesystem;

namespace atomic_file {

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

// Decides whether a temporary file's writer is gone. OpenProcess gives ERROR_INVALID_PARAMETER for
// an ID that no process has; another error means that there is a process which may not be opened.
bool ProcessRunning(long pid) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;  // access denied: it runs
    DWORD status = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so opening
    // it proves nothing; the exit code tells the two apart.
    const bool running = GetExitCodeProcess(process, &status) && status == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

}  // namespace atomic_file

namespace {

// native_ is a plain integer, which keeps windows.h out of the shared header; this turns it back
// into a handle.
HANDLE Handle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

// The default code is read anew at each call, so no other system call that may change the last
// error should come between the failure and Fail. Pass the code where the reason is not the last
// error. The result is false, so callers can return it directly.
bool Fail(std::string* error, const std::string& what, DWORD code = GetLastError()) {
    if (error) *error = WindowsErrorText(what, code);
    return false;
}

// Descriptors made from SDDL text are allocated by the system with LocalAlloc and must go back
// through LocalFree, not delete.
struct LocalDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};

// The SID of the user this process runs as, in SDDL text ("S-1-5-21-...").
std::wstring CurrentUserSid() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    // The first call is meant to fail: it only tells how many bytes the answer needs. If it tells
    // nothing, size stays 0 and the text stays empty.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<char[]> buffer(new char[size ? size : 1]);
    std::wstring text;
    // The SID pointer in TOKEN_USER points into this same buffer, so the buffer must live until
    // the SID has been turned into text.
    if (size && GetTokenInformation(token, TokenUser, buffer.get(), size, &size)) {
        wchar_t* sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid)) text = sid;
        LocalFree(sid);
    }
    CloseHandle(token);
    return text;
}

// A protected access list (nothing inherited from the folder) that lets the current user alone
// in: the Windows form of mode 0600.
std::unique_ptr<void, LocalDeleter> OwnerOnlyDescriptor() {
    // Null when the user's SID cannot be found or the text cannot be converted. Callers must check
    // for that: a null descriptor in SECURITY_ATTRIBUTES means the default access list, not a
    // closed one.
    const std::wstring sid = CurrentUserSid();
    if (sid.empty()) return nullptr;
    // D:P is an access list cut off from inheritance, A allows and FA is full file access. For the
    // SID S-1-5-21-1-2-3-1001 the text is D:P(A;;FA;;;S-1-5-21-1-2-3-1001), one entry and no
    // other.
    const std::wstring sddl = L"D:P(A;;FA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return nullptr;
    }
    return std::unique_ptr<void, LocalDeleter>(descriptor);
}

std::wstring RandomSuffix() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, seeded at its first use, so threads need no lock. The names need
    // not be unique, as Open tries again when one is taken.
    thread_local std::mt19937 generator{std::random_device{}()};
    // sizeof counts the closing null as well: 62 characters give 63, and the bounds 0 to 61 cover
    // exactly the letters and digits.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
    std::wstring suffix;
    for (int i = 0; i < 6; ++i) suffix += static_cast<wchar_t>(kLetters[pick(generator)]);
    return suffix;
}

}  // namespace

bool AtomicFile::Open(const fs::path& path, std::string* error, bool ownerOnly) {
    // As on POSIX, an earlier output that was not committed is dropped before target_ changes.
    Discard();
    if (!atomic_file::FollowLinks(path, target_, error)) return false;
    const std::string shown = Utf8FromPath(path);
    const DWORD attributes = GetFileAttributesW(target_.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // The attribute call succeeded, so the last error says nothing about this case and the
        // code is given by hand.
        return Fail(error, "cannot write " + shown, ERROR_DIRECTORY);
    }
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // NUL, CON or a named pipe: written in place, like a device on POSIX.
        const HANDLE probe = CreateFileW(target_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, 0, nullptr);
        // The probe asks for no access rights, only for the type. When it cannot be opened the
        // target counts as a disk file, and the normal path below reports any real obstacle.
        const bool disk = probe == INVALID_HANDLE_VALUE || GetFileType(probe) == FILE_TYPE_DISK;
        if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
        if (!disk) {
            const HANDLE direct = CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, 0, nullptr);
            if (direct == INVALID_HANDLE_VALUE) return Fail(error, "cannot open " + shown);
            native_ = reinterpret_cast<std::intptr_t>(direct);
            // Set together with native_, so that Commit only closes the output and ReadBack
            // refuses it.
            direct_ = true;
            return true;
        }
    }

    // For a bare file name the current folder stands in, so that the temporary file lies beside
    // the target.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(L".");
    atomic_file::RemoveStaleTemporaries(folder, target_);
    // The owner-only list is set as the file is made, so the bytes are never readable by others.
    const auto descriptor = ownerOnly ? OwnerOnlyDescriptor() : nullptr;
    // Stops here instead of going on with the folder's access list, which might let others read
    // credentials.
    if (ownerOnly && !descriptor) return Fail(error, "cannot build an owner-only access list for " + shown);
    // Points into descriptor, which therefore has to outlive the loop below.
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};
    const std::wstring stem = atomic_file::TemporaryStem(folder, target_).wstring();
    // CREATE_NEW refuses a name that exists, so two writers never share a temporary file; each
    // attempt draws a new suffix.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring temp = stem + RandomSuffix();
        // Shared for writing as well: a library that writes by name (the workbook writer opens
        // the temporary file itself) must be able to open it while this handle holds it. And for
        // deleting: a second Ctrl-C removes it by name before the program ends.
        const HANDLE file = CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        ownerOnly ? &security : nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            native_ = reinterpret_cast<std::intptr_t>(file);
            // Stored only once the file has been created by this object, since Discard deletes
            // whatever name stands here.
            temporary_ = temp;
            return true;
        }
        // Only a taken name is worth another attempt. Any other error, such as a folder without
        // write permission, would come back each time, and it is still the last error when Fail
        // reads it.
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    return Fail(error, "cannot create a file in " + Utf8FromPath(folder));
}

bool AtomicFile::Write(std::string_view bytes, std::string* error) {
    if (native_ == -1) return Fail(error, "cannot write " + Utf8FromPath(target_), ERROR_INVALID_HANDLE);
    while (!bytes.empty()) {
        // WriteFile counts in 32 bits. Without the cut at 1 GiB, a piece of exactly 4 GiB would
        // turn into a count of 0 and the loop would never end.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(Handle(native_), bytes.data(), chunk, &written, nullptr)) {
            return Fail(error, "cannot write " + Utf8FromPath(direct_ ? target_ : temporary_));
        }
        bytes.remove_prefix(written);
        // Counts what the system took in this round, so after a failure Written() still covers the
        // earlier rounds.
        written_ += written;
    }
    return true;
}

bool AtomicFile::Commit(std::string* error) {
    if (native_ == -1) return Fail(error, "cannot write " + Utf8FromPath(target_), ERROR_INVALID_HANDLE);
    if (direct_) {
        // The error is read at once, before anything else can replace it; there is no name to move
        // for a direct output.
        const DWORD code = CloseHandle(Handle(native_)) ? ERROR_SUCCESS : GetLastError();
        native_ = -1;
        return code == ERROR_SUCCESS || Fail(error, "cannot write " + Utf8FromPath(target_), code);
    }
    // Before the move, so that the target's name never stands for bytes that are not yet on disk.
    if (!FlushFileBuffers(Handle(native_))) return Fail(error, "cannot flush " + Utf8FromPath(temporary_));
    const bool closed = CloseHandle(Handle(native_));
    // From here on ReadBack fails, because the handle is gone. A caller that wants to rescue the
    // bytes after a failed move has to read the file named by TemporaryPath.
    native_ = -1;
    if (!closed) return Fail(error, "cannot close " + Utf8FromPath(temporary_));
    // Write-through: the call returns once the new name is on disk, like the folder's fsync.
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return Fail(error, "cannot replace " + Utf8FromPath(target_));
    }
    // The name has moved away; clearing it keeps a later Discard from deleting a file that is not
    // this object's.
    temporary_.clear();
    return true;
}

bool AtomicFile::ReadBack(std::uint64_t offset, char* buffer, std::size_t size, std::size_t* got,
                          std::string* error) const {
    *got = 0;
    if (native_ == -1 || direct_) {
        return Fail(error, "cannot read back " + Utf8FromPath(temporary_), ERROR_INVALID_HANDLE);
    }
    // The offset travels in this structure although the handle is synchronous. Unlike pread, such
    // a read also moves the handle's file position, so ReadBack belongs after the last Write.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    // An offset of 5 GiB, 0x140000000, splits into OffsetHigh 1 and Offset 0x40000000.
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    // At most 1 GiB per call, so *got can be less than size before the end; the caller goes on
    // from offset + *got.
    const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    if (!ReadFile(Handle(native_), buffer, chunk, &read, &at)) {
        // With an explicit offset, reading at the end is reported as an error. *got is already 0,
        // which is what tells the caller that the end is reached.
        if (GetLastError() == ERROR_HANDLE_EOF) return true;
        return Fail(error, "cannot read back " + Utf8FromPath(temporary_));
    }
    *got = read;
    return true;
}

// The handle goes first, because a file deleted while a handle is open keeps its name until that
// handle is closed. After a failed Commit the handle may be gone already, and the name alone is
// enough to delete the file.
void AtomicFile::Discard() {
    if (native_ != -1) CloseHandle(Handle(native_));
    native_ = -1;
    if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
    temporary_.clear();
    direct_ = false;
    written_ = 0;
}

bool ReadWholeFile(const fs::path& path, std::string& bytes, std::string* error, std::uint64_t limit) {
    const std::string shown = Utf8FromPath(path);
    // Sharing everything lets the read succeed while another program has the file open for writing
    // or is about to replace it.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail(error, "cannot read " + shown);
    bool ok = true;
    LARGE_INTEGER size{};
    // Pipes and consoles are turned away before their size is asked for or a read could block.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        ok = false;
        if (error) *error = shown + " is not a regular file";
    } else if (!GetFileSizeEx(file, &size)) {
        ok = Fail(error, "cannot read " + shown);
    } else if (static_cast<std::uint64_t>(size.QuadPart) > limit) {
        ok = false;
        if (error) *error = atomic_file::TooLargeText(shown, limit);
    }
    std::string content;
    if (ok) {
        ok = atomic_file::ReadUpToLimit(
            static_cast<std::uint64_t>(size.QuadPart), limit, shown,
            [&](char* buffer, std::size_t count) -> long long {
                DWORD got = 0;
                // The cut keeps the count within 32 bits; a short read is fine, since
                // ReadUpToLimit asks again until it gets 0.
                if (ReadFile(file, buffer, static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30)), &got, nullptr)) {
                    return got;
                }
                Fail(error, "cannot read " + shown);
                return -1;
            },
            content, error);
    }
    CloseHandle(file);
    // Handed over only when the whole file was read, so a failure leaves the caller's string as it
    // was.
    if (ok) bytes = std::move(content);
    return ok;
}

namespace {

// Whether the access list lets anyone but the file's owner, SYSTEM and the administrators read
// or change the file (a null list lets everyone in).
bool OthersMayAccess(PACL dacl, PSID owner) {
    if (!dacl) return true;
    PSID system = nullptr, administrators = nullptr;
    // The well-known SIDs of SYSTEM and of the administrators group. If a conversion fails its
    // pointer stays null, and an entry for that account then counts as someone else's.
    ConvertStringSidToSidW(L"S-1-5-18", &system);
    ConvertStringSidToSidW(L"S-1-5-32-544", &administrators);
    bool others = false;
    for (DWORD i = 0; i < dacl->AceCount && !others; ++i) {
        void* entry = nullptr;
        if (!GetAce(dacl, i, &entry)) continue;
        const auto* header = static_cast<ACE_HEADER*>(entry);
        // Only entries that allow access matter here: a deny entry lets nobody in, and an
        // inherit-only entry applies to children and not to this object.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE)) continue;
        // The SID lies inside the entry and begins at SidStart, so its address serves as the SID
        // pointer; nothing is copied or freed.
        PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
        const bool trusted = (owner && EqualSid(sid, owner)) || (system && EqualSid(sid, system)) ||
                             (administrators && EqualSid(sid, administrators));
        if (!trusted) others = true;
    }
    LocalFree(system);
    LocalFree(administrators);
    return others;
}

}  // namespace

bool MakeOwnerOnlyFolder(const fs::path& folder, std::string* error, std::string* note) {
    // Access lists are not touched here, so there is never anything to note.
    static_cast<void>(note);
    std::error_code code;
    // The return value is false for a folder that already exists as well, so only the error code
    // decides.
    fs::create_directories(folder, code);
    if (code) {
        if (error) *error = "cannot create " + Utf8FromPath(folder) + ": " + code.message();
        return false;
    }
    return true;
}

bool MakeOwnerOnlyTree(const fs::path& folder, std::string* error, std::string* note) {
    return MakeOwnerOnlyFolder(folder, error, note);
}

void KeepNewFilesOwnerOnly() {}

unsigned UserFileMode() { return 0; }

bool KeepOwnerOnly(const fs::path& path, std::string* warning) {
    const std::string shown = Utf8FromPath(path);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        // Only a missing file gives false; any other trouble is a warning with the result true, as
        // on POSIX.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return false;
        if (warning) *warning = WindowsErrorText(shown + ": cannot check its permissions", code);
        return true;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        if (warning) *warning = shown + " is a symbolic link; its permissions were not checked";
        return true;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // owner and dacl point into the descriptor, which may therefore be freed only after their last
    // use.
    const DWORD read =
        GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor);
    if (read != ERROR_SUCCESS) {
        if (warning) *warning = WindowsErrorText(shown + ": cannot check its permissions", read);
        return true;
    }
    if (OthersMayAccess(dacl, owner)) {
        const auto ownerOnly = OwnerOnlyDescriptor();
        // Stands as the reason when no owner-only list could be built and the change was not even
        // tried.
        DWORD code = ERROR_INVALID_ACL;
        if (ownerOnly) {
            // The protected flag cuts off inheritance; without it the folder's entries could let
            // others in again.
            code = SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    ownerOnly.get())
                       ? ERROR_SUCCESS
                       : GetLastError();
        }
        if (warning) {
            *warning = code == ERROR_SUCCESS
                           ? shown + " was readable by other users; it is now readable by its owner only"
                           : WindowsErrorText(
                                 shown + " was readable by other users; its access list could not be changed", code);
        }
    }
    LocalFree(descriptor);
    return true;
}

bool CreateOwnerOnly(const fs::path& path, std::string* error) {
    const std::string shown = Utf8FromPath(path);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (error) *error = shown + " is a symbolic link";
        return false;
    }
    const auto descriptor = OwnerOnlyDescriptor();
    if (!descriptor) return Fail(error, "cannot build an owner-only access list for " + shown);
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor.get(), FALSE};
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    &security, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail(error, shown);
    // OPEN_ALWAYS succeeds in both cases and tells them apart only through the last error, so it
    // is read before another call can change it.
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    const bool regular = GetFileType(file) == FILE_TYPE_DISK;
    // KeepOwnerOnly below works by path and needs no handle from here.
    CloseHandle(file);
    if (!regular) {
        if (error) *error = shown + " is not a regular file";
        return false;
    }
    // A file made just now has the list already; an older one is narrowed like a token file.
    if (existed) KeepOwnerOnly(path, nullptr);
    return true;
}

}  // namespace corvanta
