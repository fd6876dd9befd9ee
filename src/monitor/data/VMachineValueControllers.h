#pragma once

// The standalone values of the machine pages: the local time, the machine's names and
// whether its figures may be read, the memory, the processors and the network, each sampled
// from the system.

#include "monitor/data/VValueController.h"
#include "platform/base/VString.h"
#include "platform/base/VTime.h"

#include <vector>

class VValueController_LocalTime : public VValueController {
public:
	static constexpr ulmo::sLONG kKind = 0;

	VValueController_LocalTime();
	explicit VValueController_LocalTime(const ulmo::VString& inName);

	ulmo::sLONG GetKind() const override { return kKind; }
	ulmo::sLONG GetValueType() const override { return kTypeString; }
	ulmo::VString& GetString(ulmo::VString& outString) const override;
	ulmo::sLONG GetLong() const override;
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	bool Sample(ulmo::uLONG) override;
	void InitValue();

private:
	ulmo::VTime fTime;
};

// The addresses the server answers on: the host's IPv4 addresses.
std::vector<ulmo::VString> GetServerIPAddresses();
// The addresses as the machine page shows them, separated by ", ".
ulmo::VString JoinIPAddresses(const std::vector<ulmo::VString>& inAddresses);

// The machine's host name (2), system (3), processor (4), whether its figures may be read
// (13) and the volume shadow copy state (16, none here).
class VValueController_MachineInfoProxy : public VValueController {
public:
	enum EKind : ulmo::sLONG {
		kKindHostName = 2,
		kKindSystem = 3,
		kKindProcessor = 4,
		kKindAddresses = 5,
		kKindSystemInfoAllowed = 13,
		kKindRunsAsService = 15,
		kKindVolumeShadowCopy = 16
	};
	static bool ServesKind(ulmo::sLONG inKind);

	explicit VValueController_MachineInfoProxy(ulmo::sLONG inKind);
	VValueController_MachineInfoProxy(const ulmo::VString& inName, ulmo::sLONG inKind);

	ulmo::sLONG GetKind() const override { return fKind; }
	ulmo::sLONG GetValueType() const override;
	ulmo::VString& GetString(ulmo::VString& outString) const override;
	ulmo::sLONG GetLong() const override;
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	bool Sample(ulmo::uLONG) override;
	void InitValue();

private:
	ulmo::sLONG fKind;
	ulmo::VString fText; // the host name, the system or the processor
	std::vector<ulmo::VString> fAddresses;
	bool fRunsAsService = false;
	bool fSystemInfoAllowed = false;
	ulmo::sLONG fVolumeShadowCopy = 0;
};

// The physical memory table (18: this application, the others, free) and the application's
// virtual memory (19), in bytes.
class VValueController_Memory : public VValueController {
public:
	enum EKind : ulmo::sLONG { kKindPhysical = 18, kKindVirtual = 19 };

	explicit VValueController_Memory(ulmo::sLONG inKind);
	VValueController_Memory(const ulmo::VString& inName, ulmo::sLONG inKind);

	ulmo::sLONG GetKind() const override { return fKind; }
	ulmo::sLONG GetValueType() const override;
	ulmo::Real GetReal() const override;
	void GetRealList(std::vector<ulmo::Real>& outList) const override;
	ulmo::Real GetMaximum() const override;
	void GetUnit(ulmo::VString& outUnit) const override;
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	bool Sample(ulmo::uLONG inTime) override;
	void InitValue();

private:
	// The machine's total, read again every 30th call.
	ulmo::sLONG8 ReadPhysicalMemory() const;

	ulmo::sLONG fKind;
	bool fSystemInfoAllowed = false;
	ulmo::sLONG8 fApplicationMemory = 0;
	ulmo::sLONG8 fOtherMemory = 0;
	ulmo::sLONG8 fFreeMemory = 0;
	mutable ulmo::sLONG8 fPhysicalMemory = 0;
	mutable ulmo::sLONG fReadCount = 0;
	ulmo::sLONG8 fVirtualMemoryUsed = 0;
	ulmo::sLONG8 fVirtualMemoryMaximum = -1;
};

// The disk of the database (17): its data and index files' size, the rest of the volume's
// used bytes and its free bytes (as its user may take them). Only a change of the database's
// size is a change; the other figures follow it silently.
class VValueController_HardDrive : public VValueController {
public:
	static constexpr ulmo::sLONG kKind = 17;

	VValueController_HardDrive();
	explicit VValueController_HardDrive(const ulmo::VString& inName);

	ulmo::sLONG GetKind() const override { return kKind; }
	ulmo::sLONG GetValueType() const override { return kTypeRealList; }
	void GetRealList(std::vector<ulmo::Real>& outList) const override;
	void GetUnit(ulmo::VString& outUnit) const override;
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;
	bool Sample(ulmo::uLONG inTime) override;
	void InitValue();
	// One reading of the data file at inDataPath (its index beside it) and its volume.
	bool TakeReading(const std::string& inDataPath);

private:
	bool fReservedFlag = false;
	ulmo::sLONG8 fDatabaseSize = 0;
	ulmo::sLONG8 fOtherUsedSize = 0;
	ulmo::sLONG8 fFreeSize = 0;
};

// A pair of real figures read from the system with whether it let them be read: their list,
// and their data in the update stream.
class VValueController_FigurePair : public VValueController {
public:
	VValueController_FigurePair();
	explicit VValueController_FigurePair(const ulmo::VString& inName);

	ulmo::sLONG GetValueType() const override { return kTypeRealList; }
	void GetRealList(std::vector<ulmo::Real>& outList) const override;
	[[nodiscard]] ulmo::VError ReadData(ulmo::VStream* inStream) override;
	[[nodiscard]] ulmo::VError WriteData(ulmo::VStream* inStream) const override;

protected:
	ulmo::Real fFirst = 0;
	ulmo::Real fSecond = 0;
	bool fSystemInfoAllowed = false;
};

// The processors' use (20): this application's share and the others', as fractions of all
// processors; the graph shows the total in percent.
class VValueController_Processors : public VValueController_FigurePair {
public:
	static constexpr ulmo::sLONG kKind = 20;

	using VValueController_FigurePair::VValueController_FigurePair;

	ulmo::sLONG GetKind() const override { return kKind; }
	ulmo::Real GetMaximum() const override { return 100.0; }
	void GetUnit(ulmo::VString& outUnit) const override;
	bool Sample(ulmo::uLONG inTime) override;
	// Takes one reading of the machine's and the application's shares.
	bool TakeReading(ulmo::uLONG inTime, bool inAllowed, bool inMachineRead, ulmo::Real inTotal, ulmo::Real inApplication);
};

// The network's rates (21), bytes a second in and out.
class VValueController_Network : public VValueController_FigurePair {
public:
	static constexpr ulmo::sLONG kKind = 21;

	using VValueController_FigurePair::VValueController_FigurePair;

	ulmo::sLONG GetKind() const override { return kKind; }
	void GetUnit(ulmo::VString& outUnit) const override;
	bool Sample(ulmo::uLONG inTime) override;
};
