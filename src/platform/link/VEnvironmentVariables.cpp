/*
 * Merges the set over an inherited environment: the set's usable names are gathered first,
 * inherited entries of those names are passed over, and the set's own entries then follow in name
 * order.
 */
#include "platform/link/VEnvironmentVariables.h"

#include <cstring>
#include <set>

namespace ulmo {

namespace {

bool IsUsableName(std::string_view inName)
{
	return !inName.empty() && inName.find('=') == std::string_view::npos && inName.find('\0') == std::string_view::npos;
}

bool HasPrefix(std::string_view inName, const std::string& inPrefix)
{
	// Without the empty test, an empty prefix would match every name and drop them all.
	return !inPrefix.empty() && inName.substr(0, inPrefix.size()) == inPrefix;
}

} // namespace

bool VEnvironmentVariables::Get(const VString& inName, VString& outValue) const
{
	auto found = fVariables.find(inName.ToUTF8());
	if (found == fVariables.end())
		return false;
	outValue.FromUTF8(found->second);
	return true;
}

std::vector<std::string> VEnvironmentVariables::MakeEnvironment(const char* const* inInherited, const std::string& inDroppedPrefix) const
{
	std::vector<std::string> entries;
	// The views point into the keys of fVariables, which this method leaves unchanged.
	std::set<std::string_view> replaced;
	for (const auto& [name, value] : fVariables) {
		if (IsUsableName(name) && !HasPrefix(name, inDroppedPrefix))
			replaced.insert(name);
	}
	for (const char* const* entry = inInherited; entry && *entry; ++entry) {
		std::string_view text(*entry);
		std::string_view name = text.substr(0, text.find('='));
		// Equal sizes mean the entry has no "=", since the cut then takes the whole text; such an
		// entry is left out.
		if (name.size() == text.size() || !IsUsableName(name) || HasPrefix(name, inDroppedPrefix) || replaced.count(name) != 0)
			continue;
		entries.emplace_back(text);
	}
	for (const auto& [name, value] : fVariables) {
		// A value cannot hold a NUL in an environment: it ends there, as the child would read it.
		if (replaced.count(name) != 0)
			entries.push_back(name + "=" + std::string(value.c_str()));
	}
	return entries;
}

} // namespace ulmo
