#pragma once

// An accessor over one array value (VDataSource_proxy): the value is read from its data
// source on first use, worked on in place, and written back when the accessor is flushed or
// ends, only if something changed.
// Elements count from 1; element 0 exists in every array. Result codes are those of
// value cells: -2 the value is not an array that takes the operation, -5 a negative
// count, -7 an element number out of range.

#include <functional>
#include <initializer_list>
#include <vector>
#include "language/datasources/VDataSource_proxy.h"

#include "platform/base/VString.h"

class VQzPointer;

namespace ulmo {
class VCollator;
class VJSONObject;
class VPicture;
class VValueSingle;
}

class VDataSource_array : public VDataSource_proxy {
public:
	explicit VDataSource_array(VDataSource* inSource)
		: VDataSource_proxy(inSource)
	{}
	VDataSource_array(uBYTE inKind, int16_t inLength)
		: VDataSource_proxy(inKind, inLength)
	{}
	VDataSource_array(const VDataSource_array& inModel)
		: VDataSource_proxy(inModel)
	{}
	// Works in the owner's cell (which outlives the accessor) and writes nothing back.
	explicit VDataSource_array(LanguageValue& ioOwnersCell)
		: VDataSource_proxy(ioOwnersCell)
	{}
	VDataSource_array& operator=(const VDataSource_array&) = delete;
	~VDataSource_array() override = default;

	// A new accessor on the same data source (the caller deletes it).
	virtual VDataSource_array* Clone() const { return new VDataSource_array(*this); }
	// The value loads and is an array.
	virtual bool IsArray();
	bool IsLoadedArray() const { return IsLoaded() && IsArrayKind(Cache().fKind); }
	bool IsValidIndex(int32_t inIndex);

	int32_t GetArraySize();
	int32_t GetElementString(int32_t inIndex, ulmo::VString& outText);
	// Row inRow of a two-dimensional array, its elements 0 to its count: their values for a row
	// of integers or long integers (*outNumeric set), zeros for a row of another kind. -2 for
	// an array that is not two-dimensional, -7 for a row outside 0 to the count.
	int32_t GetRowLongs(int32_t inRow, std::vector<int32_t>& outElements, bool* outNumeric);
	int32_t GetElementLong(int32_t inIndex, int32_t* outValue);
	int32_t GetElementBoolean(int32_t inIndex, uBYTE* outValue);
	// An independent value of the element's kind (the caller clears it).
	int32_t GetElementValue(int32_t inIndex, LanguageValue& outValue);
	// Element inIndex of an object array, retained for the caller (null for an empty one).
	int32_t GetElementObject(int32_t inIndex, ulmo::VJSONObject*& outObject);

	int32_t SetElementString(int32_t inIndex, const ulmo::VString& inText);
	int32_t SetElementLong(int32_t inIndex, int32_t inValue);
	int32_t SetElementReal(int32_t inIndex, double inValue);
	int32_t SetElementBoolean(int32_t inIndex, bool inValue);
	int32_t SetElementVValue(int32_t inIndex, const ulmo::VValueSingle& inValue);
	// The array holds its own reference to the object.
	int32_t SetElementObject(int32_t inIndex, ulmo::VJSONObject* inObject);
	// A value of the element's kind, or one converted to it.
	int32_t SetElementValue(int32_t inIndex, const LanguageValue& inValue);
	// Pointer arrays (20: the older record form, 41: pointer objects): the element's pointer
	// into the slot with one reference for the caller (the slot's previous one released; null
	// for an empty element); the pointer stored (retained, or its record filled; null clears).
	int32_t GetElementPointer(int32_t inIndex, VQzPointer** ioSlot);
	int32_t SetElementPointer(int32_t inIndex, VQzPointer* inPointer);
	// Picture arrays: a copy of the picture.
	int32_t SetElementPicture(int32_t inIndex, const ulmo::VPicture& inPicture);

	int32_t AppendString(const ulmo::VString& inText);
	int32_t AppendNumber(int32_t inValue);
	int32_t AppendReal(double inValue);
	int32_t AppendBoolean(bool inValue);
	// A new last element of the value, for the kinds each takes (else -2): integers into
	// real, integer, long and boolean arrays (a boolean is true for a value other than 0),
	// 64-bit integers into those and 64-bit integer arrays, times into long and time arrays,
	// dates into date arrays; a value cell by its kind.
	int32_t AppendInteger(int16_t inValue);
	int32_t AppendLong8(int64_t inValue);
	int32_t AppendTime(int32_t inSeconds);
	int32_t AppendDate(int16_t inDay, int16_t inMonth, int16_t inYear);
	int32_t AppendValue(const LanguageValue& inValue);
	// A Pascal string into text arrays (18, 21, 34); a toolkit value by its kind (the contents
	// marked changed).
	int32_t AppendPascalString(const uBYTE* inPascal);
	int32_t AppendVValue(const ulmo::VValueSingle& inValue);
	// Pictures into picture arrays, pointers into both pointer kinds, objects into object
	// arrays.
	int32_t AppendPicture(const ulmo::VPicture& inPicture);
	int32_t AppendPointer(VQzPointer* inPointer);
	int32_t AppendObject(ulmo::VJSONObject* inObject);
	// Element N becomes the empty value of the array's kind (an empty element inserted at N,
	// the old one deleted); marks modified.
	int32_t ResetElement(int32_t inIndex);
	int32_t InsertElements(int32_t inPosition, int32_t inCount);
	int32_t DeleteElements(int32_t inPosition, int32_t inCount);
	int32_t Resize(int32_t inSize);
	// Elements 0 to inSize. A loaded array whose kind takes inKind (5: any) keeps its kind:
	// resized, or with inRebuild made anew and empty; another value is replaced when the
	// source may change kind (else -2); an undefined value becomes an array of the kind that
	// holds inKind (-2 when none does). Marks modified.
	int32_t Resize(int32_t inSize, uBYTE inKind, int32_t inWidth, bool inRebuild);
	// Makes the value an empty array of the kind when it is not an array of that kind yet.
	int32_t EnsureArrayKind(uBYTE inArrayKind, int32_t inWidth = 0);
	int32_t FindString(const ulmo::VString& inText, int32_t inStart);
	int32_t GetCurrentElement();
	void SetCurrentElement(int32_t inIndex);

	// Element inIndex as a new toolkit value (the caller deletes it); with inLongsAsTimes a
	// long-integer element counts seconds and reads as a duration. For a two-dimensional
	// array inColumn picks the column of the row (-1 for none).
	int32_t GetElementVValue(int32_t inIndex, ulmo::VValueSingle** outValue, bool inLongsAsTimes, int32_t inColumn = -1);
	// Element inIndex of any array as text (column inColumn of a row of a two-dimensional
	// one); with inLongsAsTimes a long element is shown as a time.
	int32_t GetElementText(int32_t inIndex, ulmo::VString& outText, bool inLongsAsTimes, int32_t inColumn = -1);
	// Resets element inIndex to its kind's empty value.
	int32_t ClearElement(int32_t inIndex);

	// --- Typed elements of the numeric, date and time arrays, read and written in their own
	// storage. An array of another kind answers -2; an element outside 0 to the count -7
	// (the output cleared). Reals are cut toward zero for integer outputs.
	// Integer (15), long (16: its low 16 bits) and real (14) arrays.
	int32_t GetElementWord(int32_t inIndex, int16_t* outValue);
	// Real (14), integer (15), long (16) and 64-bit integer (26) arrays.
	int32_t GetElementLong8(int32_t inIndex, int64_t* outValue);
	// Real (14), integer (15) and long (16) arrays.
	int32_t GetElementReal(int32_t inIndex, double* outValue);
	// Date arrays (17).
	int32_t GetElementDate(int32_t inIndex, int16_t* outDay, int16_t* outMonth, int16_t* outYear);
	// Long (16) and time (32) arrays: seconds.
	int32_t GetElementTime(int32_t inIndex, int32_t* outSeconds);
	// Real (14), integer (15) and long (16, sign-extended) arrays.
	int32_t SetElementWord(int32_t inIndex, int16_t inValue);
	// Real (14, converted), integer (15: the low 16 bits), long (16: the low 32 bits) and
	// 64-bit integer (26) arrays.
	int32_t SetElementLong8(int32_t inIndex, int64_t inValue);
	int32_t SetElementDate(int32_t inIndex, int16_t inDay, int16_t inMonth, int16_t inYear);
	int32_t SetElementTime(int32_t inIndex, int32_t inSeconds);
	// Text elements (18, 21, 34) as a Pascal string in the Mac character set, cut to
	// inSize - 1 bytes.
	int32_t GetElementPascalString(int32_t inIndex, uBYTE* outPascal, int32_t inSize);
	// From a Pascal string in the Mac character set: a text handle (18; an empty string
	// leaves the element without one), a fixed slot cut to its width (21), or the string
	// (34).
	int32_t SetElementPascalString(int32_t inIndex, const uBYTE* inPascal);
	// From UTF-16 characters, into the text kinds (18, 21, 34).
	int32_t SetElementUnicode(int32_t inIndex, const ulmo::UniChar* inChars, int32_t inCount);
	// Boolean arrays only: every element takes the value.
	int32_t SetAllBooleans(bool inValue);
	// A new boolean array of elements 0 to inCount - 1 (empty below 1), element i bit i of the
	// bytes (bit i mod 8 of byte i div 8).
	int32_t SetBooleansFromBits(const uBYTE* inBits, int32_t inCount);
	// The array resized (Resize with the long kind) to end at element inStart + inCount - 1,
	// then elements inStart on take the values.
	int32_t SetLongs(const int32_t* inValues, int32_t inCount, int32_t inStart, bool inRebuild);
	// The function is given the element storage of a boolean (22: bits), long (16) or real
	// (14) array, the number of elements with element 0, and the user data; its result comes
	// back in outResult. -2 for another kind.
	// A two-dimensional array of rows of the kind and width: kept when row 0 already is one;
	// another two-dimensional value, or any value, is replaced by an empty one when the
	// source may change kind (an undefined value always is); else -2. Marks modified.
	int32_t MakeTwoDimensional(uBYTE inRowKind, int32_t inWidth);
	// Two-dimensional arrays only: every row, from the last to row 0, resized to elements 0
	// to inCount; at the first failure the rows are dropped and the failure returned.
	int32_t ResizeRows(int32_t inCount);
	// Whether the array's kind takes values of the kind (false when not an array).
	bool AcceptsElementKind(uBYTE inKind);
	// The first element from inStart equal to the value, in the accessor's language context;
	// -1 in outFound when none.
	int32_t FindLong(int32_t inValue, int32_t inStart, int32_t* outFound);
	int32_t FindValue(const LanguageValue& inValue, int32_t inStart, int32_t* outFound);
	// The array sorted (the collator orders texts; null: the default); marks the contents
	// changed. SortTogether carries the other accessor's elements along: both must be arrays.
	int32_t Sort(bool inAscending, ulmo::VCollator* inCollator);
	int32_t SortTogether(VDataSource_array& ioOther, bool inAscending, ulmo::VCollator* inCollator);
	// The array's statistic of that operation as a new toolkit value (the caller deletes it);
	// -2 when the value is no array.
	int32_t ComputeStatistic(int32_t inOperation, ulmo::VCollator* inCollator, ulmo::VValueSingle** outValue);
	using ElementScan = int16_t (*)(const void* inElements, int32_t inCount, void* inUserData);
	int32_t ScanBooleans(ElementScan inScan, void* inUserData, int16_t* outResult);
	int32_t ScanLongs(ElementScan inScan, void* inUserData, int16_t* outResult);
	int32_t ScanReals(ElementScan inScan, void* inUserData, int16_t* outResult);

protected:
	int32_t CheckIndex(int32_t inIndex);

private:
	// The storage of element N of an array of one of the kinds; null with the answer (-2 or
	// -7) otherwise.
	uBYTE* TypedElement(int32_t inIndex, std::initializer_list<uBYTE> inKinds, int32_t& outError);
	int32_t Scan(uBYTE inKind, ElementScan inScan, void* inUserData, int16_t* outResult);
	// A new last element for an array of one of the kinds, given its value by the setter;
	// taken back when the setter fails.
	int32_t AppendTyped(std::initializer_list<uBYTE> inKinds, const std::function<int32_t(int32_t)>& inSet);
	void SetBooleanElement(int32_t inIndex, bool inValue);
};
