/*
 * Turns two kinds of outside bytes, a chunked label file and a fixed-size settings record, into a
 * label grid, and works out where the labels of a run land on their pages. Both loaders fill a
 * separate document, pass it through CheckLabelGrid and only then move it over the caller's, so a
 * failure leaves the caller's document as it was. PlaceLabels runs the same check again, because
 * its divisions and its narrowing to 16 bits rest on it.
 */
#include "printing/labels/LabelDocuments.h"

#include "printing/iff/CIFF_File.h"
#include "resources/VSwapMgr.h"

#include "platform/base/VPtrStream.h"

#include <algorithm>
#include <cstring>

using namespace ulmo;

namespace {

constexpr int32_t kETIQ = MakeIFFID("ETIQ");
constexpr int32_t kDesc = MakeIFFID("Desc");
constexpr int32_t kBloc = MakeIFFID("Bloc");

// The 16-bit fields of a 'Bloc' from the label width on, in their order.
constexpr size_t kBlocWordsOffset = 66;
// The order is the file layout: entry i is read at 66 + 2 * i, so the thirteen entries cover bytes
// 66 to 91 and end where the form name begins at 92. Inserting or moving an entry shifts the
// fields after it.
int16_t LabelDocument::* const kBlocWords[] = { &LabelDocument::fLabelWidth, &LabelDocument::fLabelHeight, &LabelDocument::fFirstPosition, &LabelDocument::fDown,
	&LabelDocument::fAcross, &LabelDocument::fTopMargin, &LabelDocument::fBottomMargin, &LabelDocument::fLeftMargin, &LabelDocument::fRightMargin,
	&LabelDocument::fHorizontalGap, &LabelDocument::fVerticalGap, &LabelDocument::fLabelsPerRecord, &LabelDocument::fFormNumber };

// A 16-bit field of a chunk's bytes in the file's order.
int16_t Word(const std::vector<uint8_t>& inBytes, size_t inOffset, bool inBig)
{
	const uint16_t a = inBytes[inOffset], b = inBytes[inOffset + 1];
	return int16_t(inBig ? (a << 8) | b : (b << 8) | a);
}

LabelRect Rect(const std::vector<uint8_t>& inBytes, size_t inOffset, bool inBig)
{
	return LabelRect{ Word(inBytes, inOffset, inBig), Word(inBytes, inOffset + 2, inBig), Word(inBytes, inOffset + 4, inBig), Word(inBytes, inOffset + 6, inBig) };
}

// A Pascal string of a field of inSize bytes, in the Mac character set; a length past the
// field is cut to it.
VString PascalField(const std::vector<uint8_t>& inBytes, size_t inOffset, size_t inSize)
{
	// The first byte is the length, so a 42-byte field holds at most 41 characters: a stored
	// length of 200 reads 41 and stays out of the next field.
	const size_t length = std::min<size_t>(inBytes[inOffset], inSize - 1);
	VString text;
	text.FromBlock(inBytes.data() + inOffset + 1, length, VTC_MacOSAnsi);
	return text;
}

// The 'Desc' and 'Bloc' chunks of a FORM 'ETIQ'.
class LabelDocumentReader : public CIFF_File {
public:
	using CIFF_File::CIFF_File;
	int32_t HandleForm(IFFContext& ioContext) override
	{
		if (ioContext.fGroupType != kETIQ)
			return kIFFBadIFF;
		IFFContext group;
		int32_t err = OpenReadGroup(group);
		while (err == 0) {
			const int32_t id = NextChunk();
			// Tested before the error codes, so that the normal end of the group leaves err at 0.
			if (id == kIFFEndOfContext)
				break;
			if (id < 0) {
				err = id;
			} else if (id == kDesc) {
				int16_t desc[2];
				err = ReadWords(desc, 4);
				fVersion = desc[0];
				fHasDesc = err == 0;
			} else if (id == kBloc && group.fChunkSize >= int32_t(kLabelBlocSize)) {
				// Bytes past the old layout's 610 are dropped. A 'Bloc' under 490 bytes does not
				// get here and leaves fBloc empty, which the loader reports as unreadable. The
				// bytes stay undecoded because their layout depends on the version in 'Desc',
				// which may come later in the group.
				fBloc.resize(size_t(std::min<int32_t>(group.fChunkSize, int32_t(kOldLabelBlocSize))));
				err = ReadBytes(fBloc.data(), int32_t(fBloc.size()));
				fBig = group.fSwap;
			}
		}
		CloseReadGroup();
		return err;
	}
	int16_t fVersion = 0;
	bool fHasDesc = false;
	bool fBig = false;
	std::vector<uint8_t> fBloc;
};

} // namespace

std::unique_ptr<LabelDocument> CreateLabelDocument()
{
	auto document = std::make_unique<LabelDocument>();
	document->fPaper = LabelRect{ 0, 0, 792, 612 };
	document->fPage = document->fPaper;
	document->fLabelWidth = 612;
	document->fLabelHeight = 792;
	return document;
}

int32_t CheckLabelGrid(const LabelDocument& inDocument)
{
	const LabelDocument& d = inDocument;
	if (d.fAcross < 1 || d.fAcross > kMaxLabelsAcrossOrDown || d.fDown < 1 || d.fDown > kMaxLabelsAcrossOrDown)
		return kLabelDocumentRefused;
	if (d.fLabelWidth <= 0 || d.fLabelHeight <= 0 || d.fHorizontalGap < 0 || d.fVerticalGap < 0)
		return kLabelDocumentRefused;
	if (d.fTopMargin < 0 || d.fBottomMargin < 0 || d.fLeftMargin < 0 || d.fRightMargin < 0)
		return kLabelDocumentRefused;
	// Only the upper end is tested: 3 across and 4 down allow up to 12. PlaceLabels starts values
	// below 2 at the top left.
	if (d.fFirstPosition > int32_t(d.fAcross) * d.fDown)
		return kLabelDocumentRefused;
	// The label area, and the grid in it, inside the page.
	const int32_t left = int32_t(d.fPage.fLeft) + d.fLeftMargin, right = int32_t(d.fPage.fRight) - d.fRightMargin;
	const int32_t top = int32_t(d.fPage.fTop) + d.fTopMargin, bottom = int32_t(d.fPage.fBottom) - d.fBottomMargin;
	if (left >= right || top >= bottom)
		return kLabelDocumentRefused;
	// Gaps lie between labels, hence one fewer than the columns. The grid is held to the page
	// edge, not to the right margin: a left margin of 10, two labels of 290 and a gap of 12 end at
	// 602 on a page 612 wide. Even 100 labels and 99 gaps of 32767 fit in 32 bits.
	const int32_t gridRight = left + int32_t(d.fAcross) * d.fLabelWidth + (d.fAcross - 1) * int32_t(d.fHorizontalGap);
	const int32_t gridBottom = top + int32_t(d.fDown) * d.fLabelHeight + (d.fDown - 1) * int32_t(d.fVerticalGap);
	return gridRight <= d.fPage.fRight && gridBottom <= d.fPage.fBottom ? 0 : kLabelDocumentRefused;
}

int32_t LoadLabelDocumentBytes(LabelDocument& ioDocument, const void* inBytes, size_t inSize)
{
	// The size is also the success result, so it has to fit in an int32_t.
	if (!inBytes || inSize > size_t(INT32_MAX))
		return kLabelDocumentUnreadable;
	VConstPtrStream stream(inBytes, inSize);
	if (stream.OpenReading() != VE_OK)
		return kLabelDocumentUnreadable;
	LabelDocumentReader reader(&stream);
	const int32_t err = reader.ReadFile();
	(void)stream.CloseReading();
	if (err != 0 || !reader.fHasDesc || reader.fBloc.empty())
		return kLabelDocumentUnreadable;
	const bool old = reader.fVersion < kLabelDocumentVersion;
	// The old layout puts the document name at 354 to 609, so a shorter block would be read past
	// its end.
	if (old && reader.fBloc.size() < kOldLabelBlocSize)
		return kLabelDocumentUnreadable;
	const std::vector<uint8_t>& b = reader.fBloc;
	const bool big = reader.fBig;
	LabelDocument read;
	read.fVersion = reader.fVersion;
	read.fPaper = Rect(b, 16, big);
	read.fPage = Rect(b, 24, big);
	read.fDesignedLabel = Rect(b, 40, big);
	read.fDownFirst = b[58] != 0;
	read.fMethodPerLabel = b[59] != 0;
	for (size_t i = 0; i < std::size(kBlocWords); ++i)
		read.*kBlocWords[i] = Word(b, kBlocWordsOffset + 2 * i, big);
	read.fFormName = PascalField(b, 92, 42);
	read.fMethodName = PascalField(b, 176, 42);
	read.fDocumentName = PascalField(b, old ? 234 + 120 : 234, 256);
	if (CheckLabelGrid(read) != 0)
		return kLabelDocumentRefused;
	ioDocument = std::move(read);
	return int32_t(inSize);
}

int32_t ApplyLabelSettingsRecord(LabelDocument& ioDocument, const void* inBytes, size_t inSize, std::vector<uint8_t>* outRecord)
{
	if (!inBytes || (inSize != kLabelSettingsRecordSize && inSize != kShortLabelSettingsRecordSize))
		return kLabelDocumentRefused;
	std::vector<uint8_t> record(static_cast<const uint8_t*>(inBytes), static_cast<const uint8_t*>(inBytes) + inSize);
	if (inSize == kShortLabelSettingsRecordSize) {
		// Font 1, size 9, plain, one label per record, big-endian as the rest.
		const uint8_t defaults[8] = { 0, 1, 0, 9, 0, 0, 0, 1 };
		// The added bytes land at 978 to 985 and must go in before the swap: the last pair, 0 and
		// 1, becomes the 1 read from offset 984 as labels per record.
		record.insert(record.end(), defaults, defaults + 8);
	}
	int32_t covered = 0;
	// Swaps the record in place, after which word() can read native values. A template that covers
	// less than the whole record would leave a tail unswapped, so that is refused too.
	if (SwapDataByTemplate(kLabelSettingsTemplate, record.data(), 0, &covered, record.size()) != 0 || covered != int32_t(record.size()))
		return kLabelDocumentRefused;
	const auto word = [&](size_t inOffset) {
		int16_t value;
		std::memcpy(&value, record.data() + inOffset, 2);
		return value;
	};
	const int16_t lines = word(0);
	// The bound keeps the loop below inside the record: the twentieth line's word lies at 138 + 19
	// * 42 = 936.
	if (lines < 1 || lines > 20)
		return kLabelDocumentRefused;
	for (int16_t line = 0; line < lines; ++line)
		if (word(138 + size_t(line) * 42) < 0 || word(138 + size_t(line) * 42) > 10)
			return kLabelDocumentRefused;
	LabelDocument applied = ioDocument;
	applied.fLeftMargin = word(126);
	applied.fRightMargin = word(128);
	applied.fBottomMargin = word(130);
	applied.fTopMargin = word(132);
	applied.fDown = word(134);
	applied.fAcross = word(136);
	applied.fLabelsPerRecord = word(984);
	applied.fFirstPosition = 1;
	// The labels share the page evenly between the margins.
	const int32_t areaWidth = int32_t(applied.fPage.fRight) - applied.fPage.fLeft - applied.fLeftMargin - applied.fRightMargin;
	const int32_t areaHeight = int32_t(applied.fPage.fBottom) - applied.fPage.fTop - applied.fTopMargin - applied.fBottomMargin;
	// Has to come before the divisions below, which a count of 0 would break; CheckLabelGrid runs
	// too late for that.
	if (applied.fAcross < 1 || applied.fDown < 1 || applied.fAcross > kMaxLabelsAcrossOrDown || applied.fDown > kMaxLabelsAcrossOrDown)
		return kLabelDocumentRefused;
	// The remainder stays unused at the right: an area of 576 over 5 columns gives 115 each and
	// leaves 1. Margins wider than the page give a negative area, which is clamped to 0 and then
	// refused by CheckLabelGrid.
	applied.fLabelWidth = int16_t(std::clamp<int32_t>(areaWidth / applied.fAcross, 0, INT16_MAX));
	applied.fLabelHeight = int16_t(std::clamp<int32_t>(areaHeight / applied.fDown, 0, INT16_MAX));
	applied.fHorizontalGap = 0;
	applied.fVerticalGap = 0;
	if (CheckLabelGrid(applied) != 0)
		return kLabelDocumentRefused;
	ioDocument = std::move(applied);
	if (outRecord)
		*outRecord = std::move(record);
	return 0;
}

std::vector<LabelPlace> PlaceLabels(const LabelDocument& inDocument, int32_t inRecords, int32_t inLastPage)
{
	std::vector<LabelPlace> places;
	const LabelDocument& d = inDocument;
	if (CheckLabelGrid(d) != 0 || d.fLabelsPerRecord < 1 || inRecords <= 0)
		return places;
	int16_t x = 1, y = 1;
	// Position 5 on a grid of 3 across and 4 down gives n = 4: column 2, row 2 when filling
	// across, but column 2, row 1 when filling downwards.
	if (d.fFirstPosition >= 2) {
		const int16_t n = int16_t(d.fFirstPosition - 1);
		x = d.fDownFirst ? int16_t(n / d.fDown + 1) : int16_t(n % d.fAcross + 1);
		y = d.fDownFirst ? int16_t(n % d.fDown + 1) : int16_t(n / d.fAcross + 1);
	}
	const int32_t pitchH = int32_t(d.fLabelWidth) + d.fHorizontalGap, pitchV = int32_t(d.fLabelHeight) + d.fVerticalGap;
	const int32_t left = int32_t(d.fPage.fLeft) + d.fLeftMargin, top = int32_t(d.fPage.fTop) + d.fTopMargin;
	int32_t page = 1;
	for (int32_t record = 0; record < inRecords; ++record) {
		for (int16_t copy = 0; copy < d.fLabelsPerRecord; ++copy) {
			// Tested before each label, so the run can stop between two copies of one record.
			if (inLastPage > 0 && page > inLastPage)
				return places;
			const int32_t labelLeft = left + (x - 1) * pitchH, labelTop = top + (y - 1) * pitchV;
			// The casts lose nothing: CheckLabelGrid has kept the whole grid within the page,
			// whose edges are 16-bit values themselves.
			places.push_back(LabelPlace{ record, page, x, y, LabelRect{ int16_t(labelTop), int16_t(labelLeft), int16_t(labelTop + d.fLabelHeight), int16_t(labelLeft + d.fLabelWidth) } });
			// The next place, in the document's order; a full page starts the next.
			int16_t& first = d.fDownFirst ? y : x;
			int16_t& second = d.fDownFirst ? x : y;
			// With 2 across and 3 down, filling across, column 2 of row 1 is followed by column 1
			// of row 2, and column 2 of row 3 by the first place of the next page.
			if (++first > (d.fDownFirst ? d.fDown : d.fAcross)) {
				first = 1;
				if (++second > (d.fDownFirst ? d.fAcross : d.fDown)) {
					second = 1;
					++page;
				}
			}
		}
	}
	return places;
}
