#pragma once

// Stand-in for the outside migration-profile handler that the recoding utility asks to copy an
// inherited mapping object into the profile it works on. It copies the object's rows of the
// mapping-object tables (zqmap120, zqmap130, zqmap140, zqmap160; for an M-script those of every
// related table, with their zqmap170 rows) from the source profile's VRC to the target's, in one
// transaction, keeping every row the target has already.

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace qorx::db {
class Connection;
}

namespace qorx::handlemigprof {

class QorxHandleMigProf : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ErrDescription READ errDescription)
    Q_PROPERTY(double ErrorNumber READ errorNumber)
public:
    explicit QorxHandleMigProf(QObject* parent = nullptr);
    ~QorxHandleMigProf() override;

    QString errDescription() const { return m_errDescription; }
    double errorNumber() const { return m_errorNumber; }

    // The caller's open connection (a std::shared_ptr<qorx::db::Connection>), or a connection
    // string that is opened here, for hosts that can only pass texts.
    Q_INVOKABLE void SetConnection(const QVariant& connection);

    // Copies the mapping object of the table (an M-script: of every table of `relatedTables`,
    // "tdsls400,tdsls401") from `sourceProfile`'s own VRC into `targetProfile` under the VRC
    // given. The object's check-out stays with the source: the copy's header is nobody's. The
    // user and the data folder are accepted for the caller's sake; nothing here needs them. False,
    // with the reason in ErrDescription, when anything fails; nothing is copied then.
    Q_INVOKABLE bool CopyMappingObject(int sourceProfile, int targetProfile, const QString& vers,
                                       const QString& rele, const QString& cust, const QString& package,
                                       const QString& module, const QString& tableNumber, const QString& user,
                                       const QVariant& dataFolder, const QString& relatedTables,
                                       bool mscript);

private:
    void copyTable(db::Connection& db, const QVariantList& source, const QVariantList& target, bool mscript);

    std::shared_ptr<db::Connection> m_connection;
    QString m_errDescription;
    double m_errorNumber = 0;
};

} // namespace qorx::handlemigprof
