// The language contexts as the database asks for them, installed when the library loads.

#include "database/application/DatabaseLanguage.h"
#include "language/context/VDBLanguageContext.h"
#include "language/context/VDBLanguageRoot.h"
#include "language/context/VLanguageTransferArray.h"
#include "language/datasources/VDataSource.h"

namespace {

class VDatabaseLanguage final : public IDatabaseLanguage {
public:
	VDBLanguageContext* GetTaskContext() override { return GetTaskLanguageContext(); }
	VDBLanguageContext* GetEffectiveContext(VDBLanguageContext* inContext) override { return GetEffectiveLanguageContext(inContext); }
	VQzDatabase* GetDatabase(VDBLanguageContext* inContext) override { return inContext->GetDatabase(); }
	VDBBaseContext* GetBaseContext(VDBLanguageContext* inContext) override { return inContext->GetBaseContext(); }
	VDBLanguageContext* FindContextForDatabase(VDBLanguageContext* inContext, const VQzDatabase* inDatabase) override
	{
		return inContext->FindContextForDatabase(inDatabase);
	}
	int16_t ExecuteMethod(VDBLanguageContext* inContext, VMethodInfo_resource* inMethod, int32_t inCount, LanguageValue** ioCells, VDBQzTableProxy* inTable, int16_t inTableNumber) override
	{
		return inContext->ExecuteMethodByRef(inMethod, inCount, ioCells, inTable, nullptr, inTableNumber, 0);
	}
	int32_t CopyVariableValue(VDBLanguageContext* inContext, uint8_t inScope, const uint8_t* inName, LanguageValue& outValue) override
	{
		return inContext->CopyVariableValue(inScope, inName, 0, outValue);
	}
	int32_t GetDateConversionMode(VDBLanguageContext* inContext) override { return inContext->GetDateConversionMode(); }
	bool WritesMillisecondTimesInJSON(VDBLanguageContext* inContext) override { return inContext->WritesMillisecondTimesInJSON(); }
	bool IsRemote(VDBLanguageContext* inContext) override { return inContext->GetRoot() && inContext->GetRoot()->IsRemote(); }
	VNamedSetList* GetNamedSetList(VDBLanguageContext* inContext, bool inInterprocess, bool inCreate) override
	{
		if (!inInterprocess)
			return inContext->GetNamedSetList(inCreate);
		return inContext->GetRoot() ? inContext->GetRoot()->GetNamedSetList(inCreate) : nullptr;
	}
	VNamedSelectionList* GetNamedSelectionList(VDBLanguageContext* inContext, bool inInterprocess, bool inCreate) override
	{
		if (!inInterprocess)
			return inContext->GetNamedSelectionList(inCreate);
		return inContext->GetRoot() ? inContext->GetRoot()->GetNamedSelectionList(inCreate) : nullptr;
	}
	bool IsUnicodeMode(VDBLanguageContext* inContext) override
	{
		VDBLanguageRoot* root = inContext ? inContext->GetLanguageRoot() : nullptr;
		return root && root->IsUnicodeMode();
	}
	int16_t GetLanguageErrorCode(VDBLanguageContext* inContext) override { return inContext->GetLanguageErrorCode(); }
	uint32_t GetDataSourceModeFlags(VDBLanguageContext* inContext) override { return inContext->GetDataSourceModeFlags(); }
	void RetainDataSource(VDataSource* inSource) override { inSource->Retain(); }
	void ReleaseDataSource(VDataSource* inSource) override { inSource->Release(); }
	std::unique_ptr<ITransferArray> OpenArray(VDataSource* inSource) override { return std::make_unique<VLanguageTransferArray>(inSource); }
	uint8_t GetDataSourceKind(VDataSource* inSource, int16_t* outLength) override { return inSource->GetKind(outLength); }
	int32_t ReadDataSource(VDataSource* inSource, LanguageValue& outValue) override { return inSource->GetValue(outValue); }
	int32_t WriteDataSource(VDataSource* inSource, LanguageValue& ioValue) override
	{
		return inSource->SetValue(ioValue, int32_t(VDataSource::kNotify | VDataSource::kHandOver));
	}
	int32_t WriteDataSourceLong(VDataSource* inSource, int32_t inValue) override { return inSource->SetLong(inValue); }
	bool IsAborting(VDBLanguageContext* inContext) override { return inContext->IsAborting(); }
	const bool* GetAbortFlag(VDBLanguageContext* inContext) override { return inContext->GetAbortFlag(); }
	void BeginAbort(VDBLanguageContext* inContext) override { inContext->BeginAbort(false); }
	void KeepTaskContext(VDBLanguageContext* inContext) override { inContext->KeepTaskContext(); }
	void EndKeepTaskContext(VDBLanguageContext* inContext) override { inContext->EndKeepTaskContext(); }
	void SetTask(VDBLanguageContext* inContext, ulmo::VTask* inTask) override { inContext->SetTask(inTask); }
	void EndTopLevelExecution(VDBLanguageContext* inContext) override { inContext->EndTopLevelExecution(1); }
	void ReleaseContext(VDBLanguageContext* inContext) override { inContext->Release(); }
};

[[maybe_unused]] const bool sDatabaseLanguageInstalled = [] {
	static VDatabaseLanguage sLanguage;
	DatabaseLanguageSlot().Install(&sLanguage);
	return true;
}();

} // namespace
