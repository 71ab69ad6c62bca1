// The tap's tests run the event loop, as the dialog does between operations.
#include "application_environment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kQtApplication =
    AddTestApplication("serial_tap_tests", {.widgets = false});

} // namespace
