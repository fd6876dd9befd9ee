/*
 * A text is looked up by font and content, and shaped by Pango only when no entry matches. The map
 * owns the layouts and font copies, and callers borrow them. A call that finds its text frees
 * nothing; one that misses may free one entry or all of them before adding its own.
 */
#include "platform/paint/VPaintTextCache.h"

#include "platform/paint/VPaintText.h"

#include <pango/pangocairo.h>

#include <unordered_map>

namespace ulmo {

namespace {

// Enough for the texts of several screens of rows; emptied when full.
constexpr size_t kMaxLaidOutTexts = 2048;

// Copies share the same pointers, so an entry is freed once, by FreeLaidOutText, just before it
// leaves the map.
struct LaidOutText {
	PangoLayout* fLayout = nullptr;
	PangoFontDescription* fFont = nullptr; // the key's font, to tell hashes that collide apart
	VTextMetrics fMetrics;
};

void FreeLaidOutText(LaidOutText& ioText)
{
	g_object_unref(ioText.fLayout);
	pango_font_description_free(ioText.fFont);
}

std::unordered_map<std::string, LaidOutText>& LaidOutTexts()
{
	// Allocated and never deleted, so no destructor runs at exit.
	static auto* sTexts = new std::unordered_map<std::string, LaidOutText>;
	return *sTexts;
}

} // namespace

PangoLayout* GetLaidOutText(const VFont& inFont, const std::string& inUTF8, VTextMetrics& outMetrics)
{
	// The key: the font description's hash, then the text.
	const PangoFontDescription* font = inFont.GetPangoDescription();
	const guint hash = pango_font_description_hash(font);
	// The hash's raw bytes may include zeros, hence the explicit length. Their fixed size keeps
	// hash and text from running into each other.
	std::string key(reinterpret_cast<const char*>(&hash), sizeof(hash));
	key += inUTF8;
	std::unordered_map<std::string, LaidOutText>& texts = LaidOutTexts();
	auto found = texts.find(key);
	if (found != texts.end()) {
		// Equal hashes do not prove equal fonts; on a collision the older entry makes way for the
		// new one.
		if (pango_font_description_equal(found->second.fFont, font)) {
			outMetrics = found->second.fMetrics;
			return found->second.fLayout;
		}
		FreeLaidOutText(found->second);
		texts.erase(found);
	}
	if (texts.size() >= kMaxLaidOutTexts) {
		for (auto& [text, laidOut] : texts)
			FreeLaidOutText(laidOut);
		texts.clear();
	}
	LaidOutText laidOut;
	laidOut.fFont = pango_font_description_copy(font);
	laidOut.fLayout = pango_layout_new(GetMeasuringPangoContext());
	SetLayoutText(laidOut.fLayout, inFont, inUTF8);
	PangoRectangle logical;
	pango_layout_get_extents(laidOut.fLayout, nullptr, &logical);
	// Pango counts in units of 1/1024: a width of 15360 becomes 15.
	laidOut.fMetrics.fWidth = double(logical.width) / PANGO_SCALE;
	laidOut.fMetrics.fHeight = double(logical.height) / PANGO_SCALE;
	laidOut.fMetrics.fAscent = double(pango_layout_get_baseline(laidOut.fLayout)) / PANGO_SCALE;
	outMetrics = laidOut.fMetrics;
	texts.emplace(std::move(key), laidOut);
	return laidOut.fLayout;
}

} // namespace ulmo
