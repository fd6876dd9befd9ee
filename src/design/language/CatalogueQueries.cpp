/*
 * Searches the catalogue's command names and keywords with one shared pattern matcher. Both
 * searches pass their names in catalogue order to AddWhenMatching, which collects the matches and
 * tells the loop whether to go on.
 */
#include "design/language/CatalogueQueries.h"

#include "language/registry/LanguageCatalog.h"
#include "platform/base/VCollator.h"
#include "platform/base/VIntlMgr.h"

#include <string>

using namespace ulmo;

namespace {

constexpr size_t kEnoughNames = 3;

// The result says whether to continue, not whether the name matched.
bool AddWhenMatching(const VLikePattern& inMatcher, const VString& inName, bool inAll, std::vector<VString>& ioNames)
{
	if (inMatcher.Matches(inName))
		ioNames.push_back(inName);
	return inAll || ioNames.size() < kEnoughNames;
}

} // namespace

// "sel*" is stored as "sel@" when the collator's wildcard is "@".
VLikePattern::VLikePattern(const VString& inPattern)
{
	VIntlMgr* intl = VIntlMgr::GetDefaultMgr();
	fCollator = intl ? intl->GetCollator() : nullptr;
	const UniChar wild = fCollator ? fCollator->GetWildChar() : u'@';
	for (VIndex i = 0; i < inPattern.GetLength(); ++i)
		fPattern.push_back(inPattern[i] == u'*' ? wild : inPattern[i]);
}

// Without a default collator nothing matches, so the searches come back empty.
bool VLikePattern::Matches(const VString& inText) const { return fCollator && fCollator->EqualString_Like(inText.View(), fPattern, false); }

std::vector<VString> FindCommandNamesLike(const VLegacyLanguage& inCatalog, const VString& inPattern, bool inOnlyBlockEnd, bool inAll)
{
	std::vector<VString> names;
	const VLikePattern matcher(inPattern);
	// For the block end both bounds are the same number, so the loop looks at one record and still
	// applies the tests for empty and hidden commands.
	const int32_t first = inOnlyBlockEnd ? kSQLBlockEndCommand : 1;
	const int32_t last = inOnlyBlockEnd ? kSQLBlockEndCommand : inCatalog.GetRecordCount();
	for (int32_t number = first; number <= last; ++number) {
		const VQzLanguageCommand* command = inCatalog.GetCommand(number);
		if (!command || command->IsEmpty() || command->IsHidden())
			continue;
		if (!AddWhenMatching(matcher, command->GetName(), inAll, names))
			break;
	}
	return names;
}

std::vector<VString> FindKeywordsLike(const VLegacyLanguage& inCatalog, const VString& inPattern, bool inAll)
{
	std::vector<VString> names;
	const VLikePattern matcher(inPattern);
	for (const VString& keyword : inCatalog.GetKeywords())
		if (!AddWhenMatching(matcher, keyword, inAll, names))
			break;
	return names;
}
