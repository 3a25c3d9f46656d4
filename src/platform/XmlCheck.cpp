#include "XmlCheck.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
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

// The encoding named by the XML declaration at the start of a text, or an empty text.
QString declaredEncoding(const QString& start)
{
    static const QRegularExpression declaration(
        QStringLiteral("^<\\?xml\\s[^>]*?\\bencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    const QRegularExpressionMatch m = declaration.match(start);
    return m.hasMatch() ? m.captured(2) : QString();
}

} // namespace

bool decodeXmlDocument(const QByteArray& bytes, const char* fallback, QString& text, QString& error)
{
    QByteArray body = bytes;
    QByteArray encoding;
    if (body.startsWith("\xEF\xBB\xBF")) {
        body.remove(0, 3);
        encoding = "UTF-8";
    } else if (body.startsWith("\xFE\xFF")) {
        body.remove(0, 2);
        encoding = "UTF-16BE";
    } else if (body.startsWith("\xFF\xFE")) {
        body.remove(0, 2);
        encoding = "UTF-16LE";
    } else {
        encoding = declaredEncoding(QString::fromLatin1(body.left(256))).toLatin1();
        if (encoding.isEmpty())
            encoding = fallback;
    }
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid()) {
        error = QStringLiteral("the encoding \"%1\" that the XML declaration names is not known")
                    .arg(QString::fromLatin1(encoding));
        return false;
    }
    text = decoder.decode(body);
    if (decoder.hasError()) {
        error = QStringLiteral("the text is not valid %1%2")
                    .arg(QString::fromLatin1(encoding),
                         encoding == fallback ? QStringLiteral(" (without an encoding in an XML declaration, it is read as %1)")
                                                    .arg(QString::fromLatin1(fallback))
                                              : QString());
        text.clear();
        return false;
    }
    return true;
}

QByteArray encodeXmlDocument(const QString& text)
{
    const QString encoding = declaredEncoding(text.left(256));
    if (!encoding.isEmpty()) {
        QStringEncoder encoder(encoding.toLatin1().constData());
        if (encoder.isValid()) {
            const QByteArray bytes = encoder.encode(text);
            if (!encoder.hasError())
                return bytes;
        }
    }
    return text.toUtf8();
}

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
