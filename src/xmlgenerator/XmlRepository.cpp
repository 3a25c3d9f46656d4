#include "XmlRepository.h"

#include "Vb.h"

namespace qorx::xmlgen {

QVariant& Record::operator[](const QString& column)
{
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names[i] == column)
            return m_values[i];
    m_names.append(column);
    m_values.append(QVariant());
    return m_values.last();
}

QString text(const Record& r, const char* column)
{
    const QVariant* v = r.find(QLatin1StringView(column));
    if (!v || v->isNull())
        return {};
    return v->toString();
}

bool isNull(const Record& r, const char* column)
{
    const QVariant* v = r.find(QLatin1StringView(column));
    return !v || v->isNull();
}

CodeParts splitCode(const QString& code)
{
    return {vb::RTrim(code.left(2)), vb::RTrim(code.mid(2, 3)), vb::RTrim(code.mid(5))};
}

std::optional<Record> XmlRepository::field(const QString& appl, const QString& tableCode, const QString& name)
{
    for (const Record& r : fields(appl, tableCode)) {
        // Compared where the name is held: a lookup passes over every field before its own.
        const QVariant* v = r.find(QLatin1StringView("fdnm"));
        const bool same = !v || v->isNull() ? name.isEmpty()
                          : v->typeId() == QMetaType::QString ? *static_cast<const QString*>(v->constData()) == name
                                                              : v->toString() == name;
        if (same)
            return r;
    }
    return std::nullopt;
}

std::optional<Record> XmlRepository::fieldByReference(const QString& appl, const QString& reference)
{
    // Table codes are 8 characters, so the reference's point stands at 9.
    if (reference.size() < 10 || reference[8] != QLatin1Char('.'))
        return std::nullopt;
    return field(appl, reference.left(8), reference.mid(9));
}

} // namespace qorx::xmlgen
