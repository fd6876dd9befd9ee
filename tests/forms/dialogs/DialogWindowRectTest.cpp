// A dialog's stored window bounds: read for the form as it is now (its stamp), a fixed width or
// height kept from the form, the geometry handed on only when the record asks and, saved
// maximized, only while the window area is the one it was maximized in; a dialog reads its
// form's bounds for the form as it loads now, and a window placed at them is brought back onto
// the screen when they lie outside it.

#include "../../database/application/DatabaseObjectFixture.h"
#include "../descriptions/JSONFormTestSupport.h"

#include "app/win32/ShellTraps.h"
#include "app/windows/FormWindows.h"
#include "app/windows/WindowPlacement.h"
#include "database/application/FormGeometryFile.h"
#include "forms/context/FormWindowServices.h"
#include "forms/context/VFormContext.h"
#include "forms/descriptions/JSONObjectReaders.h"
#include "forms/dialogs/DialQzRec.h"
#include "forms/dialogs/DialogWindowRect.h"
#include "forms/dialogs/VQzDialog.h"
#include "forms/records/FormRecords.h"
#include "platform/base/VFile.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VProcess.h"
#include "platform/panes/VWindow.h"
#include "runtime/windows/WindowLayer.h"
#include "widgets/painters/VI_Manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

class DialogProcess : public VProcess {
public:
	// The folder name is set in the constructor, so it is in place as soon as SetUp makes the
	// process and before a test asks for a geometry file.
	DialogProcess() { SetProductFolderName(VString("qz")); }
};

class DialogWindowRectTest : public dbotest::StructureFixture {
protected:
	void SetUp() override
	{
		// The value is copied into a string before setenv runs, because the pointer from getenv
		// may no longer be valid afterwards. The flag keeps an unset variable apart from one set
		// to empty text, so TearDown can put back either state.
		const char* saved = std::getenv("XDG_CONFIG_HOME");
		fHadConfig = saved != nullptr;
		fSavedConfig = saved ? saved : "";
		setenv("XDG_CONFIG_HOME", fFolder.Path("config").c_str(), 1);
		fProcess = std::make_unique<DialogProcess>();
		dbotest::StructureFixture::SetUp();
		fDatabase->SetStructureFilePath(VString(Path().c_str()));
		RegisterJSONFormObjectReaders();
		VI_Manager::Create();
		// Sized by what it shows: 210 by 30.
		VRefPtr<VJSONForm> form(new VJSONForm(nullptr, nullptr, "Where", nullptr, ParseObject(R"({"pages": [{"objects": {
			"bOK": {"type": "button", "text": "OK", "left": 150, "top": 10, "width": 60, "height": 20}}}]})").Get()), false);
		VRefPtr<VFormInfo> info(form->MakeFormInfo(0), false);
		// A failed assertion here ends SetUp and skips the test body, but TearDown still runs, so
		// the members it resets may be null.
		ASSERT_TRUE(info && fForm.LoadForm(*info, VString(), true, false, 0));
		fForm.SetCurrentPage(1);
		fRecord = std::make_unique<DialQzRec>(fDatabase.get(), nullptr);
		fRecord->SetForm(*info, VString("Where"));
		// The header belongs to the form record inside fForm and is only borrowed here, so it is
		// good only while that form stays loaded. Tests write stamps and fixed sides through it,
		// and ComputeStoredDialogRect sees them because it is handed the same fForm.
		fHeader = GetFormHeader(fForm.GetFormRecord());
		ASSERT_TRUE(fHeader);
		fHeader->fGeometryStamp = 77;
	}
	void TearDown() override
	{
		// The record was built on a raw pointer to the fixture's database, so it goes before the
		// base class tears down.
		fRecord.reset();
		dbotest::StructureFixture::TearDown();
		fProcess.reset();
		if (fHadConfig)
			setenv("XDG_CONFIG_HOME", fSavedConfig.c_str(), 1);
		else
			unsetenv("XDG_CONFIG_HOME");
	}

	// Writes the geometry under the name the records are given in SetForm, which is how they find
	// it. A later call replaces what an earlier one stored. A failed assertion leaves only this
	// helper, and the calling test carries on.
	void Store(const std::string& inGeometry)
	{
		VRefPtr<VFile> file(GetFormGeometryFile(fDatabase.get(), 0, VString("Where")), false);
		ASSERT_TRUE(file);
		ASSERT_TRUE(SaveFormGeometry(ParseObject(inGeometry).Get(), file.Get()));
	}

	std::unique_ptr<DialogProcess> fProcess;
	std::string fSavedConfig;
	bool fHadConfig = false;
	VFormContext fForm{ nullptr, nullptr, nullptr, false };
	std::unique_ptr<DialQzRec> fRecord;
	FormHeaderRecord* fHeader = nullptr;
};

// The stamp matches the 77 that SetUp writes into the header, so these bounds count as saved for
// the current form.
constexpr const char* kStoredBounds = R"({"geometryStamp": 77, "bounds": {"left": 40, "top": 50, "width": 500, "height": 300}})";

} // namespace

TEST_F(DialogWindowRectTest, NothingStoredOrAnotherStampGivesNothing)
{
	VStoredDialogRect stored;
	EXPECT_FALSE(HasStoredDialogGeometry(*fRecord));
	EXPECT_FALSE(ComputeStoredDialogRect(*fRecord, fForm, stored)) << "no file";
	Store(R"({"geometryStamp": 76, "bounds": {"left": 40, "top": 50, "width": 500, "height": 300}})");
	// This check only asks whether something is stored: it is true for stamp 76, though the next
	// call turns the same file down against the header's 77.
	EXPECT_TRUE(HasStoredDialogGeometry(*fRecord));
	EXPECT_FALSE(ComputeStoredDialogRect(*fRecord, fForm, stored)) << "saved for the form as it was";
	Store(R"({"geometryStamp": 77})");
	EXPECT_FALSE(ComputeStoredDialogRect(*fRecord, fForm, stored)) << "no bounds";
}

TEST_F(DialogWindowRectTest, AFixedSideKeepsTheFormsOwnSize)
{
	Store(kStoredBounds);
	struct Case {
		uint8_t fFixedWidth, fFixedHeight;
		GeometryRect fRect;
	};
	// The form's own size comes from its one button: right edge 150 + 60 = 210, bottom edge 10 +
	// 20 = 30. A fixed width thus turns 500 into 210 and a fixed height turns 300 into 30, while
	// left 40 and top 50 come from the file in all four cases.
	for (const Case& c : { Case{ 0, 0, { 40, 50, 500, 300 } }, Case{ 1, 0, { 40, 50, 210, 300 } }, Case{ 0, 1, { 40, 50, 500, 30 } }, Case{ 1, 1, { 40, 50, 210, 30 } } }) {
		fHeader->fFixedWidth = c.fFixedWidth;
		fHeader->fFixedHeight = c.fFixedHeight;
		VStoredDialogRect stored;
		ASSERT_TRUE(ComputeStoredDialogRect(*fRecord, fForm, stored));
		EXPECT_EQ(stored.fRect, c.fRect) << int(c.fFixedWidth) << int(c.fFixedHeight);
		EXPECT_FALSE(stored.fMaximized);
	}
}

TEST_F(DialogWindowRectTest, TheGeometryGoesToTheFormOnlyWhenTheRecordAsks)
{
	Store(kStoredBounds);
	VStoredDialogRect stored;
	ASSERT_TRUE(ComputeStoredDialogRect(*fRecord, fForm, stored));
	EXPECT_FALSE(stored.fGeometry);
	// The file and the form stay the same between the two calls, so the option alone accounts for
	// the geometry now being handed on.
	fRecord->SetGeometryOption(1);
	ASSERT_TRUE(ComputeStoredDialogRect(*fRecord, fForm, stored));
	EXPECT_TRUE(stored.fGeometry);
}

TEST_F(DialogWindowRectTest, AMaximizedGeometryFromAnotherAreaKeepsOnlyItsRectangle)
{
	fRecord->SetGeometryOption(1);
	Store(R"({"geometryStamp": 77, "bounds": {"left": 40, "top": 50, "width": 500, "height": 300},
		"maximized": true, "maximizedX": 3, "maximizedY": 4, "screen": {"left": 0, "top": 0, "width": 7, "height": 9}})");
	VStoredDialogRect stored;
	ASSERT_TRUE(ComputeStoredDialogRect(*fRecord, fForm, stored));
	EXPECT_TRUE(stored.fMaximized);
	EXPECT_EQ(stored.fMaximizedX, 3);
	EXPECT_EQ(stored.fMaximizedY, 4);
	EXPECT_EQ(stored.fRect, (GeometryRect{ 40, 50, 500, 300 }));
	EXPECT_FALSE(stored.fGeometry) << "maximized in a 7 by 9 area that no screen has";

	// The area is asked for at run time, since the stored screen has to equal the real one for the
	// geometry to be passed on.
	VRect area;
	ASSERT_TRUE(GetAvailableWindowArea(0, area));
	// The casts to int make to_string write whole numbers, where a floating-point value would be
	// written with six decimals.
	Store(R"({"geometryStamp": 77, "bounds": {"left": 40, "top": 50, "width": 500, "height": 300}, "maximized": true, "screen": {"left": )" + std::to_string(int(area.fLeft)) + R"(, "top": )" + std::to_string(int(area.fTop)) + R"(, "width": )" + std::to_string(int(area.GetWidth())) + R"(, "height": )" + std::to_string(int(area.GetHeight())) + "}}");
	ASSERT_TRUE(ComputeStoredDialogRect(*fRecord, fForm, stored));
	EXPECT_TRUE(stored.fGeometry) << "maximized in the first screen's area";
}

TEST_F(DialogWindowRectTest, ADialogReadsTheBoundsStoredForItsFormAsItLoadsNow)
{
	// The dialog gets a record of its own, since fRecord stays with the fixture, which resets it
	// in TearDown.
	auto* record = new DialQzRec(fDatabase.get(), nullptr);
	record->SetForm(fRecord->GetForm(), VString("Where"));
	VRefPtr<VQzDialog> dialog(new VQzDialog(record, nullptr), false);
	VStoredDialogRect stored;
	EXPECT_FALSE(dialog->ReadWindowGeometry(stored)) << "no file";
	// The dialog loads the form itself, so the 77 written into fForm is no guide here. A fresh
	// load gives the stamp it will compare with, and stamp + 1 then stands for a different state
	// of the form.
	VFormContext fresh(nullptr, nullptr, nullptr, false);
	ASSERT_TRUE(fresh.LoadForm(fRecord->GetForm(), VString(), true, false, 0));
	const int32_t stamp = GetFormHeader(fresh.GetFormRecord())->fGeometryStamp;
	auto bounds = [](int32_t inStamp) { return R"({"geometryStamp": )" + std::to_string(inStamp) + R"(, "bounds": {"left": 40, "top": 50, "width": 500, "height": 300}})"; };
	Store(bounds(stamp + 1));
	EXPECT_FALSE(dialog->ReadWindowGeometry(stored)) << "stored for another state of the form";
	Store(bounds(stamp));
	ASSERT_TRUE(dialog->ReadWindowGeometry(stored));
	EXPECT_EQ(stored.fRect, (GeometryRect{ 40, 50, 500, 300 }));
	EXPECT_FALSE(stored.fMaximized);
}

// Bounds saved on a screen that is gone or was larger: the window is pulled back as a new
// window is fitted (moved, not resized); bounds on the screen stay as they are.
TEST_F(DialogWindowRectTest, AWindowAtBoundsOffTheScreenIsPulledBackOnIt)
{
	VWindowMgr::Get().SetScreens({ VRect::FromSize(0, 0, 1280, 1024) });
	InstallShellTraps();
	VFormWindowOpener opener;
	// Declared after the opener, so it is destroyed first and the slot does not outlast the object
	// it points to.
	StServiceInstaller<IFormWindowOpener> installed(FormWindowOpenerSlot(), &opener);
	// The form as the record loads it, for the stamp its bounds are saved with.
	VFormContext loaded(fDatabase.get(), nullptr, nullptr, false);
	ASSERT_TRUE(loaded.LoadForm(fRecord->GetForm(), VString(), true, false, 0));
	const FormHeaderRecord* header = GetFormHeader(loaded.GetFormRecord());
	ASSERT_TRUE(header);
	const std::string stamp = std::to_string(header->fGeometryStamp);
	// The frame's right and bottom edges, a pixel of border past the content.
	struct Case {
		int fLeft, fTop;
		double fRight, fBottom;
	};
	// On the screen, the edges are 40 + 500 + 1 = 541 and 50 + 300 + 1 = 351. With left 4000 the
	// right edge is pulled back to 1280 and the bottom stays 351; with top 3000 the bottom edge is
	// pulled back to 1024 and the right stays 541.
	for (const Case& c : { Case{ 40, 50, 541, 351 }, Case{ 4000, 50, 1280, 351 }, Case{ 40, 3000, 541, 1024 } }) {
		SCOPED_TRACE(std::to_string(c.fLeft) + "," + std::to_string(c.fTop));
		Store(R"({"geometryStamp": )" + stamp + R"(, "bounds": {"left": )" + std::to_string(c.fLeft) + R"(, "top": )" + std::to_string(c.fTop) + R"(, "width": 500, "height": 300}})");
		VWindow* window = nullptr;
		// The window opens 100 wide, so the content width of 500 checked below can only come from
		// the stored bounds.
		ASSERT_TRUE(NewFormWindow(window, MacRect{ 100, 100, 200, 200 }, VString("Where"), 8, 0, nullptr, 0, 8));
		fRecord->PlaceAtStoredRect(*window);
		VRect frame;
		ASSERT_TRUE(GetWindowFrameRectGlobal(window, frame));
		EXPECT_EQ(frame.fRight, c.fRight);
		EXPECT_EQ(frame.fBottom, c.fBottom);
		EXPECT_EQ(window->GetContentRect().GetWidth(), 500) << "moved, not resized";
		CloseWindow(window);
	}
	RemoveShellTraps();
	// The window manager is shared by the whole process, so the 1280 by 1024 screen is taken out
	// again before other tests run.
	VWindowMgr::Get().SetScreens({});
}
