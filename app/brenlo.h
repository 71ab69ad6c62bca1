#pragma once
// CBrenloApp: runs the main dialog modally; the program ends when the dialog closes.

class CBrenloApp {
public:
    // The platform set-up of the dialogs: the classic three-dimensional look of the
    // controls, so the plain buttons and the shaded ones are one family. Needs the
    // application object.
    static void EnableClassicLook();

    // Shows the main dialog until it closes. Its result (exit button, Escape or the close
    // box) is ignored; returns false, so the program then ends.
    bool InitInstance();
};
