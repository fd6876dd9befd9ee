#include "runtime/formats/FormatCharacters.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VTask.h"
#include "runtime/text/VUniToMacConverter.h"

#include <atomic>

using namespace ulmo;

namespace {

// Written by the start-up before any task formats a number; read from every task after.
FormatCharacters sCharacters;
bool sCharactersSet = false;
std::atomic<uLONG> sGeneration{ 1 };

void NextGeneration()
{
	uLONG next = sGeneration.load(std::memory_order_relaxed) + 1;
	sGeneration.store(next == 0 ? 1 : next, std::memory_order_relaxed);
}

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
	// A manager's separators never change once read: the point is kept for the manager last
	// asked on this thread (its dialect too, should another manager take its address).
	struct Kept {
		const VIntlMgr* fManager = nullptr;
		DialectCode fDialect = 0;
		UniChar fPoint = '.';
	};
	// Read at a fixed offset: the library is loaded with the program.
	static __attribute__((tls_model("initial-exec"))) constinit thread_local Kept sKept;
	const VIntlMgr* manager = VTask::GetCurrentIntlManager();
	if (manager != sKept.fManager || manager->GetDialectCode() != sKept.fDialect) {
		sKept.fPoint = FirstCharacterOrPoint(manager->GetDecimalSeparator());
		sKept.fManager = manager;
		sKept.fDialect = manager->GetDialectCode();
	}
	return sKept.fPoint;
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
	NextGeneration();
}

void ResetFormatCharacters()
{
	sCharacters = FormatCharacters();
	sCharactersSet = false;
	NextGeneration();
}

uLONG GetFormatCharactersGeneration()
{
	return sGeneration.load(std::memory_order_relaxed);
}

bool AreFormatCharactersSet()
{
	return sCharactersSet;
}
