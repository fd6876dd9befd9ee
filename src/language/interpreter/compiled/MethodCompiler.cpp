// The compiler: a method's lines into operations, once per code.

#include "language/interpreter/compiled/MethodCompiler.h"
#include "language/interpreter/compiled/CompilePeephole.h"

#include <algorithm>
#include <cmath>

namespace compiled::compiler {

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

// Whether a line of this first token is a statement (no control keyword the compiler pairs).
bool IsStatementKind(uBYTE inKind)
{
	switch (inKind) {
		case TokenEnd:
		case TokenComment:
		case TokenEndIf:
		case TokenEndCase:
		case TokenCaseOf:
		case TokenCaseBranch:
		case TokenIf:
		case TokenElse:
		case TokenWhile:
		case TokenEndWhile:
		case TokenRepeat:
		case TokenUntil:
		case TokenEndFor:
		case TokenForEach:
		case TokenEndForEach:
		case TokenFor:
			return false;
		default:
			return true;
	}
}

// The condition after a keyword, up to the line's end; left to the walk otherwise.
void CompileCondition(MethodCompiler& ioCompiler, const std::vector<const uBYTE*>& inTokens, CompiledLine& ioLine, int32_t inNumber, bool inCallsAllowed, CompileResult& ioResult)
{
	size_t at = 1;
	CompiledExpression expression;
	ioCompiler.StartExpression(inCallsAllowed);
	if (inTokens.size() > 1 && ioCompiler.Expression(inTokens, at, expression, 0, false) && at == inTokens.size()) {
		ioLine.fValue = std::move(expression);
	} else {
		ioCompiler.StartExpression(false);
		ioResult.fLineReasons.push_back(std::to_string(inNumber) + ": condition: " + (ioCompiler.fReason.empty() ? "trailing tokens" : ioCompiler.fReason));
	}
}

// A line of a control keyword (If, Case of, loops and their ends): its kind, jump and
// condition; false, the reason in ioResult, when the whole method is left to the walk.
bool CompileControlLine(MethodCompiler& compiler, CompiledMethod& method, const std::vector<const uBYTE*>& tokens, CompiledLine& line, const std::vector<uBYTE>& kinds, int32_t n, CompileResult& ioResult)
{
	const int32_t count = int32_t(kinds.size());
	switch (kinds[size_t(n - 1)]) {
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
			CompileCondition(compiler, tokens, line, n, false, ioResult);
			break;
		}
		case TokenIf:
			line.fKind = CompiledLineKind::kIf;
			line.fJump = ScanIfFalse(kinds, n + 1);
			CompileCondition(compiler, tokens, line, n, true, ioResult);
			break;
		case TokenElse:
			line.fKind = CompiledLineKind::kElse;
			line.fJump = ScanElse(kinds, n + 1);
			break;
		case TokenWhile: {
			line.fKind = CompiledLineKind::kWhile;
			int32_t end = ScanBlockEnd(kinds, n + 1, TokenWhile, TokenEndWhile);
			line.fJump = end ? end + 1 : 0;
			CompileCondition(compiler, tokens, line, n, true, ioResult);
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
			CompileCondition(compiler, tokens, line, n, true, ioResult);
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
			if (ok && (ReadsSlotLike(method, line.fEnd, name) || ReadsSlotLike(method, line.fStep, name)))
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
					ioResult.fLineReasons.push_back(std::to_string(n) + ": For header" + (compiler.fReason.empty() ? "" : ": " + compiler.fReason));
					break;
				}
				ioResult.fReason = "For header on line " + std::to_string(n) + (compiler.fReason.empty() ? "" : ": " + compiler.fReason);
				return false;
			}
			break;
		}
		default:
			break;
	}
	return true;
}

// Whether the calls the compiler made since inCallsBefore are all of commands (a line that
// stores calls no method before its store).
bool CallsCommandsOnly(const CompiledMethod& inMethod, size_t inCallsBefore)
{
	return std::all_of(inMethod.fCalls.begin() + std::ptrdiff_t(inCallsBefore), inMethod.fCalls.end(), [](const auto& inCall) { return inCall->fCommand != 0; });
}

// The pointer a "$p->" or "$1->" line writes through: a parameter or a variable.
CompiledOperand PointerOperand(MethodCompiler& ioCompiler, const uBYTE* inToken)
{
	if (inToken[0] == TokenParameter)
		return { CompiledSource::kParameter, uint16_t(CellGet<int16_t>(inToken, 2)) };
	return { CompiledSource::kVariable, ioCompiler.Slot(inToken + 2, BoundScopeOf(inToken[0])) };
}

// A statement line: an assignment (of a variable, parameter, element, pointed value, property
// path or field), a command or a call alone; its kind stays kTokenWalk-to-be when none fits.
void CompileStatement(MethodCompiler& compiler, CompiledMethod& method, const std::vector<const uBYTE*>& tokens, CompiledLine& line)
{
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
			const size_t callsBefore = method.fCalls.size();
			compiler.StartExpression(true);
			if (compiler.Expression(tokens, at, line.fEnd, 0, false) && at + 1 < tokens.size() && tokens[at][0] == TokenCloseBrace && tokens[at + 1][0] == TokenAssign) {
				at += 2;
				if (compiler.Expression(tokens, at, line.fValue, 0, false) && at == tokens.size()) {
					const bool commandsOnly = CallsCommandsOnly(method, callsBefore);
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
			const size_t callsBefore = method.fCalls.size();
			compiler.StartExpression(true);
			if (compiler.Expression(tokens, at, line.fEnd, 0, false) && at + 1 < tokens.size() && tokens[at][0] == TokenCloseBrace && tokens[at + 1][0] == TokenAssign) {
				at += 2;
				if (compiler.Expression(tokens, at, line.fValue, 0, false) && at == tokens.size()) {
					const bool commandsOnly = CallsCommandsOnly(method, callsBefore);
					if (commandsOnly) {
						line.fKind = CompiledLineKind::kAssignPointedElement;
						line.fPointer = PointerOperand(compiler, tokens[0]);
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
			const size_t callsBefore = method.fCalls.size();
			compiler.StartExpression(true);
			if (compiler.Expression(tokens, at, line.fValue, 0, false) && at == tokens.size()) {
				const bool commandsOnly = CallsCommandsOnly(method, callsBefore);
				if (commandsOnly) {
					line.fKind = CompiledLineKind::kAssignPointed;
					line.fPointer = PointerOperand(compiler, tokens[0]);
					if (const std::vector<CompiledOperation>& operations = line.fValue.fOperations; operations.size() == 2) {
						const CompiledOperation& read = operations[0];
						const CompiledOperation& combine = operations[1];
						const CompiledOperand& by = combine.fOperand;
						const uBYTE op = combine.fOperator;
						line.fUpdatesPointed = read.fCode == Instruction::kDereference && read.fMember != kDereferenceElement && read.fTarget == 0 && read.fOperand.fSource == line.fPointer.fSource && read.fOperand.fIndex == line.fPointer.fIndex
							&& combine.fCode == Instruction::kCombine && combine.fTarget == 0 && !combine.fMinus && (op == OpPlus || op == OpMinus || op == OpMultiply)
							&& ((by.fSource == CompiledSource::kConstant && method.GetConstant(by.fIndex).IsNumber()) || by.fSource == CompiledSource::kParameter || by.fSource == CompiledSource::kVariable);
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
			const size_t callsBefore = method.fCalls.size();
			if (compiler.AssignedPath(tokens, at, line)) {
				if (compiler.Expression(tokens, at, line.fValue, 0, false) && at == tokens.size()) {
					const bool commandsOnly = CallsCommandsOnly(method, callsBefore);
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
				const size_t callsBefore = method.fCalls.size();
				compiler.StartExpression(true);
				if (compiler.Expression(tokens, at, line.fValue, 0, false) && at == tokens.size()) {
					const bool commandsOnly = CallsCommandsOnly(method, callsBefore);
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
}

// What an assignment's value tells once the line is compiled: appends and updates of the
// target; a line of no compiled kind goes to the walk, its reason noted.
void MarkStatement(MethodCompiler& compiler, const CompiledMethod& method, const std::vector<const uBYTE*>& tokens, CompiledLine& line, int32_t n, CompileResult& ioResult)
{
	if (line.fKind == CompiledLineKind::kAssignParameter) {
		line.fSlot = uint16_t(CellGet<int16_t>(tokens[0], 2));
	} else if (line.fKind == CompiledLineKind::kAssignVariable) {
		line.fSlot = compiler.Slot(tokens[0] + 2, BoundScopeOf(tokens[0][0]));
		MarkInPlaceUpdates(method, line);
	} else if (line.fKind != CompiledLineKind::kCall && line.fKind != CompiledLineKind::kAssignElement && line.fKind != CompiledLineKind::kCommand && line.fKind != CompiledLineKind::kAssignField && line.fKind != CompiledLineKind::kAssignMember && line.fKind != CompiledLineKind::kMemberCall && line.fKind != CompiledLineKind::kAssignPointed && line.fKind != CompiledLineKind::kAssignPointedElement) {
		// Nothing a failed try compiled stays: its index and path expressions may hold calls
		// that the new start drops.
		const uint16_t readOffset = line.fReadOffset;
		line = CompiledLine();
		line.fReadOffset = readOffset;
		compiler.StartExpression(false);
		std::string reason = compiler.fReason;
		if (reason.empty())
			reason = tokens.empty()              ? "empty"
				: IsControlKeyword(tokens[0][0]) ? "keyword"
												 : std::string("statement ") + GetTokenKindName(tokens[0][0]);
		ioResult.fLineReasons.push_back(std::to_string(n) + ": " + reason);
	}
}

// A compiled line's expressions readied for the run: their real steps, shapes and joins, and
// the line's own roads.
// The kind a declaration command gives the variables it names, for the kinds a frame record
// holds: plain values, texts, objects and collections (lkUndefined for the others); a text is a Unicode text in a table of them only,
// which the run asks. Integers are lkInteger, which the run declares as longs outside a preemptive process.
uBYTE PlainDeclaredKind(int16_t inCommand)
{
	switch (inCommand) {
		case 282: return lkInteger; // integers: longs each, as the command declares them (the run tells them apart)
		case 283: return lkLongInteger;
		case 284: return lkUnicodeText;
		case 285: return lkReal;
		case 305: return lkBoolean;
		case 306: return lkTime;
		case 307: return lkDate;
		case 1216: return lkObject;
		case 1488: return lkCollection;
		default: return lkUndefined;
	}
}

// The kind of array an array declaration gives its variable, for the kinds a frame record
// holds: numbers, booleans, dates, times and (in a table of them) Unicode texts.
uBYTE RecordArrayKind(int16_t inCommand)
{
	switch (inCommand) {
		case 219: return lkRealArray;
		case 220: return lkIntegerArray;
		case 221: return lkLongArray;
		case 222: return lkUnicodeTextArray;
		case 223: return lkBooleanArray;
		case 224: return lkDateArray;
		case 1223: return lkTimeArray;
		default: return lkUndefined;
	}
}

uBYTE DeclaredLocalsKind(const CompiledMethod& inMethod, const CompiledCommandLine& inCommand)
{
	// "array_declare_long($a;10)": a lone local, its size a whole constant of no sign, a lone
	// local or a parameter (read at run time).
	if (const uBYTE array = RecordArrayKind(inCommand.fCommand); array != lkUndefined) {
		const std::vector<CompiledCommandLine::Argument>& arguments = inCommand.fArguments;
		if (arguments.size() != 2 || arguments[0].fSlot == kNoSlot || inMethod.GetSlotScope(arguments[0].fSlot) != kLocalScope)
			return lkUndefined;
		if (inCommand.fSizeParameter != 0 || (arguments[1].fSlot != kNoSlot && inMethod.GetSlotScope(arguments[1].fSlot) == kLocalScope))
			return array;
		if (arguments[1].fConstant == kNoSlot)
			return lkUndefined;
		const CompiledConstant& size = inMethod.GetConstant(arguments[1].fConstant);
		const bool whole = size.fKind == lkLongInteger ? size.fLong >= 0 : size.fKind == lkReal && size.fReal >= 0 && size.fReal <= double(INT32_MAX) && size.fReal == std::floor(size.fReal);
		return whole ? array : uBYTE(lkUndefined);
	}
	const uBYTE kind = PlainDeclaredKind(inCommand.fCommand);
	if (kind == lkUndefined || inCommand.fArguments.empty())
		return lkUndefined;
	for (const CompiledCommandLine::Argument& argument : inCommand.fArguments)
		if (argument.fSlot == kNoSlot || inMethod.GetSlotScope(argument.fSlot) != kLocalScope)
			return lkUndefined;
	return kind;
}

// "variable_clear($local)".
bool ClearsLoneLocal(const CompiledMethod& inMethod, const CompiledCommandLine& inCommand)
{
	return inCommand.fCommand == kVariableClearCommand && inCommand.fArguments.size() == 1 && inCommand.fArguments[0].fSlot != kNoSlot && inMethod.GetSlotScope(inCommand.fArguments[0].fSlot) == kLocalScope;
}

// "$0:=$local", a lone local's value alone.
bool ReturnsLocal(const CompiledMethod& inMethod, const CompiledLine& inLine)
{
	if (inLine.fKind != CompiledLineKind::kAssignParameter || inLine.fSlot != 0 || inLine.fValue.fShape != CompiledExpression::Shape::kOperand || inLine.fValue.fOperations.size() != 1)
		return false;
	const CompiledOperation& load = inLine.fValue.fOperations[0];
	return load.fCode == Instruction::kLoad && load.fOperator == OpMultiply && !load.fMinus && load.fOperand.fSource == CompiledSource::kVariable && inMethod.GetSlotScope(load.fOperand.fIndex) == kLocalScope;
}

void FinishLine(CompiledMethod& method, CompiledLine& line)
{
	if (line.fKind == CompiledLineKind::kAssignVariable || line.fKind == CompiledLineKind::kUpdateVariable || line.fKind == CompiledLineKind::kAssignParameter)
		line.fMovesResult = MarkMovedResult(method, line.fValue);
	for (CompiledExpression* expression : { &line.fValue, &line.fEnd, &line.fStep }) {
		method.fRegisters = std::max(method.fRegisters, expression->fRegisters);
		expression->fReals = TakesRealsAlone(method, *expression);
		if (!expression->fHasCalls)
			FoldLeadingParenthesis(*expression);
		if (expression->fReals) {
			for (CompiledOperation& operation : expression->fOperations) {
				if (operation.fCode == Instruction::kMember)
					operation.fRealStep = Instruction::kRealMember;
				else if (operation.fCode == Instruction::kElement)
					operation.fRealStep = Instruction::kRealElement;
				else if (operation.fCode != Instruction::kCall)
					operation.fRealStep = RealLoadOrCombine(operation.fCode == Instruction::kCombine, operation.fOperand.fSource);
				if (operation.fRealStep == Instruction::kRealCombineConstant && operation.fOperator == OpModulo && !operation.fMinus) {
					const int32_t divisor = method.GetConstant(operation.fOperand.fIndex).fNearest;
					if (divisor != 0 && divisor != -1)
						operation.fRealStep = Instruction::kRealModuloConstant;
				} else if (operation.fCode == Instruction::kCombine && operation.fRealStep != Instruction::kRealMember) {
					const uBYTE op = operation.fOperator;
					const int arithmetic = op == OpPlus ? 0 : op == OpMinus ? 1 : op == OpMultiply ? 2 : op == OpDivide ? 3 : -1;
					if (arithmetic >= 0)
						operation.fRealStep = RealArithmetic(unsigned(arithmetic), operation.fOperand.fSource);
				}
			}
			std::vector<CompiledOperation>& operations = expression->fOperations;
			for (size_t i = 0; i < operations.size(); ++i) {
				if (IsKernelStepCall(method, operations[i]))
					operations[i].fRealStep = Instruction::kRealKernelCall;
				else if (IsLentToKernel(method, operations, i))
					operations[i].fRealStep = Instruction::kRealLent;
			}
		}
		expression->fShape = ShapeOf(method, *expression);
		expression->fLoneElement = IsLoneElement(*expression);
		expression->fQuickIndex = IsQuickIndex(method, *expression);
		if (int16_t offset; IsWholeOffsetIndex(method, *expression, offset)) {
			expression->fWholeOffsetIndex = true;
			expression->fOperations[0].fMember = uint16_t(offset);
		}
		expression->fTakesTextConstant = TakesTextConstant(method, *expression);
		expression->fDeclinesNumbers = expression->fHasCalls || ReadsCells(method, *expression) || expression->fTakesTextConstant;
		if (expression->fShape == CompiledExpression::Shape::kRemainderCompare) {
			const CompiledConstant& compared = method.GetConstant(expression->fOperations[2].fOperand.fIndex);
			expression->fComparesWhole = compared.fKind == lkReal && double(compared.fNearest) == compared.fReal && std::fabs(compared.fReal) < 2147483647.0;
		}
		MarkJoins(*expression);
	}
	if (line.fKind == CompiledLineKind::kAssignParameter && !line.fValue.fHasCalls && line.fValue.fShape == CompiledExpression::Shape::kOperand) {
		const CompiledOperation& first = line.fValue.fOperations.front();
		line.fStoresLoneOperand = first.fCode == Instruction::kLoad && first.fOperator == OpMultiply && !first.fMinus && (first.fOperand.fSource == CompiledSource::kParameter || first.fOperand.fSource == CompiledSource::kVariable);
	}
	line.fChangesOwnText = ChangesOwnText(method, line);
	line.fDirectBody = line.fKind == CompiledLineKind::kCommand && HasDirectBody(line.fCommand->fCommand);
	line.fDeclaresLocals = line.fKind == CompiledLineKind::kCommand && (line.fValue.IsEmpty() || line.fCommand->fSizeParameter != 0) &&
		(line.fCommand->fDeclaredKind != lkUndefined || ClearsLoneLocal(method, *line.fCommand));
	line.fCopiesOwnElement = CopiesOwnElement(line);
	line.fValueInCells = !TakesNumberPath(method, line.fValue);
	line.fStoresIndexedNumber = line.fKind == CompiledLineKind::kAssignMember && line.fPath.size() == 1 && (line.fPath[0] & kPathIndexStep) != 0 && !line.fEnd.IsEmpty() &&
		!line.fEnd.fHasCalls && !line.fValueInCells;
	line.fUpdatesOwnKey = UpdatesOwnKey(method, line);
	line.fPushes = line.fKind == CompiledLineKind::kMemberCall && line.fPath.size() == 1 && !line.fCommand->fArguments.empty();
	line.fMemberUnheld = line.fKind == CompiledLineKind::kMemberCall && line.fPath.size() == 1 && method.GetSlotScope(line.fSlot) != kInterprocessScope && RunsNoCode(method, line.fValue);
	FuseLineComparison(method, line);
	if (line.fKind == CompiledLineKind::kAssignVariable && line.fValue.fShape == CompiledExpression::Shape::kMembers && IsUpdateByMember(line)) {
		line.fKind = CompiledLineKind::kUpdateByMember;
		line.fUpdateOperator = line.fValue.fOperations[2].fOperator;
	}
	if (line.fMovesResult) {
		const CompiledOperation& call = line.fValue.fOperations[line.fValue.fOperations.size() - 2];
		if (method.fCalls[call.fOperand.fIndex]->fCommand == 0)
			line.fFirstRegisterLeft = uint16_t(std::max(1, call.fTarget + call.fOperator));
	}
	if (line.fValue.fHasCalls && !line.fValue.fOperations.empty()) {
		const CompiledOperation& first = line.fValue.fOperations[0];
		line.fLoadsTargetFirst = first.fCode == Instruction::kLoad && first.fOperand.fSource == CompiledSource::kVariable && first.fOperand.fIndex == line.fSlot;
	}
}

// Once every line's kind is known: the stores that take the step of the End for after them,
// and the For each loops that borrow their element.
void MarkLinesBeforeLoopEnds(CompiledMethod& method)
{
	for (size_t at = 0; at + 1 < method.fLines.size(); ++at) {
		CompiledLine& line = method.fLines[at];
		line.fBeforeEndFor = (line.fStoresIndexedNumber || line.fPushes) && method.fLines[at + 1].fKind == CompiledLineKind::kEndFor;
	}
	for (size_t at = 0; at < method.fLines.size(); ++at)
		if (method.fLines[at].fKind == CompiledLineKind::kForEach)
			method.fLines[at].fBorrowsElement = BodyLetsElementBorrow(method, at);
}

// The steps, once the locals likely to hold numbers are known, and the conditions' roads.
void DecideLineSteps(CompiledMethod& method)
{
	MarkLikelyNumbers(method);
	for (CompiledLine& line : method.fLines)
		for (CompiledExpression* expression : { &line.fValue, &line.fEnd, &line.fStep })
			DecideSteps(method, *expression);
	for (CompiledLine& line : method.fLines) {
		line.fNumbersFirst = NumbersFirstCondition(line.fValue);
		using Road = CompiledLine::ConditionRoad;
		if (line.fTwoOperands)
			line.fConditionRoad = line.fComparesTextConstant ? Road::kTextConstant : Road::kTwoOperands;
		else if (line.fNumbersFirst)
			line.fConditionRoad = Road::kNumbersFirst;
		else if (line.fValue.fHasCalls && line.fValue.fArraySizes == CompiledExpression::ArraySizes::kNone) {
			uint8_t unitRead = 0;
			const bool kernel = ComparesOperandKernel(method, line.fValue, unitRead);
			line.fConditionRoad = kernel ? Road::kOperandKernel : Road::kWithCalls;
			if (kernel)
				const_cast<CompiledCall&>(*method.fCalls[line.fValue.fOperations[line.fValue.fOperations.size() - 3].fOperand.fIndex]).fUnitRead = unitRead;
			// A variable or parameter assigned such a call's value, or a variable updated by it.
			const bool assigns = line.fKind == CompiledLineKind::kAssignVariable || line.fKind == CompiledLineKind::kAssignParameter;
			if (assigns && EndsWithOperandKernel(method, line.fValue, 0, unitRead)) {
				line.fAssignsOperandKernel = true;
			} else if (line.fKind == CompiledLineKind::kAssignVariable && UpdatesByOperandKernel(method, line.fValue, line.fSlot, unitRead)) {
				line.fUpdatesByKernel = true;
				line.fUpdateOperator = line.fValue.fOperations.back().fOperator;
			}
			if (line.fAssignsOperandKernel || line.fUpdatesByKernel)
				const_cast<CompiledCall&>(*method.fCalls[line.fValue.fOperations[line.fValue.fOperations.size() - 2].fOperand.fIndex]).fUnitRead = unitRead;
		}
		// Comparisons of numbers joined: answered on their operands first. A shape that compares
		// a constant is answered on a real before any road; a long there (a declared one, a
		// kernel's count) takes its comparisons, not the general roads.
		std::vector<CompiledComparison> comparisons;
		if ((line.fKind == CompiledLineKind::kIf || line.fKind == CompiledLineKind::kWhile || line.fKind == CompiledLineKind::kUntil) && line.fValue.fShape != CompiledExpression::Shape::kMembers && ComparisonsOf(method, line.fValue, comparisons) && comparisons.size() <= 0xFF && method.fComparisons.size() + comparisons.size() <= 0xFFFF) {
			line.fRoadPastComparisons = line.fConditionRoad;
			const bool constants = std::all_of(comparisons.begin(), comparisons.end(), [](const CompiledComparison& inComparison) { return inComparison.fVariableWithConstant; });
			line.fConditionRoad = constants ? Road::kConstantComparisons : Road::kComparisons;
			line.fComparisonsAt = uint16_t(method.fComparisons.size());
			line.fComparisonCount = uint8_t(comparisons.size());
			method.fComparisons.insert(method.fComparisons.end(), comparisons.begin(), comparisons.end());
		}
		// A While answered on numbers alone: by a comparison of a real with a constant (its
		// shape), or else by its comparisons.
		const bool numbersAnswer = CompiledExpression::ComparesConstant(line.fValue.fShape) || line.fConditionRoad == Road::kComparisons || line.fConditionRoad == Road::kConstantComparisons;
		line.fTestedAtItsEnd = line.fKind == CompiledLineKind::kWhile && !line.fValue.fHasCalls && numbersAnswer;
		CompiledKindTest test;
		if (line.fConditionRoad == Road::kWithCalls && method.fKindTests.size() < kNoSlot - 1 && KindTestOf(method, line.fValue, test)) {
			method.fKindTests.push_back(test);
			line.fKindTestAt = uint16_t(method.fKindTests.size());
			line.fConditionRoad = Road::kKindTest;
		}
	}
}

// The shapes of a number road kernel's arguments on the reals' road, where none depends on what
// the run holds: reals the road gives, constants of a fixed kind lent as they are.
void MarkRealsShapes(const CompiledMethod& inMethod, CompiledCall& ioCall)
{
	const uint32_t count = (CompiledCall::kTwoArgumentKernels >> uint32_t(ioCall.fOperandKernel)) & 1 ? 2 : 1;
	if (ioCall.fOperandKernel == CompiledCall::OperandKernel::kNone || ioCall.fOperandKernel == CompiledCall::OperandKernel::kTextLength || ioCall.fUnitRead != 0)
		return;
	uint64_t shapes = 0;
	const LanguageValue* cells[2] = { nullptr, nullptr };
	for (uint32_t i = 0; i < count; ++i) {
		uint64_t shape = lkReal;
		if (((ioCall.fLentMask >> i) & 1) != 0) {
			const CompiledOperand& operand = ioCall.fLentOperands[i];
			if (operand.fSource != CompiledSource::kConstant)
				return;
			const CompiledConstant& constant = inMethod.GetConstant(operand.fIndex);
			if (constant.IsText() || constant.fValue.fMode != kPassLiteral || constant.fValue.fKind >= kMemoVariableShape)
				return;
			shape = constant.fValue.fKind;
			cells[i] = &constant.fValue; // a constant stays where it is made
		}
		shapes |= shape << (8 * i);
	}
	ioCall.fRealsCells[0] = cells[0];
	ioCall.fRealsCells[1] = cells[1];
	ioCall.fRealsShapes = shapes;
	ioCall.fRealsShapesCount = uint8_t(count);
	ioCall.fRealsShapesKnown = true;
}

// The lent constants of a fixed kind other than text, and their cells (see fLentConstants).
void MarkLentConstants(const CompiledMethod& inMethod, CompiledCall& ioCall)
{
	for (uint32_t i = 0; i < uint32_t(CommandMatchMemo::kMemoArguments); ++i) {
		const CompiledOperand& operand = ioCall.fLentOperands[i];
		if (((ioCall.fLentMask >> i) & 1) == 0 || operand.fSource != CompiledSource::kConstant)
			continue;
		const CompiledConstant& constant = inMethod.GetConstant(operand.fIndex);
		if (constant.IsText() || constant.fValue.fMode != kPassLiteral || constant.fValue.fKind >= kMemoVariableShape)
			continue;
		ioCall.fLentConstants |= uint8_t(1u << i);
		ioCall.fLentConstantCells[i] = &constant.fValue; // a constant stays where it is made
	}
}

// The array steps' sites, each with its verdict's place in a run, and what each call's run
// needs to know of it.
void MarkCallSites(CompiledMethod& method)
{
	for (const std::shared_ptr<const CompiledCall>& call : method.fCalls) {
		CompiledCall& own = const_cast<CompiledCall&>(*call);
		if (IsArrayStepCommand(call->fCommand) && !call->fPlan.empty() && method.fArraySites < kNoSlot)
			own.fArraySite = method.fArraySites++;
		own.fGuarded = call->fAfterLocals || call->fInArgument || call->fChecksBefore || call->fDetour;
		own.fMakesObject = call->fCommand == kObjectCreateCommand && call->fKernel && !call->fChecksBefore && !call->fPlanKernelFirst && call->fPlan.empty() && call->fLent.empty() &&
			call->fLentMask == 0;
		own.fKernelAside = call->fChecksBefore || call->fPlanKernelFirst;
		own.fTaken = KindsTakenByCall(*call);
		own.fOperandKernel = OperandKernelOf(*call);
		own.fResultBytes = uint32_t(call->fOrdinal * sizeof(LanguageValue));
		MarkRealsShapes(method, own);
		MarkLentConstants(method, own);
	}
	for (CompiledLine& line : method.fLines)
		if (line.fKind == CompiledLineKind::kCommand && line.fCommand && IsArrayStepCommand(line.fCommand->fCommand) && method.fArraySites < kNoSlot) {
			const_cast<CompiledCommandLine&>(*line.fCommand).fArraySite = method.fArraySites++;
			line.fArrayEdit = IsArrayEditLine(line);
			const_cast<CompiledCommandLine&>(*line.fCommand).fAtOwnSize = line.fArrayEdit && IsEditAtOwnSize(method, line);
		}
	for (size_t slot = 0; slot < method.fSlotScopes.size(); ++slot) {
		method.fScopesUsed |= 1u << method.fSlotScopes[slot];
		if (method.fSlotScopes[slot] == kLocalScope)
			method.fLocalSlots.push_back(uint16_t(slot));
	}
	method.fKeepsSites = !method.fCalls.empty() || method.fArraySites != 0 || std::any_of(method.fLines.begin(), method.fLines.end(), [](const CompiledLine& inLine) { return inLine.fDirectBody; });
}

// The declaration lines of lone locals the run starts with (CompiledMethod::fLeadingLocals),
// each line's follow the next; the last line of the method is never one of them.
void FindLeadingDeclarations(CompiledMethod& method)
{
	uint32_t passed = 0;
	for (int32_t at = method.fFirstLine; at >= 1 && at <= method.GetLineCount();) {
		const CompiledLine& line = method.fLines[size_t(at - 1)];
		if (!line.fDeclaresLocals || !CompiledCommandLine::DeclaresBytesOnly(line.fCommand->fDeclaredKind) || line.fFollow > method.GetLineCount() || passed + 1 + line.fFollowPassed > 0xFFFF)
			break;
		const auto declared = [&](uint16_t inSlot) {
			return std::any_of(method.fLeadingLocals.begin(), method.fLeadingLocals.end(), [inSlot](const CompiledMethod::LeadingLocal& inLocal) { return inLocal.fSlot == inSlot; });
		};
		const size_t before = method.fLeadingLocals.size();
		bool again = false;
		for (const CompiledCommandLine::Argument& argument : line.fCommand->fArguments) {
			again = again || declared(argument.fSlot);
			method.fLeadingLocals.push_back({ argument.fSlot, line.fCommand->fDeclaredKind });
		}
		if (again) {
			method.fLeadingLocals.resize(before);
			break;
		}
		passed += 1 + line.fFollowPassed;
		at = line.fFollow;
		method.fLeadingEnd = at;
	}
	method.fLeadingPassed = uint16_t(passed);
	method.fStartSteps = method.fFirstPassed != 0 || !method.fLeadingLocals.empty();
}

// The first line, each line's follow and jump past the lines that do nothing; targets past
// the method's end are kept as they are.
void LinkLines(CompiledMethod& method)
{
	auto landing = [&](int32_t inLine, int32_t& outTarget, uint16_t& outPassed) {
		uint16_t passed = 0;
		const int32_t at = FollowPastNothing(method, inLine, passed);
		const bool within = at >= 1 && at <= method.GetLineCount();
		outTarget = within ? at : inLine;
		outPassed = within ? passed : 0;
	};
	landing(1, method.fFirstLine, method.fFirstPassed);
	for (int32_t n = 1; n <= method.GetLineCount(); ++n) {
		CompiledLine& line = method.fLines[size_t(n - 1)];
		landing(line.fJump, line.fJumpTarget, line.fJumpPassed);
		line.fFollow = n + 1;
		if (AlwaysGoesOnAfter(line.fKind))
			landing(n + 1, line.fFollow, line.fFollowPassed);
		line.fDispatch = line.fFollowPassed != 0 ? CompiledLine::kFollowPassing : uint8_t(line.fKind);
		uint16_t skipped = 0;
		line.fReturnsLastLocal = ReturnsLocal(method, line) && FollowPastNothing(method, n + 1, skipped) > method.GetLineCount();
		if (AssignsCharacter(method, line))
			line.fDispatch = line.fFollowPassed != 0 ? CompiledLine::kAssignsCharacterPassing : CompiledLine::kAssignsCharacter;
		else if (AssignsElement(method, line))
			line.fDispatch = line.fFollowPassed != 0 ? CompiledLine::kAssignsElementPassing : CompiledLine::kAssignsElement;
		else if (line.fAssignsOperandKernel || line.fUpdatesByKernel || line.fChangesOwnText)
			line.fDispatch = line.fFollowPassed != 0 ? CompiledLine::kAssignsKernelPassing : CompiledLine::kAssignsKernel;
	}
	FindLeadingDeclarations(method);
}

// A pure method's lines as the pure frames run them.
void MakePureLines(CompiledMethod& method)
{
	method.fPure = IsPure(method);
	if (method.fPure) {
		// The sites stay where they are made: the steps point to them.
		method.fPureCallSites = std::make_unique<PureCallSites>();
		method.fPureCallSites->fSites.resize(method.fCalls.size());
		const int32_t count = method.GetLineCount();
		auto follow = [&](int32_t inLine, uint16_t& outSkipped) { return FollowPastNothing(method, inLine, outSkipped); };
		method.fPureLineCount = uint32_t(count);
		for (CompiledLine& line : method.fLines) {
			const int32_t n = int32_t(method.fPureLines.size()) + 1;
			PureLine& pure = method.fPureLines.emplace_back();
			pure.fKind = line.fKind;
			pure.fNext = follow(n + 1, pure.fNextSkipped);
			pure.fJumpTarget = follow(line.fJump, pure.fJumpSkipped);
			pure.fSteps = PureOperationsOf(method, line.fValue);
			if (line.fKind == CompiledLineKind::kIfParameter) {
				pure.fParameter = uint8_t(line.fValue.fOperations[0].fOperand.fIndex);
				pure.fOperator = line.fValue.fOperations[1].fOperator;
				pure.fConstant = method.GetConstant(line.fValue.fOperations[1].fOperand.fIndex).fReal;
			} else if (line.fKind == CompiledLineKind::kAssignParameter) {
				pure.fParameter = uint8_t(line.fSlot);
				const std::vector<PureOperation>& steps = pure.fSteps;
				pure.fOneStep = steps.size() == 1 && steps[0].fTarget == 0 && (steps[0].fStep == Instruction::kPureLoadParameter || steps[0].fStep == Instruction::kPureLoadConstant || steps[0].fStep == Instruction::kPureParameterWithConstant);
			}
		}
	}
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
		compiler.fReason.clear();
		compiler.BeginLine();
		if (IsStatementKind(kinds[size_t(n - 1)])) {
			CompileStatement(compiler, *method, tokens, line);
			FoldLineConstants(*method, line);
			MarkStatement(compiler, *method, tokens, line, n, result);
		} else if (CompileControlLine(compiler, *method, tokens, line, kinds, n, result)) {
			FoldLineConstants(*method, line);
		} else {
			return result;
		}
		FinishLine(*method, line);
	}
	MarkLinesBeforeLoopEnds(*method);
	FuseCaseBranches(*method);
	DecideLineSteps(*method);
	MarkCallSites(*method);
	LinkLines(*method);
	FuseAppends(*method);
	MakePureLines(*method);
	result.fMethod = std::move(method);
	return result;
}

} // namespace compiled::compiler

std::shared_ptr<const CompiledMethod> CompiledMethod::Compile(const VQzTokens& inCode)
{
	return compiled::compiler::CompileCode(inCode).fMethod;
}

std::vector<std::string> DescribeTokenWalkLines(const VQzTokens& inCode)
{
	compiled::compiler::CompileResult result = compiled::compiler::CompileCode(inCode);
	if (!result.fMethod)
		return { "method: " + result.fReason };
	return result.fLineReasons;
}

bool IsPureMethod(const VQzTokens& inCode)
{
	compiled::compiler::CompileResult result = compiled::compiler::CompileCode(inCode);
	return result.fMethod && result.fMethod->fPure;
}
