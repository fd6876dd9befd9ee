/*
 * Keeps window rectangles by name as elements of a preferences bag. Reading and writing both hold
 * the preferences' lock while they look the name up and use the element found. A read hands out
 * nothing until all four numbers have parsed, and a write removes the old element before it adds
 * the new one. Only the bag in memory is changed and marked as changed.
 */
#include "app/windows/WindowBoundsPreferences.h"

#include "platform/base/VValueBag.h"
#include "platform/markup/VPreferences.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace ulmo;

namespace {

constexpr const char* kBoundsPath = "com.qz/window_bounds";
constexpr const char* kWindowElement = "window";
constexpr const char* kNameAttribute = "name";

// The index (1-based) of the element stored under the name; 0 when none.
VIndex FindWindowElement(const VValueBag& inBounds, const VString& inName)
{
	const VBagArray* windows = inBounds.GetElements(kWindowElement);
	for (VIndex i = 1; windows && i <= windows->GetCount(); ++i) {
		VString name;
		if (windows->GetNth(i)->GetString(kNameAttribute, name) && name.EqualToStringRaw(inName))
			return i;
	}
	return 0;
}

// A number written whole (a file's text may hold anything).
bool ReadNumber(const VValueBag& inBag, const char* inName, Real& outValue)
{
	VString text;
	if (!inBag.GetString(inName, text))
		return false;
	const std::string utf8 = text.ToUTF8();
	char* end = nullptr;
	// strtod stops at the first character it can't use, so "12px" is refused by the end test.
	// "inf" and "nan" parse to their end and are refused by isfinite; an empty text would pass the
	// end test and needs its own.
	const double value = std::strtod(utf8.c_str(), &end);
	if (utf8.empty() || end != utf8.c_str() + utf8.size() || !std::isfinite(value))
		return false;
	outValue = value;
	return true;
}

void StoreWindowElement(VValueBag& ioBounds, const VString& inName, const VRect& inRect, const VWindowBoundsOptions* inOptions)
{
	// Searched again after each removal, so duplicates of the name go too and no index outlives a
	// change of the list.
	while (VIndex index = FindWindowElement(ioBounds, inName))
		ioBounds.RemoveNthElement(kWindowElement, index);
	VValueBag* window = ioBounds.AddNewElement(kWindowElement);
	window->SetString(kNameAttribute, inName);
	window->SetReal("left", inRect.fLeft);
	window->SetReal("top", inRect.fTop);
	window->SetReal("width", inRect.GetWidth());
	window->SetReal("height", inRect.GetHeight());
	// The element is new, so a write without options also drops those stored earlier; a later read
	// then gives false and 0.
	if (inOptions) {
		window->SetBool("maximized", inOptions->fMaximized);
		window->SetLong("x", inOptions->fX);
		window->SetLong("y", inOptions->fY);
	}
}

} // namespace

bool ReadWindowBoundsPreference(const VPreferences& inPreferences, const VString& inName, VRect& outRect, bool* outFlag, sLONG* outValue1, sLONG* outValue2)
{
	// Held until the return, since the element is read in place inside the bag.
	StLocker<VCriticalSection> lock(inPreferences.GetLock());
	const VValueBag* root = inPreferences.GetBag();
	const VValueBag* bounds = root ? root->GetUniqueElementByPath(VString(kBoundsPath)) : nullptr;
	const VIndex index = bounds ? FindWindowElement(*bounds, inName) : 0;
	if (index == 0)
		return false;
	const VValueBag& window = *bounds->GetNthElement(kWindowElement, index);
	Real left = 0;
	Real top = 0;
	Real width = 0;
	Real height = 0;
	// Parsed into locals first: a missing number or a width of 0 returns before any output is
	// touched.
	if (!ReadNumber(window, "left", left) || !ReadNumber(window, "top", top) || !ReadNumber(window, "width", width) || !ReadNumber(window, "height", height) || width <= 0 || height <= 0)
		return false;
	outRect = VRect::FromSize(left, top, width, height);
	if (outFlag)
		*outFlag = window.GetBoolOrDefault("maximized", false);
	if (outValue1)
		*outValue1 = window.GetLongOrDefault("x", 0);
	if (outValue2)
		*outValue2 = window.GetLongOrDefault("y", 0);
	return true;
}

void WriteWindowBoundsPreference(VPreferences& ioPreferences, const VString& inName, const VRect& inRect, const VWindowBoundsOptions* inOptions)
{
	{
		// The lock ends with this block, so SetChanged runs without it; both early returns leave
		// the preferences unmarked.
		StLocker<VCriticalSection> lock(ioPreferences.GetLock());
		VValueBag* root = ioPreferences.GetBag();
		if (!root)
			return;
		VValueBag::StKeyPath path;
		VValueBag::GetKeysFromUTF8PathNoCopy(kBoundsPath, path);
		VValueBag* bounds = root->GetElementByPathAndCreateIfDontExists(path);
		if (!bounds)
			return;
		StoreWindowElement(*bounds, inName, inRect, inOptions);
	}
	ioPreferences.SetChanged(true);
}
