#include "aboutDlg.h"

#include "brenlo_templates.h"

#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    const DialogTemplate& dialog = AboutDialogTemplate();
    setWindowTitle(QString::fromUtf8(dialog.caption));
    setFont(DialogFont());
    const DialogBaseUnits units = BaseUnitsOf(font());
    setFixedSize(DialogUnitsToPixels(0, 0, dialog.cx, dialog.cy, units).size());
    for (const ControlTemplate& row : dialog.controls) {
        QWidget* widget = CreateStandardControl(row, this, units);
        if (row.id == 1) {
            connect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this, &QDialog::accept);
            widget->setFocus();
        }
    }
}
