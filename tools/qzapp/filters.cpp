// The named entry filters of a source folder: structure.xml's "filter" elements (name, value),
// stored as 'STQz' 0 in the filter manager's bag; and back again for qzapp extract.

#include "QzAppBuild.h"

#include "database/application/VFilterManager.h"
#include "platform/base/VPtrStream.h"
#include "platform/base/VTime.h"
#include "platform/base/VValueBag.h"
#include "resources/CPseudoResContainer.h"

#include <set>

using namespace ulmo;

namespace {

// Carries named filters between the structure definition and a resource store. For a build,
// ReadFilters checks the definition's elements and fills a filter manager, which StoreFilters
// writes as one resource. ExtractFilters goes the other way, reading that resource through a
// filter manager and adding the elements to a definition.
constexpr ResType kFiltersType = MakeOsType("STQz");

using qzapp::Refusal;

} // namespace

// Throws Refusal on a missing, empty or repeated name; a missing value is accepted as empty text.
VRefPtr<VFilterManager_resource> qzapp::ReadFilters(const VValueBag& inDefinition)
{
	VRefPtr<VFilterManager_resource> filters(new VFilterManager_resource, false);
	std::set<std::u16string> names;
	VIndex count = inDefinition.GetElementsCount("filter");
	for (VIndex i = 1; i <= count; ++i) {
		const VValueBag* element = inDefinition.GetNthElement("filter", i);
		VString name = element->GetStringOrDefault("name", VString());
		if (name.IsEmpty())
			throw Refusal{ "structure.xml: a filter has no name" };
		// Names are compared exactly, unit by unit, so "Zip" and "zip" count as two filters.
		if (!names.insert(std::u16string(name.View())).second)
			throw Refusal{ "structure.xml: two filters are named " + name.ToUTF8() };
		filters->AddFilter(name, element->GetStringOrDefault("value", VString()));
	}
	return filters;
}

bool qzapp::StoreFilters(CPseudoResContainer* inStore, const VFilterManager_resource& inFilters, std::string& outMessage)
{
	// With no filters nothing is stored and the call succeeds; ExtractFilters takes the missing
	// resource as no filters.
	if (inFilters.CountFilters() == 0)
		return true;
	VValueBag bag;
	inFilters.WriteFiltersBag(bag);
	VPtrStream stream;
	VError err = stream.OpenWriting();
	if (err == VE_OK)
		err = bag.WriteToStream(&stream);
	VString name;
	name.SetNull(true);
	VResourceInfo info(name, VTime::Now());
	sLONG stamp = 0;
	// The order matters: writing is closed first, even after an error, and the data is handed to
	// the store only if both the writing and the closing succeeded.
	if (stream.CloseWriting() != VE_OK || err != VE_OK
		|| inStore->AddResourceData(stream.GetDataPtr(), sLONG(stream.GetDataSize()), kFiltersType, 0, &info, &stamp, true) != kPseudoResOK) {
		outMessage = "cannot write the filters";
		return false;
	}
	return true;
}

void qzapp::ExtractFilters(CPseudoResContainer* inStore, VValueBag& ioDefinition)
{
	int16_t err = 0;
	MemHandle handle = inStore->GetResource(kFiltersType, 0, &err);
	// A missing or empty resource leaves the definition as it is; one with data that cannot be
	// parsed is refused.
	if (!handle || GetMemHandleSize(handle) == 0)
		return;
	VConstPtrStream stream(*handle, VSize(GetMemHandleSize(handle)));
	VRefPtr<VValueBag> bag(new VValueBag, false);
	if (stream.OpenReading() != VE_OK || bag->ReadFromStream(&stream) != VE_OK)
		throw Refusal{ "the filters cannot be read" };
	(void)stream.CloseReading();
	VRefPtr<VFilterManager_resource> filters(new VFilterManager_resource, false);
	filters->ReadFiltersBag(*bag);
	for (VFilterIterator walk(filters.Get()); !walk.IsAtEnd(); walk.Next()) {
		// The iterator hands over a retained filter, which this pointer releases at the end of
		// each round.
		VRefPtr<VFilter> filter(walk.RetainCurrentFilter(), false);
		VValueBag* element = ioDefinition.AddNewElement("filter");
		element->SetString("name", filter->GetName());
		element->SetString("value", filter->GetValue());
	}
}
