// The scanners of the code parser: the per-character dispatch, operators, words, string,
// date and time literals, comments and SQL text, member names and quoted references.

#include "language/objects/VQzConstantsManager.h"
#include "language/parser/CParser.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/ILanguageCatalog.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cctype>
#include <string>

using ulmo::VString;

namespace {

// First code points of the two further digit sets the preferences may configure (0: none).
int32_t sDigitOrigins[2] = { 0, 0 };

// Only '0' to '9' count here, whatever digit sets are configured: words, parameter numbers and
// IsNumberText use this test, while date and time literals go through DigitValue.
bool IsAsciiDigit(UniChar inChar)
{
	return inChar >= '0' && inChar <= '9';
}

// The white space a word's text is trimmed of, besides the space, tab and no-break space the
// dispatch already echoes.
bool IsOtherBlank(UniChar inChar)
{
	return inChar == '\r' || inChar == '\n' || inChar == 0x0B || inChar == 0x0C || u_isUWhiteSpace(inChar);
}

// The value of a digit of any configured set, else -1.
int DigitValue(UniChar inChar)
{
	// ASCII digits are recognised before the configured sets are looked at, so they work even when
	// both origins are 0.
	if (IsAsciiDigit(inChar))
		return inChar - '0';
	for (int32_t origin : sDigitOrigins)
		if (origin > 0 && inChar >= origin && inChar < origin + 10)
			return inChar - origin;
	return -1;
}

// Sets the same characters that DigitValue gives a value to. The two must stay in step: a digit
// allowed here but unknown there would split a number into two runs.
void AllowDigits(CBitMask& ioMask)
{
	ioMask.SetRange('0', 10);
	for (int32_t origin : sDigitOrigins)
		if (origin > 0)
			ioMask.SetRange(origin, 10);
}

bool IsIdStart(UniChar inChar)
{
	// The C library classifiers are only called below 128, because their argument must fit an
	// unsigned char; everything above goes to the ICU properties.
	return inChar == '$' || inChar == '_' || (inChar < 128 ? (std::isalpha(inChar) != 0) : u_hasBinaryProperty(inChar, UCHAR_ID_START));
}

bool IsIdContinue(UniChar inChar)
{
	return IsIdStart(inChar) || (inChar < 128 ? (std::isdigit(inChar) != 0) : u_hasBinaryProperty(inChar, UCHAR_ID_CONTINUE));
}

bool IsLeapYear(int32_t inYear)
{
	return (inYear % 4 == 0 && inYear % 100 != 0) || inYear % 400 == 0;
}

// A calendar date: day within its month (or 0-0-0, the null date).
bool IsValidDate(int32_t inDay, int32_t inMonth, int32_t inYear)
{
	// The null date has to be accepted first, since month 0 and day 0 fail the range test below.
	if (inDay == 0 && inMonth == 0 && inYear == 0)
		return true;
	// February has 29 days here and is cut to 28 in common years. For 29 February 1900, 1900
	// divides by 100 but not by 400, so the limit becomes 28 and the date is refused; in 2000 it
	// stands.
	static const int kDays[12] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
	// The month is checked before it indexes the table, and the year stops at 32767 because the
	// date token stores it in a signed 16-bit field.
	if (inMonth < 1 || inMonth > 12 || inDay < 1 || inYear < 0 || inYear > 32767)
		return false;
	int days = kDays[inMonth - 1];
	if (inMonth == 2 && !IsLeapYear(inYear))
		days = 28;
	return inDay <= days;
}

// The runs of digits of a text, at most inMax of them; false when a run is too long.
bool ReadDigitRuns(const VString& inText, std::vector<int64_t>& outRuns, std::vector<int32_t>* outSeparators = nullptr)
{
	// Everything that is not a digit separates runs, whatever it is, so callers that care about
	// the separators must check them themselves. For "12/5/2024" the runs are 12, 5 and 2024, and
	// outSeparators gets 2, 4 and 9, the index just after each run. When the result is false, the
	// runs found before the long one are still in outRuns.
	int64_t value = 0;
	int32_t digits = 0;
	for (int32_t i = 0; i <= inText.GetLength(); ++i) {
		// The loop goes one step past the end, where -1 stands for a separator, so that a run
		// touching the end of the text is stored too.
		int d = i < inText.GetLength() ? DigitValue(inText[i]) : -1;
		if (d >= 0) {
			// Nine digits give at most 999,999,999, which lets callers cast a run to int32_t
			// without loss.
			if (++digits > 9)
				return false;
			value = value * 10 + d;
		} else {
			if (digits) {
				outRuns.push_back(value);
				if (outSeparators)
					outSeparators->push_back(i);
			}
			value = 0;
			digits = 0;
		}
	}
	return true;
}

// System date text (this platform's system order is month, day, year), ISO 8601 first.
bool ParseDateText(const VString& inText, int32_t& outDay, int32_t& outMonth, int32_t& outYear)
{
	std::vector<int64_t> runs;
	if (!ReadDigitRuns(inText, runs) || runs.size() != 3)
		return false;
	VString trimmed(inText);
	trimmed.TrimeSpaces();
	// A hyphen alone does not make a date ISO; the first run must also be too large for a day or
	// month. "2024-03-05" starts with 2024 and reads as year, month, day, while "12-05-2024"
	// starts with 12 and reads as month 12, day 5.
	bool iso = trimmed.GetLength() >= 5 && DigitValue(trimmed[0]) >= 0 && (trimmed.FindUniChar('-') > 0) && runs[0] > 31;
	if (iso) {
		outYear = int32_t(runs[0]);
		outMonth = int32_t(runs[1]);
		outDay = int32_t(runs[2]);
	} else {
		outMonth = int32_t(runs[0]);
		outDay = int32_t(runs[1]);
		outYear = int32_t(runs[2]);
	}
	return IsValidDate(outDay, outMonth, outYear);
}

// A variable name keeps 31 characters, and no blank at its end (it would not read back).
VString CutVariableName(const VString& inName)
{
	VString name = inName.GetSubString(1, std::min<int32_t>(31, inName.GetLength()));
	name.TrimeTrailingSpaces();
	return name;
}

} // namespace

// The origins are shared by every parser in the process and affect each later call of DigitValue
// and AllowDigits. An origin of 0 switches its set off; 48 is turned into 0 because ASCII digits
// are recognised anyway.
void SetDigitOrigins(int32_t inFirst, int32_t inSecond)
{
	// The first origin of the preferences is the ASCII digits themselves (48).
	sDigitOrigins[0] = inFirst == '0' ? 0 : inFirst;
	sDigitOrigins[1] = inSecond == '0' ? 0 : inSecond;
}

// Joins the character just read with the one after it when both form one operator. Only then is
// the second character consumed and kCombined plus a code returned; otherwise the character comes
// back unchanged and the lexer does not move. Each code returned here needs its case in
// DispatchNext, or it would end up in ScanWord as a character.
int32_t CParser::CombineOperator(UniChar inChar)
{
	UniChar next = fLex->PeekChar(0);
	auto take = [&](int32_t inCode) {
		fLex->Advance();
		return kCombined + inCode;
	};
	switch (inChar) {
		case ':':
			if (next == '=')
				return take(1);
			break;
		case '*':
			if (next == '/')
				return take(3);
			if (next == '+')
				return take(2);
			break;
		case '-':
			if (next == '>')
				return take(4);
			break;
		case '/':
			if (next == '/')
				return take(17);
			break;
		case '\\':
			if (next == '\\')
				return take(11);
			// A single backslash is an operator of its own and gets a code too, while a double one
			// shares code 11 with "<<".
			return kCombined + 16;
		case '<':
			if (next == '=')
				return take(5);
			// When '>' follows "<<", the two are not joined: the first '<' becomes a plain
			// less-than, and the second is left for the next dispatch together with the '>'.
			if (next == '<' && fLex->PeekChar(1) != '>')
				return take(11);
			break;
		case '>':
			if (next == '=')
				return take(6);
			if (next == '>')
				return take(8);
			break;
		case '?':
		case kCharTimeMark:
			if (next == '+')
				return take(12);
			if (next == '-')
				return take(14);
			// After a time mark, either a '?' or a second time mark completes the bit test; after
			// a plain '?' only another '?' does.
			if (next == '?' || (inChar == kCharTimeMark && next == kCharTimeMark))
				return take(15);
			break;
		case '^':
			if (next == '|')
				return take(7);
			break;
		default:
			break;
	}
	return inChar;
}

// Reads one character, with its partner if there is one, and hands over to the scanner that emits
// the matching token or echo. At the end of the text it returns without emitting anything.
void CParser::DispatchNext()
{
	// Recorded before the read, so that it points at the first character of the token; scanners
	// that emit a second token move it themselves.
	fTokenStart = fLex->GetPosition();
	UniChar c = 0;
	if (!fLex->ReadChar(c))
		return;
	// Digraphs are mapped before operators are combined, so CombineOperator sees the mapped
	// character, such as the time mark.
	int32_t code = CombineOperator(fLex->MapDigraph(c));
	switch (code) {
		case kCombined + 1: EmitPunctuation(TokenAssign); return;
		case kCombined + 2: EmitOperator(OpStarPlus); return;
		case kCombined + 3: EmitOperator(OpStarSlash); return;
		case kCombined + 4:
		case kCharDereference: EmitPunctuation(TokenDereference); return;
		case kCombined + 5: EmitOperator(OpLessOrEqual); return;
		case kCombined + 6: EmitOperator(OpGreaterOrEqual); return;
		case kCombined + 7: EmitOperator(OpCaretBar); return;
		case kCombined + 8: EmitOperator(OpShiftRight); return;
		case '\t': EchoChar(' '); return;
		case kCombined + 11: EmitOperator(OpShiftLeft); return;
		case kCombined + 12: EmitOperator(OpBitSet); return;
		case kCombined + 14: EmitOperator(OpBitClear); return;
		case kCombined + 15: EmitOperator(OpBitTest); return;
		case kCombined + 16: EmitOperator(OpBackslash); return;
		case kCombined + 17:
		case '`': ScanRestOfLine(TokenComment); return;
		case ' ':
		case 0x00A0: EchoChar(UniChar(code)); return;
		case '!': ScanDateLiteral(); return;
		case '"': ScanStringLiteral(); return;
		case '#': EmitOperator(OpNotEqual); return;
		case '%': EmitOperator(OpModulo); return;
		case '&': EmitOperator(OpAnd); return;
		case '(': EmitPunctuation(TokenOpenParen); return;
		case ')': EmitPunctuation(TokenCloseParen); return;
		case '*': EmitOperator(OpMultiply); return;
		case '+': EmitOperator(OpPlus); return;
		case '-': EmitOperator(OpMinus); return;
		case '/': EmitOperator(OpDivide); return;
		// With dot syntax a point introduces a member name; without it the point is simply the
		// first character of a word.
		case '.':
			if (fLex->IsDotSyntax())
				ScanMemberName();
			else
				ScanWord('.');
			return;
		case ':': ScanWord(':'); return;
		case ';': EmitPunctuation(TokenSemicolon); return;
		case '<': EmitOperator(OpLess); return;
		case '=': EmitOperator(OpEqual); return;
		case '>': EmitOperator(OpGreater); return;
		case ']':
			if (fLex->IsDotSyntax())
				EmitPunctuation(TokenCloseBracket);
			else
				ScanWord(']');
			return;
		case '^': EmitOperator(OpPower); return;
		case '|': EmitOperator(OpOr); return;
		case '~': EmitOperator(OpTilde); return;
		case '{': EmitPunctuation(TokenOpenBrace); return;
		case '}': EmitPunctuation(TokenCloseBrace); return;
		case kCharInvalid: EmitPunctuation(TokenInvalid); return;
		case kCharPlusMinus: EmitOperator(OpPlusMinus); return;
		case kCharQuotedReference: ScanQuotedReference(); return;
		case kCharTimeMark: ScanTimeLiteral(); return;
		case kCharOpenCharIndex: EmitPunctuation(TokenOpenCharIndex); return;
		case kCharCloseCharIndex: EmitPunctuation(TokenCloseCharIndex); return;
		default: break;
	}
	// All combined codes have returned in their cases above, so what is left is a single character
	// and the cast loses nothing.
	UniChar ch = UniChar(code);
	if (IsOtherBlank(ch)) {
		// Blanks a word would trim are not the start of one: "!", "." or ":" after them keep
		// the meaning they have at the start of the text.
		EchoChar(ch);
		return;
	}
	if (fLex->GetLastTokenKind() == TokenDereference && fLex->GetPreviousTokenClass() == 2 && PeekIdentifier(ch)) {
		// ScanMemberName peeks at the first character of the name instead of receiving it, so the
		// one already read must be put back.
		fLex->SetPosition(fLex->GetPosition() - 1);
		ScanMemberName();
		return;
	}
	ScanWord(ch);
}

namespace {

// A text of ASCII digits naming a parameter that the token's 16 bits hold.
bool FitsParameterNumber(const VString& inDigits)
{
	// The test inside the loop stops before the value can overflow, however long the text is: it
	// never passes 32767 * 10 + 9. "32767" fits, "32768" does not.
	int32_t value = 0;
	for (int32_t i = 0; i < inDigits.GetLength(); ++i) {
		value = value * 10 + (inDigits[i] - '0');
		if (value > 32767)
			return false;
	}
	return true;
}

} // namespace

// Collects a word whose first character the caller has already consumed, then emits it as
// parameter, variable or, through ClassifyWord, anything else a name can mean. Characters are
// peeked before they are taken, so the delimiter stays in the lexer for the next dispatch.
void CParser::ScanWord(UniChar inFirst)
{
	enum {
		kPlain,
		kLocal,
		kInterprocess
	} mode = kPlain;
	const bool dot = fLex->IsDotSyntax();
	const UniChar separator = GetDecimalSeparator();
	VString text;
	if (inFirst == '$')
		mode = kLocal;
	else if (inFirst == kCharInterprocess)
		mode = kInterprocess;
	else
		text.AppendUniChar(inFirst);
	// Decided by the first character alone. It lets a point stay inside the word under dot syntax
	// and makes an 'e' count as an exponent.
	bool number = IsAsciiDigit(inFirst) || inFirst == separator;
	bool exponentAllowed = number;
	bool exponentJustSeen = false;
	int points = inFirst == '.' ? 1 : 0;
	bool invalid = false;
	const bool startsBracket = inFirst == '[';
	bool tableRecognised = false;

	// After a token of class 2, '[' opens an index rather than a table name, so only the bracket
	// is emitted and its content is scanned by later dispatches.
	if (dot && startsBracket && fLex->GetPreviousTokenClass() == 2) {
		EmitPunctuation(TokenOpenBracket);
		return;
	}

	UniChar stop = 0;
	while (true) {
		UniChar c = fLex->PeekChar(0);
		stop = c;
		if (c == 0 && fLex->AtEnd())
			break;
		// In "1e+5" the plus belongs to the number, so the delimiter test is skipped for it. This
		// holds only for the character right after the first exponent letter: in "1e5+2" the plus
		// goes through the delimiter test.
		bool signAfterExponent = exponentJustSeen && (c == '+' || c == '-');
		exponentJustSeen = false;
		if (!signAfterExponent) {
			if (fLex->IsWordDelimiter(c))
				break;
			// Under dot syntax "a.b" ends at the point and "a[1" at the bracket. A ']' ends the
			// word too, unless it closes the table name of a word that began with '['.
			if (dot) {
				if (c == '.' && !number)
					break;
				if (c == ']' && !(startsBracket && !tableRecognised))
					break;
				if (c == '[')
					break;
				if (c == ']' && startsBracket && fLex->GetPreviousTokenClass() == 1) {
					// The text still has its opening bracket, hence the start at 2. "[Items:3"
					// gives "Items:3", where the part after the colon, 3, is above zero and is
					// enough to go on; without a colon the name must be known to the database.
					// ResolveFieldDesignation later does the real lookup.
					VString inside = text.GetSubString(2, text.GetLength() - 1);
					int32_t colon = inside.FindUniChar(':');
					bool isTable = false;
					if (colon > 0)
						isTable = inside.GetSubString(colon + 1, inside.GetLength() - colon).GetLong() > 0;
					else
						isTable = fDatabase && fDatabase->FindTableNumberByName(inside) > 0;
					text.AppendUniChar(']');
					fLex->Advance();
					if (!isTable) {
						invalid = true;
						stop = fLex->PeekChar(0);
						break;
					}
					// The field name after the bracket is still part of this word, so scanning
					// goes on; a second ']' now ends it.
					tableRecognised = true;
					continue;
				}
			}
			if (number) {
				if ((c == 'e' || c == 'E') && exponentAllowed) {
					exponentAllowed = false;
					exponentJustSeen = true;
				} else if (c == '.') {
					if (++points > 1)
						invalid = true;
				}
			}
		}
		text.AppendUniChar(c);
		fLex->Advance();
	}

	// Reached by a bracketed name that is no table and by a number with two points, such as
	// "1.2.3"; both keep their text as an unparsed token.
	if (dot && invalid) {
		// Blanks the word ran over before its delimiter are not part of it.
		text.TrimeTrailingSpaces();
		EmitPascalToken(TokenUnparsedLine, text, 255);
		return;
	}
	text.TrimeSpaces();
	if (mode == kLocal) {
		bool digits = !text.IsEmpty();
		for (int32_t i = 0; i < text.GetLength() && digits; ++i)
			digits = IsAsciiDigit(text[i]);
		if (digits && !FitsParameterNumber(text)) {
			// A number past 16 bits would wrap into another parameter: keep the text, unrun.
			VString unparsed("$");
			unparsed += text;
			EmitPascalToken(TokenUnparsedLine, unparsed, 255);
		} else if (digits || text.IsEmpty()) {
			TokenRecord t(TokenParameter);
			int16_t n = 0;
			// A "$" without a name stores -1 when an opening brace stopped the word and 0
			// otherwise; "$3" stores 3.
			if (text.IsEmpty())
				n = stop == '{' ? int16_t(-1) : int16_t(0);
			else
				n = int16_t(text.GetLong());
			t.Set<int16_t>(2, n);
			EmitToken(t);
		} else {
			VString name = CutVariableName(text);
			bool digitsLeft = true;
			for (int32_t i = 0; i < name.GetLength() && digitsLeft; ++i)
				digitsLeft = IsAsciiDigit(name[i]);
			// Cut to digits, the name would read back as a parameter.
			if (digitsLeft) {
				VString unparsed("$");
				unparsed += text;
				EmitPascalToken(TokenUnparsedLine, unparsed, 255);
			} else {
				EmitPascalToken(TokenLocalVariable, name, 255);
			}
		}
	} else if (mode == kInterprocess) {
		EmitPascalToken(TokenInterprocessVariable, CutVariableName(text), 255);
	} else if (!text.IsEmpty()) {
		ClassifyWord(text);
	}
	// A ']' that stopped the word is consumed here when the innermost open bracket is of kind 1.
	// The token start moves first, so that the bracket token does not begin at the word. In other
	// cases the bracket is left for the next dispatch.
	if (dot && fLex->GetBracketTop() == 1 && stop == ']' && fLex->PeekChar(0) == ']') {
		fTokenStart = fLex->GetPosition();
		fLex->Advance();
		EmitPunctuation(TokenCloseBracket);
	}
}

// Reads up to the closing quote, or to the end of the text when there is none; either way the
// characters collected become a literal.
void CParser::ScanStringLiteral()
{
	VString text;
	UniChar c = 0;
	while (fLex->ReadChar(c)) {
		if (c == '"')
			break;
		if (c == '\\') {
			UniChar next = fLex->PeekChar(0);
			UniChar upper = (next >= 'a' && next <= 'z') ? UniChar(next - 32) : next;
			int h1 = -1, h2 = -1;
			if (upper == 'X') {
				auto hex = [](UniChar h) { return h >= '0' && h <= '9' ? h - '0' : (h >= 'a' && h <= 'f' ? h - 'a' + 10 : (h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1)); };
				h1 = hex(fLex->PeekChar(1));
				h2 = hex(fLex->PeekChar(2));
			}
			// A recognised escape continues the outer loop after consuming its characters. Any
			// other one leaves the switch, so the backslash itself is kept and the next character
			// is read normally: "\q" stays two characters.
			switch (upper) {
				case 'N':
					text.AppendUniChar('\n');
					fLex->Advance();
					continue;
				case 'T':
					text.AppendUniChar('\t');
					fLex->Advance();
					continue;
				case 'R':
					text.AppendUniChar('\r');
					fLex->Advance();
					continue;
				case '\\':
				case '?':
				case '\'':
				case '"':
					text.AppendUniChar(next);
					fLex->Advance();
					continue;
				case 'X':
					// The renderer writes other control characters as \xHH.
					if (h1 >= 0 && h2 >= 0) {
						// "\x41" gives 4 * 16 + 1 = 65, the letter A; the advance of 3 passes the
						// x and both digits. With fewer than two hex digits the backslash is
						// ordinary text.
						text.AppendUniChar(UniChar(h1 * 16 + h2));
						fLex->Advance(3);
						continue;
					}
					break;
				default: break;
			}
		}
		text.AppendUniChar(c);
	}
	EmitTextTokens(TokenLiteral, text, false);
}

void CParser::ScanDateLiteral()
{
	// One bit for each 16-bit character, so that Test can be asked about whatever the lexer
	// returns.
	CBitMask allowed(65536);
	allowed.Set(' ');
	allowed.Set('/');
	allowed.Set('-');
	allowed.Set('.');
	AllowDigits(allowed);
	VString text;
	UniChar c = 0;
	bool closed = false;
	while (fLex->ReadChar(c)) {
		if (c == '!') {
			closed = true;
			break;
		}
		text.AppendUniChar(c);
		// The first character that cannot belong to a date ends the scan. It is kept in the
		// unparsed text because it has already been consumed, and what follows is scanned as
		// ordinary code.
		if (!allowed.Test(c)) {
			VString unparsed("!");
			unparsed += text;
			EmitPascalToken(TokenUnparsedLine, unparsed, 255);
			return;
		}
	}
	int32_t day = 0, month = 0, year = 0;
	bool valid = false;
	// Without a catalogue literals are portable, as the renderer writes them.
	bool portable = !fCatalog || fCatalog->UsesPortableLiterals();
	std::vector<int64_t> runs;
	std::vector<int32_t> ends;
	bool isoShape = false;
	if (portable && ReadDigitRuns(text, runs, &ends) && runs.size() == 3) {
		// year - month - day, blanks allowed around the parts, nothing after the day
		VString shape(text);
		shape.TrimeSpaces();
		int32_t dashes = 0;
		bool onlyDigitsBlanksDashes = true;
		for (int32_t i = 0; i < shape.GetLength(); ++i) {
			UniChar s = shape[i];
			if (s == '-')
				++dashes;
			else if (s != ' ' && DigitValue(s) < 0)
				onlyDigitsBlanksDashes = false;
		}
		// This shape settles the order without looking at the size of the year. "0020-03-05" is
		// year 20 here, whereas ParseDateText would take 20 for a month and refuse it.
		isoShape = dashes == 2 && onlyDigitsBlanksDashes && !shape.IsEmpty() && DigitValue(shape[0]) >= 0
			&& DigitValue(shape[shape.GetLength() - 1]) >= 0;
	}
	if (isoShape) {
		year = int32_t(runs[0]);
		month = int32_t(runs[1]);
		day = int32_t(runs[2]);
		valid = IsValidDate(day, month, year);
	} else {
		valid = ParseDateText(text, day, month, year);
	}
	if (!valid) {
		VString unparsed("!");
		unparsed += text;
		// The closing mark is put back only if it was there, so that the unparsed text matches
		// what was read.
		if (closed)
			unparsed += "!";
		EmitPascalToken(TokenUnparsedLine, unparsed, 255);
		return;
	}
	TokenRecord t(TokenLiteral);
	t.fBytes[2] = kLiteralDate;
	t.Set<int16_t>(4, int16_t(day));
	t.Set<int16_t>(6, int16_t(month));
	t.Set<int16_t>(8, int16_t(year));
	EmitToken(t);
}

// Reads hours, minutes and seconds up to the closing mark or the end of the text and stores them
// as one count of seconds. A foreign character or a thirteenth one turns the text read so far into
// an unparsed token.
void CParser::ScanTimeLiteral()
{
	CBitMask allowed(65536);
	allowed.Set(' ');
	allowed.Set(':');
	AllowDigits(allowed);
	VString text;
	UniChar c = 0;
	bool bad = false;
	while (fLex->ReadMappedChar(c)) {
		if (c == '?' || c == kCharTimeMark)
			break;
		text.AppendUniChar(c);
		// Twelve characters hold the longest time written back ("596523:14:07").
		if (!allowed.Test(c) || text.GetLength() > 12) {
			bad = true;
			break;
		}
	}
	if (bad) {
		VString unparsed("?");
		unparsed += text;
		EmitPascalToken(TokenUnparsedLine, unparsed, 255);
		return;
	}
	std::vector<int64_t> runs;
	int64_t seconds = 0;
	if (ReadDigitRuns(text, runs)) {
		// Parts left out count as zero, so an empty literal is 0 seconds and a single number means
		// hours.
		int64_t h = runs.size() > 0 ? runs[0] : 0;
		int64_t m = runs.size() > 1 ? runs[1] : 0;
		int64_t s = runs.size() > 2 ? runs[2] : 0;
		// "10:20:30" gives 36000 + 1200 + 30 = 37230. Minutes or seconds above 59 leave the result
		// at 0, as does a total past 32 bits: 596523:14:07 is exactly INT32_MAX. The sum is made
		// in 64 bits so that the comparison sees the true value.
		if (m <= 59 && s <= 59) {
			seconds = h * 3600 + m * 60 + s;
			if (seconds > INT32_MAX)
				seconds = 0;
		}
	}
	TokenRecord t(TokenLiteral);
	t.fBytes[2] = kLiteralTime;
	t.Set<int32_t>(4, int32_t(seconds));
	EmitToken(t);
}

void CParser::ScanRestOfLine(uBYTE inKind)
{
	VString piece;
	bool metEscape = false;
	UniChar c = 0;
	while (fLex->ReadChar(c)) {
		// In a comment, character 27 cuts the text into pieces: each piece before one is emitted
		// with the flag true, the last with false. For other kinds it is ordinary text.
		if (c == 27 && inKind == TokenComment) {
			EmitTextTokens(inKind, piece, true);
			piece.Clear();
			metEscape = true;
			continue;
		}
		piece.AppendUniChar(c);
	}
	// An empty comment still gives one token, but nothing is added after a comment that ends with
	// character 27.
	if (!piece.IsEmpty() || !metEscape)
		EmitTextTokens(inKind, piece, false);
}

bool CParser::PeekIdentifier(UniChar inFirst)
{
	return IsIdStart(inFirst);
}

// Expects the lexer at the first character of the name, with any point already consumed. Without a
// valid first character it emits just the point as unparsed text and leaves that character for the
// next dispatch.
void CParser::ScanMemberName()
{
	VString name;
	UniChar c = fLex->PeekChar(0);
	if (IsIdStart(c)) {
		do {
			name.AppendUniChar(c);
			fLex->Advance();
			c = fLex->PeekChar(0);
		} while (c && IsIdContinue(c));
	}
	if (name.IsEmpty()) {
		VString unparsed(".");
		EmitPascalToken(TokenUnparsedLine, unparsed, 255);
		return;
	}
	if (fLex->IsDotSyntax())
		fLex->PushBracket(2);
	EmitPascalToken(TokenMember, name, 255);
	// A bracket directly after the name is taken at once: "[[" opens a character index, a single
	// '[' an element index. The token start moves so that the bracket has its own position.
	if (fLex->PeekChar(0) == '[') {
		fTokenStart = fLex->GetPosition();
		fLex->Advance();
		if (fLex->PeekChar(0) == '[') {
			fLex->Advance();
			EmitPunctuation(TokenOpenCharIndex);
		} else {
			EmitPunctuation(TokenOpenBracket);
		}
	}
}

void CParser::ScanQuotedReference()
{
	VString text;
	UniChar c = 0;
	bool closed = false;
	// After 80 characters the scan gives up; the reference then counts as not closed and becomes
	// unparsed text.
	while (text.GetLength() < 80 && fLex->ReadMappedChar(c)) {
		if (c == kCharQuotedReference) {
			closed = true;
			break;
		}
		text.AppendUniChar(c);
	}
	// "k" theme ";" index: a constant; plug-in ";" command, or one number: a plug-in command.
	bool constant = !text.IsEmpty() && (text[0] == 'k' || text[0] == 'K');
	VString numbers = constant ? text.GetSubString(2, text.GetLength() - 1) : text;
	std::vector<int64_t> runs;
	std::vector<int32_t> ends;
	bool ok = ReadDigitRuns(numbers, runs, &ends);
	// ReadDigitRuns accepts configured digits and any separator, so this pass narrows the text to
	// ASCII digits and semicolons.
	bool wellFormed = true;
	for (int32_t i = 0; i < numbers.GetLength(); ++i)
		if (!IsAsciiDigit(numbers[i]) && numbers[i] != ';')
			wellFormed = false;
	// The number of runs is tested before runs[0] is read, since an empty reference has none. The
	// limit keeps both numbers within the token's signed 16-bit fields.
	if (ok && wellFormed && closed && ((constant && runs.size() == 2) || (!constant && (runs.size() == 1 || runs.size() == 2)))
		&& runs[0] <= 32767 && runs.back() <= 32767) {
		TokenRecord t(constant ? TokenConstant : TokenPluginCommand);
		t.fBytes[2] = kBinaryReferenceLength;
		t.fBytes[3] = kBinaryReferenceMarker;
		// "k12;3" stores 12 and 3. A single number goes into the second field, with 0 in the
		// first.
		int16_t first = runs.size() == 2 ? int16_t(runs[0]) : 0;
		t.Set<int16_t>(4, first);
		t.Set<int16_t>(6, int16_t(runs.back()));
		EmitToken(t);
		return;
	}
	VString unparsed(kCharQuotedReference);
	unparsed += text;
	if (closed)
		unparsed.AppendUniChar(kCharQuotedReference);
	EmitPascalToken(TokenUnparsedLine, unparsed, 255);
}

// Walks over sign, digits, separator and exponent and accepts the text only if nothing is left. It
// checks the form and not the size; ClassifyWord does the conversion and its range checks.
bool CParser::IsNumberText(const VString& inText, bool inAllowHex) const
{
	int32_t n = inText.GetLength();
	if (inAllowHex && n > 2 && inText[0] == '0' && (inText[1] == 'x' || inText[1] == 'X')) {
		// Characters from 128 up are replaced by 0, which is no hex digit, because isxdigit is
		// undefined for values outside an unsigned char.
		for (int32_t i = 2; i < n; ++i)
			if (!std::isxdigit(inText[i] < 128 ? int(inText[i]) : 0))
				return false;
		return true;
	}
	UniChar separator = GetDecimalSeparator();
	int32_t i = 0;
	if (i < n && (inText[i] == '+' || inText[i] == '-'))
		++i;
	int32_t intDigits = 0;
	while (i < n && IsAsciiDigit(inText[i])) {
		++i;
		++intDigits;
	}
	if (i < n && inText[i] == separator) {
		++i;
		while (i < n && IsAsciiDigit(inText[i]))
			++i;
	}
	if (i < n && (inText[i] == 'e' || inText[i] == 'E')) {
		// An exponent needs digits before the separator: "5e3" passes, ".5e3" does not.
		if (intDigits == 0)
			return false;
		++i;
		if (i < n && (inText[i] == '+' || inText[i] == '-'))
			++i;
		int32_t expDigits = 0;
		while (i < n && IsAsciiDigit(inText[i])) {
			++i;
			++expDigits;
		}
		if (expDigits == 0)
			return false;
	}
	// For "12ab" the walk stops at index 2 of 4, so the text is no number.
	return i == n;
}
