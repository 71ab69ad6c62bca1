#include "monitor_process.h"

#include "hex_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace monitor_test {

MonitorProcess::MonitorProcess(const std::string& program, const std::vector<std::string>& args,
                               const std::string& outputPath)
{
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputPath.empty())
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
    if (!outputPath.empty())
        CloseOutput();
    if (rc != 0) {
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(rc);
    }
}

MonitorProcess::~MonitorProcess()
{
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        int st = 0;
        waitpid(pid_, &st, 0);
    }
    if (out_ >= 0)
        close(out_);
    if (err_ >= 0)
        close(err_);
}

std::optional<std::string> MonitorProcess::ReadLineFrom(int fd, std::string& pending, milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto nl = pending.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return std::nullopt;
        pending.append(buf, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> MonitorProcess::ReadLine(milliseconds timeout)
{
    if (out_ < 0)
        return std::nullopt;
    return ReadLineFrom(out_, outPending_, timeout);
}

std::optional<std::string> MonitorProcess::ReadErrorLine(milliseconds timeout)
{
    return ReadLineFrom(err_, errPending_, timeout);
}

std::string MonitorProcess::RemainingError()
{
    // Standard error ends only with the child; one that is still running is stopped first.
    if (Running()) {
        kill(pid_, SIGKILL);
        WaitExit();
    }
    std::string all = errPending_;
    errPending_.clear();
    char buf[4096];
    ssize_t n;
    while ((n = read(err_, buf, sizeof buf)) > 0)
        all.append(buf, static_cast<std::size_t>(n));
    return all;
}

void MonitorProcess::CloseOutput()
{
    if (out_ >= 0)
        close(out_);
    out_ = -1;
}

void MonitorProcess::Signal(int sig)
{
    if (pid_ > 0 && !status_)
        kill(pid_, sig);
}

std::optional<int> MonitorProcess::WaitExit(milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_ && pid_ > 0) {
        int st = 0;
        const pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        usleep(2000);
    }
    return status_;
}

bool MonitorProcess::Running() { return !WaitExit(milliseconds(0)).has_value(); }

LineWriter::LineWriter(const std::string& path) : fd_(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)) {}

bool LineWriter::Write(const std::string& hex)
{
    CommandFrame frame;
    HexTextToBytes(hex, frame);
    return fd_ >= 0 && write(fd_, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
}

void LineWriter::Close()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

std::string VirtualLinePath(const std::string& firstLine)
{
    const std::string text = "virtual line: ";
    if (firstLine.rfind(text, 0) == 0)
        return firstLine.substr(text.size());
    const std::string json = "{\"virtual_line\":\"";
    if (firstLine.rfind(json, 0) == 0 && firstLine.size() > json.size() + 2)
        return firstLine.substr(json.size(), firstLine.size() - json.size() - 2);
    return {};
}

std::string Body(const std::string& line) { return line.size() > 24 ? line.substr(24) : line; }

double GapMs(const std::string& line) { return std::atof(line.substr(12, 7).c_str()); }

} // namespace monitor_test
