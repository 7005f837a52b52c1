#pragma once
// Events of a control that its owning window answers.
//
// A control declares a virtual event method whose default body calls the
// matching Hook; the window installs its handler (named control_event, e.g.
// fld_name_coreChanged) on that Hook. An event nobody answers does nothing
// and yields a value-initialised result (false, 0, nullptr).
#include <functional>
#include <utility>

template <class Sig> class Hook;

template <class R, class... A> class Hook<R(A...)> {
public:
    Hook() = default;
    Hook &operator=(std::function<R(A...)> f) { m_fn = std::move(f); return *this; }

    // Binds a member handler of the owning window: hook.bind(this, &Win::ctl_event).
    template <class Obj, class Fn> void bind(Obj *obj, Fn fn)
    {
        m_fn = [obj, fn](A... a) -> R { return (obj->*fn)(std::forward<A>(a)...); };
    }

    R operator()(A... a) const
    {
        if (m_fn) return m_fn(std::forward<A>(a)...);
        if constexpr (!std::is_void_v<R>) return R{};
    }
    explicit operator bool() const { return bool(m_fn); }

private:
    std::function<R(A...)> m_fn;
};
