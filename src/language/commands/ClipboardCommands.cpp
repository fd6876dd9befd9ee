// The clipboard from the language: data of any kind (403, 401, 400, 402) and text (523, 524)
// on the public scrap, which is the display's clipboard when windows show on one.

#include "language/commands/CommandBodies.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"

#include "platform/base/VMemoryBuffer.h"
#include "platform/panes/VScrap.h"

#include <vector>

using namespace ulmo;

namespace {

// 400's answer for a kind the scrap does not hold.
constexpr int32_t kNoScrapData = -102;

VScrap& CommandScrap() { return VScrap::GetPublicScrap(); }

// 403: kind; BLOB. An empty BLOB changes nothing (OK 0); a kind already there starts a new
// item, the scrap emptied first.
void AppendDataToScrap(CommandCallBlock& ioBlock)
{
	VString kind;
	VMemoryBuffer<> bytes;
	if (!GetParamString(ioBlock, 1, kind) || !GetParamBlobToBuffer(ioBlock, 2, bytes) || HasPendingLanguageError(ioBlock))
		return;
	if (bytes.GetDataSize() == 0 || kind.IsEmpty()) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VScrap& scrap = CommandScrap();
	if (scrap.IsKindAvailable(kind))
		scrap.ClearAllData();
	const auto* first = static_cast<const uint8_t*>(bytes.GetDataPtr());
	scrap.PutData(kind, std::vector<uint8_t>(first, first + bytes.GetDataSize()));
	SetSuccessFlag(ioBlock, 1);
}

// 401: kind; BLOB (out), empty when the kind is missing; OK 1 when a byte was read.
void GetScrapDataIntoBlob(CommandCallBlock& ioBlock)
{
	VString kind;
	if (!GetParamString(ioBlock, 1, kind))
		return;
	std::vector<uint8_t> bytes;
	(void)CommandScrap().GetData(kind, bytes);
	if (!SetParamBlobBytes(ioBlock, 2, bytes.data(), int32_t(bytes.size())))
		return;
	SetSuccessFlag(ioBlock, bytes.empty() ? 0 : 1);
}

// 400: the size of the kind's data, -102 when it is missing.
void GetScrapDataSize(CommandCallBlock& ioBlock)
{
	VString kind;
	std::vector<uint8_t> bytes;
	if (!GetParamString(ioBlock, 1, kind) || !CommandScrap().GetData(kind, bytes)) {
		SetResultLong(ioBlock, kNoScrapData);
		return;
	}
	SetResultLong(ioBlock, int32_t(bytes.size()));
}

// 402
void ClearScrap(CommandCallBlock& ioBlock)
{
	CommandScrap().ClearAllData();
	SetSuccessFlag(ioBlock, 1);
}

// 523: the text alone on the scrap.
void SetTextToScrap(CommandCallBlock& ioBlock)
{
	VString text;
	if (!GetParamString(ioBlock, 1, text))
		return;
	VScrap& scrap = CommandScrap();
	scrap.ClearAllData();
	scrap.SetText(text);
	SetSuccessFlag(ioBlock, 1);
}

// 524: the scrap's text (empty without one); OK tells whether there was one.
void GetTextFromScrap(CommandCallBlock& ioBlock)
{
	VString text;
	const bool found = CommandScrap().GetText(text);
	SetResultString(ioBlock, found ? text : VString());
	SetSuccessFlag(ioBlock, found ? 1 : 0);
}

const CommandRow kClipboardRows[] = {
	{ 400, &GetScrapDataSize, kCommandSideEffectFree },
	{ 401, &GetScrapDataIntoBlob, 0 },
	{ 402, &ClearScrap, 0 },
	{ 403, &AppendDataToScrap, 0 },
	{ 523, &SetTextToScrap, 0 },
	{ 524, &GetTextFromScrap, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(ClipboardCommands, kClipboardRows);
