#include "test_application.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QtGlobal>

std::unique_ptr<QCoreApplication> MakeTestApplication(int& argc, char** argv, const TestApplicationOptions& options)
{
    if (!options.widgets)
        return std::make_unique<QCoreApplication>(argc, argv);
    if (options.platform && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", options.platform);
    auto app = std::make_unique<QApplication>(argc, argv);
    if (options.look)
        options.look();
    if (!options.palette.empty()) {
        QPalette palette;
        for (const TestPaletteColour& c : options.palette)
            palette.setColor(c.group, c.role, QColor::fromRgb(c.rgb));
        QApplication::setPalette(palette);
    }
    if (options.font.family) {
        QFont font(QString::fromUtf8(options.font.family));
        if (options.font.pixelSize > 0)
            font.setPixelSize(options.font.pixelSize);
        QApplication::setFont(font);
    }
    return app;
}

QApplication& TestApplication()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    Q_ASSERT(app);
    return *app;
}

bool TestFontInstalled(const char* family)
{
    return QFontDatabase::families().contains(QString::fromUtf8(family), Qt::CaseInsensitive);
}
