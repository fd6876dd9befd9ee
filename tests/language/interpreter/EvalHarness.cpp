/*
 * Runs short pieces of language text against a small fake environment and keeps what happened for
 * the tests to check. The harness constructor installs a command table, a catalog, a code
 * database, a syntax provider and a method runner, then makes a context whose variables live in a
 * map. Evaluate and Execute turn text into tokens and run them through a calculLink, and the
 * commands and methods called on the way come back to the harness through sCurrent. These services
 * are process-wide, so one harness should live at a time, and its destructor takes them out again.
 */
#include "support/LanguageServiceDoubles.h"
#include "EvalHarness.h"

#include "language/context/VDBLanguageContext_modeinterp.h"
#include "language/interpreter/EvaluateError.h"
#include "language/interpreter/calculLink.h"
#include "language/parser/ICodeDatabase.h"
#include "values/LanguageConversions.h"
#include "platform/base/VErrorContext.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ulmo;

namespace {

// The handlers and the method runner are given no harness, so they find it here. While it is null,
// commands do nothing and methods answer kErrorNoMethod.
EvalHarness* sCurrent = nullptr;

// Commands of the tests, by number.
const char* const kSyntaxLines[] = {
	"L <== test_sum : 1 : L ; L'", // 1
	"test_show : 1 : a", // 2
	"E <== test_echo : 1 : E", // 3
	"test_var : 1 : V ; e'", // 4
	"test_none : 1 : X", // 5
	"test_compare : 1 : L ; > | < ; L", // 6
	"test_list : 1 : L ; { a }", // 7
	"test_bare : 1 : ", // 8
	"test_raw : 1 : Z", // 9
	"B <== test_date : 1 : D | B", // 10
	"test_star : 1 : L ; L' | *' ; a' | *'", // 11
	"test_pairs : 1 : L ; a ; { v | a ; v | E }", // 12
	"test_order : 1 : v ; { v | > | < }", // 13
	"test_rest : 1 : a ; L ; { E | * }", // 14
	"test_named : 1 : L ; { a ; E }", // 15
};
// A command's number is its place in the list plus one, and this count sizes the handler table
// too. New lines belong at the end, because inserting one renumbers those after it.
constexpr int32_t kCommandCount = int32_t(sizeof(kSyntaxLines) / sizeof(kSyntaxLines[0]));
// Callers get raw pointers into these buffers, so the buffers stay here once built. Adding to a
// std::map does not move its other entries, so pointers given out earlier stay good.
std::map<int32_t, VSyntaxBuffer> sBuffers;

// Analyses a command's syntax line the first time it is asked for and answers from sBuffers
// afterwards. A line that fails to analyse is not stored, so the next request tries it again.
bool ProvideSyntax(int32_t inCommand, const uBYTE** outBuffer, int32_t* outSize, bool* outAvailable)
{
	if (inCommand < 1 || inCommand > kCommandCount)
		return false;
	auto found = sBuffers.find(inCommand);
	if (found == sBuffers.end()) {
		VListSyntaxAnalyser analyser;
		VSyntaxBuffer buffer;
		VString name;
		int32_t theme = 0;
		if (!analyser.AnalyseSyntax(VString(kSyntaxLines[inCommand - 1]), buffer, name, theme))
			return false;
		found = sBuffers.emplace(inCommand, std::move(buffer)).first;
	}
	*outBuffer = static_cast<const uBYTE*>(found->second.GetDataPtr());
	*outSize = int32_t(found->second.GetDataSize());
	*outAvailable = true;
	return true;
}

VCommandSyntaxDouble sEvalSyntax{ &ProvideSyntax };

// Serves every command number. A body registered in fBodies replaces the default behaviour
// entirely, and such a call is not added to fCalls.
void RecordCall(CommandCallBlock& ioBlock)
{
	if (!sCurrent)
		return;
	auto own = sCurrent->fBodies.find(ioBlock.commandNumber);
	if (own != sCurrent->fBodies.end()) {
		own->second(ioBlock);
		return;
	}
	RecordedCall call;
	call.fCommand = ioBlock.commandNumber;
	for (int32_t i = 0; i < ioBlock.count; ++i) {
		const LanguageValue* cell = ioBlock.params[i];
		// A cell of mode 1 is told apart by adding 256 to its kind, so kind 5 is recorded as 261.
		// The empty text keeps fKinds and fTexts at the same length, one entry for each parameter.
		if (cell->fMode == 1) {
			call.fKinds.push_back(256 + cell->fKind);
			call.fTexts.emplace_back();
		} else {
			call.fKinds.push_back(cell->fKind);
			call.fTexts.push_back(CellText(*cell));
		}
	}
	sCurrent->fCalls.push_back(call);
	if (ioBlock.commandNumber == 3 && ioBlock.count > 0)
		AssignLanguageValue(*ioBlock.params[0], *ioBlock.result);
	if (ioBlock.commandNumber == 1) {
		int32_t sum = 0;
		for (int32_t i = 0; i < ioBlock.count; ++i) {
			// Starts at 0 so that a parameter whose conversion writes nothing adds nothing to the
			// sum.
			int32_t value = 0;
			LanguageValueToLong(*ioBlock.params[i], &value, false);
			sum += value;
		}
		ioBlock.result->fKind = lkLongInteger;
		CellSet<int32_t>(ioBlock.result, 2, sum);
	}
}

LanguageCommandProc sHandlers[kCommandCount];

// Looks the method up by its UTF-8 name in fMethods. A name known to the code database but given
// no body there still answers kErrorNoMethod.
int16_t RunMethod(const ProjectMethodCall& inCall)
{
	if (!sCurrent)
		return kErrorNoMethod;
	auto found = sCurrent->fMethods.find(inCall.fName->ToUTF8());
	if (found == sCurrent->fMethods.end())
		return kErrorNoMethod;
	return found->second(inCall.fCount, *inCall.fCells);
}

class VEvalMethodRunner final : public IProjectMethodRunner {
public:
	int16_t RunProjectMethod(const ProjectMethodCall& inCall) override { return RunMethod(inCall); }
};
VEvalMethodRunner sEvalRunner;

LanguageCommandTable sSavedCooperative;
LanguageCommandTable sSavedPreemptive;

} // namespace

VDBLanguageContext* EvalTestRoot::NewContext(VDBBaseContext* inBaseContext, VDBLanguageContext* inHostContext)
{
	return new EvalTestContext(this, inBaseContext, inHostContext);
}

// Builds the map key from the scope digit and the name's bytes, whose count is the first byte of
// the Pascal string. A name "a" gives "0a", "1a" or "2a", so equal names in different scopes stay
// apart.
std::string EvalTestContext::Key(uint8_t inScope, const uint8_t* inPascalName)
{
	return std::string(1, char('0' + inScope)) + std::string(reinterpret_cast<const char*>(inPascalName + 1), inPascalName[0]);
}

void EvalTestContext::VisitReachableVariables(Visitor inVisit, void* inData)
{
	// Indexed by the key's scope digit, which turns "2x" back into "<>x" and "0x" into "$x".
	static const char* const kPrefixes[] = { "$", "", "<>" };
	for (const auto& [key, variable] : fVariables)
		inVisit(inData, VString((kPrefixes[key[0] - '0'] + key.substr(1)).c_str()), variable.fCell);
}

EvalTestContext::~EvalTestContext()
{
	for (auto& variable : fVariables)
		ClearLanguageValue(variable.second.fCell);
}

bool EvalTestContext::GetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t, LanguageValue& outResult, bool& outDeclared, void*, void*)
{
	auto found = fVariables.find(Key(inScope, inReference));
	if (found == fVariables.end()) {
		outResult.fKind = lkUndefined;
		outDeclared = false;
		return false;
	}
	CopyLanguageValue(found->second.fCell, outResult);
	outDeclared = found->second.fDeclared;
	return true;
}

int32_t EvalTestContext::SetVariableValue(uint8_t inScope, const uint8_t* inReference, uint32_t, const LanguageValue& inValue, int32_t, void*, void*)
{
	Variable& variable = fVariables[Key(inScope, inReference)];
	LanguageValue copy;
	copy.fKind = lkUndefined;
	// The new value is built before the old one is cleared, so a variable can be assigned from its
	// own cell, and a failed assignment returns -3 with the old value still in place.
	if (!AssignLanguageValue(inValue, copy))
		return -3;
	ClearLanguageValue(variable.fCell);
	CopyLanguageValue(copy, variable.fCell);
	return 0;
}

int32_t EvalTestContext::AssignVariable(uint8_t inScope, const uint8_t* inReference, uint32_t inOwnerID, const LanguageValue& inValue)
{
	return SetVariableValue(inScope, inReference, inOwnerID, inValue, 0, nullptr, nullptr);
}

// Gives the cell inside the map itself, so writing through the pointer changes the variable. An
// unknown name gives null and is not created.
LanguageValue* EvalTestContext::GetVariableCell(uint8_t inScope, const uint8_t* inReference, uint32_t)
{
	auto found = fVariables.find(Key(inScope, inReference));
	return found == fVariables.end() ? nullptr : &found->second.fCell;
}

// Marks only a variable that already exists. An unknown name returns false and adds no entry.
bool EvalTestContext::MarkVariable(uint8_t inScope, const uint8_t* inPascalName)
{
	auto found = fVariables.find(Key(inScope, inPascalName));
	if (found == fVariables.end())
		return false;
	found->second.fDeclared = true;
	return true;
}

int16_t EvalTestContext::EvaluateFormula(calcblock& ioFrame, MemHandle inTokens, LanguageValue* outResult)
{
	// A new cursor over the caller's frame, so the formula runs with that frame's parameters.
	calculLink cursor(ioFrame, inTokens);
	return cursor.Run(outResult);
}

EvalHarness::EvalHarness(bool inUnicode)
{
	sCurrent = this;
	// Both tables must be read before they are replaced below, since the destructor puts these
	// copies back.
	sSavedCooperative = GetLanguageCommandTable(false);
	sSavedPreemptive = GetLanguageCommandTable(true);
	for (auto& handler : sHandlers)
		handler = &RecordCall;
	SetLanguageCommandTables({ sHandlers, kCommandCount }, { sHandlers, kCommandCount });
	for (int32_t i = 0; i < kCommandCount; ++i)
		fCatalog.SetCommand(i + 1, VString(kSyntaxLines[i]));
	fCode.SetAcceptsDotSyntax(true);
	// These names only make the methods known to the code database. A test supplies what they do
	// through fMethods.
	for (const char* method : { "twice", "sum_all", "give_pointer", "fails", "no_result" })
		fCode.AddMethod(VString(method));
	fCode.AddTable(1, VString("People"));
	fCode.AddField(1, 1, VString("Name"));
	fCode.AddField(1, 2, VString("Age"));
	SetProgramLanguageCatalog(&fCatalog);
	SetHostCodeDatabase(&fCode);
	CommandSyntaxProviderSlot().Install(&sEvalSyntax);
	ProjectMethodRunnerSlot().Install(&sEvalRunner);
	fRoot = VRefPtr<VDBLanguageRoot>(NewInterpretedModeRoot(new EvalTestRoot(&fDatabase, inUnicode)), false);
	fDatabase.SetLanguageRoot(fRoot.Get());
	fBase = VRefPtr<VDBBaseContext>(new VDBBaseContext, false);
	fContext = VRefPtr<VDBLanguageContext>(fDatabase.CreateLanguageContext(fBase.Get(), nullptr), false);
}

EvalHarness::~EvalHarness()
{
	// The context goes before its root, and the database lets go of the root before the harness
	// does. The services are taken out after that, so they are still installed while the context
	// and root are released.
	fContext = nullptr;
	fDatabase.SetLanguageRoot(nullptr);
	fRoot = nullptr;
	fTokens.clear();
	CommandSyntaxProviderSlot().Install(nullptr);
	ProjectMethodRunnerSlot().Install(nullptr);
	SetProgramLanguageCatalog(nullptr);
	SetHostCodeDatabase(nullptr);
	SetLanguageCommandTables(sSavedCooperative, sSavedPreemptive);
	sCurrent = nullptr;
}

EvalTestContext* EvalHarness::Inner() const
{
	// The cast holds because the root made in the constructor creates its contexts through
	// EvalTestRoot::NewContext, which returns an EvalTestContext.
	return static_cast<EvalTestContext*>(fContext->GetInterpretedContext());
}

MemHandle EvalHarness::Tokens(const std::string& inText)
{
	int32_t result = 0;
	VRefPtr<VQzTokens> tokens(TokenizeText(VString(inText.c_str()), 0, &result), false);
	EXPECT_TRUE(tokens && tokens->GetCount() >= 1) << inText;
	if (!tokens || tokens->GetCount() < 1)
		return nullptr;
	// The returned handle belongs to the token object, so the object is kept until the harness
	// ends. Only buffer 1 is handed back, whatever the text's count.
	fTokens.push_back(tokens);
	return tokens->GetBuffer(1);
}

namespace {

void CollectErrorDetails(VDBLanguageContext* inContext, std::vector<uBYTE>& outItems, int32_t& outOffset)
{
	outItems.clear();
	// Stays -2 when the stack holds no VEvalErrorQz. With several of them, the last one visited
	// supplies both the items and the offset.
	outOffset = -2;
	VErrorContext* errors = inContext->GetLastErrors();
	if (!errors)
		return;
	for (const auto& error : errors->GetErrorStack()) {
		if (auto* eval = dynamic_cast<const VEvalErrorQz*>(error.Get())) {
			outItems = eval->GetExpectedTokens();
			outOffset = eval->GetTokenOffset();
		}
	}
}

} // namespace

int16_t EvalHarness::Evaluate(const std::string& inText, LanguageValue& outValue, int32_t inParameterCount, LanguageValue** inParameters)
{
	// Errors of an earlier run are dropped first, so the details collected after Run belong to
	// this text.
	ClearError();
	MemHandle tokens = Tokens(inText);
	calcblock frame(fContext.Get(), nullptr, inParameterCount, inParameters);
	calculLink cursor(frame, tokens);
	int16_t code = cursor.Run(&outValue);
	CollectErrorDetails(fContext.Get(), fLastItemsTried, fLastErrorOffset);
	return code;
}

int16_t EvalHarness::Execute(const std::string& inText, int32_t inParameterCount, LanguageValue** inParameters)
{
	ClearError();
	MemHandle tokens = Tokens(inText);
	calcblock frame(fContext.Get(), nullptr, inParameterCount, inParameters);
	calculLink cursor(frame, tokens);
	// Runs with no result cell, which is what sets this apart from Evaluate.
	int16_t code = cursor.Run(nullptr);
	CollectErrorDetails(fContext.Get(), fLastItemsTried, fLastErrorOffset);
	return code;
}

void EvalHarness::ClearError()
{
	// Errors are kept in two places, the context's code and the task's error stack, and both must
	// be emptied between runs.
	SetLanguageErrorCode(fContext.Get(), 0);
	if (VErrorContext* errors = VErrorTaskContext::GetCurrent()->GetContext())
		errors->Flush();
}

void EvalHarness::SetCell(const std::string& inName, LanguageValue& ioCell, bool inDeclared)
{
	// The prefix picks the scope and is then cut off: "$d" is scope 0 with "d", "<>iw" is scope 2
	// with "iw", and "pw" is scope 1 unchanged. The name must fit in 255 bytes because its length
	// is stored in one byte.
	uBYTE scope = inName[0] == '$'        ? 0
		: inName.compare(0, 2, "<>") == 0 ? 2
										  : 1;
	std::string name = scope == 2 ? inName.substr(2)
		: scope == 0              ? inName.substr(1)
								  : inName;
	uBYTE pascal[256];
	pascal[0] = uBYTE(name.size());
	std::memcpy(pascal + 1, name.data(), name.size());
	auto& variable = Inner()->fVariables[EvalTestContext::Key(scope, pascal)];
	ClearLanguageValue(variable.fCell);
	CopyLanguageValue(ioCell, variable.fCell);
	// The variable now holds the value, so the caller's cell is left undefined and must not be
	// cleared or read as if it still had it.
	ioCell.fKind = lkUndefined;
	variable.fDeclared = inDeclared;
}

void EvalHarness::SetLong(const std::string& inName, int32_t inValue, bool inDeclared)
{
	LanguageValue cell;
	cell.fKind = lkLongInteger;
	cell.fMode = 0;
	CellSet<int32_t>(&cell, kValueOffset, inValue);
	SetCell(inName, cell, inDeclared);
}

void EvalHarness::SetText(const std::string& inName, const std::string& inText, bool inDeclared)
{
	LanguageValue cell;
	cell.fKind = lkUndefined;
	SetLanguageValueFromString(VString(inText.c_str()), cell);
	SetCell(inName, cell, inDeclared);
}

const LanguageValue* EvalHarness::Get(const std::string& inName) const
{
	uBYTE scope = inName[0] == '$'        ? 0
		: inName.compare(0, 2, "<>") == 0 ? 2
										  : 1;
	std::string name = scope == 2 ? inName.substr(2)
		: scope == 0              ? inName.substr(1)
								  : inName;
	// Rebuilds the same key as SetCell, so both must split names in the same way.
	uBYTE pascal[256];
	pascal[0] = uBYTE(name.size());
	std::memcpy(pascal + 1, name.data(), name.size());
	auto found = Inner()->fVariables.find(EvalTestContext::Key(scope, pascal));
	return found == Inner()->fVariables.end() ? nullptr : &found->second.fCell;
}

// Gives an empty string for a missing variable and also for one that is not a text: a long holding
// 7 reads as "", not "7".
std::string EvalHarness::GetText(const std::string& inName) const
{
	const LanguageValue* cell = Get(inName);
	return cell ? CellText(*cell) : std::string();
}

double EvalHarness::GetReal(const std::string& inName) const
{
	const LanguageValue* cell = Get(inName);
	// A missing variable gives the same -12345 that CellReal starts from, so a test should not use
	// that number as a real value.
	return cell ? CellReal(*cell) : -12345.0;
}

std::string CellText(const LanguageValue& inCell)
{
	VString text;
	if (IsTextKind(inCell.fKind) && LanguageValueToString(inCell, text))
		return text.ToUTF8();
	return std::string();
}

double CellReal(const LanguageValue& inCell)
{
	double value = -12345.0;
	LanguageValueToReal(inCell, &value, true);
	return value;
}

LanguageValue** NewParameters(int32_t inCount)
{
	// One cell more than the count is made: for 2 parameters there are three, at indexes 0 to 2.
	// Each is set to undefined so that FreeParameters can clear it even if the test never fills
	// it.
	MemHandle cells = NewMemHandle((inCount + 1) * int32_t(sizeof(LanguageValue)));
	for (int32_t i = 0; i <= inCount; ++i) {
		reinterpret_cast<LanguageValue*>(*cells)[i].fKind = lkUndefined;
		reinterpret_cast<LanguageValue*>(*cells)[i].fMode = 0;
	}
	return reinterpret_cast<LanguageValue**>(cells);
}

// Needs the count that was given to NewParameters, and clears the cells before the memory holding
// them is disposed of.
void FreeParameters(LanguageValue** inCells, int32_t inCount)
{
	for (int32_t i = 0; i <= inCount; ++i)
		ClearLanguageValue((*inCells)[i]);
	DisposeMemHandle(reinterpret_cast<MemHandle>(inCells));
}
