#pragma once

// A selection (or the current record) printed with the table's output form as a list: the
// header at the top of each page, the header levels, a detail per record, the break areas
// with their subtotals where the sorted values change, the footer at the page bottom.

#include <cstdint>
#include <memory>

class VDBLanguageContext;
class VDBQzTableProxy;
class VDBTableContext;
class VPrintingFormContext;
class VQzTask;

// The table's output form in a printing context, its objects given the record; null when the
// table has none that loads.
std::unique_ptr<VPrintingFormContext> LoadPrintingOutputForm(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, VDBTableContext& inTableContext);

// The process prints (its printing byte set) while the scope lasts; the byte it had comes back.
class StProcessPrinting {
public:
	explicit StProcessPrinting(VQzTask* inProcess);
	~StProcessPrinting();
	StProcessPrinting(const StProcessPrinting&) = delete;
	StProcessPrinting& operator=(const StProcessPrinting&) = delete;

private:
	VQzTask* fProcess;
	bool fWas;
};

enum class PrintSelectionOutcome {
	kPrinted,
	kNoForm,     // the table has no output form that loads
	kCancelled,  // a cancel, the page range's end or a printing error ended it early
};

// The process prints meanwhile (its printing byte set). Inside a print job the pages join the
// job's document; otherwise the document is sent at the end. outError: a printing error other
// than a cancel, else 0.
PrintSelectionOutcome PrintSelectionWithForm(VDBLanguageContext* inContext, VDBQzTableProxy* inTable, bool inCurrentRecordOnly, int16_t& outError);

// Whether the two values of a sort criterion make no break: reals within 1e-6, texts equal
// by the collator (diacritics not significant), other kinds exactly; kinds without a value
// never break.
struct LanguageValue;
bool AreBreakValuesEqual(const LanguageValue& inKept, const LanguageValue& inValue);
