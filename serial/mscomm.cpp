#include "mscomm.h"

#include "comm_line.h"
#include "line_address.h"
#include "line_settings.h"
#include "port_mapping.h"

#include <thread>

CMSComm::CMSComm() = default;

CMSComm::~CMSComm()
{
    SetPortOpen(false);
}

void CMSComm::SetCommPort(short port)
{
    if (port < 1 || port > 255)
        throw SerialError({SerialFault::BadPortNumber, {}, {}, port, {}});
    m_commPort = port;
}

short CMSComm::GetCommPort() const
{
    return m_commPort;
}

void CMSComm::SetSettings(const std::string& text)
{
    const LineSettings wanted = ParseLineSettings(text);
    if (GetPortOpen())
        m_line->ApplySettings(wanted);
    m_settings = text;
}

std::string CMSComm::GetSettings() const
{
    return m_settings;
}

// The receive-side and buffer sizes only have to be accepted (see the header).
void CMSComm::SetInBufferSize(short) {}
void CMSComm::SetOutBufferSize(short) {}
void CMSComm::SetInputLen(short) {}
void CMSComm::SetInputMode(long) {}
void CMSComm::SetRThreshold(short) {}

void CMSComm::SetPortOpen(bool open)
{
    if (!open) {
        if (m_line)
            m_line->Close();
        m_line.reset();
        return;
    }
    if (GetPortOpen())
        return;

    m_device = m_lineAddress.empty() ? DeviceForPort(m_commPort, m_settingsFile) : m_lineAddress;
    m_openProblem = {};
    const std::optional<LineAddress> address = ParseLineAddress(m_device, m_openProblem);
    if (!address)
        return;
    auto line = MakeCommLine(*address, m_keepInput);
    line->SetInputHandler(m_tap.received);
    m_openProblem = line->Open(ParseLineSettings(m_settings));
    if (!m_openProblem.IsSet())
        m_line = std::move(line);
}

bool CMSComm::GetPortOpen() const
{
    return m_line && m_line->IsOpen();
}

std::string CMSComm::GetOpenError() const
{
    return EnglishText(m_openProblem);
}

const SerialProblem& CMSComm::GetOpenProblem() const
{
    return m_openProblem;
}

std::string CMSComm::GetDevice() const
{
    return m_device;
}

void CMSComm::SetOutBufferCount(short count)
{
    if (count != 0)
        throw SerialError({SerialFault::BadOutBufferCount, {}, {}, count, {}});
    if (GetPortOpen())
        m_line->DiscardOutput();
}

void CMSComm::SetOutput(const CommandFrame& frame)
{
    if (!GetPortOpen())
        throw SerialError({SerialFault::NotOpen, m_device, {}, 0, {}});
    if (frame.empty())
        return;
    m_line->Write(frame);
    if (m_tap.sent)
        m_tap.sent(frame);
}

void CMSComm::Listen(std::chrono::microseconds wait)
{
    const auto until = CommLine::Clock::now() + wait;
    if (GetPortOpen())
        m_line->Listen(until);
    else
        std::this_thread::sleep_until(until);
}

void CMSComm::SetReceiveInput(bool keep)
{
    m_keepInput = keep;
}

CommandFrame CMSComm::TakeInput(int waitMs)
{
    if (!GetPortOpen())
        throw SerialError({SerialFault::NotOpen, m_device, {}, 0, {}});
    return m_line->TakeInput(waitMs);
}

NumberedLine* CMSComm::GetNumberedLine()
{
    return GetPortOpen() ? m_line->Numbered() : nullptr;
}

void CMSComm::SetTap(Tap tap)
{
    m_tap = std::move(tap);
}

void CMSComm::SetSettingsFile(std::string path)
{
    m_settingsFile = std::move(path);
}

void CMSComm::SetLineAddress(std::string address)
{
    m_lineAddress = std::move(address);
}
