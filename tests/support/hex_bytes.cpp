#include "hex_bytes.h"

#include "hex_command.h"

Bytes Hex(const std::string& text)
{
    CommandFrame frame;
    HexTextToBytes(text, frame);
    return frame;
}
