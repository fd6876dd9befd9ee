// Checks of the shipped grammar "gram.qzsyntax" and of the English string lists that go with
// it: every registered command number has a well-formed line, names follow the language's
// style, theme numbers are named, and a sample of signatures matches what each command takes.

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Loads the grammar file and the English string lists from the share directory and checks them
// line by line. A raw line goes through ReadGrammarLine, which cuts out name, result, theme and
// parameter text; SignatureParser turns that text into a SigNode tree, and TopLevelSlots flattens
// the tree into the parameters that SlotMatches compares with the sample table. GrammarLines and
// EnglishStringLists read their file at first use and keep the result for the later tests.
// Throughout, the line at index i belongs to command i + 1.
std::string ShareDir()
{
	const char* env = std::getenv("QZ_SHARE_DIR");
	// A variable that is set but empty counts as unset, and the directory built into the test is
	// used.
	return env && *env ? env : QZ_SOURCE_SHARE_DIR;
}

// Opened in binary so that CR and LF arrive unchanged for SplitLines. A file that cannot be opened
// gives an empty string, which the tests meet as a grammar without lines; the line count assertion
// catches that.
std::string ReadFile(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// Lines of the grammar: CR, LF and CRLF all end a line, and empty lines keep their place so
// that line N stays command N.
std::vector<std::string> SplitLines(const std::string& text)
{
	std::vector<std::string> lines;
	std::string current;
	for (size_t i = 0; i < text.size(); ++i) {
		char c = text[i];
		// An empty line is pushed too, otherwise the numbers of the commands after it would shift.
		// "a\r\r\nb" gives "a", "" and "b".
		if (c == '\r' || c == '\n') {
			lines.push_back(current);
			current.clear();
			// Steps over the LF of a CRLF pair, which would otherwise count as a second, empty
			// line.
			if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
				++i;
		} else {
			current += c;
		}
	}
	// Keeps a last line that has no line end. A text that does end in a line end gets no extra
	// empty line.
	if (!current.empty())
		lines.push_back(current);
	return lines;
}

std::string Trim(std::string_view s)
{
	size_t b = 0, e = s.size();
	// The cast is required: std::isspace is undefined for negative values, which a plain char
	// holds for bytes above 0x7f where char is signed.
	while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
		++b;
	while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
		--e;
	return std::string(s.substr(b, e - b));
}

std::string Lower(std::string s)
{
	std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
	return s;
}

// ---- Parameter lists ------------------------------------------------------------------

struct SigNode {
	// Seq holds parameters separated by ";", Alt the choices separated by "|", and Rep the content
	// of "{ }" as its single part. Parentheses get no kind of their own, since they only shape the
	// tree.
	enum Kind {
		Item,
		Seq,
		Alt,
		Rep
	} kind = Item;
	std::string letter; // Item: the letter or operator
	// The parser sets this on an Item alone; whether a larger node may be left out is worked out
	// by CanBeOmitted.
	bool optional = false;
	// Empty for an Item. A Seq or Alt from the parser has at least two parts, except the empty Seq
	// that stands for an empty list.
	std::vector<SigNode> parts;
};

// Letters and operators that a parameter list may hold.
bool IsItem(std::string_view t)
{
	// Separators, brackets and the two quote marks are not in the set, so one of them found where
	// a parameter should start makes the parse fail.
	static const std::set<std::string_view> items = {
		"X", "L", "l", "R", "a", "S", "A", "D", "B", "T", "o", "U", "e", "E", "j", "p", "V", "v", "$",
		"C", "Y", "y", "F", "f", "W", "Z", "u", "*", ">", "<", ">=", "<=", "#", "&", "!", "=", "+-",
		"+", "><", "%"
	};
	return items.count(t) != 0;
}

// Recursive descent over the list grammar: "|" binds tighter than ";", "( )" groups,
// "{ }" repeats, "'" marks an item optional and a double quote clears its second mark.
class SignatureParser {
public:
	// Splits the text into tokens and drops blanks, so "L'" and "L '" read the same. Characters
	// are not checked here; an unknown one becomes a token that ParseItem later refuses.
	explicit SignatureParser(std::string_view text)
	{
		for (size_t i = 0; i < text.size();) {
			char c = text[i];
			if (std::isspace(static_cast<unsigned char>(c))) {
				++i;
				continue;
			}
			// Two-character operators are tried first, or ">=" would be split into ">" and "=". At
			// the last character substr yields one character and none of the comparisons match.
			std::string_view two = text.substr(i, 2);
			if (two == ">=" || two == "<=" || two == "><" || two == "+-") {
				fTokens.emplace_back(two);
				i += 2;
			} else {
				fTokens.emplace_back(1, c);
				++i;
			}
		}
	}

	// Succeeds only if the whole text is used up: "a b" parses "a", stops at token 1 of 2 and
	// gives nullopt. An empty list is valid and gives a Seq without parts. The position is not
	// reset, so a parser object serves for one call.
	std::optional<SigNode> Parse()
	{
		if (fTokens.empty())
			return SigNode{ SigNode::Seq, "", false, {} };
		std::optional<SigNode> list = ParseList();
		if (!list || fPos != fTokens.size())
			return std::nullopt;
		return list;
	}

private:
	// The pointer leads into fTokens, which does not change after construction, so it stays valid
	// while fPos moves on.
	const std::string* Peek() const { return fPos < fTokens.size() ? &fTokens[fPos] : nullptr; }

	// Top rule, also used for the content of brackets. After a ";" another parameter must follow,
	// which is why "a ;" and "a ;; L" fail.
	std::optional<SigNode> ParseList()
	{
		SigNode seq{ SigNode::Seq, "", false, {} };
		for (;;) {
			std::optional<SigNode> alt = ParseAlternatives();
			if (!alt)
				return std::nullopt;
			seq.parts.push_back(std::move(*alt));
			if (!Peek() || *Peek() != ";")
				break;
			++fPos;
		}
		// A single parameter is returned without a Seq around it, so callers have to handle a bare
		// Item, Alt or Rep at the top of the tree.
		if (seq.parts.size() == 1)
			return std::move(seq.parts[0]);
		return seq;
	}

	// Called for each parameter of a list, which makes "|" bind tighter: "( * ; a ) | Y ; L"
	// becomes a Seq of two parts, an Alt and the Item L. As in ParseList, a single choice is
	// returned bare.
	std::optional<SigNode> ParseAlternatives()
	{
		SigNode alt{ SigNode::Alt, "", false, {} };
		for (;;) {
			std::optional<SigNode> item = ParseItem();
			if (!item)
				return std::nullopt;
			alt.parts.push_back(std::move(*item));
			if (!Peek() || *Peek() != "|")
				break;
			++fPos;
		}
		if (alt.parts.size() == 1)
			return std::move(alt.parts[0]);
		return alt;
	}

	std::optional<SigNode> ParseItem()
	{
		const std::string* t = Peek();
		if (!t)
			return std::nullopt;
		if (*t == "(" || *t == "{") {
			// Remembered now because the closing token must match the opening one: "( a }" fails.
			bool repeat = *t == "{";
			// Brackets of both sorts share the limit of ten levels, which bounds the recursion.
			// The failing paths leave the depth raised, which has no effect because a failure ends
			// the whole parse.
			if (++fDepth > 10)
				return std::nullopt;
			++fPos;
			std::optional<SigNode> inner = ParseList();
			if (!inner || !Peek() || *Peek() != (repeat ? "}" : ")"))
				return std::nullopt;
			++fPos;
			--fDepth;
			// A group vanishes into its content, so "( a )" equals "a". It takes no optional mark:
			// in "( a )'" the mark is left over and the parse fails.
			if (!repeat)
				return inner;
			SigNode rep{ SigNode::Rep, "", false, {} };
			rep.parts.push_back(std::move(*inner));
			return rep;
		}
		if (!IsItem(*t))
			return std::nullopt;
		SigNode item{ SigNode::Item, *t, false, {} };
		++fPos;
		// The marks are accepted in this order, each at most once. A double quote is consumed
		// without leaving a trace in the tree.
		if (Peek() && *Peek() == "'") {
			item.optional = true;
			++fPos;
		}
		if (Peek() && *Peek() == "\"")
			++fPos;
		return item;
	}

	std::vector<std::string> fTokens;
	// Moves forward only; the grammar needs no going back, because one token decides which rule
	// applies.
	size_t fPos = 0;
	int fDepth = 0;
};

// Whether every parameter of the node may be left out.
bool CanBeOmitted(const SigNode& node)
{
	switch (node.kind) {
		case SigNode::Item:
			// X and Z count as omissible even without the optional mark.
			return node.optional || node.letter == "X" || node.letter == "Z";
		case SigNode::Rep:
			// A repetition may occur zero times, whatever it contains.
			return true;
		case SigNode::Alt:
			// One omissible choice is enough here, while a sequence needs all its parts to be
			// omissible: "X | ( L ; a' ) | o" may be left out because of X, "f' ; L" may not
			// because of L.
			return std::any_of(node.parts.begin(), node.parts.end(), CanBeOmitted);
		case SigNode::Seq:
			return std::all_of(node.parts.begin(), node.parts.end(), CanBeOmitted);
	}
	return false;
}

// Follows the first part downwards to the leftmost parameter, through groups and repetitions. The
// result points into the tree passed in and is null for an empty list.
const SigNode* FirstItem(const SigNode& node)
{
	if (node.kind == SigNode::Item)
		return &node;
	return node.parts.empty() ? nullptr : FirstItem(node.parts[0]);
}

// ---- Grammar lines --------------------------------------------------------------------

struct GrammarLine {
	bool isCommand = false;
	char result = 0; // 0: no result
	// Empty when the line has no name or one that starts with "@".
	std::string name;
	// Stays 0 when no number follows the first colon, so the tests can tell a missing theme by it.
	int theme = 0;
	std::string syntaxParams; // the parameter text as the syntax analysis cuts it
	std::string grammarParams; // the parameter text as the grammar analysis cuts it
};

// Reads one line the way the catalogue's two analyses do.
GrammarLine ReadGrammarLine(std::string_view raw)
{
	GrammarLine line;
	// The cut at 255 characters comes before the comment is removed, so a comment uses up part of
	// that length. Nothing reports the cut here; the line format test checks the length of the raw
	// line.
	std::string text(raw.substr(0, std::min<size_t>(raw.size(), 255)));
	if (size_t comment = text.find("//"); comment != std::string::npos)
		text.resize(comment);

	// Name: the head before the first colon, after "<==" when there is one.
	std::string head = text.substr(0, text.find(':'));
	// Doubles as a flag: it is still 0 after the loop when the head has no "<==" marker, and the
	// result check below relies on that.
	size_t nameStart = 0;
	for (size_t i = 0; i < head.size(); ++i) {
		if (head[i] != '<')
			continue;
		// Accepts blanks inside the marker. In "L < = = spaced" the scan starts behind "<", counts
		// two "=" and leaves the name to begin after the second one. A "<" without two "=" is
		// passed over.
		size_t j = i + 1;
		int equals = 0;
		while (j < head.size() && equals < 2 && (head[j] == ' ' || head[j] == '=')) {
			if (head[j] == '=')
				++equals;
			++j;
		}
		if (equals == 2) {
			nameStart = j;
			break;
		}
	}
	line.name = Trim(std::string_view(head).substr(nameStart));
	// Dropping the name does not drop the line: "@anonymous : 12 : L" is still a command through
	// its parameters.
	if (!line.name.empty() && line.name[0] == '@')
		line.name.clear();

	// Result: the first non-blank character when "<" is the next non-blank one.
	std::string body = Trim(text);
	if (body.size() > 1) {
		size_t next = 1;
		while (next < body.size() && body[next] == ' ')
			++next;
		// For "j <== push" the character after "j" and the blank is "<", so the result is 'j'.
		// With "text_length" the second character is "e" and there is none. Requiring the marker
		// keeps a lone "<" from making a result.
		if (next < body.size() && body[next] == '<' && nameStart != 0)
			line.result = body[0];
	}

	// Theme, then the parameters up to the next colon.
	size_t colon = text.find(':');
	if (colon != std::string::npos) {
		size_t pos = colon + 1;
		// A second position, so that pos still points right behind the colon if no digits turn up;
		// "nameless_theme : L ; a" then keeps its parameters and theme 0.
		size_t scan = pos;
		bool digits = false;
		int theme = 0;
		for (;;) {
			// Blanks are skipped before each digit and not just the first, so "1 2" reads as 12.
			while (scan < text.size() && text[scan] == ' ')
				++scan;
			if (scan < text.size() && std::isdigit(static_cast<unsigned char>(text[scan]))) {
				theme = theme * 10 + (text[scan] - '0');
				digits = true;
				++scan;
			} else {
				break;
			}
		}
		if (digits) {
			line.theme = theme;
			// Whatever stands between the number and the next colon is ignored. Without a second
			// colon, as in ": 67 ", the parameter text is empty.
			size_t next = text.find(':', scan);
			pos = next == std::string::npos ? text.size() : next + 1;
		}
		std::string params = text.substr(pos);
		if (size_t end = params.find(':'); end != std::string::npos)
			params.resize(end);
		line.syntaxParams = Trim(params);

		// The second reading takes what follows the last colon instead of the first field after
		// the theme. In "x : 3 : a : b" the two give "b" and "a", and that difference is what the
		// line format test looks for.
		size_t last = text.rfind(':');
		std::string after = Trim(std::string_view(text).substr(last + 1));
		// Text that starts with a digit is the theme itself, as in "x : 67", and not a parameter
		// list.
		if (!after.empty() && !std::isdigit(static_cast<unsigned char>(after[0])))
			line.grammarParams = after;
	}
	// A name or parameters suffice. A line with a theme and neither of the two does not count as a
	// command.
	line.isCommand = !line.name.empty() || !line.syntaxParams.empty();
	return line;
}

// ---- Shipped data ---------------------------------------------------------------------

// Numbers that the command table attaches bodies to: the by-number rows and the one row
// registered by signature (1520).
const std::vector<std::pair<int, int>> kRegisteredRanges = {
	{ 1, 44 }, { 46, 63 }, { 65, 68 }, { 70, 91 }, { 93, 114 }, { 116, 122 }, { 140, 140 }, { 143, 169 },
	{ 172, 172 }, { 174, 182 }, { 184, 195 }, { 197, 210 }, { 212, 215 }, { 218, 271 }, { 273, 295 },
	{ 297, 317 }, { 319, 336 }, { 338, 353 }, { 355, 373 }, { 375, 405 }, { 408, 408 }, { 411, 413 },
	{ 422, 426 }, { 428, 428 }, { 430, 450 }, { 452, 454 }, { 456, 517 }, { 519, 567 }, { 600, 635 },
	{ 637, 661 }, { 663, 695 }, { 697, 700 }, { 702, 713 }, { 716, 735 }, { 738, 738 }, { 745, 799 },
	{ 803, 827 }, { 829, 837 }, { 841, 847 }, { 849, 884 }, { 887, 928 }, { 933, 933 }, { 937, 937 },
	{ 939, 940 }, { 942, 942 }, { 946, 967 }, { 969, 973 }, { 975, 996 }, { 999, 1027 }, { 1029, 1056 },
	{ 1058, 1061 }, { 1064, 1101 }, { 1103, 1111 }, { 1113, 1118 }, { 1121, 1127 }, { 1129, 1274 },
	{ 1277, 1321 }, { 1323, 1335 }, { 1337, 1337 }, { 1340, 1348 }, { 1350, 1350 }, { 1352, 1352 },
	{ 1355, 1355 }, { 1358, 1358 }, { 1362, 1363 }, { 1365, 1365 }, { 1385, 1387 }, { 1389, 1392 },
	{ 1395, 1395 }, { 1397, 1397 }, { 1399, 1402 }, { 1406, 1409 }, { 1411, 1413 }, { 1415, 1419 },
	{ 1422, 1422 }, { 1424, 1434 }, { 1437, 1437 }, { 1439, 1440 }, { 1442, 1442 }, { 1445, 1445 },
	{ 1452, 1452 }, { 1456, 1457 }, { 1466, 1466 }, { 1468, 1478 }, { 1482, 1482 }, { 1488, 1488 },
	{ 1495, 1495 }, { 1501, 1504 }, { 1509, 1509 }, { 1512, 1513 }, { 1516, 1519 }, { 1520, 1520 },
	{ 1525, 1528 }, { 1531, 1531 }, { 1533, 1534 }, { 1536, 1537 }, { 1543, 1543 }, { 1545, 1550 },
	{ 1553, 1554 }, { 1562, 1563 }, { 1569, 1569 }, { 1571, 1577 }
};

// Both ends of a range belong to it. Overlapping ranges would merge in the set, and the fixed
// count in the test below would then show it.
std::set<int> RegisteredNumbers()
{
	std::set<int> numbers;
	for (auto [first, last] : kRegisteredRanges)
		for (int n = first; n <= last; ++n)
			numbers.insert(n);
	return numbers;
}

// The built-in English control-flow keywords, in their fixed order.
const std::vector<std::string> kEnglishKeywords = {
	"If", "Else", "End if", "While", "End while", "Case of", ":", "End case",
	"For", "End for", "Repeat", "Until", "For each", "End for each", "Use", "End Use"
};

const std::vector<std::string>& GrammarLines()
{
	// Read once and kept for the whole run, so references to the lines stay valid in the tests.
	// Changes to the file or to the environment variable after the first call have no effect.
	static const std::vector<std::string> lines = SplitLines(ReadFile(ShareDir() + "/gram.qzsyntax"));
	return lines;
}

std::string ToUTF8(const XMLCh* text)
{
	if (!text)
		return {};
	// The converter owns the bytes; they are copied into the returned string before it goes out of
	// scope.
	xercesc::TranscodeToStr utf8(text, "UTF-8");
	return reinterpret_cast<const char*>(utf8.str());
}

// String lists of the English XLIFF file: list number -> items by index.
using StringLists = std::map<int, std::map<int, std::string>>;

StringLists ReadStringLists(const std::string& path, std::string* error)
{
	StringLists lists;
	// Must come before the parser and the transcoding calls. The inner block that follows makes
	// sure the parser and its document are destroyed before Terminate, which their clean-up must
	// not outlive.
	xercesc::XMLPlatformUtils::Initialize();
	{
		xercesc::XercesDOMParser parser;
		parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
		parser.setDoNamespaces(true);
		// Together with the disabled entity resolution below, this keeps the parse to the one
		// file; nothing named by its DOCTYPE is loaded.
		parser.setLoadExternalDTD(false);
		parser.setDisableDefaultEntityResolution(true);
		parser.parse(path.c_str());
		// Without an error handler of its own the parser counts its errors, so the count has to be
		// checked in addition to the document.
		if (parser.getErrorCount() != 0 || !parser.getDocument()) {
			*error = "cannot parse " + path;
		} else {
			// The DOM calls take XMLCh strings. Each transcode allocates one, released in the loop
			// at the end of this branch.
			XMLCh* groupTag = xercesc::XMLString::transcode("group");
			XMLCh* unitTag = xercesc::XMLString::transcode("trans-unit");
			XMLCh* sourceTag = xercesc::XMLString::transcode("source");
			XMLCh* restype = xercesc::XMLString::transcode("restype");
			XMLCh* resname = xercesc::XMLString::transcode("resname");
			xercesc::DOMNodeList* groups = parser.getDocument()->getElementsByTagName(groupTag);
			for (XMLSize_t g = 0; g < groups->getLength(); ++g) {
				auto* group = static_cast<xercesc::DOMElement*>(groups->item(g));
				// Groups of another resource type are left out, so a number used by one of those
				// cannot mix with a string list.
				if (ToUTF8(group->getAttribute(restype)) != "x-STR#")
					continue;
				// A name that is not a number gives 0 and collects its items under list 0.
				int list = std::atoi(ToUTF8(group->getAttribute(resname)).c_str());
				xercesc::DOMNodeList* units = group->getElementsByTagName(unitTag);
				for (XMLSize_t u = 0; u < units->getLength(); ++u) {
					auto* unit = static_cast<xercesc::DOMElement*>(units->item(u));
					int index = std::atoi(ToUTF8(unit->getAttribute(resname)).c_str());
					xercesc::DOMNodeList* sources = unit->getElementsByTagName(sourceTag);
					// A unit without a source counts as an empty text and still takes its index,
					// so it does not appear as a gap.
					std::string text = sources->getLength() ? ToUTF8(sources->item(0)->getTextContent()) : "";
					// emplace keeps the first text and refuses the second; the message that
					// survives is the one of the last duplicate found.
					if (!lists[list].emplace(index, text).second)
						*error = "item " + std::to_string(index) + " of list " + std::to_string(list) + " twice";
				}
			}
			for (XMLCh* s : { groupTag, unitTag, sourceTag, restype, resname })
				xercesc::XMLString::release(&s);
		}
	}
	xercesc::XMLPlatformUtils::Terminate();
	return lists;
}

const StringLists& EnglishStringLists()
{
	// Declared before the lists, whose initialiser writes to it. As it is static, an error from
	// the single read is reported again in each test that asks for the lists.
	static std::string error;
	static const StringLists lists = ReadStringLists(ShareDir() + "/en.lproj/language.xlf", &error);
	EXPECT_EQ(error, "");
	return lists;
}

// Items 1..N of a list, which must have no gap (the catalogue stops at the first missing item).
std::vector<std::string> ListItems(int list)
{
	std::vector<std::string> items;
	// An unknown list gives an empty vector and no failure of its own; the callers' checks have to
	// notice it.
	auto found = EnglishStringLists().find(list);
	if (found == EnglishStringLists().end())
		return items;
	for (auto& [index, text] : found->second) {
		// The map runs in ascending order, so the next index must be one more than the items taken
		// so far. Indices 1, 2, 4 fail at 4, where 3 is expected.
		EXPECT_EQ(index, static_cast<int>(items.size()) + 1) << "gap in string list " << list;
		items.push_back(text);
	}
	return items;
}

// ---- The reader ------------------------------------------------------------------------

TEST(GrammarLineReader, ReadsTheDocumentedForms)
{
	struct Case {
		const char* line;
		bool isCommand;
		char result;
		const char* name;
		int theme;
		const char* params;
	};
	// Apart from the regular form, the rows cover a marker with no blank after it, a spaced
	// marker, a missing parameter field, a comment that contains a colon, an "@" name, a missing
	// theme, and lines that are no command.
	const Case cases[] = {
		{ "j <== push : 1 : E ; { E }", true, 'j', "push", 1, "E ; { E }" },
		{ "_Qz_CHECK MEMORY LEAKS : 1 : B; *'", true, 0, "_Qz_CHECK MEMORY LEAKS", 1, "B; *'" },
		{ "o <==_Qz_Dump LBColumn Display : 0 : ( * ; a ) | Y", true, 'o', "_Qz_Dump LBColumn Display", 0,
			"( * ; a ) | Y" },
		{ "L <== _Qz Count VMenuBar : 67 ", true, 'L', "_Qz Count VMenuBar", 67, "" },
		{ "L < = = spaced : 4 : a", true, 'L', "spaced", 4, "a" },
		{ "text_length : 3 : a // a comment: with a colon", true, 0, "text_length", 3, "a" },
		{ "@anonymous : 12 : L", true, 0, "", 12, "L" },
		{ "nameless_theme : L ; a", true, 0, "nameless_theme", 0, "L ; a" },
		{ "   ", false, 0, "", 0, "" },
		{ "// only a comment", false, 0, "", 0, "" },
		{ "", false, 0, "", 0, "" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.line);
		GrammarLine line = ReadGrammarLine(c.line);
		EXPECT_EQ(line.isCommand, c.isCommand);
		EXPECT_EQ(line.result, c.result);
		EXPECT_EQ(line.name, c.name);
		EXPECT_EQ(line.theme, c.theme);
		// This compares the first of the two readings; that both agree is checked on the shipped
		// lines.
		EXPECT_EQ(line.syntaxParams, c.params);
	}
}

TEST(GrammarLineReader, ParsesListsAndRejectsMalformedOnes)
{
	// These include an optional mark inside a group, symbols as parameters, and the double quote,
	// which may follow a letter.
	const char* good[] = { "E ; { E }", "( L ; a ) | a ; { E }", "L' | a' | j'", "X | (L ; a') | o",
		"f' ; &' | !' | #' ; C ; = | # | > | >= | < | <= | % | a ; E ; *'", "a\" ; L'" };
	for (const char* text : good)
		EXPECT_TRUE(SignatureParser(text).Parse().has_value()) << text;

	// The failures come from a missing parameter, an unbalanced bracket, two parameters without a
	// separator, an unknown letter, a mark without a letter, and nesting beyond the limit.
	const char* bad[] = { "a ;", "; a", "( a", "a )", "{ a", "a | ", "a b", "a ; q", "''", "a ;; L",
		"(((((((((((a)))))))))))" };
	for (const char* text : bad)
		EXPECT_FALSE(SignatureParser(text).Parse().has_value()) << text;

	// A list whose parameters may all be left out must start with X, or the command could not
	// be called without parentheses.
	EXPECT_TRUE(CanBeOmitted(*SignatureParser("f' ; *'").Parse()));
	// X alone makes the whole choice omissible; neither the group, which needs its L, nor "o"
	// would.
	EXPECT_TRUE(CanBeOmitted(*SignatureParser("X | ( L ; a' ) | o").Parse()));
	EXPECT_TRUE(CanBeOmitted(*SignatureParser("{ E }").Parse()));
	EXPECT_FALSE(CanBeOmitted(*SignatureParser("f' ; L").Parse()));
	EXPECT_FALSE(CanBeOmitted(*SignatureParser("( * ; a ) | y").Parse()));
}

// ---- The shipped grammar --------------------------------------------------------------

TEST(GrammarFile, EveryRegisteredNumberAndNoOtherHasACommandLine)
{
	const std::vector<std::string>& lines = GrammarLines();
	std::set<int> registered = RegisteredNumbers();
	// Fixed so that an edit to the range table which adds, drops or overlaps numbers fails here
	// until the count is changed with it.
	ASSERT_EQ(registered.size(), 1313u); // 1,312 by number and 1520 by signature
	// The set is ordered, so its last element is the highest number and the file needs at least
	// that many lines.
	ASSERT_GE(lines.size(), static_cast<size_t>(*registered.rbegin()));

	// Runs over the whole file, including lines beyond the last registered number, which must then
	// be empty or comments.
	for (size_t i = 0; i < lines.size(); ++i) {
		int number = static_cast<int>(i) + 1;
		GrammarLine line = ReadGrammarLine(lines[i]);
		if (registered.count(number)) {
			// Parameters alone would make the line a command, so the name is required separately;
			// an "@" line fails here.
			EXPECT_TRUE(line.isCommand && !line.name.empty()) << "command " << number << " has no named line";
		} else {
			// A line without a body would be a name that can never run.
			EXPECT_FALSE(line.isCommand) << "line " << number << " names a command that is not registered";
		}
	}
}

TEST(GrammarFile, EveryLineParsesInTheLineFormat)
{
	const std::vector<std::string>& lines = GrammarLines();
	// Letters allowed as a result. The reader takes whatever character stands there, so the choice
	// is checked here.
	const std::string results = "LRaSADBToUEejp";
	for (size_t i = 0; i < lines.size(); ++i) {
		const std::string& raw = lines[i];
		GrammarLine line = ReadGrammarLine(raw);
		if (!line.isCommand)
			continue;
		SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + raw);
		// Measured on the raw line, because the reader cuts at 255 characters and would hand on a
		// shortened list that may still parse.
		EXPECT_LE(raw.size(), 255u);
		// Blank to "~". Tabs fail, and so do bytes above 0x7f, whether char is signed or not.
		EXPECT_TRUE(std::all_of(raw.begin(), raw.end(), [](char c) { return c >= 0x20 && c < 0x7f; }));
		// The reader would silently drop everything from "//" on, so command lines in the shipped
		// file carry no comments.
		EXPECT_EQ(raw.find("//"), std::string::npos);
		if (line.result) {
			EXPECT_NE(results.find(line.result), std::string::npos) << "result letter " << line.result;
		}
		// 0 is what the reader leaves when the number is missing. The upper end depends on the
		// list of theme names and is checked in the theme test.
		EXPECT_GE(line.theme, 1);
		// Both analyses must see the same parameters: no stray colon after them.
		EXPECT_EQ(line.syntaxParams, line.grammarParams);
		std::optional<SigNode> tree = SignatureParser(line.syntaxParams).Parse();
		EXPECT_TRUE(tree.has_value()) << "parameter list does not parse";
		// The empty list is excluded because its tree, a Seq without parts, counts as omissible
		// but has no first parameter.
		if (tree && !line.syntaxParams.empty() && CanBeOmitted(*tree)) {
			const SigNode* first = FirstItem(*tree);
			EXPECT_TRUE(first && first->letter == "X") << "omissible parameters without a leading X";
		}
	}
}

// Lower-case words of letters and digits joined by single underscores, starting with a letter.
bool HasNameStyle(std::string_view name)
{
	// Fixing the first character here also makes the look back in the loop valid: at index 0 the
	// character is a letter, so name[i - 1] is not reached.
	if (name.empty() || name[0] < 'a' || name[0] > 'z' || name.back() == '_')
		return false;
	for (size_t i = 0; i < name.size(); ++i) {
		char c = name[i];
		bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
		// An underscore passes if the character before it is not one. In "array__sort" the first
		// passes and the second fails.
		if (!word && !(c == '_' && name[i - 1] != '_'))
			return false;
	}
	return true;
}

TEST(GrammarFile, NamesAreUniqueStyledAndNeverKeywords)
{
	for (std::string_view good : { "array_sort", "text_length", "record_2", "x" })
		EXPECT_TRUE(HasNameStyle(good)) << good;
	// Rejected in turn for being empty, an upper-case letter, a double underscore, a leading and a
	// trailing one, a blank, a leading digit and a hyphen.
	for (std::string_view bad : { "", "Array_sort", "array__sort", "_array", "array_", "array sort", "2d_array", "array-sort" })
		EXPECT_FALSE(HasNameStyle(bad)) << bad;

	std::set<std::string> keywords;
	for (const std::string& k : kEnglishKeywords)
		keywords.insert(Lower(k));
	// Adds the shipped keyword list to the built-in table, so a name is refused if either of them
	// has it, even while the two differ.
	for (const std::string& k : ListItems(34))
		keywords.insert(Lower(k));

	std::map<std::string, size_t> seen;
	const std::vector<std::string>& lines = GrammarLines();
	for (size_t i = 0; i < lines.size(); ++i) {
		GrammarLine line = ReadGrammarLine(lines[i]);
		// Unnamed lines are skipped; otherwise the second empty line would be reported as a
		// duplicate of the first.
		if (line.name.empty())
			continue;
		SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + line.name);
		EXPECT_TRUE(HasNameStyle(line.name));
		// Single words such as "if" or "while" are what can clash here, since a name in the
		// required style has no blanks and cannot equal "end if".
		EXPECT_EQ(keywords.count(Lower(line.name)), 0u) << "name is a keyword";
		// emplace leaves the first entry in place when the name is taken, so the message gives the
		// line that used it earlier.
		auto [it, fresh] = seen.emplace(Lower(line.name), i + 1);
		EXPECT_TRUE(fresh) << "name also used by line " << it->second;
	}
}

TEST(GrammarFile, ThemeNumbersAreNamedAndEveryThemeIsUsed)
{
	// Item n of the list is the name of theme n, and so the size of the list is also the highest
	// valid theme number.
	std::vector<std::string> themes = ListItems(4);
	ASSERT_FALSE(themes.empty());
	std::set<std::string> names;
	for (const std::string& name : themes) {
		EXPECT_FALSE(Trim(name).empty());
		// Compared in lower case, so two names that differ in case alone count as the same.
		EXPECT_TRUE(names.insert(Lower(name)).second) << "theme name twice: " << name;
	}
	std::set<int> used;
	const std::vector<std::string>& lines = GrammarLines();
	for (size_t i = 0; i < lines.size(); ++i) {
		GrammarLine line = ReadGrammarLine(lines[i]);
		if (!line.isCommand)
			continue;
		EXPECT_GE(line.theme, 1) << "line " << i + 1;
		EXPECT_LE(line.theme, static_cast<int>(themes.size())) << "line " << i + 1;
		// Collected for the loop below, which checks the opposite direction: a theme name that no
		// command line refers to fails as well.
		used.insert(line.theme);
	}
	for (int t = 1; t <= static_cast<int>(themes.size()); ++t)
		EXPECT_EQ(used.count(t), 1u) << "theme " << t << " (" << themes[t - 1] << ") has no command";
}

TEST(GrammarFile, KeywordListIsTheBuiltInEnglishTable)
{
	// Compares order and length as well as the words; an empty result for a missing list fails
	// too.
	EXPECT_EQ(ListItems(34), kEnglishKeywords);
}

// ---- Signatures against the commands' descriptions ----------------------------------------

// A top-level parameter as the sample table describes it.
struct Slot {
	// One letter for a plain parameter, several for a choice such as "L | a". Left empty for a
	// designation or a complex slot.
	std::set<std::string> letters;
	bool optional = false;
	bool repeated = false;
	bool designation = false; // "( * ; a ) | ...": a form object by name or by its variable
	// Set for shapes the other members cannot describe, such as a repeated group of two
	// parameters. SlotMatches refuses such a slot whatever the description says.
	bool complex = false;
};

bool IsDesignation(const SigNode& node)
{
	// A group on its own is not enough, since "( * ; a )" without another choice is a Seq.
	if (node.kind != SigNode::Alt || node.parts.empty())
		return false;
	const SigNode& first = node.parts[0];
	// The first choice alone is examined, so the form of the others is left open. A nested node
	// has an empty letter and therefore matches neither comparison.
	return first.kind == SigNode::Seq && first.parts.size() == 2 && first.parts[0].letter == "*" && first.parts[1].letter == "a";
}

std::vector<Slot> TopLevelSlots(const SigNode& tree)
{
	const SigNode* node = &tree;
	// Declared out here because node and the element pointers may lead into it until the function
	// returns.
	SigNode rest;
	bool whole = false;
	// X as the first choice of the whole list says that the call may come without parameters. It
	// is taken off so that the remaining ones can be compared by position; an Alt from the parser
	// has at least two parts, so something remains.
	if (tree.kind == SigNode::Alt && tree.parts[0].kind == SigNode::Item && tree.parts[0].letter == "X") {
		whole = true;
		// With one choice left, that choice is the list itself: "X | ( L ; a' )" continues with
		// the Seq of L and a'. With more, a new Alt without X is built: "X | L | a" becomes "L |
		// a", a single parameter.
		if (tree.parts.size() == 2) {
			node = &tree.parts[1];
		} else {
			rest = SigNode{ SigNode::Alt, "", false, { tree.parts.begin() + 1, tree.parts.end() } };
			node = &rest;
		}
	}
	std::vector<const SigNode*> elements;
	// A Seq gives one element per part and any other node is itself the single element. The empty
	// list has no parts and so ends with no slots, as the samples with {} expect.
	if (node->kind == SigNode::Seq)
		for (const SigNode& p : node->parts)
			elements.push_back(&p);
	else if (!(node->kind == SigNode::Seq && node->parts.empty()))
		elements.push_back(node);

	std::vector<Slot> slots;
	for (const SigNode* e : elements) {
		Slot slot;
		const SigNode* body = e;
		if (e->kind == SigNode::Rep) {
			slot.repeated = true;
			// A Rep from the parser holds exactly one part. Several parameters inside the braces
			// make that part a Seq, which ends up as complex below.
			body = &e->parts[0];
		}
		if (body->kind == SigNode::Item) {
			slot.letters.insert(body->letter);
			slot.optional = body->optional;
		} else if (IsDesignation(*body) && !slot.repeated) {
			slot.designation = true;
		} else if (body->kind == SigNode::Alt && std::all_of(body->parts.begin(), body->parts.end(), [](const SigNode& p) { return p.kind == SigNode::Item; })) {
			// Starts as true and is kept only if each choice carries the mark: "a' | L'" is
			// optional, "a' | L" is not.
			slot.optional = true;
			for (const SigNode& p : body->parts) {
				slot.letters.insert(p.letter);
				slot.optional = slot.optional && p.optional;
			}
		} else {
			slot.complex = true;
		}
		slots.push_back(slot);
	}
	// "X | a" means that the single parameter is optional. With several slots the X is not passed
	// on, so for "X | ( L ; a' )" the first is described as required and the second as optional.
	if (whole && slots.size() == 1)
		slots[0].optional = true;
	return slots;
}

const std::map<std::string, std::set<std::string>>& SlotKinds()
{
	// Letters that satisfy each word of the sample table. Kinds overlap on purpose of use: "#"
	// belongs to "conj" and to "op", and "var" takes the letters of "array" plus "$". A new word
	// in a sample needs an entry here, or SlotMatches reports it as unknown.
	static const std::map<std::string, std::set<std::string>> kinds = {
		{ "number", { "L", "l", "R" } },
		{ "text", { "a", "A" } },
		{ "bool", { "B" } },
		{ "date", { "D" } },
		{ "time", { "T" } },
		{ "object", { "o" } },
		{ "collection", { "j" } },
		{ "picture", { "p" } },
		{ "pointer", { "U" } },
		{ "value", { "E", "e" } },
		{ "any", { "e" } },
		{ "array", { "v", "V", "y", "Y" } },
		{ "var", { "v", "V", "y", "Y", "$" } },
		{ "field", { "C" } },
		{ "table", { "f", "F" } },
		{ "star", { "*" } },
		{ "formula", { "Z" } },
		{ "blob", { "E", "e", "y", "Y" } },
		{ "blob_out", { "y", "Y" } },
		{ "marker", { ">", "<" } },
		{ "conj", { "&", "!", "#" } },
		{ "op", { "=", "#", ">", ">=", "<", "<=", "%" } },
	};
	return kinds;
}

// "kind[|kind...][?][...]": a parameter of one of the kinds, optional with "?", repeated
// any number of times with "...".
::testing::AssertionResult SlotMatches(std::string description, const Slot& slot)
{
	// The suffixes come off from the right, first "..." and then "?". Both apply to the whole
	// description: in "var|star?" the slot as a whole is optional. The string is a by-value copy,
	// so trimming it leaves the table alone.
	bool repeated = description.size() > 3 && description.compare(description.size() - 3, 3, "...") == 0;
	if (repeated)
		description.resize(description.size() - 3);
	bool optional = !description.empty() && description.back() == '?';
	if (optional)
		description.pop_back();
	if (slot.complex)
		return ::testing::AssertionFailure() << "not a plain parameter";
	if (repeated != slot.repeated)
		return ::testing::AssertionFailure() << (repeated ? "not repeated" : "repeated");
	// For a repeated parameter the optional mark is not compared, since it may occur zero times
	// anyway.
	if (optional != slot.optional && !repeated)
		return ::testing::AssertionFailure() << (optional ? "not optional" : "optional");
	if (description == "designation")
		return slot.designation ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "no designation";
	if (slot.designation)
		return ::testing::AssertionFailure() << "a designation";
	// The comparison runs both ways: each kind named must be accepted by the slot, and each letter
	// of the slot must belong to a named kind. For "number|text" a slot of L and a passes; L alone
	// does not take a text, and L, a and p also takes p.
	std::set<std::string> allowed;
	std::stringstream kinds(description);
	std::string kind;
	while (std::getline(kinds, kind, '|')) {
		auto found = SlotKinds().find(kind);
		if (found == SlotKinds().end())
			return ::testing::AssertionFailure() << "unknown kind " << kind;
		// One letter of the kind is enough, so "number" is met by L without l or R.
		bool any = false;
		for (const std::string& letter : found->second)
			any = any || slot.letters.count(letter);
		if (!any)
			return ::testing::AssertionFailure() << "does not take a " << kind;
		allowed.insert(found->second.begin(), found->second.end());
	}
	for (const std::string& letter : slot.letters)
		if (!allowed.count(letter))
			return ::testing::AssertionFailure() << "also takes " << letter;
	return ::testing::AssertionSuccess();
}

// One row of the sample table: the command number, its result letter, and its parameters in call
// order in the notation SlotMatches reads.
struct Expected {
	int number;
	char result; // '-': no result
	std::vector<std::string> slots;
};

// What the command descriptions say each of these commands takes and answers.
const std::vector<Expected>& Samples()
{
	// { 12, 'a', { "text", "number", "number?" } } says that command 12 answers a text and takes
	// three parameters, of which the last may be left out. Text results are written 'a' here even
	// where the grammar line says S. An empty list demands a command without parameters.
	static const std::vector<Expected> samples = {
		// structure, records, selections, queries
		{ 32, 'B', { "field" } },
		{ 46, '-', { "table" } },
		{ 76, 'L', { "table?" } },
		{ 252, 'E', { "number|pointer" } },
		{ 999, 'B', { "number" } },
		{ 1000, 'B', { "number|pointer", "number" } },
		{ 395, '-', { "number" } },
		{ 1155, '-', { "var", "var", "var" } },
		{ 642, '-', { "table?", "number", "number|text" } },
		{ 643, 'R', { "table?", "number", "var?" } },
		{ 937, 'a', { "text", "text", "text?", "number?", "text?" } },
		// A query by line given its table alone runs the lines collected so far (or opens the
		// query editor when there are none): everything after the table may be left out, the
		// command itself refusing a line that names its field without operator and value.
		{ 277, '-', { "table?", "conj?", "field?", "op|text?", "value?", "star?" } },
		// A formula query given its table alone opens the formula editor.
		{ 48, '-', { "table?", "formula?" } },
		{ 1331, '-', { "table?", "conj?", "field", "text", "op|text", "value", "star?" } },
		{ 644, '-', { "field", "array" } },
		{ 653, 'L', { "field", "var" } },
		{ 70, '-', { "table?", "formula" } },
		{ 339, '-', { "field", "array", "array?" } },
		{ 350, '-', { "field", "number", "marker?" } },
		{ 1235, '-', { "table", "text" } },
		{ 242, '-', { "table?", "number" } },
		{ 145, '-', { "table|star?" } },
		{ 1133, 'a', { "field" } },
		{ 1134, '-', { "field", "text|number" } },
		{ 666, '-', { "text", "var?", "star?" } },
		{ 84, '-', { "table?", "text" } },
		{ 1065, '-', { "text", "number?", "number?", "number?" } },
		{ 1311, '-', { "var" } },
		{ 1482, 'o', { "text?" } },
		{ 1399, '-', { "number", "number?" } },
		{ 344, '-', { "field", "bool|number", "number?", "star?" } },
		{ 966, '-', { "table?", "array", "number", "text", "star?" } },
		{ 967, '-', { "text|pointer", "star?" } },
		{ 490, 'a', { "number?", "star?" } },
		{ 1429, '-', { "table?", "number" } },
		{ 1427, 'L', { "field" } },
		{ 59, '-', { "table?", "number?", "bool?", "star?", "star?" } },
		{ 54, '-', { "table?", "text|object" } },
		{ 7, 'L', { "table" } },
		{ 1137, 'L', { "field" } },
		{ 116, '-', { "table?", "text" } },
		{ 273, 'B', { "text" } },
		{ 120, '-', { "text", "text", "text" } },
		{ 117, '-', { "text?" } },
		// text, numbers, dates, arrays, variables
		{ 16, 'L', { "text" } },
		{ 12, 'a', { "text", "number", "number?" } },
		{ 233, 'a', { "text", "text", "text", "number?", "star?" } },
		{ 15, 'L', { "text", "text", "number?", "var?", "star?" } },
		{ 1554, 'j', { "text", "text", "number?" } },
		{ 1019, 'B', { "text", "text", "number?", "var?", "var?", "star?" } },
		{ 94, 'R', { "number", "number" } },
		{ 100, 'L', {} },
		{ 10, 'a', { "any", "text|number?", "number?" } },
		{ 393, 'D', { "date", "number", "number", "number" } },
		{ 102, 'D', { "text|date" } },
		{ 392, '-', { "number", "number?" } },
		{ 218, '-', { "number", "array", "number", "number?" } },
		{ 219, '-', { "array", "number", "number?" } },
		{ 230, 'L', { "array", "value", "number?" } },
		{ 227, '-', { "array", "number", "number?" } },
		{ 274, 'L', { "array" } },
		{ 82, 'B', { "any" } },
		{ 1509, 'L', { "any" } },
		{ 89, '-', { "var" } },
		{ 304, 'U', { "text" } },
		{ 259, 'L', {} },
		{ 955, 'E', { "bool|number", "value", "value..." } },
		{ 911, '-', { "var", "any" } },
		{ 1537, 'B', { "any" } },
		{ 1517, 'E', {} },
		// errors, methods
		{ 155, '-', { "text" } },
		{ 704, 'a', {} },
		{ 1129, '-', { "bool", "text?" } },
		{ 1132, 'B', { "bool", "text?" } },
		{ 1007, '-', { "text", "var|star", "value..." } },
		{ 538, 'a', { "number", "var?", "var?" } },
		{ 1015, '-', { "array", "array", "array" } },
		{ 394, '-', { "pointer", "var", "var", "var" } },
		{ 1166, '-', { "array", "text?", "star?" } },
		{ 1169, 'B', { "text", "number", "star?" } },
		{ 1191, '-', { "number" } },
		{ 1165, '-', { "text", "var", "var", "var", "var", "star?" } },
		// objects, collections, JSON
		{ 1217, 'a', { "any", "star?" } },
		{ 1218, 'E', { "text", "number?", "star?" } },
		{ 1219, '-', { "text", "array" } },
		{ 1224, 'E', { "object", "text", "number?" } },
		{ 1231, 'B', { "object", "text?" } },
		{ 1225, 'o', { "object", "bool?" } },
		{ 1472, 'j', { "value..." } },
		{ 1478, 'o', { "object", "object?" } },
		{ 1543, 'j', { "object", "object?" } },
		// dialogs, windows, forms, form objects
		{ 41, '-', { "text", "text?" } },
		{ 162, '-', { "text", "text?", "text?" } },
		{ 163, 'a', { "text", "text?", "text?", "text?" } },
		{ 910, '-', { "text", "text", "number?" } },
		{ 154, '-', { "number?" } },
		{ 187, 'R', { "star?" } },
		{ 40, '-', { "table?", "text|object", "object?", "star?" } },
		{ 329, '-', { "number" } },
		{ 1068, 'a', { "designation" } },
		{ 194, '-', { "designation", "text" } },
		{ 1074, '-', { "designation", "var", "var?", "var?" } },
		{ 1175, '-', { "designation", "number", "number" } },
		{ 1240, '-', { "designation", "bool", "number?" } },
		{ 1072, 'a', { "designation", "number?" } },
		{ 237, '-', { "designation", "number?", "text" } },
		{ 1245, '-', { "designation", "var" } },
		{ 1244, '-', { "designation", "value" } },
		{ 1185, '-', { "designation", "text", "number?" } },
		{ 1183, '-', { "designation", "bool", "bool", "bool", "bool" } },
		{ 717, '-', { "designation", "var", "var", "number?" } },
		{ 1248, '-', { "designation", "number", "number", "number?", "number?" } },
		{ 165, '-', { "designation", "number" } },
		{ 628, '-', { "designation", "number", "number", "number?" } },
		{ 664, '-', { "designation", "number", "number", "number?", "number?", "star?" } },
		{ 1136, '-', { "designation", "text", "number?", "number?" } },
		{ 1092, 'a', { "designation", "number?" } },
		{ 674, '-', { "table?", "text|object", "var", "var", "var?", "var?", "var?", "var?" } },
		{ 675, 'L', { "table?", "text|object", "number?", "number?", "number?", "star?" } },
		{ 892, '-', { "bool", "number?", "number?" } },
		{ 645, '-', { "number" } },
		{ 247, '-', { "number", "star?" } },
		{ 276, 'L', { "star?" } },
		{ 608, 'L', { "var?" } },
		{ 365, '-', { "var", "var?", "var?", "var?" } },
		{ 1272, '-', { "picture", "number?", "number?" } },
		{ 169, '-', { "var", "number", "array", "array", "array..." } },
		{ 831, 'L', { "designation" } },
		{ 829, '-', { "designation", "number", "text", "pointer", "text", "var", "text?", "var?" } },
		{ 915, 'L', { "designation" } },
		{ 913, '-', { "designation", "number", "number?" } },
		{ 1330, '-', { "designation", "number", "number", "var", "var", "var", "var" } },
		{ 1020, '-', { "designation", "text" } },
		{ 1029, 'E', { "designation", "text", "number?" } },
		{ 1054, 'a', { "designation", "number", "number", "number?" } },
		{ 1519, 'L', { "designation" } },
		// menus, lists
		{ 405, 'L', { "number|text", "number?" } },
		{ 422, 'a', { "number|text", "number", "number?" } },
		{ 348, '-', { "number|text", "number", "text", "number?" } },
		{ 67, '-', { "number|text", "number?", "star?" } },
		{ 542, 'L', { "text", "number?", "number?", "number?" } },
		{ 376, '-', { "number", "text", "number", "number?", "bool?" } },
		{ 380, 'L', { "designation", "star?" } },
		{ 383, 'L', { "text" } },
		// pictures
		{ 1171, 'a', { "picture" } },
		{ 682, '-', { "blob", "blob_out", "text?" } },
		{ 692, '-', { "picture", "blob_out", "text" } },
		{ 680, '-', { "text", "picture", "text?" } },
		{ 678, '-', { "text", "var", "star?" } },
		{ 988, '-', { "var", "number", "number..." } },
		{ 679, '-', { "picture", "var", "number?", "number?", "number?" } },
		{ 1196, 'B', { "picture", "picture", "var" } },
		{ 356, 'L', { "picture" } },
		{ 151, '-', { "number?" } },
		{ 290, '-', { "text", "number?" } },
		{ 564, '-', { "array", "array" } },
		{ 565, '-', { "number|text", "var" } },
		{ 566, '-', { "picture", "number", "text" } },
		// styled documents, directory service
		{ 1341, 'o', { "object", "number", "number" } },
		{ 1549, 'o', { "object", "text" } },
		{ 1550, 'j', { "object", "number?" } },
		{ 1363, 'B', { "object", "text" } },
		{ 1574, '-', { "object", "text", "number", "number?" } },
		{ 1416, 'o', { "object", "text" } },
		{ 1473, 'o', { "object", "number", "number?", "number?", "number?" } },
		{ 1318, 'o', { "text" } },
		{ 1319, '-', { "object", "blob_out", "number?", "number?" } },
		{ 1326, '-', { "text", "text", "text", "number?" } },
		{ 1328, 'o', { "text", "text?", "text?", "array?", "array?" } },
		// users, printing, processes, quick reports
		{ 609, '-', { "array", "array" } },
		{ 611, '-', { "number", "var", "var", "var", "var", "var", "array?", "var?" } },
		{ 338, 'B', { "text", "text" } },
		{ 1533, 'a', { "text", "object?" } },
		{ 1534, 'B', { "text", "text" } },
		{ 788, 'a', {} },
		{ 734, '-', { "number|text", "var", "var?" } },
		{ 1433, 'L', { "blob_out" } },
		{ 995, '-', {} },
		{ 5, 'L', { "table?", "text|object", "number?", "number?" } },
		{ 708, 'L', { "number" } },
		{ 710, '-', { "number", "number", "number", "number" } },
		{ 97, 'R', { "var", "number?" } },
		{ 317, 'L', { "text", "number", "value|star..." } },
		{ 322, 'L', {} },
		{ 330, 'L', { "number" } },
		{ 323, '-', { "number", "number" } },
		{ 143, 'B', { "text", "number?" } },
		{ 735, 'L', {} },
		{ 766, '-', { "number", "number", "var", "var", "var", "var", "var", "var", "var?" } },
		{ 797, '-', { "number", "number", "number", "number", "number", "number?" } },
		// web, SOAP, SQL, XML
		{ 786, '-', { "text", "text", "number?", "star?" } },
		{ 780, 'a', { "number" } },
		{ 814, '-', { "var" } },
		{ 654, '-', { "blob", "text?", "bool?" } },
		{ 1209, '-', { "number", "var" } },
		{ 1157, 'L', { "text", "var", "array?", "array?", "star?" } },
		{ 1159, '-', { "number", "var" } },
		{ 1058, 'B', { "text", "text?", "var|star?", "value..." } },
		{ 817, '-', { "text?", "text?", "text?", "star?" } },
		{ 820, '-', { "text", "var..." } },
		{ 822, '-', { "number?" } },
		{ 959, '-', { "text", "text?", "text?" } },
		{ 990, 'a', {} },
		{ 719, 'a', { "text", "bool?", "text?" } },
		{ 723, 'a', { "text", "var?", "var?" } },
		{ 726, 'L', { "text", "text" } },
		{ 1083, 'a', { "text", "text", "number", "number?" } },
		{ 860, 'L', { "number" } },
		{ 873, '-', { "number", "var", "var", "var" } },
		{ 858, '-', { "number", "text?", "bool?", "bool?" } },
		{ 884, '-', { "var", "var?", "var?" } },
		// BLOBs, clipboard, files, system, windows
		{ 548, '-', { "number", "blob_out", "number|star?", "var|star?" } },
		{ 549, 'L', { "blob", "number?", "var?" } },
		{ 605, 'L', { "blob" } },
		{ 606, '-', { "blob_out", "number", "number?" } },
		{ 525, '-', { "text", "blob_out" } },
		{ 534, '-', { "blob_out", "number?" } },
		{ 557, 'L', { "blob", "var?" } },
		{ 688, '-', { "blob_out", "blob_out", "number?" } },
		{ 1528, 'o', { "blob" } },
		{ 523, '-', { "text" } },
		{ 524, 'a', {} },
		{ 400, 'L', { "text" } },
		{ 976, 'a', { "number" } },
		{ 474, '-', { "text", "array", "number?" } },
		{ 476, 'L', { "text" } },
		{ 478, '-', { "text", "bool", "bool", "date", "time", "date", "time" } },
		{ 1106, 'a', { "text", "star?" } },
		{ 1547, 'o', { "text", "number?" } },
		{ 1548, 'a', { "object" } },
		{ 264, 'T', { "text", "text|number?", "number?" } },
		{ 267, '-', { "time" } },
		{ 481, 'R', { "time" } },
		{ 479, 'R', { "time|text", "star?" } },
		{ 103, '-', { "time?", "value" } },
		{ 1236, 'a', { "text", "number|text?", "number?" } },
		{ 496, 'T', { "text", "text?" } },
		{ 510, 'a', { "number", "number", "time?" } },
		{ 460, '-', { "array", "number?" } },
		{ 461, 'L', { "text" } },
		{ 1147, 'a', { "blob", "number" } },
		{ 483, 'a', {} },
		{ 485, 'a', { "number?", "star?" } },
		{ 994, '-', { "number", "var" } },
		{ 667, '-', { "number?", "text", "number?" } },
		{ 468, '-', { "var", "var", "var", "star?" } },
		{ 465, '-', { "number", "number?", "number?" } },
		{ 956, 'L', { "number?", "text?" } },
		{ 1365, '-', { "var", "var", "number", "number" } },
		{ 437, 'L', {} },
		{ 447, 'L', { "star?" } },
		{ 213, '-', { "text", "number?" } },
		{ 444, '-', { "number", "number", "number", "number", "number?", "star?" } },
		{ 888, '-', { "number", "var", "var" } },
		{ 1352, '-', { "text", "number?", "text?", "number?" } },
		{ 1571, 'o', {} },
		{ 1355, 'a', { "var?", "var?" } },
	};
	return samples;
}

TEST(GrammarFile, SignaturesMatchTheCommandDescriptions)
{
	const std::vector<std::string>& lines = GrammarLines();
	for (const Expected& expected : Samples()) {
		// Stops the test before the index below could run past the end of a short or missing file.
		ASSERT_LE(expected.number, static_cast<int>(lines.size()));
		const std::string& raw = lines[expected.number - 1];
		SCOPED_TRACE("command " + std::to_string(expected.number) + ": " + raw);
		GrammarLine line = ReadGrammarLine(raw);
		// This failure and the two below go on to the next command, since the later steps need
		// what was missing: a command line, a tree, and as many slots as descriptions.
		if (!line.isCommand) {
			ADD_FAILURE() << "no command line";
			continue;
		}
		// S is treated as the text letter 'a', and the reader's 0 for no result becomes the '-' of
		// the table.
		char result = line.result == 'S' ? 'a' : (line.result ? line.result : '-');
		EXPECT_EQ(result, expected.result);
		std::optional<SigNode> tree = SignatureParser(line.syntaxParams).Parse();
		if (!tree) {
			ADD_FAILURE() << "parameter list does not parse";
			continue;
		}
		std::vector<Slot> slots = TopLevelSlots(*tree);
		if (slots.size() != expected.slots.size()) {
			ADD_FAILURE() << slots.size() << " parameters, expected " << expected.slots.size();
			continue;
		}
		// Both lists have the same length at this point, so one index serves for the two and a
		// mismatch names the position of the parameter.
		for (size_t i = 0; i < slots.size(); ++i)
			EXPECT_TRUE(SlotMatches(expected.slots[i], slots[i])) << "parameter " << i + 1 << " (" << expected.slots[i] << ")";
	}
}

} // namespace
