// The groups and chunks of a report file that the document reads and writes itself: the
// report's own group, its columns and break cells, the page header and footer, and the
// output settings.

#include "printing/quickreport/VQRDocument.h"

#include "printing/iff/CIFF_File.h"
#include "printing/quickreport/VQRChunks.h"

#include "platform/base/VString.h"

#include <memory>
#include <vector>

using namespace qrchunks;

namespace {

constexpr int32_t kMaxPictureBytes = 64 << 20;
constexpr int32_t kMaxPrintRecordBytes = 4096;

} // namespace

// Called with the group whose type selects the reader. A group type not listed here returns 0 and
// so is no error.
int32_t VQRDocument::ReadChunk(CIFF_File& ioFile, const IFFContext& inGroup)
{
	switch (inGroup.fGroupType) {
		case kREPT: {
			// Lives as long as the reading of this one report group, so that ReadReportChunk can
			// keep the first print record and ignore later ones.
			bool printRecordTaken = false;
			return ReadGroup(ioFile, true, [&](int32_t inID) { return ReadReportChunk(ioFile, inID, printRecordTaken); });
		}
		case kCol: {
			// Tested before the column is appended, so a file cannot take the document past
			// kQRMaxCount columns.
			if (CountColumns() >= kQRMaxCount)
				return kIFFBadIFF;
			return AppendColumn()->Read(ioFile);
		}
		case kBrek: {
			// A break cell belongs to the column read last, so a column's break groups have to
			// follow its own group in the file.
			VQRDocument_Column* last = GetColumn(CountColumns() - 1);
			if (!last)
				return kQRInconsistentData;
			if (last->CountBreaks() >= kQRMaxCount)
				return kIFFBadIFF;
			return last->ReadBreakCell(ioFile);
		}
		case kHead:
		case kFutr:
			return ReadHeaderFooter(ioFile, inGroup.fGroupType == kHead);
		default:
			return 0;
	}
}

// Handles one chunk of the report group, chosen by its ID. An ID that matches no branch returns 0
// with nothing read.
int32_t VQRDocument::ReadReportChunk(CIFF_File& ioFile, int32_t inID, bool& ioPrintRecordTaken)
{
	int32_t err = 0;
	if (inID == kInfo) {
		int32_t values[3] = {};
		if ((err = ioFile.ReadLongs(values, 3 * 4)) != 0)
			return err;
		// Without a structure (a file looked at by the tools) the table is taken as it stands.
		if (fDatabase ? !fDatabase->TableExists(values[1]) : values[1] < 1)
			return -1;
		// Kinds other than the cross table are taken as a list report.
		SetRawReportKind(values[0] == kQRCrossTable ? kQRCrossTable : kQRListReport);
		// The table number has been checked above even when the document keeps its own master
		// table.
		if (fTakeTableFromFile)
			SetMasterTable(values[1]);
		if (int16_t(values[2]) < 1 || int16_t(values[2]) > kQRMaxCount)
			return kIFFBadIFF;
		SetBreakRowCount(int16_t(values[2]));
	} else if (inID == kMrgn) {
		int32_t margins[4] = {};
		if ((err = ioFile.ReadLongs(margins, 4 * 4)) == 0) {
			// Stored left, top, right, bottom, as the document keeps them.
			for (int32_t i = 0; i < 4; ++i)
				fMargins[i] = int16_t(margins[i]);
		}
	} else if (inID == kStVr) {
		err = ioFile.ReadLongs(&fStyleVersion, 4);
	} else if (inID == kSort) {
		// The number of entries follows from the bytes left, two for each: 12 bytes give 6
		// entries. They are appended, so the limit has to count those from earlier sort chunks
		// too.
		const int32_t count = BytesLeft(ioFile) / 2;
		if (count + CountSortEntries() > kQRMaxCount)
			return kIFFBadIFF;
		std::vector<int16_t> entries(static_cast<size_t>(count));
		if (count > 0 && (err = ioFile.ReadWords(entries.data(), count * 2)) != 0)
			return err;
		fSorts.insert(fSorts.end(), entries.begin(), entries.end());
	} else if (inID == kOutp) {
		auto settings = ReadOutputSettings(ioFile);
		// The present settings are replaced only once the new ones have been read completely.
		if (!settings)
			return kIFFBadIFF;
		SetOutputSettings(std::move(settings));
	} else if (inID == kPRNT && !ioPrintRecordTaken) {
		const int32_t size = BytesLeft(ioFile);
		// A record of exactly 4096 bytes is still accepted. The bytes are kept as they are,
		// without being interpreted here.
		if (size > kMaxPrintRecordBytes)
			return kIFFBadIFF;
		std::vector<uint8_t> bytes(static_cast<size_t>(size));
		if (size > 0 && (err = ioFile.ReadBytes(bytes.data(), size)) != 0)
			return err;
		fPrintRecord = std::move(bytes);
		// Set only after a successful read, so from here on further print records of the group are
		// passed over.
		ioPrintRecordTaken = true;
	}
	return err;
}

int32_t VQRDocument::ReadHeaderFooter(CIFF_File& ioFile, bool inHeader)
{
	// The area is filled in place, chunk by chunk, and what has no chunk in the group keeps its
	// present value.
	VQRHeaderFooter& area = HeaderFooter(inHeader);
	return ReadGroup(ioFile, false, [&](int32_t inID) {
		int32_t err = 0;
		if (inID == kHeit)
			err = ioFile.ReadWords(&area.fHeight, 2);
		else if (inID == kStrs) {
			// As many strings are read as the area has texts, with no count in the file, so
			// WriteHeaderFooter must write the same number. After an error the remaining texts
			// stay untouched.
			for (std::string& text : area.fTexts) {
				ulmo::VString value;
				if (err == 0 && (err = ioFile.ReadString(value)) == 0)
					text = value.ToUTF8();
			}
		} else if (inID == kPICT) {
			int16_t alignment = 0;
			int32_t count = 0;
			if ((err = ioFile.ReadWords(&alignment, 2)) == 0)
				err = ioFile.ReadLongs(&count, 4);
			// Checked before the allocation. With 106 bytes in the chunk, the alignment and the
			// count take 6, so a count of 101 is refused and 100 is accepted.
			if (err == 0 && (count < 0 || count > kMaxPictureBytes || count > BytesLeft(ioFile)))
				err = kIFFChunkTooShort;
			// A count of 0 leaves both the picture and its alignment unchanged.
			if (err == 0 && count > 0) {
				std::vector<uint8_t> bytes(static_cast<size_t>(count));
				if ((err = ioFile.ReadBytes(bytes.data(), count)) == 0)
					area.fPicture = std::move(bytes);
				area.fPictureAlignment = alignment;
			}
		} else if (inID == kFont)
			err = area.fFont.Read(ioFile);
		return err;
	});
}

int32_t VQRDocument::WriteHeaderFooter(CIFF_File& ioFile, bool inHeader) const
{
	const VQRHeaderFooter& area = HeaderFooter(inHeader);
	IFFContext group;
	int32_t err = ioFile.StartGroup(kIFF_FORM, IFFSizeUnknown, inHeader ? kHead : kFutr, group);
	// The size can be given up front, since the height is a single short; the other chunks begin
	// with an unknown size.
	if (err == 0 && (err = ioFile.BeginChunk(kHeit, 2)) == 0 && (err = ioFile.WriteShort(area.fHeight)) == 0)
		err = ioFile.EndChunk();
	if (err == 0)
		err = ioFile.BeginChunk(kStrs, IFFSizeUnknown);
	for (const std::string& text : area.fTexts)
		if (err == 0)
			err = ioFile.WriteString(ulmo::VString(text));
	if (err == 0)
		err = ioFile.EndChunk();
	// An empty picture gets no chunk at all.
	if (err == 0 && !area.fPicture.empty()) {
		if ((err = ioFile.BeginChunk(kPICT, IFFSizeUnknown)) == 0 && (err = ioFile.WriteShort(area.fPictureAlignment)) == 0 && (err = ioFile.WriteLong(int32_t(area.fPicture.size()))) == 0)
			err = ioFile.WriteBytes(area.fPicture.data(), int32_t(area.fPicture.size()));
		if (err == 0)
			err = ioFile.EndChunk();
	}
	if (err == 0)
		err = area.fFont.Write(ioFile, kFont);
	return err == 0 ? ioFile.EndGroup() : err;
}

std::unique_ptr<VQROutput::Settings> VQRDocument::ReadOutputSettings(CIFF_File& ioFile)
{
	int32_t kind = 0;
	// The kind code comes first because it decides which settings object is made to read the rest.
	// Null stands for failure at any step, and ReadReportChunk turns it into kIFFBadIFF.
	if (ioFile.ReadLongs(&kind, 4) != 0)
		return nullptr;
	auto settings = VQROutput::Settings::Make(kind);
	if (!settings || settings->ReadFromIFF(ioFile) != 0)
		return nullptr;
	return settings;
}

int32_t VQRDocument::WriteOutputSettings(CIFF_File& ioFile) const
{
	// Having no settings is a success and leaves the chunk out of the file.
	if (!fOutputSettings)
		return 0;
	int32_t err = ioFile.BeginChunk(kOutp, IFFSizeUnknown);
	if (err == 0 && (err = ioFile.WriteLong(fOutputSettings->GetKindCode())) == 0 && (err = fOutputSettings->WriteToIFF(ioFile)) == 0)
		err = ioFile.EndChunk();
	return err;
}
