#pragma once

// A compiled regular expression (ICU's syntax) that searches UTF-16 texts. Matching runs
// under a step limit and a backtracking-stack limit, so that a pattern that backtracks
// without end (nested repeats) answers "no match" instead of holding the task.

#include "platform/base/VPlainRegex.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

U_NAMESPACE_BEGIN
class RegexMatcher;
class RegexPattern;
U_NAMESPACE_END

namespace ulmo {

class VRegexMatcher : public IRefCountable {
public:
	// How a search may place its match.
	enum class Anchor {
		kAnywhere, // the first match at or after the start
		kAtStart, // a match that begins at the start
		kWholeText // a match that begins at the start and ends at the text's end
	};

	// A new matcher (one reference for the caller); null when the pattern does not compile.
	static VRegexMatcher* Create(const VString& inPattern);
	bool IsSamePattern(const VString& inPattern) const { return IsSamePattern(inPattern.View()); }
	bool IsSamePattern(std::u16string_view inPattern) const;
	const VString& GetPattern() const { return fPattern; }
	int32_t GetGroupCount() const { return fGroupCount; }
	// The units every match begins with (empty when the pattern does not begin with a literal
	// that no quantifier, alternative or flag touches).
	std::u16string_view GetLiteralPrefix() const { return fPrefix; }
	// Whether searches may be decided without ICU's engine (see VPlainRegex).
	bool IsPlain() const { return fPlain != nullptr; }

	// Searches inText from inStart (1-based). On a match, outGroups receives the whole match
	// then each capture group as (1-based start, length); a group that took no part in the
	// match gives (0, 0). False without a match, and when a limit stopped the search
	// (outStopped true then).
	bool Match(const VString& inText, VIndex inStart, Anchor inAnchor, std::vector<std::pair<VIndex, VIndex>>& outGroups, bool* outStopped = nullptr);
	// The same, the whole match and the groups written to outGroups up to inRoom pairs (none
	// when 0); the characters are read only during the call.
	bool Match(std::u16string_view inText, VIndex inStart, Anchor inAnchor, std::pair<VIndex, VIndex>* outGroups, int32_t inRoom, bool* outStopped = nullptr);

	// Matchers kept together, most recently used first (a process keeps its last few): the
	// one used before this one.
	VRegexMatcher* GetPrevious() const { return fPrevious.Get(); }
	void SetPrevious(VRegexMatcher* inMatcher) { fPrevious = VRefPtr<VRegexMatcher>(inMatcher); }

	// The limits of every search: steps of ICU's match engine (in its units of about ten
	// thousand steps) and bytes of its backtracking stack.
	static constexpr int32_t kTimeLimit = 2000;
	static constexpr int32_t kStackLimit = 8 * 1024 * 1024;

protected:
	~VRegexMatcher() override;

private:
	explicit VRegexMatcher(const VString& inPattern);

	std::unique_ptr<icu::RegexPattern> fCompiled;
	// The same pattern matched without ICU where it can be (null when it cannot).
	std::unique_ptr<VPlainRegex> fPlain;
	std::unique_ptr<icu::RegexMatcher> fMatcher;
	VString fPattern;
	int32_t fGroupCount = 0;
	// The literal every match begins with, and whether a search may start at its first
	// occurrence instead of the asked start (no \G in the pattern, which would see the start).
	std::u16string fPrefix;
	bool fPrefixMovesStart = false;
	// A read-only alias of the characters ICU was given last: ICU reads them only during a
	// search, so the units at the same place again (the next match of a text, another start)
	// give it nothing new, and no text is kept alive between searches.
	icu::UnicodeString fText;
	const UniChar* fTextUnits = nullptr;
	size_t fTextLength = 0;
	VRefPtr<VRegexMatcher> fPrevious;
};

} // namespace ulmo
