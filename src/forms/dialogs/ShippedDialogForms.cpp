#include "forms/dialogs/ShippedDialogForms.h"

#include "database/application/FormServices.h"
#include "forms/descriptions/VJSONForm.h"
#include "forms/descriptions/VJSONFormLoader.h"

#include "platform/base/VFile.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VProcess.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <string>

using namespace ulmo;

namespace {

bool IsPlainFormName(const std::string& inName)
{
	return !inName.empty() && inName.front() != '.' && inName.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// What tells one version of a file from another.
struct FileStamp {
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
// shared by every form made of it; none when the file held no form.
struct ReadForm {
	FileStamp fStamp;
	VRefPtr<VJSONObject> fDescription;
	VRefPtr<VFolder> fFolder;
	VString fName;
};

// The forms read so far, by path.
class ShippedFormCache {
public:
	// The description of the file as it is now: read again only when its stamp changed.
	bool Find(VQzDatabase* inDatabase, const std::string& inPath, ReadForm& outForm)
	{
		const FileStamp stamp = TakeStamp(inPath);
		std::lock_guard<std::mutex> lock(fMutex);
		auto found = fForms.find(inPath);
		if (found == fForms.end() || !(found->second.fStamp == stamp))
			found = fForms.insert_or_assign(inPath, Read(inDatabase, inPath, stamp)).first;
		outForm = found->second;
		return outForm.fDescription.Get() != nullptr;
	}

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
	VFormInfo* info = form->MakeFormInfo(0);
	if (!info)
		return false;
	outForm = *info;
	info->Release();
	return true;
}
