#pragma once
// Which controls a step of connection management enables and disables. The phase of the
// connection is recorded nowhere else: after a step, the enabled controls are the phase.

#include <span>

enum class ConnectionStep {
    Connected,     // a successful connect: infrared mode
    CameraControl, // the switch to camera mode (repeatable)
    Disconnected,
};

struct EnableChange {
    int id;
    bool enabled;
};

// The changes of one step, in the order they are made. Controls not listed keep their state.
std::span<const EnableChange> EnableChangesOf(ConnectionStep step);
