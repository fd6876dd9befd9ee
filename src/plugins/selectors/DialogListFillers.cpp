/*
 * Collects strings from a text handle, the host database's tables and fields, a menu or a text
 * resource, and puts them in a dialog's array variable. The fillers share one shape: gather into a
 * vector, then make a single FillDialogTextArray call, reached even when the source is missing, so
 * the variable then gets an empty list instead of keeping its former content. Text and resource
 * data are split as raw Mac bytes and pass through MacTexts only afterwards, so the 255 limit
 * counts bytes, while database names and menu texts are already VStrings.
 */
#include "plugins/selectors/DialogListFillers.h"

#include "forms/dialogs/DialogVariables.h"
#include "forms/menus/DesignMenus.h"

#include "database/access/StructureAccess.h"
#include "database/access/VVirtualStructure.h"
#include "database/application/VQzDatabase.h"
#include "resources/CPseudoResManager.h"
#include "runtime/text/MacText.h"

#include "platform/base/VString.h"
#include "platform/emulation/MacMenus.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

constexpr size_t kPieceLength = 255;
constexpr int32_t kFieldNameLength = 31;

bool IsLineEnd(char inCharacter)
{
	return inCharacter == '\r' || inCharacter == '\n';
}

size_t SkipControls(const char* inText, size_t inLength, size_t inAt)
{
	// The cast matters where char is signed: Mac characters above 127 would be negative and pass
	// for controls.
	while (inAt < inLength && uint8_t(inText[inAt]) < 32)
		++inAt;
	return inAt;
}

// The lines of the text, without their ends; an empty last line is none.
std::vector<std::string> SplitLines(const char* inText, size_t inLength)
{
	std::vector<std::string> lines;
	size_t start = 0;
	// Runs one step past the last character so that the end of the text closes a line that has no
	// line end.
	for (size_t i = 0; i <= inLength; ++i) {
		if (i < inLength && !IsLineEnd(inText[i]))
			continue;
		// Blank lines inside the text are kept, so "a\r\rb" gives "a", "" and "b"; only an empty
		// remainder at the very end is dropped.
		if (i < inLength || i > start)
			lines.emplace_back(inText + start, i - start);
		// CR LF counts as one line end; LF CR counts as two and gives an empty line between.
		if (i + 1 < inLength && inText[i] == '\r' && inText[i + 1] == '\n')
			++i;
		start = i + 1;
	}
	return lines;
}

std::vector<std::string> SplitColumns(const std::string& inLine)
{
	std::vector<std::string> columns;
	size_t start = 0;
	for (size_t tab = inLine.find('\t'); tab != std::string::npos; tab = inLine.find('\t', start)) {
		columns.push_back(inLine.substr(start, tab - start));
		start = tab + 1;
	}
	// The rest after the last TAB is a column even when empty, so the result has at least one
	// element and "a\t" gives "a" and "".
	columns.push_back(inLine.substr(start));
	return columns;
}

std::string Cut(std::string inText)
{
	if (inText.size() > kPieceLength)
		inText.resize(kPieceLength);
	return inText;
}

// Modes 0 and 1: a piece, then the controls after it passed over.
std::vector<std::string> SplitPieces(const char* inText, size_t inLength, bool inUpToTab)
{
	std::vector<std::string> pieces;
	size_t at = 0;
	// Each pass advances: an empty piece arises only when the text at this point is a line end or
	// a TAB, and SkipControls then passes over it.
	while (at < inLength) {
		size_t end = at;
		while (end < inLength && !IsLineEnd(inText[end]) && end - at < kPieceLength && !(inUpToTab && inText[end] == '\t'))
			++end;
		pieces.emplace_back(inText + at, end - at);
		at = end;
		// The rest of the line is dropped here, whether the piece stopped at a TAB or at 255
		// bytes, so mode 1 gives one piece a line.
		if (inUpToTab)
			while (at < inLength && !IsLineEnd(inText[at]))
				++at;
		// Skips blank lines and leading TABs too: "a\r\r\tb" gives "a" and "b". A text that begins
		// with a line end still gives an empty first piece, since nothing is skipped before it.
		at = SkipControls(inText, inLength, at);
	}
	return pieces;
}

// One string comes out for each piece, in the same order, so an empty piece keeps its place in the
// array.
std::vector<VString> MacTexts(const std::vector<std::string>& inPieces)
{
	std::vector<VString> texts;
	texts.reserve(inPieces.size());
	for (const std::string& piece : inPieces) {
		VString text;
		(void)CopyMacTextToString(reinterpret_cast<const uBYTE*>(piece.data()), int32_t(piece.size()), text);
		texts.push_back(text);
	}
	return texts;
}

// Null as soon as the database, its container or the manager is missing; callers test only the
// result.
CPseudoResManager* HostResourceManager()
{
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	CPseudoResContainer* container = database ? database->GetResourceContainer() : nullptr;
	return container ? container->GetManager() : nullptr;
}

} // namespace

std::vector<std::string> SplitTextLines(const char* inText, size_t inLength, sLONG inMode)
{
	if (!inText)
		inLength = 0;
	switch (inMode) {
		case 0: return SplitPieces(inText, inLength, false);
		case 1: return SplitPieces(inText, inLength, true);
		case 2: {
			const std::vector<std::string> lines = SplitLines(inText, inLength);
			std::vector<std::string> pieces;
			if (lines.empty())
				return pieces;
			// The first line alone fixes the number of columns; further cells of longer lines are
			// ignored.
			const size_t columns = size_t(std::count(lines[0].begin(), lines[0].end(), '\t')) + 1;
			for (size_t column = 0; column < columns; ++column) {
				std::string piece;
				for (const std::string& line : lines) {
					const std::vector<std::string> cells = SplitColumns(line);
					// A line too short for this column still adds its TAB, which keeps the lines
					// aligned: "a\tb\rc" gives "a\tc\t" and "b\t\t".
					piece += (column < cells.size() ? cells[column] : std::string()) + '\t';
					// Later lines could only add bytes that Cut removes. The cut may also take off
					// the closing TAB.
					if (piece.size() >= kPieceLength)
						break;
				}
				pieces.push_back(Cut(piece));
			}
			return pieces;
		}
		case 3: {
			const std::vector<std::string> lines = SplitLines(inText, inLength);
			std::vector<std::string> pieces;
			if (!lines.empty())
				for (const std::string& column : SplitColumns(lines[0]))
					pieces.push_back(Cut(column));
			return pieces;
		}
		default: return {};
	}
}

void FillArrayWithTextLines(DialQzRec* inRecord, const char* inName, MemHandle inText, sLONG inMode)
{
	// A handle can be null or point to null; both count as empty text, as does a negative size,
	// which would otherwise become a huge size_t.
	const size_t length = inText && *inText ? size_t(std::max<int32_t>(GetMemHandleSize(inText), 0)) : 0;
	FillDialogTextArray(inRecord, inName, MacTexts(SplitTextLines(length ? *inText : nullptr, length, inMode)));
}

void FillArrayWithTableNames(DialQzRec* inRecord, const char* inName, bool inVirtual)
{
	std::vector<VDBQzTableProxy*> proxies;
	if (VQzDatabase::GetHostDatabase())
		GetVirtualTableProxies(proxies, inVirtual);
	std::vector<VString> names;
	for (const VDBQzTableProxy* proxy : proxies) {
		VString name;
		if (inVirtual)
			GetVirtualTableName(proxy, name, 0);
		else
			GetTableName(proxy, name);
		names.push_back(name);
	}
	FillDialogTextArray(inRecord, inName, names);
}

void FillArrayWithFieldNames(DialQzRec* inRecord, const char* inName, sWORD inTable, bool inVirtual, const std::string& inExcludedTypes)
{
	std::vector<VString> names;
	VQzDatabase* database = VQzDatabase::GetHostDatabase();
	// The table number is a slot number from 1 even with inVirtual, which affects only the fields
	// listed and their names. Out of range, the proxy stays null and no field is read.
	VDBQzTableProxy* proxy = database && inTable >= 1 && inTable <= database->CountTableSlots() ? database->GetTableProxy(inTable) : nullptr;
	std::vector<sWORD> fields;
	if (proxy)
		GetVirtualFieldNumbers(proxy, fields, inVirtual);
	for (const sWORD field : fields) {
		if (inVirtual && !IsVirtualFieldListed(proxy, field))
			continue;
		// The type is compared as a single byte. Searching a std::string also finds type 0,
		// provided the caller built the string with its length.
		const auto type = char(GetFieldTypeAndLength(proxy, field, nullptr, false));
		if (inExcludedTypes.find(type) != std::string::npos)
			continue;
		VString name;
		if (inVirtual)
			GetVirtualFieldName(proxy, field, name, 0);
		else
			GetFieldName(proxy, field, name);
		if (name.GetLength() > kFieldNameLength)
			name.Truncate(kFieldNameLength);
		names.push_back(name);
	}
	FillDialogTextArray(inRecord, inName, names);
}

std::vector<std::string> ReadTextListResource(const char* inData, size_t inLength)
{
	std::vector<std::string> strings;
	if (!inData || inLength < 2)
		return strings;
	// The casts keep bytes above 127 from being sign-extended: 0x01 0x82 must give 386.
	const size_t count = (size_t(uint8_t(inData[0])) << 8) | uint8_t(inData[1]);
	size_t at = 2;
	for (size_t i = 0; i < count && at < inLength; ++i) {
		// The search is bounded by the remaining data, so a count larger than the content cannot
		// lead past the end. With count 3 and the bytes 'a', 0, 0, 'b', the result is "a" and "",
		// then 'b' has no NUL and the loop stops.
		const void* end = std::memchr(inData + at, 0, inLength - at);
		if (!end)
			break;
		const size_t length = size_t(static_cast<const char*>(end) - (inData + at));
		strings.emplace_back(inData + at, length);
		at += length + 1;
	}
	return strings;
}

void FillArrayWithMenuItems(DialQzRec* inRecord, const char* inName, sLONG inMenu)
{
	MenuHandle shown = GetMenuHandle(int16_t(inMenu));
	// Loaded only when the menu list has none, and kept in its own variable because it alone is
	// disposed of below; a menu found in the list stays in use there.
	MenuHandle loaded = shown ? nullptr : LoadDesignMenuResource(inMenu);
	MenuHandle menu = shown ? shown : loaded;
	std::vector<VString> texts;
	// Items are numbered from 1; the test of menu comes first so that a null menu is not counted.
	for (int16_t item = 1; menu && item <= CountMenuItems(menu); ++item)
		texts.push_back(GetMenuItemText(menu, item));
	if (loaded)
		DisposeMenu(loaded);
	FillDialogTextArray(inRecord, inName, texts);
}

void FillArrayWithTextResource(DialQzRec* inRecord, const char* inName, sLONG inNumber)
{
	std::vector<std::string> strings;
	if (CPseudoResManager* manager = HostResourceManager()) {
		int16_t error = 0;
		// The chain keeps the loaded resource.
		if (MemHandle data = manager->GetPseudoResource(ResType(MakeOsType("TXT#")), inNumber, &error))
			strings = ReadTextListResource(*data, size_t(std::max<int32_t>(GetMemHandleSize(data), 0)));
	}
	FillDialogTextArray(inRecord, inName, MacTexts(strings));
}
