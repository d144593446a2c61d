#include "pages/read_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

#include "app/blocking_exchange.h"
#include "app/clabel.h"
#include "app/command_interlock.h"
#include "app/controls.h"
#include "app/tarsel_demo_dlg.h"
#include "pages/read_dlg_texts.h"
#include "protocol/msr_commands.h"

namespace tarsel {

namespace texts = read_dlg_texts;

namespace {

// Data text colours, picked by track 1's read count mod 3: red, green, blue.
constexpr std::array<ColourValue, 3> kDataTextColours = {200, 0xC800, 0xC80000};

constexpr int kBoldWeight = 700;
// The read counts stand out: bold, 14 pixels high.
constexpr int kReadCountFontHeight = -14;
// Room for a few lines of track data (and a 255-byte track as binary digits, wrapped).
constexpr int kDataBoxMinimumHeight = 150;

// The IDs of one track column.
struct TrackIds {
    const char* caption;
    const char* dataBox;
    // Captions and values in TrackStatistics order.
    std::array<const char*, TrackStatistics::kCounterCount> counterCaptions;
    // Has to run parallel to counterCaptions: the same index gives a counter's caption and its
    // value.
    std::array<const char*, TrackStatistics::kCounterCount> counterValues;
    const char* lengthCaption;
    const char* lengthValue;
};

// One entry per track, indexed like statistics_ and tracks_. The read count's IDs (1103 and 1104
// for track 1) lie outside the run of the other seven, so IDs cannot be computed from a first one.
constexpr std::array<TrackIds, kTrackCount> kTrackIds = {{
    {"1085",
     "1088",
     {"1089", "1090", "1091", "1092", "1093", "1094", "1095", "1103"},
     {"1096", "1097", "1098", "1099", "1100", "1101", "1102", "1104"},
     "1147",
     "1148"},
    {"1086",
     "1105",
     {"1106", "1107", "1108", "1109", "1110", "1111", "1112", "1120"},
     {"1113", "1114", "1115", "1116", "1117", "1118", "1119", "1121"},
     "1149",
     "1150"},
    {"1087",
     "1122",
     {"1123", "1124", "1125", "1126", "1127", "1128", "1129", "1137"},
     {"1130", "1131", "1132", "1133", "1134", "1135", "1136", "1138"},
     "1151",
     "1152"},
}};
// Index of the read count in TrackStatistics::Counters(). It has to stay the last one, because the
// column layout pairs up the counters below this index and places this one by itself.
constexpr std::size_t kReadsCounter = 7;

// Decode marks in the order they are set: ISO, AAMVA, CADMV, RAWDATA, JIS_II.
struct DecodeIds {
    const char* caption;
    const char* mark;
    // Mask tested against the decode flags of a swipe report.
    std::uint8_t bit;
};
// The order has to match kDecodeCaptions, since caption text, IDs and mark are joined by index
// alone.
constexpr std::array<DecodeIds, 5> kDecodeIds = {{
    {"1153", "1154", DECODE_ISO},
    {"1155", "1156", DECODE_AAMVA},
    {"1157", "1158", DECODE_CADMV},
    {"1159", "1160", DECODE_RAW},
    {"1161", "1162", DECODE_JIS2},
}};

// Returns the label it was given, so that it can wrap the creation of a label in one expression.
CLabel* BoldLabel(CLabel* label) {
    label->ChangeFontWeight(kBoldWeight);
    return label;
}

// A track's bytes as text: one Latin-1 character per byte, so every byte the reader sent shows
// as exactly one character, up to the first zero byte (the data is a zero-terminated text).
QString TrackText(std::span<const std::uint8_t> data) {
    // Without a zero byte the search ends at data.end() and the whole span is shown. The bytes 41
    // 42 00 43 (hex) give "AB".
    const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    return QString::fromLatin1(reinterpret_cast<const char*>(data.data()),
                               static_cast<qsizetype>(end - data.begin()));
}

// Unlike TrackText this does not stop at a zero byte, so nothing received is hidden: 41 00 (hex)
// gives 16 digits. No separator is put between bytes; a reader of the text has to count in eights.
QString TrackBits(std::span<const std::uint8_t> data) {
    QString bits;
    bits.reserve(static_cast<qsizetype>(data.size() * 8));
    for (const std::uint8_t byte : data) bits += FormatByteBits(byte);
    return bits;
}

}  // namespace

QString FormatByteBits(std::uint8_t value) {
    QString bits(8, QLatin1Char('0'));
    for (int bit = 0; bit < 8; ++bit) {
        // Index 0 of the text takes bit 7 of the value. For 0x41 the shifts by 6 and by 0 leave a
        // set lowest bit, so positions 1 and 7 become '1'.
        if ((value >> (7 - bit)) & 1) bits[bit] = QLatin1Char('1');
    }
    return bits;
}

// The controls must exist before OnInitDialog, which writes to the labels and data boxes through
// the stored pointers.
CReadDlg::CReadDlg(CTarselDemoDlg* mainWindow, QWidget* parent)
    : SwipeTestPageBase(mainWindow, parent) {
    CreateControls();
    OnInitDialog();
}

void CReadDlg::CreateControls() {
    auto* columns = new QHBoxLayout;
    for (std::size_t track = 0; track < kTrackCount; ++track) {
        columns->addWidget(CreateTrackColumn(track), 1);
    }

    auto* decodeGroup = new QGroupBox(this);
    auto* decodeRow = new QHBoxLayout(decodeGroup);
    for (std::size_t mode = 0; mode < kDecodeModeCount; ++mode) {
        decodeCaptions_[mode] = BoldLabel(
            NamedControl(new CLabel(QString::fromUtf8(texts::kDecodeCaptions[mode]), this),
                         kDecodeIds[mode].caption));
        decodeMarks_[mode] = BoldLabel(NamedControl(new CLabel(this), kDecodeIds[mode].mark));
        // Wide enough for either mark, so the row does not shift when the marks appear.
        decodeMarks_[mode]->setMinimumWidth(decodeMarks_[mode]->fontMetrics().height() * 2);
        decodeRow->addWidget(decodeCaptions_[mode]);
        decodeRow->addWidget(decodeMarks_[mode]);
        decodeRow->addStretch(1);
    }

    auto* buttonGroup = new QGroupBox(this);
    auto* buttonRow = new QHBoxLayout(buttonGroup);
    manualReadButton_ = NamedControl(new QPushButton(this), "1139");
    cancelReadButton_ = NamedControl(new QPushButton(this), "1144");
    clearDataButton_ = NamedControl(new QPushButton(this), "1073");
    clearStatisticsButton_ = NamedControl(new QPushButton(this), "1141");
    for (QPushButton* button :
         {manualReadButton_, cancelReadButton_, clearDataButton_, clearStatisticsButton_}) {
        // Enter in a data box must not press a button the user did not aim at.
        button->setAutoDefault(false);
        buttonRow->addWidget(button);
    }
    buttonRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addWidget(decodeGroup);
    layout->addWidget(buttonGroup);

    connect(manualReadButton_, &QPushButton::clicked, this, [this] { ManualRead(); });
    connect(cancelReadButton_, &QPushButton::clicked, this, [this] { CancelManualRead(); });
    connect(clearDataButton_, &QPushButton::clicked, this, [this] { ClearData(); });
    connect(clearStatisticsButton_, &QPushButton::clicked, this, [this] { ClearStatistics(); });
}

QWidget* CReadDlg::CreateTrackColumn(std::size_t track) {
    const TrackIds& ids = kTrackIds[track];
    TrackControls& controls = tracks_[track];
    auto* column = new QGroupBox(this);

    controls.caption = NamedControl(new CLabel(column), ids.caption);
    controls.dataBox = NamedControl(new QTextEdit(column), ids.dataBox);
    controls.dataBox->setAcceptRichText(false);
    // Long track data wraps inside the box, at any character (it has no blanks to wrap at).
    controls.dataBox->setLineWrapMode(QTextEdit::WidgetWidth);
    controls.dataBox->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab moves on to the next control, so the page can be left by keyboard.
    controls.dataBox->setTabChangesFocus(true);
    controls.dataBox->setMinimumHeight(kDataBoxMinimumHeight);
    controls.caption->setBuddy(controls.dataBox);

    for (std::size_t counter = 0; counter < TrackStatistics::kCounterCount; ++counter) {
        controls.counterCaptions[counter] =
            NamedControl(new CLabel(column), ids.counterCaptions[counter]);
        controls.counterValues[counter] =
            BoldLabel(NamedControl(new CLabel(column), ids.counterValues[counter]));
    }
    CLabel* readsCaption = controls.counterCaptions[kReadsCounter];
    CLabel* readsValue = controls.counterValues[kReadsCounter];
    for (CLabel* label : {readsCaption, readsValue}) {
        label->ChangeFont(kReadCountFontHeight, kBoldWeight);
    }
    controls.lengthCaption = BoldLabel(NamedControl(new CLabel(column), ids.lengthCaption));
    controls.lengthValue = BoldLabel(NamedControl(new CLabel(column), ids.lengthValue));

    // Counters two to a row: good and blank, S and P, E and L, length 0; then the read count
    // and the data length.
    auto* counters = new QGridLayout;
    for (std::size_t counter = 0; counter < kReadsCounter; ++counter) {
        const int row = static_cast<int>(counter / 2);
        const int pair = static_cast<int>(counter % 2) * 2;
        counters->addWidget(controls.counterCaptions[counter], row, pair);
        counters->addWidget(controls.counterValues[counter], row, pair + 1);
    }
    const int lastRow = static_cast<int>(kReadsCounter / 2) + 1;
    counters->addWidget(readsCaption, lastRow, 0);
    counters->addWidget(readsValue, lastRow, 1);
    counters->addWidget(controls.lengthCaption, lastRow, 2);
    counters->addWidget(controls.lengthValue, lastRow, 3);
    counters->setColumnStretch(1, 1);
    counters->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(column);
    layout->addWidget(controls.caption);
    layout->addWidget(controls.dataBox, 1);
    layout->addLayout(counters);
    return column;
}

// Expects freshly built controls and zeroed statistics, so WriteCounters shows zeros and the
// colour comes from a read count of 0.
void CReadDlg::OnInitDialog() {
    // Every value label shows 0 at the start; the decode marks start empty.
    WriteCounters();
    // The data length is not one of the counters, so WriteCounters does not reach it.
    for (TrackControls& controls : tracks_) controls.lengthValue->setText(QStringLiteral("0"));
    ColourDataBoxes();
}

// Replaces captions only. The error texts in the data boxes and the decode marks do not depend on
// the language and need no redraw.
void CReadDlg::ApplyTexts(UiLanguage language) {
    ApplyCaptions(this, texts::kCaptions, language);
}

ColourValue CReadDlg::DataTextColour() const {
    // All three boxes follow track 1's read count.
    return kDataTextColours[static_cast<std::size_t>(statistics_[0].reads) %
                            kDataTextColours.size()];
}

// The tracks go first because they raise the read counts. The counter labels and the colour are
// taken from those counts afterwards, so the first swipe after a clear is drawn in green, not red.
void CReadDlg::ShowSwipe(const SwipeReport& report) {
    for (std::size_t track = 0; track < kTrackCount; ++track) {
        ShowTrack(track, report.tracks[track], report.decodeFlags);
    }
    WriteCounters();
    for (std::size_t mode = 0; mode < kDecodeModeCount; ++mode) {
        // Each mode is tested by itself, so several can be marked as applied for one swipe.
        const bool applied = (report.decodeFlags & kDecodeIds[mode].bit) != 0;
        decodeMarks_[mode]->setText(
            QString::fromUtf8(applied ? texts::kDecodeApplied : texts::kDecodeNotApplied));
    }
    ColourDataBoxes();
}

void CReadDlg::ShowTrack(std::size_t track, const SwipeTrack& trackData, std::uint8_t decodeFlags) {
    TrackStatistics& statistics = statistics_[track];
    QTextEdit* dataBox = tracks_[track].dataBox;
    const std::span<const std::uint8_t> bytes = std::span(trackData.data).first(trackData.length);
    switch (trackData.status) {
        case TRACK_OK:
            ++statistics.good;
            dataBox->setPlainText((decodeFlags & SWIPE_SHOW_BITS) != 0 ? TrackBits(bytes)
                                                                       : TrackText(bytes));
            break;
        case TRACK_BLANK:
            ++statistics.blank;
            dataBox->setPlainText(QString::fromLatin1(texts::kBlankError));
            break;
        case TRACK_S_ERROR:
            ++statistics.sError;
            dataBox->setPlainText(QString::fromLatin1(texts::kSError));
            break;
        case TRACK_P_ERROR:
            ++statistics.pError;
            dataBox->setPlainText(QString::fromLatin1(texts::kPError));
            break;
        case TRACK_E_ERROR:
            ++statistics.eError;
            dataBox->setPlainText(QString::fromLatin1(texts::kEError));
            break;
        case TRACK_L_ERROR:
            ++statistics.lError;
            dataBox->setPlainText(QString::fromLatin1(texts::kLError));
            break;
        case TRACK_LENGTH_ZERO:
            ++statistics.lengthZero;
            dataBox->setPlainText(QString::fromLatin1(texts::kLengthZero));
            break;
        default:
            // A letter the page does not know: counted as a read only, the box keeps its text.
            break;
    }
    ++statistics.reads;
    tracks_[track].lengthValue->setText(QString::number(trackData.length));
}

// Rewrites every counter label from the statistics, which makes it usable after a swipe as well as
// after a reset. It relies on Counters() and counterValues having the same order.
void CReadDlg::WriteCounters() {
    for (std::size_t track = 0; track < kTrackCount; ++track) {
        const auto counters = statistics_[track].Counters();
        for (std::size_t counter = 0; counter < counters.size(); ++counter) {
            tracks_[track].counterValues[counter]->setText(QString::number(counters[counter]));
        }
    }
}

// Empties the texts only; the statistics, lengths and decode marks keep their values.
void CReadDlg::ClearDataBoxes() {
    for (TrackControls& controls : tracks_) controls.dataBox->clear();
}

void CReadDlg::ColourDataBoxes() {
    const QColor colour = ToQColor(DataTextColour());
    for (TrackControls& controls : tracks_) {
        // Changes a copy of the box's own palette, so its other colours survive. The text role
        // applies to the whole plain text, including text that was in the box before.
        QPalette colours = controls.dataBox->palette();
        colours.setColor(QPalette::Text, colour);
        controls.dataBox->setPalette(colours);
    }
}

// Expects the text already in the current language; only the title of the box is chosen here.
void CReadDlg::ReportCommandFailure(const QString& text) {
    CTarselDemoDlg* window = MainWindow();
    window->GetDialogs().ShowMessageBox(window, text,
                                        Pick(texts::kErrorCaption, window->GetUiLanguage()),
                                        MessageIcon::Error, MessageButtons::Ok);
    window->SetStatusText(text);
}

void CReadDlg::ManualRead() {
    CTarselDemoDlg* window = MainWindow();
    // The worker starts again when the section ends, and it is the worker that takes the swipe
    // the reader sends for this command.
    RunWithWorkerStopped(*window, [this, window] {
        // Cleared before the command goes out, so whatever appears next comes from a new swipe. If
        // the command fails, the boxes stay empty.
        ClearDataBoxes();
        const Result result =
            RunBlockingExchange([window] { return CMD_READ_CARD(window->GetDeviceHandle()); });
        const UiLanguage language = window->GetUiLanguage();
        // Success means that the command was accepted, not that a card was read, so the status
        // text asks for the swipe.
        if (result == RESULT_OK) {
            window->SetStatusText(Pick(texts::kReadCardSent, language));
        } else {
            ReportCommandFailure(Pick(texts::kReadCardFailed, language));
        }
    });
}

// Stops the worker for the exchange as ManualRead does, but leaves the data boxes as they are, as
// no new data is expected.
void CReadDlg::CancelManualRead() {
    CTarselDemoDlg* window = MainWindow();
    RunWithWorkerStopped(*window, [this, window] {
        const Result result =
            RunBlockingExchange([window] { return CMD_CANCEL_READ(window->GetDeviceHandle()); });
        const UiLanguage language = window->GetUiLanguage();
        if (result == RESULT_OK) {
            window->SetStatusText(Pick(texts::kCancelReadDone, language));
        } else {
            ReportCommandFailure(Pick(texts::kCancelReadFailed, language));
        }
    });
}

// Leaves the counts alone, so the colour of the next swipe continues its sequence.
void CReadDlg::ClearData() {
    ClearDataBoxes();
}

// The statistics are zeroed first because both the counter labels and the colour are read from
// them; the boxes return to red. The lengths and decode marks become empty, so the lengths do not
// show the 0 they have when the page is new.
void CReadDlg::ClearStatistics() {
    statistics_ = {};
    WriteCounters();
    ClearDataBoxes();
    for (TrackControls& controls : tracks_) controls.lengthValue->clear();
    for (CLabel* mark : decodeMarks_) mark->clear();
    ColourDataBoxes();
}

}  // namespace tarsel
