#pragma once
// A serial port of a Windows test program whose far end the test sees: a pseudo-terminal
// pair of the Linux machine under Wine, made by tests/support/wine_pty_agent.py (which runs the
// test program) and mapped as a COMn of the Wine prefix. The test talks to the agent over a
// loopback socket; the agent reads and writes at the master and reads the line settings the
// Windows side set with tcgetattr.

#include "hex_bytes.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

class WinePty {
public:
    // Connects to the agent named by BRENLO_PTY_AGENT and asks for a pair. `timed`: the
    // agent reads the master as bytes come and keeps their arrival times (TakeTimed), so that
    // they hold while the test's thread is busy; the far end then never stops taking bytes.
    explicit WinePty(bool timed = false)
    {
        const char* agent = std::getenv("BRENLO_PTY_AGENT");
        if (!agent)
            throw std::runtime_error("BRENLO_PTY_AGENT is not set: run the test through wine_pty_agent.py");
        const std::string address(agent);
        const auto colon = address.rfind(':');
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<u_short>(std::stoi(address.substr(colon + 1))));
        inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr);
        if (m_socket == INVALID_SOCKET || connect(m_socket, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            throw std::runtime_error("cannot reach the pseudo-terminal agent at " + address);
        m_port = Ask(timed ? "new timed" : "new");
    }
    ~WinePty()
    {
        closesocket(m_socket);
        WSACleanup();
    }
    WinePty(const WinePty&) = delete;
    WinePty& operator=(const WinePty&) = delete;

    // The port the pair's slave is mapped as, e.g. "COM21".
    const std::string& Port() const { return m_port; }

    // Up to `count` bytes arrived at the master: waits until that many are there or none has
    // come for `quietMs`.
    Bytes Read(std::size_t count, int quietMs = 20000)
    {
        return Hex(Ask("read " + std::to_string(count) + " " + std::to_string(quietMs)));
    }
    Bytes ReadAll(int quietMs = 200) { return Read(1 << 20, quietMs); }

    // Of a timed pair: bytes as Read gives them, with the time each was read and the time
    // before which it had certainly not arrived (the master was seen empty until then), in
    // milliseconds of the agent's clock (Now).
    struct Timed {
        Bytes bytes;
        std::vector<double> arrival;
        std::vector<double> earliest;
    };
    Timed TakeTimed(std::size_t count, int quietMs = 20000)
    {
        std::istringstream words(Ask("timed " + std::to_string(count) + " " + std::to_string(quietMs)));
        std::string hex, arrivals, earliest;
        words >> hex >> arrivals >> earliest;
        Timed t;
        t.bytes = Hex(hex);
        t.arrival = Numbers(arrivals);
        t.earliest = Numbers(earliest);
        return t;
    }
    double Now() { return std::stod(Ask("now")); }
    void Write(const Bytes& bytes)
    {
        std::string hex;
        static const char* digits = "0123456789abcdef";
        for (std::uint8_t b : bytes) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        Ask("write " + hex);
    }
    // Waits until `count` bytes wait at the slave, not yet read by the program under test
    // (20 s at most); false when they never did.
    bool WaitUntilWaitingAtSlave(std::size_t count, int withinMs = 20000)
    {
        return std::stoul(Ask("waiting " + std::to_string(count) + " " + std::to_string(withinMs))) >= count;
    }
    // The slave's line settings, read with tcgetattr: speed, csize, parenb, parodd, cstopb,
    // crtscts, ixon, ixoff, opost.
    std::map<std::string, int> Attributes()
    {
        std::map<std::string, int> fields;
        std::istringstream words(Ask("attr"));
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            fields[word.substr(0, eq)] = std::stoi(word.substr(eq + 1));
        }
        return fields;
    }
    // Closes the master: a pulled adapter.
    void Pull() { Ask("pull"); }
    // Takes the COMn mapping away: no such port any more.
    void Unmap() { Ask("unmap"); }

private:
    static std::vector<double> Numbers(const std::string& list)
    {
        std::vector<double> numbers;
        std::istringstream items(list);
        std::string item;
        while (std::getline(items, item, ','))
            numbers.push_back(std::stod(item));
        return numbers;
    }

    std::string Ask(const std::string& command)
    {
        const std::string line = command + "\n";
        if (send(m_socket, line.data(), static_cast<int>(line.size()), 0) != static_cast<int>(line.size()))
            throw std::runtime_error("the pseudo-terminal agent went away");
        std::string answer;
        char c = 0;
        while (recv(m_socket, &c, 1, 0) == 1 && c != '\n')
            answer += c;
        if (answer.rfind("ok", 0) != 0)
            throw std::runtime_error("agent: " + command + ": " + answer);
        return answer.size() > 3 ? answer.substr(3) : std::string();
    }

    SOCKET m_socket = INVALID_SOCKET;
    std::string m_port;
};
