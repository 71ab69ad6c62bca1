// Writes the seed corpus and the regression inputs of the fuzz targets, in each target's input
// form: fuzz/corpus/<target>/ from the command tables and the cases of the test files,
// fuzz/regression/<target>/ from inputs that once broke an invariant (kept by name; files
// that libFuzzer saved there are left alone). Run it again when a table or a test changes:
//     build-fuzz/make_seeds fuzz

#include "command_texts.h"
#include "hex_command.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path g_root;

void Put(const char* folder, const char* target, const std::string& name, const std::string& bytes)
{
    const fs::path dir = g_root / folder / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

std::string Bytes(const std::string& hex)
{
    CommandFrame f;
    HexTextToBytes(hex, f);
    return std::string(f.begin(), f.end());
}

std::string Numbered(const char* stem, std::size_t n)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s-%03zu", stem, n);
    return name;
}

// profile_fuzz: four fields, each ended by a backslash and '|', then the flags byte.
std::string ProfileInput(const std::string& file, const std::string& section, const std::string& key,
                         const std::string& value, char flags = '\0')
{
    std::string s;
    for (const std::string* field : {&file, &section, &key, &value}) {
        for (const char c : *field) {
            if (c == '\\')
                s += '\\';
            s += c;
        }
        s += "\\|";
    }
    return s + flags;
}

// frame_decoder_fuzz: the read cut (2 bytes), the sound frame's kind and fields, the stream.
std::string DecoderInput(unsigned cut, std::uint8_t kind, std::vector<std::uint8_t> fields, const std::string& stream)
{
    fields.resize(8);
    std::string s{static_cast<char>(cut >> 8), static_cast<char>(cut & 0xFF), static_cast<char>(kind)};
    s.append(fields.begin(), fields.end());
    return s + stream;
}

void HexSeeds()
{
    const auto texts = AllCommandTexts();
    for (std::size_t i = 0; i < texts.size(); ++i)
        Put("corpus", "hex_command_fuzz", Numbered("table", i), texts[i]);
    const char* const kTexts[] = {"81 01 04 3F 01 012 FF", "8101FF", "   81  01   FF  ", "ff 0a", "810 ", "8", "8 1",
                                  "81,01", "81\t01", "0x81", "     ", "81 01 G6 FF", "81 01 \xE4\xB8\xAD FF",
                                  "81 0\xE4\xB8\xAD"};
    for (std::size_t i = 0; i < std::size(kTexts); ++i)
        Put("corpus", "hex_command_fuzz", Numbered("test", i), kTexts[i]);
    Put("corpus", "hex_command_fuzz", "test-nul", std::string("81 \0 FF", 7));
}

void PresetSeeds()
{
    const char* const kTexts[] = {"1", "5", "9", "07", " 7", "7 ", "5a", "", "0", "10", "-3", "abc", "+4", "\t\n 3",
                                  "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999999999999"};
    for (std::size_t i = 0; i < std::size(kTexts); ++i)
        Put("corpus", "preset_number_fuzz", Numbered("test", i), kTexts[i]);
}

void LineSettingsSeeds()
{
    const char* const kTexts[] = {"9600,n,8,1", "2400,n,8,1", "115200,E,7,1.5", " 9600 , o , 5 , 2 ", "4800,m,6,1",
                                  "9600,s,8,2", "50,n,8,1", "4000000,n,8,1", "9600,n,8", "9600,n,8,1,1", "9600,x,8,1",
                                  "9600,n,9,1", "9600,n,8,3", "abc,n,8,1", "-9600,n,8,1", "9600,,8,1", ",,,",
                                  "99999999999,n,8,1", "9600,n,8,1.0"};
    for (std::size_t i = 0; i < std::size(kTexts); ++i)
        Put("corpus", "line_settings_fuzz", Numbered("test", i), kTexts[i]);
}

void LineAddressSeeds()
{
    const char* const kTexts[] = {"/dev/ttyUSB0", "COM4", "tcp://10.0.0.5:4001", "TCP://cam-1.local:4001",
                                  "rfc2217://[::1]:2217", "udp://cam:1259", "visca-ip://10.0.0.7",
                                  "visca-ip://[fe80::1%eth0]:65535", "tcp://[::ffff:192.0.2.1]:4001",
                                  "tcp://[1:2:3:4:5:6:7:8]:4001", "tcp://cam.local.:4001", "tcp://[cam]:4001",
                                  "visca-ip://[1::2::3]", "tcp://1.2.3.999:4001", "tcp://a..b:4001",
                                  "tcp://010.0.0.1:4001", "tcp://::1:4001", "tcp://[::1:4001", "udp://cam",
                                  "tcp://user@cam:4001"};
    for (std::size_t i = 0; i < std::size(kTexts); ++i)
        Put("corpus", "line_address_fuzz", Numbered("test", i), kTexts[i]);
}

void ProfileSeeds()
{
    struct Case {
        std::string file, section, key, value;
    };
    const std::string k300(300, 'x');
    const Case kCases[] = {
        {"[videoparam]\nytxy=VISCA\nportcom=COM5\n", "videoparam", "portcom", "COM7"},
        {"[VideoParam]\nYTXY=PELCO-D\n", "videoparam", "ytxy", "PELCO-P"},
        {"  [ videoparam ]  \n\t ytxy  =  PELCO-P \t\n", "videoparam", "ytxy", "VISCA"},
        {"[a]\nk=\"two words\"\nj='x'\n", "a", "k", "\"one\""},
        {"[a]\nk=\"x\n", "a", "k", "'y'"},
        {"[videoparam]\r\nytxy=VISCA\r\nbaud=2400\r\n", "videoparam", "baud", "9600"},
        {"[videoparam]\nbaud=4800", "videoparam", "portcom", "COM3"},
        {"\xEF\xBB\xBF[videoparam]\nbaud=4800\n", "videoparam", "baud", "2400"},
        {"[other]\nytxy=VISCA\n[videoparam]\nbaud=1\n", "videoparam", "ytxy", "NOSELECT"},
        {"ytxy=VISCA\n[videoparam]\n", "videoparam", "ytxy", "VISCA"},
        {"[videoparam]\n;ytxy=VISCA\n  ; ytxy=PELCO-D\n", "videoparam", "ytxy", "PELCO-D"},
        {"[videoparam]\nytxy\n", "videoparam", "ytxy", "x"},
        {"[videoparam]\nbaud=2400\n[videoparam]\nbaud=4800\nytxy=VISCA\n", "VIDEOPARAM", "Ytxy", "PELCO-D"},
        {"[\xC9\xE8\xD6\xC3]\nk=\xD6\xD0\n", "\xC9\xE8\xD6\xC3", "K", "\xD6\xD0\xD6\xD0"},
        {"[a]\nk=" + k300 + "\nj=2\n", "a", "k", "1"},
        {std::string("\x00\xFF[\x01\x02\n\x89PNG\r\n\x1A\n\x00\x00", 14), "videoparam", "ytxy", "VISCA"},
        {"; camera settings\n\n[ports]\nCOM3=/dev/ttyUSB0\n\n[videoparam]\nytxy=NOSELECT\n; the port\nportcom=COM3\n"
         "extra=1\n\n[tail]\nz=9\n",
         "videoparam", "portcom", "COM7"},
        {"[videoparam]\n[ports]\n", "videoparam", "baud", "2400"},
        {"[videoparam]", "videoparam", "baud", "2400"},
        {"[ports]\r\nCOM1=x\r\n", "videoparam", "ytxy", "VISCA"},
        {"[a]\nk=v\n", "a", "k", ""},
        {"[a]\nk=v\n", "a", "k\nj", "1"},
        {"[a]\nk=v\n", "a]", "k", "1"},
        {"[a]\nk=v\n", "a", "k=j", "1"},
        {"[a]\nk=v\n", "a", "k", "1\r2"},
    };
    std::size_t n = 0;
    for (const auto& c : kCases)
        Put("corpus", "profile_fuzz", Numbered("test", n++), ProfileInput(c.file, c.section, c.key, c.value));
    Put("corpus", "profile_fuzz", "test-read-only", ProfileInput("[videoparam]\nytxy=VISCA\n", "videoparam", "ytxy", "PELCO-D", 1));
    Put("corpus", "profile_fuzz", "test-no-file", ProfileInput("", "videoparam", "ytxy", "VISCA", 2));

    // A last line ending in a lone CR: the write of another key turned it into a CRLF, so
    // that k read "1\r" before and "1" after.
    Put("regression", "profile_fuzz", "lone-cr-last-line", ProfileInput("[a]\nk=1\r", "a", "j", "2"));
    // A damaged last header "[videoparam\r": the write returned true, yet ytxy read the
    // default, the damaged line having become an empty [videoparam] ahead of the new one.
    Put("regression", "profile_fuzz", "damaged-last-header",
        ProfileInput("[videoparam\r", "videoparam", "ytxy", "VISCA"));
    // A value beginning with a blank: every identical write added one more blank.
    Put("regression", "profile_fuzz", "leading-blank-value",
        ProfileInput("[videoparam]\nbaud=9600\n", "videoparam", "baud", " 2400"));
}

void DecoderSeeds()
{
    const auto texts = AllCommandTexts();
    std::string all;
    for (const auto& t : texts)
        all += Bytes(t);
    Put("corpus", "frame_decoder_fuzz", "tables-in-one", DecoderInput(0, 0, {}, all));
    for (std::size_t i = 0; i < texts.size(); ++i)
        Put("corpus", "frame_decoder_fuzz", Numbered("table", i),
            DecoderInput(static_cast<unsigned>(i), 0, {0, static_cast<std::uint8_t>(i)}, Bytes(texts[i])));

    const char* const kStreams[] = {
        "81 01 06 01 18 17 01 03 FF 81 01 06 01 18 17 03 03 FF 81 01 06 01 18 17 01 03 FF 81 01 06 01 18 17 03 03 FF "
        "FF 01 00 04 FF 00 04 A0 01 00 04 10 00 AF 15 01 06 00 01 00 02 59 CB 88 30 01 FF 81 01 04 3F 02 05 FF "
        "FF 01 00 00 00 00 01",
        "55 AA 13 81 01 06 04 FF", "FF FF 01 00 04 FF 00 04", "81 81 01 06 05 FF",
        "81 01 06 04 FF A0 00 81 01 06 05 FF FF 01 00 00 00 00 01",
        "81 01 06 01 18 17 E5 01 03 FF 81 01 06 01 18 17 03 03 FF",
        "81 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 FF 01 00 00 00 00 01",
        "FF 01 00 04 FF 00 05", "FF 01 00 04 FF 00 05 81 01 06 04 FF", "01 06 00 01 00 02 59 CC",
        "01 06 00 01 00 02 58 CB FF 01 00 00 00 00 01", "A0 01 00 04 10 00 AF 99", "81 01 06", "A0 01 00 04 10 00 AF",
        "01 06 00 01",
        // PELCO-D position queries and their answers, values with FF (the sync byte) inside.
        "FF 01 00 51 00 00 52 FF 01 00 59 30 39 C3 FF 01 00 53 00 00 54 FF 01 00 5B 88 B8 9C",
        "FF 01 00 59 01 FF 5A FF 01 00 5D FF FF 5C FF 01 00 5D 12 34 A5"};
    for (std::size_t i = 0; i < std::size(kStreams); ++i)
        Put("corpus", "frame_decoder_fuzz", Numbered("test", i),
            DecoderInput(static_cast<unsigned>(i * 7), static_cast<std::uint8_t>(i), {}, Bytes(kStreams[i])));

    // A sound frame of every kind and, for Modbus, of every function and shape.
    for (std::uint8_t kind = 1; kind <= 4; ++kind)
        Put("corpus", "frame_decoder_fuzz", Numbered("sound", kind), DecoderInput(0, kind, {1, 2, 3, 4, 5, 6, 7, 8}, ""));
    for (std::uint8_t fn = 0; fn < 8; ++fn)
        for (std::uint8_t shape = 0; shape < 3; ++shape)
            Put("corpus", "frame_decoder_fuzz", Numbered("modbus", fn * 3u + shape),
                DecoderInput(0, 3, {1, fn, shape, 0, 1, 0, 2, 3}, ""));

    // A Modbus write to unit 81 and a PELCO-D stop gave other records in one read than in two
    // cut after byte 9.
    Put("regression", "frame_decoder_fuzz", "records-depend-on-the-cut",
        DecoderInput(9, 0, {}, Bytes("81 06 00 01 00 01 06 0A FF 01 00 00 00 00 01")));
    // The Modbus write 81 06 00 01 00 FF 87 8A alone came out as VISCA plus two unknown bytes.
    Put("regression", "frame_decoder_fuzz", "modbus-unit-81-as-visca", DecoderInput(0, 3, {128, 5, 0, 0, 1, 0, 0xFF, 0}, ""));
    // Write multiple registers and read holding registers were cut into invented pieces.
    Put("regression", "frame_decoder_fuzz", "modbus-write-multiple-registers",
        DecoderInput(0, 3, {247, 7, 0, 0, 0x0A, 0, 1, 0}, Bytes("00 0A 01 02")));
    Put("regression", "frame_decoder_fuzz", "modbus-read-holding-registers", DecoderInput(0, 3, {16, 2, 0, 0, 0x40, 0, 2, 0}, ""));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FUZZ-FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    fs::remove_all(g_root / "corpus");
    HexSeeds();
    PresetSeeds();
    LineSettingsSeeds();
    LineAddressSeeds();
    ProfileSeeds();
    DecoderSeeds();
    return 0;
}
