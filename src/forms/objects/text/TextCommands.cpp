#include "forms/objects/text/TextCommands.h"

#include "runtime/localization/VQzLocalizationManager.h"

#include <cstdio>
#include <map>
#include <string>

using namespace ulmo;

namespace {

struct TextCommandTables {
	bool fFilled = false;
	std::map<int32_t, VString> fNames;
	std::map<std::u16string, int32_t> fNumbers; // lower-case names
	std::map<int32_t, VString> fTitleKeys;
	std::map<int32_t, VString> fDefaultTitles;
};

TextCommandTables& TextCommandTablesOf()
{
	static TextCommandTables tables;
	return tables;
}

std::u16string LowerCommandName(const VString& inText)
{
	VString lower = inText;
	lower.ToLowerCase();
	return std::u16string(lower.View());
}

} // namespace

void FillTextCommandTables()
{
	TextCommandTables& tables = TextCommandTablesOf();
	if (tables.fFilled)
		return;
	tables.fFilled = true;
	static const char* const kNames[] = { nullptr, "Cut", "Copy", "Paste", "Size", "Style", "Root", "Color", "BackgroundColor", "LastUsedFonts",
		"ShowFontDialog", "Bold", "Italic", "Underline", "LineThrough", "1pt", "2pt", "3pt", "4pt", "5pt", "8pt", "9pt", "10pt", "11pt", "12pt",
		"13pt", "14pt", "15pt", "16pt", "18pt", "20pt", "22pt", "24pt", "26pt", "28pt", "32pt", "36pt", "48pt", "72pt", "Font?", "Color?",
		"ShowRefs", "HighlightRefs", "SetDirtyRefs", "FreezeRefs" };
	for (int32_t n = 1; n < kTextCommandCount; ++n)
		tables.fNames[n] = VString(kNames[n]);
	for (const auto& [number, name] : tables.fNames)
		tables.fNumbers[LowerCommandName(name)] = number;
	static const struct {
		int32_t fNumber;
		const char* fKey;
		const char* fTitle;
	} kTitles[] = { { 1, "CommonMenuItemCut", "Cut" }, { 2, "CommonMenuItemCopy", "Copy" }, { 3, "CommonMenuItemPaste", "Paste" },
		{ 4, "CommonSize", "Size" }, { 5, "CommonStyle", "Style" }, { 7, "Color", "Color" },
		{ 8, "AppCommonBackgroundColor", "Background color" }, { 9, "CommonLastUsedFonts", "Last used fonts" },
		{ 10, "CommonShowFontDialog", "Show font dialog" }, { 11, "CommonBold", "Bold" }, { 12, "CommonItalic", "Italic" },
		{ 13, "CommonUnderline", "Underline" }, { 14, "AppCommonStrikethrough", "LineThrough" },
		{ 41, "TE_ShowReferences", "Show references" }, { 42, "TE_HighlightRefs", "Highlight references" },
		{ 43, "TE_SetDirtyRefs", "Eval Qz expressions" }, { 44, "TE_FreezeRefs", "Freeze Qz expressions" } };
	for (const auto& title : kTitles) {
		tables.fTitleKeys[title.fNumber] = VString(title.fKey);
		tables.fDefaultTitles[title.fNumber] = VString(title.fTitle);
	}
}

void ClearTextCommandTables()
{
	TextCommandTables& tables = TextCommandTablesOf();
	tables.fNames.clear();
	tables.fTitleKeys.clear();
	tables.fDefaultTitles.clear();
}

VString GetTextCommandName(int32_t inNumber)
{
	FillTextCommandTables();
	auto it = TextCommandTablesOf().fNames.find(inNumber);
	return it == TextCommandTablesOf().fNames.end() ? VString() : it->second;
}

void LocalizeTextCommand(int32_t inNumber, VString& ioTitle)
{
	if (inNumber >= kTextCommandCount)
		return;
	FillTextCommandTables();
	TextCommandTables& tables = TextCommandTablesOf();
	auto key = tables.fTitleKeys.find(inNumber);
	const VString keyText = key == tables.fTitleKeys.end() ? VString() : key->second;
	(void)LocalizeXliffKey(keyText, ioTitle);
	if (inNumber >= 41 && (ioTitle.IsEmpty() || ioTitle == keyText || ioTitle.BeginsWith(VString(":xliff:"), true)))
		ioTitle = tables.fDefaultTitles[inNumber];
}

void FormatColorValue(uint32_t inColor, VString& outText)
{
	char digits[16];
	std::snprintf(digits, sizeof(digits), "%X", unsigned(inColor));
	std::string text(digits);
	if (text.size() == 8 && text.compare(0, 2, "FF") == 0)
		text.erase(0, 2);
	while (text.size() < 6)
		text.insert(text.begin(), '0');
	outText = VString(("#" + text).c_str());
}

void MakeTextCommandPath(VString& outPath, int32_t inFirst, int32_t inSecond, int32_t inThird, int32_t inFourth, int32_t inFifth)
{
	outPath = GetTextCommandName(inFirst);
	for (int32_t number : { inSecond, inThird, inFourth, inFifth }) {
		if (number == 0)
			break;
		outPath += ":";
		outPath += GetTextCommandName(number);
	}
}

void GetParentTextCommandPath(const VString& inPath, VString& outParent)
{
	const VIndex colon = inPath.FindUniChar(':', inPath.GetLength(), true);
	outParent = colon > 1 ? inPath.GetSubString(1, colon - 1) : VString();
}

int32_t GetTextCommandNumber(const VString& inPath)
{
	FillTextCommandTables();
	VString path = inPath;
	path.ToLowerCase();
	const VIndex question = path.FindUniChar('?', path.GetLength(), true);
	if (question > 0)
		path.Truncate(question);
	const VIndex colon = path.FindUniChar(':', path.GetLength(), true);
	if (colon > 0)
		path = path.GetSubString(colon + 1, path.GetLength() - colon);
	auto it = TextCommandTablesOf().fNumbers.find(std::u16string(path.View()));
	return it == TextCommandTablesOf().fNumbers.end() ? 0 : it->second;
}

int32_t GetTextCommandNumberAtLevel(const VString& inPath, int32_t inLevels)
{
	VString path = inPath;
	for (int32_t i = 0; i < inLevels && !path.IsEmpty(); ++i) {
		VString parent;
		GetParentTextCommandPath(path, parent);
		path = parent;
	}
	return path.IsEmpty() ? 0 : GetTextCommandNumber(path);
}
