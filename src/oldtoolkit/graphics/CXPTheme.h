#pragma once

// The system's visual styles, reached through UxTheme.dll loaded by name on the first theme
// call, each function looked up by name. Without the library (or one of its functions) every
// wrapper answers its fixed failure value, so IsAppThemed is false and the XP look draws the
// classic way. A CXPTheme holds the theme handle the XP look draws with; the handles of the 20
// control classes are opened on demand and shared program-wide, and a class begun inside
// another comes back to it when it ends.

#include "oldtoolkit/base/VObject.h"
#include "oldtoolkit/base/VStack.h"

#include "platform/win/gdi/Gdi.h"

#include <cstdint>

using HTHEME = void*;
using HWND = void*;
using HRESULT = int32_t;
inline constexpr HRESULT kThemeFailed = int32_t(0x80004005); // E_FAIL

// The sizes GetThemePartSize measures.
enum THEMESIZE : int32_t { TS_MIN = 0, TS_TRUE = 1, TS_DRAW = 2 };

// --- Free wrappers
BOOL IsAppThemed();
BOOL IsThemeActive();
HTHEME OpenThemeData(HWND inWindow, const char16_t* inClassList);
HRESULT CloseThemeData(HTHEME inTheme);
HTHEME GetWindowTheme(HWND inWindow);
HRESULT SetWindowTheme(HWND inWindow, const char16_t* inSubAppName, const char16_t* inSubIdList);
DWORD GetThemeAppProperties();
void SetThemeAppProperties(DWORD inFlags);
HRESULT EnableTheming(BOOL inEnable);

// Tries the load once; whether UxTheme.dll is loaded.
bool IsUxThemeAvailable();
// Whether DrawThemeBackgroundEx can be called (its fallback counts when the library is missing).
bool HasDrawThemeBackgroundEx();
// Frees the library and forgets every function: the next call loads it again.
void UnloadUxTheme();

namespace oldulmo {

class CXPTheme : public VObject {
public:
	static constexpr int32_t kClassCount = 20;

	CXPTheme();
	explicit CXPTheme(HTHEME inTheme);
	CXPTheme(HWND inWindow, const char16_t* inClassList);
	~CXPTheme() override;
	CXPTheme(const CXPTheme&) = delete;
	CXPTheme& operator=(const CXPTheme&) = delete;

	// False for an index above 19 or a class whose theme data cannot be opened (nothing
	// changed then); every Begin is followed by an End.
	bool BeginThemeClass(HWND inWindow, int32_t inClassIndex);
	void EndThemeClass();
	void SetTheme(HTHEME inTheme);
	HTHEME GetTheme() const { return themeHandle; }
	int32_t GetClassIndex() const { return classIndex; }

	// Closes every cached class handle (reopened on the next Begin).
	static void CloseThemeClasses();
	static void CloseAllThemes();

	// UxTheme's functions on the current theme handle.
	HRESULT DrawThemeBackground(HDC inDC, int32_t inPart, int32_t inState, const RECT* inRect, const RECT* inClip) const;
	HRESULT DrawThemeBackgroundEx(HDC inDC, int32_t inPart, int32_t inState, const RECT* inRect, const void* inOptions) const;
	HRESULT DrawThemeEdge(HDC inDC, int32_t inPart, int32_t inState, const RECT* inRect, UINT inEdge, UINT inFlags, RECT* outContent) const;
	HRESULT DrawThemeText(HDC inDC, int32_t inPart, int32_t inState, const char16_t* inText, int32_t inCount, DWORD inFlags, DWORD inFlags2, const RECT* inRect) const;
	HRESULT GetThemePartSize(HDC inDC, int32_t inPart, int32_t inState, const RECT* inRect, THEMESIZE inSize, SIZE* outSize) const;
	HRESULT GetThemeBackgroundContentRect(HDC inDC, int32_t inPart, int32_t inState, const RECT* inBounds, RECT* outContent) const;
	HRESULT GetThemeColor(int32_t inPart, int32_t inState, int32_t inProperty, COLORREF* outColor) const;
	HRESULT GetThemeInt(int32_t inPart, int32_t inState, int32_t inProperty, int32_t* outValue) const;
	HRESULT GetThemeMetric(HDC inDC, int32_t inPart, int32_t inState, int32_t inProperty, int32_t* outValue) const;
	HRESULT GetThemeBool(int32_t inPart, int32_t inState, int32_t inProperty, BOOL* outValue) const;
	COLORREF GetThemeSysColor(int32_t inColorIndex) const;
	BOOL GetThemeSysBool(int32_t inBoolIndex) const;
	int32_t GetThemeSysSize(int32_t inSizeIndex) const;
	BOOL IsThemePartDefined(int32_t inPart, int32_t inState) const;
	BOOL IsThemeBackgroundPartiallyTransparent(int32_t inPart, int32_t inState) const;

private:
	HTHEME themeHandle = nullptr;
	int32_t classIndex = 0;
	VLongStack classStack;
};

} // namespace oldulmo
