#include "MappingObjectReader.h"

#include "ComponentRegistry.h"
#include "CreateXML.h"
#include "RepositoryKeys.h"
#include "Vb.h"
#include "XmlBuilder.h"
#include "db/Database.h"

#include <QSet>

#include <array>

namespace qorx::mo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

const QString kProfileSql =
    QStringLiteral("select sapp, tapp, vers, rele, cust, scme from zqmap100 where mprf = ?");
const QString kHeaderSql = QStringLiteral(
    "select prtx, logn, vari, stbl, isms, txtn from zqmap120 "
    "where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?");
const QString kDevelopmentVrcSql = QStringLiteral(
    "select dver, drel, dcus from zqmap105 where mprf = ? and vers = ? and rele = ? and cust = ?");
const QString kBaseTableSql = QStringLiteral(
    "select bpac, bmod, bflno from zqmap170 "
    "where mprf = ? and vers = ? and rele = ? and cust = ? and cpac = ? and cmod = ? and cflno = ?");
// zqmap170 rows carry no order of their own; the child code gives a stable one.
const QString kChildTablesSql = QStringLiteral(
    "select cpac, cmod, cflno, bpac, bmod, bflno from zqmap170 "
    "where mprf = ? and vers = ? and rele = ? and cust = ? and bpac = ? and bmod = ? and bflno = ? "
    "order by cpac, cmod, cflno");
const QString kMainQueriesSql = QStringLiteral(
    "select scpac, scmod, sflno, icod, qury, txtn from zqmap130 "
    "where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ? "
    "order by scpac, scmod, sflno");
// Rows in key order, the order stored documents and generated scripts list them in.
const QString kDumpRulesSql =
    QStringLiteral("select tcpac, tcmod, tflno, dnum, fdnm, mrul, type, txtn from zqmap140 "
                   "where mprf = ? and vers = ? and rele = ? and cust = ? and (%1) "
                   "order by tcpac, tcmod, tflno, dnum, fdnm");
const QString kFunctionsSql = QStringLiteral(
    "select func from zqmap160 "
    "where mprf = ? and vers = ? and rele = ? and cust = ? and tcpac = ? and tcmod = ? and tflno = ?");
// A field's cdom is its domain's package (2 characters) followed by the domain code; comparing the
// two pieces, not the joined text, lets the domain index serve the join.
const QString kTableFieldsSql =
    QStringLiteral("select f.fdnm, f.fdno, d.type, d.leng, d.lene, d.diga, d.digb, f.dept, f.mand, f.dsca, "
                   "d.adju, f.cdom, d.conv "
                   "from zqddi150 f join zqddi220 d "
                   "on d.appl = ? and d.cpac = substr(f.cdom, 1, 2) and d.cdom = substr(f.cdom, 3) "
                   "where f.comb = 'N' and f.appl = ? and f.cpac = ? and f.cmod = ? and f.flno = ? "
                   "order by f.fdno");

QString fixed(const QString& s, int width)
{
    return s.left(width).leftJustified(width, QLatin1Char(' '));
}

// The decimal text of a whole number. The small ones a dictionary holds (field numbers, lengths,
// digits, depths) are shared texts made once, not a new string for every value.
QString numberText(qint64 n)
{
    static const std::array<QString, 1024> small = [] {
        std::array<QString, 1024> texts;
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = QString::number(qint64(i));
        return texts;
    }();
    return n >= 0 && n < qint64(small.size()) ? small[size_t(n)] : QString::number(n);
}

// A column's text as the reader keeps it: NULL gives `nullText`, anything else its text. One
// fetch of the value serves the NULL test and the text.
QString textOf(const db::Rows& rows, int column, const QString& nullText = {})
{
    const QVariant value = rows.value(column);
    return value.isNull() ? nullText : value.toString();
}

// Texts of the columns of a result read row by row. A value equal to the one its column had in
// the row before is given as that same shared text, not made again: a dictionary repeats most of
// its values (types, flags, domains, table codes) from field to field and rule to rule. One reading
// gives a value's text and its null-ness (without a QVariant where the gateway reads the engine's
// bytes).
class RepeatedTexts
{
public:
    explicit RepeatedTexts(int columns) : m_last(size_t(columns)) {}

    QString of(const db::Rows& rows, int column, const QString& nullText = {})
    {
        m_read.resize(0); // keeps its buffer
        if (!rows.appendText(column, m_read))
            return nullText;
        QString& last = m_last[size_t(column)];
        if (last != m_read)
            last = QString(m_read.constData(), m_read.size());
        return last;
    }

private:
    QString m_read;
    std::vector<QString> m_last;
};

// The same for the columns that hold whole numbers. One fetch of the value serves the NULL test
// and the text; the small numbers are shared texts, not a new string for every value.
QString wholeOf(const db::Rows& rows, int column, const QString& nullText = {})
{
    const QVariant value = rows.value(column);
    if (value.isNull())
        return nullText;
    if (value.typeId() == QMetaType::LongLong)
        return numberText(*static_cast<const qlonglong*>(value.constData()));
    if (value.typeId() == QMetaType::Int)
        return numberText(*static_cast<const int*>(value.constData()));
    return value.toString();
}

// Looked for by hand: a dictionary's values are a few characters long, shorter than a search
// through the string class takes to start.
bool holdsComma(const QString& text)
{
    const char16_t* const units = QStringView(text).utf16();
    for (qsizetype n = 0; n < text.size(); ++n)
        if (units[n] == u',')
            return true;
    return false;
}

// The same for the "~^~" that joins the parts of a dump dictionary's key.
bool holdsKeySeparator(const QString& text)
{
    const char16_t* const units = QStringView(text).utf16();
    for (qsizetype n = 0; n + 2 < text.size(); ++n)
        if (units[n] == u'~' && units[n + 1] == u'^' && units[n + 2] == u'~')
            return true;
    return false;
}

const QString& zeroText()
{
    static const QString zero = QStringLiteral("0");
    return zero;
}

} // namespace

QString dumpKey(const QString& dnum, const QString& fdnm, const QString& type, const QString& txtn,
                const QString& table)
{
    const QString sep = QStringLiteral("~^~");
    return dnum + sep + fdnm + sep + type + sep + txtn + sep + table;
}

QString QueryParts::joined() const
{
    if (!s)
        return x ? *x : QString();
    QString text = *s;
    auto block = [&](const std::optional<QString>& part, const char* word) {
        if (part)
            text += kCrLf + QString::fromLatin1(word) + kCrLf + *part;
    };
    block(d, "selectdo");
    block(f, "selecteos");
    block(e, "selectempty");
    block(o, "selecterror");
    text += kCrLf + QStringLiteral("endselect");
    if (x)
        text += kCrLf + *x;
    return text;
}

std::optional<QueryParts> QueryParts::split(const QString& text, const QList<Keyword>& keywords)
{
    QueryParts parts;
    if (keywords.isEmpty()) {
        if (text.isEmpty())
            return std::nullopt;
        parts.x = text;
        return parts;
    }
    // The select, then the block words in the order joined() writes them, each at most once,
    // then "endselect".
    static const char* const blocks[] = {"selectdo", "selecteos", "selectempty", "selecterror"};
    if (keywords.size() < 2 || keywords.front().word.compare(QLatin1String("select"), Qt::CaseInsensitive) != 0 ||
        keywords.back().word != QLatin1String("endselect"))
        return std::nullopt;
    auto onItsOwnLine = [&](const Keyword& k) {
        return k.start >= 2 && QStringView(text).mid(k.start - 2, 2) == kCrLf &&
               (k.end == text.size() || QStringView(text).mid(k.end, 2) == kCrLf);
    };
    if (!onItsOwnLine(keywords[1]) || keywords[1].start - 2 < keywords[0].end)
        return std::nullopt;
    parts.s = text.left(keywords[1].start - 2);
    int rank = 0;
    for (qsizetype n = 1; n + 1 < keywords.size(); ++n) {
        const Keyword& k = keywords[n];
        while (rank < 4 && k.word != QLatin1String(blocks[rank]))
            ++rank;
        if (rank == 4 || !onItsOwnLine(keywords[n + 1]))
            return std::nullopt; // out of order, repeated or written in capitals; or not on its line
        // A body sits between the line break after its word and the one before the next word.
        const qsizetype from = k.end + 2;
        const qsizetype to = keywords[n + 1].start - 2;
        if (to < from)
            return std::nullopt;
        std::optional<QString>* const bodies[] = {&parts.d, &parts.f, &parts.e, &parts.o};
        *bodies[rank] = text.mid(from, to - from);
        ++rank;
    }
    const Keyword& last = keywords.back();
    if (last.end < text.size())
        parts.x = text.mid(last.end + 2);
    if (parts.joined() != text)
        return std::nullopt;
    return parts;
}

MappingObjectReader::MappingObjectReader() = default;
MappingObjectReader::MappingObjectReader(Options options) : m_options(std::move(options)) {}
MappingObjectReader::~MappingObjectReader() = default;

MappingObjectReader::TableCode MappingObjectReader::cut(const QString& code) const
{
    if (m_options.anyLengthTableCodes)
        return {fixed(code.mid(0, 2), 2), fixed(code.mid(2, 3), 3), code.mid(5)};
    return {fixed(code.mid(0, 2), 2), fixed(code.mid(2, 3), 3), fixed(code.mid(5, 3), 3)};
}

QVariant MappingObjectReader::bound(const QString& fixedWidth)
{
    return schema::boundVrc(fixedWidth);
}

QVariant MappingObjectReader::codeBound(const QString& part) const
{
    return schema::boundCode(part, m_options.keepCase);
}

void MappingObjectReader::setName(const QString& name)
{
    m_name = name;
    m_code = cut(name);
}

void MappingObjectReader::setUser(const QString& user)
{
    m_user = fixed(user, 10);
}

void MappingObjectReader::setError(long number, const QString& description, const QString& source)
{
    m_errors.add(number, source, description);
}

QString MappingObjectReader::errorText() const
{
    if (m_errors.isEmpty())
        return {};
    return QStringLiteral("Error ") + QString::number(m_errors.number()) + QStringLiteral(" : ") +
           m_errors.description();
}

QString MappingObjectReader::xml() const
{
    return m_builder ? m_builder->xmlText() : QString();
}

void MappingObjectReader::raiseRecorded(const QString& description) const
{
    throw QorxError(m_errors.number(), QString(), description);
}

std::optional<db::Rows> MappingObjectReader::executeQuery(const QString& sql, const QVariantList& params)
{
    try {
        if (!m_connection) {
            m_connection = db::Connection::open(m_connectionString);
            // A check-in or save that commits while the object is read is seen whole or not at all.
            m_connection->beginSnapshot();
        }
        return m_connection->query(sql, params);
    } catch (const QorxError& e) {
        setError(1999, QStringLiteral("Error Executing Query. The Error is: ") + e.description(),
                 QStringLiteral("ExecuteQuery"));
        return std::nullopt;
    }
}

bool MappingObjectReader::getMOXML()
{
    struct CloseConnection
    {
        std::shared_ptr<db::Connection>& c;
        ~CloseConnection() { c.reset(); }
    } closeAtEnd{m_connection};

    m_version = fixed(QString(), 4);
    m_release = fixed(QString(), 2);
    m_customer = fixed(QString(), 4);
    try {
        if (!getMigrationProfile())
            throw QorxError(1904, QString(), QStringLiteral("VRC for the Migration Profile not Available"));
        if (!getPreCondition(m_scm, m_user))
            raiseRecorded(QStringLiteral("Error Getting PreCondition"));
        if (!getMainQueries())
            raiseRecorded(QStringLiteral("Error Getting Main Queries"));
        readDumpRules(); // a failure stays recorded and stops the functions step
        if (!getFunctions())
            raiseRecorded(QStringLiteral("Error Getting Functions"));
        if (m_mscript) {
            for (const QString& code : vb::Split(m_targetTables, QStringLiteral(","))) {
                if (!getTargetFields(code))
                    throw QorxError(1912, QString(),
                                    QStringLiteral("Target Table Fields could not be obtained for Table ") +
                                        code);
            }
        } else if (!getTargetFields(m_code.joined())) {
            throw QorxError(1912, QString(), QStringLiteral("Target Fields could not be obtained"));
        }
        for (const QString& code : vb::Split(m_sourceTables, QStringLiteral(","))) {
            if (!getSourceFields(code))
                throw QorxError(1913, QString(),
                                QStringLiteral("Source Fields could not be obtained for Table ") + code);
        }
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("GetMOXML"));
        return false;
    }
}

bool MappingObjectReader::getMigrationProfile()
{
    try {
        auto rows = executeQuery(kProfileSql, {m_profile});
        if (!rows)
            throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("GetMigrationProfile"));
        if (!rows->next())
            throw QorxError(1901, QString(),
                            QStringLiteral("Migration profile ") + QString::number(m_profile) +
                                QStringLiteral(" Not found "));
        m_sapp = textOf(*rows, 0);
        m_tapp = textOf(*rows, 1);
        m_version = fixed(textOf(*rows, 2), 4);
        m_release = fixed(textOf(*rows, 3), 2);
        m_customer = fixed(textOf(*rows, 4), 4);
        m_scm = schema::underRevisionControl(textOf(*rows, 5));
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("GetMigrationProfile"));
        return false;
    }
}

bool MappingObjectReader::getPreCondition(bool scm, const QString& user)
{
    try {
        auto rows = executeQuery(kHeaderSql, {m_profile, bound(m_version), bound(m_release),
                                              bound(m_customer), codeBound(m_code.package),
                                              codeBound(m_code.module), codeBound(m_code.table)});
        if (!m_errors.isEmpty())
            throw QorxError(1914, QString(), QStringLiteral("Error Getting the PreCondition"));
        QString preCondition, variables, txtn, lockHolder;
        const bool found = rows->next();
        if (found) {
            m_mscript = !rows->isNull(4) && rows->value(4).toLongLong() != 0;
            lockHolder = textOf(*rows, 1);
            preCondition = textOf(*rows, 0);
            variables = textOf(*rows, 2);
            m_sourceTables = textOf(*rows, 3);
            txtn = textOf(*rows, 5);
        }
        if (scm && (!found || lockHolder == vb::Trim(user))) {
            if (!getDevelopmentVRC())
                raiseRecorded(QStringLiteral(" Error Getting Development VRC"));
            rows.reset();
            return getPreCondition(false, QString());
        }
        if (!createXMLDocument(preCondition, m_sourceTables, variables, txtn))
            raiseRecorded(QStringLiteral(" Error Creating the Precondition Node"));
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("GetPreCondition"));
        return false;
    }
}

bool MappingObjectReader::getDevelopmentVRC()
{
    try {
        auto rows = executeQuery(kDevelopmentVrcSql,
                                 {m_profile, bound(m_version), bound(m_release), bound(m_customer)});
        if (!rows)
            throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("GetDevelopmentVRC"));
        if (!rows->next())
            throw QorxError(1902, QString(), QStringLiteral("Development VRC Not Found"));
        m_version = fixed(textOf(*rows, 0), 4);
        m_release = fixed(textOf(*rows, 1), 2);
        m_customer = fixed(textOf(*rows, 2), 4);
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("GetDevelopmentVRC"));
        return false;
    }
}

bool MappingObjectReader::createXMLDocument(const QString& preCondition, const QString& sourceTables,
                                            const QString& variables, const QString& txtn)
{
    try {
        m_builder = nullptr;
        m_builderObject = ComponentRegistry::instance().create(m_options.builderClass);
        auto* component = qobject_cast<CreateXML*>(m_builderObject.get());
        if (!component)
            throw QorxError::runtime(err::CannotCreateObject, m_options.builderClass);
        m_builder = &component->builder();

        if (m_mscript) {
            getTargetTables();
        } else {
            m_targetTables = m_code.joined();
            m_builder->setMappingObject(m_code.joined());
        }
        if (!m_builder->createPreCondition(preCondition, txtn))
            throw QorxError(1903, QString(), QStringLiteral("Error Creating PreCondition Tag of the XML"));
        if (!m_builder->createSourceTablesNode(sourceTables))
            throw QorxError(1904, QString(), QStringLiteral("Error Creating Source Tables Tag"));
        if (!m_builder->createVariablesNode(variables))
            throw QorxError(1905, QString(), QStringLiteral("Error Creating Variables Tag"));
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("CreateXMLDocument"));
        return false;
    }
}

void MappingObjectReader::getTargetTables()
{
    try {
        const QVariantList vrc = {m_profile, bound(m_version), bound(m_release), bound(m_customer)};
        auto base = executeQuery(
            kBaseTableSql,
            vrc + QVariantList{codeBound(m_code.package), codeBound(m_code.module), codeBound(m_code.table)});
        std::optional<db::Rows> rows;
        if (base && base->next()) {
            const QVariantList baseCode = {base->value(0), base->value(1), base->value(2)};
            base.reset();
            rows = executeQuery(kChildTablesSql, vrc + baseCode);
        }
        if (!m_errors.isEmpty())
            throw QorxError(1921, QString(), QStringLiteral("Error Querying Target Tables"));
        while (rows && rows->next()) {
            const QString child = textOf(*rows, 0) + textOf(*rows, 1) + textOf(*rows, 2);
            m_targetTables += (m_targetTables.isEmpty() ? QString() : QStringLiteral(",")) + child;
            setName(textOf(*rows, 3) + textOf(*rows, 4) + textOf(*rows, 5));
        }
        m_builder->setMappingObject(m_name);
        if (m_targetTables.isEmpty())
            throw QorxError(1927, QString(), QStringLiteral(" Target Tables not defined for the MScript"));
        for (const QString& code : m_targetTables.split(QLatin1Char(',')))
            m_builder->createTargetTablesNode(code);
    } catch (const QorxError& e) {
        setError(1922, e.description() + QStringLiteral(" in creating Target Tables node"),
                 QStringLiteral("GetTargetTables"));
    }
}

bool MappingObjectReader::getMainQueries()
{
    try {
        auto rows = executeQuery(kMainQueriesSql, {m_profile, bound(m_version), bound(m_release),
                                                   bound(m_customer), codeBound(m_code.package),
                                                   codeBound(m_code.module), codeBound(m_code.table)});
        if (!m_errors.isEmpty())
            raiseRecorded(QStringLiteral(" Error Getting Main Queries"));
        QString group;
        QString groupTxtn;
        QueryParts parts;
        bool any = false;
        auto flush = [&] {
            if (!any)
                return;
            if (!m_builder->createMainQueryNode(parts.joined(), group, groupTxtn))
                throw QorxError(1907, QString(), QStringLiteral("Error While Creating Main Query Node"));
            parts = QueryParts();
            groupTxtn.clear();
        };
        while (rows->next()) {
            const QString table = textOf(*rows, 0) + textOf(*rows, 1) + textOf(*rows, 2);
            if (any && table != group)
                flush();
            group = table;
            any = true;
            const QString code = textOf(*rows, 3);
            const QString text = textOf(*rows, 4);
            if (code == QLatin1String("S")) {
                parts.s = text;
                groupTxtn = textOf(*rows, 5);
            } else if (code == QLatin1String("D")) {
                parts.d = text;
            } else if (code == QLatin1String("E")) {
                parts.e = text;
            } else if (code == QLatin1String("O")) {
                parts.o = text;
            } else if (code == QLatin1String("F")) {
                parts.f = text;
            } else if (code == QLatin1String("X")) {
                parts.x = text;
            }
        }
        flush();
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("GetMainQueries"));
        return false;
    }
}

bool MappingObjectReader::readDumpRules()
{
    try {
        const QStringList codes = m_targetTables.split(QLatin1Char(','));
        const QString oneTable = QStringLiteral("(tcpac = ? and tcmod = ? and tflno = ?)");
        // The statement of a single table is the same text for every object: built once.
        static const QString singleTableSql = kDumpRulesSql.arg(oneTable);
        QStringList tests;
        QVariantList params = {m_profile, bound(m_version), bound(m_release), bound(m_customer)};
        for (const QString& code : codes) {
            const TableCode t = cut(code);
            tests << oneTable;
            params << codeBound(t.package) << codeBound(t.module) << codeBound(t.table);
        }
        auto rows = executeQuery(codes.size() == 1 ? singleTableSql
                                                   : kDumpRulesSql.arg(tests.join(QStringLiteral(" or "))),
                                 params);
        if (!m_errors.isEmpty())
            raiseRecorded(QStringLiteral("Error Getting Dump"));
        // The rules go to the builder as read. Keyed by the joined dictionary key they would be
        // split again at every separator; that way is kept for the rows where that split differs
        // or two keys could meet: a part holding the separator, or two tables whose codes join to
        // the same text (within one table the dump and field are the row's unique key).
        std::vector<XmlBuilder::DumpRule> rules;
        rules.reserve(64);
        bool joinedKeysDiffer = false;
        QString lastPackage, lastModule, lastTable;
        QSet<QString> tables;
        const QString sep = QStringLiteral("~^~");
        RepeatedTexts texts(8);
        // With one table asked for, every row carries the very codes it was asked by (both engines
        // compare these texts exactly): its joined code is made once and its columns not read.
        QString onlyTable;
        if (codes.size() == 1) {
            for (qsizetype n = 4; n < params.size(); ++n)
                onlyTable += params[n].toString();
            if (onlyTable.contains(sep))
                joinedKeysDiffer = true;
        }
        while (rows->next()) {
            // A rule's field and text are its own: read as they are, not held against the rule before.
            XmlBuilder::DumpRule rule{wholeOf(*rows, 3), rows->text(4), rows->text(5),
                                      wholeOf(*rows, 6), texts.of(*rows, 7), {}};
            if (codes.size() == 1) {
                rule.table = onlyTable;
            } else {
                const QString package = texts.of(*rows, 0), module = texts.of(*rows, 1),
                              table = texts.of(*rows, 2);
                // Rows come table by table: the joined code of the run's table is shared, not built again.
                const bool sameTable =
                    !rules.empty() && package == lastPackage && module == lastModule && table == lastTable;
                rule.table = sameTable ? rules.back().table : package + module + table;
                if (!sameTable) {
                    if (tables.contains(rule.table))
                        joinedKeysDiffer = true;
                    tables.insert(rule.table);
                    lastPackage = package;
                    lastModule = module;
                    lastTable = table;
                }
            }
            // A value shared with the rule before was looked at there.
            auto holdsSeparator = [&](const QString& value, const QString XmlBuilder::DumpRule::*part) {
                return (rules.empty() || !value.isSharedWith(rules.back().*part)) && holdsKeySeparator(value);
            };
            if (holdsSeparator(rule.number, &XmlBuilder::DumpRule::number) ||
                holdsSeparator(rule.field, &XmlBuilder::DumpRule::field) ||
                holdsSeparator(rule.type, &XmlBuilder::DumpRule::type) ||
                holdsSeparator(rule.txtn, &XmlBuilder::DumpRule::txtn) ||
                holdsSeparator(rule.table, &XmlBuilder::DumpRule::table))
                joinedKeysDiffer = true;
            rules.push_back(std::move(rule));
        }
        if (rules.empty())
            return true;
        if (!joinedKeysDiffer) {
            if (!m_builder->createDumpNodes(rules))
                throw QorxError(1908, QString(), QStringLiteral("Error Creating Dump Nodes"));
            return true;
        }
        OrderedDictionary dumps;
        for (const XmlBuilder::DumpRule& rule : rules)
            dumps.add(dumpKey(rule.number, rule.field, rule.type, rule.txtn, rule.table), rule.rule);
        if (!m_builder->createDumpNodes(dumps))
            throw QorxError(1908, QString(), QStringLiteral("Error Creating Dump Nodes"));
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("ReadDumpRules"));
        return false;
    }
}

bool MappingObjectReader::getFunctions()
{
    try {
        auto rows = executeQuery(kFunctionsSql, {m_profile, bound(m_version), bound(m_release),
                                                 bound(m_customer), codeBound(m_code.package),
                                                 codeBound(m_code.module), codeBound(m_code.table)});
        if (!m_errors.isEmpty())
            throw QorxError(1915, QString(), QStringLiteral("Error Querying Functions Table"));
        const QString functions = rows->next() ? textOf(*rows, 0) : QString();
        if (!m_builder->createFunctionsNode(functions))
            throw QorxError(1909, QString(), QStringLiteral("Unable to Create Functions Node"));
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("GetFunctions"));
        return false;
    }
}

bool MappingObjectReader::getTargetFields(const QString& tableCode)
{
    return getTableFields(m_tapp, tableCode, false);
}

bool MappingObjectReader::getSourceFields(const QString& tableCode)
{
    return getTableFields(m_sapp, tableCode, true);
}

bool MappingObjectReader::getTableFields(const QString& application, const QString& tableCode, bool source)
{
    try {
        const TableCode t = cut(tableCode);
        auto rows = executeQuery(kTableFieldsSql, {application, application, codeBound(t.package),
                                                   codeBound(t.module), codeBound(t.table)});
        if (!rows)
            throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("GetTableFields"));
        // The fields go to the builder as read. Joined into one item they would be split again at
        // every comma; that way is kept when a value other than the description holds one.
        std::vector<XmlBuilder::TableField> fields;
        bool commas = false;
        static const QString dash = QStringLiteral("-"), no = QStringLiteral("N");
        qint64 slot = 1;
        RepeatedTexts texts(13);
        while (rows->next()) {
            if (fields.empty())
                fields.reserve(64); // room only for a table that has fields
            // Built in its place in the list: no value is copied into it and released again.
            XmlBuilder::TableField& field = fields.emplace_back();
            const XmlBuilder::TableField* const before = fields.size() > 1 ? &fields[fields.size() - 2] : nullptr;
            std::array<QString, 13>& v = field.values;
            field.name = rows->text(0); // its own, not held against the field before
            v[0] = numberText(slot);
            v[1] = wholeOf(*rows, 7, zeroText());
            v[2] = texts.of(*rows, 8);
            v[3] = texts.of(*rows, 2);
            v[4] = wholeOf(*rows, 3, zeroText());
            v[5] = wholeOf(*rows, 4, zeroText());
            v[6] = wholeOf(*rows, 6, zeroText());
            v[7] = wholeOf(*rows, 5, zeroText());
            v[8] = wholeOf(*rows, 1);
            v[9] = texts.of(*rows, 9, dash);
            v[10] = texts.of(*rows, 10, no);
            v[11] = texts.of(*rows, 11);
            v[12] = texts.of(*rows, 12, no);
            // A value shared with the field before was looked at there; the slot is digits.
            for (size_t n = 1; n < v.size() && !commas; ++n)
                commas = n != 9 && (!before || !v[n].isSharedWith(before->values[n])) && holdsComma(v[n]);
            const QString& dept = v[1];
            double count = 0;
            if (dept.size() == 1 && dept.front() == QLatin1Char('0')) {
                ++slot; // the usual depth, no array
            } else {
                const QString depth = vb::Trim(dept);
                slot += (depth == QLatin1String("0") || !numericValue(depth, count)) ? 1 : qint64(count);
            }
        }
        if (fields.empty())
            return true;
        if (!commas)
            return m_builder->createTableNode(fields, t.joined(), source);
        OrderedDictionary items;
        for (const XmlBuilder::TableField& field : fields)
            items.add(field.name,
                      QStringList(field.values.begin(), field.values.end()).join(QLatin1Char(',')));
        return m_builder->createTableNode(items, t.joined(), source);
    } catch (const QorxError& e) {
        setError(e.number(), e.description(), QStringLiteral("GetTableFields"));
        return false;
    }
}

} // namespace qorx::mo
