#pragma once

#include <chrono>
#include <memory>
#include <thread>

#include "platform/cancel_token.h"
#include "sim/virtual_reader.h"

namespace tarsel::sim {

// Someone at the virtual reader, for a trial without hardware: every period a sample card is
// swiped and a sample iButton touched, from a thread of its own, until this is destroyed. Kept
// apart from the firmware model, which acts only when told, so that tests stay in charge of
// every event.
class DemoActivity {
  public:
    static constexpr std::chrono::milliseconds kDefaultPeriod{2000};

    explicit DemoActivity(std::shared_ptr<VirtualReader> reader,
                          std::chrono::milliseconds period = kDefaultPeriod);
    ~DemoActivity();
    DemoActivity(const DemoActivity&) = delete;
    DemoActivity& operator=(const DemoActivity&) = delete;

  private:
    void Run();

    std::shared_ptr<VirtualReader> reader_;
    std::chrono::milliseconds period_;
    CancelToken stop_;
    std::thread thread_;
};

}  // namespace tarsel::sim
