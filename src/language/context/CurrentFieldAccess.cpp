#include "language/context/CurrentFieldAccess.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "database/access/VDBTableContext_dbqz_SubTable.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/EvaluateSupport.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorTry.h"
#include "platform/engine/DBQzErrors.h"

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

// The record a subfield path reaches from the table's current record: the current subrecord
// of each subtable field in turn; ioField becomes the path's last field. Without a current
// subrecord at the last step, the subtable's null record (its fields read as the empty values
// of their kinds); null when an earlier step has none. outFound false for a step that is no
// subtable field.
VDBRecord* SubrecordOfPath(VDBQzTableProxy* inTable, sWORD& ioField, const FieldPath& inPath, VDBLanguageContext* inContext, bool& outFound)
{
	outFound = true;
	VDBBaseContext* base = inTable && inContext ? inContext->GetBaseContext() : nullptr;
	VDBTableContext* context = base ? base->GetTableContext(inTable, true) : nullptr;
	for (int16_t i = 0; context && i < inPath.fCount; ++i) {
		auto* subtable = dynamic_cast<VDBTableContext_dbqz_SubTable*>(context->GetSubtableContext(ioField));
		if (!subtable) {
			outFound = false;
			return nullptr;
		}
		ioField = inPath.fSteps[i];
		VDBRecord* record = subtable->LoadCurrentSubrecord();
		if (i + 1 == inPath.fCount)
			return record ? record : subtable->GetCurrentRecord();
		if (!record)
			return nullptr;
		context = subtable;
	}
	return nullptr;
}

// A field that reads as no value (no record, no such field) is no failure of the read: only
// memory is.
ErrorOr<void> FailedForMemory(VError inError)
{
	if (inError == VE_MEMORY_FULL)
		return VFailure(inError);
	return {};
}

ErrorOr<void> ReadCurrentField(VDBLanguageContext* inContext, int16_t inTable, int16_t inField, const FieldPath& inPath, LanguageValue& outValue)
{
	outValue.fKind = lkUndefined;
	VDBQzTableProxy* proxy = ProxyOf(inContext, inTable);
	if (inPath.fCount == 0)
		return FailedForMemory(GetCurrentFieldValue(proxy, inField, outValue, inContext, false));
	bool found = true;
	sWORD field = inField;
	VDBRecord* record = SubrecordOfPath(proxy, field, inPath, inContext, found);
	if (!found)
		return VFailure(VE_DBQZ_FIELD_NOT_SUBTABLE);
	// Without a current subrecord the subfield reads as no value, as a field without a record.
	if (!record)
		return {};
	return FailedForMemory(GetRecordFieldValue(record, field, outValue, inContext, false));
}

// A copy of the value for the record to take over.
ErrorOr<void> CopyValue(const LanguageValue& inValue, LanguageValue& outCopy)
{
	if (!AssignLanguageValue(inValue, outCopy))
		return VFailure(VE_MEMORY_FULL);
	return {};
}

ErrorOr<void> WriteCurrentField(VDBLanguageContext* inContext, int16_t inTable, int16_t inField, const FieldPath& inPath, int32_t inElement, const LanguageValue& inValue)
{
	VDBQzTableProxy* proxy = ProxyOf(inContext, inTable);
	if (inPath.fCount == 0 && inElement < 0) {
		StLanguageValue copy;
		QZ_TRY(CopyValue(inValue, *copy));
		QZ_TRY(SetCurrentFieldValue(proxy, inField, *copy, inContext));
		return {};
	}
	sWORD field = inField;
	VDBRecord* record = nullptr;
	if (inPath.fCount == 0) {
		record = inField != 0 ? CurrentRecordOf(proxy, inContext) : nullptr;
	} else {
		bool found = true;
		record = SubrecordOfPath(proxy, field, inPath, inContext, found);
		if (!found)
			return VFailure(VE_DBQZ_FIELD_NOT_SUBTABLE);
	}
	// Without a current (sub)record nothing is written.
	if (!record || !record->GetEngineRecord() || field == 0)
		return {};
	if (inElement < 0) {
		StLanguageValue copy;
		QZ_TRY(CopyValue(inValue, *copy));
		QZ_TRY(record->SetFieldValue(field, *copy, 0));
		return {};
	}
	// A character of a text field or a byte of a BLOB field.
	QZ_TRY(record->SetFieldCharOrByte(field, inElement, inValue, IsContextUnicode(inContext)));
	return {};
}

class VCurrentRecordFields final : public IFieldAccess {
public:
	ErrorOr<void> ReadField(VDBLanguageContext* inContext, int16_t inTable, int16_t inField, const FieldPath& inPath, LanguageValue& outValue) override
	{
		return ReadCurrentField(inContext, inTable, inField, inPath, outValue);
	}
	ErrorOr<void> WriteField(VDBLanguageContext* inContext, int16_t inTable, int16_t inField, const FieldPath& inPath, int32_t inElement, const LanguageValue& inValue) override
	{
		return WriteCurrentField(inContext, inTable, inField, inPath, inElement, inValue);
	}
};

} // namespace

VError GetCurrentFieldValue(VDBQzTableProxy* inTable, sWORD inField, LanguageValue& ioValue, VDBLanguageContext* inContext, bool inKeepKind)
{
	return GetRecordFieldValue(CurrentRecordOf(inTable, inContext), inField, ioValue, inContext, inKeepKind);
}

VError GetRecordFieldValue(VDBRecord* inRecord, sWORD inField, LanguageValue& ioValue, VDBLanguageContext* inContext, bool inKeepKind)
{
	uBYTE wanted = ioValue.fKind;
	ClearLanguageValue(ioValue);
	if (!inRecord)
		return VE_DBQZ_FIELD_NO_VALUE;
	StLanguageValue value;
	QZ_TRY(inRecord->GetFieldValue(inField, 0, *value));
	uBYTE kind = value->fKind;
	uBYTE target = kind;
	if (!inKeepKind) {
		if (IsNumericKind(kind) && kind != lkReal)
			target = lkReal;
		else if (kind == lkPascalText || kind == lkFixedPascalText)
			target = lkTextHandle;
	} else if (wanted != lkUndefined && wanted != 12 && wanted != kind) {
		target = wanted;
	}
	if (target != kind && ConvertLanguageValueToKind(*value, ioValue, target, 0, kConvertNumbersAndBooleans))
		return VE_OK;
	CopyLanguageValue(*value, ioValue);
	value->fKind = lkUndefined; // the caller's cell owns the storage now
	return VE_OK;
}

VError SetCurrentFieldValue(VDBQzTableProxy* inTable, sWORD inField, LanguageValue& ioValue, VDBLanguageContext* inContext)
{
	if (inField == 0)
		return VE_OK;
	VDBRecord* record = CurrentRecordOf(inTable, inContext);
	return record ? record->SetFieldValue(inField, ioValue, 0) : VE_OK;
}

void InstallCurrentFieldAccess()
{
	static VCurrentRecordFields sFields;
	FieldAccessSlot().Install(&sFields);
}
