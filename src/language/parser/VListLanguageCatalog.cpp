#include "language/parser/VListLanguageCatalog.h"

#include "language/objects/VListSyntaxAnalyser.h"
#include "language/tokens/TokenFormat.h"

#include <fstream>

namespace {

ILanguageCatalog* sProgramCatalog = nullptr;

struct KeywordEntry {
	uint8_t fKind;
	const char* fText;
};

// The built-in English keywords, used when no grammar resource gives others.
const KeywordEntry kEnglishKeywords[] = {
	{TokenWhile, "While"}, {TokenEndWhile, "End while"}, {TokenIf, "If"}, {TokenElse, "Else"},
	{TokenEndIf, "End if"}, {TokenCaseOf, "Case of"}, {TokenCaseBranch, ":"}, {TokenEndCase, "End case"},
	{TokenFor, "For"}, {TokenEndFor, "End for"}, {TokenRepeat, "Repeat"}, {TokenUntil, "Until"},
	{TokenForEach, "For each"}, {TokenEndForEach, "End for each"}, {TokenUse, "Use"}, {TokenEndUse, "End Use"},
};

bool ReadLines(const std::filesystem::path& inPath, std::vector<std::string>& outLines)
{
	std::ifstream in(inPath, std::ios::binary);
	if (!in)
		return false;
	std::string line;
	while (std::getline(in, line)) {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		outLines.push_back(line);
	}
	return true;
}

}	// namespace

ILanguageCatalog* GetProgramLanguageCatalog()
{
	return sProgramCatalog;
}

void SetProgramLanguageCatalog(ILanguageCatalog* inCatalog)
{
	sProgramCatalog = inCatalog;
}

std::u16string FoldNameForLookup(const ulmo::VString& inName)
{
	ulmo::VString folded(inName);
	folded.ToLowerCase();
	return std::u16string(folded.View());
}

VListLanguageCatalog::VListLanguageCatalog()
{
	for (const KeywordEntry& k : kEnglishKeywords)
		fKeywords[FoldNameForLookup(ulmo::VString(k.fText))] = k.fKind;
}

void VListLanguageCatalog::SetCommand(int32_t inNumber, const ulmo::VString& inSyntaxLine)
{
	if (inNumber < 1)
		return;
	if (size_t(inNumber) > fNames.size())
		fNames.resize(size_t(inNumber));
	ulmo::VString name;
	GetSyntaxLineName(inSyntaxLine, name);
	if (!name.IsEmpty() && name[0] == '@')
		name.Clear();
	fNames[size_t(inNumber - 1)] = name;
	if (!name.IsEmpty())
		fByName.emplace(FoldNameForLookup(name), inNumber);
}

bool VListLanguageCatalog::LoadGrammarFile(const std::filesystem::path& inPath)
{
	std::vector<std::string> lines;
	if (!ReadLines(inPath, lines))
		return false;
	for (size_t i = 0; i < lines.size(); ++i)
		SetCommand(int32_t(i + 1), ulmo::VString(std::string_view(lines[i])));
	return true;
}

bool VListLanguageCatalog::LoadNamesFile(const std::filesystem::path& inPath)
{
	std::vector<std::string> lines;
	if (!ReadLines(inPath, lines))
		return false;
	for (const std::string& line : lines) {
		if (line.rfind("command ", 0) != 0)
			continue;
		size_t numberEnd = line.find(' ', 8);
		if (numberEnd == std::string::npos)
			continue;
		int32_t number = std::atoi(line.substr(8, numberEnd - 8).c_str());
		SetCommand(number, ulmo::VString(std::string_view(line).substr(numberEnd + 1)));
	}
	return true;
}

int32_t VListLanguageCatalog::FindCommandNumber(const ulmo::VString& inName) const
{
	auto it = fByName.find(FoldNameForLookup(inName));
	return it == fByName.end() ? 0 : it->second;
}

void VListLanguageCatalog::GetCommandName(int32_t inNumber, ulmo::VString& outName) const
{
	if (inNumber >= 1 && size_t(inNumber) <= fNames.size())
		outName = fNames[size_t(inNumber - 1)];
	else
		outName.Clear();
}

bool VListLanguageCatalog::IsCommandAvailable(int32_t inNumber) const
{
	return inNumber >= 1 && size_t(inNumber) <= fNames.size() && !fNames[size_t(inNumber - 1)].IsEmpty();
}

bool VListLanguageCatalog::FindKeyword(const ulmo::VString& inName, uint8_t& outTokenKind) const
{
	auto it = fKeywords.find(FoldNameForLookup(inName));
	if (it == fKeywords.end())
		return false;
	outTokenKind = it->second;
	return true;
}

void VListLanguageCatalog::GetKeywordText(uint8_t inTokenKind, ulmo::VString& outText) const
{
	outText.Clear();
	for (const KeywordEntry& k : kEnglishKeywords)
		if (k.fKind == inTokenKind)
			outText = k.fText;
}
