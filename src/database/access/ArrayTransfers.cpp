/*
 * Checks and prepares lists of arrays, then hands them to the table context, which moves the
 * values. Pairs gather through AddPair until Execute opens each array and builds a
 * VArrayTransferList that owns them. Execute leaves the pairs in place, so the caller clears them
 * before starting another transfer. The two directions differ in strictness: arrays going to a
 * selection must already suit their fields and have equal sizes, while arrays being filled are
 * converted and emptied first.
 */
#include "database/access/ArrayTransfers.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBQzTableProxy.h"
#include "database/access/VDBTableContext_dbqz.h"
#include "database/access/VDBTableContext_dbqz_SubTable.h"
#include "values/LanguageArray.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <new>

using namespace ulmo;

namespace {

void Raise(VDBLanguageContext* inContext, sWORD inNumber)
{
	(void)ThrowSyntaxError(GetDatabaseLanguage().GetEffectiveContext(inContext), inNumber, 0);
}

// Null without a language context or a base context, so callers have to test the result.
VDBTableContext* TableContextOf(VDBLanguageContext* inContext, VDBQzTableProxy* inTable)
{
	VDBBaseContext* base = inContext ? GetDatabaseLanguage().GetBaseContext(inContext) : nullptr;
	return base ? base->GetTableContext(inTable, true) : nullptr;
}

// The array kind and width a field's values arrive in.
bool ArrayKindOfField(VDBQzTableProxy* inTable, sWORD inField, bool inUnicode, uBYTE* outKind, int32_t* outWidth)
{
	*outWidth = 0;
	// Field 0 stands for the record numbers, which arrive as long integers.
	uBYTE element = lkLongInteger;
	if (inField != 0) {
		sWORD length = 0;
		uBYTE type = GetFieldTypeAndLength(inTable, inField, &length, false);
		if (type == LFT_ALPHA || type == LFT_TEXT) {
			if (inUnicode) {
				element = lkUnicodeText;
			} else if (type == LFT_ALPHA) {
				// An alpha field that reports length 0 gets a width of 32; one of length 20 keeps
				// 20.
				element = lkFixedPascalText;
				*outWidth = length == 0 ? 32 : length;
			} else {
				element = lkTextHandle;
			}
		} else if (type == LFT_REAL || type == LFT_FLOAT || type == LFT_LONG8) {
			element = lkReal; // 64-bit integers do not fit a long array
		} else {
			// The remaining field types serve directly as value kinds, so the two numberings must
			// agree for them.
			element = type;
		}
	}
	// In Unicode mode alpha fields end here too and lose their fixed width.
	if (element == lkTextHandle || element == lkUnicodeText) {
		*outKind = inUnicode ? lkUnicodeTextArray : lkTextArray;
		return true;
	}
	return GetArrayKindForValueKind(element, *outWidth, outKind);
}

} // namespace

sWORD CheckArrayForField(VDataSource* inSource, VDBQzTableProxy* inTable, sWORD inField)
{
	uBYTE type = GetFieldTypeAndLength(inTable, inField, nullptr, false);
	if (inSource) {
		int16_t width = 0;
		uBYTE arrayKind = GetDatabaseLanguage().GetDataSourceKind(inSource, &width);
		if (ArrayAcceptsValueKind(arrayKind, type) || (type == LFT_BLOB && ArrayAcceptsValueKind(arrayKind, LFT_PICTURE_VALUE)))
			return 0;
	}
	return type == LFT_REAL || type == LFT_INTEGER || type == LFT_LONG ? kErrorNumericArrayExpected : kErrorArrayKindMismatch;
}

sWORD VArrayToSelectionSettings::AddPair(VDataSource* inSource, VDBQzTableProxy* inTable, sWORD inField)
{
	if (sWORD err = CheckArrayForField(inSource, inTable, inField))
		return err;
	// Running out of memory becomes a language error number here instead of an exception passing
	// through the command.
	try {
		fPairs.push_back(Pair{ VHeldDataSource(inSource), inTable, inField });
	} catch (const std::bad_alloc&) {
		return kErrorMemoryFull;
	}
	return 0;
}

bool VArrayToSelectionSettings::Execute(VDBLanguageContext* inContext, sLONG inFlagA, sLONG inFlagB)
{
	if (fPairs.empty() || !fPairs.front().fTable)
		return false;
	VDBQzTableProxy* table = fPairs.front().fTable;
	VArrayTransferList list;
	bool ok = true;
	// -1 means that no array has been measured yet; 0 would not do, as an empty array is a valid
	// first size.
	int32_t size = -1;
	for (const Pair& pair : fPairs) {
		if (pair.fTable != table)
			continue; // only the first pair's table takes part
		// Checked again although AddPair did so, because the array can have changed between the
		// two calls.
		if (sWORD err = CheckArrayForField(pair.fSource.Get(), pair.fTable, pair.fField)) {
			Raise(inContext, err);
			ok = false;
			break;
		}
		std::unique_ptr<ITransferArray> array = GetDatabaseLanguage().OpenArray(pair.fSource.Get());
		if (!array) {
			ok = false;
			break;
		}
		list.push_back(VArrayTransferElement{ std::move(array), pair.fTable, pair.fField, VString() });
		// The first array sets the size: with 3, 3 and 4 elements the third one raises the error.
		int32_t count = list.back().fArray->GetArraySize();
		if (size < 0) {
			size = count;
		} else if (count != size) {
			Raise(inContext, kErrorArraySizesDiffer);
			ok = false;
			break;
		}
	}
	// Up to here the table is untouched, so a refused array ends the command before the current
	// record is unloaded.
	if (ok) {
		if (VDBTableContext* context = TableContextOf(inContext, table)) {
			context->UnloadCurrentRecord(false);
			if (auto* engineContext = dynamic_cast<VDBTableContext_dbqz_Table*>(context))
				(void)engineContext->ArraysToSelection(inContext, list, inFlagA, inFlagB);
		}
	}
	return ok; // the accessors write the arrays back as the list goes
}

sWORD VSelectionToArraySettings::AddPair(VDataSource* inSource, VDBQzTableProxy* inTable, sWORD inField)
{
	// The array's kind is not checked here, as Execute changes it to suit the field.
	if (!inSource)
		return kErrorArrayKindMismatch;
	try {
		fPairs.push_back(Pair{ VHeldDataSource(inSource), inTable, inField });
	} catch (const std::bad_alloc&) {
		return kErrorMemoryFull;
	}
	return 0;
}

bool VSelectionToArraySettings::Execute(VDBLanguageContext* inContext, sLONG inFirst, sLONG inLast)
{
	if (fPairs.empty() || !fPairs.front().fTable)
		return false;
	bool unicode = GetDatabaseLanguage().IsUnicodeMode(inContext);
	VArrayTransferList list;
	for (const Pair& pair : fPairs) {
		uBYTE kind = 0;
		int32_t width = 0;
		std::unique_ptr<ITransferArray> array = GetDatabaseLanguage().OpenArray(pair.fSource.Get());
		// Arrays are converted and emptied as the loop goes, so a failure on the third pair comes
		// after the first two have lost their contents.
		if (!array || !ArrayKindOfField(pair.fTable, pair.fField, unicode, &kind, &width) || array->EnsureArrayKind(kind, width) != 0 || array->Resize(0) != 0) {
			Raise(inContext, kErrorArraySizesDiffer);
			return false;
		}
		list.push_back(VArrayTransferElement{ std::move(array), pair.fTable, pair.fField, VString() });
	}
	// The first pair's table alone decides the context, yet pairs of other tables stay in the
	// list, unlike in the opposite direction.
	VDBTableContext* context = TableContextOf(inContext, fPairs.front().fTable);
	if (auto* subtable = dynamic_cast<VDBTableContext_dbqz_SubTable*>(context)) {
		subtable->UnloadCurrentRecord(true);
		return subtable->SelectionRangeToArrays(list, inFirst, inLast);
	}
	// A null context fails both casts and ends in false.
	auto* engineContext = dynamic_cast<VDBTableContext_dbqz_Table*>(context);
	if (!engineContext)
		return false;
	engineContext->UnloadCurrentRecord(true);
	return engineContext->SelectionRangeToArrays(list, inFirst, inLast);
}
