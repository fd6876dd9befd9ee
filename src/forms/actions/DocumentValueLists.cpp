/*
 * Fills the value list of a styled-document action: a title and a run of entries, each an action
 * string with its display text. The entry point passes the row number through three builders,
 * whose switches cover separate ranges, and stops at the first that has a case for it. A case sets
 * the title and appends its entries through a list builder, which puts the requested action name,
 * a given prefix or nothing before each entry's text. Entries are added to the end of the caller's
 * vector, so the order of the calls is the order shown.
 */
#include "forms/actions/DocumentValueLists.h"

#include "forms/actions/StyledTextServices.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/stCompositeAction.h"

#include <initializer_list>
#include <string>

using namespace ulmo;

namespace {

// An entry's title: a styled-document key, or a literal shown as it stands.
struct Title {
	// Held as a bare pointer and not copied, so it must point to text that outlives the title, as
	// the string literals here do. It is null only in a separator.
	const char* fText;
	// True when the text is a key to be looked up, false when it is shown unchanged, as "72" or
	// "25%" are.
	bool fKeyed;
};
// Both makers are constexpr and only store the pointer, so entry tables can be constants; the
// lookup of a key waits until a list is built.
constexpr Title Key(const char* inKey) { return { inKey, true }; }
constexpr Title Plain(const char* inText) { return { inText, false }; }

// Expects text that is not null. The list builder keeps to this by testing an entry's action text
// first, so a separator's null title never gets here.
VString TitleText(const Title& inTitle)
{
	if (!inTitle.fKeyed)
		return VString(inTitle.fText);
	VString text;
	LocalizeStyledTextKey(VString(inTitle.fText), text);
	return text;
}

// Used for the titles of whole lists, which are looked up by key in each row that sets its title
// here.
VString KeyText(const char* inKey) { return TitleText(Key(inKey)); }

struct Entry {
	const char* fText; // null: a separator
	Title fTitle;
};
// The null action text is what marks the separator; its title is a filler that is not read.
constexpr Entry kSeparator = { nullptr, { nullptr, false } };

// The requested name without its final segment name (inTail), as "doc/" of "doc/borders".
VString TailRemoved(const VString& inName, const char* inTail)
{
	// Only the length of the tail counts, its letters are not compared, so the caller must pass
	// the word the name ends with. "doc/borders" without the 7 bytes of "borders" leaves "doc/"; a
	// bare "borders", or a name shorter than the tail, leaves an empty prefix.
	const std::string text = inName.ToUTF8();
	const std::string tail(inTail);
	return text.size() >= tail.size() ? VString(text.substr(0, text.size() - tail.size())) : VString();
}

// A short-lived helper around one requested action name and the vector to fill. Its methods differ
// only in how they form the action string; they can be mixed freely, since each adds to the end
// and nothing is kept between calls.
class ListBuilder {
public:
	// Neither argument is copied. Both must outlive the builder, so a temporary string must not be
	// passed as the name.
	ListBuilder(const VString& inName, VectorOfTEActionItem& ioItems)
		: fName(inName)
		, fItems(ioItems)
	{}
	// A separator is an item with neither action nor title.
	void Separator() { AppendActionItem(fItems, nullptr, nullptr); }
	// The action exactly as given.
	void Absolute(std::initializer_list<Entry> inEntries)
	{
		// The requested name plays no part here, so the entries are the same whatever prefix the
		// request carried.
		for (const Entry& entry : inEntries)
			entry.fText ? AppendActionItem(fItems, VString(entry.fText), TitleText(entry.fTitle)) : Separator();
	}
	// The requested name followed by the suffix.
	void Relative(std::initializer_list<Entry> inEntries)
	{
		// The target in the requested name is kept: "section/pageOrientation" with
		// "?value=portrait" becomes "section/pageOrientation?value=portrait". The suffix brings
		// its own question mark, as nothing is put between the two.
		for (const Entry& entry : inEntries)
			entry.fText ? AppendActionItem(fItems, VString(fName.ToUTF8() + entry.fText), TitleText(entry.fTitle)) : Separator();
	}
	// The given prefix followed by the name.
	void Prefixed(const VString& inPrefix, std::initializer_list<Entry> inEntries)
	{
		// The prefix stands in place of the requested name and must bring its own slash: "doc/"
		// and "borderStyle" give "doc/borderStyle". An empty prefix leaves the entry's text as it
		// is.
		for (const Entry& entry : inEntries)
			entry.fText ? AppendActionItem(fItems, VString(inPrefix.ToUTF8() + entry.fText), TitleText(entry.fTitle)) : Separator();
	}
	// Written by their titles: "1.25 cm" is the entry "?value=1.25cm"; null is a separator.
	void Lengths(std::initializer_list<const char*> inLengths)
	{
		for (const char* length : inLengths) {
			if (!length) {
				Separator();
				continue;
			}
			std::string value(length);
			// Takes out the first space only. Each length needs one between number and unit:
			// without it, find gives npos and erase throws std::out_of_range.
			value.erase(value.find(' '), 1);
			AppendActionItem(fItems, VString(fName.ToUTF8() + "?value=" + value), VString(length));
		}
	}
	// Twenty entries "?index=1" to "?index=20", titled by their numbers.
	void Indexed()
	{
		// The numbers start at 1 and there are twenty entries however many things can be chosen;
		// the title is just the number.
		for (int index = 1; index <= 20; ++index)
			AppendActionItem(fItems, VString(fName.ToUTF8() + "?index=" + std::to_string(index)), VString(std::to_string(index)));
	}

private:
	// A reference to the caller's string, read again for each entry.
	const VString& fName;
	VectorOfTEActionItem& fItems;
};

// Shared by the column rule and border style rows, so a change shows in both. The array behind a
// namespace-scope initializer_list lives as long as the list itself, so passing the list on by
// value is fine.
const std::initializer_list<Entry> kRuleStyles = {
	{ "?value=none", Key("TE_TokenNone") }, { "?value=solid", Key("TE_TokenSolid") }, { "?value=dotted", Key("TE_TokenDotted") },
	{ "?value=dashed", Key("TE_TokenDashed") }, { "?value=double", Key("TE_TokenDouble") }, { "?value=groove", Key("TE_TokenGroove") },
	{ "?value=ridge", Key("TE_TokenRidge") }, { "?value=inset", Key("TE_TokenInset") }, { "?value=outset", Key("TE_TokenOutset") },
};

// The boxes common to the clipping and origin rows. Those rows put "paper-box" in front for some
// kinds, so it must not be added here.
const std::initializer_list<Entry> kBoxes = {
	{ "?value=border-box", Key("TE_TokenBorderBox") }, { "?value=padding-box", Key("TE_TokenPaddingBox") }, { "?value=content-box", Key("TE_TokenContentBox") },
};

// Pairs a list style's value in the action string with the number that fetches its display text.
struct ListStyle {
	const char* fName;
	// Passed to GetStyledTextMenuText. Each entry states its number, so the tables can be
	// reordered without changing which text goes with which style.
	sLONG fSample;
};
// Kept apart from the number styles because two rows show only one of the tables, while the
// combined list row shows this one first and then the other.
constexpr ListStyle kBulletStyles[] = { { "disc", 221 }, { "circle", 222 }, { "square", 223 }, { "hollow-square", 224 }, { "diamond", 225 }, { "club", 226 } };
constexpr ListStyle kNumberStyles[] = {
	{ "decimal", 227 }, { "decimal-leading-zero", 228 }, { "lower-latin", 229 }, { "lower-roman", 230 }, { "upper-latin", 231 },
	{ "upper-roman", 232 }, { "lower-greek", 233 }, { "decimal-greek", 234 }, { "armenian", 235 }, { "georgian", 236 },
	{ "hebrew", 237 }, { "hiragana", 238 }, { "katakana", 239 }, { "cjk-ideographic", 240 },
};

// The array is taken by reference so that N follows its size, and a style added to a table is
// picked up without a count to update. The action is always "listStyleType", whatever name was
// requested: "disc" becomes "listStyleType?value=disc", titled with the text for 221.
template <size_t N>
void AppendListStyles(const ListStyle (&inStyles)[N], VectorOfTEActionItem& ioItems)
{
	for (const ListStyle& style : inStyles) {
		VString sample;
		GetStyledTextMenuText(style.fSample, sample);
		AppendActionItem(ioItems, VString(std::string("listStyleType?value=") + style.fName), sample);
	}
}

void BuildSizes(const stCompositeAction& inParsed, ListBuilder& ioList, VString& ioTitle)
{
	// The parsed name chooses the title and the first entry, while the entries themselves start
	// with the full requested name held by the builder.
	const VString& name = inParsed.GetName();
	const bool image = inParsed.kind == stCompositeAction::eKindImage;
	const bool minimum = name == VString("minWidth") || name == VString("minHeight");
	// The last title is the fallback: any name other than the three tested is titled as a minimum
	// height.
	ioTitle = KeyText(name == VString("width") ? "TE_Width" : name == VString("height") ? "TE_Height" : name == VString("minWidth") ? "TE_MinWidth" : "TE_MinHeight");
	// A minimum starts from zero, where a plain width or height offers "auto" instead.
	if (minimum)
		ioList.Relative({ { "?value=0cm", Plain("0") } });
	else
		ioList.Relative({ { "?value=auto", Key("TE_TokenAuto") } });
	// Images get small sizes and other targets large ones around a shared middle. In centimetres
	// an image is offered 1 to 4, then 5 and 10; other targets get 5 and 10, then 15 to 50. The
	// inches below follow the same pattern.
	if (image)
		ioList.Lengths({ "1 cm", "2 cm", "3 cm", "4 cm" });
	ioList.Lengths({ "5 cm", "10 cm" });
	if (!image)
		ioList.Lengths({ "15 cm", "20 cm", "30 cm", "40 cm", "50 cm" });
	ioList.Separator();
	if (image)
		ioList.Lengths({ "0.5 in", "1 in" });
	ioList.Lengths({ "2 in", "3 in", "4 in", "5 in" });
	if (!image)
		ioList.Lengths({ "10 in", "15 in", "20 in" });
}

void BuildBackgroundSizes(bool inHorizontal, ListBuilder& ioList)
{
	// "cover" and "contain" are offered with the width only; the height list has just "auto"
	// before its separator.
	if (inHorizontal)
		ioList.Relative({ { "?value=auto", Key("TE_TokenAuto") }, { "?value=cover", Key("TE_TokenCover") }, { "?value=contain", Key("TE_TokenContain") }, kSeparator });
	else
		ioList.Relative({ { "?value=auto", Key("TE_TokenAuto") }, kSeparator });
	ioList.Relative({ { "?value=10%", Plain("10%") }, { "?value=25%", Plain("25%") }, { "?value=50%", Plain("50%") }, { "?value=100%", Plain("100%") }, kSeparator });
	// The null splits centimetres from inches. Percentages can't go through this call, as they
	// have no space to remove.
	ioList.Lengths({ "1 cm", "2 cm", "3 cm", "4 cm", "5 cm", "10 cm", nullptr, "1 in", "2 in", "3 in", "4 in", "5 in" });
}


// Document, view and section.
bool BuildDocumentRows(int inRow, const VString& inAction, const stCompositeAction& inParsed, bool inMenu, VString& ioTitle, VectorOfTEActionItem& ioItems)
{
	// Bound to the full requested name, so the rows using Relative, Lengths or Indexed keep its
	// target prefix, while those using Absolute ignore it.
	ListBuilder list(inAction, ioItems);
	switch (inRow) {
	case 17:
		ioTitle = KeyText("TE_DPI");
		list.Absolute({ { "dpi?value=auto", Key("TE_TokenAuto") }, { "dpi?value=72", Plain("72") }, { "dpi?value=96", Plain("96") } });
		return true;
	case 18:
		ioTitle = KeyText("TE_Zoom");
		list.Absolute({ { "zoom?value=25%", Plain("25%") }, { "zoom?value=50%", Plain("50%") }, { "zoom?value=75%", Plain("75%") }, { "zoom?value=100%", Plain("100%") },
			{ "zoom?value=125%", Plain("125%") }, { "zoom?value=150%", Plain("150%") }, { "zoom?value=175%", Plain("175%") }, { "zoom?value=200%", Plain("200%") },
			{ "zoom?value=300%", Plain("300%") }, { "zoom?value=400%", Plain("400%") } });
		return true;
	case 19:
		ioTitle = KeyText("TE_PageViewMode");
		list.Absolute({ { "pageMode?value=embedded", Key("TE_TokenWeb") }, { "pageMode?value=page", Key("TE_TokenPage") }, { "pageMode?value=draft", Key("TE_TokenDraft") } });
		return true;
	case 20:
		// Placeholders: the page sizes' names come with the entries' states.
		ioTitle = KeyText("TE_PageSize");
		// For "section/pageSize" the first entry is "section/pageSize?index=1" with the title "1".
		list.Indexed();
		return true;
	case 21:
		ioTitle = KeyText("TE_PageOrientation");
		list.Relative({ { "?value=portrait", Key("TE_Portrait") }, { "?value=landscape", Key("TE_Landscape") } });
		return true;
	case 22: {
		ioTitle = KeyText("TE_Columns");
		// Works on a copy, as the requested name is const. Taking "columns" out of
		// "section/columns" leaves "section/", so the first entry is "section/columnCount"; a bare
		// "columns" leaves nothing and gives "columnCount".
		VString prefix(inAction);
		prefix.ExchangeAll(VString("columns"), VString(), false);
		list.Prefixed(prefix, { { "columnCount", Key("TE_ColumnCount") }, { "columnSpacing", Key("TE_ColumnSpacing") }, { "columnRuleStyle", Key("TE_ColumnRuleStyle") },
			{ "columnRuleColor", Key("TE_ColumnRuleColor") }, { "columnRuleWidth", Key("TE_ColumnRuleWidth") } });
		return true;
	}
	case 23:
		ioTitle = KeyText("TE_ColumnCount");
		list.Relative({ { "?value=1", Plain("1") }, { "?value=2", Plain("2") }, { "?value=3", Plain("3") }, { "?value=4", Plain("4") }, { "?value=5", Plain("5") },
			{ "?value=6", Plain("6") }, { "?value=7", Plain("7") }, { "?value=8", Plain("8") }, { "?value=9", Plain("9") }, { "?value=10", Plain("10") } });
		return true;
	case 24:
		ioTitle = KeyText("TE_ColumnSpacing");
		// Zero is added on its own so that its title is a bare "0"; Lengths would show the unit
		// too.
		list.Relative({ { "?value=0pt", Plain("0") } });
		list.Lengths({ "12 pt", "0.5 in", "1 in", "1.5 in", nullptr, "1 cm", "2 cm", "3 cm" });
		return true;
	case 25:
		ioTitle = KeyText("TE_ColumnRuleStyle");
		list.Relative(kRuleStyles);
		return true;
	case 26:
		// The colour entries come from the action manager, not from the list builder. The call is
		// also handed the title, so the row's own title is set after it and holds whatever the
		// call writes there.
		VQzActionManager::BuildTextColorItems(inAction, ioTitle, ioItems);
		ioTitle = KeyText("TE_ColumnRuleColor");
		return true;
	case 27:
		ioTitle = KeyText("TE_ColumnRuleWidth");
		list.Lengths({ "1 pt", "2 pt", "2.5 pt", "4 pt", "6 pt", "12 pt", "0.5 in", "1 in", nullptr, "0.5 cm", "1 cm", "1.25 cm", "1.5 cm", "2 cm" });
		return true;
	case 28:
		ioTitle = KeyText("TE_MeasurementUnit");
		list.Absolute({ { "userUnit?value=cm", Plain("cm") }, { "userUnit?value=mm", Plain("mm") }, { "userUnit?value=pt", Plain("pt") }, { "userUnit?value=in", Key("TE_TokenInches") } });
		return true;
	case 29:
		ioTitle = KeyText("TE_Bookmarks");
		list.Indexed();
		return true;
	case 30:
		ioTitle = KeyText("TE_View");
		// These entries name actions and carry no value. Four of them, "pageMode", "dpi", "zoom"
		// and "userUnit", are the names whose values rows 19, 17, 18 and 28 list, so a renamed
		// action has to change in both places.
		list.Absolute({ { "pageMode", Key("TE_PageViewMode") }, { "dpi", Key("TE_DPI") }, { "zoom", Key("TE_Zoom") }, { "visiblePageFrames", Key("TE_ShowPageFrames") },
			{ "visibleHeaders", Key("TE_ShowHeaders") }, { "visibleFooters", Key("TE_ShowFooters") }, { "htmlWYSIWIGEnabled", Key("TE_HtmlWYSIWYG") },
			{ "visibleBackground", Key("TE_ShowBackground") }, { "visibleHiddenChars", Key("TE_ShowHiddenChars") }, { "visibleHorizontalRuler", Key("TE_ShowRulerHor") },
			{ "userUnit", Key("TE_MeasurementUnit") } });
		return true;
	case 31:
		ioTitle = KeyText("TE_DocumentProperties");
		// The "doc/" prefix is what the later rows carry on: with "doc/borders" as the requested
		// name, row 60 builds "doc/borderStyle" and so on.
		list.Absolute({ { "doc/margin", Key("TE_Margin") }, { "doc/background", Key("TE_Background") }, { "doc/borders", Key("TE_Border") } });
		return true;
	case 32:
		ioTitle = KeyText("TE_Section");
		// Each name carries "section/", so a row that builds on the requested name stays with the
		// section, as in "section/pageOrientation?value=landscape".
		list.Absolute({ { "section/name/showDialog", Key("TE_Rename") }, { "section/reset", Key("TE_ResetDefault") }, { "section/pageSize", Key("TE_PageSize") },
			{ "section/pageOrientation", Key("TE_PageOrientation") }, { "section/differentFirstPage", Key("TE_FirstPageDifferent") },
			{ "section/differentLeftRightPages", Key("TE_LeftRightPagesDifferent") }, { "section/columns", Key("TE_Columns") }, kSeparator,
			{ "section/margin", Key("TE_Margin") }, { "section/background", Key("TE_Background") }, { "section/borders", Key("TE_Border") } });
		return true;
	case 33:
		ioTitle = KeyText("TE_Header");
		list.Absolute({ { "header/remove", Key("TE_RemoveHeader") }, { "header/margin", Key("TE_Margin") }, { "header/background", Key("TE_Background") }, { "header/borders", Key("TE_Border") } });
		return true;
	case 34:
		ioTitle = KeyText("TE_Footer");
		list.Absolute({ { "footer/remove", Key("TE_RemoveFooter") }, kSeparator, { "footer/margin", Key("TE_Margin") }, { "footer/background", Key("TE_Background") }, { "footer/borders", Key("TE_Border") } });
		return true;
	default:
		// Nothing has been written at this point, so the next builder starts with the title and
		// items untouched.
		return false;
	}
}

// Paragraph, borders and lists.
bool BuildParagraphRows(int inRow, const VString& inAction, const stCompositeAction& inParsed, bool inMenu, VString& ioTitle, VectorOfTEActionItem& ioItems)
{
	ListBuilder list(inAction, ioItems);
	// Holds the parsed kind, not the parsed target field, which the box and image rows read
	// separately as the side.
	const sLONG target = inParsed.kind;
	switch (inRow) {
	case 35:
		ioTitle = KeyText("TE_Border");
		// The last two names lead back to the border list with a prefix: for "outside/borders",
		// row 60 yields "outside/borderStyle", "outside/borderWidth" and so on.
		list.Absolute({ { "borderStyle", Key("TE_BorderStyle") }, { "borderWidth", Key("TE_Width") }, { "borderColor", Key("Color") }, { "borderRadius", Key("TE_Radius") },
			{ "padding", Key("TE_Padding") }, { "borderCollapse", Key("TE_CollapseBorders") }, { "outside/borders", Key("TE_OutsideOnly") }, { "inside/borders", Key("TE_InsideOnly") } });
		return true;
	case 36:
		ioTitle = KeyText("TE_ParagraphProperties");
		// "listStyleTypeU" and "listStyleTypeO" only name the two lists of styles; the style
		// entries in rows 64 and 65 all set "listStyleType".
		list.Absolute({ { "styleSheets", Key("TE_StyleSheet") }, { "merge", Key("TE_Merge") }, { "split", Key("TE_UnMerge") }, kSeparator, { "textAlign", Key("TE_TextAlign") },
			{ "lineHeight", Key("TE_LineHeight") }, { "textIndent", Key("TE_TextIndent") }, { "direction", Key("TE_Direction") }, { "listStyleTypeU", Key("TE_UList") },
			{ "listStyleTypeO", Key("TE_OList") }, { "verticalAlign", Key("TE_VAlign") }, { "avoidPageBreakInsideEnabled", Key("TE_AvoidPageBreakInside") },
			{ "widowAndOrphanControlEnabled", Key("TE_WidowAndOrphanControl") }, kSeparator, { "width", Key("TE_Width") }, { "minWidth", Key("TE_MinWidth") },
			{ "minHeight", Key("TE_MinHeight") }, { "margin", Key("TE_Margin") }, { "background", Key("TE_Background") }, { "pBorders", Key("TE_Border") } });
		return true;
	case 37:
		ioTitle = KeyText("TE_ImageProperties");
		list.Absolute({ { "image/styleSheets", Key("TE_StyleSheet") }, { "image/verticalAlign", Key("TE_VAlign") }, { "image/width", Key("TE_Width") }, { "image/height", Key("TE_Height") },
			{ "image/margin", Key("TE_Margin") }, { "image/background", Key("TE_Background") }, { "image/borders", Key("TE_Border") }, { "anchorLayout2", Key("TE_AnchorLayout") } });
		return true;
	case 38:
		ioTitle = KeyText("TE_AnchorLayout");
		// Mixes the three layout values with further actions on the anchor. Row 44 has the same
		// title but only the three values, so a new layout value belongs in both.
		list.Absolute({ { "anchorLayout?value=inline", Key("TE_TokenInline") }, { "anchorLayout?value=front", Key("TE_TokenFront") }, { "anchorLayout?value=behind", Key("TE_TokenBehind") },
			{ "moveToFront", Key("TE_MoveToFront") }, { "moveToBack", Key("TE_MoveToBack") }, { "anchorHorizontalAlign", Key("TE_AnchorAlignH") },
			{ "anchorVerticalAlign", Key("TE_AnchorAlignV") }, { "anchorOrigin", Key("TE_AnchorOrigin") }, { "anchorSection", Key("TE_AnchorSection") }, { "anchorPage", Key("TE_AnchorPage") } });
		return true;
	case 39:
		ioTitle = KeyText("TE_AnchorAlignH");
		list.Absolute({ { "anchorHorizontalAlign?value=left", Key("TE_TokenLeft") }, { "anchorHorizontalAlign?value=center", Key("TE_TokenCenter") }, { "anchorHorizontalAlign?value=right", Key("TE_TokenRight") } });
		return true;
	case 40:
		ioTitle = KeyText("TE_AnchorAlignV");
		list.Absolute({ { "anchorVerticalAlign?value=top", Key("TE_TokenTop") }, { "anchorVerticalAlign?value=center", Key("TE_TokenCenter") }, { "anchorVerticalAlign?value=bottom", Key("TE_TokenBottom") } });
		return true;
	case 41:
		ioTitle = KeyText("TE_AnchorOrigin");
		list.Absolute({ { "anchorOrigin?value=paper-box", Key("TE_TokenPaperBox") }, { "anchorOrigin?value=header-box", Key("TE_TokenHeaderBox") }, { "anchorOrigin?value=footer-box", Key("TE_TokenFooterBox") } });
		return true;
	case 42:
		ioTitle = KeyText("TE_AnchorSection");
		list.Absolute({ { "anchorSection?value=all", Key("TE_TokenAll") }, { "anchorSection?value=current", Key("TE_TokenCurrent") } });
		return true;
	case 43:
		ioTitle = KeyText("TE_AnchorPage");
		list.Absolute({ { "anchorPage?value=all", Key("TE_TokenAll") }, { "anchorPage?value=current", Key("TE_TokenCurrent") }, { "anchorPage?value=currentSubSection", Key("TE_TokenCurrentSubSection") } });
		return true;
	case 44:
		ioTitle = KeyText("TE_AnchorLayout");
		list.Absolute({ { "anchorLayout?value=inline", Key("TE_TokenInline") }, { "anchorLayout?value=front", Key("TE_TokenFront") }, { "anchorLayout?value=behind", Key("TE_TokenBehind") } });
		return true;
	case 45:
		// The title depends on which of the four size names was parsed, so it is set in there with
		// the entries.
		BuildSizes(inParsed, list, ioTitle);
		return true;
	case 46:
	case 47:
		ioTitle = KeyText(inRow == 46 ? "TE_Margin" : "TE_Padding");
		// Margin and padding share all their entries and differ only in title. Zero is written as
		// "0cm" and shown as "0"; no negative lengths are offered, unlike for the text indent.
		list.Relative({ { "?value=0cm", Plain("0") } });
		list.Lengths({ "0.5 cm", "1 cm", "1.25 cm", "1.5 cm", "2 cm", "2.5 cm", "3 cm", "3.5 cm", nullptr, "1 pt", "2 pt", "4 pt", "6 pt", "12 pt", "0.5 in", "1 in", "1.5 in" });
		return true;
	case 48:
		ioTitle = KeyText("TE_HAlign");
		list.Relative({ { "?value=left", Key("TE_TokenLeft") }, { "?value=center", Key("TE_TokenCenter") }, { "?value=right", Key("TE_TokenRight") } });
		return true;
	case 49:
		ioTitle = KeyText("TE_VAlign");
		list.Relative({ { "?value=top", Key("TE_TokenTop") }, { "?value=center", Key("TE_TokenCenter") }, { "?value=bottom", Key("TE_TokenBottom") } });
		return true;
	case 50:
		ioTitle = KeyText("TE_Repeat");
		list.Relative({ { "?value=repeat", Key("TE_TokenRepeat") }, { "?value=repeat-x", Key("TE_TokenRepeatX") }, { "?value=repeat-y", Key("TE_TokenRepeatY") }, { "?value=no-repeat", Key("TE_TokenNoRepeat") } });
		return true;
	case 51:
	case 52:
		ioTitle = KeyText(inRow == 51 ? "TE_Clipping" : "TE_Origin");
		// The paper box is offered first, and only for a document or a section; other kinds start
		// with "border-box".
		if (target == stCompositeAction::eKindDoc || target == stCompositeAction::eKindSection)
			list.Relative({ { "?value=paper-box", Key("TE_TokenPaperBox") } });
		list.Relative(kBoxes);
		return true;
	case 53:
	case 54:
		ioTitle = KeyText(inRow == 53 ? "TE_Width" : "TE_Height");
		// Row 53 is the width and so gets the two extra fitting values; row 54 is the height.
		BuildBackgroundSizes(inRow == 53, list);
		return true;
	case 55: {
		ioTitle = KeyText("TE_Background");
		const VString prefix = TailRemoved(inAction, "background");
		// A bare "background" names its colour entry "paragraph/backgroundColor", while its other
		// entries stay without a prefix, as "backgroundClip". With "section/background" the colour
		// and all the rest start with "section/".
		if (prefix.IsEmpty())
			list.Absolute({ { "paragraph/backgroundColor", Key("AppCommonBackgroundColor") } });
		else
			list.Prefixed(prefix, { { "backgroundColor", Key("AppCommonBackgroundColor") } });
		// The image has two entries, one that opens a dialog and one that sets the value "none" to
		// clear it.
		list.Prefixed(prefix, { { "backgroundClip", Key("TE_Clipping") }, { "backgroundImage/showDialog", Key("TE_Image") }, { "backgroundImage?value=none", Key("TE_ClearImage") },
			{ "backgroundPositionH", Key("TE_HAlign") }, { "backgroundPositionV", Key("TE_VAlign") }, { "backgroundSizeH", Key("TE_Width") }, { "backgroundSizeV", Key("TE_Height") },
			{ "backgroundRepeat", Key("TE_Repeat") }, { "backgroundOrigin", Key("TE_Origin") } });
		return true;
	}
	default:
		return false;
	}
}

// Boxes and images.
bool BuildBoxAndImageRows(int inRow, const VString& inAction, const stCompositeAction& inParsed, bool inMenu, VString& ioTitle, VectorOfTEActionItem& ioItems)
{
	ListBuilder list(inAction, ioItems);
	const sLONG target = inParsed.kind;
	// Says which side of the border is meant; eTargetNone stands for no particular side. Only the
	// border row uses it.
	const sLONG side = inParsed.target;
	switch (inRow) {
	case 56:
		ioTitle = KeyText("TE_BorderStyle");
		list.Relative(kRuleStyles);
		return true;
	case 58:
		ioTitle = KeyText("TE_Width");
		list.Lengths({ "1 pt", "2 pt", "4 pt", "6 pt", "12 pt", "0.5 in", "1 in", nullptr, "0.5 cm", "1 cm", "1.25 cm", "1.5 cm", "2 cm" });
		return true;
	case 59:
		ioTitle = KeyText("TE_Radius");
		// Zero goes through Lengths here, so it is shown as "0 pt" with its unit and written as
		// "?value=0pt".
		list.Lengths({ "0 pt", "1 pt", "2 pt", "4 pt", "6 pt", "12 pt", "0.5 in", "1 in", nullptr, "0.5 cm", "1 cm", "1.25 cm", "1.5 cm", "2 cm" });
		return true;
	case 60: {
		ioTitle = KeyText("TE_Border");
		const VString prefix = TailRemoved(inAction, "borders");
		const bool noSide = side == stCompositeAction::eTargetNone;
		// Built in pieces so that the radius, when offered, falls between colour and padding.
		list.Prefixed(prefix, { { "borderStyle", Key("TE_BorderStyle") }, { "borderWidth", Key("TE_Width") }, { "borderColor", Key("Color") } });
		// A single side has no radius entry: the list goes straight from colour to padding.
		if (noSide)
			list.Prefixed(prefix, { { "borderRadius", Key("TE_Radius") } });
		list.Prefixed(prefix, { { "padding", Key("TE_Padding") } });
		// Collapsing is offered only without a side and for a paragraph or no kind. Such a request
		// for "borders" gets six entries, from "borderStyle" to "borderCollapse"; one for
		// "doc/borders" with the document kind stops at "doc/padding", the fifth.
		if (noSide && (target == stCompositeAction::eKindParagraph || target == stCompositeAction::eKindNone))
			list.Absolute({ { "borderCollapse", Key("TE_CollapseBorders") } });
		return true;
	}
	case 61:
		ioTitle = KeyText("TE_Direction");
		list.Absolute({ { "direction?value=ltr", Key("TE_TokenLeftToRight") }, { "direction?value=rtl", Key("TE_TokenRightToLeft") } });
		return true;
	case 62:
		ioTitle = KeyText("TE_TextAlign");
		// The value "initial" is shown under the title for auto, so the title can't be used to
		// work out the value.
		list.Absolute({ { "textAlign?value=initial", Key("TE_TokenAuto") }, { "textAlign?value=left", Key("TE_TokenLeft") }, { "textAlign?value=right", Key("TE_TokenRight") },
			{ "textAlign?value=center", Key("TE_TokenCenter") }, { "textAlign?value=justify", Key("TE_TokenJustified") } });
		return true;
	case 63:
		ioTitle = KeyText("TE_LineHeight");
		list.Absolute({ { "lineHeight?value=100%", Plain("100%") }, { "lineHeight?value=110%", Plain("110%") }, { "lineHeight?value=115%", Plain("115%") },
			{ "lineHeight?value=120%", Plain("120%") }, { "lineHeight?value=125%", Plain("125%") }, { "lineHeight?value=150%", Plain("150%") },
			{ "lineHeight?value=200%", Plain("200%") }, { "lineHeight?value=300%", Plain("300%") }, { "lineHeight?value=400%", Plain("400%") } });
		return true;
	case 64:
		ioTitle = KeyText("TE_UList");
		list.Absolute({ { "listStyleType?value=none", Key("TE_TokenNone") } });
		// Adds to the same vector without going through the builder, so it must stay between the
		// two calls: "none" comes first, then the six bullets, then the image dialog.
		AppendListStyles(kBulletStyles, ioItems);
		list.Absolute({ { "listStyleImage/showDialog", Key("TE_Image") } });
		return true;
	case 65:
		ioTitle = KeyText("TE_OList");
		list.Absolute({ { "listStyleType?value=none", Key("TE_TokenNone") } });
		AppendListStyles(kNumberStyles, ioItems);
		// Only the numbered list ends with the start number, whose values are in row 66.
		list.Absolute({ { "listStartNumber", Key("TE_StartNumber") } });
		return true;
	case 66:
		ioTitle = KeyText("TE_StartNumber");
		list.Absolute({ { "listStartNumber?value=auto", Key("TE_TokenAuto") }, { "listStartNumber?value=1", Plain("1") }, { "listStartNumber?value=10", Plain("10") },
			{ "listStartNumber?value=100", Plain("100") }, { "listStartNumber?value=1000", Plain("1000") } });
		return true;
	case 67:
		ioTitle = KeyText("TE_List");
		// A menu gets two entries that name the bulleted and numbered lists. Otherwise all styles
		// are laid out in one list of 21: "none", 6 bullets and 14 number styles. The image dialog
		// and start number are left out there.
		if (inMenu) {
			list.Absolute({ { "listStyleTypeU", Key("TE_UList") }, { "listStyleTypeO", Key("TE_OList") } });
		} else {
			list.Absolute({ { "listStyleType?value=none", Key("TE_TokenNone") } });
			AppendListStyles(kBulletStyles, ioItems);
			AppendListStyles(kNumberStyles, ioItems);
		}
		return true;
	case 68:
		ioTitle = KeyText("TE_TextIndent");
		list.Relative({ { "?value=0cm", Plain("0") } });
		// Negative lengths need no special handling: "-1.25 cm" loses its space and gives
		// "?value=-1.25cm". The nulls keep positive and negative values, and the two units, in
		// four groups.
		list.Lengths({ "0.5 cm", "1 cm", "1.25 cm", "1.5 cm", "2 cm", "2.5 cm", nullptr, "-0.5 cm", "-1 cm", "-1.25 cm", "-1.5 cm", "-2 cm", "-2.5 cm", nullptr,
			"12 pt", "0.5 in", "1 in", "1.5 in", nullptr, "-12 pt", "-0.5 in", "-1 in", "-1.5 in" });
		return true;
	case 69:
		ioTitle = KeyText("TE_VAlign");
		// The three text-related positions are offered for images only and come before top, center
		// and bottom.
		if (target == stCompositeAction::eKindImage)
			list.Relative({ { "?value=baseline", Key("TE_TokenBaseline") }, { "?value=super", Key("TE_TokenSuperscript") }, { "?value=sub", Key("TE_TokenSubscript") } });
		list.Relative({ { "?value=top", Key("TE_TokenTop") }, { "?value=center", Key("TE_TokenCenter") }, { "?value=bottom", Key("TE_TokenBottom") } });
		return true;
	case 70:
		ioTitle = KeyText("TE_DeleteStyleSheet");
		list.Indexed();
		return true;
	case 71:
		ioTitle = KeyText("TE_NewParaStyle");
		// "auto" and a separator come before the numbered entries, which makes 22 items in all.
		list.Relative({ { "?value=auto", Key("TE_TokenAuto") }, kSeparator });
		list.Indexed();
		return true;
	case 72:
		ioTitle = KeyText("TE_CurrentStyleSheet");
		list.Indexed();
		return true;
	case 73: {
		ioTitle = KeyText("TE_StyleSheet");
		// Cuts the plural word so that singular names can follow: "image/styleSheets" leaves
		// "image/", which gives "image/styleSheet" and "image/deleteStyleSheet".
		const VString prefix = TailRemoved(inAction, "styleSheets");
		list.Prefixed(prefix, { { "styleSheet", Key("TE_CurrentStyleSheet") }, { "styleSheet/showDialog", Key("TE_NewStyleSheet") }, { "updateStyleSheet", Key("TE_UpdateStyleSheet") },
			{ "deleteStyleSheet", Key("TE_DeleteStyleSheet") } });
		// The style for a new line is offered for a paragraph or no kind only, and its name takes
		// no prefix.
		if (target == stCompositeAction::eKindParagraph || target == stCompositeAction::eKindNone)
			list.Absolute({ { "newLineStyleSheet", Key("TE_NewParaStyle") } });
		return true;
	}
	default:
		return false;
	}
}

} // namespace

bool BuildDocumentValueList(int inRow, const VString& inAction, const stCompositeAction& inParsed, bool inMenu, VString& ioTitle, VectorOfTEActionItem& ioItems)
{
	// The chain stops at the first builder that returns true. A row number must have its case in
	// one builder only, since a second case further on would never be reached. When none has the
	// row, the result is false and the title and items are as the caller left them.
	return BuildDocumentRows(inRow, inAction, inParsed, inMenu, ioTitle, ioItems) || BuildParagraphRows(inRow, inAction, inParsed, inMenu, ioTitle, ioItems)
		|| BuildBoxAndImageRows(inRow, inAction, inParsed, inMenu, ioTitle, ioItems);
}
