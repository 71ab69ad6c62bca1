#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::string& outputPath)
{
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        m_errPending = "cannot start " + program + ": pipe: " + std::strerror(errno) + "\n";
        for (int fd : {out[0], out[1]})
            if (fd >= 0)
                close(fd);
        m_status = 127;
        std::fputs(m_errPending.c_str(), stderr);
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
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
    if (!outputPath.empty())
        CloseOutput();
    if (rc != 0) {
        m_pid = -1;
        m_errPending = "cannot start " + program + ": " + std::strerror(rc) + "\n";
        m_status = 127;
        std::fputs(m_errPending.c_str(), stderr);
    }
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_status) {
        kill(m_pid, SIGKILL);
        int st = 0;
        waitpid(m_pid, &st, 0);
    }
    if (m_out >= 0)
        close(m_out);
    if (m_err >= 0)
        close(m_err);
}

std::optional<std::string> ChildProcess::ReadLineFrom(int fd, std::string& pending, milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto nl = pending.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return line;
        }
        if (fd < 0)
            return std::nullopt;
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

std::optional<std::string> ChildProcess::ReadLine(milliseconds timeout)
{
    if (m_out < 0)
        return std::nullopt;
    return ReadLineFrom(m_out, m_outPending, timeout);
}

std::optional<std::string> ChildProcess::ReadErrorLine(milliseconds timeout)
{
    return ReadLineFrom(m_err, m_errPending, timeout);
}

std::string ChildProcess::RemainingError()
{
    // Standard error ends only with the child; one that is still running is stopped first.
    if (Running()) {
        kill(m_pid, SIGKILL);
        WaitExit();
    }
    std::string all = m_errPending;
    m_errPending.clear();
    char buf[4096];
    ssize_t n;
    while (m_err >= 0 && (n = read(m_err, buf, sizeof buf)) > 0)
        all.append(buf, static_cast<std::size_t>(n));
    return all;
}

void ChildProcess::CloseOutput()
{
    if (m_out >= 0)
        close(m_out);
    m_out = -1;
}

bool ChildProcess::ShrinkOutputPipe()
{
    return m_out >= 0 && fcntl(m_out, F_SETPIPE_SZ, 4096) >= 0;
}

void ChildProcess::Signal(int sig)
{
    if (m_pid > 0 && !m_status)
        kill(m_pid, sig);
}

std::optional<int> ChildProcess::WaitExit(milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_status && m_pid > 0) {
        int st = 0;
        const pid_t r = waitpid(m_pid, &st, WNOHANG);
        if (r == m_pid) {
            m_status = WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        usleep(2000);
    }
    return m_status;
}

bool ChildProcess::Running() { return !WaitExit(milliseconds(0)).has_value(); }
