/*
 * Builds fonts as Pango descriptions and measures text with them through one font map, made on
 * first use and kept until the process ends. The map reads the program's own fontconfig file; when
 * that cannot be loaded, a stored status tells callers so. Drawing and measuring contexts come
 * from the same map with the same options, so that measured widths agree with drawn ones. Layout
 * work runs under the recursive lock that LockPaintText hands out. The list of last used names
 * needs no Pango and has a lock of its own.
 */
#include "platform/paint/VFont.h"

#include "platform/base/VErrorContext.h"
#include "platform/base/VProcess.h"
#include "platform/paint/VPaintText.h"
#include "platform/paint/VPaintTextCache.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>

namespace ulmo {

namespace {

struct FontSetup {
	PangoFontMap* fMap = nullptr;
	PangoContext* fMeasuring = nullptr;
	VError fStatus = VE_OK;
};

// An environment variable set to an empty string counts as unset, so the resources folder serves
// then too.
std::string FontConfigurationPath()
{
	if (const char* path = std::getenv("QZ_FONTCONFIG_FILE"); path && *path)
		return path;
	VString share;
	VProcess::GetResourcesFolderPath(share);
	return (std::filesystem::path(share.ToUTF8()) / "fonts" / "fonts.conf").string();
}

void SetContextOptions(PangoContext* ioContext)
{
	// Hinting would fit shapes and advances to whole pixels at each size. Without it a text keeps
	// its proportions when a transform draws it larger or smaller.
	cairo_font_options_t* options = cairo_font_options_create();
	cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
	cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
	cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
	pango_cairo_context_set_font_options(ioContext, options);
	cairo_font_options_destroy(options);
	pango_cairo_context_set_resolution(ioContext, 72);
	// Fractional advances: widths are the fonts' own, not rounded per glyph.
	pango_context_set_round_glyph_positions(ioContext, FALSE);
}

FontSetup& GetSetup()
{
	// The initialisation of a local static runs once, even when several threads arrive together.
	// The setup is never deleted, so it outlives static objects whose destructors run at exit.
	static FontSetup* sSetup = [] {
		auto* setup = new FontSetup;
		// The FreeType kind is asked for by name because the PANGO_FC_FONT_MAP casts need a map
		// built on fontconfig, which is not the default backend on every platform.
		setup->fMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
		std::string path = FontConfigurationPath();
		FcConfig* config = FcConfigCreate();
		// With FcTrue a missing file counts as a failure. The fonts are scanned after the file has
		// been parsed, since it names their folders.
		if (config && FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue) && FcConfigBuildFonts(config)) {
			pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(setup->fMap), config);
		} else {
			setup->fStatus = VE_PAINT_NO_FONTS;
		}
		if (config)
			FcConfigDestroy(config); // the font map keeps its own reference
		pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(setup->fMap), 72);
		setup->fMeasuring = pango_font_map_create_context(setup->fMap);
		SetContextOptions(setup->fMeasuring);
		return setup;
	}();
	return *sSetup;
}

// The caller owns the result and frees it with pango_font_description_free. A negative size
// becomes 0; a size of 12.5 is stored as 12.5 × 1024 = 12800 Pango units.
PangoFontDescription* NewDescription(const VString& inFamily, double inSize, uint32_t inStyle)
{
	PangoFontDescription* description = pango_font_description_new();
	// A longer name names no font: it draws in the fallback family, and fontconfig, whose
	// matching time grows with the square of a name's length, never sees it.
	const bool named = inFamily.GetLength() <= VFont::kMaxFamilyLength;
	// The temporary UTF-8 string lives until the call returns, which is enough because Pango
	// copies the name.
	pango_font_description_set_family(description, named ? inFamily.ToUTF8().c_str() : "sans-serif");
	// At 72 dpi a point is a pixel; absolute sizes keep it so whatever the resolution says.
	pango_font_description_set_absolute_size(description, std::max(inSize, 0.0) * PANGO_SCALE);
	pango_font_description_set_weight(description, (inStyle & kFontBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
	pango_font_description_set_style(description, (inStyle & kFontItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
	return description;
}

} // namespace

// Recursive, so that a method holding the lock may call another that takes it. The result must be
// kept in a named variable: a discarded one unlocks at once.
std::unique_lock<std::recursive_mutex> LockPaintText()
{
	static std::recursive_mutex sMutex;
	return std::unique_lock<std::recursive_mutex>(sMutex);
}

// The caller owns the returned context and releases it with g_object_unref.
PangoContext* NewPaintPangoContext(cairo_t* inCairo)
{
	PangoContext* context = pango_font_map_create_context(GetSetup().fMap);
	SetContextOptions(context);
	// Takes over the transformation and target of the cairo context as they are now; a later
	// change there needs another update.
	if (inCairo)
		pango_cairo_update_context(inCairo, context);
	return context;
}

// Borrowed from the setup: callers must not release it, and hold LockPaintText while they use it.
PangoContext* GetMeasuringPangoContext() { return GetSetup().fMeasuring; }

// The layout copies both the description and the text, so neither has to outlive the call.
void SetLayoutText(PangoLayout* inLayout, const VFont& inFont, const std::string& inUTF8)
{
	pango_layout_set_font_description(inLayout, inFont.GetPangoDescription());
	pango_layout_set_text(inLayout, inUTF8.data(), int(inUTF8.size()));
}

// Locked because the first call may be the one that builds the setup.
VError GetFontConfigurationStatus()
{
	auto lock = LockPaintText();
	return GetSetup().fStatus;
}

VFont::VFont()
	: VFont(VString("DejaVu Sans"), 12)
{}

VFont VFont::RetainStdFont(sLONG inNumber)
{
	return VFont(VString("DejaVu Sans"), inNumber == 7 ? 10 : 12);
}

// The family is kept as asked for, even when it is too long and the description names the fallback
// instead.
VFont::VFont(const VString& inFamily, double inSize, uint32_t inStyle)
	: fFamily(inFamily)
	, fSize(inSize)
	, fStyle(inStyle)
	, fDescription(NewDescription(inFamily, inSize, inStyle))
{}

// Each font owns its description, so a copy needs one of its own; sharing the pointer would free
// it twice.
VFont::VFont(const VFont& inOther)
	: fFamily(inOther.fFamily)
	, fSize(inOther.fSize)
	, fStyle(inOther.fStyle)
	, fDescription(pango_font_description_copy(inOther.fDescription))
{}

VFont& VFont::operator=(const VFont& inOther)
{
	if (this != &inOther) {
		PangoFontDescription* copy = pango_font_description_copy(inOther.fDescription);
		pango_font_description_free(fDescription);
		fDescription = copy;
		fFamily = inOther.fFamily;
		fSize = inOther.fSize;
		fStyle = inOther.fStyle;
	}
	return *this;
}

VFont::~VFont() { pango_font_description_free(fDescription); }

// The metrics come back through the last argument; the layout itself is not needed here.
VTextMetrics VFont::MeasureText(const VString& inText) const
{
	auto lock = LockPaintText();
	VTextMetrics metrics;
	(void)GetLaidOutText(*this, inText.ToUTF8(), metrics);
	return metrics;
}

// An empty text still has one line in Pango, with the font's height and baseline.
double VFont::GetAscent() const { return MeasureText(VString()).fAscent; }

double VFont::GetLineHeight() const { return MeasureText(VString()).fHeight; }

VString VFont::GetResolvedFamily() const
{
	auto lock = LockPaintText();
	// The loaded font is a new reference, released below. When none loads, the family stays empty.
	PangoFont* font = pango_font_map_load_font(GetSetup().fMap, GetMeasuringPangoContext(), fDescription);
	VString family;
	if (font) {
		PangoFontDescription* described = pango_font_describe(font);
		family = VString(pango_font_description_get_family(described));
		pango_font_description_free(described);
		g_object_unref(font);
	}
	return family;
}


namespace {

// The lock and the list are made on first use, so calls during static initialisation find them
// ready.
std::mutex& LastUsedFontsLock()
{
	static std::mutex sLock;
	return sLock;
}

std::vector<VString>& LastUsedFonts()
{
	static std::vector<VString> sNames;
	return sNames;
}

} // namespace

void VFont::AddLastUsedFontName(const VString& inName)
{
	if (inName.IsEmpty())
		return;
	std::lock_guard<std::mutex> lock(LastUsedFontsLock());
	std::vector<VString>& names = LastUsedFonts();
	// Removing the name first keeps the list free of duplicates: with A, B, C, using C again gives
	// C, A, B.
	names.erase(std::remove(names.begin(), names.end(), inName), names.end());
	names.insert(names.begin(), inName);
	if (names.size() > kLastUsedFontCount)
		names.resize(kLastUsedFontCount);
}

void VFont::GetLastUsedFontNameList(std::vector<VString>& outNames)
{
	std::lock_guard<std::mutex> lock(LastUsedFontsLock());
	outNames = LastUsedFonts();
}

void VFont::ClearLastUsedFontNames()
{
	std::lock_guard<std::mutex> lock(LastUsedFontsLock());
	LastUsedFonts().clear();
}

std::vector<VString> VFont::GetFamilyNames()
{
	std::vector<VString> names;
	PangoFontFamily** families = nullptr;
	int count = 0;
	// The array is the caller's to free, but the families in it belong to the font map.
	pango_font_map_list_families(GetSetup().fMap, &families, &count);
	for (int i = 0; i < count; ++i)
		names.emplace_back(pango_font_family_get_name(families[i]));
	g_free(families);
	std::sort(names.begin(), names.end(), [](const VString& a, const VString& b) { return a.View() < b.View(); });
	return names;
}

bool VFont::FontExists(const VString& inName)
{
	const std::vector<VString> families = GetFamilyNames();
	return std::any_of(families.begin(), families.end(), [&](const VString& inFamily) { return inFamily.EqualToString(inName, false); });
}

namespace {

// The family of exactly that name; null when none.
PangoFontFamily* FindFamily(PangoFontFamily** inFamilies, int inCount, const std::string& inName)
{
	for (int i = 0; i < inCount; ++i)
		if (inName == pango_font_family_get_name(inFamilies[i]))
			return inFamilies[i];
	return nullptr;
}

} // namespace

bool VFont::GetFamilyFaces(const VString& inFamily, std::vector<VString>& outStyles, std::vector<VString>& outFullNames)
{
	// Cleared before the search, so an unknown family leaves both lists empty.
	outStyles.clear();
	outFullNames.clear();
	auto lock = LockPaintText();
	PangoFontFamily** families = nullptr;
	int count = 0;
	pango_font_map_list_families(GetSetup().fMap, &families, &count);
	PangoFontFamily* family = FindFamily(families, count, inFamily.ToUTF8());
	if (family) {
		PangoFontFace** faces = nullptr;
		int faceCount = 0;
		pango_font_family_list_faces(family, &faces, &faceCount);
		for (int i = 0; i < faceCount; ++i) {
			// Synthesized faces are slanted or emboldened by Pango from another face.
			if (pango_font_face_is_synthesized(faces[i]))
				continue;
			const VString style(pango_font_face_get_face_name(faces[i]));
			outStyles.push_back(style);
			VString full(pango_font_family_get_name(family));
			full.AppendUniChar(' ');
			full.AppendString(style);
			outFullNames.push_back(full);
		}
		g_free(faces);
	}
	g_free(families);
	// The pointer is one of the map's families, so freeing the array above leaves it valid.
	return family != nullptr;
}

std::vector<VString> VFont::GetInstalledFamilyNames()
{
	auto lock = LockPaintText();
	std::vector<VString> names;
	FcConfig* config = pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(GetSetup().fMap));
	// An empty pattern matches every font; the object set limits what is returned to the family
	// names.
	FcPattern* pattern = FcPatternCreate();
	FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
	if (pattern && objects) {
		if (FcFontSet* fonts = FcFontList(config, pattern, objects)) {
			for (int i = 0; i < fonts->nfont; ++i) {
				FcChar8* family = nullptr;
				if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
					names.emplace_back(reinterpret_cast<const char*>(family));
			}
			FcFontSetDestroy(fonts);
		}
	}
	if (objects)
		FcObjectSetDestroy(objects);
	if (pattern)
		FcPatternDestroy(pattern);
	std::sort(names.begin(), names.end(), [](const VString& a, const VString& b) { return a.View() < b.View(); });
	// Fonts with the same first name but different further ones are listed separately. The sort
	// has made equal names neighbours, as unique needs.
	names.erase(std::unique(names.begin(), names.end()), names.end());
	return names;
}

bool VFont::IsTrueTypeFamily(const VString& inFamily)
{
	auto lock = LockPaintText();
	const std::string name = inFamily.ToUTF8();
	FcConfig* config = pango_fc_font_map_get_config(PANGO_FC_FONT_MAP(GetSetup().fMap));
	FcPattern* pattern = FcPatternCreate();
	FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
	bool trueType = false;
	if (pattern && objects && FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()))) {
		// Fontconfig matches the family without regard to case: the name must be one of the
		// font's own.
		if (FcFontSet* fonts = FcFontList(config, pattern, objects)) {
			for (int i = 0; i < fonts->nfont && !trueType; ++i) {
				FcChar8* format = nullptr;
				if (FcPatternGetString(fonts->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch || std::string_view(reinterpret_cast<const char*>(format)) != "TrueType")
					continue;
				FcChar8* family = nullptr;
				// Walks all names of the font until one matches or none is left. "dejavu sans"
				// finds DejaVu Sans in the list above but fails this comparison.
				for (int n = 0; !trueType && FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
					trueType = name == reinterpret_cast<const char*>(family);
			}
			FcFontSetDestroy(fonts);
		}
	}
	if (objects)
		FcObjectSetDestroy(objects);
	if (pattern)
		FcPatternDestroy(pattern);
	return trueType;
}

} // namespace ulmo
