/*
 * Judges a peer's address text against one ordered pattern table shared by the whole process.
 * Setting the entries fills that table and hands the same texts to the older transport; a check
 * first brings the address to its plain form, then walks the table under its mutex until a pattern
 * matches.
 */
#include "network/server/AccessRules.h"

#include "network/client/NetworkLayer.h"
#include "platform/wire/net/VNetAddress.h"

using namespace ulmo;

bool WildcardMatch(const std::string& inText, const std::string& inPattern)
{
	size_t text = 0;
	size_t pattern = 0;
	size_t star = std::string::npos;
	size_t resume = 0;
	while (text < inText.size()) {
		if (pattern < inPattern.size() && (inPattern[pattern] == '?' || inPattern[pattern] == inText[text])) {
			++text;
			++pattern;
		} else if (pattern < inPattern.size() && inPattern[pattern] == '*') {
			star = pattern++;
			resume = text;
		} else if (star != std::string::npos) {
			pattern = star + 1;
			text = ++resume;
		} else {
			return false;
		}
	}
	while (pattern < inPattern.size() && inPattern[pattern] == '*')
		++pattern;
	return pattern == inPattern.size();
}

void VAllowDenyTable::SetEntries(const char* const* inTexts, size_t inCount)
{
	if (!inTexts || inCount == 0)
		return;
	std::vector<std::string> texts;
	for (size_t i = 0; i < inCount; ++i)
		if (inTexts[i])
			texts.emplace_back(inTexts[i]);
	SetEntries(texts);
}

void VAllowDenyTable::SetEntries(const std::vector<std::string>& inTexts)
{
	if (inTexts.empty())
		return;
	std::lock_guard<std::mutex> lock(fMutex);
	fEntries.clear();
	for (const std::string& text : inTexts)
		if (!text.empty() && (text[0] == '+' || text[0] == '-'))
			fEntries.push_back({ text.substr(1), text[0] == '+' });
}

bool VAllowDenyTable::IsAllowed(const std::string& inAddress) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	if (fEntries.empty())
		return true;
	for (const Entry& entry : fEntries)
		if (WildcardMatch(inAddress, entry.fPattern))
			return entry.fAllow;
	return false;
}

size_t VAllowDenyTable::GetCount() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fEntries.size();
}

VAllowDenyTable& GetProcessAllowDenyTable()
{
	// Never deleted, so a thread still checking an address during exit does not meet a destroyed
	// table.
	static auto* sTable = new VAllowDenyTable;
	return *sTable;
}

void SetAllowDenyEntries(const std::vector<std::string>& inTexts)
{
	GetProcessAllowDenyTable().SetEntries(inTexts);
	// The older transport keeps its own copy, for a server listening on it.
	SetLegacyAccessRules(inTexts);
}

bool CheckPeerAddress(const std::string& inAddressText)
{
	if (UsesLegacyNetworkLayer())
		return false;
	std::string text = inAddressText;
	if (VNetAddress(text, -1).IsV4MappedV6() && text.compare(0, 7, "::ffff:") == 0)
		text.erase(0, 7);
	return GetProcessAllowDenyTable().IsAllowed(text);
}
