#pragma once
// CLineLog: what passed the dialog's line, as records of the frame decoder. Every frame the
// dialog sent and every byte that came back, with its time (since the program started, and of
// day) and the gap to the record before; the line's own events (connect, disconnect, a new
// speed, a failed send, the line lost) as records of their own. Which open question an answer
// settles is decode::OpenQuestions' rule, the one brenlo-send judges by: an ACK the oldest
// command without one, a completion or error the command whose ACK named its socket, an
// inquiry's answer the oldest open inquiry, a Modbus answer the request it fits. A question that
// got no final answer within the reply time is marked so; an answer that comes later is shown
// late for its own question and never settles another. Bytes that fit no frame are records of
// their own, shown as hex.
//
// Fed by CMSComm's tap on the GUI thread. It keeps the newest kMaxRecords records, and can
// record every one to a file as JSON lines as it happens (StartRecording), so nothing is lost
// past them; a thread of the recording's own formats and writes the lines, so that the GUI
// thread pays little more than a copy of what each line needs. As a table model it shows them, one row per record; new rows reach the views in
// batches (every kPublishMs at most, and only while a view is shown and not paused), so that a
// flood of answers costs the event loop little between two presses of a button.

#include "hex_command.h"
#include "line_frame.h"
#include "open_questions.h"
#include "profile_file.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace decode {
class FrameDecoder;
}

class CLineLog : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr std::size_t kMaxRecords = 10000;
    // How long a question waits for its final answer, as brenlo-send waits by default.
    static constexpr int kReplyTimeMs = 1000;
    static constexpr int kPublishMs = 100;

    enum Column {
        TimeColumn, ClockColumn, GapColumn, DirectionColumn, ProtocolColumn, BytesColumn, MeaningColumn, VerdictColumn,
        ColumnCount
    };

    enum class Direction : std::uint8_t { Received, Sent, Event };

    // What a record turned out to be. Questions start Waiting and end in one of the final
    // verdicts, or NoAnswer; answers get theirs at once.
    enum class Verdict : std::uint8_t {
        None,              // bytes that are no answer, a frame sent that asks nothing, an event
        NoAnswerExpected,  // sent, and nothing answers it (PELCO, a Modbus broadcast)
        Waiting,           // sent, its answer not yet in
        Ack,               // a VISCA ACK, or a question that has had its ACK so far
        Completion,        // a VISCA completion, or the question it carried out
        Answer,            // an inquiry's answer, an address reply, a Modbus echo or read answer
        Error,             // a VISCA error, a Modbus exception
        NoAnswer,          // no final answer within kReplyTimeMs
        BadCheck,          // received, and its checksum or CRC is wrong: no answer to anything
    };

    // The line's own events.
    enum class Event : std::uint8_t { None, Connected, ConnectFailed, Disconnected, SpeedChanged, SendFailed, LineLost, RecordingFailed };

    struct Record {
        decode::LineFrame frame;  // an event's: no bytes, its time only
        Direction direction = Direction::Received;
        Verdict verdict = Verdict::None;
        Event event = Event::None;
        bool late = false;        // an answer, or the question it settled, after the reply time
        bool unsettled = false;   // an answer that settles no open question
        bool acked = false;       // a question that had its ACK
        bool open = false;        // a question still in its reply time
        int errorCode = -1;       // a VISCA error's or a Modbus exception's code
        decode::LineProtocol errorProtocol = decode::LineProtocol::Unknown;
        std::optional<std::int64_t> gapNs;
        std::string reply;        // how the judge read an answer ("ACK (socket 1)"); an event's text
        std::optional<std::int64_t> roundTripNs;    // from the question to its final answer
        std::optional<std::int64_t> questionTimeNs; // an answer's: when the question it settled was sent
        bool sent() const { return direction == Direction::Sent; }
    };

    explicit CLineLog(QObject* parent = nullptr);
    ~CLineLog() override;

    // The tap: a frame the dialog handed to the line, bytes the line received.
    void Sent(const CommandFrame& frame);
    void Received(std::span<const std::uint8_t> bytes);
    // The line was opened at `baud` (a line that is quiet for 10 characters at that speed, or
    // 20 ms, has ended what it sent), or closed: bytes kept are taken as they stand.
    void LineOpened(int baud);
    void LineClosed();
    // A record of the line's own: `text` in the operator's words.
    void AddEvent(Event event, const QString& text);

    // Forgets every record; the next one shows no gap.
    void Clear();

    // Whether new records are shown to the views at once (while the window is open); when
    // it becomes true the views get everything kept.
    void SetShown(bool shown);
    // Paused, the views keep the rows they show, unchanged, while recording goes on; on
    // resuming they get everything kept.
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }

    // Appends every record from now on to `path` as JSON lines (JsonLine), each batch of the
    // line handed to the recording's writer as it is taken in and written and flushed whole, in
    // line order; a question goes once its verdict is known (its final answer or its reply
    // time), with the records after it. False, with the reason in the operator's words in `why`,
    // when the file cannot be opened; a later write that fails stops the recording (what came
    // after it is not written), adds a RecordingFailed event and emits RecordingStopped with the
    // reason, on the GUI thread once the writer has said so.
    bool StartRecording(const QString& path, QString* why = nullptr);
    // Writes what is left (questions still waiting as they stand), waits until it is written and
    // closes the file.
    void StopRecording();
    bool Recording() const { return m_recorder != nullptr; }
    const QString& RecordingPath() const { return m_recordPath; }

    // The records kept, oldest first; row here is a record's place among them.
    std::size_t Size() const { return m_records.size(); }
    const Record& At(std::size_t row) const { return m_records[row]; }
    // The record a row of the views shows (also while paused); null for a row whose record
    // was dropped.
    const Record* ShownRecord(int viewRow) const;

    // A record as a line of text: the date and time of day, the direction, then the monitor's
    // text line, then the verdict, e.g.
    // "2024-05-01 12:34:56.789  发送  1.2345 s  +100.2 ms  VISCA  81 01 ... FF  pan/tilt ...  =>  完成 40.5 ms".
    QString TextLine(const Record& record) const;
    QString TextLine(std::size_t row) const { return TextLine(m_records[row]); }
    // A record in the monitor's JSON line form with "wall_time" (ISO 8601 with the offset from
    // UTC), "sent":true on the dialog's own frames and the verdict ("verdict", "reply",
    // "round_trip_ms", "late", "settles_nothing", "question_time_s") where there is one; an
    // event as {"time_s","wall_time","gap_ms","event","text"}.
    std::string JsonLine(const Record& record) const;
    std::string JsonLine(std::size_t row) const { return JsonLine(m_records[row]); }
    // Every record, each line ending in a newline. False, with the reason in the operator's
    // words in `why`, when the file cannot be written; the file that was there stays as it was.
    bool SaveText(const QString& path, QString* why = nullptr) const;
    bool SaveJson(const QString& path, QString* why = nullptr) const;

    // The verdict's words in the window, e.g. "完成 40.5 ms", "错误：无法执行 12.0 ms",
    // "无应答（1000 毫秒内）", "迟到 1520.3 ms（完成）", "无对应问题（ACK）".
    static QString VerdictText(const Record& record);
    // The time of day of a record ("12:34:56.789").
    QString ClockText(const Record& record) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void RecordingStopped(const QString& why);

private:
    std::int64_t Now() const;
    void Add(const decode::LineFrame& frame, Direction direction);
    void Push(Record record);
    void Judge(Record& record);
    void Settle(std::uint64_t serial, const decode::OpenQuestions::Settlement& s, Verdict verdict, const Record& answer);
    Record* Find(std::uint64_t serial);
    void Changed(std::uint64_t serial);
    void ExpireQuestions();
    void ArmReplyTimer();
    void Publish();
    void SchedulePublish();
    // Writes the records whose verdicts are known to the recording, in line order; `upTo`
    // also writes the first records up to that serial, decided or not (they are leaving).
    void WriteRecorded(std::optional<std::uint64_t> upTo = {});
    // The recording's writer failed (the recording numbered `number`): it ends, and says why.
    void RecordingFailed(std::uint64_t number);
    // Ends the recording once what was handed to it is written; says why when a write failed.
    void EndRecording();
    std::int64_t WallMs(const Record& record) const;

    QElapsedTimer m_clock;
    std::int64_t m_startWallMs = 0;  // the time of day at m_clock's start, ms since the epoch
    std::unique_ptr<decode::FrameDecoder> m_sentDecoder;
    std::unique_ptr<decode::FrameDecoder> m_receivedDecoder;
    std::deque<Record> m_records;
    std::uint64_t m_firstSerial = 0;  // the serial number of m_records.front()
    decode::OpenQuestions m_open;
    std::unordered_map<decode::OpenQuestions::Id, std::uint64_t> m_questionRecords;  // open question: its record
    std::optional<std::int64_t> m_lastRecordNs;
    std::int64_t m_idleNs = 20'000'000;

    // The rows the views know: the first m_shownRows records, m_firstShownSerial first.
    int m_shownRows = 0;
    std::uint64_t m_firstShownSerial = 0;
    bool m_shown = false;
    bool m_paused = false;
    std::vector<Record> m_frozen;  // while paused: the rows the views show

    // Writes the recording on a thread of its own: this thread hands it what each line needs
    // (line_log_recorder.h).
    class Recorder;
    std::unique_ptr<Recorder> m_recorder;
    std::uint64_t m_recordings = 0;  // recordings started, which number them
    QString m_recordPath;
    std::uint64_t m_recordNext = 0;  // the serial of the next record to record

    QTimer m_idleTimer;
    QTimer m_replyTimer;
    QTimer m_publishTimer;
};

// The operator's words for why a file could not be written: "磁盘已满", "文件超过大小限制"...
QString WriteProblemText(const profile_file::WriteProblem& problem);
