// Conversions of the property vocabulary that qzform's table does not reach, and the typed
// JSON and bag operations the readers stand on.

#include "JSONFormTestSupport.h"

#include "database/access/BagKeys.h"
#include "forms/descriptions/JSONPropertyReaders.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "platform/base/VFile.h"
#include "platform/base/VFileSystemNamespace.h"
#include "platform/base/VFolder.h"
#include "platform/base/VValueBag.h"
#include "platform/markup/VCSSUtil.h"
#include "resources/PictureFormats.h"
#include "resources/VStyleSheetManager.h"
#include "runtime/RuntimeTestSupport.h"

using namespace ulmo;

namespace {

// Fixes the exact codes, fallbacks and failure behaviour of the conversions between form
// description text and stored values. Most tests parse a short JSON text, pass it to one reader
// and compare the number that comes out. Outputs are often preset to an unlikely value, which
// shows whether a failed read leaves them alone or a missing key resets them. The tests share no
// state; FontThemes alone uses the runtime services fixture, because its labels are localized.
TEST(CSSColors, ParsesTheCSSForms)
{
	struct Case {
		const char* fText;
		bool fOK;
		uLONG fRGBA;
	};
	// Colours are packed as 0xRRGGBBAA. Short hex forms double each digit, so "#0f08" gives 00 FF
	// 00 88, and in "#ff00" the fourth digit is an alpha of 0. Channels are clamped (300 becomes
	// 255, -5 becomes 0), while fractions are rounded: alpha 0.5 is 127.5 and gives 0x80, 25% is
	// 63.75 and gives 0x40. Names ignore case and surrounding spaces, but hsl needs its percent
	// signs.
	const Case cases[] = {
		{ "#ff0000", true, 0xFF0000FF }, { "#F00", true, 0xFF0000FF }, { "#0f08", true, 0x00FF0088 }, { "#11223344", true, 0x11223344 },
		{ "rgb(0, 128, 255)", true, 0x0080FFFF }, { "rgba(255,0,0,0.5)", true, 0xFF000080 }, { "rgb(100% 0% 50% / 25%)", true, 0xFF008040 },
		{ "rgb(300, -5, 0)", true, 0xFF0000FF }, { "hsl(120, 100%, 50%)", true, 0x00FF00FF }, { "hsl(0deg 0% 100%)", true, 0xFFFFFFFF },
		{ "  Navy ", true, 0x000080FF }, { "rebeccapurple", true, 0x663399FF }, { "transparent", true, 0x00000000 },
		{ "#ff00", true, 0xFFFF0000 }, { "#ff000", false, 0 }, { "#gg0000", false, 0 }, { "rgb(1,2)", false, 0 }, { "rgb(1,2,3", false, 0 },
		{ "hsl(120, 100, 50)", false, 0 }, { "notacolour", false, 0 }, { "", false, 0 }, { "rgb(a,b,c)", false, 0 },
	};
	for (const Case& c : cases) {
		// The preset value must survive a failed parse, so a caller can keep a default in the
		// variable.
		uLONG rgba = 0xDEADBEEF;
		EXPECT_EQ(VCSSUtil::ParseColor(c.fText, rgba), c.fOK) << c.fText;
		EXPECT_EQ(rgba, c.fOK ? c.fRGBA : 0xDEADBEEF) << c.fText;
	}
}

TEST(JSONTypedReads, TruncateToTheirWidth)
{
	VRefPtr<VJSONObject> object = ParseObject(R"({"a": 3.9, "b": -3.9, "c": "3", "d": 70000, "e": true})");
	sLONG value = 99;
	// Fractions are cut toward zero: 3.9 gives 3 and -3.9 gives -3, where rounding down would give
	// -4.
	EXPECT_TRUE(object->GetPropertyAsLong("a", value));
	EXPECT_EQ(value, 3);
	EXPECT_TRUE(object->GetPropertyAsLong("b", value));
	EXPECT_EQ(value, -3);
	value = 99;
	// Neither the string "3" nor a boolean is converted to a number. These reads fail like a
	// missing key and leave the 99 in place.
	EXPECT_FALSE(object->GetPropertyAsLong("c", value));
	EXPECT_FALSE(object->GetPropertyAsLong("e", value));
	EXPECT_FALSE(object->GetPropertyAsLong("missing", value));
	EXPECT_EQ(value, 99);
	sWORD word = 0;
	EXPECT_TRUE(object->GetPropertyAsShort("d", word));
	// The value wraps to 16 bits instead of being clamped: 70000 - 65536 = 4464.
	EXPECT_EQ(word, 4464);
	SmallReal real = 0;
	EXPECT_TRUE(object->GetPropertyAsFloat("a", real));
	EXPECT_FLOAT_EQ(real, 3.9f);
	EXPECT_TRUE(object->SetPropertyFromShort("s", -2));
	EXPECT_EQ(object->GetProperty("s").GetNumber(), -2);
}

TEST(JSONTypedReads, BagsDropValuesEqualToTheirDefault)
{
	// The key carries its own default, 32767, which both the setter and the getter below consult.
	constexpr VBagKeyLong maxWidth{ "maxWidth", 32767 };
	VRefPtr<VValueBag> bag(new VValueBag, false);
	SetBagLongOrRemoveDefault(maxWidth, bag.Get(), 32766);
	EXPECT_EQ(bag->GetLongOrDefault("maxWidth", 0), 32766);
	// Writing the default removes the 32766 stored before, so the bag ends up empty and the getter
	// answers 32767 from the key.
	SetBagLongOrRemoveDefault(maxWidth, bag.Get(), 32767);
	EXPECT_EQ(bag->GetAttributesCount(), 0);
	EXPECT_EQ(GetBagLong(bag.Get(), maxWidth), 32767);
	SetBagLongOrRemoveDefault(maxWidth, nullptr, 1); // no bag: nothing

	EXPECT_TRUE(EqualStringsBinary("", ""));
	EXPECT_TRUE(EqualStringsBinary("Abc", "Abc"));
	EXPECT_FALSE(EqualStringsBinary("Abc", "abc"));
	EXPECT_FALSE(EqualStringsBinary("é", "e\xCC\x81")); // no normalisation
}

TEST(PropertyVocabulary, FallbacksOfTheListBoxTables)
{
	// The argument is JSON text, so a string value needs its own quotes inside the raw literal.
	// The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns a
	// value.
	auto value = [](const char* inJSON) {
		VJSONValue v;
		EXPECT_EQ(VJSONImporter::ParseUTF8(inJSON, v), VE_OK);
		return v;
	};
	EXPECT_EQ(MapValueKind(value(R"("integer")")), 3);
	// A number where a word is expected falls back to 1 instead of being taken as the code 7.
	EXPECT_EQ(MapValueKind(value("7")), 1);
	EXPECT_EQ(MapScrollbarMode(value(R"("hidden")"), 2), 0);
	// The second argument is the fallback, both for an unknown word (2 here) and for a value that
	// is not a string (1 on the next line).
	EXPECT_EQ(MapScrollbarMode(value(R"("sometimes")"), 2), 2);
	EXPECT_EQ(MapScrollbarMode(value("true"), 1), 1);
	EXPECT_EQ(MapSelectionMode(value(R"("")")), 3);
	EXPECT_EQ(MapSelectionMode(value(R"("none")")), 0);
	EXPECT_EQ(MapSaveMode(value(R"("reference")")), 2);
	EXPECT_EQ(MapSaveMode(value(R"("value")")), 1);
	EXPECT_EQ(MapFooterCalculation(value(R"("variance")")), 7);
	// Words are matched with their case, so "Sum" is unknown and gives 0.
	EXPECT_EQ(MapFooterCalculation(value(R"("Sum")")), 0);
	EXPECT_EQ(MapListDataKind(value(R"("namedSelection")")), 2);
	EXPECT_EQ(MapAlignment(value(R"("middle")")), 1);
	EXPECT_EQ(MapAlignment(value(R"("")")), 7);
	EXPECT_EQ(MapTextPlacement(""), 4);
	EXPECT_EQ(MapIconPlacement("right"), 2);
	EXPECT_EQ(MapPopupPlacement("none"), 0);
	EXPECT_EQ(MapStaticPictureFormat("truncatedTopLeft"), 3);
	// Picture formats and scale modes are numbered differently and need this translation: the
	// format 3 that "truncatedTopLeft" gives becomes scale mode 1.
	EXPECT_EQ(ScaleModeFromPictureFormat(6), 8);
	EXPECT_EQ(ScaleModeFromPictureFormat(3), 1);

	// One object serves several readers, each looking up its own key; the empty objects below show
	// what a reader answers when its key is missing.
	VRefPtr<VJSONObject> object = ParseObject(R"({"multiline": "yes", "wordwrap": "none", "fontTheme": "main", "dragging": "custom", "webEngine": "embedded", "selectionMode": "multiple", "saveAs": "value"})");
	EXPECT_EQ(ReadMultiline(*object), 1);
	EXPECT_EQ(ReadWordwrap(*object), 2);
	EXPECT_EQ(ReadFontTheme(*object), 2);
	EXPECT_EQ(ReadFontTheme(*ParseObject("{}")), 1);
	// Both flags start opposite to the expected result, so the checks prove that "custom" writes
	// them both: enabled becomes true and automatic false.
	bool enabled = false, automatic = true;
	EXPECT_TRUE(ReadDragDrop(*object, "dragging", enabled, automatic));
	EXPECT_TRUE(enabled);
	EXPECT_FALSE(automatic);
	EXPECT_FALSE(ReadDragDrop(*object, "dropping", enabled, automatic));
	EXPECT_STREQ(GetWebAreaEngineName(*object, false), "!webk");
	EXPECT_STREQ(GetWebAreaEngineName(*ParseObject("{}"), false), "!webv");
	// With the flag set the answer is "!webc", although the same object with the flag off gives
	// "!webk".
	EXPECT_STREQ(GetWebAreaEngineName(*object, true), "!webc");
	int32_t mode = 5;
	ReadSubformSelectionMode(*object, mode);
	EXPECT_EQ(mode, 2);
	// A missing key writes the default 1 over the 2 left by the previous read; it does not keep
	// the old mode.
	ReadSubformSelectionMode(*ParseObject("{}"), mode);
	EXPECT_EQ(mode, 1);
	mode = 9;
	ReadDropdownSaveMode(*object, mode);
	EXPECT_EQ(mode, 1);
	uLONG dialect = 77;
	EXPECT_FALSE(ReadKeyboardDialect(*ParseObject(R"({"keyboardDialect": "zz-notalanguage"})"), dialect));
	EXPECT_EQ(dialect, 77u);
	EXPECT_TRUE(ReadKeyboardDialect(*ParseObject(R"({"keyboardDialect": "fr-FR"})"), dialect));
	// This checks that a known language replaces the preset 77, without fixing which number it
	// maps to.
	EXPECT_NE(dialect, 77u);
}

// The theme labels come from the application's localized texts.
class FontThemes : public RuntimeServicesTest {};

TEST_F(FontThemes, LabelsChoicesAndRules)
{
	EXPECT_EQ(GetAutomaticStyleName(4).ToUTF8(), "");
	// Labels and theme numbers must convert both ways. The label is checked first because an empty
	// one, as theme 4 gives, could not identify a theme.
	for (sLONG theme = 1; theme <= 3; ++theme) {
		VString label = GetAutomaticStyleName(theme);
		ASSERT_FALSE(label.IsEmpty()) << theme;
		EXPECT_EQ(FindAutomaticStyle(label), theme);
	}
	EXPECT_EQ(FindAutomaticStyle("Helvetica"), 0);
	std::vector<VString> choices;
	// The manager is built on null, and the last argument decides how many choices are offered: 1
	// for 2, and 3 for 12.
	VStyleSheetManager_resource none(nullptr);
	BuildStyleSheetChoiceList(&none, choices, 2);
	EXPECT_EQ(choices.size(), 1u);
	BuildStyleSheetChoiceList(&none, choices, 12);
	EXPECT_EQ(choices.size(), 3u);
	EXPECT_TRUE(IsAutomaticStyleAllowed(1, 2));
	EXPECT_FALSE(IsAutomaticStyleAllowed(2, 2));
	EXPECT_TRUE(IsAutomaticStyleAllowed(3, 13));
	EXPECT_TRUE(IsAutomaticStyleAllowedForTypeCode(2, 3));
	EXPECT_FALSE(IsAutomaticStyleAllowedForTypeCode(3, 2));
	EXPECT_EQ(MapJustificationToButton(11), 3);
	EXPECT_EQ(MapJustificationToButton(100), 0);

	VLayoutObjectFontSpec spec;
	spec.SetFont(2);
	EXPECT_EQ(spec.fStyleSheet, -1);
	EXPECT_TRUE(spec.HasTheme());
	// A theme and a style sheet exclude each other: SetFont(2) left the sheet at -1, and choosing
	// sheet 5 sets the theme back to 0.
	spec.SetStyleSheet(5);
	EXPECT_EQ(spec.fTheme, 0);
	EXPECT_FALSE(spec.UsesOwnFont());
	spec.fFace = 0x06;
	// The first mask is switched on and the second off, other bits being kept: 0x06 without 0x02
	// is 0x04, and adding 0x01 gives 0x05.
	spec.SetFace(0x01, 0x02);
	EXPECT_EQ(spec.fFace, 0x05);
	for (auto [just, alignment] : { std::pair{ 8, 0 }, std::pair{ 10, 0 }, std::pair{ 11, 1 }, std::pair{ 9, 2 }, std::pair{ 0, 0 } }) {
		spec.fJustification = just;
		EXPECT_EQ(spec.GetTextAlignment(), alignment) << just;
	}
	spec.fJustification = 100;
	EXPECT_EQ(spec.GetTextAlignment(true), 2);
}

TEST(CommonProperties, NameSizingRectangleAndVisibility)
{
	struct Case {
		const char* fJSON;
		uint8_t fFlagsBefore, fFlags, fRowsBefore, fRows, fSizing;
	};
	// "hidden" sets bit 0x02 of the flags and the other known words clear it, leaving bit 0x04
	// alone (0x06 becomes 0x04). Rows become 1 for selectedRows, 2 for unselectedRows and 0 for
	// plain visible or hidden. An unknown word such as "Hidden", or a value that is not a string,
	// changes neither. Sizing packs both axes: move in X is 0x01 and grow in Y is 0x08, together
	// 0x09, while the unknown "stretch" adds nothing.
	const Case cases[] = {
		{ R"({"visibility": "hidden"})", 0x00, 0x02, 2, 0, 0 },
		{ R"({"visibility": "visible"})", 0x06, 0x04, 2, 0, 0 },
		{ R"({"visibility": "selectedRows"})", 0x02, 0x00, 0, 1, 0 },
		{ R"({"visibility": "unselectedRows", "sizingX": "move", "sizingY": "grow"})", 0x02, 0x00, 0, 2, 0x09 },
		{ R"({"visibility": "Hidden", "sizingX": "grow", "sizingY": "stretch"})", 0x02, 0x02, 1, 1, 0x02 },
		{ R"({"visibility": true})", 0x00, 0x00, 2, 2, 0 },
	};
	for (const Case& c : cases) {
		VString name("old");
		// Sizing and the rectangle start out non-zero because they must be reset when their keys
		// are missing. Flags and rows start from the case's values because they can be kept.
		uint8_t sizing = 0xFF, flags = c.fFlagsBefore, rows = c.fRowsBefore;
		MacRect rect{ 1, 2, 3, 4 };
		VJSONForm::ReadCommonProperties(name, sizing, rect, flags, rows, *ParseObject(c.fJSON), "Button1");
		EXPECT_EQ(name.ToUTF8(), "Button1");
		EXPECT_EQ(flags, c.fFlags) << c.fJSON;
		EXPECT_EQ(rows, c.fRows) << c.fJSON;
		EXPECT_EQ(sizing, c.fSizing) << c.fJSON;
		EXPECT_EQ(rect, MacRect{}) << c.fJSON;
	}
}

TEST(CommonProperties, FallbacksAndBagSetters)
{
	// Shared keys hold different values in the two objects, so a result shows which one it came
	// from: size 14 is the first's, 9 would be the second's.
	VRefPtr<VJSONObject> first = ParseObject(R"({"fontSize": 14, "fontFamily": 3, "textAlign": null})");
	VRefPtr<VJSONObject> second = ParseObject(R"({"fontSize": 9, "fontFamily": "Courier", "textAlign": "left", "fontWeight": "bold"})");
	double size = 0;
	EXPECT_TRUE(ReadNumberWithFallback(*first, second.Get(), "fontSize", size));
	EXPECT_EQ(size, 14);
	VString text;
	EXPECT_FALSE(ReadStringWithFallback(*first, second.Get(), "fontFamily", text)); // present in the first, not a string
	EXPECT_FALSE(ReadStringWithFallback(*first, second.Get(), "textAlign", text)); // null counts as present
	// The second object is consulted here because the first has no "fontWeight" at all; a key that
	// is present but unusable stops the search.
	EXPECT_TRUE(ReadStringWithFallback(*first, second.Get(), "fontWeight", text));
	EXPECT_EQ(text.ToUTF8(), "bold");
	EXPECT_FALSE(ReadStringWithFallback(*first, nullptr, "fontWeight", text));
	EXPECT_TRUE(IsGotoPageAction("gotoPage"));
	EXPECT_FALSE(IsGotoPageAction("GotoPage"));

	VRefPtr<VValueBag> bag(new VValueBag, false);
	SetBagLongAttribute(bag.Get(), "n", 5);
	SetBagBooleanAttribute(bag.Get(), "gotopage", true);
	SetBagLongAttribute(nullptr, "n", 5);
	EXPECT_EQ(bag->GetLongOrDefault("n", 0), 5);
	EXPECT_TRUE(bag->GetBoolOrDefault("gotopage", false));
}

TEST(FileSystemNamespace, PathsFromTheirRoots)
{
	VRefPtr<VFileSystemNamespace> space(new VFileSystemNamespace, false);
	VRefPtr<VFolder> project(new VFolder(VString("/proj/")), false);
	VRefPtr<VFolder> other(new VFolder(VString("/data/")), false);
	VRefPtr<VFolder> forms(new VFolder(VString("/proj/Forms/")), false);
	space->SetRoot("PROJECT", project.Get());
	space->SetRoot("DATA", other.Get());
	struct Case {
		const char* fPath;
		const VFolder* fFolder;
		const char* fFile; // null: no file
	};
	// A relative path starts at the given folder and yields no file without one. After a leading
	// slash the first name is tried as a root, so "/DATA/x.json" goes to /data/, while
	// "/Forms/a.json" names no root and lands under /proj/. A path ending in a slash names no
	// file.
	const Case cases[] = {
		{ "a.json", forms.Get(), "/proj/Forms/a.json" }, { "sub/b.json", forms.Get(), "/proj/Forms/sub/b.json" },
		{ "/Forms/a.json", forms.Get(), "/proj/Forms/a.json" }, { "/DATA/x.json", nullptr, "/data/x.json" },
		{ "/PROJECT/y.json", nullptr, "/proj/y.json" }, { "a.json", nullptr, nullptr }, { "", forms.Get(), nullptr },
		{ "sub/", forms.Get(), nullptr },
	};
	for (const Case& c : cases) {
		VRefPtr<VFile> file(VFileSystemNamespace::CreateFileFromFileSystemPath(c.fPath, c.fFolder, space.Get()), false);
		if (!c.fFile) {
			EXPECT_FALSE(file) << c.fPath;
			continue;
		}
		// Fatal, because the file is dereferenced next.
		ASSERT_TRUE(file) << c.fPath;
		VString path;
		file->GetPath(path);
		EXPECT_EQ(path.ToUTF8(), c.fFile) << c.fPath;
	}
	EXPECT_FALSE(VRefPtr<VFile>(VFileSystemNamespace::CreateFileFromFileSystemPath("/x.json", nullptr, nullptr), false));
	VRefPtr<VFolder> root(space->RetainFileSystemRootFolder("PROJECT", 3), false);
	// The namespace returns the very folder object it was given, not an equal copy.
	EXPECT_EQ(root.Get(), project.Get());
	// Root names are matched with their case.
	EXPECT_FALSE(VRefPtr<VFolder>(space->RetainFileSystemRootFolder("project"), false));
}

} // namespace
