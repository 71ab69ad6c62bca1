// Starts a dialog the way a program does and reports the moment it is first painted: one
// line "shown" on standard output, after which the dialog is closed and the program ends.
// Built three times: as the program itself (CBrenloApp, the main dialog), as the baseline, a
// minimal Qt program that shows an empty QDialog, and as a reference for the floor any dialog
// with text pays: the empty dialog with one Chinese label in the dialog font.

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <cstdio>

#ifdef BRENLO_PROBE_PROGRAM
#include "brenlo.h"
#endif
#ifdef BRENLO_PROBE_LABEL
#include "dialog_template.h"

#include <QLabel>
#endif

namespace {

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!m_seen && dialog && event->type() == QEvent::Paint) {
            m_seen = true;
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QTimer::singleShot(0, dialog, &QDialog::reject);
        }
        return false;
    }

private:
    bool m_seen = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    FirstPaint probe;
    application.installEventFilter(&probe);
#ifdef BRENLO_PROBE_PROGRAM
    CBrenloApp program;
    program.InitInstance();
#else
    QDialog dialog;
#ifdef BRENLO_PROBE_LABEL
    dialog.setFont(DialogFont());
    new QLabel(QStringLiteral("串口连接"), &dialog);
#endif
    dialog.exec();
#endif
    return 0;
}
