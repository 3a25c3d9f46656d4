/*
 * Chooses the expression to write for a field's value from the field type and the database driver.
 * Byte and enumeration fields under the two L1 drivers go through convert, and other values pass
 * unchanged. Whole-number constants become variables, whose declarations and conversions collect
 * in the shared generator state.
 */
#include "DriverConversion.h"

#include "QorxError.h"
#include "ScriptText.h"
#include "Vb.h"

namespace qorx::scriptgen {

void DriverConversion::ApplyConversion(const QString& table, const QString& field, const QString& value,
                                       QString& result, bool& ok)
{
    // The name and type live outside the try block so that the log entry in the handler can still
    // show them.
    QString name = vb::Trim(field).toUpper();
    QString type;
    try {
        // Drops a suffix from the first dash on: "amount-1" is looked up as AMOUNT.
        const qsizetype dash = name.indexOf(QLatin1Char('-'));
        if (dash >= 0)
            name = name.left(dash);
        type = GetAttribute(m_state.tableFields(table.toUpper()).fields.value(name), QStringLiteral("TYPE"));
        const DatabaseDriver driver = m_state.settings.Database_Driver_combination;
        const bool converting = driver == DatabaseDriver::DB2_L1 || driver == DatabaseDriver::SQL_L1;
        if (type == QStringLiteral("B") && converting)
            result = convert(value, QStringLiteral("byte"), m_state.declaredBytes,
                             m_state.StrByteDeclarations, m_state.StrByteConversions);
        else if (type == QStringLiteral("E") && converting)
            result = convert(value, QStringLiteral("enum"), m_state.declaredEnums,
                             m_state.StrEnumDeclarations, m_state.StrEnumConversions);
        else
            result = value;
        ok = true;
    } catch (const QorxError& e) {
        // The caller must test `ok`, because `result` may still hold its earlier content after a
        // failure.
        ok = false;
        m_state.logLine(
            QStringLiteral(" ERROR: ") + e.description() +
            QStringLiteral(" OCCURED while processing in Applyconversion function. for the field:") + table +
            QStringLiteral(" Field Name ") + name + QStringLiteral(" and Field Type = ") + type +
            QStringLiteral(" value = |") + value + QStringLiteral("|") + CRLF);
    }
}

// Only a whole number of 0 or more becomes part of a variable name; any other value (a
// negative or broken number, an expression) is wrapped in the conversion call instead.
QString DriverConversion::convert(const QString& value, const QString& kind, QSet<QString>& declared,
                                  QString& declarations, QString& conversions)
{
    // For the byte value 5 this is var.byte.5, with the conversion line "var.byte.5= to.byte(5)".
    // An enumeration value 5 gives var.enum.5, which is why each kind has its own set of declared
    // values.
    const QString variable = QStringLiteral("var.") + kind + QStringLiteral(".") + value;
    if (isWholeNumber(value)) {
        // A constant used again reuses its variable, so it is declared and converted once.
        if (!declared.contains(value)) {
            declared.insert(value);
            declarations += Tabs(3) + QStringLiteral("string") + TAB + QStringLiteral(" ") + variable +
                            QStringLiteral("(3)") + CRLF;
            conversions += TAB + variable + QStringLiteral("= to.") + kind + QStringLiteral("(") + value +
                           QStringLiteral(")") + CRLF;
        }
        return variable;
    }
    const QString call = QStringLiteral("to.") + kind;
    // A value that already contains the call, in any letter case, is not wrapped twice. Otherwise
    // -1 becomes to.byte(-1).
    if (value.toLower().contains(call))
        return value;
    return call + QStringLiteral("(") + value + QStringLiteral(")");
}

} // namespace qorx::scriptgen
