// The dialog program as it is started: its options read before any display is needed, the
// version all three programs and the About box tell, and the menu entry's --user-settings.

#include "aboutDlg.h"
#include "application_environment.h"
#include "brenlo.h"
#include "brenloDlg.h"
#include "child_process.h"
#include "control_ids.h"
#include "files.h"
#include "pty_line.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <thread>

namespace {

[[maybe_unused]] ::testing::Environment* const kApplication = AddTestApplication("app_program_tests", {.look = &CBrenloApp::EnableClassicLook});

using std::chrono::milliseconds;

// The dialog program with `env` before its arguments (env(1) sets or unsets variables).
struct ProgramRun {
    std::optional<int> status;
    std::vector<std::string> lines;
    std::string error;
};
ProgramRun RunBrenlo(std::vector<std::string> env, const std::vector<std::string>& args, const char* program = BRENLO_PATH)
{
    env.push_back(program);
    env.insert(env.end(), args.begin(), args.end());
    ChildProcess child("/usr/bin/env", env);
    ProgramRun run;
    run.status = child.WaitExit();
    while (auto line = child.ReadLine(milliseconds(1000)))
        run.lines.push_back(*line);
    run.error = child.RemainingError();
    return run;
}

// No display of any kind, and no platform plugin named.
const std::vector<std::string> kNoDisplay{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};

TEST(BrenloOptions, HelpAndVersionNeedNoDisplay)
{
    const ProgramRun help = RunBrenlo(kNoDisplay, {"--help"});
    EXPECT_EQ(help.status, 0) << help.error;
    ASSERT_FALSE(help.lines.empty());
    EXPECT_EQ(help.lines[0], "usage: brenlo [--user-settings]");
    const ProgramRun version = RunBrenlo(kNoDisplay, {"--version"});
    EXPECT_EQ(version.status, 0) << version.error;
    EXPECT_EQ(version.lines, (std::vector<std::string>{"brenlo " BRENLO_VERSION_TEXT}));
}

// Without a display the dialog cannot start: it says so and ends with status 1, not with Qt's
// abort (status 134); a display named that nothing answers on is the same.
TEST(BrenloOptions, WithoutADisplayItSaysSoAndEndsWithStatusOne)
{
    for (const std::vector<std::string>& env :
         {kNoDisplay, std::vector<std::string>{"-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "DISPLAY=:93127"}}) {
        const ProgramRun run = RunBrenlo(env, {});
        EXPECT_EQ(run.status, 1) << run.error;
        EXPECT_NE(run.error.find("brenlo: no display could be opened"), std::string::npos) << run.error;
    }
}

TEST(BrenloOptions, BadArgumentsAreStatusTwoWithTheReason)
{
    const struct {
        std::vector<std::string> args;
        const char* message;
    } kBad[] = {
        {{"--fast"}, "brenlo: unknown argument '--fast'"},
        {{"system.ini"}, "brenlo: unknown argument 'system.ini'"},
        {{"--user-settings=yes"}, "brenlo: --user-settings takes no value"},
        {{"-platform", "offscreen"}, "brenlo: unknown argument '-platform'"},
        {{"--help", "--fast"}, "brenlo: unknown argument '--fast'"},
    };
    for (const auto& c : kBad) {
        const ProgramRun run = RunBrenlo(kNoDisplay, c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.error, std::string(c.message) + "\ntry 'brenlo --help'\n");
        EXPECT_TRUE(run.lines.empty()) << c.message;
    }
}

// Text that cannot be written is each program's documented status for lost output.
TEST(BrenloOptions, EveryProgramsVersionAndHelpThatCannotBeWritten)
{
    const struct {
        const char* path;
        const char* name;
        int status;
    } kPrograms[] = {{BRENLO_PATH, "brenlo", 1}, {BRENLO_MONITOR_PATH, "brenlo-monitor", 4}, {BRENLO_SEND_PATH, "brenlo-send", 5}};
    for (const auto& p : kPrograms) {
        const ProgramRun version = RunBrenlo(kNoDisplay, {"--version"}, p.path);
        EXPECT_EQ(version.status, 0) << p.name;
        EXPECT_EQ(version.lines, (std::vector<std::string>{std::string(p.name) + " " BRENLO_VERSION_TEXT}));
        for (const char* option : {"--version", "--help"}) {
            ChildProcess child(p.path, {option}, "/dev/full");
            EXPECT_EQ(child.WaitExit(), p.status) << p.name << " " << option;
            EXPECT_EQ(child.RemainingError(), std::string(p.name) + ": cannot write the output: No space left on device\n");
        }
    }
}

TEST(BrenloOptions, TheAboutBoxShowsTheVersionTheProgramsPrint)
{
    const ProgramRun version = RunBrenlo(kNoDisplay, {"--version"});
    ASSERT_EQ(version.lines.size(), 1u);
    const std::string number = version.lines[0].substr(std::string("brenlo ").size());
    CAboutDlg about;
    QStringList labels;
    for (const QLabel* label : about.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(QString::fromStdString("Brenlo " + number + " 版"))) << labels.join('|').toStdString();
}

// Each manual page names every option its program's --help names, so that an option added to
// a program without its page shows here.
TEST(BrenloOptions, EveryOptionOfHelpIsInTheManualPage)
{
    const struct {
        const char* path;
        const char* name;
    } kPrograms[] = {{BRENLO_PATH, "brenlo"}, {BRENLO_MONITOR_PATH, "brenlo-monitor"}, {BRENLO_SEND_PATH, "brenlo-send"}};
    for (const auto& p : kPrograms) {
        const ProgramRun help = RunBrenlo(kNoDisplay, {"--help"}, p.path);
        std::set<std::string> options;
        const std::regex option("--[a-z][a-z-]*[a-z]");
        for (const std::string& line : help.lines)
            for (auto m = std::sregex_iterator(line.begin(), line.end(), option); m != std::sregex_iterator(); ++m)
                options.insert(m->str());
        EXPECT_GE(options.size(), 3u) << p.name;
        // In roff every '-' of an option is written "\-".
        const std::string page = ReadText(std::string(BRENLO_DOC_DIR "/") + p.name + ".1.in");
        ASSERT_FALSE(page.empty()) << p.name;
        for (const std::string& o : options)
            EXPECT_NE(page.find(std::regex_replace(o, std::regex("-"), "\\-")), std::string::npos) << p.name << " " << o;
    }
}

// The menu entry's icon is the program's own: at 32 and 16 pixels the theme's icons are the
// dialog's icon 128, pixel for pixel, and every size is drawn.
TEST(BrenloOptions, TheThemeIconsAreTheProgramsIcon)
{
#ifndef BRENLO_THEME_ICONS
    GTEST_SKIP() << "this build installs nothing";
#else
    const QString theme = QStringLiteral(BRENLO_THEME_ICONS);
    const QString icons = QStringLiteral(BRENLO_SOURCE_ICONS);
    const auto image = [](const QString& path) { return QImage(path).convertToFormat(QImage::Format_ARGB32); };
    EXPECT_EQ(image(theme + "/32x32/apps/brenlo.png"), image(icons + "/128.png"));
    EXPECT_EQ(image(theme + "/16x16/apps/brenlo.png"), image(icons + "/128_16.png"));
    for (const int size : {22, 24, 48, 64, 128, 256})
        EXPECT_EQ(QImage(theme + QStringLiteral("/%1x%1/apps/brenlo.png").arg(size)).size(), QSize(size, size));
#endif
}

// Waits up to 20 s for `path` to be a folder.
bool FolderAppears(const std::filesystem::path& path)
{
    for (int i = 0; i < 200 && !std::filesystem::is_directory(path); ++i)
        std::this_thread::sleep_for(milliseconds(100));
    return std::filesystem::is_directory(path);
}

TEST(BrenloUserSettings, TheConfigurationFolderIsMadeWhenMissing)
{
    ScratchDir home;
    {
        ChildProcess dialog("/usr/bin/env", {"-u", "XDG_CONFIG_HOME", "HOME=" + home.path().string(),
                                             "QT_QPA_PLATFORM=offscreen", BRENLO_PATH, "--user-settings"});
        EXPECT_TRUE(FolderAppears(home.path() / ".config" / "brenlo"));
        EXPECT_TRUE(dialog.Running());
    }
    const std::filesystem::path xdg = home.path() / "xdg" / "config";
    {
        ChildProcess dialog("/usr/bin/env", {"HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + xdg.string(),
                                             "QT_QPA_PLATFORM=offscreen", BRENLO_PATH, "--user-settings"});
        EXPECT_TRUE(FolderAppears(xdg / "brenlo"));
        EXPECT_TRUE(dialog.Running());
    }
    // A file where the folder should be: the reason on standard error (and in a message box,
    // for a dialog started from the menu).
    ASSERT_TRUE(WriteText(home.file("plain"), "not a folder\n"));
    ChildProcess dialog("/usr/bin/env", {"HOME=" + home.path().string(), "XDG_CONFIG_HOME=" + home.file("plain"),
                                         "QT_QPA_PLATFORM=offscreen", BRENLO_PATH, "--user-settings"});
    std::string reason;
    while (const auto errorLine = dialog.ReadErrorLine()) {
        if (errorLine->rfind("brenlo: ", 0) == 0) {
            reason = *errorLine;
            break;
        }
    }
    EXPECT_EQ(reason, "brenlo: cannot make the configuration folder " + home.file("plain") + "/brenlo");
}

// The dialog given a settings file reads its choices and the [ports] mapping from that file
// and writes its picks there; the working folder's system.ini is neither read nor made.
TEST(BrenloUserSettings, TheDialogUsesTheSettingsFileItIsGiven)
{
    ScratchWorkingDir working;
    ScratchDir config;
    PtyLine line(PtyLine::Options{.readInBackground = true});
    const std::string settings = config.file("system.ini");
    ASSERT_TRUE(WriteText(settings, "[videoparam]\nytxy=VISCA\nportcom=COM5\n[ports]\nCOM5=" + line.SlavePath() + "\n"));

    CBrenloDlg dialog(nullptr, settings);
    dialog.SetErrorReporter([](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 20000));
    auto* protocol = static_cast<QComboBox*>(dialog.Control(Ctl::ProtocolBox));
    EXPECT_EQ(protocol->currentText(), QStringLiteral("VISCA"));
    EXPECT_EQ(static_cast<QComboBox*>(dialog.Control(Ctl::PortBox))->currentText(), QStringLiteral("COM5"));

    QTest::mouseClick(dialog.Control(Ctl::Connect), Qt::LeftButton);
    EXPECT_EQ(static_cast<QLineEdit*>(dialog.Control(Ctl::Status))->text(), QStringLiteral("连接成功！"));
    QTest::mouseClick(dialog.Control(Ctl::CameraControl), Qt::LeftButton);
    EXPECT_EQ(line.Take(4), "88 30 01 FF");  // VISCA's address set, on the line the file maps

    // A pick (the combo box tests pick with keys, wheel and mouse).
    emit protocol->activated(protocol->findText(QStringLiteral("PELCO-D")));
    EXPECT_NE(ReadText(settings).find("ytxy=PELCO-D"), std::string::npos) << ReadText(settings);
    EXPECT_FALSE(std::filesystem::exists(working.file("system.ini")));
}

} // namespace
