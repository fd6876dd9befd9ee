/*
 * Runs spell checking between the client, which finds misspelled words, and the delegate, which
 * holds the text. A walk to the next or previous word checks the delegate's range afresh, applies
 * the replace-always pairs, then compares the findings with the selection, so the selection is the
 * walk's only memory of its place. Findings count from the start of the checked text until
 * ShowWord shifts them to the delegate's positions. Choosing a dictionary by ID, name or language
 * ends in SelectDictionary, which raises the change count that tells views to check again. Without
 * a client, checks find nothing and those three choices answer false.
 */
#include "platform/panes/VSpellChecker.h"

#include "platform/base/VIntlMgr.h"
#include "platform/base/VProcess.h"
#include "platform/base/VValueBag.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ulmo {

namespace {

// Not owned. While it is null, GetDictionaryFolders looks in the resources only.
ISpellChecker_ApplicationIntf* sApplicationInterface = nullptr;

// A folder path followed by the sub-folder, one "/" between them.
VString JoinFolder(const VString& inFolder, const VString& inSub)
{
	std::string path = inFolder.ToUTF8();
	// An empty folder gets no "/": adding one would turn a relative sub-folder into a path from
	// the root.
	if (!path.empty() && path.back() != '/')
		path += '/';
	return VString((path + inSub.ToUTF8()).c_str());
}

// A dictionary name or language code in lower case, "-" as "_"; with inLanguageOnly up to its
// first "_" ("en" of "en_US").
std::string Lowered(const std::string& inName, bool inLanguageOnly)
{
	std::string lowered;
	for (char c : inName) {
		if (c == '-' || c == '_') {
			if (inLanguageOnly)
				break;
			c = '_';
		}
		// The cast matters: tolower is undefined for negative values, which the bytes of non-ASCII
		// UTF-8 are where char is signed. "en-US" gives "en_us", or "en" with inLanguageOnly.
		lowered += char(std::tolower(static_cast<unsigned char>(c)));
	}
	return lowered;
}

} // namespace

VSpellChecker& VSpellChecker::Get()
{
	static VSpellChecker sChecker;
	return sChecker;
}

// True even when no client came of it (no creator set, or it made none); GetClient tells whether
// there is one.
bool VSpellChecker::Init()
{
	UseHunSpell(true);
	return true;
}

// The dialect is kept, so a later Init selects its dictionary again; the delegate and the
// replace-always pairs are dropped.
void VSpellChecker::Deinit()
{
	UseHunSpell(false);
	fDelegate = nullptr;
	fReplacements.clear();
}

void VSpellChecker::UseHunSpell(bool inUse)
{
	// Nothing to do only when the flag and the client both agree with the request. A request for a
	// client already there keeps it, with its state; one that follows a failed creation tries
	// again.
	if (inUse == fUseHunSpell && (fClient != nullptr) == inUse)
		return;
	SetCurSpellCheckResult(nullptr);
	if (!inUse) {
		fClient.reset();
		fUseHunSpell = false;
		SetContinuousSpellCheckDirty(true);
		return;
	}
	if (!fCreator)
		return;
	fClient = fCreator->CreateHunSpellClient();
	// The flag follows what the creator gave: with no client made, IsImplHunSpell stays false.
	fUseHunSpell = fClient != nullptr;
	if (fClient && fDialect != 0)
		SetDialectCode(fDialect);
	if (fClient && !fDictionaryName.IsEmpty())
		(void)SetDictionaryName(fDictionaryName);
	SetContinuousSpellCheckDirty(true);
}

void VSpellChecker::SetDialectCode(DialectCode inDialect)
{
	// Stored before the client is looked for, so that UseHunSpell can apply the dialect once it
	// makes one.
	fDialect = inDialect;
	fDictionaryName.Clear();
	if (!fClient)
		return;
	VString name;
	_DialectCodeToDicBaseName(inDialect, name, false);
	fClient->SelectDictionary(name);
	SetContinuousSpellCheckDirty(true);
}

void VSpellChecker::SetApplicationInterface(ISpellChecker_ApplicationIntf* inInterface) { sApplicationInterface = inInterface; }

ISpellChecker_ApplicationIntf* VSpellChecker::GetApplicationInterface() { return sApplicationInterface; }

// The caller owns the reference added here and has to release it.
VIntlMgr* VSpellChecker::RetainIntlMgr() const
{
	VIntlMgr* intl = VIntlMgr::GetDefaultMgr();
	if (intl)
		intl->Retain();
	return intl;
}

void VSpellChecker::EnableContinuousSpellCheck(bool inEnable)
{
	// Only a real change of the switch raises the change count; setting the same value again does
	// not make the views check their text again.
	if (fContinuous != inEnable)
		SetContinuousSpellCheckDirty(true);
	fContinuous = inEnable;
}

void VSpellChecker::SetCurSpellCheckResult(const SpellCheckResult* inResult)
{
	fHasResult = inResult != nullptr;
	// The finding is copied, so a caller may pass a local one, as ShowWord does. Null also empties
	// the stored finding, suggestions included.
	fResult = inResult ? *inResult : SpellCheckResult();
}

bool VSpellChecker::DictionaryNameToID(const VString& inName, uLONG& outID) const
{
	const std::string bytes = inName.ToUTF8();
	if (bytes.empty())
		return false;
	uLONG hash = 2166136261u;
	// The bytes are taken unsigned, since a negative char would be sign-extended and flip the
	// hash's upper bits. The order (xor, then multiply) and both constants fix the IDs: changing
	// one gives the dictionaries other numbers, and IDs kept by callers would no longer match.
	for (unsigned char c : bytes) {
		hash ^= c;
		hash *= 16777619u;
	}
	outID = hash;
	return true;
}

void VSpellChecker::_DicBaseNameToDialectCode(const VString& inName, sLONG& ioDialect) const
{
	DialectCode dialect = 0;
	ioDialect = !inName.IsEmpty() && VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(inName, dialect, true, false) ? sLONG(dialect) : -2;
}

void VSpellChecker::_DialectCodeToDicBaseName(DialectCode inDialect, VString& outName, bool inLanguageOnly) const
{
	outName.Clear();
	if (inLanguageOnly)
		(void)VIntlMgr::GetISO6391LanguageCode(inDialect, outName);
	else
		(void)VIntlMgr::GetRFC3066BisLanguageCodeWithDialectCode(inDialect, outName, u'_');
}

// The database's folder comes first, and _FileNameToFullPath relies on that order. The sub-folders
// must end in "/" themselves (or be empty), as JoinFolder adds a "/" only between the two parts.
// The error_code form of is_directory makes an unreadable path count as absent instead of
// throwing.
std::vector<VString> VSpellChecker::GetDictionaryFolders(const VString& inDatabaseSub, const VString& inApplicationSub) const
{
	std::vector<VString> folders;
	std::error_code error;
	VString database;
	if (ISpellChecker_ApplicationIntf* application = GetApplicationInterface(); application && application->GetDictionaryFolderPath(database)) {
		const VString folder = JoinFolder(database, inDatabaseSub);
		if (std::filesystem::is_directory(folder.ToUTF8(), error))
			folders.push_back(folder);
	}
	VString resources;
	VProcess::GetResourcesFolderPath(resources);
	if (!resources.IsEmpty()) {
		const VString folder = JoinFolder(resources, inApplicationSub);
		if (std::filesystem::is_directory(folder.ToUTF8(), error))
			folders.push_back(folder);
	}
	return folders;
}

bool VSpellChecker::_FileNameToFullPath(const VString& inFileName, VString& outFullPath, const VString& inDatabaseSub, const VString& inApplicationSub) const
{
	// A file name only: nothing outside the two folders.
	const std::string name = inFileName.ToUTF8();
	if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
		return false;
	std::error_code error;
	for (const VString& folder : GetDictionaryFolders(inDatabaseSub, inApplicationSub)) {
		// No separator is added, as the folder already ends in one: "/db/Resources/Hunspell/" and
		// "fr.dic" give "/db/Resources/Hunspell/fr.dic". The first folder holding the file wins,
		// so a database's file hides one of the same name in the resources.
		const std::string path = folder.ToUTF8() + name;
		if (std::filesystem::is_regular_file(path, error)) {
			outFullPath = VString(path.c_str());
			return true;
		}
	}
	return false;
}

// Adds to outWords without clearing it, so several files can be gathered into one list. Spaces are
// kept: "cat, dog" gives "cat" and " dog". An empty file gives true and no words.
bool VSpellChecker::_AddUserDictionary(const VString& inPath, std::vector<VString>& outWords) const
{
	std::ifstream in(inPath.ToUTF8(), std::ios::binary);
	if (!in)
		return false;
	std::ostringstream text;
	text << in.rdbuf();
	std::string word;
	// The added comma closes the last word, which would be lost in a file without a final
	// separator. Empty words are skipped, so "cat\r\ndog" gives two words although two separators
	// stand between them.
	for (char c : text.str() + ",") {
		if (c == ',' || c == '\n' || c == '\r') {
			if (!word.empty())
				outWords.emplace_back(word.c_str());
			word.clear();
		} else {
			word += c;
		}
	}
	return true;
}

bool VSpellChecker::_SaveDictionary(const VValueBag& inWords, const VString& inPath, bool inAppend, UniChar inSeparator) const
{
	if (inPath.IsEmpty())
		return false;
	std::ofstream out(inPath.ToUTF8(), inAppend ? std::ios::binary | std::ios::app : std::ios::binary | std::ios::trunc);
	if (!out)
		return false;
	const std::string separator = VString(&inSeparator, 1).ToUTF8();
	// Attributes count from 1. The separator goes before each word but the first, so two words "a"
	// and "b" with a comma give "a,b", with nothing after the last.
	for (VIndex i = 1; i <= inWords.GetAttributesCount(); ++i) {
		VString name;
		(void)inWords.GetNthAttribute(i, &name);
		if (i > 1)
			out << separator;
		out << name.ToUTF8();
	}
	return bool(out);
}

// --- Checking

void VSpellChecker::SpellCheck(const UniChar* inText, sLONG inLength, std::vector<SpellCheckResult>& outResults, sLONG inOptions)
{
	outResults.clear();
	if (!fClient || !inText || inLength <= 0)
		return;
	std::vector<SpellCheckResult> found;
	fClient->CheckText(inText, inLength, found);
	for (SpellCheckResult& result : found) {
		if ((inOptions & kSpellCheckReplacements) != 0 && !fReplacements.empty()) {
			const VString word(inText + result.fStart, result.fLength);
			auto replaced = std::find_if(fReplacements.begin(), fReplacements.end(), [&](const auto& inPair) { return inPair.first == word; });
			if (replaced != fReplacements.end()) {
				result.fKind = kSpellResultReplacement;
				result.fSuggestions = { replaced->second };
				outResults.push_back(std::move(result));
				continue;
			}
		}
		if ((inOptions & kSpellCheckSpelling) != 0)
			outResults.push_back(std::move(result));
	}
}

void VSpellChecker::GetGuessesForWord(const VString& inWord, std::vector<VString>& outGuesses)
{
	outGuesses.clear();
	if (fClient && !inWord.IsEmpty())
		fClient->GetGuesses(inWord, outGuesses);
}

// Needs a delegate; MoveToMispelledWord checks that before calling.
std::vector<SpellCheckResult> VSpellChecker::CheckDelegateRange(sLONG& outRangeStart)
{
	std::vector<SpellCheckResult> results;
	sLONG start = 0, end = 0;
	fDelegate->SC_GetRange(start, end);
	outRangeStart = start;
	VString text;
	fDelegate->SC_GetText(start, end, text);
	// A read-only text is not asked for replacements, so the loop below has nothing to write into
	// it.
	const sLONG options = fDelegate->SC_IsReadOnly() ? kSpellCheckSpelling : kSpellCheckSpelling | kSpellCheckReplacements;
	SpellCheck(text.GetCPointer(), text.GetLength(), results, options);
	bool replaced = false;
	// From the last to the first: the earlier positions stay valid.
	for (auto it = results.rbegin(); it != results.rend(); ++it)
		if (it->fKind == kSpellResultReplacement && !it->fSuggestions.empty())
			replaced = fDelegate->SC_ReplaceWord(start + it->fStart, start + it->fStart + it->fLength, it->fSuggestions.front()) || replaced;
	// The replacements moved the text, so the findings are taken anew. This pass asks for spelling
	// only: a replacement that is itself misspelled is reported instead of being replaced again.
	if (replaced) {
		fDelegate->SC_GetRange(start, end);
		fDelegate->SC_GetText(start, end, text);
		SpellCheck(text.GetCPointer(), text.GetLength(), results, kSpellCheckSpelling);
	}
	// Replacements the delegate refused are still in the list as kind 4; the walk stops at
	// misspelled words only.
	std::erase_if(results, [](const SpellCheckResult& inResult) { return inResult.fKind != kSpellResultMisspelled; });
	// GetSubString counts from 1 and findings from 0, hence the added 1. The word is cut out here,
	// while the text that matches these positions is at hand.
	for (SpellCheckResult& result : results)
		result.fText = text.GetSubString(result.fStart + 1, result.fLength);
	return results;
}

bool VSpellChecker::ShowWord(const SpellCheckResult& inFound, sLONG inRangeStart)
{
	// A copy is shifted to the delegate's positions: with the range starting at 100, a finding at
	// 7 of length 5 selects 107 to 112. The answer is true in all cases, so the walk can return it
	// directly.
	SpellCheckResult shown = inFound;
	shown.fStart += inRangeStart;
	GetGuessesForWord(shown.fText, shown.fSuggestions);
	fDelegate->SC_Select(shown.fStart, shown.fStart + shown.fLength);
	SetCurSpellCheckResult(&shown);
	if (fDialog)
		fDialog->SetSpellDialogMispelledWord(shown.fText, shown.fSuggestions, false);
	return true;
}

void VSpellChecker::ShowEnd()
{
	SetCurSpellCheckResult(nullptr);
	if (fDialog)
		fDialog->SetSpellDialogMispelledWord(VString(), {}, false);
}

bool VSpellChecker::MoveToMispelledWord(bool inNext)
{
	if (!fDelegate || !fClient)
		return false;
	sLONG rangeStart = 0;
	const std::vector<SpellCheckResult> results = CheckDelegateRange(rangeStart);
	sLONG selStart = 0, selEnd = 0;
	// Read after the check, because replacements made there can move the selection.
	fDelegate->SC_GetCurSelection(selStart, selEnd);
	// A word must start at or after the selection's end. With the range at 10 and 14 to 18
	// selected, a finding at 4 (position 14) is passed over and one at 9 (position 19) is shown.
	// The word just shown is selected, so the next call moves past it.
	if (inNext) {
		for (const SpellCheckResult& result : results)
			if (rangeStart + result.fStart >= selEnd)
				return ShowWord(result, rangeStart);
		ShowEnd();
		return false;
	}
	// Backwards, a word must end at or before the selection's start; going through the findings in
	// reverse gives the nearest one first.
	for (auto it = results.rbegin(); it != results.rend(); ++it)
		if (rangeStart + it->fStart + it->fLength <= selStart)
			return ShowWord(*it, rangeStart);
	// None before: the walk starts again before the selection.
	fDelegate->SC_Select(selStart, selStart);
	return false;
}

bool VSpellChecker::MoveToNextMispelledWord() { return MoveToMispelledWord(true); }

bool VSpellChecker::MoveToPreviousMispelledWord() { return MoveToMispelledWord(false); }

bool VSpellChecker::ChangeMispelledWord(const VString& inNewWord, bool inAlways, const VString* inOldWord)
{
	if (!fDelegate || fDelegate->SC_IsReadOnly())
		return false;
	// Each old word has one pair, and a later choice overwrites the earlier one. A word replaced
	// by itself is not stored, as it would then be taken as a replacement and no longer shown as
	// misspelled. The pair is stored before the selection is changed, so it stays even when that
	// fails.
	if (inAlways && inOldWord && !inOldWord->IsEmpty() && *inOldWord != inNewWord) {
		auto known = std::find_if(fReplacements.begin(), fReplacements.end(), [&](const auto& inPair) { return inPair.first == *inOldWord; });
		if (known != fReplacements.end())
			known->second = inNewWord;
		else
			fReplacements.emplace_back(*inOldWord, inNewWord);
	}
	sLONG selStart = 0, selEnd = 0;
	fDelegate->SC_GetCurSelection(selStart, selEnd);
	if (selStart >= selEnd || !fDelegate->SC_ReplaceWord(selStart, selEnd, inNewWord))
		return false;
	// The new word is left selected, so the next walk goes on after it: a 4-letter word put at 5
	// selects 5 to 9, and the search resumes at 9.
	fDelegate->SC_Select(selStart, selStart + inNewWord.GetLength());
	SetCurSpellCheckResult(nullptr);
	return true;
}

void VSpellChecker::IgnoreAlwaysWord(const VString& inWord)
{
	if (fClient && !inWord.IsEmpty())
		fClient->IgnoreWord(inWord);
}

bool VSpellChecker::LearnWord(const VString& inWord)
{
	if (!fClient || fClient->GetCurrentDictionaryName().IsEmpty() || inWord.IsEmpty())
		return false;
	for (VIndex i = 0; i < inWord.GetLength(); ++i)
		if (inWord[i] == u',' || inWord[i] == u'\n' || inWord[i] == u'\r')
			return false;
	fClient->AddUserWord(inWord, false);
	// AddUserWord answers nothing, so the client is asked whether it now knows the word.
	return fClient->IsUserWord(inWord);
}

// --- Dictionaries

uLONG VSpellChecker::GetDictionaryID() const
{
	uLONG id = 0;
	if (!fClient || !DictionaryNameToID(fClient->GetCurrentDictionaryName(), id))
		return 0;
	return id;
}

std::vector<SpellDictionaryInfo> VSpellChecker::GetAvailableDictionaries() const
{
	std::vector<SpellDictionaryInfo> dictionaries;
	if (!fClient)
		return dictionaries;
	std::vector<DialectCode> dialects;
	std::vector<VString> names;
	fClient->ListDictionaries(dialects, nullptr, &names);
	for (const VString& name : names) {
		SpellDictionaryInfo info;
		info.fName = name;
		// A dictionary without a name has no ID and is left out.
		if (DictionaryNameToID(name, info.fID))
			dictionaries.push_back(std::move(info));
	}
	return dictionaries;
}

// Needs a client; the callers check for one. The client's SelectDictionary answers nothing, so
// success is read from the name it then reports. The stored name, the current finding and the
// change count are touched only after that test.
bool VSpellChecker::SelectDictionary(const VString& inName)
{
	const VString previous = fClient->GetCurrentDictionaryName();
	fClient->SelectDictionary(inName);
	if (fClient->GetCurrentDictionaryName() != inName) {
		// A dictionary listed but unreadable: the one open before stays.
		if (!previous.IsEmpty())
			fClient->SelectDictionary(previous);
		return false;
	}
	fDictionaryName = inName;
	SetCurSpellCheckResult(nullptr);
	SetContinuousSpellCheckDirty(true);
	return true;
}

bool VSpellChecker::SetDictionaryID(uLONG inID)
{
	// 0 is what GetDictionaryID answers when no dictionary is open, so it cannot choose one.
	if (!fClient || inID == 0)
		return false;
	for (const SpellDictionaryInfo& info : GetAvailableDictionaries())
		if (info.fID == inID)
			return SelectDictionary(info.fName);
	return false;
}

bool VSpellChecker::SetDictionaryName(const VString& inName)
{
	// The name reaches the file system (the dictionary's files, its user words): a listed name
	// only, never a path.
	if (!fClient || inName.IsEmpty())
		return false;
	for (VIndex i = 0; i < inName.GetLength(); ++i) {
		const UniChar c = inName[i];
		// A single dot passes, two in a row do not: "en.v2" is looked up, "en..v2" is refused. The
		// length test keeps the look ahead inside the name.
		if (c == u'/' || c == u'\\' || (c == u'.' && i + 1 < inName.GetLength() && inName[i + 1] == u'.'))
			return false;
	}
	for (const SpellDictionaryInfo& info : GetAvailableDictionaries())
		if (info.fName == inName)
			return SelectDictionary(info.fName);
	return false;
}

bool VSpellChecker::SetLanguage(const VString& inLanguage)
{
	const std::string code = inLanguage.ToUTF8();
	if (!fClient || code.empty() || !std::all_of(code.begin(), code.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }))
		return false;
	const std::string wanted = Lowered(code, false);
	const std::string language = Lowered(code, true);
	const std::vector<SpellDictionaryInfo> dictionaries = GetAvailableDictionaries();
	// The dictionary of that language and region, else the first of the language.
	for (const SpellDictionaryInfo& info : dictionaries)
		if (Lowered(info.fName.ToUTF8(), false) == wanted)
			return SelectDictionary(info.fName);
	for (const SpellDictionaryInfo& info : dictionaries)
		if (Lowered(info.fName.ToUTF8(), true) == language)
			return SelectDictionary(info.fName);
	return false;
}

bool VSpellChecker::DictionaryNameToDialectCode(const VString& inName, DialectCode& outDialect) const
{
	// -2 stands for no match; outDialect is then left as the caller had it.
	sLONG dialect = -2;
	_DicBaseNameToDialectCode(inName, dialect);
	if (dialect == -2)
		return false;
	outDialect = DialectCode(dialect);
	return true;
}

} // namespace ulmo
