#pragma once

// Language-aware comparison of texts over ICU's collation: ordering, equality, prefix and
// substring search and the pattern match with a wildcard character.

#include "platform/base/VTypes.h"

#include <memory>
#include <string_view>

namespace ulmo {

class VString;

// A dialect is a language and region pair; the numbers are the toolkit's.
using DialectCode = uWORD;
constexpr DialectCode DC_NONE = 0;
constexpr DialectCode DC_ENGLISH_US = 0x0409;

class VCollator {
public:
	// A collator for the dialect; the root collation when the dialect has none of its own.
	explicit VCollator(DialectCode inDialect);
	~VCollator();
	VCollator(const VCollator&) = delete;
	VCollator& operator=(const VCollator&) = delete;

	DialectCode GetDialectCode() const { return fDialect; }
	UniChar GetWildChar() const { return fWildChar; }
	void SetWildChar(UniChar inChar) { fWildChar = inChar; }

	// With diacritics, case and accents count and texts equal under collation are ordered
	// by their code units, so only identical texts compare equal; without, neither counts.
	CompareResult CompareString(std::u16string_view inText1, std::u16string_view inText2, bool inWithDiacritics) const;
	bool EqualString(std::u16string_view inText1, std::u16string_view inText2, bool inWithDiacritics) const;
	// inPattern may hold the wildcard character, which matches any run of characters.
	bool EqualString_Like(std::u16string_view inText, std::u16string_view inPattern, bool inWithDiacritics) const;
	// Position (0-based) of the first match of inPattern in inText at or after inStart, or -1;
	// outMatchLength gets the length of the text that matched.
	sLONG FindString(std::u16string_view inText, std::u16string_view inPattern, sLONG inStart, bool inWithDiacritics, sLONG* outMatchLength = nullptr) const;
	bool BeginsWith(std::u16string_view inText, std::u16string_view inPrefix, bool inWithDiacritics, sLONG* outMatchLength = nullptr) const;
	bool EndsWith(std::u16string_view inText, std::u16string_view inSuffix, bool inWithDiacritics) const;

private:
	struct Impl;
	std::unique_ptr<Impl> fImpl;
	DialectCode fDialect;
	UniChar fWildChar = u'@';
};

}	// namespace ulmo
