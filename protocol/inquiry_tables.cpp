#include "inquiry_tables.h"

#include "command_tables.h"
#include "control_ids.h"

#include <algorithm>
#include <vector>

namespace {

// From the public VISCA command lists (the inquiries of the EVI and PTZ camera manuals).
constexpr InquiryRow kVisca[] = {
    // y0 50 GG GG HH HH JJ JJ KK FF: vendor, model, ROM version (whole bytes), sockets.
    {"version", "81 09 00 02 FF", "version"},
    {"power", "81 09 04 00 FF", "power"},
    {"zoom_position", "81 09 04 47 FF", "zoom position", true},
    {"digital_zoom", "81 09 04 06 FF", "digital zoom"},
    {"focus_mode", "81 09 04 38 FF", "focus mode"},
    {"focus_position", "81 09 04 48 FF", "focus position", true},
    {"focus_near_limit", "81 09 04 28 FF", "focus near limit"},
    {"af_sensitivity", "81 09 04 58 FF", "autofocus sensitivity"},
    {"af_mode", "81 09 04 57 FF", "autofocus mode"},
    {"white_balance", "81 09 04 35 FF", "white balance"},
    {"red_gain", "81 09 04 43 FF", "red gain"},
    {"blue_gain", "81 09 04 44 FF", "blue gain"},
    {"exposure", "81 09 04 39 FF", "exposure"},
    {"slow_shutter", "81 09 04 5A FF", "slow shutter"},
    {"shutter_position", "81 09 04 4A FF", "shutter position"},
    {"iris_position", "81 09 04 4B FF", "iris position"},
    {"gain_position", "81 09 04 4C FF", "gain position"},
    {"bright_position", "81 09 04 4D FF", "bright position"},
    {"exposure_compensation", "81 09 04 3E FF", "exposure compensation"},
    {"exposure_compensation_position", "81 09 04 4E FF", "exposure compensation position"},
    {"backlight", "81 09 04 33 FF", "backlight"},
    {"aperture", "81 09 04 42 FF", "aperture"},
    {"noise_reduction", "81 09 04 53 FF", "noise reduction"},
    {"gamma", "81 09 04 5B FF", "gamma"},
    {"high_sensitivity", "81 09 04 5E FF", "high sensitivity"},
    {"picture_effect", "81 09 04 63 FF", "picture effect"},
    {"color_gain", "81 09 04 49 FF", "color gain"},
    {"color_hue", "81 09 04 4F FF", "color hue"},
    {"memory", "81 09 04 3F FF", "memory", true},
    {"left_right_reverse", "81 09 04 61 FF", "left/right reverse"},
    {"picture_flip", "81 09 04 66 FF", "picture flip"},
    {"camera_id", "81 09 04 22 FF", "camera ID"},
    {"ir_receive", "81 09 06 08 FF", "infrared remote receive"},
    {"video_system", "81 09 06 23 FF", "video system"},
    {"pan_tilt_status", "81 09 06 10 FF", "pan/tilt status", true},
    {"pan_tilt_max_speed", "81 09 06 11 FF", "pan/tilt maximum speed"},
    // y0 50 0w 0w 0w 0w 0z 0z 0z 0z FF: pan, then tilt, four nibbles each, two's complement.
    {"pan_tilt_position", "81 09 06 12 FF", "pan/tilt position", true},
    // The block inquiries: many values in one answer, in a layout of the maker's.
    {"lens_block", "81 09 7E 7E 00 FF", "lens block"},
    {"camera_block", "81 09 7E 7E 01 FF", "camera block"},
    {"other_block", "81 09 7E 7E 02 FF", "other block"},
};

// FF <address> 00 <query> 00 00 <sum>, answered FF <address> 00 <query + 8> <high> <low> <sum>.
constexpr InquiryRow kPelcoD[] = {
    {"pan_position", "FF 01 00 51 00 00 52", "pan position", true},
    {"tilt_position", "FF 01 00 53 00 00 54", "tilt position", true},
    {"zoom_position", "FF 01 00 55 00 00 56", "zoom position", true},
};

constexpr SettingCommand kSettings[] = {
    {"power", "81 01 04 00", 1},
    {"zoom_position", "81 01 04 47", 4, 0, true},
    {"digital_zoom", "81 01 04 06", 1},
    {"focus_mode", "81 01 04 38", 1},
    {"focus_position", "81 01 04 48", 4, 0, true},
    {"focus_near_limit", "81 01 04 28", 4},
    {"af_sensitivity", "81 01 04 58", 1},
    {"af_mode", "81 01 04 57", 1},
    {"white_balance", "81 01 04 35", 1},
    {"red_gain", "81 01 04 43", 4},
    {"blue_gain", "81 01 04 44", 4},
    {"exposure", "81 01 04 39", 1},
    {"slow_shutter", "81 01 04 5A", 1},
    {"shutter_position", "81 01 04 4A", 4},
    {"iris_position", "81 01 04 4B", 4},
    {"gain_position", "81 01 04 4C", 4},
    {"bright_position", "81 01 04 4D", 4},
    {"exposure_compensation", "81 01 04 3E", 1},
    {"exposure_compensation_position", "81 01 04 4E", 4},
    {"backlight", "81 01 04 33", 1},
    {"aperture", "81 01 04 42", 4},
    {"noise_reduction", "81 01 04 53", 1},
    {"gamma", "81 01 04 5B", 1},
    {"high_sensitivity", "81 01 04 5E", 1},
    {"picture_effect", "81 01 04 63", 1},
    {"color_gain", "81 01 04 49", 4},
    {"color_hue", "81 01 04 4F", 4},
    {"left_right_reverse", "81 01 04 61", 1},
    {"picture_flip", "81 01 04 66", 1},
    {"ir_receive", "81 01 06 08", 1},
    // Absolute position at the pad's speeds, to where the head is.
    {"pan_tilt_position", "81 01 06 02 18 17", 8, 0, true},
    // The zoom button whose press is tele is the dialog's minus, the one that is wide its plus;
    // the focus minus is far, the plus near.
    {"pan_left", nullptr, 0, Ctl::Left, true},
    {"pan_right", nullptr, 0, Ctl::Right, true},
    {"tilt_up", nullptr, 0, Ctl::Up, true},
    {"tilt_down", nullptr, 0, Ctl::Down, true},
    {"zoom_tele", nullptr, 0, Ctl::ZoomMinus, true},
    {"zoom_wide", nullptr, 0, Ctl::ZoomPlus, true},
    {"focus_far", nullptr, 0, Ctl::FocusMinus, true},
    {"focus_near", nullptr, 0, Ctl::FocusPlus, true},
};

CommandFrame Bytes(const char* text)
{
    CommandFrame b;
    HexTextToBytes(text, b);
    return b;
}

} // namespace

std::span<const InquiryRow> ViscaInquiries() { return kVisca; }
std::span<const InquiryRow> PelcoDQueries() { return kPelcoD; }
std::span<const SettingCommand> SettingCommands() { return kSettings; }

const InquiryRow* FindInquiryRow(std::span<const InquiryRow> rows, std::string_view key)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [key](const InquiryRow& r) { return key == r.key; });
    return it == rows.end() ? nullptr : &*it;
}

const InquiryRow* FindViscaInquiry(std::span<const std::uint8_t> inquiry)
{
    static const std::vector<CommandFrame> texts = [] {
        std::vector<CommandFrame> t;
        for (const InquiryRow& row : kVisca)
            t.push_back(Bytes(row.text));
        return t;
    }();
    if (inquiry.size() < 2 || (inquiry[0] & 0xF0) != 0x80)
        return nullptr;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i].size() == inquiry.size() && std::equal(texts[i].begin() + 1, texts[i].end(), inquiry.begin() + 1))
            return &kVisca[i];
    return nullptr;
}

const SettingCommand* FindSettingCommand(std::span<const std::uint8_t> command)
{
    // The prefixes as bytes, read once.
    static const std::vector<CommandFrame> prefixes = [] {
        std::vector<CommandFrame> p;
        for (const SettingCommand& row : kSettings)
            p.push_back(row.prefix ? Bytes(row.prefix) : CommandFrame{});
        return p;
    }();
    if (command.empty() || (command[0] & 0xF0) != 0x80)
        return nullptr;
    for (std::size_t i = 0; i < std::size(kSettings); ++i) {
        const CommandFrame& p = prefixes[i];
        if (p.empty() || command.size() != p.size() + kSettings[i].dataBytes + 1 || command.back() != 0xFF)
            continue;
        // The address byte is any camera's.
        if (std::equal(p.begin() + 1, p.end(), command.begin() + 1))
            return &kSettings[i];
    }
    return nullptr;
}

HexCommandText SettingCommandText(const SettingCommand& row, std::span<const std::uint8_t> data)
{
    return std::string(row.prefix) + " " + BytesToHexText(data) + " FF";
}

bool MoveAndStop(const SettingCommand& row, HexCommandText& move, HexCommandText& stop)
{
    if (row.control == 0)
        return false;
    if (const ClickPairCommand* pair = FindClickPairCommand(row.control)) {
        move = pair->first;
        stop = pair->second;
        return true;
    }
    const PressReleaseCommand* press = FindPressReleaseCommand(row.control);
    if (!press)
        return false;
    move = press->press.visca;
    stop = press->release.visca;
    return true;
}
