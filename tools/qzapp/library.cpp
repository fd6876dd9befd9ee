// qzapp library FILE.QzB [--read-only]: the structure opened as a library, as the design tools
// read one without running it, printed as JSON: its name, whether it opened writable, each
// table with its form list, the project forms and the project methods.

#include "QzAppBuild.h"

#include "app/ProgramEntry.h"
#include "database/access/StructureAccess.h"
#include "database/application/MethodListEntry.h"
#include "database/application/VMethodList_resource.h"
#include "database/application/VQzDatabase_Library.h"

#include <nlohmann/json.hpp>

#include <iostream>

using namespace ulmo;
using json = nlohmann::json;

namespace {

// A null list gives an empty array rather than JSON null, so "forms" and "projectForms" are arrays
// whether or not the library has a list for them.
json FormNames(const IFormList* inList)
{
	json names = json::array();
	for (const VFormInfo& form : inList ? inList->GetForms() : std::vector<VFormInfo>())
		names.push_back(form.fName.ToUTF8());
	return names;
}

json MethodNames(VMethodList_resource* inList)
{
	json names = json::array();
	// Method entries are numbered from 1, and a null list counts as zero entries, so the loop body
	// never touches a null pointer.
	for (sLONG n = 1, count = inList ? inList->CountMethods() : 0; n <= count; ++n) {
		MethodListEntry entry;
		VString name;
		// An entry that cannot be read is left out without a message, so the array can be shorter
		// than CountMethods() and a name's position in it is not its entry number.
		if (inList->GetEntry(n, entry)) {
			entry.GetName(name);
			names.push_back(name.ToUTF8());
		}
	}
	return names;
}

} // namespace

int CommandLibrary(const std::vector<std::string>& inArgs)
{
	// The flag counts only as the second argument: "--read-only FILE" is refused with exit code 2,
	// as is a second argument that is anything else.
	const bool readOnly = inArgs.size() == 2 && inArgs[1] == "--read-only";
	if (inArgs.empty() || (inArgs.size() == 2 && !readOnly) || inArgs.size() > 2) {
		std::cerr << "usage: qzapp library FILE.QzB [--read-only]\n";
		return 2;
	}
	if (!StartRuntime()) {
		std::cerr << "qzapp: cannot start the runtime\n";
		return 1;
	}
	const VFilePath file(qzapp::Text(inArgs[0]));
	// The flag chooses between two ways of opening. The "writable" value printed below is asked of
	// the opened library, so it reports the outcome and not the request.
	std::unique_ptr<VQzDatabase_Library> library = readOnly ? NewLibrary(file, true) : OpenLibrary(file);
	if (!library) {
		std::cerr << "qzapp: " << inArgs[0] << " does not open as a library\n";
		return 1;
	}
	VString name;
	library->GetName(name);
	json tables = json::array();
	// Walks the tables by number, starting after 0 and ending at the first result that is not
	// positive. With tables 1 and 3 it asks after 0, 1 and 3, so gaps in the numbering produce no
	// rows.
	for (sWORD t = library->NextTableNumberAfter(0); t > 0; t = library->NextTableNumberAfter(t)) {
		VString table;
		GetTableName(library->TableProxyAt(t), table);
		tables.push_back({ { "number", t }, { "name", table.ToUTF8() }, { "forms", FormNames(library->GetFormListOfTable(library->TableProxyAt(t))) } });
	}
	json out = { { "name", name.ToUTF8() }, { "file", library->GetQualifiedName().ToUTF8() }, { "writable", library->IsStructureWritable() }, { "tables", tables },
		{ "projectForms", FormNames(library->GetProjectFormList()) }, { "methods", MethodNames(library->GetMethodList()) } };
	std::cout << out.dump() << "\n";
	return 0;
}
