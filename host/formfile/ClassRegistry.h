#pragma once
// The class registry: classes made by name, properties set by name, events bound by handler
// name. Form files reach every component through it and through nothing else.

#include "toolkit/Component.h"
#include "toolkit/Exceptions.h"
#include "formfile/FormReader.h"
#include "toolkit/Forms.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>

struct LoadContext;

struct PropertyDef {
    std::function<void(TComponent&, const FormValue&, LoadContext&)> set;
};

struct ClassDef {
    std::string name;
    std::string parent;
    std::function<TComponent*(TComponent* owner)> create;  // empty for form classes
    std::string formResource;                              // form classes: their form file
    std::map<std::string, PropertyDef> properties;
};

class ClassRegistry {
public:
    static ClassRegistry& Instance();
    ClassDef& Add(const std::string& name, const std::string& parent, std::function<TComponent*(TComponent*)> create);
    ClassDef& AddForm(const std::string& name, const std::string& parent, const std::string& formResource);
    const ClassDef* Find(const std::string& name) const;
    const PropertyDef* FindProperty(const std::string& className, const std::string& property) const;
    bool InheritsFrom(const std::string& className, const std::string& ancestor) const;

private:
    std::map<std::string, ClassDef> classes_;
};

struct LoadContext {
    TForm& root;
    std::string file;
    int line = 0;
    std::vector<std::function<void()>> fixups;

    [[noreturn]] void Fail(const std::string& what, const std::string& name) const;
    // A component of the form, the form itself, or a data module the application was given
    // (TApplication::AddDataModule), by its name; "Name.Part" a component of that one.
    TComponent* Resolve(const std::string& reference) const;
    template <class T>
    T* ResolveAs(const std::string& reference) const
    {
        TComponent* c = Resolve(reference);
        auto* t = dynamic_cast<T*>(c);
        if (!t)
            Fail("component of the wrong class", reference);
        return t;
    }
    template <class Event>
    Event Handler(const std::string& name) const
    {
        const std::any* h = root.FindHandler(name);
        if (!h)
            Fail("unknown handler", name);
        const Event* e = std::any_cast<Event>(h);
        if (!e)
            Fail("handler of the wrong kind", name);
        return *e;
    }

    bool Bool(const FormValue& v) const;
    int Int(const FormValue& v) const;
    AnsiString Str(const FormValue& v) const;
    std::string Ident(const FormValue& v) const;
    std::vector<AnsiString> Strings(const FormValue& v) const;
    std::vector<std::string> Set(const FormValue& v) const;
};

// Helpers for class registration.
template <class C>
void Prop(ClassDef& def, const std::string& name, std::function<void(C&, const FormValue&, LoadContext&)> setter)
{
    def.properties[name].set = [setter, name](TComponent& c, const FormValue& v, LoadContext& ctx) {
        auto* typed = dynamic_cast<C*>(&c);
        if (!typed)
            ctx.Fail("property of another class", name);
        setter(*typed, v, ctx);
    };
}

template <class C, class Event>
void EventProp(ClassDef& def, const std::string& name, Event C::*member)
{
    Prop<C>(def, name,
            [member](C& c, const FormValue& v, LoadContext& ctx) { c.*member = ctx.Handler<Event>(ctx.Ident(v)); });
}

// A reference to another component, resolved once the whole file has been read.
template <class C, class Target>
void RefProp(ClassDef& def, const std::string& name, std::function<void(C&, Target*)> assign)
{
    Prop<C>(def, name, [assign](C& c, const FormValue& v, LoadContext& ctx) {
        const std::string ref = ctx.Ident(v);
        const std::string file = ctx.file;
        const int line = v.line;
        C* target = &c;
        ctx.fixups.push_back([assign, target, ref, &ctx, file, line] {
            ctx.file = file;
            ctx.line = line;
            assign(*target, ctx.ResolveAs<Target>(ref));
        });
    });
}

// Properties a form file may hold that describe the designer's or another platform's
// concerns: accepted and ignored.
void IgnoreProps(ClassDef& def, std::initializer_list<const char*> names);

// Each layer of the library registers its own classes from its own file, through a static
// registrar, so that the registry knows no layer above it. Registrars run in rank order
// (lower layers first) the first time the registry is used.
struct ClassRegistrar {
    enum Rank { Controls = 0, Data = 1, InHouse = 2, Report = 3, ReportScreen = 4 };
    ClassRegistrar(Rank rank, void (*registerClasses)(ClassRegistry&));
};
