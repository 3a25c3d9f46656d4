#pragma once

// Source configuration management: mapping objects, M-scripts and library functions checked out
// into a profile's development VRC, checked in as numbered revisions, or their check-out undone;
// the same for every checked-out object of a profile at once; and deletion of a profile's
// revisions. The component is a thin facade over ScmOperations.h: it keeps the connection and
// the members that outlive a call, and turns refusals and errors into ErrDescription and
// ErrorNumber (the library-function operations, OpenConnection and the two header writers pass
// errors on instead).

#include "ScmOperations.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

namespace qorx::db {
class Connection;
}

namespace qorx::scm {

class QorxSConfigMgt : public QObject
{
    Q_OBJECT
    // A connection string; opens the component's own connection (replacing an earlier one).
    Q_PROPERTY(QString OpenConnection READ writeOnly WRITE setOpenConnection)
    Q_PROPERTY(QString ErrDescription READ errDescription)
    Q_PROPERTY(double ErrorNumber READ errorNumber)
public:
    explicit QorxSConfigMgt(QObject* parent = nullptr);
    ~QorxSConfigMgt() override;

    void setOpenConnection(const QString& connectionString);
    QString writeOnly() const { return {}; }
    QString errDescription() const { return m_state.errDescription; }
    double errorNumber() const { return m_state.errorNumber; }
    // The SCM log files that the last global operation or deletion of revisions wrote.
    QStringList logFiles() const { return m_state.logFiles; }
    // The lower-cased holder of the last lock another user held.
    QString lockHolder() const { return m_state.lockHolder; }

    // Profile numbers are 16-bit: a larger one fails with 6.
    Q_INVOKABLE bool Func_Check_out(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                    const QString& i_StrCust, const QString& i_StrFname,
                                    const QString& i_strUsrn, int i_intRevNum = 0);
    Q_INVOKABLE bool Func_UnDoChekOut(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                      const QString& i_StrCust, const QString& i_StrFname,
                                      const QString& i_strUsrn);
    Q_INVOKABLE bool Func_Check_In(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                   const QString& i_StrCust, const QString& i_StrFname,
                                   const QString& i_strUsrn, const QString& i_strSid,
                                   const QString& i_StrRevInf);
    Q_INVOKABLE bool Check_Out(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                               const QString& i_StrCust, const QString& i_StrTcpac, const QString& i_strTcmod,
                               const QString& i_StrTflno, const QString& i_strUsrn,
                               const QString& i_StrChilds, bool i_IntIsms, int i_IntRevi = 0);
    Q_INVOKABLE bool Check_In(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                              const QString& i_StrCust, const QString& i_StrTcpac, const QString& i_strTcmod,
                              const QString& i_StrTflno, const QString& i_strUsrn, const QString& i_StrRinf,
                              const QString& i_StrIsid, const QString& i_StrChilds, bool i_IntIsms,
                              const QString& i_StrTypeOfCheckIn = QString());
    Q_INVOKABLE bool Undo_Check_Out(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                    const QString& i_StrCust, const QString& i_StrTcpac,
                                    const QString& i_strTcmod, const QString& i_StrTflno,
                                    const QString& i_strUsrn, const QString& i_StrChilds, bool i_IntIsms);
    Q_INVOKABLE bool Global_Check_In(const QString& i_strUsrn, const QString& i_StrRinf, int i_IntMprfK,
                                     const QString& i_StrVers, const QString& i_StrRele,
                                     const QString& i_StrCust, const QString& i_StrPath,
                                     const QString& i_StrIsid);
    Q_INVOKABLE bool Global_Undo_Check_Out(const QString& i_strUsrn, int i_IntMprfK,
                                           const QString& i_StrMVers, const QString& i_StrMRele,
                                           const QString& i_StrMCust, const QVariant& i_StrPath);
    Q_INVOKABLE bool Delete_Revisions(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                      const QString& i_StrCust, const QString& i_strUsrn,
                                      const QString& i_StrPath);
    Q_INVOKABLE bool Check_Check_Out(int i_intmprf, const QString& i_strUsrn = QString());
    // The two last steps of a component's check-in, for a host that drives them itself after an
    // operation has read the profile's development VRC.
    Q_INVOKABLE void CheckInZqmap170(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                     const QString& i_StrCust, const QString& i_StrTpacc,
                                     const QString& i_strTcmod, const QString& i_StrTflno, int i_IntRevi,
                                     const QString& i_strUser);
    Q_INVOKABLE void CheckinZqmap120(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                     const QString& i_StrCust, const QString& i_StrTcpac,
                                     const QString& i_strTcmod, const QString& i_StrTflno, int i_IntRevi,
                                     const QString& i_strUsrn);

private:
    db::Connection& connection() const;
    // Runs an operation that catches its errors: a refusal sets ErrDescription, an error both
    // members, and the result is False.
    template <typename Operation> bool guarded(Operation operation);
    // Runs a library-function operation: errors pass on to the caller.
    template <typename Operation> bool passingErrors(Operation operation);
    void headerStep(int profile, const Vrc& standard, const TableCode& code, int revision,
                    const QString& user, bool structure);

    std::shared_ptr<db::Connection> m_connection;
    ScmState m_state;
};

} // namespace qorx::scm
