#pragma once
// Process ids for tests that need one of a running or of an ended process, and (POSIX) a
// piece of a test run in a child process, with or without administrator rights.

#include <functional>

unsigned long ThisProcessId();
// The id of a process that has run and ended; 0 when none could be started.
unsigned long EndedProcessId();

#ifndef _WIN32
// Runs `body` in a child process and returns the value it returned (0-254), or -1 when the
// child could not be set up or did not exit normally. With `dropRights` the child holds no
// administrator rights (user and group 65534 when the tests run as root, where permission
// bits would not apply).
int RunInChild(const std::function<int()>& body, bool dropRights);
int RunUnprivileged(const std::function<int()>& body);
#endif
