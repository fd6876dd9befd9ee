// Playing enhanced and Windows metafiles on a graphic context: one GDI state (objects, colours,
// modes, mapping, world transform, clip, position, path) that the records of either form
// change, and figures drawn on the context through it. Every count and offset a record gives
// is checked against the record before it is read; a damaged record ends the playback.

#include "platform/win/gdi/EmfFormat.h"
#include "platform/win/gdi/Metafile.h"

#include "platform/emulation/PictOpcodes.h"
#include "platform/paint/VImage.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

using emf::Reader;
using ulmo::VAffineTransform;
using ulmo::VColor;
using ulmo::VImage;
using ulmo::VPoint;
using ulmo::VRect;
using ulmo::VRegion;

namespace {

// Plays both metafile formats by walking their records in order and letting each one change a
// shared GDI state or draw through it. The entry points first check the layout of the data up to
// its end record, then work out the picture's frame, build a Player that maps it onto the
// destination and feed it one record at a time. PlayEmfRecord and PlayWmfRecord decode their
// formats into the same Player calls, so mapping, clipping, objects and paths behave alike. The
// state carries over from record to record, so their order matters, and drawing done before a
// failing record stays.
constexpr size_t kMaxSavedStates = 1024;
// Limits a count taken from a record to 1048576 before it is multiplied or memory is reserved for
// it.
constexpr size_t kMaxPoints = 1 << 20;
constexpr double kMaxTextPixels = 16384;
constexpr double kMinTextPixels = 0.5; // smaller text shows nothing, and fonts refuse it
constexpr double kMaxTextAspect = 64;

VColor ColorOf(uint32_t inColor) { return VColor::WIN_FromCOLORREF(inColor & 0xFFFFFF); }

struct PlayPen {
	uint32_t fStyle = 0; // PS_ style bits
	double fWidth = 0; // logical units; 0 a hairline
	uint32_t fColor = 0;
	// Empty for a solid line. EMR_EXTCREATEPEN fills it for pens that list their own dashes, and
	// ApplyPen relates the lengths to the pen's width.
	std::vector<double> fDash; // logical units
};
struct PlayBrush {
	enum Kind { kSolid, kNull, kHatch, kPattern } fKind = kSolid;
	uint32_t fColor = 0xFFFFFF;
	// kHatch: set bits in the colour, the rest the background; kPattern: set bits in the text
	// colour (mono) or in fColor, the rest in fBack.
	std::array<uint8_t, 8> fBits {};
	bool fMono = false;
	uint32_t fBack = 0xFFFFFF;
};
struct PlayFont {
	std::u16string fFace = u"DejaVu Sans";
	double fHeight = 12;
	int32_t fWeight = 400;
	bool fItalic = false;
	int32_t fEscapement = 0; // tenths of a degree, counter-clockwise
};
using PlayObject = std::variant<std::monostate, PlayPen, PlayBrush, PlayFont>;

// One byte is a row and its top bit the leftmost pixel, the same layout PatternBrush builds. Index
// 5 and anything above share the last pattern, so an odd index still gives a brush.
std::array<uint8_t, 8> HatchBits(uint32_t inHatch)
{
	switch (inHatch) {
	case 0: return { 0, 0, 0, 0xFF, 0, 0, 0, 0 };
	case 1: return { 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08 };
	case 2: return { 0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01 };
	case 3: return { 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80 };
	case 4: return { 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08 };
	default: return { 0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81 };
	}
}

PlayBrush StockBrush(uint32_t inIndex)
{
	PlayBrush brush;
	switch (inIndex) {
	case 0: brush.fColor = 0xFFFFFF; break;
	case 1: brush.fColor = 0xC0C0C0; break;
	case 2: brush.fColor = 0x808080; break;
	case 3: brush.fColor = 0x404040; break;
	case 4: brush.fColor = 0; break;
	default: brush.fKind = PlayBrush::kNull; break;
	}
	return brush;
}

PlayPen StockPen(uint32_t inIndex)
{
	PlayPen pen;
	if (inIndex == 6)
		pen.fColor = 0xFFFFFF;
	else if (inIndex == 8)
		pen.fStyle = PS_NULL;
	return pen;
}

// A device-independent bitmap (its header, colours and bits at offsets of a record) as an
// image; null for a depth, compression or size the record does not hold.
ulmo::VRefPtr<VImage> ReadDIB(Reader& ioRecord, size_t inHeaderAt, size_t inHeaderSize, size_t inBitsAt, size_t inBitsSize, bool inPremultiplied)
{
	// Both ranges are checked against the record up front, so the header fields below can be read
	// without a test each.
	if (inHeaderSize < 40 || !ioRecord.Has(inHeaderAt, inHeaderSize) || !ioRecord.Has(inBitsAt, inBitsSize))
		return nullptr;
	const uint32_t headerSize = ioRecord.U32(inHeaderAt);
	const int32_t width = ioRecord.I32(inHeaderAt + 4);
	const int32_t rawHeight = ioRecord.I32(inHeaderAt + 8);
	const uint16_t depth = ioRecord.U16(inHeaderAt + 14);
	const uint32_t compression = ioRecord.U32(inHeaderAt + 16);
	uint32_t colours = ioRecord.U32(inHeaderAt + 32);
	// A negative height marks a top-down bitmap and is allowed; INT32_MIN alone is refused because
	// abs cannot represent its positive.
	if (headerSize < 40 || headerSize > inHeaderSize || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
		return nullptr;
	const int32_t height = std::abs(rawHeight);
	if (width > kPictMaxSide || height > kPictMaxSide || int64_t(width) * height > kPictMaxPixels)
		return nullptr;
	if (!(compression == 0 || (compression == 3 && (depth == 16 || depth == 32))))
		return nullptr;
	if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
		return nullptr;
	// Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, 8 words, 32 bytes. Comparing
	// stride times height with the bits given is what lets the pixel loop read its rows unchecked.
	const size_t stride = ((size_t(width) * depth + 31) / 32) * 4;
	if (inBitsSize < stride * size_t(height))
		return nullptr;
	std::vector<uint32_t> palette;
	if (depth <= 8) {
		// A count of 0 stands for the full palette of the depth, and a count the depth cannot
		// index is cut to it: 0 and 300 at depth 8 both give 256.
		if (colours == 0 || colours > (1u << depth))
			colours = 1u << depth;
		const size_t tableAt = inHeaderAt + headerSize;
		const size_t available = inHeaderSize > headerSize ? (inHeaderSize - headerSize) / 4 : 0;
		for (uint32_t i = 0; i < colours; ++i) {
			// Colours the header does not hold are black.
			const uint32_t quad = i < available ? ioRecord.U32(tableAt + 4 * i) : 0;
			palette.push_back(0xFF000000 | (quad & 0xFFFFFF));
		}
	}
	ulmo::VRefPtr<VImage> image = VImage::Create(width, height);
	if (!image)
		return nullptr;
	const uint8_t* bits = ioRecord.At(inBitsAt);
	for (int32_t y = 0; y < height; ++y) {
		// The image is filled from the top, so a bottom-up bitmap of 4 rows supplies its stored
		// row 3 for y 0.
		const uint8_t* row = bits + stride * size_t(rawHeight < 0 ? y : height - 1 - y);
		auto* out = reinterpret_cast<uint32_t*>(image->GetData() + size_t(y) * image->GetStride());
		for (int32_t x = 0; x < width; ++x) {
			uint32_t pixel = 0;
			switch (depth) {
			// Pixels are packed from the high bits down, so x 0 is bit 7. An index past a short
			// palette takes its last colour: with 10 colours at depth 4, index 12 reads entry 9.
			case 1: pixel = palette[std::min<size_t>((row[x >> 3] >> (7 - (x & 7))) & 1, palette.size() - 1)]; break;
			case 4: pixel = palette[std::min<size_t>((row[x >> 1] >> (x & 1 ? 0 : 4)) & 0xF, palette.size() - 1)]; break;
			case 8: pixel = palette[std::min<size_t>(row[x], palette.size() - 1)]; break;
			case 16: {
				const uint16_t value = uint16_t(row[2 * x] | row[2 * x + 1] << 8);
				// Repeats the top bits at the bottom so that the full range is reached: 31 becomes
				// 248 + 7 = 255 and 16 becomes 128 + 4 = 132.
				const auto expand = [](uint32_t inFive) { return (inFive << 3) | (inFive >> 2); };
				pixel = 0xFF000000 | expand((value >> 10) & 31) << 16 | expand((value >> 5) & 31) << 8 | expand(value & 31);
				break;
			}
			case 24: pixel = 0xFF000000 | uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x]; break;
			default: {
				const uint32_t value = uint32_t(row[4 * x]) | uint32_t(row[4 * x + 1]) << 8 | uint32_t(row[4 * x + 2]) << 16 | uint32_t(row[4 * x + 3]) << 24;
				if (!inPremultiplied) {
					// The fourth byte is not read as alpha here; forcing it to opaque keeps a
					// bitmap that leaves it at 0 from vanishing.
					pixel = 0xFF000000 | (value & 0xFFFFFF);
				} else {
					// Premultiplied: no component above the alpha.
					const uint32_t alpha = value >> 24;
					const auto clamp = [alpha](uint32_t inComponent) { return std::min(inComponent, alpha); };
					pixel = alpha << 24 | clamp((value >> 16) & 0xFF) << 16 | clamp((value >> 8) & 0xFF) << 8 | clamp(value & 0xFF);
				}
				break;
			}
			}
			out[x] = pixel;
		}
	}
	image->MarkDirty();
	return image;
}

// An 8 x 8 pattern from a brush's bitmap: for a mono brush the black (0) bits paint the text
// colour; otherwise the pixels of the first pixel's colour are the background and the others
// take the first colour that differs from it.
PlayBrush PatternBrush(const ulmo::VRefPtr<VImage>& inImage, bool inMono)
{
	PlayBrush brush;
	brush.fKind = PlayBrush::kPattern;
	brush.fMono = inMono;
	// A null image still gives a brush, one with no bit set, so the creating record fills its slot
	// and a later selection finds a brush there.
	if (!inImage)
		return brush;
	const VColor back = inImage->GetPixel(0, 0);
	std::optional<VColor> fore;
	for (int32_t y = 0; y < 8; ++y) {
		uint8_t row = 0;
		for (int32_t x = 0; x < 8; ++x) {
			// The modulo tiles a bitmap smaller than 8 pixels; of a larger one the top left 8 by 8
			// pixels count.
			const VColor pixel = inImage->GetPixel(x % inImage->GetWidth(), y % inImage->GetHeight());
			const bool set = inMono ? (pixel.fRed | pixel.fGreen | pixel.fBlue) == 0 : !(pixel == back);
			if (set) {
				row |= uint8_t(0x80 >> x);
				if (!fore)
					fore = pixel;
			}
		}
		brush.fBits[size_t(y)] = row;
	}
	if (!inMono) {
		brush.fBack = RGB(back.fRed, back.fGreen, back.fBlue);
		brush.fColor = fore ? RGB(fore->fRed, fore->fGreen, fore->fBlue) : brush.fBack;
	}
	return brush;
}

// The part of an image a copy takes (the whole image when the part is all of it).
ulmo::VRefPtr<VImage> Crop(const ulmo::VRefPtr<VImage>& inImage, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
{
	if (!inImage)
		return nullptr;
	// The same image is handed back, not a copy, so the result must not be written to;
	// Player::Image clones it before it scales the alpha.
	if (inX == 0 && inY == 0 && inWidth == inImage->GetWidth() && inHeight == inImage->GetHeight())
		return inImage;
	inX = std::clamp(inX, 0, inImage->GetWidth());
	inY = std::clamp(inY, 0, inImage->GetHeight());
	inWidth = std::min(inWidth, inImage->GetWidth() - inX);
	inHeight = std::min(inHeight, inImage->GetHeight() - inY);
	if (inWidth <= 0 || inHeight <= 0)
		return nullptr;
	ulmo::VRefPtr<VImage> part = VImage::Create(inWidth, inHeight);
	if (!part)
		return nullptr;
	for (int32_t y = 0; y < inHeight; ++y)
		std::memcpy(part->GetData() + size_t(y) * part->GetStride(), inImage->GetData() + size_t(inY + y) * inImage->GetStride() + size_t(inX) * 4, size_t(inWidth) * 4);
	part->MarkDirty();
	return part;
}

} // namespace

namespace gdiplay {

// The GDI state the records change, and the figures drawn through it.
class Player {
public:
	// fBase takes the metafile's device units to the context's device and is fixed from the
	// transform the context has now. The argument of Multiply acts first, so a point goes through
	// inDeviceToContext and then through the context's own transform. The slot count is kept
	// between 1 and 65535. A picture starts with a black pen and a white brush.
	Player(ulmo::VGraphicContext& ioContext, const VAffineTransform& inDeviceToContext, size_t inObjects, double inDPI)
		: fContext(ioContext)
		, fBase(ioContext.GetTransform().Multiply(inDeviceToContext))
		, fObjects(std::min<size_t>(std::max<size_t>(inObjects, 1), 65535))
		, fDPI(inDPI)
	{
		fState.fPen = StockPen(7);
		fState.fBrush = StockBrush(0);
	}

	// What Save and Restore copy. The object table and the path being built stand outside it, so a
	// restore leaves both alone.
	struct State {
		PlayPen fPen;
		PlayBrush fBrush;
		PlayFont fFont;
		uint32_t fTextColor = 0, fBkColor = 0xFFFFFF, fBkMode = OPAQUE, fROP2 = R2_COPYPEN, fPolyFill = ALTERNATE, fTextAlign = 0;
		int32_t fMapMode = MM_TEXT;
		VPoint fWindowOrg, fWindowExt { 1, 1 }, fViewportOrg, fViewportExt { 1, 1 };
		VAffineTransform fWorld;
		VPoint fPosition;
		// No value means unclipped, which differs from an empty region that hides everything.
		// Because it is kept in device units, a later change of mapping does not move it.
		std::optional<VRegion> fClip; // device units
	};
	State fState;

	// --- Objects
	bool Store(size_t inIndex, PlayObject inObject)
	{
		// Refuses an index past the table instead of growing it. The record cases ignore the
		// result, so such an object is dropped and the playback goes on.
		if (inIndex >= fObjects.size())
			return false;
		fObjects[inIndex] = std::move(inObject);
		return true;
	}
	// The lowest free slot (Windows metafiles' rule); -1 when none.
	int32_t FreeSlot() const
	{
		// Windows metafile records name no slot, so their order decides it: with 0 and 1 taken and
		// 0 deleted, the next object goes to 0. A slot is free while it holds monostate.
		for (size_t i = 0; i < fObjects.size(); ++i)
			if (std::holds_alternative<std::monostate>(fObjects[i]))
				return int32_t(i);
		return -1;
	}
	void Select(uint32_t inIndex)
	{
		// The flag marks a stock object, whose number is in the low byte. 18 is treated as the
		// white brush 0 and 19 as the black pen 7.
		if (inIndex & emf::kStockObject) {
			const uint32_t stock = inIndex & 0xFF;
			if (stock <= 5 || stock == 18)
				fState.fBrush = StockBrush(stock == 18 ? 0 : stock);
			else if (stock <= 8 || stock == 19)
				fState.fPen = StockPen(stock == 19 ? 7 : stock);
			else
				fState.fFont = PlayFont();
			return;
		}
		if (inIndex >= fObjects.size())
			return;
		// The object is copied into the state, so deleting or replacing its slot later does not
		// change what is selected. A free slot matches none of the three kinds and leaves the
		// selection as it was.
		if (const auto* pen = std::get_if<PlayPen>(&fObjects[inIndex]))
			fState.fPen = *pen;
		else if (const auto* brush = std::get_if<PlayBrush>(&fObjects[inIndex]))
			fState.fBrush = *brush;
		else if (const auto* font = std::get_if<PlayFont>(&fObjects[inIndex]))
			fState.fFont = *font;
	}
	void Delete(uint32_t inIndex)
	{
		if (!(inIndex & emf::kStockObject) && inIndex < fObjects.size())
			fObjects[inIndex] = std::monostate();
	}

	// --- States
	void Save()
	{
		// Saves past the limit are dropped, which bounds the memory that a long run of save
		// records can take.
		if (fSaved.size() < kMaxSavedStates)
			fSaved.push_back(fState);
	}
	void Restore(int32_t inWhich)
	{
		// Negative: relative to the newest; positive: the nth saved.
		size_t index;
		if (inWhich < 0) {
			// Widened to 64 bits before the sign is turned, as INT32_MIN has no 32-bit positive.
			// With three states saved, -2 and 2 both lead to index 1.
			if (size_t(-int64_t(inWhich)) > fSaved.size())
				return;
			index = fSaved.size() - size_t(-int64_t(inWhich));
		} else {
			if (inWhich == 0 || size_t(inWhich) > fSaved.size())
				return;
			index = size_t(inWhich) - 1;
		}
		fState = fSaved[index];
		// Drops the restored state and those saved after it, so one saved state can be restored
		// once.
		fSaved.resize(index);
	}

	// --- Mapping: logical units to device units.
	VAffineTransform PageTransform() const
	{
		const State& s = fState;
		double sx = 1, sy = 1;
		switch (s.fMapMode) {
		case MM_ANISOTROPIC:
		case MM_ISOTROPIC:
			// A zero window extent would divide by zero and counts as scale 1. A window of 200 on
			// a viewport of 100 gives 0.5, and opposite signs flip the axis.
			sx = s.fWindowExt.fX ? s.fViewportExt.fX / s.fWindowExt.fX : 1;
			sy = s.fWindowExt.fY ? s.fViewportExt.fY / s.fWindowExt.fY : 1;
			if (s.fMapMode == MM_ISOTROPIC) {
				// Isotropic takes the smaller scale for both axes and keeps each sign, so the
				// picture fits the viewport and an upward y axis stays upward.
				const double scale = std::min(std::abs(sx), std::abs(sy));
				sx = std::copysign(scale, sx);
				sy = std::copysign(scale, sy);
			}
			break;
		// These fixed modes count y upwards, hence the negative sy. fDPI is the pixels of one
		// inch, which is 254 units in this mode.
		case 2: sx = fDPI / 254, sy = -sx; break; // MM_LOMETRIC
		case 3: sx = fDPI / 2540, sy = -sx; break; // MM_HIMETRIC
		case 4: sx = fDPI / 100, sy = -sx; break; // MM_LOENGLISH
		case 5: sx = fDPI / 1000, sy = -sx; break; // MM_HIENGLISH
		case 6: sx = fDPI / 1440, sy = -sx; break; // MM_TWIPS
		default: break;
		}
		VAffineTransform page;
		// The last step acts first on a point: the world transform, then minus the window origin,
		// the scale, and plus the viewport origin. With a window origin of 10, scale 0.5 and
		// viewport origin 5, x 50 lands at (50 - 10) * 0.5 + 5 = 25.
		page.Translate(s.fViewportOrg.fX, s.fViewportOrg.fY);
		page.Scale(sx, sy);
		page.Translate(-s.fWindowOrg.fX, -s.fWindowOrg.fY);
		return page.Multiply(s.fWorld);
	}
	VRect DeviceRect(const VRect& inLogical) const { return PageTransform().TransformRect(inLogical); }

	// --- Clip, in device units.
	void ClipTo(const VRegion& inRegion, uint32_t inMode)
	{
		switch (inMode) {
		case RGN_AND:
			if (fState.fClip)
				fState.fClip->Intersect(inRegion);
			else
				fState.fClip = inRegion;
			break;
		case RGN_OR:
			if (fState.fClip)
				fState.fClip->Add(inRegion);
			break;
		case RGN_XOR:
			if (fState.fClip) {
				// The result is the union less the overlap, so the overlap has to be taken before
				// the union overwrites the clip.
				VRegion both = *fState.fClip;
				both.Intersect(inRegion);
				fState.fClip->Add(inRegion);
				fState.fClip->Subtract(both);
			} else {
				fState.fClip = inRegion;
			}
			break;
		case RGN_DIFF:
			// Unclipped has no region of its own to cut from, so a rectangle far larger than a
			// page takes its place first.
			if (!fState.fClip)
				fState.fClip = VRegion(VRect { -1e6, -1e6, 1e6, 1e6 });
			fState.fClip->Subtract(inRegion);
			break;
		default: fState.fClip = inRegion; break;
		}
	}
	// Mapped at once, so the rectangle follows the mapping in force at this record and not the one
	// in force at later figures. Rounding the edges makes neighbouring rectangles meet without a
	// gap.
	void IntersectClipRect(const VRect& inLogical) { ClipTo(VRegion(Snap(DeviceRect(inLogical))), RGN_AND); }
	void ExcludeClipRect(const VRect& inLogical) { ClipTo(VRegion(Snap(DeviceRect(inLogical))), RGN_DIFF); }
	static VRect Snap(const VRect& inRect) { return { std::round(inRect.fLeft), std::round(inRect.fTop), std::round(inRect.fRight), std::round(inRect.fBottom) }; }

	// --- Drawing: the figure in logical units, in the context with the state applied.
	// Cairo takes a matrix it cannot invert as an error that stays with the context: a
	// figure under one (or under numbers that are not finite) is not drawn.
	static bool IsUsable(const VAffineTransform& inTransform)
	{
		// The determinant is the factor by which areas change. A viewport extent of 0 makes it 0,
		// and such a figure is passed over without ending the playback.
		const double det = inTransform.fXX * inTransform.fYY - inTransform.fXY * inTransform.fYX;
		return std::isfinite(det) && std::abs(det) > 1e-12 && std::abs(det) < 1e24 && std::isfinite(inTransform.fX0) && std::isfinite(inTransform.fY0);
	}

	// Runs a drawing function with the state applied and puts the context back after it. The clip
	// is set between the base and the page transform because it is in device units; after
	// ConcatTransform it would be mapped once more. The function may not run at all, so changes
	// that must happen, such as a new current position, belong outside it.
	template <class Draw>
	void Paint(Draw&& inDraw)
	{
		if (!IsUsable(fBase.Multiply(PageTransform())))
			return;
		fContext.SaveState();
		fContext.SetTransform(fBase);
		if (fState.fClip)
			fContext.ClipRegion(*fState.fClip);
		fContext.ConcatTransform(PageTransform());
		fContext.SetAntiAliasing(false);
		// Clears a dash set on the context before, since ApplyPen sets one only for pens that have
		// it.
		fContext.SetLineDashPattern({});
		inDraw(fContext);
		fContext.RestoreState();
	}
	bool HasBrush() const { return fState.fBrush.fKind != PlayBrush::kNull; }
	bool HasPen() const { return (fState.fPen.fStyle & PS_STYLE_MASK) != PS_NULL; }
	bool InsidePen() const { return (fState.fPen.fStyle & PS_STYLE_MASK) == PS_INSIDEFRAME; }
	void ApplyBrush(ulmo::VGraphicContext& ioContext) const
	{
		const PlayBrush& brush = fState.fBrush;
		// In transparent mode the gaps of a hatch or a mono pattern let the page through. A
		// coloured pattern brings its own background and is not affected.
		const VColor back = fState.fBkMode == TRANSPARENT ? VColor { 0, 0, 0, 0 } : ColorOf(fState.fBkColor);
		switch (brush.fKind) {
		case PlayBrush::kHatch:
			ioContext.SetFillColor(ColorOf(brush.fColor));
			ioContext.SetFillPattern(brush.fBits, back);
			break;
		case PlayBrush::kPattern:
			ioContext.SetFillColor(ColorOf(brush.fMono ? fState.fTextColor : brush.fColor));
			ioContext.SetFillPattern(brush.fBits, brush.fMono ? back : ColorOf(brush.fBack));
			break;
		default: ioContext.SetFillColor(ColorOf(brush.fColor)); break;
		}
		ioContext.SetFillInverting(fState.fROP2 == R2_XORPEN || fState.fROP2 == R2_NOT);
	}
	double ApplyPen(ulmo::VGraphicContext& ioContext) const
	{
		const PlayPen& pen = fState.fPen;
		ioContext.SetLineColor(ColorOf(pen.fColor));
		ioContext.SetLineWidth(pen.fWidth);
		if (!pen.fDash.empty()) {
			std::vector<double> dash = pen.fDash;
			// The lengths are handed over in multiples of the line width: a dash of 12 with a
			// width of 4 becomes 3. A hairline counts as width 1, which avoids dividing by zero.
			for (double& length : dash)
				length /= std::max(pen.fWidth, 1.0);
			ioContext.SetLineDashPattern(std::move(dash));
		}
		return pen.fWidth;
	}

	// Windows metafiles draw in GDI's compatible mode: a box without a pen fills a unit short
	// of its right and bottom edges.
	bool fCompatibleBoxes = false;

	enum class Box { kRect, kOval, kRound };
	void DrawBox(Box inKind, VRect inRect, double inCorner = 0)
	{
		// Edges may come in either order and are sorted first, so that the unit taken off for
		// compatible boxes comes from the true right and bottom.
		if (inRect.fLeft > inRect.fRight)
			std::swap(inRect.fLeft, inRect.fRight);
		if (inRect.fTop > inRect.fBottom)
			std::swap(inRect.fTop, inRect.fBottom);
		if (fCompatibleBoxes && !HasPen())
			inRect = { inRect.fLeft, inRect.fTop, inRect.fRight - 1, inRect.fBottom - 1 };
		if (inRect.IsEmpty())
			return;
		Paint([&](ulmo::VGraphicContext& context) {
			if (HasBrush()) {
				ApplyBrush(context);
				switch (inKind) {
				case Box::kRect: context.FillRect(inRect); break;
				case Box::kOval: context.FillOval(inRect); break;
				case Box::kRound: context.FillRoundRect(inRect, inCorner); break;
				}
			}
			if (HasPen()) {
				const double width = ApplyPen(context);
				// A centred pen straddles the outline; an inside one keeps within it.
				const double out = InsidePen() ? 0 : std::max(width, 0.0) / 2;
				// A centred pen of width 4 on a box from 10 to 50 frames 8 to 52. The corner
				// diameter of a round box grows by the same 4, which keeps the curve in step with
				// the larger box.
				const VRect frame = inRect.Inset(-out, -out);
				switch (inKind) {
				case Box::kRect: context.FrameRect(frame); break;
				case Box::kOval: context.FrameOval(frame); break;
				case Box::kRound: context.FrameRoundRect(frame, inCorner + 2 * out); break;
				}
			}
		});
	}
	void DrawPolygon(const std::vector<VPoint>& inPoints, bool inFill, bool inClosed)
	{
		if (inPoints.size() < 2)
			return;
		Paint([&](ulmo::VGraphicContext& context) {
			if (inFill && inClosed && inPoints.size() >= 3 && HasBrush()) {
				ApplyBrush(context);
				context.FillPolygon(inPoints);
			}
			if (HasPen()) {
				ApplyPen(context);
				context.FramePolygon(inPoints, inClosed);
			}
		});
	}
	void LineTo(const VPoint& inTo)
	{
		if (fInPath) {
			// A line with no figure begun starts one at the current position; otherwise it extends
			// the last figure by one point.
			if (fFigures.empty() || fFigures.back().fPoints.empty())
				fFigures.push_back({ { fState.fPosition } });
			fFigures.back().fPoints.push_back(inTo);
		} else if (HasPen()) {
			const VPoint from = fState.fPosition;
			Paint([&](ulmo::VGraphicContext& context) {
				ApplyPen(context);
				context.DrawLine(from, inTo);
			});
		}
		fState.fPosition = inTo;
	}
	void MoveTo(const VPoint& inTo)
	{
		fState.fPosition = inTo;
		if (fInPath)
			fFigures.push_back({ { inTo } });
	}
	// Points of a poly record: into the path, or drawn.
	void Poly(std::vector<VPoint> inPoints, bool inClosed, bool inFromPosition, bool inBezier)
	{
		// The current position becomes the first point. For curves it is the start of the first
		// cubic, so it has to be in place before Flatten runs.
		if (inFromPosition)
			inPoints.insert(inPoints.begin(), fState.fPosition);
		if (inBezier)
			inPoints = Flatten(inPoints);
		if (inPoints.empty())
			return;
		if (fInPath) {
			// When a figure is continued, the first point is skipped: it is the position put in
			// front above, and the figure's end would otherwise be entered twice.
			if (inFromPosition && !fFigures.empty() && !fFigures.back().fPoints.empty())
				fFigures.back().fPoints.insert(fFigures.back().fPoints.end(), inPoints.begin() + 1, inPoints.end());
			else
				fFigures.push_back({ inPoints, inClosed });
		} else {
			DrawPolygon(inPoints, inClosed, inClosed);
		}
		if (inFromPosition)
			fState.fPosition = inPoints.back();
	}
	static std::vector<VPoint> Flatten(const std::vector<VPoint>& inPoints)
	{
		std::vector<VPoint> flat;
		if (inPoints.empty())
			return flat;
		flat.push_back(inPoints[0]);
		// Three more points extend the curve by one cubic of 16 straight pieces, so 7 points give
		// 1 + 2 * 16 = 33. Points left over that do not make a full cubic are dropped.
		for (size_t i = 1; i + 2 < inPoints.size(); i += 3) {
			const VPoint p0 = inPoints[i - 1], p1 = inPoints[i], p2 = inPoints[i + 1], p3 = inPoints[i + 2];
			for (int step = 1; step <= 16; ++step) {
				const double t = step / 16.0, u = 1 - t;
				flat.push_back({ u * u * u * p0.fX + 3 * u * u * t * p1.fX + 3 * u * t * t * p2.fX + t * t * t * p3.fX, u * u * u * p0.fY + 3 * u * u * t * p1.fY + 3 * u * t * t * p2.fY + t * t * t * p3.fY });
			}
		}
		return flat;
	}
	// Arcs, chords and pies as polygons along the ellipse, counter-clockwise from the start
	// radial to the end one.
	void Arc(const VRect& inBox, const VPoint& inStart, const VPoint& inEnd, int inKind)
	{
		const double cx = (inBox.fLeft + inBox.fRight) / 2, cy = (inBox.fTop + inBox.fBottom) / 2;
		const double rx = std::abs(inBox.GetWidth()) / 2, ry = std::abs(inBox.GetHeight()) / 2;
		if (rx <= 0 || ry <= 0)
			return;
		// Dividing by the radii turns the ellipse into a circle before the angle is taken, and the
		// minus sign makes angles grow counter-clockwise on a page whose y runs down.
		double a0 = std::atan2(-(inStart.fY - cy) / ry, (inStart.fX - cx) / rx);
		double a1 = std::atan2(-(inEnd.fY - cy) / ry, (inEnd.fX - cx) / rx);
		// Keeps the sweep counter-clockwise: from the top, 90 degrees, to the right, 0 degrees, it
		// runs from 90 to 360. Equal radials give the full ellipse.
		if (a1 <= a0)
			a1 += 2 * M_PI;
		std::vector<VPoint> points;
		const int steps = 64;
		for (int i = 0; i <= steps; ++i) {
			const double a = a0 + (a1 - a0) * i / steps;
			points.push_back({ cx + rx * std::cos(a), cy - ry * std::sin(a) });
		}
		// Kind 0 is an open arc, 1 a chord closed from its end to its start, and 2 a pie that goes
		// through the centre. The last two are filled as well.
		if (inKind == 2)
			points.push_back({ cx, cy });
		DrawPolygon(points, inKind != 0, inKind != 0);
	}
	void BeginPath()
	{
		fInPath = true;
		fFigures.clear();
	}
	// The figures stay in place for the fill, stroke or clip record that uses them up.
	void EndPath() { fInPath = false; }
	void CloseFigure()
	{
		if (!fFigures.empty())
			fFigures.back().fClosed = true;
	}
	void DrawPath(bool inFill, bool inStroke)
	{
		// Using the path also ends and empties it, so a second fill or stroke record finds nothing
		// to draw.
		fInPath = false;
		for (const Figure& figure : fFigures) {
			if (figure.fPoints.size() < 2)
				continue;
			Paint([&](ulmo::VGraphicContext& context) {
				if (inFill && figure.fPoints.size() >= 3 && HasBrush()) {
					ApplyBrush(context);
					context.FillPolygon(figure.fPoints);
				}
				if (inStroke && HasPen()) {
					ApplyPen(context);
					context.FramePolygon(figure.fPoints, figure.fClosed || inFill);
				}
			});
		}
		fFigures.clear();
	}
	// A path made the clip: its figures' device bounds.
	void ClipToPath(uint32_t inMode)
	{
		VRegion area;
		for (const Figure& figure : fFigures)
			for (const VPoint& point : figure.fPoints) {
				const VPoint device = PageTransform().TransformPoint(point);
				// Adds a unit square per point, so the bounds are not empty even for a single
				// point or an upright line: (0, 0) and (10, 5) give 0 to 11 by 0 to 6. A path
				// without points leaves the clip as it was.
				area.Add(VRect { std::floor(device.fX), std::floor(device.fY), std::floor(device.fX) + 1, std::floor(device.fY) + 1 });
			}
		if (!area.IsEmpty())
			ClipTo(VRegion(area.GetBounds()), inMode);
		fFigures.clear();
		fInPath = false;
	}

	void FillArea(const VRegion& inDeviceArea, const std::optional<PlayBrush>& inBrush, bool inInvert)
	{
		// Works in device units, under the base transform alone. The area is set as a clip and its
		// bounds are filled through it, so a region of many rectangles takes one fill.
		if (inDeviceArea.IsEmpty() || !IsUsable(fBase))
			return;
		fContext.SaveState();
		fContext.SetTransform(fBase);
		if (fState.fClip)
			fContext.ClipRegion(*fState.fClip);
		fContext.ClipRegion(inDeviceArea);
		fContext.SetAntiAliasing(false);
		if (inInvert) {
			fContext.SetFillColor(ulmo::kWhiteColor);
			fContext.SetFillInverting(true);
		} else {
			// ApplyBrush reads its brush from the state, so the given one is swapped in for the
			// call and the selected one put back.
			const PlayBrush saved = fState.fBrush;
			if (inBrush)
				fState.fBrush = *inBrush;
			ApplyBrush(fContext);
			fState.fBrush = saved;
		}
		fContext.FillRect(inDeviceArea.GetBounds());
		fContext.RestoreState();
	}

	void Text(const std::u16string& inText, VPoint inReference, uint32_t inOptions, const std::optional<VRect>& inRect)
	{
		// The background comes first, under the text, and is painted for empty text too, so a
		// record can serve to fill just a rectangle.
		if (inOptions & ETO_OPAQUE && inRect) {
			Paint([&](ulmo::VGraphicContext& context) {
				context.SetFillColor(ColorOf(fState.fBkColor));
				context.FillRect(*inRect);
			});
		}
		if (inText.empty())
			return;
		const uint32_t align = fState.fTextAlign;
		if (align & TA_UPDATECP)
			inReference = fState.fPosition;
		const PlayFont& font = fState.fFont;
		// Text taller than any page, or too small to show, is not laid out.
		const VAffineTransform toDevice = fBase.Multiply(PageTransform());
		// The text's height in device pixels: the font height, without its sign and at least 1,
		// times the y scale.
		const double devicePixels = std::max(std::abs(font.fHeight), 1.0) * std::hypot(toDevice.fXY, toDevice.fYY);
		// Written as the negation of what is accepted, so a size that is not a number is turned
		// away as well.
		if (!(devicePixels <= kMaxTextPixels && devicePixels >= kMinTextPixels))
			return;
		// Nor text squashed or stretched past what a font scales to (the font engine refuses it).
		const double across = std::hypot(toDevice.fXX, toDevice.fYX), down = std::hypot(toDevice.fXY, toDevice.fYY);
		// The width follows the x scale and the height the y scale; at 100 across and 1 down the
		// ratio passes 64 and the text is left out.
		if (!(across * std::max(std::abs(font.fHeight), 1.0) <= kMaxTextPixels && across <= kMaxTextAspect * down && down <= kMaxTextAspect * across))
			return;
		const uint32_t style = (font.fWeight > 500 ? uint32_t(ulmo::kFontBold) : 0u) | (font.fItalic ? uint32_t(ulmo::kFontItalic) : 0u);
		const ulmo::VFont face(ulmo::VString(std::u16string_view(font.fFace)), std::max(std::abs(font.fHeight), 1.0), style);
		const ulmo::VString text { std::u16string_view(inText) };
		const ulmo::VTextMetrics metrics = face.MeasureText(text);
		double dx = 0, dy = 0;
		// TA_CENTER contains the bit of TA_RIGHT, so it is tested first and in full; the other
		// order would set centred text to the right.
		if ((align & TA_CENTER) == TA_CENTER)
			dx = -metrics.fWidth / 2;
		else if (align & TA_RIGHT)
			dx = -metrics.fWidth;
		// DrawText wants the baseline, so dy is the way there from the reference point. With
		// ascent 9 and height 12, top alignment gives 9 and bottom alignment 9 - 12 = -3.
		if ((align & TA_BASELINE) == TA_BASELINE)
			dy = 0;
		else if (align & 8) // TA_BOTTOM
			dy = metrics.fAscent - metrics.fHeight;
		else
			dy = metrics.fAscent;
		Paint([&](ulmo::VGraphicContext& context) {
			if (inOptions & ETO_CLIPPED && inRect)
				context.ClipRect(*inRect);
			// The clip rectangle above is set before the move and the turn, as it is in unturned
			// logical units. The alignment offset comes last, so it turns with the text around the
			// reference point.
			context.Translate(inReference.fX, inReference.fY);
			// Escapement turns the baseline counter-clockwise on the page.
			if (font.fEscapement)
				context.Rotate(-font.fEscapement / 10.0);
			context.SetFont(face);
			context.SetTextColor(ColorOf(fState.fTextColor));
			context.DrawText(text, { dx, dy });
		});
		if (align & TA_UPDATECP)
			fState.fPosition.fX = inReference.fX + metrics.fWidth;
	}

	void Image(const ulmo::VRefPtr<VImage>& inImage, const VRect& inDestination, uint8_t inAlpha = 255)
	{
		if (!inImage || inDestination.GetWidth() == 0 || inDestination.GetHeight() == 0)
			return;
		ulmo::VRefPtr<VImage> image = inImage;
		if (inAlpha != 255) {
			// The image may be shared with the caller, so the alpha goes onto a copy. The pixels
			// are premultiplied and all four bytes scale alike: 200 at alpha 128 gives (25600 +
			// 127) / 255 = 100.
			image = inImage->Clone();
			if (!image)
				return;
			for (int32_t y = 0; y < image->GetHeight(); ++y) {
				uint8_t* row = image->GetData() + size_t(y) * image->GetStride();
				for (int32_t x = 0; x < image->GetWidth() * 4; ++x)
					row[x] = uint8_t((row[x] * inAlpha + 127) / 255);
			}
			image->MarkDirty();
		}
		VRect destination = inDestination;
		Paint([&](ulmo::VGraphicContext& context) {
			// A negative extent mirrors the image.
			if (destination.fRight < destination.fLeft || destination.fBottom < destination.fTop) {
				// The origin moves to the given corner and the axis is reversed: a box from 100 to
				// 60 is drawn as 0 to 40, running left from 100.
				const double sx = destination.fRight < destination.fLeft ? -1 : 1, sy = destination.fBottom < destination.fTop ? -1 : 1;
				context.Translate(destination.fLeft, destination.fTop);
				context.Scale(sx, sy);
				destination = VRect { 0, 0, std::abs(destination.GetWidth()), std::abs(destination.GetHeight()) };
			}
			context.DrawImage(*image, destination);
		});
	}
	void PatternBlit(const VRect& inDestination, uint32_t inROP)
	{
		// Two codes bring a fixed brush, black or white, whatever is selected, and two others
		// invert the destination. Codes not named here end in a plain fill with the selected
		// brush, or in nothing when that is the null brush.
		const std::optional<PlayBrush> brush = inROP == 0x00000042 ? std::optional<PlayBrush>(StockBrush(4)) : inROP == 0x00FF0062 ? std::optional<PlayBrush>(StockBrush(0)) : std::nullopt;
		if (inROP == 0x00AA0029)
			return; // the destination kept
		if (inROP == 0x00550009 || inROP == 0x005A0049) {
			FillArea(VRegion(Snap(DeviceRect(inDestination))), std::nullopt, true);
			return;
		}
		if (!brush && !HasBrush())
			return;
		FillArea(VRegion(Snap(DeviceRect(inDestination))), brush, false);
	}

private:
	struct Figure {
		std::vector<VPoint> fPoints;
		bool fClosed = false;
	};
	ulmo::VGraphicContext& fContext;
	VAffineTransform fBase;
	std::vector<PlayObject> fObjects;
	std::vector<State> fSaved;
	double fDPI;
	bool fInPath = false;
	std::vector<Figure> fFigures;
};

} // namespace gdiplay

using gdiplay::Player;

namespace {

// A region's data (RGNDATA: a 32-byte header, then its rectangles) as a region.
bool ReadRegionData(Reader& ioRecord, size_t inAt, size_t inSize, VRegion& outRegion)
{
	if (inSize < 32 || !ioRecord.Has(inAt, inSize))
		return false;
	const uint32_t count = ioRecord.U32(inAt + 8);
	// Compared by division, so a huge count cannot overflow: 64 bytes leave room for (64 - 32) /
	// 16 = 2 rectangles.
	if (count > (inSize - 32) / 16)
		return false;
	outRegion.Clear();
	for (uint32_t i = 0; i < count; ++i) {
		const size_t at = inAt + 32 + 16 * i;
		const VRect rect { double(ioRecord.I32(at)), double(ioRecord.I32(at + 4)), double(ioRecord.I32(at + 8)), double(ioRecord.I32(at + 12)) };
		if (!rect.IsEmpty())
			outRegion.Add(rect);
	}
	return true;
}

VRect ReadRectL(Reader& ioRecord, size_t inAt) { return { double(ioRecord.I32(inAt)), double(ioRecord.I32(inAt + 4)), double(ioRecord.I32(inAt + 8)), double(ioRecord.I32(inAt + 12)) }; }

// Points of a poly record: 16-bit or 32-bit pairs, their count checked against the record.
bool ReadPoints(Reader& ioRecord, size_t inAt, uint32_t inCount, bool inShort, std::vector<VPoint>& outPoints)
{
	const size_t each = inShort ? 4 : 8;
	// The count is limited before the multiplication and the reserve, so a damaged one allocates
	// nothing.
	if (inCount > kMaxPoints || !ioRecord.Has(inAt, size_t(inCount) * each))
		return false;
	outPoints.clear();
	outPoints.reserve(inCount);
	for (uint32_t i = 0; i < inCount; ++i) {
		const size_t at = inAt + i * each;
		outPoints.push_back(inShort ? VPoint { double(ioRecord.I16(at)), double(ioRecord.I16(at + 2)) } : VPoint { double(ioRecord.I32(at)), double(ioRecord.I32(at + 4)) });
	}
	return true;
}

// One enhanced metafile record; false when it is damaged.
bool PlayEmfRecord(Player& ioPlayer, uint32_t inType, Reader& r)
{
	// Offsets count from the start of the record, whose type and size fill the first 8 bytes. The
	// reference stays valid through Restore, which assigns to fState in place.
	Player::State& s = ioPlayer.fState;
	const auto point = [&](size_t inAt) { return VPoint { double(r.I32(inAt)), double(r.I32(inAt + 4)) }; };
	switch (inType) {
	case emf::EMR_SETWINDOWEXTEX: s.fWindowExt = point(8); break;
	case emf::EMR_SETWINDOWORGEX: s.fWindowOrg = point(8); break;
	case emf::EMR_SETVIEWPORTEXTEX: s.fViewportExt = point(8); break;
	case emf::EMR_SETVIEWPORTORGEX: s.fViewportOrg = point(8); break;
	case emf::EMR_SETMAPMODE: s.fMapMode = r.I32(8); break;
	case emf::EMR_SETBKMODE: s.fBkMode = r.U32(8); break;
	case emf::EMR_SETPOLYFILLMODE: s.fPolyFill = r.U32(8); break;
	case emf::EMR_SETROP2: s.fROP2 = r.U32(8); break;
	case emf::EMR_SETTEXTALIGN: s.fTextAlign = r.U32(8); break;
	case emf::EMR_SETTEXTCOLOR: s.fTextColor = r.U32(8); break;
	case emf::EMR_SETBKCOLOR: s.fBkColor = r.U32(8); break;
	case emf::EMR_MOVETOEX: ioPlayer.MoveTo(point(8)); break;
	case emf::EMR_LINETO: ioPlayer.LineTo(point(8)); break;
	case emf::EMR_SAVEDC: ioPlayer.Save(); break;
	case emf::EMR_RESTOREDC: ioPlayer.Restore(r.I32(8)); break;
	case emf::EMR_SETWORLDTRANSFORM:
	case emf::EMR_MODIFYWORLDTRANSFORM: {
		VAffineTransform xform { r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28) };
		// An infinite or undefined number would pass into the later mappings, so it ends the
		// playback here.
		if (!std::isfinite(xform.fXX) || !std::isfinite(xform.fYX) || !std::isfinite(xform.fXY) || !std::isfinite(xform.fYY) || !std::isfinite(xform.fX0) || !std::isfinite(xform.fY0))
			return false;
		if (inType == emf::EMR_SETWORLDTRANSFORM) {
			s.fWorld = xform;
		} else {
			switch (r.U32(32)) {
			case 1: s.fWorld = VAffineTransform(); break; // MWT_IDENTITY
			case 2: s.fWorld = s.fWorld.Multiply(xform); break; // MWT_LEFTMULTIPLY: the new first
			case 3: s.fWorld = xform.Multiply(s.fWorld); break; // MWT_RIGHTMULTIPLY
			case 4: s.fWorld = xform; break; // MWT_SET
			default: break;
			}
		}
		break;
	}
	case emf::EMR_SELECTOBJECT: ioPlayer.Select(r.U32(8)); break;
	case emf::EMR_DELETEOBJECT: ioPlayer.Delete(r.U32(8)); break;
	case emf::EMR_CREATEPEN: {
		PlayPen pen;
		pen.fStyle = r.U32(12);
		pen.fWidth = r.I32(16);
		pen.fColor = r.U32(24);
		ioPlayer.Store(r.U32(8), pen);
		break;
	}
	case emf::EMR_EXTCREATEPEN: {
		PlayPen pen;
		pen.fStyle = r.U32(28);
		// Only a geometric pen has a width in logical units; a cosmetic one is drawn as a
		// hairline.
		pen.fWidth = (pen.fStyle & 0x10000) ? r.U32(32) : 0;
		pen.fColor = r.U32(40);
		const uint32_t entries = r.U32(48);
		// This style lists its own dash lengths, which are raised to at least 1 so that none is
		// empty.
		if ((pen.fStyle & PS_STYLE_MASK) == 7) {
			if (entries > 64 || !r.Has(52, size_t(entries) * 4))
				return false;
			for (uint32_t i = 0; i < entries; ++i)
				pen.fDash.push_back(std::max<double>(r.U32(52 + 4 * i), 1));
		}
		ioPlayer.Store(r.U32(8), pen);
		break;
	}
	case emf::EMR_CREATEBRUSHINDIRECT: {
		PlayBrush brush;
		const uint32_t style = r.U32(12);
		brush.fColor = r.U32(16);
		if (style == BS_NULL) {
			brush.fKind = PlayBrush::kNull;
		} else if (style == BS_HATCHED) {
			brush.fKind = PlayBrush::kHatch;
			brush.fBits = HatchBits(r.U32(20));
		}
		ioPlayer.Store(r.U32(8), brush);
		break;
	}
	case emf::EMR_CREATEMONOBRUSH:
	case emf::EMR_CREATEDIBPATTERNBRUSHPT: {
		const PlayBrush brush = PatternBrush(ReadDIB(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28), false), inType == emf::EMR_CREATEMONOBRUSH);
		ioPlayer.Store(r.U32(8), brush);
		break;
	}
	case emf::EMR_EXTCREATEFONTINDIRECTW: {
		if (!r.Has(12, 92))
			return false;
		PlayFont font;
		font.fHeight = r.I32(12);
		font.fEscapement = r.I32(20);
		font.fWeight = r.I32(28);
		font.fItalic = r.U8(32) != 0;
		std::u16string face;
		for (size_t i = 0; i < 32; ++i) {
			const char16_t c = char16_t(r.U16(40 + 2 * i));
			if (!c)
				break;
			face.push_back(c);
		}
		if (!face.empty())
			font.fFace = face;
		ioPlayer.Store(r.U32(8), font);
		break;
	}
	case emf::EMR_RECTANGLE: ioPlayer.DrawBox(Player::Box::kRect, ReadRectL(r, 8)); break;
	case emf::EMR_ELLIPSE: ioPlayer.DrawBox(Player::Box::kOval, ReadRectL(r, 8)); break;
	// The context takes one corner diameter, so the record's two are averaged: 20 and 10 give 15.
	case emf::EMR_ROUNDRECT: ioPlayer.DrawBox(Player::Box::kRound, ReadRectL(r, 8), (std::abs(double(r.I32(24))) + std::abs(double(r.I32(28)))) / 2.0); break;
	case emf::EMR_ARC:
	case emf::EMR_ARCTO:
	case emf::EMR_CHORD:
	case emf::EMR_PIE: ioPlayer.Arc(ReadRectL(r, 8), point(24), point(32), inType == emf::EMR_PIE ? 2 : inType == emf::EMR_CHORD ? 1 : 0); break;
	case emf::EMR_POLYGON:
	case emf::EMR_POLYLINE:
	case emf::EMR_POLYBEZIER:
	case emf::EMR_POLYBEZIERTO:
	case emf::EMR_POLYLINETO:
	case emf::EMR_POLYGON16:
	case emf::EMR_POLYLINE16:
	case emf::EMR_POLYBEZIER16:
	case emf::EMR_POLYBEZIERTO16:
	case emf::EMR_POLYLINETO16: {
		// Relies on the 16-bit types of this case being numbered from EMR_POLYBEZIER16 up and the
		// 32-bit ones below it. A new type in the list has to respect that.
		const bool isShort = inType >= emf::EMR_POLYBEZIER16;
		std::vector<VPoint> points;
		if (!ReadPoints(r, 28, r.U32(24), isShort, points))
			return false;
		const bool closed = inType == emf::EMR_POLYGON || inType == emf::EMR_POLYGON16;
		const bool fromPosition = inType == emf::EMR_POLYBEZIERTO || inType == emf::EMR_POLYLINETO || inType == emf::EMR_POLYBEZIERTO16 || inType == emf::EMR_POLYLINETO16;
		const bool bezier = inType == emf::EMR_POLYBEZIER || inType == emf::EMR_POLYBEZIERTO || inType == emf::EMR_POLYBEZIER16 || inType == emf::EMR_POLYBEZIERTO16;
		ioPlayer.Poly(std::move(points), closed, fromPosition, bezier);
		break;
	}
	case emf::EMR_POLYPOLYGON:
	case emf::EMR_POLYPOLYLINE:
	case emf::EMR_POLYPOLYGON16:
	case emf::EMR_POLYPOLYLINE16: {
		const bool isShort = inType == emf::EMR_POLYPOLYGON16 || inType == emf::EMR_POLYPOLYLINE16;
		const uint32_t polys = r.U32(24), total = r.U32(28);
		if (polys > kMaxPoints || !r.Has(32, size_t(polys) * 4))
			return false;
		std::vector<VPoint> all;
		// The points of the whole record follow the table of counts. Each figure takes its share
		// from at onwards, and a count larger than the rest is refused, which also keeps the
		// subtraction from going below zero.
		if (!ReadPoints(r, 32 + size_t(polys) * 4, total, isShort, all))
			return false;
		size_t at = 0;
		for (uint32_t i = 0; i < polys; ++i) {
			const uint32_t count = r.U32(32 + 4 * size_t(i));
			if (count > all.size() - at)
				return false;
			ioPlayer.Poly(std::vector<VPoint>(all.begin() + long(at), all.begin() + long(at + count)), inType == emf::EMR_POLYPOLYGON || inType == emf::EMR_POLYPOLYGON16, false, false);
			at += count;
		}
		break;
	}
	case emf::EMR_SETPIXELV: {
		const VPoint at = point(8);
		PlayBrush brush;
		brush.fColor = r.U32(16);
		// A pixel is one logical unit square, mapped and rounded: at scale 0.5 the one at x 0
		// covers 0 to 1, and the one at x 1 rounds to nothing.
		ioPlayer.FillArea(VRegion(Player::Snap(ioPlayer.DeviceRect({ at.fX, at.fY, at.fX + 1, at.fY + 1 }))), brush, false);
		break;
	}
	case emf::EMR_BEGINPATH: ioPlayer.BeginPath(); break;
	case emf::EMR_ENDPATH: ioPlayer.EndPath(); break;
	case emf::EMR_CLOSEFIGURE: ioPlayer.CloseFigure(); break;
	// Beginning and ending at once empties the path without drawing it.
	case emf::EMR_ABORTPATH: ioPlayer.BeginPath(), ioPlayer.EndPath(); break;
	case emf::EMR_FILLPATH: ioPlayer.DrawPath(true, false); break;
	case emf::EMR_STROKEPATH: ioPlayer.DrawPath(false, true); break;
	case emf::EMR_STROKEANDFILLPATH: ioPlayer.DrawPath(true, true); break;
	case emf::EMR_SELECTCLIPPATH: ioPlayer.ClipToPath(r.U32(8)); break;
	case emf::EMR_INTERSECTCLIPRECT: ioPlayer.IntersectClipRect(ReadRectL(r, 8)); break;
	case emf::EMR_EXCLUDECLIPRECT: ioPlayer.ExcludeClipRect(ReadRectL(r, 8)); break;
	case emf::EMR_OFFSETCLIPRGN:
		if (s.fClip)
			s.fClip->Offset(r.I32(8), r.I32(12));
		break;
	case emf::EMR_EXTSELECTCLIPRGN: {
		const uint32_t size = r.U32(8), mode = r.U32(12);
		// Without region data the copy mode takes the clip away, and the other modes leave it
		// unchanged.
		if (size == 0) {
			if (mode == RGN_COPY)
				s.fClip.reset();
			break;
		}
		VRegion region;
		if (!ReadRegionData(r, 16, size, region))
			return false;
		ioPlayer.ClipTo(region, mode);
		break;
	}
	case emf::EMR_FILLRGN:
	case emf::EMR_PAINTRGN:
	case emf::EMR_INVERTRGN:
	case emf::EMR_FRAMERGN: {
		// The region's rectangles are logical units.
		const size_t dataAt = inType == emf::EMR_FILLRGN ? 32 : inType == emf::EMR_FRAMERGN ? 40 : 28;
		VRegion logical;
		// The region data starts after the record's own fields: a fill adds a brush index at 28, a
		// frame adds that index and two sizes, and the other two types add nothing.
		if (!ReadRegionData(r, dataAt, r.U32(24), logical))
			return false;
		VRegion device;
		for (const VRect& rect : logical.GetRects())
			device.Add(Player::Snap(ioPlayer.DeviceRect(rect)));
		if (inType == emf::EMR_INVERTRGN) {
			ioPlayer.FillArea(device, std::nullopt, true);
		} else if (inType == emf::EMR_FRAMERGN) {
			// The outline: the region less itself shrunk by the frame's width and height.
			const double w = std::abs(double(r.I32(32))), h = std::abs(double(r.I32(36)));
			VRegion inner;
			for (const VRect& rect : device.GetRects())
				inner.Add(rect.Inset(w, h));
			VRegion frame = device;
			frame.Subtract(inner);
			// Select resolves stock and table indices alike but changes the state, so the brush is
			// kept and put back after this one fill.
			PlayBrush saved = s.fBrush;
			ioPlayer.Select(r.U32(28));
			ioPlayer.FillArea(frame, std::nullopt, false);
			s.fBrush = saved;
		} else if (inType == emf::EMR_FILLRGN) {
			PlayBrush saved = s.fBrush;
			ioPlayer.Select(r.U32(28));
			ioPlayer.FillArea(device, std::nullopt, false);
			s.fBrush = saved;
		} else {
			ioPlayer.FillArea(device, std::nullopt, false);
		}
		break;
	}
	case emf::EMR_EXTTEXTOUTW:
	case emf::EMR_EXTTEXTOUTA: {
		const uint32_t count = r.U32(44), stringAt = r.U32(48), options = r.U32(52);
		const bool wide = inType == emf::EMR_EXTTEXTOUTW;
		// The string's offset counts from the start of the record, and its whole length is checked
		// before a character is read.
		if (count > 65536 || !r.Has(stringAt, size_t(count) * (wide ? 2 : 1)))
			return false;
		std::u16string text;
		for (uint32_t i = 0; i < count; ++i)
			text.push_back(wide ? char16_t(r.U16(stringAt + 2 * i)) : char16_t(r.U8(stringAt + i)));
		const VRect rect = ReadRectL(r, 56);
		// An empty rectangle counts as none, and the opaque and clip options then have no effect.
		ioPlayer.Text(text, point(36), options, rect.IsEmpty() ? std::nullopt : std::optional<VRect>(rect));
		break;
	}
	case emf::EMR_STRETCHDIBITS: {
		const VRect destination = VRect::FromSize(r.I32(24), r.I32(28), r.I32(72), r.I32(76));
		ulmo::VRefPtr<VImage> image = ReadDIB(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), false);
		// A header size of 0 means a record without a bitmap, which draws nothing; a bitmap that
		// is announced but unreadable is damage.
		if (r.U32(52) && !image)
			return false;
		ioPlayer.Image(Crop(image, r.I32(32), r.I32(36), r.I32(40), r.I32(44)), destination);
		break;
	}
	case emf::EMR_BITBLT:
	case emf::EMR_STRETCHBLT: {
		// Destination, raster operation, source origin and transform, its background, then the
		// bitmap (none for pattern copies).
		const VRect destination = VRect::FromSize(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
		const uint32_t rop = r.U32(40);
		const uint32_t bmiSize = r.U32(88);
		if (!bmiSize) {
			ioPlayer.PatternBlit(destination, rop);
			break;
		}
		ulmo::VRefPtr<VImage> image = ReadDIB(r, r.U32(84), bmiSize, r.U32(92), r.U32(96), false);
		if (!image)
			return false;
		// A plain copy carries no source size and takes the destination's.
		const int32_t sw = inType == emf::EMR_STRETCHBLT ? r.I32(100) : int32_t(destination.GetWidth());
		const int32_t sh = inType == emf::EMR_STRETCHBLT ? r.I32(104) : int32_t(destination.GetHeight());
		ioPlayer.Image(Crop(image, r.I32(44), r.I32(48), sw, sh), destination);
		break;
	}
	case emf::EMR_ALPHABLEND: {
		const VRect destination = VRect::FromSize(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
		const uint32_t blend = r.U32(40);
		// Bit 24 says whether the pixels carry alpha, and bits 16 to 23 hold an alpha for the
		// image as a whole: 0x01800000 has both, the second being 128.
		ulmo::VRefPtr<VImage> image = ReadDIB(r, r.U32(84), r.U32(88), r.U32(92), r.U32(96), (blend >> 24) & 1);
		if (!image)
			return false;
		ioPlayer.Image(Crop(image, r.I32(44), r.I32(48), r.I32(100), r.I32(104)), destination, uint8_t(blend >> 16));
		break;
	}
	default: break; // records that change nothing drawn here
	}
	// Single fields are read above without a test each and the reader is asked once here, when the
	// record has already taken effect. Cases that loop over a count check its range first.
	return !r.Failed();
}

} // namespace

bool IsEnhMetaFileData(const uint8_t* inData, size_t inSize, ENHMETAHEADER* outHeader)
{
	if (!inData || inSize < 88)
		return false;
	Reader header(inData, inSize);
	const uint32_t headerSize = header.U32(4);
	if (header.U32(0) != emf::EMR_HEADER || headerSize < 88 || headerSize > inSize || headerSize % 4 || header.U32(40) != emf::kSignature)
		return false;
	size_t at = headerSize;
	bool ended = false;
	while (at < inSize && !ended) {
		if (inSize - at < 8)
			return false;
		Reader record(inData + at, inSize - at);
		const uint32_t type = record.U32(0), size = record.U32(4);
		// A size of at least 8 keeps the walk moving, and a size within the rest lets the playback
		// use these sizes unchecked later.
		if (size < 8 || size % 4 || size > inSize - at)
			return false;
		ended = type == emf::EMR_EOF;
		at += size;
	}
	// Data without an end record is refused, while bytes after the first end record are ignored.
	if (!ended)
		return false;
	if (outHeader) {
		ENHMETAHEADER& h = *outHeader;
		h.iType = emf::EMR_HEADER;
		h.nSize = headerSize;
		h.rclBounds = { header.I32(8), header.I32(12), header.I32(16), header.I32(20) };
		h.rclFrame = { header.I32(24), header.I32(28), header.I32(32), header.I32(36) };
		h.dSignature = emf::kSignature;
		h.nVersion = header.U32(44);
		// The length walked, end record included, and not the length the header claims.
		h.nBytes = uint32_t(at);
		h.nRecords = header.U32(52);
		h.nHandles = header.U16(56);
		h.nDescription = header.U32(60);
		h.szlDevice = { header.I32(72), header.I32(76) };
		h.szlMillimeters = { header.I32(80), header.I32(84) };
		// The micrometres stand at bytes 100 to 107, so a shorter header leaves them at 0 and the
		// frame is worked out from the millimetres.
		if (headerSize >= 108)
			h.szlMicrometers = { header.I32(100), header.I32(104) };
	}
	return true;
}

bool GetEnhMetaFileFrame(const ENHMETAHEADER& inHeader, VRect& outFrame)
{
	const SIZEL& device = inHeader.szlDevice;
	// The micrometres, when the header has them, are exact where the millimetres are rounded.
	const bool micro = inHeader.szlMicrometers.cx > 0 && inHeader.szlMicrometers.cy > 0;
	const SIZEL size = micro ? inHeader.szlMicrometers : inHeader.szlMillimeters;
	const double perUnit = micro ? 0.1 : 100.0; // hundredths of a millimetre in one
	const RECT& frame = inHeader.rclFrame;
	if (device.cx > 0 && device.cy > 0 && size.cx > 0 && size.cy > 0 && frame.right > frame.left && frame.bottom > frame.top) {
		// Hundredths of a millimetre to pixels, rounded: the frame was a whole number of them.
		const double px = double(device.cx) / (size.cx * perUnit), py = double(device.cy) / (size.cy * perUnit);
		// A device 720 pixels and 254000 micrometres wide has 720 / 25400 pixels per hundredth of
		// a millimetre, so a frame edge at 2540 lands on 72.
		outFrame = { std::round(frame.left * px), std::round(frame.top * py), std::round(frame.right * px), std::round(frame.bottom * py) };
		if (!outFrame.IsEmpty())
			return true;
	}
	// Used when the frame or device size is missing or the frame rounds to nothing. Bounds include
	// their last pixel, so 0 to 71 becomes 0 to 72.
	const RECT& bounds = inHeader.rclBounds;
	if (bounds.right < bounds.left || bounds.bottom < bounds.top)
		return false;
	outFrame = { double(bounds.left), double(bounds.top), double(bounds.right) + 1, double(bounds.bottom) + 1 };
	return true;
}

bool PlayEnhMetaFileOnContext(const uint8_t* inData, size_t inSize, ulmo::VGraphicContext& ioContext, const VRect& inDestination)
{
	ENHMETAHEADER header;
	// The chain of records is checked before the first is drawn, so a cut-off file draws nothing.
	// A bad field inside a record is found only as it plays.
	if (!IsEnhMetaFileData(inData, inSize, &header))
		return false;
	VRect frame;
	if (!GetEnhMetaFileFrame(header, frame) || frame.IsEmpty())
		return true; // nothing drawn
	// Moves the frame's corner to the origin, scales, and moves to the destination: a frame from
	// 10, 72 wide, on a box from 100, 144 wide, takes 46 to (46 - 10) * 2 + 100 = 172.
	VAffineTransform place;
	place.Translate(inDestination.fLeft, inDestination.fTop);
	place.Scale(inDestination.GetWidth() / frame.GetWidth(), inDestination.GetHeight() / frame.GetHeight());
	place.Translate(-frame.fLeft, -frame.fTop);
	// Feeds the mapping modes with fixed physical units; a header without a width in millimetres
	// falls back to 72.
	const double dpi = header.szlMillimeters.cx > 0 ? header.szlDevice.cx * 25.4 / header.szlMillimeters.cx : 72;
	Player player(ioContext, place, header.nHandles, dpi);
	size_t at = header.nSize;
	while (at < inSize) {
		Reader record(inData + at, inSize - at);
		const uint32_t type = record.U32(0), size = record.U32(4);
		if (type == emf::EMR_EOF)
			break;
		// Narrowed to the one record, so that a field read does not run on into the next.
		Reader fields(inData + at, size);
		if (!PlayEmfRecord(player, type, fields))
			return false;
		at += size;
	}
	return true;
}

// --- Windows metafiles

namespace {

// A Windows metafile's records start after its header (and the placeable header before it).
struct WmfLayout {
	size_t fRecordsAt = 0;
	uint16_t fObjects = 0;
	bool fPlaceable = false;
	VRect fPlaceableBox;
	uint16_t fUnitsPerInch = 0;
};

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

bool ReadWmfLayout(const uint8_t* inData, size_t inSize, WmfLayout& outLayout)
{
	Reader reader(inData, inSize);
	size_t at = 0;
	if (inSize >= 22 && reader.U32(0) == kPlaceableKey) {
		outLayout.fPlaceable = true;
		outLayout.fPlaceableBox = { double(reader.I16(6)), double(reader.I16(8)), double(reader.I16(10)), double(reader.I16(12)) };
		outLayout.fUnitsPerInch = reader.U16(14);
		at = 22;
	}
	if (inSize < at + 18)
		return false;
	const uint16_t type = reader.U16(at), headerWords = reader.U16(at + 2);
	if ((type != 1 && type != 2) || headerWords != 9)
		return false;
	outLayout.fObjects = reader.U16(at + 10);
	outLayout.fRecordsAt = at + 18;
	// Records: a size in words (at least 3) within the data, the last the end record.
	size_t record = outLayout.fRecordsAt;
	while (true) {
		// record does not pass inSize, because the size test below holds each step within the
		// data, so this difference cannot wrap.
		if (inSize - record < 6)
			return false;
		const uint32_t words = reader.U32(record);
		const uint16_t function = reader.U16(record + 4);
		// Fewer than three words cannot hold size and function, and a size of 0 would keep the
		// loop at the same place for ever.
		if (words < 3 || words > (inSize - record) / 2)
			return false;
		if (function == 0)
			return true;
		record += size_t(words) * 2;
	}
}

// One Windows metafile record (its parameters from offset 6); false when damaged.
bool PlayWmfRecord(Player& ioPlayer, uint16_t inFunction, Reader& r)
{
	Player::State& s = ioPlayer.fState;
	// Parameters are signed words counted from byte 6, after size and function; a colour takes two
	// of them, so color(3) covers words 3 and 4.
	const auto w = [&](size_t inIndex) { return double(r.I16(6 + 2 * inIndex)); };
	const auto color = [&](size_t inIndex) { return r.U32(6 + 2 * inIndex); };
	// Rectangles stand bottom, right, top, left.
	const auto box = [&](size_t inFirst) { return VRect { w(inFirst + 3), w(inFirst + 2), w(inFirst + 1), w(inFirst) }; };
	switch (inFunction) {
	case 0x0103: s.fMapMode = int32_t(w(0)); break;
	case 0x020B: s.fWindowOrg = { w(1), w(0) }; break;
	case 0x020C: s.fWindowExt = { w(1), w(0) }; break;
	case 0x020D: s.fViewportOrg = { w(1), w(0) }; break;
	case 0x020E: s.fViewportExt = { w(1), w(0) }; break;
	case 0x0102: s.fBkMode = uint32_t(r.U16(6)); break;
	case 0x0106: s.fPolyFill = uint32_t(r.U16(6)); break;
	case 0x0104: s.fROP2 = uint32_t(r.U16(6)); break;
	case 0x012E: s.fTextAlign = r.U16(6); break;
	case 0x0209: s.fTextColor = color(0); break;
	case 0x0201: s.fBkColor = color(0); break;
	case 0x001E: ioPlayer.Save(); break;
	case 0x0127: ioPlayer.Restore(int32_t(w(0))); break;
	case 0x0214: ioPlayer.MoveTo({ w(1), w(0) }); break;
	case 0x0213: ioPlayer.LineTo({ w(1), w(0) }); break;
	case 0x012D: ioPlayer.Select(r.U16(6)); break;
	case 0x01F0: ioPlayer.Delete(r.U16(6)); break;
	case 0x02FA: { // CREATEPENINDIRECT
		PlayPen pen;
		pen.fStyle = r.U16(6);
		pen.fWidth = w(1);
		pen.fColor = color(3);
		// The record names no slot. The lowest free one is taken, and later select records count
		// on that numbering. With the table full the object is dropped.
		const int32_t slot = ioPlayer.FreeSlot();
		if (slot >= 0)
			ioPlayer.Store(size_t(slot), pen);
		break;
	}
	case 0x02FC: { // CREATEBRUSHINDIRECT
		PlayBrush brush;
		const uint16_t style = r.U16(6);
		brush.fColor = color(1);
		if (style == BS_NULL) {
			brush.fKind = PlayBrush::kNull;
		} else if (style == BS_HATCHED) {
			brush.fKind = PlayBrush::kHatch;
			brush.fBits = HatchBits(r.U16(10));
		}
		const int32_t slot = ioPlayer.FreeSlot();
		if (slot >= 0)
			ioPlayer.Store(size_t(slot), brush);
		break;
	}
	case 0x0142: { // DIBCREATEPATTERNBRUSH: style, colour use, then a DIB
		ulmo::VRefPtr<VImage> image;
		const size_t dibAt = 10;
		// The palette is taken at its full size for the depth, 8 bytes at depth 1 and 1024 at
		// depth 8. A bitmap that does not fit leaves the image null, and the brush still takes its
		// slot so that later numbers stay right.
		if (r.Size() > dibAt + 40) {
			const uint32_t headerSize = r.U32(dibAt);
			const uint16_t depth = r.U16(dibAt + 14);
			const size_t table = depth <= 8 ? (size_t(1) << depth) * 4 : 0;
			if (headerSize >= 40 && headerSize <= r.Size() - dibAt && table <= r.Size() - dibAt - headerSize)
				image = ReadDIB(r, dibAt, headerSize + table, dibAt + headerSize + table, r.Size() - dibAt - headerSize - table, false);
		}
		const PlayBrush brush = PatternBrush(image, false);
		const int32_t slot = ioPlayer.FreeSlot();
		if (slot >= 0)
			ioPlayer.Store(size_t(slot), brush);
		break;
	}
	case 0x02FB: { // CREATEFONTINDIRECT
		PlayFont font;
		font.fHeight = w(0);
		font.fEscapement = int32_t(w(2));
		font.fWeight = int32_t(w(4));
		font.fItalic = r.U8(16) != 0;
		std::u16string face;
		// The face ends at a zero or with the record, whichever comes first, so the length is
		// tested for each byte.
		for (size_t i = 0; i < 32 && r.Has(24 + i, 1); ++i) {
			const uint8_t c = r.U8(24 + i);
			if (!c)
				break;
			face.push_back(char16_t(c));
		}
		if (!face.empty())
			font.fFace = face;
		const int32_t slot = ioPlayer.FreeSlot();
		if (slot >= 0)
			ioPlayer.Store(size_t(slot), font);
		break;
	}
	case 0x00F7: // CREATEPALETTE
	case 0x01F9: // CREATEPATTERNBRUSH
	case 0x06FF: { // CREATEREGION: each takes a slot
		// These objects are not played, but they must occupy a slot or the objects after them
		// would be numbered too low. A null brush holds the place.
		const int32_t slot = ioPlayer.FreeSlot();
		if (slot >= 0)
			ioPlayer.Store(size_t(slot), PlayBrush { PlayBrush::kNull });
		break;
	}
	case 0x041B: ioPlayer.DrawBox(Player::Box::kRect, box(0)); break;
	case 0x0418: ioPlayer.DrawBox(Player::Box::kOval, box(0)); break;
	case 0x061C: ioPlayer.DrawBox(Player::Box::kRound, box(2), (std::abs(w(0)) + std::abs(w(1))) / 2); break;
	case 0x0817: // ARC: end point, start point, then the box
	case 0x081A: // PIE
	case 0x0830: // CHORD
		// The words run backwards: end y, end x, start y, start x, and then the box, bottom first.
		ioPlayer.Arc(box(4), { w(3), w(2) }, { w(1), w(0) }, inFunction == 0x081A ? 2 : inFunction == 0x0830 ? 1 : 0);
		break;
	case 0x0324:
	case 0x0325: {
		const uint16_t count = r.U16(6);
		std::vector<VPoint> points;
		if (!ReadPoints(r, 8, count, true, points))
			return false;
		ioPlayer.Poly(std::move(points), inFunction == 0x0324, false, false);
		break;
	}
	case 0x0538: { // POLYPOLYGON
		const uint16_t polys = r.U16(6);
		if (!r.Has(8, size_t(polys) * 2))
			return false;
		// The points of the polygons follow the table of counts without gaps, 4 bytes a point, so
		// at carries over from one polygon to the next.
		size_t at = 8 + size_t(polys) * 2;
		for (uint16_t i = 0; i < polys; ++i) {
			const uint16_t count = r.U16(8 + 2 * size_t(i));
			std::vector<VPoint> points;
			if (!ReadPoints(r, at, count, true, points))
				return false;
			ioPlayer.Poly(std::move(points), true, false, false);
			at += size_t(count) * 4;
		}
		break;
	}
	case 0x0416: ioPlayer.IntersectClipRect(box(0)); break;
	case 0x0415: ioPlayer.ExcludeClipRect(box(0)); break;
	case 0x0521: { // TEXTOUT: count, string, y, x
		const uint16_t count = r.U16(6);
		// The string is padded to a whole word: 5 characters take 6 bytes, which puts y at 14 and
		// x at 16.
		const size_t padded = (size_t(count) + 1) & ~size_t(1);
		if (!r.Has(8, padded + 4))
			return false;
		std::u16string text;
		for (uint16_t i = 0; i < count; ++i)
			text.push_back(char16_t(r.U8(8 + i)));
		ioPlayer.Text(text, { double(r.I16(8 + padded + 2)), double(r.I16(8 + padded)) }, 0, std::nullopt);
		break;
	}
	case 0x0A32: { // EXTTEXTOUT: y, x, count, options, [rect], string
		const uint16_t count = r.U16(10), options = r.U16(12);
		const bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
		// The rectangle's 8 bytes are there only when an option asks for them, and they push the
		// string from 14 to 22. Unlike in the box records it stands left, top, right, bottom.
		const size_t stringAt = hasRect ? 22 : 14;
		if (!r.Has(stringAt, count))
			return false;
		std::u16string text;
		for (uint16_t i = 0; i < count; ++i)
			text.push_back(char16_t(r.U8(stringAt + i)));
		std::optional<VRect> rect;
		if (hasRect)
			rect = VRect { double(r.I16(14)), double(r.I16(16)), double(r.I16(18)), double(r.I16(20)) };
		ioPlayer.Text(text, { w(1), w(0) }, options, rect);
		break;
	}
	case 0x0F43: { // STRETCHDIB: rop, colour use, source h, w, y, x, destination h, w, y, x, DIB
		const size_t dibAt = 28;
		if (r.Size() <= dibAt + 40)
			return false;
		const uint32_t headerSize = r.U32(dibAt);
		const uint16_t depth = r.U16(dibAt + 14);
		uint32_t colours = r.U32(dibAt + 32);
		if (depth <= 8 && (colours == 0 || colours > (1u << depth)))
			colours = 1u << depth;
		const size_t table = depth <= 8 ? size_t(colours) * 4 : 0;
		// Each subtraction follows the test that keeps it from going below zero, so the order of
		// the conditions matters.
		if (headerSize < 40 || headerSize > r.Size() - dibAt || table > r.Size() - dibAt - headerSize)
			return false;
		const size_t bitsAt = dibAt + headerSize + table;
		ulmo::VRefPtr<VImage> image = ReadDIB(r, dibAt, headerSize + table, bitsAt, r.Size() - bitsAt, false);
		if (!image)
			return false;
		const VRect destination = VRect::FromSize(w(10), w(9), w(8), w(7));
		// The source's y counts from the bitmap's bottom row.
		ulmo::VRefPtr<VImage> part = Crop(image, int32_t(w(6)), image->GetHeight() - int32_t(w(5)) - int32_t(w(3)), int32_t(w(4)), int32_t(w(3)));
		// A bitmap of 100 rows with source y 10 and height 30 is cut from row 60 down. When the
		// cut comes out empty the whole image is drawn instead.
		ioPlayer.Image(part ? part : image, destination);
		break;
	}
	case 0x0B41: // DIBSTRETCHBLT: rop, source h, w, y, x, destination h, w, y, x, DIB
	case 0x0940: { // DIBBITBLT: rop, source y, x, destination h, w, y, x, DIB
		const bool stretch = inFunction == 0x0B41;
		const size_t dibAt = stretch ? 26 : 22;
		// The raster operation takes two words, then come the source's four, or two in the plain
		// copy, and after them the destination.
		const size_t destinationWord = stretch ? 6 : 4;
		const VRect destination = VRect::FromSize(w(destinationWord + 3), w(destinationWord + 2), w(destinationWord + 1), w(destinationWord));
		if (r.Size() <= dibAt) {
			ioPlayer.PatternBlit(destination, r.U32(6));
			break;
		}
		const uint32_t headerSize = r.U32(dibAt);
		const uint16_t depth = r.U16(dibAt + 14);
		const size_t table = depth <= 8 ? (size_t(1) << depth) * 4 : 0;
		if (headerSize < 40 || headerSize > r.Size() - dibAt || table > r.Size() - dibAt - headerSize)
			return false;
		const size_t bitsAt = dibAt + headerSize + table;
		ulmo::VRefPtr<VImage> image = ReadDIB(r, dibAt, headerSize + table, bitsAt, r.Size() - bitsAt, false);
		if (!image)
			return false;
		ioPlayer.Image(image, destination);
		break;
	}
	default: break;
	}
	return !r.Failed();
}

} // namespace

bool IsWinMetaFileData(const uint8_t* inData, size_t inSize)
{
	WmfLayout layout;
	return inData && ReadWmfLayout(inData, inSize, layout);
}

bool GetWinMetaFileFrame(const uint8_t* inData, size_t inSize, VRect& outFrame)
{
	WmfLayout layout;
	if (!inData || !ReadWmfLayout(inData, inSize, layout))
		return false;
	if (layout.fPlaceable && layout.fUnitsPerInch) {
		const double scale = 72.0 / layout.fUnitsPerInch;
		// A box 2880 wide at 1440 units an inch is 2880 * 72 / 1440 = 144 pixels. The sign is
		// dropped because the box may be stored right to left.
		outFrame = { 0, 0, std::abs(layout.fPlaceableBox.GetWidth()) * scale, std::abs(layout.fPlaceableBox.GetHeight()) * scale };
		return !outFrame.IsEmpty();
	}
	// The first window extent.
	Reader reader(inData, inSize);
	// The loop needs no bounds test, as ReadWmfLayout has already walked to an end record. Only
	// the first window extent counts, its height stored before its width.
	for (size_t at = layout.fRecordsAt; reader.U16(at + 4) != 0; at += size_t(reader.U32(at)) * 2)
		if (reader.U16(at + 4) == 0x020C) {
			outFrame = { 0, 0, std::abs(double(reader.I16(at + 8))), std::abs(double(reader.I16(at + 6))) };
			return !outFrame.IsEmpty();
		}
	return false;
}

bool PlayWinMetaFileOnContext(const uint8_t* inData, size_t inSize, ulmo::VGraphicContext& ioContext, const VRect& inDestination)
{
	WmfLayout layout;
	if (!inData || !ReadWmfLayout(inData, inSize, layout))
		return false;
	VRect frame;
	if (!GetWinMetaFileFrame(inData, inSize, frame))
		return true;
	// The window (or the placeable box) in logical units onto the destination: the records'
	// own window and viewport give that mapping, the viewport being the destination.
	VAffineTransform place;
	place.Translate(inDestination.fLeft, inDestination.fTop);
	// place only moves; the scale comes from window and viewport, so a window record in the file
	// still changes the mapping. At least 16 slots are kept even if the header announces fewer.
	Player player(ioContext, place, std::max<size_t>(layout.fObjects, 16), 72);
	player.fState.fMapMode = MM_ANISOTROPIC;
	player.fCompatibleBoxes = true;
	player.fState.fViewportExt = { inDestination.GetWidth(), inDestination.GetHeight() };
	if (layout.fPlaceable) {
		player.fState.fWindowOrg = { layout.fPlaceableBox.fLeft, layout.fPlaceableBox.fTop };
		// The starting window, which the file's own window records may replace. The sign is kept
		// here, so a box stored right to left is mirrored.
		player.fState.fWindowExt = { layout.fPlaceableBox.GetWidth(), layout.fPlaceableBox.GetHeight() };
	} else {
		player.fState.fWindowExt = { frame.GetWidth(), frame.GetHeight() };
	}
	Reader reader(inData, inSize);
	for (size_t at = layout.fRecordsAt;;) {
		const uint32_t words = reader.U32(at);
		const uint16_t function = reader.U16(at + 4);
		if (function == 0)
			break;
		Reader fields(inData + at, size_t(words) * 2);
		// A metafile's own mapping mode stays anisotropic: the viewport is the destination's.
		if (function == 0x0103 || function == 0x020D || function == 0x020E) {
			// The step has to be made here too, or the loop would meet the same record for ever.
			at += size_t(words) * 2;
			continue;
		}
		if (!PlayWmfRecord(player, function, fields))
			return false;
		at += size_t(words) * 2;
	}
	return true;
}
