/*
 * Reads the parameters of a command call as C++ values of the kind the command wants. A parameter
 * that holds its value itself is mostly read straight from its cell; a reference goes through a
 * temporary data source that does the conversion. Failures are reported on the call and the getter
 * returns a neutral value such as 0, null or an empty text, so a command that must stop on an
 * error cannot tell it from the value alone. The optional getters at the end also say whether a
 * usable parameter was there.
 */
#include "language/registry/ParameterGetters.h"

#include "database/access/StructureAccess.h"
#include "language/datasources/VDataSource_field.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValueJSON.h"
#include "values/ValueHelpers.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"
#include "platform/base/VTextConverters.h"
#include "platform/base/VTime.h"
#include "platform/paint/VPicture.h"
#include "runtime/text/MacText.h"

#include "values/VQzPointer.h"

using namespace ulmo;

namespace {

// Parameters count from 1: with a count of 2, number 2 reads params[1] and number 3 gives null.
// The stored pointer can be null too, so one null test in the callers covers a parameter that is
// out of range and one that was left out.
LanguageValue* GetCell(const CommandCallBlock& inBlock, int32_t inNumber)
{
	if (inNumber < 1 || inNumber > inBlock.count || !inBlock.params)
		return nullptr;
	return inBlock.params[inNumber - 1];
}

// A present parameter that holds its value itself (a constant, an expression's result, a
// writable temporary).
const LanguageValue* GetLiteral(const CommandCallBlock& inBlock, int32_t inNumber)
{
	// Null means either absent or passed by reference. Callers that treat the two differently test
	// GetCell first.
	LanguageValue* cell = GetCell(inBlock, inNumber);
	return cell && cell->fMode != kPassReference ? cell : nullptr;
}

// Builds the read data source, runs the operation and reports its failure with the
// expected kind (unless quiet); false when there is no source or the operation failed.
template <class Operation>
bool ReadThroughSource(CommandCallBlock& ioBlock, int32_t inNumber, uBYTE inExpectedKind, Operation inOperation, bool inQuiet = false)
{
	// With no source the function returns false and reports nothing itself, so the caller's
	// variable keeps its initial value. That is why the getters set a default before they call
	// this.
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, true);
	if (!source)
		return false;
	int32_t result = inOperation(*source);
	// The source is released before any error is reported and on success as well, so the operation
	// must not let a pointer to it or into it escape.
	source->Release();
	if (result != kDsOK && !inQuiet)
		ReportDataSourceError(ioBlock.frame, result, inExpectedKind);
	return result == kDsOK;
}

// The units of a parameter holding a Unicode text itself.
bool UnicodeViewOf(const CommandCallBlock& inBlock, int32_t inNumber, std::u16string_view& outUnits)
{
	const LanguageValue* literal = GetLiteral(inBlock, inNumber);
	if (!literal || literal->fKind != lkUnicodeText)
		return false;
	outUnits = VInlineString::View(CellBytes(*literal) + kInlineStringOffset);
	return true;
}

VDBLanguageContext* ContextOf(const CommandCallBlock& inBlock)
{
	// A call without a frame has no context. Callers test for null or fall back to default
	// options.
	return inBlock.frame ? inBlock.frame->GetLanguageContext() : nullptr;
}

} // namespace

// Returns a new source that the caller releases, or null, without raising an error, when the
// pointer is null or names nothing that can be opened.
VDataSource* MakeDataSourceFromPointer(CommandCallBlock& ioBlock, VQzPointer* inPointer)
{
	VDBLanguageContext* context = ContextOf(ioBlock);
	if (!inPointer || !context)
		return nullptr;
	// The context's own mode flags are kept and conversion is added, so the target can be read as
	// another kind than its own.
	uint32_t flags = context->GetDataSourceModeFlags() | VDataSource::kConvert;
	if (inPointer->IsField()) {
		VDBQzTableProxy* table = GetTableProxy(inPointer->GetTable());
		if (!table || inPointer->GetField() <= 0)
			return nullptr;
		VFieldRecordAccess* record = RetainFieldRecordAccess(ioBlock.frame->GetDatabaseContext(), table);
		if (!record)
			return nullptr;
		VDataSource* source = new VDataSource_field(record, inPointer->GetField(), flags, table);
		// The local reference is given back only after the source has been built on the record.
		// Releasing it earlier could destroy the record while the constructor still needs it.
		record->Release();
		return source;
	}
	// The current-element form (an index below -1) has no source of its own yet.
	if (inPointer->GetIndex1() < -1 || inPointer->GetName().IsEmpty())
		return nullptr;
	std::string utf8 = inPointer->GetName().ToUTF8();
	uBYTE name[256];
	// The name goes into a Pascal string, whose single length byte allows at most 255 bytes. The
	// length counts UTF-8 bytes, not characters: "é" takes 2.
	name[0] = uBYTE(std::min<size_t>(utf8.size(), 255));
	std::memcpy(name + 1, utf8.data(), name[0]);
	// The second index means something only beside a first one. A pointer to a whole variable has
	// a first index of -1 and passes -1 for both, whatever its second index holds.
	return new VDataSource_variable_link(context, inPointer->GetScope(), name, flags, inPointer->GetIndex1(), inPointer->GetIndex1() >= 0 ? inPointer->GetIndex2() : -1);
}

// The two commonest literal kinds are read without a conversion call; a real such as 2.7 gives 3.
// Other literal kinds go through the conversion, and one that has no number raises an error and
// gives 0.
int32_t GetParamLong(CommandCallBlock& ioBlock, int32_t inNumber)
{
	int32_t value = 0;
	if (const LanguageValue* literal = GetLiteral(ioBlock, inNumber)) {
		if (literal->fKind == lkLongInteger)
			return CellGet<int32_t>(literal, kValueOffset);
		// A number the method wrote, rounded as the conversion rounds it.
		if (literal->fKind == lkReal)
			return RoundToLong(CellGet<double>(literal, kValueOffset));
		if (!LanguageValueToLong(*literal, &value, false)) {
			RaiseCommandError(kErrorNumberExpected, ioBlock);
			return 0;
		}
		return value;
	}
	ReadThroughSource(ioBlock, inNumber, lkLongInteger, [&](VDataSource& s) { return s.GetLong(value); });
	return value;
}

int16_t GetParamInteger(CommandCallBlock& ioBlock, int32_t inNumber)
{
	int32_t value = GetParamLong(ioBlock, inNumber);
	// The value is checked before it is narrowed, since a plain cast would wrap: 40000 would
	// become -25536. Here it raises the range error and gives 0.
	if (value < INT16_MIN || value > INT16_MAX) {
		RaiseCommandError(kErrorOutOfRange, ioBlock);
		return 0;
	}
	return int16_t(value);
}

// Real and whole-number literals avoid building a source. Other literals, such as a text, take the
// source path at the end like a reference, so the source decides whether they convert.
double GetParamReal(CommandCallBlock& ioBlock, int32_t inNumber)
{
	const LanguageValue* literal = GetLiteral(ioBlock, inNumber);
	if (literal && literal->fKind == lkReal)
		return CellGet<double>(literal, 2);
	// Whole numbers read as the value's source converts them, without one.
	if (literal && (literal->fKind == lkLongInteger || literal->fKind == lkInteger || literal->fKind == lkInt64)) {
		double value = 0;
		(void)LanguageValueToReal(*literal, &value, false);
		return value;
	}
	double value = 0;
	ReadThroughSource(ioBlock, inNumber, lkReal, [&](VDataSource& s) { return s.GetReal(value); });
	return value;
}

bool GetParamBoolean(CommandCallBlock& ioBlock, int32_t inNumber)
{
	// An absent parameter is false and raises no error.
	if (!GetCell(ioBlock, inNumber))
		return false;
	// Numbers are handled first, for literals and references alike. They pass through
	// GetParamLong, so 5 and -1 are true and 0 is false.
	if (IsNumericKind(GetParamKind(ioBlock, inNumber)))
		return GetParamLong(ioBlock, inNumber) != 0;
	const LanguageValue* literal = GetLiteral(ioBlock, inNumber);
	if (literal && literal->fKind == lkBoolean)
		return literal->fPayload[0] != 0;
	bool value = false;
	ReadThroughSource(ioBlock, inNumber, lkBoolean, [&](VDataSource& s) { return s.GetBoolean(value); });
	return value;
}

bool GetParamString(CommandCallBlock& ioBlock, int32_t inNumber, VString& outText)
{
	if (const LanguageValue* literal = GetLiteral(ioBlock, inNumber)) {
		// A literal of another kind is refused, not converted: the number 12 raises an error and
		// does not become "12". A reference is left to its data source instead.
		if (!IsTextKind(literal->fKind)) {
			RaiseCommandError(kErrorTextExpected, ioBlock);
			return false;
		}
		if (!LanguageValueToString(*literal, outText)) {
			ReportDataSourceError(ioBlock.frame, kDsNoMemory, lkTextHandle);
			return false;
		}
		return true;
	}
	return ReadThroughSource(ioBlock, inNumber, lkTextHandle, [&](VDataSource& s) { return s.GetString(outText); });
}

bool GetParamPascalString(CommandCallBlock& ioBlock, int32_t inNumber, uBYTE* outPascal, int32_t inMaxLength)
{
	// The buffer is made a valid empty string first, so a caller that ignores the result still
	// reads a proper length byte.
	outPascal[0] = 0;
	// Keeps the length within what one length byte can hold. The caller's buffer needs inMaxLength
	// + 1 bytes, and the literal branch passes that full size: a limit of 31 means 32 bytes.
	inMaxLength = std::clamp(inMaxLength, 0, 255);
	if (const LanguageValue* literal = GetLiteral(ioBlock, inNumber)) {
		if (!IsTextKind(literal->fKind)) {
			RaiseCommandError(kErrorTextExpected, ioBlock);
			return false;
		}
		return LanguageValueToPascal(*literal, outPascal, inMaxLength + 1, true);
	}
	bool done = ReadThroughSource(ioBlock, inNumber, lkTextHandle, [&](VDataSource& s) { return s.GetPascalString(outPascal, inMaxLength); });
	CutPascalString(outPascal, outPascal[0]);
	return done;
}

MemHandle GetParamTextHandle(CommandCallBlock& ioBlock, int32_t inNumber)
{
	MemHandle handle = nullptr;
	if (const LanguageValue* literal = GetLiteral(ioBlock, inNumber)) {
		if (!IsTextKind(literal->fKind)) {
			RaiseCommandError(kErrorTextExpected, ioBlock);
			return nullptr;
		}
		if (!LanguageValueToTextHandle(*literal, &handle))
			ReportDataSourceError(ioBlock.frame, kDsNoMemory, lkTextHandle);
		return handle;
	}
	ReadThroughSource(ioBlock, inNumber, lkTextHandle, [&](VDataSource& s) { return s.GetTextHandle(handle); });
	return handle;
}

void GetParamDate(CommandCallBlock& ioBlock, int32_t inNumber, DateFields& outDate)
{
	// The date is emptied first, so an absent parameter or a failed read does not leave the
	// caller's old date in place.
	outDate = DateFields();
	const LanguageValue* literal = GetLiteral(ioBlock, inNumber);
	if (literal && literal->fKind == lkDate) {
		outDate.fDay = CellGet<int16_t>(literal, kDateDayOffset);
		outDate.fMonth = CellGet<int16_t>(literal, kDateMonthOffset);
		outDate.fYear = CellGet<int16_t>(literal, kDateYearOffset);
		return;
	}
	ReadThroughSource(ioBlock, inNumber, lkDate, [&](VDataSource& s) { return s.GetDateFields(outDate); });
}

void GetParamDateAsTime(CommandCallBlock& ioBlock, int32_t inNumber, VTime& outTime)
{
	outTime.Clear();
	const LanguageValue* literal = GetLiteral(ioBlock, inNumber);
	if (literal && literal->fKind == lkDate) {
		DateFields date;
		GetParamDate(ioBlock, inNumber, date);
		// An empty date leaves the time cleared. Converting it would pass year, month and day 0,
		// which name no calendar day.
		if (!(date == DateFields()))
			outTime.FromUTCTime(date.fYear, date.fMonth, date.fDay);
		return;
	}
	ReadThroughSource(ioBlock, inNumber, lkDate, [&](VDataSource& s) { return s.GetDate(outTime); });
}

int32_t GetParamTime(CommandCallBlock& ioBlock, int32_t inNumber)
{
	const LanguageValue* literal = GetLiteral(ioBlock, inNumber);
	// Only a literal of the time kind is read directly. A plain number takes the source path,
	// where a failure is reported as a time that was expected.
	if (literal && literal->fKind == lkTime)
		return CellGet<int32_t>(literal, 2);
	int32_t value = 0;
	ReadThroughSource(ioBlock, inNumber, lkTime, [&](VDataSource& s) { return s.GetTime(value); });
	return value;
}

bool GetParamPicture(CommandCallBlock& ioBlock, int32_t inNumber, VPicture& outPicture)
{
	// An absent picture is not an error: the output is emptied and the result is false. A picture
	// literal with a null pointer also gives an empty picture, but returns true because the
	// parameter was given.
	if (!GetCell(ioBlock, inNumber)) {
		outPicture = VPicture();
		return false;
	}
	const LanguageValue* literal = GetLiteral(ioBlock, inNumber);
	if (literal && literal->fKind == lkPicture) {
		if (auto* picture = static_cast<const VPicture*>(GetCellPointer(*literal)))
			outPicture.FromVPicture_Retain(*picture);
		else
			outPicture = VPicture();
		return true;
	}
	return ReadThroughSource(ioBlock, inNumber, lkPicture, [&](VDataSource& s) { return s.GetPicture(outPicture); });
}

MemHandle GetParamMacPicture(CommandCallBlock& ioBlock, int32_t inNumber)
{
	MemHandle handle = nullptr;
	// There is no shortcut for literals here: the data source makes the handle, which stays null
	// when the read fails.
	ReadThroughSource(ioBlock, inNumber, lkPicture, [&](VDataSource& s) { return s.GetMacPicture(handle); });
	return handle;
}

void GetParamJSON(CommandCallBlock& ioBlock, int32_t inNumber, VJSONValue& outValue)
{
	if (const LanguageValue* literal = GetLiteral(ioBlock, inNumber)) {
		VDBLanguageContext* context = ContextOf(ioBlock);
		// The context's code mode changes how values turn into JSON. Without a context the
		// conversion runs with no options.
		uint32_t options = context ? context->GetCodeModeFlags() : 0;
		if (int32_t result = LanguageValueToJSON(*literal, outValue, options))
			ReportDataSourceError(ioBlock.frame, result, 12);
		return;
	}
	ReadThroughSource(ioBlock, inNumber, 12, [&](VDataSource& s) { return s.GetJSONValue(outValue); });
}

void GetParamValue(CommandCallBlock& ioBlock, int32_t inNumber, LanguageValue& outCell)
{
	// The cell's old content is overwritten without being disposed of, so the caller passes a cell
	// that owns nothing.
	outCell.fKind = lkUndefined;
	outCell.fMode = 0;
	if (const LanguageValue* literal = GetLiteral(ioBlock, inNumber)) {
		if (!AssignLanguageValue(*literal, outCell))
			ReportDataSourceError(ioBlock.frame, kDsNoMemory, 12);
		outCell.fMode = 0;
		return;
	}
	StLanguageValue value;
	if (ReadThroughSource(ioBlock, inNumber, 12, [&](VDataSource& s) { return s.GetValue(value.Get()); })) {
		CopyLanguageValue(value.Get(), outCell);
		// After the bitwise hand-over outCell is the one holder of the content. Marking the
		// temporary undefined keeps its destructor from releasing what outCell now refers to.
		value->fKind = lkUndefined;
	}
}

// The object comes back retained and the caller releases it. inQuiet suppresses the errors of all
// three failing paths (absent, literal of another kind, failed read), which lets a command try
// this kind before another.
VJSONObject* GetParamObject(CommandCallBlock& ioBlock, int32_t inNumber, bool inQuiet)
{
	if (!GetCell(ioBlock, inNumber)) {
		if (!inQuiet)
			RaiseCommandError(kErrorWrongKind, ioBlock);
		return nullptr;
	}
	if (const LanguageValue* literal = GetLiteral(ioBlock, inNumber)) {
		if (literal->fKind == lkObject)
			return static_cast<VJSONObject*>(RetainRefCountable(GetCellReference(*literal)));
		if (!inQuiet)
			RaiseCommandError(kErrorWrongKind, ioBlock);
		return nullptr;
	}
	VJSONObject* object = nullptr;
	ReadThroughSource(
		ioBlock, inNumber, lkObject, [&](VDataSource& s) { return s.GetObjectValue(object); }, inQuiet);
	return object;
}

// Works as GetParamObject does, with the same ownership: a retained collection, or null.
VJSONArray* GetParamCollection(CommandCallBlock& ioBlock, int32_t inNumber, bool inQuiet)
{
	if (!GetCell(ioBlock, inNumber)) {
		if (!inQuiet)
			RaiseCommandError(kErrorWrongKind, ioBlock);
		return nullptr;
	}
	if (const LanguageValue* literal = GetLiteral(ioBlock, inNumber)) {
		if (literal->fKind == lkCollection)
			return static_cast<VJSONArray*>(RetainRefCountable(GetCellReference(*literal)));
		if (!inQuiet)
			RaiseCommandError(kErrorWrongKind, ioBlock);
		return nullptr;
	}
	VJSONArray* collection = nullptr;
	ReadThroughSource(
		ioBlock, inNumber, lkCollection, [&](VDataSource& s) { return s.GetCollection(collection); }, inQuiet);
	return collection;
}

void GetParamPointer(CommandCallBlock& ioBlock, int32_t inNumber, VQzPointer*& ioSlot)
{
	// The slot must be null or hold a reference the caller owns. It is released and cleared first,
	// so a failed read leaves null and not a pointer already given up.
	if (ioSlot) {
		ioSlot->Release();
		ioSlot = nullptr;
	}
	ReadThroughSource(ioBlock, inNumber, lkPointerRecord, [&](VDataSource& s) { return s.GetPointerValue(ioSlot); });
}

VDataSource* GetParamPointerTarget(CommandCallBlock& ioBlock, int32_t inNumber)
{
	VQzPointer* pointer = nullptr;
	GetParamPointer(ioBlock, inNumber, pointer);
	VDataSource* source = MakeDataSourceFromPointer(ioBlock, pointer);
	// The pointer was needed only to build the source, so its reference is given back here even
	// when no source could be made. The caller releases the returned source.
	if (pointer)
		pointer->Release();
	return source;
}

CharSet GetParamCharSet(CommandCallBlock& ioBlock, int32_t inNumber)
{
	// A number is tried as a MIB enum first, then as a character set of the converters' own
	// numbering, and is otherwise passed through unchanged. The order decides when a number is
	// valid in both numberings: the MIB reading wins. Any other kind is read as a name.
	if (IsNumericKind(GetParamKind(ioBlock, inNumber))) {
		int32_t number = GetParamLong(ioBlock, inNumber);
		if (CharSet charSet = VTextConverters::GetCharSetFromMIBEnum(number))
			return charSet;
		if (sLONG mib = VTextConverters::GetMIBEnumFromCharSet(CharSet(number)))
			return VTextConverters::GetCharSetFromMIBEnum(mib);
		return CharSet(number);
	}
	VString name;
	GetParamString(ioBlock, inNumber, name);
	return VTextConverters::GetCharSetFromName(name);
}

int32_t GetParamLineEndingMode(CommandCallBlock& ioBlock, int32_t inNumber)
{
	// Modes 1 and 2 share one result, 3 and 4 map to themselves, and anything else gives 1. A
	// failed read yields 0 and so lands on that default too.
	switch (GetParamLong(ioBlock, inNumber)) {
		case 1:
		case 2: return 2;
		case 3: return 3;
		case 4: return 4;
		default: return 1;
	}
}

bool GetParamVariableDescriptor(CommandCallBlock& ioBlock, int32_t inNumber, VariableDescriptor& outDescriptor, bool inRequired)
{
	LanguageValue* cell = GetCell(ioBlock, inNumber);
	// An absent parameter and one that is no variable are treated alike. The error is raised only
	// when the variable is required, so an optional one can be probed without side effects.
	if (cell && GetVariableDescriptor(*cell, outDescriptor))
		return true;
	if (inRequired)
		RaiseCommandError(kErrorVariableExpected, ioBlock);
	return false;
}

bool GetParamBlobToBuffer(CommandCallBlock& ioBlock, int32_t inNumber, VMemoryBuffer<>& outBuffer)
{
	return ReadThroughSource(ioBlock, inNumber, lkBlob, [&](VDataSource& s) { return s.GetBlobIntoBuffer(outBuffer); });
}

MemHandle GetParamBlobHandle(CommandCallBlock& ioBlock, int32_t inNumber)
{
	MemHandle handle = nullptr;
	if (!ReadThroughSource(ioBlock, inNumber, lkBlob, [&](VDataSource& s) { return s.GetBlobHandle(handle); })) {
		// A failed read may already have allocated the handle, so it is disposed of here and the
		// caller sees either a complete blob or null.
		DisposeMemHandle(handle);
		return nullptr;
	}
	return handle;
}

// --- Optional parameters

bool GetOptionalParamLong(CommandCallBlock& ioBlock, int32_t inNumber, int32_t& outValue)
{
	// Failures are silent here, unlike in GetParamLong: neither the literal branch nor the quiet
	// source read raises an error. The value is collected in a local, so outValue keeps the
	// caller's default unless the read succeeds.
	if (!GetCell(ioBlock, inNumber))
		return false;
	int32_t value = 0;
	bool done;
	if (const LanguageValue* literal = GetLiteral(ioBlock, inNumber))
		done = LanguageValueToLong(*literal, &value, false);
	else
		done = ReadThroughSource(
			ioBlock, inNumber, lkLongInteger, [&](VDataSource& s) { return s.GetLong(value); }, true);
	if (done)
		outValue = value;
	return done;
}

bool GetOptionalParamInteger(CommandCallBlock& ioBlock, int32_t inNumber, int16_t& outValue)
{
	if (!GetCell(ioBlock, inNumber) || !IsNumericKind(GetParamKind(ioBlock, inNumber)))
		return false;
	int32_t value = GetParamLong(ioBlock, inNumber);
	// A number out of range still counts as given: 70000 raises the range error, sets outValue to
	// 0 and returns true. False is kept for an absent parameter or one that is not a number.
	if (value < INT16_MIN || value > INT16_MAX) {
		RaiseCommandError(kErrorOutOfRange, ioBlock);
		value = 0;
	}
	outValue = int16_t(value);
	return true;
}

bool GetOptionalParamReal(CommandCallBlock& ioBlock, int32_t inNumber, double& outValue)
{
	if (!GetCell(ioBlock, inNumber) || !IsNumericKind(GetParamKind(ioBlock, inNumber)))
		return false;
	outValue = GetParamReal(ioBlock, inNumber);
	return true;
}

bool GetOptionalParamBoolean(CommandCallBlock& ioBlock, int32_t inNumber, bool& outValue)
{
	if (!GetCell(ioBlock, inNumber))
		return false;
	uBYTE kind = GetParamKind(ioBlock, inNumber);
	// The result tells that the parameter is present, not that it was read. For a text, say,
	// outValue keeps the caller's default and the function still returns true.
	if (kind == lkBoolean || IsNumericKind(kind))
		outValue = GetParamBoolean(ioBlock, inNumber);
	return true;
}

bool GetParamUnicodeView(const CommandCallBlock& inBlock, int32_t inNumber, std::u16string_view& outUnits)
{
	// The view points into the parameter's own cell, so it must not outlive the call. A reference,
	// or a text of another kind, gives false without an error.
	return UnicodeViewOf(inBlock, inNumber, outUnits);
}

std::u16string_view GetParamTextView(CommandCallBlock& ioBlock, int32_t inNumber, VString& ioCopy)
{
	std::u16string_view units;
	// A Unicode literal is returned without a copy and ioCopy is left alone. Otherwise the text is
	// read into ioCopy and the view points there, so ioCopy must stay alive and unchanged as long
	// as the view is used.
	if (UnicodeViewOf(ioBlock, inNumber, units))
		return units;
	GetParamString(ioBlock, inNumber, ioCopy);
	return ioCopy.View();
}

bool GetParamStringIfText(CommandCallBlock& ioBlock, int32_t inNumber, VString& outText)
{
	// The kind is tested before reading, so a parameter of another kind gives false without the
	// error GetParamString would raise.
	if (!GetCell(ioBlock, inNumber) || !IsTextKind(GetParamKind(ioBlock, inNumber)))
		return false;
	return GetParamString(ioBlock, inNumber, outText);
}

bool GetOptionalParamPascalString(CommandCallBlock& ioBlock, int32_t inNumber, uBYTE* outPascal, int32_t inMaxLength)
{
	// When this returns false the buffer has not been touched, not even its length byte, so a
	// default the caller put there survives.
	if (!GetCell(ioBlock, inNumber) || !IsTextKind(GetParamKind(ioBlock, inNumber)))
		return false;
	return GetParamPascalString(ioBlock, inNumber, outPascal, inMaxLength);
}

