#pragma once

// The named binding of one language variable or array of a list box: its name without the
// scope prefix, its scope and, once resolved, the data source of the variable. Reference
// counted; the bag form ("variable") writes the name with the interprocess prefix in force.

#include "forms/listbox/cells/VGridCellValue.h"

#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <cstdint>

namespace ulmo {
class VValueBag;
}
class VDataSource;
class VFormGrid;

// Variable scopes of the list box's bindings.
enum GridVariableScope : uint8_t { kGridLocalScope = 0, kGridProcessScope = 1, kGridInterprocessScope = 2, kGridUnknownScope = 10 };

// The scope a name's prefix gives ("◊" or "<>" interprocess, "$" local, none process) and the
// name without it.
GridVariableScope ParseVariableName(const ulmo::VString& inName, ulmo::VString& outName);

class VGridVariable : public ulmo::IRefCountable {
public:
	static constexpr const char* kElementName = "variable";

	// Empty name, process scope.
	VGridVariable() = default;
	// kGridUnknownScope takes the scope from the name's prefix.
	VGridVariable(const ulmo::VString& inName, uint8_t inScope);
	// Bound to the source (retained): no name, process scope.
	explicit VGridVariable(VDataSource* inSource);
	// The same source retained, name and scope; the stamp starts again.
	VGridVariable(const VGridVariable& inOther);
	VGridVariable& operator=(const VGridVariable&) = delete;

	// The name as stored, without prefix.
	void GetStoredName(ulmo::VString& outName) const { outName = fName; }
	// The name with the interprocess prefix in force for an interprocess variable.
	void GetName(ulmo::VString& outName) const;
	uint8_t GetScope() const { return fScope; }
	VDataSource* GetSource() const { return fSource; }
	// Replaces the source (retained; null unbinds) and forgets the stamp.
	void SetSource(VDataSource* inSource);
	// Binds a named variable of a known scope that has no source yet to the list box's
	// variable of that name; true when it bound.
	bool Resolve(const VFormGrid* inGrid);
	// Binds an unnamed variable without a source to a new dynamic variable of the list box's
	// form; true when it bound.
	bool ResolveUnnamed(const VFormGrid* inGrid, uint8_t inValueKind, bool inMakeArray);
	// True when the variable behind the source was made anew since the last call.
	bool HasChanged();
	// Unbound, or bound to the variable HasChanged last saw.
	bool IsCurrent() const;
	// The grid value type of the source's kind (of the undefined kind without a source).
	virtual GridValueType GetValueType() const;
	// Set on the variables a query result's columns were made with; a copy keeps it.
	bool IsResultVariable() const { return fResult; }
	void SetResultVariable(bool inResult) { fResult = inResult; }

	void SaveToBag(ulmo::VValueBag& ioBag) const;
	// The scope comes from the name's prefix.
	void LoadFromBag(const ulmo::VValueBag& inBag);

protected:
	~VGridVariable() override;

private:
	VDataSource* fSource = nullptr;
	ulmo::VString fName;
	uint8_t fScope = kGridProcessScope;
	uint32_t fStamp = 0;
	bool fResult = false;
};
