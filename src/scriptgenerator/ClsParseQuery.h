/*
 * Exposes a ScriptQueryParser as a QObject, so that callers can read the parts of a query as named
 * properties. ParseQuery hands the text to m_parser, and the getters then read from that same
 * parser, so a query has to be parsed before its parts are read. The wrapper keeps no results of
 * its own.
 */
#pragma once

#include "ScriptQueryParser.h"

#include <QObject>

namespace qorx::scriptgen {

// The component "Qorx20ScriptGenerator.ClsParseQuery": the legacy script generator's own query
// parser, delegating to ScriptQueryParser. Every part get tidies its stored part once more.
class ClsParseQuery : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString SelectPart READ SelectPart)
    Q_PROPERTY(QString SelectFROMPart READ SelectFROMPart)
    Q_PROPERTY(QString SelectWHEREPart READ SelectWHEREPart)
    Q_PROPERTY(QString SelectORDERPart READ SelectORDERPart)
    Q_PROPERTY(QString SelectHAVINGPart READ SelectHAVINGPart)
    Q_PROPERTY(QString SelectGROUPPart READ SelectGROUPPart)
    Q_PROPERTY(QString StringBeforeSelect READ StringBeforeSelect)
    Q_PROPERTY(QString SelectASSETPart READ SelectASSETPart)
    Q_PROPERTY(QString SelectDoPart READ SelectDoPart)
    Q_PROPERTY(QString SelectEOSPart READ SelectEOSPart)
    Q_PROPERTY(QString SelectERRPart READ SelectERRPart)
    Q_PROPERTY(QString SelectEMPPart READ SelectEMPPart)
    Q_PROPERTY(QString SelectENDPart READ SelectENDPart)
    Q_PROPERTY(QString AllTables READ AllTables)
    Q_PROPERTY(QString ErrorMessage READ ErrorMessage)
public:
    explicit ClsParseQuery(QObject* parent = nullptr);
    ~ClsParseQuery() override;

    // The part getters are not const, unlike ErrorMessage, so they cannot be called through a
    // const reference. Each property name above must match its getter here, as the READ entries
    // refer to them.
    QString SelectPart() { return m_parser.SelectPart(); }
    QString SelectFROMPart() { return m_parser.SelectFROMPart(); }
    QString SelectWHEREPart() { return m_parser.SelectWHEREPart(); }
    QString SelectORDERPart() { return m_parser.SelectORDERPart(); }
    QString SelectHAVINGPart() { return m_parser.SelectHAVINGPart(); }
    QString SelectGROUPPart() { return m_parser.SelectGROUPPart(); }
    QString StringBeforeSelect() { return m_parser.StringBeforeSelect(); }
    QString SelectASSETPart() { return m_parser.SelectASSETPart(); }
    QString SelectDoPart() { return m_parser.SelectDoPart(); }
    QString SelectEOSPart() { return m_parser.SelectEOSPart(); }
    QString SelectERRPart() { return m_parser.SelectERRPart(); }
    QString SelectEMPPart() { return m_parser.SelectEMPPart(); }
    QString SelectENDPart() { return m_parser.SelectENDPart(); }
    QString AllTables() { return m_parser.AllTables(); }
    QString ErrorMessage() const { return m_parser.ErrorMessage(); }

    // The argument is left unchanged.
    Q_INVOKABLE bool ParseQuery(const QString& sQueryString);

    // Gives out the live parser and not a copy: a query parsed through it also changes what the
    // properties return. The reference is valid only as long as this object.
    ScriptQueryParser& parser() { return m_parser; }

private:
    // Held by value, so each component instance has its own parser.
    ScriptQueryParser m_parser;
};

} // namespace qorx::scriptgen
