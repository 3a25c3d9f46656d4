#pragma once

#include "QorxError.h"

#include <QString>

#include <exception>

namespace qorx::serverinfo {

inline const QString ObjectGeneration = QStringLiteral("Object Generation");

// A numbered failure of the class's own steps (source "Object Generation" unless given).
inline QorxError fault(long number, const QString& description, const QString& source = ObjectGeneration)
{
    return QorxError(number, source, description);
}

// The text the class keeps in Error: the number in decimal, "-" and the description.
inline QString errorText(const QorxError& e)
{
    return QString::number(e.number()) + QLatin1Char('-') + e.description();
}

// Anything thrown inside an operation as a QorxError (platform faults keep their numbers).
QorxError asError(std::exception_ptr e);

} // namespace qorx::serverinfo
