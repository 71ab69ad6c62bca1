#pragma once
// Windows: a program of the build run as a child, its output and error output on one pipe,
// and the path Wine gives a file of this machine.

#include <windows.h>

#include <string>

// A path of this machine as a Windows program under Wine names it (drive Z:).
std::string WindowsPath(std::string path);

class Program {
public:
    // Starts `commandLine` without a console window; throws when it cannot be started.
    explicit Program(const std::string& commandLine);
    // A program still running is ended.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Reads output until it holds `text` (true) or the program has ended or 20 s have passed.
    bool WaitForOutput(const std::string& text);
    // The exit status, once the program has ended within 30 s; -1 otherwise.
    int Wait();
    const std::string& Output() const { return m_text; }

private:
    bool ReadSome();

    HANDLE m_process = nullptr;
    HANDLE m_output = nullptr;
    std::string m_text;
};
