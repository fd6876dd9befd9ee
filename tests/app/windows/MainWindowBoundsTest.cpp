// The application window's saved bounds: rectangles kept by name in a preferences level, and
// "main" in the open application's user preferences file, read when the window is placed.

#include "app/windows/WindowBoundsPreferences.h"
#include "app/windows/WindowPlacement.h"
#include "database/application/VQzDatabase_application.h"
#include "platform/base/VFile.h"
#include "platform/markup/VPreferences.h"
#include "platform/panes/VWindow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

// Checks that window rectangles survive a round trip through preferences and that the application
// window is placed from them. The first tests read and write named rectangles directly in a
// preferences object. The others make a database with its own preferences file the host, save a
// window's content rectangle as "main", and place another window from what the file then holds.
// With nothing saved a default placement is used instead. The host database and the screens are
// global, so the fixture clears them after each test.
VRect XYWH(double inX, double inY, double inW, double inH) { return VRect::FromSize(inX, inY, inW, inH); }

TEST(WindowBoundsPreference, RectanglesKeptByName)
{
	VRefPtr<VPreferences> preferences(new VPreferences, false);
	// Starts with a rectangle that is not empty, so the failed read below can be seen to leave it
	// alone.
	VRect rect = XYWH(1, 2, 3, 4);
	EXPECT_FALSE(ReadWindowBoundsPreference(*preferences, VString("main"), rect));
	EXPECT_EQ(rect, XYWH(1, 2, 3, 4)) << "untouched without a stored rectangle";

	WriteWindowBoundsPreference(*preferences, VString("main"), XYWH(100, 200, 640, 480));
	// Holds the maximized state and the two numbers that come back below as x and y. Negative
	// values have to survive the trip as well.
	const VWindowBoundsOptions options{ true, 7, -9 };
	WriteWindowBoundsPreference(*preferences, VString("other"), XYWH(-5, 0, 10, 20), &options);
	EXPECT_TRUE(preferences->IsChanged());
	// The start values differ from the expected false and 0, which proves that the read writes
	// them even for a rectangle stored without options.
	bool maximized = true;
	sLONG x = 1;
	sLONG y = 1;
	ASSERT_TRUE(ReadWindowBoundsPreference(*preferences, VString("main"), rect, &maximized, &x, &y));
	EXPECT_EQ(rect, XYWH(100, 200, 640, 480));
	EXPECT_FALSE(maximized);
	EXPECT_EQ(x, 0);
	ASSERT_TRUE(ReadWindowBoundsPreference(*preferences, VString("other"), rect, &maximized, &x, &y));
	EXPECT_EQ(rect, XYWH(-5, 0, 10, 20));
	EXPECT_TRUE(maximized);
	EXPECT_EQ(x, 7);
	EXPECT_EQ(y, -9);

	// Writing again replaces: one element per name.
	WriteWindowBoundsPreference(*preferences, VString("main"), XYWH(0, 0, 50, 60));
	ASSERT_TRUE(ReadWindowBoundsPreference(*preferences, VString("main"), rect));
	EXPECT_EQ(rect, XYWH(0, 0, 50, 60));
	// Three writes leave two elements, because the second "main" replaced the first and "other"
	// was not touched.
	EXPECT_EQ(preferences->GetBag()->GetUniqueElementByPath(VString("com.qz/window_bounds"))->GetElementsCount("window"), 2);
	EXPECT_FALSE(ReadWindowBoundsPreference(*preferences, VString("MAIN"), rect)) << "names compare exactly";
}

// Read from a file as a user left it: a rectangle without its size or with a word for a
// number is no rectangle.
TEST(WindowBoundsPreference, DamagedElementsReadAsNone)
{
	// The process number in the name keeps test runs that go on at the same time from sharing a
	// file.
	const fs::path file = fs::temp_directory_path() / ("qz-bounds-" + std::to_string(::getpid()) + ".xml");
	struct Case {
		const char* attributes;
		bool read;
	};
	const Case cases[] = {
		{ R"(left="10" top="20" width="300" height="200")", true },
		{ R"(left="10" top="20" width="300")", false },
		{ R"(left="10" top="20" width="0" height="200")", false },
		{ R"(left="10" top="twenty" width="300" height="200")", false },
		{ R"(left="10" top="20" width="-300" height="200")", false },
	};
	// A size has to be present, numeric and above 0: a width of 0 or -300 fails like an absent
	// height. The position has to be a number too, as "twenty" shows.
	for (const Case& c : cases) {
		// The stream is a temporary that closes at the end of this statement, so the text is in
		// the file before Load opens it.
		std::ofstream(file) << "<preferences><com.qz><window_bounds><window name=\"main\" " << c.attributes << "/></window_bounds></com.qz></preferences>";
		VRefPtr<VPreferences> preferences(new VPreferences, false);
		ASSERT_EQ(preferences->Load(file), VE_OK) << c.attributes;
		VRect rect;
		EXPECT_EQ(ReadWindowBoundsPreference(*preferences, VString("main"), rect), c.read) << c.attributes;
		if (c.read) {
			EXPECT_EQ(rect, XYWH(10, 20, 300, 200));
		}
	}
	fs::remove(file);
}

// An open application whose user preferences live in a file of the test's own.
class OpenApplicationBounds : public ::testing::Test {
protected:
	void SetUp() override
	{
		VWindowMgr::Get().SetScreens({ XYWH(0, 0, 1280, 800) });
		fFolder = fs::temp_directory_path() / ("qz-main-bounds-" + std::to_string(::getpid()));
		fs::create_directories(fFolder);
		fFile = fFolder / "preferences v15.QzPreferences";
		fDatabase = std::make_unique<VQzDatabase_application_impl>(nullptr, false, false);
		VRefPtr<VValueBag> bag(new VValueBag, false);
		// An unrelated entry that a later test looks for in the file, to show that saving bounds
		// keeps the other preferences.
		bag->SetString("kept", VString("yes"));
		VRefPtr<VFile> file(new VFile(VString(fFile.string().c_str())), false);
		fDatabase->GetSettingsLevels().SetUserPreferences(bag.Get(), file.Get());
		VQzDatabase::SetHostDatabase(fDatabase.get());
	}
	void TearDown() override
	{
		// The host is held as a plain pointer, so it is cleared before the database it points to
		// is destroyed.
		VQzDatabase::SetHostDatabase(nullptr);
		fDatabase = nullptr;
		VWindowMgr::Get().Reset();
		VWindowMgr::Get().SetScreens({});
		fs::remove_all(fFolder);
	}
	// A window whose content is 20 below its frame's top.
	static VWindow* NewWindow(const VRect& inFrame) { return VWindowMgr::Get().NewWindow(inFrame, { inFrame.fLeft, inFrame.fTop + 20, inFrame.fRight, inFrame.fBottom }, 2); }

	fs::path fFolder;
	fs::path fFile;
	std::unique_ptr<VQzDatabase_application_impl> fDatabase;
};

TEST_F(OpenApplicationBounds, AFirstStartPlacesTheDefault)
{
	// Filled beforehand so that the call has to empty it to report that nothing is saved.
	VRect saved = XYWH(1, 1, 1, 1);
	VQzWindowPlacement placement;
	GetMainWindowSavedBounds(saved, placement);
	EXPECT_TRUE(saved.IsEmpty());
	EXPECT_EQ(placement.GetHorizontalCode(), 0);
	EXPECT_EQ(placement.GetVerticalCode(), 0);
	EXPECT_EQ(placement.GetHorizontalOffset(), 40);
	float width = 0;
	float height = 0;
	ASSERT_TRUE(placement.GetWidth(width) && placement.GetHeight(height));
	EXPECT_EQ(width, 600);
	EXPECT_EQ(height, 450);

	VWindow* window = NewWindow(XYWH(500, 500, 200, 120));
	PlaceApplicationWindow(window);
	// The default size of 600 by 450 is the content's. The 20 at the top are added to the frame,
	// which becomes 470 high and starts at 40, with the content at 60.
	EXPECT_EQ(window->GetFrame(), XYWH(40, 40, 600, 470));
	EXPECT_EQ(window->GetContentRect(), XYWH(40, 60, 600, 450));
	// A null window must be accepted without effect.
	PlaceApplicationWindow(nullptr);
}

TEST_F(OpenApplicationBounds, SavedBoundsComeBackAtTheNextPlacing)
{
	VWindow* window = NewWindow(XYWH(100, 180, 640, 500));
	EXPECT_EQ(SaveMainWindowBounds(window), fDatabase.get());
	// The file holds the content rectangle beside what the preferences held.
	std::stringstream text;
	text << std::ifstream(fFile).rdbuf();
	EXPECT_NE(text.str().find("kept=\"yes\""), std::string::npos) << text.str();
	EXPECT_NE(text.str().find("name=\"main\""), std::string::npos) << text.str();

	VRect saved;
	VQzWindowPlacement placement;
	GetMainWindowSavedBounds(saved, placement);
	EXPECT_EQ(saved, XYWH(100, 200, 640, 480));
	float width = 0;
	EXPECT_FALSE(placement.GetWidth(width)) << "no default placement with saved bounds";

	VWindow* next = NewWindow(XYWH(0, 0, 300, 300));
	// The window starts at 300 by 300, so both its place and its size have to come from the saved
	// bounds.
	PlaceApplicationWindow(next);
	EXPECT_EQ(next->GetContentRect(), XYWH(100, 200, 640, 480));

	// Bounds a smaller screen cannot show are pulled back onto it, the size kept.
	VWindowMgr::Get().CloseWindow(window);
	// Starts at 2000 on a screen 1280 wide. Placing moves it left until its right edge meets the
	// screen's, at 1280 - 640 = 640, and leaves the top at 100.
	window = NewWindow(XYWH(2000, 100, 640, 500));
	SaveMainWindowBounds(window);
	PlaceApplicationWindow(next);
	EXPECT_EQ(next->GetFrame(), XYWH(1280 - 640, 100, 640, 500));

	// The file is read again each time: a change made outside is what the next placing sees.
	std::ofstream(fFile) << R"(<preferences><com.qz><window_bounds><window name="main" left="30" top="50" width="400" height="300"/></window_bounds></com.qz></preferences>)";
	PlaceApplicationWindow(next);
	EXPECT_EQ(next->GetContentRect(), XYWH(30, 50, 400, 300));
}

TEST_F(OpenApplicationBounds, NothingIsKeptWithoutAnOpenApplication)
{
	// The database still exists but is no longer the host, so saving finds no open application,
	// returns null and writes no file.
	VQzDatabase::SetHostDatabase(nullptr);
	VWindow* window = NewWindow(XYWH(100, 180, 640, 500));
	EXPECT_EQ(SaveMainWindowBounds(window), nullptr);
	EXPECT_FALSE(fs::exists(fFile));
	VQzDatabase::SetHostDatabase(fDatabase.get());
	// With a host the call returns the database even for a null window, so the return value does
	// not tell whether anything was stored.
	EXPECT_EQ(SaveMainWindowBounds(nullptr), fDatabase.get());
	EXPECT_FALSE(fs::exists(fFile)) << "the null window stores nothing";
}

} // namespace
