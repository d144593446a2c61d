// The first thing a new user does with --simulate: press Enter in the main window, whose default
// button connects, and find the reader identified on screen and in the day's traffic log.
#include <gmock/gmock.h>

#include <QTest>
#include <chrono>
#include <regex>

#include "link/activity_log.h"
#include "support/main_window_fixture.h"
#include "support/scripted_port.h"

namespace tarsel::test {
namespace {

class FirstTourTest : public MainWindowTest {
  protected:
    FirstTourTest() { LogOverrideExecutableDirectory(logDir_.Path()); }
    ~FirstTourTest() override { LogOverrideExecutableDirectory(std::nullopt); }
    TempDir logDir_;
};

TEST_F(FirstTourTest, EnterConnectsToTheVirtualReaderAndTheLogHoldsTheIdentification) {
    reader_->SetReaderInfoText("TSR-3 HID reader V1.06");
    reader_->SetDeviceId(0x1A2B);
    window_->activateWindow();
    QTest::keyClick(window_.get(), Qt::Key_Return);

    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->IsListenWorkerRunning(); }, kWaitMs));
    EXPECT_EQ(window_->Title().toStdString(), "CardReader connect");
    EXPECT_EQ(Text("1050").toStdString(), "TSR-3 HID reader V1.06");
    EXPECT_EQ(Text("1204").toStdString(), "1A2B");

    const std::string log =
        ReadFile(logDir_.Path() + "/" + DayLogFileName(std::chrono::system_clock::now()));
    const std::string stamp =
        R"(\r\n\[[ 1][0-9]-[ 1-3][0-9] [ 12][0-9]:[ 1-5][0-9]:[ 1-5][0-9]_[ 0-9]{2}[0-9]\])";
    const std::regex identification(
        stamp + "TX: 00 01 50 " + stamp +
        "RX: 00 18 50 59 54 53 52 2D 33 20 48 49 44 20 72 65 61 64 65 72 20 56 31 2E 30 36 " +
        stamp + "TX: 00 01 44 " + stamp + "RX: 00 04 44 59 1A 2B ");
    EXPECT_TRUE(std::regex_match(log, identification)) << log;
}

}  // namespace
}  // namespace tarsel::test
