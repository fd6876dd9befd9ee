/*
 * Decodes a client's request body, runs it in the base context kept for that client process, and
 * encodes the answer. Execute reads the twin's UUID, opens or closes a twin itself, and passes
 * other codes to ExecuteInTwin, whose helpers read the arguments, call the engine and write the
 * reply. A helper's return value tells whether the request was well formed, and outError what the
 * engine said, so a status of 0 can still carry an error. The map of twins has one mutex and each
 * twin its own; the map's is released before a twin's is taken, so long work in one twin does not
 * hold up the others.
 */
#include "platform/engine/remote/DBQzRequestEntry.h"

#include "platform/base/VValueBag.h"

#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzDatabase.h"
#include "platform/engine/CDBQzField.h"
#include "platform/engine/CDBQzQuery.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/engine/DBQzBagCoding.h"
#include "platform/engine/DBQzRecordLocks.h"
#include "platform/engine/remote/DBQzEngineRequests.h"
#include "platform/engine/remote/DBQzRequestCoding.h"

#include <algorithm>
#include <utility>

using namespace ulmo;

namespace {

constexpr int16_t kUnknownRequest = -50;
// The most criteria of a query and keys of a sort.
constexpr sLONG kMaximumCriteria = 256;

// The machine of a twin, handed to those its locks refuse.
class TwinMachine final : public IRefCountable {
public:
	explicit TwinMachine(VString inName)
		: fName(std::move(inName))
	{}
	VString fName;
};

} // namespace

// One client process's state on the server. It is shared by pointer, so a request that has already
// found its twin keeps it in memory even after the map has dropped it.
struct DBQzRequestEntry::Twin {
	sLONG8 fConnection = 0;
	// The members are destroyed in reverse order: attachment and held records go before the base
	// context, and that before its context.
	VRefPtr<CDBQzContext> fContext;
	VRefPtr<CDBQzBaseContext> fBase;
	// The records loaded for write, by table and number.
	std::map<std::pair<sLONG, sLONG>, VRefPtr<CDBQzRecord>> fHeld;
	VRefPtr<IRefCountable> fAttachment;
	// Taken around work in the twin and around Close, so two requests of one twin run one after
	// the other, and fHeld and fAttachment need no lock of their own.
	std::mutex fMutex;
};

namespace {

using Held = std::map<std::pair<sLONG, sLONG>, VRefPtr<CDBQzRecord>>;

// The fields' values of the kinds the form carries.
void WriteRecordImage(const CDBQzRecord& inRecord, DBQzRemoteLockState inState, const DBQzLockHolder* inHolder, DBQzRequestWriter& ioReply)
{
	CDBQzRecord& record = const_cast<CDBQzRecord&>(inRecord);
	ioReply.PutLong(record.GetRecordNumber());
	ioReply.PutByte(inState);
	// The three holder texts are present for this state alone, so a reader must look at the state
	// byte before it goes on. They are written even when no holder was found, as empty texts,
	// which keeps the layout fixed.
	if (inState == kDBQzLockedByOther) {
		ioReply.PutText(inHolder ? inHolder->fUserName : VString());
		// The extra data is whatever the locker's context carries. OpenTwin puts a TwinMachine
		// there; a holder with something else, or with nothing, gets an empty machine name.
		const TwinMachine* machine = inHolder ? dynamic_cast<const TwinMachine*>(inHolder->fExtraData.Get()) : nullptr;
		ioReply.PutText(machine ? machine->fName : VString());
		ioReply.PutText(inHolder ? inHolder->fTaskName : VString());
	}
	// Fields go to a writer of their own because their count stands before them in the reply and
	// is known only once each has been tried.
	DBQzRequestWriter fields;
	sLONG count = 0;
	CDBQzTable* table = record.GetTableDefinition();
	for (sLONG f = 1; f <= table->CountFieldSlots(); ++f) {
		// Slots are numbered from 1 and may be empty; an empty one is passed over, so the field
		// numbers in an image can have gaps.
		VRefPtr<CDBQzField> field(table->RetainField(f), false);
		if (!field)
			continue;
		VValueSingle* value = record.GetFieldValue(f).ValueOr(nullptr);
		if (!value)
			continue;
		// Remembers where the entry starts so that its field number can be taken back. With 20
		// bytes before, PutLong makes 24; if PutValue then refuses the kind, the resize returns to
		// 20 and the count stays as it was.
		size_t before = fields.GetData().size();
		fields.PutLong(f);
		if (fields.PutValue(*value))
			++count;
		else
			fields.GetData().resize(before);
	}
	ioReply.PutLong(count);
	ioReply.GetData().insert(ioReply.GetData().end(), fields.GetData().begin(), fields.GetData().end());
}

// A table of the base named by the body.
CDBQzTable* ReadTable(CDBQzBaseContext& inBase, DBQzRequestReader& ioBody)
{
	sLONG number = 0;
	if (!ioBody.GetLong(number))
		return nullptr;
	// Numbers below 1 never reach GetTable. A null result, for a short body or for no such table,
	// makes ExecuteInTwin refuse the request.
	CDBQzTable* table = number >= 1 ? inBase.GetDatabase()->GetTable(number) : nullptr;
	return table;
}

bool IsRecordNumber(sLONG inNumber)
{
	return inNumber >= 0 && inNumber <= kDBQzMaxRecordNumber;
}

// A field of the table that holds values (a subtable's records travel by their own table).
bool IsValueField(CDBQzTable& inTable, sLONG inField)
{
	// The range is checked first, so RetainField is not asked for a slot the table does not have.
	// An empty slot inside the range is refused too.
	if (inField < 1 || inField > inTable.CountFieldSlots())
		return false;
	VRefPtr<CDBQzField> field(inTable.RetainField(inField), false);
	return field && field->GetKind() != DBK_SUBTABLE;
}

// Writes one record image and, for a write load that gets the lock, keeps the record in ioHeld. On
// an engine error nothing is written here.
VError Load(CDBQzBaseContext& inBase, Held& ioHeld, CDBQzTable& inTable, sLONG inNumber, bool inForWrite, DBQzRequestWriter& ioReply)
{
	// A record this twin already holds is answered from the held object, with no second load. The
	// state follows the request, not the lock: a plain read of a held record is reported as not
	// locked, though the twin goes on holding it.
	auto held = ioHeld.find({ inTable.GetNumber(), inNumber });
	if (held != ioHeld.end()) {
		WriteRecordImage(*held->second, inForWrite ? kDBQzHeld : kDBQzNotLocked, nullptr, ioReply);
		return VE_OK;
	}
	ErrorOr<VRefPtr<CDBQzRecord>> loaded = inTable.LoadRecord(&inBase, inNumber, inForWrite);
	if (!loaded)
		return loaded.GetError();
	VRefPtr<CDBQzRecord> record = loaded.ReleaseValue();
	if (!inForWrite) {
		WriteRecordImage(*record, kDBQzNotLocked, nullptr, ioReply);
		return VE_OK;
	}
	// Another's lock is not an error: the load succeeds with a read-only record, and the client
	// gets the values together with the holder's names. Such a record stays out of ioHeld, since
	// the twin has no lock to release.
	if (record->IsReadOnly()) {
		DBQzLockHolder holder;
		bool found = inTable.GetLockHolder(inNumber, holder);
		WriteRecordImage(*record, kDBQzLockedByOther, found ? &holder : nullptr, ioReply);
		return VE_OK;
	}
	WriteRecordImage(*record, kDBQzHeld, nullptr, ioReply);
	ioHeld[{ inTable.GetNumber(), inNumber }] = record;
	return VE_OK;
}

// Loads several records for reading in one request. All the numbers are checked before the first
// load, so a malformed body costs no engine work.
int16_t LoadBatch(CDBQzBaseContext& inBase, Held& ioHeld, CDBQzTable& inTable, DBQzRequestReader& ioBody, DBQzRequestWriter& ioReply, VError& outError)
{
	sLONG count = 0;
	// The bytes left bound the count before the vector is sized: with 12 bytes left, at most 3
	// four-byte numbers pass.
	if (!ioBody.GetCount(count, sizeof(sLONG), kDBQzBatchMaximum))
		return kDBQzReplyRefused;
	std::vector<sLONG> numbers(size_t(count), 0);
	for (sLONG& number : numbers) {
		if (!ioBody.GetLong(number) || !IsRecordNumber(number))
			return kDBQzReplyRefused;
	}
	if (!ioBody.IsAtEnd())
		return kDBQzReplyRefused;
	// The count goes out before the images. If a load then fails, the reply is shorter than it
	// says, but Execute drops the reply of a request that ended in an error.
	ioReply.PutLong(count);
	inBase.BeginReadPass();
	for (sLONG number : numbers) {
		outError = Load(inBase, ioHeld, inTable, number, false, ioReply);
		// Leaves the loop rather than the function, so that EndReadPass still closes the pass.
		if (outError != VE_OK)
			break;
	}
	inBase.EndReadPass();
	return 0;
}

// Creates or updates a record from a number, a list of field values and an optional hold flag. The
// whole body is read and checked before the engine is touched, so a refused request changes
// nothing.
int16_t Save(CDBQzBaseContext& inBase, Held& ioHeld, CDBQzTable& inTable, DBQzRequestReader& ioBody, DBQzRequestWriter& ioReply, VError& outError)
{
	sLONG number = 0;
	sLONG count = 0;
	if (!ioBody.GetLong(number) || (number != kDBQzNewRecord && !IsRecordNumber(number)))
		return kDBQzReplyRefused;
	// An entry takes at least 4 bytes of field number and 3 of value: 21 bytes left allow 3
	// entries at most. The table's slot count is the other limit.
	if (!ioBody.GetCount(count, sizeof(sLONG) + kDBQzSmallestValueBytes, inTable.CountFieldSlots()))
		return kDBQzReplyRefused;
	// Values are applied in the order they came, so a field sent twice ends with its last value.
	std::vector<std::pair<sLONG, std::unique_ptr<VValueSingle>>> values;
	for (sLONG i = 0; i < count; ++i) {
		sLONG field = 0;
		if (!ioBody.GetLong(field) || !IsValueField(inTable, field))
			return kDBQzReplyRefused;
		std::unique_ptr<VValueSingle> value = ioBody.GetValue();
		if (!value)
			return kDBQzReplyRefused;
		values.emplace_back(field, std::move(value));
	}
	// The flag may be missing: a body that ends after the values means false. Anything after the
	// flag is refused.
	bool hold = false;
	if (!ioBody.IsAtEnd() && !ioBody.GetBool(hold))
		return kDBQzReplyRefused;
	if (!ioBody.IsAtEnd())
		return kDBQzReplyRefused;

	// A record the twin holds stays held; one it did not hold is locked for the save only.
	VRefPtr<CDBQzRecord> record;
	// Remembers whether the lock was there before this request, which decides below whether to
	// unlock.
	bool held = false;
	if (number == kDBQzNewRecord) {
		ErrorOr<VRefPtr<CDBQzRecord>> made = inTable.NewRecord(&inBase);
		if (!made) {
			outError = made.GetError();
			return 0;
		}
		record = made.ReleaseValue();
	} else if (auto found = ioHeld.find({ inTable.GetNumber(), number }); found != ioHeld.end()) {
		record = found->second;
		held = true;
	} else {
		ErrorOr<VRefPtr<CDBQzRecord>> loaded = inTable.LoadRecord(&inBase, number, true);
		if (!loaded) {
			outError = loaded.GetError();
			return 0;
		}
		record = loaded.ReleaseValue();
		// A write load that comes back read-only means someone else has the lock. Here that is an
		// error, unlike in Load, because nothing could be saved.
		if (record->IsReadOnly()) {
			outError = VE_DBQZ_RECORD_LOCKED;
			return 0;
		}
	}
	for (auto& [field, value] : values) {
		ErrorOr<VValueSingle*> target = record->GetFieldValue(field);
		if (!target) {
			outError = target.GetError();
			return 0;
		}
		if (value->IsNull())
			target.GetValue()->SetNull(true);
		else
			target.GetValue()->FromValue(*value);
		record->TouchField(field);
	}
	outError = record->Save();
	if (outError != VE_OK) {
		// After a failed save, a record the twin held before stays held and locked, so the client
		// can try again.
		if (!held)
			record->Unlock();
		return 0;
	}
	// For a new record this is where the client learns the number it was given.
	ioReply.PutLong(record->GetRecordNumber());
	if (hold) {
		WriteRecordImage(*record, kDBQzHeld, nullptr, ioReply);
		// The key uses the record's own number, not the one in the body, which for a new record is
		// the kDBQzNewRecord mark. For a record already held this sets the same entry again.
		ioHeld[{ inTable.GetNumber(), record->GetRecordNumber() }] = record;
	} else if (!held) {
		record->Unlock();
	}
	return 0;
}

// Builds a query criterion by criterion from the body, runs it, and replies with the record
// numbers found. No criterion is run before the body has been read to its end.
int16_t Query(CDBQzBaseContext& inBase, CDBQzTable& inTable, DBQzRequestReader& ioBody, DBQzRequestWriter& ioReply, VError& outError)
{
	sLONG count = 0;
	// A criterion is three 4-byte numbers and a value of at least 3 bytes, 15 in all, so 30 bytes
	// left allow 2.
	if (!ioBody.GetCount(count, 3 * sizeof(sLONG) + kDBQzSmallestValueBytes, kMaximumCriteria))
		return kDBQzReplyRefused;
	VRefPtr<CDBQzQuery> query(inTable.NewQuery(), false);
	for (sLONG i = 0; i < count; ++i) {
		sLONG conjunction = 0;
		sLONG field = 0;
		sLONG comparison = 0;
		if (!ioBody.GetLong(conjunction) || !ioBody.GetLong(field) || !ioBody.GetLong(comparison))
			return kDBQzReplyRefused;
		std::unique_ptr<VValueSingle> value = ioBody.GetValue();
		// Conjunctions are accepted as a range, so this test relies on DBQ_AND being the lowest
		// and DBQ_EXCEPT the highest of the valid ones.
		if (!value || conjunction < DBQ_AND || conjunction > DBQ_EXCEPT || !IsValueField(inTable, field) || !IsValidComparison(comparison))
			return kDBQzReplyRefused;
		query->AddCriterion(conjunction, field, comparison, value.get());
	}
	// The comparisons are the language's unless the client asks for the engine's.
	bool languageComparisons = true;
	// As with the hold flag of Save, a body that ends here keeps the default.
	if (!ioBody.IsAtEnd() && !ioBody.GetBool(languageComparisons))
		return kDBQzReplyRefused;
	if (!ioBody.IsAtEnd())
		return kDBQzReplyRefused;
	query->SetLanguageComparisons(languageComparisons);
	VRefPtr<CDBQzSelection> found(query->Execute(&inBase, &outError), false);
	if (found && outError == VE_OK)
		WriteSelectionNumbers(found->GetRecordNumbers(), ioReply);
	return 0;
}

// A selection of the table from the body: at most as many members as the table has records.
int16_t ReadSelection(CDBQzBaseContext& inBase, CDBQzTable& inTable, DBQzRequestReader& ioBody, VRefPtr<CDBQzSelection>& outSelection, VError& outError)
{
	sLONG8 records = 0;
	outError = inTable.CountRecords(&inBase, &records);
	if (outError != VE_OK)
		return 0;
	std::vector<sLONG> numbers;
	// The minimum is taken in 64 bits before the cast, so a large record count cannot wrap to a
	// negative limit. For a table of 100 records, a selection of 101 numbers is refused.
	if (!ReadSelectionNumbers(ioBody, sLONG(std::min<sLONG8>(records, kDBQzMaxRecordNumber)), numbers))
		return kDBQzReplyRefused;
	outSelection.Adopt(inTable.NewSelection());
	outSelection->SetRecordNumbers(std::move(numbers));
	return 0;
}

// The body is a selection, then its sort keys; the reply is the same selection in its new order.
// The client sends the numbers because the twin keeps no selection between requests.
int16_t Sort(CDBQzBaseContext& inBase, CDBQzTable& inTable, DBQzRequestReader& ioBody, DBQzRequestWriter& ioReply, VError& outError)
{
	VRefPtr<CDBQzSelection> selection;
	if (int16_t status = ReadSelection(inBase, inTable, ioBody, selection, outError); status != 0 || outError != VE_OK)
		return status;
	sLONG keys = 0;
	// A key is a 4-byte field number and a direction byte, 5 bytes in all.
	if (!ioBody.GetCount(keys, sizeof(sLONG) + 1, kMaximumCriteria))
		return kDBQzReplyRefused;
	std::vector<DBQzSortField> fields(static_cast<size_t>(keys));
	for (DBQzSortField& key : fields) {
		if (!ioBody.GetLong(key.fField) || !ioBody.GetBool(key.fAscending) || !IsValueField(inTable, key.fField))
			return kDBQzReplyRefused;
	}
	if (!ioBody.IsAtEnd())
		return kDBQzReplyRefused;
	outError = selection->SortByFields(&inBase, fields);
	if (outError == VE_OK)
		WriteSelectionNumbers(selection->GetRecordNumbers(), ioReply);
	return 0;
}

// The distinct values or the highest value of a field over a selection.
int16_t Aggregate(int16_t inCode, CDBQzBaseContext& inBase, CDBQzTable& inTable, DBQzRequestReader& ioBody, DBQzRequestWriter& ioReply, VError& outError)
{
	VRefPtr<CDBQzSelection> selection;
	if (int16_t status = ReadSelection(inBase, inTable, ioBody, selection, outError); status != 0 || outError != VE_OK)
		return status;
	sLONG field = 0;
	if (!ioBody.GetLong(field) || !ioBody.IsAtEnd() || !IsValueField(inTable, field))
		return kDBQzReplyRefused;
	if (inCode == kDBQzRequestDistinctValues) {
		std::vector<sLONG8> values;
		outError = selection->GetDistinctLongValues(&inBase, field, values);
		// The reply is a count, then 8 bytes for each value.
		ioReply.PutLong(sLONG(values.size()));
		for (sLONG8 value : values)
			ioReply.PutLong8(value);
		return 0;
	}
	sLONG8 maximum = 0;
	bool found = false;
	outError = selection->ComputeMaximum(&inBase, field, &maximum, &found);
	// The flag byte tells an absent maximum from a maximum of 0: the reply is 1 byte without a
	// value and 9 with one.
	ioReply.PutByte(found ? 1 : 0);
	if (found)
		ioReply.PutLong8(maximum);
	return 0;
}

} // namespace

DBQzRequestEntry::DBQzRequestEntry(CDBQzDatabase* inBase)
	: fBase(inBase)
{}

DBQzRequestEntry::~DBQzRequestEntry()
{
	// The twins are moved out under the map's lock and closed after it is released. Taking each
	// twin's own lock waits for a request still running in it.
	std::map<VUUID, std::shared_ptr<Twin>> twins;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		twins.swap(fTwins);
	}
	for (auto& [uuid, twin] : twins) {
		std::lock_guard<std::mutex> lock(twin->fMutex);
		Close(*twin);
	}
}

size_t DBQzRequestEntry::CountTwins() const
{
	std::lock_guard<std::mutex> lock(fMutex);
	return fTwins.size();
}

// Undoes what the twin still has open, in order: record locks, attachment, transactions, and the
// base context last, since the steps before it may still need it. The caller holds the twin's
// mutex.
void DBQzRequestEntry::Close(Twin& ioTwin)
{
	for (auto& [key, record] : ioTwin.fHeld)
		record->Unlock();
	ioTwin.fHeld.clear();
	ioTwin.fAttachment = nullptr;
	// Transactions can be nested, so cancelling goes on until the level is 0. A cancel that fails
	// ends the loop, which could otherwise run forever on an unchanged level.
	while (ioTwin.fBase->GetTransactionLevel() > 0) {
		if (ioTwin.fBase->CancelTransaction() != VE_OK)
			break;
	}
	ioTwin.fBase->Close();
}

std::shared_ptr<DBQzRequestEntry::Twin> DBQzRequestEntry::FindTwin(const VUUID& inUUID, sLONG8 inConnection, bool& outRefused) const
{
	std::lock_guard<std::mutex> lock(fMutex);
	auto found = fTwins.find(inUUID);
	// An unknown UUID and another connection's twin give the same answer, so a client cannot tell
	// from it whether the twin exists.
	outRefused = found == fTwins.end() || found->second->fConnection != inConnection;
	return outRefused ? nullptr : found->second;
}

void DBQzRequestEntry::CloseTwinsOfConnection(sLONG8 inConnection)
{
	std::vector<std::shared_ptr<Twin>> closing;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		for (auto it = fTwins.begin(); it != fTwins.end();) {
			if (it->second->fConnection == inConnection) {
				closing.push_back(it->second);
				// Erasing returns the next iterator; the erased one must not be advanced. The copy
				// in closing keeps the twin alive until it is closed below.
				it = fTwins.erase(it);
			} else {
				++it;
			}
		}
	}
	for (auto& twin : closing) {
		std::lock_guard<std::mutex> lock(twin->fMutex);
		Close(*twin);
	}
}

int16_t DBQzRequestEntry::OpenTwin(const VUUID& inUUID, const DBQzRequester& inRequester, DBQzRequestReader& ioBody)
{
	VString task;
	if (!ioBody.GetText(task) || !ioBody.IsAtEnd())
		return kDBQzReplyRefused;
	// Held from the search to the insertion, so two openings of one UUID cannot both make a twin.
	std::lock_guard<std::mutex> lock(fMutex);
	// Opening again on the same connection succeeds and leaves the existing twin as it is,
	// including its task name; from another connection it is refused.
	if (auto found = fTwins.find(inUUID); found != fTwins.end())
		return found->second->fConnection == inRequester.fConnection ? 0 : kDBQzReplyRefused;
	auto twin = std::make_shared<Twin>();
	twin->fConnection = inRequester.fConnection;
	twin->fContext.Adopt(fBase->NewContext());
	twin->fContext->SetDescription(inRequester.fUserName, task);
	twin->fBase.Adopt(twin->fContext->OpenBaseContext());
	VRefPtr<TwinMachine> machine(new TwinMachine(inRequester.fMachineName), false);
	// This is the object WriteRecordImage looks for when another twin meets a lock of this one.
	twin->fBase->SetExtraData(machine.Get());
	fTwins[inUUID] = twin;
	return 0;
}

int16_t DBQzRequestEntry::CloseTwin(const VUUID& inUUID, sLONG8 inConnection)
{
	std::shared_ptr<Twin> twin;
	{
		std::lock_guard<std::mutex> lock(fMutex);
		auto found = fTwins.find(inUUID);
		if (found == fTwins.end() || found->second->fConnection != inConnection)
			return kDBQzReplyRefused;
		twin = found->second;
		// Out of the map first, so no later request can find the twin; then the twin's lock waits
		// for the one in progress before closing.
		fTwins.erase(found);
	}
	std::lock_guard<std::mutex> lock(twin->fMutex);
	Close(*twin);
	return 0;
}

int16_t DBQzRequestEntry::Execute(int16_t inCode, const DBQzRequester& inRequester, const uBYTE* inBody, size_t inLength, std::vector<uBYTE>& outReply, VError& outError)
{
	outError = VE_OK;
	// Cleared at the start and filled only on full success, so a refusal or an engine error leaves
	// the caller an empty reply, whatever a helper had written.
	outReply.clear();
	DBQzRequestReader body(inBody, inLength);
	VUUID uuid;
	if (!body.GetUUID(uuid))
		return kDBQzReplyRefused;
	// Opening and closing come before the lookup: the one has no twin yet, and the other must take
	// its twin out of the map. An unknown code is judged only after the lookup, so with an unknown
	// twin it gets the refusal, not -50.
	if (inCode == kDBQzRequestOpenTwin)
		return OpenTwin(uuid, inRequester, body);
	if (inCode == kDBQzRequestCloseTwin)
		return body.IsAtEnd() ? CloseTwin(uuid, inRequester.fConnection) : kDBQzReplyRefused;
	bool refused = false;
	std::shared_ptr<Twin> twin = FindTwin(uuid, inRequester.fConnection, refused);
	if (refused)
		return kDBQzReplyRefused;
	DBQzRequestWriter reply;
	int16_t status = 0;
	{
		std::lock_guard<std::mutex> lock(twin->fMutex);
		status = ExecuteInTwin(inCode, *twin, body, reply, outError);
	}
	if (status == 0 && outError == VE_OK)
		outReply = std::move(reply.GetData());
	return status;
}

int16_t DBQzRequestEntry::RunInTwin(const VUUID& inUUID, sLONG8 inConnection, const std::function<int16_t(CDBQzBaseContext&, VRefPtr<IRefCountable>&)>& inWork)
{
	bool refused = false;
	std::shared_ptr<Twin> twin = FindTwin(inUUID, inConnection, refused);
	if (refused || !twin)
		return kDBQzReplyRefused;
	std::lock_guard<std::mutex> lock(twin->fMutex);
	if (!twin->fBase)
		return kDBQzReplyRefused;
	// The twin's mutex is held during the call and is not recursive: inWork must not call Execute,
	// RunInTwin or a closing method for the same twin. The attachment is passed by reference, so
	// what inWork stores there is found by the next call.
	return inWork(*twin->fBase, twin->fAttachment);
}

int16_t DBQzRequestEntry::ExecuteInTwin(int16_t inCode, Twin& ioTwin, DBQzRequestReader& ioBody, DBQzRequestWriter& ioReply, VError& outError)
{
	CDBQzBaseContext& base = *ioTwin.fBase;
	// Handles the requests that name no table. The codes listed before the break go on to the
	// table number that follows in their bodies; other codes are turned away before anything more
	// is read.
	switch (inCode) {
		case kDBQzRequestStartTransaction:
		case kDBQzRequestValidateTransaction:
		case kDBQzRequestCancelTransaction:
			if (!ioBody.IsAtEnd())
				return kDBQzReplyRefused;
			outError = inCode == kDBQzRequestStartTransaction ? base.StartTransaction() : inCode == kDBQzRequestValidateTransaction ? base.ValidateTransaction() : base.CancelTransaction();
			// The level after the step, so a client that starts a transaction at level 1 would
			// read 2.
			ioReply.PutLong(base.GetTransactionLevel());
			return 0;
		case kDBQzRequestDefinition: {
			if (!ioBody.IsAtEnd())
				return kDBQzReplyRefused;
			VString message;
			VRefPtr<VValueBag> definition(fBase->RetainDefinition(message), false);
			std::vector<uBYTE> bytes;
			outError = definition ? EncodePropertyBag(definition.Get(), bytes) : VE_DBQZ_INVALID_FIELD_KIND;
			ioReply.PutBytes(bytes.data(), bytes.size());
			return 0;
		}
		case kDBQzRequestCountRecords:
		case kDBQzRequestLoadRecord:
		case kDBQzRequestLoadBatch:
		case kDBQzRequestSaveRecord:
		case kDBQzRequestDeleteRecord:
		case kDBQzRequestReleaseRecord:
		case kDBQzRequestSequenceNumber:
		case kDBQzRequestAllRecords:
		case kDBQzRequestQuery:
		case kDBQzRequestSort:
		case kDBQzRequestDistinctValues:
		case kDBQzRequestMaximum:
			break;
		default:
			return kUnknownRequest;
	}
	CDBQzTable* table = ReadTable(base, ioBody);
	if (!table)
		return kDBQzReplyRefused;
	switch (inCode) {
		case kDBQzRequestCountRecords: {
			if (!ioBody.IsAtEnd())
				return kDBQzReplyRefused;
			sLONG8 count = 0;
			outError = table->CountRecords(&base, &count);
			ioReply.PutLong8(count);
			return 0;
		}
		case kDBQzRequestLoadRecord: {
			sLONG number = 0;
			bool forWrite = false;
			if (!ioBody.GetLong(number) || !ioBody.GetBool(forWrite) || !ioBody.IsAtEnd() || !IsRecordNumber(number))
				return kDBQzReplyRefused;
			outError = Load(base, ioTwin.fHeld, *table, number, forWrite, ioReply);
			return 0;
		}
		case kDBQzRequestLoadBatch:
			return LoadBatch(base, ioTwin.fHeld, *table, ioBody, ioReply, outError);
		case kDBQzRequestSaveRecord:
			return Save(base, ioTwin.fHeld, *table, ioBody, ioReply, outError);
		case kDBQzRequestDeleteRecord:
		case kDBQzRequestReleaseRecord: {
			sLONG number = 0;
			if (!ioBody.GetLong(number) || !ioBody.IsAtEnd() || !IsRecordNumber(number))
				return kDBQzReplyRefused;
			VRefPtr<CDBQzRecord> held;
			// Taken out of the held records for both codes, so neither a released nor a deleted
			// record is later answered from there by Load. The local pointer keeps the object
			// alive for the step below.
			if (auto found = ioTwin.fHeld.find({ table->GetNumber(), number }); found != ioTwin.fHeld.end()) {
				held = found->second;
				ioTwin.fHeld.erase(found);
			}
			if (inCode == kDBQzRequestReleaseRecord) {
				// Releasing a record the twin does not hold succeeds and does nothing.
				if (held)
					held->Unlock();
				return 0;
			}
			// A held record is deleted through its own object, which has the lock; another goes by
			// number.
			outError = held ? table->DeleteRecord(held.Get()) : table->DeleteRecordByNumber(&base, number);
			return 0;
		}
		case kDBQzRequestSequenceNumber: {
			if (!ioBody.IsAtEnd())
				return kDBQzReplyRefused;
			// The draw of a record made for it and never saved: the number is the client's.
			ErrorOr<VRefPtr<CDBQzRecord>> made = table->NewRecord(&base);
			if (!made)
				outError = made.GetError();
			else
				ioReply.PutLong8(made.GetValue()->GetSequenceNumber());
			return 0;
		}
		case kDBQzRequestAllRecords: {
			if (!ioBody.IsAtEnd())
				return kDBQzReplyRefused;
			ErrorOr<VRefPtr<CDBQzSelection>> all = table->SelectAllRecords(&base);
			if (!all)
				outError = all.GetError();
			else
				WriteSelectionNumbers(all.GetValue()->GetRecordNumbers(), ioReply);
			return 0;
		}
		case kDBQzRequestQuery:
			return Query(base, *table, ioBody, ioReply, outError);
		case kDBQzRequestSort:
			return Sort(base, *table, ioBody, ioReply, outError);
		case kDBQzRequestDistinctValues:
		case kDBQzRequestMaximum:
			return Aggregate(inCode, base, *table, ioBody, ioReply, outError);
		default:
			return kUnknownRequest;
	}
}
