/*
 * Turns a state, a table name and two counts handed in by the caller into title text; nothing is
 * kept here between calls, so the last known total goes in and comes back as a value.
 */
#include "app/usermode/UserModeTitle.h"

#include "runtime/formats/DisplayFormats.h"

using namespace ulmo;

VString FormatUserModeCount(VDBLanguageContext* inContext, sLONG inCount)
{
	VString text;
	FormatIntegerWithDisplayFormat(inContext, sLONG8(inCount), std::u16string_view(kUserModeCountFormat), text);
	// The format's leading groups that hold no digit leave their spaces.
	text.TrimeLeadingSpaces();
	return text;
}

sLONG RefreshUserModeTotal(sLONG inKept, sLONG inListCount, bool inForce, bool inCountingOff, const std::function<sLONG()>& inCountTable)
{
	// An empty callback counts as switched off, so a kept -1 can come back unchanged.
	if (inCountingOff || !inCountTable)
		return inKept;
	// With 10 kept, a selection of 12 forces a recount, while one of 8 leaves the 10.
	if (inKept == -1 || inForce || inKept < inListCount)
		return inCountTable();
	return inKept;
}

bool BuildUserModeTitle(VDBLanguageContext* inContext, const UserModeTitleInput& inInput, VString& outTitle)
{
	// Without fLocalized these parts are empty and the rest still builds.
	auto localized = [&inInput](sLONG inList, sLONG inIndex) { return inInput.fLocalized ? inInput.fLocalized(inList, inIndex) : VString(); };
	switch (inInput.fState) {
		case EUserModeState::kOutside:
			return false;
		case EUserModeState::kNoContext:
			outTitle = inInput.fHasTable ? inInput.fTableName : localized(33, 5);
			return true;
		case EUserModeState::kRecord:
			outTitle = localized(33, 9);
			outTitle += inInput.fTableName;
			return true;
		case EUserModeState::kSpecialList:
			outTitle = localized(121, 1);
			outTitle += inInput.fTableName;
			return true;
		case EUserModeState::kList:
			outTitle = inInput.fTableName;
			outTitle += localized(121, 1);
			outTitle += FormatUserModeCount(inContext, inInput.fListCount);
			outTitle += localized(27, 8);
			outTitle += FormatUserModeCount(inContext, inInput.fTotal);
			return true;
	}
	return false;
}
