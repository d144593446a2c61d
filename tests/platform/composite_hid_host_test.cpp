/*
 * Builds composite hosts from simulated ones and checks that callers can treat them as a single
 * host. Paths, opening, attributes and descriptions are asked for by path alone, so the composite
 * has to find the host behind each path. Device events travel the other way: a change in one
 * member host signals the composite's handle, and taking the events clears it. The last test adds
 * a minimal host that knows only IDs, to show what a description falls back to.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/composite_hid_host.h"
#include "sim/sim_hid_host.h"

namespace tarsel {
namespace {

using ::testing::ElementsAre;

// Whether the host's event handle is signalled now.
bool Readable(EventHandle handle) {
    // A zero timeout makes this a poll, so it can also show that nothing is pending.
    return WaitForEventHandle(handle, std::chrono::milliseconds(0));
}

// Whether it becomes signalled soon (on Windows a thread of the host passes the signal on).
bool BecomesReadable(EventHandle handle) {
    return WaitForEventHandle(handle, std::chrono::milliseconds(5000));
}

TEST(CompositeHidHost, ListsOpensAndMergesEventsOfEveryHost) {
    auto first = std::make_shared<sim::SimHidHost>();
    auto second = std::make_shared<sim::SimHidHost>();
    first->AddInterface("a:0", 0x5131, 0x2007);
    second->AddInterface("b:0", 0x0483, 0x572B);
    CompositeHidHost host({first, second});

    // ElementsAre compares order too: paths must come in the order the hosts were given to the
    // constructor.
    EXPECT_THAT(host.EnumeratePaths(), ElementsAre("a:0", "b:0"));
    const OpenResult opened = host.Open("b:0");
    ASSERT_TRUE(opened.port);
    EXPECT_EQ(opened.port->Attributes()->productId, 0x572B);
    EXPECT_EQ(host.Open("nowhere").error, OpenError::NotFound);

    // Adding the interfaces must leave nothing pending here, otherwise the signal awaited below
    // would not prove that the unplugging caused it.
    EXPECT_FALSE(Readable(host.EventDescriptor()));
    second->Unplug("b:0");
    EXPECT_TRUE(BecomesReadable(host.EventDescriptor()));
    const auto events = host.TakeDeviceEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, DeviceEventKind::Removal);
    EXPECT_THAT(events[0].name, ::testing::HasSubstr("VID_0483&PID_572B"));
    // Polled without a grace period: the signal must already be gone when TakeDeviceEvents
    // returns.
    EXPECT_FALSE(Readable(host.EventDescriptor()));
}

TEST(CompositeHidHost, AsksTheHostThatHasThePathForItsAttributes) {
    auto first = std::make_shared<sim::SimHidHost>();
    auto second = std::make_shared<sim::SimHidHost>();
    first->AddInterface("a:0", 0x5131, 0x2007);
    second->AddInterface("b:0", 0x0483, 0x572B);
    // Open is refused for this path, so the attributes below must be obtained without it.
    second->SetOpenable("b:0", false, OpenError::AccessDenied);
    CompositeHidHost host({first, second});

    // Also before the paths were listed, and for an interface that cannot be opened.
    const auto attributes = host.PeekAttributes("b:0");
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->vendorId, 0x0483);
    EXPECT_EQ(attributes->productId, 0x572B);
    host.EnumeratePaths();
    EXPECT_EQ(host.PeekAttributes("a:0")->productId, 0x2007);
    EXPECT_FALSE(host.PeekAttributes("nowhere"));
    // The path was listed and peeked at before, so an answer remembered from then would fail here.
    first->Unplug("a:0");
    EXPECT_FALSE(host.PeekAttributes("a:0"));
}

// A host that can only peek at IDs, as a backend without a description of its own.
class PeekOnlyHost final : public HidHost {
  public:
    // DescribeInterface is not overridden, so the inherited one answers for p:0.
    std::vector<std::string> EnumeratePaths() override { return {"p:0"}; }
    OpenResult Open(const std::string&) override { return {nullptr, OpenError::NotFound}; }
    EventHandle EventDescriptor() override { return kNoEventHandle; }
    std::vector<DeviceEvent> TakeDeviceEvents() override { return {}; }
    std::optional<HidAttributes> PeekAttributes(const std::string& path) override {
        if (path != "p:0") return std::nullopt;
        return HidAttributes{0x5131, 0x2007, 0x0106};
    }
};

TEST(CompositeHidHost, DescribesAnInterfaceThroughTheHostThatHasIt) {
    auto sim = std::make_shared<sim::SimHidHost>();
    sim->AddInterface("a:0", 0x5131, 0x2007);
    sim->AddInterface("a:1", 0x0483, 0x572B);
    sim->AddInterface("a:2", 0x5131, 0x2007);
    auto peekOnly = std::make_shared<PeekOnlyHost>();
    CompositeHidHost host({sim, peekOnly});

    // Numbers count from 0 among interfaces with equal IDs: a:0 is 0 and a:2 is 1, while a:1 has
    // other IDs and starts again at 0.
    const HidInterfaceInfo second = host.DescribeInterface("a:2");
    EXPECT_EQ(second.vendorId, std::optional<std::uint16_t>(0x5131));
    EXPECT_EQ(second.productId, std::optional<std::uint16_t>(0x2007));
    EXPECT_EQ(second.interfaceNumber, std::optional<int>(1)) << "the second with these IDs";
    EXPECT_EQ(second.productName, "Virtual card reader");
    // A known "no", unlike the empty value expected for p:0 below, which means not known.
    EXPECT_EQ(second.keyboardOrMouse, std::optional<bool>(false));
    EXPECT_EQ(host.DescribeInterface("a:1").interfaceNumber, std::optional<int>(0));

    // A host without a description of its own still tells the IDs, and nothing more.
    const HidInterfaceInfo peeked = host.DescribeInterface("p:0");
    EXPECT_EQ(peeked.vendorId, std::optional<std::uint16_t>(0x5131));
    EXPECT_EQ(peeked.productId, std::optional<std::uint16_t>(0x2007));
    EXPECT_FALSE(peeked.interfaceNumber);
    EXPECT_TRUE(peeked.productName.empty());
    EXPECT_FALSE(peeked.keyboardOrMouse);

    // An unknown path yields a description without IDs, and an unplugged one must look the same.
    EXPECT_FALSE(host.DescribeInterface("nowhere").vendorId);
    sim->Unplug("a:0");
    EXPECT_FALSE(host.DescribeInterface("a:0").vendorId);
}

}  // namespace
}  // namespace tarsel
