#include "platform/event_handle.h"

#include <windows.h>

#include <thread>

#include "platform/windows/wait_time.h"

namespace tarsel {

bool WaitForEventHandle(EventHandle handle, std::chrono::milliseconds timeout) {
    if (handle == kNoEventHandle) return false;
    return ::WaitForSingleObject(handle, windows_wait::Milliseconds(timeout)) == WAIT_OBJECT_0;
}

// A manual-reset event: it stays signalled until the events are taken, as a readable descriptor
// stays readable.
EventFlag::EventFlag() : handle_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

EventFlag::~EventFlag() {
    if (handle_ != kNoEventHandle) ::CloseHandle(handle_);
}

void EventFlag::Raise() {
    if (handle_ != kNoEventHandle) ::SetEvent(handle_);
}

void EventFlag::Clear() {
    if (handle_ != kNoEventHandle) ::ResetEvent(handle_);
}

EventHandle EventFlag::Handle() const {
    return handle_;
}

// Windows has no event that follows other events, so a thread does: it waits for any source,
// signals the merged event, and then waits until the owner has taken the events (and so cleared
// the sources) before it looks at the sources again; otherwise a source that stays signalled
// until it is taken would keep it spinning.
struct EventMerge::State {
    std::vector<HANDLE> sources;
    HANDLE merged = nullptr;  // manual reset: signalled until BeginTake()
    HANDLE rearm = nullptr;   // auto reset: one EndTake() lets the thread look once more
    HANDLE stop = nullptr;
    std::thread watcher;

    void Watch() {
        std::vector<HANDLE> waitSources = {stop};
        waitSources.insert(waitSources.end(), sources.begin(), sources.end());
        const HANDLE waitRearm[] = {stop, rearm};
        for (;;) {
            const DWORD which = ::WaitForMultipleObjects(static_cast<DWORD>(waitSources.size()),
                                                         waitSources.data(), FALSE, INFINITE);
            if (which == WAIT_OBJECT_0 || which == WAIT_FAILED) return;
            ::SetEvent(merged);
            if (::WaitForMultipleObjects(2, waitRearm, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) {
                return;
            }
        }
    }
};

EventMerge::EventMerge(const std::vector<EventHandle>& sources)
    : state_(std::make_unique<State>()) {
    for (const EventHandle handle : sources) {
        if (handle != kNoEventHandle) state_->sources.push_back(handle);
    }
    state_->merged = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    state_->rearm = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    state_->stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!state_->merged || !state_->rearm || !state_->stop || state_->sources.empty() ||
        state_->sources.size() >= MAXIMUM_WAIT_OBJECTS) {
        return;
    }
    state_->watcher = std::thread([state = state_.get()] { state->Watch(); });
}

EventMerge::~EventMerge() {
    if (state_->stop) ::SetEvent(state_->stop);
    if (state_->watcher.joinable()) state_->watcher.join();
    for (HANDLE handle : {state_->merged, state_->rearm, state_->stop}) {
        if (handle) ::CloseHandle(handle);
    }
}

EventHandle EventMerge::Handle() const {
    return state_->merged;
}

void EventMerge::BeginTake() {
    if (state_->merged) ::ResetEvent(state_->merged);
}

void EventMerge::EndTake() {
    if (state_->rearm) ::SetEvent(state_->rearm);
}

}  // namespace tarsel
