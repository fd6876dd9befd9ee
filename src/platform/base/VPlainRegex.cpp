#include "platform/base/VPlainRegex.h"

#include "platform/base/VUnitSearch.h"

#include <unicode/regex.h>

#include <array>
#include <limits>

namespace ulmo {

namespace {

constexpr size_t kMostNodes = 64;
constexpr size_t kMostGroups = kMostNodes / 2;
constexpr uint32_t kMostRepeat = 10000;
constexpr uint32_t kUnbounded = std::numeric_limits<uint32_t>::max();
// Units tested and places tried in one search before it is left to ICU: far below the steps
// ICU's time limit allows, so that a search decided here is one ICU would not have stopped.
constexpr size_t kMostSteps = 200000;
// Bytes of ICU's backtracking stack a search decided here could have taken: a quarter of its
// limit, at most one saved state a unit of the text and a node of the pattern.
constexpr size_t kStackBudget = 2 * 1024 * 1024;

bool IsSurrogate(UniChar c)
{
	return c >= 0xD800 && c <= 0xDFFF;
}

bool IsAsciiAlphanumeric(UniChar c)
{
	return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsQuantifier(UniChar c)
{
	return c == u'*' || c == u'+' || c == u'?' || c == u'{';
}

// What ICU takes for the end of a line: "." does not match these, and "$" matches before one
// that ends the text.
bool IsLineTerminator(UniChar c)
{
	return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The ASCII members of the class written inAtom, as ICU answers for each unit alone.
bool ProbeClass(std::u16string_view inAtom, std::pair<uint64_t, uint64_t>& outMembers)
{
	UErrorCode status = U_ZERO_ERROR;
	UParseError where;
	const icu::UnicodeString pattern(false, inAtom.data(), int32_t(inAtom.size()));
	std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(pattern, 0, where, status));
	if (U_FAILURE(status) || !compiled)
		return false;
	std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(status));
	if (U_FAILURE(status) || !matcher)
		return false;
	outMembers = { 0, 0 };
	for (UniChar c = 0; c < 128; ++c) {
		const UniChar unit[1] = { c };
		const icu::UnicodeString one(false, unit, 1);
		matcher->reset(one);
		if (matcher->matches(status))
			(c < 64 ? outMembers.first : outMembers.second) |= uint64_t(1) << (c % 64);
		if (U_FAILURE(status))
			return false;
	}
	return true;
}

// Reads a quantifier at ioAt, if any: false when what stands there is not one read here.
bool ReadQuantifier(std::u16string_view inPattern, size_t& ioAt, uint32_t& outLeast, uint32_t& outMost, bool& outLazy)
{
	outLeast = outMost = 1;
	outLazy = false;
	if (ioAt >= inPattern.size() || !IsQuantifier(inPattern[ioAt]))
		return true;
	const UniChar c = inPattern[ioAt++];
	if (c == u'*') {
		outLeast = 0;
		outMost = kUnbounded;
	} else if (c == u'+') {
		outMost = kUnbounded;
	} else if (c == u'?') {
		outLeast = 0;
	} else {
		auto number = [&](uint32_t& outValue) {
			const size_t from = ioAt;
			uint32_t value = 0;
			while (ioAt < inPattern.size() && inPattern[ioAt] >= u'0' && inPattern[ioAt] <= u'9' && value <= kMostRepeat)
				value = value * 10 + uint32_t(inPattern[ioAt++] - u'0');
			outValue = value;
			return ioAt > from && value <= kMostRepeat;
		};
		if (!number(outLeast))
			return false;
		outMost = outLeast;
		if (ioAt < inPattern.size() && inPattern[ioAt] == u',') {
			++ioAt;
			outMost = kUnbounded;
			if (ioAt < inPattern.size() && inPattern[ioAt] != u'}' && (!number(outMost) || outMost < outLeast))
				return false;
		}
		if (ioAt >= inPattern.size() || inPattern[ioAt] != u'}')
			return false;
		++ioAt;
	}
	if (ioAt < inPattern.size() && inPattern[ioAt] == u'?') {
		outLazy = true;
		++ioAt;
	}
	// A possessive or a doubled quantifier is left to ICU.
	return ioAt >= inPattern.size() || !(IsQuantifier(inPattern[ioAt]) || inPattern[ioAt] == u'+');
}

} // namespace

bool VPlainRegex::IsSyntax(UniChar c)
{
	switch (c) {
		case u'\\':
		case u'^':
		case u'$':
		case u'.':
		case u'|':
		case u'?':
		case u'*':
		case u'+':
		case u'(':
		case u')':
		case u'[':
		case u']':
		case u'{':
		case u'}':
			return true;
		default:
			return false;
	}
}

struct VPlainRegex::Search {
	const UniChar* text = nullptr;
	size_t length = 0;
	bool toEnd = false;
	bool undecided = false;
	size_t steps = 0;
	size_t end = 0;
	std::array<uint32_t, 2 * kMostGroups> groups; // each written before it is read

	bool Spend(size_t inSteps)
	{
		steps += inSteps;
		if (steps <= kMostSteps)
			return true;
		undecided = true;
		return false;
	}
};

std::unique_ptr<VPlainRegex> VPlainRegex::Compile(std::u16string_view inPattern, int32_t inGroupCount)
{
	std::unique_ptr<VPlainRegex> made(new VPlainRegex);
	std::vector<uint16_t> open; // the groups open, 0 for a non-capture group
	uint16_t groups = 0;
	size_t i = 0;
	while (i < inPattern.size()) {
		if (made->fNodes.size() >= kMostNodes)
			return nullptr;
		const UniChar c = inPattern[i];
		Node node;
		std::u16string_view classText;
		if (IsSurrogate(c) || c == u'|')
			return nullptr;
		if (c == u'(') {
			if (i + 1 < inPattern.size() && inPattern[i + 1] == u'?') {
				if (i + 2 >= inPattern.size() || inPattern[i + 2] != u':')
					return nullptr;
				open.push_back(0);
				i += 3;
				continue;
			}
			if (groups >= kMostGroups)
				return nullptr;
			open.push_back(++groups);
			node.kind = Kind::kOpen;
			node.group = groups;
			made->fNodes.push_back(node);
			++i;
			continue;
		}
		if (c == u')' || c == u'^' || c == u'$') {
			++i;
			// A quantified group or anchor is left to ICU.
			if (i < inPattern.size() && IsQuantifier(inPattern[i]))
				return nullptr;
			if (c == u')') {
				if (open.empty())
					return nullptr;
				const uint16_t group = open.back();
				open.pop_back();
				if (group == 0)
					continue;
				node.kind = Kind::kClose;
				node.group = group;
			} else
				node.kind = c == u'^' ? Kind::kLineStart : Kind::kLineEnd;
			made->fNodes.push_back(node);
			continue;
		}
		if (c == u'.') {
			node.kind = Kind::kDot;
			classText = inPattern.substr(i, 1);
			++i;
		} else if (c == u'[') {
			// A set without nested sets or properties; its end is the first unescaped bracket.
			size_t j = i + 1;
			if (j < inPattern.size() && inPattern[j] == u'^')
				++j;
			if (j < inPattern.size() && inPattern[j] == u']')
				return nullptr;
			while (j < inPattern.size() && inPattern[j] != u']') {
				if (inPattern[j] == u'[' || IsSurrogate(inPattern[j]))
					return nullptr;
				if (inPattern[j] == u'\\') {
					if (j + 1 >= inPattern.size() || inPattern[j + 1] == u'p' || inPattern[j + 1] == u'P' || inPattern[j + 1] == u'N')
						return nullptr;
					++j;
				}
				++j;
			}
			if (j >= inPattern.size())
				return nullptr;
			node.kind = Kind::kClass;
			classText = inPattern.substr(i, j + 1 - i);
			i = j + 1;
		} else if (c == u'\\') {
			if (i + 1 >= inPattern.size())
				return nullptr;
			const UniChar e = inPattern[i + 1];
			switch (e) {
				case u'd':
				case u'D':
				case u'w':
				case u'W':
				case u's':
				case u'S':
					node.kind = Kind::kClass;
					classText = inPattern.substr(i, 2);
					break;
				case u't': node.kind = Kind::kUnit, node.unit = 0x09; break;
				case u'n': node.kind = Kind::kUnit, node.unit = 0x0A; break;
				case u'r': node.kind = Kind::kUnit, node.unit = 0x0D; break;
				default:
					// An escaped ASCII mark stands for itself; other escapes are ICU's.
					if (e < 0x21 || e > 0x7E || IsAsciiAlphanumeric(e))
						return nullptr;
					node.kind = Kind::kUnit;
					node.unit = e;
			}
			i += 2;
		} else if (IsSyntax(c)) {
			return nullptr;
		} else {
			node.kind = Kind::kUnit;
			node.unit = c;
			++i;
		}
		if (!ReadQuantifier(inPattern, i, node.least, node.most, node.lazy))
			return nullptr;
		if (!classText.empty()) {
			std::pair<uint64_t, uint64_t> members;
			if (!ProbeClass(classText, members))
				return nullptr;
			node.low = members.first;
			node.high = members.second;
		}
		// Single literal units in a row make one literal.
		if (node.kind == Kind::kUnit && node.least == 1 && node.most == 1) {
			if (made->fNodes.empty() || made->fNodes.back().kind != Kind::kLiteral) {
				Node literal;
				literal.kind = Kind::kLiteral;
				literal.at = uint32_t(made->fLiterals.size());
				made->fNodes.push_back(literal);
			}
			made->fLiterals.push_back(node.unit);
			++made->fNodes.back().count;
			continue;
		}
		made->fNodes.push_back(node);
	}
	if (!open.empty() || groups != inGroupCount)
		return nullptr;
	made->fGroupCount = groups;
	// The literal last (before a final "$" or not), groups opening or closing after it aside.
	size_t last = made->fNodes.size();
	auto skipGroups = [&] {
		while (last > 0 && (made->fNodes[last - 1].kind == Kind::kOpen || made->fNodes[last - 1].kind == Kind::kClose))
			--last;
	};
	skipGroups();
	if (last > 0 && made->fNodes[last - 1].kind == Kind::kLineEnd) {
		made->fSuffixBeforeLineEnd = true;
		--last;
		skipGroups();
	}
	if (last > 0 && made->fNodes[last - 1].kind == Kind::kLiteral) {
		made->fSuffixAt = made->fNodes[last - 1].at;
		made->fSuffixCount = made->fNodes[last - 1].count;
	}
	const size_t frame = 8 * (4 + 2 * size_t(groups) + 2 * made->fNodes.size());
	made->fLongestText = kStackBudget / frame - made->fNodes.size();
	return made;
}

bool VPlainRegex::Run(Search& ioSearch, size_t inNode, size_t inAt) const
{
	// 1 a member, 0 not, -1 not known here.
	auto member = [&](const Node& inClass, UniChar inUnit) -> int {
		if (inClass.kind == Kind::kUnit)
			return inUnit == inClass.unit;
		if (inUnit < 128)
			return int(((inUnit < 64 ? inClass.low : inClass.high) >> (inUnit % 64)) & 1);
		if (inClass.kind == Kind::kDot && !IsSurrogate(inUnit))
			return !IsLineTerminator(inUnit);
		return -1;
	};
	Search& s = ioSearch;
	size_t p = inAt;
	for (size_t i = inNode; i < fNodes.size(); ++i) {
		if (!s.Spend(1))
			return false;
		const Node& n = fNodes[i];
		switch (n.kind) {
			case Kind::kLiteral: {
				if (s.length - p < n.count)
					return false;
				const UniChar* units = s.text + p;
				const UniChar* literal = fLiterals.data() + n.at;
				for (uint32_t k = 0; k < n.count; ++k)
					if (units[k] != literal[k])
						return false;
				p += n.count;
				continue;
			}
			case Kind::kOpen:
				s.groups[2 * (n.group - 1)] = uint32_t(p);
				continue;
			case Kind::kClose:
				s.groups[2 * (n.group - 1) + 1] = uint32_t(p);
				continue;
			case Kind::kLineStart:
				if (p != 0)
					return false;
				continue;
			case Kind::kLineEnd:
				// At the end, or before a line's end that ends the text (not between the
				// return and the line feed of a pair), or before such a pair.
				if (p < s.length) {
					const UniChar c = s.text[p];
					const bool last = p + 1 == s.length && IsLineTerminator(c) && !(c == 0x0A && p > 0 && s.text[p - 1] == 0x0D);
					if (!last && !(p + 2 == s.length && c == 0x0D && s.text[p + 1] == 0x0A))
						return false;
				}
				continue;
			case Kind::kUnit:
			case Kind::kClass:
			case Kind::kDot:
				break;
		}
		if (n.least == 1 && n.most == 1) {
			if (p >= s.length)
				return false;
			const int m = member(n, s.text[p]);
			if (m <= 0) {
				s.undecided = m < 0;
				return false;
			}
			++p;
			continue;
		}
		if (n.lazy) {
			// As few as may be, one more each time what follows fails.
			for (size_t k = 0;; ++k) {
				if (k >= n.least) {
					if (Run(s, i + 1, p + k))
						return true;
					if (s.undecided)
						return false;
				}
				if (k >= n.most || p + k >= s.length || !s.Spend(1))
					return false;
				const int m = member(n, s.text[p + k]);
				if (m <= 0) {
					s.undecided = m < 0;
					return false;
				}
			}
		}
		// As many as may be, one fewer each time what follows fails.
		size_t k = 0;
		while (k < n.most && p + k < s.length) {
			const int m = member(n, s.text[p + k]);
			if (m < 0) {
				s.undecided = true;
				return false;
			}
			if (m == 0)
				break;
			++k;
		}
		if (k < n.least || !s.Spend(k))
			return false;
		for (;; --k) {
			if (Run(s, i + 1, p + k))
				return true;
			if (s.undecided || k == n.least)
				return false;
		}
	}
	if (s.toEnd && p != s.length)
		return false;
	s.end = p;
	return true;
}

bool VPlainRegex::MayEndIn(std::u16string_view inText, size_t inStart, bool inToEnd) const
{
	const std::u16string_view suffix(fLiterals.data() + fSuffixAt, fSuffixCount);
	const size_t length = inText.size();
	auto endsAt = [&](size_t inEnd) { return inEnd >= inStart + suffix.size() && std::u16string_view(inText.data() + inEnd - suffix.size(), suffix.size()) == suffix; };
	if (endsAt(length))
		return true;
	if (inToEnd || !fSuffixBeforeLineEnd)
		return false;
	// "$" also stands before a line's end that ends the text, or before a final CR LF.
	if (length >= 1) {
		const UniChar c = inText[length - 1];
		if (IsLineTerminator(c) && !(c == 0x0A && length >= 2 && inText[length - 2] == 0x0D) && endsAt(length - 1))
			return true;
	}
	return length >= 2 && inText[length - 2] == 0x0D && inText[length - 1] == 0x0A && endsAt(length - 2);
}

VPlainRegex::Result VPlainRegex::Match(std::u16string_view inText, size_t inStart, bool inAtStart, bool inToEnd, std::pair<VIndex, VIndex>* outGroups, int32_t inRoom) const
{
	if (inText.size() > fLongestText || inStart > inText.size())
		return Result::kUndecided;
	if (fSuffixCount != 0 && (inToEnd || fSuffixBeforeLineEnd) && !MayEndIn(inText, inStart, inToEnd))
		return Result::kNoMatch;
	Search s;
	s.text = inText.data();
	s.length = inText.size();
	s.toEnd = inToEnd;
	// A pattern that begins with a literal is tried only where the literal stands.
	const bool literalFirst = !inAtStart && !fNodes.empty() && fNodes[0].kind == Kind::kLiteral;
	const std::u16string_view literal = literalFirst ? std::u16string_view(fLiterals.data() + fNodes[0].at, fNodes[0].count) : std::u16string_view();
	for (size_t p = inStart; p <= inText.size(); ++p) {
		if (literalFirst) {
			p = FindUnits(inText, literal, p);
			if (p == std::u16string_view::npos)
				return Result::kNoMatch;
		}
		if (Run(s, 0, p)) {
			const int32_t room = std::min(inRoom, fGroupCount + 1);
			if (room > 0)
				outGroups[0] = { VIndex(p + 1), VIndex(s.end - p) };
			for (int32_t g = 1; g < room; ++g) {
				const uint32_t begin = s.groups[size_t(2 * (g - 1))];
				outGroups[g] = { VIndex(begin + 1), VIndex(s.groups[size_t(2 * (g - 1) + 1)] - begin) };
			}
			return Result::kMatch;
		}
		if (s.undecided)
			return Result::kUndecided;
		if (inAtStart)
			return Result::kNoMatch;
		if (!s.Spend(1))
			return Result::kUndecided;
	}
	return Result::kNoMatch;
}

} // namespace ulmo
