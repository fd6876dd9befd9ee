#pragma once

// A font by family, size and style, laid out by Pango at 72 dpi (a point is a pixel) with
// hinting off, from the fonts that the program's fontconfig file names. Text is always plain:
// never read as markup.

#include "platform/base/VString.h"

#include <vector>

typedef struct _PangoFontDescription PangoFontDescription;

namespace ulmo {

enum : uint32_t {
	kFontBold = 1 << 0,
	kFontItalic = 1 << 1
};

struct VTextMetrics {
	double fWidth = 0; // the advance of the text
	double fHeight = 0; // the line's height
	double fAscent = 0; // from the top of the line to the baseline
};

class VFont {
public:
	// The longest family name (in UTF-16 units) looked for; a longer one draws as an unknown
	// family does, in the fallback font.
	static constexpr VIndex kMaxFamilyLength = 255;

	VFont();
	VFont(const VString& inFamily, double inSize, uint32_t inStyle = 0);
	VFont(const VFont& inOther);
	VFont& operator=(const VFont& inOther);
	~VFont();

	// The library's standard fonts: 7 the small one of framed areas, any other number (2 ...)
	// the standard one.
	static VFont RetainStdFont(sLONG inNumber);
	// A font by name, face (kFontBold, kFontItalic) and size.
	static VFont RetainFont(const VString& inName, uint32_t inFace, double inSize) { return VFont(inName, inSize, inFace); }
	// This font at another size, or with another face.
	VFont DeriveFontSize(double inSize) const { return VFont(fFamily, inSize, fStyle); }
	VFont DeriveFontFace(uint32_t inFace) const { return VFont(fFamily, fSize, inFace); }

	const VString& GetFamily() const { return fFamily; }
	double GetSize() const { return fSize; }
	uint32_t GetStyle() const { return fStyle; }
	bool operator==(const VFont& inOther) const { return fFamily == inOther.fFamily && fSize == inOther.fSize && fStyle == inOther.fStyle; }

	// One line of text (line breaks in it are drawn as they come).
	VTextMetrics MeasureText(const VString& inText) const;
	double GetTextWidth(const VString& inText) const { return MeasureText(inText).fWidth; }
	// The line's metrics of the font itself.
	double GetAscent() const;
	double GetLineHeight() const;
	// The families of the fonts the program draws with (share/fonts/fonts.conf), sorted.
	static std::vector<VString> GetFamilyNames();
	// One of those families is so named (case ignored).
	static bool FontExists(const VString& inName);
	// The names a font menu offers: the families above, in their order.
	static std::vector<VString> GetFontNameListForContextualMenu() { return GetFamilyNames(); }
	// The process's last used font names, the latest first (at most kLastUsedFontCount): a
	// name used again moves to the front.
	static constexpr size_t kLastUsedFontCount = 10;
	static void AddLastUsedFontName(const VString& inName);
	static void GetLastUsedFontNameList(std::vector<VString>& outNames);
	static void ClearLastUsedFontNames();
	// The families of the fonts installed there (not the generic names, "Sans" ...), each by its
	// first name, sorted.
	static std::vector<VString> GetInstalledFamilyNames();
	// The faces of a family named exactly (not synthesized ones): their style names ("Book",
	// "Bold") and full names ("DejaVu Sans Bold"), pairwise; false for no such family.
	static bool GetFamilyFaces(const VString& inFamily, std::vector<VString>& outStyles, std::vector<VString>& outFullNames);
	// Whether a family of exactly that name (case counts) has a TrueType font.
	static bool IsTrueTypeFamily(const VString& inFamily);
	// The family fontconfig picked for this font, to tell a fallback from the font asked for.
	VString GetResolvedFamily() const;

	PangoFontDescription* GetPangoDescription() const { return fDescription; }

private:
	VString fFamily;
	double fSize;
	uint32_t fStyle;
	PangoFontDescription* fDescription;
};

// The fontconfig file the fonts come from (VE_OK once loaded). The file is share/fonts/
// "fonts.conf", or $QZ_FONTCONFIG_FILE when set; without it the system's configuration
// serves and this answers VE_PAINT_NO_FONTS.
[[nodiscard]] VError GetFontConfigurationStatus();

} // namespace ulmo
