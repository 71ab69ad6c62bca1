#include "positions.h"

#include "inquiry_tables.h"
#include "reply.h"

#include <algorithm>
#include <string_view>

namespace decode {

namespace {

constexpr int kPelcoTurn = 36000;  // hundredths of a degree


} // namespace

std::optional<int> Position::Of(Axis axis) const
{
    switch (axis) {
    case Axis::Pan: return pan;
    case Axis::Tilt: return tilt;
    case Axis::Zoom: return zoom;
    case Axis::Focus: return focus;
    }
    return std::nullopt;
}

std::vector<const InquiryRow*> PositionInquiries(LineProtocol protocol)
{
    const auto rows = protocol == LineProtocol::Visca ? ViscaInquiries() : protocol == LineProtocol::PelcoD ? PelcoDQueries()
                                                                                                            : std::span<const InquiryRow>{};
    std::vector<const InquiryRow*> out;
    for (const char* key : {"pan_tilt_position", "pan_position", "tilt_position", "zoom_position", "focus_position"})
        if (const InquiryRow* row = FindInquiryRow(rows, key))
            out.push_back(row);
    return out;
}

bool ReadPosition(const LineFrame& answer, std::span<const std::uint8_t> question, Position& position)
{
    const Reply reply = ReadReply(answer, question);
    const auto b = answer.bytes();
    if (reply.kind == ReplyKind::PelcoDPosition) {
        const int value = b[4] << 8 | b[5];
        switch (b[3]) {
        case 0x59: position.pan = value, position.panTurn = kPelcoTurn; break;
        case 0x5B: position.tilt = value > kPelcoTurn / 2 ? value - kPelcoTurn : value; break;
        default: position.zoom = value; break;
        }
        return true;
    }
    if (reply.kind != ReplyKind::ViscaInquiryReply || question.empty())
        return false;
    const InquiryRow* row = FindViscaInquiry(question);
    const std::string_view key = row ? row->key : "";
    if (key == "pan_tilt_position" && b.size() == 11) {
        const auto pan = ViscaNibbles(b, 2), tilt = ViscaNibbles(b, 6);
        if (!pan || !tilt)
            return false;
        position.pan = ViscaSigned16(*pan);
        position.tilt = ViscaSigned16(*tilt);
        position.panTurn = 0;
        return true;
    }
    if ((key == "zoom_position" || key == "focus_position") && b.size() == 7) {
        const auto value = ViscaNibbles(b, 2);
        if (!value)
            return false;
        (key == "zoom_position" ? position.zoom : position.focus) = *value;
        return true;
    }
    return false;
}

std::optional<int> Moved(Axis axis, const Position& before, const Position& after)
{
    const auto from = before.Of(axis), to = after.Of(axis);
    if (!from || !to)
        return std::nullopt;
    int moved = *to - *from;
    const int turn = axis == Axis::Pan ? std::max(before.panTurn, after.panTurn) : 0;
    if (turn > 0) {
        moved %= turn;
        if (moved > turn / 2)
            moved -= turn;
        else if (moved < -turn / 2)
            moved += turn;
    }
    return moved;
}

} // namespace decode
