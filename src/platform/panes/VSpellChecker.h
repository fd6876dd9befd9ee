#pragma once

// The window library's spell checker: one per process, driving the spell checking of the text
// views through a client the program supplies (the Hunspell client, made by the creator the
// program hands over before Init). The view on duty is its delegate; the finding at the caret
// and its suggestions are its current result. Dictionaries are files found by name in the
// program's dictionary folders ("Hunspell/" below the application interface's folder, then
// "SpellCheck/Hunspell/" below the resources); user dictionaries are lists of words.

#include "platform/base/VCollator.h"
#include "platform/base/VString.h"

#include <memory>
#include <vector>

namespace ulmo {

class VIntlMgr;
class VValueBag;

// One finding of a check: kind 1 a misspelled word, over UTF-16 units counted from 0.
struct SpellCheckResult {
	sLONG fKind = 1;
	sLONG fStart = 0;
	sLONG fLength = 0;
	std::vector<VString> fSuggestions;
	sLONG fFirst = 0;
	sLONG fSecond = -1;
	VString fText;
};

// The dialog the checker shows its findings in while it walks a text: the program's (installed
// with SetDialogDelegate) or the client's own.
class ISpellCheckerDialog {
public:
	virtual ~ISpellCheckerDialog() = default;
	// The library has no dialog of its own.
	virtual bool IsSpellDialogVisible() const { return false; }
	// The modeless dialog shown or hidden.
	virtual void ShowSpellDialog(bool inShow) { (void)inShow; }
	// A complete check of the delegate's text in the modal dialog; true when no misspelled
	// word is left (or none was found).
	virtual bool RunModalSpellDialog() { return true; }
	// The word the walk stopped at with its suggestions; an empty word: none is left.
	virtual void SetSpellDialogMispelledWord(const VString& inWord, const std::vector<VString>& inSuggestions, bool inIsReplacement)
	{
		(void)inWord;
		(void)inSuggestions;
		(void)inIsReplacement;
	}
};

// The engine that checks words (the program's Hunspell client).
class ISpellCheckerClient : public ISpellCheckerDialog {
public:
	virtual void SelectLanguage(const VString& inLanguageCode) = 0;
	virtual void SelectDictionary(const VString& inDictionaryName) = 0;
	// Appends the dialects, language codes and names of the dictionaries found.
	virtual void ListDictionaries(std::vector<DialectCode>& ioDialects, std::vector<VString>* ioLanguageCodes, std::vector<VString>* ioNames) = 0;
	virtual void SetIgnoreContext(uLONG inContext) = 0;
	virtual void IgnoreWord(const VString& inWord) = 0;
	virtual void AddUserWord(const VString& inWord, bool inNotPersistent) = 0;
	virtual bool IsUserWord(const VString& inWord) = 0;
	virtual void RemoveUserWord(const VString& inWord) = 0;
	// The current context's ignored words with one more reference, or null.
	virtual VValueBag* RetainIgnoredWords() = 0;
	virtual void SetIgnoredWords(const VValueBag* inWords) = 0;
	virtual void CheckText(const UniChar* inText, sLONG inCount, std::vector<SpellCheckResult>& outResults) = 0;
	virtual void GetGuesses(const VString& inWord, std::vector<VString>& outGuesses) = 0;
	virtual void ForgetIgnoreContext(uLONG inContext) = 0;
	// The dictionary open (its base name); empty when none is.
	virtual VString GetCurrentDictionaryName() const = 0;
	// Whether the client shows a spell-check dialog of its own (Hunspell has none).
	virtual bool HasSpellDialog() const { return false; }
};

// Makes the Hunspell client when that implementation is chosen.
class ISpellCheckerClientCreator {
public:
	virtual std::unique_ptr<ISpellCheckerClient> CreateHunSpellClient() = 0;

protected:
	~ISpellCheckerClientCreator() = default;
};

// What the application tells the spell checker: the folder of the open database's own
// dictionaries (its "Resources" folder); false when it has none.
class ISpellChecker_ApplicationIntf {
public:
	virtual bool GetDictionaryFolderPath(VString& outPosixPath) = 0;

protected:
	~ISpellChecker_ApplicationIntf() = default;
};

// The text view the checker works for: its text, over UTF-16 units counted from 0, ends
// exclusive.
class ISpellCheckerDelegate {
public:
	// The range the walk checks.
	virtual void SC_GetRange(sLONG& outStart, sLONG& outEnd) = 0;
	virtual void SC_GetText(sLONG inStart, sLONG inEnd, VString& outText) = 0;
	virtual bool SC_IsReadOnly() = 0;
	// True when the range now holds the text.
	virtual bool SC_ReplaceWord(sLONG inStart, sLONG inEnd, const VString& inText) = 0;
	virtual void SC_Select(sLONG inStart, sLONG inEnd) = 0;
	virtual void SC_GetCurSelection(sLONG& outStart, sLONG& outEnd) = 0;

protected:
	~ISpellCheckerDelegate() = default;
};

// What SpellCheck reports.
enum : sLONG {
	kSpellCheckSpelling = 1, // misspelled words (findings of kind 1)
	kSpellCheckReplacements = 4, // words replaced always (kind 4, the replacement first)
};
constexpr sLONG kSpellResultMisspelled = 1;
constexpr sLONG kSpellResultReplacement = 4;

// A dictionary as the checker lists it.
struct SpellDictionaryInfo {
	VString fName;
	uLONG fID = 0;
};

class VSpellChecker {
public:
	static VSpellChecker& Get();

	// --- Start and quit
	void SetHunSpellClientCreator(ISpellCheckerClientCreator* inCreator) { fCreator = inCreator; }
	// Hunspell is the implementation from the start: the client is made now.
	bool Init();
	// The client goes (it saves its user words).
	void Deinit();
	// 0 or 1 as a database parameter gives it: the client is made, or goes.
	void UseHunSpell(bool inUse);
	bool IsImplHunSpell() const { return fUseHunSpell; }
	ISpellCheckerClient* GetClient() const { return fClient.get(); }
	// The dialect whose dictionary the client opens (its Hunspell base name).
	void SetDialectCode(DialectCode inDialect);
	DialectCode GetDialectCode() const { return fDialect; }
	static void SetApplicationInterface(ISpellChecker_ApplicationIntf* inInterface);
	// The language services the checks split words with, retained; null when none.
	VIntlMgr* RetainIntlMgr() const;
	static ISpellChecker_ApplicationIntf* GetApplicationInterface();

	// --- The view on duty
	// While a walk holds its delegate (a modal check), another view taking the focus does not
	// take it over; clearing it (its view going) always applies.
	void SetDelegate(ISpellCheckerDelegate* inDelegate)
	{
		if (!inDelegate || !fDelegateHeld)
			fDelegate = inDelegate;
	}
	void HoldDelegate(bool inHold) { fDelegateHeld = inHold; }
	ISpellCheckerDelegate* GetDelegate() const { return fDelegate; }
	bool IsEnabledContinuousSpellCheck() const { return fContinuous; }
	void EnableContinuousSpellCheck(bool inEnable);
	// A change since the views last checked their text continuously (the words learnt or
	// ignored, the dictionary, the switch itself).
	bool IsContinuousSpellCheckDirty() const { return fDirty; }
	void SetContinuousSpellCheckDirty(bool inDirty)
	{
		fDirty = inDirty;
		if (inDirty)
			++fChanges;
	}
	// Counts those changes: a view checks its text again when it has seen fewer.
	uLONG GetChangeCount() const { return fChanges; }
	// The finding at the place last asked about, with its suggestions; null when none.
	const SpellCheckResult* GetCurSpellCheckResult() const { return fHasResult ? &fResult : nullptr; }
	void SetCurSpellCheckResult(const SpellCheckResult* inResult);
	bool IsSpellDialogVisible() const { return fClient && fClient->IsSpellDialogVisible(); }

	// --- Checking
	// The findings of the text, as inOptions asks (kSpellCheckSpelling, kSpellCheckReplacements);
	// none without a client.
	void SpellCheck(const UniChar* inText, sLONG inLength, std::vector<SpellCheckResult>& outResults, sLONG inOptions);
	void GetGuessesForWord(const VString& inWord, std::vector<VString>& outGuesses);
	// The walk over the delegate's range: selects the next misspelled word after the selection
	// (or the one before it) and shows it in the dialog; at the end the dialog gets an empty
	// word and the answer is false. Words replaced always are replaced on the way.
	bool MoveToNextMispelledWord();
	bool MoveToPreviousMispelledWord();
	// The selected word becomes inNewWord; with inAlways every later inOldWord too.
	bool ChangeMispelledWord(const VString& inNewWord, bool inAlways, const VString* inOldWord);
	void IgnoreAlwaysWord(const VString& inWord);
	// False for an empty word, one holding a comma or a line end (they separate the stored
	// words), or without a dictionary open.
	bool LearnWord(const VString& inWord);

	// --- Dictionaries
	// The ID of the dictionary open; 0 when none.
	uLONG GetDictionaryID() const;
	// The available dictionary with that ID, name or language becomes the current one; false
	// (nothing changed) when none matches.
	bool SetDictionaryID(uLONG inID);
	bool SetDictionaryName(const VString& inName);
	// "en", "en-US", "en_GB": the dictionary of that name, else the first of that language.
	bool SetLanguage(const VString& inLanguage);
	std::vector<SpellDictionaryInfo> GetAvailableDictionaries() const;
	bool DictionaryNameToDialectCode(const VString& inName, DialectCode& outDialect) const;

	// --- The dialog
	void SetDialogDelegate(ISpellCheckerDialog* inDialog) { fDialog = inDialog; }
	ISpellCheckerDialog* GetDialogDelegate() const { return fDialog; }
	bool HasClientSpellDialog() const { return fClient && fClient->HasSpellDialog(); }

	// --- Dictionary files
	// A stable number per dictionary name (FNV-1a of its UTF-8 bytes); false for an empty name.
	bool DictionaryNameToID(const VString& inName, uLONG& outID) const;
	// "fr_FR" gives its dialect; -2 when the name matches none.
	void _DicBaseNameToDialectCode(const VString& inName, sLONG& ioDialect) const;
	// The dialect's language and region as a base name ("en_US"), its language alone without a
	// region.
	void _DialectCodeToDicBaseName(DialectCode inDialect, VString& outName, bool inLanguageOnly) const;
	// The file in the database's dictionary folder (below inDatabaseSub), else in the resources
	// (below inApplicationSub); false when in neither.
	bool _FileNameToFullPath(const VString& inFileName, VString& outFullPath, const VString& inDatabaseSub, const VString& inApplicationSub) const;
	// The two folders as POSIX paths ending in "/", those that exist.
	std::vector<VString> GetDictionaryFolders(const VString& inDatabaseSub, const VString& inApplicationSub) const;
	// The words of a user dictionary (separated by commas or line ends); false when it cannot
	// be read.
	bool _AddUserDictionary(const VString& inPath, std::vector<VString>& outWords) const;
	// The names of the bag's attributes, separated by inSeparator; false when not written.
	bool _SaveDictionary(const VValueBag& inWords, const VString& inPath, bool inAppend, UniChar inSeparator) const;

private:
	VSpellChecker() = default;

	// The misspelled words of the delegate's range, in range coordinates, those replaced
	// always replaced first (the range shrinks or grows with them).
	std::vector<SpellCheckResult> CheckDelegateRange(sLONG& outRangeStart);
	bool MoveToMispelledWord(bool inNext);
	bool ShowWord(const SpellCheckResult& inFound, sLONG inRangeStart);
	void ShowEnd();
	bool SelectDictionary(const VString& inName);

	ISpellCheckerClientCreator* fCreator = nullptr;
	std::unique_ptr<ISpellCheckerClient> fClient;
	bool fUseHunSpell = false;
	DialectCode fDialect = 0;
	ISpellCheckerDelegate* fDelegate = nullptr;
	bool fDelegateHeld = false;
	bool fContinuous = false;
	bool fDirty = false;
	uLONG fChanges = 0;
	SpellCheckResult fResult;
	bool fHasResult = false;
	ISpellCheckerDialog* fDialog = nullptr;
	// The dictionary chosen by name, opened again when the client is made anew.
	VString fDictionaryName;
	// Replace always: the word and its replacement.
	std::vector<std::pair<VString, VString>> fReplacements;
};

} // namespace ulmo
