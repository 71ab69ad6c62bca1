#include "line_log.h"

#include "frame_decoder.h"
#include "frame_output.h"
#include "line_log_json.h"
#include "line_log_recorder.h"
#include "reply.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

using Verdict = CLineLog::Verdict;
using Direction = CLineLog::Direction;
using line_log::JsonTimes;
using line_log::WallClockTexts;

Verdict VerdictOf(decode::ReplyKind kind)
{
    using decode::ReplyKind;
    switch (kind) {
    case ReplyKind::NotAReply: return Verdict::None;
    case ReplyKind::ViscaAck: return Verdict::Ack;
    case ReplyKind::ViscaCompletion: return Verdict::Completion;
    case ReplyKind::ViscaError:
    case ReplyKind::ModbusException: return Verdict::Error;
    case ReplyKind::ViscaAddressReply:
    case ReplyKind::ViscaInquiryReply:
    case ReplyKind::ModbusEcho:
    case ReplyKind::ModbusReadReply:
    case ReplyKind::PelcoDPosition: return Verdict::Answer;
    }
    return Verdict::None;
}

// What a refusal says: the VISCA error codes and the Modbus exception codes, in the dialog's
// words.
QString ErrorName(decode::LineProtocol protocol, int code)
{
    const char* name = nullptr;
    if (protocol == decode::LineProtocol::Modbus) {
        switch (code) {
        case 0x01: name = "非法功能"; break;
        case 0x02: name = "非法数据地址"; break;
        case 0x03: name = "非法数据值"; break;
        case 0x04: name = "从站设备故障"; break;
        case 0x05: name = "已受理，处理中"; break;
        case 0x06: name = "从站设备忙"; break;
        case 0x08: name = "存储奇偶校验错误"; break;
        case 0x0A: name = "网关路径不可用"; break;
        case 0x0B: name = "网关目标设备无响应"; break;
        default: break;
        }
    } else {
        switch (code) {
        case 0x01: name = "消息长度错误"; break;
        case 0x02: name = "语法错误"; break;
        case 0x03: name = "命令缓冲区已满"; break;
        case 0x04: name = "命令已取消"; break;
        case 0x05: name = "无此套接字"; break;
        case 0x41: name = "无法执行"; break;
        default: break;
        }
    }
    if (name)
        return QString::fromUtf8(name);
    return QStringLiteral("代码 %1").arg(code, 2, 16, QLatin1Char('0')).toUpper();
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

// A frame whose check bytes fit none of its readings (a PELCO-P frame is sound by either).
bool CheckFails(const decode::LineFrame& frame)
{
    const auto checks = frame.checkResults();
    return !checks.empty() && std::none_of(checks.begin(), checks.end(), [](const decode::CheckResult& c) { return c.ok; });
}

// The bytes of a record in lines of 16, for a tool-tip; a run that counted more than it kept
// says how many more there were.
QString AllBytesText(const decode::LineFrame& frame)
{
    const auto bytes = frame.bytes();
    QString text;
    for (std::size_t at = 0; at < bytes.size(); at += 16) {
        if (at > 0)
            text += QLatin1Char('\n');
        text += QString::fromStdString(BytesToHexText(bytes.subspan(at, std::min<std::size_t>(16, bytes.size() - at))));
    }
    text += QStringLiteral("\n（%1 字节）").arg(bytes.size());
    if (frame.skipped != 0)
        text += QStringLiteral("\n其后同一段另有 %1 字节未保留").arg(frame.skipped);
    return text;
}

WallClockTexts& WallClock()
{
    // The log lives on the GUI thread; the recording's writer has a clock of its own.
    static WallClockTexts texts;
    return texts;
}

QString SaveProblem(const profile_file::WriteProblem& problem)
{
    return WriteProblemText(problem);
}

bool WriteWhole(const QString& path, const std::string& text, QString* why)
{
    const std::string name = QFile::encodeName(path).toStdString();
    std::string target;
    if (!profile_file::FileToReplace(name, target))
        target = name;
    profile_file::WriteProblem problem;
    if (profile_file::ReplaceFileContents(target, text, QFileInfo::exists(QFile::decodeName(target.c_str())), &problem))
        return true;
    if (why)
        *why = SaveProblem(problem);
    return false;
}

}  // namespace

QString WriteProblemText(const profile_file::WriteProblem& problem)
{
    using profile_file::WriteFault;
    switch (problem.fault) {
    case WriteFault::None: return {};
    case WriteFault::DiskFull: return QStringLiteral("磁盘已满");
    case WriteFault::FileTooLarge: return QStringLiteral("文件超过大小限制");
    case WriteFault::Denied: return QStringLiteral("无权限写入");
    case WriteFault::Other: break;
    }
    return QStringLiteral("写入失败（%1）").arg(QString::fromLocal8Bit(problem.detail.c_str()));
}

CLineLog::CLineLog(QObject* parent)
    : QAbstractTableModel(parent)
    , m_sentDecoder(std::make_unique<decode::FrameDecoder>([this](const decode::LineFrame& f) { Add(f, Direction::Sent); }))
    , m_receivedDecoder(
          std::make_unique<decode::FrameDecoder>([this](const decode::LineFrame& f) { Add(f, Direction::Received); }))
{
    m_startWallMs = QDateTime::currentMSecsSinceEpoch();
    m_clock.start();
    m_idleTimer.setSingleShot(true);
    m_replyTimer.setSingleShot(true);
    m_replyTimer.setTimerType(Qt::PreciseTimer);
    m_publishTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (m_receivedDecoder->HasPending())
            m_receivedDecoder->Flush();
        WriteRecorded();
    });
    connect(&m_replyTimer, &QTimer::timeout, this, [this] { ExpireQuestions(); });
    connect(&m_publishTimer, &QTimer::timeout, this, [this] { Publish(); });
}

CLineLog::~CLineLog()
{
    // What was handed to the writer is written before the file closes.
    m_recorder.reset();
}

std::int64_t CLineLog::Now() const
{
    return m_clock.nsecsElapsed();
}

std::int64_t CLineLog::WallMs(const Record& record) const
{
    return m_startWallMs + record.frame.timeNs / 1'000'000;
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
    WriteRecorded();
}

void CLineLog::Received(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return;
    m_receivedDecoder->Feed(bytes, Now());
    if (m_receivedDecoder->HasPending())
        m_idleTimer.start(static_cast<int>((m_idleNs + 999'999) / 1'000'000));
    WriteRecorded();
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
    WriteRecorded();
}

void CLineLog::AddEvent(Event event, const QString& text)
{
    // Bytes still kept belong before the event.
    if (m_receivedDecoder->HasPending())
        m_receivedDecoder->Flush();
    Record record;
    record.direction = Direction::Event;
    record.event = event;
    record.frame.timeNs = Now();
    record.reply = text.toStdString();
    Push(std::move(record));
    WriteRecorded();
}

void CLineLog::Add(const decode::LineFrame& frame, Direction direction)
{
    Record record;
    record.frame = frame;
    record.direction = direction;
    if (direction == Direction::Sent) {
        if (const auto id = m_open.Ask(frame)) {
            record.verdict = Verdict::Waiting;
            record.open = true;
            m_questionRecords[*id] = m_firstSerial + m_records.size();
            // Beyond its bound the oldest questions were let go: they got no answer.
            if (m_questionRecords.size() > decode::OpenQuestions::kMaxOpen)
                std::erase_if(m_questionRecords, [&](const auto& entry) {
                    if (m_open.Find(entry.first))
                        return false;
                    if (Record* asked = Find(entry.second); asked && asked->open) {
                        asked->open = false;
                        asked->verdict = Verdict::NoAnswer;
                        Changed(entry.second);
                    }
                    return true;
                });
            ArmReplyTimer();
        } else {
            record.verdict = Verdict::NoAnswerExpected;
        }
    } else {
        Judge(record);
    }
    Push(std::move(record));
}

void CLineLog::Push(Record record)
{
    if (m_lastRecordNs)
        record.gapNs = record.frame.timeNs - *m_lastRecordNs;
    m_lastRecordNs = record.frame.timeNs;
    // A record decided as it comes, with every one before it recorded, is taken for the
    // recording now, while it is at hand (its verdict stays as it is); the WriteRecorded that
    // ends this turn hands it on with the others.
    if (m_recorder && !record.open && m_recordNext == m_firstSerial + m_records.size()) {
        m_recorder->Take(record);
        ++m_recordNext;
    }
    m_records.push_back(std::move(record));
    while (m_records.size() > kMaxRecords) {
        // A record that leaves before it was recorded is recorded as it stands.
        if (m_recorder && m_recordNext <= m_firstSerial)
            WriteRecorded(m_firstSerial);
        m_records.pop_front();
        ++m_firstSerial;
    }
    SchedulePublish();
}

void CLineLog::Judge(Record& record)
{
    const decode::LineFrame& frame = record.frame;
    if (frame.protocol == decode::LineProtocol::Unknown)
        return;
    // Damaged on the way: it answers nothing.
    if (CheckFails(frame)) {
        record.verdict = Verdict::BadCheck;
        return;
    }
    const decode::OpenQuestions::Settlement s = m_open.Answer(frame);
    record.verdict = VerdictOf(s.reply.kind);
    if (record.verdict == Verdict::None)
        return;
    record.reply = s.reply.meaning;
    if (record.verdict == Verdict::Error) {
        record.errorCode = s.reply.code;
        record.errorProtocol = frame.protocol;
    }
    if (!s.question) {
        record.unsettled = true;
        return;
    }
    record.late = s.late;
    record.questionTimeNs = frame.timeNs - s.roundTripNs;
    for (const auto id : {s.question, s.also}) {
        if (!id)
            continue;
        const auto it = m_questionRecords.find(*id);
        if (it == m_questionRecords.end())
            continue;
        Settle(it->second, s, record.verdict, record);
        if (s.final)
            m_questionRecords.erase(it);
    }
    if (s.final)
        ArmReplyTimer();
}

void CLineLog::Settle(std::uint64_t serial, const decode::OpenQuestions::Settlement& s, Verdict verdict, const Record& answer)
{
    Record* asked = Find(serial);
    if (!asked)
        return;
    if (!s.final) {
        // An ACK: the question stays open for its completion, or stays without an answer.
        asked->acked = true;
        if (asked->verdict == Verdict::Waiting)
            asked->verdict = Verdict::Ack;
    } else {
        asked->verdict = verdict;
        asked->late = s.late;
        asked->reply = answer.reply;
        asked->errorCode = answer.errorCode;
        asked->errorProtocol = answer.errorProtocol;
        asked->roundTripNs = s.roundTripNs;
        asked->open = false;
    }
    Changed(serial);
}

CLineLog::Record* CLineLog::Find(std::uint64_t serial)
{
    if (serial < m_firstSerial || serial - m_firstSerial >= m_records.size())
        return nullptr;
    return &m_records[serial - m_firstSerial];
}

void CLineLog::ExpireQuestions()
{
    for (const auto id : m_open.ExpireDue(Now())) {
        const auto it = m_questionRecords.find(id);
        if (it == m_questionRecords.end())
            continue;
        if (Record* asked = Find(it->second)) {
            asked->verdict = Verdict::NoAnswer;
            asked->open = false;
            Changed(it->second);
        }
    }
    // Those whose time for late answers has passed are closed.
    std::erase_if(m_questionRecords, [&](const auto& entry) { return !m_open.Find(entry.first); });
    ArmReplyTimer();
    WriteRecorded();
}

void CLineLog::ArmReplyTimer()
{
    const auto next = m_open.NextDeadlineNs();
    if (!next) {
        m_replyTimer.stop();
        return;
    }
    const std::int64_t dueNs = *next - Now();
    m_replyTimer.start(static_cast<int>(std::max<std::int64_t>(0, (dueNs + 999'999) / 1'000'000)));
}

void CLineLog::Clear()
{
    beginResetModel();
    // Serial numbers go on counting, so that questions still open find no record.
    if (m_recorder)
        WriteRecorded(m_firstSerial + m_records.size());
    m_firstSerial += m_records.size();
    m_records.clear();
    m_recordNext = std::max(m_recordNext, m_firstSerial);
    m_firstShownSerial = m_firstSerial;
    m_shownRows = 0;
    m_frozen.clear();
    m_lastRecordNs.reset();
    endResetModel();
}

void CLineLog::SetShown(bool shown)
{
    m_shown = shown;
    if (!shown || m_paused)
        return;
    beginResetModel();
    m_firstShownSerial = m_firstSerial;
    m_shownRows = static_cast<int>(m_records.size());
    endResetModel();
}

void CLineLog::SetPaused(bool paused)
{
    if (paused == m_paused)
        return;
    if (paused) {
        // The rows shown now stay as they are, even once their records have left.
        m_frozen.clear();
        m_frozen.reserve(static_cast<std::size_t>(m_shownRows));
        for (int row = 0; row < m_shownRows; ++row)
            if (const Record* r = ShownRecord(row))
                m_frozen.push_back(*r);
        beginResetModel();
        m_paused = true;
        m_shownRows = static_cast<int>(m_frozen.size());
        endResetModel();
        return;
    }
    beginResetModel();
    m_paused = false;
    m_frozen.clear();
    m_firstShownSerial = m_firstSerial;
    m_shownRows = m_shown ? static_cast<int>(m_records.size()) : 0;
    endResetModel();
}

void CLineLog::SchedulePublish()
{
    if (m_shown && !m_paused && !m_publishTimer.isActive())
        m_publishTimer.start(kPublishMs);
}

void CLineLog::Publish()
{
    if (!m_shown || m_paused)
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
    if (m_paused || serial < m_firstShownSerial || serial - m_firstShownSerial >= static_cast<std::uint64_t>(m_shownRows))
        return;
    const int row = static_cast<int>(serial - m_firstShownSerial);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

const CLineLog::Record* CLineLog::ShownRecord(int row) const
{
    if (row < 0 || row >= m_shownRows)
        return nullptr;
    if (m_paused)
        return static_cast<std::size_t>(row) < m_frozen.size() ? &m_frozen[static_cast<std::size_t>(row)] : nullptr;
    const std::uint64_t serial = m_firstShownSerial + static_cast<std::uint64_t>(row);
    if (serial < m_firstSerial || serial - m_firstSerial >= m_records.size())
        return nullptr;
    return &m_records[static_cast<std::size_t>(serial - m_firstSerial)];
}

bool CLineLog::StartRecording(const QString& path, QString* why)
{
    StopRecording();
    auto recorder = std::make_unique<Recorder>(*this, ++m_recordings);
    profile_file::WriteProblem problem;
    if (!recorder->Open(QFile::encodeName(path).toStdString(), &problem)) {
        if (why)
            *why = WriteProblemText(problem);
        return false;
    }
    m_recorder = std::move(recorder);
    m_recordPath = path;
    // From now on: what is kept already is in the window, and in a save.
    m_recordNext = m_firstSerial + m_records.size();
    return true;
}

void CLineLog::StopRecording()
{
    if (!m_recorder)
        return;
    // Questions still waiting go as they stand.
    WriteRecorded(m_firstSerial + m_records.size());
    EndRecording();
}

void CLineLog::RecordingFailed(std::uint64_t number)
{
    // A recording stopped since has said so already.
    if (m_recorder && m_recorder->Number() == number)
        EndRecording();
}

void CLineLog::EndRecording()
{
    const auto failure = m_recorder->Finish();
    m_recorder.reset();
    if (!failure)
        return;
    const QString text = QStringLiteral("记录已停止：无法写入 %1：%2").arg(m_recordPath, WriteProblemText(*failure));
    AddEvent(Event::RecordingFailed, text);
    emit RecordingStopped(text);
}

void CLineLog::WriteRecorded(std::optional<std::uint64_t> upTo)
{
    if (!m_recorder)
        return;
    const std::uint64_t end = m_firstSerial + m_records.size();
    m_recordNext = std::max(m_recordNext, m_firstSerial);
    auto record = m_records.cbegin() + static_cast<std::ptrdiff_t>(m_recordNext - m_firstSerial);
    for (; m_recordNext < end; ++m_recordNext, ++record) {
        if (record->open && !(upTo && m_recordNext <= *upTo))
            break;
        m_recorder->Take(*record);
    }
    m_recorder->Hand();
}

QString CLineLog::VerdictText(const Record& r)
{
    const QString roundTrip = r.roundTripNs ? QStringLiteral(" ") + Millis(*r.roundTripNs) : QString();
    // A question's final verdict, with its round trip; late, the round trip first.
    const auto final = [&](const QString& word) {
        return r.late ? QStringLiteral("迟到") + roundTrip + QStringLiteral("（") + word + QStringLiteral("）") : word + roundTrip;
    };
    // An answer's: marked when it settles nothing, or settles its question late.
    const auto answer = [&](const QString& word) {
        if (r.unsettled)
            return QStringLiteral("无对应问题（") + word + QStringLiteral("）");
        return r.late ? QStringLiteral("迟到（") + word + QStringLiteral("）") : word;
    };
    const QString error = QStringLiteral("错误：") + ErrorName(r.errorProtocol, r.errorCode);
    switch (r.verdict) {
    case Verdict::None: return {};
    case Verdict::NoAnswerExpected: return QStringLiteral("无需应答");
    case Verdict::Waiting: return QStringLiteral("等待应答");
    case Verdict::Ack: return r.sent() ? QStringLiteral("已收到 ACK，等待完成") : answer(QStringLiteral("ACK"));
    case Verdict::Completion: return r.sent() ? final(QStringLiteral("完成")) : answer(QStringLiteral("完成"));
    case Verdict::Answer: return r.sent() ? final(QStringLiteral("已应答")) : answer(QStringLiteral("应答"));
    case Verdict::Error: return r.sent() ? final(error) : answer(error);
    case Verdict::NoAnswer:
        return r.acked ? QStringLiteral("无完成（%1 毫秒内，已收到 ACK）").arg(kReplyTimeMs)
                       : QStringLiteral("无应答（%1 毫秒内）").arg(kReplyTimeMs);
    case Verdict::BadCheck: return QStringLiteral("校验错误");
    }
    return {};
}

QString CLineLog::ClockText(const Record& record) const
{
    const std::int64_t wall = WallMs(record);
    WallClock().For(wall);
    return QString::fromStdString(WallClock().plain.substr(11) + WallClockTexts::Millis(wall));
}

QString CLineLog::TextLine(const Record& r) const
{
    const std::int64_t wall = WallMs(r);
    WallClock().For(wall);
    QString line = QString::fromStdString(WallClock().plain + WallClockTexts::Millis(wall)) + QStringLiteral("  ");
    if (r.direction == Direction::Event) {
        char times[64];
        if (r.gapNs)
            std::snprintf(times, sizeof times, "%9.4f s %+7.1f ms  ", static_cast<double>(r.frame.timeNs) / 1e9,
                          static_cast<double>(*r.gapNs) / 1e6);
        else
            std::snprintf(times, sizeof times, "%9.4f s       - ms  ", static_cast<double>(r.frame.timeNs) / 1e9);
        return line + QStringLiteral("线路  ") + QString::fromLatin1(times) + QString::fromStdString(r.reply);
    }
    line += r.sent() ? QStringLiteral("发送  ") : QStringLiteral("接收  ");
    line += QString::fromStdString(decode::FormatTextLine(r.frame, r.gapNs));
    const QString verdict = VerdictText(r);
    if (!verdict.isEmpty())
        line += QStringLiteral("  =>  ") + verdict;
    return line;
}

std::string CLineLog::JsonLine(const Record& r) const
{
    const JsonTimes times{r.frame.timeNs, WallMs(r), r.gapNs, r.roundTripNs, r.questionTimeNs};
    std::string line;
    if (r.direction == Direction::Event)
        line_log::AppendEventJson(line, r.event, r.reply, times, WallClock());
    else
        line_log::AppendFrameJson(line, line_log::JsonPartsOf(r.frame, r.sent(), r.verdict, r.reply, r.late, r.unsettled),
                                  times, WallClock());
    return line;
}

bool CLineLog::SaveText(const QString& path, QString* why) const
{
    std::string text;
    for (const Record& r : m_records) {
        text += TextLine(r).toStdString();
        text += '\n';
    }
    return WriteWhole(path, text, why);
}

bool CLineLog::SaveJson(const QString& path, QString* why) const
{
    std::string text;
    for (const Record& r : m_records) {
        text += JsonLine(r);
        text += '\n';
    }
    return WriteWhole(path, text, why);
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
    const Record* record = ShownRecord(index.row());
    if (!record)
        return {};
    const Record& r = *record;
    const bool event = r.direction == Direction::Event;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case TimeColumn: return QString::number(static_cast<double>(r.frame.timeNs) / 1e9, 'f', 4) + QStringLiteral(" s");
        case ClockColumn: return ClockText(r);
        case GapColumn:
            return r.gapNs ? (*r.gapNs >= 0 ? QStringLiteral("+") : QString()) + Millis(*r.gapNs) : QStringLiteral("-");
        case DirectionColumn:
            return event ? QStringLiteral("线路") : r.sent() ? QStringLiteral("发送") : QStringLiteral("接收");
        case ProtocolColumn: return event ? QString() : QString::fromLatin1(decode::ProtocolLabel(r.frame.protocol));
        case BytesColumn: return event ? QString() : QString::fromStdString(decode::BytesText(r.frame));
        case MeaningColumn: return QString::fromStdString(event ? r.reply : MeaningOf(r.frame));
        case VerdictColumn: return VerdictText(r);
        }
        return {};
    case Qt::ToolTipRole:
        if (index.column() == BytesColumn && !event && (r.frame.size > 8 || r.frame.skipped != 0))
            return AllBytesText(r.frame);
        if (index.column() == MeaningColumn)
            return event ? QString::fromStdString(r.reply) : QString::fromStdString(MeaningOf(r.frame));
        return r.reply.empty() || event ? QVariant() : QVariant(QString::fromStdString(r.reply));
    case Qt::BackgroundRole:
        if (event)
            return QBrush(QColor(0xE8, 0xE4, 0xF4));
        if (r.unsettled)
            return QBrush(QColor(0xEC, 0xEC, 0xEC));
        if (r.late && r.verdict != Verdict::Error)
            return QBrush(QColor(0xFF, 0xE2, 0xB0));
        switch (r.verdict) {
        case Verdict::Ack: return QBrush(QColor(0xDC, 0xE9, 0xF8));
        case Verdict::Completion:
        case Verdict::Answer: return QBrush(QColor(0xD8, 0xF0, 0xD8));
        case Verdict::Error:
        case Verdict::BadCheck: return QBrush(QColor(0xF8, 0xD4, 0xD4));
        case Verdict::NoAnswer: return QBrush(QColor(0xFF, 0xE2, 0xB0));
        default: return {};
        }
    case Qt::ForegroundRole:
        // Bytes that fit no frame, and answers to nothing, stand apart from the frames.
        if (!event && (r.frame.protocol == decode::LineProtocol::Unknown || r.unsettled))
            return QBrush(QColor(0x70, 0x70, 0x70));
        if ((r.verdict == Verdict::Error || r.verdict == Verdict::BadCheck) && index.column() == VerdictColumn)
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
    static const char* const kHeaders[ColumnCount] = {"时间", "时刻", "间隔", "方向", "协议", "字节", "含义", "判定"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(kHeaders[section]) : QString();
}
