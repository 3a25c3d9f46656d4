/*
 * Carries out the check-out, check-in and undo commands of the browsers on a selected row, and
 * fetches its rule listing. A check-in first asks for its texts; then the matching "Once" method
 * goes to written, which lets RepositoryWrite run it, possibly more than once. Each run reads the
 * row's keys and creates the component afresh, so nothing is carried over from a failed run.
 * answer turns the component's reply into an outcome, while rules goes straight to the printer.
 */
#include "BrowserCommands.h"

#include "BrowserSelection.h"
#include "ComponentRegistry.h"
#include "Prompter.h"
#include "RepositoryWrite.h"
#include "ScmTarget.h"
#include "db/Database.h"

#include <memory>

namespace qorx::editorapp {

namespace {

const QString kSource = QStringLiteral("qorx-editor");
const QLatin1String kCheckOut("CheckOutMappingObject");
const QLatin1String kCheckIn("CheckInMappingObject");
const QLatin1String kUndo("UndoCheckOutMappingObject");

// The repository is handed over before any other call on the component. The caller owns the result
// and must keep it until answer has returned, since answer works on the bare pointer.
std::unique_ptr<QObject> scmComponent(const QString& repo)
{
    auto scm = ComponentRegistry::instance().create(QStringLiteral("Qorx20ConfigMgt.QorxSConfigMgt"));
    late::setProperty(scm.get(), QStringLiteral("OpenConnection"), repo);
    return scm;
}

CommandOutcome answer(QObject* scm, const QString& operation, const QVariantList& args,
                      const QString& success)
{
    // A reply that does not convert to true counts as a refusal. The message is read from the same
    // object straight after the call.
    if (late::call(scm, operation, args).toBool())
        return {CommandOutcome::Result::Done, success};
    return {CommandOutcome::Result::Refused,
            late::property(scm, QStringLiteral("ErrDescription")).toString()};
}

// The connection lives only for this lookup and is released on return, before the caller creates
// the component.
host::ProfileVrc profileOf(const QString& repo, int profile)
{
    auto db = db::Connection::open(repo);
    return host::profileVrcOf(*db, profile, kSource);
}

} // namespace

bool BrowserCommands::isScmEvent(const QString& event)
{
    return event == kCheckOut || event == kCheckIn || event == kUndo;
}

std::optional<BrowserCommands::CheckInText> BrowserCommands::askCheckIn(const QString& what)
{
    const QString title = QStringLiteral("Check In");
    const std::optional<QString> comment = m_prompter.input(
        {QStringLiteral("Comment for the new revision of %1:").arg(what), title, QString(), true});
    // Cancelling is told apart from an empty text: no value ends the check-in without showing the
    // second box, while an empty issue id is passed on as it is.
    if (!comment)
        return std::nullopt;
    const std::optional<QString> issue = m_prompter.input(
        {QStringLiteral("Issue id of the change (may stay empty):"), title, QString(), false});
    if (!issue)
        return std::nullopt;
    return CheckInText{*comment, *issue};
}

CommandOutcome BrowserCommands::written(const QString& event, const std::function<CommandOutcome()>& command)
{
    // Kept outside the lambda because RepositoryWrite learns only whether the run ended as Done. A
    // repeated run overwrites the outcome of the one before.
    CommandOutcome outcome;
    const auto once = [&] {
        outcome = command();
        return outcome.result == CommandOutcome::Result::Done;
    };
    // Any event other than check-out and check-in is worded as an undo, and the "Once" methods
    // branch in the same way, so callers should pass only events that isScmEvent accepts.
    const QString title = event == kCheckOut  ? QStringLiteral("Check Out")
                          : event == kCheckIn ? QStringLiteral("Check In")
                                              : QStringLiteral("Undo Check Out");
    const QString nothingDone = event == kCheckOut  ? QStringLiteral("Nothing was checked out.")
                                : event == kCheckIn ? QStringLiteral("Nothing was checked in.")
                                                    : QStringLiteral("The check-out was not undone.");
    // When run reports failure, the outcome of the last attempt is dropped in favour of Locked.
    if (!m_write.run(once, title, nothingDone))
        return {CommandOutcome::Result::Locked,
                QStringLiteral("The repository is locked by another program. ") + nothingDone};
    return outcome;
}

CommandOutcome BrowserCommands::objectScm(const QString& event, const browsers::SelectedRow& row)
{
    std::optional<CheckInText> text;
    // The texts are asked for before written starts, so a repeated run does not ask the user
    // again. For the other two events text stays empty.
    if (event == kCheckIn && !(text = askCheckIn(row.object)))
        return {CommandOutcome::Result::Cancelled, {}};
    return written(event, [&] { return objectScmOnce(event, row, text); });
}

CommandOutcome BrowserCommands::objectScmOnce(const QString& event, const browsers::SelectedRow& row,
                                              const std::optional<CheckInText>& text)
{
    // Declared outside the inner block so that it outlives the connection, which closes at the end
    // of that block, before the component starts on the same repository.
    host::ScmObject t;
    {
        auto db = db::Connection::open(m_session.repo);
        t = host::scmObjectOf(*db, host::profileVrcOf(*db, row.profile, kSource), row.object);
    }
    const host::ProfileVrc& p = t.profile;
    // The arguments go by position: profile and VRC, then the object's code parts, then the user.
    // Each operation appends its own tail, so the order here must not change.
    const QVariantList key{p.number, p.vers, p.rele, p.cust, t.pac, t.mod, t.flno, m_session.user};
    auto scm = scmComponent(m_session.repo);
    if (event == kCheckOut)
        return answer(scm.get(), QStringLiteral("Check_Out"), key + QVariantList{t.members, t.mscript, 0},
                      QStringLiteral("Checked out %1 in profile %2 for %3")
                          .arg(row.object)
                          .arg(p.number)
                          .arg(m_session.user));
    // text can be read without a test because objectScm returns early when a check-in has none.
    if (event == kCheckIn)
        return answer(scm.get(), QStringLiteral("Check_In"),
                      key + QVariantList{text->comment, text->issue, t.members, t.mscript},
                      QStringLiteral("Checked in %1 in profile %2").arg(row.object).arg(p.number));
    return answer(scm.get(), QStringLiteral("Undo_Check_Out"), key + QVariantList{t.members, t.mscript},
                  QStringLiteral("Check-out of %1 in profile %2 undone").arg(row.object).arg(p.number));
}

CommandOutcome BrowserCommands::functionScm(const QString& event, const browsers::SelectedRow& row)
{
    std::optional<CheckInText> text;
    if (event == kCheckIn && !(text = askCheckIn(QStringLiteral("function ") + row.object)))
        return {CommandOutcome::Result::Cancelled, {}};
    return written(event, [&] { return functionScmOnce(event, row, text); });
}

CommandOutcome BrowserCommands::functionScmOnce(const QString& event, const browsers::SelectedRow& row,
                                                const std::optional<CheckInText>& text)
{
    const host::ProfileVrc p = profileOf(m_session.repo, row.profile);
    // A function is known by its name alone, where an object needs three code parts; the user
    // again comes last.
    const QVariantList key{p.number, p.vers, p.rele, p.cust, row.object, m_session.user};
    auto scm = scmComponent(m_session.repo);
    if (event == kCheckOut)
        return answer(scm.get(), QStringLiteral("Func_Check_out"), key + QVariantList{0},
                      QStringLiteral("Checked out function %1 for %2").arg(row.object, m_session.user));
    // The issue id goes before the comment here, the other way round from Check_In for objects.
    if (event == kCheckIn)
        return answer(scm.get(), QStringLiteral("Func_Check_In"),
                      key + QVariantList{text->issue, text->comment},
                      QStringLiteral("Checked in function %1").arg(row.object));
    // The operation is looked up by this text at run time, so the compiler cannot notice a changed
    // spelling.
    return answer(scm.get(), QStringLiteral("Func_UnDoChekOut"), key,
                  QStringLiteral("Check-out of function %1 undone").arg(row.object));
}

host::RulesListing BrowserCommands::rules(const browsers::SelectedRow& row, bool legacy)
{
    // The printer is called directly and not through written, so there is no repeated run, and an
    // exception goes straight to the caller.
    host::RulesRequest request;
    request.repo = m_session.repo;
    request.profile = row.profile;
    request.object = row.object;
    request.legacy = legacy;
    // The row names its object's VRC, as `--vrc` would.
    request.vrc = QStringList{row.version, row.release, row.customer};
    // The dialog shows the listing as a document.
    request.forDocument = true;
    return host::printRules(request);
}

} // namespace qorx::editorapp
