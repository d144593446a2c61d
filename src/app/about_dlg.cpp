/*
 * Builds a small fixed-size dialog with the name and version on the left and the closing button on
 * the right. The widgets are children of the dialog, which deletes them with itself.
 */
#include "app/about_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main_window_texts.h"

namespace tarsel {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    namespace texts = main_window_texts;
    setWindowTitle(QString::fromUtf8(texts::kAboutCaption));

    auto* name = new QLabel(QStringLiteral("Korvan Demo"), this);
    // font() gives a constant reference, so a copy is changed and set back.
    QFont nameFont = name->font();
    nameFont.setBold(true);
    name->setFont(nameFont);
    auto* version = new QLabel(QString::fromUtf8(texts::kVersionText), this);
    version->setObjectName(QStringLiteral("version"));
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* ok = new QPushButton(QString::fromUtf8(texts::kAboutOk), this);
    ok->setObjectName(QStringLiteral("ok"));
    // Enter presses the default button and so closes the dialog.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(version);
    auto* row = new QHBoxLayout;
    row->addLayout(text, 1);
    row->addWidget(ok, 0, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    // Holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace tarsel
