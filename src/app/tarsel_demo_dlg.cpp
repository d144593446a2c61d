#include "app/tarsel_demo_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <array>
#include <utility>

#include "app/blocking_exchange.h"
#include "app/controls.h"
#include "app/main_window_texts.h"
#include "protocol/msr_commands.h"
#include "readers/reader_models.h"

namespace tarsel {

namespace texts = main_window_texts;

namespace {

// The hidden vendor and product ID fields take four hex digits each.
constexpr int kIdFieldLength = 4;

// Fonts of the two labels of the main window, applied as height, weight, colour.
constexpr int kStatusLineHeight = -14;
constexpr int kHardwareIdHeight = -16;
constexpr int kBoldWeight = 700;

QString TemplateText(const char* id) {
    for (const auto& [controlId, text] : texts::kTemplateTexts) {
        if (QLatin1String(controlId) == QLatin1String(id)) return QString::fromUtf8(text);
    }
    return QString();
}

}  // namespace

CTarselDemoDlg::CTarselDemoDlg(const PageFactory& makePages, std::unique_ptr<Dialogs> dialogs,
                               QWidget* parent)
    : QDialog(parent),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()),
      dataFrameSink_([this](std::span<const std::uint8_t> frame) { HoldDataFrame(frame); }),
      listenWorker_(this, [this](const ListenItem& item) { OnListenItem(item); }) {
    CreateControls();
    OnInitDialog(makePages);
}

CTarselDemoDlg::~CTarselDemoDlg() {
    // The notifier watches a descriptor of notificationHost_, which goes with the members.
    delete deviceNotifier_;
    deviceNotifier_ = nullptr;
    // listenWorker_ is the last member, so it is destroyed first: it stops the worker (waiting
    // at most 6000 ms) and delivers nothing more. The reader itself is released with the handle.
}

// The controls of the window with their template texts, before any language is applied.
void CTarselDemoDlg::CreateControls() {
    MarkControlScope(this);

    deviceGroup_ = NamedControl(new QGroupBox(TemplateText("1025"), this), "1025");
    connectButton_ = NamedControl(new QPushButton(TemplateText("1002"), deviceGroup_), "1002");
    connectButton_->setDefault(true);
    disconnectButton_ = NamedControl(new QPushButton(TemplateText("1003"), deviceGroup_), "1003");
    // Vendor and product ID fields that nothing reads; kept hidden, as in the original window.
    vendorIdEdit_ = NamedControl(new QLineEdit(deviceGroup_), "1000");
    productIdEdit_ = NamedControl(new QLineEdit(deviceGroup_), "1001");
    vendorIdEdit_->hide();
    productIdEdit_->hide();
    vendorIdEdit_->setAccessibleName(QStringLiteral("Vendor ID"));
    productIdEdit_->setAccessibleName(QStringLiteral("Product ID"));
    auto* deviceRow = new QHBoxLayout(deviceGroup_);
    deviceRow->addWidget(connectButton_);
    deviceRow->addWidget(disconnectButton_);
    deviceRow->addWidget(vendorIdEdit_);
    deviceRow->addWidget(productIdEdit_);

    auto* languageGroup = NamedControl(new QGroupBox(TemplateText("1026"), this), "1026");
    chineseRadio_ = NamedControl(new QRadioButton(TemplateText("1027"), languageGroup), "1027");
    englishRadio_ = NamedControl(new QRadioButton(TemplateText("1028"), languageGroup), "1028");
    auto* languageRow = new QHBoxLayout(languageGroup);
    languageRow->addWidget(chineseRadio_);
    languageRow->addWidget(englishRadio_);

    auto* hardwareIdCaption = NamedControl(new QLabel(TemplateText("1203"), this), "1203");
    hardwareIdCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hardwareIdLabel_ = NamedControl(new CLabel(TemplateText("1204"), this), "1204");
    hardwareIdLabel_->setAlignment(Qt::AlignCenter);
    hardwareIdLabel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    hardwareIdLabel_->setMinimumSize(90, 30);
    hardwareIdLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hardwareIdCaption->setBuddy(hardwareIdLabel_);

    // Linux window managers own the title bar menu, so the About entry is a button (and F1).
    aboutButton_ = new QPushButton(QString::fromUtf8(texts::kAboutEntry), this);
    aboutButton_->setObjectName(QStringLiteral("about"));
    aboutButton_->setAutoDefault(false);
    // Its Chinese characters come from a CJK font, for which FreeType's light auto-hinter first
    // measures a few dozen reference glyphs spread over the whole font file: 2.7 MB of the file
    // mapped at start, in an English window where nothing else is Chinese. Unhinted, the label
    // looks the same at this size (the light hinter only nudges outlines vertically).
    QFont aboutFont;
    aboutFont.setHintingPreference(QFont::PreferNoHinting);
    // Asked for by the family the window's font resolves to, not by its generic name: Qt looks up
    // the fonts that have the Chinese characters (a sort of every installed font) once for each
    // name a font is asked for by, and with the generic name it would do so twice.
    aboutFont.setFamilies({QFontInfo(aboutFont).family()});
    aboutButton_->setFont(aboutFont);

    // Settings profiles: both settings pages at once, so the buttons belong to the window.
    auto* profileGroup = NamedControl(new QGroupBox(this), "profileGroup");
    saveProfileButton_ = NamedControl(new QPushButton(profileGroup), "saveProfile");
    loadProfileButton_ = NamedControl(new QPushButton(profileGroup), "loadProfile");
    saveProfileButton_->setAutoDefault(false);
    loadProfileButton_->setAutoDefault(false);
    auto* profileRow = new QHBoxLayout(profileGroup);
    profileRow->addWidget(saveProfileButton_);
    profileRow->addWidget(loadProfileButton_);

    tabControl_ = NamedControl(new QTabWidget(this), "1053");

    auto* statusCaption = NamedControl(new QLabel(TemplateText("1049"), this), "1049");
    statusCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusLine_ = NamedControl(new CLabel(TemplateText("1050"), this), "1050");
    statusLine_->setAlignment(Qt::AlignCenter);
    statusLine_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statusLine_->setMinimumHeight(30);
    statusLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Texts from the reader (its version text) are shown as they are, never taken for markup.
    statusLine_->setTextFormat(Qt::PlainText);
    statusCaption->setBuddy(statusLine_);

    auto* hardwareIdRow = new QHBoxLayout;
    hardwareIdRow->addWidget(hardwareIdCaption);
    hardwareIdRow->addWidget(hardwareIdLabel_);

    auto* topRow = new QHBoxLayout;
    topRow->addWidget(deviceGroup_);
    topRow->addWidget(languageGroup);
    topRow->addWidget(profileGroup);
    topRow->addStretch(1);
    topRow->addLayout(hardwareIdRow);
    topRow->setAlignment(hardwareIdRow, Qt::AlignVCenter);
    topRow->addSpacing(12);
    topRow->addWidget(aboutButton_, 0, Qt::AlignVCenter);

    statusRow_ = new QHBoxLayout;
    statusRow_->addWidget(statusCaption);
    statusRow_->addWidget(statusLine_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(topRow);
    layout->addWidget(tabControl_, 1);
    layout->addLayout(statusRow_);

    resize(kMainWindowDefaultWidth, kMainWindowDefaultHeight);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
}

void CTarselDemoDlg::OnInitDialog(const PageFactory& makePages) {
    // About entry: the visible button and F1.
    connect(aboutButton_, &QPushButton::clicked, this, &CTarselDemoDlg::ShowAbout);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &CTarselDemoDlg::ShowAbout);

    // Arrivals and removals reach OnDeviceChange through the HID host's event descriptor.
    RegisterDeviceNotifications();

    // The pages, created in this order; the factory may leave all but the first for when they
    // are first needed, which keeps the start short. The tabs get their titles from the
    // language step below.
    pages_ = makePages(*this, tabControl_);
    for (int tab = 0; tab < kPageCount; ++tab) {
        auto* holder = new QWidget;
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        pageHolders_[static_cast<std::size_t>(tab)] = holder;
        tabControl_->addTab(holder, QString());
        if (CPage* page = BuiltPageOfTab(tab)) TakePage(tab, page);
    }

    ShowOnlyPage(pages_.msrSettings);
    SelectTabQuietly(kTabMsrSettings);
    SetPageBackground(kTabIButton, kPageBackground);

    statusLine_->ChangeFont(kStatusLineHeight, kBoldWeight);
    statusLine_->ChangeTextColour(kFailureColour);

    hardwareIdLabel_->ChangeFont(kHardwareIdHeight, kBoldWeight);
    hardwareIdLabel_->ChangeTextColour(kBlackColour);

    if (uiLanguage_ == UiLanguage::English) {
        englishRadio_->setChecked(true);
        ApplyEnglishTexts();
    } else {
        chineseRadio_->setChecked(true);
        ApplyChineseTexts();
    }
    SetTitle(Pick(texts::kTitleAtStart, uiLanguage_) + QString::fromUtf8(texts::kVersionText));

    vendorIdEdit_->setMaxLength(kIdFieldLength);
    productIdEdit_->setMaxLength(kIdFieldLength);

    // The reader models the tool knows, in the order the connect button tries them.
    for (const ReaderModel& model : kReaderModels) {
        deviceTypes_.push_back({std::string(model.name), model.productId, model.vendorId});
    }

    // Wired last, so that building the tabs above runs no page switch.
    WireLanguageRadio(chineseRadio_, &CTarselDemoDlg::ApplyChineseTexts);
    WireLanguageRadio(englishRadio_, &CTarselDemoDlg::ApplyEnglishTexts);
    connect(connectButton_, &QPushButton::clicked, this, &CTarselDemoDlg::ConnectReader);
    connect(disconnectButton_, &QPushButton::clicked, this, &CTarselDemoDlg::DisconnectReader);
    connect(tabControl_, &QTabWidget::currentChanged, this, &CTarselDemoDlg::ShowPage);
    connect(saveProfileButton_, &QPushButton::clicked, this, &CTarselDemoDlg::SaveProfile);
    connect(loadProfileButton_, &QPushButton::clicked, this, &CTarselDemoDlg::LoadProfile);
}

// --- Language ------------------------------------------------------------------------------------

void CTarselDemoDlg::WireLanguageRadio(QRadioButton* radio, void (CTarselDemoDlg::*apply)()) {
    // Assistive technology switches a radio button with a toggle, which emits no click, so the
    // language follows the toggle. A click on the radio that is already checked toggles nothing
    // and applies its language again; a click that toggled has already applied it.
    connect(radio, &QRadioButton::toggled, this, [this, apply](bool checked) {
        if (!checked) return;
        (this->*apply)();
        languageAppliedByToggle_ = true;
        QTimer::singleShot(0, this, [this] { languageAppliedByToggle_ = false; });
    });
    connect(radio, &QRadioButton::clicked, this, [this, apply] {
        if (std::exchange(languageAppliedByToggle_, false)) return;
        (this->*apply)();
    });
}

void CTarselDemoDlg::ApplyChineseTexts() {
    ApplyTexts(UiLanguage::Chinese);
}

void CTarselDemoDlg::ApplyEnglishTexts() {
    ApplyTexts(UiLanguage::English);
}

void CTarselDemoDlg::ApplyTexts(UiLanguage language) {
    uiLanguage_ = language;
    SwitchQtTranslation(language);
    SetTitle(ConnectionStateTitle());
    // This also puts the placeholder on the status line; its colour stays.
    ApplyCaptions(this, texts::kCaptions, language);
    ApplyCaptions(this, texts::kProfileCaptions, language);
    for (const CaptionEntry& entry : texts::kProfileAccessibleNames) {
        FindControl(this, QString::fromLatin1(entry.controlId))
            ->setAccessibleName(Pick(entry.text, language));
    }

    // MSR settings, command console, swipe test, iButton, keyboard-mode test; a page not built
    // yet takes the language when it is built.
    for (CPage* page :
         {pages_.msrSettings, pages_.console, static_cast<CPage*>(pages_.swipeTest),
          static_cast<CPage*>(pages_.iButton), static_cast<CPage*>(pages_.keyboardTest)}) {
        if (page != nullptr) page->ApplyTexts(language);
    }

    for (int tab = 0; tab < kPageCount; ++tab) {
        tabControl_->setTabText(tab,
                                Pick(texts::kTabTitles[static_cast<std::size_t>(tab)], language));
    }
    Q_EMIT UiLanguageChanged(language);

    // Show the selected tab's page again; unlike a tab switch, this leaves the backgrounds and
    // the listening worker alone.
    const int selected = tabControl_->currentIndex();
    if (selected == -1) return;
    CPage* page = PageOfTab(selected);
    const bool alreadyShown = page->isVisible();
    ShowOnlyPage(page);
    // Showing a page that is in front already does nothing, so it would miss what a page does
    // each time it is shown: the keyboard-mode test page takes the focus back from the language
    // button into its capture field, where the next typed swipe belongs (and where its Enter
    // presses no button).
    if (alreadyShown) {
        QShowEvent shown;
        QCoreApplication::sendEvent(page, &shown);
    }
}

void CTarselDemoDlg::SwitchQtTranslation(UiLanguage language) {
    // Qt's own texts (message box buttons, the file dialog) follow the language through Qt's
    // catalogue for it.
    const QString catalogue = QString::fromUtf8(texts::kQtCatalogue.In(language));
    if (catalogue == qtCatalogue_) return;
    if (qtTranslator_ != nullptr) {
        QCoreApplication::removeTranslator(qtTranslator_);
        delete qtTranslator_;
        qtTranslator_ = nullptr;
    }
    qtCatalogue_ = catalogue;
    if (catalogue.isEmpty()) return;
    auto translator = std::make_unique<QTranslator>(this);
    if (!translator->load(catalogue, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return;  // without the catalogue Qt's texts simply stay in English
    }
    QCoreApplication::installTranslator(translator.get());
    qtTranslator_ = translator.release();
}

// --- Status line, hardware ID, title ------------------------------------------------------------

void CTarselDemoDlg::ShowFailure(const QString& text) {
    statusLine_->ChangeTextColour(kFailureColour);
    statusLine_->SetTextNow(text);
}

void CTarselDemoDlg::ShowSuccess(const QString& text) {
    statusLine_->ChangeTextColour(kSuccessColour);
    statusLine_->SetTextNow(text);
}

void CTarselDemoDlg::SetStatusText(const QString& text) {
    statusLine_->SetTextNow(text);
}

void CTarselDemoDlg::ReportFailureWithBox(const QString& text) {
    dialogs_->ShowMessageBox(this, text, Pick(texts::kErrorCaption, uiLanguage_),
                             MessageIcon::Error, MessageButtons::Ok);
    ShowFailure(text);
}

void CTarselDemoDlg::ReportOutcome(Result result, const LocalizedText& success,
                                   const LocalizedText& failure, FailureReport how) {
    if (result == RESULT_OK) {
        ShowSuccess(Pick(success, uiLanguage_));
    } else if (how == FailureReport::BoxThenStatusLine) {
        ReportFailureWithBox(Pick(failure, uiLanguage_));
    } else {
        ShowFailure(Pick(failure, uiLanguage_));
    }
}

void CTarselDemoDlg::SetHardwareIdText(const QString& text) {
    hardwareIdLabel_->SetTextNow(text);
}

void CTarselDemoDlg::SetTitle(const QString& title) {
    setWindowTitle(title);
}

QString CTarselDemoDlg::Title() const {
    return windowTitle();
}

QString CTarselDemoDlg::ConnectionStateTitle() const {
    const LocalizedText& prefix =
        IsReaderOpen() ? texts::kTitleConnected : texts::kTitleNotConnected;
    return Pick(prefix, uiLanguage_) + QString::fromUtf8(texts::kVersionText);
}

// --- Listening worker ---------------------------------------------------------------------------

bool CTarselDemoDlg::StartListenWorker() {
    // The command section is over: what its commands met comes to the pages now, ahead of
    // anything the new worker reads. A frame held for another connection is never shown.
    if (!IsReaderOpen()) return false;
    std::vector<HeldFrame> held = std::move(heldFrames_);
    heldFrames_.clear();
    for (HeldFrame& frame : held) {
        if (frame.connection == connection_) {
            listenWorker_.Post(std::move(frame.item));
        } else {
            link::LogSkippedFrame(frame.frame);
        }
    }
    return listenWorker_.Start(deviceHandle_);
}

void CTarselDemoDlg::HoldDataFrame(std::span<const std::uint8_t> frame) {
    DataReport report;
    if (DataReportFromFrame(frame, &report) != RESULT_OK) {
        link::LogSkippedFrame(frame);
        return;
    }
    heldFrames_.push_back(
        {std::vector<std::uint8_t>(frame.begin(), frame.end()), std::move(report), connection_});
}

void CTarselDemoDlg::DropHeldFrames() {
    for (const HeldFrame& frame : heldFrames_) link::LogSkippedFrame(frame.frame);
    heldFrames_.clear();
}

void CTarselDemoDlg::StopListenWorker() {
    listenWorker_.Stop(listenStopWait_);
    listenWorker_.DeliverPending();
}

bool CTarselDemoDlg::ReaderFreeForCommands(bool report) {
    if (!listenWorker_.HasLiveThread()) return true;
    if (report) ReportFailureWithBox(Pick(texts::kWorkerStillReading, uiLanguage_));
    return false;
}

void CTarselDemoDlg::OnListenItem(const ListenItem& item) {
    if (const auto* swipe = std::get_if<SwipeReport>(&item)) {
        ShowSwipeItem(*swipe);
    } else {
        ShowIButtonItem(std::get<IButtonReport>(item));
    }
}

void CTarselDemoDlg::ShowSwipeItem(const SwipeReport& report) {
    // Tab 1 exists once the control has more than one tab.
    if (tabControl_->currentIndex() != kTabSwipeTest && tabControl_->count() > kTabSwipeTest) {
        ShowOnlyPage(nullptr);
        SelectTabQuietly(kTabSwipeTest);
        ShowOnlyPage(SwipeTestPage());
        SwipeTestPage()->SetBackgroundColour(kPageBackground);
    }
    SetStatusText(Pick(texts::kSwipeRead, uiLanguage_));
    SwipeTestPage()->ShowSwipe(report);
}

void CTarselDemoDlg::ShowIButtonItem(const IButtonReport& report) {
    // Tab 2 exists once the control has more than two tabs.
    if (tabControl_->currentIndex() != kTabIButton && tabControl_->count() > kTabIButton) {
        ShowOnlyPage(nullptr);
        SelectTabQuietly(kTabIButton);
        ShowOnlyPage(IButtonPage());
        IButtonPage()->SetBackgroundColour(kPageBackground);
    }
    if (report.IsRemovalNotice()) {
        SetStatusText(Pick(texts::kIButtonRemoved, uiLanguage_));
        return;
    }
    IButtonPage()->ShowIButtonNumber(report.count, std::span(report.data).first(report.count));
}

// --- Pages ---------------------------------------------------------------------------------------

template <typename Page>
Page* CTarselDemoDlg::BuildWhenMissing(Page*& page, const PageBuilder<Page>& build, int tab) {
    if (page != nullptr || !build) return page;
    page = build(*this, pageHolders_[static_cast<std::size_t>(tab)]);
    TakePage(tab, page);
    // A page built at start came before the buttons of side windows on the way through the
    // window with Tab; so does one built now.
    KeepSideWindowButtonsLastToTab();
    // What every page was given since the start: the language, and the background when one was
    // set for it before it existed.
    page->ApplyTexts(uiLanguage_);
    if (const auto colour = laterBackgrounds_[static_cast<std::size_t>(tab)]) {
        page->SetBackgroundColour(*colour);
    }
    return page;
}

CPage* CTarselDemoDlg::ConsolePage() {
    return BuildWhenMissing(pages_.console, pages_.buildConsole, kTabConsole);
}

SwipeTestPageBase* CTarselDemoDlg::SwipeTestPage() {
    return BuildWhenMissing(pages_.swipeTest, pages_.buildSwipeTest, kTabSwipeTest);
}

IButtonPageBase* CTarselDemoDlg::IButtonPage() {
    return BuildWhenMissing(pages_.iButton, pages_.buildIButton, kTabIButton);
}

KeyboardTestPageBase* CTarselDemoDlg::KeyboardTestPage() {
    return BuildWhenMissing(pages_.keyboardTest, pages_.buildKeyboardTest, kTabKeyboardTest);
}

void CTarselDemoDlg::TakePage(int tab, CPage* page) {
    // Hidden like every page that is not shown; ShowOnlyPage shows it.
    page->hide();
    pageHolders_[static_cast<std::size_t>(tab)]->layout()->addWidget(page);
}

void CTarselDemoDlg::SetPageBackground(int tab, ColourValue colour) {
    if (CPage* page = BuiltPageOfTab(tab)) {
        page->SetBackgroundColour(colour);
    } else {
        laterBackgrounds_[static_cast<std::size_t>(tab)] = colour;
    }
}

CPage* CTarselDemoDlg::PageOfTab(int tab) {
    switch (tab) {
        case kTabMsrSettings:
            return MsrSettingsPage();
        case kTabSwipeTest:
            return SwipeTestPage();
        case kTabIButton:
            return IButtonPage();
        case kTabConsole:
            return ConsolePage();
        case kTabKeyboardTest:
            return KeyboardTestPage();
        default:
            return nullptr;
    }
}

void CTarselDemoDlg::BringPageToFront(const CPage* page) {
    for (int tab = 0; tab < kPageCount; ++tab) {
        if (BuiltPageOfTab(tab) == page) tabControl_->setCurrentIndex(tab);
    }
}

CPage* CTarselDemoDlg::BuiltPageOfTab(int tab) const {
    switch (tab) {
        case kTabMsrSettings:
            return pages_.msrSettings;
        case kTabSwipeTest:
            return pages_.swipeTest;
        case kTabIButton:
            return pages_.iButton;
        case kTabConsole:
            return pages_.console;
        case kTabKeyboardTest:
            return pages_.keyboardTest;
        default:
            return nullptr;
    }
}

void CTarselDemoDlg::ShowPage(int tab) {
    if (tab == -1) return;
    switch (tab) {
        case kTabMsrSettings:
        case kTabSwipeTest:
        case kTabIButton: {
            CPage* page = PageOfTab(tab);
            ShowOnlyPage(page);
            page->SetBackgroundColour(kPageBackground);
            break;
        }
        case kTabConsole:
        case kTabKeyboardTest: {
            StopListenWorker();
            // Items read before the stop were shown by it and may have brought their own tab
            // forward; the user's choice came after them.
            SelectTabQuietly(tab);
            CPage* page = PageOfTab(tab);
            ShowOnlyPage(page);
            if (tab == kTabConsole) {
                page->SetBackgroundColour(kPageBackground);
            } else {
                FillTrackSentinels();
            }
            break;
        }
        default:
            ShowOnlyPage(nullptr);
            StopListenWorker();
            break;
    }
}

void CTarselDemoDlg::ShowOnlyPage(CPage* page) {
    for (int tab = 0; tab < kPageCount; ++tab) {
        CPage* other = BuiltPageOfTab(tab);
        if (other != nullptr && other != page) other->hide();
    }
    if (page != nullptr) page->show();
}

void CTarselDemoDlg::SelectTabQuietly(int tab) {
    if (tabControl_->currentIndex() == tab) return;
    // A selection made by the program is not a page switch by the user: no ShowPage.
    const QSignalBlocker quiet(tabControl_);
    tabControl_->setCurrentIndex(tab);
}

void CTarselDemoDlg::FillTrackSentinels() {
    TrackSentinels sentinels = kDefaultTrackSentinels;
    std::array<std::uint8_t, kReadParamsBufferSize> block{};
    int blockLength = 0;
    // A command section like every other read of the reader, except that this tab leaves the
    // worker stopped: the worker was stopped by the tab switch, a worker that missed that stop
    // refuses the read (with its message), and a data frame the read meets is held for the
    // worker's next run on this connection. Any other failure, no reader included, leaves the
    // defaults, without a message.
    if (IsReaderOpen() && ReaderFreeForCommands() &&
        RunBlockingExchange([&] { return CMD_READ_PARAMS(deviceHandle_, block, &blockLength); }) ==
            RESULT_OK) {
        sentinels = {block[MsrParamBlock::kT1StartSentinelOffset],
                     block[MsrParamBlock::kT1EndSentinelOffset],
                     block[MsrParamBlock::kT2StartSentinelOffset],
                     block[MsrParamBlock::kT2EndSentinelOffset],
                     block[MsrParamBlock::kT3StartSentinelOffset],
                     block[MsrParamBlock::kT3EndSentinelOffset]};
    }
    KeyboardTestPage()->SetTrackSentinels(sentinels);
}

void CTarselDemoDlg::ShowAbout() {
    dialogs_->ShowAboutBox(this);
}

void CTarselDemoDlg::AddSideWindowButton(QPushButton* button) {
    statusRow_->addWidget(button, 0, Qt::AlignVCenter);
    sideWindowButtons_.emplace_back(button);
}

void CTarselDemoDlg::KeepSideWindowButtonsLastToTab() {
    for (const QPointer<QPushButton>& button : sideWindowButtons_) {
        if (button == nullptr) continue;
        // Behind the last widget that takes the focus (Qt orders only those).
        QWidget* last = previousInFocusChain();
        while (last != this && (last == button || last->focusPolicy() == Qt::NoFocus)) {
            last = last->previousInFocusChain();
        }
        if (last != this) QWidget::setTabOrder(last, button);
    }
}

// --- Shutdown ------------------------------------------------------------------------------------

void CTarselDemoDlg::closeEvent(QCloseEvent* event) {
    StopListenWorker();
    QDialog::closeEvent(event);
}

void CTarselDemoDlg::done(int result) {
    StopListenWorker();
    QDialog::done(result);
}

void CTarselDemoDlg::keyPressEvent(QKeyEvent* event) {
    // A dialog ends on Escape; this window is the whole program and ends only by being closed.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    // Enter presses the default button (Connect) only from the window's own controls: in a
    // page's field it would connect (or say a reader is open) while the user was typing a value,
    // and a keyboard-mode reader ends every swipe it types with Enter.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && tabControl_->isAncestorOf(focusWidget())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tarsel
