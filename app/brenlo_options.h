#pragma once
// Command line of the dialog program. It is read before the application object exists, so
// that --help, --version and a bad option need no display.

#include <QString>

#include <optional>
#include <string>
#include <vector>

struct BrenloOptions {
    bool userSettings = false; // --user-settings: system.ini in the user's own settings folder
    bool help = false;         // --help
    bool version = false;      // --version
};

// The options, or nothing with `error` set to a one-line reason (an unknown option, an
// argument that is no option).
std::optional<BrenloOptions> ParseBrenloOptions(const std::vector<std::string>& args, std::string& error);

// The --help text, which names the settings folder of the system it runs on.
const char* BrenloUsage() noexcept;

// Why the settings folder of --user-settings cannot be used.
struct UserSettingsProblem {
    enum class Kind {
        NoFolder,       // the system names none (Linux: neither XDG_CONFIG_HOME nor HOME is an absolute path)
        NotAFolder,     // a file, not a folder, is where the folder or a folder above it goes
        NoPermission,   // the folder may not be made there
        CannotMake,     // another reason, `detail` the system's words
    } kind = Kind::NoFolder;
    std::string folder;  // the folder, as the system writes paths, when there is one
    std::string detail;  // the system's words (English), when it gave any

    std::string EnglishText() const;  // for standard error
    QString ChineseText() const;      // for the operator, in a message box
};

// The settings file of --user-settings: system.ini in the user's own settings folder, made
// when it is missing. On Windows that is Brenlo in the roaming application data folder
// (%APPDATA%\Brenlo), where the Start-menu entry starts the dialog; elsewhere brenlo in
// $XDG_CONFIG_HOME when it is an absolute path (a relative one is ignored, as the XDG base
// directory rules say), else in ~/.config. Nothing, with `problem` set, when the folder cannot
// be found or made.
std::optional<std::string> UserSettingsFile(UserSettingsProblem& problem);
