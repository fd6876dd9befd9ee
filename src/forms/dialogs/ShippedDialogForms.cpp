/*
 * Serves dialog forms from JSON files in the resources folder, reading a file again only when it
 * has changed on disk. FindShippedDialogForm builds a new VJSONForm for each request over the
 * description that ShippedFormCache keeps, so requests share the parsed data and the header
 * keeper. Window settings sit in a slot beside the description and are found again by the
 * description's address, which ties them to one read of the file. One mutex guards the cache's map
 * and the contents of the slots.
 */
#include "forms/dialogs/ShippedDialogForms.h"

#include "database/application/FormServices.h"
#include "forms/context/FormWindowServices.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/descriptions/VJSONFormLoader.h"

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VProcess.h"

#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

using namespace ulmo;

namespace {

bool IsPlainFormName(const std::string& inName)
{
	// The length 3 takes the zero character into the set, which a plain C string would end at.
	// "ServerQuit" passes; "a/b", ".hidden" and an empty name don't.
	return !inName.empty() && inName.front() != '.' && inName.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// What tells one version of a file from another.
struct FileStamp {
	// Device and inode show a file replaced by another of the same size; size and time show one
	// rewritten in place.
	bool fExists = false;
	dev_t fDevice = 0;
	ino_t fInode = 0;
	off_t fSize = 0;
	timespec fModified{};
	bool operator==(const FileStamp& inOther) const
	{
		return fExists == inOther.fExists && fDevice == inOther.fDevice && fInode == inOther.fInode && fSize == inOther.fSize && fModified.tv_sec == inOther.fModified.tv_sec && fModified.tv_nsec == inOther.fModified.tv_nsec;
	}
};

FileStamp TakeStamp(const std::string& inPath)
{
	FileStamp stamp;
	struct stat info {};
	// A failed stat leaves the default stamp; two such stamps are equal, so a missing file is kept
	// as having no form until a stat succeeds.
	if (::stat(inPath.c_str(), &info) != 0)
		return stamp;
	stamp.fExists = true;
	stamp.fDevice = info.st_dev;
	stamp.fInode = info.st_ino;
	stamp.fSize = info.st_size;
	stamp.fModified = info.st_mtim;
	return stamp;
}

// A shipped form as read from its file: its description (references resolved) and folder,
// shared by every form made of it, the header built from it and its window settings once
// worked out; none when the file held no form.
struct ReadForm {
	FileStamp fStamp;
	VRefPtr<VJSONObject> fDescription;
	VRefPtr<VFolder> fFolder;
	VString fName;
	// Held by pointer, so the copies of a ReadForm that Find hands out use the same keeper as the
	// cached one.
	std::shared_ptr<VFormHeaderKeeper> fHeaders = std::make_shared<VFormHeaderKeeper>();
	std::shared_ptr<std::optional<VFormWindowSettings>> fSettings = std::make_shared<std::optional<VFormWindowSettings>>();
};

// The forms read so far, by path.
class ShippedFormCache {
public:
	// The description of the file as it is now: read again only when its stamp changed.
	bool Find(VQzDatabase* inDatabase, const std::string& inPath, ReadForm& outForm)
	{
		// Taken before the read: a file changed in between is stored under the older stamp, and
		// the next Find reads it again.
		const FileStamp stamp = TakeStamp(inPath);
		std::lock_guard<std::mutex> lock(fMutex);
		auto found = fForms.find(inPath);
		// A read that gave no form is stored as well, so a broken file isn't parsed again until
		// its stamp changes.
		if (found == fForms.end() || !(found->second.fStamp == stamp))
			found = fForms.insert_or_assign(inPath, Read(inDatabase, inPath, stamp)).first;
		outForm = found->second;
		return outForm.fDescription.Get() != nullptr;
	}
	// The settings slot of the form read as that description; null for another description.
	std::shared_ptr<std::optional<VFormWindowSettings>> FindSettings(const VJSONObject* inDescription)
	{
		std::lock_guard<std::mutex> lock(fMutex);
		// Compares addresses, not contents: once a file has been read again, forms made from the
		// earlier description find no slot.
		for (const auto& [path, read] : fForms)
			if (read.fDescription.Get() == inDescription)
				return read.fSettings;
		return nullptr;
	}
	std::mutex& GetMutex() { return fMutex; }

private:
	static ReadForm Read(VQzDatabase* inDatabase, const std::string& inPath, const FileStamp& inStamp)
	{
		ReadForm read;
		read.fStamp = inStamp;
		if (!inStamp.fExists)
			return read;
		VRefPtr<VFile> file(new VFile(VString(inPath.c_str())), false);
		VRefPtr<VJSONForm> form(LoadJSONFormFromFile(inDatabase, nullptr, file.Get(), VString()), false);
		if (!form)
			return read;
		read.fDescription = VRefPtr<VJSONObject>(form->GetDescription());
		read.fFolder = VRefPtr<VFolder>(form->GetFormFolder());
		read.fName = form->GetName();
		return read;
	}

	std::mutex fMutex;
	std::map<std::string, ReadForm> fForms;
};

ShippedFormCache& Cache()
{
	static ShippedFormCache sCache;
	return sCache;
}

} // namespace

bool FindShippedDialogForm(VQzDatabase* inDatabase, const VString& inName, VFormInfo& outForm)
{
	const std::string name = inName.ToUTF8();
	if (!IsPlainFormName(name))
		return false;
	VString resources;
	VProcess::GetResourcesFolderPath(resources);
	if (resources.IsEmpty())
		return false;
	std::string path = resources.ToUTF8();
	if (path.back() != '/')
		path += '/';
	path += "dialogs/" + name + ".json";
	ReadForm read;
	if (!Cache().Find(inDatabase, path, read))
		return false;
	VRefPtr<VJSONForm> form(new VJSONForm(inDatabase, nullptr, read.fName, read.fFolder.Get(), read.fDescription.Get()), false);
	form->ShareHeaderKeeper(read.fHeaders);
	VFormInfo* info = form->MakeFormInfo(0);
	if (!info)
		return false;
	outForm = *info;
	info->Release();
	return true;
}

namespace {

std::shared_ptr<std::optional<VFormWindowSettings>> FindSettingsSlot(const VFormInfo& inForm)
{
	const VJSONForm* json = inForm.GetJSONForm();
	return json ? Cache().FindSettings(json->GetDescription()) : nullptr;
}

} // namespace

bool FindShippedFormWindowSettings(const VFormInfo& inForm, VFormWindowSettings& outSettings)
{
	std::shared_ptr<std::optional<VFormWindowSettings>> kept = FindSettingsSlot(inForm);
	if (!kept)
		return false;
	// Locked only now because FindSettings takes the same mutex, and a std::mutex must not be
	// locked twice by one thread. The shared pointer keeps the slot alive if its file is read
	// again in between.
	std::lock_guard<std::mutex> lock(Cache().GetMutex());
	if (!kept->has_value())
		return false;
	outSettings = **kept;
	return true;
}

void KeepShippedFormWindowSettings(const VFormInfo& inForm, const VFormWindowSettings& inSettings)
{
	if (std::shared_ptr<std::optional<VFormWindowSettings>> kept = FindSettingsSlot(inForm)) {
		std::lock_guard<std::mutex> lock(Cache().GetMutex());
		*kept = inSettings;
	}
}

bool GetDialogFormSizing(VDBLanguageContext* inContext, const VFormInfo& inForm, bool& outFixedWidth, bool& outFixedHeight)
{
	VFormWindowSettings settings;
	// Kept settings are enough without a context; inContext is needed only when they have to be
	// computed.
	if (!FindShippedFormWindowSettings(inForm, settings) && (!inContext || !ComputeFormWindowSettings(inContext, nullptr, inForm, settings)))
		return false;
	outFixedWidth = settings.fFixedWidth;
	outFixedHeight = settings.fFixedHeight;
	return true;
}
