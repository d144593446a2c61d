#include "app/listen_worker.h"

#include <QMetaObject>
#include <QObject>
#include <condition_variable>
#include <deque>
#include <system_error>

#include "platform/cancel_token.h"

namespace tarsel {

namespace {
std::atomic<int> liveThreads{0};

// Held by a worker while it hands a wake-up to the user-interface thread, and taken once by the
// wake-up before it looks at what it carries. Qt already orders the two (its posted-event list
// has a lock of its own), but that lock lives inside QtCore where the race checker cannot see
// it; this one makes the order visible. Never held across anything that waits.
std::mutex& HandoffMutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace

struct ListenWorker::Run {
    // Set before the thread first runs, so its first look sees true; cleared once, by the stop.
    std::atomic<bool> running{true};
    CancelToken cancel;

    std::mutex endMutex;
    std::condition_variable endChanged;
    bool ended = false;
};

struct ListenWorker::Mailbox : std::enable_shared_from_this<Mailbox> {
    std::mutex mutex;
    // Cleared (under mutex) before the receiver goes away, so a late worker posts nothing to it.
    QObject* receiver = nullptr;
    Deliver deliver;
    std::deque<ListenItem> items;
    // Threads of this ListenWorker that have not ended, one that missed its stop included.
    std::atomic<int> liveWorkers{0};

    // Worker thread. Holds the mutex only to queue the item and post the wake-up.
    void Post(ListenItem item) {
        std::lock_guard lock(mutex);
        if (receiver == nullptr) return;
        items.push_back(std::move(item));
        std::lock_guard handoff(HandoffMutex());
        QMetaObject::invokeMethod(
            receiver,
            [self = shared_from_this()] {
                { std::lock_guard handedOver(HandoffMutex()); }
                self->DeliverAll();
            },
            Qt::QueuedConnection);
    }

    // User-interface thread. The handler may run a nested event loop (a message box), which
    // may call this again; each item is taken out before it is handed over, so none is shown
    // twice.
    void DeliverAll() {
        for (;;) {
            ListenItem item;
            {
                std::lock_guard lock(mutex);
                if (items.empty() || receiver == nullptr) return;
                item = std::move(items.front());
                items.pop_front();
            }
            deliver(item);
        }
    }
};

ListenWorker::ListenWorker(QObject* receiver, Deliver deliver)
    : mailbox_(std::make_shared<Mailbox>()), passLock_(std::make_shared<std::mutex>()) {
    mailbox_->receiver = receiver;
    mailbox_->deliver = std::move(deliver);
}

ListenWorker::~ListenWorker() {
    {
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->receiver = nullptr;
        mailbox_->items.clear();
    }
    Stop();
    // A worker that missed the stop holds its own references to what it uses.
    if (thread_.joinable()) thread_.detach();
}

bool ListenWorker::Start(const DeviceHandle& handle) {
    if (!handle) return false;
    if (current_ && current_->running.load() && thread_.joinable()) return false;
    // A thread left behind by a stop that timed out has already been detached (see Stop), so
    // thread_ is free for the new worker.
    auto run = std::make_shared<Run>();
    // Counted from here, so the count never misses a thread that has not begun to run yet.
    ++liveThreads;
    ++mailbox_->liveWorkers;
    try {
        thread_ = std::thread(&ListenWorker::Loop, run, handle, passLock_, mailbox_);
    } catch (const std::system_error&) {
        --liveThreads;
        --mailbox_->liveWorkers;
        current_.reset();
        return false;
    }
    current_ = std::move(run);
    return true;
}

bool ListenWorker::Stop(std::chrono::milliseconds wait) {
    if (!current_ || !current_->running.load()) return true;
    current_->running.store(false);
    current_->cancel.Cancel();

    bool ended = false;
    {
        std::unique_lock lock(current_->endMutex);
        ended = current_->endChanged.wait_for(lock, wait, [this] { return current_->ended; });
    }
    if (!ended) {
        // Left to finish its pass on its own; the pass lock keeps it from reading beside a
        // newer worker, and its raised token ends any further idle wait at once.
        thread_.detach();
        return false;
    }
    thread_.join();
    return true;
}

bool ListenWorker::IsRunning() const {
    return current_ && current_->running.load();
}

void ListenWorker::DeliverPending() {
    mailbox_->DeliverAll();
}

void ListenWorker::Post(ListenItem item) {
    mailbox_->Post(std::move(item));
}

bool ListenWorker::HasLiveThread() const {
    return mailbox_->liveWorkers.load() > 0;
}

int ListenWorker::LiveThreadCount() {
    return liveThreads.load();
}

void ListenWorker::Loop(std::shared_ptr<Run> run, DeviceHandle handle,
                        std::shared_ptr<std::mutex> passLock, std::shared_ptr<Mailbox> mailbox) {
    while (run->running.load()) {
        const auto passStart = std::chrono::steady_clock::now();
        DataReadOutcome outcome = DataReadOutcome::NothingCame;
        {
            std::lock_guard pass(*passLock);
            // The lock may have been waited for while this worker was stopped.
            if (!run->running.load()) break;

            // One wait for whichever data frame comes, routed by its frame code: a touch that
            // arrives while a swipe is awaited (or the other way round) is neither lost nor
            // taken apart as the wrong kind, and a frame of any other code is dropped.
            DataRead read = ReadDataItem(handle, &run->cancel);
            outcome = read.outcome;
            if (outcome == DataReadOutcome::Item) mailbox->Post(std::move(read.report));
        }
        // Rest only after a pass that found nothing, and found it at once: the reader is gone
        // and every read fails straight away until the removal notice disconnects it. A pass
        // that dropped a frame found a reader that talks, and the next frame may be close
        // behind (a swipe after a late reply).
        const bool foundNothing =
            outcome == DataReadOutcome::ReaderGone || outcome == DataReadOutcome::NothingCame;
        if (foundNothing && std::chrono::steady_clock::now() - passStart < kShortestIdlePass) {
            run->cancel.WaitFor(kFailedPassRest);
        }
    }
    // Let go of the reader before saying so: whoever waits for the end may close it next.
    handle = DeviceHandle();
    {
        std::lock_guard lock(run->endMutex);
        run->ended = true;
    }
    run->endChanged.notify_all();
    --mailbox->liveWorkers;
    --liveThreads;
}

}  // namespace tarsel
