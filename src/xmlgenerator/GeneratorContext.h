#pragma once

#include "FieldDetails.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "TextHash.h"
#include "ValueRewriter.h"
#include "XmlRepository.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>

namespace qorx {
class TextStream;
}

namespace qorx::xmlgen {

class XmlRepository;
struct DomainDetails;
struct RecentDomains;

// Domain details by application and domain code.
using DomainDetailsByKey = std::unordered_map<QString, DomainDetails, TextHash, std::equal_to<>>;

// The state one generator object shares among its run, document writers and section builders:
// settings of the host, the log stream it passed, the error text, and the per-document state.
// How a handler's error text reaches the log: as a line (CR LF added) or as it stands (texts that
// end in CR LF already).
enum class LogWrite { Line, Raw };

// "\t\tERROR:" + number (blank before a non-negative one) + ":" + description.
QString standardErrorText(const QorxError& e);

struct GeneratorContext
{
    XmlRepository* repository = nullptr;
    TextStream* log = nullptr; // owned by the host
    // The batch the run writes its current object from, set by the run for that object's
    // length; null outside a run.
    const Batch* batch = nullptr;

    QString xmlPath;
    // The document folders a run has made or found, so that it looks for each only once, and the
    // documents it writes into them; the run clears it when it starts and ends.
    fs::RunFolders folders;
    bool splitProcvms = false;
    bool include2GBCheck = false;

    QString errorDescription;
    QString listOfXMLGenerated;

    // The domains a run has read, set by the run for its length only: the documents of a run share
    // their domains, and a later run must read them again. Null outside a run.
    DomainDetailsByKey* runDomains = nullptr;
    // The domains the run's documents found last, entries of runDomains: made by the first look-up
    // of a run and dropped with runDomains.
    std::shared_ptr<RecentDomains> runRecentDomains;

    // Per document.
    qint64 migrateWordCount = 0;
    // The length of the last document written: room reserved for the next (a hint only).
    qsizetype lastDocumentSize = 0;
    // The text of the document being built, kept from document to document so that each one is
    // written into the room the one before left.
    QString documentText;
    // Its single-byte bytes as written, kept in the same way.
    QByteArray documentBytes;
    QString varSectionText;
    FieldDetails fieldDetails;
    // How often a place keeps the element it made: at every making while what it kept is written
    // again, else at one making of 2, 4, 8 or 16 as the kept ones in a row go unwritten, since
    // keeping each costs more than it saves where the tables differ place by place.
    class KeepingPace
    {
    public:
        void written() { m_written = true; }
        // The element kept at the place no longer serves.
        void lost() { m_unwritten = m_written ? 0 : quint8(std::min(m_unwritten + 1, 4)); }
        // Whether the element made now is to be kept.
        bool keepsThisOne() { return m_unwritten == 0 || ++m_makings >= (1u << m_unwritten); }
        void kept()
        {
            m_written = false;
            m_makings = 0;
        }

    private:
        bool m_written = false;
        quint8 m_unwritten = 0; // kept ones in a row that were not written again
        quint8 m_makings = 0;   // since the last one kept
    };
    // The dump element name of each field of the document by its place, and whether it surely
    // keeps a tag well-formed: made in its first dump for the others. Kept from document to
    // document, each name written over in the room it has; a place whose field has the name the
    // one before had keeps its element name as it is (tables of one layout one after the other;
    // elsewhere a place costs a comparison that fails at once).
    // A field's element with its rule as made, and what it was made from: the rule text and type,
    // the field's dictionary row, the applications and, for a statement block, the table code.
    // Kept only for an element whose making logged nothing and read no enum constant or declared
    // variable; it holds what the source domains gave, and is dropped with them.
    struct DumpRuleElement
    {
        QString element;
        bool sure = false;
        bool made = false;
        qint16 type = 0;
        qint32 length = 0;
        QString rule, fieldType, mandatory, fieldCase, align, defaultValue, initialValue;
        QString sourceAppl, targetAppl, code;
        KeepingPace pace;
    };
    struct DumpElementName
    {
        QString text;
        bool sure = false;
        bool made = false;
        QString from; // the field name `text` was made from
        size_t hash = 0; // TextHash of `from`
        // The element of the field in a dump without its rule, the initial value and mandatory
        // time stamp it was made for, and whether it surely keeps the section well-formed.
        QString noRuleElement;
        QString noRuleValue;
        bool noRuleMandUtc = false;
        bool noRuleSure = false;
        bool noRuleMade = false;
        // The element of the field with its rule in each dump, by the dump's place among the
        // document's dumps (see DumpRuleElement).
        std::vector<DumpRuleElement> ruleElements;
    };
    std::vector<DumpElementName> dumpElementNames;
    // The TFLD element of each target field by its place in its table, with the texts it was made
    // from and whether its name, domain code, flag and children surely keep it well-formed: kept
    // from document to document, so that a place whose field has the texts the one before had
    // (tables of one layout one after the other) appends it as it is.
    struct TargetFieldElement
    {
        QString name, domain, comb, children, domainAttributes;
        QString element;
        bool sure = false;
        bool made = false;
        KeepingPace pace;
    };
    std::vector<TargetFieldElement> targetFieldElements;
    // The elements of a dump as written from the elements kept at its fields' places, by the
    // dump's place among the document's dumps: what each field gave, whether they surely keep the
    // section well-formed, and the count of kept elements made when it was written (an element
    // made since may be one it holds).
    // It holds too the place of the rule each field found by its place, and the count of changes
    // of the rules' numbers and names at their places and of the fields' names (and the count of
    // rules) when it was written.
    struct DumpBody
    {
        QString text;
        std::vector<quint8> pieces;
        std::vector<qint32> ruleAt;
        bool sure = false;
        bool made = false;
        quint64 makings = 0;
        quint64 layout = 0;
        size_t ruleCount = 0;
    };
    std::vector<DumpBody> dumpBodies;
    quint64 dumpElementMakings = 0;
    quint64 dumpLayoutChanges = 0;
    // The rules of the dump section being built, in places kept from document to document (their
    // texts written over as FieldDetails' items are).
    std::vector<CDumpInfo> dumpRules;
    // What one look through each of those rules' texts told (the dump section's own flags).
    std::vector<quint8> dumpRuleLooks;
    // What each field reference of the document's rules gave for its source domain, by
    // application and reference (a source field feeds several target fields): whether the field
    // and its domain were found, and their details. Within a run the answers are kept from
    // document to document, as the domains are: the run reads one state of the repository, and
    // its documents mostly read the same source tables; outside a run, for one document.
    struct KnownSourceDomain
    {
        bool found = false;
        SourceDomain domain;
    };
    std::unordered_map<QString, KnownSourceDomain, TextHash, std::equal_to<>> sourceDomains;
    QString sourceDomainKey; // the key of the last look-up, made in one kept buffer
    // What each text with target(), empty() or default() in it was rewritten to, by the
    // applications, the variables declared and the text: the blocks and functions of a run's
    // objects mostly repeat one another, and each rewrite reads its text several times. Kept as
    // the source domains are, only for a rewrite that logged nothing, and dropped whole when its
    // texts pass `RewritesKept` characters.
    std::unordered_map<QString, QString, TextHash, std::equal_to<>> rewrites;
    qsizetype rewrittenSize = 0;
    QString rewriteKey;
    static constexpr qsizetype RewritesKept = 4 << 20;
    bool runKeepsSourceDomains = false;
    // The source tables' fields and indexes of the INFO section as each pair of an application
    // and a source-table list gave them, kept as the rewrites are (within a run, only for a
    // section that logged nothing, dropped whole past `RewritesKept` characters): a run's objects
    // mostly read the same few source tables, and their rows do not change within a run. With each
    // text, whether it is surely well-formed content.
    struct KeptSourceInfo
    {
        QString text;
        bool sure = false;
    };
    std::unordered_map<QString, KeptSourceInfo, TextHash, std::equal_to<>> sourceInfos;
    qsizetype sourceInfosSize = 0;
    QString sourceInfoKey;
    // Split declarations text and split conditions by upper-case source table code.
    QString splitDeclarations;
    QHash<QString, QString> splitConditions;

    // The text and write mode of the handler that steps without a text of their own use.
    std::function<QString(const QorxError&)> standardFormat = standardErrorText;
    LogWrite standardWrite = LogWrite::Line;

    void resetObjectState();
    // Drops the source domains and rewrites kept (at a run's start and end).
    void forgetRunAnswers();

    // Writes one line to the host's log; without a log stream the write fails with 91, which
    // then reaches the caller of the operation.
    void logLine(const QString& line = {});
    // Writes the text as it stands (no line end added); the same failure without a stream.
    void logText(const QString& text);
    // Sets the error text and logs it.
    void fail(const QString& text, LogWrite mode = LogWrite::Line);
    // Logs a line that reports an error and counts it: a run tells how many errors it logged, and
    // an object whose writing logged one is not reported as written successfully.
    void logError(const QString& text, LogWrite mode = LogWrite::Line);
    // The error lines logged through fail and logError since the object was made.
    qint64 errorsLogged = 0;

    XmlRepository& repo() const;

    // An object's rows and a table's dictionary rows as the documents read them: from the batch
    // when it holds them, else from the repository. What a batch holds lives as long as the batch;
    // the repository's answers as its own methods say.
    std::optional<Record> header(const ObjectKey& key, const QStringList& statuses);
    const std::vector<Record>& rules(const ObjectKey& key);
    std::vector<Record> queryParts(const ObjectKey& key);
    std::vector<Record> legacyQueryParts(const ObjectKey& key);
    std::optional<Record> functions(const ObjectKey& key);
    const std::vector<Record>& fields(const QString& appl, const QString& tableCode);
    const std::vector<Record>& indexes(const QString& appl, const QString& tableCode);
    std::optional<Record> field(const QString& appl, const QString& tableCode, const QString& name);
    // The field row of a "tablecode.field" reference, when the dictionary has it.
    std::optional<Record> fieldByReference(const QString& appl, const QString& reference);
};

// Runs a step under the usual handler: any error becomes the text that `format` makes of it, set
// as the error text and logged; the step then reports False. Without a format the context's
// standard handler applies ("\t\tERROR:" + number + ":" + description, as a line, unless the
// context says otherwise).
bool runGuarded(GeneratorContext& ctx, const std::function<bool()>& step);

// What the usual handler does with the error being handled (called inside a catch block).
void failGuarded(GeneratorContext& ctx);

// The same for a step called in place: a document runs many guarded steps (one per field), and a
// function object of their own would cost each an allocation.
template <typename Step>
requires std::is_invocable_r_v<bool, Step&>
bool runGuarded(GeneratorContext& ctx, Step&& step)
{
    try {
        return step();
    } catch (...) {
        failGuarded(ctx);
        return false;
    }
}
bool runGuarded(GeneratorContext& ctx, const std::function<bool()>& step,
                const std::function<QString(const QorxError&)>& format, LogWrite mode = LogWrite::Line);

// Turns anything thrown into a QorxError (database and platform failures keep their numbers).
QorxError asQorxError(std::exception_ptr e);

} // namespace qorx::xmlgen
