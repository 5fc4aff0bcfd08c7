/*
 * Wraps the database logic and the databases, recordsets, field collections and fields it hands
 * out as dispatch objects that hosts call by member id. Dispatch::invoke checks a call against the
 * interface tables near the end, then passes it to the wrapper's call(), which converts the
 * arguments and forwards to the engine. Wrappers made from one recordset share that engine
 * recordset, so moving it through one changes the row the others read. databaseIn and recordsetIn
 * go the other way and take the engine pointer back out of a wrapper that returns as an argument.
 */
#include "typelib/DatabaseObjects.h"

#include <algorithm>
#include <cctype>

#include "automation/Error.h"
#include "database/engine/EngineError.h"
#include "typelib/qorcom.h"

namespace qor::typelib {
namespace {

using automation::Variant;
using automation::VarType;
using database::RecordsetPtr;
using database::engine::FieldType;

Variant boolean(bool b) { return Variant(b); }

// The default value stays empty even for an optional argument: the one optional argument in these
// tables belongs to a property, and invoke fills in defaults for methods only.
Argument byVal(std::string name, bool optional = false) { return Argument{std::move(name), false, optional, {}}; }

Member member(std::string name, std::int32_t id, MemberKind kind = MemberKind::Method, std::vector<Argument> args = {}) {
    return Member{std::move(name), id, kind, std::move(args)};
}

// Returns the fault for the caller to throw. The wrappers need it because a Member does not say
// whether a property can be written, so invoke lets every well-formed write through.
DispatchFault readOnly() { return DispatchFault(QOR_DISP_E_MEMBERNOTFOUND, "Property is read-only"); }

// Valid positions run from 0 to the field count less one: with 3 fields, 2 passes and 3 throws.
// The negative test comes first because the cast would turn -1 into a huge number.
std::string nameAt(const database::engine::Recordset& rs, std::int32_t index) {
    const auto names = rs.fieldNames();
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) throw database::engine::itemNotFound();
    return names[static_cast<std::size_t>(index)];
}

// Decides between position and name by the variant's type, not its content: the integer 2 is a
// position, while the text "2" is looked up as a name.
bool isNumber(const Value& arg) {
    if (!arg.isVariant()) return false;
    const VarType t = arg.variant().type();
    return t == VarType::Integer || t == VarType::Long || t == VarType::Double;
}

// A field goes by its 0-based position (number) or, when number is -1, by
// the name in arg, matched without regard to case; 3265 when there is none.
std::int32_t fieldPosition(const database::engine::Recordset& rs, const Value& arg, std::int32_t number) {
    if (number >= 0) {
        // Called only for its range check; the name it returns is dropped.
        nameAt(rs, number);
        return number;
    }
    const std::string name = arg.variant().toText();
    const auto names = rs.fieldNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The sizes must be compared first, since this form of std::equal reads as many characters
        // from name as names[i] has.
        if (names[i].size() == name.size() &&
            std::equal(names[i].begin(), names[i].end(), name.begin(), [](char a, char b) {
                // tolower is undefined for negative values, which bytes above 127 become where
                // char is signed; hence the casts.
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            // Where several columns share a name, the first one wins.
            return static_cast<std::int32_t>(i);
        }
    }
    throw database::engine::itemNotFound();
}

// The type hosts see: the column's declared one, or for a computed column the
// type of the value the current record holds (text where there is none).
FieldType typeOf(const database::engine::Recordset& rs, int index) {
    const FieldType declared = rs.fieldType(index);
    if (declared != FieldType::Undeclared) return declared;
    try {
        // For a computed column the answer follows the value held now, so it can change as the
        // recordset moves.
        switch (rs.fieldAt(index).type()) {
        case VarType::Boolean: return FieldType::Boolean;
        case VarType::Integer: return FieldType::Integer;
        case VarType::Long: return FieldType::Long;
        case VarType::Double: return FieldType::Double;
        case VarType::Date: return FieldType::Date;
        default: break;
        }
    } catch (const automation::Error&) {
        // No current record: nothing to tell the type by.
    }
    return FieldType::Text;
}

// One column of a recordset, fixed by position when the object is made; fieldPosition has checked
// that position beforehand. Reads go by position and writes by name, and both act on whatever
// record is current at the time of the call.
class FieldObject : public Dispatch {
public:
    FieldObject(RecordsetPtr rs, int index) : rs_(std::move(rs)), index_(index), name_(rs_->fieldNames().at(index)) {}
    const Interface* dispatchInterface() const override { return &fieldInterface(); }

protected:
    Value call(const Member& m, unsigned flags, std::vector<Value>& args) override {
        namespace d = dispid::Field;
        const bool put = (flags & invoke::kPropertyPut) != 0;
        if (put && m.id != d::Value) throw readOnly();
        switch (m.id) {
        case d::Value:
            if (put) {
                rs_->setField(name_, variantArg(args, 0));
                return {};
            }
            // The current record's value: a field stands for its column, not for one row.
            return rs_->fieldAt(index_);
        case d::Name: return Variant(name_);
        case d::Type: return Variant(static_cast<std::int16_t>(typeOf(*rs_, index_)));
        }
        return {};
    }

private:
    // Must stay declared before name_: members are initialised in this order, and name_ is read
    // through rs_ once the constructor's parameter has been moved from.
    RecordsetPtr rs_;
    int index_;
    std::string name_;
};

// The position is resolved before the object is made, so an unknown field throws here and no
// half-usable field object reaches the host.
ObjectPtr fieldOf(const RecordsetPtr& rs, const Value& key, std::int32_t number) {
    return std::make_shared<FieldObject>(rs, fieldPosition(*rs, key, number));
}

// Keeps no field objects of its own: each Item call makes a new one, which holds the recordset
// itself and so can outlive the collection.
class FieldsObject : public Dispatch {
public:
    explicit FieldsObject(RecordsetPtr rs) : rs_(std::move(rs)) {}
    const Interface* dispatchInterface() const override { return &fieldsInterface(); }

protected:
    Value call(const Member& m, unsigned flags, std::vector<Value>& args) override {
        namespace d = dispid::Fields;
        const bool put = (flags & invoke::kPropertyPut) != 0;
        switch (m.id) {
        case d::Item: {
            // A negative number is not a position. Item(-1) goes on as a name lookup for the text
            // "-1", which ends in item not found unless a column is called that.
            const std::int32_t number = isNumber(args[0]) ? longArg(args, 0) : -1;
            // Called for its failure only: a misfit is reported as a DispatchFault on argument 0,
            // before fieldPosition makes the same conversion without that translation.
            if (number < 0) textArg(args, 0);  // a name that is no text does not fit
            ObjectPtr field = fieldOf(rs_, args[0], number < 0 ? -1 : number);
            // invoke has made sure that a write brings two entries, the index and the new value.
            // Value takes no arguments of its own, so the new value goes on alone.
            if (put) {
                std::vector<Value> value{args[1]};
                return field->invoke(dispid::Field::Value, invoke::kPropertyPut, value);
            }
            return Value(field);
        }
        case d::Count:
            if (put) throw readOnly();
            return Variant(static_cast<std::int32_t>(rs_->fieldCount()));
        }
        return {};
    }

private:
    RecordsetPtr rs_;
};

// The recordset as hosts see it. Row movement, searching and editing go straight to the engine
// recordset; fields are reached either by the Field member or through a FieldsObject made for the
// call.
class RecordsetObject : public Dispatch {
public:
    explicit RecordsetObject(RecordsetPtr rs) : rs_(std::move(rs)) {}
    const RecordsetPtr& rs() const { return rs_; }
    const Interface* dispatchInterface() const override { return &recordsetInterface(); }

protected:
    Value call(const Member& m, unsigned flags, std::vector<Value>& args) override {
        namespace d = dispid::Recordset;
        const bool put = (flags & invoke::kPropertyPut) != 0;
        // One test for all the read-only properties; a property made writable must be added here
        // as well as handled in its case. Methods never arrive with the put flag.
        if (put && m.id != d::AbsolutePosition && m.id != d::Field && m.id != d::Fields) throw readOnly();
        auto& rs = *rs_;
        switch (m.id) {
        case d::Fields: {
            // rs("name") and rs("name") = value reach the field through the collection.
            auto fields = std::make_shared<FieldsObject>(rs_);
            // A read without an argument asks for the collection itself. A write cannot get here
            // with empty args, because invoke demands at least the new value.
            if (args.empty()) return Value(ObjectPtr(fields));
            // Index is optional, so invoke accepts a write that carries only a value; without this
            // check that value would be taken for the field's index.
            if (put && args.size() == 1) throw DispatchFault(QOR_DISP_E_BADPARAMCOUNT, "Name the field to write");
            // Fields and Item take their arguments in the same order, so args passes on unchanged:
            // rs("a") = 5 arrives as "a", 5 and leaves the same way.
            return fields->invoke(dispid::Fields::Item, put ? invoke::kPropertyPut : invoke::kPropertyGet, args);
        }
        case d::RecordCount: return Variant(rs.recordCount());
        case d::AbsolutePosition:
            if (put) {
                rs.setAbsolutePosition(longArg(args, 0));
                return {};
            }
            return Variant(rs.absolutePosition());
        case d::Bof: return boolean(rs.bof());
        case d::Eof: return boolean(rs.eof());
        case d::NoMatch: return boolean(rs.noMatch());
        case d::MoveFirst: rs.moveFirst(); return {};
        case d::MoveLast: rs.moveLast(); return {};
        case d::MoveNext: rs.moveNext(); return {};
        case d::MovePrevious: rs.movePrevious(); return {};
        case d::Move: rs.move(longArg(args, 0)); return {};
        case d::FindFirst: rs.findFirst(textArg(args, 0)); return {};
        case d::FindNext: rs.findNext(textArg(args, 0)); return {};
        case d::FindPrevious: rs.findPrevious(textArg(args, 0)); return {};
        case d::FindLast: rs.findLast(textArg(args, 0)); return {};
        case d::Requery: rs.requery(); return {};
        case d::Close: rs.close(); return {};
        case d::Field: {
            // Resolved before the read or write is chosen, so a position out of range fails with
            // nothing written.
            const std::string name = fieldName(args[0]);
            if (put) {
                rs.setField(name, variantArg(args, 1));
                return {};
            }
            return rs.field(name);
        }
        case d::FieldCount: return Variant(static_cast<std::int32_t>(rs.fieldCount()));
        case d::FieldName: return Variant(nameAt(rs, longArg(args, 0)));
        case d::Edit: rs.edit(); return {};
        case d::AddNew: rs.addNew(); return {};
        case d::Update: rs.update(); return {};
        case d::CancelUpdate: rs.cancelUpdate(); return {};
        case d::Delete: rs.deleteCurrent(); return {};
        }
        return {};
    }

private:
    // Turns a position into the column's name and leaves a text as it is, for the recordset to
    // look up. Unlike Fields.Item, a negative number is item not found here and is not tried as a
    // name.
    std::string fieldName(const Value& arg) const {
        if (isNumber(arg)) return nameAt(*rs_, longArg({arg}, 0));
        return textArg({arg}, 0);
    }

    RecordsetPtr rs_;
};

// An open database as getDB hands it out. Its members are all methods, so call() has no need to
// look at the flags.
class DatabaseObject : public Dispatch {
public:
    explicit DatabaseObject(database::DatabasePtr db) : db_(std::move(db)) {}
    const database::DatabasePtr& db() const { return db_; }
    const Interface* dispatchInterface() const override { return &databaseInterface(); }

protected:
    Value call(const Member& m, unsigned, std::vector<Value>& args) override {
        namespace d = dispid::Database;
        switch (m.id) {
        case d::OpenRecordset:
            return Value(std::make_shared<RecordsetObject>(db_->openRecordset(textArg(args, 0))));
        case d::Execute: db_->execute(textArg(args, 0)); return {};
        case d::Close: db_->close(); return {};
        }
        return {};
    }

private:
    database::DatabasePtr db_;
};

// The published class, and the one wrapper here that overrides classInfo instead of
// dispatchInterface: its members come from the class description. It holds the logic by value, so
// a pointer from logic() is good only while this object lives.
class QORDatabaseObject : public Dispatch {
public:
    const ClassInfo* classInfo() const override { return &classNamed("QORDatabase"); }
    database::QORDatabase& logic() { return db_; }

protected:
    Value call(const Member& m, unsigned, std::vector<Value>& args) override {
        namespace d = dispid::QORDatabase;
        switch (m.id) {
        case d::closeRSnoErr: {
            // Null when the argument is Nothing or no recordset of ours. Otherwise this is a copy
            // of the pointer, and the host's object keeps its own.
            database::RecordsetPtr rs = recordsetIn(args[0]);
            db_.closeRSnoErr(rs);
            return {};
        }
        case d::closeDB:
            return db_.closeDB();
        case d::getDB: {
            auto db = db_.getDB();
            // With no database the host gets Nothing, an object reference it can test, rather than
            // an empty value.
            return db ? Value(std::make_shared<DatabaseObject>(std::move(db))) : Value::nothing();
        }
        case d::OpenRsFullUpdate: {
            auto rs = db_.OpenRsFullUpdate(textArg(args, 0));
            return rs ? Value(std::make_shared<RecordsetObject>(std::move(rs))) : Value::nothing();
        }
        case d::getAllIDs: {
            // Nothing is let through as a null recordset, while a plain value such as 5 is a type
            // mismatch.
            if (!args[0].isObject()) throw DispatchFault(QOR_DISP_E_TYPEMISMATCH, "Type mismatch", 0);
            const database::RecordsetPtr rs = recordsetIn(args[0]);
            // An object is there but it is not a recordset wrapper, for example a field: also a
            // mismatch, so that it is not mistaken for Nothing.
            if (args[0].object() && !rs) throw DispatchFault(QOR_DISP_E_TYPEMISMATCH, "Type mismatch", 0);
            return LongArray{1, db_.getAllIDs(rs, textArg(args, 1))};
        }
        case d::start:
            return Variant(db_.start(textArg(args, 0), textArg(args, 1)));
        }
        return {};
    }

private:
    database::QORDatabase db_;
};

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. Its ids must match the cases in RecordsetObject::call: a member listed without a case
// would quietly return an empty value. Hosts ask for the interface by its identifier, so a changed
// one is no longer found.
const Interface& recordsetInterface() {
    namespace d = dispid::Recordset;
    constexpr MemberKind P = MemberKind::Property;
    static const Interface iface{
        "QORRecordset",
        Guid::parse("64D96F3B-769B-44A9-A495-6BC45EB622C6"),
        {member("RecordCount", d::RecordCount, P), member("AbsolutePosition", d::AbsolutePosition, P),
         member("BOF", d::Bof, P), member("EOF", d::Eof, P), member("NoMatch", d::NoMatch, P),
         member("MoveFirst", d::MoveFirst), member("MoveLast", d::MoveLast), member("MoveNext", d::MoveNext),
         member("MovePrevious", d::MovePrevious), member("Move", d::Move, MemberKind::Method, {byVal("Rows")}),
         member("FindFirst", d::FindFirst, MemberKind::Method, {byVal("Criteria")}),
         member("FindNext", d::FindNext, MemberKind::Method, {byVal("Criteria")}),
         member("FindPrevious", d::FindPrevious, MemberKind::Method, {byVal("Criteria")}),
         member("FindLast", d::FindLast, MemberKind::Method, {byVal("Criteria")}), member("Requery", d::Requery),
         member("Close", d::Close), member("Field", d::Field, P, {byVal("Name")}),
         member("FieldCount", d::FieldCount, P), member("FieldName", d::FieldName, P, {byVal("Index")}),
         member("Edit", d::Edit), member("AddNew", d::AddNew), member("Update", d::Update),
         member("CancelUpdate", d::CancelUpdate), member("Delete", d::Delete),
         member("Fields", d::Fields, P, {byVal("Index", true)})}};
    return iface;
}

// Both sql arguments are required, so invoke turns away a call without one before call() reads
// args[0].
const Interface& databaseInterface() {
    namespace d = dispid::Database;
    static const Interface iface{"QORDatabaseObject",
                                 Guid::parse("D8ACA472-3F35-451D-8784-AD5984A54556"),
                                 {member("OpenRecordset", d::OpenRecordset, MemberKind::Method, {byVal("sql")}),
                                  member("Execute", d::Execute, MemberKind::Method, {byVal("sql")}),
                                  member("Close", d::Close)}};
    return iface;
}

// Index is required here, unlike in the recordset's Fields: FieldsObject::call reads args[0]
// without checking that it exists.
const Interface& fieldsInterface() {
    namespace d = dispid::Fields;
    static const Interface iface{"QORFields",
                                 Guid::parse("ED299647-BBBB-4ECB-A5BF-2CD9EB85573A"),
                                 {member("Item", d::Item, MemberKind::Property, {byVal("Index")}),
                                  member("Count", d::Count, MemberKind::Property)}};
    return iface;
}

// Value has no arguments, so a write brings exactly one entry, which FieldObject::call takes from
// position 0.
const Interface& fieldInterface() {
    namespace d = dispid::Field;
    static const Interface iface{"QORField",
                                 Guid::parse("E4CC6158-44C5-42C6-9473-F70061A776C9"),
                                 {member("Value", d::Value, MemberKind::Property),
                                  member("Name", d::Name, MemberKind::Property),
                                  member("Type", d::Type, MemberKind::Property)}};
    return iface;
}

// The thread that calls this becomes the object's owner, and calls from any other are refused.
ObjectPtr createDatabaseObject() { return std::make_shared<QORDatabaseObject>(); }

// The pointer does not own anything; the caller must keep object alive while using it.
database::QORDatabase* databaseOf(Dispatch& object) {
    auto* o = dynamic_cast<QORDatabaseObject*>(&object);
    return o ? &o->logic() : nullptr;
}

// Plain values, Nothing and other kinds of object all give null, so a caller that must tell them
// apart has to look at the value itself.
database::DatabasePtr databaseIn(const Value& value) {
    if (!value.isObject() || !value.object()) return nullptr;
    auto* o = dynamic_cast<DatabaseObject*>(value.object().get());
    return o ? o->db() : nullptr;
}

// The result shares the recordset with the wrapper, so closing or moving it shows in the host's
// object too.
database::RecordsetPtr recordsetIn(const Value& value) {
    if (!value.isObject() || !value.object()) return nullptr;
    auto* o = dynamic_cast<RecordsetObject*>(value.object().get());
    return o ? o->rs() : nullptr;
}

}  // namespace qor::typelib
