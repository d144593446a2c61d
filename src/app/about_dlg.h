#pragma once

#include <QDialog>

namespace tarsel {

// The About box: the version text and an OK button.
class CAboutDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace tarsel
