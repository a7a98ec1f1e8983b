#include "app/SecretSaver.h"

#include <QThread>

#include "secrets/SecretStore.h"

namespace corvanta {

SecretSaver::SecretSaver(SecretStore& store) : store_(store) {
    // A Qt thread: the keyring is driven by an event loop of the calling thread.
    thread_.reset(QThread::create([this] { Loop(); }));
    thread_->setObjectName(QStringLiteral("SecretSaver"));
    thread_->start();
}

SecretSaver::~SecretSaver() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_->wait();
}

void SecretSaver::Save(std::string_view key, std::string value) {
    {
        const std::lock_guard lock(mutex_);
        waiting_.insert_or_assign(std::string(key), std::move(value));
    }
    changed_.notify_all();
}

void SecretSaver::Flush() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
}

void SecretSaver::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
        // Ending still writes what waits: the last edit before closing is not lost.
        if (waiting_.empty()) return;
        auto batch = std::move(waiting_);
        waiting_.clear();
        writing_ = true;
        lock.unlock();
        for (const auto& [key, value] : batch) store_.Write(key, value);
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

}  // namespace corvanta
