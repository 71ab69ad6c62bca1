#pragma once
// CBrenloApp: runs the main dialog modally; the program ends when the dialog closes.

class CBrenloApp {
public:
    // Shows the main dialog until it closes. Its result (exit button, Escape or the close
    // box) is ignored; returns false, so the program then ends.
    bool InitInstance();
};
