#pragma once
// Writes secrets on a thread of its own: a keyring may take seconds to answer, and the window
// must not wait for it while the user types. Only the newest value given for a key is written;
// older ones still waiting are dropped.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

class QThread;

namespace corvanta {

class SecretStore;

class SecretSaver {
public:
    explicit SecretSaver(SecretStore& store);
    // Writes what is still waiting before it returns.
    ~SecretSaver();
    SecretSaver(const SecretSaver&) = delete;
    SecretSaver& operator=(const SecretSaver&) = delete;

    // Any thread; returns at once.
    void Save(std::string_view key, std::string value);
    // Returns when every value given so far has been written.
    void Flush();

private:
    void Loop();

    SecretStore& store_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::string, std::less<>> waiting_;
    bool writing_ = false;
    bool ending_ = false;
    std::unique_ptr<QThread> thread_;
};

}  // namespace corvanta
