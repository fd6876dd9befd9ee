/*
 * Turns the current record of a table context into a block of bytes and fills a record from such a
 * block. Writing walks the table's fields and streams the values that are not null. Reading first
 * parses the whole block into (field, value) pairs, then sets them on a new or the current record,
 * and only at the end makes that record current. The two relation functions stand apart and only
 * translate numbers.
 */
#include "database/access/RecordImage.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBRecord_dbqz.h"
#include "database/access/VDBTableContext.h"
#include "database/application/VQzDatabase.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzTable.h"

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace ulmo;

namespace {

// The version word also tells the byte order: 2 is 0x0002, and with its two bytes exchanged it
// reads 0x0200, which is 512.
constexpr sWORD kImageVersion = 2;
constexpr sWORD kImageVersionSwapped = 512;

// The existing fields of a table in number order, read under the structure lock.
std::vector<sWORD> ExistingFields(VDBQzTableProxy* inTable)
{
	std::vector<sWORD> fields;
	// The lock ends with this function. Callers walk the returned copy and do not hold the lock
	// while they read or write values.
	VStructureLocker lock(inTable->GetDatabase());
	inTable->GetFieldNumbers(fields);
	return fields;
}

// The (field, value) pairs of a version 2 image; false when it is not whole.
bool ParseImage(const void* inImage, VSize inLength, bool inSwap, std::vector<std::pair<sWORD, std::unique_ptr<VValueSingle>>>& outPairs)
{
	VConstPtrStream stream(inImage, inLength);
	if (stream.OpenReading() != VE_OK)
		return false;
	stream.SetNeedSwap(inSwap);
	(void)stream.GetWord(); // the version
	for (;;) {
		sWORD field = 0;
		if (stream.GetWord(field) != VE_OK)
			return false;
		// A field number of 0 closes the list, so an image cut off before that word fails in
		// GetWord instead of passing for a shorter record.
		if (field == 0)
			break;
		std::unique_ptr<VValueSingle> value(stream.GetValue());
		if (!value)
			return false;
		outPairs.emplace_back(field, std::move(value));
	}
	return stream.CloseReading() == VE_OK;
}

} // namespace

sLONG WriteRecordImage(VDBTableContext* inContext, VMemoryBuffer<>& outImage)
{
	outImage.Clear();
	// The null record has no values to write, only the empty ones of the fields' types.
	VDBRecord* record = inContext ? inContext->GetCurrentRecord() : nullptr;
	if (!record || !record->GetEngineRecord() || !inContext->GetTableProxy())
		return kRecordImageWriteFailed;
	VPtrStream stream;
	if (stream.OpenWriting() != VE_OK)
		return kRecordImageWriteFailed;
	stream.PutWord(kImageVersion);
	for (sWORD field : ExistingFields(inContext->GetTableProxy())) {
		VValueSingle* value = nullptr;
		bool owned = false;
		// The value is deleted below only when GetFieldVValue says through owned that it belongs
		// to the caller.
		if (record->GetFieldVValue(field, 0, &value, &owned) == VE_OK && value && !value->IsNull()) {
			// With field 1 null and field 2 set, the image is the words 2 and 2, the value of
			// field 2, then the word 0.
			stream.PutWord(field);
			stream.PutValue(*value);
		}
		if (owned)
			delete value;
		if (stream.GetLastError() != VE_OK)
			return kRecordImageWriteFailed;
	}
	stream.PutWord(0);
	if (stream.CloseWriting() != VE_OK || !outImage.PutData(0, stream.GetDataPtr(), stream.GetDataSize())) {
		outImage.Clear();
		return kRecordImageWriteFailed;
	}
	return VE_OK;
}

sLONG ReadRecordImage(VDBTableContext* inContext, const void* inImage, VSize inLength, bool inNewRecord, uBYTE* outFieldType)
{
	*outFieldType = 12;
	VDBQzTableProxy* proxy = inContext ? inContext->GetTableProxy() : nullptr;
	if (!proxy || !inImage || inLength < 2)
		return kRecordImageReadFailed;
	sWORD version;
	// Copied raw, since the block may lie at an odd address and the byte order is not known yet.
	std::memcpy(&version, inImage, sizeof(version));
	// The older formats (1, and 256 swapped) need the legacy record reader.
	if (version != kImageVersion && version != kImageVersionSwapped)
		return kRecordImageReadFailed;
	std::vector<std::pair<sWORD, std::unique_ptr<VValueSingle>>> pairs;
	if (!ParseImage(inImage, inLength, version == kImageVersionSwapped, pairs))
		return kRecordImageReadFailed;

	VRefPtr<VDBRecord> record;
	if (inNewRecord) {
		CDBQzTable* table = inContext->GetEngineTable();
		VRefPtr<CDBQzRecord> engineRecord = table ? table->NewRecord(inContext->GetEngineContext()).ValueOr(nullptr) : nullptr;
		if (!engineRecord)
			return kRecordImageReadFailed;
		// Adopt takes over the reference made by new, while Set below adds one to a record that
		// the context holds as well.
		record.Adopt(new VDBRecord_dbqz(inContext, engineRecord.Get()));
	} else {
		record.Set(inContext->GetCurrentRecord());
	}
	if (!record || !record->GetEngineRecord())
		return kRecordImageReadFailed;

	std::set<sWORD> given;
	// Pairs are applied in image order, so when a field comes twice the later value stays.
	for (auto& [field, value] : pairs) {
		// Fields the table no longer has, and values that are no value, are skipped.
		if (!FieldExists(proxy, field) || value->GetValueKind() == VK_EMPTY)
			continue;
		VError err = record->SetFieldVValue(field, value.release(), kRecordTakeValue);
		if (err != VE_OK) {
			*outFieldType = GetFieldTypeAndLength(proxy, field, nullptr, false);
			return RecordErrorNumberOf(err);
		}
		// A skipped field is not noted here, so in an existing record it becomes null like one
		// that the image leaves out.
		given.insert(field);
	}
	if (!inNewRecord) {
		// The image is the whole record: what it leaves out is null.
		for (sWORD field : ExistingFields(proxy)) {
			VValueSingle* value = nullptr;
			bool owned = false;
			if (given.count(field) || record->GetFieldVValue(field, 0, &value, &owned) != VE_OK || !value)
				continue;
			bool wasNull = value->IsNull();
			// The clone keeps the value's type for the null to be written. It is made before the
			// original may be deleted.
			std::unique_ptr<VValueSingle> null(value->CloneSingle());
			if (owned)
				delete value;
			if (wasNull)
				continue;
			null->SetNull(true);
			(void)record->SetFieldVValue(field, null.release(), kRecordTakeValue);
		}
	}
	// Reached only when no field was refused, so until then a new record does not replace the
	// current one.
	inContext->SetCurrentRecord(record.Get());
	return VE_OK;
}

sLONG EngineRelationStateFromLanguage(sLONG inState)
{
	// The two numberings exchange 1 and 3 and share 2. Any other number is taken as "as in the
	// structure", so 0 gives 3 here and 1 in the function below.
	switch (inState) {
		case 2: return 2;
		case 3: return 1;
		default: return 3;
	}
}

sLONG LanguageRelationStateFromEngine(sLONG inState)
{
	switch (inState) {
		case 1: return 3;
		case 2: return 2;
		default: return 1;
	}
}
