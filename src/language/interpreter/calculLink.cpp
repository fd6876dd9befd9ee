#include "language/interpreter/calculLink.h"

#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/tokens/TokenFormat.h"

namespace {

bool IsControlFlowKeyword(uBYTE inKind)
{
	return (inKind >= TokenWhile && inKind <= TokenEndCase) || (inKind >= TokenFor && inKind <= TokenUntil) || inKind == TokenForEach || inKind == TokenEndForEach;
}

}	// namespace

calculLink::calculLink(calcblock& inFrame, MemHandle inTokens)
: fCurrentToken(fScratch), fTokens(inTokens), fTableNumber(inFrame.GetDefaultTableNumber()), fCallerValue(inFrame.GetCallerValue()), fFrame(inFrame)
{
}

const uBYTE* calculLink::Read(bool inMove)
{
	int16_t offset = int16_t(fReadOffset);
	int16_t error = 0;
	const uBYTE* token = fTokens ? NextTokenInPlace(fTokens, offset, &error) : fScratch;
	if (token && error == 0 && IsControlFlowKeyword(token[0]))
		token = NextTokenInPlace(fTokens, offset, &error);
	fReadError = error;
	fTokenEndOffset = uint16_t(offset);
	if (inMove)
		fReadOffset = uint16_t(offset);
	fCurrentToken = token ? token : fScratch;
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

VDBLanguageContext* calculLink::GetContext() const
{
	return fFrame.GetLanguageContext();
}

bool calculLink::CanUseParameters() const
{
	VDBLanguageContext* context = GetContext();
	return !context || !context->IsDatabaseCompiled();
}
