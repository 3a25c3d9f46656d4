#pragma once

// Renders the rules of one mapping object (current rows, the checked-out copy or one revision)
// as one marked-up listing: a page banner and the variables, precondition, main-query, dumps and
// functions sections. It only reads the repository.

#include "ListingMarkup.h"
#include "PrinterQueries.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

namespace qorx {
class QorxError;
}
namespace qorx::db {
class Connection;
}

namespace qorx::printrules {

// What the host asks for: the properties it writes. GenerateScript replaces the VRC for
// "checkout" and the table code for an M-script, and the replaced values stay.
struct PrintRequest
{
    qint32 migrationProfile = 0;
    QString packageName;
    QString moduleName;
    QString tableName;
    QString version;
    QString release;
    QString customer;
    bool mscript = false;
    QString revision;
    QString docs;
    QString activeConnectionString;
    // A host that turns the listing into a document asks for stored texts marked
    // (ListingMarkup::marked).
    bool markStoredText = false;
};

class RulePrinter
{
public:
    explicit RulePrinter(Flavour flavour);
    ~RulePrinter();
    RulePrinter(const RulePrinter&) = delete;
    RulePrinter& operator=(const RulePrinter&) = delete;

    Flavour flavour() const { return m_flavour; }
    PrintRequest& request() { return m_request; }
    const PrintRequest& request() const { return m_request; }

    // Reads through this connection instead of opening ActiveConnectionString (tests, benchmark).
    void useConnection(std::shared_ptr<db::Connection> connection);

    // Builds the whole listing; False with ErrorMessage set on failure.
    bool generateScript();

    // The section steps; each relies on the state GenerateScript settles.
    bool retrieveAndFormatPreCond();
    bool retrieveAndFormatMainQry();
    bool retrieveAndFormatDumps();
    bool retrieveAndFormatFunctions();

    // Markup operations with their failure messages. The variant ones store the lower-cased text
    // into the caller's variant first and the result at the end; a Null variant fails.
    QString formatVariables(const QString& text);
    QString formatSections(QVariant& varScript);
    QString formatFunctions(QVariant& varFunc);
    bool getMigrateTokens(const QString& text);
    bool getDumpTokens(const QString& text);
    QString getFormatDocs(const QString& text);
    QString getFormatDumpText(const QString& text);

    const QString& errorMessage() const { return m_errorMessage; }
    const QString& vars() const { return m_varsText; }
    const QString& preCond() const { return m_preCondText; }
    const QString& mainQry() const { return m_mainQryText; }
    const QString& dumps() const { return m_dumpsText; }
    const QString& funcs() const { return m_funcsText; }
    const QString& scripts() const { return m_scriptText; }

    // State that GenerateScript settles, readable for tests.
    bool revisionMode() const { return m_revisionMode; }
    qint32 revisionNumber() const { return m_revisionNumber; }
    const QString& childTableList() const { return m_childTableList; }
    const QString& migrateTokenList() const { return m_migrateTokenList; }
    const QString& dumpTokenList() const { return m_dumpTokenList; }

private:
    // Holds the connection of one operation; the outermost scope releases it.
    class ConnectionScope
    {
    public:
        explicit ConnectionScope(RulePrinter& printer) : m_printer(printer) { ++m_printer.m_scopeDepth; }
        ~ConnectionScope()
        {
            if (--m_printer.m_scopeDepth == 0)
                m_printer.m_open.reset();
        }
        ConnectionScope(const ConnectionScope&) = delete;
        ConnectionScope& operator=(const ConnectionScope&) = delete;

    private:
        RulePrinter& m_printer;
    };

    bool retrieveAndFormatVariables();
    QString getParentTable();
    QString getChildTables();

    void appendSection(const QString& title, const QString& sectionText);
    QString formatSectionText(const QString& text);
    void listDump(const QString& item);

    db::Connection& connection();
    PrinterQueries queries();
    QString targetCode() const;
    bool docsWanted() const;
    void fail(const QorxError& e);

    Flavour m_flavour;
    PrintRequest m_request;

    bool m_revisionMode = false;
    qint32 m_revisionNumber = 0;
    QString m_devVersion;
    QString m_devRelease;
    QString m_devCustomer;
    QString m_targetApplication;
    QString m_childTableList;
    std::vector<TableCode> m_childTables;
    QString m_objectComment;

    QString m_scriptText;
    QString m_varsText;
    QString m_preCondText;
    QString m_mainQryText;
    QString m_dumpsText;
    QString m_funcsText;
    QString m_migrateTokenList;
    QString m_dumpTokenList;
    QString m_errorMessage;

    std::shared_ptr<db::Connection> m_external;
    std::shared_ptr<db::Connection> m_open;
    int m_scopeDepth = 0;
};

} // namespace qorx::printrules
