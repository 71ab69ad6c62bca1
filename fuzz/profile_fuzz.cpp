// ReadProfileValue and WriteProfileValue on a random file with a random section, key and
// value, in a folder of this process's own.
//
// Input: the file text, the section, the key and the value, each ended by a backslash and one
// other byte (a backslash within a field is written twice), then one byte of flags at the end:
// bit 0 makes the file read-only, bit 1 leaves the file out (the write creates it). A seed is
// thus readable text: "[videoparam]\nytxy=VISCA\n\| videoparam\| ytxy\| PELCO-D\|" plus a flag.
//
// Invariants, for every section and key named in the file and the written ones:
// 1. A write is refused when it must be (a line break in a name or the value, ']' in the
//    section, '=' in the key, a read-only file) and succeeds when nothing stands against it
//    (an empty name or a key that begins like a section or comment line may be refused).
// 2. A refused write changes nothing: the same file bytes (or still no file), nothing else in
//    the folder.
// 3. After a write the value reads back as written: without blanks around it and one pair of
//    enclosing quotes, cut to 259 bytes.
// 4. After a write every other section and key reads back what it read before.
// 5. A second identical write succeeds and leaves the file's bytes as they are.
// 6. No temporary file is left beside the file.

#include "fuzz_check.h"
#include "profile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using fuzz::Broken;
using fuzz::Quoted;

constexpr std::size_t kMaxNames = 6;       // sections and keys taken from the file, each
const std::string kAbsent = "\x01" "absent";  // the default: no value in a seed or a test file

fs::path g_dir;

void RemoveFolder()
{
    std::error_code ec;
    fs::remove_all(g_dir, ec);
}

// A folder on a memory file system where there is one: the writer syncs every file it writes.
int MakeFolder(int*, char***)
{
    const char* tmp = std::getenv("TMPDIR");
    fs::path base = tmp && *tmp ? fs::path(tmp) : fs::path("/dev/shm");
    std::error_code ec;
    if (!fs::is_directory(base, ec))
        base = fs::temp_directory_path();
    std::string pattern = (base / "brenlo-profile-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        Broken("cannot make a scratch folder under " + base.string());
    g_dir = pattern;
    std::atexit(RemoveFolder);
    return 0;
}

std::string_view Trim(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool SameNoCase(std::string_view a, std::string_view b)
{
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i]))
            return false;
    }
    return true;
}

void AddName(std::vector<std::string>& names, std::string_view name)
{
    if (names.size() >= kMaxNames)
        return;
    for (const auto& n : names)
        if (SameNoCase(n, name))
            return;
    names.emplace_back(Trim(name));
}

// Names the file seems to hold: the text between '[' and ']' of lines that begin with '[',
// the text before '=' of other lines. Loose on purpose: a name that is not really there reads
// the default before and after, which must hold as well.
void NamesIn(const std::string& text, std::vector<std::string>& sections, std::vector<std::string>& keys)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
        if (!line.empty() && line.front() == '[') {
            AddName(sections, line.substr(1, line.find(']') == std::string_view::npos ? line.npos : line.find(']') - 1));
        } else if (const auto eq = line.find('='); eq != std::string_view::npos) {
            AddName(keys, line.substr(0, eq));
        }
        pos = end + 1;
    }
}

std::string FileText(const fs::path& file, bool& exists)
{
    std::error_code ec;
    exists = fs::exists(file, ec);
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> FolderEntries()
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(g_dir, ec))
        names.push_back(e.path().filename().string());
    return names;
}

// What reading gives back for a written value.
std::string ReadBack(const std::string& value)
{
    std::string_view v = Trim(value);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v.substr(0, kProfileValueBuffer - 1));
}

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return MakeFolder(argc, argv); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::uint8_t flags = in.ConsumeIntegral<std::uint8_t>();
    const std::string text = in.ConsumeRandomLengthString(1 << 16);
    const std::string section = in.ConsumeRandomLengthString(1 << 10);
    const std::string key = in.ConsumeRandomLengthString(1 << 10);
    const std::string value = in.ConsumeRandomLengthString(1 << 10);
    const bool readOnly = flags & 1;
    const bool noFile = flags & 2;

    for (const auto& name : FolderEntries()) {
        std::error_code ec;
        fs::remove_all(g_dir / name, ec);
    }
    const fs::path file = g_dir / "system.ini";
    const std::string path = file.string();
    if (!noFile) {
        std::ofstream(file, std::ios::binary) << text;
        if (readOnly)
            fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    const auto about = [&] { return " (file " + (noFile ? std::string("none") : Quoted(text)) + (readOnly ? " read-only" : "")
                              + ", section " + Quoted(section) + ", key " + Quoted(key) + ", value " + Quoted(value) + ")"; };

    std::vector<std::string> sections, keys;
    AddName(sections, section);
    AddName(keys, key);
    if (!noFile)
        NamesIn(text, sections, keys);
    std::map<std::pair<std::string, std::string>, std::string> before;
    for (const auto& s : sections)
        for (const auto& k : keys)
            before[{s, k}] = ReadProfileValue(path, s, k, kAbsent);

    bool existed = false;
    const std::string oldText = FileText(file, existed);
    const bool mustRefuse = HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)
                            || section.find(']') != std::string::npos || key.find('=') != std::string::npos
                            || (readOnly && !noFile);
    const std::string_view keyName = Trim(key);
    const bool mayRefuse = Trim(section).empty() || keyName.empty() || keyName.front() == '[' || keyName.front() == ';';

    const bool written = WriteProfileValue(path, section, key, value);
    const auto entries = FolderEntries();
    if (!written) {
        FUZZ_CHECK(mustRefuse || mayRefuse, "a write with nothing against it succeeds" + about());
        bool exists = false;
        const std::string now = FileText(file, exists);
        FUZZ_CHECK(exists == existed && now == oldText, "a refused write leaves the file as it was" + about());
        FUZZ_CHECK(entries.size() == (existed ? 1u : 0u), "a refused write leaves nothing beside the file" + about());
        return 0;
    }
    FUZZ_CHECK(!mustRefuse, "a write that must be refused is refused" + about());
    FUZZ_CHECK(entries.size() == 1 && entries[0] == "system.ini", "no temporary file is left after a write" + about());

    const std::string expected = ReadBack(value);
    bool exists = false;
    const std::string afterText = FileText(file, exists);
    const std::string got = ReadProfileValue(path, section, key, kAbsent);
    FUZZ_CHECK(got == expected, "the value reads back: " + Quoted(got) + " is " + Quoted(expected) + " in " + Quoted(afterText) + about());
    for (const auto& [names, old] : before) {
        if (SameNoCase(names.first, section) && SameNoCase(names.second, key))
            continue;
        const std::string now = ReadProfileValue(path, names.first, names.second, kAbsent);
        FUZZ_CHECK(now == old, "[" + names.first + "] " + names.second + " reads as before: " + Quoted(now) + " was " + Quoted(old)
                              + ", file now " + Quoted(afterText) + about());
    }

    FUZZ_CHECK(WriteProfileValue(path, section, key, value), "a second identical write succeeds" + about());
    const std::string againText = FileText(file, exists);
    FUZZ_CHECK(againText == afterText, "a second identical write changes nothing: " + Quoted(afterText) + " became "
                                      + Quoted(againText) + about());
    FUZZ_CHECK(FolderEntries().size() == 1, "no temporary file is left after the second write" + about());
    return 0;
}
