// The Windows backend's own behaviour, without a device: errors, event names and the handle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/windows/win32_hid.h"
#include "platform/windows/windows_hid_host.h"

namespace tarsel {
namespace {

using ::testing::HasSubstr;

TEST(WindowsHidHost, AMissingInterfaceIsNotFound) {
    WindowsHidHost host;
    const OpenResult opened = host.Open(
        "\\\\?\\hid#vid_5131&pid_2007#0&0000&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
    EXPECT_EQ(opened.port, nullptr);
    EXPECT_EQ(opened.error, OpenError::NotFound);
    EXPECT_FALSE(host.PeekAttributes("\\\\?\\hid#nothing-here").has_value());
}

TEST(WindowsHidHost, EventsCarryUpperCaseIdsAndClearTheHandleWhenTaken) {
    WindowsHidHost host;
    ASSERT_NE(host.EventDescriptor(), kNoEventHandle);
    EXPECT_FALSE(WaitForEventHandle(host.EventDescriptor(), std::chrono::milliseconds(0)));
    host.Notify(DeviceEventKind::Arrival, L"\\\\?\\hid#vid_5131&pid_2007#7&1a2b&0&0000#{guid}");
    host.Notify(DeviceEventKind::Removal, L"\\\\?\\HID#VID_0483&PID_572b#8&1&0&0001#{guid}");
    EXPECT_TRUE(WaitForEventHandle(host.EventDescriptor(), std::chrono::milliseconds(0)));
    const auto events = host.TakeDeviceEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, DeviceEventKind::Arrival);
    EXPECT_THAT(events[0].name, HasSubstr("VID_5131&PID_2007"));
    EXPECT_EQ(events[1].kind, DeviceEventKind::Removal);
    EXPECT_THAT(events[1].name, HasSubstr("VID_0483&PID_572B"));
    EXPECT_FALSE(WaitForEventHandle(host.EventDescriptor(), std::chrono::milliseconds(0)));
    EXPECT_TRUE(host.TakeDeviceEvents().empty());
}

TEST(WindowsHidHost, KeyboardsAndMiceAreTheSystems) {
    const struct {
        USAGE page;
        USAGE usage;
        bool held;
    } cases[] = {
        {0x01, 0x06, true},     // keyboard
        {0x01, 0x07, true},     // keypad
        {0x01, 0x02, true},     // mouse
        {0x01, 0x01, true},     // pointer
        {0x01, 0x05, false},    // game pad
        {0xFF00, 0x01, false},  // a vendor page, as the readers' command interface
        {0x0C, 0x01, false},    // consumer control
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.page << ":" << c.usage);
        EXPECT_EQ(windows_hid::IsHeldBySystem(c.page, c.usage), c.held);
    }
}

// wine's HID devices ignore the sharing mode, so a reader held by another program cannot be
// shown there: the refusal is checked at the step that turns the system's answer into the
// host's (the command line's wording of InUse is tested with the virtual reader's host).
TEST(WindowsHidHost, ASharingViolationIsAReaderInUse) {
    const struct {
        DWORD error;
        OpenError expected;
    } cases[] = {
        {ERROR_SHARING_VIOLATION, OpenError::InUse},
        {ERROR_ACCESS_DENIED, OpenError::AccessDenied},
        {ERROR_FILE_NOT_FOUND, OpenError::NotFound},
        {ERROR_PATH_NOT_FOUND, OpenError::NotFound},
        {ERROR_DEVICE_NOT_CONNECTED, OpenError::NotFound},
        {ERROR_BAD_DEVICE, OpenError::NotFound},
        {ERROR_GEN_FAILURE, OpenError::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(windows_hid::OpenErrorOf(c.error), c.expected);
    }
}

}  // namespace
}  // namespace tarsel
