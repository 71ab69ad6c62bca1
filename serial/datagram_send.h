#pragma once
// Sending one datagram on a connected socket with the system's own call, so that its answer
// is seen as it is: Qt's socket write does not tell "port unreachable" from other failures.

#include <QtGlobal>

#include <cstdint>
#include <span>
#include <string>

enum class DatagramSent { Yes, TryAgain, Unreachable, Failed };

// `error`: the system's words when Failed.
DatagramSent SendDatagram(qintptr socket, std::span<const std::uint8_t> datagram, std::string& error);
