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

// Parses the record's text and runs it in the caller's frame: as a statement, or as an
// expression into outResult. Answers the run's code; -1 without frame or when the text does
// not parse.
int16_t RunCode(PluginCall& ioCall, LanguageValue* outResult)
{
	calcblock* frame = ioCall.fFrame ? ioCall.fFrame : GetCurrentFrame();
	VDBLanguageContext* context = frame ? frame->GetLanguageContext() : nullptr;
	if (!context)
		return -1;
	MemHandle tokens = ParseFormulaText(nullptr, InlineStringToString(ioCall.Unicode().uniString), context->GetDatabase(), false, 0);
	if (!tokens)
		return -1;
	const int16_t code = context->EvaluateFormula(*frame, tokens, outResult);
	DisposeMemHandle(tokens);
	return code;
}

void ExecuteStatement(PluginCall& ioCall)
{
	ioCall.Unicode().classic.error = RunCode(ioCall, nullptr);
}

void EvaluateExpression(PluginCall& ioCall)
{
	QzUnicodeBlock& block = ioCall.Unicode();
	auto* cell = static_cast<LanguageValue*>(block.pointer1);
	if (!cell) {
		block.classic.error = -1;
		return;
	}
	block.classic.error = RunCode(ioCall, cell);
}

constexpr SelectorHandlerRow kCodeSelectors[] = {
	{ 30, &ExecuteStatement },
	{ 31, &EvaluateExpression },
};

const StSelectorFamily sCodeFamily(kCodeSelectors);

} // namespace
