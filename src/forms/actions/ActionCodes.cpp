/*
 * Converts between numeric action codes and action names through one table of pointers. Reading a
 * code indexes the table, while reading a name scans it from the start. Two names stand in it
 * twice, so codes 28 and 35 come back as 14 and 24.
 */
#include "forms/actions/ActionCodes.h"

#include "forms/actions/StandardActions.h"

using namespace ulmo;
using namespace StandardActions;

namespace {

// Code n at index n - 1.
const VString* const sCodeNames[] = {
	&kActionCancel, &kActionAccept, &kActionNextRecord, &kActionPreviousRecord, &kActionFirstRecord,
	&kActionLastRecord, &kActionDeleteRecord, &kActionNextPage, &kActionPreviousPage, &kActionFirstPage,
	&kActionLastPage, &kActionEditSubrecord, &kActionDeleteSubrecord, &kActionAddSubrecord, &kActionGotoPage,
	&kActionAutomaticSplitter, &kActionUndo, &kActionCut, &kActionCopy, &kActionPaste,
	&kActionClear, &kActionSelectAll, &kActionShowClipboard, &kActionDesign, &kActionUserMode,
	&kActionApplication, &kActionQuit, &kActionAddSubrecord, &kActionEditSublist, &kActionDisplaySubrecord,
	&kActionRedo, &kActionDatabaseSettings, &kActionAddSublist, &kActionDuplicate, &kActionDesign,
	&kActionMSC, &kActionOpenBackURL, &kActionOpenForwardURL, &kActionRefreshCurrentURL, &kActionStopLoadingURL,
};
constexpr uBYTE kLastActionCode = uBYTE(sizeof(sCodeNames) / sizeof(sCodeNames[0]));
// An entry added or dropped would shift the later codes; this stops the build then, but not when
// two entries are swapped.
static_assert(kLastActionCode == 40);

} // namespace

bool ActionCodeToActionName(uBYTE inCode, VString& outName)
{
	if (inCode == 0) {
		outName = kEmptyAction;
		return false;
	}
	if (inCode > kLastActionCode)
		return false;
	outName = *sCodeNames[inCode - 1];
	return true;
}

bool ActionNameToActionCode(const VString& inName, uBYTE& outCode)
{
	outCode = 0;
	if (inName.IsEmpty())
		return true;
	// The byte counter can pass the last code, 40, so the loop ends; with 255 codes it would wrap
	// to 0.
	for (uBYTE code = 1; code <= kLastActionCode; ++code) {
		if (inName == *sCodeNames[code - 1]) {
			outCode = code;
			return true;
		}
	}
	return false;
}
