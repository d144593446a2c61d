#include "link/hid_enum.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/hid_host_registry.h"

namespace tarsel {
namespace {

using Paths = std::vector<std::string>;

// A host whose interfaces are a table: which paths it lists (repeats allowed), which of them
// open, and what attributes they answer. It counts the ports still open.
class TableHost final : public HidHost {
  public:
    struct Interface {
        bool opens = true;
        std::optional<HidAttributes> attributes;
        OpenError refusal = OpenError::AccessDenied;  // why it does not open
    };

    Paths listed;
    std::map<std::string, Interface> interfaces;
    int openPorts = 0;
    std::function<void()> beforeFirstOpen;

    std::vector<std::string> EnumeratePaths() override { return listed; }

    OpenResult Open(const std::string& path) override {
        if (beforeFirstOpen) std::exchange(beforeFirstOpen, nullptr)();
        const auto found = interfaces.find(path);
        if (found == interfaces.end()) return {nullptr, OpenError::NotFound};
        if (!found->second.opens) return {nullptr, found->second.refusal};
        ++openPorts;
        return {std::make_shared<Port>(found->second.attributes, openPorts), OpenError::None};
    }

    EventHandle EventDescriptor() override { return kNoEventHandle; }
    std::vector<DeviceEvent> TakeDeviceEvents() override { return {}; }
    std::optional<HidAttributes> PeekAttributes(const std::string& path) override {
        const auto found = interfaces.find(path);
        return found == interfaces.end() ? std::nullopt : found->second.attributes;
    }

  private:
    class Port final : public HidPort {
      public:
        Port(std::optional<HidAttributes> attributes, int& openPorts)
            : attributes_(attributes), openPorts_(openPorts) {}
        ~Port() override { Close(); }
        std::optional<HidCaps> Capabilities() override { return std::nullopt; }
        std::optional<HidAttributes> Attributes() override {
            return open_ ? attributes_ : std::nullopt;
        }
        IoStatus WriteReport(std::span<const std::uint8_t>, std::chrono::milliseconds) override {
            return IoStatus::Failed;
        }
        ReadResult ReadReport(std::span<std::uint8_t>, std::chrono::milliseconds,
                              CancelToken*) override {
            return {IoStatus::Failed, 0};
        }
        void Close() override {
            if (open_) --openPorts_;
            open_ = false;
        }

      private:
        std::optional<HidAttributes> attributes_;
        int& openPorts_;
        bool open_ = true;
    };
};

class HidEnumDevicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const HidAttributes reader{0x5131, 0x2007, 0x0100};
        const HidAttributes other{0x0483, 0x572B, 0x0200};
        host->listed = {"/dev/hidraw4", "/dev/hidraw1", "/dev/hidraw2", "/dev/hidraw4",
                        "/dev/hidraw3", "/dev/hidraw5", "/dev/hidraw0"};
        host->interfaces = {
            {"/dev/hidraw4", {true, reader}},
            {"/dev/hidraw1", {true, other}},
            {"/dev/hidraw2", {true, reader}},
            {"/dev/hidraw3", {false, reader}},       // held exclusively elsewhere
            {"/dev/hidraw5", {true, std::nullopt}},  // attributes cannot be read
            // /dev/hidraw0 is listed but gone by the time it is opened
        };
        UseHidHost(host);
    }
    void TearDown() override { UseHidHost(nullptr); }

    std::shared_ptr<TableHost> host = std::make_shared<TableHost>();
};

TEST_F(HidEnumDevicesTest, ListsMatchesOnceInEnumerationOrderAndClosesEveryPort) {
    EXPECT_EQ(HidEnumDevices(0x2007, 0x5131), (Paths{"/dev/hidraw4", "/dev/hidraw2"}));
    EXPECT_EQ(host->openPorts, 0);
    EXPECT_EQ(HidEnumDevices(0x572B, 0x0483), Paths{"/dev/hidraw1"});
    EXPECT_EQ(host->openPorts, 0);
}

TEST_F(HidEnumDevicesTest, MatchesOnlyTheProductFirstAndWithinSixteenBits) {
    EXPECT_EQ(HidEnumDevices(0x5131, 0x2007), Paths{});  // vendor first: no match
    EXPECT_EQ(HidEnumDevices(0x12007, 0x5131), Paths{});
    EXPECT_EQ(HidEnumDevices(0x2007, 0x15131), Paths{});
    EXPECT_EQ(HidEnumDevices(-1, -1), Paths{});
}

TEST_F(HidEnumDevicesTest, TheWholeWalkStaysOnTheHostItBeganWith) {
    // Another host is chosen while the walk is under way.
    host->beforeFirstOpen = [] { UseHidHost(std::make_shared<TableHost>()); };
    EXPECT_EQ(HidEnumDevices(0x2007, 0x5131), (Paths{"/dev/hidraw4", "/dev/hidraw2"}));
    EXPECT_EQ(host->openPorts, 0);
}

// A reader in use (by this program itself, looking again after a hot-plug, or by another one)
// is still present and listed; one this user may not open is not.
TEST_F(HidEnumDevicesTest, AReaderInUseIsStillListed) {
    host->interfaces["/dev/hidraw2"].opens = false;
    host->interfaces["/dev/hidraw2"].refusal = OpenError::InUse;
    EXPECT_EQ(HidEnumDevices(0x2007, 0x5131), (Paths{"/dev/hidraw4", "/dev/hidraw2"}));
    host->interfaces["/dev/hidraw2"].refusal = OpenError::AccessDenied;
    EXPECT_EQ(HidEnumDevices(0x2007, 0x5131), Paths{"/dev/hidraw4"});
    EXPECT_EQ(host->openPorts, 0);
}

TEST(HidEnumDevicesWithoutHost, FindsNothing) {
    UseHidHost(nullptr);
    EXPECT_EQ(HidEnumDevices(0x2007, 0x5131), Paths{});
}

}  // namespace
}  // namespace tarsel
