/*
 * Delivers a built-in command's output to its caller: the result cell, parameters passed by
 * reference, and the status and document path of the language context. Result setters write the
 * cell directly where its kind allows it and otherwise give WriteResult a lambda, which runs on a
 * temporary data source over the cell. Typed parameter setters try their routes in order: the
 * record of a variable the call already holds, a variable or array element found by
 * FindParamVariable, then the parameter's own data source. Writes straight into a held record have
 * to keep its change counter and fMode right themselves.
 */
#include "language/registry/ResultSetters.h"

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "language/datasources/VDataSource_value.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzVariables.h"
#include "language/registry/ParamVariables.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"
#include "values/PascalStrings.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VTime.h"
#include "platform/paint/VPicture.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/text/MacText.h"
#include "runtime/windows/WindowLayer.h"

#include "values/VQzPointer.h"

using namespace ulmo;

namespace {

constexpr int32_t kResultFlags = VDataSource::kConvert;
constexpr int32_t kNoMemoryTextIndex = 110;

// Null when the block has no frame; the status setters then do nothing and ContextFlags falls back
// to kResultFlags.
VDBLanguageContext* ContextOf(const CommandCallBlock& inBlock)
{
	return inBlock.frame ? inBlock.frame->GetLanguageContext() : nullptr;
}

// Used for objects, collections and JSON values, whose conversion follows the context's modes; the
// other result setters pass the fixed kResultFlags.
uint32_t ContextFlags(const CommandCallBlock& inBlock)
{
	VDBLanguageContext* context = ContextOf(inBlock);
	return context ? context->GetDataSourceModeFlags() : uint32_t(kResultFlags);
}

// Writes the result through a value source over the result cell, which keeps a declared kind.
template <class Operation>
void WriteResult(CommandCallBlock& ioBlock, uBYTE inKindForErrors, uint32_t inFlags, Operation inOperation)
{
	// Without a result cell the operation never runs, so a setter whose lambda would pass on a
	// handle has to dispose of it beforehand, as SetResultMacPicture and SetResultTextHandle do.
	if (!ioBlock.result)
		return;
	VDataSource_value source(*ioBlock.result, false, inFlags);
	// inKindForErrors serves the error report alone; it does not steer the conversion.
	ReportDataSourceError(ioBlock.frame, inOperation(source), inKindForErrors);
}

// Writes a value cell of its own into a whole variable found in its table, as the variable's
// data source writes it: a number written to an array selects its current element; anything
// else is stored as the table stores it (an undeclared variable takes the value's kind, a
// declared one converts it or refuses it), counted when it changes.
void WriteFoundVariable(CommandCallBlock& ioBlock, const CommandParamVariable& inFound, LanguageValue& ioCell, uBYTE inKindForErrors)
{
	// Most cell makers fill in just the kind and the payload, so the mode is cleared here for all
	// of them before the table sees the cell.
	ioCell.fMode = 0;
	LanguageValue& stored = inFound.fVariable->GetRecord().fCell;
	if (IsArrayKind(stored.fKind) && IsNumericKind(ioCell.fKind)) {
		SetArrayCurrent(stored, int16_t(GetElementNumberOfValue(ioCell)));
		// The array was altered in place and there is no new value to store, so Assign gets a null
		// cell and the call serves to count the change.
		inFound.fVariable->Assign(nullptr, true, std::nullopt, std::nullopt);
		return;
	}
	// The context's data source modes play no part in a table's store: converted and taken over.
	constexpr int32_t kFlags = int32_t(VDataSource::kConvert | VDataSource::kHandOver);
	// With kHandOver the table takes over the cell's contents, so nothing may use them after this
	// call.
	const int32_t result = inFound.fTable->SetFoundVariable(*inFound.fVariable, ioCell, kFlags);
	if (result != kDsOK) [[unlikely]]
		ReportDataSourceError(ioBlock.frame, result, inKindForErrors);
}

// Writes parameter N through its data source for writing; 45 when it has none.
template <class Operation>
bool WriteParam(CommandCallBlock& ioBlock, int32_t inNumber, uBYTE inKindForErrors, Operation inOperation)
{
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, false);
	if (!source) {
		RaiseCommandError(kErrorNotAssignable, ioBlock);
		return false;
	}
	int32_t result = inOperation(*source);
	// The reference obtained above is owned here and is released before the error report, which
	// needs just the saved status code. An operation must therefore not keep the source for later.
	source->Release();
	return ReportDataSourceError(ioBlock.frame, result, inKindForErrors);
}

// Writes a value cell of its own into an element of an array found in its table, as the
// variable's data source writes it there: converted to the array's kind (or refused), the
// array's change counted.
void WriteFoundElement(CommandCallBlock& ioBlock, const CommandParamVariable& inFound, int32_t inElement, int32_t inColumn, LanguageValue& ioCell, uBYTE inKindForErrors)
{
	ioCell.fMode = 0;
	const int32_t result = SetLanguageArrayElement(inFound.fVariable->GetRecord().fCell, inElement, inColumn, ioCell, kSetElementMove | kSetElementConvert);
	// A refused conversion leaves before Assign, so the array is not counted as changed.
	if (result != kLvOK) [[unlikely]] {
		ReportDataSourceError(ioBlock.frame, result, inKindForErrors);
		return;
	}
	inFound.fVariable->Assign(nullptr, true, std::nullopt, std::nullopt);
}

// Writes a typed value into parameter N: the cell inMakeCell makes straight into a variable
// found in its table (or an element of an array found there), else inOperation through the
// parameter's data source.
template <class MakeCell, class Operation>
void WriteParamValue(CommandCallBlock& ioBlock, int32_t inNumber, uBYTE inKindForErrors, MakeCell inMakeCell, Operation inOperation)
{
	CommandParamVariable found;
	// -1 stands for the whole variable. Element 0 is a real element, which is why the test below
	// is "less than 0" and not "not positive".
	int32_t element = -1;
	int32_t column = -1;
	if (FindParamVariable(ioBlock, inNumber, found, element, column)) {
		if (element < 0) {
			LanguageValue cell;
			inMakeCell(cell);
			WriteFoundVariable(ioBlock, found, cell, inKindForErrors);
			return;
		}
		// An element reference into something that is not an array is not handled here and falls
		// through to the data source.
		if (IsArrayKind(found.fVariable->GetCell().fKind)) {
			StLanguageValue cell;
			inMakeCell(cell.Get());
			WriteFoundElement(ioBlock, found, element, column, cell.Get(), inKindForErrors);
			return;
		}
	}
	// The returned flag can be dropped: WriteParam has already reported the error, and this
	// function has no result to pass on.
	WriteParam(ioBlock, inNumber, inKindForErrors, inOperation);
}

// The record of the whole variable the call holds for parameter N, for a write in place.
VariableRecord* HeldRecord(const CommandCallBlock& inBlock, int32_t inNumber)
{
	// The record is the variable's own, not a copy. Whoever writes through it bypasses Assign and
	// so must count the change and clear fMode, as StoreHeldNumber and StoreHeldDate do.
	const CommandParamVariable* held = HeldWholeParamVariable(inBlock, inNumber);
	return held ? &held->fVariable->GetRecord() : nullptr;
}

// A number over a held variable's number of the same representation, as the table stores a
// value over one of its own kind: always written, counted only when it compares unequal.
template <class T>
void StoreHeldNumber(VariableRecord& ioRecord, T inValue)
{
	LanguageValue& cell = ioRecord.fCell;
	// The comparison must come before the write. Storing 7 over 7 leaves the counter alone, 8 over
	// 7 adds one. For reals, a NaN equals nothing and so always counts, while 0.0 over -0.0
	// compares equal and is written without a count.
	if (!(CellGet<T>(&cell, kValueOffset) == inValue))
		++ioRecord.fCounter;
	CellSet<T>(&cell, kValueOffset, inValue);
	cell.fMode = 0;
}

// The three fields are compared before any is overwritten, and a difference in one or in all of
// them adds a single count: 1 March over 1 February counts once, the same date again not at all.
void StoreHeldDate(VariableRecord& ioRecord, const DateFields& inDate)
{
	LanguageValue& cell = ioRecord.fCell;
	if (CellGet<int16_t>(&cell, kDateDayOffset) != inDate.fDay || CellGet<int16_t>(&cell, kDateMonthOffset) != inDate.fMonth
		|| CellGet<int16_t>(&cell, kDateYearOffset) != inDate.fYear)
		++ioRecord.fCounter;
	CellSet<int16_t>(&cell, kDateDayOffset, inDate.fDay);
	CellSet<int16_t>(&cell, kDateMonthOffset, inDate.fMonth);
	CellSet<int16_t>(&cell, kDateYearOffset, inDate.fYear);
	cell.fMode = 0;
}

// fMode is left alone. A result cell thus keeps its mode, while for a parameter WriteFoundVariable
// or WriteFoundElement clears it afterwards.
void MakeDateCell(LanguageValue& outCell, const DateFields& inDate)
{
	outCell.fKind = lkDate;
	CellSet<int16_t>(&outCell, kDateDayOffset, inDate.fDay);
	CellSet<int16_t>(&outCell, kDateMonthOffset, inDate.fMonth);
	CellSet<int16_t>(&outCell, kDateYearOffset, inDate.fYear);
}

// Decides which text form SetResultPascalString gives an empty result cell. A call without a frame
// or a database counts as Unicode.
bool DatabaseKeepsUnicodeText(const CommandCallBlock& inBlock)
{
	VQzDatabase* database = inBlock.frame ? inBlock.frame->GetDatabase() : nullptr;
	return !database || database->IsUnicodeMode();
}

// A copy of the caller's handle, or the handle itself when it is given away; false (and
// the memory error raised) when the copy fails.
bool TakeHandle(CommandCallBlock& ioBlock, MemHandle inHandle, bool inGiveAway, MemHandle& outHandle)
{
	// After a true return, a handle that is not null belongs to the calling setter, whether it was
	// given away or copied, and that setter must pass it on or dispose of it.
	outHandle = inHandle;
	// A null handle needs no copy: it goes through as null and still counts as success.
	if (inGiveAway || !inHandle)
		return true;
	if (DuplicateMemHandle(inHandle, &outHandle) != 0 || !outHandle) {
		ThrowLanguageErrorNoStatus(ContextOf(ioBlock), kNoMemoryTextIndex, kErrorMemoryFull);
		return false;
	}
	return true;
}

} // namespace

// --- Result

void SetResultLong(CommandCallBlock& ioBlock, int32_t inValue)
{
	LanguageValue* cell = ioBlock.result;
	// An undefined cell becomes a long integer here. A cell of another kind, say a real, keeps its
	// kind and receives the number by conversion below.
	if (cell && (cell->fKind == lkLongInteger || cell->fKind == lkUndefined)) {
		cell->fKind = lkLongInteger;
		CellSet<int32_t>(cell, 2, inValue);
		return;
	}
	WriteResult(ioBlock, lkLongInteger, kResultFlags, [&](VDataSource& s) { return s.SetLong(inValue); });
}

void SetResultReal(CommandCallBlock& ioBlock, double inValue)
{
	LanguageValue* cell = ioBlock.result;
	if (cell && (cell->fKind == lkReal || cell->fKind == lkUndefined)) {
		cell->fKind = lkReal;
		CellSet<double>(cell, 2, inValue);
		return;
	}
	WriteResult(ioBlock, lkReal, kResultFlags, [&](VDataSource& s) { return s.SetReal(inValue); });
}

void SetResultString(CommandCallBlock& ioBlock, const VString& inText)
{
	LanguageValue* cell = ioBlock.result;
	// A Unicode text cell already holds a string record whose contents can be replaced; an
	// undefined cell holds none, so the next case builds the whole value.
	if (cell && cell->fKind == lkUnicodeText) {
		VInlineString::AssignFromString(CellBytes(*cell) + kInlineStringOffset, inText);
		return;
	}
	if (cell && cell->fKind == lkUndefined) {
		SetLanguageValueFromString(inText, *cell);
		return;
	}
	WriteResult(ioBlock, lkTextHandle, kResultFlags, [&](VDataSource& s) { return s.SetString(inText); });
}

void SetResultUnicodeChars(CommandCallBlock& ioBlock, const UniChar* inChars, int32_t inCount)
{
	VString text;
	// Null characters or a count of zero or less give an empty text, which is still written, so
	// the result does not keep an earlier value.
	if (inChars && inCount > 0)
		text = VString(inChars, inCount);
	SetResultString(ioBlock, text);
}

void SetResultPascalString(CommandCallBlock& ioBlock, const uBYTE* inPascal)
{
	LanguageValue* cell = ioBlock.result;
	if (cell && cell->fKind == lkFixedPascalText) {
		int16_t declared = CellGet<int16_t>(cell, kFixedWidthOffset);
		// A negative width stops the write altogether; a width above 255 is brought down to the
		// most that one length byte can express.
		if (declared < 0)
			return;
		declared = std::min<int16_t>(declared, 255);
		uBYTE* stored = CellBytes(*cell) + kFixedTextOffset;
		// With a declared width of 10, a 14-byte text is stored with length 10 and goes on to
		// CutPascalString, while a 6-byte text keeps length 6 and skips it. A text of exactly 10
		// bytes is passed to CutPascalString too.
		int32_t length = std::min<int32_t>(inPascal[0], declared);
		stored[0] = uBYTE(length);
		std::memcpy(stored + 1, inPascal + 1, size_t(length));
		if (inPascal[0] >= declared)
			CutPascalString(stored, declared);
		return;
	}
	if (cell && cell->fKind == lkUndefined) {
		// An empty cell has no declared kind to follow, so the database's text mode chooses
		// between Unicode text and fixed Pascal text.
		if (DatabaseKeepsUnicodeText(ioBlock)) {
			VString text;
			CopyMacTextToString(inPascal + 1, inPascal[0], text);
			SetLanguageValueFromString(text, *cell);
		} else {
			cell->fKind = lkFixedPascalText;
			CellSet<int16_t>(cell, kFixedWidthOffset, 255);
			// 256 bytes are the length byte plus the 255 characters declared as the width just
			// above.
			CopyPascalString(inPascal, CellBytes(*cell) + kFixedTextOffset, 256);
		}
		return;
	}
	WriteResult(ioBlock, lkTextHandle, kResultFlags, [&](VDataSource& s) { return s.SetPascalString(inPascal); });
}

void SetResultBoolean(CommandCallBlock& ioBlock, bool inValue)
{
	LanguageValue* cell = ioBlock.result;
	if (cell && (cell->fKind == lkBoolean || cell->fKind == lkUndefined)) {
		cell->fKind = lkBoolean;
		cell->fPayload[0] = inValue ? 1 : 0;
		return;
	}
	WriteResult(ioBlock, lkBoolean, kResultFlags, [&](VDataSource& s) { return s.SetBoolean(inValue); });
}

void SetResultDate(CommandCallBlock& ioBlock, const DateFields& inDate)
{
	LanguageValue* cell = ioBlock.result;
	if (cell && (cell->fKind == lkDate || cell->fKind == lkUndefined)) {
		// MakeDateCell sets the kind along with the fields, so the same call serves an empty cell.
		MakeDateCell(*cell, inDate);
		return;
	}
	WriteResult(ioBlock, lkDate, kResultFlags, [&](VDataSource& s) { return s.SetDateFields(inDate); });
}

void SetResultTime(CommandCallBlock& ioBlock, int32_t inSeconds)
{
	LanguageValue* cell = ioBlock.result;
	if (cell && (cell->fKind == lkTime || cell->fKind == lkUndefined)) {
		cell->fKind = lkTime;
		CellSet<int32_t>(cell, kValueOffset, inSeconds);
		return;
	}
	WriteResult(ioBlock, lkTime, kResultFlags, [&](VDataSource& s) { return s.SetTime(inSeconds); });
}

void SetResultPicture(CommandCallBlock& ioBlock, const VPicture& inPicture)
{
	// Pictures have no direct route: even an empty cell is filled through the data source.
	WriteResult(ioBlock, lkPicture, kResultFlags, [&](VDataSource& s) { return s.SetPicture(inPicture); });
}

void SetResultMacPicture(CommandCallBlock& ioBlock, MemHandle inHandle, bool inGiveAway)
{
	MemHandle handle;
	if (!TakeHandle(ioBlock, inHandle, inGiveAway, handle))
		return;
	if (!ioBlock.result) {
		// The handle is ours to dispose of when it was given away or when a copy was made. It
		// equals inHandle without inGiveAway just for a null handle, where nothing is owned.
		if (handle != inHandle || inGiveAway)
			DisposeMemHandle(handle);
		return;
	}
	// The true argument gives the handle to the data source. SetParamMacPicture passes false
	// because its caller keeps the handle.
	WriteResult(ioBlock, lkPicture, kResultFlags, [&](VDataSource& s) { return s.SetMacPicture(handle, true); });
}

void SetResultTextHandle(CommandCallBlock& ioBlock, MemHandle inHandle, bool inGiveAway)
{
	MemHandle handle;
	if (!TakeHandle(ioBlock, inHandle, inGiveAway, handle))
		return;
	if (!ioBlock.result) {
		// No data source will receive the handle on this path, so an owned one has to be freed
		// here or it would leak.
		if (handle != inHandle || inGiveAway)
			DisposeMemHandle(handle);
		return;
	}
	WriteResult(ioBlock, lkTextHandle, kResultFlags, [&](VDataSource& s) { return s.SetTextHandle(handle); });
}

namespace {

// A result cell without a value takes a reference of its own (its mark kept), as the value
// source stores one there; false for a cell the value source must convert into.
bool SetResultReference(CommandCallBlock& ioBlock, uBYTE inKind, IRefCountable* inObject)
{
	LanguageValue* cell = ioBlock.result;
	// A cell that already holds an object or collection is refused as well: overwriting its
	// reference here would leave the old one unreleased.
	if (!cell || cell->fKind != lkUndefined)
		return false;
	// An empty cell takes a reference of its own, its mark kept.
	cell->fKind = inKind;
	// The caller keeps its own reference, so the cell needs one more that it can release
	// independently.
	SetCellReference(*cell, RetainRefCountable(inObject));
	return true;
}

} // namespace

void SetResultObject(CommandCallBlock& ioBlock, VJSONObject* inObject)
{
	if (SetResultReference(ioBlock, lkObject, inObject))
		return;
	WriteResult(ioBlock, lkObject, ContextFlags(ioBlock), [&](VDataSource& s) { return s.SetObjectValue(inObject); });
}

void SetResultCollection(CommandCallBlock& ioBlock, VJSONArray* inCollection)
{
	if (SetResultReference(ioBlock, lkCollection, inCollection))
		return;
	WriteResult(ioBlock, lkCollection, ContextFlags(ioBlock), [&](VDataSource& s) { return s.SetCollection(inCollection); });
}

void SetResultJSON(CommandCallBlock& ioBlock, const VJSONValue& inValue, uBYTE inKind)
{
	// The mapped kind is used twice, as the target of the conversion and as the kind given to the
	// error report.
	uBYTE kind = IsTextKind(inKind) ? uBYTE(lkUnicodeText)
		: inKind == lkPointerRecord ? uBYTE(lkPointer)
									: inKind;
	WriteResult(ioBlock, kind, ContextFlags(ioBlock), [&](VDataSource& s) { return s.SetJSONValue(inValue, kind); });
}

void SetResultPointer(CommandCallBlock& ioBlock, VQzPointer* inPointer)
{
	WriteResult(ioBlock, lkPointerRecord, kResultFlags, [&](VDataSource& s) { return s.SetPointer(inPointer); });
}

void SetResultWindowReference(CommandCallBlock& ioBlock, const VWindow* inWindow)
{
	// Going through SetResultLong lets a result declared with another kind receive the number by
	// conversion.
	SetResultLong(ioBlock, GetWindowReference(inWindow));
}

void SetResultTablePointer(CommandCallBlock& ioBlock, VDBQzTableProxy* inTable)
{
	// Field number 0 makes the pointer refer to the table itself.
	SetResultPointerToField(ioBlock, inTable, 0);
}

void SetResultPointerToField(CommandCallBlock& ioBlock, VDBQzTableProxy* inTable, int16_t inField)
{
	// Without a table a null pointer is still written, so the result is set in either case.
	VQzPointer* pointer = inTable ? VQzPointer::MakeField(GetTableNumber(inTable), inField) : nullptr;
	SetResultPointer(ioBlock, pointer);
	// This drops the reference that MakeField gave to this function, and it must come after the
	// write that uses the pointer.
	if (pointer)
		pointer->Release();
}

// --- Parameters passed by reference

void SetParamLong(CommandCallBlock& ioBlock, int32_t inNumber, int32_t inValue)
{
	if (VariableRecord* record = HeldRecord(ioBlock, inNumber)) {
		if (record->fCell.fKind == lkLongInteger) {
			StoreHeldNumber<int32_t>(*record, inValue);
			return;
		}
		// A whole number over a real, as the conversion makes it.
		if (record->fCell.fKind == lkReal) {
			// A double represents each 32-bit integer exactly, so 5 is stored as 5.0 and nothing
			// is lost.
			StoreHeldNumber<double>(*record, double(inValue));
			return;
		}
	}
	// Held variables of other kinds, such as a text, also arrive here, where the store converts
	// the number or refuses it.
	WriteParamValue(
		ioBlock, inNumber, lkLongInteger,
		[&](LanguageValue& c) {
			c.fKind = lkLongInteger;
			CellSet<int32_t>(&c, kValueOffset, inValue);
		},
		[&](VDataSource& s) { return s.SetLong(inValue); });
}

VariableRecord* GetHeldParamRecord(const CommandCallBlock& inBlock, int32_t inNumber)
{
	return HeldRecord(inBlock, inNumber);
}

bool SetHeldNumericArray(VariableRecord& ioRecord, const int32_t* inValues, int32_t inCount)
{
	LanguageValue& cell = ioRecord.fCell;
	if (cell.fKind != lkLongArray && cell.fKind != lkRealArray && cell.fKind != lkIntegerArray)
		return false;
	// A failure returns before the counter moves, so the caller can still write through the data
	// source.
	if (SetNumericArrayFromLongs(cell, inValues, inCount) != kLvOK)
		return false;
	cell.fMode = 0;
	// The whole array counts as one change, and old and new elements are not compared, unlike in
	// StoreHeldNumber.
	++ioRecord.fCounter;
	return true;
}

bool SetHeldParamNumericArray(CommandCallBlock& ioBlock, int32_t inNumber, const int32_t* inValues, int32_t inCount)
{
	VariableRecord* record = HeldRecord(ioBlock, inNumber);
	return record && SetHeldNumericArray(*record, inValues, inCount);
}

void SetParamReal(CommandCallBlock& ioBlock, int32_t inNumber, double inValue)
{
	// A held long integer does not qualify: putting a real into it needs the conversion of the
	// longer route, whereas SetParamLong can widen a long into a real directly.
	if (VariableRecord* record = HeldRecord(ioBlock, inNumber); record && record->fCell.fKind == lkReal) {
		StoreHeldNumber<double>(*record, inValue);
		return;
	}
	WriteParamValue(
		ioBlock, inNumber, lkReal,
		[&](LanguageValue& c) {
			c.fKind = lkReal;
			CellSet<double>(&c, kValueOffset, inValue);
		},
		[&](VDataSource& s) { return s.SetReal(inValue); });
}

void SetParamBoolean(CommandCallBlock& ioBlock, int32_t inNumber, bool inValue)
{
	if (VariableRecord* record = HeldRecord(ioBlock, inNumber); record && record->fCell.fKind == lkBoolean) {
		// The value is reduced to 0 or 1 first, so the comparison with the stored byte and the
		// write use the same form.
		const uBYTE value = inValue ? 1 : 0;
		if (record->fCell.fPayload[0] != value)
			++record->fCounter;
		record->fCell.fPayload[0] = value;
		record->fCell.fMode = 0;
		return;
	}
	WriteParamValue(
		ioBlock, inNumber, lkBoolean,
		[&](LanguageValue& c) {
			c.fKind = lkBoolean;
			c.fPayload[0] = inValue ? 1 : 0;
		},
		[&](VDataSource& s) { return s.SetBoolean(inValue); });
}

void SetParamString(CommandCallBlock& ioBlock, int32_t inNumber, const VString& inText)
{
	const CommandParamVariable* held = HeldWholeParamVariable(ioBlock, inNumber);
	// Both conditions are needed: a text cell in a table that is not in Unicode mode goes the
	// longer way, so that the table's own store decides the form.
	if (held && held->fVariable->GetCell().fKind == lkUnicodeText && held->fTable->IsUnicodeMode()) {
		// A text over a text: a record of its own (a fresh tag), the old one's buffer let go;
		// texts always count.
		VariableRecord& record = held->fVariable->GetRecord();
		uBYTE* stored = CellBytes(record.fCell) + kInlineStringOffset;
		uBYTE fresh[VInlineString::kSize];
		VInlineString::InitFromString(fresh, inText);
		++record.fCounter;
		// The old buffer is let go once the fresh record exists. The memcpy then moves that record
		// into the cell, buffer reference included, so fresh must not be released as well.
		if (VInlineString::GetTag(stored) != VInlineString::GetTag(fresh))
			VInlineString::Release(stored);
		std::memcpy(stored, fresh, sizeof(fresh));
		record.fCell.fMode = 0;
		return;
	}
	WriteParamValue(
		ioBlock, inNumber, lkTextHandle,
		[&](LanguageValue& c) {
			c.fMode = 0;
			SetLanguageValueFromString(inText, c);
		},
		[&](VDataSource& s) { return s.SetString(inText); });
}

void SetParamPascalString(CommandCallBlock& ioBlock, int32_t inNumber, const uBYTE* inPascal)
{
	// Pascal strings and raw text bytes go straight to the data source, even when the call holds
	// the variable.
	WriteParam(ioBlock, inNumber, lkTextHandle, [&](VDataSource& s) { return s.SetPascalString(inPascal); });
}

void SetParamTextBytes(CommandCallBlock& ioBlock, int32_t inNumber, const void* inBytes, int32_t inLength)
{
	WriteParam(ioBlock, inNumber, lkTextHandle, [&](VDataSource& s) { return s.SetTextBytes(inBytes, inLength); });
}

void SetParamTextFromHandle(CommandCallBlock& ioBlock, int32_t inNumber, MemHandle inHandle)
{
	// The handle is dereferenced in the lambda just when this size is positive, which keeps a null
	// or empty handle away from the "*inHandle".
	int32_t size = GetMemHandleSize(inHandle);
	WriteParam(ioBlock, inNumber, lkTextHandle, [&](VDataSource& s) {
		return size > 0 ? s.SetTextBytes(*inHandle, size) : s.SetString(VString());
	});
}

void SetParamDate(CommandCallBlock& ioBlock, int32_t inNumber, const DateFields& inDate)
{
	if (VariableRecord* record = HeldRecord(ioBlock, inNumber); record && record->fCell.fKind == lkDate) {
		StoreHeldDate(*record, inDate);
		return;
	}
	WriteParamValue(
		ioBlock, inNumber, lkDate, [&](LanguageValue& c) { MakeDateCell(c, inDate); },
		[&](VDataSource& s) { return s.SetDateFields(inDate); });
}

void SetParamDateFromTime(CommandCallBlock& ioBlock, int32_t inNumber, const VTime& inTime)
{
	// The day of the time in UTC, as the data source takes it; no day for a null time.
	DateFields date;
	// The time parts are fetched because the call delivers them together with the date, and are
	// then ignored. For a null time, date keeps its initial fields.
	if (!inTime.IsNull()) {
		sWORD hour, minute, second, millisecond;
		inTime.GetUTCTime(date.fYear, date.fMonth, date.fDay, hour, minute, second, millisecond);
	}
	SetParamDate(ioBlock, inNumber, date);
}

void SetParamTime(CommandCallBlock& ioBlock, int32_t inNumber, int32_t inSeconds)
{
	if (VariableRecord* record = HeldRecord(ioBlock, inNumber); record && record->fCell.fKind == lkTime) {
		StoreHeldNumber<int32_t>(*record, inSeconds);
		return;
	}
	WriteParamValue(
		ioBlock, inNumber, lkTime,
		[&](LanguageValue& c) {
			c.fKind = lkTime;
			CellSet<int32_t>(&c, kValueOffset, inSeconds);
		},
		[&](VDataSource& s) { return s.SetTime(inSeconds); });
}

bool SetParamPicture(CommandCallBlock& ioBlock, int32_t inNumber, const VPicture& inPicture)
{
	return WriteParam(ioBlock, inNumber, lkPicture, [&](VDataSource& s) { return s.SetPicture(inPicture); });
}

void SetParamMacPicture(CommandCallBlock& ioBlock, int32_t inNumber, MemHandle inHandle)
{
	WriteParam(ioBlock, inNumber, lkPicture, [&](VDataSource& s) { return s.SetMacPicture(inHandle, false); });
}

void SetParamPointer(CommandCallBlock& ioBlock, int32_t inNumber, VQzPointer* inPointer)
{
	WriteParam(ioBlock, inNumber, lkPointerRecord, [&](VDataSource& s) { return s.SetPointer(inPointer); });
}

bool SetParamBlobHandle(CommandCallBlock& ioBlock, int32_t inNumber, MemHandle inHandle)
{
	// Set as soon as the data source is offered the handle, so the handle is disposed of below
	// just when there was no source. Testing done instead would dispose of it a second time after
	// a write that failed inside SetBlobHandle.
	bool taken = false;
	bool done = WriteParam(ioBlock, inNumber, lkBlob, [&](VDataSource& s) {
		taken = true;
		return s.SetBlobHandle(inHandle);
	});
	if (!taken)
		DisposeMemHandle(inHandle);
	return done;
}

bool SetParamBlobBytes(CommandCallBlock& ioBlock, int32_t inNumber, const void* inBytes, int32_t inLength)
{
	return WriteParam(ioBlock, inNumber, lkBlob, [&](VDataSource& s) { return s.SetBlobBytes(inBytes, inLength); });
}

// --- Status

void SetSuccessFlag(CommandCallBlock& ioBlock, uBYTE inFlag)
{
	if (VDBLanguageContext* context = ContextOf(ioBlock))
		context->SetOK(inFlag != 0);
}

void SetLastDocumentPath(CommandCallBlock& ioBlock, const VString& inPath)
{
	if (VDBLanguageContext* context = ContextOf(ioBlock))
		context->SetDocument(inPath);
}

void SetLastDocumentFromFile(CommandCallBlock& ioBlock, const VFile* inFile)
{
	// With no file the path stays empty and is still passed on, so the earlier document path is
	// replaced and not left standing.
	VString path;
	if (inFile)
		inFile->GetPath(path);
	SetLastDocumentPath(ioBlock, path);
}
