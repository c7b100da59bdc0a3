/*
 * Collects class registration functions from across the program, builds one table of class
 * definitions from them, and turns parsed form values into the C++ values and components that
 * property setters need. Registrars only queue a function and its rank; the first call to Instance
 * runs the queue and fills the table. Lookups then climb from a class to its parents by name. The
 * LoadContext methods check a value's kind before handing it over, and report a mismatch by
 * throwing with file and line.
 */
#include "formfile/ClassRegistry.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
using Registration = std::pair<ClassRegistrar::Rank, void (*)(ClassRegistry&)>;

// A function-local list: registrars of other files may run before this file's statics.
std::vector<Registration>& Registrations()
{
    static std::vector<Registration> list;
    return list;
}
}  // namespace

ClassRegistrar::ClassRegistrar(Rank rank, void (*registerClasses)(ClassRegistry&))
{
    Registrations().emplace_back(rank, registerClasses);
}

void IgnoreProps(ClassDef& def, std::initializer_list<const char*> names)
{
    // Each name gets a setter that does nothing, so the value in the form is accepted and dropped.
    for (const char* n : names)
        Prop<TComponent>(def, n, [](TComponent&, const FormValue&, LoadContext&) {});
}

ClassRegistry& ClassRegistry::Instance()
{
    static ClassRegistry* registry = [] {
        auto* r = new ClassRegistry;
        // The queue is read once, on the first call: a registrar constructed after that is queued
        // but never run.
        auto list = Registrations();
        // Stable, so functions of equal rank run in the order they were queued: ranks 2, 1, 2 run
        // as second, first, third.
        std::stable_sort(list.begin(), list.end(),
                         [](const Registration& a, const Registration& b) { return a.first < b.first; });
        for (const auto& [rank, registerClasses] : list)
            registerClasses(*r);
        return r;
    }();
    return *registry;
}

ClassDef& ClassRegistry::Add(const std::string& name, const std::string& parent,
                             std::function<TComponent*(TComponent*)> create)
{
    // Adding a name again reuses its entry: parent and create are replaced, while properties
    // already there stay.
    ClassDef& def = classes_[name];
    def.name = name;
    def.parent = parent;
    def.create = std::move(create);
    return def;
}

ClassDef& ClassRegistry::AddForm(const std::string& name, const std::string& parent, const std::string& formResource)
{
    ClassDef& def = Add(name, parent, nullptr);
    def.formResource = formResource;
    return def;
}

const ClassDef* ClassRegistry::Find(const std::string& name) const
{
    auto it = classes_.find(name);
    return it == classes_.end() ? nullptr : &it->second;
}

const PropertyDef* ClassRegistry::FindProperty(const std::string& className, const std::string& property) const
{
    // The nearest class wins, so a derived class's property hides its parent's. The climb ends at
    // an empty parent or at one not registered.
    for (const ClassDef* def = Find(className); def; def = def->parent.empty() ? nullptr : Find(def->parent)) {
        auto it = def->properties.find(property);
        if (it != def->properties.end())
            return &it->second;
    }
    return nullptr;
}

bool ClassRegistry::InheritsFrom(const std::string& className, const std::string& ancestor) const
{
    // A registered class counts as inheriting from itself; an unregistered one gives false even
    // for its own name.
    for (const ClassDef* def = Find(className); def; def = def->parent.empty() ? nullptr : Find(def->parent))
        if (def->name == ancestor)
            return true;
    return false;
}

void LoadContext::Fail(const std::string& what, const std::string& name) const
{
    throw EFormLoadError(AnsiString::FromUtf8(file + ":" + std::to_string(line) + ": " + what + " '" + name + "'"));
}

TComponent* LoadContext::Resolve(const std::string& reference) const
{
    const auto dot = reference.find('.');
    const std::string head = reference.substr(0, dot);
    // The root comes first, then its components, and only then the application's data modules, so
    // a local name hides a module's.
    TComponent* c = head == root.Name() ? &root : root.FindComponent(head);
    if (!c && Application)
        c = Application->FindDataModule(head);
    if (!c)
        Fail("unknown component", reference);
    if (dot == std::string::npos)
        return c;
    // Only the first dot splits: "A.B.C" looks in A for "B.C".
    const std::string tail = reference.substr(dot + 1);
    TComponent* part = c->FindComponent(tail);
    if (!part)
        part = c->SubComponent(tail);
    if (!part)
        Fail("unknown component", reference);
    return part;
}

bool LoadContext::Bool(const FormValue& v) const
{
    if (v.kind == FormValue::Kind::Identifier && (v.identifier == "True" || v.identifier == "False"))
        return v.identifier == "True";
    Fail("True or False expected", v.identifier);
}

int LoadContext::Int(const FormValue& v) const
{
    if (v.kind != FormValue::Kind::Integer)
        Fail("number expected", v.identifier);
    return static_cast<int>(v.integer);
}

AnsiString LoadContext::Str(const FormValue& v) const
{
    if (v.kind != FormValue::Kind::String)
        Fail("string expected", v.identifier);
    return v.string;
}

std::string LoadContext::Ident(const FormValue& v) const
{
    if (v.kind != FormValue::Kind::Identifier)
        Fail("identifier expected", v.string.ToUtf8());
    return v.identifier;
}

std::vector<AnsiString> LoadContext::Strings(const FormValue& v) const
{
    if (v.kind != FormValue::Kind::StringList)
        Fail("string list expected", v.identifier);
    return v.strings;
}

std::vector<std::string> LoadContext::Set(const FormValue& v) const
{
    if (v.kind != FormValue::Kind::Set)
        Fail("set expected", v.identifier);
    return v.set;
}
