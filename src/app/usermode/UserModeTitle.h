#pragma once

// The title of the application window in user mode: what is on display (no table, the list
// of the current table, a record open in the input form) with the table's name and, for the
// list, the records of its selection against the records of the table, both grouped by
// thousands.

#include "platform/base/VString.h"
#include "platform/base/VTypes.h"

#include <functional>

class VDBLanguageContext;

// What user mode shows, as GetUserModeState numbers it.
enum class EUserModeState : int {
	kNoContext = 1, // no list of a table on display
	kList = 2, // the current table's output form as a list
	kRecord = 3, // a record open in the input form
	kSpecialList = 4, // the list in the special state of its form
	kOutside = 5, // not in user mode
};

// The format of the title's counts.
inline constexpr char16_t kUserModeCountFormat[] = u"### ### ### ##0";

// A record count as the title writes it ("10 000" for 10000).
ulmo::VString FormatUserModeCount(VDBLanguageContext* inContext, ulmo::sLONG inCount);

// The records of the table as the title keeps them: counted again (inCountTable) when never
// counted (-1), when forced, or when the selection holds more than the kept count; never when
// counting is switched off for the database (the kept count stays).
ulmo::sLONG RefreshUserModeTotal(ulmo::sLONG inKept, ulmo::sLONG inListCount, bool inForce, bool inCountingOff, const std::function<ulmo::sLONG()>& inCountTable);

struct UserModeTitleInput {
	EUserModeState fState = EUserModeState::kOutside;
	bool fHasTable = false;
	ulmo::VString fTableName;
	ulmo::sLONG fListCount = 0; // the records of the current selection
	ulmo::sLONG fTotal = 0; // the records of the table
	// The localised string (list, index) of the database.
	std::function<ulmo::VString(ulmo::sLONG, ulmo::sLONG)> fLocalized;
};

// The title's text (without the application's prefix); false when the state leaves the
// title as it is (outside user mode).
bool BuildUserModeTitle(VDBLanguageContext* inContext, const UserModeTitleInput& inInput, ulmo::VString& outTitle);
