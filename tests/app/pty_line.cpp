#include "pty_line.h"

#include "hex_command.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyLine::PtyLine()
{
    char name[128] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_slavePath = name;
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_reader = std::thread([this] { Read(); });
}

PtyLine::~PtyLine()
{
    Pull();
    if (m_slave >= 0)
        close(m_slave);
}

void PtyLine::Pull()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    if (m_reader.joinable())
        m_reader.join();
    if (m_master >= 0)
        close(m_master);
    m_master = -1;
}

void PtyLine::Read()
{
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                return;
        }
        pollfd fd{m_master, POLLIN, 0};
        if (poll(&fd, 1, 5) <= 0 || !(fd.revents & POLLIN))
            continue;
        std::uint8_t buffer[256];
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        const auto now = Clock::now();
        std::lock_guard lock(m_mutex);
        m_bytes.insert(m_bytes.end(), buffer, buffer + n);
        m_times.insert(m_times.end(), static_cast<std::size_t>(n), now);
    }
}

bool PtyLine::WaitFor(std::size_t count)
{
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_bytes.size() >= count)
                return true;
        }
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string PtyLine::Take(std::size_t count)
{
    WaitFor(count);
    return TakeAll();
}

std::string PtyLine::TakeAll()
{
    // Whatever was written has reached the terminal's buffer; wait until the reader has
    // drained it, then a little longer for its last chunk to be stored.
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    int pending = 0;
    while (m_master >= 0 && ioctl(m_master, FIONREAD, &pending) == 0 && pending > 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    std::lock_guard lock(m_mutex);
    const std::string text = BytesToHexText(m_bytes);
    m_bytes.clear();
    m_times.clear();
    return text;
}

PtyLine::Clock::time_point PtyLine::ArrivalOf(std::size_t index) const
{
    std::lock_guard lock(m_mutex);
    return index < m_times.size() ? m_times[index] : Clock::time_point{};
}

int PtyLine::Baud() const
{
    termios t{};
    if (tcgetattr(m_slave, &t) != 0)
        return -1;
    switch (cfgetospeed(&t)) {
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
    if (tcgetattr(m_slave, &t) != 0)
        return false;
    return (t.c_cflag & CSIZE) == CS8 && !(t.c_cflag & PARENB) && !(t.c_cflag & CSTOPB) &&
           !(t.c_cflag & CRTSCTS) && !(t.c_iflag & (IXON | IXOFF));
}
