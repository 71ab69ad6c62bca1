#pragma once
// A pseudo-terminal pair standing in for a serial adapter: the layer under test opens the
// slave device like any serial port, the test reads what arrives at the master end.

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using Bytes = std::vector<std::uint8_t>;

class PtyPair {
public:
    PtyPair()
    {
        char name[PATH_MAX];
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            std::abort();
        m_device = name;
    }
    ~PtyPair()
    {
        CloseMaster();
        ::close(m_slave);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& device() const { return m_device; }

    // What a pulled USB adapter looks like to the program: every later write is refused.
    void CloseMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    // What the far end sends: `bytes` written at the master end.
    bool Write(const Bytes& bytes) const
    {
        return ::write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }

    // Reads until `count` bytes have arrived or `timeout` has passed without them.
    Bytes Read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(2)) const
    {
        Bytes out;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (out.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{m_master, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            std::uint8_t buf[4096];
            const ssize_t n = ::read(m_master, buf, std::min(sizeof buf, count - out.size()));
            if (n <= 0)
                break;
            out.insert(out.end(), buf, buf + n);
        }
        return out;
    }

    // Everything that arrives until the line has been quiet for `quiet`.
    Bytes ReadAll(std::chrono::milliseconds quiet = std::chrono::milliseconds(50)) const
    {
        Bytes out;
        for (;;) {
            Bytes more = Read(SIZE_MAX, quiet);
            if (more.empty())
                return out;
            out.insert(out.end(), more.begin(), more.end());
        }
    }

    // The line settings as the device has them now.
    termios Attributes() const
    {
        termios t{};
        ::tcgetattr(m_slave, &t);
        return t;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_device;
};
