/*
 * Turns the type, length and initial value of a target field into the texts a legacy script needs,
 * and stores them as field records in the context. The storing function gets the values first,
 * either straight from the calculation or through a memo that keeps the last result, then adds one
 * record per array element, or a single one for a plain field. A failure on the way is handed to
 * the context together with the key of the record in hand.
 */
#include "LegacyFieldRecords.h"

#include "FieldDetails.h"
#include "LegacyContext.h"
#include "Vb.h"

namespace qorx::xmlgen::legacy {

namespace {
constexpr qint32 MaxStringLength = 5000;

QString quoted(const QString& s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}
} // namespace

namespace {
// The number an initial value reads as, written back as text: plain digits (the usual initial
// value) read as themselves without their leading zeros, anything else goes the long way.
QString numberText(const QString& initial)
{
    // For example, "007" gives "7", "000" gives "0" and "12" comes back unchanged. A sign, a
    // decimal point or a blank ends the scan and leaves the text to Val and CStr.
    if (initial.size() <= 15) {
        qsizetype first = -1;
        bool plain = true;
        for (qsizetype i = 0; i < initial.size() && plain; ++i) {
            const char16_t c = initial[i].unicode();
            plain = c >= u'0' && c <= u'9';
            if (plain && first < 0 && c != u'0')
                first = i;
        }
        if (plain)
            return first < 0 ? QStringLiteral("0") : first == 0 ? initial : initial.mid(first);
    }
    return vb::CStr(vb::Val(initial));
}
} // namespace

// Types S and M return early with space(n) as the empty value; the other types have "0" there and
// differ only in the default. The type is compared without regard to case.
LegacyFieldValues legacyFieldValues(const QString& type, const QString& lengthText, const QString& initial)
{
    const QString t = type.toUpper();
    const bool isString = t == QLatin1String("S") || t == QLatin1String("M");
    LegacyFieldValues v;
    const QString trimmedLength = vb::Trim(lengthText);
    // A blank length is skipped for other types, which keep the initial v.length, but a string
    // type always goes through the number check because its empty value is built from the length.
    if (!trimmedLength.isEmpty() || isString) {
        if (!vb::IsNumeric(trimmedLength))
            throw QorxError(err::TypeMismatch, QStringLiteral("Store_Field_Details_in_Dictionary"),
                            runtimeErrorText(err::TypeMismatch) + QStringLiteral(": the length \"") +
                                lengthText + QStringLiteral("\" is not a number"));
        v.length = vb::CLng(vb::Val(trimmedLength));
    }
    if (isString) {
        // The cap comes before the text is built, so a length of 6000 gives space(5000) and a
        // stored length of 5000.
        v.length = std::min(v.length, MaxStringLength);
        v.emptyValue = QStringLiteral("space(") + QString::number(v.length) + QLatin1Char(')');
        // An initial value that already holds a double quote is taken as it stands, so it isn't
        // wrapped a second time.
        v.defaultValue = initial.isEmpty()                    ? v.emptyValue
                         : initial.contains(QLatin1Char('"')) ? initial
                                                              : quoted(initial);
        return v;
    }
    v.emptyValue = QStringLiteral("0");
    static const QString numbers = QStringLiteral("BEILDF");
    // The size test is needed because contains also accepts an empty text and runs such as "EI".
    if (t.size() == 1 && numbers.contains(t))
        v.defaultValue = initial.isEmpty() ? QStringLiteral("0") : numberText(initial);
    else if (t == QLatin1String("T") || t == QLatin1String("K"))
        v.defaultValue = quoted(initial);
    else if (t == QLatin1String("U"))
        v.defaultValue = QStringLiteral("0");
    else
        v.defaultValue = initial.isEmpty() ? QStringLiteral("0") : initial;
    return v;
}

const LegacyFieldValues& LegacyFieldValuesMemo::values(const QString& type, const QString& lengthText,
                                                       const QString& initialValue)
{
    // Compared as texts: the same three texts give the same values.
    if (!m_known || m_type != type || m_length != lengthText || m_initial != initialValue) {
        // Cleared first, so that if the calculation throws, the next call calculates again instead
        // of trusting a half-updated entry.
        m_known = false;
        m_values = legacyFieldValues(type, lengthText, initialValue);
        m_type = type;
        m_length = lengthText;
        m_initial = initialValue;
        m_known = true;
    }
    // The reference points into the memo, and a later call with other texts overwrites what it
    // shows.
    return m_values;
}

void storeLegacyFieldDetails(LegacyContext& ctx, qint32 depth, const QString& fieldName,
                             const QString& domain, const QString& initialValue, const QString& type,
                             const QString& lengthText, const QString& align, const QString& fieldCase,
                             const QString& tableCode, LegacyFieldValuesMemo* memo)
{
    QString record = depth > 0 ? fieldName + QStringLiteral("(1)") : fieldName;
    // The handler's hint names the record being stored when the error came. Run without a guard
    // of function objects: this runs once per target field.
    try {
        // Declared outside the conditional so that the reference below has an object to bind to
        // when there is no memo.
        LegacyFieldValues own;
        const LegacyFieldValues& values = memo ? memo->values(type, lengthText, initialValue)
                                               : (own = legacyFieldValues(type, lengthText, initialValue));
        // Converted before the loop, so a throw here leaves no records added.
        const qint16 storedDepth = toInt16(depth, QStringLiteral("Store_Field_Details_in_Dictionary"));
        // Depth 0 runs once and keeps the bare name; depth 3 stores name(1), name(2) and name(3).
        for (qint32 i = depth > 0 ? 1 : 0; i <= depth; ++i) {
            if (i > 0)
                record = fieldName + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
            // StrInitialValue receives the empty value of the type, while the caller's initial
            // value survives only in StrDefaultValue.
            ctx.fieldDetails.add(tableCode + record, CFieldInfo{.StrTableName = tableCode,
                                                                .StrFieldName = record,
                                                                .StrDomainName = domain,
                                                                .StrInitialValue = values.emptyValue,
                                                                .StrDefaultValue = values.defaultValue,
                                                                .IntDepth = storedDepth,
                                                                .StrFieldCase = fieldCase,
                                                                .StrFieldAlign = align,
                                                                .IntFieldLength = values.length,
                                                                .StrFieldType = type,
                                                                .StrMandField = {}});
        }
    } catch (...) {
        ctx.failWith(Handler::StoreField, asQorxError(std::current_exception()), tableCode + record);
    }
}

} // namespace qorx::xmlgen::legacy
