/*
 * Turns each data operation into one request to the server's engine and one parsed reply. An
 * operation builds a Request, whose body already starts with the base's UUID, appends its
 * arguments in the order the request's form sets, sends it and reads the reply, which must end
 * exactly at its last byte. A failed exchange returns its error as it came; a reply that doesn't
 * parse gives kMalformedReply. fHolds counts the locks the twin keeps for this base, and
 * DBQzRemoteReadAhead serves a selection record by record from batches.
 */
#include "platform/engine/remote/CDBQzRemoteBase.h"

#include "platform/base/VValueBag.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/DBQzBagCoding.h"
#include "platform/engine/remote/DBQzRequestCoding.h"

#include <algorithm>
#include <limits>

using namespace ulmo;

namespace {

// Sets no limit of its own: GetCount still refuses a count whose items couldn't fit in the bytes
// left of the reply.
constexpr sLONG kAnyCount = std::numeric_limits<sLONG>::max();

// A record image as the server's entry writes it.
bool ReadRecordImage(DBQzRequestReader& ioReply, DBQzRemoteRecord& outRecord)
{
	uBYTE state = 0;
	if (!ioReply.GetLong(outRecord.fNumber) || !ioReply.GetByte(state) || state > kDBQzLockedByOther)
		return false;
	outRecord.fState = DBQzRemoteLockState(state);
	// The caller may pass a record it used before, so names of an earlier locker are emptied; the
	// reply carries the three texts only in the locked-by-other state.
	outRecord.fLockerUser.Clear();
	outRecord.fLockerMachine.Clear();
	outRecord.fLockerTask.Clear();
	if (outRecord.fState == kDBQzLockedByOther && !(ioReply.GetText(outRecord.fLockerUser) && ioReply.GetText(outRecord.fLockerMachine) && ioReply.GetText(outRecord.fLockerTask)))
		return false;
	sLONG count = 0;
	// The smallest field takes its number and the smallest value, so an impossible count fails
	// here, before the loop.
	if (!ioReply.GetCount(count, sizeof(sLONG) + kDBQzSmallestValueBytes, kAnyCount))
		return false;
	outRecord.fValues.clear();
	for (sLONG i = 0; i < count; ++i) {
		sLONG field = 0;
		if (!ioReply.GetLong(field))
			return false;
		std::unique_ptr<VValueSingle> value = ioReply.GetValue();
		if (!value)
			return false;
		outRecord.fValues[field] = std::move(value);
	}
	return true;
}

// A reply the server should not have sent.
constexpr VError kMalformedReply = VE_DBQZ_BAD_SET_DATA;

} // namespace

const VValueSingle* DBQzRemoteRecord::GetValue(sLONG inField) const
{
	auto found = fValues.find(inField);
	return found == fValues.end() ? nullptr : found->second.get();
}

// One exchange: the twin's UUID leads the body.
class CDBQzRemoteBase::Request {
public:
	Request(CDBQzRemoteBase& inBase, int16_t inCode)
		: fBase(inBase)
		, fCode(inCode)
	{
		fBody.PutUUID(inBase.fUUID);
	}
	DBQzRequestWriter& Body() { return fBody; }
	VError Send()
	{
		return fBase.fNetwork.SendEngineRequest(fCode, fBody.GetData(), fReply);
	}
	// The reader walks fReply in place, so the Request must outlive it.
	DBQzRequestReader Reply() const { return DBQzRequestReader(fReply); }

private:
	CDBQzRemoteBase& fBase;
	int16_t fCode;
	DBQzRequestWriter fBody;
	std::vector<uBYTE> fReply;
};

CDBQzRemoteBase::CDBQzRemoteBase(DBQzNetworkManager& inNetwork, const VString& inTaskName)
	: fNetwork(inNetwork)
	, fTaskName(inTaskName)
	, fUUID(VUUID::Generate())
{}

CDBQzRemoteBase::~CDBQzRemoteBase()
{
	if (fOpen)
		(void)Close();
}

VError CDBQzRemoteBase::Open()
{
	Request request(*this, kDBQzRequestOpenTwin);
	request.Body().PutText(fTaskName);
	VError error = request.Send();
	// A failed Open leaves fOpen false, so the destructor then sends no close.
	fOpen = error == VE_OK;
	return error;
}

VError CDBQzRemoteBase::Close()
{
	// Cleared before the request, so that the destructor doesn't send a second close even when
	// this one fails.
	fOpen = false;
	fHolds.clear(); // the twin's end gives back its locks
	Request request(*this, kDBQzRequestCloseTwin);
	return request.Send();
}

VValueBag* CDBQzRemoteBase::RetainDefinition(VError& outError)
{
	Request request(*this, kDBQzRequestDefinition);
	if ((outError = request.Send()) != VE_OK)
		return nullptr;
	DBQzRequestReader reply = request.Reply();
	std::vector<uBYTE> bytes;
	// The bag is decoded only when the byte block is the whole reply; a null bag becomes the
	// malformed reply error.
	VValueBag* definition = reply.GetBytes(bytes) && reply.IsAtEnd() ? DecodePropertyBag(bytes) : nullptr;
	outError = definition ? VE_OK : kMalformedReply;
	return definition;
}

VError CDBQzRemoteBase::CountRecords(sLONG inTable, sLONG8& outCount)
{
	Request request(*this, kDBQzRequestCountRecords);
	request.Body().PutLong(inTable);
	VError error = request.Send();
	if (error != VE_OK)
		return error;
	DBQzRequestReader reply = request.Reply();
	return reply.GetLong8(outCount) && reply.IsAtEnd() ? VE_OK : kMalformedReply;
}

VError CDBQzRemoteBase::LoadRecord(sLONG inTable, sLONG inNumber, bool inForWrite, DBQzRemoteRecord& outRecord)
{
	Request request(*this, kDBQzRequestLoadRecord);
	request.Body().PutLong(inTable);
	request.Body().PutLong(inNumber);
	request.Body().PutByte(inForWrite ? 1 : 0);
	VError error = request.Send();
	if (error != VE_OK)
		return error;
	DBQzRequestReader reply = request.Reply();
	if (!ReadRecordImage(reply, outRecord) || !reply.IsAtEnd())
		return kMalformedReply;
	// The hold follows the state the server reports, not inForWrite: a record locked by another
	// still gives VE_OK, with no hold, so callers must look at fState. Two loads for write of one
	// record count two holds.
	if (outRecord.fState == kDBQzHeld)
		NoteHold(inTable, inNumber);
	return VE_OK;
}

VError CDBQzRemoteBase::LoadBatch(sLONG inTable, const std::vector<sLONG>& inNumbers, std::vector<DBQzRemoteRecord>& outRecords)
{
	outRecords.clear();
	if (inNumbers.size() > size_t(kDBQzBatchMaximum))
		return VE_DBQZ_INVALID_ARGUMENT;
	Request request(*this, kDBQzRequestLoadBatch);
	request.Body().PutLong(inTable);
	WriteSelectionNumbers(inNumbers, request.Body());
	VError error = request.Send();
	if (error != VE_OK)
		return error;
	DBQzRequestReader reply = request.Reply();
	sLONG count = 0;
	// The smallest image is 9 bytes: number 4, lock state 1, value count 4. The count must also
	// equal the one asked for, because GetRecord finds a record in the batch by its position.
	if (!reply.GetCount(count, sizeof(sLONG) + 1 + sizeof(sLONG), kDBQzBatchMaximum) || size_t(count) != inNumbers.size())
		return kMalformedReply;
	outRecords.resize(size_t(count));
	for (DBQzRemoteRecord& record : outRecords) {
		if (!ReadRecordImage(reply, record))
			return kMalformedReply;
	}
	return reply.IsAtEnd() ? VE_OK : kMalformedReply;
}

VError CDBQzRemoteBase::SaveRecord(sLONG inTable, sLONG inNumber, const std::vector<std::pair<sLONG, const VValueSingle*>>& inValues, sLONG& outNumber, DBQzRemoteRecord* outHeld)
{
	Request request(*this, kDBQzRequestSaveRecord);
	request.Body().PutLong(inTable);
	request.Body().PutLong(inNumber);
	request.Body().PutLong(sLONG(inValues.size()));
	for (const auto& [field, value] : inValues) {
		request.Body().PutLong(field);
		// A null pointer or a kind without a travelling form stops the save before Send, so the
		// server sees nothing of it.
		if (!value || !request.Body().PutValue(*value))
			return VE_DBQZ_FIELD_WRONG_KIND;
	}
	// Without outHeld the body ends at the last value and the reply carries only the number.
	if (outHeld)
		request.Body().PutByte(1);
	VError error = request.Send();
	if (error != VE_OK)
		return error;
	DBQzRequestReader reply = request.Reply();
	if (!reply.GetLong(outNumber) || (outHeld && !ReadRecordImage(reply, *outHeld)) || !reply.IsAtEnd())
		return kMalformedReply;
	// A save adds a hold only when there was none: a record loaded for write once and then saved
	// with outHeld stays at 1 and needs one ReleaseRecord, while a new record goes from none to 1.
	// The key uses outNumber, since a new record gets its number from the reply.
	if (outHeld && fHolds.find({ inTable, outNumber }) == fHolds.end())
		NoteHold(inTable, outNumber);
	return VE_OK;
}

VError CDBQzRemoteBase::DeleteRecord(sLONG inTable, sLONG inNumber)
{
	Request request(*this, kDBQzRequestDeleteRecord);
	request.Body().PutLong(inTable);
	request.Body().PutLong(inNumber);
	// On success the whole entry goes, whatever its count, so a later ReleaseRecord of this record
	// sends no request.
	VError error = request.Send();
	// A deleted record is held no more; one that stays keeps its holds.
	if (error == VE_OK)
		fHolds.erase({ inTable, inNumber });
	return error;
}

VError CDBQzRemoteBase::ReleaseRecord(sLONG inTable, sLONG inNumber)
{
	// The twin holds only what this base took (a deleted record no more).
	auto held = fHolds.find({ inTable, inNumber });
	if (held == fHolds.end())
		return VE_OK;
	// With two holds the first release only lowers the count to 1; the second brings it to 0,
	// removes the entry and sends the request.
	if (--held->second > 0)
		return VE_OK;
	fHolds.erase(held);
	Request request(*this, kDBQzRequestReleaseRecord);
	request.Body().PutLong(inTable);
	request.Body().PutLong(inNumber);
	return request.Send();
}

VError CDBQzRemoteBase::DrawSequenceNumber(sLONG inTable, sLONG8& outNumber)
{
	Request request(*this, kDBQzRequestSequenceNumber);
	request.Body().PutLong(inTable);
	VError error = request.Send();
	if (error != VE_OK)
		return error;
	DBQzRequestReader reply = request.Reply();
	// Zero or a negative number is taken as a malformed reply.
	return reply.GetLong8(outNumber) && reply.IsAtEnd() && outNumber > 0 ? VE_OK : kMalformedReply;
}

namespace {

VError ReadSelectionReply(DBQzRequestReader inReply, std::vector<sLONG>& outNumbers)
{
	return ReadSelectionNumbers(inReply, kAnyCount, outNumbers) && inReply.IsAtEnd() ? VE_OK : kMalformedReply;
}

} // namespace

VError CDBQzRemoteBase::AllRecords(sLONG inTable, std::vector<sLONG>& outNumbers)
{
	Request request(*this, kDBQzRequestAllRecords);
	request.Body().PutLong(inTable);
	VError error = request.Send();
	return error != VE_OK ? error : ReadSelectionReply(request.Reply(), outNumbers);
}

VError CDBQzRemoteBase::Query(sLONG inTable, const std::vector<DBQzRemoteCriterion>& inCriteria, std::vector<sLONG>& outNumbers, bool inLanguageComparisons)
{
	Request request(*this, kDBQzRequestQuery);
	request.Body().PutLong(inTable);
	request.Body().PutLong(sLONG(inCriteria.size()));
	for (const DBQzRemoteCriterion& criterion : inCriteria) {
		// The conjunction is sent for the first criterion too, so that each one has the same four
		// parts.
		request.Body().PutLong(criterion.fConjunction);
		request.Body().PutLong(criterion.fField);
		request.Body().PutLong(criterion.fComparison);
		if (!criterion.fValue || !request.Body().PutValue(*criterion.fValue))
			return VE_DBQZ_FIELD_WRONG_KIND;
	}
	request.Body().PutByte(inLanguageComparisons ? 1 : 0);
	VError error = request.Send();
	return error != VE_OK ? error : ReadSelectionReply(request.Reply(), outNumbers);
}

VError CDBQzRemoteBase::Sort(sLONG inTable, const std::vector<sLONG>& inNumbers, const std::vector<DBQzSortField>& inKeys, std::vector<sLONG>& outNumbers)
{
	Request request(*this, kDBQzRequestSort);
	request.Body().PutLong(inTable);
	WriteSelectionNumbers(inNumbers, request.Body());
	request.Body().PutLong(sLONG(inKeys.size()));
	for (const DBQzSortField& key : inKeys) {
		request.Body().PutLong(key.fField);
		request.Body().PutByte(key.fAscending ? 1 : 0);
	}
	VError error = request.Send();
	return error != VE_OK ? error : ReadSelectionReply(request.Reply(), outNumbers);
}

// Writes the arguments DistinctValues and Maximum share; the caller keeps the Request, since the
// reply to parse stays inside it.
VError CDBQzRemoteBase::SendOverSelection(Request& ioRequest, sLONG inTable, const std::vector<sLONG>& inNumbers, sLONG inField)
{
	ioRequest.Body().PutLong(inTable);
	WriteSelectionNumbers(inNumbers, ioRequest.Body());
	ioRequest.Body().PutLong(inField);
	return ioRequest.Send();
}

VError CDBQzRemoteBase::DistinctValues(sLONG inTable, const std::vector<sLONG>& inNumbers, sLONG inField, std::vector<sLONG8>& outValues)
{
	outValues.clear();
	Request request(*this, kDBQzRequestDistinctValues);
	VError error = SendOverSelection(request, inTable, inNumbers, inField);
	if (error != VE_OK)
		return error;
	DBQzRequestReader reply = request.Reply();
	sLONG count = 0;
	// Each value takes 8 bytes, so 24 bytes after the count allow at most 3 values, and the vector
	// is sized only after that check.
	if (!reply.GetCount(count, sizeof(sLONG8), kAnyCount))
		return kMalformedReply;
	outValues.assign(size_t(count), 0);
	for (sLONG8& value : outValues) {
		if (!reply.GetLong8(value))
			return kMalformedReply;
	}
	return reply.IsAtEnd() ? VE_OK : kMalformedReply;
}

VError CDBQzRemoteBase::Maximum(sLONG inTable, const std::vector<sLONG>& inNumbers, sLONG inField, sLONG8& outMaximum, bool& outFound)
{
	outFound = false;
	Request request(*this, kDBQzRequestMaximum);
	VError error = SendOverSelection(request, inTable, inNumbers, inField);
	if (error != VE_OK)
		return error;
	DBQzRequestReader reply = request.Reply();
	// When the flag is 0 no number follows, and outMaximum keeps the value it had.
	if (!reply.GetBool(outFound) || (outFound && !reply.GetLong8(outMaximum)))
		return kMalformedReply;
	return reply.IsAtEnd() ? VE_OK : kMalformedReply;
}

VError CDBQzRemoteBase::Transaction(int16_t inCode, sLONG* outLevel)
{
	Request request(*this, inCode);
	VError error = request.Send();
	if (error != VE_OK)
		return error;
	sLONG level = 0;
	DBQzRequestReader reply = request.Reply();
	// The level is read even when the caller passed no outLevel, so a malformed reply is reported
	// either way.
	if (!reply.GetLong(level) || !reply.IsAtEnd())
		return kMalformedReply;
	if (outLevel)
		*outLevel = level;
	return VE_OK;
}

VError CDBQzRemoteBase::StartTransaction(sLONG* outLevel)
{
	return Transaction(kDBQzRequestStartTransaction, outLevel);
}

VError CDBQzRemoteBase::ValidateTransaction(sLONG* outLevel)
{
	return Transaction(kDBQzRequestValidateTransaction, outLevel);
}

VError CDBQzRemoteBase::CancelTransaction(sLONG* outLevel)
{
	return Transaction(kDBQzRequestCancelTransaction, outLevel);
}

DBQzRemoteReadAhead::DBQzRemoteReadAhead(CDBQzRemoteBase& inBase, sLONG inTable, std::vector<sLONG> inNumbers)
	: fBase(inBase)
	, fTable(inTable)
	, fNumbers(std::move(inNumbers))
{}

const DBQzRemoteRecord* DBQzRemoteReadAhead::GetRecord(sLONG inPosition, VError& outError)
{
	outError = VE_OK;
	if (inPosition < 0 || inPosition >= GetCount()) {
		outError = VE_DBQZ_INVALID_ARGUMENT;
		return nullptr;
	}
	// fBatch covers the positions from fFirst on, and fFirst is -1 while no batch is usable. In a
	// forward walk of 300 records, positions 0, 128 and 256 each start a batch, of 128, 128 and 44
	// records; a step back before fFirst loads a new batch from that position.
	if (fFirst < 0 || inPosition < fFirst || inPosition >= fFirst + sLONG(fBatch.size())) {
		sLONG last = std::min(GetCount(), inPosition + kDBQzBatchMaximum);
		std::vector<sLONG> numbers(fNumbers.begin() + inPosition, fNumbers.begin() + last);
		++fRequests;
		// A failing LoadBatch leaves fBatch empty or partly filled; with fFirst at -1 the next
		// call asks again instead of serving those records.
		fFirst = -1;
		outError = fBase.LoadBatch(fTable, numbers, fBatch);
		if (outError != VE_OK)
			return nullptr;
		fFirst = inPosition;
	}
	return &fBatch[size_t(inPosition - fFirst)];
}
