#pragma once

#include "ProfileChain.h"
#include "RecordWriters.h"

#include <QHash>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

namespace qorx::impexp {

class ExportFile;
class ExportState;

// The export of one profile as one stand-alone profile (folder suffix "-S"): its row without
// parent and with depth 1, the dictionaries of its two applications, the mapping objects of every
// table of its target application under its own number and VRC (taken from the nearest parent
// that has them when the parents are followed), the global functions, the conversion codes and
// the library.
class SingleProfileExport
{
public:
    explicit SingleProfileExport(ExportState& state);
    ~SingleProfileExport();

    bool run();

private:
    struct ObjectKey;
    bool exportMappingObjects(const QString& application);
    bool exportObject(const QString& pac, const QString& mod, const QString& tbl);
    // Writes the object stored under `key`; false when it has no header row there.
    bool writeObject(const ObjectKey& key, const QString& code);
    void writeRevisions(const QVariantList& key, const QString& code);
    // Which columns of a table's rows name their object: the target table's, or an M-script's
    // child or base table's.
    enum class ObjectColumns { Target, Child, Base };
    // The query of a table's rows of one object, made once per export.
    const QString& objectQuery(const QString& table, ObjectColumns columns = ObjectColumns::Target);
    // Writes the rows of the object `key` (all, or the first); returns how many.
    qint64 writeRows(const QString& table, const QVariantList& key, RecordFile& file, bool firstOnly = false,
                     ObjectColumns columns = ObjectColumns::Target);
    void openRecordFiles();
    void closeRecordFiles();

    ExportState& m_state;
    std::optional<ParentChain> m_chain;
    RecordHead m_head;
    // The row being written, read again for each row of every object's tables.
    TextRow m_row;
    QHash<QString, QString> m_queries;
    std::unique_ptr<RecordFile> m_mo, m_qry, m_dmp, m_func160, m_mscripts170;
    std::unique_ptr<RecordFile> m_scm110, m_scm125, m_scm135, m_scm145, m_scm165, m_mscripts175;
    std::unique_ptr<ExportFile> m_development;
};

} // namespace qorx::impexp
