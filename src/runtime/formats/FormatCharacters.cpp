#include "runtime/formats/FormatCharacters.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VTask.h"
#include "runtime/text/VUniToMacConverter.h"

using namespace ulmo;

namespace {

// Written by the start-up before any task formats a number; read from every task after.
FormatCharacters sCharacters;
bool sCharactersSet = false;

UniChar FirstCharacterOrPoint(const VString& inSeparator)
{
	return inSeparator.IsEmpty() ? UniChar('.') : inSeparator[0];
}

} // namespace

const uBYTE kEmptyPascalString[1] = { 0 };
const uBYTE kSpacePascalString[2] = { 1, ' ' };

const FormatCharacters& GetFormatCharacters()
{
	return sCharacters;
}

UniChar GetFormatDecimalPoint()
{
	if (sCharactersSet)
		return sCharacters.fDecimalPoint;
	return FirstCharacterOrPoint(VTask::GetCurrentIntlManager()->GetDecimalSeparator());
}

void InitFormatCharacters(const VIntlMgr& inManager, DialectCode inCurrentDialect, sWORD inZeroCharacter, sWORD inNextCharacter)
{
	FormatCharacters characters;
	characters.fDecimalPoint = FirstCharacterOrPoint(inManager.GetDecimalSeparator());
	characters.fZeroCharacter = inZeroCharacter;
	characters.fNextCharacter = inNextCharacter;
	SetFormatCharacters(characters);
	// An unknown dialect's script is unknown, not a non-Roman one.
	sLONG script = VIntlMgr::DialectCodeToScriptCode(inCurrentDialect);
	if (script != SCRIPT_ROMAN && script != SCRIPT_UNKNOWN)
		SetNonRomanScript(true);
}

void SetFormatCharacters(const FormatCharacters& inCharacters)
{
	sCharacters = inCharacters;
	sCharactersSet = true;
}

void ResetFormatCharacters()
{
	sCharacters = FormatCharacters();
	sCharactersSet = false;
}

bool AreFormatCharactersSet()
{
	return sCharactersSet;
}
