/*
 * Turns a plug-in's JSON manifest into checked fields, and a command's syntax text into an entry
 * of the command table. ReadManifestFile calls ReadFile, which bounds the size and passes the text
 * to ReadText; a refusal there empties the fields and keeps a problem text instead. ReadText
 * checks only the type and length of a syntax; its letters are decoded by
 * ParsePluginCommandSyntax, which reports bad ones without dropping the command.
 */
#include "plugins/host/VQzPluginManifest.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONValue.h"

#include <cmath>
#include <fstream>
#include <iterator>

using namespace ulmo;

namespace {

// One letter can stand for different kinds by position: 'B' is 22 as a parameter but 1 as a
// result.
struct KindLetter {
	char fLetter;
	uint8_t fParameter;
	uint8_t fResult; // 0: not allowed as a result
};

constexpr KindLetter kKindLetters[] = {
	{ '8', 14, 14 }, { 'B', 22, 1 }, { 'C', 18, 18 }, { 'D', 6, 6 }, { 'H', 19, 19 }, { 'I', 1, 1 },
	{ 'J', 17, 17 }, { 'L', 2, 2 }, { 'N', 13, 13 }, { 'O', 16, 16 }, { 'P', 9, 9 }, { 'R', 20, 13 },
	{ 'S', 4, 4 }, { 'T', 5, 5 }, { 'U', 23, 23 }, { 'X', 21, 0 }, { 'Y', 15, 0 }, { 'Z', 11, 0 },
};

const KindLetter* FindKindLetter(UniChar inLetter)
{
	// Folds only ASCII a to z, so 'l' finds the row of 'L'; digits and other characters are
	// compared as they are.
	const UniChar upper = inLetter >= 'a' && inLetter <= 'z' ? UniChar(inLetter - 'a' + 'A') : inLetter;
	for (const KindLetter& row : kKindLetters)
		if (UniChar(row.fLetter) == upper)
			return &row;
	return nullptr;
}

constexpr UniChar kLozenge = 0x25CA;

// The manifest's limits count UTF-8 bytes, not characters: an accented letter such as "é" takes
// two.
size_t UTF8Length(const VString& inText)
{
	return inText.ToUTF8().size();
}

} // namespace

uint8_t PluginParameterKindOfLetter(UniChar inLetter)
{
	const KindLetter* row = FindKindLetter(inLetter);
	return row ? row->fParameter : 0;
}

uint8_t PluginResultKindOfLetter(UniChar inLetter)
{
	const KindLetter* row = FindKindLetter(inLetter);
	return row ? row->fResult : 0;
}

// Appends one entry for a non-empty text and none for an empty one. For "Add(&L;&T):L" the name is
// "Add", the parameter kinds are 2 and 5, and the result kind is 2.
void ParsePluginCommandSyntax(int16_t inPluginNumber, int16_t inCommandNumber, const VString& inText, bool inThreadSafe, std::vector<PluginCommandEntry>& ioTable, std::vector<PluginSyntaxProblem>* outProblems)
{
	const std::u16string text(reinterpret_cast<const char16_t*>(inText.GetCPointer()), size_t(std::max(inText.GetLength(), 0)));
	if (text.empty())
		return;
	auto report = [outProblems](PluginSyntaxProblem inProblem) {
		if (outProblems)
			outProblems->push_back(inProblem);
	};
	PluginCommandEntry entry;
	entry.fPluginNumber = inPluginNumber;
	entry.fCommandNumber = inCommandNumber;
	entry.fThreadSafe = inThreadSafe;
	// A leading "_o_" must be tested first, because its underscore would otherwise mark the
	// command as a menu command.
	const bool obsolete = text.rfind(u"_o_", 0) == 0;
	entry.fMenu = text[0] == u'_' && !obsolete;
	entry.fArea = text[0] == u'%' || entry.fMenu;
	// The name ends at the first parenthesis or, without one, at the first colon. With neither,
	// the whole text is the name and there are no parameters or result.
	size_t split = text.find(u'(');
	if (split == std::u16string::npos)
		split = text.find(u':');
	if (split == std::u16string::npos) {
		entry.fName = inText;
	} else {
		entry.fName = VString(reinterpret_cast<const UniChar*>(text.data()), int32_t(split));
		for (size_t at = text.find(u'&', split); at != std::u16string::npos; at = text.find(u'&', at + 1)) {
			// An '&' that ends the text has no letter and counts as unknown. A rejected parameter
			// takes no slot, so those after it move down by one.
			const uint8_t kind = at + 1 < text.size() ? PluginParameterKindOfLetter(text[at + 1]) : 0;
			if (kind == 0)
				report(PluginSyntaxProblem::kUnknownParameterKind);
			else if (entry.fParamCount >= kMaxPluginParameters)
				report(PluginSyntaxProblem::kTooManyParameters);
			else
				entry.fParamKinds[entry.fParamCount++] = kind;
		}
		const size_t colon = text.find(u':');
		if (colon != std::u16string::npos) {
			entry.fResultKind = colon + 1 < text.size() ? PluginResultKindOfLetter(text[colon + 1]) : 0;
			if (entry.fResultKind == 0)
				report(PluginSyntaxProblem::kUnknownResultKind);
		}
	}
	// An entry with parameters is no area, even if its name starts with '%' or '_'; fMenu keeps
	// its value.
	if (entry.fParamCount > 0)
		entry.fArea = false;
	ioTable.push_back(std::move(entry));
}

void VQzPluginManifest::Refuse(const char* inProblem)
{
	fId = 0;
	fName.Clear();
	fThemes.clear();
	fCommands.clear();
	fCompilerVariables.clear();
	fProblem = inProblem;
}

void VQzPluginManifest::ReadFile(const std::string& inPath)
{
	std::ifstream file(inPath, std::ios::binary);
	if (!file) {
		Refuse("the manifest cannot be read");
		return;
	}
	std::string text;
	// One byte above the limit is enough to detect an oversized file without reading all of it.
	text.resize(kMaxFileBytes + 1);
	file.read(text.data(), std::streamsize(text.size()));
	text.resize(size_t(file.gcount()));
	if (text.size() > kMaxFileBytes) {
		Refuse("the manifest is larger than 1 MiB");
		return;
	}
	ReadText(text);
}

void VQzPluginManifest::ReadText(const std::string& inUTF8)
{
	// Drops what an earlier read left. The new values are gathered in locals and assigned only
	// after the last check, so a refusal midway leaves no partial manifest.
	Refuse("");
	if (inUTF8.size() > kMaxFileBytes)
		return Refuse("the manifest is larger than 1 MiB");
	VJSONValue root;
	VError parsed = VE_OK;
	{
		// A text that is no JSON is the manifest's problem, not the loading task's error.
		StErrorContextInstaller silent(false);
		parsed = VJSONImporter::ParseUTF8(inUTF8, root);
	}
	if (parsed != VE_OK || !root.IsObject())
		return Refuse("the manifest is no JSON object");
	const VJSONObject& object = *root.GetObject();
	const VJSONValue name = object.GetProperty("name");
	if (!name.IsString() || name.GetString().IsEmpty())
		return Refuse("\"name\" is missing or empty");
	if (UTF8Length(name.GetString()) > kMaxNameBytes)
		return Refuse("\"name\" is longer than 255 bytes");
	const VJSONValue id = object.GetProperty("id");
	const double number = id.GetNumber();
	// 12.5 fails against its floor of 12, and NaN fails because it differs from itself. The range
	// check precedes the cast to int32_t.
	if (!id.IsNumber() || number != std::floor(number) || number < 1 || number > kMaxId)
		return Refuse("\"id\" is no integer from 1 to 32767");
	const VJSONValue commands = object.GetProperty("commands");
	const VJSONArray* list = commands.GetArray();
	if (!list)
		return Refuse("\"commands\" is missing");
	std::vector<VString> themes;
	std::vector<VPluginCommandDesc> descriptions;
	for (VSize i = 0; i < list->GetCount(); ++i) {
		const VJSONObject* command = (*list)[i].GetObject();
		const VJSONValue syntax = command ? command->GetProperty("syntax") : VJSONValue();
		// Elements without a string syntax are skipped and leave no gap, so later commands move
		// up; they don't count towards the limit either.
		if (!syntax.IsString())
			continue;
		if (descriptions.size() >= kMaxCommands)
			return Refuse("more than 4096 commands");
		VPluginCommandDesc description;
		description.fSyntax = syntax.GetString();
		if (UTF8Length(description.fSyntax) > kMaxSyntaxBytes)
			return Refuse("a command's syntax is longer than 255 bytes");
		description.fThreadSafe = command->GetProperty("threadSafe").IsTrue();
		const VJSONValue theme = command->GetProperty("theme");
		if (theme.IsString() && !theme.GetString().IsEmpty()) {
			const VString themeName = theme.GetString();
			// Themes are stored once and numbered from 1 in order of first use: "A", "B", "A" give
			// 1, 2, 1. The iterator is taken again from insert, which may reallocate the vector.
			auto found = std::find(themes.begin(), themes.end(), themeName);
			if (found == themes.end())
				found = themes.insert(themes.end(), themeName);
			description.fTheme = int32_t(found - themes.begin()) + 1;
		}
		descriptions.push_back(std::move(description));
	}
	if (descriptions.empty())
		return Refuse("no command has a \"syntax\"");
	std::vector<VString> variables;
	if (const VJSONArray* declared = object.GetProperty("compiler variables").GetArray())
		for (VSize i = 0; i < declared->GetCount(); ++i)
			if ((*declared)[i].IsString() && !(*declared)[i].GetString().IsEmpty())
				variables.push_back((*declared)[i].GetString());
	fId = int32_t(number);
	fName = name.GetString();
	fThemes = std::move(themes);
	fCommands = std::move(descriptions);
	fCompilerVariables = std::move(variables);
	fProblem.clear();
}

// Takes a 1-based index; outside the range it returns false with an empty name. A leading lozenge
// or "<>" marks an interprocess variable and is cut off: "<>count" gives "count" and true.
bool VQzPluginManifest::GetCompilerVariable(int32_t inIndex, VString& outName, bool& outInterprocess) const
{
	outName.Clear();
	outInterprocess = false;
	if (inIndex < 1 || inIndex > CountCompilerVariables())
		return false;
	const VString& name = fCompilerVariables[size_t(inIndex) - 1];
	int32_t skip = 0;
	if (name.GetLength() >= 1 && name.GetCPointer()[0] == kLozenge)
		skip = 1;
	else if (name.GetLength() >= 2 && name.GetCPointer()[0] == '<' && name.GetCPointer()[1] == '>')
		skip = 2;
	outInterprocess = skip > 0;
	outName = VString(name.GetCPointer() + skip, name.GetLength() - skip);
	return true;
}

bool ReadManifestFile(const std::string& inPath, VQzPluginManifest& outManifest)
{
	outManifest.ReadFile(inPath);
	return outManifest.IsValid();
}
