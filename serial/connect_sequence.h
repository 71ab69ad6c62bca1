#pragma once
// The connect sequence of the dialog, in one place for every program and test that opens a
// line the way the dialog does.

#include "command_tables.h"
#include "mscomm.h"

#include <string>

// Closes the line if it is open; sets the port number, the buffer sizes 1024 and 512, input
// length 0, binary input mode and receive threshold 1, in that order; sets `settings`; then
// opens the line, or, should it still be open, discards its transmit buffer. Returns
// GetPortOpen(); a failed open's reason is comm.GetOpenProblem(). Throws SerialError only
// for a port number or settings text the line cannot take.
bool RunConnectSequence(CMSComm& comm, short port, const std::string& settings);

// The settings the dialog connects with for a protocol: "2400,n,8,1" for PELCO-D, whose
// cameras listen at 2400 baud, and "9600,n,8,1" for every other choice, none included.
const char* ConnectSettingsFor(const ProtocolSelection& selection) noexcept;
