/*
 * Gives command bodies their access to parameters, databases and errors. Parameters arrive as
 * cells that either hold a value or refer to a field, variable, method parameter, operator or
 * token range; the Make functions write the references, and GetParamDataSource turns a cell into a
 * source to read or write through. Whole variables have a shorter road, which finds the variable's
 * record directly and keeps it in the call block for the next question. The calling frame supplies
 * the language context and the database, and most helpers accept a block without one. The two
 * command tables are shared by all threads and guarded by one mutex.
 */
#include "language/registry/CommandCallBlock.h"
#include "language/registry/DirectBodies.h"
#include "language/registry/ParamVariables.h"

#include "database/access/StructureAccess.h"
#include "database/application/VQzDatabase.h"
#include "language/datasources/VDataSource_field.h"
#include "language/datasources/VDataSource_parameter.h"
#include "language/datasources/VDataSource_value.h"
#include "language/datasources/VDataSource_variable.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/objects/VQzVariables.h"
#include "language/parser/ILanguageCatalog.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VTask.h"
#include "platform/base/VValueBag.h"
#include "runtime/errors/ErrorRaisers.h"

#include <cstdlib>
#include <mutex>
#include <new>

using namespace ulmo;

namespace {

std::mutex sTablesMutex;
// Index 0 is the cooperative table, index 1 the preemptive one.
LanguageCommandTable sTables[2];

// Message 110 of list 91 is the default text of a failed parameter operation.
constexpr int32_t kDefaultTextIndex = 110;

VDBLanguageContext* ContextOf(const calcblock* inFrame)
{
	return inFrame ? inFrame->GetLanguageContext() : nullptr;
}

uint8_t PassingMode(const LanguageValue& inCell)
{
	return inCell.fMode;
}

// Picks the error by what was expected, not by what was found. Array kinds without a case of their
// own share the general array error.
int32_t TypeMismatchError(uint8_t inExpectedKind)
{
	switch (inExpectedKind) {
		case lkPascalText:
		case lkTextHandle:
		case lkFixedPascalText:
		case lkUnicodeText: return kErrorTextExpected;
		case lkReal:
		case lkInteger:
		case lkLongInteger: return kErrorNumberExpected;
		case lkLegacyPicture:
		case lkPicture: return kErrorPictureExpected;
		case lkDate: return kErrorDateExpected;
		case lkBoolean: return kErrorBooleanExpected;
		case lkRealArray:
		case lkIntegerArray:
		case lkLongArray: return kErrorNumericArrayExpected;
		case lkPointerRecordArray:
		case lkPointerArray: return kErrorPointerArrayExpected;
		default: return IsArrayKind(inExpectedKind) ? kErrorArrayKindMismatch : kErrorWrongKind;
	}
}

// The table a field reference reaches and its last field number; false when a step fails.
bool ResolveFieldReferenceCell(const calcblock& inFrame, const LanguageValue& inCell, VDBQzTableProxy** outTable, sWORD* outField)
{
	sWORD field = CellGet<int16_t>(&inCell, kFieldReferenceFieldOffset);
	sWORD tableNumber = CellGet<int16_t>(&inCell, kFieldReferenceTableOffset);
	sWORD steps = CellGet<int16_t>(&inCell, kFieldReferenceStepsOffset);
	VDBQzTableProxy* table = nullptr;
	// Table number 0 stands for the frame's default table. A negative number, or one above
	// CountTables, leaves the table null and fails below.
	if (tableNumber == 0)
		table = inFrame.GetDefaultTable();
	else if (tableNumber >= 1 && tableNumber <= CountTables())
		table = GetTableProxy(tableNumber);
	// The step count is checked before the walk because it decides how far into the cell the path
	// is read.
	if (!table || steps < 0 || steps > kMaxFieldReferenceSteps)
		return false;
	// Each step goes through a subtable field into its storage, then takes the next field from the
	// path. Table 1, field 3, one step with path value 2 ends at field 2 of the storage behind
	// field 3. The outputs are written only when the whole walk succeeds.
	for (sWORD i = 0; i < steps; ++i) {
		if (!IsSubtableField(table, field))
			return false;
		table = GetSubtableProxy(table, field);
		if (!table)
			return false;
		field = CellGet<int16_t>(&inCell, kFieldReferencePathOffset + 2 * i);
	}
	*outTable = table;
	*outField = field;
	return true;
}

void GetCommandName(int32_t inNumber, VString& outName)
{
	outName.Clear();
	if (ILanguageCatalog* catalog = GetProgramLanguageCatalog())
		catalog->GetCommandName(inNumber, outName);
}

// inNumber is the error's number; the command's own number comes from the block and only serves to
// look up the name put in the message. Without a catalogue the name is empty, and the result is
// null when memory runs out.
VErrorBase* NewNamedCommandError(int32_t inNumber, const CommandCallBlock& inBlock)
{
	VValueBag bag;
	VString name;
	GetCommandName(inBlock.commandNumber, name);
	bag.SetString("command_name", name);
	return new (std::nothrow) VErrorQz_generic(MakeLanguageError(inNumber), VString(), VString(), &bag);
}

} // namespace

// Returns a copy made under the lock, so a later change of tables does not alter what the caller
// holds.
LanguageCommandTable GetLanguageCommandTable(bool inPreemptive)
{
	std::lock_guard<std::mutex> lock(sTablesMutex);
	return sTables[inPreemptive ? 1 : 0];
}

void SetLanguageCommandTables(const LanguageCommandTable& inCooperative, const LanguageCommandTable& inPreemptive)
{
	std::lock_guard<std::mutex> lock(sTablesMutex);
	sTables[0] = inCooperative;
	sTables[1] = inPreemptive;
	// Done with the lock still held, so whoever gets the new tables from the getter finds the
	// epoch already moved. Nothing called from here may ask for the same mutex, as std::mutex
	// can't be locked twice by one thread.
	MoveDirectRoadsEpoch();
}

void MakeFieldReferenceCell(LanguageValue& outCell, int16_t inTable, int16_t inField, int16_t inStepCount, const int16_t* inSteps)
{
	// A count beyond the limit is cut, not refused, which keeps the writes within the path.
	// inSteps isn't read when the count is 0 or less.
	inStepCount = int16_t(std::clamp<int>(inStepCount, 0, kMaxFieldReferenceSteps));
	outCell.fKind = kFieldReference;
	outCell.fMode = kPassReference;
	CellSet<int16_t>(&outCell, kFieldReferenceFieldOffset, inField);
	CellSet<int16_t>(&outCell, kFieldReferenceTableOffset, inTable);
	CellSet<int16_t>(&outCell, kFieldReferenceStepsOffset, inStepCount);
	for (int i = 0; i < inStepCount; ++i)
		CellSet<int16_t>(&outCell, kFieldReferencePathOffset + 2 * i, inSteps[i]);
}

void MakeParameterReferenceCell(LanguageValue& outCell, int16_t inNumber)
{
	outCell.fKind = kMethodParameterReference;
	outCell.fMode = kPassReference;
	CellSet<int16_t>(&outCell, kValueOffset, inNumber);
}

void MakeOperatorReferenceCell(LanguageValue& outCell, uint8_t inOperatorCode)
{
	outCell.fKind = kOperatorReference;
	outCell.fMode = kPassReference;
	CellBytes(outCell)[kOperatorCodeOffset] = inOperatorCode;
}

// Stores the handle as given. ReleaseParameterCell doesn't clear reference cells, so the tokens
// stay with their owner.
void MakeTokenRangeCell(LanguageValue& outCell, MemHandle inTokens, int32_t inStart)
{
	outCell.fKind = kTokenRangeReference;
	outCell.fMode = kPassReference;
	SetCellHandle(outCell, kTokenRangeHandleOffset, inTokens);
	CellSet<int32_t>(&outCell, kTokenRangeStartOffset, inStart);
}

// The outputs are set only when the cell is a token range passed by reference.
bool GetTokenRangeCell(const LanguageValue& inCell, MemHandle* outTokens, int32_t* outStart)
{
	if (inCell.fKind != kTokenRangeReference || PassingMode(inCell) != kPassReference)
		return false;
	*outTokens = GetCellHandle(inCell, kTokenRangeHandleOffset);
	*outStart = CellGet<int32_t>(&inCell, kTokenRangeStartOffset);
	return true;
}

bool IsReferenceCell(const LanguageValue& inCell)
{
	return PassingMode(inCell) == kPassReference;
}

void ReleaseParameterCell(LanguageValue& ioCell)
{
	// A reference only points at something held elsewhere, so just a cell with its own value is
	// cleared. The mode must be tested before it is overwritten below.
	if (PassingMode(ioCell) != kPassReference)
		ClearLanguageValue(ioCell);
	ioCell.fKind = lkUndefined;
	ioCell.fMode = kPassLiteral;
}

VError RaiseCommandError(int32_t inCode, CommandCallBlock& ioBlock)
{
	return ThrowSyntaxError(ContextOf(ioBlock.frame), inCode, 0);
}

// Returns a new source that the caller must release, or null when the parameter is absent, can't
// be resolved, or is asked for writing but can't be written.
VDataSource* GetParamDataSource(CommandCallBlock& ioBlock, int32_t inNumber, bool inForReading)
{
	if (inNumber < 1 || inNumber > ioBlock.count || !ioBlock.params || !ioBlock.params[inNumber - 1])
		return nullptr;
	LanguageValue& cell = *ioBlock.params[inNumber - 1];
	calcblock* frame = ioBlock.frame;
	VDBLanguageContext* context = ContextOf(frame);
	uint32_t flags = (context ? context->GetDataSourceModeFlags() : 0) | VDataSource::kConvert;
	switch (PassingMode(cell)) {
		case kPassReference:
			switch (cell.fKind) {
				case kFieldReference: {
					VDBQzTableProxy* table = nullptr;
					sWORD field = 0;
					if (!frame || !ResolveFieldReferenceCell(*frame, cell, &table, &field))
						return nullptr;
					VFieldRecordAccess* record = RetainFieldRecordAccess(frame->GetDatabaseContext(), table);
					if (!record)
						return nullptr;
					VDataSource* source = new VDataSource_field(record, field, flags, table);
					// The source is built by now, so the count retained above is given back; the
					// early return just before has no record to release.
					record->Release();
					return source;
				}
				case kLocalVariableReference:
				case kVariableReference:
					return context ? new VDataSource_variable_link(context, cell, flags) : nullptr;
				case kMethodParameterReference: {
					// The number may be stored negative, and its absolute value is used. Widening
					// to 32 bits first lets -32768 become 32768 instead of overflowing.
					int32_t number = std::abs(int32_t(CellGet<int16_t>(&cell, kValueOffset)));
					if (!frame || !frame->GetParameters() || number > frame->GetParameterCount())
						return nullptr;
					return new VDataSource_parameter(frame, number, flags);
				}
				default:
					return nullptr;
			}
		case kPassWritableTemporary:
			if (!inForReading) {
				// A temporary can be taken for writing once. The cell becomes a literal here, so a
				// second request for writing gets null while one for reading still gets a constant
				// source.
				cell.fMode = kPassLiteral;
				return new VDataSource_value(cell, true, flags);
			}
			return new VDataSource_const_value(cell, flags);
		default:
			// Plain values can be read but not written.
			return inForReading ? new VDataSource_const_value(cell, flags) : nullptr;
	}
}

namespace {

// The bytes of the variable reference parameter N is, or null.
const uBYTE* VariableReferenceBytes(const CommandCallBlock& inBlock, int32_t inNumber)
{
	if (inNumber < 1 || inNumber > inBlock.count || !inBlock.params || !inBlock.params[inNumber - 1])
		return nullptr;
	const LanguageValue& cell = *inBlock.params[inNumber - 1];
	if (PassingMode(cell) != kPassReference || (cell.fKind != kLocalVariableReference && cell.fKind != kVariableReference))
		return nullptr;
	const uBYTE* bytes = CellBytes(cell);
	// The name is stored with its length in the first byte; a length above the limit marks a cell
	// that must not be used as a variable name.
	return bytes[kVariableNameOffset] > kMaxVariableNameLength ? nullptr : bytes;
}

} // namespace

// A negative element index means the whole variable. A reference to an array element, index 0 or
// higher, is refused here, and FindParamVariable must be used for it.
bool FindWholeParamVariable(CommandCallBlock& ioBlock, int32_t inNumber, CommandParamVariable& outFound)
{
	const uBYTE* bytes = VariableReferenceBytes(ioBlock, inNumber);
	if (!bytes || CellGet<int32_t>(bytes, kVariableElementOffset) >= 0)
		return false;
	int32_t element = -1;
	int32_t column = -1;
	return FindParamVariable(ioBlock, inNumber, outFound, element, column);
}

// Finds the variable's record and says which part is meant: element and column are -1 for a whole
// variable, and the column is read only with an element. Both are set even when the variable
// itself is then not found.
bool FindParamVariable(CommandCallBlock& ioBlock, int32_t inNumber, CommandParamVariable& outFound, int32_t& outElement, int32_t& outColumn)
{
	const uBYTE* bytes = VariableReferenceBytes(ioBlock, inNumber);
	if (!bytes)
		return false;
	outElement = CellGet<int32_t>(bytes, kVariableElementOffset);
	outColumn = outElement >= 0 ? CellGet<int32_t>(bytes, kVariableColumnOffset) : -1;
	// The block may keep one found record per parameter. It is good only while its table's
	// generation is unchanged: a record kept at generation 5 is looked up again once the table is
	// at 6, and the slot is refilled below. The index is in range because VariableReferenceBytes
	// has checked the number.
	if (ioBlock.variables) {
		const CommandParamVariable& kept = ioBlock.variables[inNumber - 1];
		if (kept.fVariable && kept.fTable->GetGeneration() == kept.fGeneration) {
			outFound = kept;
			return true;
		}
	}
	VDBLanguageContext* context = ContextOf(ioBlock.frame);
	if (!context || !context->FindVariableRecordFor(bytes[kVariableScopeOffset], bytes + kVariableNameOffset, CellGet<uint32_t>(bytes, kVariableOwnerOffset), outFound))
		return false;
	if (ioBlock.variables)
		ioBlock.variables[inNumber - 1] = outFound;
	return true;
}

// Tries the cheapest way first: the cell itself for a value, then a whole variable where it
// stands, and a data source only for what is left. Gives lkUndefined for an absent parameter or
// one no source can be made for.
uint8_t GetParamKind(CommandCallBlock& ioBlock, int32_t inNumber)
{
	if (inNumber < 1 || inNumber > ioBlock.count || !ioBlock.params || !ioBlock.params[inNumber - 1])
		return lkUndefined;
	const LanguageValue& cell = *ioBlock.params[inNumber - 1];
	if (PassingMode(cell) != kPassReference)
		return cell.fKind;
	// A variable kept in a table is read where it stands: no source, no copy of its value.
	if (const CommandParamVariable* held = HeldWholeParamVariable(ioBlock, inNumber))
		return held->fVariable->GetCell().fKind;
	if (CommandParamVariable found; FindWholeParamVariable(ioBlock, inNumber, found))
		return GetCellKindAndLength(found.fVariable->GetCell(), nullptr);
	// Fields, method parameters and array elements end up here, as do variables that were not
	// found.
	VDataSource* source = GetParamDataSource(ioBlock, inNumber, true);
	if (!source)
		return lkUndefined;
	uint8_t kind = source->GetKind(nullptr);
	source->Release();
	return kind;
}

// Returns true only for kDsOK; in every other case it returns false, with an error raised or one
// already pending. The expected kind matters only for kDsWrongKind, and the text index only for
// the memory and general failures, where 0 selects the default text.
bool ReportDataSourceError(calcblock* inFrame, int32_t inResultCode, uint8_t inExpectedKind, int32_t inTextIndex)
{
	if (inResultCode == kDsOK)
		return true;
	VDBLanguageContext* context = ContextOf(inFrame);
	int32_t textIndex = inTextIndex == 0 ? kDefaultTextIndex : inTextIndex;
	switch (inResultCode) {
		case kDsNoValue: ThrowSyntaxError(context, kErrorInvalidExpression, 0); break;
		case kDsWrongKind: ThrowSyntaxError(context, TypeMismatchError(inExpectedKind), 0); break;
		case kDsNoMemory: ThrowLanguageError(context, textIndex, kErrorMemoryFull); break;
		case kDsBadArgument: ThrowSyntaxError(context, kErrorInvalidArgument, 0); break;
		case kDsNotWritable: ThrowSyntaxError(context, kErrorNotAssignable, 0); break;
		case kDsOutOfRange: ThrowSyntaxError(context, kErrorOutOfRange, 0); break;
		default:
			// An error already set on the task says more than the general one, so the general one
			// is raised only when there is none.
			if (GetLastTaskError() == 0)
				ThrowLanguageError(context, textIndex, kErrorOtherFailure);
			break;
	}
	return false;
}

// Code running outside a task gets VE_OK.
VError GetLastTaskError()
{
	VTask* task = VTask::GetCurrent();
	return task ? task->GetLastError() : VE_OK;
}

// Without a context the command is not run and 0 is returned. Otherwise the result is the
// context's error code as it stands after the call.
int16_t ExecuteCommandBlock(CommandCallBlock& ioBlock)
{
	VDBLanguageContext* context = ContextOf(ioBlock.frame);
	if (!context)
		return 0;
	context->CallCommand(ioBlock);
	return context->GetLanguageErrorCode();
}

void EmptyCommandBody(CommandCallBlock&)
{
}

// Null when the frame is absent or has no database, so callers must test it.
VQzDatabase* GetCommandApplicationDatabase(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr;
	return database ? database->GetApplication() : nullptr;
}

VQzDatabase* GetCommandStructureDatabase(const CommandCallBlock& inBlock)
{
	VQzDatabase* database = inBlock.frame ? inBlock.frame->GetDatabase() : nullptr;
	// With no database, or in the internal dialogs, structure commands work on the host database.
	if (!database || database->IsInternalDialogs())
		return VQzDatabase::GetHostDatabase();
	// A component opened to structure commands works on the application's structure; a component
	// that isn't, like an ordinary database, works on its own.
	return database->IsComponent() && database->IsOpenToStructureCommands() ? database->GetApplication() : database;
}

bool IsCommandDatabaseRemote(CommandCallBlock& ioBlock)
{
	VQzDatabase* application = GetCommandApplicationDatabase(ioBlock);
	// A missing application database counts as not remote.
	return application && application->IsApplicationRemote();
}

// On false the error naming the command has already been pushed, so the command body has only to
// stop. A call without a database is let through.
bool CheckCommandAllowedInComponent(CommandCallBlock& ioBlock)
{
	VQzDatabase* database = ioBlock.frame ? ioBlock.frame->GetDatabase() : nullptr;
	if (!database || !database->IsComponent() || database->IsOpenToStructureCommands())
		return true;
	PushRuntimeError(nullptr, NewNamedCommandError(kErrorNotInComponent, ioBlock), false);
	return false;
}

// Follows the same contract as the component check: true lets the command go on, false means the
// error is already pushed.
bool CheckCommandNotRemote(CommandCallBlock& ioBlock)
{
	if (!IsCommandDatabaseRemote(ioBlock))
		return true;
	PushRuntimeError(ContextOf(ioBlock.frame), NewNamedCommandError(kErrorNotOnRemote, ioBlock), false);
	return false;
}
