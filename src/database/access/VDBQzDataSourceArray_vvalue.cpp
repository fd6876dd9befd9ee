/*
 * Keeps the list as a vector of owned toolkit values in ascending order. Convert fills it from a
 * language array, all or nothing, and the constructors then sort it, one of them also dropping
 * texts that match in like mode; the stream reader sorts what it has read. Searches halve the
 * sorted vector through SortedFind, except that texts in like mode are tried one by one. The raw
 * searches first wrap the bytes in a value of the first element's kind and then go the same way.
 */
#include "database/access/VDBQzDataSourceArray.h"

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
#include <new>

using namespace ulmo;

namespace {

bool IsText(const VValueSingle& inValue)
{
	return inValue.GetValueKind() == VK_STRING || inValue.GetValueKind() == VK_TEXT;
}

// Two values of one kind compared as the options say: texts through the options' manager
// (the second may be a pattern in like mode), reals within the epsilon.
CompareResult CompareWithOptions(const VValueSingle& inA, const VValueSingle& inB, const VCompareOptions& inOptions)
{
	if (IsText(inA) && IsText(inB)) {
		VString a, b;
		inA.GetString(a);
		inB.GetString(b);
		const VCollator* collator = inOptions.GetIntlManager()->GetCollator();
		return inOptions.IsLike() ? collator->CompareString_Like(a.View(), b.View(), inOptions.IsDiacritical()) : collator->CompareString(a.View(), b.View(), inOptions.IsDiacritical());
	}
	// The kind of the first value decides, and the second is read as a real too. The epsilon is
	// inclusive: with 0.5, the values 1.0 and 1.5 are equal.
	if (inA.GetValueKind() == VK_REAL || inA.GetValueKind() == VK_FLOAT) {
		Real a = inA.GetReal(), b = inB.GetReal();
		if (std::fabs(a - b) <= inOptions.GetEpsilon())
			return CR_EQUAL;
		return a < b ? CR_SMALLER : CR_BIGGER;
	}
	return inA.CompareTo(inB, inOptions.IsDiacritical());
}

// An element compared with a searched value for FindValueEx: with inBeginsWith equal when the
// value begins with the element.
CompareResult CompareEx(const VValueSingle& inElement, const VValueSingle& inValue, bool inBeginsWith, bool inLike)
{
	if (!IsText(inElement) || !IsText(inValue))
		return inElement.CompareTo(inValue, !inLike);
	VString element, value;
	inElement.GetString(element);
	inValue.GetString(value);
	const VCollator* collator = VIntlMgr::GetDefaultMgr()->GetCollator();
	bool diacritical = !inLike;
	// Must come before the ordinary comparison: for the value "abc" the element "ab" would
	// otherwise count as smaller, and the search would step past it.
	if (inBeginsWith && collator->BeginsWith(value.View(), element.View(), diacritical))
		return CR_EQUAL;
	if (inLike)
		return collator->CompareString_Like(element.View(), value.View(), diacritical);
	return collator->CompareString(element.View(), value.View(), diacritical);
}

template <class Compare>
bool SortedFind(const VDBQzDataSourceArray_vvalue::Values& inValues, Compare inCompare)
{
	// The 0 is a placeholder that lower_bound requires; the searched value is held by inCompare,
	// which is called with an element and tells how that element stands to it.
	auto at = std::lower_bound(inValues.begin(), inValues.end(), 0, [&](const std::unique_ptr<VValueSingle>& inElement, int) { return inCompare(*inElement) == CR_SMALLER; });
	return at != inValues.end() && inCompare(**at) == CR_EQUAL;
}

// Strict order with case and accents significant, shared by the plain constructor and the stream
// reader so that both give the same order.
bool AscendingExact(const std::unique_ptr<VValueSingle>& inA, const std::unique_ptr<VValueSingle>& inB)
{
	return inA->CompareTo(*inB, true) == CR_SMALLER;
}

} // namespace

// Returns false with outValues empty when the cell is no array or one element cannot be read or
// converted, so a caller never gets part of a list.
bool VDBQzDataSourceArray_vvalue::Convert(const LanguageValue& inArray, ValueKind inValueKind, Values& outValues)
{
	outValues.clear();
	if (!IsArrayValue(inArray))
		return false;
	sLONG count = GetLanguageArraySize(inArray);
	// A negative size is raised to 0 first, as the cast would turn it into a huge request.
	outValues.reserve(size_t(std::max<sLONG>(count, 0)));
	for (sLONG i = 1; i <= count; ++i) {
		StLanguageValue element;
		VValueSingle* value = nullptr;
		if (GetLanguageArrayElement(inArray, i, -1, *element, nullptr, false) != kLvOK) {
			outValues.clear();
			return false;
		}
		// Long integers of a duration list count seconds.
		if (inValueKind == VK_DURATION && element->fKind == lkLongInteger)
			value = new VDuration(sLONG8(CellGet<int32_t>(&*element, kValueOffset)) * 1000);
		else if (MakeVValueFromLanguageValue(*element, &value) != kLvOK)
			value = nullptr;
		if (!value) {
			outValues.clear();
			return false;
		}
		outValues.emplace_back(value);
	}
	return true;
}

VDBQzDataSourceArray_vvalue::VDBQzDataSourceArray_vvalue(const LanguageValue& inArray, ValueKind inValueKind)
{
	if (Convert(inArray, inValueKind, fValues))
		std::stable_sort(fValues.begin(), fValues.end(), &AscendingExact);
}

VDBQzDataSourceArray_vvalue::VDBQzDataSourceArray_vvalue(const LanguageValue& inArray, ValueKind inValueKind, bool inKeepAll, VIntlMgr* inIntlMgr, UniChar inWildChar)
{
	Values all;
	if (!Convert(inArray, inValueKind, all))
		return;
	VCompareOptions options;
	options.SetIntlManager(inIntlMgr);
	// Sorting has to happen before SetLike below, as the lambda sees options by reference. Like
	// mode gives no usable order, because one pattern equals many different texts.
	std::stable_sort(all.begin(), all.end(), [&](const auto& inA, const auto& inB) { return CompareWithOptions(*inA, *inB, options) == CR_SMALLER; });
	options.SetLike(true);
	auto endsWithWild = [inWildChar](const VString& inText) { return inText.GetLength() > 0 && inText.View().back() == char16_t(inWildChar); };
	bool texts = inValueKind == VK_STRING || inValueKind == VK_TEXT;
	// Each value is compared only with the last one kept, so duplicates are recognised when the
	// sort has made them neighbours. Lists of other kinds keep their duplicates.
	for (auto& value : all) {
		if (fValues.empty() || inKeepAll || !texts) {
			fValues.push_back(std::move(value));
			continue;
		}
		VValueSingle& last = *fValues.back();
		// Tried both ways round because only the second argument is read as a pattern, and either
		// text may be the one holding the wildcard.
		if (CompareWithOptions(*value, last, options) != CR_EQUAL && CompareWithOptions(last, *value, options) != CR_EQUAL) {
			fValues.push_back(std::move(value));
			continue;
		}
		VString text, lastText;
		value->GetString(text);
		last.GetString(lastText);
		// With @ as wildcard and abc, abc@, abcd in this order, abc is kept, abc@ replaces it
		// because it is a pattern, and abcd is dropped because it matches abc@ and is none. Of two
		// matching patterns the shorter stays.
		if (endsWithWild(text) && (lastText.GetLength() == 0 || !endsWithWild(lastText) || lastText.GetLength() > text.GetLength()))
			fValues.back() = std::move(value);
	}
	// The values not kept are freed with the temporary vector.
}

bool VDBQzDataSourceArray_vvalue::FindValue(const VValueSingle& inValue, const VCompareOptions& inOptions) const
{
	if (inValue.IsNull())
		return false;
	VCompareOptions options = inOptions;
	// Values that are not texts go on to the binary search even in like mode.
	if (options.IsLike() && IsText(inValue)) {
		// The elements are patterns, which a sorted order cannot search: scanned.
		VString text;
		inValue.GetString(text);
		const VCollator* collator = options.GetIntlManager()->GetCollator();
		for (const auto& element : fValues) {
			VString pattern;
			element->GetString(pattern);
			if (collator->EqualString_Like(text.View(), pattern.View(), options.IsDiacritical()))
				return true;
		}
		return false;
	}
	return SortedFind(fValues, [&](const VValueSingle& inElement) { return CompareWithOptions(inElement, inValue, options); });
}

bool VDBQzDataSourceArray_vvalue::FindRawValue(const void* inRawValue, const VCompareOptions& inOptions) const
{
	if (!inRawValue || fValues.empty())
		return false;
	// The list stores no kind of its own, so the first element's kind tells how to read the bytes;
	// that is why an empty list has to return before this.
	std::unique_ptr<VValueSingle> value(DBQzRawValue::NewValue(fValues.front()->GetValueKind(), inRawValue));
	return value && FindValue(*value, inOptions);
}

bool VDBQzDataSourceArray_vvalue::FindValueEx(const VValueSingle& inValue, bool inBeginsWith, bool inLike) const
{
	if (inValue.IsNull())
		return false;
	return SortedFind(fValues, [&](const VValueSingle& inElement) { return CompareEx(inElement, inValue, inBeginsWith, inLike); });
}

bool VDBQzDataSourceArray_vvalue::FindRawValueEx(const void* inRawValue, bool inBeginsWith, bool inLike) const
{
	if (!inRawValue || fValues.empty())
		return false;
	std::unique_ptr<VValueSingle> value(DBQzRawValue::NewValue(fValues.front()->GetValueKind(), inRawValue));
	return value && FindValueEx(*value, inBeginsWith, inLike);
}

bool VDBQzDataSourceArray_vvalue::IsPatternCompatibleWithDichotomy(VIntlMgr* inIntlMgr) const
{
	if (fValues.empty() || fValues.front()->GetValueKind() != VK_STRING)
		return true;
	UniChar wild = (inIntlMgr ? inIntlMgr : VIntlMgr::GetDefaultMgr())->GetWildChar();
	for (const auto& value : fValues) {
		VString text;
		value->GetString(text);
		if (!::IsPatternCompatibleWithDichotomy(text.View(), wild))
			return false;
	}
	return true;
}

VError VDBQzDataSourceArray_vvalue::WriteToStream(VStream* ioStream) const
{
	if (!ioStream)
		return VE_INVALID_PARAMETER;
	// The form is the count followed by the values, with no kind for the list as a whole;
	// ReadFromStream depends on this order.
	ioStream->PutLong(sLONG(fValues.size()));
	for (const auto& value : fValues)
		ioStream->PutValue(*value);
	return ioStream->GetLastError();
}

VError VDBQzDataSourceArray_vvalue::ReadFromStream(VStream* ioStream)
{
	fValues.clear();
	sLONG count = ioStream->GetLong();
	VError err = ioStream->GetLastError();
	if (err != VE_OK)
		return err;
	// Each value is at least its 2-byte kind: a count from a peer is checked against the
	// bytes left before room is reserved for it.
	sLONG8 available = ioStream->GetAvailableBytes();
	// The product is taken in 64 bits: a count of 1,500,000,000 needs 3,000,000,000 bytes, which
	// would overflow 32. A negative available size means no limit can be checked here.
	if (count < 0 || (available >= 0 && sLONG8(count) * 2 > available))
		return ioStream->SetError(VE_STREAM_BAD_DATA);
	// When the bytes left are unknown nothing is reserved, and the vector grows only as values
	// arrive.
	if (available >= 0) {
		try {
			fValues.reserve(size_t(count));
		} catch (const std::bad_alloc&) {
			return vThrowError(VE_VALUE_CANNOT_BE_SERIALIZED);
		}
	}
	for (sLONG i = 0; i < count; ++i) {
		VValueSingle* value = ioStream->GetValue();
		if (!value) {
			fValues.clear();
			err = ioStream->GetLastError();
			// A missing value without a stream error is turned into one, so that a failed read
			// cannot come back as VE_OK.
			return err != VE_OK ? err : ioStream->SetError(VE_STREAM_BAD_DATA);
		}
		fValues.emplace_back(value);
	}
	// Searches are binary: a peer's order is not trusted.
	std::stable_sort(fValues.begin(), fValues.end(), &AscendingExact);
	return VE_OK;
}

DBQzArrayOfValues* ReadArrayOfValuesVValue(void*, VStream* ioStream, VError* outError)
{
	return ReadArrayOfValuesOfKind<VDBQzDataSourceArray_vvalue>(ioStream, outError);
}

void RegisterArrayOfValuesReaders()
{
	// Each reader is registered under the signature that GetSignature returns for its list class,
	// so the two must stay paired.
	DBQzArraysOfValues::RegisterReader(kArrayOfValuesCVSignature, &ReadArrayOfValuesCV);
	DBQzArraysOfValues::RegisterReader(kArrayOfValuesVValueSignature, &ReadArrayOfValuesVValue);
}
