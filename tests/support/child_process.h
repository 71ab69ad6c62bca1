#pragma once
// A program run as a child process, with its standard output and error on pipes: one line at
// a time, within a time limit, and its exit status; a child still running at the end is
// killed.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

class ChildProcess {
public:
    using milliseconds = std::chrono::milliseconds;

    // Starts `program` with `args`. Standard output goes to a pipe that ReadLine reads, or,
    // given `outputPath`, to that file (created or emptied), which ReadLine then cannot see.
    // A program that cannot be started looks like one that exited at once with status 127,
    // the reason on its standard error (and on this program's).
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::string& outputPath = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next whole line of standard output (without its newline), or nothing when none
    // comes within `timeout` or the output ends.
    std::optional<std::string> ReadLine(milliseconds timeout = milliseconds(20000));
    // The next line of standard error, the same way.
    std::optional<std::string> ReadErrorLine(milliseconds timeout = milliseconds(20000));
    // Everything left on standard error; a child still running is killed to get it.
    std::string RemainingError();

    // Closes this end of the standard output pipe: the reader goes away.
    void CloseOutput();
    // Makes the standard output pipe as small as the system allows (one page), so that a
    // child printing more than that while nobody reads is held in its write; false when the
    // size cannot be changed (more than a page is waiting in it already).
    bool ShrinkOutputPipe();
    void Signal(int sig);
    // The exit status, or nothing when the child is still running after `timeout`, or it died
    // of a signal (-signal number is returned then).
    std::optional<int> WaitExit(milliseconds timeout = milliseconds(20000));
    bool Running();
    // The process id, for what the system tells of the running child (/proc); -1 when it
    // could not be started.
    pid_t Pid() const { return m_pid; }

private:
    std::optional<std::string> ReadLineFrom(int fd, std::string& pending, milliseconds timeout);

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_outPending;
    std::string m_errPending;
    std::optional<int> m_status;
};
