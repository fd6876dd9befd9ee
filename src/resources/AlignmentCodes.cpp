/*
 * Maps two sets of justification codes to the same grid alignment numbers; the second mapping can
 * take its default from the interface's reading direction.
 */
#include "resources/AlignmentCodes.h"

#include "platform/base/VIntlMgr.h"
#include "platform/panes/VWindow.h"
#include "runtime/localization/VQzLocalizationManager.h"

using namespace ulmo;

int32_t ConvertJustificationToGrid(int32_t inCode)
{
	switch (inCode) {
		case 1: return 0;
		case 2: return 2;
		case 3: return 1;
		case 5: return 3;
		default: return 7;
	}
}

int32_t ConvertLegacyJustification(int32_t inCode, bool inTakeDefaultFromDirection)
{
	switch (inCode) {
		case 8:
		case 10: return 0;
		case 9: return 2;
		case 11: return 1;
		default: break;
	}
	if (!inTakeDefaultFromDirection)
		return 7;
	const VQzLocalizationManager* manager = GetApplicationLocalizationManager();
	// Without a localization manager the direction counts as left to right, which gives 0.
	const bool rightToLeft = manager != nullptr && VIntlMgr::IsRightToLeftDialect(manager->GetDialectCode());
	return rightToLeft && !VWindowMgr::IsMainWindowLayoutRTL() ? 2 : 0;
}
