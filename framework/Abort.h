#pragma once
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

class QString;

namespace fw {

// The silent abort: ends the current user action without a message.
// Caught at the event boundary (guardEvent) and shown nowhere.
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "silent abort"; }
};

[[noreturn]] inline void abortSilently() { throw SilentAbort(); }

// Title of the default error box.
extern const char* const ErrorBoxTitle; // "Erro"

// The text the default error box shows for the exception in flight
// (db::DbError -> its message, std::exception -> what(), else a generic text).
// Must be called from inside a catch block.
QString currentExceptionText();

// Runs one event handler. A SilentAbort ends it silently; a db::DbError or
// any other exception is shown in the default error box (title "Erro") through
// Dialogs. Nothing escapes, so an exception never crosses a Qt signal/slot or
// event-loop boundary. Returns true when `fn` ran to the end.
bool guardEvent(const std::function<void()>& fn) noexcept;

// Adapts a handler for QObject::connect so that it runs under guardEvent:
//   connect(B_Sair, &QToolButton::clicked, this, fw::guarded([this] { B_SairClick(); }));
// Signal arguments are passed on when the handler accepts them.
template <typename F>
auto guarded(F fn)
{
    return [fn = std::move(fn)](auto&&... args) mutable {
        guardEvent([&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                fn(std::forward<decltype(args)>(args)...);
            else
                fn();
        });
    };
}

} // namespace fw
