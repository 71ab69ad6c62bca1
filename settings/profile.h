#pragma once
// Initialisation files ("system.ini"): [section] header lines followed by key=value lines,
// read and written with the semantics of the Windows private-profile calls, so that a file
// edited by hand or by the Windows build of this program reads the same everywhere.
//
// - Section and key names match without regard to ASCII case; blanks around names and values
//   are ignored, and one pair of enclosing double or single quotes around a value is dropped.
// - Only the first of several sections with the same name counts, and within it the first of
//   several keys with the same name.
// - Lines end in LF or CRLF; a CR that is the file's last byte ends its last line as well (a
//   CRLF cut short), and a write that adds lines after it makes it a CRLF.
// - Lines whose first non-blank character is ';' are comments. Lines before the first section
//   header, lines without '=' and anything unknown are kept untouched by writes.
// - Texts are narrow bytes (code page 936 in files from Windows); only ASCII letters fold case.

#include <cstddef>
#include <string>

// Room of the read buffer, terminator included: a longer value is cut to its first 259 bytes.
inline constexpr std::size_t kProfileValueBuffer = 260;

// The value of `key` in `section` of the file at `path`, or `def` when the file, the section
// or the key is missing, or the file cannot be read (a folder, no access). Never throws for a
// bad file; both results are cut to kProfileValueBuffer - 1 bytes.
std::string ReadProfileValue(const std::string& path, const std::string& section,
                             const std::string& key, const std::string& def);

// Sets `key` in `section` to `value`: an existing key's value is replaced on its own line, a
// missing key is added after the last key of the section, a missing section is appended at the
// end, a missing file is created. Every other byte of the file stays as it was, and added
// lines take the file's own line ending (CRLF or LF); a new file gets the platform's. A value
// that reads the same as the stored one (blanks around it and enclosing quotes aside) leaves
// the file untouched, so writing the same value again never changes the file.
// The new text goes to a temporary file in the same folder, which then replaces the old file
// by a rename, so the file is never seen torn or empty; file and folder are synced, so a saved
// value survives a power loss. Temporary files that killed writes left are removed by a later
// write. Returns false, with the old file intact, when the write failed: the file or folder is
// read-only, the file exists but cannot be read, the disk is full or a file size limit is
// reached (SIGXFSZ does not end the program), or a name or value holds a line break ('\r',
// '\n'), a section name holds ']' or a key holds '='.
// A symbolic link is written through: the file it names is replaced (created when missing), the
// link stays.
bool WriteProfileValue(const std::string& path, const std::string& section,
                        const std::string& key, const std::string& value);
