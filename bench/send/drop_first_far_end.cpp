#include "drop_first_far_end.h"

#include "loopback.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <thread>
#include <vector>

#include <poll.h>

struct DropFirstFarEnd::Serving {
    int fd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;

    void Serve()
    {
        std::map<std::uint32_t, int> seen;
        while (!stop) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            std::uint8_t d[64];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(fd, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 9)
                continue;
            auto reply = [&](std::uint8_t t0, std::uint8_t t1, std::initializer_list<std::uint8_t> payload) {
                std::vector<std::uint8_t> r{t0, t1, 0, static_cast<std::uint8_t>(payload.size()), d[4], d[5], d[6], d[7]};
                r.insert(r.end(), payload);
                sendto(fd, r.data(), r.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
            };
            const std::uint32_t seq = std::uint32_t{d[4]} << 24 | std::uint32_t{d[5]} << 16 | std::uint32_t{d[6]} << 8 | d[7];
            if (d[0] == 0x02 && d[1] == 0x00)
                reply(0x02, 0x01, {0x01});
            else if (++seen[seq] >= 2) {
                reply(0x01, 0x11, {0x90, 0x41, 0xFF});
                reply(0x01, 0x11, {0x90, 0x51, 0xFF});
            }
        }
    }
};

DropFirstFarEnd::DropFirstFarEnd() : m_serving(std::make_unique<Serving>())
{
    m_serving->fd = BoundLoopbackSocket(SOCK_DGRAM, m_serving->port);
    m_serving->thread = std::thread([s = m_serving.get()] { s->Serve(); });
}

DropFirstFarEnd::~DropFirstFarEnd()
{
    m_serving->stop = true;
    m_serving->thread.join();
    close(m_serving->fd);
}

std::string DropFirstFarEnd::Url() const
{
    return "visca-ip://127.0.0.1:" + std::to_string(m_serving->port);
}
