// The property writers as inverses of the readers.

#include "JSONFormTestSupport.h"
#include "../FormulaNamesTest.h"

#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/descriptions/JSONPropertyWriters.h"
#include "forms/descriptions/VGridFont.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/records/ObjectDescriptionRecord.h"

#include "app/ProgramEntry.h"
#include "database/application/VQzDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "widgets/hierlist/ITreeDatabaseServices.h"
#include "widgets/hierlist/VTree.h"
#include "widgets/hierlist/VTreeCommands.h"

#include <string>

using namespace ulmo;

namespace {

// Runs the JSON writers on packed formats, limits, colours, fonts, formulas and lists and compares
// the exact JSON text, so the order of the members counts as well as their values. A writer fills
// a fresh object, Text turns it into a string, and a writer with nothing to say must leave "{}".
// The formula tests take their surroundings from a fixture, while the choice list test swaps the
// global tree services for its own and puts the old ones back. Text casts const away only to build
// the VJSONValue; it sets nothing on the object.
std::string Text(const VJSONObject& inObject)
{
	VString text;
	EXPECT_EQ(VJSONValue(const_cast<VJSONObject*>(&inObject)).Stringify(text), VE_OK);
	return text.ToUTF8();
}

TEST(JSONPropertyWriters, PackedFormats)
{
	struct Case {
		int fWriter; // 0 button, 1 indicator, 2 picture button
		int32_t fObjectType;
		const char* fFormat;
		const char* fJSON;
	};
	// In the second button format the fifth field is 0 and the title is left out although "Go" is
	// there. Its style 4 is "custom", and the fields after it, 3, 2 and 1, are the two borders and
	// the offset. Style 14 in the third has no word and is not written. Object type 12 is a
	// progress bar or a spinner, told apart by the rest of the format. A delay of 45 sixtieths is
	// 0.75 seconds, and only type 27 writes the switches and the delay.
	const Case cases[] = {
		{ 0, 18, "Go;;;4;1;0;8;0;0;0;0;0;1", R"({"text":"Go","textPlacement":"bottom","style":"bevel"})" },
		{ 0, 18, "Go;path:/FORM/i.png;;1;0;1;4;3;2;1;2;0;0", R"({"icon":"i.png","iconFrames":4,"popupPlacement":"separated","textPlacement":"left","style":"custom","customBorderX":3,"customBorderY":2,"customOffset":1})" },
		{ 0, 18, "Go;;;9;1;0;14", R"({"text":"Go"})" },
		{ 1, 12, "0;;;1;160;;0", R"({"type":"progress","continuousExecution":true,"min":0,"showGraduations":false,"graduationStep":0,"step":1,"numberFormat":""})" },
		{ 1, 13, "0;10;;1;2;;0", R"({"type":"ruler","continuousExecution":false,"min":0,"showGraduations":false,"labelsPlacement":"bottom","max":10,"graduationStep":0,"step":1,"numberFormat":""})" },
		{ 1, 12, "0;;;1;128;;1", R"({"type":"spinner"})" },
		{ 2, 17, "1;2;var:p;0;0;0", R"({"columnCount":1,"rowCount":2,"picture":"var:p"})" },
		{ 2, 27, "1;1;;3;45", R"({"columnCount":1,"rowCount":1,"switchContinuously":true,"loopBackToFirstFrame":true,"switchWhenRollover":false,"switchBackWhenReleased":false,"useLastFrameAsDisabled":false,"frameDelay":0.75})" },
	};
	for (const Case& c : cases) {
		VRefPtr<VJSONObject> json(new VJSONObject, false);
		if (c.fWriter == 0)
			WriteButtonFormat(c.fFormat, *json);
		else if (c.fWriter == 1)
			WriteIndicatorFormat(c.fObjectType, c.fFormat, *json);
		else
			WritePictureButtonFormat(c.fObjectType, c.fFormat, *json);
		EXPECT_EQ(Text(*json), c.fJSON) << c.fFormat;
	}
}

TEST(JSONPropertyWriters, LimitsSizesAndNames)
{
	// A row without expected text also requires WriteLimitValue to return false, as the caller
	// must not add a property then.
	struct Case {
		EntryLimit fLimit;
		const char* fJSON; // null: nothing written
	};
	EntryLimit time;
	time.fKind = 11;
	// 90061 seconds. Hours are not wrapped at 24, so the text is 25:01:01.
	time.fNumber = 25 * 3600 + 61;
	EntryLimit date;
	date.fKind = 4;
	date.fDay = 9;
	date.fMonth = 3;
	date.fYear = 2024;
	EntryLimit number;
	number.fKind = 1;
	number.fNumber = 2.5;
	const Case cases[] = { { time, R"("25:01:01")" }, { date, R"("2024-03-09")" }, { number, "2.5" }, { EntryLimit(), nullptr } };
	for (const Case& c : cases) {
		VJSONValue value;
		ASSERT_EQ(WriteLimitValue(c.fLimit, value), c.fJSON != nullptr);
		if (c.fJSON) {
			VString text;
			EXPECT_EQ(value.Stringify(text), VE_OK);
			EXPECT_EQ(text.ToUTF8(), c.fJSON);
		}
	}
	// The first argument is the unit: 1 for pixels, 2 for em, 0 for a bare number.
	EXPECT_EQ(FormatSize(1, 25), VString("25px"));
	EXPECT_EQ(FormatSize(2, 3), VString("3em"));
	EXPECT_EQ(FormatSize(0, 7), VString("7"));
	EXPECT_EQ(DateFormatName(5, true), VString("long blankIfNull"));
	// 9 is no known date format. The result is empty, not a lone "blankIfNull", although the flag
	// is set.
	EXPECT_EQ(DateFormatName(9, true), VString(""));
	EXPECT_EQ(TimeFormatName(4, false), VString("HH_MM"));
	EXPECT_EQ(PictureFormatName(4), VString("truncatedTopLeft"));
}

TEST(JSONPropertyWriters, PictureReferencesOfEveryKind)
{
	const PicturePathMap map = { { 5, VString("/FORM/pics/five.png") }, { 6, VString("/RESOURCES/six.png") } };
	struct Case {
		const char* fReference;
		bool fWithMap;
		const char* fPath; // null: no conversion
	};
	// Paths under /FORM/ lose that prefix, as the reader adds it again to relative paths; paths
	// under /RESOURCES/ stay whole. "file:" and "#" are both taken from the resources, and "!p" is
	// another spelling of "var:p". "pictlib:5" and "?6" need the map, and the number must be the
	// whole rest of the text, so "5x" is refused.
	const Case cases[] = {
		{ "path:/FORM/a/b.png", false, "a/b.png" },
		{ "path:/RESOURCES/x.png", false, "/RESOURCES/x.png" },
		{ "file:/img/a.png", false, "/RESOURCES/img/a.png" },
		{ "#a.png", false, "/RESOURCES/a.png" },
		{ "var:p", false, "var:p" },
		{ "!p", false, "var:p" },
		{ "pictlib:5", true, "pics/five.png" },
		{ "?6", true, "/RESOURCES/six.png" },
		// A number the map lacks, no map, a number that is none, kinds without a path.
		{ "pictlib:7", true, nullptr },
		{ "pictlib:5", false, nullptr },
		{ "pictlib:5x", true, nullptr },
		{ "PICT:3", true, nullptr },
		{ "plain.png", true, nullptr },
		{ "", true, nullptr },
	};
	for (const Case& c : cases) {
		// The preset text shows that a refused reference clears the path and does not leave the
		// caller an old one.
		VString path("left over");
		bool converted = ConvertReferenceToPath(VString(c.fReference), path, c.fWithMap ? &map : nullptr);
		EXPECT_EQ(converted, c.fPath != nullptr) << c.fReference;
		EXPECT_EQ(path.ToUTF8(), c.fPath ? c.fPath : "") << c.fReference;
	}
	// The button formats take the map for their pictures.
	VRefPtr<VJSONObject> json(new VJSONObject, false);
	WritePictureButtonFormat(17, VString("1;1;?5"), *json, &map);
	EXPECT_EQ(Text(*json), R"({"columnCount":1,"rowCount":1,"picture":"pics/five.png"})");
}

} // namespace

TEST(JSONPropertyWriters, DashArraysAreThePatternsTheReaderKnows)
{
	for (const char* pattern : { "1 7", "1 3", "2 6", "2 2", "6 2", "3 5", "1 1", "1 2" }) {
		VLayoutObjectDrawingSpec spec;
		// The dash index counts only in a line mode that draws dashes; the spec called solid below
		// stays in its default mode and writes nothing.
		spec.SetLineMode(3);
		// The index comes from the reader's own lookup, so a pattern that reader and writer number
		// differently would come back as another text.
		spec.SetDashIndex(FindDashIndex(VString(pattern)));
		VRefPtr<VJSONObject> json(new VJSONObject, false);
		WriteDashArray(spec, *json);
		EXPECT_EQ(Text(*json), std::string(R"({"strokeDashArray":")") + pattern + "\"}") << pattern;
	}
	// Solid lines, lines not drawn and indexes without a pattern write nothing.
	VLayoutObjectDrawingSpec solid;
	VLayoutObjectDrawingSpec hidden;
	hidden.SetLineMode(3);
	hidden.SetLineColor(VQzColor(kColorCodeTransparent, kRGBABlack));
	VLayoutObjectDrawingSpec unknown;
	unknown.SetLineMode(3);
	unknown.SetDashIndex(40);
	for (const VLayoutObjectDrawingSpec* spec : { &solid, &hidden, &unknown }) {
		VRefPtr<VJSONObject> json(new VJSONObject, false);
		WriteDashArray(*spec, *json);
		EXPECT_EQ(Text(*json), "{}");
	}
}

TEST(JSONPropertyWriters, ListBoxColoursAndFonts)
{
	struct ColorCase {
		VQzColor fColor;
		bool fTransparent;
		const char* fJSON;
	};
	// The colour's last byte is its alpha: 0x102030FF is written as #102030. The transparent flag
	// wins over the colour, and an automatic colour code is written as a word whatever RGB value
	// it carries.
	const ColorCase colors[] = {
		{ VQzColor(kColorCodePlain, 0x102030FF), false, R"({"fill":"#102030"})" },
		{ VQzColor(kColorCodePlain, 0x102030FF), true, R"({"fill":"transparent"})" },
		{ VQzColor(kColorCodeAutomaticBackground, kRGBAWhite), false, R"({"fill":"automatic"})" },
	};
	for (const ColorCase& c : colors) {
		VRefPtr<VJSONObject> json(new VJSONObject, false);
		WriteGridColor(*json, "fill", c.fColor, c.fTransparent);
		EXPECT_EQ(Text(*json), c.fJSON);
	}

	struct FontCase {
		VGridFont fFont;
		const char* fJSON;
	};
	// An automatic font writes neither family nor size, so that the reader chooses the default
	// font again.
	VGridFont automatic;
	automatic.SetAutomatic(1);
	VGridFont named;
	named.SetName(VString("Serif"));
	named.SetSize(13);
	// Horizontal alignment 3 is "justify" and vertical 1 is "middle". The face bits are split over
	// separate properties, bold into "fontWeight" and underline into "textDecoration".
	named.SetHorizontalAlignment(3);
	named.SetVerticalAlignment(1);
	named.SetFace(VGridFont::kBold | VGridFont::kUnderline);
	VGridFont unknownAlignments;
	unknownAlignments.SetAutomatic(1);
	// 5 and 3 have no word in JSON. The alignments are left out then, while the italic face is
	// still written.
	unknownAlignments.SetHorizontalAlignment(5);
	unknownAlignments.SetVerticalAlignment(3);
	unknownAlignments.SetItalic(true);
	const FontCase fonts[] = {
		{ automatic, R"({"textAlign":"automatic","verticalAlign":"automatic"})" },
		{ named, R"({"textAlign":"justify","verticalAlign":"middle","fontFamily":"Serif","fontSize":13,"fontWeight":"bold","textDecoration":"underline"})" },
		{ unknownAlignments, R"({"fontStyle":"italic"})" },
	};
	for (const FontCase& c : fonts) {
		VRefPtr<VJSONObject> json(new VJSONObject, false);
		WriteGridFont(*json, c.fFont);
		EXPECT_EQ(Text(*json), c.fJSON);
	}
}

namespace {

// Lists of one registry for every database, in place of the language area's services.
class SingleRegistryServices : public ITreeDatabaseServices {
public:
	SingleRegistryServices()
		: fRegistry(new VTreeCommands, false)
	{}
	// The database is ignored, so a list made for one database is found from any other. Text and
	// picture lookups report that they have nothing.
	VTreeCommands* GetTreeCommands(VQzDatabase*) override { return fRegistry.Get(); }
	VTreeCommands* FindTreeCommands(VQzDatabase*) override { return fRegistry.Get(); }
	bool ResolveLocalizedText(VQzDatabase*, const VString&, VString&) override { return false; }
	const ISpecialFolderDatabase* GetPictureDatabase(VQzDatabase*) override { return nullptr; }
	VQzPictureProxy* GetLibraryPictureProxy(VQzDatabase*, sLONG) override { return nullptr; }
	VRefPtr<VTreeCommands> fRegistry;
};

class JSONFormulaWriters : public FormulaNamesTest {
protected:
	// Writes one formula under an arbitrary property name and reads it back. The property has to
	// exist even for an empty source.
	std::string Formula(const char* inSource)
	{
		VRefPtr<VJSONObject> json(new VJSONObject, false);
		WriteFormula(&fDatabase, VString(inSource), *json, "f");
		VString text;
		EXPECT_TRUE(json->GetPropertyAsString("f", text)) << inSource;
		return text.ToUTF8();
	}

	VQzDatabase fDatabase{ nullptr };
};

} // namespace

// Formulas come back as the renderer spells them, and a second pass changes nothing.
TEST_F(JSONFormulaWriters, FormulasAreWrittenNormalised)
{
	struct Case {
		const char* fSource;
		const char* fText;
	};
	// Only the spaces around a formula that can be read are dropped; "$v+" and "(((" cannot be
	// read and must come back unchanged, not empty.
	const Case cases[] = {
		{ "", "" },
		{ "$v", "$v" },
		{ "  $v+1", "$v+1" },
		{ "$o.name.first", "$o.name.first" },
		{ "$t{2}", "$t{2}" },
		// What does not tokenize is kept as written.
		{ "$v+", "$v+" },
		{ "(((", "(((" },
	};
	for (const Case& c : cases) {
		std::string text = Formula(c.fSource);
		EXPECT_EQ(text, c.fText) << c.fSource;
		// Writing the result again must not alter it, or a form would change each time it is
		// saved.
		EXPECT_EQ(Formula(text.c_str()), text) << c.fSource;
	}
}

TEST_F(JSONFormulaWriters, DataSourcesGoThroughTheFormulaWriter)
{
	VRefPtr<VJSONObject> json(new VJSONObject, false);
	// The source is normalised just as by WriteFormula, and kind 12 is written as the hint
	// "undefined".
	WriteDataSource(&fDatabase, VString("  $v+1"), 12, *json);
	EXPECT_EQ(Text(*json), R"({"dataSource":"$v+1","dataSourceTypeHint":"undefined"})");
	VRefPtr<VJSONObject> none(new VJSONObject, false);
	// Without a source the type hint is not written either, although a kind is given.
	WriteDataSource(&fDatabase, VString(), 7, *none);
	EXPECT_EQ(Text(*none), "{}");
}

TEST(JSONPropertyWriters, ChoiceListsByReference)
{
	SingleRegistryServices services;
	ITreeDatabaseServices* previous = GetTreeDatabaseServices();
	// Has to come before the first list call, as lists are looked up through the installed
	// services. These are a local object, so the previous ones go back in before the test returns.
	InstallTreeDatabaseServices(&services);
	VQzDatabase database(nullptr);
	int32_t reference = services.fRegistry->NewList(&database);
	VTree* list = services.fRegistry->FindList(reference);
	ASSERT_NE(list, nullptr);
	list->InsertNewItem(VString("a"), 1);
	list->InsertNewItem(VString("b"), 2);
	VJSONValue expected;
	// The expected text comes from the list's own writer, so this test does not depend on the JSON
	// layout of a list.
	list->WriteToJSON(expected);
	VString expectedText;
	ASSERT_EQ(expected.Stringify(expectedText), VE_OK);

	VRefPtr<VJSONObject> json(new VJSONObject, false);
	WriteChoiceList(&database, reference, *json, "choiceList");
	VString written;
	ASSERT_EQ(json->GetProperty("choiceList").Stringify(written), VE_OK);
	EXPECT_EQ(written.ToUTF8(), expectedText.ToUTF8());
	// Equal texts could both be empty of items; this makes sure that an item was really written.
	EXPECT_NE(written.ToUTF8().find("\"a\""), std::string::npos);

	// Reference 0 and a number that names no list write nothing.
	VRefPtr<VJSONObject> none(new VJSONObject, false);
	WriteChoiceList(&database, 0, *none, "choiceList");
	// The registry is new and holds a single list, so this number names none.
	WriteChoiceList(&database, reference + 100, *none, "choiceList");
	EXPECT_EQ(Text(*none), "{}");
	InstallTreeDatabaseServices(previous);
}
