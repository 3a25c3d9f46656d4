/*
 * Builds three side outputs of a run from repository rows: an XML text of conversion codes handed
 * back to the caller, the text driver's Schema.ini and a three-line connection file. Each output
 * is put together in memory and assigned or written as the last step, so an error while rows are
 * read leaves no half-made result. The first two run under guarded, each with its own handler,
 * while the connection file is built outside it and lets errors reach the caller. The builders
 * share the context, which supplies the repository and the folders, and keep no state of their own
 * between calls.
 */
#include "SideFiles.h"

#include "FileCipher.h"
#include "FileSystem.h"
#include "LegacyContext.h"
#include "RuleText.h"
#include "Vb.h"
#include "XmlRepository.h"

namespace qorx::xmlgen::legacy {

namespace {

// Tests one UTF-16 unit at a time. The ranges leave out the surrogates 0xD800 to 0xDFFF, so a name
// with a character beyond 0xFFFF is refused. The gaps at 0xD7, 0xF7 and 0x37E keep out the
// multiplication sign, the division sign and the Greek question mark.
bool isNameStart(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == ':' ||
           (u >= 0xC0 && u <= 0xD6) || (u >= 0xD8 && u <= 0xF6) || (u >= 0xF8 && u <= 0x2FF) ||
           (u >= 0x370 && u <= 0x37D) || (u >= 0x37F && u <= 0x1FFF) || (u >= 0x200C && u <= 0x200D) ||
           (u >= 0x2070 && u <= 0x218F) || (u >= 0x2C00 && u <= 0x2FEF) || (u >= 0x3001 && u <= 0xD7FF) ||
           (u >= 0xF900 && u <= 0xFDCF) || (u >= 0xFDF0 && u <= 0xFFFD);
}

// Adds the characters allowed from the second place on, so "A1" passes as a name and "1A" does
// not.
bool isNameChar(QChar c)
{
    const ushort u = c.unicode();
    return isNameStart(c) || u == '-' || u == '.' || (u >= '0' && u <= '9') || u == 0xB7 ||
           (u >= 0x300 && u <= 0x36F) || (u >= 0x203F && u <= 0x2040);
}

// The part of a flat file's name after its folder path.
QString sectionName(const QString& flno)
{
    // The later of the two separators counts. With neither, both searches give -1 and the cut
    // falls at 0, which keeps the whole name; "C:\data\items.txt" gives "items.txt".
    const qsizetype cut = std::max(flno.lastIndexOf(QLatin1Char('\\')), flno.lastIndexOf(QLatin1Char('/')));
    return flno.mid(cut + 1);
}

// Null counts as false. Numbers are tried before words, so "-1" is true and "0" is false; then
// "true" and "false" are taken in any letter case. Other text, the empty one included, raises a
// type mismatch rather than passing for false.
bool truthOf(const Record& r, const char* column)
{
    if (isNull(r, column))
        return false;
    const QVariant v = r.value(QLatin1String(column));
    bool ok = false;
    const double number = v.toString().toDouble(&ok);
    if (ok)
        return number != 0;
    const QString s = v.toString().toLower();
    if (s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("false"))
        return false;
    throw QorxError(err::TypeMismatch, QStringLiteral("Build_Schema_ini"),
                    runtimeErrorText(err::TypeMismatch) + QStringLiteral(": tcol \"") + v.toString() +
                        QStringLiteral("\" is no truth value"));
}

// For columns whose null must stop the build: it raises error 94 with the column's name in the
// message.
QString required(const Record& r, const char* column, const char* where)
{
    if (isNull(r, column))
        throw QorxError(94, QLatin1String(where),
                        runtimeErrorText(94) + QStringLiteral(": column ") + QLatin1String(column));
    return text(r, column);
}

} // namespace

bool SideFiles::isXmlName(const QString& name)
{
    if (name.isEmpty() || !isNameStart(name[0]))
        return false;
    for (const QChar c : name)
        if (!isNameChar(c))
            return false;
    return true;
}

QString SideFiles::schemaTypeWord(const QString& dtyp)
{
    static const QHash<QString, QString> words = {
        {QStringLiteral("M"), QStringLiteral("Bit")},      {QStringLiteral("B"), QStringLiteral("Byte")},
        {QStringLiteral("I"), QStringLiteral("Short")},    {QStringLiteral("C"), QStringLiteral("Currency")},
        {QStringLiteral("S"), QStringLiteral("Single")},   {QStringLiteral("L"), QStringLiteral("Long")},
        {QStringLiteral("U"), QStringLiteral("Text")},     {QStringLiteral("D"), QStringLiteral("Double")},
        {QStringLiteral("T"), QStringLiteral("Datetime")}, {QStringLiteral("A"), QStringLiteral("Memo")},
    };
    // The letter is looked up in upper case, so "d" and "D" both give Double.
    return words.value(dtyp.toUpper(), QStringLiteral("Text"));
}

bool SideFiles::conversionCodeXml(QString& out)
{
    out.clear();
    return guarded(m_ctx, Handler::ConversionCodes, [&] {
        const std::vector<Record> rows = m_ctx.repo().conversionCodes();
        QString body, current;
        // Each code is compared with the one before it, so the rows of a code must be adjacent; a
        // code that came back later would open a second element. Rows A 1 2, A 3 4 and B 5 6 give
        // an element A with the text 1-2~|~3-4 and an element B with 5-6.
        for (const Record& row : rows) {
            const QString code = required(row, "code", "Create_Conversion_Code_XML");
            if (!isXmlName(code))
                throw QorxError(err::InvalidCall, QStringLiteral("Create_Conversion_Code_XML"),
                                QStringLiteral("The conversion code \"") + code +
                                    QStringLiteral("\" cannot be an XML element name"));
            if (vb::Trim(current).isEmpty()) {
                current = code;
                body += QLatin1Char('<') + code + QLatin1Char('>');
            } else if (code != current) {
                // Every pair was added with a trailing "~|~", so its three characters are cut off
                // before the element is closed.
                if (!vb::Trim(body).isEmpty())
                    body.chop(3);
                body += QStringLiteral("</") + current + QLatin1Char('>');
                current = code;
                body += QLatin1Char('<') + code + QLatin1Char('>');
            }
            body +=
                escapeXml(text(row, "ival") + QLatin1Char('-') + text(row, "oval") + QStringLiteral("~|~"));
        }
        // The loop closes an element only when a different code arrives, so the last one is closed
        // here. Without rows nothing was opened and CONVERSION-CODES stays empty.
        if (!rows.empty()) {
            if (!vb::Trim(body).isEmpty())
                body.chop(3);
            body += QStringLiteral("</") + current + QLatin1Char('>');
        }
        out = QStringLiteral("<CONVERSION-CODES>") + body + QStringLiteral("</CONVERSION-CODES>");
        return true;
    });
}

bool SideFiles::buildSchemaIni(const QString& sourceAppl)
{
    return guarded(m_ctx, Handler::SchemaIni, [&] {
        std::vector<Record> files;
        for (const Record& r : m_ctx.repo().legacyFiles(sourceAppl))
            if (text(r, "cpac") == QLatin1String("zq") && text(r, "cmod") == QLatin1String("fil"))
                files.push_back(r);
        // Counts as success, and an earlier Schema.ini is left as it is.
        if (files.empty())
            return true;
        QString content;
        for (const Record& file : files) {
            const QString flno = text(file, "flno");
            const QString section = sectionName(flno);
            // The first dot ends the prefix, so the section items.v2.txt gives its columns the
            // prefix items.
            const qsizetype dot = section.indexOf(QLatin1Char('.'));
            const QString prefix = dot < 0 ? section : section.left(dot);
            // A null separator marks a fixed-width file; it decides both the Format line and how
            // the column widths are found.
            const bool fixed = isNull(file, "sepr");
            const QString separator = text(file, "sepr");
            QString s = QLatin1Char('[') + section + QLatin1Char(']') + CrLf;
            if (fixed)
                s += QStringLiteral("Format=FixedLength");
            else if (separator.toUpper() == QLatin1String("TAB"))
                s += QStringLiteral("Format=TabDelimited");
            else if (separator == QLatin1String(","))
                s += QStringLiteral("Format=CSVDelimited");
            else
                s += QStringLiteral("Format=Delimited(") + separator + QLatin1Char(')');
            s += CrLf + QStringLiteral("ColNameHeader=") +
                 (truthOf(file, "tcol") ? QStringLiteral("True") : QStringLiteral("False")) + CrLf +
                 QStringLiteral("CharacterSet=ANSI") + CrLf;
            qint64 column = 0;
            for (const Record& field : m_ctx.repo().legacyFields(sourceAppl, flno)) {
                if (text(field, "cpac") != QLatin1String("zq") ||
                    text(field, "cmod") != QLatin1String("fil") || text(field, "flno") != flno)
                    continue;
                // Counted after the filter, so the Col numbers run from 1 without gaps even when
                // rows are skipped.
                ++column;
                s += QStringLiteral("Col") + QString::number(column) + QStringLiteral(" = ") + prefix +
                     QLatin1Char('_') + QString(text(field, "flna")).remove(QLatin1Char('$')) +
                     QLatin1Char(' ') + schemaTypeWord(text(field, "dtyp"));
                if (fixed) {
                    // The width is the end less the start: spos 5 and epos 15 give 10. With either
                    // one null it is 0.
                    const bool positions = !isNull(field, "epos") && !isNull(field, "spos");
                    s += QStringLiteral(" width ") +
                         (positions ? QString::number(field.value(QStringLiteral("epos")).toLongLong() -
                                                      field.value(QStringLiteral("spos")).toLongLong())
                                    : QStringLiteral("0"));
                } else {
                    s += QStringLiteral(" width  255");
                }
                s += CrLf;
            }
            content += s + CrLf;
        }
        const QString folder = m_ctx.schemaIniPath.isEmpty() ? m_ctx.xmlPath : m_ctx.schemaIniPath;
        fs::writeFileReplacingNoSync(paths::join(folder, QStringLiteral("Schema.ini")),
                               FileCipher::latin1Bytes(content));
        return true;
    });
}

bool SideFiles::buildLookupApplicationFile(const QString& lookupAppl)
{
    const std::optional<Record> row = m_ctx.repo().applicationConnection(vb::Trim(lookupAppl));
    if (!row)
        return false;
    // A null in any of the three columns raises error 94 here, before the write, so an earlier
    // file stays untouched.
    const QString content = required(*row, "sour", "Build_LookupApplication_File") + CrLf +
                            required(*row, "logn", "Build_LookupApplication_File") + CrLf +
                            required(*row, "pswd", "Build_LookupApplication_File") + CrLf;
    fs::writeFileReplacingNoSync(paths::join(m_ctx.xmlPath, QStringLiteral("LookupApplication.txt")),
                           FileCipher::latin1Bytes(content), true);
    return true;
}

} // namespace qorx::xmlgen::legacy
