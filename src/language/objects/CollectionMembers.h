#pragma once

// What the bodies of the collection member functions share (CollectionMembers*.cpp): the
// call's context and options, index clamping, parameter kinds, property paths, the use
// bracket and the refusal of changes to a shared collection outside Use.

#include "language/objects/VQzMemberFunctions.h"
#include "language/registry/CommandCallBlock.h"

#include "values/LanguageValue.h"
#include "platform/base/VCompareOptions.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

class VDBLanguageContext;

namespace CollectionMembers {

VDBLanguageContext* GetContext(const CommandCallBlock& inBlock);
// The conversion options of the call's context (its code mode flags).
uint32_t GetCodeFlags(const CommandCallBlock& inBlock);
// Options with the context's international manager, everything else at its default.
ulmo::VCompareOptions MakeCompareOptions(const CommandCallBlock& inBlock);

// A negative index counts from the end (0 at least); the result is at most inCount.
int32_t ClampCollectionIndex(int32_t inIndex, int32_t inCount);
int32_t CountOf(const ulmo::VJSONArray& inArray);
// Parameter N is of a text kind (0, 2, 24, 33) / of a numeric kind (1, 8, 9, 25, 35).
bool IsParamText(CommandCallBlock& ioBlock, int32_t inNumber);
bool IsParamNumeric(CommandCallBlock& ioBlock, int32_t inNumber);
// The JSON form of a text, number, boolean, object or collection parameter read straight from
// the cell the call holds; false, nothing read, for another kind or a parameter by reference.
bool ReadParamPlain(const CommandCallBlock& inBlock, int32_t inNumber, ulmo::VJSONValue& outValue);
// The parameter as JSON, undefined made null (for values stored in a collection).
ulmo::VJSONValue GetParamElement(CommandCallBlock& ioBlock, int32_t inNumber);
// The same for a body that stores the parameter and reads it no more: a text the call made for
// itself moves into the value, its cell left undefined.
ulmo::VJSONValue TakeParamElement(CommandCallBlock& ioBlock, int32_t inNumber);
// The parameter as JSON (undefined kept) for a body that stores it and reads it no more: a
// text, object or collection the call made for itself moves into the value, its cell left
// undefined.
void TakeParamValue(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VJSONValue& outValue);
// The text move alone: true when parameter N was such a text, now in outValue; false, nothing
// changed, for any other parameter.
bool TakeParamText(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VJSONValue& outValue);
// A text parameter as a name: the buffer of a text the call made for itself moved into outName,
// its cell left undefined; another text shared; false, nothing read, for another kind.
bool TakeParamName(CommandCallBlock& ioBlock, int32_t inNumber, ulmo::VString& outName);
// The value at a dotted path of an object element; undefined for any other element. An empty
// path or "*" gives the element itself.
ulmo::VJSONValue ValueAtPath(const ulmo::VJSONValue& inElement, const ulmo::VString& inPath);

// A dotted path read in element after element where their objects hold the values, without a
// copy: the path parted into its steps once, and each step's place among an object's
// properties kept from the element before, tried first (the elements of a collection mostly
// share their properties' order), its name checked there.
class HeldPathReader {
public:
	// An empty path or "*" reads the element itself. The path's units must outlive the reader.
	explicit HeldPathReader(std::u16string_view inPath);
	// The value at the path: undefined for an element that is no object or a missing step;
	// null when a step is an object with an implementation (what it answers is made, not held).
	const ulmo::VJSONValue* FindHeld(const ulmo::VJSONValue& inElement);
	// FindHeld, or what ValueAtPath gives put in ioMade where an implementation answers.
	const ulmo::VJSONValue& Read(const ulmo::VJSONValue& inElement, ulmo::VJSONValue& ioMade)
	{
		if (const ulmo::VJSONValue* held = FindHeld(inElement)) [[likely]]
			return *held;
		return ReadMade(inElement, ioMade);
	}

private:
	const ulmo::VJSONValue& ReadMade(const ulmo::VJSONValue& inElement, ulmo::VJSONValue& ioMade) const;

	struct Step {
		std::u16string_view fName;
		ulmo::sLONG fPlace = -1; // where the element before had it
		const ulmo::UniChar* fUnits = nullptr; // the buffer of its name there
	};
	std::u16string_view fPath;
	std::vector<Step> fSteps; // none: the element itself
};

// True (and error -10721 raised) when the collection is shared and the calling process has
// not put it in use: members that change their receiver refuse then.
bool RefuseChange(const ulmo::VJSONArray& inArray, CommandCallBlock& ioBlock);
// A new collection, shared in the receiver's group when the receiver is shared.
ulmo::VJSONArray* NewInStorageOf(const ulmo::VJSONArray& inReceiver);

// The kinds a cell's value moves into a JSON value as it stands: text, number, boolean, object,
// collection.
[[gnu::always_inline]] inline bool MovesIntoValue(ulmo::uBYTE inKind)
{
	return inKind == lkUnicodeText || inKind == lkReal || inKind == lkLongInteger || inKind == lkBoolean || inKind == lkObject || inKind == lkCollection;
}
// The value of a cell of such a kind moved into ioValue (a text's buffer, an object's or
// collection's reference: no count changes), the cell left undefined.
[[gnu::always_inline]] inline void MoveCellIntoValue(LanguageValue& ioCell, ulmo::VJSONValue& ioValue)
{
	switch (ioCell.fKind) {
		case lkUnicodeText: {
			ulmo::uBYTE* record = CellBytes(ioCell) + kInlineStringOffset;
			const ulmo::VIndex length = ulmo::VInlineString::GetLength(record);
			ioValue.AdoptString(ulmo::VInlineString::TakeBuffer(record), length);
			break;
		}
		case lkReal: ioValue.SetNumber(CellGet<double>(&ioCell, kValueOffset)); break;
		case lkLongInteger: ioValue.SetNumber(CellGet<int32_t>(&ioCell, kValueOffset)); break;
		case lkBoolean: ioValue.SetBool(ioCell.fPayload[0] != 0); break;
		default: {
			ulmo::IRefCountable* held = GetCellReference(ioCell);
			if (ioCell.fKind == lkObject)
				ioValue.AdoptObject(static_cast<ulmo::VJSONObject*>(held));
			else
				ioValue.AdoptArray(static_cast<ulmo::VJSONArray*>(held));
			std::memset(ioCell.fPayload, 0, 14);
			break;
		}
	}
	ioCell.fKind = lkUndefined;
}

// --- Bodies, by family
// Adding, removing, copies and views, searches and aggregates (CollectionMembers.cpp).
void Push(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
// Push of values a caller made for the call, without a call block: each text, number, boolean,
// object or collection moved into the receiver as Push takes it, its cell left undefined. False,
// nothing done, for a shared receiver or any other kind (Push itself then).
bool PushCells(ulmo::VJSONArray& ioReceiver, LanguageValue* ioCells, int32_t inCount);
void Unshift(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Pop(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Shift(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Join(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Extract(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Insert(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Remove(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Combine(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Concat(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Reverse(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Clear(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void LastIndexOf(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void IndexOf(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Slice(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Equal(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void CountValues(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Sum(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Average(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Count(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Min(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Max(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Copy(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Resize(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Fill(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
// Orderings (CollectionMembers_order.cpp).
void OrderBy(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void OrderByMethod(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Sort(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Distinct(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
// Members that call a method for each element (CollectionMembers_callbacks.cpp).
void Filter(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Map(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Reduce(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Some(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Every(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void Find(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);
void FindIndex(ulmo::VJSONArray* inReceiver, CommandCallBlock& ioBlock);

} // namespace CollectionMembers

// The prepared call of a method that a member runs for each element (or pair, when
// ordering): one handle of cells for the whole member call. Cell 0 takes the method's
// result, cell 1 holds $1, cells 2 and on copies of the member's extra parameters.
class VMethodInfo_resource;
struct LanguageValue;

class CollectionCallbackCaller {
public:
	// The extra parameters are the member's parameters after the first inOwnCount.
	CollectionCallbackCaller(VMethodInfo_resource* inMethod, CommandCallBlock& ioBlock, int32_t inOwnCount);
	~CollectionCallbackCaller();
	CollectionCallbackCaller(const CollectionCallbackCaller&) = delete;
	CollectionCallbackCaller& operator=(const CollectionCallbackCaller&) = delete;

	// Cell 1 becomes $1, converted with the context's code mode flags.
	void SetFirstParameter(const ulmo::VJSONValue& inValue);
	// Runs the method: 0, or the error code of the run (the error itself is raised).
	[[nodiscard]] int16_t Run();

private:
	VMethodInfo_resource* fMethod; // retained
	VDBLanguageContext* fContext;
	MemHandle fCells = nullptr;
	int32_t fLastIndex = 1;
	uint32_t fCodeFlags = 0;
};

// A non-zero code unchanged; -1 when "stop" of $1 is true; else 0.
int16_t ReadCallbackStop(int16_t inCode, const ulmo::VJSONObject& inFirst);
