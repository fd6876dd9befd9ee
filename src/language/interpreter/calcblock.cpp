#include "language/interpreter/calcblock.h"

#include "language/context/VDBLanguageContext.h"
#include "language/interpreter/MethodExecState.h"
#include "runtime/RuntimeHooks.h"

VDBBaseContext* calcblock::GetDatabaseContext() const
{
	return fContext ? fContext->GetBaseContext() : nullptr;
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
