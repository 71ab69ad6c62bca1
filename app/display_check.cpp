#include "display_check.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

const char* g_program = "brenlo";
QtMessageHandler g_previous = nullptr;

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        if (g_previous)
            g_previous(type, context, message);
        return;
    }
    // The only fatal message of the application object's start is the one for a platform
    // plugin that could not be started: no display (DISPLAY unset, or nothing answers there).
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "%s: no display could be opened (DISPLAY=%s); start it in a desktop session\n", g_program,
                 display && *display ? display : "not set");
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

NoDisplayGuard::NoDisplayGuard(const char* program)
{
    g_program = program;
    g_previous = qInstallMessageHandler(OnMessage);
}

NoDisplayGuard::~NoDisplayGuard()
{
    qInstallMessageHandler(g_previous);
}
