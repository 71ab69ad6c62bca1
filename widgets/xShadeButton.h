// CxShadeButton: the owner-drawn push button of the camera pad and zoom buttons.
// It reports left-button press and release to whoever owns it, keeps its own look
// (icons, hover, check state, frames, text, shaded backgrounds) and paints itself
// completely into one off-screen image per paint: PaintInput gathers its state, and
// RenderShadeButton (shade_button_paint.h) turns that into the picture.
#pragma once

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shade_button_paint.h"
#include "shade_styles.h"

// The style and check-state bits of a template button, as the dialog templates use them.
// The values are those of the template format and must not change. The alignment,
// text-format and item-state bits a paint reads are in shade_button_paint.h.
namespace btn {
// Button type: the low byte of a template button's style.
inline constexpr quint32 BS_PUSHBUTTON = 0x0;
inline constexpr quint32 BS_DEFPUSHBUTTON = 0x1;
inline constexpr quint32 BS_CHECKBOX = 0x2;
inline constexpr quint32 BS_AUTOCHECKBOX = 0x3;
inline constexpr quint32 BS_RADIOBUTTON = 0x4;
inline constexpr quint32 BS_GROUPBOX = 0x7;
inline constexpr quint32 BS_AUTORADIOBUTTON = 0x9;
inline constexpr quint32 BS_OWNERDRAW = 0xB;
// Look bits of the style.
inline constexpr quint32 BS_PUSHLIKE = 0x1000;
inline constexpr quint32 BS_FLAT = 0x8000;
// First control of a group of radio buttons.
inline constexpr quint32 WS_GROUP = 0x00020000;

inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;
}  // namespace btn

// One row of the press/release table: the control id and what its press and release do.
struct PressReleaseEntry {
    int id;
    std::function<void()> press;
    std::function<void()> release;
};
// Rows are tested in order, every one of them; an id not in the table reports nothing.
using PressReleaseTable = std::vector<PressReleaseEntry>;

// The 60-byte logical-font description of ChangeTextFont and GetFontDescription.
// Height is in pixels: negative gives the character height, positive the cell height,
// 0 the default size. Weight runs 0-1000 (400 normal, 700 bold), 0 for the default.
// The face name holds UTF-8 bytes and always keeps a terminating zero in byte 31.
struct LogicalFontDesc {
    std::int32_t height;
    std::int32_t width;
    std::int32_t escapement;
    std::int32_t orientation;
    std::int32_t weight;
    std::uint8_t italic;
    std::uint8_t underline;
    std::uint8_t strikeOut;
    std::uint8_t charSet;
    std::uint8_t outPrecision;
    std::uint8_t clipPrecision;
    std::uint8_t quality;
    std::uint8_t pitchAndFamily;
    char faceName[32];
};
static_assert(sizeof(LogicalFontDesc) == 60, "the font description is a 60-byte block");

class CxShadeButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kPush = 0;
    static constexpr int kCheckBox = 2;
    static constexpr int kRadio = 4;

    // Posted to the other members of a radio group when one of them becomes checked.
    static const QEvent::Type GroupUncheckEvent;

    explicit CxShadeButton(QWidget* parent = nullptr);
    ~CxShadeButton() override;

    // Takes over a template button: its control id and the flags derived from the
    // template's style value. Call once, before the button receives input. The button
    // never becomes the default by taking the focus; a BS_DEFPUSHBUTTON template makes
    // it the default button.
    void OnAttach(int controlId, quint32 style);
    int ControlId() const { return m_controlId; }
    // The style after OnAttach: the template's value with the owner-drawn type ORed in.
    quint32 WindowStyle() const { return m_windowStyle; }

    void SetPressReleaseTable(PressReleaseTable table);

    // Loads the icons "<prefix><id>.png" (id = low 16 bits) and places m_iconBox by the
    // alignment (BS_LEFT, BS_RIGHT, anything else centred) at the button's current size.
    // A pressed or hover id of 0, or one that does not load, uses the normal icon.
    // A normal icon that does not load leaves the button without icons, box unchanged.
    void LoadIcons(int normalId, quint32 align, int pressedId, int hoverId);
    // Where LoadIcons looks for icons; ":/icons/" unless changed.
    void SetIconPathPrefix(const QString& prefix) { m_iconPrefix = prefix; }

    // BS_RIGHT -> right, BS_LEFT -> left, other -> centred; always one vertically centred line.
    void SetTextAlignment(quint32 align);
    void SetFlatLook(bool flat) { m_flatLook = flat; }
    // Returns the previous colour. Neither this nor the other setters repaint.
    QColor ChangeTextColour(const QColor& colour);
    // The face name (UTF-8) is cut at 31 bytes. Returns whether a font was made.
    bool ChangeTextFont(const char* faceName, int height, int weight, bool italic, bool underline);
    // Copies all 60 bytes of the description; false for a null description.
    bool ChangeTextFont(const LogicalFontDesc* desc);
    // Null while no font was set.
    const LogicalFontDesc* GetFontDescription() const { return m_fontDesc.get(); }
    // Re-derives kind, push-like, flat and frame from a style value; the text format and
    // the window style stay as they are. Frames once cleared are never set back.
    void ApplyButtonStyle(quint32 style, bool redraw);
    // The down text shows while checked (when not empty), the up text otherwise.
    void SetTipTexts(const QString& up, const QString& down);

    // Check state; only the check-box and radio kinds can be checked. Checking a radio
    // button posts GroupUncheckEvent to the other members of its group.
    void SetCheck(int state);
    int GetCheck() const { return m_checked ? btn::BST_CHECKED : btn::BST_UNCHECKED; }

    // Builds the six shade images at the button's current size and palette colours;
    // styles outside 0-8 shade as noise, the other values are held to 0-255. No repaint.
    void BuildShadeImages(int style, int grain, int highlightPercent, int tintPercent,
                          QColor tintColor);

    // The btn::ODS_ bits of the button's current state.
    quint32 ItemState() const;
    ShadeButtonPaint PaintInput(quint32 itemState) const;
    // The whole picture of the button in the given state, at its size.
    QImage DrawButton(quint32 itemState) const { return RenderShadeButton(PaintInput(itemState)); }

    int Kind() const { return m_kind; }
    bool IsPushLike() const { return m_pushLike; }
    bool IsFlatLook() const { return m_flatLook; }
    int Frame() const { return m_frame; }
    int Margin() const { return m_margin; }
    bool IsHovering() const { return m_hovering; }
    bool IsGroupStart() const { return (m_windowStyle & btn::WS_GROUP) != 0; }
    quint32 TextFormat() const { return m_textFormat; }
    quint32 IconAlign() const { return m_iconAlign; }
    ButtonRect IconBox() const { return m_iconBox; }
    const ButtonIcon& IconNormal() const { return m_iconNormal; }
    const ButtonIcon& IconPressed() const { return m_iconPressed; }
    const ButtonIcon& IconHover() const { return m_iconHover; }
    // The six images of the last BuildShadeImages; invalid before it.
    const ShadeImages& Shades() const { return m_shades; }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void ReleaseIcons();
    ButtonIcon LoadIcon(int id) const;
    void Report(bool press) const;
    void PostGroupUncheck();
    QString ShownTipText() const;
    void DeriveLook(quint32 style);
    bool MakeFont();

    std::optional<QFont> m_font;
    std::unique_ptr<LogicalFontDesc> m_fontDesc;
    QString m_tipTextUp;
    QString m_tipTextDown;
    bool m_checked = false;
    bool m_pushLike = true;
    int m_kind = kPush;
    ShadeImages m_shades;
    ShadePictures m_pictures;  // m_shades as the paint draws them
    bool m_hovering = false;
    bool m_tipCreated = false;  // the first SetTipTexts switches the tip on
    qint16 m_margin = 4;
    QColor m_textColour;
    int m_frame = 1;
    ButtonIcon m_iconNormal;
    ButtonIcon m_iconPressed;
    ButtonIcon m_iconHover;
    ButtonRect m_iconBox;
    quint32 m_textFormat = btn::DT_CENTER;
    quint32 m_iconAlign = btn::BS_CENTER;
    bool m_flatLook = false;

    int m_controlId = 0;
    quint32 m_windowStyle = 0;
    bool m_captured = false;  // between a left press and its release or a focus loss
    PressReleaseTable m_pressRelease;
    QString m_iconPrefix = QStringLiteral(":/icons/");
};
