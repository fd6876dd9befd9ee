// Orderings of collections: criteria read from the parameters of "orderBy" and "sort", the
// comparison over several criteria, orderings by a method, and "distinct". Every ordering is
// a stable merge sort over a list of positions: whatever a method answers (at random, or
// after changing the collection), the result is a permutation of the elements as they were
// when the ordering began, written back at the end.

#include "language/objects/CollectionMembers.h"

#include "database/application/VMethodInfo_resource.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "values/StableMergeSort.h"
#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VJSONAlter.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStorageLocker.h"

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

using namespace ulmo;

namespace CollectionMembers {

namespace {

struct Criterion {
	VString fPath; // empty or "*": the element itself
	bool fDescending = false;
};

// "a desc, b": pieces cut at commas, words at blanks; the first word is the path, a second
// word "desc" makes the piece descending.
void AddCriteriaFromText(const VString& inText, std::vector<Criterion>& ioCriteria)
{
	std::u16string_view text = inText.View();
	size_t start = 0;
	while (start <= text.size()) {
		size_t comma = text.find(u',', start);
		std::u16string_view piece = text.substr(start, comma == std::u16string_view::npos ? std::u16string_view::npos : comma - start);
		std::vector<std::u16string_view> words;
		size_t at = 0;
		while (at < piece.size()) {
			while (at < piece.size() && (piece[at] == u' ' || piece[at] == u'\t'))
				++at;
			size_t end = at;
			while (end < piece.size() && piece[end] != u' ' && piece[end] != u'\t')
				++end;
			if (end > at)
				words.push_back(piece.substr(at, end - at));
			at = end;
		}
		if (!words.empty())
			ioCriteria.push_back(Criterion{ VString(words[0]), words.size() > 1 && VString(words[1]) == VString("desc") });
		if (comma == std::u16string_view::npos)
			break;
		start = comma + 1;
	}
}

// The criteria of "orderBy" (inAllForms) or of "sort" and "orderByMethod" without a method.
std::vector<Criterion> ReadCriteria(CommandCallBlock& ioBlock, bool inAllForms)
{
	std::vector<Criterion> criteria;
	if (ioBlock.count == 0) {
		criteria.push_back(Criterion{ VString("*"), false });
		return criteria;
	}
	if (inAllForms && ioBlock.count == 1 && GetParamKind(ioBlock, 1) == lkCollection) {
		VRefPtr<VJSONArray> list(GetParamCollection(ioBlock, 1, true), false);
		if (list) {
			StJSONUse use(list->GetStorage());
			for (const VJSONValue& element : *list) {
				const VJSONObject* object = element.GetObject();
				VString path;
				if (!object || !object->GetPropertyAsString(VString("propertyPath"), path) || path.IsEmpty())
					continue;
				bool descending = false;
				object->GetPropertyAsBool(VString("descending"), descending);
				criteria.push_back(Criterion{ path, descending });
			}
		}
		return criteria;
	}
	if (IsParamNumeric(ioBlock, 1)) {
		int32_t option = GetParamLong(ioBlock, 1);
		criteria.push_back(Criterion{ VString("*"), (option & 1) != 0 });
		return criteria;
	}
	if (inAllForms) {
		for (int32_t n = 1; n <= ioBlock.count; ++n) {
			VString text;
			GetParamString(ioBlock, n, text);
			AddCriteriaFromText(text, criteria);
		}
	}
	return criteria;
}

// The elements' keys, read once: a column per criterion of the keys where the elements hold
// them (what an implementation answers kept aside), and a column of numbers where every key
// is one (compared as CompareTo compares them, without reading the values).
class CollectionValueLess {
public:
	CollectionValueLess(const VJSONArray::Values& inElements, std::vector<Criterion> inCriteria, const VCompareOptions& inOptions)
		: fCriteria(std::move(inCriteria))
		, fOptions(inOptions)
		, fEpsilon(inOptions.GetEpsilon())
	{
		fKeys.resize(fCriteria.size());
		fNumbers.resize(fCriteria.size());
		fTextKeys.resize(fCriteria.size());
		for (size_t c = 0; c < fCriteria.size(); ++c) {
			std::vector<const VJSONValue*>& keys = fKeys[c];
			keys.reserve(inElements.size());
			HeldPathReader reader(fCriteria[c].fPath.View());
			bool numbers = !inElements.empty();
			for (const VJSONValue& element : inElements) {
				const VJSONValue* key = reader.FindHeld(element);
				if (!key) {
					fMade.emplace_back();
					key = &reader.Read(element, fMade.back());
				}
				numbers = numbers && key->IsNumber();
				keys.push_back(key);
			}
			if (!numbers) {
				MakeTextKeys(c);
				continue;
			}
			fNumbers[c].reserve(keys.size());
			for (const VJSONValue* key : keys)
				fNumbers[c].push_back(key->GetNumber());
			keys = {};
		}
	}

	// -1 when element A goes first, 1 when B does, 0 when every criterion ties.
	int operator()(uint32_t inA, uint32_t inB) const { return CompareFrom(0, inA, inB); }

	// The first criterion's keys when they are all numbers (empty otherwise), its direction
	// and the comparison's epsilon.
	const std::vector<double>& FirstNumbers() const { return fNumbers[0]; }
	bool FirstDescending() const { return fCriteria[0].fDescending; }
	double Epsilon() const { return fEpsilon; }

	// The comparison by the criteria from inFirst on.
	int CompareFrom(size_t inFirst, uint32_t inA, uint32_t inB) const
	{
		for (size_t c = inFirst; c < fCriteria.size(); ++c) {
			CompareResult result;
			if (!fNumbers[c].empty()) {
				result = VJSONValue::CompareNumbers(fNumbers[c][inA], fNumbers[c][inB], fEpsilon);
			} else if (!fTextKeys[c].fEnds.empty()) {
				const int order = fTextKeys[c].Key(inA).compare(fTextKeys[c].Key(inB));
				result = order < 0 ? CR_SMALLER : (order > 0 ? CR_BIGGER : CR_EQUAL);
			} else
				result = fKeys[c][inA]->CompareTo(*fKeys[c][inB], fOptions);
			if (result != CR_EQUAL)
				return fCriteria[c].fDescending ? -int(result) : int(result);
		}
		return 0;
	}

private:
	// Where every key of a criterion is a text compared with diacritics (orderBy's way) that has
	// the collator's simple key (printable ASCII under most collations), the keys are made once
	// and the comparisons read them: their byte order is the collator's, and only identical
	// texts have equal keys. Other texts are collated at each comparison (a full collation key
	// costs more than the comparisons of a sort save); a few texts compare as they are, and a
	// collation that does not fold ASCII by case makes tables that pay only in long sorts.
	void MakeTextKeys(size_t inCriterion)
	{
		constexpr size_t kKeysPayFrom = 8;
		constexpr size_t kTablesPayFrom = 4096;
		const std::vector<const VJSONValue*>& keys = fKeys[inCriterion];
		if (keys.size() < kKeysPayFrom || !fOptions.IsDiacritical() || fOptions.IsLike() || !std::all_of(keys.begin(), keys.end(), [](const VJSONValue* inKey) { return inKey->IsString(); }))
			return;
		const VCollator* const collator = fOptions.GetIntlManager()->GetCollator();
		if (!collator->FoldsPrintableASCIIByCase() && keys.size() < kTablesPayFrom)
			return;
		std::vector<std::u16string_view> texts(keys.size());
		for (size_t i = 0; i < keys.size(); ++i)
			texts[i] = keys[i]->GetStringView();
		TextKeys& made = fTextKeys[inCriterion];
		made.fEnds.resize(keys.size());
		if (collator->AppendSimpleSortKeys(texts.data(), texts.size(), made.fBytes, made.fEnds.data()) != texts.size())
			made = {};
	}

	struct TextKeys {
		std::string fBytes; // one key after another
		std::vector<size_t> fEnds; // where each ends; none: no keys
		std::string_view Key(uint32_t inAt) const
		{
			const size_t start = inAt == 0 ? 0 : fEnds[inAt - 1];
			return std::string_view(fBytes).substr(start, fEnds[inAt] - start);
		}
	};

	std::vector<Criterion> fCriteria;
	std::vector<std::vector<const VJSONValue*>> fKeys;
	std::deque<VJSONValue> fMade; // keys an implementation answered
	std::vector<std::vector<double>> fNumbers;
	std::vector<TextKeys> fTextKeys;
	VCompareOptions fOptions;
	double fEpsilon;
};

// Asks a method whether value goes before value2; stops asking after an error or a stop.
class CollectionMethodLess {
public:
	CollectionMethodLess(const VJSONArray::Values& inElements, CollectionCallbackCaller& ioCaller)
		: fElements(inElements)
		, fCaller(ioCaller)
		, fFirst(new VJSONObject, false)
	{
	}

	int operator()(uint32_t inA, uint32_t inB)
	{
		if (fError != 0)
			return 0;
		fFirst->SetProperty(VString("result"), VJSONValue(false));
		fFirst->SetProperty(VString("value"), fElements[inA]);
		fFirst->SetProperty(VString("value2"), fElements[inB]);
		fCaller.SetFirstParameter(VJSONValue(fFirst.Get()));
		fError = ReadCallbackStop(fCaller.Run(), *fFirst);
		if (fError != 0)
			return 0;
		bool before = false;
		fFirst->GetPropertyAsBool(VString("result"), before);
		return before ? -1 : 0;
	}

private:
	const VJSONArray::Values& fElements;
	CollectionCallbackCaller& fCaller;
	VRefPtr<VJSONObject> fFirst;
	int16_t fError = 0;
};

// The positions 0 to N - 1 in the order the comparison gives.
template <class Compare>
std::vector<uint32_t> OrderPositions(size_t inCount, Compare& ioCompare)
{
	std::vector<uint32_t> order(inCount);
	for (size_t i = 0; i < inCount; ++i)
		order[i] = uint32_t(i);
	StableMergeSort(
		order.data(), order.size(), [&](uint32_t inA, uint32_t inB) { return ioCompare(inA, inB); }, [](size_t) {});
	return order;
}

// The elements, as they were, in the order given.
VJSONArray::Values Permute(const VJSONArray::Values& inElements, const std::vector<uint32_t>& inOrder)
{
	VJSONArray::Values sorted;
	sorted.reserve(inOrder.size());
	for (uint32_t i : inOrder)
		sorted.push_back(inElements[i]);
	return sorted;
}

// Ordered elements by criteria, from a copy of the receiver's elements.
VJSONArray::Values OrderByCriteria(const VJSONArray& inReceiver, CommandCallBlock& ioBlock, std::vector<Criterion> inCriteria)
{
	VCompareOptions options = MakeCompareOptions(ioBlock);
	options.SetDiacritical(true);
	const VJSONArray::Values& elements = inReceiver.GetValues();
	if (inCriteria.empty())
		return elements;
	CollectionValueLess less(elements, std::move(inCriteria), options);
	const std::vector<double>& first = less.FirstNumbers();
	if (first.empty())
		return Permute(elements, OrderPositions(elements.size(), less));
	// A first criterion of numbers: each key sorted beside its position (no look-up through
	// the columns), the comparison the same; ties go to the other criteria.
	struct Keyed {
		double fKey;
		uint32_t fPosition;
	};
	std::vector<Keyed> keyed(elements.size());
	for (size_t i = 0; i < keyed.size(); ++i)
		keyed[i] = Keyed{ first[i], uint32_t(i) };
	const double epsilon = less.Epsilon();
	const bool descending = less.FirstDescending();
	auto sort = [&](auto inCompareKeys) {
		StableMergeSort(
			keyed.data(), keyed.size(),
			[&](const Keyed& inA, const Keyed& inB) {
				const int result = inCompareKeys(inA.fKey, inB.fKey);
				if (result != 0)
					return descending ? -result : result;
				return less.CompareFrom(1, inA.fPosition, inB.fPosition);
			},
			[](size_t) {});
	};
	// Without NaN and epsilon the numbers' own order is CompareNumbers' order.
	if (epsilon <= 0 && std::none_of(first.begin(), first.end(), [](double inKey) { return inKey != inKey; }))
		sort([](double a, double b) { return a < b ? -1 : (b < a ? 1 : 0); });
	else
		sort([epsilon](double a, double b) { return int(VJSONValue::CompareNumbers(a, b, epsilon)); });
	VJSONArray::Values sorted;
	sorted.reserve(keyed.size());
	for (const Keyed& entry : keyed)
		sorted.push_back(elements[entry.fPosition]);
	return sorted;
}

// Ordered elements by the method of parameter 1 (quiet lookup); unordered without a method.
VJSONArray::Values OrderByMethod(const VJSONArray& inReceiver, CommandCallBlock& ioBlock)
{
	// A copy: the method may change the collection while it is asked.
	VJSONArray::Values elements(inReceiver.GetValues());
	VMethodInfo_resource* method = GetParamProjectMethod(ioBlock, 1, true);
	if (!method)
		return elements;
	CollectionCallbackCaller caller(method, ioBlock, 1);
	method->Release();
	CollectionMethodLess less(elements, caller);
	return Permute(elements, OrderPositions(elements.size(), less));
}

VJSONArray* NewWithValues(const VJSONArray& inReceiver, VJSONArray::Values&& inValues, bool inInStorage)
{
	VJSONArray* result = inInStorage ? NewInStorageOf(inReceiver) : new VJSONArray;
	// Its group is ours and in use: the elements are admitted as they are.
	result->GetValues() = std::move(inValues);
	return result;
}

} // namespace

void OrderBy(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	VJSONArray* result = NewWithValues(*inReceiver, OrderByCriteria(*inReceiver, ioBlock, ReadCriteria(ioBlock, true)), true);
	SetResultCollection(ioBlock, result);
	result->Release();
}

void OrderByMethod(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	VJSONArray::Values ordered = ioBlock.count == 0 ? OrderByCriteria(*inReceiver, ioBlock, ReadCriteria(ioBlock, false)) : OrderByMethod(*inReceiver, ioBlock);
	VJSONArray* result = NewWithValues(*inReceiver, std::move(ordered), true);
	SetResultCollection(ioBlock, result);
	result->Release();
}

void Sort(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	const bool refused = RefuseChange(*inReceiver, ioBlock);
	StJSONUse use(inReceiver->GetStorage());
	if (!refused) {
		bool byMethod = ioBlock.count > 0 && !IsParamNumeric(ioBlock, 1);
		VJSONArray::Values ordered = byMethod ? OrderByMethod(*inReceiver, ioBlock) : OrderByCriteria(*inReceiver, ioBlock, ReadCriteria(ioBlock, false));
		// Written back whole at the end: a method that emptied the collection meanwhile
		// finds its elements again, in the order it gave.
		inReceiver->GetValues() = std::move(ordered);
	}
	SetResultCollection(ioBlock, inReceiver);
}

void Distinct(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	int32_t option = 0;
	VString path;
	int32_t optionAt = 1;
	if (ioBlock.count >= 1 && IsParamText(ioBlock, 1)) {
		GetParamString(ioBlock, 1, path);
		optionAt = 2;
	}
	if (ioBlock.count >= optionAt)
		GetOptionalParamLong(ioBlock, optionAt, option);
	VCompareOptions options = MakeCompareOptions(ioBlock);
	options.SetDiacritical((option & 8) != 0);
	VJSONArray::Values values;
	values.reserve(inReceiver->GetCount());
	HeldPathReader reader(path.View());
	VJSONValue made;
	for (const VJSONValue& element : *inReceiver)
		values.push_back(reader.Read(element, made));
	CollectionValueLess less(values, { Criterion{ VString(), false } }, options);
	std::vector<uint32_t> order = OrderPositions(values.size(), less);
	auto* result = new VJSONArray;
	const VJSONValue* previous = nullptr;
	for (uint32_t i : order) {
		const VJSONValue& value = values[i];
		bool duplicate = previous && value.CompareTo(*previous, options) == CR_EQUAL;
		previous = &value;
		if (duplicate || value.IsNull() || value.IsUndefined())
			continue;
		result->Push(value);
	}
	SetResultCollection(ioBlock, result);
	result->Release();
}

} // namespace CollectionMembers
