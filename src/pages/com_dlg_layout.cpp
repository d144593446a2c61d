// The MSR settings page's controls and their arrangement: one function per group box, in the
// order of the page's tab chain.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/colours.h"
#include "app/controls.h"
#include "app/drop_down_list.h"
#include "app/hex_entry.h"
#include "app/printable_character_validator.h"
#include "pages/com_dlg.h"
#include "pages/com_dlg_controls.h"
#include "pages/com_dlg_texts.h"

namespace tarsel {

namespace texts = com_texts;
using namespace com_page;

namespace {

// Finds a control's fixed caption by walking kTemplateTexts from the top and returning the first
// row whose ID matches, so "1037" gives "SS". The text is decoded as UTF-8 and kept as written,
// including the trailing space in "ISO ".
QString TemplateText(const char* id) {
    for (const auto& [controlId, text] : texts::kTemplateTexts) {
        // Wrapping both sides in QLatin1String compares the characters. A plain == would compare
        // addresses, and equal literals from different places need not share one.
        if (QLatin1String(controlId) == QLatin1String(id)) return QString::fromUtf8(text);
    }
    // An ID without a row is no error: the control is simply built with an empty caption.
    return QString();
}

}  // namespace

// The interface, data format and read mode lists with their button.
QGroupBox* CComDlg::CreateInterfaceGroup() {
    auto* interfaceGroup = NamedControl(new QGroupBox(this), ids::kInterfaceGroup);
    auto* interfaceLabel = NamedControl(new QLabel(interfaceGroup), ids::kInterfaceLabel);
    auto* dataFormatLabel = NamedControl(new QLabel(interfaceGroup), ids::kDataFormatLabel);
    auto* readModeLabel = NamedControl(new QLabel(interfaceGroup), ids::kReadModeLabel);
    interfaceList_ = NamedControl(new DropDownList(interfaceGroup), ids::kInterfaceList);
    dataFormatList_ = NamedControl(new DropDownList(interfaceGroup), ids::kDataFormatList);
    readModeList_ = NamedControl(new DropDownList(interfaceGroup), ids::kReadModeList);
    for (const char* item : texts::kInterfaceItems)
        interfaceList_->addItem(QString::fromLatin1(item));
    for (const char* item : texts::kDataFormatItems)
        dataFormatList_->addItem(QString::fromLatin1(item));
    auto* setInterface = CommandButton(interfaceGroup, ids::kSetInterface);
    interfaceLabel->setBuddy(interfaceList_);
    dataFormatLabel->setBuddy(dataFormatList_);
    readModeLabel->setBuddy(readModeList_);
    auto* interfaceGrid = new QGridLayout(interfaceGroup);
    interfaceGrid->addWidget(interfaceLabel, 0, 0);
    interfaceGrid->addWidget(interfaceList_, 0, 1);
    interfaceGrid->addWidget(dataFormatLabel, 1, 0);
    interfaceGrid->addWidget(dataFormatList_, 1, 1);
    interfaceGrid->addWidget(readModeLabel, 2, 0);
    interfaceGrid->addWidget(readModeList_, 2, 1);
    interfaceGrid->addWidget(setInterface, 3, 0, 1, 2);
    interfaceGrid->setColumnStretch(1, 1);
    return interfaceGroup;
}

// The output tracks, their sentinels and the end character, with their button.
QGroupBox* CComDlg::CreateTrackGroup() {
    auto* trackGroup = NamedControl(new QGroupBox(this), ids::kTrackGroup);
    auto* trackGrid = new QGridLayout(trackGroup);
    auto* startHeader = NamedControl(
        new QLabel(TemplateText(ids::kStartSentinelHeader), trackGroup), ids::kStartSentinelHeader);
    auto* endHeader = NamedControl(new QLabel(TemplateText(ids::kEndSentinelHeader), trackGroup),
                                   ids::kEndSentinelHeader);
    startHeader->setAlignment(Qt::AlignCenter);
    endHeader->setAlignment(Qt::AlignCenter);
    trackGrid->addWidget(startHeader, 0, 2);
    trackGrid->addWidget(endHeader, 0, 3);
    for (std::size_t track = 0; track < 3; ++track) {
        const int row = static_cast<int>(track) + 1;
        trackOutChecks_[track] =
            NamedControl(new QCheckBox(trackGroup), ids::kTrackOutChecks[track]);
        sentinelRowLabels_[track] =
            NamedControl(new QLabel(trackGroup), ids::kSentinelRowLabels[track]);
        trackGrid->addWidget(trackOutChecks_[track], row, 0);
        trackGrid->addWidget(sentinelRowLabels_[track], row, 1);
        for (std::size_t side = 0; side < 2; ++side) {
            const std::size_t index = track * 2 + side;
            auto* edit = NamedControl(new QLineEdit(trackGroup), ids::kSentinelEdits[index]);
            edit->setAlignment(Qt::AlignCenter);
            edit->setMaximumWidth(48);
            // The reader takes a sentinel as one byte: one printable ASCII character.
            edit->setValidator(new PrintableCharacterValidator(edit));
            sentinelEdits_[index] = edit;
            trackGrid->addWidget(edit, row, 2 + static_cast<int>(side));
        }
        sentinelRowLabels_[track]->setBuddy(sentinelEdits_[track * 2]);
    }
    auto* endCharLabel = NamedControl(new QLabel(trackGroup), ids::kEndCharLabel);
    endCharList_ = NamedControl(new DropDownList(trackGroup), ids::kEndCharList);
    for (const char* item : texts::kEndCharItems) endCharList_->addItem(QString::fromLatin1(item));
    endCharLabel->setBuddy(endCharList_);
    userEndCharLabel_ = NamedControl(new QLabel(trackGroup), ids::kUserEndCharLabel);
    userEndCharEdit_ = NamedControl(new QLineEdit(trackGroup), ids::kUserEndCharEdit);
    userEndCharEdit_->setAlignment(Qt::AlignCenter);
    userEndCharEdit_->setMaximumWidth(60);
    MakeHexEntryField(userEndCharEdit_);
    userEndCharLabel_->setBuddy(userEndCharEdit_);
    auto* setTrackOutput = CommandButton(trackGroup, ids::kSetTrackOutput);
    trackGrid->addWidget(endCharLabel, 4, 0, 1, 2);
    trackGrid->addWidget(endCharList_, 4, 2, 1, 2);
    trackGrid->addWidget(userEndCharLabel_, 5, 0, 1, 2);
    trackGrid->addWidget(userEndCharEdit_, 5, 2, 1, 2);
    trackGrid->addWidget(setTrackOutput, 6, 0, 1, 4);
    trackGrid->setColumnStretch(1, 1);
    return trackGroup;
}

// The buzzer: when it beeps and at which frequency.
QGroupBox* CComDlg::CreateBeepGroup() {
    auto* beepGroup = NamedControl(new QGroupBox(this), ids::kBeepGroup);
    beepOnGoodCheck_ = NamedControl(new QCheckBox(beepGroup), ids::kBeepOnGoodCheck);
    beepOnBadCheck_ = NamedControl(new QCheckBox(beepGroup), ids::kBeepOnBadCheck);
    auto* frequencyLabel = NamedControl(new QLabel(beepGroup), ids::kFrequencyLabel);
    beepFrequencyList_ = NamedControl(new DropDownList(beepGroup), ids::kFrequencyList);
    frequencyLabel->setBuddy(beepFrequencyList_);
    auto* setBeep = CommandButton(beepGroup, ids::kSetBeep);
    auto* beepGrid = new QGridLayout(beepGroup);
    beepGrid->addWidget(beepOnGoodCheck_, 0, 0, 1, 2);
    beepGrid->addWidget(beepOnBadCheck_, 1, 0, 1, 2);
    beepGrid->addWidget(frequencyLabel, 2, 0);
    beepGrid->addWidget(beepFrequencyList_, 2, 1);
    beepGrid->addWidget(setBeep, 3, 0, 1, 2);
    beepGrid->setColumnStretch(1, 1);
    return beepGroup;
}

// The transfer speed.
QGroupBox* CComDlg::CreateSpeedGroup() {
    auto* speedGroup = NamedControl(new QGroupBox(this), ids::kSpeedGroup);
    auto* speedLabel = NamedControl(new QLabel(speedGroup), ids::kSpeedLabel);
    speedList_ = NamedControl(new DropDownList(speedGroup), ids::kSpeedList);
    speedLabel->setBuddy(speedList_);
    auto* setSpeed = CommandButton(speedGroup, ids::kSetSpeed);
    auto* speedRow = new QHBoxLayout(speedGroup);
    speedRow->addWidget(speedLabel);
    speedRow->addWidget(speedList_, 1);
    speedRow->addWidget(setSpeed);
    return speedGroup;
}

// The five decode modes.
QGroupBox* CComDlg::CreateDecodeGroup() {
    auto* decodeGroup = NamedControl(new QGroupBox(this), ids::kDecodeGroup);
    auto* decodeGrid = new QGridLayout(decodeGroup);
    // The ID table sets the number of boxes, so decodeChecks_ must have at least as many elements.
    for (std::size_t mode = 0; mode < ids::kDecodeChecks.size(); ++mode) {
        decodeChecks_[mode] =
            NamedControl(new QCheckBox(TemplateText(ids::kDecodeChecks[mode]), decodeGroup),
                         ids::kDecodeChecks[mode]);
        // Fills the grid three to a row: mode 2 lands in row 0, column 2, and mode 4 in row 1,
        // column 1.
        decodeGrid->addWidget(decodeChecks_[mode], static_cast<int>(mode / 3),
                              static_cast<int>(mode % 3));
    }
    auto* setDecode = CommandButton(decodeGroup, ids::kSetDecode);
    // The fixed row 2 leaves room for six modes. A seventh would get 6 / 3 = 2 as its row and
    // overlap the button.
    decodeGrid->addWidget(setDecode, 2, 0, 1, 3);
    return decodeGroup;
}

// The device ID.
QGroupBox* CComDlg::CreateDeviceIdGroup() {
    auto* deviceIdGroup = NamedControl(new QGroupBox(this), ids::kDeviceIdGroup);
    auto* deviceIdLabel = NamedControl(new QLabel(deviceIdGroup), ids::kDeviceIdLabel);
    deviceIdEdit_ = NamedControl(new QLineEdit(deviceIdGroup), ids::kDeviceIdEdit);
    deviceIdEdit_->setAlignment(Qt::AlignCenter);
    deviceIdEdit_->setMinimumWidth(56);
    deviceIdEdit_->setMaximumWidth(80);
    MakeHexEntryField(deviceIdEdit_);
    deviceIdLabel->setBuddy(deviceIdEdit_);
    auto* setDeviceId = CommandButton(deviceIdGroup, ids::kSetDeviceId);
    auto* deviceIdRow = new QHBoxLayout(deviceIdGroup);
    deviceIdRow->addWidget(deviceIdLabel);
    deviceIdRow->addWidget(deviceIdEdit_);
    // The field is capped at 80 pixels, so the button takes the spare width instead.
    deviceIdRow->addWidget(setDeviceId, 1);
    return deviceIdGroup;
}

// The data filter: its way and the six boundaries.
QGroupBox* CComDlg::CreateFilterGroup() {
    characterRangeValidator_ = new PrintableCharacterValidator(this);
    auto* filterGroup = NamedControl(new QGroupBox(this), ids::kFilterGroup);
    auto* filterWayLabel = NamedControl(new QLabel(filterGroup), ids::kFilterWayLabel);
    filterWayList_ = NamedControl(new DropDownList(filterGroup), ids::kFilterWayList);
    filterWayLabel->setBuddy(filterWayList_);
    auto* setFilter = CommandButton(filterGroup, ids::kSetFilter);
    auto* filterWayRow = new QHBoxLayout;
    filterWayRow->addWidget(filterWayLabel);
    filterWayRow->addWidget(filterWayList_, 1);
    filterWayRow->addWidget(setFilter);
    auto* filterLayout = new QVBoxLayout(filterGroup);
    filterLayout->addLayout(filterWayRow);
    for (std::size_t track = 0; track < 3; ++track) {
        auto* trackBox = NamedControl(new QGroupBox(filterGroup), ids::kFilterTrackGroups[track]);
        filterTrackGroups_[track] = trackBox;
        auto* trackRow = new QHBoxLayout(trackBox);
        for (std::size_t side = 0; side < 2; ++side) {
            const std::size_t index = track * 2 + side;
            const ids::BoundaryIds& boundaryIds = ids::kBoundaries[index];
            FilterBoundary& row = boundaries_[index];
            row.group = NamedControl(new QGroupBox(trackBox), boundaryIds.group);
            row.check = NamedControl(new QCheckBox(row.group), boundaryIds.check);
            row.label = NamedControl(new QLabel(row.group), boundaryIds.label);
            row.edit = NamedControl(new QLineEdit(row.group), boundaryIds.edit);
            row.edit->setMinimumWidth(32);
            row.edit->setMaximumWidth(56);
            row.label->setBuddy(row.edit);
            auto* grid = new QGridLayout(row.group);
            grid->addWidget(row.check, 0, 0, 1, 2);
            grid->addWidget(row.label, 1, 0);
            grid->addWidget(row.edit, 1, 1);
            grid->setColumnStretch(0, 1);
            trackRow->addWidget(row.group, 1);
        }
        filterLayout->addWidget(trackBox);
    }
    filterLayout->addStretch(1);
    return filterGroup;
}

// The buttons that act on the whole reader.
QGroupBox* CComDlg::CreateCommandGroup() {
    auto* commandGroup = NamedControl(new QGroupBox(this), ids::kCommandGroup);
    auto* commandRow = new QHBoxLayout(commandGroup);
    // The order of this list is both the left-to-right order and the order of creation. Equal
    // stretch factors share out the row evenly.
    for (const char* id : {ids::kDetectDevice, ids::kClearCache, ids::kReadBack, ids::kApplyAll,
                           ids::kRestoreDefaults}) {
        commandRow->addWidget(CommandButton(commandGroup, id), 1);
    }
    return commandGroup;
}

// Builds the whole page and must run once, before anything uses the control members, since they
// are assigned here. A second run would create every control again, and Qt refuses a second
// top-level layout on the same widget.
void CComDlg::CreateControls() {
    // Created in the order of the page's tab chain.
    QGroupBox* interfaceGroup = CreateInterfaceGroup();
    // Qt's default tab order follows the order in which widgets are created, so swapping these
    // calls changes how the keyboard moves through the page even though the layout below stays the
    // same.
    QGroupBox* trackGroup = CreateTrackGroup();
    QGroupBox* beepGroup = CreateBeepGroup();
    QGroupBox* speedGroup = CreateSpeedGroup();
    QGroupBox* decodeGroup = CreateDecodeGroup();
    QGroupBox* deviceIdGroup = CreateDeviceIdGroup();
    QGroupBox* filterGroup = CreateFilterGroup();
    QGroupBox* commandGroup = CreateCommandGroup();
    // Three columns with the reader operations under them; the filter, the widest group, takes
    // the spare width when the window grows, and spare height stays below everything.
    auto* left = new QVBoxLayout;
    // The layouts just position the groups, which are already children of the page; the visual
    // order can change without touching the tab order.
    left->addWidget(interfaceGroup);
    left->addWidget(trackGroup);
    left->addStretch(1);
    auto* middle = new QVBoxLayout;
    middle->addWidget(beepGroup);
    middle->addWidget(speedGroup);
    middle->addWidget(decodeGroup);
    middle->addWidget(deviceIdGroup);
    middle->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(filterGroup);
    right->addStretch(1);
    auto* columns = new QHBoxLayout;
    // The factors add up to 11, so of 1100 pixels the columns get about 300, 300 and 500, as far
    // as their minimum widths allow.
    columns->addLayout(left, 3);
    columns->addLayout(middle, 3);
    columns->addLayout(right, 5);
    auto* page = new QVBoxLayout(this);
    page->addLayout(columns);
    page->addWidget(commandGroup);
    // Named after a read-back that the controls cannot show exactly; hidden otherwise.
    readBackNote_ = new QLabel(this);
    readBackNote_->setObjectName(QStringLiteral("readBackNote"));
    // Without this, QLabel guesses the format and would render text that looks like markup as rich
    // text.
    readBackNote_->setTextFormat(Qt::PlainText);
    // The note can name many fields; wrapping keeps a long one from forcing the page wider.
    readBackNote_->setWordWrap(true);
    QPalette noteColours = readBackNote_->palette();
    // QLabel draws its text in the WindowText role. The palette is copied, changed and set again
    // because palette() gives read-only access.
    noteColours.setColor(QPalette::WindowText, ToQColor(kFailureColour));
    readBackNote_->setPalette(noteColours);
    // Hidden explicitly, or the note would appear together with the page. A hidden widget takes no
    // room in the layout, so no gap is left under the buttons.
    readBackNote_->hide();
    page->addWidget(readBackNote_);
    page->addStretch(1);
}

}  // namespace tarsel
