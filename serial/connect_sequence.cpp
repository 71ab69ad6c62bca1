#include "connect_sequence.h"

bool RunConnectSequence(CMSComm& comm, short port, const std::string& settings)
{
    if (comm.GetPortOpen())
        comm.SetPortOpen(false);
    comm.SetCommPort(port);
    comm.SetInBufferSize(1024);
    comm.SetOutBufferSize(512);
    comm.SetInputLen(0);
    comm.SetInputMode(1);
    comm.SetRThreshold(1);
    comm.SetSettings(settings);
    if (!comm.GetPortOpen())
        comm.SetPortOpen(true);
    else
        comm.SetOutBufferCount(0);
    return comm.GetPortOpen();
}

const char* ConnectSettingsFor(const ProtocolSelection& selection) noexcept
{
    return selection.pelcoD ? "2400,n,8,1" : "9600,n,8,1";
}
