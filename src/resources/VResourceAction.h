#pragma once

// A change of the server's resources pushed to its clients: what changed (the kind), in which
// container, which resource, the change's stamp and, by kind, its date and name. Its stream
// form, integers in the stream's byte order: a leading value, the kind (1 byte), the
// container number (2), the type (4), the id (4), the stamp (4), then the date for MODIFY,
// the name for NAME, the date then the name for ADD, nothing for DELETE and DELETE ALL.

#include "platform/base/VRefCountable.h"
#include "platform/base/VStream.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"
#include "resources/CPseudoResContainer.h"

#include <cstdint>

enum class EResourceAction : ulmo::uBYTE {
	kModify = 1,
	kName = 2,
	kAdd = 3,
	kDelete = 4,
	kDeleteAll = 5,
};

class VResourceAction : public ulmo::IRefCountable {
public:
	VResourceAction() = default;
	VResourceAction(EResourceAction inKind, int16_t inContainer, ResType inType, ulmo::sLONG inID, ulmo::sLONG inStamp)
		: fKind(inKind)
		, fContainer(inContainer)
		, fType(inType)
		, fID(inID)
		, fStamp(inStamp)
	{}

	EResourceAction GetKind() const { return fKind; }
	int16_t GetContainerNumber() const { return fContainer; }
	ResType GetType() const { return fType; }
	ulmo::sLONG GetID() const { return fID; }
	ulmo::sLONG GetStamp() const { return fStamp; }
	const ulmo::VTime& GetDate() const { return fDate; }
	const ulmo::VString& GetName() const { return fName; }
	void SetDate(const ulmo::VTime& inDate) { fDate = inDate; }
	void SetName(const ulmo::VString& inName) { fName = inName; }
	ulmo::sLONG GetLeadingValue() const { return fLeading; }
	void SetLeadingValue(ulmo::sLONG inValue) { fLeading = inValue; }

	// The listener action of the kind (kResActionDataReplaced and the others).
	int16_t GetListenerAction() const { return int16_t(fKind); }

	[[nodiscard]] ulmo::VError WriteToStream(ulmo::VStream& ioStream) const;
	// A kind outside 1 to 5 is refused (VE_STREAM_BAD_DATA) and nothing of the
	// action after it is read; otherwise the stream's last error.
	[[nodiscard]] ulmo::VError ReadFromStream(ulmo::VStream& ioStream);

private:
	bool HasDate() const { return fKind == EResourceAction::kModify || fKind == EResourceAction::kAdd; }
	bool HasName() const { return fKind == EResourceAction::kName || fKind == EResourceAction::kAdd; }

	EResourceAction fKind = EResourceAction::kModify;
	int16_t fContainer = 0;
	ResType fType = 0;
	ulmo::sLONG fID = 0;
	ulmo::sLONG fStamp = 0;
	ulmo::sLONG fLeading = 0;
	ulmo::VTime fDate;
	ulmo::VString fName;
};
