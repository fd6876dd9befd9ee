#include "values/ArrayFindHandlers.h"

#include "values/StableMergeSort.h"
#include "platform/base/VCollator.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VTask.h"
#include "runtime/text/MacText.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <limits>
#include <type_traits>
#include <vector>
#include <cstring>
#include <string>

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

// From this many elements a text sort compares keys made once per element: making them costs
// less than the comparisons through the collator they spare.
constexpr int32_t kKeyedSortCount = 32;
// From this many elements the collator's large rank tables, where the simple keys need them,
// cost less than the collation keys they spare.
constexpr int32_t kTablesPayFrom = 4096;

constexpr uint32_t kPackedBytes = 16;

// An element's place in a sort by byte keys: the key's first 16 bytes (0 past its end) in two
// numbers, most significant first, which decide most comparisons; the key's length. Where the
// whole key starts, needed past its first 16 bytes alone, is the element's (StartOf): the
// items the sort moves stay small.
struct KeyedItem {
	uint64_t fHigh;
	uint64_t fLow;
	uint32_t fLength;
	int32_t fItem;
};
static_assert(sizeof(KeyedItem) == 24, "an item is three words");

uint64_t LoadBigEndian(const char* inBytes)
{
	uint64_t value;
	std::memcpy(&value, inBytes, sizeof(value));
	return __builtin_bswap64(value);
}

// An item with the key's first 16 bytes packed, 0 past its end. The keys are followed by 16
// bytes of padding: the 16 bytes from a key's start can always be read.
[[gnu::always_inline]] inline KeyedItem PackKey(const char* inKeys, uint32_t inStart, uint32_t inLength, int32_t inItem)
{
	const char* key = inKeys + inStart;
	uint64_t high = LoadBigEndian(key);
	uint64_t low = LoadBigEndian(key + 8);
	if (inLength < 8) {
		high = inLength == 0 ? 0 : high & (~uint64_t(0) << (64 - 8 * inLength));
		low = 0;
	} else if (inLength < kPackedBytes) {
		low = inLength == 8 ? 0 : low & (~uint64_t(0) << (64 - 8 * (inLength - 8)));
	}
	return { high, low, inLength, inItem };
}

// Byte order of two keys, a key that is a prefix of the other first.
template <class StartOf>
int CompareKeyedItems(const KeyedItem& inA, const KeyedItem& inB, const char* inKeys, const StartOf& inStartOf)
{
	if (inA.fHigh != inB.fHigh)
		return inA.fHigh < inB.fHigh ? -1 : 1;
	if (inA.fLow != inB.fLow)
		return inA.fLow < inB.fLow ? -1 : 1;
	if (inA.fLength > kPackedBytes && inB.fLength > kPackedBytes) {
		// The bytes past the packed ones, eight at a time as big-endian numbers (the last ones
		// masked): most keys there are a few bytes long, too short for a call to pay.
		uint32_t common = std::min(inA.fLength, inB.fLength) - kPackedBytes;
		const char* a = inKeys + inStartOf(inA.fItem) + kPackedBytes;
		const char* b = inKeys + inStartOf(inB.fItem) + kPackedBytes;
		for (; common >= 8; common -= 8, a += 8, b += 8)
			if (const uint64_t x = LoadBigEndian(a), y = LoadBigEndian(b); x != y)
				return x < y ? -1 : 1;
		if (common > 0) {
			// Within the keys' padding: the eight bytes from any place in a key can be read.
			const uint64_t mask = ~uint64_t(0) << (64 - 8 * common);
			const uint64_t x = LoadBigEndian(a) & mask, y = LoadBigEndian(b) & mask;
			if (x != y)
				return x < y ? -1 : 1;
		}
	}
	return Order(inA.fLength, inB.fLength);
}

// The least depth from inDepth on at which the keys of the items (which share their bytes
// before it, none ending there) are not all the same byte: where the first 16 bytes of two
// keys differ, or the shortest key ends.
uint32_t SharedDepth(const KeyedItem* inItems, size_t inCount, uint32_t inDepth)
{
	uint64_t high = 0, low = 0;
	uint32_t shortest = inItems[0].fLength;
	for (size_t i = 1; i < inCount; ++i) {
		high |= inItems[i].fHigh ^ inItems[0].fHigh;
		low |= inItems[i].fLow ^ inItems[0].fLow;
		shortest = std::min(shortest, inItems[i].fLength);
	}
	const uint32_t differs = high ? uint32_t(__builtin_clzll(high)) / 8 : (low ? 8 + uint32_t(__builtin_clzll(low)) / 8 : kPackedBytes);
	return std::max(inDepth, std::min(differs, shortest));
}

// Stable sort of items by their keys' bytes, most significant first: each range is
// distributed by one byte into buckets, each bucket then sorted by the next bytes (bytes every
// item of the range shares cost one pass together), short ranges by insertion. The items go
// back and forth between the range and a work buffer, each range sorted in the one it was
// distributed to and copied back once in place. Descending reverses the order of the buckets;
// items of equal keys keep their order either way. No recursion: a sort of long keys that
// share long prefixes runs on a fiber's small stack.
template <class StartOf>
void SortKeyedItems(KeyedItem* ioItems, size_t inCount, const char* inKeys, const StartOf& inStartOf, bool inAscending, void (*inAfterPass)(size_t))
{
	if (inCount < 2)
		return;
	constexpr size_t kInsertion = 24;
	constexpr unsigned kBuckets = 257;
	struct Range {
		size_t fFirst;
		size_t fCount;
		uint32_t fDepth;
		bool fInWork; // the range's items are in the work buffer
	};
	std::vector<Range> ranges{ { 0, inCount, 0, false } };
	std::unique_ptr<KeyedItem[]> work;
	// Zero between ranges: each range clears the buckets it used.
	std::vector<size_t> counts(kBuckets), starts(kBuckets), next(kBuckets);
	// Each item's bucket in its range's pass, counted and then distributed by.
	std::vector<uint16_t> buckets(inCount);
	auto placeBack = [&](const Range& inRange, const KeyedItem* inItems) {
		if (inRange.fInWork)
			std::copy(inItems, inItems + inRange.fCount, ioItems + inRange.fFirst);
	};
	while (!ranges.empty()) {
		const Range range = ranges.back();
		ranges.pop_back();
		KeyedItem* items = (range.fInWork ? work.get() : ioItems) + range.fFirst;
		if (range.fCount <= kInsertion) {
			for (size_t i = 1; i < range.fCount; ++i) {
				const KeyedItem item = items[i];
				size_t j = i;
				while (j > 0) {
					const int c = CompareKeyedItems(item, items[j - 1], inKeys, inStartOf);
					if ((inAscending ? c : -c) >= 0)
						break;
					items[j] = items[j - 1];
					--j;
				}
				items[j] = item;
			}
			placeBack(range, items);
			continue;
		}
		// Each item's bucket by the key's byte at the range's depth: 0 when the key has ended
		// there (before any byte), else the byte plus one. The first 16 bytes are the item's.
		unsigned least = kBuckets - 1, most = 0;
		uint16_t* bucketOf = buckets.data() + range.fFirst;
		const uint32_t depth = range.fDepth;
		auto count = [&](size_t inAt, unsigned inBucket) {
			bucketOf[inAt] = uint16_t(inBucket);
			++counts[inBucket];
			least = std::min(least, inBucket);
			most = std::max(most, inBucket);
		};
		if (depth < kPackedBytes) {
			const unsigned shift = 56 - 8 * (depth % 8);
			const size_t word = depth < 8 ? 0 : 1;
			for (size_t i = 0; i < range.fCount; ++i) {
				const uint64_t bytes = word == 0 ? items[i].fHigh : items[i].fLow;
				count(i, depth < items[i].fLength ? unsigned((bytes >> shift) & 0xFF) + 1 : 0);
			}
		} else {
			for (size_t i = 0; i < range.fCount; ++i)
				count(i, depth < items[i].fLength ? unsigned(uint8_t(inKeys[inStartOf(items[i].fItem) + depth])) + 1 : 0);
		}
		if (least == most) {
			// One bucket holds them all: the keys have ended (all equal) or go on alike.
			counts[least] = 0;
			if (least == 0)
				placeBack(range, items);
			else
				ranges.push_back({ range.fFirst, range.fCount, range.fDepth + 1 < kPackedBytes ? SharedDepth(items, range.fCount, range.fDepth + 1) : range.fDepth + 1, range.fInWork });
			continue;
		}
		if (!work)
			work.reset(new KeyedItem[inCount]);
		// Bucket starts in the order of the sort: an ended key is the least.
		size_t sum = 0;
		auto start = [&](unsigned inBucket) {
			starts[inBucket] = sum;
			next[inBucket] = sum;
			sum += counts[inBucket];
		};
		if (inAscending) {
			for (unsigned bucket = least; bucket <= most; ++bucket)
				start(bucket);
		} else {
			for (unsigned bucket = most; bucket > least; --bucket)
				start(bucket);
			start(least);
		}
		KeyedItem* to = (range.fInWork ? ioItems : work.get()) + range.fFirst;
		for (size_t i = 0; i < range.fCount; ++i)
			to[next[bucketOf[i]]++] = items[i];
		if (range.fCount > 1000)
			inAfterPass(range.fCount);
		// The ended keys are equal and stay in their order, as does a lone item; the others go
		// on by their next byte.
		for (unsigned bucket = least; bucket <= most; ++bucket) {
			const size_t count = counts[bucket];
			if (count == 0)
				continue;
			counts[bucket] = 0;
			const Range part{ range.fFirst + starts[bucket], count, range.fDepth + 1, !range.fInWork };
			if (bucket != 0 && count > 1)
				ranges.push_back(part);
			else
				placeBack(part, to + starts[bucket]);
		}
	}
}

} // namespace

void QSortMultiArray::MakeSortKeys(const VCollator& inCollator, KeyColumn& ioColumn)
{
	const size_t count = ioColumn.fTextCount;
	ioColumn.fKeySpans.assign(count, KeyColumn::KeySpan());
	std::string collationKey;
	// Under a collation that does not fold ASCII by case the simple keys need the collator's
	// large tables: a short sort takes the collation keys alone.
	const bool simpleKeys = inCollator.FoldsPrintableASCIIByCase() || count > size_t(kTablesPayFrom);
	// Room for the usual simple keys at once (two bytes a unit and one, see
	// AppendSimpleSortKey), so that the keys are not copied as they grow.
	if (simpleKeys) {
		size_t units = 0;
		for (size_t i = 1; i < count; ++i)
			units += size_t(std::max<sLONG>(VInlineString::GetLength(ioColumn.fTextRecords + i * VInlineString::kSize), 0));
		constexpr size_t kMostReserved = size_t(1) << 28;
		ioColumn.fKeys.reserve(std::min(2 * units + count + kPackedBytes, kMostReserved));
	}
	// The texts go to the collator a batch at a time, their views and key ends made for it.
	constexpr size_t kBatch = 256;
	std::u16string_view texts[kBatch];
	size_t ends[kBatch];
	auto tooLong = [&] { return ioColumn.fKeys.size() >= size_t(UINT32_MAX); };
	for (size_t i = 1; i < count && !tooLong();) {
		const size_t batch = std::min(kBatch, count - i);
		for (size_t k = 0; k < batch; ++k)
			texts[k] = TextOf(ioColumn, int32_t(i + k));
		for (size_t k = 0; k < batch && !tooLong();) {
			size_t start = ioColumn.fKeys.size();
			// The simple keys of a run of texts made in one call, up to a text that has none.
			const size_t made = simpleKeys ? inCollator.AppendSimpleSortKeys(texts + k, batch - k, ioColumn.fKeys, ends + k) : 0;
			if (tooLong())
				break;
			for (const size_t last = k + made; k < last; ++k, ++i) {
				ioColumn.fKeySpans[i] = { uint32_t(start), uint32_t(ends[k] - start), KeyColumn::kSimpleKey };
				start = ends[k];
			}
			if (k == batch)
				break;
			inCollator.GetSortKey(texts[k], collationKey);
			ioColumn.fKeys.append(collationKey);
			if (tooLong())
				break;
			ioColumn.fKeySpans[i] = { uint32_t(start), uint32_t(ioColumn.fKeys.size() - start), KeyColumn::kCollationKey };
			++k;
			++i;
		}
	}
	if (ioColumn.fKeys.size() >= size_t(UINT32_MAX)) {
		// Too long to be placed: every element compares by the collator.
		ioColumn.fKeySpans.clear();
		ioColumn.fKeys.clear();
		return;
	}
	// The padding PackKey reads past the last key.
	ioColumn.fKeys.append(kPackedBytes, '\0');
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
			case lkUnicodeTextArray: {
				column.fForm = KeyColumn::kUnicode;
				column.fTextRecords = GetArrayElementAddress(array, 0);
				column.fTextCount = size_t(n) + 1;
				if (n >= kKeyedSortCount)
					MakeSortKeys(*fRequest.fCollator, column);
				break;
			}
			case lkTextArray: column.fForm = KeyColumn::kMacText; break;
			case lkFixedTextArray: column.fForm = KeyColumn::kFixedText; break;
			default: break; // other kinds compare as equal
		}
		fColumns.push_back(std::move(column));
	}
}

std::u16string_view QSortMultiArray::TextOf(const KeyColumn& inColumn, int32_t inItem)
{
	return VInlineString::View(inColumn.fTextRecords + size_t(inItem) * VInlineString::kSize);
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
				const KeyColumn::KeySpan& a = inColumn.fKeySpans[size_t(inA)];
				const KeyColumn::KeySpan& b = inColumn.fKeySpans[size_t(inB)];
				if (a.fForm == b.fForm && a.fForm != KeyColumn::kNoKey) {
					const int c = std::memcmp(inColumn.fKeys.data() + a.fStart, inColumn.fKeys.data() + b.fStart, std::min(a.fLength, b.fLength));
					return c != 0 ? (c < 0 ? -1 : 1) : Order(a.fLength, b.fLength);
				}
			}
			CompareResult c = fRequest.fCollator->CompareString(TextOf(inColumn, inA), TextOf(inColumn, inB), true);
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
			const int32_t* index = fRequest.fIndex.data();
			// The common element sizes copied as constants: one move each, no call.
			auto reorder = [&](auto inSize) {
				constexpr size_t kSize = decltype(inSize)::value;
				for (int32_t i = 1; i <= n; ++i)
					std::memcpy(to + size_t(i) * kSize, from + size_t(index[i]) * kSize, kSize);
			};
			switch (size) {
				case 2: reorder(std::integral_constant<size_t, 2>()); break;
				case 4: reorder(std::integral_constant<size_t, 4>()); break;
				case 6: reorder(std::integral_constant<size_t, 6>()); break;
				case 8: reorder(std::integral_constant<size_t, 8>()); break;
				case VInlineString::kSize: reorder(std::integral_constant<size_t, VInlineString::kSize>()); break;
				default:
					for (int32_t i = 1; i <= n; ++i)
						std::memcpy(to + size_t(i) * size, from + size_t(index[i]) * size, size);
					break;
			}
		}
		DisposeMemHandle(copies[k]);
	}
	LastMemError = 0;
	return 0;
}

void QSortMultiArray::SortTextsByKeys(const KeyColumn& inColumn, bool inAscending, int32_t* ioItems, int32_t inCount, void (*inAfterMerge)(size_t)) const
{
	const char* keys = inColumn.fKeys.data();
	std::vector<KeyedItem> simple, collation;
	simple.reserve(size_t(inCount));
	for (int32_t i = 1; i <= inCount; ++i) {
		const KeyColumn::KeySpan& span = inColumn.fKeySpans[size_t(i)];
		const KeyedItem item = PackKey(keys, span.fStart, span.fLength, i);
		(span.fForm == KeyColumn::kSimpleKey ? simple : collation).push_back(item);
	}
	const bool ascending = inAscending;
	const KeyColumn::KeySpan* const spans = inColumn.fKeySpans.data();
	auto startOf = [spans](int32_t inItem) { return spans[size_t(inItem)].fStart; };
	SortKeyedItems(simple.data(), simple.size(), keys, startOf, ascending, inAfterMerge);
	SortKeyedItems(collation.data(), collation.size(), keys, startOf, ascending, inAfterMerge);
	// The two orders merged: each element of the shorter one finds its place in the longer by
	// galloping, so that a few texts of one form cost a few comparisons each. No text of one
	// form equals one of the other (equal texts have the same key), so the order stays stable.
	const std::vector<KeyedItem>& few = simple.size() <= collation.size() ? simple : collation;
	const std::vector<KeyedItem>& many = simple.size() <= collation.size() ? collation : simple;
	auto before = [&](const KeyedItem& inA, const KeyedItem& inB) {
		const CompareResult c = fRequest.fCollator->CompareString(TextOf(inColumn, inA.fItem), TextOf(inColumn, inB.fItem), true);
		return ascending ? c == CR_SMALLER : c == CR_BIGGER;
	};
	int32_t* out = ioItems;
	size_t from = 0;
	for (const KeyedItem& item : few) {
		size_t bound = 1;
		while (from + bound - 1 < many.size() && before(many[from + bound - 1], item))
			bound *= 2;
		size_t low = from + bound / 2;
		size_t high = std::min(from + bound - 1, many.size());
		while (low < high) {
			const size_t middle = low + (high - low) / 2;
			if (before(many[middle], item))
				low = middle + 1;
			else
				high = middle;
		}
		for (; from < low; ++from)
			*out++ = many[from].fItem;
		*out++ = item.fItem;
	}
	for (; from < many.size(); ++from)
		*out++ = many[from].fItem;
}

bool QSortMultiArray::RealsInOrder(const KeyColumn& inColumn)
{
	return std::none_of(inColumn.fReals.begin() + 1, inColumn.fReals.end(), [](double inValue) { return std::isnan(inValue); });
}

void QSortMultiArray::SortColumn(const KeyColumn& inColumn, bool inAscending, int32_t* ioItems, int32_t inCount, void (*inAfterMerge)(size_t)) const
{
	const int32_t n = inCount;
	// A key and an element number, sorted by the key alone: stable, so that the element
	// numbers, in order at first, break ties.
	struct Pair {
		uint64_t fKey;
		int32_t fItem;
	};
	auto sortPairs = [&](auto inKeyOf) {
		std::vector<Pair> pairs(static_cast<size_t>(n));
		for (int32_t i = 0; i < n; ++i) {
			const uint64_t key = inKeyOf(ioItems[i]);
			pairs[size_t(i)] = { inAscending ? key : ~key, ioItems[i] };
		}
		if (size_t(n) < kRadixFrom)
			StableMergeSort(
				pairs.data(), pairs.size(), [](const Pair& a, const Pair& b) { return Order(a.fKey, b.fKey); }, inAfterMerge);
		else
			StableRadixSort(
				pairs.data(), pairs.size(), [](const Pair& a) { return a.fKey; }, 0, inAfterMerge);
		for (int32_t i = 0; i < n; ++i)
			ioItems[i] = pairs[size_t(i)].fItem;
	};
	if (inColumn.fForm == KeyColumn::kInteger && inColumn.fIntegers.empty()) {
		// 32-bit keys: key and element number in one word, compared as one number. The
		// element number breaks ties, which keeps the sort stable.
		const LanguageValue& array = *inColumn.fArray;
		std::unique_ptr<uint64_t[]> packed(new uint64_t[size_t(n)]);
		for (int32_t i = 0; i < n; ++i) {
			uint32_t key = uint32_t(int32_t(IntegerKey(array, ioItems[i]))) ^ 0x80000000u;
			packed[size_t(i)] = (uint64_t(inAscending ? key : ~key) << 32) | uint32_t(ioItems[i]);
		}
		// The element numbers are in order already: a radix pass over the keys' four bytes.
		if (size_t(n) < kRadixFrom)
			StableMergeSort(
				packed.get(), size_t(n), [](uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }, inAfterMerge);
		else
			StableRadixSort(
				packed.get(), size_t(n), [](uint64_t a) { return a; }, 4, inAfterMerge);
		for (int32_t i = 0; i < n; ++i)
			ioItems[i] = int32_t(uint32_t(packed[size_t(i)]));
	} else if (inColumn.fForm == KeyColumn::kInteger) {
		sortPairs([&](int32_t inItem) { return uint64_t(inColumn.fIntegers[size_t(inItem)]) ^ (uint64_t(1) << 63); });
	} else if (inColumn.fForm == KeyColumn::kReal && RealsInOrder(inColumn)) {
		// A real's bits made to order as the real: negative ones reversed below the others;
		// -0 is 0, equal to it.
		sortPairs([&](int32_t inItem) {
			double value = inColumn.fReals[size_t(inItem)];
			if (value == 0)
				value = 0;
			uint64_t bits;
			std::memcpy(&bits, &value, sizeof(bits));
			return (bits >> 63) != 0 ? ~bits : bits | (uint64_t(1) << 63);
		});
	} else if (inColumn.fForm == KeyColumn::kUnicode && !inColumn.fKeySpans.empty()) {
		SortTextsByKeys(inColumn, inAscending, ioItems, n, inAfterMerge);
	} else {
		StableMergeSort(
			ioItems, size_t(n), [&](int32_t a, int32_t b) { return inAscending ? CompareKey(inColumn, a, b) : -CompareKey(inColumn, a, b); }, inAfterMerge);
	}
}

void QSortMultiArray::SortByRanks(int32_t* ioItems, int32_t inCount, void (*inAfterMerge)(size_t)) const
{
	// Each key's elements ranked by a sort on that key alone (equal values, equal ranks; a
	// descending key ranked the other way), then the elements sorted by their ranks, key by key.
	const size_t stride = size_t(inCount) + 1;
	std::vector<uint32_t> ranks(fColumns.size() * stride);
	std::vector<int32_t> order(static_cast<size_t>(inCount));
	for (size_t c = 0; c < fColumns.size(); ++c) {
		const KeyColumn& column = fColumns[c];
		std::iota(order.begin(), order.end(), 1);
		SortColumn(column, true, order.data(), inCount, inAfterMerge);
		uint32_t* rank = ranks.data() + c * stride;
		uint32_t r = 0;
		rank[order[0]] = 0;
		for (size_t i = 1; i < order.size(); ++i) {
			if (CompareKey(column, order[i - 1], order[i]) != 0)
				++r;
			rank[order[i]] = r;
		}
		if (!column.fAscending)
			for (int32_t item : order)
				rank[item] = r - rank[item];
	}
	if (fColumns.size() == 2) {
		std::vector<std::pair<uint64_t, int32_t>> pairs(static_cast<size_t>(inCount));
		for (int32_t i = 0; i < inCount; ++i)
			pairs[size_t(i)] = { uint64_t(ranks[size_t(i) + 1]) << 32 | ranks[stride + size_t(i) + 1], i + 1 };
		if (size_t(inCount) < kRadixFrom)
			StableMergeSort(
				pairs.data(), pairs.size(), [](const auto& a, const auto& b) { return Order(a.first, b.first); }, inAfterMerge);
		else
			StableRadixSort(
				pairs.data(), pairs.size(), [](const auto& a) { return a.first; }, 0, inAfterMerge);
		for (int32_t i = 0; i < inCount; ++i)
			ioItems[i] = pairs[size_t(i)].second;
		return;
	}
	StableMergeSort(
		ioItems, size_t(inCount),
		[&](int32_t a, int32_t b) {
			for (size_t c = 0; c < fColumns.size(); ++c) {
				const uint32_t* rank = ranks.data() + c * stride;
				if (rank[a] != rank[b])
					return rank[a] < rank[b] ? -1 : 1;
			}
			return 0;
		},
		inAfterMerge);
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
	// Reals that hold no NaN are ordered; with one, only the comparison of every pair says.
	const bool ordered = std::all_of(fColumns.begin(), fColumns.end(), [](const KeyColumn& inColumn) { return inColumn.fForm != KeyColumn::kReal || RealsInOrder(inColumn); });
	if (fColumns.size() == 1)
		SortColumn(fColumns[0], fColumns[0].fAscending, items, n, afterMerge);
	else if (ordered && n >= kKeyedSortCount)
		SortByRanks(items, n, afterMerge);
	else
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
