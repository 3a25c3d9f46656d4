/*
 * Turns a print request into one listing in two phases. generateScript first settles what is
 * printed: the profile, the development VRC and, for an M-script, the parent and child tables. It
 * then runs the section steps and appends their texts to the listing. The steps share two token
 * lists: the precondition collects the source tables that the main-query step goes through, and
 * precondition, main query and functions collect the numbers that the dumps step lists. Reads go
 * through queries() under a ConnectionScope, and a QorxError ends in fail() and a false return.
 */
#include "RulePrinter.h"

#include "PrinterQueries.h"
#include "QorxError.h"
#include "RepositoryKeys.h"
#include "Vb.h"
#include "db/Database.h"

namespace qorx::printrules {

namespace {

const QString kBar = QStringLiteral("|") + QString(78, u'*');
const QString kCheckout = QStringLiteral("checkout");
const QString kDocsYes = QStringLiteral("Yes");

// A Revision that is neither empty nor "checkout" names a revision: a 16-bit number, blanks
// around it allowed, a fraction rounded half to even.
qint32 revisionNumberOf(const QString& revision)
{
    const QString number = vb::Trim(revision);
    if (!ListingMarkup::isNumericWord(number))
        throw QorxError::runtime(err::TypeMismatch, QStringLiteral("GenerateScript"));
    // Half to even means that 2.5 gives 2 and 3.5 gives 4.
    return vb::CInt(number.toDouble());
}

} // namespace

RulePrinter::RulePrinter(Flavour flavour) : m_flavour(flavour) {}

RulePrinter::~RulePrinter() = default;

void RulePrinter::useConnection(std::shared_ptr<db::Connection> connection)
{
    // Takes precedence over the connection string and survives the end of an operation, since
    // ConnectionScope releases m_open alone. A null pointer goes back to the connection string.
    m_external = std::move(connection);
}

// Call it within a ConnectionScope: the scope's end is what closes a connection opened here.
db::Connection& RulePrinter::connection()
{
    if (m_external)
        return *m_external;
    // One connection serves a whole operation; it is released when the operation ends.
    if (!m_open)
        m_open = db::Connection::open(m_request.activeConnectionString);
    return *m_open;
}

// Copies the request into the key at the time of the call, so each read asks for a new object and
// sees a VRC or table code replaced just before. The result keeps a reference to the connection
// and must not outlive the operation's scope.
PrinterQueries RulePrinter::queries()
{
    ObjectKey key;
    key.profile = m_request.migrationProfile;
    key.version = m_request.version;
    key.release = m_request.release;
    key.customer = m_request.customer;
    key.package = m_request.packageName;
    key.module = m_request.moduleName;
    key.table = m_request.tableName;
    return PrinterQueries(connection(), m_flavour, key, m_revisionMode, m_revisionNumber,
                          m_request.markStoredText);
}

void RulePrinter::fail(const QorxError& e)
{
    // Number and description are joined without a separator, so error 94 gives a message starting
    // with "94" and running straight into the text.
    m_errorMessage = QString::number(e.number()) + e.description();
}

QString RulePrinter::targetCode() const
{
    // A legacy name may hold any character; it is printed, never bound, from here.
    const QString code = m_request.packageName + m_request.moduleName + m_request.tableName;
    return m_request.markStoredText ? ListingMarkup::marked(code) : code;
}

bool RulePrinter::docsWanted() const
{
    return m_request.docs == kDocsYes;
}

// ---------------------------------------------------------------------------------------------
// The listing

bool RulePrinter::generateScript()
{
    // The section steps open scopes of their own. This outer one keeps the depth above zero
    // between them, so the whole listing is read through one connection.
    ConnectionScope scope(*this);
    try {
        // "checkout" is not revision mode: it reads the same tables as an empty revision, but with
        // the development VRC put into the request below.
        m_revisionMode = !m_request.revision.isEmpty() && m_request.revision != kCheckout;
        if (m_revisionMode)
            m_revisionNumber = revisionNumberOf(m_request.revision);

        const std::optional<ProfileRow> profile = queries().profile();
        if (!profile) {
            m_errorMessage = QStringLiteral("Profile %1 doesn't exist. ").arg(m_request.migrationProfile);
            return false;
        }
        m_targetApplication = profile->targetApplication;
        if (schema::underRevisionControl(profile->scme)) {
            const std::optional<Vrc> development = queries().developmentVrc();
            if (!development) {
                m_errorMessage = QStringLiteral("No Development VRC present for this Profile:%1")
                                     .arg(m_request.migrationProfile);
                return false;
            }
            m_devVersion = development->version;
            m_devRelease = development->release;
            m_devCustomer = development->customer;
        } else {
            // Without revision control there is no development VRC. Clearing drops the values of
            // an earlier run, and "checkout" then reads with an empty VRC.
            m_devVersion.clear();
            m_devRelease.clear();
            m_devCustomer.clear();
        }
        // Must come before the M-script lookup, whose reads already take the VRC from the request.
        if (m_request.revision == kCheckout) {
            m_request.version = m_devVersion;
            m_request.release = m_devRelease;
            m_request.customer = m_devCustomer;
        }
        if (m_request.mscript) {
            const QString parent = getParentTable();
            if (parent.isEmpty()) {
                m_errorMessage = QStringLiteral("This is a M-Script for which parent is unknown");
                return false;
            }
            // The code splits into two, three and the remaining characters: "tcmcs001" gives "tc",
            // "mcs" and "001".
            m_request.packageName = parent.mid(0, 2);
            m_request.moduleName = parent.mid(2, 3);
            // A legacy table name runs to the end of the code; cutting it at character 8 would
            // print another object.
            m_request.tableName = m_flavour == Flavour::Legacy ? parent.mid(5) : parent.mid(5, 3);
            // Runs after the table code is replaced, because the children are looked up with the
            // parent as base.
            m_childTableList = getChildTables();
        }
        // Read last, when VRC and table code are final. The text goes into the banner; the
        // precondition step later reuses the same member for its own documentation.
        m_objectComment = queries().objectComment();
    } catch (const QorxError& e) {
        fail(e);
        return false;
    }

    QString banner = CrLf + kBar + CrLf + QStringLiteral("|***  DLL to dump data for the target table - ") +
                     targetCode() + CrLf + QStringLiteral("|***  Script Type : Library") + CrLf + kBar + CrLf;
    if (docsWanted() && !m_objectComment.isEmpty())
        banner += CrLf + m_objectComment;
    m_scriptText = tag::Teal + banner + tag::Close + CrLf;

    // The main-query and dumps steps and the token collectors append, and a step with nothing to
    // print leaves its text alone. Without this reset a second run would carry over the first
    // one's output.
    m_varsText.clear();
    m_preCondText.clear();
    m_mainQryText.clear();
    m_dumpsText.clear();
    m_funcsText.clear();
    m_migrateTokenList.clear();
    m_dumpTokenList.clear();

    // A step that fails ends the run; the listing then holds the banner and the sections appended
    // so far.
    if (!retrieveAndFormatVariables())
        return false;
    appendSection(QStringLiteral("*************** Variables Section **********"), m_varsText);
    if (!retrieveAndFormatPreCond())
        return false;
    appendSection(QStringLiteral("*************** PreCondion Section *********"), m_preCondText);
    if (!retrieveAndFormatMainQry())
        return false;
    appendSection(QStringLiteral("*************** MainQuery Section **********"), m_mainQryText);
    // The dumps step reads the dump numbers that the functions step collects, yet the dumps are
    // printed first.
    if (!retrieveAndFormatFunctions() || !retrieveAndFormatDumps())
        return false;
    appendSection(QStringLiteral("*************** Dumps Section *************"), m_dumpsText);
    appendSection(QStringLiteral("*************** Functions Section **********"), m_funcsText);
    return true;
}

void RulePrinter::appendSection(const QString& title, const QString& sectionText)
{
    m_scriptText += tag::SectionBanner + title + tag::Close + CrLf + sectionText + CrLf;
}

// An empty result means that no base table was found, which generateScript reports as an error.
QString RulePrinter::getParentTable()
{
    const std::optional<TableCode> parent = queries().parentTable();
    return parent ? parent->joined() : QString();
}

// Fills two members' worth of data: m_childTables, which the dumps step searches, is set here,
// while the quoted list, such as 'tcmcs001','tcmcs002', is returned for the caller to store.
QString RulePrinter::getChildTables()
{
    m_childTables = queries().childTables();
    QStringList quoted;
    for (const TableCode& child : m_childTables)
        quoted << QLatin1Char('\'') + child.joined() + QLatin1Char('\'');
    return quoted.join(QLatin1Char(','));
}

// ---------------------------------------------------------------------------------------------
// Markup operations

QString RulePrinter::formatVariables(const QString& text)
{
    return ListingMarkup::formatVariables(text);
}

QString RulePrinter::formatSections(QVariant& varScript)
{
    // An unset variant counts as empty text; a valid variant holding null is refused and left
    // unchanged.
    if (varScript.isValid() && varScript.isNull()) {
        m_errorMessage = QStringLiteral("Problem In Formatting the Script");
        return {};
    }
    varScript = vb::LCase(varScript.toString());
    const QString result = ListingMarkup::formatSections(varScript.toString());
    varScript = result;
    return result;
}

QString RulePrinter::formatFunctions(QVariant& varFunc)
{
    if (varFunc.isValid() && varFunc.isNull()) {
        fail(QorxError::runtime(err::InvalidUseOfNull, QStringLiteral("FormatFunctions")));
        return {};
    }
    varFunc = vb::LCase(varFunc.toString());
    const QString result = ListingMarkup::formatFunctions(varFunc.toString());
    varFunc = result;
    return result;
}

bool RulePrinter::getMigrateTokens(const QString& text)
{
    // The new tokens are joined on as they come; the main-query step later trims the list and
    // splits it at blanks.
    m_migrateTokenList += ListingMarkup::migrateTokens(text, m_flavour);
    return true;
}

bool RulePrinter::getDumpTokens(const QString& text)
{
    m_dumpTokenList += ListingMarkup::dumpTokens(text, m_flavour);
    return true;
}

QString RulePrinter::getFormatDocs(const QString& text)
{
    return ListingMarkup::formatDocs(text);
}

QString RulePrinter::getFormatDumpText(const QString& text)
{
    return ListingMarkup::formatDumpText(text);
}

// formatSections overwrites its argument, so the text is formatted through a local variant and the
// caller's string stays as stored.
QString RulePrinter::formatSectionText(const QString& text)
{
    QVariant value = text;
    return formatSections(value);
}

// ---------------------------------------------------------------------------------------------
// Variables and precondition

bool RulePrinter::retrieveAndFormatVariables()
{
    ConnectionScope scope(*this);
    try {
        const HeaderTexts header = queries().variables();
        QString vari = header.vari;
        if (!vari.isEmpty()) {
            vari.replace(u'\t', u' ');
            // Repeated because one pass only halves a run: four blanks become two, and the second
            // pass makes them one. The separator loop below works the same way and so removes
            // empty records.
            while (vari.contains(QLatin1String("  ")))
                vari.replace(QLatin1String("  "), QLatin1String(" "));
            while (vari.contains(QLatin1String("~^~~^~")))
                vari.replace(QLatin1String("~^~~^~"), QLatin1String("~^~"));
            // Blanks alone declare nothing; the table lines still follow.
            if (vb::Trim(vari).isEmpty())
                vari.clear();
        }
        QString directives, tables, declarations;
        // Records are separated by ~^~ and their fields by ~|~. For example, extern~|~long
        // a~^~#define b gives the declaration "extern", tab, "long a", tab, and the directive line
        // "#define b" after a tab.
        for (const QString& record : vb::Split(vari, QStringLiteral("~^~"))) {
            if (record.isEmpty())
                continue;
            // A # anywhere in the record makes it a directive, which is kept whole and printed
            // ahead of the tables and declarations.
            if (record.contains(u'#')) {
                directives += u'\t' + record + CrLf;
                continue;
            }
            for (const QString& field : vb::Split(record, QStringLiteral("~|~")))
                if (!vb::Trim(field).isEmpty())
                    declarations += field + u'\t';
            declarations += CrLf;
        }
        // Each table gets the prefix t: the element tcmcs001 becomes "table", a tab and
        // "ttcmcs001".
        for (const QString& element : vb::Split(header.stbl, QStringLiteral(",")))
            tables += QStringLiteral("table\tt") + element + CrLf;
        m_varsText = formatVariables(directives + CrLf + tables + CrLf + declarations);
        return true;
    } catch (const QorxError& e) {
        fail(e);
        return false;
    }
}

bool RulePrinter::retrieveAndFormatPreCond()
{
    ConnectionScope scope(*this);
    try {
        // Drops the header comment that the banner has used, so that an object without
        // precondition documentation does not print it again here.
        m_objectComment.clear();
        if (const std::optional<HeaderTexts> header = queries().precondition()) {
            if (!header->txtn.isEmpty())
                m_objectComment = tag::DocOpen + CrLf + getFormatDocs(header->txtn) + CrLf +
                                  QStringLiteral("*|</font>") + CrLf;
            if (header->prtx.isEmpty()) {
                m_preCondText =
                    QStringLiteral("No Precondition is present for the Target table: ") + targetCode();
            } else {
                // Tokens are taken from the stored text, before formatting lower-cases it and adds
                // markup. The main-query step that follows has no source tables but those
                // collected here.
                getMigrateTokens(header->prtx);
                getDumpTokens(header->prtx);
                m_preCondText = formatSectionText(header->prtx);
            }
        }
        // The documentation goes in front of the notice about a missing precondition as well.
        if (docsWanted())
            m_preCondText = m_objectComment + m_preCondText;
        return true;
    } catch (const QorxError& e) {
        fail(e);
        return false;
    }
}

} // namespace qorx::printrules
