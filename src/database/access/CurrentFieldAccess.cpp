/*
 * Reads and writes fields of a table's current record for the language. InstallCurrentFieldAccess
 * registers ReadField and WriteField, which turn a table number into a proxy; whole-field access
 * then goes through GetCurrentFieldValue and SetCurrentFieldValue. The record is found through the
 * language context's database context, and a write without a current record does nothing and
 * reports success.
 */
#include "database/access/CurrentFieldAccess.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/values/LanguageConversions.h"
#include "language/values/LanguageValue.h"
#include "runtime/errors/LanguageErrors.h"

using namespace ulmo;

namespace {

VDBRecord* CurrentRecordOf(VDBQzTableProxy* inTable, VDBLanguageContext* inContext)
{
	VDBBaseContext* base = inTable && inContext ? inContext->GetBaseContext() : nullptr;
	VDBTableContext* table = base ? base->GetTableContext(inTable, true) : nullptr;
	return table ? table->GetCurrentRecord() : nullptr;
}

VDBQzTableProxy* ProxyOf(VDBLanguageContext* inContext, int16_t inTable)
{
	VQzDatabase* database = inContext ? inContext->GetDatabase() : nullptr;
	return database ? GetTableProxyOfDatabase(database, inTable) : GetTableProxy(inTable);
}

int16_t ReadField(VDBLanguageContext* inContext, int16_t inTable, int16_t inField, LanguageValue& outValue)
{
	// The callee looks at the cell's kind and clears it before reading, so the kind is reset
	// first; whatever the cell held is not released here.
	outValue.fKind = lkUndefined;
	sLONG err = GetCurrentFieldValue(ProxyOf(inContext, inTable), inField, outValue, inContext, false);
	// Only a BLOB failure is reported; a missing record also answers 0.
	return err == kRecordBlobFailed ? kErrorMemoryFull : 0;
}

int16_t WriteField(VDBLanguageContext* inContext, int16_t inTable, int16_t inField, int32_t inElement, const LanguageValue& inValue)
{
	VDBQzTableProxy* proxy = ProxyOf(inContext, inTable);
	// A negative element means the whole field. The setter takes its value by non-const reference,
	// so it gets a copy and inValue stays untouched.
	if (inElement < 0) {
		StLanguageValue copy;
		if (!AssignLanguageValue(inValue, *copy))
			return kErrorMemoryFull;
		return int16_t(SetCurrentFieldValue(proxy, inField, *copy, inContext));
	}
	// A character of a text field or a byte of a BLOB field.
	VDBRecord* record = inField != 0 ? CurrentRecordOf(proxy, inContext) : nullptr;
	if (!record)
		return 0;
	return int16_t(record->SetFieldCharOrByte(inField, inElement, inValue, IsContextUnicode(inContext)));
}

} // namespace

sLONG GetCurrentFieldValue(VDBQzTableProxy* inTable, sWORD inField, LanguageValue& ioValue, VDBLanguageContext* inContext, bool inKeepKind)
{
	VDBRecord* record = CurrentRecordOf(inTable, inContext);
	// Must be read before the clear below, because the incoming kind tells which kind the caller
	// wants.
	uBYTE wanted = ioValue.fKind;
	ClearLanguageValue(ioValue);
	if (!record)
		return kRecordNoValue;
	StLanguageValue value;
	sLONG err = record->GetFieldValue(inField, 0, *value);
	if (err != kRecordOK) {
		if (err == kRecordBlobFailed)
			SetLanguageErrorCode(inContext, kErrorMemoryFull);
		return err;
	}
	uBYTE kind = value->fKind;
	uBYTE target = kind;
	// Without inKeepKind, integers widen to lkReal and both Pascal text kinds become lkTextHandle.
	// With it, the target is the kind the caller's cell came in with, unless that was undefined or
	// 12.
	if (!inKeepKind) {
		if (IsNumericKind(kind) && kind != lkReal)
			target = lkReal;
		else if (kind == lkPascalText || kind == lkFixedPascalText)
			target = lkTextHandle;
	} else if (wanted != lkUndefined && wanted != 12 && wanted != kind) {
		target = wanted;
	}
	// A failed conversion is no error: the value is then handed over in its own kind, so callers
	// must look at fKind.
	if (target != kind && ConvertLanguageValueToKind(*value, ioValue, target, 0, kConvertNumbersAndBooleans))
		return kRecordOK;
	CopyLanguageValue(*value, ioValue);
	value->fKind = lkUndefined; // the caller's cell owns the storage now
	return kRecordOK;
}

sLONG SetCurrentFieldValue(VDBQzTableProxy* inTable, sWORD inField, LanguageValue& ioValue, VDBLanguageContext* inContext)
{
	if (inField == 0)
		return kRecordOK;
	VDBRecord* record = CurrentRecordOf(inTable, inContext);
	return record ? record->SetFieldValue(inField, ioValue, 4) : kRecordOK;
}

void InstallCurrentFieldAccess()
{
	SetFieldAccessHandlers({ &ReadField, &WriteField });
}
