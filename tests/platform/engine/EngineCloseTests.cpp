// Closing a database closes the connections of its live base contexts: no descriptor of the
// data file stays open, their record locks go, and a context or record used afterwards
// answers an engine error.

#include "EngineTestSupport.h"

#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzManager.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/DBQzConnection.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace ulmo;

namespace {

constexpr sLONG kInvoiceTable = 2;
constexpr sLONG kBlobField = 14; // a BLOB field of the fixture's Invoices, read when first asked for

// Descriptors of this process open on the file.
int CountDescriptorsOf(const std::string& inPath)
{
	int count = 0;
	std::error_code ec;
	auto target = std::filesystem::canonical(inPath, ec);
	for (auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
		std::error_code linkError;
		if (std::filesystem::read_symlink(entry.path(), linkError) == target)
			count++;
	}
	return count;
}

class EngineClose : public enginetest::NewDatabaseTest {
protected:
	void SetUp() override
	{
		NewDatabaseTest::SetUp();
		qztest::BuildCatalogFixture(fDB.Get());
	}

	VRefPtr<CDBQzBaseContext> NewBaseContext()
	{
		VRefPtr<CDBQzContext> context(fDB->NewContext(), false);
		return VRefPtr<CDBQzBaseContext>(context->OpenBaseContext(), false);
	}
};

} // namespace

TEST_F(EngineClose, ContextsLoseTheirConnectionsWithTheDatabase)
{
	auto writer = NewBaseContext();
	auto reader = NewBaseContext();
	VRefPtr<CDBQzTable> invoices(fDB->RetainTable(kInvoiceTable), false);
	VError err = VE_OK;
	VRefPtr<CDBQzRecord> made = invoices->NewRecord(writer.Get()).ValueOr(nullptr);
	ASSERT_TRUE(made);
	ASSERT_EQ(made->Save(), VE_OK);
	sLONG number = made->GetRecordNumber();
	made = nullptr;
	ErrorOr<VRefPtr<CDBQzRecord>> lockedLoaded = invoices->LoadRecord(writer.Get(), number, true);
	err = lockedLoaded.GetError();
	VRefPtr<CDBQzRecord> locked = lockedLoaded.ValueOr(nullptr);
	ASSERT_EQ(err, VE_OK);
	ErrorOr<VRefPtr<CDBQzRecord>> seenLoaded = invoices->LoadRecord(reader.Get(), number, false);
	err = seenLoaded.GetError();
	VRefPtr<CDBQzRecord> seen = seenLoaded.ValueOr(nullptr);
	ASSERT_EQ(err, VE_OK);
	DBQzConnection* connection = nullptr;
	ASSERT_EQ(writer->GetConnection(&connection), VE_OK);
	ASSERT_EQ(connection->BeginWrite(), VE_OK);
	locked->GetFieldValue(4).GetValue()->FromLong(77);
	locked->TouchField(4);
	ASSERT_EQ(locked->Save(), VE_OK); // inside the writer's open transaction
	ASSERT_GT(CountDescriptorsOf(fFolder.Path("d")), 2);

	fDB->Close();
	EXPECT_EQ(CountDescriptorsOf(fFolder.Path("d")), 0);

	// Everything the contexts had answers an error now, without touching the file.
	EXPECT_TRUE(locked->IsReadOnly());
	locked->GetFieldValue(4).GetValue()->FromLong(78);
	locked->TouchField(4);
	EXPECT_EQ(locked->Save(), VE_DBQZ_TABLE_DELETED);
	EXPECT_EQ(seen->GetFieldValue(kBlobField).GetError(), VE_DBQZ_TABLE_DELETED);
	EXPECT_EQ(invoices->LoadRecord(reader.Get(), number, false).GetError(), VE_DBQZ_TABLE_DELETED);
	EXPECT_EQ(invoices->SelectAllRecords(reader.Get()).GetError(), VE_DBQZ_TABLE_DELETED);
	EXPECT_EQ(writer->GetConnection(&connection), VE_DBQZ_TABLE_DELETED);
	EXPECT_EQ(NewBaseContext()->GetConnection(&connection), VE_DBQZ_TABLE_DELETED);
	writer->Close();
	EXPECT_EQ(CountDescriptorsOf(fFolder.Path("d")), 0);

	// The uncommitted save went with the transaction; the file opens again at once, and its
	// record is free.
	CDBQzDatabase* raw = nullptr;
	ASSERT_EQ(fManager->OpenDatabase(fFolder.Path("s"), fFolder.Path("d"), &raw), VE_OK);
	VRefPtr<CDBQzDatabase> reopened(raw, false);
	VRefPtr<CDBQzContext> context(reopened->NewContext(), false);
	VRefPtr<CDBQzBaseContext> base(context->OpenBaseContext(), false);
	ErrorOr<VRefPtr<CDBQzRecord>> againLoaded = reopened->GetTable(kInvoiceTable)->LoadRecord(base.Get(), number, true);
	err = againLoaded.GetError();
	VRefPtr<CDBQzRecord> again = againLoaded.ValueOr(nullptr);
	ASSERT_EQ(err, VE_OK);
	EXPECT_FALSE(again->IsReadOnly());
	EXPECT_TRUE(again->GetFieldValue(4).GetValue()->IsNull());
	again = nullptr;
	base = nullptr;
	reopened->Close();
}

TEST_F(EngineClose, ContextsAndRecordsMayOutliveTheDatabaseObject)
{
	// The caller drops the database first: contexts and records still hold it, closed.
	auto context = NewBaseContext();
	VRefPtr<CDBQzTable> invoices(fDB->RetainTable(kInvoiceTable), false);
	VRefPtr<CDBQzRecord> record = invoices->NewRecord(context.Get()).ValueOr(nullptr);
	ASSERT_TRUE(record);
	ASSERT_EQ(record->Save(), VE_OK);
	fDB->Close();
	fDB = nullptr;
	EXPECT_EQ(CountDescriptorsOf(fFolder.Path("d")), 0);
	record->GetFieldValue(4).GetValue()->FromLong(5);
	record->TouchField(4);
	EXPECT_EQ(record->Save(), VE_DBQZ_TABLE_DELETED);
	record->Unlock();
	record = nullptr;
	context = nullptr;
	invoices = nullptr;
}
