// A form window's memorized geometry as a whole: the file's object built from the form and
// its window, the geometry taken back by the form context, and the file written and read.

#include "../descriptions/JSONFormTestSupport.h"

#include "database/access/BagKeys.h"
#include "forms/context/FormWindowGeometry.h"
#include "forms/context/FormWindowServices.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/VFormGeometry.h"
#include "forms/entry/saisierec.h"
#include "forms/records/FormRecords.h"
#include "widgets/painters/VI_Manager.h"

#include "platform/base/VFile.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VValueBag.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/WindowLayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

using namespace ulmo;

namespace {

// Two pages; "memorizeGeometry" is put in front by each case.
const char* const kWindowGeometryForm = R"("width": 300, "height": 200, "pages": [{"objects": {}},
	{"objects": {"memo": {"type": "input", "memorizeValue": true, "left": 10, "top": 10, "width": 100, "height": 20},
		"box": {"type": "rectangle", "left": 200, "top": 10, "width": 40, "height": 30}}},
	{"objects": {"second": {"type": "rectangle", "left": 5, "top": 5, "width": 10, "height": 10}}}]})";

// Each case runs on a form parsed from JSON text: Load builds the form, a context and an entry
// over that context, and the case makes its own window when it needs one. The window is not tied
// to the form unless a case calls SetWindow on the entry, so most cases pass both to the geometry
// functions.
class FormWindowGeometryTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
	}
	void TearDown() override
	{
		// The entry was built on a raw pointer to the context, so it goes first; the windows are
		// reset once neither is left, and VI_Manager, created before them all, goes last.
		fEntry.reset();
		fContext.reset();
		VWindowMgr::Get().Reset();
		VI_Manager::Destroy();
	}
	// May be called again within a case: every call replaces the form, the context and the entry,
	// so pointers and references taken from the earlier context no longer hold.
	void Load(bool inMemorize)
	{
		// The prefix opens the JSON object and the constant closes it, giving for example
		// {"memorizeGeometry": true, "width": 300, ...}.
		std::string text = std::string("{\"memorizeGeometry\": ") + (inMemorize ? "true, " : "false, ") + kWindowGeometryForm;
		fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(text.c_str()).Get()));
		fInfo.Adopt(fJSONForm->MakeFormInfo(0));
		ASSERT_TRUE(fInfo);
		// On a repeated Load the old entry still points to the old context, which the next line
		// destroys, so the entry has to go before it.
		fEntry.reset();
		fContext = std::make_unique<VFormContext>(nullptr, nullptr, nullptr, false);
		fEntry = std::make_unique<saisierec>(fContext.get());
		ASSERT_TRUE(fContext->LoadForm(*fInfo, VString(), true, false, 0));
	}
	VFormObject* Object(const char* inName) { return fContext->FindReferencedFormObject(VString(inName)); }
	// Refers into the current context's form record: needs a loaded form, and is to be fetched
	// again after another Load.
	FormHeaderRecord& Header() { return *GetFormHeader(fContext->GetFormRecord()); }

	VRefPtr<VJSONForm> fJSONForm;
	VRefPtr<VFormInfo> fInfo;
	std::unique_ptr<VFormContext> fContext;
	std::unique_ptr<saisierec> fEntry;
};

TEST_F(FormWindowGeometryTest, FileObjectHoldsTheWindowSizeRulesAndObjectsWhenMemorized)
{
	Load(true);
	// Frame and content are the same rectangle here, so the bounds expected below do not depend on
	// which of the two is saved.
	VWindow* window = VWindowMgr::Get().NewWindow(VRect::FromSize(40, 60, 500, 300), VRect::FromSize(40, 60, 500, 300), 0);
	ASSERT_NE(window, nullptr);
	VRefPtr<VJSONObject> file(BuildFormGeometryJSON(*fContext, window, false), false);
	GeometryRect bounds;
	ASSERT_TRUE(ReadGeometryBounds(*file, bounds));
	EXPECT_EQ(bounds, (GeometryRect{ 40, 60, 500, 300 }));
	EXPECT_EQ(file->GetProperty("geometryStamp").GetNumber(), 0) << "a form read from JSON";
	// The form's own designed width, 300, while the bounds above carry the window's 500: the two
	// sizes are stored independently.
	EXPECT_EQ(file->GetProperty("sizeX").GetNumber(), 300);
	EXPECT_TRUE(file->GetProperty("resizeX").IsBool());
	// The member is left out for a window that is not maximized, rather than written as false.
	EXPECT_TRUE(file->GetProperty("maximized").IsUndefined());
	EXPECT_EQ(file->GetProperty("page").GetNumber(), 1);
	VJSONObject* objects = file->GetProperty("objects").GetObject();
	ASSERT_NE(objects, nullptr);
	// "second" lies on page 2 while page 1 is the current one, so finding it shows that the
	// objects are not limited to the page on display.
	EXPECT_NE(objects->GetProperty("second").GetObject(), nullptr) << "every page's objects";

	// A form that does not memorize writes its objects only when forced.
	Load(false);
	// The same window serves again with the new context. Without memorizing, the objects and the
	// page are left out, but the window's bounds are still written.
	file = VRefPtr<VJSONObject>(BuildFormGeometryJSON(*fContext, window, false), false);
	EXPECT_TRUE(file->GetProperty("objects").IsUndefined());
	EXPECT_TRUE(file->GetProperty("page").IsUndefined());
	EXPECT_TRUE(file->GetProperty("bounds").IsObject());
	file = VRefPtr<VJSONObject>(BuildFormGeometryJSON(*fContext, window, true), false);
	EXPECT_TRUE(file->GetProperty("objects").IsObject());
}

TEST_F(FormWindowGeometryTest, ContextTakesSizeRulesPageAndObjects)
{
	struct PageCase {
		int fStored;
		int fShown;
	};
	// A page outside the form's opens page 1.
	for (const PageCase& page : { PageCase{ 2, 2 }, PageCase{ 0, 1 }, PageCase{ 3, 1 }, PageCase{ -4, 1 } }) {
		// A fresh form for each stored page, so that no page, size or hidden state left by the
		// previous pass can satisfy the checks.
		Load(true);
		std::string text = R"({"page": )" + std::to_string(page.fStored) + R"(, "sizeX": 444, "minX": 120, "resizeX": false,
			"objects": {"box": {"hidden": true, "bounds": {"left": 20, "top": 30, "width": 60, "height": 50}}}})";
		VRefPtr<VFormGeometry> geometry(new VFormGeometry, false);
		geometry->SetJSON(ParseObject(text.c_str()).Get());
		// The form is already loaded, so the geometry takes effect within this call: page, size
		// rules and objects are all checked without another load.
		fContext->SetGeometry(geometry.Get());
		EXPECT_EQ(fContext->GetGeometry(), geometry.Get());
		EXPECT_EQ(fContext->GetCurrentPage(), page.fShown) << page.fStored;
		EXPECT_EQ(Header().fFormWidth, 444);
		EXPECT_EQ(Header().fMinWidth, 120);
		EXPECT_NE(Header().fFixedWidth, 0) << "resizeX false: a fixed width";
		ASSERT_NE(Object("box"), nullptr);
		EXPECT_TRUE(Object("box")->IsHidden());
		// MacRect is given as top, left, bottom, right: left 20, top 30, width 60, height 50
		// become top 30, left 20, bottom 30 + 50 = 80 and right 20 + 60 = 80.
		EXPECT_EQ(Object("box")->GetRect(), (MacRect{ 30, 20, 80, 80 }));
		EXPECT_EQ(Object("memo")->GetRect(), Object("memo")->GetRecord()->fRect) << "no member: as designed";
	}
}

TEST_F(FormWindowGeometryTest, GeometrySetBeforeLoadingIsTakenWhenTheFormLoads)
{
	VRefPtr<VFormGeometry> geometry(new VFormGeometry, false);
	geometry->SetJSON(ParseObject(R"({"page": 2, "objects": {"second": {"bounds": {"left": 7, "top": 8, "width": 9, "height": 10}}}})").Get());
	// The steps of Load are written out here because the geometry has to be set between making the
	// context and loading the form.
	std::string text = std::string("{\"memorizeGeometry\": true, ") + kWindowGeometryForm;
	fJSONForm.Adopt(new VJSONForm(nullptr, nullptr, "Form", nullptr, ParseObject(text.c_str()).Get()));
	fInfo.Adopt(fJSONForm->MakeFormInfo(0));
	fContext = std::make_unique<VFormContext>(nullptr, nullptr, nullptr, false);
	fEntry = std::make_unique<saisierec>(fContext.get());
	// No form is loaded yet, so the context has to keep the geometry until LoadForm, which then
	// opens page 2 and moves "second".
	fContext->SetGeometry(geometry.Get());
	ASSERT_TRUE(fContext->LoadForm(*fInfo, VString(), true, false, 0));
	EXPECT_EQ(fContext->GetCurrentPage(), 2);
	// Top 8, left 7, bottom 8 + 10 = 18, right 7 + 9 = 16, in place of the designed 5, 5, 10, 10.
	EXPECT_EQ(Object("second")->GetRect(), (MacRect{ 8, 7, 18, 16 }));
}

TEST_F(FormWindowGeometryTest, SavedFileLoadsBackOnlyForItsStamp)
{
	Load(true);
	// The process id in the name keeps test runs going on at the same time out of each other's
	// folder.
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qz_window_geometry_" + std::to_string(getpid()));
	// "%2F" is plain text within the file name, not a separator, so two folders are missing at
	// this point: the temporary one and "[projectForm]".
	const std::filesystem::path path = folder / "[projectForm]" / "a%2Fb.json";
	VRefPtr<VFile> file(new VFile(VString(path.string().c_str())), false);
	VWindow* window = VWindowMgr::Get().NewWindow(VRect::FromSize(0, 0, 320, 240), VRect::FromSize(0, 0, 320, 240), 0);
	SaveFormGeometry(*fContext, window, false, nullptr); // nothing without a file
	// Looks for the folder rather than the file, so a save that only made the folders would be
	// noticed too.
	EXPECT_FALSE(std::filesystem::exists(folder));
	SaveFormGeometry(*fContext, window, false, file.Get());
	ASSERT_TRUE(std::filesystem::exists(path)) << "the folders are made";
	// Stamp 0 is what a form read from JSON writes as its geometryStamp, so the file is accepted.
	VRefPtr<VFormGeometry> geometry(LoadFormGeometryFile(file.Get(), 0), false);
	ASSERT_TRUE(geometry);
	GeometryRect bounds;
	// Starts as true so that the check below proves the call sets it to false when the file has no
	// "maximized" member.
	bool maximized = true;
	ASSERT_TRUE(geometry->ReadBoundsAndMaximized(bounds, &maximized, nullptr, nullptr, nullptr));
	EXPECT_EQ(bounds, (GeometryRect{ 0, 0, 320, 240 }));
	EXPECT_FALSE(maximized);
	EXPECT_NE(geometry->GetObjectJSON(VString("memo")), nullptr);
	// The file is still there and readable; only the stamp differs from the one written.
	EXPECT_EQ(LoadFormGeometryFile(file.Get(), 7), nullptr) << "another stamp restores nothing";
	// Cleans up and also prepares the last check, where the stamp matches but the file is gone.
	std::filesystem::remove_all(folder);
	EXPECT_EQ(LoadFormGeometryFile(file.Get(), 0), nullptr) << "no file";
}

// A geometry read from a form's file is taken only by that form: a context whose own file is
// another (here none) refuses it; a geometry made in memory goes to any form.
TEST_F(FormWindowGeometryTest, AFilesGeometryGoesOnlyToItsOwnForm)
{
	Load(true);
	const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qz_window_geometry_own_" + std::to_string(getpid()));
	VRefPtr<VFile> file(new VFile(VString((folder / "[projectForm]" / "Other.json").string().c_str())), false);
	VWindow* window = VWindowMgr::Get().NewWindow(VRect::FromSize(0, 0, 320, 240), VRect::FromSize(0, 0, 320, 240), 0);
	SaveFormGeometry(*fContext, window, false, file.Get());
	VRefPtr<VFormGeometry> read(LoadFormGeometryFile(file.Get(), 0), false);
	ASSERT_TRUE(read);
	VString path;
	file->GetPath(path);
	EXPECT_EQ(read->GetSourcePath(), path);
	const GeometryRect bounds{ 0, 0, 320, 240 };
	// The refusal comes from the source path alone: the same content is accepted below once it is
	// carried by a geometry without one.
	EXPECT_FALSE(AttachFormWindowGeometry(*fContext, read.Get(), *window, bounds));
	VRefPtr<VFormGeometry> made(new VFormGeometry, false);
	made->SetJSON(read->GetJSON());
	EXPECT_TRUE(AttachFormWindowGeometry(*fContext, made.Get(), *window, bounds));
	std::filesystem::remove_all(folder);
}

TEST_F(FormWindowGeometryTest, AMaximizedWindowSavesWhereItIsRestoredTo)
{
	Load(true);
	// Two screens side by side; the window below starts at x 1100 and so lies wholly on the
	// second, which begins at x 1000.
	VWindowMgr::Get().SetScreens({ VRect::FromSize(0, 0, 1000, 800), VRect::FromSize(1000, 0, 1200, 900) });
	// The content starts 22 below the frame's top (62 against 40) and is 22 less high, so the
	// expected bounds tell content from frame.
	VWindow* window = VWindowMgr::Get().NewWindow(VRect::FromSize(1100, 40, 500, 322), VRect::FromSize(1100, 62, 500, 300), 0);
	ASSERT_TRUE(MaximizeWindow(window));
	VRefPtr<VJSONObject> file(BuildFormGeometryJSON(*fContext, window, false), false);
	// The object was built while the screens were set, so clearing them does not change what is
	// read from it below.
	VWindowMgr::Get().SetScreens({});
	GeometryRect bounds;
	ASSERT_TRUE(ReadGeometryBounds(*file, bounds));
	EXPECT_EQ(bounds, (GeometryRect{ 1100, 62, 500, 300 })) << "the restored content, not the maximized one";
	EXPECT_EQ(file->GetProperty("maximized").GetBool(), true);
	// The top left corner of the second screen, not of the window before it was maximized.
	EXPECT_EQ(file->GetProperty("maximizedX").GetNumber(), 1000);
	EXPECT_EQ(file->GetProperty("maximizedY").GetNumber(), 0);
	GeometryRect screen;
	ASSERT_TRUE(ReadGeometryScreen(*file, screen));
	EXPECT_EQ(screen, (GeometryRect{ 1000, 0, 1200, 900 })) << "the screen it was maximized on";

	// Read back, the geometry says maximized at that point.
	VRefPtr<VFormGeometry> geometry(new VFormGeometry, false);
	geometry->SetJSON(file.Get());
	bool maximized = false;
	// Started at -1 because 0 is an expected answer: a y left unwritten would otherwise pass.
	int32_t x = -1, y = -1;
	ASSERT_TRUE(geometry->ReadBoundsAndMaximized(bounds, &maximized, &x, &y, nullptr));
	EXPECT_TRUE(maximized);
	EXPECT_EQ(x, 1000);
	EXPECT_EQ(y, 0);

	// Restored, it saves as it shows.
	ASSERT_TRUE(RestoreWindow(window));
	file = VRefPtr<VJSONObject>(BuildFormGeometryJSON(*fContext, window, false), false);
	EXPECT_TRUE(file->GetProperty("maximized").IsUndefined());
	EXPECT_TRUE(file->GetProperty("maximizedX").IsUndefined());
	EXPECT_TRUE(file->GetProperty("screen").IsUndefined());
}

TEST_F(FormWindowGeometryTest, TheRunningFormsLimitsAndItsMaximizedSize)
{
	Load(true);
	VWindowMgr::Get().SetScreens({ VRect::FromSize(0, 0, 1000, 800) });
	// The content, 300 by 200, matches the form's designed size; the frame adds 22 above it.
	VWindow* window = VWindowMgr::Get().NewWindow(VRect::FromSize(300, 278, 300, 222), VRect::FromSize(300, 300, 300, 200), 0);
	VRefPtr<VValueBag> limits(new VValueBag, false);
	EXPECT_FALSE(GetFormSizeLimits(window, limits.Get())) << "no form shown in it yet";
	// Ties the running form to the window; until then GetFormSizeLimits finds no form and answers
	// false.
	fEntry->SetWindow(window);
	fContext->SetWindowSize(300, 200);
	// Zero in both fixed fields lets the form be resized on both axes, so the minimum and maximum
	// set next are the limits that count.
	Header().fFixedWidth = 0;
	Header().fFixedHeight = 0;
	Header().fMinWidth = 100;
	Header().fMaxWidth = 600;
	Header().fMinHeight = 100;
	Header().fMaxHeight = 400;
	ASSERT_TRUE(GetFormSizeLimits(window, limits.Get()));
	EXPECT_EQ(GetBagLong(limits.Get(), kFormLimitMaxWidth), 600);
	EXPECT_EQ(GetBagLong(limits.Get(), kFormLimitMaxHeight), 400);
	EXPECT_GE(GetBagLong(limits.Get(), kFormLimitMinWidth), 100);
	EXPECT_TRUE(FitsFormSizeLimits(window, limits.Get()));

	// The form follows the window: its objects by their sizing, the window within the limits.
	ASSERT_TRUE(MaximizeWithinFormLimits(window, limits.Get()));
	EXPECT_TRUE(IsWindowMaximized(window));
	EXPECT_EQ(window->GetContentRect().GetWidth(), 600);
	EXPECT_EQ(window->GetContentRect().GetHeight(), 400);
	// The frame's centre was (300 + 150, 278 + 111) = (450, 389). With the new size of 600 by 400
	// + 22, it starts at 450 - 300 = 150 and 389 - 211 = 178.
	EXPECT_EQ(window->GetFrame(), VRect::FromSize(150, 178, 600, 422)) << "grown around its centre";
	EXPECT_TRUE(FitsFormSizeLimits(window, limits.Get()));

	ASSERT_TRUE(RestoreFormWindow(window));
	EXPECT_EQ(window->GetContentRect(), VRect::FromSize(300, 300, 300, 200));
	EXPECT_FALSE(IsWindowMaximized(window));

	// A fixed width limits the zoom to the form's width.
	Header().fFixedWidth = 1;
	// A new bag, so that no limit from the resizable form stays in it.
	limits = VRefPtr<VValueBag>(new VValueBag, false);
	ASSERT_TRUE(GetFormSizeLimits(window, limits.Get()));
	// The fixed width takes the place of the 600 still set as maximum in the header.
	EXPECT_EQ(GetBagLong(limits.Get(), kFormLimitMaxWidth), 300);
	ASSERT_TRUE(MaximizeWithinFormLimits(window, limits.Get()));
	// The width and x stay as they were; the height still grows to 400 + 22 around the centre at
	// 389, which gives the top of 178.
	EXPECT_EQ(window->GetFrame(), VRect::FromSize(300, 178, 300, 422));
	EXPECT_TRUE(IsWindowMaximized(window));
	ASSERT_TRUE(RestoreFormWindow(window));
	EXPECT_EQ(window->GetContentRect(), VRect::FromSize(300, 300, 300, 200));
	// Maximized without limits, the fixed axis takes the area (the resizable one stops at the
	// form's maximum); restoring brings back the width the form does not change by itself.
	ASSERT_TRUE(MaximizeWithinFormLimits(window, nullptr));
	// The width is the whole screen's 1000, the height the form's maximum of 400 plus 22, and the
	// frame starts at the screen's corner instead of keeping its centre.
	EXPECT_EQ(window->GetFrame(), VRect::FromSize(0, 0, 1000, 422));
	ASSERT_TRUE(RestoreFormWindow(window));
	EXPECT_EQ(window->GetContentRect(), VRect::FromSize(300, 300, 300, 200));
	// Unties the form while both the entry and the window still exist.
	fEntry->SetWindow(nullptr);
	VWindowMgr::Get().SetScreens({});
}

} // namespace
