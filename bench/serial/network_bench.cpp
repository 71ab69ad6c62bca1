// The network lines against the plain system calls that do the same work, through the same
// parts: a real ser2net in front of pseudo-terminals for raw TCP, loopback sockets for VISCA
// over IP; and the spacing of SendHexCommandPair's two frames on every kind of line.
//
// Per-call figures come out as counters (median, 99th percentile, worst); Google Benchmark's
// own time column is the mean of one iteration (one plain call and one SendHexCommand, each
// until its bytes are readable at the far end).

#include "bench_support.h"
#include "loopback.h"
#include "pty_line.h"
#include "qt_benchmark_main.h"
#include "ser2net_process.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <thread>
#include <vector>

#include <netinet/tcp.h>
#include <poll.h>

namespace {

// A UDP socket on 127.0.0.1: the camera end of a VISCA-over-IP line. It answers a RESET only
// while `AnswerReset` runs, so that timing loops measure the line alone.
struct Camera {
    int port = 0;
    int fd = BoundLoopbackSocket(SOCK_DGRAM, port);

    ~Camera() { ::close(fd); }

    // Answers the next RESET, within 5 s.
    std::thread AnswerReset()
    {
        return std::thread([this] {
            std::uint8_t d[64];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return;
            const ssize_t n = ::recvfrom(fd, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n == 9 && d[0] == 0x02) {
                d[1] = 0x01; // control reply, same sequence number and payload
                ::sendto(fd, d, 9, 0, reinterpret_cast<sockaddr*>(&from), len);
            }
        });
    }

    // Waits for one datagram (at most 2 s); its size, or -1.
    ssize_t Receive()
    {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return -1;
        std::uint8_t d[2048];
        return ::recv(fd, d, sizeof d, 0);
    }
};

// Raw TCP through ser2net: SendHexCommand until the nine bytes are readable at the
// pseudo-terminal's master, against write() on a plain socket to a second raw port of the
// same ser2net, leading to a second pseudo-terminal.
void BM_Ser2netSendVsSocketWrite(benchmark::State& state)
{
    PtyLine lineA, lineB;
    Ser2net server({{"tcp", lineA.SlavePath()}, {"tcp", lineB.SlavePath()}});
    if (!server.Start()) {
        state.SkipWithError("ser2net did not start");
        return;
    }
    BenchLine link("tcp://127.0.0.1:" + std::to_string(server.Accepters()[0].port));
    if (!link.comm.GetPortOpen()) {
        state.SkipWithError(link.comm.GetOpenError().c_str());
        return;
    }
    const int plain = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = LoopbackAddress(server.Accepters()[1].port);
    const int one = 1;
    ::setsockopt(plain, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(plain, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        state.SkipWithError("plain socket could not connect");
        return;
    }
    // ser2net opens each serial end on its connection; the first bytes show it is there.
    SendHexCommand(link.comm, kViscaUp);
    (void)::write(plain, kViscaUpBytes, sizeof kViscaUpBytes);
    lineA.Read(9);
    lineB.Read(9);

    TimeInTurns(state, "plain", [&] { return WriteUpAndRead(plain, lineB); }, [&] { return SendUpAndRead(link.comm, lineA); });
    ::close(plain);
}
BENCHMARK(BM_Ser2netSendVsSocketWrite)->Iterations(5000)->Repetitions(3);

// VISCA over IP: SendHexCommand until the camera has received the datagram, against sendto()
// of the same 17-byte datagram from a plain socket.
void BM_ViscaIpSendVsSendto(benchmark::State& state)
{
    Camera camera;
    std::thread answer = camera.AnswerReset();
    BenchLine link("visca-ip://127.0.0.1:" + std::to_string(camera.port));
    answer.join();
    if (!link.comm.GetPortOpen()) {
        state.SkipWithError(link.comm.GetOpenError().c_str());
        return;
    }
    const int plain = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = LoopbackAddress(camera.port);
    const std::uint8_t datagram[] = {0x01, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00,
                                     0x81, 0x01, 0x06, 0x01, 0x18, 0x17, 0x03, 0x01, 0xFF};

    TimeInTurns(
        state, "plain",
        [&] {
            return ::sendto(plain, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to)
                    == sizeof datagram
                && camera.Receive() == sizeof datagram;
        },
        [&] {
            SendHexCommand(link.comm, kViscaUp);
            return camera.Receive() == sizeof datagram;
        });
    ::close(plain);
}
BENCHMARK(BM_ViscaIpSendVsSendto)->Iterations(20000)->Repetitions(3);

// The pair spacing on one kind of line, the far end being the pseudo-terminal behind ser2net
// or the camera's socket.
enum LineKindArg { kTcp, kRfc2217, kUdp, kViscaIp };

void BM_PairSpacing(benchmark::State& state)
{
    const auto kind = static_cast<LineKindArg>(state.range(0));
    PtyLine pty;
    std::unique_ptr<Ser2net> server;
    Camera camera;
    std::string url;
    std::thread answer;
    if (kind == kTcp || kind == kRfc2217) {
        server = std::make_unique<Ser2net>(pty.SlavePath());
        if (!server->Start()) {
            state.SkipWithError("ser2net did not start");
            return;
        }
        url = server->Url(kind == kTcp ? "tcp" : "rfc2217");
    } else {
        url = (kind == kUdp ? "udp" : "visca-ip") + std::string("://127.0.0.1:") + std::to_string(camera.port);
        if (kind == kViscaIp)
            answer = camera.AnswerReset();
    }
    BenchLine link(url);
    if (answer.joinable())
        answer.join();
    if (!link.comm.GetPortOpen()) {
        state.SkipWithError(link.comm.GetOpenError().c_str());
        return;
    }
    auto arrive = [&] {
        if (server)
            return pty.Read(9).size() == 9;
        return camera.Receive() > 0;
    };
    SendHexCommand(link.comm, kViscaUp);
    arrive();
    MeasurePairSpacing(state, link.comm, arrive);
}
BENCHMARK(BM_PairSpacing)
    ->ArgName("line")->Arg(kTcp)->Arg(kRfc2217)->Arg(kUdp)->Arg(kViscaIp)
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return RunQtBenchmarks(argc, argv, {.widgets = false});
}
