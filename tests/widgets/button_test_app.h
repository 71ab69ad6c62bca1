// The application and colours the button tests run with.
#pragma once

#include "application_environment.h"

#include <QApplication>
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

// One QApplication for the whole test program, with the six colours above in its palette
// and a fixed font, set before any button is made.
inline ::testing::Environment* const kButtonTestApp = AddTestApplication(
    "button_test",
    {.palette = {{QPalette::All, QPalette::Button, kFace},
                 {QPalette::All, QPalette::Light, kHighlight},
                 {QPalette::All, QPalette::Dark, kShadow},
                 {QPalette::All, QPalette::Shadow, kDarkShadow},
                 {QPalette::All, QPalette::ButtonText, kText},
                 {QPalette::Disabled, QPalette::ButtonText, kGrayText}},
     .font = {"DejaVu Sans", 12}});
