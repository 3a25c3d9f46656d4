#pragma once

// Reads the records of a tagged record file (layouts in ExportFormat.h) as the import does: a
// record starts at a line equal to its header word, and every further line is taken by its
// position in the layout. A value is the text behind its tag (character 7 after a four-letter
// tag, 8 after a five-letter one), and a block's value is the lines between its start line and
// the line equal to its end line. Each tag and start line is the one the export writes at that
// place: a line added, repeated or lost would otherwise shift every value after it into the
// wrong column (a rule text that begins with its own start line, a rule that loses its text).

#include "ExportFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace qorx::impexp {

class ImportFile;

// What a loader does with the lines beyond the layout itself.
struct ReadRules
{
    // Values that lose their surrounding blanks (for a run-on value: see below).
    QStringList trimmed = {};
    // Blocks whose empty lines before the first line of text are dropped.
    QStringList fromFirstText = {};
    // A value that runs on over the lines after its own, up to the first line that begins with
    // `runOnStop` (that line is the next layout line's).
    enum class RunOn {
        None,
        // The first line's value trimmed, then CR LF and each further line as it stands.
        FirstLineTrimmed,
        // All lines joined by CR LF, the tag dropped, the whole trimmed.
        WholeTrimmed,
    };
    RunOn runOn = RunOn::None;
    const char* runOnColumn = nullptr;
    const char* runOnStop = nullptr;
    // The bare isms line may carry the tag ":ISMS:" (in any letter case): it then loses the tag
    // and its blanks; otherwise the whole line is the value.
    bool taggedIsms = false;
    // Names that may be neither empty nor white space alone, nor hold a control character: a
    // record without one is refused (a rule without its field name would be stored as a rule of
    // no field).
    QStringList required = {};
};

class TaggedRecordReader
{
public:
    TaggedRecordReader(ImportFile& file, const format::RecordLayout& layout, const ReadRules& rules);

    // Reads the next record; false at the end of the file. A line where a header word, a tag or a
    // block's start line is due that is not one raises 321 naming file, record and line; so does a
    // value holding a control character other than tab, CR and LF (no text the repository stores
    // holds one, and an XML document cannot carry it); a file that ends inside a record raises
    // 62; a required name that is empty or white space alone, or holds any control character,
    // raises 321 naming it.
    bool next();

    // The value of a layout line of the current record.
    const QString& value(int line) const { return m_values[size_t(line)]; }
    // The layout line that carries a column, -1 when none does.
    int indexOf(const char* column) const;
    // The line of the file on which the current record begins.
    qint64 recordLine() const { return m_recordLine; }
    // The line of the file that carries a layout line's tag (a block: its start line).
    qint64 valueLine(int line) const { return m_valueLines[size_t(line)]; }
    // "FILE line N of the record that begins on line M" (the record's own line: "FILE line M").
    QString where(qint64 line) const;
    const ImportFile& file() const { return m_file; }

private:
    struct Prepared
    {
        const format::Line* line = nullptr;
        int tagLength = 0;
        QString start;
        QString end;
        // The same lines as the file holds them, compared with each line read; a tag line's
        // tag is compared with the line's beginning.
        QByteArray startBytes;
        QByteArray endBytes;
        QByteArray tagBytes;
        bool trimmed = false;
        bool fromFirstText = false;
        bool runOn = false;
        bool required = false;
    };
    // Raises 321 for a required name that names nothing.
    void refuseNoName(const QString& v, const char* column) const;
    // Raises 321 when the line just read is not the one due.
    void refuseMisplaced(QByteArrayView line, const QString& due) const;
    // Raises 321 for a control character of the line just read (tab, CR and LF are text).
    void refuseControl(QByteArrayView line, const Prepared& p) const;
    // Reads the next line, which must begin with the tag of `p`.
    QByteArrayView tagLine(const Prepared& p);
    // Reads a block into `v`.
    void block(const Prepared& p, QString& v);
    QString runOn(const Prepared& p, const QString& first);
    // Whether `line`, just read inside a value, is where the next record begins; it then raises
    // 321 naming the value that lacks its end.
    void refuseRecordStart(const QString& line, const QString& value);
    // The check of refuseRecordStart for a line that equals the record start line.
    void refuseAtRecordStart(const QString& end);

    ImportFile& m_file;
    const format::RecordLayout& m_layout;
    ReadRules m_rules;
    QString m_header;
    QByteArray m_headerBytes;
    QString m_recordStart;
    QByteArray m_recordStartBytes;
    QString m_recordSecond;
    // A block's lines joined before they become its value.
    std::string m_blockBytes;
    std::vector<Prepared> m_lines;
    std::vector<QString> m_values;
    std::vector<qint64> m_valueLines;
    qint64 m_recordLine = 0;
};

} // namespace qorx::impexp
