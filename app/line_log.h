#pragma once
// CLineLog: what passed the dialog's line, as records of the frame decoder. Every frame the
// dialog sent and every byte that came back, with its time and the gap to the record before;
// an answer judged against the oldest question still open (ACK, completion, error, the
// answer to an inquiry or a Modbus request), and a question that got no final answer within
// the reply time marked so. Bytes that fit no frame are records of their own, shown as hex.
//
// Fed by CMSComm's tap on the GUI thread. It keeps the newest kMaxRecords records. As a
// table model it shows them, one row per record; new rows reach the views in batches (every
// kPublishMs at most, and only while a view is shown), so that a flood of answers costs the
// event loop little between two presses of a button.

#include "hex_command.h"
#include "line_frame.h"
#include "reply.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>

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

    enum Column { TimeColumn, GapColumn, DirectionColumn, ProtocolColumn, BytesColumn, MeaningColumn, VerdictColumn, ColumnCount };

    // What a record turned out to be. Questions start Waiting and end in one of the final
    // verdicts, or NoAnswer; answers get theirs at once.
    enum class Verdict {
        None,              // bytes that are no answer, or a frame sent that asks nothing
        NoAnswerExpected,  // sent, and nothing answers it (PELCO, a Modbus broadcast)
        Waiting,           // sent, its answer not yet in
        Ack,               // a VISCA ACK, or a question that has had its ACK so far
        Completion,        // a VISCA completion, or the question it carried out
        Answer,            // an inquiry's answer, an address reply, a Modbus echo or read answer
        Error,             // a VISCA error, a Modbus exception
        NoAnswer,          // no final answer within kReplyTimeMs
    };

    struct Record {
        decode::LineFrame frame;
        bool sent = false;
        std::optional<std::int64_t> gapNs;
        Verdict verdict = Verdict::None;
        std::string reply;                       // how the judge read an answer ("ACK (socket 1)")
        std::optional<std::int64_t> roundTripNs; // a question's: from its sending to its final answer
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

    // Forgets every record; the next one shows no gap.
    void Clear();

    // Whether new records are shown to the views at once (while the window is open); when
    // it becomes true the views get everything kept.
    void SetShown(bool shown);

    // The records kept, oldest first; row here is a record's place among them.
    std::size_t Size() const { return m_records.size(); }
    const Record& At(std::size_t row) const { return m_records[row]; }
    // The record a row of the views shows; nothing for a row whose record was dropped.
    std::optional<std::size_t> RecordOfRow(int viewRow) const;

    // One record as a line of text: the direction, then the monitor's text line, then the
    // verdict, e.g. "发送    1.2345 s  +100.2 ms  VISCA     81 01 ... FF  pan/tilt drive: ...  =>  完成 40.5 ms".
    QString TextLine(std::size_t row) const;
    // One record in the monitor's JSON line form, with "sent":true for the dialog's own
    // frames and the verdict ("verdict", "reply", "round_trip_ms") where there is one.
    std::string JsonLine(std::size_t row) const;
    // Every record, each line ending in a newline; false when the file cannot be written
    // (nothing is left half written under `path`).
    bool SaveText(const QString& path) const;
    bool SaveJson(const QString& path) const;

    // The verdict's word in the window, e.g. "完成 40.5 ms", "无应答（1000 毫秒内）".
    static QString VerdictText(const Record& record);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Question {
        std::uint64_t serial;  // the record's
        decode::LineFrame frame;  // its time is when it was sent
        std::optional<int> ackSocket;  // the socket its ACK named
    };

    std::int64_t Now() const;
    void Add(const decode::LineFrame& frame, bool sent);
    void Judge(Record& record);
    Record* Find(std::uint64_t serial);
    void Changed(std::uint64_t serial);
    void ExpireQuestions();
    void ArmReplyTimer();
    void Publish();
    void SchedulePublish();

    QElapsedTimer m_clock;
    std::unique_ptr<decode::FrameDecoder> m_sentDecoder;
    std::unique_ptr<decode::FrameDecoder> m_receivedDecoder;
    std::deque<Record> m_records;
    std::uint64_t m_firstSerial = 0;  // the serial number of m_records.front()
    std::deque<Question> m_questions;
    std::optional<std::int64_t> m_lastRecordNs;
    std::int64_t m_idleNs = 20'000'000;

    // The rows the views know: the first m_shownRows records, m_firstShownSerial first.
    int m_shownRows = 0;
    std::uint64_t m_firstShownSerial = 0;
    bool m_shown = false;

    QTimer m_idleTimer;
    QTimer m_replyTimer;
    QTimer m_publishTimer;
};
