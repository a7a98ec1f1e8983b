#include "secrets/KeyringSecretStore.h"

#include <qt6keychain/keychain.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <type_traits>

namespace corvanta {

namespace {
const QString kService = QStringLiteral("Corvanta");

// Set once a keyring job has timed out: a keyring that hangs would stall every later call.
std::atomic<bool> keyringHangs{false};

QString ToQ(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// QtKeychain passes every job through one process-wide queue that lives in the thread of the
// first job, so jobs started from several threads would be run from a thread that does not own
// them. Every keyring job of the process therefore runs on this one thread, whoever asks: the
// window may then save from a thread of its own while the UI thread stays free. The thread ends
// with the application object.
class KeyringThread {
public:
    // The thread, started on first use; null when no application object exists.
    static QObject* Context() {
        static std::mutex mutex;
        const std::lock_guard lock(mutex);
        if (context == nullptr && QCoreApplication::instance() != nullptr) {
            thread = new QThread;
            thread->setObjectName(QStringLiteral("Keyring"));
            context = new QObject;
            context->moveToThread(thread);
            QObject::connect(thread, &QThread::finished, context, &QObject::deleteLater);
            thread->start();
            qAddPostRoutine(&KeyringThread::End);
        }
        return context;
    }

private:
    static void End() {
        thread->quit();
        thread->wait();
        delete thread;
        thread = nullptr;
        context = nullptr;
    }

    static inline QThread* thread = nullptr;
    static inline QObject* context = nullptr;
};

// Runs `call` on the keyring thread and waits for its result.
template <typename Call>
std::invoke_result_t<Call> OnKeyringThread(Call call) {
    QObject* context = KeyringThread::Context();
    if (QThread::currentThread() == context->thread()) return call();
    std::invoke_result_t<Call> result{};
    QMetaObject::invokeMethod(
        context, [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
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
    if (!finished) loop.exec();
    if (!finished) keyringHangs = true;
    return finished;
}
}  // namespace

KeyringSecretStore::KeyringSecretStore(std::filesystem::path fallbackFile, std::chrono::milliseconds keyringTimeout)
    : fallback_(std::move(fallbackFile)), keyringTimeout_(keyringTimeout) {}

bool KeyringSecretStore::KeyringUsable() const { return !keyringHangs && QCoreApplication::instance() != nullptr; }

std::optional<std::string> KeyringSecretStore::Read(std::string_view key) {
    std::string value;
    if (KeyringRead(key, value) == KeyringResult::Done) return value;
    // Values written while no keyring answered live in the file.
    return fallback_.Read(key);
}

bool KeyringSecretStore::Write(std::string_view key, std::string_view value) {
    if (KeyringWrite(key, value) == KeyringResult::Done) {
        // One place per value: a copy left in the file would outlive a change.
        return fallback_.Remove(key);
    }
    return fallback_.Write(key, value);
}

bool KeyringSecretStore::Remove(std::string_view key) {
    KeyringRemove(key);
    return fallback_.Remove(key);
}

namespace {
// Runs a fresh job of type Job on `key`; `prepare` sets it up, `collect` reads a finished job.
// Unavailable on time-out or when the keyring gives an error other than a missing entry.
template <typename Job, typename Prepare, typename Collect>
KeyringSecretStore::KeyringResult RunKeyringJob(std::string_view key, std::chrono::milliseconds timeout,
                                                Prepare prepare, Collect collect) {
    return OnKeyringThread([&] {
        auto job = std::make_unique<Job>(kService);
        job->setKey(ToQ(key));
        job->setAutoDelete(false);
        prepare(*job);
        if (!RunJob(*job, timeout)) {
            // The job still runs; it deletes itself when it ends.
            job.release()->setAutoDelete(true);
            return KeyringSecretStore::KeyringResult::Unavailable;
        }
        if (job->error() == QKeychain::EntryNotFound) return KeyringSecretStore::KeyringResult::NotFound;
        if (job->error() != QKeychain::NoError) return KeyringSecretStore::KeyringResult::Unavailable;
        collect(*job);
        return KeyringSecretStore::KeyringResult::Done;
    });
}
}  // namespace

KeyringSecretStore::KeyringResult KeyringSecretStore::KeyringRead(std::string_view key, std::string& value) {
    if (!KeyringUsable()) return KeyringResult::Unavailable;
    return RunKeyringJob<QKeychain::ReadPasswordJob>(
        key, keyringTimeout_, [](auto&) {},
        [&](QKeychain::ReadPasswordJob& job) { value = job.textData().toStdString(); });
}

KeyringSecretStore::KeyringResult KeyringSecretStore::KeyringWrite(std::string_view key, std::string_view value) {
    if (!KeyringUsable()) return KeyringResult::Unavailable;
    return RunKeyringJob<QKeychain::WritePasswordJob>(
        key, keyringTimeout_, [&](QKeychain::WritePasswordJob& job) { job.setTextData(ToQ(value)); }, [](auto&) {});
}

KeyringSecretStore::KeyringResult KeyringSecretStore::KeyringRemove(std::string_view key) {
    if (!KeyringUsable()) return KeyringResult::Unavailable;
    return RunKeyringJob<QKeychain::DeletePasswordJob>(
        key, keyringTimeout_, [](auto&) {}, [](auto&) {});
}

}  // namespace corvanta
