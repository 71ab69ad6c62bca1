#include "serial_error.h"

SerialError::SerialError(std::string message)
    : m_message(std::move(message))
{
}

const char* SerialError::what() const noexcept
{
    return m_message.c_str();
}
