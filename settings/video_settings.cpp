#include "video_settings.h"

#include "profile.h"

namespace {

constexpr const char* kSection = "videoparam";
constexpr const char* kProtocolKey = "ytxy";
constexpr const char* kPortKey = "portcom";
constexpr const char* kBaudKey = "baud";

} // namespace

ProtocolSelection ProtocolFromText(const std::string& text)
{
    ProtocolSelection sel;
    sel.visca = text == "VISCA";
    sel.pelcoD = text == "PELCO-D";
    sel.pelcoP = text == "PELCO-P";
    return sel;
}

int PortNumberFromText(const std::string& text)
{
    for (int n = 1; n <= 12; ++n)
        if (text == "COM" + std::to_string(n))
            return n;
    return 0;
}

void LoadVideoSettings(VideoSettings& s, const std::string& path)
{
    s.protocolText = ReadProfileValue(path, kSection, kProtocolKey, "NOSELECT");
    if (const ProtocolSelection sel = ProtocolFromText(s.protocolText); sel.IsSet())
        s.selection = sel;

    s.portText = ReadProfileValue(path, kSection, kPortKey, "COM3");
    if (const int n = PortNumberFromText(s.portText); n != 0)
        s.portNumber = n;

    s.baudText = ReadProfileValue(path, kSection, kBaudKey, "9600");
}

void SaveProtocol(VideoSettings& s, const std::string& text, const std::string& path)
{
    WriteProfileValue(path, kSection, kProtocolKey, text);
    s.protocolText = text;
    s.selection = ProtocolFromText(text);
}

void SavePort(VideoSettings& s, const std::string& text, const std::string& path)
{
    WriteProfileValue(path, kSection, kPortKey, text);
    s.portText = text;
    if (const int n = PortNumberFromText(text); n != 0)
        s.portNumber = n;
}

void SaveBaud(VideoSettings& s, const std::string& text, const std::string& path)
{
    WriteProfileValue(path, kSection, kBaudKey, text);
    s.baudText = text;
}
