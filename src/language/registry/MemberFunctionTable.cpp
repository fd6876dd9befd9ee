/*
 * Joins the prototype rows of the collection member functions to their native bodies and registers
 * each pair in the catalogue. The rows drive the work: a name that is only in the body table is
 * never registered, while a row whose name has no body is still passed on, with a null body.
 * Adding a working function therefore takes both a row and an entry here, spelled alike.
 */
#include "language/registry/MemberFunctionTable.h"

#include "language/objects/CollectionMembers.h"
#include "language/objects/VQzMemberFunctions.h"
#include "language/registry/LanguageCatalog.h"

#include <cstring>
#include <utility>

namespace {

// Bodies of the collection member functions, by name; "query" and "indices" wait for the
// engine's collection queries.
const std::pair<const char*, VQzMemberFunctionBody> kBodies[] = {
	{ "push", &CollectionMembers::Push },
	{ "unshift", &CollectionMembers::Unshift },
	{ "pop", &CollectionMembers::Pop },
	{ "shift", &CollectionMembers::Shift },
	{ "join", &CollectionMembers::Join },
	{ "map", &CollectionMembers::Map },
	{ "extract", &CollectionMembers::Extract },
	{ "insert", &CollectionMembers::Insert },
	{ "remove", &CollectionMembers::Remove },
	{ "combine", &CollectionMembers::Combine },
	{ "concat", &CollectionMembers::Concat },
	{ "reverse", &CollectionMembers::Reverse },
	{ "orderBy", &CollectionMembers::OrderBy },
	{ "orderByMethod", &CollectionMembers::OrderByMethod },
	{ "clear", &CollectionMembers::Clear },
	{ "sort", &CollectionMembers::Sort },
	{ "filter", &CollectionMembers::Filter },
	{ "some", &CollectionMembers::Some },
	{ "every", &CollectionMembers::Every },
	{ "findIndex", &CollectionMembers::FindIndex },
	{ "find", &CollectionMembers::Find },
	{ "reduce", &CollectionMembers::Reduce },
	{ "lastIndexOf", &CollectionMembers::LastIndexOf },
	{ "indexOf", &CollectionMembers::IndexOf },
	{ "slice", &CollectionMembers::Slice },
	{ "equal", &CollectionMembers::Equal },
	{ "distinct", &CollectionMembers::Distinct },
	{ "countValues", &CollectionMembers::CountValues },
	{ "sum", &CollectionMembers::Sum },
	{ "average", &CollectionMembers::Average },
	{ "count", &CollectionMembers::Count },
	{ "min", &CollectionMembers::Min },
	{ "max", &CollectionMembers::Max },
	{ "copy", &CollectionMembers::Copy },
	{ "resize", &CollectionMembers::Resize },
	{ "fill", &CollectionMembers::Fill },
};

VQzMemberFunctionBody BodyOf(const char* inName)
{
	// Whole names are compared and case counts, so "findIndex" is not taken for "find" and
	// "orderby" finds nothing. The first match wins, which makes a second entry of the same name
	// unreachable.
	for (const auto& [name, body] : kBodies)
		if (std::strcmp(name, inName) == 0)
			return body;
	return nullptr;
}

} // namespace

void RegisterMemberFunctions(VLegacyLanguage& ioCatalog)
{
	for (int32_t i = 0; i < CountCollectionMemberFunctions(); ++i) {
		const MemberFunctionPrototype* row = GetCollectionMemberFunction(i);
		// Registering a name again replaces the earlier function, so if two rows shared a name the
		// later one would stay.
		ioCatalog.RegisterMemberFunction(BodyOf(row->fName), ulmo::VString(row->fName), ulmo::VString(row->fPrototype));
	}
}
