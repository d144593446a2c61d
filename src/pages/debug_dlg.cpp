#include "pages/debug_dlg.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <array>
#include <chrono>
#include <optional>
#include <string_view>

#include "app/blocking_exchange.h"
#include "app/controls.h"
#include "app/hex_entry.h"
#include "app/listen_worker.h"
#include "app/main_window_texts.h"
#include "app/tarsel_demo_dlg.h"
#include "link/build_tree.h"
#include "link/link_constants.h"
#include "link/raw_report_io.h"
#include "link/trace_line.h"
#include "pages/debug_dlg_texts.h"
#include "protocol/hex_pieces.h"

namespace tarsel {

namespace texts = debug_texts;

namespace {

constexpr char kSentDirection[] = "TX: ";
constexpr char kReceivedDirection[] = "RX: ";

// Enter in the input field sends, as the user means it to; left to the main window it would
// press the window's default button (connect).
class EnterSends final : public QObject {
  public:
    EnterSends(QLineEdit* edit, QPushButton* send) : QObject(edit), send_(send) {
        edit->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                send_->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    QPushButton* send_;
};

}  // namespace

CDebugDlg::CDebugDlg(CTarselDemoDlg* mainWindow, QWidget* parent) : CPage(mainWindow, parent) {
    CreateControls();
}

void CDebugDlg::CreateControls() {
    sendGroup_ = NamedControl(new QGroupBox(this), "1074");
    input_ = NamedControl(new QLineEdit(sendGroup_), "1069");
    // A character that is no hex digit is refused where the user can see it, typed or pasted
    // alike: dropped silently, "G1" would go out as 01.
    MakeHexEntryField(input_, [this](QChar refused) {
        CTarselDemoDlg& main = *MainWindow();
        main.ShowFailure(Pick(texts::kNotAHexDigit, main.GetUiLanguage()).arg(refused));
    });
    // Hex digits as typed: an input method would turn them into full-width characters or hold
    // them in a pre-edit area.
    input_->setAttribute(Qt::WA_InputMethodEnabled, false);
    sendButton_ = NamedControl(new QPushButton(sendGroup_), "1070");
    auto* sendRow = new QHBoxLayout(sendGroup_);
    sendRow->addWidget(input_, 1);
    sendRow->addWidget(sendButton_);

    traceGroup_ = NamedControl(new QGroupBox(this), "1075");
    trace_ = NamedControl(new QTextEdit(traceGroup_), "1071");
    trace_->setAcceptRichText(false);
    trace_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    saveButton_ = NamedControl(new QPushButton(traceGroup_), "1072");
    clearButton_ = NamedControl(new QPushButton(traceGroup_), "1073");
    auto* traceButtons = new QHBoxLayout;
    traceButtons->addStretch(1);
    traceButtons->addWidget(saveButton_);
    traceButtons->addWidget(clearButton_);
    auto* traceColumn = new QVBoxLayout(traceGroup_);
    traceColumn->addWidget(trace_, 1);
    traceColumn->addLayout(traceButtons);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sendGroup_);
    layout->addWidget(traceGroup_, 1);

    for (QPushButton* button : {sendButton_, saveButton_, clearButton_}) {
        button->setAutoDefault(false);
    }
    new EnterSends(input_, sendButton_);

    connect(sendButton_, &QPushButton::clicked, this, &CDebugDlg::SendData);
    connect(saveButton_, &QPushButton::clicked, this, &CDebugDlg::SaveData);
    connect(clearButton_, &QPushButton::clicked, this, &CDebugDlg::ClearData);
}

void CDebugDlg::ApplyTexts(UiLanguage language) {
    ApplyCaptions(this, texts::kCaptions, language);
    input_->setAccessibleName(Pick(texts::kInputName, language));
    trace_->setAccessibleName(Pick(texts::kTraceName, language));
}

bool CDebugDlg::StopWorkerForSend() {
    CTarselDemoDlg& main = *MainWindow();
    // The reply is the console's to read: a worker left running (a connect while this tab was
    // in front starts one) would take it. Like selecting this tab, the send leaves it stopped.
    if (main.IsListenWorkerRunning()) {
        main.StopListenWorker();
        // The stop hands over what the worker read before it, and a swipe or touch among that
        // brings its own page to the front. The user now looks at that page, not at a send:
        // the worker goes on listening there, and nothing is sent.
        if (main.TabControl()->currentIndex() != kTabConsole) {
            main.StartListenWorker();
            main.SetStatusText(Pick(texts::kSendDroppedForData, main.GetUiLanguage()));
            return false;
        }
    }
    // A worker that missed its stop is still reading from the reader; the console reading
    // beside it would lose the reply to it, or take its frames for the reply.
    return main.ReaderFreeForCommands();
}

void CDebugDlg::AnnounceLongSend(std::size_t byteCount) {
    CTarselDemoDlg& main = *MainWindow();
    const DeviceHandle& handle = main.GetDeviceHandle();
    if (!handle) return;
    const std::optional<HidCaps> caps = handle->Capabilities();
    if (!caps || caps->outputReportLength < 2) return;
    const std::size_t perReport = static_cast<std::size_t>(caps->outputReportLength) - 1;
    const std::size_t reports = (byteCount + perReport - 1) / perReport;
    // Each report is followed by the reader's pause; the writes themselves take next to nothing.
    const auto duration = link::kPauseAfterWrite * static_cast<long long>(reports);
    if (duration <= kLongExchange) return;
    const long long seconds = (duration.count() + 500) / 1000;
    main.SetStatusText(Pick(texts::kSendingLong, main.GetUiLanguage()).arg(reports).arg(seconds));
}

void CDebugDlg::SendData() {
    CTarselDemoDlg& main = *MainWindow();
    if (!StopWorkerForSend()) return;

    const UiLanguage language = main.GetUiLanguage();
    Dialogs& dialogs = main.GetDialogs();
    const QString text = input_->text();
    // One byte per character, so that offsets into it are offsets into the text.
    const QByteArray characters = text.toLatin1();
    const HexInput input = SplitHexInput(
        std::string_view(characters.constData(), static_cast<std::size_t>(characters.size())));
    if (input.Refused()) {
        const QString piece = text.mid(static_cast<qsizetype>(input.refusedOffset),
                                       static_cast<qsizetype>(input.refusedLength));
        dialogs.ShowMessageBox(this, Pick(texts::kPieceNotAByte, language).arg(piece),
                               Pick(main_window_texts::kErrorCaption, language), MessageIcon::Error,
                               MessageButtons::Ok);
        return;
    }
    if (input.bytes.empty()) {
        dialogs.ShowMessageBox(this, Pick(texts::kNothingToSend, language),
                               QString::fromLatin1(texts::kNothingToSendCaption),
                               MessageIcon::Error, MessageButtons::Ok);
        return;
    }
    if (input.bytes.size() > kConsoleSendBufferSize) {
        dialogs.ShowMessageBox(this,
                               Pick(texts::kTooManyBytes, language)
                                   .arg(input.bytes.size())
                                   .arg(kConsoleSendBufferSize),
                               Pick(main_window_texts::kErrorCaption, language), MessageIcon::Error,
                               MessageButtons::Ok);
        return;
    }

    const DeviceHandle handle = main.GetDeviceHandle();
    AnnounceLongSend(input.bytes.size());
    if (RunBlockingExchange([&] { return HidRawSend(handle, input.bytes, sleep_); }) != RESULT_OK) {
        main.ReportFailureWithBox(Pick(texts::kSendFailed, language));
        return;
    }
    // Shown before the receive blocks for its second of silence.
    main.ShowSuccess(Pick(texts::kSent, language));
    AppendTrace(kSentDirection, input.bytes);

    // A reply that goes on says so once it has taken longer than a moment: how long it takes is
    // the reader's doing, so it cannot be told beforehand.
    const auto receiveStart = std::chrono::steady_clock::now();
    long long secondsShown = 0;
    const link::Sleeper pauseAndTell = [&](std::chrono::milliseconds pause) {
        sleep_(pause);
        const auto elapsed = std::chrono::steady_clock::now() - receiveStart;
        if (elapsed <= kLongExchange) return;
        const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
        if (seconds == secondsShown) return;
        secondsShown = seconds;
        main.SetStatusText(Pick(texts::kReceivingLong, language).arg(seconds));
    };

    // The whole reassembly buffer and room for one report more, so nothing the receive joined
    // is dropped here and a reply that ends exactly at the limit is known to be whole.
    std::array<std::uint8_t, link::kReassemblyBufferSize + link::kInputReportBufferSize> reply{};
    int length = 0;
    bool stoppedFull = false;
    const Result received = RunBlockingExchange(
        [&] { return HidRawReceive(handle, reply, length, pauseAndTell, &stoppedFull); });
    const std::size_t count = length > 0 ? static_cast<std::size_t>(length) : 0;
    // What came before an error is still what the reader sent: it goes into the trace.
    AppendTrace(kReceivedDirection, std::span(reply).first(count));
    if (received != RESULT_OK) {
        QString failure = Pick(texts::kReceiveFailed, language);
        if (count > 0) {
            failure += u' ' + Pick(texts::kReceiveEndedByError, language).arg(count);
        }
        main.ReportFailureWithBox(failure);
        return;
    }
    if (count == 0) {
        const QString noReply = Pick(texts::kNoReply, language);
        main.ShowSuccess(Pick(texts::kReceived, language) + u' ' + noReply);
        AppendTraceNote(noReply);
    } else if (stoppedFull) {
        main.ShowSuccess(Pick(texts::kReceivedStopped, language).arg(count));
    } else {
        main.ShowSuccess(Pick(texts::kReceived, language));
    }
}

void CDebugDlg::AppendTrace(const char* direction, std::span<const std::uint8_t> block) {
    if (block.empty()) return;
    QString lines;
    for (std::size_t at = 0; at < block.size(); at += kTraceBytesPerLine) {
        const auto part = block.subspan(at, std::min(kTraceBytesPerLine, block.size() - at));
        // The document keeps line ends as "\n"; the saved file turns them into CR LF.
        lines += QString::fromStdString(link::TraceLine(direction, part)) + u'\n';
    }
    AppendTraceLines(lines);
}

void CDebugDlg::AppendTraceNote(const QString& note) {
    AppendTraceLines(note + u'\n');
}

void CDebugDlg::AppendTraceLines(const QString& lines) {
    QTextCursor end(trace_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(lines);
    trace_->verticalScrollBar()->setValue(trace_->verticalScrollBar()->maximum());
    // Drawn now: the receive that follows a send blocks the window for a second.
    trace_->viewport()->repaint();
}

void CDebugDlg::ClearData() {
    trace_->clear();
}

QString CDebugDlg::TraceFolder() {
    return TraceFolderBeside(ProgramBuildTreeWriteDirectory());
}

QString CDebugDlg::TraceFolderBeside(
    const std::optional<std::filesystem::path>& buildTreeWriteDirectory) {
    if (buildTreeWriteDirectory) {
        return QDir::fromNativeSeparators(
            QString::fromStdU16String(buildTreeWriteDirectory->u16string()));
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

QString CDebugDlg::SuggestedTraceFileName(const QDateTime& when) {
    const QDate date = when.date();
    const QTime time = when.time();
    return QString::asprintf("record_%04d%02d%02d_%02d%02d%02d.txt", date.year(), date.month(),
                             date.day(), time.hour(), time.minute(), time.second());
}

void CDebugDlg::SaveData() {
    CTarselDemoDlg& main = *MainWindow();
    const QString suggested = TraceFolder() + u'/' + SuggestedTraceFileName(clock_());
    const QString path =
        main.GetDialogs().AskSaveFileName(this, suggested, QString::fromLatin1(texts::kSaveSuffix),
                                          QString::fromLatin1(texts::kSaveFilter));
    if (path.isEmpty()) return;

    // The file holds the trace as it stands, typed additions included, with CR LF line ends.
    QString content = trace_->toPlainText();
    content.replace(u'\n', QStringLiteral("\r\n"));
    const QByteArray bytes = content.toUtf8();
    // Written beside the chosen file and put in its place only when complete: a save that fails
    // halfway (a full disk, say) leaves the file that was there as it was.
    QSaveFile file(path);
    const bool saved =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!saved) {
        // Said out loud: a silent failure would lose the trace while the user thinks it safe.
        main.ReportFailureWithBox(Pick(texts::kSaveFailed, main.GetUiLanguage())
                                      .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

}  // namespace tarsel
