#include "comm_line.h"

#ifdef _WIN32
#include "win32_line.h"
#else
#include "device_line.h"
#endif
#include "line_address.h"
#include "rfc2217_line.h"
#include "tcp_line.h"
#include "udp_line.h"
#include "visca_ip_line.h"

namespace {

#ifdef _WIN32
using SerialDeviceLine = Win32Line;
#else
using SerialDeviceLine = DeviceLine;
#endif

} // namespace

std::unique_ptr<CommLine> MakeCommLine(const LineAddress& address, bool keepInput)
{
    switch (address.kind) {
    case LineKind::Device: return std::make_unique<SerialDeviceLine>(address.value, keepInput);
    case LineKind::Tcp: return std::make_unique<TcpLine>(address, keepInput);
    case LineKind::Rfc2217: return std::make_unique<Rfc2217Line>(address, keepInput);
    case LineKind::Udp: return std::make_unique<UdpLine>(address, keepInput);
    case LineKind::ViscaIp: return std::make_unique<ViscaIpLine>(address, keepInput);
    }
    return std::make_unique<SerialDeviceLine>(address.value, keepInput);
}
