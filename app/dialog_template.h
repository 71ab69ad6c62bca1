#pragma once
// Dialog templates as data: every control, group box and label of a dialog in one table of
// id, kind, text, position and size in dialog units, and start state. A dialog unit is a
// quarter of the dialog font's average character width horizontally and an eighth of its
// height vertically, so the layout follows the font that is actually used.

#include <QFont>
#include <QRect>

#include <span>

class QWidget;

enum class ControlKind {
    DefaultButton,  // push button answering Enter
    PushButton,
    ShadeButton,    // shaded push button; the dialog creates it
    SerialControl,  // the place of the serial control: no widget, the serial layer stands in
    Label,
    HiddenLabel,
    Edit,
    ComboBox,       // drop-down with an edit field, list sorted as text (CDropDownBox)
    GroupBox,
    Icon,           // the application icon, 32 x 32
};

struct ControlTemplate {
    int id;               // 0: group boxes, labels and icons that no operation addresses
    ControlKind kind;
    const char* text;     // caption; empty for icons and edit boxes
    int x, y, cx, cy;     // dialog units
    bool enabled;         // start state
    std::span<const char* const> list = {};  // combo boxes: entries in template order
};

struct DialogTemplate {
    const char* caption;
    int cx, cy;  // client size in dialog units
    std::span<const ControlTemplate> controls;
};

// The dialog font: 9 point, the CJK face the dialog was designed for or the first installed
// stand-in.
QFont DialogFont();

// Horizontal base unit: the average width of "A".."Z" "a".."z" rounded; vertical: the font height.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};
DialogBaseUnits BaseUnitsOf(const QFont& font);

// x_px = x_du * baseX / 4, y_px = y_du * baseY / 8; each of x, y, cx, cy on its own.
QRect DialogUnitsToPixels(int x, int y, int cx, int cy, DialogBaseUnits units);

// The entries of a sorted combo box in the order it shows them (byte-wise text order).
QStringList SortedEntries(std::span<const char* const> list);

// Creates the widget of every row except ShadeButton and SerialControl rows, which return
// null for the caller to handle. Sets geometry, text and start state; group boxes are put
// below their siblings so they never cover the controls they frame.
QWidget* CreateStandardControl(const ControlTemplate& row, QWidget* parent, DialogBaseUnits units);
