#pragma once

// The characters of the language's number display formats, one table for the process. The
// start-up fills it (InitFormatCharacters) from the system's regional settings; the display
// formats and the reading and writing of reals take their characters from it.

#include "platform/base/VCollator.h"
#include "platform/base/VString.h"

namespace ulmo {
class VIntlMgr;
}

struct FormatCharacters {
	ulmo::UniChar fDigit = '#'; // a digit; nothing for a leading zero
	ulmo::UniChar fSpaceFill = '^'; // a digit; the fill space for a leading zero
	ulmo::UniChar fStarFill = '*'; // a digit; "*" for a leading zero
	ulmo::UniChar fZero = '0'; // a digit; "0" for a leading zero
	ulmo::UniChar fDecimalPoint = '.';
	ulmo::UniChar fSectionSeparator = ';'; // positive;negative;zero
	ulmo::UniChar fFillSpace = 0x00A0; // what "^" leaves in place of leading zeros
	ulmo::UniChar fSpecialMarker = '&'; // "&xml", "&$", "&x", "&/", "&n"
	ulmo::UniChar fExponent = 'e';
	ulmo::UniChar fMinus = '-';
	// The preferences "zero" and "suivant" of "internal_prefs_qz/AsciiZeroSuivant".
	ulmo::sWORD fZeroCharacter = 48;
	ulmo::sWORD fNextCharacter = 0;

	bool IsPlaceholder(ulmo::UniChar inChar) const { return inChar == fDigit || inChar == fZero || inChar == fStarFill || inChar == fSpaceFill; }
};

// Pascal string constants of the older code: empty, and one space.
extern const ulmo::uBYTE kEmptyPascalString[1];
extern const ulmo::uBYTE kSpacePascalString[2];

// The table; its decimal point is only meaningful once the table was set (see below).
const FormatCharacters& GetFormatCharacters();
// The decimal point of formats and of the reals' texts: the table's once the start-up set it;
// before that (tools and tests that run no start-up) the first character of the current
// regional settings' separator, asked each time.
ulmo::UniChar GetFormatDecimalPoint();

// The table's listed values, the decimal point replaced by the first character of the
// manager's decimal separator ("." when it has none), and the two preference values. Sets the
// non-Roman flag when the dialect's script is not Roman (never clears it).
void InitFormatCharacters(const ulmo::VIntlMgr& inManager, ulmo::DialectCode inCurrentDialect, ulmo::sWORD inZeroCharacter, ulmo::sWORD inNextCharacter);
// Tests: install a table, or go back to the state before the start-up.
void SetFormatCharacters(const FormatCharacters& inCharacters);
void ResetFormatCharacters();
// Changes each time the table is set or reset (never 0): what was read with a table is kept
// under its generation.
ulmo::uLONG GetFormatCharactersGeneration();
bool AreFormatCharactersSet();
