#pragma once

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

// The names of one server connection in both directions. Auto takes a name that is valid UTF-8 as
// UTF-8 and any other in the fallback set; once the server has sent a name that is not UTF-8 it is
// taken to speak the fallback, and names go to it that way too. Used by one thread at a time.
class CNameCoding {
public:
    explicit CNameCoding(ECharset eCharset = ECharset::Utf8, ECharset eFallback = ECharset::Big5);

    ECharset Charset() const { return m_eCharset; }
    // Whether names pass unchanged both ways (UTF-8, or Auto before anything else was seen).
    bool IsUtf8() const;

    // A name from the server, in UTF-8. Bytes the set cannot read become U+FFFD each.
    std::string FromServer(std::string_view bytes);
    // A name for the server; nothing when a character of it has no form in the server's set.
    std::optional<std::string> ToServer(std::string_view strUtf8) const;

private:
    ECharset m_eCharset;
    ECharset m_eFallback;
    bool m_bFallbackSeen = false; // Auto: the server sent a name that was not UTF-8
};
