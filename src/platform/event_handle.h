#pragma once

#include <chrono>
#include <memory>
#include <vector>

// What a caller waits on for a host's device events: the operating system's own object, so that
// an event loop (poll(), QSocketNotifier, WaitForMultipleObjects, QWinEventNotifier) can watch it
// beside everything else it watches.
namespace tarsel {

#if defined(_WIN32)
// A Windows event object (a HANDLE), signalled while events are pending.
using EventHandle = void*;
inline constexpr EventHandle kNoEventHandle = nullptr;
#else
// A file descriptor, readable while events are pending.
using EventHandle = int;
inline constexpr EventHandle kNoEventHandle = -1;
#endif

// Waits at most timeout for the handle to be signalled (readable); false at once for
// kNoEventHandle. Does not consume the signal.
bool WaitForEventHandle(EventHandle handle, std::chrono::milliseconds timeout);

// A flag that is signalled from Raise() until Clear(), seen through an EventHandle.
class EventFlag {
  public:
    EventFlag();
    ~EventFlag();
    EventFlag(const EventFlag&) = delete;
    EventFlag& operator=(const EventFlag&) = delete;

    void Raise();
    void Clear();
    // kNoEventHandle when the system could not make one.
    EventHandle Handle() const;

  private:
    EventHandle handle_ = kNoEventHandle;
};

// One handle for several: signalled while any of the sources is. The owner calls Rearm() after it
// has taken the events of every source (which clears each source's own signal).
class EventMerge {
  public:
    explicit EventMerge(const std::vector<EventHandle>& sources);
    ~EventMerge();
    EventMerge(const EventMerge&) = delete;
    EventMerge& operator=(const EventMerge&) = delete;

    EventHandle Handle() const;
    // Before the sources' events are taken.
    void BeginTake();
    // After they have been taken.
    void EndTake();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tarsel
