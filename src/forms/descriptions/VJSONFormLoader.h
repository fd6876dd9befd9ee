#pragma once

// Forms of the project: a form description file ("json" or "QzForm") under the project's
// folder, or a JSON object, becomes a VFormInfo. Nothing is cached: every call reads the file
// again, and the form information is the caller's, in no form list.

#include "platform/base/VString.h"

namespace ulmo {
class VFile;
class VFolder;
class VJSONObject;
} // namespace ulmo
class VDBQzTableProxy;
class VJSONForm;
class VQzDatabase;
struct VFormInfo;

// While a description's JSON references are resolved: the description and the folder its
// relative references start from (both retained).
class VJSONFormLoader {
public:
	VJSONFormLoader(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, ulmo::VJSONObject* inDescription, ulmo::VFolder* inFolder);
	virtual ~VJSONFormLoader();
	VJSONFormLoader(const VJSONFormLoader&) = delete;
	VJSONFormLoader& operator=(const VJSONFormLoader&) = delete;

	// Replaces the references inside the description, in place; those that cannot be
	// resolved (or are refused) stay as they are.
	void ResolvePointers();

private:
	VQzDatabase* fDatabase;
	VDBQzTableProxy* fTable;
	ulmo::VJSONObject* fDescription;
	ulmo::VFolder* fFolder;
};

// The folder a form path is taken from when none is given: the namespace's "PROJECT" root
// (retained); null without one.
ulmo::VFolder* RetainDefaultFormFolder(VQzDatabase* inDatabase);

// A new form information (the caller releases it) for a file-system path taken from the
// folder (null: the default folder); null when no form results.
VFormInfo* LoadProjectFormByPath(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, ulmo::VFolder* inFolder, const ulmo::VString& inPath);
// The same for a description in memory, whose references are resolved in place.
VFormInfo* LoadFormFromJSONObject(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, ulmo::VFolder* inFolder, ulmo::VJSONObject* inObject);
// A new form (count 1) from a description file; null when it cannot be read as one.
VJSONForm* LoadJSONFormFromFile(VQzDatabase* inDatabase, VDBQzTableProxy* inTable, const ulmo::VFile* inFile, const ulmo::VString& inName);
