// Qt's I/O objects want an application object, as the program has one; only the tests of a
// line's input handler run its event loop, so everything else the serial layer does must work
// without one.
#include "application_environment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kQtApplication =
    AddTestApplication("serial_tests", {.widgets = false});

} // namespace
