#include "comm_line.h"

#include "device_line.h"
#include "line_address.h"
#include "rfc2217_line.h"
#include "tcp_line.h"
#include "udp_line.h"
#include "visca_ip_line.h"

std::unique_ptr<CommLine> MakeCommLine(const LineAddress& address, bool keepInput)
{
    switch (address.kind) {
    case LineKind::Device: return std::make_unique<DeviceLine>(address.value, keepInput);
    case LineKind::Tcp: return std::make_unique<TcpLine>(address, keepInput);
    case LineKind::Rfc2217: return std::make_unique<Rfc2217Line>(address, keepInput);
    case LineKind::Udp: return std::make_unique<UdpLine>(address, keepInput);
    case LineKind::ViscaIp: return std::make_unique<ViscaIpLine>(address, keepInput);
    }
    return std::make_unique<DeviceLine>(address.value, keepInput);
}
