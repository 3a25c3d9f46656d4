#include "XmlCheck.h"

#include <QXmlStreamReader>

namespace qorx {

namespace {

XmlCheckResult check(QXmlStreamReader& reader)
{
    XmlCheckResult result;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && result.root.isEmpty())
            result.root = reader.name().toString();
        if (reader.isEntityReference()) {
            result.message = QStringLiteral("Entity '%1' not declared.").arg(reader.name());
            result.line = reader.lineNumber();
            result.column = reader.columnNumber();
            return result;
        }
    }
    if (reader.hasError()) {
        result.message = reader.errorString();
        result.line = reader.lineNumber();
        result.column = reader.columnNumber();
        return result;
    }
    result.wellFormed = true;
    return result;
}

} // namespace

XmlCheckResult checkXml(const QString& text)
{
    QXmlStreamReader reader(text);
    return check(reader);
}

bool isWellFormedXml(const QString& text)
{
    return checkXml(text).wellFormed;
}

XmlCheckResult checkXmlDocument(const QByteArray& bytes)
{
    const bool marked =
        bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE");
    if (!marked && !bytes.startsWith("<?xml"))
        return checkXml(QString::fromLatin1(bytes));
    QXmlStreamReader reader(bytes);
    return check(reader);
}

} // namespace qorx
