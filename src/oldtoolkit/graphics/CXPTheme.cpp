/*
 * Lets callers use the UxTheme functions whether or not the library can be loaded: each name is
 * looked up at its first call and replaced by a fallback if it is missing. A CXPTheme object
 * carries a current theme handle and passes it to these functions. BeginThemeClass takes the
 * handle from a table shared by all objects, opening it on first need, and remembers the previous
 * class index on a stack; EndThemeClass goes back to that index. Unloading the library clears
 * every looked-up entry, so the next call starts over.
 */
#include "oldtoolkit/graphics/CXPTheme.h"

#include "platform/win/Modules.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

HMODULE sModule = nullptr;
// Keeps a failed load from being tried again at each call; UnloadUxTheme resets it.
bool sLoadTried = false;

// Every function's cached entry, cleared when the library is unloaded.
std::vector<void**>& CachedEntries()
{
	// Built on first use, so it exists when the ThemeFunction objects below register themselves
	// during start-up.
	static std::vector<void**> sEntries;
	return sEntries;
}

HMODULE ThemeModule()
{
	if (!sModule && !sLoadTried) {
		sLoadTried = true;
		sModule = LoadLibraryA("UxTheme.dll");
	}
	return sModule;
}

// A UxTheme function looked up by name on its first call, its fallback when the library or the
// entry is missing; the answer is kept while it is not empty.
template<class F>
class ThemeFunction {
public:
	ThemeFunction(const char* inName, F inFallback)
		: fName(inName)
		, fFallback(inFallback)
	{
		// The address of fEntry is kept for good, so an object of this class has to stay where it
		// is for as long as the list is used.
		CachedEntries().push_back(reinterpret_cast<void**>(&fEntry));
	}
	F operator()()
	{
		if (!fEntry) {
			// ThemeModule has to run first, as it is what fills sModule.
			FARPROC entry = ThemeModule() ? GetProcAddress(sModule, fName) : nullptr;
			// The fallback is kept just like a real entry, so a missing name is not looked up
			// again until the library is unloaded.
			fEntry = entry ? reinterpret_cast<F>(entry) : fFallback;
		}
		return fEntry;
	}
	// Asks the library itself, because fEntry does not tell a real entry from the fallback.
	bool IsExported() { return ThemeModule() && GetProcAddress(sModule, fName); }

private:
	const char* fName;
	F fFallback;
	F fEntry = nullptr;
};


using HR = HRESULT;

// The casts in the fallbacks matter: a lambda converts to the function pointer only if its return
// type matches exactly.
ThemeFunction<BOOL (*)()> sIsAppThemed("IsAppThemed", [] { return BOOL(0); });
ThemeFunction<BOOL (*)()> sIsThemeActive("IsThemeActive", [] { return BOOL(0); });
// The null handle makes BeginThemeClass answer false, which tells its caller that there is no
// theme to draw with.
ThemeFunction<HTHEME (*)(HWND, const char16_t*)> sOpenThemeData("OpenThemeData", [](HWND, const char16_t*) { return HTHEME(nullptr); });
ThemeFunction<HR (*)(HTHEME)> sCloseThemeData("CloseThemeData", [](HTHEME) { return kThemeFailed; });
ThemeFunction<HTHEME (*)(HWND)> sGetWindowTheme("GetWindowTheme", [](HWND) { return HTHEME(nullptr); });
ThemeFunction<HR (*)(HWND, const char16_t*, const char16_t*)> sSetWindowTheme("SetWindowTheme", [](HWND, const char16_t*, const char16_t*) { return kThemeFailed; });
ThemeFunction<DWORD (*)()> sGetThemeAppProperties("GetThemeAppProperties", [] { return DWORD(0); });
ThemeFunction<void (*)(DWORD)> sSetThemeAppProperties("SetThemeAppProperties", [](DWORD) {});
ThemeFunction<HR (*)(BOOL)> sEnableTheming("EnableTheming", [](BOOL) { return kThemeFailed; });
ThemeFunction<HR (*)(HTHEME, HDC, int32_t, int32_t, const RECT*, const RECT*)> sDrawThemeBackground("DrawThemeBackground", [](HTHEME, HDC, int32_t, int32_t, const RECT*, const RECT*) { return kThemeFailed; });
ThemeFunction<HR (*)(HTHEME, HDC, int32_t, int32_t, const RECT*, const void*)> sDrawThemeBackgroundEx("DrawThemeBackgroundEx", [](HTHEME, HDC, int32_t, int32_t, const RECT*, const void*) { return kThemeFailed; });
// Here and in the others with an out parameter the fallback fails without writing to it, so the
// result has to be checked before the value is read.
ThemeFunction<HR (*)(HTHEME, HDC, int32_t, int32_t, const RECT*, UINT, UINT, RECT*)> sDrawThemeEdge("DrawThemeEdge", [](HTHEME, HDC, int32_t, int32_t, const RECT*, UINT, UINT, RECT*) { return kThemeFailed; });
ThemeFunction<HR (*)(HTHEME, HDC, int32_t, int32_t, const char16_t*, int32_t, DWORD, DWORD, const RECT*)> sDrawThemeText("DrawThemeText", [](HTHEME, HDC, int32_t, int32_t, const char16_t*, int32_t, DWORD, DWORD, const RECT*) { return kThemeFailed; });
ThemeFunction<HR (*)(HTHEME, HDC, int32_t, int32_t, const RECT*, THEMESIZE, SIZE*)> sGetThemePartSize("GetThemePartSize", [](HTHEME, HDC, int32_t, int32_t, const RECT*, THEMESIZE, SIZE*) { return kThemeFailed; });
ThemeFunction<HR (*)(HTHEME, HDC, int32_t, int32_t, const RECT*, RECT*)> sGetThemeBackgroundContentRect("GetThemeBackgroundContentRect", [](HTHEME, HDC, int32_t, int32_t, const RECT*, RECT*) { return kThemeFailed; });
ThemeFunction<HR (*)(HTHEME, int32_t, int32_t, int32_t, COLORREF*)> sGetThemeColor("GetThemeColor", [](HTHEME, int32_t, int32_t, int32_t, COLORREF*) { return kThemeFailed; });
ThemeFunction<HR (*)(HTHEME, int32_t, int32_t, int32_t, int32_t*)> sGetThemeInt("GetThemeInt", [](HTHEME, int32_t, int32_t, int32_t, int32_t*) { return kThemeFailed; });
ThemeFunction<HR (*)(HTHEME, HDC, int32_t, int32_t, int32_t, int32_t*)> sGetThemeMetric("GetThemeMetric", [](HTHEME, HDC, int32_t, int32_t, int32_t, int32_t*) { return kThemeFailed; });
ThemeFunction<HR (*)(HTHEME, int32_t, int32_t, int32_t, BOOL*)> sGetThemeBool("GetThemeBool", [](HTHEME, int32_t, int32_t, int32_t, BOOL*) { return kThemeFailed; });
// There is no result code to fail with: without the library the answer is plain white, which looks
// like any other colour.
ThemeFunction<COLORREF (*)(HTHEME, int32_t)> sGetThemeSysColor("GetThemeSysColor", [](HTHEME, int32_t) { return COLORREF(0xFFFFFF); });
ThemeFunction<BOOL (*)(HTHEME, int32_t)> sGetThemeSysBool("GetThemeSysBool", [](HTHEME, int32_t) { return BOOL(0); });
ThemeFunction<int32_t (*)(HTHEME, int32_t)> sGetThemeSysSize("GetThemeSysSize", [](HTHEME, int32_t) { return int32_t(0); });
ThemeFunction<BOOL (*)(HTHEME, int32_t, int32_t)> sIsThemePartDefined("IsThemePartDefined", [](HTHEME, int32_t, int32_t) { return BOOL(0); });
ThemeFunction<BOOL (*)(HTHEME, int32_t, int32_t)> sIsThemeBackgroundPartiallyTransparent("IsThemeBackgroundPartiallyTransparent", [](HTHEME, int32_t, int32_t) { return BOOL(0); });

// The control classes: their names and the handles opened for them, shared by every object.
constexpr std::array<const char16_t*, oldulmo::CXPTheme::kClassCount> kClassNames {
	u"", u"BUTTON", u"TOOLBAR", u"HEADER", u"TAB", u"SCROLLBAR", u"TRACKBAR", u"PROGRESS", u"EDIT", u"COMBOBOX",
	u"GLOBALS", u"Rebar", u"TREEVIEW", u"EXPLORERBAR", u"WINDOW", u"SPIN", u"NAVIGATION", u"MENU", u"TOOLTIP", nullptr,
};
// Each slot goes with the name at the same index; null means that no handle is open for it.
std::array<HTHEME, oldulmo::CXPTheme::kClassCount> sClassHandles {};

std::vector<oldulmo::CXPTheme*>& LiveThemes()
{
	// The pointers are not owned: constructors add them and the destructor takes them out.
	static std::vector<oldulmo::CXPTheme*> sThemes;
	return sThemes;
}

} // namespace

// The first pair of parentheses fetches the function, the second calls it; the same holds for the
// calls below.
BOOL IsAppThemed() { return sIsAppThemed()(); }
BOOL IsThemeActive() { return sIsThemeActive()(); }
HTHEME OpenThemeData(HWND inWindow, const char16_t* inClassList) { return sOpenThemeData()(inWindow, inClassList); }
HRESULT CloseThemeData(HTHEME inTheme) { return sCloseThemeData()(inTheme); }
HTHEME GetWindowTheme(HWND inWindow) { return sGetWindowTheme()(inWindow); }
HRESULT SetWindowTheme(HWND inWindow, const char16_t* inSubAppName, const char16_t* inSubIdList) { return sSetWindowTheme()(inWindow, inSubAppName, inSubIdList); }
DWORD GetThemeAppProperties() { return sGetThemeAppProperties()(); }
void SetThemeAppProperties(DWORD inFlags) { sSetThemeAppProperties()(inFlags); }
HRESULT EnableTheming(BOOL inEnable) { return sEnableTheming()(inEnable); }

// Asking loads the library if that has not been tried yet.
bool IsUxThemeAvailable() { return ThemeModule() != nullptr; }

// Also true without the library, when the call goes to the fallback and fails; false means that
// the library is loaded but lacks the entry.
bool HasDrawThemeBackgroundEx() { return !ThemeModule() || sDrawThemeBackgroundEx.IsExported(); }

void UnloadUxTheme()
{
	if (sModule)
		FreeLibrary(sModule);
	sModule = nullptr;
	sLoadTried = false;
	// The entries point into the library just released. Cached fallbacks go too, so a library that
	// loads later is used.
	for (void** entry : CachedEntries())
		*entry = nullptr;
}

namespace oldulmo {

CXPTheme::CXPTheme() { LiveThemes().push_back(this); }

CXPTheme::CXPTheme(HTHEME inTheme)
	: themeHandle(inTheme)
{
	// A handle given by the caller stays outside the shared table, so CloseThemeClasses does not
	// reach it.
	LiveThemes().push_back(this);
}

CXPTheme::CXPTheme(HWND inWindow, const char16_t* inClassList)
	: themeHandle(OpenThemeData(inWindow, inClassList))
{
	LiveThemes().push_back(this);
}

CXPTheme::~CXPTheme()
{
	auto& themes = LiveThemes();
	themes.erase(std::remove(themes.begin(), themes.end(), this), themes.end());
	// Empties the whole shared table, including classes opened through other objects; the next
	// BeginThemeClass opens its class anew.
	CloseThemeClasses();
}

bool CXPTheme::BeginThemeClass(HWND inWindow, int32_t inClassIndex)
{
	if (inClassIndex < 0 || inClassIndex >= kClassCount)
		return false;
	// A reference, so that a handle opened below lands in the table. The window counts just for
	// that opening; later calls for the class reuse the handle whatever window they pass.
	HTHEME& cached = sClassHandles[size_t(inClassIndex)];
	if (!cached && kClassNames[size_t(inClassIndex)])
		cached = OpenThemeData(inWindow, kClassNames[size_t(inClassIndex)]);
	// Nothing has been pushed at this point, so EndThemeClass may be called only after a true
	// answer.
	if (!cached)
		return false;
	// The outer class is saved before it is replaced. Beginning 1 (BUTTON), then 4 (TAB), and
	// ending once brings BUTTON back.
	classStack.Push(classIndex);
	themeHandle = cached;
	classIndex = inClassIndex;
	return true;
}

void CXPTheme::EndThemeClass()
{
	classIndex = classStack.Pop();
	// Read from the table again instead of being saved with the index, so a class closed in the
	// meantime gives null and not a closed handle. A handle from SetTheme or a constructor is not
	// brought back, as the stack holds indexes alone.
	themeHandle = classIndex >= 0 && classIndex < kClassCount ? sClassHandles[size_t(classIndex)] : nullptr;
}

void CXPTheme::SetTheme(HTHEME inTheme)
{
	// Leaves the innermost class first, so the given handle stands in for it and classIndex is
	// already that of the class outside.
	EndThemeClass();
	themeHandle = inTheme;
}

void CXPTheme::CloseThemeClasses()
{
	for (HTHEME& handle : sClassHandles) {
		if (handle)
			CloseThemeData(handle);
		// Makes BeginThemeClass open the class again and leaves a second call nothing to close.
		handle = nullptr;
	}
}

void CXPTheme::CloseAllThemes()
{
	// The class handles are shared: closing them once closes them for every live object.
	if (!LiveThemes().empty())
		CloseThemeClasses();
}

// Part and state numbers are read against the class of the current handle, so this and the members
// below belong between BeginThemeClass and EndThemeClass, or after a handle has been set. The
// handle is passed on as it is, null included.
HRESULT CXPTheme::DrawThemeBackground(HDC inDC, int32_t inPart, int32_t inState, const RECT* inRect, const RECT* inClip) const { return sDrawThemeBackground()(themeHandle, inDC, inPart, inState, inRect, inClip); }
HRESULT CXPTheme::DrawThemeBackgroundEx(HDC inDC, int32_t inPart, int32_t inState, const RECT* inRect, const void* inOptions) const { return sDrawThemeBackgroundEx()(themeHandle, inDC, inPart, inState, inRect, inOptions); }
HRESULT CXPTheme::DrawThemeEdge(HDC inDC, int32_t inPart, int32_t inState, const RECT* inRect, UINT inEdge, UINT inFlags, RECT* outContent) const { return sDrawThemeEdge()(themeHandle, inDC, inPart, inState, inRect, inEdge, inFlags, outContent); }
HRESULT CXPTheme::DrawThemeText(HDC inDC, int32_t inPart, int32_t inState, const char16_t* inText, int32_t inCount, DWORD inFlags, DWORD inFlags2, const RECT* inRect) const { return sDrawThemeText()(themeHandle, inDC, inPart, inState, inText, inCount, inFlags, inFlags2, inRect); }
HRESULT CXPTheme::GetThemePartSize(HDC inDC, int32_t inPart, int32_t inState, const RECT* inRect, THEMESIZE inSize, SIZE* outSize) const { return sGetThemePartSize()(themeHandle, inDC, inPart, inState, inRect, inSize, outSize); }
HRESULT CXPTheme::GetThemeBackgroundContentRect(HDC inDC, int32_t inPart, int32_t inState, const RECT* inBounds, RECT* outContent) const { return sGetThemeBackgroundContentRect()(themeHandle, inDC, inPart, inState, inBounds, outContent); }
HRESULT CXPTheme::GetThemeColor(int32_t inPart, int32_t inState, int32_t inProperty, COLORREF* outColor) const { return sGetThemeColor()(themeHandle, inPart, inState, inProperty, outColor); }
HRESULT CXPTheme::GetThemeInt(int32_t inPart, int32_t inState, int32_t inProperty, int32_t* outValue) const { return sGetThemeInt()(themeHandle, inPart, inState, inProperty, outValue); }
HRESULT CXPTheme::GetThemeMetric(HDC inDC, int32_t inPart, int32_t inState, int32_t inProperty, int32_t* outValue) const { return sGetThemeMetric()(themeHandle, inDC, inPart, inState, inProperty, outValue); }
HRESULT CXPTheme::GetThemeBool(int32_t inPart, int32_t inState, int32_t inProperty, BOOL* outValue) const { return sGetThemeBool()(themeHandle, inPart, inState, inProperty, outValue); }
COLORREF CXPTheme::GetThemeSysColor(int32_t inColorIndex) const { return sGetThemeSysColor()(themeHandle, inColorIndex); }
BOOL CXPTheme::GetThemeSysBool(int32_t inBoolIndex) const { return sGetThemeSysBool()(themeHandle, inBoolIndex); }
int32_t CXPTheme::GetThemeSysSize(int32_t inSizeIndex) const { return sGetThemeSysSize()(themeHandle, inSizeIndex); }
// Answers 0 without the library, so a caller that tests for the part first can turn to its own
// drawing.
BOOL CXPTheme::IsThemePartDefined(int32_t inPart, int32_t inState) const { return sIsThemePartDefined()(themeHandle, inPart, inState); }
BOOL CXPTheme::IsThemeBackgroundPartiallyTransparent(int32_t inPart, int32_t inState) const { return sIsThemeBackgroundPartiallyTransparent()(themeHandle, inPart, inState); }

} // namespace oldulmo
