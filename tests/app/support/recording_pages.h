#pragma once

#include <algorithm>
#include <vector>

#include "app/page.h"
#include "app/tarsel_demo_dlg.h"
#include "pages/main_window_pages.h"

namespace tarsel::test {

// Stand-ins for the swipe test and iButton pages that only record what the listening worker
// hands them, so the worker's tests do not depend on how the real pages show it.
class RecordingSwipePage final : public SwipeTestPageBase {
  public:
    using SwipeTestPageBase::SwipeTestPageBase;
    void ApplyTexts(UiLanguage /*language*/) override {}
    void ShowSwipe(const SwipeReport& report) override { swipes.push_back(report); }

    std::vector<SwipeReport> swipes;
};

class RecordingIButtonPage final : public IButtonPageBase {
  public:
    using IButtonPageBase::IButtonPageBase;
    void ApplyTexts(UiLanguage /*language*/) override {}
    void ShowIButtonNumber(std::uint8_t count, std::span<const std::uint8_t> bytes) override {
        const std::size_t shown = std::min<std::size_t>(count, bytes.size());
        numbers.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(shown));
    }

    std::vector<std::vector<std::uint8_t>> numbers;
};

// The real pages, but the recording stand-ins on tabs 1 and 2.
inline MainWindowPages CreatePagesWithRecorders(CTarselDemoDlg& mainWindow, QWidget* parent) {
    MainWindowPages pages = CreateMainWindowPages(mainWindow, parent);
    delete pages.swipeTest;
    delete pages.iButton;
    pages.swipeTest = new RecordingSwipePage(&mainWindow, parent);
    pages.iButton = new RecordingIButtonPage(&mainWindow, parent);
    return pages;
}

}  // namespace tarsel::test
