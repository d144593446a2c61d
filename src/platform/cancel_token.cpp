#include "platform/cancel_token.h"

namespace tarsel {

void CancelToken::Cancel() {
    std::lock_guard lock(mutex_);
    cancelled_.store(true);
    for (auto& wake : wakers_) wake();
    cancelledChanged_.notify_all();
}

bool CancelToken::WaitFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    return cancelledChanged_.wait_for(lock, duration, [this] { return cancelled_.load(); });
}

CancelToken::Subscription CancelToken::Subscribe(Waker wake) {
    std::lock_guard lock(mutex_);
    wakers_.push_back(std::move(wake));
    auto entry = std::prev(wakers_.end());
    if (cancelled_.load()) (*entry)();
    return Subscription(this, entry);
}

CancelToken::Subscription::~Subscription() {
    if (!token_) return;
    std::lock_guard lock(token_->mutex_);
    token_->wakers_.erase(entry_);
}

}  // namespace tarsel
