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
