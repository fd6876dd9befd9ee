/*
 * Cuts a text of SQL into its statements and rewrites each one. Split hands the text to a
 * Splitter, whose Run reads it from left to right with fAt as the shared cursor: each branch
 * consumes one piece and appends its rewritten form to fSQL. Comments shrink to a blank,
 * references become "?N" with their names listed in fInputs, and the targets of a SELECT's INTO
 * leave the text for fIntos. Begin and End bracket each statement, whose first word decides its
 * kind. An error in one statement discards them all.
 */
#include "platform/sql/SQLStatementText.h"

#include "platform/sql/SQLErrors.h"

#include <algorithm>
#include <cctype>
#include <string_view>

using namespace ulmo;

namespace {

// Any unit above 0x7F counts, surrogate halves too, so names in other scripts stay whole without a
// Unicode table.
bool IsNameChar(char16_t inChar)
{
	return inChar == u'_' || (inChar >= u'0' && inChar <= u'9') || (inChar >= u'a' && inChar <= u'z') || (inChar >= u'A' && inChar <= u'Z') || inChar > 0x7F;
}

bool IsNameStart(char16_t inChar)
{
	return IsNameChar(inChar) && !(inChar >= u'0' && inChar <= u'9');
}

bool IsBlank(char16_t inChar)
{
	return inChar == u' ' || inChar == u'\t' || inChar == u'\r' || inChar == u'\n' || inChar == 0xA0;
}

std::string ToUTF8(std::u16string_view inText)
{
	return VString(inText.data(), VIndex(inText.size())).ToUTF8();
}

std::string Upper(std::u16string_view inWord)
{
	std::string out = ToUTF8(inWord);
	for (char& c : out)
		c = char(std::toupper(static_cast<unsigned char>(c)));
	return out;
}

// Walks one text; a statement is built while its characters are read.
class Splitter {
public:
	Splitter(std::u16string_view inText, std::vector<SQLStatementText>& outStatements, SQLParseFailure& outFailure)
		: fText(inText)
		, fOut(outStatements)
		, fFailure(outFailure)
	{}

	VError Run()
	{
		Begin(0);
		while (fAt < fText.size()) {
			const char16_t c = fText[fAt];
			// Quoted text is taken before the other cases, so a ";", ":" or "?" inside it is
			// copied and has no effect.
			if (c == u'\'' || c == u'"' || c == u'`') {
				if (!CopyQuoted(c))
					return Fail("Unterminated quoted text.", fAt, fText.size());
			} else if (c == u'[') {
				if (!CopyBracketedName())
					return Fail("Unterminated bracketed name.", fAt, fText.size());
			} else if (c == u'-' && At(1) == u'-') {
				const size_t end = fText.find_first_of(u"\r\n", fAt);
				fAt = end == std::u16string_view::npos ? fText.size() : end;
				// The blank keeps the words on both sides apart. A comment does not set
				// fHasContent, so a piece made of comments alone yields no statement.
				fSQL += ' ';
			} else if (c == u'/' && At(1) == u'*') {
				const size_t end = fText.find(u"*/", fAt + 2);
				if (end == std::u16string_view::npos)
					return Fail("Unterminated comment.", fAt, fText.size());
				fAt = end + 2;
				fSQL += ' ';
			} else if (c == u':' && IsReferenceStart(fAt + 1)) {
				const size_t start = fAt;
				VString name;
				if (!ReadReference(fAt + 1, name))
					return Fail("Invalid reference.", start, fAt);
				AddInput(name);
			} else if (c == u'<' && At(1) == u'<') {
				const size_t close = fText.find(u">>", fAt + 2);
				if (close == std::u16string_view::npos || close == fAt + 2)
					return Fail("Invalid reference.", fAt, fText.size());
				std::u16string_view inner = fText.substr(fAt + 2, close - fAt - 2);
				AddInput(VString(inner.data(), VIndex(inner.size())));
				fAt = close + 2;
			} else if (c == u'?') {
				// A marker takes the next value the set-parameter command gave (numbered or not:
				// the references are numbered here).
				++fAt;
				// The marker's own digits are dropped: "?7" as the first value of a statement
				// becomes "?1".
				while (fAt < fText.size() && fText[fAt] >= u'0' && fText[fAt] <= u'9')
					++fAt;
				AddInput(VString());
			} else if (c == u';' && fDepth == 0) {
				if (VError err = End(fAt))
					return err;
				++fAt;
				Begin(fAt);
			} else if (IsNameStart(c)) {
				const size_t start = fAt;
				while (fAt < fText.size() && IsNameChar(fText[fAt]))
					++fAt;
				if (VError err = Word(fText.substr(start, fAt - start), start))
					return err;
			} else {
				// A stray ")" does not take the depth below 0, which would keep later semicolons
				// from ending a statement.
				if (c == u'(')
					++fDepth;
				else if (c == u')' && fDepth > 0)
					--fDepth;
				AppendChar(c);
				++fAt;
			}
		}
		if (VError err = End(fText.size()))
			return err;
		return fOut.empty() ? kSQLErrorNoStatement : VE_OK;
	}

private:
	char16_t At(size_t inOffset) const { return fAt + inOffset < fText.size() ? fText[fAt + inOffset] : 0; }

	void AppendChar(char16_t inChar)
	{
		if (inChar < 0x80)
			fSQL += char(inChar);
		else
			fSQL += ToUTF8(std::u16string_view(&inChar, 1));
	}

	void Begin(size_t inAt)
	{
		// End may have moved fCurrent away, so it must be rebuilt here before anything is added to
		// the next statement.
		fCurrent = SQLStatementText();
		fCurrent.fStart = int32_t(inAt);
		fSQL.clear();
		fDepth = 0;
		fWords = 0;
		fHasContent = false;
	}

	VError End(size_t inAt)
	{
		if (!fHasContent)
			return VE_OK;
		if (fCurrent.fKind == kSQLKindUnparsed)
			return Fail("Unknown statement.", size_t(fCurrent.fStart), inAt);
		// fSource is the statement as written, from just after the previous semicolon, with its
		// comments and references; fSQL is the rewritten one.
		std::u16string_view source = fText.substr(size_t(fCurrent.fStart), inAt - size_t(fCurrent.fStart));
		fCurrent.fSource = VString(source.data(), VIndex(source.size()));
		fCurrent.fSQL = fSQL;
		fOut.push_back(std::move(fCurrent));
		return VE_OK;
	}

	VError Fail(const char* inText, size_t inStart, size_t inEnd)
	{
		fFailure.fText = VString(inText);
		fFailure.fStart = int32_t(inStart);
		fFailure.fEnd = int32_t(inEnd);
		return kSQLErrorParse;
	}

	bool CopyQuoted(char16_t inQuote)
	{
		fHasContent = true;
		size_t i = fAt + 1;
		for (;;) {
			const size_t close = fText.find(inQuote, i);
			if (close == std::u16string_view::npos)
				return false;
			// A doubled quote is content: in 'it''s' the search stops at index 3, sees another
			// quote at 4, goes on from 5 and closes at 6. The text is copied with its quotes,
			// doubled ones included.
			if (close + 1 < fText.size() && fText[close + 1] == inQuote) {
				i = close + 2;
				continue;
			}
			fSQL += ToUTF8(fText.substr(fAt, close + 1 - fAt));
			fAt = close + 1;
			return true;
		}
	}

	// "[name]" with "]]" standing for "]", as a quoted name.
	bool CopyBracketedName()
	{
		fHasContent = true;
		std::u16string name;
		size_t i = fAt + 1;
		for (;;) {
			if (i >= fText.size())
				return false;
			if (fText[i] == u']') {
				if (i + 1 < fText.size() && fText[i + 1] == u']') {
					name += u']';
					i += 2;
					continue;
				}
				break;
			}
			name += fText[i++];
		}
		// [a]]b] becomes "a]b", and a double quote inside the name is doubled by QuoteName.
		fSQL += SQLStatementParser::QuoteName(VString(name.data(), VIndex(name.size())));
		fAt = i + 1;
		++fWords;
		return true;
	}

	bool IsReferenceStart(size_t inAt) const
	{
		if (inAt >= fText.size())
			return false;
		const char16_t c = fText[inAt];
		return c == u'$' || c == u'[' || IsNameStart(c) || (c == u'<' && inAt + 1 < fText.size() && fText[inAt + 1] == u'>');
	}

	// The name after ':' ("$x", "<>x", "[Table]Field", "x"); fAt then stands past it.
	bool ReadReference(size_t inAt, VString& outName)
	{
		// IsReferenceStart must have accepted inAt: the first read is then in range, and a "<" has
		// its ">" behind it, which the step of 2 skips.
		size_t i = inAt;
		if (fText[i] == u'$')
			++i;
		else if (fText[i] == u'<')
			i += 2;
		if (i < fText.size() && fText[i] == u'[') {
			const size_t close = fText.find(u']', i);
			if (close == std::u16string_view::npos || close == i + 1)
				return false;
			i = close + 1;
		}
		const size_t nameStart = i;
		while (i < fText.size() && IsNameChar(fText[i]))
			++i;
		// "[Table]" may stand without a field name, but "$" or "<>" alone is refused.
		if (i == nameStart && fText[inAt] != u'[')
			return false;
		std::u16string_view name = fText.substr(inAt, i - inAt);
		outName = VString(name.data(), VIndex(name.size()));
		fAt = i;
		return true;
	}

	void AddInput(const VString& inName)
	{
		fHasContent = true;
		// Each occurrence gets its own number, even for a repeated name: ":a + :a" becomes "?1 +
		// ?2" with a listed twice. Pushing before taking the size makes the numbers start at 1.
		fCurrent.fInputs.push_back(inName);
		fSQL += "?" + std::to_string(fCurrent.fInputs.size());
	}

	void SkipBlanks(size_t& ioAt) const
	{
		while (ioAt < fText.size() && IsBlank(fText[ioAt]))
			++ioAt;
	}

	VError Word(std::u16string_view inWord, size_t inStart)
	{
		fHasContent = true;
		const std::string upper = Upper(inWord);
		// The kind has to be known before the INTO test below, which applies to a SELECT alone. An
		// INTO with neither ":" nor "<<" after it stays in the text as plain SQL.
		if (fWords == 0)
			fCurrent.fKind = KindOf(upper, inStart + inWord.size());
		++fWords;
		if (upper == "INTO" && fDepth == 0 && fCurrent.fKind == kSQLKindSelect) {
			size_t i = fAt;
			SkipBlanks(i);
			if (i < fText.size() && (fText[i] == u':' || (fText[i] == u'<' && i + 1 < fText.size() && fText[i + 1] == u'<')))
				return ReadIntoList(inStart);
		}
		fSQL += ToUTF8(inWord);
		return VE_OK;
	}

	// ":a, :b, <<c>>" after INTO: targets, not parameters; the clause leaves the text.
	VError ReadIntoList(size_t inStart)
	{
		// SELECT a INTO :x, :y FROM t leaves SELECT a FROM t apart from extra blanks, with x and y
		// in fIntos in the order written.
		for (;;) {
			SkipBlanks(fAt);
			VString name;
			if (fAt < fText.size() && fText[fAt] == u':' && IsReferenceStart(fAt + 1)) {
				if (!ReadReference(fAt + 1, name))
					return Fail("Invalid INTO target.", inStart, fAt);
			} else if (fAt + 1 < fText.size() && fText[fAt] == u'<' && fText[fAt + 1] == u'<') {
				const size_t close = fText.find(u">>", fAt + 2);
				if (close == std::u16string_view::npos || close == fAt + 2)
					return Fail("Invalid INTO target.", inStart, fText.size());
				std::u16string_view inner = fText.substr(fAt + 2, close - fAt - 2);
				name = VString(inner.data(), VIndex(inner.size()));
				fAt = close + 2;
			} else {
				return Fail("Invalid INTO target.", inStart, fAt);
			}
			fCurrent.fIntos.push_back(name);
			// Looks ahead on a copy, so that fAt moves on only when a comma follows; after a comma
			// another target is required.
			size_t next = fAt;
			SkipBlanks(next);
			if (next < fText.size() && fText[next] == u',') {
				fAt = next + 1;
				continue;
			}
			fSQL += ' ';
			return VE_OK;
		}
	}

	int32_t KindOf(const std::string& inFirst, size_t inAfter) const
	{
		if (inFirst == "SELECT" || inFirst == "WITH" || inFirst == "VALUES")
			return kSQLKindSelect;
		if (inFirst == "INSERT" || inFirst == "REPLACE")
			return kSQLKindInsert;
		if (inFirst == "UPDATE")
			return kSQLKindUpdate;
		if (inFirst == "DELETE")
			return kSQLKindDelete;
		if (inFirst == "BEGIN" || inFirst == "START" || inFirst == "COMMIT" || inFirst == "ROLLBACK" || inFirst == "END")
			return kSQLKindTransaction;
		if (inFirst == "CREATE" || inFirst == "ALTER" || inFirst == "DROP" || inFirst == "TRUNCATE")
			return kSQLKindStructure;
		if (inFirst == "EXECUTE") {
			// EXECUTE is accepted only with IMMEDIATE as the next word; otherwise End reports an
			// unknown statement. The look ahead leaves fAt alone, so Run still copies that word.
			size_t i = inAfter;
			SkipBlanks(i);
			size_t end = i;
			while (end < fText.size() && IsNameChar(fText[end]))
				++end;
			if (Upper(fText.substr(i, end - i)) == "IMMEDIATE")
				return kSQLKindExecuteImmediate;
		}
		return kSQLKindUnparsed;
	}

	std::u16string_view fText;
	std::vector<SQLStatementText>& fOut;
	SQLParseFailure& fFailure;
	SQLStatementText fCurrent;
	std::string fSQL;
	size_t fAt = 0;
	int fDepth = 0;
	int fWords = 0;
	bool fHasContent = false;
};

} // namespace

namespace SQLStatementParser {

VError Split(const VString& inText, std::vector<SQLStatementText>& outStatements, SQLParseFailure& outFailure)
{
	outStatements.clear();
	outFailure = SQLParseFailure();
	Splitter splitter(inText.View(), outStatements, outFailure);
	const VError err = splitter.Run();
	if (err != VE_OK && err != kSQLErrorNoStatement)
		outStatements.clear();
	return err;
}

VError SplitImmediate(const SQLStatementText& inStatement, const VString& inText, std::vector<SQLStatementText>& outStatements, SQLParseFailure& outFailure)
{
	outStatements.clear();
	outFailure = SQLParseFailure();
	// Bounds how deep texts can nest: the statements split from a text get the depth of the one
	// that holds it plus 1, and a statement that has reached kMaxImmediateDepth is refused before
	// its text is read.
	if (inStatement.fImmediateDepth >= kMaxImmediateDepth) {
		outFailure.fText = VString("EXECUTE IMMEDIATE texts nest too deep.");
		outFailure.fEnd = int32_t(inText.GetLength());
		return kSQLErrorParse;
	}
	const VError err = Split(inText, outStatements, outFailure);
	for (SQLStatementText& statement : outStatements)
		statement.fImmediateDepth = inStatement.fImmediateDepth + 1;
	return err;
}

std::string QuoteName(const VString& inName)
{
	std::string out = "\"";
	// a"b becomes "a""b". Going byte by byte is enough, as no byte of a multi-byte UTF-8 character
	// equals a quote.
	for (char c : inName.ToUTF8()) {
		if (c == '"')
			out += '"';
		out += c;
	}
	out += '"';
	return out;
}

} // namespace SQLStatementParser
