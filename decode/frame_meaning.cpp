#include "frame_meaning.h"

#include "meaning_parts.h"
#include "visca_message.h"

#include <cstdint>
#include <span>

namespace decode {

namespace {

// "camera 2: " in front of what a frame to or from any device but the first means.
std::string AddressPrefix(const char* what, int address)
{
    return address == 1 ? "" : std::string(what) + " " + std::to_string(address) + ": ";
}

} // namespace

std::string DescribeFrameBody(const LineFrame& frame)
{
    switch (frame.protocol) {
    case LineProtocol::Visca: return meaning::DescribeVisca(frame);
    case LineProtocol::PelcoD: return meaning::DescribePelcoD(frame.bytes());
    case LineProtocol::PelcoP: return meaning::DescribePelcoP(frame.bytes());
    case LineProtocol::Modbus: return meaning::DescribeModbus(frame);
    case LineProtocol::Unknown: break;
    }
    if (frame.unfinished != LineProtocol::Unknown)
        return std::string("incomplete ") + ProtocolLabel(frame.unfinished) + " frame";
    if (frame.skipped != 0)
        return "unknown bytes, " + std::to_string(frame.skipped) + " more not shown";
    return "unknown bytes";
}

std::string DescribeFrame(const LineFrame& frame)
{
    const std::span<const std::uint8_t> b = frame.bytes();
    const char* what = nullptr;  // the kind of device, when the frame names one
    int address = 1;
    switch (frame.protocol) {
    case LineProtocol::Visca:
        // 88 is every camera and says so itself.
        if (b[0] != kViscaBroadcast) {
            what = "camera";
            address = ViscaHeaderAddress(b[0]);
        }
        break;
    case LineProtocol::PelcoD: what = "camera", address = b[1]; break;
    case LineProtocol::PelcoP: what = "address", address = b[1]; break;
    case LineProtocol::Modbus: what = "slave", address = b[0]; break;
    case LineProtocol::Unknown: break;
    }
    std::string text = DescribeFrameBody(frame);
    if (frame.protocol == LineProtocol::Modbus && address == 0)
        text.insert(0, "all slaves: ");
    else if (what && address != 1)
        text.insert(0, AddressPrefix(what, address));
    return text;
}

} // namespace decode
