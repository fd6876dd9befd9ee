/*
 * Keeps a report's font, style, alignment and colours, applies them to a painter and stores them
 * in a chunk. Colours stay packed integers until QRColor converts them for painting. Values that
 * differ between merged fonts are marked as mixed, and building a font replaces a mixed size with
 * a usable one.
 */
#include "printing/quickreport/VQRFontInfo.h"

#include "printing/iff/CIFF_File.h"
#include "printing/quickreport/VQRTypes.h"

#include "platform/base/VString.h"
#include "platform/paint/VColor.h"
#include "platform/paint/VFont.h"
#include "platform/paint/VGraphicContext.h"

#include <cmath>

const char* const kQRStandardFontName = "Sans";

ulmo::VColor QRColor(int32_t inPacked)
{
	if (inPacked == -1)
		return ulmo::kWhiteColor;
	const uint32_t packed = uint32_t(inPacked);
	// The lowest byte goes first and the highest is dropped: 0x00030201 gives 1, 2, 3 with alpha
	// 255.
	return ulmo::VColor { uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16), 255 };
}

uint32_t VQRFontInfo::GetStyle() const
{
	uint32_t style = 0;
	if (fStyle & kQRStyleBold)
		style |= ulmo::kFontBold;
	if (fStyle & kQRStyleItalic)
		style |= ulmo::kFontItalic;
	return style;
}

ulmo::VFont VQRFontInfo::MakeFont() const
{
	// Size 12 stands in for zero or negative sizes, including the -1 that IntersectWith leaves.
	return ulmo::VFont(ulmo::VString(fName), fSize > 0 ? fSize : 12, GetStyle());
}

void VQRFontInfo::ApplyToPainter(ulmo::VGraphicContext& ioPainter, int32_t* outBackground, int32_t* outFrame) const
{
	ioPainter.SetFont(MakeFont());
	ioPainter.SetTextColor(QRColor(fTextColor));
	if (outBackground)
		*outBackground = fBackColor;
	if (outFrame)
		*outFrame = fFrameColor;
}

int32_t VQRFontInfo::LineHeight(ulmo::VGraphicContext& ioPainter) const
{
	// The painter keeps this font and text colour afterwards, so a caller that needs its old ones
	// must save them.
	ApplyToPainter(ioPainter);
	return int32_t(std::ceil(ioPainter.GetFont().GetLineHeight()));
}

// Reduces this font to what both have in common: sizes 10 and 12 give -1, and only style bits set
// in both remain. The alignment is not compared.
void VQRFontInfo::IntersectWith(const VQRFontInfo& inOther)
{
	if (fSize != inOther.fSize)
		fSize = -1;
	if (fTextColor != inOther.fTextColor)
		fTextColor = -1;
	if (fBackColor != inOther.fBackColor)
		fBackColor = kQRMixedColor;
	if (fFrameColor != inOther.fFrameColor)
		fFrameColor = kQRMixedColor;
	if (fName != inOther.fName)
		fName.clear();
	fStyle &= inOther.fStyle;
}

int32_t VQRFontInfo::Read(CIFF_File& ioFile)
{
	int32_t color = 0;
	int16_t words[4] = {};
	int32_t err = ioFile.ReadLongs(&color, 4);
	if (err == 0)
		err = ioFile.ReadWords(words, 4 * 2);
	if (err != 0)
		return err;
	fTextColor = color;
	fSize = words[1];
	fAlignment = words[2];
	fStyle = uint8_t(words[3] & 0xFF);
	ulmo::VString name;
	if ((err = ioFile.ReadString(name)) != 0)
		return err;
	fName = name.ToUTF8();
	// Defaults for a chunk that ends after the name. The two colours are read together, so at
	// least 8 bytes must be left.
	fBackColor = kQRWhite;
	fFrameColor = -1;
	const IFFContext* context = ioFile.GetCurrentContext();
	if (context && IFFChunkBytesLeft(*context) >= 8) {
		int32_t colors[2] = {};
		if ((err = ioFile.ReadLongs(colors, 2 * 4)) != 0)
			return err;
		fBackColor = colors[0];
		fFrameColor = colors[1];
	}
	return 0;
}

int32_t VQRFontInfo::Write(CIFF_File& ioFile, int32_t inChunkID) const
{
	int32_t err = ioFile.BeginChunk(inChunkID, IFFSizeUnknown);
	if (err == 0)
		err = ioFile.WriteLong(fTextColor);
	// The leading 1 fills the first of the four shorts, which Read takes in but does not use.
	for (const int32_t word : { int32_t(1), int32_t(fSize), int32_t(fAlignment), int32_t(fStyle) })
		if (err == 0)
			err = ioFile.WriteShort(word);
	if (err == 0)
		err = ioFile.WriteString(ulmo::VString(fName));
	if (err == 0)
		err = ioFile.WriteLong(fBackColor);
	if (err == 0)
		err = ioFile.WriteLong(fFrameColor);
	return err == 0 ? ioFile.EndChunk() : err;
}

int16_t MapAlignment(int16_t inCode)
{
	static constexpr int16_t kMap[16] = { kQRAlignRight, kQRAlignLeft, kQRAlignCenter, kQRAlignLeft, kQRAlignLeft, kQRAlignLeft, kQRAlignLeft, kQRAlignLeft, kQRAlignLeft,
		kQRAlignLeft, kQRAlignRight, kQRAlignLeft, kQRAlignCenter, kQRAlignLeft, kQRAlignCenter, kQRAlignRight };
	// Codes start at -1, hence the shift by one: code 9 reads entry 10, right, and code 10 reads
	// entry 11, left. Codes outside the table give left.
	return inCode >= -1 && inCode <= 14 ? kMap[inCode + 1] : kQRAlignLeft;
}

int16_t AlignmentCodeForKind(uint8_t inKind)
{
	// Through MapAlignment these codes put numbers on the right and other kinds on the left.
	return IsQRNumberKind(inKind) ? 9 : 10;
}
