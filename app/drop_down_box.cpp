#include "drop_down_box.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

CDropDownBox::CDropDownBox(const QStringList& entries, QWidget* parent)
    : QComboBox(parent)
{
    // Editable as setEditable(true) makes a box, without the drop-down list's view, which Qt
    // makes (for the style in use) at the first drop-down rather than now.
    auto* edit = new QLineEdit(this);
    edit->setPalette(palette());
    setLineEdit(edit);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // Not Qt's wheel focus: a turn of the wheel over the box neither focuses nor changes it.
    setFocusPolicy(Qt::StrongFocus);
    addItems(entries);
}

void CDropDownBox::ShowSelectedEntry()
{
    // QComboBox takes a field whose text equals an entry's as a pick of that entry when the
    // editing ends (focus leaving, Enter). With the selected entry's own text in the field
    // there is nothing to take.
    const QString selected = itemText(currentIndex());
    if (lineEdit()->text() != selected)
        lineEdit()->setText(selected);
}

void CDropDownBox::focusOutEvent(QFocusEvent* event)
{
    ShowSelectedEntry();
    QComboBox::focusOutEvent(event);
}

void CDropDownBox::keyPressEvent(QKeyEvent* event)
{
    // Enter ends the typing and picks nothing; it does not answer the dialog's default button
    // either, so typing a name and pressing Enter never closes the program. An open list
    // takes its keys itself, so Enter there still picks the highlighted entry.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        ShowSelectedEntry();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void CDropDownBox::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
