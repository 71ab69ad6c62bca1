#pragma once
// CLineLogDlg: the window of the line log, opened from the main dialog's system menu (or,
// where the window system owns that menu, the background's context menu) and with Ctrl+L. It
// shows the records of a CLineLog live and can clear them, copy them and save them as text or
// as JSON lines. Closing it only hides it; the log goes on recording while the line is open.

#include <QDialog>

class CLineLog;
class QTableView;

// The entry that opens it, and its system command id (the About entry has 0x10).
inline constexpr const char* kLineLogMenuText = "线路记录(&L)...\tCtrl+L";
inline constexpr unsigned kLineLogCommandId = 0x20;

class CLineLogDlg : public QDialog {
    Q_OBJECT
public:
    CLineLogDlg(CLineLog& log, QWidget* parent);
    ~CLineLogDlg() override;

    QTableView* View() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The selected rows, or every row when none is selected, as text lines.
    void Copy();
    // Asks where, then writes every record as text or as JSON lines; a file that cannot be
    // written is reported and nothing else changes.
    void SaveAs(bool json);

    CLineLog& m_log;
    QTableView* m_view = nullptr;
    bool m_followEnd = true;  // the view was at its last row when rows came: it stays there
};
