// qzdata put, get, import, export and writer: records from JSON objects and back. Fields go by name; members that
// name no field are skipped, null makes a field null, BLOBs and pictures travel in base64,
// dates as ISO 8601 text, times as milliseconds, objects as JSON, and a subtable as an array
// of objects, one per subrecord (docs/qzdata.md).

#include "QzData.h"

#include "platform/base/VBlob.h"
#include "platform/base/VTime.h"
#include "platform/base/VValue.h"
#include "platform/engine/CDBQzBaseContext.h"
#include "platform/engine/CDBQzContext.h"
#include "platform/engine/CDBQzRecord.h"
#include "platform/engine/CDBQzSelection.h"
#include "platform/engine/DBQzConnection.h"
#include "platform/engine/DBQzSQL.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

using namespace ulmo;
using Json = nlohmann::ordered_json;

namespace qzdata {

namespace {

// Retained; a table of another name is refused.
CDBQzTable* FindTable(CDBQzDatabase* inDatabase, const std::string& inName)
{
	// Compares names through GetTable, which adds no reference here, and retains only the table
	// that matches, so the tables passed over need no release.
	for (sLONG n = 1; n <= inDatabase->CountTables(); ++n) {
		CDBQzTable* table = inDatabase->GetTable(n);
		if (table && table->GetName().ToUTF8() == inName)
			return inDatabase->RetainTable(n);
	}
	throw Failure("no table named \"" + inName + "\"");
}

// The storage table of a subtable field and its field holding the owner's number.
struct Storage {
	VRefPtr<CDBQzTable> fTable;
	sLONG fOwnerField = 0;
};

// Follows the subtable's relation to its start field, which lies in the storage table and holds
// the owner's record number. That one field gives both the table and the field number, so writer
// and reader link subrecords in the same way.
Storage GetStorage(CDBQzField* inSubtable)
{
	VRefPtr<CDBQzRelation> relation(inSubtable->RetainSubtableRelation(), false);
	CDBQzField* owner = relation ? relation->GetStartField() : nullptr;
	if (!owner || !owner->GetTable())
		throw Failure("subtable " + inSubtable->GetName().ToUTF8() + " has no storage table");
	Storage storage;
	// Built without the false used elsewhere: GetTable's pointer is not retained for the caller,
	// so the VRefPtr must add a reference of its own.
	storage.fTable = VRefPtr<CDBQzTable>(owner->GetTable());
	storage.fOwnerField = owner->GetNumber();
	return storage;
}

// Makes records in a base context that it borrows. It starts no transaction: Put saves a record
// before its subrecords, so a caller that wants them all or none must open a transaction first and
// cancel it when a Failure comes out.
class RecordWriter {
public:
	explicit RecordWriter(CDBQzBaseContext* inContext)
		: fContext(inContext)
	{}

	// Saves a new record of the table from the object (inOwner: the field and number of the
	// record that owns a subrecord); answers its number.
	sLONG Put(CDBQzTable* inTable, const Json& inObject, sLONG inOwnerField = 0, sLONG inOwner = 0)
	{
		// Works in two passes. Plain fields are set and the record is saved; then each subtable
		// row is passed to Put again with this record's number as owner. For {"Name": "A",
		// "Lines": [{}, {}]} saved as record 5, two records go to the storage table with owner 5.
		// Rows may hold subtables of their own.
		std::string tableName = inTable->GetName().ToUTF8();
		if (!inObject.is_object())
			throw Failure("a record of " + tableName + " must be a JSON object");
		ErrorOr<VRefPtr<CDBQzRecord>> made = inTable->NewRecord(fContext);
		Check(made.GetError(), "cannot make a record of " + tableName);
		VRefPtr<CDBQzRecord> record = made.ReleaseValue();
		// The test is on the field number, where 0 means no owner since fields count from 1. The
		// owner's record number would not do as a test, because 0 is accepted as a record number
		// by GetCommand.
		if (inOwnerField) {
			record->GetFieldValue(inOwnerField).GetValue()->FromLong(inOwner);
			record->GetFieldValue(inOwnerField).GetValue()->SetNull(false);
			record->TouchField(inOwnerField);
		}
		// The rows are kept as pointers into inObject, which is valid because the caller's object
		// outlives this call and is not changed by it.
		std::vector<std::pair<VRefPtr<CDBQzField>, const Json*>> subtables;
		for (auto& member : inObject.items()) {
			VRefPtr<CDBQzField> field = FindField(inTable, member.key());
			// The owner link is set only through inOwnerField above. A member that names the key
			// field is skipped, so the JSON cannot attach a subrecord to another owner.
			if (!field || field->GetKind() == DBK_SUBTABLE_KEY)
				continue;
			if (field->GetKind() == DBK_SUBTABLE) {
				// Checked before the record is saved, so a subtable of the wrong shape is refused
				// in the first pass. Null is let through and later adds no subrecords.
				if (!member.value().is_array() && !member.value().is_null())
					throw Failure("field " + member.key() + ": an array of subrecords is expected");
				subtables.emplace_back(field, &member.value());
				continue;
			}
			ErrorOr<VValueSingle*> value = record->GetFieldValue(field->GetNumber());
			Check(value.GetError(), "cannot read field " + member.key());
			SetValue(field.Get(), *value.GetValue(), member.value());
			// Touched after every assignment, a null included, just as the owner field is above.
			record->TouchField(field->GetNumber());
		}
		Check(record->Save(), "cannot save the record of " + tableName);
		// Taken only after Save has succeeded, because the subrecords store it as their owner and
		// the commands print it.
		sLONG number = record->GetRecordNumber();
		for (auto& [field, rows] : subtables) {
			if (rows->is_null())
				continue;
			Storage storage = GetStorage(field.Get());
			for (auto& row : *rows)
				Put(storage.fTable.Get(), row, storage.fOwnerField, number);
		}
		return number;
	}

private:
	// Answers an empty reference for an unknown name instead of throwing as FindTable does; Put
	// depends on that to skip such members.
	static VRefPtr<CDBQzField> FindField(CDBQzTable* inTable, const std::string& inName)
	{
		for (sLONG n = 1; n <= inTable->CountFieldSlots(); ++n) {
			VRefPtr<CDBQzField> field(inTable->RetainField(n), false);
			if (field && field->GetName().ToUTF8() == inName)
				return field;
		}
		return VRefPtr<CDBQzField>();
	}

	// The integer a number gives a field of an integer kind (a fraction cut toward zero);
	// a number out of the kind's range is refused, never wrapped.
	static sLONG8 IntegerInRange(const std::string& inName, sLONG inKind, const Json& inJSON)
	{
		// The widest range is the default and stays in force for long8; the switch narrows it for
		// the smaller kinds.
		sLONG8 low = std::numeric_limits<sLONG8>::min(), high = std::numeric_limits<sLONG8>::max();
		switch (inKind) {
			case DBK_BYTE: low = std::numeric_limits<sBYTE>::min(), high = std::numeric_limits<sBYTE>::max(); break;
			case DBK_WORD: low = std::numeric_limits<sWORD>::min(), high = std::numeric_limits<sWORD>::max(); break;
			case DBK_LONG: low = std::numeric_limits<sLONG>::min(), high = std::numeric_limits<sLONG>::max(); break;
			default: break;
		}
		bool fits = false;
		sLONG8 value = 0;
		// The unsigned test must come first, because is_number_integer is true for unsigned
		// numbers too. The parser stores integers without a minus sign as unsigned, so
		// 18446744073709551615 is compared as it is here, where reading it as sLONG8 would turn it
		// into -1. No lower bound is needed.
		if (inJSON.is_number_unsigned()) {
			uint64_t u = inJSON.get<uint64_t>();
			fits = u <= uint64_t(high);
			value = fits ? sLONG8(u) : 0;
		} else if (inJSON.is_number_integer()) {
			value = inJSON.get<sLONG8>();
			fits = value >= low && value <= high;
		} else {
			// 2^63 is the first double past the long8 range; the bounds of the smaller kinds
			// are exact as doubles.
			double d = std::trunc(inJSON.get<double>());
			// For a byte field 127.9 is cut to 127 and fits, while 128.0 is not below 127 + 1 and
			// is refused. The conversion to an integer is made only when the value fits, since C++
			// leaves an out-of-range one undefined.
			fits = std::isfinite(d) && d >= double(low) && d < (inKind == DBK_LONG8 ? 9223372036854775808.0 : double(high) + 1);
			value = fits ? sLONG8(d) : 0;
		}
		// The 0 put in value for a number that does not fit never gets out, because this throws
		// first.
		if (!fits)
			throw Failure("field " + inName + ": " + inJSON.dump() + " does not fit its kind (" + std::to_string(low) + " to " + std::to_string(high) + ")");
		return value;
	}

	// Stores one JSON value in a record's value. The casts below trust the field's kind, so
	// ioValue must be the value of that same field. Each case checks the JSON type before get,
	// whose own exception for a wrong type is not a Failure and would pass by the handlers that
	// roll back.
	static void SetValue(CDBQzField* inField, VValueSingle& ioValue, const Json& inJSON)
	{
		std::string name = inField->GetName().ToUTF8();
		auto expect = [&](bool inOK, const char* inWhat) {
			if (!inOK)
				throw Failure("field " + name + ": " + inWhat + " is expected");
		};
		if (inJSON.is_null()) {
			// Blobs and strings are emptied as well as flagged, so no earlier content stays behind
			// the null.
			if (ioValue.GetValueKind() == VK_BLOB)
				static_cast<VBlob&>(ioValue).Clear();
			else if (ioValue.GetValueKind() == VK_STRING)
				static_cast<VString&>(ioValue).Clear();
			ioValue.SetNull(true);
			return;
		}
		// Before the value: a date's SetNull clears it.
		ioValue.SetNull(false);
		sLONG kind = inField->GetKind();
		switch (kind) {
			case DBK_BOOLEAN:
				expect(inJSON.is_boolean() || inJSON.is_number(), "true or false");
				// A number counts as true unless it is zero, so 0.5 gives true.
				ioValue.FromBoolean(inJSON.is_boolean() ? inJSON.get<bool>() : inJSON.get<double>() != 0);
				break;
			case DBK_BYTE:
			case DBK_WORD:
			case DBK_LONG:
			case DBK_LONG8:
			case DBK_REAL:
			case DBK_FLOAT:
				expect(inJSON.is_number(), "a number");
				if (kind == DBK_REAL || kind == DBK_FLOAT)
					ioValue.FromReal(inJSON.get<double>());
				else
					ioValue.FromLong8(IntegerInRange(name, kind, inJSON));
				break;
			case DBK_DATE:
				expect(inJSON.is_string(), "an ISO 8601 date");
				// The second check is on the text itself: a string passes the first one, but
				// FromXMLString may still reject it.
				expect(static_cast<VTime&>(ioValue).FromXMLString(VString(inJSON.get<std::string>())), "an ISO 8601 date");
				break;
			case DBK_DURATION:
				expect(inJSON.is_number(), "a number of milliseconds");
				ioValue.FromLong8(inJSON.get<sLONG8>());
				break;
			case DBK_STRING:
			case DBK_TEXT:
				expect(inJSON.is_string(), "a text");
				ioValue.FromString(VString(inJSON.get<std::string>()));
				break;
			case DBK_OBJECT:
				expect(inJSON.is_object(), "an object");
				// The object is stored as compact JSON text. The ordered type keeps its members in
				// the order given, and ToJSON parses the same text back.
				ioValue.FromString(VString(inJSON.dump()));
				break;
			case DBK_BLOB:
			case DBK_PICTURE: {
				expect(inJSON.is_string(), "base64 text");
				std::vector<uBYTE> bytes;
				expect(VString(inJSON.get<std::string>()).DecodeBase64(bytes), "base64 text");
				auto& blob = static_cast<VBlob&>(ioValue);
				// Emptied first, so that no bytes of an earlier, longer content remain after the
				// new ones.
				blob.Clear();
				Check(blob.PutData(bytes.data(), bytes.size()), "cannot set field " + name);
				break;
			}
			// Subtables and their key fields do not get this far, because Put handles or skips
			// them before calling SetValue.
			default:
				throw Failure("field " + name + " cannot be set");
		}
	}

	CDBQzBaseContext* fContext;
};

// Builds JSON from stored records, the counterpart of RecordWriter. Get and GetSubrecords call
// each other, so a record comes out with its subrecords nested to any depth.
class RecordReader {
public:
	explicit RecordReader(CDBQzBaseContext* inContext)
		: fContext(inContext)
	{}

	Json Get(CDBQzTable* inTable, sLONG inNumber)
	{
		ErrorOr<VRefPtr<CDBQzRecord>> loaded = inTable->LoadRecord(fContext, inNumber, false);
		Check(loaded.GetError(), "cannot load record " + std::to_string(inNumber) + " of " + inTable->GetName().ToUTF8());
		VRefPtr<CDBQzRecord> record = loaded.ReleaseValue();
		Json object = Json::object();
		// Members appear in slot order, as the ordered JSON type keeps the order of insertion.
		// Slots without a field are skipped, and so is the key field: the nesting already shows
		// the owner.
		for (sLONG n = 1; n <= inTable->CountFieldSlots(); ++n) {
			VRefPtr<CDBQzField> field(inTable->RetainField(n), false);
			if (!field || field->GetKind() == DBK_SUBTABLE_KEY)
				continue;
			std::string name = field->GetName().ToUTF8();
			if (field->GetKind() == DBK_SUBTABLE) {
				object[name] = GetSubrecords(field.Get(), inNumber);
				continue;
			}
			ErrorOr<VValueSingle*> value = record->GetFieldValue(n);
			Check(value.GetError(), "cannot read field " + name);
			object[name] = ToJSON(field->GetKind(), *value.GetValue());
		}
		return object;
	}

private:
	Json GetSubrecords(CDBQzField* inSubtable, sLONG inOwner)
	{
		Storage storage = GetStorage(inSubtable);
		// The engine has no selections yet: the owner's subrecords by a query of its own.
		std::string sql = "SELECT rowid FROM main." + DBQzSQL::TableName(storage.fTable->GetNumber()) + " WHERE " + DBQzSQL::ColumnName(storage.fOwnerField) + " = ?1 ORDER BY rowid";
		// All the numbers are collected and the statement is reset before any subrecord is loaded,
		// because Get may run further queries on the same context.
		std::vector<sLONG> numbers;
		{
			VError err = VE_OK;
			DBQzStatement* select = fContext->GetStatement(sql, &err);
			Check(err, "cannot list the subrecords");
			// Parameters count from 1 and result columns from 0, as in SQLite.
			select->BindLong8(1, inOwner);
			bool hasRow = false;
			// The loop ends on an error or when no row is left. For subrecords 4 and 9 it steps
			// three times, the last giving no row. Reset comes before err is checked, so the
			// statement is reset after a failed step too.
			while ((err = select->Step(&hasRow)) == VE_OK && hasRow)
				numbers.push_back(sLONG(select->GetLong8(0)));
			select->Reset();
			Check(err, "cannot list the subrecords");
		}
		Json rows = Json::array();
		for (sLONG number : numbers)
			rows.push_back(Get(storage.fTable.Get(), number));
		return rows;
	}

	// Null is handled before the kind is looked at, so the cases below read real values only.
	// Integer kinds and times share the default case, which gives a whole number.
	static Json ToJSON(sLONG inKind, const VValueSingle& inValue)
	{
		if (inValue.IsNull())
			return nullptr;
		switch (inKind) {
			case DBK_BOOLEAN:
				return inValue.GetBoolean();
			case DBK_REAL:
			case DBK_FLOAT:
				return inValue.GetReal();
			case DBK_DATE:
			case DBK_STRING:
			case DBK_TEXT: {
				VString text;
				inValue.GetString(text);
				return text.ToUTF8();
			}
			case DBK_OBJECT: {
				VString text;
				inValue.GetString(text);
				// Parsed so that the object is nested in the output instead of appearing as a
				// quoted string. Stored text that is not JSON ends in a Failure.
				return ParseJSON(text.ToUTF8(), "an object field");
			}
			case DBK_BLOB:
			case DBK_PICTURE: {
				auto& blob = static_cast<const VBlobWithPtr&>(inValue);
				VString text;
				text.EncodeBase64(blob.GetDataPtr(), blob.GetSize());
				return text.ToUTF8();
			}
			default:
				return inValue.GetLong8();
		}
	}

	CDBQzBaseContext* fContext;
};

// The database's context for this run, and its base context.
struct Session {
	explicit Session(CDBQzDatabase* inDatabase)
		: fContext(inDatabase->NewContext(), false)
		, fBase(fContext->OpenBaseContext(), false)
	{
		fContext->SetDescription(VString("qzdata"), VString("qzdata"));
	}
	// The order of these two members matters: fBase is opened from fContext, so fContext must be
	// initialised first, and it is released last.
	VRefPtr<CDBQzContext> fContext;
	VRefPtr<CDBQzBaseContext> fBase;
};

} // namespace

int PutCommand(const std::string& inFolder, const std::string& inTable, const std::string& inJSON)
{
	// Parsed before the database is opened, so malformed JSON never touches the files.
	Json object = ParseJSON(inJSON, "the record");
	VRefPtr<CDBQzDatabase> database = OpenFolder(inFolder, false);
	VRefPtr<CDBQzTable> table(FindTable(database.Get(), inTable), false);
	Session session(database.Get());
	// The record and its subrecords in one transaction.
	DBQzConnection* connection = nullptr;
	Check(session.fBase->GetConnection(&connection), "cannot open the data file");
	Check(connection->BeginWrite(), "cannot write");
	sLONG number = 0;
	try {
		// Commit is inside the try block, so a failed commit is rolled back like a failed Put. The
		// number is printed after the block and therefore only for a committed record.
		number = RecordWriter(session.fBase.Get()).Put(table.Get(), object);
		Check(connection->Commit(), "cannot commit");
	} catch (const Failure&) {
		connection->Rollback();
		throw;
	}
	std::printf("%d\n", int(number));
	return 0;
}

int GetCommand(const std::string& inFolder, const std::string& inTable, const std::string& inNumber)
{
	size_t used = 0;
	long long number = -1;
	try {
		number = std::stoll(inNumber, &used);
	} catch (const std::exception&) {
		used = 0;
	}
	// The whole argument must be used up: "12x" stops after two characters and is refused. Text
	// without a number, or one too large for long long, makes stoll throw and leaves used at 0.
	if (used == 0 || used != inNumber.size())
		throw Failure("\"" + inNumber + "\" is not a record number");
	VRefPtr<CDBQzDatabase> database = OpenFolder(inFolder, true);
	VRefPtr<CDBQzTable> table(FindTable(database.Get(), inTable), false);
	Session session(database.Get());
	// Tested while still a long long, because the cast to sLONG below could otherwise turn a huge
	// number into that of another record. Check gets a fixed error here, so the message carries an
	// engine error number like other refused loads.
	if (number < 0 || number > kDBQzMaxRecordNumber)
		Check(VE_DBQZ_INVALID_RECORD_NUMBER, "cannot load record " + inNumber);
	Json object = RecordReader(session.fBase.Get()).Get(table.Get(), sLONG(number));
	std::printf("%s\n", object.dump(2).c_str());
	return 0;
}

int ImportCommand(const std::string& inFolder, const std::string& inTable, const std::string& inPath)
{
	std::ifstream file(inPath, std::ios::binary);
	if (!file)
		throw Failure("cannot read " + inPath);
	std::stringstream text;
	text << file.rdbuf();
	// The whole file is parsed and known to be an array before the database is opened.
	Json array = ParseJSON(text.str(), inPath);
	if (!array.is_array())
		throw Failure(inPath + ": a JSON array of records is expected");
	VRefPtr<CDBQzDatabase> database = OpenFolder(inFolder, false);
	VRefPtr<CDBQzTable> table(FindTable(database.Get(), inTable), false);
	Session session(database.Get());
	// All the records or none.
	Check(session.fBase->StartTransaction(), "cannot write");
	try {
		RecordWriter writer(session.fBase.Get());
		// One writer serves all records, and a Failure from any of them, or from a subrecord,
		// cancels those already saved.
		for (auto& object : array)
			writer.Put(table.Get(), object);
		Check(session.fBase->ValidateTransaction(), "cannot commit");
	} catch (const Failure&) {
		(void)session.fBase->CancelTransaction();
		throw;
	}
	// Counts the elements of the array, so subrecords are not included; an empty array prints 0.
	std::printf("%zu\n", array.size());
	return 0;
}

int ExportCommand(const std::string& inFolder, const std::string& inTable)
{
	VRefPtr<CDBQzDatabase> database = OpenFolder(inFolder, true);
	VRefPtr<CDBQzTable> table(FindTable(database.Get(), inTable), false);
	Session session(database.Get());
	ErrorOr<VRefPtr<CDBQzSelection>> selected = table->SelectAllRecords(session.fBase.Get());
	Check(selected.GetError(), "cannot select the records of " + inTable);
	VRefPtr<CDBQzSelection> all = selected.ReleaseValue();
	// The array is built in memory and printed in one piece, so a record that cannot be read
	// leaves nothing on standard output. An empty table prints [].
	Json records = Json::array();
	RecordReader reader(session.fBase.Get());
	for (sLONG number : all->GetRecordNumbers())
		records.push_back(reader.Get(table.Get(), number));
	std::printf("%s\n", records.dump(2).c_str());
	return 0;
}

// Has no normal return: it ends when the process is killed or when Put throws a Failure.
int WriterCommand(const std::string& inFolder, const std::string& inTable)
{
	VRefPtr<CDBQzDatabase> database = OpenFolder(inFolder, false);
	VRefPtr<CDBQzTable> table(FindTable(database.Get(), inTable), false);
	Session session(database.Get());
	RecordWriter writer(session.fBase.Get());
	// Until killed: a number is printed only once its commit has returned.
	for (;;) {
		// An empty object sets no field and has no subtables, so each turn saves exactly one
		// record.
		Json object = Json::object();
		sLONG number = writer.Put(table.Get(), object);
		std::printf("%d\n", int(number));
		// Output to a pipe or file is buffered, and a killed process loses what is in the buffer.
		// Flushing each number lets a reader see it at once; a kill between the save and this line
		// can still leave one saved record unprinted.
		std::fflush(stdout);
	}
}

} // namespace qzdata
