/*
 * Holds a print job's paper, margins, scale and page range, stores them as tagged chunks, and
 * prints page by page to a PDF or into a host's print job. The root class owns the settings and
 * the chunk format; the derived session adds a device mode, a byte block holding part of the same
 * values. fDeviceSettingsValid decides between the two: when false, Validate first writes the
 * settings into the device mode, and in both cases it then reads them back from it. Lengths are
 * hundredths of a millimetre divided by the scale. A job runs from StartPrinting through NextPage
 * to EndPrinting, keeping the driver open throughout.
 */
#include "oldtoolkit/graphics/VPrintSession.h"

#include "oldtoolkit/graphics/VEngine.h"
#include "printing/PrintDialogs.h"

#include "platform/paint/print/VPrintSettings.h"

#include "platform/base/VString.h"
#include "platform/paint/VGraphicContext.h"

#include <algorithm>
#include <cstring>

namespace oldulmo {

namespace {

// The first character goes in the top byte, so "XPRI" is 0x58505249. The array of 5 counts the
// terminating zero.
constexpr uint32_t Tag(const char (&inText)[5]) { return uint32_t(uint8_t(inText[0])) << 24 | uint32_t(uint8_t(inText[1])) << 16 | uint32_t(uint8_t(inText[2])) << 8 | uint8_t(inText[3]); }
constexpr uint32_t kRecordTag = Tag("XPRI");
constexpr uint32_t kSettingsTag = Tag("UPRI");
constexpr uint32_t kMacTag = Tag("MPRI");
constexpr uint32_t kWindowsTag = Tag("WPRI");
constexpr uint32_t kCommonTag = Tag("CPRI");
constexpr uint32_t kRecordVersion = 3;
// Passed from ReadChunk to ReadSettings to say that the tag belongs to something else: it ends the
// record and is not reported as an error.
constexpr VError16 kNotThisRecord = 220;

// Recognises a record written in the other byte order, and turns round version 1 lengths.
uint32_t Swapped(uint32_t inValue) { return __builtin_bswap32(inValue); }

// The length a stream's chunk gives; its bytes read into a new handle (skipped when none can be had).
void ReadRecordChunk(VStream& ioStream, VHandle& ioRecord)
{
	const int32_t length = int32_t(ioStream.GetLong());
	// An empty chunk leaves the handle already held as it was.
	if (length < 1 || ioStream.GetError())
		return;
	// A length past what the stream holds is the stream's end, not an allocation.
	if (length > ioStream.GetAvailable()) {
		ioStream.SetError(kStreamEndOfData);
		return;
	}
	// A repeated chunk replaces the earlier one, whose handle is released first.
	if (ioRecord)
		gMemoryMgr.DisposeHandle(ioRecord);
	ioRecord = gMemoryMgr.NewHandleFromBytes(ioStream.GetReadData(), length);
	// The bytes were taken straight from the read position, so the stream has to be moved past
	// them for the next tag to be found.
	ioStream.MovePos(length);
}

void WriteRecordChunk(VStream& ioStream, uint32_t inTag, VHandle inRecord)
{
	if (!inRecord)
		return;
	// The chunk is the tag, the byte length and the bytes, as ReadRecordChunk expects after the
	// tag has been read.
	const int32_t size = gMemoryMgr.GetHandleSize(inRecord);
	ioStream.PutLong(inTag);
	ioStream.PutLong(uint32_t(size));
	ioStream.PutBytes(*inRecord, size);
}

// From a stored length to the real one: 14850 at 200 % is 29700. The product is formed in 64 bits
// so that it cannot overflow before the division.
int32_t Scaled(int32_t inValue, int16_t inScale) { return inScale == 100 ? inValue : int32_t(int64_t(inValue) * inScale / 100); }

constexpr int32_t kPrinterDPI = 72;

} // namespace

// Sizes are in hundredths of a millimetre, so kind 9 is 21000 by 29700. They are returned as
// listed; turning them for landscape is left to the caller. An unknown kind leaves the outputs
// untouched, while kinds 24, 25, 26, 48 and 49 are found with a size of 0 by 0.
bool GetPaperKindSize(int16_t inKind, int32_t& outWidth, int32_t& outHeight)
{
	struct Paper {
		int16_t kind;
		int32_t width, height;
	};
	static constexpr Paper kPapers[] = {
		{ 1, 21590, 27940 }, { 2, 21590, 27940 }, { 18, 21590, 27940 }, { 3, 27940, 43180 }, { 17, 27940, 43180 }, { 4, 43180, 27940 },
		{ 5, 21590, 35560 }, { 6, 13970, 21590 }, { 7, 18415, 26670 }, { 8, 29700, 42000 }, { 67, 29700, 42000 }, { 9, 21000, 29700 },
		{ 10, 21000, 29700 }, { 55, 21000, 29700 }, { 11, 14800, 21000 }, { 61, 14800, 21000 }, { 12, 25000, 35400 }, { 13, 18200, 25700 },
		{ 62, 18200, 25700 }, { 14, 21590, 33020 }, { 41, 21590, 33020 }, { 15, 21500, 27500 }, { 16, 25400, 35560 }, { 19, 9840, 22540 },
		{ 20, 10470, 24130 }, { 21, 11430, 26350 }, { 22, 12060, 27940 }, { 23, 12700, 29210 }, { 27, 11000, 22000 }, { 28, 16000, 22900 },
		{ 29, 32400, 45800 }, { 30, 22900, 32400 }, { 31, 11400, 16200 }, { 32, 11400, 22900 }, { 33, 25000, 35300 }, { 42, 25000, 35300 },
		{ 34, 17600, 25000 }, { 35, 17600, 12500 }, { 36, 11000, 23000 }, { 37, 9840, 19050 }, { 38, 9200, 16510 }, { 39, 37780, 27940 },
		{ 40, 21590, 30480 }, { 43, 10000, 14800 }, { 44, 22860, 27940 }, { 45, 25400, 27940 }, { 46, 38100, 27940 }, { 47, 22000, 22000 },
		{ 50, 23550, 30480 }, { 56, 23550, 30480 }, { 51, 23550, 38100 }, { 52, 29690, 45720 }, { 53, 23540, 32230 }, { 54, 21010, 27940 },
		{ 57, 22700, 35600 }, { 58, 30500, 48700 }, { 59, 21590, 32230 }, { 60, 21000, 33000 }, { 63, 32200, 44500 }, { 68, 32200, 44500 },
		{ 64, 17400, 23500 }, { 65, 20100, 27600 }, { 66, 42000, 59400 }, { 24, 0, 0 }, { 25, 0, 0 }, { 26, 0, 0 }, { 48, 0, 0 }, { 49, 0, 0 },
	};
	for (const Paper& paper : kPapers) {
		if (paper.kind == inKind) {
			outWidth = paper.width;
			outHeight = paper.height;
			return true;
		}
	}
	return false;
}

// --- The root

VPrintSession_Root::~VPrintSession_Root() { DisposeRecords(); }

// Each handle is nulled after its release, so this can be called again, as the destructor does
// after Clear.
void VPrintSession_Root::DisposeRecords()
{
	for (VHandle* record : { &fMacRecord, &fCommonRecord, &fWindowsRecord }) {
		if (*record)
			gMemoryMgr.DisposeHandle(*record);
		*record = nullptr;
	}
}

// Clearing the flag makes the next Validate write the settings into the device mode before reading
// from it; otherwise the old values there would win.
void VPrintSession_Root::StoreJobValue(int32_t& ioField, int32_t inValue)
{
	ioField = inValue;
	fDeviceSettingsValid = false;
}

void VPrintSession_Root::SetFirstPage(int32_t inPage) { StoreJobValue(fFirstPage, inPage); }
void VPrintSession_Root::SetLastPage(int32_t inPage) { StoreJobValue(fLastPage, inPage); }
void VPrintSession_Root::SetCopies(int32_t inCopies) { StoreJobValue(fCopies, inCopies); }
void VPrintSession_Root::SetPageCount(int32_t inCount) { StoreJobValue(fPageCount, inCount); }

void VPrintSession_Root::SetLandscape(bool) {}

// A stored length is the real one divided by the scale, so a change of scale must alter it to keep
// the real size. From 100 to 200 %, 21000 becomes 10500, which Scaled turns back into 21000.
void VPrintSession_Root::RescaleLengths(int32_t inOld, int32_t inNew)
{
	for (int32_t* length : { &fSettings.paperWidth, &fSettings.paperHeight, &fSettings.minMarginLeft, &fSettings.minMarginRight, &fSettings.minMarginTop, &fSettings.minMarginBottom, &fSettings.marginLeft, &fSettings.marginRight, &fSettings.marginTop, &fSettings.marginBottom })
		*length = int32_t(int64_t(*length) * inOld / inNew);
}

void VPrintSession_Root::SetScale(int16_t inScale)
{
	// The scale is a divisor, so zero and negative values are ignored.
	if (inScale <= 0 || inScale == fSettings.scale)
		return;
	// Has to run while fSettings.scale still holds the old value.
	RescaleLengths(fSettings.scale, inScale);
	fSettings.scale = inScale;
}

void VPrintSession_Root::SetMargins(int32_t inLeft, int32_t inTop, int32_t inRight, int32_t inBottom)
{
	fSettings.marginLeft = inLeft;
	fSettings.marginTop = inTop;
	fSettings.marginRight = inRight;
	fSettings.marginBottom = inBottom;
}

void VPrintSession_Root::GetMargins(int32_t& outLeft, int32_t& outTop, int32_t& outRight, int32_t& outBottom) const
{
	outLeft = fSettings.marginLeft;
	outTop = fSettings.marginTop;
	outRight = fSettings.marginRight;
	outBottom = fSettings.marginBottom;
}

void VPrintSession_Root::SetScaledMargins(int32_t inLeft, int32_t inTop, int32_t inRight, int32_t inBottom)
{
	const int16_t scale = fSettings.scale;
	// The inverse of Scaled: a real margin of 2000 at 200 % is stored as 1000.
	const auto unscaled = [scale](int32_t inValue) { return scale == 100 ? inValue : int32_t(int64_t(inValue) * 100 / scale); };
	SetMargins(unscaled(inLeft), unscaled(inTop), unscaled(inRight), unscaled(inBottom));
}

void VPrintSession_Root::GetScaledMargins(int32_t& outLeft, int32_t& outTop, int32_t& outRight, int32_t& outBottom) const
{
	GetMargins(outLeft, outTop, outRight, outBottom);
	for (int32_t* value : { &outLeft, &outTop, &outRight, &outBottom })
		*value = Scaled(*value, fSettings.scale);
}

void VPrintSession_Root::GetPaperSize(int32_t& outWidth, int32_t& outHeight) const
{
	outWidth = fSettings.paperWidth;
	outHeight = fSettings.paperHeight;
}

void VPrintSession_Root::GetPrintableSize(int32_t& outWidth, int32_t& outHeight) const
{
	// Only the minimum margins are taken off; the user's margins do not reduce the printable area.
	outWidth = fSettings.paperWidth - fSettings.minMarginLeft - fSettings.minMarginRight;
	outHeight = fSettings.paperHeight - fSettings.minMarginTop - fSettings.minMarginBottom;
}

void VPrintSession_Root::GetMinimumMargins(int32_t& outLeft, int32_t& outTop, int32_t& outRight, int32_t& outBottom) const
{
	outLeft = fSettings.minMarginLeft;
	outTop = fSettings.minMarginTop;
	outRight = fSettings.minMarginRight;
	outBottom = fSettings.minMarginBottom;
}

// Both directions truncate, so the real size can come back slightly short: 27940 at 300 % is
// stored as 9313 and returns as 27939.
void VPrintSession_Root::GetScaledPaperSize(int32_t& outWidth, int32_t& outHeight) const
{
	GetPaperSize(outWidth, outHeight);
	outWidth = Scaled(outWidth, fSettings.scale);
	outHeight = Scaled(outHeight, fSettings.scale);
}

void VPrintSession_Root::GetScaledPrintableSize(int32_t& outWidth, int32_t& outHeight) const
{
	GetPrintableSize(outWidth, outHeight);
	outWidth = Scaled(outWidth, fSettings.scale);
	outHeight = Scaled(outHeight, fSettings.scale);
}

void VPrintSession_Root::GetOutput(int32_t& outKind, std::string& outPath) const
{
	outKind = fOutputKind;
	outPath = fOutputPath;
}

// Only raises margins: one already at or above its minimum is kept.
void VPrintSession_Root::EnforceMinimumMargins()
{
	fSettings.marginLeft = std::max(fSettings.marginLeft, fSettings.minMarginLeft);
	fSettings.marginRight = std::max(fSettings.marginRight, fSettings.minMarginRight);
	fSettings.marginTop = std::max(fSettings.marginTop, fSettings.minMarginTop);
	fSettings.marginBottom = std::max(fSettings.marginBottom, fSettings.minMarginBottom);
}

void VPrintSession_Root::SetSettings(const PrintSettingsRecord& inRecord)
{
	// Copied before the settings are replaced, because the old margins feed the new minimums.
	const PrintSettingsRecord before = fSettings;
	fSettings = inRecord;
	fSettings.minMarginLeft = std::max(before.marginLeft, inRecord.minMarginLeft);
	fSettings.minMarginRight = std::max(before.marginRight, inRecord.minMarginRight);
	fSettings.minMarginTop = std::max(before.marginTop, inRecord.minMarginTop);
	fSettings.minMarginBottom = std::max(before.marginBottom, inRecord.minMarginBottom);
	Validate();
}

void VPrintSession_Root::SetPaperSizeInPixels(int32_t inWidth, int32_t inHeight)
{
	// The screen's 72 dots per inch.
	fSettings.paperKind = 0;
	// Pixels to inches, to centimetres, to hundredths of a millimetre: 595 pixels give 20990.
	fSettings.paperWidth = int32_t(inWidth * 2.54 / kPrinterDPI * 1000);
	fSettings.paperHeight = int32_t(inHeight * 2.54 / kPrinterDPI * 1000);
	// Must be cleared before validating, or the paper in the device mode would replace the one
	// just set.
	fDeviceSettingsValid = false;
	Validate();
}

void VPrintSession_Root::TakeSnapshot()
{
	// The settings the stored native records belong to. Validate compares against this copy to
	// decide whether those records still apply.
	fSnapshot = fSettings;
	fSnapshotValid = true;
}

void VPrintSession_Root::Validate()
{
	// Done even without a snapshot, so validated margins are never below the minimums.
	EnforceMinimumMargins();
	if (!fSnapshotValid)
		return;
	PrintSettingsRecord now = fSettings, then = fSnapshot;
	// The margins are the user's: they are not compared.
	now.marginLeft = now.marginRight = now.marginTop = now.marginBottom = 0;
	then.marginLeft = then.marginRight = then.marginTop = then.marginBottom = 0;
	// The resolution is left out as well: VPrintSession sets it to its own value whenever it
	// validates.
	now.resolutionX = now.resolutionY = then.resolutionX = then.resolutionY = 0;
	// The records describe other settings now, so they are released, and with the snapshot invalid
	// later calls stop after the margins.
	if (!(now == then)) {
		DisposeRecords();
		fSnapshotValid = false;
	}
}

void VPrintSession_Root::ResetToDefaults()
{
	fSettings = {};
	// A placeholder: in a VPrintSession the validation below replaces it with the paper of the
	// device mode.
	fSettings.paperKind = -1;
	fFirstPage = 1;
	fLastPage = -1;
	fPageCount = -1;
	fCopies = 1;
	fPagesToPrint = fCurrentPage = 0;
	// Has to come before the margins are computed, since they are derived from the minimums
	// validation leaves.
	Validate();
	// The next multiple of 5 mm strictly above each minimum.
	fSettings.marginLeft = (fSettings.minMarginLeft + 500) / 500 * 500;
	// A minimum of 0 gives 500 and a minimum of 500 gives 1000.
	fSettings.marginRight = (fSettings.minMarginRight + 500) / 500 * 500;
	fSettings.marginTop = (fSettings.minMarginTop + 500) / 500 * 500;
	fSettings.marginBottom = (fSettings.minMarginBottom + 500) / 500 * 500;
}

void VPrintSession_Root::Clear()
{
	DisposeRecords();
	// The user's margins are the only settings that survive; the rest return to their initial
	// values.
	const PrintSettingsRecord before = fSettings;
	fSettings = {};
	fSettings.marginLeft = before.marginLeft;
	fSettings.marginRight = before.marginRight;
	fSettings.marginTop = before.marginTop;
	fSettings.marginBottom = before.marginBottom;
	fFirstPage = 1;
	fLastPage = -1;
	fPageCount = -1;
	fCopies = 1;
	fSnapshotValid = false;
}

bool VPrintSession_Root::OpenDriver(bool inOpen)
{
	// Nested use only counts up. The host is asked for the printer on the first opening alone, so
	// inOpen has no effect on later ones, and a negative count refuses.
	if (fDriverOpenCount != 0) {
		if (fDriverOpenCount < 0)
			return false;
		++fDriverOpenCount;
		return true;
	}
	// The host's printer, refused while another process holds it.
	bool held = false;
	const bool granted = VEngine::OpenPrinter(inOpen, held);
	fDriverOpenCount = granted ? 1 : 0;
	return granted;
}

void VPrintSession_Root::CloseDriver()
{
	// Only the close that matches the first opening releases the printer. A close without an
	// opening does nothing.
	if (fDriverOpenCount == 1)
		VEngine::ClosePrinter();
	if (fDriverOpenCount > 0)
		--fDriverOpenCount;
}

// --- The stored record

VError16 VPrintSession_Root::WriteToStream(VStream& ioStream, int32_t inOption) const
{
	// Tag, version, then chunks. Neither a chunk count nor a total length is stored, so a reader
	// stops at a foreign tag or at the end of the stream.
	ioStream.PutLong(kRecordTag);
	ioStream.PutLong(kRecordVersion);
	WriteChunks(ioStream, 2, inOption);
	return ioStream.GetError();
}

void VPrintSession_Root::WriteChunks(VStream& ioStream, uint32_t, int32_t) const
{
	// This chunk carries no length: 34 bytes follow the tag (two words, six longs, three words),
	// and ReadChunk must take them in the same order. The minimum margins are not stored.
	ioStream.PutLong(kSettingsTag);
	ioStream.PutWord(uint16_t(fSettings.paperKind));
	ioStream.PutWord(fSettings.landscape ? 1 : 0);
	for (int32_t value : { fSettings.paperWidth, fSettings.paperHeight, fSettings.marginLeft, fSettings.marginRight, fSettings.marginTop, fSettings.marginBottom })
		ioStream.PutLong(uint32_t(value));
	for (int16_t value : { fSettings.scale, fSettings.resolutionX, fSettings.resolutionY })
		ioStream.PutWord(uint16_t(value));
	WriteRecordChunk(ioStream, kMacTag, fMacRecord);
	WriteRecordChunk(ioStream, kWindowsTag, fWindowsRecord);
	WriteRecordChunk(ioStream, kCommonTag, fCommonRecord);
}

VError16 VPrintSession_Root::ReadChunk(VStream& ioStream, uint32_t inTag, uint32_t, int32_t)
{
	switch (inTag) {
	case kSettingsTag: {
		fSettings.paperKind = int16_t(ioStream.GetWord());
		fSettings.landscape = ioStream.GetWord() != 0;
		for (int32_t* value : { &fSettings.paperWidth, &fSettings.paperHeight, &fSettings.marginLeft, &fSettings.marginRight, &fSettings.marginTop, &fSettings.marginBottom })
			*value = int32_t(ioStream.GetLong());
		for (int16_t* value : { &fSettings.scale, &fSettings.resolutionX, &fSettings.resolutionY })
			*value = int16_t(ioStream.GetWord());
		// Taken straight after reading, before validation can alter anything, so that ReadSettings
		// can tell whether the stored values held.
		TakeSnapshot();
		return 0;
	}
	case kMacTag: ReadRecordChunk(ioStream, fMacRecord); return 0;
	case kWindowsTag: ReadRecordChunk(ioStream, fWindowsRecord); return 0;
	case kCommonTag: ReadRecordChunk(ioStream, fCommonRecord); return 0;
	// Steps back over the tag, leaving the stream at the start of whatever follows the record.
	default: ioStream.MovePos(-4); return kNotThisRecord;
	}
}

VError16 VPrintSession_Root::ReadSettings(VStream& ioStream, int32_t inOption)
{
	// Reading goes on even when the driver is refused; the answer is kept so that only an opening
	// that succeeded is closed.
	const bool held = OpenDriver(false);
	// Serves as a marker here: still false after the loop, it means that no device mode was read.
	fDeviceSettingsValid = false;
	Clear();
	const int16_t order = ioStream.GetStreamByteOrder();
	VError16 result = 0;
	const uint32_t tag = ioStream.GetLong();
	// The tag read as 0x49525058 means the record is in the other byte order. The stream is
	// switched for the whole record and restored before returning.
	if (tag == Swapped(kRecordTag))
		ioStream.SetByteOrder(kByteOrderUnchanged, order == kByteOrderBig ? kByteOrderLittle : kByteOrderBig);
	else if (tag != kRecordTag)
		result = kPrintNotARecord;
	if (!result && ioStream.GetError())
		result = ioStream.GetError();
	if (!result) {
		const uint32_t version = ioStream.GetLong();
		// Chunks until the record ends; a chunk cut short is the stream's error.
		while (!ioStream.GetError() && ioStream.GetAvailable() >= 4) {
			const VError16 answer = ReadChunk(ioStream, ioStream.GetLong(), version, inOption);
			// A foreign tag ends the record normally, with the stream back in front of it.
			if (answer == kNotThisRecord)
				break;
			if (answer) {
				result = answer;
				break;
			}
		}
		if (!result)
			result = ioStream.GetError();
	}
	ioStream.SetByteOrder(kByteOrderUnchanged, order);
	// A failed read and a record without a device mode both fall back to the defaults, the second
	// with its own code. A record whose values changed keeps them and only reports it. Validate
	// drops the snapshot for other differences, so what shows up here is a margin or a resolution.
	if (result) {
		ResetToDefaults();
	} else if (!fDeviceSettingsValid) {
		ResetToDefaults();
		result = kPrintNoDeviceSettings;
	} else if (fSnapshotValid && !(fSnapshot == fSettings)) {
		result = kPrintSettingsChanged;
	}
	if (held)
		CloseDriver();
	return result;
}

// --- Device modes

uint32_t VDeviceMode::GetFields() const { return uint32_t(bytes[40]) | uint32_t(bytes[41]) << 8 | uint32_t(bytes[42]) << 16 | uint32_t(bytes[43]) << 24; }

// Bytes 40 to 43, lowest first whatever the machine's own order, to match GetFields.
void VDeviceMode::SetFields(uint32_t inFields)
{
	for (int i = 0; i < 4; ++i)
		bytes[size_t(40 + i)] = uint8_t(inFields >> (8 * i));
}

// Low byte first, like the field flags. The offset is not checked and must leave room for two
// bytes.
int16_t VDeviceMode::GetShort(int32_t inOffset) const { return int16_t(bytes[size_t(inOffset)] | bytes[size_t(inOffset + 1)] << 8); }

void VDeviceMode::SetShort(int32_t inOffset, int16_t inValue)
{
	bytes[size_t(inOffset)] = uint8_t(inValue);
	bytes[size_t(inOffset + 1)] = uint8_t(uint16_t(inValue) >> 8);
}

// --- This platform's session

VPrintSession::VPrintSession()
{
	ResetToDefaults();
}

void VPrintSession::SetDefaultDeviceMode()
{
	// The printer's name, the device mode's own size, A4 portrait at 100 %, one copy.
	fDeviceMode = {};
	static constexpr char kName[] = "PDF";
	// The size of the literal includes its terminating zero, so four bytes are copied.
	std::memcpy(fDeviceMode.bytes.data(), kName, sizeof kName);
	fDeviceMode.bytes[36] = uint8_t(VDeviceMode::kSize);
	fDeviceMode.SetShort(VDeviceMode::kPaperSizeAt, 9);
	fDeviceMode.SetShort(VDeviceMode::kOrientationAt, 1);
	fDeviceMode.SetShort(VDeviceMode::kScaleAt, 100);
	fDeviceMode.SetShort(VDeviceMode::kCopiesAt, 1);
	// The flags tell which values count: Validate falls back on its own choice for copies,
	// orientation, paper kind or scale whose flag is missing.
	fDeviceMode.SetFields(VDeviceMode::kOrientation | VDeviceMode::kPaperSize | VDeviceMode::kScale | VDeviceMode::kCopies);
}

VPrintSession::VPrintSession(VStream& ioStream)
	: VPrintSession()
{
	// The delegated constructor has already set the defaults, and a failed read returns to them,
	// so the session is usable either way.
	ReadSettings(ioStream);
}

VPrintSession::~VPrintSession()
{
	// A job still running is aborted, which removes the PDF the session was writing.
	if (fPrinting)
		EndPrinting(true);
}

void VPrintSession::WriteDeviceMode()
{
	fDeviceMode.SetShort(VDeviceMode::kOrientationAt, fSettings.landscape ? 2 : 1);
	fDeviceMode.SetShort(VDeviceMode::kPaperSizeAt, fSettings.paperKind);
	fDeviceMode.SetShort(VDeviceMode::kScaleAt, fSettings.scale);
	fDeviceMode.SetShort(VDeviceMode::kCopiesAt, int16_t(fCopies));
	// Flags already set are kept and the four values just written are added to them.
	uint32_t fields = fDeviceMode.GetFields() | VDeviceMode::kOrientation | VDeviceMode::kPaperSize | VDeviceMode::kScale | VDeviceMode::kCopies;
	// Kind 0 is not in the paper table, so the size has to travel in the device mode. A stored
	// width of 10500 at 200 % is 21000, written as 2100 tenths.
	if (fSettings.paperKind == 0) {
		// Tenths of a millimetre of the paper itself.
		fDeviceMode.SetShort(VDeviceMode::kPaperWidthAt, int16_t(Scaled(fSettings.paperWidth, fSettings.scale) / 10));
		fDeviceMode.SetShort(VDeviceMode::kPaperLengthAt, int16_t(Scaled(fSettings.paperHeight, fSettings.scale) / 10));
		fields |= VDeviceMode::kPaperWidth | VDeviceMode::kPaperLength;
	}
	fDeviceMode.SetFields(fields);
}

void VPrintSession::SetCopies(int32_t inCopies)
{
	if (inCopies == fCopies)
		return;
	fCopies = inCopies;
	// Written through at once: Validate takes the copies from the device mode and would otherwise
	// bring back the old number.
	fDeviceMode.SetShort(VDeviceMode::kCopiesAt, int16_t(inCopies));
	fDeviceMode.SetFields(fDeviceMode.GetFields() | VDeviceMode::kCopies);
}

void VPrintSession::SetLandscape(bool inLandscape)
{
	if (inLandscape == fSettings.landscape)
		return;
	fSettings.landscape = inLandscape;
	// The new orientation must be in the device mode before Validate, which reads it back from
	// there and turns the listed papers.
	WriteDeviceMode();
	fDeviceSettingsValid = true;
	Validate();
}

void VPrintSession::SetScale(int16_t inScale)
{
	if (inScale <= 0 || inScale == fSettings.scale)
		return;
	// The root rescales the stored lengths. The device mode holds the paper's real size, which a
	// new scale does not change, so only the scale is written there.
	VPrintSession_Root::SetScale(inScale);
	fDeviceMode.SetShort(VDeviceMode::kScaleAt, inScale);
	fDeviceMode.SetFields(fDeviceMode.GetFields() | VDeviceMode::kScale);
}

void VPrintSession::SetOutput(int32_t inKind, const std::string& inPath)
{
	// Other kinds are ignored and leave the output as it was. StartPrinting accepts only kind 2.
	if (inKind != 1 && inKind != 2)
		return;
	fOutputKind = inKind;
	fOutputPath = inPath.substr(0, 255);
}

void VPrintSession::Validate()
{
	// Settings changed since the last validation go into the device mode first; without this the
	// reading below would undo them.
	if (!fDeviceSettingsValid)
		WriteDeviceMode();
	// The device mode is the authority from here on.
	fDeviceSettingsValid = true;
	const uint32_t fields = fDeviceMode.GetFields();
	fCopies = fields & VDeviceMode::kCopies ? fDeviceMode.GetShort(VDeviceMode::kCopiesAt) : fCopies;
	// Without the orientation flag the page is portrait.
	fSettings.landscape = (fields & VDeviceMode::kOrientation) && fDeviceMode.GetShort(VDeviceMode::kOrientationAt) == 2;
	fSettings.paperKind = fields & VDeviceMode::kPaperSize ? fDeviceMode.GetShort(VDeviceMode::kPaperSizeAt) : 9;
	int32_t width = 0, height = 0;
	// A kind missing from the table, 0 among them, takes its size from the device mode, in tenths
	// of a millimetre. That size is used as it stands, while a listed paper is turned for
	// landscape.
	if (!GetPaperKindSize(fSettings.paperKind, width, height)) {
		width = fDeviceMode.GetShort(VDeviceMode::kPaperWidthAt) * 10;
		height = fDeviceMode.GetShort(VDeviceMode::kPaperLengthAt) * 10;
	} else if (fSettings.landscape) {
		std::swap(width, height);
	}
	fSettings.scale = fields & VDeviceMode::kScale ? fDeviceMode.GetShort(VDeviceMode::kScaleAt) : int16_t(100);
	// Keeps the divisions below, and those in the scaled margins, away from zero.
	if (fSettings.scale <= 0)
		fSettings.scale = 100;
	// Back to stored lengths: A4 at 200 % becomes 10500 by 14850.
	if (fSettings.scale != 100) {
		width = int32_t(int64_t(width) * 100 / fSettings.scale);
		height = int32_t(int64_t(height) * 100 / fSettings.scale);
	}
	fSettings.paperWidth = width;
	fSettings.paperHeight = height;
	fSettings.resolutionX = fSettings.resolutionY = kPrinterDPI;
	// A PDF page has no unprintable border.
	fSettings.minMarginLeft = fSettings.minMarginRight = fSettings.minMarginTop = fSettings.minMarginBottom = 0;
	// Comes last because it compares the finished settings with the snapshot.
	VPrintSession_Root::Validate();
}

void VPrintSession::ResetToDefaults()
{
	// The device mode is filled and marked valid first, so the root's validation reads A4 from it
	// instead of writing the cleared settings over it.
	SetDefaultDeviceMode();
	fDeviceSettingsValid = true;
	VPrintSession_Root::ResetToDefaults();
}

void VPrintSession::AcceptDeviceSettings()
{
	// With the flag set, Validate skips writing, so settings not yet in the device mode are
	// replaced by what it holds.
	fDeviceSettingsValid = true;
	Validate();
}

void VPrintSession::Clear()
{
	VPrintSession_Root::Clear();
	// The bytes of the device mode stay; they only stop being the authority until something is
	// read or the next Validate rewrites them.
	fDeviceSettingsValid = false;
}

void VPrintSession::WriteChunks(VStream& ioStream, uint32_t inVersion, int32_t inOption) const
{
	VPrintSession_Root::WriteChunks(ioStream, inVersion, inOption);
	// The root has already written the stored record under this tag, so the session's own device
	// mode is added only when there is none.
	if (fWindowsRecord)
		return;
	ioStream.PutLong(kWindowsTag);
	ioStream.PutLong(VDeviceMode::kSize);
	ioStream.PutBytes(fDeviceMode.bytes.data(), VDeviceMode::kSize);
}

namespace {

// The device mode taken as the authority over the settings; the margins read before stay, and
// validation keeps them above the minimums.
void AcceptKeepingMargins(VPrintSession& ioSession)
{
	PrintSettingsRecord read;
	ioSession.GetSettings(read);
	ioSession.AcceptDeviceSettings();
	ioSession.SetMargins(read.marginLeft, read.marginTop, read.marginRight, read.marginBottom);
	ioSession.EnforceMinimumMargins();
}

} // namespace

VError16 VPrintSession::ReadChunk(VStream& ioStream, uint32_t inTag, uint32_t inVersion, int32_t inOption)
{
	if (inTag != kWindowsTag) {
		// Settings stored after the device mode follow it, as they do when it comes after them.
		const bool afterDevice = inTag == kSettingsTag && fDeviceSettingsValid;
		const VError16 result = VPrintSession_Root::ReadChunk(ioStream, inTag, inVersion, inOption);
		if (result == 0 && afterDevice)
			AcceptKeepingMargins(*this);
		return result;
	}
	int32_t length = int32_t(ioStream.GetLong());
	// Version 1 has one more long in front, which is read and dropped. The length after it may be
	// in the other byte order: 220 arriving as 0xDC000000 is above 0xFFFFFF and is swapped back.
	if (inVersion == 1) {
		length = int32_t(ioStream.GetLong());
		if (uint32_t(length) > 0xFFFFFF)
			length = int32_t(Swapped(uint32_t(length)));
	}
	// Checked before anything is copied or skipped, so a damaged length becomes an end-of-data
	// error.
	if (length < 0 || length > ioStream.GetAvailable()) {
		ioStream.SetError(kStreamEndOfData);
		return kStreamEndOfData;
	}
	// Too short to hold the fields: it is skipped and the whole session returns to its defaults,
	// which also marks the device settings valid.
	if (length < VDeviceMode::kSize) {
		ioStream.MovePos(length);
		ResetToDefaults();
		return 0;
	}
	// The settings both device modes have are taken from the stored one.
	VDeviceMode stored;
	ioStream.GetBytes(stored.bytes.data(), VDeviceMode::kSize);
	// A longer device mode carries bytes past the part used here; they are skipped so that the
	// next tag lines up.
	ioStream.MovePos(length - VDeviceMode::kSize);
	const uint32_t fields = stored.GetFields();
	static constexpr std::pair<uint32_t, int32_t> kSettings[] = {
		{ VDeviceMode::kOrientation, VDeviceMode::kOrientationAt }, { VDeviceMode::kPaperSize, VDeviceMode::kPaperSizeAt },
		{ VDeviceMode::kPaperLength, VDeviceMode::kPaperLengthAt }, { VDeviceMode::kPaperWidth, VDeviceMode::kPaperWidthAt },
		{ VDeviceMode::kScale, VDeviceMode::kScaleAt }, { VDeviceMode::kCopies, VDeviceMode::kCopiesAt },
	};
	// Starts from the flags already set, so a value the stored device mode does not flag keeps its
	// present setting.
	uint32_t merged = fDeviceMode.GetFields();
	for (const auto& [flag, at] : kSettings) {
		if (fields & flag) {
			fDeviceMode.SetShort(at, stored.GetShort(at));
			merged |= flag;
		}
	}
	fDeviceMode.SetFields(merged);
	// In version 1 a further block follows, with its own length in either byte order; it is
	// skipped.
	if (inVersion == 1) {
		uint32_t trailing = ioStream.GetLong();
		if (trailing > 0xFFFFFF)
			trailing = Swapped(trailing);
		ioStream.MovePos(int32_t(trailing));
	}
	AcceptKeepingMargins(*this);
	return 0;
}

// --- Printing

// --- Dialogs

namespace {

// Hundredths of a millimetre to points, 2540 to the inch: 21000 is about 595.28 points.
constexpr double kPointsPerHundredth = 72.0 / 2540.0;

} // namespace

bool VPrintSession::DoPageSetupDialog(VFrame*)
{
	// Refused during a job, whose page size is already fixed. The driver is asked for last, so a
	// refusal for that reason has nothing to close.
	if (fPrinting || !OpenDriver(true))
		return false;
	// The paper as the dialog shows it: its real size, the stored one times the scale.
	const double scale = fSettings.scale / 100.0;
	ulmo::VRefPtr<ulmo::VPrintSettings> settings(new ulmo::VPrintSettings(), false);
	ulmo::VPaper paper = settings->GetPaper();
	paper.fWidth = fSettings.paperWidth * scale * kPointsPerHundredth;
	paper.fHeight = fSettings.paperHeight * scale * kPointsPerHundredth;
	settings->SetPaper(paper);
	settings->SetLandscape(fSettings.landscape);
	settings->SetScale(fSettings.scale);
	const bool accepted = PrintDialogsSlot().Get().RunPageSetupDialog(*settings);
	if (accepted) {
		const ulmo::VPaper& chosen = settings->GetPaper();
		// At least 1 because it divides below, and at most what the 16-bit field holds.
		const int16_t newScale = int16_t(std::clamp<int32_t>(settings->GetScale(), 1, 32767));
		// Stored divided by the scale chosen.
		fSettings.paperKind = 0;
		// A width of 595.28 points chosen at 50 % is about 21000 in reality and is stored as
		// 42000.
		fSettings.paperWidth = int32_t(chosen.fWidth / kPointsPerHundredth * 100 / newScale);
		fSettings.paperHeight = int32_t(chosen.fHeight / kPointsPerHundredth * 100 / newScale);
		const int16_t oldScale = fSettings.scale;
		// The margins keep their real size, as in RescaleLengths; this needs the old scale, so the
		// new one is stored afterwards.
		for (int32_t* margin : { &fSettings.marginLeft, &fSettings.marginRight, &fSettings.marginTop, &fSettings.marginBottom })
			*margin = int32_t(int64_t(*margin) * oldScale / newScale);
		fSettings.scale = newScale;
		fSettings.landscape = settings->IsLandscape();
		// With kind 0 the size itself goes into the device mode, and Validate reads it back
		// without turning it.
		WriteDeviceMode();
		fDeviceSettingsValid = true;
		Validate();
	}
	// Reached whether the dialog was accepted or dismissed, to balance the opening above.
	CloseDriver();
	return accepted;
}

bool VPrintSession::DoPrintDialog(VFrame*)
{
	if (fPrinting || !OpenDriver(true))
		return false;
	ulmo::VRefPtr<ulmo::VPrintSettings> settings(new ulmo::VPrintSettings(), false);
	// The range shown: up to the document's pages (a last page of -1 is all of them).
	const uint32_t last = std::min(uint32_t(fLastPage), uint32_t(fPageCount));
	// The first page shown is never past the last: first 5 with last 3 shows 3.
	settings->SetPageRange(std::min<int32_t>(fFirstPage, int32_t(last == 0xFFFFFFFF ? fFirstPage : last)), int32_t(last == 0xFFFFFFFF ? -1 : last));
	settings->SetCopies(fCopies);
	bool preview = false;
	const bool accepted = PrintDialogsSlot().Get().RunPrintJobDialog(*settings, false, preview);
	if (accepted) {
		// SetCopies writes the device mode directly; the two page setters mark it stale for the
		// next Validate.
		SetCopies(settings->GetCopies());
		SetFirstPage(settings->GetFirstPage());
		SetLastPage(settings->GetLastPage());
	}
	CloseDriver();
	return accepted;
}

VPainter* VPrintSession::StartPrinting(const std::u16string& inJobName)
{
	// The driver is opened last, so the earlier refusals leave its count alone. Once a job has
	// started, EndJob does the matching close.
	if (fPrinting || fOutputKind != 2 || fOutputPath.empty() || !OpenDriver(true))
		return nullptr;
	SetJobName(inJobName);
	// Pages 2 to 5 give 4. An open last page of -1 wraps to a huge unsigned number, so NextPage
	// does not stop at a limit.
	fPagesToPrint = uint32_t(fLastPage - fFirstPage + 1);
	// Counts the pages of this job from 1; it is not the document's page number.
	fCurrentPage = 1;
	// A print job the process runs takes the pages: no document of the session's own.
	fHostContext = VEngine::GetHostPrintContext(fJobDC);
	if (fHostContext) {
		fPainter = std::make_unique<VPrinterPainter>(fJobDC, fSettings.scale / 100.0, fSettings.scale / 100.0);
		fPrinting = true;
		return fPainter.get();
	}
	// The page in points: the paper itself, at the scale.
	int32_t width, height;
	// At 200 % the stored 10500 by 14850 gives back 21000 by 29700, so the PDF page has the
	// paper's real size.
	GetScaledPaperSize(width, height);
	const double points = 72.0 / 2540.0;
	ulmo::VString path;
	path.FromUTF8(fOutputPath);
	fDocument = std::make_unique<ulmo::VPDFGraphicContext>(path, width * points, height * points);
	// The job has not begun and EndJob will not run, so the driver is closed here.
	if (!fDocument->IsValid()) {
		fDocument.reset();
		CloseDriver();
		return nullptr;
	}
	// This DC draws into the document, so it has to be deleted before the document is closed;
	// EndPrinting keeps that order.
	fJobDC = CreateDCOverContext(*fDocument, LONG(width * points), LONG(height * points), kPrinterDPI, true);
	fPainter = std::make_unique<VPrinterPainter>(fJobDC, fSettings.scale / 100.0, fSettings.scale / 100.0);
	fPrinting = true;
	return fPainter.get();
}

// Ends the current page and starts the next. A false answer does not end the job: EndPrinting is
// still needed to release the DC and the driver.
bool VPrintSession::NextPage()
{
	if (!fPrinting || !fPainter)
		return false;
	// Detached first, because a host page's DC is deleted below and the painter must not keep it.
	fPainter->AttachDC(nullptr);
	++fCurrentPage;
	// Past the last page to print: this one ends and none starts.
	if (fCurrentPage > fPagesToPrint)
		return false;
	// The page just ended is written and the next one begins.
	if (fHostContext) {
		// The host hands out a new DC for each page, while the session's own document keeps one DC
		// for the whole job.
		DeleteDC(fJobDC);
		fJobDC = VEngine::NextHostPage();
		// The DC is null now, which EndJob allows for.
		if (!fJobDC)
			return false;
	} else {
		fDocument->NewPage();
	}
	fPainter->AttachDC(fJobDC);
	fPainter->SetScale(fSettings.scale / 100.0, fSettings.scale / 100.0);
	return true;
}

void VPrintSession::EndJob()
{
	// The painter goes before the DC it draws on.
	fPainter.reset();
	if (fJobDC)
		DeleteDC(fJobDC);
	fJobDC = nullptr;
	fPrinting = false;
	fPagesToPrint = fCurrentPage = 0;
	CloseDriver();
}

void VPrintSession::EndPrinting(bool inAbort)
{
	if (!fPrinting)
		return;
	// Taken out of the member so that the document outlives EndJob, which deletes the painter and
	// the DC drawing into it. The member is left empty for the next job.
	std::unique_ptr<ulmo::VPDFGraphicContext> document = std::move(fDocument);
	// Remembered before the flag is cleared, since it decides below how the job ends. With a host,
	// inAbort makes no difference.
	const bool host = fHostContext;
	fHostContext = false;
	EndJob();
	if (host) {
		// The host's document goes on: only the session's last page ends.
		VEngine::EndHostPage();
		return;
	}
	if (inAbort) {
		// An aborted job leaves no document behind.
		document.reset();
		std::remove(fOutputPath.c_str());
		return;
	}
	// The file was found writable when the job started.
	(void)document->Close();
}

} // namespace oldulmo
