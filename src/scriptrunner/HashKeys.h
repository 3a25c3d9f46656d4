#pragma once

#include "HostObject.h"

namespace qorx::script {

// ObjHash: the key text of a value, made so that keys sort as the values do.
//   Get_Hash_Byte, Get_Hash_Short, Get_Hash_Long(v): CLng(v) + 2^31 in 10 digits; a byte key reads
//   the texts of the byte and enumeration conversions (hexadecimal, the DB2 frame) as their values;
//   Get_Hash_Double(v, b, a): round(v, a) * 10^a + 10^(b+a) in b+a+1 digits (6 when wider);
//   Get_Hash_String, Get_Hash_m(v, n): the text cut or blank-padded to n;
//   Get_Hash_Date, Get_Hash_Utc(v): yyyymmddhhmmss.
class HashKeys : public NativeObject<HashKeys>
{
public:
    static const std::vector<Member>& members();
    QString typeName() const override { return QStringLiteral("HashKeys"); }
};

} // namespace qorx::script
