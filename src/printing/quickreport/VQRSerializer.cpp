/*
 * Loads and saves report files. Load reads the prefix, lets the IFF or the legacy reader fill the
 * document, then has FinishLoad number the formulas and bring the sort list and break cells into
 * agreement; Save writes the prefix and the IFF body only. The readers continue at the position
 * the prefix left in the stream, so the order of these calls matters. A failure travels up as
 * false, and a failed read can leave the document partly filled.
 */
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

// Hands every group of a report file to the document's readers.
class CQR_DocumentIFFReader : public CIFF_File {
public:
	CQR_DocumentIFFReader(ulmo::VStream* inStream, VQRDocument& ioDocument)
		: CIFF_File(inStream)
		, fDocument(ioDocument)
	{
	}

	int32_t HandleForm(IFFContext& ioContext) override { return fDocument.ReadChunk(*this, ioContext); }

private:
	// Not owned; the reader lives only for the length of VQRSerializer_IFF::Read.
	VQRDocument& fDocument;
};

// The size is declared up front because it is fixed, unlike the chunks begun with IFFSizeUnknown.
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
	// Two passes are needed: the highest number in use must be known before new ones are given
	// out, or a new number could repeat that of a column not yet visited. With formulas numbered
	// 2, -1, -1 from first to last, the last column gets 3 and the middle one 4.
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
	// A report of another kind than the list has exactly three break rows and at least three
	// columns, the added ones of width 0. Only sort entries for columns 1 and 2 stay. Entries were
	// checked against the column count before this padding, so one that names a padded column is
	// already gone.
	if (ioDocument.GetReportKind() != kQRListReport) {
		rows = 3;
		while (ioDocument.CountColumns() < 3)
			ioDocument.AppendColumn()->SetWidth(0);
		sorts.erase(std::remove_if(sorts.begin(), sorts.end(), [](int16_t inEntry) { return std::abs(inEntry) > 2; }), sorts.end());
	} else
		rows = int32_t(sorts.size()) + 1;
	// Each column must end with as many break cells as there are rows, whatever the file held. A
	// list with two sort entries has 3 rows: a column with one cell gains two, a column with five
	// loses its last two.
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

// Compares the count with the bytes left before reading, so a length taken from the file that runs
// past its end fails without a partial read.
bool ReadExactly(ulmo::VStream& ioStream, void* outBuffer, size_t inCount)
{
	if (ioStream.GetSize() - ioStream.GetPos() < ulmo::sLONG8(inCount))
		return false;
	return ioStream.GetData(outBuffer, ulmo::VSize(inCount)) == ulmo::VE_OK;
}

} // namespace

// The caller goes on reading where this stops: behind the four bytes when the magic matches,
// otherwise back at the start, since those bytes already belong to a version 0 body. An empty
// stream gives -1.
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

// The document is reset before the stream is opened, so a failed load does not keep the former
// report. Once the stream is open, FinishLoad runs even after a failed read, which leaves the
// columns read so far with matching break cells.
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
	// The body begins behind the prefix, so the IFF start is set to the current position, here as
	// in Write.
	reader.SetStartPos(int32_t(ioStream.GetPos()));
	return reader.ReadFile() == 0;
}

bool VQRSerializer::Save(ulmo::VStream& ioStream, VQRDocument& ioDocument)
{
	if (ioStream.OpenWriting() != ulmo::VE_OK)
		return false;
	const uint8_t prefix[4] = { uint8_t(kQRFileMagic >> 8), uint8_t(kQRFileMagic & 0xFF), 0, kQRFileKindIFF };
	bool done = ioStream.PutData(prefix, 4) == ulmo::VE_OK && VQRSerializer_IFF::Write(ioStream, ioDocument);
	// CloseWriting stands on the left of the && so that it runs even after a failed write; its own
	// failure also makes the save fail.
	done = ioStream.CloseWriting(true) == ulmo::VE_OK && done;
	return done;
}

// The first error sticks in err and every later step is skipped, so the result tells whether the
// whole body was written. The sort and print record chunks are left out when they would be empty.
bool VQRSerializer_IFF::Write(ulmo::VStream& ioStream, VQRDocument& ioDocument)
{
	CIFF_File writer(&ioStream);
	writer.SetStartPos(int32_t(ioStream.GetPos()));
	IFFContext root, report;
	int32_t err = writer.OpenWrite(root);
	if (err == 0)
		err = writer.StartGroup(kIFF_FORM, IFFSizeUnknown, kREPT, report);
	if (err == 0)
		err = PutLongChunk(writer, kVers, 0x00010000);
	if (err == 0)
		err = PutLongChunk(writer, kStVr, kStyleVersionWritten);
	if (err == 0)
		err = writer.BeginChunk(kMrgn, IFFSizeUnknown);
	for (const int16_t margin : ioDocument.fMargins)
		if (err == 0)
			err = writer.WriteLong(margin);
	if (err == 0)
		err = writer.EndChunk();
	if (err == 0)
		err = ioDocument.WriteHeaderFooter(writer, true);
	if (err == 0)
		err = ioDocument.WriteHeaderFooter(writer, false);
	if (err == 0 && (err = writer.BeginChunk(kInfo, IFFSizeUnknown)) == 0 && (err = writer.WriteLong(ioDocument.GetReportKind())) == 0 && (err = writer.WriteLong(ioDocument.GetMasterTable())) == 0 &&
		(err = writer.WriteLong(ioDocument.CountBreakRows())) == 0 && (err = writer.WriteByte(1)) == 0)
		err = writer.EndChunk();
	if (err == 0 && ioDocument.CountSortEntries() > 0) {
		err = writer.BeginChunk(kSort, IFFSizeUnknown);
		for (const int16_t entry : ioDocument.GetSortList())
			if (err == 0)
				err = writer.WriteShort(entry);
		if (err == 0)
			err = writer.EndChunk();
	}
	for (int32_t i = 0; err == 0 && i < ioDocument.CountColumns(); ++i)
		err = ioDocument.GetColumn(i)->Write(writer);
	if (err == 0)
		err = ioDocument.WriteOutputSettings(writer);
	if (err == 0 && !ioDocument.fPrintRecord.empty())
		err = writer.PutChunk(kPRNT, int32_t(ioDocument.fPrintRecord.size()), ioDocument.fPrintRecord.data());
	if (err == 0)
		err = writer.EndGroup();
	if (err == 0)
		err = writer.CloseWriteGroup();
	return err == 0;
}

// The body is a fixed header, then for each column its record, its break cells and, for a formula
// column, a token block with a two-byte length. These must be read strictly in that order, since
// nothing in the file marks where a column starts.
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
	// Six Pascal strings in slots of 82 bytes: the three header texts start at 114, 196 and 278,
	// the three footer texts at 360, 442 and 524.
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
	// The hidden flags are 6 bytes, lowest bit first, so bit 10 is bit 2 of the second byte. Rows
	// past bit 47 have no flag and count as shown.
	auto bitSet = [&](int32_t inBit) { return inBit >= 0 && inBit < 48 && (hiddenBits[inBit / 8] >> (inBit % 8)) & 1; };
	for (int32_t c = 0; c < columns; ++c) {
		uint8_t record[kQRLegacyColumnSize] = {};
		// A version 0 record lacks bytes 132 to 151. Its last 42 bytes are read to offset 152 and
		// the gap stays zero, so the offsets used below hold for all versions.
		const bool read = inVersion == 0 ? ReadExactly(ioStream, record, 132) && ReadExactly(ioStream, record + 152, 42) : ReadExactly(ioStream, record, sizeof record);
		if (!read)
			return false;
		// Must come before InitFromLegacyRecord, which is handed the record.
		if (clearRepeatAndHidden)
			record[190] = record[191] = 0;
		VQRDocument_Column* column = ioDocument.AppendColumn();
		column->InitFromLegacyRecord(record, ioDocument.GetMasterTable());
		for (int32_t k = 0; k < breakRows; ++k) {
			uint8_t cellRecord[kQRLegacyBreakSize];
			if (!ReadExactly(ioStream, cellRecord, sizeof cellRecord))
				return false;
			column->fBreaks.push_back(std::make_unique<VQRDocument_Break>(cellRecord));
		}
		// A zero here marks a formula column, the only sort followed by a token block.
		if (record[114] == 0) {
			uint8_t length[2];
			if (!ReadExactly(ioStream, length, 2))
				return false;
			// The length has 16 bits, so at most 65535 bytes are allocated before ReadExactly
			// compares it with what is left.
			std::vector<uint8_t> tokens(Big16(length));
			if (!ReadExactly(ioStream, tokens.data(), tokens.size()))
				return false;
			auto formula = std::make_unique<VQRDocument_Formula>(&ioDocument);
			formula->SetTokensChecked(std::move(tokens), formulaTable > 0 ? formulaTable : ioDocument.GetMasterTable());
			const std::string number = PascalText(record, 120, 32);
			// A formula without a number gets -1, which FinishLoad replaces with a number above
			// the highest in use.
			formula->SetNumber(number.empty() ? int16_t(-1) : int16_t(std::atoi(number.c_str())));
			column->fDataRef = std::move(formula);
		}
		// Flags run title, detail, the break rows, grand total. With breakRows 3 the title is bit
		// 0, the detail bit 1, selectors 1 and 2 are bits 2 and 3, and the grand total is bit 4.
		column->SetRowHidden(kQRTitleRow, bitSet(0));
		column->SetRowHidden(kQRDetailRow, bitSet(1));
		column->SetRowHidden(kQRGrandTotalRow, bitSet(breakRows + 1));
		for (int16_t selector = 1; selector < breakRows; ++selector)
			column->SetRowHidden(selector, bitSet(selector + 1));
	}
	return true;
}
