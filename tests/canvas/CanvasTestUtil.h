// Shared helpers of the canvas tests: readable QString failures.
#pragma once

#include <QString>
#include <ostream>

inline void PrintTo(const QString& Text, std::ostream* Os)
{
    *Os << '"' << Text.toStdString() << '"';
}
