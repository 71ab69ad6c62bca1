#pragma once
// The three choices the dialog remembers between runs: camera protocol, serial port and baud
// rate, in section [videoparam] of the settings file (keys ytxy, portcom, baud). The state
// lives in one VideoSettings owned by whoever owns the dialog; nothing here is global.

#include "command_tables.h"

#include <string>

// Relative to the working directory, not to the program's folder.
inline constexpr const char* kSettingsPath = ".//system.ini";

struct VideoSettings {
    std::string protocolText; // "NOSELECT", "VISCA", "PELCO-D", "PELCO-P" or whatever the file held
    std::string portText;     // "COM1" to "COM12" as offered by the port box
    std::string baudText;     // only selects the baud box's entry; the line speed follows the protocol
    ProtocolSelection selection;
    int portNumber = 3;       // what a connect gives the serial port as its port number
};

// The flags a protocol name stands for: exactly "VISCA", "PELCO-D" or "PELCO-P", case
// included, sets that one flag; any other text sets none.
ProtocolSelection ProtocolFromText(const std::string& text);

// n for exactly "COM1" to "COM12", 0 for any other text ("com5", "COM05", "COM13", "").
int PortNumberFromText(const std::string& text);

// Reads ytxy, portcom and baud (defaults "NOSELECT", "COM3", "9600") into the texts. A known
// protocol name sets its flag alone and a known port name the port number; any other text
// leaves the flags and the port number as they were (no protocol and port 3 at start).
// A missing or unreadable file gives the defaults.
void LoadVideoSettings(VideoSettings& s, const std::string& path = kSettingsPath);

// Each Save writes the box's new text under its key and keeps it in `s`. A failed write (for
// example a read-only file) is not reported: the state in memory changes all the same.

// Also sets the flags from the text; any text other than the three names clears all three.
// When s.selection.visca is then set, the caller sends the camera-address command.
void SaveProtocol(VideoSettings& s, const std::string& text, const std::string& path = kSettingsPath);
// Also sets the port number, so the next connect opens the port the box shows, when the
// text is exactly "COM1" to "COM12"; any other text leaves it.
void SavePort(VideoSettings& s, const std::string& text, const std::string& path = kSettingsPath);
void SaveBaud(VideoSettings& s, const std::string& text, const std::string& path = kSettingsPath);
