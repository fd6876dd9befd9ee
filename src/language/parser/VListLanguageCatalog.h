#pragma once

// A language catalogue held in lists: command N named by syntax line N (the grammar file
// "gram.qzsyntax", or numbered lines of a names file) and the built-in English keywords.
// It stands in for the command registry's catalogue until that exists, behind the same
// interface, so the parser does not change when the real one replaces it.

#include "language/parser/ILanguageCatalog.h"

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

class VListLanguageCatalog : public ILanguageCatalog {
public:
	VListLanguageCatalog();

	// Every line of the file is a syntax line; line N describes command N.
	bool LoadGrammarFile(const std::filesystem::path& inPath);
	// Lines "command N <syntax line>"; other lines are left to other readers.
	bool LoadNamesFile(const std::filesystem::path& inPath);
	void SetCommand(int32_t inNumber, const ulmo::VString& inSyntaxLine);
	void SetPortableLiterals(bool inPortable) { fPortable = inPortable; }

	int32_t GetCommandCount() const override { return int32_t(fNames.size()); }
	int32_t FindCommandNumber(const ulmo::VString& inName) const override;
	void GetCommandName(int32_t inNumber, ulmo::VString& outName) const override;
	bool IsCommandAvailable(int32_t inNumber) const override;
	bool FindKeyword(const ulmo::VString& inName, uint8_t& outTokenKind) const override;
	void GetKeywordText(uint8_t inTokenKind, ulmo::VString& outText) const override;
	bool UsesPortableLiterals() const override { return fPortable; }

private:
	std::vector<ulmo::VString> fNames;	// index N - 1
	std::unordered_map<std::u16string, int32_t> fByName;	// lower-case name
	std::unordered_map<std::u16string, uint8_t> fKeywords;
	bool fPortable = true;
};

// The folded form names are looked up by.
std::u16string FoldNameForLookup(const ulmo::VString& inName);
