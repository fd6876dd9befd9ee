/*
 * Connects a text object to the spell checker. AttachTextObject wraps the object in a delegate,
 * through which the checker and CheckTextRange read text and replace words. The delegate keeps its
 * own record of the selection and adjusts it after replacements. PrepareGuesses stores a list that
 * NextGuess hands out one by one, so it has to be called first. The bridge's operations run under
 * its lock, and GetSpellCheckerBridge creates the shared instance on demand.
 */
#include "spellcheck/VSpellCheckerBridge.h"

#include "spellcheck/VSpellCheckerDialog.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

VString WordOf(const UniChar* inWord)
{
	// Null gives an empty word; otherwise the text must end with a zero.
	if (!inWord)
		return VString();
	sLONG length = 0;
	while (inWord[length] != 0)
		++length;
	return VString(inWord, length);
}

// The word without its last character when asked; that character (0 when none was taken).
UniChar StripLast(VString& ioWord, bool inStrip)
{
	if (!inStrip || ioWord.IsEmpty())
		return 0;
	// Indexing counts from 0 and GetSubString from 1. "word." becomes "word" and '.' is returned.
	const UniChar last = ioWord[ioWord.GetLength() - 1];
	ioWord = ioWord.GetSubString(1, ioWord.GetLength() - 1);
	return last;
}

std::unique_ptr<oldulmo::VSpellCheckerBridge>& Bridge()
{
	// Held in a pointer so that the bridge can be destroyed on request and created anew at the
	// next use.
	static std::unique_ptr<oldulmo::VSpellCheckerBridge> sBridge;
	return sBridge;
}

} // namespace

// --- The delegate over a text object

VQzSpellCheckerDelegate::VQzSpellCheckerDelegate(oldulmo::INLSAPISpellCheckerComBridge& inObject)
	: fObject(inObject)
	, fBuffer(size_t(kBufferUnits), 0)
{
	fObject.GetCheckRange(fSelStart, fSelEnd);
}

void VQzSpellCheckerDelegate::SC_GetRange(sLONG& outStart, sLONG& outEnd) { fObject.GetCheckRange(outStart, outEnd); }

void VQzSpellCheckerDelegate::SC_GetText(sLONG inStart, sLONG inEnd, VString& outText)
{
	outText.Clear();
	// Read in pieces of at most a buffer, until the range is read or a piece adds nothing.
	while (inStart + outText.GetLength() < inEnd) {
		// Clearing keeps characters of the previous piece from being counted as part of this one.
		std::fill(fBuffer.begin(), fBuffer.end(), UniChar(0));
		// The position moves on by what has been read, and the size is passed in bytes, not
		// characters.
		fObject.GetText(inStart + outText.GetLength(), inEnd, fBuffer.data(), sLONG(fBuffer.size() * sizeof(UniChar)));
		// A text object that wrote no zero still ends inside the buffer.
		fBuffer.back() = 0;
		const sLONG units = sLONG(std::find(fBuffer.begin(), fBuffer.end(), UniChar(0)) - fBuffer.begin());
		if (units == 0)
			break;
		// An object may deliver more than was asked for: with 8 of 10 characters read, a piece of
		// 5 adds only 2.
		outText.AppendUniChars(fBuffer.data(), std::min(units, inEnd - inStart - outText.GetLength()));
	}
}

bool VQzSpellCheckerDelegate::SC_ReplaceWord(sLONG inStart, sLONG inEnd, const VString& inText)
{
	const std::u16string text(inText.GetCPointer(), size_t(inText.GetLength()));
	// A nonzero answer means the replacement failed, and the selection is then left alone.
	if (fObject.ReplaceText(text.c_str(), inStart, inEnd))
		return false;
	const sLONG length = inText.GetLength();
	if (inStart >= fSelEnd) {
		// After the selection: it stays.
	} else if (inEnd > fSelStart) {
		// A replaced word that overlaps the selection becomes the selection.
		fSelStart = inStart;
		fSelEnd = inStart + length;
	} else {
		// Text before the selection moves it by the change in length: with 10 to 14 selected,
		// replacing 2 to 5 with 5 characters gives 12 to 16.
		const sLONG shift = length - (inEnd - inStart);
		fSelStart += shift;
		fSelEnd += shift;
	}
	return true;
}

void VQzSpellCheckerDelegate::SC_Select(sLONG inStart, sLONG inEnd)
{
	fObject.SelectText(inStart, inEnd);
	// Recorded here because SC_GetCurSelection answers from these fields without asking the text
	// object.
	fSelStart = inStart;
	fSelEnd = inEnd;
}

void VQzSpellCheckerDelegate::SC_GetCurSelection(sLONG& outStart, sLONG& outEnd)
{
	outStart = fSelStart;
	outEnd = fSelEnd;
}

// The former setting is read before the body changes it, and the destructor puts it back, so these
// objects can be nested.
stSpellCheckerContinuous::stSpellCheckerContinuous(bool inEnable)
	: fWas(VSpellChecker::Get().IsEnabledContinuousSpellCheck())
{
	VSpellChecker::Get().EnableContinuousSpellCheck(inEnable);
}

stSpellCheckerContinuous::~stSpellCheckerContinuous() { VSpellChecker::Get().EnableContinuousSpellCheck(fWas); }

namespace oldulmo {

sLONG WriteTextToBuffer(const VString& inText, UniChar* outBuffer, sLONG inBytes)
{
	if (!outBuffer || inBytes < 2)
		return 0;
	// One unit is kept for the zero: 10 bytes hold 4 characters, 7 bytes hold 2, and 2 bytes just
	// the zero. Longer text is cut, and the result does not count the zero.
	const sLONG units = std::min<sLONG>(inText.GetLength(), inBytes / 2 - 1);
	if (units > 0)
		std::memcpy(outBuffer, inText.GetCPointer(), size_t(units) * sizeof(UniChar));
	outBuffer[units] = 0;
	return units;
}

VSpellCheckerBridge::~VSpellCheckerBridge()
{
	// Its delegate goes with it: the spell checker keeps no pointer to it.
	if (fDelegate && VSpellChecker::Get().GetDelegate() == fDelegate.get())
		VSpellChecker::Get().SetDelegate(nullptr);
}

bool VSpellCheckerBridge::AttachTextObject(INLSAPISpellCheckerComBridge* inObject)
{
	StLocker<VCriticalSection> locked(&fLock);
	// One object at a time: a second is refused until null has been passed to detach the first.
	if (fObject && inObject)
		return false;
	VSpellChecker& checker = VSpellChecker::Get();
	// The checker must let go of the old delegate before it is destroyed below.
	checker.SetDelegate(nullptr);
	fObject = inObject;
	fDelegate.reset();
	if (inObject) {
		fDelegate = std::make_unique<VQzSpellCheckerDelegate>(*inObject);
		checker.SetDelegate(fDelegate.get());
	}
	return true;
}

bool VSpellCheckerBridge::RunSpellCheckDialog()
{
	StLocker<VCriticalSection> locked(&fLock);
	if (!fObject)
		return true;
	// Continuous checking is on until the method returns, then goes back to its former setting.
	stSpellCheckerContinuous continuous(true);
	VSpellChecker& checker = VSpellChecker::Get();
	// Moving forward tells whether there is anything to show; moving back lets the dialog begin
	// with that same word.
	if (checker.MoveToNextMispelledWord()) {
		(void)checker.MoveToPreviousMispelledWord();
		fObject->BeginCheck();
		SetModalSpellCheckRunning(true);
		(void)RunModalSpellCheck();
		SetModalSpellCheckRunning(false);
	} else if (VString complete; LocalizeXliffKeyC("SC_SpellCheckComplete", complete) && !complete.IsEmpty()) {
		ShowPlainAlert(complete);
	}
	return true;
}

bool VSpellCheckerBridge::CheckTextRange(sLONG inStart, sLONG inEnd)
{
	StLocker<VCriticalSection> locked(&fLock);
	if (!fObject || !fDelegate)
		return false;
	fObject->BeginCheck();
	VString text;
	fDelegate->SC_GetText(inStart, inEnd, text);
	std::vector<SpellCheckResult> results;
	VSpellChecker::Get().SpellCheck(text.GetCPointer(), text.GetLength(), results, kSpellCheckSpelling | kSpellCheckReplacements);
	bool marked = false;
	for (const SpellCheckResult& result : results)
		if (result.fKind == kSpellResultMisspelled) {
			// Results count from the start of the text read: with inStart 20, a result at 3 of
			// length 4 is marked from 23 to 27. All marks are set before a replacement can shift
			// the text.
			fObject->MarkMisspelled(inStart + result.fStart, inStart + result.fStart + result.fLength);
			marked = true;
		}
	// From the last to the first: the earlier positions stay valid.
	for (auto it = results.rbegin(); it != results.rend(); ++it)
		if (it->fKind == kSpellResultReplacement && !it->fSuggestions.empty())
			(void)fDelegate->SC_ReplaceWord(inStart + it->fStart, inStart + it->fStart + it->fLength, it->fSuggestions.front());
	// True only when a misspelling was marked; replacements alone give false.
	return marked;
}

sLONG VSpellCheckerBridge::PrepareGuesses(const UniChar* inWord, bool inStripLast)
{
	StLocker<VCriticalSection> locked(&fLock);
	VString word = WordOf(inWord);
	// Kept for NextGuess, which puts the removed character back on each guess.
	fStripLast = inStripLast;
	fStripped = StripLast(word, inStripLast);
	VSpellChecker::Get().GetGuessesForWord(word, fGuesses);
	fNextGuess = 0;
	return sLONG(fGuesses.size());
}

bool VSpellCheckerBridge::NextGuess(UniChar* outBuffer, sLONG inBufferBytes)
{
	StLocker<VCriticalSection> locked(&fLock);
	if (fNextGuess >= sLONG(fGuesses.size()))
		return false;
	// The guess counts as delivered even if the buffer is too small for all of it.
	VString guess = fGuesses[size_t(fNextGuess++)];
	if (fStripLast && fStripped != 0)
		guess.AppendUniChar(fStripped);
	(void)WriteTextToBuffer(guess, outBuffer, inBufferBytes);
	return true;
}

void VSpellCheckerBridge::AddIgnoredWord(const UniChar* inWord, bool inStripLast)
{
	StLocker<VCriticalSection> locked(&fLock);
	// The character is dropped without touching fStripped, so a running series of guesses is not
	// disturbed.
	VString word = WordOf(inWord);
	(void)StripLast(word, inStripLast);
	VSpellChecker::Get().IgnoreAlwaysWord(word);
}

void VSpellCheckerBridge::AddLearnedWord(const UniChar* inWord, bool inStripLast)
{
	StLocker<VCriticalSection> locked(&fLock);
	VString word = WordOf(inWord);
	(void)StripLast(word, inStripLast);
	(void)VSpellChecker::Get().LearnWord(word);
}

uLONG VSpellCheckerBridge::GetDictionaryID()
{
	StLocker<VCriticalSection> locked(&fLock);
	return VSpellChecker::Get().GetDictionaryID();
}

bool VSpellCheckerBridge::SetDictionaryID(uLONG inID)
{
	StLocker<VCriticalSection> locked(&fLock);
	return VSpellChecker::Get().SetDictionaryID(inID);
}

VSpellCheckerBridge* GetSpellCheckerBridge()
{
	if (!Bridge())
		Bridge() = std::make_unique<VSpellCheckerBridge>();
	// The bridge stays owned here. The pointer is valid until ReleaseSpellCheckerBridge, after
	// which a new call creates a bridge with nothing attached.
	return Bridge().get();
}

void ReleaseSpellCheckerBridge() { Bridge().reset(); }

} // namespace oldulmo
