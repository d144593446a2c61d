/*
 * Events here are descriptors that poll as readable: an EventFlag is an eventfd counter, an
 * EventMerge an epoll set over several handles, and WaitForEventHandle blocks on either. Waiting
 * consumes nothing, so a raised flag stays ready until Clear(). Where the descriptor cannot be
 * made, the handle is negative and a wait on it returns false at once.
 */
#include "platform/event_handle.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tarsel {

bool WaitForEventHandle(EventHandle handle, std::chrono::milliseconds timeout) {
    if (handle < 0) return false;
    pollfd watch{handle, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&watch, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    return ready == 1;
}

EventFlag::EventFlag() : handle_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

EventFlag::~EventFlag() {
    if (handle_ >= 0) ::close(handle_);
}

void EventFlag::Raise() {
    if (handle_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto ignored = ::write(handle_, &one, sizeof one);
}

void EventFlag::Clear() {
    if (handle_ < 0) return;
    std::uint64_t count = 0;
    // Takes the whole count: after three raises one read gets 3 and leaves 0. With none raised,
    // EFD_NONBLOCK makes it fail instead of blocking.
    [[maybe_unused]] const auto ignored = ::read(handle_, &count, sizeof count);
}

EventHandle EventFlag::Handle() const {
    return handle_;
}

// An epoll descriptor is readable while any descriptor in its interest list is: level-triggered,
// so nothing needs re-arming.
struct EventMerge::State {
    int epollFd = -1;
};

EventMerge::EventMerge(const std::vector<EventHandle>& sources)
    : state_(std::make_unique<State>()) {
    state_->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (state_->epollFd < 0) return;
    for (const EventHandle fd : sources) {
        if (fd < 0) continue;
        epoll_event interest{};
        interest.events = EPOLLIN;
        interest.data.fd = fd;
        ::epoll_ctl(state_->epollFd, EPOLL_CTL_ADD, fd, &interest);
    }
}

EventMerge::~EventMerge() {
    // Closes only the epoll set; the source handles stay open.
    if (state_->epollFd >= 0) ::close(state_->epollFd);
}

EventHandle EventMerge::Handle() const {
    return state_->epollFd;
}
void EventMerge::BeginTake() {}
void EventMerge::EndTake() {}

}  // namespace tarsel
