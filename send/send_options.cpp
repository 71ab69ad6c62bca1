#include "send_options.h"

#include "command_line.h"
#include "whole_number.h"

namespace send {

namespace {

constexpr int kMaxReplyTimeoutMs = 600'000;
constexpr int kMaxRetries = 10;
constexpr int kMaxPaceMs = 100;
constexpr int kMaxTolerance = 65535;

} // namespace

std::optional<SendOptions> ParseSendOptions(const std::vector<std::string>& args, std::string& error)
{
    cli::CommandLine line({
        {{"h", "help"}},
        {{"version"}},
        {{"port"}, "a port name such as COM3"},
        {{"device"}, "a device path or a line URL"},
        {{"settings"}, "a settings file"},
        {{"protocol"}, "VISCA, PELCO-D or PELCO-P"},
        {{"reply-timeout"}, "a time in milliseconds"},
        {{"retries"}, "a count"},
        {{"pace"}, "a time in milliseconds"},
        {{"tolerance"}, "a count of the camera's units"},
        {{"json"}},
        {{"junit"}, "a file"},
        {{"report"}, "a file"},
        {{"report-moves"}},
        {{"compare"}, "a camera report"},
        {{"list"}},
        {{"script"}, "a file of steps, or - for standard input"},
    });
    if (!line.Parse(args, error))
        return std::nullopt;
    SendOptions o;
    if (line.IsSet("help") || line.IsSet("version")) {
        o.help = line.IsSet("help");
        o.version = !o.help;
        return o;
    }
    o.port = line.Value("port");
    o.device = line.Value("device");
    o.settings = line.Value("settings");
    o.protocol = line.Value("protocol");
    o.json = line.IsSet("json");
    o.list = line.IsSet("list");
    o.steps = line.Positional();
    o.script = line.Value("script");
    o.report = line.Value("report");
    o.reportMoves = line.IsSet("report-moves");
    o.compare = line.Value("compare");
    o.junit = line.Value("junit");
    for (const auto& [name, value] : {std::pair{"report", &o.report}, {"compare", &o.compare}, {"junit", &o.junit}}) {
        if (line.IsSet(name) && value->empty()) {
            error = std::string("--") + name + " needs a file";
            return std::nullopt;
        }
    }
    if (line.IsSet("tolerance")) {
        const std::string v = line.Value("tolerance");
        const auto n = WholeNumber(v, 0, kMaxTolerance);
        if (!n) {
            error = "--tolerance needs a count of the camera's units from 0 to 65535, not '" + v + "'";
            return std::nullopt;
        }
        o.tolerance = *n;
    }
    if (line.IsSet("reply-timeout")) {
        const std::string v = line.Value("reply-timeout");
        const auto ms = WholeNumber(v, 0, kMaxReplyTimeoutMs);
        if (!ms) {
            error = "--reply-timeout needs a time in milliseconds (0 to 600000), not '" + v + "'";
            return std::nullopt;
        }
        o.replyTimeoutMs = *ms;
    }
    if (line.IsSet("retries")) {
        const std::string v = line.Value("retries");
        const auto n = WholeNumber(v, 0, kMaxRetries);
        if (!n) {
            error = "--retries needs a count from 0 to 10, not '" + v + "'";
            return std::nullopt;
        }
        o.retries = *n;
    }
    if (line.IsSet("pace")) {
        const std::string v = line.Value("pace");
        const auto ms = WholeNumber(v, 0, kMaxPaceMs);
        if (!ms) {
            error = "--pace needs a time in milliseconds (0 to 100), not '" + v + "'";
            return std::nullopt;
        }
        o.paceMs = *ms;
    }
    if (line.IsSet("port") && line.IsSet("device")) {
        error = "give either --port COMn or --device PATH, not both";
        return std::nullopt;
    }
    if (line.IsSet("device") && o.device.empty()) {
        error = "--device needs a device path or a line URL";
        return std::nullopt;
    }
    if (line.IsSet("script") && o.script.empty()) {
        error = "--script needs a file of steps, or - for standard input";
        return std::nullopt;
    }
    if (!o.script.empty() && !o.steps.empty()) {
        error = "give the steps either on the command line or with --script, not both";
        return std::nullopt;
    }
    if (o.reportMoves && !o.Probes()) {
        error = "--report-moves goes with --report or --compare";
        return std::nullopt;
    }
    if (o.Probes() && (!o.steps.empty() || !o.script.empty() || o.list)) {
        error = std::string(o.report.empty() ? "--compare" : "--report")
            + " takes no steps: it asks the camera every inquiry Brenlo knows by itself";
        return std::nullopt;
    }
    if (!o.list && !o.Probes() && o.steps.empty() && o.script.empty()) {
        error = "give at least one step (brenlo-send --list shows them), or --report FILE or --compare REPORT";
        return std::nullopt;
    }
    if (o.list && (!o.steps.empty() || !o.script.empty())) {
        error = "--list takes no steps";
        return std::nullopt;
    }
    if (o.list && !o.junit.empty()) {
        error = "--list runs nothing to write as JUnit";
        return std::nullopt;
    }
    return o;
}

const char* SendUsage() noexcept
{
    return R"(usage: brenlo-send [--port COMn | --device PATH-OR-URL] [--settings FILE]
                   [--protocol VISCA|PELCO-D|PELCO-P] [--reply-timeout MS] [--retries N]
                   [--pace MS] [--tolerance N] [--json] [--junit FILE] STEP...
       brenlo-send [OPTIONS] --script FILE|-
       brenlo-send [OPTIONS] --report FILE [--report-moves]
       brenlo-send [OPTIONS] --compare REPORT [--report-moves] [--report FILE]
       brenlo-send --list [--json]
       brenlo-send --help | --version

Sends the steps in order on the line the dialog would use, reads what comes back after each
frame and judges it: one line per step with the time, the bytes sent, the answers decoded
and the round trip. With --report or --compare it asks the camera what it is and what it
has instead, and writes or checks its camera report.

  --port COMn        the port to open, through the [ports] mapping of the settings file
                     (default: the file's portcom, else COM3)
  --device PATH      a device path (/dev/ttyUSB0, COM4) or any line URL the [ports] mapping
                     accepts, instead of a port
  --settings FILE    the settings file (default: system.ini in the working directory)
  --protocol NAME    VISCA, PELCO-D or PELCO-P (default: the file's ytxy). The line runs at
                     2400 baud for PELCO-D and 9600 otherwise, 8N1, as the dialog opens it
  --reply-timeout MS how long to wait for a step's answers to be complete, counted from
                     the step's last frame (default 1000)
  --retries N        on a VISCA-over-IP line, how many times a message that got no
                     answer within 200 ms goes again (0 to 10, default 2): a command with
                     its own sequence number so that the camera can tell it is a repeat, an
                     inquiry under a new number. A camera that does not check numbers
                     carries a repeated command out again: give it --retries 0
  --pace MS          on a VISCA-over-IP line, how long the camera must have sent nothing
                     before a message goes (0 to 100, default 10): some cameras drop a
                     request that comes within a few ms of their reply
  --script FILE      read the steps from FILE, one per line, instead of the command line
                     (- reads standard input); blank lines and lines starting with # are
                     skipped. The whole script is read before anything is sent: an error
                     names FILE:LINE and is status 2
  --tolerance N      how far an axis may go, in the camera's units (VISCA's position
                     numbers, PELCO-D's hundredths of a degree), and still count as not
                     moved: expect-moved needs more, expect-still and expect-preset no more
                     (0 to 65535, default 32: about two degrees of a VISCA head's pan)
  --report FILE      ask the camera every inquiry Brenlo knows (the version inquiry first),
                     then try every command that leaves it as it was (each sets again the
                     value its inquiry read), and write what came of each (the reply, the
                     error, no reply) to FILE as a camera report (format 1, "brenlo camera
                     report"). VISCA or PELCO-D (PELCO-D: its three position queries). An
                     entry that is refused or unanswered is recorded, and the run goes on;
                     a probe cut short (the line lost, a signal) leaves FILE as it was
  --report-moves     with --report or --compare, also the moves undone at once (pan, tilt,
                     zoom and focus: the move, 100 ms, its stop) and the position commands
  --compare REPORT   probe the camera as --report does and compare every entry with the
                     reference unit's report REPORT (Brenlo's or the public format's):
                     what it is (vendor, model, ROM), each inquiry answered or refused, a
                     reply of another length, shape or value (positions and other values
                     that change with use by their shape only), each command taken or
                     refused. Status 0 when it answers as the reference does, 6 when not;
                     each difference is named on its step's line and at the end
  --json             one JSON object per step instead of text
  --junit FILE       also write the run as JUnit XML to FILE, written whole at the end: one
                     test case per step (per compared entry with --compare) with its time,
                     a failed step a failure with its verdict and its answers
  --list             print every step name with its bytes in each protocol
  --help             this text
  --version          the version

Steps:
  left right up down up-left up-right down-left down-right
                     the pad button's press frame: the camera moves until stop
  stop               the pad's release frame
  zoom-minus zoom-plus zoom-stop
                     the zoom buttons' press frames and their release frame
  focus-minus focus-plus
                     the focus buttons: move, 100 ms, stop (VISCA in every protocol)
  manual-focus auto-focus origin reset cruise flip
                     the lens and function buttons
  camera-address     the VISCA address set broadcast (nothing in PELCO)
  preset-set N  preset-call N  preset-clear N
                     store, recall, clear preset N (1 to 9)
  ir-aircon-on ir-aircon-off ir-power-1 ir-power-2
                     make the infrared module send a command
  ir-learn N         put the infrared module into learning for button N (1 to 4)
  hex "81 01 06 04 FF"
                     any frame, as hex byte pairs
  wait MS            pause; answers that arrive meanwhile are shown
  position           ask where the camera is: VISCA's pan/tilt, zoom and focus position
                     inquiries, PELCO-D's pan, tilt and zoom queries, one after the other
  expect-moved DIR   read the position again; it passes when DIR's axis went that way
                     from the last reading by more than --tolerance (DIR: left right up
                     down tele wide near far; near and far need VISCA)
  expect-still       read the position again; it passes when no axis went further than
                     --tolerance from the last reading
  expect-preset N    read the position again; it passes when every axis is within
                     --tolerance of where it was after preset-set N (that preset-set then
                     reads the position once its command is carried out)
                     The last reading is that of a position step or an earlier expectation;
                     an expectation needs one before it (status 2). A camera that does not
                     answer the position inquiries fails it as no answer (status 4), one
                     that refuses them as an error (3): either way its motion is not known

Answers: a VISCA command is carried out when its completion comes from the socket its ACK
named (an ACK alone is not enough), an inquiry when its answer comes, the address set when
the address reply comes; a Modbus write when its echo comes. PELCO cameras do not answer: no
answer is expected. What was waiting before a step's frames went out is discarded (shown,
never judged). Bytes that are no answer are shown, and count for nothing; an answer that
belongs to no message of the step (a completion from a socket no ACK of it named, on
VISCA over IP a datagram with another sequence number) is shown as ignored. A message whose
step ended without its answer stays open: its late answer settles it, shown as late with its
step, and never a message sent after it.
On VISCA over IP each message carries a sequence number, counted from 1 (the RESET of the
open) at every open; a reply counts only for the message whose number it carries. A
control error 0F 01 (sequence number abnormal) to a message sent once, with an ACK or
completion of that number before it or within 200 ms after, answered a copy the network
made: it is ignored. With nothing else of that number it is answered by a RESET and the
message once more with the next number. To a repeat it means the camera refused the
repeat, and the answers to the first sending judge the step. Any other control error is an
error.

Exit status: 0 every step carried out (completion, echo, answer, or no answer expected),
every expectation met, the unit answers as the reference does; 1 the line could not be
opened or was lost, or cannot carry a step's frame (a Modbus frame on a VISCA-over-IP
line); 2 bad arguments, a bad script or a reference report that cannot be read, a file
that cannot be made (nothing is sent); 3 the device answered with an error or an
exception; 4 an answer was expected and none came in time (with --report or --compare: the
camera answered nothing at all); 5 the output could not be written (a closed pipe, a full
disk, the JUnit file or the camera report at the end); 6 the camera answered but did not
do it: an expectation not met, or a unit that does not answer as its reference does;
130 SIGINT, 143 SIGTERM.
The steps stop at the first that fails (a probe goes on past an entry that is refused or
unanswered). A run that ends early for any of these reasons, and a probe at its end, first
sends the stop of every motion it set going and did not end (pan/tilt, zoom, focus), each
with its line; a second signal ends it at once.
)";
}

} // namespace send
