/*
 * Rewrites a statement in two passes over its characters. StripComments edits fSource in place and
 * ReplaceReferences then reads fSource into fOutput, so comments have to go first, or a name
 * inside one could become a parameter. At a ':' or "<<", ReplaceReferences passes the index that
 * follows to ParseReference, which normalises the name, submits it to the resolver and lists it in
 * fReferences. The index it returns tells the scan where to resume. A "?" is written only for a
 * listed reference, which keeps markers and parameters in step.
 */
#include "sql/commands/VStmtPreprocessor.h"

#include <algorithm>
#include <string_view>

using namespace ulmo;

namespace {

// The characters that end a reference's name; the digits (the first ten) and the full stop
// (the eleventh) only as its first character.
constexpr std::u16string_view kDelimiters = u"0123456789.:<>+-/*=;,^()~|&!?%\"'\\";
// Search offsets into kDelimiters: from 10 the digits are passed over, from 11 the full stop as
// well. In "T1.F2.x" the first '.' is accepted and the second ends the name.
constexpr size_t kAfterDigits = 10;
constexpr size_t kAfterFullStop = 11;

bool IsDelimiter(char16_t inChar, size_t inFrom)
{
	return kDelimiters.find(inChar, inFrom) != std::u16string_view::npos;
}

std::u16string Trim(std::u16string inText)
{
	while (!inText.empty() && inText.front() == u' ')
		inText.erase(0, 1);
	while (!inText.empty() && inText.back() == u' ')
		inText.pop_back();
	return inText;
}

} // namespace

VStmtPreprocessor::VStmtPreprocessor(const VString& inText, Resolver inResolve, void* inData)
	: fSource(inText)
	, fResolve(inResolve)
	, fData(inData)
{}

void VStmtPreprocessor::StripComments()
{
	const std::u16string_view text = fSource.View();
	std::u16string out;
	char16_t quote = 0;
	for (size_t i = 0; i < text.size(); ++i) {
		const char16_t c = text[i];
		// A doubled quote needs no case of its own: the first one closes the literal and the
		// second reopens it at once, both being copied.
		if (quote) {
			out += c;
			if (c == quote)
				quote = 0;
		} else if (c == u'"' || c == u'\'' || c == u'`') {
			quote = c;
			out += c;
		} else if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
			const size_t end = text.find(u"*/", i + 1);
			// An unterminated comment takes the rest of the statement with it.
			if (end == std::u16string_view::npos)
				break;
			i = end + 1;
		} else if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'/') {
			const size_t end = text.find_first_of(u"\n\r", i + 2);
			if (end == std::u16string_view::npos)
				break;
			i = end;
		} else {
			out += c;
		}
	}
	fSource = VString(out.data(), VIndex(out.size()));
}

int16_t VStmtPreprocessor::ReplaceReferences()
{
	const std::u16string_view text = fSource.View();
	std::u16string out;
	char16_t quote = 0;
	for (size_t i = 0; i < text.size(); ++i) {
		const char16_t c = text[i];
		// Tested before the quotes, so that an escaped quote neither opens nor closes a literal
		// and an escaped ':' starts no reference. The backslash stays in the output.
		if (c == u'\\') {
			out += c;
			if (i + 1 < text.size())
				out += text[++i];
			continue;
		}
		if (quote) {
			out += c;
			if (c == quote)
				quote = 0;
			continue;
		}
		if (c == u'\u00A0') {
			out += u' ';
			continue;
		}
		if (c == u'"' || c == u'\'') {
			quote = c;
			out += c;
			continue;
		}
		int32_t last = -100;
		if (c == u':' && i + 2 < text.size())
			last = ParseReference(int32_t(i + 1));
		else if (c == u'<' && i + 1 < text.size() && text[i + 1] == u'<') {
			const size_t close = text.find(u">>", i + 2);
			if (close != std::u16string_view::npos && close >= i + 3) {
				// Only the name between the brackets is read.
				const VString saved = fSource;
				fSource = VString(text.data(), VIndex(close));
				last = ParseReference(int32_t(i + 2));
				fSource = saved;
				// Moves the end onto the second '>', so that both closing brackets go with the
				// name.
				if (last >= 1)
					last = int32_t(close) + 1;
			}
		}
		// A real end index is at least 1, since an introducer precedes it. On failure just this
		// character is copied and the scan goes on at the next one.
		if (last >= 1) {
			out += u'?';
			i = size_t(last);
		} else {
			out += c;
		}
	}
	fOutput = VString(out.data(), VIndex(out.size()));
	return 0;
}

int32_t VStmtPreprocessor::ParseReference(int32_t inIndex)
{
	const std::u16string_view text = fSource.View();
	size_t i = size_t(inIndex);
	ODBCTextReference reference;
	bool bracketed = false;
	if (i < text.size() && text[i] == u'[') {
		bracketed = true;
		++i;
	}
	// Both characters are delimiters and would end the name before it began.
	if (text.substr(i, 2) == u"->")
		i += 2;
	bool field = false;
	if (i < text.size() && text[i] == u'$') {
		reference.fScope = 0;
		++i;
	} else if (text.substr(i, 2) == u"<>") {
		reference.fScope = 2;
		i += 2;
	} else if (i < text.size() && text[i] == u'[') {
		field = true;
	}
	std::u16string name;
	int depth = bracketed ? 1 : 0;
	int deepest = depth;
	size_t from = kAfterFullStop;
	bool first = true;
	size_t last = i;
	for (; i < text.size(); ++i) {
		const char16_t c = text[i];
		// Spaces belong to the name only inside brackets, as in "[My Table]Field"; a control
		// character ends it anywhere.
		if (c < 0x20 || (c == u' ' && depth == 0))
			break;
		if (c == u'[') {
			++depth;
			deepest = std::max(deepest, depth);
		} else if (c == u']') {
			--depth;
		} else if (depth == 0) {
			if (IsDelimiter(c, first ? 0 : from))
				break;
			if (c == u'.') {
				// A second full stop ends the name.
				field = true;
				from = kAfterDigits;
			}
		}
		name += c;
		last = i;
		first = false;
	}
	name = Trim(name);
	if (bracketed && !name.empty()) {
		// The opening '[' was skipped above. ":[T]F" has collected "T]F" and gets it back;
		// ":[[T]F]" has collected "[T]F]", reached depth 2, and loses the outer ']' instead. Both
		// become "[T]F".
		if (deepest <= 1)
			name.insert(0, 1, u'[');
		else
			name.pop_back();
		field = true;
	}
	const bool any = !first;
	if (!any || name.empty())
		return -100;
	if (field) {
		reference.fKind = ODBCTextReference::kField;
		// [Table].[Field], [Table].Field, Table.[Field] and Table.Field all read [Table]Field.
		std::u16string table, fieldName;
		size_t split = std::u16string::npos;
		if (name.front() == u'[') {
			const size_t close = name.find(u']');
			if (close == std::u16string::npos)
				return -100;
			table = name.substr(1, close - 1);
			fieldName = name.substr(close + 1);
		} else if ((split = name.find(u'.')) != std::u16string::npos) {
			table = name.substr(0, split);
			fieldName = name.substr(split + 1);
		} else {
			return -100;
		}
		if (!fieldName.empty() && fieldName.front() == u'.')
			fieldName.erase(0, 1);
		if (fieldName.size() >= 2 && fieldName.front() == u'[' && fieldName.back() == u']')
			fieldName = fieldName.substr(1, fieldName.size() - 2);
		if (table.empty() || fieldName.empty())
			return -100;
		// The resolver receives a field as "Table]Field", without the opening bracket.
		reference.fName = VString(table.data(), VIndex(table.size()));
		reference.fName += VString(u"]");
		reference.fName += VString(fieldName.data(), VIndex(fieldName.size()));
	} else {
		reference.fName = VString(name.data(), VIndex(name.size()));
	}
	// The resolver may alter the reference, so it is listed only afterwards, and only when
	// accepted.
	if (!fResolve || !fResolve(fData, reference))
		return -100;
	fReferences.push_back(reference);
	return int32_t(last);
}
