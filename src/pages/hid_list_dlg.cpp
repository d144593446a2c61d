#include "pages/hid_list_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app/connection.h"
#include "app/controls.h"
#include "app/hex_entry.h"
#include "app/tarsel_demo_dlg.h"
#include "app/window_cascade.h"
#include "link/hid_enum.h"
#include "pages/hid_list_dlg_texts.h"
#include "protocol/hex_text.h"

namespace tarsel {

namespace texts = hid_list_texts;

namespace {

// A 16-bit ID from whatever the edit holds: characters 0 and 1 give the high byte, 2 and 3 the
// low byte, each pair by HexTextToByte, so "57" is 0x5700 and "57 B" is 0x570B.
std::uint16_t IdFromText(const QString& text) {
    // One byte per character: a character outside Latin-1 becomes '?', which counts 0.
    const QByteArray bytes = text.toLatin1();
    const std::string_view all(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const auto pair = [&all](std::size_t at) {
        return at < all.size() ? all.substr(at, 2) : std::string_view();
    };
    return static_cast<std::uint16_t>(HexTextToByte(pair(0)) << 8 | HexTextToByte(pair(2)));
}

QString FourHexDigits(std::uint16_t id) {
    return QString::asprintf("%04X", static_cast<unsigned>(id));
}

// One line of the path list: the path, then what the system says the interface is, so that two
// interfaces of one reader can be told apart.
QString DeviceLine(const std::string& path, const HidInterfaceInfo& info, UiLanguage language) {
    QStringList parts;
    if (info.vendorId && info.productId) {
        parts << Pick(texts::kUsbIds, language)
                     .arg(FourHexDigits(*info.vendorId), FourHexDigits(*info.productId));
    }
    if (info.interfaceNumber) {
        parts << Pick(texts::kInterfaceNumber, language).arg(*info.interfaceNumber);
    }
    // The device's own words, whatever they hold.
    if (!info.productName.empty()) parts << QString::fromStdString(info.productName);
    if (info.keyboardOrMouse) {
        parts << Pick(*info.keyboardOrMouse ? texts::kKeyboardInterface : texts::kNotKeyboard,
                      language);
    }
    const QString shownPath = QString::fromStdString(path);
    if (parts.isEmpty()) return shownPath;
    return shownPath + QString::fromUtf8(texts::kLineSeparator) +
           parts.join(Pick(texts::kPartSeparator, language));
}

}  // namespace

CHidListDlg::CHidListDlg(CTarselDemoDlg& mainWindow)
    : QDialog(&mainWindow), mainWindow_(&mainWindow) {
    setModal(true);
    CreateControls();
    OnInitDialog();
}

void CHidListDlg::CreateControls() {
    MarkControlScope(this);
    setWindowTitle(QString::fromUtf8(texts::kTemplateCaption));

    auto* productIdLabel = new QLabel(QString::fromLatin1(texts::kProductIdLabel), this);
    auto* vendorIdLabel = new QLabel(QString::fromLatin1(texts::kVendorIdLabel), this);
    productIdEdit_ = NamedControl(new QLineEdit(this), "1197");
    vendorIdEdit_ = NamedControl(new QLineEdit(this), "1198");
    // Screen readers and automation find the edits by their labels.
    productIdLabel->setBuddy(productIdEdit_);
    vendorIdLabel->setBuddy(vendorIdEdit_);
    for (QLineEdit* edit : {productIdEdit_, vendorIdEdit_}) {
        edit->setAlignment(Qt::AlignCenter);
        MakeHexEntryField(edit);
    }
    allowEditing_ = NamedControl(new QCheckBox(this), "1202");
    pathList_ = NamedControl(new QListWidget(this), "1199");
    pathList_->setSelectionMode(QAbstractItemView::SingleSelection);
    pathList_->setSortingEnabled(false);
    // The dialog widens for its longest line (WidenForLines); a line longer than the screen
    // allows wraps (what the interface is, at its end, is what tells two interfaces apart), and a
    // path too long for one line (as on Windows) loses its middle; the whole line is in its
    // tooltip. Alternating colours keep wrapped lines apart.
    pathList_->setWordWrap(true);
    pathList_->setResizeMode(QListView::Adjust);
    pathList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pathList_->setTextElideMode(Qt::ElideMiddle);
    pathList_->setAlternatingRowColors(true);
    rescanButton_ = NamedControl(new QPushButton(this), "1200");
    openButton_ = NamedControl(new QPushButton(this), "1201");
    for (QPushButton* button : {rescanButton_, openButton_}) button->setAutoDefault(false);

    auto* ids = new QGridLayout;
    ids->addWidget(productIdLabel, 0, 0);
    ids->addWidget(productIdEdit_, 0, 1);
    ids->addWidget(vendorIdLabel, 1, 0);
    ids->addWidget(vendorIdEdit_, 1, 1);
    ids->addWidget(allowEditing_, 0, 2, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(rescanButton_);
    buttons->addWidget(openButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(ids);
    layout->addWidget(pathList_, 1);
    layout->addLayout(buttons);
    resize(560, 320);

    // Assistive technology switches a check box with a toggle, which emits no click.
    connect(allowEditing_, &QCheckBox::toggled, this, &CHidListDlg::AllowEditing);
    connect(rescanButton_, &QPushButton::clicked, this, &CHidListDlg::RescanDevices);
    connect(openButton_, &QPushButton::clicked, this, &CHidListDlg::OpenSelectedDevice);
}

void CHidListDlg::OnInitDialog() {
    productIdEdit_->setMaxLength(kIdDigits);
    vendorIdEdit_->setMaxLength(kIdDigits);
    productIdEdit_->setText(FourHexDigits(kInitialProductId));
    vendorIdEdit_->setText(FourHexDigits(kInitialVendorId));
    AllowEditing(false);

    const UiLanguage language = mainWindow_->GetUiLanguage();
    ApplyCaptions(this, texts::kCaptions, language);
    setWindowTitle(Pick(texts::kWindowTitle, language));
    pathList_->setAccessibleName(Pick(texts::kPathListName, language));

    RescanDevices();
}

void CHidListDlg::AllowEditing(bool allowed) {
    productIdEdit_->setEnabled(allowed);
    vendorIdEdit_->setEnabled(allowed);
}

void CHidListDlg::ShowAdvisory(const QString& text) {
    mainWindow_->GetDialogs().ShowMessageBox(this, text, QGuiApplication::applicationDisplayName(),
                                             MessageIcon::None, MessageButtons::Ok);
}

void CHidListDlg::RescanDevices() {
    const UiLanguage language = mainWindow_->GetUiLanguage();
    // A wrong length is pointed out, and the scan runs all the same with what is there.
    if (productIdEdit_->text().size() != kIdDigits) {
        ShowAdvisory(Pick(texts::kProductIdLength, language));
        productIdEdit_->setFocus();
    }
    if (vendorIdEdit_->text().size() != kIdDigits) {
        ShowAdvisory(Pick(texts::kVendorIdLength, language));
        vendorIdEdit_->setFocus();
    }
    scannedProductId_ = IdFromText(productIdEdit_->text());
    scannedVendorId_ = IdFromText(vendorIdEdit_->text());

    const std::vector<std::string> paths = HidEnumDevices(scannedProductId_, scannedVendorId_);
    pathList_->clear();
    for (const std::string& path : paths) {
        const QString text = DeviceLine(path, HidDescribeInterface(path), language);
        auto* line = new QListWidgetItem(text);
        line->setData(kPathRole, QString::fromStdString(path));
        line->setToolTip(text);
        line->setData(Qt::AccessibleTextRole, text);
        pathList_->addItem(line);
    }
    if (pathList_->count() > 0) pathList_->setCurrentRow(0);
    WidenForLines();
}

void CHidListDlg::WidenForLines() {
    // Text is laid out to fractions of a pixel: a line whose width is rounded down wraps.
    const QFontMetricsF metrics(pathList_->font());
    qreal widestText = 0;
    for (int row = 0; row < pathList_->count(); ++row) {
        widestText = std::max(widestText, metrics.horizontalAdvance(pathList_->item(row)->text()));
    }
    const int widest = static_cast<int>(std::ceil(widestText));
    // Around a line's text: the style's text margins, the list's frame and its scroll bar (the
    // list may come to scroll), and the dialog's own margins.
    const QStyle* style = pathList_->style();
    const int textMargins =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pathList_) + 1);
    const int scrollBar = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pathList_);
    const QMargins margins = layout()->contentsMargins();
    const int needed = widest + textMargins + 2 * pathList_->frameWidth() + scrollBar +
                       margins.left() + margins.right();
    // Never past the screen, frame included (known from the main window's before this one is
    // shown); what still does not fit wraps. Never narrower than it is: the user may have made
    // it wider.
    const QScreen* shownOn = screen();
    const int most =
        shownOn ? shownOn->availableGeometry().width() - FrameExtra(*mainWindow_).width() : needed;
    if (needed > width()) resize(std::min(needed, most), height());
}

void CHidListDlg::OpenSelectedDevice() {
    const UiLanguage language = mainWindow_->GetUiLanguage();
    if (pathList_->count() == 0) {
        const DeviceTypeEntry scanned{std::string(), scannedProductId_, scannedVendorId_};
        ShowAdvisory(NoReaderAdvice(language, std::span(&scanned, 1)));
        return;
    }
    const QList<QListWidgetItem*> selected = pathList_->selectedItems();
    if (selected.isEmpty()) {
        ShowAdvisory(Pick(texts::kNoSelection, language));
        return;
    }
    // The outcome is reported by the main window; a failed open leaves the dialog open.
    const QString path = selected.front()->data(kPathRole).toString();
    if (mainWindow_->OpenReaderPath(path.toStdString())) accept();
}

}  // namespace tarsel
