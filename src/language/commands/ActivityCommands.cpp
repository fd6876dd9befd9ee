// The long operations under way in the application (1277): every progress indicator's
// operation with its id, message, start time and duration, as records or as parallel arrays,
// with their details on request. A final "*" asks for a server's operations; a stand-alone
// application has no server, and reports its own.

#include "language/commands/CommandBodies.h"
#include "language/commands/TextCommandBodies.h"
#include "language/datasources/VDataSource.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/values/VDataSource_array_link.h"
#include "runtime/errors/LanguageErrors.h"
#include "values/LanguageValue.h"

#include "platform/base/VJSONArray.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VProgressManager.h"
#include "platform/base/VTime.h"

#include <memory>
#include <vector>

using namespace ulmo;

namespace {

VString UUIDText(const VUUID& inID)
{
	VString text;
	inID.GetString(text);
	return text;
}

// The local time the operation started: now less its duration.
VString StartTimeText(const VProgressOperationInfo& inOperation)
{
	VTime start = VTime::Now();
	// The start is worked out from the clock at each call, so two calls for the same operation may
	// differ slightly.
	start.AddMilliseconds(-inOperation.fDurationMilliseconds);
	VString text;
	start.GetStringLocalTime(text);
	return text;
}

// One level's record: its id, message, start time and duration, and its progress.
VJSONObject* MakeLevelRecord(const VProgressOperationInfo& inOperation, const VProgressIndicatorInfo& inLevel)
{
	// The caller owns the returned object; the callers here hand it to a VRefPtr created with
	// false, or pass it on to their own caller.
	VJSONObject* record = new VJSONObject;
	// The id, start time and duration belong to the whole operation and repeat in every level's
	// record. The message, value, maximum and interruptible flag are the level's own.
	record->SetPropertyAsString(VString("uuid"), UUIDText(inOperation.fID));
	record->SetPropertyAsString(VString("message"), inLevel.fMessage);
	record->SetPropertyAsString(VString("startTime"), StartTimeText(inOperation));
	record->SetProperty(VString("duration"), VJSONValue(Real(inOperation.fDurationMilliseconds)));
	record->SetProperty(VString("value"), VJSONValue(Real(inLevel.fValue)));
	record->SetProperty(VString("max"), VJSONValue(Real(inLevel.fMax)));
	record->SetProperty(VString("interruptible"), VJSONValue(inLevel.fCanInterrupt));
	return record;
}

VJSONArray* MakeSubOperations(const VProgressOperationInfo& inOperation)
{
	VJSONArray* subOperations = new VJSONArray;
	// Level 0 is the operation itself, so sub-operations start at 1. An operation with a single
	// level gives an empty array.
	for (sLONG level = 1; level < inOperation.fSession.GetInfoCount(); ++level) {
		VRefPtr<VJSONObject> record(MakeLevelRecord(inOperation, *inOperation.fSession.GetInfo(level)), false);
		subOperations->Push(VJSONValue(record.Get()));
	}
	return subOperations;
}

// The operation's record; "subOperations" only when it has some.
VJSONObject* MakeOperationRecord(const VProgressOperationInfo& inOperation)
{
	// Level 0 must exist, since its pointer is used without a test.
	VJSONObject* record = MakeLevelRecord(inOperation, *inOperation.fSession.GetInfo(0));
	if (inOperation.fSession.GetInfoCount() > 1) {
		VRefPtr<VJSONArray> subOperations(MakeSubOperations(inOperation), false);
		record->SetProperty(VString("subOperations"), VJSONValue(subOperations.Get()));
	}
	return record;
}

// The details: what the operation collected (nothing here) and its sub-operations, always.
VJSONObject* MakeDetailsRecord(const VProgressOperationInfo& inOperation)
{
	VJSONObject* record = new VJSONObject;
	VRefPtr<VJSONArray> subOperations(MakeSubOperations(inOperation), false);
	record->SetProperty(VString("subOperations"), VJSONValue(subOperations.Get()));
	return record;
}

// The array of parameter N emptied and of the kind; null (54 raised) when it cannot be.
std::unique_ptr<VDataSource_array_link> OpenArray(CommandCallBlock& ioBlock, int32_t inNumber, uBYTE inKind, std::vector<VRefPtr<VDataSource>>& ioSources)
{
	VRefPtr<VDataSource> source(GetParamDataSource(ioBlock, inNumber, false), false);
	if (!source) {
		RaiseCommandError(kErrorWrongKind, ioBlock);
		return nullptr;
	}
	auto array = std::make_unique<VDataSource_array_link>(source.Get(), &ioBlock);
	// The link is built on a plain pointer, so the source is also stored in the caller's list,
	// which must outlive the array.
	ioSources.push_back(source);
	// Resizing to 0 with the kind both empties the array and checks that it can hold that kind.
	if (!array->ResizeChecked(0, inKind)) {
		RaiseCommandError(kErrorWrongKind, ioBlock);
		return nullptr;
	}
	return array;
}

void LongOperationsGet(CommandCallBlock& ioBlock)
{
	int32_t count = ioBlock.count;
	// A final star is dropped from the count and otherwise has no effect, so one array and a star
	// is handled like one array.
	if (count > 0 && IsStarParam(ioBlock, count))
		--count;
	if (count != 1 && count != 4 && count != 5) {
		RaiseCommandError(kErrorInvalidExpression, ioBlock);
		return;
	}
	// The list is taken once, before any array is opened, so all arrays describe the same set of
	// operations.
	const std::vector<VProgressOperationInfo> operations = VProgressManager::Get().GetAllProgressInfo();
	// Declared before the arrays so that it is destroyed after them, while they may still refer to
	// the sources.
	std::vector<VRefPtr<VDataSource>> sources;
	if (count == 1) {
		std::unique_ptr<VDataSource_array_link> records = OpenArray(ioBlock, 1, lkObjectArray, sources);
		if (!records)
			return;
		for (const VProgressOperationInfo& operation : operations) {
			VRefPtr<VJSONObject> record(MakeOperationRecord(operation), false);
			// Zero means the value was stored. On a refusal the records already added stay in the
			// array.
			if (records->AppendObject(record.Get()) != 0) {
				RaiseCommandError(kErrorWrongKind, ioBlock);
				return;
			}
		}
		return;
	}
	// Each array is opened only if the one before it was, so a failure raises a single error.
	// Arrays opened before the failure have already been emptied.
	std::unique_ptr<VDataSource_array_link> ids = OpenArray(ioBlock, 1, lkUnicodeTextArray, sources);
	std::unique_ptr<VDataSource_array_link> starts = ids ? OpenArray(ioBlock, 2, lkUnicodeTextArray, sources) : nullptr;
	std::unique_ptr<VDataSource_array_link> durations = starts ? OpenArray(ioBlock, 3, lkLongArray, sources) : nullptr;
	std::unique_ptr<VDataSource_array_link> messages = durations ? OpenArray(ioBlock, 4, lkUnicodeTextArray, sources) : nullptr;
	std::unique_ptr<VDataSource_array_link> details = messages && count == 5 ? OpenArray(ioBlock, 5, lkObjectArray, sources) : nullptr;
	// The chain makes a valid messages array proof that ids, starts and durations are valid too.
	// The details array is required only when five parameters were given.
	if (!messages || (count == 5 && !details))
		return;
	for (const VProgressOperationInfo& operation : operations) {
		const VProgressIndicatorInfo& main = *operation.fSession.GetInfo(0);
		// Entry N of every array describes the same operation. The chain stops at the first value
		// refused, and the command then ends with an error.
		bool stored = durations->AppendNumber(int32_t(VDuration(operation.fDurationMilliseconds).GetLong())) == 0 && messages->AppendString(main.fMessage) == 0
			&& starts->AppendString(StartTimeText(operation)) == 0 && ids->AppendString(UUIDText(operation.fID)) == 0;
		// The details array is null in the form with four arrays, so this step is left out there.
		if (stored && details) {
			VRefPtr<VJSONObject> record(MakeDetailsRecord(operation), false);
			stored = details->AppendObject(record.Get()) == 0;
		}
		if (!stored) {
			RaiseCommandError(kErrorWrongKind, ioBlock);
			return;
		}
	}
}

const CommandRow kActivityRows[] = {
	{ 1277, &LongOperationsGet, kCommandPreemptive },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(ActivityCommands, kActivityRows);
