#pragma once

// A browser presenter with a surface that records what it was asked to paint, a scripted
// prompter, and the events it raised.

#include "BrowserPresenter.h"
#include "FunctionCommands.h"
#include "MapObjectCommands.h"
#include "ScriptedPrompter.h"

#include <QStringList>

#include <deque>
#include <memory>

namespace qorx::test {

struct RecordingSurface : browsers::BrowserSurface
{
    const browsers::BrowserPresenter* presenter = nullptr;
    QStringList calls;
    int rowsShown = 0;
    std::vector<int> rowsAtYield;
    // What the user picks from each popup shown (empty: nothing); a popup without a queued answer
    // picks nothing.
    std::deque<QString> popupChoices;

    void listCleared() override
    {
        calls << QStringLiteral("cleared");
        rowsShown = 0;
    }
    void rowsAppended(int first, int count) override
    {
        calls << QStringLiteral("rows %1+%2").arg(first).arg(count);
        rowsShown = first + count;
    }
    void rowsReordered(const std::vector<int>&) override { calls << QStringLiteral("reordered"); }
    void rowChanged(int position) override { calls << QStringLiteral("row %1").arg(position); }
    void currentChanged(int position, bool) override { calls << QStringLiteral("current %1").arg(position); }
    void headerChanged() override { calls << QStringLiteral("header"); }
    void commandsChanged() override { calls << QStringLiteral("commands"); }
    void yieldToEvents() override
    {
        calls << QStringLiteral("yield");
        rowsAtYield.push_back(rowsShown);
    }
    QString showPopup(bool centred) override
    {
        calls << (centred ? QStringLiteral("popup centred") : QStringLiteral("popup"));
        if (popupChoices.empty())
            return {};
        const QString choice = popupChoices.front();
        popupChoices.pop_front();
        return choice;
    }
};

// A presenter of either browser, its surface, its prompter and the events it raised; `onEvent`
// runs inside the event, as a host's handler does.
struct BrowserHarness
{
    explicit BrowserHarness(browsers::ListKind kind)
    {
        const bool objects = kind == browsers::ListKind::MappingObjects;
        presenter = std::make_unique<browsers::BrowserPresenter>(
            objects ? browsers::MapObjectCommands::definition() : browsers::FunctionCommands::definition(),
            objects ? &browsers::MapObjectCommands::enable : &browsers::FunctionCommands::enable, prompter, surface,
            [this](const QString& event) {
                events << event;
                if (onEvent)
                    onEvent(event);
            });
        surface.presenter = presenter.get();
    }

    void fill(const QStringList& records, const QString& object = {})
    {
        presenter->populate(records.join(QLatin1Char('^')), object, {}, {}, {}, 0);
    }
    QStringList column(int c) const
    {
        QStringList texts;
        for (const browsers::BrowserRow& r : presenter->rows())
            texts << r.columns[c];
        return texts;
    }
    QStringList takeEvents()
    {
        QStringList e = events;
        events.clear();
        return e;
    }

    ScriptedPrompter prompter;
    RecordingSurface surface;
    QStringList events;
    std::function<void(const QString&)> onEvent;
    std::unique_ptr<browsers::BrowserPresenter> presenter;
};

// A mapping-object record: status letter, profile, VRC V100/01/C001, the object's package, module
// and table number from `object` (2 + 3 + 3), and the rest as given.
inline QString objectRecord(const QString& letter, const QString& object, const QString& profile = QStringLiteral("12"),
                            const QString& user = QStringLiteral("u1"), const QString& comment = QString(),
                            const QString& isms = QStringLiteral("0"), const QString& version = QStringLiteral("V100"),
                            const QString& release = QStringLiteral("01"), const QString& related = QString(),
                            const QString& base = QString())
{
    return QStringList{letter,         profile,         version,         release, QStringLiteral("C001"),
                       object.left(2), object.mid(2, 3), object.mid(5),  user,    QStringLiteral("1/2/2027 9:00:00 AM"),
                       comment,        related,         isms,            base}
        .join(QLatin1Char('|'));
}

// A function record: profile, VRC V100/01/C001, name, description, users, status letter, comment.
inline QString functionRecord(const QString& letter, const QString& name, const QString& profile = QStringLiteral("12"),
                              const QString& user = QStringLiteral("u1"), const QString& comment = QString())
{
    return QStringList{profile,      QStringLiteral("V100"), QStringLiteral("01"), QStringLiteral("C001"), name,
                       QStringLiteral("Description of ") + name,
                       user,         QStringLiteral("1/2/2027 9:00:00 AM"), QString(), letter, comment}
        .join(QLatin1Char('|'));
}

} // namespace qorx::test
