#pragma once

#include <optional>

#include "app/page.h"

namespace tarsel {

// Tab 1: the swipe test page (dialog 135).
//
// Empty for now: its controls, caption table, statistics and command-mode read come with the
// swipe test page's own issue.
class CReadDlg : public SwipeTestPageBase {
    Q_OBJECT

  public:
    CReadDlg(CTarselDemoDlg* mainWindow, QWidget* parent);

    void ApplyTexts(UiLanguage language) override;

    // PLACEHOLDER until the swipe test page's issue replaces it with the real display and
    // statistics: it only keeps the last swipe handed over and counts the hand-overs.
    void ShowSwipe(const SwipeReport& report) override;
    const std::optional<SwipeReport>& LastSwipe() const { return lastSwipe_; }
    int SwipesHandedOver() const { return swipesHandedOver_; }

  private:
    std::optional<SwipeReport> lastSwipe_;
    int swipesHandedOver_ = 0;
};

}  // namespace tarsel
