#pragma once

#include "QueryParser.h"

#include <QObject>
#include <QVariant>

namespace qorx::mo {

// The query parser component ("Qorx20QueryParser.clsQueryParser"). The saver reads its parts by
// name after each ParseQuery; reading a part may store a cleaned value back (QueryParser::part).
class clsQueryParser : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString SelectPart READ selectPart)
    Q_PROPERTY(QString SelectFROMPart READ selectFromPart)
    Q_PROPERTY(QString SelectWHEREPart READ selectWherePart)
    Q_PROPERTY(QString SelectORDERPart READ selectOrderPart)
    Q_PROPERTY(QString SelectHAVINGPart READ selectHavingPart)
    Q_PROPERTY(QString SelectGROUPPart READ selectGroupPart)
    Q_PROPERTY(QString StringBeforeSelect READ stringBeforeSelect)
    Q_PROPERTY(QString SelectASSETPart READ selectAsSetPart)
    Q_PROPERTY(QString SelectDOPart READ selectDoPart)
    Q_PROPERTY(QString SelectEOSPart READ selectEosPart)
    Q_PROPERTY(QString SelectERRPart READ selectErrPart)
    Q_PROPERTY(QString SelectEMPPart READ selectEmpPart)
    Q_PROPERTY(QString SelectENDPart READ selectEndPart)
    Q_PROPERTY(QString AllTables READ allTables)
    Q_PROPERTY(QString ErrorMessages READ errorMessages)
public:
    explicit clsQueryParser(QObject* parent = nullptr) : QObject(parent) {}

    QString selectPart() { return m_parser.part(QueryParser::Part::Select); }
    QString selectFromPart() { return m_parser.part(QueryParser::Part::From); }
    QString selectWherePart() { return m_parser.part(QueryParser::Part::Where); }
    QString selectOrderPart() { return m_parser.part(QueryParser::Part::Order); }
    QString selectHavingPart() { return m_parser.part(QueryParser::Part::Having); }
    QString selectGroupPart() { return m_parser.part(QueryParser::Part::Group); }
    QString stringBeforeSelect() { return m_parser.stringBeforeSelect(); }
    QString selectAsSetPart() { return m_parser.asSetPart(); }
    QString selectDoPart() { return m_parser.part(QueryParser::Part::Do); }
    QString selectEosPart() { return m_parser.part(QueryParser::Part::Eos); }
    QString selectErrPart() { return m_parser.part(QueryParser::Part::Err); }
    QString selectEmpPart() { return m_parser.part(QueryParser::Part::Empty); }
    QString selectEndPart() { return m_parser.part(QueryParser::Part::End); }
    QString allTables() { return m_parser.allTables(); }
    QString errorMessages() const { return m_parser.errorMessages(); }

    Q_INVOKABLE bool ParseQuery(const QString& sQueryString) { return m_parser.parseQuery(sQueryString); }

    // The top-level select, block words and closing "endselect" of the last parse, each as a list
    // of the word as written, its first offset and the offset after it in the parsed text; no
    // value when they could not be placed. Lets the saver keep a query's parts as written.
    Q_INVOKABLE QVariant TopLevelKeywords() const
    {
        if (!m_parser.keywordsPlaced())
            return {};
        QVariantList out;
        for (const QueryParser::Keyword& k : m_parser.topLevelKeywords())
            out << QVariant(QVariantList{k.word, qlonglong(k.start), qlonglong(k.end)});
        return out;
    }

    QueryParser& parser() { return m_parser; }

protected:
    // A parser of queries whose literals `syntax` tells.
    clsQueryParser(const lex::Syntax& syntax, QObject* parent) : QObject(parent), m_parser(syntax) {}

private:
    QueryParser m_parser;
};

} // namespace qorx::mo
