// GDI objects: pens, brushes, fonts, bitmaps, the stock objects, and the last error code.

#include "platform/win/gdi/GdiDC.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// One error code per thread, so a failure on one thread can't overwrite what another is about to
// read. The calls below set it when they fail and don't clear it when they succeed, so it means
// something only right after a failed call.
thread_local DWORD sLastError = 0;
// Shared by all threads, hence atomic: two objects made at the same moment still get different
// numbers. The constructor increments before reading, so the first object is 1.
std::atomic<uint32_t> sSerial { 0 };


// Marks the object as stock, which makes DeleteObject report success without freeing it. Callers
// can then treat stock handles like their own.
template <class T>
T* MakeStock(T* inObject)
{
	inObject->fStock = true;
	return inObject;
}

GdiBrush* StockBrush(UINT inStyle, COLORREF inColor)
{
	auto* brush = new GdiBrush;
	brush->fStyle = inStyle;
	brush->fColor = inColor;
	return MakeStock(brush);
}

GdiPen* StockPen(DWORD inStyle, COLORREF inColor)
{
	auto* pen = new GdiPen;
	pen->fStyle = inStyle;
	pen->fWidth = 1;
	// A null pen gets a null brush too, the same pairing that CreatePen makes, so the style and
	// the brush agree whichever one is looked at.
	pen->fBrush.lbStyle = inStyle == PS_NULL ? BS_NULL : BS_SOLID;
	pen->fBrush.lbColor = inColor;
	return MakeStock(pen);
}

// Made once, never deleted: the objects every DC starts with outlive them all.
HGDIOBJ* StockObjects()
{
	// The initialiser of a function-local static runs once, even if several threads arrive
	// together. The twelve objects made here draw serial numbers like any others, so the serials
	// of later objects depend on whether this has run yet.
	static HGDIOBJ* sObjects = [] {
		// Static, because the lambda returns a pointer to the array and the array must outlive the
		// call. Slots not filled below stay null, and GetStockObject refuses them.
		static HGDIOBJ objects[kStockCount] = {};
		objects[WHITE_BRUSH] = StockBrush(BS_SOLID, 0xFFFFFF);
		objects[LTGRAY_BRUSH] = StockBrush(BS_SOLID, 0xC0C0C0);
		objects[GRAY_BRUSH] = StockBrush(BS_SOLID, 0x808080);
		objects[DKGRAY_BRUSH] = StockBrush(BS_SOLID, 0x404040);
		objects[BLACK_BRUSH] = StockBrush(BS_SOLID, 0);
		objects[NULL_BRUSH] = StockBrush(BS_NULL, 0);
		objects[WHITE_PEN] = StockPen(PS_SOLID, 0xFFFFFF);
		objects[BLACK_PEN] = StockPen(PS_SOLID, 0);
		objects[NULL_PEN] = StockPen(PS_NULL, 0);
		auto* font = new GdiFont;
		font->fFace = u"DejaVu Sans";
		font->fHeight = -12;
		// Above the 500 that the text code takes as the limit for bold, so text in SYSTEM_FONT is
		// drawn bold. The GUI font below sets no weight and keeps the default of GdiFont.
		font->fWeight = 700;
		objects[SYSTEM_FONT] = MakeStock(font);
		objects[DEFAULT_PALETTE] = MakeStock(new GdiPalette);
		auto* guiFont = new GdiFont;
		guiFont->fFace = u"DejaVu Sans";
		guiFont->fHeight = -11;
		objects[DEFAULT_GUI_FONT] = MakeStock(guiFont);
		return objects;
	}();
	return sObjects;
}

// Finds the name by comparing pointers with the stock table, and returns null for an object that
// is not in it.
const char* StockName(HGDIOBJ inObject)
{
	// Indexed by the same constants as the table in StockObjects, so a stock object added there
	// needs its name at the same position here. The nullptr entries (9 to 12, 14 and 16) keep the
	// later names in their places.
	static const char* const kNames[kStockCount] = { "WHITE_BRUSH", "LTGRAY_BRUSH", "GRAY_BRUSH", "DKGRAY_BRUSH", "BLACK_BRUSH", "NULL_BRUSH", "WHITE_PEN", "BLACK_PEN", "NULL_PEN", nullptr, nullptr, nullptr, nullptr, "SYSTEM_FONT", nullptr, "DEFAULT_PALETTE", nullptr, "DEFAULT_GUI_FONT" };
	HGDIOBJ* objects = StockObjects();
	for (LONG i = 0; i < kStockCount; ++i)
		if (objects[i] == inObject)
			return kNames[i];
	return nullptr;
}

std::string Hex(const uint8_t* inBytes, size_t inCount)
{
	std::string text;
	// Two digits and the terminating zero. The bytes 0x0F and 0xA0 become "0FA0", with the leading
	// zero kept so that each byte takes two characters.
	char digits[3];
	for (size_t i = 0; i < inCount; ++i) {
		std::snprintf(digits, sizeof digits, "%02X", inBytes[i]);
		text += digits;
	}
	return text;
}

// Gives the value with its JSON quotes already around it. The digits follow the COLORREF layout,
// blue first and red last, so pure red (0x0000FF) is written "0000FF" and not "FF0000".
std::string Colour(COLORREF inColor)
{
	char text[16];
	std::snprintf(text, sizeof text, "\"%06X\"", unsigned(inColor & 0xFFFFFF));
	return text;
}

const char* HatchName(LONG inHatch)
{
	static const char* const kNames[] = { "horizontal", "vertical", "fdiagonal", "bdiagonal", "cross", "diagcross" };
	// The names stand in the order of the HS_ constants, 0 to 5. The range is tested before
	// indexing, so a bad hatch gives "?" and not a read past the array.
	return inHatch >= 0 && inHatch <= HS_DIAGCROSS ? kNames[inHatch] : "?";
}

} // namespace

GdiObject::GdiObject(DWORD inType)
	: fType(inType)
	, fSerial(++sSerial)
{}

GdiBitmap::GdiBitmap()
	: GdiObject(OBJ_BITMAP)
{}

GdiBitmap::~GdiBitmap() = default;

DWORD GetLastError() { return sLastError; }
void SetLastError(DWORD inError) { sLastError = inError; }

HGDIOBJ GetStockObject(LONG inKind)
{
	// The range test has to come first, since the last test indexes the table. An index in range
	// with an empty slot is refused in the same way as one out of range.
	if (inKind < 0 || inKind >= kStockCount || !StockObjects()[inKind]) {
		sLastError = kGdiErrorInvalidParameter;
		return nullptr;
	}
	return StockObjects()[inKind];
}

BOOL DeleteObject(HGDIOBJ inObject)
{
	if (!inObject) {
		sLastError = kGdiErrorInvalidHandle;
		return 0;
	}
	// Tested before the selection count, so deleting a stock object succeeds even while it is
	// selected somewhere, and the object stays usable.
	if (inObject->fStock)
		return 1;
	// An object selected into a DC stays until it is displaced.
	if (inObject->fSelections > 0) {
		sLastError = kGdiErrorInvalidParameter;
		return 0;
	}
	delete inObject;
	return 1;
}

DWORD GetObjectType(HGDIOBJ inObject) { return inObject ? inObject->fType : 0; }

HPEN ExtCreatePen(DWORD inStyle, DWORD inWidth, const LOGBRUSH* inBrush, DWORD inStyleCount, const DWORD* inStyles)
{
	// Only plain pens are made: custom dash arrays are refused, whether given by count or by
	// pointer.
	if (!inBrush || inStyleCount != 0 || inStyles || inBrush->lbColor == CLR_INVALID) {
		sLastError = kGdiErrorInvalidParameter;
		return nullptr;
	}
	auto* pen = new GdiPen;
	pen->fStyle = inStyle;
	pen->fWidth = LONG(inWidth);
	pen->fBrush = *inBrush;
	// A null brush makes the whole pen null. Only the style bits are replaced, so the cap bits
	// survive: PS_SOLID with PS_ENDCAP_FLAT (0x200) becomes 0x205.
	if (inBrush->lbStyle == BS_NULL)
		pen->fStyle = (inStyle & ~DWORD(PS_STYLE_MASK)) | PS_NULL;
	else if (inBrush->lbStyle == BS_PATTERN) {
		// For a pattern brush lbHatch carries a bitmap handle, not a hatch number. The bitmap must
		// still exist at this call, because its rows are read here.
		auto* bitmap = reinterpret_cast<HBITMAP>(inBrush->lbHatch);
		if (!bitmap) {
			// The pen was made before this check, so it has to be freed on this way out.
			delete pen;
			sLastError = kGdiErrorInvalidHandle;
			return nullptr;
		}
		pen->fPatternRows = bitmap->fMonoRows;
	}
	return pen;
}

HPEN CreatePen(LONG inStyle, LONG inWidth, COLORREF inColor)
{
	LOGBRUSH brush { DWORD(inStyle) == PS_NULL ? UINT(BS_NULL) : UINT(BS_SOLID), inColor, 0 };
	// A negative width becomes 0 before the cast, which would otherwise turn -1 into a huge
	// unsigned number. An invalid colour is caught by ExtCreatePen.
	return ExtCreatePen(DWORD(inStyle), DWORD(std::max<LONG>(inWidth, 0)), &brush, 0, nullptr);
}

HBRUSH CreateSolidBrush(COLORREF inColor)
{
	if (inColor == CLR_INVALID) {
		sLastError = kGdiErrorInvalidParameter;
		return nullptr;
	}
	auto* brush = new GdiBrush;
	brush->fColor = inColor;
	return brush;
}

HBRUSH CreateHatchBrush(LONG inHatch, COLORREF inColor)
{
	if (inHatch < HS_HORIZONTAL || inHatch > HS_DIAGCROSS || inColor == CLR_INVALID) {
		sLastError = kGdiErrorInvalidParameter;
		return nullptr;
	}
	auto* brush = new GdiBrush;
	brush->fStyle = BS_HATCHED;
	brush->fHatch = inHatch;
	brush->fColor = inColor;
	return brush;
}

HBRUSH CreatePatternBrush(HBITMAP inBitmap)
{
	if (!inBitmap) {
		sLastError = kGdiErrorInvalidHandle;
		return nullptr;
	}
	auto* brush = new GdiBrush;
	brush->fStyle = BS_PATTERN;
	brush->fRows = inBitmap->fMonoRows;
	return brush;
}

// Makes one-plane, one-bit bitmaps up to 4096 on a side, held as an image of four bytes per pixel.
// Without inBits the image stays white.
HBITMAP CreateBitmap(LONG inWidth, LONG inHeight, UINT inPlanes, UINT inBitsPixel, const void* inBits)
{
	if (inWidth <= 0 || inHeight <= 0 || inPlanes != 1 || inBitsPixel != 1 || inWidth > 4096 || inHeight > 4096) {
		sLastError = kGdiErrorInvalidParameter;
		return nullptr;
	}
	auto* bitmap = new GdiBitmap;
	bitmap->fBitsPixel = 1;
	bitmap->fImage = ulmo::VImage::CreateFilled(inWidth, inHeight, ulmo::kWhiteColor);
	if (!bitmap->fImage) {
		delete bitmap;
		sLastError = kGdiErrorNotEnoughMemory;
		return nullptr;
	}
	if (inBits) {
		// Rows padded to 16 bits; a set bit is white, as in a one-bit bitmap's colour table.
		const auto* rows = static_cast<const uint8_t*>(inBits);
		// A row takes whole 16-bit words: 16 pixels need 2 bytes, 17 need (17 + 15) / 16 * 2 = 4.
		const LONG rowBytes = (inWidth + 15) / 16 * 2;
		uint8_t* data = bitmap->fImage->GetData();
		const LONG stride = bitmap->fImage->GetStride();
		for (LONG y = 0; y < inHeight; ++y) {
			for (LONG x = 0; x < inWidth; ++x) {
				// The leftmost pixel is the highest bit of its byte. Pixel 9 is in byte 1, shifted
				// down by 7 - 1 = 6.
				const bool set = (rows[y * rowBytes + x / 8] >> (7 - x % 8)) & 1;
				const uint32_t pixel = set ? 0xFFFFFFFFu : 0xFF000000u;
				std::memcpy(data + y * stride + x * 4, &pixel, 4);
			}
			// The first byte of each of the first eight rows is kept as an 8 by 8 pattern. Pattern
			// pens and brushes read these rows, not the image.
			if (y < 8)
				bitmap->fMonoRows[size_t(y)] = rows[y * rowBytes];
		}
		// The pixels were written straight into the image's memory, so the image has to be told
		// that they changed.
		bitmap->fImage->MarkDirty();
	}
	return bitmap;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* inInfo, UINT, void** outBits)
{
	// Cleared before the checks, so a caller that looks only at the pointer sees null after a
	// failure.
	if (outBits)
		*outBits = nullptr;
	if (!inInfo || inInfo->bmiHeader.biSize < 40) {
		sLastError = kGdiErrorInvalidParameter;
		return nullptr;
	}
	const LONG width = inInfo->bmiHeader.biWidth;
	const LONG height = inInfo->bmiHeader.biHeight < 0 ? -inInfo->bmiHeader.biHeight : inInfo->bmiHeader.biHeight;
	// The size is checked before anything is allocated, and a refusal is reported as lack of
	// memory, like a failed allocation below.
	if (!ulmo::VImage::FitsLimits(width, height)) {
		sLastError = kGdiErrorNotEnoughMemory;
		return nullptr;
	}
	auto* bitmap = new GdiBitmap;
	bitmap->fBitsPixel = inInfo->bmiHeader.biBitCount;
	// A new DIB section is black (all bits 0), opaque so that copies of it show.
	bitmap->fImage = ulmo::VImage::CreateFilled(width, height, ulmo::kBlackColor);
	if (!bitmap->fImage) {
		delete bitmap;
		sLastError = kGdiErrorNotEnoughMemory;
		return nullptr;
	}
	if (outBits)
		*outBits = bitmap->fImage->GetData();
	return bitmap;
}

HBITMAP CreateCompatibleBitmap(HDC inDC, LONG inWidth, LONG inHeight)
{
	BITMAPINFO info;
	info.bmiHeader.biWidth = inWidth;
	info.bmiHeader.biHeight = -inHeight;
	// Without a DC the depth falls back to 32 bits.
	info.bmiHeader.biBitCount = WORD(inDC ? GetDeviceCaps(inDC, BITSPIXEL) : 32);
	return CreateDIBSection(inDC, &info, DIB_RGB_COLORS, nullptr);
}

HFONT CreateFontW(LONG inHeight, LONG inWeight, bool inItalic, bool inUnderline, const char16_t* inFace, LONG inEscapement)
{
	auto* font = new GdiFont;
	font->fEscapement = inEscapement;
	font->fHeight = inHeight;
	font->fWeight = inWeight;
	font->fItalic = inItalic;
	font->fUnderline = inUnderline;
	// A null face leaves the default face of GdiFont in place.
	if (inFace)
		font->fFace = inFace;
	return font;
}

std::string GdiDescribeObject(HGDIOBJ inObject)
{
	if (!inObject)
		return "null";
	// Stock objects are described by name, before the type is looked at, so their text doesn't
	// depend on serial numbers.
	if (const char* stock = StockName(inObject))
		return std::string("{\"stock\":\"") + stock + "\"}";
	switch (inObject->fType) {
	case OBJ_PEN: {
		auto* pen = static_cast<HPEN>(inObject);
		const DWORD caps = pen->fStyle & PS_ENDCAP_MASK;
		std::string text = "{\"pen\":" + std::to_string(pen->fSerial) + ",\"width\":" + std::to_string(pen->fWidth) + ",\"caps\":\"" + (caps == PS_ENDCAP_FLAT ? "flat" : caps == PS_ENDCAP_SQUARE ? "square" : "round") + "\"";
		// The null style is tested before the brush, so a PS_NULL pen made with a pattern brush is
		// described as null.
		if ((pen->fStyle & PS_STYLE_MASK) == PS_NULL)
			text += ",\"style\":\"null\"";
		else if (pen->fBrush.lbStyle == BS_PATTERN)
			text += ",\"style\":\"pattern\",\"rows\":\"" + Hex(pen->fPatternRows.data(), 8) + "\",\"color\":" + Colour(pen->fBrush.lbColor);
		else
			text += ",\"style\":\"solid\",\"color\":" + Colour(pen->fBrush.lbColor);
		return text + "}";
	}
	case OBJ_BRUSH: {
		auto* brush = static_cast<HBRUSH>(inObject);
		std::string text = "{\"brush\":" + std::to_string(brush->fSerial);
		switch (brush->fStyle) {
		case BS_SOLID: return text + ",\"style\":\"solid\",\"color\":" + Colour(brush->fColor) + "}";
		case BS_HATCHED: return text + ",\"style\":\"hatch\",\"hatch\":\"" + HatchName(brush->fHatch) + "\",\"color\":" + Colour(brush->fColor) + "}";
		case BS_PATTERN: return text + ",\"style\":\"pattern\",\"rows\":\"" + Hex(brush->fRows.data(), 8) + "\"}";
		default: return text + ",\"style\":\"null\"}";
		}
	}
	case OBJ_FONT: return "{\"font\":" + std::to_string(inObject->fSerial) + ",\"height\":" + std::to_string(static_cast<HFONT>(inObject)->fHeight) + "}";
	case OBJ_BITMAP: {
		auto* bitmap = static_cast<HBITMAP>(inObject);
		return "{\"bitmap\":" + std::to_string(bitmap->fSerial) + ",\"width\":" + std::to_string(bitmap->fImage ? bitmap->fImage->GetWidth() : 0) + ",\"height\":" + std::to_string(bitmap->fImage ? bitmap->fImage->GetHeight() : 0) + "}";
	}
	case OBJ_REGION: {
		RECT box;
		GetRgnBox(static_cast<HRGN>(inObject), &box);
		return "{\"region\":" + std::to_string(inObject->fSerial) + ",\"box\":[" + std::to_string(box.left) + "," + std::to_string(box.top) + "," + std::to_string(box.right) + "," + std::to_string(box.bottom) + "]}";
	}
	default: return "{\"object\":" + std::to_string(inObject->fSerial) + "}";
	}
}

// Builds one JSON line. inObject must already be JSON, such as the result of GdiDescribeObject,
// because it goes in unquoted; an empty string leaves the field out. The call "F" with arguments 3
// and 4 and no object gives {"call":"F","args":[3,4]}.
std::string GdiCallLine(const char* inCall, std::initializer_list<LONG> inArgs, const std::string& inObject)
{
	std::string line = std::string("{\"call\":\"") + inCall + "\",\"args\":[";
	bool first = true;
	for (LONG value : inArgs) {
		if (!first)
			line += ",";
		first = false;
		line += std::to_string(value);
	}
	line += "]";
	if (!inObject.empty())
		line += ",\"object\":" + inObject;
	return line + "}";
}
