#pragma once
// The test's end of a line to brenlo-monitor --answer, on each kind of line the camera model
// answers on: "pty" (--device on the slave of a pseudo-terminal pair), "tcp" and "visca-ip"
// (--listen on loopback, VISCA over IP after its RESET). BRENLO_MONITOR_PATH names the program.

#include "child_process.h"
#include "frame_decoder.h"
#include "hex_bytes.h"
#include "inquiry_tables.h"
#include "listening.h"
#include "positions.h"
#include "pty_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The test's end of a line to the camera: writes a message, reads whole answers.
class CameraLine {
public:
    using Clock = std::chrono::steady_clock;

    CameraLine(const std::string& kind, std::vector<std::string> options) : m_kind(kind)
    {
        options.insert(options.begin(), "--answer");
        if (kind == "pty") {
            m_pty = std::make_unique<PtyLine>(PtyLine::Options{.raw = true});
            options.insert(options.begin(), {"--device", m_pty->SlavePath()});
            m_monitor = std::make_unique<ChildProcess>(BRENLO_MONITOR_PATH, options);
            m_ready = m_monitor->ReadErrorLine().has_value();  // "reading ...": the device is open
            return;
        }
        m_listening = std::make_unique<Listening>(kind, options);
        m_fd = Connect(m_listening->Port(), kind == "visca-ip" ? SOCK_DGRAM : SOCK_STREAM);
        m_ready = m_fd >= 0;
        if (m_ready && kind == "visca-ip") {
            m_ready = ::Send(m_fd, Hex("02 00 00 01 00 00 00 00 01"))                // RESET
                      && Receive(m_fd, 1) == Hex("02 01 00 01 00 00 00 00 01");
        }
    }
    ~CameraLine()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Ready() const { return m_ready; }

    bool Send(const Bytes& message)
    {
        if (m_pty)
            return m_pty->Write(message);
        return ::Send(m_fd, OnLine(m_kind, BytesToHexText(message), ++m_sequence));
    }

    // The next answer within `quiet`: a VISCA message to its FF, or a PELCO-D frame of 7.
    std::optional<Bytes> Next(std::chrono::milliseconds quiet = std::chrono::milliseconds(1500))
    {
        if (m_kind == "visca-ip") {
            const Bytes d = Receive(m_fd, 1, static_cast<int>(quiet.count()));
            if (d.size() < 8)
                return std::nullopt;
            return Bytes(d.begin() + 8, d.end());
        }
        // A stream may bring more than one answer in one read: what is left waits in m_held.
        const auto byte = [&](std::chrono::milliseconds wait) -> std::optional<std::uint8_t> {
            if (m_held.empty())
                m_held = m_pty ? m_pty->Read(1, wait) : Receive(m_fd, 1, static_cast<int>(wait.count()));
            if (m_held.empty())
                return std::nullopt;
            const std::uint8_t b = m_held.front();
            m_held.erase(m_held.begin());
            return b;
        };
        Bytes message;
        while (message.empty() || (message[0] == 0xFF ? message.size() < 7 : message.back() != 0xFF)) {
            const auto b = byte(message.empty() ? quiet : std::chrono::milliseconds(2000));
            if (!b)
                return std::nullopt;
            message.push_back(*b);
        }
        return message;
    }

    // Sends a command and reads its answers up to its completion or error; its completion's
    // arrival in `completedAt`.
    std::vector<std::string> Command(const std::string& text, Clock::time_point* completedAt = nullptr)
    {
        std::vector<std::string> answers;
        EXPECT_TRUE(Send(Hex(text))) << text;
        while (const auto a = Next()) {
            answers.push_back(BytesToHexText(*a));
            if (a->size() >= 3 && ((*a)[1] & 0xF0) != 0x40) {
                if (completedAt)
                    *completedAt = Clock::now();
                break;
            }
        }
        return answers;
    }

    // Where the camera says it is: the position inquiries of `protocol` asked one by one.
    // Nothing when one of them went unanswered.
    std::optional<decode::Position> Where(decode::LineProtocol protocol)
    {
        decode::Position p;
        for (const InquiryRow* row : decode::PositionInquiries(protocol)) {
            const Bytes question = Hex(row->text);
            EXPECT_TRUE(Send(question));
            const auto answer = Next();
            if (!answer)
                return std::nullopt;
            std::vector<decode::LineFrame> records;
            decode::FrameDecoder decoder([&](const decode::LineFrame& f) { records.push_back(f); });
            decoder.Feed(*answer, 0);
            decoder.Flush();
            EXPECT_EQ(records.size(), 1u);
            EXPECT_TRUE(!records.empty() && decode::ReadPosition(records[0], question, p)) << BytesToHexText(*answer);
        }
        return p;
    }

private:
    std::string m_kind;
    std::unique_ptr<PtyLine> m_pty;
    std::unique_ptr<ChildProcess> m_monitor;
    std::unique_ptr<Listening> m_listening;
    int m_fd = -1;
    int m_sequence = 0;
    bool m_ready = false;
    Bytes m_held;
};
