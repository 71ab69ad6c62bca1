#include "monitor_options.h"

#include "command_line.h"

#include <algorithm>
#include <charconv>

namespace monitor {

namespace {

constexpr int kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

} // namespace

bool IsSupportedBaud(int baud) noexcept
{
    return std::find(std::begin(kBauds), std::end(kBauds), baud) != std::end(kBauds);
}

std::optional<MonitorOptions> ParseMonitorOptions(const std::vector<std::string>& args, std::string& error)
{
    cli::CommandLine line({
        {{"h", "help"}},
        {{"device"}, "a path"},
        {{"baud"}, "a line speed"},
        {{"virtual"}},
        {{"stay"}},
        {{"json"}},
    });
    if (!line.Parse(args, error))
        return std::nullopt;
    MonitorOptions o;
    if (line.IsSet("help")) {
        o.help = true;
        return o;
    }
    if (const auto extra = line.Positional(); !extra.empty()) {
        error = "unknown argument '" + extra.front() + "'";
        return std::nullopt;
    }
    o.device = line.Value("device");
    o.virtualLine = line.IsSet("virtual");
    o.stay = line.IsSet("stay");
    o.json = line.IsSet("json");
    const bool baudGiven = line.IsSet("baud");
    if (baudGiven) {
        const std::string v = line.Value("baud");
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), o.baud);
        if (ec != std::errc{} || end != v.data() + v.size() || !IsSupportedBaud(o.baud)) {
            error = "unsupported line speed '" + v + "' (1200 to 115200, a standard rate)";
            return std::nullopt;
        }
    }
    if (o.virtualLine == !o.device.empty()) {
        error = "give either --device PATH or --virtual";
        return std::nullopt;
    }
    if (baudGiven && o.virtualLine) {
        error = "--baud applies to --device only";
        return std::nullopt;
    }
    if (o.stay && !o.virtualLine) {
        error = "--stay applies to --virtual only";
        return std::nullopt;
    }
    return o;
}

const char* MonitorUsage() noexcept
{
    return R"(usage: brenlo-monitor --device PATH [--baud N] [--json]
       brenlo-monitor --virtual [--stay] [--json]

Watches a serial line and prints one line per frame as it arrives: VISCA, PELCO-D,
PELCO-P and Modbus RTU (function 06, the infrared module), with what each asks for.

  --device PATH  read a serial device (e.g. /dev/ttyUSB0, COM4), read-only, 8N1, no flow
                 control; a path that is not a terminal (a FIFO, a capture file) is read
                 as it is, to its end
  --baud N       line speed for --device: 1200 ... 115200, default 9600 (Brenlo sends
                 PELCO-D at 2400 and everything else at 9600)
  --virtual      create a pseudo-terminal pair, print "virtual line: PATH" as the first
                 line and read what a sender writes to PATH (Linux and other POSIX
                 systems only). The monitor waits for the first sender; when the last
                 sender closes PATH the monitor ends
  --stay         with --virtual: when the sender closes PATH, keep the line and wait for
                 the next one (a dialog that disconnects and connects again); end with
                 Ctrl-C
  --json         one JSON object per line instead of text
  --help         this text

Text line: seconds since start, gap to the previous record in ms ("-" for the first),
protocol, bytes, meaning, then the check results in brackets:
    12.3456 s  +100.2 ms  VISCA     81 01 06 01 18 17 01 03 FF  pan/tilt drive: left (...)
  PELCO-D  [sum ok | sum MISMATCH: expected XX]  sum of bytes 2-6 modulo 256
  PELCO-P  [xor 2-6 ..., xor 1-7 ...]  byte 8 read two ways: the exclusive-or of the
           address and the four data bytes (what Brenlo sends) and the exclusive-or of
           bytes 1-7, start and end byte included (what many cameras check)
  MODBUS   [crc ok | crc MISMATCH: expected LL HH]  CRC-16/MODBUS, low byte first
Byte values in meanings (speeds, parameters) are hex like the bytes; preset, camera and
infrared command numbers are decimal. Bytes that fit no frame are printed as UNKNOWN when
the next frame begins or the line has been quiet for 20 ms (10 characters at slow line
speeds); a frame cut off by such a pause is marked "incomplete". A frame whose check fails
is shown as a frame only when a pause or a sound frame follows it; otherwise its bytes are
UNKNOWN and the search for the next frame starts at its second byte.

JSON line: {"time_s":..,"gap_ms":..|null,"protocol":"VISCA","bytes":"81 .. FF",
            "checks":[{"check":"sum","ok":true,"expected":"04","found":"04"}],
            "meaning":"..."}  (plus "incomplete":"<protocol>" for a cut-off frame);
with --virtual the first line is {"virtual_line":"PATH"}.

Ends cleanly (status 0) on Ctrl-C, SIGTERM, the end of the line, the reader of the output
going away (a closed pipe) or, for --virtual, the sender closing it. Status 1: the device
cannot be opened; 2: bad arguments; 3: the device failed while being read; 4: the output
could not be written (a full disk, a file-size limit), so what was printed is cut short.
)";
}

} // namespace monitor
