#include "win32_line.h"

#include <QTimer>

#include <windows.h>

#include <algorithm>
#include <cctype>

namespace {

// How often an input handler's line looks at the device while the event loop runs: often
// enough that an answer shows at once, each look a single call that does not wait.
constexpr int kPollIntervalMs = 10;

// The system's own words for a Win32 error, in the system's 8-bit encoding, without the
// line break and the full stop FormatMessage ends them with.
std::string ErrorText(DWORD error)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length > 0 && text ? std::string(text, length) : std::string();
    if (text)
        LocalFree(text);
    while (!result.empty() && (std::isspace(static_cast<unsigned char>(result.back())) || result.back() == '.'))
        result.pop_back();
    if (result.empty())
        result = "system error " + std::to_string(error);
    return result;
}

// Errors after which the handle is of no more use: the adapter was pulled, or its driver
// stopped answering. (A pseudo-terminal whose other end closed, as Wine shows it, reads as
// a device that is not ready.)
bool MeansDeviceLost(DWORD error)
{
    switch (error) {
    case ERROR_DEVICE_REMOVED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_ACCESS_DENIED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_NOT_READY:
    case ERROR_INVALID_HANDLE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_FILE_NOT_FOUND:
        return true;
    default:
        return false;
    }
}

BYTE ToParity(char parity)
{
    switch (parity) {
    case 'e': return EVENPARITY;
    case 'o': return ODDPARITY;
    case 'm': return MARKPARITY;
    case 's': return SPACEPARITY;
    default: return NOPARITY;
    }
}

BYTE ToStopBits(int tenths)
{
    switch (tenths) {
    case 15: return ONE5STOPBITS;
    case 20: return TWOSTOPBITS;
    default: return ONESTOPBIT;
    }
}

// Sets `s` on the device: no flow control of either kind, every byte passed as it is, the
// modem lines DTR and RTS raised as a terminal program raises them. Returns 0 or the error.
DWORD SetOnDevice(HANDLE handle, const LineSettings& s)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle, &dcb))
        return GetLastError();
    dcb.BaudRate = static_cast<DWORD>(s.baud);
    dcb.ByteSize = static_cast<BYTE>(s.dataBits);
    dcb.Parity = ToParity(s.parity);
    dcb.StopBits = ToStopBits(s.stopTenths);
    dcb.fBinary = TRUE;
    dcb.fParity = s.parity != 'n';
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
    return SetCommState(handle, &dcb) ? 0 : GetLastError();
}

// Writes give up after the hand-over time plus the time the bytes take on the wire at this
// speed (ten bit times a byte), so a slow line is not taken for a stuck one. A read returns
// what has arrived at once (readWaitMs 0), or waits up to readWaitMs for the first byte and
// returns 1 ms after the last of those that follow it. (The documented "return at the first
// byte" setting, MAXDWORD for the interval and the multiplier, makes Wine wait out the whole
// time whatever arrives; the interval setting works on both.)
DWORD SetTimeouts(HANDLE handle, const LineSettings& s, int readWaitMs)
{
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = readWaitMs > 0 ? 1 : MAXDWORD;
    t.ReadTotalTimeoutMultiplier = 0;
    t.ReadTotalTimeoutConstant = readWaitMs > 0 ? static_cast<DWORD>(readWaitMs) : 0;
    t.WriteTotalTimeoutMultiplier = static_cast<DWORD>((10000 + s.baud - 1) / std::max(s.baud, 1));
    t.WriteTotalTimeoutConstant = kSendTimeoutMs;
    return SetCommTimeouts(handle, &t) ? 0 : GetLastError();
}

// The name of the object that marks a device as held by one of our programs: the device's
// name without the \\.\ prefix, in upper case (Windows names devices without regard to case).
std::string HoldName(const std::string& device)
{
    std::string name = device;
    if (name.rfind("\\\\.\\", 0) == 0)
        name.erase(0, 4);
    for (char& c : name)
        c = c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return "Local\\brenlo-serial-" + name;
}

// The name CreateFile is given for `device`: COM4 becomes \\.\COM4 (needed from COM10 on), a
// name that already starts with a backslash is taken as it is.
std::string Win32Name(const std::string& device)
{
    if (!device.empty() && device.front() == '\\')
        return device;
    return "\\\\.\\" + device;
}

// What one read takes at the most; a read that fills it may have more behind it.
constexpr std::size_t kReadChunk = 4096;

} // namespace

Win32Line::Win32Line(std::string device, bool keepInput)
    : m_handle(INVALID_HANDLE_VALUE)
    , m_device(std::move(device))
    , m_keepInput(keepInput)
{
}

Win32Line::~Win32Line()
{
    Close();
}

SerialProblem Win32Line::Open(const LineSettings& settings)
{
    Close();
    SerialProblem p;
    p.line = m_device;
    // Windows refuses a second open of a serial port, but some virtual port drivers (and Wine)
    // do not: a named object that lives as long as our handle marks the device as held, as the
    // lock file does on POSIX systems. It goes with the process, so none is ever left behind.
    HANDLE hold = CreateMutexA(nullptr, FALSE, HoldName(m_device).c_str());
    if (hold && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(hold);
        p.fault = SerialFault::Busy;
        return p;
    }
    // No sharing: a second open, by us or by anybody, is refused while we hold the port.
    HANDLE handle = CreateFileA(Win32Name(m_device).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (hold)
            CloseHandle(hold);
        switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_UNIT:
        case ERROR_DEV_NOT_EXIST:
            p.fault = SerialFault::NoSuchDevice;
            break;
        // Windows answers "access denied" for a port another program has open; a port this
        // user may not open at all does not exist there.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            p.fault = SerialFault::Busy;
            break;
        default:
            p.fault = SerialFault::CannotOpen;
            p.detail = ErrorText(error);
            break;
        }
        return p;
    }
    // A file or a device that is no serial port has no line settings to take.
    if (SetOnDevice(handle, settings) != 0 || SetTimeouts(handle, settings, 0) != 0) {
        CloseHandle(handle);
        if (hold)
            CloseHandle(hold);
        p.fault = SerialFault::NotSerial;
        return p;
    }
    m_hold = hold;
    PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    m_handle = handle;
    m_settings = settings;
    m_readWaitMs = 0;
    m_lost = false;
    if (HasInputHandler()) {
        if (!m_poll) {
            m_poll = std::make_unique<QTimer>();
            m_poll->setInterval(kPollIntervalMs);
            QObject::connect(m_poll.get(), &QTimer::timeout, m_poll.get(), [this] { Poll(); });
        }
        m_poll->start();
    }
    return {};
}

bool Win32Line::IsOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

void Win32Line::Close()
{
    if (m_poll)
        m_poll->stop();
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    if (m_hold)
        CloseHandle(m_hold);
    m_hold = nullptr;
    m_lost = false;
}

void Win32Line::ApplySettings(const LineSettings& settings)
{
    if (!IsOpen()) {
        m_settings = settings;
        return;
    }
    DWORD error = SetOnDevice(m_handle, settings);
    if (error == 0)
        error = SetTimeouts(m_handle, settings, m_readWaitMs);
    if (error == 0) {
        m_settings = settings;
        return;
    }
    // The error is the refusal's, taken before the old settings go back.
    SetOnDevice(m_handle, m_settings);
    SetTimeouts(m_handle, m_settings, m_readWaitMs);
    throw SerialError({SerialFault::SettingsNotAccepted, m_device, LineSettingsText(settings), 0, ErrorText(error)});
}

void Win32Line::MarkLost(unsigned long error)
{
    m_lost = true;
    m_lostError = error;
    if (m_poll)
        m_poll->stop();
}

void Win32Line::ThrowLost(unsigned long error)
{
    MarkLost(error);
    throw SerialError({SerialFault::DeviceRemoved, m_device, ErrorText(error), 0, {}});
}

void Win32Line::Write(const CommandFrame& frame)
{
    if (!IsOpen())
        throw SerialError({SerialFault::NotOpen, m_device, {}, 0, {}});
    if (m_lost)
        ThrowLost(m_lostError);
    if (HasInputHandler()) {
        // What came since the timer last looked (a click pair's pause) goes to the handler
        // before this frame does.
        if (const DWORD error = HandOnArrived())
            ThrowLost(error);
    } else if (!m_keepInput) {
        PurgeComm(m_handle, PURGE_RXCLEAR);
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(m_handle, frame.data(), static_cast<DWORD>(frame.size()), &written, nullptr);
    if (ok && written == frame.size())
        return;
    const DWORD error = ok ? ERROR_TIMEOUT : GetLastError();
    // Drop what was not taken, so that the next frame does not go out behind stale bytes.
    PurgeComm(m_handle, PURGE_TXABORT | PURGE_TXCLEAR);
    if (error == ERROR_TIMEOUT || error == ERROR_SEM_TIMEOUT || error == ERROR_COUNTER_TIMEOUT)
        throw SerialError({SerialFault::NotTaken, m_device, {}, kSendTimeoutMs, {}});
    if (MeansDeviceLost(error))
        ThrowLost(error);
    throw SerialError({SerialFault::WriteFailed, m_device, ErrorText(error), 0, {}});
}

void Win32Line::DiscardOutput()
{
    if (IsOpen())
        PurgeComm(m_handle, PURGE_TXABORT | PURGE_TXCLEAR);
}

bool Win32Line::SetReadWait(int waitMs)
{
    waitMs = std::max(waitMs, 0);
    if (waitMs == m_readWaitMs)
        return true;
    if (SetTimeouts(m_handle, m_settings, waitMs) != 0)
        return false;
    m_readWaitMs = waitMs;
    return true;
}

unsigned long Win32Line::Read(int waitMs, CommandFrame& data)
{
    // With ReadIntervalTimeout at MAXDWORD and no total time, ReadFile returns at once with
    // what has arrived; otherwise it waits up to the constant for the first byte.
    data.clear();
    if (!SetReadWait(waitMs)) {
        const DWORD error = GetLastError();
        return error != 0 ? error : ERROR_GEN_FAILURE;
    }
    data.resize(kReadChunk);
    DWORD got = 0;
    if (!ReadFile(m_handle, data.data(), static_cast<DWORD>(data.size()), &got, nullptr)) {
        const DWORD error = GetLastError();
        if (error != ERROR_TIMEOUT && error != ERROR_SEM_TIMEOUT) {
            data.clear();
            return error;
        }
        got = 0;
    }
    data.resize(got);
    // A read that found nothing may be on a device that has gone: a pseudo-terminal that hung
    // up reads as empty, and the line's status is what fails then (as it does on Windows for
    // an adapter that was pulled).
    if (got == 0) {
        DWORD errors = 0;
        const DWORD status = ClearCommError(m_handle, &errors, nullptr) ? 0 : GetLastError();
        if (MeansDeviceLost(status))
            return status;
    }
    return 0;
}

unsigned long Win32Line::HandOnArrived()
{
    CommandFrame data;
    // A full buffer may have more behind it; a bound, so that a far end that never stops
    // talking cannot keep the loop here.
    for (int round = 0; round < 64; ++round) {
        if (const DWORD error = Read(0, data))
            return error;
        HandOn(data);
        if (data.size() < kReadChunk)
            break;
    }
    return 0;
}

void Win32Line::Poll()
{
    if (!IsOpen() || m_lost)
        return;
    // As a failed write does: every write after this says why, until Close.
    if (const DWORD error = HandOnArrived())
        MarkLost(error);
}

void Win32Line::Listen(Clock::time_point until)
{
    // A read that waits returns a millisecond after the bytes that came (ReadIntervalTimeout);
    // the device found gone is marked as the timer marks it, for the next write to say so.
    if (HasInputHandler() && IsOpen())
        for (int ms = WholeMsUntil(until); ms > 0 && !m_lost; ms = WholeMsUntil(until)) {
            CommandFrame data;
            if (const DWORD error = Read(ms, data)) {
                MarkLost(error);
                break;
            }
            HandOn(data);
        }
    std::this_thread::sleep_until(until);
}

CommandFrame Win32Line::TakeInput(int waitMs)
{
    if (!IsOpen())
        throw SerialError({SerialFault::NotOpen, m_device, {}, 0, {}});
    // With an input handler, what arrives goes to it.
    if (!m_keepInput || HasInputHandler())
        return {};
    if (m_lost)
        ThrowLost(m_lostError);
    CommandFrame data;
    if (const DWORD error = Read(waitMs, data))
        ThrowLost(error);
    return data;
}
