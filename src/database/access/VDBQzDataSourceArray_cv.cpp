/*
 * Holds a value list as one language array and tests membership by binary search over raw numbers,
 * collated texts or a pair of boolean flags. The filling constructors and the number and text
 * paths of the stream reader end in Prepare, which derives the count, raw pointer and pattern flag
 * from the cell; searches and the writer use that derived state, so a changed cell needs Prepare
 * again. Boolean, date and duration lists read from a stream set it directly and make an array
 * without elements just to carry a kind. A failed step goes through Empty, leaving a list of count
 * 0 that finds nothing.
 */
#include "database/access/VDBQzDataSourceArray.h"

#include "values/ArrayFindHandlers.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"

#include "platform/base/VCollator.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VStream.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "platform/engine/DBQzRawValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using namespace ulmo;

namespace {

// First element not less than the value; found when the value is not less than it.
template <class T, class Less>
bool BinaryFind(const T* inFirst, sLONG inCount, T inValue, Less inLess)
{
	if (!inFirst || inCount <= 0)
		return false;
	const T* end = inFirst + inCount;
	const T* at = std::lower_bound(inFirst, end, inValue, inLess);
	// lower_bound already ensures that *at is not less than the value, so this reverse test leaves
	// only equality under inLess. In 10, 20, 30 a search for 15 stops at 20, and as 15 is less
	// than 20 the answer is false.
	return at != end && !inLess(inValue, *at);
}

template <class T>
bool BinaryFind(const T* inFirst, sLONG inCount, T inValue)
{
	return BinaryFind(inFirst, inCount, inValue, std::less<T>());
}

// The language array kind a stream holds for a value kind (0 for a kind without a form).
uBYTE StreamArrayKind(ValueKind inValueKind, uBYTE inCellKind)
{
	// Used in both directions: the writer passes the kind of its cell, the reader the kind byte it
	// has just read, which must come back unchanged. Dates and durations give a fixed 64-bit kind
	// whatever the cell is, because their stamps or milliseconds are what gets written.
	switch (inValueKind) {
		case VK_BOOLEAN: return lkBooleanArray;
		case VK_WORD:
		case VK_LONG: return inCellKind == lkIntegerArray || inCellKind == lkLongArray ? inCellKind : 0;
		case VK_LONG8: return inCellKind == lkInt64Array ? inCellKind : 0;
		case VK_REAL: return inCellKind == lkRealArray ? inCellKind : 0;
		case VK_TIME:
		case VK_DURATION: return lkInt64Array;
		case VK_STRING:
		case VK_TEXT: return lkUnicodeTextArray;
		default: return 0;
	}
}

// Bytes the stream must still hold for inCount elements of a stream array kind.
sLONG8 LeastBytes(ValueKind inValueKind, uBYTE inArrayKind, sLONG inCount)
{
	switch (inValueKind) {
		case VK_BOOLEAN: return 2;
		case VK_STRING:
		// Texts are stored from index 0, hence the extra one, with at least four bytes counted for
		// each: 3 texts need (3 + 1) * 4 = 16 bytes.
		case VK_TEXT: return (sLONG8(inCount) + 1) * sLONG8(sizeof(sLONG));
		default: break;
	}
	const sLONG8 width = inArrayKind == lkIntegerArray ? 2
		: inArrayKind == lkLongArray                   ? 4
													   : 8;
	// Widened before the product: 600,000,000 elements of 8 bytes make 4,800,000,000, more than 32
	// bits hold.
	return sLONG8(inCount) * width;
}

} // namespace

bool IsPatternCompatibleWithDichotomy(std::u16string_view inText, UniChar inWildChar)
{
	// Testing the first wildcard is enough, since a first one in last place is also the only one.
	// With @ as wildcard, "ab@" passes (2 + 1 = 3), while "a@b" and "a@@" fail (1 + 1 is not 3).
	size_t wild = inText.find(char16_t(inWildChar));
	return wild == std::u16string_view::npos || wild + 1 == inText.size();
}

bool IsArrayKindCompatible(ValueKind inValueKind, uBYTE inArrayKind)
{
	switch (inArrayKind) {
		case lkRealArray: return inValueKind == VK_REAL;
		case lkIntegerArray: return inValueKind == VK_WORD;
		// A long array also serves durations: its elements are seconds, which Prepare turns into
		// milliseconds.
		case lkLongArray: return inValueKind == VK_LONG || inValueKind == VK_DURATION;
		case lkDateArray: return inValueKind == VK_TIME;
		case lkTextArray:
		case lkFixedTextArray:
		case lkUnicodeTextArray: return true;
		case lkBooleanArray: return inValueKind == VK_BOOLEAN;
		case lkInt64Array: return inValueKind == VK_LONG8;
		case lkTimeArray: return inValueKind == VK_DURATION;
		default: return false;
	}
}

VDBQzDataSourceArray_cv::VDBQzDataSourceArray_cv()
{
	fCell.fKind = lkUndefined;
}

VDBQzDataSourceArray_cv::VDBQzDataSourceArray_cv(LanguageValue& ioArray, ValueKind inValueKind, VCollator* inCollator)
	: fValueKind(inValueKind)
	, fCell(ioArray)
	, fCollator(inCollator)
{
	// The caller's cell gives up the array before any step that can fail, so even after a failure
	// this object is the one that clears it.
	ioArray.fKind = lkUndefined;
	// The order counts: texts take their Unicode form first, so that the sort works on the form
	// Prepare and FindText read. The chain stops at the first failure.
	if (!IsArrayValue(fCell)
		|| ConvertLanguageValueTextForm(fCell, true, true, nullptr) != kLvOK || SortLanguageArray(fCell, true, inCollator) != 0) {
		Empty();
		return;
	}
	Prepare();
}

VDBQzDataSourceArray_cv::VDBQzDataSourceArray_cv(const VDBQzDataSourceArray_vvalue& inValues, ValueKind inValueKind, VCollator* inCollator)
	: fValueKind(inValueKind)
	, fCollator(inCollator)
{
	fCell.fKind = lkUndefined;
	const auto& values = inValues.GetValues();
	if (MakeLanguageArrayValue(fCell, lkUnicodeTextArray, 0, sLONG(values.size())) != kLvOK) {
		Empty();
		return;
	}
	// The vector counts from 0 and the array from 1, so values[0] becomes element 1. Nothing sorts
	// here: the elements keep the order of the source list, which FindText then depends on.
	for (size_t i = 0; i < values.size(); ++i) {
		VString text;
		values[i]->GetString(text);
		if (SetTextArrayElement(fCell, sLONG(i + 1), text) != kLvOK) {
			Empty();
			return;
		}
	}
	Prepare();
}

VDBQzDataSourceArray_cv::~VDBQzDataSourceArray_cv()
{
	ClearLanguageValue(fCell);
}

void VDBQzDataSourceArray_cv::Empty()
{
	ClearLanguageValue(fCell);
	fCell.fKind = lkUndefined;
	fCount = 0;
	fRaw = nullptr;
	fFlags[0] = fFlags[1] = 0;
	fStamps.clear();
	fMilliseconds.clear();
}

// fRaw borrows its memory from the cell, fStamps, fMilliseconds or fFlags, so it holds only until
// its source changes. It stays null for an empty list, which BinaryFind checks for.
void VDBQzDataSourceArray_cv::Prepare()
{
	fCount = IsArrayValue(fCell) ? GetArrayCount(fCell) : 0;
	fRaw = nullptr;
	fHasPatterns = false;
	if (fCell.fKind == lkUnicodeTextArray) {
		UniChar wild = fCollator ? fCollator->GetWildChar() : VIntlMgr::GetDefaultMgr()->GetWildChar();
		for (sLONG i = 1; i <= fCount && !fHasPatterns; ++i) {
			VString text;
			(void)GetTextArrayElement(fCell, i, text);
			fHasPatterns = text.View().find(char16_t(wild)) != std::u16string_view::npos;
		}
	}
	if (fCount <= 0)
		return;
	switch (fCell.fKind) {
		case lkRealArray:
		case lkInt64Array:
		case lkIntegerArray:
		case lkUnicodeTextArray:
			fRaw = GetArrayElementAddress(fCell, 1);
			break;
		case lkLongArray:
		case lkTimeArray:
			if (fValueKind == VK_DURATION) {
				// Seconds become milliseconds in 64 bits, widened before the product: 90 gives
				// 90000, and 3,000,000 gives 3,000,000,000, too large for a signed 32-bit number.
				fMilliseconds.resize(size_t(fCount));
				for (sLONG i = 1; i <= fCount; ++i)
					fMilliseconds[size_t(i - 1)] = sLONG8(CellGet<int32_t>(GetArrayElementAddress(fCell, i), 0)) * 1000;
				fRaw = fMilliseconds.data();
			} else {
				fRaw = GetArrayElementAddress(fCell, 1);
			}
			break;
		case lkDateArray:
			fStamps.resize(size_t(fCount));
			for (sLONG i = 1; i <= fCount; ++i) {
				int16_t day = 0, month = 0, year = 0;
				GetDateArrayElement(fCell, i, &day, &month, &year);
				VTime time;
				// A date that FromUTCTime refuses gets stamp 0 instead of being skipped, so entry
				// i - 1 still stands for element i and the vector has fCount entries.
				fStamps[size_t(i - 1)] = time.FromUTCTime(year, month, day) ? time.GetStamp() : 0;
			}
			fRaw = fStamps.data();
			break;
		case lkBooleanArray:
			// Slot 0 records that a true occurs, slot 1 that a false does: true, true gives {1, 0}
			// and true, false gives {1, 1}. A search then needs no scan.
			for (sLONG i = 1; i <= fCount; ++i)
				fFlags[GetBooleanArrayElement(fCell, i) ? 0 : 1] = 1;
			fRaw = fFlags;
			break;
		default:
			break;
	}
}

bool VDBQzDataSourceArray_cv::FindText(const VString& inText, const VCompareOptions& inOptions) const
{
	if (fCell.fKind != lkUnicodeTextArray || fCount <= 0)
		return false;
	// The list's own collator comes first, because a binary search must compare texts by the order
	// they were sorted in.
	const VCollator* collator = fCollator ? fCollator : inOptions.GetIntlManager()->GetCollator();
	bool diacritical = inOptions.IsDiacritical();
	auto element = [&](sLONG inIndex) {
		VString text;
		(void)GetTextArrayElement(fCell, inIndex, text);
		return text;
	};
	// In like mode the elements are patterns, which a sorted order cannot search: scanned.
	if (inOptions.IsLike() && fHasPatterns) {
		for (sLONG i = 1; i <= fCount; ++i)
			if (collator->EqualString_Like(inText.View(), element(i).View(), diacritical))
				return true;
		return false;
	}
	// Sorted without diacritics: the first element not less than the text, then the run of
	// elements equal to it, one of which may match with diacritics.
	sLONG low = 1, high = fCount + 1;
	// The range is half open: with 4 elements it starts as 1 to 5 and first tries element 3. If
	// all elements are smaller, low ends at fCount + 1 and the loop below does not run.
	while (low < high) {
		sLONG middle = low + (high - low) / 2;
		if (collator->CompareString(element(middle).View(), inText.View(), false) == CR_SMALLER)
			low = middle + 1;
		else
			high = middle;
	}
	for (sLONG i = low; i <= fCount; ++i) {
		VString candidate = element(i);
		if (!collator->EqualString(inText.View(), candidate.View(), false))
			break;
		// A diacritical search cannot stop at the first element of the run: looking for "coté" it
		// may meet "cote" first, which is equal only without diacritics, and has to go on.
		if (!diacritical || collator->EqualString(inText.View(), candidate.View(), true))
			return true;
	}
	return false;
}

bool VDBQzDataSourceArray_cv::FindValue(const VValueSingle& inValue, const VCompareOptions& inOptions) const
{
	if (inValue.IsNull())
		return false;
	switch (fValueKind) {
		case VK_BOOLEAN:
			return fCell.fKind == lkBooleanArray && fFlags[inValue.GetBoolean() ? 0 : 1] != 0;
		case VK_WORD:
		case VK_LONG:
			// The array kind, not the value kind, tells the element width, since both value kinds
			// may come with either array.
			if (fCell.fKind == lkIntegerArray)
				return BinaryFind(static_cast<const int16_t*>(fRaw), fCount, int16_t(inValue.GetWord()));
			if (fCell.fKind == lkLongArray)
				return BinaryFind(static_cast<const int32_t*>(fRaw), fCount, int32_t(inValue.GetLong()));
			return false;
		case VK_LONG8:
			return fCell.fKind == lkInt64Array && BinaryFind(static_cast<const int64_t*>(fRaw), fCount, int64_t(inValue.GetLong8()));
		case VK_REAL: {
			if (fCell.fKind != lkRealArray)
				return false;
			Real epsilon = inOptions.GetEpsilon();
			// Reals within epsilon are not less than each other either way, which BinaryFind takes
			// as equal: with epsilon 0.01, 1.004 finds 1.0 but 1.02 does not.
			auto less = [epsilon](Real inA, Real inB) { return std::fabs(inA - inB) > epsilon && inA < inB; };
			return BinaryFind(static_cast<const Real*>(fRaw), fCount, inValue.GetReal(), less);
		}
		case VK_TIME:
			// Dates and durations search their vectors by the vectors' own size, so a list for
			// which none was filled finds nothing.
			return BinaryFind(fStamps.data(), sLONG(fStamps.size()), inValue.GetLong8());
		case VK_DURATION:
			return BinaryFind(fMilliseconds.data(), sLONG(fMilliseconds.size()), inValue.GetLong8());
		case VK_STRING:
		case VK_TEXT: {
			VString text;
			inValue.GetString(text);
			return FindText(text, inOptions);
		}
		default:
			return false;
	}
}

bool VDBQzDataSourceArray_cv::FindRawValue(const void* inRawValue, const VCompareOptions& inOptions) const
{
	if (!inRawValue)
		return false;
	// The bytes are read as a value of the list's kind, so the caller must pass that kind's raw
	// form. The temporary value is freed on return.
	std::unique_ptr<VValueSingle> value(DBQzRawValue::NewValue(fValueKind, inRawValue));
	return value && FindValue(*value, inOptions);
}

bool VDBQzDataSourceArray_cv::IsPatternCompatibleWithDichotomy(VIntlMgr* inIntlMgr) const
{
	if (fCell.fKind != lkUnicodeTextArray)
		return true;
	UniChar wild = fCollator ? fCollator->GetWildChar() : (inIntlMgr ? inIntlMgr : VIntlMgr::GetDefaultMgr())->GetWildChar();
	for (sLONG i = 1; i <= fCount; ++i) {
		VString text;
		(void)GetTextArrayElement(fCell, i, text);
		// The leading :: is needed: inside the class the plain name finds this member, which takes
		// a manager.
		if (!::IsPatternCompatibleWithDichotomy(text.View(), wild))
			return false;
	}
	return true;
}

VError VDBQzDataSourceArray_cv::WriteToStream(VStream* ioStream) const
{
	if (!ioStream)
		return VE_INVALID_PARAMETER;
	uBYTE arrayKind = StreamArrayKind(fValueKind, fCell.fKind);
	// A list with no stream form would leave a header without its data: refuse it whole.
	if (!arrayKind)
		return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
	if ((fValueKind == VK_LONG8 || fValueKind == VK_REAL) && fCount > 0 && !fRaw)
		return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
	// ReadFromStream takes the header in this same order: value kind, count, array kind. Changing
	// one side means changing the other.
	ioStream->PutByte(uBYTE(fValueKind));
	ioStream->PutLong(fCount);
	ioStream->PutByte(arrayKind);
	switch (fValueKind) {
		case VK_BOOLEAN:
			ioStream->PutByte(fFlags[0]);
			ioStream->PutByte(fFlags[1]);
			break;
		case VK_WORD:
		case VK_LONG:
			if (fCount > 0 && arrayKind == lkIntegerArray)
				ioStream->PutWords(static_cast<const uWORD*>(fRaw), VSize(fCount));
			else if (fCount > 0)
				ioStream->PutLongs(static_cast<const uLONG*>(fRaw), VSize(fCount));
			break;
		case VK_LONG8:
		case VK_REAL:
			for (sLONG i = 0; i < fCount; ++i) {
				const uBYTE* at = static_cast<const uBYTE*>(fRaw) + size_t(i) * 8;
				if (fValueKind == VK_REAL)
					ioStream->PutReal(CellGet<Real>(at, 0));
				else
					ioStream->PutLong8(CellGet<sLONG8>(at, 0));
			}
			break;
		case VK_TIME:
		case VK_DURATION:
			for (sLONG8 number : fValueKind == VK_TIME ? fStamps : fMilliseconds)
				ioStream->PutLong8(number);
			break;
		default:
			// Starts at 0 because element zero of the array is sent too: a list of 3 writes 4
			// texts, as LeastBytes and the reader expect.
			for (sLONG i = 0; i <= fCount; ++i) {
				VString text;
				if (fCell.fKind == lkUnicodeTextArray)
					(void)GetTextArrayElement(fCell, i, text);
				(void)text.WriteToStream(ioStream);
			}
			break;
	}
	return ioStream->GetLastError();
}

VError VDBQzDataSourceArray_cv::ReadFromStream(VStream* ioStream)
{
	Empty();
	fValueKind = ValueKind(ioStream->GetByte());
	sLONG count = ioStream->GetLong();
	uBYTE arrayKind = ioStream->GetByte();
	VError err = ioStream->GetLastError();
	if (err != VE_OK)
		return err;
	bool known = fValueKind == VK_BOOLEAN || fValueKind == VK_WORD || fValueKind == VK_LONG || fValueKind == VK_LONG8 || fValueKind == VK_REAL
		|| fValueKind == VK_TIME || fValueKind == VK_DURATION || fValueKind == VK_STRING || fValueKind == VK_TEXT;
	if (!known)
		return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
	// The count comes from a peer: it must fit the kind and the bytes left before anything
	// is made for it.
	uBYTE expected = StreamArrayKind(fValueKind, arrayKind);
	// A negative result leaves the size test out, so the read loops below must themselves stop at
	// the first stream error.
	sLONG8 available = ioStream->GetAvailableBytes();
	if (count < 0 || expected != arrayKind || (available >= 0 && LeastBytes(fValueKind, arrayKind, count) > available))
		return ioStream->SetError(VE_STREAM_BAD_DATA);
	switch (fValueKind) {
		case VK_BOOLEAN:
			// The flags are the whole list: no elements are made for the count.
			fFlags[0] = ioStream->GetByte() ? 1 : 0;
			fFlags[1] = ioStream->GetByte() ? 1 : 0;
			if ((err = ioStream->GetLastError()) != VE_OK)
				break;
			if (MakeLanguageArrayValue(fCell, lkBooleanArray, 0, 0) != kLvOK) {
				err = vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
				break;
			}
			fCount = count;
			fRaw = fFlags;
			// Returns before Prepare, which would take the count from the array just made without
			// elements and reset it to 0.
			return VE_OK;
		case VK_TIME:
		case VK_DURATION: {
			std::vector<sLONG8>& numbers = fValueKind == VK_TIME ? fStamps : fMilliseconds;
			// Grows with the numbers really read instead of reserving for the count, which matters
			// when the stream cannot tell its length.
			for (sLONG i = 0; i < count && ioStream->GetLastError() == VE_OK; ++i)
				numbers.push_back(ioStream->GetLong8());
			if ((err = ioStream->GetLastError()) != VE_OK)
				break;
			if (MakeLanguageArrayValue(fCell, lkInt64Array, 0, 0) != kLvOK) {
				err = vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
				break;
			}
			fCount = count;
			fRaw = count > 0 ? numbers.data() : nullptr;
			return VE_OK;
		}
		case VK_STRING:
		case VK_TEXT: {
			std::vector<VString> texts;
			for (sLONG i = 0; i <= count && ioStream->GetLastError() == VE_OK; ++i) {
				texts.emplace_back();
				(void)texts.back().ReadFromStream(ioStream);
			}
			if ((err = ioStream->GetLastError()) != VE_OK)
				break;
			if (MakeLanguageArrayValue(fCell, lkUnicodeTextArray, 0, count) != kLvOK) {
				err = vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
				break;
			}
			for (sLONG i = 0; i <= count && err == VE_OK; ++i)
				if (SetTextArrayElement(fCell, i, texts[size_t(i)]) != kLvOK)
					err = vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
			break;
		}
		default: {
			// Numbers: read whole before the array is made for them.
			sLONG width = arrayKind == lkIntegerArray ? 2
				: arrayKind == lkLongArray            ? 4
													  : 8;
			std::vector<uBYTE> bytes;
			for (sLONG i = 0; i < count && ioStream->GetLastError() == VE_OK; ++i) {
				uBYTE number[8];
				if (width == 2)
					CellSet<sWORD>(number, 0, ioStream->GetWord());
				else if (width == 4)
					CellSet<sLONG>(number, 0, ioStream->GetLong());
				else if (arrayKind == lkRealArray)
					CellSet<Real>(number, 0, ioStream->GetReal());
				else
					CellSet<sLONG8>(number, 0, ioStream->GetLong8());
				// Only the bytes of the element's width are kept, so three 32-bit numbers make a
				// packed block of 12 bytes that can be copied into the array in one go.
				bytes.insert(bytes.end(), number, number + width);
			}
			if ((err = ioStream->GetLastError()) != VE_OK)
				break;
			if (MakeLanguageArrayValue(fCell, arrayKind, 0, count) != kLvOK) {
				err = vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
				break;
			}
			if (count > 0)
				std::memcpy(GetArrayElementAddress(fCell, 1), bytes.data(), bytes.size());
			break;
		}
	}
	// Shared exit for the cases that broke out with an error: flags, numbers or elements already
	// stored are dropped, so the caller sees count 0.
	if (err != VE_OK) {
		Empty();
		return err;
	}
	Prepare();
	return VE_OK;
}

DBQzArrayOfValues* ReadArrayOfValuesCV(void*, VStream* ioStream, VError* outError)
{
	return ReadArrayOfValuesOfKind<VDBQzDataSourceArray_cv>(ioStream, outError);
}
