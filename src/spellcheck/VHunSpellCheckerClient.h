#pragma once

// The program's spell-checking engine over Hunspell: dictionaries (".aff" and ".dic" pairs)
// found by name in the spell checker's two folders, up to ten instances kept open (the least
// used evicted), words converted to each dictionary's character set, the user's words per
// language (kept in "UserSpellDictionary_NAME.dic" of the product's folder) and the ignored
// words per ignore context.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"
#include "platform/base/VTextConverters.h"
#include "platform/panes/VSpellChecker.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct Hunhandle;

namespace ulmo {

class VValueBag;

class VHunSpellCheckerClient : public ISpellCheckerClient {
public:
	static constexpr size_t kMaxInstances = 10;

	VHunSpellCheckerClient();
	~VHunSpellCheckerClient() override;
	VHunSpellCheckerClient(const VHunSpellCheckerClient&) = delete;
	VHunSpellCheckerClient& operator=(const VHunSpellCheckerClient&) = delete;

	void SelectLanguage(const VString& inLanguageCode) override;
	void SelectDictionary(const VString& inDictionaryName) override;
	void ListDictionaries(std::vector<DialectCode>& ioDialects, std::vector<VString>* ioLanguageCodes, std::vector<VString>* ioNames) override;
	void SetIgnoreContext(uLONG inContext) override { fIgnoreContext = inContext; }
	void IgnoreWord(const VString& inWord) override;
	void AddUserWord(const VString& inWord, bool inNotPersistent) override;
	bool IsUserWord(const VString& inWord) override;
	void RemoveUserWord(const VString& inWord) override;
	VValueBag* RetainIgnoredWords() override;
	void SetIgnoredWords(const VValueBag* inWords) override;
	void CheckText(const UniChar* inText, sLONG inCount, std::vector<SpellCheckResult>& outResults) override;
	void GetGuesses(const VString& inWord, std::vector<VString>& outGuesses) override;
	void ForgetIgnoreContext(uLONG inContext) override;
	VString GetCurrentDictionaryName() const override { return fHandle ? fDictionaryName : VString(); }

	// --- State, for the spell checker's users and tests
	bool HasDictionary() const { return fHandle != nullptr; }
	const VString& GetDictionaryName() const { return fDictionaryName; }
	const VString& GetLanguageCode() const { return fLanguageCode; }
	size_t GetInstanceCount() const { return fInstances.size(); }
	// The use count of the dictionary's instance; 0 when none is cached.
	uLONG GetUseCount(const VString& inDictionaryName) const;
	CharSet GetDictionaryCharSet() const { return fCharSet; }
	// The file of the user's words of a dictionary; empty without the product's folder.
	static VString GetUserDictionaryPath(const VString& inDictionaryName);
	static VString GetLegacyUserDictionaryPath(uLONG inDictionaryID);
	// A Hunspell encoding name as a character set; 0 when unknown.
	static CharSet CharSetOfEncoding(const char* inEncoding);

private:
	struct Instance {
		uLONG fUseCount = 0;
		Hunhandle* fHandle = nullptr;
	};

	void SwitchDictionary(const VString& inName, const VString& inCode);
	void OpenDictionary(const VString& inName, const VString& inCode);
	void CloseCurrent();
	void LoadUserWords();
	void SaveUserWords();
	// The word in the dictionary's character set, cut to 255 bytes, zero-terminated.
	std::string EncodeWord(const VString& inWord) const;
	VString DecodeWord(const char* inBytes) const;
	VValueBag* GetUserBag(bool inCreate);

	uLONG fIgnoreContext = 0;
	VString fDictionaryName;
	VString fLanguageCode;
	uLONG fDictionaryID = 0;
	Hunhandle* fHandle = nullptr;
	std::map<uLONG, Instance> fInstances;
	CharSet fCharSet = VTC_UTF_8;
	std::map<uLONG, VRefPtr<VValueBag>> fIgnoreBags;
	std::map<std::string, VRefPtr<VValueBag>> fUserBags;
};

// Makes the Hunspell client for the spell checker (the program hands it over at start-up).
class VHunSpellClientCreator final : public ISpellCheckerClientCreator {
public:
	std::unique_ptr<ISpellCheckerClient> CreateHunSpellClient() override;
};

} // namespace ulmo
