#include "database/application/VQzDatabase_dialqz.h"

#include "values/tokens/VQzTokens.h"
#include "platform/base/VFolder.h"
#include "platform/base/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "resources/VQzPictureProxy.h"
#include "resources/SpecialFolders.h"
#include "resources/VResourceChain.h"
#include "runtime/localization/VQzLocalizationManager.h"

#include <cstring>
#include <memory>

using namespace ulmo;

namespace {

constexpr ResType kFormResType = MakeOsType("FOQz");
constexpr ResType kCodeResType = MakeOsType("CCQz");
constexpr sLONG kLargestDialogID = 32767;

std::unique_ptr<VQzDatabase_dialqz>& Instance()
{
	static std::unique_ptr<VQzDatabase_dialqz> sInstance;
	return sInstance;
}

void PutLong(std::vector<uBYTE>& ioBytes, size_t inOffset, sLONG inValue)
{
	std::memcpy(ioBytes.data() + inOffset, &inValue, sizeof(inValue));
}

// Resource loading off while the forms are counted: their data is not needed.
class StResLoadOff {
public:
	StResLoadOff() { SetResLoad(false); }
	~StResLoadOff() { SetResLoad(true); }
};

} // namespace

VQzDatabase_dialqz::VQzDatabase_dialqz(VResourceChain* inChain, VQzLocalizationManager* inLocalization)
	: VQzDatabase(nullptr)
	, fChain(inChain)
{
	if (inLocalization)
		SetLocalizationManager(inLocalization);
}

VQzDatabase_dialqz::~VQzDatabase_dialqz()
{
	if (GetDialogsPictureDatabase() == this)
		SetDialogsPictureDatabase(nullptr);
	// Components run in this root: they go first.
	fLoadedComponents.clear();
	fTokens.clear();
	SetLanguageRoot(nullptr);
	fRoot.Reset();
}

bool VQzDatabase_dialqz::Open()
{
	if (!fChain)
		return false;
	std::vector<uBYTE>& structure = GetStructureResource();
	structure.assign(kStructureResourceHeaderSize, 0);
	std::memcpy(structure.data(), &kStructureResourceSignature, sizeof(kStructureResourceSignature));
	VRefPtr<VValueBag> settings(new VValueBag, false);
	SetSettings(settings.Get());
	SetUnicodeMode(true);
	fFormList = BuildFormListFromResources(*fChain);
	std::unique_ptr<IFormList> forms = FormServicesSlot().Get().BuildFormList(*this, fFormList);
	if (!forms)
		return false;
	SetProjectFormList(std::move(forms));
	VDBLanguageRoot* root = GetDatabaseLanguage().NewLanguageRoot(this, nullptr, false);
	if (!root)
		return false;
	fRoot = VOwnedLanguageRoot(root);
	SetLanguageRoot(root);
	// The dialogs' pictures by name are those of the program's resources folder.
	VRefPtr<VFolder> pictures(RetainOwnResourcesFolder(), false);
	VQzLocalizationManager* localization = GetLocalizationManager();
	const sLONG dialect = localization ? sLONG(localization->GetDialectCode()) : sLONG(kDialectNone);
	VRefPtr<VQzPictureManager> manager(new VQzPictureManager(this, fChain.Get(), pictures.Get(), dialect), false);
	SetPictureManager(manager.Get());
	return LoadInternalComponents();
}

bool VQzDatabase_dialqz::LoadInternalComponents()
{
	LoadComponentsFromFolder(*this, 9);
	IDatabaseLanguage& language = GetDatabaseLanguage();
	if (!fRoot.Get() || !language.LinkComponents(fRoot.Get()))
		return false;
	for (const auto& component : fLoadedComponents) {
		VDBLanguageRoot* root = component->GetLanguageRoot();
		if (!root || !language.LinkComponents(root))
			return false;
	}
	return true;
}

VQzDatabase_component* VQzDatabase_dialqz::GetLoadedComponent(sLONG inIndex) const
{
	return inIndex >= 0 && inIndex < sLONG(fLoadedComponents.size()) ? fLoadedComponents[size_t(inIndex)].get() : nullptr;
}

void VQzDatabase_dialqz::AdoptComponent(std::unique_ptr<VQzDatabase_component> inComponent)
{
	AddComponent(inComponent.get());
	fLoadedComponents.push_back(std::move(inComponent));
}

VFilePath VQzDatabase_dialqz::GetComponentsFolder(sLONG inKind) const
{
	VRefPtr<VFolder> folder(RetainSpecialFolder(inKind, false, this), false);
	return folder && folder->Exists() ? folder->GetPath() : VFilePath();
}

VQzTokens* VQzDatabase_dialqz::RetainMethodCode(sLONG inMethodID, sWORD* outError)
{
	auto fail = [outError]() -> VQzTokens* {
		if (outError)
			*outError = kPseudoResNotFound;
		return nullptr;
	};
	if (inMethodID == 0 || inMethodID < -kLargestDialogID || inMethodID > kLargestDialogID)
		return fail();
	auto cached = fTokens.find(inMethodID);
	if (cached == fTokens.end()) {
		std::vector<uBYTE> bytes;
		if (!fChain || !fChain->GetResourceData(kCodeResType, inMethodID, bytes) || bytes.empty())
			return fail();
		VQzTokens* tokens = MakeTokensFromStream(bytes.data(), int32_t(bytes.size()));
		if (!tokens)
			return fail();
		cached = fTokens.emplace(inMethodID, VRefPtr<VQzTokens>(tokens, false)).first;
	}
	if (outError)
		*outError = 0;
	cached->second->Retain();
	return cached->second.Get();
}

VQzDatabase_dialqz* VQzDatabase_dialqz::Get()
{
	auto& instance = Instance();
	if (!instance) {
		VRefPtr<VResourceChain> chain(new VResourceChain, false);
		instance = NewDialogDatabase(chain.Get(), GetApplicationLocalizationManager());
		SetDialogsPictureDatabase(instance.get());
	}
	return instance.get();
}

std::unique_ptr<VQzDatabase_dialqz> NewDialogDatabase(VResourceChain* inChain, VQzLocalizationManager* inLocalization)
{
	auto made = std::make_unique<VQzDatabase_dialqz>(inChain, inLocalization);
	if (!made->Open())
		return nullptr;
	return made;
}

void VQzDatabase_dialqz::Release()
{
	Instance().reset();
}

std::vector<uBYTE> BuildFormListFromResources(const VResourceChain& inChain)
{
	sLONG count = inChain.CountResources(kFormResType);
	std::vector<uBYTE> list(kFormListHeaderSize + kFormRecordSize * size_t(count), 0);
	sLONG kept = 0;
	{
		StResLoadOff off;
		for (sLONG i = 1; i <= count; ++i) {
			Handle form = inChain.GetIndResource(kFormResType, i);
			if (!form)
				continue;
			sWORD id = 0;
			ResType type = 0;
			unsigned char name[256] = {};
			(void)inChain.GetResourceInfo(form, &id, type, name);
			if (name[0] == 0)
				continue;
			size_t record = kFormListHeaderSize + kFormRecordSize * size_t(kept);
			uBYTE length = name[0] > kFormNameLength ? uBYTE(kFormNameLength) : name[0];
			list[record] = length;
			std::memcpy(list.data() + record + 1, name + 1, length);
			PutLong(list, record + 32, id);
			bool hasMethod = false;
			{
				StResLoadOff stillOff;
				hasMethod = inChain.GetResource(kCodeResType, id) != nullptr;
			}
			PutLong(list, record + 36, hasMethod ? id : 0);
			++kept;
		}
	}
	list.resize(kFormListHeaderSize + kFormRecordSize * size_t(kept));
	PutLong(list, 0, kept);
	return list;
}

ulmo::VFolder* VQzDatabase_dialqz::RetainOwnResourcesFolder() const
{
	return RetainApplicationResourcesFolder();
}
