// The records of a server's database: their values come in the server's image of them, their
// saves and their locks' releases are engine requests of the context's twin (CDBQzRemoteBase).

#include "platform/engine/CDBQzRecord.h"

#include "platform/base/VString.h"
#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzErrors.h"
#include "platform/engine/DBQzRecordLocks.h"
#include "platform/engine/remote/CDBQzRemoteBase.h"

#include <utility>
#include <vector>

using namespace ulmo;


void CDBQzRecord::TakeRemoteImage(DBQzRemoteRecord& ioImage)
{
	fSetFields = ~uLONG8(0);
	for (size_t i = 0; i < fColumns.size(); ++i) {
		Column& column = fColumns[i];
		if (column.fKind == 0)
			continue;
		const VValueSingle* value = ioImage.GetValue(sLONG(i + 1));
		if (value && !value->IsNull()) {
			column.fValue->SetNull(false); // before the value: a date's SetNull clears it
			column.fValue->FromValue(*value);
		} else {
			DBQzClearToNull(*column.fValue);
		}
		column.fLoaded = true;
		++column.fStamp;
	}
	fRemoteHolder.reset();
	if (ioImage.fState == kDBQzLockedByOther) {
		fRemoteHolder = std::make_unique<DBQzLockHolder>();
		fRemoteHolder->fUserName = ioImage.fLockerUser;
		fRemoteHolder->fTaskName = ioImage.fLockerTask;
		VRefPtr<VValueBag> described(new VValueBag, false);
		described->SetString("user_name", ioImage.fLockerUser);
		described->SetString("host_name", ioImage.fLockerMachine);
		described->SetString("task_name", ioImage.fLockerTask);
		fRemoteHolder->fExtraData = VRefPtr<IRefCountable>(described.Get());
	}
	if (ioImage.fState == kDBQzHeld && !fHoldsLock) {
		fHoldsLock = true;
		fContext->AddLockingRecord(this);
	}
}

VError CDBQzRecord::SaveRemote()
{
	CDBQzDatabase* database = fTable->GetDatabase();
	if (!database || !database->IsOpen())
		return VE_DBQZ_TABLE_DELETED;
	if (IsReadOnly())
		return VE_DBQZ_RECORD_READ_ONLY;
	VError err = VE_OK;
	CDBQzRemoteBase* base = fContext->GetRemoteBase(&err);
	if (!base)
		return err;
	const bool isNew = IsNew();
	// A saved record sends what changed; a new one every value it was given (the server's new
	// record holds null, or its own default, in the others).
	std::vector<std::pair<sLONG, const VValueSingle*>> values;
	for (size_t i = 0; i < fColumns.size(); ++i) {
		const Column& column = fColumns[i];
		if (column.fKind != 0 && (column.fTouched || (isNew && !column.fValue->IsNull())))
			values.emplace_back(sLONG(i + 1), column.fValue.get());
	}
	DBQzRemoteRecord saved;
	sLONG number = kDBQzNoRecord;
	// The twin keeps the lock past the save, as a local save keeps it; a failure changes
	// neither the server's record nor this one.
	if ((err = base->SaveRecord(fTable->GetNumber(), isNew ? kDBQzNewRecord : fNumber, values, number, &saved)) != VE_OK)
		return err;
	if (isNew) {
		fNumber = number;
		fDrawnSequence = fSequence;
		fSequence = 0;
	}
	for (Column& column : fColumns)
		column.fTouched = false;
	fMayBeTouched = false;
	// What the server wrote (its sequence, a trigger's changes) is what the record holds.
	TakeRemoteImage(saved);
	// A cancel of the twin's transaction sets it back.
	fContext->NoteSavedRecord(this, isNew);
	return VE_OK;
}

void CDBQzRecord::ReleaseRemoteHold()
{
	// A closed context's twin went with its locks.
	if (CDBQzRemoteBase* base = fContext->GetOpenRemoteBase(); base && fNumber >= 0)
		(void)base->ReleaseRecord(fTable->GetNumber(), fNumber);
}

bool CDBQzRecord::GetLockHolder(DBQzLockHolder& outHolder) const
{
	if (!fRemote)
		return fTable->GetLockHolder(fNumber, outHolder);
	if (!fRemoteHolder || fHoldsLock)
		return false;
	outHolder = *fRemoteHolder;
	return true;
}
