#include "bench_process.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace send_bench {

pid_t Spawn(const std::vector<std::string>& argv, int outFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int Wait(pid_t pid)
{
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

MonitorChild::MonitorChild(const std::vector<std::string>& argv, bool keep)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    m_pid = Spawn(argv, out[1]);
    close(out[1]);
    m_out = out[0];
    char c;
    while (read(m_out, &c, 1) == 1 && c != '\n')
        m_firstLine += c;
    m_drain = std::thread([this, fd = m_out, keep] {
        char buf[4096];
        std::string partial;
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) {
            if (!keep)
                continue;
            partial.append(buf, static_cast<std::size_t>(n));
            const std::lock_guard lock(m_mutex);
            for (std::size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
                m_lines.push_back(partial.substr(0, end));
        }
    });
}

std::vector<std::string> MonitorChild::TakeLines()
{
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_lines, {});
}

MonitorChild::~MonitorChild()
{
    if (m_pid >= 0) {
        kill(m_pid, SIGTERM);
        Wait(m_pid);
    }
    if (m_drain.joinable())
        m_drain.join();
    if (m_out >= 0)
        close(m_out);
}

Spread SpreadOf(std::vector<double>& ms)
{
    if (ms.empty())
        return {0, 0};
    std::sort(ms.begin(), ms.end());
    const std::size_t p99 = std::min(ms.size() - 1, ms.size() * 99 / 100);
    return {ms[ms.size() / 2], ms[p99]};
}

double MsSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

} // namespace send_bench
