#pragma once

// How the import's operations report: a refusal with its own number and text, or a run-time
// failure that the handler of the operation it happened in turns into 999 (ValidateAndImport)
// or 899 (the other operations with a handler of their own).

#include "QorxError.h"

#include <QString>

#include <exception>

namespace qorx::impexp {

// An export folder whose structure is not what the export writes: a header word or a block's
// start line missing, a flat line with too few values.
inline constexpr long InvalidFileFormat = 321;

// The error properties an operation leaves behind; thrown to end the call at once, past the
// handlers of the operations it runs in.
class ImportStop : public std::exception
{
public:
    ImportStop(qint16 number, QString description) : m_number(number), m_description(std::move(description))
    {
    }
    qint16 number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return "import stopped"; }

private:
    qint16 m_number;
    QString m_description;
};

// "Unspecified Error : --<operation>-- <number>   <text>"
ImportStop unspecified(const QString& operation, long number, const QString& text);

// Runs `body` under the handler of `operation`: a QorxError (or any other failure) becomes 899
// with the operation's name; an ImportStop passes unchanged.
template <typename F> void handled(const QString& operation, F&& body)
{
    try {
        body();
    } catch (const ImportStop&) {
        throw;
    } catch (const QorxError& e) {
        throw unspecified(operation, e.number(), e.description());
    } catch (const std::exception& e) {
        throw unspecified(operation, 51,
                          QStringLiteral("Internal error: ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace qorx::impexp
