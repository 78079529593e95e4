#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// Sets TZ for the life of the object and puts the old value back after, so that the expectations
// hold whatever zone the machine is in.
class CScopedTimeZone {
public:
    explicit CScopedTimeZone(const char* pszZone) {
        const char* pszOld = std::getenv("TZ");
        if (pszOld != nullptr)
            m_oldZone = pszOld;
        setenv("TZ", pszZone, 1);
        tzset();
    }
    ~CScopedTimeZone() {
        if (m_oldZone)
            setenv("TZ", m_oldZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    CScopedTimeZone(const CScopedTimeZone&) = delete;
    CScopedTimeZone& operator=(const CScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_oldZone;
};
