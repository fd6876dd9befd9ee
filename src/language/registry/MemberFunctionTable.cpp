#include "language/registry/MemberFunctionTable.h"

#include "language/objects/VQzMemberFunctions.h"
#include "language/registry/LanguageCatalog.h"

#include <cstring>
#include <utility>

namespace {

// Bodies of the collection member functions written so far, by name.
const std::pair<const char*, VQzMemberFunctionBody> kBodies[] = {
	{"", nullptr},
};

VQzMemberFunctionBody BodyOf(const char* inName)
{
	for (const auto& [name, body] : kBodies)
		if (std::strcmp(name, inName) == 0)
			return body;
	return nullptr;
}

}	// namespace

void RegisterMemberFunctions(VLegacyLanguage& ioCatalog)
{
	for (int32_t i = 0; i < CountCollectionMemberFunctions(); ++i) {
		const MemberFunctionPrototype* row = GetCollectionMemberFunction(i);
		ioCatalog.RegisterMemberFunction(BodyOf(row->fName), ulmo::VString(row->fName), ulmo::VString(row->fPrototype));
	}
}
