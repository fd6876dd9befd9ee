#include "resources/PseudoResRecordFields.h"

#include "platform/base/VBlob.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzTable.h"

using namespace ulmo;

namespace PseudoResRecordFields {

namespace {

DBQzFieldDefinition Kind(sLONG inKind)
{
	DBQzFieldDefinition definition;
	definition.fKind = inKind;
	return definition;
}

VValueSingle* Touch(CDBQzRecord* inRecord, sLONG inField)
{
	VValueSingle* value = inRecord->GetFieldValue(inField).ValueOr(nullptr);
	if (value)
		inRecord->TouchField(inField);
	return value;
}

} // namespace

const std::vector<std::pair<VString, DBQzFieldDefinition>>& Definitions()
{
	static const std::vector<std::pair<VString, DBQzFieldDefinition>> sFields = {
		{ VString("type"), Kind(DBK_LONG) },
		{ VString("id"), Kind(DBK_LONG) },
		{ VString("data"), Kind(DBK_BLOB) },
		{ VString("native"), Kind(DBK_BOOLEAN) },
		{ VString("stamp"), Kind(DBK_LONG) },
		{ VString("options"), Kind(DBK_LONG) },
		{ VString("name"), Kind(DBK_TEXT) },
		{ VString("attributes"), Kind(DBK_TEXT) },
		{ VString("modified"), Kind(DBK_DATE) },
	};
	return sFields;
}

bool HasResourceFields(CDBQzTable* inTable)
{
	const auto& wanted = Definitions();
	for (size_t i = 0; i < wanted.size(); ++i) {
		VRefPtr<CDBQzField> field(inTable->RetainField(sLONG(i + 1)), false);
		if (!field || field->GetKind() != wanted[i].second.fKind)
			return false;
	}
	return true;
}

sLONG8 GetLong(CDBQzRecord* inRecord, sLONG inField)
{
	const VValueSingle* value = inRecord->GetFieldValue(inField).ValueOr(nullptr);
	return value && !value->IsNull() ? value->GetLong8() : 0;
}

bool GetBoolean(CDBQzRecord* inRecord, sLONG inField)
{
	const VValueSingle* value = inRecord->GetFieldValue(inField).ValueOr(nullptr);
	return value && !value->IsNull() && value->GetBoolean();
}

bool GetBytes(CDBQzRecord* inRecord, sLONG inField, std::vector<uBYTE>& outBytes)
{
	outBytes.clear();
	const VValueSingle* value = inRecord->GetFieldValue(inField).ValueOr(nullptr);
	if (!value || value->IsNull() || value->GetValueKind() != VK_BLOB)
		return false;
	auto* blob = static_cast<const VBlob*>(value);
	outBytes.resize(blob->GetSize());
	return outBytes.empty() || blob->GetData(outBytes.data(), outBytes.size()) == VE_OK;
}

void GetText(CDBQzRecord* inRecord, sLONG inField, VString& outText)
{
	const VValueSingle* value = inRecord->GetFieldValue(inField).ValueOr(nullptr);
	if (value && !value->IsNull())
		value->GetString(outText);
	else
		outText.Clear();
}

void GetDate(CDBQzRecord* inRecord, sLONG inField, VTime& outDate)
{
	const VValueSingle* value = inRecord->GetFieldValue(inField).ValueOr(nullptr);
	if (value && !value->IsNull() && value->GetValueKind() == VK_TIME)
		outDate = *static_cast<const VTime*>(value);
	else
		outDate.Clear();
}

void SetLong(CDBQzRecord* inRecord, sLONG inField, sLONG8 inValue)
{
	if (VValueSingle* value = Touch(inRecord, inField)) {
		value->FromLong8(inValue);
		value->SetNull(false);
	}
}

void SetBoolean(CDBQzRecord* inRecord, sLONG inField, bool inValue)
{
	if (VValueSingle* value = Touch(inRecord, inField)) {
		value->FromBoolean(inValue);
		value->SetNull(false);
	}
}

void SetBytes(CDBQzRecord* inRecord, sLONG inField, const void* inBytes, size_t inCount)
{
	VValueSingle* value = Touch(inRecord, inField);
	if (!value || value->GetValueKind() != VK_BLOB)
		return;
	auto* blob = static_cast<VBlob*>(value);
	(void)blob->SetSize(0);
	if (inCount)
		(void)blob->PutData(inBytes, inCount, 0);
	blob->SetNull(false);
}

void SetText(CDBQzRecord* inRecord, sLONG inField, const VString& inText)
{
	VValueSingle* value = Touch(inRecord, inField);
	if (!value)
		return;
	value->FromValue(inText);
	value->SetNull(inText.IsNull());
}

void SetDate(CDBQzRecord* inRecord, sLONG inField, const VTime& inDate)
{
	if (VValueSingle* value = Touch(inRecord, inField))
		value->FromValue(inDate);
}

void SetNull(CDBQzRecord* inRecord, sLONG inField)
{
	if (VValueSingle* value = Touch(inRecord, inField))
		value->SetNull(true);
}

} // namespace PseudoResRecordFields
