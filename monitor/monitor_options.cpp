#include "monitor_options.h"

#include "command_line.h"
#include "whole_number.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace monitor {

namespace {

constexpr int kBauds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr int kMaxAnswerDelayMs = 10'000;
// A move a brenlo-send or a dialog still waits for: the completion of a command comes within a
// minute of its ACK.
constexpr int kMaxMoveTimeMs = 60'000;
constexpr const char* kAxes[] = {"pan", "tilt", "zoom", "focus"};  // in the order of decode::Axis

// The VISCA error codes --answer-error offers: message length, syntax, command buffer full,
// command cancelled, no socket, not executable.
constexpr std::uint8_t kViscaErrors[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x41};

// Two hex digits naming one of kViscaErrors.
std::optional<std::uint8_t> ViscaErrorCode(const std::string& v)
{
    unsigned code = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), code, 16);
    if (v.size() != 2 || ec != std::errc{} || end != v.data() + v.size()
        || std::find(std::begin(kViscaErrors), std::end(kViscaErrors), code) == std::end(kViscaErrors))
        return std::nullopt;
    return static_cast<std::uint8_t>(code);
}

} // namespace

bool IsSupportedBaud(int baud) noexcept
{
    return std::find(std::begin(kBauds), std::end(kBauds), baud) != std::end(kBauds);
}

std::optional<MonitorOptions> ParseMonitorOptions(const std::vector<std::string>& args, std::string& error)
{
    cli::CommandLine line({
        {{"h", "help"}},
        {{"version"}},
        {{"device"}, "a path"},
        {{"baud"}, "a line speed"},
        {{"shared"}},
        {{"virtual"}},
        {{"stay"}},
        {{"listen"}, "KIND:PORT"},
        {{"bind"}, "an address"},
        {{"json"}},
        {{"answer"}},
        {{"answer-delay"}, "a time in milliseconds"},
        {{"answer-error"}, "a VISCA error code"},
        {{"move-time"}, "a time in milliseconds"},
        {{"stuck"}, "pan, tilt, zoom or focus"},
        {{"camera-report"}, "a camera report file"},
        {{"inquiry-delay"}, "a time in milliseconds"},
        {{"drop-within"}, "a time in milliseconds"},
    });
    if (!line.Parse(args, error))
        return std::nullopt;
    MonitorOptions o;
    if (line.IsSet("help") || line.IsSet("version")) {
        o.help = line.IsSet("help");
        o.version = !o.help;
        return o;
    }
    if (const auto extra = line.Positional(); !extra.empty()) {
        error = "unknown argument '" + extra.front() + "'";
        return std::nullopt;
    }
    o.device = line.Value("device");
    o.shared = line.IsSet("shared");
    o.virtualLine = line.IsSet("virtual");
    o.stay = line.IsSet("stay");
    if (line.IsSet("bind"))
        o.bind = line.Value("bind");
    o.json = line.IsSet("json");
    o.answer = line.IsSet("answer");
    if (line.IsSet("answer-delay")) {
        const std::string v = line.Value("answer-delay");
        const auto ms = WholeNumber(v, 0, kMaxAnswerDelayMs);
        if (!ms) {
            error = "--answer-delay needs a time in milliseconds (0 to 10000), not '" + v + "'";
            return std::nullopt;
        }
        o.answers.delayMs = *ms;
    }
    if (line.IsSet("inquiry-delay")) {
        const std::string v = line.Value("inquiry-delay");
        o.answers.inquiryDelayMs = WholeNumber(v, 0, kMaxAnswerDelayMs);
        if (!o.answers.inquiryDelayMs) {
            error = "--inquiry-delay needs a time in milliseconds (0 to 10000), not '" + v + "'";
            return std::nullopt;
        }
    }
    if (line.IsSet("answer-error")) {
        const std::string v = line.Value("answer-error");
        o.answers.viscaError = ViscaErrorCode(v);
        if (!o.answers.viscaError) {
            error = "--answer-error needs a VISCA error code: 01, 02, 03, 04, 05 or 41, not '" + v + "'";
            return std::nullopt;
        }
    }
    if (line.IsSet("move-time")) {
        const std::string v = line.Value("move-time");
        const auto ms = WholeNumber(v, 0, kMaxMoveTimeMs);
        if (!ms) {
            error = "--move-time needs a time in milliseconds (0 to 60000), not '" + v + "'";
            return std::nullopt;
        }
        o.answers.moveTimeMs = *ms;
    }
    for (const std::string& v : line.Values("stuck")) {
        const auto axis = std::find(std::begin(kAxes), std::end(kAxes), v);
        if (axis == std::end(kAxes)) {
            error = "--stuck takes pan, tilt, zoom or focus, not '" + v + "'";
            return std::nullopt;
        }
        o.answers.stuck[static_cast<std::size_t>(axis - std::begin(kAxes))] = true;
    }
    if (line.IsSet("camera-report")) {
        o.answers.cameraReport = line.Value("camera-report");
        if (o.answers.cameraReport.empty()) {
            error = "--camera-report needs a camera report file";
            return std::nullopt;
        }
    }
    const bool baudGiven = line.IsSet("baud");
    if (baudGiven) {
        const std::string v = line.Value("baud");
        const auto baud = WholeNumber(v, kBauds[0], std::end(kBauds)[-1]);
        o.baud = baud.value_or(0);
        if (!IsSupportedBaud(o.baud)) {
            error = "unsupported line speed '" + v + "' (1200 to 115200, a standard rate)";
            return std::nullopt;
        }
    }
    if (int(o.virtualLine) + int(!o.device.empty()) + int(line.IsSet("listen")) != 1) {
        error = "give one of --device PATH, --virtual or --listen KIND:PORT";
        return std::nullopt;
    }
    if (line.IsSet("listen")) {
        o.listen = ParseListenOption(line.Value("listen"), error);
        if (!o.listen)
            return std::nullopt;
        // The far end of a VISCA-over-IP line is a camera: it answers whether asked to or not.
        if (o.listen->kind == LineKind::ViscaIp)
            o.answer = true;
    }
    for (const char* name : {"answer-delay", "answer-error", "inquiry-delay", "move-time", "stuck", "camera-report"})
        if (!o.answer && line.IsSet(name)) {
            error = std::string("--") + name + " applies to --answer only";
            return std::nullopt;
        }
    if (line.IsSet("drop-within")) {
        const std::string v = line.Value("drop-within");
        const auto ms = WholeNumber(v, 0, kMaxAnswerDelayMs);
        if (!o.listen || o.listen->kind != LineKind::ViscaIp) {
            error = "--drop-within applies to --listen visca-ip only";
            return std::nullopt;
        }
        if (!ms) {
            error = "--drop-within needs a time in milliseconds (0 to 10000), not '" + v + "'";
            return std::nullopt;
        }
        o.listen->dropWithinMs = *ms;
    }
    if (line.IsSet("bind") && (!line.IsSet("listen") || !IsBindAddress(o.bind, error))) {
        if (!line.IsSet("listen"))
            error = "--bind applies to --listen only";
        return std::nullopt;
    }
    if (baudGiven && o.device.empty()) {
        error = "--baud applies to --device only";
        return std::nullopt;
    }
    if (o.shared && o.device.empty()) {
        error = "--shared applies to --device only";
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
    return R"(usage: brenlo-monitor --device PATH [--baud N] [--shared] [--json] [ANSWER]
       brenlo-monitor --virtual [--stay] [--json] [ANSWER]
       brenlo-monitor --listen KIND:PORT [--bind ADDRESS] [--json] [ANSWER] [--drop-within MS]
       brenlo-monitor --help | --version
ANSWER: --answer [--answer-delay MS] [--inquiry-delay MS] [--answer-error CODE]
        [--move-time MS] [--stuck AXIS]... [--camera-report FILE]

Watches a serial line and prints one line per frame as it arrives, with what each asks
for or answers: VISCA commands, inquiries and the cameras' answers; PELCO-D and PELCO-P;
Modbus RTU requests and answers of functions 01 to 06, 0F and 10, and exceptions.

  --device PATH  read a serial device (e.g. /dev/ttyUSB0, COM4), read-only (unless
                 --answer), 8N1, no flow control; a path that is not a terminal (a FIFO, a capture file) is read
                 as it is, to its end
  --baud N       line speed for --device: 1200 ... 115200, default 9600 (Brenlo sends
                 PELCO-D at 2400 and everything else at 9600)
)"
#ifdef _WIN32
           R"(  --shared       has no effect on Windows, which lets one program at a time open a COM
                 port: a port that another program holds (the dialog, brenlo-send) is
                 refused as busy (status 1), and while the monitor reads one, they
                 cannot open it. To watch a line that another program uses, read it
                 through a second adapter wired to that line
)"
#else
           R"(  --shared       with --device: read a serial device that another program holds (the
                 dialog, brenlo-send). Without it such a device is refused (status 1),
                 and while the monitor reads one, they cannot open it. A warning is
                 printed: every byte the monitor reads, the other program does not get,
                 the camera's answers it waits for among them
)"
#endif
           R"(  --virtual      create a pseudo-terminal pair, print "virtual line: PATH" as the first
                 line and read what a sender writes to PATH (Linux and other POSIX
                 systems only). The monitor waits for the first sender; when the last
                 sender closes PATH the monitor ends
  --stay         with --virtual: when the sender closes PATH, keep the line and wait for
                 the next one (a dialog that disconnects and connects again); end with
                 Ctrl-C. Answers owed to a sender that has gone are dropped, on every
                 kind of line: none reaches the next sender
  --listen KIND:PORT
                 be the far end of a network line: print "listening: URL" as the first
                 line (the value for a COMn entry in [ports]) and decode what senders
                 send, one sender at a time (a second TCP sender is turned away). KIND:
                 tcp      raw bytes over TCP, as a device server in raw mode
                 rfc2217  Telnet with the COM-PORT-OPTION: answers the negotiation as a
                          device server and prints "line settings: 2400 8N1" whenever the
                          sender sets the line
                 udp      each datagram holds a frame
                 visca-ip VISCA over IP: shows each datagram's payload type and sequence
                          number beside its frame, flags a payload length or sequence
                          number that is wrong, and answers as a camera whether --answer
                          is given or not: every VISCA message as --answer below says, in
                          a reply datagram (payload type 01 11) with the sequence number
                          of the datagram answered; a command or inquiry that is no whole
                          VISCA message, or not as long as its header says, gets a syntax
                          error (90 60 02 FF); RESET gets its control reply at once.
                          --answer-delay, --inquiry-delay and --answer-error apply;
                          --drop-within MS drops, unread, every datagram that comes
                          within MS of the camera's last datagram to the sender, as a
                          camera busy with its reply may (shown as "visca-ip dropped")
                 PORT 0 takes any free port; the first line names it. Runs until Ctrl-C.
                 tcp, rfc2217 and udp answer only with --answer
  --bind ADDRESS with --listen: the address to listen on, 127.0.0.1 by default (0.0.0.0 or
                 :: for every interface, ::1 for IPv6 loopback)
  --json         one JSON object per line instead of text
  --answer       act as the devices on the line: a camera at VISCA address 1 and PELCO-D
                 address 1, and the infrared module at Modbus unit 1 (with --device the
                 device is opened for reading and writing). Each VISCA command is
                 answered with ACK, then completion; an inquiry from the camera's state
                 (see below); the address set 88 30 01 FF with 88 30 02 FF; a PELCO-D
                 pan, tilt or zoom query with its position; a Modbus write to unit 1
                 with its echo. Other PELCO-D frames move the camera and get no answer;
                 PELCO-P, other addresses and frames whose check fails get none. Two
                 commands at a time at most (sockets 1 and 2): a third is answered
                 "command buffer full"; while powered off, "not executable"
  --answer-delay MS
                 with --answer: from a frame to its first answer, and from the ACK to the
                 completion; 0 to 10000, default 20. At most 4096 answers are owed at
                 once: a sender that writes faster than they fall due gets none for what
                 comes beyond (said once on standard error)
  --inquiry-delay MS
                 with --answer: from a VISCA inquiry to its answer, when a camera takes
                 longer to read a value than to take a command; 0 to 10000, default
                 --answer-delay
  --answer-error CODE
                 with --answer: answer every VISCA command with this error instead of ACK
                 and completion: 01 message length, 02 syntax, 03 command buffer full,
                 04 command cancelled, 05 no socket, 41 not executable
  --move-time MS with --answer: a move to a position (preset recall, home, reset, absolute
                 or relative position, zoom or focus position, PELCO-D set position)
                 takes MS milliseconds, the axes going there in a straight line, and its
                 completion comes when it ends; 0 to 60000, default 0 (at once)
  --stuck AXIS   with --answer: the camera completes the moves of AXIS (pan, tilt, zoom
                 or focus) and does not move it, as a jammed head would; may be given
                 more than once
  --camera-report FILE
                 with --answer: answer as the camera of this camera report did (a report
                 of the public format, "obs-ptz camera report", or Brenlo's own, "brenlo
                 camera report"): its replies where it answered, with the camera's own
                 value where it keeps the setting (positions, power, focus mode and every
                 setting a command sets), so what is set and moved reads back; its errors
                 where it refused; no answer where it gave none; a refused command
                 refused, one it only acknowledged never completed; everything the
                 report does not hold as without it. A file that cannot be read as a
                 report is an error naming the file and what is wrong (status 2)
  --help         this text
  --version      the version

The camera (--answer) moves: pan -2448 ... +2448 (170 degrees each way, 14.4 a degree),
growing to the right; tilt -432 ... +1296 (-30 to +90 degrees), growing upward; zoom 0
(wide) ... 4000 hex (tele); focus 1000 hex (far) ... F000 hex (near). A VISCA pan or tilt
speed byte VV moves VV * 72 a second (the dialog's 18 hex: 1728), a PELCO-D speed 2 degrees a second
a step (FF, turbo: 150 degrees); zoom and focus go end to end in 4 s at standard speed. Half
a second of the dialog's drives moves any axis 800 or more, well past brenlo-send's default
tolerance of 32. Presets 1-255 store pan, tilt, zoom and focus (VISCA memory set, PELCO-D
set preset); a recall goes back to them (a preset never stored recalls nothing), home and
reset go to pan and tilt 0. PELCO-D queries are answered in hundredths of a degree (pan 0
to 35999, tilt below the horizon counted back from 36000) and zoom as above. At start: power
on, pan, tilt and zoom 0, focus 1000 hex and auto, vendor 0000, model 0001, ROM 0100; the
other settings as the version, white balance, exposure and the other inquiries answer them,
and what a command sets is what its inquiry answers next. Positions are worked out from the
time an inquiry comes: a camera at rest costs nothing.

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
UNKNOWN and the search for the next frame starts at its second byte. A long run of UNKNOWN
bytes shows its first 32 at once; then one line per 64 KiB of the run shows 32 more and
counts the rest ("unknown bytes, N more not shown").

JSON line: {"time_s":..,"gap_ms":..|null,"protocol":"VISCA","bytes":"81 .. FF",
            "checks":[{"check":"sum","ok":true,"expected":"04","found":"04"}],
            "meaning":"..."}  (plus "incomplete":"<protocol>" for a cut-off frame,
            "skipped_bytes":N for the bytes of a long UNKNOWN run not shown);
with --virtual the first line is {"virtual_line":"PATH"}, with --listen
{"listening":"URL"}; rfc2217 adds {"line_settings":"2400 8N1"} lines, visca-ip adds
"visca_ip":{"payload_type":"01 00","type":"command","sequence":5,"sequence_ok":true,
"payload_length":9,"length_ok":true} to each record ("sequence_problem":"gap" with
"expected_sequence", or "repeat" or "goes back" with "last_sequence", when the number is
wrong), {"visca_ip_control":"02 00 control RESET seq 0"} lines and, with --drop-within,
{"visca_ip_dropped":"13 bytes, 3.2 ms after the camera's last datagram"} lines. A text line of
visca-ip ends in "[visca-ip 01 00 command seq 5]", with ", SEQUENCE MISMATCH: expected 4",
", REPEAT: ...", ", SEQUENCE GOES BACK: ..." or ", LENGTH MISMATCH: header 9, payload 8"
before the bracket when they apply. After a RESET any number may come first; a repeat or a
number that goes back is answered with the control error 0F 01 and not carried out. What
--answer writes back is printed the same way, marked: "answer: " ahead of the meaning,
"answer":true in JSON.

Ends cleanly (status 0) on Ctrl-C, SIGTERM, the end of the line, the reader of the output
going away (a closed pipe) or, for --virtual, the sender closing it. Status 1: the device
cannot be opened (with --listen: the port cannot be listened on); 2: bad arguments; 3: the
device failed while being read; 4: the output could not be written (a full disk, a
file-size limit), so what was printed is cut short.
)";
}

} // namespace monitor
