#include "brenlo.h"

#include "brenloDlg.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

void CBrenloApp::EnableClassicLook()
{
    // The native style stays on Windows; elsewhere the classic style stands in for it.
#ifndef Q_OS_WIN
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);
#endif
}

bool CBrenloApp::InitInstance()
{
    EnableClassicLook();
    CBrenloDlg dialog;
    dialog.exec();
    return false;
}
