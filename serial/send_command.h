#pragma once
// The only road from a command text to the serial line.

#include "hex_command.h"
#include "mscomm.h"


// Converts `text` with HexTextToBytes and writes the frame to comm's Output at once. Reads
// no PortOpen: a closed port or a refused write throws SerialError out of Output. A text
// that yields no bytes writes nothing and is no error.
void SendHexCommand(CMSComm& comm, HexCommandText text);

// Writes the frame of `first`, waits 100 ms on the calling thread, then writes the frame of
// `second` (only its own bytes). During the wait what the line receives goes to its tap as it
// arrives (CMSComm::Listen). A refused first write throws before the wait, so neither
// the wait nor the second frame follows. Callers pass a motion command and its stop.
void SendHexCommandPair(CMSComm& comm, HexCommandText first, HexCommandText second);
