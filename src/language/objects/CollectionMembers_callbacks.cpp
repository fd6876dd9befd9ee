// Members that hand each element to a method of the application and act on what it leaves
// in $1 ("value", "result", "stop", "accumulator"): filter, map, reduce, some, every, find,
// findIndex. The prepared call (one handle of cells a member call) serves the orderings too.

#include "language/objects/CollectionMembers.h"

#include "database/application/VQzDatabase.h"
#include "language/context/VDBLanguageContext.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageValue.h"
#include "values/LanguageValueJSON.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VStorageLocker.h"

using namespace ulmo;

// --- The prepared call

CollectionCallbackCaller::CollectionCallbackCaller(VMethodInfo_resource* inMethod, CommandCallBlock& ioBlock, int32_t inOwnCount)
	: fMethod(RetainRefCountable(inMethod))
	, fContext(CollectionMembers::GetContext(ioBlock))
	, fCodeFlags(CollectionMembers::GetCodeFlags(ioBlock))
{
	// Parameters past the member's own go on to the method. A Reduce call with 4 parameters and 2
	// of its own has 2 extras: the last index is 3, four cells are made, and parameters 3 and 4
	// land in cells 2 and 3. Fewer parameters than inOwnCount count as no extras.
	int32_t extra = ioBlock.count > inOwnCount ? ioBlock.count - inOwnCount : 0;
	fLastIndex = 1 + extra;
	fCells = NewMemHandle(int32_t(sizeof(LanguageValue)) * (fLastIndex + 1));
	// Without the handle, SetFirstParameter does nothing and Run returns 0 without calling the
	// method.
	if (!fCells)
		return;
	auto* cells = reinterpret_cast<LanguageValue*>(*fCells);
	// Each cell gets a defined kind before anything is read into it, because the destructor clears
	// them all, filled or not.
	for (int32_t i = 0; i <= fLastIndex; ++i) {
		cells[i].fKind = lkUndefined;
		cells[i].fMode = 0;
	}
	for (int32_t n = 0; n < extra; ++n)
		GetParamValue(ioBlock, inOwnCount + 1 + n, cells[2 + n]);
}

CollectionCallbackCaller::~CollectionCallbackCaller()
{
	if (fCells) {
		auto* cells = reinterpret_cast<LanguageValue*>(*fCells);
		// The bound is inclusive: fLastIndex is the index of the last cell, not the number of
		// cells.
		for (int32_t i = 0; i <= fLastIndex; ++i)
			ClearLanguageValue(cells[i]);
		DisposeMemHandle(fCells);
	}
	ReleaseRefCountable(&fMethod);
}

void CollectionCallbackCaller::SetFirstParameter(const VJSONValue& inValue)
{
	if (!fCells)
		return;
	LanguageValue& cell = reinterpret_cast<LanguageValue*>(*fCells)[1];
	// The cell still holds $1 of the step before, so it is cleared before the new value goes in.
	ClearLanguageValue(cell);
	cell.fKind = lkUndefined;
	cell.fMode = 0;
	bool owned = false;
	SetLanguageValueFromJSON(inValue, cell, fCodeFlags, &owned);
}

int16_t CollectionCallbackCaller::Run()
{
	if (!fCells || !fMethod || !fContext)
		return 0;
	LanguageValue& result = reinterpret_cast<LanguageValue*>(*fCells)[0];
	// The same cell takes the result of every run, so the last one is cleared first. The members
	// here read the method's answer from the object in $1, not from this cell.
	ClearLanguageValue(result);
	result.fKind = lkUndefined;
	result.fMode = 0;
	// fLastIndex is also the number of parameters passed, since cell 0 is the result: with two
	// extras it is 3, for $1 to $3.
	return fContext->ExecuteMethodByRef(fMethod, fLastIndex, reinterpret_cast<LanguageValue**>(fCells), nullptr, nullptr, 0, 0);
}

int16_t ReadCallbackStop(int16_t inCode, const VJSONObject& inFirst)
{
	// An error takes precedence over "stop". Callers here test only for non-zero, so both end the
	// pass alike.
	if (inCode != 0)
		return inCode;
	return inFirst.GetProperty(VString("stop")).IsTrue() ? -1 : 0;
}

namespace CollectionMembers {

namespace {

const VString& ValueName()
{
	static const VString name("value");
	return name;
}

const VString& ResultName()
{
	static const VString name("result");
	return name;
}

// The element at step i of a pass: the method may have shortened the collection.
VJSONValue ElementAt(const VJSONArray& inArray, int32_t inIndex, bool inUndefinedBeyond)
{
	// The count is read again at each step, while the loops keep the count taken at their start:
	// elements added during a pass are not visited, and removed ones read as undefined or null.
	if (VSize(inIndex) < inArray.GetCount())
		return inArray.GetNth(VSize(inIndex));
	return inUndefinedBeyond ? VJSONValue() : VJSONValue(JSON_null);
}

// One step: $1 gets the properties set before the call, then the method runs.
int16_t RunStep(CollectionCallbackCaller& ioCaller, VJSONObject& ioFirst)
{
	// $1 refers to the caller's own object, which is how the caller can read what the method set
	// once the run is over.
	ioCaller.SetFirstParameter(VJSONValue(&ioFirst));
	return ioCaller.Run();
}

} // namespace

void Filter(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	// The use bracket spans the whole pass, the runs of the method included.
	StJSONUse use(inReceiver->GetStorage());
	VRefPtr<VJSONArray> result(NewInStorageOf(*inReceiver), false);
	VRefPtr<VMethodInfo_resource> method(GetParamProjectMethod(ioBlock, 1, false), false);
	if (method) {
		CollectionCallbackCaller caller(method.Get(), ioBlock, 1);
		VRefPtr<VJSONObject> first(new VJSONObject, false);
		const int32_t count = CountOf(*inReceiver);
		for (int32_t i = 0; i < count; ++i) {
			VJSONValue element = ElementAt(*inReceiver, i, false);
			first->SetProperty(ValueName(), element);
			// One object serves all steps, so "result" is reset each time; otherwise a method that
			// leaves it alone would inherit the answer for the previous element.
			first->SetProperty(ResultName(), VJSONValue(false));
			// "stop" is tested before "result", so the element that stops the pass is not kept
			// even if its result is true.
			if (ReadCallbackStop(RunStep(caller, *first), *first) != 0)
				break;
			// What is kept is the element read before the call, so a method that assigns another
			// "value" does not alter the filtered collection.
			if (first->GetProperty(ResultName()).IsTrue())
				result->Push(std::move(element));
		}
	}
	SetResultCollection(ioBlock, result.Get());
}

void Map(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	// Unlike Filter's, this result is a plain new collection even when the receiver is shared.
	VRefPtr<VJSONArray> result(new VJSONArray, false);
	VRefPtr<VMethodInfo_resource> method(GetParamProjectMethod(ioBlock, 1, true), false);
	if (method) {
		CollectionCallbackCaller caller(method.Get(), ioBlock, 1);
		VRefPtr<VJSONObject> first(new VJSONObject, false);
		const int32_t count = CountOf(*inReceiver);
		for (int32_t i = 0; i < count; ++i) {
			// A method that sets no "result" yields null for its element, which keeps positions
			// aligned with the receiver. Stopping at index 2 leaves a result of two elements.
			first->SetProperty(ResultName(), VJSONValue(JSON_null));
			first->SetProperty(ValueName(), ElementAt(*inReceiver, i, true));
			if (ReadCallbackStop(RunStep(caller, *first), *first) != 0)
				break;
			result->Push(first->GetProperty(ResultName()));
		}
	}
	SetResultCollection(ioBlock, result.Get());
}

void Reduce(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	StJSONUse use(inReceiver->GetStorage());
	VRefPtr<VMethodInfo_resource> method(GetParamProjectMethod(ioBlock, 1, false), false);
	// Stays undefined when no initial value is passed, and is also the answer when there is no
	// method.
	VJSONValue accumulator;
	if (method) {
		if (ioBlock.count >= 2)
			GetParamJSON(ioBlock, 2, accumulator);
		CollectionCallbackCaller caller(method.Get(), ioBlock, 2);
		VRefPtr<VJSONObject> first(new VJSONObject, false);
		const VString accumulatorName("accumulator");
		const int32_t count = CountOf(*inReceiver);
		for (int32_t i = 0; i < count; ++i) {
			first->SetProperty(ValueName(), ElementAt(*inReceiver, i, false));
			first->SetProperty(accumulatorName, accumulator);
			// Only the run's code counts here; "stop" is not looked at. After an error the answer
			// is the accumulator of the last completed step.
			if (RunStep(caller, *first) != 0)
				break;
			accumulator = first->GetProperty(accumulatorName);
		}
	}
	SetResultJSON(ioBlock, accumulator, 12);
}

namespace {

enum class Predicate {
	kSome,
	kEvery,
	kFind,
	kFindIndex
};

void RunCollectionPredicate(VJSONArray* inReceiver, CommandCallBlock& ioBlock, Predicate inKind)
{
	StJSONUse use(inReceiver->GetStorage());
	const int32_t count = CountOf(*inReceiver);
	int32_t start = 0;
	int32_t nameAt = 1;
	// A leading number is the start index and moves the method to parameter 2, so extras begin at
	// 3. With 5 elements, -2 starts at index 3, and 9 is clamped to 5, which visits nothing.
	if (IsParamNumeric(ioBlock, 1)) {
		start = ClampCollectionIndex(GetParamLong(ioBlock, 1), count);
		nameAt = 2;
	}
	bool found = false;
	int32_t foundIndex = -1;
	VJSONValue foundElement;
	bool allTrue = false;
	VRefPtr<VMethodInfo_resource> method(GetParamProjectMethod(ioBlock, nameAt, false), false);
	if (method) {
		// Every needs at least one element to visit: an empty collection, or a start at its end,
		// answers false.
		allTrue = start < count;
		CollectionCallbackCaller caller(method.Get(), ioBlock, nameAt);
		VRefPtr<VJSONObject> first(new VJSONObject, false);
		for (int32_t i = start; i < count; ++i) {
			VJSONValue element = ElementAt(*inReceiver, i, false);
			first->SetProperty(ValueName(), element);
			first->SetProperty(ResultName(), VJSONValue(false));
			if (ReadCallbackStop(RunStep(caller, *first), *first) != 0) {
				// A pass cut short by an error or "stop" cannot answer true for Every. The other
				// kinds leave at their first match, so here they have found nothing.
				allTrue = false;
				break;
			}
			if (first->GetProperty(ResultName()).IsTrue()) {
				found = true;
				foundIndex = i;
				foundElement = std::move(element);
				// A true result settles Some, Find and FindIndex, while Every must go on; a result
				// that is not true settles only Every.
				if (inKind != Predicate::kEvery)
					break;
			} else {
				allTrue = false;
				if (inKind == Predicate::kEvery)
					break;
			}
		}
	}
	switch (inKind) {
		case Predicate::kSome:
			SetResultBoolean(ioBlock, found);
			break;
		case Predicate::kEvery:
			SetResultBoolean(ioBlock, allTrue);
			break;
		case Predicate::kFind:
			// Undefined when no element matched.
			SetResultJSON(ioBlock, foundElement, 12);
			break;
		case Predicate::kFindIndex:
			// The position is counted from the beginning of the collection, not from the start
			// index; -1 means no match.
			SetResultLong(ioBlock, foundIndex);
			break;
	}
}

} // namespace

void Some(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	RunCollectionPredicate(inReceiver, ioBlock, Predicate::kSome);
}

void Every(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	RunCollectionPredicate(inReceiver, ioBlock, Predicate::kEvery);
}

void Find(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	RunCollectionPredicate(inReceiver, ioBlock, Predicate::kFind);
}

void FindIndex(VJSONArray* inReceiver, CommandCallBlock& ioBlock)
{
	RunCollectionPredicate(inReceiver, ioBlock, Predicate::kFindIndex);
}

} // namespace CollectionMembers
