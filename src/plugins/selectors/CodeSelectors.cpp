// Code for plug-ins: a statement run and an expression evaluated in the caller's context (or
// in a new frame of the running plug-in's process), from
// the text of the uniString record (30, 31) or from a token handle in `handle` (83, 84). The
// result cell is at pointer1 (a classic caller gives it in textHandle) and comes in the form
// of the caller's block.

#include "plugins/entry/InlineString.h"
#include "plugins/selectors/PluginTokens.h"
#include "plugins/selectors/SelectorSupport.h"

#include "database/application/VQzDatabase.h"
#include "language/context/FormulaEntryPoints.h"
#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "values/LanguageConversions.h"
#include "values/LanguageValue.h"

using namespace ulmo;

namespace {

// The language context the code runs in: the caller's frame's, else the running plug-in's
// (a process a plug-in started runs no method).
VDBLanguageContext* GetCodeContext(const PluginCall& inCall, calcblock*& outFrame)
{
	outFrame = inCall.fFrame ? inCall.fFrame : GetCurrentFrame();
	if (outFrame)
		return outFrame->GetLanguageContext();
	VQzPluginContext* running = VQzPluginContext::GetCurrent();
	return running ? running->GetLanguageContext() : nullptr;
}

// Runs the tokens in the caller's frame, or in a new frame of the context: as a statement, or
// as an expression into outResult. Answers the run's code; -1 without a context.
int16_t RunTokens(PluginCall& ioCall, MemHandle inTokens, LanguageValue* outResult)
{
	calcblock* frame = nullptr;
	VDBLanguageContext* context = GetCodeContext(ioCall, frame);
	if (!context)
		return -1;
	const int16_t code = frame ? context->EvaluateFormula(*frame, inTokens, outResult) : context->ExecuteInFrame(inTokens, nullptr, nullptr, 0, outResult, 0, nullptr);
	if (code == 0 && outResult && ioCall.fFromClassic)
		(void)ConvertLanguageValueTextForm(*outResult, false, true, nullptr);
	return code;
}

// Parses the record's text and runs it; -1 without a context or when the text does not parse.
int16_t RunCode(PluginCall& ioCall, LanguageValue* outResult)
{
	calcblock* frame = nullptr;
	VDBLanguageContext* context = GetCodeContext(ioCall, frame);
	if (!context)
		return -1;
	MemHandle tokens = ParseFormulaText(nullptr, InlineStringToString(ioCall.Unicode().uniString), context->GetDatabase(), false, 0);
	if (!tokens)
		return -1;
	const int16_t code = RunTokens(ioCall, tokens, outResult);
	DisposeMemHandle(tokens);
	return code;
}

// The prepared copy of the plug-in's token handle run; its code, or the preparation's.
int16_t RunTokenHandle(PluginCall& ioCall, LanguageValue* outResult)
{
	MemHandle prepared = nullptr;
	if (int16_t code = PrepareTokensForExecution(static_cast<MemHandle>(ioCall.Unicode().classic.handle), &prepared))
		return code;
	const int16_t code = RunTokens(ioCall, prepared, outResult);
	DisposeMemHandle(prepared);
	return code;
}

LanguageValue* ResultCell(const PluginCall& inCall)
{
	const UnicodeParamBlock& block = inCall.Unicode();
	return static_cast<LanguageValue*>(inCall.fFromClassic ? block.classic.textHandle : block.pointer1);
}

template <int16_t (*Run)(PluginCall&, LanguageValue*)>
void Evaluate(PluginCall& ioCall)
{
	LanguageValue* cell = ResultCell(ioCall);
	ioCall.Unicode().classic.error = cell ? Run(ioCall, cell) : int16_t(-1);
}

constexpr SelectorHandlerRow kCodeSelectors[] = {
	{ 30, [](PluginCall& ioCall) { ioCall.Unicode().classic.error = RunCode(ioCall, nullptr); } },
	{ 31, &Evaluate<RunCode> },
	{ 83, [](PluginCall& ioCall) { ioCall.Unicode().classic.error = RunTokenHandle(ioCall, nullptr); } },
	{ 84, &Evaluate<RunTokenHandle> },
};

const StSelectorFamily sCodeFamily(kCodeSelectors);

} // namespace
