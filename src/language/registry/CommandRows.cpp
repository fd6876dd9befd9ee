/*
 * Collects the row sets that files register while the program loads, and serves them in two ways.
 * A catalogue fill walks the sets in name order and gives each row's parts to the catalogue, the
 * kernel table and the direct bodies. Lookups by number use an index built once from the same
 * sets, so a set registered after the first lookup is not found there.
 */
#include "language/registry/CommandRows.h"

#include "language/registry/DirectBodies.h"
#include "language/registry/LanguageCatalog.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<const VCommandRows*>& Sets()
{
	// Local to the function so that it exists before the first constructor pushes to it, whatever
	// order the files' static objects are built in.
	static std::vector<const VCommandRows*> sets;
	return sets;
}

// Rows and their flags by number, made at the first look: every set is registered by then (the
// library and the program have loaded).
struct RowIndex {
	std::vector<const CommandRow*> fRows;
	std::vector<uint32_t> fFlags;
};

const RowIndex& Index()
{
	static const RowIndex index = [] {
		RowIndex made;
		for (const VCommandRows* set : VCommandRows::GetSets())
			for (const CommandRow& row : set->GetRows()) {
				if (row.fNumber < 1)
					continue;
				// Both vectors grow together: number 311 as the first row makes them 312 long, the
				// gaps holding null and 0.
				if (size_t(row.fNumber) >= made.fRows.size()) {
					made.fRows.resize(size_t(row.fNumber) + 1, nullptr);
					made.fFlags.resize(size_t(row.fNumber) + 1, 0);
				}
				made.fRows[size_t(row.fNumber)] = &row;
				made.fFlags[size_t(row.fNumber)] = row.fFlags;
			}
		return made;
	}();
	return index;
}

} // namespace

VCommandRows::VCommandRows(const char* inName, std::span<const CommandRow> inRows, void (*inOnFill)(VLegacyLanguage& ioCatalog))
	: fName(inName)
	, fRows(inRows)
	, fOnFill(inOnFill)
{
	Sets().push_back(this);
}

std::vector<const VCommandRows*> VCommandRows::GetSets()
{
	std::vector<const VCommandRows*> sets = Sets();
	std::sort(sets.begin(), sets.end(), [](const VCommandRows* a, const VCommandRows* b) { return std::strcmp(a->GetName(), b->GetName()) < 0; });
	return sets;
}

const VCommandRows* VCommandRows::Find(const char* inName)
{
	for (const VCommandRows* set : Sets())
		if (std::strcmp(set->fName, inName) == 0)
			return set;
	return nullptr;
}

void VCommandRows::Fill(VLegacyLanguage& ioCatalog) const
{
	for (const CommandRow& row : fRows) {
		// A row flagged 4098 (direct body and preemptive) passes just 2 to the catalogue.
		const int32_t flags = int32_t(row.fFlags) & kCommandPreemptive;
		if (row.fSignature)
			ioCatalog.RegisterCommand(row.fNumber, ulmo::VString(row.fSignature), row.fBody, flags);
		else
			ioCatalog.SetCommandBody(row.fNumber, row.fBody, flags);
		// The kernel is stored with the row's body because FindCommandKernel gives it out only for
		// that same body.
		if (row.fKernel)
			RegisterCommandKernel(row.fNumber, row.fBody, row.fKernel, row.fKernelCounts, row.fInPlaceKernel);
		if (row.fFlags & kCommandDirectBody)
			RegisterDirectBody(row.fNumber, row.fBody);
	}
	if (fOnFill)
		fOnFill(ioCatalog);
}

void FillCommandRows(VLegacyLanguage& ioCatalog)
{
	for (const VCommandRows* set : VCommandRows::GetSets())
		set->Fill(ioCatalog);
}

const CommandRow* FindCommandRow(int32_t inNumber)
{
	const std::vector<const CommandRow*>& rows = Index().fRows;
	return inNumber >= 1 && size_t(inNumber) < rows.size() ? rows[size_t(inNumber)] : nullptr;
}

uint32_t GetCommandRowFlags(int32_t inNumber)
{
	const std::vector<uint32_t>& flags = Index().fFlags;
	return inNumber >= 1 && size_t(inNumber) < flags.size() ? flags[size_t(inNumber)] : 0;
}
