#pragma once
// CLineLog::Recorder: the thread that writes a recording of the line log, and what the GUI
// thread hands it. Internal to the line log: line_log.cpp takes each record for it as it comes.

#include "line_log.h"
#include "line_log_json.h"
#include "profile_file.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

    bool Open(const std::string& path, profile_file::WriteProblem* why);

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
            if (slot < kKinds) {
                m_after[m_lastKind] = slot;
                m_lastKind = slot;
            }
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
            m_after[m_lastKind] = slot;
            m_lastKind = slot;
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
    void Hand();

    // Waits until every batch handed is written (or dropped after a failure), ends the thread
    // and closes the file; the write's failure, if there was one.
    std::optional<profile_file::WriteProblem> Finish();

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

    // Everything of a frame record's line but its times. A field that LineFrame gains and that
    // its line shows must be kept here too (and in Shape or Holds): the size stands guard.
    static_assert(sizeof(decode::LineFrame) == 360, "LineFrame changed: does KindHead hold all its line shows?");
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
    static std::uint64_t ReadNumber(const char*& p);
    static std::int64_t ReadSigned(const char*& p);

    void Run();

    // Reads the line at `p` (leaving `p` after it) and appends it to `out`.
    void Format(const char*& p, std::string& out);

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
    line_log::WallClockTexts m_clock;
    std::array<line_log::JsonParts, kKinds> m_parts;
    std::int64_t m_writtenTimeNs = 0;  // the time of the line before
};
