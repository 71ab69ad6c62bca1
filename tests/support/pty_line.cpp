#include "pty_line.h"

#include "hex_command.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <pty.h>
#include <unistd.h>

namespace {

// However the bytes come, no wait for them lasts longer than this.
constexpr std::chrono::seconds kLongestWait(30);
constexpr std::chrono::seconds kLongestReadAll(10);

} // namespace

PtyLine::PtyLine()
    : PtyLine(Options{})
{
}

PtyLine::PtyLine(Options options)
    : m_background(options.readInBackground)
{
    char name[PATH_MAX] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "no pseudo-terminal: %s\n", std::strerror(errno));
        m_master = m_slave = -1;
        return;
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_slavePath = name;
    termios t{};
    if (options.raw && ::tcgetattr(m_master, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(m_master, TCSANOW, &t);
    }
    if (m_background)
        m_reader = std::thread([this] {
            while (!m_stop)
                Pump(milliseconds(5));
        });
}

PtyLine::~PtyLine()
{
    Pull();
    if (m_slave >= 0)
        ::close(m_slave);
}

void PtyLine::Pull()
{
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

std::size_t PtyLine::WaitingAtSlave() const
{
    int count = 0;
    return m_slave >= 0 && ::ioctl(m_slave, FIONREAD, &count) == 0 ? static_cast<std::size_t>(count) : 0;
}

bool PtyLine::WaitUntilReadableAtSlave(std::size_t count, milliseconds timeout) const
{
    const auto end = Clock::now() + std::min<Clock::duration>(timeout, kLongestWait);
    while (WaitingAtSlave() < count) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

bool PtyLine::Write(const Bytes& bytes)
{
    return m_master >= 0 && ::write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

bool PtyLine::Write(std::string_view hex)
{
    return Write(Hex(std::string(hex)));
}

bool PtyLine::Pump(milliseconds timeout)
{
    if (m_master < 0)
        return false;
    pollfd p{m_master, POLLIN, 0};
    const milliseconds wait(std::max<milliseconds::rep>(timeout.count(), 0));
    const auto looked = Clock::now();
    const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    if (ready == 0) {
        // Nothing came for the whole wait, which began after `looked`.
        m_emptyUntil = std::max(m_emptyUntil, looked + wait);
        return false;
    }
    if (ready < 0)
        return false;
    if (!(p.revents & POLLIN)) {
        // A hang-up: no one has the slave open. Look again shortly.
        m_emptyUntil = std::max(m_emptyUntil, looked);
        std::this_thread::sleep_for(milliseconds(2));
        return false;
    }
    std::uint8_t buffer[4096];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0)
        return false;
    Append(buffer, static_cast<std::size_t>(n), Clock::now(), m_emptyUntil);
    return true;
}

void PtyLine::Append(const std::uint8_t* data, std::size_t n, Clock::time_point at, Clock::time_point earliest)
{
    {
        std::lock_guard lock(m_mutex);
        m_bytes.insert(m_bytes.end(), data, data + n);
        m_times.insert(m_times.end(), n, at);
        m_earliest.insert(m_earliest.end(), n, earliest);
    }
    m_arrived.notify_all();
}

void PtyLine::Gather(std::size_t count, milliseconds quiet, Clock::time_point end)
{
    std::unique_lock lock(m_mutex);
    auto deadline = std::min(Clock::now() + quiet, end);
    std::size_t held = m_bytes.size();
    while (m_bytes.size() < count) {
        const auto now = Clock::now();
        if (m_bytes.size() > held) {
            held = m_bytes.size();
            deadline = std::min(now + quiet, end);
        }
        if (now >= deadline)
            return;
        if (m_background) {
            m_arrived.wait_until(lock, deadline);
        } else {
            lock.unlock();
            const bool got = Pump(std::chrono::ceil<milliseconds>(deadline - now));
            lock.lock();
            if (!got && m_master < 0)
                return;
        }
    }
}

Bytes PtyLine::TakeFront(std::size_t count)
{
    std::lock_guard lock(m_mutex);
    const std::size_t n = std::min(count, m_bytes.size());
    Bytes front(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(n));
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(n));
    m_times.erase(m_times.begin(), m_times.begin() + static_cast<std::ptrdiff_t>(n));
    m_earliest.erase(m_earliest.begin(), m_earliest.begin() + static_cast<std::ptrdiff_t>(n));
    return front;
}

Bytes PtyLine::Read(std::size_t count, milliseconds quiet)
{
    Gather(count, quiet, Clock::now() + kLongestWait);
    return TakeFront(count);
}

Bytes PtyLine::ReadAll(milliseconds quiet)
{
    Gather(SIZE_MAX, quiet, Clock::now() + kLongestReadAll);
    return TakeFront(SIZE_MAX);
}

bool PtyLine::WaitFor(std::size_t count, milliseconds timeout)
{
    Gather(count, timeout, Clock::now() + timeout);
    std::lock_guard lock(m_mutex);
    return m_bytes.size() >= count;
}

std::string PtyLine::Take(std::size_t count)
{
    WaitFor(count);
    return TakeAll();
}

std::string PtyLine::TakeAll()
{
    return BytesToHexText(ReadAll(milliseconds(40)));
}

PtyLine::Clock::time_point PtyLine::ArrivalOf(std::size_t index) const
{
    std::lock_guard lock(m_mutex);
    return index < m_times.size() ? m_times[index] : Clock::time_point{};
}

PtyLine::Clock::time_point PtyLine::EarliestArrivalOf(std::size_t index) const
{
    std::lock_guard lock(m_mutex);
    return index < m_earliest.size() ? m_earliest[index] : Clock::time_point{};
}

termios PtyLine::Attributes() const
{
    termios t{};
    ::tcgetattr(m_slave, &t);
    return t;
}

int PtyLine::Baud() const
{
    termios t{};
    if (::tcgetattr(m_slave, &t) != 0)
        return -1;
    switch (::cfgetospeed(&t)) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B115200: return 115200;
    default: return 0;
    }
}

bool PtyLine::Is8N1WithoutFlowControl() const
{
    termios t{};
    if (::tcgetattr(m_slave, &t) != 0)
        return false;
    return (t.c_cflag & CSIZE) == CS8 && !(t.c_cflag & PARENB) && !(t.c_cflag & CSTOPB) &&
           !(t.c_cflag & CRTSCTS) && !(t.c_iflag & (IXON | IXOFF));
}
