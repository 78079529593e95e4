#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The character sets a server may speak its names in. The program holds names in UTF-8; a server's
// bytes are turned into UTF-8 when they arrive and back into the server's bytes when they leave.
enum class ECharset { Auto, Utf8, Big5, Gbk, ShiftJis, Latin1 };

// The iconv name of a character set ("BIG5"); Auto has none and gives "UTF-8".
const char* IconvName(ECharset eCharset);

// The name a character set is stored and typed under ("auto", "utf-8", "big5", "gbk", "shift_jis",
// "latin-1"), and the set of such a name; nothing for a name that is none of them.
const char* CharsetName(ECharset eCharset);
std::optional<ECharset> CharsetNamed(std::string_view strName);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// What the automatic setting found out about one site's names. Every login of the site shares it (a
// pane's browsing login and the jobs it starts, the lanes of a job, each on a thread of its own), so
// that a name one login read in the fallback set goes back in that set from all of them.
class CNameFinding {
public:
    bool FallbackSeen() const { return m_bFallbackSeen.load(std::memory_order_relaxed); }
    void SetFallbackSeen() { m_bFallbackSeen.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_bFallbackSeen{false};
};

// The names of one server connection in both directions. Auto takes a name that is valid UTF-8 as
// UTF-8 and any other in the fallback set; once the server has sent a name that is not UTF-8 it is
// taken to speak the fallback, and names go to it that way too. Only names decide that: a greeting
// or a reply in another set is shown as it can be and changes nothing. Used by one thread at a time;
// the finding may be shared (see CNameFinding).
class CNameCoding {
public:
    explicit CNameCoding(ECharset eCharset = ECharset::Utf8, ECharset eFallback = ECharset::Big5,
                         std::shared_ptr<CNameFinding> pFinding = {});

    ECharset Charset() const { return m_eCharset; }
    // Whether names pass unchanged both ways (UTF-8, or Auto before any name was not).
    bool IsUtf8() const;
    const std::shared_ptr<CNameFinding>& Finding() const { return m_pFinding; }

    // A name from the server, in UTF-8; under Auto it decides the set (see above). Bytes the set
    // cannot read become U+FFFD each.
    std::string FromServer(std::string_view bytes);
    // Under Auto, takes the server's names to be in the fallback set when this name is not UTF-8;
    // for a listing, whose names are all seen before any is read.
    void SeeName(std::string_view bytes);
    // Any other text from the server (a reply, a listing line for the trace), in UTF-8: read in the
    // set decided so far, and under Auto before that as UTF-8 where it is, else in the fallback set.
    std::string TextFromServer(std::string_view bytes) const;
    // A name for the server; nothing when a character of it has no form in the server's set.
    std::optional<std::string> ToServer(std::string_view strUtf8) const;

private:
    std::string Read(ECharset eSet, std::string_view bytes) const;

    ECharset m_eCharset;
    ECharset m_eFallback;
    std::shared_ptr<CNameFinding> m_pFinding; // never null
};
