#include "panes/BrowseRequests.h"

#include <utility>

bool CBrowseRequests::Add(std::uint64_t nId, Continuation then) {
    const bool bWasEmpty = m_mapPending.empty();
    m_mapPending[nId] = std::move(then);
    return bWasEmpty;
}

bool CBrowseRequests::Finish(std::uint64_t nId, Continuation& then) {
    const auto it = m_mapPending.find(nId);
    if (it == m_mapPending.end())
        return false;
    then = std::move(it->second);
    m_mapPending.erase(it);
    return true;
}
