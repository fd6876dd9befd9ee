#include "language/values/ArrayFindHandlers.h"

#include "language/values/StableMergeSort.h"
#include "platform/base/VCollator.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VIntlMgr.h"
#include "runtime/text/MacText.h"

#include <cmath>
#include <limits>

using namespace ulmo;

namespace {

template<class T>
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

}	// namespace

int QSortMultiArray::CompareElements(int32_t inA, int32_t inB) const
{
	for (const MultiArraySortRequest::Key& key : fRequest.fKeys) {
		const LanguageValue& array = fRequest.fArrays[size_t(key.fArray)];
		int r = 0;
		switch (array.fKind) {
			case lkRealArray: {
				double a = CellGet<double>(GetArrayElementAddress(array, inA), 0);
				double b = CellGet<double>(GetArrayElementAddress(array, inB), 0);
				r = Order(a, b);
				break;
			}
			case lkIntegerArray:
				r = Order(CellGet<int16_t>(GetArrayElementAddress(array, inA), 0), CellGet<int16_t>(GetArrayElementAddress(array, inB), 0));
				break;
			case lkLongArray: case lkTimeArray:
				r = Order(CellGet<int32_t>(GetArrayElementAddress(array, inA), 0), CellGet<int32_t>(GetArrayElementAddress(array, inB), 0));
				break;
			case lkInt64Array:
				r = Order(CellGet<int64_t>(GetArrayElementAddress(array, inA), 0), CellGet<int64_t>(GetArrayElementAddress(array, inB), 0));
				break;
			case lkDateArray: {
				auto key = [&](int32_t i) {
					const uBYTE* p = GetArrayElementAddress(array, i);
					return int32_t(CellGet<int16_t>(p, 4)) * 10000 + int32_t(CellGet<int16_t>(p, 2)) * 100 + CellGet<int16_t>(p, 0);
				};
				r = Order(key(inA), key(inB));
				break;
			}
			case lkBooleanArray:
				r = Order(GetBooleanArrayElement(array, inA), GetBooleanArrayElement(array, inB));
				break;
			case lkTextArray: {
				int32_t la, lb;
				const uBYTE* a = TextElementBytes(GetArrayElementAddress(array, inA), &la);
				const uBYTE* b = TextElementBytes(GetArrayElementAddress(array, inB), &lb);
				r = CompareMacBytes(a, la, b, lb);
				break;
			}
			case lkFixedTextArray: {
				int32_t limit = GetFixedTextStride(array) - 1;
				const uBYTE* a = GetArrayElementAddress(array, inA);
				const uBYTE* b = GetArrayElementAddress(array, inB);
				r = CompareMacBytes(a + 1, std::min<int32_t>(a[0], limit), b + 1, std::min<int32_t>(b[0], limit));
				break;
			}
			case lkUnicodeTextArray: {
				CompareResult c = fRequest.fCollator->CompareString(VInlineString::View(GetArrayElementAddress(array, inA)), VInlineString::View(GetArrayElementAddress(array, inB)), false);
				r = c == CR_SMALLER ? -1 : (c == CR_BIGGER ? 1 : 0);
				break;
			}
			default:
				break;
		}
		if (r != 0)
			return key.fAscending ? r : -r;
	}
	return 0;
}

int16_t QSortMultiArray::ApplyOrder()
{
	const int32_t n = fRequest.fElementCount;
	for (LanguageValue& array : fRequest.fArrays) {
		MemHandle h = GetArrayHandle(array);
		if (!h || GetArrayCount(array) < n)
			continue;	// shorter arrays are left as they were
		MemHandle copy = nullptr;
		if (DuplicateMemHandle(h, &copy) != 0)
			return LastMemError;
		LanguageValue source = array;
		SetArrayHandle(source, copy);
		if (array.fKind == lkBooleanArray) {
			for (int32_t i = 1; i <= n; ++i) {
				bool bit = GetBooleanArrayElement(source, fRequest.fIndex[size_t(i)]);
				uBYTE* byte = reinterpret_cast<uBYTE*>(*h) + i / 8;
				*byte = bit ? uBYTE(*byte | (1 << (i % 8))) : uBYTE(*byte & ~(1 << (i % 8)));
			}
		} else {
			int32_t size = array.fKind == lkFixedTextArray ? GetFixedTextStride(array) : GetArrayElementSize(array.fKind);
			for (int32_t i = 1; i <= n; ++i)
				std::memcpy(GetArrayElementAddress(array, i), GetArrayElementAddress(source, fRequest.fIndex[size_t(i)]), size_t(size));
		}
		DisposeMemHandle(copy);
	}
	LastMemError = 0;
	return 0;
}

int16_t QSortMultiArray::Run()
{
	const int32_t n = fRequest.fElementCount;
	fRequest.fIndex.resize(size_t(n) + 1);
	for (int32_t i = 0; i <= n; ++i)
		fRequest.fIndex[size_t(i)] = i;
	if (n < 2)
		return 0;
	StableMergeSort(fRequest.fIndex.data() + 1, size_t(n), [this](int32_t a, int32_t b) { return CompareElements(a, b); });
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
