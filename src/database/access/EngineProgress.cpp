#include "database/access/EngineProgress.h"

#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/tasks/VQzTask.h"

#include <atomic>

using namespace ulmo;

namespace {

// The title of work over a selection: item 4 of list 103, then the table's name.
constexpr sLONG kSelectionTitleList = 103;
constexpr sLONG kSelectionTitleItem = 4;

std::atomic<IEngineProgressSource*> sSource{ nullptr };

} // namespace

IEngineProgressSource* SetEngineProgressSource(IEngineProgressSource* inSource)
{
	return sSource.exchange(inSource);
}

VProgressIndicator* MakeEngineProgress(sLONG inKind, bool inInterruptible)
{
	if (IEngineProgressSource* source = sSource.load())
		return source->MakeProgress(inKind, inInterruptible);
	if (VQzTask* process = GetCurrentProcessContext()) {
		sLONG options = kProgressDelayedDialog | (inInterruptible ? 0 : kProgressNotInterruptible);
		// A process that turned its progress messages off shows no dialog; its operations stay
		// known to the manager.
		if (process->GetMessagesOff() != 0)
			options |= kProgressNoDialog;
		return CreateProgressIndicator(inKind, options);
	}
	return new VProgressIndicator;
}

void GetSelectionProgressTitle(const VString& inTableName, VString& outTitle)
{
	GetListStringOrId(kSelectionTitleList, kSelectionTitleItem, outTitle);
	outTitle += inTableName;
}
