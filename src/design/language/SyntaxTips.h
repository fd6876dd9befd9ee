#pragma once

// The syntax tips of the method editor: the names that complete the word typed (tables,
// fields, commands, project methods, plug-in commands, keywords, constants), sorted by the text they insert, without duplicates.
// Without the all flag each source gives at most three names, and the sources after one that
// brought the list above two are not asked: three are enough to know there are several.

#include "platform/base/VString.h"

#include <vector>

class ICodeDatabase;
class VLegacyLanguage;

// The style classes of the tips.
enum : int16_t {
	kTipField = 1,
	kTipTable = 2,
	kTipMethod = 4,
	kTipCommand = 5,
	kTipKeyword = 6,
	kTipPluginCommand = 7,
	kTipConstant = 13,
};

class CTipInfo {
public:
	CTipInfo(int16_t inKind, const ulmo::VString& inText)
		: fDisplayText(inText)
		, fInsertText(inText)
		, fKind(inKind)
	{}
	const ulmo::VString& GetDisplayText() const { return fDisplayText; }
	const ulmo::VString& GetInsertText() const { return fInsertText; }
	void SetDisplayText(const ulmo::VString& inText) { fDisplayText = inText; }
	void SetInsertText(const ulmo::VString& inText) { fInsertText = inText; }
	int16_t GetKind() const { return fKind; }
	ulmo::sLONG GetValue() const { return fValue; }
	bool HasValue() const { return fValue >= 0; }

private:
	ulmo::VString fDisplayText;
	ulmo::VString fInsertText; // what the list is sorted and compared by
	ulmo::sLONG fValue = -1;
	int16_t fKind;
};

using CTipInfoArray = std::vector<CTipInfo>;

// Ascending by insert text, then every tip whose insert text equals the one kept before it
// removed.
void SortAndRemoveDuplicateTips(CTipInfoArray& ioTips);

// The tips of a word as the editor gives it (a pattern of the default collator: "@" for any
// text), in a table context of inDefaultTable (0: none). inSQLBlock: only the SQL block's end
// command is proposed.
CTipInfoArray GetTips(const VLegacyLanguage& inCatalog, const ICodeDatabase* inDatabase, const ulmo::VString& inWord, int16_t inDefaultTable, bool inSQLBlock, bool inAll);

// The tips of the word before the cursor. Inside a command's argument list (the line up to
// the cursor is parsed) the choices the argument's syntax offers, less those a name typed does
// not begin; otherwise the word's: "@" appended, a "[" without "]" closed, the word trimmed;
// none for a word of less than two characters or one that starts a comment ("`", "//") or a
// text ("""). Null database: the host's. outValueExpected: whether the cursor is where an
// argument's value goes.
CTipInfoArray GetTipsForLine(const VLegacyLanguage& inCatalog, const ICodeDatabase* inDatabase, const ulmo::VString& inWord, const ulmo::VString& inLine,
	int16_t inDefaultTable, bool& outValueExpected, bool inSQLBlock, bool inAll);

// The word that ends at a cursor (a column from 0; one past the line's end is its end): the
// name characters before it, with the brackets of a table, or from a comment's or a text's
// opening on, the rest of the line up to the cursor.
ulmo::VString GetWordBeforeCursor(const ulmo::VString& inLine, ulmo::sLONG inColumn);
