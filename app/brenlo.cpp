#include "brenlo.h"

#include "brenloDlg.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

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
    EnableClassicLook();
    LoadQtTranslation();
    CBrenloDlg dialog(nullptr, m_settingsFile);
    dialog.exec();
    return false;
}
