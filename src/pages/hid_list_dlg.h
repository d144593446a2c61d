#pragma once

#include <QDialog>
#include <cstdint>

#include "readers/reader_models.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tarsel {

class CTarselDemoDlg;

// The device selection dialog (dialog 143): lists the interface paths that match a product and
// a vendor ID (edits 1197 and 1198, editable once check box 1202 is ticked), scans again with
// button 1200 and opens the selected path (list box 1199) as the main window's reader with
// button 1201. ConnectReader shows it modally when a reader type has several interfaces.
class CHidListDlg final : public QDialog {
    Q_OBJECT

  public:
    // The IDs the dialog starts with (the reader model with several interfaces), whichever
    // reader type brought it up.
    static constexpr std::uint16_t kInitialProductId = ReaderModelNamed("hid2").productId;
    static constexpr std::uint16_t kInitialVendorId = ReaderModelNamed("hid2").vendorId;
    // Both ID edits take four hexadecimal digits.
    static constexpr int kIdDigits = 4;
    // Each line of the path list shows the path and what the interface is; the path alone is
    // kept under this item data role.
    static constexpr int kPathRole = Qt::UserRole;

    // mainWindow is the dialog's parent and the owner of the reader it opens. The dialog is
    // initialised (and has scanned once) when this returns.
    explicit CHidListDlg(CTarselDemoDlg& mainWindow);

    // Handler of button 1200: lists the paths for the IDs in the edits (after an advisory when
    // an ID does not have four characters) and selects the first.
    void RescanDevices();
    // Handler of button 1201: opens the selected path, identifies the reader, starts the worker
    // and closes the dialog with OK. A failed open leaves the dialog open for another choice.
    void OpenSelectedDevice();

  private:
    void CreateControls();
    void OnInitDialog();
    void AllowEditing(bool allowed);
    // Makes the dialog wide enough for its longest line, as far as the screen allows.
    void WidenForLines();
    // A box with only an OK button, captioned with the application's name.
    void ShowAdvisory(const QString& text);

    CTarselDemoDlg* mainWindow_;
    QLineEdit* productIdEdit_ = nullptr;
    QLineEdit* vendorIdEdit_ = nullptr;
    QListWidget* pathList_ = nullptr;
    QPushButton* rescanButton_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QCheckBox* allowEditing_ = nullptr;
    // The IDs the list was last built for.
    std::uint16_t scannedProductId_ = 0;
    std::uint16_t scannedVendorId_ = 0;
};

}  // namespace tarsel
