#pragma once
// Command line of the dialog program. It is read before the application object exists, so
// that --help, --version and a bad option need no display.

#include <optional>
#include <string>
#include <vector>

struct BrenloOptions {
    bool userSettings = false; // --user-settings: system.ini in the user's configuration folder
    bool help = false;         // --help
    bool version = false;      // --version
};

// The options, or nothing with `error` set to a one-line reason (an unknown option, an
// argument that is no option).
std::optional<BrenloOptions> ParseBrenloOptions(const std::vector<std::string>& args, std::string& error);

// The --help text.
const char* BrenloUsage() noexcept;

// The settings file of --user-settings: brenlo/system.ini in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config), with the brenlo folder made when it is missing. Needs
// the application object. Nothing, with `error` set, when the folder cannot be made.
std::optional<std::string> UserSettingsFile(std::string& error);
