#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <utility>

namespace tarsel {

// A one-shot cancellation signal that one thread raises and another thread's blocking read
// watches. A read registers a waker for the time it blocks; Cancel() sets the flag and runs every
// registered waker, so the read returns within moments instead of at the end of its time-out.
// Each listening worker gets its own token, so a cancel never leaks into a later exchange.
class CancelToken {
  public:
    using Waker = std::function<void()>;

    class Subscription {
      public:
        Subscription(Subscription&& other) noexcept
            : token_(std::exchange(other.token_, nullptr)), entry_(other.entry_) {}
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        Subscription& operator=(Subscription&&) = delete;
        ~Subscription();

      private:
        friend class CancelToken;
        Subscription(CancelToken* token, std::list<Waker>::iterator entry)
            : token_(token), entry_(entry) {}
        CancelToken* token_;
        std::list<Waker>::iterator entry_;
    };

    void Cancel();
    bool IsCancelled() const { return cancelled_.load(); }

    // Sleeps for at most duration; returns true at once when the token is (or becomes) cancelled.
    bool WaitFor(std::chrono::milliseconds duration);

    // Registers wake for as long as the returned subscription lives. If the token is already
    // cancelled, wake runs at once (on the calling thread) as well.
    [[nodiscard]] Subscription Subscribe(Waker wake);

  private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable cancelledChanged_;
    std::list<Waker> wakers_;
};

}  // namespace tarsel
