#include "platform/base/VRegexMatcher.h"

#include <unicode/uregex.h>

namespace ulmo {

VRegexMatcher* VRegexMatcher::Create(const VString& inPattern)
{
	UErrorCode status = U_ZERO_ERROR;
	UParseError where;
	URegularExpression* regex = uregex_open(inPattern.GetCPointer(), inPattern.GetLength(), 0, &where, &status);
	if (U_FAILURE(status) || !regex) {
		if (regex)
			uregex_close(regex);
		return nullptr;
	}
	uregex_setTimeLimit(regex, kTimeLimit, &status);
	uregex_setStackLimit(regex, kStackLimit, &status);
	if (U_FAILURE(status)) {
		uregex_close(regex);
		return nullptr;
	}
	return new VRegexMatcher(regex, inPattern);
}

VRegexMatcher::~VRegexMatcher()
{
	uregex_close(fRegex);
}

int32_t VRegexMatcher::GetGroupCount() const
{
	UErrorCode status = U_ZERO_ERROR;
	int32_t count = uregex_groupCount(fRegex, &status);
	return U_SUCCESS(status) ? count : 0;
}

bool VRegexMatcher::Match(const VString& inText, VIndex inStart, Anchor inAnchor, std::vector<std::pair<VIndex, VIndex>>& outGroups, bool* outStopped)
{
	outGroups.clear();
	if (outStopped)
		*outStopped = false;
	if (inStart < 1)
		inStart = 1;
	if (inStart > inText.GetLength() + 1)
		return false;
	UErrorCode status = U_ZERO_ERROR;
	// ICU keeps the pointer to the characters: the matcher holds the text's buffer as long as
	// ICU may read it, and a search of the same characters again (the next match of a text,
	// another start) gives ICU nothing new.
	if (!fHasText || fText.GetCPointer() != inText.GetCPointer() || fText.GetLength() != inText.GetLength()) {
		fHasText = false;
		uregex_setText(fRegex, inText.GetCPointer(), inText.GetLength(), &status);
		if (U_SUCCESS(status)) {
			fText = inText;
			fHasText = true;
		}
	}
	const int32_t start = inStart - 1;
	bool found = false;
	if (U_SUCCESS(status)) {
		switch (inAnchor) {
			case Anchor::kAnywhere:
				found = uregex_find(fRegex, start, &status);
				break;
			case Anchor::kAtStart:
				found = uregex_lookingAt(fRegex, start, &status);
				break;
			case Anchor::kWholeText:
				found = uregex_matches(fRegex, start, &status);
				break;
		}
	}
	if (U_FAILURE(status)) {
		found = false;
		if (outStopped)
			*outStopped = status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW;
	}
	if (found) {
		int32_t groups = GetGroupCount();
		for (int32_t g = 0; g <= groups; ++g) {
			UErrorCode groupStatus = U_ZERO_ERROR;
			int32_t begin = uregex_start(fRegex, g, &groupStatus);
			int32_t end = uregex_end(fRegex, g, &groupStatus);
			if (U_FAILURE(groupStatus) || begin < 0)
				outGroups.emplace_back(0, 0);
			else
				outGroups.emplace_back(begin + 1, end - begin);
		}
	}
	return found;
}

} // namespace ulmo
