/*
 * Answers whether a formula may use a command, a method name or a theme, from a command set filled
 * at construction and name lists that SetMethodNames replaces. Two program-wide flags are asked
 * first in each of these checks and let everything through when either is set. AllowsFormula runs
 * the command and name checks over an already parsed token buffer. Each change of names or flags
 * raises a shared counter after the new state is stored, so a cache keyed on the counter stops
 * matching results made under the old rules.
 */
#include "language/context/FormulaFilter.h"

#include "language/context/FormulaEntryPoints.h"
#include "language/registry/LanguageCatalog.h"
#include "values/tokens/TokenFormat.h"
#include "platform/base/VIntlMgr.h"
#include "platform/base/VValueBag.h"

#include <algorithm>

using namespace ulmo;

namespace {

// Commands every formula may call.
constexpr int32_t kBuiltInEnabledCommands[] = {
	215, 34, 214, 90, 10, 91, 360, 231, 520, 16, 519, 463, 13, 14, 11, 15, 234, 233, 12, 232,
	464, 393, 25, 180, 102, 33, 179, 178, 23, 24, 459, 458, 114, 243, 244, 99, 20, 94, 676, 18,
	9, 8, 21, 100, 22, 98, 539, 17, 19, 95, 26, 3, 4, 2, 1, 28, 27, 356, 101, 275, 97, 524,
	955, 1217, 1218, 1224, 1230, 1231, 1297
};

std::atomic<bool> sFullLists{ false };
std::atomic<bool> sFilteringDisabled{ false };
std::atomic<uint32_t> sGeneration{ 1 };

UniChar WildChar()
{
	VIntlMgr* intl = VIntlMgr::GetDefaultMgr();
	return intl ? intl->GetWildChar() : UniChar('@');
}

} // namespace

VFormulaCommandEnabler::VFormulaCommandEnabler()
{
	fCommands.insert(std::begin(kBuiltInEnabledCommands), std::end(kBuiltInEnabledCommands));
}

bool VFormulaCommandEnabler::IsCommandEnabled(int32_t inCommand) const
{
	if (IsFormulaFilterOff())
		return true;
	std::lock_guard<std::mutex> lock(fLock);
	return fCommands.count(inCommand) != 0;
}

bool VFormulaCommandEnabler::IsMethodNameEnabled(const VString& inName) const
{
	if (IsFormulaFilterOff())
		return true;
	std::lock_guard<std::mutex> lock(fLock);
	if (!fPatterns.empty()) {
		VIntlMgr* intl = VIntlMgr::GetDefaultMgr();
		// Without an international manager a pattern is compared as plain text: the wildcard is
		// then @, and the pattern abc@ allows only a method named exactly abc@.
		for (const VString& pattern : fPatterns)
			if (intl ? intl->EqualString_Like(inName, pattern, false) : inName == pattern)
				return true;
	}
	return fNames.count(std::u16string(inName.View())) != 0;
}

bool VFormulaCommandEnabler::IsThemeEnabled(int32_t inTheme) const
{
	if (IsFormulaFilterOff())
		return true;
	const VLegacyLanguage& catalogue = GetLanguageCatalogue();
	if (inTheme < 1 || size_t(inTheme) > catalogue.GetThemeNames().size())
		return false;
	// fLock is not held here because IsCommandEnabled takes it for each command, and one thread
	// must not lock a std::mutex twice.
	for (const LanguageTheme& theme : catalogue.GetThemes())
		if (theme.fNumber == inTheme)
			for (int32_t command : theme.fCommands)
				if (IsCommandEnabled(command))
					return true;
	return false;
}

void VFormulaCommandEnabler::SetMethodNames(const std::vector<VString>& inNames)
{
	UniChar wild = WildChar();
	std::lock_guard<std::mutex> lock(fLock);
	fNames.clear();
	fPatterns.clear();
	for (const VString& name : inNames) {
		if (name.FindUniChar(wild) > 0)
			fPatterns.push_back(name);
		else
			fNames.insert(std::u16string(name.View()));
	}
	// Raised after the lists are replaced: raising it first would let a formula parsed under the
	// old names be cached under the new number.
	sGeneration.fetch_add(1);
}

void VFormulaCommandEnabler::ListMethodNames(std::vector<VString>& outNames) const
{
	std::lock_guard<std::mutex> lock(fLock);
	outNames.clear();
	for (const std::u16string& name : fNames)
		outNames.emplace_back(VString(name));
	outNames.insert(outNames.end(), fPatterns.begin(), fPatterns.end());
}

bool VFormulaCommandEnabler::AllowsFormula(MemHandle inTokens) const
{
	// The visit ends at the first refused token. The tokens are walked even with the filter off,
	// so an unreadable buffer gives false in that case too.
	return VisitFormulaTokens(inTokens, [this](const TokenRecord& inToken) {
		switch (inToken.Kind()) {
			case TokenCommand:
				return IsCommandEnabled(inToken.Int16At2());
			case TokenMethodCall: {
				VString name;
				ConvertFromPascalUTF8(inToken.PascalAt(2), name);
				return IsMethodNameEnabled(name);
			}
			case TokenPluginCommand:
			case TokenUnparsedLine:
				// Plug-ins never run from a filtered formula; a refused word stays refused.
				return IsFormulaFilterOff();
			// Kinds not listed above pass, so a new token kind that can call code needs its own
			// case here.
			default:
				return true;
		}
	});
}

uint32_t VFormulaCommandEnabler::GetGeneration() const
{
	return sGeneration.load();
}

VFormulaCommandEnabler* GetCommandEnabler()
{
	static VFormulaCommandEnabler* sEnabler = new VFormulaCommandEnabler;
	return sEnabler;
}

bool IsFormulaFilterOff()
{
	// The runtime application answers both of its checks with true, so the disabling
	// setting alone turns the filter off. No open database is no reason to let code through.
	return sFullLists.load() || sFilteringDisabled.load();
}

void SetFormulaFilterSettings(bool inFullLists, bool inFilteringDisabled)
{
	sFullLists.store(inFullLists);
	sFilteringDisabled.store(inFilteringDisabled);
	sGeneration.fetch_add(1);
}

void LoadFormulaFilterSettings(const VValueBag* inSettings)
{
	bool fullLists = false, disabled = false;
	if (inSettings) {
		fullLists = inSettings->GetBoolOrDefault(StPackedDictionaryKey("formula_editor_with_full_lists"), false);
		disabled = inSettings->GetBoolOrDefault(StPackedDictionaryKey("disable_formula_editor_filtering"), false);
	}
	SetFormulaFilterSettings(fullLists, disabled);
}
