#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "link/activity_log.h"
#include "platform/hid_host.h"
#include "sim/sim_hid_host.h"
#include "support/scripted_port.h"

namespace tarsel::test {

// One virtual reader, opened; the activity log goes to a temporary directory.
class VirtualReaderTest : public ::testing::Test {
  protected:
    void SetUp() override { Open(9); }
    void TearDown() override {
        handle.Close();
        LogOverrideExecutableDirectory(std::nullopt);
    }

    void Open(int reportLength) {
        LogOverrideExecutableDirectory(logDir.Path());
        host = std::make_shared<sim::SimHidHost>();
        reader = host->AddInterface("sim:0", 0x5131, 0x2007);
        reader->SetReportLength(reportLength);
        handle = DeviceHandle(host->Open("sim:0").port);
        ASSERT_TRUE(handle);
    }

    // Everything the host wrote, report IDs stripped: the frame followed by the zero fill of its
    // last report.
    Bytes SentBytes() const {
        Bytes sent;
        for (const Bytes& report : reader->WrittenReports()) {
            EXPECT_EQ(report.at(0), 0) << "report ID";
            sent.insert(sent.end(), report.begin() + 1, report.end());
        }
        return sent;
    }

    // Checks that exactly frame went out, in as few reports as it needs.
    void ExpectSent(const Bytes& frame, int reportLength = 9) const {
        const Bytes sent = SentBytes();
        ASSERT_GE(sent.size(), frame.size());
        EXPECT_EQ(Bytes(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(frame.size())),
                  frame);
        EXPECT_TRUE(std::all_of(sent.begin() + static_cast<std::ptrdiff_t>(frame.size()),
                                sent.end(), [](std::uint8_t b) { return b == 0; }))
            << "zero fill after the frame";
        EXPECT_LT(sent.size() - frame.size(), static_cast<std::size_t>(reportLength - 1))
            << "no report beyond the one holding the last frame byte";
        for (const Bytes& report : reader->WrittenReports()) {
            EXPECT_EQ(report.size(), static_cast<std::size_t>(reportLength));
        }
    }

    TempDir logDir;
    std::shared_ptr<sim::SimHidHost> host;
    std::shared_ptr<sim::VirtualReader> reader;
    DeviceHandle handle;
};

// Zero bytes, to write long literal frames compactly.
inline Bytes Zeros(std::size_t count) {
    return Bytes(count, 0);
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace tarsel::test
