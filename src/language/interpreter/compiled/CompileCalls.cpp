// The compiler on calls: method and command calls in expressions, their arguments, and
// command lines.

#include "language/interpreter/compiled/MethodCompiler.h"

namespace compiled::compiler {

// A command call that changes nothing or makes a value, its kernel taking this count of
// arguments: run as a step (a planned one when its arguments are values, constants or lone
// variables, no operator, as many as a shapes key holds).
void ChooseCallKernel(CompiledCall& ioCall, size_t inCount, uint16_t inFirst)
{
	static_assert(CommandMatchMemo::kMemoArguments <= 8, "a planned call's lone variables are a bit each of a byte");
	const bool planValuesOnly = ioCall.fPlan.size() <= size_t(CommandMatchMemo::kMemoArguments) &&
		std::all_of(ioCall.fPlan.begin(), ioCall.fPlan.end(), [](const CompiledCommandLine::Argument& inArgument) { return inArgument.fOperator == CommandArgument::kNoOperatorArgument; });
	if (ioCall.fBodyAlone && (!ioCall.fDetour || planValuesOnly))
		if (const CommandKernelEntry* entry = FindCommandKernelEntry(ioCall.fCommand, int32_t(inCount)); entry && inCount >= 1) {
			ioCall.fKernel = entry->fKernel;
			ioCall.fKernelBody = entry->fBody;
			for (size_t i = 0; i < ioCall.fPlan.size(); ++i)
				ioCall.fLoneVariables |= uint8_t(ioCall.fPlan[i].fSlot != kNoSlot ? 1u << i : 0u);
			ioCall.fPlanKernelFirst = !ioCall.fPlan.empty();
			// The plan's constants (and lone variables) by their bits, its values each in its own
			// register, in order.
			ioCall.fPlanValuesOnly = ioCall.fPlanKernelFirst && ioCall.fPlan.size() == inCount && inCount <= size_t(CommandMatchMemo::kMemoArguments);
			for (size_t i = 0; i < ioCall.fPlan.size(); ++i)
				if (ioCall.fPlan[i].fConstant != kNoSlot)
					ioCall.fPlanConstants |= uint8_t(1u << i);
				else if (ioCall.fPlan[i].fSlot == kNoSlot && ioCall.fPlan[i].fRegister != inFirst + i)
					ioCall.fPlanValuesOnly = false;
		}
}

// A value argument read where it is: lent to a body-alone call (a lone operand, or a result
// moved into its register), or a planned call's lone constant lent as a line's; what the shape
// of the argument records of it.
void MethodCompiler::LendArgument(CompiledCall& ioCall, bool inPlanned, bool inMaker, CompiledExpression& ioExpression, size_t inOperationsBefore, uint16_t inRegister, size_t inCount, CompiledCommandLine::Argument& ioArgument, ArgumentsBefore::Shape& ioShape)
{
	if (ioCall.fBodyAlone && !inPlanned && !inMaker
		&& ((ioExpression.fOperations.size() == inOperationsBefore + 1 && IsLendable(ioExpression.fOperations.back(), inRegister))
			|| IsLentResult(ioExpression, inOperationsBefore, inRegister))) {
		ioExpression.fOperations.back().fLent = true;
		ioCall.fLent.push_back({ uint8_t(inCount), ioExpression.fOperations.back().fOperand });
		if (inCount < size_t(CommandMatchMemo::kMemoArguments)) {
			ioCall.fLentMask |= uint8_t(1u << inCount);
			ioCall.fLentOperands[inCount] = ioExpression.fOperations.back().fOperand;
		}
		ioShape.fLent = true;
		ioShape.fLentOperand = ioExpression.fOperations.back().fOperand;
	} else if (inPlanned && ioExpression.fOperations.size() == inOperationsBefore + 1 && ioExpression.fOperations.back().fOperand.fSource == CompiledSource::kConstant
		&& IsLendable(ioExpression.fOperations.back(), inRegister)) {
		// A planned call's lone constant: its cell lent to the call, as a line's.
		ioExpression.fOperations.back().fLent = true;
		ioArgument.fConstant = ioExpression.fOperations.back().fOperand.fIndex;
		ioShape.fLent = true;
		ioShape.fLentOperand = ioExpression.fOperations.back().fOperand;
	}
}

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
	const std::shared_ptr<CompiledCall> call = NewCall(inName, inArgument, place, readsBefore);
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
				LendArgument(*call, planned, maker, ioExpression, operationsBefore, uint16_t(first + count), count, argument, shape);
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
	if (command)
		ChooseCallKernel(*call, count, first);
	// The body may write a variable passed alone: in an argument, the walk taking the line over
	// before the outer call would find it written. The array steps that read their array only
	// write none.
	if (inArgument && planned && !CommandTakesNoVariables(call->fCommand) && !ReadsItsArrayOnly(call->fCommand))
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
	return AddCall(call, count, first, mark, callsBefore, ioExpression, outOperand);
}

// A call of the command or method named by inName, before its arguments are read.
std::shared_ptr<CompiledCall> MethodCompiler::NewCall(const uBYTE* inName, bool inArgument, const ArgumentPlace& inPlace, uint8_t inReadsBefore)
{
	const bool command = inName[0] == TokenCommand;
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
	if (inArgument && !inPlace.fFirst && inPlace.fOfMethod) {
		call->fValuesBefore = inPlace.fBefore;
		call->fValuesFrom = inPlace.fFirstRegister;
	}
	call->fAfterLocals = !command && (inReadsBefore & kLocalRead) != 0;
	call->fMet = uint8_t(fLineMet++);
	return call;
}

// A call whose inCount arguments (from register inFirst) were read: its place among the line's
// calls, given to the commands nested in its values (marked inMark among the method's calls
// from inCallsBefore on), and its operation.
bool MethodCompiler::AddCall(const std::shared_ptr<CompiledCall>& ioCall, size_t inCount, uint16_t inFirst, uint16_t inMark, size_t inCallsBefore, CompiledExpression& ioExpression, CompiledOperand& outOperand)
{
	CompiledCall& call = *ioCall;
	if (fLineCalls == kMaxLineCalls) {
		fReason = "calls";
		return false;
	}
	call.fOrdinal = uint16_t(fLineCalls++);
	call.fMetInside = uint8_t(fLineMet - call.fMet - 1);
	call.fChecksBefore = call.fValuesBefore != 0 || !call.fBefore.empty();
	// (The calls made since are this compiler's own, not yet shared.)
	for (size_t i = inCallsBefore; i < fMethod.fCalls.size(); ++i)
		if (fMethod.fCalls[i]->fNested && fMethod.fCalls[i]->fOuter == inMark)
			const_cast<CompiledCall&>(*fMethod.fCalls[i]).fOuter = call.fOrdinal;
	fMethod.fCalls.push_back(ioCall);
	ioExpression.fOperations.push_back({ Instruction::kCall, uBYTE(inCount), false, Instruction::kRealCall, inFirst, { CompiledSource::kCallResult, uint16_t(fMethod.fCalls.size() - 1) } });
	ioExpression.fHasCalls = true;
	if (call.fInArgument)
		ioExpression.fHasNestedCalls = true;
	outOperand = { CompiledSource::kCallResult, call.fOrdinal };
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
	ioExpression.fOperations.push_back({ Instruction::kCall, uBYTE(count), false, Instruction::kRealCall, first, { CompiledSource::kCallResult, uint16_t(fMethod.fCalls.size() - 1) } });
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
	ioExpression.fOperations.push_back({ Instruction::kCall, uBYTE(count), false, Instruction::kRealCall, first, { CompiledSource::kCallResult, uint16_t(fMethod.fCalls.size() - 1) } });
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
				if (operations.size() == operationsBefore + 1 && operations.back().fCode == Instruction::kLoad && operations.back().fTarget == argument.fRegister &&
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
	// An array declaration's size a parameter alone: read where it is by the declaration's step.
	if (const std::vector<CompiledOperation>& operations = ioLine.fValue.fOperations; command->fArguments.size() == 2 && operations.size() == 1) {
		const CompiledOperation& load = operations[0];
		if (load.fCode == Instruction::kLoad && load.fOperator == OpMultiply && !load.fMinus && load.fTarget == command->fArguments[1].fRegister && load.fOperand.fSource == CompiledSource::kParameter &&
			load.fOperand.fIndex >= 1)
			command->fSizeParameter = load.fOperand.fIndex;
	}
	command->fDeclaredKind = DeclaredLocalsKind(fMethod, *command);
	if (command->fDeclaredKind == lkUndefined)
		command->fSizeParameter = 0;
	ioLine.fCommand = std::move(command);
	return true;
}

bool ChangesOwnText(const CompiledMethod& inMethod, const CompiledLine& inLine)
{
	const std::vector<CompiledOperation>& operations = inLine.fValue.fOperations;
	if (inLine.fKind != CompiledLineKind::kAssignVariable || inMethod.GetSlotScope(inLine.fSlot) != kLocalScope || operations.size() != 2)
		return false;
	// The call, then its result loaded alone.
	const CompiledOperation& made = operations[0];
	const CompiledOperation& load = operations[1];
	if (made.fCode != Instruction::kCall || made.fOperator != 1 || made.fOperand.fSource != CompiledSource::kCallResult)
		return false;
	const CompiledCall& call = *inMethod.fCalls[made.fOperand.fIndex];
	if (load.fCode != Instruction::kLoad || load.fTarget != 0 || load.fMinus || load.fOperator != OpMultiply || load.fOperand.fSource != CompiledSource::kCallResult || load.fOperand.fIndex != call.fOrdinal)
		return false;
	if (call.fCommand <= 0 || call.fMember || call.fNested || call.fPlan.size() != 1 || call.fPlan[0].fSlot != inLine.fSlot)
		return false;
	const CommandKernelEntry* const entry = FindCommandKernelEntry(call.fCommand, 1);
	return entry && entry->fInPlace;
}

} // namespace compiled::compiler
