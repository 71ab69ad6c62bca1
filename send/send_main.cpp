// brenlo-send: sends scripted steps on the line the dialog would use and judges the answers.

#include "camera_report.h"
#include "connect_sequence.h"
#include "early_end.h"
#include "frame_output.h"
#include "hex_command.h"
#include "mscomm.h"
#include "send_options.h"
#include "program_output.h"
#include "run_writer.h"
#include "send_run.h"
#include "send_script.h"
#include "send_steps.h"
#include "video_settings.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// `text` with every control byte written as \xNN: a word or a script line quoted in a
// message may hold a CR or an escape sequence, which must not reach the terminal as it is.
std::string Printable(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<std::uint8_t>(c);
        if (u < 0x20 || u == 0x7F)
            out += "\\x" + BytesToHexText(std::span(&u, 1));
        else
            out += c;
    }
    return out;
}

int BadArguments(const std::string& why)
{
    std::fprintf(stderr, "brenlo-send: %s\ntry 'brenlo-send --help'\n", Printable(why).c_str());
    return send::kBadArguments;
}

std::string ListText(bool json)
{
    std::string text;
    const auto list = send::ListSteps();
    for (const send::ListedStep& s : list) {
        std::string line;
        if (json) {
            line = "{\"step\":" + decode::JsonString(s.name);
            for (const auto& [label, step] : {std::pair{"VISCA", &s.visca}, {"PELCO-D", &s.pelcoD}, {"PELCO-P", &s.pelcoP}}) {
                line += ",\"" + std::string(label) + "\":[";
                const auto sent = send::SentFrames(*step);
                for (std::size_t i = 0; i < sent.size(); ++i)
                    line += (i ? "," : "") + decode::JsonString(sent[i]);
                line += "]";
            }
            line += "}\n";
        } else {
            std::string name = s.name;
            name.resize(std::max<std::size_t>(name.size() + 2, 16), ' ');
            const std::string visca = send::FramesText(s.visca);
            if (visca == send::FramesText(s.pelcoD) && visca == send::FramesText(s.pelcoP)) {
                line = name + "every    " + send::FramesText(s.visca) + "\n";
            } else {
                line = name + "VISCA    " + send::FramesText(s.visca) + "\n";
                line += std::string(name.size(), ' ') + "PELCO-D  " + send::FramesText(s.pelcoD) + "\n";
                line += std::string(name.size(), ' ') + "PELCO-P  " + send::FramesText(s.pelcoP) + "\n";
            }
        }
        text += line;
    }
    return text;
}

// The steps of --script FILE, or of standard input for "-".
std::optional<std::vector<send::Step>> ReadScriptFile(const std::string& path, const ProtocolSelection& protocol,
                                                      std::string& error)
{
    if (path == "-")
        return send::ReadScript(std::cin, "standard input", protocol, error);
    std::ifstream file(path, std::ios::binary);
    if (!file || std::filesystem::is_directory(path)) {  // a folder opens, and reads as empty
        error = "cannot read the script " + path + ": " + std::strerror(file ? EISDIR : errno);
        return std::nullopt;
    }
    return send::ReadScript(file, path, protocol, error);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = send::ParseSendOptions(args, error);
    if (!options)
        return BadArguments(error);
    if (options->help)
        return cli::PrintOut("brenlo-send", send::SendUsage(), send::kOutputFailed);
    if (options->version)
        return cli::PrintOut("brenlo-send", cli::VersionText("brenlo-send"), send::kOutputFailed);
    if (options->list)
        return cli::PrintOut("brenlo-send", ListText(options->json), send::kOutputFailed);

    const std::string settingsPath = options->settings.empty() ? kSettingsPath : options->settings;
    VideoSettings settings;
    LoadVideoSettings(settings, settingsPath);
    if (!options->protocol.empty()) {
        settings.selection = ProtocolFromText(Upper(options->protocol));
        if (!settings.selection.IsSet())
            return BadArguments("--protocol needs VISCA, PELCO-D or PELCO-P, not '" + options->protocol + "'");
    }
    std::optional<std::vector<send::Step>> steps;
    if (!options->Probes()) {
        steps = options->script.empty() ? send::ReadSteps(options->steps, settings.selection, error)
                                        : ReadScriptFile(options->script, settings.selection, error);
        if (!steps)
            return BadArguments(error);
    } else if (!settings.selection.visca && !settings.selection.pelcoD) {
        return BadArguments(std::string(options->report.empty() ? "--compare" : "--report")
                            + " needs VISCA or PELCO-D: give --protocol, or set ytxy in the settings file");
    }
    std::optional<report::CameraReport> reference;
    if (!options->compare.empty()) {
        reference = report::ReadCameraReport(options->compare, error);
        if (!reference)
            return BadArguments(error);
        const std::string protocol = settings.selection.pelcoD ? "pelco-d" : "visca";
        if (reference->protocol != protocol)
            return BadArguments("the reference " + options->compare + " is a report of " + reference->protocol
                                + ", the run's protocol is " + protocol);
    }
    // What the run writes to files can be written, before anything is sent.
    if (!options->junit.empty() && !send::CanWriteFile(options->junit, "JUnit file", error))
        return BadArguments(error);
    if (!options->report.empty() && !send::CanWriteFile(options->report, "camera report", error))
        return BadArguments(error);
    int port = settings.portNumber;
    if (!options->port.empty()) {
        port = PortNumberFromText(Upper(options->port));
        if (port == 0)
            return BadArguments("--port needs COM1 to COM12, not '" + options->port + "'");
    }

    send::CatchEarlyEnds();
    QCoreApplication application(argc, argv);
    CMSComm comm;
    comm.SetSettingsFile(settingsPath);
    comm.SetLineAddress(options->device);  // --device; none: the port's mapping
    comm.SetReceiveInput(true);
    try {
        if (!RunConnectSequence(comm, static_cast<short>(port), ConnectSettingsFor(settings.selection))) {
            std::fprintf(stderr, "brenlo-send: cannot open %s\n", Printable(comm.GetOpenError()).c_str());
            return send::kLineFailed;
        }
    } catch (const SerialError& e) {
        std::fprintf(stderr, "brenlo-send: cannot open the line: %s\n", Printable(e.what()).c_str());
        return send::kLineFailed;
    }
    send::RunOptions run{options->replyTimeoutMs, options->json, options->retries, settings.selection};
    if (options->paceMs >= 0)
        run.paceMs = options->paceMs;
    if (options->tolerance >= 0)
        run.tolerance = options->tolerance;

    // The run's writers: the output, and the files asked for.
    std::vector<std::unique_ptr<send::RunWriter>> writers;
    writers.push_back(options->json ? send::MakeJsonWriter(stdout) : send::MakeTextWriter(stdout, run.replyTimeoutMs));
    if (!options->report.empty()) {
        auto w = send::MakeCameraReportWriter(options->report, send::ProbeReport(comm.GetDevice(), settings.selection), error);
        if (!w)
            return BadArguments(error);
        writers.push_back(std::move(w));
    }
    if (!options->junit.empty()) {
        send::JUnitRun junit;
        junit.suite = !options->compare.empty()  ? "comparison with " + options->compare
            : !options->report.empty()           ? std::string("camera report")
            : !options->script.empty()           ? std::filesystem::path(options->script).filename().string()
                                                 : std::string("steps");
        junit.line = comm.GetDevice();
        junit.protocol = settings.selection.visca ? "VISCA" : settings.selection.pelcoD ? "PELCO-D" : settings.selection.pelcoP ? "PELCO-P" : "";
        junit.command = "brenlo-send";
        for (const std::string& a : args)
            junit.command += " " + (a.find_first_of(" \t\"") == std::string::npos ? a : "\"" + a + "\"");
        auto w = send::MakeJUnitWriter(options->junit, junit, run.replyTimeoutMs, error);
        if (!w)
            return BadArguments(error);
        writers.push_back(std::move(w));
    }
    std::vector<send::RunWriter*> all;
    for (const auto& w : writers)
        all.push_back(w.get());
    if (options->Probes()) {
        const send::ProbeOptions probe{options->reportMoves, reference ? &*reference : nullptr, options->compare};
        return send::RunProbe(comm, run, probe, stdout, all);
    }
    return send::RunSteps(*steps, comm, run, stdout, all);
}
