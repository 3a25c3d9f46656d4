#include "FieldDetails.h"

#include "QorxError.h"
#include "RuleText.h"
#include "Vb.h"

#include <QStringBuilder>

namespace qorx::xmlgen {

void FieldDetails::clear()
{
    m_items.clear();
    m_index.clear();
}

void FieldDetails::add(const QString& key, CFieldInfo info)
{
    // One lookup: a new key grows the index, a known one leaves it as it was.
    if (!m_index.try_emplace(key, static_cast<qsizetype>(m_items.size())).second)
        throw QorxError(457, QStringLiteral("Dictionary"),
                        QStringLiteral("This key is already associated with an element of this collection"));
    m_items.push_back(std::move(info));
}

QString emptyValueForFieldType(const QString& type, const QString& lengthText)
{
    if (type == QLatin1String("D") || type == QLatin1String("F"))
        return QStringLiteral("0.0");
    if (type == QLatin1String("S") || type == QLatin1String("M"))
        return QStringLiteral("String.Set$(\" \",") + lengthText + QStringLiteral(")");
    if (type == QLatin1String("T"))
        return QStringLiteral("utc(0,0,2)");
    if (type == QLatin1String("K"))
        return QStringLiteral("utc(0,0)");
    return QStringLiteral("0");
}

namespace {
QString adjustedInitialValue(const QString& type, const QString& value, const QString& empty)
{
    QString v = value;
    if (type == QLatin1String("D") || type == QLatin1String("F")) {
        if (onlyBlanks(v))
            v = QStringLiteral("0.0");
        else if (!v.contains(QLatin1Char('.')) && vb::IsNumeric(v))
            v = v % QLatin1StringView(".0"); // one text, not a detach and a growing append
    } else if (type == QLatin1String("S") || type == QLatin1String("M")) {
        if (!onlyBlanks(v) && !v.contains(QLatin1Char('"')))
            v = QLatin1Char('"') + v + QLatin1Char('"');
    } else if (type == QLatin1String("T") || type == QLatin1String("K")) {
        if (vb::Trim(v) == QLatin1String("0"))
            v = empty;
    }
    return v;
}
} // namespace

void storeFieldDetails(FieldDetails& details, qint16 depth, const QString& fieldName, const QString& domain,
                       const QString& initialValue, const QString& type, const QString& lengthText,
                       const QString& align, const QString& fieldCase, const QString& tableCode,
                       const QString& mandatory)
{
    const QString empty = emptyValueForFieldType(type, lengthText);
    QString value = adjustedInitialValue(type, initialValue, empty);
    if (!vb::IsNumeric(lengthText))
        throw QorxError(err::TypeMismatch, QStringLiteral("Store_Field_Details_in_Dictionary"),
                        QStringLiteral("Type mismatch: the length \"") + lengthText + QStringLiteral("\" of the field ") +
                            tableCode + QLatin1Char('.') + fieldName + QStringLiteral(" is not a number"));
    const qint32 length = vb::CLng(vb::Val(lengthText));
    for (qint64 i = 0; i <= depth; ++i) {
        if (i == 0 && depth != 0)
            i = 1;
        const QString name = i == 0 ? fieldName : fieldName + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
        if (onlyBlanks(value))
            value = empty;
        CFieldInfo f;
        f.StrFieldName = name;
        f.StrDomainName = domain;
        f.StrInitialValue = empty;
        f.StrDefaultValue = value;
        f.IntDepth = depth;
        f.StrFieldAlign = align;
        f.IntFieldLength = length;
        f.StrFieldType = type;
        f.StrFieldCase = fieldCase;
        f.StrTableName = tableCode;
        f.StrMandField = mandatory;
        // The key made in one text of its size ("a + b" copies the first and grows it).
        QString key;
        appendAll(key, {tableCode, name});
        details.add(key, std::move(f));
    }
}

} // namespace qorx::xmlgen
