#pragma once

// The style sheets of a database, by id and by name. Stand-in until the database stores
// style sheets: a manager that knows none, so that every lookup answers "no such style sheet"
// and callers keep their own fonts.

#include "platform/base/VString.h"

#include <set>

class VStyleSheetManager {
public:
	// The font of a style sheet: false (outputs untouched) when the id names none.
	bool GetStyleSheetFont(ulmo::sLONG inID, ulmo::VString& outName, uint16_t& outSize, uint16_t& outFace) const;
	// The normalized text height of a style sheet's font; false when the id names none.
	bool GetStyleSheetLineHeight(ulmo::sLONG inID, int16_t& outHeight) const;
	// The names of all style sheets, sorted.
	void GetStyleSheetNames(std::set<ulmo::VString>& outNames) const;
	// The id of a style sheet by name; -1 when none.
	ulmo::sLONG FindStyleSheetByName(const ulmo::VString& inName) const;
};
