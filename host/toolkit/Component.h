#pragma once
// TComponent: the named, owned node of every form's component tree.
//
// An owner frees what it owns, last created first. Names are unique among the components of
// one owner, which is how form files, code and scenarios find a component.

#include "toolkit/AnsiString.h"
#include <string>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    virtual void SetName(const std::string& name);
    // Registered class name ("TMaskEdit"); set by the class registry when it creates one.
    const std::string& ClassName() const { return className_; }
    void SetClassName(std::string name) { className_ = std::move(name); }

    TComponent* FindComponent(const std::string& name) const;
    const std::vector<TComponent*>& Components() const { return components_; }

    int Tag = 0;

    // Runs once after the form file that made the component has been read completely.
    virtual void Loaded() {}
    // A component declared inside this one's block of a form file: a control placed on a
    // container, a field of a query.
    virtual void ChildDeclared(TComponent* /*child*/) {}
    // A part of this component that form files may reference as `Name.Part`.
    virtual TComponent* SubComponent(const std::string& /*part*/) { return nullptr; }
    bool IsLoading() const;

private:
    void Insert(TComponent* child) { components_.push_back(child); }
    void Remove(TComponent* child);

    TComponent* owner_ = nullptr;
    std::string name_;
    std::string className_;
    std::vector<TComponent*> components_;
    bool destroying_ = false;
    friend class FormLoader;

protected:
    bool loading_ = false;
};
