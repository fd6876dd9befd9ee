// The compiler's first pass, tokens to operations: slots, fields, property paths, constants,
// operands and expressions.

#include "language/interpreter/compiled/MethodCompiler.h"

namespace compiled::compiler {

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

// The kind an argument's operations give as the compiler knows it: a number constant's alone.
uBYTE KnownKindOf(const CompiledMethod& inMethod, const CompiledExpression& inExpression, size_t inOperationsBefore)
{
	if (inExpression.fOperations.size() != inOperationsBefore + 1)
		return lkUndefined;
	const CompiledOperation& load = inExpression.fOperations.back();
	if (load.fCode != Instruction::kLoad || load.fMinus || load.fOperand.fSource != CompiledSource::kConstant)
		return lkUndefined;
	const CompiledConstant& constant = inMethod.GetConstant(load.fOperand.fIndex);
	return constant.IsNumber() ? constant.fKind : uBYTE(lkUndefined);
}

uBYTE BoundScopeOf(uBYTE inKind)
{
	switch (inKind) {
		case TokenLocalVariable: return kLocalScope;
		case TokenProcessVariable: return kProcessScope;
		case TokenInterprocessVariable: return kInterprocessScope;
		default: return kNoScope;
	}
}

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
	constant.SetNumber(negated);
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
	if (value.fKind != lkReal && value.fKind != lkLongInteger) {
		ClearLanguageValue(value);
		return false;
	}
	auto constant = std::make_unique<CompiledConstant>();
	constant->SetNumber(value);
	fMethod.fConstants.push_back(std::move(constant));
	outIndex = uint16_t(fMethod.fConstants.size() - 1);
	return true;
}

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

bool MethodCompiler::CharacterOperand(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& ioOperand)
{
	// "$s[[i]]": the index into the register after the next, then the character.
	const uint16_t inner = uint16_t(inRegister + 1);
	if (inner + 1 >= kMaxRegisters) {
		fReason = "nesting";
		return false;
	}
	++ioAt;
	ioExpression.fRegisters = std::max<uint16_t>(ioExpression.fRegisters, uint16_t(inner + 1));
	CompiledOperation operation{ Instruction::kCharacter, OpMultiply, false, Instruction::kRealCall, inner, ioOperand };
	operation.fMember = uint16_t(inner + 1);
	if (!Expression(inTokens, ioAt, ioExpression, operation.fMember, false))
		return false;
	if (ioAt >= inTokens.size() || inTokens[ioAt][0] != TokenCloseCharIndex) {
		fReason = "character index";
		return false;
	}
	++ioAt;
	ioExpression.fOperations.push_back(operation);
	ioOperand = { CompiledSource::kRegister, inner };
	return true;
}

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
		CompiledOperation operation{ Instruction::kMember, OpMultiply, false, Instruction::kRealCall, inner, source };
		const uBYTE* step = inTokens[ioAt++];
		if (step[0] == TokenOpenBracket) {
			operation.fCode = Instruction::kIndex;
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
				ioExpression.fOperations.push_back({ Instruction::kElement, OpMultiply, false, Instruction::kRealCall, inner, outOperand });
				outOperand = { CompiledSource::kRegister, inner };
			} else if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOpenCharIndex) {
				if (!CharacterOperand(inTokens, ioAt, ioExpression, inRegister, outOperand))
					return false;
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
			ioExpression.fOperations.push_back({ Instruction::kField, OpMultiply, false, Instruction::kRealCall, inner, { CompiledSource::kRegister, Field(table, field) } });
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
			if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenOpenCharIndex) {
				// "$1[[i]]": the character of the parameter's text, as a variable's.
				if (!CharacterOperand(inTokens, ioAt, ioExpression, inRegister, outOperand))
					return false;
			} else if (ioAt < inTokens.size() && inTokens[ioAt][0] == TokenDereference) {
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
			ioExpression.fOperations.push_back({ Instruction::kPointerTo, OpMultiply, false, Instruction::kRealCall, inner, { CompiledSource::kVariable, Slot(target + 2, BoundScopeOf(target[0])) } });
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

// Whether an operand's last operation may put its value in the register the operand is
// loaded into in place of its own: a pointer made, a pointer followed to a whole variable
// (a pointed element's index is read in its register), a path's last "[index]" or a text's
// character read.
bool MadeInTarget(const CompiledOperation& inOperation, uint16_t inRegister)
{
	return inOperation.fTarget == inRegister && (inOperation.fCode == Instruction::kPointerTo || (inOperation.fCode == Instruction::kDereference && inOperation.fMember != kDereferenceElement) ||
		(inOperation.fCode == Instruction::kIndex && inOperation.fPathEnd) || inOperation.fCode == Instruction::kCharacter);
}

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
			ioExpression.fOperations.push_back({ Instruction::kLoad, OpMultiply, false, Instruction::kRealCall, inRegister, operand });
		} else {
			if (first)
				ioExpression.fOperations.push_back({ Instruction::kClear, OpMultiply, false, Instruction::kRealCall, inRegister, {} });
			ioExpression.fOperations.push_back({ Instruction::kCombine, code, minus, Instruction::kRealCall, inRegister, operand });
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
	if (load.fCode != Instruction::kLoad || load.fMinus || load.fOperator != OpMultiply || load.fOperand.fSource != CompiledSource::kCallResult || call.fCode != Instruction::kCall)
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

} // namespace compiled::compiler

void CompiledConstant::SetNumber(const LanguageValue& inNumber)
{
	fValue = inNumber;
	fKind = inNumber.fKind;
	if (inNumber.fKind == lkReal) {
		fReal = CellGet<double>(&inNumber, kValueOffset);
		fNearest = RoundToLong(fReal);
	} else {
		fLong = CellGet<int32_t>(&inNumber, kValueOffset);
	}
}
