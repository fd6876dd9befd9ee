#pragma once

// Finding values in typed arrays: one handler per element type over the array's element
// storage, linear or by halving when the caller knows the array is sorted; and the
// element-level searches, counts and statistics the handlers stand on.

#include "values/LanguageArray.h"

#include <string>
#include <string_view>
#include <vector>

namespace ulmo {
class VCollator;
}

class VChampVarArrayHandler {
public:
	VChampVarArrayHandler(int32_t inCount, const uBYTE* inElements, VDBLanguageContext* inContext, void* inExtra)
		: fCount(inCount)
		, fElements(inElements)
		, fContext(inContext)
		, fExtra(inExtra)
	{}
	virtual ~VChampVarArrayHandler() = default;

	// True when an element from inStart (at most N + 1) on matches the probe. *outFound gets
	// the first match; without one, -1 after a linear search and the insertion position after
	// a binary one. *outMatchCount, when asked, the number of matches.
	virtual bool Find(const LanguageValue& inProbe, int32_t inStart, int32_t* outFound, int32_t* outMatchCount) = 0;

	bool fSorted = false;
	bool fAscending = true;
	int32_t fCount;
	const uBYTE* fElements;
	VDBLanguageContext* fContext;
	void* fExtra; // the collator for texts, the context for pointers
};

// A handler for array kinds 14, 15, 16, 17, 20, 22, 26, 32, 34 and 41; null for the others.
// The handler reads the array's storage in place: the array must not change while it lives.
VChampVarArrayHandler* MakeArrayFindHandler(const LanguageValue& inArray, VDBLanguageContext* inContext);

// --- Statistics over elements 1 to N (codes 1 sum, 2 average, 3 maximum, 4 minimum, 5 sum of
// squares, 6 standard deviation, 7 variance, 8 N); 0 for other codes.
double ComputeArrayStatistic(const int16_t* inElements, int32_t inCount, int32_t inCode);
double ComputeArrayStatistic(const int32_t* inElements, int32_t inCount, int32_t inCode);
double ComputeArrayStatistic(const double* inElements, int32_t inCount, int32_t inCode);

// Statistic of a numeric or time array cell (element 0 skipped); -2 for other kinds.
int32_t ComputeArrayStatisticOfValue(const LanguageValue& inArray, int32_t inCode, double* outResult);

// An aggregate of elements 1 to N as a new toolkit value (the caller deletes it): numeric
// arrays give a VReal; time arrays a VDuration, or a VReal for codes 5, 7 and 8; date arrays
// the latest (3) or earliest (4) date as a UTC VTime, or the count (8); boolean arrays the
// number of true elements (1), any (3), all (4) or the count (8); other arrays only their
// count (8). -2 for the rest.
namespace ulmo {
class VValueSingle;
}
int32_t ComputeArrayAggregate(const LanguageValue& inArray, int32_t inOperation, ulmo::VCollator* inCollator, ulmo::VValueSingle** outValue);

// --- Multi-array sort
struct MultiArraySortRequest {
	struct Key {
		int32_t fArray; // position in fArrays
		bool fAscending;
	};
	ulmo::VCollator* fCollator = nullptr;
	std::vector<LanguageValue> fArrays; // copies of the arrays' cells (their handles are shared)
	int32_t fElementCount = 0;
	std::vector<int32_t> fIndex;
	std::vector<Key> fKeys;
	// Long sorts let other processes run between merges; only arrays that no other process
	// can change (copies of the sort's own) may be sorted so.
	bool fYield = true;
};

class QSortMultiArray {
public:
	explicit QSortMultiArray(MultiArraySortRequest& ioRequest);
	// Sorts the element numbers, then reorders every array; answers a memory error (0 when done).
	int16_t Run();
	// Key by key, the first that differs decides; a descending key reverses its answer.
	int CompareElements(int32_t inA, int32_t inB) const;
	int16_t ApplyOrder();

private:
	// The keys of one sort array, read once before sorting: numbers as 64-bit integers or
	// reals, Unicode texts as views of their buffers; Mac texts are compared in place.
	struct KeyColumn {
		enum Form {
			kInteger,
			kReal,
			kUnicode,
			kMacText,
			kFixedText,
			kNone
		} fForm = kNone;
		bool fAscending = true;
		const LanguageValue* fArray = nullptr;
		std::vector<int64_t> fIntegers;
		std::vector<double> fReals;
		// A Unicode text array's element records (element 0 first) and their count, read
		// where they are: nothing changes the arrays while they are sorted.
		const uBYTE* fTextRecords = nullptr;
		size_t fTextCount = 0;
		// Texts of a sort of more than a few elements: each one's byte key in fKeys, where and
		// how long by element, and of which form: kSimpleKey from the collator's ranks
		// (VCollator::AppendSimpleSortKey), kCollationKey from its full collation
		// (VCollator::GetSortKey). Keys of one form compare as their texts; texts whose keys
		// are of different forms compare by the collator.
		enum KeyForm : uint8_t {
			kNoKey,
			kSimpleKey,
			kCollationKey
		};
		struct KeySpan {
			uint32_t fStart = 0;
			uint32_t fLength = 0;
			KeyForm fForm = kNoKey;
		};
		std::string fKeys;
		std::vector<KeySpan> fKeySpans;
	};
	static std::u16string_view TextOf(const KeyColumn& inColumn, int32_t inItem);
	int CompareKey(const KeyColumn& inColumn, int32_t inA, int32_t inB) const;
	// The keys of a column's texts: the simple key where the collator gives one, else the
	// collation key.
	static void MakeSortKeys(const ulmo::VCollator& inCollator, KeyColumn& ioColumn);
	// A sort on one keyed text column: the texts of each key form sorted by their keys, then
	// the two orders merged by the collator.
	void SortTextsByKeys(const KeyColumn& inColumn, bool inAscending, int32_t* ioItems, int32_t inCount, void (*inAfterMerge)(size_t)) const;
	// The element numbers in ioItems sorted, stable, by one column alone in the direction given.
	void SortColumn(const KeyColumn& inColumn, bool inAscending, int32_t* ioItems, int32_t inCount, void (*inAfterMerge)(size_t)) const;
	// A sort on several keys through each key's ranks (every key totally ordered).
	void SortByRanks(int32_t* ioItems, int32_t inCount, void (*inAfterMerge)(size_t)) const;
	// Whether a real column holds no NaN (which no order places).
	static bool RealsInOrder(const KeyColumn& inColumn);

	MultiArraySortRequest& fRequest;
	std::vector<KeyColumn> fColumns;
};

[[nodiscard]] int16_t SortLanguageArrays(MultiArraySortRequest& ioRequest);
[[nodiscard]] int16_t SortLanguageArray(LanguageValue& ioArray, bool inAscending, ulmo::VCollator* inCollator);
[[nodiscard]] int16_t SortTwoLanguageArrays(LanguageValue& ioArray, LanguageValue& ioSecond, bool inAscending, ulmo::VCollator* inCollator);
