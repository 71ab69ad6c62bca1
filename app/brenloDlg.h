#pragma once
// CBrenloDlg: the program's main dialog. It owns every control, the serial link and the
// remembered choices, wires each control's notifications to its operation, and decides what
// each button sends; the buttons and the serial layer know nothing of each other.

#include "enable_phases.h"
#include "line_log.h"
#include "mscomm.h"
#include "operations.h"
#include "preset_command.h"
#include "video_settings.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

class CLineLogDlg;
class CxShadeButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CBrenloDlg : public QDialog {
    Q_OBJECT
public:
    // `settingsFile`: the system.ini the dialog reads its choices and the [ports] mapping
    // from, and writes its choices to; by default the one in the working folder.
    explicit CBrenloDlg(QWidget* parent = nullptr, std::string settingsFile = kSettingsPath);
    ~CBrenloDlg() override;

    // Shows an error of the serial layer to the operator, worded in Chinese. The default one
    // opens a message box once the failed operation has returned; tests put their own in its
    // place.
    using ErrorReporter = std::function<void(const QString& message)>;
    void SetErrorReporter(ErrorReporter reporter);

    // The widget of a template control, or null (no such id, or the serial control Ctl::SerialControl).
    QWidget* Control(int id) const;

    // The About box, as the About menu entry shows it.
    void ShowAbout();
    // The line log's window, as its menu entry and Ctrl+L open it (made at its first opening).
    void ShowLineLog();
    CLineLogDlg* LineLogWindow() const { return m_lineLogWindow.get(); }
    CLineLog& LineLog() { return m_lineLog; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    void CreateControls();
    void WireControls();
    void InitDialog();
    void AddMenuEntries();

    // Runs one operation; an error raised by the serial layer ends it and is reported here,
    // the one place where such errors are caught.
    template <typename Operation>
    void Dispatch(Operation&& operation);
    void ApplyStep(ConnectionStep step);

    // Connection management.
    void OnConnect();
    void ConnectPort();
    void OnDisconnect();
    void OnCameraControl();

    // The baud box shows the line's speed while connected, the remembered choice otherwise.
    void ShowBaud();
    // The line runs at a new speed (connected, or the protocol changed it): the baud box and
    // the line log's quiet gap follow it.
    void LineSpeedChanged();
    // The three remembered choices; index is the entry the operator picked.
    void OnBaudChange(int index);
    void OnPortChange(int index);
    void OnProtocolChange(int index);

    // The operations of the table in operations.h: the pad, zoom, lens, function and infrared
    // buttons and the address broadcast. The texts that follow the selected protocol go out
    // only while connected.
    void Run(const operations::Operation& operation);

    // Presets 1 to 9.
    void OnPresetNumberChange();
    void OnPresetSet();
    void OnPresetCall();
    void OnPresetClear();

    void OnHexSend();

    void SendPreset(PresetAction action);
    void SendCameraAddress();

    QLineEdit* m_presetEdit = nullptr;  // Ctl::PresetNumber
    QLineEdit* m_hexEdit = nullptr;     // Ctl::HexText
    QComboBox* m_protocolBox = nullptr; // Ctl::ProtocolBox
    QComboBox* m_portBox = nullptr;     // Ctl::PortBox
    QComboBox* m_baudBox = nullptr;     // Ctl::BaudBox
    QLineEdit* m_status = nullptr;      // Ctl::Status
    QLabel* m_hiddenLabel = nullptr;    // Ctl::ConnectingLabel
    QPushButton* m_hexSend = nullptr;   // Ctl::HexSend
    std::map<int, QWidget*> m_controls;
    std::map<int, CxShadeButton*> m_shadeButtons;

    bool m_inSystemMenu = false;  // the About and log entries; else the background's context menu offers them
    std::string m_settingsFile;
    VideoSettings m_settings;
    CLineLog m_lineLog;  // hears the line from the first connect on, before m_comm so that it outlives it
    CMSComm m_comm;      // the serial control, Ctl::SerialControl
    std::unique_ptr<CLineLogDlg> m_lineLogWindow;
    ErrorReporter m_reportError;
};
