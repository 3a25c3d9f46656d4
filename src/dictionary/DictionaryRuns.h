#pragma once

// The repository locks of the runs that change an application's dictionary (a load) or its legacy
// tables (an import), and what such a run left undone when it was ended: apart from the loader
// and the importer, so that a program that only checks them before it reads (a generation) loads
// neither.

#include <QString>
#include <QStringList>

namespace qorx::db {
class Connection;
struct LeftRun;
} // namespace qorx::db

namespace qorx::dict {

// The key of the repository lock of an application's dictionary (db::RunLock), which every
// writer of that dictionary honours.
QString dictionaryRunKey(const QString& application);
// Whether a load of `application` that did not finish left work to undo: its run (`left`, as the
// lock found it) recorded a phase past reading, or rows of the application are parked.
bool dictionaryLeftUndone(db::Connection& connection, const QString& application, const db::LeftRun& left);

// The key of the repository lock of an application's legacy tables (db::RunLock), which every
// writer of them honours.
QString importRunKey(const QString& application);
// The table codes that an import of `application` that did not finish left to undo: those its run
// (`left`, as the lock found it) recorded once its rows were in flux, and those with parked rows.
// Empty when there is nothing to undo.
QStringList importTablesLeftUndone(db::Connection& connection, const QString& application,
                                   const db::LeftRun& left);

} // namespace qorx::dict
