// The tag executor: the simple tags (values, scripts, includes, base folder, code) and the
// dollar forms, in the text between blocks.

#include "web/tags/TagScanning.h"
#include "web/tags/VQzTagsParser.h"

using namespace ulmo;
using namespace qztags;

namespace {

enum TagKind { kTagValue, kTagAction, kTagInclude, kTagBase, kTagCode };

struct SimpleTag {
	const char* fPrefix;
	TagKind fKind;
	int32_t fCode; // value tags: the code of the tag table
};

// In the order they are tried.
constexpr SimpleTag kHashTags[] = {
	{ "<!--#QzSCRIPT/", kTagAction, 0 },
	{ "<!--#QzSCRIPT /", kTagAction, 0 },
	{ "<!--#QzINCLUDE ", kTagInclude, 0 },
	{ "<!--#QzTEXT ", kTagValue, 14 },
	{ "<!--#QzHTMLVAR ", kTagValue, 15 },
	{ "<!--#QzHTML ", kTagValue, 13 },
	{ "<!--#QzEVAL ", kTagValue, 11 },
	{ "<!--#QzBASE ", kTagBase, 0 },
	{ "<!--#QzVAR ", kTagValue, 12 },
};
constexpr SimpleTag kPlainTags[] = {
	{ "<!--QzSCRIPT/", kTagAction, 0 },
	{ "<!--QzACTION/", kTagAction, 0 },
	{ "<!--QzINCLUDE ", kTagInclude, 0 },
	{ "<!--QzTEXT ", kTagValue, 4 },
	{ "<!--QzHTMLVAR ", kTagValue, 5 },
	{ "<!--QzHTML ", kTagValue, 3 },
	{ "<!--QzEVAL ", kTagValue, 10 },
	{ "<!--QzBASE ", kTagBase, 0 },
	{ "<!--QzVAR ", kTagValue, 2 },
};

// The end of a dollar form's argument from after its "(": the index of the closing ")",
// or -1. Parentheses nest; inside a quoted part they do not count, and \" is a quote.
int32_t FindDollarArgumentEnd(const UniChar* inText, int32_t inCount, int32_t inFrom)
{
	int32_t level = 1;
	bool quoted = false;
	for (int32_t i = inFrom; i < inCount; ++i) {
		UniChar c = inText[i];
		if (quoted) {
			if (c == '\\' && i + 1 < inCount && inText[i + 1] == '"')
				++i;
			else if (c == '"')
				quoted = false;
		} else if (c == '"') {
			quoted = true;
		} else if (c == '(') {
			++level;
		} else if (c == ')' && --level == 0) {
			return i;
		}
	}
	return -1;
}

VString UnterminatedMessage(const char* inWhat)
{
	VString message = GetTagMessage(872, 13);
	(void)message.ExchangeAll(VString("%1"), VString(inWhat));
	return message;
}

// The simple tag whose prefix is at inText (a '<' or '$' with at least the quick test
// passed); fPrefix null when none.
SimpleTag MatchSimpleTag(const UniChar* at, int32_t left)
{
	if (at[0] == '$') {
		if (MatchesTagPrefix(at, left, "$QzTEXT("))
			return { "$QzTEXT(", kTagValue, 4 };
		if (MatchesTagPrefix(at, left, "$QzHTML("))
			return { "$QzHTML(", kTagValue, 3 };
		if (MatchesTagPrefix(at, left, "$QzEVAL("))
			return { "$QzEVAL(", kTagValue, 10 };
		return { nullptr, kTagValue, 0 };
	}
	// Every simple tag starts "Qz" after the "<!--" (and the "#"); the letter after it
	// picks the candidates worth comparing.
	const int32_t name = at[4] == '#' ? 5 : 4;
	if (left < name + 3 || FoldASCII(at[name]) != 'Q' || FoldASCII(at[name + 1]) != 'Z')
		return { nullptr, kTagValue, 0 };
	const uint32_t letter = FoldASCII(at[name + 2]);
	if (at[4] == '#') {
		for (const SimpleTag& candidate : kHashTags)
			if (uint32_t(uint8_t(candidate.fPrefix[name + 2])) == letter && MatchesTagPrefix(at, left, candidate.fPrefix))
				return candidate;
		if (left > 11 && MatchesTagPrefix(at, left, "<!--#QzCODE") && (at[11] == ' ' || at[11] == '\n' || at[11] == '\r'))
			return { "<!--#QzCODE ", kTagCode, 0 };
	} else if (at[4] == 'Q' || at[4] == 'q') {
		for (const SimpleTag& candidate : kPlainTags)
			if (uint32_t(uint8_t(candidate.fPrefix[name + 2])) == letter && MatchesTagPrefix(at, left, candidate.fPrefix))
				return candidate;
	}
	return { nullptr, kTagValue, 0 };
}

// Ends what a tag wrote after the start mark at inMark: no marks inside, none at all for
// nothing written.
void CloseFinalRun(VString& ioOutput, VIndex inMark)
{
	RemoveFinalMarks(ioOutput, inMark + 1);
	if (ioOutput.GetLength() == inMark + 1)
		ioOutput.Truncate(inMark);
	else
		ioOutput.AppendUniChar(kFinalEnd);
}

// The quick test: a '<' that opens no comment, a '$' that starts no dollar form.
bool CannotStartSimpleTag(const UniChar* at, int32_t left, bool inDollars)
{
	return at[0] == '$' ? (!inDollars || left < 4 || at[1] != 'Q' || at[2] != 'z') : (left < 6 || at[1] != '!' || at[2] != '-' || at[3] != '-');
}

} // namespace

VError VQzTagsParser::ExecuteSimpleTags(const UniChar* inText, int32_t inCount, VString& ioOutput, int32_t inDepth)
{
	int32_t cursor = 0;
	const bool dollars = fDollarForms && fPassCounter == 1;
	for (int32_t p = 0; p < inCount; ++p) {
		UniChar c = inText[p];
		if (c == kFinalStart) {
			// What a tag wrote in an earlier pass is not scanned again.
			int32_t level = 1;
			while (level > 0 && ++p < inCount)
				level += inText[p] == kFinalStart ? 1 : inText[p] == kFinalEnd ? -1 : 0;
			continue;
		}
		if (c != '$' && c != '<')
			continue;
		const UniChar* at = inText + p;
		int32_t left = inCount - p;
		// Most '<' open elements, not tags: they are passed before anything is made.
		if (CannotStartSimpleTag(at, left, dollars))
			continue;
		int32_t consumed = 0;
		int32_t argumentStart = 0;
		VString argument;
		bool failed = false;
		const SimpleTag matched = MatchSimpleTag(at, left);
		if (!matched.fPrefix)
			continue;
		const SimpleTag* tag = &matched;
		if (c == '$') {
			int32_t end = FindDollarArgumentEnd(inText, inCount, p + 8);
			if (end < 0) {
				ioOutput.AppendCString("ERROR: ");
				ioOutput.AppendString(UnterminatedMessage("')'"));
				failed = true;
			} else {
				consumed = end + 1 - p;
				argument.AppendUniChars(inText + p + 8, end - (p + 8));
			}
		} else {
			int32_t prefixLength = int32_t(std::strlen(tag->fPrefix));
			argumentStart = tag->fKind == kTagAction ? prefixLength - 1 : prefixLength;
			int32_t close = FindTagClose(inText, inCount, p + argumentStart);
			if (close < 0) {
				VString prefix;
				prefix.AppendCString(tag->fPrefix + 1);
				ioOutput.AppendCString("&lt;");
				EscapeForHTML(prefix.GetCPointer(), prefix.GetLength(), ioOutput, true);
				ioOutput.AppendCString(" ... : ");
				ioOutput.AppendString(UnterminatedMessage("--&gt;"));
				failed = true;
			} else {
				consumed = close + 3 - p;
				argument = TrimmedArgument(inText, p + argumentStart, close);
			}
		}
		// A tag at p.
		AppendRun(ioOutput, inText, cursor, p);
		if (failed || argument.IsEmpty()) {
			cursor = failed ? p : p + consumed;
			AppendRun(ioOutput, inText, cursor, inCount);
			return vGetLastError();
		}
		switch (tag->fKind) {
			case kTagValue:
				WriteFinalTagValue(argument, GetTokenizedFormula(argument), tag->fCode, ioOutput);
				break;
			case kTagAction: {
				// What the tag writes is final: marked so that later passes leave it.
				VIndex mark = ioOutput.GetLength();
				ioOutput.AppendUniChar(kFinalStart);
				VString text;
				text.AppendUniChars(inText + p + 4, p + consumed - 3 - (p + 4));
				(void)RunActionTag(text, ioOutput);
				CloseFinalRun(ioOutput, mark);
				fReprocess = true;
				break;
			}
			case kTagInclude:
				fReprocess = IncludePage(argument, ioOutput, inDepth);
				break;
			case kTagBase:
				fReprocess = SetBaseFolder(argument);
				break;
			case kTagCode:
				RunCodeTag(argument);
				break;
		}
		if (VError err = GetTagError(); err != VE_OK)
			return err;
		cursor = p + consumed;
		p = cursor - 1;
	}
	AppendRun(ioOutput, inText, cursor, inCount);
	return vGetLastError();
}

void VQzTagsParser::ReportUnterminatedTag(const UniChar* inText, int32_t inCount, int32_t inIndex, VString& ioOutput) const
{
	if (inIndex < 0 || inIndex >= inCount)
		return;
	int32_t count = std::min<int32_t>(16, inCount - inIndex);
	VIndex before = ioOutput.GetLength();
	EscapeForHTML(inText + inIndex, count, ioOutput, true);
	if (ioOutput.GetLength() == before)
		return;
	VString message = GetTagMessage(872, 14);
	VIndex percent = message.FindUniChar('%');
	if (percent > 0)
		message.Replace(VString("--&gt;"), percent, percent < message.GetLength() ? 2 : 1);
	ioOutput.AppendCString(" : ");
	ioOutput.AppendString(message);
}

void VQzTagsParser::WriteFinalTagValue(const VString& inArgument, MemHandle inFormula, int32_t inTagCode, VString& ioOutput)
{
	// What the tag writes is final: marked so that later passes leave it.
	VIndex mark = ioOutput.GetLength();
	ioOutput.AppendUniChar(kFinalStart);
	WriteTagValueOfFormula(inArgument, inFormula, inTagCode, ioOutput);
	CloseFinalRun(ioOutput, mark);
	fReprocess = true;
}

bool VQzTagsParser::ScanValueBody(const UniChar* inText, int32_t inCount, std::vector<ValueBodyPart>& outParts)
{
	outParts.clear();
	const bool dollars = fDollarForms && fPassCounter == 1;
	int32_t cursor = 0;
	for (int32_t p = 0; p < inCount; ++p) {
		const UniChar c = inText[p];
		if (c == kFinalStart || c == kFinalEnd)
			return false;
		if (c != '$' && c != '<')
			continue;
		const UniChar* at = inText + p;
		const int32_t left = inCount - p;
		if (CannotStartSimpleTag(at, left, dollars))
			continue;
		const SimpleTag tag = MatchSimpleTag(at, left);
		if (!tag.fPrefix)
			continue;
		// Dollar forms, other tags, unterminated ones and empty arguments: ExecuteSimpleTags.
		if (c == '$' || tag.fKind != kTagValue)
			return false;
		const int32_t argumentStart = p + int32_t(std::strlen(tag.fPrefix));
		const int32_t close = FindTagClose(inText, inCount, argumentStart);
		if (close < 0)
			return false;
		VString argument = TrimmedArgument(inText, argumentStart, close);
		if (argument.IsEmpty())
			return false;
		MemHandle formula = GetTokenizedFormula(argument);
		outParts.push_back({ cursor, p, tag.fCode, std::move(argument), formula });
		cursor = close + 3;
		p = cursor - 1;
	}
	outParts.push_back({ cursor, inCount, -1, VString(), nullptr });
	return true;
}

VError VQzTagsParser::RunValueBody(const UniChar* inText, const std::vector<ValueBodyPart>& inParts, VString& ioOutput)
{
	for (const ValueBodyPart& part : inParts) {
		AppendRun(ioOutput, inText, part.fTextStart, part.fTextEnd);
		if (part.fTagCode < 0)
			break;
		WriteFinalTagValue(part.fArgument, part.fFormula, part.fTagCode, ioOutput);
		if (VError err = GetTagError(); err != VE_OK)
			return err;
	}
	return vGetLastError();
}
