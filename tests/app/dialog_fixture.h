#pragma once
// A real CBrenloDlg on the offscreen platform, in a temporary working folder whose
// system.ini maps COM3 to a pseudo-terminal; what the dialog sends is read at the master end.

#include "brenloDlg.h"
#include "control_ids.h"
#include "files.h"
#include "pty_line.h"

#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLineEdit;

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A line for the dialog's port, read in the background so that arrival times hold while
    // the dialog sends from the test's thread.
    static std::unique_ptr<PtyLine> NewLine();

    // Writes system.ini in the working folder: the [videoparam] lines given, then [ports]
    // with COM3 (or `port`) mapped to the pseudo-terminal.
    void WriteSettings(const std::string& videoparam, int port = 3);
    std::string SettingsText() const;
    // A device path that names nothing, in the working folder. Qt takes a port's lock file
    // (named after the path) before it opens the device, so a missing name that other tests
    // open at the same moment could be found locked, and reported busy.
    std::string MissingDevice() const { return m_folder->file("ttyUSB9"); }

    // With `messageBoxes`, errors are shown in the dialog's own message boxes (read them with
    // WaitForMessageBox); otherwise they are collected in m_errors.
    void StartDialog(bool messageBoxes = false);
    QWidget* Control(int id) const { return m_dialog->Control(id); }
    QComboBox* Combo(int id) const;
    QLineEdit* Edit(int id) const;
    QString Status() const;
    bool Enabled(int id) const { return Control(id)->isEnabled(); }

    // A left-button click in the middle of a control.
    void Click(int id);
    void Press(int id);
    void Release(int id);
    // The operator picks an entry of a combo box with the arrow keys.
    void Pick(int id, const QString& entry);
    // The operator opens a combo box's list with the mouse and clicks an entry.
    void PickWithMouse(int id, const QString& entry);
    // One turn of the mouse wheel over the middle of a control, `notches` steps towards the
    // operator (negative: away), delivered to the window as the window system does.
    void Wheel(int id, int notches);

    // What a message box showed. WaitForMessageBox runs the event loop until one is shown
    // (20 s at most), reads it, saves a picture of it to `picture` if given, and closes it
    // with its first button.
    struct MessageBoxSeen {
        QString caption;
        QString text;
        QStringList buttons;
    };
    std::optional<MessageBoxSeen> WaitForMessageBox(const QString& picture = {});
    void Connect() { Click(Ctl::Connect); }
    void CameraMode() { Click(Ctl::CameraControl); }
    // Connects and switches to camera mode; what that sent is taken from the line.
    void StartCameraMode();

    // Waits for as many bytes as `expected` ("81 01 FF") holds and returns what arrived.
    std::string Receive(const std::string& expected) { return m_line->Take((expected.size() + 1) / 3); }

    std::unique_ptr<ScratchWorkingDir> m_folder;
    std::unique_ptr<PtyLine> m_line;
    std::unique_ptr<CBrenloDlg> m_dialog;
    QStringList m_errors;  // what the dialog reported instead of a message box
};
