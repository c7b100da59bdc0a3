#pragma once
// Event types. Events are settable members holding a callable, so a handler can be detached
// (set to nullptr) and attached again; a form file binds them by handler name.

#include "toolkit/AnsiString.h"
#include <functional>

class TObject;
class TField;
class TParams;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TNotifyEvent = std::function<void(TObject* sender)>;
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TPesqEvent = std::function<void(TObject* sender, bool& flag)>;
using TFieldGetTextEvent = std::function<void(TField* sender, AnsiString& text, bool displayText)>;
using TGetQueryParamsEvent = std::function<void(TParams* params, bool& flag)>;

// Binds a member function to an object, as a closure of the original platform does:
// `ctl->OnChange = Bind(this, &TMyForm::ctlChange);`
template <class Obj, class Ret, class... Args>
std::function<Ret(Args...)> Bind(Obj* obj, Ret (Obj::*method)(Args...))
{
    return [obj, method](Args... args) -> Ret { return (obj->*method)(std::forward<Args>(args)...); };
}

// Takes the handler off an event for as long as it lives and puts `restore` back on every
// path, a failure included: a change made by code that is not a change for the user (a mask
// put on or taken off) runs with the handler detached.
template <class Event>
class DetachedHandler {
public:
    DetachedHandler(Event& event, Event restore) : event_(event), restore_(std::move(restore)) { event_ = nullptr; }
    ~DetachedHandler() { event_ = std::move(restore_); }
    DetachedHandler(const DetachedHandler&) = delete;
    DetachedHandler& operator=(const DetachedHandler&) = delete;

private:
    Event& event_;
    Event restore_;
};
