// The compiler: a method's lines into operations, once per code.

#include "language/interpreter/compiled/CompiledMethodInternal.h"
#include "language/commands/DateKernels.h"
#include "language/commands/NumberKernels.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/registry/CommandRows.h"
#include "language/registry/DirectBodies.h"
#include "language/objects/VQzConstantsManager.h"
#include "values/tokens/TokenFormat.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace ulmo;

namespace compiled {

namespace {

// The tokens of one line, decoded once at compile time.
struct LineTokens {
	std::vector<const uBYTE*> fTokens; // without the end token
	uint16_t fFirstEnd = 0;
	bool fMalformed = false;
};

LineTokens ReadLine(MemHandle inLine)
{
	LineTokens line;
	if (!inLine || GetCheckedTokensLength(inLine) < 0) {
		line.fMalformed = true;
		return line;
	}
	int16_t offset = 0;
	bool first = true;
	while (true) {
		int16_t error = 0;
		const uBYTE* token = NextTokenInPlace(inLine, offset, &error);
		if (error != 0) {
			line.fMalformed = true;
			break;
		}
		if (first)
			line.fFirstEnd = uint16_t(offset);
		first = false;
		if (token[0] == TokenEnd)
			break;
		line.fTokens.push_back(token);
	}
	return line;
}

} // namespace

class MethodCompiler {
public:
	explicit MethodCompiler(CompiledMethod& ioMethod)
		: fMethod(ioMethod)
	{}

	// Compiles tokens [ioAt, end) into an expression ending at a stop token (left at ioAt).
	bool Expression(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, bool inArgument);
	// Compiles tokens [ioAt, end) as one operand.
	bool Operand(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand);
	// The path ".a[i].b" after an operand (ioOperand: the variable or parameter holding the
	// value, ioAt at the first step): each step read into the register after inRegister;
	// ioOperand becomes that register.
	bool PathOperand(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& ioOperand);
	uint16_t Slot(const uBYTE* inName, uBYTE inScope = kLocalScope);
	// Each line starts afresh: no calls yet, none allowed until the line's kind allows them.
	void BeginLine()
	{
		fLineStartCalls = fMethod.fCalls.size();
		StartExpression(false);
	}
	// Another try at the line's expression: the calls of the tries before are dropped.
	void StartExpression(bool inCallsAllowed)
	{
		fMethod.fCalls.resize(fLineStartCalls);
		fCallsAllowed = inCallsAllowed;
		fLineCalls = 0;
		fNestedCalls = 0;
		fNestOuter = 0;
		fLineMet = 0;
		fVariableRead = false;
		fLocalRead = false;
		fReadSlots.clear();
		fArgumentReads.clear();
		fBeforeStack.clear();
	}
	// A built-in command alone on its line: its arguments into ioLine (kCommand); false, with
	// the reason, when the walk runs the line.
	bool CommandLine(const std::vector<const uBYTE*>& inTokens, CompiledLine& ioLine);
	std::string fReason;

	// A "[Table]Field" target into ioLine.fSlot; false, with the reason, for what the walk writes
	// (the default table, a subfield path).
	bool AssignedField(const uBYTE* inToken, CompiledLine& ioLine);
	// "$o.a[i].b:=": the variable, the names and the indexes into ioLine (fPath, fEnd), outAt past
	// ":="; false, with the reason, for another path (a call, a character).
	bool AssignedPath(const std::vector<const uBYTE*>& inTokens, size_t& outAt, CompiledLine& ioLine);
	// A path's "[index]" at ioAt: evaluated into register ioIndexes of ioLine.fEnd (the next one
	// after), its step added to ioLine.fPath; ioAt past "]". False, with the reason, otherwise.
	bool PathIndex(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledLine& ioLine, uint16_t& ioIndexes);
	// "$c.name(a;b...)" alone on its line: the arguments into ioLine (kMemberCall); false, with
	// the reason, when the walk runs the line.
	bool MemberCallLine(const std::vector<const uBYTE*>& inTokens, CompiledLine& ioLine);
	uint16_t MemberName(const uBYTE* inToken); // its index among the method's member names

private:
	uint16_t Constant(const uBYTE* inToken);
	// A named constant whose value is a number, as a number constant of the method; false
	// when the constant list has no number for it (the walk reads it then).
	bool NamedConstant(const uBYTE* inToken, uint16_t& outIndex);
	// A number constant just made (read for "-n") negated in place; false, unchanged, when the
	// negation gives no number.
	bool NegateConstant(uint16_t inIndex);
	uint16_t Field(int16_t inTable, int16_t inField); // its index among the method's fields
	bool CallOperand(const uBYTE* inName, const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand);
	bool NestedCallOperand(const uBYTE* inName, const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand);
	// ".name(a;b...)" after the variable of slot inReceiver (ioAt at the member).
	// inInRegister: inReceiver is the register a path's value is in, not a slot.
	// "->" after a pointer operand (at ioAt): the variable it names read into the next register,
	// or with "{i}" after it that variable's element (the index worked out into that register
	// first); a second index stays with the walk.
	bool DereferenceOperand(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& ioOperand)
	{
		const uint16_t inner = uint16_t(inRegister + 1);
		if (inner >= kMaxRegisters) {
			fReason = "nesting";
			return false;
		}
		++ioAt;
		ioExpression.fRegisters = std::max<uint16_t>(ioExpression.fRegisters, uint16_t(inner + 1));
		CompiledOperation operation{ CompiledOpCode::kDereference, OpMultiply, false, CompiledRealStep::kCall, inner, ioOperand };
		if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOpenBrace) {
			++ioAt;
			if (!Expression(inTokens, ioAt, ioExpression, inner, false))
				return false;
			if (ioAt >= inTokens.size() || inTokens[ioAt][0] != TokenCloseBrace) {
				fReason = "element index";
				return false;
			}
			++ioAt;
			if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOpenBrace) {
				fReason = "pointed element of a row";
				return false;
			}
			operation.fMember = kDereferenceElement;
		}
		ioExpression.fOperations.push_back(operation);
		ioOperand = { CompiledSource::kRegister, inner };
		return true;
	}
	bool MemberCallOperand(uint16_t inReceiver, const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand,
		bool inInRegister = false);
	// The arguments of a call from "(" at ioAt into the registers from inFirst on, past ")":
	// their count, or -1 with the reason.
	int32_t CallArguments(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inFirst);

	// Whether an argument's only operation loads a cell a command's body may read where it is:
	// a constant, a parameter, or a local or process variable the line has not read before (a
	// text the line's value began as may grow past the variable's characters meanwhile).
	bool IsLendable(const CompiledOperation& inLoad, uint16_t inRegister) const
	{
		if (inLoad.fCode != CompiledOpCode::kLoad || inLoad.fTarget != inRegister || inLoad.fMinus || inLoad.fOperator != OpMultiply)
			return false;
		switch (inLoad.fOperand.fSource) {
			case CompiledSource::kConstant:
			case CompiledSource::kParameter: return true;
			case CompiledSource::kVariable: return fMethod.GetSlotScope(inLoad.fOperand.fIndex) != kInterprocessScope && !ReadBefore(inLoad.fOperand.fIndex);
			default: return false;
		}
	}

	// Whether an argument (its operations from inFirst on) is one call's result alone: the call,
	// then the load of its result, whose cell nothing on the line changes until the line ends.
	bool IsLentResult(const CompiledExpression& inExpression, size_t inFirst, uint16_t inRegister) const
	{
		const std::vector<CompiledOperation>& operations = inExpression.fOperations;
		if (operations.size() < inFirst + 2)
			return false;
		const CompiledOperation& load = operations.back();
		const CompiledOperation& call = operations[operations.size() - 2];
		if (load.fCode != CompiledOpCode::kLoad || load.fTarget != inRegister || load.fMinus || load.fOperator != OpMultiply || load.fOperand.fSource != CompiledSource::kCallResult
			|| call.fCode != CompiledOpCode::kCall)
			return false;
		const CompiledCall& made = *fMethod.fCalls[call.fOperand.fIndex];
		return !made.fNested && made.fOrdinal == load.fOperand.fIndex;
	}

	CompiledMethod& fMethod;
	size_t fLineStartCalls = 0;
	bool fCallsAllowed = false;
	int32_t fLineCalls = 0;
	int32_t fCallArguments = 0; // inside the arguments of a call
	// The operand about to be read is its expression's first: its register holds nothing yet
	// (read once by Operand, then by CallOperand, which may give it a method's $0).
	bool fTargetFree = false;
	uint16_t fNestOuter = 0; // in a maker's value argument: 1 + the maker's place; else 0
	int32_t fNestedCalls = 0; // the line's calls nested in makers' arguments
	int32_t fLineMet = 0; // the line's calls so far in the order the walk meets them
	uint16_t fMakerMarks = 0; // see CallOperand
	bool fNestedArguments = false; // in the arguments of a command nested in a maker's: no calls
	// The argument of the call around being read: the walk makes the calls in a command's or
	// member's first argument whatever the others, in a later one only once the arguments
	// before it matched the syntax; in a method's, once those before evaluated to values (see
	// CompiledCall::fValuesBefore).
	struct ArgumentPlace {
		bool fFirst = true; // the first argument, or none
		bool fOfMethod = false;
		uint16_t fFirstRegister = 0; // the call's first argument's
		uint8_t fBefore = 0; // the arguments before it
		bool fCommandBefore = false; // a command's later argument, checked (fBeforeStack)
	};
	ArgumentPlace fArgumentPlace;
	// The later arguments of commands being read, outermost first: every call in them is made
	// only once the arguments before lead the walk there (CompiledCall::fBefore).
	std::vector<std::shared_ptr<ArgumentsBefore>> fBeforeStack;
	// A later argument of a command at inAt (inBefore the shapes of those before it, inKinds their
	// kinds as the compiler knows them, lkUndefined where it does not): its check, pushed on
	// fBeforeStack.
	void PushArgumentsBefore(int16_t inCommand, std::vector<ArgumentsBefore::Shape> inBefore, const std::vector<uBYTE>& inKinds, const uBYTE* inFirstToken);
	// For each call whose arguments are being read, from the outermost: whether a variable or
	// field was read in them so far (outside the calls they hold), or its receiver. The walk,
	// taking the line over before that call is made, reads them again after a call made in
	// them: a method called there could have changed them.
	// A plain local read (kLocalRead) counts apart: a method called changes the caller's locals
	// only through a pointer to them, which the run notes (MethodExecState::fLocalsPointed).
	static constexpr uint8_t kOtherRead = 1;
	static constexpr uint8_t kLocalRead = 2;
	std::vector<uint8_t> fArgumentReads;
	void NoteRead(uint8_t inRead = kOtherRead)
	{
		if (fCallArguments == 0) {
			if (inRead == kLocalRead)
				fLocalRead = true;
			else
				fVariableRead = true;
		} else if (!fArgumentReads.empty()) {
			fArgumentReads.back() |= inRead;
		}
	}
	// The reads before a call now, in its line and the arguments around it (kOtherRead, kLocalRead).
	uint8_t ReadsBefore() const
	{
		uint8_t reads = uint8_t((fVariableRead ? kOtherRead : 0) | (fLocalRead ? kLocalRead : 0));
		for (uint8_t read : fArgumentReads)
			reads |= read;
		return reads;
	}
	// A variable read outside call arguments: a later call could change it before the walk,
	// taking over the line, reads it again.
	bool fVariableRead = false;
	bool fLocalRead = false; // a plain local read outside call arguments (see kLocalRead)
	// The variables read outside call arguments so far: a command that writes one of them later
	// would leave the walk, taking over the line, a value the compiled reads did not see.
	std::vector<uint16_t> fReadSlots;
	bool ReadBefore(uint16_t inSlot) const { return std::find(fReadSlots.begin(), fReadSlots.end(), inSlot) != fReadSlots.end(); }
};

uint16_t MethodCompiler::Slot(const uBYTE* inName, uBYTE inScope)
{
	for (size_t i = 0; i < fMethod.fSlotNames.size(); ++i) {
		const std::vector<uBYTE>& name = fMethod.fSlotNames[i];
		if (fMethod.fSlotScopes[i] == inScope && name[0] == inName[0] && std::memcmp(name.data() + 1, inName + 1, inName[0]) == 0)
			return uint16_t(i);
	}
	fMethod.fSlotNames.emplace_back(inName, inName + inName[0] + 1);
	fMethod.fSlotScopes.push_back(inScope);
	return uint16_t(fMethod.fSlotNames.size() - 1);
}

void MethodCompiler::PushArgumentsBefore(int16_t inCommand, std::vector<ArgumentsBefore::Shape> inBefore, const std::vector<uBYTE>& inKinds, const uBYTE* inFirstToken)
{
	auto before = std::make_shared<ArgumentsBefore>();
	before->fCommand = inCommand;
	before->fShapes = std::move(inBefore);
	const uBYTE first = inFirstToken ? inFirstToken[0] : uBYTE(TokenEnd);
	before->fMayBeReference = first != TokenLiteral && first != TokenOperator;
	// The shapes as known here: the lone variables and operators, the kinds of number constants.
	// When they lead there whatever the rest, the run does not look at them.
	std::vector<CommandArgument> known(before->fShapes.size());
	for (size_t i = 0; i < known.size(); ++i) {
		const CompiledCommandLine::Argument& shape = before->fShapes[i].fArgument;
		CommandArgument& argument = known[i];
		argument.fValue.fKind = i < inKinds.size() ? inKinds[i] : uBYTE(lkUndefined);
		argument.fValue.fMode = 0;
		argument.fName = shape.fSlot != kNoSlot ? fMethod.fSlotNames[shape.fSlot].data() : nullptr;
		argument.fScope = 0;
		argument.fCell = nullptr;
		argument.fVariable = nullptr;
		argument.fTable = nullptr;
		argument.fOperator = shape.fOperator;
	}
	if (CommandEvaluatesArgument(inCommand, known.data(), int32_t(known.size()), before->fMayBeReference, 2, &before->fMemo))
		before->fStaticKey = ArgumentsBeforeAsCompiledKey(int32_t(known.size()));
	fBeforeStack.push_back(std::move(before));
}

namespace {

// The kind an argument's operations give as the compiler knows it: a number constant's alone.
uBYTE KnownKindOf(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inOperationsBefore)
{
	if (inExpression.fOperations.size() != inOperationsBefore + 1)
		return lkUndefined;
	const CompiledOperation& load = inExpression.fOperations.back();
	if (load.fCode != CompiledOpCode::kLoad || load.fMinus || load.fOperand.fSource != CompiledSource::kConstant)
		return lkUndefined;
	const CompiledConstant& constant = inMethod.GetConstant(load.fOperand.fIndex);
	return constant.IsNumber() ? constant.fKind : uBYTE(lkUndefined);
}

// The scope of a variable token the compiler binds; kNoScope for any other token.
constexpr uBYTE kNoScope = 0xFF;
uBYTE BoundScopeOf(uBYTE inKind)
{
	switch (inKind) {
		case TokenLocalVariable: return kLocalScope;
		case TokenProcessVariable: return kProcessScope;
		case TokenInterprocessVariable: return kInterprocessScope;
		default: return kNoScope;
	}
}

void MarkMovedArgument(const CompiledMethod& inMethod, CompiledExpression& ioValue, size_t inFirst, CompiledCommandLine& ioCommand);

} // namespace

uint16_t MethodCompiler::Field(int16_t inTable, int16_t inField)
{
	size_t index = 0;
	while (index < fMethod.fFields.size() && (fMethod.fFields[index].fTable != inTable || fMethod.fFields[index].fField != inField))
		++index;
	if (index == fMethod.fFields.size())
		fMethod.fFields.push_back({ inTable, inField });
	return uint16_t(index);
}

bool MethodCompiler::AssignedField(const uBYTE* inToken, CompiledLine& ioLine)
{
	const int16_t field = CellGet<int16_t>(inToken, 2);
	const int16_t table = CellGet<int16_t>(inToken, 4);
	if (table <= 0 || field <= 0 || CellGet<int16_t>(inToken, 6) != 0) {
		fReason = "field target";
		return false;
	}
	ioLine.fSlot = Field(table, field);
	return true;
}

uint16_t MethodCompiler::MemberName(const uBYTE* inToken)
{
	VString name;
	ConvertFromPascalUTF8(inToken + 2, name);
	size_t index = 0;
	while (index < fMethod.fMemberNames.size() && !fMethod.fMemberNames[index].EqualToStringRaw(name))
		++index;
	if (index == fMethod.fMemberNames.size())
		fMethod.fMemberNames.push_back(name);
	return uint16_t(index);
}

bool MethodCompiler::PathIndex(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledLine& ioLine, uint16_t& ioIndexes)
{
	++ioAt;
	if (!Expression(inTokens, ioAt, ioLine.fEnd, ioIndexes, false))
		return false;
	if (ioAt >= inTokens.size() || inTokens[ioAt][0] != TokenCloseBracket) {
		fReason = "member index";
		return false;
	}
	++ioAt;
	ioLine.fPath.push_back(uint16_t(kPathIndexStep | ioIndexes));
	++ioIndexes;
	return true;
}

bool MethodCompiler::AssignedPath(const std::vector<const uBYTE*>& inTokens, size_t& outAt, CompiledLine& ioLine)
{
	// Each "[index]" evaluated into the next register of ioLine.fEnd, in the order of the path:
	// the calls of the line start with them.
	StartExpression(true);
	uint16_t indexes = 0;
	size_t at = 1;
	while (at < inTokens.size() && (inTokens[at][0] == TokenMember || inTokens[at][0] == TokenOpenBracket)) {
		if (inTokens[at][0] == TokenMember) {
			if (fMethod.fMemberNames.size() >= kPathIndexStep) {
				fReason = "members";
				return false;
			}
			ioLine.fPath.push_back(MemberName(inTokens[at]));
			++at;
			continue;
		}
		if (!PathIndex(inTokens, at, ioLine, indexes))
			return false;
	}
	if (at >= inTokens.size() || inTokens[at][0] != TokenAssign) {
		fReason = "object path";
		return false;
	}
	ioLine.fSlot = Slot(inTokens[0] + 2, BoundScopeOf(inTokens[0][0]));
	outAt = at + 1;
	return true;
}

bool MethodCompiler::MemberCallLine(const std::vector<const uBYTE*>& inTokens, CompiledLine& ioLine)
{
	// "$o.a[i].b.name(...)": the path's steps (names, and indexes evaluated into the registers of
	// ioLine.fEnd, without calls) before the member's name, the last of ioLine.fPath.
	StartExpression(true);
	size_t at = 1;
	uint16_t indexes = 0;
	while (at + 1 < inTokens.size() && !(inTokens[at][0] == TokenMember && inTokens[at + 1][0] == TokenOpenParen)) {
		if (fMethod.fMemberNames.size() >= kPathIndexStep) {
			fReason = "members";
			return false;
		}
		if (inTokens[at][0] == TokenMember) {
			ioLine.fPath.push_back(MemberName(inTokens[at]));
			++at;
			continue;
		}
		if (inTokens[at][0] != TokenOpenBracket) {
			fReason = "member call";
			return false;
		}
		if (!PathIndex(inTokens, at, ioLine, indexes))
			return false;
	}
	if (ioLine.fEnd.fHasCalls) {
		fReason = "call in a member's path";
		return false;
	}
	if (at + 2 >= inTokens.size() || fMethod.fMemberNames.size() >= kPathIndexStep) {
		fReason = "member call";
		return false;
	}
	const uBYTE* name = inTokens[at];
	at += 2;
	auto command = std::make_shared<CompiledCommandLine>();
	StartExpression(true);
	fLineMet = 1; // the member call, met by the walk before the calls in its arguments
	const size_t callsBefore = fMethod.fCalls.size();
	size_t firstArgumentCalls = callsBefore; // past the calls of the first argument
	// "$c.name()": no arguments, as a member's syntax reads it.
	const bool none = inTokens[at][0] == TokenCloseParen;
	if (none)
		++at;
	while (!none) {
		if (command->fArguments.size() == kMaxCallArguments) {
			fReason = "member arguments";
			return false;
		}
		CompiledCommandLine::Argument argument;
		argument.fRegister = uint16_t(1 + command->fArguments.size());
		const size_t operationsBefore = ioLine.fValue.fOperations.size();
		if (!Expression(inTokens, at, ioLine.fValue, argument.fRegister, true))
			return false;
		MarkMovedArgument(fMethod, ioLine.fValue, operationsBefore, *command);
		command->fArguments.push_back(argument);
		if (command->fArguments.size() == 1)
			firstArgumentCalls = fMethod.fCalls.size();
		const uBYTE stop = at < inTokens.size() ? inTokens[at++][0] : uBYTE(TokenEnd);
		if (stop == TokenCloseParen)
			break;
		if (stop != TokenSemicolon) {
			fReason = "member arguments";
			return false;
		}
	}
	if (at != inTokens.size()) {
		fReason = "after member call";
		return false;
	}
	// A member or method call only in the first argument, which the walk evaluates whatever the
	// others (it takes the made results by their places). The walk reads the receiver before
	// them: a method only on a local's own members (the receiver read as a local is, see
	// CompiledCall::fAfterLocals), a member only one that changes nothing.
	const bool localReceiver = inTokens[0][0] == TokenLocalVariable && name == inTokens[1];
	for (size_t i = callsBefore; i < fMethod.fCalls.size(); ++i) {
		const CompiledCall& call = *fMethod.fCalls[i];
		if (call.fCommand != 0)
			continue;
		if (i >= firstArgumentCalls || (!call.fMember && !localReceiver)) {
			fReason = call.fMember ? "member call in a member's arguments" : "method call in a member's arguments";
			return false;
		}
		// (The calls made here are this compiler's own, not yet shared.)
		CompiledCall& own = const_cast<CompiledCall&>(call);
		if (call.fMember)
			own.fAfterReads = true;
		else
			own.fAfterLocals = true;
	}
	ioLine.fSlot = Slot(inTokens[0] + 2, BoundScopeOf(inTokens[0][0]));
	ioLine.fPath.push_back(MemberName(name));
	ioLine.fCommand = std::move(command);
	return true;
}

bool MethodCompiler::NegateConstant(uint16_t inIndex)
{
	CompiledConstant& constant = *fMethod.fConstants[inIndex];
	LanguageValue operand = constant.fValue;
	LanguageValue negated{ lkUndefined, 0, {} };
	const LanguageValue nothing{ lkUndefined, 0, {} };
	if (ApplyOperator(nothing, operand, OpMultiply, negated, true, nullptr) != 0 || (negated.fKind != lkReal && negated.fKind != lkLongInteger))
		return false;
	constant.fValue = negated;
	constant.fKind = negated.fKind;
	if (negated.fKind == lkReal) {
		constant.fReal = CellGet<double>(&negated, kValueOffset);
		constant.fNearest = RoundToLong(constant.fReal);
	} else {
		constant.fLong = CellGet<int32_t>(&negated, kValueOffset);
	}
	return true;
}

uint16_t MethodCompiler::Constant(const uBYTE* inToken)
{
	auto constant = std::make_unique<CompiledConstant>();
	if (inToken[2] == kLiteralText) {
		const uBYTE* pascal = inToken + 4;
		constant->fPascal.assign(pascal, pascal + pascal[0] + 1);
	} else if (inToken[2] == kLiteralReal) {
		constant->fReal = ConvertExtended80ToDouble(inToken + 4);
		constant->fKind = lkReal;
		operators::SetReal(constant->fValue, constant->fReal);
		constant->fNearest = RoundToLong(constant->fReal);
	} else if (inToken[2] == kLiteralDate || inToken[2] == kLiteralTime) {
		// Dates and times as the walk reads them; no number for the number paths (fKind
		// stays undefined), so their lines take the cells.
		LiteralTokenToValue(inToken, constant->fValue, nullptr);
	} else {
		constant->fValue.fKind = lkLongInteger;
		std::memcpy(CellBytes(constant->fValue) + 2, inToken + 4, 4);
		constant->fKind = lkLongInteger;
		constant->fLong = CellGet<int32_t>(&constant->fValue, kValueOffset);
	}
	fMethod.fConstants.push_back(std::move(constant));
	return uint16_t(fMethod.fConstants.size() - 1);
}

bool MethodCompiler::NamedConstant(const uBYTE* inToken, uint16_t& outIndex)
{
	VQzConstantsManager* manager = GetConstantsManager();
	const int32_t size = GetStoredTokenSize(inToken, kTokenImageSize);
	if (!manager || size <= 0 || size > kTokenImageSize)
		return false;
	// The lists are the program's, set before any method runs: the value read now is the one
	// the walk reads at every pass.
	TokenRecord record;
	std::memcpy(record.fBytes, inToken, size_t(size));
	LanguageValue value{ lkUndefined, 0, {} };
	manager->GetConstantValueCell(record, value);
	auto constant = std::make_unique<CompiledConstant>();
	if (value.fKind == lkReal) {
		constant->fReal = CellGet<double>(&value, kValueOffset);
		constant->fKind = lkReal;
		operators::SetReal(constant->fValue, constant->fReal);
		constant->fNearest = RoundToLong(constant->fReal);
	} else if (value.fKind == lkLongInteger) {
		constant->fValue = value;
		constant->fKind = lkLongInteger;
		constant->fLong = CellGet<int32_t>(&value, kValueOffset);
	} else {
		ClearLanguageValue(value);
		return false;
	}
	fMethod.fConstants.push_back(std::move(constant));
	outIndex = uint16_t(fMethod.fConstants.size() - 1);
	return true;
}

namespace {

// The ")" matching the "(" at inOpen, or inTokens.size() when the line does not close it.
size_t MatchingCloseParen(const std::vector<const uBYTE*>& inTokens, size_t inOpen)
{
	size_t depth = 0;
	for (size_t at = inOpen; at < inTokens.size(); ++at) {
		if (inTokens[at][0] == TokenOpenParen)
			++depth;
		else if (inTokens[at][0] == TokenCloseParen && --depth == 0)
			return at;
	}
	return inTokens.size();
}

// Whether a line that starts with a variable is a member call of it or of what a path from it
// reaches ("$c.push(x)", "$o.list[2].push(x)"): names and "[...]" steps, then ".name(...)" to
// the line's end.
bool EndsInMemberCall(const std::vector<const uBYTE*>& inTokens)
{
	size_t at = 1;
	while (at + 1 < inTokens.size()) {
		if (inTokens[at][0] == TokenMember) {
			if (inTokens[at + 1][0] == TokenOpenParen)
				return MatchingCloseParen(inTokens, at + 1) + 1 == inTokens.size();
			++at;
		} else if (inTokens[at][0] == TokenOpenBracket) {
			size_t depth = 0;
			for (; at < inTokens.size(); ++at) {
				if (inTokens[at][0] == TokenOpenBracket)
					++depth;
				else if (inTokens[at][0] == TokenCloseBracket && --depth == 0)
					break;
			}
			++at;
		} else {
			return false;
		}
	}
	return false;
}

} // namespace

bool MethodCompiler::PathOperand(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& ioOperand)
{
	// "$o.a[i].b": each property or element read into the next register, an index into
	// the one after it first; a member call stays with the walk.
	const uint16_t inner = uint16_t(inRegister + 1);
	if (inner + 1 >= kMaxRegisters) {
		fReason = "nesting";
		return false;
	}
	ioExpression.fRegisters = std::max<uint16_t>(ioExpression.fRegisters, uint16_t(inner + 1));
	CompiledOperand source = ioOperand;
	while (ioAt < inTokens.size() && (inTokens[ioAt][0] == TokenMember || inTokens[ioAt][0] == TokenOpenBracket)) {
		if (source.fSource == CompiledSource::kRegister && inTokens[ioAt][0] == TokenMember && ioAt + 1 < inTokens.size() && inTokens[ioAt + 1][0] == TokenOpenParen) {
			// "$o.list.name(...)": a member of what the path reached, in its register.
			if (!MemberCallOperand(source.fIndex, inTokens, ioAt, ioExpression, inner, source, true))
				return false;
			break;
		}
		CompiledOperation operation{ CompiledOpCode::kMember, OpMultiply, false, CompiledRealStep::kCall, inner, source };
		const uBYTE* step = inTokens[ioAt++];
		if (step[0] == TokenOpenBracket) {
			operation.fCode = CompiledOpCode::kIndex;
			operation.fMember = uint16_t(inner + 1);
			if (!Expression(inTokens, ioAt, ioExpression, operation.fMember, false))
				return false;
			if (ioAt >= inTokens.size() || inTokens[ioAt][0] != TokenCloseBracket) {
				fReason = "member index";
				return false;
			}
			++ioAt;
		} else {
			if (fMethod.fMemberNames.size() > 0xFFFF) {
				fReason = "members";
				return false;
			}
			operation.fMember = MemberName(step);
		}
		if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOpenParen) {
			fReason = "member call";
			return false;
		}
		operation.fPathEnd = ioAt >= inTokens.size() || (inTokens[ioAt][0] != TokenMember && inTokens[ioAt][0] != TokenOpenBracket);
		ioExpression.fOperations.push_back(operation);
		source = { CompiledSource::kRegister, inner };
	}
	ioOperand = source;
	return true;
}

bool MethodCompiler::Operand(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand)
{
	if (ioAt >= inTokens.size()) {
		fReason = "missing operand";
		return false;
	}
	const uBYTE* token = inTokens[ioAt++];
	const bool targetFree = std::exchange(fTargetFree, false);
	switch (token[0]) {
		case TokenLocalVariable:
		case TokenProcessVariable:
		case TokenInterprocessVariable: {
			const bool readBefore = fVariableRead;
			const bool localReadBefore = fLocalRead;
			outOperand = { CompiledSource::kVariable, Slot(token + 2, BoundScopeOf(token[0])) };
			if (fCallArguments == 0)
				fReadSlots.push_back(outOperand.fIndex);
			// A local read whole: no path after it reaches into a value a method could share.
			const uBYTE next = ioAt < inTokens.size() ? inTokens[ioAt][0] : uBYTE(TokenEnd);
			const bool plainLocal = token[0] == TokenLocalVariable && next != TokenMember && next != TokenOpenBrace && next != TokenOpenBracket && next != TokenOpenCharIndex && next != TokenDereference;
			NoteRead(plainLocal ? kLocalRead : kOtherRead);
			if (ioAt + 1 < inTokens.size() && inTokens[ioAt][0] == TokenMember && inTokens[ioAt + 1][0] == TokenOpenParen) {
				// "$c.name(a;b...)": a collection's member function called.
				fVariableRead = readBefore;
				fLocalRead = localReadBefore;
				if (!MemberCallOperand(outOperand.fIndex, inTokens, ioAt, ioExpression, inRegister, outOperand))
					return false;
				break;
			}
			if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOpenBrace) {
				// "$a{i}": the index into the next register, then the element in its place.
				const uint16_t inner = uint16_t(inRegister + 1);
				++ioAt;
				if (!Expression(inTokens, ioAt, ioExpression, inner, false))
					return false;
				if (ioAt >= inTokens.size() || inTokens[ioAt][0] != TokenCloseBrace) {
					fReason = "element index";
					return false;
				}
				++ioAt;
				ioExpression.fOperations.push_back({ CompiledOpCode::kElement, OpMultiply, false, CompiledRealStep::kCall, inner, outOperand });
				outOperand = { CompiledSource::kRegister, inner };
			} else if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOpenCharIndex) {
				// "$s[[i]]": the index into the register after the next, then the character.
				const uint16_t inner = uint16_t(inRegister + 1);
				if (inner + 1 >= kMaxRegisters) {
					fReason = "nesting";
					return false;
				}
				++ioAt;
				ioExpression.fRegisters = std::max<uint16_t>(ioExpression.fRegisters, uint16_t(inner + 1));
				CompiledOperation operation{ CompiledOpCode::kCharacter, OpMultiply, false, CompiledRealStep::kCall, inner, outOperand };
				operation.fMember = uint16_t(inner + 1);
				if (!Expression(inTokens, ioAt, ioExpression, operation.fMember, false))
					return false;
				if (ioAt >= inTokens.size() || inTokens[ioAt][0] != TokenCloseCharIndex) {
					fReason = "character index";
					return false;
				}
				++ioAt;
				ioExpression.fOperations.push_back(operation);
				outOperand = { CompiledSource::kRegister, inner };
			} else if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenDereference) {
				// "$p->", "$p->{i}": the variable it names, or its element, read into the next register.
				if (!DereferenceOperand(inTokens, ioAt, ioExpression, inRegister, outOperand))
					return false;
			} else if (ioAt < inTokens.size() && (inTokens[ioAt][0] == TokenMember || inTokens[ioAt][0] == TokenOpenBracket)) {
				if (!PathOperand(inTokens, ioAt, ioExpression, inRegister, outOperand))
					return false;
			}
			break;
		}
		case TokenMethodCall:
		case TokenCommand:
			fTargetFree = targetFree;
			if (!CallOperand(token, inTokens, ioAt, ioExpression, inRegister, outOperand))
				return false;
			break;
		case TokenFieldRef: {
			// "[Table]Field" read into the next register; a subfield path, or a field of the
			// default table, stays with the walk.
			const int16_t field = CellGet<int16_t>(token, 2);
			const int16_t table = CellGet<int16_t>(token, 4);
			if (table <= 0 || field <= 0 || CellGet<int16_t>(token, 6) != 0) {
				fReason = "field";
				return false;
			}
			const uint16_t inner = uint16_t(inRegister + 1);
			if (inner >= kMaxRegisters) {
				fReason = "nesting";
				return false;
			}
			ioExpression.fRegisters = std::max<uint16_t>(ioExpression.fRegisters, uint16_t(inner + 1));
			ioExpression.fOperations.push_back({ CompiledOpCode::kField, OpMultiply, false, CompiledRealStep::kCall, inner, { CompiledSource::kRegister, Field(table, field) } });
			outOperand = { CompiledSource::kRegister, inner };
			// A call after it could change the record: as a variable read.
			NoteRead();
			break;
		}
		case TokenLiteral:
			if (token[2] != kLiteralReal && token[2] != kLiteralLong && token[2] != kLiteralText && token[2] != kLiteralDate && token[2] != kLiteralTime) {
				fReason = "literal kind";
				return false;
			}
			outOperand = { CompiledSource::kConstant, Constant(token) };
			break;
		case TokenConstant: {
			uint16_t index = 0;
			if ((ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOpenCharIndex) || !NamedConstant(token, index)) {
				fReason = "constant";
				return false;
			}
			outOperand = { CompiledSource::kConstant, index };
			break;
		}
		case TokenParameter: {
			int16_t number = CellGet<int16_t>(token, 2);
			if (number < 0) {
				fReason = "indirect parameter";
				return false;
			}
			outOperand = { CompiledSource::kParameter, uint16_t(number) };
			if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenDereference) {
				// "$1->", "$1->{i}": what the parameter's pointer names, into the next register.
				if (!DereferenceOperand(inTokens, ioAt, ioExpression, inRegister, outOperand))
					return false;
			} else if (ioAt < inTokens.size() && (inTokens[ioAt][0] == TokenMember || inTokens[ioAt][0] == TokenOpenBracket)) {
				// "$1.a[i].b": the object or collection the parameter holds, shared with the
				// caller: a call after it could change it, as a variable's.
				NoteRead();
				if (!PathOperand(inTokens, ioAt, ioExpression, inRegister, outOperand))
					return false;
			}
			break;
		}
		case TokenOpenParen: {
			uint16_t inner = uint16_t(inRegister + 1);
			if (!Expression(inTokens, ioAt, ioExpression, inner, false))
				return false;
			if (ioAt >= inTokens.size() || inTokens[ioAt][0] != TokenCloseParen) {
				fReason = "parenthesis";
				return false;
			}
			++ioAt;
			outOperand = { CompiledSource::kRegister, inner };
			break;
		}
		case TokenDereference: {
			// "->$v": a pointer to a whole variable; to an element, a field or a path, the walk's.
			const uBYTE* target = ioAt < inTokens.size() ? inTokens[ioAt] : nullptr;
			const uBYTE after = ioAt + 1 < inTokens.size() ? inTokens[ioAt + 1][0] : uBYTE(TokenEnd);
			if (!target || BoundScopeOf(target[0]) == kNoScope || after == TokenOpenBrace || after == TokenMember || after == TokenOpenBracket || after == TokenTransient45) {
				fReason = std::string("operand ") + GetTokenKindName(token[0]);
				return false;
			}
			const uint16_t inner = uint16_t(inRegister + 1);
			if (inner >= kMaxRegisters) {
				fReason = "nesting";
				return false;
			}
			++ioAt;
			NoteRead(kOtherRead);
			ioExpression.fRegisters = std::max<uint16_t>(ioExpression.fRegisters, uint16_t(inner + 1));
			ioExpression.fOperations.push_back({ CompiledOpCode::kPointerTo, OpMultiply, false, CompiledRealStep::kCall, inner, { CompiledSource::kVariable, Slot(target + 2, BoundScopeOf(target[0])) } });
			outOperand = { CompiledSource::kRegister, inner };
			break;
		}
		default:
			fReason = std::string("operand ") + GetTokenKindName(token[0]);
			return false;
	}
	// Indexes, pointers, members and character indexes after an operand stay with the walk.
	if (ioAt < inTokens.size()) {
		uBYTE next = inTokens[ioAt][0];
		if (next != TokenOperator && next != TokenCloseParen && next != TokenSemicolon && next != TokenCloseBrace && next != TokenCloseBracket && next != TokenCloseCharIndex) {
			fReason = std::string("after operand ") + GetTokenKindName(next);
			return false;
		}
	}
	return true;
}

namespace {

// Whether an operand's last operation may put its value in the register the operand is
// loaded into in place of its own: a pointer made, a pointer followed to a whole variable
// (a pointed element's index is read in its register), a path's last "[index]" or a text's
// character read.
bool MadeInTarget(const CompiledOperation& inOperation, uint16_t inRegister)
{
	return inOperation.fTarget == inRegister && (inOperation.fCode == CompiledOpCode::kPointerTo || (inOperation.fCode == CompiledOpCode::kDereference && inOperation.fMember != kDereferenceElement) ||
		(inOperation.fCode == CompiledOpCode::kIndex && inOperation.fPathEnd) || inOperation.fCode == CompiledOpCode::kCharacter);
}

} // namespace

bool MethodCompiler::Expression(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, bool inArgument)
{
	if (inRegister >= kMaxRegisters) {
		fReason = "nesting";
		return false;
	}
	ioExpression.fRegisters = std::max<uint16_t>(ioExpression.fRegisters, uint16_t(inRegister + 1));
	auto stops = [&](size_t inAt) {
		return inAt >= inTokens.size() || inTokens[inAt][0] == TokenCloseParen || inTokens[inAt][0] == TokenCloseBrace || inTokens[inAt][0] == TokenCloseBracket || inTokens[inAt][0] == TokenCloseCharIndex || (inArgument && inTokens[inAt][0] == TokenSemicolon);
	};
	// "(x)" alone is x: the walk moves the inner value over as it is. Only tried when the
	// matching ")" ends the expression, and never tried twice: a retry at every level of
	// nesting doubles the work per parenthesis.
	if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOpenParen) {
		const size_t close = MatchingCloseParen(inTokens, ioAt);
		if (close == inTokens.size()) {
			fReason = "parenthesis";
			return false;
		}
		if (stops(close + 1)) {
			size_t at = ioAt + 1;
			if (!Expression(inTokens, at, ioExpression, inRegister, false) || at != close)
				return false;
			ioAt = at + 1;
			return true;
		}
	}
	uBYTE code = OpMultiply;
	bool minus = false;
	if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOperator && inTokens[ioAt][2] == OpMinus) {
		minus = true;
		++ioAt;
	}
	bool first = true;
	while (true) {
		CompiledOperand operand;
		fTargetFree = first;
		if (!Operand(inTokens, ioAt, ioExpression, inRegister, operand))
			return false;
		// "-n": the number negated once, as the walk negates it.
		if (first && minus && operand.fSource == CompiledSource::kConstant && fMethod.GetConstant(operand.fIndex).IsNumber() && NegateConstant(operand.fIndex))
			minus = false;
		if (first && !minus && operand.fSource == CompiledSource::kRegister && !ioExpression.fOperations.empty() && MadeInTarget(ioExpression.fOperations.back(), operand.fIndex)) {
			// "->$v" or "$p->" first: made or read in the target itself, not copied there.
			ioExpression.fOperations.back().fTarget = inRegister;
		} else if (first && !minus) {
			ioExpression.fOperations.push_back({ CompiledOpCode::kLoad, OpMultiply, false, CompiledRealStep::kCall, inRegister, operand });
		} else {
			if (first)
				ioExpression.fOperations.push_back({ CompiledOpCode::kClear, OpMultiply, false, CompiledRealStep::kCall, inRegister, {} });
			ioExpression.fOperations.push_back({ CompiledOpCode::kCombine, code, minus, CompiledRealStep::kCall, inRegister, operand });
		}
		first = false;
		if (stops(ioAt))
			return true;
		const uBYTE* token = inTokens[ioAt];
		if (token[0] != TokenOperator || !IsBinaryOperator(token[2])) {
			fReason = "operator";
			return false;
		}
		code = token[2];
		minus = false;
		++ioAt;
	}
}

namespace {

// Text commands that change nothing and make their text of their arguments alone (insert,
// delete, replace, overwrite): called again by the walk taking a line over, they give the same
// text, as the commands that change nothing do.
bool CommandMakesTextOnly(int16_t inCommand)
{
	return CommandRowHas(inCommand, kCommandMakesTextOnly);
}

// Commands whose only effect is writing the variables passed to them and making their result
// (the regular-expression match's positions and lengths): their call made, the walk taking the
// line over takes its result and passes over its arguments, so nothing is written twice.
bool CommandWritesItsVariablesOnly(int16_t inCommand)
{
	return CommandRowHas(inCommand, kCommandWritesItsVariablesOnly);
}

// Whether a call's arguments are matched against the command's syntax by the call itself,
// lone variables and operators as the walk passes them: a command that changes nothing, makes
// a text only or writes its variables only, and takes variables or operators too
// ("text_find(...;$len;*)").
bool PlansArguments(int16_t inCommand)
{
	if (CommandTakesValuesOnly(inCommand))
		return false;
	return CommandReadsArguments(inCommand) || ((CommandMakesTextOnly(inCommand) || CommandWritesItsVariablesOnly(inCommand)) && CommandTakesArguments(inCommand));
}

// A lone token at ioAt: the argument's last, a ";" or ")" after it.
bool IsLoneArgument(const std::vector<const uBYTE*>& inTokens, size_t inAt)
{
	return inAt + 1 < inTokens.size() && (inTokens[inAt + 1][0] == TokenSemicolon || inTokens[inAt + 1][0] == TokenCloseParen);
}

// A member's argument that is one call's result alone, an object or collection the call made
// (CompiledCommandLine::fMovedResults): its load is passed over, the run moves the result in.
void MarkMovedArgument(const CompiledMethod& inMethod, CompiledExpression& ioValue, size_t inFirst, CompiledCommandLine& ioCommand)
{
	std::vector<CompiledOperation>& operations = ioValue.fOperations;
	if (operations.size() < inFirst + 2)
		return;
	CompiledOperation& load = operations.back();
	const CompiledOperation& call = operations[operations.size() - 2];
	if (load.fCode != CompiledOpCode::kLoad || load.fMinus || load.fOperator != OpMultiply || load.fOperand.fSource != CompiledSource::kCallResult || call.fCode != CompiledOpCode::kCall)
		return;
	const CompiledCall& made = *inMethod.fCalls[call.fOperand.fIndex];
	if (made.fNested || made.fOrdinal != load.fOperand.fIndex || made.fOrdinal >= kMaxLineCalls)
		return;
	load.fLent = true;
	ioCommand.fMovedResults.push_back(uint16_t(operations.size() - 1));
}

// A command whose body may run on any made frame (CompiledCall::fBodyAlone): one that changes
// nothing, or one that only makes a new object or collection of its values.
bool RunsBodyAlone(int16_t inCommand)
{
	return inCommand != kPointerFromNameCommand && (CommandChangesNothing(inCommand) || CommandMakesValueOnly(inCommand));
}

} // namespace

// "Method" or "Method(a;b...)": the arguments into the registers after inRegister, then the
// call. A built-in command is called the same way when it changes nothing and takes values
// alone (CommandTakesValuesOnly): a variable read before it is not read again by the walk.
bool MethodCompiler::CallOperand(const uBYTE* inName, const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand)
{
	const bool command = inName[0] == TokenCommand;
	const bool targetFree = std::exchange(fTargetFree, false);
	// A command that takes variables or operators too: its lone variables and operators are
	// passed as its syntax takes them (PlansArguments).
	const bool planned = command && PlansArguments(CellGet<int16_t>(inName, 2));
	// A command in a value argument of a maker's call (see CompiledCall::fNested).
	const bool nested = fCallArguments == 1 && fNestOuter != 0 && command && !planned && CommandTakesValuesOnly(CellGet<int16_t>(inName, 2));
	// Any other call in a call's arguments: made before it (see CompiledCall::fInArgument).
	const bool inArgument = fCallArguments > 0 && !nested;
	const ArgumentPlace place = fArgumentPlace;
	// A planned command in another call's arguments is made before it as any other (its lone
	// operators matched by the call); one passed a variable is left to the walk (checked below).
	if (!fCallsAllowed || (inArgument && (fNestedArguments || !(place.fFirst || place.fOfMethod || place.fCommandBefore))) || (command && !planned && !CommandTakesValuesOnly(CellGet<int16_t>(inName, 2)))) {
		fReason = command ? "operand Command" : "operand MethodCall";
		return false;
	}
	if (nested) {
		if (fNestedCalls == kMaxLineCalls) {
			fReason = "calls";
			return false;
		}
		return NestedCallOperand(inName, inTokens, ioAt, ioExpression, inRegister, outOperand);
	}
	const uint8_t readsBefore = ReadsBefore();
	if ((readsBefore & kOtherRead) != 0 && !command) {
		fReason = "variable before a call";
		return false;
	}
	if (fLineCalls == kMaxLineCalls) {
		fReason = "calls";
		return false;
	}
	auto call = std::make_shared<CompiledCall>();
	if (command) {
		call->fCommand = CellGet<int16_t>(inName, 2);
		call->fBodyAlone = RunsBodyAlone(call->fCommand);
		call->fKernelFirst = HasCommandKernel(call->fCommand);
		call->fResultKind = CommandResultKind(call->fCommand);
	} else
		ConvertFromPascalUTF8(inName + 2, call->fName);
	// A command changes nothing: where the syntax as compiled leads the walk to its argument
	// whatever the kinds, it is made unchecked (a method is checked: its effects are seen).
	for (const std::shared_ptr<ArgumentsBefore>& before : fBeforeStack)
		if (!(command && before->fStaticKey != 0))
			call->fBefore.push_back(before);
	call->fInArgument = inArgument;
	if (inArgument && !place.fFirst && place.fOfMethod) {
		call->fValuesBefore = place.fBefore;
		call->fValuesFrom = place.fFirstRegister;
	}
	call->fAfterLocals = !command && (readsBefore & kLocalRead) != 0;
	call->fMet = uint8_t(fLineMet++);
	// Calls in its arguments are made before it: its place among the made calls (fOrdinal) is
	// known past them. Until then the commands nested in its values know it by a mark.
	const uint16_t mark = uint16_t(0x8000 | fMakerMarks++);
	const size_t callsBefore = fMethod.fCalls.size();
	// A project method's arguments follow a free register, its $0: the callee reads them where
	// they are evaluated (a direct call's window). The target is that register when it holds
	// nothing yet.
	const uint16_t first = uint16_t(inRegister + (command || targetFree ? 1 : 2));
	if (first > kMaxRegisters) {
		fReason = "nesting";
		return false;
	}
	ioExpression.fRegisters = std::max<uint16_t>(ioExpression.fRegisters, first);
	size_t count = 0;
	const bool maker = command && CommandMakesValueOnly(call->fCommand);
	const bool pairs = maker && CommandMakesObjectOfPairs(call->fCommand);
	bool literalNames = true;
	bool nestedIn = false;
	// A command's later arguments are evaluated once those before matched its syntax: the
	// shapes of those before, as the calls in them check them (not a maker's, whose values the
	// commands nested in them are made with).
	const bool checksBefore = command && !maker;
	std::vector<ArgumentsBefore::Shape> shapesBefore;
	std::vector<uBYTE> kindsBefore;
	uint8_t readsBeforeArgument = 0; // in the arguments before (see fArgumentReads)
	if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOpenParen) {
		// "Method()" passes one argument that is no value: left to the walk.
		if (ioAt + 1 >= inTokens.size() || inTokens[ioAt + 1][0] == TokenCloseParen) {
			fReason = "call arguments";
			return false;
		}
		++ioAt;
		while (true) {
			if (count == kMaxCallArguments) {
				fReason = "call arguments";
				return false;
			}
			CompiledCommandLine::Argument argument;
			argument.fRegister = uint16_t(first + count);
			const uBYTE scope = ioAt < inTokens.size() ? BoundScopeOf(inTokens[ioAt][0]) : kNoScope;
			if (planned && scope != kNoScope && IsLoneArgument(inTokens, ioAt)) {
				argument.fSlot = Slot(inTokens[ioAt] + 2, scope);
				// The body may write it: read before on the line, the walk taking the line over
				// would read it again, changed.
				if (ReadBefore(argument.fSlot)) {
					fReason = "variable before a call";
					return false;
				}
				// Read by the walk before a later argument is.
				readsBeforeArgument |= scope == kLocalScope ? kLocalRead : kOtherRead;
				++ioAt;
			} else if (planned && ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOperator && IsLoneArgument(inTokens, ioAt)) {
				// A lone operator (the "*" of text_find(...;*)), matched against the syntax's
				// operator items by the call.
				argument.fOperator = inTokens[ioAt][2];
				++ioAt;
			} else {
				// A maker's values may call commands: with literal names, its pairs stand whatever
				// the values (the names are checked below).
				const bool makerValue = maker && (!pairs || count % 2 == 1);
				if (pairs && count % 2 == 0 && !(ioAt + 1 < inTokens.size() && inTokens[ioAt][0] == TokenLiteral && inTokens[ioAt][2] == kLiteralText && inTokens[ioAt + 1][0] == TokenSemicolon))
					literalNames = false;
				const uint16_t nestBefore = fNestOuter;
				fNestOuter = makerValue ? uint16_t(mark + 1) : 0;
				const int32_t nestedBefore = fNestedCalls;
				const size_t operationsBefore = ioExpression.fOperations.size();
				++fCallArguments;
				// A command's later argument: what those before read is read before its calls.
				const bool checked = checksBefore && count > 0;
				fArgumentReads.push_back(checked ? readsBeforeArgument : 0);
				if (checked)
					PushArgumentsBefore(call->fCommand, shapesBefore, kindsBefore, ioAt < inTokens.size() ? inTokens[ioAt] : nullptr);
				const ArgumentPlace placeBefore = fArgumentPlace;
				fArgumentPlace = { count == 0, !command, first, uint8_t(count), checked };
				bool compiled = Expression(inTokens, ioAt, ioExpression, uint16_t(first + count), true);
				fArgumentPlace = placeBefore;
				if (checked)
					fBeforeStack.pop_back();
				readsBeforeArgument |= fArgumentReads.back();
				fArgumentReads.pop_back();
				--fCallArguments;
				fNestOuter = nestBefore;
				nestedIn = nestedIn || fNestedCalls != nestedBefore;
				if (!compiled)
					return false;
				kindsBefore.push_back(KnownKindOf(fMethod, ioExpression, operationsBefore));
				ArgumentsBefore::Shape shape;
				shape.fArgument.fRegister = argument.fRegister;
				if (call->fBodyAlone && !planned && !maker
					&& ((ioExpression.fOperations.size() == operationsBefore + 1 && IsLendable(ioExpression.fOperations.back(), uint16_t(first + count)))
						|| IsLentResult(ioExpression, operationsBefore, uint16_t(first + count)))) {
					ioExpression.fOperations.back().fLent = true;
					call->fLent.push_back({ uint8_t(count), ioExpression.fOperations.back().fOperand });
					if (count < size_t(CommandMatchMemo::kMemoArguments)) {
						call->fLentMask |= uint8_t(1u << count);
						call->fLentOperands[count] = ioExpression.fOperations.back().fOperand;
					}
					shape.fLent = true;
					shape.fLentOperand = ioExpression.fOperations.back().fOperand;
				} else if (planned && ioExpression.fOperations.size() == operationsBefore + 1 && ioExpression.fOperations.back().fOperand.fSource == CompiledSource::kConstant
					&& IsLendable(ioExpression.fOperations.back(), uint16_t(first + count))) {
					// A planned call's lone constant: its cell lent to the call, as a line's.
					ioExpression.fOperations.back().fLent = true;
					argument.fConstant = ioExpression.fOperations.back().fOperand.fIndex;
					shape.fLent = true;
					shape.fLentOperand = ioExpression.fOperations.back().fOperand;
				}
				shapesBefore.push_back(shape);
			}
			if (argument.fSlot != kNoSlot || argument.fOperator != CommandArgument::kNoOperatorArgument) {
				kindsBefore.push_back(lkUndefined);
				shapesBefore.push_back({ argument, false, {} });
			}
			if (planned)
				call->fPlan.push_back(argument);
			++count;
			uBYTE stop = ioAt < inTokens.size() ? inTokens[ioAt++][0] : uBYTE(TokenEnd);
			if (stop == TokenCloseParen)
				break;
			if (stop != TokenSemicolon) {
				fReason = "call arguments";
				return false;
			}
		}
	}
	call->fDetour = !call->fPlan.empty();
	// A command that changes nothing or makes a value, its kernel taking this count of
	// arguments: run as a step (a planned one when its arguments are values, constants or lone
	// variables, no operator, as many as a shapes key holds).
	static_assert(CommandMatchMemo::kMemoArguments <= 8, "a planned call's lone variables are a bit each of a byte");
	const bool planValuesOnly = call->fPlan.size() <= size_t(CommandMatchMemo::kMemoArguments) &&
		std::all_of(call->fPlan.begin(), call->fPlan.end(), [](const CompiledCommandLine::Argument& inArgument) { return inArgument.fOperator == CommandArgument::kNoOperatorArgument; });
	if (command && call->fBodyAlone && (!call->fDetour || planValuesOnly))
		if (const CommandKernelEntry* entry = FindCommandKernelEntry(call->fCommand, int32_t(count)); entry && count >= 1) {
			call->fKernel = entry->fKernel;
			call->fKernelBody = entry->fBody;
			for (size_t i = 0; i < call->fPlan.size(); ++i)
				call->fLoneVariables |= uint8_t(call->fPlan[i].fSlot != kNoSlot ? 1u << i : 0u);
			call->fPlanKernelFirst = !call->fPlan.empty();
			// The plan's constants (and lone variables) by their bits, its values each in its own
			// register, in order.
			call->fPlanValuesOnly = call->fPlanKernelFirst;
			for (size_t i = 0; i < call->fPlan.size(); ++i)
				if (call->fPlan[i].fConstant != kNoSlot)
					call->fPlanConstants |= uint8_t(1u << i);
				else if (call->fPlan[i].fSlot == kNoSlot && call->fPlan[i].fRegister != first + i)
					call->fPlanValuesOnly = false;
		}
	// The body may write a variable passed alone: in an argument, the walk taking the line over
	// before the outer call would find it written.
	if (inArgument && planned && !CommandTakesNoVariables(call->fCommand))
		for (const CompiledCommandLine::Argument& argument : call->fPlan)
			if (argument.fSlot != kNoSlot) {
				fReason = "operand Command";
				return false;
			}
	// Nested calls only where the maker takes its pairs as they come: each value is made once.
	if (nestedIn && pairs && (!literalNames || count % 2 != 0)) {
		fReason = "maker arguments";
		return false;
	}
	if (fLineCalls == kMaxLineCalls) {
		fReason = "calls";
		return false;
	}
	call->fOrdinal = uint16_t(fLineCalls++);
	call->fMetInside = uint8_t(fLineMet - call->fMet - 1);
	call->fChecksBefore = call->fValuesBefore != 0 || !call->fBefore.empty();
	// (The calls made since are this compiler's own, not yet shared.)
	for (size_t i = callsBefore; i < fMethod.fCalls.size(); ++i)
		if (fMethod.fCalls[i]->fNested && fMethod.fCalls[i]->fOuter == mark)
			const_cast<CompiledCall&>(*fMethod.fCalls[i]).fOuter = call->fOrdinal;
	fMethod.fCalls.push_back(call);
	ioExpression.fOperations.push_back({ CompiledOpCode::kCall, uBYTE(count), false, CompiledRealStep::kCall, first, { CompiledSource::kCallResult, uint16_t(fMethod.fCalls.size() - 1) } });
	ioExpression.fHasCalls = true;
	if (inArgument)
		ioExpression.fHasNestedCalls = true;
	outOperand = { CompiledSource::kCallResult, call->fOrdinal };
	return true;
}

// A command in a maker's value argument: its arguments take no calls; its result has a place of
// its own past the line's.
bool MethodCompiler::NestedCallOperand(const uBYTE* inName, const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand)
{
	auto call = std::make_shared<CompiledCall>();
	call->fCommand = CellGet<int16_t>(inName, 2);
	// It takes the roads of a line's own calls (its kernel, its body on the run's frame) once its
	// values match as they stand.
	call->fBodyAlone = RunsBodyAlone(call->fCommand);
	call->fKernelFirst = HasCommandKernel(call->fCommand);
	call->fResultKind = CommandResultKind(call->fCommand);
	call->fNested = true;
	call->fDetour = true;
	call->fBefore.assign(fBeforeStack.begin(), fBeforeStack.end());
	call->fOuter = uint16_t(fNestOuter - 1);
	call->fOrdinal = uint16_t(kMaxLineCalls + fNestedCalls);
	call->fMet = uint8_t(fLineMet++);
	const uint16_t first = uint16_t(inRegister + 1);
	int32_t count = 0;
	if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOpenParen) {
		const uint16_t nestBefore = fNestOuter;
		fNestOuter = 0;
		fNestedArguments = true;
		count = CallArguments(inTokens, ioAt, ioExpression, first);
		fNestedArguments = false;
		fNestOuter = nestBefore;
		if (count < 0)
			return false;
	}
	++fNestedCalls;
	call->fChecksBefore = !call->fBefore.empty();
	if (call->fBodyAlone)
		if (const CommandKernelEntry* entry = FindCommandKernelEntry(call->fCommand, count); entry && count >= 1) {
			call->fKernel = entry->fKernel;
			call->fKernelBody = entry->fBody;
		}
	fMethod.fCalls.push_back(call);
	ioExpression.fOperations.push_back({ CompiledOpCode::kCall, uBYTE(count), false, CompiledRealStep::kCall, first, { CompiledSource::kCallResult, uint16_t(fMethod.fCalls.size() - 1) } });
	ioExpression.fHasCalls = true;
	ioExpression.fHasNestedCalls = true;
	outOperand = { CompiledSource::kCallResult, call->fOrdinal };
	return true;
}

int32_t MethodCompiler::CallArguments(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inFirst)
{
	// "name()" passes one argument that is no value: left to the walk.
	if (ioAt + 1 >= inTokens.size() || inTokens[ioAt + 1][0] == TokenCloseParen) {
		fReason = "call arguments";
		return -1;
	}
	++ioAt;
	int32_t count = 0;
	while (true) {
		if (size_t(count) == kMaxCallArguments) {
			fReason = "call arguments";
			return -1;
		}
		++fCallArguments;
		const ArgumentPlace placeBefore = fArgumentPlace;
		fArgumentPlace = { count == 0, false, inFirst, uint8_t(count) };
		const bool compiled = Expression(inTokens, ioAt, ioExpression, uint16_t(inFirst + count), true);
		fArgumentPlace = placeBefore;
		--fCallArguments;
		if (!compiled)
			return -1;
		++count;
		const uBYTE stop = ioAt < inTokens.size() ? inTokens[ioAt++][0] : uBYTE(TokenEnd);
		if (stop == TokenCloseParen)
			return count;
		if (stop != TokenSemicolon) {
			fReason = "call arguments";
			return -1;
		}
	}
}

// A member function may run code (a method, a formula) or change what was read before it: after
// a variable read on the line (which the walk, taking the line over, would read again) only a
// member that changes nothing is called (CompiledCall::fAfterReads), else the walk runs the
// line. No calls in its arguments and none around it in a call's arguments; the walk, taking
// the line over, takes its result instead of calling again. A path after its result stays
// with the walk.
bool MethodCompiler::MemberCallOperand(uint16_t inReceiver, const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand,
	bool inInRegister)
{
	// In another call's arguments, only its first one, which the walk evaluates whatever the
	// others (see ArgumentPlace), or a command's later one once those before lead the walk there:
	// made before that call, its result taken by its place.
	const bool inArgument = fCallArguments > 0;
	if (!fCallsAllowed || (inArgument && (!(fArgumentPlace.fFirst || fArgumentPlace.fCommandBefore) || fNestedArguments)) || fLineCalls == kMaxLineCalls || fMethod.fMemberNames.size() > 0xFFFF) {
		fReason = "member call";
		return false;
	}
	auto call = std::make_shared<CompiledCall>();
	call->fMember = true;
	call->fInArgument = inArgument;
	call->fBefore.assign(fBeforeStack.begin(), fBeforeStack.end());
	call->fAfterReads = ReadsBefore() != 0;
	call->fDetour = true;
	call->fReceiver = inReceiver;
	call->fReceiverInRegister = inInRegister;
	call->fMemberName = MemberName(inTokens[ioAt]);
	call->fMet = uint8_t(fLineMet++);
	++ioAt;
	const uint16_t first = uint16_t(inRegister + 1);
	// ".name()": no arguments, as a member's syntax reads it.
	const bool none = ioAt + 1 < inTokens.size() && inTokens[ioAt][0] == TokenOpenParen && inTokens[ioAt + 1][0] == TokenCloseParen;
	if (none)
		ioAt += 2;
	// The walk, taking the line over before the member is called, reads the receiver again.
	fArgumentReads.push_back(1);
	const int32_t count = none ? 0 : CallArguments(inTokens, ioAt, ioExpression, first);
	fArgumentReads.pop_back();
	if (count < 0)
		return false;
	if (ioAt < inTokens.size() && (inTokens[ioAt][0] == TokenMember || inTokens[ioAt][0] == TokenOpenBracket || inTokens[ioAt][0] == TokenOpenParen)) {
		fReason = "path after a member call";
		return false;
	}
	if (fLineCalls == kMaxLineCalls) {
		fReason = "member call";
		return false;
	}
	call->fMetInside = uint8_t(fLineMet - call->fMet - 1);
	call->fOrdinal = uint16_t(fLineCalls++);
	call->fChecksBefore = !call->fBefore.empty();
	NoteRead(); // the receiver
	fMethod.fCalls.push_back(call);
	ioExpression.fOperations.push_back({ CompiledOpCode::kCall, uBYTE(count), false, CompiledRealStep::kCall, first, { CompiledSource::kCallResult, uint16_t(fMethod.fCalls.size() - 1) } });
	ioExpression.fHasCalls = true;
	if (inArgument)
		ioExpression.fHasNestedCalls = true;
	outOperand = { CompiledSource::kCallResult, call->fOrdinal };
	return true;
}

bool MethodCompiler::CommandLine(const std::vector<const uBYTE*>& inTokens, CompiledLine& ioLine)
{
	const int16_t number = CellGet<int16_t>(inTokens[0], 2);
	// A pointer result may be followed on the line: the walk's.
	if (IsDereferencableCommand(number) || !CommandTakesArguments(number)) {
		fReason = "command syntax";
		return false;
	}
	auto command = std::make_shared<CompiledCommandLine>();
	command->fCommand = number;
	StartExpression(true);
	fLineMet = 1; // the command, met by the walk before the calls in its arguments
	size_t at = 1;
	std::vector<uBYTE> kinds; // of the arguments, as the compiler knows them
	if (at < inTokens.size()) {
		// "cmd()" passes one argument that is no value: left to the walk.
		if (inTokens[at][0] != TokenOpenParen || at + 1 >= inTokens.size() || inTokens[at + 1][0] == TokenCloseParen) {
			fReason = "command arguments";
			return false;
		}
		++at;
		while (true) {
			if (command->fArguments.size() == kMaxCallArguments) {
				fReason = "command arguments";
				return false;
			}
			CompiledCommandLine::Argument argument;
			const uBYTE* token = at < inTokens.size() ? inTokens[at] : nullptr;
			const uBYTE scope = token ? BoundScopeOf(token[0]) : kNoScope;
			const bool lone = at + 1 < inTokens.size() && (inTokens[at + 1][0] == TokenSemicolon || inTokens[at + 1][0] == TokenCloseParen);
			if (scope != kNoScope && lone) {
				argument.fSlot = Slot(token + 2, scope);
				++at;
			} else if (token && token[0] == TokenOperator && lone) {
				// A lone operator ("array_sort($a;>)"), matched against the syntax's operator items.
				argument.fOperator = token[2];
				++at;
			} else {
				argument.fRegister = uint16_t(1 + command->fArguments.size());
				// A later argument's calls are made once those before lead the walk to it.
				const bool checked = !command->fArguments.empty();
				if (checked) {
					std::vector<ArgumentsBefore::Shape> shapes;
					for (const CompiledCommandLine::Argument& before : command->fArguments) {
						const bool lent = before.fConstant != kNoSlot;
						shapes.push_back({ before, lent, lent ? CompiledOperand{ CompiledSource::kConstant, before.fConstant } : CompiledOperand{} });
					}
					PushArgumentsBefore(number, std::move(shapes), kinds, token);
				}
				const size_t operationsBefore = ioLine.fValue.fOperations.size();
				const bool compiled = Expression(inTokens, at, ioLine.fValue, argument.fRegister, true);
				if (checked)
					fBeforeStack.pop_back();
				if (!compiled)
					return false;
				kinds.push_back(KnownKindOf(fMethod, ioLine.fValue, operationsBefore));
				// A lone constant is lent to the call where it is kept: no load, no copy per call.
				std::vector<CompiledOperation>& operations = ioLine.fValue.fOperations;
				if (operations.size() == operationsBefore + 1 && operations.back().fCode == CompiledOpCode::kLoad && operations.back().fTarget == argument.fRegister &&
					operations.back().fOperand.fSource == CompiledSource::kConstant) {
					argument.fConstant = operations.back().fOperand.fIndex;
					operations.pop_back();
				}
			}
			if (argument.fSlot != kNoSlot || argument.fOperator != CommandArgument::kNoOperatorArgument)
				kinds.push_back(lkUndefined);
			command->fArguments.push_back(argument);
			const uBYTE stop = at < inTokens.size() ? inTokens[at++][0] : uBYTE(TokenEnd);
			if (stop == TokenCloseParen)
				break;
			if (stop != TokenSemicolon) {
				fReason = "command arguments";
				return false;
			}
		}
		if (at != inTokens.size()) {
			fReason = "after command";
			return false;
		}
	}
	// Commands that change nothing only: the walk, taking the line over, calls them again.
	for (size_t i = fLineStartCalls; i < fMethod.fCalls.size(); ++i)
		if (fMethod.fCalls[i]->fCommand == 0) {
			fReason = "method call in a command's arguments";
			return false;
		}
	ioLine.fCommand = std::move(command);
	return true;
}

namespace {

// The first kinds pair up: If [Else] End if, While/End while, Repeat/Until, For/End for.
bool BlocksPairUp(const std::vector<uBYTE>& inKinds, std::string& outReason)
{
	struct Open {
		uBYTE fKind;
		bool fElse;
	};
	std::vector<Open> open;
	for (uBYTE kind : inKinds) {
		switch (kind) {
			case TokenIf:
			case TokenWhile:
			case TokenRepeat:
			case TokenFor:
			case TokenForEach:
			case TokenCaseOf:
				open.push_back({ kind, false });
				break;
			case TokenElse:
				if (open.empty() || (open.back().fKind != TokenIf && open.back().fKind != TokenCaseOf) || open.back().fElse) {
					outReason = "Else without If";
					return false;
				}
				open.back().fElse = true;
				break;
			case TokenCaseBranch:
				// A branch of the innermost block only: the walk's scan for branches does not
				// count loops.
				if (open.empty() || open.back().fKind != TokenCaseOf || open.back().fElse) {
					outReason = "CaseBranch outside its Case of";
					return false;
				}
				break;
			case TokenEndIf:
			case TokenEndWhile:
			case TokenUntil:
			case TokenEndFor:
			case TokenEndForEach:
			case TokenEndCase: {
				uBYTE opener = kind == TokenEndIf ? TokenIf
					: kind == TokenEndWhile       ? TokenWhile
					: kind == TokenUntil          ? TokenRepeat
					: kind == TokenEndFor         ? TokenFor
					: kind == TokenEndForEach     ? TokenForEach
												  : TokenCaseOf;
				if (open.empty() || open.back().fKind != opener) {
					outReason = std::string(GetTokenKindName(kind)) + " does not close its block";
					return false;
				}
				open.pop_back();
				break;
			}
			case TokenUse:
			case TokenEndUse:
			case TokenSqlBegin:
			case TokenSqlEnd:
			case TokenSqlText:
				outReason = std::string(GetTokenKindName(kind)) + " block";
				return false;
			default:
				break;
		}
	}
	if (!open.empty()) {
		outReason = "block without its end";
		return false;
	}
	return true;
}

bool NamesMayMeetOneVariable(const uBYTE* inA, const uBYTE* inB)
{
	// Names are compared under the collator at run time: any two that agree in ASCII case
	// insensitively, or that hold other characters, may designate one variable.
	if (inA[0] != inB[0])
		return !IsPascalTextASCII(inA) || !IsPascalTextASCII(inB);
	for (int i = 1; i <= inA[0]; ++i) {
		if (inA[i] >= 0x80 || inB[i] >= 0x80)
			return true;
		if (std::tolower(inA[i]) != std::tolower(inB[i]))
			return false;
	}
	return true;
}

bool ReadsSlotLike(const CompiledMethod& inMethod, const CompiledExpression& inExpression, const uBYTE* inName)
{
	for (const CompiledOperation& operation : inExpression.fOperations)
		if (operation.fCode != CompiledOpCode::kClear && operation.fOperand.fSource == CompiledSource::kVariable && inMethod.GetSlotScope(operation.fOperand.fIndex) == kLocalScope && NamesMayMeetOneVariable(inMethod.GetSlotName(operation.fOperand.fIndex), inName))
			return true;
	return false;
}

bool IsComparison(uBYTE inOperator)
{
	switch (inOperator) {
		case OpLess:
		case OpGreater:
		case OpEqual:
		case OpNotEqual:
		case OpLessOrEqual:
		case OpGreaterOrEqual: return true;
		default: return false;
	}
}

// An assignment whose whole value is one call's result: its store takes the result from the
// call (CompiledLine::fMovesResult).
bool MarkMovedResult(const CompiledMethod& inMethod, CompiledExpression& ioValue)
{
	std::vector<CompiledOperation>& operations = ioValue.fOperations;
	if (operations.size() < 2)
		return false;
	CompiledOperation& load = operations.back();
	const CompiledOperation& call = operations[operations.size() - 2];
	if (load.fCode != CompiledOpCode::kLoad || load.fTarget != 0 || load.fMinus || load.fOperator != OpMultiply || load.fOperand.fSource != CompiledSource::kCallResult || call.fCode != CompiledOpCode::kCall)
		return false;
	const CompiledCall& made = *inMethod.fCalls[call.fOperand.fIndex];
	if (made.fNested || made.fOrdinal != load.fOperand.fIndex || made.fOrdinal >= kMaxLineCalls)
		return false;
	load.fLent = true;
	return true;
}

// The kernel a call's value is answered by on the number road (CompiledCall::fOperandKernel):
// the command's own kernel for its one count of arguments, the call made where it stands.
static CompiledCall::OperandKernel OperandKernelOf(const CompiledCall& inCall)
{
	using Kernel = CompiledCall::OperandKernel;
	if (!inCall.fKernel || inCall.fCommand == 0 || inCall.fMember || inCall.fChecksBefore)
		return Kernel::kNone;
	switch (inCall.fCommand) {
		case kTextLengthCommand: return Kernel::kTextLength;
		case kMathRoundCommand: return Kernel::kRound;
		case kMathTruncateCommand: return Kernel::kTruncate;
		case kMathAbsoluteCommand: return Kernel::kAbsolute;
		// (In conditions alone: of two texts, its arguments as a planned call's plan reads them.)
		case kTextFindCommand: return inCall.fPlanKernelFirst && inCall.fPlan.size() == 2 ? Kernel::kTextFind : Kernel::kNone;
		case kTextCharacterCodeCommand: return Kernel::kCharacterCode;
		default:
			if (date_kernels::IsDatePartCommand(inCall.fCommand))
				return Kernel::kDatePart;
			return number_kernels::IsFunctionOfOneReal(inCall.fCommand) ? Kernel::kFunction : Kernel::kNone;
	}
}

// Whether a condition is an fOperandKernel call's value compared with a real constant, its
// arguments all read where they are (their loads lent, passed over), but for one that may be a
// character of a variable's text at an index that is one operand ("$t[[$i]]", its place in
// outUnitRead as CompiledCall::fUnitRead keeps it): ConditionRoad::kOperandKernel.
static bool ComparesOperandKernel(const CompiledMethod& inMethod, const CompiledExpression& inCondition, uint8_t& outUnitRead)
{
	outUnitRead = 0;
	const std::vector<CompiledOperation>& operations = inCondition.fOperations;
	const size_t size = operations.size();
	if (size < 3 || inCondition.fHasNestedCalls || operations[size - 3].fCode != CompiledOpCode::kCall || operations[size - 3].fOperand.fIndex >= inMethod.fCalls.size())
		return false;
	const CompiledOperation& made = operations[size - 3];
	const CompiledCall& call = *inMethod.fCalls[made.fOperand.fIndex];
	const uint32_t count = made.fOperator;
	if (OperandKernelOf(call) == CompiledCall::OperandKernel::kNone || call.fNested || count < 1 || count > 2 || size - 3 > count + 1)
		return false;
	const uint32_t all = (1u << count) - 1;
	uint32_t unit = 0; // the argument that is a character read, a bit
	for (size_t i = 0; i + 3 < size; ++i) {
		const CompiledOperation& lent = operations[i];
		if (lent.fCode == CompiledOpCode::kLoad && lent.fLent && lent.fTarget >= made.fTarget && lent.fTarget < made.fTarget + count)
			continue;
		// The character read: its index loaded alone into the register it reads, the unit into
		// an argument's register (a planned call's read as a value there).
		if (unit != 0 || i + 4 >= size || (call.fPlanKernelFirst && !call.fPlanValuesOnly))
			return false;
		const CompiledOperation& read = operations[i + 1];
		const CompiledSource source = lent.fOperand.fSource;
		if (lent.fCode != CompiledOpCode::kLoad || lent.fLent || lent.fMinus || lent.fOperator != OpMultiply ||
			(source != CompiledSource::kVariable && source != CompiledSource::kParameter && source != CompiledSource::kConstant) || read.fCode != CompiledOpCode::kCharacter ||
			read.fOperand.fSource != CompiledSource::kVariable || read.fMinus || read.fOperator != OpMultiply || read.fMember != lent.fTarget || read.fTarget < made.fTarget ||
			read.fTarget >= made.fTarget + count || i + 2 > 0xFE)
			return false;
		unit = 1u << (read.fTarget - made.fTarget);
		outUnitRead = uint8_t(i + 2);
		++i;
	}
	const bool inPlace = call.fPlanKernelFirst ? call.fPlan.size() == count && ((call.fPlanConstants | call.fLoneVariables | unit) & all) == all && ((call.fPlanConstants | call.fLoneVariables) & unit) == 0
											   : ((call.fLentMask | unit) & all) == all && (call.fLentMask & unit) == 0;
	const CompiledOperation& load = operations[size - 2];
	const CompiledOperation& compare = operations[size - 1];
	return inPlace && load.fCode == CompiledOpCode::kLoad && load.fTarget == 0 && !load.fMinus && load.fOperand.fSource == CompiledSource::kCallResult && load.fOperand.fIndex == call.fOrdinal &&
		compare.fCode == CompiledOpCode::kCombine && compare.fTarget == 0 && !compare.fMinus && IsComparison(compare.fOperator) && compare.fOperand.fSource == CompiledSource::kConstant &&
		inMethod.GetConstant(compare.fOperand.fIndex).fKind == lkReal;
}

// Whether a call operation runs its command's kernel (DecideStep's kKernelCall).
static bool IsKernelStepCall(const CompiledMethod& inMethod, const CompiledOperation& inCall)
{
	if (inCall.fCode != CompiledOpCode::kCall || inCall.fOperand.fIndex >= inMethod.fCalls.size())
		return false;
	const CompiledCall& call = *inMethod.fCalls[inCall.fOperand.fIndex];
	return call.fKernel && !call.fPlanKernelFirst && call.fCommand != 0 && !call.fNested && inCall.fOperator >= 1 && inCall.fOperator <= kMaxKernelArguments;
}

// Whether operation inAt loads an argument that the kernel call it is given to reads where it
// is (its register among those of the first call past it that holds it, lent there).
static bool IsLentToKernel(const CompiledMethod& inMethod, const std::vector<CompiledOperation>& inOperations, size_t inAt)
{
	const CompiledOperation& load = inOperations[inAt];
	if (load.fCode != CompiledOpCode::kLoad || !load.fLent)
		return false;
	for (size_t i = inAt + 1; i < inOperations.size(); ++i) {
		const CompiledOperation& call = inOperations[i];
		if (call.fCode != CompiledOpCode::kCall || load.fTarget < call.fTarget || load.fTarget >= call.fTarget + call.fOperator)
			continue;
		const uint32_t argument = uint32_t(load.fTarget - call.fTarget);
		return IsKernelStepCall(inMethod, call) && ((inMethod.fCalls[call.fOperand.fIndex]->fLentMask >> argument) & 1) != 0;
	}
	return false;
}

// See CompiledExpression::fReals.
bool TakesRealsAlone(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	if (operations.empty() || inExpression.fHasNestedCalls)
		return false;
	for (size_t i = 0; i < operations.size(); ++i) {
		const CompiledOperation& operation = operations[i];
		if (operation.fCode == CompiledOpCode::kMember) {
			// A one-step path: its base a variable or a parameter.
			if (inExpression.fHasCalls || operation.fMinus || !operation.fPathEnd || (operation.fOperand.fSource != CompiledSource::kVariable && operation.fOperand.fSource != CompiledSource::kParameter))
				return false;
			continue;
		}
		if (operation.fCode == CompiledOpCode::kElement) {
			// Combined next into another register: a long element meets a real there.
			if (operation.fMinus || operation.fOperand.fSource != CompiledSource::kVariable || i + 1 >= operations.size())
				return false;
			const CompiledOperation& next = operations[i + 1];
			if (next.fCode != CompiledOpCode::kCombine || next.fOperand.fSource != CompiledSource::kRegister || next.fOperand.fIndex != operation.fTarget || next.fTarget == operation.fTarget)
				return false;
			continue;
		}
		if (operation.fMinus || (operation.fCode != CompiledOpCode::kLoad && operation.fCode != CompiledOpCode::kCombine && operation.fCode != CompiledOpCode::kCall))
			return false;
		if (operation.fCode == CompiledOpCode::kCall)
			continue;
		// (A kernel reads a lent constant as it is, of any kind.)
		if (operation.fOperand.fSource == CompiledSource::kConstant && inMethod.GetConstant(operation.fOperand.fIndex).fKind != lkReal && !IsLentToKernel(inMethod, operations, i))
			return false;
		if (operation.fCode == CompiledOpCode::kLoad)
			continue;
		const uBYTE op = operation.fOperator;
		if (IsComparison(op)) {
			if (i + 1 != operations.size() || operation.fTarget != 0)
				return false;
		} else if (op != OpPlus && op != OpMinus && op != OpMultiply && op != OpDivide && op != OpModulo) {
			return false;
		}
	}
	return true;
}

// See CompiledExpression::fLoneElement: the index loaded into a register, the element read
// there, then copied into register 0.
bool IsLoneElement(const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	if (operations.size() != 3 || inExpression.fHasCalls)
		return false;
	const CompiledOperation& index = operations[0];
	const CompiledOperation& element = operations[1];
	const CompiledOperation& copy = operations[2];
	const CompiledSource source = index.fOperand.fSource;
	return index.fCode == CompiledOpCode::kLoad && !index.fMinus && index.fOperator == OpMultiply && !index.fLent &&
		(source == CompiledSource::kVariable || source == CompiledSource::kParameter || source == CompiledSource::kConstant) && element.fCode == CompiledOpCode::kElement &&
		!element.fMinus && element.fOperand.fSource == CompiledSource::kVariable && element.fTarget == index.fTarget && copy.fCode == CompiledOpCode::kLoad && !copy.fMinus &&
		copy.fOperator == OpMultiply && !copy.fLent && copy.fTarget == 0 && copy.fOperand.fSource == CompiledSource::kRegister && copy.fOperand.fIndex == element.fTarget &&
		element.fTarget != 0;
}

// The additions by + of a register that the next operation adds to by + again.
void MarkJoins(CompiledExpression& ioExpression)
{
	auto& operations = ioExpression.fOperations;
	for (size_t i = 0; i + 1 < operations.size(); ++i) {
		const CompiledOperation& now = operations[i];
		const CompiledOperation& next = operations[i + 1];
		operations[i].fJoinsNext = now.fCode == CompiledOpCode::kCombine && now.fOperator == OpPlus && !now.fMinus && next.fCode == CompiledOpCode::kCombine && next.fOperator == OpPlus &&
			!next.fMinus && next.fTarget == now.fTarget;
	}
}

namespace {

// No operation of the expression can run code or change a variable: its calls are commands
// that change nothing or only make a value, and it reads no property (an object of its own
// implementation may run code to give one) nor a pointer's variable.
bool OperationRunsNoCode(const CompiledMethod& inMethod, const CompiledOperation& inOperation)
{
	switch (inOperation.fCode) {
		case CompiledOpCode::kClear:
		case CompiledOpCode::kLoad:
		case CompiledOpCode::kCombine:
		case CompiledOpCode::kElement:
			return true;
		case CompiledOpCode::kCall: {
			const CompiledCall& call = *inMethod.fCalls[inOperation.fOperand.fIndex];
			return !call.fMember && call.fCommand != 0 && call.fBodyAlone;
		}
		default:
			return false;
	}
}

bool RunsNoCode(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	for (const CompiledOperation& operation : inExpression.fOperations)
		if (!OperationRunsNoCode(inMethod, operation))
			return false;
	return true;
}

// An expression a For each body may evaluate while its variable borrows its element: it runs no
// code (as RunsNoCode) and reads properties only of the loop variable itself, one step deep.
// The variable borrows only plain objects (no implementation that could run code to give a
// property), and a plain object's property is a value it holds.
bool ReadsForBorrow(const CompiledMethod& inMethod, const CompiledExpression& inExpression, uint16_t inLoopSlot)
{
	for (const CompiledOperation& operation : inExpression.fOperations) {
		const bool readsLoopVariable = operation.fCode == CompiledOpCode::kMember && operation.fOperand.fSource == CompiledSource::kVariable &&
			operation.fOperand.fIndex == inLoopSlot && operation.fPathEnd;
		if (!readsLoopVariable && !OperationRunsNoCode(inMethod, operation))
			return false;
	}
	return true;
}

// A For each whose body (the lines up to its End for each) is only If and Else lines, ends of
// blocks and assignments of other locals, each compiled, on values that run no code: nothing the
// body does can write the loop variable, keep a reference taken from it that outlives a copy,
// or change a collection (see CompiledLine::fBorrowsElement).
bool BodyLetsElementBorrow(const CompiledMethod& inMethod, size_t inAt)
{
	const CompiledLine& header = inMethod.fLines[inAt];
	const uint16_t slot = header.fSlot;
	if (slot == kNoSlot || inMethod.GetSlotScope(slot) != kLocalScope || !header.fValue.IsEmpty() || header.fJump <= int32_t(inAt + 1) ||
		size_t(header.fJump) > inMethod.fLines.size())
		return false;
	for (size_t at = inAt + 1; at + 1 < size_t(header.fJump); ++at) {
		const CompiledLine& line = inMethod.fLines[at];
		switch (line.fKind) {
			case CompiledLineKind::kNothing:
			case CompiledLineKind::kElse:
				break;
			case CompiledLineKind::kIf:
			case CompiledLineKind::kIfParameter:
			case CompiledLineKind::kIfMembers:
			case CompiledLineKind::kIfMemberCompared:
				if (line.fValue.IsEmpty() || !ReadsForBorrow(inMethod, line.fValue, slot))
					return false;
				break;
			case CompiledLineKind::kAssignVariable:
			case CompiledLineKind::kUpdateVariable:
			case CompiledLineKind::kUpdateByMember:
				if (line.fSlot == slot || inMethod.GetSlotScope(line.fSlot) != kLocalScope || line.fValue.IsEmpty() || !ReadsForBorrow(inMethod, line.fValue, slot))
					return false;
				break;
			default:
				return false;
		}
	}
	return true;
}

// About how many units a text begun by a constant (see CompiledStep::kStartTextConstant) holds
// once the + that follow on its register have added to it: the text constants' own, a few for
// any other operand.
uint16_t StartedTextUnits(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	constexpr size_t kOtherUnits = 8;
	constexpr size_t kMostUnits = 4096;
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	const uint16_t target = operations[inAt].fTarget;
	auto units = [&](const CompiledOperand& inOperand) {
		if (inOperand.fSource != CompiledSource::kConstant || !inMethod.GetConstant(inOperand.fIndex).IsText())
			return kOtherUnits;
		return size_t(inMethod.GetConstant(inOperand.fIndex).fPascal[0]);
	};
	size_t total = units(operations[inAt].fOperand);
	for (size_t i = inAt + 1; i < operations.size() && total < kMostUnits; ++i) {
		const CompiledOperation& operation = operations[i];
		if (operation.fOperand.fSource == CompiledSource::kRegister && operation.fOperand.fIndex == target)
			break;
		if (operation.fTarget != target)
			continue;
		if (operation.fCode != CompiledOpCode::kCombine || operation.fOperator != OpPlus || operation.fMinus)
			break;
		total += units(operation.fOperand);
	}
	return uint16_t(std::min(total, kMostUnits));
}

// A kCommand line an edit's step may take (CompiledLine::fArrayEdit).
bool IsArrayEditLine(const CompiledLine& inLine)
{
	const CompiledCommandLine& command = *inLine.fCommand;
	const std::vector<CompiledCommandLine::Argument>& arguments = command.fArguments;
	if ((command.fCommand != kArrayInsertCommand && command.fCommand != kArrayDeleteCommand) || arguments.size() < 2 || arguments.size() > 3 || arguments[0].fSlot == kNoSlot)
		return false;
	for (const CompiledCommandLine::Argument& argument : arguments)
		if (argument.fOperator != CommandArgument::kNoOperatorArgument)
			return false;
	const CompiledExpression& values = inLine.fValue;
	return !values.fHasNestedCalls && (!values.fHasCalls || values.fArraySizes == CompiledExpression::ArraySizes::kAlone);
}

} // namespace

void DecideSteps(const CompiledMethod& inMethod, CompiledExpression& ioExpression)
{
	bool sizes = ioExpression.fHasCalls && !ioExpression.fHasNestedCalls;
	for (size_t i = 0; i < ioExpression.fOperations.size(); ++i) {
		CompiledOperation& operation = ioExpression.fOperations[i];
		operation.fStep = DecideStep(inMethod, ioExpression, i);
		if (operation.fStep == CompiledStep::kStartTextConstant)
			operation.fMember = StartedTextUnits(inMethod, ioExpression, i);
		if (operation.fCode == CompiledOpCode::kCall) {
			const CompiledCall& call = *inMethod.fCalls[operation.fOperand.fIndex];
			sizes = sizes && operation.fStep == CompiledStep::kArrayCall && call.fCommand == kArraySizeCommand && call.fPlan.size() == 1 && !call.fInArgument;
		}
	}
	const std::vector<CompiledOperation>& operations = ioExpression.fOperations;
	const bool comparesOne = sizes && operations.size() == 3 && operations[0].fCode == CompiledOpCode::kCall && operations[1].fCode == CompiledOpCode::kLoad &&
		operations[1].fTarget == 0 && !operations[1].fMinus && operations[1].fOperand.fSource == CompiledSource::kCallResult &&
		operations[1].fOperand.fIndex == inMethod.fCalls[operations[0].fOperand.fIndex]->fOrdinal && operations[2].fCode == CompiledOpCode::kCombine && operations[2].fTarget == 0 &&
		!operations[2].fMinus && IsComparison(operations[2].fOperator) && operations[2].fOperand.fSource == CompiledSource::kConstant &&
		inMethod.GetConstant(operations[2].fOperand.fIndex).fKind == lkReal;
	using Sizes = CompiledExpression::ArraySizes;
	ioExpression.fArraySizes = comparesOne ? Sizes::kComparesOne : sizes ? Sizes::kAlone : Sizes::kNone;
	const size_t size = operations.size();
	const bool oneSize = sizes && (size == 2 || size == 3) && operations[0].fCode == CompiledOpCode::kCall && operations[1].fCode == CompiledOpCode::kLoad && !operations[1].fMinus &&
		operations[1].fOperand.fSource == CompiledSource::kCallResult && operations[1].fOperand.fIndex == inMethod.fCalls[operations[0].fOperand.fIndex]->fOrdinal;
	const CompiledOperation* const combine = size == 3 ? &operations[2] : nullptr;
	ioExpression.fOneSize = oneSize &&
		(!combine ||
			(combine->fCode == CompiledOpCode::kCombine && combine->fTarget == operations[1].fTarget && combine->fOperand.fSource == CompiledSource::kConstant && (combine->fOperator == OpPlus || combine->fOperator == OpMinus) &&
				(inMethod.GetConstant(combine->fOperand.fIndex).fKind == lkLongInteger || inMethod.GetConstant(combine->fOperand.fIndex).fKind == lkReal)));
}

// A property read into a register, maybe loaded into the first, then compared with a number
// constant, a variable or a parameter: "$o.name<5", "$o.name>=$least".
bool IsMemberCompared(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	if (operations.size() < 2 || operations.size() > 3 || operations[0].fRealStep != CompiledRealStep::kMember)
		return false;
	if (operations.size() == 3) {
		const CompiledOperation& load = operations[1];
		if (load.fRealStep != CompiledRealStep::kLoadRegister || load.fTarget != 0 || load.fOperand.fIndex != operations[0].fTarget)
			return false;
	} else if (operations[0].fTarget != 0) {
		return false;
	}
	const CompiledOperation& comparison = operations.back();
	if (comparison.fTarget != 0 || comparison.fMinus || !IsComparison(comparison.fOperator))
		return false;
	switch (comparison.fRealStep) {
		case CompiledRealStep::kCombineConstant:
			return inMethod.GetConstant(comparison.fOperand.fIndex).IsNumber();
		case CompiledRealStep::kCombineVariable:
		case CompiledRealStep::kCombineParameter:
			return true;
		default:
			return false;
	}
}

// "$x:=$x+$o.name" (or -, *): the variable loaded, the property read into another register and
// combined with it.
bool IsUpdateByMember(const CompiledLine& inLine)
{
	const std::vector<CompiledOperation>& operations = inLine.fValue.fOperations;
	if (operations.size() != 3)
		return false;
	const CompiledOperation& load = operations[0];
	const CompiledOperation& member = operations[1];
	const CompiledOperation& combine = operations[2];
	const uBYTE op = combine.fOperator;
	return load.fRealStep == CompiledRealStep::kLoadVariable && load.fTarget == 0 && load.fOperand.fIndex == inLine.fSlot && member.fRealStep == CompiledRealStep::kMember &&
		member.fTarget != 0 && combine.fCode == CompiledOpCode::kCombine && combine.fOperand.fSource == CompiledSource::kRegister && combine.fTarget == 0 && combine.fOperand.fIndex == member.fTarget && !combine.fMinus &&
		(op == OpPlus || op == OpMinus || op == OpMultiply);
}

// "(a*b)%c": a leading parenthesis of loads and combines of no register is worked out in the
// register its value is copied to, and the copy dropped. The value is the one the copy gave,
// so every road reads the shorter list alike; nested ones ("((a+b)*c)-d") fold one by one.
void FoldLeadingParenthesis(CompiledExpression& ioExpression)
{
	std::vector<CompiledOperation>& operations = ioExpression.fOperations;
	// An operation of the parenthesis: a clear, or a load or combine of no register nor call.
	auto flat = [](const CompiledOperation& inOperation, uint16_t inTarget) {
		if (inOperation.fTarget != inTarget)
			return false;
		if (inOperation.fCode == CompiledOpCode::kClear)
			return true;
		const CompiledSource source = inOperation.fOperand.fSource;
		return (inOperation.fCode == CompiledOpCode::kLoad || inOperation.fCode == CompiledOpCode::kCombine) && source != CompiledSource::kRegister && source != CompiledSource::kCallResult;
	};
	while (operations.size() > 1) {
		const uint16_t inner = operations[0].fTarget;
		size_t at = 0;
		while (at < operations.size() && flat(operations[at], inner))
			++at;
		if (at == 0 || at == operations.size())
			return;
		const CompiledOperation& copy = operations[at];
		if (copy.fCode != CompiledOpCode::kLoad || copy.fOperator != OpMultiply || copy.fMinus || copy.fLent || copy.fOperand.fSource != CompiledSource::kRegister ||
			copy.fOperand.fIndex != inner || copy.fTarget + 1 != inner)
			return;
		const uint16_t outer = copy.fTarget;
		for (size_t i = 0; i < at; ++i)
			operations[i].fTarget = outer;
		operations.erase(operations.begin() + std::ptrdiff_t(at));
	}
}

CompiledExpression::Shape ShapeOf(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	if (!inExpression.fReals || inExpression.fHasCalls)
		return CompiledExpression::Shape::kNone;
	for (const CompiledOperation& operation : operations)
		if (operation.fCode == CompiledOpCode::kMember)
			return CompiledExpression::Shape::kMembers;
	const CompiledOperation& load = operations[0];
	if (load.fCode != CompiledOpCode::kLoad || load.fTarget != 0 || load.fOperand.fSource == CompiledSource::kRegister)
		return CompiledExpression::Shape::kGeneral;
	if (operations.size() == 1)
		return CompiledExpression::Shape::kOperand;
	for (size_t i = 1; i < operations.size(); ++i)
		if (operations[i].fCode != CompiledOpCode::kCombine || operations[i].fTarget != 0 || operations[i].fOperand.fSource != CompiledSource::kConstant)
			return CompiledExpression::Shape::kGeneral;
	if (operations.size() == 2 && IsComparison(operations[1].fOperator))
		return CompiledExpression::Shape::kCompareConstant;
	if (operations.size() == 3 && operations[1].fOperator == OpModulo && IsComparison(operations[2].fOperator)) {
		const int32_t divisor = inMethod.GetConstant(operations[1].fOperand.fIndex).fNearest;
		if (divisor != 0 && divisor != -1)
			return CompiledExpression::Shape::kRemainderCompare;
	}
	return CompiledExpression::Shape::kConstants;
}

// See CompiledMethod::fPure.
bool IsPure(const CompiledMethod& inMethod)
{
	if (inMethod.GetSlotCount() != 0 || inMethod.GetLineCount() > 0x7FFF)
		return false;
	for (size_t i = 0; i < inMethod.GetConstantCount(); ++i)
		if (inMethod.GetConstant(i).fKind != lkReal)
			return false;
	auto comparesLast = [](const CompiledExpression& inExpression) {
		const CompiledOperation& last = inExpression.fOperations.back();
		return last.fCode == CompiledOpCode::kCombine && IsComparison(last.fOperator);
	};
	for (const auto& call : inMethod.fCalls)
		if (call->fCommand != 0 || call->fMember || call->fInArgument)
			return false; // pure frames call methods only, each on its own
	for (int32_t n = 1; n <= inMethod.GetLineCount(); ++n) {
		const CompiledLine& line = inMethod.GetLine(n);
		for (const CompiledOperation& operation : line.fValue.fOperations) {
			if (operation.fCode == CompiledOpCode::kMember)
				return false; // pure frames hold reals only
			if (operation.fCode != CompiledOpCode::kCall && operation.fOperand.fSource == CompiledSource::kParameter && operation.fOperand.fIndex >= kDirectCallCells)
				return false; // past the cells a direct call has
		}
		switch (line.fKind) {
			case CompiledLineKind::kNothing:
			case CompiledLineKind::kElse:
				break;
			case CompiledLineKind::kIf:
			case CompiledLineKind::kIfParameter:
				if (!line.fValue.fReals || line.fValue.fHasCalls || !comparesLast(line.fValue))
					return false;
				break;
			case CompiledLineKind::kAssignParameter:
				if (!line.fValue.fReals || comparesLast(line.fValue) || line.fSlot >= kMaxCallArguments + 1)
					return false;
				break;
			default:
				return false;
		}
	}
	return true;
}

// A pure method's expression as its frames run it.
std::vector<PureOperation> PureOperationsOf(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	std::vector<PureOperation> steps;
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	for (size_t i = 0; i < operations.size(); ++i) {
		const CompiledOperation& operation = operations[i];
		PureOperation step;
		step.fOperator = operation.fOperator;
		step.fTarget = uint8_t(operation.fTarget);
		const uint16_t index = operation.fOperand.fIndex;
		if (operation.fCode == CompiledOpCode::kCall) {
			step.fStep = PureStep::kCall;
			step.fIndex = index;
			step.fResult = inMethod.fCalls[index]->fOrdinal;
			step.fSite = &inMethod.fPureCallSites->fSites[index];
			// "Method($n op constant)": the argument's two steps and the call as one.
			if (step.fOperator == 1 && !steps.empty() && steps.back().fStep == PureStep::kParameterWithConstant && steps.back().fTarget == step.fTarget) {
				PureOperation& fused = steps.back();
				fused.fStep = PureStep::kCallParameterWithConstant;
				fused.fIndex = step.fIndex;
				fused.fResult = step.fResult;
				fused.fSite = step.fSite;
				continue;
			}
			steps.push_back(step);
			continue;
		}
		const bool combine = operation.fCode == CompiledOpCode::kCombine;
		switch (operation.fOperand.fSource) {
			case CompiledSource::kParameter:
				step.fStep = combine ? PureStep::kCombineParameter : PureStep::kLoadParameter;
				step.fParameter = uint8_t(index);
				break;
			case CompiledSource::kConstant: {
				const CompiledConstant& constant = inMethod.GetConstant(index);
				step.fStep = combine ? PureStep::kCombineConstant : PureStep::kLoadConstant;
				step.fConstant = constant.fReal;
				step.fNearest = constant.fNearest;
				// "$n op constant" into one register: one step.
				if (combine && !IsComparison(step.fOperator) && !steps.empty() && steps.back().fStep == PureStep::kLoadParameter && steps.back().fTarget == step.fTarget) {
					PureOperation& fused = steps.back();
					fused.fStep = PureStep::kParameterWithConstant;
					fused.fOperator = step.fOperator;
					fused.fConstant = step.fConstant;
					fused.fNearest = step.fNearest;
					continue;
				}
				break;
			}
			case CompiledSource::kRegister:
				step.fStep = combine ? PureStep::kCombineRegister : PureStep::kLoadRegister;
				step.fIndex = index;
				break;
			case CompiledSource::kCallResult: {
				step.fStep = combine ? PureStep::kCombineResult : PureStep::kLoadResult;
				step.fIndex = index;
				// Read right after its call (as calls are compiled): the call does it.
				PureOperation* call = steps.empty() ? nullptr : &steps.back();
				if (call && (call->fStep == PureStep::kCall || call->fStep == PureStep::kCallParameterWithConstant) && call->fResult == index && call->fThen == PureOperation::Then::kKeep && !IsComparison(step.fOperator)) {
					call->fThen = combine ? PureOperation::Then::kCombine : PureOperation::Then::kLoad;
					call->fThenTarget = step.fTarget;
					call->fThenOperator = step.fOperator;
					continue;
				}
				break;
			}
			case CompiledSource::kVariable:
				return {}; // not in a pure method
		}
		steps.push_back(step);
	}
	return steps;
}

// A For each header's iterated expression, after "(" variable ";" up to the ";" or ")" that
// ends it, into ioLine.fStep (without calls: what the run cannot evaluate, the walk evaluates);
// left empty otherwise.
void CompileForEachIterated(MethodCompiler& ioCompiler, const std::vector<const uBYTE*>& inTokens, CompiledLine& ioLine)
{
	if (inTokens.size() < 6 || inTokens[1][0] != TokenOpenParen || inTokens[3][0] != TokenSemicolon)
		return;
	size_t at = 4;
	CompiledExpression expression;
	ioCompiler.StartExpression(false);
	if (ioCompiler.Expression(inTokens, at, expression, 0, false) && at < inTokens.size() && (inTokens[at][0] == TokenSemicolon || inTokens[at][0] == TokenCloseParen))
		ioLine.fStep = std::move(expression);
	ioCompiler.StartExpression(false);
}

// A For each line's While or Until clause, "(" condition ")" after the header's ")" up to the
// line's end, into ioLine.fValue; left empty otherwise. Without calls: what the steps cannot
// evaluate, the walk evaluates again.
void CompileForEachClause(MethodCompiler& ioCompiler, const std::vector<const uBYTE*>& inTokens, CompiledLine& ioLine)
{
	size_t clause = 0;
	int depth = 0;
	for (size_t k = 1; k < inTokens.size() && clause == 0; ++k) {
		if (inTokens[k][0] == TokenOpenParen)
			++depth;
		else if (inTokens[k][0] == TokenCloseParen && --depth == 0)
			clause = k + 1;
	}
	if (clause == 0 || clause + 1 >= inTokens.size() || (inTokens[clause][0] != TokenWhile && inTokens[clause][0] != TokenUntil) || inTokens[clause + 1][0] != TokenOpenParen)
		return;
	size_t at = clause + 1;
	CompiledExpression expression;
	ioCompiler.StartExpression(false);
	if (ioCompiler.Expression(inTokens, at, expression, 0, false) && at == inTokens.size())
		ioLine.fValue = std::move(expression);
	ioCompiler.StartExpression(false);
}

struct CompileResult {
	std::shared_ptr<CompiledMethod> fMethod;
	std::string fReason; // the whole method's, when it is not compiled
	std::vector<std::string> fLineReasons;
};

} // namespace

namespace {

// The operators whose operands are numbers (or dates and times) whatever else they meet.
bool IsArithmetic(uBYTE inOperator)
{
	return inOperator == OpMinus || inOperator == OpMultiply || inOperator == OpDivide || inOperator == OpModulo || inOperator == OpBackslash;
}

bool OperandLikelyNumber(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt, int inDepth);
bool OperandLikelyText(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt);

// The kind the call whose result is inResult (made by an operation before inAt) is expected to
// give: a command's as its grammar says (CompiledCall::fResultKind), lkUndefined for the rest.
uBYTE CallResultKindOf(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt, uint16_t inResult)
{
	for (size_t j = inAt; j-- > 0;) {
		const CompiledOperation& operation = inExpression.fOperations[j];
		if (operation.fCode == CompiledOpCode::kCall && operation.fOperand.fIndex < inMethod.fCalls.size()) {
			const CompiledCall& call = *inMethod.fCalls[operation.fOperand.fIndex];
			if (call.fOrdinal == inResult)
				return call.fResultKind;
		}
	}
	return lkUndefined;
}

// The last operation before inAt that sets register inRegister: its index, or -1 when none
// does or a call's results take the register.
ptrdiff_t LastSettingOf(const std::vector<CompiledOperation>& inOperations, size_t inAt, uint16_t inRegister)
{
	for (size_t j = inAt; j-- > 0;) {
		const CompiledOperation& operation = inOperations[j];
		if (operation.fCode == CompiledOpCode::kCall) {
			if (inRegister >= operation.fTarget && inRegister < operation.fTarget + operation.fOperator)
				return -1;
			continue;
		}
		if (operation.fTarget == inRegister)
			return ptrdiff_t(j);
	}
	return -1;
}

// Whether register inRegister, as the operations before inAt leave it, likely holds a number: a
// number constant loaded, a value negated or combined by an arithmetic operator, a sum with a
// number in it.
bool RegisterLikelyNumber(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt, uint16_t inRegister, int inDepth)
{
	if (inDepth > 6)
		return false;
	const ptrdiff_t j = LastSettingOf(inExpression.fOperations, inAt, inRegister);
	if (j < 0)
		return false;
	const CompiledOperation& operation = inExpression.fOperations[size_t(j)];
	if (operation.fCode == CompiledOpCode::kLoad)
		return operation.fMinus || OperandLikelyNumber(inMethod, inExpression, size_t(j), inDepth + 1);
	if (operation.fCode != CompiledOpCode::kCombine)
		return false;
	if (IsArithmetic(operation.fOperator))
		return true;
	// A sum with a text constant in it is a text.
	if (operation.fOperator != OpPlus || OperandLikelyText(inMethod, inExpression, size_t(j)))
		return false;
	return OperandLikelyNumber(inMethod, inExpression, size_t(j), inDepth + 1) || RegisterLikelyNumber(inMethod, inExpression, size_t(j), inRegister, inDepth + 1);
}

bool OperandLikelyNumber(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt, int inDepth)
{
	const CompiledOperand& operand = inExpression.fOperations[inAt].fOperand;
	switch (operand.fSource) {
		case CompiledSource::kConstant: return inMethod.GetConstant(operand.fIndex).IsNumber();
		case CompiledSource::kRegister: return RegisterLikelyNumber(inMethod, inExpression, inAt, operand.fIndex, inDepth);
		case CompiledSource::kVariable: return operand.fIndex < inMethod.fLikelyNumbers.size() && inMethod.fLikelyNumbers[operand.fIndex];
		case CompiledSource::kCallResult: {
			const uBYTE kind = CallResultKindOf(inMethod, inExpression, inAt, operand.fIndex);
			return kind == lkReal || kind == lkLongInteger;
		}
		default: return false;
	}
}

// The locals every compiled line assigning them gives a number likely (For's counters among
// them) and no command is handed alone, nor For each sets: CompiledMethod::fLikelyNumbers. A
// hint, not a proof: the walk's lines and pointers may put anything there.
void MarkLikelyNumbers(CompiledMethod& ioMethod)
{
	std::vector<bool>& likely = ioMethod.fLikelyNumbers;
	likely.assign(ioMethod.GetSlotCount(), false);
	std::vector<bool> assigned(ioMethod.GetSlotCount(), false);
	std::vector<bool> refused(ioMethod.GetSlotCount(), false);
	auto refuse = [&](uint16_t inSlot) {
		if (inSlot < refused.size())
			refused[inSlot] = true;
	};
	auto assigns = [](const CompiledLine& inLine) {
		return inLine.fKind == CompiledLineKind::kAssignVariable || inLine.fKind == CompiledLineKind::kUpdateVariable || inLine.fKind == CompiledLineKind::kUpdateByMember;
	};
	for (const CompiledLine& line : ioMethod.fLines) {
		if ((assigns(line) || line.fKind == CompiledLineKind::kFor) && line.fSlot < assigned.size())
			assigned[line.fSlot] = true;
		if (line.fKind == CompiledLineKind::kForEach)
			refuse(line.fSlot);
		if (line.fCommand)
			for (const CompiledCommandLine::Argument& argument : line.fCommand->fArguments)
				refuse(argument.fSlot);
	}
	for (const std::shared_ptr<const CompiledCall>& call : ioMethod.fCalls)
		for (const CompiledCommandLine::Argument& argument : call->fPlan)
			refuse(argument.fSlot);
	for (size_t slot = 0; slot < likely.size(); ++slot)
		likely[slot] = assigned[slot] && !refused[slot] && ioMethod.GetSlotScope(slot) == kLocalScope;
	// Each assignment of a value no number is likely in takes its local out, until none does (or
	// for a bounded number of rounds: the locals left are only expected to hold numbers).
	constexpr int kMostRounds = 16;
	bool changed = true;
	for (int round = 0; changed && round < kMostRounds; ++round) {
		changed = false;
		for (const CompiledLine& line : ioMethod.fLines) {
			if (!assigns(line) || line.fSlot >= likely.size() || !likely[line.fSlot])
				continue;
			const CompiledExpression& value = line.fValue;
			if (value.IsEmpty() || !RegisterLikelyNumber(ioMethod, value, value.fOperations.size(), 0, 0)) {
				likely[line.fSlot] = false;
				changed = true;
			}
		}
	}
}

bool IsTextConstant(const CompiledMethod& inMethod, const CompiledOperand& inOperand)
{
	return inOperand.fSource == CompiledSource::kConstant && inMethod.GetConstant(inOperand.fIndex).IsText();
}

// Whether the operand of operation inAt likely is a text: a text constant, or the result of a
// command whose grammar answers a text.
bool OperandLikelyText(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const CompiledOperand& operand = inExpression.fOperations[inAt].fOperand;
	if (operand.fSource == CompiledSource::kCallResult)
		return CallResultKindOf(inMethod, inExpression, inAt, operand.fIndex) == lkUnicodeText;
	return IsTextConstant(inMethod, operand);
}

// Whether register inRegister, as the operations before inAt leave it, likely holds a text: a
// text loaded, or added by + to it or to what it held (a text constant or a command's text).
bool RegisterLikelyText(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt, uint16_t inRegister)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	for (ptrdiff_t j = LastSettingOf(operations, inAt, inRegister); j >= 0; j = LastSettingOf(operations, size_t(j), inRegister)) {
		const CompiledOperation& operation = operations[size_t(j)];
		if (operation.fCode == CompiledOpCode::kLoad)
			return !operation.fMinus && operation.fOperator == OpMultiply && OperandLikelyText(inMethod, inExpression, size_t(j));
		if (operation.fCode != CompiledOpCode::kCombine || operation.fOperator != OpPlus || operation.fMinus)
			return false;
		if (OperandLikelyText(inMethod, inExpression, size_t(j)))
			return true;
	}
	return false;
}

// A combination whose operands the compiler expects to be numbers: by an arithmetic operator,
// or by + or a comparison with a number likely on one side.
bool CombinesNumbers(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const CompiledOperation& operation = inExpression.fOperations[inAt];
	if (IsArithmetic(operation.fOperator))
		return true;
	if (operation.fOperator != OpPlus && !IsComparison(operation.fOperator))
		return false;
	return OperandLikelyNumber(inMethod, inExpression, inAt, 0) || RegisterLikelyNumber(inMethod, inExpression, inAt, operation.fTarget, 0);
}

// Whether the next operation on a load's register, past those of its next operand, adds to it
// by + (see CompiledStep::kStartTextConstant).
bool AddedToNext(const CompiledExpression& inExpression, size_t inAt)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	const uint16_t target = operations[inAt].fTarget;
	for (size_t i = inAt + 1; i < operations.size(); ++i) {
		const CompiledOperation& operation = operations[i];
		if (operation.fOperand.fSource == CompiledSource::kRegister && operation.fOperand.fIndex == target)
			return false;
		if (operation.fTarget == target)
			return operation.fCode == CompiledOpCode::kCombine && operation.fOperator == OpPlus && !operation.fMinus;
	}
	return false;
}

// Whether the operation after a kElement reads its register at once and only there: a load of
// it as a plain first operand into another register, or a text + or comparison of it into
// another register (see CompiledStep::kElementForNext).
bool ReadsElementAtOnce(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const CompiledOperation& element = inExpression.fOperations[inAt];
	if (element.fOperand.fSource != CompiledSource::kVariable || inAt + 1 >= inExpression.fOperations.size())
		return false;
	const CompiledOperation& next = inExpression.fOperations[inAt + 1];
	if (next.fOperand.fSource != CompiledSource::kRegister || next.fOperand.fIndex != element.fTarget || next.fTarget == element.fTarget || next.fMinus)
		return false;
	if (next.fCode == CompiledOpCode::kLoad)
		return DecideStep(inMethod, inExpression, inAt + 1) == CompiledStep::kLoadRegister;
	return next.fCode == CompiledOpCode::kCombine && (next.fOperator == OpPlus || IsComparison(next.fOperator));
}

} // namespace

// Whether the register the operation at inAt loads is among the arguments of a later call of a
// project method.
bool MethodArgumentAt(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const uint16_t target = inExpression.fOperations[inAt].fTarget;
	for (size_t at = inAt + 1; at < inExpression.fOperations.size(); ++at) {
		const CompiledOperation& operation = inExpression.fOperations[at];
		if (operation.fCode != CompiledOpCode::kCall || target < operation.fTarget || target >= operation.fTarget + operation.fOperator)
			continue;
		const CompiledCall& call = *inMethod.fCalls[operation.fOperand.fIndex];
		return call.fCommand == 0 && !call.fMember;
	}
	return false;
}

// Whether the load at inAt (a parameter or a local into a register of the first 32) is next
// met by the join of texts into its register, with nothing between that reads or writes that
// register or could change the operand: loads and combinations into other registers, and calls
// of commands with a kernel on other registers.
bool ViewedUntilJoin(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const CompiledOperation& load = inExpression.fOperations[inAt];
	const uint16_t target = load.fTarget;
	if (target >= 32 || (load.fOperand.fSource != CompiledSource::kParameter && !(load.fOperand.fSource == CompiledSource::kVariable && inMethod.GetSlotScope(load.fOperand.fIndex) == kLocalScope)))
		return false;
	for (size_t at = inAt + 1; at < inExpression.fOperations.size(); ++at) {
		const CompiledOperation& operation = inExpression.fOperations[at];
		if (operation.fCode == CompiledOpCode::kCall) {
			const bool kernel = operation.fOperand.fIndex < inMethod.fCalls.size() && inMethod.fCalls[operation.fOperand.fIndex]->fKernel && !inMethod.fCalls[operation.fOperand.fIndex]->fPlanKernelFirst
				&& inMethod.fCalls[operation.fOperand.fIndex]->fCommand != 0;
			if (!kernel || (target >= operation.fTarget && target < operation.fTarget + operation.fOperator))
				return false;
			continue;
		}
		if (operation.fCode != CompiledOpCode::kLoad && operation.fCode != CompiledOpCode::kCombine)
			return false;
		if (operation.fOperand.fSource == CompiledSource::kRegister && operation.fOperand.fIndex == target)
			return false;
		if (operation.fTarget == target)
			return operation.fCode == CompiledOpCode::kCombine && operation.fJoinsNext && operation.fOperator == OpPlus && !operation.fMinus;
	}
	return false;
}

// Whether the combination at inAt is the join a kViewForJoin load waits for.
bool JoinsFromView(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const CompiledOperation& join = inExpression.fOperations[inAt];
	if (join.fCode != CompiledOpCode::kCombine || !join.fJoinsNext || join.fOperator != OpPlus || join.fMinus)
		return false;
	for (size_t at = inAt; at-- > 0;) {
		const CompiledOperation& operation = inExpression.fOperations[at];
		if (operation.fTarget != join.fTarget)
			continue;
		return operation.fCode == CompiledOpCode::kLoad && operation.fOperator == OpMultiply && !operation.fMinus && !operation.fLent && ViewedUntilJoin(inMethod, inExpression, at);
	}
	return false;
}

namespace {
bool IndexesOnNumbers(const CompiledMethod& inMethod, const CompiledExpression& inExpression);
} // namespace

CompiledStep DecideStep(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inAt)
{
	const CompiledOperation& inOperation = inExpression.fOperations[inAt];
	const CompiledOperand& operand = inOperation.fOperand;
	// A load's or a combination's step by the operand's source.
	auto bySource = [&](bool inCombine) {
		switch (operand.fSource) {
			case CompiledSource::kRegister: return inCombine ? CompiledStep::kCombineRegister : CompiledStep::kLoadRegister;
			case CompiledSource::kVariable: return inCombine ? CompiledStep::kCombineVariable : CompiledStep::kLoadVariable;
			case CompiledSource::kParameter: return inCombine ? CompiledStep::kCombineParameter : CompiledStep::kLoadParameter;
			case CompiledSource::kCallResult: return inCombine ? CompiledStep::kCombineCallResult : CompiledStep::kLoadCallResult;
			case CompiledSource::kConstant: break;
		}
		const CompiledConstant& constant = inMethod.GetConstant(operand.fIndex);
		if (constant.IsText())
			return inCombine ? CompiledStep::kCombineTextConstant : AddedToNext(inExpression, inAt) ? CompiledStep::kStartTextConstant : MethodArgumentAt(inMethod, inExpression, inAt) ? CompiledStep::kLendTextConstant : CompiledStep::kLoadTextConstant;
		// A load of a constant of a kind not copied as its bytes takes the general road.
		if (!inCombine && constant.fValue.fKind > lkTime)
			return CompiledStep::kLoad;
		return inCombine ? CompiledStep::kCombineConstant : CompiledStep::kLoadConstant;
	};
	switch (inOperation.fCode) {
		case CompiledOpCode::kClear: return CompiledStep::kClear;
		case CompiledOpCode::kLoad: {
			if (inOperation.fLent)
				return CompiledStep::kPassed;
			if (inOperation.fOperator != OpMultiply || inOperation.fMinus)
				return CompiledStep::kLoad;
			if (ViewedUntilJoin(inMethod, inExpression, inAt))
				return CompiledStep::kViewForJoin;
			// The key of an index the number path reads: by the general road, where that path
			// takes a text key for the index to read from the variable.
			if (operand.fSource == CompiledSource::kVariable && inAt + 1 < inExpression.fOperations.size() && inExpression.fOperations[inAt + 1].fCode == CompiledOpCode::kIndex &&
				inExpression.fOperations[inAt + 1].fMember == inOperation.fTarget && IndexesOnNumbers(inMethod, inExpression))
				return CompiledStep::kLoad;
			return bySource(false);
		}
		case CompiledOpCode::kCombine: {
			if (JoinsFromView(inMethod, inExpression, inAt))
				return CompiledStep::kJoinFromView;
			const CompiledStep step = bySource(true);
			// A comparison of what likely are two texts.
			if (IsComparison(inOperation.fOperator) && !inOperation.fMinus &&
				(RegisterLikelyText(inMethod, inExpression, inAt, inOperation.fTarget) || OperandLikelyText(inMethod, inExpression, inAt)))
				return CompiledStep::kCompareTexts;
			if (step == CompiledStep::kCombineTextConstant)
				return inOperation.fOperator == OpPlus && !inOperation.fMinus && !inOperation.fJoinsNext ? CompiledStep::kAppendTextConstant : step;
			if (inOperation.fOperator == OpPlus && !inOperation.fMinus && !inOperation.fJoinsNext && step != CompiledStep::kCombineConstant &&
				(RegisterLikelyText(inMethod, inExpression, inAt, inOperation.fTarget) || OperandLikelyText(inMethod, inExpression, inAt))) {
				switch (operand.fSource) {
					case CompiledSource::kRegister: return CompiledStep::kAppendRegister;
					case CompiledSource::kVariable: return CompiledStep::kAppendVariable;
					case CompiledSource::kParameter: return CompiledStep::kAppendParameter;
					case CompiledSource::kCallResult: return CompiledStep::kAppendCallResult;
					case CompiledSource::kConstant: break;
				}
			}
			if (!CombinesNumbers(inMethod, inExpression, inAt))
				return step;
			switch (operand.fSource) {
				case CompiledSource::kRegister: return CompiledStep::kNumberRegister;
				case CompiledSource::kVariable: return CompiledStep::kNumberVariable;
				case CompiledSource::kParameter: return CompiledStep::kNumberParameter;
				case CompiledSource::kCallResult: return CompiledStep::kNumberCallResult;
				case CompiledSource::kConstant: break;
			}
			return CompiledStep::kNumberConstant;
		}
		case CompiledOpCode::kCall: {
			// (An expression of a try the compiler gave up on may name calls dropped since.)
			if (operand.fIndex >= inMethod.fCalls.size())
				return CompiledStep::kCall;
			const CompiledCall& call = *inMethod.fCalls[operand.fIndex];
			static_assert(kMaxKernelArguments <= CommandMatchMemo::kPackedArguments, "a kernel call's kinds are a memo key");
			// (A planned call's kernel step takes the plan's road: CallKernel.)
			const bool kernel = call.fKernel && inOperation.fOperator >= 1 && inOperation.fOperator <= kMaxKernelArguments;
			if (call.fDetour && !call.fNested && !call.fMember && !call.fPlan.empty() && IsArrayStepCommand(call.fCommand))
				return CompiledStep::kArrayCall;
			return kernel ? CompiledStep::kKernelCall : CompiledStep::kCall;
		}
		case CompiledOpCode::kElement: return ReadsElementAtOnce(inMethod, inExpression, inAt) ? CompiledStep::kElementForNext : CompiledStep::kElement;
		case CompiledOpCode::kField: return CompiledStep::kField;
		case CompiledOpCode::kMember: return CompiledStep::kMember;
		case CompiledOpCode::kIndex: return CompiledStep::kIndex;
		case CompiledOpCode::kDereference: return CompiledStep::kDereference;
		case CompiledOpCode::kCharacter: return CompiledStep::kCharacter;
		case CompiledOpCode::kPointerTo: return CompiledStep::kPointerTo;
	}
	return CompiledStep::kLoad;
}

namespace {

// Whether the number path reads the expression's "$v[key]" steps: each the end of a path of one
// step from a variable or parameter whose element a number constant is combined with after it
// (a count updated, compared), so that the element is expected to be a number. A text read so
// is the cells' at once.
bool IndexesOnNumbers(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	bool any = false;
	for (size_t i = 0; i < operations.size(); ++i) {
		const CompiledOperation& index = operations[i];
		if (index.fCode != CompiledOpCode::kIndex)
			continue;
		if (!index.fPathEnd || (index.fOperand.fSource != CompiledSource::kVariable && index.fOperand.fSource != CompiledSource::kParameter))
			return false;
		// A later combine into the element's register or one below is the expression's own, not
		// the index's.
		bool combined = false;
		for (size_t j = i + 1; j < operations.size() && !combined; ++j) {
			const CompiledOperation& next = operations[j];
			combined = next.fCode == CompiledOpCode::kCombine && next.fTarget <= index.fTarget && next.fOperand.fSource == CompiledSource::kConstant &&
				inMethod.GetConstant(next.fOperand.fIndex).IsNumber();
			// A total added to by an object's property ("$by[$k]:=$by[$k]+$line.amount").
			combined = combined || (next.fCode == CompiledOpCode::kCombine && next.fTarget <= index.fTarget && next.fOperator <= OpMultiply && next.fOperand.fSource == CompiledSource::kRegister &&
				j > 0 && operations[j - 1].fCode == CompiledOpCode::kMember && operations[j - 1].fPathEnd && operations[j - 1].fTarget == next.fOperand.fIndex);
		}
		if (!combined)
			return false;
		any = true;
	}
	return any;
}

// Whether an operation takes a text constant, which RunNumbers declines when it meets it (a
// load that is the key of the index after it aside: that path reads the key there).
bool TakesTextConstant(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	for (size_t i = 0; i < operations.size(); ++i) {
		const CompiledOperation& operation = operations[i];
		if ((operation.fCode != CompiledOpCode::kLoad && operation.fCode != CompiledOpCode::kCombine) || operation.fOperand.fSource != CompiledSource::kConstant ||
			!inMethod.GetConstant(operation.fOperand.fIndex).IsText())
			continue;
		const bool key = operation.fCode == CompiledOpCode::kLoad && i + 1 < operations.size() && operations[i + 1].fCode == CompiledOpCode::kIndex && operations[i + 1].fMember == operation.fTarget;
		if (!key)
			return true;
	}
	return false;
}

// Whether an operation reads what RunNumbers declines (see CompiledExpression::fDeclinesNumbers).
bool ReadsCells(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const bool indexes = IndexesOnNumbers(inMethod, inExpression);
	for (const CompiledOperation& operation : inExpression.fOperations)
		switch (operation.fCode) {
			case CompiledOpCode::kIndex:
				if (!indexes)
					return true;
				break;
			case CompiledOpCode::kField:
			case CompiledOpCode::kDereference:
			case CompiledOpCode::kCharacter:
			case CompiledOpCode::kPointerTo: return true;
			// A step on the way of a path reads an object or a collection: the next step, from
			// its register, is the cells'.
			case CompiledOpCode::kMember:
				if (!operation.fPathEnd)
					return true;
				break;
			default: break;
		}
	return false;
}

// Whether the number paths may evaluate the expression: they call nothing, and read a field,
// a dereference, a character or a pointer only in cells (RunNumbers declines them), an index
// as IndexesOnNumbers says.
bool TakesNumberPath(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	if (inExpression.fHasCalls)
		return false;
	const bool indexes = IndexesOnNumbers(inMethod, inExpression);
	for (const CompiledOperation& operation : inExpression.fOperations)
		switch (operation.fCode) {
			case CompiledOpCode::kIndex:
				if (!indexes)
					return false;
				break;
			case CompiledOpCode::kField:
			case CompiledOpCode::kDereference:
			case CompiledOpCode::kCharacter:
			case CompiledOpCode::kPointerTo: return false;
			// A step on the way of a path reads an object or a collection, never a number.
			case CompiledOpCode::kMember:
				if (!operation.fPathEnd)
					return false;
				break;
			default: break;
		}
	return true;
}

// A condition of comparisons of two operands each (or elements at them) joined by & and |,
// parentheses around each, into outComparisons in the order the joins take them; false for any
// other. The operations are followed register by register: what each holds, an operand or a
// comparison's answer.
bool ComparisonsOf(const CompiledMethod& inMethod, const CompiledExpression& inCondition, std::vector<CompiledComparison>& outComparisons)
{
	if (inCondition.IsEmpty() || inCondition.fHasCalls || inCondition.fOperations.size() > 64)
		return false;
	struct Held {
		enum { kNothing, kSide, kAnswer, kAnswers } fWhat = kNothing;
		CompiledComparison::Side fSide; // kSide
		std::vector<CompiledComparison> fComparisons; // kAnswer: one, kAnswers: joined
	};
	std::vector<Held> registers;
	auto held = [&](uint16_t inRegister) -> Held& {
		if (inRegister >= registers.size())
			registers.resize(size_t(inRegister) + 1);
		return registers[inRegister];
	};
	auto isOperand = [&](const CompiledOperand& inOperand) {
		switch (inOperand.fSource) {
			case CompiledSource::kVariable:
			case CompiledSource::kParameter: return true;
			case CompiledSource::kConstant: return inMethod.GetConstant(inOperand.fIndex).IsNumber();
			default: return false;
		}
	};
	auto side = [&](const CompiledOperand& inOperand) {
		CompiledComparison::Side made;
		made.fOperand = inOperand;
		if (inOperand.fSource == CompiledSource::kConstant) {
			const CompiledConstant& constant = inMethod.GetConstant(inOperand.fIndex);
			made.fLong = constant.fKind == lkLongInteger;
			made.fWhole = constant.fLong;
			made.fReal = constant.fReal;
		}
		return made;
	};
	const std::vector<CompiledOperation>& operations = inCondition.fOperations;
	for (size_t at = 0; at < operations.size(); ++at) {
		const CompiledOperation& operation = operations[at];
		if (operation.fMinus)
			return false;
		Held& target = held(operation.fTarget);
		switch (operation.fCode) {
			case CompiledOpCode::kLoad:
				if (operation.fOperand.fSource == CompiledSource::kRegister) {
					Held copy = held(operation.fOperand.fIndex);
					held(operation.fTarget) = std::move(copy);
				} else {
					if (!isOperand(operation.fOperand))
						return false;
					target = Held{ Held::kSide, side(operation.fOperand), {} };
				}
				break;
			case CompiledOpCode::kElement:
				if (target.fWhat != Held::kSide || target.fSide.fElement != kNoSlot || operation.fOperand.fSource != CompiledSource::kVariable)
					return false;
				target.fSide.fElement = uint16_t(at);
				break;
			case CompiledOpCode::kCombine: {
				if (operators::IsComparisonOperator(operation.fOperator)) {
					if (target.fWhat != Held::kSide)
						return false;
					CompiledComparison comparison;
					comparison.fLeft = target.fSide;
					comparison.fOperator = operation.fOperator;
					comparison.fJoin = OpOr;
					if (operation.fOperand.fSource == CompiledSource::kRegister) {
						const Held& right = held(operation.fOperand.fIndex);
						if (right.fWhat != Held::kSide)
							return false;
						comparison.fRight = right.fSide;
					} else {
						if (!isOperand(operation.fOperand))
							return false;
						comparison.fRight = side(operation.fOperand);
					}
					Held& answer = held(operation.fTarget);
					answer.fWhat = Held::kAnswer;
					answer.fComparisons.assign(1, comparison);
					break;
				}
				if ((operation.fOperator != OpAnd && operation.fOperator != OpOr) || operation.fOperand.fSource != CompiledSource::kRegister || operation.fOperand.fIndex == operation.fTarget)
					return false;
				if (target.fWhat != Held::kAnswer && target.fWhat != Held::kAnswers)
					return false;
				const Held& right = held(operation.fOperand.fIndex);
				if (right.fWhat != Held::kAnswer)
					return false;
				CompiledComparison joined = right.fComparisons.front();
				joined.fJoin = operation.fOperator;
				Held& answers = held(operation.fTarget);
				answers.fComparisons.push_back(joined);
				answers.fWhat = Held::kAnswers;
				break;
			}
			default: return false;
		}
	}
	if (registers.empty() || (registers[0].fWhat != Held::kAnswer && registers[0].fWhat != Held::kAnswers))
		return false;
	outComparisons = std::move(registers[0].fComparisons);
	for (CompiledComparison& comparison : outComparisons)
		comparison.fVariableWithConstant = comparison.fLeft.fOperand.fSource == CompiledSource::kVariable && comparison.fLeft.fElement == kNoSlot && comparison.fRight.fOperand.fSource == CompiledSource::kConstant && comparison.fRight.fElement == kNoSlot;
	return true;
}

// Where a run that reaches inLine goes on: past the lines that do nothing there (comments,
// End if, End case) and through the jumps of those reached only to jump (an Else, a Case
// branch after the branch before it ran), outSkipped the lines passed.
int32_t FollowPastNothing(const CompiledMethod& inMethod, int32_t inLine, uint16_t& outSkipped)
{
	const int32_t count = inMethod.GetLineCount();
	int32_t at = inLine;
	outSkipped = 0;
	while (at >= 1 && at <= count && outSkipped < 0xFFFF) {
		const CompiledLine& passed = inMethod.GetLine(at);
		if (passed.fKind == CompiledLineKind::kNothing)
			++at;
		else if (passed.fKind == CompiledLineKind::kElse || passed.fKind == CompiledLineKind::kCaseBranch)
			at = passed.fJump;
		else
			break;
		++outSkipped;
	}
	return at;
}

// Whether an assignment to a local (not interprocess) without calls stores one read (inRead) of
// a variable at an index that is one operand (not a register nor a call's result), maybe
// combined with constants, each step one inStepTakes takes.
template <class StepTakes>
bool ReadsAtOperandIndex(const CompiledMethod& inMethod, const CompiledLine& inLine, CompiledOpCode inRead, StepTakes inStepTakes)
{
	const std::vector<CompiledOperation>& operations = inLine.fValue.fOperations;
	if (inLine.fKind != CompiledLineKind::kAssignVariable || inLine.fValue.fHasCalls || operations.size() < 2 || inMethod.GetSlotScope(inLine.fSlot) == kInterprocessScope)
		return false;
	// The read straight into the value's register, last.
	const CompiledOperation& read = operations.back();
	if (read.fCode != inRead || read.fOperand.fSource != CompiledSource::kVariable || read.fTarget != 0 || read.fMinus || read.fOperator != OpMultiply)
		return false;
	const CompiledOperation& index = operations[0];
	if (index.fCode != CompiledOpCode::kLoad || index.fTarget != read.fMember || index.fMinus || index.fOperator != OpMultiply || index.fOperand.fSource == CompiledSource::kRegister ||
		index.fOperand.fSource == CompiledSource::kCallResult)
		return false;
	for (size_t i = 1; i + 1 < operations.size(); ++i) {
		const CompiledOperation& step = operations[i];
		if (step.fCode != CompiledOpCode::kCombine || step.fTarget != read.fMember || step.fMinus || step.fOperand.fSource != CompiledSource::kConstant ||
			!inStepTakes(step.fOperator, inMethod.GetConstant(step.fOperand.fIndex)))
			return false;
	}
	return true;
}

// Whether an assignment is "$c:=$t[[i]]" as CompiledLine::kAssignsCharacter names it: a local
// (not interprocess) takes the character of a variable at an index that is one operand, maybe
// with whole number constants added or taken away.
bool AssignsCharacter(const CompiledMethod& inMethod, const CompiledLine& inLine)
{
	return ReadsAtOperandIndex(inMethod, inLine, CompiledOpCode::kCharacter, [](uBYTE inOperator, const CompiledConstant& inConstant) {
		return (inOperator == OpPlus || inOperator == OpMinus) && (inConstant.fKind == lkLongInteger || (inConstant.fKind == lkReal && double(inConstant.fNearest) == inConstant.fReal));
	});
}

// Whether an assignment is "$x:=$c[i]" as CompiledLine::kAssignsElement names it: a local (not
// interprocess) takes the element of a variable's collection at an index that is one operand,
// maybe combined with real constants by +, -, * or % (by a constant whose long is not 0).
bool AssignsElement(const CompiledMethod& inMethod, const CompiledLine& inLine)
{
	return !inLine.fAppendsToTarget && !inLine.fUpdatesNumber &&
		ReadsAtOperandIndex(inMethod, inLine, CompiledOpCode::kIndex, [](uBYTE inOperator, const CompiledConstant& inConstant) {
			return inConstant.fKind == lkReal && (inOperator == OpPlus || inOperator == OpMinus || inOperator == OpMultiply || (inOperator == OpModulo && inConstant.fNearest != 0));
		});
}

// Whether a line that ends without an error, a stop or a hand-over always goes on to the next.
bool AlwaysGoesOnAfter(CompiledLineKind inKind)
{
	switch (inKind) {
		case CompiledLineKind::kNothing:
		case CompiledLineKind::kAssignVariable:
		case CompiledLineKind::kUpdateVariable:
		case CompiledLineKind::kUpdateByMember:
		case CompiledLineKind::kAssignParameter:
		case CompiledLineKind::kCall:
		case CompiledLineKind::kRepeat:
		case CompiledLineKind::kAssignElement:
		case CompiledLineKind::kCommand:
		case CompiledLineKind::kAssignField:
		case CompiledLineKind::kAssignMember:
		case CompiledLineKind::kMemberCall:
		case CompiledLineKind::kAssignPointed:
		case CompiledLineKind::kAssignPointedElement:
			return true;
		default:
			return false;
	}
}

// A condition that is value_is_undefined of a variable, or of a property or a variable-keyed
// element of what a variable holds: its test (the call's result loaded last, into register 0).
bool KindTestOf(const CompiledMethod& inMethod, const CompiledExpression& inCondition, CompiledKindTest& outTest)
{
	const std::vector<CompiledOperation>& operations = inCondition.fOperations;
	const size_t count = operations.size();
	if (count < 3 || count > 4)
		return false;
	auto plainLoad = [](const CompiledOperation& inLoad, CompiledSource inSource) {
		return inLoad.fCode == CompiledOpCode::kLoad && !inLoad.fMinus && inLoad.fOperator == OpMultiply && inLoad.fOperand.fSource == inSource;
	};
	const CompiledOperation& result = operations[count - 1];
	const CompiledOperation& callStep = operations[count - 2];
	if (!plainLoad(result, CompiledSource::kCallResult) || result.fTarget != 0 || callStep.fCode != CompiledOpCode::kCall || callStep.fOperator != 1)
		return false;
	const CompiledCall& call = *inMethod.fCalls[callStep.fOperand.fIndex];
	if (call.fCommand != kValueIsUndefinedCommand || !call.fKernel || call.fNested || call.fPlanKernelFirst || call.fChecksBefore || call.fOrdinal != 0 || result.fOperand.fIndex != call.fOrdinal)
		return false;
	const uint16_t argument = callStep.fTarget;
	outTest.fCall = callStep.fOperand.fIndex;
	const CompiledOperation& first = operations[0];
	if (count == 3) {
		if (!plainLoad(first, CompiledSource::kVariable) || first.fTarget != argument)
			return false;
		outTest.fShape = CompiledKindTest::Shape::kVariable;
		outTest.fSlot = first.fOperand.fIndex;
		return true;
	}
	const CompiledOperation& second = operations[1];
	if (first.fCode == CompiledOpCode::kMember && first.fOperand.fSource == CompiledSource::kVariable && first.fPathEnd && plainLoad(second, CompiledSource::kRegister)
		&& second.fOperand.fIndex == first.fTarget && second.fTarget == argument) {
		outTest.fShape = CompiledKindTest::Shape::kMember;
		outTest.fSlot = first.fOperand.fIndex;
		outTest.fKey = first.fMember;
		return true;
	}
	if (plainLoad(first, CompiledSource::kVariable) && second.fCode == CompiledOpCode::kIndex && second.fOperand.fSource == CompiledSource::kVariable && second.fPathEnd
		&& second.fMember == first.fTarget && second.fTarget == argument) {
		outTest.fShape = CompiledKindTest::Shape::kKeyVariable;
		outTest.fSlot = second.fOperand.fIndex;
		outTest.fKey = first.fOperand.fIndex;
		return true;
	}
	return false;
}

CompileResult CompileCode(const VQzTokens& inCode)
{
	CompileResult result;
	auto method = std::make_shared<CompiledMethod>();
	MethodCompiler compiler(*method);
	const int32_t count = inCode.GetCount();
	std::vector<uBYTE> kinds(static_cast<size_t>(count), uBYTE(TokenEnd));
	std::vector<LineTokens> lines(static_cast<size_t>(count));
	for (int32_t n = 1; n <= count; ++n) {
		LineTokens& line = lines[size_t(n - 1)];
		line = ReadLine(inCode.GetBuffer(n));
		if (line.fMalformed) {
			result.fReason = "malformed tokens on line " + std::to_string(n);
			return result;
		}
		kinds[size_t(n - 1)] = line.fTokens.empty() ? uBYTE(TokenEnd) : line.fTokens[0][0];
	}
	if (!BlocksPairUp(kinds, result.fReason))
		return result;
	method->fLines.resize(size_t(count));
	for (int32_t n = 1; n <= count; ++n) {
		const std::vector<const uBYTE*>& tokens = lines[size_t(n - 1)].fTokens;
		CompiledLine& line = method->fLines[size_t(n - 1)];
		line.fReadOffset = lines[size_t(n - 1)].fFirstEnd;
		uBYTE kind = kinds[size_t(n - 1)];
		compiler.fReason.clear();
		compiler.BeginLine();
		// The condition after a keyword, up to the line's end; left to the walk otherwise.
		auto condition = [&](bool inCallsAllowed) {
			size_t at = 1;
			CompiledExpression expression;
			compiler.StartExpression(inCallsAllowed);
			if (tokens.size() > 1 && compiler.Expression(tokens, at, expression, 0, false) && at == tokens.size()) {
				line.fValue = std::move(expression);
			} else {
				compiler.StartExpression(false);
				result.fLineReasons.push_back(std::to_string(n) + ": condition: " + (compiler.fReason.empty() ? "trailing tokens" : compiler.fReason));
			}
		};
		switch (kind) {
			case TokenEnd:
			case TokenComment:
			case TokenEndIf:
			case TokenEndCase:
				line.fKind = CompiledLineKind::kNothing;
				break;
			case TokenCaseOf: {
				// Its branches at its own depth, then its Else or its End case.
				line.fKind = CompiledLineKind::kCaseOf;
				int32_t depth = 0;
				for (int32_t at = n + 1; at <= count && line.fJump == 0; ++at) {
					uBYTE inner = kinds[size_t(at - 1)];
					if (inner == TokenIf || inner == TokenCaseOf)
						++depth;
					else if (inner == TokenEndIf)
						--depth;
					else if (inner == TokenEndCase && depth-- == 0)
						line.fJump = at + 1;
					else if (depth == 0 && inner == TokenCaseBranch)
						line.fBranches.push_back(at);
					else if (depth == 0 && inner == TokenElse)
						line.fJump = at + 1;
				}
				break;
			}
			case TokenCaseBranch: {
				line.fKind = CompiledLineKind::kCaseBranch;
				int32_t end = ScanBlockEnd(kinds, n + 1, TokenCaseOf, TokenEndCase);
				line.fJump = end ? end + 1 : 0;
				// Branches are tested from their Case of: their calls stay with the walk.
				condition(false);
				break;
			}
			case TokenIf:
				line.fKind = CompiledLineKind::kIf;
				line.fJump = ScanIfFalse(kinds, n + 1);
				condition(true);
				break;
			case TokenElse:
				line.fKind = CompiledLineKind::kElse;
				line.fJump = ScanElse(kinds, n + 1);
				break;
			case TokenWhile: {
				line.fKind = CompiledLineKind::kWhile;
				int32_t end = ScanBlockEnd(kinds, n + 1, TokenWhile, TokenEndWhile);
				line.fJump = end ? end + 1 : 0;
				condition(true);
				break;
			}
			case TokenEndWhile:
				line.fKind = CompiledLineKind::kEndWhile;
				break;
			case TokenRepeat:
				line.fKind = CompiledLineKind::kRepeat;
				break;
			case TokenUntil:
				line.fKind = CompiledLineKind::kUntil;
				condition(true);
				break;
			case TokenEndFor:
				line.fKind = CompiledLineKind::kEndFor;
				break;
			case TokenForEach:
				// The header is read by the walk's reader once per loop; each step is the run's.
				line.fKind = CompiledLineKind::kForEach;
				line.fJump = ScanBlockEnd(kinds, n + 1, TokenForEach, TokenEndForEach);
				if (tokens.size() > 2 && tokens[1][0] == TokenOpenParen && BoundScopeOf(tokens[2][0]) != kNoScope)
					line.fSlot = compiler.Slot(tokens[2] + 2, BoundScopeOf(tokens[2][0]));
				else
					line.fSlot = kNoSlot;
				CompileForEachIterated(compiler, tokens, line);
				CompileForEachClause(compiler, tokens, line);
				break;
			case TokenEndForEach:
				line.fKind = CompiledLineKind::kEndForEach;
				break;
			case TokenFor: {
				// For ($local;start;end[;step]) and nothing after.
				line.fKind = CompiledLineKind::kFor;
				line.fJump = ScanBlockEnd(kinds, n + 1, TokenFor, TokenEndFor);
				size_t at = 1;
				bool ok = tokens.size() > 4 && tokens[1][0] == TokenOpenParen && tokens[2][0] == TokenLocalVariable && tokens[3][0] == TokenSemicolon;
				if (ok) {
					line.fSlot = compiler.Slot(tokens[2] + 2);
					at = 4;
					// Calls in the bounds, made in the walk's order: the start's, the end's, the step's.
					compiler.StartExpression(true);
					ok = compiler.Expression(tokens, at, line.fValue, 0, true) && at < tokens.size() && tokens[at][0] == TokenSemicolon;
					++at;
					ok = ok && compiler.Expression(tokens, at, line.fEnd, 0, true) && at < tokens.size();
					if (ok && tokens[at][0] == TokenSemicolon) {
						++at;
						ok = compiler.Expression(tokens, at, line.fStep, 0, true) && at < tokens.size();
					}
					ok = ok && tokens[at][0] == TokenCloseParen && at + 1 == tokens.size();
				}
				// Bounds that read the loop variable see it assigned first: left to the walk.
				const uBYTE* name = ok ? tokens[2] + 2 : nullptr;
				if (ok && (ReadsSlotLike(*method, line.fEnd, name) || ReadsSlotLike(*method, line.fStep, name)))
					ok = false;
				if (!ok) {
					// A local's loop whose header the walk's reader reads, once per loop.
					if (tokens.size() > 2 && tokens[1][0] == TokenOpenParen && tokens[2][0] == TokenLocalVariable) {
						compiler.StartExpression(false);
						line.fValue = {};
						line.fEnd = {};
						line.fStep = {};
						line.fSlot = compiler.Slot(tokens[2] + 2);
						line.fHeaderWalked = true;
						result.fLineReasons.push_back(std::to_string(n) + ": For header" + (compiler.fReason.empty() ? "" : ": " + compiler.fReason));
						break;
					}
					result.fReason = "For header on line " + std::to_string(n) + (compiler.fReason.empty() ? "" : ": " + compiler.fReason);
					return result;
				}
				break;
			}
			default: {
				// $local, <>process or <>>interprocess := expression; $n := expression; a call alone
				size_t at = 2;
				CompiledOperand operand;
				if (!tokens.empty() && tokens[0][0] == TokenCommand) {
					if (compiler.CommandLine(tokens, line))
						line.fKind = CompiledLineKind::kCommand;
				} else if (!tokens.empty() && tokens[0][0] == TokenMethodCall) {
					at = 0;
					compiler.StartExpression(true);
					if (compiler.Operand(tokens, at, line.fValue, 0, operand) && at == tokens.size())
						line.fKind = CompiledLineKind::kCall;
					else if (compiler.fReason.empty())
						compiler.fReason = "after call";
				} else if (tokens.size() > 4 && BoundScopeOf(tokens[0][0]) != kNoScope && tokens[1][0] == TokenOpenBrace) {
					// "$a{index}:=value" (or a process or interprocess array), the index first as in the
					// walk; the calls commands only.
					const size_t callsBefore = method->fCalls.size();
					compiler.StartExpression(true);
					if (compiler.Expression(tokens, at, line.fEnd, 0, false) && at + 1 < tokens.size() && tokens[at][0] == TokenCloseBrace && tokens[at + 1][0] == TokenAssign) {
						at += 2;
						if (compiler.Expression(tokens, at, line.fValue, 0, false) && at == tokens.size()) {
							const bool commandsOnly = std::all_of(method->fCalls.begin() + std::ptrdiff_t(callsBefore), method->fCalls.end(), [](const auto& inCall) { return inCall->fCommand != 0; });
							if (commandsOnly) {
								line.fKind = CompiledLineKind::kAssignElement;
								line.fSlot = compiler.Slot(tokens[0] + 2, BoundScopeOf(tokens[0][0]));
							} else {
								compiler.fReason = "method call in an element assignment";
							}
						}
					} else if (compiler.fReason.empty()) {
						compiler.fReason = "element target";
					}
				} else if (tokens.size() > 5 && (BoundScopeOf(tokens[0][0]) != kNoScope || (tokens[0][0] == TokenParameter && CellGet<int16_t>(tokens[0], 2) >= 0)) && tokens[1][0] == TokenDereference && tokens[2][0] == TokenOpenBrace) {
					// "$p->{index}:=value", "$1->{index}:=value": the index, then the value; the calls
					// commands only.
					at = 3;
					const size_t callsBefore = method->fCalls.size();
					compiler.StartExpression(true);
					if (compiler.Expression(tokens, at, line.fEnd, 0, false) && at + 1 < tokens.size() && tokens[at][0] == TokenCloseBrace && tokens[at + 1][0] == TokenAssign) {
						at += 2;
						if (compiler.Expression(tokens, at, line.fValue, 0, false) && at == tokens.size()) {
							const bool commandsOnly = std::all_of(method->fCalls.begin() + std::ptrdiff_t(callsBefore), method->fCalls.end(), [](const auto& inCall) { return inCall->fCommand != 0; });
							if (commandsOnly) {
								line.fKind = CompiledLineKind::kAssignPointedElement;
								line.fPointer = tokens[0][0] == TokenParameter ? CompiledOperand{ CompiledSource::kParameter, uint16_t(CellGet<int16_t>(tokens[0], 2)) }
																			  : CompiledOperand{ CompiledSource::kVariable, compiler.Slot(tokens[0] + 2, BoundScopeOf(tokens[0][0])) };
							} else {
								compiler.fReason = "method call in a pointed element assignment";
							}
						}
					} else if (compiler.fReason.empty()) {
						compiler.fReason = "pointed element target";
					}
				} else if (tokens.size() > 3 && (BoundScopeOf(tokens[0][0]) != kNoScope || (tokens[0][0] == TokenParameter && CellGet<int16_t>(tokens[0], 2) >= 0)) && tokens[1][0] == TokenDereference && tokens[2][0] == TokenAssign) {
					// "$p->:=value", "$1->:=value": the calls commands only.
					at = 3;
					const size_t callsBefore = method->fCalls.size();
					compiler.StartExpression(true);
					if (compiler.Expression(tokens, at, line.fValue, 0, false) && at == tokens.size()) {
						const bool commandsOnly = std::all_of(method->fCalls.begin() + std::ptrdiff_t(callsBefore), method->fCalls.end(), [](const auto& inCall) { return inCall->fCommand != 0; });
						if (commandsOnly) {
							line.fKind = CompiledLineKind::kAssignPointed;
							line.fPointer = tokens[0][0] == TokenParameter ? CompiledOperand{ CompiledSource::kParameter, uint16_t(CellGet<int16_t>(tokens[0], 2)) }
																		  : CompiledOperand{ CompiledSource::kVariable, compiler.Slot(tokens[0] + 2, BoundScopeOf(tokens[0][0])) };
							if (const std::vector<CompiledOperation>& operations = line.fValue.fOperations; operations.size() == 2) {
								const CompiledOperation& read = operations[0];
								const CompiledOperation& combine = operations[1];
								const CompiledOperand& by = combine.fOperand;
								const uBYTE op = combine.fOperator;
								line.fUpdatesPointed = read.fCode == CompiledOpCode::kDereference && read.fMember != kDereferenceElement && read.fTarget == 0 && read.fOperand.fSource == line.fPointer.fSource && read.fOperand.fIndex == line.fPointer.fIndex
									&& combine.fCode == CompiledOpCode::kCombine && combine.fTarget == 0 && !combine.fMinus && (op == OpPlus || op == OpMinus || op == OpMultiply)
									&& ((by.fSource == CompiledSource::kConstant && method->GetConstant(by.fIndex).IsNumber()) || by.fSource == CompiledSource::kParameter || by.fSource == CompiledSource::kVariable);
								if (line.fUpdatesPointed)
									line.fUpdateOperator = op;
							}
						} else {
							compiler.fReason = "method call in a pointer assignment";
						}
					}
				} else if (tokens.size() > 3 && BoundScopeOf(tokens[0][0]) != kNoScope && EndsInMemberCall(tokens)) {
					if (compiler.MemberCallLine(tokens, line))
						line.fKind = CompiledLineKind::kMemberCall;
				} else if (tokens.size() > 3 && BoundScopeOf(tokens[0][0]) != kNoScope && (tokens[1][0] == TokenMember || tokens[1][0] == TokenOpenBracket)) {
					// "$o.a[i].b:=value": the indexes, then the value; the calls commands only.
					const size_t callsBefore = method->fCalls.size();
					if (compiler.AssignedPath(tokens, at, line)) {
						if (compiler.Expression(tokens, at, line.fValue, 0, false) && at == tokens.size()) {
							const bool commandsOnly = std::all_of(method->fCalls.begin() + std::ptrdiff_t(callsBefore), method->fCalls.end(), [](const auto& inCall) { return inCall->fCommand != 0; });
							if (commandsOnly)
								line.fKind = CompiledLineKind::kAssignMember;
							else
								compiler.fReason = "method call in a path assignment";
						}
					}
				} else if (tokens.size() > 2 && tokens[0][0] == TokenFieldRef && tokens[1][0] == TokenAssign) {
					// "[Table]Field:=value": a field of a named table without a subfield path; the
					// calls commands only.
					if (compiler.AssignedField(tokens[0], line)) {
						const size_t callsBefore = method->fCalls.size();
						compiler.StartExpression(true);
						if (compiler.Expression(tokens, at, line.fValue, 0, false) && at == tokens.size()) {
							const bool commandsOnly = std::all_of(method->fCalls.begin() + std::ptrdiff_t(callsBefore), method->fCalls.end(), [](const auto& inCall) { return inCall->fCommand != 0; });
							if (commandsOnly)
								line.fKind = CompiledLineKind::kAssignField;
							else
								compiler.fReason = "method call in a field assignment";
						}
					}
				} else if (tokens.size() > 2 && tokens[1][0] == TokenAssign && ((tokens[0][0] == TokenParameter && CellGet<int16_t>(tokens[0], 2) >= 0) || BoundScopeOf(tokens[0][0]) != kNoScope)) {
					compiler.StartExpression(true);
					if (compiler.Expression(tokens, at, line.fValue, 0, false) && at == tokens.size())
						line.fKind = tokens[0][0] == TokenParameter ? CompiledLineKind::kAssignParameter : CompiledLineKind::kAssignVariable;
				}
				if (line.fKind == CompiledLineKind::kAssignParameter) {
					line.fSlot = uint16_t(CellGet<int16_t>(tokens[0], 2));
				} else if (line.fKind == CompiledLineKind::kAssignVariable) {
					line.fSlot = compiler.Slot(tokens[0] + 2, BoundScopeOf(tokens[0][0]));
					const std::vector<CompiledOperation>& operations = line.fValue.fOperations;
					line.fAppendsToTarget = operations.size() == 2 && operations[0].fCode == CompiledOpCode::kLoad && operations[0].fOperand.fSource == CompiledSource::kVariable && operations[0].fOperand.fIndex == line.fSlot
						&& operations[1].fOperator == OpPlus && !operations[1].fMinus && operations[1].fOperand.fSource != CompiledSource::kRegister
						&& !(operations[1].fOperand.fSource == CompiledSource::kVariable && operations[1].fOperand.fIndex == line.fSlot);
					line.fValue.fReadsTarget = std::any_of(operations.begin(), operations.end(), [&](const CompiledOperation& inOperation) {
						return inOperation.fOperand.fSource == CompiledSource::kVariable && inOperation.fOperand.fIndex == line.fSlot;
					});
					// "$x:="text"": the constant stored in one step too (CompiledRun::StoreTextConstant).
					if (operations.size() == 1 && operations[0].fCode == CompiledOpCode::kLoad && operations[0].fOperand.fSource == CompiledSource::kConstant && method->GetConstant(operations[0].fOperand.fIndex).IsText())
						line.fAppendsToTarget = true;
					if (operations.size() == 2) {
						const CompiledOperation& load = operations[0];
						const CompiledOperation& combine = operations[1];
						const uBYTE op = combine.fOperator;
						// By a number literal, a parameter or another variable.
						const CompiledOperand& by = combine.fOperand;
						const bool updates = load.fCode == CompiledOpCode::kLoad && load.fTarget == 0 && load.fOperand.fSource == CompiledSource::kVariable && load.fOperand.fIndex == line.fSlot
							&& combine.fCode == CompiledOpCode::kCombine && combine.fTarget == 0 && !combine.fMinus && (op == OpPlus || op == OpMinus || op == OpMultiply);
						if (updates && by.fSource == CompiledSource::kConstant && method->GetConstant(by.fIndex).IsNumber()) {
							line.fUpdatesNumber = true;
							line.fUpdateOperator = op;
							line.fUpdateConstant = &method->GetConstant(by.fIndex);
						} else if (updates && (by.fSource == CompiledSource::kParameter || (by.fSource == CompiledSource::kVariable && by.fIndex != line.fSlot))) {
							line.fKind = CompiledLineKind::kUpdateVariable;
							line.fUpdateOperator = op;
						}
					}
				} else if (line.fKind != CompiledLineKind::kCall && line.fKind != CompiledLineKind::kAssignElement && line.fKind != CompiledLineKind::kCommand && line.fKind != CompiledLineKind::kAssignField && line.fKind != CompiledLineKind::kAssignMember && line.fKind != CompiledLineKind::kMemberCall && line.fKind != CompiledLineKind::kAssignPointed && line.fKind != CompiledLineKind::kAssignPointedElement) {
					line.fKind = CompiledLineKind::kTokenWalk;
					line.fValue = CompiledExpression();
					compiler.StartExpression(false);
					std::string reason = compiler.fReason;
					if (reason.empty())
						reason = tokens.empty()              ? "empty"
							: IsControlKeyword(tokens[0][0]) ? "keyword"
															 : std::string("statement ") + GetTokenKindName(tokens[0][0]);
					result.fLineReasons.push_back(std::to_string(n) + ": " + reason);
				}
				break;
			}
		}
		if (line.fKind == CompiledLineKind::kAssignVariable || line.fKind == CompiledLineKind::kUpdateVariable || line.fKind == CompiledLineKind::kAssignParameter)
			line.fMovesResult = MarkMovedResult(*method, line.fValue);
		for (CompiledExpression* expression : { &line.fValue, &line.fEnd, &line.fStep }) {
			method->fRegisters = std::max(method->fRegisters, expression->fRegisters);
			expression->fReals = TakesRealsAlone(*method, *expression);
			if (!expression->fHasCalls)
				FoldLeadingParenthesis(*expression);
			if (expression->fReals) {
				for (CompiledOperation& operation : expression->fOperations) {
					if (operation.fCode == CompiledOpCode::kMember)
						operation.fRealStep = CompiledRealStep::kMember;
					else if (operation.fCode == CompiledOpCode::kElement)
						operation.fRealStep = CompiledRealStep::kElement;
					else if (operation.fCode != CompiledOpCode::kCall)
						operation.fRealStep = CompiledRealStep(uint8_t(operation.fOperand.fSource) + (operation.fCode == CompiledOpCode::kCombine ? uint8_t(CompiledRealStep::kCombineRegister) : 0));
					if (operation.fRealStep == CompiledRealStep::kCombineConstant && operation.fOperator == OpModulo && !operation.fMinus) {
						const int32_t divisor = method->GetConstant(operation.fOperand.fIndex).fNearest;
						if (divisor != 0 && divisor != -1)
							operation.fRealStep = CompiledRealStep::kModuloConstant;
					} else if (operation.fCode == CompiledOpCode::kCombine && operation.fRealStep != CompiledRealStep::kMember) {
						const uBYTE op = operation.fOperator;
						const int arithmetic = op == OpPlus ? 0 : op == OpMinus ? 1 : op == OpMultiply ? 2 : op == OpDivide ? 3 : -1;
						if (arithmetic >= 0)
							operation.fRealStep = CompiledRealStep(uint8_t(CompiledRealStep::kAddRegister) + 5 * arithmetic + uint8_t(operation.fOperand.fSource));
					}
				}
				std::vector<CompiledOperation>& operations = expression->fOperations;
				for (size_t i = 0; i < operations.size(); ++i) {
					if (IsKernelStepCall(*method, operations[i]))
						operations[i].fRealStep = CompiledRealStep::kKernelCall;
					else if (IsLentToKernel(*method, operations, i))
						operations[i].fRealStep = CompiledRealStep::kLent;
				}
			}
			expression->fShape = ShapeOf(*method, *expression);
			expression->fLoneElement = IsLoneElement(*expression);
			expression->fDeclinesNumbers = expression->fHasCalls || ReadsCells(*method, *expression) || TakesTextConstant(*method, *expression);
			if (expression->fShape == CompiledExpression::Shape::kRemainderCompare) {
				const CompiledConstant& compared = method->GetConstant(expression->fOperations[2].fOperand.fIndex);
				expression->fComparesWhole = compared.fKind == lkReal && double(compared.fNearest) == compared.fReal && std::fabs(compared.fReal) < 2147483647.0;
			}
			MarkJoins(*expression);
		}
		const std::vector<CompiledOperation>& valueOperations = line.fValue.fOperations;
		line.fTwoOperands = line.fValue.fShape == CompiledExpression::Shape::kNone && !line.fValue.fHasCalls && valueOperations.size() == 2 &&
			valueOperations[0].fCode == CompiledOpCode::kLoad && valueOperations[1].fCode == CompiledOpCode::kCombine;
		if (line.fTwoOperands) {
			const CompiledOperation& first = valueOperations[0];
			const CompiledOperation& second = valueOperations[1];
			line.fComparesTextConstant = first.fOperand.fSource == CompiledSource::kVariable && second.fOperand.fSource == CompiledSource::kConstant &&
				method->GetConstant(second.fOperand.fIndex).IsText() && (second.fOperator == OpEqual || second.fOperator == OpNotEqual) && first.fOperator == OpMultiply &&
				!first.fMinus && !second.fMinus && !first.fLent && first.fTarget == second.fTarget;
		}
		line.fDirectBody = line.fKind == CompiledLineKind::kCommand && HasDirectBody(line.fCommand->fCommand);
		line.fValueInCells = !TakesNumberPath(*method, line.fValue);
		line.fStoresIndexedNumber = line.fKind == CompiledLineKind::kAssignMember && line.fPath.size() == 1 && (line.fPath[0] & kPathIndexStep) != 0 && !line.fEnd.IsEmpty() &&
			!line.fEnd.fHasCalls && !line.fValueInCells;
		line.fPushes = line.fKind == CompiledLineKind::kMemberCall && line.fPath.size() == 1 && !line.fCommand->fArguments.empty() && line.fCommand->fMovedResults.empty();
		line.fMemberUnheld = line.fKind == CompiledLineKind::kMemberCall && line.fPath.size() == 1 && method->GetSlotScope(line.fSlot) != kInterprocessScope && RunsNoCode(*method, line.fValue);
		if (line.fKind == CompiledLineKind::kIf && line.fValue.fShape == CompiledExpression::Shape::kCompareConstant && line.fValue.fOperations[0].fOperand.fSource == CompiledSource::kParameter)
			line.fKind = CompiledLineKind::kIfParameter;
		else if (line.fKind == CompiledLineKind::kIf && line.fValue.fShape == CompiledExpression::Shape::kMembers)
			line.fKind = IsMemberCompared(*method, line.fValue) ? CompiledLineKind::kIfMemberCompared : CompiledLineKind::kIfMembers;
		else if (line.fKind == CompiledLineKind::kAssignVariable && line.fValue.fShape == CompiledExpression::Shape::kMembers && IsUpdateByMember(line)) {
			line.fKind = CompiledLineKind::kUpdateByMember;
			line.fUpdateOperator = line.fValue.fOperations[2].fOperator;
		}
	}
	// Once every line's kind is known: the stores that take the step of the End for after them.
	for (size_t at = 0; at + 1 < method->fLines.size(); ++at) {
		CompiledLine& line = method->fLines[at];
		line.fBeforeEndFor = (line.fStoresIndexedNumber || line.fPushes) && method->fLines[at + 1].fKind == CompiledLineKind::kEndFor;
	}
	for (size_t at = 0; at < method->fLines.size(); ++at)
		if (method->fLines[at].fKind == CompiledLineKind::kForEach)
			method->fLines[at].fBorrowsElement = BodyLetsElementBorrow(*method, at);
	// A Case of's branches comparing variables with text constants, by runs of such branches.
	for (CompiledLine& line : method->fLines) {
		if (line.fKind != CompiledLineKind::kCaseOf || line.fBranches.size() >= kNoSlot)
			continue;
		std::vector<CompiledLine::TextBranch> texts(line.fBranches.size());
		bool any = false;
		for (size_t i = line.fBranches.size(); i-- > 0;) {
			const CompiledLine& branch = method->fLines[size_t(line.fBranches[i] - 1)];
			texts[i].fRunEnd = uint16_t(i);
			if (branch.fKind != CompiledLineKind::kCaseBranch || !branch.fComparesTextConstant)
				continue;
			texts[i].fSlot = branch.fValue.fOperations[0].fOperand.fIndex;
			texts[i].fConstant = branch.fValue.fOperations[1].fOperand.fIndex;
			texts[i].fEqual = branch.fValue.fOperations[1].fOperator == OpEqual;
			texts[i].fRunEnd = i + 1 < texts.size() && texts[i + 1].fRunEnd > i + 1 ? texts[i + 1].fRunEnd : uint16_t(i + 1);
			any = true;
		}
		if (any && method->fTextBranches.size() + texts.size() < kNoSlot) {
			line.fTextBranchesAt = uint16_t(method->fTextBranches.size() + 1);
			method->fTextBranches.insert(method->fTextBranches.end(), texts.begin(), texts.end());
		}
	}
	// Its branches comparing an operand's real with a constant, by runs of such branches.
	for (CompiledLine& line : method->fLines) {
		if (line.fKind != CompiledLineKind::kCaseOf || line.fBranches.size() >= kNoSlot)
			continue;
		std::vector<CompiledLine::NumberBranch> numbers(line.fBranches.size());
		bool any = false;
		for (size_t i = line.fBranches.size(); i-- > 0;) {
			const CompiledLine& branch = method->fLines[size_t(line.fBranches[i] - 1)];
			CompiledLine::NumberBranch& test = numbers[i];
			test.fRunEnd = uint16_t(i);
			if (branch.fKind != CompiledLineKind::kCaseBranch || !CompiledExpression::ComparesConstant(branch.fValue.fShape))
				continue;
			const std::vector<CompiledOperation>& operations = branch.fValue.fOperations;
			const CompiledSource source = operations[0].fOperand.fSource;
			if (source != CompiledSource::kVariable && source != CompiledSource::kParameter && source != CompiledSource::kConstant)
				continue;
			const CompiledOperation& comparison = operations.back();
			test.fOperand = operations[0].fOperand;
			test.fOperator = comparison.fOperator;
			for (int outcome = 0; outcome < 3; ++outcome)
				if (operators::CompareOrdered(outcome, 1, comparison.fOperator))
					test.fOutcomes |= uint8_t(1u << outcome);
			test.fCompared = method->GetConstant(comparison.fOperand.fIndex).fReal;
			test.fComparedWhole = method->GetConstant(comparison.fOperand.fIndex).fNearest;
			if (branch.fValue.fShape == CompiledExpression::Shape::kRemainderCompare) {
				test.fDivisor = method->GetConstant(operations[1].fOperand.fIndex).fNearest;
				test.fComparesWhole = branch.fValue.fComparesWhole;
			}
			test.fRunEnd = i + 1 < numbers.size() && numbers[i + 1].fRunEnd > i + 1 ? numbers[i + 1].fRunEnd : uint16_t(i + 1);
			any = true;
		}
		if (any && method->fNumberBranches.size() + numbers.size() < kNoSlot) {
			line.fNumberBranchesAt = uint16_t(method->fNumberBranches.size() + 1);
			method->fNumberBranches.insert(method->fNumberBranches.end(), numbers.begin(), numbers.end());
		}
	}
	// The steps, once the locals likely to hold numbers are known.
	MarkLikelyNumbers(*method);
	for (CompiledLine& line : method->fLines)
		for (CompiledExpression* expression : { &line.fValue, &line.fEnd, &line.fStep })
			DecideSteps(*method, *expression);
	for (CompiledLine& line : method->fLines) {
		line.fNumbersFirst = NumbersFirstCondition(line.fValue);
		using Road = CompiledLine::ConditionRoad;
		if (line.fTwoOperands)
			line.fConditionRoad = line.fComparesTextConstant ? Road::kTextConstant : Road::kTwoOperands;
		else if (line.fNumbersFirst)
			line.fConditionRoad = Road::kNumbersFirst;
		else if (line.fValue.fHasCalls && line.fValue.fArraySizes == CompiledExpression::ArraySizes::kNone) {
			uint8_t unitRead = 0;
			const bool kernel = ComparesOperandKernel(*method, line.fValue, unitRead);
			line.fConditionRoad = kernel ? Road::kOperandKernel : Road::kWithCalls;
			if (kernel)
				const_cast<CompiledCall&>(*method->fCalls[line.fValue.fOperations[line.fValue.fOperations.size() - 3].fOperand.fIndex]).fUnitRead = unitRead;
		}
		// Comparisons of numbers joined: answered on their operands first (those of a shape that
		// compares a constant are answered before any road).
		std::vector<CompiledComparison> comparisons;
		if ((line.fKind == CompiledLineKind::kIf || line.fKind == CompiledLineKind::kWhile || line.fKind == CompiledLineKind::kUntil) && !CompiledExpression::ComparesConstant(line.fValue.fShape) && line.fValue.fShape != CompiledExpression::Shape::kMembers && ComparisonsOf(*method, line.fValue, comparisons) && comparisons.size() <= 0xFF && method->fComparisons.size() + comparisons.size() <= 0xFFFF) {
			line.fRoadPastComparisons = line.fConditionRoad;
			line.fConditionRoad = Road::kComparisons;
			line.fComparisonsAt = uint16_t(method->fComparisons.size());
			line.fComparisonCount = uint8_t(comparisons.size());
			method->fComparisons.insert(method->fComparisons.end(), comparisons.begin(), comparisons.end());
		}
		CompiledKindTest test;
		if (line.fConditionRoad == Road::kWithCalls && method->fKindTests.size() < kNoSlot - 1 && KindTestOf(*method, line.fValue, test)) {
			method->fKindTests.push_back(test);
			line.fKindTestAt = uint16_t(method->fKindTests.size());
			line.fConditionRoad = Road::kOtherwise;
		}
	}
	// The array steps' sites, each with its verdict's place in a run.
	for (const std::shared_ptr<const CompiledCall>& call : method->fCalls) {
		CompiledCall& own = const_cast<CompiledCall&>(*call);
		if (IsArrayStepCommand(call->fCommand) && !call->fPlan.empty() && method->fArraySites < kNoSlot)
			own.fArraySite = method->fArraySites++;
		own.fGuarded = call->fAfterLocals || call->fInArgument || call->fChecksBefore || call->fDetour;
		own.fMakesObject = call->fCommand == kObjectCreateCommand && call->fKernel && !call->fChecksBefore && !call->fPlanKernelFirst && call->fPlan.empty() && call->fLent.empty() &&
			call->fLentMask == 0;
		own.fKernelAside = call->fChecksBefore || call->fPlanKernelFirst;
		own.fTaken = KindsTakenByCall(*call);
		own.fOperandKernel = OperandKernelOf(*call);
	}
	for (CompiledLine& line : method->fLines)
		if (line.fKind == CompiledLineKind::kCommand && line.fCommand && IsArrayStepCommand(line.fCommand->fCommand) && method->fArraySites < kNoSlot) {
			const_cast<CompiledCommandLine&>(*line.fCommand).fArraySite = method->fArraySites++;
			line.fArrayEdit = IsArrayEditLine(line);
		}
	for (uBYTE scope : method->fSlotScopes)
		method->fScopesUsed |= 1u << scope;
	// The first line, each line's follow and jump past the lines that do nothing; targets past
	// the method's end are kept as they are.
	auto landing = [&](int32_t inLine, int32_t& outTarget, uint16_t& outPassed) {
		uint16_t passed = 0;
		const int32_t at = FollowPastNothing(*method, inLine, passed);
		const bool within = at >= 1 && at <= method->GetLineCount();
		outTarget = within ? at : inLine;
		outPassed = within ? passed : 0;
	};
	landing(1, method->fFirstLine, method->fFirstPassed);
	for (int32_t n = 1; n <= method->GetLineCount(); ++n) {
		CompiledLine& line = method->fLines[size_t(n - 1)];
		landing(line.fJump, line.fJumpTarget, line.fJumpPassed);
		line.fFollow = n + 1;
		if (AlwaysGoesOnAfter(line.fKind))
			landing(n + 1, line.fFollow, line.fFollowPassed);
		line.fDispatch = line.fFollowPassed != 0 ? CompiledLine::kFollowPassing : uint8_t(line.fKind);
		if (AssignsCharacter(*method, line))
			line.fDispatch = line.fFollowPassed != 0 ? CompiledLine::kAssignsCharacterPassing : CompiledLine::kAssignsCharacter;
		else if (AssignsElement(*method, line))
			line.fDispatch = line.fFollowPassed != 0 ? CompiledLine::kAssignsElementPassing : CompiledLine::kAssignsElement;
	}
	method->fPure = IsPure(*method);
	if (method->fPure) {
		// The sites stay where they are made: the steps point to them.
		method->fPureCallSites = std::make_unique<PureCallSites>();
		method->fPureCallSites->fSites.resize(method->fCalls.size());
		const int32_t count = method->GetLineCount();
		auto follow = [&](int32_t inLine, uint16_t& outSkipped) { return FollowPastNothing(*method, inLine, outSkipped); };
		method->fPureLineCount = uint32_t(count);
		for (CompiledLine& line : method->fLines) {
			const int32_t n = int32_t(method->fPureLines.size()) + 1;
			PureLine& pure = method->fPureLines.emplace_back();
			pure.fKind = line.fKind;
			pure.fNext = follow(n + 1, pure.fNextSkipped);
			pure.fJumpTarget = follow(line.fJump, pure.fJumpSkipped);
			pure.fSteps = PureOperationsOf(*method, line.fValue);
			if (line.fKind == CompiledLineKind::kIfParameter) {
				pure.fParameter = uint8_t(line.fValue.fOperations[0].fOperand.fIndex);
				pure.fOperator = line.fValue.fOperations[1].fOperator;
				pure.fConstant = method->GetConstant(line.fValue.fOperations[1].fOperand.fIndex).fReal;
			} else if (line.fKind == CompiledLineKind::kAssignParameter) {
				pure.fParameter = uint8_t(line.fSlot);
				const std::vector<PureOperation>& steps = pure.fSteps;
				pure.fOneStep = steps.size() == 1 && steps[0].fTarget == 0 && (steps[0].fStep == PureStep::kLoadParameter || steps[0].fStep == PureStep::kLoadConstant || steps[0].fStep == PureStep::kParameterWithConstant);
			}
		}
	}
	result.fMethod = std::move(method);
	return result;
}

} // namespace

} // namespace compiled

std::shared_ptr<const CompiledMethod> CompiledMethod::Compile(const VQzTokens& inCode)
{
	return compiled::CompileCode(inCode).fMethod;
}

std::vector<std::string> DescribeTokenWalkLines(const VQzTokens& inCode)
{
	compiled::CompileResult result = compiled::CompileCode(inCode);
	if (!result.fMethod)
		return { "method: " + result.fReason };
	return result.fLineReasons;
}

bool IsPureMethod(const VQzTokens& inCode)
{
	compiled::CompileResult result = compiled::CompileCode(inCode);
	return result.fMethod && result.fMethod->fPure;
}
