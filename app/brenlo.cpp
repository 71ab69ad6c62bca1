#include "brenlo.h"

#include "brenloDlg.h"

bool CBrenloApp::InitInstance()
{
    CBrenloDlg dialog;
    dialog.exec();
    return false;
}
