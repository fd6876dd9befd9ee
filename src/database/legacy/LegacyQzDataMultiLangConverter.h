#pragma once

// The character set of each alpha and text field of a legacy data file, from the
// "multilang.txt" beside it: lines "table;field;language" or "table;subtable field;subfield;
// language", the language a dialect code whose Mac script gives the set. Fields without a line
// are in the Mac Roman set.

#include "platform/base/VString.h"

#include <map>
#include <string>

class LegacyQzDataMultiLangConverter {
public:
	// The table of "multilang.txt" in the folder; an empty one when there is no such file.
	explicit LegacyQzDataMultiLangConverter(const std::string& inFolder);
	LegacyQzDataMultiLangConverter() = default;

	// The lines of a file's bytes (in the Mac Roman set) added; a pair already given keeps
	// its first set.
	void Load(const std::string& inBytes);
	size_t CountEntries() const { return fEntries; }

	// The table whose fields the next calls name.
	void SelectTable(ulmo::sLONG inTable);
	// The subfields of a subtable field of the selected table; answers the key to give back
	// to LeaveSubtable.
	ulmo::sLONG EnterSubtable(ulmo::sLONG inField);
	void LeaveSubtable(ulmo::sLONG inPreviousKey);

	// The set of a field of the current table (or subtable): its line's, else Mac Roman.
	ulmo::CharSet GetConverter(ulmo::sLONG inField) const;
	// Whether the field has a line of its own.
	bool IsListed(ulmo::sLONG inField) const;

private:
	using FieldSets = std::map<ulmo::sLONG, ulmo::CharSet>;

	void AddLine(const ulmo::VString& inLine);
	void SetKey(ulmo::sLONG inKey);

	std::map<ulmo::sLONG, FieldSets> fTables; // by table, or subtable field × 65,536 + table
	size_t fEntries = 0;
	ulmo::sLONG fKey = 0;
	const FieldSets* fCurrent = nullptr;
};

// The set texts of a dialect are written in on the Mac: its script's, else that of its primary
// language's first dialect, else the Roman script's; VTC_UNKNOWN when the script has no set.
ulmo::CharSet LegacyCharSetOfDialect(ulmo::sLONG inDialect);
