#include "brenlo.h"
#include "brenlo_options.h"
#include "display_check.h"
#include "program_output.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Read before the application object, which needs a display.
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = ParseBrenloOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "brenlo: %s\ntry 'brenlo --help'\n", error.c_str());
        return 2;
    }
    if (options->help)
        return cli::PrintOut("brenlo", BrenloUsage(), 1);
    if (options->version)
        return cli::PrintOut("brenlo", cli::VersionText("brenlo"), 1);

    std::optional<NoDisplayGuard> noDisplay(std::in_place, "brenlo");
    QApplication application(argc, argv);
    noDisplay.reset();
    CBrenloApp program;
    if (options->userSettings) {
        const auto settingsFile = UserSettingsFile(error);
        if (!settingsFile) {
            // Started from the menu there is no terminal to read the reason in.
            std::fprintf(stderr, "brenlo: %s\n", error.c_str());
            QMessageBox::critical(nullptr, QStringLiteral("Brenlo"),
                                  QString::fromUtf8("无法启动：") + QString::fromStdString(error));
            return 1;
        }
        program.SetSettingsFile(*settingsFile);
    }
    program.InitInstance();
    return 0;
}
