#include "printing/quickreport/VQRSerializer.h"

#include "printing/quickreport/VQRChunks.h"
#include "printing/quickreport/VQRDocument.h"
#include "printing/quickreport/VQROutput.h"
#include "runtime/text/MacText.h"

#include "platform/base/VStream.h"
#include "platform/base/VString.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace qrchunks;

constexpr int32_t kStyleVersionWritten = 24;
constexpr int32_t kMaxPictureBytes = 64 << 20;
constexpr int32_t kMaxPrintRecordBytes = 4096;

// Hands every group of a report file to the document's readers.
class CQR_DocumentIFFReader : public CIFF_File {
public:
	CQR_DocumentIFFReader(ulmo::VStream* inStream, VQRDocument& ioDocument)
		: CIFF_File(inStream)
		, fDocument(ioDocument)
	{
	}

	int32_t HandleForm(IFFContext& ioContext) override
	{
		switch (ioContext.fGroupType) {
			case kREPT:
				return ReadReport();
			case kCol: {
				if (fDocument.CountColumns() >= kQRMaxCount)
					return kIFFBadIFF;
				return fDocument.AppendColumn()->Read(*this);
			}
			case kBrek: {
				VQRDocument_Column* last = fDocument.GetColumn(fDocument.CountColumns() - 1);
				if (!last)
					return kQRInconsistentData;
				if (last->CountBreaks() >= kQRMaxCount)
					return kIFFBadIFF;
				auto cell = std::make_unique<VQRDocument_Break>();
				const int32_t err = cell->Read(*this);
				last->fBreaks.push_back(std::move(cell));
				return err;
			}
			case kHead:
			case kFutr:
				return ReadHeaderFooter(fDocument.HeaderFooter(ioContext.fGroupType == kHead));
			default:
				return 0;
		}
	}

private:
	int32_t ReadReport()
	{
		return ReadGroup(*this, true, [this](int32_t inID) { return ReadReportChunk(inID); });
	}

	int32_t ReadReportChunk(int32_t inID)
	{
		int32_t err = 0;
		if (inID == kInfo) {
			int32_t values[3] = {};
			if ((err = ReadLongs(values, 3 * 4)) != 0)
				return err;
			// Without a structure (a file looked at by the tools) the table is taken as it stands.
			IQRDatabase* database = fDocument.GetDatabase();
			if (database ? !database->TableExists(values[1]) : values[1] < 1)
				return -1;
			fDocument.SetRawReportKind(values[0] == kQRCrossTable ? kQRCrossTable : kQRListReport);
			if (fDocument.fTakeTableFromFile)
				fDocument.SetMasterTable(values[1]);
			if (int16_t(values[2]) < 1 || int16_t(values[2]) > kQRMaxCount)
				return kIFFBadIFF;
			fDocument.SetBreakRowCount(int16_t(values[2]));
		} else if (inID == kMrgn) {
			int32_t margins[4] = {};
			if ((err = ReadLongs(margins, 4 * 4)) == 0) {
				// Stored left, top, right, bottom, as the document keeps them.
				for (int32_t i = 0; i < 4; ++i)
					fDocument.fMargins[i] = int16_t(margins[i]);
			}
		} else if (inID == kStVr) {
			err = ReadLongs(&fDocument.fStyleVersion, 4);
		} else if (inID == kSort) {
			const int32_t count = BytesLeft(*this) / 2;
			if (count + fDocument.CountSortEntries() > kQRMaxCount)
				return kIFFBadIFF;
			std::vector<int16_t> entries(static_cast<size_t>(count));
			if (count > 0 && (err = ReadWords(entries.data(), count * 2)) != 0)
				return err;
			auto& list = fDocument.RawSortList();
			list.insert(list.end(), entries.begin(), entries.end());
		} else if (inID == kOutp) {
			int32_t kind = 0;
			if ((err = ReadLongs(&kind, 4)) != 0)
				return err;
			auto settings = VQROutput::Settings::Make(kind);
			if (!settings || settings->ReadData(*this) != 0)
				return kIFFBadIFF;
			fDocument.SetOutputSettings(std::move(settings));
		} else if (inID == kPRNT && !fPrintRecordTaken) {
			const int32_t size = BytesLeft(*this);
			if (size > kMaxPrintRecordBytes)
				return kIFFBadIFF;
			std::vector<uint8_t> bytes(static_cast<size_t>(size));
			if (size > 0 && (err = ReadBytes(bytes.data(), size)) != 0)
				return err;
			fDocument.fPrintRecord = std::move(bytes);
			fPrintRecordTaken = true;
		}
		return err;
	}

	int32_t ReadHeaderFooter(VQRHeaderFooter& ioArea)
	{
		return ReadGroup(*this, false, [&](int32_t inID) {
			int32_t err = 0;
			if (inID == kHeit)
				err = ReadWords(&ioArea.fHeight, 2);
			else if (inID == kStrs) {
				for (std::string& text : ioArea.fTexts) {
					ulmo::VString value;
					if (err == 0 && (err = ReadString(value)) == 0)
						text = value.ToUTF8();
				}
			} else if (inID == kPICT) {
				int16_t alignment = 0;
				int32_t count = 0;
				if ((err = ReadWords(&alignment, 2)) == 0)
					err = ReadLongs(&count, 4);
				if (err == 0 && (count < 0 || count > kMaxPictureBytes || count > BytesLeft(*this)))
					err = kIFFChunkTooShort;
				if (err == 0 && count > 0) {
					std::vector<uint8_t> bytes(static_cast<size_t>(count));
					if ((err = ReadBytes(bytes.data(), count)) == 0)
						ioArea.fPicture = std::move(bytes);
					ioArea.fPictureAlignment = alignment;
				}
			} else if (inID == kFont)
				err = ioArea.fFont.Read(*this);
			return err;
		});
	}

	VQRDocument& fDocument;
	bool fPrintRecordTaken = false;
};

int32_t WriteHeaderFooter(CIFF_File& ioFile, const VQRHeaderFooter& inArea, int32_t inType)
{
	IFFContext group;
	int32_t err = ioFile.StartGroup(kIFF_FORM, kIFFSizeUnknown, inType, group);
	if (err == 0 && (err = ioFile.BeginChunk(kHeit, 2)) == 0 && (err = ioFile.WriteShort(inArea.fHeight)) == 0)
		err = ioFile.EndChunk();
	if (err == 0)
		err = ioFile.BeginChunk(kStrs, kIFFSizeUnknown);
	for (const std::string& text : inArea.fTexts)
		if (err == 0)
			err = ioFile.WriteString(ulmo::VString(text));
	if (err == 0)
		err = ioFile.EndChunk();
	if (err == 0 && !inArea.fPicture.empty()) {
		if ((err = ioFile.BeginChunk(kPICT, kIFFSizeUnknown)) == 0 && (err = ioFile.WriteShort(inArea.fPictureAlignment)) == 0 && (err = ioFile.WriteLong(int32_t(inArea.fPicture.size()))) == 0)
			err = ioFile.WriteBytes(inArea.fPicture.data(), int32_t(inArea.fPicture.size()));
		if (err == 0)
			err = ioFile.EndChunk();
	}
	if (err == 0)
		err = inArea.fFont.Write(ioFile, kFont);
	return err == 0 ? ioFile.EndGroup() : err;
}

int32_t PutLongChunk(CIFF_File& ioFile, int32_t inID, int32_t inValue)
{
	int32_t err = ioFile.BeginChunk(inID, 4);
	if (err == 0)
		err = ioFile.WriteLong(inValue);
	return err == 0 ? ioFile.EndChunk() : err;
}

// Steps 3 to 6 of a load: formula numbers and the break cells the sort list asks for.
void FinishLoad(VQRDocument& ioDocument)
{
	int16_t counter = 0;
	for (int32_t i = ioDocument.CountColumns() - 1; i >= 0; --i) {
		VQRDocument_DataRef* ref = ioDocument.GetColumn(i)->fDataRef.get();
		if (ref && dynamic_cast<VQRDocument_Formula*>(ref))
			counter = std::max(counter, ref->GetNumber());
	}
	for (int32_t i = ioDocument.CountColumns() - 1; i >= 0; --i) {
		VQRDocument_DataRef* ref = ioDocument.GetColumn(i)->fDataRef.get();
		if (ref && dynamic_cast<VQRDocument_Formula*>(ref) && ref->GetNumber() < 0)
			ref->SetNumber(++counter);
	}
	ioDocument.SetFormulaCounter(counter);
	auto& sorts = ioDocument.RawSortList();
	// Entries of columns the file does not hold are dropped: every entry names a column.
	sorts.erase(std::remove_if(sorts.begin(), sorts.end(), [&](int16_t inEntry) { return inEntry == 0 || std::abs(inEntry) > ioDocument.CountColumns(); }), sorts.end());
	int32_t rows;
	if (ioDocument.GetReportKind() != kQRListReport) {
		rows = 3;
		while (ioDocument.CountColumns() < 3)
			ioDocument.AppendColumn()->SetWidth(0);
		sorts.erase(std::remove_if(sorts.begin(), sorts.end(), [](int16_t inEntry) { return std::abs(inEntry) > 2; }), sorts.end());
	} else
		rows = int32_t(sorts.size()) + 1;
	for (int32_t i = 0; i < ioDocument.CountColumns(); ++i) {
		VQRDocument_Column* column = ioDocument.GetColumn(i);
		while (column->CountBreaks() < rows)
			column->InsertBreakCell(column->CountBreaks(), -1);
		while (column->CountBreaks() > rows)
			column->DeleteBreakCell(column->CountBreaks() - 1);
	}
	ioDocument.SetBreakRowCount(int16_t(rows));
	ioDocument.MarkStructureChanged();
}

uint16_t Big16(const uint8_t* inBytes)
{
	return uint16_t((inBytes[0] << 8) | inBytes[1]);
}

std::string PascalText(const uint8_t* inRecord, int32_t inOffset, int32_t inCapacity)
{
	const int32_t length = std::min<int32_t>(inRecord[inOffset], inCapacity - 1);
	ulmo::VString text;
	CopyMacTextToString(inRecord + inOffset + 1, length, text);
	return text.ToUTF8();
}

bool ReadExactly(ulmo::VStream& ioStream, void* outBuffer, size_t inCount)
{
	if (ioStream.GetSize() - ioStream.GetPos() < ulmo::sLONG8(inCount))
		return false;
	return ioStream.GetData(outBuffer, ulmo::VSize(inCount)) == ulmo::VE_OK;
}

} // namespace

int32_t VQRSerializer::ReadFileHeader(ulmo::VStream& ioStream)
{
	const ulmo::sLONG8 start = ioStream.GetPos();
	uint8_t prefix[4] = {};
	if (!ReadExactly(ioStream, prefix, 4)) {
		// Shorter than a prefix: an older body of version 0, if anything.
		return ioStream.SetPos(start) == ulmo::VE_OK && ioStream.GetSize() > start ? 0 : -1;
	}
	if (Big16(prefix) != kQRFileMagic)
		return ioStream.SetPos(start) == ulmo::VE_OK ? 0 : -1;
	return Big16(prefix + 2);
}

bool VQRSerializer::Load(ulmo::VStream& ioStream, VQRDocument& ioDocument, bool inFormulaText)
{
	ioDocument.Reset();
	ioDocument.fBusy = 1;
	if (ioStream.OpenReading() != ulmo::VE_OK) {
		ioDocument.fBusy = 0;
		return false;
	}
	ioDocument.MarkContentChanged();
	ioDocument.MarkStructureChanged();
	ioDocument.ClearModified();
	ioDocument.SetReportKind(kQRListReport);
	const int32_t kind = ReadFileHeader(ioStream);
	bool done = false;
	if (kind == kQRFileKindIFF)
		done = VQRSerializer_IFF::Read(ioStream, ioDocument, inFormulaText);
	else if (kind >= 0)
		done = VQRSerializer_Legacy::Read(ioStream, ioDocument, kind);
	(void)ioStream.CloseReading();
	ioDocument.fBusy = 0;
	FinishLoad(ioDocument);
	return done;
}

bool VQRSerializer_IFF::Read(ulmo::VStream& ioStream, VQRDocument& ioDocument, bool)
{
	CQR_DocumentIFFReader reader(&ioStream, ioDocument);
	reader.SetStartPos(int32_t(ioStream.GetPos()));
	return reader.ReadFile() == 0;
}

bool VQRSerializer::Save(ulmo::VStream& ioStream, VQRDocument& ioDocument)
{
	if (ioStream.OpenWriting() != ulmo::VE_OK)
		return false;
	const uint8_t prefix[4] = { uint8_t(kQRFileMagic >> 8), uint8_t(kQRFileMagic & 0xFF), 0, kQRFileKindIFF };
	bool done = ioStream.PutData(prefix, 4) == ulmo::VE_OK && VQRSerializer_IFF::Write(ioStream, ioDocument);
	done = ioStream.CloseWriting(true) == ulmo::VE_OK && done;
	return done;
}

bool VQRSerializer_IFF::Write(ulmo::VStream& ioStream, VQRDocument& ioDocument)
{
	CIFF_File writer(&ioStream);
	writer.SetStartPos(int32_t(ioStream.GetPos()));
	IFFContext root, report;
	int32_t err = writer.OpenWrite(root);
	if (err == 0)
		err = writer.StartGroup(kIFF_FORM, kIFFSizeUnknown, kREPT, report);
	if (err == 0)
		err = PutLongChunk(writer, kVers, 0x00010000);
	if (err == 0)
		err = PutLongChunk(writer, kStVr, kStyleVersionWritten);
	if (err == 0)
		err = writer.BeginChunk(kMrgn, kIFFSizeUnknown);
	for (const int16_t margin : ioDocument.fMargins)
		if (err == 0)
			err = writer.WriteLong(margin);
	if (err == 0)
		err = writer.EndChunk();
	if (err == 0)
		err = WriteHeaderFooter(writer, ioDocument.HeaderFooter(true), kHead);
	if (err == 0)
		err = WriteHeaderFooter(writer, ioDocument.HeaderFooter(false), kFutr);
	if (err == 0 && (err = writer.BeginChunk(kInfo, kIFFSizeUnknown)) == 0 && (err = writer.WriteLong(ioDocument.GetReportKind())) == 0 && (err = writer.WriteLong(ioDocument.GetMasterTable())) == 0 &&
		(err = writer.WriteLong(ioDocument.CountBreakRows())) == 0 && (err = writer.WriteByte(1)) == 0)
		err = writer.EndChunk();
	if (err == 0 && ioDocument.CountSortEntries() > 0) {
		err = writer.BeginChunk(kSort, kIFFSizeUnknown);
		for (const int16_t entry : ioDocument.GetSortList())
			if (err == 0)
				err = writer.WriteShort(entry);
		if (err == 0)
			err = writer.EndChunk();
	}
	for (int32_t i = 0; err == 0 && i < ioDocument.CountColumns(); ++i)
		err = ioDocument.GetColumn(i)->Write(writer);
	if (err == 0 && ioDocument.GetOutputSettings()) {
		const VQROutput::Settings& settings = *ioDocument.GetOutputSettings();
		if ((err = writer.BeginChunk(kOutp, kIFFSizeUnknown)) == 0 && (err = writer.WriteLong(settings.GetKind())) == 0 && (err = settings.WriteData(writer)) == 0)
			err = writer.EndChunk();
	}
	if (err == 0 && !ioDocument.fPrintRecord.empty())
		err = writer.PutChunk(kPRNT, int32_t(ioDocument.fPrintRecord.size()), ioDocument.fPrintRecord.data());
	if (err == 0)
		err = writer.EndGroup();
	if (err == 0)
		err = writer.CloseWriteGroup();
	return err == 0;
}

bool VQRSerializer_Legacy::Read(ulmo::VStream& ioStream, VQRDocument& ioDocument, int32_t inVersion)
{
	ioDocument.SetReportKind(kQRListReport);
	uint8_t header[kQRLegacyHeaderSize];
	if (!ReadExactly(ioStream, header, sizeof header))
		return false;
	VQRHeaderFooter& top = ioDocument.HeaderFooter(true);
	VQRHeaderFooter& bottom = ioDocument.HeaderFooter(false);
	top.fHeight = int16_t(Big16(header + 0));
	bottom.fHeight = int16_t(Big16(header + 2));
	ioDocument.fMargins[0] = int16_t(Big16(header + 4));
	ioDocument.fMargins[2] = int16_t(Big16(header + 6));
	top.fFont.fSize = int16_t(Big16(header + 12));
	bottom.fFont.fSize = int16_t(Big16(header + 16));
	top.fFont.fStyle = header[18];
	bottom.fFont.fStyle = header[19];
	const bool clearRepeatAndHidden = int16_t(Big16(header + 22)) >= 0;
	const int32_t columns = int16_t(Big16(header + 28));
	for (int32_t part = 0; part < 3; ++part) {
		top.fTexts[part] = PascalText(header, 114 + 82 * part, 82);
		bottom.fTexts[part] = PascalText(header, 360 + 82 * part, 82);
	}
	const int32_t sortCount = int16_t(Big16(header + 650));
	const int32_t breakRows = int16_t(Big16(header + 704));
	const int32_t formulaTable = int16_t(Big16(header + 706));
	// 20 sort entries fit between offsets 610 and 650.
	if (columns < 0 || columns > kQRMaxCount || sortCount < 0 || sortCount > 20 || breakRows < 1 || breakRows > kQRMaxCount)
		return false;
	for (int32_t i = 0; i < sortCount; ++i)
		ioDocument.RawSortList().push_back(int16_t(Big16(header + 610 + 2 * i)));
	ioDocument.SetBreakRowCount(int16_t(breakRows));
	const uint8_t* hiddenBits = header + 698;
	auto bitSet = [&](int32_t inBit) { return inBit >= 0 && inBit < 48 && (hiddenBits[inBit / 8] >> (inBit % 8)) & 1; };
	for (int32_t c = 0; c < columns; ++c) {
		uint8_t record[kQRLegacyColumnSize] = {};
		const bool read = inVersion == 0 ? ReadExactly(ioStream, record, 132) && ReadExactly(ioStream, record + 152, 42) : ReadExactly(ioStream, record, sizeof record);
		if (!read)
			return false;
		if (clearRepeatAndHidden)
			record[190] = record[191] = 0;
		VQRDocument_Column* column = ioDocument.AppendColumn();
		column->fTitle = PascalText(record, 0, 62);
		column->fFormat = PascalText(record, 62, 52);
		column->fAutoWidth = record[115] != 0;
		column->fTitleFont.fSize = int16_t(Big16(record + 160));
		column->fTitleFont.fAlignment = int16_t(Big16(record + 162));
		column->fTitleFont.fStyle = record[166];
		column->fFixedWidth = int16_t(Big16(record + 172));
		column->fEffectiveWidth = column->fAutoWidth ? -1 : column->fFixedWidth;
		column->fDetailFont.fStyle = record[174];
		column->fRepeatValues = record[190] != 0;
		column->fHidden = record[191] != 0;
		for (int32_t k = 0; k < breakRows; ++k) {
			uint8_t cellRecord[kQRLegacyBreakSize];
			if (!ReadExactly(ioStream, cellRecord, sizeof cellRecord))
				return false;
			auto cell = std::make_unique<VQRDocument_Break>();
			// Title (Pascal, 56 bytes), size at 56, style at 58, operations at 59, alignment at 60.
			cell->fText = PascalText(cellRecord, 0, 56);
			cell->fFont.fSize = int16_t(Big16(cellRecord + 56));
			cell->fFont.fStyle = cellRecord[58];
			cell->fOperations = cellRecord[59] & 0x1F;
			cell->fFont.fAlignment = int16_t(Big16(cellRecord + 60));
			column->fBreaks.push_back(std::move(cell));
		}
		if (record[114] != 0) {
			const int32_t table = int16_t(Big16(record + 152));
			ioDocument.SetColumnField(ioDocument.FindColumn(column), int16_t(table == 0 ? ioDocument.GetMasterTable() : table), int16_t(Big16(record + 154)), int16_t(Big16(record + 156)));
		} else {
			uint8_t length[2];
			if (!ReadExactly(ioStream, length, 2))
				return false;
			std::vector<uint8_t> tokens(Big16(length));
			if (!ReadExactly(ioStream, tokens.data(), tokens.size()))
				return false;
			auto formula = std::make_unique<VQRDocument_Formula>(&ioDocument);
			formula->SetTokensChecked(std::move(tokens), formulaTable > 0 ? formulaTable : ioDocument.GetMasterTable());
			const std::string number = PascalText(record, 120, 32);
			formula->SetNumber(number.empty() ? int16_t(-1) : int16_t(std::atoi(number.c_str())));
			column->fDataRef = std::move(formula);
		}
		column->SetRowHidden(kQRTitleRow, bitSet(0));
		column->SetRowHidden(kQRDetailRow, bitSet(1));
		column->SetRowHidden(kQRGrandTotalRow, bitSet(breakRows + 1));
		for (int16_t selector = 1; selector < breakRows; ++selector)
			column->SetRowHidden(selector, bitSet(selector + 1));
	}
	return true;
}
