// The quick report file reader over untrusted bytes, both the IFF body and the older binary
// one: a load either fails or gives a document that saves, and the saved bytes load again to
// the same document.
#include "printing/quickreport/VQRDocument.h"
#include "printing/quickreport/VQRDocumentDump.h"
#include "printing/quickreport/VQRSerializer.h"

#include "platform/base/VPtrStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Two tables of three text fields; formulas are their text, valid when they name a field.
class FuzzDatabase : public VQRFieldDatabase {
public:
	int32_t CountTables() const override { return 2; }
	bool TableExists(int32_t inTable) const override { return inTable == 1 || inTable == 2; }
	std::string TableName(int32_t inTable) const override { return inTable == 1 ? "A" : "B"; }
	int32_t CountFields(int32_t inTable) const override { return TableExists(inTable) ? 3 : 0; }
	bool FieldExists(int32_t inTable, int32_t inField) const override { return TableExists(inTable) && inField >= 1 && inField <= 3; }
	std::string FieldName(int32_t, int32_t inField) const override { return std::string(1, char('a' + inField - 1)); }
	uint8_t FieldKind(int32_t, int32_t) const override { return kQRKindText; }
	int32_t CountRecords(int32_t) override { return 0; }
	bool GoToRecord(int32_t, int32_t, bool) override { return false; }
	bool GetFieldValue(int32_t, int32_t, VQRValue&) override { return false; }
	bool SortSelection(int32_t, const std::vector<QRSortLine>&) override { return true; }
	bool ValidateFormula(int32_t, const std::vector<uint8_t>& inTokens) override { return inTokens.size() == 1 && inTokens[0] >= 'a' && inTokens[0] <= 'c'; }
	std::string FormulaText(int32_t, const std::vector<uint8_t>& inTokens) override { return std::string(inTokens.begin(), inTokens.end()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 18))
		return 0;
	FuzzDatabase database;
	VQRDocument document(&database);
	ulmo::VConstPtrStream input(data, size);
	if (!VQRSerializer::Load(input, document))
		return 0;
	ulmo::VPtrStream saved;
	if (!VQRSerializer::Save(saved, document))
		std::abort();
	VQRDocument again(&database);
	ulmo::VConstPtrStream reread(saved.GetDataPtr(), saved.GetDataSize());
	if (!VQRSerializer::Load(reread, again) || DumpQRDocument(again) != DumpQRDocument(document))
		std::abort();
	return 0;
}
