#pragma once
// The one kind of error the serial layer raises. Its text is meant for the operator as it
// stands: what failed and why, in plain words.

#include <exception>
#include <string>

class SerialError : public std::exception {
public:
    explicit SerialError(std::string message);
    const char* what() const noexcept override;

private:
    std::string m_message;
};
