#include "platform/engine/CDBQzSet.h"

#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/CDBQzTable.h"

#include <bit>

using namespace ulmo;

CDBQzSet::CDBQzSet(CDBQzTable* inTable)
: fTable(inTable)
{
}

CDBQzSet::~CDBQzSet() = default;

void CDBQzSet::Add(sLONG inNumber)
{
	if (inNumber < 0)
		return;
	size_t word = size_t(inNumber) / 64;
	uint64_t bit = uint64_t(1) << (size_t(inNumber) % 64);
	if (word >= fWords.size())
		fWords.resize(word + 1, 0);
	if ((fWords[word] & bit) == 0) {
		fWords[word] |= bit;
		++fCount;
	}
}

void CDBQzSet::Remove(sLONG inNumber)
{
	if (!Contains(inNumber))
		return;
	fWords[size_t(inNumber) / 64] &= ~(uint64_t(1) << (size_t(inNumber) % 64));
	--fCount;
}

bool CDBQzSet::Contains(sLONG inNumber) const
{
	if (inNumber < 0 || size_t(inNumber) / 64 >= fWords.size())
		return false;
	return (fWords[size_t(inNumber) / 64] >> (size_t(inNumber) % 64)) & 1;
}

void CDBQzSet::GetRecordNumbers(std::vector<sLONG>& outNumbers) const
{
	outNumbers.clear();
	outNumbers.reserve(size_t(fCount));
	for (size_t word = 0; word < fWords.size(); ++word) {
		for (uint64_t bits = fWords[word]; bits != 0; bits &= bits - 1)
			outNumbers.push_back(sLONG(word * 64 + size_t(std::countr_zero(bits))));
	}
}

void CDBQzSet::Subtract(const CDBQzSet& inOther)
{
	fCount = 0;
	for (size_t word = 0; word < fWords.size(); ++word) {
		if (word < inOther.fWords.size())
			fWords[word] &= ~inOther.fWords[word];
		fCount += sLONG(std::popcount(fWords[word]));
	}
}

CDBQzSelection* CDBQzSet::MakeSelection() const
{
	auto* selection = new CDBQzSelection(fTable.Get());
	std::vector<sLONG> numbers;
	GetRecordNumbers(numbers);
	selection->SetRecordNumbers(std::move(numbers));
	return selection;
}
