/*
 * Checks how mapping objects of legacy applications are read into an XML document, edited and
 * saved back. The repository tests store one profile with its object, query, rules and field
 * lists, then drive the reader and the saver by property and method name, as late-bound
 * components: properties first, then the call, then the result or error property. One expected
 * document, with a single rule left open, serves both the plain read and the read after a save.
 * The tests at the end need no repository; they check the flat file endings, the component
 * registration and the XML builder directly.
 */
#include "MoFixture.h"

#include "ComponentRegistry.h"
#include "LgyMappingObjectReader.h"
#include "TestRepository.h"
#include "db/Varbinary.h"

#include <gtest/gtest.h>

using namespace qorx;
using test::mo::insert;

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString XmlCrLf = QStringLiteral("&#13;\n"); // a stored CR LF as the document text carries it
// Nulls that still carry a column type, unlike a default QVariant, which has none.
const QVariant NullText = QVariant(QMetaType::fromType<QString>());
const QVariant NullInt = QVariant(QMetaType::fromType<int>());

// Profile 20 converts the legacy application LGYSRC (a table and a flat file) into the legacy
// target LGYTGT; its one object is the target table CUSTOMER_MASTER, names in mixed case.
void buildLegacyFixture(db::Connection& c)
{
    // The source and target application names here decide which zqlgy150 rows belong to each side
    // of the profile.
    insert(c, "zqmap100", "mprf sapp tapp vers rele cust scme deph",
           {20, QStringLiteral("LGYSRC"), QStringLiteral("LGYTGT"), QStringLiteral("L100"),
            QStringLiteral("b1"), QStringLiteral("cus1"), QStringLiteral("N"), 0});
    // The user the reader and the saver run as, with profile 20 as the default; name and default
    // are stored in binary form.
    insert(c, "zqusr100", "usrn name defa",
           {db::varbinary::fromText(QStringLiteral("Lena")), QStringLiteral("Lena"),
            db::varbinary::fromInt(20)});
    // The seven key values shared by the object and its query, rule and function rows. They are
    // put in front of each row's own values, so every column list below has to begin with the same
    // seven columns in this order.
    const QVariantList key = {20,
                              QStringLiteral("L100"),
                              QStringLiteral("b1"),
                              QStringLiteral("cus1"),
                              QStringLiteral("zq"),
                              QStringLiteral("tbl"),
                              QStringLiteral("CUSTOMER_MASTER")};
    // The source list names one table and one flat file, so a single read covers both kinds.
    insert(c, "zqmap120", "mprf vers rele cust tcpac tcmod tflno prtx stat vari stbl txtn isms",
           key + QVariantList{QStringLiteral("pre"), QStringLiteral("M"), QStringLiteral("long n"),
                              QStringLiteral("CUSTOMERS,Orders.csv"), NullText, 0});
    // The line break is stored as CR LF, so the document has to show it as a character reference
    // followed by a line feed.
    const QString s = QStringLiteral("select o.*") + CrLf + QStringLiteral("from Orders o");
    // The query is stored in three parts told apart by icod: S for the select, D for the lines run
    // per record, X for what follows. The reader joins them as S, selectdo, D, endselect, X, one
    // per line.
    insert(c, "zqmap130", "mprf vers rele cust tcpac tcmod tflno scpac scmod sflno icod qury txtn",
           key + QVariantList{QStringLiteral("zq"), QStringLiteral("fil"), QStringLiteral("Orders.csv"),
                              QStringLiteral("S"), s, NullText});
    // The two blanks after the equals sign are deliberate test data: the expected document keeps
    // both.
    insert(c, "zqmap130", "mprf vers rele cust tcpac tcmod tflno scpac scmod sflno icod qury txtn",
           key + QVariantList{QStringLiteral("zq"), QStringLiteral("fil"), QStringLiteral("Orders.csv"),
                              QStringLiteral("D"), QStringLiteral("var.Amount =  o.Amount"), NullText});
    insert(c, "zqmap130", "mprf vers rele cust tcpac tcmod tflno scpac scmod sflno icod qury txtn",
           key + QVariantList{QStringLiteral("zq"), QStringLiteral("fil"), QStringLiteral("Orders.csv"),
                              QStringLiteral("X"), QStringLiteral("z"), NullText});
    insert(c, "zqmap140", "mprf vers rele cust tcpac tcmod tflno dnum fdnm mrul type stat txtn",
           key + QVariantList{1, QStringLiteral("CustName"), QStringLiteral("o.Name"), 0, QStringLiteral("A"),
                              NullText});
    // Parentheses are not allowed in an element name, so Amount(2) appears in the document as
    // Amount__2 and has to become Amount(2) again on saving. It is inserted after CustName but
    // expected before it, so the document does not follow the order of insertion.
    insert(c, "zqmap140", "mprf vers rele cust tcpac tcmod tflno dnum fdnm mrul type stat txtn",
           key + QVariantList{1, QStringLiteral("Amount(2)"), QStringLiteral("o.Amount * 2"), 0,
                              QStringLiteral("A"), NullText});
    insert(c, "zqmap160", "mprf vers rele cust tcpac tcmod tflno func txtn",
           key + QVariantList{QStringLiteral("function f()"), NullText});

    // Columns that may be null are QVariant, so one table can mix values and typed nulls.
    struct Field
    {
        const char* appl;
        const char* module;
        const char* table;
        QVariant seqn;
        QVariant flna;
        QVariant dsca;
        QVariant dtyp;
        QVariant nrdl, spos, epos;
    };
    // Sequence numbers 1 and 4 leave a gap on purpose: FNo and No must show the stored number, not
    // the position. The nulls show the defaults: no description becomes a dash, no type an empty
    // text, no decimals or positions 0.
    const Field fields[] = {
        {"LGYTGT", "tbl", "CUSTOMER_MASTER", 1, QStringLiteral("CustName"),
         QStringLiteral("Customer name, full"), QStringLiteral("S"), NullInt, 1, 30},
        {"LGYTGT", "tbl", "CUSTOMER_MASTER", 4, QStringLiteral("Amount"), NullText, NullText, 2, 31, 40},
        // Neither the other letter case of the table nor the other application belongs to it.
        {"LGYTGT", "tbl", "customer_master", 1, QStringLiteral("Decoy"), NullText, NullText, NullInt, NullInt,
         NullInt},
        {"LGYSRC", "tbl", "CUSTOMER_MASTER", 1, QStringLiteral("Decoy"), NullText, NullText, NullInt, NullInt,
         NullInt},
        {"LGYSRC", "tbl", "CUSTOMERS", 1, QStringLiteral("Name"), QStringLiteral("Name"), QStringLiteral("A"),
         0, 1, 20},
        {"LGYSRC", "fil", "Orders.csv", 1, QStringLiteral("OrderId"), QStringLiteral("Id"),
         QStringLiteral("N"), 0, NullInt, NullInt},
        {"LGYSRC", "fil", "Orders.csv", 2, QStringLiteral("Amount"), QStringLiteral("Amount"),
         QStringLiteral("N"), 2, NullInt, NullInt},
        {"LGYSRC", "fil", "DATA.TXT", 1, QStringLiteral("Line"), QStringLiteral("Line"), QStringLiteral("A"),
         0, 1, 80},
        {"LGYSRC", "tbl", "DATACSV", 1, QStringLiteral("Col"), QStringLiteral("Col"), QStringLiteral("A"), 0,
         1, 5},
    };
    for (const Field& f : fields)
        insert(c, "zqlgy150", "appl cpac cmod flno seqn flna dsca dtyp nrdl spos epos",
               {QString::fromLatin1(f.appl), QStringLiteral("zq"), QString::fromLatin1(f.module),
                QString::fromLatin1(f.table), f.seqn, f.flna, f.dsca, f.dtyp, f.nrdl, f.spos, f.epos});
}

// The document of the fixture's object, assembled from the element and attribute names of the
// mapping-object XML and its legacy table elements.
QString expectedDocument(const QString& amountRule)
{
    // Only the rule of Amount(2) varies, so the same text can be expected before and after an
    // edit. The target's fields come before those of the sources, and the sources stand in the
    // order of the object's source list.
    return QStringLiteral("<zqtblCUSTOMER_MASTER>"
                          "<PREC TEXT=\"\">pre</PREC><SRCTBL>CUSTOMERS,Orders.csv</SRCTBL><VAR>long n</VAR>"
                          "<QUERY ST=\"zqfilOrders.csv\" TEXT=\"\">select o.*") +
           XmlCrLf + QStringLiteral("from Orders o") + XmlCrLf + QStringLiteral("selectdo") + XmlCrLf +
           QStringLiteral("var.Amount =  o.Amount") + XmlCrLf + QStringLiteral("endselect") + XmlCrLf +
           QStringLiteral("z</QUERY>"
                          "<DUMP No=\"1\" TT=\"zqtblCUSTOMER_MASTER\"><Amount__2 TYPE=\"0\" TEXT=\"\">") +
           amountRule +
           QStringLiteral(
               "</Amount__2><CustName TYPE=\"0\" TEXT=\"\">o.Name</CustName></DUMP>"
               "<FUNCTIONS>function f()</FUNCTIONS>"
               "<TARTAB><zqtblCUSTOMER_MASTER>"
               "<CustName FNo=\"1\" No=\"1\" DSCA=\"Customer name, full\" TYPE=\"S\" NRDL=\"0\" SPOS=\"1\" "
               "EPOS=\"30\"/>"
               "<Amount FNo=\"4\" No=\"4\" DSCA=\"-\" TYPE=\"\" NRDL=\"2\" SPOS=\"31\" EPOS=\"40\"/>"
               "</zqtblCUSTOMER_MASTER></TARTAB>"
               "<SRCTAB><zqtblCUSTOMERS>"
               "<Name FNo=\"1\" No=\"1\" DSCA=\"Name\" TYPE=\"A\" NRDL=\"0\" SPOS=\"1\" EPOS=\"20\"/>"
               "</zqtblCUSTOMERS><zqfilOrders.csv>"
               "<OrderId FNo=\"1\" No=\"1\" DSCA=\"Id\" TYPE=\"N\" NRDL=\"0\" SPOS=\"0\" EPOS=\"0\"/>"
               "<Amount FNo=\"2\" No=\"2\" DSCA=\"Amount\" TYPE=\"N\" NRDL=\"2\" SPOS=\"0\" EPOS=\"0\"/>"
               "</zqfilOrders.csv></SRCTAB>"
               "</zqtblCUSTOMER_MASTER>");
}

class LegacyMappingObjects : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        test::RepositoryTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be checked here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        buildLegacyFixture(connection());
    }

    // Hands back a reader that is set up but has not read yet, so a test can call GetMOXML itself
    // and expect it to fail. The caller owns it.
    std::unique_ptr<QObject> reader(bool legacyTarget, bool legacySource)
    {
        auto r = ComponentRegistry::instance().create(QStringLiteral("ZelkLGYMappingObjects.MappingObject"));
        // The two flags choose for each side whether its fields come from the legacy table or from
        // the dictionary tables.
        late::setProperty(r.get(), QStringLiteral("LegacyTarget"), legacyTarget);
        late::setProperty(r.get(), QStringLiteral("LegacySource"), legacySource);
        late::setProperty(r.get(), QStringLiteral("ConnectionString"), repoString());
        late::setProperty(r.get(), QStringLiteral("MOProfile"), 20);
        // The object's name is package, module and table run together: zq, tbl and
        // CUSTOMER_MASTER.
        late::setProperty(r.get(), QStringLiteral("MOName"), QStringLiteral("zqtblCUSTOMER_MASTER"));
        late::setProperty(r.get(), QStringLiteral("User"), QStringLiteral("Lena"));
        return r;
    }

    QString read(bool legacyTarget = true, bool legacySource = true)
    {
        auto r = reader(legacyTarget, legacySource);
        const bool ok = late::call(r.get(), QStringLiteral("GetMOXML")).toBool();
        // An EXPECT because the fatal ASSERT macros need a function returning void. After a
        // failure the text is still returned, and the caller's comparison fails as well.
        EXPECT_TRUE(ok) << late::property(r.get(), QStringLiteral("MOError")).toString().toStdString();
        return late::property(r.get(), QStringLiteral("MOXML")).toString();
    }

    void setStbl(const QString& stbl)
    {
        // Filters by profile alone, which is enough because profile 20 has a single object.
        connection().exec(QStringLiteral("update zqmap120 set stbl = ? where mprf = 20"), {stbl});
    }

    // One text per row with the values joined by bars; a null shows as an empty value.
    QStringList rows(const QString& sql)
    {
        QStringList out;
        db::Rows r = connection().query(sql);
        while (r.next()) {
            QStringList values;
            for (int i = 0; i < r.columnCount(); ++i)
                values << r.value(i).toString();
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
};

TEST_P(LegacyMappingObjects, ReadsLegacyTablesAndFlatFilesKeepingLetterCase)
{
    // Compared as std::string, so a mismatch prints both documents as text.
    EXPECT_EQ(read().toStdString(), expectedDocument(QStringLiteral("o.Amount * 2")).toStdString());
}

// Goes the whole way round: read, change one rule, save, look at the tables, read again.
TEST_P(LegacyMappingObjects, SavesBackUnderTheWholeTablePartAndReadsTheSame)
{
    // The replaced text occurs only in the rule of Amount(2); the query holds o.Amount without the
    // factor, so it stays as it was.
    const QString edited = read().replace(QStringLiteral("o.Amount * 2"), QStringLiteral("o.Amount * 3"));
    auto saver = ComponentRegistry::instance().create(QStringLiteral("ZelkLGYMappingObjects.UpdateMO"));
    late::setProperty(saver.get(), QStringLiteral("ConnectionString"), repoString());
    late::setProperty(saver.get(), QStringLiteral("MigrationProfile"), 20);
    late::setProperty(saver.get(), QStringLiteral("User"), QStringLiteral("Lena"));
    late::setProperty(saver.get(), QStringLiteral("MappingObjectName"),
                      QStringLiteral("zqtblCUSTOMER_MASTER"));
    // The saver gets its connection, profile, user and object name along with the edited document
    // before the call; the save takes all of them from these properties.
    late::setProperty(saver.get(), QStringLiteral("MappingObject"), edited);
    ASSERT_TRUE(late::call(saver.get(), QStringLiteral("SaveMappingObject")).toBool())
        << late::property(saver.get(), QStringLiteral("MappingObjectError")).toString().toStdString();

    // Both rules have to be there, the changed one with its new text and the field name back in
    // its stored form. The order by fdnm makes the result independent of the order of saving.
    EXPECT_EQ(
        rows(QStringLiteral("select tcpac, tcmod, tflno, dnum, fdnm, mrul from zqmap140 order by fdnm")),
        (QStringList{QStringLiteral("zq|tbl|CUSTOMER_MASTER|1|Amount(2)|o.Amount * 3"),
                     QStringLiteral("zq|tbl|CUSTOMER_MASTER|1|CustName|o.Name")}));
    // The three query parts share one key, so distinct leaves one row; a part saved under a
    // shortened table name would add a second.
    EXPECT_EQ(rows(QStringLiteral("select distinct tcpac, tcmod, tflno, scpac, scmod, sflno from zqmap130")),
              (QStringList{QStringLiteral("zq|tbl|CUSTOMER_MASTER|zq|fil|Orders.csv")}));
    // The fixture leaves lusr unset, so Lena in that column shows that the saver wrote the row.
    EXPECT_EQ(rows(QStringLiteral("select tcpac, tcmod, tflno, prtx, stbl, vari, lusr from zqmap120")),
              (QStringList{QStringLiteral("zq|tbl|CUSTOMER_MASTER|pre|CUSTOMERS,Orders.csv|long n|Lena")}));
    EXPECT_EQ(rows(QStringLiteral("select tcpac, tcmod, tflno, func from zqmap160")),
              (QStringList{QStringLiteral("zq|tbl|CUSTOMER_MASTER|function f()")}));

    EXPECT_EQ(read().toStdString(), expectedDocument(QStringLiteral("o.Amount * 3")).toStdString());
}

TEST_P(LegacyMappingObjects, SourceListEntriesBecomeTableOrFileCodes)
{
    // Two names with a flat file ending, two without, and one that has no fields stored. DATACSV
    // ends in the letters of a file type but has no dot, so it counts as a table.
    setStbl(QStringLiteral("CUSTOMERS,Orders.csv,DATA.TXT,DATACSV,MISSING"));
    const QString xml = read();
    // The search starts at the source section, so that a match earlier in the document cannot
    // count.
    const qsizetype at = xml.indexOf(QStringLiteral("<SRCTAB>"));
    ASSERT_GE(at, 0);
    QStringList tables;
    // Each code gives 1 when found after that point and 0 otherwise, since indexOf returns -1 for
    // no match. A failure such as 1101 therefore tells which entry is missing.
    for (const QString& code : {QStringLiteral("zqtblCUSTOMERS"), QStringLiteral("zqfilOrders.csv"),
                                QStringLiteral("zqfilDATA.TXT"), QStringLiteral("zqtblDATACSV")})
        tables << QString::number(xml.indexOf(QLatin1Char('<') + code + QLatin1Char('>'), at) > at);
    EXPECT_EQ(tables.join(QString()), QStringLiteral("1111"));
    EXPECT_FALSE(xml.contains(QLatin1String("<zqtblMISSING"))) << "a table without fields adds nothing";
}

TEST_P(LegacyMappingObjects, FieldNameMetTwiceFailsTheFieldStep)
{
    // A second OrderId under another sequence number. The fields of a table are keyed by name, so
    // the repeat has to fail the read instead of replacing the first.
    insert(connection(), "zqlgy150", "appl cpac cmod flno seqn flna",
           {QStringLiteral("LGYSRC"), QStringLiteral("zq"), QStringLiteral("fil"),
            QStringLiteral("Orders.csv"), 3, QStringLiteral("OrderId")});
    auto r = reader(true, true);
    EXPECT_FALSE(late::call(r.get(), QStringLiteral("GetMOXML")).toBool());
    const QString error = late::property(r.get(), QStringLiteral("MOError")).toString();
    // Only the end of the error is compared, from the separator on: the message names the step and
    // the table, while the text in front of it is left open.
    EXPECT_TRUE(
        error.endsWith(QStringLiteral(";\r\nSource Fields could not be obtained for Table Orders.csv")))
        << error.toStdString();
}

TEST_P(LegacyMappingObjects, StandardSidesKeepTheirCaseToo)
{
    // With both flags off the target side is read from the dictionary tables, names unchanged.
    insert(connection(), "zqddi150", "appl cpac cmod flno fdnm fdno comb cdom dept mand dsca",
           {QStringLiteral("LGYTGT"), QStringLiteral("zq"), QStringLiteral("tbl"),
            QStringLiteral("CUSTOMER_MASTER"), QStringLiteral("custNo"), 1, QStringLiteral("N"),
            QStringLiteral("tcno"), NullInt, QStringLiteral("Y"), QStringLiteral("No")});
    // The domain tcno of the field is looked up as package tc and domain no; type S and length 6
    // in the expected element come from this row.
    insert(connection(), "zqddi220", "appl cpac cdom type leng",
           {QStringLiteral("LGYTGT"), QStringLiteral("tc"), QStringLiteral("no"), QStringLiteral("S"), 6});
    // Without a source list there is no source section, so the document can be checked by its end.
    // The null dept shows up there as DEP 0.
    setStbl(QString());
    const QString xml = read(false, false);
    EXPECT_TRUE(xml.endsWith(QStringLiteral(
        "<TARTAB><zqtblCUSTOMER_MASTER><custNo No=\"1\" DEP=\"0\" MAN=\"Y\" TYPE=\"S\" FNo=\"1\" DSCA=\"No\" "
        "LENG=\"6\" "
        "ADJU=\"N\" DOMAIN=\"tcno\" CASE=\"N\"/></zqtblCUSTOMER_MASTER></TARTAB></zqtblCUSTOMER_MASTER>")))
        << xml.toStdString();
}

// Legacy fields go to the document as read, or joined into items and split again where a value
// other than the description holds a comma; both ways give the elements the item rule describes.
TEST_P(LegacyMappingObjects, FieldValuesReachTheDocumentAsTheItemRuleSplitsThem)
{
    struct LegacyFieldRow
    {
        const char* name;
        const char* dsca;
        const char* dtyp;
    };
    // A case holds the object's source list, the field rows to store for its first entry and the
    // outcome.
    struct Case
    {
        const char* label;
        const char* sourceList;
        std::vector<LegacyFieldRow> fields;
        const char* expected; // the file's element under SRCTAB; empty when the read fails
    };
    // In the first case the values join to 1,Code,A,B,0,1,5. Splitting gives the last four, B, 0,
    // 1 and 5, to type, decimals and positions, and what remains after the number, Code,A, to the
    // description. A comma in the description alone does no harm, as the second case shows.
    const Case cases[] = {
        {"type holding a comma: the description takes what comes before the last four values",
         "Comma.csv",
         {{"Code", "Code", "A,B"}},
         "<zqfilComma.csv><Code FNo=\"1\" No=\"1\" DSCA=\"Code,A\" TYPE=\"B\" NRDL=\"0\" SPOS=\"1\" "
         "EPOS=\"5\"/></zqfilComma.csv>"},
        {"description holding commas and markup is kept whole and escaped",
         "Markup.csv",
         {{"Note", "a<b, & \"c\"", "A"}},
         "<zqfilMarkup.csv><Note FNo=\"1\" No=\"1\" DSCA=\"a&lt;b, &amp; &quot;c&quot;\" TYPE=\"A\" "
         "NRDL=\"0\" "
         "SPOS=\"1\" EPOS=\"5\"/></zqfilMarkup.csv>"},
        {"name outside ASCII keeps its letters",
         "Umlaut.csv",
         {{"Größe", "Size", "N"}},
         "<zqfilUmlaut.csv><Größe FNo=\"1\" No=\"1\" DSCA=\"Size\" TYPE=\"N\" NRDL=\"0\" SPOS=\"1\" "
         "EPOS=\"5\"/></zqfilUmlaut.csv>"},
        {"file listed twice lists its fields once",
         "Twice.csv,Twice.csv",
         {{"First", "One", "A"}, {"Second", "Two", "A"}},
         "<zqfilTwice.csv><First FNo=\"1\" No=\"1\" DSCA=\"One\" TYPE=\"A\" NRDL=\"0\" SPOS=\"1\" "
         "EPOS=\"5\"/>"
         "<Second FNo=\"2\" No=\"2\" DSCA=\"Two\" TYPE=\"A\" NRDL=\"0\" SPOS=\"1\" EPOS=\"5\"/>"
         "</zqfilTwice.csv>"},
        {"name that is no element name fails the source step", "Digit.csv", {{"9Lives", "Cat", "A"}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Only the first entry of the list gets rows. For the file listed twice they are stored
        // once, so a doubled field in the document could only come from the reader.
        const QString file = QString::fromUtf8(c.sourceList).section(QLatin1Char(','), 0, 0);
        int seqn = 0;
        // Rows of earlier cases stay in the table; the cases do not disturb each other because
        // each uses a file name of its own.
        for (const LegacyFieldRow& f : c.fields)
            insert(connection(), "zqlgy150", "appl cpac cmod flno seqn flna dsca dtyp nrdl spos epos",
                   {QStringLiteral("LGYSRC"), QStringLiteral("zq"), QStringLiteral("fil"), file, ++seqn,
                    QString::fromUtf8(f.name), QString::fromUtf8(f.dsca), QString::fromUtf8(f.dtyp), 0, 1,
                    5});
        setStbl(QString::fromUtf8(c.sourceList));
        // A new reader for each case, so no document or error text is carried over from the one
        // before.
        auto r = reader(true, true);
        const bool ok = late::call(r.get(), QStringLiteral("GetMOXML")).toBool();
        const QString error = late::property(r.get(), QStringLiteral("MOError")).toString();
        // An empty expectation marks a read that has to fail, here because an XML element name
        // cannot begin with a digit.
        if (*c.expected == 0) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(
                error.endsWith(QStringLiteral("Source Fields could not be obtained for Table ") + file))
                << error.toStdString();
            continue;
        }
        ASSERT_TRUE(ok) << error.toStdString();
        const QString xml = late::property(r.get(), QStringLiteral("MOXML")).toString();
        // The section's opening and closing tags are part of the comparison, so an extra table or
        // field beside the expected one fails too.
        EXPECT_TRUE(xml.contains(QStringLiteral("<SRCTAB>") + QString::fromUtf8(c.expected) +
                                 QStringLiteral("</SRCTAB>")))
            << xml.toStdString();
    }
}

QORX_INSTANTIATE_REPOSITORY_TEST(LegacyMappingObjects);

} // namespace

TEST(LegacyFlatFile, KnownByItsEnding)
{
    struct Case
    {
        const char* name;
        bool flat;
    };
    // The ending counts in any letter case and only at the very end: x.Txt is a file, while
    // DATA.CSV with a blank after it is not. The dot is required, but a name in front of it is
    // not, so .csv alone is a file.
    const Case cases[] = {{"CUSTOMERS", false}, {"Orders.csv", true}, {"DATA.TXT", true},
                          {"x.Txt", true},      {"DATA.CSV ", false}, {"DATACSV", false},
                          {"", false},          {".csv", true},       {"CSV.", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mo::LgyMappingObjectReader::isFlatFile(QString::fromLatin1(c.name)), c.flat);
    }
}

TEST(LegacyComponents, RegisteredUnderTheirClassNames)
{
    // The names are looked up as text, so a renamed registration would show only at run time; this
    // loop catches it.
    for (const char* name : {"ZelkLGYMappingObjects.MappingObject", "ZelkLGYMappingObjects.CreateXML",
                             "ZelkLGYMappingObjects.UpdateMO", "Qorx20LgyQueryParser.clsLgyQueryParser"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(ComponentRegistry::instance().create(QString::fromLatin1(name)), nullptr);
    }
    auto parser =
        ComponentRegistry::instance().create(QStringLiteral("Qorx20LgyQueryParser.clsLgyQueryParser"));
    // Goes one step past creation: the parser has to accept a plain select and give its FROM part
    // through the late-bound property.
    ASSERT_TRUE(late::call(parser.get(), QStringLiteral("ParseQuery"),
                           {QStringLiteral("select a.x from CUSTOMERS a")})
                    .toBool());
    EXPECT_TRUE(late::property(parser.get(), QStringLiteral("SelectFROMPart"))
                    .toString()
                    .contains(QLatin1String("CUSTOMERS")));
}

TEST(LegacyBuilder, LegacyTableNodeKeepsCommasOfTheDescriptionAndReusesTheTable)
{
    auto component = ComponentRegistry::instance().create(QStringLiteral("ZelkLGYMappingObjects.CreateXML"));
    // Names the root element; the table element of the same name is created below it.
    late::setProperty(component.get(), QStringLiteral("MappingObject"), QStringLiteral("zqtblT"));
    // One [name, item] pair each. Built with append: a braced list of a single QVariantList reads
    // as a copy of that list with some compilers and as a list holding it with others.
    QVariantList first, second;
    // An item is the number, the description, then type, decimals, start and end. The last four
    // are counted from the end, so in 4,Rate, per unit, net,N,2,5,9 all that lies between 4 and N
    // is the description, commas included.
    first.append(QVariant(QVariantList{QStringLiteral("Rate"), QStringLiteral("4,Rate, per unit, net,N,2,5,9")}));
    // The same field with a new number, a dash for the description and an empty type between two
    // commas.
    second.append(QVariant(QVariantList{QStringLiteral("Rate"), QStringLiteral("5,-,,0,0,0")}));
    ASSERT_TRUE(late::call(component.get(), QStringLiteral("CreateLegacyTableNode"),
                           {first, QStringLiteral("zqtblT"), true})
                    .toBool());
    EXPECT_EQ(late::property(component.get(), QStringLiteral("MappingObjectXML")).toString(),
              QStringLiteral(
                  "<zqtblT><SRCTAB><zqtblT><Rate FNo=\"4\" No=\"4\" DSCA=\"Rate, per unit, net\" TYPE=\"N\" "
                  "NRDL=\"2\" SPOS=\"5\" EPOS=\"9\"/></zqtblT></SRCTAB></zqtblT>"));
    // The second call for the same table has to replace its content: the document then holds one
    // Rate with number 5, not a second table or a second field.
    ASSERT_TRUE(late::call(component.get(), QStringLiteral("CreateLegacyTableNode"),
                           {second, QStringLiteral("zqtblT"), true})
                    .toBool());
    EXPECT_EQ(
        late::property(component.get(), QStringLiteral("MappingObjectXML")).toString(),
        QStringLiteral(
            "<zqtblT><SRCTAB><zqtblT><Rate FNo=\"5\" No=\"5\" DSCA=\"-\" TYPE=\"\" NRDL=\"0\" SPOS=\"0\" "
            "EPOS=\"0\"/></zqtblT></SRCTAB></zqtblT>"));
    // Blanks cannot stand in an element name, so the call reports false for this table name.
    EXPECT_FALSE(late::call(component.get(), QStringLiteral("CreateLegacyTableNode"),
                            {first, QStringLiteral("zq tbl bad name"), false})
                     .toBool());
}
