#include "language/values/ArrayFindHandlers.h"

#include "language/values/StableMergeSort.h"
#include "platform/base/VCollator.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VTask.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <limits>

using namespace ulmo;

namespace {

template <class T>
int Order(T a, T b)
{
	return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareMacBytes(const uBYTE* inA, int32_t inLengthA, const uBYTE* inB, int32_t inLengthB)
{
	// An element without text goes first.
	if (inLengthA == 0 || inLengthB == 0)
		return Order(inLengthA != 0, inLengthB != 0);
	int32_t r = CompareMacTexts(inA, inB, inLengthA, inLengthB, false);
	return r == 2 ? -1 : (r == 1 ? 1 : 0);
}

const uBYTE* TextElementBytes(const uBYTE* inElement, int32_t* outLength)
{
	MemHandle h = CellGet<MemHandle>(inElement, 2);
	int16_t length = CellGet<int16_t>(inElement, 0);
	if (!h) {
		*outLength = 0;
		return nullptr;
	}
	*outLength = length < 0 ? GetMemHandleSize(h) : std::min<int32_t>(length, GetMemHandleSize(h));
	return reinterpret_cast<const uBYTE*>(*h);
}

// Long sorts let the other processes run between merges.
void YieldAfterMerge(size_t)
{
	VTask::Yield();
}

void NoYield(size_t)
{
}

// Below this many entries a merge sort costs less than the radix passes' counts.
constexpr size_t kRadixFrom = 512;

// The sort key of element i of an integer-like array.
int64_t IntegerKey(const LanguageValue& inArray, int32_t inIndex)
{
	const uBYTE* p = GetArrayElementAddress(inArray, inIndex);
	switch (inArray.fKind) {
		case lkIntegerArray: return CellGet<int16_t>(p, 0);
		case lkInt64Array: return CellGet<int64_t>(p, 0);
		case lkDateArray: return int64_t(CellGet<int16_t>(p, 4)) * 10000 + int64_t(CellGet<int16_t>(p, 2)) * 100 + CellGet<int16_t>(p, 0);
		case lkBooleanArray: return GetBooleanArrayElement(inArray, inIndex) ? 1 : 0;
		default: return CellGet<int32_t>(p, 0);
	}
}

// From this many elements a text sort compares keys made once per element: making them (and
// the collator's tables) costs less than the comparisons through the collator they spare.
constexpr int32_t kKeyedSortCount = 4096;

} // namespace

void QSortMultiArray::MakeSortKeys(const VCollator& inCollator, KeyColumn& ioColumn)
{
	ioColumn.fKeySpans.assign(ioColumn.fTexts.size(), { 0, KeyColumn::kNoKey });
	for (size_t i = 0; i < ioColumn.fTexts.size(); ++i) {
		const size_t start = ioColumn.fKeys.size();
		if (!inCollator.AppendSimpleSortKey(ioColumn.fTexts[i], ioColumn.fKeys))
			continue;
		if (ioColumn.fKeys.size() >= KeyColumn::kNoKey) {
			// Too long to be placed: every element compares by the collator.
			ioColumn.fKeySpans.clear();
			ioColumn.fKeys.clear();
			return;
		}
		// SortByKeys packs units of 12 bits: a key with a larger one compares by the collator.
		if (std::any_of(ioColumn.fKeys.begin() + std::ptrdiff_t(start), ioColumn.fKeys.end(), [](char16_t inUnit) { return inUnit >= 0x1000; })) {
			ioColumn.fKeys.resize(start);
			continue;
		}
		ioColumn.fKeySpans[i] = { uint32_t(start), uint32_t(ioColumn.fKeys.size() - start) };
	}
}

QSortMultiArray::QSortMultiArray(MultiArraySortRequest& ioRequest)
	: fRequest(ioRequest)
{
	const int32_t n = fRequest.fElementCount;
	for (const MultiArraySortRequest::Key& key : fRequest.fKeys) {
		KeyColumn column;
		column.fAscending = key.fAscending;
		const LanguageValue& array = fRequest.fArrays[size_t(key.fArray)];
		column.fArray = &array;
		if (!GetArrayHandle(array) || GetArrayCount(array) < n) {
			fColumns.push_back(std::move(column));
			continue;
		}
		switch (array.fKind) {
			case lkRealArray:
				column.fForm = KeyColumn::kReal;
				column.fReals.resize(size_t(n) + 1);
				std::memcpy(column.fReals.data(), *GetArrayHandle(array), column.fReals.size() * sizeof(double));
				break;
			case lkIntegerArray:
			case lkLongArray:
			case lkTimeArray:
			case lkInt64Array:
			case lkDateArray:
			case lkBooleanArray:
				column.fForm = KeyColumn::kInteger;
				// A single 32-bit key is read straight from the array by the sort.
				if (fRequest.fKeys.size() == 1 && array.fKind != lkInt64Array)
					break;
				column.fIntegers.resize(size_t(n) + 1);
				for (int32_t i = 0; i <= n; ++i)
					column.fIntegers[size_t(i)] = IntegerKey(array, i);
				break;
			case lkUnicodeTextArray:
				column.fForm = KeyColumn::kUnicode;
				column.fTexts.resize(size_t(n) + 1);
				for (int32_t i = 0; i <= n; ++i)
					column.fTexts[size_t(i)] = VInlineString::View(GetArrayElementAddress(array, i));
				if (n >= kKeyedSortCount)
					MakeSortKeys(*fRequest.fCollator, column);
				break;
			case lkTextArray: column.fForm = KeyColumn::kMacText; break;
			case lkFixedTextArray: column.fForm = KeyColumn::kFixedText; break;
			default: break; // other kinds compare as equal
		}
		fColumns.push_back(std::move(column));
	}
}

int QSortMultiArray::CompareKey(const KeyColumn& inColumn, int32_t inA, int32_t inB) const
{
	switch (inColumn.fForm) {
		case KeyColumn::kInteger:
			if (inColumn.fIntegers.empty())
				return Order(IntegerKey(*inColumn.fArray, inA), IntegerKey(*inColumn.fArray, inB));
			return Order(inColumn.fIntegers[size_t(inA)], inColumn.fIntegers[size_t(inB)]);
		case KeyColumn::kReal:
			return Order(inColumn.fReals[size_t(inA)], inColumn.fReals[size_t(inB)]);
		case KeyColumn::kUnicode: {
			if (!inColumn.fKeySpans.empty()) {
				const auto& a = inColumn.fKeySpans[size_t(inA)];
				const auto& b = inColumn.fKeySpans[size_t(inB)];
				if (a.second != KeyColumn::kNoKey && b.second != KeyColumn::kNoKey) {
					const std::u16string_view keys = inColumn.fKeys;
					const int c = keys.substr(a.first, a.second).compare(keys.substr(b.first, b.second));
					return c < 0 ? -1 : (c > 0 ? 1 : 0);
				}
			}
			CompareResult c = fRequest.fCollator->CompareString(inColumn.fTexts[size_t(inA)], inColumn.fTexts[size_t(inB)], true);
			return c == CR_SMALLER ? -1 : (c == CR_BIGGER ? 1 : 0);
		}
		case KeyColumn::kMacText: {
			int32_t la, lb;
			const uBYTE* a = TextElementBytes(GetArrayElementAddress(*inColumn.fArray, inA), &la);
			const uBYTE* b = TextElementBytes(GetArrayElementAddress(*inColumn.fArray, inB), &lb);
			return CompareMacBytes(a, la, b, lb);
		}
		case KeyColumn::kFixedText: {
			int32_t limit = GetFixedTextStride(*inColumn.fArray) - 1;
			const uBYTE* a = GetArrayElementAddress(*inColumn.fArray, inA);
			const uBYTE* b = GetArrayElementAddress(*inColumn.fArray, inB);
			return CompareMacBytes(a + 1, std::min<int32_t>(a[0], limit), b + 1, std::min<int32_t>(b[0], limit));
		}
		default:
			return 0;
	}
}

int QSortMultiArray::CompareElements(int32_t inA, int32_t inB) const
{
	for (const KeyColumn& column : fColumns) {
		int r = CompareKey(column, inA, inB);
		if (r != 0)
			return column.fAscending ? r : -r;
	}
	return 0;
}

int16_t QSortMultiArray::ApplyOrder()
{
	const int32_t n = fRequest.fElementCount;
	// Every array's elements are copied before any is reordered: a copy that fails leaves
	// all of them as they were, the sorted arrays never out of step with one another.
	std::vector<MemHandle> copies(fRequest.fArrays.size(), nullptr);
	for (size_t k = 0; k < fRequest.fArrays.size(); ++k) {
		const LanguageValue& array = fRequest.fArrays[k];
		MemHandle h = GetArrayHandle(array);
		if (!h || GetArrayCount(array) < n)
			continue; // shorter arrays are left as they were
		if (DuplicateMemHandle(h, &copies[k]) != 0) {
			const int16_t err = LastMemError;
			for (MemHandle copy : copies)
				DisposeMemHandle(copy);
			return err;
		}
	}
	for (size_t k = 0; k < fRequest.fArrays.size(); ++k) {
		if (!copies[k])
			continue;
		LanguageValue& array = fRequest.fArrays[k];
		MemHandle h = GetArrayHandle(array);
		LanguageValue source = array;
		SetArrayHandle(source, copies[k]);
		if (array.fKind == lkBooleanArray) {
			for (int32_t i = 1; i <= n; ++i) {
				bool bit = GetBooleanArrayElement(source, fRequest.fIndex[size_t(i)]);
				uBYTE* byte = reinterpret_cast<uBYTE*>(*h) + i / 8;
				*byte = bit ? uBYTE(*byte | (1 << (i % 8))) : uBYTE(*byte & ~(1 << (i % 8)));
			}
		} else {
			const size_t size = size_t(array.fKind == lkFixedTextArray ? GetFixedTextStride(array) : GetArrayElementSize(array.fKind));
			uBYTE* to = GetArrayElementAddress(array, 0);
			const uBYTE* from = GetArrayElementAddress(source, 0);
			for (int32_t i = 1; i <= n; ++i)
				std::memcpy(to + size_t(i) * size, from + size_t(fRequest.fIndex[size_t(i)]) * size, size);
		}
		DisposeMemHandle(copies[k]);
	}
	LastMemError = 0;
	return 0;
}

bool QSortMultiArray::AllKeyed(const KeyColumn& inColumn)
{
	if (inColumn.fKeySpans.empty())
		return false;
	for (size_t i = 1; i < inColumn.fKeySpans.size(); ++i)
		if (inColumn.fKeySpans[i].second == KeyColumn::kNoKey)
			return false;
	return true;
}

void QSortMultiArray::SortByKeys(const KeyColumn& inColumn, int32_t* ioItems, int32_t inCount, void (*inAfterMerge)(size_t))
{
	// Each element's key travels with its first ten units packed in two numbers, which decide
	// most comparisons without reading the keys: every unit of a simple sort key (a rank, or a
	// character below 128) takes 12 bits, and units past the key's end count as 0, below any.
	struct Keyed {
		uint64_t fHigh;
		uint64_t fLow;
		uint32_t fStart;
		uint32_t fLength;
		int32_t fItem;
	};
	constexpr uint32_t kPacked = 5; // units per number
	const std::u16string_view keys = inColumn.fKeys;
	std::vector<Keyed> keyed(static_cast<size_t>(inCount));
	for (int32_t i = 0; i < inCount; ++i) {
		const auto& span = inColumn.fKeySpans[size_t(i) + 1];
		auto pack = [&](uint32_t inFrom) {
			uint64_t packed = 0;
			for (uint32_t k = inFrom; k < inFrom + kPacked; ++k)
				packed = packed << 12 | (k < span.second ? uint64_t(keys[span.first + k] & 0xFFF) : 0);
			return packed;
		};
		keyed[size_t(i)] = { pack(0), pack(kPacked), span.first, span.second, i + 1 };
	}
	const bool ascending = inColumn.fAscending;
	auto compare = [keys, ascending](const Keyed& a, const Keyed& b) {
		int c = a.fHigh != b.fHigh ? (a.fHigh < b.fHigh ? -1 : 1) : a.fLow != b.fLow ? (a.fLow < b.fLow ? -1 : 1) : 0;
		if (c == 0 && (a.fLength > 2 * kPacked || b.fLength > 2 * kPacked)) {
			const int full = keys.substr(a.fStart, a.fLength).compare(keys.substr(b.fStart, b.fLength));
			c = full < 0 ? -1 : (full > 0 ? 1 : 0);
		}
		return ascending ? c : -c;
	};
	if (keyed.size() < kRadixFrom) {
		StableMergeSort(keyed.data(), keyed.size(), compare, inAfterMerge);
	} else {
		// The first number decides first: a radix pass orders by it, then each run of entries
		// that share it is merged by the rest of the comparison. Stable both ways, so the order
		// is the one the comparison alone gives.
		StableRadixSort(
			keyed.data(), keyed.size(), [ascending](const Keyed& a) { return ascending ? a.fHigh : ~a.fHigh; }, 0, inAfterMerge);
		for (size_t first = 0; first < keyed.size();) {
			size_t last = first + 1;
			while (last < keyed.size() && keyed[last].fHigh == keyed[first].fHigh)
				++last;
			if (last - first > 1)
				StableMergeSort(keyed.data() + first, last - first, compare, inAfterMerge);
			first = last;
		}
	}
	for (int32_t i = 0; i < inCount; ++i)
		ioItems[i] = keyed[size_t(i)].fItem;
}

int16_t QSortMultiArray::Run()
{
	const int32_t n = fRequest.fElementCount;
	fRequest.fIndex.resize(size_t(n) + 1);
	for (int32_t i = 0; i <= n; ++i)
		fRequest.fIndex[size_t(i)] = i;
	if (n < 2)
		return 0;
	int32_t* items = fRequest.fIndex.data() + 1;
	void (*afterMerge)(size_t) = fRequest.fYield ? &YieldAfterMerge : &NoYield;
	// One numeric key, the common case: its comparison inlined into the sort.
	// Keys travel with their element numbers so that the merges read memory in order.
	if (fColumns.size() == 1 && fColumns[0].fForm == KeyColumn::kInteger && fColumns[0].fIntegers.empty()) {
		// 32-bit keys: key and element number in one word, compared as one number. The
		// element number breaks ties, which keeps the sort stable.
		const bool ascending = fColumns[0].fAscending;
		const LanguageValue& array = *fColumns[0].fArray;
		std::unique_ptr<uint64_t[]> packed(new uint64_t[size_t(n)]);
		for (int32_t i = 0; i < n; ++i) {
			uint32_t key = uint32_t(int32_t(IntegerKey(array, i + 1))) ^ 0x80000000u;
			packed[size_t(i)] = (uint64_t(ascending ? key : ~key) << 32) | uint32_t(i + 1);
		}
		// The element numbers are in order already: a radix pass over the keys' four bytes.
		if (size_t(n) < kRadixFrom)
			StableMergeSort(
				packed.get(), size_t(n), [](uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }, afterMerge);
		else
			StableRadixSort(
				packed.get(), size_t(n), [](uint64_t a) { return a; }, 4, afterMerge);
		for (int32_t i = 0; i < n; ++i)
			items[i] = int32_t(uint32_t(packed[size_t(i)]));
	} else if (fColumns.size() == 1 && fColumns[0].fForm == KeyColumn::kInteger) {
		std::vector<std::pair<int64_t, int32_t>> pairs(static_cast<size_t>(n));
		for (int32_t i = 0; i < n; ++i)
			pairs[size_t(i)] = { fColumns[0].fIntegers[size_t(i) + 1], i + 1 };
		if (fColumns[0].fAscending)
			StableMergeSort(
				pairs.data(), pairs.size(), [](const auto& a, const auto& b) { return Order(a.first, b.first); }, afterMerge);
		else
			StableMergeSort(
				pairs.data(), pairs.size(), [](const auto& a, const auto& b) { return Order(b.first, a.first); }, afterMerge);
		for (int32_t i = 0; i < n; ++i)
			items[i] = pairs[size_t(i)].second;
	} else if (fColumns.size() == 1 && fColumns[0].fForm == KeyColumn::kUnicode && AllKeyed(fColumns[0])) {
		SortByKeys(fColumns[0], items, n, afterMerge);
	} else
		StableMergeSort(
			items, size_t(n), [this](int32_t a, int32_t b) { return CompareElements(a, b); }, afterMerge);
	return ApplyOrder();
}

int16_t SortLanguageArrays(MultiArraySortRequest& ioRequest)
{
	if (ioRequest.fKeys.empty() || ioRequest.fArrays.empty())
		return 0;
	for (const auto& key : ioRequest.fKeys)
		if (key.fArray < 0 || size_t(key.fArray) >= ioRequest.fArrays.size() || !IsArrayKind(ioRequest.fArrays[size_t(key.fArray)].fKind))
			return 0;
	if (!ioRequest.fCollator)
		ioRequest.fCollator = VIntlMgr::GetDefaultMgr()->GetCollator();
	const LanguageValue& first = ioRequest.fArrays[size_t(ioRequest.fKeys.front().fArray)];
	ioRequest.fElementCount = GetArrayHandle(first) ? GetArrayCount(first) : 0;
	// Every key array must hold the elements compared.
	for (const auto& key : ioRequest.fKeys) {
		const LanguageValue& array = ioRequest.fArrays[size_t(key.fArray)];
		if (!GetArrayHandle(array) || GetArrayCount(array) < ioRequest.fElementCount)
			return 0;
	}
	return QSortMultiArray(ioRequest).Run();
}

int16_t SortLanguageArray(LanguageValue& ioArray, bool inAscending, VCollator* inCollator)
{
	if (!IsArrayKind(ioArray.fKind))
		return 0;
	MultiArraySortRequest request;
	request.fCollator = inCollator;
	request.fArrays.push_back(ioArray);
	request.fKeys.push_back({ 0, inAscending });
	return SortLanguageArrays(request);
}

int16_t SortTwoLanguageArrays(LanguageValue& ioArray, LanguageValue& ioSecond, bool inAscending, VCollator* inCollator)
{
	if (!IsArrayKind(ioArray.fKind) || !IsArrayKind(ioSecond.fKind))
		return 0;
	MultiArraySortRequest request;
	request.fCollator = inCollator;
	request.fArrays.push_back(ioArray);
	request.fArrays.push_back(ioSecond);
	request.fKeys.push_back({ 0, inAscending });
	return SortLanguageArrays(request);
}
