#include "brenloDlg.h"

#include "aboutDlg.h"
#include "brenlo_templates.h"
#include "chinese_text.h"
#include "command_tables.h"
#include "connect_sequence.h"
#include "control_ids.h"
#include "line_log_window.h"
#include "profile.h"
#include "send_command.h"
#include "serial_error.h"
#include "system_menu.h"
#include "xShadeButton.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>

#include <utility>

// Outside any namespace, as the resource system requires; the icons are linked into a static
// library, so they are registered by name.
static void RegisterIconResources()
{
    Q_INIT_RESOURCE(brenlo_icons);
}

namespace {

// The status line's texts. The first ends in an ASCII exclamation mark, the others in a
// full-width one.
const char* const kStatusPleaseConnect = "请连接串口!";
const char* const kStatusConnected = "连接成功！";
const char* const kStatusFailed = "连接失败！";
const char* const kStatusDisconnected = "连接已断开！";
// After a send failed: the line is gone (adapter pulled, far end closed), or it is there but
// did not take the frame.
const char* const kStatusLineLost = "连接已中断！";
const char* const kStatusSendFailed = "发送失败！";

// Where the line log's recording file is remembered: a section of the program's own.
const char* const kLineLogSection = "linelog";
const char* const kLineLogRecordKey = "record";

// The baud box's tool-tip: the box does not set the line's speed.
const char* const kBaudBoxToolTip = "线路速率由协议决定：PELCO-D 为 2400，其他协议为 9600。连接后此框显示线路的实际速率";

// What the status line says after an operation failed with `fault`; null where the line is as
// it was (a frame the line cannot carry, settings it refused and kept its own).
const char* StatusAfter(SerialFault fault)
{
    switch (fault) {
    case SerialFault::DeviceRemoved:
    case SerialFault::ConnectionClosed:
    case SerialFault::PortUnreachable:
        return kStatusLineLost;
    case SerialFault::NotTaken:
    case SerialFault::WriteFailed:
        return kStatusSendFailed;
    default:
        return nullptr;
    }
}

// "9600" of "9600,n,8,1".
QString BaudOf(const std::string& settings)
{
    return QString::fromStdString(settings.substr(0, settings.find(',')));
}

// The style value of the shaded buttons' template controls: a visible, disabled push button
// that takes the tab stop (WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP | BS_PUSHBUTTON).
constexpr quint32 kShadeButtonTemplateStyle = 0x58010000;

QIcon ApplicationIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/128.png"), QSize(32, 32));
    icon.addFile(QStringLiteral(":/icons/128_16.png"), QSize(16, 16));
    return icon;
}

}  // namespace

template <typename Operation>
void CBrenloDlg::Dispatch(Operation&& operation)
{
    try {
        operation();
    } catch (const SerialError& error) {
        const QString text = ChineseText(error.Problem());
        // Until the next connect the status line says that the line failed, and its
        // tool-tip why.
        const char* status = StatusAfter(error.Problem().fault);
        if (status)
            m_status->setText(QString::fromUtf8(status));
        m_status->setToolTip(text);
        if (status == kStatusLineLost)
            m_lineLog.AddEvent(CLineLog::Event::LineLost, QStringLiteral("线路中断：") + text);
        else
            m_lineLog.AddEvent(CLineLog::Event::SendFailed, text);
        m_reportError(text);
    }
}

CBrenloDlg::CBrenloDlg(QWidget* parent, std::string settingsFile)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_settingsFile(std::move(settingsFile))
{
    m_comm.SetSettingsFile(m_settingsFile);
    RegisterIconResources();
    m_reportError = [this](const QString& message) {
        // Shown after the failed operation has returned, so no modal loop runs inside a
        // button's mouse handling.
        QMetaObject::invokeMethod(
            this, [this, message] { QMessageBox::warning(this, windowTitle(), message); },
            Qt::QueuedConnection);
    };
    // The log hears every frame sent and every byte that comes back, whether its window is
    // open or not.
    m_comm.SetTap({[this](std::span<const std::uint8_t> bytes) { m_lineLog.Received(bytes); },
                   [this](const CommandFrame& frame) { m_lineLog.Sent(frame); }});
    connect(&m_lineLog, &CLineLog::RecordingStopped, this, [this](const QString& why) { m_reportError(why); });
    CreateControls();
    WireControls();
    InitDialog();
}

CBrenloDlg::~CBrenloDlg() = default;

void CBrenloDlg::SetErrorReporter(ErrorReporter reporter)
{
    m_reportError = std::move(reporter);
}

QWidget* CBrenloDlg::Control(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

void CBrenloDlg::CreateControls()
{
    const DialogTemplate& dialog = MainDialogTemplate();
    setWindowTitle(QString::fromUtf8(dialog.caption));
    setFont(DialogFont());
    const DialogBaseUnits units = BaseUnitsOf(font());
    const QRect client = DialogUnitsToPixels(0, 0, dialog.cx, dialog.cy, units);
    setFixedSize(client.size());
    setSizeGripEnabled(false);

    for (const ControlTemplate& row : dialog.controls) {
        QWidget* widget = nullptr;
        if (row.kind == ControlKind::ShadeButton) {
            auto* button = new CxShadeButton(this);
            button->setGeometry(DialogUnitsToPixels(row.x, row.y, row.cx, row.cy, units));
            button->setEnabled(row.enabled);
            // Attaching also keeps it from becoming the default button: Enter on it answers
            // the dialog's default button.
            button->OnAttach(row.id, kShadeButtonTemplateStyle);
            m_shadeButtons[row.id] = button;
            widget = button;
        } else {
            widget = CreateStandardControl(row, this, units);
        }
        if (widget && row.id != 0)
            m_controls[row.id] = widget;
    }

    m_presetEdit = static_cast<QLineEdit*>(Control(Ctl::PresetNumber));
    m_hexEdit = static_cast<QLineEdit*>(Control(Ctl::HexText));
    m_protocolBox = static_cast<QComboBox*>(Control(Ctl::ProtocolBox));
    m_portBox = static_cast<QComboBox*>(Control(Ctl::PortBox));
    m_baudBox = static_cast<QComboBox*>(Control(Ctl::BaudBox));
    m_status = static_cast<QLineEdit*>(Control(Ctl::Status));
    m_hiddenLabel = static_cast<QLabel*>(Control(Ctl::ConnectingLabel));
    m_hexSend = static_cast<QPushButton*>(Control(Ctl::HexSend));
    m_hiddenLabel->clear();
}

void CBrenloDlg::WireControls()
{
    using Operation = void (CBrenloDlg::*)();
    struct ClickWiring {
        int id;
        Operation operation;
    };
    static const ClickWiring kClicks[] = {
        {Ctl::Connect, &CBrenloDlg::OnConnect},         {Ctl::Disconnect, &CBrenloDlg::OnDisconnect},
        {Ctl::CameraControl, &CBrenloDlg::OnCameraControl},
        {Ctl::PresetSet, &CBrenloDlg::OnPresetSet},     {Ctl::PresetCall, &CBrenloDlg::OnPresetCall},
        {Ctl::PresetClear, &CBrenloDlg::OnPresetClear},
        {Ctl::HexSend, &CBrenloDlg::OnHexSend},
    };
    connect(static_cast<QPushButton*>(Control(Ctl::Exit)), &QPushButton::clicked, this, &QDialog::accept);
    for (const ClickWiring& wiring : kClicks) {
        const Operation operation = wiring.operation;
        connect(static_cast<QPushButton*>(Control(wiring.id)), &QPushButton::clicked, this,
                [this, operation] { Dispatch([this, operation] { (this->*operation)(); }); });
    }
    using operations::Event;
    for (const operations::Operation& operation : operations::Operations()) {
        // Entering camera mode changes the phase before it sends (OnCameraControl).
        if (operation.event != Event::Click || operation.source == operations::Source::CameraAddress)
            continue;
        connect(static_cast<QPushButton*>(Control(operation.id)), &QPushButton::clicked, this,
                [this, operation] { Dispatch([this, operation] { Run(operation); }); });
    }

    // A shaded button's press and release are one row of its table.
    PressReleaseTable table;
    for (const operations::Operation& press : operations::Operations()) {
        if (press.event != Event::Press)
            continue;
        const operations::Operation release = *operations::FindOperation(press.id, Event::Release);
        table.push_back({press.id, [this, press] { Dispatch([this, press] { Run(press); }); },
                         [this, release] { Dispatch([this, release] { Run(release); }); }});
    }
    for (const auto& [id, button] : m_shadeButtons)
        button->SetPressReleaseTable(table);

    // A selection change is the operator picking an entry; selecting by program writes nothing.
    connect(m_baudBox, &QComboBox::activated, this,
            [this](int index) { Dispatch([this, index] { OnBaudChange(index); }); });
    connect(m_portBox, &QComboBox::activated, this,
            [this](int index) { Dispatch([this, index] { OnPortChange(index); }); });
    connect(m_protocolBox, &QComboBox::activated, this,
            [this](int index) { Dispatch([this, index] { OnProtocolChange(index); }); });

    connect(m_presetEdit, &QLineEdit::textChanged, this,
            [this] { Dispatch([this] { OnPresetNumberChange(); }); });
    // The hex console's text changes do nothing; Enter in it is handled by eventFilter.
    m_hexEdit->installEventFilter(this);
}

void CBrenloDlg::InitDialog()
{
    AddMenuEntries();
    setWindowIcon(ApplicationIcon());
    m_status->setText(QString::fromUtf8(kStatusPleaseConnect));
    LoadVideoSettings(m_settings, m_settingsFile);

    // Stored entries are selected by their whole text; a text that matches no entry leaves
    // the box without a selection and empty.
    const auto select = [](QComboBox* box, const std::string& text) {
        box->setCurrentIndex(box->findText(QString::fromStdString(text),
                                           Qt::MatchExactly | Qt::MatchCaseSensitive));
    };
    select(m_baudBox, m_settings.baudText);
    m_baudBox->setToolTip(QString::fromUtf8(kBaudBoxToolTip));
    select(m_portBox, m_settings.portText);
    select(m_protocolBox, m_settings.protocolText);

    for (const ShadeButtonIcon& entry : ShadeButtonIcons())
        m_shadeButtons.at(entry.id)->LoadIcons(entry.icon, btn::BS_CENTER, 0, 0);

    Control(Ctl::Exit)->setFocus();

    // The line log records to the file it recorded to when the program last ended.
    const std::string record = ReadProfileValue(m_settingsFile, kLineLogSection, kLineLogRecordKey, "");
    if (!record.empty()) {
        const QString path = QFile::decodeName(record.c_str());
        QString why;
        if (!m_lineLog.StartRecording(path, &why))
            m_reportError(QStringLiteral("线路记录无法记录到 %1：%2").arg(path, why));
    }
}

void CBrenloDlg::AddMenuEntries()
{
    // Where the window system owns the window menu, the entries are offered by the dialog's
    // background context menu instead (contextMenuEvent). The About entry stays the last.
    m_inSystemMenu = AppendToSystemMenu(this, QString::fromUtf8(kLineLogMenuText), kLineLogCommandId)
        && AppendToSystemMenu(this, QString::fromUtf8(kAboutMenuText), kAboutCommandId);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(shortcut, &QShortcut::activated, this, &CBrenloDlg::ShowLineLog);
}

#ifdef Q_OS_WIN
bool CBrenloDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    if (IsSystemCommand(message, kAboutCommandId)) {
        ShowAbout();
        *result = 0;
        return true;
    }
    if (IsSystemCommand(message, kLineLogCommandId)) {
        ShowLineLog();
        *result = 0;
        return true;
    }
    return QDialog::nativeEvent(eventType, message, result);
}
#endif

void CBrenloDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // Only the background: the dialog itself, a group box or a label.
    QWidget* under = childAt(event->pos());
    if (m_inSystemMenu || (under && !qobject_cast<QGroupBox*>(under) && !qobject_cast<QLabel*>(under))) {
        QDialog::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    menu.setFont(font());  // a popup does not take the dialog's font by itself
    // What follows the tab is shown as the entry's shortcut.
    menu.addAction(QString::fromUtf8(kLineLogMenuText), this, &CBrenloDlg::ShowLineLog);
    menu.addAction(QString::fromUtf8(kAboutMenuText), this, &CBrenloDlg::ShowAbout);
    menu.exec(event->globalPos());
}

void CBrenloDlg::ShowAbout()
{
    CAboutDlg about(this);
    about.exec();
}

void CBrenloDlg::ShowLineLog()
{
    if (!m_lineLogWindow)
        m_lineLogWindow = std::make_unique<CLineLogDlg>(m_lineLog, this, [this](const QString& path) {
            WriteProfileValue(m_settingsFile, kLineLogSection, kLineLogRecordKey, QFile::encodeName(path).toStdString());
        });
    m_lineLogWindow->show();
    m_lineLogWindow->raise();
    m_lineLogWindow->activateWindow();
}

void CBrenloDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter closes the dialog only from the exit button itself: Enter in a text field (preset
    // number, hex console, status line) or after a pad or lens button was pressed with the mouse
    // (the focus is then on it) never ends the session. Escape and the exit button still close
    // the dialog; a push button with the focus takes Enter itself.
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && focusWidget() != Control(Ctl::Exit)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool CBrenloDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_hexEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter in the hex console sends its text; it never reaches the default exit button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (m_hexSend->isEnabled())
                m_hexSend->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CBrenloDlg::ApplyStep(ConnectionStep step)
{
    for (const EnableChange& change : EnableChangesOf(step))
        Control(change.id)->setEnabled(change.enabled);
}

// --- Connection management ---

void CBrenloDlg::OnConnect()
{
    ConnectPort();
}

void CBrenloDlg::ConnectPort()
{
    // A network line may take up to 3 s to answer; no events are processed meanwhile.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    bool open = false;
    {
        const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        open = RunConnectSequence(m_comm, static_cast<short>(m_settings.portNumber),
                                  ConnectSettingsFor(m_settings.selection));
    }

    if (open) {
        m_status->setText(QString::fromUtf8(kStatusConnected));
        m_status->setToolTip(QString());
        ApplyStep(ConnectionStep::Connected);
        m_lineLog.AddEvent(CLineLog::Event::Connected, QStringLiteral("已连接 %1（%2）")
                                                           .arg(QString::fromStdString(m_comm.GetDevice()),
                                                                QString::fromStdString(m_comm.GetSettings())));
        LineSpeedChanged();
    } else {
        // The status keeps its fixed text; why the port did not open is its tool-tip.
        m_status->setText(QString::fromUtf8(kStatusFailed));
        m_status->setToolTip(ChineseText(m_comm.GetOpenProblem()));
        m_lineLog.AddEvent(CLineLog::Event::ConnectFailed, QStringLiteral("连接失败：") + ChineseText(m_comm.GetOpenProblem()));
    }
}

void CBrenloDlg::OnDisconnect()
{
    if (!m_comm.GetPortOpen())
        return;
    m_comm.SetPortOpen(false);
    m_comm.SetOutBufferCount(0);
    m_lineLog.LineClosed();
    m_lineLog.AddEvent(CLineLog::Event::Disconnected, QStringLiteral("已断开 %1").arg(QString::fromStdString(m_comm.GetDevice())));
    ApplyStep(ConnectionStep::Disconnected);
    // A send failure stays the tool-tip: it may be why the operator disconnected.
    m_status->setText(QString::fromUtf8(kStatusDisconnected));
    ShowBaud();
}

void CBrenloDlg::OnCameraControl()
{
    ApplyStep(ConnectionStep::CameraControl);
    SendCameraAddress();
}

void CBrenloDlg::SendCameraAddress()
{
    // No port test: the buttons and the protocol box that lead here are usable only while
    // connected.
    Run(*operations::FindOperation(Ctl::CameraControl, operations::Event::Click));
}

// --- Remembered choices ---

void CBrenloDlg::ShowBaud()
{
    // While connected (the box is disabled then), the speed the line runs at; otherwise the
    // remembered choice. Selected by program, so nothing is written.
    const QString text = m_comm.GetPortOpen() ? BaudOf(m_comm.GetSettings()) : QString::fromStdString(m_settings.baudText);
    m_baudBox->setCurrentIndex(m_baudBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void CBrenloDlg::LineSpeedChanged()
{
    ShowBaud();
    m_lineLog.LineOpened(BaudOf(m_comm.GetSettings()).toInt());
}

void CBrenloDlg::OnBaudChange(int index)
{
    m_baudBox->setCurrentIndex(index);
    SaveBaud(m_settings, m_baudBox->itemText(index).toStdString(), m_settingsFile);
}

void CBrenloDlg::OnPortChange(int index)
{
    m_portBox->setCurrentIndex(index);
    SavePort(m_settings, m_portBox->itemText(index).toStdString(), m_settingsFile);
}

void CBrenloDlg::OnProtocolChange(int index)
{
    m_protocolBox->setCurrentIndex(index);
    SaveProtocol(m_settings, m_protocolBox->itemText(index).toStdString(), m_settingsFile);
    // The line takes the protocol's speed before anything is sent in it. The box is usable
    // only while connected; a line that refuses the speed keeps its own, and says so.
    const auto showBaud = qScopeGuard([this] { LineSpeedChanged(); });
    const std::string before = m_comm.GetSettings();
    m_comm.SetSettings(ConnectSettingsFor(m_settings.selection));
    if (m_comm.GetSettings() != before)
        m_lineLog.AddEvent(CLineLog::Event::SpeedChanged, QStringLiteral("线路参数改为 %1")
                                                              .arg(QString::fromStdString(m_comm.GetSettings())));
    SendCameraAddress();
}

// --- Pad, zoom, lens, functions and infrared module ---

void CBrenloDlg::Run(const operations::Operation& operation)
{
    // With no protocol selected a protocol's text is empty and nothing reaches the line.
    if (operations::FollowsProtocol(operation.source) && !m_comm.GetPortOpen())
        return;
    const std::vector<HexCommandText> frames = operations::FramesOf(operation, m_settings.selection);
    if (frames.size() == 2)
        SendHexCommandPair(m_comm, frames[0], frames[1]);
    else if (frames.size() == 1)
        SendHexCommand(m_comm, frames[0]);
}

// --- Presets ---

void CBrenloDlg::OnPresetNumberChange()
{
    const bool usable = IsValidPresetNumber(m_presetEdit->text().toStdString());
    for (int id : {Ctl::PresetSet, Ctl::PresetCall, Ctl::PresetClear})
        Control(id)->setEnabled(usable);
}

void CBrenloDlg::SendPreset(PresetAction action)
{
    // The buttons are usable only for a number 1 to 9, so a command is always built.
    if (const auto command = BuildPresetCommand(action, m_presetEdit->text().toStdString()))
        SendHexCommand(m_comm, *command);
}

void CBrenloDlg::OnPresetSet() { SendPreset(PresetAction::Set); }
void CBrenloDlg::OnPresetCall() { SendPreset(PresetAction::Call); }
void CBrenloDlg::OnPresetClear() { SendPreset(PresetAction::Clear); }

// --- Hex console ---

void CBrenloDlg::OnHexSend()
{
    SendHexCommand(m_comm, m_hexEdit->text().toStdString());
}
