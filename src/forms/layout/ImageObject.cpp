/*
 * Reads, writes, draws and compiles the pictures placed on a form, both those that carry their own
 * bytes and those that name a picture of the library. A chunk starts with the rectangle and the
 * picture bytes or library reference, then holds the object's name and a tail that both kinds
 * share. The run-time record is made either from a loaded object or straight from the chunk by
 * CompileChunk, and both ways fill it through FillPictureRecord. Library pictures are fetched
 * through NewLibraryPictureProxy, which needs an open host database.
 */
#include "forms/layout/ImageObject.h"
#include "forms/layout/LayoutRecordNames.h"

#include "database/application/MenuServices.h"
#include "database/application/VQzDatabase.h"
#include "forms/commands/MessageWindow.h"
#include "forms/layout/LayoutKindBytes.h"
#include "forms/layout/LayoutObjectUtilities.h"
#include "forms/records/ObjectDescriptionRecord.h"
#include "platform/paint/VGraphicContext.h"
#include "resources/VQzPictureProxy.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/text/MacText.h"

using namespace ulmo;

namespace {

// Eight bytes in the order top, left, bottom, right, which both ReadIFF methods expect at the
// start of the chunk.
std::vector<uint8_t> ImageRectBytes(const MacRect& inRect)
{
	std::vector<uint8_t> data;
	for (int16_t value : { inRect.fTop, inRect.fLeft, inRect.fBottom, inRect.fRight })
		AppendKindWord(data, value);
	return data;
}

// The members of a picture's record after its name.
struct PictureRecordFields {
	MacRect fRect{};
	uint8_t fSizing = 0;
	int32_t fBorder = 0;
	int16_t fLook = 0;
	uint8_t fTransparent = 0;
	uint8_t fDisplay = 0;
};

// An empty picture leaves the record's picture part untouched, so callers need no test of their
// own.
void FillPictureRecord(MemHandle inRecord, const PictureRecordFields& inFields, const VPicture& inPicture)
{
	ObjectDescriptionRecord& record = NewObjectRecordFields(inRecord);
	record.fRect = inFields.fRect;
	record.fSizing = inFields.fSizing;
	record.fBorder = inFields.fBorder;
	record.fPainterLook = inFields.fLook;
	record.fConstantFlags[2] = inFields.fTransparent;
	record.fConstantFlags[3] = 1;
	record.fPictureFormat = inFields.fDisplay;
	if (!inPicture.IsEmpty())
		record.fParts->SetPicture(std::make_unique<VQzPictureProxy>(inPicture));
}

// The bytes after a picture's name: transparent, sizing and display bytes, the painter code,
// the border style, the level and layout bytes, the option byte.
constexpr size_t kPictureTailSize = 14;

} // namespace

// The number selects the lookup: -1 goes by name, any other negative number by its positive value
// (-5 asks for 5), and zero or more by library number. The result may be null, also when no host
// database is open, so callers must test it.
std::unique_ptr<VQzPictureProxy> NewLibraryPictureProxy(int16_t inNumber, const VString& inName)
{
	VQzDatabase* host = VQzDatabase::GetHostDatabase();
	if (!host)
		return nullptr;
	std::unique_ptr<VQzPictureProxy> proxy;
	if (inNumber == -1)
		proxy.reset(GetPictureProxyByName(host, nullptr, inName));
	else if (inNumber < 0)
		proxy.reset(GetPictureProxyByNumber(host, -sLONG(inNumber)));
	else
		proxy.reset(GetLibraryPictureProxy(host, inNumber));
	return proxy;
}

// Works from the bytes without making an object. A chunk it cannot take this way is answered with
// kCompileThroughObject, before any record is made; outRecord is set only on success.
int32_t ImageObject::CompileChunk(const LayoutObjectKind& inKind, const LayoutChunkCompiling& inChunk, MemHandle& outRecord)
{
	const bool library = inKind.fChunkID == MakeIFFID("SPIC");
	const int32_t left = int32_t(inChunk.fBytes.size());
	// Twelve bytes cover the rectangle and the picture's byte count, and also the library name's
	// length byte at offset 10, so both can be read before further checks.
	if (left < 12)
		return kCompileThroughObject;
	const uint8_t* p = inChunk.fBytes.data();
	const LayoutKindBytesReader in{ inChunk.fBytes, 0, inChunk.fSwap };
	// The picture's bytes, or the library's number and name, then the object's name.
	size_t at = 0;
	size_t pictureAt = 0, pictureSize = 0;
	if (library) {
		// Skips the rectangle (8), the number (2), the length byte (1) and the name: a 5-byte
		// library name puts the object's name at offset 16.
		at = 10 + 1 + size_t(p[10]);
	} else {
		const int32_t count = int32_t(in.LongAt(8));
		// Subtracting from the chunk's size, instead of adding to the count, keeps a huge count
		// from overflowing.
		if (count < 0 || count > left - 12)
			return kCompileThroughObject;
		pictureAt = 12;
		pictureSize = size_t(count);
		at = 12 + pictureSize;
	}
	// The first test must come first, as the second reads the name's length byte at that position.
	// With the name at 16 and 3 bytes long, the chunk needs 16 + 1 + 3 + 14 = 34 bytes.
	if (at >= size_t(left) || at + 1 + p[at] + kPictureTailSize > size_t(left))
		return kCompileThroughObject;
	const std::span<const uint8_t> name(p + at + 1, p[at]);
	if (!NameReadsAsStoredBytes(name, (inChunk.fStringFlags & 1) != 0, inChunk.fTexts))
		return kCompileThroughObject;
	const size_t tail = at + 1 + name.size();
	PictureRecordFields fields;
	fields.fRect = in.RectAt(0);
	// The offsets from here follow the order AppendPictureTail writes: three single bytes, the
	// painter code as a long at 3 and the border style as a word at 7. A change to that order must
	// be made here too.
	fields.fTransparent = p[tail];
	fields.fSizing = p[tail + 1];
	fields.fDisplay = p[tail + 2];
	int32_t look = int32_t(in.LongAt(tail + 3));
	fields.fLook = int16_t(NormalizeLookCode(look));
	fields.fBorder = in.WordAt(tail + 7);
	MemHandle h = NewNamedRecordFromChunk(kRecordKindStaticPicture, name, inKind, inChunk);
	if (!h)
		return -36;
	VPicture picture;
	if (pictureSize > 0)
		picture.EncapsulateBlob(p + pictureAt, pictureSize);
	// A library chunk holds no picture bytes, so the picture is still empty here and stays so when
	// the lookup finds nothing.
	if (library) {
		VString libraryName;
		CopyMacTextToString(p + 11, p[10], libraryName);
		std::unique_ptr<VQzPictureProxy> proxy = NewLibraryPictureProxy(int16_t(in.WordAt(8)), libraryName);
		if (proxy) {
			(void)proxy->Synchronize();
			picture = proxy->GetPicture();
		}
	}
	FillPictureRecord(h, fields, picture);
	// The record was created with the static picture kind, which is replaced here for a library
	// picture.
	if (library)
		NewObjectRecordFields(h).fHeader.fKind = kRecordKindLibraryPicture;
	outRecord = h;
	return 0;
}

// Without inWhole only the position is scaled and the picture keeps its size: at 50 percent, a
// left of 100 and right of 180 become 50 and 130.
void ImageObject::ScaleBy(int16_t inPercent, bool inWhole)
{
	if (inWhole) {
		LayoutObject::ScaleBy(inPercent);
		return;
	}
	MacRect r = GetRect();
	// Taken before the top and left change, as the bottom and right are rebuilt from them.
	const int16_t width = int16_t(r.fRight - r.fLeft), height = int16_t(r.fBottom - r.fTop);
	r.fTop = int16_t(int16_t(r.fTop * inPercent) / 100);
	r.fLeft = int16_t(int16_t(r.fLeft * inPercent) / 100);
	r.fBottom = int16_t(r.fTop + height);
	r.fRight = int16_t(r.fLeft + width);
	SetRect(r);
}

// Every member is read only while the chunk has bytes left, so a shorter chunk ends early without
// an error and the remaining members keep their values. The order must match AppendPictureTail.
int32_t ImageObject::ReadPictureTail(IFFContext& ioContext, bool inOptionalFromFlags)
{
	auto more = [&] { return IFFChunkBytesLeft(ioContext) > 0; };
	int32_t err = 0;
	if (more() && (err = IFFReadBytes(ioContext, &fTransparent, 1)) != 0)
		return err;
	if (inOptionalFromFlags && !more())
		return 0;
	if (more()) {
		uint8_t flags = 0;
		if ((err = IFFReadBytes(ioContext, &flags, 1)) != 0)
			return err;
		SetResizingOptions(flags);
	}
	if (more() && (err = IFFReadBytes(ioContext, &fDisplay, 1)) != 0)
		return err;
	if (more()) {
		if ((err = ReadPainterAndBorder(ioContext)) != 0)
			return err;
	}
	if (more()) {
		uint8_t level[4];
		if ((err = IFFReadBytes(ioContext, level, 4)) != 0)
			return err;
		// The first of the four bytes is the level, the other three are the layout bytes.
		SetLayer(level[0]);
		SetLayoutBytes(level + 1);
	}
	if (more() && (err = IFFReadBytes(ioContext, &fOption, 1)) != 0)
		return err;
	return 0;
}

// Writes the object's name as well as the tail, whereas the readers take the name themselves
// before calling ReadPictureTail.
void ImageObject::AppendPictureTail(std::vector<uint8_t>& ioData) const
{
	WriteNameIFF(ioData);
	ioData.push_back(fTransparent);
	ioData.push_back(GetResizingOptions());
	ioData.push_back(fDisplay);
	AppendKindLong(ioData, uint32_t(int32_t(GetLookCode())));
	AppendKindWord(ioData, int16_t(GetBorderStyle()));
	ioData.push_back(GetLayer());
	uint8_t bytes[3];
	GetLayoutBytes(bytes);
	ioData.insert(ioData.end(), bytes, bytes + 3);
	ioData.push_back(fOption);
}

// The readers leave members alone that a short chunk does not reach, so values from an earlier
// chunk would survive without this reset.
void ImageObject::ResetForChunk()
{
	LayoutObject::ResetForChunk();
	fPicture = ulmo::VPicture();
	fTransparent = 0;
	fDisplay = 0;
	fOption = 0;
}

int32_t ImageObject::ReadIFF(IFFContext& ioContext)
{
	int16_t rect[4];
	int32_t count = 0;
	int32_t err = IFFReadWords(ioContext, rect, 8);
	if (err == 0)
		err = IFFReadLongs(ioContext, &count, 4);
	if (err != 0)
		return err;
	SetRect({ rect[0], rect[1], rect[2], rect[3] });
	// Checked before the buffer is allocated, so a negative count or one larger than the chunk
	// never becomes an allocation size.
	if (count < 0 || count > IFFChunkBytesLeft(ioContext))
		return kIFFChunkTooShort;
	fPicture = VPicture();
	if (count > 0) {
		// The picture's own bytes (the codecs recognise their format when drawing).
		std::vector<uint8_t> bytes(static_cast<size_t>(count));
		if ((err = IFFReadBytes(ioContext, bytes.data(), count)) != 0)
			return err;
		fPicture.EncapsulateBlob(bytes.data(), bytes.size());
	}
	if (IFFChunkBytesLeft(ioContext) > 0 && (err = ReadNameIFF(ioContext)) != 0)
		return err;
	return ReadPictureTail(ioContext, false);
}

int32_t ImageObject::WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	std::vector<uint8_t> data = ImageRectBytes(GetRect());
	const VPictureData* picture = fPicture.GetData();
	// A picture without data is written with a count of 0, which ReadIFF turns back into an empty
	// picture.
	const size_t size = picture ? picture->GetBytes().size() : 0;
	AppendKindLong(data, uint32_t(size));
	if (size > 0)
		data.insert(data.end(), picture->GetBytes().begin(), picture->GetBytes().end());
	AppendPictureTail(data);
	int32_t err = IFFPutChunk(ioContext, GetChunkID(), int32_t(data.size()), data.data());
	return err != 0 ? err : WriteTrailingChunks(ioContext, ioSpecs);
}

// Returns the length of the record, or -1 when its picture runs past the data. With fewer than 12
// bytes left it reads nothing and still answers 12.
int32_t ImageObject::ReadBinary(const uint8_t* inData, int32_t inRemaining)
{
	if (inRemaining < 12)
		return 12;
	const uint32_t raw = BinaryLong(inData + 8, IsForeignOrder());
	// Compared unsigned and before the rounding below, as a count of 0xFFFFFFFF would wrap to 0
	// when rounded up.
	if (raw > uint32_t(inRemaining))
		return -1;
	// Picture data is padded to an even length: 5 bytes take 6, making the record 18 bytes long.
	// The pad byte is skipped but not given to the picture.
	const int32_t length = int32_t((raw + 1) & ~1u);
	if (12 + length > inRemaining)
		return -1;
	auto word = [&](int inOffset) { return BinaryWord(inData + inOffset, IsForeignOrder()); };
	SetRect({ word(0), word(2), word(4), word(6) });
	fPicture = VPicture();
	if (raw > 0)
		fPicture.EncapsulateBlob(inData + 12, raw);
	return 12 + length;
}

void ImageObject::DrawPictureInRect(VGraphicContext& ioContext, const VPicture& inPicture, int16_t inOffsetH, int16_t inOffsetV) const
{
	const MacRect& r = GetRect();
	const VRect rect{ double(r.fLeft + inOffsetH), double(r.fTop + inOffsetV), double(r.fRight + inOffsetH), double(r.fBottom + inOffsetV) };
	double width = 0, height = 0;
	// The natural size serves only as a test here. Leaving before SaveState keeps the saved and
	// restored states paired.
	if (inPicture.IsEmpty() || !inPicture.GetNaturalSize(width, height) || width <= 0 || height <= 0)
		return;
	ioContext.SaveState();
	ioContext.ClipRect(rect);
	// A picture whose data no codec reads draws nothing.
	(void)ioContext.DrawPicture(inPicture, rect);
	ioContext.RestoreState();
}

void ImageObject::Draw(VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const
{
	DrawPictureInRect(ioContext, fPicture, inOffsetH, inOffsetV);
}

MemHandle ImageObject::BuildRuntimeObject() const
{
	MemHandle h = NewObjectDescriptionRecord(kRecordKindStaticPicture);
	if (!h)
		return nullptr;
	CopyNameToRecord(h);
	// The values are matched by position, so they must stay in the order PictureRecordFields
	// declares its members.
	FillPictureRecord(h, { GetRect(), GetResizingOptions(), GetBorderStyle(), GetLookCode(), fTransparent, fDisplay }, fPicture);
	return h;
}

// Answers 1 for the three properties handled here, whatever the base class says of them; for
// others the base's answer stands.
int32_t ImageObject::HasProperty(int32_t inNumber) const
{
	int32_t state = LayoutObject::HasProperty(inNumber);
	return state == 1 || (inNumber != 227 && inNumber != 350 && inNumber != 527) ? state : 1;
}

void ImageObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	switch (inNumber) {
	case 227: outValue = VLayoutPropertyValue::Long(fTransparent); return;
	// The choice counts from 1 while the byte counts from 0: a stored 0 is shown as 1, and
	// SetProperty takes 1 to 256 back to 0 to 255.
	case 350: outValue = VLayoutPropertyValue::Choice(fDisplay + 1); return;
	case 527: outValue = VLayoutPropertyValue::Long(fOption); return;
	default: LayoutObject::GetProperty(inNumber, outValue); return;
	}
}

bool ImageObject::SetProperty(int32_t inNumber, VLayoutPropertyValue& ioValue, bool& outRelayout, bool& outRefresh)
{
	switch (inNumber) {
	case 227:
		// Either a long of 1 or a true boolean turns it on; other values turn it off.
		SetTransparent(ioValue.fLong == 1 || (ioValue.fKind == VLayoutPropertyValue::kBoolean && ioValue.fBoolean));
		outRefresh = true;
		break;
	case 350:
		if (ioValue.fLong < 1 || ioValue.fLong > 256)
			return false;
		fDisplay = uint8_t(ioValue.fLong - 1);
		outRefresh = true;
		break;
	case 527: fOption = uint8_t(ioValue.fLong); break;
	default: return LayoutObject::SetProperty(inNumber, ioValue, outRelayout, outRefresh);
	}
	// Reached only for the properties handled above; a refused value and those passed to the base
	// class return earlier.
	TouchDocument();
	return true;
}

// --- LibraryImageObject

void LibraryImageObject::ResetForChunk()
{
	ImageObject::ResetForChunk();
	fNumber = 0;
	fLibraryName.ClearKeepingSharedBuffer();
}

int32_t LibraryImageObject::ReadIFF(IFFContext& ioContext)
{
	int16_t words[5];
	int32_t err = IFFReadWords(ioContext, words, 10);
	if (err != 0)
		return err;
	SetRect({ words[0], words[1], words[2], words[3] });
	fNumber = words[4];
	uint8_t length = 0;
	// The length is a single byte, so 255 bytes hold the longest name it can announce.
	uint8_t name[255];
	if ((err = IFFReadBytes(ioContext, &length, 1)) != 0 || (err = IFFReadBytes(ioContext, name, length)) != 0)
		return err;
	CopyMacTextToString(name, length, fLibraryName);
	if (IFFChunkBytesLeft(ioContext) > 0 && (err = ReadNameIFF(ioContext)) != 0)
		return err;
	return ReadPictureTail(ioContext, true);
}

int32_t LibraryImageObject::WriteIFF(IFFContext& ioContext, LayoutSpecWriter& ioSpecs) const
{
	std::vector<uint8_t> data = ImageRectBytes(GetRect());
	AppendKindWord(data, fNumber);
	uBYTE pascal[256] = {};
	CopyStringToPascal(fLibraryName, pascal, sizeof(pascal));
	// The length byte and the text, without the rest of the buffer: a 5-character name adds 6
	// bytes.
	data.insert(data.end(), pascal, pascal + pascal[0] + 1);
	AppendPictureTail(data);
	int32_t err = IFFPutChunk(ioContext, GetChunkID(), int32_t(data.size()), data.data());
	return err != 0 ? err : WriteTrailingChunks(ioContext, ioSpecs);
}

// Fetches the proxy on first use and keeps it for later calls. A failed lookup is not remembered,
// so the next call tries again. inSynchronize counts only in the call that creates the proxy.
void LibraryImageObject::LoadLibraryPicture(bool inSynchronize) const
{
	if (fProxy || !GetDocument())
		return;
	fProxy = NewLibraryPictureProxy(fNumber, fLibraryName);
	if (fProxy && inSynchronize)
		(void)fProxy->Synchronize();
}

void LibraryImageObject::Draw(VGraphicContext& ioContext, int16_t inOffsetH, int16_t inOffsetV) const
{
	LoadLibraryPicture(true);
	if (fProxy && !fProxy->GetPicture().IsEmpty()) {
		DrawPictureInRect(ioContext, fProxy->GetPicture(), inOffsetH, inOffsetV);
		return;
	}
	// The designated picture does not exist: a white box framed in black, saying so in red.
	const MacRect& r = GetRect();
	const VRect rect{ double(r.fLeft + inOffsetH), double(r.fTop + inOffsetV), double(r.fRight + inOffsetH), double(r.fBottom + inOffsetV) };
	ioContext.SaveState();
	ioContext.ClipRect(rect);
	ioContext.SetFillColor(kWhiteColor);
	ioContext.FillRect(rect);
	// Without a message text the box is still drawn, just empty.
	if (VString message; GetListStringOrDefault(679, 1, message, nullptr)) {
		const VFont font = RetainGeneralPrefsFont(VQzDatabase::GetHostDatabase(), 0);
		ioContext.SetFont(font);
		ioContext.SetTextColor(VColor(255, 0, 0));
		ioContext.DrawText(message, { rect.fLeft + 2, rect.fTop + 2 + font.GetAscent() });
	}
	// The frame comes last so that neither the fill nor the text covers it.
	ioContext.SetLineColor(kBlackColor);
	ioContext.FrameRect(rect);
	ioContext.RestoreState();
}

// Lets the base class build the record, then changes its kind and replaces its picture.
MemHandle LibraryImageObject::BuildRuntimeObject() const
{
	MemHandle h = ImageObject::BuildRuntimeObject();
	if (!h)
		return nullptr;
	ObjectDescriptionRecord& record = NewObjectRecordFields(h);
	record.fHeader.fKind = kRecordKindLibraryPicture;
	// The running form draws the record's picture: the designated one, loaded now.
	std::unique_ptr<VQzPictureProxy> proxy = NewLibraryPictureProxy(fNumber, fLibraryName);
	if (proxy)
		(void)proxy->Synchronize();
	// The record takes ownership of this proxy, which is why a fresh one is made instead of using
	// fProxy. A missing or empty picture clears the part.
	record.fParts->SetPicture(proxy && !proxy->GetPicture().IsEmpty() ? std::move(proxy) : nullptr);
	return h;
}

void LibraryImageObject::GetProperty(int32_t inNumber, VLayoutPropertyValue& outValue) const
{
	if (inNumber != 354) {
		ImageObject::GetProperty(inNumber, outValue);
		return;
	}
	// A reference text as it is; else the name, "/" and the number, or the number alone.
	outValue = VLayoutPropertyValue();
	outValue.fKind = VLayoutPropertyValue::kString;
	// Number -1 marks a picture designated by name, so the name is given alone. Otherwise the name
	// Logo with number 12 gives "Logo/12", and an empty name gives "12".
	if (fNumber == -1) {
		outValue.fString = fLibraryName;
		return;
	}
	outValue.fString = fLibraryName;
	if (!fLibraryName.IsEmpty())
		outValue.fString.AppendUniChar('/');
	outValue.fString.AppendLong(fNumber);
}
