// tarselctl's commands in process, against virtual readers the test sets up: several readers,
// one that may not be opened, one that takes a setting without acting on it, and swipes.
#include "cli/tarselctl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/activity_log.h"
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
const Bytes kCustomIButton = {
    0x03, 0x02, 0x2B, 0x00, 0x10, 0x7F,
    0x04, 0xC4, 0xE3, 0xBA, 0xC3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x06, 0x01,
    0xE5, 0x8D, 0xA1, 0xE5, 0x8F, 0xB7, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0x23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

class TarselctlTest : public ::testing::Test {
  protected:
    void SetUp() override { LogOverrideExecutableDirectory(dir_.Path()); }
    void TearDown() override { LogOverrideExecutableDirectory(std::nullopt); }

    std::shared_ptr<sim::VirtualReader> AddReader(const std::string& path) {
        return host_->AddInterface(path, 0x5131, 0x2007);
    }

    int Run(std::vector<const char*> args) {
        out_.str("");
        err_.str("");
        args.insert(args.begin(), "tarselctl");
        cli::Environment environment;
        environment.out = &out_;
        environment.err = &err_;
        environment.in = &in_;
        environment.makeHost = [this](const cli::SimulateOptions*) -> std::shared_ptr<HidHost> { return host_; };
        environment.catchInterrupts = [this] { return &stop_; };
        return cli::RunTarselctl(static_cast<int>(args.size()), args.data(), environment);
    }

    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_.Path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    test::TempDir dir_;
    std::shared_ptr<sim::SimHidHost> host_ = std::make_shared<sim::SimHidHost>();
    std::ostringstream out_;
    std::ostringstream err_;
    std::istringstream in_;
    CancelToken stop_;
};

TEST_F(TarselctlTest, ApplyAllGivesOneLinePerReaderAndLeavesOtherDevicesAlone) {
    auto a = AddReader("sim:a");
    auto mouse = host_->AddInterface("sim:mouse", 0x046D, 0xC52B);
    auto b = AddReader("sim:b");
    const std::string profile = Write("custom.json", kCustomProfile);

    EXPECT_EQ(Run({"apply", "--all", profile.c_str()}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "sim:a: applied and verified\nsim:b: applied and verified\n");
    EXPECT_EQ(err_.str(), "");
    for (const auto& reader : {a, b}) {
        EXPECT_EQ(reader->Msr().ToBlock(), kCustomMsr);
        EXPECT_EQ(reader->IButton().ToBlock(), kCustomIButton);
    }
    EXPECT_TRUE(mouse->ReceivedFrames().empty());
}

TEST_F(TarselctlTest, ApplyAllReportsEachFailureAndGoesOn) {
    auto a = AddReader("sim:a");
    auto b = AddReader("sim:b");
    auto c = AddReader("sim:c");
    b->SetReplyStatus('N');
    host_->SetOpenable("sim:c", false);
    const std::string profile = Write("custom.json", kCustomProfile);

    EXPECT_EQ(Run({"apply", "--all", profile.c_str()}), 1);
    EXPECT_EQ(out_.str(), "sim:a: applied and verified\n");
    EXPECT_EQ(err_.str(),
              "tarselctl: sim:b: the MSR settings were not taken (no answer, or refused)\n"
              "tarselctl: sim:c: permission denied - install the udev rule "
              "packaging/70-tarsel-demo.rules (see README)\n");
    EXPECT_EQ(a->Msr().ToBlock(), kCustomMsr);
}

TEST_F(TarselctlTest, SeveralReadersNeedDevice) {
    AddReader("sim:a");
    auto b = AddReader("sim:b");
    sim::MsrSettings settings = sim::MsrSettings::Factory();
    settings.deviceId = 0x0B0B;
    b->SetMsr(settings);

    EXPECT_EQ(Run({"read"}), 2);
    EXPECT_EQ(err_.str(),
              "tarselctl: 2 readers present (sim:a, sim:b); pick one with --device PATH (see tarselctl --help)\n");
    EXPECT_EQ(out_.str(), "");

    EXPECT_EQ(Run({"--device", "sim:b", "read"}), 0) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr(R"("deviceId": "0B0B")"));
}

TEST_F(TarselctlTest, DeviceThatIsNoReaderIsNotTalkedTo) {
    AddReader("sim:a");
    auto mouse = host_->AddInterface("sim:mouse", 0x046D, 0xC52B);
    EXPECT_EQ(Run({"--device", "sim:mouse", "defaults"}), 1);
    EXPECT_EQ(err_.str(), "tarselctl: sim:mouse: not a known reader (USB 046D:C52B)\n");
    EXPECT_TRUE(mouse->ReceivedFrames().empty());
}

// The reader answers "Y" to the MSR apply-all without acting on it: only the read-back shows.
TEST_F(TarselctlTest, ReadBackThatDiffersNamesTheFields) {
    auto reader = AddReader("sim:a");
    reader->QueueRawReply({0x00, 0x02, 0x3D, 0x59});
    const std::string profile = Write("custom.json", kCustomProfile);

    // --force: the apply-all is the first command, with no look at the reader's settings before.
    EXPECT_EQ(Run({"apply", "--force", profile.c_str()}), 1);
    EXPECT_EQ(out_.str(), "");
    const std::string err = err_.str();
    EXPECT_THAT(err, testing::StartsWith(
                         "tarselctl: sim:a: verification failed: msr.interface is \"keyboard\" on the "
                         "reader, \"hid-custom\" in the profile; msr.dataFormat is \"ascii\" on the reader, "
                         "\"binary\" in the profile;"));
    EXPECT_THAT(err, HasSubstr("; msr.tracks.track2.endSentinel is \"?\" on the reader, {\"hex\":\"A7\"} in "
                               "the profile;"));
    EXPECT_THAT(err, HasSubstr("; msr.decode.aamva is true on the reader, false in the profile;"));
    EXPECT_THAT(err, HasSubstr("; msr.speed is 0 on the reader, 7 in the profile;"));
    // The way differs, so the boundaries have no value on the reader's side: bytes instead.
    EXPECT_THAT(err, HasSubstr("; msr.filter.track1.start is 0x00 on the reader, 0x05 in the profile;"));
    EXPECT_THAT(err, HasSubstr("; msr.deviceId is \"1A2B\" on the reader, \"0B0C\" in the profile;"));
    EXPECT_THAT(err, HasSubstr("; msr.beep.frequency is 100 on the reader, 200 in the profile\n"));
    EXPECT_THAT(err, testing::Not(HasSubstr("ibutton")));
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST_F(TarselctlTest, ShortReadBackIsRefused) {
    auto reader = AddReader("sim:a");
    reader->QueueRawReply({0x00, 0x04, 0x40, 0x59, 0x00, 0x25});
    EXPECT_EQ(Run({"read"}), 1);
    EXPECT_EQ(err_.str(), "tarselctl: sim:a: the reader returned 2 of the 22 bytes of its MSR settings\n");
    EXPECT_EQ(out_.str(), "");
}

TEST_F(TarselctlTest, SettingsNoProfileCarriesAreRefusedByName) {
    auto reader = AddReader("sim:a");
    sim::MsrSettings settings = sim::MsrSettings::Factory();
    settings.beepFrequency = 50;
    reader->SetMsr(settings);
    const std::string output = dir_.Path() + "/p.json";
    EXPECT_EQ(Run({"read", "-o", output.c_str()}), 1);
    EXPECT_EQ(err_.str(),
              "tarselctl: sim:a: its settings cannot be written as a profile: msr.beep.frequency: 50 is "
              "out of range (100 to 255)\n");
    EXPECT_FALSE(std::ifstream(output).good());
}

TEST_F(TarselctlTest, ListNamesTheReaderThatMayNotBeOpened) {
    auto a = AddReader("sim:a");
    a->SetReportLength(65);
    AddReader("sim:b");
    host_->SetOpenable("sim:b", false);

    EXPECT_EQ(Run({"list"}), 1);
    EXPECT_EQ(out_.str(),
              "sim:a  USB 5131:2007  reports in 65 out 65  version \"TSR-3 HID reader V1.06\"  device ID 1A2B\n");
    EXPECT_EQ(err_.str(),
              "tarselctl: sim:b: permission denied - install the udev rule packaging/70-tarsel-demo.rules "
              "(see README)\n");

    EXPECT_EQ(Run({"list", "--json"}), 1);
    const nlohmann::json readers = nlohmann::json::parse(out_.str());
    ASSERT_EQ(readers.size(), 2U);
    EXPECT_EQ(readers[0]["inputReportLength"], 65);
    EXPECT_FALSE(readers[0].contains("error"));
    EXPECT_EQ(readers[1]["path"], "sim:b");
    EXPECT_THAT(readers[1]["error"].get<std::string>(), HasSubstr("permission denied"));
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
    // Without a range way the reader's boundaries have no value in a profile: bytes instead.
    "msr.filter.track1.start: reader 0x00, profile 0x05\n"
    "msr.filter.track2.end: reader 0x00, profile 0x0C\n"
    "msr.filter.track3.end: reader 0x00, profile 0x25\n"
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
    std::vector<std::uint8_t> codes;
    for (const Bytes& frame : reader.ReceivedFrames()) codes.push_back(frame.at(2));
    return codes;
}

constexpr std::uint8_t kReadMsr = 0x40;
constexpr std::uint8_t kReadIButton = 0x60;
constexpr std::uint8_t kApplyMsr = 0x3D;
constexpr std::uint8_t kApplyIButton = 0x5D;

TEST_F(TarselctlTest, DiffListsEachDifferingFieldInTheProfilesWords) {
    auto reader = AddReader("sim:a");
    const std::string custom = Write("custom.json", kCustomProfile);

    EXPECT_EQ(Run({"diff", custom.c_str()}), 1) << err_.str();
    EXPECT_EQ(out_.str(), kCustomAgainstFactory);
    EXPECT_EQ(err_.str(), "");
    // Only read: nothing was sent that changes a setting.
    EXPECT_EQ(CommandCodes(*reader), (std::vector<std::uint8_t>{kReadMsr, kReadIButton}));

    // One field apart; then none.
    sim::MsrSettings msr = sim::MsrSettings::FromBlock(kCustomMsr);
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
    in_.clear();
    in_.str("{ \"version\": 1 }");
    EXPECT_EQ(Run({"diff", "-"}), 2);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "tarselctl: standard input: msr: missing\n");
    EXPECT_EQ(reader->ReceivedFrames().size(), framesBefore);
}

TEST_F(TarselctlTest, DiffOfAReaderThatFailsSaysWhy) {
    auto reader = AddReader("sim:a");
    reader->SetReplyStatus('N');
    const std::string custom = Write("custom.json", kCustomProfile);
    EXPECT_EQ(Run({"diff", custom.c_str()}), 1);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "tarselctl: sim:a: reading the MSR settings failed (no answer, or refused)\n");
}

TEST_F(TarselctlTest, ApplyTwiceSkipsTheSecondTimeUnlessForced) {
    auto reader = AddReader("sim:a");
    const std::string custom = Write("custom.json", kCustomProfile);

    EXPECT_EQ(Run({"apply", custom.c_str()}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "sim:a: applied and verified\n");
    EXPECT_EQ(CommandCodes(*reader), (std::vector<std::uint8_t>{kReadMsr, kReadIButton, kApplyMsr, kApplyIButton,
                                                                 kReadMsr, kReadIButton}));

    EXPECT_EQ(Run({"apply", custom.c_str()}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "sim:a: already holds the profile; nothing sent (--force sends it anyway)\n");
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(CommandCodes(*reader).size(), 8U);

    // --force sends without looking first.
    EXPECT_EQ(Run({"apply", "--force", custom.c_str()}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "sim:a: applied and verified\n");
    const std::vector<std::uint8_t> codes = CommandCodes(*reader);
    EXPECT_EQ(std::vector<std::uint8_t>(codes.begin() + 8, codes.end()),
              (std::vector<std::uint8_t>{kApplyMsr, kApplyIButton, kReadMsr, kReadIButton}));
    EXPECT_EQ(reader->Msr().ToBlock(), kCustomMsr);
    EXPECT_EQ(reader->IButton().ToBlock(), kCustomIButton);
}

TEST_F(TarselctlTest, DryRunShowsWhatWouldChangeAndSendsNothing) {
    auto a = AddReader("sim:a");
    auto b = AddReader("sim:b");
    b->SetMsr(sim::MsrSettings::FromBlock(kCustomMsr));
    b->SetIButton(sim::IButtonSettings::FromBlock(kCustomIButton));
    const std::string custom = Write("custom.json", kCustomProfile);

    EXPECT_EQ(Run({"apply", "--all", "--dry-run", custom.c_str()}), 0) << err_.str();
    EXPECT_EQ(out_.str(), std::string("sim:a: would change 28 fields (dry run: nothing sent)\n") +
                              kCustomAgainstFactory +
                              "sim:b: already holds the profile; nothing sent (--force sends it anyway)\n");
    EXPECT_EQ(err_.str(), "");
    for (const auto& reader : {a, b}) {
        EXPECT_EQ(CommandCodes(*reader), (std::vector<std::uint8_t>{kReadMsr, kReadIButton}));
    }
    EXPECT_EQ(a->Msr(), sim::MsrSettings::Factory());

    // With --force too, a dry run still sends nothing, and says what --force would do.
    EXPECT_EQ(Run({"--device", "sim:b", "apply", "--force", "--dry-run", custom.c_str()}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "sim:b: already holds the profile; --force would send it again (dry run: nothing sent)\n");
    EXPECT_EQ(CommandCodes(*b), (std::vector<std::uint8_t>{kReadMsr, kReadIButton, kReadMsr, kReadIButton}));

    // A dry run that cannot read the reader's settings cannot tell anything: a failure.
    a->SetReplyStatus('N');
    EXPECT_EQ(Run({"--device", "sim:a", "apply", "--dry-run", custom.c_str()}), 1);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "tarselctl: sim:a: cannot tell what would change: reading the MSR settings failed (no "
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
    EXPECT_EQ(Run({"send", "00 01", "30"}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "00 40 30 59 41 00 00 00\n");
    EXPECT_EQ(err_.str(), "");
    ASSERT_FALSE(reader->ReceivedFrames().empty());
    EXPECT_EQ(reader->ReceivedFrames().back(), (Bytes{0x00, 0x01, 0x30}));

    // Silence is an answer, and said to be one.
    reader->SetSilent(true);
    EXPECT_EQ(Run({"send", "00 01 30"}), 0);
    EXPECT_EQ(out_.str(), "\n");
    EXPECT_EQ(err_.str(), "tarselctl: sim:a: note: no reply; the reader stayed silent\n");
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

    int status = -1;
    std::thread listening([&] { status = Run({"listen"}); });
    const auto waitFor = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    // Listening starts once both read-back answers have been taken.
    const bool started = waitFor([&] {
        const auto frames = reader->ReceivedFrames();
        return std::any_of(frames.begin(), frames.end(), [](const Bytes& f) { return f.at(2) == 0x60; }) &&
               reader->PendingInputReports() == 0;
    });
    EXPECT_TRUE(started);
    reader->SendFrame(Bytes{0x00, 0x0F, 0x41, 0x59, 0x81, 0x00, 0x00, 0x00, 0x59, 0x03, 0x25, 0x41, 0x42,
                            0x42, 0x00, 0x4E, 0x00});
    reader->SendFrame(Bytes{0x00, 0x0A, 0x61, 0x59, 0x31, 0x41, 0x32, 0x42, 0x33, 0x43, 0x34, 0x44});
    reader->SendFrame(Bytes{0x00, 0x04, 0x61, 0x59, 0xC4, 0xE3});
    reader->SendFrame(Bytes{0x00, 0x03, 0x61, 0x59, 0x31});
    EXPECT_TRUE(waitFor([&] { return reader->PendingInputReports() == 0; }));
    stop_.Cancel();
    listening.join();

    EXPECT_EQ(status, 0) << err_.str();
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(out_.str(),
              R"({"event":"swipe","reader":"sim:a","decode":["iso"],"showBits":true,"tracks":[)"
              R"({"status":"Y","data":"%AB","hex":"254142"},{"status":"B","data":"","hex":""},)"
              R"({"status":"N","data":"","hex":""}]})"
              "\n"
              R"({"event":"ibutton","reader":"sim:a","data":"1A2B3C4D","hex":"3141324233433444"})"
              "\n"
              R"({"event":"ibutton","reader":"sim:a","data":{"hex":"C4E3"},"hex":"C4E3"})"
              "\n"
              R"({"event":"ibutton-removed","reader":"sim:a"})"
              "\n");
}

}  // namespace
}  // namespace tarsel
