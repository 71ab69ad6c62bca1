#include "dialog_template.h"

#include "drop_down_box.h"
#include "png_image.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <vector>

QFont DialogFont()
{
    // "宋体" is the face the layout was made with; on systems without it a CJK face of similar
    // metrics stands in, so the Chinese captions never show as boxes. The first installed
    // face is named alone: a missing first choice would cost a fallback search at every
    // font match.
    static const QString family = [] {
        // Looked up in the list of installed families: asking the font database for a
        // missing face would make it resolve aliases through the system's font set-up.
        const QStringList installed = QFontDatabase::families();
        const QString faces[] = {QStringLiteral("宋体"), QStringLiteral("SimSun"),
                                 QStringLiteral("NSimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                                 QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC")};
        for (const QString& face : faces)
            if (installed.contains(face, Qt::CaseInsensitive))
                return face;
        return QString();
    }();
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPointSize(9);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(width / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(int x, int y, int cx, int cy, DialogBaseUnits units)
{
    return QRect(x * units.x / 4, y * units.y / 8, cx * units.x / 4, cy * units.y / 8);
}

QStringList SortedEntries(std::span<const char* const> list)
{
    std::vector<std::string> entries(list.begin(), list.end());
    std::sort(entries.begin(), entries.end());
    QStringList sorted;
    for (const std::string& entry : entries)
        sorted << QString::fromStdString(entry);
    return sorted;
}

namespace {

QComboBox* CreateComboBox(const ControlTemplate& row, QWidget* parent, QRect geometry)
{
    // Only a pick from the list changes the selection, so nothing is saved or switched
    // behind the operator's back by typing or by a stray turn of the wheel.
    auto* box = new CDropDownBox(SortedEntries(row.list), parent);
    // The template height is that of the dropped-down list; the closed box takes the
    // style's own height.
    const int closedHeight = box->sizeHint().height();
    box->setGeometry(geometry.x(), geometry.y(), geometry.width(), closedHeight);
    const int itemHeight = std::max(1, box->fontMetrics().height());
    box->setMaxVisibleItems(std::max(1, (geometry.height() - closedHeight) / itemHeight));
    return box;
}

}  // namespace

QWidget* CreateStandardControl(const ControlTemplate& row, QWidget* parent, DialogBaseUnits units)
{
    const QRect geometry = DialogUnitsToPixels(row.x, row.y, row.cx, row.cy, units);
    const QString text = QString::fromUtf8(row.text);
    QWidget* widget = nullptr;
    switch (row.kind) {
    case ControlKind::ShadeButton:
    case ControlKind::SerialControl:
        return nullptr;
    case ControlKind::DefaultButton:
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, parent);
        button->setDefault(row.kind == ControlKind::DefaultButton);
        widget = button;
        break;
    }
    case ControlKind::Label:
    case ControlKind::HiddenLabel: {
        auto* label = new QLabel(text, parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (row.kind == ControlKind::HiddenLabel)
            label->hide();
        widget = label;
        break;
    }
    case ControlKind::Edit:
        widget = new QLineEdit(text, parent);
        break;
    case ControlKind::ComboBox:
        widget = CreateComboBox(row, parent, geometry);
        break;
    case ControlKind::GroupBox:
        widget = new QGroupBox(text, parent);
        break;
    case ControlKind::Icon: {
        auto* label = new QLabel(parent);
        label->setPixmap(QPixmap::fromImage(ReadPng(QStringLiteral(":/icons/128.png"))));  // 32 x 32
        widget = label;
        break;
    }
    }
    if (row.kind == ControlKind::Icon)
        widget->setGeometry(geometry.x(), geometry.y(), 32, 32);  // icons keep their own size
    else if (row.kind != ControlKind::ComboBox)
        widget->setGeometry(geometry);
    widget->setEnabled(row.enabled);
    if (row.kind == ControlKind::GroupBox)
        widget->lower();
    return widget;
}
