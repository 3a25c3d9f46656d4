/*
 * Lets a migration be split into value ranges of its source tables. addSplitQueries puts script
 * code in front of each migrate statement that reads the range at run time, and files a matching
 * condition in the context, which LegacyMainQuery merges into the select of that source table.
 * rangeCode makes both halves together, because the condition uses the variables that the code
 * fills. The code calls the subs from fromToRangeSubs, so the finished script has to contain them.
 * writeSplitInfo describes the split tables, their connections and fields in an XML file.
 */
#include "LegacySplit.h"

#include "FileCipher.h"
#include "FileSystem.h"
#include "LegacyContext.h"
#include "RuleLexer.h"
#include "RuleText.h"
#include "Vb.h"
#include "XmlRepository.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace qorx::xmlgen::legacy {

namespace {

// NULL raises error 94 under the caller's name; an empty text passes.
QString requiredText(const Record& r, const char* column, const char* where)
{
    if (isNull(r, column))
        throw QorxError(94, QLatin1String(where),
                        runtimeErrorText(94) + QStringLiteral(": column ") + QLatin1String(column));
    return text(r, column);
}

// Each line of the file ends with CR LF; most have one in front too, so an empty line precedes them.
QString spaced(const QString& line)
{
    return CrLf + line + CrLf;
}

} // namespace

// The script finds a range in objsplitdict by source table and cuts it at the bar: "5,2|7,4" gives
// 5,2 as the lower and 7,4 as the upper bound. Without a bar both come back empty, and the code
// from rangeCode then raises its error. The text starts with a line break but does not end with
// one.
QString fromToRangeSubs()
{
    const QString t(Tab);
    const QStringList lines = {
        QStringLiteral("sub GetFromToRange(StrSrcTable,StrFrom,StrTo)"),
        t + QStringLiteral("dim strtmp"),
        t + QStringLiteral("dim arrFromTo"),
        t + QStringLiteral("strtmp = objsplitdict.item(StrSrcTable)"),
        t + QStringLiteral("arrFromTo = split(strtmp,\"|\")"),
        t + QStringLiteral("if ubound(arrFromTo) > 0 then"),
        t + t + QStringLiteral("strFrom = arrFromTo(0)"),
        t + t + QStringLiteral("StrTo = arrFromTo(1)"),
        t + QStringLiteral("Else "),
        t + t + QStringLiteral("strFrom =\"\""),
        t + t + QStringLiteral("StrTo = \"\""),
        t + QStringLiteral("end if"),
        QStringLiteral("end sub"),
        QStringLiteral("sub RaiseError(strmsg)"),
        t + QStringLiteral("Err.raise 999,,strmsg"),
        QStringLiteral("end sub"),
    };
    return CrLf + lines.join(CrLf);
}

// The first row whose table name matches exactly is used. The data source must not be NULL, while
// login and password may be and then read as empty. With no matching row the result is empty.
QString LegacySplit::connectionText(const QString& appl, const QString& table)
{
    for (const Record& row : m_ctx.repo().legacyTableRows(appl, table)) {
        if (text(row, "flno") != table)
            continue;
        return QStringLiteral("<constr> <dsn> ") + escapeXml(requiredText(row, "sour", "GetConnStr")) +
               QStringLiteral("</dsn> <logn>") + escapeXml(text(row, "logn")) +
               QStringLiteral("</logn> <pswd>") + escapeXml(text(row, "pswd")) +
               QStringLiteral("</pswd></constr>");
    }
    return {};
}

// No definition gives an empty list, which addSplitQueries reports as error 1009; a definition
// with a NULL list raises error 94 here.
QString LegacySplit::splitFields(const QString&, const QString& targetTable, const QString& sourceTable)
{
    const std::optional<Record> row = m_ctx.repo().splitDefinition(targetTable, sourceTable);
    return row ? requiredText(*row, "flst", "get_split_fields") : QString();
}

QString LegacySplit::splitInfoText(qint64 mprf)
{
    XmlRepository& repo = m_ctx.repo();
    const std::optional<Record> profile = repo.profile(mprf);
    // A missing profile is no error here: the source application is empty and is used as such to
    // look up the connections.
    const QString sourceAppl = profile ? text(*profile, "sapp") : QString();
    const QStringList targets = repo.splitTargets();
    // Without split targets the text is empty, not an empty root element, and writeSplitInfo
    // writes a file without content.
    if (targets.isEmpty())
        return {};
    QString out = QStringLiteral("<conversionobjects>") + CrLf;
    for (const QString& target : targets) {
        out += spaced(QStringLiteral("<conversionobject>"));
        out += Tab + QStringLiteral("<name>") + escapeXml(target) + QStringLiteral("</name>") + CrLf;
        const std::vector<Record> rows = repo.splitDefinitions(target);
        // A target without definitions keeps its name but gets no list of source tables.
        if (!rows.empty()) {
            out += spaced(QStringLiteral("\t\t<sourcetables>"));
            for (const Record& row : rows) {
                const QString table = requiredText(row, "stbl", "ConstructSplitInfoFile");
                const QString fields = requiredText(row, "flst", "ConstructSplitInfoFile");
                out += spaced(QStringLiteral("<sourcetable>"));
                out += spaced(QStringLiteral("<name>") + escapeXml(table) + QStringLiteral("</name>"));
                out += spaced(connectionText(sourceAppl, table));
                out += spaced(QStringLiteral("<fields>"));
                // Splitting an empty text gives one empty entry, so without this check an empty
                // list would yield a field without a name.
                if (!fields.isEmpty()) {
                    for (const QString& field : fields.split(QLatin1Char(','))) {
                        out += spaced(QStringLiteral("<field>"));
                        out +=
                            spaced(QStringLiteral("<name>") + escapeXml(field) + QStringLiteral("</name>"));
                        out += spaced(QStringLiteral("<from></from>"));
                        out += spaced(QStringLiteral("<to></to>"));
                        out += spaced(QStringLiteral("</field>"));
                    }
                }
                out += spaced(QStringLiteral("</fields>"));
                out += spaced(QStringLiteral("</sourcetable>"));
            }
            out += spaced(QStringLiteral("\t\t</sourcetables>"));
        }
        out += spaced(QStringLiteral("</conversionobject>"));
    }
    return out + QStringLiteral("</conversionobjects>") + CrLf;
}

bool LegacySplit::writeSplitInfo(qint64 mprf, const QString& fileName)
{
    return guarded(m_ctx, Handler::SplitInfo, [&] {
        // The text is complete before the old file is touched, so a definition with NULL columns
        // leaves that file as it was.
        const QString content = splitInfoText(mprf);
        // An earlier file is replaced even when it is read-only.
        const QFileInfo info(fileName);
        if (info.isFile() && !(info.permissions() & QFileDevice::WriteOwner))
            QFile::setPermissions(fileName, info.permissions() | QFileDevice::WriteOwner);
        fs::writeFileReplacingNoSync(fileName, FileCipher::latin1Bytes(content), true);
        return true;
    });
}

// Text without the word migrate, or for a target without a split definition, is returned
// unchanged. Otherwise each migrate gets its range code in front. The result is assigned at the
// very end, but conditions filed before a failure stay in the context until they are cleared for
// the next object.
bool LegacySplit::addSplitQueries(const QString& sourceAppl, const QString& text, const QString& targetTable,
                                  QString& result)
{
    return guarded(m_ctx, Handler::SplitQueries, [&] {
        if (!m_ctx.repo().hasSplitDefinition(targetTable)) {
            result = text;
            return true;
        }
        const QStringList pieces =
            lex::splitAtWord(text, lex::LegacyStoredRuleSyntax, QLatin1StringView("migrate"));
        if (pieces.size() <= 1) {
            result = text;
            return true;
        }
        // The first piece is what stands before the first migrate and is kept as it is; each later
        // piece starts right after the word.
        QString out = pieces.first();
        for (qsizetype k = 1; k < pieces.size(); ++k) {
            const QString& piece = pieces[k];
            // Tabs and leading blanks are dropped from a copy used only to read the name; the
            // piece itself goes into the output unchanged.
            const QString rest = vb::LTrim(QString(piece).remove(Tab));
            qsizetype end = 0;
            // The name ends at a blank, a line break or the end of the piece: "orders where" gives
            // orders.
            while (end < rest.size() && rest[end] != QLatin1Char(' ') && rest[end] != QLatin1Char('\r') &&
                   rest[end] != QLatin1Char('\n'))
                ++end;
            const QString name = rest.left(end);
            const QString fields = splitFields(sourceAppl, targetTable, name);
            if (vb::Trim(fields).isEmpty())
                throw QorxError(1009, QStringLiteral("XML Generation"),
                                QStringLiteral(" Split Information not given for the Target Table ") +
                                    targetTable + QStringLiteral(" - Source table ") + name);
            const RangeCode code = rangeCode(sourceAppl, name, fields);
            // LegacyMainQuery looks the condition up by the upper-case name, so the key must be
            // built in the same way.
            const QString key = name.toUpper();
            // There is one condition per source table, so a second migrate of the same table
            // cannot be served and is refused with error 457.
            if (m_ctx.splitConditions.contains(key))
                throw QorxError(
                    457, QStringLiteral("AddSplitQueries_to_Precondition"),
                    QStringLiteral("This key is already associated with an element of this collection: the "
                                   "source table ") +
                        name + QStringLiteral(" follows migrate more than once"));
            m_ctx.splitConditions.insert(key, code.condition);
            // The block stands before the statement so that its variables are set when the
            // migration starts. The word migrate was taken out by the split and is written back
            // here.
            out += CrLf + code.block + CrLf + QStringLiteral("migrate ") + piece;
        }
        result = out;
        return true;
    });
}

// Builds the select condition and the script code for one source table. A range leaves out its
// lower bound and includes its upper one, so ranges that share a bound neither overlap nor leave a
// gap. Several fields are compared as one key, the first being the most significant: from 5,2 to
// 7,4 takes in 5,3 and 7,4 but not 5,2 or 7,5.
LegacySplit::RangeCode LegacySplit::rangeCode(const QString& appl, const QString& t, const QString& fieldList)
{
    const QStringList fields = fieldList.split(QLatin1Char(','));
    QStringList trimmed;
    for (const QString& f : fields)
        trimmed << vb::Trim(f);
    const std::vector<Record>& rows = m_ctx.repo().legacyFields(appl, t);
    // Types M, S and T count as text; any other type, and a field not in the dictionary, counts as
    // a number.
    auto isText = [&](const QString& field) {
        static const QStringList letters = {QStringLiteral("M"), QStringLiteral("S"), QStringLiteral("T")};
        for (const Record& r : rows)
            if (text(r, "flno") == t && text(r, "flna") == field && letters.contains(text(r, "dtyp")))
                return true;
        return false;
    };
    // Gives names such as varstr_from_orders_ordno. The assignments further down build the same
    // names on their own, so prefix and order of parts must change in both places.
    auto variable = [&](const QString& bound, const QString& field) -> QString {
        return (isText(field) ? QStringLiteral("varstr_") : QStringLiteral("varint_")) + bound +
               QLatin1Char('_') + t + QLatin1Char('_') + field;
    };
    // The columns of a flat file are named after the file without its extension (the text
    // driver's names, as the select translation writes them for "file.field"); the variables keep
    // the whole name.
    const QString lower = t.toLower();
    // The cut is at the last dot, so items.old.csv is addressed as items.old.
    const QString qualifier = lower.endsWith(QLatin1String(".txt")) || lower.endsWith(QLatin1String(".csv"))
                                  ? t.left(t.lastIndexOf(QLatin1Char('.')))
                                  : t;
    const QString f0 = fields.first();
    const QString column0 = qualifier + QLatin1Char('.') + f0;
    RangeCode rc;
    if (fields.size() == 1) {
        rc.condition = QStringLiteral("((") + column0 + QStringLiteral(" > ") +
                       variable(QStringLiteral("from"), f0) + QStringLiteral(") and ") + CrLf +
                       QStringLiteral("(") + column0 + QStringLiteral(" <= ") +
                       variable(QStringLiteral("to"), f0) + QStringLiteral("))");
    } else {
        // These two hold the equality of the fields handled so far and grow with each turn of the
        // loop below.
        QString eqFrom = column0 + QStringLiteral(" = ") + variable(QStringLiteral("from"), f0);
        QString eqTo = column0 + QStringLiteral(" = ") + variable(QStringLiteral("to"), f0);
        QString g = QStringLiteral("(") + column0 + QStringLiteral(" > ") +
                    variable(QStringLiteral("from"), f0) + QStringLiteral(")");
        QString l = QStringLiteral("(") + column0 + QStringLiteral(" < ") +
                    variable(QStringLiteral("to"), f0) + QStringLiteral(")");
        const QString orOpen = CrLf + Tab + QStringLiteral(" or (");
        // For fields a and b the lower side becomes: a above its bound, or a equal and b above.
        // The equalities are extended only after both sides have used them, since a field must not
        // be required to equal and to exceed its bound at once.
        for (qsizetype i = 1; i < fields.size(); ++i) {
            const QString column = qualifier + QLatin1Char('.') + fields[i];
            g += orOpen + eqFrom + QStringLiteral(" and ") + column + QStringLiteral(" > ") +
                 variable(QStringLiteral("from"), fields[i]) + QStringLiteral(")") + CrLf;
            l += orOpen + eqTo + QStringLiteral(" and ") + column + QStringLiteral(" < ") +
                 variable(QStringLiteral("to"), fields[i]) + QStringLiteral(")") + CrLf;
            eqFrom += CrLf + Tab + QStringLiteral(" and ") + column + QStringLiteral(" = ") +
                      variable(QStringLiteral("from"), fields[i]);
            eqTo += CrLf + Tab + QStringLiteral(" and ") + column + QStringLiteral(" = ") +
                    variable(QStringLiteral("to"), fields[i]);
        }
        // Equality in all fields is added to the upper side alone, which makes the upper bound
        // belong to the range.
        l += orOpen + eqTo + QStringLiteral(")");
        rc.condition = QStringLiteral("((") + g + QStringLiteral(") ") + CrLf + Tab +
                       QStringLiteral(" and (") + l + QStringLiteral("))");
    }

    // The runner hands a range over as its values in split-list order (the order of the fields in
    // splitinfo.xml), so each value takes its field's position in that list, whatever order the
    // dictionary keeps the fields in.
    QString fromPart, toPart;
    qint64 k = 0;
    for (qsizetype position = 0; position < trimmed.size(); ++position) {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const Record& r) {
            return text(r, "flno") == t && text(r, "flna") == trimmed[position];
        });
        // A field missing from the dictionary gets no assignment but keeps its place: if b is
        // missing from a,b,c, then c still reads arrfld(2).
        if (found == rows.end())
            continue;
        const Record& r = *found;
        ++k;
        const QString f = text(r, "flna");
        const QString dtyp = text(r, "dtyp");
        const QString index = QString::number(position);
        // The prefix follows the same division as isText. Dates are converted with cdate and types
        // not listed with clng; the others take the split value as it is.
        QString kind, value;
        if (dtyp == QLatin1String("S") || dtyp == QLatin1String("M")) {
            kind = QStringLiteral("varstr_");
            value = QStringLiteral("arrfld(") + index + QLatin1Char(')');
        } else if (dtyp == QLatin1String("D") || dtyp == QLatin1String("F") || dtyp == QLatin1String("I") ||
                   dtyp == QLatin1String("L")) {
            kind = QStringLiteral("varint_");
            value = QStringLiteral("arrfld(") + index + QLatin1Char(')');
        } else if (dtyp == QLatin1String("T")) {
            kind = QStringLiteral("varstr_");
            value = QStringLiteral("cdate(arrfld(") + index + QStringLiteral("))");
        } else {
            kind = QStringLiteral("varint_");
            value = QStringLiteral("clng(arrfld(") + index + QStringLiteral("))");
        }
        fromPart += CrLf + Tab + kind + QStringLiteral("from_") + t + QLatin1Char('_') + f +
                    QStringLiteral(" = ") + value;
        toPart += CrLf + Tab + kind + QStringLiteral("to_") + t + QLatin1Char('_') + f +
                  QStringLiteral(" = ") + value;
    }
    // With no field found the code stays empty, and the condition is returned alone.
    if (k == 0)
        return rc;
    const QString q = QStringLiteral("\"");
    // The lower values are assigned before arrfld is filled again with the upper ones, so the two
    // halves cannot be merged or swapped line by line. An empty bound raises an error and leaves
    // through Exit Sub, so the block has to stand inside a sub.
    rc.block =
        QStringList{
            QStringLiteral("GetFromToRange ") + q + t + q + QStringLiteral(", FromRng, ToRng"),
            QStringLiteral("If FromRng <> \"\" then "),
            Tab + QStringLiteral("arrfld = split(FromRng,\",\")"),
            fromPart,
            QStringLiteral("Else "),
            Tab + QStringLiteral(" RaiseError \"From Range Not found for table ") + t + q,
            Tab + QStringLiteral("call HandleErrors"),
            Tab + QStringLiteral("Exit Sub"),
            QStringLiteral("End if"),
            QStringLiteral("If ToRng <> \"\" then "),
            QStringLiteral("arrfld = split(ToRng,\",\")"),
            toPart,
            QStringLiteral("Else "),
            Tab + QStringLiteral(" RaiseError \"To Range Not found for table ") + t + q,
            Tab + QStringLiteral("Call HandleErrors "),
            Tab + QStringLiteral("Exit Sub"),
            QStringLiteral("End if"),
        }
            .join(CrLf);
    return rc;
}

} // namespace qorx::xmlgen::legacy
