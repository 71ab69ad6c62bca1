#include "system_menu.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <string>

bool AppendToSystemMenu(QWidget* window, const QString& text, unsigned commandId)
{
    const HMENU menu = GetSystemMenu(reinterpret_cast<HWND>(window->winId()), FALSE);
    if (!menu || text.isEmpty())
        return false;
    const std::wstring entry = text.toStdWString();
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, commandId, entry.c_str());
    return true;
}

bool IsSystemCommand(const void* message, unsigned commandId)
{
    const MSG* msg = static_cast<const MSG*>(message);
    return msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == commandId;
}

#else

bool AppendToSystemMenu(QWidget*, const QString&, unsigned)
{
    // The window system owns the window menu here.
    return false;
}

bool IsSystemCommand(const void*, unsigned)
{
    return false;
}

#endif
