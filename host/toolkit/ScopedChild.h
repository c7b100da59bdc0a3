#pragma once
// ScopedChild: a Qt object with two owners, its Qt parent and the C++ object that made it,
// freed by whichever goes first and never twice.
//
// An event filter is a child of the object it watches and a ScopedChild member of the
// component it works for: when the widget goes first, Qt frees the filter with it; when the
// component goes first (a control freed before the field it watches, a date edit whose
// editor outlives its own part of the object), the filter goes with the component, so that
// no event reaches an object that is gone. A dialog or a frame shown on a widget of someone
// else's is held the same way.

#include <QObject>
#include <QPointer>

template <class T>
class ScopedChild {
public:
    ScopedChild() = default;
    ~ScopedChild() { Reset(); }
    ScopedChild(const ScopedChild&) = delete;
    ScopedChild& operator=(const ScopedChild&) = delete;

    // Frees the object held now, if its parent has not, and holds `object`, which has its
    // Qt parent already.
    void Reset(T* object = nullptr)
    {
        T* old = object_.data();
        object_ = object;
        delete old;
    }
    T* Get() const { return object_.data(); }
    T* operator->() const { return object_.data(); }
    explicit operator bool() const { return !object_.isNull(); }

private:
    QPointer<T> object_;
};
