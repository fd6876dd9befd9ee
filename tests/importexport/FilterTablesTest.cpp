// The filter tables belong to a process: one process's tables leave the others' and those of
// the work outside any process as they are, and its exports go through its own.

#include "support/DialogProcessFixture.h"

#include "IEFixture.h"

#include "database/application/VQzDatabase.h"
#include "importexport/engine/VFilteredConverters.h"

namespace {

using namespace ietest;
using namespace ulmo;
using namespace std::string_view_literals;

class FilterTables : public DialogProcessFixture {
protected:
	// "été" exported from the context's process without a character set, out of Unicode mode.
	std::string ExportInProcess(VDBLanguageContext* inContext)
	{
		VQzDatabase* database = inContext->GetDatabase();
		const bool unicode = database->IsUnicodeMode();
		database->SetUnicodeMode(false);
		const FakeStructure structure({ { kIEKindAlpha, 20, "Name" } });
		IE_Settings settings(1, false, inContext, &structure);
		settings.fFormat = 0;
		settings.fFieldDelimiter = "\t";
		settings.fPlatform = 1;
		settings.fRecordDelimiter = "\r";
		settings.fWithBOM = false;
		settings.BuildDefaultExportItems();
		const std::string path = (fFolder.GetPath() / "out.txt").string();
		EXPECT_TRUE(settings.SetFileAndFormat(path, 0));
		settings.fEncoding.Clear();
		MemoryRecords records;
		records.fRows = { { Text("\xC3\xA9t\xC3\xA9") } };
		EXPECT_TRUE(settings.GetEngine()->Export(records));
		database->SetUnicodeMode(unicode);
		return ReadBytes(path);
	}

	qztest::TempFolder fFolder{ "qz-ie-filters" };
};

} // namespace

TEST_F(FilterTables, EachProcessHasItsOwn)
{
	VCharFilterTable mapped = MakeIdentityFilterTable();
	mapped[0x8E] = 0x45;
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		SetExportFilterTable(inContext, mapped);
		EXPECT_EQ(GetExportFilterTable(inContext), mapped);
		EXPECT_EQ(GetImportFilterTable(inContext), MakeIdentityFilterTable()) << "the import table is another";
		if (VDBLanguageContext* component = inContext->GetAttachedContext(1)) {
			EXPECT_EQ(GetExportFilterTable(component), mapped) << "the contexts of one process share its tables";
		}
		EXPECT_EQ(GetExportFilterTable(nullptr), MakeIdentityFilterTable()) << "work outside any process keeps its own";
		EXPECT_EQ(ExportInProcess(inContext), "EtE\r"sv);
	});
	RunInDialogProcess([&](VDBLanguageContext* inContext) {
		EXPECT_EQ(GetExportFilterTable(inContext), MakeIdentityFilterTable()) << "another process starts with none";
		EXPECT_EQ(ExportInProcess(inContext), "\x8Et\x8E\r"sv);
	});
}
