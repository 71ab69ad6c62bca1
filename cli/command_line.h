#pragma once
// The command lines of the Brenlo programs, parsed by QCommandLineParser, with the errors
// worded the same way in every program: "--device needs a path", "unknown argument '--fast'".

#include <QCommandLineParser>

#include <initializer_list>
#include <string>
#include <vector>

namespace cli {

struct Option {
    QStringList names;          // {"device"}, or {"h", "help"}: a one-letter name is "-h"
    const char* needs = nullptr; // what its value is, for "--device needs a path"; nullptr: a flag
};

class CommandLine {
public:
    explicit CommandLine(std::initializer_list<Option> options);

    // Parses `args` (without the program name). Arguments that are no option are positional;
    // "--" ends the options. False with `error` set to a one-line reason for an unknown
    // option, an option without its value or a flag given a value.
    bool Parse(const std::vector<std::string>& args, std::string& error);

    bool IsSet(const char* name) const;
    // The value of the option's last occurrence; empty when not given.
    std::string Value(const char* name) const;
    // The values of every occurrence, in order.
    std::vector<std::string> Values(const char* name) const;
    std::vector<std::string> Positional() const;

private:
    std::string Reason(const std::vector<std::string>& args) const;

    QCommandLineParser m_parser;
    std::vector<Option> m_options;
};

} // namespace cli
