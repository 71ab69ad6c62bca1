#include "line_log.h"

#include "frame_decoder.h"
#include "frame_output.h"
#include "reply.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <QMetaObject>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Verdict = CLineLog::Verdict;
using Direction = CLineLog::Direction;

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
    case ReplyKind::ModbusReadReply: return Verdict::Answer;
    }
    return Verdict::None;
}

// The verdict's word in the JSON form, for scripts.
const char* JsonVerdict(Verdict v)
{
    switch (v) {
    case Verdict::None: return nullptr;
    case Verdict::NoAnswerExpected: return "no answer expected";
    case Verdict::Waiting: return "waiting";
    case Verdict::Ack: return "ack";
    case Verdict::Completion: return "completion";
    case Verdict::Answer: return "answer";
    case Verdict::Error: return "error";
    case Verdict::NoAnswer: return "no answer";
    case Verdict::BadCheck: return "check failed";
    }
    return nullptr;
}

const char* JsonEvent(CLineLog::Event e)
{
    using E = CLineLog::Event;
    switch (e) {
    case E::None: return "";
    case E::Connected: return "connected";
    case E::ConnectFailed: return "connect failed";
    case E::Disconnected: return "disconnected";
    case E::SpeedChanged: return "speed changed";
    case E::SendFailed: return "send failed";
    case E::LineLost: return "line lost";
    case E::RecordingFailed: return "recording failed";
    }
    return "";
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

// The time of day of `wallMs` in two forms, each second's part made once: the JSON's
// "2024-05-01T12:34:56.789+08:00" and the text's "2024-05-01 12:34:56.789". Recording a flood
// formats many records within one second.
struct WallClockTexts {
    std::int64_t second = LLONG_MIN;
    std::string iso;    // "2024-05-01T12:34:56"
    std::string plain;  // "2024-05-01 12:34:56"
    std::string offset; // "+08:00"

    void For(std::int64_t wallMs)
    {
        const std::int64_t s = wallMs >= 0 ? wallMs / 1000 : (wallMs - 999) / 1000;
        if (s == second)
            return;
        second = s;
        const QDateTime at = QDateTime::fromSecsSinceEpoch(s);
        iso = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString();
        plain = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        const int offsetS = at.offsetFromUtc();
        char o[16];
        std::snprintf(o, sizeof o, "%c%02d:%02d", offsetS < 0 ? '-' : '+', std::abs(offsetS) / 3600, std::abs(offsetS) / 60 % 60);
        offset = o;
    }
    // ".789"
    static void AppendMillis(std::string& out, std::int64_t wallMs)
    {
        const int ms = static_cast<int>(((wallMs % 1000) + 1000) % 1000);
        const char digits[4] = {'.', static_cast<char>('0' + ms / 100), static_cast<char>('0' + ms / 10 % 10),
                                static_cast<char>('0' + ms % 10)};
        out.append(digits, sizeof digits);
    }
    static std::string Millis(std::int64_t wallMs)
    {
        std::string m;
        AppendMillis(m, wallMs);
        return m;
    }
    // "2024-05-01T12:34:56.789+08:00"
    void AppendIso(std::string& out, std::int64_t wallMs)
    {
        For(wallMs);
        out += iso;
        AppendMillis(out, wallMs);
        out += offset;
    }
};

WallClockTexts& WallClock()
{
    // The log lives on the GUI thread; the recording's writer has a clock of its own.
    static WallClockTexts texts;
    return texts;
}

// `ns` in seconds with `decimals` digits after the point, as printf's "%.6f" of the double
// ns / 1e9 writes it (std::to_chars rounds as printf does).
void AppendSeconds(std::string& out, std::int64_t ns, int decimals)
{
    char number[48];  // room for the 11 digits before the point that 64 bits of ns have at most
    out.append(number, std::to_chars(number, number + sizeof number, static_cast<double>(ns) / 1e9,
                                     std::chars_format::fixed, decimals).ptr);
}

// What a frame record's JSON line holds apart from its times. Recording makes these once for
// each distinct frame and verdict, which a flood of answers repeats.
struct JsonParts {
    std::string frame;    // ',"protocol":"VISCA",...,"meaning":"..."'
    std::string verdict;  // ',"sent":true,"verdict":"completion","reply":"..."'
    std::string flags;    // ',"late":true,"settles_nothing":true'
    bool judged = false;  // it has a verdict: the round trip and the question's time go with it
};

JsonParts JsonPartsOf(const decode::LineFrame& frame, bool sent, Verdict verdict, std::string_view reply, bool late,
                      bool unsettled)
{
    JsonParts parts;
    decode::AppendJsonFrameFields(parts.frame, frame);
    if (sent)
        parts.verdict += ",\"sent\":true";
    if (const char* word = JsonVerdict(verdict)) {
        parts.judged = true;
        parts.verdict += ",\"verdict\":";
        decode::AppendJsonString(parts.verdict, word);
        if (!reply.empty()) {
            parts.verdict += ",\"reply\":";
            decode::AppendJsonString(parts.verdict, reply);
        }
        if (late)
            parts.flags += ",\"late\":true";
        if (unsettled)
            parts.flags += ",\"settles_nothing\":true";
    }
    return parts;
}

// The times of a record's JSON line, which change from record to record.
struct JsonTimes {
    std::int64_t timeNs = 0;
    std::int64_t wallMs = 0;
    std::optional<std::int64_t> gapNs;
    std::optional<std::int64_t> roundTripNs;
    std::optional<std::int64_t> questionTimeNs;
};

void AppendFrameJson(std::string& out, const JsonParts& parts, const JsonTimes& t, WallClockTexts& clock)
{
    decode::AppendJsonTimes(out, t.timeNs, t.gapNs);
    out += parts.frame;
    out += ",\"wall_time\":\"";
    clock.AppendIso(out, t.wallMs);
    out += '"';
    out += parts.verdict;
    if (parts.judged) {
        if (t.roundTripNs) {
            out += ",\"round_trip_ms\":";
            AppendSeconds(out, *t.roundTripNs * 1000, 3);
        }
        out += parts.flags;
        if (t.questionTimeNs) {
            out += ",\"question_time_s\":";
            AppendSeconds(out, *t.questionTimeNs, 6);
        }
    }
    out += '}';
}

void AppendEventJson(std::string& out, CLineLog::Event event, std::string_view text, const JsonTimes& t, WallClockTexts& clock)
{
    out += "{\"time_s\":";
    AppendSeconds(out, t.timeNs, 6);
    out += ",\"wall_time\":\"";
    clock.AppendIso(out, t.wallMs);
    out += "\",\"gap_ms\":";
    if (t.gapNs)
        AppendSeconds(out, *t.gapNs * 1000, 3);
    else
        out += "null";
    out += ",\"event\":";
    decode::AppendJsonString(out, JsonEvent(event));
    out += ",\"text\":";
    decode::AppendJsonString(out, text);
    out += '}';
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

// The recording's writer, a thread that formats the lines and appends each batch whole, in the
// order handed. The GUI thread hands it what each line needs (Take), a batch at a time (Hand),
// and pays little for it: a flood repeats few distinct frames and verdicts, so a line goes as
// the slot of its kind (everything of the line but its times, kept by both sides for the last
// kKinds kinds seen) and its times, a few bytes; a kind not kept goes whole first. The writer
// makes each kind's JSON parts once. A write that fails ends the writing (what was handed after
// it is dropped), and the log is told on its own thread.
class CLineLog::Recorder {
public:
    Recorder(CLineLog& log, std::uint64_t number) : m_log(log), m_number(number), m_startWallMs(log.m_startWallMs) {}
    ~Recorder() { Finish(); }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::uint64_t Number() const { return m_number; }

    bool Open(const std::string& path, profile_file::WriteProblem* why)
    {
        if (!m_file.Open(path, why))
            return false;
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error& e) {
            m_file.Close();
            if (why)
                *why = {profile_file::WriteFault::Other, e.what()};
            return false;
        }
        return true;
    }

    // What `r`'s line needs, for the next Hand.
    void Take(const Record& r)
    {
        Batch& batch = m_filling;
        ++batch.lines;
        const bool event = r.direction == Direction::Event;
        std::size_t slot = 0;
        if (!event) {
            // The kind that followed the last one the time before, then every kind kept.
            const std::uint64_t shape = Shape(r);
            slot = m_after[m_lastKind];
            if (!m_kinds[slot].Holds(r, shape))
                for (slot = 0; slot < kKinds && !m_kinds[slot].Holds(r, shape); ++slot) {
                }
            if (slot < kKinds)
                m_after[m_lastKind] = m_lastKind = slot;
        }
        // Room for the line: its kind when it is new, an event's text.
        std::size_t most = kMaxLine;
        if (slot == kKinds)
            most += sizeof(KindHead) + r.frame.size + r.frame.inquirySize + r.reply.size();
        else if (event)
            most += 1 + kMaxNumber + r.reply.size();
        if (batch.bytes.size() - batch.used < most)
            batch.bytes.resize(std::max(2 * batch.bytes.size(), batch.used + most));
        char* out = batch.bytes.data() + batch.used;

        if (event) {
            *out++ = static_cast<char>(kEventLine);
        } else if (slot < kKinds) {
            *out++ = static_cast<char>(slot);
        } else {
            slot = m_nextKind;
            m_nextKind = (m_nextKind + 1) % kKinds;
            m_after[m_lastKind] = m_lastKind = slot;
            Kind& kind = m_kinds[slot];
            kind.Keep(r, Shape(r));
            *out++ = static_cast<char>(kNewKind | slot);
            std::memcpy(out, &kind.head, sizeof(KindHead));
            out += sizeof(KindHead);
            std::memcpy(out, kind.text.data(), kind.text.size());
            out += kind.text.size();
        }
        const std::int64_t delta = r.frame.timeNs - m_lastTimeNs;
        m_lastTimeNs = r.frame.timeNs;
        std::uint8_t flags = 0;
        if (r.gapNs)
            flags |= *r.gapNs == delta ? kGapIsDelta : kGap;
        if (r.roundTripNs)
            flags |= kRoundTrip;
        if (r.questionTimeNs)
            flags |= kQuestionTime;
        *out++ = static_cast<char>(flags);
        out = PutSigned(out, delta);
        if (flags & kGap)
            out = PutSigned(out, *r.gapNs);
        if (flags & kRoundTrip)
            out = PutSigned(out, *r.roundTripNs);
        if (flags & kQuestionTime)
            out = PutSigned(out, *r.questionTimeNs);
        if (event) {
            *out++ = static_cast<char>(r.event);
            out = PutNumber(out, r.reply.size());
            std::memcpy(out, r.reply.data(), r.reply.size());
            out += r.reply.size();
        }
        batch.used = static_cast<std::size_t>(out - batch.bytes.data());
    }

    // The records taken since the last Hand, to be appended as one batch. Waits while the
    // writer is far behind, as a write to a slow disk would.
    void Hand()
    {
        if (m_filling.lines == 0)
            return;
        const std::size_t bytes = m_filling.used;
        {
            std::unique_lock lock(m_mutex);
            m_room.wait(lock, [&] { return m_queuedBytes < kMaxQueuedBytes; });
            m_queue.push_back(std::move(m_filling));
            m_queuedBytes += bytes;
            m_filling = Batch();
            if (!m_spare.empty()) {
                m_filling = std::move(m_spare.back());
                m_spare.pop_back();
            }
            // A writer that looks again soon needs no waking, which would cost this thread more
            // than the rest of the hand-over.
            if (!m_asleep)
                return;
        }
        m_wake.notify_one();
    }

    // Waits until every batch handed is written (or dropped after a failure), ends the thread
    // and closes the file; the write's failure, if there was one.
    std::optional<profile_file::WriteProblem> Finish()
    {
        if (m_thread.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_stopping = true;
            }
            m_wake.notify_one();
            m_thread.join();
        }
        m_file.Close();
        return m_failure;
    }

private:
    static constexpr std::size_t kMaxQueuedBytes = 64u << 20;
    // How long a busy writer waits before it looks for more, and so how late a batch handed to
    // it while the line is busy is written at most; and how often it looks before it sleeps, so
    // that the pauses of a busy line (a far end that answers in bursts) cost no waking.
    static constexpr std::chrono::milliseconds kLookAgain{5};
    static constexpr int kLooks = 20;

    // A line begins with a byte that names its kind's slot, with kNewKind when the kind itself
    // follows (its head, then its bytes, its inquiry and its reply), or says it is an event;
    // then a byte of which times it has (k...), then the times: the line's time as the
    // difference to the line before (the first to 0), each other as a number of its own. An
    // event's line ends in its event, the size of its text and the text.
    static constexpr std::size_t kKinds = 8;
    static constexpr std::uint8_t kNewKind = 0x10;
    static_assert(kKinds <= kNewKind);
    static constexpr std::uint8_t kEventLine = 0x20;
    static constexpr std::uint8_t kGap = 0x01;
    static constexpr std::uint8_t kGapIsDelta = 0x02;  // the gap is the time since the line before
    static constexpr std::uint8_t kRoundTrip = 0x04;
    static constexpr std::uint8_t kQuestionTime = 0x08;

    // Everything of a frame record's line but its times.
    struct KindHead {
        std::uint64_t skipped;
        std::array<decode::CheckResult, 2> checks;
        std::uint32_t replySize;
        std::uint16_t size;
        std::uint8_t inquirySize;
        std::uint8_t checkCount;
        decode::LineProtocol protocol;
        decode::LineProtocol unfinished;
        decode::FrameRole role;
        Direction direction;
        Verdict verdict;
        bool late;
        bool unsettled;
    };
    // Short runs of bytes, compared here rather than by a call: eight bytes at a time, the last
    // eight of a run of eight or more overlapping the ones before.
    static bool Same(const char* kept, const void* bytes, std::size_t size)
    {
        const auto* b = static_cast<const char*>(bytes);
        const auto word = [](const char* at) {
            std::uint64_t w;
            std::memcpy(&w, at, sizeof w);
            return w;
        };
        if (size < 8) {
            for (std::size_t i = 0; i < size; ++i)
                if (kept[i] != b[i])
                    return false;
            return true;
        }
        for (std::size_t i = 0; i + 8 < size; i += 8)
            if (word(kept + i) != word(b + i))
                return false;
        return word(kept + size - 8) == word(b + size - 8);
    }
    // The small fields of a frame record's kind in one number, to tell kinds apart at once.
    static std::uint64_t Shape(const Record& r)
    {
        const decode::LineFrame& f = r.frame;
        return static_cast<std::uint64_t>(f.size) | static_cast<std::uint64_t>(f.inquirySize) << 9
            | static_cast<std::uint64_t>(f.checkCount) << 14 | static_cast<std::uint64_t>(f.protocol) << 16
            | static_cast<std::uint64_t>(f.unfinished) << 19 | static_cast<std::uint64_t>(f.role) << 22
            | static_cast<std::uint64_t>(r.direction) << 23 | static_cast<std::uint64_t>(r.verdict) << 25
            | static_cast<std::uint64_t>(r.late) << 29 | static_cast<std::uint64_t>(r.unsettled) << 30
            | static_cast<std::uint64_t>(r.reply.size()) << 31;
    }
    struct Kind {
        bool used = false;
        std::uint64_t shape = 0;
        KindHead head{};
        std::string text;  // its bytes, its inquiry, its reply

        bool Holds(const Record& r, std::uint64_t recordShape) const
        {
            const decode::LineFrame& f = r.frame;
            if (!used || shape != recordShape || head.skipped != f.skipped
                || text.size() != f.size + f.inquirySize + r.reply.size())
                return false;
            for (std::size_t i = 0; i < f.checkCount; ++i) {
                const decode::CheckResult& a = head.checks[i];
                const decode::CheckResult& b = f.checks[i];
                if (a.kind != b.kind || a.ok != b.ok || a.expected != b.expected || a.found != b.found)
                    return false;
            }
            const char* t = text.data();
            return Same(t, f.data.data(), f.size) && Same(t + f.size, f.inquiry.data(), f.inquirySize)
                && Same(t + f.size + f.inquirySize, r.reply.data(), r.reply.size());
        }
        void Keep(const Record& r, std::uint64_t recordShape)
        {
            const decode::LineFrame& f = r.frame;
            used = true;
            shape = recordShape;
            head = KindHead{f.skipped, f.checks, static_cast<std::uint32_t>(r.reply.size()), static_cast<std::uint16_t>(f.size),
                            static_cast<std::uint8_t>(f.inquirySize), static_cast<std::uint8_t>(f.checkCount), f.protocol,
                            f.unfinished, f.role, r.direction, r.verdict, r.late, r.unsettled};
            text.assign(reinterpret_cast<const char*>(f.data.data()), f.size);
            text.append(reinterpret_cast<const char*>(f.inquiry.data()), f.inquirySize);
            text += r.reply;
        }
    };

    struct Batch {
        std::string bytes;      // its first `used` bytes hold the lines; the rest is room for more
        std::size_t used = 0;
        std::size_t lines = 0;
    };

    // A number in 7-bit groups, low first (at most kMaxNumber bytes); a signed one with its
    // sign in the lowest bit.
    static constexpr std::size_t kMaxNumber = 10;
    // The most a line takes apart from its kind and an event's text: its first byte, its
    // flags and four times.
    static constexpr std::size_t kMaxLine = 2 + 4 * kMaxNumber;
    static char* PutNumber(char* out, std::uint64_t n)
    {
        while (n >= 0x80) {
            *out++ = static_cast<char>(n | 0x80);
            n >>= 7;
        }
        *out++ = static_cast<char>(n);
        return out;
    }
    static char* PutSigned(char* out, std::int64_t n)
    {
        return PutNumber(out, (static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63));
    }
    static std::uint64_t ReadNumber(const char*& p)
    {
        std::uint64_t n = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<std::uint8_t>(*p++);
            n |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if (byte < 0x80)
                return n;
        }
    }
    static std::int64_t ReadSigned(const char*& p)
    {
        const std::uint64_t n = ReadNumber(p);
        return static_cast<std::int64_t>(n >> 1) ^ -static_cast<std::int64_t>(n & 1);
    }

    void Run()
    {
        std::string out;
        for (;;) {
            Batch batch;
            {
                std::unique_lock lock(m_mutex);
                const auto due = [&] { return !m_queue.empty() || m_stopping; };
                // While batches come, it looks for the next one every kLookAgain; once none came
                // for kLooks of them it sleeps until the next is handed.
                for (int looked = 0; !due(); ++looked) {
                    if (looked < kLooks) {
                        m_wake.wait_for(lock, kLookAgain);
                        continue;
                    }
                    m_asleep = true;
                    m_wake.wait(lock, due);
                    m_asleep = false;
                }
                if (m_queue.empty())
                    return;
                batch = std::move(m_queue.front());
                m_queue.pop_front();
            }
            const std::size_t bytes = batch.used;
            if (!m_failure) {
                out.clear();
                const char* p = batch.bytes.data();
                for (std::size_t n = 0; n < batch.lines; ++n) {
                    Format(p, out);
                    out += '\n';
                }
                profile_file::WriteProblem problem;
                if (!m_file.Append(out, &problem)) {
                    m_file.Close();
                    m_failure = problem;
                    QMetaObject::invokeMethod(
                        &m_log, [log = &m_log, number = m_number] { log->RecordingFailed(number); }, Qt::QueuedConnection);
                }
            }
            batch.used = 0;
            batch.lines = 0;
            {
                std::lock_guard lock(m_mutex);
                m_queuedBytes -= bytes;
                if (m_spare.size() < 2)
                    m_spare.push_back(std::move(batch));
            }
            m_room.notify_one();
        }
    }

    // Reads the line at `p` (leaving `p` after it) and appends it to `out`.
    void Format(const char*& p, std::string& out)
    {
        const auto lead = static_cast<std::uint8_t>(*p++);
        JsonParts* parts = nullptr;
        if ((lead & kEventLine) == 0) {
            const std::size_t slot = lead & 0x0F;
            if (lead & kNewKind) {
                KindHead head;
                std::memcpy(&head, p, sizeof head);
                p += sizeof head;
                decode::LineFrame frame;
                frame.protocol = head.protocol;
                std::memcpy(frame.data.data(), p, head.size);
                frame.size = head.size;
                frame.checks = head.checks;
                frame.checkCount = head.checkCount;
                frame.unfinished = head.unfinished;
                frame.skipped = head.skipped;
                frame.role = head.role;
                std::memcpy(frame.inquiry.data(), p + head.size, head.inquirySize);
                frame.inquirySize = head.inquirySize;
                const std::string_view reply(p + head.size + head.inquirySize, head.replySize);
                p += head.size + head.inquirySize + head.replySize;
                m_parts[slot] = JsonPartsOf(frame, head.direction == Direction::Sent, head.verdict, reply, head.late, head.unsettled);
            }
            parts = &m_parts[slot];
        }
        const auto flags = static_cast<std::uint8_t>(*p++);
        JsonTimes times;
        const std::int64_t delta = ReadSigned(p);
        times.timeNs = m_writtenTimeNs + delta;
        m_writtenTimeNs = times.timeNs;
        if (flags & kGapIsDelta)
            times.gapNs = delta;
        times.wallMs = m_startWallMs + times.timeNs / 1'000'000;
        if (flags & kGap)
            times.gapNs = ReadSigned(p);
        if (flags & kRoundTrip)
            times.roundTripNs = ReadSigned(p);
        if (flags & kQuestionTime)
            times.questionTimeNs = ReadSigned(p);
        if (parts) {
            AppendFrameJson(out, *parts, times, m_clock);
            return;
        }
        const auto event = static_cast<Event>(*p++);
        const std::size_t size = ReadNumber(p);
        AppendEventJson(out, event, std::string_view(p, size), times, m_clock);
        p += size;
    }

    // The state of each side, and what both take turns with, apart on lines of memory of their
    // own (and the whole aligned so, which leaves the last line to the writer too): a line one
    // thread writes for every record and the other reads would go back and forth between their
    // caches. The first line is written before the writer starts, and read only.
    static constexpr std::size_t kCacheLine = 64;

    CLineLog& m_log;
    const std::uint64_t m_number;
    const std::int64_t m_startWallMs;
    profile_file::AppendFile m_file;  // the writer's own while it runs
    std::thread m_thread;

    // The GUI thread's.
    alignas(kCacheLine) Batch m_filling;
    std::array<Kind, kKinds> m_kinds;
    std::size_t m_nextKind = 0;     // the slot the next new kind takes
    std::size_t m_lastKind = 0;     // the slot of the last line's kind
    std::array<std::size_t, kKinds> m_after{};  // for each slot, the slot whose kind came next the last time
    std::int64_t m_lastTimeNs = 0;  // the time of the line taken before

    alignas(kCacheLine) std::mutex m_mutex;
    std::condition_variable m_wake;  // a batch came, or the end
    std::condition_variable m_room;  // a batch was written
    std::deque<Batch> m_queue;
    std::vector<Batch> m_spare;  // written batches, whose room the next ones use
    std::size_t m_queuedBytes = 0;
    bool m_stopping = false;
    bool m_asleep = false;  // the writer waits to be woken

    // The writer's own.
    alignas(kCacheLine) std::optional<profile_file::WriteProblem> m_failure;
    WallClockTexts m_clock;
    std::array<JsonParts, kKinds> m_parts;
    std::int64_t m_writtenTimeNs = 0;  // the time of the line before
};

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
        AppendEventJson(line, r.event, r.reply, times, WallClock());
    else
        AppendFrameJson(line, JsonPartsOf(r.frame, r.sent(), r.verdict, r.reply, r.late, r.unsettled), times, WallClock());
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
