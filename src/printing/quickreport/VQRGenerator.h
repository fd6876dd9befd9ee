#pragma once

// Report generation: a generator walks the current selection of a document's working table
// and calls the operations of one output in order — pages, the title row, detail rows and
// the break rows of the sort levels that changed.

#include "printing/quickreport/VQRCrossData.h"
#include "printing/quickreport/VQRRunProgress.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class VQRDocument;
class VQRDocument_Column;
class VQROutput;


class VQROutputGenerator {
public:
	explicit VQROutputGenerator(VQRDocument& ioDocument);
	virtual ~VQROutputGenerator();

	// Makes the output of the document's settings and runs it.
	bool Generate();
	// Runs into the print preview, with default preview settings.
	bool GenerateToPreview();
	// Runs into the output given (owned from now on); true when the body was written.
	bool Run(std::unique_ptr<VQROutput> inOutput);
	// Ends a run: no working table, the document no longer running, the output and the
	// progress released.
	void EndRun();
	// Whether a relation path of at least one hop leads from the table to the target.
	bool HasRelationPath(int32_t inTable, int32_t inTarget, std::vector<int32_t>& outPath) const;
	// The table whose records make the rows: the master table, or a table related to it
	// many-to-one (its selection made of the records the master's relate to); -1 when none.
	int32_t FindWorkingTable();
	// Table, field pairs from inTable to inTarget, one pair per hop (the hop nearest the
	// target first: its one side, then its many side).
	bool FindRelationPath(int32_t inTable, int32_t inTarget, std::vector<int32_t>& outPath) const;

protected:
	virtual void SortSelection() = 0;
	virtual bool CollectData() = 0;
	virtual void PrepareLayout() = 0;
	virtual void WriteBody() = 0;
	virtual void WriteColumnTitles() = 0;

	bool PrepareRun();
	bool BeginPageWithTitles();
	void PageCheck();
	// Printer outputs lay out columns of automatic width by what they hold.
	bool IsPrinterOutput() const;
	// Automatic widths narrowed in proportion until the visible columns fit the report area.
	void FitColumnsToPage();
	// Whether the body goes on after the record or row: false once the user interrupted it.
	bool ReportProgress(int32_t inValue);
	// Every column's values and the accumulators of its break rows 0 to inLevels, reset.
	void ResetColumnsForBody(int32_t inLevels);

	VQRDocument& fDocument;
	std::unique_ptr<VQROutput> fOutput;
	std::unique_ptr<VQRRunProgress> fRunProgress;
	ulmo::VRefPtr<ulmo::VProgressIndicator> fProgress;
	int32_t fWorkingTable = 0xFFFF;
	bool fLoadRelated = false;
};

class VQROutputGenerator_ListReport : public VQROutputGenerator {
public:
	using VQROutputGenerator::VQROutputGenerator;

protected:
	void SortSelection() override;
	bool CollectData() override { return true; }
	void PrepareLayout() override;
	void WriteBody() override;
	void WriteColumnTitles() override;

private:
	int32_t OutermostChangedLevel() const;
	void WriteBreakRows(int32_t inHighestLevel, bool inMeasuring);
	void WriteBreakRow(int32_t inLevel, const std::string& inLabel);
	void MeasureBreakRow(int32_t inLevel, const std::string& inLabel);
	void WriteDetailCell(VQRDocument_Column& ioColumn, std::optional<VQRValue> inValue);
	// The widths the records need in the columns of automatic width, nothing drawn.
	void MeasureBody();
	// The detail lines of the current record, one per subrecord; false when the page could not
	// be turned.
	bool WriteDetailLines(int32_t inRecord);
	void MeasureDetailLines();

	std::map<const VQRDocument_Column*, VQRValue> fLastValues;
	// The detail value each column measured last.
	std::map<const VQRDocument_Column*, VQRValue> fMeasuredValues;
};

class VQROutputGenerator_CrossTable : public VQROutputGenerator {
public:
	explicit VQROutputGenerator_CrossTable(VQRDocument& ioDocument);

	const VQRCrossData& GetData() const { return *fData; }

protected:
	void SortSelection() override;
	bool CollectData() override;
	void PrepareLayout() override;
	void WriteBody() override;
	void WriteColumnTitles() override;

private:
	void WriteCrossRow(int32_t inKind, int32_t inRow);
	// The widths the cells need in the columns of automatic width, nothing drawn.
	void MeasureCells();

	std::unique_ptr<VQRCrossData> fData;
};

// The generator for the document's kind; none for another kind.
std::unique_ptr<VQROutputGenerator> MakeQRGenerator(VQRDocument& ioDocument);
