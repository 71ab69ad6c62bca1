#pragma once
// A real ser2net on 127.0.0.1, started and stopped by the test, that connects TCP ports on free
// port numbers to serial devices (slaves of pseudo-terminal pairs): raw bytes, Telnet with
// RFC 2217, or plain Telnet without it. Its serial ends start at 4800 baud, a speed no test
// asks for.

#include "loopback.h"
#include "test_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

inline constexpr const char* kSer2netPath = "/usr/sbin/ser2net";

class Ser2net {
public:
    // One TCP port of the server: "tcp" (raw), "telnet(rfc2217)" or "telnet", and the
    // serial device it leads to.
    struct Accepter {
        std::string kind;
        std::string device;
        int port = 0;
    };

    // The three kinds of port, all to `device`.
    explicit Ser2net(const std::string& device)
        : Ser2net(std::vector<Accepter>{{"tcp", device}, {"telnet(rfc2217)", device}, {"telnet", device}})
    {
    }
    explicit Ser2net(std::vector<Accepter> accepters)
        : m_accepters(std::move(accepters))
    {
        std::ofstream config(m_dir.file("ser2net.yaml"));
        for (std::size_t i = 0; i < m_accepters.size(); ++i) {
            Accepter& a = m_accepters[i];
            a.port = FreeLoopbackPort();
            config << "connection: &port" << i << "\n  accepter: " << (a.kind == "tcp" ? "" : a.kind + ",")
                   << "tcp,127.0.0.1," << a.port
                   << "\n  connector: serialdev," << a.device << ",4800n81,local\n";
        }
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
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            if (std::all_of(m_accepters.begin(), m_accepters.end(), [](const Accepter& a) { return Listening(a.port); }))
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

    // The URL of the first port of that kind: "tcp" for raw, "rfc2217" for Telnet with it.
    std::string Url(const std::string& scheme) const
    {
        const std::string kind = scheme == "rfc2217" ? "telnet(rfc2217)" : scheme;
        for (const Accepter& a : m_accepters)
            if (a.kind == kind)
                return scheme + "://127.0.0.1:" + std::to_string(a.port);
        return {};
    }
    // A plain Telnet port: rfc2217:// to it is refused the line settings.
    std::string PlainTelnetUrl() const { return "rfc2217" + Url("telnet").substr(6); }
    const std::vector<Accepter>& Accepters() const { return m_accepters; }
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
    std::vector<Accepter> m_accepters;
    pid_t m_pid = -1;
};
