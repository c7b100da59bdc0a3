/*
 * Maintains the ownership tree: a component joins its owner's list when constructed, and on
 * destruction frees what it still owns before leaving that list.
 */
#include "toolkit/Component.h"
#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_)
        owner_->Insert(this);
}

TComponent::~TComponent()
{
    destroying_ = true;
    while (!components_.empty()) {
        // Taking the child off the list and clearing its owner first keeps its destructor from
        // calling Remove on the list being emptied here.
        TComponent* last = components_.back();
        components_.pop_back();
        last->owner_ = nullptr;
        delete last;
    }
    if (owner_ && !owner_->destroying_)
        owner_->Remove(this);
}

void TComponent::Remove(TComponent* child)
{
    components_.erase(std::remove(components_.begin(), components_.end(), child), components_.end());
}

void TComponent::SetName(const std::string& name)
{
    name_ = name;
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    for (TComponent* c : components_)
        if (c->name_ == name)
            return c;
    return nullptr;
}

bool TComponent::IsLoading() const
{
    for (const TComponent* c = this; c; c = c->owner_)
        if (c->loading_)
            return true;
    return false;
}
