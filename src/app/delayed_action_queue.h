#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <deque>
#include <functional>

namespace tarsel {

// Runs actions on the user-interface thread one after another, each `delay` after it was posted
// or after the action before it ended, whichever is later: the order and the spacing of a
// blocking "wait, then act" per action, while the window goes on painting and delivering swipes.
// An action that opens a modal box is not overtaken: the next one waits until it has returned;
// nor does an action run while another modal window is open.
class DelayedActionQueue final : public QObject {
    Q_OBJECT

  public:
    DelayedActionQueue(std::chrono::milliseconds delay, QObject* parent);

    void Post(std::function<void()> action);
    // True while no action waits or runs.
    bool IsIdle() const { return actions_.empty() && !running_; }

  private:
    void RunNext();

    QTimer timer_;
    std::deque<std::function<void()>> actions_;
    bool running_ = false;
};

}  // namespace tarsel
