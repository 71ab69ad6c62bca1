#pragma once
// A stream of every command text Brenlo sends, in table order, repeated to `bytes` bytes: what
// the monitor benchmarks feed the decoder and the program.

#include "command_tables.h"
#include "infrared_frames.h"
#include "preset_command.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<std::uint8_t> MixedStream(std::size_t bytes)
{
    std::vector<std::string> texts;
    for (const auto& r : PressReleaseCommands())
        texts.insert(texts.end(), {r.press.visca, r.press.pelcoD, r.press.pelcoP, r.release.visca,
                                   r.release.pelcoD, r.release.pelcoP});
    for (const auto& r : SingleCommands())
        texts.insert(texts.end(), {r.text.visca, r.text.pelcoD, r.text.pelcoP});
    for (const auto& r : ClickPairCommands())
        texts.insert(texts.end(), {r.first, r.second});
    for (const auto& r : InfraredCommands())
        texts.push_back(r.text);
    for (int n = 1; n <= 9; ++n)
        texts.push_back(*BuildPresetCommand(PresetAction::Call, std::to_string(n)));
    texts.push_back(CameraAddressCommand);

    std::vector<std::uint8_t> stream;
    CommandFrame frame;
    for (std::size_t i = 0; stream.size() < bytes; ++i) {
        HexTextToBytes(texts[i % texts.size()], frame);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}
