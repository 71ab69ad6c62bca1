#include "brenlo.h"
#include "brenlo_options.h"
#include "display_check.h"
#include "program_output.h"

#include <QApplication>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// brenlo.exe is a Windows GUI program: Windows gives it no console, so what it prints is lost
// unless its output was redirected. Started from a console it writes to that console; started
// where there is none (Explorer, a shortcut), it shows the text in a message box instead.
bool Redirected(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Writes `text` to the console of the program that started this one; false when there is none.
// Straight to the console, as UTF-16: the C library's streams were never opened.
bool WriteToConsole(const std::string& text)
{
    // A process that has a console already (Wine hands a GUI program its parent's) is told
    // "access denied".
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED)
        return false;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return false;
    const QString wide = QString::fromStdString(text);
    DWORD written = 0;
    const bool ok = WriteConsoleW(console, wide.utf16(), static_cast<DWORD>(wide.size()), &written, nullptr)
        && written == static_cast<DWORD>(wide.size());
    CloseHandle(console);
    return ok;
}

void ShowInBox(const std::string& text, bool error)
{
    const QString wide = QString::fromStdString(text);
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(wide.utf16()), L"Brenlo",
                MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}
#endif

// What the program says before it has a window: --help, --version, a bad argument.
int Say(const std::string& text, bool error, int status)
{
#ifdef _WIN32
    if (!Redirected(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE)) {
        if (!WriteToConsole(text))
            ShowInBox(text, error);
        return status;
    }
#endif
    if (!error)
        return cli::PrintOut("brenlo", text, 1);
    std::fputs(text.c_str(), stderr);
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // Read before the application object, which needs a display.
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = ParseBrenloOptions(args, error);
    if (!options)
        return Say("brenlo: " + error + "\ntry 'brenlo --help'\n", true, 2);
    if (options->help)
        return Say(BrenloUsage(), false, 0);
    if (options->version)
        return Say(cli::VersionText("brenlo"), false, 0);

    std::optional<NoDisplayGuard> noDisplay(std::in_place, "brenlo");
    QApplication application(argc, argv);
    noDisplay.reset();
    CBrenloApp program;
    if (options->userSettings)
        program.UseUserSettings();
    program.InitInstance();
    return program.ExitStatus();
}
