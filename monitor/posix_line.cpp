#include "posix_line.h"

#include <QSerialPort>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace monitor {

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// SIGINT and SIGTERM wake the poll loop through a pipe; a closed standard output, and one
// that meets a file-size limit, is an error on write rather than a signal.
bool InstallSignalPipe()
{
    if (pipe(g_signalPipe) != 0)
        return false;
    for (const int fd : g_signalPipe) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
}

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
// The monitor never opens the slave itself, so the master reports a hang-up only once a
// sender has opened and closed it.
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

// --answer: writes each answer due now whole. The line is non-blocking; a line that takes
// nothing for half a second (nobody reads the other end) loses the answer, with a message.
void WriteDueAnswers(int fd, MonitorSession& session)
{
    for (const DueAnswer& due : session.TakeDueAnswers()) {
        const auto& answer = due.bytes;
        std::size_t done = 0;
        while (done < answer.size()) {
            const ssize_t n = write(fd, answer.data() + done, answer.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            pollfd out{fd, POLLOUT, 0};
            if (n < 0 && (errno == EAGAIN || errno == EINTR) && poll(&out, 1, 500) > 0 && (out.revents & POLLOUT))
                continue;
            std::fprintf(stderr, "brenlo-monitor: an answer could not be written: %s\n",
                         n < 0 ? std::strerror(errno) : "the line takes nothing");
            break;
        }
    }
}

bool SignalArrived(const pollfd& p)
{
    if (!(p.revents & POLLIN))
        return false;
    char drain[16];
    while (read(p.fd, drain, sizeof drain) > 0) {
    }
    return true;
}

enum class Waited { SenderBack, Signal };

// --stay: the sender has gone; the master keeps reporting the hang-up until a new sender
// opens the slave, so look every 10 ms instead of spinning.
Waited WaitForNextSender(int fd, const pollfd& sig)
{
    for (;;) {
        pollfd s = sig;
        if (poll(&s, 1, 10) > 0 && SignalArrived(s))
            return Waited::Signal;
        pollfd line{fd, POLLIN, 0};
        if (poll(&line, 1, 0) >= 0 && ((line.revents & POLLIN) || !(line.revents & POLLHUP)))
            return Waited::SenderBack;
    }
}

} // namespace

int RunPosixMonitor(const MonitorOptions& options, MonitorSession& session)
{
    if (!InstallSignalPipe()) {
        std::fprintf(stderr, "brenlo-monitor: cannot set up signal handling: %s\n", std::strerror(errno));
        return 1;
    }
    std::string slave;
    Device device;
    if (options.virtualLine) {
        device.fd = OpenVirtualLine(slave);
        device.terminal = true;
    } else if (!OpenDevice(options, device)) {
        return 1;
    }
    const int fd = device.fd;
    const bool terminal = device.terminal;
    if (fd < 0)
        return 1;
    if (options.virtualLine) {
        session.PrintNotice("virtual_line", "virtual line", slave.c_str());
        std::fprintf(stderr, "brenlo-monitor: open %s to send; waiting for a sender\n", slave.c_str());
    } else {
        std::fprintf(stderr, "brenlo-monitor: reading %s at %d 8N1\n", options.device.c_str(), options.baud);
    }

    int status = 0;
    std::uint8_t buffer[4096];
    while (session.OutputOk()) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {g_signalPipe[0], POLLIN, 0}};
        const int ready = poll(fds, 2, session.IdleWaitMs());
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "brenlo-monitor: poll failed: %s\n", std::strerror(errno));
            status = 3;
            break;
        }
        if (ready > 0 && SignalArrived(fds[1]))
            break;
        bool hungUp = false;
        bool gotBytes = false;
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            // Data left by a sender that has already closed is read before the hang-up counts.
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                session.OnBytes({buffer, static_cast<std::size_t>(n)});
                gotBytes = true;
            } else if (n == 0) {
                // The end of a file or FIFO; a terminal reads nothing once its device has gone.
                if (!options.virtualLine && terminal) {
                    std::fprintf(stderr, "brenlo-monitor: %s has gone away\n", options.device.c_str());
                    status = 3;
                }
                break;
            } else if (errno == EIO && options.virtualLine) {
                hungUp = true;
            } else if (errno != EAGAIN && errno != EINTR) {
                std::fprintf(stderr, "brenlo-monitor: reading %s failed: %s\n",
                             options.virtualLine ? slave.c_str() : options.device.c_str(), std::strerror(errno));
                status = 3;
                break;
            }
        }
        if (!gotBytes)
            session.OnQuiet();
        WriteDueAnswers(fd, session);
        if (!session.OutputOk())
            break;
        if (hungUp) {
            if (!options.stay)
                break;
            session.Finish();
            if (WaitForNextSender(fd, fds[1]) == Waited::Signal)
                break;
        }
    }
    session.Finish();
    return status;
}

} // namespace monitor
