#pragma once
// brenlo-monitor as a child process with its standard output and error on pipes, and the
// sending end of a line (a pseudo-terminal slave or master) that a test writes frames to; and
// the columns of the text lines it prints.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace monitor_test {

using std::chrono::milliseconds;

class MonitorProcess {
public:
    // Starts `program` with `args`; the test fails if it cannot be started. Standard output
    // goes to a pipe that ReadLine reads, or, given `outputPath`, to that file (created or
    // emptied), which ReadLine then cannot see.
    MonitorProcess(const std::string& program, const std::vector<std::string>& args,
                   const std::string& outputPath = {});
    ~MonitorProcess();  // kills the child if it is still running
    MonitorProcess(const MonitorProcess&) = delete;
    MonitorProcess& operator=(const MonitorProcess&) = delete;

    // The next whole line of standard output (without its newline), or nothing when none
    // comes within `timeout` or the output ends.
    std::optional<std::string> ReadLine(milliseconds timeout = milliseconds(5000));
    // The next line of standard error, the same way.
    std::optional<std::string> ReadErrorLine(milliseconds timeout = milliseconds(5000));
    // Everything left on standard error; a child still running is killed to get it.
    std::string RemainingError();

    // Closes this end of the standard output pipe: the reader goes away.
    void CloseOutput();
    void Signal(int sig);
    // The exit status, or nothing when the child is still running after `timeout`, or it died
    // of a signal (-signal number is returned then).
    std::optional<int> WaitExit(milliseconds timeout = milliseconds(5000));
    bool Running();

private:
    std::optional<std::string> ReadLineFrom(int fd, std::string& pending, milliseconds timeout);

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    std::string outPending_;
    std::string errPending_;
    std::optional<int> status_;
};

// A file descriptor that a test writes to: the path a sender opens, opened write-only.
class LineWriter {
public:
    explicit LineWriter(const std::string& path);
    explicit LineWriter(int fd) : fd_(fd) {}
    ~LineWriter() { Close(); }
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Writes every byte of `hex` (a command text) at once; false when the write fails.
    bool Write(const std::string& hex);
    void Close();

private:
    int fd_ = -1;
};

// "virtual line: PATH" or {"virtual_line":"PATH"} -> PATH; empty when the line is neither.
std::string VirtualLinePath(const std::string& firstLine);

// A text line without its two time columns: "VISCA     81 01 ... FF  meaning".
std::string Body(const std::string& line);
// The gap column of a text line, in milliseconds.
double GapMs(const std::string& line);

} // namespace monitor_test
