/*
 * Reads a token buffer in place, runs it as an expression or a statement line, and records
 * evaluation errors on the language context. Each read goes through Read, which tries the record
 * shared between cursors, then the cursor's own slots, and decodes only when both miss. Tokens are
 * handed out as pointers into the block, so both caches compare the block's address before using
 * an entry. Run does not start while the context holds an error code.
 */
#include "language/interpreter/calculLink.h"

#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/EvaluateError.h"
#include "language/interpreter/Evaluate.h"
#include "language/interpreter/MethodExecState.h"
#include "language/interpreter/Statements.h"
#include "language/interpreter/calcblock.h"
#include "values/tokens/TokenFormat.h"
#include "values/LanguageValue.h"
#include "runtime/errors/ErrorRaisers.h"

#include <new>

namespace {

bool IsControlFlowKeyword(uBYTE inKind)
{
	// Both ranges rest on the numeric order of the token constants: a kind added inside one would
	// be skipped as a keyword too.
	return (inKind >= TokenWhile && inKind <= TokenEndCase) || (inKind >= TokenFor && inKind <= TokenUntil) || inKind == TokenForEach || inKind == TokenEndForEach;
}

// Pushes the error and lets the context in force take it: its effective context then holds
// the error code, which every loop of the interpreter tests.
void RaiseError(int16_t inNumber, VDBLanguageContext* inContext, VDBQzTableProxy* inTable, MemHandle inTokens, int32_t inOffset, const uBYTE* inItems, int32_t inItemCount)
{
	// Copied because the error object keeps the codes after the caller's array may be gone.
	std::vector<uBYTE> items;
	if (inItems && inItemCount > 0)
		items.assign(inItems, inItems + inItemCount);
	auto* error = new (std::nothrow) VEvalErrorQz(inNumber, inTable, inTokens, inOffset, std::move(items));
	if (error)
		PushRuntimeError(inContext, error, false);
	if (inContext) {
		// A process without a task records nothing when the stack is empty (no memory for the
		// error): the number is set all the same so that the evaluation stops.
		int16_t code = inContext->CheckErrorsAfterCommand(false);
		if (!error && code == 0)
			SetLanguageErrorCode(inContext, inNumber);
	}
}

} // namespace

VEvalErrorQz::VEvalErrorQz(int16_t inNumber, VDBQzTableProxy* inTable, MemHandle inTokens, int32_t inOffset, std::vector<uBYTE> inItemsTried)
	: VSyntaxErrorQz(MakeLanguageError(inNumber), 0, std::move(inItemsTried))
	, fTable(inTable)
	, fTokens(inTokens)
	, fOffset(inOffset)
{
}

// Table, caller value and parameters are copied now, so later changes to the frame do not reach
// this cursor. fOwner stays null, which is how CanUseParameters recognises a formula.
calculLink::calculLink(calcblock& inFrame, MemHandle inTokens)
	: fCurrentToken(fScratch)
	, fTableContext(inFrame.GetDefaultTable())
	, fTokens(inTokens)
	, fTableNumber(inFrame.GetDefaultTableNumber())
	, fCallerValue(inFrame.GetCallerValue())
	, fParameterCount(int16_t(inFrame.GetParameterCount()))
	, fParameters(inFrame.GetParameters())
	, fFrame(inFrame)
	, fContext(inFrame.GetLanguageContext())
{
}

// The run must already have its frame: fFrame is dereferenced here.
calculLink::calculLink(MethodExecState& inState, MemHandle inTokens)
	: fCurrentToken(fScratch)
	, fTableContext(inState.fTableContext)
	, fTokens(inTokens)
	, fTableNumber(inState.fTableNumber)
	, fCallerValue(inState.fCallerValue)
	, fParameterCount(inState.fParameterCount)
	, fParameters(inState.fParameters)
	, fFrame(*inState.fFrame)
	, fOwner(&inState)
	, fContext(inState.fContext)
{
}

calculLink::calculLink(MethodExecState& inState, MemHandle inTokens, DecodedTokens* ioDecoded)
	: calculLink(inState, inTokens)
{
	// On an early return fShared stays null and the cursor works with its own slots alone.
	if (!ioDecoded || !inTokens || !*inTokens)
		return;
	const void* block = *inTokens;
	int32_t length = GetCheckedTokensLength(inTokens);
	if (length < 0)
		return;
	if (ioDecoded->fBlock != block || ioDecoded->fHeaderLength != length) {
		ioDecoded->fBlock = block;
		ioDecoded->fHeaderLength = int16_t(length);
		// One entry more than the length, so that a read at the very end can be kept too: length
		// 10 gives offsets 0 to 10.
		ioDecoded->fEntries.assign(size_t(length) + 1, DecodedTokens::Entry{ 0, 0 });
	}
	fShared = ioDecoded;
}

// Read recognises this array by its address, not its bytes, when it stores an end token in the
// shared record.
static const uBYTE kEndToken[2] = { TokenEnd, 0 };

// NextTokenInPlace over the cursor's block, its length checked once per block.
const uBYTE* calculLink::Decode(int16_t& ioOffset, int16_t& outError)
{
	outError = 0;
	const uBYTE* block = reinterpret_cast<const uBYTE*>(*fTokens);
	if (block != fDecodedBlock) {
		// The slots point into the former block; on the first decode this also gives them their
		// first value.
		for (DecodedToken& decoded : fDecoded)
			decoded.fToken = nullptr;
		fDecodedBlock = block;
		fLength = GetCheckedTokensLength(fTokens);
	}
	// Read offsets are unsigned 16-bit, so one above 32767 arrives here negative and is reported
	// as malformed.
	if (fLength < 0 || ioOffset < 0) {
		outError = -1;
		return kEndToken;
	}
	if (ioOffset >= fLength)
		return kEndToken;
	const uBYTE* p = block + kTokenHeaderSize + ioOffset;
	int32_t available = fLength - ioOffset;
	int32_t size = GetStoredTokenSize(p, available);
	if (size < 0) {
		outError = -1;
		return kEndToken;
	}
	// A size of 0 reads as the end. The offset passes two bytes, but stays put for a literal or
	// when fewer than two remain.
	if (size == 0) {
		if (p[0] != TokenLiteral && available >= 2)
			ioOffset = int16_t(ioOffset + 2);
		return kEndToken;
	}
	ioOffset = int16_t(ioOffset + size);
	return p;
}

const uBYTE* calculLink::Read(bool inMove)
{
	if (!fTokens) {
		fReadError = 0;
		fTokenEndOffset = fReadOffset;
		fCurrentToken = fScratch;
		return fCurrentToken;
	}
	if (fShared && *fTokens == fShared->fBlock && fReadOffset < fShared->fEntries.size()) {
		DecodedTokens::Entry entry = fShared->fEntries[fReadOffset];
		if (entry.fEnd != 0) {
			fReadError = 0;
			fTokenEndOffset = uint16_t(entry.fEnd - 1);
			if (inMove)
				fReadOffset = fTokenEndOffset;
			fCurrentToken = entry.fToken == 0 ? kEndToken : reinterpret_cast<const uBYTE*>(*fTokens) + kTokenHeaderSize + (entry.fToken - 1);
			return fCurrentToken;
		}
	}
	// Offsets 16 bytes apart share a slot (4 and 20 both give slot 2), hence the offset test
	// below. fDecodedBlock is tested first because the slots hold nothing usable before the first
	// decode.
	DecodedToken& slot = fDecoded[(fReadOffset >> 1) % kDecodedSlots];
	if (fDecodedBlock && *fTokens == fDecodedBlock && slot.fToken && slot.fOffset == fReadOffset) {
		// Only clean reads are kept; the block is the same, so is what it decodes to.
		fReadError = 0;
		fTokenEndOffset = slot.fEnd;
		if (inMove)
			fReadOffset = slot.fEnd;
		fCurrentToken = slot.fToken;
		return fCurrentToken;
	}
	int16_t offset = int16_t(fReadOffset);
	int16_t error = 0;
	const uBYTE* token = Decode(offset, error);
	// Just one keyword is skipped; a second in a row is returned as the token. If the decode after
	// the keyword fails, the whole read counts as failed.
	if (error == 0 && IsControlFlowKeyword(token[0]))
		token = Decode(offset, error);
	fReadError = error;
	fTokenEndOffset = uint16_t(offset);
	if (error == 0 && fShared && *fTokens == fShared->fBlock && fReadOffset < fShared->fEntries.size()) {
		const uBYTE* base = reinterpret_cast<const uBYTE*>(*fTokens) + kTokenHeaderSize;
		DecodedTokens::Entry& entry = fShared->fEntries[fReadOffset];
		// Both are stored plus one so that 0 can mean "none". With a 2-byte keyword at 0 and a
		// 4-byte token after it, entry 0 gets fEnd 7 and fToken 3: the read ends at 6, its token
		// starts at 2.
		entry.fEnd = uint16_t(offset + 1);
		entry.fToken = token == kEndToken ? 0 : uint16_t(token - base + 1);
	}
	if (error == 0) {
		DecodedToken& kept = fDecoded[(fReadOffset >> 1) % kDecodedSlots];
		kept.fToken = token;
		kept.fOffset = fReadOffset;
		kept.fEnd = uint16_t(offset);
	}
	if (inMove)
		fReadOffset = uint16_t(offset);
	fCurrentToken = token;
	return fCurrentToken;
}

const uBYTE* calculLink::PeekToken()
{
	return Read(false);
}

const uBYTE* calculLink::NextToken()
{
	return Read(true);
}

int16_t calculLink::Run(LanguageValue* outResult)
{
	VDBLanguageContext* context = GetContext();
	if (!context) {
		if (outResult)
			outResult->fKind = lkUndefined;
		return 0;
	}
	// An error already pending stops the run before any token is read, and the result is set to
	// undefined so that the caller does not take an old value for a new one.
	if (context->PeekLanguageErrorCode() != 0 || !fTokens) {
		if (outResult)
			outResult->fKind = lkUndefined;
		return context->PeekLanguageErrorCode();
	}
	// RaiseFrameError points at the frame's current tokens, so they must be this buffer during the
	// run and the outer one again afterwards.
	MemHandle previous = fFrame.SwapCurrentTokens(fTokens);
	if (outResult)
		EvaluateExpression(*outResult, *this, false);
	else
		ExecuteStatementLine(*this);
	fFrame.SwapCurrentTokens(previous);
	return context->PeekLanguageErrorCode();
}

bool calculLink::CanUseParameters() const
{
	// An owner means a method run; a cursor made from a frame alone depends on the database's
	// mode.
	if (fOwner)
		return true;
	VDBLanguageContext* context = GetContext();
	return !context || !context->IsDatabaseCompiled();
}

void RaiseEvalError(int16_t inNumber, calculLink* inCursor)
{
	if (!inCursor)
		return;
	RaiseError(inNumber, inCursor->GetContext(), inCursor->GetTableContext(), inCursor->GetTokens(), inCursor->GetTokenEndOffset(), nullptr, 0);
}

void RaiseFrameError(int16_t inNumber, calcblock* inFrame)
{
	if (!inFrame)
		return;
	// The offset -1 stands for no position: the frame knows its buffer but not how far a cursor
	// has read.
	RaiseError(inNumber, inFrame->GetLanguageContext(), inFrame->GetDefaultTable(), inFrame->GetCurrentTokens(), -1, nullptr, 0);
}

void RaiseLineError(int16_t inNumber, MemHandle inTokens, MethodExecState* inState)
{
	if (!inState)
		return;
	RaiseError(inNumber, inState->fContext, inState->fTableContext, inTokens, -1, nullptr, 0);
}

void RaiseParameterSyntaxError(calculLink* inCursor, const uBYTE* inItemsTried, int32_t inCount)
{
	if (!inCursor)
		return;
	// The end offset is that of the last read, peeks included, so a peek before this call moves
	// the reported position.
	RaiseError(kErrorInvalidArgument, inCursor->GetContext(), inCursor->GetTableContext(), inCursor->GetTokens(), inCursor->GetTokenEndOffset(), inItemsTried, inCount);
}
