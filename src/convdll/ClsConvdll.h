#pragma once

#include "EarlyBinding.h"

#include <QObject>
#include <QString>
#include <QVariant>

namespace qorx::convdll {

// Target database kinds; only to_date reads them. 0, the value before TargetDb is set, is none.
enum Databases : qint32 { Oracle = 1, MSSQL = 2, Db2 = 3, Informix = 4, Others = 5 };

// Declared with the class for scripts that pass system times; no member takes one.
struct SYSTEMTIME
{
    qint16 wYear = 0;
    qint16 wMonth = 0;
    qint16 wDayOfWeek = 0;
    qint16 wDay = 0;
    qint16 wHour = 0;
    qint16 wMinute = 0;
    qint16 wSecond = 0;
    qint16 wMilliseconds = 0;
};

// The conversion functions that a running legacy script reaches as ObjCnv, late-bound by name
// without regard to case. No member catches an error: a conversion that cannot be carried out
// raises to the calling script (5 for an impossible argument, 13 for an unreadable date or time),
// and the object stays usable. Every operation can also be called early-bound.
class ClsConvdll : public QObject, public EarlyBound
{
    Q_OBJECT
    Q_INTERFACES(qorx::EarlyBound)
    // Written by the runner; the interface offers no read, the getter exists for the binding only.
    Q_PROPERTY(int TargetDb READ targetDb WRITE setTargetDb)
public:
    int targetDb() const { return m_targetDb; }
    void setTargetDb(int value) { m_targetDb = value; }

    Q_INVOKABLE QString right_align(const QString& in_str, int len_of_ret_str) const;
    Q_INVOKABLE QString left_align(const QString& in_str, int len_of_ret_str) const;
    Q_INVOKABLE QString center_align(const QString& in_str, int len_of_ret_str) const;
    Q_INVOKABLE QString to_native(const QString& source_str) const;
    Q_INVOKABLE QString to_enum_db2(int inp_value) const;
    Q_INVOKABLE QString to_enum_mssql(int inp_value) const;
    Q_INVOKABLE QString to_byte_DB2(int inp_value) const;
    Q_INVOKABLE QString to_byte_mssql(int inp_value) const;
    // A script may hand over a null where a text is expected; it counts as the empty text.
    Q_INVOKABLE QString to_utc(const QVariant& In_String) const;
    Q_INVOKABLE QString to_date(const QVariant& In_String) const;
    Q_INVOKABLE QString PelvarToDate(double dblDate) const;
    Q_INVOKABLE QString PelvarToUTC(double dblDate, double dblTime) const;
    Q_INVOKABLE QString CheckEmpty(const QVariant& In_String) const;

    Operation earlyOperation(int methodIndex) const override;

private:
    int m_targetDb = 0;
};

} // namespace qorx::convdll
