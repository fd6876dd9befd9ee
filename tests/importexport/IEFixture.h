#pragma once

// Runs of the import/export engine over files without a database: the rows of an export come
// from a table of values, the rows of an import are kept as text; the structure is a fake one.

#include "importexport/engine/IE.h"
#include "platform/base/VNumbers.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace ietest {

// Table 1 with the fields given (kind, length, name).
struct FakeField {
	ulmo::sWORD fKind;
	ulmo::sWORD fLength;
	const char* fName;
};

class FakeStructure : public IE_Structure {
public:
	explicit FakeStructure(std::vector<FakeField> inFields, const char* inTableName = "People")
		: fFields(std::move(inFields))
		, fTableName(inTableName)
	{
	}
	// A table 2 of those fields (none made then).
	void SetSecondTable(std::vector<FakeField> inFields, const char* inName)
	{
		fSecondFields = std::move(inFields);
		fSecondName = inName;
	}
	ulmo::VString GetTableName(ulmo::sWORD inTable) const override { return inTable == 1 ? ulmo::VString(fTableName) : inTable == 2 && fSecondName ? ulmo::VString(fSecondName) : ulmo::VString(); }
	ulmo::sWORD CountTables() const override { return fMade || fSecondName ? 2 : 1; }
	ulmo::sWORD CountFields(ulmo::sWORD inTable) const override { return ulmo::sWORD(inTable == 1 ? fFields.size() : inTable == 2 ? fSecondFields.size() : 0); }
	bool GetField(ulmo::sWORD inTable, ulmo::sWORD inField, ulmo::sWORD* outKind, ulmo::sWORD* outLength, ulmo::VString* outName) const override
	{
		const std::vector<FakeField>& fields = inTable == 2 ? fSecondFields : fFields;
		if ((inTable != 1 && inTable != 2) || inField < 1 || inField > ulmo::sWORD(fields.size()))
			return false;
		const FakeField& field = fields[size_t(inField - 1)];
		*outKind = field.fKind;
		*outLength = field.fLength;
		if (outName)
			*outName = ulmo::VString(field.fName);
		return true;
	}
	// With fCanCreate, a table made becomes table 2; its description is kept in fMade.
	bool CanCreateTables() const override { return fCanCreate; }
	ulmo::sWORD CreateTable(const ulmo::VValueBag& inDescription, ulmo::VString& outMessage) const override
	{
		if (!fCanCreate || fMade) {
			outMessage = ulmo::VString("no second table");
			return 0;
		}
		fMade = ulmo::VRefPtr<ulmo::VValueBag>(inDescription.Clone(), false);
		return 2;
	}

	bool fCanCreate = false;
	mutable ulmo::VRefPtr<ulmo::VValueBag> fMade;

private:
	std::vector<FakeField> fFields;
	const char* fTableName;
	std::vector<FakeField> fSecondFields;
	const char* fSecondName = nullptr;
};

using Row = std::vector<std::shared_ptr<ulmo::VValueSingle>>;

// The export's rows, and the import's rows as the columns' texts.
class MemoryRecords : public IE_RecordSource {
public:
	std::vector<Row> fRows;
	std::vector<std::vector<std::string>> fWritten;

	ulmo::sLONG CountRecords() override { return ulmo::sLONG(fRows.size()); }
	ulmo::sLONG LoadRecordBlock(IE_FieldList& ioItems, ulmo::sLONG inFirst, ulmo::sLONG inCount) override
	{
		for (ulmo::sLONG r = 0; r < inCount; ++r) {
			const Row& row = fRows[size_t(inFirst + r)];
			for (size_t c = 0; c < ioItems.size() && c < row.size(); ++c) {
				if (row[c])
					ioItems[c]->StoreValue(size_t(r), *row[c]);
			}
		}
		return kIEOK;
	}
	bool WriteBlock(IE_FieldList& ioItems, ulmo::sLONG inCount) override
	{
		for (ulmo::sLONG r = 0; r < inCount; ++r) {
			std::vector<std::string> texts;
			ulmo::VString text;
			// Each value as the record keeps it.
			for (auto& item : ioItems) {
				text.Clear();
				const ulmo::VValueSingle* value = item->GetElement(size_t(r));
				if (value && !value->IsNull())
					value->GetString(text);
				texts.push_back(text.ToUTF8());
			}
			fWritten.push_back(texts);
		}
		return true;
	}
};

inline std::shared_ptr<ulmo::VValueSingle> Text(const char* inText) { return std::make_shared<ulmo::VString>(inText); }
inline std::shared_ptr<ulmo::VValueSingle> RealValue(double inValue) { return std::make_shared<ulmo::VReal>(inValue); }
inline std::shared_ptr<ulmo::VValueSingle> Long(ulmo::sLONG inValue) { return std::make_shared<ulmo::VLong>(inValue); }
inline std::shared_ptr<ulmo::VValueSingle> Bool(bool inValue) { return std::make_shared<ulmo::VBoolean>(inValue); }
inline std::shared_ptr<ulmo::VValueSingle> Date(int inYear, int inMonth, int inDay)
{
	auto date = std::make_shared<ulmo::VTime>();
	date->FromUTCTime(inYear, inMonth, inDay);
	return date;
}

inline std::string ReadBytes(const std::filesystem::path& inPath)
{
	std::ifstream in(inPath, std::ios::binary);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& inPath, const std::string& inBytes)
{
	std::ofstream out(inPath, std::ios::binary | std::ios::trunc);
	out.write(inBytes.data(), std::streamsize(inBytes.size()));
}

class IEFiles : public ::testing::Test {
protected:
	IEFiles()
		: fFolder("qz-ie")
	{
	}

	std::string PathOf(const char* inName) const { return (fFolder.GetPath() / inName).string(); }

	// Export settings of table 1 in a format, one item per field of the structure.
	std::unique_ptr<IE_Settings> ExportSettings(const FakeStructure& inStructure, ulmo::sLONG inFormat, const char* inFile)
	{
		auto settings = std::make_unique<IE_Settings>(1, false, nullptr, &inStructure);
		settings->fFormat = inFormat;
		settings->fFieldDelimiter = "\t";
		settings->fRecordDelimiter = "\r";
		settings->BuildDefaultExportItems();
		EXPECT_TRUE(settings->SetFileAndFormat(PathOf(inFile), inFormat));
		return settings;
	}

	// The file exported from the rows, as bytes.
	std::string Export(IE_Settings& ioSettings, const std::vector<Row>& inRows)
	{
		MemoryRecords records;
		records.fRows = inRows;
		EXPECT_TRUE(ioSettings.GetEngine()->Export(records));
		return ReadBytes(ioSettings.GetFilePath());
	}

	// Import settings reading the file with the engine that accepts it: its columns' rows as
	// texts; the format found in outFormat.
	std::vector<std::vector<std::string>> Import(const char* inFile, ulmo::sLONG* outFormat = nullptr, IE_Settings* inSettings = nullptr)
	{
		FakeStructure none({});
		IE_Settings own(0, true, nullptr, &none);
		IE_Settings& settings = inSettings ? *inSettings : own;
		if (!inSettings) {
			settings.fFieldDelimiter = "\t";
			settings.fRecordDelimiter = "\r";
		}
		settings.SetFilePath(PathOf(inFile));
		MemoryRecords records;
		if (!settings.CreateImportEngine(false)) {
			if (outFormat)
				*outFormat = -1;
			return {};
		}
		if (outFormat)
			*outFormat = settings.GetEngine()->GetFormat();
		(void)settings.GetEngine()->Analyze();
		EXPECT_TRUE(settings.GetEngine()->Import(records));
		return records.fWritten;
	}

	qztest::TempFolder fFolder;
};

} // namespace ietest
