// Random rules and main queries from a small grammar (RuleTextGrammar.h) go the road a user takes:
// a document saved with qorx mo save and read back with qorx mo read, the documents of the
// generators, the scripts, and for the legacy road the run of the script. Every literal reaches
// the stored text, the document and the script byte for byte, and the legacy script writes for
// each record the value the test computes from the rule itself (lookups included, where they
// stand). Each seed is one mapping object whose fields each get a random rule, so that every
// program runs once per seed. QORX_RULE_TEXT_SEEDS runs other seeds by hand ("7", "1-500",
// "3,9,12").

#include "HostRun.h"
#include "RuleTextGrammar.h"
#include "SampleRows.h"
#include "TempDir.h"
#include "TestRepository.h"
#include "TextStream.h"
#include "db/Varbinary.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using qorx::test::HostRun;
using qorx::test::runQorx;
using namespace qorx::test::ruletext;

namespace {

const QString Samples = QStringLiteral(QORX_SAMPLES_DIR);
constexpr int FieldsPerObject = 24;
constexpr int TextLength = 200;
constexpr quint32 DefaultSeeds = 12;

// The seeds of a road: QORX_RULE_TEXT_SEEDS when set, else a fixed few from `offset` on (the two
// roads start apart, so that they draw different texts).
std::vector<quint32> seeds(quint32 offset)
{
    const QString given = qEnvironmentVariable("QORX_RULE_TEXT_SEEDS");
    std::vector<quint32> list;
    for (const QString& part : given.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList range = part.split(QLatin1Char('-'));
        for (quint32 s = range.first().toUInt(); s <= range.last().toUInt(); ++s)
            list.push_back(s);
    }
    if (list.empty())
        for (quint32 s = 1; s <= DefaultSeeds; ++s)
            list.push_back(offset + s);
    return list;
}

// Control characters made visible in a failure's message.
std::string shown(QString text)
{
    text.replace(QLatin1Char('\t'), QStringLiteral("<TAB>"))
        .replace(QLatin1Char('\r'), QStringLiteral("<CR>"))
        .replace(QLatin1Char('\n'), QStringLiteral("<LF>"));
    return text.toStdString();
}

QString xmlEscaped(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
}

// Text for a document that qorx mo save reads: a carriage return as a reference, since an XML
// reader turns a raw one into a line feed.
QString typedInDocument(const QString& text)
{
    return xmlEscaped(text).replace(QLatin1Char('\r'), QStringLiteral("&#13;"));
}

// Whether `text` holds each of `literals` (in the form `form` gives it), each after the one
// before.
::testing::AssertionResult holdsInOrder(const QString& text, const QStringList& literals,
                                        const std::function<QString(const QString&)>& form)
{
    qsizetype from = 0;
    for (const QString& literal : literals) {
        const qsizetype at = text.indexOf(form(literal), from);
        if (at < 0)
            return ::testing::AssertionFailure() << shown(form(literal)) << " is missing from\n"
                                                 << shown(text);
        from = at + form(literal).size();
    }
    return ::testing::AssertionSuccess();
}

QString textOf(const std::map<QString, QString>& texts, const QString& name)
{
    const auto found = texts.find(name);
    return found == texts.end() ? QString() : found->second;
}

// The text between the first `begin` and the `end` after it.
QString between(const QString& text, const QString& begin, const QString& end)
{
    const qsizetype start = text.indexOf(begin);
    if (start < 0)
        return QString();
    const qsizetype stop = text.indexOf(end, start + begin.size());
    return text.mid(start, stop < 0 ? -1 : stop - start);
}

// The texts of a document of qorx mo read: each rule by its element's name, each main query by
// its source.
struct StoredTexts
{
    std::map<QString, QString> rules;
    std::map<QString, QString> queries;
};

StoredTexts storedTexts(const QString& document)
{
    StoredTexts texts;
    QXmlStreamReader xml(document);
    bool inDump = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("DUMP"))
            inDump = true;
        else if (xml.isEndElement() && xml.name() == QLatin1String("DUMP"))
            inDump = false;
        else if (xml.isStartElement() && xml.name() == QLatin1String("QUERY")) {
            const QString source = xml.attributes().value(QLatin1String("ST")).toString();
            texts.queries[source] = xml.readElementText();
        } else if (xml.isStartElement() && inDump) {
            const QString field = xml.name().toString();
            texts.rules[field] = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return texts;
}

void writeText(const QString& path, const QString& text, bool utf8 = true)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(utf8 ? text.toUtf8() : text.toLatin1());
}

QString fieldName(const char* prefix, int k)
{
    return QString::fromLatin1(prefix) + QString::number(k + 1).rightJustified(2, QLatin1Char('0'));
}

// The items of the legacy source: the sample's three (unit PCS) and items of other units, one
// of them a unit the conversion code does not know and one in another letter case.
const std::pair<const char*, const char*> AddedItems[] = {
    {"WIRE-CU-2", "KG"}, {"BOX-SET-1", "BOX"}, {"GLUE-50", "pcs"}, {"SAND-KG", "KG"}};

// The samples' two profiles: 1 (target-ERP source, object tdsls400 over ldord001) and 2 (legacy
// source, object tcibd001 over the legacy items), each object given text fields p01, p02 ... of
// 200 characters that the rules write.
class RuleTextProperty : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString sample = temp.file(QStringLiteral("sample.db"));
        const QString made = qorx::test::makeTargetSample(Samples, sample, temp.file(QStringLiteral("erp6")));
        ASSERT_TRUE(made.isEmpty()) << made.toStdString();
        auto legacy = qorx::db::Connection::open(source, qorx::db::OpenMode::CreateIfMissing);
        qorx::test::execSampleFile(*legacy, Samples + QStringLiteral("/legacy/source.sql"));
        QString prices = qorx::readLatin1File(Samples + QStringLiteral("/legacy/item_prices.csv"));
        for (const auto& [item, unit] : AddedItems) {
            legacy->exec(QStringLiteral("insert into items (item_no, description, unit) values (?, ?, ?)"),
                         {QString::fromLatin1(item), QString::fromLatin1(item), QString::fromLatin1(unit)});
            prices += QString::fromLatin1(item) + QStringLiteral(",2003-01-01,1.00,EUR\n");
        }
        writeText(QDir(xml()).filePath(QStringLiteral("item_prices.csv")), prices);
        const QString finished =
            qorx::test::finishSampleProfiles(Samples, sample, source, temp.path(), connection());
        ASSERT_TRUE(finished.isEmpty()) << finished.toStdString();
        addTextFields(QStringLiteral("ERP6"), {"tc", "ibd", "001"}, "p", 8);
        addTextFields(QStringLiteral("TGT"), {"td", "sls", "400"}, "t", 3);
    }

    void addTextFields(const QString& application, const QStringList& table, const char* prefix, int first)
    {
        auto& c = connection();
        c.exec(QStringLiteral("insert into zqddi220 (appl, cpac, cdom, type, leng, lene, digb, diga, divf) "
                              "values (?, 'tc', 'text', 'S', ?, 0, 0, 0, 0)"),
               {application, TextLength});
        for (int k = 0; k < FieldsPerObject; ++k)
            c.exec(QStringLiteral(
                       "insert into zqddi150 (appl, cpac, cmod, flno, fdnm, fdno, comb, cdom, dept, mand, "
                       "dsca) values (?, ?, ?, ?, ?, ?, 'N', 'tctext', 0, 'N', 'Text')"),
                   QVariantList{application} + QVariantList{table[0], table[1], table[2]} +
                       QVariantList{fieldName(prefix, k), first + k});
    }

    QString xml() const { return temp.file(QStringLiteral("legacy-xml")); }
    QStringList object(const char* profile, const char* code, const char* user) const
    {
        return {"--repo", repoString(), "--profile", profile, "--object", code, "--user", user};
    }
    QString read(const QStringList& target)
    {
        const HostRun read = runQorx(QStringList{"mo", "read"} + target);
        EXPECT_EQ(read.rc, 0) << read.err.toStdString();
        return read.out;
    }
    void save(const QStringList& target, const QString& document)
    {
        const QString file = temp.file(QStringLiteral("edited.xml"));
        writeText(file, document);
        const HostRun saved = runQorx(QStringList{"mo", "save"} + target + QStringList{file});
        ASSERT_EQ(saved.rc, 0) << saved.err.toStdString();
    }
    QString program(const QString& name) const
    {
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    }

    qorx::test::TempDir temp;
    const QString source = temp.file(QStringLiteral("legacy.db"));
};

} // namespace

namespace {

// A text as a document escapes it twice (the generators' documents hold rule and query texts
// escaped once more than their XML needs): "&", "<", ">" and, with `quotes`, the double quote.
QString escapedTwice(const QString& text, bool quotes)
{
    QString once = xmlEscaped(text);
    if (quotes)
        once.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return QString(once).replace(QLatin1Char('&'), QStringLiteral("&amp;"));
}

QString asTyped(const QString& literal)
{
    return literal;
}

// A select of a legacy script is a string of the script: its double quotes doubled.
QString inScriptString(const QString& literal)
{
    return QString(literal).replace(QLatin1Char('"'), QStringLiteral("\"\""));
}

// The elements of a document of qorx mo read that give the fields their rules.
template <typename Rule> QString ruleElements(const std::vector<Rule>& rules, const char* prefix)
{
    QString elements;
    for (size_t k = 0; k < rules.size(); ++k)
        elements += QStringLiteral("<%1 TYPE=\"%2\" TEXT=\"\">%3</%1>")
                        .arg(fieldName(prefix, int(k)), QString::number(rules[k].type),
                             typedInDocument(rules[k].text));
    return elements;
}

// Each field's rule as qorx mo read gives it back, byte for byte.
template <typename Rule>
void expectStoredRules(const StoredTexts& stored, const std::vector<Rule>& rules, const char* prefix)
{
    for (size_t k = 0; k < rules.size(); ++k)
        EXPECT_EQ(shown(textOf(stored.rules, fieldName(prefix, int(k)))), shown(rules[k].text))
            << fieldName(prefix, int(k)).toStdString();
}

// Each field's literals inside its element of a generated document, in the form `form` gives.
template <typename Rule>
void expectDocumentRules(const QString& document, const std::vector<Rule>& rules, const char* prefix,
                         const std::function<QString(const QString&)>& form)
{
    for (size_t k = 0; k < rules.size(); ++k) {
        const QString element = fieldName(prefix, int(k)).toUpper();
        EXPECT_TRUE(holdsInOrder(between(document, QLatin1Char('<') + element + QStringLiteral(" TYPE"),
                                         QStringLiteral("</") + element + QLatin1Char('>')),
                                 rules[k].literals, form))
            << "document's " << element.toStdString();
    }
}

template <typename Rule> void expectScriptLiterals(const QString& script, const std::vector<Rule>& rules)
{
    for (const Rule& rule : rules)
        for (const QString& literal : rule.literals)
            EXPECT_TRUE(script.contains(literal)) << shown(literal) << " is missing from the script";
}

// The fields p01, p02 ... of each line of a legacy data file, by the line's item.
std::map<QString, QStringList> writtenRows(const QString& dataFile)
{
    std::map<QString, QStringList> rows;
    for (const QString& line :
         qorx::readLatin1File(dataFile).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList columns = line.split(QLatin1Char('~'));
        rows[columns.value(0).trimmed()] = columns.mid(7, FieldsPerObject);
    }
    return rows;
}

// One seed of the legacy road: the items' descriptions, the main query that selects some of them
// by their descriptions, and a rule for each field.
struct LegacyRound
{
    std::map<QString, const Item*> selected;
    Filter filter;
    std::vector<LegacyRule> rules;
};

class LegacyRuleTextProperty : public RuleTextProperty
{
protected:
    void SetUp() override
    {
        RuleTextProperty::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        legacy = qorx::db::Connection::open(source);
        qorx::db::Rows rows = legacy->query(QStringLiteral("select item_no, unit from items order by rowid"));
        while (rows.next())
            items.push_back({rows.value(0).toString(), QString(), rows.value(1).toString()});
    }

    LegacyRound round(Random& random)
    {
        LegacyRound round;
        QStringList chosen;
        for (size_t k = 0; k < items.size(); ++k) {
            items[k].description = literalText(random, 24) + QStringLiteral(" #") + QString::number(k);
            legacy->exec(QStringLiteral("update items set description = ? where item_no = ?"),
                         {items[k].description, items[k].itemNo});
            if (random.chance(60)) {
                chosen << items[k].description;
                round.selected[items[k].itemNo] = &items[k];
            }
        }
        round.filter = legacyFilter(random, chosen);
        for (int k = 0; k < FieldsPerObject; ++k)
            round.rules.push_back(legacyRule(random, fieldName("p", k)));
        return round;
    }

    // The script of the object, generated from its document; the document's literals checked.
    QString documentAndScript(const LegacyRound& round)
    {
        QDir(xml() + QStringLiteral("/tcibd")).removeRecursively();
        const HostRun written = runQorx({"generate-legacy-xml", "--repo", repoString(), "--profile", "2",
                                         "--objects", "tcibd001", "--out", xml()});
        EXPECT_EQ(written.rc, 0) << written.out.toStdString() << written.err.toStdString();
        const HostRun plain =
            runQorx({"legacy-file", "decipher", xml() + QStringLiteral("/tcibd/xtcibd0010")});
        EXPECT_EQ(plain.rc, 0) << plain.err.toStdString();
        const auto inDocument = [](const QString& l) { return escapedTwice(l, true); };
        EXPECT_TRUE(holdsInOrder(between(plain.out, QStringLiteral("<ITEMS><S>"), QStringLiteral("</S>")),
                                 round.filter.literals, inDocument))
            << "document's query";
        expectDocumentRules(plain.out, round.rules, "p", inDocument);

        QDir(scripts()).removeRecursively();
        const HostRun generated = runQorx({"generate-legacy-scripts", "--xml", xml(), "--out", scripts(),
                                           "--driver", "SQLL2", "--separator", "~"});
        EXPECT_EQ(generated.rc, 0) << generated.out.toStdString() << generated.err.toStdString();
        return qorx::readLatin1File(scripts() + QStringLiteral("/tcibd001.vbs"));
    }

    // Runs the script: each record the query selects gets in each field the value of its rule.
    void expectRows(const LegacyRound& round)
    {
        const QString data = temp.file(QStringLiteral("run"));
        QDir(data).removeRecursively();
        const HostRun run = runQorx(
            {"run-script", scripts() + QStringLiteral("/tcibd001.vbs"), "--data", xml(), "--out", data});
        ASSERT_EQ(run.rc, 0) << run.out.toStdString() << run.err.toStdString();
        std::map<QString, QStringList> rows = writtenRows(data + QStringLiteral("/tcibd001.dat"));
        EXPECT_EQ(rows.size(), round.selected.size());
        for (const auto& [itemNo, item] : round.selected)
            for (size_t k = 0; k < round.rules.size(); ++k)
                EXPECT_EQ(shown(rows[itemNo].value(int(k))),
                          shown(fieldValue(round.rules[k].value(*item), TextLength)))
                    << itemNo.toStdString() << " " << fieldName("p", int(k)).toStdString() << ", rule\n"
                    << shown(round.rules[k].text);
    }

    QString scripts() const { return temp.file(QStringLiteral("legacy-scripts")); }

    std::shared_ptr<qorx::db::Connection> legacy;
    std::vector<Item> items;
};

// Legacy rules over the items (an If/ElseIf chain, a Select Case, a one-line If or an expression,
// lookups in their conditions and values) and a main query that selects the items by their
// descriptions: the stored texts, the document and the script keep every literal, and each
// record the query selects gets in each field the value the rule gives it.
TEST_P(LegacyRuleTextProperty, LegacyRulesKeepTheirLiteralsAndWriteTheValuesTheyGive)
{
    const QStringList target = object("2", "tcibd001", "legacy");
    const QString original = read(target);
    const QString query =
        QStringLiteral("<QUERY ST=\"zqtblitems\" TEXT=\"\">select * from items&#13;\nselectdo");
    ASSERT_TRUE(original.contains(query)) << original.toStdString();
    for (const quint32 seed : seeds(0)) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random random(seed);
        const LegacyRound round = this->round(random);
        QString document = original;
        document.replace(QStringLiteral("</DUMP>"),
                         ruleElements(round.rules, "p") + QStringLiteral("</DUMP>"));
        document.replace(query,
                         QStringLiteral("<QUERY ST=\"zqtblitems\" TEXT=\"\">select * from items where ") +
                             typedInDocument(round.filter.text) + QStringLiteral("&#13;\nselectdo"));
        save(target, document);
        if (HasFatalFailure())
            return;
        const StoredTexts stored = storedTexts(read(target));
        expectStoredRules(stored, round.rules, "p");
        EXPECT_TRUE(holdsInOrder(textOf(stored.queries, QStringLiteral("zqtblitems")), round.filter.literals,
                                 asTyped))
            << "stored query";

        const QString script = documentAndScript(round);
        if (HasFailure())
            return;
        EXPECT_TRUE(holdsInOrder(script, round.filter.literals, inScriptString)) << "script's query";
        expectScriptLiterals(script, round.rules);
        expectRows(round);
    }
}

class TargetRuleTextProperty : public RuleTextProperty
{
protected:
    // The document and the script of the object; the document passes xmlcheck, the script the
    // stand-in compile.
    std::pair<QString, QString> documentAndScript()
    {
        const QString docs = temp.file(QStringLiteral("target-xml"));
        const QString scripts = temp.file(QStringLiteral("target-scripts"));
        QDir(docs).removeRecursively();
        QDir(scripts).removeRecursively();
        QDir().mkpath(docs);
        const HostRun generated = runQorx({"generate-xml", "--repo", repoString(), "--profile", "1",
                                           "--objects", "tdsls400", "--option", "5", "--out", docs});
        EXPECT_EQ(generated.rc, 0) << generated.out.toStdString() << generated.err.toStdString();
        const QString documentFile = docs + QStringLiteral("/tdsls/xtdsls4000.XML");
        QProcess check;
        check.start(program(QStringLiteral("xmlcheck")), {"--encoding", "ISO-8859-1", documentFile});
        EXPECT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();

        const HostRun scripted = runQorx({"generate-scripts", "--xml", docs, "--out", scripts});
        EXPECT_EQ(scripted.rc, 0) << scripted.out.toStdString() << scripted.err.toStdString();
        const QString scriptFile = scripts + QStringLiteral("/tdsls/pdllftdsls4000");
        writeText(scripts + QStringLiteral("/ListOfScripts"),
                  scriptFile + QStringLiteral("|/u/conv/pdllftdsls4000\r\n"));
        writeText(scripts + QStringLiteral("/mscripts"), QString());
        QProcess compile;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QORX_SERVER_FOLDER"), temp.file(QStringLiteral("server")));
        compile.setProcessEnvironment(env);
        compile.start(program(QStringLiteral("ozqgctobjectgen")), {"0", scripts, "/u/conv", "0", "0"});
        EXPECT_TRUE(compile.waitForFinished(60000));
        EXPECT_EQ(compile.exitCode(), 0) << compile.readAllStandardError().toStdString();
        return {qorx::readLatin1File(documentFile), qorx::readLatin1File(scriptFile)};
    }
};

// Target-ERP rules over the orders (an expression or an if/else, "|" comments) and a main query
// with literals of both kinds: the stored texts, the document and the script keep every literal.
TEST_P(TargetRuleTextProperty, TargetRulesAndQueriesKeepTheirLiterals)
{
    const QStringList target = object("1", "tdsls400", "demo");
    const QString original = read(target);
    const QString query = QStringLiteral("from ldord001 a&#13;\n");
    ASSERT_TRUE(original.contains(query)) << original.toStdString();
    for (const quint32 seed : seeds(1000)) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random random(seed);
        const Filter filter = targetFilter(random);
        std::vector<TargetRule> rules;
        for (int k = 0; k < FieldsPerObject; ++k)
            rules.push_back(targetRule(random, fieldName("t", k)));
        QString document = original;
        document.replace(QStringLiteral("</DUMP>"), ruleElements(rules, "T") + QStringLiteral("</DUMP>"));
        document.replace(query, QStringLiteral("from ldord001 a where ") + typedInDocument(filter.text) +
                                    QStringLiteral("&#13;\n"));
        save(target, document);
        if (HasFatalFailure())
            return;
        const StoredTexts stored = storedTexts(read(target));
        expectStoredRules(stored, rules, "T");
        EXPECT_TRUE(
            holdsInOrder(textOf(stored.queries, QStringLiteral("ldord001")), filter.literals, asTyped))
            << "stored query";

        const auto [written, script] = documentAndScript();
        // A main query is escaped once more than the text, a rule as the text is.
        EXPECT_TRUE(holdsInOrder(written, filter.literals, [](const QString& l) {
            return escapedTwice(l, false);
        })) << "document's query";
        expectDocumentRules(written, rules, "T", xmlEscaped);
        EXPECT_TRUE(holdsInOrder(script, filter.literals, asTyped)) << "script's query";
        expectScriptLiterals(script, rules);
    }
}

} // namespace

QORX_INSTANTIATE_REPOSITORY_TEST(LegacyRuleTextProperty);
QORX_INSTANTIATE_REPOSITORY_TEST(TargetRuleTextProperty);
