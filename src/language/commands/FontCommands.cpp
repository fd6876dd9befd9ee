// The fonts from the language: the families the program draws with (460), the old font
// numbers (461, 462), a family's faces (1362), the last used fonts (1305), whether a family is
// TrueType under exactly its name (1394) and the font and colour panels of a form's current
// object (1303, 1304).

#include "language/commands/CommandBodies.h"
#include "language/commands/SystemCommands.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/CommandCallBlock.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "language/values/VDataSource_array_link.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageValue.h"

#include "platform/emulation/MacFonts.h"
#include "platform/paint/VFont.h"

#include <algorithm>

using namespace ulmo;

namespace {

// The lists of 460.
constexpr int32_t kInstalledFonts = 0;
constexpr int32_t kUserActiveFonts = 1;
constexpr int32_t kLastUsedFonts = 2;

// A family the old font table does not name has a number from here on, by its place among the
// families (sorted), so that its name comes back from its number.
constexpr int32_t kFirstFamilyNumber = 1024;
// The old table's answer for a name it does not know.
constexpr int16_t kUnknownMacFont = 1;

// 460: text array (out); list kind. Every family, the user's (here the same) or the last used;
// another kind raises 59, the array untouched.
void GetFontList(CommandCallBlock& ioBlock)
{
	int32_t kind = kInstalledFonts;
	if (ioBlock.count >= 2) {
		kind = GetParamLong(ioBlock, 2);
		if (HasPendingLanguageError(ioBlock))
			return;
	}
	std::vector<VString> names;
	switch (kind) {
		case kInstalledFonts:
		case kUserActiveFonts: names = VFont::GetInstalledFamilyNames(); break;
		case kLastUsedFonts: VFont::GetLastUsedFontNameList(names); break;
		default: RaiseCommandError(kErrorInvalidArgument, ioBlock); return;
	}
	(void)SetParamTextArray(ioBlock, 1, names);
}

// 461: the old table's number, or the family's; 0 for an empty name, 1 for one no font has.
void GetFontNumber(CommandCallBlock& ioBlock)
{
	VString name;
	if (!GetParamString(ioBlock, 1, name))
		return;
	int32_t number = GetMacFontNumber(name);
	if (number == kUnknownMacFont) {
		const std::vector<VString> families = VFont::GetInstalledFamilyNames();
		if (auto found = std::find(families.begin(), families.end(), name); found != families.end())
			number = kFirstFamilyNumber + int32_t(found - families.begin());
	}
	SetResultLong(ioBlock, number);
}

// 462: the name of a number 461 gives (the standard font's for an unknown one).
void GetFontName(CommandCallBlock& ioBlock)
{
	const int32_t number = GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (number >= kFirstFamilyNumber) {
		const std::vector<VString> families = VFont::GetInstalledFamilyNames();
		if (size_t(number - kFirstFamilyNumber) < families.size()) {
			SetResultString(ioBlock, families[size_t(number - kFirstFamilyNumber)]);
			return;
		}
	}
	SetResultString(ioBlock, GetMacFontName(number >= INT16_MIN && number <= INT16_MAX ? int16_t(number) : 0));
}

// 1362: family; style names (out); full names (out), pairwise; both empty for no such family.
void GetFontFaceNames(CommandCallBlock& ioBlock)
{
	VString family;
	if (!GetParamString(ioBlock, 1, family))
		return;
	std::vector<VString> styles, fullNames;
	(void)VFont::GetFamilyFaces(family, styles, fullNames);
	if (SetParamTextArray(ioBlock, 2, styles))
		(void)SetParamTextArray(ioBlock, 3, fullNames);
}

// 1305: the text array's names that are families become the last used fonts, in its order
// (the first the latest); others are skipped. OK 0, nothing changed, for anything but a text
// array.
void SetLastUsedFonts(CommandCallBlock& ioBlock)
{
	if (!IsTextArrayKind(GetParamKind(ioBlock, 1))) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, 1, true), false);
	if (!source) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VDataSource_array_link array(source.Get(), &ioBlock);
	const std::vector<VString> families = VFont::GetInstalledFamilyNames();
	std::vector<VString> chosen;
	for (int32_t n = 1; n <= array.GetArraySize(); ++n) {
		VString name;
		if (array.GetElementString(n, name) == 0 && std::find(families.begin(), families.end(), name) != families.end())
			chosen.push_back(name);
	}
	VFont::ClearLastUsedFontNames();
	// Added last to first: the list keeps the latest in front.
	for (auto name = chosen.rbegin(); name != chosen.rend(); ++name)
		VFont::AddLastUsedFontName(*name);
	SetSuccessFlag(ioBlock, 1);
}

// 1394: true for a family of exactly that name with a TrueType font.
void IsTrueTypeFontName(CommandCallBlock& ioBlock)
{
	VString name;
	if (!GetParamString(ioBlock, 1, name))
		return;
	SetResultBoolean(ioBlock, VFont::IsTrueTypeFamily(name));
}

// 1303: the font panel for the form's current object; non-zero: for all of it.
void ShowFontPanel(CommandCallBlock& ioBlock)
{
	int32_t whole = 0;
	(void)GetOptionalParamLong(ioBlock, 1, whole);
	if (HasPendingLanguageError(ioBlock))
		return;
	(void)FrameEntryContextsSlot().Get().ShowEntryFontPanel(GetCommandContext(ioBlock), whole != 0);
}

// 1304: the colour panel for the form's current object: its text's colour (0 or none) or its
// background's; then non-zero: for all of it.
void ShowColorPanel(CommandCallBlock& ioBlock)
{
	int32_t background = 0;
	int32_t whole = 0;
	(void)GetOptionalParamLong(ioBlock, 1, background);
	(void)GetOptionalParamLong(ioBlock, 2, whole);
	if (HasPendingLanguageError(ioBlock))
		return;
	(void)FrameEntryContextsSlot().Get().ShowEntryColorPanel(GetCommandContext(ioBlock), background == 0, whole != 0);
}

const CommandRow kFontRows[] = {
	{ 460, &GetFontList, kCommandPreemptive },
	{ 461, &GetFontNumber, kCommandSideEffectFree },
	{ 462, &GetFontName, kCommandSideEffectFree },
	{ 1362, &GetFontFaceNames, kCommandPreemptive },
	{ 1305, &SetLastUsedFonts, 0 },
	{ 1394, &IsTrueTypeFontName, 0 },
	{ 1303, &ShowFontPanel, 0 },
	{ 1304, &ShowColorPanel, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(FontCommands, kFontRows);
