#pragma once
// The far end of a UDP or VISCA-over-IP line: a real UDP socket on 127.0.0.1 served by a
// thread of the test, which records every datagram with its arrival time and answers as a
// camera would when asked to.

#include "hex_bytes.h"
#include "loopback.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class DatagramPeer {
public:
    using Clock = std::chrono::steady_clock;
    enum class Answers {
        Nothing,  // a peer that never answers
        Reset,    // the control reply to RESET
        Camera,   // that, and acknowledge then completion for every VISCA command
        NotAReset,  // RESET answered with what is no control reply 01: a reply datagram 01 11
                    // whose payload is 01, a control error 0F 01, and a control reply 0F 01
    };
    struct Datagram {
        Bytes bytes;
        Clock::time_point at;        // when it was read: late on a loaded machine, never early
        Clock::time_point earliest;  // the socket was seen empty until then
    };

    // `dropFirst`: datagrams taken in and recorded but not answered, as lost on the way.
    explicit DatagramPeer(Answers answers, int dropFirst = 0)
        : m_answers(answers), m_dropFirst(dropFirst)
    {
        m_fd = BoundLoopbackSocket(SOCK_DGRAM, m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~DatagramPeer()
    {
        Close();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DatagramPeer(const DatagramPeer&) = delete;
    DatagramPeer& operator=(const DatagramPeer&) = delete;

    int Port() const { return m_port; }
    std::string Url(const std::string& scheme) const { return scheme + "://127.0.0.1:" + std::to_string(m_port); }

    // Waits until `count` datagrams have arrived in all (at most 20 s) and returns all of them.
    std::vector<Datagram> WaitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        m_arrived.wait_for(lock, timeout, [&] { return m_received.size() >= count; });
        return m_received;
    }
    // Everything so far, after a short quiet time for stragglers.
    std::vector<Datagram> All()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::lock_guard lock(m_mutex);
        return m_received;
    }

    // Stops serving: from now on the port answers "port unreachable". The socket keeps the
    // port, connected to itself so that no one else's datagram reaches it, and no other
    // program can take the port and answer in its place.
    void Close()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        const sockaddr_in self = LoopbackAddress(m_port);
        if (m_fd >= 0)
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&self), sizeof self);
    }

private:
    void Serve()
    {
        constexpr std::chrono::milliseconds kLook(20);
        Clock::time_point emptyUntil = Clock::now();
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            const auto looked = Clock::now();
            const int ready = ::poll(&p, 1, static_cast<int>(kLook.count()));
            if (ready == 0)
                emptyUntil = std::max(emptyUntil, looked + kLook);  // nothing the whole wait
            if (ready <= 0)
                continue;
            std::uint8_t buffer[2048];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0)
                continue;
            Bytes d(buffer, buffer + n);
            {
                const std::lock_guard lock(m_mutex);
                m_received.push_back({d, Clock::now(), emptyUntil});
            }
            m_arrived.notify_all();
            Answer(d, from);
        }
    }

    // Replies carry the sequence number of the datagram they answer (bytes 4 to 7).
    void Answer(const Bytes& d, const sockaddr_in& to)
    {
        if (m_answers == Answers::Nothing || d.size() < 9 || m_dropFirst-- > 0)
            return;
        auto reply = [&](std::uint8_t type0, std::uint8_t type1, Bytes payload) {
            Bytes r{type0, type1, 0x00, static_cast<std::uint8_t>(payload.size()), d[4], d[5], d[6], d[7]};
            r.insert(r.end(), payload.begin(), payload.end());
            ::sendto(m_fd, r.data(), r.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        };
        if (d[0] == 0x02 && d[1] == 0x00 && d[8] == 0x01 && m_answers == Answers::NotAReset) {
            reply(0x01, 0x11, {0x01});
            reply(0x02, 0x00, {0x0F, 0x01});
            reply(0x02, 0x01, {0x0F, 0x01});
        } else if (d[0] == 0x02 && d[1] == 0x00 && d[8] == 0x01)
            reply(0x02, 0x01, {0x01});
        else if (m_answers == Answers::Camera && d[0] == 0x01 && d[1] == 0x00) {
            reply(0x01, 0x11, {0x90, 0x41, 0xFF});
            reply(0x01, 0x11, {0x90, 0x51, 0xFF});
        }
    }

    Answers m_answers;
    int m_dropFirst;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Datagram> m_received;
};
