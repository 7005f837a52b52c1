#pragma once
// Events of a control that its owning window answers.
//
// A control declares a virtual event method whose default body calls the
// matching Hook; the window installs its handler (named control_event, e.g.
// fld_name_coreChanged) on that Hook. An event nobody answers does nothing
// and yields a value-initialised result (false, 0, nullptr).
//
// A handler bound with bind() runs only while its window is still whole: once
// the window's own destructor has run (its base QWidget closes the window and
// its controls lose the focus while it is destroyed), the event does nothing.
//
// An event of a class is a virtual method that does nothing and answers false/0/null; a subclass overrides it.
//
// An event of a control that its window answers: the control's virtual event method by default calls a `Hook<Sig>`
// member named `on_<event>` (core/Hook.h); the window binds its handler, named `<control>_<event>`, e.g.
// `fld_name->on_coreChanged.bind(this, &wind_x::fld_name_coreChanged);`. An unbound hook answers a value-initialised
// result.
//
// A window's hooks bound with `bind(this, …)` (a member or a lambda) don't run once the window's own destructor has
// run; bind lambdas that use the window that way too, never assign them bare.
#include <QMetaObject>
#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

template <class Sig>
class Hook;

template <class R, class... A>
class Hook<R(A...)> {
public:
    Hook() = default;
    Hook &operator=(std::function<R(A...)> f)
    {
        m_fn = std::move(f);
        return *this;
    }

    // Binds a handler of the owning window: a member, hook.bind(this, &Win::ctl_event),
    // or any callable that uses the window, hook.bind(this, [this, i] { ctl_event(i); }).
    template <class Obj, class Fn>
    void bind(Obj *obj, Fn fn)
    {
        std::function<R(A...)> call;
        if constexpr (std::is_member_function_pointer_v<Fn>)
            call = [obj, fn](A... a) -> R { return (obj->*fn)(std::forward<A>(a)...); };
        else call = std::move(fn);
        if constexpr (std::is_base_of_v<QObject, Obj>) {
            // While the window is destroyed its dynamic class is one of its bases,
            // no longer the class the handler belongs to: the handler must not run.
            const QObject *owner = obj;
            const QMetaObject *bound = &Obj::staticMetaObject;
            m_fn = [owner, bound, call](A... a) -> R {
                if (!owner->metaObject()->inherits(bound)) {
                    if constexpr (std::is_void_v<R>) return;
                    else return R{};
                }
                return call(std::forward<A>(a)...);
            };
        } else {
            m_fn = std::move(call);
        }
    }
    // Drops the handler.
    void unbind() { m_fn = nullptr; }

    R operator()(A... a) const
    {
        if (m_fn) return m_fn(std::forward<A>(a)...);
        if constexpr (!std::is_void_v<R>) return R{};
    }
    explicit operator bool() const { return bool(m_fn); }

private:
    std::function<R(A...)> m_fn;
};
