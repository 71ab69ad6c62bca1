#pragma once
// The application object of a test or benchmark program: a QCoreApplication for the layers
// whose Qt I/O objects want one, a QApplication for widgets, on the platform and with the look
// the caller chooses.

#include <QCoreApplication>
#include <QPalette>
#include <QRgb>

#include <functional>
#include <memory>
#include <vector>

class QApplication;

// One colour of the application palette.
struct TestPaletteColour {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    QRgb rgb;
};

// Nothing here is a Qt object, so the options can be written before the application exists.
struct TestApplicationOptions {
    // A QApplication; otherwise a QCoreApplication, which makes no window.
    bool widgets = true;
    // The platform plugin of a QApplication, unless QT_QPA_PLATFORM names one (ctest names
    // offscreen for every test).
    const char* platform = "offscreen";
    // Called first, once the application exists: the program's own look, such as
    // CBrenloApp::EnableClassicLook.
    std::function<void()> look{};
    // Then set over that: colours of the application palette, and the application font
    // (when a family is named).
    std::vector<TestPaletteColour> palette{};
    struct Font {
        const char* family = nullptr;
        int pixelSize = 0;
    } font{};
};

// `argc` and `argv` must outlive the application, as Qt requires.
std::unique_ptr<QCoreApplication> MakeTestApplication(int& argc, char** argv, const TestApplicationOptions& options = {});

// The QApplication that exists now, made by MakeTestApplication with `widgets`.
QApplication& TestApplication();

// Whether the font database of the QApplication that exists now has `family`.
bool TestFontInstalled(const char* family);
