#pragma once
// A real ser2net on 127.0.0.1, started and stopped by the test, that connects three TCP ports
// to one serial device (the slave of a pseudo-terminal pair): raw bytes, Telnet with RFC 2217,
// and plain Telnet without it. Its serial end starts at 4800 baud, a speed no test asks for.

#include "test_support.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr const char* kSer2netPath = "/usr/sbin/ser2net";

// A TCP port on 127.0.0.1 that nothing listens on right now.
inline int FreeLoopbackPort(int type = SOCK_STREAM)
{
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

class Ser2net {
public:
    explicit Ser2net(const std::string& device)
        : m_rawPort(FreeLoopbackPort()), m_rfc2217Port(FreeLoopbackPort()), m_telnetPort(FreeLoopbackPort())
    {
        std::ofstream(m_dir.file("ser2net.yaml"))
            << "connection: &raw\n  accepter: tcp,127.0.0.1," << m_rawPort
            << "\n  connector: serialdev," << device << ",4800n81,local\n"
            << "connection: &rfc2217\n  accepter: telnet(rfc2217),tcp,127.0.0.1," << m_rfc2217Port
            << "\n  connector: serialdev," << device << ",4800n81,local\n"
            << "connection: &telnet\n  accepter: telnet,tcp,127.0.0.1," << m_telnetPort
            << "\n  connector: serialdev," << device << ",4800n81,local\n";
    }
    ~Ser2net() { Stop(); }
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    static bool Installed() { return ::access(kSer2netPath, X_OK) == 0; }

    // Starts it and waits until all three ports listen; false when that takes over 5 s.
    bool Start()
    {
        Stop();
        m_pid = ::fork();
        if (m_pid == 0) {
            const int log = ::open(m_dir.file("ser2net.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(log, 1);
            ::dup2(log, 2);
            // -n -d: stay in the foreground; -u: no UUCP lock files; -P: a pid file of its own.
            ::execl(kSer2netPath, "ser2net", "-n", "-d", "-u", "-c", m_dir.file("ser2net.yaml").c_str(), "-P",
                    m_dir.file("ser2net.pid").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 500; ++i) {
            if (Listening(m_rawPort) && Listening(m_rfc2217Port) && Listening(m_telnetPort))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // SIGTERM, or SIGKILL for a crash; waits for it to end either way.
    void Stop(int sig = SIGTERM)
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, sig);
        int status = 0;
        for (int i = 0; i < 200 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
    }

    std::string Url(const char* scheme) const
    {
        const int port = std::string(scheme) == "tcp" ? m_rawPort : std::string(scheme) == "rfc2217" ? m_rfc2217Port : m_telnetPort;
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
    }
    // A plain Telnet port: rfc2217:// to it is refused the line settings.
    std::string PlainTelnetUrl() const { return "rfc2217://127.0.0.1:" + std::to_string(m_telnetPort); }
    int RawPort() const { return m_rawPort; }
    std::string Log() const { return ReadText(m_dir.file("ser2net.log")); }

private:
    // Whether 127.0.0.1:port is in the system's table of listening TCP sockets.
    static bool Listening(int port)
    {
        std::ifstream tcp("/proc/net/tcp");
        char wanted[32];
        std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
        std::string line;
        while (std::getline(tcp, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (local == wanted && state == "0A")
                return true;
        }
        return false;
    }

    ScratchDir m_dir;
    int m_rawPort;
    int m_rfc2217Port;
    int m_telnetPort;
    pid_t m_pid = -1;
};
