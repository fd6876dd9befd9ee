/*
 * Answers where a frame runs by asking its language context, and finds the current process's
 * frame; database and frame lookups give null when a link in that chain is missing.
 */
#include "language/interpreter/calcblock.h"

#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/MethodExecState.h"
#include "runtime/RuntimeHooks.h"

VDBBaseContext* calcblock::GetDatabaseContext() const
{
	return fContext ? fContext->GetBaseContext() : nullptr;
}

QZ_DEFINE_SERVICE_SLOT(IFrameEntryContexts, VNoFrameEntryContexts, FrameEntryContextsSlot);

saisierec* calcblock::GetEntryContext() const
{
	// The context is passed on even when null, so an installed finder must accept that.
	return FrameEntryContextsSlot().Get().GetEntryContext(fContext);
}

VQzDatabase* calcblock::GetDatabase() const
{
	return fContext ? fContext->GetDatabase() : nullptr;
}

calcblock* GetCurrentFrame()
{
	VDBLanguageContext* context = GetRuntimeLanguage().GetCurrentDatabaseContext();
	return context ? context->GetCurrentFrame() : nullptr;
}

VDBBaseContext* GetExecDatabaseContext(const MethodExecState& inState)
{
	return inState.fFrame ? inState.fFrame->GetDatabaseContext() : nullptr;
}
