/*
 * Supplies the run-time errors of the script language: their texts, the exception that carries
 * one, the record a component keeps, and the integer conversions that raise number 6. An operation
 * throws a QorxError; its handler can pass that to an ErrorRecord, which holds the first number
 * and strings together the texts of all errors added until it is cleared. The conversions do their
 * range check in 64 bits and throw through the same route, so an overflow looks like any other
 * run-time error to a handler.
 */
#include "QorxError.h"

#include <limits>

namespace qorx {

QString runtimeErrorText(long number)
{
    switch (number) {
    case 3: return QStringLiteral("Return without GoSub");
    case 5: return QStringLiteral("Invalid procedure call or argument");
    case 6: return QStringLiteral("Overflow");
    case 7: return QStringLiteral("Out of memory");
    case 9: return QStringLiteral("Subscript out of range");
    case 11: return QStringLiteral("Division by zero");
    case 13: return QStringLiteral("Type mismatch");
    case 14: return QStringLiteral("Out of string space");
    case 52: return QStringLiteral("Bad file name or number");
    case 53: return QStringLiteral("File not found");
    case 54: return QStringLiteral("Bad file mode");
    case 55: return QStringLiteral("File already open");
    case 57: return QStringLiteral("Device I/O error");
    case 58: return QStringLiteral("File already exists");
    case 61: return QStringLiteral("Disk full");
    case 62: return QStringLiteral("Input past end of file");
    case 70: return QStringLiteral("Permission denied");
    case 75: return QStringLiteral("Path/File access error");
    case 76: return QStringLiteral("Path not found");
    case 91: return QStringLiteral("Object variable or With block variable not set");
    case 94: return QStringLiteral("Invalid use of Null");
    case 424: return QStringLiteral("Object required");
    case 429: return QStringLiteral("ActiveX component can't create object");
    case 438: return QStringLiteral("Object doesn't support this property or method");
    default: return {};
    }
}

// The base class is initialised before the members, so it reads `description` before the move
// empties it.
QorxError::QorxError(long number, QString source, QString description)
    : std::runtime_error(description.toStdString()), m_number(number), m_source(std::move(source)),
      m_description(std::move(description))
{
}

QorxError QorxError::runtime(long number, const QString& source)
{
    // An unlisted number keeps its value and only gets the general text: 1000 stays 1000.
    QString text = runtimeErrorText(number);
    if (text.isEmpty())
        text = QStringLiteral("Application-defined or object-defined error");
    return QorxError(number, source, text);
}

QorxError QorxError::withSource(const QString& source) const
{
    return QorxError(m_number, source, m_description);
}

void ErrorRecord::add(long number, const QString& source, const QString& description)
{
    // The flag decides, not the number, so an error numbered 0 still counts as the first. After 6
    // "Overflow" and then 13 "Type mismatch", the number is 6 and the description holds both texts
    // with the separator between them.
    if (!m_hasError) {
        m_hasError = true;
        m_number = number;
        m_description = description;
        m_source = source;
        return;
    }
    m_description += m_separator + description;
    m_source += m_separator + source;
}

void ErrorRecord::clear()
{
    // The separator stays, and the next add() sets the number anew.
    m_hasError = false;
    m_number = 0;
    m_description.clear();
    m_source.clear();
}

qint16 toInt16(qint64 value, const QString& source)
{
    // The check must come before the cast, which would wrap silently: 32767 passes, 32768 throws.
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        throw QorxError::runtime(err::Overflow, source);
    return static_cast<qint16>(value);
}

qint32 toInt32(qint64 value, const QString& source)
{
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        throw QorxError::runtime(err::Overflow, source);
    return static_cast<qint32>(value);
}

qint16 addInt16(qint16 a, qint64 b, const QString& source)
{
    // The sum is formed in 64 bits, so 32767 + 1 gives 32768 and throws instead of wrapping to
    // -32768.
    return toInt16(static_cast<qint64>(a) + b, source);
}

} // namespace qorx
