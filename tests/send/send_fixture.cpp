#include "send_fixture.h"

#include "hex_command.h"
#include "profile.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace send_test {

std::vector<QJsonObject> SendRun::Json() const
{
    std::vector<QJsonObject> objects;
    for (const std::string& line : lines) {
        QJsonParseError e{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &e);
        EXPECT_EQ(e.error, QJsonParseError::NoError) << line;
        objects.push_back(doc.object());
    }
    return objects;
}

SendProcess::SendProcess(const std::vector<std::string>& args) : process_(BRENLO_SEND_PATH, args) {}

SendRun SendProcess::Finish(milliseconds timeout)
{
    SendRun run;
    run.status = process_.WaitExit(timeout);
    while (auto line = process_.ReadLine(milliseconds(1000)))
        run.lines.push_back(*line);
    run.error = process_.RemainingError();
    return run;
}

SendRun RunSend(const std::vector<std::string>& args, milliseconds timeout)
{
    return SendProcess(args).Finish(timeout);
}

ScratchSettings::ScratchSettings(const std::string& protocol)
    : path_(dir_.filePath(QStringLiteral("system.ini")).toStdString())
{
    EXPECT_TRUE(WriteProfileValue(path_, "videoparam", "ytxy", protocol));
}

void ScratchSettings::MapPort(const std::string& port, const std::string& line)
{
    EXPECT_TRUE(WriteProfileValue(path_, "ports", port, line));
}

MonitorLine::MonitorLine(std::vector<std::string> options)
    : process_(BRENLO_MONITOR_PATH, [&] {
          std::vector<std::string> args{"--virtual", "--json"};
          args.insert(args.end(), options.begin(), options.end());
          return args;
      }())
{
    const auto first = process_.ReadLine();
    EXPECT_TRUE(first.has_value()) << process_.RemainingError();
    if (first)
        path_ = monitor_test::VirtualLinePath(*first);
}

MonitorLine::Heard MonitorLine::ToEnd()
{
    Heard heard;
    EXPECT_EQ(process_.WaitExit(milliseconds(5000)), 0);
    while (auto line = process_.ReadLine(milliseconds(1000))) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
        (o["answer"].toBool() ? heard.answered : heard.received).push_back(o["bytes"].toString().toStdString());
    }
    return heard;
}

DeviceLine::DeviceLine()
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return;
    }
    slave_ = ptsname(master_);
    termios t{};
    if (tcgetattr(master_, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
    }
}

DeviceLine::~DeviceLine() { CloseMaster(); }

std::vector<std::uint8_t> DeviceLine::Read(std::size_t count, milliseconds quiet)
{
    // Until the program has opened the slave the master reports a hang-up: keep looking.
    std::vector<std::uint8_t> got;
    auto deadline = std::chrono::steady_clock::now() + quiet;
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        if (!(p.revents & POLLIN)) {
            usleep(2000);
            continue;
        }
        std::uint8_t buf[256];
        const ssize_t n = read(master_, buf, std::min(sizeof buf, count - got.size()));
        if (n <= 0) {
            usleep(2000);  // the program has closed the slave
            continue;
        }
        got.insert(got.end(), buf, buf + n);
        deadline = std::chrono::steady_clock::now() + quiet;
    }
    return got;
}

bool DeviceLine::Write(const std::string& hex)
{
    const auto bytes = Hex(hex);
    return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void DeviceLine::CloseMaster()
{
    if (master_ >= 0)
        close(master_);
    master_ = -1;
}

std::vector<std::uint8_t> Hex(const std::string& text)
{
    CommandFrame frame;
    HexTextToBytes(text, frame);
    return frame;
}

} // namespace send_test
