#pragma once
// Bytes as tests and benchmarks handle them, and the bytes of a command text ("81 01 FF"), read
// by the protocol layer's own HexTextToBytes; BytesToHexText (hex_command.h) is the way back.

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(const std::string& text);
