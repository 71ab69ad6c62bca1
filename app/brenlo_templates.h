#pragma once
// The two dialog templates of the program and the icons of the shaded buttons.

#include "dialog_template.h"

#include <span>

// Main dialog (template 102).
const DialogTemplate& MainDialogTemplate();

// About box (template 100).
const DialogTemplate& AboutDialogTemplate();

// Shaded button and its icon resource, in the order the icons are loaded at start-up.
struct ShadeButtonIcon {
    int id;
    int icon;
};
std::span<const ShadeButtonIcon> ShadeButtonIcons();

// Text of the About entry of the system menu or, where there is none, of the background's
// context menu (string 101), and its system command id.
inline constexpr const char* kAboutMenuText = "关于 Brenlo(&A)...";
inline constexpr unsigned kAboutCommandId = 0x10;
