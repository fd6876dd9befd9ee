#include "platform/base/VCollator.h"

#include <unicode/coll.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>

#include <mutex>
#include <vector>

namespace ulmo {

namespace {

icu::UnicodeString Alias(std::u16string_view s)
{
	// Read-only alias: no copy of the characters.
	return icu::UnicodeString(false, s.data(), int32_t(s.size()));
}

}	// namespace

struct VCollator::Impl {
	std::unique_ptr<icu::Collator> primary;	// case and accents ignored
	std::unique_ptr<icu::Collator> tertiary;	// case and accents significant
	// ICU collators are thread-safe for comparing; string searches are not, so they are made per call.
};

VCollator::VCollator(DialectCode inDialect) : fImpl(std::make_unique<Impl>()), fDialect(inDialect)
{
	UErrorCode status = U_ZERO_ERROR;
	fImpl->tertiary.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
	if (U_FAILURE(status) || !fImpl->tertiary)
		throw std::runtime_error("ICU collator unavailable");
	fImpl->tertiary->setStrength(icu::Collator::TERTIARY);
	fImpl->primary.reset(fImpl->tertiary->clone());
	fImpl->primary->setStrength(icu::Collator::PRIMARY);
}

VCollator::~VCollator() = default;

CompareResult VCollator::CompareString(std::u16string_view inText1, std::u16string_view inText2, bool inWithDiacritics) const
{
	UErrorCode status = U_ZERO_ERROR;
	const icu::Collator& coll = inWithDiacritics ? *fImpl->tertiary : *fImpl->primary;
	UCollationResult r = coll.compare(inText1.data(), int32_t(inText1.size()), inText2.data(), int32_t(inText2.size()), status);
	if (r == UCOL_EQUAL && inWithDiacritics) {
		int c = inText1.compare(inText2);
		return c < 0 ? CR_SMALLER : (c > 0 ? CR_BIGGER : CR_EQUAL);
	}
	return r == UCOL_LESS ? CR_SMALLER : (r == UCOL_GREATER ? CR_BIGGER : CR_EQUAL);
}

bool VCollator::EqualString(std::u16string_view inText1, std::u16string_view inText2, bool inWithDiacritics) const
{
	if (inWithDiacritics)
		return inText1 == inText2;
	return CompareString(inText1, inText2, false) == CR_EQUAL;
}

sLONG VCollator::FindString(std::u16string_view inText, std::u16string_view inPattern, sLONG inStart, bool inWithDiacritics, sLONG* outMatchLength) const
{
	if (outMatchLength)
		*outMatchLength = 0;
	if (inStart < 0 || size_t(inStart) > inText.size())
		return -1;
	if (inPattern.empty())
		return inStart;
	if (inWithDiacritics) {
		size_t p = inText.find(inPattern, size_t(inStart));
		if (p == std::u16string_view::npos)
			return -1;
		if (outMatchLength)
			*outMatchLength = sLONG(inPattern.size());
		return sLONG(p);
	}
	std::u16string_view rest = inText.substr(size_t(inStart));
	if (rest.empty())
		return -1;
	UErrorCode status = U_ZERO_ERROR;
	icu::UnicodeString pattern = Alias(inPattern);
	icu::UnicodeString text = Alias(rest);
	icu::StringSearch search(pattern, text, static_cast<icu::RuleBasedCollator*>(fImpl->primary.get()), nullptr, status);
	if (U_FAILURE(status))
		return -1;
	int32_t pos = search.first(status);
	if (U_FAILURE(status) || pos == USEARCH_DONE)
		return -1;
	if (outMatchLength)
		*outMatchLength = search.getMatchedLength();
	return inStart + pos;
}

bool VCollator::BeginsWith(std::u16string_view inText, std::u16string_view inPrefix, bool inWithDiacritics, sLONG* outMatchLength) const
{
	if (outMatchLength)
		*outMatchLength = 0;
	if (inPrefix.empty())
		return true;
	if (inWithDiacritics) {
		bool ok = inText.substr(0, inPrefix.size()) == inPrefix;
		if (ok && outMatchLength)
			*outMatchLength = sLONG(inPrefix.size());
		return ok;
	}
	sLONG len = 0;
	sLONG pos = FindString(inText, inPrefix, 0, false, &len);
	if (pos != 0)
		return false;
	if (outMatchLength)
		*outMatchLength = len;
	return true;
}

bool VCollator::EndsWith(std::u16string_view inText, std::u16string_view inSuffix, bool inWithDiacritics) const
{
	if (inSuffix.empty())
		return true;
	if (inWithDiacritics)
		return inText.size() >= inSuffix.size() && inText.substr(inText.size() - inSuffix.size()) == inSuffix;
	if (inText.empty())
		return false;
	UErrorCode status = U_ZERO_ERROR;
	icu::UnicodeString pattern = Alias(inSuffix);
	icu::UnicodeString text = Alias(inText);
	icu::StringSearch search(pattern, text, static_cast<icu::RuleBasedCollator*>(fImpl->primary.get()), nullptr, status);
	if (U_FAILURE(status))
		return false;
	int32_t pos = search.last(status);
	return U_SUCCESS(status) && pos != USEARCH_DONE && size_t(pos + search.getMatchedLength()) == inText.size();
}

bool VCollator::EqualString_Like(std::u16string_view inText, std::u16string_view inPattern, bool inWithDiacritics) const
{
	if (inPattern.find(fWildChar) == std::u16string_view::npos)
		return EqualString(inText, inPattern, inWithDiacritics);

	std::vector<std::u16string_view> segments;
	size_t from = 0;
	for (;;) {
		size_t at = inPattern.find(fWildChar, from);
		segments.push_back(inPattern.substr(from, at == std::u16string_view::npos ? std::u16string_view::npos : at - from));
		if (at == std::u16string_view::npos)
			break;
		from = at + 1;
	}
	// Anchored first and last segments; the middle ones are matched leftmost-first, which
	// never rejects a text that some other placement would accept.
	size_t pos = 0;
	size_t end = inText.size();
	const std::u16string_view& first = segments.front();
	if (!first.empty()) {
		sLONG len = 0;
		if (!BeginsWith(inText, first, inWithDiacritics, &len))
			return false;
		pos = size_t(len);
	}
	const std::u16string_view& last = segments.back();
	if (!last.empty()) {
		std::u16string_view rest = inText.substr(pos);
		if (!EndsWith(rest, last, inWithDiacritics))
			return false;
		// Find where the suffix match starts so the middle segments stay before it.
		if (inWithDiacritics)
			end = inText.size() - last.size();
		else {
			UErrorCode status = U_ZERO_ERROR;
			icu::UnicodeString pattern = Alias(last);
			icu::UnicodeString text = Alias(rest);
			icu::StringSearch search(pattern, text, static_cast<icu::RuleBasedCollator*>(fImpl->primary.get()), nullptr, status);
			int32_t p = search.last(status);
			end = pos + size_t(p);
		}
	}
	for (size_t i = 1; i + 1 < segments.size(); ++i) {
		if (segments[i].empty())
			continue;
		sLONG len = 0;
		sLONG found = FindString(inText.substr(0, end), segments[i], sLONG(pos), inWithDiacritics, &len);
		if (found < 0)
			return false;
		pos = size_t(found + len);
	}
	return pos <= end;
}

}	// namespace ulmo
