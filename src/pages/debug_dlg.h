#pragma once

#include <QDateTime>
#include <QString>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "app/page.h"
#include "link/sleeper.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace tarsel {

// The most bytes one send takes.
inline constexpr std::size_t kConsoleSendBufferSize = 2048;
// A send or receive that takes longer than this says so on the status line.
inline constexpr std::chrono::milliseconds kLongExchange{2000};
// The most bytes one trace line shows ("TX: " plus three characters per byte fills the line
// buffer the trace file format was made with); a longer block goes on several lines.
inline constexpr std::size_t kTraceBytesPerLine = 339;

// Tab 3: the command console (dialog 131). The operator types bytes in hexadecimal, sends them to
// the reader as they are, and sees whatever comes back until the reader falls silent; each block
// goes into the trace (1071), which can be cleared or saved to a text file.
//
// The console reads the reader's replies itself, so the listening worker must not run beside
// it: a send stops the worker (a connect while this tab is in front starts it) and, as selecting
// this tab does, leaves it stopped. When the stop brings a swipe's or touch's page to the front,
// the send is dropped and the worker listens on; when the stop times out, the send is refused.
class CDebugDlg : public CPage {
    Q_OBJECT

  public:
    CDebugDlg(CTarselDemoDlg* mainWindow, QWidget* parent);

    void ApplyTexts(UiLanguage language) override;

    // The local time the suggested trace file is named after; tests fix it.
    using Clock = std::function<QDateTime()>;
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // How the exchanges pause between reports; tests skip the pauses.
    void SetPauses(link::Sleeper sleep) { sleep_ = std::move(sleep); }

    // Where the save dialog suggests the trace file: beside the program only when it runs from a
    // build tree, as the activity log (an installed program's folder is no place for it, even
    // when root may write there); else the user's documents folder, or home when there is none.
    static QString TraceFolder();
    // The same for a program whose own write directory (ProgramBuildTreeWriteDirectory) is given.
    static QString TraceFolderBeside(
        const std::optional<std::filesystem::path>& buildTreeWriteDirectory);
    // "record_YYYYMMDD_HHMMSS.txt" for a local time.
    static QString SuggestedTraceFileName(const QDateTime& when);

  private:
    void CreateControls();

    // Handlers of 1070, 1072 and 1073.
    void SendData();
    void SaveData();
    void ClearData();

    // Stops the listening worker before a send. False when nothing may be sent: what the stop
    // handed over brought another page to the front (the worker is started again), or a worker
    // that missed its stop still reads (reported).
    bool StopWorkerForSend();
    // Says on the status line how long a send of byteCount bytes will take, when that is long.
    void AnnounceLongSend(std::size_t byteCount);

    // Adds "TX: " or "RX: " lines for a block of bytes to the trace and shows the last line.
    void AppendTrace(const char* direction, std::span<const std::uint8_t> block);
    // Adds a line of text (no bytes) to the trace, such as that no reply came.
    void AppendTraceNote(const QString& note);
    void AppendTraceLines(const QString& lines);

    QGroupBox* sendGroup_ = nullptr;      // 1074
    QLineEdit* input_ = nullptr;          // 1069
    QPushButton* sendButton_ = nullptr;   // 1070
    QGroupBox* traceGroup_ = nullptr;     // 1075
    QTextEdit* trace_ = nullptr;          // 1071
    QPushButton* saveButton_ = nullptr;   // 1072
    QPushButton* clearButton_ = nullptr;  // 1073
    Clock clock_ = [] { return QDateTime::currentDateTime(); };
    link::Sleeper sleep_ = link::SleepFor;
};

}  // namespace tarsel
