/*
 * Parses formula texts into token handles, renders, checks and runs them, and moves them to and
 * from streams. The functions that inspect a formula walk its buffer with ReadNextToken and a
 * running offset up to TokenEnd. Handles made by ParseFormulaText and ReadTokensFromStream belong
 * to the caller, who disposes of them. Evaluation does not call the checks, so a caller who wants
 * a formula restricted runs them first.
 */
#include "language/context/FormulaEntryPoints.h"

#include "database/access/VDBQzTableProxy.h"
#include "language/context/FormulaFilter.h"
#include "language/context/StLanguageContextErrorDisabler.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/parser/CParser.h"
#include "language/parser/CTokens2Text.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/ILanguageCatalog.h"
#include "language/registry/CommandRows.h"
#include "language/registry/LanguageCatalog.h"
#include "values/tokens/TokenFormat.h"
#include "values/tokens/VQzTokens.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

using namespace ulmo;

namespace {

constexpr int32_t kFormulaCheckList = 872;

// The English catalogue when asked for and there is one, else the program's.
const ILanguageCatalog* FormulaCatalog(bool inInternational)
{
	const ILanguageCatalog* english = inInternational ? GetEnglishLanguageCatalogue() : nullptr;
	return english ? english : GetProgramLanguageCatalog();
}

} // namespace

bool IsSideEffectFreeCommand(int32_t inCommand)
{
	return CommandRowHas(inCommand, kCommandSideEffectFree);
}

// True means that the end token was reached and the visitor accepted each token before it. False
// does not tell a malformed buffer from a visitor's refusal, so callers treat both as a no.
bool VisitFormulaTokens(MemHandle inTokens, const std::function<bool(const TokenRecord& inToken)>& inVisit)
{
	if (GetCheckedTokensLength(inTokens) < 0)
		return false;
	TokenRecord token;
	int16_t offset = 0;
	for (;;) {
		if (ReadNextToken(inTokens, token, offset) != 0)
			return false;
		if (token.Kind() == TokenEnd)
			return true;
		if (!inVisit(token))
			return false;
	}
}

// Null stands for each kind of failure: a text that does not parse, memory running out, or a
// formula the filter refuses.
MemHandle ParseFormulaText(VDBQzTableProxy* inTable, const VString& inText, VQzDatabase*, bool inRestricted, uint8_t inOption, const ACommandEnabler* inFilter)
{
	// The code database of the host serves every database until databases carry their own.
	MemHandle tokens = nullptr;
	try {
		CParser parser(true, GetHostCodeDatabase(), (inOption & kFormulaVirtualStructure) != 0, FormulaCatalog((inOption & kFormulaInternational) != 0));
		parser.SetFlaggedMethodsOnly(inRestricted);
		// Table 0 tells the parser that the formula has no table of its own.
		int16_t table = inTable ? int16_t(inTable->GetNumber()) : int16_t(0);
		if (parser.Parse(table, inText, false, inFilter) != 0)
			return nullptr;
		tokens = parser.MakeFormulaHandle();
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
	// The parser's filter sees words one by one; the whole formula is checked once more.
	if (tokens && inFilter) {
		// Only a VFormulaCommandEnabler can judge a whole formula. With a filter of another class
		// the cast gives null and the formula is dropped, although it parsed.
		auto* enabler = dynamic_cast<const VFormulaCommandEnabler*>(inFilter);
		if (!enabler || !enabler->AllowsFormula(tokens))
			DisposeMemHandleAndClear(&tokens);
	}
	return tokens;
}

// TokenEnd is the answer for a text that does not parse, is empty or holds more than one token.
// The name is filled in only for process and interprocess variables and is otherwise left as an
// empty Pascal string.
uint8_t GetSingleTokenOfText(VQzDatabase* inDatabase, const VString& inText, uint8_t* outName, int32_t inCapacity)
{
	if (outName && inCapacity > 0)
		outName[0] = 0;
	MemHandle tokens = ParseFormulaText(nullptr, inText, inDatabase, false, 0);
	if (!tokens)
		return TokenEnd;
	TokenRecord first, next;
	int16_t offset = 0;
	// The order of the tests matters: the second read continues from the offset the first one
	// left, and it must find the end at once.
	const bool single = ReadNextToken(tokens, first, offset) == 0 && first.Kind() != TokenEnd && ReadNextToken(tokens, next, offset) == 0 && next.Kind() == TokenEnd;
	DisposeMemHandle(tokens);
	if (!single)
		return TokenEnd;
	if ((first.Kind() == TokenProcessVariable || first.Kind() == TokenInterprocessVariable) && outName && inCapacity > 0) {
		// The name's Pascal string follows the kind and flags bytes.
		const int32_t length = std::min<int32_t>(first.Byte(2), inCapacity - 1);
		// One byte of the capacity goes to the length, so a 40-byte name in a buffer of 32 is cut
		// to 31 bytes. There is no terminating zero.
		outName[0] = uint8_t(length);
		std::memcpy(outName + 1, first.fBytes + 3, size_t(length));
	}
	return first.Kind();
}

// The context serves only as a condition: without one the text comes back empty, and the rendering
// itself does not use it.
void TokensToText(MemHandle inTokens, VDBLanguageContext* inContext, uint8_t inOptions, VString& outText)
{
	outText.Clear();
	if (!inContext)
		return;
	CTokens2Text renderer(inTokens, 0, (inOptions & kRenderShowReferences) != 0, (inOptions & kRenderContinuations) != 0,
		FormulaCatalog((inOptions & kRenderInternational) != 0));
	renderer.SetUseVirtualStructure((inOptions & kRenderVirtualStructure) != 0);
	renderer.GetText(outText);
}

// Returns the item number of a message in the check list, 0 when nothing is objected to. The whole
// formula is read before anything is judged, so the answer follows the order of the tests below
// and not the position of the problem.
int32_t GetFormulaCheckMessageIndex(MemHandle inTokens, bool inRefuseAssignments)
{
	struct Pair {
		int32_t fOpen = 0;
		int32_t fClose = 0;
		bool fBroken = false;
		void Opened() { ++fOpen; }
		void Closed()
		{
			// Equal totals are not enough: ")a(" has one of each, but the closing one arrives
			// while both counts are 0, which marks the pair as broken.
			if (fClose >= fOpen)
				fBroken = true;
			++fClose;
		}
	} parentheses, braces, characters;
	bool keyword = false, unparsed = false, assignment = false, comment = false;
	TokenRecord token;
	int16_t offset = 0;
	for (;;) {
		ReadNextToken(inTokens, token, offset);
		uBYTE kind = token.Kind();
		if (kind == TokenEnd)
			break;
		switch (kind) {
			case TokenOpenParen: parentheses.Opened(); break;
			case TokenCloseParen: parentheses.Closed(); break;
			case TokenOpenBrace: braces.Opened(); break;
			case TokenCloseBrace: braces.Closed(); break;
			case TokenOpenCharIndex: characters.Opened(); break;
			case TokenCloseCharIndex: characters.Closed(); break;
			case TokenUnparsedLine: unparsed = true; break;
			case TokenAssign: assignment = true; break;
			case TokenComment: comment = true; break;
			default:
				if (IsKeywordTokenKind(kind))
					keyword = true;
				break;
		}
	}
	// From here the first match wins. An unparsed line comes before everything else, and a comment
	// is reported only when all other tests pass. For example, "(a" gives 4 and ")a(" gives 3,
	// since a broken pair is tested before a missing close.
	if (unparsed)
		return 8;
	if (assignment && inRefuseAssignments)
		return 9;
	if (keyword)
		return 10;
	if (parentheses.fBroken || parentheses.fClose > parentheses.fOpen)
		return 3;
	if (parentheses.fOpen > parentheses.fClose)
		return 4;
	if (braces.fBroken || braces.fClose > braces.fOpen)
		return 1;
	if (braces.fOpen > braces.fClose)
		return 2;
	if (characters.fBroken || characters.fClose > characters.fOpen)
		return 5;
	if (characters.fOpen > characters.fClose)
		return 6;
	if (comment)
		return 7;
	return 0;
}

// The message is written only when the check fails; on success outMessage keeps what it held.
bool CheckFormulaTokens(MemHandle inTokens, bool inRefuseAssignments, VString& outMessage)
{
	int32_t index = GetFormulaCheckMessageIndex(inTokens, inRefuseAssignments);
	if (index == 0)
		return true;
	GetListStringOrId(kFormulaCheckList, index, outMessage);
	return false;
}

bool IsSideEffectFreeFormula(MemHandle inTokens)
{
	// A malformed buffer is refused: only what could be read would have been judged.
	return VisitFormulaTokens(inTokens, [](const TokenRecord& inToken) {
		// Assignments, method calls and the kinds in the two ranges are refused outright. Kinds
		// above TokenConstant are refused too, so a kind added after it counts as having an effect
		// until it is allowed here.
		uBYTE kind = inToken.Kind();
		if (kind == TokenAssign || kind == TokenTransient10 || kind == TokenMethodCall || (kind >= TokenWhile && kind <= TokenPluginCommand)
			|| (kind >= TokenFor && kind <= TokenUntil) || kind > TokenConstant)
			return false;
		// A command is judged by its row's kCommandSideEffectFree flag; the kinds that remain are
		// accepted.
		return kind != TokenCommand || IsSideEffectFreeCommand(inToken.Int16At2());
	});
}

// Stops at the first match. When the answer is false, outNoCommand tells a formula without any
// command (true) from one that uses only other commands (false).
bool FindCommandInTokens(MemHandle inTokens, int32_t inCommand, bool* outNoCommand)
{
	if (outNoCommand)
		*outNoCommand = true;
	TokenRecord token;
	int16_t offset = 0;
	for (;;) {
		ReadNextToken(inTokens, token, offset);
		if (token.Kind() == TokenEnd)
			return false;
		if (token.Kind() == TokenCommand) {
			if (outNoCommand)
				*outNoCommand = false;
			if (token.Int16At2() == inCommand)
				return true;
		}
	}
}

int16_t EvaluateFormulaQuietly(VDBLanguageContext* inContext, calcblock* inFrame, VDBQzTableProxy* inTable, void* inHost, MemHandle inTokens, LanguageValue* outResult)
{
	// The result is reset before the early return, so a call without context or tokens answers 0
	// with an undefined value and not with an old one.
	if (outResult) {
		ClearLanguageValue(*outResult);
		outResult->fKind = lkUndefined;
	}
	if (!inContext || !inTokens)
		return 0;
	// Must stay alive until the function returns, since it covers whichever of the two evaluations
	// runs.
	StLanguageContextErrorDisabler disabler(inContext);
	// A given frame takes precedence, and inTable and inHost are then ignored.
	if (inFrame)
		return inContext->EvaluateFormula(*inFrame, inTokens, outResult);
	return inContext->ExecuteInFrame(inTokens, inTable, inHost, -1, outResult, 0, nullptr);
}

int16_t ExecuteFormulaQuietly(calcblock* inFrame, MemHandle inTokens, LanguageValue& outResult)
{
	// Without a frame the context is that of the running task. A null context needs no test here
	// because EvaluateFormulaQuietly handles it.
	VDBLanguageContext* context = inFrame ? inFrame->GetLanguageContext() : GetTaskLanguageContext();
	return EvaluateFormulaQuietly(context, inFrame, nullptr, nullptr, inTokens, &outResult);
}

int16_t ExecuteFormulaInContextQuietly(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, void* inObject, MemHandle inTokens, LanguageValue& outResult)
{
	// The table is passed on only together with an object; without one the formula runs with
	// neither.
	return EvaluateFormulaQuietly(inContext, nullptr, inObject ? inTable : nullptr, inObject, inTokens, &outResult);
}

// The layout is a long with the size, then that many bytes. Size 0 is valid and gives a null
// handle with VE_OK, so callers cannot take null for an error.
VError ReadTokensFromStream(VStream& ioStream, MemHandle* outTokens)
{
	*outTokens = nullptr;
	sLONG size = 0;
	VError error = ioStream.GetLong(size);
	if (error != VE_OK)
		return error;
	if (size == 0)
		return VE_OK;
	// The size comes from the stream: it must fit a formula and the bytes that are left.
	sLONG8 available = ioStream.GetAvailableBytes();
	// Tested before the allocation, so that a damaged size cannot ask for a huge block. A negative
	// count of available bytes is not compared.
	if (size < kTokenHeaderSize || size > kTokenHeaderSize + kMaxTokensLength || (available >= 0 && size > available))
		return ioStream.SetError(VE_STREAM_BAD_DATA);
	MemHandle tokens = NewMemHandle(size);
	if (!tokens)
		return VE_VALUE_CANNOT_BE_SERIALIZED;
	error = ioStream.GetData(*tokens, VSize(size));
	// The bytes are swapped before the token walk below, which can only read them in the machine's
	// own order. The walk accepts every token and serves purely to prove that the buffer reads
	// through to its end.
	if (error == VE_OK && ioStream.NeedSwap() && !SwapFormulaBuffer(1, size, *tokens))
		error = ioStream.SetError(VE_STREAM_BAD_DATA);
	if (error == VE_OK && !VisitFormulaTokens(tokens, [](const TokenRecord&) { return true; }))
		error = ioStream.SetError(VE_STREAM_BAD_DATA);
	// The handle reaches outTokens only after all steps succeeded; on failure it is disposed of
	// here and the caller sees null.
	if (error != VE_OK) {
		DisposeMemHandle(tokens);
		return error;
	}
	*outTokens = tokens;
	return VE_OK;
}

VError WriteTokensToStream(VStream& ioStream, MemHandle inTokens)
{
	int32_t size = GetMemHandleSize(inTokens);
	VError error = ioStream.PutLong(size);
	// An empty formula is just the long 0, which ReadTokensFromStream turns back into a null
	// handle.
	if (error != VE_OK || size == 0)
		return error;
	if (!ioStream.NeedSwap())
		return ioStream.PutData(*inTokens, VSize(size));
	// The buffer is written in the stream's order and keeps its own.
	if (!SwapFormulaBuffer(0, size, *inTokens))
		return ioStream.SetError(VE_STREAM_BAD_DATA);
	error = ioStream.PutData(*inTokens, VSize(size));
	// The swap was done in place on the caller's buffer, so it is undone even when PutData failed,
	// and only then is the error returned. Until this line the tokens must not be read by anyone
	// else.
	SwapFormulaBuffer(1, size, *inTokens);
	return error;
}
