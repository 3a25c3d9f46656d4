#pragma once

#include "HostObject.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace qorx::db {
class Connection;
}

namespace qorx::script {

// The lookup application of a run (LookupApplication.txt: data source, login and password on
// three lines).
struct LookupSource
{
    QString dsn;
    QString login;
    QString password;

    // Throws QorxError when the file cannot be read or lacks the data source line.
    static LookupSource read(const QString& path);
};

// ObjLF: GetValue, GetSum, GetAvg, GetMax, GetMin(table, column[, condition]) and
// GetCount(table[, condition]) read "select ... from table [where condition]" from the lookup
// application, opened read-only at the first call. Table and column must be plain names; no row
// gives Empty.
class LookupObject : public NativeObject<LookupObject>
{
public:
    explicit LookupObject(LookupSource source);
    ~LookupObject() override;
    static const std::vector<Member>& members();
    QString typeName() const override { return QStringLiteral("Lookup"); }

    Value lookup(const QString& function, const ArgList& args);

private:
    LookupSource m_source;
    std::shared_ptr<db::Connection> m_db;
};

// objsplitdict: item(source table) = the from values of that source's split fields joined by
// ",", then "|", then the to values, as a filled-in split-information file gives them for the
// script's target tables; an unknown name gives Empty.
class SplitDictionary : public NativeObject<SplitDictionary>
{
public:
    // Reads the file; throws QorxError when it cannot be read or is not XML.
    static std::shared_ptr<SplitDictionary> read(const QString& path, const QStringList& targetTables);
    SplitDictionary() = default;

    static const std::vector<Member>& members();
    QString typeName() const override { return QStringLiteral("Dictionary"); }
    MemberId defaultMember() override { return 0; }

    Value item(const QString& sourceTable) const;

private:
    QHash<QString, QString> m_ranges; // lower-cased source table -> "from|to"
};

} // namespace qorx::script
