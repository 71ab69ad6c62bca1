#pragma once
// The window's system menu, where the platform gives the program one (Windows).

#include <QString>
#include <QWidget>

// Appends a separator and the entry `text` with system command `commandId`; false where
// there is no system menu for the program to change.
bool AppendToSystemMenu(QWidget* window, const QString& text, unsigned commandId);

// Whether a native message of the window is the system command `commandId`. The low four
// bits of a system command belong to the window system and are ignored.
bool IsSystemCommand(const void* message, unsigned commandId);
