// A reader sends whenever it sends: swipes and touches at random moments, while the user runs
// commands now and then, must each reach their own page exactly once.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <array>
#include <atomic>
#include <random>
#include <thread>

#include "app/command_interlock.h"
#include "pages/ibtn_dlg.h"
#include "protocol/msr_commands.h"
#include "support/main_window_fixture.h"

namespace tarsel::test {
namespace {

// Value labels of one track on the swipe test page: good, blank, S, P, E, L, length 0, reads.
constexpr std::array<std::array<const char*, 8>, 3> kCounterLabels = {{
    {"1096", "1097", "1098", "1099", "1100", "1101", "1102", "1104"},
    {"1113", "1114", "1115", "1116", "1117", "1118", "1119", "1121"},
    {"1130", "1131", "1132", "1133", "1134", "1135", "1136", "1138"},
}};
constexpr std::array<std::uint8_t, 6> kLetters = {'Y', 'B', 'S', 'P', 'E', 'L'};

class DataDispatchSoakTest : public MainWindowTest {
  protected:
    int Counter(std::size_t track, std::size_t which) const {
        const QWidget* label = FindControl(window_->SwipeTestPage(),
                                           QString::fromLatin1(kCounterLabels[track][which]));
        return ControlText(label).toInt();
    }
};

TEST_F(DataDispatchSoakTest, SwipesAndTouchesAtRandomMomentsAreEachShownOnce) {
    constexpr int kFrames = 200;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(::testing::Message() << "seed " << seed);

    // One report per frame keeps the run short; both sides in HID custom mode.
    reader_->SetReportLength(65);
    sim::MsrSettings msr = reader_->Msr();
    msr.interfaceByte = 0x01;
    msr.trackMask = 0x07;
    reader_->SetMsr(msr);
    sim::IButtonSettings ibutton = reader_->IButton();
    ibutton.modeByte = 0x01;
    reader_->SetIButton(ibutton);
    const std::uint32_t numbersBefore = CIBtnDlg::NumbersShown();
    OpenReader();
    ASSERT_TRUE(window_->StartListenWorker());

    // What the reader sent: per track the count of each status letter, the swipes, the numbers.
    std::array<std::array<int, 6>, 3> letters{};
    int swipes = 0;
    int numbers = 0;
    std::atomic<bool> sent{false};
    std::thread person([&] {
        std::mt19937 random(seed);
        for (int i = 0; i < kFrames; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
            switch (random() % 3) {
                case 0: {
                    std::array<std::uint8_t, 3> status{};
                    for (std::size_t t = 0; t < 3; ++t) {
                        const std::size_t letter = random() % kLetters.size();
                        status[t] = kLetters[letter];
                        ++letters[t][letter];
                    }
                    EXPECT_EQ(reader_->Swipe({'1', '2', '3'}, {'4', '5'}, {'6'}, status[0],
                                             status[1], status[2]),
                              sim::Delivery::Frame);
                    ++swipes;
                    break;
                }
                case 1: {
                    const std::uint8_t serial = static_cast<std::uint8_t>(random());
                    EXPECT_EQ(
                        reader_->TouchIButton({0x01, serial, 0xC3, 0xD4, 0xE5, 0xF6, 0x00, 0x5A}),
                        sim::Delivery::Frame);
                    ++numbers;
                    break;
                }
                default:
                    EXPECT_EQ(reader_->RemoveIButton(), sim::Delivery::Frame);
                    break;
            }
        }
        sent = true;
    });

    // Meanwhile the user presses a button now and then: each command takes what waits on the
    // reader and what comes while it waits for its reply, and must leave every frame to its page.
    std::mt19937 user(seed + 1);
    int commandsFailed = 0;
    while (!sent) {
        QTest::qWait(static_cast<int>(100 + user() % 300));
        RunWithWorkerStopped(*window_, [&] {
            if (CMD_SET_SPEED(window_->GetDeviceHandle(), 1) != RESULT_OK) ++commandsFailed;
        });
    }
    person.join();

    const auto allShown = [&] {
        return Counter(0, 7) == swipes &&
               CIBtnDlg::NumbersShown() - numbersBefore == static_cast<std::uint32_t>(numbers);
    };
    ASSERT_TRUE(QTest::qWaitFor(allShown, 30000))
        << Counter(0, 7) << " of " << swipes << " swipes, "
        << CIBtnDlg::NumbersShown() - numbersBefore << " of " << numbers << " numbers";
    // Nothing more comes: the reader is empty and the worker has begun another wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader_->PendingInputReports() == 0; }, kWaitMs));
    const int reads = host_->ReadsStarted();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_->ReadsStarted() > reads; }, kWaitMs));
    QTest::qWait(50);

    EXPECT_EQ(commandsFailed, 0);
    EXPECT_EQ(CIBtnDlg::NumbersShown() - numbersBefore, static_cast<std::uint32_t>(numbers));
    for (std::size_t t = 0; t < 3; ++t) {
        SCOPED_TRACE(::testing::Message() << "track " << t + 1);
        for (std::size_t letter = 0; letter < kLetters.size(); ++letter) {
            EXPECT_EQ(Counter(t, letter), letters[t][letter]) << kLetters[letter];
        }
        EXPECT_EQ(Counter(t, 6), 0) << "no track went out empty";
        EXPECT_EQ(Counter(t, 7), swipes);
    }
}

}  // namespace
}  // namespace tarsel::test
