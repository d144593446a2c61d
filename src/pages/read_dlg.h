#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "app/colours.h"
#include "app/page.h"

class QPushButton;
class QTextEdit;

namespace tarsel {

class CLabel;

// The outcomes of one track since the page was built or its statistics were last cleared.
struct TrackStatistics {
    std::int32_t good = 0;        // "Y"
    std::int32_t blank = 0;       // "B"
    std::int32_t sError = 0;      // "S"
    std::int32_t pError = 0;      // "P"
    std::int32_t eError = 0;      // "E"
    std::int32_t lError = 0;      // "L"
    std::int32_t lengthZero = 0;  // "N"
    std::int32_t reads = 0;       // every swipe, whatever its letter

    static constexpr std::size_t kCounterCount = 8;
    // The counters in the order above, the order their labels are written in.
    std::array<std::int32_t, kCounterCount> Counters() const {
        return {good, blank, sError, pError, eError, lError, lengthZero, reads};
    }
};

// The eight binary digits of value, bit 7 first: 0x41 gives "01000001".
QString FormatByteBits(std::uint8_t value);

// Tab 1: the swipe test page (dialog 135). Shows the data of each track of the last swipe, keeps
// per-track statistics of the outcomes, marks the decode modes the reader applied, and starts or
// cancels a read in the reader's command read mode.
class CReadDlg : public SwipeTestPageBase {
    Q_OBJECT

  public:
    CReadDlg(CTarselDemoDlg* mainWindow, QWidget* parent);

    void ApplyTexts(UiLanguage language) override;
    void ShowSwipe(const SwipeReport& report) override;

    const TrackStatistics& Statistics(std::size_t track) const { return statistics_.at(track); }
    // The text colour the data boxes are drawn in now.
    ColourValue DataTextColour() const;

  private:
    // The controls of one track column.
    struct TrackControls {
        CLabel* caption = nullptr;
        QTextEdit* dataBox = nullptr;
        std::array<CLabel*, TrackStatistics::kCounterCount> counterCaptions{};
        std::array<CLabel*, TrackStatistics::kCounterCount> counterValues{};
        CLabel* lengthCaption = nullptr;
        CLabel* lengthValue = nullptr;
    };
    static constexpr std::size_t kDecodeModeCount = 5;

    void CreateControls();
    QWidget* CreateTrackColumn(std::size_t track);
    void OnInitDialog();

    void ShowTrack(std::size_t track, const SwipeTrack& trackData, std::uint8_t decodeFlags);
    void WriteCounters();
    void ClearDataBoxes();
    void ColourDataBoxes();

    // Handlers.
    void ManualRead();
    void CancelManualRead();
    void ClearData();
    void ClearStatistics();

    // Text for a failed command: an error box, then the status line, whose colour stays.
    void ReportCommandFailure(const QString& text);

    std::array<TrackStatistics, kTrackCount> statistics_{};
    std::array<TrackControls, kTrackCount> tracks_{};
    std::array<CLabel*, kDecodeModeCount> decodeCaptions_{};
    std::array<CLabel*, kDecodeModeCount> decodeMarks_{};
    QPushButton* manualReadButton_ = nullptr;
    QPushButton* cancelReadButton_ = nullptr;
    QPushButton* clearDataButton_ = nullptr;
    QPushButton* clearStatisticsButton_ = nullptr;
};

}  // namespace tarsel
