#include "forms/dialogs/ShippedDialogForms.h"

#include "database/application/FormServices.h"
#include "forms/descriptions/VJSONFormLoader.h"

#include "platform/base/VFolder.h"
#include "platform/base/VProcess.h"

#include <string>

using namespace ulmo;

namespace {

bool IsPlainFormName(const std::string& inName)
{
	return !inName.empty() && inName.front() != '.' && inName.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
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
	VRefPtr<VFolder> folder(new VFolder(VString((path + "dialogs/").c_str())), false);
	VFormInfo* form = LoadProjectFormByPath(inDatabase, nullptr, folder.Get(), VString((name + ".json").c_str()));
	if (!form)
		return false;
	outForm = *form;
	form->Release();
	return true;
}
