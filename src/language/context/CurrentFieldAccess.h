#pragma once

// The fields of a table's current record in the calling process, reached by table proxy and
// field number without handling the table context: the expression evaluator and the
// statement executor read and write `[Table]Field` through these.

#include "platform/base/VTypes.h"

class VDBLanguageContext;
class VDBQzTableProxy;
class VDBRecord;
struct LanguageValue;

// Reads the field of the proxy's current record in the context's database context (the table
// context is made when missing). Without inKeepKind numbers come as reals and fixed-length
// texts as texts; with it, a value is converted to the kind ioValue already has (other than
// 5 and 12) when it can be. A read that fails leaves kind 5 and answers the record's error
// (VE_DBQZ_FIELD_NO_VALUE without a database context); the caller names the language's.
ulmo::VError GetCurrentFieldValue(VDBQzTableProxy* inTable, ulmo::sWORD inField, LanguageValue& ioValue, VDBLanguageContext* inContext, bool inKeepKind);
// The same read from a given record (null: no value, kind 5).
ulmo::VError GetRecordFieldValue(VDBRecord* inRecord, ulmo::sWORD inField, LanguageValue& ioValue, VDBLanguageContext* inContext, bool inKeepKind);
// Stores the cell into the field of the current record: the record's result; field 0, or no
// current record, changes nothing.
ulmo::VError SetCurrentFieldValue(VDBQzTableProxy* inTable, ulmo::sWORD inField, LanguageValue& ioValue, VDBLanguageContext* inContext);

// Makes these the interpreter's field readers and writers.
void InstallCurrentFieldAccess();
