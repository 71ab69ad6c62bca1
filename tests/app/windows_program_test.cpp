// The Windows programs as Windows sees them, under Wine: the resources Explorer and the Start
// menu read (icon, version information, manifest), and brenlo.exe, a GUI program, saying its
// --help, --version and argument errors where they are seen: through a redirection, in the
// console it was started from, or in a message box when there is none.

#include "windows_program.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;

const std::string kPrograms[] = {WindowsPath(BRENLO_PATH), WindowsPath(BRENLO_MONITOR_PATH),
                                 WindowsPath(BRENLO_SEND_PATH)};
const std::string kBrenlo = kPrograms[0];

std::wstring Wide(const std::string& text)
{
    std::wstring wide(text.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    return wide;
}

std::string Narrow(const std::wstring& wide)
{
    std::string text(wide.size() * 3, '\0');
    text.resize(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                                    static_cast<int>(text.size()), nullptr, nullptr));
    return text;
}

// A string of the version information's US English block, e.g. "ProductVersion".
std::string VersionString(const std::vector<char>& info, const char* name)
{
    void* value = nullptr;
    UINT length = 0;
    const std::wstring key = L"\\StringFileInfo\\040904B0\\" + Wide(name);
    if (!VerQueryValueW(info.data(), key.c_str(), &value, &length) || length == 0)
        return {};
    return Narrow(std::wstring(static_cast<const wchar_t*>(value), length - 1));
}

// Each program: one icon group with every size of the icon file, the version of the project in
// numbers and in words, and the manifest with its three settings.
TEST(WindowsProgram, EveryProgramCarriesItsIconVersionAndManifest)
{
    for (const std::string& path : kPrograms) {
        SCOPED_TRACE(path);
        const std::string name = path.substr(path.find_last_of('\\') + 1);

        std::vector<char> info(GetFileVersionInfoSizeA(path.c_str(), nullptr));
        ASSERT_FALSE(info.empty()) << "no version information";
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(fixed->dwFileVersionMS, (BRENLO_VERSION_MAJOR << 16) | BRENLO_VERSION_MINOR);
        EXPECT_EQ(fixed->dwProductVersionMS, (BRENLO_VERSION_MAJOR << 16) | BRENLO_VERSION_MINOR);
        EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
        EXPECT_EQ(VersionString(info, "ProductVersion"), BRENLO_VERSION_TEXT);
        EXPECT_EQ(VersionString(info, "FileVersion"), BRENLO_VERSION_TEXT);
        EXPECT_EQ(VersionString(info, "ProductName"), "Brenlo");
        EXPECT_EQ(VersionString(info, "OriginalFilename"), name);
        EXPECT_NE(VersionString(info, "LegalCopyright").find("MIT"), std::string::npos);

        const HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr);
        const HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
        ASSERT_NE(group, nullptr) << "no icon";
        const auto* directory = static_cast<const WORD*>(LockResource(LoadResource(module, group)));
        EXPECT_EQ(directory[2], 6) << "icon sizes";  // idReserved, idType, idCount
        const HRSRC manifest = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
        ASSERT_NE(manifest, nullptr) << "no manifest";
        const std::string text(static_cast<const char*>(LockResource(LoadResource(module, manifest))),
                               SizeofResource(module, manifest));
        for (const char* setting : {"level=\"asInvoker\"", ">PerMonitorV2</dpiAwareness>",
                                    "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""})
            EXPECT_NE(text.find(setting), std::string::npos) << setting;
        FreeLibrary(module);
    }
}

TEST(WindowsProgram, HelpNamesTheWindowsSettingsFolder)
{
    Program help(kBrenlo + " --help");
    EXPECT_EQ(help.Wait(), 0);
    EXPECT_EQ(help.Output().rfind("usage: brenlo [--user-settings]", 0), 0u) << help.Output();
    EXPECT_NE(help.Output().find("%APPDATA%\\Brenlo"), std::string::npos) << help.Output();
    EXPECT_EQ(help.Output().find("XDG_CONFIG_HOME"), std::string::npos) << help.Output();
}

// brenlo.exe started with no standard handles at all, as a console starts a GUI program; the
// console of this program, when it has one, is the one it can attach to.
struct Started {
    HANDLE process = nullptr;
    DWORD id = 0;
};
Started StartBare(const std::string& args)
{
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;  // and all three null
    PROCESS_INFORMATION info{};
    std::string line = kBrenlo + " " + args;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &info))
        return {};
    CloseHandle(info.hThread);
    return {info.hProcess, info.dwProcessId};
}

int Ended(const Started& started)
{
    DWORD status = 99;
    if (WaitForSingleObject(started.process, 30000) == WAIT_OBJECT_0)
        GetExitCodeProcess(started.process, &status);
    else
        TerminateProcess(started.process, 99);
    CloseHandle(started.process);
    return static_cast<int>(status);
}

// The text on this program's console screen, row after row.
std::string ConsoleText()
{
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    std::string text;
    if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &buffer)) {
        std::wstring row(buffer.dwSize.X, L' ');
        for (SHORT y = 0; y <= buffer.dwCursorPosition.Y; ++y) {
            DWORD read = 0;
            ReadConsoleOutputCharacterW(screen, row.data(), buffer.dwSize.X, COORD{0, y}, &read);
            std::string line = Narrow(row.substr(0, read));
            line.erase(line.find_last_not_of(' ') + 1);
            text += line + "\n";
        }
    }
    CloseHandle(screen);
    return text;
}

TEST(WindowsProgram, StartedFromAConsoleItWritesThere)
{
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    const struct {
        const char* args;
        int status;
        std::string text;
    } kCases[] = {
        {"--version", 0, "brenlo " BRENLO_VERSION_TEXT "\n"},
        {"--fast", 2, "brenlo: unknown argument '--fast'\ntry 'brenlo --help'\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args);
        const std::string before = ConsoleText();
        const Started started = StartBare(c.args);
        ASSERT_NE(started.process, nullptr);
        EXPECT_EQ(Ended(started), c.status);
        const std::string after = ConsoleText();
        EXPECT_NE(after.find(c.text, before.size() > 0 ? before.size() - 1 : 0), std::string::npos) << after;
    }
    FreeConsole();
}

struct Box {
    HWND window = nullptr;
    std::string text;
};

// The message box a process shows, within 20 s.
Box MessageBoxOf(DWORD process)
{
    struct Search {
        DWORD process;
        HWND found;
    } search{process, nullptr};
    for (int i = 0; i < 400 && !search.found; ++i) {
        EnumWindows(
            [](HWND window, LPARAM parameter) -> BOOL {
                auto* s = reinterpret_cast<Search*>(parameter);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t name[16] = {};
                GetClassNameW(window, name, 16);
                if (owner == s->process && std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            std::this_thread::sleep_for(milliseconds(50));
    }
    Box box{search.found, {}};
    if (box.window) {
        wchar_t text[2048] = {};
        GetDlgItemTextW(box.window, 0xFFFF, text, 2048);  // a message box's text
        box.text = Narrow(text);
    }
    return box;
}

TEST(WindowsProgram, WithoutAConsoleItShowsAMessageBox)
{
    FreeConsole();
    const struct {
        const char* args;
        int status;
        const char* text;
    } kCases[] = {
        {"--version", 0, "brenlo " BRENLO_VERSION_TEXT},
        {"--help", 0, "%APPDATA%\\Brenlo"},
        {"--fast", 2, "brenlo: unknown argument '--fast'"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.args);
        const Started started = StartBare(c.args);
        ASSERT_NE(started.process, nullptr);
        const Box box = MessageBoxOf(started.id);
        ASSERT_NE(box.window, nullptr) << "no message box";
        EXPECT_NE(box.text.find(c.text), std::string::npos) << box.text;
        PostMessageW(box.window, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(Ended(started), c.status);
    }
}

}  // namespace
