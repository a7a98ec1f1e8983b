/*
 * Turns a library file into a kit in a fixed order: load, resolve both entry points, compare
 * versions, and only then ask for the instance. Success goes into a static map that answers later
 * calls. A failure is not remembered, so the next call tries again.
 */
#include "browser/BrowserKitLoader.h"

#include <QLibrary>
#include <cstdlib>
#include <map>

#include "platform/StandardPaths.h"

namespace corvanta {

namespace {
#if defined(_WIN32)
constexpr const char* kKitFileName = "corvanta_browserkit.dll";
#else
constexpr const char* kKitFileName = "libcorvanta_browserkit.so";
#endif
}  // namespace

std::filesystem::path DefaultBrowserKitPath() {
    // A variable set to an empty string counts as unset.
    if (const char* file = std::getenv("CORVANTA_BROWSER_KIT"); file && *file) return file;
    return ProgramDir() / kKitFileName;
}

BrowserKit* LoadBrowserKit(const std::filesystem::path& file, std::string* error) {
    // Loaded kits by file: QLibrary unloads nothing unless asked, and nobody asks.
    static std::map<std::filesystem::path, std::pair<QLibrary*, BrowserKit*>> loaded;
    // Paths are compared without consulting the disk, so a relative and an absolute name of one
    // file make two entries.
    if (const auto known = loaded.find(file); known != loaded.end()) return known->second.second;

    auto fail = [&](const QString& why) -> BrowserKit* {
        if (error) *error = why.toStdString();
        return nullptr;
    };
    auto* library = new QLibrary(QString::fromStdString(file.string()));
    if (!library->load()) {
        // Taken before the delete, because the text comes from the library object.
        const QString reason = library->errorString();
        delete library;
        return fail(QStringLiteral("无法载入浏览器组件 %1：%2").arg(QString::fromStdString(file.string()), reason));
    }
    const auto version = reinterpret_cast<BrowserKitVersionFunction>(library->resolve(kBrowserKitVersionSymbol));
    const auto instance = reinterpret_cast<BrowserKitInstanceFunction>(library->resolve(kBrowserKitInstanceSymbol));
    if (!version || !instance) {
        delete library;
        return fail(QStringLiteral("浏览器组件 %1 不是本程序的组件").arg(QString::fromStdString(file.string())));
    }
    // Must come before instance(): calls through BrowserKit's virtual functions work only if both
    // sides were built with the same interface.
    if (version() != kBrowserKitVersion) {
        delete library;
        return fail(QStringLiteral("浏览器组件 %1 的版本与本程序不符").arg(QString::fromStdString(file.string())));
    }
    BrowserKit* kit = instance();
    if (!kit) return fail(QStringLiteral("浏览器组件 %1 无法启动").arg(QString::fromStdString(file.string())));
    loaded[file] = {library, kit};
    return kit;
}

}  // namespace corvanta
