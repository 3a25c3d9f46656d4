#pragma once

#include <QString>
#include <stdexcept>

namespace qorx {

// Well-known run-time error numbers that callers test for.
namespace err {
inline constexpr long InvalidCall = 5;
inline constexpr long Overflow = 6;
inline constexpr long SubscriptOutOfRange = 9;
inline constexpr long DivisionByZero = 11;
inline constexpr long TypeMismatch = 13;
inline constexpr long OutOfStringSpace = 14;
inline constexpr long FileNotFound = 53;
inline constexpr long FileAlreadyExists = 58;
inline constexpr long PermissionDenied = 70;
inline constexpr long PathFileAccess = 75;
inline constexpr long PathNotFound = 76;
inline constexpr long ObjectNotSet = 91;
// A NULL read where a value was needed.
inline constexpr long InvalidUseOfNull = 94;
inline constexpr long ObjectRequired = 424;
inline constexpr long CannotCreateObject = 429;
inline constexpr long MemberNotSupported = 438;
} // namespace err

// The standard description of a run-time error number ("Overflow" for 6 ...), empty when unknown.
QString runtimeErrorText(long number);

// The one error type thrown inside an operation. The operation's handler turns it into the
// class's error properties; it never crosses a slot, the event loop or a C callback.
class QorxError : public std::runtime_error
{
public:
    QorxError(long number, QString source, QString description);
    // A run-time error with its standard description.
    static QorxError runtime(long number, const QString& source = {});

    long number() const { return m_number; }
    const QString& source() const { return m_source; }
    const QString& description() const { return m_description; }

    // Adds context on the way up without changing number or description.
    QorxError withSource(const QString& source) const;

private:
    long m_number;
    QString m_source;
    QString m_description;
};

// Error record kept by a component: the first number stays, later descriptions and sources are
// appended after a separator (";" and CR LF unless a class says otherwise).
class ErrorRecord
{
public:
    explicit ErrorRecord(QString separator = QStringLiteral(";\r\n")) : m_separator(std::move(separator)) {}

    void add(long number, const QString& source, const QString& description);
    void add(const QorxError& e) { add(e.number(), e.source(), e.description()); }
    void clear();

    bool isEmpty() const { return !m_hasError; }
    long number() const { return m_number; }
    const QString& description() const { return m_description; }
    const QString& source() const { return m_source; }

private:
    QString m_separator;
    bool m_hasError = false;
    long m_number = 0;
    QString m_description;
    QString m_source;
};

// 16-bit and 32-bit integer conversions of the script language: out-of-range values raise 6.
qint16 toInt16(qint64 value, const QString& source = {});
qint32 toInt32(qint64 value, const QString& source = {});
// Adds to a 16-bit counter, raising 6 on overflow like the script language's integer arithmetic.
qint16 addInt16(qint16 a, qint64 b, const QString& source = {});

} // namespace qorx
