/*
 * Turns calls from a host into source control operations on one database connection. Each
 * operation narrows its numbers to 16 bits, packs its arguments and runs inside a wrapper that
 * decides whether errors are stored or passed on. The connection has to be opened first; without
 * one, an operation that asks for it fails with ObjectNotSet. The state member is shared by all
 * calls: it carries the error texts to the host and the development VRC from one operation to the
 * later header steps. Those steps run in a transaction opened here, while the other operations
 * hand the connection to functions that do the work.
 */
#include "QorxSConfigMgt.h"

#include "Clock.h"
#include "ComponentCheckin.h"
#include "ComponentRegistry.h"
#include "HeaderCheckin.h"
#include "QorxError.h"
#include "ScmLocks.h"
#include "Vb.h"
#include "db/Database.h"

namespace qorx::scm {

QORX_REGISTER_COMPONENT("Qorx20ConfigMgt.QorxSConfigMgt", QorxSConfigMgt);

namespace {

// Check_In compares the stored description with this text exactly, so it has to stay identical to
// the message that the check-in raises.
const QString kNoMapRules = QStringLiteral("No Map Rules");

// Gathers the arguments shared by the check-out, check-in and undo calls. The operation name goes
// to toInt16 with the profile number; a profile of 40000 exceeds 32767 and fails before any
// request exists.
ObjectRequest objectRequest(int profile, const QString& vers, const QString& rele, const QString& cust,
                            const QString& tcpac, const QString& tcmod, const QString& tflno,
                            const QString& user, const QString& children, bool mscript, const char* operation)
{
    // The values are matched to the request's fields by position. Most of them are strings, so two
    // swapped entries would still compile.
    return {toInt16(profile, QString::fromLatin1(operation)),
            Vrc{vers, rele, cust},
            tcpac,
            tcmod,
            tflno,
            user,
            children,
            mscript};
}

FunctionRequest functionRequest(int profile, const QString& vers, const QString& rele, const QString& cust,
                                const QString& name, const QString& user, const char* operation)
{
    return {toInt16(profile, QString::fromLatin1(operation)), Vrc{vers, rele, cust}, name, user};
}

} // namespace

QorxSConfigMgt::QorxSConfigMgt(QObject* parent) : QObject(parent) {}

QorxSConfigMgt::~QorxSConfigMgt() = default;

void QorxSConfigMgt::setOpenConnection(const QString& connectionString)
{
    // Catches nothing: a string that does not open reaches the host, and no connection is left.
    m_connection.reset();
    // The old connection has already been released here. If open throws, the pointer stays null
    // and later operations fail in connection() instead of using the earlier database.
    m_connection = db::Connection::open(connectionString);
}

// Operations call this inside their wrapper, so a missing connection is reported the way that
// wrapper reports its other errors: stored by guarded, thrown to the host by passingErrors.
db::Connection& QorxSConfigMgt::connection() const
{
    if (!m_connection)
        throw QorxError::runtime(err::ObjectNotSet, QStringLiteral("OpenConnection"));
    return *m_connection;
}

// False can mean a caught failure or simply the operation's own result. Exceptions other than
// Refusal and QorxError are not caught and reach the host.
template <typename Operation> bool QorxSConfigMgt::guarded(Operation operation)
{
    try {
        return operation();
    } catch (const Refusal& r) {
        // Only the text is set; ErrorNumber keeps the value it had, so a refusal can't be
        // recognised by the number.
        m_state.errDescription = r.message;
    } catch (const QorxError& e) {
        m_state.errorNumber = static_cast<double>(e.number());
        m_state.errDescription = e.description();
    }
    return false;
}

// Differs from guarded in having no handler for QorxError. A refusal still becomes False with its
// text in ErrDescription, so callers have to deal with both a False result and an exception.
template <typename Operation> bool QorxSConfigMgt::passingErrors(Operation operation)
{
    try {
        return operation();
    } catch (const Refusal& r) {
        m_state.errDescription = r.message;
        return false;
    }
}

bool QorxSConfigMgt::Func_Check_out(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                    const QString& i_StrCust, const QString& i_StrFname,
                                    const QString& i_strUsrn, int i_intRevNum)
{
    return passingErrors([&] {
        const FunctionRequest r = functionRequest(i_intmprf, i_StrVers, i_StrRele, i_StrCust, i_StrFname,
                                                  i_strUsrn, "Func_Check_out");
        // C++ doesn't fix the order in which these arguments are evaluated. With no connection and
        // an oversized revision number, either of the two errors may be the one the host sees.
        return functionCheckOut(connection(), r, toInt16(i_intRevNum, QStringLiteral("Func_Check_out")),
                                m_state, Clock::now());
    });
}

bool QorxSConfigMgt::Func_UnDoChekOut(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                      const QString& i_StrCust, const QString& i_StrFname,
                                      const QString& i_strUsrn)
{
    return passingErrors([&] {
        const FunctionRequest r = functionRequest(i_intmprf, i_StrVers, i_StrRele, i_StrCust, i_StrFname,
                                                  i_strUsrn, "Func_UnDoChekOut");
        return functionUndoCheckOut(connection(), r, m_state);
    });
}

bool QorxSConfigMgt::Func_Check_In(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                   const QString& i_StrCust, const QString& i_StrFname,
                                   const QString& i_strUsrn, const QString& i_strSid,
                                   const QString& i_StrRevInf)
{
    return passingErrors([&] {
        const FunctionRequest r = functionRequest(i_intmprf, i_StrVers, i_StrRele, i_StrCust, i_StrFname,
                                                  i_strUsrn, "Func_Check_In");
        // The time is taken once here and handed down, so the operation receives a single
        // timestamp from its caller.
        return functionCheckIn(connection(), r, i_strSid, i_StrRevInf, m_state, Clock::now());
    });
}

bool QorxSConfigMgt::Check_Out(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                               const QString& i_StrCust, const QString& i_StrTcpac, const QString& i_strTcmod,
                               const QString& i_StrTflno, const QString& i_strUsrn,
                               const QString& i_StrChilds, bool i_IntIsms, int i_IntRevi)
{
    return guarded([&] {
        const ObjectRequest r =
            objectRequest(i_intmprf, i_StrVers, i_StrRele, i_StrCust, i_StrTcpac, i_strTcmod, i_StrTflno,
                          i_strUsrn, i_StrChilds, i_IntIsms, "Check_Out");
        // Both numbers are narrowed before the user is tested, so an oversized profile or revision
        // is reported as an error even when the user name is blank too.
        const qint16 revision = toInt16(i_IntRevi, QStringLiteral("Check_Out"));
        // A blank user is refused before the connection is touched.
        if (vb::Trim(i_strUsrn).isEmpty())
            throw Refusal{QStringLiteral("User name should not be blank")};
        // checkOut's result isn't used: failure shows only as an exception, and reaching the next
        // line means True. Check_In and Undo_Check_Out work the same way.
        checkOut(connection(), r, revision, m_state, Clock::now());
        return true;
    });
}

bool QorxSConfigMgt::Check_In(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                              const QString& i_StrCust, const QString& i_StrTcpac, const QString& i_strTcmod,
                              const QString& i_StrTflno, const QString& i_strUsrn, const QString& i_StrRinf,
                              const QString& i_StrIsid, const QString& i_StrChilds, bool i_IntIsms,
                              const QString& i_StrTypeOfCheckIn)
{
    const bool done = guarded([&] {
        const ObjectRequest r =
            objectRequest(i_intmprf, i_StrVers, i_StrRele, i_StrCust, i_StrTcpac, i_strTcmod, i_StrTflno,
                          i_strUsrn, i_StrChilds, i_IntIsms, "Check_In");
        checkIn(connection(), r, i_StrRinf, i_StrIsid, i_StrTypeOfCheckIn, m_state, Clock::now());
        return true;
    });
    // Runs after guarded has stored the failure. The short internal text is exchanged for one that
    // tells the user what to do; ErrorNumber is left alone.
    if (!done && m_state.errDescription == kNoMapRules)
        m_state.errDescription =
            QStringLiteral("Proper mapping rules are not defined. Define Map Rules and then check in.");
    return done;
}

bool QorxSConfigMgt::Undo_Check_Out(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                    const QString& i_StrCust, const QString& i_StrTcpac,
                                    const QString& i_strTcmod, const QString& i_StrTflno,
                                    const QString& i_strUsrn, const QString& i_StrChilds, bool i_IntIsms)
{
    return guarded([&] {
        const ObjectRequest r =
            objectRequest(i_intmprf, i_StrVers, i_StrRele, i_StrCust, i_StrTcpac, i_strTcmod, i_StrTflno,
                          i_strUsrn, i_StrChilds, i_IntIsms, "Undo_Check_Out");
        undoCheckOut(connection(), r, m_state);
        return true;
    });
}

// The host passes user and revision text first, but globalCheckIn takes the profile and VRC before
// them. Keep the two orders apart when editing, since the strings would swap without a compile
// error.
bool QorxSConfigMgt::Global_Check_In(const QString& i_strUsrn, const QString& i_StrRinf, int i_IntMprfK,
                                     const QString& i_StrVers, const QString& i_StrRele,
                                     const QString& i_StrCust, const QString& i_StrPath,
                                     const QString& i_StrIsid)
{
    return guarded([&] {
        return globalCheckIn(connection(), toInt16(i_IntMprfK, QStringLiteral("Global_Check_In")),
                             Vrc{i_StrVers, i_StrRele, i_StrCust}, i_strUsrn, i_StrRinf, i_StrPath, i_StrIsid,
                             m_state, Clock::now());
    });
}

bool QorxSConfigMgt::Global_Undo_Check_Out(const QString& i_strUsrn, int i_IntMprfK,
                                           const QString& i_StrMVers, const QString& i_StrMRele,
                                           const QString& i_StrMCust, const QVariant& i_StrPath)
{
    return guarded([&] {
        // The path arrives as a variant; an invalid or null one becomes an empty string through
        // toString.
        return globalUndoCheckOut(connection(), toInt16(i_IntMprfK, QStringLiteral("Global_Undo_Check_Out")),
                                  Vrc{i_StrMVers, i_StrMRele, i_StrMCust}, i_strUsrn, i_StrPath.toString(),
                                  m_state, Clock::now());
    });
}

bool QorxSConfigMgt::Delete_Revisions(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                      const QString& i_StrCust, const QString& i_strUsrn,
                                      const QString& i_StrPath)
{
    // When the profile has no revisions, deleteRevisions refuses only after its log is written, so
    // the host gets False with a message while logFiles still names the log.
    return guarded([&] {
        return deleteRevisions(connection(), toInt16(i_intmprf, QStringLiteral("Delete_Revisions")),
                               Vrc{i_StrVers, i_StrRele, i_StrCust}, i_strUsrn, i_StrPath, m_state,
                               Clock::now());
    });
}

bool QorxSConfigMgt::Check_Check_Out(int i_intmprf, const QString& i_strUsrn)
{
    return guarded([&] {
        return checkCheckOut(connection(), toInt16(i_intmprf, QStringLiteral("Check_Check_Out")), i_strUsrn,
                             m_state);
    });
}

// Shared body of the two header writers. It has no wrapper, so refusals and errors both reach the
// host as exceptions. The development VRC is taken from the state without being read again, so the
// preceding operation must have been for the same profile.
void QorxSConfigMgt::headerStep(int profile, const Vrc& standard, const TableCode& code, int revision,
                                const QString& user, bool structure)
{
    const char* operation = structure ? "CheckInZqmap170" : "CheckinZqmap120";
    const qint16 p = toInt16(profile, QString::fromLatin1(operation));
    const qint16 revi = toInt16(revision, QString::fromLatin1(operation));
    // The development VRC is that of the operation that ran before on this instance.
    if (m_state.development.isEmpty())
        throw QorxError::runtime(err::ObjectNotSet, QString::fromLatin1(operation));
    db::Connection& db = connection();
    db::WriteTransaction tx(db);
    // Deleting revisions takes this lock exclusively, so the shared mode keeps a header step and a
    // deletion of the same profile apart. The profile is locked before the component.
    lockProfile(db, p, db::LockMode::Shared);
    lockComponents(db, p, {code});
    // The component carries both VRCs, because the step works between the development copy and the
    // standard one.
    const Component c{p, standard, m_state.development, code};
    if (structure)
        checkinStructure(db, c, revi, user);
    else
        checkinHeader(db, c, revi, user, Clock::now());
    // Reached only when the chosen step has not thrown; otherwise nothing is committed.
    tx.commit();
}

// The final true selects checkinStructure, and with it the operation name given in errors. The
// braces fill the VRC and the table code by position.
void QorxSConfigMgt::CheckInZqmap170(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                     const QString& i_StrCust, const QString& i_StrTpacc,
                                     const QString& i_strTcmod, const QString& i_StrTflno, int i_IntRevi,
                                     const QString& i_strUser)
{
    headerStep(i_intmprf, {i_StrVers, i_StrRele, i_StrCust}, {i_StrTpacc, i_strTcmod, i_StrTflno}, i_IntRevi,
               i_strUser, true);
}

// The final false selects checkinHeader, which unlike the structure step also receives the current
// time.
void QorxSConfigMgt::CheckinZqmap120(int i_intmprf, const QString& i_StrVers, const QString& i_StrRele,
                                     const QString& i_StrCust, const QString& i_StrTcpac,
                                     const QString& i_strTcmod, const QString& i_StrTflno, int i_IntRevi,
                                     const QString& i_strUsrn)
{
    headerStep(i_intmprf, {i_StrVers, i_StrRele, i_StrCust}, {i_StrTcpac, i_strTcmod, i_StrTflno}, i_IntRevi,
               i_strUsrn, false);
}

} // namespace qorx::scm
