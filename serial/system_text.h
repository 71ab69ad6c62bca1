#pragma once
// The system's own words (Qt's errorString) as a SerialProblem keeps them: in the system's
// 8-bit encoding, which the dialog reads back with QString::fromLocal8Bit.

#include <QString>

#include <string>

inline std::string SystemText(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}
