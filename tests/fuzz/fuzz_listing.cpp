// Listings as servers send them, LIST and MLSD, in any chunking: every line becomes an entry or is
// skipped, and nothing reads outside the text.
#include "ftp/ListingParser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    if (nSize == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(pData + 1), nSize - 1);
    // The first byte chooses the chunk size, so that line ends split across chunks are tried too, and
    // the format.
    const std::size_t nChunk = 1 + pData[0] % 64;
    const EListingFormat eFormat = pData[0] & 0x80 ? EListingFormat::Mlsd : EListingFormat::List;
    CListingParser parser(1798761540, {}, eFormat);
    for (std::size_t i = 0; i < text.size(); i += nChunk)
        parser.Feed(text.substr(i, nChunk));
    parser.Finish();
    // The same text a line at a time, as the single-line readers take it.
    CFileStatus entry;
    (void)ParseListLine(text, entry, 1798761540);
    (void)ParseMlsdLine(text, entry);
    return 0;
}
