#pragma once

// The forms area's side of the database's form services: form lists read from and written to
// their 'TFQz' resources (VFormList_resource), project forms described in files, and the
// layout documents of stored forms ('FOQz').

#include "database/application/FormServices.h"

class VFormServices_resource : public IFormServices {
public:
	std::unique_ptr<IFormList> LoadFormList(VQzDatabase& inDatabase, ulmo::sLONG inID) override;
	std::unique_ptr<IFormList> BuildFormList(VQzDatabase& inDatabase, const std::vector<ulmo::uBYTE>& inBlock) override;
	std::unique_ptr<IFormList> NewFormList(VQzDatabase& inDatabase, bool inProjectList) override;
	std::unique_ptr<IFormLayoutDocument> OpenLayoutDocument(VQzDatabase& inDatabase, ulmo::sWORD inTable, ulmo::sLONG inFormID) override;
	bool LoadProjectForm(VQzDatabase& inDatabase, VDBQzTableProxy* inTable, const ulmo::VString& inPath, VFormInfo& outForm) override;
	MemHandle BuildFormLayout(VQzDatabase& inDatabase, CPseudoResContainer* inContainer, ulmo::sLONG inNumber, MemHandle inData) override;
};
