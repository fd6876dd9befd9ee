// The database container's resources as a folder: "AllResources.xml" listing every resource,
// and each resource's stored bytes in "<type folder>/<id>.blob" ("Group<n>" sub-folders for a
// type of more than 1000 resources); read back into the table.

#include "resources/CPseudoResDBQz.h"

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"
#include "platform/markup/VXMLParser.h"
#include "resources/PseudoResRecordFields.h"
#include "resources/VResman_Handlers.h"
#include "runtime/progress/VQzProgressIndicator.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

using namespace ulmo;
namespace fs = std::filesystem;

namespace {

constexpr const char* kListName = "AllResources.xml";
// Types of more than this many resources are spread over "Group<n>" sub-folders.
constexpr sLONG kResourcesPerGroup = 1000;
// The largest ".blob" the import reads.
constexpr uintmax_t kMaxImportedBlob = uintmax_t(1) << 30;

bool IsReservedRecord(ResType inType, sLONG inID) { return (inType == 0 && inID == 0) || (inType == 1 && inID == 1); }

std::string Escaped(const VString& inText)
{
	std::string out;
	for (const char c : inText.ToUTF8()) {
		switch (c) {
		case '&': out += "&amp;"; break;
		case '<': out += "&lt;"; break;
		case '>': out += "&gt;"; break;
		case '"': out += "&quot;"; break;
		case '\t': out += "&#9;"; break;
		case '\n': out += "&#10;"; break;
		case '\r': out += "&#13;"; break;
		default: out += c;
		}
	}
	return out;
}

// The caller's indicator, or one of the run's own with the title.
VRefPtr<VProgressIndicator> RetainProgress(VProgressIndicator* inGiven, const char* inTitle)
{
	if (inGiven)
		return VRefPtr<VProgressIndicator>(inGiven);
	VQzProgressIndicator* own = CreateProgressIndicator(0, kProgressDelayedDialog);
	own->SetTitle(VString(inTitle));
	return VRefPtr<VProgressIndicator>(own, false);
}

// The run's session of one type: the previous type's ends when the next begins, the last
// when the run ends however it ends.
class StTypeSession {
public:
	explicit StTypeSession(VProgressIndicator& inProgress)
		: fProgress(inProgress)
	{}
	StTypeSession(const StTypeSession&) = delete;
	StTypeSession& operator=(const StTypeSession&) = delete;
	~StTypeSession() { End(); }

	// False once the run was asked to stop (ending the last session clears the indicator's
	// interruption, so it is kept here).
	bool Progress(sLONG8 inValue)
	{
		fStopped = fStopped || !fProgress.Progress(inValue) || fProgress.IsInterrupted();
		return !fStopped;
	}
	void Begin(sLONG8 inCount, const std::string& inTypeFolder)
	{
		fStopped = fStopped || fProgress.IsInterrupted();
		End();
		fProgress.BeginSession(inCount, VString(inTypeFolder.c_str()));
		fOpen = true;
	}
	void End()
	{
		if (fOpen)
			fProgress.EndSession();
		fOpen = false;
	}

private:
	VProgressIndicator& fProgress;
	bool fOpen = false;
	bool fStopped = false;
};

bool IsNullField(CDBQzRecord* inRecord, sLONG inField)
{
	const VValueSingle* value = inRecord->GetFieldValue(inField).ValueOr(nullptr);
	return !value || value->IsNull();
}

// "<id>.blob" of the type folder (or of one of its sub-folders, links not followed).
fs::path FindBlob(const fs::path& inTypeFolder, sLONG inID)
{
	const std::string name = std::to_string(inID) + ".blob";
	std::error_code error;
	if (fs::is_regular_file(fs::symlink_status(inTypeFolder / name, error)))
		return inTypeFolder / name;
	for (const fs::directory_entry& entry : fs::directory_iterator(inTypeFolder, error)) {
		if (!fs::is_directory(entry.symlink_status(error)))
			continue;
		if (fs::is_regular_file(fs::symlink_status(entry.path() / name, error)))
			return entry.path() / name;
	}
	return fs::path();
}

bool ReadBlob(const fs::path& inPath, std::vector<uBYTE>& outBytes)
{
	std::error_code error;
	const uintmax_t size = fs::file_size(inPath, error);
	if (error || size > kMaxImportedBlob)
		return false;
	std::ifstream input(inPath, std::ios::binary);
	outBytes.resize(size_t(size));
	return input && (size == 0 || input.read(reinterpret_cast<char*>(outBytes.data()), std::streamsize(size)));
}

} // namespace

std::string GetResourceTypeFolderName(ResType inType)
{
	char hex[16];
	std::snprintf(hex, sizeof(hex), "0x%08x", unsigned(__builtin_bswap32(inType)));
	std::string code;
	for (int shift = 24; shift >= 0; shift -= 8) {
		const char c = char((inType >> shift) & 0xFF);
		if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '#'))
			return hex;
		code += c;
	}
	return code + "_" + hex;
}

bool ParseResourceTypeFolderName(const VString& inName, ResType& outType)
{
	std::string text = inName.ToUTF8();
	if (text.size() == 15 && text[4] == '_')
		text = text.substr(5);
	if (text.size() != 10 || text.compare(0, 2, "0x") != 0 || text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
		return false;
	outType = __builtin_bswap32(ResType(std::stoul(text.substr(2), nullptr, 16)));
	return true;
}

bool CPseudoResDBQz::ExportResources(const VFolder& inFolder, VProgressIndicator* inProgress)
{
	StLocker<VCriticalSection> locker(fLock);
	if (!fContext)
		return false;
	VString folderPath;
	inFolder.GetPath(folderPath);
	const fs::path folder(folderPath.ToUTF8());
	std::error_code error;
	const fs::file_status status = fs::symlink_status(folder, error);
	if (fs::exists(status)) {
		// Emptied first, but only a folder the export wrote before (or an empty one): a wrong
		// path never loses its files. Links inside are removed, not followed.
		if (!fs::is_directory(status) || (!fs::is_empty(folder, error) && !fs::exists(fs::symlink_status(folder / kListName, error))))
			return false;
		for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
			fs::remove_all(entry.path(), error);
	} else if (!fs::create_directories(folder, error)) {
		return false;
	}
	std::ofstream list(folder / kListName, std::ios::binary);
	if (!list)
		return false;
	list << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\r\n<database>\r\n";
	VRefPtr<CDBQzSelection> all(SelectAll(), false);
	if (!all || all->SortByFields(fContext, { { kResFieldType, true }, { kResFieldID, true } }) != VE_OK)
		return false;
	const VRefPtr<VProgressIndicator> progress = RetainProgress(inProgress, "Exporting pseudo-resources");
	StTypeSession session(*progress);
	ResType currentType = 0;
	bool first = true, interrupted = false;
	sLONG position = 1, typeCount = 0;
	for (const sLONG number : all->GetRecordNumbers()) {
		VRefPtr<CDBQzRecord> record(fTable->LoadRecord(fContext, number, false).ValueOr(nullptr).Forget(), false);
		if (!record)
			continue;
		const auto type = ResType(PseudoResRecordFields::GetLong(record.Get(), kResFieldType));
		const auto id = sLONG(PseudoResRecordFields::GetLong(record.Get(), kResFieldID));
		if (IsReservedRecord(type, id))
			continue;
		const std::string typeName = GetResourceTypeFolderName(type);
		if (first || type != currentType) {
			first = false;
			currentType = type;
			typeCount = CountResources(type);
			position = 1;
			session.Begin(typeCount, typeName);
			fs::create_directory(folder / typeName, error);
		}
		if (!session.Progress(position)) {
			interrupted = true;
			break;
		}
		fs::path target = folder / typeName;
		if (typeCount > kResourcesPerGroup) {
			target /= "Group" + std::to_string(position / kResourcesPerGroup);
			fs::create_directory(target, error);
		}
		std::vector<uBYTE> bytes;
		(void)PseudoResRecordFields::GetBytes(record.Get(), kResFieldData, bytes);
		std::ofstream blob(target / (std::to_string(id) + ".blob"), std::ios::binary);
		if (!bytes.empty())
			blob.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
		// A blob not written whole (no room, a size limit) fails the export.
		blob.close();
		if (blob.fail())
			return false;
		VString name, attributes, date;
		VTime modified;
		PseudoResRecordFields::GetDate(record.Get(), kResFieldDate, modified);
		modified.GetXMLString(date);
		list << "<ressource type=\"" << typeName << "\" id=\"" << id << "\" ";
		if (!IsNullField(record.Get(), kResFieldName)) {
			PseudoResRecordFields::GetText(record.Get(), kResFieldName, name);
			list << "name=\"" << Escaped(name) << "\" ";
		}
		list << "little_endian=\"" << (PseudoResRecordFields::GetBoolean(record.Get(), kResFieldNative) ? "true" : "false") << "\" ";
		list << "stamp=\"" << PseudoResRecordFields::GetLong(record.Get(), kResFieldStamp) << "\" ";
		if (const sLONG8 options = PseudoResRecordFields::GetLong(record.Get(), kResFieldOptions); options != 0)
			list << "options=\"" << options << "\" ";
		if (!IsNullField(record.Get(), kResFieldAttributes)) {
			PseudoResRecordFields::GetText(record.Get(), kResFieldAttributes, attributes);
			list << "attributes=\"" << Escaped(attributes) << "\" ";
		}
		list << "modification_time=\"" << Escaped(date) << "\" />\r\n";
		++position;
	}
	session.End();
	list << "</database>";
	list.close();
	return !list.fail() && !interrupted;
}

bool CPseudoResDBQz::ImportResources(const VFile& inList, VProgressIndicator* inProgress)
{
	VString listPath;
	inList.GetPath(listPath);
	std::error_code error;
	if (!fs::is_regular_file(fs::path(listPath.ToUTF8()), error))
		return false;
	StLocker<VCriticalSection> locker(fLock);
	if (!fContext || fReadOnly)
		return false;
	const VRefPtr<VProgressIndicator> progress = RetainProgress(inProgress, "Importing pseudo-resources");
	const VRefPtr<VResman_Handlers> handler(new VResman_Handlers(inList, *this, progress.Get()), false);
	const bool parsed = VXMLParser::Parse(inList.GetPath(), handler.Get());
	// What the cache holds of the resources replaced is read again.
	ReloadCachedEntries();
	return parsed && handler->AllStored() && !handler->WasStopped();
}

VResman_Handlers::VResman_Handlers(const VFile& inList, CPseudoResDBQz& inContainer, VProgressIndicator* inProgress)
	: fContainer(inContainer)
	, fFolder(fs::path(inList.GetPath().GetPath().ToUTF8()).parent_path())
	, fProgress(inProgress)
	, fStartStamp(inContainer.fStampCounter)
{}

VResman_Handlers::~VResman_Handlers()
{
	// A list cut short still closes its session.
	EndSession();
}

void VResman_Handlers::EndSession()
{
	if (fSessionOpen && fProgress)
		fProgress->EndSession();
	fSessionOpen = false;
}

IXMLHandler* VResman_Handlers::StartElement(const VString& inElementName)
{
	// Nothing is read once the run was stopped.
	if (fStopped)
		return nullptr;
	if (inElementName == VString("database")) {
		fInList = true;
	} else if (inElementName == VString("ressource") && fInList) {
		fPending = true;
		fRecord = Pending();
	} else if (!fInList) {
		// Another root: not a resource list.
		fAllStored = false;
		return nullptr;
	} else {
		return nullptr;
	}
	Retain();
	return this;
}

void VResman_Handlers::SetAttribute(const VString& inName, const VString& inValue)
{
	if (!fPending)
		return;
	const std::string name = inName.ToUTF8();
	if (name == "type") {
		fRecord.hasType = ParseResourceTypeFolderName(inValue, fRecord.type);
		fRecord.badType = !fRecord.hasType;
	} else if (name == "id") {
		fRecord.hasID = true;
		fRecord.id = inValue.GetLong();
	} else if (name == "name") {
		fRecord.hasName = true;
		fRecord.name = inValue;
	} else if (name == "little_endian") {
		fRecord.native = inValue == VString("true");
	} else if (name == "stamp") {
		fRecord.stamp = inValue.GetLong8();
	} else if (name == "options") {
		fRecord.options = inValue.GetLong8();
	} else if (name == "attributes") {
		fRecord.hasAttributes = true;
		fRecord.attributes = inValue;
	} else if (name == "modification_time") {
		fRecord.hasDate = fRecord.modified.FromXMLString(inValue);
	}
}

void VResman_Handlers::SetText(const VString&) {}

void VResman_Handlers::EndElement(const VString&)
{
	if (fPending) {
		fPending = false;
		StorePending();
		return;
	}
	// The end of the list.
	fInList = false;
	EndSession();
}

void VResman_Handlers::StorePending()
{
	const Pending& in = fRecord;
	if (!in.hasType || in.badType || !in.hasID) {
		fAllStored = false;
		return;
	}
	if (IsReservedRecord(in.type, in.id))
		return;
	// A resource of the same type and id is replaced.
	VRefPtr<CDBQzRecord> record(fContainer.LoadRecord(in.type, in.id, false), false);
	if (!record)
		record = VRefPtr<CDBQzRecord>(fContainer.fTable->NewRecord(fContainer.fContext).ValueOr(nullptr).Forget(), false);
	if (!record) {
		fAllStored = false;
		return;
	}
	PseudoResRecordFields::SetLong(record.Get(), kResFieldType, sLONG(in.type));
	PseudoResRecordFields::SetLong(record.Get(), kResFieldID, in.id);
	if (in.hasName)
		PseudoResRecordFields::SetText(record.Get(), kResFieldName, in.name);
	else
		PseudoResRecordFields::SetNull(record.Get(), kResFieldName);
	PseudoResRecordFields::SetBoolean(record.Get(), kResFieldNative, in.native);
	// The list's stamp is kept when it is above the store's counter at the list's start (a list
	// read into a new store exports again as it was); at or below it, the resource takes the
	// next stamp. Either way the resource reads as changed to whoever kept a copy of the one it
	// replaces, and later changes stamp above it.
	const bool kept = in.stamp > fStartStamp && in.stamp <= std::numeric_limits<sLONG>::max();
	const sLONG stamp = kept ? sLONG(in.stamp) : fContainer.fStampCounter + 1;
	PseudoResRecordFields::SetLong(record.Get(), kResFieldStamp, stamp);
	PseudoResRecordFields::SetLong(record.Get(), kResFieldOptions, in.options);
	if (in.hasAttributes)
		PseudoResRecordFields::SetText(record.Get(), kResFieldAttributes, in.attributes);
	else
		PseudoResRecordFields::SetNull(record.Get(), kResFieldAttributes);
	if (in.hasDate)
		PseudoResRecordFields::SetDate(record.Get(), kResFieldDate, in.modified);
	// The bytes only from below the list's folder, under the folder the type names.
	const fs::path typeFolder = fFolder / GetResourceTypeFolderName(in.type);
	std::error_code error;
	if (fs::is_directory(fs::symlink_status(typeFolder, error))) {
		if (const fs::path blob = FindBlob(typeFolder, in.id); !blob.empty()) {
			std::vector<uBYTE> bytes;
			if (!ReadBlob(blob, bytes)) {
				fAllStored = false;
				return;
			}
			PseudoResRecordFields::SetBytes(record.Get(), kResFieldData, bytes.data(), bytes.size());
		}
	}
	const bool saved = record->Save() == VE_OK;
	if (saved && stamp > fContainer.fStampCounter)
		fContainer.fStampCounter = stamp;
	fAllStored = saved && fAllStored;
	if (!fProgress)
		return;
	if (!fAnyType || in.type != fLastType) {
		// Ending a session clears the indicator's interruption: it is read first.
		if (fProgress->IsInterrupted()) {
			fStopped = true;
			return;
		}
		EndSession();
		fProgress->BeginSession(-1, VString(GetResourceTypeFolderName(in.type).c_str()));
		fSessionOpen = true;
		fAnyType = true;
		fLastType = in.type;
	}
	// Stopped: the resources after this one stay as they were.
	fStopped = !fProgress->Progress(++fImported) || fProgress->IsInterrupted();
}
