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
#include "values/tokens/TokenFormat.h"
#include "language/tokens/VQzTokens.h"
#include "values/LanguageValue.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VStream.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <span>

using namespace ulmo;

namespace {

constexpr int32_t kFormulaCheckList = 872;

// Commands whose evaluation changes nothing (the debugger evaluates formulas holding only these).
constexpr int32_t kSideEffectFreeRanges[][2] = {
	{ 7, 25 },
	{ 29, 37 },
	{ 76, 76 },
	{ 82, 83 },
	{ 90, 91 },
	{ 94, 95 },
	{ 98, 102 },
	{ 112, 114 },
	{ 147, 147 },
	{ 152, 152 },
	{ 178, 180 },
	{ 182, 182 },
	{ 187, 188 },
	{ 191, 191 },
	{ 195, 195 },
	{ 198, 199 },
	{ 214, 215 },
	{ 230, 230 },
	{ 243, 244 },
	{ 246, 246 },
	{ 252, 257 },
	{ 259, 259 },
	{ 273, 276 },
	{ 278, 278 },
	{ 294, 295 },
	{ 304, 304 },
	{ 308, 308 },
	{ 314, 315 },
	{ 322, 322 },
	{ 327, 328 },
	{ 330, 330 },
	{ 335, 335 },
	{ 338, 338 },
	{ 342, 343 },
	{ 346, 347 },
	{ 356, 356 },
	{ 360, 360 },
	{ 362, 363 },
	{ 369, 369 },
	{ 372, 372 },
	{ 379, 380 },
	{ 388, 388 },
	{ 390, 390 },
	{ 393, 393 },
	{ 397, 398 },
	{ 400, 400 },
	{ 404, 405 },
	{ 422, 422 },
	{ 424, 424 },
	{ 426, 426 },
	{ 428, 428 },
	{ 430, 430 },
	{ 437, 437 },
	{ 440, 441 },
	{ 445, 447 },
	{ 449, 450 },
	{ 458, 459 },
	{ 461, 464 },
	{ 470, 470 },
	{ 476, 476 },
	{ 479, 479 },
	{ 481, 481 },
	{ 483, 486 },
	{ 488, 495 },
	{ 538, 539 },
	{ 543, 547 },
	{ 562, 563 },
	{ 605, 605 },
	{ 608, 608 },
	{ 616, 616 },
	{ 621, 621 },
	{ 627, 627 },
	{ 629, 629 },
	{ 633, 633 },
	{ 1466, 1466 },
};

// One bit a command number up to the last range's end, built from the ranges when compiled.
constexpr int32_t kSideEffectFreeLimit = kSideEffectFreeRanges[std::size(kSideEffectFreeRanges) - 1][1] + 1;

struct SideEffectFreeBits {
	uint64_t fWords[(kSideEffectFreeLimit + 63) / 64] = {};

	constexpr SideEffectFreeBits()
	{
		for (const auto& range : kSideEffectFreeRanges)
			for (int32_t command = range[0]; command <= range[1]; ++command)
				fWords[command / 64] |= uint64_t(1) << (command % 64);
	}
	constexpr bool Holds(int32_t inCommand) const
	{
		return inCommand >= 0 && inCommand < kSideEffectFreeLimit && ((fWords[inCommand / 64] >> (inCommand % 64)) & 1) != 0;
	}
};

constexpr SideEffectFreeBits kSideEffectFreeBits;

constexpr bool RangesAscend()
{
	for (size_t i = 0; i < std::size(kSideEffectFreeRanges); ++i)
		if (kSideEffectFreeRanges[i][0] > kSideEffectFreeRanges[i][1] || (i > 0 && kSideEffectFreeRanges[i][0] <= kSideEffectFreeRanges[i - 1][1]))
			return false;
	return true;
}
static_assert(RangesAscend(), "the last range ends the table; none overlaps another");

} // namespace

std::span<const int32_t[2]> SideEffectFreeCommandRanges()
{
	return kSideEffectFreeRanges;
}

bool IsSideEffectFreeCommand(int32_t inCommand)
{
	return kSideEffectFreeBits.Holds(inCommand);
}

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

MemHandle ParseFormulaText(VDBQzTableProxy* inTable, const VString& inText, VQzDatabase*, bool inRestricted, uint8_t inOption, const ACommandEnabler* inFilter)
{
	// The code database of the host serves every database until databases carry their own.
	MemHandle tokens = nullptr;
	try {
		CParser parser(true, GetHostCodeDatabase(), (inOption & kFormulaVirtualStructure) != 0, GetProgramLanguageCatalog());
		parser.SetFlaggedMethodsOnly(inRestricted);
		int16_t table = inTable ? int16_t(inTable->GetNumber()) : int16_t(0);
		if (parser.Parse(table, inText, false, inFilter) != 0)
			return nullptr;
		tokens = parser.MakeFormulaHandle();
	} catch (const std::bad_alloc&) {
		return nullptr;
	}
	// The parser's filter sees words one by one; the whole formula is checked once more.
	if (tokens && inFilter) {
		auto* enabler = dynamic_cast<const VFormulaCommandEnabler*>(inFilter);
		if (!enabler || !enabler->AllowsFormula(tokens))
			DisposeMemHandleAndClear(&tokens);
	}
	return tokens;
}

void TokensToText(MemHandle inTokens, VDBLanguageContext* inContext, uint8_t inOptions, VString& outText)
{
	outText.Clear();
	if (!inContext)
		return;
	CTokens2Text renderer(inTokens, 0, (inOptions & kRenderShowReferences) != 0, (inOptions & kRenderContinuations) != 0);
	renderer.SetUseVirtualStructure((inOptions & kRenderVirtualStructure) != 0);
	renderer.GetText(outText);
}

int32_t GetFormulaCheckMessageIndex(MemHandle inTokens, bool inRefuseAssignments)
{
	struct Pair {
		int32_t fOpen = 0;
		int32_t fClose = 0;
		bool fBroken = false;
		void Opened() { ++fOpen; }
		void Closed()
		{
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
		uBYTE kind = inToken.Kind();
		if (kind == TokenAssign || kind == TokenTransient10 || kind == TokenMethodCall || (kind >= TokenWhile && kind <= TokenPluginCommand)
			|| (kind >= TokenFor && kind <= TokenUntil) || kind > TokenConstant)
			return false;
		return kind != TokenCommand || IsSideEffectFreeCommand(inToken.Int16At2());
	});
}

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
	if (outResult) {
		ClearLanguageValue(*outResult);
		outResult->fKind = lkUndefined;
	}
	if (!inContext || !inTokens)
		return 0;
	StLanguageContextErrorDisabler disabler(inContext);
	if (inFrame)
		return inContext->EvaluateFormula(*inFrame, inTokens, outResult);
	return inContext->ExecuteInFrame(inTokens, inTable, inHost, -1, outResult, 0, nullptr);
}

int16_t ExecuteFormulaQuietly(calcblock* inFrame, MemHandle inTokens, LanguageValue& outResult)
{
	VDBLanguageContext* context = inFrame ? inFrame->GetLanguageContext() : GetTaskLanguageContext();
	return EvaluateFormulaQuietly(context, inFrame, nullptr, nullptr, inTokens, &outResult);
}

int16_t ExecuteFormulaInContextQuietly(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, void* inObject, MemHandle inTokens, LanguageValue& outResult)
{
	return EvaluateFormulaQuietly(inContext, nullptr, inObject ? inTable : nullptr, inObject, inTokens, &outResult);
}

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
	if (size < kTokenHeaderSize || size > kTokenHeaderSize + kMaxTokensLength || (available >= 0 && size > available))
		return ioStream.SetError(VE_STREAM_BAD_DATA);
	MemHandle tokens = NewMemHandle(size);
	if (!tokens)
		return VE_VALUE_CANNOT_BE_SERIALIZED;
	error = ioStream.GetData(*tokens, VSize(size));
	if (error == VE_OK && ioStream.NeedSwap() && !SwapFormulaBuffer(1, size, *tokens))
		error = ioStream.SetError(VE_STREAM_BAD_DATA);
	if (error == VE_OK && !VisitFormulaTokens(tokens, [](const TokenRecord&) { return true; }))
		error = ioStream.SetError(VE_STREAM_BAD_DATA);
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
	if (error != VE_OK || size == 0)
		return error;
	if (!ioStream.NeedSwap())
		return ioStream.PutData(*inTokens, VSize(size));
	// The buffer is written in the stream's order and keeps its own.
	if (!SwapFormulaBuffer(0, size, *inTokens))
		return ioStream.SetError(VE_STREAM_BAD_DATA);
	error = ioStream.PutData(*inTokens, VSize(size));
	SwapFormulaBuffer(1, size, *inTokens);
	return error;
}
