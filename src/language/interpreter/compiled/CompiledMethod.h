#pragma once

// Methods compiled once into operations: each line of a method's tokens becomes a short list
// of operations over a line's registers, the method's locals (bound by slot) and its
// constants (literals decoded once); the block structure becomes jump targets. The compiled
// form is kept with the method's code (VQzTokens) and shared by every call.
//
// Operations only read: a line's value is computed without side effects, and whatever the
// operations do not handle (a kind without a fast path whose operator fails, a variable
// that does not exist yet, a declared target of another kind) runs the line again through
// the token walk, which gives the errors with their numbers and offsets. A built-in command
// alone on its line is called with its arguments evaluated (CallCommandWithArguments), lone
// variables and operators passed as its syntax takes them; arguments it does not match so
// leave the line to the walk; a collection's member function alone on its line likewise
// (CallMemberWithValues). Operands read array elements, fields, object paths (".name",
// "[index]", a collection's length), pointers ("$p->", "$1->") and characters ("$s[[i]]") of
// what the operations take (numbers, booleans, texts, objects and collections, the last two
// by reference); element, field and object property assignments write in place, properties
// and collection elements through paths with indexes too ("$c[i]:=", "$o.a[i].b:="), and a
// number literal after a unary minus is one negated constant. The object
// and collection makers (CommandMakesValueOnly) are called as the commands that change
// nothing are, and commands in their value arguments too; a collection's member function
// called inside an expression ("$c.name(a;b)") is a call as a method's is (nothing but
// constants and parameters read before it, no calls in its arguments), its result taken
// through its JSON form as the walk takes it. Lines the compiler does not take (commands
// whose syntax takes tokens, method calls inside other calls' arguments or after a variable
// is read, a path after a member call, pointer targets ...) run
// through the token walk every time; a method with blocks it does not take (Use, SQL, or
// blocks that do not pair up) runs through the token walk entirely. A For each header, and a
// For header whose bounds do not compile, is read by the walk's reader once per loop; its steps
// and body are the run's.
//
// Method calls run as operations in assignments, in the conditions of If, While and Until
// and as lines of their own, when nothing but constants and parameters is read before them
// (outside their arguments) and their arguments hold no calls: a line whose operations stop
// after a call has run goes to the walk, which then takes the results of the calls already
// made instead of calling again, and reads nothing a call could have changed before them.
// Built-in commands that change nothing and take values alone (CommandTakesValuesOnly) are
// called the same way inside expressions, variables read before them or not; their
// arguments are matched against the command's syntax from their values (once per call site
// for the argument kinds it met last while the catalogue's syntax generation stands, see
// CommandMatchMemo; command lines keep the shape of their lone variables the same way), and
// arguments that do not match as they stand leave the call to the walk.
// A call of a method whose compiled form runs in the same context skips the general chain:
// the callee's run gets locals of its own, and parameter cells and a working state (with its
// run, set again per call) the caller's keeps; its frame and stack entry are made only when
// something looks at them (the walk, errors, the error method, yields, stops), for the whole
// chain of such calls at once. Anything else (another runner installed, another context,
// unavailable or refused methods, a method the walk runs, too little stack) takes the
// general way.
//
// A pure method (fPure: it reads and writes nothing but its parameters and real constants)
// runs its direct calls on small frames of its own (PureRun in the source), which take the
// callees the usual way found for each call site. Such a run changes nothing but its
// parameters, so when it meets what the frames do not take it gives the call up and the
// usual way makes it again; before anything else may look at the process (a yield that
// gives the processor away, the process's messages) the frames are made as a chain of direct
// calls is. After a yield it gives nothing up (code may have changed since): the frame that
// meets what it does not take is made and the walk finishes its own code from its line.
//
// The operation list is typed by its operands (register, local slot, constant, parameter)
// and carries no token offsets, so that a later ahead-of-time compiler can translate it
// with the declared kinds of the locals.

#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/compiled/CompiledInstructions.h"
#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using ulmo::uBYTE;

class VCodeDescriptor;
class VDBLanguageContext_interpreted;
class VQzTokens;
class calcblock;
struct CompiledCall;
struct PureCallSite;
struct PureCallSites;
struct MethodExecState;

// A literal decoded once: numbers, dates and times as their cell, texts as their Pascal
// bytes (each run takes the string its context keeps for them, as the token walk does).
struct CompiledConstant {
	LanguageValue fValue{ lkUndefined, 0, {} };
	uBYTE fKind = lkUndefined; // numbers: their kind and value again, for the number path
	double fReal = 0;
	int32_t fLong = 0;
	int32_t fNearest = 0; // reals: the long a modulo takes
	std::vector<uBYTE> fPascal; // texts only
	bool IsText() const { return !fPascal.empty(); }
	bool IsNumber() const { return fKind == lkReal || fKind == lkLongInteger; }
	// Made the long or real inNumber holds, its number again for the number paths.
	void SetNumber(const LanguageValue& inNumber);
};

// A field read in an expression ("[Table]Field", no subfield path).
struct CompiledField {
	int16_t fTable = 0;
	int16_t fField = 0;
};

// A kDereference's fMember when the pointer's variable is read at the element its target
// register's index names ("$p->{i}").
constexpr uint16_t kDereferenceElement = 1;

struct CompiledOperation {
	Instruction fCode = Instruction::kClear; // the general instruction the compiler made it as
	uBYTE fOperator = 3; // OpMultiply: the first operand of an expression
	bool fMinus = false;
	Instruction fRealStep = Instruction::kRealCall; // its real instruction, in an fReals expression
	uint16_t fTarget = 0;
	CompiledOperand fOperand;
	// A kMember's name, a kIndex's or kCharacter's index register; the first kLoad of an
	// fWholeOffsetIndex expression: the sum of its whole constants (an int16_t).
	uint16_t fMember = 0;
	// fTarget's place in the registers in bytes, set with fStep: the cell evaluation's register
	// without a multiply (kMaxRegisters values fit in 16 bits).
	uint16_t fTargetBytes = 0;
	// A kMember or kIndex that ends its path: its value is read by the operations that follow,
	// so it must be a value they take (a number, a boolean, a text, an object or a collection;
	// not a member function or an object that reads itself).
	bool fPathEnd : 1 = false;
	// A kLoad that is a whole argument of a command the call hands the operand's cell to (see
	// CompiledCall::fLent): the cell evaluation passes over it.
	bool fLent : 1 = false;
	// A kCombine by + whose next operation adds to the same register by + too: a join of
	// texts may start here (see CompiledRun::JoinTexts).
	bool fJoinsNext : 1 = false;
	Instruction fStep = Instruction::kUndecided; // its cell instruction, set once the expression is made
};
static_assert(sizeof(CompiledOperation) == 16, "an operation in 16 bytes");

// An operation of a pure method's expression as its frames run it (see CompiledMethod::fPure):
// one of the pure instructions.
struct PureOperation {
	Instruction fStep = Instruction::kPureLoadConstant;
	uBYTE fOperator = 0; // of the combination; a kCall's count of arguments
	uint8_t fTarget = 0; // the register
	uint8_t fParameter = 0;
	uint16_t fIndex = 0; // the register or call result read; the call's index among the method's
	uint16_t fResult = 0; // where a call's result goes, by its place in the line
	// What a call does with its result: keeps it as fResult (kKeep), or, in the step that
	// read it next, loads it into register fThenTarget or combines it into that register.
	enum class Then : uint8_t { kKeep, kLoad, kCombine };
	Then fThen = Then::kKeep;
	uint8_t fThenTarget = 0;
	uBYTE fThenOperator = 0;
	int32_t fNearest = 0; // the constant's long, for a modulo
	double fConstant = 0;
	PureCallSite* fSite = nullptr; // a call's, the method's
};

// A left-to-right expression: its value ends in register 0 of the line.
struct CompiledExpression {
	std::vector<CompiledOperation> fOperations;
	uint16_t fRegisters = 0;
	bool fHasCalls = false;
	// Calls in the arguments of makers' calls: not tried on reals alone, and the number path
	// leaves the nested calls to the cell path (each is made once, with its maker after it).
	bool fHasNestedCalls = false;
	// Its calls are all array_size steps (kArrayCall), which read an array's count and raise
	// nothing: the number path takes them as operands, the line not bound for them (kAlone);
	// kComparesOne: its three operations compare one with a real constant ("array_size($a)>0":
	// the call, its result loaded, the comparison). (One byte: the lines stay as they were.)
	enum class ArraySizes : uint8_t { kNone, kAlone, kComparesOne };
	ArraySizes fArraySizes = ArraySizes::kNone;
	// Every operation loads or combines with +, -, *, /, % or (last, into register 0) a
	// comparison, or reads a property of a variable or parameter by its name, and no constant
	// is a long or a text: the run first tries it on reals alone.
	bool fReals = false;
	// How the run tries an fReals expression without calls on reals alone (kNone: not so).
	enum class Shape : uint8_t {
		kNone,
		kMembers, // over the operations, properties read among them (the order is the run's test)
		kGeneral, // over the operations
		kOperand, // one operand that is no register, read without the operation loop
		kCompareConstant, // such an operand compared with a constant
		kRemainderCompare, // such an operand's remainder by a long constant (not 0 nor -1) compared with a constant
		kConstants // such an operand combined with constants only, the last maybe a comparison
	};
	// The shapes a condition answers inline (kCompareConstant, kRemainderCompare: next to each other).
	static bool ComparesConstant(Shape inShape) { return uint8_t(uint8_t(inShape) - uint8_t(Shape::kCompareConstant)) < 2; }
	Shape fShape = Shape::kNone;
	// kRemainderCompare: the constant compared with is a whole number of the long range, so
	// that a comparison precision below 1 compares the remainder with it as longs, exactly.
	bool fComparesWhole : 1 = false;
	// Its value one element of an array at an index one operand gives (a variable, a parameter
	// or a constant; no calls): the number path reads it in one step (CompiledRun::LoneElement).
	// (A bit in fComparesWhole's byte: the expressions, and the lines, keep their size.)
	bool fLoneElement : 1 = false;
	// It calls, or an operation reads a field, an index, a dereference, a character, a pointer
	// or a path's step on the way (only cells hold what it reads), or takes a text constant
	// (but as an index's key): the number path without calls declines it at once.
	bool fDeclinesNumbers : 1 = false;
	// kAlone, its operations one array_size's result loaded, maybe then added to or taken from by
	// a number constant ("array_size($a)+1"): the count read at once (SizeWithConstantAtOnce).
	bool fOneSize : 1 = false;
	// An assignment's value with an operation on the variable assigned: only then may the text
	// it begins as grow past the variable's characters (CompiledRun::fAppendTarget).
	bool fReadsTarget : 1 = false;
	// It takes a text constant (but as an index's key): the number roads decline it whatever the
	// kinds of its operands, with calls too (a line with calls goes to the cells at once).
	bool fTakesTextConstant : 1 = false;
	// An operand alone (a variable, a parameter or a constant), or such an operand combined with
	// constants by +, - and * only: as an index, its position is read at once
	// (CompiledRun::QuickPosition).
	bool fQuickIndex : 1 = false;
	// An fQuickIndex expression whose operand is a variable or a parameter and whose constants
	// are whole numbers added or taken away ("$j+1"): a whole operand's position is the operand
	// plus their sum (its first operation's fMember), with no real combined.
	bool fWholeOffsetIndex : 1 = false;
	bool IsEmpty() const { return fOperations.empty(); }
};

enum class CompiledLineKind : uint8_t {
	// Lines that run nothing first: a run passes them by (kElse jumps) without more.
	kNothing, // comments, empty lines, End if, End case
	kElse,
	kTokenWalk, // a statement the compiler does not take
	kAssignVariable,
	// "$x:=$x+y" (or -, *) with y a parameter or another variable (the operand of fValue's
	// second operation): the number updated in one step (fUpdateOperator) when both hold
	// numbers, else run as kAssignVariable.
	kUpdateVariable,
	// "$x:=$x+$o.name" (or -, *): kUpdateVariable's one step by a property of a variable's or
	// parameter's plain object (fValue's second operation) holding a number, else run as
	// kAssignVariable.
	kUpdateByMember,
	kAssignParameter, // "$n:=expression": fSlot is the parameter number
	kCall, // a method call alone: fValue holds the call
	kIf,
	kIfParameter, // If on a parameter compared with a constant (fValue's kCompareConstant)
	kIfMembers, // If on reals with properties among them (fValue's kMembers)
	// If on one property compared with a number constant, a variable or a parameter (fValue: the
	// property read first, the comparison last); a property or operand that is no real runs
	// as kIfMembers.
	kIfMemberCompared,
	kWhile,
	kEndWhile,
	kRepeat,
	kUntil,
	kFor,
	kEndFor,
	kCaseOf,
	kCaseBranch, // its condition; reached after a branch ran, it goes past End case
	// fJump: its End for each; fSlot: its variable (kNoSlot when not bound); fStep: the iterated
	// expression, fValue: the While or Until clause (each empty when not compiled).
	kForEach,
	kEndForEach,
	kAssignElement, // "$a{index}:=value": fSlot the local array, fEnd the index, fValue the value
	// A built-in command alone on its line (fCommand): fValue evaluates its value arguments into
	// their registers; lone variables are passed as the syntax takes them.
	kCommand,
	// "[Table]Field:=value": fSlot the method's field (CompiledMethod::fFields), fValue the value.
	kAssignField,
	// "$o.a[i].b:=value", "$c[i]:=value": fSlot the variable, fPath its steps (names of
	// CompiledMethod::fMemberNames, or kPathIndexStep with the register of fEnd the index is
	// evaluated into), the last the property or element written; fValue the value.
	kAssignMember,
	// "$c.name(a;b...)" alone on its line, a collection's member function called: fSlot the
	// variable, fPath the name, fValue the arguments into the registers of fCommand.
	kMemberCall,
	// "$p->:=value" or "$1->:=value": fPointer holds the pointer, fValue the value.
	kAssignPointed,
	// "$p->{index}:=value" or "$1->{index}:=value": fPointer holds the pointer to the array,
	// fEnd the index, fValue the value.
	kAssignPointedElement
};

// The arguments of a kCommand line, in order: each a lone variable's slot, or the register its
// value is evaluated into.
struct CompiledCommandLine {
	int16_t fCommand = 0;
	struct Argument {
		uint16_t fSlot = 0xFFFF; // kNoSlot: a value or an operator
		uint16_t fRegister = 0;
		uBYTE fOperator = 0xFF; // a lone operator's code (0xFF: none)
		// A lone constant ("text", 12): its cell is lent to the call, never copied into a
		// register (0xFFFF: none).
		uint16_t fConstant = 0xFFFF;
	};
	std::vector<Argument> fArguments;
	mutable CommandMatchMemo fMatch; // the line's last match of its arguments
	uint16_t fArraySite = 0xFFFF; // an array step's verdict's place in a run (0xFFFF: none)
	// An edit of an array at a place read from its own count alone, maybe with a constant
	// ("array_elements_insert($a;array_size($a)+1)"): two arguments, the count's register the
	// second, the count's array the first.
	bool fAtOwnSize = false;
	// An fAtOwnSize insert of one element past the last whose next line stores a lone text
	// variable or parameter (fAppended) at the new count ("$a{array_size($a)}:=$t"): the pair
	// runs as one append (CompiledRun::AppendTextElement). The sites of the two array_size calls,
	// the position's kind (the constant added), and whether either count waits on the locals
	// pointed at (CompiledCall::fAfterLocals).
	struct Append {
		uint16_t fSizeSite = 0xFFFF;
		uint16_t fIndexSite = 0xFFFF;
		uint16_t fSitesEnd = 0; // past the highest of the three sites
		uBYTE fPositionKind = 0;
		bool fAfterLocals = false;
		CompiledOperand fAppended;
	};
	Append fAppend;
	// A member call's line: the loads (their places in the line's fValue) of the arguments that
	// are a call's result alone, passed over by the evaluation: an object or collection the
	// call made moves into its register, anything else is read as the load reads it.
	std::vector<uint16_t> fMovedResults;
	// A declaration of lone locals of a plain kind, or of a lone local's array of a size read
	// where it is, a constant, a lone local or a parameter (CompiledLine::fDeclaresLocals): the
	// kind it gives them; lkUndefined for any other command.
	uBYTE fDeclaredKind = lkUndefined;
	// Such an array's size, parameter N alone (its load the line's one operation); 0: none.
	uint16_t fSizeParameter = 0;
	// Whether a new local declared of inKind takes its empty value as the cell's bytes alone
	// (numbers, booleans, dates, times, texts; an integer is a long only past a process test).
	static constexpr bool DeclaresBytesOnly(uBYTE inKind)
	{
		return inKind == lkLongInteger || inKind == lkUnicodeText || inKind == lkReal || inKind == lkBoolean || inKind == lkTime || inKind == lkDate;
	}
};

constexpr uint16_t kNoSlot = 0xFFFF;

// A comparison of a condition made of comparisons of numbers joined by & and |
// (CompiledMethod::fComparisons): each side an operand that is no register (a number constant, a
// variable, a parameter) or the element of an array at such an operand.
// A condition that asks only whether one operand is undefined (CompiledMethod::fKindTests):
// a variable, or a property or text-keyed element of the object a variable holds, answered where
// it is, without the operand's value nor the call.
struct CompiledKindTest {
	enum class Shape : uint8_t { kVariable, kMember, kKeyVariable };
	Shape fShape = Shape::kVariable;
	uint16_t fSlot = 0; // the variable, or the one holding the object
	uint16_t fKey = 0; // kMember: the name; kKeyVariable: the key's slot
	uint16_t fCall = 0; // the condition's call, in the method's fCalls
};

struct CompiledComparison {
	struct Side {
		CompiledOperand fOperand;
		uint16_t fElement = kNoSlot; // the kElement operation of the line's fValue read at the operand, or none
		// A constant's number, at hand: a long (fLong) or a real.
		bool fLong = false;
		// A real constant that is a whole number of the long range, in fWhole too: a long
		// compares with it as a long under a precision below 1.
		bool fWholeReal = false;
		int32_t fWhole = 0;
		double fReal = 0;
	};
	Side fLeft;
	Side fRight;
	uBYTE fOperator = 0; // one of the six comparisons
	// OpAnd or OpOr with the answer of those before (the first: OpOr with false).
	uBYTE fJoin = 0;
	// The usual comparison: a variable (no element) with a constant.
	bool fVariableWithConstant = false;
	// An element of an array at a variable's index (no constant, no other element) with a
	// variable: "$a{$j}>$v".
	bool fElementWithVariable = false;
};

// A kAssignMember step that is an "[index]" (its register in the low bits), not a name.
constexpr uint16_t kPathIndexStep = 0x8000;

struct CompiledLine {
	CompiledLineKind fKind = CompiledLineKind::kTokenWalk;
	// (The flags of a few kinds sit next to the kind, in room the line has there.)
	// fTwoOperands (below): a variable "=" or "#" a text constant, the variable's text
	// compared where it is without the general checks of two operands.
	bool fComparesTextConstant = false;
	uint16_t fReadOffset = 0; // past the line's first token, as the token walk leaves it
	// A kMemberCall line "$c.name(a...)" on a variable, with arguments: Push's road is tried
	// first when the member kept for the name is Push.
	bool fPushes = false;
	// A kAssignMember line "$c[i]:=value" of one index, no calls in the index, a value the number
	// path may take (not fValueInCells): the number path's store into the variable's collection
	// is tried before the line is bound.
	bool fStoresIndexedNumber = false;
	// A fStoresIndexedNumber line "$o[$k]:=$o[$k] op constant" ($k a variable, a number
	// constant): the property the key finds combined where it is (CompiledRun::StoreIndexedNumber).
	bool fUpdatesOwnKey = false;
	// A kAssignMember line whose value calls, or reads what only cells hold (a field, an index, a
	// dereference, a character, a pointer): the number path is not tried for it.
	bool fValueInCells = false;
	// A fStoresIndexedNumber or fPushes line right before an End for: the loop's step is taken
	// by the line's store on the number path or its push, not by a line of its own.
	bool fBeforeEndFor = false;
	// A kCommand line of array_elements_insert or array_elements_delete on a lone array variable,
	// its other arguments lone variables, constants or values the number path evaluates (array_size
	// steps the only calls among them): the run tries the edit's step before any dispatch.
	bool fArrayEdit = false;
	// A kCommand line declaring lone locals of one plain kind, or a lone local's array
	// (CompiledCommandLine::fDeclaredKind), or clearing a lone local:
	// a callee whose locals are in frame records makes them there (CompiledRun::DeclareFrameLocals).
	bool fDeclaresLocals = false;
	// A kMemberCall line on a local or process variable itself (a path of one step) whose
	// arguments run no code (no method nor member is called, only commands that change nothing;
	// no property is read): nothing can change the variable while they are evaluated, so its
	// collection is not held then (a member called after is, as it may run code).
	bool fMemberUnheld = false;
	// A kForEach line whose body only tests and assigns other locals (or elements of other local
	// arrays, which it may also grow and shrink) on values that run no code (nothing in it can
	// write the loop variable, change a collection or keep the variable's
	// value but by a copy of its own): its variable, a local, may hold each element of a
	// collection without a reference of its own (CompiledRun::ForEachSteps::StepForEachInPlace).
	bool fBorrowsElement = false;
	// An assignment of a variable with calls whose value first loads that variable ("$s:=$s+
	// f(x)"): a text it holds grows in place, as the line's append target.
	bool fLoadsTargetFirst = false;
	// The first register past register 0 a stored value may leave holding something: 1, or for
	// a value that is one project method's call (fMovesResult), the first past the call's window
	// (the call, made on any road, leaves its window undefined, and nothing of the line writes
	// below it).
	uint16_t fFirstRegisterLeft = 1;
	// The value assigned, the condition (empty: evaluated by the token walk), or For's start.
	CompiledExpression fValue;
	CompiledExpression fEnd; // For
	CompiledExpression fStep; // For, empty without a step
	uint16_t fSlot = 0; // the variable assigned, or For's (a local); the parameter assigned
	// Case of: 1 + where its branches start in the method's fTextBranches (0: none of them
	// compares a variable with a text constant).
	uint16_t fTextBranchesAt = 0;
	// If: where a false condition goes; Else: past its End if or End case; While: past End
	// while (0 ends the run); For: its End for; Case of: where it goes when no branch is true
	// (after its Else, or past End case); a Case branch: past End case.
	int32_t fJump = 0;
	// Where the run goes on after the line (fFollow) and where its jump goes (fJumpTarget), past
	// the lines that do nothing there; fFollowPassed and fJumpPassed: the lines passed, which
	// count as the lines they are for the yields. A line that may go elsewhere than its follow
	// (a condition, a loop's line) has the next line as it is for its follow.
	int32_t fFollow = 0;
	int32_t fJumpTarget = 0;
	uint16_t fFollowPassed = 0;
	uint16_t fJumpPassed = 0;
	// What the runner dispatches on: fKind, or kFollowPassing for a line whose follow passes
	// lines (counted before the line runs as its kind).
	static constexpr uint8_t kFollowPassing = uint8_t(CompiledLineKind::kAssignPointedElement) + 1;
	// A kAssignVariable "$c:=$t[[i]]" (a local, not interprocess, takes one character of a
	// variable's text at an index that is an operand, maybe with whole constants added or taken
	// away): its one step first (CompiledRun::AssignCharacter), the assignment's road otherwise;
	// kAssignsCharacterPassing when its follow passes lines too.
	static constexpr uint8_t kAssignsCharacter = kFollowPassing + 1;
	static constexpr uint8_t kAssignsCharacterPassing = kFollowPassing + 2;
	// A kAssignVariable "$x:=$c[i]" (a local, not interprocess, takes the element of a variable's
	// collection at an index that is an operand, maybe combined with real constants): its one
	// step first (CompiledRun::AssignElement), the assignment's road otherwise;
	// kAssignsElementPassing when its follow passes lines too.
	static constexpr uint8_t kAssignsElement = kFollowPassing + 3;
	static constexpr uint8_t kAssignsElementPassing = kFollowPassing + 4;
	// A line fAssignsOperandKernel, fUpdatesByKernel or fChangesOwnText marks: its one step first
	// (CompiledRun::AssignOperandKernel), its kind's road otherwise; kAssignsKernelPassing when
	// its follow passes lines too.
	static constexpr uint8_t kAssignsKernel = kFollowPassing + 5;
	static constexpr uint8_t kAssignsKernelPassing = kFollowPassing + 6;
	// A kCommand insert run with the store after it as one append (CompiledCommandLine::fAppend),
	// as its kind otherwise.
	static constexpr uint8_t kAppendsElement = kFollowPassing + 7;
	uint8_t fDispatch = 0;
	// "$0:=$local" as the method's last line that does something: nothing reads the local after
	// it, so a callee keeping its locals in frame records moves the local's text into $0.
	bool fReturnsLastLocal = false;
	// A condition with calls answered first where its operand is (kOtherwise's road): 1 + its
	// place in fKindTests; 0 for none.
	// (In the room after fDispatch: the lines keep their size.)
	uint16_t fKindTestAt = 0;
	std::vector<int32_t> fBranches; // Case of: the lines of its branches, in order
	// A Case of's branch in its method's fTextBranches: the variable and constant it compares
	// by "=" or "#", and the end of the branches from it on that all compare so (its own
	// index: it does not), which are answered together.
	struct TextBranch {
		uint16_t fSlot = 0;
		uint16_t fConstant = 0;
		uint16_t fRunEnd = 0;
		bool fEqual = false;
	};
	// A Case of's branch in its method's fNumberBranches: its condition's operand compared
	// with a constant (fValue of the kCompareConstant or kRemainderCompare shape), as
	// CompiledRun::CompareToConstant compares it, and the end of the branches from it on that
	// all compare so (its own index: it does not), which are answered together.
	struct NumberBranch {
		double fCompared = 0; // the constant compared with
		int32_t fComparedWhole = 0; // its nearest long
		int32_t fDivisor = 0; // the remainder's (0: the operand is compared as it is)
		CompiledOperand fOperand;
		uBYTE fOperator = 0;
		bool fComparesWhole = false; // CompiledExpression::fComparesWhole
		// The operator's answers for a value below, equal to and above the constant (bits 0 to
		// 2), as two whole numbers compare.
		uint8_t fOutcomes = 0;
		uint16_t fRunEnd = 0;
	};
	// For: the header is read by the walk's reader (its bounds do not compile), the steps are
	// the run's.
	bool fHeaderWalked : 1 = false;
	// An assignment of a variable or parameter whose value is one fOperandKernel call
	// (EndsWithOperandKernel): the kernel's number stored at once, no result made. (Bits of
	// fHeaderWalked's byte: the lines keep their size.)
	bool fAssignsOperandKernel : 1 = false;
	// A kAssignVariable "$x:=$x+k" (or -, *) with k such a call's value (UpdatesByOperandKernel):
	// a number updated in one step by fUpdateOperator and the kernel's number.
	bool fUpdatesByKernel : 1 = false;
	// A While answered on its comparisons alone (no calls): its End while tests it again itself
	// and goes on to the loop's first line or past the loop (CompiledRun::WhileSteps::TestWhileAtItsEnd).
	bool fTestedAtItsEnd : 1 = false;
	// A kAssignElement "$a{$j+k}:=$a{$j}": an element of the array copied to another place of
	// it, the index an fWholeOffsetIndex operand read once (CompiledRun::QuickStoreNumberElement).
	bool fCopiesOwnElement : 1 = false;
	// A kAssignParameter line whose value is one parameter or variable read as it is ("$0:=$2",
	// "$0:=$result"): a text shared into a parameter left empty in one step
	// (CompiledRun::StoreLoneText), StoreParameter's road otherwise.
	bool fStoresLoneOperand : 1 = false;
	// A kAssignVariable "$t:=text_lowercase($t)" of a local: a command whose kernel changes its one
	// text where it is (CommandKernelEntry::fInPlace) given the line's own variable alone, its
	// text changed in its buffer (CompiledRun::ChangeOwnText), the assignment's road otherwise.
	bool fChangesOwnText : 1 = false;
	// "$x:=$x+y" on the same slot: a text may be extended in place; "$x:="text"": the constant
	// stored in one step.
	bool fAppendsToTarget = false;
	// "$x:=$x+n" (or -, *) with a number literal n: a number is updated in one step, by the
	// operator and the literal.
	bool fUpdatesNumber = false;
	uBYTE fUpdateOperator = 0;
	// A kAssignPointed "$p->:=$p->+x" (or -, *) with x a number literal, a parameter or a
	// variable: a number is updated in one step where the pointer leads, by fUpdateOperator.
	bool fUpdatesPointed = false;
	// An assignment whose value is one call's result, loaded by its last operation (marked
	// fLent, passed over by the cell evaluation): the store takes the result from the call
	// (moved when of a kind the load takes as it stands, else read as the load reads it) and
	// puts it back when it declines it.
	bool fMovesResult = false;
	// Its value loads an operand and combines another, without calls and off the reals road:
	// a condition that may compare two texts before its line is bound.
	bool fTwoOperands = false;
	// A condition the number path is tried on before its line is bound (NumbersFirstCondition).
	bool fNumbersFirst = false;
	// The road a condition takes after the comparison of a real shape (if its shape compares
	// a constant), from the flags above: one dispatch where the run would test each.
	// kOperandKernel: a kernel call's value compared with a constant, answered where the call's
	// arguments are (CompiledRun::ConditionOfOperandKernel), else kWithCalls's road.
	// kConstantComparisons: kComparisons whose comparisons all compare a variable with a number
	// constant, answered where the condition is read (CompiledRun::ConditionOfConstantComparisons).
	// kKindTest: a fKindTestAt condition, answered as its call would (CompiledRun::AnswerKindTest),
	// else kWithCalls's road.
	enum class ConditionRoad : uint8_t { kOtherwise, kTwoOperands, kTextConstant, kNumbersFirst, kWithCalls, kComparisons, kConstantComparisons, kOperandKernel, kKindTest };
	ConditionRoad fConditionRoad = ConditionRoad::kOtherwise;
	// A kCommand line whose command has a direct body (those are registered before any code is
	// compiled): one test tells the run's dispatch and ExecuteCommand to try that road.
	bool fDirectBody = false;
	// kComparisons: the road the condition takes when an operand is no number (or an element is
	// not there), and its comparisons, in order, in the method's fComparisons. (In room the line
	// has here: the lines keep their size.)
	ConditionRoad fRoadPastComparisons = ConditionRoad::kOtherwise;
	uint8_t fComparisonCount = 0;
	uint16_t fComparisonsAt = 0;
	// Case of: 1 + where its branches start in the method's fNumberBranches (0: none of them
	// compares an operand's real with a constant, maybe after a remainder). (In the room before
	// the pointer: the lines keep their size.)
	uint16_t fNumberBranchesAt = 0;
	const CompiledConstant* fUpdateConstant = nullptr;
	std::shared_ptr<const CompiledCommandLine> fCommand; // kCommand, kMemberCall
	std::vector<uint16_t> fPath; // kAssignMember, kMemberCall
	CompiledOperand fPointer; // kAssignPointed, kAssignPointedElement: a variable or a parameter
};
// Every line run is read through this struct: a member more that does not fit a gap makes each
// line's lookup dearer on every method.
static_assert(sizeof(CompiledLine) <= 232, "a compiled line's members in the room it has");

struct CompiledRunScratch;

// A line of a pure method as its frames run it, its operands at hand.
struct PureLine {
	CompiledLineKind fKind = CompiledLineKind::kNothing;
	uBYTE fOperator = 0; // kIfParameter's comparison
	uint8_t fParameter = 0; // kIfParameter's parameter; kAssignParameter's
	// kAssignParameter: its value is one step reading a parameter (with a constant) or a
	// constant, run without the operation loop.
	bool fOneStep = false;
	// Where the run goes on after the line (fNext) or where a false If goes (fJumpTarget),
	// past the lines that do nothing (End if, comments, an Else's jump), which count as the
	// lines they are for the yields.
	int32_t fNext = 0;
	int32_t fJumpTarget = 0;
	uint16_t fNextSkipped = 0;
	uint16_t fJumpSkipped = 0;
	double fConstant = 0; // kIfParameter's
	std::vector<PureOperation> fSteps; // kIf's condition, kAssignParameter's value
};

class CompiledMethod {
public:
	CompiledMethod();
	~CompiledMethod();
	CompiledMethod(const CompiledMethod&) = delete;
	CompiledMethod& operator=(const CompiledMethod&) = delete;

	// Null when the method's blocks are not compiled (see above).
	static std::shared_ptr<const CompiledMethod> Compile(const VQzTokens& inCode);

	int32_t GetLineCount() const { return int32_t(fLines.size()); }
	const CompiledLine& GetLine(int32_t inLine) const { return fLines[size_t(inLine - 1)]; }
	size_t GetSlotCount() const { return fSlotNames.size(); }
	const uBYTE* GetSlotName(size_t inSlot) const { return fSlotNames[inSlot].data(); }
	uBYTE GetSlotScope(size_t inSlot) const { return fSlotScopes[inSlot]; }
	// Whether a slot is of the scope (kProcessScope, kInterprocessScope).
	bool UsesScope(uBYTE inScope) const { return (fScopesUsed & (1u << inScope)) != 0; }
	const CompiledConstant& GetConstant(size_t inIndex) const { return *fConstants[inIndex]; }
	size_t GetConstantCount() const { return fConstants.size(); }
	uint16_t GetRegisterCount() const { return fRegisters; }

	// Filled by the compiler.
	std::vector<CompiledLine> fLines;
	// Where a run starts: its first line past those that do nothing, and the lines passed.
	int32_t fFirstLine = 1;
	uint16_t fFirstPassed = 0;
	// The declaration lines the run starts with, from fFirstLine on (each of locals of a kind
	// CompiledCommandLine::DeclaresBytesOnly takes, no local twice, another line after them):
	// their locals in order, each with its kind, the line past them and the lines passed to it.
	// A callee whose locals are new makes them at its start (CompiledRun::PassFirstLines).
	struct LeadingLocal {
		uint16_t fSlot = 0;
		uBYTE fKind = lkUndefined;
	};
	std::vector<LeadingLocal> fLeadingLocals;
	int32_t fLeadingEnd = 0;
	uint16_t fLeadingPassed = 0;
	// fFirstPassed or fLeadingLocals: the run's start has steps past setting its first line.
	bool fStartSteps = false;
	std::vector<CompiledLine::TextBranch> fTextBranches; // of the Case of lines, each its branches
	std::vector<CompiledLine::NumberBranch> fNumberBranches; // of the Case of lines, each its branches
	std::vector<std::vector<uBYTE>> fSlotNames; // Pascal names of the variables, as tokens hold them
	std::vector<uBYTE> fSlotScopes; // the scope of each (kLocalScope ...)
	std::vector<uint16_t> fLocalSlots; // the locals' slots, in order: where a called run's frame records go
	std::vector<std::unique_ptr<CompiledConstant>> fConstants;
	std::vector<std::shared_ptr<const CompiledCall>> fCalls;
	std::vector<CompiledComparison> fComparisons; // the kComparisons conditions', line after line
	std::vector<CompiledKindTest> fKindTests; // the kWithCalls conditions' that test a kind
	// The places of the verdicts of the array steps' sites (calls' and command lines').
	uint16_t fArraySites = 0;
	// Whether a run keeps site verdicts in its scratch (kernel calls, array steps, direct
	// bodies): only then does it look at the context they were found in.
	bool fKeepsSites = false;
	std::vector<CompiledField> fFields;
	std::vector<ulmo::VString> fMemberNames; // of the kMember operations
	uint16_t fRegisters = 1;
	// By slot: a local the compiler expects to hold numbers (the cell evaluation's steps for
	// numbers read it so).
	std::vector<bool> fLikelyNumbers;
	unsigned fScopesUsed = 0; // a bit per scope of the slots, set once they are all bound
	// Whether the method reads and writes nothing but its parameters and real constants:
	// every line an If or Else on comparisons of reals without calls, or an assignment of
	// reals (calls allowed) to a parameter. Its direct calls may run on frames of their own.
	bool fPure = false;
	std::vector<PureLine> fPureLines; // a pure method's lines
	uint32_t fPureLineCount = 0;

	// Set when a run of the method on pure frames met what they do not take (another kind of
	// callee or value): its calls go the usual way from then on. Main thread only.
	mutable bool fPureRefused = false;
	// The callees of the calls as the usual way last found them, for the pure frames. Main
	// thread only: pure frames run in cooperative processes.
	PureCallSites& GetPureCallSites() const { return *fPureCallSites; } // a pure method's
	std::unique_ptr<PureCallSites> fPureCallSites; // made with a pure method

	// The working state of a run: a kept one when a finished run left it, else a new one.
	std::unique_ptr<CompiledRunScratch> TakeScratch() const;
	void GiveBackScratch(std::unique_ptr<CompiledRunScratch> inScratch) const;

private:
	void LockScratch() const;

	static constexpr size_t kKeptScratches = 64; // deeper recursion allocates past these
	mutable std::atomic_flag fScratchBusy; // runs of one code may be in several threads
	mutable std::vector<std::unique_ptr<CompiledRunScratch>> fScratch;
	// The one given back last, taken and given back without the lock: a method that is not
	// running twice at once needs no other.
	mutable std::atomic<CompiledRunScratch*> fQuickScratch{ nullptr };
};

// Runs the run's method through its compiled form when it has one (made on the first run and
// kept with the code); false, and nothing done, when the method runs through the token walk.
bool RunCompiledMethod(MethodExecState& ioRun);

// ExecuteMethodTokens' road for a run with locals of its own: the code's compiled form runs in
// the frame with the working state's own MethodExecState, line table and locals; false, and
// nothing done, when the method runs through the token walk. outCode: the run's error code.
bool RunCompiledMethodInFrame(VDBLanguageContext_interpreted& ioContext, calcblock& ioFrame, const VQzTokens& inCode, VCodeDescriptor* inDescriptor, int32_t inMethodRef, int16_t& outCode);
// For runs that keep a working state of the method from one to the next (VKeptMethodRun,
// whose RunKeptMethod runs RunCompiledMethodInFrame's road in a working state taken from the
// form): whether the code runs that road here, with its compiled form in outMethod.
bool CanRunCompiledMethodInFrame(VDBLanguageContext_interpreted& ioContext, const VQzTokens& inCode, std::shared_ptr<const CompiledMethod>& outMethod);

// Whether runs use compiled forms (on by default); the differential tests switch it off.
void SetMethodCompilationEnabled(bool inEnabled);
bool IsMethodCompilationEnabled();

// The lines of a method that run through the token walk and why, one "line: reason" each;
// "method: reason" when the whole method does.
std::vector<std::string> DescribeTokenWalkLines(const VQzTokens& inCode);

// Whether the method is pure (CompiledMethod::fPure): its direct calls may run on pure frames.
bool IsPureMethod(const VQzTokens& inCode);
