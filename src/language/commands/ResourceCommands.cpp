// Typed resources of Mac-style resource files from the language (496 to 517): the files
// themselves, string lists, strings, texts, pictures, raw bytes, names and attribute bits.
// Every access goes through the database's resource chain; a database that keeps none (a
// bare language process) uses one chain of the process, made on first use. A file parameter
// is a document reference: absent or -1 means the whole chain (the last file for writes).
// There are no file dialogs here: an empty document name answers 0 with the success flag
// false.

#include "database/application/VQzDatabase.h"
#include "database/application/VQzDatabase_application.h"
#include "platform/paint/VPicture.h"
#include "platform/paint/VPictureProxyCache.h"
#include "resources/ColorIcons.h"
#include "resources/PictBitmaps.h"
#include "resources/VQzPictureManager.h"
#include "language/commands/CommandBodies.h"
#include "language/commands/SystemCommands.h"
#include "language/interpreter/calcblock.h"
#include "language/registry/FileParameters.h"
#include "language/registry/LanguageCatalog.h"
#include "language/registry/ParameterGetters.h"
#include "language/registry/ResultSetters.h"
#include "values/LanguageArray.h"
#include "resources/MacResourceFiles.h"
#include "resources/VMacResourceMgr.h"
#include "resources/VResourceChain.h"
#include "runtime/errors/ErrorRaisers.h"
#include "runtime/localization/VQzLocalizationManager.h"
#include "runtime/memory/MemHandles.h"
#include "runtime/text/MacText.h"
#include "language/datasources/VDataSource.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

using namespace ulmo;

namespace {

// Texts of list 91 the resource commands raise with.
enum : sLONG {
	kResMessageDelete = 44,
	kResMessageOpen = 75,
	kResMessageCreate = 76,
	kResMessageBadFile = 110,
	kResMessageIcon = 111,
	kResMessageWrite = 112
};

constexpr sLONG kResErrorBadFile = -38;
constexpr int32_t kMaxStringListCount = 32000;

constexpr ResType MakeResType(const char (&inCode)[5])
{
	return ResType(uint8_t(inCode[0])) << 24 | ResType(uint8_t(inCode[1])) << 16 | ResType(uint8_t(inCode[2])) << 8 | ResType(uint8_t(inCode[3]));
}

constexpr ResType kResStringList = MakeResType("STR#");
constexpr ResType kResString = MakeResType("STR ");
constexpr ResType kResText = MakeResType("TEXT");
constexpr ResType kResPicture = MakeResType("PICT");
constexpr ResType kResLibraryPicture = MakeResType("QPCT");
constexpr ResType kResPictureMask = MakeResType("MASK");
constexpr ResType kResIconPicture = MakeResType("qpct");
constexpr ResType kResColorIcon = MakeResType("cicn");

// The emulation's last resource or memory error, kept between the steps of the commands.
std::atomic<int16_t> sLastResourceError{ 0 };

OSErr KeepResourceError(OSErr inError)
{
	sLastResourceError.store(inError, std::memory_order_relaxed);
	return inError;
}

VResourceChain* GetProcessResourceChain()
{
	static std::once_flag sOnce;
	static VResourceChain* sChain = nullptr;
	std::call_once(sOnce, [] { sChain = new VResourceChain; });
	return sChain;
}

VQzDatabase* GetResourceCommandDatabase(const CommandCallBlock& inBlock)
{
	return inBlock.frame ? inBlock.frame->GetDatabase() : VQzDatabase::GetHostDatabase();
}

VResourceChain* GetCommandResourceChain(const CommandCallBlock& inBlock)
{
	VQzDatabase* database = GetResourceCommandDatabase(inBlock);
	if (auto* application = dynamic_cast<VQzDatabase_application_impl*>(database ? database->GetApplication() : nullptr))
		if (VResourceChain* chain = application->GetResourceChain())
			return chain;
	return GetProcessResourceChain();
}

// Parameter N as a resource file of the chain: -1 when absent; 0 and -1 unchanged; another
// number must be a file of the chain, else -38 (message 110) and false.
bool GetResFileParam(CommandCallBlock& ioBlock, int32_t inNumber, ResFileRefNum& outFile)
{
	outFile = -1;
	if (ioBlock.count < inNumber)
		return true;
	int32_t reference = GetParamDocumentRef(ioBlock, inNumber);
	if (HasPendingLanguageError(ioBlock))
		return false;
	if (reference >= -32768 && reference <= 32767) {
		if (reference == 0 || reference == -1 || GetCommandResourceChain(ioBlock)->IsResFileInChain(ResFileRefNum(reference))) {
			outFile = ResFileRefNum(reference);
			return true;
		}
	}
	ThrowLanguageErrorNoStatus(GetCommandContext(ioBlock), kResMessageBadFile, kResErrorBadFile);
	return false;
}

// The first four characters of a text parameter, most significant first; false when the text
// is shorter.
bool GetResTypeParam(CommandCallBlock& ioBlock, int32_t inNumber, ResType& outType)
{
	uBYTE text[256] = {};
	GetParamPascalString(ioBlock, inNumber, text, 255);
	if (text[0] < 4)
		return false;
	outType = ResType(text[1]) << 24 | ResType(text[2]) << 16 | ResType(text[3]) << 8 | ResType(text[4]);
	return true;
}

std::vector<uBYTE> CopyHandleBytes(Handle inHandle)
{
	Size size = inHandle ? GetHandleSize(inHandle) : 0;
	if (size <= 0 || !*inHandle)
		return {};
	return std::vector<uBYTE>(reinterpret_cast<const uBYTE*>(*inHandle), reinterpret_cast<const uBYTE*>(*inHandle) + size);
}

// The resource with its bytes, or null (the success flag stays false).
Handle ReadResource(CommandCallBlock& ioBlock, ResFileRefNum inFile, ResType inType, sLONG inID)
{
	Handle resource = GetCommandResourceChain(ioBlock)->GetFileResource(inFile, inType, inID);
	KeepResourceError(VMacResourceMgr::Get()->ResError());
	return resource;
}

// The database's picture manager forgets its copy of a "PICT" ("MASK") or "cicn" resource that changed
// (every cached resource picture when inType is 0: a file came or went).
void DropCachedResourcePictures(const CommandCallBlock& inBlock, ResType inType, sLONG inID)
{
	VQzDatabase* database = GetResourceCommandDatabase(inBlock);
	VQzPictureManager* pictures = database ? database->GetPictureManager() : nullptr;
	if (!pictures)
		return;
	if (inType == 0) {
		pictures->TouchResourcePictureCaches();
		return;
	}
	// A "MASK" is part of the picture of its "PICT".
	VRefPtr<VPictureProxyCache> cache(pictures->RetainResourcePictureCache(OsType(inType == kResPictureMask ? kResPicture : inType)), false);
	if (cache) {
		VPictureCacheKey key;
		key.fNumber = inID;
		cache->RemoveEntry(key);
	}
}

// Writes the bytes as the resource of that file (-1: the file added last), replacing its
// bytes when it exists; an error is raised with message 112.
bool WriteResourceBytes(CommandCallBlock& ioBlock, ResFileRefNum inFile, ResType inType, sLONG inID, const void* inBytes, Size inSize)
{
	VResourceChain* chain = GetCommandResourceChain(ioBlock);
	ResFileRefNum file = inFile == -1 ? chain->GetLastFile() : inFile;
	OSErr err = noErr;
	Handle resource = nullptr;
	if (file == -1 || !chain->IsResFileInChain(file))
		err = resFNotFound;
	else if ((resource = chain->GetResourceInFile(file, inType, inID))) {
		bool locked = HIsLocked(resource);
		HUnlock(resource);
		SetHandleSize(resource, inSize);
		err = MemError();
		if (locked)
			HLock(resource);
	} else {
		resource = NewHandle(inSize);
		err = MemError();
		if (!err && !resource)
			err = memFullErr;
		if (!err) {
			const unsigned char noName[1] = { 0 };
			err = chain->AddResourceToFile(file, resource, inType, inID, noName);
			if (err) {
				DisposeHandle(resource);
				resource = nullptr;
			}
		}
	}
	if (!err) {
		if (inSize > 0)
			std::memcpy(*resource, inBytes, size_t(inSize));
		err = chain->MarkChanged(resource);
		if (!err)
			err = chain->WriteChangedResource(resource);
	}
	KeepResourceError(err);
	if (err) {
		ThrowLanguageError(GetCommandContext(ioBlock), kResMessageWrite, err);
		return false;
	}
	DropCachedResourcePictures(ioBlock, inType, inID);
	SetSuccessFlag(ioBlock, 1);
	return true;
}

// Clears the success flag and reads the file (parameter inFileParam) and the 16-bit id
// (parameter inIDParam); false when either is refused.
bool BeginResourceIDCommand(CommandCallBlock& ioBlock, int32_t inFileParam, int32_t inIDParam, ResFileRefNum& outFile, int16_t& outID)
{
	SetSuccessFlag(ioBlock, 0);
	if (!GetResFileParam(ioBlock, inFileParam, outFile))
		return false;
	outID = GetParamInteger(ioBlock, inIDParam);
	return !HasPendingLanguageError(ioBlock);
}

VString MacPascalToString(const uBYTE* inPascal)
{
	VString text;
	CopyMacTextToString(inPascal + 1, inPascal[0], text);
	return text;
}

VString FourCharText(ResType inType)
{
	const uBYTE bytes[4] = { uBYTE(inType >> 24), uBYTE(inType >> 16), uBYTE(inType >> 8), uBYTE(inType) };
	VString text;
	CopyMacTextToString(bytes, 4, text);
	return text;
}

// The strings of a "STR#" resource's bytes; a list cut short keeps the strings it holds whole.
std::vector<VString> ParseStringList(const std::vector<uBYTE>& inBytes)
{
	std::vector<VString> strings;
	if (inBytes.size() < 2)
		return strings;
	size_t count = size_t(inBytes[0]) << 8 | inBytes[1];
	size_t at = 2;
	for (size_t i = 0; i < count && at < inBytes.size(); ++i) {
		size_t length = inBytes[at];
		if (at + 1 + length > inBytes.size())
			break;
		VString text;
		CopyMacTextToString(&inBytes[at + 1], int32_t(length), text);
		strings.push_back(text);
		at += 1 + length;
	}
	return strings;
}

VQzLocalizationManager* GetCommandLocalization(const CommandCallBlock& inBlock)
{
	VQzDatabase* database = GetResourceCommandDatabase(inBlock);
	if (VQzLocalizationManager* manager = database ? database->GetLocalizationManager() : nullptr)
		return manager;
	return GetApplicationLocalizationManager();
}

// --- Files

// Document name (empty: a dialog, which does not exist here); optional file type. The file,
// made first when inCreate, opened and put in the chain.
void OpenResourceFileInChain(CommandCallBlock& ioBlock, bool inCreate)
{
	SetSuccessFlag(ioBlock, 0);
	const bool create = inCreate;
	// The file type (parameter 2) chooses what the file dialogs show; without them it has
	// no use.
	VString name;
	GetParamString(ioBlock, 1, name);
	SetResultDocumentRef(ioBlock, 0);
	if (HasPendingLanguageError(ioBlock) || name.IsEmpty())
		return;
	VRefPtr<VFile> file;
	if (!GetParamFile(ioBlock, 1, false, file))
		return;
	const ResFileRefNum current = GetCurResFile();
	const VMacResourceMgr* manager = VMacResourceMgr::Get();
	VString path;
	file->GetPath().GetPath(path);
	if (create) {
		OSErr err = OSErr(CreateMacResourceFile(file.Get(), true));
		KeepResourceError(err);
		if (err && err != dupFNErr) {
			manager->UseResFile(current);
			ThrowErrorWithPath(ioBlock, kResMessageCreate, err, path);
			return;
		}
	}
	ResFileRefNum reference = -1;
	bool alreadyOpen = false;
	OSErr err = file->Exists() ? OSErr(OpenMacResourceFile(file.Get(), fsRdWrPerm, &reference, &alreadyOpen)) : OSErr(fnfErr);
	KeepResourceError(err);
	if (err) {
		manager->UseResFile(current);
		ThrowErrorWithPath(ioBlock, kResMessageOpen, err, path);
		return;
	}
	GetCommandResourceChain(ioBlock)->AddResFile(reference, !alreadyOpen);
	DropCachedResourcePictures(ioBlock, 0, 0);
	SetSuccessFlag(ioBlock, 1);
	manager->UseResFile(current);
	SetResultDocumentRef(ioBlock, reference);
}

void CreateResourceFile(CommandCallBlock& ioBlock)
{
	OpenResourceFileInChain(ioBlock, true);
}

void OpenResourceFile(CommandCallBlock& ioBlock)
{
	OpenResourceFileInChain(ioBlock, false);
}

// File. 498.
void CloseResourceFile(CommandCallBlock& ioBlock)
{
	ResFileRefNum file = -1;
	if (!GetResFileParam(ioBlock, 1, file) || file == -1 || file == 0)
		return;
	GetCommandResourceChain(ioBlock)->RemoveResFile(file);
	DropCachedResourcePictures(ioBlock, 0, 0);
}

// Text array (out); file. 499.
void GetResourceTypeList(CommandCallBlock& ioBlock)
{
	ResFileRefNum file = -1;
	if (!GetResFileParam(ioBlock, 2, file))
		return;
	VResourceChain* chain = GetCommandResourceChain(ioBlock);
	uint16_t count = chain->CountFileTypes(file);
	std::vector<VString> types;
	for (uint16_t i = 1; i <= count; ++i) {
		ResType type = 0;
		chain->GetFileIndType(file, type, i);
		types.push_back(FourCharText(type));
	}
	SetParamTextArray(ioBlock, 1, types);
}

// Type; long array of ids (out); text array of names (out); file. 500.
void GetResourceList(CommandCallBlock& ioBlock)
{
	ResFileRefNum file = -1;
	if (!GetResFileParam(ioBlock, 4, file))
		return;
	ResType type = 0;
	if (!GetResTypeParam(ioBlock, 1, type))
		return;
	VResourceChain* chain = GetCommandResourceChain(ioBlock);
	const VMacResourceMgr* manager = VMacResourceMgr::Get();
	uint16_t count = chain->CountFileResources(file, type);
	std::vector<sLONG> ids;
	std::vector<VString> names;
	manager->SetResLoad(false);
	for (uint16_t i = 1; i <= count; ++i) {
		Handle resource = chain->GetFileIndResource(file, type, i);
		int16_t id = 0;
		ResType found = 0;
		uBYTE name[256] = {};
		if (resource)
			chain->GetResourceInfo(resource, &id, found, name);
		ids.push_back(id);
		names.push_back(MacPascalToString(name));
	}
	manager->SetResLoad(true);
	if (SetParamLongArray(ioBlock, 2, ids))
		SetParamTextArray(ioBlock, 3, names);
}

// Type; id; file. 501.
void DeleteResource(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	ResFileRefNum file = -1;
	if (!GetResFileParam(ioBlock, 3, file))
		return;
	ResType type = 0;
	if (!GetResTypeParam(ioBlock, 1, type))
		return;
	int16_t id = GetParamInteger(ioBlock, 2);
	if (HasPendingLanguageError(ioBlock))
		return;
	VResourceChain* chain = GetCommandResourceChain(ioBlock);
	const VMacResourceMgr* manager = VMacResourceMgr::Get();
	manager->SetResLoad(false);
	Handle resource = chain->GetFileResource(file, type, id);
	manager->SetResLoad(true);
	if (!resource)
		return;
	OSErr err = KeepResourceError(chain->RemoveResourceFromFile(file, resource));
	if (err) {
		ThrowLanguageError(GetCommandContext(ioBlock), kResMessageDelete, err);
		return;
	}
	// Removed from its file, the handle is no longer the resource's: it is ours to free.
	DisposeHandle(resource);
	DropCachedResourcePictures(ioBlock, type, id);
	SetSuccessFlag(ioBlock, 1);
}

// --- Pictures

// Id; picture (out); file. 502: a "QPCT", else a "PICT" with the "MASK" of its id, else the
// "PICT" alone (also when the pair cannot be decoded).
void GetPictureResource(CommandCallBlock& ioBlock)
{
	ResFileRefNum file = -1;
	int16_t id = 0;
	if (!BeginResourceIDCommand(ioBlock, 3, 1, file, id))
		return;
	for (ResType type : { kResLibraryPicture, kResPicture }) {
		if (Handle resource = ReadResource(ioBlock, file, type, id)) {
			VPicture masked;
			if (type == kResPicture && NewPictureFromPictAndMask(resource, GetCommandResourceChain(ioBlock)->GetFileResource(file, kResPictureMask, id), masked))
				SetParamPicture(ioBlock, 2, masked);
			else
				SetParamMacPicture(ioBlock, 2, resource);
			if (!HasPendingLanguageError(ioBlock))
				SetSuccessFlag(ioBlock, 1);
			return;
		}
	}
}

// Id; picture; file. 503.
void SetPictureResource(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	ResFileRefNum file = -1;
	if (!GetResFileParam(ioBlock, 3, file))
		return;
	int16_t id = GetParamInteger(ioBlock, 1);
	MemHandle picture = GetParamMacPicture(ioBlock, 2);
	if (!HasPendingLanguageError(ioBlock) && picture)
		WriteResourceBytes(ioBlock, file, kResPicture, id, *picture, GetHandleSize(picture));
	if (picture)
		DisposeHandle(picture);
}

// Id; picture (out); file. 517: a "qpct" resource, else a "cicn" made a picture.
void GetIconResource(CommandCallBlock& ioBlock)
{
	ResFileRefNum file = -1;
	int16_t id = 0;
	if (!BeginResourceIDCommand(ioBlock, 3, 1, file, id))
		return;
	if (Handle resource = ReadResource(ioBlock, file, kResIconPicture, id)) {
		SetParamMacPicture(ioBlock, 2, resource);
		if (!HasPendingLanguageError(ioBlock))
			SetSuccessFlag(ioBlock, 1);
		return;
	}
	if (Handle icon = ReadResource(ioBlock, file, kResColorIcon, id)) {
		VPicture picture;
		if (ConvertColorIconToPicture(reinterpret_cast<const uBYTE*>(*icon), size_t(GetHandleSize(icon)), picture) && SetParamPicture(ioBlock, 2, picture) && !HasPendingLanguageError(ioBlock))
			SetSuccessFlag(ioBlock, 1);
		return;
	}
	int16_t err = sLastResourceError.load(std::memory_order_relaxed);
	if (err && err != resNotFound)
		ThrowLanguageError(GetCommandContext(ioBlock), kResMessageIcon, err);
}

// --- Texts

// Id (long); file. 504.
void GetTextResource(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	ResFileRefNum file = -1;
	if (!GetResFileParam(ioBlock, 2, file))
		return;
	sLONG id = GetParamLong(ioBlock, 1);
	SetResultString(ioBlock, VString());
	if (HasPendingLanguageError(ioBlock))
		return;
	if (Handle resource = ReadResource(ioBlock, file, kResText, id)) {
		SetResultTextHandle(ioBlock, resource, false);
		SetSuccessFlag(ioBlock, 1);
	}
}

// Id; text; file. 505.
void SetTextResource(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	ResFileRefNum file = -1;
	if (!GetResFileParam(ioBlock, 3, file))
		return;
	int16_t id = GetParamInteger(ioBlock, 1);
	MemHandle text = GetParamTextHandle(ioBlock, 2);
	if (!HasPendingLanguageError(ioBlock))
		WriteResourceBytes(ioBlock, file, kResText, id, text ? *text : nullptr, text ? GetHandleSize(text) : 0);
	if (text)
		DisposeHandle(text);
}

// Id; file. 506.
void GetStringResource(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	ResFileRefNum file = -1;
	if (!GetResFileParam(ioBlock, 2, file))
		return;
	int16_t id = GetParamInteger(ioBlock, 1);
	SetResultString(ioBlock, VString());
	if (HasPendingLanguageError(ioBlock))
		return;
	if (Handle resource = ReadResource(ioBlock, file, kResString, id)) {
		std::vector<uBYTE> bytes = CopyHandleBytes(resource);
		size_t length = bytes.empty() ? 0 : std::min<size_t>(bytes[0], bytes.size() - 1);
		VString text;
		if (length > 0)
			CopyMacTextToString(&bytes[1], int32_t(length), text);
		SetResultString(ioBlock, text);
		SetSuccessFlag(ioBlock, 1);
	}
}

// Id; text (at most 255 characters); file. 507.
void SetStringResource(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	ResFileRefNum file = -1;
	if (!GetResFileParam(ioBlock, 3, file))
		return;
	int16_t id = GetParamInteger(ioBlock, 1);
	uBYTE text[256] = {};
	GetParamPascalString(ioBlock, 2, text, 255);
	if (!HasPendingLanguageError(ioBlock))
		WriteResourceBytes(ioBlock, file, kResString, id, text, Size(text[0]) + 1);
}

// --- Raw bytes

// Type; id; BLOB (out); file. 508.
void GetResourceToBlob(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	ResFileRefNum file = -1;
	if (!GetResFileParam(ioBlock, 4, file))
		return;
	ResType type = 0;
	if (!GetResTypeParam(ioBlock, 1, type))
		return;
	int16_t id = GetParamInteger(ioBlock, 2);
	if (HasPendingLanguageError(ioBlock))
		return;
	if (Handle resource = ReadResource(ioBlock, file, type, id)) {
		std::vector<uBYTE> bytes = CopyHandleBytes(resource);
		SetSuccessFlag(ioBlock, SetParamBlobBytes(ioBlock, 3, bytes.data(), int32_t(bytes.size())) ? 1 : 0);
	}
}

// Type; id; BLOB; file. 509.
void SetResource(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	ResFileRefNum file = -1;
	if (!GetResFileParam(ioBlock, 4, file))
		return;
	ResType type = 0;
	if (!GetResTypeParam(ioBlock, 1, type))
		return;
	int16_t id = GetParamInteger(ioBlock, 2);
	if (GetParamKind(ioBlock, 3) != lkBlob) {
		ReportDataSourceError(ioBlock.frame, kDsWrongKind, lkBlob);
		return;
	}
	VMemoryBuffer<> bytes;
	GetParamBlobToBuffer(ioBlock, 3, bytes);
	if (!HasPendingLanguageError(ioBlock))
		WriteResourceBytes(ioBlock, file, type, id, bytes.GetDataPtr(), Size(bytes.GetDataSize()));
}

// --- String lists

// List id; index; file. 510.
void GetIndexedString(CommandCallBlock& ioBlock)
{
	SetSuccessFlag(ioBlock, 0);
	ResFileRefNum file = -1;
	if (!GetResFileParam(ioBlock, 3, file))
		return;
	int16_t id = GetParamInteger(ioBlock, 1);
	sLONG index = GetParamLong(ioBlock, 2);
	SetResultString(ioBlock, VString());
	if (HasPendingLanguageError(ioBlock))
		return;
	VString text;
	bool found = false;
	if (file == -1) {
		VQzLocalizationManager* localization = GetCommandLocalization(ioBlock);
		found = localization && localization->GetListString(id, index, text);
	} else if (Handle resource = ReadResource(ioBlock, file, kResStringList, id)) {
		std::vector<VString> strings = ParseStringList(CopyHandleBytes(resource));
		if (index > 0 && size_t(index) <= strings.size()) {
			text = strings[size_t(index - 1)];
			found = true;
		}
	}
	if (found) {
		SetResultString(ioBlock, text);
		SetSuccessFlag(ioBlock, 1);
	}
}

// List id; text array (out); file. 511.
void StringListToArray(CommandCallBlock& ioBlock)
{
	ResFileRefNum file = -1;
	int16_t id = 0;
	if (!BeginResourceIDCommand(ioBlock, 3, 1, file, id))
		return;
	std::vector<VString> strings;
	if (file == -1) {
		VQzLocalizationManager* localization = GetCommandLocalization(ioBlock);
		if (localization && localization->GetListStrings(id, strings)) {
			if (SetParamTextArray(ioBlock, 2, strings))
				SetSuccessFlag(ioBlock, 1);
		}
		return;
	}
	if (Handle resource = ReadResource(ioBlock, file, kResStringList, id)) {
		strings = ParseStringList(CopyHandleBytes(resource));
		if (SetParamTextArray(ioBlock, 2, strings))
			SetSuccessFlag(ioBlock, 1);
	}
}

// Text array; list id; file. 512: at most 32000 strings.
void ArrayToStringList(CommandCallBlock& ioBlock)
{
	ResFileRefNum file = -1;
	int16_t id = 0;
	if (!BeginResourceIDCommand(ioBlock, 3, 2, file, id))
		return;
	StParamValue array(ioBlock, 1);
	const uBYTE kind = array.Get().fKind;
	if (kind != lkTextArray && kind != lkUnicodeTextArray && kind != lkFixedTextArray)
		return;
	int32_t count = GetLanguageArraySize(array.Get());
	if (count < 0)
		return;
	count = std::min(count, kMaxStringListCount);
	std::vector<uBYTE> bytes;
	bytes.reserve(2 + 256 * size_t(count));
	bytes.push_back(uBYTE(count >> 8));
	bytes.push_back(uBYTE(count));
	for (int32_t i = 1; i <= count; ++i) {
		uBYTE text[256] = {};
		VString element;
		GetTextArrayElement(array.Get(), i, element);
		CopyStringToPascal(element, text, 256);
		bytes.insert(bytes.end(), text, text + 1 + text[0]);
	}
	WriteResourceBytes(ioBlock, file, kResStringList, id, bytes.data(), Size(bytes.size()));
}

// --- Names and attribute bits

enum ResourceInfoMode { kSetName = 1, kGetName = 2, kSetProperties = 3, kGetProperties = 4 };

// Type; id; [name or bits;] file. 513 to 516.
void AccessResourceInfo(CommandCallBlock& ioBlock, ResourceInfoMode inMode)
{
	SetSuccessFlag(ioBlock, 0);
	const bool setting = inMode == kSetName || inMode == kSetProperties;
	if (inMode == kGetName)
		SetResultString(ioBlock, VString());
	else if (inMode == kGetProperties)
		SetResultLong(ioBlock, 0);
	ResFileRefNum file = -1;
	if (!GetResFileParam(ioBlock, setting ? 4 : 3, file))
		return;
	ResType type = 0;
	if (!GetResTypeParam(ioBlock, 1, type))
		return;
	int16_t id = GetParamInteger(ioBlock, 2);
	if (HasPendingLanguageError(ioBlock))
		return;
	VResourceChain* chain = GetCommandResourceChain(ioBlock);
	const VMacResourceMgr* manager = VMacResourceMgr::Get();
	Handle resource = ReadResource(ioBlock, file, type, id);
	if (!resource)
		return;
	switch (inMode) {
		case kSetName: {
			uBYTE name[256] = {};
			GetParamPascalString(ioBlock, 3, name, 255);
			manager->SetResInfo(resource, id, name);
			if (!chain->MarkChanged(resource))
				chain->WriteChangedResource(resource);
			break;
		}
		case kGetName: {
			int16_t foundID = 0;
			ResType foundType = 0;
			uBYTE name[256] = {};
			chain->GetResourceInfo(resource, &foundID, foundType, name);
			SetResultString(ioBlock, MacPascalToString(name));
			break;
		}
		case kSetProperties:
			manager->SetResAttrs(resource, int16_t(GetParamLong(ioBlock, 3)));
			if (!chain->MarkChanged(resource))
				chain->WriteChangedResource(resource);
			break;
		case kGetProperties:
			SetResultLong(ioBlock, manager->GetResAttrs(resource));
			break;
	}
	SetSuccessFlag(ioBlock, 1);
}

void SetResourceName(CommandCallBlock& ioBlock) { AccessResourceInfo(ioBlock, kSetName); }
void GetResourceName(CommandCallBlock& ioBlock) { AccessResourceInfo(ioBlock, kGetName); }
void SetResourceProperties(CommandCallBlock& ioBlock) { AccessResourceInfo(ioBlock, kSetProperties); }
void GetResourceProperties(CommandCallBlock& ioBlock) { AccessResourceInfo(ioBlock, kGetProperties); }

} // namespace

const CommandRow kResourceRows[] = {
	{ 496, &CreateResourceFile, 0 },
	{ 497, &OpenResourceFile, 0 },
	{ 498, &CloseResourceFile, 0 },
	{ 499, &GetResourceTypeList, 0 },
	{ 500, &GetResourceList, 0 },
	{ 501, &DeleteResource, 0 },
	{ 502, &GetPictureResource, 0 },
	{ 503, &SetPictureResource, 0 },
	{ 504, &GetTextResource, 0 },
	{ 505, &SetTextResource, 0 },
	{ 506, &GetStringResource, 0 },
	{ 507, &SetStringResource, 0 },
	{ 508, &GetResourceToBlob, 0 },
	{ 509, &SetResource, 0 },
	{ 510, &GetIndexedString, 0 },
	{ 511, &StringListToArray, 0 },
	{ 512, &ArrayToStringList, 0 },
	{ 513, &GetResourceName, 0 },
	{ 514, &SetResourceName, 0 },
	{ 515, &GetResourceProperties, 0 },
	{ 516, &SetResourceProperties, 0 },
	{ 517, &GetIconResource, 0 },
};

QZ_REGISTER_COMMAND_ROWS(ResourceCommands, kResourceRows);
