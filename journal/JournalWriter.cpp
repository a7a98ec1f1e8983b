/*
 * Passes batches from submitting threads to one committing thread through a queue guarded by
 * mutex_. wake_ rouses the writer; room_ releases submitters waiting for space and callers of
 * Sync. queuedBytes_ counts the queued batches and those being committed. After a failed commit
 * the thread ends and failed_ stays set, so Submit refuses later batches.
 */
#include "journal/JournalWriter.h"

#include <iterator>
#include <vector>

namespace corvanta {

JournalWriter::JournalWriter(Journal& journal, long long session, std::function<void(const std::string&)> onFailure,
                             std::chrono::milliseconds gather, std::size_t maxQueuedBytes)
    : journal_(journal),
      session_(session),
      onFailure_(std::move(onFailure)),
      gather_(gather),
      maxQueuedBytes_(maxQueuedBytes),
      thread_([this] { Run(); }) {}

JournalWriter::~JournalWriter() { Close(); }

std::size_t JournalWriter::SizeOf(const JournalBatch& batch) {
    std::size_t size = 0;
    for (const JournalBatch::Write& write : batch.writes) size += write.cells.size() + sizeof write;
    return size;
}

bool JournalWriter::Submit(JournalBatch batch) {
    if (batch.Empty()) return !Failed();
    const std::size_t size = SizeOf(batch);
    std::unique_lock lock(mutex_);
    // A batch larger than the whole limit gets in once nothing is queued or being committed;
    // without the zero test it would wait forever.
    room_.wait(lock,
               [&] { return failed_ || closing_ || queuedBytes_ == 0 || queuedBytes_ + size <= maxQueuedBytes_; });
    if (failed_ || closing_) return false;
    // The writer sleeps until the first batch, then gathers without being woken for each one,
    // unless the queue fills.
    const bool first = queue_.empty();
    queuedBytes_ += size;
    queue_.push_back(std::move(batch));
    if (first || queuedBytes_ > maxQueuedBytes_ / 2) wake_.notify_one();
    return true;
}

void JournalWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;  // closing with nothing left
        // Gathering ends early on Close, on Sync or when the queue passes half its limit, by
        // default more than 32 MiB.
        wake_.wait_for(lock, gather_, [&] { return closing_ || urgent_ || queuedBytes_ > maxQueuedBytes_ / 2; });
        std::vector<JournalBatch> batches(std::make_move_iterator(queue_.begin()),
                                          std::make_move_iterator(queue_.end()));
        queue_.clear();
        std::size_t size = 0;
        for (const JournalBatch& batch : batches) size += SizeOf(batch);
        // Set before the mutex is released: the queue is already empty, and Sync would otherwise
        // return during the commit.
        committing_ = true;
        lock.unlock();
        std::string error;
        const bool ok = journal_.Commit(session_, batches, &error);
        lock.lock();
        committing_ = false;
        queuedBytes_ -= size;
        if (!ok) {
            failed_ = true;
            failure_ = error;
            queue_.clear();
            queuedBytes_ = 0;
            room_.notify_all();
            lock.unlock();
            // Called without the mutex, so the callback may use Failed() and Failure(), which lock
            // it.
            if (onFailure_) onFailure_(error);
            return;
        }
        room_.notify_all();
    }
}

void JournalWriter::Sync() {
    std::unique_lock lock(mutex_);
    urgent_ = true;
    wake_.notify_one();
    room_.wait(lock, [&] { return failed_ || (queue_.empty() && !committing_); });
    urgent_ = false;
}

void JournalWriter::Close() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    room_.notify_all();
    // Unless a commit fails, the thread writes what is left before it ends. A second call, as from
    // the destructor, finds nothing to join.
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
