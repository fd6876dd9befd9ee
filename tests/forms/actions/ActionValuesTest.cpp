// Value lists of standard actions: the colour lists, the document-dependent names, the
// matching of an entry with a current value, and the value lists that menus open.

#include "forms/actions/StyledTextServices.h"
#include "forms/actions/TextObjectServices.h"
#include "forms/actions/VQzActionManager.h"
#include "forms/actions/stCompositeAction.h"
#include "forms/menus/VTreeMenu.h"
#include "forms/menus/VTreeMenuItem.h"
#include "runtime/RuntimeTestSupport.h"

#include <gtest/gtest.h>

using namespace ulmo;

namespace {

// The titles checked here are the localized ones that the base class makes available; without the
// application's texts an action yields a reference such as ":xliff:CommonBold" in place of "Bold".
class ActionValuesTest : public RuntimeServicesTest {};

// Every answer but the page count is null or zero, so a list built with this context can draw on
// nothing but the number of pages.
class PagedContext : public IQzDataEntryContext {
public:
	explicit PagedContext(sLONG inPages)
		: fPages(inPages)
	{
	}
	IQzActionHandler* GetContextActionHandler() override { return nullptr; }
	IQzActionHandler* GetCurrentObjectHandler() override { return nullptr; }
	sLONG GetActionNestingDepth() const override { return 0; }
	VWindow* GetWindow() const override { return nullptr; }
	sLONG GetMenuBarNumber() const override { return 0; }
	sLONG GetPageCount() const override { return fPages; }
	IQzActionHandler* FindReferencedFormObject(const VString&) override { return nullptr; }
	void GotoFormObject(IQzActionHandler*, sLONG, bool) override {}

private:
	sLONG fPages;
};

VectorOfTEActionItem Values(const char* inAction, bool& outBuilt, VString* outTitle = nullptr, IQzDataEntryContext* inContext = nullptr)
{
	VectorOfTEActionItem items;
	// A text that no list would set. If it comes back, the builder left the title alone, which
	// holds for refused names and for the page list.
	VString title("untouched");
	// The last argument asks for the menu form of a list, in which some names open sub-lists:
	// "listStyleType" gives 2 entries this way and 21 without it.
	outBuilt = VQzActionManager::BuildActionValueMenus(VString(inAction), title, items, inContext, true);
	if (outTitle)
		*outTitle = title;
	return items;
}

} // namespace

TEST_F(ActionValuesTest, ColourLists)
{
	VString title;
	VectorOfTEActionItem items;
	VQzActionManager::BuildBackgroundColorItems(VString("paragraph/backgroundColor"), title, items);
	// The 18 entries are "transparent" at index 0, 16 in between and the dialog at index 17. The
	// asked name, with its "paragraph/" part, starts both the first and the last action, so a
	// choice applies to the same target.
	ASSERT_EQ(items.size(), 18u);
	EXPECT_EQ(title, VString("Background Color"));
	EXPECT_EQ(items[0].GetAction(), VString("paragraph/backgroundColor?value=transparent"));
	EXPECT_EQ(items[0].GetTitle(), VString("Transparent"));
	EXPECT_EQ(items[0].GetIcon(), VString("file:Images/Colors/Color_0.png"));
	EXPECT_FALSE(items[0].GetStyle());
	EXPECT_EQ(items[17].GetAction(), VString("paragraph/backgroundColor/showDialog"));

	items.clear();
	VQzActionManager::BuildBackgroundColorItems(VString("borderColor"), title, items);
	EXPECT_EQ(title, VString("Color"));

	struct TextCase {
		const char* fAction;
		size_t fCount;
		const char* fFirst;
		bool fFirstHasIcon;
	};
	// The shadow list is one longer than the others because "none" comes before the colours, and
	// that first entry has no icon.
	const TextCase cases[] = {
		{ "textShadowColor", 19, "textShadowColor?value=none", false },
		{ "color", 18, "color?value=#000000", true },
		{ "textUnderlineColor", 18, "textUnderlineColor?value=currentColor", true },
		{ "textLinethroughColor", 18, "textLinethroughColor?value=currentColor", true },
	};
	for (const TextCase& c : cases) {
		items.clear();
		VQzActionManager::BuildTextColorItems(VString(c.fAction), title, items);
		ASSERT_EQ(items.size(), c.fCount) << c.fAction;
		EXPECT_EQ(items[0].GetAction(), VString(c.fFirst)) << c.fAction;
		EXPECT_EQ(!items[0].GetIcon().IsEmpty(), c.fFirstHasIcon) << c.fAction;
		EXPECT_EQ(items.back().GetIcon(), VString("file:Images/Colors/FrontColor_17.png")) << c.fAction;
	}
	// items still holds the list of the last case, textLinethroughColor, whose first entry carries
	// currentColor as its value but is titled "Black".
	EXPECT_EQ(items[0].GetTitle(), VString("Black"));
}

TEST_F(ActionValuesTest, DocumentDependentNamesAreExact)
{
	// These names are compared whole. A "doc/" in front or a value behind turns "styleSheet" into
	// a name that is not recognised, while "image/anchorSection" is recognised with its prefix.
	EXPECT_TRUE(VQzActionManager::IsContentDependentValueAction(VString("styleSheet")));
	EXPECT_TRUE(VQzActionManager::IsContentDependentValueAction(VString("image/anchorSection")));
	EXPECT_FALSE(VQzActionManager::IsContentDependentValueAction(VString("doc/styleSheet")));
	EXPECT_FALSE(VQzActionManager::IsContentDependentValueAction(VString("styleSheet?value=Title")));
	EXPECT_FALSE(VQzActionManager::IsContentDependentValueAction(VString("fontSize")));
}

TEST_F(ActionValuesTest, EntriesMatchCurrentValues)
{
	struct MatchCase {
		const char* fEntry;
		const char* fCurrent;
		bool fMatch;
	};
	// Values are compared by meaning where they parse. At 96 pixels and 72 points to the inch,
	// 16px is 16 * 72 / 96 = 12pt and matches, whereas 12px is 9pt and does not; 1in is 72pt in
	// the same way. The kind before the name and the inside or outside part must agree as well,
	// and an entry with a value does not match a bare name.
	const MatchCase cases[] = {
		{ "color?value=#AA753F", "color?value=#aa753f", true },
		{ "color?value=#000000", "color?value=black", true },
		{ "color?value=#000000", "color?value=#000001", false },
		{ "color?value=notacolour", "COLOR?VALUE=NOTACOLOUR", true }, // whole strings, case ignored
		{ "textAlign?value=center", "textAlign?value=CENTER", true },
		{ "fontSize?value=12pt", "fontSize?value=16px", true },
		{ "fontSize?value=12pt", "fontSize?value=12px", false },
		{ "fontSize?value=50%", "fontSize?value=60%", false },
		{ "fontSize?value=12pt", "fontSize", false },
		{ "paragraph/margin?value=1cm", "image/margin?value=1cm", false },
		{ "paragraph/inside/margin?value=1cm", "paragraph/outside/margin?value=1cm", false },
		{ "paragraph/margin?value=1in", "paragraph/margin?value=72pt", true },
		{ "fontBold", "FONTBOLD", true },
	};
	for (const MatchCase& c : cases)
		EXPECT_EQ(ActionStringsMatch(VString(c.fEntry), VString(c.fCurrent)), c.fMatch) << c.fEntry << " / " << c.fCurrent;
}

TEST(StyledTextColorTest, CSSColourValues)
{
	struct ColorCase {
		const char* fText;
		bool fBackground;
		bool fParses;
		uint32_t fRGB;
		uint8_t fAlpha;
	};
	// Blanks around the text are dropped and names ignore case. In the short form each digit is
	// doubled, so #abc is AABBCC. A share of 50% gives 127.5 of 255, rounded to 128 or 0x80, and
	// the alpha of 0.5 gives 128 likewise. Five or eight hex digits are refused. "transparent"
	// counts as a colour for a background only.
	const ColorCase cases[] = {
		{ "#FCBF49", false, true, 0xFCBF49, 255 },
		{ " #abc ", false, true, 0xAABBCC, 255 },
		{ "Navy", false, true, 0x000080, 255 },
		{ "rgb(255, 0, 50%)", false, true, 0xFF0080, 255 },
		{ "rgba(0,0,0,0.5)", true, true, 0x000000, 128 },
		{ "transparent", true, true, 0x000000, 0 },
		{ "transparent", false, false, 0, 0 },
		{ "currentColor", false, false, 0, 0 },
		{ "#12345", false, false, 0, 0 },
		{ "#11223344", false, false, 0, 0 },
		{ "rgb(1,2)", false, false, 0, 0 },
		{ "", false, false, 0, 0 },
	};
	for (const ColorCase& c : cases) {
		// A start value that no case expects, so a failed parse that had written to the colour
		// would show.
		VColor color = VColor::FromRGB(0x123456);
		EXPECT_EQ(ParseStyledTextColor(VString(c.fText), color, c.fBackground), c.fParses) << c.fText;
		if (c.fParses)
			EXPECT_EQ(color, VColor::FromRGB(c.fRGB, c.fAlpha)) << c.fText;
		else
			EXPECT_EQ(color, VColor::FromRGB(0x123456)) << c.fText << ": left untouched";
	}
}

TEST(StyledTextServicesTest, LengthAttributesAndMenuTexts)
{
	// The attribute's name decides, not its value: "image/height" counts as a length without one,
	// and "paragraph/inside/" in front of "marginLeft" does not matter.
	EXPECT_TRUE(IsLengthAction(stCompositeAction(VString("fontSize?value=12pt"))));
	EXPECT_TRUE(IsLengthAction(stCompositeAction(VString("paragraph/inside/marginLeft?value=1cm"))));
	EXPECT_TRUE(IsLengthAction(stCompositeAction(VString("image/height"))));
	EXPECT_FALSE(IsLengthAction(stCompositeAction(VString("textAlign?value=center"))));
	EXPECT_FALSE(IsLengthAction(stCompositeAction(VString("borderColor?value=#000000"))));

	VString text("stale");
	GetStyledTextMenuText(221, text);
	EXPECT_EQ(text, VString("\u2022"));
	GetStyledTextMenuText(227, text);
	EXPECT_EQ(text, VString("1 2 3"));
	GetStyledTextMenuText(240, text);
	EXPECT_EQ(text, VString("\u4E00 \u4E8C \u4E09"));
	// The previous call left its characters in text, so the empty result shows that a number
	// without a text clears the string.
	GetStyledTextMenuText(241, text);
	EXPECT_TRUE(text.IsEmpty());
}

TEST_F(ActionValuesTest, ValueListsOfBareNames)
{
	bool built = false;
	VString title;
	VectorOfTEActionItem items = Values("fontSize", built, &title);
	ASSERT_TRUE(built);
	ASSERT_EQ(items.size(), 18u);
	EXPECT_EQ(title, VString("Size"));
	EXPECT_EQ(items.front().GetAction(), VString("fontSize?value=8pt"));
	// Titles in this list leave out the point unit that the action carries: "8" stands for 8pt.
	EXPECT_EQ(items.front().GetTitle(), VString("8"));
	EXPECT_EQ(items.back().GetAction(), VString("fontSize?value=72pt"));

	items = Values("spell", built);
	ASSERT_TRUE(built);
	// Separators are entries too, so the 21 are 19 actions and 2 separators; bold marks the first
	// suggestion alone.
	ASSERT_EQ(items.size(), 21u);
	size_t separators = 0, bold = 0;
	for (const VTEActionItem& item : items) {
		separators += item.IsSeparator() ? 1 : 0;
		bold += item.GetStyle() ? 1 : 0;
	}
	EXPECT_EQ(separators, 2u);
	EXPECT_EQ(bold, 1u);
	EXPECT_TRUE(items[0].GetStyle());
	EXPECT_EQ(items[0].GetAction(), VString("spell/suggestion?index=1"));

	items = Values("textShadow", built, &title);
	ASSERT_TRUE(built);
	// The 19 entries of the shadow colour list, starting with "none", followed by the offset,
	// which opens a list of its own.
	ASSERT_EQ(items.size(), 20u);
	EXPECT_EQ(items.front().GetAction(), VString("textShadowColor?value=none"));
	EXPECT_EQ(items.back().GetAction(), VString("textShadowOffset"));
	EXPECT_EQ(title, VString("Shadow")) << "the colour list's own title is discarded";

	items = Values("textUnderline", built);
	ASSERT_EQ(items.size(), 8u);
	EXPECT_EQ(items[6].GetAction(), VString("textUnderlineStyle?value=word"));
	// A bare name without a value: in a menu such an entry leads to a further list instead of
	// setting something.
	EXPECT_EQ(items[7].GetAction(), VString("textUnderlineColor"));

	items = Values("doc/borderColor", built);
	EXPECT_TRUE(built) << "every border colour takes the text colours";
	EXPECT_EQ(items.size(), 18u);
	EXPECT_EQ(items[1].GetAction(), VString("doc/borderColor?value=#AA753F"));

	items = Values("fontStyleQuillon", built);
	ASSERT_EQ(items.size(), 7u);
	EXPECT_EQ(items[3].GetTitle(), VString("Strikethrough"));
	EXPECT_EQ(items[6].GetAction(), VString("textShadow"));
}

TEST_F(ActionValuesTest, NamesWithoutListsOrFailingConditions)
{
	const char* refused[] = {
		"", "fontSize?value=12pt", "noSuchAction",
		"doc/margin/showDialog", // row of "margin", composite: no later row is tried
		"maxWidth",              // ends with "width" but is none of the size names
		"backgroundColor/showDialog",
		"gotoPage",              // no context
	};
	for (const char* name : refused) {
		// Starts as true, so that the false below must come from the call.
		bool built = true;
		VString title;
		VectorOfTEActionItem items = Values(name, built, &title);
		EXPECT_FALSE(built) << name;
		EXPECT_TRUE(items.empty()) << name;
		// A refused name leaves both outputs as they were: no entries, and the title not even
		// emptied.
		EXPECT_EQ(title, VString("untouched")) << name;
	}
}

TEST_F(ActionValuesTest, PagesOfTheContextsForm)
{
	PagedContext three(3), none(0);
	bool built = false;
	VString title;
	VectorOfTEActionItem items = Values("gotoPage", built, &title, &three);
	ASSERT_TRUE(built);
	ASSERT_EQ(items.size(), 3u);
	EXPECT_EQ(items[2].GetAction(), VString("gotoPage?value=3"));
	// Pages count from 1, so a form of three pages ends with value 3 at index 2.
	EXPECT_EQ(items[2].GetTitle(), VString("3"));
	EXPECT_EQ(title, VString("untouched")) << "the page list has no title";
	// A form without pages is refused like a missing context; built is still true from the list
	// before, so the call must have cleared it.
	items = Values("gotoPage", built, nullptr, &none);
	EXPECT_FALSE(built);
}

TEST_F(ActionValuesTest, ValueActionsBecomeSubMenus)
{
	VRefPtr<VTreeMenu> format = NewTreeMenu(nullptr);
	// This title is a placeholder that shows as the title of the item's action, so the expansion
	// replaces it with "Size"; the item below with a text of its own keeps that.
	VRefPtr<VTreeMenuItem> size(format->InsertNewItem(VString("Qz_action_title"), 0, false), false);
	size->SetStandardActionName(VString("fontSize"));
	// Starts disabled so that the check below can show that expanding enables the item; a disabled
	// holder would keep its entries out of reach.
	size->SetEnabled(false);
	VRefPtr<VTreeMenuItem> style(format->InsertNewItem(VString("Style"), 0, false), false);
	style->SetStandardActionName(VString("fontStyleQuillon"));
	VRefPtr<VTreeMenuItem> copy(format->InsertNewItem(VString("Copy"), 0, false), false);
	copy->SetStandardActionName(VString("copy"));

	EXPECT_TRUE(format->ExpandActionValueSubMenus(size.Get()));
	VString name("stale");
	size->GetStandardActionName(name);
	EXPECT_TRUE(name.IsEmpty()) << "the holder no longer carries the action";
	EXPECT_EQ(size->GetTitle(), VString("Size"));
	EXPECT_TRUE(size->IsEnabled());
	VRefPtr<VTreeMenu> sizes(size->GetSubMenu(), false);
	ASSERT_TRUE(sizes);
	ASSERT_EQ(sizes->CountItems(), 18);
	// Items are numbered from 1 here, unlike the vectors of the other tests, so item 18 is the
	// last of 18.
	VRefPtr<VTreeMenuItem> last(sizes->GetItem(18), false);
	EXPECT_EQ(last->GetTitle(), VString("72"));
	last->GetStandardActionName(name);
	EXPECT_EQ(name, VString("fontSize?value=72pt"));

	// Entries with lists of their own open deeper sub-menus; a plain action stays as it is.
	EXPECT_TRUE(format->ExpandActionValueSubMenus(style.Get()));
	EXPECT_EQ(style->GetTitle(), VString("Style")) << "a title of its own is kept";
	VRefPtr<VTreeMenu> styles(style->GetSubMenu(), false);
	ASSERT_TRUE(styles);
	// Item 7 is "textShadow", index 6 of the fontStyleQuillon list. Its sub-menu has the 20
	// entries of that list, and the last of them, "textShadowOffset", has 7 more below it.
	VRefPtr<VTreeMenuItem> shadow(styles->GetItem(7), false);
	VRefPtr<VTreeMenu> shadows(shadow->GetSubMenu(), false);
	ASSERT_TRUE(shadows);
	EXPECT_EQ(shadows->CountItems(), 20);
	VRefPtr<VTreeMenuItem> offset(shadows->GetItem(20), false);
	VRefPtr<VTreeMenu> offsets(offset->GetSubMenu(), false);
	ASSERT_TRUE(offsets) << "three levels deep";
	EXPECT_EQ(offsets->CountItems(), 7);
	// No value list exists for "copy", so the item gets no sub-menu and the result is false.
	EXPECT_FALSE(format->ExpandActionValueSubMenus(copy.Get()));
	EXPECT_FALSE(copy->HasSubMenu());

	// The spelling list's separators become separator lines; expanding the menu's own holder
	// walks into its sub-menu.
	VRefPtr<VTreeMenu> bar = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> holder(bar->InsertNewItem(VString("Edit"), 0, false), false);
	VRefPtr<VTreeMenu> edit = NewTreeMenu(nullptr);
	VRefPtr<VTreeMenuItem> spell(edit->InsertNewItem(VString("Spelling"), 0, false), false);
	spell->SetStandardActionName(VString("spell"));
	holder->SetSubMenu(edit.Get());
	// The holder has no action itself; the result is true because an item inside its sub-menu was
	// expanded.
	EXPECT_TRUE(bar->ExpandActionValueSubMenus(holder.Get()));
	VRefPtr<VTreeMenu> spelling(spell->GetSubMenu(), false);
	ASSERT_TRUE(spelling);
	ASSERT_EQ(spelling->CountItems(), 21);
	VRefPtr<VTreeMenuItem> line(spelling->GetItem(6), false);
	EXPECT_TRUE(line->IsSeparator());
	VRefPtr<VTreeMenuItem> first(spelling->GetItem(1), false);
	EXPECT_EQ(first->GetStyle(), 1) << "the first suggestion is bold";
}

TEST_F(ActionValuesTest, DocumentParagraphImageAndBoxLists)
{
	struct ListCase {
		const char* fName;
		size_t fCount;
		const char* fFirst;
		const char* fLast;
		const char* fAlso; // an action the list holds, or null
	};
	// Separators count as entries (empty action and title).
	const ListCase cases[] = {
		{ "section/pageSize", 20, "section/pageSize?index=1", "section/pageSize?index=20", nullptr },
		{ "section/columns", 5, "section/columnCount", "section/columnRuleWidth", nullptr },
		{ "columns", 5, "columnCount", "columnRuleWidth", "columnRuleColor" },
		{ "section/userUnit", 4, "userUnit?value=cm", "userUnit?value=in", nullptr },
		{ "section/columnCount", 10, "section/columnCount?value=1", "section/columnCount?value=10", nullptr },
		{ "columnSpacing", 9, "columnSpacing?value=0pt", "columnSpacing?value=3cm", "columnSpacing?value=0.5in" },
		{ "section/pageOrientation", 2, "section/pageOrientation?value=portrait", "section/pageOrientation?value=landscape", nullptr },
		{ "footer", 5, "footer/remove", "footer/borders", nullptr },
		{ "header", 4, "header/remove", "header/borders", nullptr },
		{ "image/width", 14, "image/width?value=auto", "image/width?value=5in", "image/width?value=1cm" },
		{ "width", 16, "width?value=auto", "width?value=20in", "width?value=50cm" },
		{ "minHeight", 16, "minHeight?value=0cm", "minHeight?value=20in", nullptr },
		{ "doc/backgroundClip", 4, "doc/backgroundClip?value=paper-box", "doc/backgroundClip?value=content-box", nullptr },
		{ "paragraph/backgroundClip", 3, "paragraph/backgroundClip?value=border-box", "paragraph/backgroundClip?value=content-box", nullptr },
		{ "background", 10, "paragraph/backgroundColor", "backgroundOrigin", "backgroundClip" },
		{ "doc/background", 10, "doc/backgroundColor", "doc/backgroundOrigin", "doc/backgroundImage/showDialog" },
		{ "inside/borders", 4, "inside/borderStyle", "inside/padding", "inside/borderColor" },
		{ "doc/borders", 5, "doc/borderStyle", "doc/padding", "doc/borderRadius" },
		{ "borders", 6, "borderStyle", "borderCollapse", "borderRadius" },
		{ "image/styleSheets", 4, "image/styleSheet", "image/deleteStyleSheet", "image/styleSheet/showDialog" },
		{ "styleSheets", 5, "styleSheet", "newLineStyleSheet", nullptr },
		{ "image/verticalAlign", 6, "image/verticalAlign?value=baseline", "image/verticalAlign?value=bottom", nullptr },
		{ "paragraph/verticalAlign", 3, "paragraph/verticalAlign?value=top", "paragraph/verticalAlign?value=bottom", nullptr },
		{ "listStyleType", 2, "listStyleTypeU", "listStyleTypeO", nullptr },
		{ "listStyleTypeU", 8, "listStyleType?value=none", "listStyleImage/showDialog", "listStyleType?value=club" },
		{ "listStyleTypeO", 16, "listStyleType?value=none", "listStartNumber", "listStyleType?value=cjk-ideographic" },
		{ "marginLeft", 18, "marginLeft?value=0cm", "marginLeft?value=1.5in", "marginLeft?value=1.25cm" },
		{ "paddingTop", 18, "paddingTop?value=0cm", "paddingTop?value=1.5in", nullptr },
		{ "borderStyleBottom", 9, "borderStyleBottom?value=none", "borderStyleBottom?value=outset", nullptr },
		{ "borderWidthTop", 13, "borderWidthTop?value=1pt", "borderWidthTop?value=2cm", nullptr },
		{ "textIndent", 24, "textIndent?value=0cm", "textIndent?value=-1.5in", "textIndent?value=-2.5cm" },
		{ "newLineStyleSheet", 22, "newLineStyleSheet?value=auto", "newLineStyleSheet?index=20", nullptr },
		{ "view", 11, "pageMode", "userUnit", "visibleHiddenChars" },
		{ "zoom", 10, "zoom?value=25%", "zoom?value=400%", nullptr },
		{ "anchorLayout2", 10, "anchorLayout?value=inline", "anchorPage", "moveToBack" },
		{ "backgroundSizeV", 19, "backgroundSizeV?value=auto", "backgroundSizeV?value=5in", "backgroundSizeV?value=25%" },
	};
	// Both ends are compared as full strings, because the prefix does not follow one rule:
	// "doc/background" opens with "doc/backgroundColor", bare "background" with
	// "paragraph/backgroundColor", and "section/userUnit" with a plain "userUnit?value=cm".
	for (const ListCase& c : cases) {
		bool built = false;
		VString title;
		VectorOfTEActionItem items = Values(c.fName, built, &title);
		ASSERT_TRUE(built) << c.fName;
		EXPECT_NE(title, VString("untouched")) << c.fName;
		// Stops the test before front() and back(), which are undefined on an empty vector.
		ASSERT_EQ(items.size(), c.fCount) << c.fName;
		EXPECT_EQ(items.front().GetAction().ToUTF8(), c.fFirst) << c.fName;
		EXPECT_EQ(items.back().GetAction().ToUTF8(), c.fLast) << c.fName;
		if (c.fAlso) {
			bool found = false;
			for (const VTEActionItem& item : items)
				found = found || item.GetAction() == VString(c.fAlso);
			EXPECT_TRUE(found) << c.fName << " lacks " << c.fAlso;
		}
	}
	// Lengths show their blank in the title only; the column spacing starts with a plain 0.
	bool built = false;
	VectorOfTEActionItem spacing = Values("columnSpacing", built);
	// The action still reads 0pt; for zero the title drops the unit, where 0.5in below keeps it.
	EXPECT_EQ(spacing[0].GetTitle(), VString("0"));
	EXPECT_EQ(spacing[2].GetAction(), VString("columnSpacing?value=0.5in"));
	EXPECT_EQ(spacing[2].GetTitle(), VString("0.5 in"));
	// An entry with neither action nor title is a separator, and it is included in the 9 counted
	// for this list above.
	EXPECT_TRUE(spacing[5].GetAction().IsEmpty() && spacing[5].GetTitle().IsEmpty());
	// Without the menu flag the list styles come flat: none and the twenty styles.
	VectorOfTEActionItem flat;
	VString title;
	// Called directly because Values always asks for the menu form. The two sub-lists
	// listStyleTypeU and listStyleTypeO are then replaced by the styles themselves, with "none" at
	// index 0 and the styles at 1 to 20.
	ASSERT_TRUE(VQzActionManager::BuildActionValueMenus(VString("listStyleType"), title, flat, nullptr, false));
	ASSERT_EQ(flat.size(), 21u);
	EXPECT_EQ(flat[1].GetAction(), VString("listStyleType?value=disc"));
	VString disc;
	GetStyledTextMenuText(221, disc);
	// The style's title is the same text that number 221 gives, so index 1 shows a bullet and not
	// the word disc.
	EXPECT_EQ(flat[1].GetTitle(), disc);
	EXPECT_EQ(flat[20].GetAction(), VString("listStyleType?value=cjk-ideographic"));
}
