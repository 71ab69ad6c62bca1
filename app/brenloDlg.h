#pragma once
// CBrenloDlg: the program's main dialog. It owns every control, the serial link and the
// remembered choices, wires each control's notifications to its operation, and decides what
// each button sends; the buttons and the serial layer know nothing of each other.

#include "enable_phases.h"
#include "mscomm.h"
#include "preset_command.h"
#include "video_settings.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <map>

class CxShadeButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CBrenloDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBrenloDlg(QWidget* parent = nullptr);
    ~CBrenloDlg() override;

    // Shows an error of the serial layer to the operator. The default one opens a message
    // box once the failed operation has returned; tests put their own in its place.
    using ErrorReporter = std::function<void(const QString& message)>;
    void SetErrorReporter(ErrorReporter reporter);

    // The widget of a template control, or null (no such id, or the serial control 1008).
    QWidget* Control(int id) const;

    // The About box, as the About menu entry shows it.
    void ShowAbout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    void CreateControls();
    void WireControls();
    void InitDialog();
    void AddAboutEntry();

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

    // The three remembered choices; index is the entry the operator picked.
    void OnBaudChange(int index);
    void OnPortChange(int index);
    void OnProtocolChange(int index);

    // Pan/tilt pad and zoom: the shaded buttons report press and release.
    void OnLeftPress();
    void OnLeftRelease();
    void OnRightPress();
    void OnRightRelease();
    void OnUpPress();
    void OnUpRelease();
    void OnDownPress();
    void OnDownRelease();
    void OnUpLeftPress();
    void OnUpLeftRelease();
    void OnUpRightPress();
    void OnUpRightRelease();
    void OnDownLeftPress();
    void OnDownLeftRelease();
    void OnDownRightPress();
    void OnDownRightRelease();
    void OnZoomMinusPress();
    void OnZoomMinusRelease();
    void OnZoomPlusPress();
    void OnZoomPlusRelease();

    // Clicks sending a VISCA move and, 100 ms later, its stop, whatever the protocol.
    void OnLeftClick();
    void OnRightClick();
    void OnUpClick();
    void OnDownClick();
    void OnFocusMinusClick();
    void OnFocusPlusClick();

    // Clicks sending one text of the selected protocol.
    void OnManualFocus();
    void OnAutoFocus();
    void OnReset();
    void OnOrigin();
    void OnCruise();
    void OnFlip();

    // Presets 1 to 9.
    void OnPresetNumberChange();
    void OnPresetSet();
    void OnPresetCall();
    void OnPresetClear();

    // Infrared module.
    void OnAirConOn();
    void OnAirConOff();
    void OnPower1();
    void OnPower2();
    void OnLearn1();
    void OnLearn2();
    void OnLearn3();
    void OnLearn4();

    void OnHexSend();

    // The shared rules behind the operations above, by control id. The press, release and
    // single-command texts follow the selected protocol and go out only while connected.
    void SendSelectedText(const ProtocolTexts& texts);
    void SendPressText(int id);
    void SendReleaseText(int id);
    void SendSingleText(int id);
    void SendClickPair(int id);
    void SendPreset(PresetAction action);
    void SendInfrared(int id);
    void SendCameraAddress();

    QLineEdit* m_presetEdit = nullptr;  // 1020
    QLineEdit* m_hexEdit = nullptr;     // 1011
    QComboBox* m_protocolBox = nullptr; // 1014
    QComboBox* m_portBox = nullptr;     // 1013
    QComboBox* m_baudBox = nullptr;     // 1012
    QLineEdit* m_status = nullptr;      // 1010
    QLabel* m_hiddenLabel = nullptr;    // 1009
    QPushButton* m_hexSend = nullptr;   // 1037
    std::map<int, QWidget*> m_controls;
    std::map<int, CxShadeButton*> m_shadeButtons;

    bool m_aboutInSystemMenu = false;  // else the background's context menu offers it
    VideoSettings m_settings;
    CMSComm m_comm;  // the serial control 1008
    ErrorReporter m_reportError;
};
