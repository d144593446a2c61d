#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "link/hid_device.h"
#include "link/hid_host_registry.h"
#include "protocol/data_reports.h"
#include "protocol/identification.h"
#include "sim/panel/sim_panel.h"
#include "sim/sim_hid_host.h"

namespace tarsel::sim {
namespace {

using ::testing::HasSubstr;

class SimPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        reader = host->AddInterface("sim:0", 0x5131, 0x2007);
        UseHidHost(host);
        panel = std::make_unique<SimPanel>(host, "sim:0");
        panel->show();
    }
    void TearDown() override { UseHidHost(nullptr); }

    template <typename T>
    T* Control(const QString& name) {
        T* control = panel->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    void SetHidCustomMode() {
        MsrSettings msr = reader->Msr();
        msr.interfaceByte = 0x01;
        reader->SetMsr(msr);
    }

    std::shared_ptr<SimHidHost> host = std::make_shared<SimHidHost>();
    std::shared_ptr<VirtualReader> reader;
    std::unique_ptr<SimPanel> panel;
};

TEST_F(SimPanelTest, SwipeReachesTheApplicationWithTheEditedTracks) {
    SetHidCustomMode();
    DeviceHandle handle = HidOpenPath("sim:0");
    Control<QLineEdit>(SimPanel::TrackDataName(0))->setText("ABC");
    Control<QComboBox>(SimPanel::TrackStatusName(1))->setCurrentText("B");
    QTest::mouseClick(Control<QPushButton>(SimPanel::kSwipe), Qt::LeftButton);

    SwipeReport swipe;
    ASSERT_EQ(ReadSwipeReport(handle, &swipe), RESULT_OK);
    EXPECT_EQ(swipe.tracks[0].status, 'Y');
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(swipe.tracks[0].data.data())), "ABC");
    EXPECT_EQ(swipe.tracks[1].status, 'B');
}

TEST_F(SimPanelTest, KeyboardModeSwipeIsTypedIntoTheFocusedFieldOfAnotherWindow) {
    QLineEdit field;
    field.show();
    field.activateWindow();
    field.setFocus();
    QApplication::processEvents();
    for (int t = 0; t < 3; ++t) Control<QLineEdit>(SimPanel::TrackDataName(t))->setText(QString::number(t + 1) + "23");
    QTest::mouseClick(Control<QPushButton>(SimPanel::kSwipe), Qt::LeftButton);
    // Factory settings: keyboard mode, sentinels % ? ; ? + ?, Enter after the packet.
    EXPECT_EQ(field.text().toStdString(), "%123?;223?+323?");
}

TEST_F(SimPanelTest, KeyboardModeTypesIntoAMultiLineField) {
    QPlainTextEdit field;
    field.show();
    field.activateWindow();
    field.setFocus();
    QApplication::processEvents();
    for (int t = 0; t < 3; ++t) Control<QLineEdit>(SimPanel::TrackDataName(t))->setText(QString::number(t + 1));
    QTest::mouseClick(Control<QPushButton>(SimPanel::kSwipe), Qt::LeftButton);
    EXPECT_EQ(field.toPlainText().toStdString(), "%1?;2?+3?\n");
    EXPECT_EQ(Control<QLabel>(SimPanel::kOutcome)->text().toStdString(),
              "The reader is a keyboard: typed 10 characters.");
}

TEST_F(SimPanelTest, KeyboardModeTypesNothingWhereTheFocusIsNotInATextField) {
    // A window like the main one: Enter anywhere but in a multi-line field presses its default
    // button.
    QDialog window;
    auto* defaultButton = new QPushButton(QStringLiteral("Connect"), &window);
    defaultButton->setDefault(true);
    auto* readOnly = new QLineEdit(&window);
    readOnly->setReadOnly(true);
    readOnly->move(0, 40);
    int clicks = 0;
    QObject::connect(defaultButton, &QPushButton::clicked, [&clicks] { ++clicks; });
    window.show();
    window.activateWindow();

    for (QWidget* focus : {static_cast<QWidget*>(defaultButton), static_cast<QWidget*>(readOnly)}) {
        SCOPED_TRACE(focus->metaObject()->className());
        focus->setFocus();
        QApplication::processEvents();
        for (const char* control : {SimPanel::kSwipe, SimPanel::kTouch, SimPanel::kRemove}) {
            SCOPED_TRACE(control);
            QTest::mouseClick(Control<QPushButton>(control), Qt::LeftButton);
            EXPECT_EQ(clicks, 0);
            EXPECT_TRUE(window.isVisible());
            EXPECT_TRUE(readOnly->text().isEmpty());
            const QString outcome = Control<QLabel>(SimPanel::kOutcome)->text();
            EXPECT_THAT(outcome.toStdString(), HasSubstr("nothing typed"));
            EXPECT_THAT(outcome.toStdString(), HasSubstr("\"Keyboard mode test\" tab"));
        }
    }
}

TEST_F(SimPanelTest, CaptionsAndTheLastOutcomeFollowTheLanguage) {
    Control<QCheckBox>(SimPanel::kPlugged)->setChecked(false);
    panel->ApplyLanguage(SimPanel::Language::Chinese);
    EXPECT_EQ(panel->windowTitle().toStdString(), "虚拟读卡器");
    EXPECT_EQ(Control<QPushButton>(SimPanel::kSwipe)->text().toStdString(), "刷卡");
    EXPECT_EQ(Control<QCheckBox>(SimPanel::kPlugged)->text().toStdString(), "已插入");
    EXPECT_EQ(Control<QLabel>(SimPanel::kOutcome)->text().toStdString(), "已拔出。");
    panel->ApplyLanguage(SimPanel::Language::English);
    EXPECT_EQ(panel->windowTitle().toStdString(), "Virtual reader");
    EXPECT_EQ(Control<QPushButton>(SimPanel::kSwipe)->text().toStdString(), "Swipe card");
    EXPECT_EQ(Control<QLabel>(SimPanel::kOutcome)->text().toStdString(), "Unplugged.");
}

TEST_F(SimPanelTest, UnplugAndPlugRaiseEventsAndRefuseMakesCommandsFail) {
    auto* plugged = Control<QCheckBox>(SimPanel::kPlugged);
    plugged->setChecked(false);
    EXPECT_TRUE(host->EnumeratePaths().empty());
    plugged->setChecked(true);
    const auto events = host->TakeDeviceEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, DeviceEventKind::Removal);
    EXPECT_EQ(events[1].kind, DeviceEventKind::Arrival);

    Control<QComboBox>(SimPanel::kReportLength)->setCurrentIndex(1);
    EXPECT_EQ(reader->InputReportLength(), 65);
    Control<QCheckBox>(SimPanel::kRefuse)->setChecked(true);
    DeviceHandle handle = HidOpenPath("sim:0");
    std::uint8_t high = 0, low = 0;
    EXPECT_EQ(CMD_GET_DEVICE_ID(handle, &high, &low, 500), RESULT_FAILED);
    Control<QCheckBox>(SimPanel::kRefuse)->setChecked(false);
    EXPECT_EQ(CMD_GET_DEVICE_ID(handle, &high, &low, 500), RESULT_OK);
}

TEST_F(SimPanelTest, ShowsWhatTheReaderHolds) {
    MsrSettings msr = reader->Msr();
    msr.speedIndex = 7;
    reader->SetMsr(msr);
    panel->RefreshSettings();
    EXPECT_TRUE(Control<QPlainTextEdit>(SimPanel::kSettings)->toPlainText().contains("speed 7"));
}

}  // namespace
}  // namespace tarsel::sim
