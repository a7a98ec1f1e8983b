#include "app/secrets/SecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <qt6keychain/keychain.h>

#include "platform/AtomicFile.h"

namespace corvanta {

namespace {
const QString kService = QStringLiteral("Corvanta");

// Set once a keyring job has timed out: a keyring that hangs would stall every later call.
std::atomic<bool> keyringHangs{false};

QString ToQ(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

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

SecretStore::SecretStore(std::filesystem::path fallbackFile, bool useKeyring,
                         std::chrono::milliseconds keyringTimeout)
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

SecretStore::KeyringResult SecretStore::KeyringRead(std::string_view key, std::string& value) {
    if (!KeyringUsable()) return KeyringResult::Unavailable;
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(ToQ(key));
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::ReadPasswordJob> owned(job);
    if (!RunJob(*job, keyringTimeout_)) {
        owned.release()->setAutoDelete(true);
        return KeyringResult::Unavailable;
    }
    if (job->error() == QKeychain::EntryNotFound) return KeyringResult::NotFound;
    if (job->error() != QKeychain::NoError) return KeyringResult::Unavailable;
    value = job->textData().toStdString();
    return KeyringResult::Done;
}

SecretStore::KeyringResult SecretStore::KeyringWrite(std::string_view key, std::string_view value) {
    if (!KeyringUsable()) return KeyringResult::Unavailable;
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(ToQ(key));
    job->setTextData(ToQ(value));
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::WritePasswordJob> owned(job);
    if (!RunJob(*job, keyringTimeout_)) {
        owned.release()->setAutoDelete(true);
        return KeyringResult::Unavailable;
    }
    return job->error() == QKeychain::NoError ? KeyringResult::Done : KeyringResult::Unavailable;
}

SecretStore::KeyringResult SecretStore::KeyringRemove(std::string_view key) {
    if (!KeyringUsable()) return KeyringResult::Unavailable;
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(ToQ(key));
    job->setAutoDelete(false);
    std::unique_ptr<QKeychain::DeletePasswordJob> owned(job);
    if (!RunJob(*job, keyringTimeout_)) {
        owned.release()->setAutoDelete(true);
        return KeyringResult::Unavailable;
    }
    if (job->error() == QKeychain::NoError) return KeyringResult::Done;
    return job->error() == QKeychain::EntryNotFound ? KeyringResult::NotFound
                                                    : KeyringResult::Unavailable;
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
