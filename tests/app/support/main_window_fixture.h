#pragma once

#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTest>
#include <memory>
#include <vector>

#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "link/hid_device.h"
#include "link/hid_host_registry.h"
#include "pages/main_window_pages.h"
#include "sim/sim_hid_host.h"
#include "support/observed_hid_host.h"
#include "support/recording_dialogs.h"

namespace tarsel::test {

inline constexpr char kReaderPath[] = "sim:0";
// Long enough for a few idle passes of the worker (a 1500 ms wait each) and some.
inline constexpr int kWaitMs = 8000;

// Makes the window as small as the user can make it. The layouts take new sizes (new texts, a
// page built) one level per pass of the event loop, the window's last, so the window is only
// taken to be at its least size once that has stayed the same for a few passes.
inline bool ShrinkToLeastSize(QWidget& window) {
    constexpr int kSteadyPasses = 5;
    int steady = 0;
    QSize least = window.minimumSize();
    return QTest::qWaitFor([&] {
        window.resize(1, 1);
        QCoreApplication::processEvents();
        steady = window.minimumSize() == least ? steady + 1 : 0;
        least = window.minimumSize();
        return steady >= kSteadyPasses && window.size() == least;
    });
}

// A main window on a virtual reader (hid1), with the recording Dialogs. The reader is not
// opened until OpenReader(). A fixture built with withReader false starts with no device at all;
// makePages replaces the real pages (see recording_pages.h).
class MainWindowTest : public ::testing::Test {
  protected:
    explicit MainWindowTest(bool withReader = true,
                            const PageFactory& makePages = CreateMainWindowPages) {
        if (withReader) reader_ = sim_->AddInterface(kReaderPath, 0x5131, 0x2007);
        UseHidHost(host_);
        auto dialogs = std::make_unique<RecordingDialogs>();
        dialogs_ = dialogs.get();
        window_ = std::make_unique<CTarselDemoDlg>(makePages, std::move(dialogs));
        dialogs_->Watch(window_.get());
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    ~MainWindowTest() override {
        window_.reset();
        UseHidHost(nullptr);
    }

    void OpenReader() {
        window_->SetDeviceHandle(HidOpenPath(kReaderPath));
        ASSERT_TRUE(window_->IsReaderOpen());
    }

    QWidget* Control(const char* id) const {
        return FindControl(window_.get(), QString::fromLatin1(id));
    }
    QString Text(const char* id) const { return ControlText(Control(id)); }
    QTabWidget* Tabs() const { return window_->TabControl(); }

    // The pages that are not hidden.
    std::vector<CPage*> VisiblePages() const {
        std::vector<CPage*> visible;
        for (int tab = 0; tab < kPageCount; ++tab) {
            if (!window_->PageOfTab(tab)->isHidden()) visible.push_back(window_->PageOfTab(tab));
        }
        return visible;
    }

    std::shared_ptr<sim::SimHidHost> sim_ = std::make_shared<sim::SimHidHost>();
    std::shared_ptr<ObservedHidHost> host_ = std::make_shared<ObservedHidHost>(sim_);
    std::shared_ptr<sim::VirtualReader> reader_;
    RecordingDialogs* dialogs_ = nullptr;
    std::unique_ptr<CTarselDemoDlg> window_;
};

}  // namespace tarsel::test
