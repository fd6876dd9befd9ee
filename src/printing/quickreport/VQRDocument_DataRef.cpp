/*
 * Supplies the values, texts, kinds and sort lines of report columns, either from a table field or
 * from a tokenised formula, and moves both to and from IFF chunks. Everything goes through the
 * database of the owning document, so a reference without one has no value to give. A formula is
 * run to learn its kind, which is cached until its tokens are replaced, and a run also stores the
 * result in a process variable when the formula has a name. The chunk readers start after the
 * chunk ID and take the data in the order in which the writers put it.
 */
#include "printing/quickreport/VQRDocument_DataRef.h"

#include "printing/iff/CIFF_File.h"
#include "printing/quickreport/VQRDocument.h"

namespace {

constexpr int32_t kFildID = MakeIFFID("Fild");
constexpr int32_t kFrmlID = MakeIFFID("Frml");
// A formula block larger than this is refused before it is read.
constexpr int32_t kMaxFormulaBytes = 1 << 20;

bool IsKindIn(uint8_t inKind, std::initializer_list<uint8_t> inKinds)
{
	for (const uint8_t kind : inKinds)
		if (kind == inKind)
			return true;
	return false;
}

} // namespace

IQRDatabase* VQRDocument_DataRef::Database() const
{
	return fDocument ? fDocument->GetDatabase() : nullptr;
}

// Asks GetValueKind, so on a formula in a running document this may run the formula. Kinds from 35
// up and the listed ones are refused: kind 4 passes, 5 and 40 do not.
bool VQRDocument_DataRef::IsScalarKind()
{
	const uint8_t kind = GetValueKind();
	return !(kind >= 35 || IsKindIn(kind, { 3, 5, 7, 10, 12, 13, 19, 20, 23, 30, 31 }));
}

bool VQRDocument_DataRef::IsTextOrNumberKind()
{
	const uint8_t kind = GetValueKind();
	// The second test accepts the undefined kind for a formula only, which has that kind until it
	// has been run.
	return IsKindIn(kind, { 0, 1, 2, 8, 9, 14, 15, 16, 18, 21, 24, 25, 26, 27, 28, 29, 33, 34 }) || (kind == kQRKindUndefined && dynamic_cast<VQRDocument_Formula*>(this));
}

// --- Field references

std::unique_ptr<VQRDocument_DataRef> VQRDocument_FieldRef::Clone(VQRDocument* inDocument) const
{
	return std::make_unique<VQRDocument_FieldRef>(inDocument, fTable, fField, fSubfield);
}

bool VQRDocument_FieldRef::IsValid() const
{
	const IQRDatabase* database = Database();
	return database && fTable > 0 && database->TableExists(fTable) && database->FieldExists(fTable, fField);
}

std::string VQRDocument_FieldRef::GetText(int32_t) const
{
	const IQRDatabase* database = Database();
	// The table is tested before the field, so the code returned as text tells which of the two is
	// missing.
	if (!database || fTable <= 0 || !database->TableExists(fTable))
		return "ERR_dbmg_1169";
	if (!database->FieldExists(fTable, fField))
		return "ERR_dbmg_1170";
	std::string text = "[" + database->TableName(fTable) + "]" + database->FieldName(fTable, fField);
	if (fSubfield != 0)
		if (const std::string subfield = database->SubfieldName(fTable, fField, fSubfield); !subfield.empty())
			text += "'" + subfield;
	return text;
}

std::string VQRDocument_FieldRef::GetShortName() const
{
	const std::string text = GetText(0);
	// "[People]Name" gives "Name" and "[People]Kids'Age" gives "Age". An error code from GetText
	// has no bracket and is returned whole.
	const size_t cut = text.find(IsSubtableField() && text.find('\'') != std::string::npos ? '\'' : ']');
	return cut == std::string::npos ? text : text.substr(cut + 1);
}

bool VQRDocument_FieldRef::GetValue(VQRValue& outValue)
{
	IQRDatabase* database = Database();
	// A subtable field has no value of its own: its lines are its subrecords.
	return database && IsValid() && !IsSubtableField() && database->GetFieldValue(fTable, fField, outValue);
}

int32_t VQRDocument_FieldRef::CountSubrecords()
{
	IQRDatabase* database = Database();
	// An ordinary field or an invalid reference still counts as one line, so the record is not
	// lost from the report.
	return IsSubtableField() && database && IsValid() ? database->CountSubrecords(fTable, fField) : 1;
}

bool VQRDocument_FieldRef::GetSubrecordValue(int32_t inSubrecord, VQRValue& outValue)
{
	IQRDatabase* database = Database();
	return IsSubtableField() && database && IsValid() && database->GetSubrecordValue(fTable, fField, fSubfield, inSubrecord, outValue);
}

void VQRDocument_FieldRef::AddToSort(std::vector<QRSortLine>& ioLines, int32_t inTable, bool inDescending)
{
	// A field of a non-scalar kind adds no line and reports nothing to the caller.
	if (IsScalarKind())
		ioLines.push_back({ fTable == 0 ? inTable : fTable, fField, {}, inDescending });
}

uint8_t VQRDocument_FieldRef::GetValueKind()
{
	if (!IsValid())
		return kQRKindUndefined;
	// IsValid has already established that there is a database, so its pointer is used here
	// without a test.
	return IsSubtableField() ? Database()->SubfieldKind(fTable, fField, fSubfield) : Database()->FieldKind(fTable, fField);
}

int32_t VQRDocument_FieldRef::Write(CIFF_File& ioFile) const
{
	// The 16-bit numbers are stored as three longs; Read takes the same three and narrows them
	// again.
	const int32_t values[3] = { fTable, fField, fSubfield };
	int32_t err = ioFile.BeginChunk(kFildID, IFFSizeUnknown);
	for (const int32_t value : values)
		if (err == 0)
			err = ioFile.WriteLong(value);
	return err == 0 ? ioFile.EndChunk() : err;
}

int32_t VQRDocument_FieldRef::Read(CIFF_File& ioFile)
{
	int32_t values[3] = {};
	// Read into a local array first, so a failed read leaves the reference as it was. Whether the
	// table and field exist is left to IsValid.
	const int32_t err = ioFile.ReadLongs(values, 3 * 4);
	if (err != 0)
		return err;
	fTable = int16_t(values[0]);
	fField = int16_t(values[1]);
	fSubfield = int16_t(values[2]);
	return 0;
}

// --- Formulas

VQRDocument_Formula::VQRDocument_Formula(VQRDocument* inDocument, std::vector<uint8_t> inTokens, int16_t inNumber)
	: VQRDocument_DataRef(inDocument)
	, fTokens(std::move(inTokens))
{
	SetNumber(inNumber);
}

std::unique_ptr<VQRDocument_DataRef> VQRDocument_Formula::Clone(VQRDocument* inDocument) const
{
	// The cached kind is not passed on: the clone finds its own when its document runs.
	return std::make_unique<VQRDocument_Formula>(inDocument, fTokens, fNumber);
}

void VQRDocument_Formula::SetNumber(int16_t inNumber)
{
	fNumber = inNumber;
	// Number 3 gives the name "C3". A negative number gives an empty name, which keeps Evaluate
	// from setting a variable.
	fName = inNumber >= 0 ? "C" + std::to_string(inNumber) : std::string();
}

std::string VQRDocument_Formula::GetText(int32_t inTable) const
{
	IQRDatabase* database = Database();
	if (!database || !database->TableExists(inTable))
		return {};
	return database->FormulaText(inTable, fTokens);
}

bool VQRDocument_Formula::Evaluate(VQRValue& outValue)
{
	IQRDatabase* database = Database();
	if (!database)
		return false;
	std::string error;
	// A formula that fails still yields a value, its error text, and this also goes into the
	// process variable. False is returned only when there is no database.
	if (!database->EvaluateFormula(fDocument->GetMasterTable(), fTokens, outValue, error))
		outValue = VQRValue::Text(error);
	if (!fName.empty())
		database->SetProcessVariable(fName, outValue);
	return true;
}

bool VQRDocument_Formula::GetValue(VQRValue& outValue)
{
	return Evaluate(outValue);
}

uint8_t VQRDocument_Formula::GetValueKind()
{
	// The kind is that of the first result obtained while the document runs. Before that the
	// undefined kind is returned and nothing is cached, so a later call can still find it.
	if (!fKindKnown && fDocument && fDocument->IsRunning()) {
		VQRValue value;
		if (Evaluate(value))
			fKind = value.fKind;
		fKindKnown = true;
	}
	return fKind;
}

void VQRDocument_Formula::AddToSort(std::vector<QRSortLine>& ioLines, int32_t inTable, bool inDescending)
{
	// Text handles are accepted here on top of the scalar kinds, unlike for fields. The line
	// carries field number 0 and the tokens.
	if (IsScalarKind() || GetValueKind() == kQRKindTextHandle)
		ioLines.push_back({ inTable, 0, fTokens, inDescending });
}

int32_t VQRDocument_Formula::Write(CIFF_File& ioFile) const
{
	// Token count as a long, the tokens, then the number as a short: five token bytes make 11
	// bytes of data.
	int32_t err = ioFile.BeginChunk(kFrmlID, IFFSizeUnknown);
	if (err == 0)
		err = ioFile.WriteLong(int32_t(fTokens.size()));
	if (err == 0 && !fTokens.empty())
		err = ioFile.WriteBytes(fTokens.data(), int32_t(fTokens.size()));
	if (err == 0)
		err = ioFile.WriteShort(fNumber);
	return err == 0 ? ioFile.EndChunk() : err;
}

bool VQRDocument_Formula::SetTokensChecked(std::vector<uint8_t> inTokens, int32_t inTable)
{
	IQRDatabase* database = Database();
	fKind = kQRKindUndefined;
	fKindKnown = false;
	// Without a structure the tokens are kept as read: nothing can run them.
	if (database && !database->ValidateFormula(inTable, inTokens)) {
		fTokens.clear();
		return false;
	}
	fTokens = std::move(inTokens);
	return true;
}

int32_t VQRDocument_Formula::Read(CIFF_File& ioFile)
{
	int32_t count = 0;
	int32_t err = ioFile.ReadLongs(&count, 4);
	if (err != 0)
		return err;
	const IFFContext* context = ioFile.GetCurrentContext();
	// The count comes from the file, so it is checked against the limit and the bytes left in the
	// chunk before memory is allocated for it.
	if (count < 0 || count > kMaxFormulaBytes || !context || count > IFFChunkBytesLeft(*context))
		return kIFFChunkTooShort;
	std::vector<uint8_t> tokens(static_cast<size_t>(count));
	if (count > 0 && (err = ioFile.ReadBytes(tokens.data(), count)) != 0)
		return err;
	// The number is optional: a chunk that ends after the tokens leaves the present number and
	// name in place.
	if (IFFChunkBytesLeft(*context) >= 2) {
		int16_t number = -1;
		if ((err = ioFile.ReadWords(&number, 2)) != 0)
			return err;
		SetNumber(number);
	}
	// An empty block is the empty formula a column keeps when an older file's formula was
	// dropped: written back as it is, so read back as it is.
	if (tokens.empty()) {
		fTokens.clear();
		fKind = kQRKindUndefined;
		fKindKnown = false;
		return 0;
	}
	// Without a document there is no database either, so the table 0 passed here is not looked up.
	return SetTokensChecked(std::move(tokens), fDocument ? fDocument->GetMasterTable() : 0) ? 0 : kQRInconsistentData;
}
