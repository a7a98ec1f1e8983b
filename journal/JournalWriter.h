#pragma once
// Writes a session's batches on a thread of its own, so a worker hands a page over and goes on
// at once. The writer wakes for a batch, gathers what else arrives within `gather` and commits
// it all in one transaction (whole pages still): a page of a real run (three seconds apart) is
// on disk a moment after it arrived, and a fast run does not pay a wake-up and a disk flush per
// page. The queue is bounded by bytes: only when the disk
// falls that far behind the network does a worker wait for it. The first failure (a full disk, a journal turned
// read-only) is kept, reported once through `onFailure` (from the writer thread) and every later batch is refused, so
// what was committed before stays as it was.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "journal/Journal.h"

namespace corvanta {

class JournalWriter {
public:
    // `journal` is used by the writer thread alone until Close() returns.
    JournalWriter(Journal& journal, long long session, std::function<void(const std::string&)> onFailure = {},
                  std::chrono::milliseconds gather = std::chrono::milliseconds(100),
                  std::size_t maxQueuedBytes = 64u << 20);
    ~JournalWriter();  // Close()
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Queues one transaction. False once the journal has failed.
    bool Submit(JournalBatch batch);
    // Returns once everything queued so far is committed (or the journal failed): the task list
    // of a run that starts, so that a run killed at once can be resumed.
    void Sync();
    // Writes what is queued and ends the thread; the failure, if any, stays readable.
    void Close();
    bool Failed() const;
    std::string Failure() const;

private:
    void Run();
    static std::size_t SizeOf(const JournalBatch& batch);

    Journal& journal_;
    long long session_;
    std::function<void(const std::string&)> onFailure_;
    std::chrono::milliseconds gather_;
    std::size_t maxQueuedBytes_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, room_;
    std::deque<JournalBatch> queue_;
    std::size_t queuedBytes_ = 0;
    bool closing_ = false;
    bool urgent_ = false;
    bool committing_ = false;
    bool failed_ = false;
    std::string failure_;
    std::thread thread_;
};

}  // namespace corvanta
