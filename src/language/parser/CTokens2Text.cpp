/*
 * Turns a buffer of tokens for one line of code back into source text. Render reads the tokens in
 * order, lets AppendTokenAsText write each as a piece of its own, and joins the pieces, adding a
 * blank where two neighbours would otherwise be read as one token. Names come from the catalogue,
 * the database and the constants manager, so the text follows their current spelling. The flags
 * carry the rendering options and also remember whether a comment has begun. GetText renders on
 * first use and keeps the result. GetTokenStyle works on its own and classifies a token without
 * writing text.
 */
#include "language/parser/CTokens2Text.h"

#include "language/interpreter/plugins/PluginCommandCalls.h"
#include "language/objects/VQzConstantsManager.h"
#include "language/parser/CParser.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/ILanguageCatalog.h"

#include <charconv>
#include <cmath>
#include <cstdio>

using ulmo::VString;

namespace {

// Indexed by operator code, so the order is fixed: code 0 is "+", code 11 is "<=". The blanks
// inside an entry are part of the text written. The bytes C2 B1 are the plus-minus sign in UTF-8.
const char* const kOperatorTexts[] = {
	"+", "-", "/", "*", "<", ">", "=", "#", " & ", " | ", "^", "<=", ">=", "\xC2\xB1", "*+", "*/",
	"\\", "%", " ^| ", "~", " >> ", " << ", " ?+ ", " ?- ", " ?? "
};

void AppendNumber(VString& ioText, int64_t inValue)
{
	ioText.AppendLong8(inValue);
}

// Pads to at least two digits and never cuts: 7 gives "07", 2024 stays "2024". Meant for values
// from 0 up, so the time literal takes its sign off first.
void AppendTwoDigits(VString& ioText, int64_t inValue)
{
	if (inValue < 10)
		ioText.AppendUniChar('0');
	ioText.AppendLong8(inValue);
}

// Everything from 0x80 up counts as part of a name, so accented and non-Latin letters are kept
// apart from a neighbouring name too.
bool IsIdentifierPart(UniChar inChar)
{
	return inChar == '_' || inChar == '$' || (inChar >= '0' && inChar <= '9') || (inChar >= 'a' && inChar <= 'z')
		|| (inChar >= 'A' && inChar <= 'Z') || inChar >= 0x80;
}

// The kinds after which the lexer reads a name following "->" as a member.
bool EndsOperandBeforeDereference(uBYTE inKind)
{
	// A kind missing from this list makes Render write the "." before a member that follows "->".
	switch (inKind) {
		case TokenCommand:
		case TokenFieldRef:
		case TokenCloseParen:
		case TokenProcessVariable:
		case TokenMethodCall:
		case TokenParameter:
		case TokenCloseBrace:
		case TokenLocalVariable:
		case TokenInterprocessVariable:
		case TokenMember:
		case TokenCloseBracket:
		case TokenDereference:
			return true;
		default:
			return false;
	}
}

// Two characters the lexer would read as one operator or mark when written side by side.
bool WouldCombine(UniChar inLast, UniChar inFirst)
{
	// Looks only at the last character written and the first one to come. The operator "<"
	// followed by the interprocess variable "<>x" becomes "< <>x", since "<<>x" would start with a
	// shift operator.
	switch (inLast) {
		case ':': return inFirst == '=';
		case '*': return inFirst == '/' || inFirst == '+';
		case '-': return inFirst == '>';
		case '/': return inFirst == '/';
		case '\\': return inFirst == '\\';
		case '<': return inFirst == '=' || inFirst == '<' || inFirst == '>';
		case '>': return inFirst == '=' || inFirst == '>';
		case '^': return inFirst == '|';
		case '[': return inFirst == '[';
		case ']': return inFirst == ']';
		case '?': return inFirst == '+' || inFirst == '-' || inFirst == '?';
		default: return false;
	}
}

void FormatRealToString(double inValue, VString& outText)
{
	// Whole values print without a fraction, 3.0 as "3". The range test must come before the cast,
	// because converting a double that int64_t can't hold is undefined.
	if (std::isfinite(inValue) && inValue == std::trunc(inValue) && std::fabs(inValue) < 9.2e18) {
		outText.AppendLong8(int64_t(inValue));
		return;
	}
	// The shortest text that reads back as the same double.
	char buffer[64];
	// The shortest form of a double fits easily in 64 bytes. to_chars writes no closing zero,
	// hence the string built from the two pointers.
	auto result = std::to_chars(buffer, buffer + sizeof(buffer), inValue);
	outText.AppendCString(std::string(buffer, result.ptr).c_str());
}

// Field text by the token's table, field and subtable path; empty when it can't be followed.
void AppendFieldReference(int16_t inDefaultTable, const TokenRecord& inToken, VString& ioText, uBYTE inFlags, const ICodeDatabase* inDatabase)
{
	// Without a database there are no names to look up, and the token adds nothing.
	if (!inDatabase)
		return;
	// Layout of the token: field at 2, table at 4, number of subtable steps at 6, then one 16-bit
	// field number per step from 8 on. Table 0 stands for the default table.
	int16_t field = inToken.Get<int16_t>(2);
	int16_t tableNumber = inToken.Get<int16_t>(4);
	int16_t steps = inToken.Get<int16_t>(6);
	// Only an explicit table number is held against CountTables; the default table needs just to
	// exist.
	if (tableNumber != 0 && (tableNumber < 0 || tableNumber > inDatabase->CountTables() || !inDatabase->TableExists(tableNumber)))
		return;
	int16_t table = tableNumber ? tableNumber : inDefaultTable;
	if (!table || !inDatabase->TableExists(table))
		return;
	VString text;
	// Field 0 means the table itself. A field the database doesn't know also takes the branch that
	// writes the table alone.
	if (field != 0 && inDatabase->FieldExists(table, field)) {
		if (steps <= 0) {
			// A token without a table number was written as a bare name and stays one; otherwise
			// the table is named as well.
			if (tableNumber == 0)
				inDatabase->GetFieldName(table, field, text);
			else
				inDatabase->GetFieldReferenceText(table, field, text);
		} else {
			// Follow the path: field +2 and every step but the last lead into subtables.
			int16_t current = inDatabase->GetSubtableOfField(table, field);
			// The limit bounds the reads below: with 126 steps the last one is at 8 + 2 * 125 =
			// 258.
			bool ok = current > 0 && steps <= 126;
			// With one step the loop doesn't run and the number at 8 is the field. With two, the
			// number at 8 leads to the next subtable and the one at 10 is the field.
			for (int16_t i = 0; ok && i < steps - 1; ++i) {
				current = inDatabase->GetSubtableOfField(current, inToken.Get<int16_t>(8 + 2 * i));
				ok = current > 0;
			}
			int16_t last = ok ? inToken.Get<int16_t>(8 + 2 * (steps - 1)) : 0;
			if (ok && inDatabase->FieldExists(current, last)) {
				inDatabase->GetFieldReferenceText(current, last, text);
				if (tableNumber == 0) {
					// Code written against the default table keeps its bare first field, so
					// the text parses back to the same token.
					VString head;
					inDatabase->GetTableReferenceText(table, head);
					// "[Invoices]Lines'Quantity" becomes "Lines'Quantity".
					if (text.BeginsWith(head))
						text.Remove(1, head.GetLength());
				}
			}
		}
	} else {
		inDatabase->GetTableReferenceText(table, text);
	}
	// With table 3 and field 5, "[Invoices]Total" becomes "[Invoices:3]Total:5". A bare "Total"
	// has no bracket to put the table number in and becomes "Total:5". Subtable paths get no
	// numbers.
	if ((inFlags & kRenderShowReferences) && steps <= 0 && !text.IsEmpty()) {
		int32_t close = text.FindUniChar(']');
		if (close > 1) {
			VString number(":");
			number.AppendLong(tableNumber ? tableNumber : table);
			text.Insert(number, close);
		}
		if (field != 0) {
			text += ":";
			text.AppendLong(field);
		}
	}
	ioText += text;
}

} // namespace

// Keeps the handle without taking ownership and reads it again in Render, so the buffer must
// outlive the first GetText.
CTokens2Text::CTokens2Text(MemHandle inBuffer, int16_t inDefaultTable, bool inShowReferences, bool inLineContinuations,
	const ILanguageCatalog* inCatalog, const ICodeDatabase* inDatabase)
	: fBuffer(inBuffer)
	, fDefaultTable(inDefaultTable)
	, fCatalog(inCatalog ? inCatalog : GetProgramLanguageCatalog())
	, fDatabase(inDatabase ? inDatabase : GetHostCodeDatabase())
{
	fText.EnsureSize(255);
	if (inShowReferences)
		fFlags |= kRenderShowReferences;
	if (inLineContinuations)
		fFlags |= kRenderContinuations;
	// The first token is read ahead so that OpensBlock and GetIndentChange answer without
	// rendering.
	TokenRecord first;
	int16_t offset = 0;
	ReadNextToken(fBuffer, first, offset);
	fFirstKind = first.Kind();
}

void CTokens2Text::SetUseVirtualStructure(bool inOn)
{
	fFlags = inOn ? uBYTE(fFlags | kRenderVirtualStructure) : uBYTE(fFlags & ~kRenderVirtualStructure);
}

// The prefix is put in front at each call, but continuation lines take theirs while rendering.
// SetIndentation therefore has to come before the first GetText or Render.
void CTokens2Text::GetText(VString& outText)
{
	if (!fRendered)
		Render();
	outText = fIndentation;
	outText += fText;
}

// Runs once; later calls return at once, so options changed afterwards have no effect on fText.
// The loop leaves only at TokenEnd.
void CTokens2Text::Render()
{
	if (fRendered)
		return;
	// Cleared so that the first comment piece writes its "//"; it is set again below, and the
	// following pieces add only their text.
	fFlags &= uBYTE(~kRenderCommentWritten);
	TokenRecord previous(kNoTokenKind);
	// The kind of the token before the previous one. At the member in "a->b" the previous token is
	// "->" and this is the kind of "a".
	uBYTE beforeDereference = kNoTokenKind;
	const bool dotSyntax = fDatabase && fDatabase->AcceptsDotSyntax();
	TokenRecord token;
	int16_t offset = 0;
	while (true) {
		// The error is kept, and rendering goes on until the reader delivers TokenEnd.
		if (ReadNextToken(fBuffer, token, offset) != 0)
			fError = -1;
		// Each token gets its own string because the choice of a separating blank needs its first
		// character before it is joined.
		VString piece;
		AppendTokenAsText(fDefaultTable, token, piece, fFlags, &previous, fCatalog, fDatabase);
		// A member right after "->" reads back as one only after an operand; else it keeps its ".".
		if (token.Kind() == TokenMember && previous.Kind() == TokenDereference && !EndsOperandBeforeDereference(beforeDereference))
			piece.Insert(UniChar('.'), 1);
		// A comment's pieces are its text as typed: nothing goes between them.
		const bool commentGoesOn = token.Kind() == TokenComment && previous.Kind() == TokenComment;
		// The blank after a comment piece's closing backslash guards the end of the line only:
		// the next piece goes on the same line, so the pieces join as the parser split them.
		if (commentGoesOn && !(fFlags & kRenderContinuations)) {
			// A Pascal string: the byte at 0 is the length, so text[text[0]] is the last byte.
			// Comparing one byte is enough, as in UTF-8 a backslash never occurs inside a longer
			// character.
			const uBYTE* text = previous.PascalAt(4);
			if (text[0] > 0 && text[0] < 255 && text[text[0]] == '\\' && !fText.IsEmpty() && fText[fText.GetLength() - 1] == ' ')
				fText.Truncate(fText.GetLength() - 1);
		}
		// With dot syntax on, a name directly after a "." would read as a member of what stands
		// before it.
		if (dotSyntax && !commentGoesOn && !fText.IsEmpty() && fText[fText.GetLength() - 1] == '.' && !piece.IsEmpty() && IsIdentifierPart(piece[0]))
			fText.AppendUniChar(' ');
		// A member name ends where an identifier ends: a blank keeps a following name apart.
		if (!piece.IsEmpty() && !fText.IsEmpty() && !commentGoesOn
			&& ((previous.Kind() == TokenMember && IsIdentifierPart(piece[0])) || WouldCombine(fText[fText.GetLength() - 1], piece[0])))
			fText.AppendUniChar(' ');
		fText += piece;
		if (token.Kind() == TokenEnd)
			break;
		// The piece already ends with the backslash and line break. The new line gets the prefix
		// and its first character once more: after a prefix of two tabs it starts with three.
		if ((fFlags & kRenderContinuations) && (token.Flags() & TOKEN_CONTINUES) && !fIndentation.IsEmpty()) {
			fText += fIndentation;
			fText.AppendUniChar(fIndentation[0]);
		}
		if (token.Kind() == TokenComment)
			fFlags |= kRenderCommentWritten;
		// Must run before previous is replaced, as it saves the kind that is about to move one
		// place back.
		if (token.Kind() != TokenComment)
			beforeDereference = previous.Kind();
		previous = token;
	}
	// A line that ends with a backslash would read as continued on the next line.
	if (!fText.IsEmpty() && fText[fText.GetLength() - 1] == '\\')
		fText.AppendUniChar(' ');
	fRendered = true;
}

bool CTokens2Text::OpensBlock() const
{
	return OpensBlockOfKind(fFirstKind);
}

// A line whose first token is the end token is empty and leaves the indentation as it is.
int32_t CTokens2Text::GetIndentChange(bool inForLineItself) const
{
	return fFirstKind == TokenEnd ? 0 : GetIndentChangeOfKind(fFirstKind, inForLineItself);
}

// Appends to ioText and leaves what is there. inPrevious may be null; it matters only for members
// and for While and Until. A kind that is neither listed nor a keyword adds nothing, apart from a
// possible line continuation.
void AppendTokenAsText(int16_t inDefaultTable, const TokenRecord& inToken, VString& ioText, uBYTE inFlags,
	const TokenRecord* inPrevious, const ILanguageCatalog* inCatalog, const ICodeDatabase* inDatabase)
{
	if (!inCatalog)
		inCatalog = GetProgramLanguageCatalog();
	if (!inDatabase)
		inDatabase = GetHostCodeDatabase();
	uBYTE kind = inToken.Kind();
	uBYTE previousKind = inPrevious ? inPrevious->Kind() : kNoTokenKind;
	VString name;
	switch (kind) {
		case TokenOperator:
			// The check keeps an unknown code from reading past the table; such an operator writes
			// nothing.
			if (inToken.OperatorCodeOf() <= kLastOperatorCode)
				ioText += kOperatorTexts[inToken.OperatorCodeOf()];
			break;
		case TokenCommand: {
			int16_t number = inToken.Int16At2();
			if (number <= 0)
				break;
			if (inCatalog)
				inCatalog->GetCommandName(number, name);
			ioText += name;
			// A command without a name still shows its number, so number 12 becomes ":C12" instead
			// of vanishing from the text.
			if (name.IsEmpty() || (inFlags & kRenderShowReferences)) {
				ioText += ":C";
				ioText.AppendLong(number);
			}
			break;
		}
		case TokenLiteral:
			FormatLiteralText(inToken, name, inCatalog);
			ioText += name;
			break;
		case TokenFieldRef:
			AppendFieldReference(inDefaultTable, inToken, ioText, inFlags, inDatabase);
			break;
		case TokenOpenParen: ioText += "("; break;
		case TokenCloseParen: ioText += ")"; break;
		case TokenSemicolon: ioText += ";"; break;
		case TokenAssign: ioText += ":="; break;
		case TokenProcessVariable:
			ConvertFromPascalUTF8(inToken.PascalAt(2), name);
			ioText += name;
			break;
		case TokenMethodCall:
			ConvertFromPascalUTF8(inToken.PascalAt(2), name);
			ioText += name;
			ioText += " ";
			break;
		case TokenInvalid: ioText.AppendUniChar(0x00A7); break;
		case TokenParameter:
			ioText += "$";
			// The number -1 gives the bare "$"; any other is written after it, as in "$1".
			if (inToken.Int16At2() != -1)
				ioText.AppendLong(inToken.Int16At2());
			break;
		case TokenPluginCommand: {
			const uBYTE* p = inToken.PascalAt(2);
			// In the binary form the length and marker bytes at 2 and 3 are followed by the
			// plug-in number at 4 and the command number at 6. Any other form holds text and has
			// no numbers to show.
			bool binary = IsBinaryReference(p);
			if (binary) {
				int16_t plugin = inToken.Get<int16_t>(4);
				int16_t command = inToken.Get<int16_t>(6);
				// Else the host's name, or the quoted reference form, which reads back as the
				// same token.
				if (!inDatabase || !inDatabase->GetPluginCommandName(plugin, command, name))
					PluginCommandReferenceToText(name, p);
				ioText += name;
				if (inFlags & kRenderShowReferences) {
					ioText += ":P";
					ioText.AppendLong(plugin);
					ioText += ":";
					ioText.AppendLong(command);
				}
			} else {
				PluginCommandReferenceToText(name, p);
				ioText += name;
			}
			ioText += " ";
			break;
		}
		case TokenComment: {
			if (!(inFlags & kRenderCommentWritten))
				ioText += "  //";
			ConvertFromPascalUTF8(inToken.PascalAt(4), name);
			// The blank keeps a closing backslash from continuing the line. Render takes it off
			// again when another comment piece follows.
			if (!(inFlags & kRenderContinuations)) {
				// A text beginning with "/" gets no blank: the lexer reads "///" as "//" and a
				// text beginning with "/", and a blank would change the comment on every pass.
				if (!name.IsEmpty() && name[name.GetLength() - 1] == '\\')
					name.AppendUniChar(' ');
			}
			ioText += name;
			break;
		}
		case TokenOpenBrace: ioText += "{"; break;
		case TokenCloseBrace: ioText += "}"; break;
		case TokenLocalVariable:
			ConvertFromPascalUTF8(inToken.PascalAt(2), name);
			ioText += "$";
			ioText += name;
			break;
		case TokenUnparsedLine:
		case TokenSqlText:
			ConvertFromPascalUTF8(inToken.PascalAt(4), name);
			ioText += name;
			break;
		case TokenDereference: ioText += "->"; break;
		case TokenOpenCharIndex: ioText += "[["; break;
		case TokenCloseCharIndex: ioText += "]]"; break;
		case TokenInterprocessVariable:
			ConvertFromPascalUTF8(inToken.PascalAt(2), name);
			ioText += "<>";
			ioText += name;
			break;
		case TokenConstant: {
			GetConstantsManager()->GetConstantName(inToken, name);
			ioText += name;
			// Only a binary reference carries the two numbers shown here; other constants appear
			// by name even when references are wanted.
			if ((inFlags & kRenderShowReferences) && IsBinaryReference(inToken.PascalAt(2))) {
				ioText += ":K";
				ioText.AppendLong(inToken.Get<int16_t>(4));
				ioText += ":";
				ioText.AppendLong(inToken.Get<int16_t>(6));
			}
			break;
		}
		case TokenSqlBegin:
		case TokenSqlEnd:
			if (inCatalog)
				inCatalog->GetCommandName(kind == TokenSqlBegin ? kCommandSqlBegin : kCommandSqlEnd, name);
			ioText += name;
			break;
		case TokenMember:
			// After "->" the dot is left out here; Render puts it back when no operand stands
			// before the arrow.
			if (previousKind != TokenDereference)
				ioText += ".";
			ConvertFromPascalUTF8(inToken.PascalAt(2), name);
			ioText += name;
			break;
		case TokenOpenBracket: ioText += "["; break;
		case TokenCloseBracket: ioText += "]"; break;
		default:
			if (IsKeywordTokenKind(kind)) {
				// ")" is written without a blank after it, so these two keywords bring their own.
				if ((kind == TokenWhile || kind == TokenUntil) && previousKind == TokenCloseParen)
					ioText += " ";
				if (inCatalog)
					inCatalog->GetKeywordText(kind, name);
				ioText += name;
				ioText += " ";
			}
			break;
	}
	// Only the backslash and the line break are written here; the indentation of the next line is
	// Render's part.
	if (kind != TokenEnd && (inFlags & kRenderContinuations) && (inToken.Flags() & TOKEN_CONTINUES)) {
		ioText += "\\";
		ioText.AppendUniChar('\r');
	}
}

// Replaces outText. Without any catalogue the portable style applies, and an unknown literal type
// leaves the text empty.
void FormatLiteralText(const TokenRecord& inToken, VString& outText, const ILanguageCatalog* inCatalog)
{
	if (!inCatalog)
		inCatalog = GetProgramLanguageCatalog();
	bool portable = !inCatalog || inCatalog->UsesPortableLiterals();
	outText.Clear();
	switch (inToken.LiteralType()) {
		case kLiteralText:
			QuoteTextLiteral(inToken.PascalAt(4), outText);
			break;
		case kLiteralMemoryText:
			QuoteTextLiteral(inToken.PascalAt(6), outText);
			break;
		case kLiteralReal:
			FormatRealToString(inToken.Get<double>(4), outText);
			break;
		case kLiteralDate: {
			int16_t day = inToken.Get<int16_t>(4), month = inToken.Get<int16_t>(6), year = inToken.Get<int16_t>(8);
			outText += "!";
			// 7 March 2024 is "!2024-03-07!" in the portable style and "!03/07/2024!" in the
			// other.
			if (portable) {
				AppendTwoDigits(outText, year);
				outText += "-";
				AppendTwoDigits(outText, month);
				outText += "-";
				AppendTwoDigits(outText, day);
			} else {
				// The system's short date order on this platform: month, day, year.
				AppendTwoDigits(outText, month);
				outText += "/";
				AppendTwoDigits(outText, day);
				outText += "/";
				AppendNumber(outText, year);
			}
			outText += "!";
			break;
		}
		case kLiteralLong:
			if (inToken.LiteralFormat() == kLiteralHexFormat) {
				VString hex;
				// Going through uint32_t stops the sign from spreading: -1 is formatted as
				// FFFFFFFF, not as a 64-bit value.
				hex.FromHexLong(int64_t(uint32_t(inToken.Get<int32_t>(4))), true);
				outText += hex;
			} else {
				outText.AppendLong(inToken.Get<int32_t>(4));
			}
			break;
		case kLiteralTime: {
			// Held in 64 bits so that even the lowest 32-bit value can be negated without
			// overflow.
			int64_t seconds = inToken.Get<int32_t>(4);
			outText += "?";
			if (seconds < 0) {
				outText += "-";
				seconds = -seconds;
			}
			// 3725 seconds give 1, 62 % 60 = 2 and 5, so "?01:02:05?". Hours don't wrap: 90000
			// seconds are "?25:00:00?".
			AppendTwoDigits(outText, seconds / 3600);
			outText += ":";
			AppendTwoDigits(outText, seconds / 60 % 60);
			outText += ":";
			AppendTwoDigits(outText, seconds % 60);
			outText += "?";
			break;
		}
		case kLiteralLong8:
			outText.AppendLong8(inToken.Get<int64_t>(4));
			break;
		default:
			break;
	}
}

// Appends to outText, quotes included.
void QuoteTextLiteral(const uBYTE* inPascalUTF8, VString& outText)
{
	VString text;
	ConvertFromPascalUTF8(inPascalUTF8, text);
	outText += "\"";
	// Nothing is cut: the lexer must read back the whole literal.
	for (int32_t i = 0; i < text.GetLength(); ++i) {
		UniChar c = text[i];
		switch (c) {
			case '\t': outText += "\\t"; break;
			case '\n': outText += "\\n"; break;
			case '\r': outText += "\\r"; break;
			case '\\': outText += "\\\\"; break;
			case '"': outText += "\\\""; break;
			default:
				// The remaining control characters take exactly two hex digits: character 1
				// becomes "\x01".
				if (c < 32) {
					static const char kHex[] = "0123456789abcdef";
					outText += "\\x";
					outText.AppendUniChar(UniChar(kHex[c >> 4]));
					outText.AppendUniChar(UniChar(kHex[c & 15]));
				} else {
					outText.AppendUniChar(c);
				}
				break;
		}
	}
	outText += "\"";
}

int32_t GetTokenStyle(const TokenRecord& inToken, const TokenRecord* inNext, const TokenRecord* inPrevious, const ICodeDatabase* inDatabase)
{
	if (!inDatabase)
		inDatabase = GetHostCodeDatabase();
	uBYTE kind = inToken.Kind();
	switch (kind) {
		case TokenFieldRef: {
			int16_t table = inToken.Get<int16_t>(4);
			int16_t field = inToken.Get<int16_t>(2);
			// Table 0 means the default table, which isn't known here, so the field gets style 1
			// without a lookup.
			if (table == 0)
				return 1;
			bool valid = inDatabase && table <= inDatabase->CountTables() && inDatabase->TableExists(table);
			// Style 2 marks a table on its own as well as a table or field that can't be found.
			return valid && field != 0 && inDatabase->FieldExists(table, field) ? 1 : 2;
		}
		case TokenProcessVariable: return 3;
		case TokenMethodCall: return 4;
		case TokenCommand:
		case TokenSqlBegin:
		case TokenSqlEnd: return 5;
		case TokenPluginCommand: return 7;
		case TokenUnparsedLine: return 8;
		case TokenComment: return 9;
		case TokenLocalVariable: return 10;
		case TokenParameter: return 11;
		case TokenInterprocessVariable: return 12;
		case TokenConstant: return 13;
		case TokenSqlText: return 14;
		// A member followed by "(" is a call and gets 16; without a next token it gets 15.
		case TokenMember: return inNext && inNext->Kind() == TokenOpenParen ? 16 : 15;
		default:
			return IsKeywordTokenKind(kind) ? 6 : 0;
	}
}
