#pragma once
// CDropDownBox: a combo box with an edit field whose selection changes only when the operator
// picks an entry from its list: with the mouse, the arrow keys, or the wheel while the box has
// the keyboard focus. Text typed into the field is never a pick, whatever it reads; leaving
// the box or pressing Enter in it shows the selected entry again. The wheel over a box that
// does not have the focus does nothing to it, and does not give it the focus either.

#include <QComboBox>

class CDropDownBox : public QComboBox {
public:
    // Editable, with `entries` in the order given; typing adds no entry and completes to none.
    CDropDownBox(const QStringList& entries, QWidget* parent);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Puts the selected entry's text (empty without a selection) back into the edit field.
    void ShowSelectedEntry();
};
