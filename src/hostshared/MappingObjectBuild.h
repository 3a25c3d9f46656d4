#pragma once

// Which build of the mapping-object classes a host reads and saves the objects of a profile with.
// A profile whose source or target tables are legacy tables or flat files needs the legacy build:
// the standard one cuts every table name of such a profile to three characters and changes its
// case, and the generators then find other tables than the user gave. `qorx mo` and qorx-editor
// decide alike, so that an object read in one and saved in the other keeps its names.

#include <QString>

class QObject;

namespace qorx::db {
class Connection;
}

namespace qorx::host {

struct MappingObjectBuild
{
    bool legacySource = false; // the source-table list names legacy tables and files
    bool legacyTarget = false; // the target tables are legacy tables

    bool legacy() const { return legacySource || legacyTarget; }
    // "ZelkLGYMappingObjects.MappingObject" or "ZelkMappingObjects.MappingObject".
    QString readerClass() const;
    // "ZelkLGYMappingObjects.UpdateMO" or "ZelkMappingObjects.UpdateMO".
    QString saverClass() const;
    // Tells a reader of the legacy build which side is legacy; a standard reader is left alone.
    void prepareReader(QObject* reader) const;
    // The object code to hand the build. The legacy build keeps the case it is given, as legacy
    // names need; a target-ERP table code, which the dictionary and the stored rows hold in lower
    // case, goes to it in lower case, so that TCIBD001 reads and saves tcibd001 as the standard
    // build does and never makes a second object. Unchanged for the standard build and for a
    // legacy target table.
    QString objectCode(const QString& code) const;
};

// The build for the profile. A side is legacy when its application has no target-ERP dictionary
// (no zqddi100 row with extn 1) but is known as a legacy application: a zqddi100 row of another
// kind or tables in zqlgy140; the source side also when the profile names a lookup application,
// which only legacy conversions use. An application known as neither, or a profile that does not
// exist, gives the standard build, whose reader then reports the missing profile.
MappingObjectBuild mappingObjectBuildOf(db::Connection& db, int profile);

} // namespace qorx::host
