// Knowing the unit under test: where the camera is (position, and the expectations that
// compare readings), what it is (--report) and whether it answers as a reference unit does
// (--compare), against the project's camera model that moves (brenlo-monitor --answer) on a
// pseudo-terminal, raw TCP and VISCA over IP, or a camera the test plays itself. Every verdict
// expected comes from what the camera recorded doing: the position answers the model printed,
// read here by their byte layout, the frames it received, and what the test planted.

#include "camera_report.h"
#include "files.h"
#include "send_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using send_test::ModelCamera;
using send_test::MonitorRecord;
using send_test::Patient;
using send_test::RunSend;
using send_test::SendRun;
using std::chrono::milliseconds;

// The position inquiries, typed out: VISCA's pan/tilt, zoom and focus; PELCO-D's pan, tilt
// and zoom queries to address 1.
const std::vector<std::string> kVisca{"81 09 06 12 FF", "81 09 04 47 FF", "81 09 04 48 FF"};
const std::vector<std::string> kPelcoD{"FF 01 00 51 00 00 52", "FF 01 00 53 00 00 54", "FF 01 00 55 00 00 56"};

using Reading = std::map<std::string, int>;  // "pan", "tilt", "zoom", "focus"

int Nibbles(const Bytes& b, std::size_t at) { return b[at] << 12 | b[at + 1] << 8 | b[at + 2] << 4 | b[at + 3]; }
int Signed16(int v) { return v >= 0x8000 ? v - 0x10000 : v; }

// The readings in the model's record, in order: each position inquiry it received and the
// next answer it gave, read by the layouts of the public descriptions (VISCA: pan and tilt
// four nibbles each, signed; zoom and focus four nibbles; PELCO-D: two bytes, high first, a
// tilt past half a turn below zero). A reading ends with the last inquiry of its protocol.
std::vector<Reading> Readings(const std::vector<MonitorRecord>& records, bool visca)
{
    const auto& inquiries = visca ? kVisca : kPelcoD;
    std::vector<Reading> readings;
    Reading current;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].answer)
            continue;
        const auto asked = std::find(inquiries.begin(), inquiries.end(), records[i].bytes);
        if (asked == inquiries.end())
            continue;
        const auto answer = std::find_if(records.begin() + static_cast<std::ptrdiff_t>(i) + 1, records.end(),
                                         [](const MonitorRecord& r) { return r.answer; });
        if (answer == records.end())
            break;
        const Bytes b = Hex(answer->bytes);
        const std::size_t which = static_cast<std::size_t>(asked - inquiries.begin());
        if (visca && which == 0 && b.size() == 11) {
            current["pan"] = Signed16(Nibbles(b, 2));
            current["tilt"] = Signed16(Nibbles(b, 6));
        } else if (visca && b.size() == 7) {
            current[which == 1 ? "zoom" : "focus"] = Nibbles(b, 2);
        } else if (!visca && b.size() == 7) {
            const int v = b[4] << 8 | b[5];
            current[which == 0 ? "pan" : which == 1 ? "tilt" : "zoom"] = which == 1 && v > 18000 ? v - 36000 : v;
        }
        if (which + 1 == inquiries.size()) {
            readings.push_back(current);
            current.clear();
        }
    }
    return readings;
}

// How far `axis` went from `a` to `b`; a PELCO-D pan the shorter way round its 36000.
int Moved(const Reading& a, const Reading& b, const std::string& axis, bool visca)
{
    int d = b.at(axis) - a.at(axis);
    if (!visca && axis == "pan") {
        d = ((d % 36000) + 36000) % 36000;
        if (d > 18000)
            d -= 36000;
    }
    return d;
}

Reading ReadingOf(const QJsonObject& position)
{
    Reading r;
    for (auto it = position.begin(); it != position.end(); ++it)
        r[it.key().toStdString()] = it.value().toInt();
    return r;
}

// ---------------------------------------------------------------------------------------------
// Expectations, judged as the model moved

enum class Check { Moved, Still, AtPreset };

struct ExpectCase {
    const char* name;
    std::vector<std::string> monitor;  // after --answer
    bool visca;
    std::vector<std::string> steps;    // the last one the expectation judged here
    Check check;
    int before, after;                 // the readings of the record it compares (the preset's for AtPreset)
    std::string axis = {};             // Moved: the axis, and +1 the way it grows (right, up, tele, near)
    int direction = 0;
    bool met = true;                   // what the case is made to show: the model's options say so
    int tolerance = 32;
};

const ExpectCase kExpectations[] = {
    {"PanLeft", {}, true, {"position", "left", "wait", "500", "stop", "expect-moved", "left"}, Check::Moved, 0, 1, "pan", -1},
    {"StuckPanDidNotGoLeft", {"--stuck", "pan"}, true, {"position", "left", "wait", "500", "stop", "expect-moved", "left"},
     Check::Moved, 0, 1, "pan", -1, false},
    {"TiltUpIsNotDown", {}, true, {"position", "up", "wait", "400", "stop", "expect-moved", "down"}, Check::Moved, 0, 1,
     "tilt", -1, false},
    {"ZoomTele", {}, true, {"position", "zoom-minus", "wait", "300", "zoom-stop", "expect-moved", "tele"}, Check::Moved,
     0, 1, "zoom", +1},
    {"FocusNear", {}, true, {"position", "focus-plus", "expect-moved", "near"}, Check::Moved, 0, 1, "focus", +1},
    {"PanWithinAWideTolerance", {}, true, {"position", "right", "wait", "300", "stop", "expect-moved", "right"},
     Check::Moved, 0, 1, "pan", +1, false, 5000},
    {"StillWhenTheZoomIsStuck", {"--stuck", "zoom"}, true,
     {"position", "zoom-minus", "wait", "300", "zoom-stop", "expect-still"}, Check::Still, 0, 1},
    {"NotStillAfterAMove", {}, true, {"position", "right", "wait", "300", "stop", "expect-still"}, Check::Still, 0, 1, {},
     0, false},
    {"BackAtThePreset", {}, true,
     {"position", "right", "wait", "300", "stop", "preset-set", "1", "left", "wait", "300", "stop", "preset-call", "1",
      "expect-preset", "1"},
     Check::AtPreset, 1, 2},
    {"BackAtThePresetAfterALongMove", {"--move-time", "600"}, true,
     {"position", "up", "wait", "300", "stop", "preset-set", "2", "down", "wait", "300", "stop", "preset-call", "2",
      "expect-preset", "2"},
     Check::AtPreset, 1, 2},
    {"AClearedPresetIsNotRecalled", {}, true,
     {"position", "right", "wait", "300", "stop", "preset-set", "3", "preset-clear", "3", "left", "wait", "300", "stop",
      "preset-call", "3", "expect-preset", "3"},
     Check::AtPreset, 1, 2, {}, 0, false},
    {"PelcoDPanLeft", {}, false, {"position", "left", "wait", "500", "stop", "expect-moved", "left"}, Check::Moved, 0, 1,
     "pan", -1},
    {"PelcoDZoomTele", {}, false, {"position", "zoom-plus", "wait", "300", "zoom-stop", "expect-moved", "tele"},
     Check::Moved, 0, 1, "zoom", +1},
    {"PelcoDStuckTilt", {"--stuck", "tilt"}, false, {"position", "up", "wait", "500", "stop", "expect-moved", "up"},
     Check::Moved, 0, 1, "tilt", +1, false},
};

struct ExpectLine {
    std::string kind;
    ExpectCase c;
};

std::vector<ExpectLine> ExpectLines()
{
    std::vector<ExpectLine> all;
    for (const char* kind : {"pty", "tcp", "visca-ip"})
        for (const ExpectCase& c : kExpectations)
            if (c.visca || std::string(kind) != "visca-ip")  // VISCA over IP carries VISCA only
                all.push_back({kind, c});
    return all;
}

class UnitExpectation : public ::testing::TestWithParam<ExpectLine> {};

// The verdict of the script's last step follows from the readings the model gave, its status
// with it (6: the camera answered but did not do it); every reading brenlo-send prints is the
// model's.
TEST_P(UnitExpectation, JudgedAsTheModelMoved)
{
    const ExpectCase& c = GetParam().c;
    ModelCamera camera(GetParam().kind, c.monitor);
    std::vector<std::string> args{"--device", camera.Device(), "--protocol", c.visca ? "VISCA" : "PELCO-D", "--json",
                                  "--tolerance", std::to_string(c.tolerance)};
    args.insert(args.end(), c.steps.begin(), c.steps.end());
    const SendRun run = RunSend(Patient(args));
    const std::vector<Reading> readings = Readings(camera.Stop(), c.visca);
    ASSERT_EQ(readings.size(), static_cast<std::size_t>(c.after + 1)) << run.error;

    const Reading& a = readings[static_cast<std::size_t>(c.before)];
    const Reading& b = readings[static_cast<std::size_t>(c.after)];
    bool met = true;
    if (c.check == Check::Moved) {
        met = Moved(a, b, c.axis, c.visca) * c.direction > c.tolerance;
    } else {
        for (const auto& [axis, value] : a)
            met = met && std::abs(Moved(a, b, axis, c.visca)) <= c.tolerance;
    }
    EXPECT_EQ(met, c.met) << "the model did not do what the case is made of";
    EXPECT_EQ(run.status, met ? 0 : 6) << run.error;
    const auto steps = run.Json();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back()["result"].toString(), met ? "carried out" : "not as expected");
    EXPECT_FALSE(steps.back()["verdict"].toString().isEmpty());

    std::vector<Reading> printed;
    for (const QJsonObject& s : steps)
        if (s.contains("position"))
            printed.push_back(ReadingOf(s["position"].toObject()));
    EXPECT_EQ(printed, readings);
    EXPECT_EQ(ReadingOf(steps.back()["compared_with"].toObject()), a);
}

INSTANTIATE_TEST_SUITE_P(Lines, UnitExpectation, ::testing::ValuesIn(ExpectLines()), [](const auto& info) {
    const std::string& kind = info.param.kind;
    return std::string(kind == "visca-ip" ? "ViscaIp" : kind == "tcp" ? "Tcp" : "Pty") + info.param.c.name;
});

// A camera that does not answer the position inquiries when the expectation reads them, and
// one that refuses them: whether the head moved is not known. The test is the camera: it
// answers the first reading and the move, then nothing, or an error.
TEST(UnitExpectation, ACameraThatDoesNotAnswerThePositionInquiry)
{
    const struct {
        const char* name;
        const char* answer;  // to the second reading's first inquiry; null: none
        int status;
        const char* result;
        const char* verdict;
    } kCases[] = {
        {"silent", nullptr, 4, "no answer", "cannot judge: no answer to the position inquiry 81 09 06 12 FF"},
        {"refusing", "90 60 02 FF", 3, "error", "cannot judge: the camera refused the position inquiry 81 09 06 12 FF"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        send_test::DeviceLine camera;
        send_test::SendProcess send({"--device", camera.SlavePath(), "--protocol", "VISCA", "--json", "--reply-timeout",
                                     "2000", "position", "left", "expect-moved", "left"});
        for (const auto& [asked, answer] : {std::pair{"81 09 06 12 FF", "90 50 00 00 00 00 00 00 00 00 FF"},
                                            {"81 09 04 47 FF", "90 50 00 00 00 00 FF"}, {"81 09 04 48 FF", "90 50 01 00 00 00 FF"},
                                            {"81 01 06 01 18 17 01 03 FF", "90 41 FF 90 51 FF"}}) {
            EXPECT_EQ(camera.Read(Hex(asked).size()), Hex(asked));
            ASSERT_TRUE(camera.Write(answer));
        }
        EXPECT_EQ(camera.Read(5), Hex("81 09 06 12 FF"));
        if (c.answer) {
            ASSERT_TRUE(camera.Write(c.answer));
        }
        const SendRun run = send.Finish();
        // The head is stopped on the way out, whether the camera answers that or not.
        EXPECT_EQ(camera.Read(9, milliseconds(3000)), Hex("81 01 06 01 18 17 03 03 FF"));
        EXPECT_EQ(run.status, c.status) << run.error;
        const auto steps = run.Json();
        ASSERT_GE(steps.size(), 3u);
        EXPECT_EQ(steps[2]["step"].toString(), "expect-moved left");
        EXPECT_EQ(steps[2]["result"].toString(), c.result);
        EXPECT_EQ(steps[2]["verdict"].toString().toStdString(), c.verdict);
    }
}

// ---------------------------------------------------------------------------------------------
// Camera reports, and a unit compared with its reference

// What the model answered to each frame it received, in order: the answers after it up to
// the next frame received.
struct Exchange {
    std::string asked;
    std::vector<std::string> answers;
};
std::vector<Exchange> Exchanges(const std::vector<MonitorRecord>& records)
{
    std::vector<Exchange> out;
    for (const MonitorRecord& r : records) {
        if (!r.answer)
            out.push_back({r.bytes, {}});
        else if (!out.empty())
            out.back().answers.push_back(r.bytes);
    }
    return out;
}

bool IsInquiry(const std::string& bytes) { return bytes.rfind("81 09 ", 0) == 0; }

// The frames that move the head or the lens, typed from the public command lists: the
// pan/tilt drive, absolute and relative positions, the zoom and focus drives and their
// direct positions.
bool Moves(const std::string& bytes)
{
    for (const char* prefix : {"81 01 06 01 ", "81 01 06 02 ", "81 01 06 03 ", "81 01 04 07 ", "81 01 04 08 ", "81 01 04 47 ",
                               "81 01 04 48 "})
        if (bytes.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// A drive's start and its stop, as the dialog's pad, zoom and focus buttons send them.
bool IsStop(const std::string& bytes)
{
    return bytes == "81 01 06 01 18 17 03 03 FF" || bytes == "81 01 04 07 00 FF" || bytes == "81 01 04 08 00 FF";
}
bool IsDrive(const std::string& bytes)
{
    return (bytes.rfind("81 01 06 01 ", 0) == 0 || bytes.rfind("81 01 04 07 ", 0) == 0 || bytes.rfind("81 01 04 08 ", 0) == 0)
        && !IsStop(bytes);
}

std::string Text(const CommandFrame& bytes) { return BytesToHexText(bytes); }

// A report made of the model on each kind of line and read back: every inquiry the model was
// asked is in it with the answer the model gave (the camera ID's as zeros), what the camera
// is from the model's answer to the version inquiry, every command it was sent with what the
// model made of it; without --report-moves nothing that moves was sent, with it the moves
// were, each stopped.
TEST(UnitReport, MadeOfTheModelAndReadBack)
{
    for (const char* kind : {"pty", "tcp", "visca-ip"}) {
        for (const bool moves : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (moves ? " with moves" : ""));
            ModelCamera camera(kind, {"--answer-delay", "0"});
            ScratchDir dir;
            std::vector<std::string> args{"--device", camera.Device(), "--protocol", "VISCA", "--report", dir.file("r.json")};
            if (moves)
                args.push_back("--report-moves");
            const SendRun run = RunSend(Patient(args));
            EXPECT_EQ(run.status, 0) << run.error;
            const auto exchanges = Exchanges(camera.Stop());
            std::string error;
            const auto report = report::ReadCameraReport(dir.file("r.json"), error);
            ASSERT_TRUE(report) << error;
            EXPECT_EQ(report->marker, "brenlo camera report");
            EXPECT_EQ(report->protocol, "visca");
            EXPECT_EQ(report->type, std::string(kind) == "pty" ? "serial" : kind);
            EXPECT_EQ(report->program.rfind("brenlo-send ", 0), 0u) << report->program;

            std::vector<report::InquiryResult> inquiries;
            std::vector<std::pair<std::string, std::string>> commands;  // each command sent, and what became of it
            bool moved = false;
            for (std::size_t k = 0; k < exchanges.size(); ++k) {
                const Exchange& e = exchanges[k];
                if (IsInquiry(e.asked)) {
                    ASSERT_EQ(e.answers.size(), 1u) << e.asked;
                    report::InquiryResult i{Hex(e.asked), Hex(e.answers[0]), {}, false};
                    if (e.asked == "81 09 04 22 FF") {  // the camera ID: its four nibbles as zeros
                        i.reply = Hex("90 50 00 00 00 00 FF");
                        i.masked = true;
                    } else if (e.answers[0] == "90 60 02 FF") {
                        i.reply.reset();
                        i.error = "syntax error";
                    }
                    inquiries.push_back(i);
                    continue;
                }
                EXPECT_EQ(e.answers, (std::vector<std::string>{"90 41 FF", "90 51 FF"})) << e.asked;
                if (IsStop(e.asked))
                    continue;  // the second frame of a drive undone at once
                moved = moved || Moves(e.asked);
                if (IsDrive(e.asked)) {
                    EXPECT_TRUE(k + 1 < exchanges.size() && IsStop(exchanges[k + 1].asked)) << e.asked << " was not stopped";
                }
                commands.emplace_back(e.asked, "completed");
            }
            std::vector<std::pair<std::string, std::string>> reported;
            for (const report::CommandResult& c : report->commands) {
                reported.emplace_back(Text(c.command), c.result);
                EXPECT_FALSE(c.key.empty());
            }
            EXPECT_EQ(reported, commands);
            EXPECT_EQ(report->inquiries, inquiries);
            const auto& version = exchanges.front();
            ASSERT_EQ(version.asked, "81 09 00 02 FF");
            const Bytes v = Hex(version.answers.at(0));
            EXPECT_EQ(report->camera, (report::Camera{static_cast<std::uint16_t>(v[2] << 8 | v[3]),
                                                      static_cast<std::uint16_t>(v[4] << 8 | v[5]),
                                                      static_cast<std::uint16_t>(v[6] << 8 | v[7]), "", ""}));
            EXPECT_EQ(moved, moves);
        }
    }
}

// A report of the model with differences planted by hand, as a reference of either format:
// the public one writes its hex without blanks, in lower case.
struct Planted {
    std::string file;
    std::vector<std::pair<std::string, std::string>> differences;  // entry, what the compare says
};

QJsonObject ReadJson(const std::string& path)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(path))).object();
}

std::string Compact(std::string hex)
{
    std::erase(hex, ' ');
    std::transform(hex.begin(), hex.end(), hex.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return hex;
}

// The model's own report `made`, with: another model ID; white balance answered with another
// value, exposure refused, slow shutter answered with a byte more; the power command refused;
// the pan/tilt position at another place (a value that moves: no difference); gamma left out
// (not compared) and an inquiry Brenlo does not ask added (not compared).
Planted Plant(const std::string& made, const std::string& path, bool publicFormat)
{
    QJsonObject o = ReadJson(made);
    Planted p{path, {}};
    const auto hex = [&](const std::string& text) { return QString::fromStdString(publicFormat ? Compact(text) : text); };
    QJsonObject camera = o.value("camera").toObject();
    p.differences.push_back({"inquiry version", "model " + camera["model_id"].toString().toStdString() + ", the reference's 0002"});
    camera["model_id"] = "0002";
    o["camera"] = camera;
    QJsonArray inquiries;
    for (const auto& v : o["inquiries"].toArray()) {
        QJsonObject i = v.toObject();
        const std::string asked = i.value("inquiry").toString().toStdString();
        const std::string reply = i.value("reply").toString().toStdString();
        if (asked == "81 09 00 02 FF") {  // the version: vendor, model, ROM, sockets
            i["reply"] = QString::fromStdString(reply.substr(0, 12) + "00 02" + reply.substr(17));
        } else if (asked == "81 09 04 35 FF") {
            const std::string other = reply == "90 50 01 FF" ? "90 50 02 FF" : "90 50 01 FF";
            p.differences.push_back({"inquiry white_balance", "another value: " + reply + ", the reference's " + other});
            i["reply"] = QString::fromStdString(other);
        } else if (asked == "81 09 04 39 FF") {
            p.differences.push_back({"inquiry exposure", "answered " + reply + ", the reference refused it (syntax error)"});
            i.remove("reply");
            i["error"] = "syntax error";
        } else if (asked == "81 09 04 5A FF") {
            const std::string longer = "90 50 00" + reply.substr(5);
            p.differences.push_back({"inquiry slow_shutter", "a reply of 4 bytes (" + reply + "), the reference's of 5 (" + longer + ")"});
            i["reply"] = QString::fromStdString(longer);
        } else if (asked == "81 09 06 12 FF") {
            i["reply"] = "90 50 00 01 02 03 0F 0F 0E 00 FF";
        } else if (asked == "81 09 04 5B FF") {
            continue;
        }
        for (const char* field : {"inquiry", "reply"})
            if (i.contains(field))
                i[field] = hex(i[field].toString().toStdString());
        inquiries.append(i);
    }
    inquiries.append(QJsonObject{{"inquiry", hex("81 09 04 7F FF")}, {"reply", hex("90 50 02 FF")}});
    o["inquiries"] = inquiries;
    QJsonArray commands;
    for (const auto& v : o["commands"].toArray()) {
        QJsonObject c = v.toObject();
        if (c.value("key") == "power") {
            c["result"] = publicFormat ? "command not executable" : "not executable";
            p.differences.push_back({"command power", "completed, the reference refused it (" + c["result"].toString().toStdString() + ")"});
        }
        c["command"] = hex(c.value("command").toString().toStdString());
        commands.append(c);
    }
    o["commands"] = commands;
    if (publicFormat) {
        o["report"] = report::kPublicMarker;
        o["plugin_version"] = o.value("program");
        o.remove("program");
        o["type"] = "visca-over-tcp";
    }
    EXPECT_TRUE(WriteText(path, QJsonDocument(o).toJson().toStdString()));
    return p;
}

// The differences a compare named: its last JSON object's.
std::vector<std::pair<std::string, std::string>> Differences(const SendRun& run)
{
    std::vector<std::pair<std::string, std::string>> out;
    const auto objects = run.Json();
    if (objects.empty() || !objects.back().contains("differences"))
        return out;
    for (const auto& d : objects.back()["differences"].toArray())
        out.emplace_back(d.toObject()["entry"].toString().toStdString(), d.toObject()["difference"].toString().toStdString());
    return out;
}

// A test case of a JUnit file as an XML reader finds it.
struct JUnitCase {
    std::string name;
    double time = -1;
    std::string result = {};  // "", "failure", "error" or "skipped"
    std::string message = {}, type = {}, text = {};
};
struct JUnitFile {
    std::string error;  // the reader's, when the file is no XML
    std::map<std::string, std::string> suite;  // the <testsuite>'s attributes
    std::vector<JUnitCase> cases;
};

JUnitFile ReadJUnit(const std::string& path)
{
    JUnitFile f;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        f.error = "cannot open " + path;
        return f;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const std::string name = xml.name().toString().toStdString();
        const auto attribute = [&](const char* a) { return xml.attributes().value(a).toString().toStdString(); };
        if (name == "testsuite") {
            for (const auto& a : xml.attributes())
                f.suite[a.name().toString().toStdString()] = a.value().toString().toStdString();
        } else if (name == "testcase") {
            bool number = false;
            f.cases.push_back({attribute("name"), xml.attributes().value("time").toDouble(&number)});
            if (!number)
                f.cases.back().time = -1;
        } else if ((name == "failure" || name == "error" || name == "skipped") && !f.cases.empty()) {
            JUnitCase& c = f.cases.back();
            c.result = name;
            c.message = attribute("message");
            c.type = attribute("type");
            c.text = xml.readElementText().toStdString();
        }
    }
    if (xml.hasError())
        f.error = xml.errorString().toStdString();
    return f;
}

// The model compared with its own report passes, as does its replay (brenlo-monitor
// --camera-report) compared with the report it replays; against a copy with planted
// differences, of either format, the compare names each of them and nothing else (a value
// that moves differs by its value only), lists the entries only one side has as not compared,
// and gives status 6; the replay of the planted copy differs from the model's report by the
// same entries. The JUnit file has one test case per compared entry, a failure for each
// difference.
TEST(UnitCompare, AgainstItsOwnReportAndPlantedDifferences)
{
    ScratchDir dir;
    const std::string made = dir.file("model.json");
    ModelCamera model("pty", {"--answer-delay", "0"});
    const auto probe = [&](const std::string& device, const std::string& reference, const std::string& junit = {}) {
        std::vector<std::string> args{"--device", device, "--protocol", "VISCA", "--json", "--compare", reference};
        if (!junit.empty())
            args.insert(args.end(), {"--junit", junit});
        return RunSend(Patient(args));
    };
    const SendRun report = RunSend(Patient({"--device", model.Device(), "--protocol", "VISCA", "--report", made}));
    ASSERT_EQ(report.status, 0) << report.error;

    const SendRun same = probe(model.Device(), made);
    EXPECT_EQ(same.status, 0) << same.error;
    EXPECT_EQ(Differences(same), (std::vector<std::pair<std::string, std::string>>{}));
    ASSERT_FALSE(same.Json().empty());
    EXPECT_EQ(same.Json().back()["result"].toString(), "as the reference");
    {
        ModelCamera replay("pty", {"--answer-delay", "0", "--camera-report", made});
        const SendRun replayed = probe(replay.Device(), made);
        EXPECT_EQ(replayed.status, 0) << replayed.error;
        EXPECT_EQ(Differences(replayed), (std::vector<std::pair<std::string, std::string>>{}));
    }

    for (const bool publicFormat : {false, true}) {
        SCOPED_TRACE(publicFormat ? "public format" : "Brenlo's format");
        const Planted planted = Plant(made, dir.file(publicFormat ? "public.json" : "planted.json"), publicFormat);
        const std::string junit = dir.file("compare.xml");
        const SendRun run = probe(model.Device(), planted.file, junit);
        EXPECT_EQ(run.status, 6) << run.error;
        EXPECT_EQ(Differences(run), planted.differences);
        ASSERT_FALSE(run.Json().empty());
        std::vector<std::string> notCompared;
        for (const auto& n : run.Json().back()["not_compared"].toArray())
            notCompared.push_back(n.toObject()["entry"].toString().toStdString());
        EXPECT_EQ(notCompared, (std::vector<std::string>{"inquiry gamma", "reference inquiry 81 09 04 7F FF"}));

        const JUnitFile xml = ReadJUnit(junit);
        ASSERT_EQ(xml.error, "");
        const std::size_t steps = run.Json().size() - 1;  // the last object is the summary
        EXPECT_EQ(xml.cases.size(), steps + 1);           // and the reference's own entry, skipped
        EXPECT_EQ(xml.suite.at("tests"), std::to_string(xml.cases.size()));
        EXPECT_EQ(xml.suite.at("failures"), std::to_string(planted.differences.size()));
        std::vector<std::pair<std::string, std::string>> failures;
        for (const JUnitCase& c : xml.cases) {
            EXPECT_GE(c.time, 0) << c.name;
            if (c.result == "failure")
                failures.emplace_back(c.name.substr(4), c.message);  // after "NNN "
        }
        EXPECT_EQ(failures, planted.differences);
        EXPECT_EQ(xml.cases.back().result, "skipped");
    }

    // The replay of the planted copy answers as it says: the same entries differ from the
    // model's own report, seen from the other side.
    const Planted planted = Plant(made, dir.file("planted.json"), false);
    ModelCamera replay("pty", {"--answer-delay", "0", "--camera-report", planted.file});
    const SendRun replayed = probe(replay.Device(), made);
    EXPECT_EQ(replayed.status, 6) << replayed.error;
    std::vector<std::string> entries;
    for (const auto& [entry, what] : Differences(replayed))
        entries.push_back(entry);
    EXPECT_EQ(entries, (std::vector<std::string>{"inquiry version", "inquiry white_balance", "inquiry exposure",
                                                 "inquiry slow_shutter", "command power"}));
    EXPECT_EQ(probe(replay.Device(), planted.file).status, 0) << "the replay answers what its report holds";
}

// A run as JUnit XML, read back by an XML reader: one test case per step with its time, the
// expectation that failed a failure with its verdict and the answers, the step after it
// skipped; the suite's counts. A JUnit file that cannot be made stops the run before anything
// is sent.
TEST(UnitJUnit, TheRunAsAnXmlFile)
{
    ScratchDir dir;
    ModelCamera camera("pty", {"--answer-delay", "0", "--stuck", "pan"});
    const std::string junit = dir.file("run.xml");
    const SendRun run = RunSend(Patient({"--device", camera.Device(), "--protocol", "VISCA", "--json", "--junit", junit,
                                         "position", "right", "wait", "300", "stop", "expect-moved", "right", "origin"}));
    EXPECT_EQ(run.status, 6) << run.error;
    const auto steps = run.Json();
    ASSERT_EQ(steps.size(), 5u);
    const JUnitFile xml = ReadJUnit(junit);
    ASSERT_EQ(xml.error, "");
    EXPECT_EQ(xml.suite.at("tests"), "6");
    EXPECT_EQ(xml.suite.at("failures"), "1");
    EXPECT_EQ(xml.suite.at("errors"), "0");
    EXPECT_EQ(xml.suite.at("skipped"), "1");
    ASSERT_EQ(xml.cases.size(), 6u);
    const std::vector<std::string> names{"001 position", "002 right", "003 wait 300", "004 stop", "005 expect-moved right",
                                         "006 origin"};
    for (std::size_t i = 0; i < xml.cases.size(); ++i) {
        EXPECT_EQ(xml.cases[i].name, names[i]);
        EXPECT_GE(xml.cases[i].time, 0) << names[i];
    }
    EXPECT_GE(xml.cases[2].time, 0.3);
    const JUnitCase& failed = xml.cases[4];
    EXPECT_EQ(failed.result, "failure");
    EXPECT_EQ(failed.type, "not as expected");
    EXPECT_EQ(failed.message, steps[4]["verdict"].toString().toStdString());
    for (const auto& a : steps[4]["answers"].toArray())
        EXPECT_NE(failed.text.find(a.toObject()["bytes"].toString().toStdString()), std::string::npos) << failed.text;
    EXPECT_EQ(xml.cases[5].result, "skipped");
    camera.Stop();

    send_test::DeviceLine line;
    const SendRun nowhere = RunSend({"--device", line.SlavePath(), "--protocol", "VISCA", "--junit",
                                     dir.file("no/such/folder/run.xml"), "position"});
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_NE(nowhere.error.find("cannot write the JUnit file " + dir.file("no/such/folder/run.xml")), std::string::npos)
        << nowhere.error;
    EXPECT_TRUE(line.Read(SIZE_MAX, milliseconds(100)).empty());
}

} // namespace
