#pragma once
// Commands are held as text of hexadecimal byte pairs ("81 01 06 01 18 17 03 01 FF") up to the
// moment they are sent; HexTextToBytes is the only way a text becomes the bytes on the wire.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Narrow 8-bit text. Every byte with the high bit set (each byte of a UTF-8 or double-byte
// character) is not a hex digit.
using HexCommandText = std::string;

// Exactly the bytes read from one HexCommandText; nothing is ever appended.
using CommandFrame = std::vector<std::uint8_t>;

// 0-15 for '0'-'9', 'A'-'F', 'a'-'f'; 16 for every other character, the blank included.
int HexDigitValue(char ch) noexcept;

// Replaces the contents of `frame` with the bytes read from `text` and returns their count
// (always frame.size()). Blanks before and between pairs are skipped; the two digits of a
// pair must stand together. The first invalid pair stops the conversion and keeps the bytes
// already read; a lone last digit is dropped. Never fails.
int HexTextToBytes(HexCommandText text, CommandFrame& frame);

// The canonical text of `bytes`: upper-case pairs separated by single blanks, "81 01 FF"; an
// empty text for no bytes. HexTextToBytes reads it back to the same bytes.
HexCommandText BytesToHexText(std::span<const std::uint8_t> bytes);
