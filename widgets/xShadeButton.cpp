// CxShadeButton: attach, input, check state, tips, fonts and icons.
// The picture itself is drawn by RenderShadeButton in shade_button_paint.cpp.
#include "xShadeButton.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cstring>
#include <utility>

#include "dib_draw.h"
#include "png_image.h"

using namespace btn;

// User + 0x100 unless another part of the program took that number first.
const QEvent::Type CxShadeButton::GroupUncheckEvent =
    static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + 0x100));

CxShadeButton::CxShadeButton(QWidget* parent) : QPushButton(parent)
{
    m_textColour = palette().color(QPalette::Active, QPalette::ButtonText);
    // Every paint covers the whole button, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button pressed drive the hover state.
    setMouseTracking(true);
}

CxShadeButton::~CxShadeButton() = default;

void CxShadeButton::OnAttach(int controlId, quint32 style)
{
    m_controlId = controlId;
    SetTextAlignment(style & BS_CENTER);
    DeriveLook(style);
    // Owner-drawn buttons do not take over the dialog's default when they get the focus.
    setAutoDefault(false);
    if ((style & 0xFF) == BS_DEFPUSHBUTTON)
        setDefault(true);
    // Nothing is removed: the group bit and the alignment stay readable.
    m_windowStyle = style | BS_OWNERDRAW;
}

// Kind, push-like, flat and frame. The kind tests look at bits, not at whole types: 3, 7
// and 0x0B all pass (T & 3) == 3 and become check boxes; 9 is the only common type that
// reaches the radio test.
void CxShadeButton::DeriveLook(quint32 style)
{
    m_pushLike = (style & BS_PUSHLIKE) != 0;
    m_flatLook = (style & BS_FLAT) != 0;
    const quint32 type = style & 0xFF;
    if ((type & 3) == 3) {
        m_kind = kCheckBox;
    } else if ((type & 9) == 9) {
        m_kind = kRadio;
    } else {
        m_kind = kPush;
        m_pushLike = true;
    }
    if (!m_pushLike)
        m_frame = 0;
}

void CxShadeButton::SetPressReleaseTable(PressReleaseTable table)
{
    m_pressRelease = std::move(table);
}

void CxShadeButton::SetTextAlignment(quint32 align)
{
    quint32 horizontal = DT_CENTER;
    if (align == BS_RIGHT)
        horizontal = DT_RIGHT;
    else if (align == BS_LEFT)
        horizontal = DT_LEFT;
    m_textFormat = horizontal | DT_VCENTER | DT_SINGLELINE;
}

QColor CxShadeButton::ChangeTextColour(const QColor& colour)
{
    const QColor previous = m_textColour;
    m_textColour = colour;
    return previous;
}

void CxShadeButton::ApplyButtonStyle(quint32 style, bool redraw)
{
    DeriveLook(style);
    if (m_kind == kPush)
        m_checked = false;
    if (redraw)
        update();
}

// ---- fonts ----------------------------------------------------------------

bool CxShadeButton::ChangeTextFont(const char* faceName, int height, int weight, bool italic,
                                   bool underline)
{
    if (!m_fontDesc)
        m_fontDesc = std::make_unique<LogicalFontDesc>();  // value-initialised: all zero
    // strncpy pads a shorter name with zeros up to the 31 bytes, wiping a longer old name;
    // byte 31 is never written here and stays the terminator.
    std::strncpy(m_fontDesc->faceName, faceName ? faceName : "", sizeof m_fontDesc->faceName - 1);
    m_fontDesc->height = height;
    m_fontDesc->weight = weight;
    m_fontDesc->italic = italic ? 1 : 0;
    m_fontDesc->underline = underline ? 1 : 0;
    return MakeFont();
}

bool CxShadeButton::ChangeTextFont(const LogicalFontDesc* desc)
{
    if (!desc)
        return false;
    if (!m_fontDesc)
        m_fontDesc = std::make_unique<LogicalFontDesc>();
    std::memcpy(m_fontDesc.get(), desc, sizeof(LogicalFontDesc));
    return MakeFont();
}

bool CxShadeButton::MakeFont()
{
    m_font.reset();
    const LogicalFontDesc& d = *m_fontDesc;
    QFont font;
    // A copied description need not be terminated: read at most the 32 bytes.
    const auto faceLength = static_cast<qsizetype>(strnlen(d.faceName, sizeof d.faceName));
    const QString family = QString::fromUtf8(d.faceName, faceLength);
    if (!family.isEmpty())
        font.setFamilies({family});
    if (d.height != 0)
        font.setPixelSize(d.height < 0 ? -d.height : d.height);
    if (d.weight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(d.weight, 1, 1000)));
    font.setItalic(d.italic != 0);
    font.setUnderline(d.underline != 0);
    font.setStrikeOut(d.strikeOut != 0);
    // Quality 3 asks for glyphs without antialiasing, 4 for antialiased ones.
    if (d.quality == 3)
        font.setStyleStrategy(QFont::NoAntialias);
    else if (d.quality == 4)
        font.setStyleStrategy(QFont::PreferAntialias);
    m_font = font;
    return true;
}

// ---- tips -----------------------------------------------------------------

namespace {
// A tip wider than this wraps at this width, in pixels.
constexpr int kTipMaxWidth = 300;

// Qt's tip label wraps rich text only, and a fixed-width table sets where.
QString TipMarkup(const QString& text)
{
    if (QFontMetrics(QToolTip::font()).horizontalAdvance(text) <= kTipMaxWidth)
        return text;
    return QStringLiteral("<table width=%1><tr><td>").arg(kTipMaxWidth) +
           text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
           QStringLiteral("</td></tr></table>");
}
}  // namespace

QString CxShadeButton::ShownTipText() const
{
    return TipMarkup((m_checked && !m_tipTextDown.isEmpty()) ? m_tipTextDown : m_tipTextUp);
}

void CxShadeButton::SetTipTexts(const QString& up, const QString& down)
{
    m_tipTextUp = up;
    m_tipTextDown = down;
    m_tipCreated = true;
    setToolTip(ShownTipText());
}

// ---- check state ----------------------------------------------------------

void CxShadeButton::SetCheck(int state)
{
    m_checked = state != 0;
    if (m_kind == kPush)
        m_checked = false;
    else if (m_kind == kRadio && m_checked)
        PostGroupUncheck();
    if (m_tipCreated) {
        if (QToolTip::isVisible() && QToolTip::text() == toolTip())
            QToolTip::hideText();
        setToolTip(ShownTipText());
    }
    update();
}

namespace {
bool StartsGroup(const QWidget* w)
{
    const auto* button = qobject_cast<const CxShadeButton*>(w);
    return button && button->IsGroupStart();
}
}  // namespace

// A group is a run of sibling widgets, in the parent's child order, from a button with
// WS_GROUP up to the next one. The walk goes forward from this button, wraps from the
// end of the group to its start and stops when it is back here. Every member is told,
// widgets of other classes included; they ignore the event. The events are posted, so
// the others clear themselves only after this button has finished its own SetCheck.
void CxShadeButton::PostGroupUncheck()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    const QList<QWidget*> controls = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const qsizetype self = controls.indexOf(this);
    if (self < 0)
        return;
    qsizetype first = self;
    while (first > 0 && !StartsGroup(controls[first]))
        --first;
    qsizetype end = self + 1;
    while (end < controls.size() && !StartsGroup(controls[end]))
        ++end;
    for (qsizetype i = self + 1;; ++i) {
        if (i == end)
            i = first;
        if (i == self)
            break;
        QCoreApplication::postEvent(controls[i], new QEvent(GroupUncheckEvent));
    }
}

bool CxShadeButton::event(QEvent* e)
{
    if (e->type() == GroupUncheckEvent) {
        if (m_checked) {
            m_checked = false;
            if (m_tipCreated)
                setToolTip(TipMarkup(m_tipTextUp));
            update();
        }
        return true;
    }
    return QPushButton::event(e);
}

// ---- input ----------------------------------------------------------------

bool CxShadeButton::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

// Every row is tested, in order; with unique ids at most one of them answers.
void CxShadeButton::Report(bool press) const
{
    for (const PressReleaseEntry& row : m_pressRelease) {
        if (row.id != m_controlId)
            continue;
        const std::function<void()>& operation = press ? row.press : row.release;
        if (operation)
            operation();
    }
}

void CxShadeButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(e);
        return;
    }
    m_hovering = false;
    // The pushed state, the focus and the grab come first, then the owner hears of it.
    QPushButton::mousePressEvent(e);
    m_captured = true;
    if (rect().contains(e->position().toPoint()))
        Report(true);
}

// Qt delivers the second press of a double click as this event alone; it is a press.
void CxShadeButton::mouseDoubleClickEvent(QMouseEvent* e)
{
    mousePressEvent(e);
}

void CxShadeButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QPushButton::mouseReleaseEvent(e);
        return;
    }
    // The release is reported before the base class sends the click.
    if (rect().contains(e->position().toPoint()))
        Report(false);
    m_captured = false;
    QPushButton::mouseReleaseEvent(e);
}

void CxShadeButton::mouseMoveEvent(QMouseEvent* e)
{
    // While the mouse is grabbed moves arrive from outside too; outside is never hover.
    const bool inside = rect().contains(e->position().toPoint());
    if (inside != m_hovering) {
        m_hovering = inside;
        update();
    }
    QPushButton::mouseMoveEvent(e);
}

void CxShadeButton::leaveEvent(QEvent* e)
{
    m_hovering = false;
    update();
    QPushButton::leaveEvent(e);
}

// Losing the focus in the middle of a press ends the press: the base class forgets it
// (so moving back in does not push the button again) and no click follows. A release
// that still reaches the button afterwards reports a release only if it is inside.
void CxShadeButton::focusOutEvent(QFocusEvent* e)
{
    if (m_captured) {
        m_captured = false;
        if (mouseGrabber() == this)
            releaseMouse();
        QMouseEvent forget(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1),
                           Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QPushButton::mouseReleaseEvent(&forget);
    }
    QPushButton::focusOutEvent(e);
}

void CxShadeButton::keyPressEvent(QKeyEvent* e)
{
    if (m_kind != kPush && e->key() == Qt::Key_Space)
        SetCheck(m_kind == kCheckBox ? !m_checked : 1);
    QPushButton::keyPressEvent(e);
}

// ---- icons ----------------------------------------------------------------

ButtonIcon CxShadeButton::LoadIcon(int id) const
{
    const QImage image = ReadPng(m_iconPrefix + QString::number(static_cast<quint32>(id) & 0xFFFF) +
                                 QStringLiteral(".png"));
    if (image.isNull())
        return {};
    return std::make_shared<const QImage>(
        image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// The pressed and hover icons go first; an icon shared with the normal one is released
// with it, once.
void CxShadeButton::ReleaseIcons()
{
    m_iconPressed.reset();
    m_iconHover.reset();
    m_iconNormal.reset();
}

void CxShadeButton::LoadIcons(int normalId, quint32 align, int pressedId, int hoverId)
{
    ReleaseIcons();
    ButtonIcon normal = LoadIcon(normalId);
    if (!normal)
        return;
    m_iconNormal = normal;
    // The hot spot is the icon's centre; the box is twice the hot spot.
    const int xh = normal->width() / 2;
    const int yh = normal->height() / 2;
    m_iconBox = {0, 0, 2 * xh, 2 * yh};
    const int w = width();
    const int h = height();
    if (align == BS_RIGHT) {
        m_iconAlign = BS_RIGHT;
        m_iconBox.Offset(w - 2 * xh - m_margin, std::max(0, h / 2 - yh));
    } else if (align == BS_LEFT) {
        m_iconAlign = BS_LEFT;
        m_iconBox.Offset(m_margin, std::max(0, h / 2 - yh));
    } else {
        // The centred icon ends at the vertical middle, leaving the lower half for text.
        m_iconAlign = BS_CENTER;
        m_iconBox.Offset(std::max(0, w / 2 - xh), std::max(0, h / 2 - 2 * yh));
    }
    ButtonIcon pressed = pressedId != 0 ? LoadIcon(pressedId) : ButtonIcon{};
    m_iconPressed = pressed ? pressed : m_iconNormal;
    ButtonIcon hover = hoverId != 0 ? LoadIcon(hoverId) : ButtonIcon{};
    m_iconHover = hover ? hover : m_iconNormal;
}

// ---- shade images ---------------------------------------------------------

namespace {
// One generator for every button of the process, never reseeded: the grain of each call
// continues the sequence of the one before.
ShadeRandom& ButtonShadeRandom()
{
    static ShadeRandom random = DefaultShadeRandom();
    return random;
}

DibColor ToDibColor(const QColor& c)
{
    return DibRgb(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                  static_cast<std::uint8_t>(c.blue()));
}

std::uint8_t ToByte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

std::optional<QImage> Picture(const CDibImage& image)
{
    if (!image.IsValid())
        return std::nullopt;
    return DibToRgb32(image);
}
}  // namespace

void CxShadeButton::BuildShadeImages(int style, int grain, int highlightPercent, int tintPercent,
                                     QColor tintColor)
{
    const ButtonColours colours = ButtonColours::FromPalette(palette());
    ShadeParams params;
    params.width = width();
    params.height = height();
    params.margin = m_margin;
    params.highlight = ToDibColor(colours.highlight);
    params.face = ToDibColor(colours.face);
    params.shadow = ToDibColor(colours.shadow);
    params.style = static_cast<std::uint32_t>(style);
    params.grain = ToByte(grain);
    params.highlightPercent = ToByte(highlightPercent);
    params.tintPercent = ToByte(tintPercent);
    params.tintColor = ToDibColor(tintColor);
    m_shades = MakeShadeImages(params, ButtonShadeRandom());
    m_pictures = {Picture(m_shades.normal),   Picture(m_shades.pressed),
                  Picture(m_shades.disabled), Picture(m_shades.hover),
                  Picture(m_shades.focusH),   Picture(m_shades.focusV)};
}

// ---- painting -------------------------------------------------------------

quint32 CxShadeButton::ItemState() const
{
    quint32 state = 0;
    if (isDown())
        state |= ODS_SELECTED;
    if (!isEnabled())
        state |= ODS_DISABLED;
    if (hasFocus())
        state |= ODS_FOCUS;
    if (isDefault())
        state |= ODS_DEFAULT;
    return state;
}

ShadeButtonPaint CxShadeButton::PaintInput(quint32 itemState) const
{
    ShadeButtonPaint p;
    p.width = width();
    p.height = height();
    p.itemState = itemState;
    p.text = text();
    p.font = m_font ? *m_font : font();
    p.colours = ButtonColours::FromPalette(palette());
    p.textColour = m_textColour;
    p.checked = m_checked;
    p.pushLike = m_pushLike;
    p.hovering = m_hovering;
    p.flatLook = m_flatLook;
    p.frame = m_frame;
    p.margin = m_margin;
    p.iconNormal = m_iconNormal;
    p.iconPressed = m_iconPressed;
    p.iconHover = m_iconHover;
    p.iconBox = m_iconBox;
    p.iconAlign = m_iconAlign;
    p.textFormat = m_textFormat;
    p.pictures = m_pictures;
    return p;
}

// One copy of the finished picture; nothing else draws on the button's area.
void CxShadeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, DrawButton(ItemState()));
}
