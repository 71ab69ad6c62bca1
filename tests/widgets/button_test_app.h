// The application and colours the button tests run with.
#pragma once

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QRgb>

// Six different colours, so a probed pixel tells which role painted it.
inline constexpr QRgb kFace = 0xFFC0C0C0;
inline constexpr QRgb kHighlight = 0xFFFFFFFF;
inline constexpr QRgb kShadow = 0xFF808080;
inline constexpr QRgb kDarkShadow = 0xFF404040;
inline constexpr QRgb kGrayText = 0xFF707070;
inline constexpr QRgb kText = 0xFF000000;

inline constexpr const char* kTestIcons = ":/button_test_icons/";

// One QApplication for the whole test program, on the platform ctest selects (offscreen),
// with the classic palette above set before any button is made.
inline QApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "button_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        QPalette p;
        p.setColor(QPalette::All, QPalette::Button, QColor::fromRgb(kFace));
        p.setColor(QPalette::All, QPalette::Light, QColor::fromRgb(kHighlight));
        p.setColor(QPalette::All, QPalette::Dark, QColor::fromRgb(kShadow));
        p.setColor(QPalette::All, QPalette::Shadow, QColor::fromRgb(kDarkShadow));
        p.setColor(QPalette::All, QPalette::ButtonText, QColor::fromRgb(kText));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor::fromRgb(kGrayText));
        QApplication::setPalette(p);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(12);
        QApplication::setFont(f);
        return a;
    }();
    return *app;
}
