#pragma once

#include "GeneratorContext.h"
#include "TextHash.h"
#include "XmlRepository.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qorx::xmlgen {

struct GeneratorContext;

// The domain values a field or variable needs (all texts, empty when the row holds NULL).
struct DomainDetails
{
    QString type, length, digitsBefore, fieldCase, align, digitsAfter;
    // Whether type, length and digits surely keep a field element's attributes well-formed.
    bool plainValues = true;
    // Made once per domain rather than once per field: the empty value of its type and length,
    // the first letters of its alignment and case (a blank for none).
    QString emptyValue = QStringLiteral("0"), alignLetter = QStringLiteral(" "), caseLetter = QStringLiteral(" ");
    // The attributes a target field's element takes from the domain (tfldDomainAttributes), the
    // same for each of its fields.
    QString fieldAttributes;
    // The length as a number, when it reads as one (a field then need not read it again).
    std::optional<qint32> lengthNumber;
};

// A domain found by its code, with what its fields share beyond its details: whether its code
// surely keeps an attribute well-formed, and the adjusted initial value its last field began from
// (fields of a domain mostly share one).
struct RecentDomain
{
    QString code;
    const DomainDetails* details = nullptr;
    bool plainCode = false;
    bool hasInitial = false;
    QString initialRead, initialValue;
};

// The domains of one application found last, by code (entries of the kept details: their
// addresses stay valid).
struct RecentDomains
{
    QString appl;
    std::vector<RecentDomain> list;
    RecentDomain other; // one found when the list is full
};

// The dictionary parts of the INFO element: target fields and indexes, source fields and source
// indexes, with child-field and domain look-ups. Results are appended to the out text.
class DictionarySections
{
public:
    explicit DictionarySections(GeneratorContext& ctx) : m_ctx(ctx) {}

    bool targetFields(const QString& appl, const QString& pac, const QString& mod, const QString& tbl, QString& out);
    // Whether every name and value the last targetFields put into its elements surely keeps them
    // well-formed (the elements' frame is).
    bool fieldsSurelyWellFormed() const { return m_fieldsSure; }
    bool targetIndexes(const QString& appl, const QString& pac, const QString& mod, const QString& tbl, QString& out);
    // Whether every number and value the last targetIndexes put into its elements surely keeps
    // them well-formed.
    bool indexesSurelyWellFormed() const { return m_indexesSure; }
    // No handler of its own: failures reach the caller as QorxError.
    QString sourceFields(const QString& appl, const QString& sourceTables);
    // The same appended to `out` (left as it was on a failure).
    void appendSourceFields(const QString& appl, const QString& sourceTables, QString& out);
    bool sourceIndexes(const QString& appl, const QString& sourceTables, QString& out);
    bool childFields(const QString& appl, const QString& pac, const QString& mod, const QString& tbl,
                     const QString& field, QString& out);
    bool domainDetails(const QString& appl, const QString& domainCode, DomainDetails& out);

private:
    // The table a section is made for, its code joined once.
    struct TableParts
    {
        const QString &pac, &mod, &tbl;
        QString code;
    };
    // The places of the columns a target field is read from, in the rows of one layout.
    struct Columns
    {
        qsizetype name = -1, comb = -1, domain = -1, depth = -1, initial = -1, mandatory = -1;
    };
    static Columns columnsOf(const Record& row);
    // What a field's values that are no texts are read into, and its upper-cased name and
    // children: kept from field to field, so that a field takes no texts of its own.
    struct FieldTexts
    {
        QString name, comb, domain, initial, mandatory, children, upperName, upperChildren;
    };
    // The element and details of one target field (targetFields), the domains found last in `kept`,
    // the element kept at the field's place in `element`.
    bool targetField(const QString& appl, const TableParts& table, const Record& row, const Columns& at,
                     RecentDomains& kept, FieldTexts& scratch, GeneratorContext::TargetFieldElement& element,
                     QString& out);
    void storeTargetField(const QString& code, const Record& row, const Columns& at, const QString& name,
                          const QString& domainCode, RecentDomain* recent, const DomainDetails& domain,
                          FieldTexts& scratch);
    // One key field of a source index (sourceIndexes): the field, or a combined field's children,
    // each as `t`.name.
    void appendSourceIndexPart(const QString& appl, const QString& code, const QString& pac, const QString& mod,
                               const QString& tbl, const QString& t, QStringView part, QString& combRead,
                               QString& out);
    // The domain as kept here, null when it cannot be read (the error logged).
    RecentDomain* recentDomain(const QString& appl, const QString& domainCode);
    // The same among the domains of `appl` found last.
    RecentDomain* recentDomain(RecentDomains& kept, const QString& appl, const QString& domainCode);
    // Its details alone.
    const DomainDetails* knownDomain(const QString& appl, const QString& domainCode);
    // The same through the kept details of every domain (the run's, when the context holds them).
    const DomainDetails* lookUpDomain(const QString& appl, const QString& domainCode);

    GeneratorContext& m_ctx;
    // The details of each domain this object has looked up, by application and domain code: a
    // table's fields share a few domains. Kept no longer than this object (one section) unless
    // the context holds a run's.
    DomainDetailsByKey m_domainDetails;
    QString m_domainKey; // the key of the last look-up, made in one kept buffer
    // The domains found last: the run's, kept from document to document with its details, when
    // the context holds a run's; else this object's own.
    RecentDomains& recentDomains();
    RecentDomains m_recent;
    // The codes of the source-table list read last: the fields and the indexes read one list.
    const QStringList& sourceCodes(const QString& sourceTables);
    QString m_sourceTables;
    QStringList m_sourceCodes;
    bool m_sourceCodesMade = false;
    QString m_adjusted;   // the adjusted initial value of a field without a domain
    bool m_fieldsSure = false;
    bool m_indexesSure = false;
};

// A field element of the TFLD section (its line end included); the same layout in the documents of
// both generators.
QString tfldFieldElement(const QString& name, const QString& doma, const QString& comb, const QString& chld,
                         const QString& type, const QString& leng, const QString& bdec, const QString& adec);
// The same element appended to `out`.
void appendTfldFieldElement(QString& out, const QString& name, const QString& doma, const QString& comb,
                            const QString& chld, const QString& type, const QString& leng, const QString& bdec,
                            const QString& adec);
// The text of a field element that its domain gives, from the end of CHLD's value to the start of
// the end tag's name: the same for every field of a domain, so made once per domain.
QString tfldDomainAttributes(const QString& type, const QString& leng, const QString& bdec, const QString& adec);
// The element with that text made before.
void appendTfldFieldElement(QString& out, const QString& name, const QString& doma, const QString& comb,
                            const QString& chld, const QString& domainAttributes);
// An index element of the IND section, the parts joined with "|".
QString indIndexElement(const QString& indn, const QStringList& parts, const QString& dupl, const QString& acti);
// The key fields pt01 ... pt24 of an index row up to the first empty one, trimmed.
QStringList indexParts(const Record& row);

// The codes of a comma-separated source-table list as the list query matches them: each code as
// written, duplicates once, in list order.
QStringList sourceTableCodes(const QString& sourceTables);

} // namespace qorx::xmlgen
