#include "report_making.h"

#include "inquiry_tables.h"

#include <algorithm>
#include <string_view>

namespace report {

namespace {

using Outcome = decode::RecordedCamera::Outcome;

bool IsCameraAnswer(std::span<const std::uint8_t> b)
{
    return b.size() >= 3 && b[0] >= 0x90 && (b[0] & 0x0F) == 0 && b.back() == 0xFF;
}

CommandFrame Bytes(const char* text)
{
    CommandFrame b;
    HexTextToBytes(text, b);
    return b;
}

} // namespace

CommandFrame WholeAnswer(const CommandFrame& reply, bool visca)
{
    if (!visca || (IsCameraAnswer(reply) && reply[1] == 0x50))
        return reply;
    CommandFrame whole{0x90, 0x50};
    whole.insert(whole.end(), reply.begin(), reply.end());
    whole.push_back(0xFF);
    return whole;
}

InquiryResult InquiryResultOf(std::span<const std::uint8_t> inquiry, std::optional<CommandFrame> answer)
{
    InquiryResult r;
    r.inquiry.assign(inquiry.begin(), inquiry.end());
    if (!answer) {
        r.error = kNoReply;
    } else if (IsCameraAnswer(*answer) && answer->size() == 4 && ((*answer)[1] & 0xF0) == 0x60) {
        r.error = ErrorWord((*answer)[2]);
    } else {
        r.reply = std::move(answer);
        // The ID an operator gave this one unit is no part of what the camera is.
        const InquiryRow* row = FindViscaInquiry(inquiry);
        if (row && std::string_view(row->key) == "camera_id" && IsCameraAnswer(*r.reply)) {
            std::fill(r.reply->begin() + 2, r.reply->end() - 1, std::uint8_t{0});
            r.masked = true;
        }
    }
    return r;
}

CommandResult CommandResultOf(const std::string& key, std::span<const std::uint8_t> command,
                              const std::vector<CommandFrame>& answers)
{
    CommandResult r{key, {command.begin(), command.end()}, kNoReply};
    for (const CommandFrame& a : answers) {
        if (!IsCameraAnswer(a))
            continue;
        const std::uint8_t kind = a[1] & 0xF0;
        if (kind == 0x60 && a.size() == 4)
            return {key, r.command, ErrorWord(a[2])};
        if (kind == 0x50 && a.size() == 3)
            r.result = kCompleted;
        else if (kind == 0x40 && r.result == kNoReply)
            r.result = kAckOnly;
    }
    return r;
}

std::optional<Camera> CameraOfVersionReply(std::span<const std::uint8_t> b)
{
    if (b.size() != 10 || !IsCameraAnswer(b) || b[1] != 0x50)
        return std::nullopt;
    const auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); };
    Camera c;
    c.vendorId = word(2);
    c.modelId = word(4);
    c.romVersion = word(6);
    return c;
}

std::vector<CommandToTry> CommandsToTry(const std::vector<InquiryResult>& inquiries, bool moves)
{
    std::vector<CommandToTry> out;
    for (const SettingCommand& row : SettingCommands()) {
        if (row.moves && !moves)
            continue;
        HexCommandText move, stop;
        if (MoveAndStop(row, move, stop)) {
            out.push_back({&row, {move, stop}});
            continue;
        }
        const InquiryRow* inquiry = FindInquiryRow(ViscaInquiries(), row.key);
        const CommandFrame asked = Bytes(inquiry->text);
        const auto it = std::find_if(inquiries.begin(), inquiries.end(), [&](const InquiryResult& r) { return r.inquiry == asked; });
        if (it == inquiries.end() || !it->reply || it->masked)
            continue;
        const CommandFrame& reply = *it->reply;
        if (reply.size() != row.dataBytes + 3 || reply[1] != 0x50)
            continue;
        out.push_back({&row, {SettingCommandText(row, std::span(reply).subspan(2, row.dataBytes))}});
    }
    return out;
}

decode::RecordedCamera RecordedCameraOf(const CameraReport& report)
{
    const bool visca = report.protocol != "pelco-d";
    decode::RecordedCamera c;
    for (const InquiryResult& i : report.inquiries) {
        decode::RecordedCamera::Entry e;
        e.frame = i.inquiry;
        if (i.reply) {
            e.outcome = Outcome::Reply;
            e.reply = WholeAnswer(*i.reply, visca);
        } else if (const auto code = ErrorCode(i.error)) {
            e.outcome = Outcome::Error;
            e.code = *code;
        } else if (i.error == kNoReply) {
            e.outcome = Outcome::NoReply;
        } else {
            e.outcome = Outcome::Error;
            e.code = 0x02;
        }
        c.inquiries.push_back(std::move(e));
    }
    const CommandFrame version = Bytes(ViscaInquiries().front().text);
    const Camera& id = report.camera;
    const bool hasVersion = std::any_of(c.inquiries.begin(), c.inquiries.end(), [&](const auto& e) { return e.frame == version; });
    if (visca && !hasVersion && id.vendorId && id.modelId && id.romVersion) {
        decode::RecordedCamera::Entry e;
        e.frame = version;
        e.outcome = Outcome::Reply;
        e.reply = {0x90, 0x50};
        for (const std::uint16_t v : {*id.vendorId, *id.modelId, *id.romVersion}) {
            e.reply.push_back(static_cast<std::uint8_t>(v >> 8));
            e.reply.push_back(static_cast<std::uint8_t>(v & 0xFF));
        }
        e.reply.insert(e.reply.end(), {0x02, 0xFF});
        c.inquiries.push_back(std::move(e));
    }
    for (const CommandResult& r : report.commands) {
        decode::RecordedCamera::Entry e;
        e.frame = r.command;
        e.key = r.key;
        if (r.result == kCompleted) {
            e.outcome = Outcome::Completed;
        } else if (r.result == kAckOnly) {
            e.outcome = Outcome::AckOnly;
        } else if (r.result == kNoReply) {
            e.outcome = Outcome::NoReply;
        } else {
            e.outcome = Outcome::Error;
            e.code = ErrorCode(r.result).value_or(0x41);
        }
        c.commands.push_back(std::move(e));
    }
    return c;
}

} // namespace report
