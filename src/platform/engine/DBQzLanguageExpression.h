#pragma once

// What the engine asks of language code it runs per record: a query criterion or a sort key
// that plain field tests cannot express. The program implements it; the engine never calls
// it from inside a SQLite step (the code may query the same connection and yield its fiber).

#include "platform/base/VTypes.h"

#include <vector>

namespace ulmo {
class VStream;
class VString;
class VValue;
}
class CDBQzBaseContext;
class CDBQzRecord;
class CDBQzSelection;

// The current record and selection of a table while an expression runs.
struct DBQzCurrentEntry {
	ulmo::sLONG fTable = 0;
	CDBQzSelection* fSelection = nullptr; // borrowed
	CDBQzRecord* fRecord = nullptr; // borrowed
};
using DBQzCurrents = std::vector<DBQzCurrentEntry>;

class DBQzLanguageExpression {
public:
	// Its own counting: not the toolkit's reference-counted base. Both answer the new count.
	virtual ulmo::sLONG Retain() = 0;
	virtual ulmo::sLONG Release() = 0;
	// The value for the record: a new value owned by the caller, or null with *outError set.
	virtual ulmo::VValue* Evaluate(CDBQzBaseContext* inContext, void* inUnused, CDBQzRecord* inRecord, ulmo::VError* outError, const DBQzCurrents* inCurrents) = 0;
	// True only for a boolean true.
	virtual bool EvaluateAsBoolean(CDBQzBaseContext* inContext, void* inUnused, CDBQzRecord* inRecord, ulmo::VError* outError) = 0;
	virtual ulmo::VError GetDescription(ulmo::VString& outText) = 0;
	[[nodiscard]] virtual ulmo::VError WriteToStream(ulmo::VStream& ioStream) = 0;
	virtual void PrepareTable(CDBQzBaseContext* inContext, void* inUnused, ulmo::sLONG inTable, void* inUnused2, const DBQzCurrents* inCurrents) = 0;

protected:
	virtual ~DBQzLanguageExpression() = default;
};
