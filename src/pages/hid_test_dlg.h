#pragma once

#include <QString>
#include <array>
#include <chrono>
#include <cstdint>

#include "app/page.h"

class QPushButton;
class QTextEdit;
class QTimer;

namespace tarsel {

class CLabel;

// Silence after an end sentinel that ends a typed swipe.
inline constexpr std::chrono::milliseconds kSwipeEndPause{100};

// Tab 4: the keyboard-mode test page (dialog 146).
//
// A reader in keyboard mode types each swipe into the capture field 1206. Every change of that
// field looks at its last character only and sorts it into track 1, 2 or 3 by the start and end
// sentinels the main window hands over (TrackSentinels); the sentinels themselves are never
// collected. A swipe ends after kSwipeEndPause without a keystroke following an end sentinel:
// it is counted, with the tracks that came out empty and their blank rates.
//
// The pause is a single-shot timer on the user-interface thread, so the keystroke step and the
// close of a swipe never run at the same time, and every keystroke during the pause starts it
// again.
class CHidTestDlg : public KeyboardTestPageBase {
    Q_OBJECT

  public:
    CHidTestDlg(CTarselDemoDlg* mainWindow, QWidget* parent);

    void ApplyTexts(UiLanguage language) override;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static constexpr int kTracks = 3;

    void CreateControls();
    void OnInitDialog();

    // Runs on every change of the capture field's text.
    void OnCaptureTextChanged();
    // The pause after an end sentinel has passed in silence.
    void CloseSwipe();
    // Button 1073.
    void ResetCounters();
    // Buttons 1232 and 1245 to 1247.
    void CopyToClipboard(const QTextEdit* source, const char* failureText);

    // A paste or drop into the capture field was refused: the status line says why.
    void RefusePaste();
    // Shows a track's text in its field.
    void ShowTrackText(std::size_t track);
    // Selects the capture field's whole text, so that the next keystroke replaces it, and scrolls
    // its caret into view.
    void SelectWholeCapture();
    // SelectWholeCapture and the keyboard focus into the capture field.
    void ReturnFocusToCapture();

    bool IsStartSentinel(QChar c) const;
    bool IsEndSentinel(QChar c) const;
    bool IsSentinel(QChar c, std::size_t index) const;

    // Controls.
    QTextEdit* capture_ = nullptr;                          // 1206
    std::array<QTextEdit*, kTracks> trackFields_{};         // 1207, 1208, 1209
    std::array<CLabel*, kTracks> blankCountLabels_{};       // 1218, 1223, 1228
    std::array<CLabel*, kTracks> blankRateLabels_{};        // 1219, 1224, 1229
    std::array<CLabel*, kTracks> trackLengthLabels_{};      // 1231, 1249, 1251
    CLabel* swipeCountLabel_ = nullptr;                     // 1253
    QPushButton* copyCaptureButton_ = nullptr;              // 1232
    std::array<QPushButton*, kTracks> copyTrackButtons_{};  // 1245, 1246, 1247
    QPushButton* clearCountButton_ = nullptr;               // 1073

    // Capture state.
    std::array<bool, kTracks> trackOpen_{};
    std::array<std::int32_t, kTracks> blankCount_{};
    std::int32_t swipeCount_ = 0;
    std::array<QString, kTracks> trackText_;
    // What each track field shows (the fields are read-only: only the page changes them).
    std::array<QString, kTracks> shownTrackText_;
    QString captureText_;
    // An end sentinel was typed and the swipe may be over.
    bool endSeen_ = false;
    // Measures the pause; running while a swipe waits to be closed.
    QTimer* swipeEndTimer_ = nullptr;
};

}  // namespace tarsel
