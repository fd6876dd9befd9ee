/*
 * Turns a JSON form description into a VFormInfo, either from a file found by path or from an
 * object in memory. Both ways resolve the description's references in place first and then build a
 * VJSONForm from that same object, which in turn makes the form information. The folder is used
 * twice: paths and relative references start from it, and the form is created with it.
 */
#include "forms/descriptions/VJSONFormLoader.h"

#include "forms/descriptions/JSONFormInternal.h"
#include "forms/descriptions/VJSONForm.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VFile.h"
#include "platform/base/VFileSystemNamespace.h"
#include "platform/base/VFolder.h"
#include "platform/base/VJSONImporter.h"
#include "platform/base/VJSONObject.h"
#include "platform/base/VJSONPointerResolver.h"

using namespace ulmo;

namespace {

constexpr sLONG kRootFolderOptions = 3;

bool HasFormExtension(const VFile& inFile)
{
	VString extension;
	inFile.GetExtension(extension);
	return extension.EqualToStringRaw("json") || extension.EqualToStringRaw("QzForm");
}

// Either branch hands over a reference of its own, so callers adopt the result without asking
// which folder they got. It is null when the default folder is missing too.
VFolder* RetainFolderOrDefault(VQzDatabase* inDatabase, VFolder* inFolder)
{
	if (inFolder) {
		inFolder->Retain();
		return inFolder;
	}
	return RetainDefaultFormFolder(inDatabase);
}

} // namespace

// Database and table are held as plain pointers and must outlive the loader.
VJSONFormLoader::VJSONFormLoader(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, VJSONObject* inDescription, VFolder* inFolder)
	: fDatabase(inDatabase)
	, fTable(inTable)
	, fDescription(inDescription)
	, fFolder(inFolder)
{
	if (fDescription)
		fDescription->Retain();
	if (fFolder)
		fFolder->Retain();
}

VJSONFormLoader::~VJSONFormLoader()
{
	if (fDescription)
		fDescription->Release();
	if (fFolder)
		fFolder->Release();
}

void VJSONFormLoader::ResolvePointers()
{
	if (!fDescription)
		return;
	// The value wraps the description itself, so callers see the resolved content through their
	// own pointer.
	VJSONValue root(fDescription);
	VJSONPointerResolver resolver(root, fFolder, NamespaceOf(fDatabase));
	resolver.ResolveRecursively(root, true);
}

VFolder* RetainDefaultFormFolder(VQzDatabase* inDatabase)
{
	VFileSystemNamespace* space = NamespaceOf(inDatabase);
	return space ? space->RetainFileSystemRootFolder(VFileSystemNamespace::kProjectRootName, kRootFolderOptions) : nullptr;
}

VJSONForm* LoadJSONFormFromFile(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, const VFile* inFile, const VString& inName)
{
	if (!inFile || !inFile->Exists() || !HasFormExtension(*inFile))
		return nullptr;
	VJSONValue value;
	{
		// A file that is no form description is no form; the task's errors stay as they were.
		StErrorContextInstaller quiet(false, true);
		if (VJSONImporter::ParseFile(*inFile, value, JSON_IMPORT_SKIP_BOM | JSON_IMPORT_ALLOW_COMMENTS) != VE_OK)
			return nullptr;
	}
	// JSON whose root is an array or a plain value ends here. The object is borrowed from the
	// value above, which therefore has to live until the form is built.
	VJSONObject* description = value.GetObject();
	if (!description)
		return nullptr;
	VRefPtr<VFolder> folder(inFile->RetainParentFolder(), false);
	VJSONFormLoader loader(inDatabase, inTable, description, folder.Get());
	loader.ResolvePointers();

	// The caller's name wins, then a non-empty "name" property, then the file name: Invoice.json
	// without a "name" becomes "Invoice".
	VString name = inName;
	if (name.IsEmpty() && (!description->GetPropertyAsString("name", name) || name.IsEmpty()))
		inFile->GetNameWithoutExtension(name);
	return new VJSONForm(inDatabase, inTable, name, folder.Get(), description);
}

VFormInfo* LoadProjectFormByPath(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, VFolder* inFolder, const VString& inPath)
{
	VRefPtr<VFolder> folder(RetainFolderOrDefault(inDatabase, inFolder), false);
	VRefPtr<VFile> file(VFileSystemNamespace::CreateFileFromFileSystemPath(inPath, folder.Get(), NamespaceOf(inDatabase)), false);
	if (!file)
		return nullptr;
	VRefPtr<VJSONForm> form(LoadJSONFormFromFile(inDatabase, inTable, file.Get(), VString()), false);
	return form ? form->MakeFormInfo(0) : nullptr;
}

VFormInfo* LoadFormFromJSONObject(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, VFolder* inFolder, VJSONObject* inObject)
{
	if (!inObject)
		return nullptr;
	VRefPtr<VFolder> folder(RetainFolderOrDefault(inDatabase, inFolder), false);
	VString name;
	// There is no file name to fall back on here, hence the fixed name.
	if (!inObject->GetPropertyAsString("name", name) || name.IsEmpty())
		name = "untitled";
	VJSONFormLoader loader(inDatabase, inTable, inObject, folder.Get());
	loader.ResolvePointers();
	VRefPtr<VJSONForm> form(new VJSONForm(inDatabase, inTable, name, folder.Get(), inObject), false);
	return form->MakeFormInfo(0);
}
