#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>

#include "platform/hid_host.h"
#include "protocol/data_reports.h"

class QObject;

namespace tarsel {

// What the listening worker hands to the user-interface thread.
using ListenItem = std::variant<SwipeReport, IButtonReport>;

// How long a stop waits for the worker to end.
inline constexpr std::chrono::milliseconds kListenStopWait{6000};
// A pass that found nothing faster than this means the reads fail at once (the reader went
// away); the worker then rests kFailedPassRest before the next pass instead of spinning a core
// until the removal notice disconnects the reader. A pass that dropped a frame never rests.
inline constexpr std::chrono::milliseconds kShortestIdlePass{100};
inline constexpr std::chrono::milliseconds kFailedPassRest{200};

// The thread behind StartListenWorker / StopListenWorker: each pass waits once for any data
// frame, routes it by its frame code (a swipe or an iButton item; any other code is dropped) and
// hands the item to the user-interface thread.
//
// - Items travel by queued invocation on the receiver object; the worker never waits for the
//   user-interface thread. DeliverPending() hands over, at once, whatever has been read but not
//   yet delivered, so a stop keeps "read before the stop" ahead of what the caller does next.
// - Stop() raises the worker's own cancel token, so an idle wait (for the first report of a
//   frame) ends at once; a frame already begun is read to its end.
// - Every worker has its own running flag and token, which stay cleared/raised after its stop.
//   All workers of one ListenWorker take the same lock for each read pass, so a worker that
//   missed its stop finishes its pass before a newer one reads, and then ends.
class ListenWorker {
  public:
    using Deliver = std::function<void(const ListenItem&)>;

    // deliver runs on receiver's thread, one item at a time, in the order the items were read.
    // The ListenWorker must go before receiver does (a member of it, say).
    ListenWorker(QObject* receiver, Deliver deliver);
    // Stops the worker; nothing is delivered any more.
    ~ListenWorker();
    ListenWorker(const ListenWorker&) = delete;
    ListenWorker& operator=(const ListenWorker&) = delete;

    // False without an open reader, while a worker runs, or when no thread could be created.
    bool Start(const DeviceHandle& handle);
    // Clears the running flag and waits at most wait for the worker to end. Returns at once when
    // none runs. False when the worker did not end in time (it is left to finish on its own).
    bool Stop(std::chrono::milliseconds wait = kListenStopWait);
    bool IsRunning() const;
    // True while a thread of this ListenWorker has not ended: the running one, or one that
    // missed its stop and still finishes its pass. No command may read beside it.
    bool HasLiveThread() const;

    // Delivers the items read but not yet delivered, now, on the calling thread.
    void DeliverPending();

    // Queues an item read elsewhere (a command that met it in place of its reply) behind those
    // already read; it is delivered like them, by queued invocation.
    void Post(ListenItem item);

    // Listening threads alive in this process (those that missed their stop included).
    static int LiveThreadCount();

  private:
    struct Run;
    struct Mailbox;

    static void Loop(std::shared_ptr<Run> run, DeviceHandle handle,
                     std::shared_ptr<std::mutex> passLock, std::shared_ptr<Mailbox> mailbox);

    std::shared_ptr<Mailbox> mailbox_;
    std::shared_ptr<std::mutex> passLock_;
    std::shared_ptr<Run> current_;
    std::thread thread_;
};

}  // namespace tarsel
