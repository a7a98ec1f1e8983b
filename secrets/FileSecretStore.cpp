#include "secrets/FileSecretStore.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <cstdlib>
#include <mutex>

#include "platform/AtomicFile.h"

namespace corvanta {

namespace {
// A write reads the whole file and replaces it: two writers at once (the window saves the token
// on a thread of its own while a login saves the cookie) would each drop the other's value.
std::mutex storeMutex;

QString ToQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A damaged or missing file reads as an empty object, so a later write starts it afresh.
QJsonObject ReadObject(const std::filesystem::path& file) {
    std::string bytes;
    if (!ReadWholeFile(file, bytes)) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object();
}
}  // namespace

std::filesystem::path FileSecretStore::DefaultPath() {
    if (const char* path = std::getenv("CORVANTA_SECRETS_FILE"); path && *path) return path;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(base.toStdU16String()) / "corvanta" / "secrets.json";
}

FileSecretStore::FileSecretStore(std::filesystem::path file) : file_(std::move(file)) {}

std::optional<std::string> FileSecretStore::Read(std::string_view key) {
    const QJsonValue value = ReadObject(file_).value(ToQ(key));
    if (!value.isString()) return std::nullopt;
    return value.toString().toStdString();
}

bool FileSecretStore::Write(std::string_view key, std::string_view value) { return Store(key, value); }

bool FileSecretStore::Remove(std::string_view key) {
    // Nothing to take out: the file stays as it is (or absent).
    if (!ReadObject(file_).contains(ToQ(key))) return true;
    return Store(key, std::nullopt);
}

bool FileSecretStore::Store(std::string_view key, const std::optional<std::string_view>& value) {
    const std::lock_guard lock(storeMutex);
    QJsonObject object = ReadObject(file_);
    if (value) {
        object.insert(ToQ(key), ToQ(*value));
    } else {
        object.remove(ToQ(key));
    }
    std::error_code ignored;
    std::filesystem::create_directories(file_.parent_path(), ignored);
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    return WriteFileAtomically(file_, std::string_view(text.constData(), static_cast<size_t>(text.size())), nullptr,
                               true);
}

}  // namespace corvanta
