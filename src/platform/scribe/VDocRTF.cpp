/*
 * Converts RTF to a VDocParagraph and back, and by way of that paragraph RTF to span text and
 * back. Reading is one pass: Read walks the characters, ReadControl splits off the controls, Apply
 * changes the state of the current group, and the text let through is gathered by style and
 * appended to the paragraph. A group's state is saved at its opening brace and restored at its
 * closing one; the tables and the skip count belong to the whole reader. Writing builds the runs
 * first, to learn which fonts and colours they use, then puts the tables before them.
 */
#include "platform/scribe/VDocRTF.h"

#include "platform/scribe/VDocHTMLParserSerializer.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

using ulmo::sLONG;
using ulmo::VColor;
using ulmo::VString;

namespace {

// Windows-1252 characters 0x80 to 0x9F (0 where the code page has none).
constexpr char16_t kWindows1252High[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
	0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };

// Only 0x80 to 0x9F need the table, as the other bytes have the same number in Unicode. Byte 0x93
// takes entry 19, U+201C; a byte the code page leaves open, such as 0x81, becomes a question mark.
char16_t FromWindows1252(unsigned inByte)
{
	if (inByte >= 0x80 && inByte < 0xA0)
		return kWindows1252High[inByte - 0x80] ? kWindows1252High[inByte - 0x80] : u'?';
	return char16_t(inByte);
}

// Groups nest at most this deep; deeper ones are read as flat text.
constexpr int kMaxDepth = 200;

enum class Destination { kText, kFontTable, kColorTable, kSkip };

struct ReaderState {
	VDocCharacterStyle fStyle;
	Destination fDestination = Destination::kText;
	int fUnicodeSkip = 1;
};

// Reads one text once: the position, tables and pending text are kept in the object and nothing
// resets them.
class RTFReader {
public:
	RTFReader(std::u16string_view inText, VDocParagraph& outParagraph)
		: fText(inText)
		, fParagraph(outParagraph)
	{}

	void Read()
	{
		std::vector<ReaderState> stack;
		ReaderState state;
		while (fAt < fText.size()) {
			char16_t c = fText[fAt++];
			if (c == u'{') {
				if (stack.size() < kMaxDepth)
					stack.push_back(state);
				// Holds for the one token after the brace: the next character takes the flag and
				// clears it.
				fGroupStart = true;
				continue;
			}
			if (c == u'}') {
				// Must come before the state is restored: a name not ended by a semicolon is
				// stored only while the state still says font table.
				EndFontName(state);
				// A closing brace with no group open ends the reading, and what follows it is
				// dropped.
				if (stack.empty())
					break;
				state = stack.back();
				stack.pop_back();
				fGroupStart = false;
				continue;
			}
			const bool groupStart = fGroupStart;
			fGroupStart = false;
			// Bare line breaks only lay out the RTF source; paragraphs come from "\par", "\line"
			// or a backslash before a line break.
			if (c == u'\r' || c == u'\n')
				continue;
			if (c == u'\\') {
				ReadControl(state, groupStart);
				continue;
			}
			AddChar(state, c);
		}
		Flush();
	}

private:
	// Starts at the character after the backslash. A character that is no letter is a whole
	// control by itself; letters form a word, with an optional signed number and one closing
	// space.
	void ReadControl(ReaderState& ioState, bool inGroupStart)
	{
		if (fAt >= fText.size())
			return;
		char16_t c = fText[fAt];
		if (!IsLetter(c)) {
			++fAt;
			switch (c) {
			case u'\\': case u'{': case u'}': AddChar(ioState, c); break;
			case u'~': AddChar(ioState, 0x00A0); break;
			case u'_': AddChar(ioState, 0x2011); break;
			// For a backslash before CR LF, the CR gives the paragraph end and Read then drops the
			// LF as a bare line break, so only one paragraph ends.
			case u'\r': case u'\n': AddChar(ioState, u'\r'); break;
			// Skips to the end of the group, where the closing brace brings the outer destination
			// back.
			case u'*': ioState.fDestination = Destination::kSkip; break;
			case u'\'': {
				unsigned byte = 0;
				int digits = 0;
				// Takes up to two hex digits: "\'e9" gives 14 * 16 + 9 = 233, which is é. With no
				// digit at all nothing is added.
				while (digits < 2 && fAt < fText.size() && HexValue(fText[fAt]) >= 0) {
					byte = byte * 16 + unsigned(HexValue(fText[fAt++]));
					++digits;
				}
				if (digits > 0)
					AddEncoded(ioState, FromWindows1252(byte));
				break;
			}
			default: break;
			}
			return;
		}
		std::string word;
		while (fAt < fText.size() && IsLetter(fText[fAt]) && word.size() < 32)
			word += char(fText[fAt++]);
		bool hasParameter = false;
		long parameter = 0;
		bool negative = false;
		if (fAt < fText.size() && fText[fAt] == u'-') {
			negative = true;
			++fAt;
		}
		while (fAt < fText.size() && fText[fAt] >= u'0' && fText[fAt] <= u'9') {
			hasParameter = true;
			// Stops growing at nine digits, so the number fits even a 32-bit long; further digits
			// are consumed and ignored.
			if (parameter < 100000000)
				parameter = parameter * 10 + (fText[fAt] - u'0');
			++fAt;
		}
		if (negative)
			parameter = -parameter;
		// One space ends the control and belongs to it. A second one is text: "\b  x" yields a
		// space and the x.
		if (fAt < fText.size() && fText[fAt] == u' ')
			++fAt;
		Apply(ioState, word, hasParameter, parameter, inGroupStart);
	}

	// The order of the tests matters. Destination words come first, then the words of the tables,
	// then the skipped destinations, and only then the words for text. So "\f1" begins an entry
	// inside the font table but chooses a font in the text. Unknown words change nothing.
	void Apply(ReaderState& ioState, const std::string& inWord, bool inHasParameter, long inParameter, bool inGroupStart)
	{
		// "\b" and "\b1" switch on, "\b0" switches off.
		const bool on = !inHasParameter || inParameter != 0;
		if (inWord == "fonttbl") {
			ioState.fDestination = Destination::kFontTable;
		} else if (inWord == "colortbl") {
			ioState.fDestination = Destination::kColorTable;
			fColors.clear();
			fRed = fGreen = fBlue = 0;
			fColorSet = false;
		} else if (inWord == "stylesheet" || inWord == "info" || inWord == "pict" || inWord == "fldinst" || inWord == "header" || inWord == "footer"
			|| inWord == "footnote" || inWord == "object" || inWord == "themedata" || inWord == "colorschememapping" || inWord == "listtable"
			|| inWord == "listoverridetable" || inWord == "generator" || (inGroupStart && inWord == "latentstyles")) {
			ioState.fDestination = Destination::kSkip;
		} else if (ioState.fDestination == Destination::kFontTable) {
			if (inWord == "f") {
				// Stores the previous entry first, in case no semicolon ended it.
				EndFontName(ioState);
				fFontIndex = inParameter;
				fFontName.clear();
				fInFontName = true;
			}
		} else if (ioState.fDestination == Destination::kColorTable) {
			if (inWord == "red")
				fRed = int(inParameter), fColorSet = true;
			else if (inWord == "green")
				fGreen = int(inParameter), fColorSet = true;
			else if (inWord == "blue")
				fBlue = int(inParameter), fColorSet = true;
		} else if (ioState.fDestination == Destination::kSkip) {
			return;
		} else if (inWord == "par" || inWord == "line") {
			AddChar(ioState, u'\r');
		} else if (inWord == "tab") {
			AddChar(ioState, u'\t');
		} else if (inWord == "u" && inHasParameter) {
			// The number is a signed 16-bit one, so codes above 0x7FFF come negative: -3913 +
			// 65536 = 61623, or 0xF0B7.
			long code = inParameter < 0 ? inParameter + 65536 : inParameter;
			fSkip = 0;
			if (code >= 0 && code <= 0xFFFF)
				AddEncoded(ioState, char16_t(code));
			fSkip = ioState.fUnicodeSkip;
		} else if (inWord == "uc" && inHasParameter) {
			ioState.fUnicodeSkip = int(inParameter < 0 ? 0 : (inParameter > 10 ? 10 : inParameter));
		} else if (inWord == "plain") {
			ioState.fStyle = VDocCharacterStyle();
		} else if (inWord == "b") {
			ioState.fStyle.fBold = on;
		} else if (inWord == "i") {
			ioState.fStyle.fItalic = on;
		} else if (inWord == "ul") {
			ioState.fStyle.fUnderline = on;
		} else if (inWord == "ulnone") {
			ioState.fStyle.fUnderline = false;
		} else if (inWord == "strike") {
			ioState.fStyle.fStrikeout = on;
		} else if (inWord == "f" && inHasParameter) {
			// A number missing from the font table leaves the font name as it was.
			auto font = fFonts.find(inParameter);
			if (font != fFonts.end())
				ioState.fStyle.fFontName = font->second;
		} else if (inWord == "fs" && inHasParameter && inParameter > 0) {
			// RTF counts in half points: "\fs25" is 12.5 points.
			ioState.fStyle.fFontSize = double(inParameter) / 2;
		} else if (inWord == "cf" && inHasParameter) {
			SetColor(ioState.fStyle.fColor, inParameter);
		} else if ((inWord == "cb" || inWord == "chcbpat" || inWord == "highlight") && inHasParameter) {
			SetColor(ioState.fStyle.fBackColor, inParameter);
		}
	}

	// An index past the table or an entry without components also clears the colour, so the text
	// falls back to having none instead of keeping the previous one.
	void SetColor(std::optional<VColor>& outColor, long inIndex)
	{
		// Index 0 is the automatic colour: no colour of its own.
		if (inIndex > 0 && size_t(inIndex) < fColors.size() && fColors[size_t(inIndex)])
			outColor = *fColors[size_t(inIndex)];
		else
			outColor.reset();
	}

	void AddChar(ReaderState& ioState, char16_t inChar)
	{
		if (ioState.fDestination == Destination::kColorTable) {
			if (inChar == u';') {
				// A semicolon ends an entry, and its place in the list is its index. In
				// "{\colortbl;\red255;}" the first semicolon makes the empty entry 0 and the
				// second makes red entry 1. The flag tells an empty entry from a black one.
				fColors.push_back(fColorSet ? std::optional<VColor>(VColor{ uint8_t(fRed), uint8_t(fGreen), uint8_t(fBlue), 255 }) : std::nullopt);
				fRed = fGreen = fBlue = 0;
				fColorSet = false;
			}
			return;
		}
		if (ioState.fDestination == Destination::kFontTable) {
			if (!fInFontName)
				return;
			if (inChar == u';')
				EndFontName(ioState);
			else
				fFontName += inChar;
			return;
		}
		if (fSkip > 0) {
			// Tabs, paragraph ends and escaped braces pass here too, so one of them counts as a
			// replacement character just like a letter.
			--fSkip;
			return;
		}
		if (ioState.fDestination != Destination::kText)
			return;
		Emit(ioState, inChar);
	}

	// A character given by code (after "\u" or "\'"): it does not count in the skip after "\u".
	void AddEncoded(ReaderState& ioState, char16_t inChar)
	{
		if (ioState.fDestination == Destination::kFontTable || ioState.fDestination == Destination::kColorTable) {
			AddChar(ioState, inChar);
			return;
		}
		if (fSkip > 0) {
			// A "\'hh" right after "\uN" is its replacement.
			--fSkip;
			return;
		}
		if (ioState.fDestination == Destination::kText)
			Emit(ioState, inChar);
	}

	// Gathers characters as long as the style stays equal, so the paragraph gets whole stretches
	// instead of single characters. Text of the old style has to be flushed before the new style
	// is noted.
	void Emit(const ReaderState& inState, char16_t inChar)
	{
		if (!fPending.empty() && !(fPendingStyle == inState.fStyle))
			Flush();
		fPendingStyle = inState.fStyle;
		fPending += inChar;
	}

	void Flush()
	{
		if (fPending.empty())
			return;
		fParagraph.AppendText(VString(std::u16string_view(fPending)), fPendingStyle);
		fPending.clear();
	}

	// Called at a semicolon, at the next "\f" and at a closing brace. The first of them stores the
	// name and clears the flag, so for "{\f0 Arial;}" the brace does nothing more.
	void EndFontName(const ReaderState& inState)
	{
		if (!fInFontName || inState.fDestination != Destination::kFontTable)
			return;
		fInFontName = false;
		std::u16string name = fFontName;
		while (!name.empty() && name.back() == u' ')
			name.pop_back();
		fFonts[fFontIndex] = VString(std::u16string_view(name));
	}

	static bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
	static int HexValue(char16_t c)
	{
		if (c >= u'0' && c <= u'9') return c - u'0';
		if (c >= u'a' && c <= u'f') return c - u'a' + 10;
		if (c >= u'A' && c <= u'F') return c - u'A' + 10;
		return -1;
	}

	// A view only: the text must outlive the reader.
	std::u16string_view fText;
	size_t fAt = 0;
	VDocParagraph& fParagraph;
	bool fGroupStart = false;
	int fSkip = 0;
	std::map<long, VString> fFonts;
	long fFontIndex = 0;
	std::u16string fFontName;
	bool fInFontName = false;
	// By index of the colour table; an entry without a value stands for the automatic colour.
	std::vector<std::optional<VColor>> fColors;
	int fRed = 0, fGreen = 0, fBlue = 0;
	bool fColorSet = false;
	std::u16string fPending;
	VDocCharacterStyle fPendingStyle;
};

void AppendASCII(std::u16string& ioOut, const std::string& inText)
{
	for (char c : inText)
		ioOut += char16_t(static_cast<unsigned char>(c));
}

void AppendRTFText(std::u16string& ioOut, std::u16string_view inText)
{
	for (char16_t c : inText) {
		if (c == u'\\' || c == u'{' || c == u'}') {
			ioOut += u'\\';
			ioOut += c;
		} else if (c == u'\r') {
			ioOut += u"\\par\n";
		} else if (c == u'\t') {
			ioOut += u"\\tab ";
		} else if (c >= 0x20 && c < 0x80) {
			ioOut += c;
		} else {
			// Signed 16-bit, then the one replacement character \uc1 asks for.
			AppendASCII(ioOut, "\\u" + std::to_string(int(int16_t(c))) + "?");
		}
	}
}

} // namespace

bool VDocRTF::IsRTF(const VString& inText)
{
	return inText.View().starts_with(u"{\\rtf");
}

bool VDocRTF::ReadRTF(const VString& inRTF, VDocParagraph& outParagraph)
{
	// Done before the test, so a text that is not RTF leaves an empty paragraph and not the old
	// one.
	outParagraph.SetText(VString());
	if (!IsRTF(inRTF))
		return false;
	RTFReader(inRTF.View(), outParagraph).Read();
	return true;
}

// Only text and attributes are written; of a run that stands for a span reference, the characters
// it shows remain.
void VDocRTF::WriteRTF(const VDocParagraph& inParagraph, VString& outRTF)
{
	std::vector<VString> fonts;
	std::vector<VColor> colors;
	auto fontIndex = [&fonts](const VString& inName) {
		for (size_t i = 0; i < fonts.size(); ++i)
			if (fonts[i] == inName)
				return int(i);
		fonts.push_back(inName);
		return int(fonts.size() - 1);
	};
	// Numbers begin at 1, because index 0 is the empty first entry written as "{\colortbl;".
	auto colorIndex = [&colors](const VColor& inColor) {
		for (size_t i = 0; i < colors.size(); ++i)
			if (colors[i] == inColor)
				return int(i + 1);
		colors.push_back(inColor);
		return int(colors.size());
	};
	std::u16string body;
	const std::u16string_view text = inParagraph.GetText().View();
	sLONG at = 0;
	// A group for each stretch keeps its style from reaching the next. Attributes not set are left
	// out, which differs from "\b0", an explicit not bold.
	auto writeRun = [&](sLONG inStart, sLONG inEnd, const VDocCharacterStyle& inStyle) {
		std::string controls;
		if (inStyle.fFontName)
			controls += "\\f" + std::to_string(fontIndex(*inStyle.fFontName));
		if (inStyle.fFontSize)
			controls += "\\fs" + std::to_string(long(std::lround(*inStyle.fFontSize * 2)));
		if (inStyle.fBold)
			controls += *inStyle.fBold ? "\\b" : "\\b0";
		if (inStyle.fItalic)
			controls += *inStyle.fItalic ? "\\i" : "\\i0";
		if (inStyle.fUnderline)
			controls += *inStyle.fUnderline ? "\\ul" : "\\ulnone";
		if (inStyle.fStrikeout)
			controls += *inStyle.fStrikeout ? "\\strike" : "\\strike0";
		if (inStyle.fColor)
			controls += "\\cf" + std::to_string(colorIndex(*inStyle.fColor));
		if (inStyle.fBackColor)
			controls += "\\chcbpat" + std::to_string(colorIndex(*inStyle.fBackColor));
		body += u'{';
		// The space keeps text from joining the last control: without it, "\fs24" before the text
		// "1" would read as "\fs241".
		if (!controls.empty())
			AppendASCII(body, controls + " ");
		AppendRTFText(body, text.substr(size_t(inStart), size_t(inEnd - inStart)));
		body += u'}';
	};
	// Stretches between runs, and the text after the last one, have no style but must be written
	// too.
	for (const VDocStyleRun& run : inParagraph.GetRuns()) {
		if (at < run.fStart)
			writeRun(at, run.fStart, VDocCharacterStyle());
		writeRun(run.fStart, run.fEnd, run.fStyle);
		at = run.fEnd;
	}
	if (size_t(at) < text.size())
		writeRun(at, sLONG(text.size()), VDocCharacterStyle());

	std::u16string out = u"{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0";
	if (!fonts.empty()) {
		out += u"{\\fonttbl";
		for (size_t i = 0; i < fonts.size(); ++i) {
			AppendASCII(out, "{\\f" + std::to_string(i) + "\\fnil ");
			AppendRTFText(out, fonts[i].View());
			out += u";}";
		}
		out += u'}';
	}
	if (!colors.empty()) {
		out += u"{\\colortbl;";
		for (const VColor& color : colors)
			AppendASCII(out, "\\red" + std::to_string(color.fRed) + "\\green" + std::to_string(color.fGreen) + "\\blue" + std::to_string(color.fBlue) + ";");
		out += u'}';
	}
	out += u"\n\\pard\\plain ";
	out += body;
	out += u'}';
	outRTF = VString(std::u16string_view(out));
}

void ConvertRTFToSpanText(VString& ioText)
{
	if (!VDocRTF::IsRTF(ioText))
		return;
	// The reading cannot fail here, as the beginning was tested above.
	VDocParagraph paragraph;
	(void)VDocRTF::ReadRTF(ioText, paragraph);
	VDocHTMLParserSerializer::SerializeSpanText(paragraph, ioText);
}

void ConvertSpanTextToRTF(VString& ioText)
{
	if (VDocRTF::IsRTF(ioText))
		return;
	VDocParagraph paragraph;
	(void)VDocHTMLParserSerializer::ParseSpanText(ioText, paragraph);
	VDocRTF::WriteRTF(paragraph, ioText);
}
