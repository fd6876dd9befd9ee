/*
 * Passes the older toolkit's spell-checking calls on to the bridge, converting strings and buffer
 * sizes between the two sides. Each operation loads the shared bridge pointer anew and gives a
 * false, zero or empty answer when it is null. A checker attaches its text object when constructed
 * and detaches in its destructor, so its range and dialog calls belong between the two.
 */
#include "spellcheck/oldtoolkit/VNLSAPISpellCheck.h"

#include <atomic>

namespace oldulmo {

namespace {

std::atomic<ISpellCheckerBridge*> sBridge{ nullptr };

// The size a suggestion is written into: 257 units with the terminator.
constexpr sLONG kGuessBufferBytes = 514;

} // namespace

ISpellCheckerBridge* GetOlderToolkitSpellBridge() { return sBridge.load(); }

void SetOlderToolkitSpellBridge(ISpellCheckerBridge* inBridge) { sBridge.store(inBridge); }

} // namespace oldulmo

bool VNLSAPISpellCheckerComBridge::ReplaceText(const ulmo::UniChar* inText, ulmo::sLONG inStart, ulmo::sLONG inEnd)
{
	return fAdapter.Replace(oldulmo::VString(inText), inStart, inEnd);
}

void VNLSAPISpellCheckerComBridge::GetText(ulmo::sLONG inStart, ulmo::sLONG inEnd, ulmo::UniChar* outBuffer, ulmo::sLONG inBufferBytes)
{
	oldulmo::VString text;
	fAdapter.GetText(inStart, inEnd, text);
	// The size comes in bytes and the string wants units: 514 bytes are 257 units, the terminator
	// included.
	text.ToUniCString(outBuffer, inBufferBytes / 2);
}

namespace oldulmo {

VNLSAPISpellChecker::VNLSAPISpellChecker(VNLSAPISpellCheckerCom* inAdapter)
{
	if (inAdapter)
		fComBridge = new VNLSAPISpellCheckerComBridge(*inAdapter);
	// With a null adapter this passes null, which detaches. After a refusal the text object is
	// deleted, so HasTextObject answers false and the checker's operations do nothing.
	if (ISpellCheckerBridge* bridge = GetOlderToolkitSpellBridge(); bridge && !bridge->AttachTextObject(fComBridge)) {
		delete fComBridge;
		fComBridge = nullptr;
	}
}

VNLSAPISpellChecker::~VNLSAPISpellChecker()
{
	// Detached before the deletion below, or the bridge would keep a pointer to a destroyed
	// object.
	if (ISpellCheckerBridge* bridge = GetOlderToolkitSpellBridge())
		(void)bridge->AttachTextObject(nullptr);
	delete fComBridge;
}

bool VNLSAPISpellChecker::CheckRange(sLONG inStart, sLONG inEnd)
{
	ISpellCheckerBridge* bridge = GetOlderToolkitSpellBridge();
	return bridge && fComBridge && bridge->CheckTextRange(inStart, inEnd);
}

bool VNLSAPISpellChecker::RunDialog()
{
	ISpellCheckerBridge* bridge = GetOlderToolkitSpellBridge();
	return bridge && fComBridge && bridge->RunSpellCheckDialog();
}

bool VNLSAPISpellChecker::IsDialogShown()
{
	ISpellCheckerBridge* bridge = GetOlderToolkitSpellBridge();
	return bridge && fComBridge && bridge->IsSpellDialogShown();
}

bool NLSIsAvailable(bool* outUnicode)
{
	if (outUnicode)
		*outUnicode = true;
	return GetOlderToolkitSpellBridge() != nullptr;
}

void NLSLearnWord(const VString& inWord, bool inStripLast)
{
	if (ISpellCheckerBridge* bridge = GetOlderToolkitSpellBridge()) {
		// The characters are only borrowed: the pointer is for use until UnlockCharacters.
		bridge->AddLearnedWord(inWord.LockCharacters(), inStripLast);
		inWord.UnlockCharacters();
	}
}

void NLSIgnoreWord(const VString& inWord, bool inStripLast)
{
	if (ISpellCheckerBridge* bridge = GetOlderToolkitSpellBridge()) {
		bridge->AddIgnoredWord(inWord.LockCharacters(), inStripLast);
		inWord.UnlockCharacters();
	}
}

void NLSGetGuesses(const VString& inWord, VArrayValue& outGuesses, bool inStripLast)
{
	ISpellCheckerBridge* bridge = GetOlderToolkitSpellBridge();
	// Cleared before the bridge is tested, so that the caller never sees suggestions of an earlier
	// word.
	outGuesses.Clear();
	if (!bridge)
		return;
	(void)bridge->PrepareGuesses(inWord.LockCharacters(), inStripLast);
	inWord.UnlockCharacters();
	UniChar buffer[kGuessBufferBytes / 2];
	// The bridge keeps the position in the list PrepareGuesses made. Each turn overwrites the
	// buffer, and a suggestion longer than 256 units arrives cut.
	while (bridge->NextGuess(buffer, kGuessBufferBytes))
		outGuesses.AppendString(VString(buffer));
}

bool NLSSetDictionaryID(uLONG inID)
{
	ISpellCheckerBridge* bridge = GetOlderToolkitSpellBridge();
	return bridge && bridge->SetDictionaryID(inID);
}

uLONG NLSGetDictionaryID()
{
	ISpellCheckerBridge* bridge = GetOlderToolkitSpellBridge();
	return bridge ? bridge->GetDictionaryID() : 0;
}

void NLSIdle()
{
	if (ISpellCheckerBridge* bridge = GetOlderToolkitSpellBridge())
		bridge->FlushSpellChecker();
}

} // namespace oldulmo
