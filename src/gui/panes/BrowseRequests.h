#pragma once

#include "browse/BrowseSession.h"

#include <cstdint>
#include <functional>
#include <map>

// The requests a pane has queued on its browsing session and are not done yet, each with what to do
// with its result (its continuation). The pane is busy while any is pending.
class CBrowseRequests {
public:
    using Continuation = std::function<void(const SBrowseResult&)>;

    // Notes a queued request; true when it is the only one pending now (the pane turns busy).
    bool Add(std::uint64_t nId, Continuation then = {});
    bool IsPending(std::uint64_t nId) const { return m_mapPending.contains(nId); }
    bool Empty() const { return m_mapPending.empty(); }
    // Takes a request out: false when it was not pending. Its continuation, if it has one, goes to
    // then; the caller decides whether the result still matters.
    bool Finish(std::uint64_t nId, Continuation& then);

private:
    std::map<std::uint64_t, Continuation> m_mapPending;
};
