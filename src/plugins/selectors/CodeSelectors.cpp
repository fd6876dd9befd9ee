// Code for plug-ins: a statement run and an expression evaluated in the caller's context. The
// text is the uniString record; the 64-bit block takes the result cell's address in pointer1.

#include "plugins/entry/InlineString.h"
#include "plugins/selectors/SelectorSupport.h"

#include "database/application/VQzDatabase.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "values/LanguageValue.h"

using namespace ulmo;

namespace {

// Parses the record's text and runs it; answers the evaluation's code, -1 without context
// or when the text does not parse.
int16_t RunCode(PluginCall& ioCall, LanguageValue& outResult)
{
	VDBLanguageContext* context = GetCallLanguageContext(ioCall);
	if (!context)
		return -1;
	MemHandle tokens = ParseFormulaText(nullptr, InlineStringToString(ioCall.Unicode().uniString), context->GetDatabase(), false, 0);
	if (!tokens)
		return -1;
	const int16_t code = EvaluateFormulaQuietly(context, ioCall.fFrame, nullptr, nullptr, tokens, &outResult);
	DisposeMemHandle(tokens);
	return code;
}

void ExecuteStatement(PluginCall& ioCall)
{
	StLanguageValue ignored;
	ioCall.Unicode().classic.error = RunCode(ioCall, *ignored);
}

void EvaluateExpression(PluginCall& ioCall)
{
	QzUnicodeBlock& block = ioCall.Unicode();
	auto* cell = static_cast<LanguageValue*>(block.pointer1);
	if (!cell) {
		block.classic.error = -1;
		return;
	}
	block.classic.error = RunCode(ioCall, *cell);
}

constexpr SelectorHandlerRow kCodeSelectors[] = {
	{ 30, &ExecuteStatement },
	{ 31, &EvaluateExpression },
};

const StSelectorFamily sCodeFamily(kCodeSelectors);

} // namespace
