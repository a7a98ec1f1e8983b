#include "app/secrets/SecretStore.h"

#include <qt6keychain/keychain.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <memory>

#include "platform/AtomicFile.h"

namespace corvanta {

namespace {
const QString kService = QStringLiteral("Corvanta");

// Set once a keyring job has timed out: a keyring that hangs would stall every later call.
std::atomic<bool> keyringHangs{false};

QString ToQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Runs `job` to its end or until the time-out; false on time-out. The job deletes itself
// when it finishes, also after a time-out.
bool RunJob(QKeychain::Job& job, std::chrono::milliseconds timeout) {
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    job.start();
    // Typing in the window must not re-enter the store while it waits.
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) keyringHangs = true;
    return finished;
}
}  // namespace

std::filesystem::path SecretStore::DefaultFallbackPath() {
    if (const char* path = std::getenv("CORVANTA_SECRETS_FILE"); path && *path) return path;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(base.toStdU16String()) / "corvanta" / "secrets.json";
}

bool SecretStore::KeyringWanted() {
    if (const char* wanted = std::getenv("CORVANTA_KEYRING")) {
        const std::string_view value = wanted;
        if (value == "0" || value == "off") return false;
    }
    return QCoreApplication::instance() != nullptr;
}

SecretStore::SecretStore(std::filesystem::path fallbackFile, bool useKeyring, std::chrono::milliseconds keyringTimeout)
    : fallbackFile_(std::move(fallbackFile)), useKeyring_(useKeyring), keyringTimeout_(keyringTimeout) {}

bool SecretStore::KeyringUsable() const {
    return useKeyring_ && !keyringHangs && QCoreApplication::instance() != nullptr;
}

std::optional<std::string> SecretStore::Read(std::string_view key) {
    std::string value;
    if (KeyringRead(key, value) == KeyringResult::Done) return value;
    // Values written while no keyring answered live in the file.
    return FileRead(key);
}

bool SecretStore::Write(std::string_view key, std::string_view value) {
    if (KeyringWrite(key, value) == KeyringResult::Done) {
        // One place per value: a copy left in the file would outlive a change.
        return !FileRead(key) || FileWrite(key, std::nullopt);
    }
    return FileWrite(key, std::string(value));
}

bool SecretStore::Remove(std::string_view key) {
    KeyringRemove(key);
    return !FileRead(key) || FileWrite(key, std::nullopt);
}

namespace {
// Runs a fresh job of type Job on `key`; `prepare` sets it up, `collect` reads a finished job.
// Unavailable on time-out or when the keyring gives an error other than a missing entry.
template <typename Job, typename Prepare, typename Collect>
SecretStore::KeyringResult RunKeyringJob(std::string_view key, std::chrono::milliseconds timeout, Prepare prepare,
                                         Collect collect) {
    auto job = std::make_unique<Job>(kService);
    job->setKey(ToQ(key));
    job->setAutoDelete(false);
    prepare(*job);
    if (!RunJob(*job, timeout)) {
        // The job still runs; it deletes itself when it ends.
        job.release()->setAutoDelete(true);
        return SecretStore::KeyringResult::Unavailable;
    }
    if (job->error() == QKeychain::EntryNotFound) return SecretStore::KeyringResult::NotFound;
    if (job->error() != QKeychain::NoError) return SecretStore::KeyringResult::Unavailable;
    collect(*job);
    return SecretStore::KeyringResult::Done;
}
}  // namespace

SecretStore::KeyringResult SecretStore::KeyringRead(std::string_view key, std::string& value) {
    if (!KeyringUsable()) return KeyringResult::Unavailable;
    return RunKeyringJob<QKeychain::ReadPasswordJob>(
        key, keyringTimeout_, [](auto&) {},
        [&](QKeychain::ReadPasswordJob& job) { value = job.textData().toStdString(); });
}

SecretStore::KeyringResult SecretStore::KeyringWrite(std::string_view key, std::string_view value) {
    if (!KeyringUsable()) return KeyringResult::Unavailable;
    return RunKeyringJob<QKeychain::WritePasswordJob>(
        key, keyringTimeout_, [&](QKeychain::WritePasswordJob& job) { job.setTextData(ToQ(value)); }, [](auto&) {});
}

SecretStore::KeyringResult SecretStore::KeyringRemove(std::string_view key) {
    if (!KeyringUsable()) return KeyringResult::Unavailable;
    return RunKeyringJob<QKeychain::DeletePasswordJob>(
        key, keyringTimeout_, [](auto&) {}, [](auto&) {});
}

std::optional<std::string> SecretStore::FileRead(std::string_view key) const {
    std::string bytes;
    if (!ReadWholeFile(fallbackFile_, bytes)) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes));
    const QJsonValue value = document.object().value(ToQ(key));
    if (!value.isString()) return std::nullopt;
    return value.toString().toStdString();
}

bool SecretStore::FileWrite(std::string_view key, const std::optional<std::string>& value) {
    std::string bytes;
    QJsonObject object;
    if (ReadWholeFile(fallbackFile_, bytes)) {
        object = QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object();
    }
    if (value) {
        object.insert(ToQ(key), ToQ(*value));
    } else {
        object.remove(ToQ(key));
    }
    std::error_code ignored;
    std::filesystem::create_directories(fallbackFile_.parent_path(), ignored);
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    return WriteFileAtomically(fallbackFile_, std::string_view(text.constData(), static_cast<size_t>(text.size())),
                               nullptr, true);
}

}  // namespace corvanta
