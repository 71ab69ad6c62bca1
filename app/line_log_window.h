#pragma once
// CLineLogDlg: the window of the line log, opened from the main dialog's system menu (or,
// where the window system owns that menu, the background's context menu) and with Ctrl+L. It
// shows the records of a CLineLog live; finds rows by a search text and filters them by
// direction, protocol and verdict; pauses the view while the log goes on recording; copies
// rows (复制, Ctrl+C), clears them and saves them as text or as JSON lines; and records every
// record to a file as it happens. Closing it only hides it; the log goes on recording while the
// line is open.

#include <QDialog>

#include <functional>

class CLineLog;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

// The entry that opens it, and its system command id (the About entry has 0x10).
inline constexpr const char* kLineLogMenuText = "线路记录(&L)...\tCtrl+L";
inline constexpr unsigned kLineLogCommandId = 0x20;

class CLineLogDlg : public QDialog {
    Q_OBJECT
public:
    // `remember` is told the file a recording goes to when the operator starts one, and an
    // empty path when the operator stops it, to keep for the next start.
    using RememberRecording = std::function<void(const QString& path)>;
    CLineLogDlg(CLineLog& log, QWidget* parent, RememberRecording remember = {});
    ~CLineLogDlg() override;

    QTableView* View() const { return m_view; }
    // The filters' boxes, in the order shown: direction, protocol, verdict.
    QLineEdit* SearchBox() const { return m_search; }
    QComboBox* Filter(int which) const { return m_filters[which]; }
    QPushButton* PauseButton() const { return m_pause; }
    QPushButton* RecordButton() const { return m_recordButton; }
    // The record a row of the view shows, whatever the filter; -1 for none.
    int RecordRowOf(int viewRow) const;
    // Follows the log's recording state (started at program start, or stopped by a failure).
    void ShowRecording();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The selected rows, or every row shown when none is selected, as text lines.
    void Copy();
    // Asks where, then writes every record as text or as JSON lines; a file that cannot be
    // written is reported with the reason, and the file that was there stays as it was.
    void SaveAs(bool json);
    // Starts recording to a file the operator picks (appended to), or stops it.
    void ToggleRecording();
    // The search text and the filters changed: the view shows every row or only those they pick.
    void ApplyFilter();

    CLineLog& m_log;
    RememberRecording m_remember;
    QTableView* m_view = nullptr;
    QSortFilterProxyModel* m_filter = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_filters[3] = {};
    QPushButton* m_pause = nullptr;
    QPushButton* m_recordButton = nullptr;
    QLabel* m_recordLabel = nullptr;
    bool m_followEnd = true;  // the view was at its last row when rows came: it stays there
};
