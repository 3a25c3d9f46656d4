#include "XmlRepository.h"

#include "Vb.h"

#include <string>
#include <unordered_map>

namespace qorx::xmlgen {

namespace {
// The column name as a QString, made once per name and thread: the readers look columns up by
// name for every value of every row, and a new QString each time was a good part of a run.
const QString& columnName(const char* column)
{
    thread_local std::unordered_map<std::string, QString> names;
    std::string key(column);
    auto it = names.find(key);
    if (it == names.end())
        it = names.emplace(std::move(key), QString::fromLatin1(column)).first;
    return it->second;
}
} // namespace

QString text(const Record& r, const char* column)
{
    const auto it = r.constFind(columnName(column));
    if (it == r.constEnd() || it->isNull())
        return {};
    return it->toString();
}

bool isNull(const Record& r, const char* column)
{
    const auto it = r.constFind(columnName(column));
    return it == r.constEnd() || it->isNull();
}

CodeParts splitCode(const QString& code)
{
    return {vb::RTrim(code.left(2)), vb::RTrim(code.mid(2, 3)), vb::RTrim(code.mid(5))};
}

std::optional<Record> XmlRepository::field(const QString& appl, const QString& tableCode, const QString& name)
{
    for (const Record& r : fields(appl, tableCode))
        if (text(r, "fdnm") == name)
            return r;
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
