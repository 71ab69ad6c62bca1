#pragma once
// CBrenloApp: runs the main dialog modally; the program ends when the dialog closes.

#include "video_settings.h"

#include <QString>

#include <memory>
#include <string>
#include <utility>

class QTranslator;

class CBrenloApp {
public:
    // `translations`: the folder Qt's own translations are read from; Qt's installed
    // translations folder unless given.
    explicit CBrenloApp(QString translations = QtTranslationsFolder());
    ~CBrenloApp();

    // The platform set-up of the dialogs: the classic three-dimensional look of the
    // controls, so the plain buttons and the shaded ones are one family. Needs the
    // application object.
    static void EnableClassicLook();

    // Qt's own texts in Chinese (standard buttons such as 确定, the edit fields' menu with
    // 撤消, 剪切, 粘贴 ...), from qtbase_zh_CN.qm in the translations folder. Needs the
    // application object; installed while this object lives. false, with nothing installed,
    // when the file is missing or unreadable: those texts then stay Qt's English ones.
    bool LoadQtTranslation();

    // The system.ini the dialog uses; the one in the working folder unless set.
    void SetSettingsFile(std::string path) { m_settingsFile = std::move(path); }
    // Or the one in the user's own settings folder (--user-settings), found and made by
    // InitInstance.
    void UseUserSettings() { m_userSettings = true; }

    // Names the application (what Qt keeps for it, and the desktop entry that shows its
    // window, are Brenlo's), sets the look and loads Qt's translation; with UseUserSettings
    // finds the settings folder, and when it cannot be made says why on standard error and,
    // in Chinese with Qt's Chinese button, in a message box (ExitStatus then 1). Then shows
    // the main dialog until it closes. Its result (exit button, Escape or the close box) is
    // ignored; returns false, so the program then ends.
    bool InitInstance();
    // The program's exit status once InitInstance has returned: 0, or 1 when the settings
    // folder could not be made.
    int ExitStatus() const { return m_exitStatus; }

    static QString QtTranslationsFolder();

private:
    QString m_translations;
    std::string m_settingsFile = kSettingsPath;
    bool m_userSettings = false;
    int m_exitStatus = 0;
    std::unique_ptr<QTranslator> m_qtTranslation;
};
