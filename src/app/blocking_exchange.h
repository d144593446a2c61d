#pragma once

#include <utility>

namespace tarsel {

// Marks a blocking exchange with the reader on the user-interface thread. While it runs the
// mouse pointer is a wait cursor; when it ends, the clicks and keys the user made meanwhile
// (which the window could not take while blocked) are dropped rather than replayed onto
// whatever is under them by then. Nested scopes act as one.
class BlockingExchangeScope {
  public:
    BlockingExchangeScope();
    ~BlockingExchangeScope();
    BlockingExchangeScope(const BlockingExchangeScope&) = delete;
    BlockingExchangeScope& operator=(const BlockingExchangeScope&) = delete;

    // True while a scope is open (on the user-interface thread).
    static bool IsActive();
};

// Runs one blocking exchange (or a few in a row, with no box between them) inside a
// BlockingExchangeScope and returns what it returns. Message boxes belong outside: they need the
// user's input.
template <typename Exchange>
decltype(auto) RunBlockingExchange(Exchange&& exchange) {
    BlockingExchangeScope busy;
    return std::forward<Exchange>(exchange)();
}

}  // namespace tarsel
