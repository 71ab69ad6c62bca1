#include "command_line.h"

#include <algorithm>

namespace cli {

namespace {

std::string Typed(const QString& name)
{
    return (name.size() == 1 ? "-" : "--") + name.toStdString();
}

// The argument as typed that holds the unknown option `name`: "--fast" or "--fast=1" for a
// long name, a run of one-letter names such as "-hz" for a short one.
std::string ArgumentWith(const std::vector<std::string>& args, const std::string& name)
{
    for (const std::string& a : args) {
        if (a == "--")
            break;
        if (a.rfind("--", 0) == 0) {
            if (a.substr(2, a.find('=') - 2) == name)  // npos - 2 still reaches the end
                return a;
        } else if (a.size() > 1 && a[0] == '-' && name.size() == 1 && a.find(name[0], 1) != std::string::npos) {
            return a;
        }
    }
    return name.size() == 1 ? "-" + name : "--" + name;
}

} // namespace

CommandLine::CommandLine(std::initializer_list<Option> options) : m_options(options)
{
    for (const Option& option : m_options) {
        if (option.needs)
            m_parser.addOption(QCommandLineOption(option.names, QString(), QString::fromUtf8(option.needs)));
        else
            m_parser.addOption(QCommandLineOption(option.names));
    }
}

bool CommandLine::Parse(const std::vector<std::string>& args, std::string& error)
{
    QStringList list{QStringLiteral("program")};
    for (const std::string& a : args)
        list << QString::fromLocal8Bit(a.data(), static_cast<qsizetype>(a.size()));
    if (m_parser.parse(list))
        return true;
    error = Reason(args);
    return false;
}

std::string CommandLine::Reason(const std::vector<std::string>& args) const
{
    const QStringList unknown = m_parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return "unknown argument '" + ArgumentWith(args, unknown.front().toStdString()) + "'";
    // The parser takes whatever follows an option as its value, so a value is missing only
    // when the option is the last argument.
    for (const Option& option : m_options) {
        for (const QString& name : option.names) {
            const std::string typed = Typed(name);
            if (option.needs && !args.empty() && args.back() == typed)
                return typed + " needs " + option.needs;
            if (!option.needs && std::any_of(args.begin(), args.end(), [&](const std::string& a) { return a.rfind(typed + "=", 0) == 0; }))
                return typed + " takes no value";
        }
    }
    std::string text = m_parser.errorText().toStdString();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

bool CommandLine::IsSet(const char* name) const { return m_parser.isSet(QString::fromLatin1(name)); }

std::string CommandLine::Value(const char* name) const
{
    return m_parser.value(QString::fromLatin1(name)).toLocal8Bit().toStdString();
}

std::vector<std::string> CommandLine::Values(const char* name) const
{
    std::vector<std::string> out;
    for (const QString& v : m_parser.values(QString::fromLatin1(name)))
        out.push_back(v.toLocal8Bit().toStdString());
    return out;
}

std::vector<std::string> CommandLine::Positional() const
{
    std::vector<std::string> out;
    for (const QString& p : m_parser.positionalArguments())
        out.push_back(p.toLocal8Bit().toStdString());
    return out;
}

} // namespace cli
