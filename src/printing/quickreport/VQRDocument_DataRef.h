#pragma once

// Where a report column takes its values from: a field of a table (VQRDocument_FieldRef) or
// a formula of the language (VQRDocument_Formula), read through the document's database.

#include "printing/quickreport/VQRTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CIFF_File;
class VQRDocument;

// Chunk statuses of a data reference that does not fit the structure.
constexpr int32_t kQRInconsistentData = -7;

class VQRDocument_DataRef {
public:
	explicit VQRDocument_DataRef(VQRDocument* inDocument)
		: fDocument(inDocument)
	{
	}
	virtual ~VQRDocument_DataRef() = default;

	virtual std::unique_ptr<VQRDocument_DataRef> Clone(VQRDocument* inDocument) const = 0;
	// The field's own name; empty for a formula.
	virtual std::string GetShortName() const { return {}; }
	// The source as the user writes it.
	virtual std::string GetText(int32_t inTable) const = 0;
	virtual std::string GetReferenceName(int32_t inTable) const = 0;
	// The value for the current record; false when there is none.
	virtual bool GetValue(VQRValue& outValue) = 0;
	virtual void AddToSort(std::vector<QRSortLine>& ioLines, int32_t inTable, bool inDescending) = 0;
	virtual uint8_t GetValueKind() = 0;
	[[nodiscard]] virtual int32_t Write(CIFF_File& ioFile) const = 0;
	// The chunk's data, the ID already read.
	[[nodiscard]] virtual int32_t Read(CIFF_File& ioFile) = 0;
	virtual int32_t GetTableNumber() const { return 0; }
	virtual bool IsOutsideTable(int32_t) const { return true; }
	virtual int16_t GetNumber() const { return 0; }
	virtual void SetNumber(int16_t) {}
	virtual bool IsSubtableField() const { return false; }
	virtual bool IsValid() const { return true; }
	// The lines of the current record: a subtable field's subrecords, one for anything else.
	virtual int32_t CountSubrecords() { return 1; }
	// The value of the 1-based subrecord; false for what is no subtable field.
	virtual bool GetSubrecordValue(int32_t, VQRValue&) { return false; }

	bool IsScalarKind();
	bool IsTextOrNumberKind();

protected:
	IQRDatabase* Database() const;
	VQRDocument* fDocument;
};

class VQRDocument_FieldRef : public VQRDocument_DataRef {
public:
	VQRDocument_FieldRef(VQRDocument* inDocument, int16_t inTable = -1, int16_t inField = -1, int16_t inSubfield = 0)
		: VQRDocument_DataRef(inDocument)
		, fTable(inTable)
		, fField(inField)
		, fSubfield(inSubfield)
	{
	}

	std::unique_ptr<VQRDocument_DataRef> Clone(VQRDocument* inDocument) const override;
	std::string GetShortName() const override;
	std::string GetText(int32_t inTable) const override;
	std::string GetReferenceName(int32_t inTable) const override { return GetText(inTable); }
	bool GetValue(VQRValue& outValue) override;
	void AddToSort(std::vector<QRSortLine>& ioLines, int32_t inTable, bool inDescending) override;
	uint8_t GetValueKind() override;
	[[nodiscard]] int32_t Write(CIFF_File& ioFile) const override;
	[[nodiscard]] int32_t Read(CIFF_File& ioFile) override;
	int32_t GetTableNumber() const override { return fTable; }
	bool IsOutsideTable(int32_t inTable) const override { return fTable != inTable; }
	bool IsSubtableField() const override { return fSubfield != 0; }
	bool IsValid() const override;
	int32_t CountSubrecords() override;
	bool GetSubrecordValue(int32_t inSubrecord, VQRValue& outValue) override;

	int16_t Table() const { return fTable; }
	int16_t Field() const { return fField; }
	int16_t Subfield() const { return fSubfield; }

private:
	int16_t fTable;
	int16_t fField;
	int16_t fSubfield;
};

class VQRDocument_Formula : public VQRDocument_DataRef {
public:
	explicit VQRDocument_Formula(VQRDocument* inDocument)
		: VQRDocument_DataRef(inDocument)
	{
	}
	VQRDocument_Formula(VQRDocument* inDocument, std::vector<uint8_t> inTokens, int16_t inNumber);

	std::unique_ptr<VQRDocument_DataRef> Clone(VQRDocument* inDocument) const override;
	std::string GetText(int32_t inTable) const override;
	std::string GetReferenceName(int32_t) const override { return fName; }
	bool GetValue(VQRValue& outValue) override;
	void AddToSort(std::vector<QRSortLine>& ioLines, int32_t inTable, bool inDescending) override;
	uint8_t GetValueKind() override;
	[[nodiscard]] int32_t Write(CIFF_File& ioFile) const override;
	[[nodiscard]] int32_t Read(CIFF_File& ioFile) override;
	int16_t GetNumber() const override { return fNumber; }
	void SetNumber(int16_t inNumber) override;

	const std::vector<uint8_t>& Tokens() const { return fTokens; }
	// Reads the token block of a legacy file, checked against the table.
	bool SetTokensChecked(std::vector<uint8_t> inTokens, int32_t inTable);

private:
	// Evaluates, keeps the result in the process variable of the formula's name.
	bool Evaluate(VQRValue& outValue);

	std::vector<uint8_t> fTokens;
	std::string fName;
	int16_t fNumber = -1;
	uint8_t fKind = kQRKindUndefined;
	bool fKindKnown = false;
};
