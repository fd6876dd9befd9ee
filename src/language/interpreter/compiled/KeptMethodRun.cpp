/*
 * Runs a method the general way and, if the run succeeds and nothing it relied on has changed,
 * records what a repeat of it needs: the contexts, the database, the code and its compiled form
 * with a scratch. The record is filled in one go after the last check, so an early return keeps
 * nothing of the run. Clear undoes it, from the destructor and before each new attempt.
 */
#include "language/context/VKeptMethodRun.h"

#include "database/application/VQzDatabase.h"
#include "database/application/VCodeDescriptor.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageContext_modeinterp.h"
#include "database/application/VMethodInfo_resource.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/compiled/CompiledRun.h"
#include "values/tokens/VQzTokens.h"
#include "resources/CodeSourcesEpoch.h"

using namespace ulmo;

VKeptMethodRun::VKeptMethodRun() = default;

VKeptMethodRun::~VKeptMethodRun()
{
	Clear();
}

void VKeptMethodRun::Clear()
{
	// The scratch goes back through fCompiled, so this must come before the reset below, which
	// leaves that pointer null.
	if (fScratch)
		fCompiled->GiveBackScratch(std::move(fScratch));
	fCompiled.reset();
	fCode = nullptr;
	fMethod = nullptr;
	fDescriptor = nullptr;
	fCaller = nullptr;
	fTarget = nullptr;
	fInterpreted = nullptr;
	fEffective = nullptr;
	fTargetEffective = nullptr;
	fDatabase = nullptr;
	fMethodRef = 0;
	fEpoch = 0;
	fRowGoesOn = false;
}

int16_t ExecuteMethodByRefAndKeep(VDBLanguageContext& ioCaller, VMethodInfo_resource* inMethod, int32_t inParameterCount, LanguageValue** inParameters, VCodeDescriptor* inDescriptor, VKeptMethodRun& ioKept)
{
	// Emptied before the run, so a run that fails or cannot be kept does not leave the previous
	// one's record behind.
	if (ioKept.IsKept())
		ioKept.Clear();

	// The general way, then what it found for the next run: read after it, so that a run
	// changing its own code or the code sources keeps nothing stale.
	const uint64_t epoch = GetCodeSourcesEpoch();
	// This result is returned on every path below; the checks decide only whether the run is kept.
	const int16_t code = ioCaller.ExecuteMethodByRef(inMethod, inParameterCount, inParameters, nullptr, nullptr, 0, 0, inDescriptor);
	if (code != 0 || !inDescriptor || epoch != GetCodeSourcesEpoch() || inMethod->IsUnavailable() || !inMethod->UserMayAccess())
		return code;
	VQzDatabase* const database = inMethod->GetDatabase();
	VDBLanguageContext* const target = ioCaller.FindContextForDatabase(database);
	if (!database || !target || (inMethod->IsRunOnServer() && database->IsApplicationRemote()))
		return code;
	// Only contexts whose ExecuteMethod is the interpreted one: an interpreted context, or an
	// interpreted-mode context over one.
	auto* interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(target);
	// Here the target stays the outer context while interpreted is the one beneath it, which is
	// why both, and the effective context of each, are recorded.
	if (!interpreted && dynamic_cast<VDBLanguageContext_modeinterp*>(target))
		interpreted = dynamic_cast<VDBLanguageContext_interpreted*>(target->GetInterpretedContext());
	const VQzTokens* last = inDescriptor->PeekLastCode();
	if (!interpreted || !last || inDescriptor->GetDatabase() != database || inDescriptor->GetCodeResourceID() == 0)
		return code;
	const int32_t methodRef = inDescriptor->GetCodeResourceID();
	if (!database->IsMethodCodeCurrent(methodRef, last))
		return code;
	std::shared_ptr<const CompiledMethod> compiled;
	if (!CanRunCompiledMethodInFrame(*interpreted, *last, compiled))
		return code;
	ioKept.fMethod.Set(inMethod);
	ioKept.fDescriptor.Set(inDescriptor);
	ioKept.fCaller = &ioCaller;
	ioKept.fTarget = target;
	ioKept.fInterpreted = interpreted;
	ioKept.fEffective = GetEffectiveLanguageContext(interpreted);
	ioKept.fTargetEffective = GetEffectiveLanguageContext(target);
	ioKept.fDatabase = database;
	ioKept.fMethodRef = methodRef;
	// Read before the run and found equal after it, so a later change of epoch shows against this
	// value.
	ioKept.fEpoch = epoch;
	ioKept.fCode.Set(const_cast<VQzTokens*>(last));
	// Taken while compiled still owns the method; the move on the next line leaves it null.
	ioKept.fScratch = compiled->TakeScratch();
	ioKept.fCompiled = std::move(compiled);
	return code;
}
