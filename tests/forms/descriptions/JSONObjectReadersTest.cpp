// Every "type" of a JSON form object read into its description record.

#include "JSONFormTestSupport.h"

#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/descriptions/JSONPropertyValues.h"
#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "forms/listbox/gridview/VGridColumn.h"
#include "forms/listbox/gridview/VGridView.h"
#include "forms/descriptions/JSONPropertyReaders.h"
#include "platform/base/VFolder.h"
#include "platform/base/VValueBag.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VImage.h"
#include "resources/VQzPictureProxy.h"
#include "support/TempFolder.h"
#include "widgets/painters/VI_Manager.h"

#include <fstream>

#include <string>
#include <vector>

using namespace ulmo;

namespace {

// One object read through the table ReadObject dispatches through (owned by the scope).
struct ReadRecord {
	// Registers the readers first, since ReadObject finds the reader for a "type" through that
	// table. The form is built from an empty description without a folder, so the only object it
	// reads is the one given here, under the name "obj".
	explicit ReadRecord(const std::string& inJSON)
	{
		RegisterJSONFormObjectReaders();
		fObject = ParseObject(inJSON);
		fForm.Adopt(new VJSONForm(nullptr, nullptr, "f", nullptr, ParseObject("{}").Get()));
		fHandle = fForm->ReadObject("obj", fObject.Get());
	}
	// The record lives as long as this scope, so pointers taken from it must not be used after the
	// ReadRecord is gone.
	~ReadRecord() { DisposeDescriptionRecord(fHandle); }
	// Does not check the handle. A test whose object might give no record asserts on fHandle
	// before it uses the arrow.
	ObjectDescriptionRecord* operator->() const { return GetObjectRecord(fHandle); }
	std::string Format() const { return GetObjectRecord(fHandle)->fParts->fFormat ? GetObjectRecord(fHandle)->fParts->fFormat->fText.ToUTF8() : "<none>"; }
	// Field n (from 1) of the ";"-separated format text.
	std::string FormatField(size_t inField) const
	{
		// Skips inField - 1 separators, then cuts up to the next one. For "0;10;2" and field 2,
		// start becomes 2, the next separator is at 4, and the two characters "10" come back. The
		// field must exist: a search that finds no separator gives npos, and npos + 1 is 0, which
		// starts again at the first field.
		std::string text = Format();
		size_t start = 0;
		for (size_t i = 1; i < inField; ++i)
			start = text.find(';', start) + 1;
		// In the last field find gives npos; the length is then larger than the rest of the text
		// and substr stops at its end.
		return text.substr(start, text.find(';', start) - start);
	}
	VRefPtr<VJSONObject> fObject;
	VRefPtr<VJSONForm> fForm;
	MemHandle fHandle = nullptr;
};

// The "view" element of a list box's description; a failure when there is none.
const VValueBag* ViewElement(const ReadRecord& inRead)
{
	// The bag is optional in a record, so it is tested before it is searched.
	const VValueBag* view = inRead->fParts->fBag ? inRead->fParts->fBag->GetUniqueElement("view") : nullptr;
	// ADD_FAILURE does not leave the function, and the ASSERT macros cannot be used in one that
	// returns a value. Callers therefore get null and have to stop or skip the case themselves.
	if (!view)
		ADD_FAILURE() << "no view";
	return view;
}

TEST(JSONObjectReaders, EveryTypeGivesItsKindAndObjectType)
{
	struct Case {
		const char* fType;
		const char* fExtra;
		uint8_t fKind;
		int fObjectType; // -1: not a variable
	};
	// Several types share an object type: progress and spinner are both 12, ruler and stepper both
	// 13, and what tells them apart is the format text, checked in IndicatorFormats. An input that
	// is not enterable changes its number from 0 to 1. With -1 only the kind is compared.
	const Case cases[] = {
		{ "text", "", 5, -1 },
		{ "input", "", 9, 0 },
		{ "input", R"(, "enterable": false)", 9, 1 },
		{ "button", "", 9, 2 },
		{ "checkbox", "", 9, 4 },
		{ "radio", "", 9, 3 },
		{ "dropdown", "", 9, 26 },
		{ "combo", "", 9, 25 },
		{ "groupBox", "", 20, -1 },
		{ "tab", "", 9, 16 },
		{ "rectangle", "", 2, -1 },
		{ "line", "", 6, -1 },
		{ "picture", "", 10, -1 },
		{ "quillon", "", 25, -1 },
		{ "webArea", "", 23, -1 },
		{ "tabu", "", 26, -1 },
		{ "subform", "", 11, -1 },
		{ "oval", "", 4, -1 },
		{ "listbox", "", 22, -1 },
		{ "plugin", "", 9, 11 },
		{ "splitter", "", 9, 29 },
		{ "progress", "", 9, 12 },
		{ "ruler", "", 9, 13 },
		{ "stepper", "", 9, 13 },
		{ "spinner", "", 9, 12 },
		{ "list", "", 9, 23 },
		{ "buttonGrid", "", 9, 22 },
		{ "picturePopup", "", 9, 17 },
		{ "pictureButton", "", 9, 27 },
	};
	for (const Case& c : cases) {
		// Gives for example {"type": "input", "visibility": "hidden", "enterable": false}. The
		// hidden visibility goes into each case so that the flag common to all records is checked
		// for each reader too.
		std::string json = std::string(R"({"type": ")") + c.fType + R"(", "visibility": "hidden")" + c.fExtra + "}";
		ReadRecord record(json);
		ASSERT_NE(record.fHandle, nullptr) << json;
		EXPECT_EQ(record->fHeader.fKind, c.fKind) << json;
		if (c.fObjectType >= 0) {
			EXPECT_EQ(record->fObjectType, c.fObjectType) << json;
		}
		EXPECT_EQ(*record->fHeader.fName, VString("obj")) << json;
		EXPECT_TRUE(record->fHeader.fFlags & kRecordFlagHidden) << json;
	}
}

TEST(JSONObjectReaders, ChainKeepsDescriptionOrderWithoutGaps)
{
	RegisterJSONFormObjectReaders();
	// The names are out of alphabetical order on purpose, so a sorted chain would fail. "u" has an
	// unknown type and "n" has none; both are left out, and the chain must join their neighbours
	// directly.
	VRefPtr<VJSONObject> description = ParseObject(R"({"objects": {"z": {"type": "oval"}, "u": {"type": "nosuch"}, "n": {"left": 3}, "a": {"type": "button"}, "m": {"type": "listbox"}}})");
	VRefPtr<VJSONForm> form;
	form.Adopt(new VJSONForm(nullptr, nullptr, "f", nullptr, description.Get()));
	MemHandle header = form->BuildFormHeader();
	ASSERT_NE(header, nullptr);
	std::vector<std::string> names;
	// The description has its objects at the top level and names no pages; they are expected on
	// page 1.
	for (MemHandle h = GetFormPage(header, 1)->fFirst; h; h = GetRecordHeader(h)->fNext)
		names.push_back(GetRecordHeader(h)->fName->ToUTF8());
	EXPECT_EQ(names, (std::vector<std::string> { "z", "a", "m" }));
	// No ReadRecord owns this header, so the test disposes of it itself, after the names have been
	// copied out.
	DisposeFormHeaderRecord(header);
}

TEST(JSONObjectReaders, ButtonVariants)
{
	struct Case {
		const char* fJSON;
		int fObjectType;
	};
	// "display": false decides first: the button is 7 whatever its style and icon. Otherwise an
	// icon, or a style such as "bevel" or "toolbar", gives 18 for a button, 19 for a checkbox and
	// 20 for a radio button, and the icon outweighs "defaultButton". The style "regular" keeps the
	// plain numbers, 28 for a default button and 3 for a radio button.
	const Case cases[] = {
		{ R"({"type": "button", "display": false, "style": "bevel", "icon": "a.png"})", 7 },
		{ R"({"type": "button", "style": "regular", "defaultButton": true})", 28 },
		{ R"({"type": "button", "defaultButton": true, "icon": "a.png"})", 18 },
		{ R"({"type": "button", "style": "bevel"})", 18 },
		{ R"({"type": "checkbox", "icon": "a.png"})", 19 },
		{ R"({"type": "radio", "style": "toolbar"})", 20 },
		{ R"({"type": "radio", "style": "regular"})", 3 },
	};
	for (const Case& c : cases) {
		ReadRecord record(c.fJSON);
		ASSERT_NE(record.fHandle, nullptr) << c.fJSON;
		EXPECT_EQ(record->fObjectType, c.fObjectType) << c.fJSON;
	}
	// A styled button packs its settings into one text: field 1 is the title and field 7 the
	// style, where "bevel" is 8. WriteButtonFormat turns the same 8 back into "bevel".
	ReadRecord bevel(R"({"type": "button", "style": "bevel", "text": "Go"})");
	EXPECT_EQ(bevel.FormatField(1), "Go");
	EXPECT_EQ(bevel.FormatField(7), "8");
	EXPECT_EQ(bevel.FormatField(13), "1");
	// A button that is not displayed has the title alone as its format, without separators,
	// although a style is given.
	ReadRecord plain(R"({"type": "button", "text": "Go", "style": "bevel", "display": false})");
	EXPECT_EQ(plain.Format(), "Go");
	// Three states are recorded twice, as an option bit and in the first constant flag, and both
	// have to be set.
	ReadRecord threeState(R"({"type": "checkbox", "icon": "a.png", "threeState": true})");
	EXPECT_TRUE(threeState->fOptions & kObjectOptionThreeState);
	EXPECT_EQ(threeState->fConstantFlags[0], 1);
}

TEST(JSONObjectReaders, DropDownKindsFollowTheList)
{
	// A list without sub-items leaves the type at 26 and the value kind as the type hint says.
	ReadRecord flat(R"({"type": "dropdown", "dataSourceTypeHint": "text", "choiceList": ["a", "b"]})");
	EXPECT_EQ(flat->fValueKind, kValueKindText);
	EXPECT_EQ(flat->fObjectType, 26);
	// One item with a "subTree" is enough to make the list hierarchical, type 24. Saving by
	// reference stores a number, so the value kind becomes long in spite of the "text" hint.
	ReadRecord nested(R"({"type": "dropdown", "dataSourceTypeHint": "text", "choiceList": ["a", {"text": "b", "subTree": ["c"]}], "saveAs": "reference"})");
	ASSERT_NE(nested.fHandle, nullptr);
	EXPECT_EQ(nested->fObjectType, 24);
	EXPECT_EQ(nested->fValueKind, kValueKindLong);
	EXPECT_EQ(GetEntryControlFields(nested->fEntryControl).fSaveMode, 2);
	// Unlike a button, a drop-down that is not displayed keeps its object type; the format "!" is
	// what marks it.
	ReadRecord hidden(R"({"type": "dropdown", "display": false})");
	EXPECT_EQ(hidden->fObjectType, 26);
	EXPECT_EQ(hidden.Format(), "!");
}

TEST(JSONObjectReaders, IndicatorFormats)
{
	struct Case {
		const char* fJSON;
		const char* fFormat;
	};
	// The fields start with minimum, maximum, graduation step and step; the fifth is a sum of
	// bits. A progress bar without "max" has 160, which is 128 for the absent maximum and 32 for
	// continuous execution. With "max" 50 the 128 goes, and graduations with labels on the left
	// add 19, giving 51. A stepper without "max" gets the largest 32-bit number, and a spinner
	// ignores its "max".
	const Case cases[] = {
		{ R"({"type": "stepper"})", "0;2147483647;;1;32;;1" },
		{ R"({"type": "progress"})", "0;;;1;160;;0" },
		{ R"({"type": "progress", "max": 50, "min": 1.5, "showGraduations": true, "labelsPlacement": "left"})", "1.5;50;;1;51;;0" },
		{ R"({"type": "ruler", "max": 10, "continuousExecution": false, "graduationStep": 2, "labelsPlacement": "bottom"})", "0;10;2;1;2;;0" },
		{ R"({"type": "spinner", "max": 10})", "0;;;1;128;;1" },
	};
	for (const Case& c : cases) {
		ReadRecord record(c.fJSON);
		ASSERT_NE(record.fHandle, nullptr) << c.fJSON;
		EXPECT_EQ(record.Format(), c.fFormat) << c.fJSON;
	}
	// A ruler takes input unless told otherwise, so it is both enterable and focusable; a progress
	// bar only shows a value.
	ReadRecord ruler(R"({"type": "ruler"})");
	EXPECT_TRUE(GetEntryControlFields(ruler->fEntryControl).fEnterable);
	EXPECT_TRUE(ruler->fOptions & kObjectOptionFocusable);
	ReadRecord progress(R"({"type": "progress"})");
	EXPECT_FALSE(GetEntryControlFields(progress->fEntryControl).fEnterable);
}

TEST(JSONObjectReaders, PictureButtonsGridsAndPopups)
{
	struct Case {
		const char* fJSON;
		const char* fFormat;
	};
	// The fields are columns, rows, picture, switches and delay. The delay is in sixtieths of a
	// second, so 0.5 gives 30, and 1e300 is held at the largest 32-bit number instead of
	// overflowing. Counts are truncated, 4.9 to 4, and a missing count is 1. A relative picture
	// path is placed under /FORM/, while one that starts with /RESOURCES/ is kept. A button grid
	// has the two counts alone.
	const Case cases[] = {
		{ R"({"type": "pictureButton", "frameDelay": 0.5, "columnCount": 2, "rowCount": 3, "picture": "p.png", "switchWhenRollover": true, "useLastFrameAsDisabled": true})", "2;3;path:/FORM/p.png;144;30" },
		{ R"({"type": "pictureButton", "frameDelay": 1e300})", "1;1;;0;2147483647" },
		{ R"({"type": "buttonGrid", "columnCount": 4.9})", "4;1" },
		{ R"({"type": "picturePopup", "rowCount": 2, "picture": "/RESOURCES/x.png"})", "1;2;path:/RESOURCES/x.png;0;0;0" },
	};
	for (const Case& c : cases) {
		ReadRecord record(c.fJSON);
		ASSERT_NE(record.fHandle, nullptr) << c.fJSON;
		EXPECT_EQ(record.Format(), c.fFormat) << c.fJSON;
	}
}

TEST(JSONObjectReaders, SubformFlags)
{
	struct Case {
		const char* fJSON;
		int32_t fFlags;
	};
	// Each row changes several properties at once, so the expected value is spelled as separate
	// bits to show which ones stay. 4096 and 256 are on by default and are gone in the last row,
	// which turns off entering and deleting in the list. An empty "listForm" there keeps the 128
	// and 2048 of a subform without one.
	const Case cases[] = {
		{ R"({"type": "subform"})", 128 | 2048 | 4096 | 256 | 8192 },
		{ R"({"type": "subform", "listForm": "L", "printFrame": "fixed", "focusable": false, "hideFocusRing": false, "scrollbarVertical": "visible"})", 64 | 4096 | 256 | 32768 | 512 },
		{ R"({"type": "subform", "listForm": "", "printFrame": "variable", "enterableInList": false, "deletableInList": false, "scrollbarHorizontal": "visible"})", 128 | 2048 | 16384 | 1024 },
	};
	for (const Case& c : cases) {
		ReadRecord record(c.fJSON);
		ASSERT_NE(record.fHandle, nullptr) << c.fJSON;
		EXPECT_EQ(record->fSubformFlags, c.fFlags) << c.fJSON;
	}
	// The action names are stored as numbers, 30 to display a record and 14 to add one. The value
	// kind is object although no type hint is given.
	ReadRecord actions(R"({"type": "subform", "doubleClickInRowAction": "displaySubrecord", "doubleClickInEmptyAreaAction": "addSubrecord", "selectionMode": "multiple"})");
	EXPECT_EQ(actions->fRowDoubleClickAction, 30);
	EXPECT_EQ(actions->fEmptyAreaDoubleClickAction, 14);
	EXPECT_EQ(actions->fSelectionMode, 2);
	EXPECT_EQ(actions->fValueKind, kValueKindObject);
}

TEST(JSONObjectReaders, AreasContextMenusAndSettings)
{
	// The context menu has opposite defaults: off for "tabu", on for a web area unless
	// "contextMenu" is "none".
	ReadRecord spreadsheet(R"({"type": "tabu"})");
	EXPECT_FALSE(spreadsheet->fOptions & kObjectOptionContextMenu);
	EXPECT_EQ(spreadsheet->fParts->GetEngineName(), VString("!webc"));
	// The embedded engine is recorded in two places that have to agree, the engine name "!webk"
	// and the useIntegratedWebkit attribute. The last area in this test names no engine and gets
	// "!webv".
	ReadRecord web(R"({"type": "webArea", "webEngine": "embedded", "urlSource": "u"})");
	EXPECT_TRUE(web->fOptions & kObjectOptionContextMenu);
	EXPECT_EQ(web->fParts->GetEngineName(), VString("!webk"));
	ASSERT_TRUE(web->fParts->fBag);
	VValueBag& bag = *web->fParts->fBag;
	sLONG engine = 0;
	VString url;
	EXPECT_TRUE(bag.GetLong("useIntegratedWebkit", engine));
	EXPECT_EQ(engine, 1);
	EXPECT_TRUE(bag.GetString("url", url));
	EXPECT_EQ(url, VString("u"));
	// The permission is always stated, and only "all" grants it.
	ASSERT_TRUE(bag.AttributeExists("allowMethodAccess"));
	// The default passed is the opposite of the expected value, so a fallback to the default could
	// not pass for a stored value. The granted case below uses false for the same reason.
	EXPECT_FALSE(bag.GetBoolOrDefault("allowMethodAccess", true));
	ReadRecord granted(R"({"type": "webArea", "methodsAccessibility": "all", "contextMenu": "none"})");
	EXPECT_TRUE(granted->fParts->fBag->GetBoolOrDefault("allowMethodAccess", false));
	EXPECT_FALSE(granted->fOptions & kObjectOptionContextMenu);
	EXPECT_EQ(granted->fParts->GetEngineName(), VString("!webv"));
}

TEST(JSONObjectReaders, ShapesTextAndPictures)
{
	// The presence of "borderRadius" makes the rounded kind, even with a radius of 0. A stroke
	// width of 0 means a hairline, not an absent line.
	ReadRecord rounded(R"({"type": "rectangle", "borderRadius": 0, "strokeWidth": 0})");
	EXPECT_EQ(rounded->fHeader.fKind, kRecordKindRoundRect);
	EXPECT_EQ(rounded->fParts->fDrawingSpec->GetCornerRadius(), 0);
	EXPECT_TRUE(rounded->fParts->fDrawingSpec->IsHairline());
	// Widths are truncated, so 3.7 gives 3.
	ReadRecord wide(R"({"type": "oval", "strokeWidth": 3.7, "fill": "transparent"})");
	EXPECT_EQ(wide->fParts->fDrawingSpec->GetLineWidth(), 3);
	EXPECT_FALSE(wide->fParts->fDrawingSpec->IsHairline());
	EXPECT_EQ(wide->fParts->fDrawingSpec->GetFillColorCode(), kColorCodeTransparent);
	ReadRecord line(R"({"type": "line", "startPoint": "bottomLeft"})");
	EXPECT_EQ(line->fLineDirection, 1);
	// Bold is 1 and italic 2, together face 3. The font size is truncated, 14.9 to 14. No fill is
	// given, and the text is then transparent.
	ReadRecord text(R"({"type": "text", "text": "Hi", "fontWeight": "bold", "fontStyle": "italic", "textAlign": "right", "fontSize": 14.9})");
	EXPECT_EQ(text->fParts->fText, VString("Hi"));
	EXPECT_EQ(text->fParts->fFontSpec->fFace, 3);
	EXPECT_EQ(text->fParts->fFontSpec->fSize, 14);
	EXPECT_EQ(text->fParts->fFontSpec->fJustification, kFontJustRight);
	EXPECT_EQ(text->fParts->fDrawingSpec->GetFillColorCode(), kColorCodeTransparent);
	EXPECT_EQ(text->fPainterLook, kScreenPainterLook);
	// A group box does not take over "borderStyle": its border stays 0.
	ReadRecord group(R"({"type": "groupBox", "text": "T", "borderStyle": "solid"})");
	EXPECT_EQ(group->fParts->fText, VString("T"));
	EXPECT_EQ(group->fBorder, 0);
	// A path that climbs out of its folder loads nothing, but the record is still made and the
	// other properties are still read, here the format 2 for "tiled".
	ReadRecord picture(R"({"type": "picture", "pictureFormat": "tiled", "picture": "../../etc/passwd"})");
	EXPECT_EQ(picture->fPictureFormat, 2);
	EXPECT_EQ(picture->fParts->GetPicture(), nullptr);
	EXPECT_EQ(picture->fConstantFlags[3], 1);
}

// "textAngle" of a text or an input: truncated, kept when a right angle of the turn; any
// other number (beyond 32 bits too) leaves the text unturned.
TEST(JSONObjectReaders, TextAngleKeepsItsRange)
{
	struct Case {
		const char* fAngle;
		int32_t fKept;
	};
	// 4294967386 is 2 to the 32nd plus 90: cut to 32 bits it would pass for 90, so the range has
	// to be tested before the conversion. -90 is not turned into 270, and a number in quotes does
	// not count as a number.
	const Case cases[] = {
		{ "90", 90 }, { "270", 270 }, { "180.9", 180 }, { "0", 0 }, { "45", 0 }, { "-90", 0 }, { "360", 0 },
		{ "3e9", 0 }, { "-3e9", 0 }, { "4294967386", 0 }, { "1e308", 0 }, { "\"90\"", 0 },
	};
	// Both types go through the same cases, so their readers cannot drift apart.
	for (const char* type : { "text", "input" }) {
		for (const Case& c : cases) {
			ReadRecord record(std::string(R"({"type": ")") + type + R"(", "textAngle": )" + c.fAngle + "}");
			EXPECT_EQ(record->fTextAngle, c.fKept) << type << " " << c.fAngle;
		}
	}
}

TEST(JSONObjectReaders, StaticPictureHoldsTheDecodedFileUnderItsPath)
{
	qztest::TempFolder folder("qz-form-picture");
	std::filesystem::create_directories(folder.GetPath() / "Images");
	// The width of 6 is what the decoded picture is recognised by later on; the height differs so
	// that swapped sides would show.
	VRefPtr<VImage> image = VImage::Create(6, 4);
	image->Fill(VColor::FromRGB(0x336699));
	ASSERT_EQ(image->WritePNGFile(VString(folder.Path("Images/logo.png").c_str())), VE_OK);
	// The unnamed stream is destroyed at the end of the statement, which closes the file before
	// the reader opens it. Its name promises a picture but its contents are plain text.
	std::ofstream(folder.Path("Images/notes.png")) << "not a picture";
	VRefPtr<VFolder> formFolder(new VFolder(VString(folder.GetPath().string().c_str()), FPS_POSIX), false);

	RegisterJSONFormObjectReaders();
	VRefPtr<VJSONForm> form;
	// Relative picture paths are resolved against this folder; ReadRecord's form has none, hence
	// the separate form here.
	form.Adopt(new VJSONForm(nullptr, nullptr, "f", formFolder.Get(), ParseObject("{}").Get()));
	auto read = [&](const char* inPicture) {
		VRefPtr<VJSONObject> object = ParseObject(std::string(R"({"type": "picture", "picture": ")") + inPicture + "\"}");
		MemHandle h = form->ReadObject("obj", object.Get());
		std::string name = "<none>";
		sLONG width = -1;
		if (const VQzPictureProxy* proxy = GetObjectRecord(h)->fParts->GetPicture()) {
			name = proxy->GetPictureProxyName().ToUTF8();
			VRefPtr<VImage> decoded;
			if (proxy->GetPicture().GetImage(decoded) == VE_OK)
				width = decoded->GetWidth();
		}
		DisposeDescriptionRecord(h);
		return std::make_pair(name, width);
	};
	// The picture is named by its path as written in the JSON, without a prefix.
	EXPECT_EQ(read("Images/logo.png"), std::make_pair(std::string("Images/logo.png"), sLONG(6)));
	EXPECT_EQ(read("Images/notes.png").first, "<none>"); // no codec reads it
	EXPECT_EQ(read("Images/missing.png").first, "<none>");
	EXPECT_EQ(read("Images/../Images/logo.png").first, "<none>"); // never out of the folder
	// LoadPictureFromPath is called directly here, with an empty path and with a /PROJECT/ path
	// for which the third argument supplies nothing; both give null.
	EXPECT_EQ(LoadPictureFromPath(VString(), formFolder.Get(), nullptr), nullptr);
	EXPECT_EQ(LoadPictureFromPath(VString("/PROJECT/Images/logo.png"), formFolder.Get(), nullptr), nullptr); // no namespace
}

TEST(JSONObjectReaders, InputEntryControlAndDragDrop)
{
	ReadRecord input(R"({"type": "input", "dataSourceTypeHint": "number", "min": 1, "max": 9, "choiceList": ["a"], "placeholder": "p", "memorizeValue": true, "dropping": "custom"})");
	ASSERT_NE(input->fEntryControl, nullptr);
	EntryControlFields fields = GetEntryControlFields(input->fEntryControl);
	// The "number" hint makes the limits numeric, kind 1, the same kind that WriteLimitValue
	// writes as a plain number.
	EXPECT_EQ(fields.fMinimum.fKind, 1);
	EXPECT_EQ(fields.fMinimum.fNumber, 1);
	EXPECT_EQ(fields.fMaximum.fNumber, 9);
	// A list given inline is reached through the entry control, at the offset for choice lists.
	EXPECT_NE(GetEntryControlList(input->fEntryControl, kEntryControlChoiceListOffset), nullptr);
	EXPECT_EQ(input->fParts->GetPlaceholder(), VString("p"));
	EXPECT_TRUE(input->fHeader.fFlags & kRecordFlagMemorizeValue);
	EXPECT_EQ(input->fDragDrop, (VDragDropSettings { true, true, true, false }));
	EXPECT_EQ(input->fBorder, 6);
	EXPECT_EQ(input->fConstantFlags[2], 1);
	// Compared with the input above, which allows custom dropping, the third drag and drop setting
	// is off here.
	ReadRecord readOnly(R"({"type": "input", "enterable": false})");
	EXPECT_EQ(readOnly->fDragDrop, (VDragDropSettings { true, true, false, false }));
	ReadRecord combo(R"({"type": "combo", "automaticInsertion": true})");
	EXPECT_TRUE(GetEntryControlFields(combo->fEntryControl).fAutomaticInsertion);
	EXPECT_EQ(combo->fValueKind, kValueKindTextArray);
	// An unknown word for "dragging" is not an error: the record is made and its drag and drop
	// settings are the default ones.
	ReadRecord list(R"({"type": "list", "dragging": "bogus"})");
	EXPECT_EQ(GetEntryControlFields(list->fEntryControl).fModes[0], 2);
	EXPECT_EQ(list->fDragDrop, (VDragDropSettings {}));
	// Kind 35 stands for a collection; a list box that names no type is 34, based on arrays.
	ReadRecord listbox(R"({"type": "listbox", "listboxType": "collection"})");
	EXPECT_EQ(listbox->fListBoxKind, 35);
	ReadRecord arrayBox(R"({"type": "listbox"})");
	EXPECT_EQ(arrayBox->fListBoxKind, 34);
}

TEST(JSONObjectReaders, AListBoxFontWithoutFamilyIsThePaintersDefault)
{
	// Reads the font bag without a record around it. The flag is reset for each call, so an
	// attribute that is absent reads as false and not as the result of the call before.
	auto read = [](const char* inJSON, VString& outName, sLONG& outSize, bool& outAutomatic) {
		VRefPtr<VValueBag> bag(VJSONForm::ReadFontBag(*ParseObject(inJSON), nullptr), false);
		outAutomatic = false;
		bag->GetBool("font_automatic", outAutomatic);
		bag->GetString("name", outName);
		bag->GetLong("size", outSize);
	};
	VString name;
	sLONG size = 0;
	bool automatic = false;
	// Before the painters exist: the standard font, 12.
	const bool hadPainters = VI_Manager::Get() != nullptr;
	// Another test may have left the painters in place, and the fallback font is used only without
	// them. hadPainters remembers the state, and the end of the test leaves a manager behind only
	// if there was one at the start.
	VI_Manager::Destroy();
	read("{}", name, size, automatic);
	EXPECT_TRUE(automatic);
	EXPECT_EQ(size, 12);
	// With them: the screen painter's font of framed areas of kind 23, its size too.
	VI_Manager::Create();
	// The expected font is asked from the painter itself, as its family and size depend on the
	// system the test runs on.
	const VFont font = VI_Manager::Get()->GetScreenPainter().RetainFont(kVIFieldFrame, 23, 0, 1);
	read("{}", name, size, automatic);
	EXPECT_TRUE(automatic);
	EXPECT_EQ(name, font.GetFamily());
	EXPECT_EQ(size, sLONG(font.GetSize()));
	// If the painter's size were 12 as well, the checks above could not tell it from the fallback.
	EXPECT_NE(size, 12);
	// A family given in the JSON turns the automatic font off, and the size given with it is used.
	read(R"({"fontFamily": "DejaVu Serif", "fontSize": 15})", name, size, automatic);
	EXPECT_FALSE(automatic);
	EXPECT_EQ(name, VString("DejaVu Serif"));
	EXPECT_EQ(size, 15);
	if (!hadPainters)
		VI_Manager::Destroy();
}

// A list box's "view" element is written by its grid view, whatever the JSON form says: loaded
// into a grid view and written again it is the same, member by member, and the properties
// still reach it.
TEST(JSONObjectReaders, AListBoxViewIsTheOneItsGridViewWrites)
{
	struct Case {
		const char* fJSON;
		const char* fPath; // an attribute of the view, "element/.../attribute"
		const char* fValue; // its text, "" for none
	};
	const Case cases[] = {
		// One array by its name: a "variable" element under "array".
		{ R"({"type": "listbox", "columns": [{"dataSource": "arrA"}]})", "column/datasource/array/variable/name", "arrA" },
		{ R"({"type": "listbox", "columns": [{"dataSource": "arrA"}]})", "column/datasource/array/name", "" },
		// The default font: the font writer's byte, not a boolean.
		{ R"({"type": "listbox", "columns": [{"dataSource": "a"}]})", "font/font_automatic", "1" },
		// Sizing on the column; the filler column counted.
		{ R"({"type": "listbox", "columns": [{"dataSource": "a", "width": 150}]})", "column/width", "150" },
		{ R"({"type": "listbox", "columns": [{"dataSource": "a"}, {"dataSource": "b"}]})", "columns", "3" },
		// Scroll bar modes always written, as given or their defaults.
		{ R"({"type": "listbox", "scrollbarHorizontal": "hidden", "columns": [{"dataSource": "a"}]})", "display/h_scrollbar_mode", "0" },
		{ R"({"type": "listbox", "columns": [{"dataSource": "a"}]})", "display/v_scrollbar_mode", "1" },
		{ R"({"type": "listbox", "columns": [{"dataSource": ["a", "b"]}, {"dataSource": "c"}]})", "hierarchical", "true" },
		{ R"({"type": "listbox", "listboxType": "collection", "columns": [{"dataSource": "This.x", "header": {"text": "X"}}]})", "column/header/title", "X" },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.fJSON) + " " + c.fPath);
		ReadRecord read(c.fJSON);
		const VValueBag* view = ViewElement(read);
		if (!view)
			continue;
		// The view is loaded into a fresh grid view and saved to an empty bag, so nothing in the
		// second text can come from anywhere but what the grid view understood.
		VGridView grid(nullptr, nullptr, 0);
		grid.LoadFromBag(*view);
		VValueBag written;
		grid.SaveToBag(written);
		VString first, second;
		// Both bags are compared as XML text, so a member that the reader adds, drops or spells
		// differently from the grid view shows up in the message.
		view->DumpXML(first, VString("view"), true);
		written.DumpXML(second, VString("view"), true);
		EXPECT_EQ(first.ToUTF8(), second.ToUTF8());
		std::string path = c.fPath;
		const VValueBag* at = view;
		// Goes down one element for each slash and leaves the attribute in path. For
		// "column/datasource/array/variable/name" four elements are entered and "name" remains;
		// "columns" has no slash and is read from the view itself. A missing element makes the
		// pointer null and ends the loop.
		for (size_t slash = path.find('/'); at && slash != std::string::npos; slash = path.find('/')) {
			at = at->GetUniqueElement(path.substr(0, slash).c_str());
			path.erase(0, slash + 1);
		}
		if (!at) {
			ADD_FAILURE() << "no element on the path";
			continue;
		}
		// Starts empty, so an attribute that is not there compares equal to the "" of its case.
		VString value;
		at->GetString(path.c_str(), value);
		EXPECT_EQ(value.ToUTF8(), c.fValue);
	}
}

// A list box's column written back as JSON keeps how its lists save and insert values and its
// automatic row height, so that a form written again reads the same.
TEST(JSONObjectReaders, AListBoxColumnWrittenBackKeepsItsListsSettingsAndAutomaticHeight)
{
	struct Case {
		const char* fColumn;
		const char* fSaveAs;
		bool fInsertion;
		bool fAutomaticHeight;
	};
	// The first column gives none of the three settings, and all of them are still expected in the
	// output with their defaults.
	const Case cases[] = {
		{ R"({"dataSource": "a"})", "value", false, false },
		{ R"({"dataSource": "a", "saveAs": "reference", "automaticInsertion": true})", "reference", true, false },
		{ R"({"dataSource": "a", "rowHeightAuto": true, "saveAs": "value"})", "value", false, true },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fColumn);
		ReadRecord read(std::string(R"({"type": "listbox", "columns": [)") + c.fColumn + "]}");
		const VValueBag* settings = ViewElement(read);
		if (!settings)
			continue;
		VGridView view(nullptr, nullptr, 0);
		view.LoadFromBag(*settings);
		// An EXPECT would go on to use a column that may not exist, and an ASSERT would drop the
		// remaining cases. Columns are counted from 1.
		if (view.GetColumnCount() != 1) {
			ADD_FAILURE() << view.GetColumnCount() << " columns";
			continue;
		}
		VRefPtr<VJSONObject> column(view.GetGridColumn(1)->WriteJSON(), false);
		EXPECT_EQ(column->GetProperty(VString("saveAs")).GetString().ToUTF8(), c.fSaveAs);
		const VJSONValue insertion = column->GetProperty(VString("automaticInsertion"));
		// The type is tested together with the value, so a property that is undefined does not
		// pass for false.
		EXPECT_TRUE(insertion.IsBool() && insertion.GetBool() == c.fInsertion);
		const VJSONValue automatic = column->GetProperty(VString("rowHeightAuto"));
		EXPECT_TRUE(automatic.IsBool() && automatic.GetBool() == c.fAutomaticHeight);
	}
}

// The lists a list box's columns give inline are the record's; the view keeps each column's
// references to them, which a grid view reads but does not write.
TEST(JSONObjectReaders, AListBoxColumnsListsStayReferencedFromItsView)
{
	ReadRecord read(R"({"type": "listbox", "columns": [{"dataSource": "a"}, {"dataSource": "b", "choiceList": ["x", "y"], "requiredList": ["x"], "excludedList": ["z"]}]})");
	// The second column's three lists are gathered in the record. The references below are their
	// places counted from 1: choice list 1, required list 2, excluded list 3. That leaves 0, the
	// default used below, to mean no reference.
	EXPECT_EQ(read->fParts->GetLists().size(), 3u);
	const VValueBag* view = ViewElement(read);
	const VValueBag* column = view ? view->GetNthElement("column", 2) : nullptr;
	if (!column) {
		ADD_FAILURE() << "no second column";
		return;
	}
	// The choice and required references sit with the column's display, the excluded one with its
	// enterability. A missing element gives 0 and fails the comparison instead of stopping the
	// test.
	const VValueBag* provider = column->GetUniqueElementByPath(VString("display/list_data_provider"));
	const VValueBag* entry = column->GetUniqueElement("enterability");
	EXPECT_EQ(provider ? provider->GetLongOrDefault("choice_list_ref", 0) : 0, 1);
	EXPECT_EQ(provider ? provider->GetLongOrDefault("required_list_ref", 0) : 0, 2);
	EXPECT_EQ(entry ? entry->GetLongOrDefault("excluded_list_ref", 0) : 0, 3);
	// The first column has none.
	const VValueBag* first = view->GetNthElement("column", 1)->GetUniqueElementByPath(VString("display/list_data_provider"));
	// The attribute itself has to be absent; a stored 0 would not do. The provider element may be
	// missing altogether.
	EXPECT_FALSE(first && first->AttributeExists("choice_list_ref"));
}

// A column's own lists are written back with it, in a form the reader takes again.
TEST(JSONObjectReaders, AListBoxColumnsOwnListsAreWrittenBackAndReadAgain)
{
	// The second pass reads what the first one wrote. A list lost in writing would therefore fail
	// the count of three lists at the top of that pass.
	std::string column = R"({"dataSource": "b", "choiceList": ["x", "y"], "requiredList": [{"text": "Low", "ref": 10}], "excludedList": ["bad", "worse"]})";
	for (int pass = 0; pass < 2; ++pass) {
		SCOPED_TRACE(pass);
		ReadRecord read(R"({"type": "listbox", "columns": [)" + column + "]}");
		ASSERT_EQ(read->fParts->GetLists().size(), 3u);
		const VValueBag* settings = ViewElement(read);
		if (!settings)
			return;
		VGridView view(nullptr, nullptr, 0);
		view.LoadFromBag(*settings);
		ASSERT_EQ(view.GetColumnCount(), 1);
		// The loaded view knows its lists by number only. They have to be resolved from the record
		// before the column is written, or there would be no items to write.
		view.ResolveDescriptionLists(read->fParts->GetLists());
		VRefPtr<VJSONObject> written(view.GetGridColumn(1)->WriteJSON(), false);
		EXPECT_FALSE(written->GetProperty(VString("choiceList")).IsUndefined());
		EXPECT_FALSE(written->GetProperty(VString("requiredList")).IsUndefined());
		// The excluded list is the form's own too, not a database list of its place's number.
		EXPECT_FALSE(written->GetProperty(VString("excludedList")).IsUndefined());
		VString text;
		ASSERT_EQ(VJSONValue(written.Get()).Stringify(text), VE_OK);
		// "Low" is in the required list and "worse" is the last item of the excluded one, so these
		// look for the contents of the lists and not just for their property names.
		EXPECT_NE(text.ToUTF8().find("Low"), std::string::npos);
		EXPECT_NE(text.ToUTF8().find("worse"), std::string::npos);
		column = text.ToUTF8();
	}
}

} // namespace
