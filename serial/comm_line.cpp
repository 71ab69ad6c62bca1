#include "comm_line.h"

#include "device_line.h"
#include "line_address.h"

std::unique_ptr<CommLine> MakeCommLine(const LineAddress& address, bool keepInput)
{
    // The network kinds follow; until then a URL opens nothing.
    return std::make_unique<DeviceLine>(address.value, keepInput);
}
