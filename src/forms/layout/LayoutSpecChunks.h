#pragma once

// The font and drawing specs in stored forms: the "draw" and "font" chunks (the
// spec's value bag, written only when it differs from the last one written), and
// the older "DRAW", "FONT" and "FON#" chunks that are still read.

#include "forms/layout/VLayoutObjectDrawingSpec.h"
#include "forms/layout/VLayoutObjectFontSpec.h"
#include "printing/iff/IFFChunkStream.h"
#include "platform/base/VRefCountable.h"

#include <vector>

class VQzDatabase;
namespace ulmo {
class VValueBag;
}

constexpr int32_t kIFF_draw = MakeIFFID("draw");
constexpr int32_t kIFF_font = MakeIFFID("font");
constexpr int32_t kIFF_DRAW = MakeIFFID("DRAW");
constexpr int32_t kIFF_FONT = MakeIFFID("FONT");
constexpr int32_t kIFF_FONTable = MakeIFFID("FON#");

// The older drawing record (a "DRAW" chunk's body).
struct LegacyDrawingRecord {
	uint8_t fFillPattern[8] = {};
	uint8_t fLinePattern[8] = {};
	int16_t fLineWidth = 1;
	int16_t fIgnored = 0;
	int32_t fForeground = 0; // 0x00RRGGBB; negative: a symbolic colour
	int32_t fBackground = 0x00FFFFFF;
	uint8_t fFillFlag = 0;
	uint8_t fLineFlag = 0;
	uint8_t fHairlineFlag = 0;
};

// The older font record (a "FONT" chunk's body).
struct LegacyFontRecord {
	uint16_t fFontNumber = 0;
	uint16_t fSize = 0;
	int16_t fJustification = 0;
	uint16_t fFace = 0;
	int16_t fStyleSheet = -1;
	uint16_t fLineHeight = 0;
};

// 8-byte patterns: their numbers, and the colour a pattern shows drawn in two colours.
bool IsBlackPattern(const uint8_t inPattern[8]);
bool IsWhitePattern(const uint8_t inPattern[8]);
// 1 to 8 for the patterns of the pattern table, 0 for another.
int16_t GetPatternNumber(const uint8_t inPattern[8]);
// The foreground where the pattern's bits are set, the background elsewhere, averaged.
VQzColor MixPatternColor(const uint8_t inPattern[8], const VQzColor& inForeground, const VQzColor& inBackground);

// The reading side's drawing spec: the outer one keeps the modes as read, the plain
// copy has the same colours with both modes 1.
class VLayoutObjectDrawingSpec_Reader : public VLayoutObjectDrawingSpec {
public:
	ulmo::VError LoadFromBag(const ulmo::VValueBag& inBag) override;
	// The drawing settings as a "draw" chunk holding them leaves them.
	void SetSettings(const VLayoutObjectDrawingSpec& inSettings);
	// An older record; with inBlackAndWhite, patterns give modes rather than colours.
	void SetFromLegacyRecord(const LegacyDrawingRecord& inRecord, bool inBlackAndWhite);
	// The plain copy, or the outer settings with the fill pattern mixed and the modes 2
	// turned into colours.
	void GetDrawingSpec(VLayoutObjectDrawingSpec& outSpec, bool inPlain) const { outSpec = inPlain ? fPlain : fResolved; }
	// The outer settings as GetDrawingSpec gives them: made once when a drawing chunk is read, for
	// the objects after it.
	const VLayoutObjectDrawingSpec& GetResolvedSettings() const { return fResolved; }

	bool HasPendingPattern() const { return fPatternFlag; }
	int16_t GetPatternNumber() const { return fPatternNumber; }
	const VLayoutObjectDrawingSpec& GetPlainSpec() const { return fPlain; }

private:
	// The settings change only as a whole, so that what they give is made once for each change.
	using VLayoutObjectDrawingSpec::SetCornerRadius;
	using VLayoutObjectDrawingSpec::SetDashIndex;
	using VLayoutObjectDrawingSpec::SetFillColor;
	using VLayoutObjectDrawingSpec::SetFillMode;
	using VLayoutObjectDrawingSpec::SetHairline;
	using VLayoutObjectDrawingSpec::SetLineColor;
	using VLayoutObjectDrawingSpec::SetLineMode;
	using VLayoutObjectDrawingSpec::SetLineWidth;
	// The plain copy and the pattern of settings set whole.
	void TakeWholeSettings();
	void Resolve();

	VLayoutObjectDrawingSpec fPlain;
	// What the settings as read give (the default settings give themselves).
	VLayoutObjectDrawingSpec fResolved;
	bool fPatternFlag = false;
	int16_t fPatternNumber = 0;
	uint8_t fFillPattern[8] = {};
};

// The outer part of SetFromLegacyRecord; true when the fill pattern is still to be mixed
// (a colour is symbolic).
bool SetDrawingSpecFromLegacyRecord(VLayoutObjectDrawingSpec& ioSpec, const LegacyDrawingRecord& inRecord, bool inBlackAndWhite);
void SetFontSpecFromLegacyRecord(VLayoutObjectFontSpec& ioSpec, const LegacyFontRecord& inRecord);

// The "FON#" table of the older formats.
class LegacyFontTable {
public:
	struct Entry {
		int16_t fNumber;
		uint8_t fName[60]; // a Pascal string of at most 59 bytes
	};
	// The chunk's data: a 16-bit count, then the entries; -8 for an entry past the data.
	[[nodiscard]] int32_t Read(IFFContext& ioContext);
	int32_t FindFont(int16_t inNumber) const;
	// The name of a font spec's font number, for one that uses its own font and a number
	// other than 0 and 1.
	void ApplyFontName(VLayoutObjectFontSpec& ioSpec) const;
	const std::vector<Entry>& GetEntries() const { return fEntries; }

private:
	std::vector<Entry> fEntries;
};

// What a stream's writer remembers: the specs last written.
struct LayoutSpecWriter {
	VLayoutObjectDrawingSpec fLastDrawing;
	VLayoutObjectFontSpec fLastFont;
	// The scrap keeps no objects' themes ("Thm#").
	bool fWithoutThemes = false;
};

// What a stream's reader keeps: the current specs, which each object read copies.
struct LayoutSpecReader {
	VLayoutObjectDrawingSpec_Reader fDrawing;
	VLayoutObjectFontSpec fFont;
	LegacyFontTable fFonts;
};

// A chunk holding a value bag in the stream form: its byte count, then the bytes.
[[nodiscard]] int32_t WriteBagChunk(int32_t inID, const ulmo::VValueBag& inBag, IFFContext& ioContext);
// The bag of such a chunk; outBag stays null for a count of 0 or less.
[[nodiscard]] int32_t ReadBagChunk(IFFContext& ioContext, ulmo::VRefPtr<ulmo::VValueBag>& outBag);

// The line height of theme fonts when no object is at hand.
int16_t GetDefaultThemeLineHeight();

[[nodiscard]] int32_t WriteDrawingSpecChunk(LayoutSpecWriter& ioWriter, bool inForce, const VLayoutObjectDrawingSpec& inSpec, IFFContext& ioContext);
[[nodiscard]] int32_t WriteFontSpecChunk(LayoutSpecWriter& ioWriter, bool inForce, const VLayoutObjectFontSpec& inSpec, IFFContext& ioContext, VQzDatabase* inDatabase);
// Chunk handlers, on a context whose current chunk is the one named.
[[nodiscard]] int32_t ReadDrawingSpecChunk(LayoutSpecReader& ioReader, IFFContext& ioContext);
[[nodiscard]] int32_t ReadFontSpecChunk(LayoutSpecReader& ioReader, IFFContext& ioContext);
[[nodiscard]] int32_t ReadLegacyDrawingChunk(LayoutSpecReader& ioReader, IFFContext& ioContext);
[[nodiscard]] int32_t ReadLegacyFontChunk(LayoutSpecReader& ioReader, IFFContext& ioContext, VQzDatabase* inDatabase);
