#include "platform/composite_hid_host.h"

namespace tarsel {

CompositeHidHost::CompositeHidHost(std::vector<std::shared_ptr<HidHost>> hosts)
    : hosts_(std::move(hosts)) {
    std::vector<EventHandle> sources;
    for (const auto& host : hosts_) sources.push_back(host->EventDescriptor());
    events_ = std::make_unique<EventMerge>(sources);
}

CompositeHidHost::~CompositeHidHost() = default;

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

std::optional<std::string> CompositeHidHost::PeekDevice(const std::string& path) {
    HidHost* owner = nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto it = ownerOfPath_.find(path);
        if (it != ownerOfPath_.end()) owner = it->second;
    }
    if (owner) return owner->PeekDevice(path);
    for (const auto& host : hosts_) {
        if (auto device = host->PeekDevice(path)) return device;
    }
    return std::nullopt;
}

HidInterfaceInfo CompositeHidHost::DescribeInterface(const std::string& path) {
    HidHost* owner = nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto it = ownerOfPath_.find(path);
        if (it != ownerOfPath_.end()) owner = it->second;
    }
    if (owner) return owner->DescribeInterface(path);
    for (const auto& host : hosts_) {
        HidInterfaceInfo info = host->DescribeInterface(path);
        if (info.vendorId || info.interfaceNumber || !info.productName.empty()) return info;
    }
    return {};
}

EventHandle CompositeHidHost::EventDescriptor() {
    return events_->Handle();
}

std::vector<DeviceEvent> CompositeHidHost::TakeDeviceEvents() {
    std::vector<DeviceEvent> all;
    events_->BeginTake();
    for (const auto& host : hosts_) {
        for (auto& event : host->TakeDeviceEvents()) all.push_back(std::move(event));
    }
    events_->EndTake();
    return all;
}

}  // namespace tarsel
