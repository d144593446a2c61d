// tarselctl watch and status in process, against virtual readers plugged in and out while the
// watch runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/commands.h"
#include "cli/reader_watch.h"
#include "cli/tarselctl.h"
#include "link/activity_log.h"
#include "sim/sim_hid_host.h"
#include "support/scripted_port.h"
#include "support/shared_text.h"

namespace tarsel {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

// The factory settings but for two MSR fields and one iButton field.
constexpr const char* kSiteProfile = R"({
  "version": 1,
  "msr": {
    "interface": "hid-custom", "dataFormat": "ascii", "readMode": "auto",
    "tracks": {
      "track1": { "output": true, "startSentinel": "%", "endSentinel": "?" },
      "track2": { "output": true, "startSentinel": ";", "endSentinel": "?" },
      "track3": { "output": true, "startSentinel": "+", "endSentinel": "?" }
    },
    "endChar": "0D",
    "beep": { "onGoodRead": true, "onBadRead": true, "frequency": 100 },
    "speed": 7,
    "decode": { "iso": true, "aamva": true, "cadmv": true, "raw": true, "jis2": true },
    "filter": { "way": "none" },
    "deviceId": "0000"
  },
  "ibutton": {
    "interface": "keyboard", "numberFormat": "hex", "beep": true, "familyCode": true,
    "crc": true, "endChar": "tab", "filter": { "start": "00", "end": "FF" },
    "withdraw": "", "prefix": "", "suffix": ""
  }
}
)";

// Splits at each newline, so text ending in a newline gives no empty last entry, and empty text
// gives no lines at all. The tests count and compare output by these entries.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Fixture shared by all the tests. The virtual host stands between the test, which plugs and
// changes readers, and the code under test, which finds the same readers through it. Watch tests
// run the code on a second thread and follow it through the shared text buffers; the others call
// Run and look at out_ and err_ afterwards.
class WatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Points the log at this test's own temporary directory; TearDown takes the override back.
        LogOverrideExecutableDirectory(dir_.Path());
        profile_ = dir_.Path() + "/site.json";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before any command opens it.
        std::ofstream(profile_, std::ios::binary) << kSiteProfile;
    }
    void TearDown() override {
        // Has to come first. The watch thread uses the host, the buffers and the log directory,
        // and destroying a std::thread that is still joinable ends the process. Running it here
        // also covers tests that left early through a failed ASSERT.
        Stop();
        LogOverrideExecutableDirectory(std::nullopt);
    }

    // With announce false the reader is simply there, which suits readers added before the command
    // starts. With true it is unplugged and plugged in again, so that a running watch sees an
    // arrival. The returned pointer lets a test change the reader's settings and count its frames.
    std::shared_ptr<sim::VirtualReader> AddReader(const std::string& path, const std::string& port,
                                                  bool announce) {
        auto reader = host_->AddInterface(path, 0x5131, 0x2007);
        host_->SetLocation(path, HidLocation{port, "SN-" + port});
        if (announce) {
            // Plugged in now, with its place known: the arrival comes after the location.
            host_->Unplug(path);
            host_->Plug(path);
        }
        return reader;
    }

    // Keeps pointers to the two streams and to this fixture, so all of them must outlive the
    // environment.
    cli::Environment MakeEnvironment(std::ostream& out, std::ostream& err) {
        cli::Environment environment;
        environment.out = &out;
        environment.err = &err;
        // Ignores the simulate options and hands out the fixture's host every time, so commands
        // see exactly the readers the test has set up.
        environment.makeHost = [this](const cli::SimulateOptions*) -> std::shared_ptr<HidHost> {
            return host_;
        };
        environment.interrupt = &stop_;
        // 143 is 128 + 15, the usual shell status for SIGTERM. The watch tests expect 0 after a
        // stop, so this value would show up if the watch passed it on.
        environment.interruptStatus = [] { return 143; };
        return environment;
    }

    // Runs tarselctl with args to its end, on this thread.
    int Run(std::vector<const char*> args) {
        // Both streams are emptied because a test may call Run several times and compares the
        // whole output of the latest call.
        out_.str("");
        err_.str("");
        args.insert(args.begin(), "tarselctl");
        return cli::RunTarselctl(static_cast<int>(args.size()), args.data(),
                                 MakeEnvironment(out_, err_));
    }

    // Starts the watch on a thread of its own, with a short retry for readers in use.
    void StartWatch(bool json = false) {
        // json is captured by value because StartWatch returns while the thread is still running.
        watch_ = std::thread([this, json] {
            std::ostream err(&watchErr_);
            std::ostream out(&watchOut_);
            const cli::Environment environment = MakeEnvironment(out, err);
            cli::Session session{
                out, err, nullptr, host_, "", &stop_, environment.interruptStatus, nullptr};
            session.json = json;
            // Calls WatchProfile directly instead of going through Run, so that the test can
            // choose the timings. 300 ms keeps the retries quick; 30 s is longer than the 20 s
            // that any single wait below allows.
            watchStatus_ = cli::WatchProfile(
                session, profile_,
                cli::WatchTimings{std::chrono::milliseconds(300), std::chrono::seconds(30)});
        });
    }
    int Stop() {
        // Nothing in the fixture clears the token again, so a test can stop its watch only as its
        // last act. A second call, as from TearDown, is harmless: the thread is no longer joinable
        // and the stored status is returned again.
        stop_.Cancel();
        if (watch_.joinable()) watch_.join();
        // The watch thread writes this value just before it ends; the join above makes reading it
        // here free of a race. It stays -1 if no watch was started.
        return watchStatus_;
    }
    // Waits (at most 20 s) until the watch has written `count` lines.
    bool AwaitLines(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Lines(watchOut_.Text()).size() < count &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Counts afresh instead of assuming success, since the loop also ends at the deadline.
        // More lines than asked for pass too, so tests that need an exact number check it
        // themselves.
        return Lines(watchOut_.Text()).size() >= count;
    }
    static bool Await(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            // Polls at 5 ms so that a test can act within the 150 ms reply delay it has set on a
            // reader.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }

    test::TempDir dir_;
    std::string profile_;
    std::shared_ptr<sim::SimHidHost> host_ = std::make_shared<sim::SimHidHost>();
    CancelToken stop_;
    std::thread watch_;
    int watchStatus_ = -1;
    test::SharedText watchOut_;
    test::SharedText watchErr_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// The profile's blocks on a reader that keeps its device ID 1A2B.
const Bytes kSiteMsr = {0x01, 0x25, 0x3F, 0x3B, 0x3F, 0x2B, 0x3F, 0x07, 0x0D, 0x03, 0x07,
                        0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x2B, 0x64};

TEST_F(WatchTest, EveryReaderPresentAndPluggedInGetsTheProfileOnce) {
    auto a = AddReader("sim:a", "usb:1-1", false);
    auto held = AddReader("sim:b", "usb:1-2", false);
    // sim:b holds the profile already: it is looked at, never written to.
    held->SetMsr(sim::MsrSettings::FromBlock(kSiteMsr));
    // Starts from the reader's present iButton settings and changes the end character alone, the
    // one iButton field in which the profile differs from them.
    sim::IButtonSettings ibutton = held->IButton();
    ibutton.endChar = 0x2B;  // tab
    held->SetIButton(ibutton);
    StartWatch();
    ASSERT_TRUE(AwaitLines(2)) << watchOut_.Text() << watchErr_.Text();
    EXPECT_EQ(Lines(watchOut_.Text()),
              (std::vector<std::string>{"sim:a  port usb:1-1  serial SN-usb:1-1  device ID 1A2B: "
                                        "applied and verified (changed: "
                                        "msr.interface, msr.endChar, msr.speed, ibutton.endChar)",
                                        "sim:b  port usb:1-2  serial SN-usb:1-2  device ID 1A2B: "
                                        "already holds the profile; nothing sent"}));
    // Bytes 19 and 20 of the block are 1A 2B although the profile says "0000": applying a profile
    // leaves the reader's own ID in place.
    EXPECT_EQ(a->Msr().ToBlock(), kSiteMsr);
    EXPECT_EQ(held->ReceivedFrames().size(), 2U) << "only its two settings were read";

    // Plugged in later: served at once. Unplugged and plugged in again: served again.
    auto c = AddReader("sim:c", "usb:1-3", true);
    ASSERT_TRUE(AwaitLines(3)) << watchOut_.Text();
    EXPECT_EQ(
        Lines(watchOut_.Text())[2],
        "sim:c  port usb:1-3  serial SN-usb:1-3  device ID 1A2B: applied and verified (changed: "
        "msr.interface, msr.endChar, msr.speed, ibutton.endChar)");
    // The serial stays the same and only the port changes. The reader still has the settings
    // applied a moment ago, so it is looked at again but nothing is sent.
    host_->Unplug("sim:c");
    host_->SetLocation("sim:c", HidLocation{"usb:1-4", "SN-usb:1-3"});
    host_->Plug("sim:c");
    ASSERT_TRUE(AwaitLines(4)) << watchOut_.Text();
    EXPECT_EQ(Lines(watchOut_.Text())[3],
              "sim:c  port usb:1-4  serial SN-usb:1-3  device ID 1A2B: already holds the profile; "
              "nothing sent");
    // Another reader put in its place (same node, port and serial), however quickly: served.
    host_->Unplug("sim:c");
    // Only the MSR settings go back to factory; the iButton block keeps the tab. That is why the
    // line expected below names three changed fields and not four.
    c->SetMsr(sim::MsrSettings::Factory());
    host_->Plug("sim:c");
    ASSERT_TRUE(AwaitLines(5)) << watchOut_.Text();
    EXPECT_EQ(
        Lines(watchOut_.Text())[4],
        "sim:c  port usb:1-4  serial SN-usb:1-3  device ID 1A2B: applied and verified (changed: "
        "msr.interface, msr.endChar, msr.speed)");
    // Nothing more comes while nothing changes.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The 500 ms pause before this is longer than the 300 ms retry, so a watch that repeated its
    // work would have added a line by now.
    EXPECT_EQ(Stop(), 0);
    EXPECT_EQ(Lines(watchOut_.Text()).size(), 5U);
    // Sent once. (Looked at again when a reader was swapped in unseen: that only reads.)
    const std::vector<Bytes> frames = a->ReceivedFrames();
    // Tells the frames apart by their third byte; the size check keeps the index within short
    // frames.
    EXPECT_EQ(
        std::count_if(frames.begin(), frames.end(),
                      [](const Bytes& frame) { return frame.size() > 2 && frame[2] == 0x3D; }),
        1);
    EXPECT_EQ(frames.size() % 2, 0U) << "whole reads of both blocks only";
    EXPECT_EQ(watchErr_.Text(), "");
}

TEST_F(WatchTest, ReaderInUseIsReportedOnceAndServedWhenReleased) {
    auto reader = AddReader("sim:a", "usb:1-1", false);
    host_->SetOpenable("sim:a", false, OpenError::InUse);
    StartWatch(true);
    ASSERT_TRUE(AwaitLines(1));
    // Several retries pass; it stays one line, and nothing reaches the reader.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(Lines(watchOut_.Text()).size(), 1U);
    EXPECT_TRUE(reader->ReceivedFrames().empty());
    // The reader is not plugged in again, so it is the watch's own retry that has to find it free.
    host_->SetOpenable("sim:a", true);
    ASSERT_TRUE(AwaitLines(2)) << watchOut_.Text();
    EXPECT_EQ(Stop(), 0);
    const std::vector<std::string> lines = Lines(watchOut_.Text());
    // Each output line is a complete JSON document and is parsed by itself.
    const nlohmann::json inUse = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(inUse["outcome"], "in-use");
    EXPECT_EQ(inUse["reader"], "sim:a");
    EXPECT_EQ(inUse["port"], "usb:1-1");
    EXPECT_EQ(inUse["error"], "in use by another program: disconnect it in tarsel-demo first");
    const nlohmann::json applied = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(applied["outcome"], "verified");
    EXPECT_EQ(applied["deviceId"], "1A2B");
    EXPECT_EQ(applied["msr"], "verified");
    EXPECT_EQ(applied["ibutton"], "verified");
    EXPECT_EQ(
        applied["changed"],
        nlohmann::json::parse(R"(["msr.interface","msr.endChar","msr.speed","ibutton.endChar"])"));
    EXPECT_EQ(reader->Msr().ToBlock(), kSiteMsr);
}

TEST_F(WatchTest, ReaderUnpluggedDuringTheApplyIsReportedAndTheWatchGoesOn) {
    auto a = AddReader("sim:a", "usb:1-1", false);
    // Set before the watch starts, so that every exchange is slow enough for the test to step in
    // between two frames.
    a->SetReplyDelay(std::chrono::milliseconds(150));
    StartWatch();
    // The MSR block is sent and confirmed; the reader goes while the iButton block is on its way.
    ASSERT_TRUE(Await([&] { return a->ReceivedFrames().size() >= 4; }));
    host_->Unplug("sim:a");
    ASSERT_TRUE(AwaitLines(1)) << watchOut_.Text();
    // The two blocks end differently. The MSR block was confirmed, so it counts as taken though
    // its read-back failed; the iButton block was never confirmed, so its state is unknown.
    EXPECT_EQ(
        Lines(watchOut_.Text())[0],
        "sim:a  port usb:1-1  serial SN-usb:1-1  device ID 1A2B: unplugged during the apply: MSR "
        "settings "
        "taken, not verified (the read-back failed: reading the MSR settings failed (no answer, or "
        "refused)); iButton settings in an unknown state: not confirmed (refused, or no answer), "
        "and the "
        "read-back failed: reading the iButton settings failed (no answer, or refused)");
    // Still watching: another reader plugged in is served.
    auto b = AddReader("sim:b", "usb:1-2", true);
    ASSERT_TRUE(AwaitLines(2)) << watchOut_.Text();
    EXPECT_THAT(Lines(watchOut_.Text())[1], HasSubstr("sim:b  port usb:1-2"));
    EXPECT_THAT(Lines(watchOut_.Text())[1], HasSubstr(": applied and verified"));
    EXPECT_EQ(Stop(), 0);
}

TEST_F(WatchTest, InterruptEndsBetweenExchangesWithSuccessAndSaysWhatWasDone) {
    auto a = AddReader("sim:a", "usb:1-1", false);
    a->SetReplyDelay(std::chrono::milliseconds(150));
    StartWatch();
    // The third frame is the MSR block, after the two reads. The stop arrives while its answer is
    // still delayed; the answer is awaited, hence "taken", but no read-back follows, hence "not
    // verified".
    ASSERT_TRUE(Await([&] { return a->ReceivedFrames().size() >= 3; }));
    EXPECT_EQ(Stop(), 0);
    // An ASSERT, because the next check indexes the first line.
    ASSERT_EQ(Lines(watchOut_.Text()).size(), 1U);
    EXPECT_THAT(Lines(watchOut_.Text())[0],
                HasSubstr("device ID 1A2B: stopped: MSR settings taken, not verified"));
    // The frame under way went out whole; nothing after the next one did.
    EXPECT_LE(a->ReceivedFrames().size(), 4U);
}

TEST_F(WatchTest, ProfileThatDoesNotLoadIsRefusedAtTheStart) {
    // Opening the file again truncates it, so this replaces the good profile from SetUp.
    std::ofstream(profile_, std::ios::binary) << R"({"version": 1, "msr": {"speed": 99}})";
    EXPECT_EQ(Run({"watch", profile_.c_str()}), 2);
    EXPECT_THAT(err_.str(), HasSubstr("site.json"));
    EXPECT_EQ(out_.str(), "");
    // The joined string is a temporary that lives until the end of the full expression, which is
    // long enough because Run finishes before it returns.
    EXPECT_EQ(Run({"watch", (dir_.Path() + "/missing.json").c_str()}), 2);
    EXPECT_EQ(Run({"-d", "sim:a", "watch", profile_.c_str()}), 2);
    EXPECT_EQ(Run({"-d", "sim:a", "status", profile_.c_str()}), 2);
}

TEST_F(WatchTest, StatusGivesEachReadersStanding) {
    auto holds = AddReader("sim:a", "usb:1-1", false);
    holds->SetMsr(sim::MsrSettings::FromBlock(kSiteMsr));
    sim::IButtonSettings ibutton = holds->IButton();
    ibutton.endChar = 0x2B;  // tab
    holds->SetIButton(ibutton);
    // Comes after SetMsr, because the block given there carries the ID 1A2B.
    holds->SetDeviceId(0x0042);  // its own ID: never compared
    AddReader("sim:b", "usb:1-2", false);
    AddReader("sim:c", "usb:1-3", false);
    host_->SetOpenable("sim:c", false, OpenError::InUse);
    auto silent = AddReader("sim:d", "usb:1-4", false);
    // Unlike sim:c this reader can be opened but answers nothing, so the command gets as far as
    // the version request.
    silent->SetSilent(true);

    // One reader that does not hold the profile is enough for status 1; here sim:b, sim:c and
    // sim:d all fall short.
    EXPECT_EQ(Run({"status", profile_.c_str()}), 1);
    EXPECT_EQ(Lines(out_.str()),
              (std::vector<std::string>{
                  "sim:a  port usb:1-1  serial SN-usb:1-1  device ID 0042  version \"TSR-3 HID "
                  "reader V1.06\": "
                  "holds the profile",
                  "sim:b  port usb:1-2  serial SN-usb:1-2  device ID 1A2B  version \"TSR-3 HID "
                  "reader V1.06\": "
                  "differs in 4 fields (msr.interface, msr.endChar, msr.speed, ibutton.endChar)",
                  "sim:c  port usb:1-3  serial SN-usb:1-3: in use (in use by another program: "
                  "disconnect it in "
                  "tarsel-demo first)",
                  "sim:d  port usb:1-4  serial SN-usb:1-4: no answer (no answer to the version "
                  "request)"}));
    // Readers in use or silent are results and go to the normal output, not to the error stream.
    EXPECT_EQ(err_.str(), "");

    EXPECT_EQ(Run({"status", "--json", profile_.c_str()}), 1);
    const std::vector<std::string> lines = Lines(out_.str());
    ASSERT_EQ(lines.size(), 4U);
    const nlohmann::json differs = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(differs["outcome"], "differs");
    EXPECT_EQ(differs["version"], "TSR-3 HID reader V1.06");
    // The differences keep the order of the text form, so index 2 is the third field, msr.speed:
    // the reader has 0 and the profile wants 7.
    EXPECT_EQ(differs["differences"][2],
              nlohmann::json::parse(R"({"field":"msr.speed","reader":0,"profile":7})"));
    EXPECT_EQ(nlohmann::json::parse(lines[2])["outcome"], "in-use");
    EXPECT_EQ(nlohmann::json::parse(lines[3])["outcome"], "no-answer");

    // Once all hold it: 0.
    host_->Unplug("sim:c");
    host_->Unplug("sim:d");
    EXPECT_EQ(Run({"apply", "--all", profile_.c_str()}), 0) << err_.str();
    EXPECT_EQ(Run({"status", profile_.c_str()}), 0) << out_.str();
    // Byte 19 is the high byte of the ID: 0x00 for 0042, where sim:b's 1A2B would give 0x1A.
    EXPECT_EQ(holds->Msr().ToBlock()[19], 0x00) << "apply --all kept sim:a's own device ID";
}

// With no reader there is nothing to compare, and the command reports an error instead of
// succeeding on an empty list.
TEST_F(WatchTest, StatusWithoutReadersFails) {
    EXPECT_EQ(Run({"status", profile_.c_str()}), 1);
    EXPECT_EQ(err_.str(),
              "tarselctl: no reader found (plug one in; to try tarselctl without one, add "
              "--simulate for the virtual reader)\n");
}

}  // namespace
}  // namespace tarsel
