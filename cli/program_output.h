#pragma once
// What the Brenlo programs print about themselves, and whether what they print reaches its
// reader: a report cut short by a full disk must not end with status 0.

#include <cstdio>
#include <string>

namespace cli {

// "brenlo-send 1.0\n": the program's name and the project's version, for --version.
std::string VersionText(const char* program);

// Flushes `out`. False when anything written to it could not be written (a full disk, a
// file-size limit, a reader that went away); errno then says why.
bool Flushed(std::FILE* out);

// Writes `text` to standard output and flushes it. Returns 0; or, when it cannot be written,
// says so on standard error ("brenlo-send: cannot write the output: No space left on
// device") and returns `failStatus`.
int PrintOut(const char* program, const std::string& text, int failStatus);

} // namespace cli
