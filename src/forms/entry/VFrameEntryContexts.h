#pragma once

// How the language reaches the record-entry contexts: the frame's own (calcblock's
// GetEntryContext, whose finder the forms layer installs) and those the window states of a
// process show.

#include "language/interpreter/calcblock.h"

#include "platform/base/VTypes.h"

class VFrameEntryContexts : public IFrameEntryContexts {
public:
	// The context whose event method the language context runs.
	saisierec* GetEntryContext(VDBLanguageContext* inContext) override;
	bool CancelSubrecordInput(VDBLanguageContext* inContext) override;
	bool GetEntryMouseEvent(VDBLanguageContext* inContext, ulmo::VMouseEvent& outEvent) override;
	int32_t GetEntryFormEvent(VDBLanguageContext* inContext) override;
	bool ShowEntryFontPanel(VDBLanguageContext* inContext, bool inWholeObject) override;
	bool ShowEntryColorPanel(VDBLanguageContext* inContext, bool inTextColor, bool inWholeObject) override;
	bool RunFocusedEditAction(ulmo::VWindow* inWindow, const ulmo::VString& inAction) override;
};

// Among the window states of the current process, the record-entry form shown in the window
// of the reference; null when none.
saisierec* FindEntryFormOfWindow(ulmo::sLONG inReference);
// The record-entry forms the windows of the process show get onOutsideCall at their next turn;
// how many were asked.
ulmo::sLONG RequestProcessOutsideCalls(ulmo::sLONG inProcess);
