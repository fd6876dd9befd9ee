#include "language/interpreter/compiled/CompiledMethod.h"

#include "language/context/VDBLanguageContext.h"
#include "language/context/VCodeDescriptor.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/context/VMethodInfo_resource.h"
#include "database/application/VQzDatabase.h"
#include "language/interpreter/CommandCalls.h"
#include "language/interpreter/Evaluate.h"
#include "language/interpreter/EvaluateSupport.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/OperatorKernels.h"
#include "language/interpreter/Operators.h"
#include "language/interpreter/OperatorsInternal.h"
#include "language/interpreter/StatementLoop.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/calculLink.h"
#include "language/objects/VQzTokenStringMap.h"
#include "language/objects/VQzVariables.h"
#include "language/tokens/TokenFormat.h"
#include "language/tokens/VQzTokens.h"
#include "language/values/LanguageConversions.h"
#include "language/values/LanguageValue.h"
#include "language/values/ValueHelpers.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VInlineString.h"
#include "platform/base/VString.h"
#include "platform/base/VTask.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

using namespace ulmo;

// A literal decoded once: numbers as their cell, texts as their Pascal bytes (each run takes
// the string its context keeps for them, as the token walk does).
struct CompiledConstant {
	LanguageValue fValue{ lkUndefined, 0, {} };
	uBYTE fKind = lkUndefined; // numbers: their kind and value again, for the number path
	double fReal = 0;
	int32_t fLong = 0;
	int32_t fNearest = 0; // reals: the long a modulo takes
	std::vector<uBYTE> fPascal; // texts only
	bool IsText() const { return !fPascal.empty(); }
};

namespace {

std::atomic<bool> sCompilationEnabled{ true };

constexpr int32_t kForStartFlags = 6; // as the token walk hands For's start value over
constexpr int32_t kForEachFlags = kSetVariableConvert; // as the token walk assigns For each's values
constexpr double kForEndTolerance = 0.000001;

bool IsControlKeyword(uBYTE inKind)
{
	return (inKind >= TokenWhile && inKind <= TokenEndCase) || (inKind >= TokenFor && inKind <= TokenUntil) || inKind == TokenForEach || inKind == TokenEndForEach;
}

void AppendView(VString& ioText, const void* inRecord)
{
	std::u16string_view view = VInlineString::View(inRecord);
	ioText.AppendUniChars(reinterpret_cast<const UniChar*>(view.data()), VIndex(view.size()));
}

constexpr uint16_t kMaxRegisters = 32;
constexpr size_t kMaxCallArguments = 16; // within the call cells a call takes without growing
constexpr int32_t kMaxLineCalls = 8;
constexpr int32_t kDirectCallCells = int32_t(kMaxCallArguments) + 1; // $0 first
// Direct calls keep their callees' working states with their own up to this depth; deeper
// ones take them from the methods.
constexpr int32_t kMaxKeptDepth = 256;
constexpr size_t kMaxKeptCallees = 4;

// The first bytes of a cell of a plain kind (IsPlainKind): all its value.
constexpr size_t kPlainBytes = 16;

// Moves a cell's bytes: the plain kinds' first bytes, or the whole cell.
inline void CopyCellBytes(LanguageValue& outCell, const LanguageValue& inCell)
{
	if (IsPlainKind(inCell.fKind))
		std::memcpy(&outCell, &inCell, kPlainBytes);
	else
		std::memcpy(&outCell, &inCell, sizeof(LanguageValue));
}

bool IsBinaryOperator(uBYTE inCode)
{
	return inCode <= kLastOperatorCode;
}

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

// --- The compiler

// A method call: the method's name, converted once, and the call's place in its line.
struct CompiledCall {
	ulmo::VString fName; // a method's
	uint16_t fOrdinal = 0;
	int16_t fCommand = 0; // a built-in command's number (CommandTakesValuesOnly), else 0
};

// The callee of a call of a pure method as the usual way of calling last found it: its target,
// its code (not held: only compared with what the database holds) and compiled form.
struct PureCallSite {
	VDBLanguageContext_interpreted::DirectCallTarget fTarget;
	const VQzTokens* fCode = nullptr;
	const void* fFormKey = nullptr; // the code's compiled form when it was found
	const CompiledMethod* fForm = nullptr;
	// The pure frames' stretch in which they last found all of it still holds (see
	// PureRun::fStretch), and what they read of it then.
	uint64_t fCheckedIn = 0;
	VCodeDescriptor* fDescriptor = nullptr;
	int32_t fMethodReference = 0;
};

struct PureCallSites {
	std::vector<PureCallSite> fSites; // by the calls' index
};

class MethodCompiler {
public:
	explicit MethodCompiler(CompiledMethod& ioMethod)
		: fMethod(ioMethod)
	{}

	// Compiles tokens [ioAt, end) into an expression ending at a stop token (left at ioAt).
	bool Expression(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, bool inArgument);
	// Compiles tokens [ioAt, end) as one operand.
	bool Operand(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand);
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
		fVariableRead = false;
	}
	std::string fReason;

private:
	uint16_t Constant(const uBYTE* inToken);
	bool CallOperand(const uBYTE* inName, const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand);

	CompiledMethod& fMethod;
	size_t fLineStartCalls = 0;
	bool fCallsAllowed = false;
	int32_t fLineCalls = 0;
	int32_t fCallArguments = 0; // inside the arguments of a call
	// A variable read outside call arguments: a later call could change it before the walk,
	// taking over the line, reads it again.
	bool fVariableRead = false;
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

namespace {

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

} // namespace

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
	} else {
		constant->fValue.fKind = lkLongInteger;
		std::memcpy(CellBytes(constant->fValue) + 2, inToken + 4, 4);
		constant->fKind = lkLongInteger;
		constant->fLong = CellGet<int32_t>(&constant->fValue, kValueOffset);
	}
	fMethod.fConstants.push_back(std::move(constant));
	return uint16_t(fMethod.fConstants.size() - 1);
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

} // namespace

bool MethodCompiler::Operand(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand)
{
	if (ioAt >= inTokens.size()) {
		fReason = "missing operand";
		return false;
	}
	const uBYTE* token = inTokens[ioAt++];
	switch (token[0]) {
		case TokenLocalVariable:
		case TokenProcessVariable:
		case TokenInterprocessVariable:
			outOperand = { CompiledSource::kVariable, Slot(token + 2, BoundScopeOf(token[0])) };
			if (fCallArguments == 0)
				fVariableRead = true;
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
			}
			break;
		case TokenMethodCall:
		case TokenCommand:
			if (!CallOperand(token, inTokens, ioAt, ioExpression, inRegister, outOperand))
				return false;
			break;
		case TokenLiteral:
			if (token[2] != kLiteralReal && token[2] != kLiteralLong && token[2] != kLiteralText) {
				fReason = "literal kind";
				return false;
			}
			outOperand = { CompiledSource::kConstant, Constant(token) };
			break;
		case TokenParameter: {
			int16_t number = CellGet<int16_t>(token, 2);
			if (number < 0) {
				fReason = "indirect parameter";
				return false;
			}
			outOperand = { CompiledSource::kParameter, uint16_t(number) };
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
		default:
			fReason = std::string("operand ") + GetTokenKindName(token[0]);
			return false;
	}
	// Indexes, pointers, members and character indexes after an operand stay with the walk.
	if (ioAt < inTokens.size()) {
		uBYTE next = inTokens[ioAt][0];
		if (next != TokenOperator && next != TokenCloseParen && next != TokenSemicolon && next != TokenCloseBrace) {
			fReason = std::string("after operand ") + GetTokenKindName(next);
			return false;
		}
	}
	return true;
}

bool MethodCompiler::Expression(const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, bool inArgument)
{
	if (inRegister >= kMaxRegisters) {
		fReason = "nesting";
		return false;
	}
	ioExpression.fRegisters = std::max<uint16_t>(ioExpression.fRegisters, uint16_t(inRegister + 1));
	auto stops = [&](size_t inAt) {
		return inAt >= inTokens.size() || inTokens[inAt][0] == TokenCloseParen || inTokens[inAt][0] == TokenCloseBrace || (inArgument && inTokens[inAt][0] == TokenSemicolon);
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
		if (!Operand(inTokens, ioAt, ioExpression, inRegister, operand))
			return false;
		if (first && !minus) {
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

// "Method" or "Method(a;b...)": the arguments into the registers after inRegister, then the
// call. A built-in command is called the same way when it changes nothing and takes values
// alone (CommandTakesValuesOnly): a variable read before it is not read again by the walk.
bool MethodCompiler::CallOperand(const uBYTE* inName, const std::vector<const uBYTE*>& inTokens, size_t& ioAt, CompiledExpression& ioExpression, uint16_t inRegister, CompiledOperand& outOperand)
{
	const bool command = inName[0] == TokenCommand;
	if (!fCallsAllowed || fCallArguments > 0 || (command && !CommandTakesValuesOnly(CellGet<int16_t>(inName, 2)))) {
		fReason = command ? "operand Command" : "operand MethodCall";
		return false;
	}
	if (fVariableRead && !command) {
		fReason = "variable before a call";
		return false;
	}
	if (fLineCalls == kMaxLineCalls) {
		fReason = "calls";
		return false;
	}
	auto call = std::make_shared<CompiledCall>();
	if (command)
		call->fCommand = CellGet<int16_t>(inName, 2);
	else
		ConvertFromPascalUTF8(inName + 2, call->fName);
	call->fOrdinal = uint16_t(fLineCalls);
	const uint16_t first = uint16_t(inRegister + 1);
	size_t count = 0;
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
			++fCallArguments;
			bool compiled = Expression(inTokens, ioAt, ioExpression, uint16_t(first + count), true);
			--fCallArguments;
			if (!compiled)
				return false;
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
	++fLineCalls;
	fMethod.fCalls.push_back(call);
	ioExpression.fOperations.push_back({ CompiledOpCode::kCall, uBYTE(count), false, CompiledRealStep::kCall, first, { CompiledSource::kCallResult, uint16_t(fMethod.fCalls.size() - 1) } });
	ioExpression.fHasCalls = true;
	outOperand = { CompiledSource::kCallResult, call->fOrdinal };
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

// See CompiledExpression::fReals.
bool TakesRealsAlone(const CompiledMethod& inMethod, const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	if (operations.empty())
		return false;
	for (size_t i = 0; i < operations.size(); ++i) {
		const CompiledOperation& operation = operations[i];
		if (operation.fMinus || (operation.fCode != CompiledOpCode::kLoad && operation.fCode != CompiledOpCode::kCombine && operation.fCode != CompiledOpCode::kCall))
			return false;
		if (operation.fCode == CompiledOpCode::kCall)
			continue;
		if (operation.fOperand.fSource == CompiledSource::kConstant && inMethod.GetConstant(operation.fOperand.fIndex).fKind != lkReal)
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

CompiledExpression::Shape ShapeOf(const CompiledExpression& inExpression)
{
	const std::vector<CompiledOperation>& operations = inExpression.fOperations;
	if (!inExpression.fReals || inExpression.fHasCalls)
		return CompiledExpression::Shape::kNone;
	const CompiledOperation& load = operations[0];
	if (load.fCode != CompiledOpCode::kLoad || load.fTarget != 0 || load.fOperand.fSource == CompiledSource::kRegister)
		return CompiledExpression::Shape::kGeneral;
	if (operations.size() == 1)
		return CompiledExpression::Shape::kOperand;
	for (size_t i = 1; i < operations.size(); ++i)
		if (operations[i].fCode != CompiledOpCode::kCombine || operations[i].fTarget != 0 || operations[i].fOperand.fSource != CompiledSource::kConstant)
			return CompiledExpression::Shape::kGeneral;
	return operations.size() == 2 && IsComparison(operations[1].fOperator) ? CompiledExpression::Shape::kCompareConstant : CompiledExpression::Shape::kConstants;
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
		if (call->fCommand != 0)
			return false; // pure frames call methods only
	for (int32_t n = 1; n <= inMethod.GetLineCount(); ++n) {
		const CompiledLine& line = inMethod.GetLine(n);
		for (const CompiledOperation& operation : line.fValue.fOperations)
			if (operation.fCode != CompiledOpCode::kCall && operation.fOperand.fSource == CompiledSource::kParameter && operation.fOperand.fIndex >= kDirectCallCells)
				return false; // past the cells a direct call has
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

struct CompileResult {
	std::shared_ptr<CompiledMethod> fMethod;
	std::string fReason; // the whole method's, when it is not compiled
	std::vector<std::string> fLineReasons;
};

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
					result.fReason = "For header on line " + std::to_string(n) + (compiler.fReason.empty() ? "" : ": " + compiler.fReason);
					return result;
				}
				break;
			}
			default: {
				// $local, <>process or <>>interprocess := expression; $n := expression; a call alone
				size_t at = 2;
				CompiledOperand operand;
				if (!tokens.empty() && tokens[0][0] == TokenMethodCall) {
					at = 0;
					compiler.StartExpression(true);
					if (compiler.Operand(tokens, at, line.fValue, 0, operand) && at == tokens.size())
						line.fKind = CompiledLineKind::kCall;
					else if (compiler.fReason.empty())
						compiler.fReason = "after call";
				} else if (tokens.size() > 4 && tokens[0][0] == TokenLocalVariable && tokens[1][0] == TokenOpenBrace) {
					// "$a{index}:=value", the index first as in the walk; the calls commands only.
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
					if (operations.size() == 2) {
						const CompiledOperation& load = operations[0];
						const CompiledOperation& combine = operations[1];
						const uBYTE op = combine.fOperator;
						line.fUpdatesNumber = load.fCode == CompiledOpCode::kLoad && load.fTarget == 0 && load.fOperand.fSource == CompiledSource::kVariable && load.fOperand.fIndex == line.fSlot
							&& combine.fCode == CompiledOpCode::kCombine && combine.fTarget == 0 && combine.fOperand.fSource == CompiledSource::kConstant
							&& !combine.fMinus && (op == OpPlus || op == OpMinus || op == OpMultiply) && !method->GetConstant(combine.fOperand.fIndex).IsText();
						if (line.fUpdatesNumber) {
							line.fUpdateOperator = op;
							line.fUpdateConstant = &method->GetConstant(combine.fOperand.fIndex);
						}
					}
				} else if (line.fKind != CompiledLineKind::kCall && line.fKind != CompiledLineKind::kAssignElement) {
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
		for (CompiledExpression* expression : { &line.fValue, &line.fEnd, &line.fStep }) {
			method->fRegisters = std::max(method->fRegisters, expression->fRegisters);
			expression->fReals = TakesRealsAlone(*method, *expression);
			if (expression->fReals)
				for (CompiledOperation& operation : expression->fOperations)
					if (operation.fCode != CompiledOpCode::kCall)
						operation.fRealStep = CompiledRealStep(uint8_t(operation.fOperand.fSource) + (operation.fCode == CompiledOpCode::kCombine ? uint8_t(CompiledRealStep::kCombineRegister) : 0));
			expression->fShape = ShapeOf(*expression);
		}
		if (line.fKind == CompiledLineKind::kIf && line.fValue.fShape == CompiledExpression::Shape::kCompareConstant && line.fValue.fOperations[0].fOperand.fSource == CompiledSource::kParameter)
			line.fKind = CompiledLineKind::kIfParameter;
	}
	for (uBYTE scope : method->fSlotScopes)
		method->fScopesUsed |= 1u << scope;
	method->fPure = IsPure(*method);
	if (method->fPure) {
		// The sites stay where they are made: the steps point to them.
		method->fPureCallSites = std::make_unique<PureCallSites>();
		method->fPureCallSites->fSites.resize(method->fCalls.size());
		const int32_t count = method->GetLineCount();
		auto follow = [&](int32_t inLine, uint16_t& outSkipped) {
			int32_t at = inLine;
			outSkipped = 0;
			while (at >= 1 && at <= count && outSkipped < 0xFFFF) {
				const CompiledLine& passed = method->GetLine(at);
				if (passed.fKind == CompiledLineKind::kNothing)
					++at;
				else if (passed.fKind == CompiledLineKind::kElse)
					at = passed.fJump;
				else
					break;
				++outSkipped;
			}
			return at;
		};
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

// --- The runner

// A number or boolean of the number path.
struct NumberValue {
	uBYTE fKind = lkUndefined; // lkReal, lkLongInteger, lkBoolean or lkUndefined
	bool fBoolean = false;
	int32_t fLong = 0;
	double fReal = 0;
};

[[gnu::always_inline]] inline bool CombineReals(double& a, double b, const CompiledOperation& inOperation, const CompiledMethod& inMethod)
{
	// The constant's long is looked up for a modulo only.
	if (inOperation.fOperator == OpModulo && inOperation.fOperand.fSource == CompiledSource::kConstant)
		return operators::CombineReals(a, b, OpModulo, &inMethod.GetConstant(inOperation.fOperand.fIndex).fNearest);
	return operators::CombineReals(a, b, inOperation.fOperator, nullptr);
}

struct RunLoop {
	int32_t fReturnLine = 0;
	uBYTE fOpen = 0; // the token kind that opened it, for the walk to close it as one
	bool fFor = false;
	uint16_t fSlot = 0; // For, For each (kNoSlot: its variable is not bound)
	bool fStarted = false;
	double fStep = 1;
	double fEnd = 0;
	ForEachLoopPtr fForEach;
};

// What the runs a run calls directly share with it, read once (most at its first direct call)
// and kept in the outermost run's working state.
struct OutermostRun {
	const VCollator* fCollator = nullptr;
	// The task's innermost error context: contexts installed inside a call are gone when it
	// returns, so it holds for every call.
	VErrorContext* fTaskErrors = nullptr;
	// The execution stack direct calls push on, held by the outermost run: a context's stack is
	// only ever replaced for a formula evaluated inside a line, and put back before the line
	// goes on.
	AStack* fStack = nullptr;
	VRefPtr<AStack> fHeldStack;
	const char* fStackBottom = nullptr; // the task's
	// The context that holds the process's state for the run's interpreted context: contexts
	// keep their wrapper and host while code runs.
	VDBLanguageContext* fEffective = nullptr;
	bool fErrorsHere = false; // the effective context is the one the runs' error state reads
	// Set while a call that pure frames gave up on for want of stack is made the usual way:
	// the calls under it would give up just as deep down.
	bool fPureOff = false;
};

class CompiledRun;

} // namespace

// What a run of a compiled method needs besides the method: kept with the method and reused
// by its next runs (one per run in progress), so that a call allocates nothing and the lines
// the walk runs keep their decoded reads from call to call.
struct CompiledRunScratch {
	std::vector<VQzVariable*> fSlots;
	std::vector<LanguageValue> fTexts; // text constants of the run, taken on first use
	std::vector<LanguageValue> fRegisters;
	std::vector<DecodedTokens> fDecoded; // for the lines the walk runs
	std::vector<RunLoop> fLoops;
	std::vector<LanguageValue> fCallResults; // of the current line's calls, by their place
	// The number path's registers: each expression writes a register before it reads it.
	NumberValue fNumbers[kMaxRegisters];
	// Direct calls: each call's callee as last found, and the cells (undefined between calls)
	// its parameters are passed in.
	std::vector<VDBLanguageContext_interpreted::DirectCallTarget> fCallees;
	std::vector<uint8_t> fKeptAt; // each call's place in fKeptCallees as last found, + 1 (0: none)
	// Each call's code as last read (not held: only compared with what the database holds).
	std::vector<const VQzTokens*> fLastCode;
	MemHandle fCallCells = nullptr;
	// A run called directly: its line table, its state (reset for each call) and the locals
	// table its last call left empty and unshared.
	MemHandle fLineTable = nullptr;
	int32_t fLineTableSize = 0; // made by the run's caller, not resized by the run
	MethodExecState fState;
	VQzVariables* fLocals = nullptr;
	// The working states of the methods this run called directly, kept for its next calls.
	// The method is watched, not held (a recursive method's states would hold it for ever):
	// a state is only taken while its method lives, so never by another at its address.
	struct KeptCallee {
		const CompiledMethod* fMethod = nullptr;
		std::weak_ptr<const CompiledMethod> fAlive;
		std::unique_ptr<CompiledRunScratch> fScratch;
	};
	std::vector<KeptCallee> fKeptCallees;
	OutermostRun fOuter; // when the run is an outermost one
	// The run of a direct call, made at the first and set again for each of the next ones.
	CompiledRun* fDirectRun = nullptr;

	explicit CompiledRunScratch(const CompiledMethod& inMethod)
		: fSlots(inMethod.GetSlotCount(), nullptr)
		, fTexts(inMethod.GetConstantCount())
		, fRegisters(inMethod.GetRegisterCount())
		, fDecoded(size_t(inMethod.GetLineCount()))
		, fCallResults(inMethod.fCalls.empty() ? 0 : size_t(kMaxLineCalls))
		, fCallees(inMethod.fCalls.size())
		, fKeptAt(inMethod.fCalls.size(), 0)
		, fLastCode(inMethod.fCalls.size(), nullptr)
	{
		for (auto* cells : { &fRegisters, &fTexts, &fCallResults })
			for (LanguageValue& cell : *cells) {
				cell.fKind = lkUndefined;
				cell.fMode = 0;
			}
	}
	~CompiledRunScratch(); // after CompiledRun
	CompiledRunScratch(const CompiledRunScratch&) = delete;
	CompiledRunScratch& operator=(const CompiledRunScratch&) = delete;
};

CompiledMethod::CompiledMethod()
{
	fScratch.reserve(kKeptScratches);
}

CompiledMethod::~CompiledMethod()
{
	for (auto& constant : fConstants)
		if (!constant->IsText())
			ClearLanguageValue(constant->fValue);
}

// Held only to move one pointer: a spin costs less than a mutex on every call, and runs of
// one method in several threads at once are rare.
void CompiledMethod::LockScratch() const
{
	while (fScratchBusy.test_and_set(std::memory_order_acquire))
		std::this_thread::yield();
}

std::unique_ptr<CompiledRunScratch> CompiledMethod::TakeScratch() const
{
	LockScratch();
	std::unique_ptr<CompiledRunScratch> scratch;
	if (!fScratch.empty()) {
		scratch = std::move(fScratch.back());
		fScratch.pop_back();
	}
	fScratchBusy.clear(std::memory_order_release);
	return scratch ? std::move(scratch) : std::make_unique<CompiledRunScratch>(*this);
}

void CompiledMethod::GiveBackScratch(std::unique_ptr<CompiledRunScratch> inScratch) const
{
	LockScratch();
	// Room for the kept ones is reserved: pushing does not allocate under the lock.
	if (fScratch.size() < kKeptScratches)
		fScratch.push_back(std::move(inScratch));
	fScratchBusy.clear(std::memory_order_release);
}

namespace {

void SetNumberCell(const NumberValue& inValue, LanguageValue& outCell);

// What a run called directly makes once it is made (see CompiledRun::Materialize): its frame,
// and what it swapped out, put back when the call returns.
struct DirectFrame {
	std::optional<calcblock> fFrame;
	// The run's code, held from then on: a run not made may run code the database holds
	// without a reference of its own (nothing it runs can change the method's code).
	VRefPtr<const VQzTokens> fHeldCode;
	MemHandle fCallerTokens = nullptr;
	calcblock* fPreviousFrame = nullptr;
};

// What ExecuteMethodTokens sets up for a run whose state holds its code, parameters and
// locals, called from a made caller (inFrom, in inCallerFrame, from the line inCallerTokens):
// the frame, the state's frame fields from the caller's, the stack entry and the running
// frame; what it swaps out is kept in ioMade for the call's return.
calcblock& MakeCalledFrame(DirectFrame& ioMade, MethodExecState& ioState, const MethodExecState& inFrom, calcblock& inCallerFrame, MemHandle inCallerTokens, VDBLanguageContext_interpreted& inInterpreted, const OutermostRun& inOuter, VCodeDescriptor* inDescriptor)
{
	const int16_t table = inFrom.fTableNumber < 0 ? int16_t(inFrom.fTableNumber == INT16_MIN ? INT16_MAX : -inFrom.fTableNumber) : inFrom.fTableNumber;
	calcblock& frame = ioMade.fFrame.emplace(&inInterpreted, inCallerFrame.GetHostData());
	ioMade.fHeldCode = VRefPtr<const VQzTokens>(ioState.fCode);
	frame.SetDefaultTable(inFrom.fTableContext, table);
	frame.SetCallerValue(inFrom.fCallerValue);
	frame.SetParameters(ioState.fParameterCount, ioState.fParameters);
	ioState.fFrame = &frame;
	ioState.fTableContext = inFrom.fTableContext;
	ioState.fTableNumber = table;
	ioState.fCallerValue = inFrom.fCallerValue;
	VDBLanguageContext* const effective = inOuter.fEffective;
	AStackEntry& entry = inOuter.fStack->PushEntry(); // filled before anything else pushes
	entry.fState = &ioState;
	entry.fSerial = NextExecutionStackSerial();
	entry.fLocals = ioState.fLocals;
	entry.fDescriptor = inDescriptor;
	entry.fFormObject = effective->GetOwnCurrentFormObject();
	// The line is the frame's current one while the method runs, as when the walk calls it.
	ioMade.fCallerTokens = inCallerFrame.SwapCurrentTokens(inCallerTokens);
	// The caller's frame is current and its process's context the task's: only the frame moves.
	ioMade.fPreviousFrame = effective->SwapOwnRunningFrame(&frame);
	return frame;
}

class CompiledRun {
public:
	CompiledRun(MethodExecState& ioRun, const CompiledMethod& inMethod, VDBLanguageContext_interpreted& inInterpreted)
		: CompiledRun(ioRun, inMethod, inInterpreted, *inMethod.TakeScratch().release(), nullptr, true)
	{}
	// With inCaller, a run that compiled run (in the same context) calls directly, in
	// ioScratch, which the caller keeps.
	CompiledRun(MethodExecState& ioRun, const CompiledMethod& inMethod, VDBLanguageContext_interpreted& inInterpreted, CompiledRunScratch& ioScratch, CompiledRun* inCaller, VCodeDescriptor* inDescriptor)
		: CompiledRun(ioRun, inMethod, inInterpreted, ioScratch, inCaller, false)
	{
		fDescriptor = inDescriptor;
	}
	CompiledRun(const CompiledRun&) = delete;
	CompiledRun& operator=(const CompiledRun&) = delete;

	[[gnu::always_inline]] ~CompiledRun()
	{
		Finish();
		if (fOwnedScratch) {
			fOuter->fHeldStack = nullptr;
			fMethod.GiveBackScratch(std::move(fOwnedScratch));
		}
	}

	void Run();
	// What a run leaves for the next one in its working state: registers, texts, loops and
	// calls cleared.
	[[gnu::always_inline]] void Finish()
	{
		if (fRegistersUsed) {
			ClearRegisters();
			fRegistersUsed = false;
		}
		// Texts are the context's: another run may be in another context.
		if (fTextsTaken) {
			for (LanguageValue& text : fTexts)
				if (text.fKind != lkUndefined)
					ClearLanguageValue(text);
			fTextsTaken = false;
		}
		fLoops.clear();
		EndCalls();
		fRun.fDecodedLine = nullptr;
	}
	// The run of a direct call in this context, finished by its last call, set for the next:
	// what the constructor sets that changes from call to call. False, with nothing done, for a
	// run made in another context.
	[[gnu::always_inline]] bool Rearm(VDBLanguageContext_interpreted& inInterpreted, CompiledRun& ioCaller, VCodeDescriptor* inDescriptor)
	{
		if (&inInterpreted != &fInterpreted)
			return false;
		fFrame = nullptr;
		fStopFrame = ioCaller.fStopFrame;
		fCaller = &ioCaller;
		fMade = false;
		fBindPending = false;
		fDescriptor = inDescriptor;
		fErrorState = ioCaller.fErrorState;
		fOuter = ioCaller.fOuter;
		fYieldPacer = ioCaller.fYieldPacer;
		fHandedOver = false;
		fFailedLine = 0;
		fResumeBranch = 0;
		if (!fSlots.empty())
			std::fill(fSlots.begin(), fSlots.end(), nullptr);
		BindTables();
		fDepth = ioCaller.fDepth + 1;
		fPrecisionKnown = ioCaller.fPrecisionKnown;
		fPrecision = ioCaller.fPrecision;
		fParameterHandle = fRun.fParameters;
		fLastParameter = fRun.fParameterCount; // the cells hold every argument
		return true;
	}

private:
	// The tables the slots bind in, and their generations.
	[[gnu::always_inline]] void BindTables()
	{
		fTables[kLocalScope] = fRun.fLocals;
		if (fMethod.UsesScope(kLocalScope))
			fGenerations[kLocalScope] = fRun.fLocals->GetGeneration();
		if (fMethod.fScopesUsed & ~(1u << kLocalScope))
			for (uBYTE scope : { kProcessScope, kInterprocessScope })
				if (fMethod.UsesScope(scope)) {
					fTables[scope] = fInterpreted.GetScopeVariables(scope, 0);
					fGenerations[scope] = fTables[scope] ? fTables[scope]->GetGeneration() : 0;
				}
	}
	// inOwned: the run gives ioScratch back to the method when it ends. Inline: a direct call
	// then sets up only what its run needs.
	[[gnu::always_inline]] CompiledRun(MethodExecState& ioRun, const CompiledMethod& inMethod, VDBLanguageContext_interpreted& inInterpreted, CompiledRunScratch& ioScratch, CompiledRun* inCaller, bool inOwned)
		: fRun(ioRun)
		, fFrame(ioRun.fFrame)
		, fStopFrame(inCaller ? inCaller->fStopFrame : ioRun.fFrame)
		, fCaller(inCaller)
		, fMade(!inCaller)
		, fMethod(inMethod)
		, fContext(ioRun.fContext)
		, fErrorState(inCaller ? inCaller->fErrorState : GetEffectiveLanguageContext(ioRun.fContext)->GetErrorStateHolder())
		, fInterpreted(inInterpreted)
		, fOuter(inCaller ? inCaller->fOuter : &ioScratch.fOuter)
		, fOwnedScratch(inOwned ? &ioScratch : nullptr)
		, fScratch(&ioScratch)
		, fSlots(fScratch->fSlots)
		, fSlotCells(fSlots.data())
		, fSlotScopes(inMethod.fSlotScopes.data())
		, fTexts(fScratch->fTexts)
		, fRegisters(fScratch->fRegisters)
		, fDecoded(fScratch->fDecoded)
		, fLoops(fScratch->fLoops)
		, fNumbers(fScratch->fNumbers)
		, fCallResults(fScratch->fCallResults.data())
		, fYieldPacer(inCaller ? inCaller->fYieldPacer : &inInterpreted.GetYieldPacer())
	{
		// Slots bind to this run's tables; registers and texts were left undefined.
		std::fill(fSlots.begin(), fSlots.end(), nullptr);
		BindTables();
		if (inCaller) {
			// Its cells are the caller's, of a known size.
			fParameterCells = kDirectCallCells;
			fDirectCallsHere = true;
			fDepth = inCaller->fDepth + 1;
			// Nothing ran since the caller read it: the callee starts from its reading.
			fPrecisionKnown = inCaller->fPrecisionKnown;
			fPrecision = inCaller->fPrecision;
		} else {
			// The caller's cells are not resized while the method runs: their size is read once.
			if (ioRun.fParameters && *ioRun.fParameters)
				fParameterCells = GetMemHandleSize(reinterpret_cast<MemHandle>(ioRun.fParameters)) / int32_t(sizeof(LanguageValue));
			// Calls skip the general chain when it would come back to this context's runner.
			VDBLanguageContext* callee = fContext->GetHost() ? fContext->GetHost() : fContext;
			fDirectCallsHere = ioRun.fInterpreted == &inInterpreted && callee == &inInterpreted && ioRun.fFrame && GetProjectMethodRunner() == &RunProjectMethod;
			*fOuter = OutermostRun();
			fOuter->fCollator = ioRun.fContext->GetCollator();
			fOuter->fErrorsHere = GetEffectiveLanguageContext(fContext) == fErrorState;
		}
		fDirectCalls = fDirectCallsHere && !fMethod.fCalls.empty();
		fParameterHandle = ioRun.fParameters;
		fLastParameter = std::min<int32_t>(ioRun.fParameterCount, fParameterCells - 1);
	}

	bool HasError() const { return fErrorState->PeekOwnErrorCode() != 0; }
	void RaiseError(int16_t inNumber)
	{
		BindLine();
		RaiseLineError(inNumber, fRun.fTokens, &fRun);
	}
	// The current line's tokens into the run, for what reads them: the walk, errors, calls,
	// yields and the error method. The operations' own paths read none and do not bind.
	[[gnu::noinline]] void BindLine() { BindCurrentLine(); }
	// BindLine inline, for the paths that bind every time they run.
	[[gnu::always_inline]] void BindCurrentLine()
	{
		Materialize();
		fBindPending = false;
		const int32_t current = fRun.fLine;
		fRun.fTokens = fLineHandles[current - 1];
		fRun.fDecodedLine = &fDecoded[size_t(current - 1)];
		fRun.fReadOffset = fMethod.GetLine(current).fReadOffset;
	}

	// The variable of a slot, null while it does not exist. A record stays valid while its
	// table's generation is the same (a declaration, deletion or clearing moves it on).
	VQzVariable* Bind(uint16_t inSlot)
	{
		const uBYTE scope = fSlotScopes[inSlot];
		VQzVariables* table = fTables[scope];
		if (fGenerations[scope] != table->GetGeneration()) [[unlikely]] {
			for (size_t slot = 0; slot < fSlots.size(); ++slot)
				if (fMethod.GetSlotScope(slot) == scope)
					fSlots[slot] = nullptr;
			fGenerations[scope] = table->GetGeneration();
		}
		VQzVariable*& slot = fSlotCells[inSlot];
		if (!slot) [[unlikely]]
			slot = table->FindVariable(fOuter->fCollator, fMethod.GetSlotName(inSlot));
		return slot;
	}
	VQzVariables* TableOf(uint16_t inSlot) const { return fTables[fMethod.GetSlotScope(inSlot)]; }
	// A view of an operand; null when it must be read by the walk.
	const LanguageValue* View(const CompiledOperand& inOperand);
	bool ReadElement(const CompiledOperation& inOperation);
	bool Combine(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus);
	// Numbers and booleans only, in registers of their own; false when anything else is met
	// (the cell path then evaluates the expression again: it has no side effects).
	bool EvaluateNumbers(const CompiledExpression& inExpression, NumberValue& outValue);
	bool NumberOperand(const CompiledOperand& inOperand, NumberValue& outValue);
	bool CombineNumbers(NumberValue& ioTarget, const NumberValue& inOperand, uBYTE inOperator, bool inMinus);
	// The number path over the operations; with kCalls, calls are made with number arguments
	// (false after a call: fCallFailed when it left an error, else the walk goes on).
	template <bool kCalls>
	bool RunNumbers(const CompiledExpression& inExpression);
	// The same for an expression that fReals, on reals alone: false, with nothing written,
	// when an operand is anything else (before a call; after one, fMadeCalls tells).
	template <bool kCalls>
	bool RunReals(const CompiledExpression& inExpression, NumberValue& outValue);
	bool RealOperand(const CompiledOperand& inOperand, const double* inRegisters, double& outValue);
	// RunReals<false>, without the operation loop for the expressions of a shape.
	bool RunRealsAlone(const CompiledExpression& inExpression, NumberValue& outValue)
	{
		return inExpression.fShape == CompiledExpression::Shape::kGeneral ? RunReals<false>(inExpression, outValue) : RunRealShape(inExpression, outValue);
	}
	bool RunRealShape(const CompiledExpression& inExpression, NumberValue& outValue);
	// A comparison of two reals within the comparison precision.
	bool CompareReals(double inLeft, double inRight, uBYTE inOperator);
	bool CallWithNumbers(const CompiledOperation& inOperation);
	// A number into the line's variable or parameter as the walk stores it; false when the
	// walk must.
	bool StoreNumber(const CompiledLine& inLine, const NumberValue& inNumber);
	// A defined number into a parameter's cell as StoreNumber stores it.
	bool StoreNumberInParameter(LanguageValue& ioCell, const NumberValue& inNumber);
	double Precision()
	{
		if (!fPrecisionKnown) {
			fPrecision = GetOperatorComparisonPrecision(fContext);
			fPrecisionKnown = true;
		}
		return fPrecision;
	}
	// False when the line must run through the walk instead.
	bool Evaluate(const CompiledExpression& inExpression);
	// 1 true, 0 false, -1 not a boolean, -2 empty (ConditionOf of the walk).
	int Condition(const CompiledLine& inLine)
	{
		// Reals alone, inline: the usual loop and If conditions.
		LanguageValue& result = fRun.fResult;
		NumberValue number;
		const CompiledExpression::Shape shape = inLine.fValue.fShape;
		if (shape == CompiledExpression::Shape::kGeneral ? IsPlainKind(result.fKind) && RunReals<false>(inLine.fValue, number)
														 : shape != CompiledExpression::Shape::kNone && IsPlainKind(result.fKind) && RunRealShape(inLine.fValue, number)) {
			SetNumberCell(number, result);
			return number.fKind == lkBoolean ? (number.fBoolean ? 1 : 0) : -1;
		}
		BindLine();
		return Condition(inLine, fRun.fTokens, shape != CompiledExpression::Shape::kNone);
	}
	// A kIfParameter line whose parameter is a real, compared as Condition does it: true when
	// its If goes on to the next line, false when the line must run as an If.
	bool CompareParameter(const CompiledLine& inLine)
	{
		const CompiledOperation* operations = inLine.fValue.fOperations.data();
		const LanguageValue* cell = ParameterCell(operations[0].fOperand.fIndex);
		LanguageValue& result = fRun.fResult;
		if (!cell || cell->fKind != lkReal || !IsPlainKind(result.fKind))
			return false;
		const bool answer = CompareReals(CellGet<double>(cell, kValueOffset), fMethod.GetConstant(operations[1].fOperand.fIndex).fReal, operations[1].fOperator);
		result.fKind = lkBoolean;
		result.fMode = 0;
		result.fPayload[0] = answer ? 1 : 0;
		CheckStop();
		if (!answer)
			fNext = inLine.fJump;
		return true;
	}
	// The same for a line other than the current one (a Case branch, tested from its Case of);
	// inRealsTried: the reals alone were tried and did not take it.
	int Condition(const CompiledLine& inLine, MemHandle inTokens, bool inRealsTried = false);
	// Tests a Case of's branches from the one at inFrom; sets where the run goes, or the
	// failed branch and where the tests resume after the error method.
	void TestBranches(const CompiledLine& inCase, size_t inFrom);
	void ClearRegisters()
	{
		for (LanguageValue& cell : fRegisters)
			if (cell.fKind != lkUndefined)
				ClearLanguageValue(cell);
	}
	bool StoreLocal(const CompiledLine& inLine);
	bool StoreElement(const CompiledLine& inLine);
	bool AppendToLocal(const CompiledLine& inLine);
	// The variable an assignment's value is for while it is evaluated: a text the value began
	// as may grow in its buffer past the variable's characters (see AppendPastSharer).
	const LanguageValue* fAppendTarget = nullptr;
	void EndAppendTarget(uint16_t inSlot);
	bool UpdateNumber(const CompiledLine& inLine);
	// The cell of parameter N when the run has it; null otherwise.
	LanguageValue* ParameterCell(int32_t inNumber) const
	{
		if (inNumber > fLastParameter)
			return nullptr; // the handle may be null then
		LanguageValue* const cells = *fParameterHandle;
		return cells ? cells + inNumber : nullptr;
	}
	bool StoreParameter(const CompiledLine& inLine);
	// Moves ioValue into parameter N as the walk would; false when the walk must.
	bool StoreParameterValue(int32_t inNumber, LanguageValue& ioValue);
	// The kCall operation: false when it stops the evaluation, with fCallFailed set when the
	// call was made and left an error (the line then ends there, as in the walk).
	// inNumbers: the number paths made the arguments numbers, no kind to check. inReals: the
	// arguments as reals, not yet in the registers (a direct call takes them as they are).
	bool MakeCall(const CompiledOperation& inOperation, bool inNumbers = false, const double* inReals = nullptr);
	// The call run directly when the callee's compiled form runs here; false, with nothing
	// done, when it takes the general way. The arguments are inReals when given, else the
	// registers'.
	// The precision stays known when the callee left it as it read it and nothing ran since.
	bool DirectCall(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals);
	// What the pure frames of this run's method find for the call: the callee the usual way
	// found. Cooperative processes only (the sites are the method's).
	void NotePureCallSite(const CompiledOperation& inOperation, const VDBLanguageContext_interpreted::DirectCallTarget& inTarget, const VQzTokens& inCode, const CompiledMethod& inCallee)
	{
		if (fInterpreted.IsPreemptive())
			return;
		PureCallSite& site = fMethod.GetPureCallSites().fSites[inOperation.fOperand.fIndex];
		if (site.fCode != &inCode || site.fFormKey != inCode.GetCompiledForm() || site.fForm != &inCallee || site.fTarget.fStamp != inTarget.fStamp || site.fTarget.fDatabase != inTarget.fDatabase || site.fTarget.fDescriptor != inTarget.fDescriptor || site.fTarget.fMethod != inTarget.fMethod) {
			site.fTarget = inTarget;
			site.fCode = &inCode;
			site.fFormKey = inCode.GetCompiledForm();
			site.fForm = &inCallee;
			site.fCheckedIn = 0;
		}
	}
	// A pure callee's call on pure frames: true when it was made there (outCode set), false
	// when it must be made the usual way.
	[[gnu::noinline]] bool RunPure(const CompiledCall& inCall, const CompiledOperation& inOperation, const CompiledMethod& inCallee, const VQzTokens& inCode, VCodeDescriptor* inDescriptor, int32_t inMethodReference, const double* inReals, int16_t& outCode, bool& outGaveUpForStack);
	// The working state of a direct call's callee as DirectCall finds it, the slow way: the
	// call's cells made, the kept state searched for (or one taken from the method, into
	// outTaken), its line table and locals made. Null, with nothing kept, when one is missing.
	[[gnu::noinline]] CompiledRunScratch* PrepareCallee(const CompiledOperation& inOperation, const std::shared_ptr<const CompiledMethod>& inForm, const VQzTokens& inCode, std::unique_ptr<CompiledRunScratch>& outTaken);
	// A line whose expression holds calls: evaluated, then assigned or run as a call alone.
	[[gnu::always_inline]] void ExecuteWithCalls(const CompiledLine& inLine);
	// The rest of it, when the reals alone did not take the line (fMadeCalls tells whether
	// they made calls).
	[[gnu::noinline]] void ExecuteWithCallsOtherwise(const CompiledLine& inLine);
	// The token walk over a line, taking the results of the calls already made.
	void WalkWithCalls(MemHandle inTokens, LanguageValue* outResult)
	{
		fRun.fMadeCalls = fMadeCalls > 0 ? fCallResults : nullptr;
		fRun.fMadeCallCount = fMadeCalls;
		fPrecisionKnown = false;
		EvaluateCondition(fRun, inTokens, outResult == nullptr, outResult);
		fRun.fMadeCalls = nullptr;
		fRun.fMadeCallCount = 0;
		EndCalls();
	}
	// Forgets the line's calls and their results.
	void EndCalls()
	{
		for (int32_t i = 0; i < fMadeCalls; ++i)
			if (IsPlainKind(fCallResults[i].fKind))
				fCallResults[i].fKind = lkUndefined;
			else
				ClearLanguageValue(fCallResults[i]);
		fMadeCalls = 0;
		fCallFailed = false;
	}
	void WalkLine()
	{
		BindLine();
		fPrecisionKnown = false; // the line may run a command that sets it
		EvaluateCondition(fRun, fRun.fTokens, true, nullptr);
	}
	// A line of a call whose binding was put off (fBindPending) bound now, for what reads it.
	void EnsureBound()
	{
		if (fBindPending)
			BindLine();
	}
	// What CheckStopAfterStatement does, inline. A run not made honours the abort flag and the
	// nearest made frame's request.
	void CheckStop()
	{
		if (fErrorState->PeekOwnAborting() || (fStopFrame && fStopFrame->IsStopRequested())) [[unlikely]]
			Stop();
	}
	[[gnu::noinline, gnu::cold]] void Stop()
	{
		Materialize();
		CheckStopAfterStatement(fRun);
		fPrecisionKnown = false; // the debugger may have run commands
	}
	void Execute(const CompiledLine& inLine, int32_t inCurrent); // inCurrent: fRun.fLine
	void DoFor(const CompiledLine& inLine);
	void DoEndFor();
	void DoForEach(const CompiledLine& inLine);
	void DoEndForEach();
	// The For each step's assignment of a value to a bound loop variable, as ExecuteTokens
	// with the For each flags does it; the walk's assignment for what it does not take.
	int32_t AssignForEachValue(uint16_t inSlot, const ForEachLoop& inLoop, LanguageValue& ioValue);
	// Hands the rest of the run over to the token walk from the current line.
	void HandOver();
	bool PopLoop()
	{
		if (fLoops.empty()) {
			fNext = 0;
			return false;
		}
		return true;
	}

public:
	// Frames made only when looked at. A direct call runs its callee "lean": without the frame,
	// the state's frame fields, the stack entry, the caller frame's current tokens and the
	// running frame that the general chain makes. Whatever looks at them (the walk, errors, the
	// error method, calls the general way, yields, stops, the after-call checks) first calls
	// Materialize(), which makes them for the chain of runs not yet made, outermost first,
	// exactly as the call would have. That equals what the call would have recorded because,
	// between a call and its materialization, only compiled operations of the lean kinds ran
	// and they change nothing a frame or entry records (form object, table, caller value, the
	// caller's line, the running frame): each path that could goes through Materialize().
	// Entry serials are drawn at materialization, so they still increase along the chain.
	void Materialize()
	{
		if (!fMade) [[unlikely]]
			MaterializeChain();
	}
	bool IsMade() const { return fMade; }

private:
	[[gnu::noinline, gnu::cold]] void MaterializeChain();
	friend class PureRun;
	// MaterializeChain's step for one run whose caller is made.
	void MakeFrame();

	MethodExecState& fRun;
	calcblock* fFrame; // the run's state's once it is made (null before)
	calcblock* fStopFrame; // the nearest made frame: the run's own once it is made
	CompiledRun* fCaller; // the run that called this one directly (null: none)
	bool fMade; // whether the run's frame, entry and state are made
	// The current line's binding put off by a line of calls until something reads it.
	bool fBindPending = false;
	DirectFrame fDirectFrame; // what a run called directly makes, kept for its next call
	VCodeDescriptor* fDescriptor = nullptr; // for its stack entry
	const CompiledMethod& fMethod;
	VDBLanguageContext* fContext;
	// Where the process's error code and abort flag are read (PeekLanguageErrorCode's context).
	const VDBLanguageContext* fErrorState;
	VDBLanguageContext_interpreted& fInterpreted;
	OutermostRun* fOuter; // the outermost run's (this run's when it is that one)
	// The local, process and interprocess tables (RunCompiledMethod makes sure the scopes the
	// method's slots use have one) and their generations when the slots were bound.
	VQzVariables* fTables[3] = { nullptr, nullptr, nullptr };
	uint32_t fGenerations[3] = { 0, 0, 0 };
	std::unique_ptr<CompiledRunScratch> fOwnedScratch; // the outermost run's, taken from the method
	CompiledRunScratch* fScratch;
	std::vector<VQzVariable*>& fSlots;
	VQzVariable** fSlotCells; // fSlots' (not resized while the run lasts)
	const uBYTE* fSlotScopes; // the method's
	std::vector<LanguageValue>& fTexts;
	bool fTextsTaken = false; // whether fTexts holds any to clear
	std::vector<LanguageValue>& fRegisters;
	// Whether the cell paths wrote registers (Evaluate, CallWithNumbers, the general call):
	// the run's end clears them only then, the number paths keeping theirs apart.
	bool fRegistersUsed = false;
	std::vector<DecodedTokens>& fDecoded;
	std::vector<RunLoop>& fLoops;
	const MemHandle* fLineHandles = nullptr; // the run's line buffers, fixed while it runs
	int32_t fNext = 0;
	int32_t fFailedLine = 0; // a Case branch that failed: the line the error method is shown
	size_t fResumeBranch = 0; // 1 + the index of the branch its tests resume at; 0: none
	bool fHandedOver = false;
	bool fPrecisionKnown = false;
	double fPrecision = 0;
	NumberValue* fNumbers; // the scratch's
	LanguageValue* fCallResults; // the scratch's
	int32_t fParameterCells = 0; // in the run's parameter handle, $0 included
	// The run's parameters (fixed while it runs) and the last one it has a cell for (-1: none).
	LanguageValue** fParameterHandle = nullptr;
	int32_t fLastParameter = -1;
	int32_t fMadeCalls = 0; // the calls of the current line made so far
	bool fCallFailed = false;
	// Whether calls may run directly in this run's context, and whether this method's do.
	bool fDirectCallsHere = false;
	bool fDirectCalls = false;
	int32_t fDepth = 0; // of direct calls from the run that was not called directly
	VYieldPacer* fYieldPacer; // the process's: calls do not yield at their first line
};

} // namespace

namespace {

// --- Pure frames
//
// Direct calls of pure methods (CompiledMethod::fPure) run on small frames of their own: the
// parameters as reals, the current line, and the callee's code, descriptor and form as the
// usual way last found them for the call. Such a method changes nothing but its parameters,
// so a run on pure frames that meets what it does not take (a callee that is not pure, a
// value that is not a real, a callee the usual way has not found yet or that changed, too
// little stack, an abort) gives up, and the outermost call is made again the usual way,
// which does everything the frames would have done. Yields are taken as the usual way takes
// them; when something else may look at the process, the frames are made as the usual way
// makes a chain of direct calls (MaterializeChain): a frame, state, stack entry and
// parameter cells each, kept until the call returns.

[[gnu::always_inline]] inline const std::shared_ptr<const CompiledMethod>& CompiledFormOf(const VQzTokens& inCode);

// What a pure frame makes once something looks at it.
struct PureMade {
	MethodExecState fState;
	DirectFrame fDirect; // its frame, held code, and what it swapped out
	MemHandle fCells = nullptr; // its parameter cells
	MemHandle fLines = nullptr; // its line table
	VQzVariables* fLocals = nullptr; // empty: the method has none
	calcblock* fCallerFrame = nullptr;
	VRefPtr<VCodeDescriptor> fHeldDescriptor;

	~PureMade()
	{
		DisposeMemHandle(fCells);
		DisposeMemHandle(fLines);
		if (fLocals)
			fLocals->Release();
	}
};

struct PureFrame {
	const CompiledMethod* fMethod = nullptr;
	const VQzTokens* fCode = nullptr; // held by the database, or by fMade
	VCodeDescriptor* fDescriptor = nullptr;
	int32_t fMethodReference = 0;
	PureFrame* fCaller = nullptr; // null: called by the usual run
	int32_t fLine = 0;
	int32_t fCount = 0; // arguments
	uint32_t fDefined = 0; // bit n: $n holds a real
	const calcblock* fStopFrame = nullptr; // the nearest made frame's
	PureMade* fMade = nullptr; // owned, from Make to Unmake
	double fCells[kDirectCallCells]; // $0 first
};

class PureRun {
public:
	PureRun(CompiledRun& ioCaller, double inPrecision)
		: fCaller(ioCaller)
		, fOuter(*ioCaller.fOuter)
		, fPacer(*ioCaller.fYieldPacer)
		, fErrorState(ioCaller.fErrorState)
		, fPrecision(inPrecision)
	{}

	// Runs the callee on a pure frame; false when the run gave up (fRefuse: for good).
	bool RunOutermost(const CompiledMethod& inCallee, const VQzTokens& inCode, VCodeDescriptor* inDescriptor, int32_t inMethodReference, const double* inArguments, int32_t inCount, double& outResult)
	{
		PureFrame frame;
		frame.fMethod = &inCallee;
		frame.fCode = &inCode;
		frame.fDescriptor = inDescriptor;
		frame.fMethodReference = inMethodReference;
		frame.fStopFrame = fCaller.fStopFrame;
		return RunCall(frame, inArguments, inCount, outResult);
	}

	bool fRefuse = false;
	bool fStackShort = false; // the stack ran short: the calls under the usual way's go on so
	bool fYielded = false; // the precision may have changed

private:
	// Inline: a call runs in the expression that makes it, one function a call.
	[[gnu::always_inline]] inline bool RunCall(PureFrame& ioFrame, const double* inArguments, int32_t inCount, double& outResult);
	[[gnu::always_inline]] inline bool RunLines(PureFrame& ioFrame);
	// A line's expression into a real, or its comparison into a boolean.
	bool Evaluate(PureFrame& ioFrame, const std::vector<PureOperation>& inSteps, double& outReal, bool& outBoolean);
	[[gnu::always_inline]] inline bool Call(PureFrame& ioCaller, const PureOperation& inStep, const double* inArguments, int32_t inCount, double& outResult);
	// What a call step does with its result.
	static void Then(const PureOperation& inStep, double inResult, double* ioRegisters, double* ioResults)
	{
		switch (inStep.fThen) {
			case PureOperation::Then::kKeep: ioResults[inStep.fResult] = inResult; return;
			case PureOperation::Then::kLoad: ioRegisters[inStep.fThenTarget] = inResult; return;
			case PureOperation::Then::kCombine: operators::CombineReals(ioRegisters[inStep.fThenTarget], inResult, inStep.fThenOperator, nullptr); return;
		}
	}
	bool Yield(PureFrame& ioFrame);
	// What CheckStop looks at, inline: true to give up (the usual way then stops).
	bool StopDue(const PureFrame& inFrame) const
	{
		return fErrorState->PeekOwnAborting() || (inFrame.fStopFrame && inFrame.fStopFrame->IsStopRequested());
	}
	static void MakeChain(void* inRun) { static_cast<PureRun*>(inRun)->MakeChain(); }
	[[gnu::noinline, gnu::cold]] void MakeChain();
	void Make(PureFrame& ioFrame);
	[[gnu::noinline, gnu::cold]] void Unmake(PureFrame& ioFrame);

	// Between two yields, nothing runs in the process but the frames: a call site found to
	// hold once holds for the rest of the stretch (another thread's change of a method is
	// seen from the next stretch on). Stretches are numbered anew for each run and yield.
	static uint64_t NewStretch()
	{
		static uint64_t sStretches = 0; // main thread only
		return ++sStretches;
	}
	// Whether what the usual way found for the call still holds.
	bool CheckSite(const PureFrame& inCaller, uint16_t inIndex, PureCallSite& ioSite, ptrdiff_t inFreeStack);
	// The site given the method's code as it is now, the callers' frames made (holding their
	// code); false when there is none.
	[[gnu::noinline, gnu::cold]] bool TakeNewCode(const PureFrame& inCaller, VQzDatabase& inDatabase, int32_t inMethodReference, PureCallSite& ioSite);

	CompiledRun& fCaller;
	OutermostRun& fOuter;
	VYieldPacer& fPacer;
	const VDBLanguageContext* fErrorState;
	double fPrecision;
	PureFrame* fDeepest = nullptr; // the frame at a yield
	uint64_t fStretch = NewStretch();
};

inline bool PureRun::RunCall(PureFrame& ioFrame, const double* inArguments, int32_t inCount, double& outResult)
{
	ioFrame.fCount = inCount;
	ioFrame.fDefined = ((2u << inCount) - 1) & ~1u;
	for (int32_t i = 0; i < inCount; ++i)
		ioFrame.fCells[i + 1] = inArguments[i];
	bool done = RunLines(ioFrame);
	// Errors put off by what ran at a yield are flushed in the callee's frame: the usual way.
	if (fYielded && done && fOuter.fEffective->HasOwnDeferredErrors()) [[unlikely]]
		done = false;
	if (ioFrame.fMade) [[unlikely]]
		Unmake(ioFrame);
	if (done && !(ioFrame.fDefined & 1u)) {
		fRefuse = true; // $0 left undefined
		done = false;
	}
	outResult = ioFrame.fCells[0];
	return done;
}

inline bool PureRun::RunLines(PureFrame& ioFrame)
{
	const CompiledMethod& method = *ioFrame.fMethod;
	const PureLine* const lines = method.fPureLines.data();
	const uint32_t count = method.fPureLineCount;
	int32_t current = 1;
	sLONG steps = 1; // the line's and those passed on the way to it
	// fLine is the frame's line for what makes it: set at a yield and before a line's calls.
	// A pure line is short: its yield needs no clock.
	while (uint32_t(current - 1) < count) {
		if (fPacer.DueByCount(steps)) [[unlikely]] {
			ioFrame.fLine = current;
			if (!Yield(ioFrame))
				return false;
		}
		if (ioFrame.fMade) [[unlikely]]
			ioFrame.fMade->fDirect.fFrame->SetStopRequested(false);
		const PureLine& line = lines[current - 1];
		double real;
		bool answer;
		switch (line.fKind) {
			case CompiledLineKind::kNothing:
				steps = 1 + line.fNextSkipped;
				current = line.fNext;
				continue;
			case CompiledLineKind::kElse:
				steps = 1 + line.fJumpSkipped;
				current = line.fJumpTarget;
				continue;
			case CompiledLineKind::kIfParameter:
				// A parameter compared with a constant, without the operation loop.
				if (!(ioFrame.fDefined & (1u << line.fParameter))) [[unlikely]] {
					fRefuse = true; // not a real
					return false;
				}
				answer = operators::CompareReals(ioFrame.fCells[line.fParameter], line.fConstant, line.fOperator, fPrecision);
				if (StopDue(ioFrame))
					return false;
				steps = 1 + (answer ? line.fNextSkipped : line.fJumpSkipped);
				current = answer ? line.fNext : line.fJumpTarget;
				continue;
			case CompiledLineKind::kIf:
				ioFrame.fLine = current;
				if (!Evaluate(ioFrame, line.fSteps, real, answer) || StopDue(ioFrame))
					return false;
				steps = 1 + (answer ? line.fNextSkipped : line.fJumpSkipped);
				current = answer ? line.fNext : line.fJumpTarget;
				continue;
			case CompiledLineKind::kAssignParameter:
				if (line.fOneStep) {
					const PureOperation& step = line.fSteps[0];
					if (step.fStep == PureStep::kLoadConstant) {
						real = step.fConstant;
					} else {
						if (!(ioFrame.fDefined & (1u << step.fParameter))) [[unlikely]] {
							fRefuse = true; // not a real
							return false;
						}
						real = ioFrame.fCells[step.fParameter];
						if (step.fStep == PureStep::kParameterWithConstant)
							operators::CombineReals(real, step.fConstant, step.fOperator, &step.fNearest);
					}
				} else {
					ioFrame.fLine = current;
					if (!Evaluate(ioFrame, line.fSteps, real, answer))
						return false;
				}
				if (line.fParameter > ioFrame.fCount) [[unlikely]] {
					fRefuse = true; // a parameter the call has no cell for
					return false;
				}
				ioFrame.fCells[line.fParameter] = real;
				ioFrame.fDefined |= 1u << line.fParameter;
				if (StopDue(ioFrame))
					return false;
				steps = 1 + line.fNextSkipped;
				current = line.fNext;
				continue;
			default:
				__builtin_unreachable(); // a pure method has no other kind
		}
	}
	// The lines passed at the end count toward the next yield.
	if (steps > 1)
		fPacer.Count(steps - 1);
	return true;
}

bool PureRun::Evaluate(PureFrame& ioFrame, const std::vector<PureOperation>& inSteps, double& outReal, bool& outBoolean)
{
	double registers[kMaxRegisters];
	double results[kMaxLineCalls];
	// A parameter's number is within the cells (IsPure).
	auto parameter = [&](uint8_t inNumber, double& outValue) {
		if (!(ioFrame.fDefined & (1u << inNumber))) [[unlikely]] {
			fRefuse = true; // not a real
			return false;
		}
		outValue = ioFrame.fCells[inNumber];
		return true;
	};
	for (const PureOperation& step : inSteps) {
		double b;
		const int32_t* nearest = nullptr;
		switch (step.fStep) {
			case PureStep::kCallParameterWithConstant: {
				double argument;
				if (!parameter(step.fParameter, argument))
					return false;
				operators::CombineReals(argument, step.fConstant, step.fOperator, &step.fNearest);
				double result;
				if (!Call(ioFrame, step, &argument, 1, result))
					return false;
				Then(step, result, registers, results);
				continue;
			}
			case PureStep::kCall: {
				double result;
				if (!Call(ioFrame, step, registers + step.fTarget, step.fOperator, result))
					return false;
				Then(step, result, registers, results);
				continue;
			}
			case PureStep::kParameterWithConstant: {
				double& a = registers[step.fTarget];
				if (!parameter(step.fParameter, a))
					return false;
				operators::CombineReals(a, step.fConstant, step.fOperator, &step.fNearest);
				continue;
			}
			case PureStep::kLoadParameter:
				if (!parameter(step.fParameter, registers[step.fTarget]))
					return false;
				continue;
			case PureStep::kLoadConstant:
				registers[step.fTarget] = step.fConstant;
				continue;
			case PureStep::kLoadRegister:
				registers[step.fTarget] = registers[step.fIndex];
				continue;
			case PureStep::kLoadResult:
				registers[step.fTarget] = results[step.fIndex];
				continue;
			case PureStep::kCombineParameter:
				if (!parameter(step.fParameter, b))
					return false;
				break;
			case PureStep::kCombineConstant:
				b = step.fConstant;
				nearest = &step.fNearest;
				break;
			case PureStep::kCombineRegister:
				b = registers[step.fIndex];
				break;
			case PureStep::kCombineResult:
				b = results[step.fIndex];
				break;
			default:
				__builtin_unreachable();
		}
		double& a = registers[step.fTarget];
		if (operators::CombineReals(a, b, step.fOperator, nearest))
			continue;
		outBoolean = operators::CompareReals(a, b, step.fOperator, fPrecision);
		return true;
	}
	outReal = registers[0];
	return true;
}

inline bool PureRun::Call(PureFrame& ioCaller, const PureOperation& inStep, const double* inArguments, int32_t inCount, double& outResult)
{
	const uint16_t index = inStep.fIndex;
	PureCallSite& site = *inStep.fSite;
	const char* stackTop = static_cast<const char*>(__builtin_frame_address(0));
	if (stackTop - fOuter.fStackBottom < kMinimumStackForMethod) {
		fStackShort = true;
		return false;
	}
	if (site.fCheckedIn != fStretch && !CheckSite(ioCaller, index, site, stackTop - fOuter.fStackBottom))
		return false;
	PureFrame frame;
	frame.fMethod = site.fForm;
	frame.fCode = site.fCode;
	frame.fDescriptor = site.fDescriptor;
	frame.fMethodReference = site.fMethodReference;
	frame.fCaller = &ioCaller;
	frame.fStopFrame = ioCaller.fStopFrame;
	return RunCall(frame, inArguments, inCount, outResult);
}

bool PureRun::CheckSite(const PureFrame& inCaller, uint16_t inIndex, PureCallSite& ioSite, ptrdiff_t inFreeStack)
{
	if (!ioSite.fForm || !fCaller.fInterpreted.FindDirectCallTarget(inCaller.fMethod->fCalls[inIndex]->fName, ioSite.fTarget, inFreeStack))
		return false; // the usual way finds it, or raises what it must
	VCodeDescriptor* descriptor = ioSite.fTarget.fDescriptor.Get();
	VQzDatabase* database = descriptor->GetDatabase();
	const int32_t methodReference = descriptor->GetCodeResourceID();
	if (!database)
		return false;
	// Code replaced at a yield: the frames running go on with their own, as the walk's do,
	// and the call takes the new code (before any yield, giving up changes nothing).
	if ((!database->IsMethodCodeCurrent(methodReference, ioSite.fCode) || ioSite.fCode->GetCompiledForm() != ioSite.fFormKey) && !(fYielded && TakeNewCode(inCaller, *database, methodReference, ioSite)))
		return false;
	if (!ioSite.fForm->fPure || ioSite.fForm->fPureRefused) {
		fRefuse = true;
		return false;
	}
	ioSite.fDescriptor = descriptor;
	ioSite.fMethodReference = methodReference;
	ioSite.fCheckedIn = fStretch;
	return true;
}

bool PureRun::TakeNewCode(const PureFrame& inCaller, VQzDatabase& inDatabase, int32_t inMethodReference, PureCallSite& ioSite)
{
	// Reading code may drop what the database held: the frames hold their own first.
	fDeepest = const_cast<PureFrame*>(&inCaller);
	MakeChain();
	sWORD error = 0;
	VRefPtr<const VQzTokens> code(inDatabase.RetainMethodCode(inMethodReference, &error), false);
	if (!code || !inDatabase.IsMethodCodeCurrent(inMethodReference, code.Get()))
		return false;
	const std::shared_ptr<const CompiledMethod>& form = CompiledFormOf(*code);
	if (!form)
		return false;
	// Held by the database while it is current, as the site's code always is.
	ioSite.fCode = code.Get();
	ioSite.fFormKey = code->GetCompiledForm();
	ioSite.fForm = form.get();
	return true;
}

bool PureRun::Yield(PureFrame& ioFrame)
{
	fDeepest = &ioFrame;
	fCaller.fContext->YieldPoint(&PureRun::MakeChain, this);
	fYielded = true;
	fStretch = NewStretch();
	fPrecision = GetOperatorComparisonPrecision(fCaller.fContext); // what ran may have set it
	return fErrorState->PeekOwnErrorCode() == 0 && !fErrorState->PeekOwnAborting();
}

void PureRun::MakeChain()
{
	// The usual runs first, with the line of the call bound.
	fCaller.EnsureBound();
	fCaller.Materialize();
	std::vector<PureFrame*> chain;
	for (PureFrame* frame = fDeepest; frame; frame = frame->fCaller)
		chain.push_back(frame);
	for (auto frame = chain.rbegin(); frame != chain.rend(); ++frame) {
		PureFrame& each = **frame;
		if (!each.fMade) {
			Make(each);
		} else {
			// Made at an earlier yield: its state shows the line it is at now.
			MethodExecState& state = each.fMade->fState;
			state.fLine = each.fLine;
			state.fTokens = each.fCode->GetBuffer(each.fLine);
			state.fReadOffset = each.fMethod->GetLine(each.fLine).fReadOffset;
		}
	}
}

// What MakeFrame makes for a run called directly, for a pure frame whose caller is made.
void PureRun::Make(PureFrame& ioFrame)
{
	auto made = std::make_unique<PureMade>();
	PureMade& m = *made;
	const VQzTokens& code = *ioFrame.fCode;
	const int32_t lines = code.GetCount();
	m.fHeldDescriptor = VRefPtr<VCodeDescriptor>(ioFrame.fDescriptor);
	m.fCells = NewMemHandle(kDirectCallCells * int32_t(sizeof(LanguageValue)));
	m.fLines = NewMemHandle(lines * int32_t(sizeof(MemHandle)));
	m.fLocals = new VQzVariables(true);
	if (!m.fCells || !m.fLines)
		throw std::bad_alloc();
	std::memcpy(*m.fLines, code.GetBuffers(), size_t(lines) * sizeof(MemHandle));
	auto* cells = reinterpret_cast<LanguageValue*>(*m.fCells);
	for (int32_t i = 0; i < kDirectCallCells; ++i) {
		cells[i].fKind = lkUndefined;
		cells[i].fMode = 0;
		if (i <= ioFrame.fCount && (ioFrame.fDefined & (1u << i)))
			operators::SetReal(cells[i], ioFrame.fCells[i]);
	}
	MethodExecState& state = m.fState;
	state.fContext = &fCaller.fInterpreted;
	state.fInterpreted = &fCaller.fInterpreted;
	state.fLines = m.fLines;
	state.fLineCount = lines;
	state.fLine = ioFrame.fLine;
	state.fTokens = code.GetBuffer(ioFrame.fLine);
	state.fReadOffset = ioFrame.fMethod->GetLine(ioFrame.fLine).fReadOffset;
	state.fMethodReference = ioFrame.fMethodReference;
	state.fCode = &code;
	state.fParameters = reinterpret_cast<LanguageValue**>(m.fCells);
	state.fParameterCount = int16_t(ioFrame.fCount);
	state.fLocals = m.fLocals;
	// Called from the caller's frame and state, from the line it calls on.
	const MethodExecState* from = &fCaller.fRun;
	MemHandle callerTokens = fCaller.fRun.fTokens;
	m.fCallerFrame = fCaller.fFrame;
	if (PureFrame* caller = ioFrame.fCaller) {
		m.fCallerFrame = &*caller->fMade->fDirect.fFrame;
		from = &caller->fMade->fState;
		callerTokens = caller->fCode->GetBuffer(caller->fLine);
	}
	calcblock& frame = MakeCalledFrame(m.fDirect, state, *from, *m.fCallerFrame, callerTokens, fCaller.fInterpreted, fOuter, ioFrame.fDescriptor);
	ioFrame.fStopFrame = &frame;
	ioFrame.fMade = made.release();
}

// What a direct call undoes when its run was made.
void PureRun::Unmake(PureFrame& ioFrame)
{
	PureMade& m = *ioFrame.fMade;
	VDBLanguageContext* const effective = fOuter.fEffective;
	effective->SwapOwnRunningFrame(m.fDirect.fPreviousFrame);
	fOuter.fStack->Pop();
	m.fCallerFrame->SwapCurrentTokens(m.fDirect.fCallerTokens);
	delete ioFrame.fMade;
	ioFrame.fMade = nullptr;
}

} // namespace

CompiledRunScratch::~CompiledRunScratch()
{
	delete fDirectRun;
	DisposeMemHandle(fCallCells);
	DisposeMemHandle(fLineTable);
	if (fLocals)
		fLocals->Release();
}

namespace {

// "$a{index}:=value" as the walk writes it, in the array's own cell; false, nothing changed
// nor raised, for what the walk refuses or converts (then the walk runs the line): another
// kind of value than the array holds, an index out of range or not a number, no array.
bool CompiledRun::StoreElement(const CompiledLine& inLine)
{
	// A command that failed ends the line with its error, as in the walk.
	auto failedCall = [&] {
		ClearRegisters();
		const bool failed = fCallFailed;
		if (failed)
			EndCalls();
		return failed;
	};
	int32_t position = -1;
	const bool evaluated = Evaluate(inLine.fEnd);
	if (!evaluated)
		return failedCall();
	const bool indexed = IsNumericValueKind(fRegisters[0].fKind) && LanguageValueToLong(fRegisters[0], &position, false);
	ClearRegisters();
	if (!indexed || position < 0)
		return false;
	VQzVariable* variable = Bind(inLine.fSlot);
	if (!variable)
		return false;
	if (!Evaluate(inLine.fValue))
		return failedCall();
	LanguageValue& array = variable->GetRecord().fCell;
	const uBYTE valueKind = fRegisters[0].fKind;
	bool fits;
	switch (array.fKind) {
		case lkRealArray:
		case lkLongArray:
		case lkIntegerArray: fits = valueKind == lkReal || valueKind == lkLongInteger; break;
		case lkUnicodeTextArray:
		case lkTextArray: fits = valueKind == lkUnicodeText || valueKind == lkTextHandle; break;
		case lkBooleanArray: fits = valueKind == lkBoolean; break;
		case lkDateArray: fits = valueKind == lkDate; break;
		default: fits = false; break;
	}
	if (!fits || position > GetArrayCount(array)) {
		ClearRegisters();
		return false;
	}
	const bool set = SetArrayElementValue(array, position, -1, fRegisters[0], fRun.fFrame);
	ClearRegisters();
	EndCalls();
	return set || HasError();
}

// The element an index register designates, read as the walk reads $a{i}; false, nothing
// raised, for what the walk refuses (no array, an index out of range or not a number) or
// reads otherwise (blobs, rows of two-dimensional arrays): the walk then reads the line.
bool CompiledRun::ReadElement(const CompiledOperation& inOperation)
{
	LanguageValue& index = fRegisters[inOperation.fTarget];
	int32_t position = -1;
	if (!IsNumericValueKind(index.fKind) || !LanguageValueToLong(index, &position, false) || position < 0)
		return false;
	const VQzVariable* variable = Bind(inOperation.fOperand.fIndex);
	const LanguageValue* array = variable ? &variable->GetCell() : nullptr;
	if (!array || !IsArrayKind(array->fKind) || array->fKind == lkTwoDimArray || position > GetArrayCount(*array))
		return false;
	ClearLanguageValue(index);
	return GetArrayElementValue(*array, position, -1, index, nullptr);
}

const LanguageValue* CompiledRun::View(const CompiledOperand& inOperand)
{
	const LanguageValue* value = nullptr;
	switch (inOperand.fSource) {
		case CompiledSource::kRegister:
			return &fRegisters[inOperand.fIndex];
		case CompiledSource::kVariable: {
			static const LanguageValue kUndefinedCell{ lkUndefined, 0, {} };
			VQzVariable* variable = Bind(inOperand.fIndex);
			value = variable ? &variable->GetCell() : &kUndefinedCell;
			break;
		}
		case CompiledSource::kConstant: {
			const CompiledConstant& constant = fMethod.GetConstant(inOperand.fIndex);
			if (!constant.IsText())
				return &constant.fValue;
			LanguageValue& text = fTexts[inOperand.fIndex];
			if (text.fKind == lkUndefined) {
				const VString& shared = fInterpreted.GetTokenStrings().GetString(constant.fPascal.data());
				if (shared.IsEmpty() && constant.fPascal[0] != 0)
					return nullptr;
				text.fMode = 0;
				SetLanguageValueFromString(shared, text);
				fTextsTaken = true;
			}
			return &text;
		}
		case CompiledSource::kParameter: {
			static const LanguageValue kUndefinedCell{ lkUndefined, 0, {} };
			value = ParameterCell(inOperand.fIndex);
			if (!value)
				return &kUndefinedCell;
			break;
		}
		case CompiledSource::kCallResult:
			value = &fCallResults[inOperand.fIndex];
			break;
	}
	switch (value->fKind) {
		case lkReal:
		case lkLongInteger:
		case lkBoolean:
		case lkUnicodeText:
		case lkUndefined:
		case lkDate:
		case lkTime:
			return value;
		default:
			return nullptr;
	}
}

// The token walk's combination of an operand into the value so far.
bool CompiledRun::Combine(LanguageValue& ioAccumulated, const LanguageValue& inOperand, uBYTE inOperator, bool inMinus)
{
	uBYTE left = ioAccumulated.fKind;
	uBYTE right = inOperand.fKind;
	if (left == lkUndefined && inOperator == OpMultiply && !inMinus) {
		// The first operand: the walk moves its own copy over.
		if (right == lkUnicodeText) {
			ioAccumulated.fKind = lkUnicodeText;
			ioAccumulated.fMode = 0;
			VInlineString::InitCopy(CellBytes(ioAccumulated) + kInlineStringOffset, CellBytes(inOperand) + kInlineStringOffset);
		} else {
			std::memcpy(&ioAccumulated, &inOperand, 16);
			ioAccumulated.fMode = 0;
		}
		return true;
	}
	if ((left == lkReal || left == lkLongInteger) && (right == lkReal || right == lkLongInteger) && !(left == lkLongInteger && right == lkLongInteger)) {
		double a = left == lkReal ? CellGet<double>(&ioAccumulated, kValueOffset) : double(CellGet<int32_t>(&ioAccumulated, kValueOffset));
		double b = right == lkReal ? CellGet<double>(&inOperand, kValueOffset) : double(CellGet<int32_t>(&inOperand, kValueOffset));
		if (inMinus)
			b = right == lkReal ? -b : double(int32_t(0u - uint32_t(CellGet<int32_t>(&inOperand, kValueOffset))));
		if (operators::CombineReals(a, b, inOperator)) {
			operators::SetReal(ioAccumulated, a);
			return true;
		}
		if (operators::IsComparisonOperator(inOperator)) {
			operators::SetBoolean(ioAccumulated, operators::CompareReals(a, b, inOperator, Precision()));
			return true;
		}
	} else if (left == lkLongInteger && right == lkLongInteger) {
		int32_t a = CellGet<int32_t>(&ioAccumulated, kValueOffset);
		int32_t b = CellGet<int32_t>(&inOperand, kValueOffset);
		if (inMinus)
			b = int32_t(0u - uint32_t(b));
		if (operators::CombineLongs(a, b, inOperator)) {
			operators::SetLong(ioAccumulated, a);
			return true;
		}
		if (operators::IsComparisonOperator(inOperator)) {
			operators::SetBoolean(ioAccumulated, operators::CompareOrdered(a, b, inOperator));
			return true;
		}
	} else if (left == lkUnicodeText && right == lkUnicodeText && inOperator == OpPlus && !inMinus) {
		if (fAppendTarget && VInlineString::AppendPastSharer(CellBytes(ioAccumulated) + kInlineStringOffset, CellBytes(*fAppendTarget) + kInlineStringOffset, VInlineString::View(CellBytes(inOperand) + kInlineStringOffset)))
			return true;
		// The value so far is this run's own: extended in place when its buffer is not shared.
		VString text;
		VInlineString::GetString(CellBytes(ioAccumulated) + kInlineStringOffset, text);
		VInlineString::Release(CellBytes(ioAccumulated) + kInlineStringOffset);
		try {
			AppendView(text, CellBytes(inOperand) + kInlineStringOffset);
		} catch (const std::bad_alloc&) {
			ioAccumulated.fKind = lkUndefined;
			return false;
		}
		VInlineString::InitFromString(CellBytes(ioAccumulated) + kInlineStringOffset, text);
		return true;
	}
	// Every other pair: the general operator on a copy of the operand (it may change it).
	LanguageValue right2{ lkUndefined, 0, {} };
	if (!AssignLanguageValue(inOperand, right2)) {
		ClearLanguageValue(right2);
		return false;
	}
	LanguageValue result{ lkUndefined, 0, {} };
	int16_t error = ApplyOperator(ioAccumulated, right2, inOperator, result, inMinus, fContext);
	ClearLanguageValue(right2);
	if (error != 0) {
		ClearLanguageValue(result);
		return false;
	}
	ClearLanguageValue(ioAccumulated);
	CopyLanguageValue(result, ioAccumulated);
	return true;
}

void SetNumberCell(const NumberValue& inValue, LanguageValue& outCell)
{
	outCell.fKind = inValue.fKind;
	outCell.fMode = 0;
	switch (inValue.fKind) {
		case lkReal: CellSet<double>(&outCell, kValueOffset, inValue.fReal); break;
		case lkLongInteger: CellSet<int32_t>(&outCell, kValueOffset, inValue.fLong); break;
		case lkBoolean: outCell.fPayload[0] = inValue.fBoolean ? 1 : 0; break;
		default: break;
	}
}

// A cell's number or boolean (or nothing); false for any other kind.
[[gnu::always_inline]] inline bool NumberOfCell(const LanguageValue& inCell, NumberValue& outValue)
{
	outValue.fKind = inCell.fKind;
	switch (inCell.fKind) {
		case lkReal: outValue.fReal = CellGet<double>(&inCell, kValueOffset); return true;
		case lkLongInteger: outValue.fLong = CellGet<int32_t>(&inCell, kValueOffset); return true;
		case lkBoolean: outValue.fBoolean = inCell.fPayload[0] != 0; return true;
		case lkUndefined: return true;
		default: return false;
	}
}

[[gnu::always_inline]] inline bool CompiledRun::NumberOperand(const CompiledOperand& inOperand, NumberValue& outValue)
{
	switch (inOperand.fSource) {
		case CompiledSource::kRegister:
			outValue = fNumbers[inOperand.fIndex];
			return true;
		case CompiledSource::kConstant: {
			const CompiledConstant& constant = fMethod.GetConstant(inOperand.fIndex);
			outValue.fKind = constant.fKind;
			outValue.fReal = constant.fReal;
			outValue.fLong = constant.fLong;
			return constant.fKind != lkUndefined;
		}
		case CompiledSource::kVariable: {
			VQzVariable* variable = Bind(inOperand.fIndex);
			if (!variable) {
				outValue.fKind = lkUndefined;
				return true;
			}
			return NumberOfCell(variable->GetCell(), outValue);
		}
		case CompiledSource::kParameter: {
			const LanguageValue* cell = ParameterCell(inOperand.fIndex);
			if (!cell) {
				outValue.fKind = lkUndefined;
				return true;
			}
			return NumberOfCell(*cell, outValue);
		}
		case CompiledSource::kCallResult:
			return NumberOfCell(fCallResults[inOperand.fIndex], outValue);
	}
	return false;
}

// The operator on two numbers or booleans, as the general operator gives it; false for what
// it does not take.
[[gnu::always_inline]] inline bool CompiledRun::CombineNumbers(NumberValue& target, const NumberValue& operand, uBYTE inOperator, bool inMinus)
{
	const uBYTE op = inOperator;
	const bool minus = inMinus;
	if (target.fKind == lkUndefined && op == OpMultiply && !minus) {
		target = operand;
		return true;
	}
	if (operand.fKind == lkUndefined)
		return false;
	if (target.fKind == lkLongInteger && operand.fKind == lkLongInteger) {
		int32_t a = target.fLong;
		int32_t b = minus ? int32_t(0u - uint32_t(operand.fLong)) : operand.fLong;
		if (operators::CombineLongs(a, b, op)) {
			target.fLong = a;
			return true;
		}
		if (op == OpDivide) {
			target.fKind = lkReal;
			target.fReal = double(a) / double(b);
			return true;
		}
		if (!operators::IsComparisonOperator(op))
			return false;
		target.fKind = lkBoolean;
		target.fBoolean = operators::CompareOrdered(a, b, op);
		return true;
	}
	if ((target.fKind == lkReal || target.fKind == lkLongInteger) && (operand.fKind == lkReal || operand.fKind == lkLongInteger)) {
		double a = target.fKind == lkReal ? target.fReal : double(target.fLong);
		double b;
		if (operand.fKind == lkReal)
			b = minus ? -operand.fReal : operand.fReal;
		else
			b = double(minus ? int32_t(0u - uint32_t(operand.fLong)) : operand.fLong);
		if (operators::CombineReals(a, b, op)) {
			target.fKind = lkReal;
			target.fReal = a;
			return true;
		}
		if (!operators::IsComparisonOperator(op))
			return false;
		target.fKind = lkBoolean;
		target.fBoolean = operators::CompareReals(a, b, op, Precision());
		return true;
	}
	if (target.fKind == lkBoolean && operand.fKind == lkBoolean && !minus) {
		bool a = target.fBoolean;
		bool b = operand.fBoolean;
		switch (op) {
			case OpEqual: target.fBoolean = a == b; return true;
			case OpNotEqual: target.fBoolean = a != b; return true;
			case OpAnd: target.fBoolean = a && b; return true;
			case OpOr: target.fBoolean = a || b; return true;
			default: return false;
		}
	}
	return false;
}

template <bool kCalls>
bool CompiledRun::RunNumbers(const CompiledExpression& inExpression)
{
	for (const CompiledOperation& operation : inExpression.fOperations) {
		NumberValue& target = fNumbers[operation.fTarget];
		switch (operation.fCode) {
			case CompiledOpCode::kClear:
				target.fKind = lkUndefined;
				break;
			case CompiledOpCode::kLoad:
				if (!NumberOperand(operation.fOperand, target))
					return false;
				break;
			case CompiledOpCode::kCombine: {
				NumberValue operand;
				if (!NumberOperand(operation.fOperand, operand) || !CombineNumbers(target, operand, operation.fOperator, operation.fMinus))
					return false;
				break;
			}
			case CompiledOpCode::kCall:
				if (!kCalls || !CallWithNumbers(operation))
					return false;
				break;
			case CompiledOpCode::kElement:
				return false; // read in cells
		}
	}
	return true;
}

[[gnu::always_inline]] inline bool CompiledRun::RealOperand(const CompiledOperand& inOperand, const double* inRegisters, double& outValue)
{
	const LanguageValue* cell;
	switch (inOperand.fSource) {
		case CompiledSource::kRegister:
			outValue = inRegisters[inOperand.fIndex];
			return true;
		case CompiledSource::kConstant:
			outValue = fMethod.GetConstant(inOperand.fIndex).fReal;
			return true;
		case CompiledSource::kVariable: {
			VQzVariable* variable = Bind(inOperand.fIndex);
			if (!variable)
				return false;
			cell = &variable->GetCell();
			break;
		}
		case CompiledSource::kParameter:
			cell = ParameterCell(inOperand.fIndex);
			if (!cell)
				return false;
			break;
		case CompiledSource::kCallResult:
			cell = &fCallResults[inOperand.fIndex];
			break;
		default:
			return false;
	}
	if (cell->fKind != lkReal)
		return false;
	outValue = CellGet<double>(cell, kValueOffset);
	return true;
}

static_assert(uint8_t(CompiledRealStep::kLoadCallResult) == uint8_t(CompiledSource::kCallResult) && uint8_t(CompiledRealStep::kCombineCallResult) == uint8_t(CompiledRealStep::kCombineRegister) + uint8_t(CompiledSource::kCallResult), "a real step is its source past its code's first step");

template <bool kCalls>
bool CompiledRun::RunReals(const CompiledExpression& inExpression, NumberValue& outValue)
{
	double registers[kMaxRegisters];
	// A cell read as a real (null: not there, or not a real).
	auto real = [](const LanguageValue* inCell, double& outReal) {
		if (!inCell || inCell->fKind != lkReal)
			return false;
		outReal = CellGet<double>(inCell, kValueOffset);
		return true;
	};
	for (const CompiledOperation& operation : inExpression.fOperations) {
		double b;
		const uint16_t index = operation.fOperand.fIndex;
		switch (operation.fRealStep) {
			case CompiledRealStep::kCall:
				if (!kCalls || !MakeCall(operation, true, registers + operation.fTarget))
					return false;
				continue;
			case CompiledRealStep::kLoadRegister:
				registers[operation.fTarget] = registers[index];
				continue;
			case CompiledRealStep::kLoadConstant:
				registers[operation.fTarget] = fMethod.GetConstant(index).fReal;
				continue;
			case CompiledRealStep::kLoadParameter:
				if (!real(ParameterCell(index), registers[operation.fTarget]))
					return false;
				continue;
			case CompiledRealStep::kLoadCallResult:
				if (!real(&fCallResults[index], registers[operation.fTarget]))
					return false;
				continue;
			case CompiledRealStep::kLoadVariable: {
				VQzVariable* variable = Bind(index);
				if (!real(variable ? &variable->GetCell() : nullptr, registers[operation.fTarget]))
					return false;
				continue;
			}
			case CompiledRealStep::kCombineRegister:
				b = registers[index];
				break;
			case CompiledRealStep::kCombineConstant:
				b = fMethod.GetConstant(index).fReal;
				break;
			case CompiledRealStep::kCombineParameter:
				if (!real(ParameterCell(index), b))
					return false;
				break;
			case CompiledRealStep::kCombineCallResult:
				if (!real(&fCallResults[index], b))
					return false;
				break;
			case CompiledRealStep::kCombineVariable: {
				VQzVariable* variable = Bind(index);
				if (!real(variable ? &variable->GetCell() : nullptr, b))
					return false;
				break;
			}
			default:
				__builtin_unreachable(); // every operation of an fReals expression has its step
		}
		double& a = registers[operation.fTarget];
		if (CombineReals(a, b, operation, fMethod))
			continue;
		// A comparison, the expression's last operation.
		outValue.fKind = lkBoolean;
		outValue.fBoolean = CompareReals(a, b, operation.fOperator);
		return true;
	}
	outValue.fKind = lkReal;
	outValue.fReal = registers[0];
	return true;
}

[[gnu::always_inline]] inline bool CompiledRun::CompareReals(double a, double b, uBYTE inOperator)
{
	return operators::CompareReals(a, b, inOperator, Precision());
}

[[gnu::always_inline]] inline bool CompiledRun::RunRealShape(const CompiledExpression& inExpression, NumberValue& outValue)
{
	const CompiledOperation* operations = inExpression.fOperations.data();
	double a;
	if (!RealOperand(operations[0].fOperand, nullptr, a))
		return false;
	if (inExpression.fShape == CompiledExpression::Shape::kOperand) {
		outValue.fKind = lkReal;
		outValue.fReal = a;
		return true;
	}
	if (inExpression.fShape == CompiledExpression::Shape::kCompareConstant) {
		outValue.fKind = lkBoolean;
		outValue.fBoolean = CompareReals(a, fMethod.GetConstant(operations[1].fOperand.fIndex).fReal, operations[1].fOperator);
		return true;
	}
	// What RunReals does with constant operands (a comparison comes last).
	const CompiledOperation* const end = operations + inExpression.fOperations.size();
	for (const CompiledOperation* operation = operations + 1; operation != end; ++operation) {
		const CompiledConstant& constant = fMethod.GetConstant(operation->fOperand.fIndex);
		if (operators::CombineReals(a, constant.fReal, operation->fOperator, &constant.fNearest))
			continue;
		outValue.fKind = lkBoolean;
		outValue.fBoolean = CompareReals(a, constant.fReal, operation->fOperator);
		return true;
	}
	outValue.fKind = lkReal;
	outValue.fReal = a;
	return true;
}

[[gnu::always_inline]] inline bool CompiledRun::EvaluateNumbers(const CompiledExpression& inExpression, NumberValue& outValue)
{
	const CompiledExpression::Shape shape = inExpression.fShape;
	if (shape == CompiledExpression::Shape::kGeneral ? RunReals<false>(inExpression, outValue) : shape != CompiledExpression::Shape::kNone && RunRealShape(inExpression, outValue))
		return true;
	if (inExpression.fHasCalls || !RunNumbers<false>(inExpression))
		return false;
	outValue = fNumbers[0];
	return true;
}

bool CompiledRun::CallWithNumbers(const CompiledOperation& inOperation)
{
	// The arguments become cells in the registers the call moves them from.
	const size_t count = inOperation.fOperator;
	fRegistersUsed = true;
	for (size_t i = 0; i < count; ++i) {
		const NumberValue& argument = fNumbers[inOperation.fTarget + i];
		if (argument.fKind != lkReal && argument.fKind != lkLongInteger && argument.fKind != lkBoolean)
			return false;
		SetNumberCell(argument, fRegisters[inOperation.fTarget + i]);
	}
	return MakeCall(inOperation, true);
}

bool CompiledRun::Evaluate(const CompiledExpression& inExpression)
{
	fRegistersUsed = true;
	for (const CompiledOperation& operation : inExpression.fOperations) {
		if (operation.fCode == CompiledOpCode::kCall) {
			if (MakeCall(operation))
				continue;
			if (!fCallFailed)
				ClearRegisters();
			return false;
		}
		LanguageValue& target = fRegisters[operation.fTarget];
		if (operation.fCode == CompiledOpCode::kClear) {
			if (target.fKind != lkUndefined)
				ClearLanguageValue(target);
			continue;
		}
		if (operation.fCode == CompiledOpCode::kElement) {
			if (!ReadElement(operation)) {
				ClearRegisters();
				return false;
			}
			continue;
		}
		if (operation.fCode == CompiledOpCode::kLoad && target.fKind != lkUndefined)
			ClearLanguageValue(target);
		const LanguageValue* operand = View(operation.fOperand);
		if (!operand || !Combine(target, *operand, operation.fOperator, operation.fMinus)) {
			ClearRegisters();
			return false;
		}
	}
	return true;
}

int CompiledRun::Condition(const CompiledLine& inLine, MemHandle inTokens, bool inRealsTried)
{
	LanguageValue& result = fRun.fResult;
	NumberValue number;
	if (!inRealsTried && inLine.fValue.fShape != CompiledExpression::Shape::kNone && IsPlainKind(result.fKind) && RunRealsAlone(inLine.fValue, number)) {
		SetNumberCell(number, result);
		return number.fKind == lkBoolean ? (number.fBoolean ? 1 : 0) : -1;
	}
	if (inLine.fValue.fHasCalls) {
		// A call that failed ends the condition with the value so far, as in the walk.
		if (Evaluate(inLine.fValue) || fCallFailed) {
			ClearLanguageValue(result);
			CopyLanguageValue(fRegisters[0], result);
			fRegisters[0].fKind = lkUndefined;
			ClearRegisters();
			EndCalls();
		} else {
			WalkWithCalls(inTokens, &result);
		}
	} else if (!inLine.fValue.IsEmpty() && EvaluateNumbers(inLine.fValue, number)) {
		if (!IsPlainKind(result.fKind))
			ClearLanguageValue(result);
		SetNumberCell(number, result);
	} else if (!inLine.fValue.IsEmpty() && Evaluate(inLine.fValue)) {
		ClearLanguageValue(result);
		if (IsPlainKind(fRegisters[0].fKind))
			std::memcpy(&result, &fRegisters[0], kPlainBytes);
		else
			CopyLanguageValue(fRegisters[0], result);
		fRegisters[0].fKind = lkUndefined;
	} else {
		EvaluateCondition(fRun, inTokens, false, &result);
		fPrecisionKnown = false; // the condition may call a method that sets it
	}
	if (result.fKind == lkBoolean)
		return result.fPayload[0] != 0 ? 1 : 0;
	return result.fKind == lkUndefined ? -2 : -1;
}

// The assignment of an undeclared local (or a declared one of the value's kind), as the
// walk's assignment does it; false when the walk must do it.
bool CompiledRun::StoreLocal(const CompiledLine& inLine)
{
	LanguageValue& value = fRegisters[0];
	VQzVariable* variable = Bind(inLine.fSlot);
	if (!variable)
		return false;
	const LanguageValue& current = variable->GetCell();
	uBYTE kind = value.fKind;
	if (kind != lkReal && kind != lkLongInteger && kind != lkBoolean && kind != lkUnicodeText)
		return false;
	if (IsArrayKind(current.fKind) || current.fKind == lkTextHandle)
		return false;
	if (variable->IsDeclared() && (current.fKind != kind || kind == lkUnicodeText))
		return false;
	if (kind == lkUnicodeText && !TableOf(inLine.fSlot)->IsUnicodeMode())
		return false;
	VariableRecord& record = variable->GetRecord();
	if (kind != lkUnicodeText && IsPlainKind(current.fKind)) {
		// Numbers over numbers: what Assign does (counted, forced), on the cell's plain bytes.
		++record.fCounter;
		std::memcpy(&record.fCell, &value, kPlainBytes);
		record.fCell.fMode = 0;
		value.fKind = lkUndefined;
		return true;
	}
	LanguageValue old;
	std::memcpy(&old, &record.fCell, sizeof(LanguageValue));
	variable->Assign(&value, true, std::nullopt, std::nullopt);
	value.fKind = lkUndefined;
	if (!LanguageValuesShareStorage(old, record.fCell))
		FreeLanguageValueContents(old);
	return true;
}

[[gnu::always_inline]] inline bool CompiledRun::StoreNumberInParameter(LanguageValue& ioCell, const NumberValue& inNumber)
{
	const uBYTE typed = ioCell.fMode;
	if (typed != 0 && ioCell.fKind != inNumber.fKind)
		return false;
	if (!IsPlainKind(ioCell.fKind))
		ClearLanguageValue(ioCell);
	SetNumberCell(inNumber, ioCell);
	ioCell.fMode = typed;
	return true;
}

// "$n:=value" as the walk writes a parameter when the value is a number, boolean or text that
// the cell takes as it is (an untyped cell, or a typed one of the value's kind); false when the
// walk must do it (conversions, errors, a parameter the run does not have).
bool CompiledRun::StoreParameter(const CompiledLine& inLine)
{
	LanguageValue* cell = ParameterCell(inLine.fSlot);
	if (!cell)
		return false;
	// Numbers read no cell the walk resizes: the parameter's stays where it is.
	NumberValue number;
	if (EvaluateNumbers(inLine.fValue, number) && number.fKind != lkUndefined)
		return StoreNumberInParameter(*cell, number);
	if (!Evaluate(inLine.fValue))
		return false;
	if (!StoreParameterValue(inLine.fSlot, fRegisters[0])) {
		ClearRegisters();
		return false;
	}
	return true;
}

[[gnu::always_inline]] inline bool CompiledRun::StoreNumber(const CompiledLine& inLine, const NumberValue& inNumber)
{
	if (inNumber.fKind == lkUndefined)
		return false;
	if (inLine.fKind == CompiledLineKind::kAssignParameter) {
		LanguageValue* cell = ParameterCell(inLine.fSlot);
		return cell && StoreNumberInParameter(*cell, inNumber);
	}
	VQzVariable* variable = Bind(inLine.fSlot);
	const LanguageValue* current = variable ? &variable->GetCell() : nullptr;
	if (!current || !IsPlainKind(current->fKind) || (variable->IsDeclared() && current->fKind != inNumber.fKind))
		return false;
	// What the walk's assignment does for a number over a number.
	VariableRecord& record = variable->GetRecord();
	++record.fCounter;
	SetNumberCell(inNumber, record.fCell);
	return true;
}

bool CompiledRun::StoreParameterValue(int32_t inNumber, LanguageValue& ioValue)
{
	LanguageValue* cell = ParameterCell(inNumber);
	uBYTE kind = ioValue.fKind;
	if (!cell || (kind != lkReal && kind != lkLongInteger && kind != lkBoolean && kind != lkUnicodeText))
		return false;
	const uBYTE typed = cell->fMode;
	if (typed != 0 && cell->fKind != kind)
		return false;
	ClearLanguageValue(*cell);
	CopyLanguageValue(ioValue, *cell);
	cell->fMode = typed;
	ioValue.fKind = lkUndefined;
	return true;
}

[[gnu::always_inline]] inline bool CompiledRun::MakeCall(const CompiledOperation& inOperation, bool inNumbers, const double* inReals)
{
	const CompiledCall& call = *fMethod.fCalls[inOperation.fOperand.fIndex];
	const size_t count = inOperation.fOperator;
	for (size_t i = 0; i < count && !inNumbers; ++i) {
		uBYTE kind = fRegisters[inOperation.fTarget + i].fKind;
		if (kind != lkReal && kind != lkLongInteger && kind != lkBoolean && kind != lkUnicodeText)
			return false;
	}
	// The argument registers follow each other: the call moves their values into its cells.
	int16_t code = 0;
	if (call.fCommand != 0) {
		EnsureBound();
		Materialize();
		fRegistersUsed = true;
		if (inReals)
			for (size_t i = 0; i < count; ++i)
				SetNumberCell({ lkReal, false, 0, inReals[i] }, fRegisters[inOperation.fTarget + i]);
		// Arguments that do not match as they stand: the walk takes the line and matches them.
		if (!CallCommandWithValues(call.fCommand, fRegisters.data() + inOperation.fTarget, int32_t(count), fCallResults[call.fOrdinal], fRun, code))
			return false;
		fPrecisionKnown = false;
	} else if (!(fDirectCalls && DirectCall(call, inOperation, code, inReals))) {
		// The general way takes the arguments from the registers, and the frames.
		EnsureBound();
		Materialize();
		fRegistersUsed = true;
		if (inReals)
			for (size_t i = 0; i < count; ++i)
				SetNumberCell({ lkReal, false, 0, inReals[i] }, fRegisters[inOperation.fTarget + i]);
		if (!CallProjectMethodWithValues(call.fName, fRegisters.data() + inOperation.fTarget, int32_t(count), fCallResults[call.fOrdinal], fRun, code))
			return false;
		fPrecisionKnown = false; // the method may have set it
	}
	fMadeCalls = call.fOrdinal + 1;
	if (code != 0)
		SetLanguageErrorCode(fContext, code);
	if (code != 0 || HasError()) {
		fCallFailed = true;
		return false;
	}
	return true;
}

inline void CompiledRun::ExecuteWithCalls(const CompiledLine& inLine)
{
	// Reals first: a call's arguments and result as reals, without cells in between.
	if (inLine.fKind != CompiledLineKind::kCall && inLine.fValue.fReals) {
		NumberValue real;
		if (RunReals<true>(inLine.fValue, real) && StoreNumber(inLine, real)) {
			// Every call's result was read as a real.
			for (int32_t i = 0; i < fMadeCalls; ++i)
				fCallResults[i].fKind = lkUndefined;
			fMadeCalls = 0;
			fCallFailed = false;
			return;
		}
	}
	ExecuteWithCallsOtherwise(inLine);
}

void CompiledRun::ExecuteWithCallsOtherwise(const CompiledLine& inLine)
{
	if (inLine.fKind != CompiledLineKind::kCall) {
		// Past a call made on reals, the number path would call again: it is left out.
		const bool numbers = fMadeCalls == 0 && !fCallFailed && RunNumbers<true>(inLine.fValue);
		if (fCallFailed) {
			ClearRegisters();
			EndCalls();
			return;
		}
		if (numbers && StoreNumber(inLine, fNumbers[0])) {
			EndCalls();
			return;
		}
		ClearRegisters();
		// Past a call, the walk takes the line over with the results made so far.
		if (fMadeCalls > 0) {
			EnsureBound();
			WalkWithCalls(fRun.fTokens, nullptr);
			return;
		}
	}
	bool evaluated = Evaluate(inLine.fValue);
	if (!evaluated && fCallFailed) {
		ClearRegisters();
		EndCalls();
		return;
	}
	bool done = evaluated;
	if (evaluated && inLine.fKind == CompiledLineKind::kAssignVariable)
		done = StoreLocal(inLine);
	else if (evaluated && inLine.fKind == CompiledLineKind::kAssignParameter)
		done = StoreParameterValue(inLine.fSlot, fRegisters[0]);
	ClearRegisters();
	if (done) {
		EndCalls();
	} else {
		EnsureBound();
		WalkWithCalls(fRun.fTokens, nullptr);
	}
}

// A line that fUpdatesNumber, with a number in the variable: what EvaluateNumbers and the
// store of a number over a number do, in one step; false, with nothing done, otherwise.
bool CompiledRun::UpdateNumber(const CompiledLine& inLine)
{
	const uBYTE op = inLine.fUpdateOperator;
	const CompiledConstant& constant = *inLine.fUpdateConstant;
	VQzVariable* variable = Bind(inLine.fSlot);
	if (!variable)
		return false;
	VariableRecord& record = variable->GetRecord();
	if (constant.fKind == lkReal && record.fCell.fKind == lkReal) {
		// A real by a real literal, the usual case: the kind stays.
		double result = CellGet<double>(&record.fCell, kValueOffset);
		++record.fCounter;
		operators::CombineReals(result, constant.fReal, op);
		CellSet<double>(&record.fCell, kValueOffset, result);
		record.fCell.fMode = 0;
		return true;
	}
	const uBYTE kind = record.fCell.fKind;
	if (kind != lkReal && kind != lkLongInteger)
		return false;
	NumberValue result;
	if (kind == lkLongInteger && constant.fKind == lkLongInteger) {
		result.fKind = lkLongInteger;
		result.fLong = CellGet<int32_t>(&record.fCell, kValueOffset);
		operators::CombineLongs(result.fLong, constant.fLong, op);
	} else {
		result.fKind = lkReal;
		result.fReal = kind == lkReal ? CellGet<double>(&record.fCell, kValueOffset) : double(CellGet<int32_t>(&record.fCell, kValueOffset));
		operators::CombineReals(result.fReal, constant.fKind == lkReal ? constant.fReal : double(constant.fLong), op);
	}
	if (variable->IsDeclared() && kind != result.fKind)
		return false;
	++record.fCounter;
	SetNumberCell(result, record.fCell);
	return true;
}

// A text cell extended by another through a string, which grows its buffer; false when no
// memory could be had (the cell then holds what it held).
[[gnu::noinline]] bool AppendGrowing(LanguageValue& ioCell, const LanguageValue& inText)
{
	VString text;
	VInlineString::GetString(CellBytes(ioCell) + kInlineStringOffset, text);
	VInlineString::Release(CellBytes(ioCell) + kInlineStringOffset);
	bool appended = true;
	try {
		AppendView(text, CellBytes(inText) + kInlineStringOffset);
	} catch (const std::bad_alloc&) {
		appended = false;
	}
	VInlineString::InitFromString(CellBytes(ioCell) + kInlineStringOffset, text);
	return appended;
}

// "$s:=$s+x" with an undeclared text: the variable's text extended in place.
bool CompiledRun::AppendToLocal(const CompiledLine& inLine)
{
	VQzVariable* variable = Bind(inLine.fSlot);
	if (!variable || variable->IsDeclared() || variable->GetCell().fKind != lkUnicodeText || !TableOf(inLine.fSlot)->IsUnicodeMode())
		return false;
	const LanguageValue* operand = View(inLine.fValue.fOperations[1].fOperand);
	if (!operand || operand->fKind != lkUnicodeText)
		return false;
	LanguageValue& cell = variable->GetRecord().fCell;
	// In the text's own buffer while it has the room; else a string that grows it.
	if (!VInlineString::AppendInPlace(CellBytes(cell) + kInlineStringOffset, VInlineString::View(CellBytes(*operand) + kInlineStringOffset)) && !AppendGrowing(cell, *operand))
		return false;
	variable->Assign(&cell, true, std::nullopt, std::nullopt);
	return true;
}

// The assignment's variable terminated again in its buffer, where the value may have gone on.
void CompiledRun::EndAppendTarget(uint16_t inSlot)
{
	fAppendTarget = nullptr;
	if (VQzVariable* variable = Bind(inSlot); variable && variable->GetCell().fKind == lkUnicodeText)
		VInlineString::TerminateInBuffer(CellBytes(variable->GetRecord().fCell) + kInlineStringOffset);
}

void CompiledRun::HandOver()
{
	std::vector<OpenLoop> loops;
	loops.reserve(fLoops.size());
	for (RunLoop& loop : fLoops) {
		OpenLoop& open = loops.emplace_back();
		open.fReturnLine = loop.fReturnLine;
		open.fOpen = loop.fOpen;
		open.fForEach = std::move(loop.fForEach);
		if (loop.fFor) {
			open.fName = fMethod.GetSlotName(loop.fSlot);
			open.fStarted = loop.fStarted;
			open.fStep = loop.fStep;
			open.fEnd = loop.fEnd;
		}
	}
	ClearRegisters();
	BindLine();
	fRun.fDecodedLine = nullptr;
	fHandedOver = true;
	fNext = 0;
	ContinueMethodLines(fRun, fRun.fLine, loops.data(), loops.size());
}

void CompiledRun::Run()
{
	const int32_t count = fMethod.GetLineCount();
	// A direct call sized the table it gives.
	if (!fRun.fLines || (fDepth == 0 && GetMemHandleSize(fRun.fLines) < int32_t(count * sizeof(MemHandle))))
		return;
	fLineHandles = reinterpret_cast<MemHandle*>(*fRun.fLines);
	fRun.fLine = 1;
	const CompiledLine* const lines = fMethod.fLines.data();
	int32_t current = 1; // fRun.fLine, kept at hand
	// Read once: the lines' calls cannot move them.
	VYieldPacer& pacer = *fYieldPacer;
	const VDBLanguageContext* const errorState = fErrorState;
	while (true) {
		// The error code is 0 here (a line that leaves one ends the run) unless a yield set it.
		bool yielded = false;
		if (pacer.Due()) [[unlikely]] {
			// The frames are made only when something else may run and look at them.
			fContext->YieldPoint([](void* inRun) { static_cast<CompiledRun*>(inRun)->BindLine(); }, this);
			fPrecisionKnown = false;
			yielded = true;
			current = fRun.fLine;
		}
		if (fFrame)
			fFrame->SetStopRequested(false);
		const CompiledLine& line = lines[current - 1];
		fNext = current + 1;
		if (!yielded || !HasError())
			Execute(line, current);
		int16_t code = errorState->PeekOwnErrorCode();
		// The usual line: no error, the next line in the method (a hand-over leaves fNext 0).
		if (code == 0 && uint32_t(fNext - 1) < uint32_t(count)) [[likely]] {
			current = fNext;
			fRun.fLine = current;
			continue;
		}
		if (fHandedOver)
			return;
		if (code != 0) {
			BindLine();
			while (code != 0) {
				// As in the walk, a Case of whose branch failed then tests its next branches.
				bool handled = RunErrorMethodAfterLine(fRun, fFailedLine != 0 ? fFailedLine : current, code);
				fPrecisionKnown = false; // the error method may have set it
				code = fErrorState->PeekOwnErrorCode();
				if (code != 0 || !handled || fResumeBranch == 0)
					break;
				size_t from = fResumeBranch - 1;
				fFailedLine = 0;
				fResumeBranch = 0;
				fRun.fTokens = fLineHandles[current - 1];
				TestBranches(line, from);
				code = fErrorState->PeekOwnErrorCode();
			}
			// A failed Case branch is only ever noted with an error: none after it.
			fFailedLine = 0;
			fResumeBranch = 0;
		}
		current = fNext;
		fRun.fLine = current;
		if (current <= 0 || current > count || (code != 0 && HasError()))
			break;
	}
	fLoops.clear();
}

void CompiledRun::Execute(const CompiledLine& inLine, int32_t inCurrent)
{
	const int32_t current = inCurrent;
	switch (inLine.fKind) {
		case CompiledLineKind::kNothing:
			break;
		case CompiledLineKind::kTokenWalk:
			WalkLine();
			CheckStop();
			break;
		case CompiledLineKind::kAssignVariable: {
			if (inLine.fUpdatesNumber && UpdateNumber(inLine)) {
				CheckStop();
				break;
			}
			if (inLine.fValue.fHasCalls) {
				fBindPending = true;
				// "$s:=$s+...": only commands are called after the variable is read (see
				// CallOperand), and the text grows in place as on the lines without calls.
				const CompiledOperation& first = inLine.fValue.fOperations[0];
				if (first.fCode == CompiledOpCode::kLoad && first.fOperand.fSource == CompiledSource::kVariable && first.fOperand.fIndex == inLine.fSlot) {
					BindCurrentLine();
					if (const VQzVariable* variable = Bind(inLine.fSlot); variable && variable->GetCell().fKind == lkUnicodeText && fMethod.GetSlotScope(inLine.fSlot) != kInterprocessScope)
						fAppendTarget = &variable->GetCell();
				}
				ExecuteWithCalls(inLine);
				if (fAppendTarget)
					EndAppendTarget(inLine.fSlot);
				CheckStop();
				break;
			}
			bool done = false;
			if (inLine.fAppendsToTarget) {
				BindCurrentLine();
				done = AppendToLocal(inLine);
			}
			NumberValue number;
			if (!done && EvaluateNumbers(inLine.fValue, number))
				done = StoreNumber(inLine, number);
			if (!done) {
				BindLine();
				// Not an interprocess variable: other processes may read it meanwhile.
				if (const VQzVariable* variable = Bind(inLine.fSlot); variable && variable->GetCell().fKind == lkUnicodeText && fMethod.GetSlotScope(inLine.fSlot) != kInterprocessScope)
					fAppendTarget = &variable->GetCell();
				done = Evaluate(inLine.fValue) && StoreLocal(inLine);
				ClearRegisters();
			}
			if (!done)
				WalkLine();
			if (fAppendTarget)
				EndAppendTarget(inLine.fSlot);
			CheckStop();
			break;
		}
		case CompiledLineKind::kAssignParameter:
			if (inLine.fValue.fHasCalls) {
				fBindPending = true;
				ExecuteWithCalls(inLine);
			} else if (!StoreParameter(inLine))
				WalkLine();
			CheckStop();
			break;
		case CompiledLineKind::kAssignElement:
			BindLine();
			if (!StoreElement(inLine)) {
				// Past a call, the walk takes the line over with the results made so far.
				if (fMadeCalls > 0)
					WalkWithCalls(fRun.fTokens, nullptr);
				else
					WalkLine();
			}
			CheckStop();
			break;
		case CompiledLineKind::kCall:
			fBindPending = true;
			ExecuteWithCalls(inLine);
			CheckStop();
			break;
		case CompiledLineKind::kIfParameter:
			if (CompareParameter(inLine))
				break;
			[[fallthrough]];
		case CompiledLineKind::kIf: {
			int value = Condition(inLine);
			CheckStop();
			if (value == 1)
				break;
			if (value == -1 && !HasError())
				RaiseError(kErrorBooleanExpected);
			fNext = inLine.fJump;
			break;
		}
		case CompiledLineKind::kElse:
			fNext = inLine.fJump;
			break;
		case CompiledLineKind::kWhile: {
			int value = Condition(inLine);
			CheckStop();
			if (value == 1) {
				fLoops.push_back({ current, TokenWhile });
				break;
			}
			if (value != 0 && !HasError())
				RaiseError(kErrorBooleanExpected);
			fNext = inLine.fJump;
			break;
		}
		case CompiledLineKind::kEndWhile:
			if (PopLoop()) {
				fNext = fLoops.back().fReturnLine;
				fLoops.pop_back();
			}
			break;
		case CompiledLineKind::kRepeat:
			fLoops.push_back({ current, TokenRepeat });
			break;
		case CompiledLineKind::kUntil: {
			if (!PopLoop())
				break;
			int value = Condition(inLine);
			CheckStop();
			if (value == 0) {
				fNext = fLoops.back().fReturnLine + 1;
				break;
			}
			if (value != 1 && !HasError())
				RaiseError(kErrorBooleanExpected);
			fLoops.pop_back();
			break;
		}
		case CompiledLineKind::kFor:
			BindLine();
			DoFor(inLine);
			break;
		case CompiledLineKind::kCaseOf:
			BindLine();
			TestBranches(inLine, 0);
			break;
		case CompiledLineKind::kCaseBranch:
			fNext = inLine.fJump;
			break;
		case CompiledLineKind::kEndFor:
			DoEndFor();
			break;
		case CompiledLineKind::kForEach:
			BindLine();
			DoForEach(inLine);
			break;
		case CompiledLineKind::kEndForEach:
			DoEndForEach();
			break;
		default:
			__builtin_unreachable(); // the compiler makes no other kind
	}
}

void CompiledRun::TestBranches(const CompiledLine& inCase, size_t inFrom)
{
	for (size_t i = inFrom; i < inCase.fBranches.size(); ++i) {
		int32_t at = inCase.fBranches[i];
		MemHandle tokens = fLineHandles[at - 1];
		int value = Condition(fMethod.GetLine(at), tokens);
		CheckStop();
		if (value == 1) {
			fNext = at + 1;
			return;
		}
		if (value == -1 && !HasError())
			RaiseLineError(kErrorBooleanExpected, tokens, &fRun);
		if (HasError()) {
			// The branch's body does not run; the run ends unless an error method goes on.
			fFailedLine = at;
			fResumeBranch = i + 2;
			fNext = 0;
			return;
		}
	}
	fNext = inCase.fJump;
}

bool NumberOf(const LanguageValue& inValue, double& outNumber)
{
	if (inValue.fKind == lkReal)
		outNumber = CellGet<double>(&inValue, kValueOffset);
	else if (inValue.fKind == lkLongInteger)
		outNumber = CellGet<int32_t>(&inValue, kValueOffset);
	else
		return false;
	return std::isfinite(outNumber);
}

void CompiledRun::DoFor(const CompiledLine& inLine)
{
	// The bounds are read before the start is assigned: the compiler made sure they do not
	// read the loop variable. Anything but finite numbers and a step other than 0 is the
	// walk's to handle, from this line.
	RunLoop record;
	record.fReturnLine = fRun.fLine + 1;
	record.fOpen = TokenFor;
	record.fFor = true;
	record.fSlot = inLine.fSlot;
	bool numbers = Evaluate(inLine.fEnd) && NumberOf(fRegisters[0], record.fEnd);
	if (numbers && !inLine.fStep.IsEmpty())
		numbers = Evaluate(inLine.fStep) && NumberOf(fRegisters[0], record.fStep) && record.fStep != 0;
	double start = 0;
	numbers = numbers && Evaluate(inLine.fValue) && NumberOf(fRegisters[0], start);
	if (!numbers) {
		HandOver();
		return;
	}
	fContext->ExecuteTokens(0, fMethod.GetSlotName(inLine.fSlot), 0, fRegisters[0], kForStartFlags);
	ClearRegisters();
	fLoops.push_back(std::move(record));
	if (HasError())
		return;
	fNext = inLine.fJump;
}

void CompiledRun::DoEndFor()
{
	if (!PopLoop())
		return;
	RunLoop& record = fLoops.back();
	VQzVariable* variable = Bind(record.fSlot);
	uBYTE kind = variable ? variable->GetCell().fKind : uBYTE(lkUndefined);
	if (!record.fFor || (kind != lkReal && kind != lkLongInteger)) {
		HandOver();
		return;
	}
	LanguageValue& cell = variable->GetRecord().fCell;
	if (record.fStarted) {
		// The walk's step, written back as its typed assignment does: counted when it changes.
		if (kind == lkReal) {
			double before = CellGet<double>(&cell, kValueOffset);
			double after = before + record.fStep;
			CellSet<double>(&cell, kValueOffset, after);
			if (!(before == after))
				++variable->GetRecord().fCounter;
		} else {
			double step = std::clamp(record.fStep, -2147483647.0, 2147483647.0);
			int32_t before = CellGet<int32_t>(&cell, kValueOffset);
			int64_t next = int64_t(before) + int64_t(std::round(step));
			if (next > 2147483647 || next < -2147483647 - 1) {
				// A value the long cannot hold is past any end: the variable stays, as in the walk.
				fLoops.pop_back();
				return;
			}
			int32_t after = int32_t(next);
			CellSet<int32_t>(&cell, kValueOffset, after);
			if (before != after)
				++variable->GetRecord().fCounter;
		}
		cell.fMode = 0;
	} else {
		record.fStarted = true;
	}
	double value = kind == lkReal ? CellGet<double>(&cell, kValueOffset) : double(CellGet<int32_t>(&cell, kValueOffset));
	bool body = record.fStep >= 0 ? value <= record.fEnd + kForEndTolerance : value >= record.fEnd - kForEndTolerance;
	if (body) {
		fNext = record.fReturnLine;
		return;
	}
	fLoops.pop_back();
}

} // namespace

void CompiledRun::DoForEach(const CompiledLine& inLine)
{
	fPrecisionKnown = false; // the header may run commands
	fLoops.push_back({ fRun.fLine + 1, TokenForEach });
	RunLoop& record = fLoops.back();
	record.fSlot = inLine.fSlot;
	record.fForEach = NewForEachLoop();
	// A header that fails leaves the loop open with nothing to iterate, as in the walk.
	if (OpenForEachLoop(fRun, *record.fForEach))
		fNext = inLine.fJump;
}

int32_t CompiledRun::AssignForEachValue(uint16_t inSlot, const ForEachLoop& inLoop, LanguageValue& ioValue)
{
	if (VQzVariable* variable = Bind(inSlot))
		return TableOf(inSlot)->SetFoundVariable(*variable, ioValue, kForEachFlags);
	// Made by its first value, as the walk makes it.
	uBYTE scope = 0;
	const uBYTE* name = ForEachLoopName(inLoop, &scope);
	return fContext->ExecuteTokens(scope, name, 0, ioValue, kForEachFlags);
}

void CompiledRun::DoEndForEach()
{
	BindCurrentLine();
	if (!PopLoop())
		return;
	RunLoop& record = fLoops.back();
	fPrecisionKnown = false; // a clause may run commands
	const uint16_t slot = record.fSlot;
	bool again = slot == kNoSlot ? StepForEachLoop(fRun, record.fForEach.get(), nullptr)
								 : StepForEachLoop(fRun, record.fForEach.get(), [this, slot](const ForEachLoop& inLoop, LanguageValue& ioValue) { return AssignForEachValue(slot, inLoop, ioValue); });
	if (again) {
		fNext = record.fReturnLine;
		return;
	}
	fLoops.pop_back();
}

std::shared_ptr<const CompiledMethod> CompiledMethod::Compile(const VQzTokens& inCode)
{
	return CompileCode(inCode).fMethod;
}

std::vector<std::string> DescribeTokenWalkLines(const VQzTokens& inCode)
{
	CompileResult result = CompileCode(inCode);
	if (!result.fMethod)
		return { "method: " + result.fReason };
	return result.fLineReasons;
}

bool IsPureMethod(const VQzTokens& inCode)
{
	CompileResult result = CompileCode(inCode);
	return result.fMethod && result.fMethod->fPure;
}

void SetMethodCompilationEnabled(bool inEnabled)
{
	sCompilationEnabled.store(inEnabled, std::memory_order_relaxed);
}

bool IsMethodCompilationEnabled()
{
	return sCompilationEnabled.load(std::memory_order_relaxed);
}

namespace {

// What a code's compiled form holds: the method, or nothing when it runs through the walk.
struct CompiledForm {
	std::shared_ptr<const CompiledMethod> fMethod;
};

[[gnu::noinline]] const CompiledForm* MakeCompiledForm(const VQzTokens& inCode)
{
	auto form = std::make_shared<CompiledForm>();
	form->fMethod = CompiledMethod::Compile(inCode);
	const CompiledForm* made = form.get();
	inCode.SetCompiledForm(std::move(form));
	return made;
}

// The code's compiled method, made on its first run; null when it runs through the walk. The
// form stays valid while the run holds the code, even if an edit replaces it. Inline: every
// direct call asks.
[[gnu::always_inline]] inline const std::shared_ptr<const CompiledMethod>& CompiledFormOf(const VQzTokens& inCode)
{
	const auto* kept = static_cast<const CompiledForm*>(inCode.GetCompiledForm());
	if (!kept) [[unlikely]]
		kept = MakeCompiledForm(inCode);
	return kept->fMethod;
}

} // namespace

namespace {

// Process and interprocess variables are bound in this context's tables only when the walk
// would find them there too: not when a compiled-mode wrapper answers for them first, nor for
// interprocess ones in a preemptive process (which has none).
bool ScopesBindHere(const CompiledMethod& inMethod, VDBLanguageContext* inContext, VDBLanguageContext_interpreted* inInterpreted)
{
	if (!inMethod.UsesScope(kProcessScope) && !inMethod.UsesScope(kInterprocessScope))
		return true;
	for (size_t slot = 0; slot < inMethod.GetSlotCount(); ++slot) {
		uBYTE scope = inMethod.GetSlotScope(slot);
		if (scope == kLocalScope)
			continue;
		if (!inInterpreted->GetScopeVariables(scope, 0))
			return false;
		VDBLanguageContext* resolved = inContext->GetContextForCode(scope, inMethod.GetSlotName(slot), 0);
		if (resolved != inInterpreted && (!resolved || resolved->GetCompiledContext() || resolved->GetInterpretedContext() != inInterpreted))
			return false;
	}
	return true;
}

} // namespace

bool RunCompiledMethod(MethodExecState& ioRun)
{
	if (!ioRun.fCode || ioRun.fLineCount < 1 || !ioRun.fLocals || !ioRun.fContext || !IsMethodCompilationEnabled())
		return false;
	auto* interpreted = ioRun.fInterpreted == ioRun.fContext ? ioRun.fInterpreted : dynamic_cast<VDBLanguageContext_interpreted*>(ioRun.fContext);
	VDBLanguageRoot* root = ioRun.fContext->GetRoot();
	if (!interpreted || !root || !root->IsUnicodeMode() || !ioRun.fLocals->IsUnicodeMode() || ioRun.fCode->GetCount() != ioRun.fLineCount)
		return false;
	const CompiledMethod* method = CompiledFormOf(*ioRun.fCode).get();
	if (!method || !ScopesBindHere(*method, ioRun.fContext, interpreted))
		return false;
	CompiledRun run(ioRun, *method, *interpreted);
	run.Run();
	return true;
}

void CompiledRun::MaterializeChain()
{
	// The runs not made, outermost first, without recursion: a deep chain may be made near
	// the end of the task's stack (the outermost run is always made).
	std::vector<CompiledRun*> chain;
	for (CompiledRun* run = this; !run->fMade; run = run->fCaller)
		chain.push_back(run);
	for (auto run = chain.rbegin(); run != chain.rend(); ++run)
		(*run)->MakeFrame();
}

void CompiledRun::MakeFrame()
{
	// The caller is made: its line bound as a call's line is.
	CompiledRun& caller = *fCaller;
	if (caller.fBindPending)
		caller.BindCurrentLine();
	calcblock& frame = MakeCalledFrame(fDirectFrame, fRun, caller.fRun, *caller.fFrame, caller.fRun.fTokens, fInterpreted, *fOuter, fDescriptor);
	fFrame = &frame;
	fStopFrame = &frame;
	fMade = true;
}

CompiledRunScratch* CompiledRun::PrepareCallee(const CompiledOperation& inOperation, const std::shared_ptr<const CompiledMethod>& inForm, const VQzTokens& inCode, std::unique_ptr<CompiledRunScratch>& outTaken)
{
	const CompiledMethod* callee = inForm.get();
	const std::shared_ptr<const CompiledMethod>& form = inForm;
	const int32_t lines = inCode.GetCount();
	if (!fScratch->fCallCells) {
		fScratch->fCallCells = NewMemHandle(kDirectCallCells * int32_t(sizeof(LanguageValue)));
		if (!fScratch->fCallCells)
			return nullptr;
		auto* cell = reinterpret_cast<LanguageValue*>(*fScratch->fCallCells);
		for (int32_t i = 0; i < kDirectCallCells; ++i) {
			cell[i].fKind = lkUndefined;
			cell[i].fMode = 0;
		}
	}
	// The callee's working state: the one kept from this run's last call of it, if any, which
	// stays there while the call runs (only this run takes it); else one of the method's.
	CompiledRunScratch::KeptCallee* kept = nullptr;
	if (fDepth < kMaxKeptDepth) {
		// The call's slot as last found, while it is still its callee's; else a search.
		std::vector<CompiledRunScratch::KeptCallee>& keptCallees = fScratch->fKeptCallees;
		uint8_t& at = fScratch->fKeptAt[inOperation.fOperand.fIndex];
		if (at != 0 && keptCallees[at - 1u].fMethod == callee && !keptCallees[at - 1u].fAlive.expired()) {
			kept = &keptCallees[at - 1u];
		} else {
			CompiledRunScratch::KeptCallee* gone = nullptr;
			for (CompiledRunScratch::KeptCallee& each : keptCallees) {
				if (each.fAlive.expired())
					gone = &each;
				else if (each.fMethod == callee)
					kept = &each;
			}
			if (!kept && gone) {
				kept = gone;
				kept->fScratch.reset();
			} else if (!kept && keptCallees.size() < kMaxKeptCallees) {
				kept = &keptCallees.emplace_back();
			}
			if (kept && kept->fMethod != callee) {
				kept->fMethod = callee;
				kept->fAlive = form;
			}
			at = kept ? uint8_t(kept - keptCallees.data() + 1) : 0;
		}
	}
	std::unique_ptr<CompiledRunScratch>& owner = kept ? kept->fScratch : outTaken;
	if (!owner)
		owner = callee->TakeScratch();
	CompiledRunScratch* const scratch = owner.get();
	auto giveBack = [&] {
		if (outTaken)
			callee->GiveBackScratch(std::move(outTaken));
	};
	// The table is filled once: while the code's compiled form is the callee, its lines are
	// those the form was made from (replacing one drops the form, and the state is its form's).
	const int32_t tableSize = lines * int32_t(sizeof(MemHandle));
	if (scratch->fLineTableSize < tableSize) {
		DisposeMemHandle(scratch->fLineTable);
		scratch->fLineTableSize = 0;
		scratch->fLineTable = NewMemHandle(tableSize);
		if (!scratch->fLineTable) {
			giveBack();
			return nullptr;
		}
		scratch->fLineTableSize = tableSize;
		std::memcpy(*scratch->fLineTable, inCode.GetBuffers(), size_t(tableSize));
	}
	if (!scratch->fLocals) {
		scratch->fLocals = new (std::nothrow) VQzVariables(true);
		if (!scratch->fLocals) {
			giveBack();
			return nullptr;
		}
	}
	return scratch;
}

bool CompiledRun::RunPure(const CompiledCall& inCall, const CompiledOperation& inOperation, const CompiledMethod& inCallee, const VQzTokens& inCode, VCodeDescriptor* inDescriptor, int32_t inMethodReference, const double* inReals, int16_t& outCode, bool& outGaveUpForStack)
{
	OutermostRun& outer = *fOuter;
	VDBLanguageContext* const effective = outer.fEffective;
	// Nothing pending that the usual way would handle after a call, in a cooperative process.
	if (fInterpreted.IsPreemptive() || inCallee.fPureRefused || !outer.fErrorsHere || !outer.fTaskErrors->IsEmpty() || fErrorState->PeekOwnErrorCode() != 0 || effective->HasOwnDeferredErrors())
		return false;
	const int32_t count = inOperation.fOperator;
	double arguments[kMaxCallArguments];
	for (int32_t i = 0; i < count; ++i) {
		if (inReals) {
			arguments[i] = inReals[i];
			continue;
		}
		const LanguageValue& argument = fRegisters[size_t(inOperation.fTarget + i)];
		if (argument.fKind != lkReal)
			return false;
		arguments[i] = CellGet<double>(&argument, kValueOffset);
	}
	PureRun pure(*this, Precision());
	double value = 0;
	const bool done = pure.RunOutermost(inCallee, inCode, inDescriptor, inMethodReference, arguments, count, value);
	if (pure.fYielded)
		fPrecisionKnown = false;
	if (!done) {
		if (pure.fRefuse)
			inCallee.fPureRefused = true;
		outGaveUpForStack = pure.fStackShort;
		return false;
	}
	if (!inReals)
		for (int32_t i = 0; i < count; ++i)
			fRegisters[size_t(inOperation.fTarget + i)].fKind = lkUndefined;
	LanguageValue& result = fCallResults[inCall.fOrdinal];
	if (result.fKind != lkUndefined)
		ClearLanguageValue(result);
	operators::SetReal(result, value);
	outCode = 0;
	// What ran at a yield may have left errors for the task to report.
	if (pure.fYielded && !(outer.fErrorsHere && outer.fTaskErrors->IsEmpty() && fErrorState->PeekOwnErrorCode() == 0)) {
		EnsureBound();
		Materialize();
		outCode = fContext->CheckErrorsAfterCommand(false);
	}
	return true;
}

bool CompiledRun::DirectCall(const CompiledCall& inCall, const CompiledOperation& inOperation, int16_t& outCode, const double* inReals)
{
	VDBLanguageContext_interpreted::DirectCallTarget& target = fScratch->fCallees[inOperation.fOperand.fIndex];
	// The task's stack is measured once per outermost run: a run stays on its task's stack.
	const char* stackTop = static_cast<const char*>(__builtin_frame_address(0));
	OutermostRun& outer = *fOuter;
	if (!outer.fStackBottom)
		outer.fStackBottom = stackTop - VTask::GetCurrentFreeStackSize();
	if (!fInterpreted.FindDirectCallTarget(inCall.fName, target, stackTop - outer.fStackBottom))
		return false;
	// The code as ExecuteMethod reads it, each call: an edit between calls runs on the next.
	VCodeDescriptor* descriptor = target.fDescriptor.Get();
	VQzDatabase* database = descriptor->GetDatabase();
	const int32_t methodRef = descriptor->GetCodeResourceID();
	// The code the call site ran last while the database still answers it (and holds it),
	// else a reference of the call's own.
	VRefPtr<const VQzTokens> held;
	const VQzTokens*& last = fScratch->fLastCode[inOperation.fOperand.fIndex];
	const VQzTokens* code = last;
	if (!code || !database || !database->IsMethodCodeCurrent(methodRef, code)) [[unlikely]] {
		// Reading code may drop what the database held for the runs not made above (a cache
		// entry another thread changed): they hold their own once made.
		EnsureBound();
		Materialize();
		sWORD error = 0;
		held = VRefPtr<const VQzTokens>(database ? database->RetainMethodCode(methodRef, &error) : nullptr, false);
		code = held.Get();
		last = code;
		if (!code)
			return false;
	}
	const std::shared_ptr<const CompiledMethod>& form = CompiledFormOf(*code);
	const CompiledMethod* callee = form.get();
	const int32_t lines = code->GetCount();
	if (!callee || lines < 1 || ((callee->fScopesUsed & ((1u << kProcessScope) | (1u << kInterprocessScope))) && !ScopesBindHere(*callee, fContext, &fInterpreted)))
		return false;
	// Read at the outermost run's first direct call, together: the stack last.
	if (!outer.fStack) [[unlikely]] {
		if (!outer.fEffective)
			outer.fEffective = fInterpreted.GetEffectiveContext();
		if (!outer.fTaskErrors)
			outer.fTaskErrors = VErrorTaskContext::GetCurrent()->GetContext();
		// A component's context shares the host's stack: the outermost run keeps it alive.
		outer.fHeldStack = VRefPtr<AStack>(fInterpreted.GetExecutionStack());
		outer.fStack = outer.fHeldStack.Get();
	}
	struct PureBackOn {
		OutermostRun* fOuter = nullptr;
		~PureBackOn()
		{
			if (fOuter)
				fOuter->fPureOff = false;
		}
	} pureBackOn;
	if (fMethod.fPure || callee->fPure) [[unlikely]] {
		if (fMethod.fPure)
			NotePureCallSite(inOperation, target, *code, *callee);
		bool stackShort = false;
		if (callee->fPure && !outer.fPureOff && RunPure(inCall, inOperation, *callee, *code, descriptor, methodRef, inReals, outCode, stackShort))
			return true;
		if (stackShort) {
			outer.fPureOff = true;
			pureBackOn.fOuter = &outer;
		}
	}
	// The callee's working state, with its cells, line table and locals: the one kept from
	// this run's last call of it when it is still there, else the slow way.
	std::unique_ptr<CompiledRunScratch> taken;
	CompiledRunScratch* scratch = nullptr;
	const uint8_t at = fScratch->fKeptAt[inOperation.fOperand.fIndex];
	if (at != 0 && fDepth < kMaxKeptDepth && fScratch->fCallCells) {
		CompiledRunScratch::KeptCallee& kept = fScratch->fKeptCallees[at - 1u];
		if (kept.fMethod == callee && kept.fScratch && !kept.fAlive.expired() && kept.fScratch->fLineTableSize >= lines * int32_t(sizeof(MemHandle)) && kept.fScratch->fLocals)
			scratch = kept.fScratch.get();
	}
	if (!scratch) {
		scratch = PrepareCallee(inOperation, form, *code, taken);
		if (!scratch)
			return false;
	}
	auto giveBack = [&] {
		if (taken)
			callee->GiveBackScratch(std::move(taken));
	};
	// The arguments move into the cells, as CallProjectMethodWithValues moves them.
	MemHandle cells = fScratch->fCallCells;
	auto* cell = reinterpret_cast<LanguageValue*>(*cells);
	const int32_t count = inOperation.fOperator;
	if (inReals) {
		for (int32_t i = 0; i < count; ++i) {
			cell[i + 1].fKind = lkReal;
			cell[i + 1].fMode = 0;
			CellSet<double>(&cell[i + 1], kValueOffset, inReals[i]);
		}
	} else {
		for (int32_t i = 0; i < count; ++i) {
			LanguageValue& argument = fRegisters[size_t(inOperation.fTarget + i)];
			CopyCellBytes(cell[i + 1], argument);
			cell[i + 1].fMode = 0;
			argument.fKind = lkUndefined;
		}
	}
	LanguageValue& result = fCallResults[inCall.fOrdinal];
	if (result.fKind != lkUndefined)
		ClearLanguageValue(result);
	// The state is the working state's, left as a new one by its last run; its frame, table
	// and caller value are set when the run is made.
	MethodExecState& state = scratch->fState;
	state.fLines = scratch->fLineTable;
	state.fLineCount = lines;
	state.fMethodReference = methodRef;
	state.fCode = code;
	VQzVariables* locals = scratch->fLocals;
	state.fContext = &fInterpreted;
	state.fParameters = reinterpret_cast<LanguageValue**>(cells);
	state.fParameterCount = int16_t(count);
	state.fLocals = locals;
	state.fInterpreted = &fInterpreted;
	VDBLanguageContext* const effective = outer.fEffective;
	// The caller's line loop only goes on with no error: the callee starts from none, as
	// ExecuteMethodLines starts.
	effective->SetOwnErrorCode(0);
	CompiledRun* run = scratch->fDirectRun;
	if (!run || !run->Rearm(fInterpreted, *this, descriptor)) {
		delete run;
		scratch->fDirectRun = nullptr;
		run = new CompiledRun(state, *callee, fInterpreted, *scratch, this, descriptor);
		scratch->fDirectRun = run;
	}
	run->Run();
	// Flushed in the callee's frame, as the general chain flushes them.
	if (effective->HasOwnDeferredErrors())
		run->Materialize();
	const bool wasMade = run->IsMade();
	// A run the walk finished may have set it since.
	fPrecisionKnown = run->fPrecisionKnown && !run->fHandedOver;
	fPrecision = run->fPrecision;
	run->Finish();
	outCode = effective->PeekOwnErrorCode();
	if (wasMade) {
		// The code is held until the call ends: the callee may have replaced it.
		if (!held)
			held = std::move(run->fDirectFrame.fHeldCode);
		run->fDirectFrame.fHeldCode = nullptr;
		// What the call made goes, in the order the general chain unwinds.
		effective->SwapOwnRunningFrame(run->fDirectFrame.fPreviousFrame);
		outer.fStack->Pop();
		if (effective->HasOwnDeferredErrors()) {
			fInterpreted.FlushDeferredErrors();
			fPrecisionKnown = false;
		}
		fFrame->SwapCurrentTokens(run->fDirectFrame.fCallerTokens);
		state.fFrame = nullptr;
		state.fTokens = nullptr;
		state.fReadOffset = 0;
		state.fCurrentToken = nullptr;
		state.fDecodedLine = nullptr;
		state.fMadeCalls = nullptr;
		state.fMadeCallCount = 0;
	}
	// The run's locals serve the next call when nothing else holds them and they are empty; a
	// run not made that binds no local did not touch them.
	if ((wasMade || callee->UsesScope(kLocalScope)) && (locals->GetRefCount() != 1 || locals->GetCount() != 0)) {
		locals->Release();
		scratch->fLocals = nullptr;
	}
	if (!IsPlainKind(state.fResult.fKind))
		ClearLanguageValue(state.fResult);
	state.fResult.fKind = lkUndefined;
	state.fResult.fMode = 0;
	state.fLine = 0;
	giveBack();
	// With no error the task's errors to report, the check would change nothing.
	if (outCode == 0 && !(outer.fErrorsHere && outer.fTaskErrors->IsEmpty() && fErrorState->PeekOwnErrorCode() == 0)) {
		EnsureBound();
		Materialize();
		outCode = fContext->CheckErrorsAfterCommand(false); // may run the error method
		fPrecisionKnown = false;
	}
	// $0 goes to the caller as it is; the other cells are left undefined for the next call.
	// Read again: the walk may have resized them.
	cell = reinterpret_cast<LanguageValue*>(*cells);
	CopyCellBytes(result, cell[0]);
	cell[0].fKind = lkUndefined;
	cell[0].fMode = 0;
	for (int32_t i = 1; i <= count; ++i) {
		if (IsPlainKind(cell[i].fKind))
			cell[i].fKind = lkUndefined;
		else
			ClearLanguageValue(cell[i]);
		cell[i].fMode = 0;
	}
	// Only the walk resizes them: a run not made took them as they are.
	if (wasMade && GetMemHandleSize(cells) != kDirectCallCells * int32_t(sizeof(LanguageValue))) {
		DisposeMemHandle(cells);
		fScratch->fCallCells = nullptr;
	}
	return true;
}
