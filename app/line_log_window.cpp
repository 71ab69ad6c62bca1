#include "line_log_window.h"

#include "dialog_template.h"
#include "line_log.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Record = CLineLog::Record;
using Verdict = CLineLog::Verdict;

// The filters' entries; the first of each lets every row through.
const char* const kDirections[] = {"全部方向", "发送", "接收", "线路"};
const char* const kProtocols[] = {"全部协议", "VISCA", "PELCO-D", "PELCO-P", "MODBUS", "UNKNOWN"};
const char* const kVerdicts[] = {"全部判定", "等待中", "完成或应答", "错误", "无应答或迟到", "无对应问题"};

bool DirectionFits(const Record& r, int pick)
{
    switch (pick) {
    case 1: return r.direction == CLineLog::Direction::Sent;
    case 2: return r.direction == CLineLog::Direction::Received;
    case 3: return r.direction == CLineLog::Direction::Event;
    default: return true;
    }
}

bool ProtocolFits(const Record& r, int pick)
{
    if (pick <= 0)
        return true;
    return r.direction != CLineLog::Direction::Event
        && QString::fromLatin1(decode::ProtocolLabel(r.frame.protocol)) == QString::fromUtf8(kProtocols[pick]);
}

bool VerdictFits(const Record& r, int pick)
{
    switch (pick) {
    case 1: return r.verdict == Verdict::Waiting || (r.sent() && r.verdict == Verdict::Ack);
    case 2: return (r.verdict == Verdict::Completion || r.verdict == Verdict::Answer) && !r.late && !r.unsettled;
    case 3: return r.verdict == Verdict::Error || r.verdict == Verdict::BadCheck;
    case 4: return r.verdict == Verdict::NoAnswer || r.late;
    case 5: return r.unsettled;
    default: return true;
    }
}

// Rows of the log that the search text and the three filters pick.
class LineLogFilter : public QSortFilterProxyModel {
public:
    explicit LineLogFilter(CLineLog& log, QObject* parent) : QSortFilterProxyModel(parent), m_log(log)
    {
        setSourceModel(&log);
    }
    void Set(const QString& text, int direction, int protocol, int verdict)
    {
        m_text = text;
        m_direction = direction;
        m_protocol = protocol;
        m_verdict = verdict;
        invalidateFilter();
    }
    bool Active() const { return !m_text.isEmpty() || m_direction > 0 || m_protocol > 0 || m_verdict > 0; }

protected:
    bool filterAcceptsRow(int row, const QModelIndex&) const override
    {
        const Record* r = m_log.ShownRecord(row);
        if (!r || !DirectionFits(*r, m_direction) || !ProtocolFits(*r, m_protocol) || !VerdictFits(*r, m_verdict))
            return false;
        if (m_text.isEmpty())
            return true;
        for (const int column : {CLineLog::BytesColumn, CLineLog::MeaningColumn, CLineLog::VerdictColumn,
                                 CLineLog::ClockColumn, CLineLog::TimeColumn})
            if (m_log.index(row, column).data().toString().contains(m_text, Qt::CaseInsensitive))
                return true;
        return false;
    }

private:
    CLineLog& m_log;
    QString m_text;
    int m_direction = 0;
    int m_protocol = 0;
    int m_verdict = 0;
};

}  // namespace

CLineLogDlg::CLineLogDlg(CLineLog& log, QWidget* parent, RememberRecording remember)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , m_log(log)
    , m_remember(std::move(remember))
{
    setWindowTitle(QStringLiteral("线路记录"));
    setFont(DialogFont());

    m_view = new QTableView(this);
    m_view->setModel(&m_log);
    m_filter = new LineLogFilter(m_log, this);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setWordWrap(false);
    m_view->setAlternatingRowColors(false);
    m_view->verticalHeader()->hide();
    // One line per record and every row as high: a view of many thousand rows stays quick.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView* header = m_view->horizontalHeader();
    header->setHighlightSections(false);
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const struct {
        int column;
        int characters;
    } widths[] = {
        {CLineLog::TimeColumn, 11},     {CLineLog::ClockColumn, 13},  {CLineLog::GapColumn, 11},
        {CLineLog::DirectionColumn, 6}, {CLineLog::ProtocolColumn, 10}, {CLineLog::BytesColumn, 28},
        {CLineLog::MeaningColumn, 44},  {CLineLog::VerdictColumn, 34},
    };
    for (const auto& w : widths)
        header->resizeSection(w.column, w.characters * digit);
    header->setStretchLastSection(true);

    const auto button = [this](const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        // Enter in the window presses no button by itself.
        b->setAutoDefault(false);
        return b;
    };

    // Search and filters above the rows.
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(QStringLiteral("搜索字节、含义或判定"));
    m_search->setClearButtonEnabled(true);
    const auto combo = [this](auto& entries) {
        auto* box = new QComboBox(this);
        for (const char* entry : entries)
            box->addItem(QString::fromUtf8(entry));
        connect(box, &QComboBox::currentIndexChanged, this, &CLineLogDlg::ApplyFilter);
        return box;
    };
    m_filters[0] = combo(kDirections);
    m_filters[1] = combo(kProtocols);
    m_filters[2] = combo(kVerdicts);
    connect(m_search, &QLineEdit::textChanged, this, &CLineLogDlg::ApplyFilter);
    m_pause = button("暂停");
    m_pause->setCheckable(true);
    m_pause->setToolTip(QStringLiteral("暂停时画面不动，记录照常进行"));
    connect(m_pause, &QPushButton::toggled, this, [this](bool paused) {
        m_log.SetPaused(paused);
        m_pause->setText(paused ? QStringLiteral("继续") : QStringLiteral("暂停"));
    });
    auto* find = new QHBoxLayout;
    find->addWidget(m_search, 1);
    for (QComboBox* box : m_filters)
        find->addWidget(box);
    find->addWidget(m_pause);

    QPushButton* clear = button("清除");
    QPushButton* copy = button("复制");
    QPushButton* saveText = button("保存文本...");
    QPushButton* saveJson = button("保存 JSON...");
    m_recordButton = button("记录到文件...");
    m_recordLabel = new QLabel(this);
    m_recordLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* close = button("关闭");
    connect(clear, &QPushButton::clicked, this, [this] { m_log.Clear(); });
    connect(copy, &QPushButton::clicked, this, &CLineLogDlg::Copy);
    connect(saveText, &QPushButton::clicked, this, [this] { SaveAs(false); });
    connect(saveJson, &QPushButton::clicked, this, [this] { SaveAs(true); });
    connect(m_recordButton, &QPushButton::clicked, this, &CLineLogDlg::ToggleRecording);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    // Ctrl+C copies what 复制 copies, wherever the focus is in the window; the table would
    // copy its current cell only.
    m_view->installEventFilter(this);
    auto* copyKey = new QAction(this);
    copyKey->setShortcut(QKeySequence::Copy);
    copyKey->setShortcutContext(Qt::WindowShortcut);
    connect(copyKey, &QAction::triggered, this, &CLineLogDlg::Copy);
    addAction(copyKey);
    // A failed write stops the recording (the dialog says why).
    connect(&m_log, &CLineLog::RecordingStopped, this, &CLineLogDlg::ShowRecording, Qt::QueuedConnection);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {clear, copy, saveText, saveJson, m_recordButton})
        buttons->addWidget(b);
    buttons->addWidget(m_recordLabel, 1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(find);
    layout->addWidget(m_view);
    layout->addLayout(buttons);
    resize(160 * digit, 30 * (fontMetrics().height() + 4));

    // New rows keep the last one in sight while the operator has not scrolled away from it.
    for (QAbstractItemModel* model : {static_cast<QAbstractItemModel*>(&m_log), static_cast<QAbstractItemModel*>(m_filter)}) {
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this, model] {
            if (m_view->model() != model)
                return;
            const QScrollBar* bar = m_view->verticalScrollBar();
            m_followEnd = bar->value() == bar->maximum();
        });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this, model] {
            if (m_view->model() == model && m_followEnd)
                m_view->scrollToBottom();
        });
        connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
            if (m_view->model() == model)
                m_view->scrollToBottom();
        });
    }
    ShowRecording();
}

CLineLogDlg::~CLineLogDlg()
{
    m_log.SetShown(false);
}

bool CLineLogDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        event->accept();
        if (event->type() == QEvent::KeyPress)
            Copy();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CLineLogDlg::showEvent(QShowEvent* event)
{
    m_log.SetShown(true);
    ShowRecording();
    QDialog::showEvent(event);
}

void CLineLogDlg::hideEvent(QHideEvent* event)
{
    m_log.SetShown(false);
    QDialog::hideEvent(event);
}

void CLineLogDlg::ApplyFilter()
{
    auto* filter = static_cast<LineLogFilter*>(m_filter);
    filter->Set(m_search->text(), m_filters[0]->currentIndex(), m_filters[1]->currentIndex(), m_filters[2]->currentIndex());
    // Without a filter the view reads the log itself: a flood costs no filtering then.
    QAbstractItemModel* wanted = filter->Active() ? static_cast<QAbstractItemModel*>(filter) : &m_log;
    if (m_view->model() != wanted) {
        m_view->setModel(wanted);
        m_view->scrollToBottom();
    }
}

int CLineLogDlg::RecordRowOf(int viewRow) const
{
    if (m_view->model() == m_filter)
        return m_filter->mapToSource(m_filter->index(viewRow, 0)).row();
    return viewRow;
}

void CLineLogDlg::Copy()
{
    std::vector<int> rows;
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    for (const QModelIndex& index : selected)
        rows.push_back(RecordRowOf(index.row()));
    if (selected.isEmpty())
        for (int row = 0; row < m_view->model()->rowCount(); ++row)
            rows.push_back(RecordRowOf(row));
    std::sort(rows.begin(), rows.end());
    QString text;
    for (const int row : rows)
        if (const Record* r = m_log.ShownRecord(row))
            text += m_log.TextLine(*r) + QLatin1Char('\n');
    QApplication::clipboard()->setText(text);
}

void CLineLogDlg::SaveAs(bool json)
{
    const QString path = QFileDialog::getSaveFileName(
        this, json ? QStringLiteral("保存为 JSON 行") : QStringLiteral("保存为文本"),
        json ? QStringLiteral("线路记录.jsonl") : QStringLiteral("线路记录.txt"),
        json ? QStringLiteral("JSON 行 (*.jsonl *.json);;所有文件 (*)") : QStringLiteral("文本 (*.txt);;所有文件 (*)"),
        nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return;
    QString why;
    if (!(json ? m_log.SaveJson(path, &why) : m_log.SaveText(path, &why)))
        QMessageBox::warning(this, windowTitle(), QStringLiteral("无法保存到 %1：%2").arg(path, why));
}

void CLineLogDlg::ToggleRecording()
{
    if (m_log.Recording()) {
        m_log.StopRecording();
        if (m_remember)
            m_remember(QString());
        ShowRecording();
        return;
    }
    // The file grows at its end: an existing one is kept and added to.
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("记录到文件（JSON 行，追加）"), QStringLiteral("线路记录.jsonl"),
        QStringLiteral("JSON 行 (*.jsonl *.json);;所有文件 (*)"), nullptr,
        QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty())
        return;
    QString why;
    if (!m_log.StartRecording(path, &why)) {
        QMessageBox::warning(this, windowTitle(), QStringLiteral("无法记录到 %1：%2").arg(path, why));
        return;
    }
    if (m_remember)
        m_remember(path);
    ShowRecording();
}

void CLineLogDlg::ShowRecording()
{
    const bool on = m_log.Recording();
    m_recordButton->setText(on ? QStringLiteral("停止记录") : QStringLiteral("记录到文件..."));
    m_recordLabel->setText(on ? QStringLiteral("正在记录到 %1").arg(QDir::toNativeSeparators(m_log.RecordingPath())) : QString());
}
