#pragma once
// Finding the addresses of a network line's host within the open time, without an event loop.

#include "line_address.h"
#include "serial_error.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>

struct HostLookup {
    QList<QHostAddress> addresses; // in the order the resolver gives them
    SerialProblem problem;         // HostNotFound, or NoAnswer when the deadline passed first
};

// An address is taken as it stands; a name is looked up on a thread of its own, so that a
// resolver that does not answer costs no more than the time left until `deadline`.
HostLookup LookUpHost(const LineAddress& address, const QDeadlineTimer& deadline);
