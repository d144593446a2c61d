#include "app/delayed_action_queue.h"

#include <QApplication>
#include <utility>

namespace tarsel {

DelayedActionQueue::DelayedActionQueue(std::chrono::milliseconds delay, QObject* parent)
    : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(delay);
    connect(&timer_, &QTimer::timeout, this, &DelayedActionQueue::RunNext);
}

void DelayedActionQueue::Post(std::function<void()> action) {
    actions_.push_back(std::move(action));
    // A running action starts the timer for the next one when it returns.
    if (!running_ && !timer_.isActive()) timer_.start();
}

void DelayedActionQueue::RunNext() {
    if (running_ || actions_.empty()) return;
    // Not from inside someone else's modal box or dialog (the device selection dialog, say),
    // which would then find the reader changed under it; the action runs once it has closed.
    if (QApplication::activeModalWidget() != nullptr) {
        timer_.start();
        return;
    }
    std::function<void()> action = std::move(actions_.front());
    actions_.pop_front();
    running_ = true;
    action();
    running_ = false;
    if (!actions_.empty()) timer_.start();
}

}  // namespace tarsel
