// Value lists of standard actions: the colour lists, the names whose lists follow the
// document, the matching of a list entry with a current value, and the value sub-menus.

#include "forms/actions/DocumentValueLists.h"
#include "forms/actions/StyledTextServices.h"
#include "forms/actions/TextObjectServices.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/stCompositeAction.h"
#include "platform/base/VCriticalSection.h"
#include "platform/scribe/VDimensionCSS.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <iterator>
#include <set>

using namespace ulmo;

namespace {

// One row of a colour menu. fSuffix is added to the action's name and either sets a value or asks
// for a dialog. fKey serves twice, as the localization key of the title and as the file name of
// the icon, so a new key needs both a text and a PNG.
struct ColorEntry {
	const char* fSuffix;
	const char* fKey;
};

// The order here is the order in the menu: no colour first, then the fixed colours, and last an
// entry that carries no value but opens a dialog.
constexpr ColorEntry kBackgroundColors[] = {
	{ "?value=transparent", "Color_0" }, { "?value=#EDD3B5", "Color_1" }, { "?value=#FCBF49", "Color_2" },
	{ "?value=#FF993F", "Color_3" }, { "?value=#F9827F", "Color_4" }, { "?value=#E29ED6", "Color_5" },
	{ "?value=#B591D1", "Color_6" }, { "?value=#A8CEE2", "Color_7" }, { "?value=#72D1DD", "Color_8" },
	{ "?value=#96D8AF", "Color_9" }, { "?value=#B5DF95", "Color_10" }, { "?value=#E0EA68", "Color_11" },
	{ "?value=#CFD1A5", "Color_12" }, { "?value=#BAAA9E", "Color_13" }, { "?value=#C4C1BA", "Color_14" },
	{ "?value=#AFBCBF", "Color_15" }, { "?value=#A0AE9E", "Color_16" }, { "/showDialog", "Color_17" },
};

// The first row must stay the default colour, since AppendColorEntries can put another suffix in
// place of the one at index 0 while keeping its title and icon.
constexpr ColorEntry kTextColors[] = {
	{ "?value=#000000", "FrontColor_0" }, { "?value=#AA753F", "FrontColor_1" }, { "?value=#CC7A02", "FrontColor_2" },
	{ "?value=#EF6B00", "FrontColor_3" }, { "?value=#D81E05", "FrontColor_4" }, { "?value=#BF30B5", "FrontColor_5" },
	{ "?value=#6607A5", "FrontColor_6" }, { "?value=#0051BA", "FrontColor_7" }, { "?value=#0099B5", "FrontColor_8" },
	{ "?value=#009E60", "FrontColor_9" }, { "?value=#4BB51E", "FrontColor_10" }, { "?value=#BAD80A", "FrontColor_11" },
	{ "?value=#877530", "FrontColor_12" }, { "?value=#66594C", "FrontColor_13" }, { "?value=#777772", "FrontColor_14" },
	{ "?value=#3F6075", "FrontColor_15" }, { "?value=#66746B", "FrontColor_16" }, { "/showDialog", "FrontColor_17" },
};

// Names are looked up whole, so each prefixed form needs a row of its own: "image/pageSize" is not
// covered by "pageSize".
constexpr const char* kContentDependentActions[] = {
	"pageSize", "styleSheet", "paragraph/styleSheet", "image/styleSheet", "deleteStyleSheet",
	"paragraph/deleteStyleSheet", "image/deleteStyleSheet", "newLineStyleSheet", "paragraph/newLineStyleSheet",
	"bookmark", "anchorPage", "image/anchorPage", "anchorSection", "image/anchorSection",
};

// Adds one item per row to the end of ioItems and leaves what is already there. For the action
// "color", row 1 of kTextColors gives the action "color?value=#AA753F", the title of the key
// FrontColor_1 and the icon "file:Images/Colors/FrontColor_1.png".
void AppendColorEntries(const VString& inAction, const ColorEntry* inEntries, size_t inCount, const char* inFirstSuffix, VectorOfTEActionItem& ioItems)
{
	for (size_t index = 0; index < inCount; ++index) {
		VString action(inAction);
		// Only the suffix of index 0 can be replaced. A null inFirstSuffix keeps the table as it
		// stands.
		action += (index == 0 && inFirstSuffix) ? inFirstSuffix : inEntries[index].fSuffix;
		VString title;
		LocalizeXliffKeyC(inEntries[index].fKey, title);
		VString icon("file:Images/Colors/");
		icon += inEntries[index].fKey;
		icon += ".png";
		AppendActionItem(ioItems, action, title, icon, false);
	}
}

} // namespace

// The title depends on the end of the name, so a prefixed action such as
// "paragraph/backgroundColor" gets the background title as well. The items keep the whole name,
// prefix included, and so act on the same target as the action that opened the menu.
void VQzActionManager::BuildBackgroundColorItems(const VString& inAction, VString& outTitle, VectorOfTEActionItem& ioItems)
{
	LocalizeXliffKeyC(inAction.EndsWith(VString("backgroundColor")) ? "AppCommonBackgroundColor" : "Color", outTitle);
	AppendColorEntries(inAction, kBackgroundColors, std::size(kBackgroundColors), nullptr, ioItems);
}

// Serves the plain text colour as well as the underline, line-through, shadow and border colours.
// They share one table and differ only in what stands at its head.
void VQzActionManager::BuildTextColorItems(const VString& inAction, VString& outTitle, VectorOfTEActionItem& ioItems)
{
	LocalizeXliffKeyC("Color", outTitle);
	// A shadow can also be absent, so its list gets one more item in front of the colours. That
	// item has a title but no icon.
	if (inAction == VString("textShadowColor")) {
		VString none;
		LocalizeStyledTextKey(VString("TE_TokenNone"), none);
		AppendActionItem(ioItems, VString("textShadowColor?value=none"), none);
	}
	// The two line colours can follow the colour of the text. Their first item becomes, for
	// example, "textUnderlineColor?value=currentColor" instead of "?value=#000000", still shown
	// with the title and icon of FrontColor_0.
	const bool current = inAction == VString("textUnderlineColor") || inAction == VString("textLinethroughColor");
	AppendColorEntries(inAction, kTextColors, std::size(kTextColors), current ? "?value=currentColor" : nullptr, ioItems);
}

// Tells whether the list of an action follows the document and so can't be taken as fixed. The
// name must come without parameters: "pageSize" is found, "pageSize?value=x" is not.
bool VQzActionManager::IsContentDependentValueAction(const VString& inName)
{
	// The lock has to be held before sNames is looked at. The language guards the construction of
	// the static set, but not the filling on first use, which two threads could otherwise do at
	// once.
	StLocker<VCriticalSection> locker(&GetStandardActionsLock());
	static std::set<VString> sNames;
	// An empty set means the first call. The table has rows, so the set is filled once and only
	// read afterwards.
	if (sNames.empty())
		sNames.insert(std::begin(kContentDependentActions), std::end(kContentDependentActions));
	return sNames.count(inName) != 0;
}

// Decides whether a list entry stands for the current value, even where the two are written
// differently. Colours and lengths are compared by what they mean. Whatever can't be read that way
// falls through to the comparison of the whole strings at the end, so an early mismatch of form is
// not yet a "no".
bool ActionStringsMatch(const VString& inEntry, const VString& inCurrent)
{
	// A position of 1 or more counts as found. An entry without a question mark has no value to
	// interpret and goes straight to the comparison of whole strings.
	if (inEntry.FindUniChar(u'?') >= 1) {
		// An entry that sets a value can't stand for a current action that has none, so there is
		// nothing to parse.
		if (inCurrent.FindUniChar(u'?') < 1)
			return false;
		const stCompositeAction entry(inEntry);
		const stCompositeAction current(inCurrent);
		// Values are only comparable when both actions do the same thing to the same target.
		// Otherwise equal colours or lengths would match across different actions.
		if (entry.hasValue && current.hasValue && entry.name == current.name && entry.kind == current.kind && entry.target == current.target) {
			// Two spellings of one colour match here through the parsed colours. If either text
			// doesn't parse as a colour, no answer is given yet and the strings decide.
			if (entry.name.Find(VString("color")) >= 1) {
				VColor entryColor, currentColor;
				if (ParseStyledTextColor(entry.value, entryColor, false) && ParseStyledTextColor(current.value, currentColor, false))
					return entryColor == currentColor;
			} else if (IsLengthAction(entry) && IsLengthAction(current)) {
				// Equal texts need no parsing, and this also settles values that are words rather
				// than lengths.
				if (entry.value.EqualToString(current.value))
					return true;
				// A length that does not parse falls back to the whole strings.
				VDimensionCSS entryLength, currentLength;
				// Both lengths must parse and both must have a unit, because a bare number can't
				// be converted. Pixels are converted at 96 dpi, the same resolution as in the
				// comparison below. A pair that fails any of these tests is left to the whole
				// strings.
				if (VDimensionCSS::FromStringCSS(entry.value, 96, false, 240, 0, entryLength) && VDimensionCSS::FromStringCSS(current.value, 96, false, 240, 0, currentLength) && entryLength.GetUnit() != VDimensionCSS::eUnitNone && currentLength.GetUnit() != VDimensionCSS::eUnitNone) {
					// A percentage has no length in twips: two of them match by their numbers.
					if (entryLength.GetUnit() == VDimensionCSS::eUnitPercent || currentLength.GetUnit() == VDimensionCSS::eUnitPercent)
						return entryLength == currentLength;
					// Twips give different units a common measure. At 96 dpi, 12pt is 12 x 20 =
					// 240 twips and 16px is 16 x 15 = 240 twips, so an entry of 12pt is matched by
					// a current value of 16px.
					return entryLength.GetNumberTWIPS(96) == currentLength.GetNumberTWIPS(96);
				}
			}
		}
	}
	// The last resort for everything not settled above: entries without a value, differing names
	// or targets, and values that could not be read.
	return inEntry.EqualToString(inCurrent);
}

// --- Value sub-menus

namespace {

// How a row's text is held against the whole action name, prefix included. The two looser tests
// let prefixed names such as "image/background" reach a row.
enum class ValueTest { eIs, eEndsWith, eContains };

// A menu entry with its title key. fAction is normally a complete action, but in AppendLineStyles
// it is only the value, to which the action's name is added in front.
struct ValueKeyed {
	const char* fAction;
	const char* fKey;
};

// Gives an application text as a return value, so that a title can be written straight into a
// call. Keys of the styled-text set go through StyledText instead, since the two use different
// lookups.
VString AppText(const char* inKey)
{
	VString text;
	LocalizeXliffKeyC(inKey, text);
	return text;
}

VString StyledText(const char* inKey)
{
	VString text;
	LocalizeStyledTextKey(VString(inKey), text);
	return text;
}

// One flag picks the lookup for the whole table. A menu that mixes both kinds of key therefore has
// to be split into two tables, as BuildStyledFontStyleValues does.
void AppendKeyed(VectorOfTEActionItem& ioItems, const ValueKeyed* inEntries, size_t inCount, bool inApplicationKeys)
{
	for (size_t index = 0; index < inCount; ++index)
		AppendActionItem(ioItems, VString(inEntries[index].fAction), inApplicationKeys ? AppText(inEntries[index].fKey) : StyledText(inEntries[index].fKey));
}

// Builds three groups: numbered suggestions, what to do with the word, and the settings of the
// checker.
void BuildSpellingValues(VString& outTitle, VectorOfTEActionItem& ioItems)
{
	outTitle = AppText("SCChecking");
	// Suggestions are numbered from 1, so the items run from "spell/suggestion?index=1" to
	// "spell/suggestion?index=5". Their titles are just these numbers. Five items are made
	// whatever the checker has found.
	for (sLONG index = 1; index <= 5; ++index) {
		VString action("spell/suggestion?index=");
		action.AppendLong(index);
		VString title;
		title.AppendLong(index);
		AppendActionItem(ioItems, action, title, VString(), index == 1);
	}
	static constexpr ValueKeyed kLearning[] = {
		{ "spell/learn", "SCLearn" }, { "spell/unLearn", "SCUnLearn" }, { "spell/ignore", "SCIgnore" },
		{ "spell/forgetIgnore", "SCForgetIgnore" }, { "spell/removeSubstitution", "SCForgetSubstitution" },
	};
	static constexpr ValueKeyed kSettings[] = {
		{ "spell/enabled", "SCChecking" }, { "spell/grammarEnabled", "SCEnableGrammarChecking" },
		{ "spell/autoLanguageEnabled", "SCAutoLanguage" }, { "spell/autoCorrectionEnabled", "SCAutoCorrection" },
		{ "spell/autoSubstitutionsEnabled", "SCTextSubstitution" }, { "spell/visibleSubstitutions", "SCShowTextSubstitution" },
		{ "spell/autoDashSubstitutionsEnabled", "SCDashSubstitution" }, { "spell/autoQuoteSubstitutionsEnabled", "SCQuoteSubstitution" },
		{ "spell/showDialog", "SCShowDialog" },
	};
	// An item with neither action nor title stands between two groups.
	AppendActionItem(ioItems, nullptr, nullptr);
	AppendKeyed(ioItems, kLearning, std::size(kLearning), true);
	AppendActionItem(ioItems, nullptr, nullptr);
	AppendKeyed(ioItems, kSettings, std::size(kSettings), true);
}

// The action carries the unit and the title only the number: 12 gives "fontSize?value=12pt", shown
// as "12". ActionStringsMatch needs the unit if it is to compare lengths written in different
// units.
void BuildFontSizeValues(VString& outTitle, VectorOfTEActionItem& ioItems)
{
	static constexpr sLONG kSizes[] = { 8, 9, 10, 11, 12, 13, 14, 16, 18, 20, 22, 24, 26, 28, 32, 36, 48, 72 };
	outTitle = AppText("CommonSize");
	for (sLONG size : kSizes) {
		VString action("fontSize?value=");
		action.AppendLong(size);
		action += "pt";
		VString title;
		title.AppendLong(size);
		AppendActionItem(ioItems, action, title);
	}
}

// These entries are actions of their own, without a value, so each item stands for one style and
// not for a choice among them.
void BuildFontStyleValues(VString& outTitle, VectorOfTEActionItem& ioItems)
{
	static constexpr ValueKeyed kStyles[] = {
		{ "fontBold", "CommonBold" }, { "fontItalic", "CommonItalic" }, { "fontUnderline", "CommonUnderline" }, { "fontLinethrough", "AppCommonStrikethrough" },
	};
	outTitle = AppText("CommonStyle");
	AppendKeyed(ioItems, kStyles, std::size(kStyles), true);
}

// Differs from BuildFontStyleValues in its underline and strikethrough entries. textUnderline,
// textLinethrough and textShadow each have a row in kValueRows, so BuildActionValueMenus can build
// a further menu under them, which fontUnderline and fontLinethrough don't have.
void BuildStyledFontStyleValues(VString& outTitle, VectorOfTEActionItem& ioItems)
{
	static constexpr ValueKeyed kApplication[] = {
		{ "fontBold", "CommonBold" }, { "fontItalic", "CommonItalic" }, { "textUnderline", "CommonUnderline" }, { "textLinethrough", "AppCommonStrikethrough" },
	};
	// A table apart because its titles come from the styled-text lookup, while those above come
	// from the application's.
	static constexpr ValueKeyed kStyled[] = {
		{ "fontSuperscript", "TE_TokenSuperscript" }, { "fontSubscript", "TE_TokenSubscript" }, { "textShadow", "TE_Shadow" },
	};
	outTitle = AppText("CommonStyle");
	AppendKeyed(ioItems, kApplication, std::size(kApplication), true);
	AppendKeyed(ioItems, kStyled, std::size(kStyled), false);
}

// Shared by underline and line-through, which offer the same styles. With "textUnderlineStyle" the
// row "solid" becomes "textUnderlineStyle?value=solid".
void AppendLineStyles(const char* inAction, VectorOfTEActionItem& ioItems)
{
	static constexpr ValueKeyed kLineStyles[] = {
		{ "none", "TE_TokenNone" }, { "solid", "TE_TokenSolid" }, { "dotted", "TE_TokenDotted" }, { "dashed", "TE_TokenDashed" },
		{ "double", "TE_TokenDouble" }, { "semi-transparent", "TE_TokenSemiTransparent" }, { "word", "TE_TokenWord" },
	};
	for (const ValueKeyed& style : kLineStyles) {
		VString action(inAction);
		action += "?value=";
		action += style.fAction;
		AppendActionItem(ioItems, action, StyledText(style.fKey));
	}
}

void BuildTextShadowOffsetValues(VString& outTitle, VectorOfTEActionItem& ioItems)
{
	// Kept as text so that fractions such as 0.1 reach the action and the title exactly as
	// written, with no number formatting between.
	static constexpr const char* kOffsets[] = { "0.1", "0.5", "1", "2", "3", "4", "5" };
	outTitle = StyledText("TE_Offset");
	for (const char* offset : kOffsets) {
		VString action("textShadowOffset?value=");
		action += offset;
		action += "pt";
		AppendActionItem(ioItems, action, VString(offset));
	}
}

// Joins the shadow's colours and its offset in one menu. The colours are added directly, while the
// offset is a single item whose own row in kValueRows leads to the list of offsets.
void BuildTextShadowValues(VString& outTitle, VectorOfTEActionItem& ioItems)
{
	// BuildTextColorItems always sets a title, here that of the colours. It goes to a throwaway
	// string, so the menu keeps the title of the shadow.
	VString discarded;
	VQzActionManager::BuildTextColorItems(VString("textShadowColor"), discarded, ioItems);
	outTitle = StyledText("TE_Shadow");
	AppendActionItem(ioItems, VString("textShadowOffset"), StyledText("TE_Offset"));
}

void BuildTextTransformValues(VString& outTitle, VectorOfTEActionItem& ioItems)
{
	static constexpr ValueKeyed kTransforms[] = {
		{ "textTransform?value=none", "TE_TokenNone" }, { "textTransform?value=capitalize", "TE_TokenCapitalize" },
		{ "textTransform?value=lowercase", "TE_TokenLowercase" }, { "textTransform?value=uppercase", "TE_TokenUppercase" },
		{ "textTransform?value=small-uppercase", "TE_TokenSmallUppercase" },
	};
	outTitle = StyledText("TE_TextTransform");
	AppendKeyed(ioItems, kTransforms, std::size(kTransforms), false);
}

// Sets no title, so the caller's own stays as it was. Without a context or pages nothing is added,
// and a list that came in empty then gives false.
bool BuildPageValues(IQzDataEntryContext* inContext, VectorOfTEActionItem& ioItems)
{
	// The count is read again after each entry: a page may come or go meanwhile.
	for (sLONG page = 1; inContext && page <= inContext->GetPageCount(); ++page) {
		VString action("gotoPage?value=");
		action.AppendLong(page);
		VString title;
		title.AppendLong(page);
		AppendActionItem(ioItems, action, title);
	}
	return !ioItems.empty();
}

// Names the builder for a row. Several rows may share one: the text, underline, line-through,
// shadow and border colours all use eTextColors.
enum class ValueList {
	eSpelling, eFontSizes, eFontStyles, eTextColors, eBackgroundColors, eStyledFontStyles,
	eUnderlineStyles, eUnderline, eLinethroughStyles, eLinethrough, eShadowOffsets, eShadow,
	eTextTransforms, ePages,
	// The document, view, section, paragraph, image, box, list and style-sheet lists, chosen
	// by their row's number.
	eDocumentList,
};

// What a row asks of the parsed name besides its test.
enum class ValueCondition { eNone, eNameIs, eNameBeginsWith, eSizeName, eContext };

// A row matches by fTest and fText, and is then accepted or refused by its condition. A null fText
// marks the size row, for which fTest is not used. fConditionText is read only by the two
// conditions that compare a name and may be null for the others.
struct ValueRow {
	ValueTest fTest;
	const char* fText;
	ValueCondition fCondition;
	const char* fConditionText;
	ValueList fList;
};

// The order of the rows is part of their meaning. The first row that matches decides, even if its
// condition then refuses. For eDocumentList the place in the table, counted from 1, is also the
// number that BuildDocumentValueList gets: "dpi" is row 17. Adding, removing or moving a row
// shifts the numbers of all later rows, so BuildDocumentValueList must be changed with it.
constexpr ValueRow kValueRows[] = {
	{ ValueTest::eIs, "spell", ValueCondition::eNone, nullptr, ValueList::eSpelling },
	{ ValueTest::eIs, "fontSize", ValueCondition::eNone, nullptr, ValueList::eFontSizes },
	{ ValueTest::eIs, "fontStyle", ValueCondition::eNone, nullptr, ValueList::eFontStyles },
	{ ValueTest::eIs, "color", ValueCondition::eNone, nullptr, ValueList::eTextColors },
	{ ValueTest::eEndsWith, "backgroundColor", ValueCondition::eNameIs, "backgroundColor", ValueList::eBackgroundColors },
	{ ValueTest::eIs, "fontStyleQuillon", ValueCondition::eNone, nullptr, ValueList::eStyledFontStyles },
	{ ValueTest::eIs, "textUnderlineStyle", ValueCondition::eNone, nullptr, ValueList::eUnderlineStyles },
	{ ValueTest::eIs, "textUnderlineColor", ValueCondition::eNone, nullptr, ValueList::eTextColors },
	{ ValueTest::eIs, "textUnderline", ValueCondition::eNone, nullptr, ValueList::eUnderline },
	{ ValueTest::eIs, "textLinethroughStyle", ValueCondition::eNone, nullptr, ValueList::eLinethroughStyles },
	{ ValueTest::eIs, "textLinethroughColor", ValueCondition::eNone, nullptr, ValueList::eTextColors },
	{ ValueTest::eIs, "textLinethrough", ValueCondition::eNone, nullptr, ValueList::eLinethrough },
	{ ValueTest::eIs, "textShadowColor", ValueCondition::eNone, nullptr, ValueList::eTextColors },
	{ ValueTest::eIs, "textShadowOffset", ValueCondition::eNone, nullptr, ValueList::eShadowOffsets },
	{ ValueTest::eIs, "textShadow", ValueCondition::eNone, nullptr, ValueList::eShadow },
	{ ValueTest::eIs, "textTransform", ValueCondition::eNone, nullptr, ValueList::eTextTransforms },
	{ ValueTest::eIs, "dpi", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "zoom", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "pageMode", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "pageSize", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "pageOrientation", ValueCondition::eNameIs, "pageOrientation", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "columns", ValueCondition::eNameIs, "columns", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "columnCount", ValueCondition::eNameIs, "columnCount", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "columnSpacing", ValueCondition::eNameIs, "columnSpacing", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "columnRuleStyle", ValueCondition::eNameIs, "columnRuleStyle", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "columnRuleColor", ValueCondition::eNameIs, "columnRuleColor", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "columnRuleWidth", ValueCondition::eNameIs, "columnRuleWidth", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "userUnit", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "bookmark", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "view", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "doc", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "section", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "header", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "footer", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "pBorders", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "paragraph", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "image", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "anchorLayout2", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "anchorHorizontalAlign", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "anchorVerticalAlign", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "anchorOrigin", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "anchorSection", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "anchorPage", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "anchorLayout", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	// Row 45 has its own test (width or height, not borderWidth nor lineHeight).
	{ ValueTest::eEndsWith, nullptr, ValueCondition::eSizeName, nullptr, ValueList::eDocumentList },
	{ ValueTest::eContains, "margin", ValueCondition::eNameBeginsWith, "margin", ValueList::eDocumentList },
	{ ValueTest::eContains, "padding", ValueCondition::eNameBeginsWith, "padding", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "backgroundPositionH", ValueCondition::eNameIs, "backgroundPositionH", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "backgroundPositionV", ValueCondition::eNameIs, "backgroundPositionV", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "backgroundRepeat", ValueCondition::eNameIs, "backgroundRepeat", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "backgroundClip", ValueCondition::eNameIs, "backgroundClip", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "backgroundOrigin", ValueCondition::eNameIs, "backgroundOrigin", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "backgroundSizeH", ValueCondition::eNameIs, "backgroundSizeH", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "backgroundSizeV", ValueCondition::eNameIs, "backgroundSizeV", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "background", ValueCondition::eNameIs, "background", ValueList::eDocumentList },
	{ ValueTest::eContains, "borderStyle", ValueCondition::eNameBeginsWith, "borderStyle", ValueList::eDocumentList },
	{ ValueTest::eContains, "borderColor", ValueCondition::eNameBeginsWith, "borderColor", ValueList::eTextColors },
	{ ValueTest::eContains, "borderWidth", ValueCondition::eNameBeginsWith, "borderWidth", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "borderRadius", ValueCondition::eNameIs, "borderRadius", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "borders", ValueCondition::eNameIs, "borders", ValueList::eDocumentList },
	{ ValueTest::eIs, "direction", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "textAlign", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "lineHeight", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "listStyleTypeU", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "listStyleTypeO", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "listStartNumber", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "listStyleType", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eIs, "textIndent", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "verticalAlign", ValueCondition::eNameIs, "verticalAlign", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "deleteStyleSheet", ValueCondition::eNameIs, "deleteStyleSheet", ValueList::eDocumentList },
	{ ValueTest::eIs, "newLineStyleSheet", ValueCondition::eNone, nullptr, ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "styleSheet", ValueCondition::eNameIs, "styleSheet", ValueList::eDocumentList },
	{ ValueTest::eEndsWith, "styleSheets", ValueCondition::eNameIs, "styleSheets", ValueList::eDocumentList },
	{ ValueTest::eIs, "gotoPage", ValueCondition::eContext, nullptr, ValueList::ePages },
};

// Looks at the name alone. Whether a matching row may be used is decided afterwards by
// ValueConditionHolds.
bool ValueRowMatches(const ValueRow& inRow, const VString& inName)
{
	// This must come before the string below is made, since the size row has no text to make it
	// from.
	if (!inRow.fText) {
		// Sizes: ends with "width" but not "borderWidth", or with "height" but not "lineHeight".
		return (inName.EndsWith(VString("width")) && !inName.EndsWith(VString("borderWidth"))) || (inName.EndsWith(VString("height")) && !inName.EndsWith(VString("lineHeight")));
	}
	const VString text(inRow.fText);
	switch (inRow.fTest) {
		case ValueTest::eIs: return inName == text;
		case ValueTest::eEndsWith: return inName.EndsWith(text);
		// The search starts at the first character, so a name that begins with the text is found
		// as well as one that has it after a prefix.
		case ValueTest::eContains: return inName.Find(text, 1) >= 1;
	}
	return false;
}

// Narrows the loose tests. "Ends with" and "contains" also accept longer names that merely include
// the text, so these rows check the parsed simple name too. Conditions on the name refuse an
// action that already has a value, since there is nothing left to choose.
bool ValueConditionHolds(const ValueRow& inRow, const stCompositeAction& inParsed, IQzDataEntryContext* inContext)
{
	switch (inRow.fCondition) {
		case ValueCondition::eNone: return true;
		case ValueCondition::eNameIs: return !inParsed.hasValue && inParsed.simpleName == VString(inRow.fConditionText);
		case ValueCondition::eNameBeginsWith: return !inParsed.hasValue && inParsed.simpleName.BeginsWith(VString(inRow.fConditionText));
		case ValueCondition::eSizeName:
			// The test for sizes goes by the end of the name and lets through more than sizes.
			// Only these four names are accepted in the end.
			return !inParsed.hasValue && (inParsed.simpleName == VString("width") || inParsed.simpleName == VString("height") || inParsed.simpleName == VString("minWidth") || inParsed.simpleName == VString("minHeight"));
		// Pages can only be counted through the context, so without one there is no page list.
		case ValueCondition::eContext: return inContext != nullptr;
	}
	return false;
}

} // namespace

// Fills the title and items of the sub-menu that offers the values of inAction, and tells whether
// there is one. False comes from an empty name, a name with parameters, no matching row, a refused
// condition or a builder that gives false. In the first four cases ioTitle and ioItems are left
// untouched.
bool VQzActionManager::BuildActionValueMenus(const VString& inAction, VString& ioTitle, VectorOfTEActionItem& ioItems, IQzDataEntryContext* inContext, bool inMenu)
{
	// An action that already has parameters is a finished choice and gets no sub-menu.
	if (inAction.IsEmpty() || inAction.FindUniChar(u'?') >= 1)
		return false;
	// Parsed once before the loop, as both the conditions and the document lists use the result.
	const stCompositeAction parsed(inAction);
	for (const ValueRow& row : kValueRows) {
		if (!ValueRowMatches(row, inAction))
			continue;
		// A refusal ends the search instead of moving on to the next row, so a later row can't
		// pick up a name that an earlier one claimed and turned down.
		if (!ValueConditionHolds(row, parsed, inContext))
			return false;
		switch (row.fList) {
			case ValueList::eSpelling: BuildSpellingValues(ioTitle, ioItems); return true;
			case ValueList::eFontSizes: BuildFontSizeValues(ioTitle, ioItems); return true;
			case ValueList::eFontStyles: BuildFontStyleValues(ioTitle, ioItems); return true;
			// The action is passed on with its prefix, so "paragraph/borderColor" yields items
			// such as "paragraph/borderColor?value=#AA753F".
			case ValueList::eTextColors: BuildTextColorItems(inAction, ioTitle, ioItems); return true;
			case ValueList::eBackgroundColors: BuildBackgroundColorItems(inAction, ioTitle, ioItems); return true;
			case ValueList::eStyledFontStyles: BuildStyledFontStyleValues(ioTitle, ioItems); return true;
			case ValueList::eUnderlineStyles:
				ioTitle = StyledText("CommonStyle");
				AppendLineStyles("textUnderlineStyle", ioItems);
				return true;
			case ValueList::eUnderline:
				ioTitle = StyledText("CommonUnderline");
				// The menu of textUnderline offers the values of textUnderlineStyle. The colour
				// follows as one item without a value, which has a row of its own and so opens the
				// colour list.
				AppendLineStyles("textUnderlineStyle", ioItems);
				AppendActionItem(ioItems, VString("textUnderlineColor"), StyledText("Color"));
				return true;
			case ValueList::eLinethroughStyles:
				ioTitle = StyledText("CommonStyle");
				AppendLineStyles("textLinethroughStyle", ioItems);
				return true;
			case ValueList::eLinethrough:
				ioTitle = StyledText("AppCommonStrikethrough");
				// Built like the underline menu above, with the style values first and the item
				// that leads to the colours last.
				AppendLineStyles("textLinethroughStyle", ioItems);
				AppendActionItem(ioItems, VString("textLinethroughColor"), StyledText("Color"));
				return true;
			case ValueList::eShadowOffsets: BuildTextShadowOffsetValues(ioTitle, ioItems); return true;
			case ValueList::eShadow: BuildTextShadowValues(ioTitle, ioItems); return true;
			case ValueList::eTextTransforms: BuildTextTransformValues(ioTitle, ioItems); return true;
			case ValueList::ePages: return BuildPageValues(inContext, ioItems);
			// The row's number is its distance from the start of the table plus one: for "dpi" the
			// distance is 16 and the number 17. This works only while the loop takes rows by
			// reference, as the address of a copy would lie outside the table.
			case ValueList::eDocumentList: return BuildDocumentValueList(int(&row - kValueRows) + 1, inAction, parsed, inMenu, ioTitle, ioItems);
		}
	}
	return false;
}
