#pragma once

// Named constants grouped in themes. Each source (the database, each plug-in) loads one
// VQzConstantList; the process-wide VQzConstantsManager asks the registered lists in order.
// Constant tokens hold the name, or for themes below 15000 the binary pair (theme, index).

#include "values/tokens/TokenFormat.h"
#include "platform/base/VRefCountable.h"
#include "platform/base/VString.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ulmo {
class VValueSingle;
class VValueBag;
}
struct LanguageValue;

constexpr int16_t kFirstNamedThemeId = 15000;

class VQzConstant {
public:
	VQzConstant(const ulmo::VString& inName, int32_t inId, int16_t inTheme, int16_t inIndex, ulmo::VValueSingle* inValue);
	~VQzConstant();
	VQzConstant(const VQzConstant&) = delete;
	VQzConstant& operator=(const VQzConstant&) = delete;

	const ulmo::VString& GetName() const { return fName; }
	int32_t GetId() const { return fId; }
	int16_t GetThemeId() const { return fTheme; }
	int16_t GetIndex() const { return fIndex; }
	const ulmo::VValueSingle* GetValue() const { return fValue; }
	// Name form for themes from 15000 up, else the binary form.
	void MakeToken(TokenRecord& outToken) const;
	bool EqualsNumber(int32_t inNumber) const;

private:
	ulmo::VString fName;
	int32_t fId;
	int16_t fTheme;
	int16_t fIndex;
	ulmo::VValueSingle* fValue;
};

using VQzConstantTheme = std::vector<VQzConstant*>;

class VQzConstantList : public ulmo::IRefCountable {
public:
	VQzConstantList() = default;
	~VQzConstantList() override;

	// Looks a resource name up in the localization; false when it has none.
	using XliffResolver = std::function<bool(const ulmo::VString& inResName, ulmo::VString& outText)>;
	// One XLIFF group bag of restype "x-QzK#" as one theme.
	void LoadXliffTheme(const ulmo::VValueBag& inGroup, const XliffResolver& inResolver);
	// One "QzK#" resource: a 16-bit count then Pascal strings "name:value" (Mac set).
	bool LoadResourceTheme(int16_t inThemeId, const ulmo::VString& inThemeName, const uBYTE* inData, int32_t inSize);

	bool AddConstant(VQzConstantTheme& ioTheme, int16_t inThemeId, int16_t inIndex, const ulmo::VString& inName, const ulmo::VString& inValueText, bool inFromResource);
	void AddTheme(std::unique_ptr<VQzConstantTheme> inTheme, const ulmo::VString& inName, int16_t inId);

	const VQzConstant* FindConstantByName(const ulmo::VString& inName) const;
	const VQzConstant* FindConstantByToken(const TokenRecord& inToken) const;
	const VQzConstantTheme* FindThemeById(int16_t inId) const;
	const VQzConstantTheme* FindThemeByName(const ulmo::VString& inName) const;
	void ListThemeNames(std::vector<ulmo::VString>& ioNames) const;
	void CompleteConstantNames(const ulmo::VString& inPrefix, std::vector<ulmo::VString>& ioNames) const;
	bool ForEachConstant(const std::function<bool(const VQzConstant&)>& inCallback) const;
	size_t GetThemeCount() const { return fThemesById.size() + fThemesWithoutId; }

private:
	std::vector<VQzConstant*> fInOrder; // owns the constants, insertion order
	std::unordered_map<int32_t, VQzConstant*> fById;
	std::map<ulmo::VString, VQzConstant*> fByName;
	int16_t fCounter = 0;
	std::vector<std::unique_ptr<VQzConstantTheme>> fThemes; // owns the vectors
	std::map<ulmo::VString, VQzConstantTheme*> fThemesByName;
	std::map<int16_t, VQzConstantTheme*> fThemesById;
	size_t fThemesWithoutId = 0;
};

class VQzConstantsManager {
public:
	~VQzConstantsManager();

	void AddConstantList(VQzConstantList* inList);
	void RemoveConstantList(VQzConstantList* inList);

	bool FindConstantToken(const ulmo::VString& inName, TokenRecord& outToken) const;
	bool GetConstantName(const TokenRecord& inToken, ulmo::VString& outName) const;
	bool GetConstantNameById(int16_t inTheme, int16_t inIndex, ulmo::VString& outName) const;
	const ulmo::VValueSingle* GetConstantValueByToken(const TokenRecord& inToken) const;
	const ulmo::VValueSingle* GetConstantValueByName(const ulmo::VString& inName) const;
	void GetConstantValueCell(const TokenRecord& inToken, LanguageValue& outCell) const;
	const VQzConstantTheme* FindThemeById(int16_t inId) const;
	const VQzConstantTheme* FindThemeByName(const ulmo::VString& inName) const;
	void ListThemeNames(std::vector<ulmo::VString>& ioNames) const;
	void CompleteConstantNames(const ulmo::VString& inPrefix, std::vector<ulmo::VString>& ioNames, bool inAllLists) const;
	bool ForEachConstant(const std::function<bool(const VQzConstant&)>& inCallback) const;
	bool FindConstantNameByValue(int16_t inTheme, int32_t inNumber, ulmo::VString& outName) const;
	void GetConstantValueCellByName(const uBYTE* inPascalName, LanguageValue& outCell) const;
	// Reports each constant of the list that a registered list already knows (by name, or
	// for numbered themes by token); returns the messages, changes nothing.
	std::vector<ulmo::VString> CheckConstantList(const VQzConstantList& inList) const;

private:
	std::vector<VQzConstantList*> fLists;
};

VQzConstantsManager* GetConstantsManager();
void DeleteConstantsManager();

// A name token as it is; a binary one as "%%K" theme ";" index ":" name "%%" (UTF-8, at most 255 bytes).
void FormatConstantTag(const TokenRecord& inToken, uBYTE* outPascal);

// Binary constant token (theme, index).
void MakeBinaryConstantToken(int16_t inTheme, int16_t inIndex, TokenRecord& outToken);
bool IsBinaryReference(const uBYTE* inPascal);
