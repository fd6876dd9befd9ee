// The record-in-use message: who holds the record is told in its dialog, or, where no dialog
// can show (no language context to show it in), in a plain alert with the same texts; a
// record that is merely locked or not held by anyone known gets its list alert.

#include "database/access/VDBRecord.h"
#include "database/access/VDBTableContext.h"
#include "forms/entry/RecordMessages.h"
#include "runtime/dialogs/Alerts.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ulmo;

namespace {

// A loaded record of that number; it holds no fields.
class NumberedRecord final : public VDBRecord {
public:
	NumberedRecord(VDBTableContext* inTable, sLONG inNumber)
		: VDBRecord(inTable)
		, fNumber(inNumber)
	{}
	VDBRecord* Clone() override { return RetainRefCountable(this); }
	sLONG GetRecordNumber() const override { return fNumber; }
	bool IsFieldModified(sWORD) const override { return false; }
	void TouchField(sWORD) override {}
	bool IsModified() const override { return false; }
	bool IsFieldTouched(sWORD) const override { return false; }
	void SetFieldTouched(sWORD, bool) override {}
	void ClearTouchedFields() override {}
	bool IsNew() const override { return false; }
	bool WasNewWhenLoaded() const override { return false; }
	void ClearWasNew() override {}
	void SetWasNew() override {}
	bool IsFieldEmpty(sWORD) override { return true; }
	uLONG GetFieldStamp(sWORD) const override { return 0; }
	VError GetFieldValue(sWORD, sLONG, LanguageValue&) override { return VE_DBQZ_FIELD_NOT_WRITABLE; }
	VError SetFieldValue(sWORD, LanguageValue&, sLONG) override { return VE_DBQZ_FIELD_NOT_WRITABLE; }
	VError GetFieldVValue(sWORD, sLONG, VValueSingle**, bool*) override { return VE_DBQZ_FIELD_NOT_WRITABLE; }
	VError SetFieldVValue(sWORD, VValueSingle*, sLONG) override { return VE_DBQZ_FIELD_NOT_WRITABLE; }
	VError GetFieldCharOrByte(sWORD, sLONG, LanguageValue&, bool) override { return VE_DBQZ_FIELD_NOT_WRITABLE; }
	VError SetFieldCharOrByte(sWORD, sLONG, const LanguageValue&, bool) override { return VE_DBQZ_FIELD_NOT_WRITABLE; }
	VError GetFieldTextLength(sWORD, sLONG*, bool) override { return VE_DBQZ_FIELD_NOT_WRITABLE; }
	VError GetFieldBlobSize(sWORD, sLONG8*) override { return VE_DBQZ_FIELD_NOT_WRITABLE; }
	VError SetFieldBlobSize(sWORD, sLONG8, bool, uBYTE) override { return VE_DBQZ_FIELD_NOT_WRITABLE; }
	bool SaveIfNew() override { return false; }

private:
	~NumberedRecord() override = default;
	sLONG fNumber;
};

// A table whose current record (when it has one) answers the lock status and holder given.
class HeldTable final : public VDBTableContext {
public:
	HeldTable(bool inHasRecord, sLONG inStatus, bool inLocked)
		: VDBTableContext(nullptr, nullptr)
		, fStatus(inStatus)
		, fLocked(inLocked)
	{
		if (inHasRecord) {
			VRefPtr<VDBRecord> record(new NumberedRecord(this, 7), false);
			SetCurrentRecord(record.Get());
		}
	}
	~HeldTable() override { UseNullRecord(); }
	bool IsCurrentRecordLocked() const override { return fLocked; }
	sLONG GetLockInfo(sLONG* outProcess, sLONG* outUser, VString* outUserName, VString* outHostName, VString* outProcessName) override
	{
		*outProcess = 4;
		*outUser = 2;
		*outUserName = VString("Ada");
		*outHostName = VString("desk-12");
		*outProcessName = VString("Invoicing");
		return fStatus;
	}

private:
	sLONG fStatus;
	bool fLocked;
};

} // namespace

TEST(RecordInUseMessage, TellsTheHolderOrTheListAlertEvenWithoutALanguageContext)
{
	VString held;
	(void)GetListStringOrId(176, 3, held);
	struct Case {
		const char* fWhat;
		bool fHasRecord;
		sLONG fStatus;
		bool fLocked;
		sLONG fItem; // the list alert's item, 0 for the holder's plain alert
	};
	const Case cases[] = {
		{ "held by another process: its holder told", true, 1, true, 0 },
		{ "locked, no holder to tell", true, 0, true, 2 },
		{ "neither held nor locked: nothing", true, 0, false, -1 },
		{ "held by no one known", true, 5, true, 4 },
		{ "no current record", false, 1, false, 4 },
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.fWhat);
		std::vector<AlertRecord> alerts;
		const AlertSink previous = SetAlertSink([&](const AlertRecord& inAlert) { alerts.push_back(inAlert); });
		VRefPtr<HeldTable> table(new HeldTable(c.fHasRecord, c.fStatus, c.fLocked), false);
		ShowRecordInUseMessage(table.Get(), nullptr);
		(void)SetAlertSink(previous);
		if (c.fItem < 0) {
			EXPECT_TRUE(alerts.empty());
			continue;
		}
		ASSERT_EQ(alerts.size(), 1u) << "one alert, never none";
		if (c.fItem > 0) {
			EXPECT_EQ(alerts[0].fList, 176);
			EXPECT_EQ(alerts[0].fItem, c.fItem);
		} else {
			EXPECT_EQ(alerts[0].fText.ToUTF8(), held.ToUTF8() + "\nAda\ndesk-12\nInvoicing");
		}
	}
}
