#pragma once

// The element handler of a resource list import ("AllResources.xml"): "database" opens the
// list, each "ressource" fills a pending resource from its attributes and, at its end, stores
// it with the ".blob" found under its type folder beside the list.

#include "platform/base/VRefCountable.h"
#include "platform/base/VTime.h"
#include "platform/markup/VXMLParser.h"
#include "resources/CPseudoResContainer.h"

#include <filesystem>

namespace ulmo {
class VFile;
class VProgressIndicator;
}
class CPseudoResDBQz;

class VResman_Handlers : public ulmo::IXMLHandler {
public:
	// Over the container's table (the container's lock held by the caller); progress by type
	// to inProgress, which is retained.
	VResman_Handlers(const ulmo::VFile& inList, CPseudoResDBQz& inContainer, ulmo::VProgressIndicator* inProgress);
	~VResman_Handlers() override;

	ulmo::IXMLHandler* StartElement(const ulmo::VString& inElementName) override;
	void SetAttribute(const ulmo::VString& inName, const ulmo::VString& inValue) override;
	void EndElement(const ulmo::VString& inElementName) override;
	void SetText(const ulmo::VString& inText) override;

	// Every resource listed was stored, none refused for a bad type, id or blob.
	bool AllStored() const { return fAllStored; }
	// The progress indicator was interrupted: the resources after it were not stored.
	bool WasStopped() const { return fStopped; }

private:
	struct Pending {
		bool hasType = false, hasID = false, badType = false;
		ResType type = 0;
		ulmo::sLONG id = 0;
		bool hasName = false, native = false, hasAttributes = false, hasDate = false;
		ulmo::VString name, attributes;
		ulmo::sLONG8 stamp = 0, options = 0;
		ulmo::VTime modified;
	};
	void StorePending();
	void EndSession();

	CPseudoResDBQz& fContainer;
	std::filesystem::path fFolder;
	ulmo::VRefPtr<ulmo::VProgressIndicator> fProgress;
	// The store's stamp counter when the list began: stamps above it are the list's to keep.
	ulmo::sLONG fStartStamp = 0;
	bool fSessionOpen = false;
	bool fPending = false;
	Pending fRecord;
	bool fInList = false;
	bool fAllStored = true;
	bool fStopped = false;
	bool fAnyType = false;
	ResType fLastType = 0;
	ulmo::sLONG8 fImported = 0;
};
