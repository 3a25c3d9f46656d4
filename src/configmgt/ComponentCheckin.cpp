/*
 * Carries one table's development copy into the standard VRC, records what a revision consists of,
 * and removes a copy that is given up. checkinComponent takes the parts in turn, merging each into
 * the standard rows before deleting its development rows; createInitialRevision stores a state
 * without changing it, so that there is something to go back to. These functions open no
 * transaction and compare no holder: checkIn and undoCheckOut do both before calling them. Log
 * lines are an extra output, and the database work is the same with or without them.
 */
#include "ComponentCheckin.h"

#include "HeaderCheckin.h"
#include "PartDeltas.h"
#include "ScmLog.h"
#include "Vb.h"
#include "db/Database.h"

namespace qorx::scm {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QStringList prefix(qint16 profile, const Vrc& vrc, const TableCode& code)
{
    return {QString::number(profile), vrc.vers, vrc.rele, vrc.cust, code.pac, code.mod, code.flno};
}

QStringList texts(const QVariantList& values)
{
    QStringList out;
    for (const QVariant& v : values)
        out << logText(v);
    return out;
}

// Row lines of field rules (dnum, fdnm, mrul, type, stat) and main-query parts (scpac, scmod,
// sflno, icod, qury).
QString partLine(const QStringList& head, const PartTable& table, const PartRow& row)
{
    QStringList values = head + texts(row.key);
    // The rule table is recognised by its address, so callers must pass the object that
    // ruleTable() returns, not a copy. A rule shows three content values and a main query one;
    // further content columns stay out of the line.
    if (&table == &ruleTable())
        values << texts(row.content.mid(0, 3));
    else
        values << logText(row.content.first());
    return rowLine(values);
}

// Tells a missing row, which gives no value, from a row whose func is NULL, which gives a null
// QVariant. checkinFunctions treats the two differently.
std::optional<QVariant> firstFunction(db::Connection& db, const QVariantList& key)
{
    db::Rows rows = db.query(QStringLiteral("select func from zqmap160") + kObjectWhere, key);
    if (!rows.next())
        return std::nullopt;
    return rows.value(0);
}

// NULL is not blank here, so callers that want to catch both have to test for NULL as well.
bool blank(const QVariant& text)
{
    return !text.isNull() && vb::Trim(text.toString()).isEmpty();
}

// The revision is stored under the standard key even when the text comes from the development VRC.
void insertFunctionRevision(db::Connection& db, const Component& c, qint16 revision, const QVariant& func,
                            const QString& user, const QString& csta)
{
    db.exec(QStringLiteral(
                "insert into zqmap165 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi, func, logn, csta) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            c.standardKey() + QVariantList{revision, func, user.toLower(), csta});
}

// The functions text of the component; returns the change code kept ("C", "U" or none).
QString checkinFunctions(db::Connection& db, const Component& c, qint16 revision, const QString& user,
                         QVariant& developmentText)
{
    const std::optional<QVariant> standard = firstFunction(db, c.standardKey());
    const std::optional<QVariant> development = firstFunction(db, c.developmentKey());
    const QString deleteStandard = QStringLiteral("delete from zqmap160") + kObjectWhere;
    // Handed back for the log, which saves the caller a second read of the row.
    developmentText = development ? *development : QVariant();
    if (development && standard) {
        const QVariant& d = *development;
        // A text of blanks on the development side means the functions were removed: the standard
        // row goes, and the revision keeps the blank text with code C.
        if (blank(d)) {
            db.exec(deleteStandard, c.standardKey());
            insertFunctionRevision(db, c, revision, d, user, QStringLiteral("C"));
            return QStringLiteral("C");
        }
        // A NULL never compares equal.
        if (!d.isNull() && !standard->isNull() && vb::Trim(d.toString()) == vb::Trim(standard->toString())) {
            // Texts that differ only in blanks at the ends count as unchanged. The standard row
            // then keeps its own text, while the revision stores the development one.
            insertFunctionRevision(db, c, revision, d, user, QStringLiteral("U"));
            return QStringLiteral("U");
        }
        // A NULL on either side also ends up here, so a NULL in the development row replaces the
        // standard text.
        db.exec(QStringLiteral("update zqmap160 set func = ?") + kObjectWhere,
                QVariantList{d} + c.standardKey());
        insertFunctionRevision(db, c, revision, d, user, QStringLiteral("C"));
        return QStringLiteral("C");
    }
    if (development) {
        const QVariant& d = *development;
        // With no standard row there is nothing to remove, so an empty text leaves neither a row
        // nor a revision.
        if (d.isNull() || blank(d))
            return {};
        db.exec(QStringLiteral("insert into zqmap160 (mprf, vers, rele, cust, tcpac, tcmod, tflno, func) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                c.standardKey() + QVariantList{d});
        insertFunctionRevision(db, c, revision, d, user, QStringLiteral("C"));
        return QStringLiteral("C");
    }
    // The development copy has no functions row at all, which counts as a deletion; the revision
    // records it as an empty text.
    if (standard) {
        db.exec(deleteStandard, c.standardKey());
        insertFunctionRevision(db, c, revision, QStringLiteral(""), user, QStringLiteral("C"));
    }
    return {};
}

struct PartLog
{
    QString title;
    QString table;   // "IN TABLE ZQMAP140"
    QString nothing; // notice when no standard row is left
};

void logParts(db::Connection& db, const PartTable& table, const ComponentCheckin& ci, bool changed,
              const PartLog& texts, const LogContext& log)
{
    const Component& c = ci.component;
    // Reads the standard rows, so it must run after the passes to show the merged state. The test
    // for no rows comes before the one for changes: when the last rule has been deleted, the log
    // says that none are maintained.
    const std::vector<PartRow> rows = readParts(db, table, c.standardKey());
    const QString code = c.code.joined();
    if (rows.empty()) {
        *log.lines << noticeBlock(texts.nothing, code, texts.table);
        return;
    }
    if (!changed) {
        *log.lines << noticeBlock(QStringLiteral("NO CHANGES WERE MADE AGAINST THE COMPONENT :"), code,
                                  texts.table);
        return;
    }
    *log.lines << blockHead(48, texts.title, code, QStringLiteral("Locked By  : "), log.lockedBy);
    const QStringList head = prefix(c.profile, c.standard, c.code);
    for (const PartRow& r : rows)
        *log.lines << partLine(head, table, r);
}

bool threePasses(db::Connection& db, const PartTable& table, const ComponentCheckin& ci)
{
    bool changed = false;
    // The call stands to the left of || on purpose. The other way round, a change found in the
    // first pass would make the expression skip checkinParts for the remaining two.
    for (const char* mode : {"A", "M", "D"})
        changed =
            checkinParts(db, table, ci.component, ci.revision, ci.user, QString::fromLatin1(mode)) || changed;
    return changed;
}

} // namespace

// Expects the tables to be locked and the holder checked. For each part the development rows may
// be deleted only after its merge, which takes its input from them.
void checkinComponent(db::Connection& db, const ComponentCheckin& ci, const QDateTime& now,
                      const LogContext& log)
{
    const Component& c = ci.component;
    insertRevisionInfo(db, c.profile, c.standard, c.code, ci.revision, ci.rinf, ci.isid, ci.user, now);

    const bool rulesChanged = threePasses(db, ruleTable(), ci);
    if (log.on())
        logParts(db, ruleTable(), ci, rulesChanged,
                 {QStringLiteral("Record of Table ZQMAP140(Field Dump Information Table):  "),
                  QStringLiteral("IN TABLE ZQMAP140"),
                  QStringLiteral("NO MAP RULES MAINTAINED AGAINST THE COMPONENT :")},
                 log);
    db.exec(QStringLiteral("delete from zqmap140") + kObjectWhere, c.developmentKey());

    const bool queriesChanged = threePasses(db, queryTable(), ci);
    if (log.on())
        logParts(db, queryTable(), ci, queriesChanged,
                 {QStringLiteral("Record of Table ZQMAP130(Dump-Section Table):  "),
                  QStringLiteral("IN TABLE ZQMAP130"),
                  QStringLiteral("NO MAIN QUERY MAINTAINED AGAINST THE COMPONENT :")},
                 log);
    db.exec(QStringLiteral("delete from zqmap130") + kObjectWhere, c.developmentKey());

    QVariant developmentText;
    const QString kept = checkinFunctions(db, c, ci.revision, ci.user, developmentText);
    if (log.on()) {
        const QString code = c.code.joined();
        const QString table = QStringLiteral("IN TABLE ZQMAP160");
        // The text logged is the development one, which is what the standard row has just
        // received, or the blank text that removed it.
        if (kept == QLatin1String("C")) {
            *log.lines << blockHead(48, QStringLiteral("Record of Table ZQMAP60(Functions Table):  "), code,
                                    QStringLiteral("Locked By  : "), log.lockedBy);
            *log.lines << rowLine(prefix(c.profile, c.standard, c.code)) + kCrLf + logText(developmentText);
        } else if (kept == QLatin1String("U")) {
            *log.lines << noticeBlock(
                QStringLiteral("NO CHANGES DONE FOR THE FUNCTIONS AGAINST THE COMPONENT :"), code, table);
        } else {
            *log.lines << noticeBlock(QStringLiteral("NO FUNCTIONS WERE DEFINED AGAINST THE COMPONENT :"),
                                      code, table);
        }
    }
    db.exec(QStringLiteral("delete from zqmap160") + kObjectWhere, c.developmentKey());

    if (ci.mscript)
        checkinStructure(db, c, ci.revision, ci.user);
    // The header is left to checkinHeader altogether: unlike the three tables above, zqmap120 has
    // no delete of its own here.
    checkinHeader(db, c, ci.revision, ci.user, now);
}

// The contents are read from the source VRC, but the revision rows are written under the standard
// VRC; the row lines in the log name the source. No row of the source is changed. In a check-in it
// must run before checkinComponent, which would otherwise have altered the standard rows already.
void createInitialRevision(db::Connection& db, const Component& c, const Vrc& source, const QString& isid,
                           const QString& user, qint16 revision, const QDateTime& now, const LogContext& log)
{
    const QString logn = user.toLower();
    const QString code = c.code.joined();
    const QVariantList sourceKey = objectParams(c.profile, source, c.code);
    const QStringList head = prefix(c.profile, source, c.code);
    insertRevisionInfo(db, c.profile, c.standard, c.code, revision,
                       QStringLiteral("Initial Object, Created as No Previous Revisions Exist on ") +
                           vb::GeneralDate(now),
                       isid, user, now);

    // Both uses below must supply fifteen values: seven for the key, the revision, and seven from
    // prtx to comt. The code C is part of the text.
    const QString insertHeader =
        QStringLiteral("insert into zqmap125 (mprf, vers, rele, cust, tcpac, tcmod, tflno, revi, prtx, logn, "
                       "vari, csta, stbl, isms, "
                       "txtn, comt) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'C', ?, ?, ?, ?)");
    QVariantList header;
    QStringList headerLine;
    {
        db::Rows rows =
            db.query(QStringLiteral(
                         "select prtx, logn, stat, lusr, ldat, vari, stbl, isms, txtn, comt from zqmap120") +
                         kObjectWhere,
                     sourceKey);
        if (rows.next()) {
            // The holder stored is the given user in lower case, while the logn read from the
            // source goes into the log line only.
            header = {rows.value(0), logn,          rows.value(5), rows.value(6),
                      rows.value(7), rows.value(8), rows.value(9)};
            headerLine = head + texts({rows.value(0), rows.value(1), rows.value(2), rows.value(3),
                                       rows.value(4), rows.value(5)});
        }
    }
    if (!header.isEmpty()) {
        db.exec(insertHeader, c.standardKey() + QVariantList{revision} + header);
        if (log.on()) {
            *log.lines << blockHead(48, QStringLiteral("Record of Table ZQMAP120(Pre-Conditions Table):"),
                                    code, QStringLiteral("Locked By :"), log.lockedBy);
            *log.lines << rowLine(headerLine);
        }
    } else {
        // Without a source header the revision still gets a header row, with a blank prtx and
        // empty texts. The calls in checkIn have found a header in the source before they come
        // here.
        db.exec(insertHeader, c.standardKey() + QVariantList{revision, QStringLiteral(" "), logn,
                                                             QStringLiteral(""), QStringLiteral(""), 0,
                                                             QStringLiteral(""), QStringLiteral("")});
    }

    struct Block
    {
        // A reference and not a copy, because partLine compares the table's address.
        const PartTable& table;
        int stars;
        const char* title;
        const char* lockedByLabel;
    };
    const Block blocks[] = {
        {queryTable(), 48, "Record of Table ZQMAP130(Dump-Section Table):  ", "Locked By  : "},
        {ruleTable(), 57, "*Record of Table ZQMAP140(Field Dump Information Table):", "Locked By :"},
    };
    for (const Block& b : blocks) {
        const std::vector<PartRow> rows = readParts(db, b.table, sourceKey);
        // A part without rows leaves no heading in the log either.
        if (rows.empty())
            continue;
        if (log.on())
            *log.lines << blockHead(b.stars, QString::fromLatin1(b.title), code,
                                    QString::fromLatin1(b.lockedByLabel), log.lockedBy);
        for (const PartRow& r : rows) {
            if (log.on())
                *log.lines << partLine(head, b.table, r);
            // Each row is recorded with code C, as there is no earlier revision to compare it
            // with.
            insertPartRevision(db, b.table, c.standardKey(), r, revision, logn, QStringLiteral("C"));
        }
    }

    // Stored as it is found, even when the text is NULL or blank; checkinFunctions would skip such
    // a text for a new component.
    if (const std::optional<QVariant> func = firstFunction(db, sourceKey)) {
        if (log.on()) {
            *log.lines << blockHead(57, QStringLiteral("*Record of Table ZQMAP160(Functions Table):"), code,
                                    QStringLiteral("Locked By :"), log.lockedBy);
            *log.lines << rowLine(head) + kCrLf + logText(*func);
        }
        insertFunctionRevision(db, c, revision, *func, user, QStringLiteral("C"));
    }

    // The table is looked up as a child, in the source VRC, and the first base in code order is
    // kept. There is no test for an M-script: a table that is nobody's child finds no row, and no
    // structure revision is written.
    QVariantList base;
    {
        db::Rows rows = db.query(
            QStringLiteral("select bpac, bmod, bflno from zqmap170") + kVrcWhere +
                QStringLiteral(" and cpac = ? and cmod = ? and cflno = ? order by bpac, bmod, bflno"),
            QVariantList{c.profile} + vrcParams(source) + codeParams(c.code));
        if (rows.next())
            base = {rows.value(0), rows.value(1), rows.value(2)};
    }
    // The revision stands between the base and the child in the column list, so it has to be put
    // between their values too.
    if (!base.isEmpty())
        db.exec(QStringLiteral(
                    "insert into zqmap175 (mprf, vers, rele, cust, bpac, bmod, bflno, revi, cpac, cmod, "
                    "cflno, logn, csta) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'C')"),
                QVariantList{c.profile} + vrcParams(c.standard) + base + QVariantList{revision} +
                    codeParams(c.code) + QVariantList{logn});
}

// Undoes what a check-out wrote for one table, apart from the structure rows, which undoCheckOut
// deletes itself. It does not look at who holds the copy, so the caller must have done so. The log
// lines carry the standard VRC in front although the rows come from the development one.
void removeCheckoutCopy(db::Connection& db, const Component& c, const LogContext& log)
{
    const QString code = c.code.joined();
    const QStringList head = prefix(c.profile, c.standard, c.code);
    if (const std::optional<QVariant> func = firstFunction(db, c.developmentKey())) {
        if (log.on()) {
            *log.lines << blockHead(55, QStringLiteral("Record of Table ZQMAP160(Functions Table): "), code,
                                    QStringLiteral("Locked By  : "), log.lockedBy);
            *log.lines << rowLine(head) + kCrLf + logText(*func);
        }
        db.exec(QStringLiteral("delete from zqmap160") + kObjectWhere, c.developmentKey());
    }
    struct Block
    {
        const PartTable& table;
        int stars;
        const char* title;
    };
    const Block blocks[] = {
        {ruleTable(), 55, "Record of Table ZQMAP140(Field Dump Information Table): "},
        {queryTable(), 53, "*Record of Table ZQMAP130(Dump-Section Table):"},
    };
    for (const Block& b : blocks) {
        // The rows are read for the log alone and must be read before the delete; the delete runs
        // whether or not there is a log.
        if (log.on()) {
            const std::vector<PartRow> rows = readParts(db, b.table, c.developmentKey());
            if (!rows.empty())
                *log.lines << blockHead(b.stars, QString::fromLatin1(b.title), code,
                                        QStringLiteral("Locked By  : "), log.lockedBy);
            for (const PartRow& r : rows)
                *log.lines << partLine(head, b.table, r);
        }
        db.exec(QStringLiteral("delete from ") + b.table.table + kObjectWhere, c.developmentKey());
    }
    QStringList standardLine;
    bool standardFound = false;
    {
        db::Rows rows =
            db.query(QStringLiteral("select prtx, stat, logn, ldat, lusr, vari from zqmap120") + kObjectWhere,
                     c.standardKey());
        // Read before the update at the end, so that the logged line still shows the holder.
        if (rows.next()) {
            standardFound = true;
            standardLine = head + texts({rows.value(0), rows.value(1), rows.value(2), rows.value(3),
                                         rows.value(4), rows.value(5)});
        }
    }
    if (standardFound && log.on()) {
        *log.lines << blockHead(48, QStringLiteral("Record of Table ZQMAP120(Pre-Conditions Table):"), code,
                                QStringLiteral("Locked By  : "), log.lockedBy);
        *log.lines << rowLine(standardLine);
    }
    db.exec(QStringLiteral("delete from zqmap120") + kObjectWhere, c.developmentKey());
    // An empty logn releases the standard header that copyHeaders marked at check-out. An object
    // that was new has no such header, and there is nothing to release.
    if (standardFound)
        db.exec(QStringLiteral("update zqmap120 set logn = ''") + kObjectWhere, c.standardKey());
}

} // namespace qorx::scm
