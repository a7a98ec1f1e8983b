#include "journal/JournalWriter.h"

namespace corvanta {

JournalWriter::JournalWriter(Journal& journal, long long session, std::function<void(const std::string&)> onFailure,
                             std::size_t maxQueuedBytes)
    : journal_(journal),
      session_(session),
      onFailure_(std::move(onFailure)),
      maxQueuedBytes_(maxQueuedBytes),
      thread_([this] { Run(); }) {}

JournalWriter::~JournalWriter() { Close(); }

std::size_t JournalWriter::SizeOf(const JournalBatch& batch) {
    std::size_t size = 0;
    for (const JournalRow& row : batch.rows) {
        size += row.list.size() + 32;
        for (const std::string& cell : row.cells) size += cell.size() + 8;
    }
    return size;
}

bool JournalWriter::Submit(JournalBatch batch) {
    if (batch.Empty()) return !Failed();
    const std::size_t size = SizeOf(batch);
    std::unique_lock lock(mutex_);
    room_.wait(lock,
               [&] { return failed_ || closing_ || queuedBytes_ == 0 || queuedBytes_ + size <= maxQueuedBytes_; });
    if (failed_ || closing_) return false;
    queuedBytes_ += size;
    queue_.push_back(std::move(batch));
    wake_.notify_one();
    return true;
}

void JournalWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;  // closing with nothing left
        JournalBatch batch = std::move(queue_.front());
        queue_.pop_front();
        const std::size_t size = SizeOf(batch);
        lock.unlock();
        std::string error;
        const bool ok = journal_.Commit(session_, batch, &error);
        lock.lock();
        queuedBytes_ -= size;
        if (!ok) {
            failed_ = true;
            failure_ = error;
            queue_.clear();
            queuedBytes_ = 0;
            room_.notify_all();
            lock.unlock();
            if (onFailure_) onFailure_(error);
            return;
        }
        room_.notify_all();
    }
}

void JournalWriter::Close() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    room_.notify_all();
    if (thread_.joinable()) thread_.join();
}

bool JournalWriter::Failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

std::string JournalWriter::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

}  // namespace corvanta
