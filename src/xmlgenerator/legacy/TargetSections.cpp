/*
 * Writes the field list and the index list of a target table as XML text and, along the way,
 * stores field details in the context. The field list comes from one of two dictionaries, chosen
 * by the context's targetIsLegacy flag: the main path resolves child fields and domains through
 * DictionarySections, the legacy path reads name, type and positions straight from its rows. Both
 * paths treat a table without fields as an error, while a table without indexes gives an empty IND
 * element. The output text is emptied first and holds a result only on success.
 */
#include "TargetSections.h"

#include "DictionarySections.h"
#include "LegacyContext.h"
#include "LegacyFieldRecords.h"
#include "RuleText.h"
#include "TextHash.h"
#include "Vb.h"
#include "XmlRepository.h"

#include <unordered_map>

namespace qorx::xmlgen::legacy {

namespace {

// Raised by both field builders when no field row belongs to the table, so the caller gets an
// error that names it instead of an empty TFLD.
QorxError noFields(const QString& appl, const QString& code)
{
    return QorxError(112, QStringLiteral(" XMLGeneration "),
                     QStringLiteral(" No DDI Information present in the Appplication ") + appl +
                         QStringLiteral(" for the TABLE: ") + code);
}

// Keeps one character and never returns an empty text: "Left" gives "L", an empty text gives one
// blank.
QString firstOrBlank(const QString& s)
{
    return s.isEmpty() ? QStringLiteral(" ") : s.left(1);
}

// The initial value a target-ERP field record carries: fixed dates for date and UTC fields,
// the dictionary's initial value for the others.
QString initialValue(const QString& type, bool mandatory, const Record& row)
{
    // The type letter is compared as it stands, so a lower-case "k" would fall through to the
    // dictionary's value. An optional K field gets a full date, an optional T field the text "0".
    if (type == QLatin1String("K"))
        return mandatory ? QStringLiteral("1970-01-04 00:00:00") : QStringLiteral("1970-01-01 00:00:00");
    if (type == QLatin1String("T"))
        return mandatory ? QStringLiteral("1970-01-04 00:00:00") : QStringLiteral("0");
    return vb::Trim(text(row, "iniv"));
}

} // namespace

bool TargetSections::tfld(const QString& appl, const QString& pac, const QString& mod, const QString& tbl,
                          QString& out)
{
    out.clear();
    if (m_ctx.targetIsLegacy)
        return legacyTfld(appl, pac, mod, tbl, out);
    // The elements are written straight into `out`, which a failure leaves empty.
    const bool ok = guarded(m_ctx, Handler::Standard, [&] {
        const QString code = pac + mod + tbl;
        const std::vector<Record>& rows = m_ctx.fields(appl, code);
        if (rows.empty())
            throw noFields(appl, code);
        DictionarySections dictionary(m_ctx);
        // A table's fields share a few domains: each is looked up once here and then read where it
        // is kept, with the texts its fields' records carry made once.
        struct Domain
        {
            DomainDetails details;
            QString align, fieldCase;
            LegacyFieldValuesMemo values;
        };
        // Keyed by domain code. The transparent comparison lets find take a string view without
        // making a QString for the key.
        std::unordered_map<QString, Domain, TextHash, std::equal_to<>> domains;
        // Stands in for fields without a domain and for combined fields: the details are empty,
        // alignment and case are one blank, and all these fields share its memo.
        Domain none{{}, firstOrBlank({}), firstOrBlank({}), {}};
        // Room for about 160 characters a field, to save regrowth: 50 fields reserve 8016. It is
        // an estimate and not a limit.
        out.reserve(qsizetype(rows.size()) * 160 + 16);
        out += u"<TFLD>";
        for (const Record& row : rows) {
            const QString name = text(row, "fdnm");
            const QString comb = text(row, "comb");
            const QString combUpper = comb.toUpper();
            const QString domainCode = text(row, "cdom");
            QString children;
            Domain* domain = &none;
            if (combUpper == QLatin1String("Y")) {
                // Returning false leaves elements of earlier fields in the output; the clear after
                // the guarded block removes them.
                if (!dictionary.childFields(appl, pac, mod, tbl, name, children))
                    return false;
            } else if (!isNull(row, "cdom")) {
                auto known = domains.find(QStringView(domainCode));
                if (known == domains.end()) {
                    DomainDetails details;
                    if (!dictionary.domainDetails(appl, domainCode, details))
                        return false;
                    Domain d{std::move(details), {}, {}, {}};
                    // Cut to one character once per domain, when it is first met; later fields of
                    // the domain reuse the result.
                    d.align = firstOrBlank(d.details.align);
                    d.fieldCase = firstOrBlank(d.details.fieldCase);
                    known = domains.emplace(domainCode, std::move(d)).first;
                }
                domain = &known->second;
            }
            const DomainDetails& details = domain->details;
            appendTfldFieldElement(out, upperCase(name), domainCode, comb, children.toUpper(), details.type,
                                   details.length, details.digitsBefore, details.digitsAfter);
            // Only fields whose comb is N, in either case, are stored for later use. A combined
            // field, Y, gets its element with its children but no record.
            if (combUpper != QLatin1String("N"))
                continue;
            // The element is already written at this point, but the error makes tfld clear the
            // whole text. Records stored for earlier rows are not taken back here.
            if (isNull(row, "fdnm") || isNull(row, "dept"))
                throw QorxError::runtime(94, QStringLiteral("Construct_TFLD_Tag"));
            const bool mandatory = text(row, "mand").toUpper() == QLatin1String("Y");
            storeLegacyFieldDetails(m_ctx, toInt32(row.value(QLatin1StringView("dept")).toLongLong()), name,
                                    domainCode, initialValue(details.type, mandatory, row), details.type,
                                    details.length, domain->align, domain->fieldCase, code, &domain->values);
        }
        out += u"</TFLD>";
        return true;
    });
    if (!ok)
        out.clear();
    return ok;
}

bool TargetSections::legacyTfld(const QString& appl, const QString& pac, const QString& mod,
                                const QString& tbl, QString& out)
{
    return guarded(m_ctx, Handler::Standard, [&] {
        const QString code = pac + mod + tbl;
        QString body;
        bool any = false;
        for (const Record& row : m_ctx.repo().legacyFields(appl, tbl)) {
            // Package and module are compared without trailing blanks on the argument's side, the
            // table name exactly as given. Rows of other objects are passed over and do not count
            // as fields.
            if (text(row, "cpac") != vb::RTrim(pac) || text(row, "cmod") != vb::RTrim(mod) ||
                text(row, "flno") != tbl)
                continue;
            any = true;
            const QString name = text(row, "flna");
            const QString type = text(row, "dtyp");
            // End less start, as in the Schema.ini widths: spos 5 and epos 15 give 10, and a null
            // in either gives 0.
            const QString length = isNull(row, "epos") || isNull(row, "spos")
                                       ? QStringLiteral("0")
                                       : QString::number(row.value(QStringLiteral("epos")).toLongLong() -
                                                         row.value(QStringLiteral("spos")).toLongLong());
            body += tfldFieldElement(name.toUpper(), QString(), QString(), QString(), type, length, QString(),
                                     QString());
            if (isNull(row, "flna"))
                throw QorxError::runtime(94, QStringLiteral("Construct_Legacy_TFLD_Tag"));
            // The legacy rows are not read for depth, domain, initial value, alignment or case, so
            // the record carries 0, empty texts and blanks in their places. The name keeps its own
            // letter case here, unlike in the element.
            storeLegacyFieldDetails(m_ctx, 0, name, QString(), QString(), type, length, QStringLiteral(" "),
                                    QStringLiteral(" "), code);
        }
        // Checked after the loop because the repository may return rows that the filter drops;
        // rows alone do not prove that the table has fields.
        if (!any)
            throw noFields(appl, code);
        out = QStringLiteral("<TFLD>") + body + QStringLiteral("</TFLD>");
        return true;
    });
}

bool TargetSections::ind(const QString& appl, const QString& pac, const QString& mod, const QString& tbl,
                         QString& out)
{
    out.clear();
    return guarded(m_ctx, Handler::Standard, [&] {
        QString body;
        for (const Record& row : m_ctx.indexes(appl, pac + mod + tbl)) {
            // A copy of the parts is turned to upper case, in line with the upper-case field names
            // in TFLD; the index's own name is passed on unchanged.
            QStringList parts = indexParts(row);
            for (QString& p : parts)
                p = p.toUpper();
            body += indIndexElement(text(row, "indn"), parts, text(row, "dupl"), text(row, "acti"));
        }
        out = QStringLiteral("<IND>") + body + QStringLiteral("</IND>");
        return true;
    });
}

} // namespace qorx::xmlgen::legacy
