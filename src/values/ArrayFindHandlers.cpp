/*
 * Searches language arrays for a value and computes statistics over numeric elements.
 * FindInLanguageArray converts the sought value to the kind the array holds, compares the two Mac
 * text kinds in its own loop, and passes the rest to a handler from MakeArrayFindHandler. One
 * handler template serves the fixed-size kinds through accessor structs that read, match and order
 * elements; Unicode texts and booleans have their own handlers. The sorted and direction flags
 * must be set before Find runs, and must describe the array truthfully. The numeric finders near
 * the end bypass the handlers and compare elements directly.
 */
#include "values/ArrayFindHandlers.h"

#include "values/VQzPointer.h"
#include "values/LanguageConversions.h"
#include "values/StableMergeSort.h"
#include "platform/base/VCollator.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VIntlMgr.h"
#include "runtime/text/MacText.h"

#include <cmath>

using namespace ulmo;

namespace {

// --- Element accessors: the element type, its size, how to take the probe from a cell,
// and when two elements are equal or one comes before the other.

struct VRealArrayAccessor {
	using Element = double;
	static constexpr int32_t kSize = 8;
	static constexpr bool kOrdered = true;
	static Element Read(const uBYTE* p) { return CellGet<double>(p, 0); }
	// Long integers widen to double without loss, so both number kinds can be sought in a real
	// array. Other kinds are refused, which ends the search without a match.
	static bool Probe(const LanguageValue& c, Element& out)
	{
		if (c.fKind == lkReal) {
			out = CellGet<double>(&c, kValueOffset);
			return true;
		}
		if (c.fKind == lkLongInteger) {
			out = CellGet<int32_t>(&c, kValueOffset);
			return true;
		}
		return false;
	}
	// Reals match within a tolerance, so 1.0 and 1.0000005 count as equal. Before uses the same
	// bound: two ordinary numbers are equal exactly when neither comes before the other. Changing
	// only one of the two would make the binary search disagree with the linear one.
	static bool Equal(Element a, Element b) { return std::fabs(a - b) <= 1e-6; }
	static bool Before(Element a, Element b) { return b - a > 1e-6; }
};

struct VIntegerArrayAccessor {
	using Element = int16_t;
	static constexpr int32_t kSize = 2;
	static constexpr bool kOrdered = true;
	static Element Read(const uBYTE* p) { return CellGet<int16_t>(p, 0); }
	static bool Probe(const LanguageValue& c, Element& out)
	{
		if (c.fKind == lkLongInteger) {
			out = int16_t(CellGet<int32_t>(&c, kValueOffset));
			return true;
		}
		if (c.fKind == lkInteger) {
			out = CellGet<int16_t>(&c, kValueOffset);
			return true;
		}
		if (c.fKind == lkReal) {
			out = int16_t(GetLanguageValueAsLong(c));
			return true;
		}
		return false;
	}
	static bool Equal(Element a, Element b) { return a == b; }
	static bool Before(Element a, Element b) { return a < b; }
};

// One accessor for kinds stored as 32-bit integers. The parameter is the array's own value kind,
// and a long integer is accepted beside it, so a time array can also be searched with a plain
// number.
template <uBYTE kKind>
struct VInt32ArrayAccessor {
	using Element = int32_t;
	static constexpr int32_t kSize = 4;
	static constexpr bool kOrdered = true;
	static Element Read(const uBYTE* p) { return CellGet<int32_t>(p, 0); }
	static bool Probe(const LanguageValue& c, Element& out)
	{
		if (c.fKind == kKind || c.fKind == lkLongInteger) {
			out = CellGet<int32_t>(&c, kValueOffset);
			return true;
		}
		return false;
	}
	static bool Equal(Element a, Element b) { return a == b; }
	static bool Before(Element a, Element b) { return a < b; }
};
using VLongArrayAccessor = VInt32ArrayAccessor<lkLongInteger>;
using VTimeArrayAccessor = VInt32ArrayAccessor<lkTime>;

struct VInt64ArrayAccessor {
	using Element = int64_t;
	static constexpr int32_t kSize = 8;
	static constexpr bool kOrdered = true;
	static Element Read(const uBYTE* p) { return CellGet<int64_t>(p, 0); }
	static bool Probe(const LanguageValue& c, Element& out) { return LanguageValueToInt64(c, &out, false); }
	static bool Equal(Element a, Element b) { return a == b; }
	static bool Before(Element a, Element b) { return a < b; }
};

struct DateElement {
	int16_t day, month, year;
	// Year weighs most, then month, then day, so keys order as the calendar does: 15 March 2024
	// gives 2024 * 10000 + 3 * 100 + 15 = 20240315, above 20240229 for 29 February.
	int32_t Key() const { return int32_t(year) * 10000 + int32_t(month) * 100 + day; }
};

struct VDateArrayAccessor {
	using Element = DateElement;
	static constexpr int32_t kSize = 6;
	static constexpr bool kOrdered = true;
	static Element Read(const uBYTE* p) { return { CellGet<int16_t>(p, 0), CellGet<int16_t>(p, 2), CellGet<int16_t>(p, 4) }; }
	static bool Probe(const LanguageValue& c, Element& out)
	{
		if (c.fKind != lkDate)
			return false;
		// The date in a cell has the same three-field layout as an array element, so one reader
		// serves both.
		out = Read(CellBytes(c) + kDateDayOffset);
		return true;
	}
	static bool Equal(const Element& a, const Element& b) { return a.day == b.day && a.month == b.month && a.year == b.year; }
	static bool Before(const Element& a, const Element& b) { return a.Key() < b.Key(); }
};

// Elements are read as stored pointers, without adding a reference. They have no order: kOrdered
// is false, which keeps Find on the linear path even when the array is flagged as sorted.
struct VQzPointerArrayAccessor {
	using Element = const VQzPointer*;
	static constexpr int32_t kSize = kReferenceElementSize;
	static constexpr bool kOrdered = false;
	static Element Read(const uBYTE* p) { return static_cast<const VQzPointer*>(CellGet<IRefCountable*>(p, 0)); }
	static bool Probe(const LanguageValue& c, Element& out)
	{
		if (c.fKind != lkPointer)
			return false;
		out = static_cast<const VQzPointer*>(GetCellReference(c));
		return true;
	}
	static bool Equal(Element a, Element b) { return ArePointersEqual(nullptr, a, b); }
	static bool Before(Element, Element) { return false; }
};

// Older records are compared as the pointers they make.
struct VPointerArrayAccessor {
	using Element = const uBYTE*;
	static constexpr int32_t kSize = kPointerRecordSize;
	static constexpr bool kOrdered = false;
	// The element is its own address in the array storage; no bytes are copied.
	static Element Read(const uBYTE* p) { return p; }
	static bool Probe(const LanguageValue& c, Element& out)
	{
		// Static, because the probe may keep pointing at it after this method returns.
		static const uBYTE kEmpty[kPointerRecordSize] = {};
		if (c.fKind != lkPointerRecord)
			return false;
		MemHandle record = GetCellHandle(c, kReferenceOffset);
		// A null or too short record is replaced by the zeroed one, so Equal can count on
		// kPointerRecordSize bytes behind the probe.
		out = (record && GetMemHandleSize(record) >= kPointerRecordSize) ? reinterpret_cast<const uBYTE*>(*record) : kEmpty;
		return true;
	}
	static bool Equal(Element a, Element b)
	{
		// Both pointers are made anew for each comparison and may be null; they are released only
		// after the answer is known. A linear search therefore makes two pointers per element
		// visited.
		VQzPointer* pa = MakePointerToVariable(a);
		VQzPointer* pb = MakePointerToVariable(b);
		bool equal = ArePointersEqual(nullptr, pa, pb);
		if (pa)
			pa->Release();
		if (pb)
			pb->Release();
		return equal;
	}
	static bool Before(Element, Element) { return false; }
};

// Elements inFirst..inLast in order: the first that matches in *outFound (-1 for none); with
// outMatchCount, every match is counted, else the scan stops at the first.
template <class Matches>
bool ScanForMatches(int32_t inFirst, int32_t inLast, const Matches& inMatches, int32_t* outFound, int32_t* outMatchCount)
{
	// Both ends are included, so a start one past inLast runs no iteration. The caller must set
	// *outFound to -1 and the count to zero beforehand, because neither is reset here.
	for (int32_t i = inFirst; i <= inLast; ++i) {
		if (!inMatches(i))
			continue;
		if (*outFound < 0)
			*outFound = i;
		if (!outMatchCount)
			return true;
		++*outMatchCount;
	}
	return *outFound >= 0;
}

// Find for elements of a fixed size. It chooses between a linear scan and halving, and turns the
// accessor's order round for descending arrays.
template <class Accessor>
class VChampVarArrayHandlerTemplate : public VChampVarArrayHandler {
public:
	using VChampVarArrayHandler::VChampVarArrayHandler;
	using Element = typename Accessor::Element;

	bool Find(const LanguageValue& inProbe, int32_t inStart, int32_t* outFound, int32_t* outMatchCount) override
	{
		Element probe{};
		*outFound = -1;
		if (outMatchCount)
			*outMatchCount = 0;
		if (!Accessor::Probe(inProbe, probe))
			return false;
		// A start one past the last element leaves an empty range, and element 0 is searched when
		// the start is 0. With 5 elements, a start of 9 becomes 6 and -3 becomes 0.
		int32_t start = std::clamp(inStart, 0, fCount + 1);
		if (fSorted && Accessor::kOrdered)
			return FindSorted(probe, start, outFound, outMatchCount);
		return ScanForMatches(
			start, fCount, [&](int32_t i) { return Accessor::Equal(At(i), probe); }, outFound, outMatchCount);
	}

private:
	// Element 0 sits at the front of the storage, so element i begins i * kSize bytes in.
	Element At(int32_t i) const { return Accessor::Read(fElements + size_t(i) * Accessor::kSize); }
	// Swapping the arguments for a descending array lets the two bound searches below serve both
	// directions.
	bool Before(const Element& a, const Element& b) const { return fAscending ? Accessor::Before(a, b) : Accessor::Before(b, a); }

	// First position from inFirst whose element does not come before the probe, or inEnd when
	// there is none. Throughout, elements left of first come before the probe and those from first
	// + count on do not. For 10, 20, 20, 30 at positions 1 to 4 and a probe of 20, the loop tests
	// positions 3, 2 and 1, passes only the 10, and answers 2.
	int32_t LowerBound(int32_t inFirst, int32_t inEnd, const Element& inProbe) const
	{
		int32_t first = inFirst, count = inEnd - inFirst;
		while (count > 0) {
			int32_t half = count / 2;
			if (Before(At(first + half), inProbe)) {
				first += half + 1;
				count -= half + 1;
			} else
				count = half;
		}
		return first;
	}

	// First position whose element comes after the probe, or inEnd. In the array 10, 20, 20, 30,
	// starting at 2 with a probe of 20, it passes position 3, rejects the 30 at position 4 and
	// answers 4.
	int32_t UpperBound(int32_t inFirst, int32_t inEnd, const Element& inProbe) const
	{
		int32_t first = inFirst, count = inEnd - inFirst;
		while (count > 0) {
			int32_t half = count / 2;
			if (!Before(inProbe, At(first + half))) {
				first += half + 1;
				count -= half + 1;
			} else
				count = half;
		}
		return first;
	}

	bool FindSorted(const Element& inProbe, int32_t inStart, int32_t* outFound, int32_t* outMatchCount) const
	{
		int32_t end = fCount + 1;
		int32_t lower = LowerBound(inStart, end, inProbe);
		if (outMatchCount) {
			// Equal elements stand together in a sorted array, so the distance between the bounds
			// is the number of matches: 4 - 2 = 2 for the example above. No walk over the equal
			// elements is needed.
			int32_t upper = UpperBound(lower, end, inProbe);
			*outFound = lower;
			*outMatchCount = upper - lower;
			return upper > lower;
		}
		*outFound = lower;
		// lower may be one past the last element, so the range test must come before the element
		// is read. *outFound keeps the insertion position even when the answer is false.
		return lower < end && Accessor::Equal(At(lower), inProbe);
	}
};

// Unicode texts: pattern equality through the collator; a probe holding the wildcard is
// always searched linearly.
class VStringArrayHandler : public VChampVarArrayHandler {
public:
	using VChampVarArrayHandler::VChampVarArrayHandler;

	bool Find(const LanguageValue& inProbe, int32_t inStart, int32_t* outFound, int32_t* outMatchCount) override
	{
		*outFound = -1;
		if (outMatchCount)
			*outMatchCount = 0;
		if (inProbe.fKind != lkUnicodeText)
			return false;
		auto* collator = static_cast<VCollator*>(fExtra);
		// The view points into the probe cell, so it holds only while inProbe is unchanged.
		std::u16string_view probe = VInlineString::View(CellBytes(inProbe) + kInlineStringOffset);
		int32_t start = std::clamp(inStart, 0, fCount + 1);
		// A wildcard can match texts scattered through the sort order, which halving would miss.
		bool pattern = probe.find(collator->GetWildChar()) != std::u16string_view::npos;
		if (fSorted && !pattern) {
			// The searched text is always the first text handed to the collator.
			auto before = [&](std::u16string_view element) {
				// A bigger probe means the element comes before it in an ascending array; a
				// descending array reverses the test.
				CompareResult r = collator->CompareString(probe, element, false);
				return fAscending ? r == CR_BIGGER : r == CR_SMALLER;
			};
			auto after = [&](std::u16string_view element) {
				CompareResult r = collator->CompareString(probe, element, false);
				return fAscending ? r == CR_SMALLER : r == CR_BIGGER;
			};
			// The same halving as LowerBound in the template, with the collator deciding the
			// order.
			int32_t first = start, count = fCount + 1 - start;
			while (count > 0) {
				int32_t half = count / 2;
				if (before(At(first + half))) {
					first += half + 1;
					count -= half + 1;
				} else
					count = half;
			}
			*outFound = first;
			// Equal texts are walked one by one from the first candidate. This runs even when no
			// count is asked for, because the result needs to know whether there is at least one.
			int32_t upper = first;
			while (upper <= fCount && !after(At(upper)) && !before(At(upper)))
				++upper;
			if (outMatchCount)
				*outMatchCount = upper - first;
			// The first candidate must also pass the equality test that the wildcard search uses.
			// The range test comes first, since first may lie past the last element.
			return upper > first && collator->EqualString_Like(At(first), probe, false);
		}
		if (pattern)
			return ScanForMatches(
				start, fCount, [&](int32_t i) { return collator->EqualString_Like(At(i), probe, false); }, outFound, outMatchCount);
		// Without the wildcard the pattern equality is the plain one: the probe read once.
		const VCollator::EqualProbe equal(*collator, probe);
#if defined(__SSE2__)
		// A short plain probe held in registers passes over the texts it tells apart; the
		// others (equal, or not plain) are answered by the probe's general test.
		ShortPlainASCIIProbe quick;
		if (equal.MakeShort(quick)) {
			auto at = [this](int32_t i) { return At(i); };
			// SkipUnequal gives the next position that may match, or one past fCount when none is
			// left. Each candidate still has to pass the general test, and the scan resumes just
			// after it.
			for (int32_t i = quick.SkipUnequal(start, fCount, at); i <= fCount; i = quick.SkipUnequal(i + 1, fCount, at)) {
				if (!equal.Matches(At(i)))
					continue;
				if (*outFound < 0)
					*outFound = i;
				if (!outMatchCount)
					return true;
				++*outMatchCount;
			}
			return *outFound >= 0;
		}
#endif
		return ScanForMatches(
			start, fCount, [&](int32_t i) { return equal.Matches(At(i)); }, outFound, outMatchCount);
	}

private:
	std::u16string_view At(int32_t i) const { return VInlineString::View(fElements + size_t(i) * VInlineString::kSize); }
};

// Booleans are packed eight to a byte, lowest bit first: element 10 is bit 2 of byte 1. The scan
// is linear whatever fSorted says.
class VBooleanArrayHandler : public VChampVarArrayHandler {
public:
	using VChampVarArrayHandler::VChampVarArrayHandler;

	bool Find(const LanguageValue& inProbe, int32_t inStart, int32_t* outFound, int32_t* outMatchCount) override
	{
		*outFound = -1;
		if (outMatchCount)
			*outMatchCount = 0;
		if (inProbe.fKind != lkBoolean)
			return false;
		bool value = inProbe.fPayload[0] != 0;
		return ScanForMatches(
			std::clamp(inStart, 0, fCount + 1), fCount, [&](int32_t i) { return (((fElements[i / 8] >> (i % 8)) & 1) != 0) == value; }, outFound, outMatchCount);
	}
};

// Works on the inCount elements after element 0, so the buffer must hold inCount + 1 of them. Sums
// are built in double, so adding integer elements cannot overflow their own type.
template <class T>
double Statistic(const T* inElements, int32_t inCount, int32_t inCode)
{
	if (inCode < 1 || inCode > 8)
		return 0.0;
	if (inCode == 8)
		return inCount;
	const T* x = inElements + 1; // element 0 is never counted
	switch (inCode) {
		case 1:
		case 2: {
			double sum = 0.0;
			int32_t i = 0;
			// Adds groups of four, then the remainder: 6 elements make one group and two single
			// additions. For reals the grouping affects rounding, so another grouping could change
			// the last digits.
			for (; i + 4 <= inCount; i += 4)
				sum += double(x[i]) + double(x[i + 1]) + double(x[i + 2]) + double(x[i + 3]);
			for (; i < inCount; ++i)
				sum += double(x[i]);
			return inCode == 1 ? sum : (inCount > 0 ? sum / inCount : 0.0);
		}
		case 3:
		case 4: {
			// Without elements there is no first value to start from, so the maximum and minimum
			// are 0.
			if (inCount <= 0)
				return 0.0;
			T result = x[0];
			for (int32_t i = 1; i < inCount; ++i)
				if (inCode == 3 ? x[i] > result : x[i] < result)
					result = x[i];
			return double(result);
		}
		case 5: {
			double sum = 0.0;
			for (int32_t i = 0; i < inCount; ++i)
				sum += double(x[i]) * double(x[i]);
			return sum;
		}
		// Only codes 6 and 7 reach this case, because the range check and the cases above take the
		// others.
		default: {
			// The divisor contains inCount - 1, so a single element would divide by zero.
			if (inCount < 2)
				return 0.0;
			double sum = 0.0, squares = 0.0;
			for (int32_t i = 0; i < inCount; ++i) {
				sum += double(x[i]);
				squares += double(x[i]) * double(x[i]);
			}
			// Sample variance from the two sums. For 1, 2, 3, 4 the sum is 10 and the squares add
			// up to 30, giving (4 * 30 - 100) / (3 * 4), about 1.67. The divisor is multiplied as
			// double, so a large count does not overflow.
			double variance = (inCount * squares - sum * sum) / (double(inCount - 1) * inCount);
			return inCode == 7 ? variance : std::sqrt(variance);
		}
	}
}

} // namespace

// The caller owns the handler and must delete it. The last constructor argument has to suit the
// handler: VStringArrayHandler casts it back to a collator. Mac text arrays get null here, because
// FindInLanguageArray compares them itself.
VChampVarArrayHandler* MakeArrayFindHandler(const LanguageValue& inArray, VDBLanguageContext* inContext)
{
	MemHandle h = GetArrayHandle(inArray);
	if (!IsArrayKind(inArray.fKind) || !h)
		return nullptr;
	int32_t count = GetArrayCount(inArray);
	const auto* elements = reinterpret_cast<const uBYTE*>(*h);
	switch (inArray.fKind) {
		case lkRealArray: return new VChampVarArrayHandlerTemplate<VRealArrayAccessor>(count, elements, inContext, nullptr);
		case lkIntegerArray: return new VChampVarArrayHandlerTemplate<VIntegerArrayAccessor>(count, elements, inContext, nullptr);
		case lkLongArray: return new VChampVarArrayHandlerTemplate<VLongArrayAccessor>(count, elements, inContext, nullptr);
		case lkTimeArray: return new VChampVarArrayHandlerTemplate<VTimeArrayAccessor>(count, elements, inContext, nullptr);
		case lkInt64Array: return new VChampVarArrayHandlerTemplate<VInt64ArrayAccessor>(count, elements, inContext, nullptr);
		case lkDateArray: return new VChampVarArrayHandlerTemplate<VDateArrayAccessor>(count, elements, inContext, nullptr);
		case lkPointerRecordArray: return new VChampVarArrayHandlerTemplate<VPointerArrayAccessor>(count, elements, inContext, inContext);
		case lkPointerArray: return new VChampVarArrayHandlerTemplate<VQzPointerArrayAccessor>(count, elements, inContext, inContext);
		case lkUnicodeTextArray: return new VStringArrayHandler(count, elements, inContext, VIntlMgr::GetDefaultMgr()->GetCollator());
		case lkBooleanArray: return new VBooleanArrayHandler(count, elements, inContext, nullptr);
		default: return nullptr;
	}
}

double ComputeArrayStatistic(const int16_t* inElements, int32_t inCount, int32_t inCode) { return Statistic(inElements, inCount, inCode); }
double ComputeArrayStatistic(const int32_t* inElements, int32_t inCount, int32_t inCode) { return Statistic(inElements, inCount, inCode); }
double ComputeArrayStatistic(const double* inElements, int32_t inCount, int32_t inCode) { return Statistic(inElements, inCount, inCode); }

int32_t ComputeArrayStatisticOfValue(const LanguageValue& inArray, int32_t inCode, double* outResult)
{
	*outResult = 0.0;
	MemHandle h = GetArrayHandle(inArray);
	if (!IsArrayKind(inArray.fKind) || !h)
		return kLvWrongKind;
	int32_t count = GetArrayCount(inArray);
	// Elements are read through aligned copies: handle blocks are not promised any alignment.
	auto run = [&](auto sample) {
		using T = decltype(sample);
		// One more than the count, because Statistic skips element 0.
		std::vector<T> elements(size_t(count) + 1);
		std::memcpy(elements.data(), *h, elements.size() * sizeof(T));
		*outResult = Statistic(elements.data(), count, inCode);
	};
	// The argument to run only carries the element type; its value is not used. An unknown
	// statistic code still answers kLvOK, with a result of 0.
	switch (inArray.fKind) {
		case lkIntegerArray: run(int16_t()); return kLvOK;
		case lkLongArray:
		case lkTimeArray: run(int32_t()); return kLvOK;
		case lkRealArray: run(double()); return kLvOK;
		default: return kLvWrongKind;
	}
}

// --- Finding in language arrays

int32_t FindInLanguageArray(const LanguageValue& inArray, const LanguageValue& inValue, int32_t inStart, int32_t* outFound, int32_t* outMatchCount, VDBLanguageContext* inContext, bool inSorted, bool inAscending, bool* outFoundFlag)
{
	*outFound = -1;
	if (outMatchCount)
		*outMatchCount = 0;
	if (outFoundFlag)
		*outFoundFlag = false;
	// A negative start is an error here, while a start past the end is accepted and finds nothing.
	if (inStart < 0)
		return kLvOutOfRange;
	if (!IsArrayKind(inArray.fKind) || !GetArrayHandle(inArray))
		return kLvWrongKind;
	uBYTE kind = inArray.fKind;
	uBYTE probeKind;
	int32_t width = 0;
	// Picks the kind the value is converted to. Integer and long arrays share a long integer
	// probe, which the integer accessor then narrows.
	switch (kind) {
		case lkRealArray: probeKind = lkReal; break;
		case lkIntegerArray:
		case lkLongArray: probeKind = lkLongInteger; break;
		case lkDateArray: probeKind = lkDate; break;
		case lkTextArray: probeKind = lkTextHandle; break;
		case lkFixedTextArray:
			probeKind = lkFixedPascalText;
			width = 255;
			break;
		case lkUnicodeTextArray: probeKind = lkUnicodeText; break;
		case lkBooleanArray: probeKind = lkBoolean; break;
		case lkTimeArray: probeKind = lkTime; break;
		case lkInt64Array: probeKind = lkInt64; break;
		case lkPointerRecordArray: probeKind = lkPointerRecord; break;
		case lkPointerArray: probeKind = lkPointer; break;
		default: return kLvWrongKind;
	}
	StLanguageValue probe;
	// Converting once up front lets each comparison work on the array's own kind. A value that
	// does not convert ends the search with the outputs still saying that nothing was found.
	if (!ConvertLanguageValueToKind(inValue, *probe, probeKind, width, kConvertNumbersAndBooleans))
		return kLvWrongKind;
	if (kind == lkTextArray || kind == lkFixedTextArray) {
		int32_t count = GetArrayCount(inArray);
		MemHandle probeBytes = nullptr;
		LanguageValueToTextHandle(*probe, &probeBytes);
		int32_t probeLength = GetMemHandleSize(probeBytes);
		for (int32_t i = std::min(inStart, count + 1); i <= count; ++i) {
			const uBYTE* element = GetArrayElementAddress(inArray, i);
			const uBYTE* bytes;
			int32_t length;
			if (kind == lkFixedTextArray) {
				// A fixed element is a length byte followed by its text. The length is capped to
				// the room in the element: with a stride of 11, a length byte of 20 reads 10
				// bytes.
				bytes = element + 1;
				length = std::min<int32_t>(element[0], GetFixedTextStride(inArray) - 1);
			} else {
				// A text element holds a 16-bit length and, 2 bytes in, a handle. A negative
				// length means the whole handle, other lengths are capped to the handle's size,
				// and a null handle is an empty text.
				MemHandle eh = CellGet<MemHandle>(element, 2);
				int16_t l = CellGet<int16_t>(element, 0);
				bytes = eh ? reinterpret_cast<const uBYTE*>(*eh) : nullptr;
				length = eh ? (l < 0 ? GetMemHandleSize(eh) : std::min<int32_t>(l, GetMemHandleSize(eh))) : 0;
			}
			// An empty element matches only an empty value.
			bool match = length == 0 ? probeLength == 0 : CompareMacTexts(bytes, probeBytes ? *probeBytes : nullptr, length, probeLength, true) == 0;
			if (!match)
				continue;
			*outFound = i;
			if (!outMatchCount)
				break;
			++*outMatchCount;
		}
		// The probe's bytes were made for this call and are released here, which is why the loop
		// leaves by break and not by return.
		DisposeMemHandle(probeBytes);
		if (outFoundFlag)
			*outFoundFlag = *outFound >= 0;
		return kLvOK;
	}
	std::unique_ptr<VChampVarArrayHandler> handler(MakeArrayFindHandler(inArray, inContext));
	if (!handler)
		return kLvWrongKind;
	handler->fSorted = inSorted;
	handler->fAscending = inAscending;
	int32_t found = -1;
	bool matched = handler->Find(*probe, inStart, &found, outMatchCount);
	// A caller that passes a flag can tell a match from an insertion position, so both are handed
	// on. Without the flag an insertion position would look like a match, so it becomes -1.
	if (outFoundFlag) {
		*outFoundFlag = matched;
		*outFound = found;
	} else
		*outFound = matched ? found : -1;
	return kLvOK;
}

// Linear search that starts at element 1 at the earliest and compares exactly, without the
// tolerance of the real array handler. Arrays of other kinds answer -1, just like a value that is
// not there.
int32_t FindInNumericArrayReal(const LanguageValue& inArray, double inValue, int32_t inStart)
{
	if (!IsArrayKind(inArray.fKind) || !GetArrayHandle(inArray))
		return -1;
	uBYTE kind = inArray.fKind;
	if (kind != lkRealArray && kind != lkIntegerArray && kind != lkLongArray && kind != lkTimeArray && kind != lkInt64Array)
		return -1;
	for (int32_t i = std::max(inStart, 1); i <= GetArrayCount(inArray); ++i)
		if (GetNumericArrayElementAsReal(inArray, i) == inValue)
			return i;
	return -1;
}

int32_t FindInNumericArray(const LanguageValue& inArray, int32_t inValue, int32_t inStart)
{
	// A double holds each 32-bit integer exactly, so the widening loses nothing.
	return FindInNumericArrayReal(inArray, inValue, inStart);
}

int32_t FindInNumericArrayInteger(const LanguageValue& inArray, int16_t inValue, int32_t inStart)
{
	// Only integer arrays take the direct comparison below; other kinds go through the search on
	// reals.
	if (inArray.fKind != lkIntegerArray || !GetArrayHandle(inArray))
		return FindInNumericArrayReal(inArray, inValue, inStart);
	for (int32_t i = std::max(inStart, 1); i <= GetArrayCount(inArray); ++i)
		if (GetIntegerArrayElement(inArray, i) == inValue)
			return i;
	return -1;
}

int32_t FindTextInArray(const LanguageValue& inArray, const VString& inText, int32_t inStart, VDBLanguageContext* inContext)
{
	uBYTE kind = inArray.fKind;
	if (kind != lkTextArray && kind != lkFixedTextArray && kind != lkUnicodeTextArray)
		return -1;
	StLanguageValue value;
	SetLanguageValueFromString(inText, *value);
	int32_t found = -1;
	// A negative start is raised to 0, because FindInLanguageArray refuses it. Element 0 can
	// therefore be found here, unlike in the numeric finders. With no flag passed, a search
	// without a match leaves found at -1.
	if (FindInLanguageArray(inArray, *value, std::max(inStart, 0), &found, nullptr, inContext, false, true, nullptr) != kLvOK)
		return -1;
	return found;
}

int32_t FindTextInArrayPascal(const LanguageValue& inArray, const uBYTE* inPascal, int32_t inStart, VDBLanguageContext* inContext)
{
	VString text;
	CopyMacTextToString(inPascal + 1, inPascal[0], text);
	return FindTextInArray(inArray, text, inStart, inContext);
}
