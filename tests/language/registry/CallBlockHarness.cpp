/*
 * Builds by hand what a command receives when the interpreter calls it: parameter cells, a frame,
 * a result cell and the block tying them together. The fixture's constructor replaces the
 * harness's language root with a TypedRoot, so the process it then creates has a TypedContext,
 * whose variables tests can inspect. Tests make cells with the factory methods, pass them to Call,
 * run the code under test, then look at cells, variables or TakeErrors. Cells live until the
 * fixture is destroyed, while the block, its parameter list and the result cell are shared by
 * successive calls.
 */
#include "CallBlockHarness.h"

#include "language/datasources/VDataSource_variable.h"
#include "values/LanguageConversions.h"
#include "platform/base/VErrorContext.h"
#include "runtime/errors/VErrorQz.h"

#include <cstring>

using namespace ulmo;

namespace {

// Writes a length byte and then the characters, with no terminator: "ab" becomes 2, 'a', 'b'. The
// name may have at most 255 bytes, and the target must hold one byte more than the name.
void PascalName(const std::string& inName, uBYTE* outPascal)
{
	outPascal[0] = uBYTE(inName.size());
	std::memcpy(outPascal + 1, inName.data(), inName.size());
}

} // namespace

int32_t TypedContext::SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue, int32_t inFlags, void* inExtra1, void* inExtra2)
{
	// Recorded before the outcome is known, so refused writes appear in fWriteModes too.
	fWriteModes.push_back(inFlags);
	std::string name = Name(inReference);
	auto found = fVariables.find(name);
	// Only an existing variable of a fixed kind that meets another kind is handled here. Without
	// bit 4 in the flags the write is refused and the old value stays; with it, the value is
	// converted into the existing cell, and a failed conversion gives the same -2.
	if (found != fVariables.end() && fFixedKinds.count(name) && found->second->fKind != inValue.fKind) {
		if (!(inFlags & 4))
			return -2;
		return ConvertLanguageValue(inValue, *found->second, false, true) ? 0 : -2;
	}
	return TestContext::SetVariableValue(inScope, inReference, inOwnerID, inValue, inFlags, inExtra1, inExtra2);
}

LanguageValue* TypedContext::GetVariableCell(uint8_t, const uint8_t* inReference, uint32_t)
{
	auto found = fVariables.find(Name(inReference));
	return fKeepsCells && found != fVariables.end() ? found->second.get() : nullptr;
}

bool TypedContext::CountVariableChange(uint8_t, const uint8_t* inReference, uint32_t)
{
	// False tells the caller nothing was counted, either because cells are not handed out or
	// because no such variable exists.
	if (!fKeepsCells || fVariables.count(Name(inReference)) == 0)
		return false;
	fCountedChanges.push_back(Name(inReference));
	return true;
}

TestRecord::~TestRecord()
{
	for (auto& [number, cell] : fFields)
		ClearLanguageValue(cell);
}

LanguageValue& TestRecord::Field(int16_t inField)
{
	// The field is created on first use as undefined; later calls return the same cell with its
	// value kept. A std::map does not move its elements, so the reference survives the adding of
	// other fields.
	auto [slot, added] = fFields.try_emplace(inField);
	if (added)
		slot->second.fKind = lkUndefined;
	return slot->second;
}

int32_t TestRecord::GetFieldValue(int16_t inField, LanguageValue& outCell)
{
	// A field that Field() has not created does not exist for readers or writers: both get -1.
	auto found = fFields.find(inField);
	if (found == fFields.end())
		return -1;
	return AssignLanguageValue(found->second, outCell) ? 0 : -3;
}

int32_t TestRecord::SetFieldValue(int16_t inField, LanguageValue& ioCell, int32_t)
{
	auto found = fFields.find(inField);
	if (found == fFields.end())
		return -1;
	// Tested after the lookup, so an unknown field of a read-only record still answers -1 and not
	// -6.
	if (fReadOnly)
		return -6;
	// The store below is told to move its source, so it works on a copy and the caller's cell
	// keeps its value.
	StLanguageValue copy;
	if (!AssignLanguageValue(ioCell, copy.Get()))
		return -3;
	return StoreLanguageValue(found->second, copy.Get(), false, kStoreMove | kStoreConvert);
}

uBYTE TestRecord::GetFieldKind(int16_t inField, int16_t* outLength)
{
	auto found = fFields.find(inField);
	return found == fFields.end() ? uBYTE(lkUndefined) : GetCellKindAndLength(found->second, outLength);
}

CallBlockTest::CallBlockTest()
{
	// The root has to be in place before NewProcess, otherwise the dynamic_cast below would not
	// find a TypedContext.
	fRoot = new TypedRoot(&fHarness.fHost, nullptr);
	fHarness.fHost.SetLanguageRoot(fRoot);
	fProcess = VRefPtr<VDBLanguageContext>(fHarness.NewProcess(), false);
	fContext = dynamic_cast<TypedContext*>(fProcess.Get());
	// The running method's parameters as the interpreter keeps them: a handle of cells, $0 first.
	constexpr int32_t kCount = 3;
	fMethodCells = NewMemHandle((kCount + 1) * int32_t(sizeof(LanguageValue)));
	auto* cells = reinterpret_cast<LanguageValue*>(*fMethodCells);
	// Gives $0 as undefined and $1 to $3 as 10, 20 and 30. fMethodParameters points straight into
	// the handle's block, so those pointers hold only while the block stays where it is.
	for (int32_t i = 0; i <= kCount; ++i) {
		cells[i].fKind = i == 0 ? uBYTE(lkUndefined) : uBYTE(lkLongInteger);
		cells[i].fMode = 0;
		if (i > 0) {
			CellSet<int32_t>(&cells[i], kValueOffset, 10 * i);
			fMethodParameters.push_back(&cells[i]);
		}
	}
	fFrame = std::make_unique<calcblock>(fProcess.Get(), nullptr, kCount, reinterpret_cast<LanguageValue**>(fMethodCells));
	fResult.fKind = lkUndefined;
	fResult.fMode = 0;
	fRead.fKind = lkUndefined;
	// Starts with an empty error stack, so TakeErrors does not report what the setup raised.
	VErrorTaskContext::GetCurrent()->FlushErrors();
}

CallBlockTest::~CallBlockTest()
{
	VErrorTaskContext::GetCurrent()->FlushErrors();
	ClearLanguageValue(fResult);
	ClearLanguageValue(fRead);
	// The frame was built over the process and the method cells, so it goes before either of them.
	fFrame.reset();
	// The bound is inclusive because fMethodParameters leaves out $0: three entries mean four
	// cells to clear.
	for (int32_t i = 0; i <= int32_t(fMethodParameters.size()); ++i)
		ClearLanguageValue(reinterpret_cast<LanguageValue*>(*fMethodCells)[i]);
	DisposeMemHandle(fMethodCells);
	// The component contexts and the process hold each other until detached.
	fProcess->DetachComponentContexts();
	fProcess = nullptr;
	// The harness's own root goes back in before this one is released, so the host is not left
	// pointing at it.
	fHarness.fHost.SetLanguageRoot(fHarness.fHostRoot);
	fRoot->Release();
	// Reference cells own nothing; their payload is no value's.
	for (auto& cell : fCells)
		if (cell->fMode != kPassReference)
			ClearLanguageValue(*cell);
}

LanguageValue& CallBlockTest::NewCell(uBYTE inKind)
{
	// Each cell is allocated on its own, so references handed out earlier stay valid when the
	// vector grows.
	fCells.push_back(std::make_unique<LanguageValue>());
	LanguageValue& cell = *fCells.back();
	std::memset(&cell, 0, sizeof(cell));
	cell.fKind = inKind;
	return cell;
}

LanguageValue& CallBlockTest::Long(int32_t inValue)
{
	LanguageValue& cell = NewCell(lkLongInteger);
	CellSet<int32_t>(&cell, kValueOffset, inValue);
	return cell;
}

LanguageValue& CallBlockTest::Integer(int16_t inValue)
{
	LanguageValue& cell = NewCell(lkInteger);
	CellSet<int16_t>(&cell, kValueOffset, inValue);
	return cell;
}

LanguageValue& CallBlockTest::Real(double inValue)
{
	LanguageValue& cell = NewCell(lkReal);
	CellSet<double>(&cell, kValueOffset, inValue);
	return cell;
}

LanguageValue& CallBlockTest::Bool(bool inValue)
{
	LanguageValue& cell = NewCell(lkBoolean);
	cell.fPayload[0] = inValue ? 1 : 0;
	return cell;
}

LanguageValue& CallBlockTest::Int64(int64_t inValue)
{
	LanguageValue& cell = NewCell(lkInt64);
	CellSet<int64_t>(&cell, kValueOffset, inValue);
	return cell;
}

LanguageValue& CallBlockTest::Text(const char* inUTF8)
{
	// The kind given here is provisional; SetLanguageValueFromString sets the text.
	LanguageValue& cell = NewCell(lkUndefined);
	SetLanguageValueFromString(VString(inUTF8), cell);
	return cell;
}

LanguageValue& CallBlockTest::Pascal(const char* inMac)
{
	LanguageValue& cell = NewCell(lkPascalText);
	PascalName(inMac, cell.fPayload);
	return cell;
}

LanguageValue& CallBlockTest::Date(int16_t inDay, int16_t inMonth, int16_t inYear)
{
	LanguageValue& cell = NewCell(lkDate);
	CellSet<int16_t>(&cell, kDateDayOffset, inDay);
	CellSet<int16_t>(&cell, kDateMonthOffset, inMonth);
	CellSet<int16_t>(&cell, kDateYearOffset, inYear);
	return cell;
}

LanguageValue& CallBlockTest::Time(int32_t inSeconds)
{
	LanguageValue& cell = NewCell(lkTime);
	CellSet<int32_t>(&cell, kValueOffset, inSeconds);
	return cell;
}

LanguageValue& CallBlockTest::Blob(const std::string& inBytes)
{
	LanguageValue& cell = NewCell(lkBlob);
	// An empty blob is a null handle with size 0, not a handle to an empty block.
	MemHandle handle = inBytes.empty() ? nullptr : NewMemHandle(int32_t(inBytes.size()));
	if (handle)
		std::memcpy(*handle, inBytes.data(), inBytes.size());
	CellSet<int32_t>(&cell, kBlobSizeOffset, int32_t(inBytes.size()));
	SetCellHandle(cell, kBlobHandleOffset, handle);
	return cell;
}

LanguageValue& CallBlockTest::Temporary(LanguageValue& ioCell)
{
	ioCell.fMode = kPassWritableTemporary;
	return ioCell;
}

LanguageValue& CallBlockTest::Var(const std::string& inName, const LanguageValue& inValue, bool inFixedKind)
{
	uBYTE name[256];
	PascalName(inName, name);
	fContext->fVariables.erase(inName);
	// The qualified call bypasses TypedContext's override: setting up a variable leaves no entry
	// in fWriteModes and is not held to a fixed kind.
	fContext->TestContext::SetVariableValue(1, name, 0, inValue, 0, nullptr, nullptr);
	if (inFixedKind)
		fContext->fFixedKinds.insert(inName);
	return VarRef(inName);
}

LanguageValue& CallBlockTest::VarRef(const std::string& inName, uint8_t inScope, int32_t inElement, int32_t inColumn)
{
	uBYTE name[256];
	PascalName(inName, name);
	LanguageValue& cell = NewCell(lkUndefined);
	MakeVariableReferenceCell(cell, inScope, 0, name, inElement, inColumn);
	return cell;
}

const LanguageValue& CallBlockTest::VarValue(const std::string& inName)
{
	// One cell serves all reads, so the returned reference shows the next variable after another
	// call. Copy the value to compare two variables.
	ClearLanguageValue(fRead);
	auto found = fContext->fVariables.find(inName);
	if (found != fContext->fVariables.end())
		AssignLanguageValue(*found->second, fRead);
	return fRead;
}

LanguageValue& CallBlockTest::ParamRef(int16_t inNumber)
{
	LanguageValue& cell = NewCell(lkUndefined);
	MakeParameterReferenceCell(cell, inNumber);
	return cell;
}

CommandCallBlock& CallBlockTest::Call(std::vector<LanguageValue*> inParameters, int32_t inCommand)
{
	// The block points into fParameters, so the list must be stored before data() is taken. A
	// second Call rewrites the same fBlock, and a reference kept from the first then shows the new
	// parameters. fResult is not cleared between calls.
	fParameters = std::move(inParameters);
	fBlock = CommandCallBlock();
	fBlock.result = &fResult;
	fBlock.frame = fFrame.get();
	fBlock.params = fParameters.data();
	fBlock.count = int32_t(fParameters.size());
	fBlock.commandNumber = inCommand;
	return fBlock;
}

std::vector<int32_t> CallBlockTest::TakeErrors()
{
	std::vector<int32_t> numbers;
	VErrorContext* errors = VErrorTaskContext::GetCurrent()->GetContext();
	// Only errors of the runtime's own component are reported, but the flush below drops the
	// others as well.
	for (const auto& error : errors->GetErrorStack())
		if (error->GetComponentSignature() == kCOMPONENT_QZRT)
			numbers.push_back(error->GetErrorNumber());
	errors->Flush();
	return numbers;
}

std::string PascalText(const uBYTE* inPascal)
{
	return std::string(reinterpret_cast<const char*>(inPascal + 1), inPascal[0]);
}

std::string BlockCellText(const LanguageValue& inCell)
{
	VString text;
	if (!LanguageValueToString(inCell, text))
		return "<no text>";
	return text.ToUTF8();
}
