#pragma once

#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/clabel.h"
#include "app/connection.h"
#include "app/dialogs.h"
#include "app/listen_worker.h"
#include "app/page.h"
#include "app/ui_language.h"
#include "link/data_frame_sink.h"
#include "link/result.h"
#include "platform/hid_host.h"

class QCloseEvent;
class QKeyEvent;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTranslator;

namespace tarsel {

class DelayedActionQueue;

// Tab indexes of the pages.
enum PageTab : int {
    kTabMsrSettings = 0,
    kTabSwipeTest = 1,
    kTabIButton = 2,
    kTabConsole = 3,
    kTabKeyboardTest = 4,
};
inline constexpr int kPageCount = 5;

// The main window's size when it opens.
inline constexpr int kMainWindowDefaultWidth = 980;
inline constexpr int kMainWindowDefaultHeight = 700;

// How a page reports a failed command: the MSR settings page and the console show an error box
// and then the red status line; the iButton page and the swipe test page the status line only.
enum class FailureReport { BoxThenStatusLine, StatusLineOnly };

// The main window: owns the open reader, the interface language, the listening worker, the
// status line, the hardware-ID display and the five pages in its tab control (control 1053).
class CTarselDemoDlg : public QDialog {
    Q_OBJECT

  public:
    // makePages builds the five pages (see MainWindowPages). dialogs replaces the real message
    // boxes, About box and file dialog (tests); null means the real ones.
    explicit CTarselDemoDlg(const PageFactory& makePages,
                            std::unique_ptr<Dialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~CTarselDemoDlg() override;

    // --- The open reader ----------------------------------------------------------------------
    const DeviceHandle& GetDeviceHandle() const { return deviceHandle_; }
    bool IsReaderOpen() const { return deviceHandle_.IsOpen(); }
    // Only the connection operations change the reader, and only while the worker is stopped.
    // Another reader is another connection: nothing held for the one before is shown for it.
    void SetDeviceHandle(DeviceHandle handle) {
        DropHeldFrames();
        ++connection_;
        deviceHandle_ = std::move(handle);
    }
    // The reader types to look for, in order (hid1, hid2).
    const std::vector<DeviceTypeEntry>& DeviceTypes() const { return deviceTypes_; }

    // --- Connection management (connection.cpp) -------------------------------------------------
    // Button 1002 and known arrivals: opens the reader of the first type present, through the
    // device selection dialog when the type has several interfaces.
    void ConnectReader();
    // Button 1003 and known removals: stops the worker and closes the reader.
    void DisconnectReader();
    // A device arrived or left; name carries "VID_XXXX" and "PID_XXXX". A known reader type is
    // connected or disconnected kDeviceSettleTime later. Always true: the event is handled.
    bool OnDeviceChange(DeviceEventKind kind, const std::string& name);
    // True while a connect or disconnect asked for by a device notification waits or runs.
    bool DeviceChangePending() const;
    // Opens one interface path as the reader, with the outcome on the status line, the title
    // and (on failure) an error box; then identifies the reader and starts the worker. False
    // when the open failed. ConnectReader and the device selection dialog share it.
    bool OpenReaderPath(const std::string& path);

    // --- Language ------------------------------------------------------------------------------
    UiLanguage GetUiLanguage() const { return uiLanguage_; }
    // Handlers of radio buttons 1027 and 1028.
    void ApplyChineseTexts();
    void ApplyEnglishTexts();

    // --- Status line (1050), hardware ID (1204), title -----------------------------------------
    CLabel* StatusLine() const { return statusLine_; }
    CLabel* HardwareIdLabel() const { return hardwareIdLabel_; }
    // An outcome: colour first (drawn at once), then the text.
    void ShowFailure(const QString& text);
    void ShowSuccess(const QString& text);
    // A text that leaves the colour as it is.
    void SetStatusText(const QString& text);
    // The usual failure report of the settings page and the console: an error box with the
    // caption "Error"/"错误" first, then the status line red with the same text.
    void ReportFailureWithBox(const QString& text);
    // The outcome of a page command: RESULT_OK paints the status line blue with the success
    // text, anything else reports the failure text as how says. Call it inside the command
    // section (RunWithWorkerStopped), so any box is shown while the worker is stopped.
    void ReportOutcome(Result result, const LocalizedText& success, const LocalizedText& failure,
                       FailureReport how);
    void SetHardwareIdText(const QString& text);
    // The device ID the reader gave when it was last opened (the hardware ID shown in 1204), or
    // nullopt when it gave none. ReaderIdentified is emitted after each open's identification.
    std::optional<std::uint16_t> ReaderDeviceId() const { return readerDeviceId_; }
    void SetTitle(const QString& title);
    QString Title() const;
    // The title for the current connection state and language ("CardReader connect    ..." or
    // "CardReader not connected    ...", and their Chinese forms).
    QString ConnectionStateTitle() const;

    // --- Listening worker ----------------------------------------------------------------------
    // True when a new worker was started: needs an open reader and no worker running.
    bool StartListenWorker();
    // Stops the worker (waiting at most 6000 ms). Items it read before the stop are shown before
    // this returns, so they come before whatever the caller does next.
    void StopListenWorker();
    bool IsListenWorkerRunning() const { return listenWorker_.IsRunning(); }
    // False while a worker that missed its stop still reads: then no command may read beside
    // it. Reports that (an error box, then the status line) when report says so.
    bool ReaderFreeForCommands(bool report = true);
    // How long StopListenWorker waits for the worker to end (tests shorten it).
    void SetListenStopWait(std::chrono::milliseconds wait) { listenStopWait_ = wait; }

    // --- Pages and boxes -----------------------------------------------------------------------
    QTabWidget* TabControl() const { return tabControl_; }
    // The pages, each built first if the factory left it for later (see MainWindowPages).
    CPage* MsrSettingsPage() { return pages_.msrSettings; }
    CPage* ConsolePage();
    SwipeTestPageBase* SwipeTestPage();
    IButtonPageBase* IButtonPage();
    KeyboardTestPageBase* KeyboardTestPage();
    // The page of a tab index (built first if need be), or null.
    CPage* PageOfTab(int tab);
    // Selects the page's tab, as a click on the tab does.
    void BringPageToFront(const CPage* page);
    Dialogs& GetDialogs() const { return *dialogs_; }

    // Handler of the tab control's selection change.
    void ShowPage(int tab);
    // Handler of F1 and the About button.
    void ShowAbout();
    // Takes a button of a window that works beside this one (the Virtual reader window's) into
    // the status row, at its right end, where it takes no width from the pages.
    void AddSideWindowButton(QPushButton* button);

    // --- Settings profiles (profile_commands.cpp) ----------------------------------------------
    // The save button: both settings pages' controls into a profile file the user chooses.
    // Nothing is read from the reader.
    void SaveProfile();
    // The load button: a profile file into both settings pages' controls, all or nothing.
    // Nothing is sent to the reader; the pages' apply-all buttons do that.
    void LoadProfile();

  Q_SIGNALS:
    // After each language switch, the window's own texts done; windows that follow the main
    // window's language (the Virtual reader window) listen to it.
    void UiLanguageChanged(tarsel::UiLanguage language);
    // A reader was opened and asked for its device ID (ReaderDeviceId), whether it answered or
    // not.
    void ReaderIdentified();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void CreateControls();
    void OnInitDialog(const PageFactory& makePages);
    void ApplyTexts(UiLanguage language);
    void SwitchQtTranslation(UiLanguage language);
    void WireLanguageRadio(QRadioButton* radio, void (CTarselDemoDlg::*apply)());

    // The page of a tab if it is built, else null; builds nothing.
    CPage* BuiltPageOfTab(int tab) const;
    // Builds a page the factory left for later.
    template <typename Page>
    Page* BuildWhenMissing(Page*& page, const PageBuilder<Page>& build, int tab);
    // Puts a page into its tab, hidden, with what the pages were given before it was built.
    void TakePage(int tab, CPage* page);
    // Moves the side windows' buttons behind everything else in the keyboard order.
    void KeepSideWindowButtonsLastToTab();
    // Sets a page's background, or has it set when the page is built.
    void SetPageBackground(int tab, ColourValue colour);

    void ShowOnlyPage(CPage* page);
    void SelectTabQuietly(int tab);
    void FillTrackSentinels();

    void RegisterDeviceNotifications();
    void TakeDeviceEvents();
    void IdentifyReader();

    void OnListenItem(const ListenItem& item);
    void ShowSwipeItem(const SwipeReport& report);
    void ShowIButtonItem(const IButtonReport& report);

    // A data frame that a command exchange on this thread met in place of its reply.
    void HoldDataFrame(std::span<const std::uint8_t> frame);
    // Drops every held frame with an "RX skipped" log entry: its connection has ended.
    void DropHeldFrames();

    // Declared before the worker, so the worker (which hands items to the pages) goes first.
    std::unique_ptr<Dialogs> dialogs_;
    UiLanguage uiLanguage_ = UiLanguage::English;
    DeviceHandle deviceHandle_;
    std::vector<DeviceTypeEntry> deviceTypes_;
    QTranslator* qtTranslator_ = nullptr;
    QString qtCatalogue_;  // the catalogue qtTranslator_ holds; empty: Qt's built-in texts
    bool languageAppliedByToggle_ = false;

    CLabel* statusLine_ = nullptr;
    CLabel* hardwareIdLabel_ = nullptr;
    std::optional<std::uint16_t> readerDeviceId_;
    QGroupBox* deviceGroup_ = nullptr;
    QLineEdit* vendorIdEdit_ = nullptr;
    QLineEdit* productIdEdit_ = nullptr;
    QPushButton* connectButton_ = nullptr;
    QPushButton* disconnectButton_ = nullptr;
    QRadioButton* chineseRadio_ = nullptr;
    QRadioButton* englishRadio_ = nullptr;
    QPushButton* aboutButton_ = nullptr;
    QPushButton* saveProfileButton_ = nullptr;
    QPushButton* loadProfileButton_ = nullptr;
    // The profile file last saved or loaded, where the next file dialog starts.
    QString lastProfilePath_;
    QTabWidget* tabControl_ = nullptr;
    QHBoxLayout* statusRow_ = nullptr;
    std::vector<QPointer<QPushButton>> sideWindowButtons_;
    MainWindowPages pages_;
    // Each tab holds its page in a widget of its own, so that a page built late fills its tab
    // without the tabs being changed.
    std::array<QWidget*, kPageCount> pageHolders_{};
    // Backgrounds set on pages before they were built.
    std::array<std::optional<ColourValue>, kPageCount> laterBackgrounds_{};

    // Device notifications: the host whose descriptor is watched (kept alive for the notifier),
    // and the connects and disconnects they ask for.
    std::shared_ptr<HidHost> notificationHost_;
    QObject* deviceNotifier_ = nullptr;  // watches the host's event handle
    DelayedActionQueue* deviceActions_ = nullptr;

    // Swipes and iButton items that commands met where they waited for their replies. Each is
    // shown once, when the worker next runs for the connection whose reader sent it (not while
    // the worker is stopped for a command or its message box); when that connection ends first
    // it is dropped with an "RX skipped" log entry, so a reader never shows what another sent.
    struct HeldFrame {
        std::vector<std::uint8_t> frame;
        ListenItem item;
        std::uint64_t connection = 0;
    };
    std::vector<HeldFrame> heldFrames_;
    // Counts the readers opened, so that held frames know whose they are.
    std::uint64_t connection_ = 0;
    std::chrono::milliseconds listenStopWait_ = kListenStopWait;
    link::DataFrameSinkScope dataFrameSink_;

    ListenWorker listenWorker_;
};

}  // namespace tarsel
