#pragma once

// The import/export engine: one per settings object, owned by it. The base holds what does
// not depend on the file format: the streams, the converters of the character set in force,
// the delimiters, the block of rows the item columns hold and the two run loops. Each format
// overrides the format operations (reading and writing one record, the header and footer).
//
// Records move in blocks: row r of every column holds record (block start + r); a run moves
// 200 rows a block, a preview 50.

#include "importexport/engine/IE_Settings.h"
#include "platform/base/VProgressIndicator.h"
#include "platform/base/VString.h"
#include "platform/base/VTask.h"
#include "platform/base/VTextConverters.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

class VDBLanguageContext;

// Result codes of the record operations.
constexpr ulmo::sLONG kIEOK = 0;
constexpr ulmo::sLONG kIEEndOfData = -39;
constexpr ulmo::sLONG kIEPastEnd = 217;
constexpr ulmo::sLONG kIENoBlock = 2147483647;
// The longest line a text reader takes (error kind 15 past it).
constexpr size_t kIEMaxLineBytes = size_t(256) << 20;

// What moves the rows of a block between the columns and the records of the database; the
// runs give one over the open database (IE_Records.h).
class IE_RecordSource {
public:
	virtual ~IE_RecordSource() = default;
	// Export: the records to export and the rows [first, first + count) into the items'
	// columns; an error code of the engine's (0, 217 past the end).
	virtual ulmo::sLONG CountRecords() = 0;
	virtual ulmo::sLONG LoadRecordBlock(IE_FieldList& ioItems, ulmo::sLONG inFirst, ulmo::sLONG inCount) = 0;
	// Import: the rows [0, count) of the columns become new records; false when one fails
	// (the error reported).
	virtual bool WriteBlock(IE_FieldList& ioItems, ulmo::sLONG inCount) = 0;
	// Whether the run is to stop (the process is being stopped, a language error).
	virtual bool ShouldStop() { return false; }
};

class IE {
public:
	IE(VDBLanguageContext* inContext, IE_Settings* inSettings);
	virtual ~IE();
	IE(const IE&) = delete;
	IE& operator=(const IE&) = delete;

	// The runs: every record of the source through the format; true on success. A run shows
	// its progress and stops after the record at which the user stops it or its task is being
	// stopped (then false).
	virtual bool Export(IE_RecordSource& ioRecords);
	virtual bool Import(IE_RecordSource& ioRecords);
	bool WasStopped() const { return fStopped; }
	// create_table: a new table of the settings' name (none: the file's) with one field per
	// import column (its kind; an alpha its width, 80 when 0), which becomes the settings'
	// table, each column mapped to its field. Names the structure would refuse are made into
	// names it takes. False, reported (kind 16 when the structure cannot change), when no
	// table is made.
	bool CreateTableFromItems();
	// True for the formats whose values stand as text in the file, their columns' kinds
	// guessed or told by the file.
	virtual bool ReadsValuesAsText() const { return false; }
	// Each item mapped to a field takes the field's kind when a text converts into it; the
	// items' kinds before, in order.
	std::vector<ulmo::sWORD> TakeFieldKinds(IE_FieldList& ioItems) const;

	// The source: opened and positioned before the first record (0, else the format does not
	// accept it), and scanned for its columns and record count.
	virtual ulmo::sLONG OpenInput();
	virtual ulmo::sLONG Analyze();
	virtual ulmo::sLONG Rewind();
	virtual ulmo::sLONG GetFormat() const { return kIEFormatText; }

	// The character set in force: the settings' encoding; with none, UTF-8 in Unicode mode
	// (or without a database), else the Mac set through the process's filter tables; UTF-8
	// for a name no converter knows. Cached for the run.
	ulmo::CharSet GetCharSetFromSettings() const;
	virtual ulmo::CharSet GetCharSet();
	bool UsesFilteredConverters() { (void)GetCharSet(); return fFiltered; }
	bool IsUnicodeMode() const;
	virtual void ReleaseConverters();
	// The converters of the character set in force, made at their first use (null for a set
	// the toolkit cannot convert).
	ulmo::VToUnicodeConverter* GetToUnicodeConverter();
	ulmo::VFromUnicodeConverter* GetFromUnicodeConverter();
	void ResolveCharSet() { (void)GetCharSet(); }

	virtual bool WriteHeader() { return false; }
	virtual bool WriteRecord(ulmo::sLONG /*inRow*/) { return false; }
	virtual bool WriteFooter() { return false; }
	virtual ulmo::sLONG SkipRecord() { return kIEOK; }
	virtual ulmo::sLONG ReadRecord() { return kIEOK; }
	virtual ulmo::sLONG SeekRecord(ulmo::sLONG inRecord);

	// Import rows [first, first + block size) into the import columns.
	ulmo::sLONG ReadBlock(ulmo::sLONG inFirst);
	ulmo::sLONG GetBlockSize() const { return fIdle ? 50 : 200; }
	ulmo::sLONG GetRecordCount() const { return fRecordCount; }
	IE_Settings& GetSettings() const { return *fSettings; }

	// Line ends and delimiters in force.
	ulmo::sLONG GetPlatform() const { return fSettings->fPlatform != 0 ? fSettings->fPlatform : fDefaultPlatform; }
	void PrepareDelimiters();

	// Output into a file.
	bool OpenOutputFile(const std::string& inPath);
	bool CloseOutput();
	bool WriteEndOfLine();
	bool WriteText(const ulmo::VString& inText);
	// The text in the output's character set appended to ioBytes; false when it cannot be.
	bool ConvertText(const ulmo::VString& inText, std::string& ioBytes);
	bool WriteBytes(const void* inData, size_t inLength);
	// The text converted, cut to inWidth bytes and filled with inPad bytes.
	bool WriteFixedText(const ulmo::VString& inText, size_t inWidth, char inPad);
	// The characters of a delimiter in the output's character set.
	std::string EncodeDelimiter(const std::string& inBytes);

	// Input: a file (the settings' path) or bytes in memory.
	bool OpenInputStream();
	void OpenInputMemory(const std::string& inBytes);
	ulmo::sLONG8 GetStreamPos() const;
	bool SetStreamPos(ulmo::sLONG8 inPos); // true on an error, as the toolkit's streams do
	// The input's end and error marks cleared (nothing without an input).
	void ClearInputError();
	ulmo::sLONG8 GetFileSize() const { return fFileSize; }
	size_t ReadRaw(void* outData, size_t inLength);
	int ReadByte();
	// The byte just read given back (ReadByte).
	void UnreadByte();
	// A line of the input up to CR, LF or CR LF, decoded; false at the end of the input or
	// on a line past kIEMaxLineBytes (outTooLong set).
	bool ReadLine(ulmo::VString& outLine, bool* outTooLong = nullptr);
	ulmo::VString Decode(const std::string& inBytes);
	// A row of the column set from bytes of the input: from UTF-8 bytes directly, else
	// through their decoded text.
	void SetColumnFromBytes(IE_Field& ioItem, size_t inRow, const std::string& inBytes);
	// One code unit of the character set in force (1, 2 or 4 bytes, in its byte order); false
	// at the end of the input.
	bool ReadChar(ulmo::uLONG& outUnit, size_t& outSize);
	// After a CR: the LF that follows it read over (nothing else).
	void SkipLineFeed();
	// A line without its first and last characters (when it has more than one), each pair of
	// quotes made one; false at the end of the input.
	bool ReadQuotedLine(ulmo::VString& outText);
	// inCount bytes decoded without their trailing NUL and blank bytes; false when the input
	// holds fewer.
	bool ReadBytesAsTrimmedText(size_t inCount, ulmo::VString& outText);
	// Bytes up to the first whole field or record delimiter (both encoded, compared at code
	// unit boundaries), without it: stop 0 after a field delimiter, 1 after a record
	// delimiter, 2 once inMaxBytes bytes are read. With inBraces, and no brace in either
	// delimiter, delimiters between a "{" and its matching "}" are part of the value. False at
	// the end of the input (the bytes read kept).
	bool ReadDelimitedField(std::string& outBytes, ulmo::sLONG& outStop, size_t inMaxBytes, const std::string& inField, const std::string& inRecord, bool inBraces);
	// Bytes of a fixed-width value, a line feed that ends no delimiter dropped: up to the
	// field delimiter (stop 0) or the record delimiter (stop 1), without it; inWidth bytes
	// (stop 2); or two padding bytes of the settings' alpha padding (stop 0), the padding after
	// them taken up to inWidth and the byte after it left to read. False at the end of the
	// input (the bytes read kept).
	bool ReadFixedField(std::string& outBytes, ulmo::sLONG& outStop, size_t inWidth, const std::string& inField, const std::string& inRecord);
	// The code unit width of the character set in force: 2 for UTF-16, 4 for UTF-32, else 1.
	size_t GetUnitWidth();

protected:
	bool FlushOutput();
	bool ReadCountedBytes(size_t inCount, std::string& outBytes);
	// The next bytes of the input read into the window; false at its end.
	bool FillWindow();
	// Bytes appended up to one of inStops (left to read), inRoom bytes or the end of the input.
	void TakeBytesUntil(const std::array<bool, 256>& inStops, size_t inRoom, std::string& ioBytes);
	void CloseInput();
	// Whether the code units of the character set in force (UTF-16, UTF-32) are little-endian.
	bool UnitsAreLittleEndian();
	// The records of the export and the rows of the current block.
	ulmo::sLONG LoadBlock(IE_RecordSource& ioRecords, ulmo::sLONG inFirst);
	void EmptyColumns(IE_FieldList& ioItems);
	// An estimate of the records still being counted grows with the index.
	void UpdateEstimate();
	// The run's progress session over its records, told how many have moved (at the last
	// record and every few steps unless inAlways); false when the run is to stop.
	void BeginProgress();
	bool StepProgress(ulmo::sLONG inDone, bool inAlways = false);
	ulmo::VString ProgressMessage(ulmo::sLONG inDone) const;
	void EndProgress();

	VDBLanguageContext* fContext;
	IE_Settings* fSettings;
	std::FILE* fInput = nullptr;
	std::string fInputMemory;
	// The input is read through a window of its bytes: fWindowStart is the input position of
	// its first byte, the input itself stands after its last.
	std::vector<char> fWindow;
	size_t fWindowAt = 0;
	size_t fWindowEnd = 0;
	ulmo::sLONG8 fWindowStart = 0;
	// For the delimiters of the last delimited field read: whether braces keep values whole,
	// and the bytes that stop a plain run of a one-byte set.
	std::string fStopsField;
	std::string fStopsRecord;
	bool fStopsAskBraces = false;
	size_t fStopsUnit = 0;
	bool fStopsLittle = false;
	bool fStopsBraces = false;
	std::array<bool, 256> fStops{};
	std::FILE* fOutput = nullptr;
	std::string fOutputBuffer; // written out past 1 MB and at the end
	ulmo::sLONG8 fDataStart = 0;
	ulmo::sLONG8 fFileSize = 0;
	ulmo::sLONG fCurrentRecord = 0;
	ulmo::sLONG fBlockStart = kIENoBlock;
	ulmo::sLONG fRecordCount = 0;
	ulmo::sLONG fDefaultPlatform;
	std::string fDefaultRecordDelimiter;
	std::string fFieldDelimiter;
	std::string fRecordDelimiter;
	std::string fFileDelimiter;
	bool fIdle = true;
	ulmo::CharSet fCharSet = ulmo::VTC_UNKNOWN;
	bool fFiltered = false; // the filtered Mac converters are in force
	ulmo::VRefPtr<ulmo::VToUnicodeConverter> fToUnicode;
	ulmo::VRefPtr<ulmo::VFromUnicodeConverter> fFromUnicode;
	ulmo::VRefPtr<ulmo::VProgressIndicator> fProgress;
	ulmo::VYieldPacer fProgressPacer;
	ulmo::VString fProgressTitle;
	bool fStopped = false;
};

// Whether a NUL-terminated byte string holds "{" or "}".
bool ContainsBrace(const char* inBytes);

// Reports a failure of the engine as a language error of the context's process: kinds 2
// (the target cannot be written), 6 (no engine accepts the source), 11 (settings of no
// accepted kind), 14 (a settings block of an unknown version), 15 (a line too long) and 16
// (no table can be made) take their message of list 441, any other the text given. False.
bool ReportIEError(VDBLanguageContext* inContext, ulmo::sLONG inKind, ulmo::VError inError, const ulmo::VString& inText);
// The alert of list 441 (1: there is no record to export).
void AlertIEMessage(VDBLanguageContext* inContext, ulmo::sLONG inKind);
