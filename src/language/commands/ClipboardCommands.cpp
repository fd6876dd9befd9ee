// The clipboard from the language: data of any kind (403, 401, 400, 402, 958), text (523,
// 524), pictures (521, 522) and file paths (975, 976) on the public scrap, which is the
// display's clipboard when windows show on one; and the edit actions of the focused object
// (1366).

#include "language/commands/CommandBodies.h"
#include "language/commands/SystemCommands.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/DesignationParameters.h"
#include "language/registry/FileParameters.h"
#include "language/registry/CommandRows.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "runtime/ProcessNumbers.h"
#include "runtime/windows/WindowLayer.h"

#include "platform/base/VMemoryBuffer.h"
#include "platform/paint/VPicture.h"
#include "platform/panes/VScrap.h"

#include <algorithm>
#include <climits>
#include <vector>

using namespace ulmo;

namespace {

// 400's answer for a kind the scrap does not hold.
constexpr int32_t kNoScrapData = -102;
// 400's name for a picture of any format.
constexpr const char* kAnyPictureKind = "QPCT";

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

// 400: the size of the kind's data, -102 when it is missing; "QPCT" answers 1 for a picture
// of any format.
void GetScrapDataSize(CommandCallBlock& ioBlock)
{
	VString kind;
	if (!GetParamString(ioBlock, 1, kind)) {
		SetResultLong(ioBlock, kNoScrapData);
		return;
	}
	const VScrap& scrap = CommandScrap();
	if (kind == kAnyPictureKind) {
		SetResultLong(ioBlock, scrap.IsPictureAvailable() ? 1 : kNoScrapData);
		return;
	}
	const sLONG8 size = scrap.GetDataSize(kind);
	SetResultLong(ioBlock, size < 0 ? kNoScrapData : int32_t(std::min<sLONG8>(size, INT32_MAX)));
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

// 958: the kinds (two or three text arrays: the scrap's names, the display's types, names to
// show), one row a kind.
void GetScrapKinds(CommandCallBlock& ioBlock)
{
	const VScrapKindLists lists = CommandScrap().GetAvailableKinds();
	if (!SetParamTextArray(ioBlock, 1, lists.fKinds) || !SetParamTextArray(ioBlock, 2, lists.fTypes)
		|| (ioBlock.count >= 3 && !SetParamTextArray(ioBlock, 3, lists.fNames))) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	SetSuccessFlag(ioBlock, 1);
}

// 521: the picture alone on the scrap; OK 0 for an empty picture or one that cannot be
// encoded.
void SetPictureToScrap(CommandCallBlock& ioBlock)
{
	VPicture picture;
	if (!GetParamPicture(ioBlock, 1, picture) || HasPendingLanguageError(ioBlock))
		return;
	VScrap& scrap = CommandScrap();
	if (picture.IsEmpty()) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	scrap.ClearAllData();
	SetSuccessFlag(ioBlock, scrap.PutPicture(picture) ? 1 : 0);
}

// 522: the scrap's picture, or an empty one and OK 0.
void GetPictureFromScrap(CommandCallBlock& ioBlock)
{
	VPicture picture;
	const bool found = CommandScrap().GetPicture(picture);
	if (!SetParamPicture(ioBlock, 1, picture))
		return;
	SetSuccessFlag(ioBlock, found ? 1 : 0);
}

// 975: a document path (relative to the database folder) alone on the scrap, or with "*"
// added to the paths there.
void SetFileToScrap(CommandCallBlock& ioBlock)
{
	VString text;
	VFilePath path;
	if (!GetParamString(ioBlock, 1, text) || HasPendingLanguageError(ioBlock))
		return;
	if (!ResolvePathText(ioBlock, text, path, false)) {
		SetSuccessFlag(ioBlock, 0);
		return;
	}
	VScrap& scrap = CommandScrap();
	if (!IsParamStar(ioBlock, 2) || !scrap.IsKindAvailable(VString(kScrapFileURLKind)))
		scrap.ClearAllData();
	scrap.PutFilePath(path.GetPath());
	SetSuccessFlag(ioBlock, 1);
}

// 976: the full path of the N-th file (from 1), or "" and OK 0.
void GetFileFromScrap(CommandCallBlock& ioBlock)
{
	const int32_t index = GetParamLong(ioBlock, 1);
	if (HasPendingLanguageError(ioBlock))
		return;
	const std::vector<VString> paths = index > 0 ? CommandScrap().GetFilePaths() : std::vector<VString>();
	const bool found = index > 0 && size_t(index) <= paths.size();
	SetResultString(ioBlock, found ? paths[size_t(index - 1)] : VString());
	SetSuccessFlag(ioBlock, found ? 1 : 0);
}

// 1366: an edit action by the focused object of the front window, when that is the caller's.
void CallFocusAction(CommandCallBlock& ioBlock)
{
	VString action;
	if (!GetParamString(ioBlock, 1, action))
		return;
	VWindow* front = GetActiveManagedWindow();
	const bool done = front && GetWindowProcess(front) == CurrentProcessNumber.load() && FrameEntryContextsSlot().Get().RunFocusedEditAction(front, action);
	SetResultBoolean(ioBlock, done);
}

const CommandRow kClipboardRows[] = {
	{ 400, &GetScrapDataSize, kCommandSideEffectFree },
	{ 401, &GetScrapDataIntoBlob, 0 },
	{ 402, &ClearScrap, 0 },
	{ 403, &AppendDataToScrap, 0 },
	{ 523, &SetTextToScrap, 0 },
	{ 524, &GetTextFromScrap, 0 },
	{ 521, &SetPictureToScrap, 0 },
	{ 522, &GetPictureFromScrap, 0 },
	{ 958, &GetScrapKinds, 0 },
	{ 975, &SetFileToScrap, 0 },
	{ 976, &GetFileFromScrap, 0 },
	{ 1366, &CallFocusAction, 0 },
};

} // namespace

QZ_REGISTER_COMMAND_ROWS(ClipboardCommands, kClipboardRows);
