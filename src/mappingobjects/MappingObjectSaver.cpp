/*
 * Writes one mapping object from its XML document into the repository tables, in place of what is
 * stored there. Given the document and the object's name, saveMappingObject checks both, checks
 * the user, loads the version, release and customer that the row keys are built from, then deletes
 * and rewrites rows in one transaction. The steps pass results on through members, so their order
 * matters: key parts, M-script flag and target tables must be set before rows are cleared. A step
 * that must stop the save records its error and throws a QorxError, or returns false, and
 * saveMappingObject reports that as false.
 */
#include "MappingObjectSaver.h"

#include "Clock.h"
#include "ComponentRegistry.h"
#include "FileSystem.h"
#include "MappingObjectSaverInternal.h"
#include "MoXml.h"
#include "RepositoryKeys.h"
#include "Vb.h"
#include "XmlCheck.h"
#include "db/Database.h"

#include <QFile>
#include <QHash>

namespace qorx::mo {

using detail::rowKey;
using detail::storedText;
using detail::storedTextNumber;

namespace {

const QString kUserSql = QStringLiteral("select defa from zqusr100 where usrn = ?");
const QString kProfileSql = QStringLiteral("select vers, rele, cust, scme from zqmap100 where mprf = ?");
const QString kDevelopmentVrcSql = QStringLiteral(
    "select dver, drel, dcus from zqmap105 where mprf = ? and vers = ? and rele = ? and cust = ?");
// The order of these seven placeholders is the order of objectKey(). A statement that puts its own
// placeholders in front, as the header update does, must bind those values first and the key last.
// It has to be defined before the constants that append it, since constants of one source file are
// initialized from top to bottom.
const QString kObjectWhere = QStringLiteral(
    " where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?");
const QString kHeaderSql = QStringLiteral("select comt, prtx, txtn, stbl, vari from zqmap120") + kObjectWhere;
const QString kHeaderUpdateSql =
    QStringLiteral(
        "update zqmap120 set prtx = ?, txtn = ?, stbl = ?, vari = ?, lusr = ?, stat = ?, ldat = ?") +
    kObjectWhere;
// Neither this statement nor the update names comt: a save leaves the comment of an existing
// header as it is. The key columns come first here, so the parameters are key then values, the
// reverse of the update.
const QString kHeaderInsertSql = QStringLiteral("insert into zqmap120 (mprf, vers, rele, cust, tcpac, tcmod, "
                                                "tflno, prtx, txtn, stbl, vari, lusr, stat, ldat) "
                                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

// Cuts before it pads, because leftJustified alone leaves a longer text at its full length: with
// width 4, "B6" becomes "B6" plus two blanks and "ABCDE" becomes "ABCD".
QString fixed(const QString& s, int width)
{
    return s.left(width).leftJustified(width, QLatin1Char(' '));
}

// The working profile is a varbinary holding a whole number: 4 bytes, most significant first,
// read as the server's cast to int reads it (the last 4 bytes).
qint32 varbinaryToInt(const QVariant& value)
{
    // A value that does not arrive as a byte array is taken as text, one byte for one Latin-1
    // character.
    const QByteArray bytes =
        value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toLatin1();
    quint32 v = 0;
    // Starts at the fourth byte from the end. The bytes 00 00 01 2C give 1, then 1 * 256 + 44 =
    // 300; a fifth byte in front would be skipped, and an empty value gives 0.
    for (qsizetype n = bytes.size() > 4 ? bytes.size() - 4 : 0; n < bytes.size(); ++n)
        v = (v << 8) | static_cast<unsigned char>(bytes[n]);
    // Built up unsigned so that the shifts are well defined; a leading byte of 80 or above comes
    // out as a negative number.
    return static_cast<qint32>(v);
}

} // namespace

MappingObjectSaver::MappingObjectSaver() : MappingObjectSaver(Options()) {}

// A parser that cannot be created does not make construction throw: the failure goes into the
// error record. Callers can read it through errorText(), and a later save that finds it there
// gives up after clearing.
MappingObjectSaver::MappingObjectSaver(Options options) : m_options(std::move(options))
{
    try {
        m_parser = ComponentRegistry::instance().create(m_options.parserClass);
        if (!m_parser)
            throw QorxError(2009, QStringLiteral("Initialize QueryParser"),
                            QStringLiteral("Unable to create object for Query Parser"));
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("Class Initialization"));
    }
}

MappingObjectSaver::~MappingObjectSaver() = default;

void MappingObjectSaver::setError(long number, const QString& description, const QString& source)
{
    m_errors.add(number, source, description);
}

// Gives "number:source:description", or an empty text when nothing is recorded, so emptiness can
// serve as the test for success.
QString MappingObjectSaver::errorText() const
{
    if (m_errors.isEmpty())
        return {};
    return QString::number(m_errors.number()) + QLatin1Char(':') + m_errors.source() + QLatin1Char(':') +
           m_errors.description();
}

// Takes over the document to save. On a parse failure no document is kept, a copy of the text is
// written for the user and error 2000 is recorded; the method itself returns nothing, so the error
// record tells the caller.
void MappingObjectSaver::setMappingObject(const QString& xmlText)
{
    m_document = std::make_unique<pugi::xml_document>();
    m_badXmlWhere.clear();
    QString reason;
    if (xml::parse(*m_document, xmlText, &reason, &m_badXmlWhere))
        return;
    if (m_badXmlWhere.isEmpty())
        m_badXmlWhere = reason; // well-formed, but not one root element
    // What a failed parse left is no document to save from.
    m_document.reset();
    // Failing to write the copy must not hide the real problem: it is recorded by itself, and the
    // "Not a Valid XML" record below still follows.
    try {
        // A copy for the user to mend, readable only by its owner: the text may hold anything.
        m_badXmlPath = fs::createPrivateTempFile(QStringLiteral("bad_XML"), QString());
        // The bytes the text came as: in the encoding its declaration names, else UTF-8.
        fs::writeFileReplacingNoSync(m_badXmlPath, encodeXmlDocument(xmlText), true);
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("WriteToFile"));
    }
    setError(2000, QStringLiteral("Not a Valid XML"), QStringLiteral("Assigning the XML"));
}

// Splits the name into the three code parts used as row key. With fixed lengths "ABCDE123" gives
// "ab", "cde" and "123". A name of another length is ignored and whatever name was set before
// stays in force. With anyLengthNames the table part is all that follows the fifth character,
// without padding.
void MappingObjectSaver::setMappingObjectName(const QString& name)
{
    if (!m_options.anyLengthNames && name.size() != 8)
        return;
    m_name = name;
    // The root element keeps the name as given; the stored code is in lower case (readers look codes
    // up without regard to case, and the header rows are written lower-cased).
    m_package = storedCase(fixed(name.mid(0, 2), 2));
    m_module = storedCase(fixed(name.mid(2, 3), 3));
    m_table = storedCase(m_options.anyLengthNames ? name.mid(5) : fixed(name.mid(5, 3), 3));
}

// Cuts a code at the same places as setMappingObjectName but pads nothing and leaves the letter
// case alone, so callers apply storedCase themselves. With fixed lengths, a code that is not 8
// characters long gives no result, which callers treat as "no such table". With any length, "abcd"
// gives "ab", "cd" and an empty table part.
std::optional<MappingObjectSaver::TableCode> MappingObjectSaver::splitCode(const QString& code) const
{
    if (m_options.anyLengthNames)
        return TableCode{code.mid(0, 2), code.mid(2, 3), code.mid(5)};
    if (code.size() != 8)
        return std::nullopt;
    return TableCode{code.mid(0, 2), code.mid(2, 3), code.mid(5, 3)};
}

QString MappingObjectSaver::storedCase(const QString& s) const
{
    return m_options.keepCase ? s : s.toLower();
}

// Speaks of the latest save: the list is emptied when a save starts, and the old rule groups that
// got no replacement join it after the commit.
QString MappingObjectSaver::droppedRules() const
{
    return droppedDumpsText(m_dropped, m_mscript);
}

// Turns the XML form of an array element back into its stored form, since brackets are not allowed
// in an element name. "addr__3" has its digits from position 6, with "__" at 4 and 5, and becomes
// "addr(3)". "addr3", "addr_3" and "addr__" come back unchanged, and "a__1__2" becomes "a__1(2)".
QString MappingObjectSaver::originalFieldName(const QString& name)
{
    // The digits after the last "__" that only digits follow: those are the trailing digits, and
    // the "__" must stand right before them.
    qsizetype digits = name.size();
    while (digits > 0 && name[digits - 1] >= QLatin1Char('0') && name[digits - 1] <= QLatin1Char('9'))
        --digits;
    // The test for fewer than two characters ahead of the digits must come before the two lookups,
    // which would otherwise read in front of the text.
    if (digits == name.size() || digits < 2 || name[digits - 1] != QLatin1Char('_') ||
        name[digits - 2] != QLatin1Char('_'))
        return name;
    return name.left(digits - 2) + QLatin1Char('(') + name.mid(digits) + QLatin1Char(')');
}

// Values for kObjectWhere, in its order. Version, release and customer are held padded with blanks
// and are bound without them. It is usable once getWorkingVRC has filled those three.
QVariantList MappingObjectSaver::objectKey() const
{
    return {m_profile, vb::Trim(m_version), vb::Trim(m_release), vb::Trim(m_customer), m_package, m_module,
            m_table};
}

// ---- element readers ------------------------------------------------------------------------

pugi::xml_node MappingObjectSaver::getNode(const QString& child)
{
    // Without a document this is a null node, the same as for a missing element, so callers need
    // one test for both.
    return m_document ? xml::rootChild(*m_document, m_name, child) : pugi::xml_node();
}

// A missing element is recorded but does not throw, so the caller goes on with an empty text. An
// element that exists without text also gives an empty text but records nothing; the error record
// is what tells the two apart.
QString MappingObjectSaver::getElementText(const QString& child, long number, const QString& missing,
                                           const QString& source)
{
    const pugi::xml_node node = getNode(child);
    if (!node) {
        setError(number, missing, source);
        return {};
    }
    return xml::text(node);
}

QString MappingObjectSaver::getPreCondition()
{
    return getElementText(QStringLiteral("PREC"), 2014, QStringLiteral("Precondition does not Exist"),
                          QStringLiteral("GetPreCondition"));
}

QString MappingObjectSaver::getVariables()
{
    return getElementText(QStringLiteral("VAR"), 2013, QStringLiteral("Variables Does not Exist"),
                          QStringLiteral("GetVariables"));
}

QString MappingObjectSaver::getSourceTables()
{
    return getElementText(QStringLiteral("SRCTBL"), 2011, QStringLiteral("SourceTables Does not Exist"),
                          QStringLiteral("GetSourceTables"));
}

QString MappingObjectSaver::getFunctions()
{
    return getElementText(QStringLiteral("FUNCTIONS"), 2012, QStringLiteral("Functions do not Exist"),
                          QStringLiteral("GetFunctions"));
}

QString MappingObjectSaver::getAttributeFromNode(const pugi::xml_node& element, const QString& name)
{
    return xml::attribute(element, name);
}

// A null element is recorded as an "object not set" error and yields an empty text, so the caller
// can go on as with a missing element.
QString MappingObjectSaver::getText(const pugi::xml_node& element)
{
    if (!element) {
        const QorxError e = QorxError::runtime(err::ObjectNotSet);
        setError(e.number(), e.description() + QStringLiteral(" In getting Documentation Number"),
                 QStringLiteral("GetText"));
        return {};
    }
    return getAttributeFromNode(element, QStringLiteral("TEXT"));
}

// When PREC is missing, getPreCondition records 2014 for it and this call adds a second record for
// the same element.
QString MappingObjectSaver::getPreConditionText()
{
    return getText(getNode(QStringLiteral("PREC")));
}

// ---- the save -------------------------------------------------------------------------------

db::Rows MappingObjectSaver::executeQuery(const QString& sql, const QVariantList& params,
                                          db::Connection& connection)
{
    // The error is recorded here and thrown again with the same number and a longer description.
    // Callers that catch it add a record of their own, so one failing query leaves a chain that
    // leads from the statement up to the save.
    try {
        return connection.query(sql, params);
    } catch (const QorxError& e) {
        const QString description = e.description() + QStringLiteral(" in executing query");
        setError(e.number(), description, QStringLiteral("Execute Query"));
        throw QorxError(e.number(), QStringLiteral("Execute Query"), description);
    }
}

// Runs the save in three stages: checks on the document alone, checks that read the database, then
// the transaction that locks, clears and rewrites. The cheap refusals come first, so a wrong
// document costs no connection and a wrong user or rule deletes nothing. Returns true after the
// commit; a QorxError from any stage ends as false with the reasons in the error record.
bool MappingObjectSaver::saveMappingObject()
{
    m_dropped.clear();
    std::shared_ptr<db::Connection> connection;
    std::optional<db::WriteTransaction> tx;
    try {
        checkDocumentNamesObject();
        checkMainQuerySources();
        try {
            connection = db::Connection::open(m_connectionString);
        } catch (const QorxError& e) {
            // Without this record the chain would not say what failed.
            setError(e.number(), e.description(), QStringLiteral("Open Connection"));
            throw;
        }
        // Besides the user's right to save, this loads version, release, customer and the revision
        // control flag. The lock, the keys and the check-out test below depend on them, so it
        // cannot move further down.
        if (!checkUser(*connection))
            throw QorxError(2020, QStringLiteral("SaveMapping Objects"),
                            QStringLiteral("User Cannot save Mapping Object"));
        // Sets the flag and the target table list that the rule check and clearMappingObject
        // branch on, so it has to run before both.
        m_mscript = checkMscripts();
        // Spellings found for an earlier document must not be applied to this one, even when the
        // rule check is switched off.
        m_spellings.clear();
        if (m_checkRuleFields)
            checkRuleFields(*connection);
        tx.emplace(*connection);
        // Two saves of one object, or a save and its check-in, must not interleave.
        connection->lock(schema::componentLockKey(m_profile, m_package, m_module, m_table));
        // Asked after the lock is taken, so that the answer still holds when the rows are deleted
        // below.
        if (m_revisionControl)
            checkCheckedOut(*connection);
        clearMappingObject(*connection);
        // The record is not emptied when a save starts, so errors from before it count too: after
        // a rejected document or a missing parser the save ends here, with the deletes not
        // committed. Elements found missing further down are recorded after this test and do not
        // trip it.
        if (!m_errors.isEmpty())
            throw QorxError(2021, QStringLiteral("SaveMappingObjects"),
                            QStringLiteral("Error Clearing Mapping Objects"));
        // An M-script gets one header row for each element under MSCRIPT, named by that element,
        // and these rows share the precondition, source tables and variables of the one document.
        // An ordinary object gets a single header row under its own name.
        if (m_mscript) {
            const pugi::xml_node mscript = getNode(QStringLiteral("MSCRIPT"));
            for (pugi::xml_node child = mscript.first_child(); child; child = child.next_sibling())
                if (child.type() == pugi::node_element)
                    savePreCondition(storedCase(xml::name(child)), *connection);
        } else {
            savePreCondition(storedCase(m_name), *connection);
        }
        saveMainQueries(*connection);
        saveDumps(*connection);
        saveFunction(*connection);
        tx->commit();
        // Done after the commit, so that a save which failed does not report rules as dropped that
        // are still stored.
        for (const DroppedDump& dump : std::as_const(m_replaced.dumpsNotWritten))
            m_dropped.push_back(dump);
        return true;
    } catch (const QorxError&) {
        // The transaction was built on the connection, so it has to end before the connection is
        // let go.
        tx.reset();
        connection.reset();
        // Closes the chain with a general record; the specific causes were recorded where they
        // occurred.
        setError(2000, QStringLiteral("Error Saving Mapping Object"), QStringLiteral("SaveMapping Object"));
        return false;
    }
}

// Refuses a document that does not belong to the object. The root is compared with the name
// exactly as the caller gave it, letter case included, and not with the lower-cased code parts.
void MappingObjectSaver::checkDocumentNamesObject()
{
    // Every element is looked for under a root of the object's own name, and a missing one counts
    // as empty: a document of another object, or with its root spelled otherwise, would clear
    // every main query, rule and function of this one.
    if (!m_document)
        return;
    const pugi::xml_node root = m_document->document_element();
    const QString rootName = root ? xml::name(root) : QString();
    // An empty name is tested apart because setMappingObjectName ignores names of the wrong
    // length; it gets its own message, as there is nothing to compare the root with.
    if (m_name.isEmpty() || rootName != m_name) {
        const QString description =
            m_name.isEmpty()
                ? QStringLiteral("No mapping object name of 8 characters was given")
                : QStringLiteral("The document's root element '%1' does not name the mapping object %2")
                      .arg(rootName, m_name);
        setError(2000, description, QStringLiteral("Check Document"));
        throw QorxError(2000, QStringLiteral("Check Document"), description);
    }
    // One of these directly under the root is enough. A root with none of them would read as an
    // object with everything empty, and saving it would clear the stored rows.
    static const char* const elements[] = {"PREC", "VAR", "SRCTBL", "MSCRIPT", "QUERY", "DUMP", "FUNCTIONS"};
    for (const char* element : elements)
        if (root.child(element))
            return;
    const QString description =
        QStringLiteral("The document holds none of the elements of a mapping object under its root %1").arg(m_name);
    setError(2000, description, QStringLiteral("Check Document"));
    throw QorxError(2000, QStringLiteral("Check Document"), description);
}

// Makes sure that each main query with text names a source table and that no two name the same
// one. The first problem found is recorded and thrown as 2007, before a connection is opened.
void MappingObjectSaver::checkMainQuerySources()
{
    if (!m_document || m_name.isEmpty())
        return;
    QHash<QString, int> seen;
    int number = 0;
    for (pugi::xml_node query = m_document->document_element().child("QUERY"); query;
         query = query.next_sibling("QUERY")) {
        // Queries without text are counted too, so the number in a message is the position in the
        // document: if the second of three is empty and the others share a table, the message
        // names 1 and 3.
        ++number;
        // A query without text writes no row.
        if (xml::text(query).isEmpty())
            continue;
        const QString source = getAttributeFromNode(query, QStringLiteral("ST"));
        QString description;
        // The length test after this one asks for at least 6 characters: two for the package,
        // three for the module and one or more for the table number. "abcde" is refused, "abcde1"
        // passes.
        if (vb::Trim(source).isEmpty())
            description = QStringLiteral("Main query %1 of %2 has no source table (its QUERY element has no ST); "
                                         "name the source table it reads, or remove the query")
                              .arg(number)
                              .arg(m_name);
        else if (source.size() < 6)
            description = QStringLiteral("Main query %1 of %2 names the source table '%3', which is no table "
                                         "code (package, module and table number)")
                              .arg(number)
                              .arg(m_name, source);
        else if (const auto first = seen.constFind(source); first != seen.constEnd())
            description = QStringLiteral("Main queries %1 and %2 of %3 are both for the source table %4; "
                                         "a source table has one main query")
                              .arg(*first)
                              .arg(number)
                              .arg(m_name, source);
        seen.insert(source, number);
        if (description.isEmpty())
            continue;
        setError(2007, description, QStringLiteral("Check Main Queries"));
        throw QorxError(2007, QStringLiteral("Check Main Queries"), description);
    }
}

// Accepts a user who exists and whose working profile, if there is one, is the profile being
// saved. Errors are caught and recorded here, and the caller gets false, which saveMappingObject
// turns into error 2020.
bool MappingObjectSaver::checkUser(db::Connection& connection)
{
    try {
        {
            // The name is compared with the stored bytes of the varbinary column.
            db::Rows rows = executeQuery(kUserSql, {m_user.toLatin1()}, connection);
            if (!rows.next())
                throw QorxError(2001, QStringLiteral("Check User"), QStringLiteral("User does Not Exist"));
            // A user without a working profile (NULL) is not refused: stored users without one
            // can save.
            if (!rows.isNull(0) && varbinaryToInt(rows.value(0)) != m_profile)
                throw QorxError(
                    2002, QStringLiteral("Check User"),
                    QStringLiteral("User's Working Migration Profile differs from the current Migration "
                                   "Profile Mapping Object Could not be Saved"));
        }
        getWorkingVRC(connection);
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("Check User"));
        return false;
    }
}

// Loads the version, release and customer the object is stored under. Under revision control the
// profile's own values are then replaced by the development ones, so that later keys address the
// development copy.
void MappingObjectSaver::getWorkingVRC(db::Connection& connection)
{
    try {
        db::Rows rows = executeQuery(kProfileSql, {m_profile}, connection);
        if (!rows.next())
            throw QorxError(2003, QStringLiteral("Get Working VRC"),
                            QStringLiteral("Migration Profile Not Found"));
        // The three values are held at widths 4, 2 and 4, padded with blanks; code that binds them
        // to a query trims them first.
        m_version = fixed(rows.value(0).toString(), 4);
        m_release = fixed(rows.value(1).toString(), 2);
        m_customer = fixed(rows.value(2).toString(), 4);
        m_revisionControl = schema::underRevisionControl(rows.value(3).toString());
        if (m_revisionControl)
            getDevelopmentVRC(connection);
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("GetWorking VCR"));
        throw;
    }
}

// Reads the three members as the lookup key and then overwrites them with the result. It therefore
// has to follow a fresh load of the profile's values: called twice in a row, it would look up the
// development values as if they were the profile's.
void MappingObjectSaver::getDevelopmentVRC(db::Connection& connection)
{
    try {
        db::Rows rows = executeQuery(
            kDevelopmentVrcSql,
            {m_profile, vb::RTrim(m_version), vb::RTrim(m_release), vb::RTrim(m_customer)}, connection);
        if (!rows.next())
            throw QorxError(2008, QStringLiteral("GetDevelopmentVRC"),
                            QStringLiteral("Development VRC does not exist for the SCM Enabled VRC"));
        m_version = fixed(rows.value(0).toString(), 4);
        m_release = fixed(rows.value(1).toString(), 2);
        m_customer = fixed(rows.value(2).toString(), 4);
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("GetDevelopmentVRC"));
        throw;
    }
}

// Under revision control a save writes the development copy, which only its holder may change:
// a save without one would make a check-out that nobody made.
void MappingObjectSaver::checkCheckedOut(db::Connection& connection)
{
    const QString object = m_package + m_module + m_table;
    db::Rows rows = executeQuery(QStringLiteral("select logn from zqmap120") + kObjectWhere, objectKey(), connection);
    QString description;
    // No header row means nobody holds the object. The user name is lowered for the comparison
    // while logn is taken as stored, so "USER1" matches a stored "user1". An empty description
    // after these tests means the save may go on.
    if (!rows.next())
        description = QStringLiteral("Mapping object %1 is not checked out; check it out before saving it").arg(object);
    else if (rows.value(0).toString() != m_user.toLower())
        description = QStringLiteral("Mapping object %1 is checked out by %2; only that user can save it")
                          .arg(object, rows.value(0).toString());
    if (description.isEmpty())
        return;
    setError(2022, description, QStringLiteral("Check Out"));
    throw QorxError(2022, QStringLiteral("Check Out"), description);
}

// Tells whether the document is an M-script and lists its target tables. An MSCRIPT element
// without children still counts as one, with an empty list, and clearMappingObject then deletes no
// rule rows.
bool MappingObjectSaver::checkMscripts()
{
    m_targetTables.clear();
    const pugi::xml_node mscript = getNode(QStringLiteral("MSCRIPT"));
    if (!mscript)
        return false;
    QStringList names;
    for (pugi::xml_node child = mscript.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            names << xml::name(child);
    // Joined with commas, which cannot occur in an XML element name, so splitting the text later
    // gives back the same names. They are kept as written here and brought to stored case where
    // they are used.
    m_targetTables = names.join(QLatin1Char(','));
    return true;
}

void MappingObjectSaver::checkRuleFields(db::Connection& connection)
{
    // An M-script's dumps name their own tables, and a legacy build's tables are the legacy
    // application's; the generators place only rules of the table's own fields, so a rule for any
    // other field would be stored and then dropped without a word.
    if (!m_document || m_name.isEmpty())
        return;
    // Here names are matched by exact spelling, so the legacy check can also correct a rule's
    // name, where the check below only accepts or refuses.
    if (m_options.keepCase) {
        checkLegacyRuleFields(connection);
        return;
    }
    if (m_mscript || m_options.anyLengthNames)
        return;
    db::Rows fields =
        executeQuery(QStringLiteral("select f.fdnm from zqddi150 f join zqmap100 p on p.tapp = f.appl "
                                    "where p.mprf = ? and f.cpac = ? and f.cmod = ? and f.flno = ?"),
                     {m_profile, m_package, m_module, m_table}, connection);
    // Names are trimmed and lowered on this side and lowered on the document's side, so letter
    // case makes no difference to the match.
    QSet<QString> known;
    while (fields.next())
        known.insert(vb::Trim(fields.value(0).toString()).toLower());
    if (known.isEmpty())
        return; // the dictionary does not list the table: nothing to check against
    for (pugi::xml_node dump = m_document->document_element().child("DUMP"); dump;
         dump = dump.next_sibling("DUMP")) {
        for (pugi::xml_node field = dump.first_child(); field; field = field.next_sibling()) {
            if (field.type() != pugi::node_element)
                continue;
            // An array element's rule is stored as field(N): the dictionary lists the field.
            const QString stored = originalFieldName(xml::name(field).toLower());
            // Compares the part before the bracket: the element "Addr__2" becomes "addr(2)" and is
            // looked up as "addr".
            if (known.contains(stored.section(QLatin1Char('('), 0, 0)))
                continue;
            refuseRuleField(
                QStringLiteral("Rule for field %1 in dump %2: the target table %3 has no field %1; "
                               "remove the rule or name a field of the table")
                    .arg(xml::name(field), getAttributeFromNode(dump, QStringLiteral("No")), m_name));
        }
    }
}

// Does not return. It is called before the transaction begins, so a refused rule leaves the stored
// object untouched.
void MappingObjectSaver::refuseRuleField(const QString& description)
{
    setError(2000, description, QStringLiteral("Check Rules"));
    throw QorxError(2000, QStringLiteral("Check Rules"), description);
}

// Walks the rules of each dump and fills m_spellings with the names that need another spelling.
// The document itself is not changed; dictionarySpelling applies the corrections.
void MappingObjectSaver::checkLegacyRuleFields(db::Connection& connection)
{
    // The legacy build stores names in the case they are written, while the generators look a
    // field's rule up under the field's exact spelling: a rule written in other letters would be
    // saved and its field given its empty value. It takes the dictionary's spelling instead.
    QString application;
    {
        // Without a profile row or a target application there is no dictionary to ask, and the
        // rules pass unchecked.
        db::Rows rows =
            executeQuery(QStringLiteral("select tapp from zqmap100 where mprf = ?"), {m_profile}, connection);
        if (!rows.next() || rows.isNull(0))
            return;
        application = rows.value(0).toString();
    }
    // Field lists by table, so that several dumps for one table read the dictionary once. An empty
    // list is kept as well, which saves asking again for a table that is not listed.
    QHash<QString, QStringList> fieldsOf;
    for (pugi::xml_node dump = m_document->document_element().child("DUMP"); dump;
         dump = dump.next_sibling("DUMP")) {
        // An M-script's dump names its table; one that names none writes no rows.
        std::optional<TableCode> table = TableCode{m_package, m_module, m_table};
        if (m_mscript)
            table = splitCode(storedCase(getAttributeFromNode(dump, QStringLiteral("TT"))));
        if (!table)
            continue;
        // Must be built from the same three parts as the key in dictionarySpelling, or the
        // corrections found here would not be found there.
        const QString code = rowKey({table->package, table->module, table->table});
        auto known = fieldsOf.find(code);
        if (known == fieldsOf.end())
            known = fieldsOf.insert(code, targetFields(connection, application, *table));
        if (known->isEmpty())
            continue; // the dictionary does not list the table: nothing to check against
        for (pugi::xml_node field = dump.first_child(); field; field = field.next_sibling()) {
            if (field.type() != pugi::node_element)
                continue;
            // An array element's rule is stored as field(N): the dictionary lists the field.
            const QString stored = originalFieldName(xml::name(field));
            const QString name = stored.section(QLatin1Char('('), 0, 0);
            if (known->contains(name))
                continue;
            // Collects the fields that differ from the rule's name in letter case alone. One is a
            // correction, several are ambiguous and refused. With none, an ordinary object is
            // refused, while an M-script's rule is let through as written.
            QStringList answering;
            for (const QString& spelled : *known)
                if (spelled.compare(name, Qt::CaseInsensitive) == 0)
                    answering << spelled;
            const QString where = QStringLiteral("Rule for field %1 in dump %2: the target table %3")
                                      .arg(xml::name(field), getAttributeFromNode(dump, QStringLiteral("No")),
                                           table->package + table->module + table->table);
            // Keyed by the stored form and keeping the index: for the rule "QTY__2" and the
            // dictionary field "Qty", the entry leads from "QTY(2)" to "Qty(2)".
            if (answering.size() == 1)
                m_spellings[code].insert(stored, answering.first() + stored.mid(name.size()));
            else if (answering.size() > 1)
                refuseRuleField(where +
                                QStringLiteral(" has the fields %1, which differ in letter case only; "
                                               "name the field as the table spells it")
                                    .arg(answering.join(QStringLiteral(" and "))));
            else if (!m_mscript)
                refuseRuleField(where + QStringLiteral(" has no field %1; remove the rule or name a field of "
                                                       "the table")
                                            .arg(xml::name(field)));
        }
    }
}

// Gives the table's field names exactly as spelled, in the order of the dictionary. An empty list
// means that neither dictionary table lists the table.
QStringList MappingObjectSaver::targetFields(db::Connection& connection, const QString& application,
                                             const TableCode& table)
{
    const QVariantList key = {application, table.package, table.module, table.table};
    QStringList fields;
    for (const char* sql : {"select fdnm from zqddi150 where appl = ? and cpac = ? and cmod = ? and flno = ? "
                            "order by fdno, fdnm",
                            "select flna from zqlgy150 where appl = ? and cpac = ? and cmod = ? and flno = ? "
                            "order by seqn, flna"}) {
        db::Rows rows = executeQuery(QString::fromLatin1(sql), key, connection);
        while (rows.next())
            if (!rows.isNull(0) && !rows.value(0).toString().isEmpty())
                fields << rows.value(0).toString();
        // The second table is asked only when the first gave no name; the two lists are not mixed.
        if (!fields.isEmpty())
            break;
    }
    return fields;
}

// The key must be laid out like objectKey(), with package, module and table at positions 4 to 6,
// and the field name must be in its stored form, such as "QTY(2)". A name without a correction
// comes back unchanged.
QString MappingObjectSaver::dictionarySpelling(const QVariantList& key, const QString& fieldName) const
{
    if (m_spellings.isEmpty())
        return fieldName;
    const auto table =
        m_spellings.constFind(rowKey({key[4].toString(), key[5].toString(), key[6].toString()}));
    return table == m_spellings.constEnd() ? fieldName : table->value(fieldName, fieldName);
}

// Deletes the object's main queries, rules and functions so that the save can write them afresh.
// The header in zqmap120 stays, because savePreCondition updates it and needs its comment and its
// NULLs. Expects to run inside the save's transaction.
void MappingObjectSaver::clearMappingObject(db::Connection& connection)
{
    try {
        const QVariantList key = {
            m_profile, vb::RTrim(m_version), vb::RTrim(m_release), vb::RTrim(m_customer), m_package, m_module,
            m_table};
        // The rule rows of an M-script are those of its target tables.
        QString ruleWhere = kObjectWhere;
        QVariantList ruleParams = key;
        if (m_mscript) {
            // One bracketed test and three values for each target table: two tables give 4 + 2 * 3
            // = 10 parameters, in the order of the placeholders.
            QStringList tests;
            ruleParams = {m_profile, vb::RTrim(m_version), vb::RTrim(m_release), vb::RTrim(m_customer)};
            for (const QString& code : m_targetTables.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                // A code that does not fit the table-code form matches no stored row.
                if (const auto parts = splitCode(storedCase(code))) {
                    tests << QStringLiteral("(tcpac = ? and tcmod = ? and tflno = ?)");
                    ruleParams << parts->package << parts->module << parts->table;
                }
            }
            // Without a valid target table the condition is left empty, and an empty condition
            // means that no rule rows are touched. Dropping just the table test would reach the
            // rules of every object under this version, release and customer.
            ruleWhere = tests.isEmpty()
                            ? QString()
                            : QStringLiteral(" where mprf = ? and vers = ? and rele = ? and cust = ? and (") +
                                  tests.join(QStringLiteral(" or ")) + QLatin1Char(')');
        }
        // Has to come before the deletes, since it reads the very rows they remove.
        rememberNulls(key, ruleWhere, ruleParams, connection);
        connection.exec(QStringLiteral("delete from zqmap130") + kObjectWhere, key);
        if (!ruleWhere.isEmpty())
            connection.exec(QStringLiteral("delete from zqmap140") + ruleWhere, ruleParams);
        connection.exec(QStringLiteral("delete from zqmap160") + kObjectWhere, key);
    } catch (const QorxError& e) {
        // Whatever number the database error had, it goes on as 2004; its description is kept in
        // front.
        setError(2004, e.description() + QStringLiteral("Error Clearing MO"),
                 QStringLiteral("ClearMappingObject"));
        throw QorxError(2004, QStringLiteral("ClearMappingObject"),
                        e.description() + QStringLiteral("Error Clearing MO"));
    }
}

// Which texts of the rows about to be deleted were NULL: the rows written for the same keys keep
// NULL where the document gives an empty text.
void MappingObjectSaver::rememberNulls(const QVariantList& key, const QString& ruleWhere,
                                       const QVariantList& ruleParams, db::Connection& connection)
{
    // Starts from nothing, so that keys from an earlier save do not carry over.
    m_replaced = Replaced();
    {
        db::Rows rows = connection.query(
            QStringLiteral("select scpac, scmod, sflno, icod, case when qury is null then 1 else 0 end, "
                           "case when txtn is null then 1 else 0 end from zqmap130") +
                kObjectWhere + QStringLiteral(" and (qury is null or txtn is null)"),
            key);
        while (rows.next()) {
            const QString k = rowKey({rows.value(0).toString(), rows.value(1).toString(),
                                      rows.value(2).toString(), rows.value(3).toString()});
            // The text and the text number can be NULL independently, so they are kept in separate
            // sets under the same row key.
            if (rows.value(4).toInt())
                m_replaced.queryTextNull.insert(k);
            if (rows.value(5).toInt())
                m_replaced.queryNumberNull.insert(k);
        }
    }
    // No rule rows will be deleted in this case, so there is nothing to remember about them.
    if (ruleWhere.isEmpty())
        return;
    {
        // Notes each group of old rules, by target table and dump number, with its row count.
        // Those still in the collection at the commit are added to the list of dropped rules.
        db::Rows held = connection.query(
            QStringLiteral("select tcpac, tcmod, tflno, dnum, count(*) from zqmap140") + ruleWhere +
                QStringLiteral(" group by tcpac, tcmod, tflno, dnum"),
            ruleParams);
        while (held.next()) {
            const QString table = held.text(0) + held.text(1) + held.text(2);
            const qint16 number = qint16(held.value(3).toInt());
            m_replaced.dumpsNotWritten.insert(
                rowKey({held.text(0), held.text(1), held.text(2), QString::number(number)}),
                DroppedDump{table, number, held.value(4).toInt()});
        }
    }
    // Reads just the rows with a NULL in one of the two columns. The dump number enters the key as
    // decimal text, as in the group keys above, followed by the field name.
    db::Rows rows = connection.query(
        QStringLiteral("select tcpac, tcmod, tflno, dnum, fdnm, case when mrul is null then 1 else 0 end, "
                       "case when txtn is null then 1 else 0 end from zqmap140") +
            ruleWhere + QStringLiteral(" and (mrul is null or txtn is null)"),
        ruleParams);
    while (rows.next()) {
        const QString k =
            rowKey({rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString(),
                    QString::number(rows.value(3).toInt()), rows.value(4).toString()});
        if (rows.value(5).toInt())
            m_replaced.ruleTextNull.insert(k);
        if (rows.value(6).toInt())
            m_replaced.ruleNumberNull.insert(k);
    }
}

// Updates the header row of one table code, or inserts it if there is none. The texts come from
// the document, not from the code, so calls for several target tables write the same contents.
void MappingObjectSaver::savePreCondition(const QString& tableCode, db::Connection& connection)
{
    try {
        // A code that does not have the form of a table code gets no header row, and no error is
        // recorded for it.
        const auto parts = splitCode(vb::Trim(tableCode));
        if (!parts)
            return;
        const QVariantList key = {
            m_profile,      vb::Trim(m_version), vb::Trim(m_release), vb::Trim(m_customer),
            parts->package, parts->module,       parts->table};
        QString comment;
        bool exists = false;
        // These stay false when there is no row yet. They are passed along with the new texts so
        // that an empty text can be stored as NULL where the column held NULL before.
        bool nullPreCondition = false, nullTextNumber = false, nullSourceTables = false,
             nullVariables = false;
        {
            db::Rows rows = executeQuery(kHeaderSql, key, connection);
            if (rows.next()) {
                exists = true;
                comment = rows.isNull(0) ? QString() : rows.value(0).toString();
                nullPreCondition = rows.isNull(1);
                nullTextNumber = rows.isNull(2);
                nullSourceTables = rows.isNull(3);
                nullVariables = rows.isNull(4);
            }
        }
        // Read in this fixed order, so that the error record always lists the missing elements in
        // the same order.
        const QString preCondition = getPreCondition();
        // Read from the TEXT attribute of PREC, whereas the precondition itself is the element's
        // text.
        const QVariant txtn = storedTextNumber(getPreConditionText(), nullTextNumber);
        const QString sourceTables = getSourceTables();
        const QString variables = getVariables();
        // "D" is stored in one case: the precondition is empty and the existing header has a
        // comment. With a precondition text, or with neither, it is "M".
        const QString status = !preCondition.isEmpty() ? QStringLiteral("M")
                               : !comment.isEmpty()    ? QStringLiteral("D")
                                                       : QStringLiteral("M");
        // The time of the save as every writer of ldat stores it: the regional general date.
        const QString saved = vb::GeneralDate(Clock::now());
        // The order has to match both the SET list of the update and the columns after the key in
        // the insert; a change to one of the three must be made in the others.
        const QVariantList values = {storedText(preCondition, nullPreCondition),
                                     txtn,
                                     storedText(sourceTables, nullSourceTables),
                                     storedText(variables, nullVariables),
                                     m_user,
                                     status,
                                     saved};
        // The update binds its seven values before the seven key parts because its WHERE stands
        // last, while the insert lists the key columns first.
        if (exists)
            connection.exec(kHeaderUpdateSql, values + key);
        else
            connection.exec(kHeaderInsertSql, key + values);
    } catch (const QorxError& e) {
        // The number is kept and the place is added to the text, so the record shows both the
        // cause and the step that failed.
        const QString description = e.description() + QStringLiteral(" in SavePreCondition");
        setError(e.number(), description, QStringLiteral("SavePreCondition"));
        throw QorxError(e.number(), QStringLiteral("SavePreCondition"), description);
    }
}

} // namespace qorx::mo
