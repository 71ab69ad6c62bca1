#include "brenlo_options.h"

#include "command_line.h"

#include <QDir>
#include <QtGlobal>

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>
#endif

std::optional<BrenloOptions> ParseBrenloOptions(const std::vector<std::string>& args, std::string& error)
{
    cli::CommandLine line({
        {{"h", "help"}},
        {{"version"}},
        {{"user-settings"}},
    });
    if (!line.Parse(args, error))
        return std::nullopt;
    if (const auto extra = line.Positional(); !extra.empty()) {
        error = "unknown argument '" + extra.front() + "'";
        return std::nullopt;
    }
    BrenloOptions o;
    o.help = line.IsSet("help");
    o.version = line.IsSet("version");
    o.userSettings = line.IsSet("user-settings");
    return o;
}

const char* BrenloUsage() noexcept
{
    return R"(usage: brenlo [--user-settings]
       brenlo --help | --version

The dialog that controls a pan/tilt/zoom camera head and an infrared module on one serial
line. It reads and writes system.ini in the working folder (the folder it was started in).

)"
#ifdef _WIN32
           R"(  --user-settings  keep system.ini in the user's own settings folder instead,
                   %APPDATA%\Brenlo (made when missing); the Start-menu entry starts the
                   dialog this way
)"
#else
           R"(  --user-settings  keep system.ini in the user's configuration folder instead:
                   $XDG_CONFIG_HOME/brenlo, or ~/.config/brenlo (made when missing);
                   the menu entry starts the dialog this way
)"
#endif
           R"(  --help           this text
  --version        the version

Exit status: 0 the dialog was closed, or --help or --version printed; 1 the settings
folder cannot be made, or this text cannot be written; 2 bad arguments.
)";
}

namespace {

// What the folder is called where the user looks for it: the help's words.
#ifdef _WIN32
const char* const kFolder = "settings folder";
const char* const kFolderChinese = "设置文件夹";
#else
const char* const kFolder = "configuration folder";
const char* const kFolderChinese = "配置文件夹";
#endif

// The folder --user-settings keeps system.ini in, or nothing when the system names none.
std::optional<QString> UserSettingsFolder()
{
#ifdef _WIN32
    // The folder the installer's Start-menu entry and %APPDATA% name.
    PWSTR roaming = nullptr;
    std::optional<QString> folder;
    if (SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DONT_VERIFY, nullptr, &roaming) == S_OK)
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(roaming)) + QStringLiteral("/Brenlo");
    CoTaskMemFree(roaming);
    return folder;
#else
    // Read here rather than through QStandardPaths, which takes a relative XDG_CONFIG_HOME
    // and, without HOME, the root folder.
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (xdg.startsWith(QLatin1Char('/')))
        return xdg + QStringLiteral("/brenlo");
    const QString home = qEnvironmentVariable("HOME");
    if (home.startsWith(QLatin1Char('/')))
        return home + QStringLiteral("/.config/brenlo");
    return std::nullopt;
#endif
}

}  // namespace

std::string UserSettingsProblem::EnglishText() const
{
    const std::string cannot = std::string("cannot make the ") + kFolder + " " + folder + ": ";
    switch (kind) {
    case Kind::NoFolder:
#ifdef _WIN32
        return "no settings folder: Windows names no application data folder for this user";
#else
        return "no configuration folder: neither XDG_CONFIG_HOME (as an absolute path) nor HOME is set";
#endif
    case Kind::NotAFolder:
        return cannot + "a file is in the way";
    case Kind::NoPermission:
    case Kind::CannotMake:
        return cannot + detail;
    }
    return {};
}

QString UserSettingsProblem::ChineseText() const
{
    const QString cannot = QStringLiteral("无法创建%1 %2").arg(QString::fromUtf8(kFolderChinese), QString::fromStdString(folder));
    switch (kind) {
    case Kind::NoFolder:
#ifdef _WIN32
        return QStringLiteral("找不到设置文件夹：Windows 没有给出此用户的应用程序数据文件夹（%APPDATA%）");
#else
        return QStringLiteral("找不到配置文件夹：XDG_CONFIG_HOME（绝对路径）与 HOME 环境变量均未设置");
#endif
    case Kind::NotAFolder:
        return cannot + QStringLiteral("：该位置已有同名文件，不是文件夹");
    case Kind::NoPermission:
        return cannot + QStringLiteral("：无权限");
    case Kind::CannotMake:
        return cannot + QStringLiteral("（%1）").arg(QString::fromLocal8Bit(detail.c_str()));
    }
    return {};
}

std::optional<std::string> UserSettingsFile(UserSettingsProblem& problem)
{
    problem = {};
    const std::optional<QString> folder = UserSettingsFolder();
    if (!folder) {
        problem.kind = UserSettingsProblem::Kind::NoFolder;
        return std::nullopt;
    }
    problem.folder = QDir::toNativeSeparators(*folder).toStdString();
    std::error_code error;
    const std::filesystem::path path(folder->toStdU16String());
    std::filesystem::create_directories(path, error);
    if (!error && !std::filesystem::is_directory(path, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        problem.detail = error.message();
        if (error == std::errc::not_a_directory || error == std::errc::file_exists)
            problem.kind = UserSettingsProblem::Kind::NotAFolder;
        else if (error == std::errc::permission_denied)
            problem.kind = UserSettingsProblem::Kind::NoPermission;
        else
            problem.kind = UserSettingsProblem::Kind::CannotMake;
        return std::nullopt;
    }
    return (*folder + QStringLiteral("/system.ini")).toStdString();
}
