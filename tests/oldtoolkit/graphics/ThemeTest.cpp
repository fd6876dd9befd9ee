/*
 * Runs the theme wrappers, the theme class stack and the XP look against a fixture UxTheme.dll, or
 * with no library at all. The load result and the opened class handles are shared by the whole
 * process, so each test must forget them before and after. With the fixture in place, a test draws
 * a look part and then asks the library which class, part, state and rectangle reached it.
 * Unthemed drawing is seen in the call log of a recording DC instead.
 */
#include "oldtoolkit/graphics/CXPTheme.h"
#include "oldtoolkit/graphics/VPainter.h"

#include "platform/win/Modules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace oldulmo;

namespace {

// Each test starts without the visual styles library and ends without it.
class ThemeTest : public ::testing::Test {
protected:
	void SetUp() override { Forget(); }
	void TearDown() override { Forget(); }
	static void Forget()
	{
		// The class handles are closed while the library that gave them is still loaded; only then
		// is it unloaded and the search folder reset.
		CXPTheme::CloseThemeClasses();
		SetDllDirectoryA(nullptr);
		UnloadUxTheme();
	}
	// Loads the tests' own library on the next theme call.
	static void UseFixtureLibrary()
	{
		SetDllDirectoryA(QZ_UXTHEME_FIXTURE_DIR);
		// Drops a remembered load, successful or not; without this the new folder would not be
		// looked at.
		UnloadUxTheme();
	}
	// An entry of the fixture library, loaded by the theme calls (and kept by them).
	template<class F>
	static F Fixture(const char* inName)
	{
		// Has the theme calls load the library first. The LoadLibraryA below then only adds a
		// reference and FreeLibrary takes it away again, so the returned entry stays valid until
		// UnloadUxTheme.
		EXPECT_TRUE(IsUxThemeAvailable());
		HMODULE module = LoadLibraryA("UxTheme.dll");
		F entry = reinterpret_cast<F>(GetProcAddress(module, inName));
		FreeLibrary(module);
		return entry;
	}
	// Comparing this with GetTheme works only while the fixture gives the same handle each time a
	// class is opened.
	static HTHEME HandleOf(const char16_t* inClass) { return OpenThemeData(nullptr, inClass); }
};

} // namespace

TEST_F(ThemeTest, WithoutTheLibraryEveryWrapperAnswersItsFallbackAndTheLoadIsTriedOnce)
{
	CXPTheme theme;
	EXPECT_FALSE(IsAppThemed());
	EXPECT_FALSE(IsThemeActive());
	EXPECT_FALSE(IsUxThemeAvailable());
	// Answers true while nothing is loaded, unlike the availability checks above; it turns false
	// at the end of this test, once a library lacking the export is loaded.
	EXPECT_TRUE(HasDrawThemeBackgroundEx());
	EXPECT_EQ(theme.GetThemeSysColor(5), 0xFFFFFFu);
	EXPECT_EQ(theme.DrawThemeBackground(nullptr, 1, 1, nullptr, nullptr), kThemeFailed);
	SIZE size { 3, 4 };
	EXPECT_EQ(theme.GetThemePartSize(nullptr, 1, 1, nullptr, TS_DRAW, &size), kThemeFailed);
	// A failed call leaves the caller's size as it was.
	EXPECT_EQ(size.cx, 3);
	EXPECT_EQ(OpenThemeData(nullptr, u"BUTTON"), nullptr);
	EXPECT_EQ(GetThemeAppProperties(), 0u);

	// A refused begin pushes nothing, and an end without a begin must leave class 0 in place.
	EXPECT_FALSE(theme.BeginThemeClass(nullptr, 1));
	EXPECT_EQ(theme.GetClassIndex(), 0);
	theme.EndThemeClass();
	EXPECT_EQ(theme.GetClassIndex(), 0);

	// The library is there now, but the load was tried already.
	SetDllDirectoryA(QZ_UXTHEME_FIXTURE_DIR);
	EXPECT_FALSE(IsAppThemed());
	EXPECT_FALSE(IsUxThemeAvailable());
	// Unloading forgets the try.
	UnloadUxTheme();
	EXPECT_TRUE(IsAppThemed());
	EXPECT_TRUE(IsUxThemeAvailable());
	// The fixture's own colour, which tells a real call from the 0xFFFFFF fallback above.
	EXPECT_EQ(theme.GetThemeSysColor(5), 0x123456u);
	EXPECT_FALSE(HasDrawThemeBackgroundEx()) << "the library does not export it";
}

TEST_F(ThemeTest, NestedClassesComeBackToTheOuterOne)
{
	UseFixtureLibrary();
	CXPTheme theme;
	ASSERT_TRUE(theme.BeginThemeClass(nullptr, 1));
	EXPECT_EQ(theme.GetClassIndex(), 1);
	EXPECT_EQ(theme.GetTheme(), HandleOf(u"BUTTON"));
	ASSERT_TRUE(theme.BeginThemeClass(nullptr, 8));
	EXPECT_EQ(theme.GetClassIndex(), 8);
	EXPECT_EQ(theme.GetTheme(), HandleOf(u"EDIT"));
	// Ending the inner class restores both the index and the handle of the outer one.
	theme.EndThemeClass();
	EXPECT_EQ(theme.GetClassIndex(), 1);
	EXPECT_EQ(theme.GetTheme(), HandleOf(u"BUTTON"));
	theme.EndThemeClass();
	EXPECT_EQ(theme.GetClassIndex(), 0);
	EXPECT_EQ(theme.GetTheme(), nullptr);
	// An empty stack brings class 0 back again.
	theme.EndThemeClass();
	EXPECT_EQ(theme.GetClassIndex(), 0);

	// Past the table, and the entry without a name: refused, nothing pushed.
	ASSERT_TRUE(theme.BeginThemeClass(nullptr, 3));
	EXPECT_FALSE(theme.BeginThemeClass(nullptr, 20));
	EXPECT_FALSE(theme.BeginThemeClass(nullptr, 19));
	EXPECT_FALSE(theme.BeginThemeClass(nullptr, -1));
	EXPECT_EQ(theme.GetClassIndex(), 3);
	// A single end gets back to class 0, which shows that the three refused begins left nothing on
	// the stack.
	theme.EndThemeClass();
	EXPECT_EQ(theme.GetClassIndex(), 0);
}

TEST_F(ThemeTest, DestroyingAThemeClosesTheSharedHandlesAndTheNextBeginReopensThem)
{
	UseFixtureLibrary();
	CXPTheme kept;
	const auto closes = Fixture<int32_t (*)()>("FixtureCloseCount");
	ASSERT_NE(closes, nullptr);
	ASSERT_TRUE(kept.BeginThemeClass(nullptr, 1));
	kept.EndThemeClass();
	ASSERT_TRUE(kept.BeginThemeClass(nullptr, 9));
	kept.EndThemeClass();
	// Read after both classes have ended, so the difference below counts only what destroying the
	// other object closes.
	const int32_t before = closes();
	{
		// This object begins just class 1, yet its destructor also closes the handle that kept
		// opened for class 9, because the handles are shared.
		CXPTheme other;
		ASSERT_TRUE(other.BeginThemeClass(nullptr, 1));
		other.EndThemeClass();
	}
	EXPECT_EQ(closes() - before, 2) << "BUTTON and COMBOBOX, opened once for both objects";
	// The object that lives on must not use its closed handle: beginning the class opens it again.
	ASSERT_TRUE(kept.BeginThemeClass(nullptr, 9));
	EXPECT_EQ(kept.GetTheme(), HandleOf(u"COMBOBOX"));
	kept.EndThemeClass();
}

TEST_F(ThemeTest, TheXPLookDrawsThemedPartsWhileThemedAndTheClassicOnesOtherwise)
{
	// Each row gives a look part and state, then the theme class, part and state that must reach
	// the library. The last two rows differ only in whether an extra is passed, which moves the
	// tree glyph from state 1 to 2.
	const struct {
		int32_t part, state;
		const char16_t* themeClass;
		int32_t themePart, themeState;
		bool open;
	} kCases[] = {
		{ 4, kPartDisabled, u"EDIT", 1, 4, false },
		{ 9, kPartPressed, u"BUTTON", 1, 3, false },
		{ 9, 4, u"BUTTON", 1, 2, false },
		{ 10, -98, u"TOOLBAR", 1, 2, false },
		{ 10, 1, u"TOOLBAR", 1, 5, false },
		{ 12, 1, u"BUTTON", 2, 5, false },
		{ 12, kPartMixed, u"BUTTON", 2, 1, false },
		{ 13, kPartPressedMixed, u"BUTTON", 3, 11, false },
		{ 13, kPartDisabledMixed, u"BUTTON", 3, 12, false },
		{ 14, 0, u"Rebar", 2, 1, false },
		{ 15, 0, u"TOOLBAR", 6, 1, false },
		{ 30, kPartDisabled, u"COMBOBOX", 1, 4, false },
		{ 40, 3, u"HEADER", 1, 2, false },
		{ 45, 0, u"TREEVIEW", 2, 1, false },
		{ 45, 0, u"TREEVIEW", 2, 2, true },
	};
	HDC dc = CreateRecordingDC(200, 100);
	{
		// The inner scope ends the painter before its DC is deleted.
		VScreenPainter painter(dc);
		painter.SetLook(6);
		const VLookPartExtra open;
		// Not themed: the classic drawing, the part's rectangle filled or framed.
		const size_t from = GetCallLog(dc).size();
		// Has to run before the fixture is set up, since from then on the same part is drawn by
		// the theme.
		painter.DrawLookPart(10, 0, VRect(0, 0, 40, 20));
		EXPECT_GT(GetCallLog(dc).size(), from);

		UseFixtureLibrary();
		ASSERT_TRUE(IsAppThemed());
		const auto draws = Fixture<int32_t (*)()>("FixtureDrawCount");
		const auto last = Fixture<void (*)(intptr_t*, int32_t*, int32_t*)>("FixtureLastDrawn");
		ASSERT_NE(draws, nullptr);
		ASSERT_NE(last, nullptr);
		for (const auto& c : kCases) {
			const std::string name = "part " + std::to_string(c.part) + " state " + std::to_string(c.state);
			const int32_t before = draws();
			EXPECT_TRUE(painter.DrawLookPart(c.part, c.state, VRect(10, 10, 30, 16), nullptr, c.open ? &open : nullptr)) << name;
			// Exactly one theme draw for a part, so the last one drawn, read below, belongs to
			// this row.
			EXPECT_EQ(draws() - before, 1) << name;
			intptr_t theme;
			int32_t part, state;
			last(&theme, &part, &state);
			EXPECT_EQ(reinterpret_cast<HTHEME>(theme), HandleOf(c.themeClass)) << name;
			EXPECT_EQ(part, c.themePart) << name;
			EXPECT_EQ(state, c.themeState) << name;
		}
		// A part the XP look does not theme is the classic one.
		const int32_t before = draws();
		painter.DrawLookPart(0, 0, VRect(0, 0, 40, 20));
		EXPECT_EQ(draws(), before);
		// Themed metrics: the tree glyph's drawing size, read from the theme.
		EXPECT_EQ(GetLookHandler(6).GetMetric(13), 7);
		EXPECT_EQ(GetLookHandler(6).GetMetric(14), 11);
		EXPECT_EQ(GetLookHandler(6).GetMetric(12), 20);
	}
	DeleteDC(dc);
}

TEST_F(ThemeTest, AThemedScrollBarPlacesItsThumbByItsRange)
{
	// The fixture fills this struct through a pointer, so its fields must keep the order and size
	// the library writes.
	struct Rect {
		int32_t left, top, right, bottom;
	};
	struct Drawn {
		int32_t part, state;
		Rect rect;
	};
	// Pieces are listed in drawing order, with the thumb and then its grip last so that they lie
	// on top. For the halfway case the thumb is 168 * 100 / (100 + 100) = 84 long; the other 84
	// are split in two, so it starts at 16 + 42 = 58 and ends at 142.
	const struct {
		const char* name;
		int32_t state, width, height;
		VLookPartExtra bar;
		std::vector<Drawn> drawn;
	} kCases[] = {
		// 200 x 16: arrows of 16, a track of 168; page 0 gives the least thumb, 16, at the start.
		{ "at the start", 0, 200, 16, { 0, 10, 110, 10, 0, 0 },
			{ { 6, 1, { 0, 0, 200, 16 } }, { 1, 9, { 0, 0, 16, 16 } }, { 1, 13, { 184, 0, 200, 16 } }, { 5, 1, { 32, 0, 184, 16 } }, { 2, 1, { 16, 0, 32, 16 } }, { 8, 1, { 18, 0, 29, 16 } } } },
		// Half the range with a page of 100 over a range of 100: a thumb of 84, halfway along the rest.
		{ "halfway, pressed thumb", kPartPressed, 200, 16, { 0, 0, 100, 50, 100, 5 },
			{ { 6, 1, { 0, 0, 200, 16 } }, { 1, 9, { 0, 0, 16, 16 } }, { 1, 13, { 184, 0, 200, 16 } }, { 4, 1, { 16, 0, 58, 16 } }, { 5, 1, { 142, 0, 184, 16 } }, { 2, 3, { 58, 0, 142, 16 } }, { 8, 1, { 94, 0, 105, 16 } } } },
		// Vertical, and a range below 1: disabled arrows, no thumb.
		{ "vertical, no range", 0, 16, 100, { 0, 5, 5, 5, 0, 0 },
			{ { 4, 1, { 0, 0, 16, 100 } }, { 1, 4, { 0, 0, 16, 16 } }, { 1, 8, { 0, 84, 16, 100 } } } },
	};
	UseFixtureLibrary();
	const auto drawn = Fixture<int (*)(int32_t, intptr_t*, int32_t*, int32_t*, Rect*)>("FixtureDrawn");
	const auto count = Fixture<int32_t (*)()>("FixtureDrawCount");
	ASSERT_NE(drawn, nullptr);
	HDC dc = CreateRecordingDC(300, 200);
	{
		VScreenPainter painter(dc);
		painter.SetLook(6);
		for (const auto& c : kCases) {
			// The fixture's record keeps growing across the cases, so piece i of this case is
			// found at from + i.
			const int32_t from = count();
			painter.DrawLookPart(36, c.state, VRect(0, 0, c.width, c.height), nullptr, &c.bar);
			// Stops here on a different number of pieces, as the loop below would otherwise ask
			// for draws that were not made.
			ASSERT_EQ(count() - from, int32_t(c.drawn.size())) << c.name;
			for (size_t i = 0; i < c.drawn.size(); ++i) {
				intptr_t theme;
				Drawn got {};
				ASSERT_TRUE(drawn(from + int32_t(i), &theme, &got.part, &got.state, &got.rect));
				const Drawn& want = c.drawn[i];
				EXPECT_EQ(reinterpret_cast<HTHEME>(theme), HandleOf(u"SCROLLBAR")) << c.name << " " << i;
				EXPECT_EQ(got.part, want.part) << c.name << " " << i;
				EXPECT_EQ(got.state, want.state) << c.name << " " << i;
				EXPECT_EQ(got.rect.left, want.rect.left) << c.name << " " << i;
				EXPECT_EQ(got.rect.top, want.rect.top) << c.name << " " << i;
				EXPECT_EQ(got.rect.right, want.rect.right) << c.name << " " << i;
				EXPECT_EQ(got.rect.bottom, want.rect.bottom) << c.name << " " << i;
			}
		}
	}
	DeleteDC(dc);
}
