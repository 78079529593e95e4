#pragma once

// The checksums a server may compute of a whole file.
enum class EChecksum { Sha256, Sha1, Md5, Crc32 };
