#include "line_log_window.h"

#include "dialog_template.h"
#include "line_log.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

CLineLogDlg::CLineLogDlg(CLineLog& log, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , m_log(log)
{
    setWindowTitle(QStringLiteral("线路记录"));
    setFont(DialogFont());

    m_view = new QTableView(this);
    m_view->setModel(&m_log);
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
        {CLineLog::TimeColumn, 12}, {CLineLog::GapColumn, 12},   {CLineLog::DirectionColumn, 6},
        {CLineLog::ProtocolColumn, 11}, {CLineLog::BytesColumn, 28}, {CLineLog::MeaningColumn, 50},
        {CLineLog::VerdictColumn, 22},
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
    QPushButton* clear = button("清除");
    QPushButton* copy = button("复制");
    QPushButton* saveText = button("保存文本...");
    QPushButton* saveJson = button("保存 JSON...");
    QPushButton* close = button("关闭");
    connect(clear, &QPushButton::clicked, this, [this] { m_log.Clear(); });
    connect(copy, &QPushButton::clicked, this, &CLineLogDlg::Copy);
    connect(saveText, &QPushButton::clicked, this, [this] { SaveAs(false); });
    connect(saveJson, &QPushButton::clicked, this, [this] { SaveAs(true); });
    connect(close, &QPushButton::clicked, this, &QDialog::hide);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {clear, copy, saveText, saveJson})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view);
    layout->addLayout(buttons);
    resize(150 * digit, 30 * (fontMetrics().height() + 4));

    // New rows keep the last one in sight while the operator has not scrolled away from it.
    connect(&m_log, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        const QScrollBar* bar = m_view->verticalScrollBar();
        m_followEnd = bar->value() == bar->maximum();
    });
    connect(&m_log, &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_followEnd)
            m_view->scrollToBottom();
    });
    connect(&m_log, &QAbstractItemModel::modelReset, this, [this] { m_view->scrollToBottom(); });
}

CLineLogDlg::~CLineLogDlg()
{
    m_log.SetShown(false);
}

void CLineLogDlg::showEvent(QShowEvent* event)
{
    m_log.SetShown(true);
    QDialog::showEvent(event);
}

void CLineLogDlg::hideEvent(QHideEvent* event)
{
    m_log.SetShown(false);
    QDialog::hideEvent(event);
}

void CLineLogDlg::Copy()
{
    std::vector<std::size_t> records;
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    for (const QModelIndex& index : selected)
        if (const auto at = m_log.RecordOfRow(index.row()))
            records.push_back(*at);
    std::sort(records.begin(), records.end());
    if (selected.isEmpty())
        for (std::size_t i = 0; i < m_log.Size(); ++i)
            records.push_back(i);
    QString text;
    for (const std::size_t at : records)
        text += m_log.TextLine(at) + QLatin1Char('\n');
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
    if (!(json ? m_log.SaveJson(path) : m_log.SaveText(path)))
        QMessageBox::warning(this, windowTitle(), QStringLiteral("无法保存到 %1").arg(path));
}
