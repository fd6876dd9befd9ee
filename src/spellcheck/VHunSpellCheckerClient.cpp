/*
 * Checks spelling through Hunspell, which is loaded at run time. Selecting a language or a
 * dictionary ends in SwitchDictionary, which saves the user's words, lets go of the current
 * dictionary and opens the next from the instance cache or from disk. Words then pass through
 * EncodeWord into the dictionary's character set before they reach the library. User words live
 * both in the Hunspell instance and in a bag per language code, while ignored words live in a bag
 * per context and are filtered in CheckText.
 */
#include "spellcheck/VHunSpellCheckerClient.h"

#include "platform/base/RuntimeModules.h"
#include "platform/base/VFileOptions.h"
#include "platform/base/VFolder.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VProcess.h"
#include "platform/base/VValueBag.h"

#include <hunspell/hunspell.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace ulmo {

namespace {

// Hunspell, opened at the first dictionary rather than by every program at its start.
struct HunspellFunctions {
	// decltype takes each pointer type from the Hunspell header without calling the function, so
	// the program needs no link to the library.
	decltype(&::Hunspell_create) fCreate = nullptr;
	decltype(&::Hunspell_destroy) fDestroy = nullptr;
	decltype(&::Hunspell_get_dic_encoding) fGetDicEncoding = nullptr;
	decltype(&::Hunspell_spell) fSpell = nullptr;
	decltype(&::Hunspell_suggest) fSuggest = nullptr;
	decltype(&::Hunspell_free_list) fFreeList = nullptr;
	decltype(&::Hunspell_add) fAdd = nullptr;
	decltype(&::Hunspell_remove) fRemove = nullptr;
};

const HunspellFunctions* OpenHunspellFunctions()
{
	// Static because its address is handed out and used for the rest of the run. The library
	// handle is not closed, so the pointers in the table stay usable.
	static HunspellFunctions library;
	void* handle = ::dlopen("libhunspell-1.7.so.0", RTLD_NOW | RTLD_LOCAL);
	if (!handle)
		return nullptr;
	// The chain stops at the first function that is missing. The table may then be partly filled,
	// but null is returned in its place.
	const bool bound = ResolveLibraryFunction(handle, "Hunspell_create", library.fCreate)
		&& ResolveLibraryFunction(handle, "Hunspell_destroy", library.fDestroy)
		&& ResolveLibraryFunction(handle, "Hunspell_get_dic_encoding", library.fGetDicEncoding)
		&& ResolveLibraryFunction(handle, "Hunspell_spell", library.fSpell)
		&& ResolveLibraryFunction(handle, "Hunspell_suggest", library.fSuggest)
		&& ResolveLibraryFunction(handle, "Hunspell_free_list", library.fFreeList)
		&& ResolveLibraryFunction(handle, "Hunspell_add", library.fAdd)
		&& ResolveLibraryFunction(handle, "Hunspell_remove", library.fRemove);
	return bound ? &library : nullptr;
}

// Null when the library or one of its functions is missing.
const HunspellFunctions* GetHunspellFunctions()
{
	// Initialised once, at the first call. A failure is remembered too: later calls get null
	// without another attempt to load.
	static const HunspellFunctions* sLibrary = OpenHunspellFunctions();
	return sLibrary;
}

// Its functions, once a dictionary is open (GetHunspellFunctions() answered then).
const HunspellFunctions& Hunspell()
{
	return *GetHunspellFunctions();
}

const VString kDatabaseSub("Hunspell/");
const VString kApplicationSub("SpellCheck/Hunspell/");
constexpr UniChar kSoftHyphen = 0x00AD;

struct EncodingName {
	const char* fName;
	CharSet fCharSet;
};
// The names must be in the form CharSetOfEncoding produces, lower case without hyphens or
// underscores, or they can never match.
constexpr EncodingName kEncodings[] = {
	{ "iso88591", VTC_ISO_8859_1_Web },
	{ "iso88592", VTC_ISO_8859_2 },
	{ "iso88593", VTC_ISO_8859_3 },
	{ "iso88594", VTC_ISO_8859_4 },
	{ "iso88595", VTC_ISO_8859_5 },
	{ "iso88596", VTC_ISO_8859_6 },
	{ "iso88597", VTC_ISO_8859_7 },
	{ "iso88598", VTC_ISO_8859_8 },
	{ "iso88599", VTC_ISO_8859_9 },
	{ "iso885915", VTC_ISO_8859_15 },
	{ "koi8r", VTC_KOI8R },
	{ "cp1251", VTC_Windows1251 },
	{ "microsoftcp1251", VTC_Windows1251 },
};

std::string Replaced(const VString& inText, char inFrom, char inTo)
{
	// The replacement works on UTF-8 bytes. That suits ASCII characters such as '-' and '_', whose
	// byte values do not occur inside a multi-byte sequence.
	std::string text = inText.ToUTF8();
	std::replace(text.begin(), text.end(), inFrom, inTo);
	return text;
}

} // namespace

VHunSpellCheckerClient::VHunSpellCheckerClient() = default;

VHunSpellCheckerClient::~VHunSpellCheckerClient()
{
	// Saving comes first, because it needs the dictionary name and language code that CloseCurrent
	// clears. The words of other dictionaries were saved when they were switched away from.
	if (fHandle)
		SaveUserWords();
	CloseCurrent();
	// The cache owns the handles and fHandle just points at one of them, so each is destroyed
	// once, here.
	for (auto& [id, instance] : fInstances)
		Hunspell().fDestroy(instance.fHandle);
}

CharSet VHunSpellCheckerClient::CharSetOfEncoding(const char* inEncoding)
{
	if (!inEncoding)
		return VTC_UNKNOWN;
	// The converters are asked first; the table is for spellings they do not know.
	if (CharSet known = VTextConverters::GetCharSetFromName(VString(inEncoding)); known != VTC_UNKNOWN)
		return known;
	std::string normalised;
	// The cast keeps bytes above 127 from reaching tolower as negative values, which is undefined.
	// "ISO8859-15" becomes "iso885915" and matches the table. The 79-character cap is far above
	// the longest table name, so cutting cannot create a match.
	for (const char* c = inEncoding; *c && normalised.size() < 79; ++c)
		if (*c != '-' && *c != '_')
			normalised += char(std::tolower(static_cast<unsigned char>(*c)));
	for (const EncodingName& entry : kEncodings)
		if (normalised == entry.fName)
			return entry.fCharSet;
	return VTC_UNKNOWN;
}

VString VHunSpellCheckerClient::GetUserDictionaryPath(const VString& inDictionaryName)
{
	VRefPtr<VFolder> folder(VProcess::Get() ? VProcess::Get()->RetainProductSystemFolder(eFK_CommonApplicationData, true) : nullptr, false);
	if (!folder)
		return VString();
	// For "en_US" the file is "UserSpellDictionary_en_US.dic".
	const std::filesystem::path path = std::filesystem::path(folder->GetPath().GetPath().ToUTF8()) / ("UserSpellDictionary_" + inDictionaryName.ToUTF8() + ".dic");
	return VString(path.string().c_str());
}

// The path of a file named by dictionary ID, such as "UserDictionary7.dic". LoadUserWords reads it
// as a fallback; SaveUserWords writes to the path named by dictionary instead.
VString VHunSpellCheckerClient::GetLegacyUserDictionaryPath(uLONG inDictionaryID)
{
	VRefPtr<VFolder> folder(VProcess::Get() ? VProcess::Get()->RetainProductSystemFolder(eFK_CommonApplicationData, true) : nullptr, false);
	if (!folder)
		return VString();
	const std::filesystem::path path = std::filesystem::path(folder->GetPath().GetPath().ToUTF8()) / ("UserDictionary" + std::to_string(inDictionaryID) + ".dic");
	return VString(path.string().c_str());
}

void VHunSpellCheckerClient::SelectLanguage(const VString& inLanguageCode)
{
	// A code that gives a dialect takes its dictionary name from the spell checker. For other
	// codes the name is derived from the text, so "en-GB" becomes "en_GB".
	DialectCode dialect = 0;
	VString name;
	if (VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(inLanguageCode, dialect, true, true))
		VSpellChecker::Get()._DialectCodeToDicBaseName(dialect, name, false);
	else
		name = VString(Replaced(inLanguageCode, '-', '_').c_str());
	SwitchDictionary(name, inLanguageCode);
}

void VHunSpellCheckerClient::SelectDictionary(const VString& inDictionaryName)
{
	// -2 marks that no dialect was found, since the lookup is judged by whether it changed the
	// value. The code is then derived from the name, so "fr_FR" becomes "fr-FR".
	sLONG dialect = -2;
	VSpellChecker::Get()._DicBaseNameToDialectCode(inDictionaryName, dialect);
	VString code;
	if (dialect == -2)
		code = VString(Replaced(inDictionaryName, '_', '-').c_str());
	else
		(void)VIntlMgr::GetBCP47LanguageCode(DialectCode(dialect), code);
	SwitchDictionary(inDictionaryName, code);
}

void VHunSpellCheckerClient::SwitchDictionary(const VString& inName, const VString& inCode)
{
	// Selecting the open dictionary again changes nothing: its use count and language code stay as
	// they are.
	if (fHandle && fDictionaryName == inName)
		return;
	if (fHandle) {
		// Saving has to precede CloseCurrent, as the words are found by language code and the file
		// by dictionary name.
		SaveUserWords();
		CloseCurrent();
	}
	// An empty name just closes the current dictionary. When opening fails, none is current
	// either, since the old one has already been let go.
	if (!inName.IsEmpty())
		OpenDictionary(inName, inCode);
	VSpellChecker::Get().SetContinuousSpellCheckDirty(true);
}

void VHunSpellCheckerClient::CloseCurrent()
{
	// Forgets the current dictionary without destroying it: the instance stays in fInstances and
	// can be picked up again. fCharSet keeps its last value, which counts just while fHandle is
	// set.
	fHandle = nullptr;
	fDictionaryName.Clear();
	fLanguageCode.Clear();
	fDictionaryID = 0;
}

void VHunSpellCheckerClient::OpenDictionary(const VString& inName, const VString& inCode)
{
	VSpellChecker& checker = VSpellChecker::Get();
	uLONG id = 0;
	if (!checker.DictionaryNameToID(inName, id))
		return;
	bool created = false;
	Hunhandle* handle = nullptr;
	if (auto found = fInstances.find(id); found != fInstances.end()) {
		// The count is the number of times the dictionary was opened, not the number of present
		// users. Eviction goes by it.
		++found->second.fUseCount;
		handle = found->second.fHandle;
	} else {
		VString affix, dictionary;
		// Both files must be found before Hunspell is called; otherwise no dictionary is current.
		if (!checker._FileNameToFullPath(VString((inName.ToUTF8() + ".aff").c_str()), affix, kDatabaseSub, kApplicationSub)
			|| !checker._FileNameToFullPath(VString((inName.ToUTF8() + ".dic").c_str()), dictionary, kDatabaseSub, kApplicationSub))
			return;
		handle = GetHunspellFunctions() ? Hunspell().fCreate(affix.ToUTF8().c_str(), dictionary.ToUTF8().c_str()) : nullptr;
		if (!handle)
			return;
		// The least used instance goes, the lowest id of those.
		while (fInstances.size() >= kMaxInstances) {
			// The strict comparison keeps the first of equal counts, and the map runs in ID order:
			// with counts 2, 1, 1 for IDs 3, 5, 8, ID 5 goes.
			auto least = fInstances.begin();
			for (auto it = fInstances.begin(); it != fInstances.end(); ++it)
				if (it->second.fUseCount < least->second.fUseCount)
					least = it;
			// This cannot be the current handle, because SwitchDictionary has closed that before
			// coming here. The evicted dictionary's user words stay in their bag.
			Hunspell().fDestroy(least->second.fHandle);
			fInstances.erase(least);
		}
		// Added after the eviction, so the new instance with its count of 1 is not a candidate
		// itself. An eleventh dictionary brings the cache from 10 to 9 and back to 10.
		fInstances[id] = Instance{ 1, handle };
		created = true;
	}
	fHandle = handle;
	fDictionaryName = inName;
	fLanguageCode = inCode;
	fDictionaryID = id;
	const CharSet charSet = CharSetOfEncoding(Hunspell().fGetDicEncoding(handle));
	if (charSet == VTC_UNKNOWN) {
		// An encoding the converters cannot write: the dictionary is of no use.
		CloseCurrent();
		return;
	}
	// Must be set before LoadUserWords, which encodes words with it. A cached instance already
	// holds the words added to it, so they are loaded for a new one only.
	fCharSet = charSet;
	if (created)
		LoadUserWords();
}

uLONG VHunSpellCheckerClient::GetUseCount(const VString& inDictionaryName) const
{
	uLONG id = 0;
	if (!VSpellChecker::Get().DictionaryNameToID(inDictionaryName, id))
		return 0;
	auto found = fInstances.find(id);
	return found == fInstances.end() ? 0 : found->second.fUseCount;
}

void VHunSpellCheckerClient::ListDictionaries(std::vector<DialectCode>& ioDialects, std::vector<VString>* ioLanguageCodes, std::vector<VString>* ioNames)
{
	VSpellChecker& checker = VSpellChecker::Get();
	// The local lists catch repeats across the folders. The caller's vectors are appended to,
	// neither cleared nor searched, so what they already hold can appear again.
	std::vector<DialectCode> dialects;
	std::vector<VString> codes, names;
	std::error_code error;
	for (const VString& folder : checker.GetDictionaryFolders(kDatabaseSub, kApplicationSub)) {
		std::vector<std::filesystem::path> files;
		// With the error code, a folder that cannot be opened gives an empty iteration instead of
		// an exception.
		for (const auto& entry : std::filesystem::directory_iterator(folder.ToUTF8(), error))
			if (entry.is_regular_file(error) && entry.path().extension() == ".aff")
				files.push_back(entry.path());
		// Directory order is unspecified; sorting makes the result repeatable.
		std::sort(files.begin(), files.end());
		for (const std::filesystem::path& file : files) {
			std::filesystem::path dic = file;
			dic.replace_extension(".dic");
			if (!std::filesystem::is_regular_file(dic, error))
				continue;
			const VString name(file.stem().string().c_str());
			sLONG dialect = -2;
			checker._DicBaseNameToDialectCode(name, dialect);
			// A dictionary without a dialect adds no dialect or language code, but is still listed
			// by name below. Two names of one dialect give one dialect and two names.
			if (dialect != -2) {
				if (std::find(dialects.begin(), dialects.end(), DialectCode(dialect)) == dialects.end()) {
					dialects.push_back(DialectCode(dialect));
					ioDialects.push_back(DialectCode(dialect));
				}
				VString code;
				if (ioLanguageCodes && VIntlMgr::GetBCP47LanguageCode(DialectCode(dialect), code) && std::find(codes.begin(), codes.end(), code) == codes.end()) {
					codes.push_back(code);
					ioLanguageCodes->push_back(code);
				}
			}
			if (ioNames && std::find(names.begin(), names.end(), name) == names.end()) {
				names.push_back(name);
				ioNames->push_back(name);
			}
		}
	}
}

std::string VHunSpellCheckerClient::EncodeWord(const VString& inWord) const
{
	char buffer[256];
	const VSize size = inWord.ToBlock(buffer, sizeof(buffer) - 1, fCharSet, false, false);
	// The size is limited to the 255 bytes offered to ToBlock, so the string never reads beyond
	// the buffer. The terminating zero comes from std::string.
	return std::string(buffer, std::min<size_t>(size_t(size), sizeof(buffer) - 1));
}

VString VHunSpellCheckerClient::DecodeWord(const char* inBytes) const
{
	VString word;
	(void)word.FromBlock(inBytes, VSize(std::strlen(inBytes)), fCharSet);
	return word;
}

void VHunSpellCheckerClient::CheckText(const UniChar* inText, sLONG inCount, std::vector<SpellCheckResult>& outResults)
{
	outResults.clear();
	if (!fHandle || !inText || inCount <= 0)
		return;
	VRefPtr<VIntlMgr> intl(VSpellChecker::Get().RetainIntlMgr(), false);
	if (!intl)
		return;
	const VString text(inText, inCount);
	VectorOfStringSlice words;
	intl->GetWordBoundaries(text, words);
	// A context without ignored words has no bag, and searching with find does not create one.
	auto ignored = fIgnoreBags.find(fIgnoreContext);
	const VValueBag* ignore = ignored == fIgnoreBags.end() ? nullptr : ignored->second.Get();
	for (const auto& [start, length] : words) {
		VString word = text.GetSubString(start, length);
		// Soft hyphens are taken out for the lookup only. The result below keeps the original
		// length, so it covers the word as it stands in the text.
		if (word.FindUniChar(kSoftHyphen) > 0) {
			VString bare;
			for (VIndex i = 1; i <= word.GetLength(); ++i)
				if (word[i - 1] != kSoftHyphen)
					bare.AppendUniChar(word[i - 1]);
			word = bare;
		}
		// Ignored words are skipped here rather than added to Hunspell, whose instance is shared
		// by all contexts. The presence of the word counts, not its value.
		if (ignore && ignore->AttributeExists(word))
			continue;
		if (Hunspell().fSpell(fHandle, EncodeWord(word).c_str()) == 0) {
			SpellCheckResult result;
			// Word positions count from 1 and results from 0: in "a wrod" the second word starts
			// at 3 and is reported at 2 with length 4.
			result.fStart = start - 1;
			result.fLength = length;
			outResults.push_back(result);
		}
	}
}

void VHunSpellCheckerClient::GetGuesses(const VString& inWord, std::vector<VString>& outGuesses)
{
	outGuesses.clear();
	if (!fHandle)
		return;
	char** list = nullptr;
	const int count = Hunspell().fSuggest(fHandle, &list, EncodeWord(inWord).c_str());
	if (count > 0 && list) {
		for (int i = 0; i < count; ++i)
			outGuesses.push_back(DecodeWord(list[i]));
	}
	// The list belongs to Hunspell and is freed by it, after the strings have been decoded into
	// copies.
	if (list)
		Hunspell().fFreeList(fHandle, &list, count);
}

void VHunSpellCheckerClient::IgnoreWord(const VString& inWord)
{
	// The lookup creates an empty entry for a new context, and the bag follows with its first
	// word. No open dictionary is needed.
	VRefPtr<VValueBag>& bag = fIgnoreBags[fIgnoreContext];
	if (!bag)
		bag.Adopt(new VValueBag);
	bag->SetBool(inWord, true);
	VSpellChecker::Get().SetContinuousSpellCheckDirty(true);
}

VValueBag* VHunSpellCheckerClient::RetainIgnoredWords()
{
	auto found = fIgnoreBags.find(fIgnoreContext);
	if (found == fIgnoreBags.end() || !found->second)
		return nullptr;
	// The caller receives a reference of its own and must release it. It is the live bag: words
	// ignored later in this context appear in it until SetIgnoredWords puts another in its place.
	found->second->Retain();
	return found->second.Get();
}

void VHunSpellCheckerClient::SetIgnoredWords(const VValueBag* inWords)
{
	// Null gives an empty bag, which clears the context's words.
	VRefPtr<VValueBag> copy(inWords ? new VValueBag(*inWords) : new VValueBag, false);
	fIgnoreBags[fIgnoreContext] = copy;
	VSpellChecker::Get().SetContinuousSpellCheckDirty(true);
}

void VHunSpellCheckerClient::ForgetIgnoreContext(uLONG inContext)
{
	fIgnoreBags.erase(inContext);
	VSpellChecker::Get().SetContinuousSpellCheckDirty(true);
}

VValueBag* VHunSpellCheckerClient::GetUserBag(bool inCreate)
{
	// The key comes from the current language code, so dictionaries with the same code share one
	// bag, and callers need a dictionary to be open. The returned pointer stays owned by the map.
	const std::string key = fLanguageCode.ToUTF8().substr(0, 79);
	auto found = fUserBags.find(key);
	if (found != fUserBags.end() && found->second)
		return found->second.Get();
	if (!inCreate)
		return nullptr;
	VRefPtr<VValueBag>& bag = fUserBags[key];
	bag.Adopt(new VValueBag);
	return bag.Get();
}

void VHunSpellCheckerClient::AddUserWord(const VString& inWord, bool inNotPersistent)
{
	if (!fHandle)
		return;
	Hunspell().fAdd(fHandle, EncodeWord(inWord).c_str());
	// The stored value is the "not persistent" flag: true means the word is left out when saving.
	GetUserBag(true)->SetBool(inWord, inNotPersistent);
	VSpellChecker::Get().SetContinuousSpellCheckDirty(true);
}

bool VHunSpellCheckerClient::IsUserWord(const VString& inWord)
{
	if (!fHandle)
		return false;
	const VValueBag* bag = GetUserBag(false);
	return bag && bag->AttributeExists(inWord);
}

void VHunSpellCheckerClient::RemoveUserWord(const VString& inWord)
{
	if (!fHandle)
		return;
	// The word leaves both the instance and the bag; the file follows at the next SaveUserWords.
	Hunspell().fRemove(fHandle, EncodeWord(inWord).c_str());
	if (VValueBag* bag = GetUserBag(false))
		bag->RemoveAttribute(inWord);
	VSpellChecker::Get().SetContinuousSpellCheckDirty(true);
}

void VHunSpellCheckerClient::LoadUserWords()
{
	// An existing bag takes precedence over the file, as it may hold changes not yet saved. Its
	// words go straight to Hunspell, since AddUserWord would write to the bag during the walk.
	if (VValueBag* bag = GetUserBag(false)) {
		// The words of an earlier instance of the language, not read again.
		for (VIndex i = 1; i <= bag->GetAttributesCount(); ++i) {
			VString word;
			const VValueSingle* value = bag->GetNthAttribute(i, &word);
			bool notPersistent = false;
			(void)bag->GetBool(word, notPersistent);
			if (value && !notPersistent)
				Hunspell().fAdd(fHandle, EncodeWord(word).c_str());
		}
		return;
	}
	std::error_code error;
	std::vector<VString> words;
	const VString path = GetUserDictionaryPath(fDictionaryName);
	const VString legacy = GetLegacyUserDictionaryPath(fDictionaryID);
	// The file named by ID is read only when the one named by dictionary does not exist, so the
	// two are never merged.
	if (!path.IsEmpty() && std::filesystem::is_regular_file(path.ToUTF8(), error))
		(void)VSpellChecker::Get()._AddUserDictionary(path, words);
	else if (!legacy.IsEmpty() && std::filesystem::is_regular_file(legacy.ToUTF8(), error))
		(void)VSpellChecker::Get()._AddUserDictionary(legacy, words);
	for (const VString& word : words)
		AddUserWord(word, false);
}

void VHunSpellCheckerClient::SaveUserWords()
{
	// In this bag true just marks presence, unlike in the user bag. It is handed over even when
	// empty, so that removing the last word also reaches the file.
	VValueBag persistent;
	if (VValueBag* bag = GetUserBag(false)) {
		for (VIndex i = 1; i <= bag->GetAttributesCount(); ++i) {
			VString word;
			(void)bag->GetNthAttribute(i, &word);
			bool notPersistent = false;
			(void)bag->GetBool(word, notPersistent);
			if (!notPersistent)
				persistent.SetBool(word, true);
		}
	}
	(void)VSpellChecker::Get()._SaveDictionary(persistent, GetUserDictionaryPath(fDictionaryName), false, u',');
}

std::unique_ptr<ISpellCheckerClient> VHunSpellClientCreator::CreateHunSpellClient() { return std::make_unique<VHunSpellCheckerClient>(); }

} // namespace ulmo
