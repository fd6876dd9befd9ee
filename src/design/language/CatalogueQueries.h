#pragma once

// The language catalogue's searches for code completion: the command names and the keywords
// that a pattern matches with the default collator's like-comparison (its wildcard "@"; a
// "*" of the pattern stands for it too). Without inAll a search stops once it has three
// names: enough for an editor to know there are several.

#include "platform/base/VString.h"

#include <string>
#include <vector>

class VLegacyLanguage;
namespace ulmo {
class VCollator;
}

// A pattern of the default collator's like-comparison.
class VLikePattern {
public:
	explicit VLikePattern(const ulmo::VString& inPattern);
	bool Matches(const ulmo::VString& inText) const;

private:
	const ulmo::VCollator* fCollator = nullptr;
	std::u16string fPattern;
};

// The command that closes an SQL block, the only one inOnlyBlockEnd looks at.
constexpr int32_t kSQLBlockEndCommand = 949;

// Commands in number order; internal ones and names that are empty or begin with "_" are
// left out.
std::vector<ulmo::VString> FindCommandNamesLike(const VLegacyLanguage& inCatalog, const ulmo::VString& inPattern, bool inOnlyBlockEnd, bool inAll);
// The keywords in the order of the keyword table.
std::vector<ulmo::VString> FindKeywordsLike(const VLegacyLanguage& inCatalog, const ulmo::VString& inPattern, bool inAll);
