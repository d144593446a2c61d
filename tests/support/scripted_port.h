#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid_host.h"

namespace tarsel::test {

using Bytes = std::vector<std::uint8_t>;

// A HidPort that records every written report and hands out scripted input reports, those
// already waiting (QueueInput) and those sent as answers (QueueReply). With no report left, a
// read waits out its time-out; after Vanish() every call fails at once, as an
// unplugged device does.
class ScriptedPort final : public HidPort {
  public:
    explicit ScriptedPort(HidCaps caps) : caps_(caps) {}

    // A report that is already waiting to be read.
    void QueueInput(Bytes report) {
        std::lock_guard lock(mutex_);
        input_.push_back(std::move(report));
        changed_.notify_all();
    }
    // A report the device sends once the host has written its next report (an answer), after
    // whatever waits already.
    void QueueReply(Bytes report) {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(report));
    }
    void Vanish() {
        std::lock_guard lock(mutex_);
        gone_ = true;
        changed_.notify_all();
    }
    void SetCapabilitiesReadable(bool readable) { capsReadable_ = readable; }
    std::vector<Bytes> Written() const {
        std::lock_guard lock(mutex_);
        return written_;
    }
    int ReadCount() const { return reads_; }

    std::optional<HidCaps> Capabilities() override {
        std::lock_guard lock(mutex_);
        if (gone_ || !capsReadable_) return std::nullopt;
        return caps_;
    }
    std::optional<HidAttributes> Attributes() override { return HidAttributes{0x5131, 0x2007, 1}; }

    IoStatus WriteReport(std::span<const std::uint8_t> report, std::chrono::milliseconds) override {
        std::lock_guard lock(mutex_);
        if (gone_) return IoStatus::Failed;
        written_.emplace_back(report.begin(), report.end());
        for (Bytes& answer : replies_) input_.push_back(std::move(answer));
        replies_.clear();
        changed_.notify_all();
        return IoStatus::Ok;
    }

    ReadResult ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                          CancelToken*) override {
        ++reads_;
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [this] { return gone_ || !input_.empty(); });
        if (gone_) return {IoStatus::Failed, 0};
        if (input_.empty()) return {IoStatus::TimedOut, 0};
        const Bytes report = std::move(input_.front());
        input_.pop_front();
        const std::size_t length = std::min(report.size(), buffer.size());
        std::copy_n(report.begin(), length, buffer.begin());
        return {IoStatus::Ok, length};
    }

    void Close() override {}

  private:
    HidCaps caps_;
    bool gone_ = false;  // guarded by mutex_
    std::atomic<bool> capsReadable_{true};
    std::atomic<int> reads_{0};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Bytes> written_;
    std::deque<Bytes> input_;
    std::vector<Bytes> replies_;
};

// Reads a whole text file (empty when it does not exist).
std::string ReadFile(const std::string& path);

// A fresh directory below the system's temporary directory, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// Sets (or, with nullopt, removes) an environment variable for the object's lifetime.
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::string name, std::optional<std::string> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace tarsel::test
