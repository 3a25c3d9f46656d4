/*
 * Serves an object's rows to the documents, writes the log and turns thrown errors into logged
 * ones. Each row reader asks the current batch first and goes to the repository when the batch
 * cannot answer. An error caught by runGuarded passes through asQorxError and a format into fail,
 * which sets the error text, counts the error and logs it. Logging and repository access throw
 * while their pointer is null.
 */
#include "GeneratorContext.h"

#include "RuleText.h"
#include "TextStream.h"

namespace qorx::xmlgen {

void GeneratorContext::resetObjectState()
{
    migrateWordCount = 0;
    varSectionText.clear();
    fieldDetails.clear();
    if (!runKeepsSourceDomains)
        forgetRunAnswers();
}

void GeneratorContext::forgetRunAnswers()
{
    sourceDomains.clear();
    rewrites.clear();
    rewrittenSize = 0;
    sourceInfos.clear();
    sourceInfosSize = 0;
    // Their rule elements hold what the source domains gave.
    dumpElementNames.clear();
    dumpBodies.clear();
}

void GeneratorContext::logLine(const QString& line)
{
    if (!log)
        throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("ClsXMLGenerator"));
    log->writeLine(line);
}

void GeneratorContext::logText(const QString& text)
{
    if (!log)
        throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("ClsXMLGenerator"));
    log->write(text);
}

void GeneratorContext::fail(const QString& text, LogWrite mode)
{
    // Set before logging, because logError throws without a log stream and the text must be in
    // place by then.
    errorDescription = text;
    logError(text, mode);
}

void GeneratorContext::logError(const QString& text, LogWrite mode)
{
    // Counted before the write, so an error whose log line cannot be written still counts.
    ++errorsLogged;
    if (mode == LogWrite::Raw)
        logText(text);
    else
        logLine(text);
}

XmlRepository& GeneratorContext::repo() const
{
    if (!repository)
        throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("ClsXMLGenerator"));
    return *repository;
}

QString standardErrorText(const QorxError& e)
{
    return QStringLiteral("\t\tERROR:") + errorNumberText(e.number()) + QLatin1Char(':') + e.description();
}

// The pointer must hold an exception, since rethrowing a null one is undefined. The handlers run
// from special to general: std::bad_alloc derives from std::exception and would otherwise give 51
// instead of 7. A std::runtime_error("x") becomes 51 with the description "x".
QorxError asQorxError(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const QorxError& q) {
        return q;
    } catch (const std::bad_alloc&) {
        return QorxError::runtime(7);
    } catch (const std::exception& s) {
        return QorxError(51, QStringLiteral("ClsXMLGenerator"), QString::fromLocal8Bit(s.what()));
    } catch (...) {
        return QorxError(51, QStringLiteral("ClsXMLGenerator"), QStringLiteral("Internal error"));
    }
}

bool runGuarded(GeneratorContext& ctx, const std::function<bool()>& step,
                const std::function<QString(const QorxError&)>& format, LogWrite mode)
{
    try {
        return step();
    } catch (...) {
        // Whatever format or fail throws here leaves runGuarded, so without a log stream the
        // caller gets an exception and not false.
        const QorxError e = asQorxError(std::current_exception());
        ctx.fail(format(e), mode);
        return false;
    }
}

bool runGuarded(GeneratorContext& ctx, const std::function<bool()>& step)
{
    return runGuarded(ctx, step, ctx.standardFormat, ctx.standardWrite);
}

void failGuarded(GeneratorContext& ctx)
{
    const QorxError e = asQorxError(std::current_exception());
    ctx.fail(ctx.standardFormat(e), ctx.standardWrite);
}

namespace {

// The rows of the key's table in `byTable` of the batch, when the batch holds the object.
template <typename Map>
auto objectRows(const Batch* batch, const Map& byTable, const ObjectKey& key)
    -> std::optional<const typename Map::mapped_type*>
{
    // The answer has three states: nullopt when the batch cannot tell and the repository must be
    // asked, a null pointer when the batch covers the object but has no rows for it, else the
    // rows.
    if (!batch)
        return std::nullopt;
    const QString table = batch->objectTable(key);
    if (table.isEmpty())
        return std::nullopt;
    const auto it = byTable.find(table);
    return it == byTable.end() ? nullptr : &it->second;
}

// Lets rules() return a reference for an object without rows; a local vector would be gone by
// then.
const std::vector<Record> NoRows;

} // namespace

std::optional<Record> GeneratorContext::header(const ObjectKey& key, const QStringList& statuses)
{
    // The key is the table's primary key: a header the batch read under its status filter is the
    // row itself, whatever filter it is asked for with now, or none; a header the batch lacks is
    // none only under the batch's own filter.
    if (batch) {
        if (const auto held = objectRows(batch, batch->headers, key)) {
            // The lists compare in order: for a batch read under V,G, a request for G,V or for V
            // alone goes to the repository.
            if (*held && (statuses.isEmpty() || statuses == batch->statuses))
                return **held;
            if (!*held && statuses == batch->statuses)
                return std::nullopt;
        }
    }
    return repo().header(key, statuses);
}

const std::vector<Record>& GeneratorContext::rules(const ObjectKey& key)
{
    if (batch) {
        if (const auto held = objectRows(batch, batch->rules, key))
            return *held ? **held : NoRows;
    }
    return repo().rules(key);
}

std::vector<Record> GeneratorContext::queryParts(const ObjectKey& key)
{
    // Both kinds of query parts share the batch's parts map, and legacyParts tells which kind it
    // holds; the other kind comes from the repository.
    if (batch && !batch->legacyParts) {
        if (const auto held = objectRows(batch, batch->parts, key))
            return *held ? **held : NoRows;
    }
    return repo().queryParts(key);
}

std::vector<Record> GeneratorContext::legacyQueryParts(const ObjectKey& key)
{
    if (batch && batch->legacyParts) {
        if (const auto held = objectRows(batch, batch->parts, key))
            return *held ? **held : NoRows;
    }
    return repo().legacyQueryParts(key);
}

std::optional<Record> GeneratorContext::functions(const ObjectKey& key)
{
    if (batch) {
        if (const auto held = objectRows(batch, batch->functions, key)) {
            if (*held)
                return **held;
            return std::nullopt;
        }
    }
    return repo().functions(key);
}

const std::vector<Record>& GeneratorContext::fields(const QString& appl, const QString& tableCode)
{
    // A non-null result is final even when it is empty; only null leads to the repository.
    if (batch)
        if (const std::vector<Record>* rows = batch->dictionary(batch->fields, appl, tableCode))
            return *rows;
    return repo().fields(appl, tableCode);
}

const std::vector<Record>& GeneratorContext::indexes(const QString& appl, const QString& tableCode)
{
    if (batch)
        if (const std::vector<Record>* rows = batch->dictionary(batch->indexes, appl, tableCode))
            return *rows;
    return repo().indexes(appl, tableCode);
}

std::optional<Record> GeneratorContext::field(const QString& appl, const QString& tableCode, const QString& name)
{
    return fieldNamed(fields(appl, tableCode), name);
}

std::optional<Record> GeneratorContext::fieldByReference(const QString& appl, const QString& reference)
{
    // Table codes are 8 characters, so the reference's point stands at 9.
    if (reference.size() < 10 || reference[8] != QLatin1Char('.'))
        return std::nullopt;
    // "abcde100.item" gives table "abcde100" and field "item"; "abcde100." has 9 characters and
    // was turned away above for its empty field name.
    return field(appl, reference.left(8), reference.mid(9));
}

} // namespace qorx::xmlgen
