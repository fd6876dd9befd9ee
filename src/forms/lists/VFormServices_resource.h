#pragma once

// The forms area's side of the database's form services: form lists read from and written to
// their 'TFQz' resources (VFormList_resource), and project forms described in files. Stored
// layouts ('FOQz') are not read yet: no layout document is opened.

#include "database/application/FormServices.h"

class VFormServices_resource : public IFormServices {
public:
	std::unique_ptr<IFormList> LoadFormList(VQzDatabase& inDatabase, ulmo::sLONG inID) override;
	std::unique_ptr<IFormList> BuildFormList(VQzDatabase& inDatabase, const std::vector<ulmo::uBYTE>& inBlock) override;
	std::unique_ptr<IFormList> NewFormList(VQzDatabase& inDatabase, bool inProjectList) override;
	std::unique_ptr<IFormLayoutDocument> OpenLayoutDocument(VQzDatabase&, ulmo::sWORD, ulmo::sLONG) override { return nullptr; }
	bool LoadProjectForm(VQzDatabase& inDatabase, VDBQzTableProxy* inTable, const ulmo::VString& inPath, VFormInfo& outForm) override;
};
