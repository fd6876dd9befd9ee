/*
 * Runs imports and exports in blocks of records and supplies the byte, text and encoding services
 * the formats build on. Import repeats ReadBlock and hands the columns to the record source;
 * Export fills them with LoadBlock and writes them record by record. Both share fBlockStart and
 * fCurrentRecord, whose difference is the number of rows held. Input passes through one window
 * over the file, so reads and seeks must go through the methods here. The character set and its
 * converters are worked out at first use and kept until ReleaseConverters, which each run calls at
 * both ends.
 */
#include "importexport/engine/IE.h"

#include "database/access/EngineProgress.h"
#include "database/application/VQzDatabase.h"
#include "importexport/engine/VFilteredConverters.h"
#include "language/context/VDBLanguageContext.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VTask.h"
#include "platform/base/VValueBag.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/progress/VQzProgressIndicator.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/errors/LanguageErrors.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

using namespace ulmo;

namespace {

constexpr sLONG kIEMessagesList = 441;
constexpr sLONG kIEWordsList = 440;
constexpr sLONG kIEFormatNamesList = 431;
// The progress indicator of the runs, of no kind with a title of its own.
constexpr sLONG kIEProgressKind = 0;

bool IsUnicodeWide(CharSet inSet)
{
	return inSet == VTC_UTF_16 || inSet == VTC_UTF_16_BIGENDIAN || inSet == VTC_UTF_16_SMALLENDIAN || inSet == VTC_UTF_32 || inSet == VTC_UTF_32_BIGENDIAN ||
		inSet == VTC_UTF_32_SMALLENDIAN;
}

// The longest table or field name the structure takes.
constexpr VIndex kIEMaxNameLength = 31;

bool IsNameLetter(UniChar inChar)
{
	// Setting bit 0x20 folds ASCII capitals, and the unsigned difference makes one comparison
	// check both ends: "C" gives 2, while "@" wraps to a huge number and fails.
	return inChar == '_' || (inChar < 128 ? uLONG((inChar | 0x20) - 'a') < 26 : u_isalpha(inChar) != 0);
}

bool IsNameDigit(UniChar inChar)
{
	return inChar < 128 ? uLONG(inChar - '0') < 10 : u_isdigit(inChar) != 0;
}

// A name the structure takes made of inText: a letter or "_" first, then letters, digits,
// "_" and inner blanks, at most 31 characters, "_" for any other character, inFallback when
// nothing is left; a name ioTaken holds (without regard to case) gets "_2", "_3" ... added.
VString MakeStructureName(const VString& inText, const VString& inFallback, std::set<std::u16string>& ioTaken)
{
	std::u16string name;
	for (VIndex i = 0; i < inText.GetLength(); ++i) {
		UniChar c = inText.GetUniChar(i + 1);
		// Each half of a surrogate pair is replaced by itself, so a character outside the basic
		// plane becomes two underscores.
		if (c >= 0xD800 && c <= 0xDFFF)
			c = '_';
		if (name.empty() && c == ' ')
			continue;
		// A first character that cannot start a name is kept behind an underscore: "2nd" becomes
		// "_2nd".
		if (name.empty() && !IsNameLetter(c))
			name += u'_';
		name += IsNameLetter(c) || IsNameDigit(c) || c == ' ' ? char16_t(c) : u'_';
	}
	// Cut before the trailing blanks are removed, since the cut itself can leave a blank at the
	// end.
	if (name.size() > size_t(kIEMaxNameLength))
		name.resize(size_t(kIEMaxNameLength));
	while (!name.empty() && name.back() == u' ')
		name.pop_back();
	if (name.empty())
		name.assign(reinterpret_cast<const char16_t*>(inFallback.GetCPointer()), size_t(inFallback.GetLength()));
	auto folded = [](std::u16string inName) {
		for (char16_t& c : inName)
			c = char16_t(u_tolower(c));
		return inName;
	};
	std::u16string unique = name;
	for (int n = 2; ioTaken.count(folded(unique)) != 0; ++n) {
		std::string digits = std::to_string(n);
		std::u16string suffix = u"_" + std::u16string(digits.begin(), digits.end());
		// The name is shortened to make room for the suffix: 31 characters with "_2" keep their
		// first 29.
		unique = name.substr(0, size_t(kIEMaxNameLength) - suffix.size()) + suffix;
	}
	// The folded form is recorded, so one set must be passed for all the names that have to differ
	// from each other.
	ioTaken.insert(folded(unique));
	return VString(reinterpret_cast<const UniChar*>(unique.data()), VIndex(unique.size()));
}

} // namespace

// The settings are read here and must not be null. An import starts with platform 0 and no default
// record delimiter, an export with platform 2 and a carriage return with a line feed.
IE::IE(VDBLanguageContext* inContext, IE_Settings* inSettings)
	: fContext(inContext)
	, fSettings(inSettings)
	, fDefaultPlatform(inSettings->IsImport() ? 0 : 2)
	, fDefaultRecordDelimiter(inSettings->IsImport() ? "" : "\r\n")
{
}

IE::~IE()
{
	ReleaseConverters();
	CloseInput();
	// Closes a file that CloseOutput did not end; bytes still waiting in fOutputBuffer are not
	// written.
	if (fOutput)
		std::fclose(fOutput);
}

sLONG IE::OpenInput()
{
	fDataStart = 0;
	return kIEOK;
}

sLONG IE::Analyze()
{
	// Forgetting the block makes the next ReadBlock read again instead of answering from the
	// columns.
	fBlockStart = kIENoBlock;
	fCurrentRecord = 0;
	return kIEOK;
}

sLONG IE::Rewind()
{
	if (fSettings->IsImport()) {
		ClearInputError();
		(void)SetStreamPos(fDataStart);
	}
	fBlockStart = kIENoBlock;
	fCurrentRecord = 0;
	return kIEOK;
}

CharSet IE::GetCharSetFromSettings() const
{
	if (fSettings->fEncoding.IsEmpty())
		return VTC_UNKNOWN;
	CharSet set = VTextConverters::GetCharSetFromName(fSettings->fEncoding);
	return set == VTC_MacOSAnsi_Stored ? VTC_MacOSAnsi : set;
}

bool IE::IsUnicodeMode() const
{
	// Without a context the host database answers, and without a database the mode counts as
	// Unicode.
	VQzDatabase* database = fContext ? fContext->GetDatabase() : VQzDatabase::GetHostDatabase();
	return !database || database->IsUnicodeMode();
}

CharSet IE::GetCharSet()
{
	if (fCharSet == VTC_UNKNOWN) {
		ReleaseConverters();
		fCharSet = GetCharSetFromSettings();
		// The filtered Mac set applies when no encoding is named and the database is not in
		// Unicode mode. A named set that is unknown or unavailable falls back to UTF-8.
		fFiltered = fSettings->fEncoding.IsEmpty() && !IsUnicodeMode();
		if (fFiltered)
			fCharSet = VTC_MacOSAnsi;
		else if (fCharSet == VTC_UNKNOWN || !VTextConverters::IsCharSetAvailable(fCharSet))
			fCharSet = VTC_UTF_8;
	}
	return fCharSet;
}

void IE::ReleaseConverters()
{
	// The converters are made for the current set, so set and converters are dropped together.
	// GetCharSet calls this before it assigns fCharSet, which would otherwise be wiped.
	fToUnicode = nullptr;
	fFromUnicode = nullptr;
	fCharSet = VTC_UNKNOWN;
	fFiltered = false;
}

size_t IE::GetUnitWidth()
{
	CharSet set = GetCharSet();
	if (set == VTC_UTF_16 || set == VTC_UTF_16_BIGENDIAN || set == VTC_UTF_16_SMALLENDIAN)
		return 2;
	// The 16-bit sets have returned above, so the wide sets that remain take 4 bytes.
	return IsUnicodeWide(set) ? 4 : 1;
}

void IE::PrepareDelimiters()
{
	// Delimiters are limited to three bytes.
	fFieldDelimiter = fSettings->fFieldDelimiter.substr(0, 3);
	fFileDelimiter = fSettings->fFileDelimiter.substr(0, 3);
	const std::string& record = fSettings->fRecordDelimiter;
	// A record delimiter that starts with a line break gives way to the default when no platform
	// is set; any other is used as written.
	if (!record.empty() && (record[0] == '\r' || record[0] == '\n') && fSettings->fPlatform == 0)
		fRecordDelimiter = fDefaultRecordDelimiter;
	else
		fRecordDelimiter = record.substr(0, 3);
}

sLONG IE::SeekRecord(sLONG inRecord)
{
	// Records can only be skipped forwards, so going back restarts at the data's first byte. From
	// record 100, reaching 300 takes 200 skips, while reaching 50 takes a rewind and 50 skips.
	if (inRecord < fCurrentRecord || inRecord == 0) {
		ClearInputError();
		(void)SetStreamPos(fDataStart);
		fCurrentRecord = 0;
	}
	while (fCurrentRecord < inRecord) {
		sLONG before = fCurrentRecord;
		if (sLONG result = SkipRecord(); result != kIEOK)
			return result;
		if (fCurrentRecord == before)
			return kIEEndOfData; // a format that cannot move on has reached the end
	}
	return kIEOK;
}

void IE::EmptyColumns(IE_FieldList& ioItems)
{
	for (auto& item : ioItems)
		item->EmptyColumn();
}

void IE::UpdateEstimate()
{
	// A negative count is an estimate and grows with the records read: -100 becomes -101 at the
	// 101st. An exact count is left alone.
	if (fRecordCount < 0 && fCurrentRecord > -fRecordCount)
		fRecordCount = -fCurrentRecord;
}

sLONG IE::ReadBlock(sLONG inFirst)
{
	sLONG size = GetBlockSize();
	// The block asked for is already in the columns with at least one record, so nothing is read.
	if (fBlockStart != kIENoBlock && inFirst == fBlockStart && fCurrentRecord > inFirst)
		return kIEOK;
	if (fRecordCount >= 0 && fRecordCount < inFirst)
		return kIEEndOfData;
	IE_FieldList& items = fSettings->GetImportItems();
	if (sLONG seek = SeekRecord(inFirst); seek != kIEOK) {
		// The columns are emptied on a failed seek too, so that rows of the previous block are not
		// taken for this one's.
		fBlockStart = inFirst;
		EmptyColumns(items);
		return seek;
	}
	fBlockStart = fCurrentRecord;
	EmptyColumns(items);
	for (sLONG i = 0; i < size; ++i) {
		sLONG before = fCurrentRecord;
		sLONG result = ReadRecord();
		// A record that did not advance the counter counts as the end, which keeps a format that
		// cannot move on from filling the block.
		if (result != kIEOK || fCurrentRecord == before) {
			// The rows read are those of the records counted.
			for (auto& item : items)
				item->CutRows(size_t(std::max<sLONG>(0, fCurrentRecord - fBlockStart)));
			return result != kIEOK ? result : kIEEndOfData;
		}
	}
	return kIEOK;
}

void IE::BeginProgress()
{
	fStopped = false;
	VString title, format;
	GetListStringOrId(kIEWordsList, 5, title);
	// List elements count from 1 and formats from 0, hence the added 1.
	GetListStringOrId(kIEFormatNamesList, GetFormat() + 1, format);
	title += format;
	fProgress.Adopt(MakeEngineProgress(kIEProgressKind, true));
	if (auto* shown = dynamic_cast<VQzProgressIndicator*>(fProgress.Get()))
		shown->SetTitle(title);
	fProgressTitle = title;
	// The count can be a negative estimate; it is widened before its sign is removed, so the
	// smallest 32-bit value does not overflow.
	if (fProgress)
		fProgress->BeginSession(std::abs(sLONG8(fRecordCount)), ProgressMessage(0));
}

VString IE::ProgressMessage(sLONG inDone) const
{
	// The title, then the records moved of the records to move.
	std::string counts = "  " + std::to_string(inDone) + "/" + std::to_string(std::abs(sLONG8(fRecordCount)));
	return fProgressTitle + VString(counts.c_str());
}

bool IE::StepProgress(sLONG inDone, bool inAlways)
{
	// Told at the last record and every few otherwise: the dialog shows a second's moves.
	if (!inAlways && inDone < std::abs(fRecordCount) && !fProgressPacer.Due())
		return true;
	VTask::Yield();
	// A stop that came while the move was told counts too.
	bool goOn = !fProgress || (fProgress->SetMessageAndValue(ProgressMessage(inDone), inDone) && !fProgress->IsInterrupted());
	// A task asked to leave its running state stops the run as the dialog's stop does.
	if (VTask::GetCurrent()->GetState() > TS_RUNNING)
		goOn = false;
	// Once set, the stop stays until the next BeginProgress, so the loops can still tell it from a
	// normal end.
	fStopped = fStopped || !goOn;
	return goOn;
}

void IE::EndProgress()
{
	if (fProgress)
		fProgress->EndSession();
	fProgress = nullptr;
}

sLONG IE::LoadBlock(IE_RecordSource& ioRecords, sLONG inFirst)
{
	IE_FieldList& items = fSettings->GetExportItems();
	EmptyColumns(items);
	// Set before the loading: if that fails, the block counts zero rows.
	fCurrentRecord = fBlockStart = inFirst;
	// The last block is shortened: of 250 records in blocks of 100, the one starting at 200 loads
	// 50.
	sLONG count = std::min<sLONG>(GetBlockSize(), std::abs(fRecordCount) - inFirst);
	if (count <= 0)
		return kIEPastEnd;
	sLONG result = ioRecords.LoadRecordBlock(items, inFirst, count);
	if (result == kIEOK)
		fCurrentRecord += count;
	return result;
}

bool IE::Export(IE_RecordSource& ioRecords)
{
	ReleaseConverters();
	ResolveCharSet();
	const std::string& path = fSettings->GetFilePath();
	if (path.empty())
		return false;
	if (!OpenOutputFile(path))
		return ReportIEError(fContext, 2, VE_FILE_CANNOT_WRITE, VString(path.c_str()));
	// Delimiters, position and count are ready before the header, the first thing a format writes.
	PrepareDelimiters();
	(void)Rewind();
	fRecordCount = ioRecords.CountRecords();
	fIdle = false;
	(void)WriteHeader();
	bool ok = true;
	sLONG total = std::abs(fRecordCount);
	sLONG size = GetBlockSize();
	BeginProgress();
	for (sLONG i = 0; i < total && ok; ++i) {
		// A new block is loaded at the first record and whenever the index passes the rows held.
		if (i == 0 || i >= fBlockStart + size) {
			if (sLONG loaded = LoadBlock(ioRecords, i); loaded != kIEOK) {
				// Running past the end is a normal finish, as the count can be an estimate; any
				// other result is a failure.
				ok = loaded == kIEPastEnd;
				break;
			}
		}
		if (!WriteRecord(i - fBlockStart) || ioRecords.ShouldStop() || !StepProgress(i + 1))
			break;
	}
	EndProgress();
	(void)WriteFooter();
	// The bytes still buffered are written here, so a write error can first show at this point.
	bool closed = CloseOutput();
	fIdle = true;
	ReleaseConverters();
	if (!closed)
		return ReportIEError(fContext, 2, VE_FILE_CANNOT_WRITE, VString(path.c_str()));
	return ok && !ioRecords.ShouldStop() && !fStopped;
}

bool IE::Import(IE_RecordSource& ioRecords)
{
	ReleaseConverters();
	ResolveCharSet();
	PrepareDelimiters();
	(void)Rewind();
	IE_FieldList& items = fSettings->GetImportItems();
	EmptyColumns(items);
	// A text value is read by the kind of the field it fills, whatever its column was
	// guessed; the columns keep their kinds after the run.
	std::vector<sWORD> columnKinds;
	if (ReadsValuesAsText())
		columnKinds = TakeFieldKinds(items);
	fIdle = false;
	bool ok = true;
	sLONG size = GetBlockSize();
	BeginProgress();
	for (sLONG first = 0; ok; first += size) {
		sLONG read = ReadBlock(first);
		sLONG rows = std::max<sLONG>(0, fCurrentRecord - fBlockStart);
		// Without a block the start is a marker and not a record number, so the difference above
		// means nothing.
		if (fBlockStart == kIENoBlock)
			rows = 0;
		if (rows > 0)
			ok = ioRecords.WriteBlock(items, rows);
		// The read result is looked at after the rows are written: the last, partial block arrives
		// together with the end of the data and must still be stored.
		if (ioRecords.ShouldStop() || (rows > 0 && !StepProgress(first + rows, true)) || read != kIEOK || rows < size)
			break;
	}
	EndProgress();
	fIdle = true;
	ReleaseConverters();
	// The saved kinds match the items by index, as TakeFieldKinds saves one for each.
	for (size_t i = 0; i < columnKinds.size(); ++i)
		items[i]->SetKind(columnKinds[i]);
	// The cells were made in the fields' kinds and no longer fit the kinds just put back.
	if (!columnKinds.empty())
		EmptyColumns(items);
	return ok && !ioRecords.ShouldStop() && !fStopped;
}

std::vector<sWORD> IE::TakeFieldKinds(IE_FieldList& ioItems) const
{
	// Kinds a text value converts into; pictures, blobs and the rest keep the column's kind.
	static constexpr sWORD kReadKinds[] = { kIEKindAlpha, kIEKindReal, kIEKindText, kIEKindDate, kIEKindBoolean, kIEKindInteger, kIEKindLong, kIEKindTime, 24, kIEKindLong64, 33, kIEKindFloat, kIEKindObject };
	std::vector<sWORD> kinds;
	const IE_Structure* structure = fSettings->GetStructure();
	for (auto& item : ioItems) {
		// Saved before any item can be passed over, which keeps the result aligned with the items.
		kinds.push_back(item->GetKind());
		const IE_Item& mapping = item->GetItem();
		sWORD fieldKind = -1;
		sWORD length = 0;
		if (!structure || !mapping.IsField() || !structure->GetField(mapping.GetTableNumber(), mapping.GetField(), &fieldKind, &length, nullptr))
			continue;
		if (std::find(std::begin(kReadKinds), std::end(kReadKinds), fieldKind) != std::end(kReadKinds))
			item->SetKind(fieldKind);
	}
	return kinds;
}

bool IE::CreateTableFromItems()
{
	const IE_Structure* structure = fSettings->GetStructure();
	if (!structure || !structure->CanCreateTables())
		return ReportIEError(fContext, 16, VE_OK, fSettings->fTableName);
	std::set<std::u16string> tableNames;
	// Without a table name the file's name serves, less its folder and extension:
	// "/data/Clients.txt" gives "Clients".
	VString stem(std::filesystem::path(fSettings->GetFilePath()).stem().string().c_str());
	VString name = MakeStructureName(fSettings->fTableName.IsEmpty() ? stem : fSettings->fTableName, VString("Imported"), tableNames);
	VValueBag table;
	table.SetString("name", name);
	std::set<std::u16string> fieldNames;
	IE_FieldList& items = fSettings->GetImportItems();
	for (size_t i = 0; i < items.size(); ++i) {
		IE_Field& item = *items[i];
		VValueBag* field = table.AddNewElement("field");
		// All the fields share one set of names, so columns titled "Name" and "name" become "Name"
		// and "name_2". An untitled third column becomes "Field_3".
		field->SetString("name", MakeStructureName(item.GetTitle(), VString(("Field_" + std::to_string(i + 1)).c_str()), fieldNames));
		field->SetString("kind", VString(EngineKindNameOfIEKind(item.GetKind())));
		// The length is held to 255, and a column of unknown width gets 80: 300 gives 255, 0 gives
		// 80.
		if (item.GetKind() == kIEKindAlpha)
			field->SetLong("limiting_length", item.GetWidth() > 0 ? std::min<sLONG>(item.GetWidth(), 255) : 80);
	}
	VString why;
	sWORD number = structure->CreateTable(table, why);
	if (number == 0)
		return ReportIEError(fContext, 0, VE_OK, VString("the table cannot be made: ") + why);
	fSettings->SetTable(number);
	// Item i is mapped to field i + 1, the order in which the fields were added above.
	for (size_t i = 0; i < items.size(); ++i)
		items[i]->SetItem(IE_Item(number, sWORD(i + 1), VString()));
	return true;
}

// Output.

bool IE::OpenOutputFile(const std::string& inPath)
{
	if (fOutput)
		std::fclose(fOutput);
	fOutputBuffer.clear();
	fOutput = std::fopen(inPath.c_str(), "wb");
	if (fOutput)
		std::setvbuf(fOutput, nullptr, _IOFBF, 1 << 16);
	return fOutput != nullptr;
}

bool IE::FlushOutput()
{
	bool ok = fOutput && std::fwrite(fOutputBuffer.data(), 1, fOutputBuffer.size(), fOutput) == fOutputBuffer.size();
	// Emptied after a failure too, so the same bytes are not written twice; the result is what
	// reports the loss.
	fOutputBuffer.clear();
	return ok;
}

bool IE::CloseOutput()
{
	// Nothing open counts as success, so closing twice does no harm.
	if (!fOutput)
		return true;
	bool ok = FlushOutput() && std::ferror(fOutput) == 0;
	// The close stands first so that it runs even after a failed flush.
	ok = std::fclose(fOutput) == 0 && ok;
	fOutput = nullptr;
	return ok;
}

bool IE::WriteBytes(const void* inData, size_t inLength)
{
	if (!fOutput)
		return false;
	fOutputBuffer.append(static_cast<const char*>(inData), inLength);
	// Bytes gather up to 1 MiB before they are written. True therefore does not mean that they
	// reached the file: a failure shows at a later flush or in CloseOutput.
	return fOutputBuffer.size() < (size_t(1) << 20) || FlushOutput();
}

VToUnicodeConverter* IE::GetToUnicodeConverter()
{
	if (!fToUnicode) {
		// Called before fFiltered is tested, because working out the set is what decides that
		// flag.
		CharSet set = GetCharSet();
		if (fFiltered) {
			VUniToMacConverter* mac = GetApplicationConverter();
			if (mac)
				fToUnicode = VRefPtr<VToUnicodeConverter>(new (std::nothrow) VFilteredToUnicodeConverter(GetImportFilterTable(fContext), mac, GetPlatform() == 2), false);
		} else
			fToUnicode = VTextConverters::RetainToUnicodeConverter(set);
	}
	return fToUnicode.Get();
}

VFromUnicodeConverter* IE::GetFromUnicodeConverter()
{
	if (!fFromUnicode) {
		// As for reading, the set has to be known before fFiltered is tested. Without the
		// application's converter the result is null, which ConvertText turns into a failure.
		CharSet set = GetCharSet();
		if (fFiltered) {
			VUniToMacConverter* mac = GetApplicationConverter();
			if (mac)
				fFromUnicode = VRefPtr<VFromUnicodeConverter>(new (std::nothrow) VFilteredFromUnicodeConverter(GetExportFilterTable(fContext), mac, GetPlatform() == 2), false);
		} else
			fFromUnicode = VTextConverters::RetainFromUnicodeConverter(set);
	}
	return fFromUnicode.Get();
}

bool IE::ConvertText(const VString& inText, std::string& ioBytes)
{
	VFromUnicodeConverter* converter = GetFromUnicodeConverter();
	return converter && converter->ConvertRealloc(inText.GetCPointer(), inText.GetLength(), ioBytes);
}

bool IE::WriteText(const VString& inText)
{
	std::string bytes;
	return ConvertText(inText, bytes) && WriteBytes(bytes.data(), bytes.size());
}

std::string IE::EncodeDelimiter(const std::string& inBytes)
{
	if (GetUnitWidth() == 1)
		return inBytes;
	VString text;
	// Each byte becomes one character before encoding: a tab in little-endian UTF-16 comes out as
	// the bytes 09 00.
	for (unsigned char c : inBytes)
		text.AppendUniChar(UniChar(c));
	std::string bytes;
	(void)VTextConverters::ConvertFromString(text.GetCPointer(), text.GetLength(), GetCharSet(), bytes);
	return bytes;
}

bool IE::WriteEndOfLine()
{
	switch (GetPlatform()) {
		case 1: return WriteText(VString("\r"));
		case 2: return WriteText(VString("\r\n"));
		case 3: return WriteText(VString("\n"));
		default: return true;
	}
}

bool IE::WriteFixedText(const VString& inText, size_t inWidth, char inPad)
{
	std::string bytes;
	(void)ConvertText(inText, bytes);
	// The width counts bytes, and this both pads and cuts: "abc" with "*" gives "abc**" for 5 and
	// "ab" for 2. A text that could not be converted still fills its width, so the columns after
	// it stay in place.
	bytes.resize(inWidth, inPad);
	return WriteBytes(bytes.data(), bytes.size());
}

// Input.

bool IE::OpenInputStream()
{
	// A stream already open keeps its position.
	if (fInput)
		return true;
	const std::string& path = fSettings->GetFilePath();
	fInput = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
	if (!fInput)
		return false;
	// The window is the buffer.
	std::setvbuf(fInput, nullptr, _IONBF, 0);
	if (std::fseek(fInput, 0, SEEK_END) == 0)
		fFileSize = ftello(fInput);
	std::rewind(fInput);
	return true;
}

void IE::CloseInput()
{
	if (fInput)
		std::fclose(fInput);
	fInput = nullptr;
	// The window has to be emptied as well, since ReadByte and ReadRaw serve what it holds before
	// they look at the file.
	fWindowAt = fWindowEnd = 0;
	fWindowStart = 0;
}

void IE::OpenInputMemory(const std::string& inBytes)
{
	CloseInput();
	// The stream reads straight from this member, so the old stream is closed before the bytes are
	// replaced, and they must stay unchanged while it is open.
	fInputMemory = inBytes;
	// fmemopen takes no empty buffer: nothing to read is the empty device.
	fInput = fInputMemory.empty() ? std::fopen("/dev/null", "rb") : fmemopen(fInputMemory.data(), fInputMemory.size(), "rb");
	fFileSize = sLONG8(inBytes.size());
}

sLONG8 IE::GetStreamPos() const
{
	// The position of the next byte handed out; the file's own position is further on, at the
	// window's end.
	return fInput ? fWindowStart + sLONG8(fWindowAt) : 0;
}

void IE::ClearInputError()
{
	if (fInput)
		std::clearerr(fInput);
}

// Returns true on failure, including when no input is open, and false when the position was set.
bool IE::SetStreamPos(sLONG8 inPos)
{
	if (!fInput)
		return true;
	// A position inside the window moves the index without touching the file: with a window
	// starting at 65536, position 70000 becomes index 4464. The window's end is accepted too, as
	// the file already stands there.
	if (inPos >= fWindowStart && inPos <= fWindowStart + sLONG8(fWindowEnd)) {
		fWindowAt = size_t(inPos - fWindowStart);
		return false;
	}
	if (fseeko(fInput, inPos, SEEK_SET) != 0)
		return true;
	fWindowStart = inPos;
	fWindowAt = fWindowEnd = 0;
	return false;
}

bool IE::FillWindow()
{
	if (!fInput)
		return false;
	constexpr size_t kWindowBytes = 1 << 16;
	if (fWindow.size() < kWindowBytes)
		fWindow.resize(kWindowBytes);
	// The next window starts where this one ended. This relies on the file standing at the
	// window's end, which both the reading here and SetStreamPos ensure.
	fWindowStart += sLONG8(fWindowEnd);
	fWindowAt = fWindowEnd = 0;
	fWindowEnd = std::fread(fWindow.data(), 1, fWindow.size(), fInput);
	return fWindowEnd > 0;
}

size_t IE::ReadRaw(void* outData, size_t inLength)
{
	char* out = static_cast<char*>(outData);
	size_t done = 0;
	while (done < inLength) {
		// A request can span several windows; a result shorter than inLength means that the input
		// ended.
		if (fWindowAt == fWindowEnd && !FillWindow())
			break;
		const size_t n = std::min(inLength - done, fWindowEnd - fWindowAt);
		std::memcpy(out + done, fWindow.data() + fWindowAt, n);
		fWindowAt += n;
		done += n;
	}
	return done;
}

int IE::ReadByte()
{
	if (fWindowAt == fWindowEnd && !FillWindow())
		return EOF;
	// Through an unsigned byte, so that 0xFF is returned as 255 and not mistaken for EOF.
	return uBYTE(fWindow[fWindowAt++]);
}

void IE::UnreadByte()
{
	// At the window's first byte the step back needs a seek, which drops the window. At the start
	// of the input that seek fails and the position stays.
	if (fWindowAt > 0)
		--fWindowAt;
	else
		(void)SetStreamPos(GetStreamPos() - 1);
}

void IE::TakeBytesUntil(const std::array<bool, 256>& inStops, size_t inRoom, std::string& ioBytes)
{
	while (inRoom > 0) {
		if (fWindowAt == fWindowEnd && !FillWindow())
			return;
		const char* from = fWindow.data() + fWindowAt;
		const size_t n = std::min(inRoom, fWindowEnd - fWindowAt);
		size_t i = 0;
		// The stop byte itself is left unread, for the caller to examine.
		while (i < n && !inStops[uBYTE(from[i])])
			++i;
		ioBytes.append(from, i);
		fWindowAt += i;
		inRoom -= i;
		if (i < n)
			return;
	}
}

bool ContainsBrace(const char* inBytes)
{
	return inBytes && std::strpbrk(inBytes, "{}") != nullptr;
}

// outStop tells what ended the value: 0 the field delimiter, 1 the record delimiter, 2 neither.
// False means that the input ended or is not open; outBytes then still holds the bytes read before
// the end.
bool IE::ReadDelimitedField(std::string& outBytes, sLONG& outStop, size_t inMaxBytes, const std::string& inField, const std::string& inRecord, bool inBraces)
{
	outBytes.clear();
	outStop = 2;
	if (inMaxBytes == 0)
		return true;
	if (!fInput)
		return false;
	const size_t unit = GetUnitWidth();
	const bool little = unit > 1 && UnitsAreLittleEndian();
	auto codeAt = [&](const char* inUnit) {
		uLONG code = 0;
		// Puts a unit's bytes together, lowest first: the bytes 41 00 in little-endian order and
		// 00 41 in big-endian order both give 0x41.
		for (size_t i = 0; i < unit; ++i)
			code |= uLONG(uBYTE(inUnit[little ? i : unit - 1 - i])) << (8 * i);
		return code;
	};
	auto holdsBrace = [&](const std::string& inDelimiter) {
		if (unit == 1)
			return ContainsBrace(inDelimiter.c_str());
		for (size_t at = 0; at + unit <= inDelimiter.size(); at += unit) {
			uLONG code = codeAt(inDelimiter.data() + at);
			if (code == '{' || code == '}')
				return true;
		}
		return false;
	};
	// Brace mode and the stop bytes follow the delimiters: worked out when they change.
	if (inField != fStopsField || inRecord != fStopsRecord || inBraces != fStopsAskBraces || unit != fStopsUnit || little != fStopsLittle) {
		fStopsField = inField;
		fStopsRecord = inRecord;
		fStopsAskBraces = inBraces;
		fStopsUnit = unit;
		fStopsLittle = little;
		// A delimiter that holds a brace turns the nesting off, as its brace would otherwise be
		// counted as a level.
		fStopsBraces = inBraces && !holdsBrace(inField) && !holdsBrace(inRecord);
		// In one-byte sets only these bytes can end a value or change the depth: the runs of
		// others are taken as they stand.
		fStops.fill(false);
		fStops['{'] = fStops['}'] = fStopsBraces;
		// The last byte is marked, because a longer delimiter is recognised once its last byte has
		// arrived.
		if (!inField.empty())
			fStops[uBYTE(inField.back())] = true;
		if (!inRecord.empty())
			fStops[uBYTE(inRecord.back())] = true;
	}
	const bool braces = fStopsBraces;
	if (unit == 1 && inField.size() <= 1 && inRecord.size() <= 1) {
		// Delimiters of one byte end the value at the stop byte itself; a brace goes on below.
		TakeBytesUntil(fStops, inMaxBytes - outBytes.size(), outBytes);
		if (outBytes.size() >= inMaxBytes)
			return true;
		// The room is not used up, so an empty window here means that the input ended; otherwise a
		// stop byte is waiting.
		if (fWindowAt == fWindowEnd)
			return false;
		const char stop = fWindow[fWindowAt];
		if (!inField.empty() && stop == inField[0]) {
			++fWindowAt;
			outStop = 0;
			return true;
		}
		if (!inRecord.empty() && stop == inRecord[0]) {
			++fWindowAt;
			outStop = 1;
			return true;
		}
	}
	auto endsWith = [&](const std::string& inDelimiter) {
		// The remainder test accepts a delimiter at a unit boundary, so the second half of one
		// wide character and the first half of the next cannot pass for one.
		return !inDelimiter.empty() && outBytes.size() >= inDelimiter.size() && (outBytes.size() - inDelimiter.size()) % unit == 0 &&
			std::memcmp(outBytes.data() + outBytes.size() - inDelimiter.size(), inDelimiter.data(), inDelimiter.size()) == 0;
	};
	// Only a byte that ends a delimiter can complete one.
	int last = inField.empty() ? -1 : uBYTE(inField.back());
	int lastRecord = inRecord.empty() ? -1 : uBYTE(inRecord.back());
	sLONG depth = 0;
	while (true) {
		if (unit == 1) {
			TakeBytesUntil(fStops, inMaxBytes - outBytes.size(), outBytes);
			if (outBytes.size() >= inMaxBytes)
				return true;
		}
		int c = ReadByte();
		if (c == EOF)
			return false;
		outBytes.push_back(char(c));
		if (braces && outBytes.size() % unit == 0) {
			// A "{" opens a level; delimiters inside the outermost pair are part of the value.
			uLONG code = unit == 1 ? uLONG(c) : codeAt(outBytes.data() + outBytes.size() - unit);
			// With a comma as delimiter, {a,b},c gives the value {a,b}: the first comma is read at
			// depth 1 and kept, the second at depth 0 ends the value. A closing brace without an
			// opening one leaves the depth at 0.
			if (code == '{')
				++depth;
			else if (code == '}' && depth > 0)
				--depth;
			else if (depth > 0) {
				if (outBytes.size() >= inMaxBytes)
					return true;
				continue;
			}
		}
		if (c == last && endsWith(inField)) {
			// The delimiter's bytes were collected with the value and are taken off again.
			outBytes.resize(outBytes.size() - inField.size());
			outStop = 0;
			return true;
		}
		if (c == lastRecord && endsWith(inRecord)) {
			outBytes.resize(outBytes.size() - inRecord.size());
			outStop = 1;
			return true;
		}
		if (outBytes.size() >= inMaxBytes)
			return true;
	}
}

bool IE::ReadFixedField(std::string& outBytes, sLONG& outStop, size_t inWidth, const std::string& inField, const std::string& inRecord)
{
	outBytes.clear();
	outStop = 2;
	if (inWidth == 0)
		return true;
	if (!fInput)
		return false;
	const int pad = uBYTE(fSettings->fPaddingAlpha);
	auto endsWith = [&](const std::string& inDelimiter) {
		return !inDelimiter.empty() && outBytes.size() >= inDelimiter.size() &&
			std::memcmp(outBytes.data() + outBytes.size() - inDelimiter.size(), inDelimiter.data(), inDelimiter.size()) == 0;
	};
	int previous = EOF;
	int c = EOF;
	bool read = true;
	while (true) {
		c = ReadByte();
		if (c == EOF) {
			read = false;
			break;
		}
		outBytes.push_back(char(c));
		// Delimiters are tested before line feeds are dropped, so one that ends in a line feed is
		// still recognised.
		if (endsWith(inField)) {
			outBytes.resize(outBytes.size() - inField.size());
			outStop = 0;
			break;
		}
		if (endsWith(inRecord)) {
			outBytes.resize(outBytes.size() - inRecord.size());
			outStop = 1;
			break;
		}
		// A line feed that ends no delimiter is dropped.
		if (c == '\n') {
			// The dropped byte does not count towards the width.
			outBytes.pop_back();
			continue;
		}
		if (outBytes.size() >= inWidth)
			break;
		// Two padding bytes in a row cannot be part of a value, for they end it. With a width of
		// 10, "ab" and 8 blanks are read whole, and the first byte that is not padding is put
		// back.
		if (c == pad && previous == pad) {
			// Two padding bytes end the value; the padding that follows belongs to it.
			outStop = 0;
			while (outBytes.size() < inWidth) {
				int next = ReadByte();
				if (next != pad) {
					if (next != EOF)
						UnreadByte();
					break;
				}
				outBytes.push_back(char(next));
			}
			break;
		}
		previous = c;
	}
	// When the last byte taken by the loop is a carriage return, the line feed paired with it is
	// skipped, so it does not begin the next field.
	if (c == '\r')
		SkipLineFeed();
	return read;
}

VString IE::Decode(const std::string& inBytes)
{
	if (GetCharSet() == VTC_UTF_8) {
		VString text;
		text.FromUTF8(inBytes);
		return text;
	}
	VString text;
	if (VToUnicodeConverter* converter = GetToUnicodeConverter())
		(void)converter->Convert(inBytes.data(), inBytes.size(), text, true);
	return text;
}

void IE::SetColumnFromBytes(IE_Field& ioItem, size_t inRow, const std::string& inBytes)
{
	if (GetCharSet() == VTC_UTF_8)
		ioItem.SetFromUTF8(inRow, inBytes);
	else
		ioItem.SetFromText(inRow, Decode(inBytes), false);
}

bool IE::ReadLine(VString& outLine, bool* outTooLong)
{
	outLine.Clear();
	if (outTooLong)
		*outTooLong = false;
	std::string bytes;
	size_t unit = GetUnitWidth();
	const bool little = UnitsAreLittleEndian();
	auto codeOf = [&](const char* inUnit) {
		uLONG code = 0;
		for (size_t i = 0; i < unit; ++i)
			code |= uLONG(uBYTE(inUnit[little ? i : unit - 1 - i])) << (8 * i);
		return code;
	};
	char buffer[4];
	bool any = false;
	while (true) {
		// An incomplete unit at the end of the input is treated as the end.
		if (ReadRaw(buffer, unit) != unit)
			break;
		any = true;
		uLONG code = codeOf(buffer);
		if (code == '\n')
			break;
		if (code == '\r') {
			SkipLineFeed();
			break;
		}
		bytes.append(buffer, unit);
		// The result is false as at the end of the input, with an empty line; outTooLong tells the
		// two apart. The rest of the line stays unread.
		if (bytes.size() > kIEMaxLineBytes) {
			if (outTooLong)
				*outTooLong = true;
			return false;
		}
	}
	// An empty line has read its line break and returns true; false is left for an input with
	// nothing more to read.
	if (!any)
		return false;
	outLine = Decode(bytes);
	return true;
}

bool IE::UnitsAreLittleEndian()
{
	const CharSet set = GetCharSet();
	// The sets that name no byte order follow the machine's.
	return set == VTC_UTF_16_SMALLENDIAN || set == VTC_UTF_32_SMALLENDIAN || ((set == VTC_UTF_16 || set == VTC_UTF_32) && std::endian::native == std::endian::little);
}

bool IE::ReadChar(uLONG& outUnit, size_t& outSize)
{
	outSize = GetUnitWidth();
	const bool little = UnitsAreLittleEndian();
	char buffer[4];
	outUnit = 0;
	if (ReadRaw(buffer, outSize) != outSize)
		return false;
	for (size_t i = 0; i < outSize; ++i)
		outUnit |= uLONG(uBYTE(buffer[little ? i : outSize - 1 - i])) << (8 * i);
	return true;
}

void IE::SkipLineFeed()
{
	// Looks one unit ahead and goes back to this position when it is not a line feed.
	const sLONG8 at = GetStreamPos();
	uLONG code = 0;
	size_t size = 0;
	if (ReadChar(code, size) && code != '\n')
		(void)SetStreamPos(at);
}

bool IE::ReadQuotedLine(VString& outText)
{
	VString line;
	if (!ReadLine(line))
		return false;
	outText.Clear();
	const VIndex length = line.GetLength();
	// The outer characters are dropped without checking that they are quotes; a line of a single
	// character is kept whole.
	const VIndex first = length > 1 ? 2 : 1;
	const VIndex last = length > 1 ? length - 1 : length;
	for (VIndex i = first; i <= last; ++i) {
		const UniChar c = line.GetUniChar(i);
		outText.AppendUniChar(c);
		// A doubled quote gives one: "ab""c" becomes ab"c.
		if (c == '"' && i < last && line.GetUniChar(i + 1) == '"')
			++i;
	}
	return true;
}

bool IE::ReadBytesAsTrimmedText(size_t inCount, VString& outText)
{
	outText.Clear();
	std::string bytes;
	if (!ReadCountedBytes(inCount, bytes))
		return false;
	// Trailing NULs and blanks are removed from the bytes, before decoding.
	while (!bytes.empty() && (bytes.back() == '\0' || bytes.back() == ' '))
		bytes.pop_back();
	outText = Decode(bytes);
	return true;
}

bool IE::ReadCountedBytes(size_t inCount, std::string& outBytes)
{
	// A count past what the input still holds is not allocated.
	const sLONG8 left = fInput ? std::max<sLONG8>(0, GetFileSize() - GetStreamPos()) : 0;
	// Without an input nothing is left, so any count above 0 fails.
	if (sLONG8(inCount) > left)
		return false;
	outBytes.resize(inCount);
	return ReadRaw(outBytes.data(), inCount) == inCount;
}

bool ReportIEError(VDBLanguageContext* inContext, sLONG inKind, VError inError, const VString& inText)
{
	sLONG number = kErrorFileFormat;
	if (inError == VE_FILE_CANNOT_WRITE || inKind == 2)
		number = kErrorImportExportAccess;
	sLONG index = 0;
	switch (inKind) {
		case 2: index = 4; break;
		case 6: index = 3; break;
		case 11: index = 2; break;
		case 14: index = 5; break;
		case 15: index = 6; break;
		case 16: index = 7; break;
		default: break;
	}
	// Kinds with a message of their own show it with inText as its parameter; for the others
	// inText is the whole message. The result is false in both cases, so callers can return it
	// directly.
	if (index > 0)
		ThrowLocalizedError(inContext, number, kIEMessagesList, index, &inText);
	else
		ThrowGenericErrorText(inContext, number, inText);
	return false;
}

void AlertIEMessage(VDBLanguageContext* /*inContext*/, sLONG inKind)
{
	if (inKind == 1)
		ShowAlertFromList(nullptr, kIEMessagesList, 1);
	else
		ShowPlainAlert(VString());
}
