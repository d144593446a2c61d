// tarselctl's commands in process, against virtual readers the test sets up: several readers,
// one that may not be opened, one that takes a setting without acting on it, and swipes.
#include "cli/tarselctl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/activity_log.h"
#include "platform/system.h"
#include "profile/profile.h"
#include "sim/sim_hid_host.h"
#include "support/scripted_port.h"

namespace tarsel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

// A profile far from the factory settings in every field.
constexpr const char* kCustomProfile = R"({
  "version": 1,
  "msr": {
    "interface": "hid-custom", "dataFormat": "binary", "readMode": "command",
    "tracks": {
      "track1": { "output": true, "startSentinel": "%", "endSentinel": "?" },
      "track2": { "output": false, "startSentinel": "", "endSentinel": { "hex": "A7" } },
      "track3": { "output": true, "startSentinel": "+", "endSentinel": "?" }
    },
    "endChar": "0D",
    "beep": { "onGoodRead": false, "onBadRead": true, "frequency": 200 },
    "speed": 7,
    "decode": { "iso": true, "aamva": false, "cadmv": false, "raw": true, "jis2": false },
    "filter": { "way": "position-range",
      "track1": { "start": 5, "end": 0 }, "track2": { "start": 0, "end": 12 },
      "track3": { "start": 0, "end": 37 } },
    "deviceId": "0B0C"
  },
  "ibutton": {
    "interface": "hid-custom", "numberFormat": "decimal", "beep": false, "familyCode": true,
    "crc": false, "endChar": "tab", "filter": { "start": "10", "end": "7F" },
    "withdraw": { "hex": "C4E3BAC3" }, "prefix": "卡号", "suffix": "#"
  }
}
)";

// The blocks that profile stands for.
const Bytes kCustomMsr = {0x19, 0x25, 0x3F, 0x00, 0xA7, 0x2B, 0x3F, 0x05, 0x0D, 0x02, 0x07,
                          0x09, 0x03, 0x05, 0x00, 0x00, 0x0C, 0x00, 0x25, 0x0B, 0x0C, 0xC8};
// The block is 54 bytes, the length the short-reply tests expect in their messages. The profile's
// withdraw bytes C4 E3 BA C3 follow a 04, and its prefix (six UTF-8 bytes) and suffix (23, "#")
// are announced by the pair 06 01. The room each text leaves over is zero, and it counts too,
// because the tests compare whole blocks.
const Bytes kCustomIButton = {
    0x03, 0x02, 0x2B, 0x00, 0x10, 0x7F, 0x04, 0xC4, 0xE3, 0xBA, 0xC3, 0,    0, 0, 0, 0, 0, 0,
    0,    0,    0,    0,    0x06, 0x01, 0xE5, 0x8D, 0xA1, 0xE5, 0x8F, 0xB7, 0, 0, 0, 0, 0, 0,
    0,    0,    0,    0x23, 0,    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 0};

// The blocks that profile stands for on a reader that keeps its own device ID (1A2B).
const Bytes kCustomMsrOwnId = {0x19, 0x25, 0x3F, 0x00, 0xA7, 0x2B, 0x3F, 0x05, 0x0D, 0x02, 0x07,
                               0x09, 0x03, 0x05, 0x00, 0x00, 0x0C, 0x00, 0x25, 0x1A, 0x2B, 0xC8};

// One open port of HookedHost: every output report first passes the host's hook.
class HookedPort final : public HidPort {
  public:
    // The port shares ownership of the wrapped one. The hook is kept as a callable, not as the
    // action itself, so a test may change what happens at a write after the port was opened.
    HookedPort(std::shared_ptr<HidPort> port, std::function<void()> beforeWrite)
        : port_(std::move(port)), beforeWrite_(std::move(beforeWrite)) {}
    std::optional<HidCaps> Capabilities() override { return port_->Capabilities(); }
    std::optional<HidAttributes> Attributes() override { return port_->Attributes(); }
    IoStatus WriteReport(std::span<const std::uint8_t> report,
                         std::chrono::milliseconds timeout) override {
        // The hook runs before the report reaches the reader. An action can therefore queue a
        // reply that the reader will use for this very frame, or cancel while the frame is still
        // incomplete. Run after the write, it would come too late for a frame of one report.
        beforeWrite_();
        return port_->WriteReport(report, timeout);
    }
    // Reads go through without a hook, and the cancel token is handed on, so a wait in the wrapped
    // port can still be ended from outside.
    ReadResult ReadReport(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout,
                          CancelToken* cancel) override {
        return port_->ReadReport(buffer, timeout, cancel);
    }
    void Close() override { port_->Close(); }

  private:
    std::shared_ptr<HidPort> port_;
    // In HookedHost this is a lambda that holds the host's plain pointer, so a port must not write
    // once its host is gone.
    std::function<void()> beforeWrite_;
};

// The virtual readers' host with a hook ahead of every output report, so that a test can act at
// an exact moment of an exchange: raise an interrupt in the middle of a frame, or make the
// reader answer the next command oddly.
class HookedHost final : public HidHost {
  public:
    // The inner host stays shared with the fixture: tests add readers and change their state
    // there, while the program under test sees them through this wrapper.
    explicit HookedHost(std::shared_ptr<sim::SimHidHost> inner) : inner_(std::move(inner)) {}
    // Starts as a function that does nothing, since the ports call it unchecked and calling an
    // empty std::function throws. It is looked up at each write, so assigning a new one also
    // affects ports already open.
    std::function<void()> beforeWrite = [] {};

    std::vector<std::string> EnumeratePaths() override { return inner_->EnumeratePaths(); }
    OpenResult Open(const std::string& path) override {
        OpenResult opened = inner_->Open(path);
        // A failed open has no port to wrap. It goes back as it is, so the reason for the failure
        // reaches the command.
        if (opened.port)
            opened.port = std::make_shared<HookedPort>(opened.port, [this] { beforeWrite(); });
        return opened;
    }
    EventHandle EventDescriptor() override { return inner_->EventDescriptor(); }
    std::vector<DeviceEvent> TakeDeviceEvents() override { return inner_->TakeDeviceEvents(); }
    std::optional<HidAttributes> PeekAttributes(const std::string& path) override {
        return inner_->PeekAttributes(path);
    }
    std::optional<HidLocation> PeekLocation(const std::string& path) override {
        return inner_->PeekLocation(path);
    }

    // As a host that tells a USB device by its own ID rather than by a port, and ignores case
    // in names (the Windows one): the interfaces' devices, and whether case counts.
    std::map<std::string, std::string> devices;
    // Off by default, so names compare exactly unless a test asks for the other behaviour.
    bool namesIgnoreCase = false;
    // Answers from the map above and does not ask the inner host. A path that is not listed gives
    // no device, so tests that leave the map empty run as on a host that cannot tell devices apart
    // this way.
    std::optional<std::string> PeekDevice(const std::string& path) override {
        const auto device = devices.find(path);
        if (device == devices.end()) return std::nullopt;
        return device->second;
    }
    bool SameName(const std::string& a, const std::string& b) override {
        if (!namesIgnoreCase) return a == b;
        // The sizes must be compared first: this form of std::equal reads as many characters from
        // b as a has, and would run past the end of a shorter b.
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   // toupper is undefined for negative values other than EOF, and a plain char
                   // above 7F may be negative, hence the cast.
                   return std::toupper(static_cast<unsigned char>(x)) ==
                          std::toupper(static_cast<unsigned char>(y));
               });
    }

  private:
    std::shared_ptr<sim::SimHidHost> inner_;
};

// What a reader this user may not open is said to need: the udev rule where a rule grants
// access (Linux), the administrator where the system's own policy decides (Windows).
std::string DeniedText() {
    // Asked at run time, so that the expected text follows the same rule as the machine the test
    // runs on. Callers add the reader's path in front and the line end behind.
    if (MachineHidAccessControl() == HidAccessControl::UdevRule) {
        return "permission denied - needs the udev rule 70-tarsel-demo.rules, which the package "
               "installs in "
               "/usr/lib/udev/rules.d (without the package: see README)";
    }
    return "permission denied - the system refuses this user access to the reader (a security or "
           "device-installation policy); ask the administrator of this computer";
}

// The frames of an apply, in order: what the reader holds, both blocks sent, both read back.
enum ApplyFrame {
    // The values serve as frame numbers for AtFrame and must run from 0 without a gap in the order
    // apply sends: kReadMsr is 0, kApplyMsr 2, kReadBackIButton 5. The interrupt tests also
    // compute the number of frames received from them, as value plus one.
    kReadMsr,
    kReadIButton,
    kApplyMsr,
    kApplyIButton,
    kReadBackMsr,
    kReadBackIButton
};

// Runs the whole program in process. A test sets up virtual readers in host_, calls Run with a
// command line, then checks the exit status, both output streams and what the readers received or
// now hold. GoogleTest builds a new fixture for each test, so readers, streams and the cancel
// token start fresh.
class TarselctlTest : public ::testing::Test {
  protected:
    // Sends the activity log into the test's own directory, which lets a test check that a command
    // logged nothing.
    void SetUp() override { LogOverrideExecutableDirectory(dir_.Path()); }
    // The override belongs to the process, not to the fixture. It is lifted here because TearDown
    // runs before dir_ is destroyed, and later tests must not log into a directory of this one.
    void TearDown() override { LogOverrideExecutableDirectory(std::nullopt); }

    // The USB IDs 5131:2007 are what makes the program take the interface for one of its readers.
    // Tests that need a foreign device call AddInterface with other IDs.
    std::shared_ptr<sim::VirtualReader> AddReader(const std::string& path) {
        return host_->AddInterface(path, 0x5131, 0x2007);
    }

    // Returns the exit status and leaves the output in out_ and err_. These are emptied first, so
    // each expectation sees the last call alone. in_ and stop_ are not reset: a second call goes
    // on with the input stream's state, and a cancelled token stays cancelled. The strings behind
    // args must outlive the call.
    int Run(std::vector<const char*> args) {
        out_.str("");
        err_.str("");
        args.insert(args.begin(), "tarselctl");
        cli::Environment environment;
        environment.out = &out_;
        environment.err = &err_;
        environment.in = &in_;
        // Each call hands out the same host, whatever the options say. Settings and received
        // frames therefore persist from one Run to the next, which the tests that run a command
        // twice count on.
        environment.makeHost = [this](const cli::SimulateOptions*) -> std::shared_ptr<HidHost> {
            return hooked_;
        };
        environment.interrupt = &stop_;
        // Read through the fixture when the program asks, so a test can set another status before
        // it calls Run.
        environment.interruptStatus = [this] { return interruptStatus_; };
        // A fixed clock makes the time stamps of listen predictable: 1796052771123 ms after the
        // epoch is 2026-11-30T15:32:51.123Z.
        environment.now = [] {
            return std::chrono::system_clock::time_point(std::chrono::milliseconds(1796052771123));
        };
        return cli::RunTarselctl(static_cast<int>(args.size()), args.data(), environment);
    }

    // Binary mode keeps line ends as given on every platform. The stream is a temporary, so the
    // file is flushed and closed at the end of that statement, before a command opens it. An
    // existing file of that name is overwritten.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Does action once, just before the first report of the reader's frame number `frame`
    // (counted from 0) goes out.
    void AtFrame(const std::shared_ptr<sim::VirtualReader>& reader, std::size_t frame,
                 std::function<void()> action) {
        // Actions are kept by frame number, so a test can prepare several for one reader. A second
        // action for the same frame replaces the first.
        actions_[frame] = std::move(action);
        // The hook counts the frames of the reader given last. With several readers, give all
        // actions of a test to the same one, or the earlier ones will be looked up by the wrong
        // count.
        hooked_->beforeWrite = [this, reader] {
            // The count of frames received so far is the number of the frame about to go out: with
            // two complete, the next report belongs to frame 2. It stays the same while a longer
            // frame is still being written.
            const auto due = actions_.find(reader->ReceivedFrames().size());
            if (due == actions_.end()) return;
            // The action is taken out and erased before it runs. Otherwise it would run again at
            // the frame's next report, where the count is still the same; an apply of the iButton
            // block takes eight reports.
            const std::function<void()> act = std::move(due->second);
            actions_.erase(due);
            act();
        };
    }

    test::TempDir dir_;
    std::shared_ptr<sim::SimHidHost> host_ = std::make_shared<sim::SimHidHost>();
    // Built from host_, so it has to be declared after it: members are initialised in the order of
    // their declaration.
    std::shared_ptr<HookedHost> hooked_ = std::make_shared<HookedHost>(host_);
    std::map<std::size_t, std::function<void()>> actions_;
    std::istringstream in_;
    std::ostringstream out_;
    std::ostringstream err_;
    // Stands for the signal that interrupts the program. Once cancelled it stays so for the rest
    // of the test.
    CancelToken stop_;
    // 130 is the shell's convention for a program ended by SIGINT, 128 plus 2. One test uses 143,
    // 128 plus 15, as for SIGTERM.
    int interruptStatus_ = 130;
};

// The profile names device ID 0B0C, yet both readers end up with their own 1A2B: without
// --set-device-id an apply changes everything but the ID. The foreign device comes between the two
// readers, so passing over it must not end the run.
TEST_F(TarselctlTest, ApplyAllGivesOneLinePerReaderAndLeavesOtherDevicesAlone) {
    auto a = AddReader("sim:a");
    auto mouse = host_->AddInterface("sim:mouse", 0x046D, 0xC52B);
    auto b = AddReader("sim:b");
    const std::string profile = Write("custom.json", kCustomProfile);

    EXPECT_EQ(Run({"apply", "--all", profile.c_str()}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "sim:a: applied and verified\nsim:b: applied and verified\n");
    EXPECT_EQ(err_.str(), "");
    for (const auto& reader : {a, b}) {
        EXPECT_EQ(reader->Msr().ToBlock(), kCustomMsrOwnId);
        EXPECT_EQ(reader->IButton().ToBlock(), kCustomIButton);
    }
    EXPECT_TRUE(mouse->ReceivedFrames().empty());
}

TEST_F(TarselctlTest, ApplyAllReportsEachFailureAndGoesOn) {
    auto a = AddReader("sim:a");
    auto b = AddReader("sim:b");
    auto c = AddReader("sim:c");
    // Every command to this reader is now answered with "N". The first read already fails, and
    // apply must not send settings to a reader whose device ID it could not learn.
    b->SetReplyStatus('N');
    host_->SetOpenable("sim:c", false);
    const std::string profile = Write("custom.json", kCustomProfile);

    // One failure is enough for status 1, although sim:a succeeded. Successes go to standard
    // output and failures to standard error, so both streams are checked.
    EXPECT_EQ(Run({"apply", "--all", profile.c_str()}), 1);
    EXPECT_EQ(out_.str(), "sim:a: applied and verified\n");
    EXPECT_EQ(err_.str(),
              "tarselctl: sim:b: nothing was sent, since its settings could not be read first: "
              "reading the "
              "MSR settings failed (no answer, or refused)\n"
              "tarselctl: sim:c: " +
                  DeniedText() + "\n");
    EXPECT_EQ(a->Msr().ToBlock(), kCustomMsrOwnId);
    EXPECT_EQ(b->Msr(), sim::MsrSettings::Factory());
}

TEST_F(TarselctlTest, SeveralReadersNeedDevice) {
    AddReader("sim:a");
    auto b = AddReader("sim:b");
    sim::MsrSettings settings = sim::MsrSettings::Factory();
    // An ID unlike the factory's 1A2B shows in the output that the settings printed come from
    // sim:b and not from the first reader found.
    settings.deviceId = 0x0B0B;
    b->SetMsr(settings);

    // Ambiguity is a usage error, status 2, and the message lists the paths to choose from. Status
    // 1 is what the tests expect when a command was clear but failed.
    EXPECT_EQ(Run({"read"}), 2);
    EXPECT_EQ(err_.str(),
              "tarselctl: 2 readers present (sim:a, sim:b); pick one with --device PATH (see "
              "tarselctl --help)\n");
    EXPECT_EQ(out_.str(), "");

    EXPECT_EQ(Run({"--device", "sim:b", "read"}), 0) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr(R"("deviceId": "0B0B")"));
}

TEST_F(TarselctlTest, DeviceThatIsNoReaderIsNotTalkedTo) {
    AddReader("sim:a");
    auto mouse = host_->AddInterface("sim:mouse", 0x046D, 0xC52B);
    // Naming the device outright does not get round the ID check. The command used is one that
    // would write, so an empty list of frames shows that the refusal comes before the first
    // report.
    EXPECT_EQ(Run({"--device", "sim:mouse", "defaults"}), 1);
    EXPECT_EQ(err_.str(), "tarselctl: sim:mouse: not a known reader (USB 046D:C52B)\n");
    EXPECT_TRUE(mouse->ReceivedFrames().empty());
}

// The reader answers "Y" to the MSR apply-all without acting on it: only the read-back shows.
TEST_F(TarselctlTest, ReadBackThatDiffersNamesTheFields) {
    auto reader = AddReader("sim:a");
    // The reply is a complete frame: length 2, code 3D, status 59, which is "Y". A queued raw
    // reply replaces the reader's own handling of the command, so the block is acknowledged but
    // not stored, and the factory settings are still there at the read-back.
    AtFrame(reader, kApplyMsr, [reader] { reader->QueueRawReply({0x00, 0x02, 0x3D, 0x59}); });
    const std::string profile = Write("custom.json", kCustomProfile);

    // With --set-device-id the ID counts as a setting to be written. That is why msr.deviceId
    // turns up among the differences below, which it would not in a plain apply.
    EXPECT_EQ(Run({"apply", "--set-device-id", profile.c_str()}), 1);
    EXPECT_EQ(out_.str(), "");
    const std::string err = err_.str();
    EXPECT_THAT(
        err,
        testing::StartsWith(
            "tarselctl: sim:a: MSR settings verification failed: msr.interface is \"keyboard\" on "
            "the reader, \"hid-custom\" in the profile, msr.dataFormat is \"ascii\" on the reader, "
            "\"binary\" in the profile,"));
    // A byte that the profile gives as hex is quoted in the same form, while the reader's side
    // uses the plain character.
    EXPECT_THAT(
        err,
        HasSubstr(", msr.tracks.track2.endSentinel is \"?\" on the reader, {\"hex\":\"A7\"} in "
                  "the profile,"));
    EXPECT_THAT(err, HasSubstr(", msr.decode.aamva is true on the reader, false in the profile,"));
    EXPECT_THAT(err, HasSubstr(", msr.speed is 0 on the reader, 7 in the profile,"));
    // The way differs, so the boundaries have no value on the reader's side: bytes instead.
    EXPECT_THAT(
        err, HasSubstr(
                 ", msr.filter.track1.start is {\"hex\":\"00\"} on the reader, 5 in the profile,"));
    EXPECT_THAT(err,
                HasSubstr(", msr.deviceId is \"1A2B\" on the reader, \"0B0C\" in the profile,"));
    // The fields follow the order of the block. The beep frequency is its last byte, C8 or 200,
    // after the device ID 0B 0C, so it ends the MSR list and the iButton outcome comes next.
    EXPECT_THAT(
        err,
        HasSubstr(", msr.beep.frequency is 100 on the reader, 200 in the profile; iButton settings "
                  "applied and verified\n"));
    // The iButton block was stored and verified, so none of its fields may be named.
    EXPECT_THAT(err, testing::Not(HasSubstr("ibutton.")));
    // However many fields differ, one reader gives one line, so a script can count lines as
    // readers.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(TarselctlTest, ShortReadBackIsRefused) {
    auto reader = AddReader("sim:a");
    // A well-formed but short answer: length 4 covers the code 40, the status and two data bytes.
    // Framing alone would accept it, so it is the check against the 22 bytes of the block that has
    // to refuse it.
    reader->QueueRawReply({0x00, 0x04, 0x40, 0x59, 0x00, 0x25});
    EXPECT_EQ(Run({"read"}), 1);
    EXPECT_EQ(err_.str(),
              "tarselctl: sim:a: the reader returned 2 of the 22 bytes of its MSR settings\n");
    EXPECT_EQ(out_.str(), "");
}

TEST_F(TarselctlTest, SettingsNoProfileCarriesAreRefusedByName) {
    auto reader = AddReader("sim:a");
    sim::MsrSettings settings = sim::MsrSettings::Factory();
    // The reader can hold this value, but a profile allows 100 to 255. Writing it out would give a
    // file that could not be loaded again, so read refuses and names the field.
    settings.beepFrequency = 50;
    reader->SetMsr(settings);
    const std::string output = dir_.Path() + "/p.json";
    EXPECT_EQ(Run({"read", "-o", output.c_str()}), 1);
    EXPECT_EQ(
        err_.str(),
        "tarselctl: sim:a: its settings cannot be written as a profile: msr.beep.frequency: 50 is "
        "out of range (100 to 255)\n");
    // Opening for reading fails when there is no such file: the refusal must come before the
    // output file is created.
    EXPECT_FALSE(std::ifstream(output).good());
}

TEST_F(TarselctlTest, ListNamesTheReaderThatMayNotBeOpened) {
    auto a = AddReader("sim:a");
    // Unlike the usual 9, so the lengths printed must come from this reader and not from a
    // constant.
    a->SetReportLength(65);
    AddReader("sim:b");
    host_->SetOpenable("sim:b", false);

    // The readable reader is still listed in full. The status is 1 because the list is incomplete.
    EXPECT_EQ(Run({"list"}), 1);
    EXPECT_EQ(out_.str(),
              "sim:a  USB 5131:2007  reports in 65 out 65  version \"TSR-3 HID reader V1.06\"  "
              "device ID 1A2B\n");
    EXPECT_EQ(err_.str(), "tarselctl: sim:b: " + DeniedText() + "\n");

    EXPECT_EQ(Run({"list", "--json"}), 1);
    const nlohmann::json readers = nlohmann::json::parse(out_.str());
    // An assertion and not an expectation, because the lines below index both elements.
    ASSERT_EQ(readers.size(), 2U);
    EXPECT_EQ(readers[0]["inputReportLength"], 65);
    EXPECT_FALSE(readers[0].contains("error"));
    EXPECT_EQ(readers[1]["path"], "sim:b");
    EXPECT_THAT(readers[1]["error"].get<std::string>(), HasSubstr("permission denied"));
    // The version comes from the reader itself. A reader that was not opened cannot have told it,
    // so the key is left out and not given empty.
    EXPECT_FALSE(readers[1].contains("version"));
}

// The custom profile against a reader with the factory settings, in block order.
constexpr const char* kCustomAgainstFactory =
    "msr.interface: reader \"keyboard\", profile \"hid-custom\"\n"
    "msr.dataFormat: reader \"ascii\", profile \"binary\"\n"
    "msr.readMode: reader \"auto\", profile \"command\"\n"
    "msr.tracks.track2.startSentinel: reader \";\", profile \"\"\n"
    "msr.tracks.track2.endSentinel: reader \"?\", profile {\"hex\":\"A7\"}\n"
    "msr.tracks.track2.output: reader true, profile false\n"
    "msr.endChar: reader \"enter\", profile \"0D\"\n"
    "msr.beep.onGoodRead: reader true, profile false\n"
    "msr.speed: reader 0, profile 7\n"
    "msr.decode.aamva: reader true, profile false\n"
    "msr.decode.cadmv: reader true, profile false\n"
    "msr.decode.jis2: reader true, profile false\n"
    "msr.filter.way: reader \"none\", profile \"position-range\"\n"
    // Without a range way the reader's boundaries have no value in a profile: its bytes in the
    // profile's form for bytes without a name; the profile's are positions.
    "msr.filter.track1.start: reader {\"hex\":\"00\"}, profile 5\n"
    "msr.filter.track2.end: reader {\"hex\":\"00\"}, profile 12\n"
    "msr.filter.track3.end: reader {\"hex\":\"00\"}, profile 37\n"
    "msr.deviceId: reader \"1A2B\", profile \"0B0C\"\n"
    "msr.beep.frequency: reader 100, profile 200\n"
    "ibutton.interface: reader \"keyboard\", profile \"hid-custom\"\n"
    "ibutton.numberFormat: reader \"hex\", profile \"decimal\"\n"
    "ibutton.beep: reader true, profile false\n"
    "ibutton.crc: reader true, profile false\n"
    "ibutton.endChar: reader \"enter\", profile \"tab\"\n"
    "ibutton.filter.start: reader \"00\", profile \"10\"\n"
    "ibutton.filter.end: reader \"FF\", profile \"7F\"\n"
    "ibutton.withdraw: reader \"\", profile {\"hex\":\"C4E3BAC3\"}\n"
    "ibutton.prefix: reader \"\", profile \"\xE5\x8D\xA1\xE5\x8F\xB7\"\n"
    "ibutton.suffix: reader \"\", profile \"#\"\n";

// The command codes a reader was sent, in order.
std::vector<std::uint8_t> CommandCodes(const sim::VirtualReader& reader) {
    // A frame starts with a two-byte length, so the command code is byte 2. at() throws on a
    // shorter frame, which fails the test instead of reading past the end.
    std::vector<std::uint8_t> codes;
    for (const Bytes& frame : reader.ReceivedFrames()) codes.push_back(frame.at(2));
    return codes;
}

// A reader's reply carries the code of its command, as in 00 02 3D 59 for the MSR apply. The
// scripted replies in this file use the same four codes.
constexpr std::uint8_t kCodeReadMsr = 0x40;
constexpr std::uint8_t kCodeReadIButton = 0x60;
constexpr std::uint8_t kCodeApplyMsr = 0x3D;
constexpr std::uint8_t kCodeApplyIButton = 0x5D;

// Compares a factory reader with the custom profile, then one that differs in a single field, then
// one that agrees. The status follows diff and cmp: 1 for a difference, 0 for none.
TEST_F(TarselctlTest, DiffListsEachDifferingFieldInTheProfilesWords) {
    auto reader = AddReader("sim:a");
    const std::string custom = Write("custom.json", kCustomProfile);

    EXPECT_EQ(Run({"diff", custom.c_str()}), 1) << err_.str();
    EXPECT_EQ(out_.str(), kCustomAgainstFactory);
    EXPECT_EQ(err_.str(), "");
    // Only read: nothing was sent that changes a setting.
    EXPECT_EQ(CommandCodes(*reader), (std::vector<std::uint8_t>{kCodeReadMsr, kCodeReadIButton}));

    // One field apart; then none.
    sim::MsrSettings msr = sim::MsrSettings::FromBlock(kCustomMsr);
    // The rest comes from kCustomMsr, whose device ID is the profile's 0B0C and not the reader's
    // 1A2B. diff compares the ID as well, so kCustomMsrOwnId would add a second line here.
    msr.speedIndex = 3;
    reader->SetMsr(msr);
    reader->SetIButton(sim::IButtonSettings::FromBlock(kCustomIButton));
    EXPECT_EQ(Run({"diff", custom.c_str()}), 1) << err_.str();
    EXPECT_EQ(out_.str(), "msr.speed: reader 3, profile 7\n");
    reader->SetMsr(sim::MsrSettings::FromBlock(kCustomMsr));
    EXPECT_EQ(Run({"diff", custom.c_str()}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "");
}

TEST_F(TarselctlTest, DiffTakesTheProfileFromStandardInput) {
    auto reader = AddReader("sim:a");
    in_.str(std::string(kCustomProfile));
    EXPECT_EQ(Run({"diff", "-"}), 1) << err_.str();
    EXPECT_EQ(out_.str(), kCustomAgainstFactory);

    // A bad profile is a usage error, named by where it came from; the reader is not asked.
    const std::size_t framesBefore = reader->ReceivedFrames().size();
    // The first run read the stream to its end, and the state flags from that stay set when str()
    // gives it new text. Without clear() the second run would read nothing and fail for another
    // reason than the one tested.
    in_.clear();
    in_.str("{ \"version\": 1 }");
    EXPECT_EQ(Run({"diff", "-"}), 2);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "tarselctl: standard input: msr: missing\n");
    // The frame count is unchanged since before the second run, so the profile was checked before
    // the reader was asked anything.
    EXPECT_EQ(reader->ReceivedFrames().size(), framesBefore);
}

TEST_F(TarselctlTest, DiffOfAReaderThatFailsSaysWhy) {
    auto reader = AddReader("sim:a");
    // The first of diff's two reads is refused, so there is nothing to compare, and status 1 would
    // wrongly say that the reader differs.
    reader->SetReplyStatus('N');
    const std::string custom = Write("custom.json", kCustomProfile);
    // As cmp: 2, no comparison was made.
    EXPECT_EQ(Run({"diff", custom.c_str()}), 2);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(),
              "tarselctl: sim:a: reading the MSR settings failed (no answer, or refused)\n");
}

TEST_F(TarselctlTest, ApplyTwiceSkipsTheSecondTimeUnlessForced) {
    auto reader = AddReader("sim:a");
    const std::string custom = Write("custom.json", kCustomProfile);

    EXPECT_EQ(Run({"apply", custom.c_str()}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "sim:a: applied and verified\n");
    // Both blocks are read first, then both sent, then both read back: six frames, in the order of
    // ApplyFrame.
    EXPECT_EQ(CommandCodes(*reader),
              (std::vector<std::uint8_t>{kCodeReadMsr, kCodeReadIButton, kCodeApplyMsr,
                                         kCodeApplyIButton, kCodeReadMsr, kCodeReadIButton}));

    EXPECT_EQ(Run({"apply", custom.c_str()}), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "sim:a: already holds the profile; nothing sent (--force sends it anyway)\n");
    EXPECT_EQ(err_.str(), "");
    // Six frames from the first run and two from this one. The comparison itself needs the two
    // reads, and nothing follows them.
    EXPECT_EQ(CommandCodes(*reader).size(), 8U);

    // --force sends even so. The reader's settings are still read first: they hold the device ID
    // the reader keeps.
    EXPECT_EQ(Run({"apply", "--force", custom.c_str()}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "sim:a: applied and verified\n");
    const std::vector<std::uint8_t> codes = CommandCodes(*reader);
    // The first eight codes belong to the two runs before. From there on the forced run must show
    // all six exchanges again.
    EXPECT_EQ(std::vector<std::uint8_t>(codes.begin() + 8, codes.end()),
              (std::vector<std::uint8_t>{kCodeReadMsr, kCodeReadIButton, kCodeApplyMsr,
                                         kCodeApplyIButton, kCodeReadMsr, kCodeReadIButton}));
    EXPECT_EQ(reader->Msr().ToBlock(), kCustomMsrOwnId);
    EXPECT_EQ(reader->IButton().ToBlock(), kCustomIButton);
}

TEST_F(TarselctlTest, DryRunShowsWhatWouldChangeAndSendsNothing) {
    auto a = AddReader("sim:a");
    auto b = AddReader("sim:b");
    b->SetMsr(sim::MsrSettings::FromBlock(kCustomMsr));
    b->SetIButton(sim::IButtonSettings::FromBlock(kCustomIButton));
    const std::string custom = Write("custom.json", kCustomProfile);

    // The reader's own device ID is kept, so it is no change an apply would make.
    std::string againstFactory = kCustomAgainstFactory;
    const std::string deviceIdLine = "msr.deviceId: reader \"1A2B\", profile \"0B0C\"\n";
    // The line has to be in the list exactly as written here: if find returned npos, erase would
    // throw. The full list has 28 lines, and without this one 27 remain, the number in the message
    // below.
    againstFactory.erase(againstFactory.find(deviceIdLine), deviceIdLine.size());
    // Changes waiting to be made are no failure, so a dry run gives 0 where diff gives 1 for the
    // same reader.
    EXPECT_EQ(Run({"apply", "--all", "--dry-run", custom.c_str()}), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              std::string("sim:a: would change 27 fields (dry run: nothing sent)\n") +
                  againstFactory +
                  "sim:b: already holds the profile; nothing sent (--force sends it anyway)\n");
    EXPECT_EQ(err_.str(), "");
    for (const auto& reader : {a, b}) {
        EXPECT_EQ(CommandCodes(*reader),
                  (std::vector<std::uint8_t>{kCodeReadMsr, kCodeReadIButton}));
    }
    // Stronger than the command codes alone: the reader's settings are compared too and are still
    // the factory ones.
    EXPECT_EQ(a->Msr(), sim::MsrSettings::Factory());

    // With --force too, a dry run still sends nothing, and says what --force would do.
    EXPECT_EQ(Run({"--device", "sim:b", "apply", "--force", "--dry-run", custom.c_str()}), 0)
        << err_.str();
    EXPECT_EQ(
        out_.str(),
        "sim:b: already holds the profile; --force would send it again (dry run: nothing sent)\n");
    // Four reads from two dry runs. --force with --dry-run still has to read, since the message
    // says whether the reader already holds the profile.
    EXPECT_EQ(CommandCodes(*b), (std::vector<std::uint8_t>{kCodeReadMsr, kCodeReadIButton,
                                                           kCodeReadMsr, kCodeReadIButton}));

    // A dry run that cannot read the reader's settings cannot tell anything: a failure.
    a->SetReplyStatus('N');
    EXPECT_EQ(Run({"--device", "sim:a", "apply", "--dry-run", custom.c_str()}), 1);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(
        err_.str(),
        "tarselctl: sim:a: cannot tell what would change: reading the MSR settings failed (no "
        "answer, or refused)\n");
}

// Swipes and iButton items come out as JSON lines, each kind told by its frame code: the iButton
// frames below carry the accepted status "Y", which must not make them pass for swipes.
// send is one raw exchange: whatever arrives until the reader falls silent is printed as it came,
// report fill included, whether or not it is a frame; and nothing is traced in the log.
TEST_F(TarselctlTest, SendPrintsWhatArrivesUntilSilenceAndLogsNothing) {
    auto reader = AddReader("sim:a");
    // The length field claims more than comes: a framed exchange would wait for it and fail.
    reader->QueueRawReply({0x00, 0x40, 0x30, 0x59, 0x41});
    // The bytes may be spread over several arguments or stand in one, as in the second call; here
    // "00 01" and "30" make one frame of three bytes.
    EXPECT_EQ(Run({"send", "00 01", "30"}), 0) << err_.str();
    // Five bytes were queued. The other three are zero fill, because a report of this reader
    // carries eight.
    EXPECT_EQ(out_.str(), "00 40 30 59 41 00 00 00\n");
    EXPECT_EQ(err_.str(), "");
    ASSERT_FALSE(reader->ReceivedFrames().empty());
    EXPECT_EQ(reader->ReceivedFrames().back(), (Bytes{0x00, 0x01, 0x30}));

    // Silence is an answer, and said to be one.
    reader->SetSilent(true);
    EXPECT_EQ(Run({"send", "00 01 30"}), 0);
    // With no bytes to print, the line of output is empty. The explanation goes to standard error,
    // so a script reading the output sees no stray text, and the status stays 0.
    EXPECT_EQ(out_.str(), "\n");
    EXPECT_EQ(err_.str(), "tarselctl: sim:a: note: no reply; the reader stayed silent\n");
    // SetUp directs the log into this directory, so any trace would leave a file. This works as
    // long as the test writes no file of its own there.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

TEST_F(TarselctlTest, ListenWritesSwipesAndNumbersAsJsonLines) {
    auto reader = AddReader("sim:a");
    sim::MsrSettings msr = sim::MsrSettings::Factory();
    msr.interfaceByte = 0x01;
    reader->SetMsr(msr);
    sim::IButtonSettings ibutton = sim::IButtonSettings::Factory();
    ibutton.modeByte = 0x01;
    reader->SetIButton(ibutton);

    // The listening thread writes this variable as well as out_ and err_. The test must not look
    // at them before join(), which also makes the thread's writes visible here.
    int status = -1;
    // listen runs until it is interrupted, so it needs its own thread while the test plays the
    // reader.
    std::thread listening([&] { status = Run({"listen"}); });
    const auto waitFor = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The limit of ten seconds keeps a failure from hanging the test run. The condition is
        // checked once more after the loop, so success at the last moment still counts.
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    // Listening starts once both read-back answers have been taken.
    const bool started = waitFor([&] {
        const auto frames = reader->ReceivedFrames();
        // 60 is the code of the iButton read, the second of the two. Seeing it received and no
        // input report left over means that both answers were consumed. The frames are copied
        // first, so that begin and end belong to the same vector.
        return std::any_of(frames.begin(), frames.end(),
                           [](const Bytes& f) { return f.at(2) == 0x60; }) &&
               reader->PendingInputReports() == 0;
    });
    // Must not be an assertion: that would return at once, and destroying a thread that was not
    // joined ends the whole process.
    EXPECT_TRUE(started);
    // The length 0F counts the 15 bytes after it. From the ninth byte on come the three tracks,
    // each as status, length and data: 59 03 25 41 42 is "Y" with "%AB", 42 00 is "B" with
    // nothing, and 4E 00 is "N" with nothing. These are the three entries in the JSON line below.
    reader->SendFrame(Bytes{0x00, 0x0F, 0x41, 0x59, 0x81, 0x00, 0x00, 0x00, 0x59, 0x03, 0x25, 0x41,
                            0x42, 0x42, 0x00, 0x4E, 0x00});
    // Length 0A is code, status and eight characters. They are ASCII digits and letters, so the
    // number appears as text, 1A2B3C4D, beside its hex form.
    reader->SendFrame(
        Bytes{0x00, 0x0A, 0x61, 0x59, 0x31, 0x41, 0x32, 0x42, 0x33, 0x43, 0x34, 0x44});
    // These two bytes are no valid UTF-8, and a JSON string could not hold them. The data is
    // therefore given as an object with a hex field.
    reader->SendFrame(Bytes{0x00, 0x04, 0x61, 0x59, 0xC4, 0xE3});
    // This one comes out as the removal event and not as the number "1": see the last line
    // expected below.
    reader->SendFrame(Bytes{0x00, 0x03, 0x61, 0x59, 0x31});
    // Cancelling with reports still waiting could cut off the last events, so the test first waits
    // until all of them have been taken.
    EXPECT_TRUE(waitFor([&] { return reader->PendingInputReports() == 0; }));
    stop_.Cancel();
    listening.join();

    // An interrupt is the normal way to end listen and gives status 0, unlike an interrupted
    // apply, which gives the signal's status.
    EXPECT_EQ(status, 0) << err_.str();
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(
        out_.str(),
        R"({"time":"2026-11-30T15:32:51.123Z","event":"swipe","reader":"sim:a","decode":["iso"],"showBits":true,"tracks":[)"
        R"({"status":"Y","data":"%AB","hex":"254142"},{"status":"B","data":"","hex":""},)"
        R"({"status":"N","data":"","hex":""}]})"
        "\n"
        R"({"time":"2026-11-30T15:32:51.123Z","event":"ibutton","reader":"sim:a","data":"1A2B3C4D","hex":"3141324233433444"})"
        "\n"
        R"({"time":"2026-11-30T15:32:51.123Z","event":"ibutton","reader":"sim:a","data":{"hex":"C4E3"},"hex":"C4E3"})"
        "\n"
        R"({"time":"2026-11-30T15:32:51.123Z","event":"ibutton-removed","reader":"sim:a"})"
        "\n");
}

// A swipe waiting when listen starts, and a touch that comes while its settings reads wait for
// their answers, are data like any other: both are printed, in the order they came.
TEST_F(TarselctlTest, ListenPrintsWhatItsOwnStartUpReadsMeet) {
    auto reader = AddReader("sim:a");
    // Sent before the program starts, so it lies in front of the answer to the first settings
    // read. A start that threw away old input would lose it.
    reader->SendFrame(Bytes{0x00, 0x0F, 0x41, 0x59, 0x81, 0x00, 0x00, 0x00, 0x59, 0x03, 0x25, 0x41,
                            0x42, 0x42, 0x00, 0x4E, 0x00});
    // Each answer comes 300 ms late; the touch comes 100 ms after the start, inside the first.
    reader->SetReplyDelay(std::chrono::milliseconds(300));
    reader->SendFrame(Bytes{0x00, 0x03, 0x61, 0x59, 0x31}, std::chrono::milliseconds(100));

    int status = -1;
    std::thread listening([&] { status = Run({"listen"}); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The same condition as in the test above. It also covers the two event frames, since they
    // have to be read on the way to the answers.
    const auto bothReadsAnswered = [&] {
        const auto frames = reader->ReceivedFrames();
        return std::any_of(frames.begin(), frames.end(),
                           [](const Bytes& f) { return f.at(2) == 0x60; }) &&
               reader->PendingInputReports() == 0;
    };
    while (!bothReadsAnswered() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An expectation, not an assertion, so that the thread below is still cancelled and joined
    // after a timeout.
    EXPECT_TRUE(bothReadsAnswered());
    stop_.Cancel();
    listening.join();

    EXPECT_EQ(status, 0) << err_.str();
    EXPECT_EQ(
        out_.str(),
        R"({"time":"2026-11-30T15:32:51.123Z","event":"swipe","reader":"sim:a","decode":["iso"],"showBits":true,"tracks":[)"
        R"({"status":"Y","data":"%AB","hex":"254142"},{"status":"B","data":"","hex":""},)"
        R"({"status":"N","data":"","hex":""}]})"
        "\n"
        R"({"time":"2026-11-30T15:32:51.123Z","event":"ibutton-removed","reader":"sim:a"})"
        "\n");
}

// --- One reader per USB device ------------------------------------------------------------------

// A reader in keyboard mode: its keyboard interface (which the system keeps) and its command
// interface under one USB device, and nothing else.
class KeyboardModeReaderTest : public TarselctlTest {
  protected:
    // The base version has to run first, since it redirects the log. The keyboard interface is
    // added before the command interface, so a search that stopped at the first match would end at
    // the wrong one.
    void SetUp() override {
        TarselctlTest::SetUp();
        keyboard_ = AddReader("sim:kbd");
        // HeldBySystem sets this apart from a refused permission. It is expected for a keyboard,
        // so the commands must not report it as an error.
        host_->SetOpenable("sim:kbd", false, OpenError::HeldBySystem);
        reader_ = AddReader("sim:cmd");
        // The same port and serial on both interfaces is what makes them one USB device. Without
        // it the commands would find two readers.
        host_->SetLocation("sim:kbd", {"usb:1-2", "SN7"});
        host_->SetLocation("sim:cmd", {"usb:1-2", "SN7"});
    }
    std::shared_ptr<sim::VirtualReader> keyboard_;
    std::shared_ptr<sim::VirtualReader> reader_;
};

struct OneReaderCase {
    // Becomes the last part of the test's name. GoogleTest accepts only letters, digits and
    // underscores there, and no name twice in a suite.
    const char* name;
    // The word PROFILE stands for the path of the profile file, which is not known until the test
    // has its directory.
    std::vector<const char*> args;
    const char* out;  // empty: not looked at
};

// WithParamInterface is added to the existing fixture. TestWithParam would bring in a second
// ::testing::Test beside the one TarselctlTest already has.
class OneUsbDeviceIsOneReader : public KeyboardModeReaderTest,
                                public ::testing::WithParamInterface<OneReaderCase> {};

TEST_P(OneUsbDeviceIsOneReader, CommandsFindItsCommandInterface) {
    const OneReaderCase& c = GetParam();
    // A copy, because the parameter is const and the placeholder is replaced in place. The path's
    // string lives to the end of the test, so the pointer stays valid during Run.
    std::vector<const char*> args = c.args;
    const std::string profile = Write("custom.json", kCustomProfile);
    for (const char*& arg : args) {
        if (std::string(arg) == "PROFILE") arg = profile.c_str();
    }
    // No --device is given although there are two interfaces. If they counted as two readers,
    // status 2 would come back, as in SeveralReadersNeedDevice.
    EXPECT_EQ(Run(args), 0) << err_.str();
    EXPECT_EQ(err_.str(), "");
    if (c.out[0] != '\0') {
        EXPECT_EQ(out_.str(), c.out);
    }
    EXPECT_FALSE(reader_->ReceivedFrames().empty());
    EXPECT_TRUE(keyboard_->ReceivedFrames().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, OneUsbDeviceIsOneReader,
    ::testing::Values(
        OneReaderCase{
            "List",
            {"list"},
            "sim:cmd  USB 5131:2007  port usb:1-2  serial SN7  reports in 9 out 9  version "
            "\"TSR-3 HID reader V1.06\"  device ID 1A2B\n"},
        OneReaderCase{"Read", {"read"}, ""},
        OneReaderCase{"Apply", {"apply", "PROFILE"}, "sim:cmd: applied and verified\n"},
        OneReaderCase{
            "ApplyAll", {"apply", "--all", "PROFILE"}, "sim:cmd: applied and verified\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Where the host tells USB devices apart by their own ID and knows no port (Windows without a
// location path): the interfaces of one device are still one reader, and names ignore case there.
TEST_F(TarselctlTest, InterfacesOfOneDeviceAreOneReaderByTheHostsDeviceId) {
    auto keyboard = AddReader("sim:kbd");
    host_->SetOpenable("sim:kbd", false, OpenError::HeldBySystem);
    auto reader = AddReader("sim:cmd");
    auto other = AddReader("sim:other");
    // The first two share an ID and count as one reader, the third has another ending and is a
    // reader of its own. So list must print two lines for three interfaces. No location is set,
    // and the lines show neither port nor serial.
    hooked_->devices = {{"sim:kbd", "USB\\VID_5131&PID_2007\\SN7"},
                        {"sim:cmd", "USB\\VID_5131&PID_2007\\SN7"},
                        {"sim:other", "USB\\VID_5131&PID_2007\\6&1"}};
    hooked_->namesIgnoreCase = true;
    EXPECT_EQ(Run({"list"}), 0) << err_.str();
    EXPECT_EQ(out_.str(),
              "sim:cmd  USB 5131:2007  reports in 9 out 9  version \"TSR-3 HID reader V1.06\"  "
              "device ID 1A2B\n"
              "sim:other  USB 5131:2007  reports in 9 out 9  version \"TSR-3 HID reader V1.06\"  "
              "device ID 1A2B\n");
    // The name in capitals must find the command interface and not the keyboard one of the same
    // device.
    EXPECT_EQ(Run({"-d", "SIM:CMD", "read"}), 0) << err_.str();
    EXPECT_FALSE(reader->ReceivedFrames().empty());
    EXPECT_TRUE(keyboard->ReceivedFrames().empty());
    // Where case counts, the same letters in other case name nothing.
    hooked_->namesIgnoreCase = false;
    EXPECT_NE(Run({"-d", "SIM:CMD", "read"}), 0);
    EXPECT_THAT(err_.str(), HasSubstr("no such reader"));
}

// --- Choosing a reader ---------------------------------------------------------------------------

struct SelectionCase {
    const char* name;
    const char* device;  // LINK: a symbolic link to sim:b's node
    int status;
    // Also steers the test: when empty, sim:b must have received frames, otherwise it must have
    // received none.
    const char* err;  // expected error line; empty when sim:b answers
};

class DeviceSelection : public TarselctlTest,
                        public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(DeviceSelection, ByPathLinkPortOrSerial) {
    // The four interfaces are the same in each case; what changes is the name given. sim:a and
    // sim:c have different ports but one serial, and sim:c also has a keyboard interface. The case
    // for a shared serial must therefore count two readers, although three interfaces carry SAME.
    const SelectionCase& c = GetParam();
#if defined(_WIN32)
    // Making a symbolic link takes a privilege there that a test cannot count on.
    if (std::string(c.device) == "LINK") GTEST_SKIP() << "no symbolic links on Windows";
#endif
    // sim:b's node is a real file, so that a link can point to it.
    const std::string node = Write("hidraw7", "");
    AddReader("sim:a");
    // Its path is the file just written, so this reader's name changes with the temporary
    // directory. The expected output is built from node for that reason.
    auto b = host_->AddInterface(node, 0x5131, 0x2007);
    AddReader("sim:c");
    auto kbd = AddReader("sim:c-kbd");
    host_->SetOpenable("sim:c-kbd", false, OpenError::HeldBySystem);
    host_->SetLocation("sim:a", {"usb:1-1", "SAME"});
    host_->SetLocation(node, {"usb:1-2.3", "B-ONE"});
    host_->SetLocation("sim:c", {"usb:1-4", "SAME"});
    host_->SetLocation("sim:c-kbd", {"usb:1-4", "SAME"});
    const std::string link = dir_.Path() + "/reader-b";
    if (std::string(c.device) == "LINK") std::filesystem::create_symlink(node, link);

    // LINK and NODE stand for paths known only now. Any other value is passed on as it is, as a
    // port, a serial or a path.
    const std::string device = std::string(c.device) == "LINK"   ? link
                               : std::string(c.device) == "NODE" ? node
                                                                 : c.device;
    // defaults writes to the reader it picks, so the received frames show which one was reached.
    EXPECT_EQ(Run({"-d", device.c_str(), "defaults"}), c.status) << err_.str();
    if (c.err[0] == '\0') {
        EXPECT_EQ(out_.str(), node + ": factory settings restored\n");
        EXPECT_EQ(err_.str(), "");
        EXPECT_FALSE(b->ReceivedFrames().empty());
    } else {
        EXPECT_EQ(err_.str(), c.err);
        EXPECT_TRUE(b->ReceivedFrames().empty());
    }
    // Holds for the successful cases and for the one that names the keyboard interface itself.
    EXPECT_TRUE(kbd->ReceivedFrames().empty());
}

// Status 2 marks a name that fits more than one reader. A name that fits none, or an interface the
// system keeps, gives 1.
INSTANTIATE_TEST_SUITE_P(
    Names, DeviceSelection,
    ::testing::Values(SelectionCase{"Node", "NODE", 0, ""}, SelectionCase{"Link", "LINK", 0, ""},
                      SelectionCase{"Port", "usb:1-2.3", 0, ""},
                      SelectionCase{"Serial", "B-ONE", 0, ""},
                      // Readers of one batch often share a serial.
                      SelectionCase{"SharedSerial", "SAME", 2,
                                    "tarselctl: serial SAME is shared by 2 readers (sim:a "
                                    "(usb:1-1), sim:c (usb:1-4)); pick one "
                                    "by its port or path (see tarselctl --help)\n"},
                      SelectionCase{"KeyboardInterface", "sim:c-kbd", 1,
                                    "tarselctl: sim:c-kbd: a keyboard or mouse interface, kept by "
                                    "the system for its own input\n"},
                      SelectionCase{"Nothing", "usb:9-9", 1,
                                    "tarselctl: usb:9-9: no such reader present (give its path, "
                                    "port or serial as list shows "
                                    "them)\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(TarselctlTest, ReaderInUseIsNotWrittenTo) {
    auto reader = AddReader("sim:a");
    host_->SetOpenable("sim:a", false, OpenError::InUse);
    const std::string profile = Write("custom.json", kCustomProfile);
    // The first item is spelled out as a vector to give the list its element type; the others
    // follow as plain braces. The list covers commands that write and commands that read.
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{"apply", profile.c_str()}, {"read"}, {"defaults"}, {"listen"}}) {
        EXPECT_EQ(Run(args), 1) << args[0];
        EXPECT_EQ(
            err_.str(),
            "tarselctl: sim:a: in use by another program: disconnect it in tarsel-demo first\n")
            << args[0];
    }
    // Checked once after all four commands, since the frames would add up over the runs.
    EXPECT_TRUE(reader->ReceivedFrames().empty());
}

// --- Interrupts ----------------------------------------------------------------------------------

struct InterruptCase {
    const char* name;
    ApplyFrame during;           // the exchange the interrupt comes in
    std::size_t reportsWritten;  // every report of every frame begun, none of a later one
    const char* out;
    const char* err;
    // Whether the reader holds the profile's MSR block at the end, taken from the reader itself
    // and not from what the message claims.
    bool msrTaken;
    bool ibuttonTaken;
};

class InterruptDuringApply : public TarselctlTest,
                             public ::testing::WithParamInterface<InterruptCase> {};

// The interrupt comes with the first report of a frame: the frame still goes out whole, nothing
// after it is sent, and the line says what the reader got.
TEST_P(InterruptDuringApply, StopsBetweenExchangesAndSaysWhatWasApplied) {
    const InterruptCase& c = GetParam();
    auto reader = AddReader("sim:a");
    const std::string profile = Write("custom.json", kCustomProfile);
    // Cancels before the frame's first report is written, the earliest moment within the exchange.
    // If the program gave up at once, the reader would be left with part of a frame.
    AtFrame(reader, c.during, [this] { stop_.Cancel(); });

    EXPECT_EQ(Run({"apply", profile.c_str()}), 130);
    EXPECT_EQ(out_.str(), c.out);
    EXPECT_EQ(err_.str(), c.err);
    // Frames count from 0, so an interrupt during kApplyMsr, number 2, leaves three frames: the
    // two reads and the apply that was still completed.
    EXPECT_EQ(reader->ReceivedFrames().size(), static_cast<std::size_t>(c.during) + 1);
    EXPECT_EQ(reader->WrittenReports().size(), c.reportsWritten);
    // Both sides are truth values, so a false in the case is checked too: the reader must then not
    // hold the block.
    EXPECT_EQ(reader->Msr().ToBlock() == kCustomMsrOwnId, c.msrTaken);
    EXPECT_EQ(reader->IButton().ToBlock() == kCustomIButton, c.ibuttonTaken);
}

// The report counts add up from eight bytes per report. A read takes one. The MSR apply has 3
// bytes of length and code plus 22 of settings, 25 bytes or four reports; the iButton apply has 3
// plus 54, 57 bytes or eight. That gives 1, 2, 6, 14, 15 and 16. In the last case the work is
// complete when the interrupt takes effect, so the success line appears, but the status is still
// 130.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, InterruptDuringApply,
    ::testing::Values(InterruptCase{"ReadingMsr", kReadMsr, 1, "",
                                    "tarselctl: sim:a: interrupted; nothing was sent\n", false,
                                    false},
                      InterruptCase{"ReadingIButton", kReadIButton, 2, "",
                                    "tarselctl: sim:a: interrupted; nothing was sent\n", false,
                                    false},
                      InterruptCase{"ApplyingMsr", kApplyMsr, 6, "",
                                    "tarselctl: sim:a: interrupted: MSR settings taken, not "
                                    "verified; iButton settings not sent\n",
                                    true, false},
                      InterruptCase{"ApplyingIButton", kApplyIButton, 14, "",
                                    "tarselctl: sim:a: interrupted: MSR settings taken, not "
                                    "verified; iButton settings taken, not "
                                    "verified\n",
                                    true, true},
                      InterruptCase{"ReadingBackMsr", kReadBackMsr, 15, "",
                                    "tarselctl: sim:a: interrupted: MSR settings applied and "
                                    "verified; iButton settings taken, "
                                    "not verified\n",
                                    true, true},
                      InterruptCase{"ReadingBackIButton", kReadBackIButton, 16,
                                    "sim:a: applied and verified\n", "", true, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(TarselctlTest, InterruptStopsApplyAllBeforeTheNextReader) {
    auto a = AddReader("sim:a");
    auto b = AddReader("sim:b");
    const std::string profile = Write("custom.json", kCustomProfile);
    interruptStatus_ = 143;
    // The last frame of the first reader: its apply can finish and be reported as verified. The
    // interrupt then has to be noticed before anything goes to the second.
    AtFrame(a, kReadBackIButton, [this] { stop_.Cancel(); });
    EXPECT_EQ(Run({"apply", "--all", profile.c_str()}), 143);
    EXPECT_EQ(out_.str(), "sim:a: applied and verified\n");
    EXPECT_EQ(err_.str(), "tarselctl: sim:b: interrupted; nothing was sent\n");
    EXPECT_TRUE(b->ReceivedFrames().empty());
}

// defaults: the MSR restore goes out whole, the iButton one not at all.
TEST_F(TarselctlTest, InterruptStopsDefaultsBetweenTheBlocks) {
    auto reader = AddReader("sim:a");
    // defaults reads nothing first, so its frame 0 is already the MSR restore.
    AtFrame(reader, 0, [this] { stop_.Cancel(); });
    EXPECT_EQ(Run({"defaults"}), 130);
    EXPECT_EQ(err_.str(),
              "tarselctl: sim:a: interrupted: MSR factory settings restored; iButton settings not "
              "sent\n");
    EXPECT_EQ(reader->ReceivedFrames().size(), 1U);
}

// --- Outcomes per block --------------------------------------------------------------------------

struct BlockCase {
    const char* name;
    // A map because one case answers two frames oddly. The bytes are whole frames, length field
    // included.
    std::map<std::size_t, Bytes> oddReplies;  // frame -> the bytes it is answered with instead
    const char* err;
    // What the reader really holds at the end. It can be true although the message says "not
    // verified", when the block was stored and just the read-back went wrong.
    bool msrHeld;
    bool ibuttonHeld;
};

class ApplyOutcomePerBlock : public TarselctlTest,
                             public ::testing::WithParamInterface<BlockCase> {};

TEST_P(ApplyOutcomePerBlock, SaysWhatBecameOfEachBlock) {
    const BlockCase& c = GetParam();
    auto reader = AddReader("sim:a");
    for (const auto& [frame, reply] : c.oddReplies) {
        // The action gets its own copy of the bytes and shares the reader, so it does not depend
        // on the loop variables that are gone when it runs.
        AtFrame(reader, frame, [reader, bytes = reply] { reader->QueueRawReply(bytes); });
    }
    const std::string profile = Write("custom.json", kCustomProfile);
    // Every case ends with status 1, even where both blocks are stored, because success means
    // verified.
    EXPECT_EQ(Run({"apply", profile.c_str()}), 1);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), c.err);
    EXPECT_EQ(reader->Msr().ToBlock() == kCustomMsrOwnId, c.msrHeld);
    EXPECT_EQ(reader->IButton().ToBlock() == kCustomIButton, c.ibuttonHeld);
}

// 4E in the status place is "N", a refusal, and the reader then keeps its old block. The apply
// carries on through the other exchanges after a refusal, so the frame numbers stay those of
// ApplyFrame, and the read-back decides between "keeps others" and "unknown state". The last case
// refuses both the MSR apply and its read-back, which leaves nothing to tell by.
INSTANTIATE_TEST_SUITE_P(
    Replies, ApplyOutcomePerBlock,
    ::testing::Values(
        BlockCase{"IButtonRefused",
                  {{kApplyIButton, {0x00, 0x02, 0x5D, 0x4E}}},
                  "tarselctl: sim:a: MSR settings applied and verified; iButton settings not taken "
                  "(refused, or no "
                  "answer); the reader keeps others\n",
                  true,
                  false},
        BlockCase{"MsrRefused",
                  {{kApplyMsr, {0x00, 0x02, 0x3D, 0x4E}}},
                  "tarselctl: sim:a: MSR settings not taken (refused, or no answer); the reader "
                  "keeps others; "
                  "iButton settings applied and verified\n",
                  false,
                  true},
        BlockCase{"MsrReadBackShort",
                  {{kReadBackMsr, {0x00, 0x04, 0x40, 0x59, 0x00, 0x25}}},
                  "tarselctl: sim:a: MSR settings taken, not verified (the read-back failed: the "
                  "reader returned 2 "
                  "of the 22 bytes of its MSR settings); iButton settings applied and verified\n",
                  true,
                  true},
        // A short iButton answer is never taken for settings filled up with zeros.
        BlockCase{
            "IButtonReadBackShort",
            {{kReadBackIButton, {0x00, 0x04, 0x60, 0x59, 0x00, 0x07}}},
            "tarselctl: sim:a: MSR settings applied and verified; iButton settings taken, not "
            "verified (the "
            "read-back failed: the reader returned 2 of the 54 bytes of its iButton settings)\n",
            true,
            true},
        BlockCase{"MsrRefusedAndNotReadBack",
                  {{kApplyMsr, {0x00, 0x02, 0x3D, 0x4E}}, {kReadBackMsr, {0x00, 0x02, 0x40, 0x4E}}},
                  "tarselctl: sim:a: MSR settings in an unknown state: not confirmed (refused, or "
                  "no answer), and "
                  "the read-back failed: reading the MSR settings failed (no answer, or refused); "
                  "iButton settings "
                  "applied and verified\n",
                  false,
                  true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(TarselctlTest, ApplyJsonGivesOneObjectPerReader) {
    auto a = AddReader("sim:a");
    auto b = AddReader("sim:b");
    // The hook also runs for reports to sim:a, but it looks at the frame count of sim:b. That
    // count reaches 3 during the apply to sim:b itself, so the first reader is not affected.
    AtFrame(b, kApplyIButton, [b] { b->QueueRawReply({0x00, 0x02, 0x5D, 0x4E}); });
    const std::string profile = Write("custom.json", kCustomProfile);
    EXPECT_EQ(Run({"apply", "--all", "--json", profile.c_str()}), 1);
    // With --json a failure is part of the object on standard output, and the error stream stays
    // empty. The status still tells of it.
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(
        out_.str(),
        R"({"reader":"sim:a","outcome":"verified","msr":"verified","ibutton":"verified"})"
        "\n"
        R"({"reader":"sim:b","outcome":"failed","msr":"verified","ibutton":"not-taken","cause":"refused",)"
        R"("error":"MSR settings applied and verified; iButton settings not taken (refused, or no answer); )"
        R"(the reader keeps others"})"
        "\n");
}

TEST_F(TarselctlTest, DiffAndSkippedApplyGiveJsonObjects) {
    auto reader = AddReader("sim:a");
    // Starting from the block with the reader's own ID leaves two differences for diff, speed and
    // device ID. For an apply just the speed counts, since it keeps the ID; the dry run below
    // lists that one alone.
    sim::MsrSettings msr = sim::MsrSettings::FromBlock(kCustomMsrOwnId);
    msr.speedIndex = 3;
    reader->SetMsr(msr);
    reader->SetIButton(sim::IButtonSettings::FromBlock(kCustomIButton));
    const std::string profile = Write("custom.json", kCustomProfile);

    EXPECT_EQ(Run({"diff", "--json", profile.c_str()}), 1);
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(out_.str(), R"({"reader":"sim:a","outcome":"different","differences":[)"
                          R"({"field":"msr.speed","reader":3,"profile":7},)"
                          R"({"field":"msr.deviceId","reader":"1A2B","profile":"0B0C"}]})"
                          "\n");

    EXPECT_EQ(Run({"apply", "--dry-run", "--json", profile.c_str()}), 0);
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(
        out_.str(),
        R"({"reader":"sim:a","outcome":"dry-run","msr":"not-sent","ibutton":"not-sent","dryRun":true,)"
        R"("differences":[{"field":"msr.speed","reader":3,"profile":7}]})"
        "\n");

    // This run writes the speed and makes the reader agree. Its output is not looked at, and the
    // next call to Run clears it.
    EXPECT_EQ(Run({"apply", "--json", profile.c_str()}), 0);
    EXPECT_EQ(Run({"apply", "--json", profile.c_str()}), 0);
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(out_.str(),
              R"({"reader":"sim:a","outcome":"already-held","msr":"not-sent","ibutton":"not-sent",)"
              R"("differences":[]})"
              "\n");

    reader->SetReplyStatus('N');
    EXPECT_EQ(Run({"diff", "--json", profile.c_str()}), 2);
    // The second line of the literal uses the delimiter j because its text contains a closing
    // parenthesis followed by a quote, which would end a plain raw string too early.
    EXPECT_EQ(out_.str(),
              R"({"reader":"sim:a","outcome":"failed","differences":[],"cause":"no-answer",)"
              R"j("error":"reading the MSR settings failed (no answer, or refused)"})j"
              "\n");
    EXPECT_EQ(err_.str(), "");
}

// diff only reads, but its reads are exchanges like any other: an interrupt stops it between them.
TEST_F(TarselctlTest, InterruptStopsDiffBetweenItsReads) {
    auto reader = AddReader("sim:a");
    const std::string profile = Write("custom.json", kCustomProfile);
    // Frame 0 is the MSR read. It is completed, and the iButton read must not follow.
    AtFrame(reader, 0, [this] { stop_.Cancel(); });
    EXPECT_EQ(Run({"diff", profile.c_str()}), 130);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "tarselctl: sim:a: interrupted; nothing was compared\n");
    EXPECT_EQ(CommandCodes(*reader), (std::vector<std::uint8_t>{kCodeReadMsr}));
    EXPECT_EQ(reader->WrittenReports().size(), 1U);
}

TEST_F(TarselctlTest, ShortIButtonReplyWritesNothing) {
    auto reader = AddReader("sim:a");
    // read asks for the MSR block first and the iButton block second, so kReadIButton, number 1,
    // fits this command too. The reply holds two data bytes after code and status. By then the MSR
    // half has been read correctly, and it must not be saved alone.
    AtFrame(reader, kReadIButton, [reader] {
        reader->QueueRawReply({0x00, 0x04, 0x60, 0x59, 0x00, 0x07});
    });
    const std::string output = Write("p.json", "the earlier profile");
    EXPECT_EQ(Run({"read", "-o", output.c_str()}), 1);
    EXPECT_EQ(err_.str(),
              "tarselctl: sim:a: the reader returned 2 of the 54 bytes of its iButton settings\n");
    EXPECT_EQ(out_.str(), "");
    std::ifstream file(output);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "the earlier profile");
}

// --- The reader's device ID ----------------------------------------------------------------------

TEST_F(TarselctlTest, ApplyAllKeepsEachReadersDeviceId) {
    auto a = AddReader("sim:a");
    auto b = AddReader("sim:b");
    // The ID is set in two places, on the reader itself here and in its MSR block below, so that
    // both agree whichever one a command uses.
    a->SetDeviceId(0x0B0B);
    b->SetDeviceId(0x0C0C);
    for (auto& [reader, id] : {std::pair{a, 0x0B0B}, std::pair{b, 0x0C0C}}) {
        sim::MsrSettings msr = reader->Msr();
        msr.deviceId = static_cast<std::uint16_t>(id);
        reader->SetMsr(msr);
    }
    const std::string profile = Write("custom.json", kCustomProfile);
    EXPECT_EQ(Run({"apply", "--all", profile.c_str()}), 0) << err_.str();
    EXPECT_EQ(a->Msr().deviceId, 0x0B0B);
    EXPECT_EQ(b->Msr().deviceId, 0x0C0C);
    // Shows that the profile did arrive and that the kept ID is not simply the sign of an apply
    // that did nothing.
    EXPECT_EQ(a->Msr().speedIndex, 7);

    // One ID for several readers is refused before anything is sent.
    a->ClearWrittenReports();
    // A usage error, status 2, since the readers could no longer be told apart by their IDs
    // afterwards. The reports of the earlier run were cleared, so any report found below would
    // come from this one.
    EXPECT_EQ(Run({"apply", "--all", "--set-device-id", profile.c_str()}), 2);
    EXPECT_EQ(err_.str(),
              "tarselctl: --set-device-id with --all would give all 2 readers the device ID 0B0C; "
              "set it one "
              "reader at a time with --device (see tarselctl --help)\n");
    EXPECT_TRUE(a->WrittenReports().empty());

    // One reader at a time, it is written.
    EXPECT_EQ(Run({"-d", "sim:b", "apply", "--set-device-id", profile.c_str()}), 0) << err_.str();
    EXPECT_EQ(b->Msr().deviceId, 0x0B0C);
    EXPECT_EQ(a->Msr().deviceId, 0x0B0B);
}

// --- Files, streams and tracing
// --------------------------------------------------------------------

struct FailedSaveCase {
    const char* name;
    // For "size-limit" the target is the earlier file itself. The other two make a new target in
    // the same directory.
    const char* how;  // "link", "directory" or "size-limit"
    const char* errorPart;
};

class FailedSave : public TarselctlTest, public ::testing::WithParamInterface<FailedSaveCase> {};

// Whatever stops the save, the earlier file is still there whole, and nothing is left beside it.
TEST_P(FailedSave, LeavesTheEarlierFileWhole) {
    const FailedSaveCase& c = GetParam();
    AddReader("sim:a");
    const std::string earlier = Write("earlier.json", "the earlier profile");
    std::string target = earlier;
    const std::string how = c.how;
    if (how == "link") {
        target = dir_.Path() + "/link.json";
        // Replacing a link could put a file in place of the link or change what it points to. The
        // command refuses instead, and the earlier file behind the link must be untouched.
        std::filesystem::create_symlink(earlier, target);
    } else if (how == "directory") {
        target = dir_.Path() + "/folder";
        std::filesystem::create_directory(target);
    }
#if !defined(_WIN32)
    // The limit applies to the whole process, test program included, so the old value is kept and
    // put back right after the command.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct sigaction ignore {};
    struct sigaction previous {};
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with the error "File too large", which the case expects in the message.
    ignore.sa_handler = SIG_IGN;
    if (how == "size-limit") {
        // A disk that fills up halfway: writes beyond 100 bytes fail.
        ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
        rlimit small = before;
        // Lowers the soft limit alone. The hard limit stays, so the old value can be restored
        // without privileges.
        small.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
#endif
    // The status is kept and checked after the limit has been lifted, so that nothing the test
    // framework writes to a file falls under the limit.
    const int status = Run({"read", "-o", target.c_str()});
#if !defined(_WIN32)
    if (how == "size-limit") {
        // The limit goes first, then the signal handling: in the other order there would be a
        // moment in which a write could end the process.
        setrlimit(RLIMIT_FSIZE, &before);
        sigaction(SIGXFSZ, &previous, nullptr);
    }
#endif
    EXPECT_EQ(status, 1);
    EXPECT_THAT(err_.str(), testing::StartsWith("tarselctl: " + target + ": "));
    EXPECT_THAT(err_.str(), HasSubstr(c.errorPart));
    std::ifstream file(earlier);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "the earlier profile");
    // Looks for leftovers of the save by the ".tmp-" in their names. A failed save has to clean up
    // after itself in all cases.
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << entry.path();
    }
}

// An array and not a list inside the macro below, because preprocessor directives within macro
// arguments are undefined.
const FailedSaveCase kFailedSaves[] = {
#if defined(_WIN32)
    // Neither a symbolic link nor a size limit can be set up there without privileges.
    {"Directory", "directory", "is not a regular file"},
#else
    {"SymbolicLink", "link", "is a symbolic link to "},
    {"Directory", "directory", "is not a regular file"},
    {"DiskFull", "size-limit", "cannot be written: File too large"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Ways, FailedSave, ::testing::ValuesIn(kFailedSaves),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(TarselctlTest, SaveReplacesTheEarlierFile) {
    AddReader("sim:a");
    const std::string output = Write("p.json", "the earlier profile");
    // Read and write for the owner alone, narrower than what a new file usually gets. A save that
    // replaced the file without carrying its permissions over would show up at the end.
    std::filesystem::permissions(
        output, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(Run({"read", "-o", output.c_str()}), 0) << err_.str();
    // Loading the result shows that the file is a complete profile, with nothing of the earlier
    // text left in it.
    const ProfileLoad load = ReadProfileFile(output);
    ASSERT_TRUE(load.profile) << load.error.Text();
#if !defined(_WIN32)
    // Windows has no permission bits; its new file takes what the folder gives.
    EXPECT_EQ(std::filesystem::status(output).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
#endif
}

TEST_F(TarselctlTest, DashMeansStandardInputAndOutput) {
    auto reader = AddReader("sim:a");
    in_.str(kCustomProfile);
    EXPECT_EQ(Run({"apply", "-"}), 0) << err_.str();
    EXPECT_EQ(reader->IButton().ToBlock(), kCustomIButton);

    EXPECT_EQ(Run({"read", "-o", "-"}), 0) << err_.str();
    const ProfileLoad load = ParseProfile(out_.str());
    ASSERT_TRUE(load.profile) << load.error.Text();
    // 03 is the first byte of kCustomIButton, so the profile read back is the one applied above
    // and not the factory settings.
    EXPECT_EQ(load.profile->ibutton.ToBytes()[0], 0x03);

    // As in the diff test, the end-of-input state from the first run has to be cleared before the
    // stream can be used again.
    in_.clear();
    in_.str("{");
    EXPECT_EQ(Run({"apply", "-"}), 2);
    EXPECT_THAT(err_.str(), testing::StartsWith("tarselctl: standard input: "));
}

TEST_F(TarselctlTest, VerboseTracesEachExchangeOnStandardError) {
    AddReader("sim:a");
    EXPECT_EQ(Run({"-v", "list"}), 0) << err_.str();
    const std::string err = err_.str();
    // Each line as the log has it: its time stamp, then the bytes.
    // (std::regex: GoogleTest's own expressions on Windows know no bracket lists.)
    const std::string first = err.substr(0, err.find('\n'));
    // regex_match has to cover the whole line, including the space after the last byte. The time
    // fields allow spaces as well as digits, so numbers padded with spaces fit.
    EXPECT_TRUE(std::regex_match(
        first, std::regex(R"(\[[ 0-9]+-[ 0-9]+ [ 0-9]+:[ 0-9]+:[ 0-9]+_[ 0-9]+\]TX: 00 01 50 )")))
        << first;
    // The answer with the version: 18 is 24, the code, the status and the 22 characters of "TSR-3
    // HID reader V1.06", whose first five are the bytes 54 53 52 2D 33.
    EXPECT_THAT(err, HasSubstr("]RX: 00 18 50 59 54 53 52 2D 33 "));
    // list puts a second question to the reader after the version, and its frame has to be traced
    // too.
    EXPECT_THAT(err, HasSubstr("]TX: 00 01 44 \n"));
    // Without -v the error stream stays quiet.
    EXPECT_EQ(Run({"list"}), 0);
    EXPECT_EQ(err_.str(), "");
}

}  // namespace
}  // namespace tarsel
