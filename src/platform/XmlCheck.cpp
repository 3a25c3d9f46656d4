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

// The encoding a document's bytes are read in, and where its byte-order mark ends.
struct DocumentEncoding
{
    QByteArray name;
    qsizetype bodyStart = 0;
    bool named = true; // by a byte-order mark or a declaration, else the fallback
};

DocumentEncoding documentEncoding(const QByteArray& bytes, const char* fallback)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {"UTF-8", 3};
    if (bytes.startsWith("\xFE\xFF"))
        return {"UTF-16BE", 2};
    if (bytes.startsWith("\xFF\xFE"))
        return {"UTF-16LE", 2};
    const QByteArray declared = declaredEncoding(QString::fromLatin1(bytes.left(256))).toLatin1();
    if (declared.isEmpty())
        return {fallback, 0, false};
    return {declared, 0};
}

// Sets the line and column (from 1, in characters) of the first byte that is not valid in the
// document's encoding: a checker that names no place leaves the user to search a large file.
void placeFirstBadByte(const QByteArray& bytes, const char* fallback, XmlCheckResult& result)
{
    const DocumentEncoding encoding = documentEncoding(bytes, fallback);
    QStringDecoder decoder(encoding.name.constData());
    if (!decoder.isValid())
        return;
    qint64 line = 1;
    qint64 column = 1;
    // One byte at a time: the decoder keeps an unfinished sequence for the next call.
    for (qsizetype i = encoding.bodyStart; i < bytes.size(); ++i) {
        const QString piece = decoder.decode(QByteArrayView(bytes).sliced(i, 1));
        if (decoder.hasError()) {
            result.line = line;
            result.column = column;
            return;
        }
        for (const QChar c : piece) {
            if (c == QLatin1Char('\n')) {
                ++line;
                column = 1;
            } else if (!c.isLowSurrogate()) {
                ++column;
            }
        }
    }
}

} // namespace

bool decodeXmlDocument(const QByteArray& bytes, const char* fallback, QString& text, QString& error)
{
    const DocumentEncoding found = documentEncoding(bytes, fallback);
    const QByteArray& encoding = found.name;
    const QByteArrayView body = QByteArrayView(bytes).sliced(found.bodyStart);
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid()) {
        error = QStringLiteral("the encoding \"%1\" that the XML declaration names is not known")
                    .arg(QString::fromLatin1(encoding));
        return false;
    }
    text = decoder.decode(body);
    if (decoder.hasError()) {
        error =
            QStringLiteral("the text is not valid %1%2")
                .arg(QString::fromLatin1(encoding),
                     !found.named
                         ? QStringLiteral(" (without an encoding in an XML declaration, it is read as %1)")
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

XmlCheckResult checkXmlDocument(const QByteArray& bytes, const char* undeclared)
{
    QString text;
    QString error;
    if (!decodeXmlDocument(bytes, undeclared, text, error)) {
        XmlCheckResult result;
        result.message = error;
        placeFirstBadByte(bytes, undeclared, result);
        return result;
    }
    // The text is decoded: the reader must not decode it again by the declaration.
    return checkXml(text);
}

} // namespace qorx
