#pragma once

// The record handed to every built-in command, and the command tables the language
// contexts dispatch through. The command registry fills the tables at start-up.

#include "platform/base/VTypes.h"
#include "runtime/errors/LanguageErrors.h"
#include "runtime/memory/MemHandles.h"

#include <cstdint>
#include <memory>

struct CommandCallBlock;
struct LanguageValue;
class calcblock;
class VDataSource;
class VQzDatabase;
class VQzVariable;
class VQzVariables;

// The whole variable a parameter names, where its table keeps it: found by the call when it
// holds the variable already, else by the first body helper that looks it up by name, so that
// reading, changing and counting it look it up once. Valid while its table's generation
// stands (no variable of the table went away since). fVariable null: not found (yet).
struct CommandParamVariable {
	VQzVariable* fVariable;
	VQzVariables* fTable;
	uint64_t fGeneration;
};

using LanguageCommandProc = void (*)(CommandCallBlock& ioBlock);

// What a command's body keeps at one call site from one call to the next (a compiled line that
// calls the body directly keeps it with its plan, and drops it when planned again): made by the
// body, told apart by the body that made it. What it holds must be checked at each call against
// what may have changed since.
class CommandSiteMemo {
public:
	// What a quick road answers: nothing done (the body runs as usual), the call done, or the
	// call done and the caller to give way to the other tasks (VTask::YieldNow) once its line
	// is bound, as the body would have.
	enum class QuickResult : uint8_t { kDeclined, kDone, kDoneGiveWay };
	// A road a compiled line that calls the body directly takes instead of the body, with the
	// memo its site keeps: the count argument cells as the body would get them (inLent: the
	// lent ones, a bit each, read only: the site's constants, the same values at each of its
	// calls; the others the call's, which the road may take as the body may, leaving a cell it
	// took undefined), the result cell and the frame. It does all the body would have done, and
	// neither raises, nor waits, nor yields; anything else it declines, having done nothing.
	using QuickRoad = QuickResult (*)(CommandSiteMemo& ioMemo, LanguageValue* const* ioCells, int32_t inCount, uint32_t inLent, calcblock* inFrame, LanguageValue& ioResult);

	explicit CommandSiteMemo(LanguageCommandProc inMaker, QuickRoad inQuickRoad = nullptr)
		: fMaker(inMaker)
		, fQuickRoad(inQuickRoad)
	{}
	virtual ~CommandSiteMemo() = default;
	CommandSiteMemo(const CommandSiteMemo&) = delete;
	CommandSiteMemo& operator=(const CommandSiteMemo&) = delete;
	LanguageCommandProc GetMaker() const { return fMaker; }
	// Null: the site's calls run the body.
	QuickRoad GetQuickRoad() const { return fQuickRoad; }

private:
	const LanguageCommandProc fMaker;
	const QuickRoad fQuickRoad;
};

struct CommandCallBlock {
	LanguageValue* result = nullptr; // receives the command's function result
	calcblock* frame = nullptr; // context, database and default table of the call
	LanguageValue** params = nullptr; // parameter 1 is element 0
	int32_t count = 0; // parameters actually passed
	int32_t commandNumber = 0; // 1-based
	// count entries (parameter 1 is element 0), or null: the call keeps no variables found.
	CommandParamVariable* variables = nullptr;
	// The parameters lent by the caller, a bit each (parameter 1 the lowest): read only, a body
	// neither takes their storage nor writes them.
	uint32_t lent = 0;
	// The call site's memo (null when it keeps none yet), or null when the call has no site
	// that keeps one.
	std::unique_ptr<CommandSiteMemo>* site = nullptr;
};

// Whether parameter N (1-based) is lent by the caller.
inline bool IsParamLent(const CommandCallBlock& inBlock, int32_t inNumber)
{
	return inNumber >= 1 && inNumber <= 32 && (inBlock.lent >> (inNumber - 1) & 1u) != 0;
}

// One table: entry n - 1 runs command n.
struct LanguageCommandTable {
	const LanguageCommandProc* fHandlers = nullptr;
	int32_t fCount = 0;
};

// The table of a process: the preemptive one holds only the commands that are safe off
// the main thread.
LanguageCommandTable GetLanguageCommandTable(bool inPreemptive);
// Installed by the command registry before any context is made (and by tests).
void SetLanguageCommandTables(const LanguageCommandTable& inCooperative, const LanguageCommandTable& inPreemptive);

// Passing modes of a parameter cell (its second byte).
constexpr uint8_t kPassLiteral = 0;
constexpr uint8_t kPassReference = 1;
constexpr uint8_t kPassWritableTemporary = 4;

// Reference cells own nothing and must never be cleared as values. Their kinds: a field or table, a local variable, a method parameter, a
// process or interprocess variable (the variable layout is VDataSource_variable's).
constexpr uint8_t kFieldReference = 3;
constexpr uint8_t kLocalVariableReference = 9;
constexpr uint8_t kMethodParameterReference = 13;
constexpr uint8_t kVariableReference = 42;

// Field reference: 16-bit field (0 the table itself), 16-bit table (0 the frame's default
// table), 16-bit count of subtable steps, then one 16-bit field number a step.
constexpr int kFieldReferenceFieldOffset = 2;
constexpr int kFieldReferenceTableOffset = 4;
constexpr int kFieldReferenceStepsOffset = 6;
constexpr int kFieldReferencePathOffset = 8;
constexpr int kMaxFieldReferenceSteps = 120;
void MakeFieldReferenceCell(LanguageValue& outCell, int16_t inTable, int16_t inField, int16_t inStepCount = 0, const int16_t* inSteps = nullptr);
// Method parameter reference: the 16-bit parameter number (its absolute value counts).
void MakeParameterReferenceCell(LanguageValue& outCell, int16_t inNumber);
// Operator marker (kind 0): the third byte is the operator code (3 the star, 4 and 5 the
// order signs, the comparison codes for the comparison operators).
constexpr uint8_t kOperatorReference = 0;
constexpr int kOperatorCodeOffset = 2;
void MakeOperatorReferenceCell(LanguageValue& outCell, uint8_t inOperatorCode);
// Unevaluated tokens (kind 34): the token handle (not owned) and the offset where they start.
constexpr uint8_t kTokenRangeReference = 34;
constexpr int kTokenRangeHandleOffset = 2;
constexpr int kTokenRangeStartOffset = 10;
void MakeTokenRangeCell(LanguageValue& outCell, MemHandle inTokens, int32_t inStart);
// False for any other cell.
bool GetTokenRangeCell(const LanguageValue& inCell, MemHandle* outTokens, int32_t* outStart);
// True for a cell in passing mode 1.
bool IsReferenceCell(const LanguageValue& inCell);
// Empties an argument cell after a call: a value is cleared, a reference (which owns
// nothing) only forgotten.
void ReleaseParameterCell(LanguageValue& ioCell);

// Raises language error inCode (component "QzRT") on the block's frame; answers its code.
ulmo::VError RaiseCommandError(int32_t inCode, CommandCallBlock& ioBlock);

// A data source on parameter N for reading or writing; null when N is absent or nothing can
// be read or written there. The caller releases it. Building one on a writable temporary
// makes the cell a literal.
VDataSource* GetParamDataSource(CommandCallBlock& ioBlock, int32_t inNumber, bool inForReading);
// The kind of parameter N: 5 when absent or when nothing is designated.
uint8_t GetParamKind(CommandCallBlock& ioBlock, int32_t inNumber);
// True for result code 0; else raises the language error the code maps to (a type
// mismatch named by the expected kind) and answers false. Text index 0 means 110.
bool ReportDataSourceError(calcblock* inFrame, int32_t inResultCode, uint8_t inExpectedKind, int32_t inTextIndex = 0);
// The current task's last error, 0 without a task.
ulmo::VError GetLastTaskError();
// Runs the block's command in the frame's context; the context's error code afterwards.
[[nodiscard]] int16_t ExecuteCommandBlock(CommandCallBlock& ioBlock);
// The body of command 311: does nothing.
void EmptyCommandBody(CommandCallBlock& ioBlock);

// Component and client checks: each raises its error (-10511, -10513, with the command's
// name as "command_name") and answers false when the command may not run.
bool CheckCommandAllowedInComponent(CommandCallBlock& ioBlock);
bool CheckCommandNotRemote(CommandCallBlock& ioBlock);
// The same check under the commands' own name.
inline bool CheckCommandRunsLocally(CommandCallBlock& ioBlock) { return CheckCommandNotRemote(ioBlock); }
VQzDatabase* GetCommandApplicationDatabase(CommandCallBlock& ioBlock);
// The database whose structure-level data (the picture library) the command reads and changes:
// the method's, the host's for the internal dialogs, a component open to structure commands
// and a method of no database.
VQzDatabase* GetCommandStructureDatabase(const CommandCallBlock& inBlock);
bool IsCommandDatabaseRemote(CommandCallBlock& ioBlock);
