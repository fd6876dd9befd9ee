#include "language/objects/ConstantThemes.h"

#include "language/objects/VQzConstantsManager.h"
#include "platform/base/VValueBag.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <vector>

using namespace ulmo;

VQzConstantList* LoadConstantList(VQzLocalizationManager* inManager, VQzLocalizationManager* inSecond)
{
	if (!inManager)
		return nullptr;
	std::vector<VRefPtr<VValueBag>> groups;
	(inSecond ? inSecond : inManager)->RetainGroupBags(VString("x-QzK#"), groups);
	VRefPtr<VQzConstantList> list(new VQzConstantList, false);
	auto resolve = [inManager](const VString& inResName, VString& outText) { return inManager->GetXliffString(inResName, outText); };
	for (const VRefPtr<VValueBag>& group : groups)
		list->LoadXliffTheme(*group, resolve);
	return list->GetThemeCount() > 0 ? list.Forget() : nullptr;
}

bool RegisterProgramConstants()
{
	// Start-up runs in the main task: the list is made once and kept for the program; a
	// manager made again (after DeleteConstantsManager) gets it again.
	static VQzConstantList* sProgramList = nullptr;
	if (!sProgramList)
		sProgramList = LoadConstantList(GetApplicationLocalizationManager(), nullptr);
	if (!sProgramList)
		return false;
	GetConstantsManager()->AddConstantList(sProgramList);
	return true;
}
