/*
 * Collects the files of an export folder in memory as lists of lines and puts them on disk when
 * `write()` is called. The setters return the builder so that calls chain, and a later call for
 * the same file name replaces the earlier lines. Unless `log()` has replaced it, the log is put
 * together at write time from the files, applications and flags held at that moment. The free
 * functions after the class compose the lines of single records, which callers join and hand to
 * `file()`.
 */
#pragma once

// Writes small export folders for import tests, line by line from the export's literal layouts:
// ExportMR.log, Zqmap100.dat and the record files. A folder of one profile without
// applications needs nothing else.

#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

namespace qorx::test {

class FolderBuilder
{
public:
    // Names are compared by case, so `zqmap170.dat` must be spelled in lower case to replace the
    // entry made here; another spelling adds a second file.
    explicit FolderBuilder(QString folder) : m_folder(std::move(folder))
    {
        // The files every import reads; empty ones hold no record.
        for (const char* name : {"Zqmap120.dat", "Zqmap130.dat", "Zqmap140.dat", "Zqmap160.dat",
                                 "zqmap170.dat", "Zqmap150.dat", "Zqlib100.dat"})
            m_files.insert(QLatin1String(name), {});
    }

    // One profile line: 18 values, the owner in plain text at 12.
    static QStringList profile(const QString& mprf, const QString& sapp, const QString& tapp,
                               const QString& vers, const QString& rele, const QString& cust,
                               const QStringList& parent = {"", "", ""},
                               const QString& deph = QStringLiteral("1"))
    {
        // Values are told apart by position, so the empty ones at the end must stay to make up 18.
        // Counted from 0, `deph` is at 11 and the owner at 12. `parent` is read at 0, 1 and 2 and
        // must hold at least three strings.
        return {mprf, sapp, tapp,    vers, rele, cust, parent[0], parent[1], parent[2], "Profile " + mprf,
                "N",  deph, "admin", "",   "",   "",   "",        ""};
    }

    FolderBuilder& profiles(const QList<QStringList>& lines)
    {
        QStringList out;
        for (const QStringList& l : lines)
            out << l.join(QChar(1));
        m_files.insert(QStringLiteral("Zqmap100.dat"), out);
        return *this;
    }
    FolderBuilder& file(const QString& name, const QStringList& lines)
    {
        m_files.insert(name, lines);
        return *this;
    }
    FolderBuilder& remove(const QString& name)
    {
        m_files.remove(name);
        return *this;
    }
    FolderBuilder& applications(const QStringList& codes)
    {
        m_applications = codes;
        return *this;
    }
    FolderBuilder& revisions(bool on)
    {
        // Turning this on adds just the names not held yet, so lines given to `file()` before
        // survive. Turning it off changes the flag in the log and leaves the files in place.
        m_revisions = on;
        if (on)
            for (const char* name : {"Zqmap105.dat", "Zqmap110.dat", "Zqmap125.dat", "Zqmap135.dat",
                                     "Zqmap145.dat", "Zqmap165.dat", "zqmap175.dat", "Zqlib105.dat"})
                if (!m_files.contains(QLatin1String(name)))
                    m_files.insert(QLatin1String(name), {});
        return *this;
    }
    FolderBuilder& newProfile(const QString& number)
    {
        m_newProfile = number;
        return *this;
    }
    // The log as the export writes it; `log(lines)` replaces it.
    QStringList standardLog() const
    {
        QStringList log{"SUCCESS", "--TESTFILES--"};
        // A QMap hands out its keys sorted, so the list does not depend on the order in which
        // files were added.
        log << m_files.keys();
        log << "--END TESTFILES--"
            << "--APPLS--" << m_applications << "--ENDAPPLS--"
            << (m_revisions ? "ExportRevisions=1" : "ExportRevisions=0")
            << "ExportToNewProfile=" + m_newProfile
            << "Exporting Migration Profile 1 Started at 3/5/2026   2:07:09 PM";
        return log;
    }
    FolderBuilder& log(const QStringList& lines)
    {
        m_log = lines;
        return *this;
    }

    // Writes every file (CR LF after each line); returns the folder.
    QString write() const
    {
        QDir().mkpath(m_folder);
        for (auto it = m_files.begin(); it != m_files.end(); ++it)
            writeLines(it.key(), it.value());
        // An empty `m_log` selects the standard log, so `log({})` does not produce an empty file.
        writeLines(QStringLiteral("ExportMR.log"), m_log.isEmpty() ? standardLog() : m_log);
        return m_folder;
    }

private:
    void writeLines(const QString& name, const QStringList& lines) const
    {
        QFile f(QDir(m_folder).filePath(name));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // An empty list leaves a file of zero bytes, while a list of one empty string writes a
        // bare CR LF.
        for (const QString& l : lines)
            f.write(l.toLatin1() + "\r\n");
    }

    QString m_folder;
    QMap<QString, QStringList> m_files;
    QStringList m_applications;
    bool m_revisions = false;
    QString m_newProfile = QStringLiteral("0");
    QStringList m_log;
};

// Record lines of the mapping files, tags as the export writes them.
inline QStringList head(const QString& word, const QString& mprf, const QString& vers, const QString& rele,
                        const QString& cust)
{
    return {word, ":MPRF:" + mprf, ":VERS:" + vers, ":RELE:" + rele, ":CUST:" + cust};
}
inline QStringList target(const QString& pac, const QString& mod, const QString& flno)
{
    return {":TCPAC:" + pac, ":TCMOD:" + mod, ":TFLNO:" + flno};
}
// A field rule (DMP) of profile `mprf` under `vrc` ("B61A_01_CUS1").
inline QStringList rule(const QString& mprf, const QString& vrc, const QString& field, const QString& text)
{
    const QStringList v = vrc.split('_');
    return head("DMP", mprf, v[0], v[1], v[2]) + target("tc", "ibd", "001") +
           QStringList{":DNUM:1", ":FDNM:" + field, ":MRUL:START", text, ":MRUL:END",
                       ":TYPE:0", ":STAT:A",        ":TEXT:",      "",   ":TEXT:END"};
}
// A library function of profile `mprf` under `vrc`.
inline QStringList function(const QString& mprf, const QString& vrc, const QString& name, const QString& body)
{
    const QStringList v = vrc.split('_');
    return head("FUNC", mprf, v[0], v[1], v[2]) + QStringList{":FNAM:" + name,
                                                              ":DSCA:" + name,
                                                              ":LURN:admin",
                                                              ":LDAT:1/2/2026 10:00:00 AM",
                                                              ":FDEF:START",
                                                              body,
                                                              ":FDEF:END",
                                                              ":CURN:",
                                                              ":STAT:M",
                                                              ":COMT:START",
                                                              "",
                                                              ":COMT:END"};
}

} // namespace qorx::test
