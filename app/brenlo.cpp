#include "brenlo.h"

#include "brenloDlg.h"
#include "brenlo_options.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

#include <cstdio>
#include <optional>
#include <utility>

CBrenloApp::CBrenloApp(QString translations)
    : m_translations(std::move(translations))
{
}

// Destroying the translator also removes it from the application.
CBrenloApp::~CBrenloApp() = default;

QString CBrenloApp::QtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void CBrenloApp::EnableClassicLook()
{
    // The native style stays on Windows; elsewhere the classic style stands in for it.
#ifndef Q_OS_WIN
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
        QApplication::setStyle(style);
#endif
}

bool CBrenloApp::LoadQtTranslation()
{
    // The dialog speaks Chinese whatever the system's language, so the file is named, not
    // chosen by locale.
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), m_translations)
        || !QCoreApplication::installTranslator(translator.get()))
        return false;
    m_qtTranslation = std::move(translator);
    return true;
}

bool CBrenloApp::InitInstance()
{
    // What the program keeps through Qt goes under Brenlo's name (Software\Brenlo in the
    // registry), and a desktop finds the menu entry of the window by these: the X window
    // class is "Brenlo" (StartupWMClass), the Wayland application id the entry's file name.
    // Qt's file dialogs keep their history under Qt's own name whatever these are.
    QCoreApplication::setOrganizationName(QStringLiteral("Brenlo"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("brenlo.org"));
    QCoreApplication::setApplicationName(QStringLiteral("Brenlo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.brenlo.Brenlo"));
    // Before anything is shown, the failure of the settings folder included.
    EnableClassicLook();
    LoadQtTranslation();
    if (m_userSettings) {
        UserSettingsProblem problem;
        const std::optional<std::string> file = UserSettingsFile(problem);
        if (!file) {
            // Started from the menu there is no terminal to read the reason in.
            std::fprintf(stderr, "brenlo: %s\n", problem.EnglishText().c_str());
            QMessageBox::critical(nullptr, QStringLiteral("Brenlo"),
                                  QStringLiteral("无法启动：") + problem.ChineseText());
            m_exitStatus = 1;
            return false;
        }
        m_settingsFile = *file;
    }
    CBrenloDlg dialog(nullptr, m_settingsFile);
    dialog.exec();
    return false;
}
