#pragma once
// Every command text Brenlo sends, from the command tables themselves: the pan/tilt and lens
// commands of all three protocols, the click pairs, the infrared frames, the presets 1 to 9
// and the camera address. Seeds and sound frames of the fuzz targets come from here.

#include "command_tables.h"
#include "infrared_frames.h"
#include "preset_command.h"

#include <string>
#include <vector>

namespace fuzz {

inline const std::vector<std::string>& CommandTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> t;
        auto add = [&](const char* s) {
            if (s && *s)
                t.emplace_back(s);
        };
        for (const auto& r : PressReleaseCommands())
            for (const char* s : {r.press.visca, r.press.pelcoD, r.press.pelcoP, r.release.visca, r.release.pelcoD,
                                  r.release.pelcoP})
                add(s);
        for (const auto& r : SingleCommands())
            for (const char* s : {r.text.visca, r.text.pelcoD, r.text.pelcoP})
                add(s);
        for (const auto& r : ClickPairCommands()) {
            add(r.first);
            add(r.second);
        }
        for (const auto& r : InfraredCommands())
            add(r.text);
        for (const PresetAction a : {PresetAction::Set, PresetAction::Call, PresetAction::Clear})
            for (int n = 1; n <= 9; ++n)
                t.push_back(*BuildPresetCommand(a, std::to_string(n)));
        add(CameraAddressCommand);
        return t;
    }();
    return texts;
}

} // namespace fuzz
