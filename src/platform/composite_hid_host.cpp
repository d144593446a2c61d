#include "platform/composite_hid_host.h"

#include <sys/epoll.h>
#include <unistd.h>

namespace tarsel {

CompositeHidHost::CompositeHidHost(std::vector<std::shared_ptr<HidHost>> hosts)
    : hosts_(std::move(hosts)), epollFd_(::epoll_create1(EPOLL_CLOEXEC)) {
    if (epollFd_ < 0) return;
    for (const auto& host : hosts_) {
        const int fd = host->EventDescriptor();
        if (fd < 0) continue;
        epoll_event interest{};
        interest.events = EPOLLIN;
        interest.data.fd = fd;
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &interest);
    }
}

CompositeHidHost::~CompositeHidHost() {
    if (epollFd_ >= 0) ::close(epollFd_);
}

std::vector<std::string> CompositeHidHost::EnumeratePaths() {
    std::vector<std::string> all;
    std::map<std::string, HidHost*> owners;
    for (const auto& host : hosts_) {
        for (auto& path : host->EnumeratePaths()) {
            owners.emplace(path, host.get());
            all.push_back(std::move(path));
        }
    }
    std::lock_guard lock(mutex_);
    ownerOfPath_ = std::move(owners);
    return all;
}

OpenResult CompositeHidHost::Open(const std::string& path) {
    HidHost* owner = nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto it = ownerOfPath_.find(path);
        if (it != ownerOfPath_.end()) owner = it->second;
    }
    if (owner) return owner->Open(path);
    // A path that was not listed lately: the first host that knows it answers.
    OpenResult result{nullptr, OpenError::NotFound};
    for (const auto& host : hosts_) {
        result = host->Open(path);
        if (result.port || result.error != OpenError::NotFound) return result;
    }
    return result;
}

std::optional<HidAttributes> CompositeHidHost::PeekAttributes(const std::string& path) {
    HidHost* owner = nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto it = ownerOfPath_.find(path);
        if (it != ownerOfPath_.end()) owner = it->second;
    }
    if (owner) return owner->PeekAttributes(path);
    for (const auto& host : hosts_) {
        if (auto attributes = host->PeekAttributes(path)) return attributes;
    }
    return std::nullopt;
}

std::optional<HidLocation> CompositeHidHost::PeekLocation(const std::string& path) {
    HidHost* owner = nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto it = ownerOfPath_.find(path);
        if (it != ownerOfPath_.end()) owner = it->second;
    }
    if (owner) return owner->PeekLocation(path);
    for (const auto& host : hosts_) {
        if (auto location = host->PeekLocation(path)) return location;
    }
    return std::nullopt;
}

int CompositeHidHost::EventDescriptor() { return epollFd_; }

std::vector<DeviceEvent> CompositeHidHost::TakeDeviceEvents() {
    std::vector<DeviceEvent> all;
    for (const auto& host : hosts_) {
        for (auto& event : host->TakeDeviceEvents()) all.push_back(std::move(event));
    }
    return all;
}

}  // namespace tarsel
