#pragma once

// Documents of the older spreadsheet plug-in read into one JSON object that describes them
// completely: properties, sizes, columns and rows, cells with their values and formulas (in
// the old syntax and in the spreadsheet area's), names, styles, pictures, panes and printing.

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VErrorCodes.h"
#include "platform/base/VMemoryBuffer.h"
#include "platform/base/VStream.h"
#include "platform/base/VString.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class VDBLanguageContext;

namespace ulmo {

// Record errors of the converter, the documents' own numbers of the base library: 1 for a
// refused record or cell, 2 for a version word not accepted.
constexpr VError kPlexonRecordError = VE_UNKNOWN_ERROR;
constexpr VError kPlexonVersionError = VE_MEMORY_FULL;

// Column, row and pane indexes above this are refused.
constexpr sLONG kPlexonMaxIndex = 1048576;

// The value type of a cell as the formula translation sees it.
enum class EPlexonValueType : uBYTE { kNone, kString, kDate, kHour, kOther };

using PlexonTokenBuffer = VMemoryBuffer<1024, 2, 1048576>;

struct PlexonCellEntry {
	sLONG fColumn = 0;
	sLONG fRow = 0;
	VJSONObject* fCell = nullptr; // held by the "cells" array
	EPlexonValueType fValueType = EPlexonValueType::kNone;
	// A formula cell's token block, null for other cells or a block not read completely.
	std::unique_ptr<PlexonTokenBuffer> fTokens;
};

// Cells by (column, row), column first.
using PlexonCellMap = std::map<std::pair<sLONG, sLONG>, PlexonCellEntry>;

// The value type of a cell object's "valueType".
EPlexonValueType PlexonValueTypeOf(const VJSONObject& inCell);

// A new object (one reference, the caller's), never null: empty when the bytes are not a
// document; otherwise what could be read of it. Pictures' source formulas, in the language's
// tokens, are rendered in the context (left empty without one).
VJSONObject* ConvertPlexonDocument(const void* inBytes, VSize inSize, VDBLanguageContext* inContext = nullptr);

class VPlexonConverter {
public:
	// The stream is open for reading with its byte order set; the result is filled. The
	// context renders source formulas.
	VPlexonConverter(VStream& inStream, VJSONObject& inResult, VDBLanguageContext* inContext = nullptr);
	virtual ~VPlexonConverter() = default;
	VPlexonConverter(const VPlexonConverter&) = delete;
	VPlexonConverter& operator=(const VPlexonConverter&) = delete;

	void ReadDocument();

	// The first record error met (the stream keeps reading after one), VE_OK when none.
	VError GetLastError() const { return fError; }

	// Records (the key names the result property).
	bool ReadTextRecord(VString& outText);
	void ReadTextProperty(VJSONObject& ioObject, const char* inKey);
	void ReadDateRecord(VJSONObject& ioObject, const char* inKey);
	void ReadColorPair(VJSONObject& ioObject, const char* inFirstKey, const char* inSecondKey);
	void ReadValueRecord(VJSONObject& ioObject, const char* inKey, bool inWithValueType);
	void ReadFontStyle(VJSONObject& ioStyle);
	void ReadStyleRecord(VJSONObject* ioTarget, const char* inKey, bool inWithVersion);
	void ReadEdgeList(const char* inKey);
	void ReadRangeList(VJSONObject* ioTarget, const char* inKey, bool inWithVersion);
	void ReadStyleRanges();
	void ReadStyleSheets();
	void ReadLookupTable(VJSONObject* ioTarget, const char* inKey, const char* inTextKey, sLONG inUnits);

	// Layout, pictures, panes and printing.
	void ReadColumnsAndRows();
	void ReadCellNames();
	void ReadPictures();
	// A picture source's formula: inSize bytes of language tokens, rendered as text.
	void ReadSourceFormula(VJSONObject& ioPicture, sLONG inSize);
	void ReadPageBreaks(const char* inKey);
	void ReadBitList(std::vector<bool>& outBits);
	void ReadPanes(const char* inKey, sLONG8 inEndPos);
	void ReadFrozenPanes();
	void ReadPreferences(sLONG8 inEndPos);
	void ReadLinkedRanges();
	void ReadPrintRecords();
	void ReadPrintSettings();
	// The object at an index of a sparse array, made (and the array grown) when missing.
	static VJSONObject* GetOrCreateArrayObject(VJSONArray& ioArray, VSize inIndex);

	// Cells and the formula pass.
	void ReadCells();
	void ReadFormulaCell(VJSONObject& ioCell, sLONG inColumn, sLONG inRow, std::unique_ptr<PlexonTokenBuffer>& outTokens);

private:
	void SetError(VError inError);
	// A count read from the data, held to the entries of inEntryBytes that the bytes left hold.
	sLONG ReadCount(sLONG inEntryBytes);
	sLONG8 BytesLeft();
	// A version word; false (error 2) when it is above inMax or below inMin.
	bool ReadVersion(sLONG inMin, sLONG inMax);
	// An index of a sparse array; false (error 1) when negative or past the bound.
	bool CheckIndex(sLONG inIndex);
	void ReadFixedText(VString& outText, sLONG inUnits);
	// The next bytes where the stream holds them, else copied into ioScratch; null when the
	// data ends first.
	const uBYTE* ReadBytes(VSize inCount, std::vector<uBYTE>& ioScratch);
	void ReadVariableName(VJSONObject& ioObject, sWORD inScope);
	bool ReadCellRecord(VJSONArray& ioCells, PlexonCellMap& ioMap);
	void ReadTaggedBlocks();
	void SeekTo(sLONG8 inPos);

	VStream& fStream;
	VJSONObject& fResult;
	VDBLanguageContext* fContext;
	sLONG fVersion = 0;
	sLONG fRowCount = 0;
	sLONG fColumnCount = 0;
	VError fError = VE_OK;
};

} // namespace ulmo
