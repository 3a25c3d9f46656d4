/*
 * Writes accepted rule proposals into the field rules and, under revision control, into a new
 * revision of each changed object. UpdateRules locks all affected objects, then walks the applied
 * rows; when the table code changes, revisionStep takes snapshots through RevisionSnapshot and
 * readRevision loads the rule keys of the new revision. ruleStep then changes the current rule and
 * its revision row, and completionStep adds the rules the revision still lacks. This order
 * matters: the snapshot has to be taken while the old rules are still stored. The ObjectRevision
 * passed between the steps is their shared state, and one transaction spans them all.
 */
#include "RuleApplier.h"

#include "QorxError.h"
#include "RepositoryKeys.h"
#include "RevisionRows.h"
#include "RevisionSnapshot.h"
#include "RuleGrid.h"
#include "ScmLocks.h"
#include "ScmTypes.h"
#include "TableParts.h"
#include "Vb.h"
#include "db/Database.h"

#include <QSet>

namespace qorx::recoding {

namespace {

const QString kSource = QStringLiteral("UpdateRules");
// No VRC here, so a query with this clause reaches the object under every VRC of the profile. It
// takes four parameters: the profile and the three parts of the table code.
const QString kObjectCode = QStringLiteral(" where mprf = ? and tcpac = ? and tcmod = ? and tflno = ?");

// ruleStep and completionStep both build their value lists in this order; a change here has to be
// made in both.
const QStringList kRevisionRuleColumns = {
    QStringLiteral("mprf"),  QStringLiteral("vers"),  QStringLiteral("rele"),  QStringLiteral("cust"),
    QStringLiteral("tcpac"), QStringLiteral("tcmod"), QStringLiteral("tflno"), QStringLiteral("dnum"),
    QStringLiteral("fdnm"),  QStringLiteral("revi"),  QStringLiteral("mrul"),  QStringLiteral("type"),
    QStringLiteral("stat"),  QStringLiteral("logn"),  QStringLiteral("csta")};

// NULL and empty text become equal, both in rule keys and when a stored rule is compared with the
// proposal's source.
QString text(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

// Letter case doesn't matter, but the text isn't trimmed: "YES" counts, "yes " with a blank
// doesn't. An empty cell means not applied.
bool applied(const ApplyRow& row)
{
    return row.applyText.toLower() == QLatin1String("yes");
}

// An empty or non-numeric cell raises a type mismatch, which ends the whole apply. It is called
// for applied rows only, so the grid's empty last row does no harm.
qint16 dumpNumber(const QString& cell)
{
    bool ok = false;
    const qlonglong n = vb::Trim(cell).toLongLong(&ok);
    if (!ok)
        throw QorxError::runtime(err::TypeMismatch, kSource);
    return toInt16(n, kSource);
}

// Takes variants so that keys from database rows and keys from a grid row come out alike: dump
// number 5 gives "5" from either side.
QString ruleKey(const QVariant& dnum, const QVariant& fdnm)
{
    return text(dnum) + QChar(1) + text(fdnm);
}

} // namespace

// The session is kept by reference: it has to outlive the applier, and a later change of the
// selection takes effect in the next call.
RuleApplier::RuleApplier(const RecodingSession& session) : m_session(session) {}

// The cells are copied, so an apply works on the grid's state at this moment. Filtering by the
// apply mark is left to UpdateRules.
std::vector<ApplyRow> RuleApplier::rowsOf(const RuleGrid& grid)
{
    std::vector<ApplyRow> rows;
    for (const GridRow& r : grid.rows())
        rows.push_back({r.fieldKey, r.dumpNo, r.proposedRule, r.applyText(), r.stored});
    return rows;
}

bool RuleApplier::keepsRevisions() const
{
    return schema::underRevisionControl(m_session.SelScme);
}

void RuleApplier::UpdateRules(const std::vector<ApplyRow>& rows)
{
    auto connection = db::Connection::open(m_session.RepositoryConnString);
    UpdateRules(*connection, rows);
}

// Rows of one object need to stand side by side. A table code that returns after another one is
// handled as a newly met object and goes through revisionStep again; for an ordinary table that
// means a further revision number.
void RuleApplier::UpdateRules(db::Connection& db, const std::vector<ApplyRow>& rows)
{
    // Opened before the locks and the first write, so an exception from a later row also undoes
    // the snapshots and rules of the earlier ones.
    db::WriteTransaction transaction(db);
    lockObjects(db, rows);
    QString lastObject;
    // Base tables of the M-script groups already given a revision in this apply, so that a second
    // child of a group doesn't start another one.
    QString handledGroups;
    std::optional<ObjectRevision> recorded;
    for (const ApplyRow& row : rows) {
        if (!applied(row))
            continue;
        const QString tableCode = tableCodeOfKey(row.fieldKey);
        const qint16 dump = dumpNumber(row.dumpNo);
        if (keepsRevisions() && tableCode != lastObject) {
            // The completion of an object's revision runs once, when its run of applied rows
            // ends: after its first run it finds nothing more to add.
            if (recorded)
                completionStep(db, *recorded);
            // Has to run before ruleStep touches this object; otherwise the snapshot of the state
            // before the apply would already hold new rule text.
            const qint16 revision = revisionStep(db, tableCode, handledGroups);
            recorded = readRevision(db, tableCode, revision);
            lastObject = tableCode;
        }
        // The null pointer tells ruleStep to change the current rules and record nothing.
        ruleStep(db, tableCode, fieldNameOfKey(row.fieldKey), dump, row.proposedRule, row.from,
                 keepsRevisions() ? &*recorded : nullptr);
    }
    // The loop completes an object when the next one begins, so the last object still has to be
    // completed here.
    if (recorded)
        completionStep(db, *recorded);
    transaction.commit();
}

void RuleApplier::lockObjects(db::Connection& db, const std::vector<ApplyRow>& rows) const
{
    // Every object the apply may change, an M-script's whole group included, locked in one go
    // and in sorted order before any revision number is worked out.
    QSet<QString> codes;
    for (const ApplyRow& row : rows)
        if (applied(row))
            codes.insert(tableCodeOfKey(row.fieldKey));
    QList<scm::TableCode> locked;
    // The set gives the codes in no fixed order, and a group's children include the table itself,
    // so the list can be unsorted and name a table twice.
    for (const QString& code : codes) {
        locked << scm::TableCode::cut(code);
        // Without revision control only the table's own rules change, so the other tables of its
        // group need no lock.
        if (keepsRevisions() && IsMScriptObject(db, QString::number(m_session.SelProfile), code)) {
            QString base;
            for (const QString& child :
                 scm::splitList(GetMScriptChildTables(db, m_session.SelProfile, code, base)))
                locked << scm::TableCode::cut(child);
        }
    }
    // The shared mode lets applies to different objects of the profile run side by side; the
    // component locks keep two of them off the same object.
    scm::lockProfile(db, m_session.SelProfile, db::LockMode::Shared);
    scm::lockComponents(db, m_session.SelProfile, locked);
}

bool RuleApplier::IsMScriptObject(db::Connection& db, const QString& profile, const QString& tableCode)
{
    // Text that isn't a number converts to 0 and is looked up as profile 0.
    const qint16 mprf = toInt16(profile.toLongLong(), kSource);
    db::Rows rows = db.query(QStringLiteral("select isms from zqmap120") + kObjectCode +
                                 QStringLiteral(" order by vers, rele, cust"),
                             QVariantList{mprf} + TableParts::cut(tableCode).bound());
    // No header, a NULL mark and a mark of 0 all mean that the table is no M-script.
    return rows.next() && !rows.isNull(0) && rows.value(0).toLongLong() != 0;
}

// Works in two look-ups: from the table up to its base, then from the base down to all children.
// If tdsls401 is listed under base tdsls400, the first gives tdsls400 and the second the children
// of tdsls400, among them tdsls401.
QString RuleApplier::GetMScriptChildTables(db::Connection& db, qint16 profile, const QString& tableCode,
                                           QString& base)
{
    const QVariantList member = QVariantList{profile} + TableParts::cut(tableCode).bound();
    // The group is the base table of the structure rows that list the table as a child. A
    // checked-out M-script has those rows under its development VRC too, naming the same base; only
    // a table listed under two different bases leaves the group unknown.
    QStringList bases;
    QVariantList group;
    {
        // The VRC columns are left out of the distinct select, so rows of one base under two VRCs
        // fold into one and don't look like two groups.
        db::Rows rows =
            db.query(QStringLiteral("select distinct bpac, bmod, bflno from zqmap170 where mprf = ? "
                                    "and cpac = ? and cmod = ? and cflno = ? "
                                    "order by bpac, bmod, bflno"),
                     member);
        while (rows.next()) {
            if (bases.isEmpty())
                group = {rows.value(0), rows.value(1), rows.value(2)};
            bases << text(rows.value(0)) + text(rows.value(1)) + text(rows.value(2));
        }
    }
    if (bases.isEmpty())
        return {};
    // Under revision control lockObjects makes this call for every applied M-script table before
    // the first write, so the refusal comes while nothing has been changed.
    if (bases.size() > 1)
        throw QorxError(
            ApplyRefused, kSource,
            QStringLiteral("The table %1 belongs to more than one M-script of profile %2 (%3), so it "
                           "is not known which group to record a revision of; no rule was changed")
                .arg(tableCode)
                .arg(profile)
                .arg(bases.join(QStringLiteral(", "))));
    db::Rows rows =
        db.query(QStringLiteral("select distinct cpac, cmod, cflno from zqmap170 where mprf = ? "
                                "and bpac = ? and bmod = ? and bflno = ? order by cpac, cmod, cflno"),
                 QVariantList{profile} + group);
    QStringList children;
    while (rows.next())
        children << text(rows.value(0)) + text(rows.value(1)) + text(rows.value(2));
    // Set only once both look-ups have succeeded; it is the text form of the same row whose values
    // the second look-up used.
    base = bases.first();
    return children.join(QLatin1Char(','));
}

std::optional<qint16> RuleApplier::maxRevision(db::Connection& db, const QString& tableCode) const
{
    const QVariant max = db.scalar(QStringLiteral("select max(revi) from zqmap110") + kObjectCode,
                                   QVariantList{m_session.SelProfile} + TableParts::cut(tableCode).bound());
    // max() over no rows gives one row holding NULL, so a table without revisions shows up here as
    // NULL and not as a missing row.
    if (!max.isValid() || max.isNull())
        return std::nullopt;
    return toInt16(max.toLongLong(), kSource);
}

// The snapshot uses the session's VRC for every table, also for the other children of an M-script
// group.
void RuleApplier::copyToRevision(db::Connection& db, const QString& tableCode, qint16 revision) const
{
    const TableParts t = TableParts::cut(tableCode);
    RevisionSnapshot::CopyToRevision(db, m_session.SelProfile, m_session.SelVers, m_session.SelRele,
                                     m_session.SelCust, t.pac, t.mod, t.flno, m_session.WindowsUser,
                                     revision);
}

// Returns the revision that takes the new rules. With a highest revision of 4 the object is copied
// once, as 5. With none it is copied as 1, which keeps the state before the apply, and again as 2,
// which ruleStep then changes.
qint16 RuleApplier::revisionStep(db::Connection& db, const QString& tableCode, QString& handledGroups) const
{
    if (IsMScriptObject(db, QString::number(m_session.SelProfile), tableCode)) {
        QString base;
        const QStringList children =
            scm::splitList(GetMScriptChildTables(db, m_session.SelProfile, tableCode, base));
        // An M-script that is nowhere a child is versioned as an ordinary object below, so that
        // its rule rows never stand in a revision without a header.
        if (!children.isEmpty()) {
            // The dashes on both sides mark where a base code starts and ends, so one code isn't
            // found inside a longer one.
            const QString group = QLatin1Char('-') + base + QLatin1Char('-');
            const std::optional<qint16> max = maxRevision(db, tableCode);
            // The group was copied earlier in this apply, this table included, so its highest
            // revision is used and no new number is drawn.
            if (handledGroups.contains(group, Qt::CaseInsensitive))
                return max.value_or(1);
            handledGroups += group;
            // The number is worked out from the table being applied and then used for all
            // children, so the group is copied under one common revision.
            qint16 revision = max ? addInt16(*max, 1, kSource) : qint16(1);
            if (revision == 1) {
                for (const QString& child : children)
                    copyToRevision(db, child, 1);
                revision = 2;
            }
            for (const QString& child : children)
                copyToRevision(db, child, revision);
            return revision;
        }
    }
    const std::optional<qint16> max = maxRevision(db, tableCode);
    qint16 revision = max ? addInt16(*max, 1, kSource) : qint16(1);
    // Also reached with a stored highest revision of 0, since 0 + 1 gives 1.
    if (revision == 1) {
        copyToRevision(db, tableCode, 1);
        revision = 2;
    }
    copyToRevision(db, tableCode, revision);
    return revision;
}

RuleApplier::ObjectRevision RuleApplier::readRevision(db::Connection& db, const QString& tableCode,
                                                      qint16 revision) const
{
    ObjectRevision recorded{tableCode, revision, {}};
    // Read across all VRCs, because the revision may hold a rule under another VRC than the
    // session's, and ruleStep needs the VRC to address that row.
    db::Rows rows = db.query(
        QStringLiteral("select dnum, fdnm, vers, rele, cust from zqmap145") + kObjectCode +
            QStringLiteral(" and revi = ? order by dnum, fdnm, vers, rele, cust"),
        QVariantList{m_session.SelProfile} + TableParts::cut(tableCode).bound() + QVariantList{revision});
    while (rows.next()) {
        const QString key = ruleKey(rows.value(0), rows.value(1));
        // Rows with the same dump number and field come in VRC order, so keeping the first makes
        // the lowest VRC stand for the key.
        if (!recorded.firstVrc.contains(key))
            recorded.firstVrc.insert(key, {rows.value(2), rows.value(3), rows.value(4)});
    }
    return recorded;
}

void RuleApplier::ruleStep(db::Connection& db, const QString& tableCode, const QString& fieldName,
                           qint16 dump, const QString& rule, const std::optional<StoredRule>& from,
                           ObjectRevision* recorded) const
{
    // The rule under every VRC of the profile that holds the text the proposal was made from takes
    // the new text; a checked-out copy whose own edit differs has a row of its own.
    const QVariantList code = TableParts::cut(tableCode).bound();
    // The order follows the placeholders: kObjectCode takes the profile and the table code,
    // ruleWhere adds dump number and field name.
    const QVariantList ruleKeyParams =
        QVariantList{m_session.SelProfile} + code + QVariantList{dump, fieldName};
    const QString ruleWhere = kObjectCode + QStringLiteral(" and dnum = ? and fdnm = ?");
    // With a source rule given, a row changed since the proposal was made no longer matches and
    // keeps its text.
    const QString holdsText = from ? QStringLiteral(" and mrul = ? and type = ?") : QString();
    const QVariantList textParams = from ? QVariantList{from->rule, from->type} : QVariantList{};
    const QVariantList vrc = scm::vrcParams({m_session.SelVers, m_session.SelRele, m_session.SelCust});
    // The revision records the profile's own rows: a rule whose own row holds another text is
    // recorded by the row of that text.
    bool ownRowHoldsAnother = false;
    // This has to be read before the update below: afterwards the row would hold the new text and
    // could no longer be compared with the source rule.
    if (recorded && from) {
        db::Rows own = db.query(QStringLiteral("select mrul, type from zqmap140") + ruleWhere +
                                    QStringLiteral(" and vers = ? and rele = ? and cust = ?"),
                                ruleKeyParams + vrc);
        // A missing own row leaves the flag false, so the change is still recorded. A row with a
        // NULL type counts as holding another rule.
        ownRowHoldsAnother = own.next() && !(text(own.value(0)) == from->rule && !own.isNull(1) &&
                                             own.value(1).toLongLong() == from->type);
    }
    const qint64 rewritten = db.exec(QStringLiteral("update zqmap140 set mrul = ?") + ruleWhere + holdsText,
                                     QVariantList{rule} + ruleKeyParams + textParams);
    // Nothing is recorded without revision control, when no stored rule matched, or when the
    // profile's own row keeps a different text; the revision then stays as the snapshot left it.
    if (!recorded || rewritten == 0 || ownRowHoldsAnother)
        return;
    // Its row in the revision, whatever its VRC, is marked as changed; one that is missing is added
    // under the profile's VRC from the first row rewritten.
    const QString key = ruleKey(dump, fieldName);
    // The remembered VRC completes the row's key, so exactly the row found by readRevision is
    // changed, and its csta turns to "C" to set it apart from the copied rows.
    if (const auto found = recorded->firstVrc.constFind(key); found != recorded->firstVrc.constEnd()) {
        db.exec(QStringLiteral(
                    "update zqmap145 set mrul = ?, csta = 'C' where mprf = ? and vers = ? and rele = ? and "
                    "cust = ? and tcpac = ? and tcmod = ? and tflno = ? and dnum = ? and fdnm = ? and "
                    "revi = ?"),
                QVariantList{rule, m_session.SelProfile} + *found + code +
                    QVariantList{dump, fieldName, recorded->revision});
        return;
    }
    QVariantList first;
    {
        // Runs after the update, so the search is for the new text. That keeps type and stat from
        // being taken from a VRC whose own edit was left alone.
        db::Rows rows = db.query(QStringLiteral("select type, stat from zqmap140") + ruleWhere +
                                     (from ? QStringLiteral(" and mrul = ?") : QString()) +
                                     QStringLiteral(" order by vers, rele, cust"),
                                 ruleKeyParams + (from ? QVariantList{rule} : QVariantList{}));
        // A row is certain here: the update reported at least one rewritten row, and this runs in
        // the same transaction.
        rows.next();
        first = {rows.value(0), rows.value(1)};
    }
    scm::insertRows(db, QStringLiteral("zqmap145"), kRevisionRuleColumns,
                    {QVariantList{m_session.SelProfile} + vrc + code +
                     QVariantList{dump, fieldName, recorded->revision, rule, first[0], first[1],
                                  m_session.WindowsUser.toLower(), QStringLiteral("C")}});
    // Without this entry, a second applied row for the same dump number and field would try to
    // insert the revision row again.
    recorded->firstVrc.insert(key, vrc);
}

// The snapshot copies rules under the session's VRC; a rule stored only under another VRC is added
// here, filed under the session's VRC. Only the applied table is completed, not the other children
// of its group. It runs after the object's rule steps, so it picks up rewritten texts.
void RuleApplier::completionStep(db::Connection& db, const ObjectRevision& recorded) const
{
    const QVariantList code = TableParts::cut(recorded.tableCode).bound();
    const QVariantList vrc = scm::vrcParams({m_session.SelVers, m_session.SelRele, m_session.SelCust});
    // Only revision rows under the session's VRC count as present; one under another VRC doesn't
    // stop the rule from being added.
    QSet<QString> present;
    {
        db::Rows rows =
            db.query(QStringLiteral("select dnum, fdnm from zqmap145 where mprf = ? and vers = ? and "
                                    "rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ? and "
                                    "revi = ?"),
                     QVariantList{m_session.SelProfile} + vrc + code + QVariantList{recorded.revision});
        while (rows.next())
            present.insert(ruleKey(rows.value(0), rows.value(1)));
    }
    QList<QVariantList> missing;
    {
        // Reads the rules of all VRCs, sorted so that rows of one dump number and field follow
        // each other in VRC order.
        db::Rows rows = db.query(QStringLiteral("select dnum, fdnm, mrul, type, stat from zqmap140") +
                                     kObjectCode + QStringLiteral(" order by dnum, fdnm, vers, rele, cust"),
                                 QVariantList{m_session.SelProfile} + code);
        const QString logn = m_session.WindowsUser.toLower();
        while (rows.next()) {
            const QString key = ruleKey(rows.value(0), rows.value(1));
            if (present.contains(key))
                continue;
            // Makes later VRCs of the same rule count as present: if a rule stands under two other
            // VRCs, the first in order is copied and the second skipped.
            present.insert(key);
            // Marked "U" because these rows only fill up the revision; "C" is what ruleStep writes
            // for an applied rule.
            missing << QVariantList{m_session.SelProfile} + vrc + code +
                           QVariantList{rows.value(0), rows.value(1),      recorded.revision,
                                        rows.value(2), rows.value(3),      rows.value(4),
                                        logn,          QStringLiteral("U")};
        }
    }
    scm::insertRows(db, QStringLiteral("zqmap145"), kRevisionRuleColumns, missing);
}

} // namespace qorx::recoding
