#include "program_output.h"

#include "brenlo_version.h"

#include <cerrno>
#include <cstring>

namespace cli {

std::string VersionText(const char* program)
{
    return std::string(program) + " " BRENLO_VERSION "\n";
}

bool Flushed(std::FILE* out)
{
    return std::fflush(out) == 0 && !std::ferror(out);
}

int PrintOut(const char* program, const std::string& text, int failStatus)
{
    std::fputs(text.c_str(), stdout);
    if (Flushed(stdout))
        return 0;
    std::fprintf(stderr, "%s: cannot write the output: %s\n", program, std::strerror(errno));
    return failStatus;
}

} // namespace cli
