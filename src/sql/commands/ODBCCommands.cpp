/*
 * Runs SQL statements over ODBC for a language context: it keeps the connection and its pending
 * options, resolves variable and field references in the text, binds parameters, and loads result
 * rows into variables, arrays, table fields or an array list box. ExecuteStatement prepares the
 * text, turns references or stored parameters into VODBCBind objects and hands over to
 * RunExecutionLoop, which executes once per array element. When an execution yields rows the loop
 * pauses, and LoadRow resumes it at the end of the data while elements remain. These steps share
 * fRemainingRowSets, fRowsPerExecution and fBindingsStale, which have to change together. Login
 * comes first, and an open result must be closed before the next ExecuteStatement.
 */
#include "sql/commands/ODBCCommands.h"

#include "database/access/StructureAccess.h"
#include "database/access/VDBBaseContext.h"
#include "database/access/VDBTableContext.h"
#include "forms/context/VFormContext.h"
#include "forms/listbox/kinds/VFormGrid_Array.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObjectIterator.h"
#include "language/context/VDBLanguageContext.h"
#include "language/datasources/VDataSource_array.h"
#include "language/datasources/VDataSource_field.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/registry/ParameterGetters.h"
#include "values/VQzPointer.h"
#include "platform/base/VBlob.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "sql/commands/VStmtPreprocessor.h"
#include "sql/odbc/ODBCErrors.h"
#include "sql/odbc/ODBCTypes.h"
#include "values/LanguageArray.h"
#include "values/LanguageConversions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace ulmo;

namespace {

constexpr uint32_t kStoreFlags = VDataSource::kConvert | VDataSource::kLenient | VDataSource::kHandOver | VDataSource::kNotify;

bool IsTextValueKind(uBYTE inKind)
{
	return inKind == lkPascalText || inKind == lkTextHandle || inKind == lkFixedPascalText || inKind == lkUnicodeText;
}

// The value a parameter's buffer holds after execution, as a toolkit value (null for NULL).
std::unique_ptr<VValueSingle> ParameterValue(const VODBCParameter& inParameter)
{
	const VODBCVariant& buffer = inParameter.GetBuffer();
	// Null travels on as a null pointer; StoreColumnValue then clears a plain target or leaves a
	// fresh array element unset.
	if (buffer.IsNull(1))
		return nullptr;
	switch (buffer.GetCType()) {
		case SQL_C_SBIGINT: return std::make_unique<VLong8>(buffer.GetLong8(1));
		case SQL_C_SLONG: return std::make_unique<VLong>(buffer.GetLong(1));
		case SQL_C_SSHORT: return std::make_unique<VLong>(buffer.GetWord(1));
		case SQL_C_DOUBLE: return std::make_unique<VReal>(buffer.GetReal(1));
		case SQL_C_BIT: return std::make_unique<VBoolean>(buffer.GetBoolean(1));
		case SQL_C_DATE: {
			const ODBCDate date = buffer.GetDate(1);
			auto time = std::make_unique<VTime>();
			time->FromUTCTime(date.fYear, date.fMonth, date.fDay);
			return time;
		}
		// A time of day becomes a duration of zero days, the same form TimeOfDay gives to a
		// date-time meant for a time target.
		case SQL_C_TYPE_TIME: {
			const ODBCTime t = buffer.GetTime(1);
			auto duration = std::make_unique<VDuration>();
			duration->SetDuration(0, t.fHour, t.fMinute, t.fSecond, 0);
			return duration;
		}
		case SQL_C_BINARY: {
			const VLongBinary bytes = buffer.GetBinary();
			return std::make_unique<VBlobWithPtr>(bytes.fData, bytes.fLength);
		}
		// Other C types are read as text, through the parameter's own string conversion.
		default: {
			auto text = std::make_unique<VString>();
			inParameter.GetStringConverted(1, *text);
			return text;
		}
	}
}

// The table context of a field source in the context's process (made when missing).
VDBTableContext* TableContextOf(VDBLanguageContext* inContext, VDataSource* inSource)
{
	auto* field = dynamic_cast<VDataSource_field*>(inSource);
	VDBBaseContext* base = inContext ? inContext->GetBaseContext() : nullptr;
	return field && field->GetTableProxy() && base ? base->GetTableContext(field->GetTableProxy(), true) : nullptr;
}

// The field "Table]Field" names in the context's database, as a data source; null when the
// table or the field is missing.
VDataSource* MakeFieldSource(VDBLanguageContext* inContext, const VString& inName)
{
	const std::u16string_view name = inName.View();
	const size_t split = name.find(u']');
	VQzDatabase* database = inContext ? inContext->GetDatabase() : nullptr;
	VDBBaseContext* base = inContext ? inContext->GetBaseContext() : nullptr;
	// Without a bracket the name cannot be split. For "People]Name" the split is 6, giving table
	// "People" and field "Name".
	if (split == std::u16string_view::npos || !database || !base)
		return nullptr;
	const VString tableName(name.data(), VIndex(split));
	const VString fieldName(name.data() + split + 1, VIndex(name.size() - split - 1));
	for (sWORD number = GetFirstTableNumber(database); number > 0; number = GetNextTableNumber(database, number)) {
		VDBQzTableProxy* table = GetTableProxyOfDatabase(database, number);
		VString candidate;
		if (table)
			GetTableName(table, candidate);
		// A table number may have no table behind it; such a number is skipped, not taken as the
		// end of the list.
		if (!table || !candidate.EqualToString(tableName))
			continue;
		const sWORD field = FindFieldNumberByName(table, fieldName);
		// The first table with the right name decides, so a field it lacks ends the search instead
		// of trying further tables.
		if (field <= 0)
			return nullptr;
		// The false argument makes the smart pointer adopt the reference just retained, so it is
		// released on return whether or not a source was made. The new source is the caller's to
		// own.
		VRefPtr<VFieldRecordAccess> record(RetainFieldRecordAccess(base, table), false);
		return record ? new VDataSource_field(record.Get(), field, VDataSource::kConvert, table) : nullptr;
	}
	return nullptr;
}


// The titles of a result's columns: their names, or "Rows count" for a statement without
// result columns.
class ResultTitles final : public IGridResultDescription {
public:
	explicit ResultTitles(VODBCRecordSet* inStatement)
		: fStatement(inStatement)
	{}
	VString GetResultColumnName(int32_t inColumn) const override
	{
		if (!fStatement->HasResult())
			return VString("Rows count");
		VString name;
		fStatement->GetColumnName(uint16_t(inColumn), name);
		return name;
	}

private:
	// Borrowed: the titles object must not outlive the statement, which holds as
	// SetUpListBoxColumns keeps it on the stack.
	VODBCRecordSet* fStatement;
};

} // namespace

// --- References of statement texts

VRefPtr<VDataSource> ResolveStatementReference(VDBLanguageContext* inContext, CommandCallBlock& ioBlock, const ODBCTextReference& inReference, bool inTarget)
{
	if (inReference.fKind == ODBCTextReference::kField)
		return VRefPtr<VDataSource>(MakeFieldSource(inContext, inReference.fName), false);
	const std::string name = inReference.fName.ToUTF8();
	// The name is handed on as a Pascal string whose first byte is its length, so 255 UTF-8 bytes
	// is the limit. It counts bytes, not characters: 200 letters of two bytes each are refused.
	if (name.empty() || name.size() > 255)
		return {};
	uBYTE pascal[256] = {};
	pascal[0] = uBYTE(name.size());
	std::memcpy(pascal + 1, name.data(), name.size());
	VRefPtr<VDataSource_variable> source(new VDataSource_variable(inContext, inReference.fScope, pascal, VDataSource::kConvert), false);
	// The frame has to be set before the first GetValue, so that the name is looked up in the
	// frame of the calling command.
	source->SetExecutionFrame(ioBlock.frame);
	StLanguageValue cell;
	if (source->GetValue(*cell) != kDsOK)
		// A target variable not defined yet takes the kind of what it receives.
		return inTarget && source->GetKind(nullptr) == lkUndefined ? VRefPtr<VDataSource>(source.Get()) : VRefPtr<VDataSource>();
	if (cell->fKind == lkPointer || cell->fKind == lkPointerRecord) {
		// A pointer binds what it points to, unless that is a pointer again.
		VDataSource* target = nullptr;
		VQzPointer* pointer = nullptr;
		if (LanguageValueToPointer(*cell, &pointer) && pointer)
			target = MakeDataSourceFromPointer(ioBlock, pointer);
		// The pointer is released whether or not a target came out of it; a target made from it is
		// a separate object.
		if (pointer)
			pointer->Release();
		if (!target)
			return {};
		// Ownership is taken before the kind is checked, so a target refused for being a pointer
		// again is still released.
		VRefPtr<VDataSource> held(target, false);
		const uBYTE kind = target->GetKind(nullptr);
		if (kind == lkPointer || kind == lkPointerRecord)
			return {};
		return held;
	}
	return VRefPtr<VDataSource>(source.Get());
}

// Resolves a bare name by the same rules as a reference inside a statement: "vName" is turned into
// ":vName" and run through the preprocessor. The text must yield exactly one reference, so a
// string that contains several is refused instead of binding the last one.
VRefPtr<VDataSource> ResolveReferenceName(VDBLanguageContext* inContext, CommandCallBlock& ioBlock, const VString& inName, bool inTarget)
{
	struct Found {
		VDBLanguageContext* fContext;
		CommandCallBlock* fBlock;
		bool fTarget;
		VRefPtr<VDataSource> fSource;
	} found { inContext, &ioBlock, inTarget, {} };
	// The callback captures nothing and gets its state through the void pointer, so found must
	// live until ReplaceReferences has returned.
	VStmtPreprocessor preprocessor(VString(":") + inName, [](void* inData, ODBCTextReference& ioReference) -> bool {
		auto& data = *static_cast<Found*>(inData);
		data.fSource = ResolveStatementReference(data.fContext, *data.fBlock, ioReference, data.fTarget);
		return bool(data.fSource);
	}, &found);
	(void)preprocessor.ReplaceReferences();
	return preprocessor.GetReferences().size() == 1 ? found.fSource : VRefPtr<VDataSource>();
}

int16_t ClassifyBindCell(VDataSource* inSource)
{
	if (!inSource)
		return kBindRefused;
	return dynamic_cast<VDataSource_field*>(inSource) ? kBindField : kBindVariable;
}

// --- VODBCBind

VODBCBind::VODBCBind(VDBLanguageContext* inContext, VDataSource* inSource, int16_t inDirection)
	: fContext(inContext)
	, fSource(inSource)
	, fDirection(inDirection)
	, fField(dynamic_cast<VDataSource_field*>(inSource) != nullptr)
	, fKind(inSource ? inSource->GetKind(nullptr) : uBYTE(lkUndefined))
{}

bool VODBCBind::IsArray()
{
	return IsArrayKind(fKind);
}

// For an array this is the kind of an element, which is what a parameter's C and SQL types are
// chosen from; IsArray and StoreIntoTarget look at the kind of the whole target instead.
uBYTE VODBCBind::GetValueKind()
{
	return IsArrayKind(fKind) ? GetElementKindForArrayKind(fKind) : fKind;
}

// Tells how many executions the binding asks for: the records of the table's selection for a
// field, 1 for a plain variable, the element count for an array. A field without a table context
// counts as 0.
int32_t VODBCBind::GetArraySize()
{
	if (fField) {
		VDBTableContext* table = TableContextOf(fContext, fSource.Get());
		return table ? table->CountRecordsInSelection() : 0;
	}
	if (!IsArray())
		return 1;
	return Array().GetArraySize();
}

// Gives the size of the actual value at inElement, so it can differ from one execution to the
// next. An element number below 1 is read as 1. Zero means no size is known from the value, and
// BindParameters then falls back to a size for the type.
uint32_t VODBCBind::GetColumnSize(int32_t inElement)
{
	const uBYTE kind = GetValueKind();
	if (IsTextValueKind(kind)) {
		VString text;
		if (IsArray())
			Array().GetElementString(inElement > 0 ? inElement : 1, text);
		else
			fSource->GetString(text);
		return uint32_t(text.GetLength());
	}
	if (kind == lkLegacyPicture || kind == lkPicture)
		return 255;
	if (kind == lkBlob) {
		StLanguageValue cell;
		if (IsArray())
			Array().GetElementValue(inElement > 0 ? inElement : 1, *cell);
		else
			fSource->GetValue(*cell);
		// The size is read from the cell only after its kind is confirmed, because the offset has
		// a meaning for blob cells alone.
		return cell->fKind == lkBlob ? uint32_t(CellGet<int32_t>(&*cell, kBlobSizeOffset)) : 0;
	}
	return 0;
}

// Copies the current value into the parameter's buffer. A result other than 0 can be a specific
// error number from the conversion, which TransferParameters compares with kODBCErrorNoPicture, so
// it must not be flattened to 1.
int16_t VODBCBind::WriteParameterValue(VODBCParameter& ioParameter, int32_t inElement)
{
	StLanguageValue cell;
	if (IsArray()) {
		if (Array().GetElementValue(inElement > 0 ? inElement : 1, *cell) != kDsOK)
			return 1;
	} else if (fSource->GetValue(*cell) != kDsOK) {
		return 1;
	}
	return SetBlockFromLanguageValue(ioParameter, *cell, 1);
}

std::unique_ptr<VValueSingle> VODBCBind::ReadValue(int32_t inElement)
{
	VValueSingle* value = nullptr;
	const int32_t result = IsArray() ? Array().GetElementVValue(inElement > 0 ? inElement : 1, &value, false) : fSource->GetVValueCopy(value);
	// The raw pointer is adopted before the result is checked, so a value handed out along with an
	// error is freed too.
	std::unique_ptr<VValueSingle> owned(value);
	return result == kDsOK ? std::move(owned) : nullptr;
}

int32_t VODBCBind::StoreIntoTarget(const VValueSingle& inValue)
{
	StLanguageValue cell;
	// A text target takes a number, date or other value through its string form; a string goes
	// down the second branch, where no such conversion is needed.
	if (IsTextValueKind(fKind) && inValue.GetValueKind() != VK_STRING) {
		VString text;
		inValue.GetString(text);
		SetLanguageValueFromString(text, *cell);
	} else if (SetLanguageValueFromVValue(inValue, *cell) != 0) {
		return kDsWrongKind;
	}
	return fSource->SetValue(*cell, int32_t(kStoreFlags));
}

namespace {

// A date-time given to a time target: its time of day.
std::unique_ptr<VValueSingle> TimeOfDay(const VValueSingle* inValue, uBYTE inTargetKind)
{
	if (!inValue || inTargetKind != lkTime || inValue->GetValueKind() != VK_TIME)
		return nullptr;
	sWORD year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
	static_cast<const VTime*>(inValue)->GetUTCTime(year, month, day, hour, minute, second, millisecond);
	auto duration = std::make_unique<VDuration>();
	// Hours, minutes and seconds are folded into milliseconds: 13:05:30.250 gives ((13 * 60 + 5) *
	// 60 + 30) * 1000 + 250 = 47130250. The hour is widened to 64 bits first, so the whole sum is
	// computed in that width.
	duration->FromLong8(((sLONG8(hour) * 60 + minute) * 60 + second) * 1000 + millisecond);
	return duration;
}

} // namespace

int16_t VODBCBind::StoreColumnValue(const VValueSingle* inValue)
{
	// The call is repeated with the converted value, which is a duration and no longer a
	// date-time, so the recursion goes one level deep.
	if (std::unique_ptr<VValueSingle> time = TimeOfDay(inValue, GetValueKind()))
		return StoreColumnValue(time.get());
	if (fArray || IsArray()) {
		VDataSource_array& array = Array();
		const int32_t count = array.GetArraySize();
		// Arrays grow by one element per value, at the end: with 4 elements the new value goes
		// into element 5. A null still adds its element, so arrays filled from different columns
		// of one result stay equally long.
		if (array.InsertElements(count + 1, 1) != kDsOK)
			return 1;
		if (inValue && array.SetElementVValue(count + 1, *inValue) != kDsOK)
			return 1;
		return 0;
	}
	if (!inValue)
		return fSource->Clear() == kDsOK ? 0 : 1;
	return StoreIntoTarget(*inValue) == kDsOK ? 0 : 1;
}

// Makes the array accessor on first use and keeps it across rows, so that one accessor gathers all
// the elements. Code that stores through it has to call FinishLoading afterwards to flush them
// into the target.
VDataSource_array& VODBCBind::Array()
{
	if (!fArray)
		fArray = std::make_unique<VDataSource_array>(fSource.Get());
	return *fArray;
}

int16_t VODBCBind::FinishLoading()
{
	if (!fArray)
		return 0;
	const int32_t result = fArray->Flush();
	// The accessor is dropped even when the flush fails, so the next use starts again from the
	// target and not from leftover elements.
	fArray.reset();
	return result == kDsOK ? 0 : 1;
}

// Goes through StoreColumnValue, so an output parameter follows the rules of a result column: an
// array gets one more element per execution, and NULL clears a plain target.
int16_t VODBCBind::ReadParameterValue(VODBCParameter& inParameter)
{
	const std::unique_ptr<VValueSingle> value = ParameterValue(inParameter);
	return StoreColumnValue(value.get());
}

void VODBCBind::ResizeTargetArray(int32_t inSize)
{
	if (!IsArray())
		return;
	// A separate accessor is used and flushed at once, which leaves fArray unset. AddResultBinding
	// empties target arrays this way, so the first row lands in element 1.
	VDataSource_array array(fSource.Get());
	array.Resize(inSize);
	array.Flush();
}

// --- ODBCCommands

ODBCCommands::ODBCCommands(VDBLanguageContext* inContext)
	: fContext(inContext)
{}

ODBCCommands::~ODBCCommands()
{
	Logout();
}

// Finds the session held by the effective context, and makes one when inCreate is set. The
// returned pointer is borrowed: the local reference ends with the block, so the context's
// reference keeps the session alive until Drop or a replacement.
ODBCCommands* ODBCCommands::Get(VDBLanguageContext* inContext, bool inCreate)
{
	VDBLanguageContext* context = GetEffectiveLanguageContext(inContext);
	if (!context)
		return nullptr;
	auto* session = dynamic_cast<ODBCCommands*>(context->GetODBCConnection());
	if (!session && inCreate) {
		VRefPtr<ODBCCommands> made(new ODBCCommands(context), false);
		context->SetODBCConnection(made.Get());
		session = made.Get();
	}
	return session;
}

void ODBCCommands::Drop(VDBLanguageContext* inContext)
{
	if (VDBLanguageContext* context = GetEffectiveLanguageContext(inContext))
		context->SetODBCConnection(nullptr);
}

int16_t ODBCCommands::Login(const VString& inSource, const VString& inUser, const VString& inPassword)
{
	ResetErrorFlag();
	ResetResultState();
	ClearParameterState(true);
	// The old connection is closed before the new one is made, so two never exist side by side.
	// The pending options are passed to the constructor because some may matter while connecting.
	fConnection.reset();
	fConnection = std::make_unique<VODBCConnection>(fPendingOptions);
	if (fConnection->Connect(inSource, inUser, inPassword) != 0) {
		// The connection object stays after a failed login so that its diagnostics can be read.
		// The pending options stay as well and serve the next attempt.
		RaiseODBCError(kODBCErrorConnection, fConnection.get());
		return 1;
	}
	// Asynchronous mode is switched on by default where the driver has it. This comes before the
	// pending options, so a pending option 1 with the value "0" can still turn it off.
	int16_t mode = 0;
	if (SQL_SUCCEEDED(fConnection->GetAsyncMode(mode)) && mode != SQL_AM_NONE)
		SetOption(1, VString("1"));
	ApplyPendingOptions();
	return 0;
}

void ODBCCommands::Logout()
{
	ResetErrorFlag();
	fConnection.reset();
	ResetResultState();
	ClearParameterState(true);
	ClearPendingOptions();
}

void ODBCCommands::SetOption(int32_t inNumber, const VString& inValue)
{
	ResetErrorFlag();
	VODBCRecordSet* statement = GetStatement();
	if (statement && statement->IsExecuted())
		RaiseODBCError(kODBCErrorOptionWhileResult, fConnection.get());
	if (!((inNumber >= 1 && inNumber <= 5) || inNumber == 100)) {
		RaiseODBCError(kODBCErrorBadOption, fConnection.get());
		return;
	}
	// A connection object alone is not enough, as one also remains after a failed login. In that
	// state the value waits in fPendingOptions for the next Login.
	if (fConnection && fConnection->IsConnected())
		ApplyOption(inNumber, inValue);
	else
		fPendingOptions[inNumber] = inValue;
}

int16_t ODBCCommands::ApplyOption(int32_t inNumber, const VString& inValue)
{
	VODBCRecordSet* statement = GetStatement();
	if (!fConnection || !statement)
		return 1;
	// The value is text: "-30" becomes 30, and text without leading digits becomes 0, which turns
	// option 1 off.
	const int32_t number = std::abs(int32_t(std::atol(inValue.ToUTF8().c_str())));
	switch (inNumber) {
		case 1: {
			int16_t mode = 0;
			fConnection->GetAsyncMode(mode);
			const bool on = number != 0;
			// ODBC drivers offer asynchronous execution per connection or per statement, and the
			// switch must be set at the level the driver reports. With neither level the option is
			// accepted and has no effect.
			if (mode == SQL_AM_CONNECTION && fConnection->SetAsyncEnable(on)) {
				RaiseODBCError(kODBCErrorConnection, fConnection.get());
				return 1;
			}
			if (mode == SQL_AM_STATEMENT && statement->SetAsyncEnable(on)) {
				RaiseODBCError(kODBCErrorStatement, fConnection.get());
				return 1;
			}
			return 0;
		}
		case 2:
			if (statement->SetMaxRows(number)) {
				RaiseODBCError(kODBCErrorStatement, fConnection.get());
				return 1;
			}
			return 0;
		case 3:
			// One level accepting the length is enough. The statement is tried only when the
			// connection refuses, and an error is raised only when both do.
			if (fConnection->SetMaxLength(number) && statement->SetMaxLength(number)) {
				RaiseODBCError(kODBCErrorStatement, fConnection.get());
				return 1;
			}
			return 0;
		case 4:
			if (statement->SetQueryTimeout(number)) {
				RaiseODBCError(kODBCErrorStatement, fConnection.get());
				return 1;
			}
			return 0;
		case 5:
			if (fConnection->SetConnectionTimeout(number)) {
				RaiseODBCError(kODBCErrorConnection, fConnection.get());
				return 1;
			}
			return 0;
		case 100: {
			VString name = inValue;
			// The name of the connection's own character set replaces "auto" and is then matched
			// like a name given by the caller, so it too must be one of those listed. An unknown
			// name returns 1 without raising an error.
			if (name.EqualToString(VString("auto")))
				fConnection->GetCharSetName(name);
			CharSet charSet = VTC_UNKNOWN;
			if (name.EqualToString(VString("WCHAR")))
				charSet = VTC_UTF_16;
			else if (name.EqualToString(VString("UTF-8")) || name.EqualToString(VString("UTF8")))
				charSet = VTC_UTF_8;
			else if (name.EqualToString(VString("ISO-8859-1")) || name.EqualToString(VString("latin1")))
				charSet = VTC_ISO_8859_1;
			else if (name.EqualToString(VString("windows-1252")))
				charSet = VTC_Win32Ansi;
			else if (name.EqualToString(VString("US-ASCII")))
				charSet = VTC_US_ASCII;
			if (charSet == VTC_UNKNOWN)
				return 1;
			fConnection->SetCharSet(charSet);
			return 0;
		}
		default:
			return 1;
	}
}

void ODBCCommands::GetOption(int32_t inNumber, VString& outValue)
{
	outValue.Clear();
	ResetErrorFlag();
	VODBCRecordSet* statement = GetStatement();
	if (!fConnection || !statement) {
		// Before login the pending value is the option's value.
		const auto pending = fPendingOptions.find(inNumber);
		if (pending != fPendingOptions.end())
			outValue = pending->second;
		else
			RaiseODBCError(kODBCErrorNoSession, nullptr);
		return;
	}
	int32_t value = 0;
	switch (inNumber) {
		case 1: {
			int16_t mode = 0;
			fConnection->GetAsyncMode(mode);
			bool on = false;
			if (mode == SQL_AM_CONNECTION && fConnection->GetAsyncEnable(on))
				RaiseODBCError(kODBCErrorConnection, fConnection.get());
			else if (mode == SQL_AM_STATEMENT && statement->GetAsyncEnable(on))
				RaiseODBCError(kODBCErrorStatement, fConnection.get());
			value = on ? 1 : 0;
			break;
		}
		case 2:
			if (statement->GetMaxRows(value))
				RaiseODBCError(kODBCErrorStatement, fConnection.get());
			break;
		case 3:
			// Mirrors the setting of this option: the connection's value is preferred, and the
			// statement is asked only when the connection gives none.
			if (!SQL_SUCCEEDED(fConnection->GetMaxLength(value)) && statement->GetMaxLength(value))
				RaiseODBCError(kODBCErrorStatement, fConnection.get());
			break;
		case 4:
			if (statement->GetQueryTimeout(value))
				RaiseODBCError(kODBCErrorStatement, fConnection.get());
			break;
		case 5:
			if (fConnection->GetConnectionTimeout(value))
				RaiseODBCError(kODBCErrorConnection, fConnection.get());
			break;
		case 100:
			// UTF-16 and UTF-8 are reported by name. Any other character set leaves the text empty
			// at first and is then reported by its number.
			outValue = VString(fConnection->IsUTF16() ? "WCHAR" : (fConnection->GetCharSet() == VTC_UTF_8 ? "UTF-8" : ""));
			if (outValue.IsEmpty())
				outValue.AppendLong(fConnection->GetCharSet());
			return;
		default:
			return;
	}
	outValue.AppendLong(value);
}

int16_t ODBCCommands::ApplyPendingOptions()
{
	int16_t result = 0;
	// The first option that fails ends the pass, and the rest are discarded with it, since the map
	// is cleared in either case.
	for (const auto& [number, value] : fPendingOptions)
		if ((result = ApplyOption(number, value)) != 0)
			break;
	fPendingOptions.clear();
	return result;
}

int32_t ODBCCommands::GetLoginTimeout() const
{
	const auto pending = fPendingOptions.find(5);
	const int32_t seconds = pending == fPendingOptions.end() ? 0 : int32_t(std::atol(pending->second.ToUTF8().c_str()));
	// The option is in seconds and the result in milliseconds: a pending "30" gives 30000. No
	// pending value, zero or a negative one gives 15000.
	return seconds > 0 ? seconds * 1000 : 15000;
}

// Starts a new parameter list when the last one has already been used by an execution. Bindings
// cannot be cleared right after running, because LoadRow may still need them for the remaining
// elements; the flag delays that until the next parameter is set.
void ODBCCommands::ResetStaleBindings()
{
	if (fBindingsStale) {
		fParameters.clear();
		fBindingsStale = false;
		fRemainingRowSets = 0;
		fParameterCounter = 0;
		fRowsPerExecution = 0;
		fStored.clear();
	}
	ResetErrorFlag();
}

int16_t ODBCCommands::SetParameter(VDataSource* inSource, int16_t inDirection)
{
	ResetStaleBindings();
	if (!fConnection) {
		RaiseODBCError(kODBCErrorNoSession, nullptr);
		return 1;
	}
	++fParameterCounter;
	if (!inSource) {
		RaiseODBCError(kODBCErrorBadTarget, fConnection.get());
		return 1;
	}
	// Only the source and direction are kept here. The VODBCBind, which fixes the target's kind,
	// is made in ExecuteStatement, so a variable that changes kind in between is bound as it is
	// then.
	fStored[fParameterCounter] = StoredParameter { VRefPtr<VDataSource>(inSource), inDirection };
	return 0;
}

int16_t ODBCCommands::AddParameterBinding(VDataSource* inSource, int16_t inDirection)
{
	ResetStaleBindings();
	++fParameterCounter;
	if (!fConnection) {
		RaiseODBCError(kODBCErrorNoSession, nullptr);
		return 1;
	}
	if (!inSource) {
		RaiseODBCError(kODBCErrorBadTarget, fConnection.get());
		return 1;
	}
	// The map is ordered by number, and the numbering restarts with ClearParameterState, so
	// walking the map visits the parameters in the order of the statement's markers.
	fParameters[fParameterCounter] = std::make_unique<VODBCBind>(fContext, inSource, inDirection);
	return 0;
}

int16_t ODBCCommands::AddResultBinding(int32_t inColumn, VDataSource* inSource)
{
	if (!GetStatement())
		return 1;
	if (ClassifyBindCell(inSource) == kBindRefused) {
		RaiseODBCError(kODBCErrorBadTarget, fConnection.get());
		return 1;
	}
	auto bind = std::make_unique<VODBCBind>(fContext, inSource, 0);
	if (bind->IsField()) {
		VDBTableContext* table = TableContextOf(fContext, inSource);
		if (!table) {
			RaiseODBCError(kODBCErrorBadTarget, fConnection.get());
			return 1;
		}
		// A loaded row becomes one new record, so all field targets must belong to the same table.
		// The first field sets that table.
		if (fTargetTable && fTargetTable != table) {
			RaiseODBCError(kODBCErrorFieldTables, fConnection.get());
			return 1;
		}
		fTargetTable = table;
		++fFieldTargets;
	} else if (fFieldTargets) {
		RaiseODBCError(kODBCErrorVariableAfterField, fConnection.get());
		return 1;
	}
	bind->ResizeTargetArray(0);
	fResults[inColumn] = std::move(bind);
	return 0;
}

// Declares the parameters to the driver for one element. It is repeated per execution because text
// and blob sizes depend on the element. TransferParameters must follow, as the buffers are filled
// there.
int16_t ODBCCommands::BindParameters(int32_t inElement)
{
	VODBCRecordSet* statement = GetStatement();
	if (!statement)
		return 1;
	uint8_t putDataCache = 0;
	const bool wide = fConnection->IsUTF16();
	uint16_t number = 0;
	for (const auto& [key, bind] : fParameters) {
		++number;
		const uBYTE kind = bind->GetValueKind();
		const int16_t cType = KindToCType(wide, kind);
		const int16_t sqlType = KindToSQLType(wide, kind);
		// Three sizes are tried in turn: that of the value, that for the type, and finally 1. An
		// empty string with no type size is thus declared with size 1, not 0.
		uint32_t size = bind->GetColumnSize(inElement);
		if (size == 0)
			size = ParameterColumnSize(sqlType, kind);
		if (size == 0)
			size = 1;
		const bool longKind = kind == lkTextHandle || kind == lkLegacyPicture || kind == lkPicture || kind == lkTextArray || kind == lkPictureArray || kind == lkBlob || kind == lkUnicodeText
			|| kind == lkUnicodeTextArray;
		// Long values are sent in pieces during execution when the driver supports SQLPutData, and
		// bound directly otherwise. RunElementsInSets has to treat the former case apart.
		const bool atExecution = longKind && fConnection->HasFunction(SQL_API_SQLPUTDATA, putDataCache);
		if (statement->AddParameter(number, bind->GetDirection(), cType, sqlType, size, 0, atExecution ? kODBCBindLong : kODBCBindDirect) != 0) {
			RaiseODBCError(kODBCErrorStatement, fConnection.get());
			return 1;
		}
	}
	return 0;
}

// Moves values into the parameter buffers before an execution, or out of them after it. Parameters
// are counted from 1 in map order, exactly as in BindParameters, so both find the same parameter
// under the same number.
int16_t ODBCCommands::TransferParameters(bool inInput, int32_t inElement)
{
	VODBCRecordSet* statement = GetStatement();
	std::vector<VDBTableContext*> stepped;
	bool last = false;
	uint16_t number = 0;
	for (const auto& [key, bind] : fParameters) {
		++number;
		VODBCParameter* parameter = statement ? statement->GetParameter(number) : nullptr;
		if (!parameter)
			return 1;
		const int16_t direction = bind->GetDirection();
		if (inInput && (direction == SQL_PARAM_INPUT || direction == SQL_PARAM_INPUT_OUTPUT)) {
			const int16_t written = bind->WriteParameterValue(*parameter, inElement);
			if (written) {
				RaiseODBCError(written == kODBCErrorNoPicture ? kODBCErrorNoPicture : kODBCErrorStatement, fConnection.get());
				return 1;
			}
			parameter->Bind(statement->GetStatement(), kODBCBindNull);
			if (bind->IsField()) {
				// A table is noted once however many of its fields are parameters, otherwise two
				// fields would move the selection by two records per element.
				if (VDBTableContext* table = TableContextOf(fContext, bind->GetSource()); table && std::find(stepped.begin(), stepped.end(), table) == stepped.end())
					stepped.push_back(table);
				// With 3 selected records, elements 1 and 2 lead to the next record, and element 3
				// sets last so that position 0 is passed instead of a fourth record. The move
				// waits until all parameters have read the current record.
				last = last || bind->GetArraySize() == inElement;
			}
		} else if (!inInput && (direction == SQL_PARAM_INPUT_OUTPUT || direction == SQL_PARAM_OUTPUT)) {
			if (bind->ReadParameterValue(*parameter))
				return 1;
		}
	}
	// Field parameters walk the selection, a record an element.
	for (VDBTableContext* table : stepped)
		table->GoToSelectedRecord(last ? 0 : table->GetPositionInSelection() + 1, 0);
	return 0;
}

// Prepares and runs a statement. References in the text take precedence over stored parameters;
// the checks on array sizes follow, because all parameters must supply the same number of elements
// before anything is executed.
int16_t ODBCCommands::ExecuteStatement(const VString& inText, const std::vector<VRefPtr<VDataSource>>& inTargets, CommandCallBlock& ioBlock)
{
	ResetErrorFlag();
	fTargetTable = nullptr;
	VODBCRecordSet* statement = GetStatement();
	if (!statement || !fConnection->IsConnected()) {
		RaiseODBCError(kODBCErrorNoSession, nullptr);
		return 1;
	}
	if (statement->IsExecuted()) {
		RaiseODBCError(kODBCErrorResultOpen, fConnection.get());
		return 1;
	}
	statement->SetExecuteDirectly(false);

	struct Resolution {
		VDBLanguageContext* fContext;
		CommandCallBlock* fBlock;
		std::vector<VRefPtr<VDataSource>> fSources;
	} resolution { fContext, &ioBlock, {} };
	VStmtPreprocessor preprocessor(inText, [](void* inData, ODBCTextReference& ioReference) -> bool {
		auto& data = *static_cast<Resolution*>(inData);
		VRefPtr<VDataSource> source = ResolveStatementReference(data.fContext, *data.fBlock, ioReference, false);
		if (!source)
			return false;
		// Sources are gathered in the order the preprocessor meets the references, and that order
		// becomes the parameter numbering.
		data.fSources.push_back(source);
		return true;
	}, &resolution);
	preprocessor.StripComments();
	preprocessor.ReplaceReferences();
	const bool hasReferences = !resolution.fSources.empty();
	// With no parameters there is nothing to bind or repeat, so the statement may be executed
	// directly. Stored parameters have to be counted here too, since they become bindings only
	// further down.
	if (!hasReferences && fParameters.empty() && fStored.empty())
		statement->SetExecuteDirectly(true);
	if (fConnection->SetAutoCommitOn())
		return 1;
	if (statement->Prepare(preprocessor.GetOutput()) != 0) {
		RaiseODBCError(kODBCErrorStatement, fConnection.get());
		return 1;
	}
	// The old result targets are dropped only after the new text has been prepared, so a statement
	// the driver refuses leaves them in place.
	ResetResultState();
	if (inTargets.size() == 1 && fFormContext && DesignatesObjectsByVariable(inTargets[0].Get())) {
		VDBLanguageContext* formLanguage = fFormContext->GetLanguageContext() ? fFormContext->GetLanguageContext() : fContext;
		VRefPtr<VQzPointer> pointer(inTargets[0]->MakePointer(), false);
		if (pointer) {
			fListBoxTarget = VRefPtr<VFormObjectRef>(new VFormObjectRef(pointer.Get(), VString(), formLanguage), false);
			(void)FindTargetListBox();
		}
	}
	int32_t column = 0;
	if (!fListBoxTarget)
		for (const auto& target : inTargets)
			if (AddResultBinding(++column, target.Get()) != 0)
				return 1;
	if (hasReferences) {
		// Also lowers fBindingsStale. If it stayed set from the last run, AddParameterBinding
		// would wipe the list on its first call.
		ClearParameterState(true);
		for (const auto& source : resolution.fSources)
			if (AddParameterBinding(source.Get(), SQL_PARAM_INPUT) != 0)
				return 1;
	} else {
		ClearParameterState(false);
		// The stored parameters are moved out, so they serve this one execution and must be set
		// again for the next.
		const auto stored = std::move(fStored);
		fStored.clear();
		for (const auto& [number, entry] : stored)
			if (AddParameterBinding(entry.fSource.Get(), entry.fDirection) != 0)
				return 1;
	}
	bool first = true;
	for (const auto& [key, bind] : fParameters) {
		const int32_t count = bind->GetArraySize();
		// The first parameter sets the count that the others must match: arrays of 3 and 3 run
		// three times, while an array of 3 beside a plain variable, which counts as 1, is refused.
		// A count of 1 leaves fRemainingRowSets at 0, meaning a single run without element
		// stepping.
		if (first) {
			fRowsPerExecution = std::abs(count);
			fRemainingRowSets = fRowsPerExecution > 1 ? fRowsPerExecution : 0;
			first = false;
		} else if (std::abs(count) != fRowsPerExecution) {
			RaiseODBCError(kODBCErrorArraySizes, fConnection.get());
			statement->Close();
			fBindingsStale = true;
			return 1;
		}
	}
	// Input arrays without elements have nothing to send. One output or input-output parameter is
	// enough to let the statement run once, since its array can be filled by that run.
	if (fRowsPerExecution == 0 && !fParameters.empty()) {
		bool inputOnly = true;
		for (const auto& [key, bind] : fParameters)
			inputOnly = inputOnly && bind->GetDirection() == SQL_PARAM_INPUT;
		if (inputOnly) {
			RaiseODBCError(kODBCErrorEmptyArrays, fConnection.get());
			statement->Close();
			fBindingsStale = true;
			return 1;
		}
	}
	const int16_t result = RunExecutionLoop();
	// The rows loaded into fields become the table's new records, and its selection.
	if (fTargetTable)
		fTargetTable->ReduceSelection(0);
	return result;
}

// Runs the prepared statement for the elements still to do. It returns early when an execution
// yields a result, with fRemainingRowSets telling what is left; LoadRow calls it again once those
// rows are read.
int16_t ODBCCommands::RunExecutionLoop()
{
	int16_t result = 0;
	if (fRemainingRowSets > 1)
		if (VODBCRecordSet* statement = GetStatement())
			statement->StartFetchProgress(VString("Binding in progress..."), fRemainingRowSets);
	for (;;) {
		VODBCRecordSet* statement = GetStatement();
		if (!statement) {
			result = 1;
			break;
		}
		// Derives the element from what remains: with 5 elements and 3 remaining it is 5 - 3 + 1 =
		// 3. A single run uses element 1.
		const int32_t element = fRemainingRowSets ? fRowsPerExecution - fRemainingRowSets + 1 : 1;
		if (BindParameters(element) || TransferParameters(true, element)) {
			result = 1;
			break;
		}
		if (statement->Execute() != 0 || fConnection->Commit() != 0) {
			RaiseODBCError(kODBCErrorStatement, fConnection.get());
			result = 1;
			break;
		}
		TransferParameters(false, fRemainingRowSets ? element : 0);
		if (fRemainingRowSets == 0)
			break;
		// The element is counted as done before the result is looked at, so that a resumed loop
		// goes on with the next one.
		if (--fRemainingRowSets == 0 || statement->HasResult())
			break;
		if (!statement->StepFetchProgress()) {
			fRemainingRowSets = 0;
			result = 1;
			break;
		}
		// The next element runs the same prepared statement again.
		SQLFreeStmt(statement->GetStatement(), SQL_CLOSE);
		// The first element has run on its own by now, which showed that the statement gives no
		// result; the others can then be sent in groups.
		if (CanRunElementsInSets()) {
			if (RunElementsInSets()) {
				result = 1;
				break;
			}
			statement = GetStatement();
			if (fRemainingRowSets == 0 || !statement || statement->HasResult())
				break;
		}
	}
	// The progress of the executions ends with them; that of a result's rows goes on.
	if (VODBCRecordSet* statement = GetStatement(); statement && !statement->HasResult())
		statement->EndFetchProgress();
	// Output arrays are flushed on failure as well, so values from the executions that did succeed
	// reach their targets.
	for (const auto& [key, bind] : fParameters)
		bind->FinishLoading();
	if (result == 0 && fListBoxTarget)
		SetUpListBoxColumns();
	// The bindings stay usable for a resumed loop, but the next parameter set by the caller starts
	// a new list.
	fBindingsStale = true;
	return result;
}

// Sending in sets skips the step that reads parameters back, so output directions are excluded.
// Fields are excluded because their values depend on the current record of the selection.
bool ODBCCommands::CanRunElementsInSets() const
{
	for (const auto& [key, bind] : fParameters)
		if (bind->IsField() || bind->GetDirection() != SQL_PARAM_INPUT)
			return false;
	return !fParameters.empty();
}

// Sends the remaining elements in groups of up to 64. Of 200 elements, one has run before, and the
// other 199 go in groups of 64, 64, 64 and 7. Returning 0 does not mean that all are done: a
// result or a value sent in pieces hands the rest back to RunExecutionLoop.
int16_t ODBCCommands::RunElementsInSets()
{
	constexpr size_t kElementsPerCall = 64;
	std::vector<VODBCRecordSet::ParameterSet> sets;
	while (fRemainingRowSets > 0) {
		VODBCRecordSet* statement = GetStatement();
		if (!statement)
			return 1;
		sets.clear();
		bool alone = false;
		while (sets.size() < kElementsPerCall && int32_t(sets.size()) < fRemainingRowSets) {
			// The elements already gathered are added, as fRemainingRowSets falls only after they
			// have run.
			const int32_t element = fRowsPerExecution - fRemainingRowSets + 1 + int32_t(sets.size());
			if (BindParameters(element) || TransferParameters(true, element))
				return 1;
			// A value sent in pieces at execution needs the execution of its own.
			alone = !statement->AreParametersBound();
			VODBCRecordSet::ParameterSet set = statement->TakeParameters();
			// The element is left out of the group and not counted. If elements 2 to 4 of 10 were
			// gathered and 5 is such a value, the group runs, 6 remain, and the loop takes up
			// element 10 - 6 + 1 = 5 by itself.
			if (alone)
				break;
			sets.push_back(std::move(set));
		}
		if (!sets.empty()) {
			size_t done = 0;
			const int16_t failed = statement->ExecuteParameterSets(sets, done);
			// Executed elements are counted even when a later one in the group failed. A refused
			// progress step ends the run and drops what remains.
			for (size_t i = 0; i < done; ++i)
				if (--fRemainingRowSets > 0 && !statement->StepFetchProgress()) {
					fRemainingRowSets = 0;
					return 1;
				}
			if (failed) {
				RaiseODBCError(kODBCErrorStatement, fConnection.get());
				return 1;
			}
			if (statement->HasResult())
				return 0;
		}
		if (fRemainingRowSets > 0)
			SQLFreeStmt(statement->GetStatement(), SQL_CLOSE);
		if (alone)
			return 0;
	}
	return 0;
}

// Tells whether a target variable may stand for form objects. A variable of scope 0 or an array
// element may not, and is bound as a plain target.
bool DesignatesObjectsByVariable(VDataSource* inSource)
{
	auto* variable = dynamic_cast<VDataSource_variable*>(inSource);
	return variable && variable->GetScope() != 0 && !variable->IsElement();
}

std::vector<VFormGrid_Array*> FindArrayListBoxes(VFormContext* inForm, VFormObjectRef* inRef)
{
	std::vector<VFormGrid_Array*> boxes;
	if (inForm && inRef)
		for (VFormObjectIterator it(inForm, inRef); it.Current(); it.NextFormObject())
			if (auto* listBox = dynamic_cast<VFormGrid_Array*>(it.CurrentObject()))
				boxes.push_back(listBox);
	return boxes;
}

VFormGrid_Array* ODBCCommands::FindTargetListBox()
{
	if (!fListBoxTarget)
		return nullptr;
	const std::vector<VFormGrid_Array*> boxes = FindArrayListBoxes(fFormContext, fListBoxTarget.Get());
	if (!boxes.empty())
		return boxes.front();
	// Forgetting the reference makes later calls return at once and steers rows to the ordinary
	// targets.
	fListBoxTarget = nullptr;
	return nullptr;
}

void ODBCCommands::SetUpListBoxColumns()
{
	VODBCRecordSet* statement = GetStatement();
	VFormGrid_Array* listBox = statement ? FindTargetListBox() : nullptr;
	if (!listBox)
		return;
	// A statement without a result still gets one column, which ResultTitles names by its fallback
	// title.
	fListBoxColumns = statement->HasResult() ? std::max<int32_t>(1, statement->CountResultColumns()) : 1;
	fListBoxRows = 0;
	fListBoxCapacity = 0;
	const ResultTitles titles(statement);
	if (!listBox->SetResultColumnsAndRows(fListBoxColumns, 0, fListBoxTarget.Get(), &titles))
		fListBoxTarget = nullptr;
}

// Grows the arrays ahead of need so that they are not resized for every row: row 1 reserves 64,
// row 65 makes it 96, row 97 makes it 144. The capacity is noted only after the resize succeeded.
bool ODBCCommands::ReserveListBoxRows(VFormGrid_Array& ioListBox, int32_t inRow)
{
	if (inRow <= fListBoxCapacity)
		return true;
	const int32_t capacity = std::max({ inRow, int32_t(64), fListBoxCapacity + fListBoxCapacity / 2 });
	if (!ioListBox.SetResultColumnsAndRows(fListBoxColumns, capacity, fListBoxTarget.Get(), nullptr))
		return false;
	fListBoxCapacity = capacity;
	return true;
}

void ODBCCommands::FinishListBoxRows(VFormGrid_Array& ioListBox)
{
	// Cuts the reserve back to the rows loaded, so 70 rows in arrays of 96 end with 70. This comes
	// before the flush, which would otherwise pass on empty rows. A later load simply reserves
	// again.
	if (fListBoxCapacity != fListBoxRows && ioListBox.SetResultColumnsAndRows(fListBoxColumns, fListBoxRows, fListBoxTarget.Get(), nullptr))
		fListBoxCapacity = fListBoxRows;
	ioListBox.FlushResultArrays();
	bool redrawn = false;
	(void)ioListBox.SynchronizeWithData(redrawn, 0);
}

// Fetches one row and stores it in the list box or in the bound targets. The fetch that finds the
// end stores nothing and returns the outcome of the next executions instead, or 0 when none
// remain.
int16_t ODBCCommands::LoadRow(VFormGrid_Array* inListBox)
{
	ResetErrorFlag();
	VODBCRecordSet* statement = GetStatement();
	if (!statement) {
		RaiseODBCError(kODBCErrorNoSession, nullptr);
		return 1;
	}
	if (!statement->IsEndOfData() && !statement->IsExecuted())
		RaiseODBCError(kODBCErrorNothingExecuted, fConnection.get());
	if (statement->IsEndOfData() || statement->Fetch() != 0) {
		RaiseODBCError(kODBCErrorConnection, fConnection.get());
		return 1;
	}
	if (!statement->IsEndOfData()) {
		int16_t result = 0;
		// The record must exist before the columns are stored, as field targets write into the
		// current record.
		if (fTargetTable && !fTargetTable->CreateRecord(0))
			return 1;
		if (inListBox && fListBoxTarget) {
			const int32_t row = fListBoxRows + 1;
			if (!ReserveListBoxRows(*inListBox, row))
				return 1;
			// The row is counted only after its space is secured, so FinishListBoxRows never keeps
			// a row that has no storage.
			fListBoxRows = row;
			for (int32_t column = 1; column <= fListBoxColumns; ++column) {
				VValueSingle* value = statement->ReadColumnValue(uint16_t(column), false);
				if (fConnection->GetLastErrorFlag())
					result = 1;
				inListBox->SetResultCell(column, row, value, fListBoxTarget.Get(), false);
			}
			return result;
		}
		for (const auto& [column, bind] : fResults) {
			const VValueSingle* value = statement->ReadColumnValue(uint16_t(column), false);
			// A column that fails does not stop the others: the row is completed, its record is
			// still saved, and the failure is reported at the end.
			if (fConnection->GetLastErrorFlag() || bind->StoreColumnValue(value))
				result = 1;
		}
		if (fTargetTable) {
			if (fTargetTable->SaveCurrentRecord(0))
				fTargetTable->AddRecordToSelection(fTargetTable->GetCurrentRecordNumber());
			else
				result = 1;
		}
		return result;
	}
	if (fRemainingRowSets)
		return RunExecutionLoop();
	return 0;
}

// Loads up to inCount rows, or all of them when it is negative, since only a positive count goes
// down. Zero loads none. Rows are collected first and flushed to their arrays after the loop.
bool ODBCCommands::LoadRows(int32_t inCount)
{
	VFormGrid_Array* listBox = FindTargetListBox();
	bool loaded = true;
	for (VODBCRecordSet* statement = GetStatement(); statement && !statement->IsEndOfData() && loaded && inCount != 0; statement = GetStatement()) {
		loaded = LoadRow(listBox) == 0;
		if (inCount > 0)
			--inCount;
	}
	if (listBox && fListBoxTarget)
		FinishListBoxRows(*listBox);
	for (const auto& [column, bind] : fResults)
		loaded = bind->FinishLoading() == 0 && loaded;
	return loaded;
}

bool ODBCCommands::IsEndOfResult()
{
	ResetErrorFlag();
	VODBCRecordSet* statement = GetStatement();
	if (!statement) {
		RaiseODBCError(kODBCErrorNoSession, nullptr);
		// Without a session the answer is true, so a caller that loops until the end of the result
		// stops.
		return true;
	}
	return statement->IsEndOfData();
}

void ODBCCommands::CloseStatement()
{
	// The statement is looked up first but closed last. The bindings and pending options are
	// dropped even when there is no session.
	VODBCRecordSet* statement = GetStatement();
	if (!statement)
		RaiseODBCError(kODBCErrorNoSession, nullptr);
	ResetResultState();
	fParameters.clear();
	fBindingsStale = false;
	fRemainingRowSets = 0;
	fRowsPerExecution = 0;
	fStored.clear();
	ClearPendingOptions();
	if (statement)
		statement->Close();
}

void ODBCCommands::ResetResultState()
{
	fResults.clear();
	fListBoxTarget = nullptr;
	fListBoxColumns = 0;
	fListBoxRows = 0;
	fListBoxCapacity = 0;
	fFieldTargets = 0;
	fTargetTable = nullptr;
}

// With false the stored parameters survive, which ExecuteStatement needs in order to turn them
// into bindings afterwards.
void ODBCCommands::ClearParameterState(bool inStoredValues)
{
	fParameters.clear();
	fBindingsStale = false;
	fRemainingRowSets = 0;
	fParameterCounter = 0;
	fRowsPerExecution = 0;
	if (inStoredValues)
		fStored.clear();
}

int32_t ODBCCommands::GetLastError(int32_t& outNative, VString& outState, VString& outMessage)
{
	outNative = 0;
	outState.Clear();
	outMessage.Clear();
	// Only a failed command has an error to tell: a driver's notes on the probes of a statement
	// that succeeded are none.
	if (!fConnection || fConnection->GetLastErrorFlag() == 0 || !fConnection->GetLastDiagnostic(outNative, outState, outMessage))
		return 0;
	outMessage = StripDiagnosticPrefixes(outMessage);
	return kODBCErrorDiagnostic;
}
