#include "posix_line.h"

#include <QSerialPort>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/inotify.h>
#endif
#include <termios.h>
#include <unistd.h>

namespace monitor {

namespace {

speed_t SpeedConstant(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B9600;
    }
}

void MakeRaw(termios& t)
{
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CSIZE | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

// The device the monitor reads. A serial device is held by Qt SerialPort's lock, the one
// the dialog and brenlo-send take (a lock file and an exclusive open), so that neither
// opens it while the monitor reads it, and the port closes it; other paths are the
// monitor's own.
struct Device {
    int fd = -1;
    bool terminal = false;
    std::unique_ptr<QSerialPort> lock;

    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    ~Device() { Close(); }
    void Close()
    {
        if (lock)
            lock->close();
        else if (fd >= 0)
            close(fd);
        lock.reset();
        fd = -1;
    }
};

enum class Locked { Yes, Held, NotSerial };

// Takes the serial device's lock; Held: another program holds it (its lock file or an
// exclusive open). NotSerial also covers a device Qt cannot open at all: the plain open then
// says why.
Locked TakeLock(const MonitorOptions& o, Device& device)
{
    struct stat st {};
    if (stat(o.device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return Locked::NotSerial;
    auto port = std::make_unique<QSerialPort>(QString::fromLocal8Bit(o.device.c_str()));
    port->setBaudRate(o.baud);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (port->open(o.answer ? QIODevice::ReadWrite : QIODevice::ReadOnly)) {
        device.fd = static_cast<int>(port->handle());
        device.lock = std::move(port);
        return Locked::Yes;
    }
    // Qt says "permission" both for a device we may not open and for one that is held; only
    // the first shows in the device file's permissions.
    const int access = o.answer ? R_OK | W_OK : R_OK;
    if (port->error() == QSerialPort::PermissionError && ::access(o.device.c_str(), access) == 0)
        return Locked::Held;
    return Locked::NotSerial;
}

// 8N1, no flow control; read-only unless answering. A path that is not a terminal is read as
// it is. A serial device another program holds is refused unless --shared.
bool OpenDevice(const MonitorOptions& o, Device& device)
{
    const Locked locked = TakeLock(o, device);
    if (locked == Locked::Held && !o.shared) {
        std::fprintf(stderr,
                     "brenlo-monitor: cannot open %s: busy: in use by another program (the dialog or brenlo-send); "
                     "--shared reads it anyway\n",
                     o.device.c_str());
        return false;
    }
    if (locked == Locked::Held)
        std::fprintf(stderr,
                     "brenlo-monitor: warning: %s is in use by another program; what the monitor reads, that "
                     "program does not get, its answers among them\n",
                     o.device.c_str());
    if (locked != Locked::Yes) {
        device.fd = open(o.device.c_str(), (o.answer ? O_RDWR : O_RDONLY) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (device.fd < 0) {
            std::fprintf(stderr, "brenlo-monitor: cannot open %s: %s\n", o.device.c_str(), std::strerror(errno));
            return false;
        }
    }
    fcntl(device.fd, F_SETFL, fcntl(device.fd, F_GETFL) | O_NONBLOCK);
    termios t{};
    device.terminal = tcgetattr(device.fd, &t) == 0;
    if (device.terminal) {
        MakeRaw(t);
        cfsetispeed(&t, SpeedConstant(o.baud));
        cfsetospeed(&t, SpeedConstant(o.baud));
        if (tcsetattr(device.fd, TCSANOW, &t) != 0) {
            std::fprintf(stderr, "brenlo-monitor: cannot set %d 8N1 on %s: %s\n", o.baud, o.device.c_str(),
                         std::strerror(errno));
            return false;
        }
    }
    return true;
}

// The master side of a new pseudo-terminal pair; `slave` receives the path a sender opens.
// The monitor opens the slave itself only for a moment after a sender has gone (to drop what
// it left unread), so the master reports a hang-up only once a sender has opened and closed it.
int OpenVirtualLine(std::string& slave)
{
    const int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
        std::fprintf(stderr, "brenlo-monitor: cannot create a virtual line: %s\n", std::strerror(errno));
        if (fd >= 0)
            close(fd);
        return -1;
    }
    const char* name = ptsname(fd);
    if (!name) {
        std::fprintf(stderr, "brenlo-monitor: cannot name the virtual line: %s\n", std::strerror(errno));
        close(fd);
        return -1;
    }
    slave = name;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    // Settings made through the master apply to the slave: without raw mode a sender that
    // does not set up the line itself would have 0A turned into 0D 0A on the way.
    termios t{};
    if (tcgetattr(fd, &t) == 0) {
        MakeRaw(t);
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

// The line read through poll: a device, a file, or the master of the virtual line. Reads
// wake at once on Ctrl-C and SIGTERM (StopWakeFd).
class PosixLine : public MonitorLine {
public:
    PosixLine(const MonitorOptions& options, std::string slave) : m_options(options), m_slave(std::move(slave))
    {
#if defined(__linux__)
        // The next sender's open of the virtual line's slave, told at once; elsewhere the
        // wait for it looks every 10 ms.
        if (options.stay) {
            m_opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (m_opens >= 0 && inotify_add_watch(m_opens, m_slave.c_str(), IN_OPEN) < 0) {
                close(m_opens);
                m_opens = -1;
            }
        }
#endif
    }
    ~PosixLine() override
    {
        if (m_opens >= 0)
            close(m_opens);
    }

    Device& device() { return m_device; }

    Read ReadInto(MonitorSession& session, int waitMs) override;
    void WriteAnswer(const DueAnswer& answer) override;

private:
    const std::string& Name() const { return m_options.virtualLine ? m_slave : m_options.device; }
    Read AwaitSender();
    bool SenderPresent() const;
    void DiscardUnread() const;

    const MonitorOptions& m_options;
    std::string m_slave; // the virtual line's path for senders
    Device m_device;
    int m_opens = -1;    // inotify: opens of the slave
    bool m_senderGone = false;
};

MonitorLine::Read PosixLine::ReadInto(MonitorSession& session, int waitMs)
{
    if (m_senderGone)
        return AwaitSender();
    pollfd fds[2] = {{m_device.fd, POLLIN, 0}, {StopWakeFd(), POLLIN, 0}};
    const int ready = poll(fds, 2, waitMs);
    if (ready < 0 && errno != EINTR) {
        std::fprintf(stderr, "brenlo-monitor: poll failed: %s\n", std::strerror(errno));
        return Read::Failed;
    }
    if (ready > 0 && (fds[1].revents & POLLIN))
        return Read::Stopped;
    if (ready <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
        return Read::Nothing;
    // Data left by a sender that has already closed is read before the hang-up counts.
    std::uint8_t buffer[4096];
    const ssize_t n = read(m_device.fd, buffer, sizeof buffer);
    if (n > 0) {
        session.OnBytes({buffer, static_cast<std::size_t>(n)});
        return Read::Bytes;
    }
    if (n == 0) {
        // The end of a file or FIFO; a terminal reads nothing once its device has gone.
        if (m_options.virtualLine || !m_device.terminal)
            return Read::Ended;
        std::fprintf(stderr, "brenlo-monitor: %s has gone away\n", m_options.device.c_str());
        return Read::Failed;
    }
    if (errno == EIO && m_options.virtualLine) {
        if (!m_options.stay)
            return Read::Ended;
        // What the monitor wrote and the sender did not read would wait in the slave for
        // whoever opens it next: it goes before the next sender can come.
        DiscardUnread();
        std::fprintf(stderr, "brenlo-monitor: the sender closed %s; waiting for the next one\n", m_slave.c_str());
        m_senderGone = true;
        return Read::SenderGone;
    }
    if (errno == EAGAIN || errno == EINTR)
        return Read::Nothing;
    std::fprintf(stderr, "brenlo-monitor: reading %s failed: %s\n", Name().c_str(), std::strerror(errno));
    return Read::Failed;
}

// --stay: the master keeps reporting the hang-up until a new sender opens the slave.
MonitorLine::Read PosixLine::AwaitSender()
{
    for (;;) {
        if (m_opens >= 0) {
            char events[4096];
            while (read(m_opens, events, sizeof events) > 0) {
            }
        }
        if (SenderPresent()) {
            m_senderGone = false;
            return Read::Nothing;
        }
        // An open after the look above is in the inotify queue already, so poll sees it.
        pollfd fds[2] = {{m_opens, POLLIN, 0}, {StopWakeFd(), POLLIN, 0}};
        if (poll(fds, 2, m_opens >= 0 ? -1 : 10) > 0 && (fds[1].revents & POLLIN))
            return Read::Stopped;
    }
}

bool PosixLine::SenderPresent() const
{
    pollfd line{m_device.fd, POLLIN, 0};
    return poll(&line, 1, 0) >= 0 && ((line.revents & POLLIN) || !(line.revents & POLLHUP));
}

void PosixLine::DiscardUnread() const
{
    const int slave = open(m_slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0)
        return;
    tcflush(slave, TCIFLUSH);
    close(slave);
}

// Each answer is written whole. The line is non-blocking; a line that takes nothing for half
// a second (nobody reads the other end) loses the answer, with a message.
void PosixLine::WriteAnswer(const DueAnswer& due)
{
    const auto& answer = due.bytes;
    std::size_t done = 0;
    while (done < answer.size()) {
        const ssize_t n = write(m_device.fd, answer.data() + done, answer.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        pollfd out{m_device.fd, POLLOUT, 0};
        if (n < 0 && (errno == EAGAIN || errno == EINTR) && poll(&out, 1, 500) > 0 && (out.revents & POLLOUT))
            continue;
        std::fprintf(stderr, "brenlo-monitor: an answer could not be written: %s\n",
                     n < 0 ? std::strerror(errno) : "the line takes nothing");
        return;
    }
}

} // namespace

std::unique_ptr<MonitorLine> OpenPosixLine(const MonitorOptions& options, MonitorSession& session)
{
    std::string slave;
    int master = -1;
    if (options.virtualLine && (master = OpenVirtualLine(slave)) < 0)
        return nullptr;
    auto line = std::make_unique<PosixLine>(options, slave);
    if (options.virtualLine) {
        line->device().fd = master;
        line->device().terminal = true;
        session.PrintNotice("virtual_line", "virtual line", slave.c_str());
        std::fprintf(stderr, "brenlo-monitor: open %s to send; waiting for a sender\n", slave.c_str());
        return line;
    }
    if (!OpenDevice(options, line->device()))
        return nullptr;
    std::fprintf(stderr, "brenlo-monitor: reading %s at %d 8N1\n", options.device.c_str(), options.baud);
    return line;
}

} // namespace monitor
