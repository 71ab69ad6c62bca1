#include "line_log.h"

#include "frame_decoder.h"
#include "frame_output.h"
#include "reply.h"

#include <QBrush>
#include <QColor>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>

namespace {

// As brenlo-send: an ACK says the command was taken, not that it was carried out.
bool IsFinal(decode::ReplyKind kind)
{
    return kind != decode::ReplyKind::NotAReply && kind != decode::ReplyKind::ViscaAck;
}

CLineLog::Verdict VerdictOf(decode::ReplyKind kind)
{
    using decode::ReplyKind;
    switch (kind) {
    case ReplyKind::NotAReply: return CLineLog::Verdict::None;
    case ReplyKind::ViscaAck: return CLineLog::Verdict::Ack;
    case ReplyKind::ViscaCompletion: return CLineLog::Verdict::Completion;
    case ReplyKind::ViscaError:
    case ReplyKind::ModbusException: return CLineLog::Verdict::Error;
    case ReplyKind::ViscaAddressReply:
    case ReplyKind::ViscaInquiryReply:
    case ReplyKind::ModbusEcho:
    case ReplyKind::ModbusReadReply:
    case ReplyKind::PelcoDPosition: return CLineLog::Verdict::Answer;
    }
    return CLineLog::Verdict::None;
}

// The verdict's word in the JSON form, for scripts.
const char* JsonVerdict(CLineLog::Verdict v)
{
    using V = CLineLog::Verdict;
    switch (v) {
    case V::None: return nullptr;
    case V::NoAnswerExpected: return "no answer expected";
    case V::Waiting: return "waiting";
    case V::Ack: return "ack";
    case V::Completion: return "completion";
    case V::Answer: return "answer";
    case V::Error: return "error";
    case V::NoAnswer: return "no answer";
    }
    return nullptr;
}

QString Millis(std::int64_t ns)
{
    return QString::number(static_cast<double>(ns) / 1e6, 'f', 1) + QStringLiteral(" ms");
}

// The meaning column: what follows the bytes in the monitor's text line.
std::string MeaningOf(const decode::LineFrame& frame)
{
    const std::string text = decode::MeaningText(frame);
    const std::size_t from = text.find_first_not_of(' ');
    return from == std::string::npos ? std::string() : text.substr(from);
}

bool WriteWhole(const QString& path, const QByteArray& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    return file.commit();
}

}  // namespace

CLineLog::CLineLog(QObject* parent)
    : QAbstractTableModel(parent)
    , m_sentDecoder(std::make_unique<decode::FrameDecoder>([this](const decode::LineFrame& f) { Add(f, true); }))
    , m_receivedDecoder(std::make_unique<decode::FrameDecoder>([this](const decode::LineFrame& f) { Add(f, false); }))
{
    m_clock.start();
    m_idleTimer.setSingleShot(true);
    m_replyTimer.setSingleShot(true);
    m_publishTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (m_receivedDecoder->HasPending())
            m_receivedDecoder->Flush();
    });
    connect(&m_replyTimer, &QTimer::timeout, this, [this] { ExpireQuestions(); });
    connect(&m_publishTimer, &QTimer::timeout, this, [this] { Publish(); });
}

CLineLog::~CLineLog() = default;

std::int64_t CLineLog::Now() const
{
    return m_clock.nsecsElapsed();
}

void CLineLog::Sent(const CommandFrame& frame)
{
    if (frame.empty())
        return;
    const std::int64_t now = Now();
    m_sentDecoder->Feed(frame, now);
    m_sentDecoder->Flush();
    // The answers' decoder reads what follows by the question, as on a line that carries both.
    m_receivedDecoder->Hear(frame, now);
}

void CLineLog::Received(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    m_receivedDecoder->Feed(bytes, Now());
    if (m_receivedDecoder->HasPending())
        m_idleTimer.start(static_cast<int>((m_idleNs + 999'999) / 1'000'000));
}

void CLineLog::LineOpened(int baud)
{
    m_idleNs = decode::QuietGapNs(baud);
}

void CLineLog::LineClosed()
{
    m_idleTimer.stop();
    if (m_receivedDecoder->HasPending())
        m_receivedDecoder->Flush();
}

void CLineLog::Add(const decode::LineFrame& frame, bool sent)
{
    Record record;
    record.frame = frame;
    record.sent = sent;
    if (m_lastRecordNs)
        record.gapNs = frame.timeNs - *m_lastRecordNs;
    m_lastRecordNs = frame.timeNs;
    const std::uint64_t serial = m_firstSerial + m_records.size();
    if (sent) {
        if (decode::IsQuestion(frame)) {
            record.verdict = Verdict::Waiting;
            m_questions.push_back({serial, frame, std::nullopt});
            if (m_questions.size() > kMaxRecords)
                m_questions.pop_front();
            ArmReplyTimer();
        } else {
            record.verdict = Verdict::NoAnswerExpected;
        }
    } else {
        Judge(record);
    }
    m_records.push_back(std::move(record));
    while (m_records.size() > kMaxRecords) {
        m_records.pop_front();
        ++m_firstSerial;
    }
    SchedulePublish();
}

void CLineLog::Judge(Record& record)
{
    const decode::LineFrame& frame = record.frame;
    const decode::Reply reply = m_questions.empty() ? decode::ReadReply(frame)
                                                    : decode::ReadReply(frame, m_questions.front().frame.bytes());
    record.verdict = VerdictOf(reply.kind);
    if (reply.kind != decode::ReplyKind::NotAReply)
        record.reply = reply.meaning;
    if (m_questions.empty() || reply.kind == decode::ReplyKind::NotAReply)
        return;
    // An answer that is not this question's (a second ACK, a completion or error from another
    // socket than its ACK's) keeps its own verdict and leaves the question open.
    if (!decode::AnswersQuestion(m_questions.front().frame, reply, m_questions.front().ackSocket, false))
        return;
    const Question question = m_questions.front();
    Record* asked = Find(question.serial);
    if (!IsFinal(reply.kind)) {
        if (asked && asked->verdict == Verdict::Waiting) {
            asked->verdict = Verdict::Ack;
            Changed(question.serial);
        }
        return;
    }
    m_questions.pop_front();
    ArmReplyTimer();
    if (asked) {
        asked->verdict = record.verdict;
        asked->reply = reply.meaning;
        asked->roundTripNs = frame.timeNs - question.frame.timeNs;
        Changed(question.serial);
    }
}

CLineLog::Record* CLineLog::Find(std::uint64_t serial)
{
    if (serial < m_firstSerial || serial - m_firstSerial >= m_records.size())
        return nullptr;
    return &m_records[serial - m_firstSerial];
}

void CLineLog::ExpireQuestions()
{
    const std::int64_t now = Now();
    const std::int64_t replyNs = std::int64_t{kReplyTimeMs} * 1'000'000;
    while (!m_questions.empty() && now - m_questions.front().frame.timeNs >= replyNs) {
        const std::uint64_t serial = m_questions.front().serial;
        m_questions.pop_front();
        if (Record* asked = Find(serial)) {
            asked->verdict = Verdict::NoAnswer;
            Changed(serial);
        }
    }
    ArmReplyTimer();
}

void CLineLog::ArmReplyTimer()
{
    if (m_questions.empty()) {
        m_replyTimer.stop();
        return;
    }
    const std::int64_t dueNs = m_questions.front().frame.timeNs + std::int64_t{kReplyTimeMs} * 1'000'000 - Now();
    m_replyTimer.start(static_cast<int>(std::max<std::int64_t>(0, (dueNs + 999'999) / 1'000'000)));
}

void CLineLog::Clear()
{
    beginResetModel();
    // Serial numbers go on counting, so that questions still open find no record.
    m_firstSerial += m_records.size();
    m_records.clear();
    m_firstShownSerial = m_firstSerial;
    m_shownRows = 0;
    m_lastRecordNs.reset();
    endResetModel();
}

void CLineLog::SetShown(bool shown)
{
    m_shown = shown;
    if (!shown)
        return;
    beginResetModel();
    m_firstShownSerial = m_firstSerial;
    m_shownRows = static_cast<int>(m_records.size());
    endResetModel();
}

void CLineLog::SchedulePublish()
{
    if (m_shown && !m_publishTimer.isActive())
        m_publishTimer.start(kPublishMs);
}

void CLineLog::Publish()
{
    if (!m_shown)
        return;
    // Rows whose records were dropped leave the views first.
    const std::uint64_t shownEnd = m_firstShownSerial + static_cast<std::uint64_t>(m_shownRows);
    const std::uint64_t dropped = std::min(shownEnd, m_firstSerial) - std::min(m_firstShownSerial, m_firstSerial);
    if (dropped > 0) {
        beginRemoveRows({}, 0, static_cast<int>(dropped) - 1);
        m_shownRows -= static_cast<int>(dropped);
        m_firstShownSerial += dropped;
        endRemoveRows();
    }
    if (m_shownRows == 0)
        m_firstShownSerial = m_firstSerial;
    const std::uint64_t end = m_firstSerial + m_records.size();
    const std::uint64_t known = m_firstShownSerial + static_cast<std::uint64_t>(m_shownRows);
    if (end > known) {
        beginInsertRows({}, m_shownRows, m_shownRows + static_cast<int>(end - known) - 1);
        m_shownRows += static_cast<int>(end - known);
        endInsertRows();
    }
}

void CLineLog::Changed(std::uint64_t serial)
{
    if (serial < m_firstShownSerial || serial - m_firstShownSerial >= static_cast<std::uint64_t>(m_shownRows))
        return;
    const int row = static_cast<int>(serial - m_firstShownSerial);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

std::optional<std::size_t> CLineLog::RecordOfRow(int row) const
{
    if (row < 0 || row >= m_shownRows)
        return std::nullopt;
    const std::uint64_t serial = m_firstShownSerial + static_cast<std::uint64_t>(row);
    if (serial < m_firstSerial || serial - m_firstSerial >= m_records.size())
        return std::nullopt;
    return static_cast<std::size_t>(serial - m_firstSerial);
}

QString CLineLog::VerdictText(const Record& r)
{
    const QString roundTrip = r.roundTripNs ? QStringLiteral(" ") + Millis(*r.roundTripNs) : QString();
    switch (r.verdict) {
    case Verdict::None: return {};
    case Verdict::NoAnswerExpected: return QStringLiteral("无需应答");
    case Verdict::Waiting: return QStringLiteral("等待应答");
    case Verdict::Ack: return r.sent ? QStringLiteral("已收到 ACK，等待完成") : QStringLiteral("ACK");
    case Verdict::Completion: return QStringLiteral("完成") + roundTrip;
    case Verdict::Answer: return (r.sent ? QStringLiteral("已应答") : QStringLiteral("应答")) + roundTrip;
    case Verdict::Error: return QStringLiteral("错误") + roundTrip;
    case Verdict::NoAnswer: return QStringLiteral("无应答（%1 毫秒内）").arg(kReplyTimeMs);
    }
    return {};
}

QString CLineLog::TextLine(std::size_t row) const
{
    const Record& r = m_records[row];
    QString line = r.sent ? QStringLiteral("发送  ") : QStringLiteral("接收  ");
    line += QString::fromStdString(decode::FormatTextLine(r.frame, r.gapNs));
    const QString verdict = VerdictText(r);
    if (!verdict.isEmpty())
        line += QStringLiteral("  =>  ") + verdict;
    return line;
}

std::string CLineLog::JsonLine(std::size_t row) const
{
    const Record& r = m_records[row];
    std::string line = decode::FormatJsonLine(r.frame, r.gapNs);
    std::string extra;
    if (r.sent)
        extra += ",\"sent\":true";
    if (const char* verdict = JsonVerdict(r.verdict)) {
        extra += ",\"verdict\":" + decode::JsonString(verdict);
        if (!r.reply.empty())
            extra += ",\"reply\":" + decode::JsonString(r.reply);
        if (r.roundTripNs) {
            char number[48];
            std::snprintf(number, sizeof number, "%.3f", static_cast<double>(*r.roundTripNs) / 1e6);
            extra += ",\"round_trip_ms\":";
            extra += number;
        }
    }
    line.insert(line.size() - 1, extra);
    return line;
}

bool CLineLog::SaveText(const QString& path) const
{
    QByteArray text;
    for (std::size_t i = 0; i < m_records.size(); ++i)
        text += TextLine(i).toUtf8() + '\n';
    return WriteWhole(path, text);
}

bool CLineLog::SaveJson(const QString& path) const
{
    QByteArray text;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const std::string line = JsonLine(i);
        text.append(line.data(), static_cast<qsizetype>(line.size()));
        text += '\n';
    }
    return WriteWhole(path, text);
}

int CLineLog::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_shownRows;
}

int CLineLog::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CLineLog::data(const QModelIndex& index, int role) const
{
    const std::optional<std::size_t> at = RecordOfRow(index.row());
    if (!at)
        return {};
    const Record& r = m_records[*at];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case TimeColumn: return QString::number(static_cast<double>(r.frame.timeNs) / 1e9, 'f', 4) + QStringLiteral(" s");
        case GapColumn:
            return r.gapNs ? (*r.gapNs >= 0 ? QStringLiteral("+") : QString()) + Millis(*r.gapNs) : QStringLiteral("-");
        case DirectionColumn: return r.sent ? QStringLiteral("发送") : QStringLiteral("接收");
        case ProtocolColumn: return QString::fromLatin1(decode::ProtocolLabel(r.frame.protocol));
        case BytesColumn: return QString::fromStdString(decode::BytesText(r.frame));
        case MeaningColumn: return QString::fromStdString(MeaningOf(r.frame));
        case VerdictColumn: return VerdictText(r);
        }
        return {};
    case Qt::ToolTipRole:
        return r.reply.empty() ? QVariant() : QVariant(QString::fromStdString(r.reply));
    case Qt::BackgroundRole:
        switch (r.verdict) {
        case Verdict::Ack: return QBrush(QColor(0xDC, 0xE9, 0xF8));
        case Verdict::Completion:
        case Verdict::Answer: return QBrush(QColor(0xD8, 0xF0, 0xD8));
        case Verdict::Error: return QBrush(QColor(0xF8, 0xD4, 0xD4));
        case Verdict::NoAnswer: return QBrush(QColor(0xFF, 0xE2, 0xB0));
        default: return {};
        }
    case Qt::ForegroundRole:
        // Bytes that fit no frame stand apart from the frames.
        if (r.frame.protocol == decode::LineProtocol::Unknown)
            return QBrush(QColor(0x80, 0x80, 0x80));
        if (r.verdict == Verdict::Error && index.column() == VerdictColumn)
            return QBrush(QColor(0xB0, 0x00, 0x00));
        return {};
    default:
        return {};
    }
}

QVariant CLineLog::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const kHeaders[ColumnCount] = {"时间", "间隔", "方向", "协议", "字节", "含义", "判定"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(kHeaders[section]) : QString();
}
