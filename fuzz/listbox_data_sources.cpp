// Any XML bag read as list box column data sources: the root's and each column's
// "datasource" element make a source (or none) without a crash, whatever their kinds,
// levels, names and formula blobs (sizes from the bytes included), and what a source saves
// loads back to the same source.
#include "app/ProgramEntry.h"
#include "forms/listbox/gridview/GridData.h"
#include "language/parser/ICodeDatabase.h"
#include "language/parser/VListCodeDatabase.h"
#include "platform/base/VErrorContext.h"
#include "platform/base/VPlainXMLReader.h"
#include "platform/base/VValueBag.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

using namespace ulmo;

namespace {

void InstallNames()
{
	static VListCodeDatabase* names = [] {
		if (!StartRuntime()) {
			std::fprintf(stderr, "the runtime does not start\n");
			std::abort();
		}
		auto* made = new VListCodeDatabase;
		made->SetAcceptsDotSyntax(true);
		made->AddTable(1, VString("People"));
		made->AddField(1, 1, VString("Name"));
		SetHostCodeDatabase(made);
		return made;
	}();
	(void)names;
}

void RoundTrip(const VValueBag& inColumn)
{
	VGridData* data = MakeGridDataFromBag("datasource", inColumn);
	if (!data)
		return;
	VValueBag saved;
	VValueBag* source = saved.AddNewElement("datasource");
	source->SetLong("kind", data->GetDataKind());
	data->SaveToBag(*source->AddNewElement(data->GetElementName()));
	VGridData* again = MakeGridDataFromBag("datasource", saved);
	if (!again)
		__builtin_trap();
	VString name, nameAgain;
	data->GetDataName(name);
	again->GetDataName(nameAgain);
	if (again->GetDataKind() != data->GetDataKind() || again->GetDeclaredType() != data->GetDeclaredType() || again->GetLevelCount() != data->GetLevelCount() || !(name == nameAgain))
		__builtin_trap();
	for (int32_t row = 0; row <= 2; ++row)
		delete data->GetCellValue(row, 0);
	again->Release();
	data->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	InstallNames();
	StErrorContextInstaller errors(false);
	VString text;
	text.FromUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
	VValueBag bag;
	if (!ReadPlainXMLBag(text, VString(), 64, bag))
		return 0;
	RoundTrip(bag);
	const VIndex count = bag.GetElementsCount("column");
	for (VIndex i = 1; i <= count && i <= 8; ++i)
		if (const VValueBag* column = bag.GetNthElement("column", i))
			RoundTrip(*column);
	return 0;
}
