#pragma once
// A real ser2net on 127.0.0.1, started and stopped by the test, that connects TCP ports on free
// port numbers to serial devices (slaves of pseudo-terminal pairs): raw bytes, Telnet with
// RFC 2217, or plain Telnet without it. Its serial ends start at 4800 baud, a speed no test
// asks for. Each start takes ports anew, and makes sure they are ser2net's own: a port found
// free can be taken by another program before ser2net binds it.

#include "files.h"
#include "loopback.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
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
    }
    ~Ser2net() { Stop(); }
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    static bool Installed() { return ::access(kSer2netPath, X_OK) == 0; }

    // Starts it on ports of its own and waits until all of them listen (20 s at the most);
    // false when it does not come up. A port that ser2net could not have (another program
    // took it first) means another try on other ports, three at the most.
    bool Start()
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Stop();
            switch (StartOnFreePorts()) {
            case Started::Yes:
                return true;
            case Started::PortTaken:
                continue;
            case Started::No:
                return false;
            }
        }
        Stop();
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
    enum class Started { Yes, PortTaken, No };

    Started StartOnFreePorts()
    {
        {
            std::ofstream config(m_dir.file("ser2net.yaml"), std::ios::trunc);
            for (std::size_t i = 0; i < m_accepters.size(); ++i) {
                Accepter& a = m_accepters[i];
                a.port = FreeLoopbackPort();
                config << "connection: &port" << i << "\n  accepter: " << (a.kind == "tcp" ? "" : a.kind + ",")
                       << "tcp,127.0.0.1," << a.port << "\n  connector: serialdev," << a.device << ",4800n81,local\n";
            }
        }
        // Everything the child needs is made before the fork: it only calls the system.
        const std::string log = m_dir.file("ser2net.log"), config = m_dir.file("ser2net.yaml"),
                          pidFile = m_dir.file("ser2net.pid");
        const std::size_t logBefore = Log().size();
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            // Ended with the test program, should that die without stopping it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
            const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(out, 1);
            ::dup2(out, 2);
            // -n -d: stay in the foreground; -u: no UUCP lock files; -P: a pid file of its own.
            ::execl(kSer2netPath, "ser2net", "-n", "-d", "-u", "-c", config.c_str(), "-P", pidFile.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 2000; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return Started::PortTaken;  // it gave up, perhaps for a port; another try tells
            }
            // A port bound by another program without listening: ser2net says so in its log.
            if (Log().find("Unable to startup network port", logBefore) != std::string::npos)
                return Started::PortTaken;
            // The listeners first, then ser2net's sockets: one it opens meanwhile is among them.
            std::vector<unsigned long> listeners;
            for (const Accepter& a : m_accepters)
                listeners.push_back(ListeningSocket(a.port));
            const std::vector<unsigned long> own = SocketsOf(m_pid);
            bool all = true;
            for (const unsigned long listener : listeners) {
                if (listener != 0 && std::find(own.begin(), own.end(), listener) == own.end())
                    return Started::PortTaken;  // someone else listens there
                all = all && listener != 0;
            }
            if (all)
                return Started::Yes;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Started::No;
    }

    // The inode of the socket listening on 127.0.0.1:port, from the system's table of TCP
    // sockets; 0 when nothing listens there.
    static unsigned long ListeningSocket(int port)
    {
        std::ifstream tcp("/proc/net/tcp");
        char wanted[32];
        std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
        std::string line;
        while (std::getline(tcp, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long inode = 0;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (local == wanted && state == "0A")
                return inode;
        }
        return 0;
    }

    // The inodes of the sockets process `pid` holds.
    static std::vector<unsigned long> SocketsOf(pid_t pid)
    {
        std::vector<unsigned long> inodes;
        std::error_code ec;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
            if (target.rfind("socket:[", 0) == 0)
                inodes.push_back(std::stoul(target.substr(8)));
        }
        return inodes;
    }

    ScratchDir m_dir;
    std::vector<Accepter> m_accepters;
    pid_t m_pid = -1;
};
