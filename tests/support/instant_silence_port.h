#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "support/scripted_port.h"

namespace tarsel::test {

// Hands every read to a scripted port without waiting, so a scripted reader falls silent at once
// instead of at the end of a real time-out. Records the time-out each read asked for, and runs
// beforeRead (when set) as each read starts, to look at the world while an exchange blocks.
class InstantSilencePort final : public HidPort {
  public:
    explicit InstantSilencePort(std::shared_ptr<ScriptedPort> inner) : inner_(std::move(inner)) {}

    std::optional<HidCaps> Capabilities() override { return inner_->Capabilities(); }
    std::optional<HidAttributes> Attributes() override { return inner_->Attributes(); }
    IoStatus WriteReport(std::span<const std::uint8_t> report,
                         std::chrono::milliseconds timeout) override {
        return inner_->WriteReport(report, timeout);
    }
    ReadResult ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                          CancelToken* cancel) override {
        readTimeouts.push_back(timeout);
        if (beforeRead) beforeRead();
        return inner_->ReadReport(buffer, std::chrono::milliseconds{0}, cancel);
    }
    void Close() override { inner_->Close(); }

    std::vector<std::chrono::milliseconds> readTimeouts;
    std::function<void()> beforeRead;

  private:
    std::shared_ptr<ScriptedPort> inner_;
};

}  // namespace tarsel::test
