#include "typelib/Objects.h"

#include <QObject>

#include "automation/Error.h"
#include "controls/clock/CountdownView.h"
#include "database/engine/EngineError.h"
#include "typelib/qorcom.h"

namespace qor::typelib {
namespace {

using automation::Variant;

Variant boolean(bool b) { return Variant(b); }

Argument byVal(std::string name) { return Argument{std::move(name), false, false, {}}; }

Member member(std::string name, std::int32_t id, MemberKind kind = MemberKind::Method, std::vector<Argument> args = {}) {
    return Member{std::move(name), id, kind, std::move(args)};
}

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
         member("CancelUpdate", d::CancelUpdate), member("Delete", d::Delete)}};
    return iface;
}

const Interface& databaseInterface() {
    namespace d = dispid::Database;
    static const Interface iface{"QORDatabaseObject",
                                 Guid::parse("D8ACA472-3F35-451D-8784-AD5984A54556"),
                                 {member("OpenRecordset", d::OpenRecordset, MemberKind::Method, {byVal("sql")}),
                                  member("Execute", d::Execute, MemberKind::Method, {byVal("sql")}),
                                  member("Close", d::Close)}};
    return iface;
}

DispatchFault readOnly() {
    return DispatchFault(QOR_DISP_E_MEMBERNOTFOUND, "Property is read-only");
}

class RecordsetObject : public Dispatch {
public:
    explicit RecordsetObject(database::RecordsetPtr rs) : rs_(std::move(rs)) {}
    const database::RecordsetPtr& rs() const { return rs_; }
    const Interface* dispatchInterface() const override { return &recordsetInterface(); }

protected:
    Value call(const Member& m, unsigned flags, std::vector<Value>& args) override {
        namespace d = dispid::Recordset;
        const bool put = (flags & invoke::kPropertyPut) != 0;
        if (put && m.id != d::AbsolutePosition && m.id != d::Field) throw readOnly();
        auto& rs = *rs_;
        switch (m.id) {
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
            const std::string name = fieldName(args[0]);
            if (put) {
                rs.setField(name, variantArg(args, 1));
                return {};
            }
            return rs.field(name);
        }
        case d::FieldCount: return Variant(static_cast<std::int32_t>(rs.fieldCount()));
        case d::FieldName: return Variant(nameAt(longArg(args, 0)));
        case d::Edit: rs.edit(); return {};
        case d::AddNew: rs.addNew(); return {};
        case d::Update: rs.update(); return {};
        case d::CancelUpdate: rs.cancelUpdate(); return {};
        case d::Delete: rs.deleteCurrent(); return {};
        }
        return {};
    }

private:
    // A field goes by its name or by its 0-based position, as hosts index a
    // recordset's fields either way.
    std::string fieldName(const Value& arg) const {
        if (arg.isVariant()) {
            switch (arg.variant().type()) {
            case automation::VarType::Integer:
            case automation::VarType::Long:
            case automation::VarType::Double:
                return nameAt(longArg({arg}, 0));
            default: break;
            }
        }
        return textArg({arg}, 0);
    }

    std::string nameAt(std::int32_t index) const {
        const auto names = rs_->fieldNames();
        if (index < 0 || static_cast<std::size_t>(index) >= names.size()) {
            throw database::engine::itemNotFound();
        }
        return names[static_cast<std::size_t>(index)];
    }

    database::RecordsetPtr rs_;
};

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

class QORDatabaseObject : public Dispatch {
public:
    const ClassInfo* classInfo() const override { return &classNamed("QORDatabase"); }
    database::QORDatabase& logic() { return db_; }

protected:
    Value call(const Member& m, unsigned, std::vector<Value>& args) override {
        namespace d = dispid::QORDatabase;
        switch (m.id) {
        case d::closeRSnoErr: {
            database::RecordsetPtr rs = recordsetIn(args[0]);
            db_.closeRSnoErr(rs);
            return {};
        }
        case d::closeDB:
            return db_.closeDB();
        case d::getDB: {
            auto db = db_.getDB();
            return db ? Value(std::make_shared<DatabaseObject>(std::move(db))) : Value::nothing();
        }
        case d::OpenRsFullUpdate: {
            auto rs = db_.OpenRsFullUpdate(textArg(args, 0));
            return rs ? Value(std::make_shared<RecordsetObject>(std::move(rs))) : Value::nothing();
        }
        case d::getAllIDs: {
            if (!args[0].isObject()) throw DispatchFault(QOR_DISP_E_TYPEMISMATCH, "Type mismatch", 0);
            const database::RecordsetPtr rs = recordsetIn(args[0]);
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

class MainObject : public Dispatch {
public:
    MainObject() {
        main_.fixtureInfo.connect([this](std::int16_t& row, std::string& a, std::string& b, std::string& c,
                                         std::string& d, std::string& e, std::string& f, std::string& g) {
            raise({Variant(row), Variant(a), Variant(b), Variant(c), Variant(d), Variant(e), Variant(f), Variant(g)});
        });
    }
    const ClassInfo* classInfo() const override { return &classNamed("main"); }
    controls::FixtureList& logic() { return main_; }

protected:
    Value call(const Member& m, unsigned flags, std::vector<Value>& args) override {
        namespace d = dispid::main;
        switch (m.id) {
        case d::showDirections:
            main_.showDirections();
            return {};
        case d::updateWWW:
            main_.updateWWW();
            return {};
        case d::start:
            main_.start(textArg(args, 0));
            return {};
        case d::moveNextPage:
            return boolean(main_.moveNextPage());
        case d::movePrevPage:
            return boolean(main_.movePrevPage());
        case d::moveNextLine:
            return boolean(main_.moveNextLine());
        case d::movePrevLine:
            return boolean(main_.movePrevLine());
        case d::selectFixtureMode:
            main_.selectFixtureMode(integerArg(args, 0), dateArg(args, 1), dateArg(args, 2));
            return {};
        case d::iFixtureRows:
            if (flags & invoke::kPropertyPut) {
                main_.setIFixtureRows(integerArg(args, 0));
                return {};
            }
            return Variant(main_.iFixtureRows());
        case d::refreshDisplay:
            main_.refreshDisplay();
            return {};
        }
        return {};
    }

private:
    controls::FixtureList main_;
};

class ClockObject : public Dispatch {
public:
    ClockObject() : timer_(clock_) {
        clock_.fixtureInfo.connect([this](std::string& a, std::string& b) { raise({Variant(a), Variant(b)}); });
        clock_.attachTimer(&timer_);
    }
    ~ClockObject() override { clock_.attachTimer(nullptr); }
    const ClassInfo* classInfo() const override { return &classNamed("clock"); }
    controls::Countdown& logic() { return clock_; }

protected:
    Value call(const Member& m, unsigned, std::vector<Value>& args) override {
        switch (m.id) {
        case dispid::clock::getDate:
            return boolean(clock_.getDate());
        case dispid::clock::start:
            clock_.start(textArg(args, 0));
            return {};
        }
        return {};
    }

private:
    controls::Countdown clock_;
    // Drives the ticks while no view is attached; a view brings a timer of its own.
    controls::QtTickTimer timer_;
};

class SelectorObject : public Dispatch {
public:
    SelectorObject() : list_(companion::createScrollbox()), selector_(*list_) {
        selector_.evSelectFixtures.connect([this](std::int16_t& id, std::string& d1, std::string& d2, bool& o1, bool& o2,
                                                  automation::Date& start, automation::Date& end, std::int32_t& order) {
            raise({Variant(id), Variant(d1), Variant(d2), Variant(o1), Variant(o2), Variant(start), Variant(end),
                   Variant(order)});
        });
    }
    const ClassInfo* classInfo() const override { return &classNamed("selector"); }
    controls::SelectorControl& logic() { return selector_; }
    companion::Scrollbox& list() { return *list_; }

protected:
    Value call(const Member& m, unsigned, std::vector<Value>& args) override {
        if (m.id == dispid::selector::start) return selector_.start(textArg(args, 0));
        return {};
    }

private:
    // Declared first: the control listens to the list until it is gone.
    std::unique_ptr<companion::Scrollbox> list_;
    controls::SelectorControl selector_;
};

}  // namespace

ObjectPtr createObject(const Guid& clsid) {
    const ClassInfo* info = findClass(clsid);
    if (!info) return nullptr;
    if (info->name == "QORDatabase") return std::make_shared<QORDatabaseObject>();
    if (info->name == "main") return std::make_shared<MainObject>();
    if (info->name == "clock") return std::make_shared<ClockObject>();
    if (info->name == "selector") return std::make_shared<SelectorObject>();
    return nullptr;
}

database::QORDatabase* databaseOf(Dispatch& object) {
    auto* o = dynamic_cast<QORDatabaseObject*>(&object);
    return o ? &o->logic() : nullptr;
}

controls::FixtureList* fixtureListOf(Dispatch& object) {
    auto* o = dynamic_cast<MainObject*>(&object);
    return o ? &o->logic() : nullptr;
}

controls::Countdown* countdownOf(Dispatch& object) {
    auto* o = dynamic_cast<ClockObject*>(&object);
    return o ? &o->logic() : nullptr;
}

controls::SelectorControl* selectorOf(Dispatch& object) {
    auto* o = dynamic_cast<SelectorObject*>(&object);
    return o ? &o->logic() : nullptr;
}

companion::Scrollbox* selectorListOf(Dispatch& object) {
    auto* o = dynamic_cast<SelectorObject*>(&object);
    return o ? &o->list() : nullptr;
}

database::DatabasePtr databaseIn(const Value& value) {
    if (!value.isObject() || !value.object()) return nullptr;
    auto* o = dynamic_cast<DatabaseObject*>(value.object().get());
    return o ? o->db() : nullptr;
}

database::RecordsetPtr recordsetIn(const Value& value) {
    if (!value.isObject() || !value.object()) return nullptr;
    auto* o = dynamic_cast<RecordsetObject*>(value.object().get());
    return o ? o->rs() : nullptr;
}

}  // namespace qor::typelib
