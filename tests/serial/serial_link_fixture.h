#pragma once
// A CMSComm and a pseudo-terminal pair in a scratch working folder whose system.ini maps
// port 3 to the pair's device, connected the way the dialog connects.

#include "connect_sequence.h"
#include "files.h"
#include "mscomm.h"
#include "pty_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class SerialLink : public ::testing::Test {
protected:
    void SetUp() override { MapPort(3, m_pty->SlavePath()); }

    // Only the [ports] entry matters; the rest is what a real file holds around it.
    void MapPort(int port, const std::string& device)
    {
        WriteText("system.ini", "[videoparam]\r\nytxy=VISCA\r\n[Ports]\r\ncom" + std::to_string(port)
                                    + "=" + device + "\r\n");
    }

    // The dialog's own connect sequence, on port 3.
    static void Connect(CMSComm& comm, const std::string& settings = "9600,n,8,1")
    {
        RunConnectSequence(comm, 3, settings);
    }

    ScratchWorkingDir m_dir;
    std::unique_ptr<PtyLine> m_pty = std::make_unique<PtyLine>();
    CMSComm m_comm; // declared last: closed before the pair goes away
};
