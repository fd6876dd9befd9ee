#pragma once

// Table-driven conversion between UTF-16 and the one- or two-byte Mac character set of one
// script. Tables come from 'UCVT' table files; without a file the Roman script's tables are
// built from the toolkit's Mac Roman converter, so texts convert before any file is installed.

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <filesystem>
#include <vector>

using ulmo::uBYTE;
using ulmo::UniChar;

class VConverterData : public ulmo::IRefCountable {
public:
	static constexpr int32_t kHeaderSize = 44;
	static constexpr int32_t kTableHeaderSize = 12;

	explicit VConverterData(int32_t inScriptCode)
		: fScriptCode(inScriptCode)
	{}

	// Finds the script's table file in the table folder and loads it; true when the tables
	// are in memory. Without a file the Roman script takes the built-in table.
	bool Load();
	// Loads the tables from a whole table file's bytes; false for a bad or truncated file.
	bool LoadFromBytes(std::vector<uBYTE> inBytes);
	// The table file for the script among the folder's files: one whose name begins with
	// "win_" when several match, else the first (in name order).
	std::filesystem::path FindTableFile() const;
	bool LoadBuiltInRoman();

	int32_t GetScriptCode() const { return fScriptCode; }
	bool IsTwoByte() const { return fTableKind != 1; }

	const uBYTE* fPrimaryToUnicode = nullptr;
	const uBYTE* fPrimaryFromUnicode = nullptr;
	const uBYTE* fSecondaryFromUnicode = nullptr;
	const uBYTE* fSecondaryToUnicode = nullptr;

private:
	int32_t fScriptCode;
	uint16_t fTableKind = 1;
	std::vector<uBYTE> fBlock;
};

// The Roman tables in the table-file format ('UCVT' header, one-byte kind); empty when the
// toolkit has no Mac Roman converter.
std::vector<uBYTE> BuildRomanTableFile();

// The folder searched for table files ("Language Support" of the resources folder).
void SetConverterTableFolder(const std::filesystem::path& inFolder);
std::filesystem::path GetConverterTableFolder();

class VUniToMacConverter : public ulmo::IRefCountable {
public:
	// Table record handed to code that converts by itself: version 1 and the four tables.
	struct Tables {
		uint16_t fVersion;
		const uBYTE* fPrimaryToUnicode;
		const uBYTE* fPrimaryFromUnicode;
		const uBYTE* fSecondaryFromUnicode;
		const uBYTE* fSecondaryToUnicode;
	};

	explicit VUniToMacConverter(VConverterData* inData);
	~VUniToMacConverter() override;

	int32_t GetScriptCode() const { return fData->GetScriptCode(); }
	bool IsTwoByte() const { return fData->IsTwoByte(); }
	const VConverterData* GetData() const { return fData; }
	void GetTables(Tables& outTables) const;

	// One character of bytes to one unit; advances the source, never past inEnd.
	UniChar ToUnicode(const uBYTE* inTable, const uBYTE*& ioSource, const uBYTE* inEnd) const;
	// One unit to one or two bytes in outBytes; answers the count.
	int FromUnicode(const uBYTE* inTable, UniChar inUnit, uBYTE outBytes[2]) const;

private:
	VConverterData* fData;
};

// Mac script code of a dialect (0 the current one); 0, Roman, when unknown.
int32_t GetScriptCodeForDialect(uint16_t inDialect);
// A new converter (one reference) or null when no table loads for the script.
VUniToMacConverter* NewUniToMacConverter(int32_t inScriptCode);

// The application's converter for a script, from its cache (no reference for the caller).
VUniToMacConverter* GetConverterForScript(int32_t inScriptCode);
// The converter every conversion without an explicit one uses: the current script's.
VUniToMacConverter* GetApplicationConverter();
// Replaces the application's converter (kept alive by the caller or the cache).
void SetApplicationConverter(VUniToMacConverter* inConverter);
// Chooses the application's converter and the non-Roman flag from the current dialect.
void InitApplicationConverter();
// Set when the current script is not Roman: texts over 32000 bytes are then kept whole.
bool IsNonRomanScript();
void SetNonRomanScript(bool inNonRoman);

// --- Conversion loops: each advances its pointers and answers true when the whole source
// was converted, false when the destination filled first.
bool ConvertMacCharsToUnicode(const VUniToMacConverter* inConverter, const uBYTE*& ioSource, UniChar*& ioDest, UniChar* inDestEnd, int32_t inByteCount);
bool ConvertMacCharsToUnicodeSecondary(const VUniToMacConverter* inConverter, const uBYTE*& ioSource, UniChar*& ioDest, UniChar* inDestEnd, int32_t inByteCount);
bool ConvertUnicodeToMac(const VUniToMacConverter* inConverter, const UniChar*& ioSource, uBYTE*& ioDest, uBYTE* inDestEnd, int32_t inUnitCount);
// Through the secondary table; line and paragraph separators become CR LF.
bool ConvertUnicodeToMacSecondary(const VUniToMacConverter* inConverter, const UniChar*& ioSource, uBYTE*& ioDest, uBYTE* inDestEnd, int32_t inUnitCount);
// The unit of one byte; 0 when the byte does not make one character alone.
UniChar ConvertMacCharToUnicode(const VUniToMacConverter* inConverter, uBYTE inByte);
