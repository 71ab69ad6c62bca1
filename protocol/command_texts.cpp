#include "command_texts.h"

#include "command_tables.h"
#include "infrared_frames.h"
#include "inquiry_tables.h"
#include "preset_command.h"

#include <string>
#include <vector>

std::span<const HexCommandText> AllCommandTexts()
{
    static const std::vector<HexCommandText> texts = [] {
        std::vector<HexCommandText> t;
        auto add = [&t](const char* s) {
            if (s && *s)
                t.emplace_back(s);
        };
        auto addAll = [&add](const ProtocolTexts& p) {
            add(p.visca);
            add(p.pelcoD);
            add(p.pelcoP);
        };
        for (const auto& r : PressReleaseCommands()) {
            addAll(r.press);
            addAll(r.release);
        }
        for (const auto& r : SingleCommands())
            addAll(r.text);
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
        for (const auto& r : ViscaInquiries())
            add(r.text);
        for (const auto& r : PelcoDQueries())
            add(r.text);
        return t;
    }();
    return texts;
}
