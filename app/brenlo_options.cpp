#include "brenlo_options.h"

#include "command_line.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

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

  --user-settings  keep system.ini in the user's configuration folder instead:
                   $XDG_CONFIG_HOME/brenlo, or ~/.config/brenlo (made when missing);
                   the menu entry starts the dialog this way
  --help           this text
  --version        the version

Exit status: 0 the dialog was closed, or --help or --version printed; 1 the configuration
folder cannot be made, or this text cannot be written; 2 bad arguments.
)";
}

std::optional<std::string> UserSettingsFile(std::string& error)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) {
        error = "no configuration folder: neither XDG_CONFIG_HOME nor HOME is set";
        return std::nullopt;
    }
    const QString folder = base + QStringLiteral("/brenlo");
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        error = "cannot make the configuration folder " + folder.toStdString();
        return std::nullopt;
    }
    return (folder + QStringLiteral("/system.ini")).toStdString();
}
