#pragma once

// Typed text to a language value of a target kind, with an enterable object's entry checks
// (required and excluded lists, minimum and maximum, maximum length) and the standard alerts
// when a check fails. The input forms and query by form read their entries through it.

#include "forms/records/ObjectDescriptionRecord.h"
#include "values/LanguageValue.h"

#include "platform/base/VString.h"

#include <vector>

namespace ulmo {
class VJSONValue;
} // namespace ulmo
class VTree;

// How a kind's text converts (indexed by kind; kinds past the table are kEntryOther).
enum EntryClass : uBYTE {
	kEntryText = 0,
	kEntryReal = 1,
	kEntryDate = 2,
	kEntryBoolean = 3,
	kEntryInteger = 4,
	kEntryLongInteger = 5,
	kEntryTime = 6,
	kEntryInt64 = 7,
	kEntryObject = 8,
	kEntryCollection = 9,
	kEntryOther = 10,
};
EntryClass GetEntryClass(uBYTE inKind);

// The checks of an entry. The limits are the object's minimum and maximum (kind 5: none); the
// lists are borrowed; a maximum length below 1 sets none; the window takes the alerts.
struct EntryChecks {
	EntryLimit fMinimum;
	EntryLimit fMaximum;
	const VTree* fRequired = nullptr;
	const VTree* fExcluded = nullptr;
	ulmo::sLONG fMaxLength = 0;
	const void* fWindow = nullptr;
};

// The text converted by its kind's class and checked; true when the cell holds an accepted
// value. Each refusal shows its alert, unless inSilent, which also skips every check but a
// number's range and a JSON entry's kind. The cell is always left holding a value of the kind
// (or undefined), which the caller frees.
bool ConvertEnteredText(const ulmo::VString& inText, uBYTE inKind, LanguageValue& outCell, bool inSilent, const EntryChecks& inChecks);

// The conversion alone: no checks, no alerts, no JSON; a kind without a text form leaves the
// cell undefined.
void ConvertTextToKind(const ulmo::VString& inText, uBYTE inKind, LanguageValue& outCell);

// Trimmed; empty or "undefined" gives the undefined value. A syntax error shows its alert (the
// first error's text, then the last one's when it differs) and answers false, undefined.
bool ParseJSONEntry(const ulmo::VString& inText, ulmo::VJSONValue& outValue, const void* inWindow = nullptr);

// The text's lines (any line end); none for an empty text.
void SplitLines(const ulmo::VString& inText, std::vector<ulmo::VString>& outLines);
