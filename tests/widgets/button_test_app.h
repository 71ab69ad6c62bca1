// The application and colours the button tests run with.
#pragma once

#include <gtest/gtest.h>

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
// with the classic palette above set before any button is made. It is deleted after the
// last test, so Qt's font database lets go of what it holds before leaks are counted.
class ButtonTestApp : public ::testing::Environment {
public:
    static QApplication& Get()
    {
        Q_ASSERT(s_app);
        return *s_app;
    }

    void SetUp() override
    {
        s_app = new QApplication(m_argc, m_argv);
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
    }

    void TearDown() override
    {
        delete s_app;
        s_app = nullptr;
    }

private:
    static inline QApplication* s_app = nullptr;
    int m_argc = 1;
    char m_name[12] = "button_test";
    char* m_argv[2] = {m_name, nullptr};
};

inline ::testing::Environment* const kButtonTestApp =
    ::testing::AddGlobalTestEnvironment(new ButtonTestApp);

inline QApplication& TestApp()
{
    return ButtonTestApp::Get();
}
