/*
 * Fills the language catalogue from text files: a grammar file is handed over whole, while a names
 * file is searched for numbered command lines. It also holds the program-wide catalogue pointer
 * and the name folding that lookups share.
 */
#include "language/parser/VListLanguageCatalog.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Not owned here; null until a catalogue is installed, so users of the getter must test for it.
ILanguageCatalog* sProgramCatalog = nullptr;

bool ReadText(const std::filesystem::path& inPath, std::string& outText)
{
	std::ifstream in(inPath, std::ios::binary);
	if (!in)
		return false;
	std::ostringstream text;
	text << in.rdbuf();
	outText = text.str();
	return true;
}

} // namespace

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
	SetKeywords(GetEnglishKeywords());
	SetEnglishForced(true);
}

bool VListLanguageCatalog::LoadGrammarFile(const std::filesystem::path& inPath)
{
	std::string bytes;
	if (!ReadText(inPath, bytes))
		return false;
	ulmo::VString text;
	text.FromUTF8(bytes);
	if (!LoadGrammarText(text, nullptr))
		return false;
	// Names are indexed only once the whole text has loaded.
	IndexNames();
	return true;
}

bool VListLanguageCatalog::LoadNamesFile(const std::filesystem::path& inPath)
{
	std::string bytes;
	if (!ReadText(inPath, bytes))
		return false;
	std::istringstream lines(bytes);
	std::string line;
	while (std::getline(lines, line)) {
		if (!line.empty() && line.back() == '\r')
			line.pop_back();
		if (line.rfind("command ", 0) != 0)
			continue;
		// The number starts after the eight characters of "command ". In "command 12 Foo" the next
		// space is at 10, so "12" is the number and the syntax line starts at 11.
		size_t numberEnd = line.find(' ', 8);
		if (numberEnd == std::string::npos)
			continue;
		int32_t number = std::atoi(line.substr(8, numberEnd - 8).c_str());
		ulmo::VString syntax;
		syntax.FromUTF8(std::string_view(line).substr(numberEnd + 1));
		SetCommand(number, syntax);
	}
	return true;
}
