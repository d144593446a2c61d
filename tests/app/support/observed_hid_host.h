/*
 * Stands between the code under test and a real or simulated HidHost, so that a test can follow
 * and time the traffic. Open wraps the port it gets from the inner host in a Port, which forwards
 * the calls and adds the count and the hook. The host and its ports share both through shared
 * pointers: one count covers all ports, and a hook set later also reaches ports that are already
 * open.
 */
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/hid_host.h"

namespace tarsel::test {

// Passes everything to another host and counts the report reads started on its ports, so that a
// test can tell which step of its pass the listening worker is in.
class ObservedHidHost final : public HidHost {
  public:
    explicit ObservedHidHost(std::shared_ptr<HidHost> inner) : inner_(std::move(inner)) {}

    // The count goes up before the read begins and never goes back. A value of 2 means that the
    // second read has been started, not that it has returned. It is atomic because reads may run
    // on another thread than the test.
    int ReadsStarted() const { return reads_->load(); }
    // Runs on the writing thread before every report written to a port (empty: nothing).
    void OnWrite(std::function<void()> hook) { *writeHook_ = std::move(hook); }

    std::vector<std::string> EnumeratePaths() override { return inner_->EnumeratePaths(); }
    OpenResult Open(const std::string& path) override {
        OpenResult result = inner_->Open(path);
        // A result without a port is returned as the inner host gave it.
        if (result.port) {
            result.port = std::make_shared<Port>(std::move(result.port), reads_, writeHook_);
        }
        return result;
    }
    EventHandle EventDescriptor() override { return inner_->EventDescriptor(); }
    std::vector<DeviceEvent> TakeDeviceEvents() override { return inner_->TakeDeviceEvents(); }
    std::optional<HidAttributes> PeekAttributes(const std::string& path) override {
        return inner_->PeekAttributes(path);
    }
    HidInterfaceInfo DescribeInterface(const std::string& path) override {
        return inner_->DescribeInterface(path);
    }

  private:
    class Port final : public HidPort {
      public:
        Port(std::shared_ptr<HidPort> inner, std::shared_ptr<std::atomic<int>> reads,
             std::shared_ptr<std::function<void()>> writeHook)
            : inner_(std::move(inner)),
              reads_(std::move(reads)),
              writeHook_(std::move(writeHook)) {}
        std::optional<HidCaps> Capabilities() override { return inner_->Capabilities(); }
        std::optional<HidAttributes> Attributes() override { return inner_->Attributes(); }
        IoStatus WriteReport(std::span<const std::uint8_t> report,
                             std::chrono::milliseconds timeout) override {
            // The hook runs first, so whatever it does happens before the inner port gets the
            // report. Calling an empty std::function would throw, hence the test.
            if (*writeHook_) (*writeHook_)();
            return inner_->WriteReport(report, timeout);
        }
        ReadResult ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                              CancelToken* cancel) override {
            ++*reads_;
            return inner_->ReadReport(buffer, timeout, cancel);
        }
        void Close() override { inner_->Close(); }

      private:
        std::shared_ptr<HidPort> inner_;
        std::shared_ptr<std::atomic<int>> reads_;
        std::shared_ptr<std::function<void()>> writeHook_;
    };

    std::shared_ptr<HidHost> inner_;
    std::shared_ptr<std::atomic<int>> reads_ = std::make_shared<std::atomic<int>>(0);
    // The pointer stays the same for the host's whole life and OnWrite replaces only the function
    // behind it. A new pointer would leave open ports with the old hook.
    std::shared_ptr<std::function<void()>> writeHook_ = std::make_shared<std::function<void()>>();
};

}  // namespace tarsel::test
